// What the group's leader says for a command: the sentence by command type
// with the addressed units first, the target named by its type's words, the
// destination as a map grid reference, a bearing and distance or nothing
// when the units stand there, the seat a GET IN order names, the sentences
// of the user actions, and the move values that choose a MOVE phrasing.
#include <cfloat>
#include <cmath>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/mapGrid.hpp"
#include "lib/Mission/locations.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/World/world.hpp"

namespace CommandSentenceSource {
// Source position of the checks of the command sentences.
constexpr const char *File = "lib/AI/aiRadio";
constexpr int UnknownCommandLine = 1486;
constexpr int NoActionLine = 1278;
} // namespace CommandSentenceSource

namespace {

constexpr float CmdSentPi = 3.14159265358979323846f;
// Beyond this (3D, from the leader) a destination is named by its grid.
constexpr float CmdSentFarLimit = 400.0f;
// Closer than this (3D, to the first unit) the units are already there.
constexpr float CmdSentNearLimit = 5.0f;
// Locations farther from the destination are not named (squared metres).
constexpr float CmdSentLocationLimit2 = 1000.0f * 1000.0f;
// It serves as the location distance when no location is found or the group already stands inside
// it, so the distance readers get a very large number instead of a separate flag.
constexpr float CmdSentNoLocation = 1e10f;

// Clockwise from +Z in radians, between -pi and pi, with height ignored: an offset of (10, 0, 0)
// gives pi/2, (0, 0, -5) gives pi and (-10, 0, 0) gives -pi/2. Callers that need a positive angle
// wrap it themselves.
float CmdSentBearing(const Vector3P &offset) { return std::atan2(offset.X(), offset.Z()); }

// Height is left out here, while AddPosition compares its limits with full 3D distances, so the
// two are not interchangeable on a slope or for aircraft.
float CmdSentDistanceXZ(const Vector3P &a, const Vector3P &b) {
  const float dx = b.X() - a.X(), dz = b.Z() - a.Z();
  return std::sqrt(dx * dx + dz * dz);
}

// The position of the unit's vehicle, or of its person on foot.
Vector3P CmdSentPosition(const AIBrain *unit) {
  const Object *object = unit ? unit->GetVehicle() : nullptr;
  return object ? object->GetPosition() : Vector3P(0, 0, 0);
}

// Without a group the level is -1, so callers may pass null.
int CmdSentDistanceLevel(const AIGroup *group) { return group ? group->GetState()._dominantTypeIndex : -1; }

// A value divided by ten and rounded to the nearest integer, halves to
// even (the rounding mode the process runs in).
int CmdSentRoundTenths(float value) { return int(std::nearbyint(value / 10.0f)); }

// Builds one sentence: each method appends its parameters to the shared RadioSentence and returns
// the sentence's name. Parameters are numbered by the order they are appended, so moving an Add
// call changes what a sentence says. The object holds references and plain pointers and is meant
// to live only within the call that creates it.
class CommandSentence {
public:
  // The group is dereferenced at once and must not be null. Its leader may be, because
  // PrepareMoveSentence checks only the group; that is why the methods test _leader before using
  // it.
  CommandSentence(const RadioMessageCommand &message, const Command &command, AIGroup *group, AIBrain *first,
                  RadioSentence &params)
      : _message(message), _command(command), _group(group), _leader(group->Leader()), _first(first),
        _params(params) {}

  // The command's target record, else the leader's record of its target
  // object.
  Target *Record() const {
    // A record carried by the command wins. The object is otherwise looked up in what the leader
    // knows, so the result is null when the leader has no active target for it.
    if (Target *record = _command._targetE.GetLink()) return record;
    EntityAI *object = _command._target.GetLink();
    return object && _leader ? _leader->FindActiveTarget(object) : nullptr;
  }
  // The record when its type can be named in a sentence.
  Target *NamedRecord() const {
    // A type with an empty short name counts as no record here, which sends AddPosition and the
    // MOVE sentence to their wording by place instead.
    Target *record = Record();
    const EntityAIType *type = record ? record->GetType() : nullptr;
    return type && !type->GetDisplayNameShort().IsEmpty() ? record : nullptr;
  }

