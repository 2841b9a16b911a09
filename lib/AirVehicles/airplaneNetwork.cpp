// The airplane's answers to the entity tree: the propeller's animation, the
// jet wash, the stall shake, sounds, aiming queries, the head-up display's
// status bits, the AI airplane's actions and lights; and the AI airplane on
// the network: the formats of its update (103) and position update (104),
// the transfers between the airplane and the messages, and the owner's
// error against the message last sent. What a
// receiver takes comes from a peer: a message of another class is refused
// after its check line, and a flap setting, flight phase, stop mode or stop
// result outside its range, or a value that is not finite, leaves its
// member as it was.
#include "lib/AirVehicles/airplaneNetwork.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Es/Framework/appFrame.hpp"
#include "lib/Animation/sectionAnimation.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/AirVehicles/airplane.hpp"
#include "lib/Vehicles/vehicleMessages.hpp"

namespace {

// The weights set what counts as a large error. One differing state item costs 100, as much as
// 1000 units of stop position distance (1000 * 0.1) or a summed control difference of 10 (10 *
// 10).
constexpr float PlaneNetItemError = 100.0f;
constexpr float PlaneNetStopPositionError = 0.1f;
constexpr float PlaneNetControlError = 10.0f;
// The largest flap setting a pilot wants.
constexpr int32_t PlaneNetMaxFlaps = 2;

// The line and expression come from the constants in AirplaneNetworkSource, so the report does not
// follow this file's own line numbers. Callers still handle the mismatch themselves afterwards.
void PlaneNetAssert(int line, const char *expression) {
  FailedAssertion(AirplaneNetworkSource::File, line, expression);
}

// |a - b| of two integers that may come from peers, without overflow.
float PlaneNetIntDifference(int32_t a, int32_t b) { return float(std::llabs(int64_t(a) - int64_t(b))); }

// The names of the seven position items, in order.
constexpr const char *PlaneNetPositionItems[] = {"thrustWanted",  "thrustVectorWanted", "elevatorWanted",
                                                  "rudderWanted",  "aileronWanted",      "pilotBrake",
                                                  "pilotSpeed"};
// Must equal the number of names above and of member pointers in TransferMsg, because the same
// index walks both. A larger count would read past the names and leave null pointers in the member
// table.
constexpr int PlaneNetPositionCount = 7;

constexpr float PlaneNetHalfPi = 1.5707964f;
// The jet wash reaches 40 m.
constexpr float PlaneNetWashReach2 = 1600.0f;
// The cosine of 30 degrees: the aiming cone.
constexpr float PlaneNetAimCosine = 0.866025f;

} // namespace

// ---- presentation, sounds and queries ----

void Airplane::Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) {
  const AirplaneType *type = Type();
  const LODShapeWithShadow *model = GetShape();
  if (type && model && level >= 0 && level < model->NLevels()) {
    // One of the two propeller selections is hidden at any speed: the moving one below 1, the
    // still one from 1 upward. Both calls index by level, hence the range check before them.
    if (_rotorSpeed < 1.0f)
      type->_rotorMove.Hide(context, model, level);
    else
      type->_rotorStill.Hide(context, model, level);
    AnimateGunFlash(context, level);
  }
  // Runs even when the type, the model or the level was unusable, so the inherited animation does
  // not depend on the propeller.
  PlaneOrHeli::Animate(context, level, skinned, parent, distance2);
}

void Airplane::GetForceFeedback(ForceFeedbackValues &values) const {
  // The inherited values must be filled in first; the four slots below then overwrite theirs. The
  // stall shake in slot 1 grows with the stall factor, 0.25 at a factor of 1.
  PlaneOrHeli::GetForceFeedback(values);
  values.values[0] = 7.0f;
  values.values[1] = GetStallFactor() * 0.25f;
  values.values[2] = 0.6f;
  values.values[3] = 0.6f;
}

bool Airplane::IsNearRunningEngine(const Vector3P &point, float radius) const {
  // The 40 m is added to the caller's radius, and squares are compared to spare a root: a radius
  // of 5 gives 45, tested as 2025. An engine at 0.01 rpm or less counts as stopped.
  const float reach = radius + 40.0f;
  return point.Distance2(GetPosition()) <= reach * reach && _rpm > 0.01f;
}

