// The person: its brain, identity record, controlling player, collision
// grace, impact damage, the brain's update message (93), the team switch of
// a dead player and the person's part of the save game. Values of the
// update come from peers: any player id is stored, and a message of another
// class is reported and never read as the brain's update.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

// The entry with -1 and the empty name closes the table, so a new position goes before it.
const EnumNameEntry UnitPositionNames[] = {
    {UPUp, "Up"}, {UPMiddle, "Middle"}, {UPDown, "Down"}, {UPAuto, "Auto"}, {-1, ""}};

namespace PersonSource {
// Source position of the person's checks.
constexpr const char *File = "lib/person";
constexpr int TransferLine = 692;
constexpr int ErrorLine = 731;
constexpr int SaveOldBrainLine = 603;
constexpr const char *BrainMessageExpression =
    "dynamic_cast<NetworkMessageUpdateVehicleBrain *>(ctx.GetNetworkMessage())";
constexpr const char *CannotBeReached = "Cannot be reached";
} // namespace PersonSource

namespace {

// The player id of a person that no player controls. Every other value counts as a player, even
// when the session knows no identity for it.
constexpr int32_t PersonAIPlayer = 1;
constexpr int PersonLifeDead = 1;
constexpr int PersonLifeDeadSwitching = 3;
// From this version on the person's archive holds the brain itself; older archives hold only a
// reference to it.
constexpr int32_t PersonBrainVersion = 15;
constexpr float PersonRemotePlayerError = 100.0f;
constexpr float PersonMaxImpactDamage = 5.0f;

// The reduced archive: 0x10000 in the upper 16 bits of the version.
bool PersonIdentityArchive(const ParamArchive &ar) { return (ar.GetArVersion() & 0xFFFF0000) == 0x10000; }

// The current muzzle of the person's own weapons; null without one.
const MuzzleType *PersonCurrentMuzzle(const WeaponsState &weapons) {
  // The checked index is negative when the current weapon is not valid, and must be tested before
  // it reaches GetSlot.
  const int slot = weapons.CheckWeaponIndex(weapons.GetCurrentWeapon());
  return slot < 0 ? nullptr : weapons.GetSlot(slot)._muzzle.GetRef();
}

// Runs the step with the archive in the pass, and puts the old pass back on
// every way out.
class PersonPassScope {
public:
  PersonPassScope(ParamArchive &ar, int32_t pass) : _ar(ar), _old(ar.GetPass()) { ar.SetPass(pass); }
  ~PersonPassScope() { _ar.SetPass(_old); }

private:
  ParamArchive &_ar;
  int32_t _old;
};

} // namespace

// ---- the brain's update message ----

// ---- construction ----

Person::Person(LODShapeWithShadow *shape, EntityAIType *type, const CreateObjectId &id)
    : EntityAIFull(shape, type, id), _collisionGraceUntil(Glob().time) {}

// Both constructors set the end of the grace to the current time, so a new person starts without a
// grace period.
Person::Person(EntityAIType *type, bool fullCreate)
    : EntityAIFull(type, fullCreate), _collisionGraceUntil(Glob().time) {}

Person::~Person() = default;

// ---- brain, identity and player ----

void Person::SetBrain(AIBrain *brain) {
  // The old brain is read before the base call replaces it, since its role must be reported as
  // dead. A null brain only does that. Setting the same brain again returns early and reports
  // nothing.
  AIBrain *old = GetBrain();
  if (brain == old) return;
  NetworkManager &network = NetworkManager::GetInstance();
  if (old) network.SetRoleLifeState(old->GetPlayerRoleIndex(), PersonLifeDead);
  if (brain) network.SetRoleLifeState(brain->GetPlayerRoleIndex(), brain->GetLifeState());
  EntityAI::SetBrain(brain);
}

// Attaches the unit through EntityAI, past Person::SetBrain, so no role's life state is sent to
// the network.
AIUnit *Person::CreateUnit() {
  AIUnit *unit = new AIUnit(this);
  EntityAI::SetBrain(unit);
  return unit;
}

bool Person::IsPlayer() const {
  if (_remotePlayer != PersonAIPlayer) return true;
  // The local player's own person counts even while its stored id still says AI; TransferMsg fills
  // that id in when it sends.
  return GWorld && GWorld->GetRealPlayer() == this;
}

RString Person::GetPersonName() const {
  if (_remotePlayer == PersonAIPlayer) return _info.name;
  const PlayerIdentity *identity = NetworkManager::GetInstance().FindIdentity(_remotePlayer);
  // A player whose identity the session does not know is shown under the name of the AI record.
  return identity ? identity->name : _info.name;
}

