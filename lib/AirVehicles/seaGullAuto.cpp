// The concrete bird: steering states, state-machine functions, the AI step,
// the autopilot and the far bird's step.
#include "lib/AirVehicles/seaGullAuto.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "El/Common/perfLog.hpp"
#include "El/Math/fastScalar.hpp"
#include "El/Math/random.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Types/gameTime.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/world.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"

// Flies the concrete bird by turning a target or the player's input into the wished actuator
// values the base class's step consumes. Near the camera the AI or the input sets a wished
// heading, height and speed, the autopilot makes actuator wishes of them, and then the base step
// runs, in that order. Far away the flight model is left out and the bird is placed directly from
// the same wishes. State machines take part through named conditions and actions, which set the
// flight target, the waiting times and the pilot's flags.
const ObjectClassToken SeaGullAutoClassToken{"SeaGullAuto"};

namespace {

[[maybe_unused]] const bool SeaGullAutoRegistered = [] {
  RegisterEntityCreator(EntityCreatorSlot::SeaGull, [](EntityType *type, bool) -> Ref<Object> {
    // A type that is no bird type yields a null reference instead of a wrongly cast one.
    auto *gull = dynamic_cast<SeaGullType *>(type);
    return gull ? Ref<Object>(new SeaGullAuto(gull)) : Ref<Object>();
  });
  return true;
}();

// The objects' kind byte persons and birds use.
constexpr uint8_t SeaGullAutoObjectKind = 5;
// The far bird's AI runs every 2 to 3 s.
constexpr int32_t SeaGullAutoFarAIMs = 2000, SeaGullAutoFarAISpreadMs = 1000;

// The two heights differ over water: this one takes the terrain, against which the pilot's height
// is measured, and the next one the surface above water, where flight targets are placed.
float SeaGullAutoTerrainY(float x, float z) { return GLandscape ? GLandscape->SurfaceY(x, z) : 0.0f; }
float SeaGullAutoSurfaceY(float x, float z) { return GLandscape ? GLandscape->SurfaceYAboveWater(x, z) : 0.0f; }

// atan2(direction x, direction z).
float SeaGullAutoHeading(const Vector3P &direction) { return std::atan2(direction.X(), direction.Z()); }

// The sum is made in 64 bits and clamped, so a very long wait does not wrap round into the past.
// 1.5 seconds gives the present time plus 1500.
int32_t SeaGullAutoTimeAfter(float seconds) {
  return Time::Clamped(int64_t(Glob().time) + int64_t(std::lround(1000.0 * double(seconds)))).Ms();
}

// The nearest integer, ties to even, of a machine's parameter; a value
// that is no number or beyond the int range gives the smallest int, an
// index outside every map.
int SeaGullAutoIndex(float value) {
  const float rounded = std::nearbyint(value);
  if (!(std::fabs(rounded) < 2147483520.0f)) return std::numeric_limits<int>::min();
  return int(rounded);
}

// The moves graph of the bird's type; null without one.
MovesTypeBase *SeaGullAutoMoves(const SeaGullType *type) { return type ? type->_moves.GetRef() : nullptr; }

// Pairs a machine's function name with the member that carries it out; NewFSMCondition compares
// the names without case.
struct SeaGullAutoConditionEntry {
  const char *name;
  FSMEntityMemberCondition<SeaGullAuto>::Member member;
};
const SeaGullAutoConditionEntry SeaGullAutoConditions[] = {
    {"moveCompleted", &SeaGullAuto::FSMMoveCompleted},
    {"waitCompleted", &SeaGullAuto::FSMWaitCompleted},
    {"timeElapsed", &SeaGullAuto::FSMTimeElapsed},
    {"moveCompletedVertical", &SeaGullAuto::FSMMoveCompletedVertical},
};

struct SeaGullAutoActionEntry {
  const char *name;
  FSMEntityMemberAction<SeaGullAuto>::Member member;
};
const SeaGullAutoActionEntry SeaGullAutoActions[] = {
    {"randomMove", &SeaGullAuto::FSMRandomMove},   {"randomMoveLand", &SeaGullAuto::FSMRandomMoveLand},
    {"stop", &SeaGullAuto::FSMStop},               {"relativeMove", &SeaGullAuto::FSMRelativeMove},
    {"wait", &SeaGullAuto::FSMWait},               {"setTimer", &SeaGullAuto::FSMSetTimer},
    {"switchAction", &SeaGullAuto::FSMSwitchAction}, {"setNoBackwards", &SeaGullAuto::FSMSetNoBackwards},
    {"break", &SeaGullAuto::FSMBreak},             {"land", &SeaGullAuto::FSMLand},
};

// Null means the name is none of the bird's, and the callers then ask the entity.
const SeaGullAutoActionEntry *SeaGullAutoFindAction(const char *name) {
  for (const SeaGullAutoActionEntry &entry : SeaGullAutoActions)
    if (stricmp(entry.name, name) == 0) return &entry;
  return nullptr;
}

} // namespace

SeaGullAuto::SeaGullAuto(SeaGullType *type) : SeaGull(type) {
  // Any frame number but the current one: the first manual step runs.
  _inputFrame = uint8_t(GInput().GetFrameNumber() - 1);
  // A wait that is already over, so a first flight target is followed at once.
  _waitUntil = Glob().time;
  _state = StateCruise;
  SwitchAction(0);
}

