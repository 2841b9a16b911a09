/*
 * Runs the taking and carrying of a pole's flag and keeps it the same in actions, saved games and
 * network updates. SetFlagOwner records the person who wants the flag and the start time; Simulate
 * turns the elapsed time into progress and, on the local pole, makes that person the owner. A
 * remote pole counts the same progress for show but gets its owner from TransferMsg. While there
 * is an owner, the wanted link must name the same person, which Simulate asserts. The flag items
 * go by name through CreateFormat, BindMembers and TransferMsg, so a new item has to be added to
 * each of them and to CalculateError.
 */
#include "lib/Buildings/flagCarrier.hpp"

#include "El/Enum/enumNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/World/glob.hpp"

const ObjectClassToken FlagCarrierClassToken{"FlagCarrier"};

namespace FlagCarrierSource {
// Source positions and statements of the pole's assertions and saved keys.
constexpr const char *File = "Lib/detector";
constexpr int LocalLine = 530;
constexpr int OwnerLine = 612;
constexpr int TransferLine = 735;
constexpr int ErrorLine = 790;
constexpr const char *MessageExpression = "dynamic_cast<NetworkMessageUpdateFlag *>(ctx.GetNetworkMessage())";
constexpr const char *OwnerStatement = "ar.SerializeRef(\"flagOwner\", _flagOwner, 1)";
constexpr const char *WantedStatement = "ar.SerializeRef(\"flagOwnerWanted\", _flagOwnerWanted, 1)";
constexpr const char *TextureStatement = "ar.Serialize(\"flagTexture\", name, 1, \"\")";
constexpr const char *SideStatement = "ar.SerializeEnum(\"flagSide\", _flagSide, 1, TSideUnknown)";
} // namespace FlagCarrierSource

namespace {

// The factory's and the creator's rows of "flagcarrier"; filled before the
// main function (the slots are constant-initialised).
[[maybe_unused]] const bool FlagCarrierRegistered = [] {
  RegisterTypeConstructor(TypeClassSlot::FlagCarrier,
                          [](const ParamEntryPtr &cls) -> EntityType * { return new FlagCarrierType(cls); });
  RegisterEntityCreator(EntityCreatorSlot::FlagCarrier, [](EntityType *type, bool fullCreate) -> Ref<Object> {
    return Ref<Object>(new FlagCarrier(dynamic_cast<EntityAIType *>(type), fullCreate));
  });
  return true;
}();

// The "flag" source: the take progress of a pole (0 for anything else).
class FlagTakeProgressFunc : public AnimatedMemberFunc0 {
public:
  float operator()(const Object *obj) const override {
    const auto *pole = dynamic_cast<const FlagCarrier *>(obj);
    return pole ? pole->GetTakeProgress() : 0.0f;
  }
};

// Nobody becomes the default id, which FlagPersonOf turns back into null, so an absent owner
// survives the trip through a message.
NetworkId FlagNetworkIdOf(const Object *object) { return object ? object->GetNetworkId() : NetworkId{}; }

Person *FlagPersonOf(const NetworkId &id) {
  if (id == NetworkId{}) return nullptr;
  return CastToPerson(NetworkManager::GetInstance().GetObject(id));
}

// No texture gives an empty name, which the saved game and the update both read as a pole without
// a picture.
RString FlagTextureName(const Texture *texture) {
  return texture ? RString(texture->GetName().Data()) : RString();
}

} // namespace

// ---- type ----

void FlagCarrierType::Load(const ParamEntryPtr &cls, const char *shapeName) {
  EntityAIType::Load(cls, shapeName);
  // Set here and not read from cls, so a class cannot change how long a take lasts.
  _takeSpeed = DefaultTakeSpeed;
}

void FlagCarrierType::InitShapeLevel(int level) {
  EntityAIType::InitShapeLevel(level);
  LODShape *model = ModelInUse();
  // A null model or one without a holder gets the AI type's level data only.
  if (AnimationHolder *holder = model ? model->GetAnimationHolder() : nullptr) holder->InitLevel(model, level);
}

void FlagCarrierType::DeinitShapeLevel(int level) {
  LODShape *model = ModelInUse();
  if (AnimationHolder *holder = model ? model->GetAnimationHolder() : nullptr) holder->DeinitLevel(model, level);
  EntityAIType::DeinitShapeLevel(level);
}

