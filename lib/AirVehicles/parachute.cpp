// The parachute type, the fall of the parachute with its canopy, its
// contacts, crash, opening and landing, the parachute as the world makes
// it, and its update message (107).
#include "lib/AirVehicles/parachute.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "El/Math/fastScalar.hpp"
#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/fireState.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/Vehicles/transportContacts.hpp"
#include "lib/Vehicles/vehicleClassRows.hpp"
#include "lib/Vehicles/vehicleConfig.hpp"
#include "lib/Vehicles/vehicleMath.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

using namespace vehcfg;

// Runs a parachute's fall one step at a time. Each step gathers drag, gravity and contact forces
// into one ParachuteStepSums, integrates them and moves to the predicted frame. The phase
// _openPhase ties the parts together: the drag and the canopy animation are both taken from it,
// air time raises it to 2, ground or water carries it on to 3, and there Land puts the driver out
// or deletes the empty parachute. The type owns the two canopy animations between InitShape and
// DeinitShape, and ParachuteAuto adds AI, player input and one network value to the shared motion.
const ObjectClassToken ParachuteClassToken{"Parachute"};

namespace {

// The rows of the "parachute" simulation in the type factory and the entity creator.
[[maybe_unused]] const bool ParachuteClassRegistered =
    RegisterVehicleClass<ParachuteType, ParachuteAuto>(TypeClassSlot::Parachute, EntityCreatorSlot::Parachute);

namespace ParachuteFall {
constexpr float Gravity = 9.8066f;
constexpr float StepSeconds = 1.0f / 15.0f;
// The level whose point is the pilot's position; a point nearer the origin
// (squared) is taken from the memory level instead.
constexpr float PilotViewResolution = 1100.0f;
constexpr float LeastPilotPos2 = 0.1f;
// The turbulence is drawn anew this often (ms).
constexpr int64_t TurbulencePeriodMs = 2000;
// The canopy, where the drag acts, in model space.
constexpr float CanopyHeight = 5.0f;
// Opening rates per second: packed, then opening, then collapsing.
constexpr float PackedRate = 0.7f, OpeningRate = 0.3f, DropRate = 0.5f;
// Marks on _openPhase: below 1 packed, 1 to 2 opening, 2 to 3 collapsing. At the rates above, 0 to
// 1 takes about 1.4 s, 1 to 2 about 3.3 s and 2 to 3 exactly 2 s.
constexpr float Open = 2.0f, Landed = 3.0f;
// Contacts: objects lighter than this (kg) do not push; the spring per kg
// and metre of depth, and the depth it stops growing at.
constexpr float LeastObjectMass = 50.0f, LeastObjectWeight = 0.05f, MaxObjectWeight = 5.0f;
// A land contact pushes with at most 40 x 0.1 = 4 N per kg, so on flat ground it takes three of
// them at full depth to outweigh gravity. Water gives only 0.04 N per kg and metre of depth, but
// without a cap.
constexpr float Spring = 40.0f, SpringDepth = 0.1f, WaterSpring = 0.001f;
constexpr float GroundMargin = 0.05f, GroundFactor = 0.3f;
// A crash above this speed (m/s) damages; two crashes are this far apart.
constexpr float ParachuteCrashSpeed = 8.5f, ParachuteCrashAmountPerSpeed = 0.6f, ParachuteCrashDamageScale = 10.0f;
constexpr int32_t CrashIntervalMs = 1000;
// Resting on land: squared speeds under which the parachute may freeze,
// with and without its driver, and the least height of the up vector.
constexpr float RestSpeed2Driver = 0.49f, RestSpeed2Empty = 1.44f, RestUpY = 0.95f;
constexpr float KmhToMs = 0.2777778f;
constexpr float AimAxisFactor = 3.0f;
// Weight of a backRotorWanted difference in the update error; the message format and
// ParachuteAuto::CalculateError share it.
constexpr float BackRotorError = 10.0f;
constexpr float StartFallSpeed = 7.0f, StartHeight = 150.0f;
} // namespace ParachuteFall

// The lines of a failed save statement.
constexpr const char *ParachuteBackRotorStatement = "ar.Serialize(\"backRotor\", _backRotor, 1, 0)";
constexpr const char *ParachuteBackRotorWantedStatement = "ar.Serialize(\"backRotorWanted\", _backRotorWanted, 1, 0)";

template <class Message>
std::unique_ptr<NetworkMessage> ParachuteMsgNew() {
  return std::make_unique<Message>();
}

// The constant exists for its initialiser, which registers the message type during static
// initialisation. The type registered here has to be the one GetNMType answers for
// NMCUpdateGeneric.
[[maybe_unused]] const bool ParachuteMsgRegistered = [] {
  RegisterNetworkMessageType(NMTUpdateParachute, NMCUpdateGeneric, ParachuteMsgNew<NetworkMessageUpdateParachute>,
                             ParachuteAuto::DefineMessageFormat);
  return true;
}();

// An archive that carries identities only (0x10000-0x1FFFF).
bool ParachuteIdentityArchive(const ParamArchive &ar) { return (uint32_t(ar.GetArVersion()) >> 16) == 1u; }

// ((r - 0.5) x scale) of the next random number.
float ParachuteRandomOffset(float scale) { return (GRandGen.NextFloat() - 0.5f) * scale; }

} // namespace