// Works in model space, where the wash is easy to describe, and turns the added flow back to world
// space at the end. Points outside the wash get the incoming flow back unchanged.
Vector3P Airplane::AdjustAirFlow(const Vector3P &position, const Vector3P &flow) const {
  const Vector3P a = PositionWorldToModel(position);
  const float size2 = a.SquareSize();
  if (size2 > PlaneNetWashReach2) return flow;
  // The nozzle's angle: -90 degrees horizontal (the wash goes back along
  // -z), 0 vertical (down along -y).
  const float theta = std::max(_thrustVector, 0.0f) * PlaneNetHalfPi - PlaneNetHalfPi;
  // The signed distance along the axis opposite to the wash. With _thrustVector at 0 the formula
  // reduces to a.Z, with 1 to a.Y, so a negative l lies behind or below the airplane. Negative
  // vector settings count as 0.
  const float l = std::cos(theta) * a.Y() - std::sin(theta) * a.Z();
  // Besides dropping points ahead of the nozzle, this keeps the later division by distance valid:
  // l cannot exceed the length of a, so any point that passes is at least 0.01 away.
  if (l > -0.01f) return flow;
  // Reaches -1 at l = -20, where the factor 1 - |o| below becomes zero, so straight along the axis
  // the wash fades out by 20 m.
  const float o = std::clamp(0.05f * l, -1.0f, 1.0f);
  const float distance = std::sqrt(size2);
  // Example: a point 10 m straight behind, rpm 1, thrust 0.5, vector 0. Then l = -10, o = -0.5,
  // and r = 1 * 0.5 * 0.75 * 40 * 1 = 15. The thrust factor stays between 0.2 and 1.5, so a
  // turning engine at zero thrust still blows a little.
  const float r = _rpm * _rpm * (1.0f - std::fabs(o)) * (1.0f - 0.025f * distance) * 40.0f *
                  std::clamp(2.0f * _thrust, 0.2f, 1.5f);
  // The push points from the airplane's position towards the point, not along the nozzle axis. It
  // ramps up over the first 2 m of l, so the flow does not jump at the edge of the wash.
  return flow + Orientation() * (a * (1.0f / distance)) * (std::clamp(-0.5f * l, 0.0f, 1.0f) * r);
}

bool Airplane::CanAimAt(const Vector3P &direction) const {
  return direction.Normalized().DotProduct(Orientation().Direction()) > PlaneNetAimCosine;
}

float Airplane::GetEngineSoundPars(float &frequency) const {
  // At zero thrust the volume is still 0.5, while the frequency is scaled by rpm and drops to 0
  // with a stopped engine.
  const float volume = _thrust + 0.5f;
  frequency = volume * _rpm * _individualFactor;
  return volume;
}

float Airplane::GetEnvironmentSoundPars(float &frequency) const {
  frequency = 1.0f;
  const AirplaneType *type = Type();
  const float maxSpeed = type ? type->GetMaxSpeed() : 0.0f;
  // A type without a top speed would give an infinite or undefined volume.
  if (!(maxSpeed > 0.0f)) return 0.0f;
  // The type's top speed is in km/h and the speed in m/s: 100 m/s with a top speed of 720 km/h
  // gives 100 / 200 = 0.5. The result is not capped and exceeds 1 above top speed.
  return GetSpeed().Size() / (maxSpeed / 3.6f);
}

void Airplane::GetAimAxes(float &heading, float &dive) const {
  const Input &input = GInput();
  heading = 3.0f * input.GetActionAxisValue(UAAimRight, UAAimLeft).value;
  dive = 3.0f * input.GetActionAxisValue(UAAimUp, UAAimDown).value;
}

// Bit 1 is the running engine, 2 the gear the pilot wants (not its actual position), 4 a bullet
// weapon and 8 any other ammunition. Engine on, gear wanted down and a gun selected give 1 + 2 + 4
// = 7. With the engine off the result is null and the flags are 0.
const char *const *Airplane::GetHUDConditions(int32_t &flags) const {
  flags = 0;
  if (!IsEngineOn()) return nullptr;
  flags = 1;
  if (_pilotGear) flags |= 2;
  const WeaponsState &weapons = GetWeaponsState();
  const int current = weapons.GetCurrentWeapon();
  // The current weapon may lie outside the slots, and a slot may have no magazine; in either case
  // neither ammunition bit is set.
  if (current >= 0 && current < weapons.CountSlots()) {
    const Magazine *magazine = weapons.GetSlot(current)._magazine.GetRef();
    const MagazineType *magazineType = magazine ? magazine->GetType() : nullptr;
    const AmmoType *ammo = magazineType ? magazineType->GetAmmo() : nullptr;
    if (ammo) flags |= ammo->simulation == AmmoShotBullet ? 4 : 8;
  }
  return AirVehicleStatusNames();
}

// ---- actions and lights ----

