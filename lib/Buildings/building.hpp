#pragma once
// Building entities: static map objects of a building type that carry a
// house number, offer the actions of their ladders, answer the path queries
// and swap themselves for a damaged variant once listed hit points are hit
// hard enough. Churches ring their bells by the game clock; fountains play
// a looping sound.
#include <cstdint>

#include "lib/Buildings/buildingType.hpp"
#include "lib/Buildings/soundObject.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Ui/uiActions.hpp"

class AnimationSectionBase;
class PreloadDamagedBuilding;

extern const ObjectClassToken BuildingClassToken;
extern const ObjectClassToken ChurchClassToken;
extern const ObjectClassToken FountainClassToken;

class Building : public EntityAI, public IPaths {
public:
  // The step of a building without reflectors, in seconds.
  static constexpr float SimulationStep = 0.5f;
  // A model heavier than this (kg) makes a heavy building.
  static constexpr float HeavyMass = 10000.0f;
  // The internal type of the preloader.
  static constexpr const char *PreloaderTypeName = "#preloaddamagedbuilding";
  // Ladder ends nearer than this (squared metres) are offered.
  static constexpr float LadderReach2 = 4.0f;

  Building(LODShapeWithShadow *shape, BuildingType *type, const CreateObjectId &id);
  ~Building() override;
  size_t GetClassSize() const override { return sizeof(Building); }
  bool IsKindOf(const ObjectClassToken &token) const override;

  const BuildingType *GetType() const override { return static_cast<const BuildingType *>(Entity::GetType()); }
  const Entity *GetObject() const override { return this; }
  IPaths *GetIPaths() override { return this; }
  using IPaths::GetPosition;
  using Object::GetPosition;

  // The house number: the decimal text of index + 1 (nothing for a negative
  // index).
  void SetHouseNumber(int index);
  const RString &GetHouseNumber() const { return _houseNumber; }
  // The object's drawing, then the house number on the plates of the level.
  void Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
            float distance2, const Matrix4P &transform, SortObject *entry) override;
  // The house number on the plates of the level at the transform.
  void DrawHouseNumbers(int level, const Matrix4P &transform) const;
  // The proxies as a typed object draws them; a type that shows its cargo
  // also shows the cargo on its weapon proxies.
  void DrawProxies(const AnimationContext *context, int level, const Matrix4P &parentTransform,
                   const DrawParameters &dp, SortObject *entry) override;
  // Each proxy of the level whose type simulates "proxyweapon" or
  // "proxysecweapon", in order, shows the next cargo item whose type has a
  // model (the weapons, then the magazines) as a temporary
  // DroppedWeaponObject at the level the scene chooses for the entry's
  // distance; none where the scene chooses no level. Proxies beyond the
  // items stay empty.
  void DrawWeaponCargo(int level, const Matrix4P &parentTransform, SortObject *entry);
  // A building whose drawn cargo changes from frame to frame is never drawn
  // in a shared batch.
  bool CanBeInstanced(int level, float distance2, const DrawParameters &pars) const override;
  bool CanBeInstancedShadow(int level) const override;

  // Hits change nothing of a building beyond its damage.
  void HitBy(DamageResult &result, EntityAI *owner, float amount, const Vector3P &position) override {}
  // The AI entity's effects, then the timed destruction effect starts at
  // once; the object counts as destroyed.
  void DestroyEffects(EntityAI *killer, float damage, float figureA, float figureB) override;
  bool IsHeavy() const override;
  // The AI entity's reset; the preloader and the damaged building go.
  void ResetStatus() override;
  // The object's test, or a damaged building.
  bool MustBeSaved() const override;
  void OnAnimationStarted() override;
  void OnAnimationFinished() override { _animatorRunning = false; }
  bool IsAnimatorRunning() const { return _animatorRunning; }
  // Starts the replacement by the damaged type when a listed hit point is
  // damaged enough.
  void AfterDamage() override;
  // The lights are on while the building stands.
  void Simulate(float deltaT, SimulationImportance precision) override;

  // ---- ladders and actions ----
  // The world position of a ladder's top (or bottom) point of the memory
  // level; the building's position for a ladder or point it lacks.
  Vector3P GetLadderPos(int ladder, bool top) const;
  void GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict) override;
  bool CheckAction(int32_t actionType, AIBrain *unit) const override;
  bool PerformAction(Action *action, AIBrain *unit) override;
  // The door of the named user action: opens it, and whether it is open.
  // Counted; every door counts as open until the buildings' doors
  // animate.
  virtual void OpenDoor(const RString &action) { ++_doorOpenings; }
  virtual bool IsDoorOpen(const RString &action) const { return true; }
  int GetDoorOpenings() const { return _doorOpenings; }

  // The AI entity's state, then "DamagedBuilding" (a reference); a loaded
  // building has no preloader.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // ---- replacement ----
  // Puts the entity of the damaged type in place of the building (the
  // preloader is done with).
  void ReplaceByDamaged(EntityType *damagedType);
  PreloadDamagedBuilding *GetPreloader() const { return _preloader.GetRef(); }
  Object *GetDamagedBuilding() const { return _damagedBuilding.GetRef(); }

