// The AI airplane's manoeuvres and the operations that commands and
// actions call: the manual pilot, the runway check, the final approach with
// its wave-off, the hover approach of vertical-flight types, the escape
// point, collision avoidance, automatic flaps and gear, the gun mount, the
// cabin around get-in and get-out, ejection, and the taxi path geometry.
#include "lib/AirVehicles/airplanePilot.hpp"

#include <algorithm>
#include <cmath>

#include "El/Math/fastScalar.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Landscape/geography.hpp"
#include "lib/Landscape/landCollisions.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/AirVehicles/airplane.hpp"
#include "lib/AirVehicles/airplaneType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr float PilotKmhToMs = 1.0f / 3.6f;
constexpr float PilotPi = 3.1415927f;
constexpr float PilotHalfPi = 1.5707964f;
constexpr float PilotDegree = 0.017453292f;
// The aim keys are tripled.
constexpr float PilotAimFactor = 3.0f;
// The throttle keys or axis count as moved by more than this.
constexpr float PilotThrottleChange = 0.1f;
// The initial "last seen" throttle value: nothing seen yet.
constexpr float PilotThrottleUnseen = 3.4028235e38f;
// The keys change the wanted speed by this much per second (m/s).
constexpr float PilotKeysAcceleration = 20.0f;
// 1.5 x the top speed in m/s, from the top speed in km/h.
constexpr float PilotTopSpeedFactor = 0.4166667f;
constexpr float PilotMaxPilotHeight = 250.0f;
// The avoidance keeps its height limit this long (ms).
constexpr int32_t PilotAvoidHoldMs = 10000;
// The escape search spans +-10 squares around the square 10 squares ahead.
constexpr int PilotEscapeReach = 10;

// The angle is measured from +Z towards +X: a direction of (0, 0, 1) gives 0 and (1, 0, 0) gives a
// quarter turn. The height part is ignored.
float PilotHeading(const Vector3P &direction) { return std::atan2(direction.X(), direction.Z()); }

int32_t PilotNow() { return int32_t(Glob().time); }

AIBrain *PilotDriverBrain(const Transport &vehicle) {
  Person *driver = vehicle.GetDriver();
  return driver ? driver->GetBrain() : nullptr;
}

// An airplane with no driver, or a driver with no brain, counts as not player-driven, so LandAt
// and CancelLandAt still act on it.
bool PilotDriverIsPlayer(const Transport &vehicle) {
  const AIBrain *brain = PilotDriverBrain(vehicle);
  return brain && brain->IsPlayer();
}

// Without a landscape the surface is taken as 0, so heights above ground become plain Y values.
float PilotSurfaceY(float x, float z) { return GLandscape ? GLandscape->SurfaceYAboveWater(x, z) : 0.0f; }

} // namespace

// ---- the taxi path ------------------------------------------------------------------------

float TaxiPath::DistanceAlong(const Vector3P &point, const Vector3P &direction) const {
  if (_points.Size() < 2) return 0.0f;
  const float directionSize = direction.Size();
  float before = 0.0f;
  float bestCost = 0.0f, bestBefore = 0.0f, bestAlong = 0.0f;
  bool found = false;
  for (int i = 0; i + 1 < _points.Size(); ++i) {
    const Vector3P &a = _points[i], &b = _points[i + 1];
    const Vector3P segment = b - a;
    const float length = segment.Size();
    // A segment of no length has no direction to compare: skipped, so
    // that its cosine (0/0) cannot decide the choice.
    if (length > 0.0f) {
      const Vector3P nearest = NearestPointOnSegment(point, a, b);
      // A direction of zero length gives cosine 0 for each segment. The penalty is then 30
      // throughout and distance alone decides.
      const float cosine = directionSize > 0.0f ? segment.DotProduct(direction) / (length * directionSize) : 0.0f;
      // The penalty is 0 m for a segment along the direction, 30 m across it and 60 m against it.
      // So where two lanes run side by side, one 10 m away leading the wrong way costs 70 and
      // loses to one 50 m away leading the right way, which costs 50.
      const float penalty = 60.0f - 30.0f * (cosine + 1.0f);
      const float cost = point.Distance(nearest) + penalty;
      if (!found || cost < bestCost) {
        found = true;
        bestCost = cost;
        bestBefore = before;
        bestAlong = nearest.Distance(a);
      }
    }
    before += length;
  }
  return found ? bestBefore + bestAlong : 0.0f;
}

// Walks the segments and uses up the distance on the way. With points at 0, 10 and 30 m, a
// distance of 15 leaves 5 for the second segment and lands a quarter of the way along it. A
// distance of exactly 30 gives the last point with atEnd still false; only a distance beyond that
// sets it.
Vector3P TaxiPath::PointAtDistance(float distance, bool &atEnd) const {
  atEnd = false;
  if (_points.Size() == 0) {
    atEnd = true;
    return VZero;
  }
  if (distance <= 0.0f) return _points[0];
  float left = distance;
  for (int i = 0; i + 1 < _points.Size(); ++i) {
    const Vector3P &a = _points[i], &b = _points[i + 1];
    const float length = a.Distance(b);
    // The length test also keeps the division away from segments whose ends coincide.
    if (length > 0.0f && left <= length) return a + (b - a) * (left / length);
    left -= length;
  }
  atEnd = true;
  return _points[_points.Size() - 1];
}