void Person::SetRemotePlayer(int32_t player) {
  // TransferMsg calls this for every update received, so an unchanged id must not apply the face,
  // glasses and voice again.
  if (player == _remotePlayer) return;
  // Stored first, because ApplyIdentity reads the member to choose between the AI record and the
  // player's identity.
  _remotePlayer = player;
  ApplyIdentity();
}

void Person::SetCollisionGrace(float seconds) {
  // Taken in 64 bits and held in the range of the world's 32-bit time.
  const double until = double(int32_t(Glob().time)) + std::nearbyint(double(seconds) * 1000.0);
  // Only NaN differs from itself. It leaves the old grace in place, as it would pass through the
  // clamp and has no integer value. At time 5000, 1.5 seconds give 6500.
  if (!(until == until)) return;
  _collisionGraceUntil = int32_t(std::clamp(until, double(INT32_MIN), double(INT32_MAX)));
}

// ---- identity and weapons ----

LSError Person::SerializeIdentity(ParamArchive &ar) {
  // The record is handled in every pass, while the values that act on the brain wait for the
  // second loading pass. By then Serialize has attached the brain in both the owned and the
  // referenced form.
  PAR_CHECK_AS(ar.SerializeObject("Info", _info, 1), "ar.Serialize(\"Info\", _info, 1)");
  AIBrain *brain = GetBrain();
  if (ar.IsSaving()) {
    // Without a brain the default of 1.0 is written.
    float skill = brain ? brain->GetAbility() : 1.0f;
    PAR_CHECK_AS(ar.Serialize("skill", skill, 1, 1.0f), "ar.Serialize(\"skill\", skill, 1, 1.0)");
    return LSOK;
  }
  if (ar.GetPass() != 2) return LSOK;
  if (brain) {
    // The second pass is under way, but the skill is read as a value of the first. The scope ends
    // with this block, so the calls after it see the second pass again.
    PersonPassScope firstPass(ar, 1);
    float skill = 1.0f;
    PAR_CHECK_AS(ar.Serialize("skill", skill, 1, 1.0f), "ar.Serialize(\"skill\", skill, 1, 1.0)");
    brain->SetAbility(skill);
  }
  // Empty names are skipped, so a record without a face, glasses or speaker keeps what the person
  // already has.
  if (_info.face.GetLength() > 0) SetFace(_info.face, RString());
  if (_info.glasses.GetLength() > 0) SetGlasses(_info.glasses);
  if (brain && _info.speaker.GetLength() > 0) brain->SetSpeaker(_info.speaker, _info.pitch);
  return LSOK;
}

void Person::RemoveAllWeapons() { GetWeaponsState().RemoveAllMagazines(this); }

void Person::WeaponsChanged() {
  WeaponsState &weapons = GetWeaponsState();
  // With no weapons the slot is -1, which selects none. The UI is told after the selection, so
  // that it finds the new weapon.
  const int slot = weapons.GetWeapons().Size() > 0 ? weapons.FirstWeapon(this) : -1;
  weapons.SelectWeapon(this, slot, true);
  TellUIWeaponsChanged();
}

void Person::TellUIWeaponsChanged() {
  if (!GWorld) return;
  const AIBrain *camera = GWorld->GetCameraOnBrain();
  // The UI follows the camera's brain, and is told only when that brain's vehicle is this person
  // itself, not a vehicle it rides in.
  if (!camera || camera->GetVehicle() != this) return;
  if (auto *ui = dynamic_cast<InGameUI *>(GWorld->GetInGameUI())) ui->WeaponsChanged(this);
}

// ---- overrides of the entity ----

void Person::HitBy(DamageResult &result, EntityAI *owner, float amount, const Vector3P &position) {
  const float v = amount * GetInvMass();
  // Two lines that meet at v = 5, where both give 0.01: weak pushes count little, strong ones rise
  // a hundred times faster. For v = 10, f is 1.01.
  const float f = v < 5.0f ? 0.002f * v : 0.2f * v - 0.99f;
  // An impulse that is no number gives no hit: NaN fails both tests below.
  if (!(f > 0.0f)) return;
  const EntityAIType *type = GetAIType();
  const float invArmor = type ? type->GetInvArmor() : 1.0f;
  // With an inverse armor of 1, v = 10 gives 3.03, while v = 20 would give 9.03 and is held at 5.
  const float d = std::min(invArmor * 3.0f * f, PersonMaxImpactDamage);
  // Drops tiny contacts: with an inverse armor of 1, a v below about 0.167 does no damage.
  if (!(d > 0.001f)) return;
  ApplyHit(result, nullptr, owner, VZero, d, 1.0f);
}

void Person::ResetStatus() {
  SetSensorRowID(-1);
  EntityAIFull::ResetStatus();
}