// ---- the type ----

ParachuteType::ParachuteType(const ParamEntryPtr &cls) : TransportType(cls) {}

// Drops only the references. The preloads are given back by ReleaseCanopyAnimations, which
// DeinitShape calls.
ParachuteType::~ParachuteType() {
  _dropAnimation.Free();
  _openAnimation.Free();
}

void ParachuteType::Load(const ParamEntryPtr &cls, const char *shapeName) {
  TransportType::Load(cls, shapeName);
  RequireSkeleton();
}

// Returns a null reference when the animation has no phases, after logging its name. Users of the
// result must expect null: the canopy is then drawn by the transport's code alone, and without a
// drop animation the parachute counts as landed at first touch.
Ref<AnimationRT> ParachuteType::LoadCanopyAnimation(const ParamEntry &cls, const char *key, Skeleton *skeleton) {
  AnimationRTName name;
  name.name = Text(cls, key);
  name.skeleton = skeleton;
  Ref<AnimationRT> animation = new AnimationRT(name);
  if (animation->GetPhaseCount() <= 0) {
    LogReportLine(ParachuteSource::BadAnimation, name.name.Data());
    return Ref<AnimationRT>();
  }
  animation->SetLooped(false);
  // Taken only after the phase check, so each animation that is kept has one preload for
  // ReleaseCanopyAnimations to return.
  animation->AddPreload();
  return animation;
}

// The pilot's point is sought in the view level first and in the memory level second. Without a
// model it stays at the origin, and without a skeleton both animations stay null.
void ParachuteType::InitShape() {
  TransportType::InitShape();
  LODShape *model = ModelInUse();
  static const ParamClass NoClass;
  // A type with no config entry reads from an empty class, so the key lookups need no null test.
  // NoClass is static because cls refers to it.
  const ParamEntry &cls = HasParamEntry() ? *_par : static_cast<const ParamEntry &>(NoClass);

  // A model initialised again keeps one hold on the keyframes.
  ReleaseCanopyAnimations();
  const RString pilot = Text(cls, "memoryPointPilot");
  _pilotPos = Vector3P(0, 0, 0);
  if (!model) return;
  const int level = model->FindLevel(ParachuteFall::PilotViewResolution);
  if (level >= 0) _pilotPos = model->LevelPointPosition(level, pilot.Data());
  // Also covers a model without the view level, as the position is still zero then. The limit is
  // about 0.32 m from the origin: (0.2, 0.2, 0) has a squared size of 0.08 and is replaced.
  if (_pilotPos.SquareSize() < ParachuteFall::LeastPilotPos2) _pilotPos = model->MemoryPoint(pilot.Data());

  // The animations hold the skeleton themselves; the binding of the query
  // is let go at once.
  Skeleton *skeleton = model->GetSkeleton();
  if (!skeleton) return;
  _openAnimation = LoadCanopyAnimation(cls, "animationOpen", skeleton);
  _dropAnimation = LoadCanopyAnimation(cls, "animationDrop", skeleton);
  model->ReleaseSkeleton(skeleton);
}

// The preload goes first, while the reference is still held. Both references are null afterwards,
// so a second call does nothing.
void ParachuteType::ReleaseCanopyAnimations() {
  if (_openAnimation) _openAnimation->ReleasePreload();
  if (_dropAnimation) _dropAnimation->ReleasePreload();
  _openAnimation.Free();
  _dropAnimation.Free();
}

// Reverse order of InitShape: the canopy's animations go before the transport's model data.
void ParachuteType::DeinitShape() {
  ReleaseCanopyAnimations();
  TransportType::DeinitShape();
}

