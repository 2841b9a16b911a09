#pragma once
// Ammunition types (classes of CfgAmmo): damage, flight, guidance, tracer,
// effect and sound values of every kind of projectile; and the hit
// information the impact code reads.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/effectValues.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Entities/soundProbab.hpp"
#include "lib/Entities/vehicleTypes.hpp"

// The projectile kind of an ammunition type, from its "simulation".
enum AmmoSimulation : int32_t {
  AmmoNone,
  AmmoShotShell,
  AmmoShotMissile,
  // A second guided kind the loader never produces ("shotRocket" loads as
  // a missile).
  AmmoShotRocket,
  AmmoShotBullet,
  AmmoShotIlluminating,
  AmmoShotSmoke,
  AmmoShotTimeBomb,
  AmmoShotPipeBomb,
  AmmoShotMine,
  AmmoShotStroke,
  AmmoShotLaser,
};

// The index of an ammunition's hit sound list: the surface's hit sound kind
// (HitSound) for 0..13, then metal, metal plate and the fly-by sounds.
enum HitSoundMaterial : int32_t {
  HitMaterialDefault,
  HitMaterialGroundSoft,
  HitMaterialGroundHard,
  HitMaterialMan,
  HitMaterialArmor,
  HitMaterialIron,
  HitMaterialBuilding,
  HitMaterialFoliage,
  HitMaterialWood,
  HitMaterialGlass,
  HitMaterialGlassArmored,
  HitMaterialConcrete,
  HitMaterialPlastic,
  HitMaterialRubber,
  HitMaterialMetal,
  HitMaterialMetalplate,
  HitMaterialBulletFly,
  HitMaterialCount
};


// The type of a projectile, loaded from a class of CfgAmmo: damage, flight,
// guidance, tracer, effect and sound values. While its model data is built
// it holds the type of its ejected cartridge (with one model reference on
// it) and the model shown for the projectile.
class AmmoType : public EntityType {
public:
  // The configuration key of each hit sound list, by HitSoundMaterial.
  static const char *const HitSoundKeys[HitMaterialCount];
  static constexpr const char *DefaultHitEffects = "ImpactEffectsSmall";

  AmmoType() = default;
  // Every added member empty: null references, empty texts and lists,
  // sounds without a file.
  explicit AmmoType(const ParamEntryPtr &cls) : EntityType(cls) {}
  ~AmmoType() override;
  // The entity type's entries, then the values below (a missing required
  // key is reported and reads 0, false or ""; optional keys fall back to
  // their defaults).
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  // The entity type's model data, then the cartridge type (only an AI type
  // is kept) and the projectile's model.
  void InitShape() override;
  // Gives back the cartridge type's model reference and the projectile's
  // model, then the entity type's model data.
  void DeinitShape() override;
  // Ammunition types can be instanced.
  bool IsAbstract() const override { return false; }
  // A pick from the "bulletFly" sounds.
  const SoundPars &GetBulletFlySound(float random) const override;
  size_t GetMemorySize() const override { return sizeof(*this); }

  // The effects class of "HitEffects" for the surface name (case ignored);
  // "ImpactEffectsSmall" when the surface has none.
  RString GetHitEffects(const RString &surface) const;
  // The hit sound list of a HitSoundMaterial index; empty for any other.
  const SoundProbabList &GetHitSounds(int material) const;
  // Null unless the model data is built.
  EntityAIType *GetCartridge() const { return _cartridge; }
  LODShapeWithShadow *GetProxyShape() const { return _proxyShape; }
  // The object the fire effects of the ammunition are shown with; none
  // unless one is bound.
  const Entity *GetEffectObject() const { return _effectObject; }
  void SetEffectObject(Entity *object) { _effectObject = object; }

  float hit = 0;
  float indirectHit = 0;
  float indirectHitRange = 0;
  float maxControlRange = 0;
  float maneuvrability = 0;
  float trackOversteer = 0;
  float trackLead = 0;
  float initTime = 0;
  float thrustTime = 0;
  float thrust = 0;
  float sideAirFriction = 0;
  // Not above 0 in the class: never.
  float explosionTime = 0;
  float fuseDistance = 0;
  float cost = 0;
  float maxSpeed = 0;
  float simulationStep = 0;
  bool irLock = false;
  bool laserLock = false;
  bool airLock = false;
  bool manualControl = false;
  float explosive = 0;
  float caliber = 0;
  // The sine of the class's angle in degrees when that is above 0.
  float deflecting = 0;
  // Negative in the class: unlimited.
  float timeToLive = 0;
  float airFriction = 0;
  float coefGravity = 0;
  // The square of "typicalSpeed".
  float typicalSpeed2 = 0;
  AmmoSimulation simulation = AmmoNone;
  PackedColor tracerColor;
  PackedColor tracerColorR;
  float audibleFire = 0;
  float visibleFire = 0;
  float visibleFireTime = 0;
  SoundProbabList hitSounds[HitMaterialCount];
  SoundPars soundFly;
  SoundPars soundEngine;
  RString defaultMagazine;
  RString explosionEffects;
  RString craterEffects;
  // The (surface name, effects class) pairs of "HitEffects", in entry order.
  struct HitEffect {
    RString surface;
    RString effects;
  };
  AutoArray<HitEffect> hitEffects;
  RString effectsMissile;
  RString effectsSmoke;
  float tracerScale = 0;
  float tracerStartTime = 0;
  float tracerEndTime = 0;
  bool nvgOnly = false;
  float whistleDist = 0;
  int whistleOnFire = 0;

private:
  void ReleaseCartridge();

  Ref<EntityAIType> _cartridge;
  Ref<LODShapeWithShadow> _proxyShape;
  Ref<Entity> _effectObject;
};

// What a hit was (one record, also named HitInfo): the ammunition's damage values (0 without one), where it
// hit, the normal of the hit surface, the shot's velocity and the velocity
// of what was hit.
struct ShotHitInfo {
  ShotHitInfo(const AmmoType *ammo, const Vector3P &position, const Vector3P &surfaceNormal, const Vector3P &velocity,
          const Vector3P &objectVelocity);

  float hit = 0;
  float indirectHit = 0;
  float indirectHitRange = 0;
  float explosive = 0;
  Ref<const AmmoType> ammo;
  Vector3P position;
  Vector3P surfaceNormal;
  Vector3P velocity;
  Vector3P objectVelocity;
};
using HitInfo = ShotHitInfo;


// The effect values (kind 0) of craters and hit marks: the surface normal,
// the incoming and outgoing speeds and directions; the first five values
// unset (a quiet NaN).
EffectValueContext HitEffectValues(const ShotHitInfo &info);
