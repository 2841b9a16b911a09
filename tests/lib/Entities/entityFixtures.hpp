#pragma once
// Entities as tests build them: a type whose per-type data the test sets
// without a configuration, an entity that opens its protected state, a world
// double that answers the land-square and class queries as the test says,
// and a capture of the frame's lines that keeps the severity of messages.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace entitytest {

// A type without name, configuration or model path (so the bank knows
// nothing of it and deletes it on its last release); the test fills its
// data.
// Its model reference count starts at 1, so the entities' references never
// rebuild (and so clear) the data the test set.
class TestType : public EntityType {
public:
  TestType() {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
  void AddHitPoint(const char *name) {
    HitPoint point;
    point.name = name;
    _hitPoints.Add(std::move(point));
  }
  HitPoint &HitPointAt(int index) { return _hitPoints[index]; }
  void SetWoundInfo(WoundInfo *info) { _woundInfo = info; }
  void AddAnimatedTexture() { _animatedTextures.Add(Ref<EntityAnimatedTexture>(new EntityAnimatedTexture())); }
  void AddSource(AnimationSource *source) { _animSources.Add(Ref<AnimationSource>(source)); }
  void AddAnimation(AnimationType *animation) { _animations.Add(animation); }
  void SetPhaseSlots(int count) { _nUserSources = count; }
  // The sources of the type's animations, made by the type.
  void InitSources() {
    _nUserSources = 0;
    _animSources.Init(*this, _animations);
  }
  void SetBoundingSelection(int selection) { _boundingSelection = selection; }
  void SetPlacement(int placement) { _placement = uint8_t(placement); }
  void SetSimulation(const char *simulation) { _simName = simulation; }
  void SetScope(int scope) { _scope = scope; }
  void AddStateMachine(FSMEntityType *machine) { _stateMachines.Add(Ref<FSMEntityType>(machine)); }
};

// An animation source that counts the entities it set up.
class CountingSource : public AnimationSource {
public:
  void Init(Object *obj) override { inits.push_back(obj); }
  float GetPhase(const Object *) const override { return 0; }
  void SetPhase(Object *, float) override {}
  std::vector<Object *> inits;
};

// An entity whose protected state the tests reach.
class OpenEntity : public Entity {
public:
  OpenEntity(LODShapeWithShadow *shape, EntityType *type, const CreateObjectId &id = CreateObjectId{})
      : Entity(shape, type, id) {}
  void ForceList(EntityList *list) { SetList(list); }
  // Writes the frame without telling the cache.
  void WriteFrameSilently(const Matrix4P &transform) { _transform = transform; }
  void UnlockHierParent() { _hierParent.Unlock(); }
  void LockHierParent() { _hierParent.Lock(); }
  const Vector3P &AttachedOffset() const { return _attachedOffset; }
  int AttachedMemPoint() const { return _attachedMemPointIndex; }
  bool InvTransformDirty() const { return _invTransformDirty; }
  void SetOwnSpeed(const Vector3P &speed) { SetSpeed(speed); }
  int deletes = 0;
  void OnDelete() override {
    ++deletes;
    Entity::OnDelete();
  }
};

// The world as the entity tests need it: the answers of the land-square and
// class queries, and the rectangles it was asked about.
class WorldDouble : public World {
public:
  bool AreObjectListsUsed(int xMin, int xMax, int zMin, int zMax) const override {
    asked.push_back({xMin, xMax, zMin, zMax});
    return listsUsed;
  }
  bool AreObjectListsLoaded(const LandSquareRect &rect) const override {
    loadedAsked.push_back(rect);
    return listsLoaded;
  }
  bool CheckClassAllowed(const ParamEntryPtr &) const override { return classAllowed; }

  bool listsUsed = false, listsLoaded = true, classAllowed = true;
  mutable std::vector<std::vector<int>> asked;
  mutable std::vector<LandSquareRect> loadedAsked;
};

// The world double as GWorld while it lives.
class WorldScope {
public:
  WorldScope() : _previous(GWorld) { GWorld = &world; }
  ~WorldScope() { GWorld = _previous; }
  WorldScope(const WorldScope &) = delete;
  WorldScope &operator=(const WorldScope &) = delete;
  WorldDouble world;

private:
  World *_previous;
};

// The frame's lines, with messages of a severity written "message N: ...".
class EntityLines : public banktest::FrameLines {
public:
  void ErrorMessageLevel(int32_t level, const char *format, va_list args) override {
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    std::string line = "message ";
    line += std::to_string(level);
    line += ": ";
    line += buffer;
    lines.push_back(line);
  }
};

// A global of the world's mission namespace (lower-case name); nil when it
// is not set.
inline GameValue MissionGlobal(World &world, const char *name) {
  GameValue value;
  world.GetMissionNamespace()->VarGet(name, value);
  return value;
}
// Whether the global is set to something other than nil.
inline bool HasMissionGlobal(World &world, const char *name) {
  GameValue value;
  return world.GetMissionNamespace()->VarGet(name, value) && !value.IsNil();
}
// The object a script value holds; null for a value of another kind.
inline Object *ObjectOf(const GameValue &value) {
  auto *data = dynamic_cast<GameDataObject *>(value.GetData());
  return data ? data->GetObject() : nullptr;
}

// Carries the magazine and adds a slot that holds it with the muzzle, the
// mode and (when given) the weapon; the slot's index.
inline int AddSlot(WeaponsState &state, Magazine *loaded, MuzzleType *muzzle, WeaponModeType *mode,
                   WeaponType *weapon = nullptr) {
  state._magazines.Add(loaded);
  const int index = state._magazineSlots.Size();
  state._magazineSlots.Resize(index + 1);
  MagazineSlot &slot = state._magazineSlots[index];
  if (weapon) slot._weapon = weapon;
  slot._muzzle = muzzle;
  slot._mode = mode;
  slot._magazine = loaded;
  return index;
}

} // namespace entitytest