// The base cost is the inverse of the top speed, so a faster type pays less for the same ground.
// The operative flag plays no part.
float ParachuteType::GetBaseCost(uint32_t geography, bool, bool withGradient) const {
  float cost = GetInvMaxSpeed();
  if (withGradient) cost *= AirGradientClassFactor(geography);
  return cost;
}

float ParachuteType::GetGradientPenalty(float gradient) const { return AirGradientPenalty(gradient); }

// The extra cost is not written; the caller's value stands.
float ParachuteType::GetStepCost(uint32_t change, float &) const { return AirTurnCost(change); }

// ---- the parachute ----

Parachute::Parachute(ParachuteType *type, Person *driver) : Transport(type, driver, true) {
  // Counting starts at creation, so the first turbulence is drawn a little over two seconds later.
  _turbulenceTime = int32_t(Glob().time);
  SetSimulationPrecision(ParachuteFall::StepSeconds);
  RandomizeSimulationTime();
}

Parachute::~Parachute() = default;

// Tokens are compared by address, not by name: another token with the text "Parachute" would not
// match.
bool Parachute::IsKindOf(const ObjectClassToken &token) const {
  return &token == &ParachuteClassToken || Transport::IsKindOf(token);
}

Vector3P Parachute::Drag(const Vector3P &a, float o) {
  const float b = 0.05f + 0.95f * o * (0.25f + 0.75f * o);
  return Vector3P(b * a.X() * (30.0f + 10.0f * std::fabs(a.X())), b * a.Y() * (100.0f + 30.0f * std::fabs(a.Y())),
                  b * a.Z() * (30.0f + 10.0f * std::fabs(a.Z())));
}