protected:
  RString _houseNumber;
  Ref<Object> _damagedBuilding;
  Ref<PreloadDamagedBuilding> _preloader;
  bool _animatorRunning = false;
  int _doorOpenings = 0;
};

class Church : public Building {
public:
  // The step of a church, in seconds.
  static constexpr float ChurchStep = 10.0458f;
  // Seconds between two strokes.
  static constexpr float StrokeInterval = 2.0f;

  Church(LODShapeWithShadow *shape, BuildingType *type, const CreateObjectId &id);
  size_t GetClassSize() const override { return sizeof(Church); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  // Rings the bells.
  void Sound(bool inside, float deltaT) override;
  void ResetStatus() override;

  int GetSmallStrokes() const { return _smallStrokes; }
  int GetLargeStrokes() const { return _largeStrokes; }
  float GetClockOffset() const { return _clockOffset; }
  void SetClockOffset(float offset) { _clockOffset = offset; }

private:
  void Stroke(const char *bell);

  int _smallStrokes = 0;
  int _largeStrokes = 0;
  float _timeToStroke = 0;
  float _clockOffset = 0;
};

class Fountain : public Building {
public:
  Fountain(LODShapeWithShadow *shape, BuildingType *type, const CreateObjectId &id);
  size_t GetClassSize() const override { return sizeof(Fountain); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  // Only the sound object steps.
  void Simulate(float deltaT, SimulationImportance precision) override;
  SoundObject *GetSoundObject() const { return _sound.GetRef(); }

private:
  Ref<SoundObject> _sound;
};

// Waits for the damaged type of a building and its model, then has the
// building replaced. Never saved, never sent.
class PreloadDamagedBuilding : public Entity {
public:
  // The link to the building stays locked while the preloader lives, so
  // the building stays loaded.
  PreloadDamagedBuilding(Building *building, const RString &typeName);
  ~PreloadDamagedBuilding() override;
  size_t GetClassSize() const override { return sizeof(PreloadDamagedBuilding); }
  void Simulate(float deltaT, SimulationImportance precision) override;
  bool MustBeSaved() const override { return false; }
  int32_t GetNMType(int32_t messageClass) const override { return -1; }
  Building *GetBuilding() const { return _building.GetLink(); }
  const RString &GetDamagedTypeName() const { return _typeName; }

private:
  SoftLink<Building> _building;
  RString _typeName;
  Ref<EntityType> _damagedType;
};

// A cargo item shown on a weapon proxy for one frame: the item's model and,
// for a weapon, the weapon type's muzzle-fire selection, whose sections
// the level's animation shows. Not owned.
class DroppedWeaponObject : public Object {
public:
  DroppedWeaponObject(LODShapeWithShadow *model, const AnimationSectionBase *sections);
  size_t GetClassSize() const override { return sizeof(DroppedWeaponObject); }
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;
  void Deanimate(int level, bool skinned) override {}
  int IsAnimated(int level) const override { return _sections ? 1 : 0; }
  bool CanBeInstanced(int level, float distance2, const DrawParameters &pars) const override { return false; }
  const AnimationSectionBase *GetSections() const { return _sections; }

private:
  const AnimationSectionBase *_sections;
};

// A ladder action: the building and the ladder.
class ActionLadder : public Action {
public:
  ActionLadder(UIActionType type, Building *building, int ladder)
      : Action(type, building), _ladder(ladder) {}
  int GetLadder() const { return _ladder; }

private:
  int _ladder;
};

// A ladder action at one end: 0 bottom, 1 top.
class ActionLadderPos : public ActionLadder {
public:
  ActionLadderPos(UIActionType type, Building *building, int ladder, int position)
      : ActionLadder(type, building, ladder), _position(position) {}
  int GetLadderPos() const { return _position; }

private:
  int _position;
};