bool AirplaneAuto::GetActionText(ActionTextContext &text, const Action *action, EntityAI *actor) const {
  // A null action is treated as ATNone and goes to the base class. The listed actions report true
  // without writing anything to text.
  switch (action ? action->GetType() : ATNone) {
  case ATLand:
  case ATCancelLand:
  case ATAutoHover:
  case ATAutoHoverCancel:
  case ATLandGear:
  case ATLandGearUp:
  case ATFlapsDown:
  case ATFlapsUp:
  case ATMoveToDriver:
  case ATMoveToPilot:
  case ATMoveToGunner:
  case ATMoveToCommander:
  case ATMoveToCargo:
  case ATManualFire:
  case ATManualFireCancel: return true;
  default: return Airplane::GetActionText(text, action, actor);
  }
}

// These actions change just the wanted settings, the same members that TransferMsg sends in the
// generic update. Flaps stop at 0 and PlaneNetMaxFlaps, and a request beyond the end still reports
// true.
bool AirplaneAuto::PerformAction(Action *action, AIBrain *unit) {
  switch (action ? action->GetType() : ATNone) {
  case ATAutoHover: _vtolMode = true; return true;
  case ATAutoHoverCancel: _vtolMode = false; return true;
  case ATLandGear: _pilotGear = true; return true;
  case ATLandGearUp: _pilotGear = false; return true;
  case ATFlapsDown: _pilotFlaps = std::min(_pilotFlaps + 1, PlaneNetMaxFlaps); return true;
  case ATFlapsUp: _pilotFlaps = std::max(_pilotFlaps - 1, 0); return true;
  default: return Airplane::PerformAction(action, unit);
  }
}

bool AirplaneAuto::IsLightOn() const {
  const AirplaneType *type = Type();
  // With such a type the light goes out as soon as the gear starts to rise, whatever the base
  // class would answer.
  if (type && type->_lightOnGear && _gearsUp > 0.01f) return false;
  return Airplane::IsLightOn();
}

// ---- network ----

void Airplane::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  switch (messageClass) {
  case NMCUpdateGeneric:
    NetworkMessageUpdateAirplane::CreateFormat(format);
    NetworkMessageUpdateAirplane::BindMembers(format);
    break;
  case NMCUpdatePosition:
    NetworkMessageUpdatePositionAirplane::CreateFormat(format);
    NetworkMessageUpdatePositionAirplane::BindMembers(format);
    break;
  default: PlaneOrHeli::DefineMessageFormat(messageClass, format); break;
  }
}

// Pairs each message class with its type. A further class would also need its case in
// DefineMessageFormat, TransferMsg and CalculateError.
int32_t AirplaneAuto::GetNMType(int32_t messageClass) const {
  switch (messageClass) {
  case NMCUpdateGeneric: return NMTUpdateAirplane;
  case NMCUpdatePosition: return NMTUpdatePositionAirplane;
  default: return Airplane::GetNMType(messageClass);
  }
}