// Adds the contacts' forces, torques and friction to sums, may shift the predicted frame out of an
// obstacle, and raises the contact flags. It never clears those flags; the caller does that first.
// The centre is the centre of mass in world space, about which the torques are taken.
void Parachute::ContactStep(Matrix4P &predicted, const Vector3P &centre, ParachuteStepSums &sums,
                            SimulationImportance precision) {
  using namespace ParachuteFall;
  const float m = GetMass();
  const Vector3P v = GetModelSpeed();
  const Matrix3P &orientation = Orientation();
  TransportContactHooks &hooks = GetTransportContactHooks();
  float crash = 0;
  Vector3P impulses(0, 0, 0);

  // Heavy objects, near the camera and on the owner's machine.
  if (int(precision) <= 1 && IsLocal()) {
    CollisionBuffer records;
    hooks.ObjectContacts(*this, records, predicted);
    for (int i = 0; i < records.Size(); ++i) {
      const CollisionInfo &info = records[i];
      // Set before the mass tests, so touching even a light object keeps Simulate from calling
      // CheckFreeze in this step.
      _objectContact = true;
      const Object *object = ContactRecordObject(info);
      if (!object || object->GetMass() < LeastObjectMass || object->IsLight()) continue;
      // The mass ratio decides whether the contact counts; it does not scale the push. A 60 kg
      // object against a parachute of 1500 kg gives 0.04 and is skipped, while a static object
      // passes with 1.
      const float weight =
          object->GetStatic() ? 1.0f : std::clamp(GetInvMass() * object->GetMass(), 0.0f, MaxObjectWeight);
      if (!(weight > LeastObjectWeight)) continue;
      const Vector3P &n = info.dirOut;
      const float e = info.under;
      const Vector3P impulse = n * (m * Spring * std::min(e, SpringDepth));
      impulses += impulse;
      sums.torque += (info.pos - centre).CrossProduct(impulse);
      crash = std::max(crash, (_speed - object->GetSpeed()).Size());
      // Beyond 0.4 m the spring is helped by a shift of a tenth of the excess: a depth of 0.9 m
      // moves the frame 0.05 m along the normal.
      if (e > 0.4f) predicted.SetPosition(predicted.Position() + n * ((e - 0.4f) * 0.1f));
      const float z = std::min(e, 0.4f);
      // Written in model axes from the model speed, then turned into world space. The constant
      // part is largest sideways and smallest along Z, so the parachute slides more easily
      // forwards than sideways. Depth scales it up to 0.4 m, where the sideways part reaches 20000
      // x 0.0004 x 0.4 = 3.2 N per kg.
      const Vector3P friction(SignOf(v.X()) * 20000.0f,
                              SignOf(v.Y()) * 10000.0f + v.Y() * (1000.0f * std::fabs(v.Y()) + 8000.0f),
                              SignOf(v.Z()) * 2000.0f + v.Z() * (150.0f * std::fabs(v.Z()) + 250.0f));
      sums.friction += orientation * friction * (m * 0.0004f * z);
      sums.angularFriction += _angMomentum * 0.15f;
    }
  }

  // Ground and water.
  GroundContactArray contacts;
  // Uses the predicted frame after the object contacts may have shifted it.
  hooks.LevelContacts(*this, contacts, predicted, GroundMargin, GroundFactor, false);
  float deepest = 0;
  for (int i = 0; i < contacts.Size(); ++i) {
    const GroundContactInfo &info = contacts[i];
    const float e = info.depth;
    // Drops points still above the surface, and a depth that is not a number. A depth of exactly 0
    // counts as contact and sets a flag.
    if (!(e >= 0.0f)) continue;
    float k;
    if (info.water) {
      _waterContact = true;
      k = WaterSpring * e;
    } else {
      _landContact = true;
      deepest = std::max(deepest, e);
      k = std::min(e, SpringDepth);
    }
    // The surface normal from the slopes: level ground gives (0, 1, 0), a slope of 1 along X gives
    // about (-0.71, 0.71, 0).
    const Vector3P n = Vector3P(-info.dX, 1, -info.dZ).Normalized();
    const Vector3P impulse = n * (m * Spring * k);
    impulses += impulse;
    const Vector3P arm = info.pos - centre;
    sums.torque += arm.CrossProduct(impulse);
    const Vector3P ground(5000.0f * v.X() + 10000.0f * SignOf(v.X()),
                          1000.0f * v.Y() * std::fabs(v.Y()) + 8000.0f * v.Y() + 10000.0f * SignOf(v.Y()),
                          150.0f * v.Z() * std::fabs(v.Z()) + 250.0f * v.Z() + 5000.0f * SignOf(v.Z()));
    Vector3P f = orientation * ground * (m * 0.0001f);
    // The whole friction is added here, before the loop below zeroes components of f; that zeroing
    // reaches only the torque.
    sums.friction += f;
    for (int c = 0; c < 3; ++c)
      if (std::fabs(v[c]) < 1.0f) f[c] = 0.0f;
    sums.torque -= arm.CrossProduct(f);
    sums.angularFriction += _angMomentum * (3.0f * e);
  }

  // Deep in the ground: the crash speed of the fall, lifted out and slowed.
  if (deepest > 0) {
    // Must be read before the speed is cut below. Falling at 7 m/s while drifting at 10 m/s gives
    // 7 + 0.3 x 10 = 10. Only land depth leads here; water alone adds no crash speed.
    const float horizontal = std::sqrt(_speed.X() * _speed.X() + _speed.Z() * _speed.Z());
    crash = std::max(crash, std::fabs(_speed.Y()) + 0.3f * horizontal);
  }
  // Leaves 0.2 m of depth, so the contact persists in the next step, and cuts the speed to 1 m/s
  // without changing its direction.
  if (deepest > 0.2f) {
    predicted.SetPosition(predicted.Position() + Vector3P(0, deepest - 0.2f, 0));
    const float size2 = _speed.SquareSize();
    if (size2 > 1.0f) SetSpeed(_speed * (1.0f / std::sqrt(size2)));
  }

  // The crash.
  const int32_t now = int32_t(Glob().time);
  // GetCrashTime holds the end of the pause set by the last crash, not its moment. A crash speed
  // of 10 gives an amount of 1.5 x 0.6 = 0.9 and a damage value of 9.
  if (crash > ParachuteCrashSpeed && now > GetCrashTime()) {
    const float amount = (crash - ParachuteCrashSpeed) * ParachuteCrashAmountPerSpeed;
    // With several contacts at once water outranks objects, and objects outrank land.
    const int32_t kind = _waterContact ? CrashWater : _objectContact ? CrashDefault : CrashLand;
    SetCrash(kind, amount);
    CrashDamage(amount * ParachuteCrashDamageScale, Vector3P(0, 0, 0), 0.0f);
    LogDebugLine("para crash %.3f, speed %.1f", amount, crash);
    SetCrashTime(now + CrashIntervalMs);
  }
  sums.force += impulses;
}