  // The command's target by its type's words, else "unknown".
  void AddTargetWord() const {
    // The type comes from the record, else from what the leader's centre knows of the object. It
    // stays null when neither yields one, and AddTypeWords is called all the same, so the
    // parameters after it keep their numbers.
    const EntityAIType *type = nullptr;
    if (const Target *record = Record()) type = record->GetType();
    else if (EntityAI *object = _command._target.GetLink(); object && _leader && _leader->GetGroup())
      if (const AICenter *center = _leader->GetGroup()->GetCenter())
        if (const AITargetInfo *info = center->FindTargetInfo(object))
          type = dynamic_cast<const EntityAIType *>(info->type.GetRef());
    _params.AddTypeWords(type);
  }

  // The At, Far, Near and plain forms; the At form is left out when
  // atName is null, the Near form when nearName is.
  RString AddPosition(const char *atName, const char *farName, const char *nearName, const char *plainName) const {
    // The forms append different parameters: At the type's words and a clock position, Far a grid
    // text, Near nothing, and plain a bearing and a distance. The returned name tells which set
    // was appended.
    if (atName)
      if (Target *record = NamedRecord()) {
        AddTargetWord();
        _params.AddClockPosition(record->GetPosition());
        return RString(atName);
      }
    const Vector3P &destination = _command._destination;
    // This is measured from the leader, but the near test and the bearing start at the first unit.
    // The far test comes first: with the leader 500 m away and the first unit 3 m away, the grid
    // is still said.
    if (_leader && CmdSentPosition(_leader).Distance(destination) > CmdSentFarLimit) {
      _params.AddText(PositionToGrid(destination));
      return RString(farName);
    }
    const Vector3P offset = destination - CmdSentPosition(_first);
    if (nearName && offset.Size() < CmdSentNearLimit) return RString(nearName);
    int bearing = 0, distance = 0;
    // A destination from a script that is no number is said as "00" and 0.
    if (std::isfinite(destination.X()) && std::isfinite(destination.Y()) && std::isfinite(destination.Z())) {
      // Both values are said in tens. An offset of (30, 0, 40) has a bearing of 36.9 degrees,
      // which gives "04", and a length of 50 m, which gives 5. An offset due west gives -90
      // degrees, so -9, and adding 36 makes it "27". The result stays within 0 to 35. The length
      // includes the height difference.
      bearing = CmdSentRoundTenths(CmdSentBearing(offset) * (180.0f / CmdSentPi));
      if (bearing < 0) bearing += 36;
      distance = CmdSentRoundTenths(offset.Size());
    }
    _params.AddFormat(RString("%02d"), bearing);
    _params.AddNumber(distance);
    return RString(plainName);
  }

  // A command without a subgroup to join means the main one. When that has no leader either, the
  // whole group is named as the one to follow. Following the group's own leader needs no
  // parameter, as the speaker is meant.
  RString Join() const {
    AISubgroup *subgroup = _command._joinToSubgroup.GetLink();
    if (!subgroup) subgroup = _group->GetMainSubgroup();
    AIUnit *leader = subgroup ? subgroup->Leader() : nullptr;
    if (!leader) {
      _params.AddWordText(RString("allGroup"), LocalizeStringByName("STR_WORD_ALLGROUP"));
      return RString("SentCmdFollow");
    }
    if (leader == _leader) return RString("SentCmdFollowMe");
    _params.AddUnit(leader);
    return RString("SentCmdFollow");
  }

  // Chooses the name only and appends nothing. A seat is named for a single unit assigned to the
  // target vehicle, or for several units that all ride as cargo in one vehicle; everything else
  // gets the plain order.
  RString GetInRole() const {
    const AutoArray<LLink<AIUnit>> &to = _message.GetRecipients();
    if (_message.IsToMainSubgroup()) return RString("SentCmdGetIn");
    if (to.Size() == 1) {
      const AIUnit *unit = to[0].GetLink();
      EntityAI *vehicle = _command._target.GetLink();
      // The assigned role belongs to the assigned vehicle, so it is read only when that is the
      // vehicle of this command. Otherwise the seat of another vehicle would be spoken.
      if (!unit || !vehicle || unit->GetVehicleAssigned() != vehicle) return RString("SentCmdGetIn");
      switch (unit->GetAssignedRole()) {
      case AIBrain::SeatCommander: return RString("SentCmdGetInCommander");
      case AIBrain::SeatDriver: {
        // The driver's seat of an air vehicle is called the pilot's. Without a world or an air
        // type to compare with, it stays the driver's.
        const EntityType *air = GWorld ? GWorld->GetAirType() : nullptr;
        const EntityType *type = vehicle->GetEntityType();
        return RString(air && type && type->IsKindOf(air) ? "SentCmdGetInPilot" : "SentCmdGetInDriver");
      }
      case AIBrain::SeatGunner: return RString("SentCmdGetInGunner");
      case AIBrain::SeatCargo: return RString("SentCmdGetInCargo");
      default: return RString("SentCmdGetIn");
      }
    }
    if (to.Size() > 1) {
      const Object *vehicle = to[0] ? to[0]->GetVehicleAssigned() : nullptr;
      bool cargo = vehicle != nullptr;
      // One exception is enough to drop the seat: with two units in cargo and a third as gunner,
      // the plain order is said. A dead link, a different vehicle or no vehicle for the first unit
      // has the same effect.
      for (int i = 0; cargo && i < to.Size(); ++i)
        cargo = to[i] && to[i]->GetVehicleAssigned() == vehicle && to[i]->GetAssignedRole() == AIBrain::SeatCargo;
      if (cargo) return RString("SentCmdGetInCargo");
    }
    return RString("SentCmdGetIn");
  }