Ref<AnimationSource> FlagCarrierType::CreateAnimationSource(const AnimationType *animation, const char *source) {
  // A null source must not reach stricmp, so it goes straight to the AI type.
  if (source && stricmp(source, "flag") == 0)
    return AnimationSourceMemberFunc::Create(std::make_unique<FlagTakeProgressFunc>());
  return EntityAIType::CreateAnimationSource(animation, source);
}

// ---- message ----

void NetworkMessageUpdateFlag::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageUpdateVehicleAI::CreateFormat(format);
  const float coef = FlagCarrier::FlagItemError;
  // The defaults describe a pole without owner, taker, picture or side. The coefficient is the
  // same 100 that CalculateError adds for each differing item.
  format.Add("flagOwner", NDTRef, NCTNone, NetworkId{}, NetworkErrorType::NotEqual, coef);
  format.Add("flagOwnerWanted", NDTRef, NCTNone, NetworkId{}, NetworkErrorType::NotEqual, coef);
  format.Add("flagTexture", NDTString, NCTNone, RString(), NetworkErrorType::NotEqual, coef);
  format.Add("flagSide", NDTInteger, NCTSmallUnsigned, int32_t(EntityAI::FlagSideUnknown), NetworkErrorType::NotEqual,
             coef);
}

void NetworkMessageUpdateFlag::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageUpdateVehicleAI::BindMembers(format);
  // The names must match those given to CreateFormat, which has to run first so that the items
  // exist when their offsets are set.
  format.SetItemOffset("flagOwner", &NetworkMessageUpdateFlag::flagOwner);
  format.SetItemOffset("flagOwnerWanted", &NetworkMessageUpdateFlag::flagOwnerWanted);
  format.SetItemOffset("flagTexture", &NetworkMessageUpdateFlag::flagTexture);
  format.SetItemOffset("flagSide", &NetworkMessageUpdateFlag::flagSide);
}

// ---- pole ----

FlagCarrier::FlagCarrier(EntityAIType *type, bool fullCreate) : EntityAI(type, fullCreate) {
  _flags |= FlagStatic;
  // The step only sets how finely progress is sampled: the flag changes hands at the first step at
  // or after the full take time.
  SetSimulationPrecision(SimulationStep);
  RandomizeSimulationTime();
}

FlagCarrier::~FlagCarrier() = default;

bool FlagCarrier::IsKindOf(const ObjectClassToken &token) const {
  // Tokens are compared by address, so a copy of the token would not match.
  return &token == &FlagCarrierClassToken || EntityAI::IsKindOf(token);
}

float FlagCarrier::TakeSpeed() const {
  const auto *type = dynamic_cast<const FlagCarrierType *>(GetType());
  // A pole whose type is of another class still takes at the default speed, so progress always has
  // a rate.
  return type ? type->GetTakeSpeed() : FlagCarrierType::DefaultTakeSpeed;
}

void FlagCarrier::TellFlagCarrier(Person *person, EntityAI *carrier) {
  // Null is accepted so that SetFlagOwner can pass on a missing new owner without a check.
  if (!person) return;
  if (person->IsLocal())
    person->SetFlagCarrier(carrier);
  else
    NetworkManager::GetInstance().SetFlagCarrier(person, carrier);
}

void FlagCarrier::SetFlagTexture(const RString &name) {
  _flagTexture.Free();
  if (name.IsEmpty()) {
    // Dropping the picture also takes the flag back from a carrier. When nobody owns it, this call
    // returns without changing anything.
    SetFlagOwner(nullptr);
    return;
  }
  RString picture = FindPicture(name);
  // The old texture is already released, so an empty result leaves the pole without a picture
  // while its owner stays.
  if (picture.IsEmpty()) return;
  picture.Lower();
  _flagTexture = GlobLoadTexture(picture.Data());
}

void FlagCarrier::SetFlagOwner(Person *person) {
  if (!IsLocal()) FailedAssertion(FlagCarrierSource::File, FlagCarrierSource::LocalLine, "IsLocal()");
  Person *owner = _flagOwner.GetLink();
  // Without an owner the person only becomes the taker and is not told yet; Simulate does that
  // when the take completes. Calling again with another person replaces the taker and restarts the
  // clock. Null does nothing here: ending a take that is under way is the work of CancelTakeFlag.
  if (!owner) {
    if (!person) return;
    _flagOwnerWanted = SoftLink<Person>(person);
    _takeProgress = 0;
    _takeStart = Glob().time;
    return;
  }
  // The old owner is told before the new one, so giving the flag to the same person again ends
  // with him carrying it. Both links change together to keep them equal; with null both are
  // cleared and the flag is back on the pole.
  TellFlagCarrier(owner, nullptr);
  _flagOwner = SoftLink<Person>(person);
  _flagOwnerWanted = SoftLink<Person>(person);
  _takeProgress = 0;
  TellFlagCarrier(person, this);
}