// While the parachute is stopped the whole motion block is skipped and the contact flags keep
// their last values, so a canopy resting on the ground goes on collapsing to the landing.
void Parachute::Simulate(float deltaT, SimulationImportance precision) {
  using namespace ParachuteFall;
  const float dt = deltaT;
  // 1. The dead latch; the tail values mean nothing here.
  SetDead(IsDamageDestroyed());
  _backRotor = _backRotorWanted = 0;

  if (!IsStopped()) {
    ParachuteStepSums sums;
    // Reads the land contact of the previous step, so it has to come before the flags are cleared.
    sums.angularFriction = _angMomentum * (_landContact ? 8.0f : 4.0f);
    Matrix4P predicted;
    GetPredictedFrame(predicted, dt);

    // Turbulence, drawn anew every two seconds.
    const int64_t now = Glob().time;
    // Widened to 64 bits before the addition, so the sum cannot overflow near the end of the
    // 32-bit range.
    if (now > int64_t(_turbulenceTime) + TurbulencePeriodMs) {
      _turbulenceTime = int32_t(now);
      // Three separate statements fix the order of the draws; as arguments of one call their order
      // would be unspecified. The ranges are 3 m/s either way across and 1 m/s up or down.
      const float x = ParachuteRandomOffset(6.0f);
      const float y = ParachuteRandomOffset(2.0f);
      const float z = ParachuteRandomOffset(6.0f);
      _turbulence = Vector3P(x, y, z);
    }

    // The canopy's drag against the air, acting at the canopy.
    const float o = std::clamp(_openPhase - 1.0f, 0.0f, 1.0f);
    const Vector3P wind = GWorld ? GWorld->GetWind(Position()) : Vector3P(0, 0, 0);
    const Vector3P air = GetModelSpeed() - VectorWorldToModel(wind + _turbulence);
    const Vector3P d = Drag(air, o);
    const Matrix3P &orientation = Orientation();
    sums.friction += orientation * d;
    // Cross product of the arm (0, 5, 0) with the force -d. The vertical drag runs along the arm
    // and turns nothing.
    sums.torque += orientation * Vector3P(-CanopyHeight * d.Z(), 0, CanopyHeight * d.X());

    // Gravity; this step's contacts.
    sums.force += Vector3P(0, -Gravity * GetMass(), 0);
    // With a zero time step ContactStep is skipped and the flags stay false, so the step counts as
    // moving in the air.
    _objectContact = _landContact = _waterContact = false;
    const LODShape *model = GetShape();
    const Vector3P centre = predicted.FastTransform(model ? model->CenterOfMass() : Vector3P(0, 0, 0));
    if (dt > 0) ContactStep(predicted, centre, sums, precision);

    // Resting on land, upright and slow, the parachute may freeze.
    if (_landContact && !_waterContact && !_objectContact) {
      // On land alone the torques of drag and contacts are discarded; only the angular friction
      // still acts on the rotation.
      sums.torque = Vector3P(0, 0, 0);
      const float limit = GetDriver() ? RestSpeed2Driver : RestSpeed2Empty;
      // The limits are 0.7 m/s with a driver and 1.2 m/s without, at a tilt of up to about 18
      // degrees.
      if (_speed.SquareSize() < limit && Orientation().DirectionUp().Y() > RestUpY) CheckFreeze();
      else OnMoved();
    } else {
      OnMoved();
    }

    _lastSums = sums;
    IntegrateMotion(dt, sums.friction, sums.angularFriction, sums.force, sums.torque, 0.0f);
    // The frame was predicted before the integration, so this step's forces show in the position
    // from the next step on. The model speed is refreshed last because speed and orientation have
    // both changed, and the next step's drag and friction read it.
    Move(predicted);
    UpdateModelSpeed();
  }

  Transport::Simulate(deltaT, precision);
  SimulateFlag(deltaT, precision);

  // The canopy opens in the air and collapses once it touches.
  if (!_landContact && !_waterContact) {
    // Capped at 2, so only a touch can take the phase further. A parachute that leaves the ground
    // while collapsing stays at the phase it had reached. Contact with an object alone does not
    // stop the opening.
    if (_openPhase < Open) _openPhase = std::min(_openPhase + dt * (_openPhase < 1.0f ? PackedRate : OpeningRate), Open);
  } else {
    const ParachuteType *type = Type();
    // Without a drop animation there is nothing to wait for. Otherwise the phase climbs from
    // wherever it stands: a canopy touching down at 1.5 first finishes opening and needs 3 s to
    // reach 3.
    if (!type || !type->GetDropAnimation()) _openPhase = Landed;
    else _openPhase += DropRate * dt;
  }
  if (_openPhase >= Landed) {
    // Nothing in this method lowers the phase again, so Land runs in every later step until the
    // parachute is gone.
    _openPhase = Landed;
    Land();
  }
}