float TaxiPath::Length() const {
  float length = 0.0f;
  for (int i = 0; i + 1 < _points.Size(); ++i) length += _points[i].Distance(_points[i + 1]);
  return length;
}

// ---- the gun mount ------------------------------------------------------------------------

void Airplane::MoveGun(float deltaT) {
  const AirplaneType *type = Type();
  if (!type) return;
  // The gun may change its turning speed by 10 rad/s per second. Each axis wants a speed
  // proportional to its remaining error, so it slows down as it closes in. With an error of 0.5
  // the elevation wants 4 rad/s, but from rest a step of 0.05 s gives it 0.5.
  const float step = 10.0f * deltaT;
  _gunXSpeed += std::clamp(8.0f * (_gunXRotWanted - _gunXRot) - _gunXSpeed, -step, step);
  _gunXSpeed = std::clamp(_gunXSpeed, -5.0f, 5.0f);
  _gunXRot = std::clamp(_gunXRot + deltaT * _gunXSpeed, type->_minGunElev, type->_maxGunElev);
  _gunYSpeed += std::clamp(6.0f * AngleDifference(_gunYRotWanted, _gunYRot) - _gunYSpeed, -step, step);
  _gunYSpeed = std::clamp(_gunYSpeed, -5.0f, 5.0f);
  // The turn is reduced by AngleDifference before the clamp below, so that the type's turn limits
  // are compared with the reduced angle and not with an accumulated one.
  _gunYRot = AngleDifference(_gunYRot + deltaT * _gunYSpeed, 0.0f);
  _gunYRot = std::clamp(_gunYRot, type->_minGunTurn, type->_maxGunTurn);
}

// ---- damage, commands and crew hooks ------------------------------------------------------

void AirplaneAuto::SetDamage(float damage) {
  Airplane::SetDamage(damage);
  // Here the gear recovers only on a full repair, while SetTotalDamage clears the flag at anything
  // below 0.25.
  if (damage <= 0.0f) _gearDamage = false;
}

void AirplaneAuto::SetTotalDamage(float damage) {
  SetDamageWithEffects(damage);
  if (damage < 0.25f) _gearDamage = false;
}

void AirplaneAuto::EngineOff() {
  // The throttle wish is dropped with the engine, so a later start does not pick up the old
  // setting.
  _thrustWanted = 0;
  Airplane::EngineOff();
}

float AirplaneAuto::StartInFlight(const Vector3P &direction) {
  const AirplaneType *type = Type();
  const float landing = type ? type->_landingSpeed : 0.0f;
  // 0.66 x the top speed in m/s.
  const float cruise = type ? type->GetMaxSpeed() * 0.18333335f : 0.0f;
  // With a top speed of 900 km/h and a landing speed of 70 m/s the cruise value of 165 m/s wins.
  // The landing speed is the lower bound for slow types.
  _pilotSpeed = std::max(landing, cruise);
  _pilotHeight = _defPilotHeight;
  _rpm = 1;
  _thrust = _thrustWanted = 0.5f;
  // The direction must have unit length, since it is scaled straight to the start speed. The model
  // speed below assumes that the nose already points along it.
  SetSpeed(direction * _pilotSpeed);
  _modelSpeed = Vector3P(0, 0, _pilotSpeed);
  _planeState = 2;
  _pilotGear = false;
  // Wish and actual position are set together for gear and flaps. On a type with retracting gear,
  // Simulate then has nothing left to move and raises no gear event at the start.
  _gearsUp = 1;
  _pilotFlaps = 0;
  _flaps = 0;
  _cabinPos = 0;
  _landContact = false;
  EngineOn();
  WakeUp();
  return _pilotHeight;
}

void AirplaneAuto::LandAt(int airport) {
  if (PilotDriverIsPlayer(*this)) return;
  // A landing order is taken in flight (2) or during an approach (3 to 6), which it restarts at 3
  // for the new airport. From 7 on the landing is no longer redirected.
  if (_planeState >= 2 && _planeState <= 6) {
    _landAtAirport = airport;
    _planeState = 3;
  }
}

void AirplaneAuto::CancelLandAt() {
  if (PilotDriverIsPlayer(*this)) return;
  // The state returns to flight only from 3 to 6, but the ordered airport is forgotten in any
  // state, so GetTargetAirport falls back to the home airport.
  if (_planeState >= 3 && _planeState <= 6) _planeState = 2;
  _landAtAirport = -1;
}

// Meant to be asked repeatedly: the call requests an open cabin and answers true once it is open.
// Simulate moves the cabin by 0.5 per second, so a closed one needs about two seconds, and longer
// if the airplane's motion holds it shut. The request stays until GetOutFinished or GetInFinished
// withdraws it.
bool AirplaneAuto::PrepareGetOut(AIBrain *) {
  const AirplaneType *type = Type();
  if (!type || !type->_cabinOpening) return true;
  _openCabin = true;
  return _cabinPos > 0.99f;
}

void AirplaneAuto::GetOutFinished(AIBrain *) { _openCabin = false; }

