/*
 * Implements a fire that can be lit and put out, with everything built around the one flag
 * _burning. A user action reaches Inflame through PerformAction; Inflame sets the flag where the
 * object is local and otherwise sends a request over the network. Simulate passes the flag to the
 * effects at every step. The same flag travels in the generic update message, counts towards that
 * message's error and is stored by Serialize.
 */
#include "lib/Entities/fireplace.hpp"

#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/uiActions.hpp"

// Compared by address in IsKindOf, so the object's identity matters and not its text.
const ObjectClassToken FireplaceClassToken{"Fireplace"};

namespace {

// The statements a failed transfer reports.
constexpr const char *FireplaceBaseStatement = "base::Serialize(ar)";
constexpr const char *FireplaceBurningStatement = "ar.Serialize(\"burning\", _burning, 1, false)";

// The creator's row of "fire"; filled before the main function (the slots
// are constant-initialised, so the order of static initialisers does not
// matter).
[[maybe_unused]] const bool FireplaceRegistered = [] {
  // The cast gives null for a type that is not an EntityAIType; the constructor checks for that
  // before reading the effects.
  RegisterEntityCreator(EntityCreatorSlot::Fireplace, [](EntityType *type, bool fullCreate) -> Ref<Object> {
    return Ref<Object>(new Fireplace(dynamic_cast<EntityAIType *>(type), fullCreate));
  });
  return true;
}();

} // namespace

// ---- the message ----

void NetworkMessageUpdateFireplace::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageUpdateVehicleAI::CreateFormat(format);
  // The name must match the one used in BindMembers and TransferMsg. BurningErrorCoef is also what
  // CalculateError adds when the flags differ.
  format.Add("burning", NDTBool, NCTNone, false, NetworkErrorType::NotEqual, BurningErrorCoef);
}

void NetworkMessageUpdateFireplace::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageUpdateVehicleAI::BindMembers(format);
  format.SetItemOffset("burning", &NetworkMessageUpdateFireplace::burning);
}

// ---- the fireplace ----

Fireplace::Fireplace(EntityAIType *type, bool fullCreate) : EntityAI(type, fullCreate) {
  ParamEntryPtr effects;
  if (type && type->HasParamEntry()) {
    // An "effects" entry that is not a class is treated like a missing one: the effects are then
    // set up from an empty entry.
    effects = type->GetParamEntry()->FindEntry("effects");
    if (effects && !effects->IsClass()) effects = ParamEntryPtr();
  }
  _effects.Init(effects, this, EffectsKind);
}

bool Fireplace::IsKindOf(const ObjectClassToken &token) const {
  return &token == &FireplaceClassToken || EntityAI::IsKindOf(token);
}

// Where the fire is not local, _burning is left unchanged here; the new state arrives with an
// update through TransferMsg.
void Fireplace::Inflame(bool burning) {
  if (IsLocal())
    _burning = burning;
  else
    NetworkManager::GetInstance().AskForInflameFire(this, burning);
}

void Fireplace::Simulate(float deltaT, SimulationImportance precision) {
  // The effects take an array of intensities; this is an array of one, always full. Burning or not
  // is told by the separate flag.
  const float intensity = 1.0f;
  _effects.Simulate(deltaT, precision, &intensity, 1, _burning);
  EntityAI::Simulate(deltaT, precision);
}

// Both actions are accepted whatever the state of the fire or the distance; those limits are
// applied in GetActions, when the action is offered.
bool Fireplace::CheckAction(int32_t actionType, AIBrain *unit) const {
  if (actionType == ATFireInflame || actionType == ATFirePutDown) return true;
  return EntityAI::CheckAction(actionType, unit);
}

bool Fireplace::PerformAction(Action *action, AIBrain *unit) {
  // A null action is treated as ATNone and so goes to EntityAI.
  switch (action ? action->GetType() : ATNone) {
  case ATFireInflame: Inflame(true); return true;
  case ATFirePutDown: Inflame(false); return true;
  default: return EntityAI::PerformAction(action, unit);
  }
}

void Fireplace::GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict) {
  EntityAI::GetActions(actions, unit, now, strict);
  if (!unit || unit->IsInVehicle()) return;
  const Person *person = CastToPerson(unit->GetPerson());
  if (!person) return;
  if (person->IsCursorActionDone(ATFireInflame, this) || person->IsCursorActionDone(ATFirePutDown, this)) return;
  // Only a strict query tests the place: the person must be within the action distance, compared
  // as squares to save a root, and the fire must have a positive Z in the person's own frame.
  if (strict) {
    if (Position().Distance2(person->Position()) > ActionDistance2) return;
    if (person->GetInvTransform().FastTransform(Position()).Z() <= 0) return;
  }
  // Just one of the two actions is offered, the one that changes the present state.
  const Ref<Action> action = new ActionBasic(_burning ? ATFirePutDown : ATFireInflame, this);
  actions.Add(UIAction(action, Position()));
}

int32_t Fireplace::GetNMType(int32_t messageClass) const {
  return messageClass == NMCUpdateGeneric ? NMTUpdateFireplace : EntityAI::GetNMType(messageClass);
}

void Fireplace::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  if (messageClass != NMCUpdateGeneric) {
    EntityAI::DefineMessageFormat(messageClass, format);
    return;
  }
  NetworkMessageUpdateFireplace::CreateFormat(format);
  NetworkMessageUpdateFireplace::BindMembers(format);
}

int32_t Fireplace::TransferMsg(NetworkMessageContext &context) {
  const bool update = context.GetClass() == NMCUpdateGeneric;
  // Checked before EntityAI reads anything, so an update of the wrong message type is refused
  // without changing the object.
  if (update && !dynamic_cast<NetworkMessageUpdateFireplace *>(context.GetNetworkMessage())) {
    FailedAssertion(FireplaceSource::File, FireplaceSource::TransferLine, FireplaceSource::TransferExpression);
    return TMBadMessage;
  }
  if (const int32_t e = EntityAI::TransferMsg(context); TransferFailed(e)) return e;
  if (!update) return TMOK;
  // The transfer works on a copy, so a failure leaves _burning as it was.
  bool burning = _burning;
  if (const TMError e = context.Transfer("burning", burning); TransferFailed(e)) return e;
  _burning = burning;
  return TMOK;
}

float Fireplace::CalculateError(NetworkMessageContext &context) {
  float error = EntityAI::CalculateError(context);
  if (context.GetClass() == NMCUpdateGeneric)
    if (const auto *update = dynamic_cast<const NetworkMessageUpdateFireplace *>(context.GetNetworkMessage()))
      if (update->burning != _burning) error += NetworkMessageUpdateFireplace::BurningErrorCoef;
  // An error that is not finite is reported but still returned unchanged.
  if (!std::isfinite(error))
    FailedAssertion(FireplaceSource::File, FireplaceSource::ErrorLine, FireplaceSource::ErrorExpression);
  return error;
}

LSError Fireplace::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(EntityAI::Serialize(ar), FireplaceBaseStatement);
  PAR_CHECK_AS(ar.Serialize("burning", _burning, 1, false), FireplaceBurningStatement);
  return LSOK;
}