SeaGullAuto::~SeaGullAuto() = default;

bool SeaGullAuto::IsKindOf(const ObjectClassToken &token) const {
  return &token == &SeaGullAutoClassToken || SeaGull::IsKindOf(token);
}

bool SeaGullAuto::PrepareBoneMatrices(SkinMatrices &matrices, LODShape *shape, int level) {
  // With a moves type the bones come from the current animation state; without one the base
  // class's way is kept.
  if (MovesTypeBase *moves = SeaGullAutoMoves(Type())) {
    AnimationBlend blend;
    _movesState.ApplyAnimations(blend, *moves, 1, nullptr);
    PrepareLevelMatrices(matrices, blend, shape, level);
  } else {
    SeaGull::PrepareBoneMatrices(matrices, shape, level);
  }
  return true;
}

bool SeaGullAuto::AllowsExternalView(int cameraType) const {
  // A bird not flown by hand, or a camera in cargo, allows each view; otherwise types 0 and 2 are
  // refused.
  if (!IsManual() || (GWorld && GWorld->IsCameraInCargo())) return true;
  return cameraType != 0 && cameraType != 2;
}

void SeaGullAuto::Command(const char *text) {
  if (text && stricmp(text, "landed") == 0) Landed();
  else if (text && stricmp(text, "airborne") == 0) Airborne(_pilotHeight);
  else CameraHolder::Command(text);
}

// ---- steering ----

void SeaGullAuto::Landed() {
  // Sets values and wishes alike, so the bird rests at once without the actuators running down.
  // Phase 0.5 and pose 1 are what the base step itself gives at readiness 0.
  _state = StateLanded;
  _wingPhase = 0.5f;
  _landPose = 1;
  _rpm = _rpmWanted = 0;
  _mainRotor = _mainRotorWanted = 0;
  _cyclicForwardWanted = _cyclicAsideWanted = 0;
  _wingDive = _wingDiveWanted = 0;
  _thrust = _thrustWanted = 0;
  _pilotHeight = 0;
  _pilotSpeed = VZero;
}

// Leaves _state alone: after Landed it is the next FlyTo that decides when the landed state ends.
void SeaGullAuto::Airborne(float height) {
  _wingPhase = _landPose = 0;
  _mainRotor = _mainRotorWanted = 1.5f;
  _cyclicForwardWanted = _cyclicAsideWanted = 0;
  _wingDive = _wingDiveWanted = 0;
  _thrust = _thrustWanted = 0;
  _pilotHeight = height;
  _rpm = _rpmWanted = 1;
}

// Lifts the bird by a random height from where it stands and gives it a first target. The move
// must come before the distance to the centre is taken, as the target is chosen around the new
// place.
void SeaGullAuto::SetOwner(RefCount *area, const Vector3P &centre) {
  _ambient = area;
  const SeaGullType *type = Type();
  if (!type) return;
  const float rise = GRandGen.Gauss(type->_minHeight, type->_avgHeight, type->_maxHeight);
  Matrix4P frame = Transform();
  frame.SetPosition(Position() + Vector3P(0, rise, 0));
  Move(frame);
  SetObjectType(SeaGullAutoObjectKind);
  Airborne(rise);
  const Vector3P at = Position();
  const float own2 = (at.X() - centre.X()) * (at.X() - centre.X()) + (at.Z() - centre.Z()) * (at.Z() - centre.Z());
  float x = at.X(), z = at.Z();
  // Up to five random points are tried for one nearer to the centre than the bird, which draws it
  // inwards. If none is nearer, the last point is used, so there is a target in either case.
  for (int i = 0; i < 5; ++i) {
    x = at.X() + type->_straightDistance * (2 * GRandGen.NextFloat() - 1);
    z = at.Z() + type->_straightDistance * (2 * GRandGen.NextFloat() - 1);
    if ((x - centre.X()) * (x - centre.X()) + (z - centre.Z()) * (z - centre.Z()) < own2) break;
  }
  const float y = SeaGullAutoSurfaceY(x, z) + GRandGen.Gauss(type->_minHeight, type->_avgHeight, type->_maxHeight);
  SetFlightTarget(Vector3P(x, y, z));
}