bool AirplaneAuto::PrepareGetIn(GetInPosition, Turret *, int) { return PrepareGetOut(nullptr); }

void AirplaneAuto::GetInFinished(GetInPosition, Turret *, int) {
  _openCabin = false;
  // Boarding puts the airplane back to the parked state, from which KeyboardPilot moves it on to 1
  // once a player has the controls.
  _planeState = 0;
}

bool AirplaneAuto::CanEject() const {
  const AirplaneType *type = Type();
  const Vector3P &position = Position();
  if (!IsOnLand(position, 30.0f)) return false;
  // A type whose seat pushes at less than 2 m/s needs other conditions: on the ground a speed
  // below 7 m/s, in the air at least 60 m above the road surface. Stronger seats skip both and
  // depend on the land checks.
  if (type && type->_ejectSpeed.Size() < 2.0f) {
    if (_landContact) return _speed.Size() < 7.0f;
    const float road = GLandscape ? GLandscape->RoadSurfaceY(position.X(), position.Z()) : 0.0f;
    if (position.Y() - road < 60.0f) return false;
  }
  // The position three seconds ahead is tested as well, because the crew leaves with the
  // airplane's motion: at 100 m/s that is a point 300 m further on.
  return IsOnLand(position + _speed * 3.0f, 100.0f);
}

bool AirplaneAuto::CanLeaveStopped() const {
  if (!_landContact && !_objectContact) return false;
  const float speed2 = _speed.SquareSize();
  // The limits are squared speeds: 4 means 2 m/s. For a player with the engine running the next
  // line tightens this to 0.5 m/s. Simulate also uses the answer when it decides whether the cabin
  // may stay open.
  if (speed2 > 4.0f) return false;
  if (IsPlayerControlled() && IsEngineOn() && speed2 > 0.25f) return false;
  return Airplane::CanLeaveStopped();
}

void AirplaneAuto::EjectCrew(AIBrain *unit, const Vector3P &offset) {
  if (!unit) return;
  const AirplaneType *type = Type();
  const Vector3P &position = Position();
  const Vector3P eject = type ? type->_ejectSpeed : VZero;
  const float height = position.Y() - PilotSurfaceY(position.X(), position.Z());
  // An ordinary get-out is used when the airplane is stopped, or when the seat is weak and the
  // height is at most 30 m. CanEject is not consulted here.
  if (CanLeaveStopped() || (eject.Size() <= 2.0f && height <= 30.0f)) {
    unit->LeaveVehicle(false, false, offset);
    return;
  }
  // The get-out gives the person the airplane's speed: the seat's push is
  // set once the person is out.
  if (!unit->LeaveVehicle(true, false, offset)) return;
  // The seat's push is given in the airplane's own axes. Rotating it makes an upward push go
  // sideways when the airplane is banked.
  if (auto *person = dynamic_cast<Entity *>(unit->GetPerson())) person->SetSpeed(Orientation() * eject);
}

void AirplaneAuto::LandAction() {
  if (_planeState != 2) return;
  // The strict runway check runs only for a player. Both results, 10 and 3, lie in the range where
  // KeyboardPilot leaves the flying to the automatic states.
  _planeState = PilotDriverIsPlayer(*this) && CanLandOnRunway(true) ? 10 : 3;
}

void AirplaneAuto::CancelLandAction() {
  // States 7 to 9 are left to run their course. Unlike CancelLandAt this keeps the ordered
  // airport.
  if ((_planeState >= 3 && _planeState <= 6) || _planeState == 10) _planeState = 2;
}

// A negative index means that no airport was ordered.
int32_t AirplaneAuto::GetTargetAirport() const { return _landAtAirport >= 0 ? _landAtAirport : _homeAirport; }

// ---- the manual pilot ---------------------------------------------------------------------

