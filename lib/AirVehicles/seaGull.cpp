// The bird type, the birds' moves bank and the flying body of every bird.
#include "lib/AirVehicles/seaGull.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Types/gameTime.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/AirVehicles/seaGullAuto.hpp"
#include "lib/Vehicles/vehicleConfig.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"

// Reads the birds' configuration into a shared type and carries a bird's body through its steps.
// In a step the actuators follow the wished values a pilot stored beforehand, and actuators and
// model-space speed together give force and torque. The frame to move to is predicted before that,
// corrected for obstacles by the contact search, then clamped to the ground, and the body moves
// there once the motion is integrated. The sounds run apart from the step and keep their own time
// for the next call.
const ObjectClassToken SeaGullClassToken{"SeaGull"};

namespace {

// The constant exists for its initialiser, which registers the constructor during static
// initialisation; nothing reads the value.
[[maybe_unused]] const bool SeaGullRegistered = [] {
  RegisterTypeConstructor(TypeClassSlot::SeaGull,
                          [](const ParamEntryPtr &cls) -> EntityType * { return new SeaGullType(cls); });
  return true;
}();

// ---- the flight's constants ----
namespace SeaGullFlight {
constexpr float SeaGullGravity = 9.8066f;
// Rates per second of the readiness and the actuators.
constexpr float ReadinessRate = 2.0f, LiftRate = 2.0f, ThrustRate = 1.5f, DiveRate = 4.0f;
constexpr float LiftLimit = 2.0f;
// The wing stroke: flap rate per lift, the least rate until the glide phase.
constexpr float FlapPerLift = 2.5f, LeastFlapRate = 0.5f, GlidePhase = 0.97f;
constexpr float LeverPerRadius = 0.068f;
constexpr float RollInput = 20.0f, PitchInput = -16.0f, TorquePerInput = 2.94f;
constexpr float BankToTurn = 9180.0f;
// WingLift's result is scaled by mass / 30000. At rest, with no wing dive, a lift setting of about
// 1.29 gives 9.8 per unit of mass and so balances gravity.
constexpr float LiftScale = 1.0f / 30000.0f, ThrustScale = 1.0f / 2.8f;
constexpr float FrictionScale = 1.0f / 7000.0f, AngularFriction = 30.0f;
constexpr float FoldedFriction = 10.0f;
// The ground clamp: the height above the terrain per unit of radius and
// the margin of the contact test.
constexpr float GroundLiftPerRadius = 0.01f, GroundContactMargin = 0.01f;
// Object collisions are swept only for a move longer than this (squared).
constexpr float SweptMove2 = 0.06f;
// The geometry kinds of the swept object query.
constexpr int32_t CollisionKind = 2, CollisionFallbackKind = 4;
// A pushed-out frame deeper than this share of the unmoved one is refused.
constexpr float WorsePenetration = 1.1f;
// The static push-out search.
constexpr int MaxSearchGroups = 6;
// The tolerance is slightly below zero so that two perpendicular faces still fit together when
// rounding makes their dot product a little negative.
constexpr float SearchNormalTolerance = -0.01f, SearchNoPush = 100000.0f, FirstGroupDepth = 1e6f;
constexpr float LeastPerpendicular = 0.1f, PushMargin = 0.01f;
// Calls: the first 10 s after construction, then every 3 to 33 s.
constexpr int32_t FirstCallMs = 10000, CallSpreadMs = 30000, CallGapMs = 3000;
} // namespace SeaGullFlight

// Lands exactly on the target once it is within reach, so there is no overshoot. maxStep must not
// be negative, or the clamp's bounds would be reversed.
float SeaGullMoveTowards(float value, float target, float maxStep) {
  return value + std::clamp(target - value, -maxStep, maxStep);
}

// Zero gives 0, so the constant term of the air friction vanishes for an axis without speed.
float SeaGullSign(float v) { return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f; }

// One group of contact records: a run of equal (object, component).
struct SeaGullContactGroup {
  // A half-open range of positions in the kept list, not in the contact buffer itself.
  int first = 0, end = 0;
};

// A depth-first search that picks one contact record per group and looks for the shortest push
// satisfying all the picks. It holds references, so the three containers must outlive it, and
// there may be no more groups than chosen has places.
struct SeaGullPushSearch {
  SeaGullPushSearch(const CollisionBuffer &c, const std::vector<int> &k, const std::vector<SeaGullContactGroup> &g)
      : contacts(c), kept(k), groups(g) {}
  const CollisionBuffer &contacts;
  const std::vector<int> &kept;
  const std::vector<SeaGullContactGroup> &groups;
  // Stays zero when no combination fits, which PushOutOfContacts takes as the sign to use its
  // simpler method.
  Vector3P best{0, 0, 0};
  float bestLength = SeaGullFlight::SearchNoPush;
  Vector3P chosen[SeaGullFlight::MaxSearchGroups];

