#pragma once
// Entity types: the configuration-loaded, shared description of a kind of
// entity (its model, hit points, animations, animation sources, proxies and
// state machines), and the plain and internal type classes.
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Memory/frameStore.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Animation/animationSource.hpp"
#include "lib/Entities/destructionEffectsConfig.hpp"
#include "lib/Buildings/fsmEntity.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectDestroyAnim.hpp"
#include "lib/Entities/proxyObjectTyped.hpp"
#include "lib/Animation/sectionAnimation.hpp"
#include "lib/Entities/woundInfo.hpp"

// The importance a simulation step runs with: 0 full detail with collision
// resolution, 1 the step accepted without resolution, 2 and above neither.
using SimulationImportance = int32_t;

class EntityType;
class Entity;
class EntityAI;
class DestructionEffects;

// One entry of a type's class "HitPoints": the entry's class name, its armor
// (the entry's "armor" times the type's armor) and what the entry names.
struct HitPoint {
  // The burning and exploding effects of the hit point destroyed on the
  // entity; none when the entry declares none or the entity's model has no
  // hit-points level above level 0.
  Ref<DestructionEffects> CreateHitEffects(Entity *entity, EntityAI *killer) const;

  RString name;
  int selection = -1;
  float armor = 10.0f;
  float invArmor = 0.1f;
  float passThrough = 1.0f;
  int material = -1;
  // The compiled "depends" over "Total" and the type's hit point names;
  // hasDependency false when there is none or it did not compile.
  ExpressionCode dependency;
  bool hasDependency = false;
  // The geometry level's convex components named by "convexComponent".
  AutoArray<int> convexComponents;
  // The classes of the entry's own "DestructionEffects".
  AutoArray<DestructionEffectRecord> destructionEffects;
  // The wound textures of the entry's selection.
  WoundTextureSelections woundTextures;
};

// One pair of "animateTextures": the animated selection and its speed
// (1/period, 0 for a period not above 0).
class EntityAnimatedTexture : public RefCount {
public:
  EntityAnimatedTexture();
  ~EntityAnimatedTexture() override;
  AnimationAnimatedTexture texture;
  float speed = 0;
};

// The class name of a proxy's type: "Proxy" and the part of the proxy's
// model name after its last backslash.
RString ProxyClassName(const char *proxyModelName);

// The configuration-loaded, shared description of a kind of entity. Types are
// counted; the vehicle type bank finds them by (class name, shape name) and
// caches the released ones (its node is the frame-store link).
// Member access on a configuration class: a missing member reports
// "No entry '%s'." and reads as 0 or the empty string.
RString MemberText(const ParamEntryPtr &cls, const char *name);
int MemberInt(const ParamEntryPtr &cls, const char *name);
float MemberFloat(const ParamEntryPtr &cls, const char *name);