void AirplaneAuto::KeyboardPilot(AIBrain *, float deltaT) {
  const Input &input = GInput();
  const AirplaneType *type = Type();
  const float heading = PilotHeading(Transform().Direction());
  const bool inCargo = GWorld && GWorld->IsCameraInCargo();
  const float aimHeading = inCargo ? input.GetActionAxisValue(UAAimRight, UAAimLeft).value * PilotAimFactor : 0.0f;
  const float aimDive = inCargo ? input.GetActionAxisValue(UAAimDown, UAAimUp).value * PilotAimFactor : 0.0f;
  // Gives the view reference something to bind to when there is no type. It is static so that it
  // outlives the call.
  static const ViewPars NoView;
  const ViewPars &view = type ? type->GetViewPilot() : NoView;

  // 1. The automatic states: the player only looks and aims.
  if (_planeState < 0 || (_planeState >= 3 && _planeState <= 10)) {
    _smoothing = 0.9f;
    _rudderWanted = 0;
    _heightControl = _headingControl = _brakeControl = true;
    _thrustFactor = 1.0f;
    KeyboardAim(aimHeading, aimDive, heading, heading, deltaT, view);
    return;
  }
  // 2. Manual flight.
  _smoothing = 0.5f;
  _thrustFactor = 1.0f;
  if (_rpm > 0 && _thrust > 0) WakeUp();
  _headingControl = _heightControl = _brakeControl = false;
  // 3. The control surfaces, unless the controls are taken away.
  if (!GWorld || GWorld->IsUserInputUnlocked()) {
    // While user input is locked this block is skipped, and the wanted surface positions keep
    // their last values.
    KeyboardAim(aimHeading, aimDive, heading, heading, deltaT, view);
    const float lateral = input.GetAction(UAHeliLeft) - input.GetAction(UAHeliRight);
    // Sums may pass 1, for example 2 with both left keys held. Simulate limits the actual surfaces
    // to -1 to 1, so the excess only means full deflection.
    _rudderWanted = (input.GetAction(UAHeliRudderLeft) - input.GetAction(UAHeliRudderRight)) + 1.0f * lateral;
    _aileronWanted =
        0.5f * (input.GetAction(UAHeliCyclicLeft) - input.GetAction(UAHeliCyclicRight)) + 0.25f * 1.0f * lateral;
    // Forward and back carry a factor of 4.5 in all, so an input of about 0.22 already asks for
    // full elevator.
    _elevatorWanted = 1.5f * (input.GetAction(UAHeliFastForward) + 3.0f * input.GetAction(UAHeliForward) -
                              3.0f * input.GetAction(UAHeliBack));
  }
  // 4. The throttle: whichever of keys and axis moved last.
  _pilotSide = 0;
  const float keys = input.GetAction(UAHeliUp) - input.GetAction(UAHeliDown);
  const float axis = input.GetAction(UAHeliThrottlePos) - input.GetAction(UAHeliThrottleNeg);
  const Time now(PilotNow());
  // The comparison is with the last noted value, not with the previous step, so a slow movement
  // adds up until it passes the threshold. The first reading is noted without a time stamp, so
  // that an axis resting off centre does not count as moved.
  if (std::fabs(keys - _throttleKeysLast) > PilotThrottleChange) {
    if (_throttleKeysLast != PilotThrottleUnseen) _throttleKeysTime = now;
    _throttleKeysLast = keys;
  }
  if (std::fabs(axis - _throttleAxisLast) > PilotThrottleChange) {
    if (_throttleAxisLast != PilotThrottleUnseen) _throttleAxisTime = now;
    _throttleAxisLast = axis;
  }
  // On equal times the keys win, which also covers both moving in the same step.
  _speedControl = _throttleKeysTime >= _throttleAxisTime;
  if (!_speedControl) {
    // One axis serves throttle and brake: 0.7 gives thrust 0.7 and no brake, -0.3 gives no thrust
    // and brake 0.3.
    _thrustWanted = std::max(axis, 0.0f);
    _pilotBrake = std::max(-axis, 0.0f);
  }
  // 5. Throttle up starts the engine.
  if (keys > 0 || (axis > 0 && !_speedControl)) EngineOn();
  // 6. Climb and speed wishes.
  const float forward = _modelSpeed.Z();
  const float landing = type ? type->_landingSpeed : 0.0f;
  if (type && type->_vtol != AirplaneType::VtolNone && _vtolMode) {
    // In hover mode the keys command climb, up to 5 m/s either way, and the speed wish simply
    // follows the present speed.
    _pilotSpeed = forward;
    _pilotClimb = 5.0f * keys;
  } else {
    // The direct climb command fades out as the wings take over. With a landing speed of 60 m/s it
    // is full up to 45 m/s, half at 60 and gone from 75.
    _pilotClimb = 5.0f * keys * InterpolateClamped(forward, 0.75f * landing, 1.25f * landing, 1.0f, 0.0f);
    // A wish below 5 m/s is dropped to 0 unless speed is being asked for, so that the airplane
    // stops instead of creeping.
    if (keys < 0.1f && _pilotSpeed < 5.0f) _pilotSpeed = 0;
    if (keys > 0) {
      // The wish starts from the actual speed on the press and returns to it on release. Holding
      // the key for 2 s at 50 m/s raises the wish to 90; if the airplane has reached 70 on
      // release, it holds 70.
      if (!_keysSpeedUp) {
        _keysSpeedUp = true;
        _pilotSpeed = forward;
      }
      _pilotSpeed += PilotKeysAcceleration * keys * deltaT;
    } else if (_keysSpeedUp) {
      _keysSpeedUp = false;
      _pilotSpeed = forward;
    }
    if (keys < 0) {
      if (!_keysSlowDown) {
        _keysSlowDown = true;
        _pilotSpeed = forward;
      }
      _pilotSpeed += PilotKeysAcceleration * keys * deltaT;
    } else if (_keysSlowDown) {
      _keysSlowDown = false;
      _pilotSpeed = forward;
    }
  }
  // 7. Limits.
  const float top = type ? type->GetMaxSpeed() * PilotTopSpeedFactor : 0.0f;
  // The inner maximum keeps the upper bound from falling below the lower one, which std::clamp
  // requires.
  _pilotSpeed = std::clamp(_pilotSpeed, -10.0f, std::max(top, -10.0f));
  _pilotHeight = std::clamp(_pilotHeight, 0.0f, PilotMaxPilotHeight);
  // 8. A parked or stopped airplane taking the controls takes off.
  if (_planeState == 0 || _planeState == 11) _planeState = 1;
}

// ---- the runway check ---------------------------------------------------------------------

