#pragma once
// The entity behind the type "#lightpoint": a point light that scripts
// create, colour and attach to an object. Its light is registered with the
// scene for as long as the entity lives and follows the entity's frame.
#include <cstddef>

#include "El/Math/math3dP.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Scene/lights.hpp"

extern const ObjectClassToken LightPointEntityClassToken;

class LightPointEntity : public Entity {
public:
  // The internal type name the entity is made from.
  static constexpr const char *TypeName = "#lightpoint";

  // Of the type "#lightpoint" from the type bank.
  LightPointEntity();
  // Of the given type (the creator's), without a model and with no vehicle
  // id; its black light joins both of the scene's light lists.
  explicit LightPointEntity(EntityType *type);
  ~LightPointEntity() override;

  LightPoint *GetLight() const { return _light; }

  // Follows the object at the offset in its model space; null detaches.
  void AttachLightTo(Object *object, const Vector3P &offset);
  // Clears the attach link; the light stays where it is.
  void DetachLight();
  Object *GetLightAttachedTo() const { return _attachTo.GetLink(); }
  const Vector3P &GetLightAttachOffset() const { return _attachOffset; }

  // Moves with the attach object while it lives (its transform applied to
  // the offset), then gives the light the entity's frame.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // Nothing has to load first.
  bool PrepareSimulation() override { return true; }
  size_t GetClassSize() const override { return sizeof(LightPointEntity); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  // The entity's members, then the light's "diffuse", "ambient" and
  // "brightness".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  Ref<LightPoint> _light;
  SoftLink<Object> _attachTo;
  Vector3P _attachOffset = VZero;
};

// The creator of the row "lightpoint".
Ref<Object> CreateLightPointEntity(EntityType *type, bool fullCreate);