  // The weapon of a weapon action by its spoken and display names.
  void AddWeaponPair(const ::Action &action) const {
    // A pair is appended in both cases, empty when the action is no weapon action or names no
    // weapon, so that the position parameters that may follow keep their numbers.
    const auto *weaponAction = dynamic_cast<const ActionWeapon *>(&action);
    const RString name = weaponAction ? weaponAction->GetWeapon() : RString();
    Ref<WeaponType> weapon = name.IsEmpty() ? Ref<WeaponType>() : WeaponTypes().New(name.Data());
    if (weapon) _params.AddWordText(weapon->GetNameSound(), weapon->GetDisplayName());
    else _params.AddWordText(RString(), RString());
  }

  // The action's line in the action menu, as its target describes it.
  RString ActionMenuText(const ::Action &action) const {
    // An action without a target is described by the unit's own person. The text is empty when
    // there is nobody to ask, or when the one asked refuses or supplies no line.
    const EntityAI *owner = action.GetTarget();
    EntityAI *actor = CastToEntityAI(_first->GetPerson());
    if (!owner) owner = actor;
    if (!owner) return RString();
    ActionTextContext text;
    if (!owner->GetActionText(text, &action, actor) || text.Size() == 0) return RString();
    return text.GetPlain(0);
  }

  // Maps the user action to a sentence. Actions on something at a place go through AddPosition;
  // those a unit does on itself or where it stands return a fixed name. A missing action reports a
  // failed check and says nothing.
  RString Action() const {
    const ::Action *action = _command._action.GetRef();
    if (!action) {
      FailedCheck(CommandSentenceSource::File, CommandSentenceSource::NoActionLine, "action");
      return RString();
    }
    switch (action->GetType()) {
    case ATHeal: return AddPosition("SentCmdHealAt", "SentCmdHealFar", nullptr, "SentCmdHeal");
    case ATRepair: return AddPosition("SentCmdRepairAt", "SentCmdRepairFar", nullptr, "SentCmdRepair");
    case ATRefuel: return AddPosition("SentCmdRefuelAt", "SentCmdRefuelFar", nullptr, "SentCmdRefuel");
    case ATRearm: return AddPosition("SentCmdRearmAt", "SentCmdRearmFar", nullptr, "SentCmdRearm");
    case ATTakeWeapon:
    case ATTakeDropWeapon:
      // The weapon must be appended before AddPosition, since the place takes the parameters after
      // it.
      AddWeaponPair(*action);
      return AddPosition("SentCmdTakeWeaponAt", "SentCmdTakeWeaponFar", nullptr, "SentCmdTakeWeapon");
    case ATTakeMagazine:
    case ATTakeDropMagazine:
      return AddPosition("SentCmdTakeMagazineAt", "SentCmdTakeMagazineFar", nullptr, "SentCmdTakeMagazine");
    case ATTakeFlag: return AddPosition("SentCmdTakeFlagAt", "SentCmdTakeFlagFar", nullptr, "SentCmdTakeFlag");
    case ATReturnFlag:
      return AddPosition("SentCmdReturnFlagAt", "SentCmdReturnFlagFar", nullptr, "SentCmdReturnFlag");
    case ATSitDown:
    case ATSalute:
      // These are done on the spot, so the menu text is said in the near form without measuring
      // any distance.
      _params.AddWordText(RString(), ActionMenuText(*action));
      return RString("SentCmdActionNear");
    case ATEject: return RString("SentCmdEject");
    case ATMoveToDriver:
    case ATMoveToPilot: return RString("SentCmdSwitchToDriver");
    case ATMoveToGunner: return RString("SentCmdSwitchToGunner");
    case ATMoveToCommander: return RString("SentCmdSwitchToCommander");
    case ATMoveToCargo: return RString("SentCmdSwitchToCargo");
    case ATTouchOff: return RString("SentCmdDetonate");
    case ATStartTimer:
    case ATSetTimer: return RString("SentCmdActivateTimer");
    case ATDeactivate: return RString("SentCmdDeactivateBomb");
    case ATFireInflame:
      return AddPosition("SentCmdLightFireAt", "SentCmdLightFireFar", nullptr, "SentCmdLightFire");
    case ATFirePutDown:
      return AddPosition("SentCmdPutOutFireAt", "SentCmdPutOutFireFar", nullptr, "SentCmdPutOutFire");
    case ATDropWeapon:
    case ATPutWeapon: AddWeaponPair(*action); return RString("SentCmdDropWeapon");
    case ATDropMagazine:
    case ATPutMagazine: return RString("SentCmdDropMagazine");
    case ATTakeMine: return RString("SentCmdTakeMine");
    case ATDeactivateMine: return RString("SentCmdDeactivateMine");
    case ATUseMagazine: return RString("SentCmdPlaceCharge");
    case ATHealSoldier:
    case ATFirstAid: return HealSomeone();
    default: {
      // An action without a sentence of its own is said by its menu text, followed by the place.
      // Unlike the supply actions it has a near form, so within 5 m of the destination the text
      // stands alone.
      _params.AddWordText(RString(), ActionMenuText(*action));
      // Marking names what it marks itself: never the At form.
      const bool marking = action->GetType() == ATMarkEntity || action->GetType() == ATMarkWeapon;
      return AddPosition(marking ? nullptr : "SentCmdActionAt", "SentCmdActionFar", "SentCmdActionNear",
                         "SentCmdAction");
    }
    }
  }

