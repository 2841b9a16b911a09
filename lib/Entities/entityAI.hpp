#pragma once
// Entities driven by an AI type, and persons among them: what the
// collision queries ask of them so far.
#include <cstdint>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/reflectors.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/World/soundSystem.hpp"

class Action;
class AIBrain;
class Person;
class Texture;
struct UIAction;

// The class token of EntityAI and of Person.
extern const ObjectClassToken EntityAIClassToken;
extern const ObjectClassToken PersonClassToken;

// An entity built on an AI type.
class EntityAI : public Entity {
public:
  // The side of a destroyed entity: civilian.
  static constexpr int SideCivilian = 3;

  EntityAI(LODShapeWithShadow *shape, EntityAIType *type, const CreateObjectId &id) : Entity(shape, type, id) {}
  // On the type's model, with no object id. fullCreate asks for the whole
  // entity (its equipment, once entities carry any); it is kept.
  EntityAI(EntityAIType *type, bool fullCreate);
  bool IsKindOf(const ObjectClassToken &token) const override;
  size_t GetClassSize() const override { return sizeof(EntityAI); }
  // The message types: create 65, update 91, position 67, damage 121; the
  // entity's answer for the other classes.
  int32_t GetNMType(int32_t messageClass) const override;
  // The entity's step.
  void Simulate(float deltaT, SimulationImportance precision) override { Entity::Simulate(deltaT, precision); }
  // The step of the flag the entity shows: while HasFlag gives a texture,
  // the flag of the first flag proxy of the model's level 0 is made on
  // first use and waves at the proxy's place with the entity's speed; it
  // is let go when HasFlag gives nothing.
  virtual void SimulateFlag(float deltaT, SimulationImportance precision);
  // Whether the player controls the entity: it is the world's player.
  virtual bool IsPlayerControlled() const;
  // Two answers taken from the entity's commander: a value (0 without a
  // commander) and a yes/no (no without one).
  virtual float CommanderValue() const { return 0.0f; }
  virtual bool CommanderTest() const { return CommanderBrain() != nullptr; }
  // Whether the entity was made with full creation.
  bool IsFullyCreated() const { return _fullCreate; }

  // Collisions with this entity are ignored by the vehicle queries.
  bool IsCollisionOff() const { return _collisionOff; }
  void SetCollisionOff(bool off) { _collisionOff = off; }
  // Dead, or total damage at least 1.
  bool IsDestroyedAI() const { return IsDestroyed() || _dead; }
  void SetDead(bool dead) { _dead = dead; }
  // The side the entity is seen under: civilian once destroyed.
  int GetTargetSide() const { return IsDestroyedAI() ? SideCivilian : _side; }
  void SetSide(int side) { _side = side; }
  // The mission's variable name of the entity.
  void SetVarName(RString name) override { _varName = name; }
  RString GetVarName() const override { return _varName; }
  // Carries out an in-game action for a unit and answers whether it was
  // carried out; the base does nothing and answers true.
  virtual bool PerformAction(Action *action, AIBrain *unit) { return true; }
  // Brings the entity back to its state at mission start: no longer dead.
  virtual void ResetStatus() { _dead = false; }
  // Whether the entity is heavy (buildings); no.
  virtual bool IsHeavy() const { return false; }

  // ---- views ----
  // The driver's view (index 0) from the type's "ViewPilot"; the other
  // views as any object's.
  void GetInitAngles(int view, float &heading, float &dive, float &fov) const override;
  void LimitView(int view, float &heading, float &dive, float &fov) const override;