// Turns a target into wished heading, height and speed by a small state machine. Distances are
// compared as squares, in multiples of the arrival radius, and the limits for entering and leaving
// a state differ so that the bird does not flip between two states at a border.
void SeaGullAuto::FlyTo(const Vector3P &target, const Vector3P &targetSpeed, const Vector3P &direction,
                        const Vector3P &referenceSpeed) {
  const SeaGullType *type = Type();
  if (!type) return;
  const float r = type->_arrivalRadius, r2 = r * r;
  const float maxSpeed = type->_maxSpeed, avgHeight = type->_avgHeight;
  const Vector3P d = target - Position();
  // The target in the bird's own axes: x to the side and z ahead, so k is the squared distance
  // without the model's up axis.
  const Vector3P o = VectorWorldToModel(d);
  const float k = o.X() * o.X() + o.Z() * o.Z();
  const float groundAtTarget = SeaGullAutoTerrainY(target.X(), target.Z());
  float lookAhead = 0;
  switch (_state) {
  case StateCruise: {
    // Aims at where a moving target will be in 5 seconds.
    _pilotHeading = std::atan2(d.X() + 5 * targetSpeed.X(), d.Z() + 5 * targetSpeed.Z());
    // Reaches 1 at 50 arrival radii. At 25 it is 0.5, which gives 0.2 of the average height above
    // the target and 0.275 of the top speed.
    const float v = std::clamp(0.02f * std::sqrt(k) / r, 0.0f, 1.0f);
    _pilotHeight = std::max(0.0f, target.Y() - groundAtTarget) + (0.2f * v + 0.1f) * avgHeight;
    _pilotSpeed = Vector3P(0, 0, (0.9f * v + 0.1f) * maxSpeed * 0.5f);
    _rpmWanted = 1;
    lookAhead = (0.2f * v + 0.1f) * avgHeight;
    const float slow = 0.1f * maxSpeed;
    // Close begins within 20 radii and ends beyond 25; fast begins beyond 60, with the target well
    // ahead, and ends within 50.
    if (k < 400 * r2 && (referenceSpeed - targetSpeed).SquareSize() < slow * slow) _state = StateClose;
    else if (2 * std::fabs(o.X()) < o.Z() && k > 3600 * r2) _state = StateFast;
    break;
  }
  case StateFast:
    _pilotHeading = std::atan2(d.X() + 5 * targetSpeed.X(), d.Z() + 5 * targetSpeed.Z());
    _pilotHeight = avgHeight + target.Y() - groundAtTarget;
    _pilotSpeed = Vector3P(0, 0, maxSpeed);
    _rpmWanted = 1;
    lookAhead = avgHeight;
    if (k < 2500 * r2) _state = StateCruise;
    break;
  case StateClose:
  case StateLanded: {
    const float q = (0.2f * maxSpeed) * (0.2f * maxSpeed);
    _pilotHeading = SeaGullAutoHeading(direction);
    const float v = InterpolateClamped(std::sqrt(k), 0.05f * maxSpeed, 0.5f * maxSpeed, 0, 0.1f * avgHeight);
    const float g = InterpolateClamped((GetSpeed() - referenceSpeed).SquareSize(), 0, q, 0, 0.05f * maxSpeed);
    // The greater of the two keeps the bird hovering above the target until both its distance and
    // its speed difference are small.
    const float f = std::max(v, g);
    _pilotHeight = target.Y() - groundAtTarget + f;
    // Asks for a speed that would cover half of the remaining offset in a second, so the approach
    // slows down by itself.
    _pilotSpeed = o * 0.5f;
    if (k > 625 * r2 || (targetSpeed - referenceSpeed).SquareSize() >= q) {
      _state = StateCruise;
    } else if (f > 0.02f * avgHeight) {
      if (_rpm < 0.5f) {
        // Below half readiness the wings are folded, so they are spread and the readiness is set
        // to full directly instead of rising over several steps.
        TakeOffReset();
        _rpmWanted = _rpm = 1;
      }
      _state = StateClose;
    } else if (f < 0.01f * avgHeight) {
      // Landing starts below 0.01 of the average height, hovering resumes above 0.02. Between them
      // the state stays as it was, so small movements do not make the bird take off again.
      _rpmWanted = 0;
      _pilotSpeed = VZero;
      _state = StateLanded;
      _pilotHeight -= 0.02f * avgHeight;
    }
    // A negative look-ahead switches the terrain check off for a landed bird.
    lookAhead = _state == StateLanded ? -0.05f * avgHeight : f;
    break;
  }
  default: return;
  }
  _pilotSpeed += referenceSpeed;
  _pilotHeight = std::clamp(_pilotHeight, 0.0f, type->_maxHeight);
  // The limits come after the reference speed is added, so even a bird following a fast object
  // stays within its type's range.
  _pilotSpeed[0] = std::clamp(_pilotSpeed.X(), -0.33f * maxSpeed, 0.33f * maxSpeed);
  _pilotSpeed[1] = std::clamp(_pilotSpeed.Y(), -0.5f * maxSpeed, 0.5f * maxSpeed);
  _pilotSpeed[2] = std::clamp(_pilotSpeed.Z(), type->_minSpeed, maxSpeed);
  if (lookAhead > 0) TerrainAhead(lookAhead);
}

// Looks 3 seconds ahead along the present speed and slows the bird when it would be lower than
// height above the terrain there. Being 5 too low limits the forward speed to 10, being 10 or more
// too low stops it, which leaves time to climb.
void SeaGullAuto::TerrainAhead(float height) {
  const Vector3P ahead = Position() + GetSpeed() * 3.0f;
  const float excess = SeaGullAutoTerrainY(ahead.X(), ahead.Z()) + height - ahead.Y();
  if (excess > 0)
    _pilotSpeed[2] = std::min(std::max(_pilotSpeed.Z(), -0.5f), InterpolateClamped(excess, 0, 10, 20, 0));
}