  RString HealSomeone() const {
    return AddPosition("SentCmdHealSomeone", "SentCmdHealSomeone", nullptr, "SentCmdHealSomeone");
  }

  // Runs after PrepareSentence has appended the addressed units, so whatever is added here follows
  // them. A type not listed gives an empty name, which means silence.
  RString ByType() const {
    switch (_command._message) {
    case Command::Attack:
    case Command::AttackAndFire: AddTargetWord(); return RString("SentCmdAttack");
    case Command::Hide: return RString("SentCmdHide");
    // The message makes this one itself because it has to fill its _moveInfo, which the sentence
    // variables read afterwards.
    case Command::Move: return _message.PrepareMoveSentence(_params, _first);
    case Command::Heal: return AddPosition("SentCmdHealAt", "SentCmdHealFar", nullptr, "SentCmdHeal");
    case Command::Repair: return AddPosition("SentCmdRepairAt", "SentCmdRepairFar", nullptr, "SentCmdRepair");
    case Command::Refuel: return AddPosition("SentCmdRefuelAt", "SentCmdRefuelFar", nullptr, "SentCmdRefuel");
    case Command::Rearm: return AddPosition("SentCmdRearmAt", "SentCmdRearmFar", nullptr, "SentCmdRearm");
    case Command::Support:
      return AddPosition("SentCmdSupportAt", "SentCmdSupportFar", nullptr, "SentCmdSupport");
    case Command::Join: return Join();
    case Command::GetIn: {
      // GetInRole appends nothing, so the vehicle's words come directly after the units.
      const RString role = GetInRole();
      AddTargetWord();
      return role;
    }
    case Command::Fire: AddTargetWord(); return RString("SentCmdFire");
    case Command::GetOut: return RString("SentCmdGetOut");
    case Command::Stop: return RString("SentCmdStop");
    case Command::Expect: return RString("SentCmdExpect");
    case Command::Action: return Action();
    case Command::Scripted:
      // The command's own text takes the place of an action's menu text, and the same four forms
      // as for an unlisted user action follow.
      _params.AddWordText(RString(), _command._strParam);
      return AddPosition("SentCmdActionAt", "SentCmdActionFar", "SentCmdActionNear", "SentCmdAction");
    case Command::Dismiss: return RString("SentCmdDismiss");
    case Command::HealSoldier:
    case Command::FirstAid: return HealSomeone();
    default: return RString();
    }
  }

private:
  const RadioMessageCommand &_message;
  const Command &_command;
  AIGroup *_group;
  AIBrain *_leader;
  AIBrain *_first;
  RadioSentence &_params;
};

} // namespace