  // Needs group to be a valid index, so the caller must not start it with an empty list. push is
  // what the groups before this one already ask for.
  void Search(size_t group, const Vector3P &push) {
    const SeaGullContactGroup &g = groups[group];
    for (int k = g.first; k < g.end; ++k) {
      const CollisionInfo &record = contacts[kept[size_t(k)]];
      if (record.under == 0) continue;
      const Vector3P &normal = record.dirOut;
      bool fits = true;
      for (size_t i = 0; i < group && fits; ++i)
        fits = normal.DotProduct(chosen[i]) >= SeaGullFlight::SearchNormalTolerance;
      if (!fits) continue;
      // Adds just the part of the depth the push does not cover yet. With a push of 0.3 along the
      // normal and a depth of 0.5 it adds 0.2; with a depth of 0.2 it adds nothing.
      const Vector3P candidate = push + normal * std::max(0.0f, record.under - normal.DotProduct(push));
      const float length = candidate.Size();
      // Later groups add only normals that hardly oppose the earlier ones, so a push already too
      // long is not worth following. The negated test also drops a length that is not a number.
      if (!(length < bestLength)) continue;
      if (group + 1 == groups.size()) {
        best = candidate;
        bestLength = length;
        continue;
      }
      // The next record of this group overwrites the entry; deeper levels read just the entries
      // below their own index.
      chosen[group] = normal;
      Search(group + 1, candidate);
    }
  }
};

} // namespace

MovesTypeBank &SeaGullMovesTypes() {
  static MovesTypeBank bank;
  return bank;
}

// ---- the type ----

SeaGullType::SeaGullType(const ParamEntryPtr &cls) : EntityType(cls) { _scope = 1; }

SeaGullType::~SeaGullType() = default;

void SeaGullType::Load(const ParamEntryPtr &clsPtr, const char *shapeName) {
  EntityType::Load(clsPtr, shapeName);
  const ParamEntry &cls = *clsPtr;
  _minHeight = vehcfg::Float(cls, "minHeight");
  _avgHeight = vehcfg::Float(cls, "avgHeight");
  _maxHeight = vehcfg::Float(cls, "maxHeight");
  _maxSpeed = vehcfg::Float(cls, "maxSpeed");
  _minSpeed = vehcfg::Float(cls, "minSpeed");
  _straightDistance = vehcfg::Float(cls, "straightDistance");
  _acceleration = vehcfg::Float(cls, "acceleration");
  _turning = vehcfg::Float(cls, "turning");
  const auto vector = [&cls](const char *name) {
    Vector3P v(0, 0, 0);
    if (ParamEntryPtr member = vehcfg::Member(cls, name); member && member->IsArray()) (void)GetVector(v, *member);
    return v;
  };
  _airFriction2 = vector("airFriction2");
  _airFriction1 = vector("airFriction1");
  _airFriction0 = vector("airFriction0");
  // A maxSpeed of 20 and an acceleration of 10 give 0.5 x 0.035 x 20 x 2 = 0.7. The acceleration
  // must not be zero.
  _arrivalRadius = 0.5f * 0.035f * _maxSpeed * (_maxSpeed / _acceleration);
  _canBeShot = vehcfg::Bool(cls, "canBeShot");
  const auto sound = [&cls](SoundPars &pars, const char *name) {
    // Reset first, so that a class without the member ends with an empty sound and not with one
    // from an earlier load.
    pars = SoundPars();
    if (ParamEntryPtr member = vehcfg::Member(cls, name)) (void)LoadSoundPars(pars, *member);
  };
  sound(_singSound, "singSound");
  sound(_flySound, "flySound");
  _movesName = RString();
  if (ParamEntryPtr moves = vehcfg::Optional(cls, "Moves"); moves && !moves->IsClass()) _movesName = moves->GetValue();
  if (!_movesName.IsEmpty()) _animated = uint8_t(Object::AnimationSkinned);
}