void FlagCarrier::CancelTakeFlag() {
  // An owned flag is past cancelling, and without a taker there is nothing to reset.
  if (_flagOwner.NotNull() || _flagOwnerWanted.IsNull()) return;
  _flagOwnerWanted = SoftLink<Person>();
  _takeProgress = 0;
  _takeStart = Glob().time;
}

void FlagCarrier::Simulate(float deltaT, SimulationImportance precision) {
  EntityAI::Simulate(deltaT, precision);
  SimulateFlag(deltaT, precision);
  if (Person *owner = _flagOwner.GetLink()) {
    if (owner != _flagOwnerWanted.GetLink())
      FailedAssertion(FlagCarrierSource::File, FlagCarrierSource::OwnerLine, "_flagOwner == _flagOwnerWanted");
    // Progress is left as it is while the flag is owned, so after a completed take the "flag"
    // source keeps reading 1.
    return;
  }
  Person *taker = _flagOwnerWanted.GetLink();
  if (!taker) {
    _takeProgress = 0;
    return;
  }
  // Only the local pole may drop a taker who has no unit; a remote one keeps him until an update
  // says otherwise.
  if (IsLocal() && !taker->GetUnit()) {
    _flagOwnerWanted = SoftLink<Person>();
    _takeProgress = 0;
    return;
  }
  // Progress comes from the clock, in milliseconds, and not from summed deltaT, so uneven steps do
  // not change the duration. With a start of 10000 and speed 0.5, time 11000 gives 1000 * 0.001 *
  // 0.5 = 0.5 and time 12000 gives 1. The operands are widened to 64 bits so that the difference
  // cannot overflow.
  _takeProgress = float(int64_t(Glob().time) - int64_t(_takeStart)) * 0.001f * TakeSpeed();
  if (_takeProgress < 1) return;
  _takeProgress = 1;
  // A remote pole waits at 1 until the update brings the owner.
  if (!IsLocal()) return;
  _flagOwner = _flagOwnerWanted;
  TellFlagCarrier(taker, this);
}

void FlagCarrier::GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict) {
  Person *person = unit ? CastToPerson(unit->GetPerson()) : nullptr;
  // A person who already carries a flag is offered none, so nobody is offered a second one.
  if (_flagTexture && _flagOwner.IsNull() && person && !unit->IsInVehicle() && !person->GetFlagCarrier()) {
    const auto *type = dynamic_cast<const EntityAIType *>(GetType());
    const Vector3P position = GetTransform().FastTransform(type ? type->GetSupplyPoint() : VZero);
    if (Person *taker = _flagOwnerWanted.GetLink()) {
      // While a take is under way only the taker gets an action; everyone else has to wait until
      // it ends.
      if (taker == person) actions.Add(UIAction(new ActionBasic(ATCancelTakeFlag, this), position));
    } else if (unit->IsEnemy(_flagSide)) {
      // Reach matters only for a strict query; otherwise an enemy at any distance gets the action.
      const bool inReach = !strict || (static_cast<Object *>(person) != this && IsInSupplyRange(person));
      if (inReach) actions.Add(UIAction(new ActionBasic(ATTakeFlag, this), position));
    }
  }
  EntityAI::GetActions(actions, unit, now, strict);
}

LSError FlagCarrier::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(EntityAI::Serialize(ar), "base::Serialize(ar)");
  PAR_CHECK_AS(ar.SerializeRef("flagOwner", _flagOwner, 1), FlagCarrierSource::OwnerStatement);
  PAR_CHECK_AS(ar.SerializeRef("flagOwnerWanted", _flagOwnerWanted, 1), FlagCarrierSource::WantedStatement);
  // The name starts empty when loading, so an archive without the item yields no texture.
  RString name = ar.IsSaving() ? FlagTextureName(_flagTexture) : RString();
  PAR_CHECK_AS(ar.Serialize("flagTexture", name, 1, RString()), FlagCarrierSource::TextureStatement);
  // The texture is set in the first pass only, so other passes leave it alone. The saved name is
  // the loaded texture's own, so it needs no FindPicture.
  if (ar.IsLoading() && ar.GetPass() == 1) _flagTexture = name.IsEmpty() ? Ref<Texture>() : GlobLoadTexture(name.Data());
  PAR_CHECK_AS(ar.SerializeEnum("flagSide", _flagSide, 1, SideNames, FlagSideUnknown), FlagCarrierSource::SideStatement);
  return LSOK;
}

