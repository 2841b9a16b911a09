/*
 * Switches a downward reflector on and off for a lamp model. Simulation, damage, movement, a time
 * skip and loading pass through one update: the lit flag is worked out from damage, switch state
 * and time of day, then the light is made or let go to match. The order matters, since the second
 * step acts on the flag the first one leaves. Colours, brightness and the bulb's hit point come
 * from the type, which has to be loaded before its lamps light up.
 */
#include "lib/Entities/streetLamp.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/glob.hpp"

const EnumNameEntry LightStateNames[] = {{LSOff, "OFF"}, {LSOn, "ON"}, {LSAuto, "AUTO"}, {-1, ""}};

const ObjectClassToken StreetLampClassToken{"StreetLamp"};

namespace {

// The statements a failed transfer reports.
constexpr const char *LampBaseStatement = "base::Serialize(ar)";
constexpr const char *LampStateStatement = "ar.SerializeEnum(\"lightState\", _lightState, 1, LSAuto)";
constexpr const char *LampPilotStatement = "ar.Serialize(\"pilotLight\", _pilotLight, 1, false)";

// The factory's and the creator's rows of "streetlamp"; filled before the
// main function (the slots are constant-initialised, so the order of static
// initialisers does not matter).
[[maybe_unused]] const bool StreetLampRegistered = [] {
  RegisterTypeConstructor(TypeClassSlot::StreetLamp,
                          [](const ParamEntryPtr &cls) -> EntityType * { return new StreetLampType(cls); });
  // A type of another class yields an empty reference instead of a lamp.
  RegisterEntityCreator(EntityCreatorSlot::StreetLamp, [](EntityType *type, bool) -> Ref<Object> {
    auto *lampType = dynamic_cast<StreetLampType *>(type);
    if (!lampType) return Ref<Object>();
    return Ref<Object>(new StreetLamp(lampType->GetShape(), lampType, CreateObjectId{}));
  });
  return true;
}();

} // namespace

// ---- the type ----

void StreetLampType::Load(const ParamEntryPtr &cls, const char *shapeName) {
  EntityType::Load(cls, shapeName);
  ::GetColor(_colorDiffuse, *(cls >> "colorDiffuse"));
  ::GetColor(_colorAmbient, *(cls >> "colorAmbient"));
  _brightness = (cls >> "brightness")->GetFloat();
}

void StreetLampType::InitShape() {
  EntityType::InitShape();
  _bulbHit = FindHitPoint(BulbHitName);
}

// ---- the lamp ----

StreetLamp::StreetLamp(LODShapeWithShadow *shape, StreetLampType *type, const CreateObjectId &id)
    : Entity(shape, type, id) {
  // Without a model the light point stays at zero, the lamp's own origin.
  if (shape) _lightPoint = shape->MemoryPoint("light");
  SetSimulationPrecision(SimulationStep);
  RandomizeSimulationTime();
  _destrType = DestructTree;
  _type = Primary;
}

StreetLamp::~StreetLamp() = default;

bool StreetLamp::IsKindOf(const ObjectClassToken &token) const {
  return &token == &StreetLampClassToken || Entity::IsKindOf(token);
}

// Null when the entity's type is not a lamp type; the callers check for it.
const StreetLampType *StreetLamp::LampType() const { return dynamic_cast<const StreetLampType *>(GetType()); }

void StreetLamp::UpdateLightState() {
  bool lit = false;
  const StreetLampType *type = LampType();
  const int bulb = type ? type->GetBulbHit() : -1;
  // Both limits are exclusive: damage of exactly 0.3, or 0.5 at the bulb, leaves the lamp dark
  // even when it is switched on.
  if (GetDamage() < DarkDamage && GetHitPartDamage(bulb) < DarkBulbDamage) {
    switch (_lightState) {
    case LSOff: lit = false; break;
    case LSOn: lit = true; break;
    default:
      FailedCheck(StreetLampSource::File, StreetLampSource::LightStateLine, StreetLampSource::LightStateMessage);
      [[fallthrough]];
    case LSAuto: {
      const float timeOfDay = Glob().clock.GetTimeOfDay();
      // A time of 0.2 or 0.8 lights the lamp; 0.5 leaves it dark, and so do the two limits
      // themselves.
      lit = timeOfDay < LitUntil || timeOfDay > LitFrom;
      break;
    }
    }
  }
  _pilotLight = lit;
}

void StreetLamp::UpdateLight(const Matrix4P &transform) {
  if (_light) {
    if (!_pilotLight) _light.Free();
    return;
  }
  // The converter loads worlds without a scene: the lamp keeps its state
  // and makes its light once a scene draws it.
  if (!_pilotLight || !GScene) return;
  const StreetLampType *type = LampType();
  if (!type) return;
  Ref<LightReflector> light = new LightReflector(type->GetColorDiffuse(), type->GetColorAmbient(), BeamAngle);
  light->SetFlare(GScene->GetFlareModel(), 1.0f, false);
  Matrix4P frame = MIdentity;
  // The beam points straight down, so the up vector has to lie across it; the world's up would be
  // parallel to the beam and fix no orientation.
  frame.SetDirectionAndUp(Vector3P(0, -1, 0), Vector3P(0, 0, 1));
  // The light point is in model coordinates; the caller's transform carries it into the world.
  frame.SetPosition(transform.FastTransform(_lightPoint));
  light->SetTransform(frame);
  light->SetBrightness(type->GetBrightness());
  GScene->AddLight(light);
  _light = light;
}

void StreetLamp::UpdateLightAndState(const Matrix4P &transform) {
  UpdateLightState();
  UpdateLight(transform);
}

void StreetLamp::SwitchLight(LightState state) {
  _lightState = state;
  UpdateLightState();
  // Squares are compared, so the limit of 100 means a distance of 10 from the origin. The lit flag
  // is already up to date on both branches.
  if (Position().SquareSize() > PlacedDistance2)
    UpdateLight(Transform());
  else
    FailedCheck(StreetLampSource::File, StreetLampSource::SwitchLine, StreetLampSource::SwitchMessage);
}

void StreetLamp::Simulate(float deltaT, SimulationImportance precision) {
  UpdateLightAndState(Transform());
  Entity::Simulate(deltaT, precision);
}

void StreetLamp::OnDamaged(EntityAI *killer, float damage, const RString &ammo, bool wasDestroyed) {
  Entity::OnDamaged(killer, damage, ammo, wasDestroyed);
  UpdateLightAndState(Transform());
}

void StreetLamp::Move(const Matrix4P &transform) {
  Entity::Move(transform);
  UpdateLightAndState(transform);
}

void StreetLamp::OnTimeSkipped() { UpdateLightAndState(Transform()); }

void StreetLamp::RepairAll() {
  // A state set earlier by SwitchLight is given up with the repair.
  _lightState = LSAuto;
  Entity::RepairAll();
}

LSError StreetLamp::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Entity::Serialize(ar), LampBaseStatement);
  PAR_CHECK_AS(ar.SerializeEnum("lightState", _lightState, 1, LightStateNames, LSAuto), LampStateStatement);
  PAR_CHECK_AS(ar.Serialize("pilotLight", _pilotLight, 1, false), LampPilotStatement);
  // The flag just read is worked out anew, because damage, switch state and time of day decide it.
  if (ar.IsLoading()) UpdateLightAndState(Transform());
  return LSOK;
}