void SeaGullType::InitShape() {
  EntityType::InitShape();
  if (_movesName.IsEmpty()) return;
  // The type's reference keeps the moves type alive, since the bank itself holds a weak link.
  _moves = SeaGullMovesTypes().New(_movesName.Data());
  if (LODShape *model = ModelInUse(); model && _moves) model->BindSkeleton(_moves->GetSkeleton());
}

void SeaGullType::DeinitShape() {
  // Undoes InitShape in reverse: the skeleton is released while the moves type that supplies it
  // still exists, and the entity's model data goes last because the model is needed until then.
  if (_moves) {
    if (LODShape *model = ModelInUse()) model->ReleaseSkeleton(_moves->GetSkeleton());
    _moves.Free();
  }
  EntityType::DeinitShape();
}

FSMEntityConditionLookup SeaGullType::GetFSMConditionLookup() const { return &SeaGullAuto::NewFSMCondition; }
FSMEntityActionLookup SeaGullType::GetFSMEnterLookup() const { return &SeaGullAuto::NewFSMEnterAction; }
FSMEntityActionLookup SeaGullType::GetFSMExitLookup() const { return &SeaGullAuto::NewFSMExitAction; }

// ---- the bird ----

SeaGull::SeaGull(SeaGullType *type) : CameraHolder(type) {
  _landContact = false;
  // The sum is formed in 64 bits and then clamped, so a late game time cannot overflow the 32-bit
  // field.
  _nextSingTime = Time::Clamped(int64_t(Glob().time) + SeaGullFlight::FirstCallMs).Ms();
  SetSimulationSteps(1.0f / 15.0f, 1.0f / 15.0f);
  RandomizeSimulationTime();
  float heading = 0, dive = 0, fov = 0;
  GetInitAngles(0, heading, dive, fov);
  _zoom.Init(fov);
}

SeaGull::~SeaGull() { ReleaseWaves(); }

// Null waves are skipped and released ones become null, so UnloadSound followed by the destructor
// is harmless. Stop comes before Free because the wave cannot be reached through the reference
// afterwards.
void SeaGull::ReleaseWaves() {
  for (Ref<AbstractWave> *wave : {&_singWave, &_flyWave}) {
    if (!*wave) continue;
    (*wave)->Stop();
    wave->Free();
  }
}

void SeaGull::UnloadSound() { ReleaseWaves(); }

bool SeaGull::IsKindOf(const ObjectClassToken &token) const {
  // Class tokens are compared by address, so each class needs one token object.
  return &token == &SeaGullClassToken || CameraHolder::IsKindOf(token);
}

SeaGull *AsSeaGull(Object *object) {
  return object && object->IsKindOf(SeaGullClassToken) ? static_cast<SeaGull *>(object) : nullptr;
}

bool SeaGull::TakesPartInFireTests() const {
  const SeaGullType *type = Type();
  return type && type->_canBeShot;
}

void SeaGull::Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) {
  if (!_shape || level < 0 || level >= _shape->NLevels()) return;
  ShapeUsedLock lock(_shape, level);
  if (!lock || skinned) return;
  // The sum selects the keyframe: phase 0.5 with pose 1 gives 1.5, the bird at rest, while in
  // flight the pose is 0 and the phase alone runs through the stroke.
  lock->AnimateVertices(context, _wingPhase + _landPose, -1);
}

// Sets the lift and its wish together, so the wings carry at once instead of building up at the
// actuator's rate.
void SeaGull::TakeOffReset() {
  _wingPhase = _landPose = 0;
  _mainRotor = _mainRotorWanted = SeaGullFlight::LiftLimit;
  _cyclicForwardWanted = _cyclicAsideWanted = 0;
  _wingDive = _wingDiveWanted = 0;
  _thrust = _thrustWanted = 0;
}