void Person::CleanUp() {
  // Detached through EntityAI directly, so cleaning up does not report the role as dead, as
  // Person::SetBrain would.
  EntityAI::SetBrain(nullptr);
  EntityAIFull::CleanUp();
}

void Person::Simulate(float deltaT, SimulationImportance prec) {
  if (GWorld && GWorld->GetRealPlayer() == this) {
    const AIBrain *brain = GetBrain();
    // Runs in every simulation step, so the test for an open team switch dialog keeps it from
    // being rebuilt each time. Any other user dialog is closed in its favour.
    if (brain && brain->GetLifeState() == PersonLifeDeadSwitching &&
        !dynamic_cast<DisplayTeamSwitch *>(GWorld->GetUserDialog())) {
      GWorld->DestroyUserDialog();
      const Ref<Display> display = CreateDisplayTeamSwitch(this, nullptr, true, true);
      // If no display could be made, the state has not changed and the next step tries again.
      if (display) GWorld->SetUserDialog(display);
    }
  }
  EntityAIFull::Simulate(deltaT, prec);
}

bool Person::IsRenegade() const { return GetExperienceLimit() > _info.experience; }

bool Person::IsManualControlled() const {
  return GWorld && GWorld->IsPlayerManual() && GWorld->GetPlayerOn() == this;
}

bool Person::FindPrimaryTurret(TurretContext &context) const { return FindTurretByGunner(this, context); }

bool Person::GetPrimaryObserverTurret(TurretContext &context) const { return FindTurretByGunner(this, context); }

// A person is its own single crew member. The cast is needed because the callback takes a person
// it may change.
bool Person::ForEachCrew(ICrewFunc &func) const { return func(const_cast<Person *>(this)); }

// Null both without a valid muzzle and for a muzzle without an optics model; HasCurrentOptics
// relies on that.
LODShapeWithShadow *Person::GetCurrentOpticsModel() const {
  const MuzzleType *muzzle = PersonCurrentMuzzle(GetWeaponsState());
  return muzzle ? muzzle->GetOpticsModel() : nullptr;
}

bool Person::HasCurrentOptics() const { return GetCurrentOpticsModel() != nullptr; }

bool Person::IsForcedOptics(int mode) const {
  const MuzzleType *muzzle = PersonCurrentMuzzle(GetWeaponsState());
  if (!muzzle) return false;
  // Mode 2 accepts only the value 1, other modes any positive value: a muzzle with 2 is forced in
  // mode 0 but not in mode 2.
  return mode == 2 ? muzzle->_forceOptics == 1 : muzzle->_forceOptics > 0;
}

// ---- save game ----

LSError Person::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(EntityAIFull::Serialize(ar), "base::Serialize(ar)");
  // Must come before the brain's version test: a version such as 0x10005 is also above 15 and
  // would otherwise be taken for a full archive.
  if (PersonIdentityArchive(ar)) {
    PAR_CHECK_AS(SerializeIdentity(ar), "SerializeIdentity(ar)");
    return LSOK;
  }
  if (ar.GetArVersion() >= PersonBrainVersion) {
    // The brain goes before the identity, because SerializeIdentity sets the skill and the voice
    // on it.
    const LSError brain = SerializeOwnedBrain(ar);
    if (brain != LSOK) {
      ReportFailedStatement("ar.Serialize(\"Brain\", _brain, 1)");
      return brain;
    }
  } else if (ar.IsSaving()) {
    FailedCheck(PersonSource::File, PersonSource::SaveOldBrainLine, PersonSource::CannotBeReached);
  } else if (ar.GetPass() == 2) {
    // The reference is read only in the second pass, and the unit goes in through
    // Person::SetBrain, so the roles' life states are reported here.
    Ref<AIBrain> unit;
    PAR_CHECK_AS(ar.SerializeRef("Brain", unit, 1), "ar.SerializeRef(\"Brain\", unit, 1)");
    SetBrain(unit);
  }
  PAR_CHECK_AS(ar.Serialize("sensorRowID", _sensorRowID, 1), "ar.Serialize(\"sensorRowID\", _sensorRowID, 1)");
  // The identity record goes with the person in every archive.
  PAR_CHECK_AS(SerializeIdentity(ar), "SerializeIdentity(ar)");
  return LSOK;
}