  // ---- in-game actions ----
  // Whether the entity can carry out an action of the type (a UIActionType)
  // for the unit, asked before performing it. The base knows no action: it
  // reports "Unknown action %s" with the type's name and answers false.
  virtual bool CheckAction(int32_t actionType, AIBrain *unit) const;
  // Appends the actions the entity offers the unit; strict asks for the
  // tests of the action menu (distance, facing). The base offers none.
  virtual void GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict) {}

  // ---- lights and content ----
  // The lights-on flag ("LightOn" sets it, "LightOff" clears it).
  bool IsLightOn() const { return _lightOn; }
  void SetLightOn(bool on) { _lightOn = on; }
  // One slot per reflector definition of the groups, in group order; with a
  // scene each slot gets a new light on the entity (36 degree cone), which
  // the scene lights while the slot holds it.
  void CreateReflectors(const ReflectorGroups &groups);
  // The lights of the reflector groups; a slot is empty without a scene.
  const AutoArray<RefArray<LightReflectorOnVehicle>> &GetReflectors() const { return _reflectors; }
  // What of the entity burns when it is destroyed (fuel and supplies).
  virtual float GetBurnableContent() const { return 0.0f; }
  // The damage reaction; nothing in the base.
  void OnDamaged(EntityAI *killer, float damage, const RString &ammo, bool wasDestroyed) override {}

  // ---- network transfer ----
  // The update message (91) carries the entity's items; the damage
  // message (121) the entity's hit points. Other classes as Entity.
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);

  // ---- flags (flag poles answer them; the base has no flag) ----
  // The side of a flag that belongs to nobody in particular.
  static constexpr int FlagSideUnknown = 4;
  virtual Texture *GetFlagTexture() const { return nullptr; }
  // The texture of the flag the entity shows now; null for none.
  virtual Texture *HasFlag() const { return nullptr; }
  virtual void SetFlagTexture(const RString &name) {}
  virtual Person *GetFlagOwner() const { return nullptr; }
  virtual void SetFlagOwner(Person *person) {}
  virtual int GetFlagSide() const { return FlagSideUnknown; }
  virtual void SetFlagSide(int side) {}
  virtual void CancelTakeFlag() {}
  // The flag entity SimulateFlag keeps; null while none is shown.
  Entity *GetShownFlag() const { return _shownFlag.GetRef(); }

  // Whether the person can take supplies here: at most 40 m from the
  // type's supply point (in world space) and at most the supply radius +
  // 1.2 x the person's radius + 1 from it.
  bool IsInSupplyRange(const Person *person) const;
  // The brain that commands the entity; none yet.
  Object *CommanderBrain() const { return nullptr; }
  // The unit that commands the entity: its own brain (crewed entities
  // answer their commander).
  virtual AIBrain *CommanderUnit() const { return GetBrain(); }

  // ---- threat and fire ----
  // The distance and factor the triggers weigh threats with (the threat
  // query takes the distance squared).
  static constexpr float ThreatDistance = 100.0f, ThreatFactor = 1.0f;
  // How long ago a shot counts as never fired when none was recorded.
  static constexpr float NoShotSeconds = 120.0f;
  // The threat the entity poses (to soft, armoured and air targets) at the
  // squared distance with the weight: its type's, for an entity without a
  // full weapons state; zero without an AI type.
  virtual Vector3P GetThreat(float distance2, float weight) const;
  // When the entity fired its last shot; without a recorded shot, 120 s
  // before now.
  Time GetLastShotTime() const;
  void SetLastShotTime(Time time) {
    _lastShotTime = time;
    _hasShot = true;
  }
  // The brain of the unit that drives the entity; null for none.
  AIBrain *GetBrain() const { return _brain.GetRef(); }
  void SetBrain(AIBrain *brain) { _brain = brain; }

private:
  RString _varName;
  bool _fullCreate = true;
  bool _collisionOff = false;
  bool _dead = false;
  bool _lightOn = false;
  int _side = SideCivilian;
  Ref<AIBrain> _brain;
  Time _lastShotTime;
  bool _hasShot = false;
  // The waving flag of SimulateFlag (a Flag).
  Ref<Entity> _shownFlag;
  AutoArray<RefArray<LightReflectorOnVehicle>> _reflectors;
};