// The lift acts along an up vector tilted by the wing dive, whose length is kept near 1 by 1 -
// d²/2, the start of the cosine series; a dive of 0.4 gives 0.92.
Vector3P SeaGull::WingLift(const Vector3P &v, float mainRotor, float wingDive) {
  const float d = std::clamp(-wingDive, -0.4f, 0.4f);
  const float e = 1 - d * d * 0.5f;
  const Vector3P up(0, e, d);
  const float g = 0.04f * v.DotProduct(up) + 6 - 36 * mainRotor;
  // g times its absolute value keeps the sign while growing with the square. A larger lift setting
  // makes g negative and so raises the lift; a forward or backward speed below 2 takes lift away.
  const float lift = 1.2f * (20000 * (std::fabs(v.Z()) - 2) - g * (50 * std::fabs(g) + 5000));
  return up * lift;
}

Vector3P SeaGull::AirFriction(const Vector3P &v) const {
  const SeaGullType *type = Type();
  if (!type) return VZero;
  Vector3P result(0, 0, 0);
  for (int i = 0; i < 3; ++i) {
    const float s = 7.5f * v[i];
    // With a speed of 2, s is 15; coefficients 1, 0.1 and 3 (linear, square, constant) then give
    // 15 x (1 + 1.5) + 3 = 40.5.
    result[i] = s * (type->_airFriction1[i] + type->_airFriction2[i] * std::fabs(s)) + type->_airFriction0[i] * SeaGullSign(s);
  }
  return result;
}

// ---- the step ----