bool AirplaneAuto::CanLandOnRunway(bool strict) const {
  const AirplaneType *type = Type();
  if (!GWorld || !type) return false;
  const float f = strict ? 1.0f : 1.5f;
  const Vector3P &position = Position();
  // The own position and direction go in as starting values and are used below as the touchdown
  // point and the direction leading from it out along the approach.
  Vector3P ilsPosition = position, ilsDirection = Transform().Direction();
  if (!GWorld->GetILS(ilsPosition, ilsDirection, 4, -1)) return false;
  // 1. Distance.
  const float d = position.Distance(ilsPosition);
  if (d > 3000.0f * f) return false;
  // 2. Speed and height.
  if (strict) {
    if (d < 200.0f) return false;
    // The allowed speed grows by 0.1% of the landing speed per metre beyond 200 m. With a landing
    // speed of 60 m/s that is 60 at 200 m and 120 at 1200 m. The height limit below is a tenth of
    // the distance.
    if (_modelSpeed.Z() > type->_landingSpeed * std::max(1.0f, 1.0f + 0.001f * (d - 200.0f))) return false;
    if (position.Y() - ilsPosition.Y() > 0.1f * d) return false;
  } else if (d < 100.0f) {
    return true;
  }
  // 3. Within the approach cone.
  const Vector3P offset = position - ilsPosition;
  const float size = offset.Size() * ilsDirection.Size();
  // Compares cosines scaled by both lengths, which avoids a division. The half-angle is 20
  // degrees, or 30 in the loose check, and a zero length fails.
  if (!(size > 0.0f) || offset.DotProduct(ilsDirection) < std::cos(20.0f * f * PilotDegree) * size) return false;
  // 4. Heading towards the touchdown point.
  const float g = std::clamp(5.0f + 0.005f * (d - 200.0f), 5.0f, 15.0f);
  Vector3P own = Transform().Direction(), towards = ilsPosition - position;
  // Flattened so that pitch and the height difference do not count as heading error.
  own[1] = 0;
  towards[1] = 0;
  const float flat = own.Size() * towards.Size();
  if (!(flat > 0.0f)) return false;
  return own.DotProduct(towards) >= std::cos(g * f * PilotDegree) * flat;
}

// ---- the final approach -------------------------------------------------------------------