// First come the checks that silence the command, then the addressed units, then the sentence by
// type. Some checks run after the units are appended, so parameters may be left behind when the
// result is empty: only the returned name tells whether something is said.
RString RadioMessageCommand::PrepareSentence(RadioSentence &params) const {
  AIGroup *group = _from.GetLink();
  AIBrain *leader = group ? group->Leader() : nullptr;
  if (!leader || !leader->IsAlive()) return RString();
  if (_command._message == Command::NoCommand || _command._message == Command::Wait) return RString();
  if (_command._context == Command::CtxUndefined || _command._context == Command::CtxJoin) return RString();
  if (!CommandHasObject(_command)) return RString();

  AIBrain *first = nullptr;
  if (_toMainSubgroup) {
    params.AddWordText(RString("allGroup"), LocalizeStringByName("STR_WORD_ALLGROUP"));
    AISubgroup *main = group->GetMainSubgroup();
    // The group leader stands in when the main subgroup has no leader, so the first unit is never
    // null on this path.
    first = main && main->Leader() ? static_cast<AIBrain *>(main->Leader()) : leader;
  } else {
    if (!HasLiveUnit(_to)) return RString();
    const ::Action *action = _command._action.GetRef();
    // False for GET IN, GET OUT and the eject action. An Action command without an action object
    // keeps it true, because the pointer is tested before its type is read.
    const bool crews = _command._message != Command::GetIn && _command._message != Command::GetOut &&
                       !(_command._message == Command::Action && action && action->GetType() == ATEject);
    params.AddUnitList(UnitBrains(_to), crews, false);
    // A living unit somewhere in the list is not enough. Distances and bearings start at the first
    // entry, so a list of a dead unit and a living one says nothing.
    first = _to[0].GetLink();
    if (!first || !first->IsAlive()) return RString();
    AIBrain *camera = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
    // Set only for listed units; an order to the main subgroup leaves the flag as it was.
    _playerMsg = camera && IsRecipient(camera->GetUnit());
  }
  // ByType would pass over a value outside the enumeration in silence, so it is reported here
  // first.
  if (_command._message >= Command::NMessages || _command._message < 0) {
    FailedCheck(CommandSentenceSource::File, CommandSentenceSource::UnknownCommandLine, "Unknown command.");
    return RString();
  }
  return CommandSentence(*this, _command, group, first, params).ByType();
}

// Works in a fixed order: gather the units, let Compute fill _moveInfo, then append the
// parameters. Compute must come first because it also refreshes the group's core, whose centre is
// read below.
RString RadioMessageCommand::PrepareMoveSentence(RadioSentence &params, AIBrain *first) const {
  AIGroup *group = _from.GetLink();
  AutoArray<LLink<AIUnit>> units;
  if (_toMainSubgroup) {
    if (AISubgroup *main = group ? group->GetMainSubgroup() : nullptr) main->GetUnits(units);
  } else {
    units = _to;
  }
  if (!group) return RString();
  CommandSentence sentence(*this, _command, group, first, params);
  Target *named = sentence.NamedRecord();
  _moveInfo.Compute(first, group, units, _command._destination, named);
  if (named) {
    sentence.AddTargetWord();
    params.AddDistance(_moveInfo.groupDistance, CmdSentDistanceLevel(group), this);
    const Vector3P centre = group->GetState()._coreCenter;
    const float compass = CmdSentBearing(named->GetPosition() - centre);
    // The first angle is relative to the group's main direction, the second is the compass
    // bearing. A target due east of a group facing north gives pi/2 for both; if the group faces
    // east, the relative angle is 0.
    params.AddDirection(compass - CmdSentBearing(group->GetMainDirection()), compass, 0, this);
    return RString("SentCmdMoveToTarget");
  }
  _moveInfo.AddMoveParams(params, this, first, _command._destination);
  return RString("SelectCmdMoveSentence");
}