void SeaGull::Simulate(float deltaT, SimulationImportance precision) {
  using namespace SeaGullFlight;
  const SeaGullType *type = Type();
  const float turning = type ? type->_turning : 0;
  const float acceleration = type ? type->_acceleration : 0;
  const float mass = GetMass();

  // Must precede the integration: PredictMove may replace _speed by the speed of a corrected move,
  // and the forces then act on that value.
  Matrix4P moveTrans = PredictMove(deltaT, precision);

  // Readiness: a bird in the air that nobody flies by hand keeps flying.
  const float readinessTarget = !_landContact && !IsManual() ? 1.0f : _rpmWanted;
  // Kept to recognise the step in which the readiness crosses the flying limit, so TakeOffReset
  // runs once per take-off and not in each flying step.
  const float readinessBefore = _rpm;
  _rpm = std::clamp(SeaGullMoveTowards(_rpm, readinessTarget, ReadinessRate * deltaT), 0.0f, 1.0f);

  // Wings.
  if (_rpm >= FlyingReadiness) {
    if (readinessBefore < FlyingReadiness) TakeOffReset();
    float rate = _mainRotor * FlapPerLift;
    // With no lift the stroke still goes on at the least rate until phase 0.97 and then stops
    // there, wings spread for gliding.
    if (_wingPhase < GlidePhase) rate = std::max(rate, LeastFlapRate);
    _wingPhase += rate * _wingSpeed * deltaT;
    if (_wingPhase >= 1) {
      _wingSpeed = 0.9f + 0.2f * GRandGen.NextFloat();
      // Taking off the whole part, not just 1, keeps the phase below 1 after a long step: 2.3
      // becomes 0.3.
      _wingPhase -= std::floor(_wingPhase);
    }
    _landPose = 0;
  } else if (!GetAmbient() || GetTotalDamage() < 1) {
    _landPose = 1;
    // The wings fold as the readiness falls: 0.8 gives phase 0.1, and 0 gives 0.5, the same rest
    // phase Landed sets.
    _wingPhase = (1 - _rpm) * 0.5f;
    _cyclicForwardWanted = _cyclicAsideWanted = 0;
    _mainRotorWanted = 0;
    _wingDiveWanted = 0;
    _thrustWanted = 0;
  } else {
    // Shot: the wings fall to the end of their stroke and stay there.
    _landPose = 0;
    if (_wingPhase < GlidePhase) _wingPhase = std::min(_wingPhase + deltaT, GlidePhase);
  }

  // Actuators; pitch and roll act unsmoothed.
  _mainRotor = std::clamp(SeaGullMoveTowards(_mainRotor, _mainRotorWanted, LiftRate * deltaT), 0.0f, LiftLimit);
  _thrust = std::clamp(SeaGullMoveTowards(_thrust, _thrustWanted, ThrustRate * deltaT), -1.0f, 1.0f);
  _wingDive = std::clamp(SeaGullMoveTowards(_wingDive, _wingDiveWanted, DiveRate * deltaT), -1.0f, 1.0f);

  const float lever = LeverPerRadius * GetRadius();
  const float roll = _cyclicAsideWanted * turning * lever * RollInput;
  const float pitch = _cyclicForwardWanted * turning * lever * PitchInput;

  const Matrix3P &orientation = Orientation();
  Vector3P force = WingLift(_modelSpeed, _mainRotor, _wingDive) * (mass * LiftScale) +
                   Vector3P(0, 0, mass * _thrust * acceleration * ThrustScale);
  Vector3P torque = orientation * Vector3P(-TorquePerInput * mass * pitch, 0, TorquePerInput * mass * roll);

  // Bank to turn: a torque about the axis the body turns about when it is
  // pushed round the world's up axis.
  const Vector3P turnAxis = (_invAngInertia.InverseGeneral() * VUp).Normalized();
  const float bank = orientation.DirectionAside().Y();
  // Multiplying by the absolute value keeps the side of the bank while the torque grows with its
  // square: a bank of 0.5 turns 25 times as hard as one of 0.1.
  torque -= turnAxis * (BankToTurn * bank * std::fabs(bank) * lever * turning);

  // The wing and thrust forces are in model space up to here. Gravity is added after the rotation
  // because it acts along the world's axis.
  force = orientation * force + Vector3P(0, -SeaGullGravity * mass, 0);

  const Vector3P frictionTorque = _angMomentum * AngularFriction;
  Vector3P friction = orientation * (AirFriction(_modelSpeed) * (mass * FrictionScale));
  if (_pilotFlags & PilotBrake) friction = friction * _brakeFactor;
  // A readiness of 0 makes the friction tenfold, one of 0.9 leaves it as it is.
  if (_rpm < 1) friction = friction * ((1 - _rpm) * FoldedFriction);

  // Ground.
  Vector3P position = moveTrans.Position();
  const float ground = (GLandscape ? GLandscape->SurfaceY(position.X(), position.Z()) : 0.0f) +
                       GroundLiftPerRadius * GetRadius();
  // The clamp changes the frame to move to, not yet the body. A clamped bird counts as in contact,
  // because the test below uses the raised height.
  if (position.Y() < ground) position[1] = ground;
  moveTrans.SetPosition(position);
  _landContact = position.Y() <= ground + GroundContactMargin;

  IntegrateMotion(deltaT, friction, frictionTorque, force, torque, 0.0f);

  if (_landContact) {
    if (_rpmWanted >= FlyingReadiness) {
      // Letting go of the contact makes the next PredictMove use the predicted frame again instead
      // of holding the bird upright in place.
      _landContact = false;
    } else {
      _speed = VZero;
      _angVelocity = VZero;
      _angMomentum = VZero;
    }
  }

  // A frame that is not finite would be filed in the landscape's squares by
  // a position that is no position: the bird stays where it was, at rest.
  const bool frameFinite = Transform().IsFinite();
  const bool moveFinite = moveTrans.IsFinite();
  if (!frameFinite) FailedAssertion(SeaGullSource::File, SeaGullSource::TransformFiniteLine,
                                    SeaGullSource::TransformFiniteExpression);
  if (!moveFinite) FailedAssertion(SeaGullSource::File, SeaGullSource::MoveTransFiniteLine,
                                   SeaGullSource::MoveTransFiniteExpression);
  if (!frameFinite || !moveFinite) {
    _speed = VZero;
    _angVelocity = VZero;
    _angMomentum = VZero;
  }
  // A finite target is accepted even when the present frame is not finite, which brings the bird
  // back to a valid place.
  if (moveFinite) Move(moveTrans);
  // Needs the new orientation and the final speed, so it follows the move; the next step's lift
  // and friction are computed from its result.
  UpdateModelSpeed();
  Entity::Simulate(deltaT, precision);
}