void SeaGullAuto::RandomMove(const float *params, int count, bool land) {
  const SeaGullType *type = Type();
  if (!type) return;
  // A new flight ends an earlier arrival, brake or landing; left set, these flags would hold the
  // bird back from its new target.
  _pilotFlags &= ~(PilotVerticalReached | PilotBrake | PilotLand);
  const float distance = count > 0 ? params[0] : type->_straightDistance;
  const float minHeight = count > 1 ? params[1] : type->_minHeight;
  const float avgHeight = count > 2 ? params[2] : type->_avgHeight;
  const float maxHeight = count > 3 ? params[3] : type->_maxHeight;
  const float x = Position().X() + distance * (2 * GRandGen.NextFloat() - 1);
  // A distance of 100 picks a point from -100 to 100 on each axis, so the target can lie further
  // away on the diagonal.
  const float z = Position().Z() + distance * (2 * GRandGen.NextFloat() - 1);
  const float y = SeaGullAutoSurfaceY(x, z) + (land ? 0.0f : GRandGen.Gauss(minHeight, avgHeight, maxHeight));
  SetFlightTarget(Vector3P(x, y, z));
}

// True means a new target was set, and the caller then leaves out its own steering for this step.
bool SeaGullAuto::Flee() {
  const auto *area = dynamic_cast<const AmbientController *>(GetAmbient());
  const SeaGullType *type = Type();
  if (!area || !type || !GScene || !GScene->GetCamera()) return false;
  const Vector3P camera = GScene->GetCameraPosition();
  const float weight = area->FleeWeight(camera, this);
  if (!(weight > 0.0001f)) return false;
  Vector3P away(Position().X() - camera.X(), 0, Position().Z() - camera.Z());
  // With the camera straight above or below there is no direction away from it, and normalising a
  // vector of no length must be avoided.
  if (away.SquareSize() < 0.001f) away = VForward;
  else away.Normalize();
  // The flight grows with the weight: a straight distance of 50 and a weight of 0.5 give a target
  // 50 away.
  Vector3P target = Position() + away * (2 * type->_straightDistance * weight);
  target[1] = SeaGullAutoSurfaceY(target.X(), target.Z()) + type->_avgHeight;
  SetFlightTarget(target);
  return true;
}

ActionMap *SeaGullAuto::CurrentActionMap() const {
  MovesTypeBase *moves = SeaGullAutoMoves(Type());
  if (!moves) return nullptr;
  // Before the first move is set, or for a move without a map of its own, the general actions
  // serve.
  if (ActionMap *own = moves->GetMoveActions(_movesState._primary._move.move)) return own;
  return moves->GetNoActions();
}

void SeaGullAuto::SwitchAction(int index) {
  MovesTypeBase *moves = SeaGullAutoMoves(Type());
  const ActionMap *map = CurrentActionMap();
  // The index comes from a machine's parameters: one outside the map asks
  // for nothing.
  if (!moves || !map || index < 0 || index >= map->NEntries()) return;
  const int move = map->GetEntry(index).GetPrimaryMove();
  if (move == -1) return;
  bool changed = false;
  _movesState.SetTargetMove(*moves, changed, move, nullptr);
}

float SeaGullAuto::MoveCompleted() const {
  // Close to the target or landed counts as arrived without measuring. Otherwise only the
  // horizontal distance matters, against ten arrival radii: 7 for a radius of 0.7.
  if (_state == StateClose || _state == StateLanded) return 1;
  const SeaGullType *type = Type();
  if (!type) return 0;
  const Vector3P d = GetFlightTarget() - Position();
  const float limit = 10 * type->_arrivalRadius;
  return d.X() * d.X() + d.Z() * d.Z() < limit * limit ? 1.0f : 0.0f;
}

// Not a plain question: success sets a flag by which AIPilot holds an ambient bird in place from
// then on. The horizontal arrival has to be met first.
float SeaGullAuto::MoveCompletedVertical() {
  const SeaGullType *type = Type();
  if (!type || MoveCompleted() < 0.5f) return 0;
  if (!(std::fabs(Position().Y() - GetFlightTarget().Y()) < 15 * type->_arrivalRadius)) return 0;
  _pilotFlags |= PilotVerticalReached;
  return 1;
}

// ---- the AI step ----

void SeaGullAuto::AIPilot(float deltaT) {
  // Fleeing goes before everything else, then holding after a vertical arrival, then the target,
  // then hovering. The machines run after the steering, so what they set takes effect in the next
  // AI step.
  const bool owned = GetAmbient() != nullptr;
  if (owned && GetTotalDamage() >= 1) return;
  const Vector3P &target = GetFlightTarget();
  if (Flee()) {
    // The new target is steered to from the next step on.
  } else if (owned && (_pilotFlags & PilotVerticalReached)) {
    FlyTo(Position(), VZero, Orientation().Direction(), VZero);
    SetSpeed(VZero);
  } else if (target.SquareSize() > 0.5f && Glob().time >= _waitUntil) {
    // A target within about 0.7 of the world's origin counts as none, and a pending wait keeps the
    // bird from following a real one.
    FlyTo(target, VZero, Orientation().Direction(), VZero);
  } else {
    Vector3P here = Position();
    // A bird that is to land hovers towards the surface below it and not at its present height.
    if (_pilotFlags & (PilotVerticalReached | PilotLand)) here[1] = SeaGullAutoSurfaceY(here.X(), here.Z());
    FlyTo(here, VZero, Orientation().Direction(), VZero);
    if ((_pilotFlags & PilotNoBackwards) && _modelSpeed.Z() < 0) {
      // Only the backward part is removed, in model space, and the rest is turned back into a
      // world speed.
      _modelSpeed[2] = 0;
      SetSpeed(Orientation() * _modelSpeed);
    }
  }
  if (!owned) return;
  bool anyMachine = false;
  // The size is read anew in each round, because a machine's update may change the slots.
  for (int i = 0; i < _fsmSlots.Size(); ++i) {
    FSMEntity *machine = _fsmSlots[i];
    if (!machine) continue;
    anyMachine = true;
    // A machine that ended itself has already left its slot.
    if (machine->Update(this) && i < _fsmSlots.Size() && _fsmSlots[i] == machine) {
      // The slot is emptied before the machine is disposed of, so no dangling pointer is left in
      // the list.
      _fsmSlots[i] = nullptr;
      FSMEntity::Dispose(machine);
    }
  }
  // Without any machine an ambient bird wanders from one random target to the next.
  if (!anyMachine && MoveCompleted() >= 0.5f) RandomMove(nullptr, 0, false);
}

