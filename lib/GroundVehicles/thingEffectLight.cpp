// The light effect thing, its row in the entity creator, the effect tables
// and the functions that throw effects into the world.
#include "lib/Vehicles/vehicleMath.hpp"
#include "lib/GroundVehicles/thingEffectLight.hpp"

#include <cmath>
#include <numbers>

#include "El/Common/perfLog.hpp"
#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/world.hpp"

const ObjectClassToken ThingEffectLightClassToken{"ThingEffectLight"};

namespace {

// The initializer runs the registration before main as a side effect; the bool exists only so that
// there is something to initialize.
[[maybe_unused]] const bool ThingEffectLightRegistered = [] {
  RegisterEntityCreator(EntityCreatorSlot::ThingEffectLight, [](EntityType *type, bool) -> Ref<Object> {
    // The cast gives null for a null type or one that is not a ThingType, and the creator then
    // returns an empty reference. This keeps the static cast in Type() valid for what is made
    // here.
    auto *thing = dynamic_cast<ThingType *>(type);
    return thing ? Ref<Object>(new ThingEffectLight(thing)) : Ref<Object>();
  });
  return true;
}();

struct LiveCounter {
  int live = 0;
  int peak = 0;
};
LiveCounter &LightCounter() {
  // A local static is built at the first call, so the counter is ready whatever order the static
  // initializers run in.
  static LiveCounter counter;
  return counter;
}

constexpr float LightGravity = 9.8066f;
// This is the square of 1000, compared with SquareSize() so that no root is needed.
constexpr float MaxLightMotion2 = 1000000.0f;


bool IsFiniteFrame(const Matrix4P &frame) { return frame.IsFinite(); }
bool IsFinitePoint(const Vector3P &p) { return std::isfinite(p.X()) && std::isfinite(p.Y()) && std::isfinite(p.Z()); }

// The list rule of a new effect: a light effect thing moves in the effect
// list, any other entity among the animals.
void AddEffectToWorld(Entity *entity) {
  if (!GWorld) return;
  if (auto *light = dynamic_cast<ThingEffectLight *>(entity)) {
    // The flag is set before the thing joins the list because Simulate reads it to choose between
    // SetTransform and Move.
    light->SetInEffectList(true);
    GWorld->AddCloudlet(light);
  } else {
    GWorld->Animals().Add(entity);
  }
}

} // namespace

// ---- light effect thing ----

ThingEffectLight::ThingEffectLight(ThingType *type)
    : Entity(type ? type->GetShape() : nullptr, type, CreateObjectId{}) {
  _submerged = type ? type->_submerged : 0.0f;
  _timeToLive = type ? type->_timeToLive : 0.0f;
  _objectContact = false;
  _landContact = true;
  SetSimulationPrecision(SimulationStep);
  RandomizeSimulationTime();
  LiveCounter &counter = LightCounter();
  if (++counter.live > counter.peak) counter.peak = counter.live;
}

ThingEffectLight::~ThingEffectLight() { --LightCounter().live; }

int ThingEffectLight::LiveCount() { return LightCounter().live; }
int ThingEffectLight::PeakCount() { return LightCounter().peak; }

bool ThingEffectLight::IsKindOf(const ObjectClassToken &token) const {
  // Tokens are compared by address, so another token with the same text would not match.
  return &token == &ThingEffectLightClassToken || Entity::IsKindOf(token);
}

void ThingEffectLight::SetAmbient(RefCount *ambient, const Vector3P &position) {
  Entity::SetAmbient(ambient, position);
  constexpr float TwoPi = 2 * std::numbers::pi_v<float>;
  const float r1 = GRandGen.NextFloat();
  const float r2 = GRandGen.NextFloat();
  const float r3 = GRandGen.NextFloat();
  Matrix3P rz, ry, rx;
  rz.SetRotationZ(TwoPi * r3);
  ry.SetRotationY(TwoPi * r2);
  rx.SetRotationX(TwoPi * r1);
  const ThingType *type = Type();
  // The height is added to the position as it stands after the base call, not to the parameter.
  Vector3P placed = Position();
  if (type) placed[1] += GRandGen.Gauss(type->_minHeight, type->_avgHeight, type->_maxHeight);
  const Vector3P wind = CurrentWind();
  const float strength = wind.Size();
  // The three draws are separate statements because the evaluation order of constructor arguments
  // is unspecified; inline, the axes could get them in a different order.
  const float g1 = GRandGen.Gauss(0.1f, 0.2f, 0.3f);
  const float g2 = GRandGen.Gauss(0.1f, 0.2f, 0.3f);
  const float g3 = GRandGen.Gauss(0.1f, 0.2f, 0.3f);
  Move(Matrix4P(rz * ry * rx, placed));
  // A wind of (3, 0, 4) has strength 5; with 0.2 drawn on each axis the thing starts at (4, 1, 5).
  // In still air it starts at rest.
  SetSpeed(wind + Vector3P(g1, g2, g3) * strength);
}