class EntityType : public TaskEnabledRemoveLLinks,
                   public LODShapeLoadHandler,
                   public LinkBidirWithFrameStoreT<FrameStoreTraits>,
                   public AnimatedType {
public:
  // A type of no configuration class and no model; derived types and tests
  // set it up through Load or InitInternal.
  EntityType() = default;
  // From a configuration class: name and class taken, scope 0, no model.
  explicit EntityType(const ParamEntryPtr &cls);
  // From a model (may be null): scope 1, reversed, one shape reference.
  explicit EntityType(LODShapeWithShadow *shape);
  ~EntityType() override;
  EntityType(const EntityType &) = delete;
  EntityType &operator=(const EntityType &) = delete;

  // The last release hands the type back to the bank (cached or deleted).
  void OnUnused() const override;

  virtual void Load(const ParamEntryPtr &cls, const char *shapeName);
  // Set-up of the internal types ("#name").
  void InitInternal(const char *name, const char *shapeName);

  virtual float GetArmor() const { return 1.0f; }
  virtual bool IsPerson() const { return false; }
  // The size of the type's features; the caller passes its own record,
  // whose second value a type may weigh (buildings with lights do).
  virtual float GetFeatureSize(const Vector3P &record) const { return _featureSize; }
  // The typed objects of the model's proxies: count of a level (0 beyond
  // the built levels), the object of an entry (null when it has none) and
  // the bone of the proxy in the loaded level (-1 when none).
  virtual int GetProxyCount(int level) const;
  virtual Object *GetProxy(int level, int index) const;
  virtual int GetProxyBone(int level, int index) const;
  // Whether the proxies of an object of the type (at its scale) are drawn;
  // always for the base type.
  virtual bool CanDrawProxies(int a, float scale, int b) const { return true; }
  // Builds the typed proxy objects of a model level once it is loaded, and
  // drops them when it unloads.
  void InitLevelProxyObjects(int level);
  // Empties the proxy entries and sizes them for the model's levels.
  void ResetProxyObjects(const LODShape *model);
  void DeinitLevelProxyObjects(int level);
  virtual int GetWeaponProxyKind() const { return -1; }
  // Asks for the models of the proxies of the model's level: each proxy
  // class's type preloads its model, else the shape bank preloads the
  // proxy's model; true when all are ready.
  virtual bool InitLevelProxies(int priority, LODShape *model, int level);
  virtual void InitShape();
  virtual void DeinitShape();
  // Bytes the bank's cache accounts for the type.
  virtual size_t GetMemorySize() const { return sizeof(EntityType); }
  // Whether a static entity of the type must exist as an entity: either
  // part answering yes is enough.
  virtual bool NeedsEntity() const { return NeedsSimulationFirst() || NeedsSimulationSecond(); }
  virtual bool NeedsSimulationFirst() const { return true; }
  virtual bool NeedsSimulationSecond() const { return true; }
  // True for the type classes that cannot be instanced (EntityType itself).
  virtual bool IsAbstract() const { return true; }
  // True for the door type, whose entities are doors whatever vehicle
  // simulation the class names.
  virtual bool IsDoorType() const { return false; }
  // True for the generic base types; the vehicle kinds with types of their
  // own (airplanes, birds) answer false.
  virtual bool IsGenericType() const { return true; }
  // The fly-by sound of a shot of the type for a random number in 0..1; the
  // empty sound (EmptySoundPars) but for ammunition.
  virtual const SoundPars &GetBulletFlySound(float random) const;
  // The sound of the type flying past the camera for a random value in
  // [0, 1): the ammunition's bullet fly sound, empty for other types until
  // they have one.
  virtual const SoundPars &GetFlyBySound(float random) const { return GetBulletFlySound(random); }
  virtual void CheckSkeleton();
  // The function lookups (condition, enter, exit) the state machines of the
  // type bind to; those of Entity.
  virtual FSMEntityConditionLookup GetFSMConditionLookup() const;
  virtual FSMEntityActionLookup GetFSMEnterLookup() const;
  virtual FSMEntityActionLookup GetFSMExitLookup() const;
  FSMEntityLookups GetFSMLookups() const {
    return FSMEntityLookups{GetFSMConditionLookup(), GetFSMEnterLookup(), GetFSMExitLookup()};
  }
  // Bind and unbind the model data of one loaded level.
  virtual void InitShapeLevel(int level);
  virtual void DeinitShapeLevel(int level);

  // The model's load handler: model data follows the model and its levels.
  void LODShapeLoaded(LODShape *shape) override;
  void LODShapeUnloaded(LODShape *shape) override;
  void ShapeLoaded(LODShape *shape, int level) override;
  void ShapeUnloaded(LODShape *shape, int level) override;
  bool PrepareProxiesForDrawing(LODShape *shape, int level, const void *proxies, int count, bool wait) override;

  // Users of the model: the first loads it and builds the model data, the
  // last lets it go.
  void ShapeAddRef();
  void ShapeRelease();
  void SetShape(LODShapeWithShadow *shape);
  // True when the model is ready (a type without a model path always is).
  bool PreloadShape(int priority = 100);
  // The same, and the model level the scene needs at the squared distance
  // (nothing for level 127) must be loaded with its textures ready.
  bool PreloadShape(int priority, float distance2);
  // Requires, for each typed proxy of the level that has an object, the
  // level of its model needed at the distance (seen at the object's scale
  // times scale) and, with textures, that level's textures; true when all
  // are ready.
  virtual bool PreloadProxies(int level, float distance2, float scale, bool withTextures) const;

  // The source of an animation by its source name: a class of
  // "AnimationSources", "damage", the time and clock sources, a user source
  // for "user", else a direct source (entitySources.cpp).
  Ref<AnimationSource> CreateAnimationSource(const AnimationType *animation, const char *source) override;
  // The source a class of "AnimationSources" defines: a hit source for the
  // "source" "hit"; derived types know more.
  virtual Ref<AnimationSource> CreateAnimationSource(const AnimationType *animation, const ParamEntryPtr &cls);
  // The direct source of a name (the one of the type's sources with a
  // phase slot and that name, else a new one on the next slot); for no name
  // a new one named "User%d" after its slot.
  Ref<AnimationSource> GetDirectSource(const char *name);
  // A user source of the name on the next phase slot, moving at
  // 1/"animPeriod" of the class (1 when missing or not above 0) from its
  // "initPhase" (0 when missing); neither key is reported when missing.
  Ref<AnimationSource> CreateUserSource(const RStringB &name, const ParamEntryPtr &cls);

  // Set by the step that ends the load of every type (FinishLoad).
  bool IsTypeLoaded() const { return _typeLoaded; }

  int FindHitPoint(const char *name) const;
  // Appends a hit point of the name with the armor after those of
  // "HitPoints": its selection is looked up in the model's hit-points level.
  // Answers its index.
  int AddHitPoint(const char *name, float armor);
  // Appends a hit point read from a class as "HitPoints" entries are read
  // (its "armor" times the armor given), without a dependency; answers its
  // index. CompactHitPoints trims the list after a series of additions.
  int AddHitPoint(const ParamEntryPtr &cls, float armor);
  void CompactHitPoints() { _hitPoints.Realloc(_hitPoints.Size()); }
  // The model the model data is built for: the held model, else the one a
  // load-handler call is made for.
  LODShape *ModelInUse() const;
  bool IsKindOf(const EntityType *type) const;
  bool IsKindOf(const char *name) const;

  const RString &GetName() const { return _name; }
  const RString &GetShapeKey() const { return _shapeKey; }
  const RString &GetShapeName() const { return _shapeName; }
  const RString &GetSimName() const { return _simName; }
  const ParamEntryPtr &GetParamEntry() const { return _par; }
  bool HasParamEntry() const { return _par.GetPointer() != nullptr; }
  EntityType *GetParentType() const { return _parentType; }
  LODShapeWithShadow *GetShape() const;
  // The plane the model rests on: through its three lowest geometry points,
  // the normal upwards; the level ground (normal up through the origin)
  // without a geometry level of three points.
  Plane MeasureGearContactPlane() const;
  int GetShapeRefCount() const { return _shapeRef; }
  int GetScope() const { return _scope; }
  bool IsReversed() const { return _reversed; }
  bool HasShadow() const { return _shadow; }
  int GetAnimated() const { return _animated; }
  // The model must have a skeleton: CheckSkeleton reports one without.
  void RequireSkeleton() { _animated = 2; }
  int GetPlacement() const { return _placement; }
  float GetInvArmorStructural() const { return _invArmorStructural; }
  const AutoArray<HitPoint> &GetHitPoints() const { return _hitPoints; }
  const AutoArray<DestructionEffectRecord> &GetDestructionEffects() const { return _destructionEffects; }
  bool HasDestructionEffects() const { return _hasDestructionEffects; }
  ObjectDestroyAnim *GetDestroyAnim() const { return _destroyAnim; }
  // The per-level proxy entries; null until a level's proxies are built.
  ProxyObjectTypedBuffer *GetProxyObjects() const { return _proxyObjects; }
  const RefArray<EntityAnimatedTexture> &GetAnimatedTextures() const { return _animatedTextures; }
  const AnimationHolder &GetAnimations() const { return _animations; }
  const AnimationSourceArray &GetAnimationSources() const { return _animSources; }
  // The phase slots an entity of the type keeps (one per user or direct
  // animation source).
  int GetPhaseSlotCount() const { return _nUserSources; }
  WoundInfo *GetWoundInfo() const { return _woundInfo; }
  // The near and far supersonic cracks of a shot of the type; without a file
  // but for ammunition.
  const SoundPars &GetSupersonicCrackNear() const { return _supersonicCrackNear; }
  const SoundPars &GetSupersonicCrackFar() const { return _supersonicCrackFar; }
  int GetBoundingSelection() const { return _boundingSelection; }
  const RefArray<FSMEntityType> &GetStateMachines() const { return _stateMachines; }
  // The model the load handler is registered on (may outlive GetShape).
  LODShape *GetShapeWithHandler() const { return _shapeWithHandler.GetLink(); }

protected:
  // The step that ends every type's load, with the class it was loaded
  // from: the type counts as loaded from here on.
  void FinishLoad(const ParamEntryPtr &cls);
  void SetDefaults();
  void LoadHitPoints(LODShape *model);
  // Registers the handler on the model (taking its animation mode first).
  void RegisterLoadHandler(LODShape *model);
  // Asks for the model of one proxy; true when it is ready.
  static bool PreloadProxyModel(int priority, const ProxyObject &proxy);
  // Asks for the model and the models of its loaded levels' proxies; model
  // is the model once it is there.
  bool PreloadModel(int priority, Ref<LODShapeWithShadow> &model);
  // The level the scene needs of the model at the squared distance loaded,
  // and with textures its textures ready; true also when none is needed.
  static bool PreloadLevelWithTextures(LODShape *model, float distance2, bool withTextures);
  friend class EntityTypeHandlerCall;

  int _shapeRef = 0;
  bool _typeLoaded = false;
  Ref<LODShapeWithShadow> _shape;
  RString _name;
  RString _shapeKey;
  RString _shapeName;
  LLink<LODShape> _shapeWithHandler;
  // The model a handler call runs for while the type holds none.
  LODShape *_modelInCall = nullptr;
  // The binding of the model's skeleton held while the handler is registered.
  Skeleton *_boundSkeleton = nullptr;
  // Set while the proxies of the model are asked for.
  bool _preloadingProxies = false;
  ParamEntryPtr _par;
  Ref<EntityType> _parentType;
  float _accuracy = 1.0f;
  bool _reversed = false;
  bool _shadow = true;
  bool _autocenter = true;
  bool _useRoadwayForVehicles = false;
  uint8_t _animated = 1;
  uint8_t _placement = 0;
  RString _simName;
  int _scope = 0;
  RefArray<EntityAnimatedTexture> _animatedTextures;
  AnimationHolder _animations;
  AnimationSourceArray _animSources;
  int _nUserSources = 0;
  Ref<ObjectDestroyAnim> _destroyAnim;
  AutoArray<DestructionEffectRecord> _destructionEffects;
  bool _hasDestructionEffects = false;
  float _invArmorStructural = 1.0f;
  float _featureSize = 0.0f;
  Ref<WoundInfo> _woundInfo;
  AutoArray<HitPoint> _hitPoints;
  int _boundingSelection = -1;
  Ref<ProxyObjectTypedBuffer> _proxyObjects;
  RefArray<FSMEntityType> _stateMachines;
  // Filled by the ammunition types only.
  SoundPars _supersonicCrackNear, _supersonicCrackFar;
};

// A type that can be instanced whatever its "scope".
class EntityPlainType : public EntityType {
public:
  explicit EntityPlainType(const ParamEntryPtr &cls) : EntityType(cls) { _scope = 1; }
  explicit EntityPlainType(LODShapeWithShadow *shape) : EntityType(shape) {}
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  bool IsAbstract() const override { return false; }
  size_t GetMemorySize() const override { return sizeof(*this); }
};

// A plain type whose levels have no proxies.
class EntityPlainTypeNoProxy : public EntityPlainType {
public:
  using EntityPlainType::EntityPlainType;
  Object *GetProxy(int level, int index) const override;
  int GetProxyBone(int level, int index) const override;
  size_t GetMemorySize() const override { return sizeof(*this); }
};

// The types of names beginning with '#': no class, no model.
class EntityInternalType : public EntityType {
public:
  EntityInternalType() = default;
  bool IsAbstract() const override { return false; }
  size_t GetMemorySize() const override { return sizeof(*this); }
};