// Acts on the owner's machine only, in three cases: a living brain is told to leave, an empty
// parachute is deleted, and a driver without a living brain is put out directly. Once the driver
// is out, a later call finds the seat empty and deletes the parachute.
void Parachute::Land() {
  if (!IsLocal()) return;
  if (AIBrain *brain = DriverBrain(); brain && brain->IsAlive()) {
    brain->LeaveVehicle(false, false, Vector3P(0, 0, 0));
    return;
  }
  Person *driver = GetDriver();
  if (!driver) {
    SetDelete();
    return;
  }
  const WorldGetInPoint point = GetInPointDriver(driver);
  Matrix4P frame;
  // The driver stands upright, facing opposite to the get-in direction.
  frame.SetUpAndDirection(Vector3P(0, 1, 0), -point.direction);
  frame.SetPosition(point.position);
  // Taken before the seat is left: the player is that driver.
  const bool follow = GWorld && GWorld->GetCameraLinkedObject() == this && GWorld->GetPlayerOn() == driver;
  // Holds the person while the seat lets go, as the camera may still be switched to them
  // afterwards.
  Ref<Person> keep = driver;
  GetOutDriver(frame, false, false);
  if (follow) GWorld->SwitchCameraTo(keep, NonGunnerCameraType(GWorld->GetCameraTypeBlended()), false);
}

// ---- the canopy ----

AnimationRT *Parachute::CanopyAnimation(float &time) const {
  const ParachuteType *type = Type();
  // Phase 2 still belongs to the opening animation, at its end. Phase 0.4 gives the opening at
  // time 0, 2.5 the drop at 0.5. The time is set even when the returned animation is null.
  if (_openPhase <= ParachuteFall::Open) {
    time = std::clamp(_openPhase - 1.0f, 0.0f, 1.0f);
    return type ? type->GetOpenAnimation() : nullptr;
  }
  time = std::clamp(_openPhase - ParachuteFall::Open, 0.0f, 1.0f);
  return type ? type->GetDropAnimation() : nullptr;
}

bool Parachute::PrepareBoneMatrices(SkinMatrices &matrices, LODShape *shape, int level) {
  if (!shape || !shape->IsLevelLocked(level))
    FailedAssertion(ParachuteSource::File, ParachuteSource::BonesLine, ParachuteSource::BonesExpression);
  float time = 0;
  AnimationRT *animation = CanopyAnimation(time);
  // Checks shape and level again, because the code goes on after the failed assertion above; an
  // unusable level falls back to the transport's bones.
  const Shape *levelShape = shape && level >= 0 && level < shape->NLevels() ? shape->LevelShape(level) : nullptr;
  if (!animation || !levelShape) return Transport::PrepareBoneMatrices(matrices, shape, level);
  // The canopy's pose takes the place of the transport's bone matrices, which are not asked for
  // here.
  animation->Apply(matrices, time, 1.0f, *levelShape);
  return true;
}

void Parachute::Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) {
  float time = 0;
  AnimationRT *animation = CanopyAnimation(time);
  // Moves vertices only when the drawing is not skinned; a skinned canopy gets the same pose
  // through PrepareBoneMatrices. The transport's own animation follows on top.
  if (!skinned && animation && GetShape()) animation->ApplyToVertices(context, GetShape(), level, time);
  Transport::Animate(context, level, skinned, parent, distance2);
}

// ---- entity answers ----

void Parachute::LimitView(int view, float &heading, float &dive, float &fov) const {
  // The transport's limits apply to each view; the clamps below narrow the result for view 0 only.
  Transport::LimitView(view, heading, dive, fov);
  if (view != 0) return;
  fov = std::clamp(fov, 0.3f, 1.2f);
  heading = std::clamp(heading, -1.8f, 1.8f);
  dive = std::clamp(dive, -0.7f, 0.3f);
}

Matrix4P Parachute::GetCameraTransform(int cameraKind) const {
  const Person *driver = GetDriver();
  if (!driver) return MIdentity;
  // Brings the driver's proxy transform into the parachute's own space. Without a driver the
  // answer is the identity.
  return GetInvTransform() * GetCrewProxyTransform(driver);
}