Vector3P ThingEffectLight::CurrentWind() const { return GLandscape ? GLandscape->GetWind() : VZero; }

void ThingEffectLight::IntegrateLight(float deltaT, const Vector3P &groundFriction, const Vector3P &angularDamping,
                                      const Vector3P &force, const Vector3P &torque) {
  IntegrateMotion(deltaT, groundFriction, angularDamping, force, torque, 0.0f);
}

void ThingEffectLight::Simulate(float deltaT, SimulationImportance precision) {
  PROFILE_SCOPE(ttSim, "other");
  Entity::Simulate(deltaT, precision);
  const ThingType *type = Type();
  const float mass = GetMass();
  Vector3P force(0, mass * (type ? type->_gravityFactor : 0.0f) * -LightGravity, 0);
  Vector3P torque(0, 0, 0);
  Vector3P ground(0, 0, 0);
  // The contact flags still hold the result of the previous step here; _landContact is renewed
  // only after the integration.
  const Vector3P damping = _angMomentum * ((_landContact || _objectContact) ? 0.2f : 0.05f);
  Matrix4P transform;
  // The frame is predicted before the integration, so the forces found below do not shape this
  // step's frame.
  GetPredictedFrame(transform, deltaT);
  // Surface queries only at a finite position; a frame that is not finite
  // is deleted below.
  const bool finite = IsFinitePoint(Position());

  Vector3P wind = CurrentWind();
  // A wind that already rises at 0.3 or more is left as it is.
  if (type && type->_hasAirFriction && wind.Y() < 0.3f && GLandscape && finite) {
    const float h = Position().Y() - GLandscape->SurfaceYDetailed(Position().X(), Position().Z());
    if (h < 0.5f) {
      // Near the ground the wind lifts; below 0.2 m the lift grows further.
      const float m = (h - 0.2f) * 3.3333333f;
      // At 0.5 m m is 1 and the wind is unchanged, so there is no jump at the limit. At 0.2 m m is
      // 0 and the rise is 0.3 of the wind's size; on the surface a level wind of 10 gets m =
      // -0.667 and rises at 5.
      wind[1] = wind.Size() * (1 - m) * 0.3f + m * wind.Y();
    }
  }

  Matrix4P inverse;
  GetInvTransform(inverse);
  // The friction factors are per model axis, so the wind is turned into model space before the
  // body's own speed is taken off.
  const Vector3P air = inverse.Rotate(wind) - _modelSpeed;
  if (type) {
    Vector3P resistance;
    for (int a = 0; a < 3; ++a) {
      const float v = air[a];
      // v * |v| keeps the sign that a plain square would lose. The result is an acceleration; the
      // mass comes in when the force is summed.
      float r = v * std::fabs(v) * type->_airFriction2[a] + v * type->_airFriction1[a] + SignOf(v) * type->_airFriction0[a];
      // Friction never pushes the body past standing still in one step.
      const float own = _modelSpeed[a];
      // With own speed 2, a step of 0.2 and r = -15 the change would be -3, so r becomes -10 and
      // the body just stops. Only friction against the motion is limited, and the test of deltaT
      // also guards the division.
      if (deltaT > 0 && r * own < 0 && std::fabs(own) < std::fabs(deltaT * r)) r = -own / deltaT;
      resistance[a] = r;
    }
    force += Orientation() * resistance * mass;
    if (type->_airRotation > 0) {
      const float c = type->_airRotation * GetRadius() * 0.57735026f;
      const Vector3P q = air * type->_airRotation;
      // This is the cross product of (1, 1, 1) with q. With 0.57735 = 1/sqrt(3) in c, the air acts
      // on an arm along the model's diagonal, so wind along that diagonal gives no spin.
      // _airRotation is in both c and q, so the torque grows with its square.
      const Vector3P spin(q.Z() - q.Y(), q.X() - q.Z(), q.Y() - q.X());
      torque += Orientation() * (spin * (mass * c));
    }
  }
  if (_landContact) ground = Vector3P(1.1f * _speed.X(), 0, 1.1f * _speed.Z());
  IntegrateLight(deltaT, ground, damping, force, torque);

  // Contact lasts one step: it is cleared after its use above and set again only if the predicted
  // frame touches the surface under an ambient source.
  _landContact = false;
  const float radius = GetRadius();
  if (GetAmbient() && GLandscape && IsFinitePoint(transform.Position())) {
    const float surface = GLandscape->SurfaceY(transform.Position().X(), transform.Position().Z());
    if (surface + radius > transform.Position().Y()) {
      transform.SetPosition(Vector3P(transform.Position().X(), surface + radius, transform.Position().Z()));
      _landContact = true;
      // Only the fall is stopped; an upward speed stays, so the wind can lift the thing off again.
      if (_speed.Y() < 0) _speed[1] = 0;
    }
  }
  if (_effectList) SetTransform(transform);
  else Move(transform);
  // Both the speed and the orientation may have changed, and the next step measures the air
  // against _modelSpeed.
  UpdateModelSpeed();

  if (_speed.SquareSize() > MaxLightMotion2 || _angMomentum.SquareSize() > MaxLightMotion2) {
    LogDebugLine("Patch: high speed object %s", GetDebugName().Data());
    SetDelete();
  }
  const bool finiteNow = IsFiniteFrame(Transform());
  // The thing goes once its whole radius is under: with radius 0.1 and the surface at 12, below
  // 11.9. The finite test stands before the surface query so that no bad coordinate reaches it.
  if (!GetAmbient() && GLandscape && finiteNow &&
      GLandscape->SurfaceY(Position().X(), Position().Z()) > Position().Y() + radius)
    SetDelete();
  if (!finiteNow) {
    LogDebugLine("Patch: infinite object %s", GetDebugName().Data());
    SetDelete();
  }
}