int32_t AirplaneAuto::LandingApproach(const Vector3P &ilsPosition, const Vector3P &ilsDirection, float &bank,
                                      float heading, float &pitch, bool &thrustSet, bool &brakeSet) {
  const AirplaneType *type = Type();
  _heightControl = false;
  _speedControl = true;
  _brakeControl = true;
  // The method works on a copy and returns the new state. _planeState itself is not written here,
  // so the caller has to store the result.
  int32_t state = _planeState;
  const Vector3P &position = Position();
  // 1. Wheels on the ground.
  if (_landContact) {
    _pilotSpeed = 0;
    _thrustVectorWanted = 0;
    const int airport = GWorld ? GWorld->FindBestAirport(position, Transform().Direction()) : -1;
    OnEventNumber(EELandedTouchDown, float(airport));
    _landAtAirport = -1;
    // On touchdown the method returns before bank, pitch and the two flags are written, so they
    // keep what the caller put in.
    return 8;
  }
  const float landing = type ? type->_landingSpeed : 0.0f;
  // 2. The aim point on the glide path.
  _pilotSpeed = landing;
  // The distance still to go, measured along the approach direction: positive before the touchdown
  // point, negative past it.
  const float t = (position - ilsPosition).DotProduct(ilsDirection);
  const float glide = ilsPosition.Y() + 1.5f + ilsDirection.Y() * t;
  Vector3P aim;
  if (state == 7 || t < 100.0f) {
    // Close in, the aim jumps to 500 m beyond the touchdown point. Aiming at the point itself
    // would swing the heading wildly as the airplane passes over it.
    aim = ilsPosition - ilsDirection * 500.0f;
    aim[1] = glide;
  } else {
    aim = ilsPosition + ilsDirection * (0.5f * t);
    aim[1] = 0.5f * (ilsPosition.Y() + glide);
  }
  // 3. Heading and bank.
  const Vector3P toAim = aim - position;
  _pilotHeading = std::atan2(toAim.X(), toAim.Z());
  bank = AngleDifference(_pilotHeading, heading);
  // With the aim point behind, the angle is mirrored: 2.5 rad becomes about 0.64, so the turn
  // demand shrinks again towards straight astern.
  if (std::fabs(bank) > PilotHalfPi) bank = AngleDifference(PilotPi, bank);
  bank = std::clamp(bank, -0.2f, 0.2f);
  Vector3P aside = VUp.CrossProduct(ilsDirection);
  if (aside.SquareSize() > 0.0f) aside.Normalize();
  const float lateral = toAim.DotProduct(aside);
  // 4. Height error against the glide path.
  const float y = position.Y();
  const float above = y - ilsPosition.Y();
  // The glide path is capped at 100 m above the runway. With a slope of 0.05 and 3000 m to go it
  // would be 151.5 m up, yet the error is zero at 102 m: the airplane flies level until it meets
  // the path.
  const float e = y - (std::min(100.0f, glide - ilsPosition.Y()) + ilsPosition.Y()) - 2.0f;
  // 5. Wave-off checks near the runway.
  if (t < 200.0f) {
    Vector3P own = Transform().Direction(), approach = ilsDirection;
    own[1] = 0;
    approach[1] = 0;
    if (own.SquareSize() > 0.0f) own.Normalize();
    if (approach.SquareSize() > 0.0f) approach.Normalize();
    // The approach direction points away from the runway, so a well aligned airplane has a cosine
    // near -1. The limit of -0.9848 means 10 degrees off, and the stricter -0.9976 below means 4
    // degrees.
    const float c = own.DotProduct(approach);
    if (above > 40.0f) {
      LogDebugLine("WaveOff far: too high %.1f", above);
      state = 9;
    } else if (lateral > 25.0f || c > -0.9848077f) {
      LogDebugLine("WaveOff far: pos.x %.1f, cosDir %.4f", lateral, c);
      state = 9;
    } else if (state != 7 && above < 15.0f) {
      // The strict test is the gate into state 7 and is made below 15 m. Once in 7 it is not
      // repeated, but the coarser tests above can still turn the landing into 9.
      if (lateral >= 13.0f || c > -0.9975641f) {
        LogDebugLine("WaveOff: pos.x %.1f, cosDir %.4f", lateral, c);
        state = 9;
      } else {
        state = 7;
      }
    }
  }
  // 6. Sink rate.
  const float vh = _speed.SizeXZ() * ilsDirection.Y();
  // The wanted sink rate, positive downwards: the rate that follows the path plus half the height
  // error. At 60 m/s and slope 0.05 the base is 3, and 4 m too high asks for 5, which the next
  // line limits to 4.5. Too low, it may ask for a climb of up to 1.5.
  float s = vh + 0.5f * e;
  s = std::clamp(s, std::min(-0.5f * vh, 1.5f * vh), std::max(-0.5f * vh, 1.5f * vh));
  if (state == 7) {
    const float glideSink = landing * ilsDirection.Y();
    // In state 7 the sink is held between a quarter and half of the glide rate, in the same
    // example 0.75 to 1.5 m/s, which makes the touchdown soft.
    s = std::clamp(s, std::min(0.25f * glideSink, 0.5f * glideSink), std::max(0.25f * glideSink, 0.5f * glideSink));
    bank = std::clamp(bank, -0.05f, 0.05f);
    if (type && type->_vtol != AirplaneType::VtolNone) {
      const float vmax = type->GetMaxSpeed() * PilotKmhToMs;
      _thrustVectorWanted =
          0.5f * std::min(_flaps, InterpolateClamped(_modelSpeed.Z(), 0.25f * vmax, 0.35f * vmax, 1.0f, 0.0f));
    }
  } else {
    _thrustVectorWanted = 0;
  }
  // 7. Height and thrust.
  _pilotHeight = y - PilotSurfaceY(position.X(), position.Z());
  const float aoaDifference = AngleOfAttack() - (type ? type->_landingAoa : 0.0f);
  // The lower of two demands: 0.4 per m/s below the landing speed, and the present thrust
  // corrected by 0.2 per degree of angle of attack off the landing value. A negative result is
  // turned into air brake below.
  _thrustWanted = std::min(0.4f * (landing - _modelSpeed.Z()), _thrust + 0.2f * 57.295776f * aoaDifference);
  // 8. Pitch and brake.
  pitch = std::clamp(Transform().Direction().Y() - 0.05f * (s + _speed.Y() + 0.5f * _acceleration.Y()), -0.2f, 0.15f);
  thrustSet = true;
  // In the last 4 m of state 7 the wish of -1 cuts the thrust and gives full brake.
  if (state == 7 && above < 4.0f) _thrustWanted = -1;
  _pilotBrake = _thrustWanted < 0 ? -_thrustWanted : 0.0f;
  brakeSet = true;
  _rudderWanted = 0;
  return state;
}

// ---- the hover approach -------------------------------------------------------------------