int Parachute::GetCameraLevel() const {
  const LODShape *model = GetShape();
  const int level = model ? model->FindLevelByResolution(ParachuteFall::PilotViewResolution) : -1;
  // Falls back to level 0 when there is no model or no pilot view level.
  return level >= 0 ? level : 0;
}

float Parachute::GetEngineSound(float &frequency) const {
  frequency = 1.0f;
  return 0.0f;
}

float Parachute::GetEnvironmentSoundPars(float &frequency) const {
  frequency = 1.0f;
  const ParachuteType *type = Type();
  const float maxSpeed = type ? type->GetMaxSpeed() : 0.0f;
  // A type that cannot move makes no wind noise (and no division by 0).
  if (!(maxSpeed > 0.0f)) return 0.0f;
  const float speed2 = _speed.SquareSize();
  // The root is computed as the square times its inverse root. Near zero the inverse root would be
  // infinite or inexact, so tiny values give 0 directly.
  const float speed = speed2 < 1.1754944e-38f ? 0.0f : speed2 * InvSqrt(speed2);
  // The type's top speed is in km/h: at 36 km/h, or 10 m/s, a speed of 5 m/s gives 0.5. The result
  // is not capped at 1.
  return speed / (maxSpeed * ParachuteFall::KmhToMs);
}

void Parachute::GetAimAxes(float &heading, float &dive) const {
  const Input &input = GInput();
  heading = input.GetActionAxisValue(UAAimRight, UAAimLeft).value * ParachuteFall::AimAxisFactor;
  dive = input.GetActionAxisValue(UAAimUp, UAAimDown).value * ParachuteFall::AimAxisFactor;
}

// ---- save ----

LSError Parachute::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Transport::Serialize(ar), "base::Serialize(ar)");
  // Such an archive ends with the transport's part; the two rotor values are neither written nor
  // read.
  if (ParachuteIdentityArchive(ar)) return LSOK;
  PAR_CHECK_AS(ar.Serialize("backRotor", _backRotor, 1, 0.0f), ParachuteBackRotorStatement);
  PAR_CHECK_AS(ar.Serialize("backRotorWanted", _backRotorWanted, 1, 0.0f), ParachuteBackRotorWantedStatement);
  return LSOK;
}

// ---- the parachute as the world makes it ----

ParachuteAuto::ParachuteAuto(ParachuteType *type, Person *driver) : Parachute(type, driver) {}

ParachuteAuto::~ParachuteAuto() = default;

LSError ParachuteAuto::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Parachute::Serialize(ar), "base::Serialize(ar)");
  return LSOK;
}

// Starts with the canopy fully open, so the drag is complete from the first step. The 7 m/s fall
// lies below the crash speed of 8.5. The height is returned to the caller; the position is not
// changed here.
float ParachuteAuto::StartInFlightAhead() {
  _openPhase = ParachuteFall::Open;
  _landContact = _objectContact = false;
  SetSpeed(Vector3P(0, -ParachuteFall::StartFallSpeed, 0));
  return ParachuteFall::StartHeight;
}

float ParachuteAuto::ElevationAimFactor(const TurretContext &, int, const Vector3P &direction) const {
  const float h2 = direction.X() * direction.X() + direction.Z() * direction.Z();
  if (direction.Y() > 0.0f) return 0.0f;
  // Compares squares to avoid a root: directions more than 1 in 4 downwards, about 14 degrees,
  // give 0.
  if (direction.Y() * direction.Y() > h2 * (1.0f / 16.0f)) return 0.0f;
  // Straight down fails the slope test; only the zero vector is left
  // without a horizontal length.
  if (!(h2 > 0.0f)) return 0.0f;
  return 1.0f - 4.0f * direction.Y() * InvSqrt(h2);
}

void ParachuteAuto::AIPilot(AIBrain *pilot) {
  constexpr int StoppingState = 7;
  // Nothing is steered here. The brain's state advances only once it is stopping and the parachute
  // has touched land.
  if (!pilot || pilot->GetState() != StoppingState || !_landContact) return;
  UpdateGetInTimeout();
  pilot->UpdateMoveState();
}

void ParachuteAuto::AIFire(const TurretContext &context) {
  if (!context._weapons) return;
  FireState &fire = context._weapons->_fire;
  const Person *gunner = context._gunner;
  const AIBrain *unit = gunner ? gunner->GetBrain() : nullptr;
  // A target is kept, and only aimed at, until the gunner's unit drops it. After that the fire
  // state is reset, with -1 for no weapon.
  if (fire._fireTarget && !fire.TargetStateDropped(unit)) {
    AimWeaponAtTarget(context, fire._weapon);
    return;
  }
  fire._fireTarget = nullptr;
  fire._weapon = -1;
  fire._gunner = nullptr;
}

