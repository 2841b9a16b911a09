/*
 * Couples a point light to an entity, so that moving the entity moves the light. The constructor
 * creates the light and hands it to the scene if there is one. Each step first takes the place of
 * the attached object, if any, and then copies the entity's frame to the light.
 */
#include "lib/Entities/lightPointEntity.hpp"

#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Scene/sceneInterface.hpp"

const ObjectClassToken LightPointEntityClassToken{"LightPointEntity"};

namespace {
// The statements a failed transfer reports.
constexpr const char *BaseSaveStatement = "base::Serialize(ar)";
constexpr const char *LightSaveStatement = "_light->Serialize(ar)";
} // namespace

LightPointEntity::LightPointEntity() : LightPointEntity(VehicleTypes().New(TypeName).GetRef()) {}

LightPointEntity::LightPointEntity(EntityType *type)
    : Entity(nullptr, type, CreateObjectId{}), _light(new LightPoint()) {
  if (GScene) GScene->AddLight(_light);
}

LightPointEntity::~LightPointEntity() = default;

void LightPointEntity::AttachLightTo(Object *object, const Vector3P &offset) {
  // A soft link does not keep the object alive; once it is gone, Simulate finds null and the light
  // stays at its last place.
  _attachTo = SoftLink<Object>(object);
  _attachOffset = offset;
}

void LightPointEntity::DetachLight() { _attachTo = SoftLink<Object>(); }

void LightPointEntity::Simulate(float deltaT, SimulationImportance precision) {
  if (!_light) return;
  if (const Object *object = _attachTo.GetLink()) {
    Matrix4P placed = object->GetTransform();
    // The offset is transformed before the position is overwritten: an unrotated object at (100,
    // 5, 200) with offset (0, 2, 0) puts the light at (100, 7, 200).
    placed.SetPosition(placed.FastTransform(_attachOffset));
    Move(placed);
  }
  _light->SetTransform(Transform());
}

bool LightPointEntity::IsKindOf(const ObjectClassToken &token) const {
  return &token == &LightPointEntityClassToken || Entity::IsKindOf(token);
}

LSError LightPointEntity::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Entity::Serialize(ar), BaseSaveStatement);
  if (_light) PAR_CHECK_AS(_light->Serialize(ar), LightSaveStatement);
  return LSOK;
}

Ref<Object> CreateLightPointEntity(EntityType *type, bool) { return Ref<Object>(new LightPointEntity(type)); }