Matrix4P SeaGull::PredictMove(float deltaT, SimulationImportance precision) {
  using namespace SeaGullFlight;
  if (_landContact) {
    Matrix3P upright;
    // Keeps the heading but drops pitch and roll, so a bird that touched down banked stands level.
    upright.SetUpAndDirection(VUp, Orientation().Direction());
    return Matrix4P(upright, Position());
  }
  Matrix4P moveTrans = PredictTransform(deltaT);
  if (precision > 0 || !IsLocal() || !IsManual()) return moveTrans;

  const Vector3P oldPosition = Position();
  // Compares squares and saves the root: 0.06 is a move of about 0.245, or some 3.7 per second at
  // 15 steps a second.
  if (deltaT * deltaT * _speed.SquareSize() > SweptMove2 && GLandscape) {
    CollisionBuffer collisions;
    GLandscape->ObjectCollision(collisions, this, nullptr, oldPosition, moveTrans.Position(), 0.0f, CollisionKind,
                                CollisionFallbackKind);
    float f = 1;
    for (int i = 0; i < collisions.Size(); ++i) {
      Object *object = collisions[i].object.GetRef();
      // The query's under serves here as the share of the path covered at the hit, so the smallest
      // one is the first obstacle. A value of 0.4 leaves the bird at 40 percent of its way.
      if (object && !object->IsLight()) f = std::min(f, collisions[i].under);
    }
    if (f < 1) moveTrans.SetPosition(moveTrans.Position() * f + oldPosition * (1 - f));
  }

  Vector3P push(0, 0, 0);
  float depth = StaticPenetration(moveTrans, push);
  if (depth <= 0) return moveTrans;
  if (push.SquareSize() > 0) {
    Matrix4P trial = moveTrans;
    trial.SetPosition(moveTrans.Position() + push);
    Vector3P again(0, 0, 0);
    const float trialDepth = StaticPenetration(trial, again);
    // The push is kept only if it really lessens the depth; it may have moved the bird into
    // another object.
    if (trialDepth < depth) {
      moveTrans = trial;
      depth = trialDepth;
    }
  }
  if (depth > 0) {
    Vector3P unused(0, 0, 0);
    // If the old frame was 0.2 deep, up to 0.22 is accepted, so a bird already stuck can still
    // move. If the old frame was free, any remaining depth sends it back there.
    if (depth > WorsePenetration * StaticPenetration(Transform(), unused)) moveTrans = Transform();
  }
  // A step of no length gives no speed: the integrated one stays.
  if (deltaT > 0) _speed = (moveTrans.Position() - oldPosition) * (1.0f / deltaT);
  return moveTrans;
}

float SeaGull::StaticPenetration(const Matrix4P &transform, Vector3P &push) {
  push = VZero;
  if (!IsLocal() || !TakesPartInGeometryTests() || !GLandscape) return 0;
  CollisionBuffer contacts;
  GLandscape->StaticObjectCollision(contacts, this, transform, false, false);
  return PushOutOfContacts(contacts, push);
}