void SeaGullAuto::Simulate(float deltaT, SimulationImportance precision) {
  PROFILE_SCOPE(simSg, "sim");
  SimulateMoves(deltaT);
  // The voice over the network is heard where the player's bird is.
  NetworkManager &network = NetworkManager::GetInstance();
  if (IsManual()) {
    if (GScene && GScene->GetCamera()) network.SetVoiceListener(GScene->GetCameraPosition(), GetSpeed());
  } else if (_player != NoPlayer) {
    network.SetPlayerVoiceValues(_player, Vector3P(1, 1, 0));
    network.SetPlayerVoiceFactors(_player, 1, GSoundScene ? GSoundScene->GetRadioVolumeNow() : 1.0f);
  }
  if (precision >= 2) {
    // The far step replaces input, autopilot and flight model, so none of the lines below may run
    // as well.
    SimulateFar(deltaT, precision);
    return;
  }
  if (IsManual()) {
    const uint8_t frame = uint8_t(GInput().GetFrameNumber());
    // The input is read once per frame even when several steps fall into it. The counter is cut to
    // 8 bits, which is enough for a test of inequality between successive frames.
    if (frame != _inputFrame) {
      _inputFrame = frame;
      ManualControl(deltaT);
    }
  } else if (IsLocal()) {
    AIPilot(deltaT);
    // Keeps the far bird's clock current, so the AI runs in the first far step instead of at an
    // outdated time.
    _nextAITime = Glob().time;
  }
  if (GetAmbient() && GetTotalDamage() >= 1) {
    // Overrides what the pilot has just set: lift, thrust and readiness run out while a constant
    // roll wish lets the shot bird tumble down. The autopilot is left out because it would level
    // the bird.
    _mainRotorWanted = _thrustWanted = _rpmWanted = 0;
    _cyclicForwardWanted = _wingDiveWanted = 0;
    _cyclicAsideWanted = 0.5f;
  } else {
    Autopilot(deltaT);
  }
  SeaGull::Simulate(deltaT, precision);
}

void SeaGullAuto::SimulateMoves(float deltaT) {
  MovesTypeBase *moves = SeaGullAutoMoves(Type());
  if (!moves) return;
  // A negative move means none was set yet. The moves graph's default action starts the animation
  // here, before time is advanced.
  if (_movesState._primary._move.move < 0) {
    const int action = moves->FindActionIndex("default");
    const ActionMap *map = moves->GetNoActions();
    const int move = action >= 0 && map ? map->GetEntry(action).GetPrimaryMove() : -1;
    if (move >= 0) _movesState.SetInitialMove(move, nullptr);
  }
  MotionStepResult result;
  bool finished = false;
  _movesState.AdvanceTime(*moves, deltaT, 1, result, finished);
}

void SeaGullAuto::SimulateFar(float deltaT, SimulationImportance precision) {
  if (Glob().time >= _nextAITime && IsLocal()) {
    AIPilot(deltaT);
    _nextAITime = Time::Clamped(int64_t(Glob().time) + SeaGullAutoFarAIMs +
                                std::lround(SeaGullAutoFarAISpreadMs * GRandGen.NextFloat()))
                      .Ms();
  }
  // The step uses the old orientation and the new heading is set afterwards, so a turn shows in
  // the path one step later. The vertical speed does not move the bird; its height comes straight
  // from the terrain.
  const Vector3P speed = Orientation() * _pilotSpeed;
  Vector3P position = Position();
  position[0] += speed.X() * deltaT;
  position[2] += speed.Z() * deltaT;
  position[1] = SeaGullAutoTerrainY(position.X(), position.Z()) + _pilotHeight;
  Matrix3P orientation;
  orientation.SetRotationY(-_pilotHeading);
  _speed = speed;
  Move(Matrix4P(orientation, position));
  UpdateModelSpeed();
  // Leaves the body in a plain flying pose with full readiness, so a return to the full flight
  // model goes on in the air without another take-off.
  _wingPhase = _landPose = 0;
  _mainRotor = 0.5f;
  _wingDive = 0;
  _rpmWanted = _rpm = 1;
  Entity::Simulate(deltaT, precision);
}