// An AI entity with a crew: the brains of its commander, driver and
// gunner, and its reaction to a hit nearby.
class EntityAIFull : public EntityAI {
public:
  using EntityAI::EntityAI;
  bool IsKindOf(const ObjectClassToken &token) const override;
  size_t GetClassSize() const override { return sizeof(EntityAIFull); }

  // The reaction to a hit of value hit at the position; nothing in the
  // base (soldiers fear it).
  virtual void OnNearImpact(const Vector3P &position, float hit) {}
  // The crew brains; each may be null.
  AIBrain *CommanderUnit() const override { return _commander.GetRef(); }
  AIBrain *DriverBrain() const { return _driver.GetRef(); }
  AIBrain *GunnerBrain() const { return _gunner.GetRef(); }
  void SetCrewBrains(AIBrain *commander, AIBrain *driver, AIBrain *gunner) {
    _commander = commander;
    _driver = driver;
    _gunner = gunner;
  }
  // The commander's ability of the kind; 5 without a commander.
  float GetCommanderAbility(int kind) const { return _commander ? _commander->GetAbility(kind) : 5.0f; }

private:
  Ref<AIBrain> _commander, _driver, _gunner;
};

extern const ObjectClassToken EntityAIFullClassToken;
EntityAIFull *CastToEntityAIFull(Object *object);

// A person: an AI entity with a state value.
class Person : public EntityAI {
public:
  using EntityAI::EntityAI;
  bool IsKindOf(const ObjectClassToken &token) const override;
  size_t GetClassSize() const override { return sizeof(Person); }

  // The person's AI unit (its brain); null for none.
  AIBrain *GetUnit() const { return GetBrain(); }
  void SetUnit(AIBrain *unit) { SetBrain(unit); }
  // The person takes a crew place of the vehicle; the soldiers fill it in.
  virtual void UseAsCrew(Object *vehicle) {}
  // Carries out a user action (an action type on a target); answers
  // whether it was carried out. The soldiers fill it in.
  virtual int PerformUserAction(int actionType, Object *target) { return 0; }

  int GetState() const { return _state; }
  void SetState(int state) { _state = state; }
  // False for a person in state 1 that is not the world's player person.
  bool CanCollide() const;

  // The ladder operations: catch a ladder of the building (at its top or
  // bottom), leave it, and whether the person is on that ladder. Each
  // answers whether it was done; nothing until the soldiers' motion comes.
  virtual bool CatchLadder(Object *building, int ladder, bool top) { return false; }
  virtual bool DropLadder(Object *building, int ladder) { return false; }
  virtual bool IsOnLadder(const Object *building, int ladder) const { return false; }

  // Whether the person is busy with an action of the type (a UIActionType)
  // on the target, or on any target for a null one; never until the
  // soldiers' actions come.
  virtual bool IsActionPending(int32_t actionType, const Object *target = nullptr) const { return false; }

  // Whether the face can speak the sound file (move the lips with it);
  // every face can until faces come.
  virtual bool CanSpeak(const RString &file) const { return true; }
  // The face starts moving with the wave; the wave is recorded (a weak
  // link) until the face animation comes.
  virtual void StartLipSync(AbstractWave *wave, float value) { _lipWave = wave; }
  AbstractWave *GetLipWave() const { return _lipWave.GetLink(); }

  // The flag pole whose flag the person carries; a person carries none
  // (soldiers keep the link).
  virtual EntityAI *GetFlagCarrier() const { return nullptr; }
  virtual void SetFlagCarrier(EntityAI *carrier) {}

private:
  int _state = 0;
  TLink<AbstractWave> _lipWave;
};

EntityAI *CastToEntityAI(Object *object);
const EntityAI *CastToEntityAI(const Object *object);
inline EntityAI *DynCastEntityAI(Object *object) { return CastToEntityAI(object); }
Person *CastToPerson(Object *object);
const Person *CastToPerson(const Object *object);