float SeaGull::PushOutOfContacts(const CollisionBuffer &contacts, Vector3P &push) {
  using namespace SeaGullFlight;
  push = VZero;
  std::vector<int> kept;
  for (int i = 0; i < contacts.Size(); ++i) {
    const Object *object = contacts[i].object.GetRef();
    if (object && !object->IsLight()) kept.push_back(i);
  }
  std::vector<SeaGullContactGroup> groups;
  for (size_t k = 0; k < kept.size(); ++k) {
    const CollisionInfo &record = contacts[kept[k]];
    if (!groups.empty()) {
      const CollisionInfo &previous = contacts[kept[k - 1]];
      // Only neighbouring records are compared, so records of one component must follow each other
      // to form a single group.
      if (previous.object.GetRef() == record.object.GetRef() && previous.component == record.component) {
        groups.back().end = int(k + 1);
        continue;
      }
    }
    groups.push_back(SeaGullContactGroup{int(k), int(k + 1)});
  }
  if (groups.empty()) return 0;

  float depth = 0;
  for (const SeaGullContactGroup &g : groups) {
    float least = FirstGroupDepth;
    // Leaving a component through its nearest face is enough, hence the least depth within a group
    // and the greatest over the groups: {0.3, 0.1} and {0.2} give 0.2.
    for (int k = g.first; k < g.end; ++k) least = std::min(least, contacts[kept[size_t(k)]].under);
    depth = std::max(depth, least);
  }

  if (groups.size() <= size_t(MaxSearchGroups)) {
    SeaGullPushSearch search(contacts, kept, groups);
    search.Search(0, VZero);
    push = search.best;
  }
  // Reached with a zero push after too many groups or a search without result.
  if (push.SquareSize() == 0) {
    for (const SeaGullContactGroup &g : groups) {
      const CollisionInfo *shallowest = nullptr;
      for (int k = g.first; k < g.end; ++k) {
        const CollisionInfo &record = contacts[kept[size_t(k)]];
        if (record.under != 0 && (!shallowest || record.under < shallowest->under)) shallowest = &record;
      }
      if (!shallowest) continue;
      const Vector3P &n = shallowest->dirOut;
      const float along = n.DotProduct(push);
      const float r = shallowest->under - along;
      if (!(r > 0)) continue;
      if (along >= 0) {
        push += n * r;
        continue;
      }
      const Vector3P w = push.Normalized();
      // The part of the normal perpendicular to the push, so the push made so far is not undone.
      // For push (1, 0, 0), normal (-0.6, 0.8, 0) and depth 0.2, r is 0.8 and pn 0.64; adding (0,
      // 1, 0) gives exactly 0.2 along the normal.
      const Vector3P p = n - w * n.DotProduct(w);
      const float pn = p.DotProduct(n);
      // The normal nearly opposes the push, and r / pn would become huge. The depth is still
      // reported, so the caller knows the bird is stuck.
      if (pn < LeastPerpendicular) {
        push = VZero;
        return depth;
      }
      push += p * (r / pn);
    }
  }
  if (push.SquareSize() > 0) push += push.Normalized() * PushMargin;
  return depth;
}

// ---- sound ----

void SeaGull::Sound(bool inside, float deltaT) {
  using namespace SeaGullFlight;
  if (GetAmbient() && GetTotalDamage() >= 1) return;
  const SeaGullType *type = Type();
  if (!type || !GSoundScene) return;
  const Vector3P position = GetPosition();
  const Vector3P speed = GetSpeed();

  const SoundPars &fly = type->_flySound;
  if (!_flyWave && !fly.name.IsEmpty())
    _flyWave = GSoundScene->OpenPositional(fly.name.Data(), this, inside, position, speed, 1, 1, fly.distance);
  if (_flyWave) {
    _flyWave->SetVolume(fly.vol, fly.freq, false);
    _flyWave->SetPosition(position, speed, false);
    _flyWave->SetPositional(!inside);
  }

  const int32_t now = Glob().time;
  if (now < _nextSingTime) return;
  const int32_t spread = int32_t(std::lround(CallSpreadMs * GRandGen.NextFloat()));
  // Set before the checks below, so a remote bird or one without a call sound also waits for its
  // next time instead of coming here at each call.
  _nextSingTime = Time::Clamped(int64_t(now) + spread + CallGapMs).Ms();
  const SoundPars &sing = type->_singSound;
  if (!IsLocal() || sing.name.IsEmpty()) return;
  bool started = false;
  if (!_singWave) {
    _singWave = GSoundScene->OpenAndPlay(sing.name.Data(), this, inside, position, speed, sing.vol * 0.5f, sing.freq,
                                         sing.distance);
    started = _singWave.NotNull();
  } else if (_singWave->IsStopped()) {
    _singWave->Play();
    started = true;
  }
  // Opening can leave the wave null; another try follows when the next call is due.
  if (!_singWave) return;
  float obstruction = 1, occlusion = 1;
  if (GWorld) GWorld->GetSoundObstruction(this, inside, obstruction, occlusion);
  _singWave->SetObstruction(obstruction, occlusion, deltaT);
  _singWave->SetPosition(position, speed, false);
  _singWave->SetVolume(sing.vol * 0.5f, sing.freq, false);
  _singWave->SetMaxDistance(sing.distance);
  // A wave still playing from the last call is only updated, not announced again, and birds of an
  // ambient area are not sent over the network.
  if (started && !GetAmbient())
    NetworkManager::GetInstance().PlaySound(sing.name, position, speed, sing.vol * 0.5f, sing.freq, _singWave);
}