// Compares the wishes with the present motion and writes the actuator wishes. Values may exceed
// the actuators' ranges here, since the base step limits lift, thrust and dive.
void SeaGullAuto::Autopilot(float deltaT) {
  const SeaGullType *type = Type();
  if (!type) return;
  const Vector3P position = Position();
  const float ground = SeaGullAutoTerrainY(position.X(), position.Z());
  // Positive when the bird is too low.
  float h = ground + _pilotHeight - position.Y();
  if (IsManual()) {
    const Vector3P ahead = position + GetSpeed();
    // A player's bird also looks a second ahead, so it starts to climb before rising ground
    // reaches it; the greater need counts.
    h = std::max(h, SeaGullAutoTerrainY(ahead.X(), ahead.Z()) + _pilotHeight - ahead.Y());
  }
  // Being 0.5 too slow already asks for full thrust, as the actuator ends at 1.
  _thrustWanted = 2 * (_pilotSpeed.Z() - _modelSpeed.Z());
  const Vector3P e = VectorWorldToModel(Orientation() * _pilotSpeed - GetSpeed() - GetAcceleration());
  Matrix3P turn;
  turn.SetCrossProductMatrix(_angVelocity * deltaT);
  // Adds the small turn of this step to the orientation. The sum is no exact rotation, so it has
  // to be orthonormalised before a direction is read from it.
  Matrix3P predicted = Orientation() + turn * Orientation();
  predicted.Orthonormalize();
  const float headingError = AngleDifference(_pilotHeading, SeaGullAutoHeading(predicted.Direction()));
  const float verticalSpeed = GetSpeed().Y(), verticalAcceleration = GetAcceleration().Y();
  // The height error is damped by the vertical speed and acceleration, or the bird would swing
  // about its height. An error of 1 at rest asks for 0.2 more, which a step of 1/15 s limits to
  // 0.133.
  _mainRotorWanted =
      _mainRotor + std::clamp(((h - verticalSpeed) * 2 - verticalAcceleration) * 0.1f, -2 * deltaT, 2 * deltaT);
  const float j = std::clamp(std::fabs(_pilotSpeed.Z()) / 9, 0.0f, 0.7f);
  _wingDiveWanted = std::clamp(-((e.Z() + predicted.Direction().Y()) * (1 - j) / 75 + _pilotSpeed.Z() * j / 24), -0.4f, 0.4f);
  float climb = 0;
  // Within 5 of the wished height the nose is kept level and the lift alone corrects the rest.
  if (h > 5) climb = 0.3f;
  else if (h < -10) climb = -0.6f;
  else if (h < -5) climb = -0.3f;
  const float aside = Orientation().DirectionAside().Y();
  // The heading error becomes a wished bank, limited to 0.8, less the bank already there. A
  // difference of 0.5 gives a roll wish of 1.5, and a level bird on its course gets 0.
  const float m = std::clamp(-headingError, -0.8f, 0.8f) - aside;
  _cyclicAsideWanted = 2 * m * (std::fabs(m) + 1);
  _cyclicForwardWanted = 2 * (predicted.Direction().Y() - climb);
  if (_pilotFlags & PilotLand) {
    // Landing replaces the wishes computed above, so this block has to stay last. The roll only
    // levels the wings, and the heading is no longer followed.
    _wingDiveWanted = 0;
    _cyclicAsideWanted = -2 * aside - 2 * aside * std::fabs(aside);
    _cyclicForwardWanted = 2 * predicted.Direction().Y();
    _rpmWanted = 0;
    const float ratio = type->_maxHeight != 0 ? type->_maxSpeed / type->_maxHeight : 0.0f;
    // The forward speed falls with the height: with a top speed of 20 and a greatest height of 50,
    // a bird 10 above the ground aims at 4.
    _thrustWanted = 2 * (ratio * (position.Y() - ground) - _modelSpeed.Z());
    // Aims at sinking by 0.4 of the height per second, so from 10 up at 4 per second and ever more
    // gently near the ground.
    _mainRotorWanted =
        _mainRotor + 0.5f * (4 * (0.4f * (ground - position.Y()) - verticalSpeed) - verticalAcceleration);
  }
}

// ---- state-machine functions ----

FSMEntityConditionFunc *SeaGullAuto::NewFSMCondition(const char *name) {
  // The bird's own names go first, so they win over an entity function of the same name.
  for (const SeaGullAutoConditionEntry &entry : SeaGullAutoConditions)
    if (stricmp(entry.name, name) == 0) return new FSMEntityMemberCondition<SeaGullAuto>(entry.member);
  return Entity::NewFSMCondition(name);
}

FSMEntityActionFunc *SeaGullAuto::NewFSMEnterAction(const char *name) {
  if (const SeaGullAutoActionEntry *entry = SeaGullAutoFindAction(name))
    return new FSMEntityMemberAction<SeaGullAuto>(entry->member);
  return Entity::NewFSMEnterAction(name);
}

FSMEntityActionFunc *SeaGullAuto::NewFSMExitAction(const char *name) {
  // What runs when a state is left does nothing for every bird action.
  if (SeaGullAutoFindAction(name)) return new FSMEntityMemberAction<SeaGullAuto>(&SeaGullAuto::FSMNothing);
  return Entity::NewFSMExitAction(name);
}

float SeaGullAuto::FSMMoveCompletedVertical(FSMEntity *, const float *, int) const {
  // The condition marks the vertical arrival as the steering does.
  return const_cast<SeaGullAuto *>(this)->MoveCompletedVertical();
}