void ParachuteAuto::KeyboardPilot(float deltaT) {
  float heading = 0, dive = 0;
  GetAimAxes(heading, dive);
  const ParachuteType *type = Type();
  if (type) KeyboardAim(heading, dive, 0.0f, 0.0f, deltaT, type->GetViewPilot());
}

void ParachuteAuto::EjectCrew(AIBrain *brain, const Vector3P &position) {
  if (brain) brain->LeaveVehicle(true, false, position);
}

// ---- network ----

int32_t ParachuteAuto::GetNMType(int32_t messageClass) const {
  switch (messageClass) {
  case NMCUpdateGeneric: return NMTUpdateParachute;
  case NMCUpdatePosition: return NMTUpdatePositionVehicle;
  case NMCUpdateDamage: return NMTUpdateDamageVehicleAI;
  case NMCCreate: return NMTCreateVehicle;
  default: return Transport::GetNMType(messageClass);
  }
}

void ParachuteAuto::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  if (messageClass != NMCUpdateGeneric) {
    Transport::DefineMessageFormat(messageClass, format);
    return;
  }
  // Items are created before they are bound, since the offset is attached to an item found by its
  // name.
  NetworkMessageUpdateParachute::CreateFormat(format);
  NetworkMessageUpdateParachute::BindMembers(format);
}

int32_t ParachuteAuto::TransferMsg(NetworkMessageContext &context) {
  if (context.GetClass() != NMCUpdateGeneric) return Transport::TransferMsg(context);
  // The transport's items go first on both sides, so sender and receiver keep the same order.
  if (const int32_t e = Transport::TransferMsg(context); TransferFailed(e)) return e;
  // A peer's message of another class has no item of the parachute's own.
  if (!dynamic_cast<NetworkMessageUpdateParachute *>(context.GetNetworkMessage())) {
    FailedAssertion(ParachuteSource::File, ParachuteSource::TransferLine, ParachuteSource::MessageExpression);
    return TMBadMessage;
  }
  if (context.IsSending()) {
    const TMError e = context.Transfer("backRotorWanted", _backRotorWanted);
    return TransferFailed(e) ? int32_t(e) : int32_t(TMOK);
  }
  // Received into a local, so a failed transfer or a value that is not finite leaves the member as
  // it was.
  float received = _backRotorWanted;
  const TMError e = context.Transfer("backRotorWanted", received);
  if (TransferFailed(e)) return e;
  if (!std::isfinite(received)) return TMBadValue;
  _backRotorWanted = received;
  return TMOK;
}

float ParachuteAuto::CalculateError(NetworkMessageContext &context) {
  const float error = Transport::CalculateError(context);
  if (context.GetClass() != NMCUpdateGeneric) return error;
  const auto *m = dynamic_cast<const NetworkMessageUpdateParachute *>(context.GetNetworkMessage());
  if (!m) {
    FailedAssertion(ParachuteSource::File, ParachuteSource::ErrorLine, ParachuteSource::MessageExpression);
    return error;
  }
  // A difference of 0.3 adds 3 to the transport's error. For a message of another class only the
  // transport's error is returned.
  return error + ParachuteFall::BackRotorError * std::fabs(m->backRotorWanted - _backRotorWanted);
}

void NetworkMessageUpdateParachute::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageUpdateTransport::CreateFormat(format);
  format.Add("backRotorWanted", NDTFloat, NCTFloatM1ToP1, 0.0f, NetworkErrorType::AbsDif,
             ParachuteFall::BackRotorError);
}

void NetworkMessageUpdateParachute::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageUpdateTransport::BindMembers(format);
  // The name has to match the one in CreateFormat and in TransferMsg exactly.
  format.SetItemOffset("backRotorWanted", &NetworkMessageUpdateParachute::backRotorWanted);
}

// A message of another class is reported, and the transport's error is still returned.
float NetworkMessageUpdateParachute::CalculateError(const NetworkMessage &other) const {
  const float error = NetworkMessageUpdateTransport::CalculateError(other);
  if (!dynamic_cast<const NetworkMessageUpdateParachute *>(&other))
    FailedAssertion(ParachuteSource::File, ParachuteSource::ErrorLine,
                    "dynamic_cast<const NetworkMessageUpdateParachute *>(&other)");
  return error;
}