LSError Person::SerializeOwnedBrain(ParamArchive &ar) {
  ParamArchive sub;
  AIBrain *brain = GetBrain();
  if (ar.IsSaving() || ar.GetPass() != 1) {
    // When saving, no brain means no entry. In later loading passes it means that the first pass
    // found none, so there is nothing to read.
    if (!brain) return LSOK;
    if (!ar.OpenSubclass("Brain", sub, ar.IsSaving())) {
      // The person has a brain but its entry cannot be opened, which is an error here, unlike in
      // the first loading pass.
      ar.OnError(ar.NoEntryError(), "Brain");
      return ar.NoEntryError();
    }
  } else {
    if (!ar.OpenSubclass("Brain", sub)) {
      // In the first pass a missing entry is valid: the person was saved without a brain, so a
      // brain it already has is removed.
      EntityAI::SetBrain(nullptr);
      return LSOK;
    }
    // The brain is made and attached first, and its own Serialize then fills it from the same
    // entry.
    EntityAI::SetBrain(AIUnit::CreateFromSave(sub, this));
    brain = GetBrain();
    if (!brain) {
      // A brain of an agent type that cannot be made: the saved person
      // cannot be restored as it was.
      ar.CloseSubclass(sub);
      return LSStructure;
    }
  }
  const LSError result = brain->Serialize(sub);
  // Closed before the result is looked at, so a failed brain does not leave the entry open.
  ar.CloseSubclass(sub);
  if (result != LSOK) ReportFailedStatement("value->Serialize(arRef)");
  return result;
}

// ---- network ----

int32_t Person::GetNMType(int32_t messageClass) const {
  // Generic updates travel as the brain's message, which also carries the base items;
  // DefineMessageFormat and TransferMsg must agree with this choice.
  return messageClass == NMCUpdateGeneric ? int32_t(NMTUpdateVehicleBrain) : EntityAIFull::GetNMType(messageClass);
}

void Person::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  EntityAIFull::DefineMessageFormat(messageClass, format);
  if (messageClass != NMCUpdateGeneric) return;
  format.Add("remotePlayer", NDTInteger, NCTNone, int32_t(PersonAIPlayer), NetworkErrorType::NotEqual,
             PersonRemotePlayerError);
  // Ties the item to the message's member by name, so the text must match the one given to Add.
  format.SetItemOffset("remotePlayer", &NetworkMessageUpdateVehicleBrain::remotePlayer);
}

int32_t Person::TransferMsg(NetworkMessageContext &context) {
  if (context.GetClass() != NMCUpdateGeneric) return EntityAIFull::TransferMsg(context);
  // The base part goes first, and its failure ends the transfer before the player id is touched.
  if (const int32_t e = EntityAIFull::TransferMsg(context); TransferFailed(e)) return e;
  auto *message = dynamic_cast<NetworkMessageUpdateVehicleBrain *>(context.GetNetworkMessage());
  if (!message) {
    FailedAssertion(PersonSource::File, PersonSource::TransferLine, PersonSource::BrainMessageExpression);
    return TMBadMessage;
  }
  if (context.IsSending()) {
    // The local player's person takes the local id just before sending, so its updates never go
    // out marked as AI.
    if (GWorld && GWorld->GetRealPlayer() == this) SetRemotePlayer(NetworkManager::GetInstance().GetPlayer());
    message->remotePlayer = _remotePlayer;
    return TMOK;
  }
  const int32_t player = message->remotePlayer;
  AIBrain *brain = GetBrain();
  AIGroup *group = brain ? brain->GetGroup() : nullptr;
  // True only for the change from AI to player. It has to be tested before SetRemotePlayer below
  // overwrites the old id.
  if (_remotePlayer == PersonAIPlayer && player != PersonAIPlayer && group) {
    // A player takes over the unit: the commands of its group that the
    // network does not know yet are created there.
    NetworkManager &network = NetworkManager::GetInstance();
    for (int i = 0; i < group->NSubgroups(); ++i) {
      AISubgroup *subgroup = group->GetSubgroup(i);
      if (!subgroup) continue;
      for (int c = 0; c < subgroup->StackSize(); ++c) {
        Command *command = subgroup->GetTask(c);
        if (command && command->GetNetworkId() == NetworkId{}) network.CreateCommand(subgroup, command);
      }
    }
  }
  SetRemotePlayer(player);
  return TMOK;
}

float Person::CalculateError(NetworkMessageContext &context) {
  float error = EntityAIFull::CalculateError(context);
  if (context.GetClass() != NMCUpdateGeneric) return error;
  const auto *message = dynamic_cast<const NetworkMessageUpdateVehicleBrain *>(context.GetNetworkMessage());
  if (!message) {
    FailedAssertion(PersonSource::File, PersonSource::ErrorLine, PersonSource::BrainMessageExpression);
    // The base error still stands when the message is of another class.
    return error;
  }
  // A changed player adds a fixed 100 to the base error: 2.5 becomes 102.5.
  if (message->remotePlayer != _remotePlayer) error += PersonRemotePlayerError;
  return error;
}