float SeaGullAuto::FSMWaitCompleted(FSMEntity *, const float *, int) const {
  // The wait and the timer are separate: a running wait keeps AIPilot from following the target,
  // while the timer is merely asked about by a machine.
  return Glob().time >= _waitUntil ? 1.0f : 0.0f;
}

float SeaGullAuto::FSMTimeElapsed(FSMEntity *, const float *, int) const {
  return Glob().time >= _timerUntil ? 1.0f : 0.0f;
}

// Two parameters give a random time between them, 2 and 5 for instance 2 to 5 seconds. One gives
// exactly that time, and none ends the wait at once.
int32_t SeaGullAuto::SeaGullWaitEnd(const float *params, int count) {
  float seconds = 0;
  if (count >= 2) seconds = params[0] + GRandGen.NextFloat() * (params[1] - params[0]);
  else if (count == 1) seconds = params[0];
  return SeaGullAutoTimeAfter(seconds);
}

void SeaGullAuto::FSMWait(FSMEntity *, const float *params, int count) { _waitUntil = SeaGullWaitEnd(params, count); }
void SeaGullAuto::FSMSetTimer(FSMEntity *, const float *params, int count) {
  _timerUntil = SeaGullWaitEnd(params, count);
}

void SeaGullAuto::FSMRelativeMove(FSMEntity *, const float *params, int count) {
  const auto at = [params, count](int i) { return i < count ? params[i] : 0.0f; };
  // Spreads evenly to both sides: 10 with a range of 2 gives 8 to 12. Missing parameters read as
  // 0, so a value without a range is exact.
  const auto spread = [](float value, float range) { return value + (2 * GRandGen.NextFloat() - 1) * range; };
  const float x = spread(at(0), at(1));
  const float z = spread(at(2), at(3));
  const float y = spread(at(4), at(5));
  Matrix3P level;
  level.SetUpAndDirection(VUp, Orientation().Direction());
  const Vector3P offset(x, y, z);
  const Vector3P moved(offset.DotProduct(level.DirectionAside()), offset.DotProduct(level.DirectionUp()),
                       offset.DotProduct(level.Direction()));
  SetFlightTarget(Position() + moved);
}

void SeaGullAuto::FSMSwitchAction(FSMEntity *, const float *params, int count) {
  SwitchAction(count > 0 ? SeaGullAutoIndex(params[0]) : 0);
}

void SeaGullAuto::FSMSetNoBackwards(FSMEntity *, const float *params, int count) {
  if (count < 1) return;
  if (SeaGullAutoIndex(params[0]) == 0) _pilotFlags &= ~PilotNoBackwards;
  else _pilotFlags |= PilotNoBackwards;
}

void SeaGullAuto::FSMBreak(FSMEntity *, const float *params, int count) {
  // The flag makes the base step multiply the air friction by the factor; RandomMove clears the
  // flag again.
  _pilotFlags |= PilotBrake;
  _brakeFactor = count > 0 ? params[0] : 10.0f;
}

// ---- the player's bird ----

namespace {
// The dive limit is 0.1 short of a right angle. Looking straight up or down would make the view
// direction parallel to the up vector HeadTransform builds its frame with.
constexpr float SeaGullAutoViewDiveLimit = 1.4707963f, SeaGullAutoViewTurnLimit = 2.0734513f;
constexpr float SeaGullAutoPi = 3.1415927f;
constexpr float SeaGullAutoHeadRate = 2.0f, SeaGullAutoLeastHeadMove = 1e-6f;
} // namespace

float SeaGullAuto::InputValue(int32_t action) const {
  // While the input is disabled each action reads as released, so held height keys go through
  // their release as well.
  if (GWorld && GWorld->GetUserInputDisabled() > 0) return 0;
  return GInput().GetAction(action);
}