// ---- effect tables ----

const EffectTableEntry *ArmorDebrisEffects() {
  static const EffectTableEntry table[] = {
      {"FxExploArmor1", 0.25f}, {"FxExploArmor2", 0.25f}, {"FxExploArmor3", 0.25f}, {"FxExploArmor4", 10.0f},
      {nullptr, -1.0f}};
  return table;
}

const EffectTableEntry *CartridgeEffects() {
  static const EffectTableEntry table[] = {{"FxCartridge", 10.0f}, {nullptr, -1.0f}};
  return table;
}

const EffectTableEntry *PickEffectName(const EffectTableEntry *table, float x) {
  // The end row is known by its negative weight, not by its null name. A null table skips the loop
  // and is reported like a table that ran out.
  for (const EffectTableEntry *entry = table; entry && entry->weight >= 0; ++entry) {
    x -= entry->weight;
    // For armour debris, x = 0.6 goes to 0.35, 0.10 and -0.15, which picks the third entry. The
    // last weight of 10 outweighs what is left of any draw up to 1.
    if (x < 0) return entry;
  }
  FailedCheck(EffectSource::File, EffectSource::NoEffectLine, EffectSource::NoEffectMessage);
  return nullptr;
}

Ref<Entity> CreateEffectByKind(int kind, const Matrix4P &transform, const Vector3P &speed) {
  const EffectTableEntry *table = nullptr;
  switch (kind) {
  case EffectNone: return nullptr;
  case EffectArmorDebris: table = ArmorDebrisEffects(); break;
  case EffectCartridge: table = CartridgeEffects(); break;
  default: FailedCheck(EffectSource::File, EffectSource::BadKindLine, EffectSource::BadKindMessage); return nullptr;
  }
  // The number is drawn before the world is tested, so the random sequence moves on even when
  // nothing is made.
  const EffectTableEntry *entry = PickEffectName(table, GRandGen.NextFloat());
  if (!entry || !GWorld) return nullptr;
  Ref<EntityType> type = VehicleTypes().New(entry->name);
  if (!type || !type->PreloadShape()) return nullptr;
  Ref<Entity> entity = GWorld->NewNonAIVehicleWithIDFromType(type);
  if (!entity) return nullptr;
  // Transform and speed are set first, so the entity is already in place when it joins the world.
  entity->SetTransform(transform);
  entity->SetSpeed(speed);
  AddEffectToWorld(entity);
  return entity;
}

// Unlike CreateEffectByKind, this draws no random number and does not test for a preloaded shape.
Ref<Entity> CreateEffectThing(const char *typeName, const Matrix4P &transform, const Vector3P &speed) {
  if (!GWorld) return nullptr;
  Ref<Entity> entity = GWorld->NewNonAIVehicleWithID(typeName ? typeName : "");
  if (!entity) return nullptr;
  entity->SetTransform(transform);
  entity->SetSpeed(speed);
  AddEffectToWorld(entity);
  return entity;
}