void AirplaneAuto::VtolApproachStop(float, const Vector3P &target, const Vector3P &stopDirection) {
  const AirplaneType *type = Type();
  const float landing = type ? type->_landingSpeed : 0.0f;
  const float stall = type ? type->_stallSpeed : 0.0f;
  const float vmax = type ? type->GetMaxSpeed() * PilotKmhToMs : 0.0f;
  const Vector3P &position = Position();
  const Vector3P offset = target - position;
  const float d2 = offset.SquareSizeXZ();
  const float dist = std::sqrt(d2);
  const float ground = position.Y() - PilotSurfaceY(position.X(), position.Z());
  switch (_vtolLandPhase) {
  case 1:
    _vtolLandPhase = 2;
    break;
  case 2: {
    _pilotHeading = std::atan2(offset.X(), offset.Z());
    _pilotSide = 0;
    // Height runs from 50 m at a distance of 50 m to 100 m at 1000 m, so 75 m at 525 m. The speed
    // below runs likewise from 10 m/s to the stall speed.
    float height = dist < 50.0f ? 50.0f : dist > 1000.0f ? 100.0f : 50.0f + (dist - 50.0f) * 0.05263158f;
    height = std::min(height, _defPilotHeight);
    float speed = dist < 50.0f    ? 10.0f
                  : dist > 1000.0f ? stall
                                   : 10.0f + (stall - 10.0f) * (dist - 50.0f) * 0.0010526315f;
    const float size = offset.Size();
    const float cosine = size > 0.0f ? offset.DotProduct(Transform().Direction()) / size : 1.0f;
    // Full speed is allowed up to 60 degrees off the target and none from 90 degrees on, so the
    // airplane turns before it hurries.
    speed *= std::clamp(2.0f * cosine, 0.0f, 1.0f);
    _pilotSpeed = speed;
    _pilotHeight = height;
    _pilotClimb = std::clamp(0.2f * (height - ground), -2.0f, 2.0f);
    const float forward = _modelSpeed.Z();
    // Phase 0 hands over at 1000 m but is resumed only beyond 1500 m, so the phases do not flicker
    // at the border. Phases 2 and 3 do the same with 50 m and 90 m.
    if (d2 > 2.25e6f) _vtolLandPhase = 0;
    else if (d2 < 2500.0f && forward < 0.5f * stall) _vtolLandPhase = 3;
    if (forward < landing) _vtolMode = true;
    break;
  }
  case 3:
  case 4: {
    _pilotHeading = std::atan2(stopDirection.X(), stopDirection.Z());
    float h = InterpolateClamped(dist, 5.0f, 50.0f, 2.0f, 50.0f);
    // Where the airplane will be in 4 s at its present speed and acceleration (half of 4 squared
    // is 8). Steering by this error brakes early and damps the swing over the target.
    const Vector3P predicted = position + _speed * 4.0f + _acceleration * 8.0f;
    Vector3P local = VectorWorldToModel(target - predicted);
    const float speed2 = _speed.SquareSize();
    if (_speed.SquareSizeXZ() < 2.0f && std::fabs(Transform().Direction().Y()) < 0.1f &&
        std::fabs(Transform().DirectionAside().Y()) < 0.1f) {
      // Once nearly still and level, errors under 2 m count as none. When both are gone the hover
      // height drops to 0, which permits the descent.
      if (std::fabs(local.X()) < 2.0f) local[0] = 0;
      if (std::fabs(local.Z()) < 2.0f) local[2] = 0;
      if (local.X() == 0.0f && local.Z() == 0.0f) h = 0;
    }
    local[1] += h;
    if (h < 4.0f && speed2 < 25.0f) _vtolLandPhase = 4;
    // Raised after the climb error was built, so it affects only the test for the final sink: that
    // needs a speed below about 1.6 m/s.
    h = std::max(h, InterpolateClamped(std::sqrt(speed2), 0.2f, 20.0f, 2.0f, 30.0f));
    _pilotSpeed = std::clamp(0.1f * local.Z(), -4.0f, 10.0f);
    _pilotSide = std::clamp(0.1f * local.X(), -4.0f, 4.0f);
    _pilotClimb = std::clamp(0.3f * local.Y(), -2.0f, 2.0f);
    _vtolMode = true;
    // Guarantees at least 0.5 m/s of descent, since the proportional climb term fades to nothing
    // near the ground.
    if (_vtolLandPhase == 4 && h < 4.0f) _pilotClimb = std::min(_pilotClimb, -0.5f);
    if (d2 > 8100.0f) _vtolLandPhase = 2;
    break;
  }
  default:
    // Far (0), and any phase value out of range.
    _pilotHeading = std::atan2(offset.X(), offset.Z());
    _pilotHeight = std::min(_defPilotHeight, 100.0f);
    if (d2 < 1e6f) _vtolLandPhase = 2;
    _pilotSide = _pilotClimb = 0;
    // The speed wish is 4% of the distance per second, for example 80 m/s at 2000 m, kept between
    // landing and top speed.
    _pilotSpeed = std::clamp(0.04f * dist, landing, std::max(vmax, landing));
    break;
  }
  _pilotSpeed = std::clamp(_pilotSpeed, -10.0f, std::max(vmax, -10.0f));
}

// ---- the escape point ---------------------------------------------------------------------