void SeaGullAuto::ManualControl(float deltaT) {
  _pilotSpeed[0] = _pilotSpeed[1] = 0;
  const auto axis = [this](int32_t positive, int32_t negative) {
    return InputValue(positive) - InputValue(negative);
  };
  float lookX = 0, lookY = 0;
  if (GWorld && GWorld->IsCameraInCargo()) {
    // A narrower field of view slows the look in proportion: 0.35 halves it.
    const float scale = GetCameraFOV() / 0.7f;
    lookX = 3 * axis(UAAimRight, UAAimLeft) * scale;
    lookY = 3 * axis(UAAimDown, UAAimUp) * scale;
  } else {
    _viewTurn = 0;
  }
  // The limit of 3 stays below half a turn, so the wished heading remains on the side the player
  // steers to.
  const float turn = std::clamp(0.8f * (3 * axis(UAHeliCyclicRight, UAHeliCyclicLeft) + 3 * axis(UAHeliRight, UAHeliLeft)) +
                                    2 * axis(UAHeliRudderRight, UAHeliRudderLeft),
                                -3.0f, 3.0f);
  const float forward = InputValue(UASeagullForward);
  const float fast =
      std::clamp(InputValue(UASeagullFastForward) + (InputValue(UAVehicleTurbo) > 0.5f ? forward : 0.0f), 0.0f, 1.0f);
  const float speedInput = 1.5f * forward + fast - 0.75f * InputValue(UASeagullBack);
  HeadLook(deltaT, lookX, lookY);

  if (std::fabs(turn) > 0.001f) {
    _headingHold = false;
    _pilotHeading = SeaGullAutoHeading(Orientation().Direction()) + turn;
  } else if (!_headingHold) {
    // Done once, when the turn keys are let go. The heading is taken 0.2 s ahead along the present
    // rotation, so the bird does not swing back to the moment of release.
    _headingHold = true;
    Matrix3P spin;
    spin.SetCrossProductMatrix(_angVelocity * 0.2f);
    Matrix3P ahead = Orientation() + spin * Orientation();
    ahead.Orthonormalize();
    _pilotHeading = SeaGullAutoHeading(ahead.Direction());
  }
  _pilotSpeed[2] = 15 * speedInput;
  _pilotSpeed[0] = 15 * axis(UAHeliCyclicRight, UAHeliCyclicLeft) + 15 * axis(UAHeliLeft, UAHeliRight);

  const float above = Position().Y() - SeaGullAutoTerrainY(Position().X(), Position().Z());
  const auto heightKey = [&](int32_t action, bool &held, float sign) {
    const float value = InputValue(action);
    if (value > 0) {
      // The first press starts from the real height, because the wished one may have run far from
      // it.
      if (!held) _pilotHeight = above;
      held = true;
      // An input of 0.05 changes the height by 5 per second; from about 0.083 on the limit of 15
      // per second holds.
      _pilotHeight += sign * std::min(std::max(30 * value, 1.0f) - 1, 1.5f) * 10 * deltaT;
    } else if (held) {
      held = false;
      // On release the bird levels off where its vertical speed would carry it in one second.
      _pilotHeight = above + GetSpeed().Y();
    }
  };
  heightKey(UASeagullUp, _upHeld, 1);
  heightKey(UASeagullDown, _downHeld, -1);

  const bool suspended = GWorld && GWorld->GetUserInputDisabled() > 0;
  // Brings the next call forward to a tenth of a second from now and leaves the playing to Sound.
  // A call due within a second is not moved.
  if (!suspended && GInput().GetActionToDo(UAFire) && _nextSingTime - Glob().time > 1000)
    _nextSingTime = Time::Clamped(int64_t(Glob().time) + 100).Ms();

  _pilotSpeed[2] = std::clamp(_pilotSpeed.Z(), -0.5f, 20.0f);
  const float m = std::max(_pilotSpeed.Size(), _modelSpeed.Size());
  // The floor rises with the speed: at rest it is -1.05, and from a speed of about 9.1 on it is
  // 1.95. Only a bird slower than about 3.8 can get below 0.2 and so land.
  _pilotHeight = std::clamp(_pilotHeight, std::min(0.33f * m - 1, 2.0f) - 0.05f, 250.0f);
  if (_pilotHeight < 0.2f && above < 0.5f) {
    _rpmWanted = 0;
    _pilotSpeed = VZero;
  } else if (_pilotHeight > 0.4f && _rpmWanted < 0.5f) {
    _rpmWanted = 1;
    _pilotSpeed = Vector3P(0, 0, 1);
  }
}

bool SeaGullAuto::HeadLook(float deltaT, float lookX, float lookY) {
  const float x = std::clamp(lookX, -2.0f, 2.0f), y = std::clamp(lookY, -2.0f, 2.0f);
  _viewDive = std::clamp(_viewDive + y * deltaT, -SeaGullAutoViewDiveLimit, SeaGullAutoViewDiveLimit);
  _viewTurn = std::clamp(_viewTurn - x * deltaT, -SeaGullAutoViewTurnLimit, SeaGullAutoViewTurnLimit);
  // The keys' share is added for the target only and not stored, so the head returns to the aimed
  // view when they are released.
  float diveTarget = std::clamp(_viewDive + SeaGullAutoPi * (InputValue(UALookUpCont) - InputValue(UALookDownCont)),
                                -SeaGullAutoViewDiveLimit, SeaGullAutoViewDiveLimit);
  float turnTarget =
      std::clamp(_viewTurn + _viewKeyTurn + SeaGullAutoPi * (InputValue(UALookLeftCont) - InputValue(UALookRightCont)),
                 -SeaGullAutoViewTurnLimit, SeaGullAutoViewTurnLimit);
  // A dead bird's head goes back to the middle, still at the limited rate.
  if (GetTotalDamage() >= 1) diveTarget = turnTarget = 0;
  const float limit = SeaGullAutoHeadRate * deltaT;
  bool moved = false;
  for (auto [value, target] : {std::pair<float *, float>{&_headDive, diveTarget}, {&_headTurn, turnTarget}}) {
    const float step = std::clamp(target - *value, -limit, limit);
    // Moves too small to matter are left out, so the result tells whether the head really turned.
    if (std::fabs(step) <= SeaGullAutoLeastHeadMove) continue;
    *value += step;
    moved = true;
  }
  return moved;
}

Matrix4P SeaGullAuto::HeadTransform() const {
  Matrix3P turn, dive;
  turn.SetRotationY(_headTurn);
  dive.SetRotationX(-_headDive);
  Matrix3P head;
  // The dive is applied before the turn, so the turn goes round the upright axis and the head
  // stays level. The position is zero: the frame carries the direction alone.
  head.SetDirectionAndUp(turn * (dive * VForward), VUp);
  return Matrix4P(head, VZero);
}