// One routine serves both directions: the base class moves its part first, then the airplane's
// items pass through local copies, and members are written on receipt alone.
int32_t AirplaneAuto::TransferMsg(NetworkMessageContext &context) {
  using namespace AirplaneNetworkSource;
  NetworkMessage *message = context.GetNetworkMessage();
  const bool sending = context.IsSending();
  switch (context.GetClass()) {
  case NMCUpdateGeneric: {
    const bool own = dynamic_cast<NetworkMessageUpdateAirplane *>(message) != nullptr;
    if (!own) PlaneNetAssert(UpdateLine, UpdateExpression);
    if (const int32_t e = Airplane::TransferMsg(context); TransferFailed(e)) return e;
    // A message of another class keeps what the crewed vehicle's part
    // moved; none of the airplane's items is read from it.
    if (!own) return TMBadMessage;
    // The locals start with the current values, which is what a sender writes out. On receipt they
    // hold the items until all transfers succeed, so a failure midway leaves the airplane's own
    // members untouched.
    int32_t flaps = _pilotFlaps, planeState = _planeState, stopMode = _stopMode, stopResult = _stopResult;
    bool gearDamage = _gearDamage, gear = _pilotGear, vtol = _vtolMode;
    Vector3P stopPosition = _stopPosition;
    if (const int32_t e = TransferItemCode(context, "pilotFlaps", flaps)) return e;
    if (const int32_t e = TransferItemCode(context, "gearDamage", gearDamage)) return e;
    if (const int32_t e = TransferItemCode(context, "pilotGear", gear)) return e;
    if (const int32_t e = TransferItemCode(context, "vtolMode", vtol)) return e;
    if (const int32_t e = TransferItemCode(context, "planeState", planeState)) return e;
    if (const int32_t e = TransferItemCode(context, "stopMode", stopMode)) return e;
    if (const int32_t e = TransferItemCode(context, "stopResult", stopResult)) return e;
    if (const int32_t e = TransferItemCode(context, "stopPosition", stopPosition)) return e;
    if (sending) return TMOK;
    int32_t result = TMOK;
    // Each item is judged by itself: a received flap setting of 3 leaves _pilotFlaps alone, yet a
    // valid stop mode in the same message is still taken. The result carries the refusal to the
    // caller.
    TakeReceivedInRange(_pilotFlaps, flaps, PlaneNetMaxFlaps, result);
    _gearDamage = gearDamage;
    _pilotGear = gear;
    _vtolMode = vtol;
    TakeReceivedInRange(_planeState, planeState, PlaneStateCount - 1, result);
    TakeReceivedInRange(_stopMode, stopMode, int32_t(SMGetOut), result);
    TakeReceivedInRange(_stopResult, stopResult, int32_t(SPNotReady), result);
    if (stopPosition.IsFinite())
      _stopPosition = stopPosition;
    else
      result = TMBadValue;
    return result;
  }
  case NMCUpdatePosition: {
    const bool own = dynamic_cast<NetworkMessageUpdatePositionAirplane *>(message) != nullptr;
    if (!own) PlaneNetAssert(PositionLine, PositionExpression);
    // A copy, taken before the base class may change the orientation; MoveTurrets needs both the
    // old and the new one.
    const Matrix3P oldOrientation = Orientation();
    if (const int32_t e = Airplane::TransferMsg(context); TransferFailed(e)) return e;
    // The turrets follow what the entity's part moved.
    MoveTurrets(oldOrientation, Orientation());
    if (!own) return TMBadMessage;
    // The order must match PlaneNetPositionItems, since names and members are paired by index
    // alone. Swapping two entries here would silently exchange two controls.
    float *const members[PlaneNetPositionCount] = {&_thrustWanted, &_thrustVectorWanted, &_elevatorWanted,
                                                   &_rudderWanted, &_aileronWanted,      &_pilotBrake,
                                                   &_pilotSpeed};
    // Staged like the generic update: no control is assigned until all seven items have been
    // transferred.
    float values[PlaneNetPositionCount];
    for (int i = 0; i < PlaneNetPositionCount; ++i) values[i] = *members[i];
    for (int i = 0; i < PlaneNetPositionCount; ++i)
      if (const int32_t e = TransferItemCode(context, PlaneNetPositionItems[i], values[i])) return e;
    if (sending) return TMOK;
    int32_t result = TMOK;
    for (int i = 0; i < PlaneNetPositionCount; ++i) TakeReceivedFinite(*members[i], values[i], result);
    return result;
  }
  default: return Airplane::TransferMsg(context);
  }
}

// Adds the airplane's differences to the base class's error. If the message is of another class,
// the base error is returned alone.
float AirplaneAuto::CalculateError(NetworkMessageContext &context) {
  using namespace AirplaneNetworkSource;
  float error = Airplane::CalculateError(context);
  const NetworkMessage *message = context.GetNetworkMessage();
  switch (context.GetClass()) {
  case NMCUpdateGeneric: {
    const auto *m = dynamic_cast<const NetworkMessageUpdateAirplane *>(message);
    if (!m) {
      PlaneNetAssert(UpdateErrorLine, UpdateExpression);
      return error;
    }
    // Flaps are charged per step, the items below a flat amount however far apart their values
    // are. Flaps 0 against 2, a differing gear and a stop position 50 away add 200 + 100 + 5 =
    // 305.
    error += PlaneNetItemError * PlaneNetIntDifference(m->pilotFlaps, _pilotFlaps);
    const bool differ[] = {m->gearDamage != _gearDamage, m->pilotGear != _pilotGear, m->planeState != _planeState,
                           m->vtolMode != _vtolMode,     m->stopMode != _stopMode,   m->stopResult != _stopResult};
    for (bool d : differ)
      if (d) error += PlaneNetItemError;
    return error + PlaneNetStopPositionError * (m->stopPosition - _stopPosition).Size();
  }
  case NMCUpdatePosition: {
    const auto *m = dynamic_cast<const NetworkMessageUpdatePositionAirplane *>(message);
    if (!m) {
      PlaneNetAssert(PositionErrorLine, PositionExpression);
      return error;
    }
    // The differences are summed unscaled, so one unit of pilotSpeed weighs as much as one unit of
    // thrust. Thrust off by 0.1 and speed by 2 add 10 * 2.1 = 21.
    const float controls = std::fabs(m->thrustWanted - _thrustWanted) +
                           std::fabs(m->thrustVectorWanted - _thrustVectorWanted) +
                           std::fabs(m->elevatorWanted - _elevatorWanted) +
                           std::fabs(m->rudderWanted - _rudderWanted) +
                           std::fabs(m->aileronWanted - _aileronWanted) + std::fabs(m->pilotBrake - _pilotBrake) +
                           std::fabs(m->pilotSpeed - _pilotSpeed);
    return error + PlaneNetControlError * controls;
  }
  default: return error;
  }
}