// Fills the values that the sentence variables and AddMoveParams read. With a named target it
// returns early, and the location and recipient values keep what they held before.
void MoveSentenceInfo::Compute(AIBrain *first, AIGroup *group, const AutoArray<LLink<AIUnit>> &units,
                               const Vector3P &destination, const Target *namedTarget) {
  Vector3P centre = CmdSentPosition(first);
  if (group) {
    // The core has to be updated before its radius, compactness and centre are read, or they would
    // describe an earlier state of the group.
    group->UpdateCore(true);
    groupCoreRadius = group->GetState()._coreRadius;
    groupCompactness = group->GetState()._compactness;
    centre = group->GetState()._coreCenter;
  }

  // The search starts with the first unit, whether or not it commands a vehicle; of the others
  // only living vehicle commanders count. Squares are compared and the root is taken once, with a
  // floor of 1 m, so a unit 0.5 m away counts as 1.
  float nearest2 = CmdSentPosition(first).DistanceXZ2(destination);
  for (int i = 0; i < units.Size(); ++i) {
    const AIUnit *unit = units[i].GetLink();
    if (unit && unit->IsAlive() && unit->IsVehicleCommander())
      nearest2 = std::min(nearest2, CmdSentPosition(unit).DistanceXZ2(destination));
  }
  nearestUnitDistance = std::max(1.0f, std::sqrt(nearest2));

  if (namedTarget) {
    groupDistance = std::max(1.0f, CmdSentDistanceXZ(centre, namedTarget->GetPosition()));
    return;
  }
  groupDistance = std::max(1.0f, CmdSentDistanceXZ(centre, destination));

  location = FindNearestLocationWithSpeech(destination, CmdSentLocationLimit2);
  locationDistance = CmdSentNoLocation;
  if (location) {
    // The flag concerns the destination, but the distance and bearing are measured only when the
    // group's centre lies outside the location. A move within one town therefore has
    // insideLocation 1 and keeps the huge distance.
    insideLocation = location->IsInside(destination) ? 1.0f : 0.0f;
    if (!location->IsInside(centre)) {
      locationDistance = CmdSentDistanceXZ(location->_position, destination);
      locationBearing = CmdSentBearing(destination - location->_position);
    }
  }
  locationDistance = std::max(1.0f, locationDistance);

  // Move-to-object needs a search for a nameable object at the
  // destination; there is none yet, so the value keeps what it holds.

  if (units.Size() > 0) {
    // The mean divides by the list's size, so an empty list takes the first unit's position
    // instead.
    Vector3P sum(0, 0, 0);
    for (int i = 0; i < units.Size(); ++i) sum = sum + CmdSentPosition(units[i].GetLink());
    recipientsCentre = sum * (1.0f / float(units.Size()));
  } else {
    recipientsCentre = CmdSentPosition(first);
  }
  // Starting at 1 keeps the radius at 1 m or more. Two units 20 m apart have their centre midway
  // and give a radius of 10.
  float radius2 = 1.0f;
  for (int i = 0; i < units.Size(); ++i)
    if (const AIUnit *unit = units[i].GetLink())
      radius2 = std::max(radius2, CmdSentPosition(unit).Distance2(recipientsCentre));
  recipientsRadius = std::sqrt(radius2);

  centreDistance = CmdSentDistanceXZ(recipientsCentre, destination);
  // This distance has no floor of 1 m like the others; a vanishingly small value becomes exactly
  // 0.
  if (centreDistance < FLT_MIN) centreDistance = 0.0f;
}

// Needs the values Compute has stored. The ten calls below are positional, so each one has to
// append its parameter even when it has nothing to say.
void MoveSentenceInfo::AddMoveParams(SentenceParams &params, const RadioMessage *message, AIBrain *first,
                                     const Vector3P &destination) const {
  const AIGroup *group = first ? first->GetGroup() : nullptr;
  // North is the heading when there is neither a group nor a vehicle to take one from.
  Vector3P centre = CmdSentPosition(first), forward(0, 0, 1);
  if (group) {
    centre = group->GetState()._coreCenter;
    forward = group->GetMainDirection();
  } else if (const Object *object = first ? first->GetVehicle() : nullptr) {
    forward = object->Transform().Direction();
  }
  const float heading = CmdSentBearing(forward);
  const int level = CmdSentDistanceLevel(group);
  const float compass = CmdSentBearing(destination - centre);

  params.AddText(PositionToGrid(destination));
  params.AddDistance(groupDistance, level, message);
  // A destination to the north-east (pi/4) of a group facing east (pi/2) gives -pi/4, which is to
  // the left.
  params.AddDirection(compass - heading, compass, 0, message);
  params.AddDistance(locationDistance, level, message);
  params.AddDirection(compass - heading, locationBearing, 1, message);
  params.AddLocation(location);
  // No object at the destination is ever found to be named.
  params.AddWordText(RString(), RString());
  // A zero direction fills the object's second place, so that the recipients' distance and
  // direction remain %10 and %11.
  params.AddDirection(0.0f, 0.0f, 1, message);
  params.AddDistance(centreDistance, level, message);
  params.AddDirection(0.0f, CmdSentBearing(destination - recipientsCentre), 1, message);
}