// ---- network ----

int32_t FlagCarrier::GetNMType(int32_t messageClass) const {
  if (messageClass == NMCUpdateGeneric) return NMTUpdateFlag;
  return EntityAI::GetNMType(messageClass);
}

void FlagCarrier::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  if (messageClass != NMCUpdateGeneric) {
    EntityAI::DefineMessageFormat(messageClass, format);
    return;
  }
  NetworkMessageUpdateFlag::CreateFormat(format);
  NetworkMessageUpdateFlag::BindMembers(format);
}

int32_t FlagCarrier::TransferMsg(NetworkMessageContext &context) {
  if (context.GetClass() != NMCUpdateGeneric) return EntityAI::TransferMsg(context);
  // The cast only checks the message class; with another class just the AI entity's part is moved.
  if (!dynamic_cast<NetworkMessageUpdateFlag *>(context.GetNetworkMessage())) {
    FailedAssertion(FlagCarrierSource::File, FlagCarrierSource::TransferLine, FlagCarrierSource::MessageExpression);
    return EntityAI::TransferMsg(context);
  }
  if (const int32_t e = EntityAI::TransferMsg(context); TransferFailed(e)) return e;
  const bool sending = context.IsSending();
  // The same locals serve both directions: they go out with the current state when sending and are
  // overwritten by Transfer when receiving.
  NetworkId owner = FlagNetworkIdOf(_flagOwner.GetLink());
  NetworkId wanted = FlagNetworkIdOf(_flagOwnerWanted.GetLink());
  int32_t side = _flagSide;
  RString texture = sending ? FlagTextureName(_flagTexture) : RString();
  if (const TMError e = context.Transfer("flagOwner", owner); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("flagOwnerWanted", wanted); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("flagSide", side); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("flagTexture", texture); TransferFailed(e)) return e;
  // The receiver changes its flag members only after all four items have arrived, so a failed item
  // leaves them as they were.
  if (sending) return TMOK;

  // The owner is set first because the choice of a new start time below tests it.
  _flagOwner = SoftLink<Person>(FlagPersonOf(owner));
  Person *newWanted = FlagPersonOf(wanted);
  // Only a change of taker restarts the count, so repeated updates during one take do not set it
  // back. The start is this machine's time of arrival, not the sender's.
  if (newWanted != _flagOwnerWanted.GetLink()) {
    _takeProgress = 0;
    if (newWanted && _flagOwner.IsNull()) _takeStart = Glob().time;
  }
  _flagOwnerWanted = SoftLink<Person>(newWanted);
  _flagSide = side;
  // The name comes from a peer: one that could lead out of the data folder
  // loads nothing, as an empty one.
  if (texture.IsEmpty() || !Platform::IsSafeDataName(texture.Data()))
    _flagTexture.Free();
  else
    _flagTexture = GlobLoadTexture(texture.Data());
  return TMOK;
}

float FlagCarrier::CalculateError(NetworkMessageContext &context) {
  float error = EntityAI::CalculateError(context);
  if (context.GetClass() != NMCUpdateGeneric) return error;
  const auto *update = dynamic_cast<const NetworkMessageUpdateFlag *>(context.GetNetworkMessage());
  if (!update) {
    FailedAssertion(FlagCarrierSource::File, FlagCarrierSource::ErrorLine, FlagCarrierSource::MessageExpression);
    return error;
  }
  // Each differing item adds 100. A completed take on the local pole changes the owner but not the
  // wanted person, so it adds 100 against the last update; a new taker likewise adds 100.
  if (!(update->flagOwner == FlagNetworkIdOf(_flagOwner.GetLink()))) error += FlagItemError;
  if (!(update->flagOwnerWanted == FlagNetworkIdOf(_flagOwnerWanted.GetLink()))) error += FlagItemError;
  const RString name = FlagTextureName(_flagTexture);
  // Data may be null for an empty name, so "" stands in before the comparison, which ignores case.
  if (stricmp(update->flagTexture.Data() ? update->flagTexture.Data() : "", name.Data() ? name.Data() : "") != 0)
    error += FlagItemError;
  if (update->flagSide != _flagSide) error += FlagItemError;
  return error;
}