void AirplaneAuto::FindEscapePoint(Vector3P &point, const AIBrain *brain) const {
  const AirplaneType *type = Type();
  // The own position is the starting value, which GetILS may replace with the target airport's
  // approach point. That is the answer unless the damage is heavy.
  point = Position();
  Vector3P direction = Transform().Direction();
  const int side = GetSide();
  if (GWorld) GWorld->GetILS(point, direction, side, GetTargetAirport());
  const float damage = std::min(1.0f, GetTotalDamage());
  const float limit = type ? type->_ejectDamageLimit : 0.0f;
  // The threshold lies halfway between the eject limit and total loss: with a limit of 0.6 the
  // damage must exceed 0.8.
  if (!(damage > (limit + 1.0f) * 0.5f) || !GLandscape) return;
  const AIGroup *group = brain ? brain->GetGroup() : nullptr;
  const AICenter *center = group ? group->GetCenter() : nullptr;
  if (!center && GWorld) center = GWorld->GetCenter(side);
  if (!center) return;
  const float grid = GLandscape->GetLandGrid();
  Vector3P heading = _speed;
  heading[1] = 0;
  if (heading.SquareSize() > 0.0f) heading.Normalize();
  // With no horizontal speed the heading is zero and the search is centred on the airplane itself.
  const Vector3P ahead = Position() + heading * (float(PilotEscapeReach) * grid);
  const int cx = int(std::lround(ahead.X() / grid)), cz = int(std::lround(ahead.Z() / grid));
  const float invArmor = type ? type->GetInvArmor() : 0.0f;
  Vector3P sum(0, 0, 0);
  float weights = 0.0f;
  for (int z = cz - PilotEscapeReach; z <= cz + PilotEscapeReach; ++z)
    for (int x = cx - PilotEscapeReach; x <= cx + PilotEscapeReach; ++x) {
      const SquareGeography geography = GLandscape->GetGeography(x, z);
      if (geography.FullWater() != 0) continue;
      // Low exposure weighs more, and open ground more than forest: unexposed open land counts 1,
      // unexposed forest a third, and open land with a scaled exposure of 3 a quarter.
      const float w = 1.0f / (center->GetExposure(x, z) * invArmor + (geography.Forest() ? 3.0f : 1.0f));
      sum += Vector3P(float(x) * grid, 0, float(z) * grid) * w;
      weights += w;
    }
  // The result is the weighted mean of the land squares at height 0. If the whole area is water,
  // the earlier point stands.
  if (weights > 0.0f) point = sum * (1.0f / weights);
}

// ---- collision avoidance ------------------------------------------------------------------

void AirplaneAuto::AvoidCollisions() {
  const AirplaneType *type = Type();
  if (_landContact || !GLandscape || !type) return;
  const AIBrain *brain = PilotDriverBrain(*this);
  if (!brain || brain->GetPlanningMode() == 3) return;
  if (!(std::fabs(_pilotSpeed) > 0.05f)) return;
  // The wanted separation, at least 15 m. It sets the search width, the height margin and the
  // clearance below which the airplane slows down.
  const float r = std::max(15.0f, 2.0f * GetRadius());
  const float vmax = type->GetMaxSpeed() * PilotKmhToMs;
  // Looks four seconds ahead, counting at least a fifth of the top speed so that a slow airplane
  // still sees far enough.
  const float reach = std::max(4.0f * r, 4.0f * std::max(_modelSpeed.Z(), 0.2f * vmax));
  AutoArray<PredictedCollision, MemAllocSA> found;
  GLandscape->PredictCollisions(found, this, 4.0f, 4.0f * r, reach);
  const Vector3P &position = Position();
  // The sum is made in 64 bits and clamped, so that it cannot wrap near the end of the time range.
  const Time until = Time::Clamped(int64_t(PilotNow()) + PilotAvoidHoldMs);
  for (int i = 0; i < found.Size(); ++i) {
    const auto *other = dynamic_cast<const EntityAI *>(found[i].vehicle.GetRef());
    if (!other || !other->IsAirborne()) continue;
    const Vector3P towards = other->Position() - position;
    if (towards.DotProduct(Transform().Direction()) <= 0.0f) continue;
    // True when the other's nose points towards this airplane. Traffic flying away gets no height
    // limit but can still cause the slowdown below.
    if (-towards.DotProduct(other->Transform().Direction()) > 0.0f) {
      const Vector3P &at = other->Position();
      const float otherHeight = at.Y() - PilotSurfaceY(at.X(), at.Z());
      // The higher airplane stays higher. With the other at 100 m and a separation of 20 m, this
      // one keeps above 120 m or below 80 m. At exactly equal heights no limit is set.
      if (at.Y() < position.Y()) {
        // Several encounters only tighten the limit and lengthen its hold.
        _pilotAvoidHighHeight = std::max(_pilotAvoidHighHeight, r + otherHeight);
        _pilotAvoidHigh = std::max(_pilotAvoidHigh, until);
      } else if (at.Y() > position.Y()) {
        _pilotAvoidLowHeight = std::min(_pilotAvoidLowHeight, otherHeight - r);
        _pilotAvoidLow = std::max(_pilotAvoidLow, until);
      }
    }
    if (found[i].clearance < r) _pilotSpeed = type->_landingSpeed;
  }
}

// ---- flaps and gear -----------------------------------------------------------------------

void AirplaneAuto::AutoFlaps() {
  const AirplaneType *type = Type();
  if (!type) return;
  const float v = _modelSpeed.Z(), landing = type->_landingSpeed;
  // The gaps between the bands keep the present setting, so the flaps do not hunt at a border.
  // With a landing speed of 60 m/s: full below 69, half between 72 and 84, none above 90,
  // unchanged in between.
  if (v < 1.15f * landing) _pilotFlaps = 2;
  else if (v > 1.2f * landing && v < 1.4f * landing) _pilotFlaps = 1;
  else if (v > 1.5f * landing) _pilotFlaps = 0;
}

void AirplaneAuto::AutoGear(bool allowDown) {
  const AirplaneType *type = Type();
  if (!type) return;
  const float v = _modelSpeed.Z(), landing = type->_landingSpeed;
  // Blocking allowDown prevents only the lowering. Between 1.3 and 1.5 times the landing speed the
  // gear stays as it is.
  if (allowDown && v < 1.3f * landing) _pilotGear = true;
  if (v > 1.5f * landing) _pilotGear = false;
}
