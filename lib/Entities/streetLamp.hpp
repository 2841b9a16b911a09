#pragma once
// Street lamps: a lamp model that hangs a downward reflector under its
// memory point "light" and switches it by its light state ("OFF", "ON",
// "AUTO") and, in "AUTO", by the time of day. Damage to the lamp or to its
// bulb puts it out until it is repaired.
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "El/Math/color.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Scene/lights.hpp"

namespace StreetLampSource {
// Source position of the street lamp's checks.
constexpr const char *File = "Lib/streetLamp";
constexpr int LightStateLine = 96;
constexpr const char *LightStateMessage = "Light state";
constexpr int SwitchLine = 142;
constexpr const char *SwitchMessage = "Switched lamp not in landscape";
} // namespace StreetLampSource

// The switch state of a lamp, with the names scripts and saved games use.
enum LightState : int32_t { LSOff = 0, LSOn = 1, LSAuto = 2 };
// "OFF", "ON", "AUTO", then the end row.
extern const EnumNameEntry LightStateNames[];

class StreetLampType : public EntityType {
public:
  // The hit point of the bulb.
  static constexpr const char *BulbHitName = "HitBulb";

  explicit StreetLampType(const ParamEntryPtr &cls) : EntityType(cls) {}
  // The entity type's entries, then "colorDiffuse", "colorAmbient" (colour
  // arrays) and "brightness".
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  // The entity type's model data, then the index of the bulb's hit point
  // (-1 when the type has none).
  void InitShape() override;
  bool IsAbstract() const override { return false; }
  size_t GetMemorySize() const override { return sizeof(*this); }

  const Color &GetColorDiffuse() const { return _colorDiffuse; }
  const Color &GetColorAmbient() const { return _colorAmbient; }
  float GetBrightness() const { return _brightness; }
  int GetBulbHit() const { return _bulbHit; }

private:
  Color _colorDiffuse{0, 0, 0, 1};
  Color _colorAmbient{0, 0, 0, 1};
  float _brightness = 0;
  int _bulbHit = -1;
};

extern const ObjectClassToken StreetLampClassToken;

class StreetLamp : public Entity {
public:
  // The simulation step, in seconds.
  static constexpr float SimulationStep = 12.1256f;
  // The reflector's beam angle, in degrees.
  static constexpr float BeamAngle = 150.0f;
  // The lamp is dark from this damage of its own or of its bulb.
  static constexpr float DarkDamage = 0.3f, DarkBulbDamage = 0.5f;
  // "AUTO" lights the lamp before this time of day and after the other.
  static constexpr float LitUntil = 0.3f, LitFrom = 0.7f;
  // A lamp nearer the world origin than this (squared) is not placed yet.
  static constexpr float PlacedDistance2 = 100.0f;

  // Dark, "AUTO"; the light point from the model's memory point "light";
  // falls over when destroyed; object kind 1.
  StreetLamp(LODShapeWithShadow *shape, StreetLampType *type, const CreateObjectId &id);
  ~StreetLamp() override;
  size_t GetClassSize() const override { return sizeof(StreetLamp); }
  bool IsKindOf(const ObjectClassToken &token) const override;

  LightState GetLightState() const { return _lightState; }
  bool IsPilotLight() const { return _pilotLight; }
  LightReflector *GetLight() const { return _light; }
  const Vector3P &GetLightPoint() const { return _lightPoint; }

  // Whether the lamp is lit now: an intact lamp and bulb, and the state
  // ("AUTO": night). A state outside the table is reported and counts as
  // "AUTO".
  void UpdateLightState();
  // Makes the light follow the lit flag: a lit lamp without a light gets a
  // reflector at the transform applied to the light point, registered with
  // the scene; a dark one lets its light go. Without a scene (the
  // converter) no light is made.
  void UpdateLight(const Matrix4P &transform);
  // Stores the state and updates the lit flag; a lamp that stands in the
  // landscape updates its light at once, one still at the origin reports
  // and takes the state at its next update.
  void SwitchLight(LightState state);

  // Each updates the lit flag and the light.
  void Simulate(float deltaT, SimulationImportance precision) override;
  void OnDamaged(EntityAI *killer, float damage, const RString &ammo, bool wasDestroyed) override;
  void Move(const Matrix4P &transform) override;
  using Entity::Move;
  void OnTimeSkipped() override;
  // Back to "AUTO", then the entity's repair.
  void RepairAll() override;
  bool PrepareSimulation() override { return true; }
  // The entity's state, then "lightState" (default "AUTO") and
  // "pilotLight"; loading updates the lit flag and the light.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

private:
  const StreetLampType *LampType() const;
  void UpdateLightAndState(const Matrix4P &transform);

  LightState _lightState = LSAuto;
  bool _pilotLight = true;
  Ref<LightReflector> _light;
  Vector3P _lightPoint = VZero;
};
