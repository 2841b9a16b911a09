#pragma once
// Entities driven by an AI type, and persons among them: what the
// collision queries ask of them so far.
#include <cstdint>
#include <memory>

#include "El/Evaluator/gameState.hpp"
#include "Es/Types/gameTime.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiLocker.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Entities/fireEvaluation.hpp"
#include "lib/Entities/recoilFunction.hpp"
#include "lib/Entities/reflectors.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/visibilityTracker.hpp"
#include "lib/Entities/weaponSlots.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Scene/lightsVisible.hpp"
#include "lib/World/soundSystem.hpp"

class Action;
class ActionTextContext;
struct FireResult;
struct AimPositionData;
class AmmoType;
class AIBrain;
class AIGroup;
class AmmoType;
class Person;
class Texture;
struct UIAction;
class Zoom;
class ViewPars;
class ActionContextBase;
class FlagType;
class ProxyObjectTyped;
struct SensorPos;
class Target;
class TargetList;

namespace EntityAISource {
// Source position of the AI entity's assertions (the source lines are not
// known).
constexpr const char *File = "Lib/vehicleAI";
constexpr int MoveOutSaveLine = 0;
constexpr const char *MoveOutSaveExpression = "_moveOutState!=MOMovingOut";
constexpr int VariablesLine = 0;
constexpr const char *VariablesExpression = "_vars.IsSerializationEnabled()";
// A slot inside the group of slots of one muzzle names another muzzle.
constexpr int ThreatSlotMuzzleLine = 0;
constexpr const char *ThreatSlotMuzzleExpression = "slot._muzzle == muzzle";
// The one-time report of a slot of a muzzle group without a mode, and the
// lines that name what it belongs to.
constexpr const char *SlotWithoutMode = "Error: Slot with muzzle but no mode!";
constexpr const char *SlotWithoutModeWeapon = "  weapon = \"%s\"";
constexpr const char *SlotWithoutModeMuzzle = "  muzzle = \"%s\"";
constexpr const char *SlotWithoutModeMagazine = "  magazine = \"%s\"";
constexpr const char *SlotWithoutModeEntity = "  entity = \"%s\"";
// A class that leaves both aim operations to their defaults (debug builds).
constexpr int AimPairLine = 0;
} // namespace EntityAISource

// A user action a script added to an entity: the menu text, the script run
// with the argument, how the menu shows it, and the condition under which
// it is offered (compiled for the world's evaluator).
struct EntityUserAction : public SerializeClass {
  int32_t id = 0;
  RString text;
  RString script;
  GameValue param;
  float priority = 0;
  bool showWindow = true;
  bool hideOnUse = false;
  int32_t shortcut = -1;
  RString condition;
  GameInstructionList compiledCondition;

  // Compiles the condition in the mission namespace; a condition that does
  // not compile (reported by the evaluator) is dropped, so the action shows
  // as one without condition.
  void CompileCondition();
  // "id", "text", "script", "param" (with the archive's parameters on the
  // global evaluator), "priority", "showWindow", "hideOnUse", "shortcut",
  // "condition"; a first-pass load compiles the condition again.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// An entity collision avoidance handled, kept until the time.
struct AvoidedEntity {
  SoftLink<Object> entity;
  Time until;
};

// What a pilot hands the turn towards the target: its two lateral steering
// values, whether it asks for the turn, and the heading (radians, in the
// entity's frame) the turn writes.
// One axis of an aiming input: the help the aim assistance gives it
// (radians), which the input step adds.
struct AutoAimAxis {
  float autoAim = 0.0f;
};

struct TurnTowardsRequest {
  float lateral[2] = {0.0f, 0.0f};
  bool requested = false;
  float heading = 0.0f;
};

// What a pilot hands the vehicle's simulation each frame: the wanted speed
// (m/s along the heading, negative for reverse), the wanted side speed
// (m/s), the wanted heading and the heading towards the second steering
// point (radians in model space, 0 straight ahead). The caller's two
// requests come with it: the heading turned towards the aim while the
// vehicle stands, and the formation pilot's speed kept to the formation
// place.
struct PilotOutput {
  float speedWanted = 0.0f;
  float sideSpeedWanted = 0.0f;
  float headingWanted = 0.0f;
  float secondHeading = 0.0f;
  bool turnRequested = false;
  bool formationLimitRequested = false;
  // The four values zeroed; the requests stay.
  void Clear() { speedWanted = sideSpeedWanted = headingWanted = secondHeading = 0.0f; }
};

// A debug text of at most 4095 characters, formatted one addition at a
// time into a fixed buffer; an addition that does not fit is cut where the
// buffer ends.
class DebugTextBuffer {
public:
  static constexpr size_t MaxLength = 4095;
  DebugTextBuffer();
  void Append(const char *format, ...) __attribute__((format(printf, 2, 3)));
  RString Text() const { return RString(_text); }
  size_t Length() const { return _used; }

private:
  char _text[MaxLength + 1];
  size_t _used = 0;
};

// The class token of EntityAI and of Person.
extern const ObjectClassToken EntityAIClassToken;
extern const ObjectClassToken PersonClassToken;

// An entity built on an AI type.
// Whether a level of a proxy's model can be drawn at the squared distance:
// loaded (else asked for), with its vertex buffer and textures ready (a
// level the model does not hold needs nothing, a negative one is not
// ready).
bool PrepareDrawnModelLevel(LODShape *model, int level, float distance2);

class EntityAI : public Entity {
public:
  // The side of a destroyed entity: civilian.
  static constexpr int SideCivilian = 3;
  // The side of an entity nobody can tell.
  static constexpr int SideUnknown = 4;

  // The speed limit of a new entity is the type's maximal speed (km/h)
  // times this: twice that speed in m/s.
  static constexpr float LimitSpeedFactor = 2.0f / 3.6f;
  // The temporary speed limit while collision avoidance set none (m/s).
  static constexpr float NoTemporarySpeedLimit = 100000.0f;
  // A new entity counts as last hit this long before its creation.
  static constexpr float LastHitSeconds = 120.0f;

  // The entity on the shape with the type: the members at their starting
  // values, a new AI locker, the type's side as the target side, a copy of
  // the type's hidden-selection textures, and a supply store when the type
  // needs one.
  EntityAI(LODShapeWithShadow *shape, EntityAIType *type, const CreateObjectId &id);
  // On the type's model, with no object id. fullCreate asks for the whole
  // entity (its equipment, once entities carry any); it is kept.
  EntityAI(EntityAIType *type, bool fullCreate);
  // The store lets go of the entity first and the locker's reservations
  // are taken back before the members go.
  ~EntityAI() override;
  bool IsKindOf(const ObjectClassToken &token) const override;
  size_t GetClassSize() const override { return sizeof(EntityAI); }
  // Every constructor takes an AI type: the held type is one (or none).
  const EntityAIType *GetAIType() const { return static_cast<const EntityAIType *>(GetEntityType()); }

  // The saved state (entityAISave.cpp): the entity part, then "type", the
  // state flags, user actions, event handlers, variables, object textures,
  // the supply store with the units it supplies ("SupplyUnits"),
  // "userStopped" and "varName". A reduced archive keeps "type", "isDead",
  // "whenDestroyed", "Supply", "SupplyUnits", "userStopped" and "varName"
  // only.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // The variable name; else the commanding unit's debug name; else the
  // address, "# " and the object's debug name (" REMOTE" for an entity of
  // another machine).
  RString GetDebugName() const override;
  // The entity moves, then the flag it shows and its reflector lights.
  void Move(const Matrix4P &transform) override;
  using Entity::Move;
  // Empties the reflector and marker lights, runs OnCleanUp and takes back
  // the AI locker's reservations.
  void CleanUp() override;
  // The entity's own part of the clean-up; nothing here.
  virtual void OnCleanUp() {}

  // ---- script user actions ----
  // Appends an action with the next id and answers the id; the condition
  // is compiled for the world's evaluator.
  int AddUserAction(const RString &text, const RString &script, const GameValue &param, float priority,
                    bool showWindow, bool hideOnUse, int shortcut, const RString &condition);
  // Removes the action of the id; an unknown id removes nothing.
  void RemoveUserAction(int id);
  const AutoArray<EntityUserAction> &GetUserActions() const { return _userActions; }
  int GetNextUserActionId() const { return _nextUserActionId; }

  // ---- event handlers (one list of texts per entity event) ----
  // Handing a list out for change marks its event in _ownHandlerEvents (the
  // caller may add texts through it).
  AutoArray<RString> &GetEventHandlers(int event) {
    MarkOwnHandlers(event);
    return _eventHandlers[event];
  }
  const AutoArray<RString> &GetEventHandlers(int event) const { return _eventHandlers[event]; }
  AutoArray<RString> *GetEventHandlerList(int event) override {
    MarkOwnHandlers(event);
    return &_eventHandlers[event];
  }
  RString GetDefaultEventHandler(int event) const override;
  // Appends the text to the event's list and answers its index (the
  // list's length before). An event outside the table adds nothing: -1.
  int AddEventHandler(int event, const RString &text);
  // Removes the handler at the index of the event's list; the later ones
  // move down. An index outside the list is the list's own range report
  // ("Array index out of range") and removes nothing.
  void RemoveEventHandler(int event, int index);
  // Whether the event has a handler: an own text, or the type's default
  // text is not empty. The raisers ask it before they build arguments.
  // An event whose bit in _ownHandlerEvents is clear has an empty own list,
  // so the test without handlers reads only the bits and the type's pointer
  // (one cache line of the entity) and the type's text; the text is empty
  // when it has no block or its first byte ends it (what IsEmpty answers).
  // Before that, an event that no entity or type holds (EntityEventHolders),
  // or that only a few other entities hold, has no handler here either, and
  // the entity is not read at all.
  bool HasEventHandler(EntityEvent event) const {
    if (!EntityEventHolders::MayHold(event, this)) return false;
    if ((_ownHandlerEvents >> event & 1u) && _eventHandlers[event].Size() > 0) return true;
    if (!_defaultHandlers) return false;
    const RStringData *text = _defaultHandlers[event].GetRef();
    return text && text->Text()[0] != 0;
  }
  // The raisers: nothing without a handler (the test is inline, so an
  // event without handlers costs the two tests of HasEventHandler), else
  // OnEvent with the arguments [entity, ...] in the order given
  // (entityEvents.cpp).
  // "Init": the entity alone.
  void OnEventThis(EntityEvent event) {
    if (HasEventHandler(event)) RaiseThis(event);
  }
  // "Engine", "Gear", "Fuel": [entity, state].
  void OnEventBool(EntityEvent event, bool value) {
    if (HasEventHandler(event)) RaiseBool(event, value);
  }
  // "LandedTouchDown", "LandedStopped": [entity, number].
  void OnEventNumber(EntityEvent event, float value) {
    if (HasEventHandler(event)) RaiseNumber(event, value);
  }
  // "AnimChanged", "AnimDone", "AnimStateChanged": [entity, move].
  void OnEventText(EntityEvent event, const RString &text) {
    if (HasEventHandler(event)) RaiseText(event, text);
  }
  // "GetIn", "GetOut": [entity, position, unit]; "IncomingMissile":
  // [entity, ammunition, shooter].
  void OnEventTextObject(EntityEvent event, const RString &text, Object *object) {
    if (HasEventHandler(event)) RaiseTextObject(event, text, object);
  }
  // [entity, text, number].
  void OnEventTextNumber(EntityEvent event, const RString &text, float value) {
    if (HasEventHandler(event)) RaiseTextNumber(event, text, value);
  }
  // "Hit": [entity, cause, damage].
  void OnEventObjectNumber(EntityEvent event, Object *object, float value) {
    if (HasEventHandler(event)) RaiseObjectNumber(event, object, value);
  }
  // "Killed": [entity, killer].
  void OnEventObject(EntityEvent event, Object *object) {
    if (HasEventHandler(event)) RaiseObject(event, object);
  }
  // "Dammaged": [entity, the hit point's name, its damage]
  // (GetHitPartDamage); nothing for an index outside the hit points.
  void OnDammagedEvent(int hitIndex);
  // "HandleDamage" of [entity, selection, damage, source, ammunition]: the
  // number the last handler gives; the damage itself for a result that is
  // not a finite number, and without a handler.
  float OnHandleDamageEvent(const RString &selection, float damage, Object *source, const RString &ammo);
  // "HandleHeal" of [entity, healer, value] and "HandleIdentity" of
  // [entity]: true only when the last handler gives the bool true; false
  // without a handler.
  bool OnHandleHealEvent(Object *healer, bool value);
  bool OnHandleIdentityEvent();

  // ---- cargo (the supply store's; nothing without one) ----
  // Whether the cargo holds the weapon; with a counter, the number of its
  // cargo entries.
  virtual bool FindWeapon(const WeaponType *weapon, int *count = nullptr) const {
    return _supply && _supply->FindWeapon(weapon, count);
  }
  virtual Magazine *FindMagazine(int creator, int id) const {
    return _supply ? _supply->FindMagazine(creator, id) : nullptr;
  }
  virtual bool HasMagazine(const Magazine *magazine) const { return _supply && _supply->HasMagazine(magazine); }
  // The public forms (the entity is asserted local): one weapon or one full
  // magazine of the type, unforced, so that an overflow goes to the ground;
  // a magazine only when it has rounds left.
  virtual void AddWeaponCargo(WeaponType *weapon);
  virtual void AddMagazineCargo(MagazineType *type);
  virtual void AddMagazineCargo(Magazine *magazine);
  virtual void RemoveWeaponCargo(const WeaponType *weapon) {
    if (_supply) _supply->RemoveWeaponCargo(weapon);
  }
  virtual void RemoveMagazineCargo(const Magazine *magazine) {
    if (_supply) _supply->RemoveMagazineCargo(magazine);
  }
  // The cargo by index: the supply store's weapons and magazines; 0 and
  // none without a store, none for an index outside the list.
  virtual int GetWeaponCargoSize() const;
  virtual WeaponType *GetWeaponCargo(int index) const;
  virtual int GetMagazineCargoSize() const;
  virtual Magazine *GetMagazineCargo(int index) const;
  // The fullest cargo magazine of the type name with rounds and the count
  // of such; null (and the count untouched) without a supply.
  Magazine *FindSupplyMagazine(const RString &name, int *count) const {
    return _supply ? _supply->FindFullestMagazine(name, count) : nullptr;
  }

  // ---- giving weapons and magazines to a taker (run where the entity is local) ----
  // A taker asks for the weapon, with the magazine room its magazines may
  // fill (the sum of the free 0xF00 and 0xF0 fields, in mask units), or for
  // a magazine of the type; the entity answers, when it agrees, with the
  // taker's ReceiveWeapon or ReceiveMagazine. A taker hands back what it
  // cannot keep. Nothing here: an entity with nothing to give refuses by
  // not answering, and one that keeps nothing lets the returned item go.
  virtual void GiveWeapon(EntityAIFull *taker, const WeaponType *weapon, int room) {}
  virtual void GiveMagazine(EntityAIFull *taker, const MagazineType *type) {}
  virtual void AddBodyWeapon(const WeaponType *weapon) {}
  virtual void AddBodyMagazine(Magazine *magazine) {}

  // Whether a shot of the ammunition can attack this entity; the kinds of
  // entity that can be attacked answer for themselves.
  virtual bool IsAttackableWith(const AmmoType *ammo) const { return false; }

  // Runs once the init statements of the mission (or of a script's
  // processInitCommands) have run for the entity; nothing here.
  virtual void UpdateAfterInit() {}
  // Reloads every weapon at once, as a player's vehicle is at a mission's
  // start; counted until weapons reload as a whole.
  virtual void ReloadAllWeapons() { ++_fullReloads; }
  int GetFullReloads() const { return _fullReloads; }
  // How badly the entity is wounded (a person: the worst damage of its
  // body hit points); 0 for an entity without a brain, and here.
  virtual float GetWoundLevel() const { return 0.0f; }

  // ---- supply requests (entityAISupply.cpp) ----
  // A request to be served by this entity's store with the action
  // (Supply::Start); false without a store or when refused. By a unit: its
  // vehicle, or its person on foot. The store holds the action while it
  // serves; a refused request releases it.
  virtual bool StartSupply(EntityAIFull *who, Action *action);
  virtual bool StartSupply(AIBrain *unit, Action *action);
  virtual void StopSupply();
  // Reserves the store for the entity (null: for none); a change logs
  // "%s Allocated for %s".
  virtual void SetAllocated(EntityAIFull *who);
  // The AI's notices that the unit is being supplied here and that it is
  // done ("%s SupplyStarted for %s", "%s SupplyFinished for %s"). Finished
  // ends the unit's vehicle's reservation ("  patch unalloc"), any
  // reservation once no unit is left ("  %s: hard patch unalloc"), and lets
  // a stopping or stopped driver (states 7, 9) go on when no crew is
  // waiting to get in or out.
  void SupplyStarted(AIBrain *unit);
  void SupplyFinished(AIBrain *unit);
  // SupplyStarted, only while the entity's commanding unit is alive.
  void SupplyStartedIfAlive(AIBrain *unit);
  // Whether the entity is, or carries, the local player's person.
  virtual bool IsOrCarriesPlayer() const;
  // Whether no crew is waiting to get in or out; a crewed vehicle answers
  // from its lists.
  virtual bool IsCrewSettled() const { return true; }
  // The commanding unit's person's need to heal (its total damage); 0
  // without one.
  virtual float NeedsHeal() const;
  // A person's need of magazines; 0 for other entities.
  virtual float NeedsInfantryRearm() const { return 0.0f; }
  // 0..1: the entity's own need of a medic; none here.
  virtual float GetMedicalNeed() const { return 0.0f; }
  // Whether the entity can still walk; always here.
  virtual bool CanWalk() const { return true; }

  // ---- state ----
  Supply *GetSupply() const { return _supply.get(); }
  // Calls the member of the entity's supply with the argument; the default
  // without a supply.
  template <class Result, class Argument>
  Result CallSupply(Result (Supply::*member)(Argument) const, Argument argument, Result fallback) const {
    return _supply ? (_supply.get()->*member)(argument) : fallback;
  }
  template <class Result, class Argument>
  Result CallSupply(Result (Supply::*member)(Argument), Argument argument, Result fallback) {
    return _supply ? (_supply.get()->*member)(argument) : fallback;
  }
  AILocker *GetAILocker() const { return _locker.GetRef(); }
  GameVarSpace &GetVars() { return _vars; }
  GameVarSpace *GetVarSpace() override { return &_vars; }
  const RefArray<Texture> &GetObjectTextures() const { return _objectTextures; }
  // The texture of a hidden selection of the type; an index the type does
  // not have is ignored.
  void SetObjectTexture(int index, Texture *texture);
  float GetLimitSpeed() const { return _limitSpeed; }
  void SetLimitSpeed(float speed) { _limitSpeed = speed; }
  const Vector3P &GetStratGoToPos() const { return _stratGoToPos; }
  void SetStratGoToPos(const Vector3P &position) { _stratGoToPos = position; }
  bool IsDead() const { return _dead; }
  bool IsStopped() const { return _isStopped; }
  void SetStopped(bool stopped) { _isStopped = stopped; }
  bool IsInFormation() const { return _inFormation; }
  void SetInFormation(bool inFormation) { _inFormation = inFormation; }
  bool IsUpsideDown() const { return _isUpsideDown; }
  void SetUpsideDown(bool upsideDown) { _isUpsideDown = upsideDown; }
  bool IsUserStopped() const { return _userStopped; }
  void SetUserStopped(bool stopped) { _userStopped = stopped; }
  bool IsDamageAllowed() const { return _allowDamage; }
  void SetAllowDamage(bool allow) { _allowDamage = allow; }
  // The entity's column of the world's sensor matrix; -1 for none.
  int GetSensorColID() const { return _sensorColID; }
  void SetSensorColID(int column) { _sensorColID = column; }
  // The sensor matrix's record of the entity: its position here (persons
  // add their posture), and how much changed since such a record: the
  // distance moved plus the change of the record's other values. The
  // matrix compares records, so a kind puts what changes how well it is
  // seen into its record.
  virtual void StoreVisibilityPos(SensorPos &record) const;
  virtual float GetVisibilityChange(const SensorPos &record) const;
  // Whether the entity has a weapon with a magazine; none here.
  virtual bool HasWeapons() const { return false; }
  // The instruments the camera's entity shows its viewer (the person of the
  // camera brain, may be null) in the camera type; nothing here.
  virtual void DrawInstruments(Person *person, int cameraType) {}
  Time GetWhenDestroyed() const { return _whenDestroyed; }
  void SetWhenDestroyed(Time time) { _whenDestroyed = time; }
  Time GetCreationTime() const { return _creationTime; }
  Time GetLastHitTime() const { return _lastHitTime; }
  float GetTemporarySpeedLimit() const { return _tempSpeedLimit; }
  Time GetTemporarySpeedLimitEnd() const { return _tempSpeedLimitEnd; }
  // ---- rules for vehicles that drive themselves (entityAIPilots.cpp) ----
  // The driver brain is asked for a new path, unless its path was found
  // less than 5 s ago or a search is under way; nothing without a driver.
  void RequestNewPath();
  // The unit's speed limits applied to a wanted speed (m/s) and heading
  // change of the step: the entity's temporary limit while it holds, then
  // the driver brain's limit when it has one. The magnitude is limited and
  // the sign kept; the heading change is kept.
  void ApplySpeedLimits(float deltaT, float &speedWanted, float &headingChange) const;
  // The three contact flags of the entity part (land, object, water).
  void SetContacts(bool land, bool object, bool water) {
    _landContact = land;
    _objectContact = object;
    _waterContact = water;
  }
  // The message types: create 65, update 91, position 67, damage 121; the
  // entity's answer for the other classes.
  int32_t GetNMType(int32_t messageClass) const override;
  // The entity's step (entityAISimulate.cpp): the supply, the ground
  // lock, the lateral path offset, the weapons, the marker lights and the
  // reflectors, then the entity's base step.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // The step of the flag the entity carries, then the attached objects'
  // step (entityAIFlag.cpp). While HasFlag gives a texture, the world
  // makes the flag from the first flag proxy of the model's last graphical
  // level (the proxy type's class and the proxy's name) on first use; it
  // waves at the proxy's animated place, blended upright, with the speed
  // the proxy moved at. It is let go when HasFlag gives nothing. A proxy
  // type that makes no Flag logs "No flag - ..." on every step.
  virtual void SimulateFlag(float deltaT, SimulationImportance precision);
  // Draws the carried flag, while it is shown, at the level's first "flag"
  // proxy with the entity's flag texture; then the typed object's proxies.
  void DrawProxies(const AnimationContext *context, int level, const Matrix4P &parentTransform,
                   const DrawParameters &dp, SortObject *entry) override;
  // Whether the levels of the level's "alwaysshow" proxies (and "flag"
  // proxies while a flag is shown) at the squared distance are ready;
  // each one not ready is asked for.
  bool PrepareProxies(int level, const Matrix4P &transform, float distance2) const override;
  // The typed object's sum over the "alwaysshow" proxies only (the name
  // compared with its case).
  int GetProxyComplexity(int level, const Matrix4P &transform, float distance2) const override;
  // Whether the player controls the entity: it is the world's player.
  virtual bool IsPlayerControlled() const;
  // Two answers taken from the entity's commander: a value (0 without a
  // commander) and a yes/no (no without one).
  virtual float CommanderValue() const;
  virtual bool CommanderTest() const;
  // Whether the entity was made with full creation.
  bool IsFullyCreated() const { return _fullCreate; }

  // Collisions with this entity are ignored by the vehicle queries.
  bool IsCollisionOff() const { return _collisionOff; }
  void SetCollisionOff(bool off) { _collisionOff = off; }
  // Dead, or total damage at least 1.
  bool IsDestroyedAI() const { return IsDestroyed() || _dead; }
  bool IsDamageDestroyed() const { return IsDestroyedAI(); }
  void SetDead(bool dead) { _dead = dead; }
  // The second disabled flag: an entity that is disabled cannot be used
  // (entered, driven) though it is not dead.
  bool IsDisabled() const { return _disabled; }
  void SetDisabled(bool disabled) { _disabled = disabled; }
  // The two resets a crewed vehicle runs on its loaded crew in the second
  // loading pass: one per-entity flag cleared, and the marker value of
  // every avoided-entity entry set to 0.
  void ClearLoadedFlag() { _auxFlag = false; }
  void ResetAvoidedMarkers() {
    for (int i = 0; i < _avoided.Size(); ++i) _avoided[i].until = Time(0);
  }
  // The side the entity is seen under: civilian once destroyed.
  virtual int GetTargetSide() const { return IsDestroyedAI() ? SideCivilian : _targetSide; }
  void SetSide(int side) { _targetSide = side; }
  // The mission's variable name of the entity.
  void SetVarName(RString name) override { _varName = name; }
  RString GetVarName() const override { return _varName; }
  // Carries out an in-game action for the unit and answers whether it was
  // carried out (entityAIActions.cpp): the lights, the get-in family and
  // healing through the person's own handling or the entity's operations,
  // script and type user actions. An action the entity does not know (or
  // a user action it does not have) is reported as "%s (%s): Unknown
  // action %s, target %s" and answers false.
  virtual bool PerformAction(Action *action, AIBrain *unit);
  // Has the action perform itself with the brain (Action::Process).
  virtual bool PerformActionWith(Action *action, AIBrain *brain);
  // Brings the entity back to its state at mission start: a supply store
  // again when the type needs one, no longer dead nor destroyed, no sensor
  // column, no event handlers and no user actions.
  virtual void ResetStatus();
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
  // Appends the actions the entity offers the unit (entityAIActions.cpp):
  // its script user actions, the type's user actions, the lights for its
  // driver; unless destroyed, the supply store's actions and, for an
  // attendant or a wounded commander, "HealSoldier" and "FirstAid".
  // strict asks for the tests of the action menu (distance, facing); now
  // is kept for the kinds that offer actions only at once.
  virtual void GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict);
  // The entity, as the unit's person, begins the action it chose: the base
  // runs it at once (Action::Process); nothing without an action.
  virtual void StartAction(Action *action, AIBrain *unit);
  // Adds the texts of the action (the menu line, then further lines) for
  // the actor (null when no one in particular asks); true when a text was
  // added. An action type the entity does not describe is reported as
  // "Unknown action %s" and answers false.
  virtual bool GetActionText(ActionTextContext &text, const Action *action, EntityAI *actor) const;
  // Appends the words that fill the action's menu text for the unit; false
  // when they cannot be built. The base gives the texts of the types it
  // describes (GetActionText for the unit's person).
  virtual bool GetActionParams(ActionTextContext &params, const Action *action, AIBrain *unit);
  // The entity, as the supplier, performs a supply action for the
  // receiver: the supply store's work (Start) when it has one; false
  // without one.
  virtual bool SupplyAction(EntityAI *receiver, Action *action);
  // Runs the statement of the type's first user action of the name
  // (without case) with "this" = the entity; nothing for an unknown name.
  void RunTypeUserAction(const char *name);
  // True when the type has no user action of the name or the condition of
  // the first one is false with "this" = the entity.
  bool IsTypeUserActionDisabled(const char *name) const;
  // The store's actions for the unit (Supply::GetActions with the distance
  // tests when strict).
  virtual void GetSupplyActions(AutoArray<UIAction> &actions, AIBrain *unit, bool strict);
  // Whether the entity can supply the other one (heal, repair, ...); none
  // can until the crewed vehicles supply.
  virtual bool CanSupply(const EntityAI *other) const { return false; }
  // Whether the entity has lights its driver switches: a reflector.
  virtual bool HasLights() const;
  // The entity's get-in and heal operations for the person; nothing here
  // (answers false) until the crewed vehicles and soldiers give them.
  virtual bool GetInAction(Person *person, Action *action) { return false; }
  virtual bool HealAction(Person *person, Action *action) { return false; }

  // ---- lights and content ----
  // The lights-on flag ("LightOn" sets it, "LightOff" clears it).
  virtual bool IsLightOn() const { return _lightOn; }
  void SetLightOn(bool on) { _lightOn = on; }
  // One slot per reflector definition of the groups, in group order; with a
  // scene each slot gets a new light on the entity (36 degree cone), which
  // the scene lights while the slot holds it.
  void CreateReflectors(const ReflectorGroups &groups);
  // The lights of the reflector groups; a slot is empty without a scene.
  const AutoArray<RefArray<LightReflectorOnVehicle>> &GetReflectors() const { return _reflectors; }
  // The level's selections follow the entity (entityAILights.cpp): the
  // clan sign of the commanding person, the back lights, the reflectors
  // that shine, the hidden selections with the entity's textures (one
  // without a texture, or beyond the entity's textures, is hidden) and the
  // damage textures of the total damage; the level is locked meanwhile.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;
  // The clan sign the entity shows when it commands another; none here.
  virtual Texture *GetClanTexture() const { return nullptr; }
  // The combined light of each reflector group; null until first used.
  const RefArray<LightReflectorOnVehicle> &GetReflectorGroupLights() const { return _reflectorGroupLights; }
  // The marker lights that shine steadily and those that blink, and the
  // blink phase's origin (ms of game time).
  const RefArray<LightPointOnVehicle> &GetSteadyMarkerLights() const { return _markerLightsSteady; }
  const RefArray<LightPointOnVehicle> &GetBlinkingMarkerLights() const { return _markerLightsBlinking; }
  Time GetMarkerBlinkOrigin() const { return _blinkPhase; }

  // ---- views and proxies (entityAIDisplay.cpp) ----
  // Whether what a view draws is ready. Kind 0: the level GetViewLevel
  // (index) of the entity's model (negative: ready); kind 1: level 0 of
  // GetViewModel (index) (none, or no levels: ready); kind 2: level 0 of
  // the entity's model (no levels: ready); other kinds: ready. A level not
  // loaded is requested and not ready; a loaded one is locked while its
  // textures are asked for: ready when none is missing and, for kinds 0
  // and 2, IsLevelAnimationReady (level).
  virtual bool IsViewReady(int index, int kind);
  // The level of the entity's model the inside view draws; none here.
  virtual int GetViewLevel(int index) const { return -1; }
  // The model the view of the index shows instead of the entity's own;
  // none here.
  virtual LODShape *GetViewModel(int index) const { return nullptr; }
  // Whether the entity's animation of the level is ready to draw.
  virtual bool IsLevelAnimationReady(int level) const { return true; }
  // The proxy's stored transform moved by the entity's animation of the
  // bone the type gives the proxy.
  Matrix4P GetProxyTransform(int level, int index, const Object &proxy) const override;
  // parent x GetProxyTransform, the level first mapped through the type.
  virtual void GetProxyWorldTransform(Matrix4P &out, int level, int index, const Object &proxy,
                                      const Matrix4P &parent) const;
  // Whether the entity counts as an enemy of every side (a renegade): its
  // tag shows the enemy side its record knows.
  virtual bool IsRenegade() const { return false; }
  // How far the entity's view is drawn upright (0 not, 1 fully).
  virtual float GetUprightFactor() const { return 0.0f; }
  // Blends the orientation towards the identity by GetUprightFactor and
  // orthonormalises it; unchanged at 0 or below, the identity at 1 or
  // above.
  void BlendToUpright(Matrix3P &orientation) const;
  // What of the entity burns when it is destroyed (fuel and supplies).
  virtual float GetBurnableContent() const { return 0.0f; }
  // The damage reaction: the last hitter is recorded and the entity
  // reacts to the hit (entityAISimulate.cpp).
  void OnDamaged(EntityAI *killer, float damage, const RString &ammo, bool wasDestroyed) override;

  // ---- network transfer (entityAINetwork.cpp) ----
  // The update message (91) appends the pilot light and the supply store
  // to the entity's items; the damage message (121) appends whether the
  // entity is dead. Other classes as Entity.
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  // The entity's transfer, then the update's pilot light and supply or the
  // damage's dead flag. A message of another data class is reported and
  // the entity's own items are skipped.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // The entity's error, + 10 for a changed pilot light (+ the supply's
  // error) or + 10000 for a changed dead flag.
  float CalculateError(NetworkMessageContext &context) override;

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
  // The flag entity SimulateFlag keeps; null while none is carried.
  Entity *GetShownFlag() const { return _shownFlag.GetRef(); }
  // Whether the carried flag is drawn (and its proxy prepared); on from
  // the start.
  bool IsFlagShown() const { return _flagShown; }
  void SetFlagShown(bool shown) { _flagShown = shown; }

  // Whether the person can take supplies here: at most 40 m from the
  // type's supply point (in world space) and at most the supply radius +
  // 1.2 x the person's radius + 1 from it.
  bool IsInSupplyRange(const Person *person) const;
  // The unit that commands the entity: its own brain (crewed entities
  // answer their commander).
  virtual AIBrain *CommanderUnit() const { return GetBrain(); }
  // The checks an entity with a grouped commander runs for the world's
  // announcements: a new entity (a possible target), a person that boarded
  // a transport, and an entity that changed. Nothing until the target
  // lists answer them.
  virtual void CheckNewTarget(Entity *entity) {}
  virtual void CheckGetIn(Entity *person, Entity *transport) {}
  virtual void CheckTargetChange(Entity *entity, EntityAI *full) {}
  // Whether the seat of the person forces the gunner's optics for the
  // camera type (only the internal view can be forced); no seat does until
  // the turrets read it.
  virtual bool ForceOptics(const Object *person, int cameraType) const { return false; }
  // The effective commander: the brain whose orders the crew follows;
  // none here (crewed vehicles choose it from their crew). CommanderUnit
  // is the unit recorded as commanding.
  virtual AIBrain *GetCommanderBrain() const { return nullptr; }
  // The brains in the driver's and gunner's seats; none here.
  virtual AIBrain *DriverBrain() const { return nullptr; }
  virtual AIBrain *GunnerBrain() const { return nullptr; }

  // ---- crew roles and crewed-vehicle answers (crewed vehicles override) ----
  // The brains of the roles: the driver's and gunner's seats here, no
  // observer; a holder's weapons are aimed by its gunner's brain.
  virtual AIBrain *GetDriverBrain() const { return DriverBrain(); }
  virtual AIBrain *GetGunnerBrain() const { return GunnerBrain(); }
  virtual AIBrain *GetObserverBrain() const { return nullptr; }
  virtual AIBrain *GetTurretBrain(const TurretContext &context) const { return GetGunnerBrain(context); }
  // Whether the crew is seen on the entity; no crew here.
  virtual bool IsCrewVisible() const { return false; }
  // Whether the player commands or drives the entity; no crew here.
  virtual bool IsPlayerCommanding() const { return false; }
  virtual bool IsPlayerDriving() const { return false; }
  // Fills the tank by the amount; an entity without a tank ignores it.
  virtual void Refuel(float amount) {}
  // The optics the person's seat shows: its colour (opaque black here)
  // and whether it is forced (never in the external view, never here).
  virtual PackedColor GetOpticsColor(const Person *person) const { return PackedColor(0xFF000000); }
  virtual bool GetForceOptics(const Person *person, bool external) const { return false; }
  // The air vehicles' landing orders; nothing for the others.
  virtual void Land() {}
  virtual void CancelLand() {}
  // The vibration the player's input device gets: the caller fills the
  // record with its defaults and the entity sets what it shakes.
  struct ForceFeedbackValues {
    float values[5] = {0, 0, 0.3f, 0.3f, 0};
  };
  virtual void GetForceFeedback(ForceFeedbackValues &values) const {}
  // The supply a vehicle of the entity's kind still lacks, 0..1; none here.
  virtual float NeedsFuelCargo() const { return 0.0f; }
  virtual float NeedsAmmoCargo() const { return 0.0f; }
  virtual float NeedsRepairCargo() const { return 0.0f; }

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
  virtual Time GetLastShotTime() const;
  void SetLastShotTime(Time time) {
    _lastShotTime = time;
    _hasShot = true;
  }
  // The brain of the unit that drives the entity; null for none.
  AIBrain *GetBrain() const { return _brain.GetRef(); }
  void SetBrain(AIBrain *brain) { _brain = brain; }
  // Whether a weapon that cannot defeat the entity's armour may still hit
  // its crew; crewed vehicles whose type exposes the crew answer true.
  virtual bool IsCrewVulnerable() const { return false; }
  // The commanding unit exists and behaves above "SAFE" (AWARE, COMBAT or
  // STEALTH).
  bool IsCommanderAware() const;
  // The armour the fire evaluation weighs the entity with: its type's
  // "armor" (0 without an AI type); soldiers raise it in some stances.
  virtual float GetArmorValue() const;

  // ---- queries of AI, UI and scripts (entityAIQueries.cpp) ----
  // The group of the first crew brain among the commander's, the driver's
  // and the gunner's; null when none of them has one.
  AIGroup *CommanderGroup() const;
  // The driver's brain fights: its effective behaviour is "AWARE",
  // "COMBAT" or "STEALTH" (3, 4, 5); false without a driver brain.
  virtual bool IsInCombatMode() const;
  // Civilian (3) when dead; else the side the entity is seen under: the
  // commanding brain's vehicle's side when that is another entity,
  // civilian while the commanding brain is captive, else its own.
  virtual int GetEffectiveTargetSide() const;
  // The type's value of x for the driver brain's behaviour ("SAFE", 2,
  // without a driver brain).
  virtual float GetTypeValueForCombatMode(float x) const;
  // The brain of the holder's gunner; null for none.
  virtual AIBrain *GetGunnerBrain(const TurretContext &context) const;
  // Whether a brain commands the entity.
  virtual bool HasCommander() const { return CommanderUnit() != nullptr; }
  // The known enemy nearest to the point (by its estimated position) among
  // the first records of the commanding unit's known enemies; null without
  // a commanding unit or a group (entityAITargets.cpp).
  Target *FindNearestEnemy(const Vector3P &point) const;
  // One sublist of a tracking pass, in list order: a record of this entity
  // is revealed; one whose entity is in the world within the range is
  // updated from the unit's senses; gone entities are skipped
  // (entityAITracking.cpp).
  void TrackRecords(RefArray<TargetNormal> &sublist, AIBrain *unit, float period, float range,
                    TargetNormal::TrackContext &context);

  // ---- damage and life ----
  // No hit reaches an entity whose damage is not allowed.
  float DamageByComponent(DamageResult &result, int component, float value) override;
  float DistributeHit(DamageResult &result, const Vector3P &position, float value, float radius) override;
  // The entity's damage, then OnDamageChanged; dead once destroyed, with
  // the time of death kept from the first time it was found so.
  void SetDamage(float damage) override;
  // Called whenever SetDamage changed the damage; nothing here.
  virtual void OnDamageChanged() {}
  // The time of death (never later than now) when dead; else the largest
  // time.
  virtual Time GetTimeOfDeath() const;
  // The entity moved: it stands still from now on and is no longer
  // stopped.
  virtual void OnMoved();
  // How long (s) the entity stands still before it is frozen.
  virtual float GetFreezeDelay() const { return DefaultFreezeDelay; }
  static constexpr float DefaultFreezeDelay = 5.0f;
  // Once the entity has stood still longer than its freeze delay it is
  // stopped, with its speeds and angular velocity zeroed.
  void CheckFreeze();
  // When the entity last moved (kept with the full state).
  Time GetLastMoved() const { return _lastMoved; }
  void SetLastMoved(Time time) { _lastMoved = time; }
  Time GetStillSince() const { return _stillSince; }
  void SetStillSince(Time time) { _stillSince = time; }
  // The entity's last-move time becomes now and it is no longer stopped
  // (frozen).
  void WakeUp();
  // No longer frozen, and its still time counts from now.
  void Unfreeze() override;
  // Flight altitude, landing and home airport of air vehicles under AI
  // control; other entities ignore them.
  virtual void SetFlyingHeight(float height) {}
  // The height above the surface it flies at; 0 for what does not fly.
  virtual float GetFlyingHeight() const { return 0.0f; }
  virtual void LandAt(int airport) {}
  virtual void AssignToAirport(int airport) {}
  // 0..1: 1 when destroyed, else the total damage.
  virtual float NeedsRepair() const;
  // 0..1: the share of the tank that is empty; 0 when destroyed or for a
  // type without a tank.
  virtual float NeedsRefuel() const;
  // The fuel in the entity's tank.
  virtual float GetFuel() const { return _fuel; }
  // The engine speed value the instruments show; 0 for an entity without
  // an engine of its own.
  virtual float GetRPM() const { return 0.0f; }
  // The names of the conditions the head-up display tests, ending with a
  // null entry, and their flags (bit i for name i): none and 0 here.
  virtual const char *const *GetHUDConditions(int32_t &flags) const {
    flags = 0;
    return nullptr;
  }
  void SetFuel(float fuel) { _fuel = fuel; }
  // The type's "secondaryExplosion" when it is 0 or more; a negative value
  // scales with what burns: |value| x (0.1 x (fuel + the supply's fuel) +
  // 0.05 x the supply's ammunition).
  virtual float GetSecondaryExplosion() const;
  // Slower than a tenth of the maximal speed (the squared speed compared
  // with it in m/s) and not moved for more than 2000 ms.
  bool IsStill() const;

  // ---- the entity as a target: its kind and state, where it looks ----
  // Whether the entity is something other than a man; true here.
  virtual bool IsNotMan() const { return true; }
  // Whether the entity cannot use its weapons now; never here.
  virtual bool WeaponsDisabled() const { return false; }
  // 0..1: how far the dying has gone; 0 here.
  virtual float GetDeathProgress() const { return 0.0f; }
  // Where the entity wants to look (world space); its direction here.
  virtual Vector3P GetLookDirectionWanted() const { return Transform().Direction(); }

  // ---- visibility and hearing ----
  // The shape's radius times the scale; 0 without a shape.
  float ShapeSize() const;
  // The type's "camouflage" grown with the forward speed, up to 8 times.
  virtual float VisibleMovement() const;
  virtual float Visible() const { return VisibleMovement(); }
  // The type's "audible": 0.75 of it (0.1 with the engine off) while
  // nearly still, else grown with the speed up to 5.5 times.
  virtual float Audible() const;
  // 0..1: how openly the entity stands for a viewer at the distance (m);
  // fully here.
  virtual float GetExposure(float distance) const { return 1.0f; }
  // The radius a shooter aims within: a quarter of the radius here.
  virtual float GetTargetRadius() const { return 0.25f * GetRadius(); }
  virtual bool IsEngineOn() const { return true; }
  // Switch the engine on or off; an entity without an engine ignores both.
  virtual void EngineOn() {}
  virtual void EngineOff() {}
  // The engine's revolutions; 0 for an entity whose engine keeps none.
  virtual float GetEngineRpm() const { return 0.0f; }
  // The steering wheel's position; the land and water vehicles answer
  // theirs.
  virtual float GetDrivingWheelPos() const { return 0.0f; }
  // Whether the entity may move on: nobody is on the way in or out. An
  // entity without a crew always may.
  virtual bool IsReadyToMove() { return true; }
  // Aircraft in flight answer true.
  bool IsAirborne() const override { return false; }
  // Whether a weapon of the ammunition can lock on the entity.
  virtual bool CanBeLockedBy(const AmmoType *ammo) const;
  // 2 (1 without the flag) for type kind 0, 1 for kind 1, else 4.
  virtual int GetSizeClass(bool flag) const;
  // The type's "groupCameraPosition" for view kind 3, else its
  // "extCameraPosition"; the object's offset without an AI type.
  virtual Vector3P GetCameraPosition(int viewKind) const;
  Vector3P GetExternalCameraOffsetFor(int cameraType) const override { return GetCameraPosition(cameraType); }
  // How alert the entity is: 0 relaxed, 2 alerted (its commanding unit
  // sets 2 in combat behaviour).
  int32_t GetAlertLevel() const { return _alertLevel; }
  void SetAlertLevel(int32_t level) { _alertLevel = level; }

  // ---- movement and paths ----
  // Moving the planned position by more than sqrt(0.5) m takes the entity
  // out of formation.
  void SetPlannedPosition(const Vector3P &position);
  const Vector3P &GetPlannedPosition() const { return _plannedPosition; }
  // The driver brain's route cost at the entity; 0 without a route.
  virtual float GetPathCost() const;
  // The speed (m/s) to approach a point at the squared distance with.
  virtual float GetApproachSpeed(float distance2) const;
  // At least the speed limit and on a road.
  virtual bool IsFastOnRoad(float speedLimit) const;
  // Moves the coarse position onto the cell grid around the entity once it
  // is more than a cell away (cells of 0.91666675 x "maxSpeed", 20..500).
  void UpdateCoarsePosition();
  const Vector3P &GetCoarsePosition() const { return _coarsePosition; }
  // The cost the path planning adds for a land square the enemy watches:
  // the entity's cost times the gunner brain's centre's exposure for the
  // type's kind (x 0.8333333 x invArmor, at most 1); 0 without a gunner
  // brain, its group or the group's centre (entityAIAssist.cpp).
  virtual float GetExposureCost(int x, int z) const;
  // The entity's own factor on the strategic planner's costs of its type.
  virtual float GetPlannerCostFactor() const { return 1.0f; }
  // What the entity is worth: its type's "cost" (0 without an AI type).
  virtual float GetCost() const;
  // The model the person sees the interior through (its crew position's
  // optics); none here, crewed vehicles answer.
  virtual LODShapeWithShadow *GetOpticsModel(const Person *person) const { return nullptr; }

  // ---- moves played on request (scripts, user actions, activities, the
  // AI, the network); only soldiers have moves, the base plays nothing ----
  // Queues the named move behind the current one, makes it the watched
  // external move, or switches to it at once.
  virtual bool QueueMoveByName(const RStringB &move, ActionContextBase *context) { return false; }
  virtual bool SetExternalMoveByName(const RStringB &move, ActionContextBase *context) { return false; }
  virtual void SwitchMoveByName(const RStringB &move, ActionContextBase *context) {}
  // Whether the named action gives a move of the body now.
  virtual bool HasActionMove(const RStringB &action) const { return false; }
  // The same three with the move of the named action; the flag ends the
  // context when the action gives no move.
  virtual bool QueueActionByName(const RStringB &action, ActionContextBase *context, bool flag) { return false; }
  virtual bool SetExternalActionByName(const RStringB &action, ActionContextBase *context, bool flag) {
    return false;
  }
  virtual void SwitchActionByName(const RStringB &action, ActionContextBase *context, bool flag) {}
  // Seconds spent in the current move.
  virtual float GetMoveTime() const { return 0.0f; }
  // The name of the current move of the body; empty without moves.
  virtual RString GetCurrentMoveName() const { return RString(); }
  // Whether the moves step by the sound clock (cut scenes synchronised to
  // speech or music).
  virtual void SetUseAudioTime(bool use) {}
  // Gestures by name.
  virtual bool QueueGestureByName(const RStringB &gesture, ActionContextBase *context) { return false; }
  virtual void SwitchGestureByName(const RStringB &gesture, ActionContextBase *context) {}

  // ---- the camera's views of the entity (the person is the one whose view
  // it is) ----
  // Whether the person looks through optics now; whether the entity allows
  // no change of view; whether the camera type shows the person's optics.
  virtual bool IsInOptics(const Person *person) const { return false; }
  virtual bool IsCameraFixed(const Person *person) const { return false; }
  virtual bool IsOpticsView(const Person *person, int cameraType) const { return false; }
  // How a change between two camera types shows: blended, or faded through
  // black; the share of the change done per second; the progress (0..1) of
  // a blend as it goes.
  virtual bool CanBlendCameraTypes(int from, int to) const { return false; }
  virtual bool CanFadeCameraTypes(int from, int to) const { return true; }
  virtual float GetCameraTransitionSpeed(int from, int to) const { return 1.5f; }
  virtual void OnCameraTransition(int from, int to, float progress) {}
  // Whether the view of the camera type is ready to be shown (its model
  // loaded); ready here.
  virtual bool PrepareCameraType(const Person *person, int cameraType) { return true; }
  // The player's view switched between the entity's inside and the
  // external view (the world's "PersonView" key); counted until the
  // entities react.
  virtual void OnPlayerViewSwitched() { ++_playerViewSwitches; }
  int GetPlayerViewSwitches() const { return _playerViewSwitches; }
  // The vehicle the player's commanding unit is in tells the player's
  // entity (a tank does, see Tank::NotifyPlayer); nothing here.
  virtual void OnPlayerVehicleNotice() {}

  // ---- identification by accuracy ----
  // The type known at the accuracy: the parent chain is followed while the
  // accuracy does not exceed the next parent's "accuracy".
  const EntityType *GetTypeForAccuracy(float accuracy) const;
  // The same as an AI type; "Non-ai type" is reported for another type.
  const EntityAIType *GetAITypeForAccuracy(float accuracy) const;
  // The target side from 1.5 on; below, the side of the type known,
  // civilian for a captive commander (the unknown side 4 kept).
  int GetSideForAccuracy(float accuracy) const;

  // ---- small services ----
  void SetTexture(int index, Texture *texture) { SetObjectTexture(index, texture); }
  // The user action of the id; null for none.
  const EntityUserAction *FindUserAction(int id) const;
  // The AI position lock: while the flag is set the area is locked and
  // unlocked through the entity's locker. Unlocking answers the number of
  // cells and exits lifted (appended to lifted when given), 0 while the
  // flag is clear.
  bool IsPositionLocked() const { return _locked; }
  void SetPositionLock(bool locked) { _locked = locked; }
  void LockPositions(int x0, int z0, int x1, int z1, bool flagged);
  int UnlockPositions(AILockLists *lifted = nullptr);
  // Locks again exactly the cells an unlock lifted, each as often as it
  // was counted and with its flag.
  void LockAIPosition(const AILockLists &lifted);
  // Unlocks everything and clears the flag.
  void UnlockAllPositions();
  // Stops the weapon sounds and unlocks the AI positions.
  virtual void ReleaseSoundsAndLocks();
  // A unit commands the entity: its support operation runs with 1.
  void NotifyUnitSupport();
  virtual void OnUnitSupport(float amount) {}
  virtual void GetDirectionPair(float &first, float &second) const {
    first = 1.0f;
    second = 0.0f;
  }
  // The direction to aim along: the given one when its length is
  // positive, else the zero vector (armed entities aim at their primary
  // holder's fire target).
  virtual void GetAimDirection(Vector3P &out, const Vector3P &direction, bool force) const;
  // With both lateral values below 0.1 and the turn asked for, the heading
  // towards the commanding unit's target position (through the aim
  // direction) in the entity's frame; 0 outside the primary holder's
  // heading limits. Nothing without a commanding unit or for an aim
  // direction of squared length 0.1 or less.
  void TurnTowardsTarget(TurnTowardsRequest &request) const;

  // ---- as a target of aiming (entityAIAiming.cpp) ----
  // The size a weapon aimed at the entity may miss it by: a quarter of the
  // model's second radius value (the one kept after its bounding-sphere
  // radius) times the scale; 0 without a model.
  virtual float GetAimingSize() const;
  // Whether the entity still counts as a living target: not destroyed.
  virtual bool IsAlive() const { return !IsDestroyedAI(); }

  // ---- attack heights (entityAIAttack.cpp) ----
  // The preferred, lowest and highest height of the entity above the ground
  // at a place it attacks from: for a ground entity all three are the depth
  // of its model's lowest point below its origin (0 without a model);
  // soldiers and helicopters answer their own.
  virtual float GetPreferredAttackHeight() const;
  virtual float GetMinAttackHeight() const { return GetPreferredAttackHeight(); }
  virtual float GetMaxAttackHeight() const { return GetPreferredAttackHeight(); }
  // A height drawn from the global generator for a candidate attack place:
  // the preferred one when the lowest is not below the highest; otherwise,
  // with the sum s of two uniform draws, above the preferred height up to
  // the highest for s > 1 and from the lowest up to the preferred one
  // below.
  float RandomAttackHeight() const;

  // ---- collision avoidance (entityAIAvoid.cpp) ----
  // The look-ahead step of AI driving, run by the pilots after they chose
  // the wanted speed (m/s, negative reversing): lowers it for the entities
  // the entity would come close to, sets the wanted lateral path offset,
  // remembers each entity it dealt with for 4 s and keeps the lowest
  // recent limit as the temporary speed limit for 2 s. Nothing without a
  // driver brain.
  void AvoidCollision(float &speed);
  // The type's "precision" (0 without an AI type); ground vehicles may
  // answer more.
  virtual float GetSteerPrecision() const;
  // The look-ahead times of the AI driving, the type's "steerAheadSimul"
  // and "steerAheadPlan", and the type's precision (the larger of
  // "brakeDistance" and "precision"); 0 without an AI type. Vehicles that
  // float answer more in water.
  virtual float GetSteerAheadSimul() const;
  virtual float GetSteerAheadPlan() const;
  virtual float GetPrecision() const;
  // Fills the cover variables for a cover candidate, facing the aim
  // position; false when the entity refuses the candidate. Here: the
  // candidate's type, a frame facing the aim that stands 0.5 m from the
  // candidate towards it, and 1 m free to the left, right and back.
  virtual bool GetCoverPose(CoverVars &cover, const OperCoverPoint &candidate, const Vector3P &aim);
  // Asked when the avoidance left the entity standing or touching an
  // object; the ground vehicles replan an old path here. Nothing here.
  virtual bool IsPathStuck() { return false; }
  float GetWantedPathOffset() const { return _pathOffsetWanted; }
  const AutoArray<AvoidedEntity> &GetAvoidedEntities() const { return _avoided; }

  // ---- as a sensed target (lib/AI/aiSensing.cpp reads them) ----
  // How far the entity's lights are on, 0..1: they make it easier to spot
  // at night. None here (crewed vehicles answer theirs).
  virtual float GetLightsValue() const { return 0.0f; }
  // How well the entity is seen at the distance (m), 0..1; 1 here
  // (soldiers answer theirs).
  virtual float VisibleAtDistance(float distance) const { return 1.0f; }
  // Whether somebody is in the entity: a brain in its commander's,
  // driver's or gunner's seat.
  virtual bool IsOccupied() const { return CommanderUnit() || DriverBrain() || GunnerBrain(); }

  // ---- what the driving pilots ask of the entity (entityAIPilots.cpp) ----
  // Whether the entity can drive now; the vehicles answer their own.
  virtual bool IsDrivable() const { return true; }
  // The look-ahead of the first steering point: seconds ahead of the
  // entity and metres on along the path. The type's "predictTurnSimul"
  // and no distance here.
  virtual float GetLookAheadTime() const;
  virtual float GetLookAheadDistance() const { return 0.0f; }
  // The distance (m) at which a point counts as reached: the steering
  // precision here.
  virtual float GetApproachValue() const { return GetSteerPrecision(); }
  // The entity's own measure of its speed (m/s) the pilots compare
  // distances with: the size of its velocity here.
  virtual float GetSpeedValue() const { return GetSpeed().Size(); }
  // Whether the entity brakes to stop at its stop position; no here.
  virtual bool BrakesForPoints() const { return false; }
  // Where the entity is to stop; the zero vector for nowhere.
  virtual Vector3P GetStopPosition() const { return Vector3P(0, 0, 0); }
  // Switches the engine; the vehicles with engines answer it.
  virtual void SwitchEngine(bool on) {}
  // The height (m) the entity keeps above the terrain; 0 here.
  virtual float GetDriveHeight() const { return 0.0f; }
  // Whether the entity keeps its formation place by itself off the
  // roads; else it follows in column everywhere.
  virtual bool DrivesInFormationItself() const { return true; }
  // Whether the formation pilot may hold the speed to the formation place
  // when the output asks for it.
  virtual bool LimitsSpeedToFormation() const { return true; }
  // Keeping formation at the end of a path: the output cleared here.
  virtual void FormationStep(PilotOutput &out) { out.Clear(); }
  // A speed limit (m/s) kept until the time.
  void SetTemporarySpeedLimit(float limit, Time until) {
    _tempSpeedLimit = limit;
    _tempSpeedLimitEnd = until;
  }
  // The best road level (0 off road, 1 road, 2 main road) under the
  // subgroup leader's driver and the group's driven vehicles not ahead of
  // the entity in the column; the walk stops at 2.
  int GroupRoadLevel() const;
  // Whether that level reaches the given one.
  bool GroupOnRoad(int level) const;
  // The entity follows in column: it does not keep formation by itself,
  // or the group is on a main road.
  bool KeepsColumn() const;
  // Farther from the formation than clamp(12 x the larger of
  // "formationX" and "formationZ", 150, 500) m times the factor; never
  // for the subgroup leader or without a commanding unit.
  bool IsFarFromFormation(float factor) const;
  // The commanding person's experience is below the game's limit; false
  // without a commanding person.
  virtual bool IsBelowExperienceLimit() const;
  // The side the entity is seen under as its commanding person makes it:
  // that person's when it is another entity, civilian for a captive
  // commanding brain, the enemy of all below the experience limit, else
  // the entity's own.
  virtual int GetCommandedTargetSide() const;

  // ---- simulation step and damage (entityAISimulate.cpp) ----
  // Whether the entity reserves its standing place for the path planner;
  // the crewed entities do.
  virtual bool BlocksPaths() const { return false; }
  // The entity's weapon step of the frame; none here.
  virtual void SimulateWeaponStep(float deltaT, SimulationImportance precision) {}
  // The marker lights' and reflectors' step of the frame; nothing until
  // they are simulated.
  // While the lights are on, the type's marker lights shine on the entity
  // (merged to at most four) and the blinking ones alternate every 0.5 s;
  // switched off, they are dropped (entityAILights.cpp).
  virtual void SimulateMarkerLights(float deltaT);
  // The reflectors follow their memory points, switch with the lights,
  // their hit points and their periods, and each group shines as one
  // combined light.
  virtual void SimulateReflectors(float deltaT);
  // The smoothed lateral path offset S, and the wanted one W.
  float GetPathOffset() const { return _pathOffset; }
  void SetPathOffsets(float smoothed, float wanted) {
    _pathOffset = smoothed;
    _pathOffsetWanted = wanted;
  }
  // The name of the type's hit point (its selection); empty out of range.
  virtual RString GetHitPointName(int index) const;
  // "HandleDamage" decides the damage to apply: a handler's number when it
  // gives a finite one, the incoming damage otherwise; changed tells that a
  // handler ran.
  float HandleDamage(int hitIndex, float newDamage, Object *killer, const RString &ammo, bool &changed) override;
  // "Dammaged" with the hit point's name and damage, then the base hook.
  void OnHitPointDamaged(int hitIndex, Object *killer) override;
  // The reaction to a hit of the damage by the source: "Hit" (unless
  // noEvent), the commander's new target, the friends' cease-fire call
  // and the enemy's threat.
  virtual void HitReaction(float damage, EntityAI *source, bool noEvent);
  // The entity's own part of the reaction; nothing here.
  virtual void OnHitReaction(float damage, EntityAI *source) {}
  // The last entity that hit this one (null once gone) and when.
  void RecordHitter(EntityAI *source);
  Object *GetLastHitter() const { return _lastHitter.GetLink(); }
  // Damage at a model-space point by the local owner, credited to the
  // driver's person (else the entity).
  void LocalDamage(const Vector3P &modelPosition, float value, float range);
  // The damage of a crash of the amount at the model-space point: on the
  // local entity, LocalDamage of amount x the type's inverse armour over
  // the bounding radius.
  virtual void CrashDamage(float amount, const Vector3P &modelPosition);
  // "HandleHeal": handled tells whether a handler decided.
  bool HandleHeal(Object *healer, bool value, bool &handled);
  // The entity's line of the debug display, at most 4095 characters.
  virtual RString DebugText() const;
  // Whether the entity counts as a major vehicle for the AI; not here.
  virtual bool IsMajorVehicle() const { return false; }
  // Whether the entity can move by itself.
  virtual bool CanMove() const { return true; }
  // Whether the weapon holder can fire; types with fire hit points (the
  // tank's turret and gun) judge their own.
  virtual bool CanFire(const TurretContext &context) const { return true; }
  // The entity was destroyed by the killer (null for none): "Killed" and
  // the notices where the entity is local; the world's statistics and the
  // killer's kill counts everywhere.
  virtual void Killed(EntityAI *killer);

protected:
  // The commanding brain's person as an AI entity when it is another one
  // than this; null otherwise.
  EntityAI *CommandingPerson() const;

  // The supply store when the type needs one, else none (the old store
  // let go first).
  void MakeSupply();
  // The model's last graphical level (-1 without a model or graphical
  // level) and the index of its first proxy whose object is a Flag type's
  // (-1 for none).
  int FlagProxyLevel() const;
  int FindFlagProxy(int level) const;
  // parent x the proxy's animated transform, blended upright.
  Matrix4P FlagWorldTransform(int level, int index, const Object &proxy, const Matrix4P &parent) const;

  RString _varName;
  Vector3P _stratGoToPos{0, 0, 0};
  bool _dead = false;
  bool _isStopped = false;
  bool _inFormation = true;
  // Kept at their starting values until the code that reads them comes.
  bool _auxFlag = true;
  bool _isUpsideDown = false;
  bool _userStopped = false;
  // The pilot light.
  bool _lightOn = false;
  bool _allowDamage = true;
  bool _locked = false;
  bool _disabled = false;
  Ref<AILocker> _locker;
  std::unique_ptr<Supply> _supply;
  RString _auxString;
  Time _creationTime;
  AutoArray<AvoidedEntity> _avoided;
  float _tempSpeedLimit = NoTemporarySpeedLimit;
  Time _tempSpeedLimitEnd{Time::EarliestMs};
  // The lateral path offset and the offset collision avoidance asks for.
  float _pathOffset = 0;
  float _pathOffsetWanted = 0;
  float _limitSpeed = 0;
  SoftLink<Object> _lastHitter;
  Time _lastHitTime;
  int _sensorColID = -1;
  Time _whenDestroyed = Time::Never();
  Time _auxTime{Time::EarliestMs};
  Vector3P _auxPosition{0, 0, 0};
  AutoArray<RefArray<LightReflectorOnVehicle>> _reflectors;
  RefArray<LightReflectorOnVehicle> _reflectorGroupLights;
  // The clan sign last shown.
  Ref<Texture> _clanTexture;
  // The waving flag of SimulateFlag (a Flag).
  Ref<Entity> _shownFlag;
  bool _flagShown = true;
  Ref<Object> _auxObject;
  RefArray<Texture> _objectTextures;
  AutoArray<EntityUserAction> _userActions;
  int _nextUserActionId = 0;
  // The type's default handler texts (null without a type), kept beside the
  // entity's own lists so that the test for a handler reads one place.
  // The pointer and the event bits share 16 aligned bytes, so they never
  // straddle two cache lines.
  alignas(16) const RString *_defaultHandlers = nullptr;
  // One bit per event whose own list may hold texts: set whenever the list
  // is handed out for change or loaded, cleared with the lists. A clear bit
  // means the list is empty. Every set bit is one holder in
  // EntityEventHolders: the bits change only through these three.
  uint32_t _ownHandlerEvents = 0;
  static_assert(EntityEventCount <= 32, "one bit per entity event");
  void MarkOwnHandlers(int event) {
    if (_ownHandlerEvents >> event & 1u) return;
    _ownHandlerEvents |= 1u << event;
    EntityEventHolders::AddEntity(event, this);
  }
  // Clears the bit of an event whose list is empty (a list handed out and
  // left empty, or loaded empty).
  void SettleOwnHandlers(int event) {
    if (!(_ownHandlerEvents >> event & 1u) || _eventHandlers[event].Size() > 0) return;
    _ownHandlerEvents &= ~(1u << event);
    EntityEventHolders::RemoveEntity(event, this);
  }
  // Clears every bit (the lists are cleared or the entity goes).
  void ForgetOwnHandlers() {
    EntityEventHolders::RemoveEntityAll(_ownHandlerEvents, this);
    _ownHandlerEvents = 0;
  }
  AutoArray<RString> _eventHandlers[EntityEventCount];
  RefArray<LightPointOnVehicle> _markerLightsSteady, _markerLightsBlinking;
  // The marker lights' blink phase origin.
  Time _blinkPhase{0};
  GameVarSpace _vars{nullptr, true};
  // The coarse position record, refreshed after a load.
  Vector3P _coarsePosition{0, 0, 0};
  // Since when the entity stands still, and its planned position.
  Time _stillSince{0};
  Time _lastMoved{0};
  Vector3P _plannedPosition{0, 0, 0};
  float _fuel = 0;

  bool _fullCreate = true;
  bool _collisionOff = false;
  Ref<AIBrain> _brain;
  Time _lastShotTime;
  bool _hasShot = false;
  int32_t _alertLevel = 0;
  int _playerViewSwitches = 0;

private:
  // The starting values the constructors share.
  void InitAI(EntityAIType *type);
  int _fullReloads = 0;
  // The raisers' argument arrays, built once a handler exists.
  void RaiseThis(EntityEvent event);
  void RaiseBool(EntityEvent event, bool value);
  void RaiseNumber(EntityEvent event, float value);
  void RaiseText(EntityEvent event, const RString &text);
  void RaiseTextObject(EntityEvent event, const RString &text, Object *object);
  void RaiseTextNumber(EntityEvent event, const RString &text, float value);
  void RaiseObjectNumber(EntityEvent event, Object *object, float value);
  void RaiseObject(EntityEvent event, Object *object);
};

// An AI entity with a crew: the brains of its commander, driver and
// gunner, and its reaction to a hit nearby.
class EntityAIFull : public EntityAI {
public:
  // The suppressive fire modes.
  enum SuppressiveFire : int32_t { SuppressiveFireNo, SuppressiveFireAuto, SuppressiveFireYes };
  static const EnumNameEntry *SuppressiveFireNames();
  // The length of the position history.
  static constexpr int PositionsHistoryLength = 10;

  // The AI entity, then the members at their starting values: the
  // weapons state from the type and two draws of the global generator, the
  // random number first, then the time of the first position sample
  // (within 0.2 s).
  EntityAIFull(LODShapeWithShadow *shape, EntityAIType *type, const CreateObjectId &id);
  EntityAIFull(EntityAIType *type, bool fullCreate);
  ~EntityAIFull() override;
  bool IsKindOf(const ObjectClassToken &token) const override;
  size_t GetClassSize() const override { return sizeof(EntityAIFull); }
  // The AI entity's state, then (full archives only) the attack, fire and
  // tracking state, then the weapons state.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // The AI entity's reset; the attached records go too.
  void ResetStatus() override;
  // Whether the entity is hidden where it hides; soldiers answer from their
  // cover, anything else counts as hidden.
  virtual bool IsHidden() const { return true; }

  // ---- weapon holders ----
  // Runs the functor over the weapon holders; true when it stopped the
  // walk. The entity itself has none for it: false, the functor not run.
  virtual bool ForEachTurretEx(ITurretFuncEx &func) const { return false; }
  virtual bool ForEachTurret(ITurretFunc &func) const { return false; }
  // The weapon holder of a turret or of a gunner; false for none.
  virtual bool FindTurretByTurret(const Turret *turret, TurretContext &context) const { return false; }
  // Whether the holder's gunner may fire: the holder has a magazine slot,
  // and it is the driver's position, or the vehicle type does not hide its
  // crew in combat, or the turret type lets a turned-in gunner fire, or
  // the gunner is turned out (hidden at most 0.1) (entityAIWeapons.cpp).
  bool GunnerMayFire(const TurretContext &context) const;
  virtual bool FindTurretByGunnerEx(const Object *gunner, TurretContextEx &context) const { return false; }
  virtual bool FindTurretByGunner(const Object *gunner, TurretContext &context) const { return false; }
  const WeaponsState &GetWeaponsState() const { return _weaponsState; }
  WeaponsState &GetWeaponsState() { return _weaponsState; }
  // The type's gun-flash selection on the level: shown with the current
  // flash variant as texture frame while the last flash is recent, else
  // hidden; a level the selection was never bound in is left alone
  // (entityAILights.cpp).
  void AnimateGunFlash(AnimationContext &context, int level) const;
  // The weapons the entity carries itself, apart from its turrets'.
  virtual const WeaponsState *GetOwnWeaponsState() const { return &_weaponsState; }

  // ---- crew view display (entityAIDisplay.cpp) ----
  // Draws tags over the targets of the commanding brain's group for a
  // viewer in a crew position whose "...CanSee" has bit 5; inside: the
  // view is the holder's optics.
  virtual void DrawTargetTags(Person *viewer, bool inside);
  // Whether the weapon cursor of the slot shows for the person in the
  // camera kind (1: never).
  virtual bool ShowAimCursor(const TurretContext &context, int slot, int cameraKind, Person *person) const;
  // The weapons the person works from his own seat: his turret in a
  // vehicle, his own weapons on foot; false when he has none here.
  virtual bool GetSeatTurret(const Person *person, TurretContext &context) const;
  // Whether the holder serves as the person's weapon station: its weapons
  // state has weapon slots.
  virtual bool AcceptsWeaponStation(const TurretContext &context) const;
  // Whether the entity is in the blocking state (the head-up display asks
  // for 2): never but for a soldier, who answers from his active states.
  virtual bool HasBlockState(int state) const { return false; }
  // The optics view of the person's seat; none here.
  virtual const ViewPars *GetOpticsView(const Person *person) const { return nullptr; }
  // The wanted altitude (m) and speed (m/s) of an autopilot; false for an
  // entity that flies none.
  virtual bool GetAutopilotWanted(float &altitude, float &speed) const { return false; }
  // The stall value compared with "stallWarning" of the head-up display; 0
  // for an entity that cannot stall.
  virtual float GetStallValue() const { return 0; }
  // The look of the person's weapon cursor: its texture (null for the
  // default one), colour and shadow flag; false while the vehicle keeps no
  // cursor record, and the head-up display's defaults apply.
  struct WeaponCursorLook {
    Texture *texture = nullptr;
    PackedColor color{0};
    bool shadow = true;
  };
  virtual bool GetWeaponCursor(const Person *person, WeaponCursorLook &look) const { return false; }
  // What the command cursor reads of the aim: the lock of the slot's
  // weapon on the target (0 none .. 1 locked), the current aiming error,
  // how well the slot's weapon points along the direction (0..1, the
  // cursor's aim quality), and the cursor colour the vehicle gives the
  // person (false: none). None of the locks, errors or colours here.
  virtual float GetWeaponLockState(const TurretContext &context, int weapon, const Target *target) const {
    return 0.0f;
  }
  virtual float GetAimingError(const TurretContext &context) const { return 0.0f; }
  virtual float GetAimOnTarget(const TurretContext &context, int weapon, const Vector3P &direction) {
    return GetCursorAimQuality(context, weapon, direction);
  }
  virtual bool GetCursorColor(const Person *person, PackedColor &color) const { return false; }
  // The optics of the gunner's current muzzle: its zoom, model and flag;
  // 1, null and 0 without holder or selection.
  virtual float GetOpticsZoom(const Person *gunner) const;
  LODShapeWithShadow *GetOpticsModel(const Person *gunner) const override;
  virtual int GetOpticsFlag(const Person *gunner) const;
  // Whether the fire effects of the slot show: always beyond 200 m of the
  // camera and for an invalid or empty slot; else the mode's and the
  // entity's tests decide, with the ammunition's effect object near the
  // camera.
  virtual bool ShowFireEffects(const WeaponsState &state, int slot) const;
  // Shows the shot of the weapon slot that this entity fired on the machine
  // that owns it. Least form: nothing is shown yet.
  virtual void ShowFire(int weapon) {}
  // The entity's own test of a slot's fire effects.
  virtual bool ShowSlotFireEffects(const WeaponsState &state, int slot) const { return true; }
  // The selected slot of the own weapons: its reload (0..1, 0 ready), its
  // magazine and its fire mode; 0 and none without a selected slot.
  virtual float GetCurrentReloadState() const;
  virtual Magazine *GetCurrentMagazine() const;
  virtual const WeaponModeType *GetCurrentWeaponMode() const;
  // The weapons every entity of the kind carries, and those a respawned
  // one receives; none here.
  virtual void AddDefaultWeapons() {}
  virtual void AddRespawnEquipment() {}

  // ---- network transfer (entityAINetwork.cpp) ----
  // The update is message 92; the other classes as EntityAI.
  int32_t GetNMType(int32_t messageClass) const override;
  // The update (92) appends the fire target and the own weapons state
  // (nested type 167) to the AI update; the other classes as EntityAI.
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  // The AI entity's transfer, then the update's fire target and own
  // weapons state.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // The AI entity's error, + 100 for a changed fire target, + the weapons
  // state's error against the nested message.
  float CalculateError(NetworkMessageContext &context) override;
  // The person whose machine owns the weapons: the driver brain's person
  // (a soldier's own brain answers the soldier); null without one.
  Object *GetNetworkCrewMember() const;

  // ---- aggregates over every weapon holder (entityAIWeapons.cpp) ----
  // Some holder has a weapon and a magazine.
  bool HasWeapons() const override;
  // The cargo first (its count when it has the weapon), then every holder.
  bool FindWeapon(const WeaponType *weapon, int *count = nullptr) const override;
  // The cargo's magazine of the identity first, then the first holder's.
  Magazine *FindMagazine(int creator, int id) const override;
  // The cargo or some holder holds that very magazine.
  bool HasMagazine(const Magazine *magazine) const override;
  // The automatic reload of every holder.
  void AutoReloadAll(bool force);
  // ---- magazines and reloading (entityAIReload.cpp) ----
  // The automatic reload of one holder, one visit per muzzle: with force a
  // loaded muzzle's magazine is ready at once; an empty muzzle is reloaded
  // (immediately with force). The first slot reloaded, -1 for none.
  virtual int AutoReload(WeaponsState &state, bool force);
  // Reloads the slot when its muzzle reloads by itself, or when allowed and
  // the player does not command the entity.
  bool AutoReloadSlot(WeaponsState &state, int slot, bool allowed, bool immediate);
  // Loads the carried magazine into every slot of the slot's muzzle, timed
  // unless immediate; an empty old magazine is dropped. False when nothing
  // was loaded.
  bool ReloadMagazine(WeaponsState &state, int slot, int magazineIndex, bool immediate);
  virtual bool StartReloadMagazine(WeaponsState &state, int slot, int magazineIndex) {
    return ReloadMagazine(state, slot, magazineIndex, false);
  }
  // Loads the magazine the slot's muzzle would choose; immediate leaves it
  // ready to fire.
  virtual bool ReloadSlot(WeaponsState &state, int slot, bool immediate);
  // The magazine into every slot of the muzzle, without timing; false when
  // the muzzle cannot take it.
  bool AttachMagazine(WeaponsState &state, const MuzzleType *muzzle, Magazine *magazine);
  // The reload need of the primary holder (0..1) and the reload of each of
  // its muzzles that would gain from one.
  float GetReloadNeed() const;
  void Reload();
  // Whether an emptied magazine reloads by itself.
  bool IsAutoReloadEnabled() const { return _autoReloadFlag != 0; }
  void EnableAutoReload(bool enable) { _autoReloadFlag = enable ? 1 : 0; }
  // The primary holder: none here.
  virtual bool FindPrimaryTurret(TurretContext &context) const { return false; }
  // The primary weapons: a person's own, a vehicle's primary gunner turret
  // (else the driver's weapons); false when there are none.
  virtual bool GetPrimaryTurret(TurretContext &context) const { return FindPrimaryTurret(context); }
  // Runs after a script selected a weapon; nothing here.
  virtual void OnWeaponSelected() {}
  // The turret of the primary gunner (its turret, type, gunner and weapons
  // state); false when the entity has none (crewed vehicles look in their
  // turrets).
  virtual bool FindPrimaryGunnerTurret(TurretContext &context) const { return false; }
  // Whether the holder can fire from where it is now; every evaluation of
  // the fire evaluation stops at once when it cannot. Every holder can
  // here; soldiers and crewed vehicles judge their own.
  virtual bool CanFireFrom(const TurretContext &context) const { return true; }
  // Selects the slot on the holder (an index outside the slots deselects);
  // for a remote entity the owner is asked over the network instead.
  virtual void RequestSelectWeapon(const TurretContext &context, int slot);
  // The holder's current slot, the first weapon selected when none is.
  int EnsureWeaponSelected(const Object *gunner);
  // Whether the slot can fire now (bad slots, empty slots and ammunition
  // without a shot count as ready).
  virtual bool IsWeaponReady(const WeaponsState &state, int slot) const;
  // Whether the ammunition of the slot (a negative slot: the current
  // weapon) can attack the target: the loaded magazine's, else the first
  // magazine type the muzzle takes. False without a slot or ammunition.
  virtual bool WeaponSuitsTarget(const EntityAI *target, const TurretContext &context, int slot) const;
  // The fullest carried magazine of the type name with rounds, the supply's
  // first; the count of carried ones with rounds.
  virtual Magazine *FindMagazine(const RString &name, int *count) const;
  // Plays the muzzle's dry sound of the slot; a slot outside the state
  // plays nothing.
  void PlayDrySound(const TurretContext &context, int slot);
  // Fires the slot at the target. The entity classes that make shots give
  // their own; this one reports that it makes none and books the shot
  // (entityAIFiring.cpp).
  virtual bool Fire(const TurretContext &context, int slot, Object *target);
  // Whether the entity is busy with an action of the kind (soldiers).
  virtual bool IsActionInProgress(int kind) const { return false; }
  // Whether the entity is carrying out a user action, one of the type (a
  // UIActionType) for the second (soldiers).
  virtual bool IsPerformingAction() const { return false; }
  virtual bool IsPerformingActionOfType(int actionType) const { return false; }
  // Whether a hand gun is held (soldiers).
  virtual bool IsHandGunSelected() const { return false; }
  // The weapons changed or some went (soldiers).
  virtual void OnWeaponsChanged() {}
  virtual void OnWeaponsRemoved() {}
  // Gear taken from or given to a supplier (from: the supplier; null for
  // none): the weapon or magazine joins the entity's own weapons (the index,
  // -1 when refused), whether it can give the weapon up (it holds it), and
  // the weapon or magazine goes.
  virtual int AddWeapon(WeaponType *weapon, EntityAI *from) { return _weaponsState.AddWeapon(this, weapon); }
  virtual int AddMagazine(Magazine *magazine) { return _weaponsState.AddMagazine(this, magazine); }
  virtual bool CheckWeaponRemoval(const WeaponType *weapon) const;
  virtual void RemoveWeapon(const WeaponType *weapon) { _weaponsState.RemoveWeapon(this, weapon); }
  virtual void RemoveMagazine(const Magazine *magazine) { _weaponsState.RemoveMagazine(this, magazine); }
  // The exchange with a giver (a dead body, a vehicle, a crate; soldiers
  // fill these in): ask it for a weapon or a magazine of a type, and take
  // the weapon or the magazine it hands over (load: into a muzzle even when
  // it does not reload by itself). Nothing here.
  virtual void TakeWeapon(EntityAI *giver, const WeaponType *weapon) {}
  virtual void TakeMagazine(EntityAI *giver, const MagazineType *type) {}
  virtual void ReceiveWeapon(EntityAI *giver, const WeaponType *weapon) {}
  virtual void ReceiveMagazine(EntityAI *giver, Magazine *magazine, bool load) {}

  // ---- weapon and magazine slots (weaponSlots.cpp) ----
  // Whether the weapon can be carried beside the carried weapons, judged
  // by the type's "weaponSlots": never a type already carried; always one
  // that needs no slot; never one that alone needs more than the entity
  // has. Otherwise true, and conflicts (emptied first) lists the carried
  // weapons, in order, that leave no room for it and would have to go.
  bool CheckWeaponSlots(const WeaponType *weapon, RefArray<WeaponType> &conflicts,
                        const RefArray<WeaponType> &carried) const;
  // The same against the entity's own weapons.
  bool CheckWeapon(const WeaponType *weapon, RefArray<WeaponType> &conflicts) const;
  // Whether a magazine of the type can be carried beside the carried
  // magazines, and which of them would have to go (conflicts, emptied
  // first): those first in the removal order (CompareMagazinesForRemoval)
  // until each kind of magazine slot has room. Loaded magazines stay when
  // keepLoaded is set, as do the magazines of the type with rounds. False,
  // with an empty list, when no removal makes room; a type that needs no
  // slot always fits.
  bool CheckMagazineSlots(const MagazineType *type, RefArray<Magazine> &conflicts, const RefArray<Magazine> &carried,
                          bool keepLoaded) const;
  // The same for the magazine or a magazine of the type against the
  // entity's own magazines, loaded ones kept.
  bool CheckMagazine(const Magazine *magazine, RefArray<Magazine> &conflicts) const;
  bool CheckMagazineType(const MagazineType *type, RefArray<Magazine> &conflicts) const;
  // The magazine sits in one of the entity's magazine slots and has rounds.
  bool IsMagazineLoaded(const Magazine *magazine) const;
  // Adds the weapon or magazine to the entity's own weapons state (the
  // other arguments go to its AddWeapon and AddMagazine) and answers its
  // index. A class of an addon the world does not permit shows the
  // missing-addons warning and is added all the same. Without force it is
  // added only when it fits with nothing to remove (-1 otherwise); nothing
  // carried is removed here.
  int AddWeaponChecked(WeaponType *weapon, bool force, bool reload = false, bool notify = false);
  int AddMagazineChecked(Magazine *magazine, bool force, bool autoReload = false);
  // The same for the weapon type of the name, and for a new full magazine
  // of the name's type, which is ready to fire once added and released
  // when refused. A name without a class adds nothing (-1).
  int AddWeaponByName(const char *name, bool force, bool reload = false, bool notify = false);
  int AddMagazineByName(const char *name, bool force);
  // The weapons state's removals by class name (without case): the weapon
  // of the name, the first magazine of the name, and every one.
  void RemoveWeaponByName(const char *name);
  void RemoveMagazineByName(const char *name);
  void RemoveMagazinesByName(const char *name);
  // Every weapon with all, else all but the equipment items; the items
  // only; every magazine.
  void RemoveAllWeapons(bool all);
  void RemoveAllItems();
  void RemoveAllMagazines();

  // ---- in-game actions (entityAIActions.cpp) ----
  // The AI entity's actions, then for the unit's weapon holder: a switch
  // to the first slot of each other muzzle that shows one (priority less
  // 0.01 per slot index) and "UseMagazine" for each carried magazine with
  // rounds whose type has a use action (less 0.0001 per magazine index).
  void GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict) override;
  // The weapon and magazine texts of the actor's weapon holder (reported
  // as "Action %s - wrong weapon system" without one); others as the AI
  // entity's.
  bool GetActionText(ActionTextContext &text, const Action *action, EntityAI *actor) const override;
  // Selecting, firing, loading and using magazines for the unit's weapon
  // holder; others as the AI entity's.
  bool PerformAction(Action *action, AIBrain *unit) override;
  // Loads the holder's magazine of the identity into the slots of the
  // weapon's muzzle of those names (timed); false when either is missing
  // or the muzzle cannot take it.
  bool LoadMagazine(const TurretContext &context, int creator, int id, const RString &weapon,
                    const RString &muzzle);
  // The same for the first holder that carries the magazine, for a unit
  // that is not in the entity.
  virtual bool LoadMagazine(int creator, int id, const RString &weapon, const RString &muzzle);
  // Whether the entity refuses a magazine change now (soldiers busy with a
  // move); never here.
  virtual bool RefusesMagazineLoad() const { return false; }
  // Called after the entity carried out an action that changed its
  // magazines; nothing here.
  virtual void OnActionProcessed(const Action *action) {}
  // Rounds left (or capacity) times the ammunition's cost or hit, summed
  // over every magazine of every holder.
  float GetAmmoCost() const;
  float GetAmmoHit() const;
  float GetMaxAmmoCost() const;
  float GetMaxAmmoHit() const;
  // Whether rounds left x hit reach the threshold; stops as soon as they do.
  bool HasAmmoHit(float threshold) const;
  // Refills the magazines for the supply amount (with the remainder of the
  // last call); answers and keeps what is left.
  float Rearm(float amount);
  float GetRearmRemainder() const { return _rearmRemainder; }
  // How much the entity needs ammunition, 0..1; 0 when destroyed or without
  // magazines.
  virtual float NeedsRearm() const;
  // The latest last shot of the holders; the minimal time without holders.
  Time GetLastShotTime() const override;
  // The live damage rate of every weapon holder (SumEntityThreat) times
  // the type's "threat" triple; the type's own threat is not asked.
  Vector3P GetThreat(float distance2, float weight) const override;
  // Some holder has a magazine or a slot whose muzzle takes some magazine.
  virtual bool IsCombatUnit() const;
  // The weapon sounds move with the holders and stop with them.
  void Sound(bool inside, float deltaT) override;
  void UnloadSound() override;
  // The weapon step: every holder's activity, the fire visibility time, and
  // the pilot light switched by its user action.
  virtual void SimulateWeapons(float deltaT, bool flag);
  // A holder's share of the weapon step (entityAIReload.cpp): the reload
  // timers of each loaded magazine, forced fire and a running burst; and
  // the holder's sounds moved (nothing until sounds play).
  virtual void SimulateWeaponActivity(const TurretContextEx &context, float deltaT, bool flag);
  // Starts the slot muzzle's reload sound at the entity (its magazine
  // reload sound at the slot's weapon, with magazine) once through the
  // sound scene and links it to the holder's state; true when one started
  // (not without a scene or a sound name).
  bool StartReloadSound(const TurretContext &context, int slot, bool magazine);
  virtual void MoveWeaponSounds(const TurretContext &context, bool inside, float deltaT) {}
  // The hand weapon chosen with a selection: true for a hand gun. Only a
  // soldier acts on it.
  virtual void SelectHandGun(bool handGun) {}
  // The fire visibility and audibility with the time they still last.
  float GetFireVisibility() const { return _fireVisibility; }
  float GetFireAudibility() const { return _fireAudibility; }
  float GetFireVisibilityTime() const { return _fireVisibilityTime; }
  void SetFireVisibility(float visibility, float audibility, float time) {
    _fireVisibility = visibility;
    _fireAudibility = audibility;
    _fireVisibilityTime = time;
  }

  // ---- fire and tracking state ----
  FireStateValue GetFireState() const { return _fireState; }
  void SetFireState(FireStateValue state) { _fireState = state; }
  SuppressiveFire GetSuppressiveFire() const { return _useSuppressiveFire; }
  void SetSuppressiveFire(SuppressiveFire mode) { _useSuppressiveFire = mode; }
  float GetRandomValue() const { return _randomValue; }
  Time GetNextPositionToHistory() const { return _nextPositionToHistory; }
  Time GetFireStateDelay() const { return _fireStateDelay; }
  Time GetTrackTargetsTime(int category) const { return _trackTargetsTime[category]; }
  void SetTrackTargetsTime(int category, Time time) { _trackTargetsTime[category] = time; }
  Time GetNewTargetsTime() const { return _newTargetsTime; }
  const Vector3P &GetAttackAggressivePos() const { return _attackAggressivePos; }
  void SetAttackAggressivePos(const Vector3P &position) { _attackAggressivePos = position; }
  const Vector3P &GetAttackEconomicalPos() const { return _attackEconomicalPos; }
  void SetAttackEconomicalPos(const Vector3P &position) { _attackEconomicalPos = position; }
  const Vector3P &GetPositionHistory(int index) const { return _positionsHistory[index]; }
  void SetPositionHistory(int index, const Vector3P &position) { _positionsHistory[index] = position; }
  float GetCameraInterest() const { return _cameraInterest; }
  void SetCameraInterest(float interest) { _cameraInterest = interest; }
  int GetNextSampleIndex() const { return _nextSampleIndex; }
  void SetNextSampleIndex(int index) { _nextSampleIndex = index; }
  Target *GetAttackTarget() const { return _attackTarget.GetLink(); }

  // ---- new targets for the group's list (entityAITargets.cpp) ----
  // How far the scan for new targets reaches: the larger of the type's
  // infrared scan range and the view distance.
  float GetTargetScanRadius() const;
  // The group's schedule for this entity: a scan for new targets when its
  // period is over (1 s, 5 s without an infrared scanner, five times that
  // with no enemy within the scan radius) and the tracking of the
  // categories whose periods (1, 2, 5 s) are over; with force both at once.
  void ScheduleTargetUpdates(TargetList &list, bool force);
  // Gives the list a record of every entity in the world's vehicle lists
  // within reach that it does not know yet, and stores the nearest enemy's
  // squared distance in the commanding unit.
  void ScanNewTargets(TargetList &list, bool force);
  // The same test for one entity within 100 m; the time of the last scan
  // stays.
  void NoticeEntity(TargetList &list, bool force, EntityAI *entity);
  // Tracks the list's categories whose period (s) is not negative for the
  // commanding unit, with no limit on the range.
  virtual void TrackTargets(TargetList &list, bool forced, const float (&periods)[3]);
  // The world's announcements reach an entity whose commanding unit is in a
  // group as events on the group's target list (lib/AI/aiSensing.cpp): a
  // new entity is noticed, a person that boarded a transport is a boarding.
  void CheckNewTarget(Entity *entity) override;
  void CheckGetIn(Entity *person, Entity *transport) override;
  // The world's events for an entity near a boarding or a destruction. A man
  // who got into a vehicle: the record of a vehicle not held for an enemy
  // takes the side of the enemy man's record when the commanding unit knows
  // both (and sees one of them).
  void OnBoarding(TargetList &list, EntityAI *man, EntityAI *vehicle);
  // A victim destroyed within 100 m of this sensing entity whose
  // commanding unit knows and sees it: the unit reacts to the destruction
  // (factor 0.5).
  void OnDestroyedNearby(TargetList &list, EntityAI *killer, EntityAI *victim);
  // The target of the last shot fired; null for none.
  Object *GetLastFireTarget() const { return _lastFireTarget.GetLink(); }

  // ---- target tracking (entityAITracking.cpp) ----
  // The commanding unit's senses walk the group's records: the due
  // categories are updated from what the unit makes out (UpdateFromSensor),
  // and a record of this entity itself is revealed. Nothing without a
  // commanding unit. The sensing flags are the type's "commanderCanSee"
  // (bits 1 infrared, 2 peripheral vision, 4 optics, 8 hearing, 32 wide
  // far cone); crewed vehicles track with each crew role's own flags.
  // Categories 0 and 1 with period 1 s up to the range.
  virtual void TrackTargetsNear(TargetList &list, float range);
  // The entity's choice of targets from the group's list, and the refresh
  // of the group's record of the entity itself (with the given weight);
  // nothing here until the entity's own target scans exist.
  virtual void SelectTargets(TargetList &list) {}
  virtual void RefreshOwnRecord(TargetList &list, float weight) {}
  // The primary holder's fire target, else the unit's assigned target,
  // with period 1 s.
  virtual void TrackFireTarget(TargetList &list);
  // Reveals the record when it stands for this entity.
  virtual void RevealSelfRecord(TargetNormal *record, AIBrain *unit, float period, TargetNormal::TrackContext &context);
  // One record with a context whose range is the view distance (no
  // completion of the context).
  virtual void TrackTarget(TargetList &list, Target *record, float period);
  // The list's context filled with the unit's senses; null when it cannot
  // serve (in use, or without side information).
  TargetInGroup::TrackContext *PrepareTrackContext(TargetList &list, AIBrain *unit, int flags, bool forced,
                                                   float range);
  // The categories whose period is not negative, through the filled
  // context held for the pass; then the nearest enemy from the side's own
  // knowledge, kept on the entity. Nothing for flags 0.
  void TrackTargetList(TargetList &list, AIBrain *unit, int flags, bool forced, float range,
                       const float (&periods)[3]);
  // One record as one step of the sublist walk; only full records.
  void TrackRecord(Target *record, AIBrain *unit, float period, float range, TargetNormal::TrackContext &context);
  // The distance (m) to the nearest enemy the last tracking pass saw; 1e5
  // (the root of 1e10) after a pass that saw none, 1e10 before any pass.
  float GetNearestEnemyDistance() const { return _auxFloat; }
  // Where the gunner of the holder looks (world space): the entity's
  // direction here (vehicles and soldiers answer their own).
  virtual Vector3P GetHolderEyeDirection(const TurretContext &context) const { return Transform().Direction(); }
  // Whether the entity's optics are in use; never here (soldiers and
  // vehicles answer).
  virtual bool IsOpticsInUse() const { return false; }

  // The reaction to a hit of value hit at the position; nothing in the
  // base (soldiers fear it).
  virtual void OnNearImpact(const Vector3P &position, float hit) {}
  // A shot passed near the entity at the position with the amount; nothing
  // in the base (soldiers tire).
  virtual void OnNearMiss(const Vector3P &position, float amount) {}
  // The crew brains; each may be null.
  AIBrain *CommanderUnit() const override { return _commander.GetRef(); }
  AIBrain *DriverBrain() const override { return _driver.GetRef(); }
  AIBrain *GunnerBrain() const override { return _gunner.GetRef(); }
  void SetCrewBrains(AIBrain *commander, AIBrain *driver, AIBrain *gunner) {
    _commander = commander;
    _driver = driver;
    _gunner = gunner;
  }
  // The commander's inverse skill of the kind; 5 without a commander.
  float GetCommanderAbility(int kind) const { return GetBrainAbility(nullptr, kind); }
  // The brain's (the commander's for null) inverse skill; 5 without one.
  float GetBrainAbility(const AIBrain *brain, int kind) const {
    if (!brain) brain = CommanderUnit();
    return brain ? brain->GetInvSkill(kind) : 5.0f;
  }
  // The commander's skill of the kind; 0.2 without a commander.
  float GetCommanderSkill(int kind) const { return GetBrainSkill(nullptr, kind); }
  float GetBrainSkill(const AIBrain *brain, int kind) const;

  // ---- queries (entityAIQueries.cpp) ----
  // A negative "secondaryExplosion" adds |value| x 0.015 x the ammunition
  // hit.
  float GetSecondaryExplosion() const override;
  // The larger of the entity's value and what firing left.
  float VisibleMovement() const override;
  float Visible() const override;
  float Audible() const override;
  // The horizontal distance to the end of the driver brain's route; 0
  // without one.
  float DistanceToPlannedPosition() const;
  // Where to steer to: the point of the driver brain's route at the
  // predicted position (position + speed t + acceleration t^2 / 2) and
  // the extra distance ahead; the route's cost there is stored with
  // update. The position plus the direction for a route of less than two
  // points, the position itself without a driver brain.
  Vector3P GetSteerPosition(float time, float extraDistance, bool update);
  // The history position the distance back along the trail (at most 8
  // steps from the oldest entry).
  Vector3P GetTrailPosition(float distance) const;
  // The cost of driving the segment: the land squares it crosses, each
  // piece's terrain cost (at most 10 x the inverse maximal speed) times
  // its length and factor, plus a tenth of that times the exposure cost.
  // A segment with an end that is not finite costs the largest float.
  float GetSegmentCost(const Vector3P &from, const Vector3P &to, float factor) const;
  // Whether the object lists around the entity (2 x its size + 5 m, one
  // more square each side) are loaded.
  virtual bool HasObjectsAround();
  virtual void GetDefaultAimInfo(float (&info)[3]) const { info[0] = info[1] = info[2] = 0.0f; }
  // A fresh random value for the next shot's dispersion.
  void SetRandomSeed();
  // A query no caller should reach: "Not used", false.
  virtual bool UnusedQuery() const;
  // The fire point of the holder's slot in model space; the model origin
  // here (crewed vehicles and soldiers answer their own).
  virtual Vector3P GetWeaponPosition(const TurretContext &context, int weapon) const { return VZero; }
  // The model-space centre of the holder's weapons; the model origin here.
  virtual Vector3P GetWeaponCenter(const TurretContext &context) const { return VZero; }
  // The world direction of the slot's weapon from the holder's aim state
  // (where the gunner means it to point): the weapon's direction here.
  virtual Vector3P GetWeaponAimDirection(const TurretContext &context, int weapon) const {
    return GetWeaponDirection(context, weapon);
  }
  // The fire sound of the slot's weapon; none here.
  virtual SoundPars SelectFireSound(const TurretContext &context, int weapon) const { return SoundPars(); }
  // The sound of a spent case of the weapon's muzzle (by index) falling to
  // the ground; none here.
  virtual SoundPars GetBulletSound(const WeaponType *weapon, int muzzle) const { return SoundPars(); }
  // Whether the holder's gunner may aim at the record: true without a
  // gunner, false when the gunner has no unit, else whether the unit is
  // alive and knows the record.
  bool CanAimAtTarget(const TurretContext &context, const Target *target) const;

  // ---- visibility tracking (entityAIVisibility.cpp) ----
  // The cache keeps one entry per target and holder (the context's turret)
  // and answers from it while its refresh interval (seconds) runs; weapon
  // is a slot of the holder or -1 for the eyes.
  // The sight of the target: -1 without an entry; 0 without a new test
  // while a fresh fire check found the line blocked (0.01 or less); else
  // the entry's (possibly new) sight.
  float FindVisibility(bool &alternative, const TurretContext &context, int weapon, EntityAI *target,
                       float sizeFactor, float refresh);
  // The fire line to where the target was last seen, time its last visible
  // time; 0 without an entry. A fresh clear sight newer than the last fire
  // check answers itself with the check time.
  float FindFireVisibility(Time &time, const TurretContext &context, int weapon, EntityAI *target, float sizeFactor,
                           float refresh);
  // Where the first entry for the target (of any holder) that knows it last
  // saw it; false when none knows.
  bool GetLastVisiblePosition(Vector3P &position, const EntityAI *target) const;
  // FindVisibility, appending a new entry when there is none and the cache
  // holds fewer than five; with five the answer stays -1. A null target
  // gets no entry and answers 0.
  float ObtainVisibilityCapped(bool &alternative, const TurretContext &context, int weapon, EntityAI *target,
                               float sizeFactor, float refresh);
  // FindVisibility, appending a new entry when there is none after the
  // entries older than 20 s or of a deleted target went. A null target gets
  // no entry and answers 0.
  float ObtainVisibility(bool &alternative, const TurretContext &context, int weapon, EntityAI *target,
                         float sizeFactor, float refresh);
  // The visibility of the record's entity for the holder's weapon, through
  // the capped cache (refresh 0.3 s); with a full cache the unit's value in
  // the world's sensor matrix, the flag false. A record without an entity
  // answers 0, the flag false, and makes no entry.
  float GetTargetVisibility(bool &alternative, AIBrain *unit, const TurretContext &context, int weapon,
                            const Target *record, float sizeFactor);
  // Where to aim at the record's entity for the slot weapon of the holder:
  // the aim position, its velocity, the seconds since the target was last
  // seen and, in and out, whether the position is exact. Answers the aim
  // factor 1 - 0.3 x (1 - v) for the visibility v (1 for an exact request);
  // 0 without a gunner or without the gunner's unit.
  float GetAimData(Vector3P &aimPosition, Vector3P &aimVelocity, float &secondsUnseen, bool &exact,
                   const TurretContext &context, const Target *record, int weapon);
  // GetAimData's values in one record, so that they pass as one argument.
  // recordSpeed tells whether velocity is the record's GetSpeed(unit), so
  // that the caller need not ask again.
  struct AimData {
    Vector3P position{0, 0, 0}, velocity{0, 0, 0};
    float secondsUnseen = 0;
    bool exact = false;
    bool recordSpeed = false;
  };
  // GetAimData for a record whose entity (may be null) and gunner's unit
  // (not null) the caller has found. Values a path does not set keep the
  // ones data held. In line (visibilityLookup.hpp); the exact and alerted
  // paths are AimDataOfRare's.
  inline float AimDataOf(AimData &data, const TurretContext &context, const Target *record, EntityAI *entity,
                         AIBrain *unit, int weapon);
  float AimDataOfRare(AimData &data, const TurretContext &context, const Target *record, EntityAI *entity,
                      AIBrain *unit, const WeaponType *weaponType);
  // What the checks every holder's aim query starts with found: the slot,
  // its magazine type and ammunition, the record's entity, and the aim data
  // with its factor.
  struct AimReadiness {
    AimData aim;
    float factor = 0;
    EntityAI *object = nullptr;
    const MagazineSlot *slot = nullptr;
    const MagazineType *magazineType = nullptr;
    const AmmoType *ammo = nullptr;
  };
  // The checks of GetAimed before the aim itself is judged: a bad slot, no
  // record or no entity give 0, a slot without ammunition 1; a gunner
  // without a live unit that knows the record 0; then (not exact) a
  // position not accurate enough for the ammunition, a factor below 0.3, a
  // suppressive shot not yet due, or a record unseen for more than 5 s
  // give 0. True with the answer when the checks decide the query.
  bool CheckAimReadiness(AimReadiness &readiness, float &answer, const TurretContext &context, int weapon,
                         const Target *target, bool exact);
  // A guided weapon's aim: 0 within 30 m of the aim point, else the factor
  // less 30 x (1 - cosine) of the turn still to make, at least 0.
  float GuidedAimFactor(const AimReadiness &readiness, const Vector3P &weaponPosition,
                        const Vector3P &weaponDirection) const;
  // The miss a shot at the distance may have: the entity's aiming size and
  // the mode's dispersion, both scaled by the commander's ability, plus 0.3
  // of the ammunition's indirect hit range; doubled for a target moving
  // faster than 10 m/s relative to the holder and for an automatic mode
  // firing faster than every 0.1 s.
  float AimTolerance(const AimReadiness &readiness, float distance, const Vector3P &relativeSpeed) const;

  // ---- fire evaluation (entityAIFire.cpp) ----
  // Every evaluation answers false (leaving a zero or partial result)
  // instead of failing, and allocates nothing. weapon is a magazine slot of
  // the holder's weapons state; time limit is the seconds the engagement
  // may take (its cost rate is the own "cost" / time limit); horizon caps
  // the seconds simulated (at most 120).
  // One weapon against one target, shot by shot: expected damage, value,
  // ammunition and time cost; a weapon that cannot defeat the target's
  // armour tries its exposed crew. True when the gain is positive.
  bool EvaluateFire(FireResult &result, EntityAI *target, const EntityAIType *targetType, const Vector3P &velocity,
                    const TurretContext &context, int weapon, float aimFactor, float delay, float timeLimit,
                    float visibility, float distance, float horizon, bool allowSpare) const;
  // The crew fallback: against the exposed driver, else the first exposed
  // gunner with a positive result, of a crew-vulnerable crewed vehicle.
  bool EvaluateFireAtCrew(FireResult &result, EntityAI *target, const EntityAIType *targetType,
                          const Vector3P &velocity, const TurretContext &context, int weapon, float aimFactor,
                          float delay, float timeLimit, float visibility, float distance, float horizon,
                          bool allowSpare) const;
  // The attack on a record as the deciding unit (the holder's alive
  // gunner's unit, else the alive commanding unit) knows it; with
  // checkCollateral the records the commanding unit knows around the
  // impact add their value (enemies) or cost (friends, civilians, unknown).
  bool EvaluateAttack(FireResult &result, Target *record, const TurretContext &context, int weapon, float aimFactor,
                      float delay, float timeLimit, float visibility, float distance, float horizon,
                      bool checkCollateral, bool allowSpare) const;
  // The best attack on the record over every weapon holder (by gain -
  // ammoCost), the distance it was evaluated at and the range band of every
  // usable slot; true when one was found.
  bool BestFireResult(FireResult &result, Target *record, float &distance, float &minRange, float &maxRange,
                      float horizon, bool enableAttackOnly) const;
  // How well the holder could attack the record after moving to each
  // attack slot's preferred range; an entity that cannot fire itself takes
  // the best result of the first vehicle it commands in its controlling
  // group (weapon -1).
  virtual bool EstimateAttack(FireResult &result, Target *record, const TurretContext &context, float horizon) const;
  // True without a gunner; false when the gunner has no unit; else whether
  // the unit is alive and knows the record.
  bool GunnerKnowsTarget(const TurretContext &context, const Target *record) const;
  // The quick test of vehicle fire logic: range, lock, a deciding unit, the
  // lead and the armour of the record's entity against the slot.
  bool CanDamageWith(const Target *record, const TurretContext &context, int weapon, float distance) const;
  // The seconds an engagement of the record may take: the unit's exposure
  // limit, shortened to the time the record needs to destroy this entity
  // when it disclosed us; at least 5.
  float GetFireTimeLimit(const AIBrain *unit, const Target *record, float visibility) const;
  // The seconds between suppressive shots at a target unseen for the
  // seconds, by the bullets left in the holder; FLT_MAX (never) beyond
  // 300 s.
  float SuppressiveFireInterval(float secondsUnseen, const TurretContext &context) const;
  // 1 - 2 x slope for a direction whose slope is at most 1:2, else 0 (and
  // 0 straight up or down). Soldiers answer their own.
  virtual float FireAngleInRange(const TurretContext &context, int weapon, const Vector3P &direction) const;
  // The AI's gun turn limits for the slot; 0 and 0 here (soldiers answer
  // their type's).
  virtual void GetAIGunTurnLimits(float &minimal, float &maximal, const TurretContext &context, int weapon) const {
    minimal = maximal = 0.0f;
  }
  // How well this entity (the observer) makes out the entity at the squared
  // distance: the visual value, and the audible one when asked for. 0 (and
  // an audible 0) unless the commanding unit is alive.
  float GetSensingVisibility(const EntityAI *entity, float distance2, float *audible = nullptr) const;
  // The vehicles this entity commands when its type commands others; none
  // here (crewed vehicles keep the list).
  virtual int CountCommandedVehicles() const { return 0; }
  virtual EntityAIFull *GetCommandedVehicle(int index) const { return nullptr; }

  // ---- aiming checks and target picking (entityAIAiming.cpp) ----
  // The holder's slot weapon points along this world direction; the
  // entity's own direction here (crewed vehicles and soldiers answer their
  // own).
  virtual Vector3P GetWeaponDirection(const TurretContext &context, int weapon) const {
    return Transform().Direction();
  }
  // The direction the holder's slot weapon is meant to point along (world
  // space): where it points now here.
  virtual Vector3P GetWeaponDirectionWanted(const TurretContext &context, int weapon) const {
    return GetWeaponDirection(context, weapon);
  }
  // The plain aim of the slot's weapon along the world direction; answers
  // whether it aims. Each default calls the other, so a class that aims
  // implements at least one. A class that implements neither would call
  // them in turn without end: the second entry into the pair within one
  // call aims nothing and answers false (a debug build names the class).
  virtual bool AimWeapon(const TurretContext &context, int weapon, const Vector3P &direction);
  virtual bool AimWeaponDirect(const TurretContext &context, int weapon, const Vector3P &direction);
  // Aims the slot's weapon at the record; false (nothing aimed) here, the
  // crewed vehicles aim with lead.
  virtual bool AimWeaponAtTarget(const TurretContext &context, int weapon, Target *target) { return false; }
  // The crewed vehicles' aim at the record: the aim direction with lead
  // (CalculateAimDirection), the record made the fire target of the
  // commander, then the plain aim along it. False when no direction is found.
  bool AimWeaponWithLead(const TurretContext &context, int weapon, Target *target);

  // ---- aim assistance and small services (entityAIAssist.cpp) ----
  // Aims with assistance: with a gunner brain, a slot whose muzzle allows
  // it, "AutoAim" on and the camera outside the gunner's optics, a request
  // near an aim target is pulled into the target's tolerance cone (0.15 x
  // its shape's second radius, 0.1 without a shape, over the distance) and
  // the target is kept; otherwise the plain direct aim. A target whose aim
  // direction is unknown leaves the weapon as it is.
  virtual void AimWeaponAssisted(const TurretContext &context, int weapon, const Vector3P &direction);
  // The heading and elevation help for an aiming input with the weight and
  // strength; nothing for a weight of 0 or less, with "AutoAim" off, for a
  // muzzle without "autoAimEnabled" or without a target.
  virtual void GetAutoAimAngles(const TurretContext &context, AutoAimAxis &heading, AutoAimAxis &elevation,
                                float weight, float strength);
  // The target the last assisted aim pulled the weapon onto; null for none.
  Target *GetAutoAimTarget() const { return _autoAimTarget.GetLink(); }
  // Whether the world's camera shows the world from inside this entity
  // (or from inside the parent it hangs in).
  bool IsCameraInside() const;
  // The AI entity's exposure cost, 16 times over while the ammunition hit
  // sum is below 50 or the gunner brain holds fire; 0 without a gunner
  // brain.
  float GetExposureCost(int x, int z) const override;
  // Where to aim at the record for the slot (the position data); false
  // here (soldiers and tanks compute it).
  virtual bool CalculateAimPosition(const TurretContext &context, int weapon, AimPositionData &data,
                                    const Target *target, bool exact) const {
    return false;
  }
  // How well the slot's weapon points at the record now, 0..1: 1 for a
  // slot without ammunition; 0 when the gunner does not know the record,
  // has no unit, or (not exact) lost sight of it; else the aim factor when
  // the predicted impact lies within the allowed miss, or the guided
  // weapon's turn towards it.
  virtual float GetAimed(const TurretContext &context, int weapon, const Target *target, bool exact);
  // The direction from the slot's weapon (world space) to the aim position
  // CalculateAimPosition gives; false when it gives none.
  virtual bool CalculateAimDirection(const TurretContext &context, int weapon, Vector3P &direction,
                                     AimPositionData &data, const Target *target, bool exact);
  // Aims the current slot along the entity's direction raised 3 up per
  // horizontal unit; AimWeaponDirect's answer.
  virtual bool AimUp(const TurretContext &context);
  // The primary holder's current slot has no burst left (also without a
  // primary holder or a current slot).
  virtual bool IsBurstFinished() const;
  // The slot muzzle's "autoAimEnabled"; true for a bad slot.
  virtual bool GetAutoAim(const TurretContext &context, int weapon) const;
  // The enemy (or unknown) record of the gunner's group nearest to the
  // aiming line within the difficulty's miss distance and angle (times
  // scale) that the slot can damage and sees; null for none. checkLines
  // also drops targets too small on the screen.
  Target *FindAimTarget(const TurretContext &context, int weapon, const Vector3P &direction, float scale,
                        bool checkLines);
  // The record within 20 degrees of the direction that accepts the action
  // (a UIActionType) and is seen, nearest to the direction; null for none.
  Target *FindTargetInDirection(const TurretContext &context, int weapon, const Vector3P &direction,
                                int32_t action);
  // GetAimed (exact) at the aim target on the direction, lowered to half as
  // the direction leaves the target's tolerance angle; 0 without a target.
  float GetCursorAimQuality(const TurretContext &context, int weapon, const Vector3P &direction);
  // The cartridge's start frame (the slot's weapon direction at the
  // cartridge point) and velocity (3 x the cartridge's memory points'
  // difference, world space); false (identity, zero) without both points
  // or for a bad slot.
  virtual bool GetCartridgeEject(const TurretContext &context, int weapon, Matrix4P &transform,
                                 Vector3P &velocity) const;

  // ---- attack positions (entityAIAttack.cpp) ----
  // The attack keeps two places to fire at the attack target from: the
  // economical one (best by gain - ammoCost - timeCost, so the way there
  // counts) and the aggressive one (best by gain - ammoCost), each with the
  // result expected from it. A candidate place beats a stored one only when
  // 0.7 x its net still exceeds the stored net.
  // Flags of EvaluateAttackPosition: a stored place or result was improved;
  // the candidate was in range and angle, so its line of sight was tested.
  static constexpr int AttackImproved = 1, AttackSightTested = 2;
  // Starts an attack on the record: both places estimated from the range
  // band of the weapons, both results zeroed, a full search due at once,
  // and the entity's own place evaluated. The record of the same entity
  // again only renews the link.
  virtual void SetAttackTarget(Target *record);
  // No attack target; both results zeroed and both places at the origin.
  virtual void ClearAttackTarget();
  // The place to attack from and the result expected there, searched and
  // refined around the target; false when there is none to give.
  virtual bool FindAttackPosition(FireResult &result, Vector3P &position);
  // Whether either stored place is still worth a tenth of the best result
  // the weapons can give against the target.
  virtual bool IsAttackWorthwhile();
  // Evaluates the candidate place (x and z of position, height above the
  // ground) for the vehicle's weapon holders against the attack target and
  // keeps it when it improves a stored place; answers the flags. The
  // cheapest gates come first: ready land, passable ground, the range band,
  // the sight range and the fire angle, and only then the line of sight
  // and the fire evaluations.
  int EvaluateAttackPosition(const Vector3P &position, float height, EntityAIFull *vehicle);
  int EvaluateAttackPosition(const Vector3P &position, float height) {
    return EvaluateAttackPosition(position, height, this);
  }
  // Where the holder's gunner looks from, in model space: the entity's eye
  // here (crewed vehicles and soldiers answer their holders' own).
  virtual Vector3P GetHolderEyePosition(const TurretContext &context) const;
  const FireResult &GetAttackEconomicalResult() const { return _attackEconomicalResult; }
  const FireResult &GetAttackAggressiveResult() const { return _attackAggressiveResult; }
  // The time the attack started and the time of its last full search.
  Time GetAttackStartTime() const { return _auxTimes[0]; }
  Time GetAttackSearchTime() const { return _auxTimes[1]; }

  // ---- weapon and target selection (entityAISelect.cpp) ----
  // Every check answers 0 (nothing) or 2 (a weapon against the record),
  // quietly 0 for a missing unit, entity, magazine or ammunition. horizon
  // caps the seconds an evaluation simulates; the selection hands in the
  // unit's exposure time limit.
  // How well the holder's slot can aim at the record (above 1e-6 counts),
  // with the seconds until the slot is ready; 1 and 0 here (soldiers and
  // vehicles answer their own).
  virtual float GetAimingQuality(const TurretContext &context, int weapon, const Target *record,
                                 float &readyDelay) const {
    readyDelay = 0.0f;
    return 1.0f;
  }
  // The seconds the slot still waits for its reload: the mode's reload time
  // times the magazine's reload state, plus its running magazine reload.
  static float RemainingReloadTime(const WeaponsState &weapons, int weapon);
  // The holder can fire and some slot (with "autoFire" only when asked)
  // aims at the record and holds a magazine with ammunition.
  bool HasUsableWeapon(const TurretContext &context, const Target *record, bool autoFireOnly) const;
  // The best weapon of the holder against the record, with the weapon -1
  // first; 0 without a living commanding unit, for a gone entity and for a
  // holder without a usable weapon. Virtual so that soldiers may answer.
  virtual int CheckFireAt(FireResult &result, Target *record, const TurretContext &context, float horizon,
                          bool bulletsOnly, bool autoFireOnly);
  // The slot of the best gain - ammoCost - timeCost against the record that
  // the unit sees to fire at (fire visibility 0.55 or more; with
  // bulletsOnly a sight remembered from the last 60 s may count).
  int BestWeaponAgainst(const TurretContext &context, FireResult &result, Target *record, float horizon,
                        AIBrain *unit, bool bulletsOnly, bool autoFireOnly);
  // The same check for the one given slot (the helicopters' fire logic).
  int CheckFireAtWithWeapon(FireResult &result, Target *record, const TurretContext &context, int weapon,
                            float horizon);
  // The holder's choice of fire target and weapon into the fire state (the
  // first form: the holder's own fire state), throttled by the state's
  // times; nothing while stopped by the user or without a commanding unit.
  void SelectWeaponAndTarget(const TurretContext &context);
  void SelectWeaponAndTarget(const TurretContext &context, FireState &fire);
  // Whether the commanding unit lets the entity fire at the record: it does
  // not hold fire, or the record is the one it may fire at.
  bool IsFireEnabled(const Target *record) const;
  // A unit refused fire tells its group it is ready: first 5 s after the
  // entity was made, then at most every 30 s ("SentFireReady", "ready").
  void ReportReadyToFire();
  Time GetLastReadyReportTime() const { return _auxTimesRecent[0]; }
  // The headings (radians, in the entity's frame) the primary holder can
  // turn the entity to; false for no limits (here).
  virtual bool GetHeadingLimits(const TurretContext &context, float &minHeading, float &maxHeading) const {
    return false;
  }
  // With the primary holder's fire target (not only preparing, or forced):
  // the record's position to aim at (exact with suppressive fire "Yes",
  // else estimated) minus the entity's; otherwise as any AI entity.
  void GetAimDirection(Vector3P &out, const Vector3P &direction, bool force) const override;
  // The record a holder that found nothing to fire at aims at: the unit's
  // engage target; else, without an assigned target, the first enemy not
  // yet known that is no building; else the assigned target; else the
  // first known enemy whose position is still uncertain. Null for none.
  Target *WatchTarget(const AIBrain *unit, Target *assigned) const;

  // ---- launching shots and the laser designator (entityAILaunch.cpp) ----
  // The launchers the entity kinds' fire entries call for the ammunition
  // kind of the slot: missiles and rockets, shells, bullets. position is in
  // model space, direction in world space; the missile's launch velocity is
  // in model space. A launched shot is placed at the entity's frame applied
  // to position, listed with the world's fast entities, registered as
  // supersonic (330 m/s and more) and, for shells and bullets, for the
  // fly-by sounds, and created on the network when networkCreate asks for
  // it and the world does not suppress it; it becomes the holder's last
  // shot (and *shot when given). False for a dead or upside-down entity, a
  // bad slot, a slot without magazine or ammunition, and an ammunition kind
  // that makes no shot. A holder (or, for "autoFire", a gunner) that is not
  // local makes no shot and answers true, unless the call replays a remote
  // shot, which is made as a non-local one.
  virtual bool FireMissile(const TurretContext &context, int slot, const Vector3P &position, const Vector3P &direction,
                   const Vector3P &velocity, Object *target, bool remoteShot = false, bool networkCreate = true,
                   Ref<Entity> *shot = nullptr);
  // Shells and bullets: the direction spread by the mode's "dispersion",
  // the speed the magazine's "initSpeed" along it plus the entity's. A
  // bullet of an entity the player does not control spreads wider by the
  // muzzle's AI dispersion for the gunner's ability.
  virtual bool FireShell(const TurretContext &context, int slot, const Vector3P &position, const Vector3P &direction,
                 Object *target, bool remoteShot = false, bool networkCreate = true, Ref<Entity> *shot = nullptr);
  virtual bool FireBullet(const TurretContext &context, int slot, const Vector3P &position, const Vector3P &direction,
                  Object *target, bool remoteShot = false, bool networkCreate = true, Ref<Entity> *shot = nullptr);
  // Where the slot's laser points: from the weapon position (world space)
  // along the weapon direction to the ground or sea within the view
  // distance (0.05 m above the surface), else to the view distance; then
  // to the nearest object on the way (0.07 m short of it). Answers whether
  // the ground, the sea or an object was hit; start receives the origin.
  bool ComputeLaserSpot(const TurretContext &context, int slot, Vector3P &start, Vector3P &spot) const;
  // Moves the holder's laser target to the spot, making it first ("Init",
  // the world's vehicles, the network) as "LaserTargetE", "LaserTargetW" or
  // "LaserTargetC" by the side of the gunner (or the entity); nothing while
  // the laser hits nothing.
  void UpdateLaserTarget(const TurretContext &context, int slot);
  // Deletes the holder's laser target, if any.
  void RemoveLaserTarget(const TurretContext &context);

  // ---- weapon sounds and cartridge cases (entityAIWeaponSounds.cpp) ----
  // Starts the slot's fire sound in its holder (grown to the slot when
  // needed): a held sound is extended (a "soundContinuous" mode) or
  // restarted when it stopped, and set to the listener's volume and
  // frequency; without one a sound of the mode's "soundBegin" is picked by
  // probability. A "soundBurst" mode arms the re-triggers for the rest of
  // its burst, "reloadTime" apart.
  void StartWeaponSound(const TurretContext &context, int slot);
  // Steps the burst re-triggers of every holder of the context at the world
  // time.
  void StepWeaponSounds(const TurretContext &context, Time now);
  // The sound a burst re-trigger plays; none here (crewed vehicles give
  // their own).
  virtual SoundPars GetWeaponSoundPars(const TurretContext &context, int slot) const { return SoundPars(); }
  // The entity's camera test for the camera at the position: below 1 while
  // the entity may show the camera a cartridge case; 0 here.
  virtual float CameraPositionTest(const Vector3P &cameraPosition) const { return 0.0f; }
  // Ejects a case of the ammunition's cartridge type from the slot when the
  // camera is within CartridgeCameraRange and passes the camera test: at
  // the eject frame taken into world space, with the eject velocity turned
  // by the entity's orientation, added to the world.
  void EjectCartridge(const TurretContext &context, int slot, const AmmoType &ammo);
  static constexpr float CartridgeCameraRange = 100.0f;

  // ---- firing shots (entityAIFiring.cpp) ----
  // The per-shot step after the shot was made: the fire's audibility and
  // visibility, the last fire target, the recoil and the "Fired" event.
  // A slot outside the holder or a magazine that is no longer the slot's
  // own changes nothing.
  virtual void FireWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target, bool launch);
  // Runs when FireWeapon is asked to launch; answers whether it launched
  // (nothing here).
  virtual bool LaunchWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target,
                            bool launch) {
    return false;
  }
  // The share of a recoil curve the entity feels, and the curve's name for
  // the slot (the fire mode's "recoil"; empty without a mode).
  virtual float GetRecoilFactor() const { return 0.5f; }
  virtual RString GetRecoilName(const TurretContext &context, int slot) const;
  // Starts the named recoil curve with the factor; a name without a curve
  // starts nothing. The started curve and factor are kept on the entity.
  void StartRecoil(const RString &name, float factor);
  const RecoilFunction *GetStartedRecoil() const { return _startedRecoil.GetRef(); }
  float GetStartedRecoilFactor() const { return _startedRecoilFactor; }
  // Starts the curve with the strength: not the neutral curve, nor while a
  // stronger recoil runs. The running time starts at 0, the three random
  // factors are drawn again (each in [0.5, 1.5)), and with the camera on
  // the entity the feedback is applied at once.
  void StartRecoil(RecoilFunction *curve, float strength);
  // Sends the recoil at the running time to the input devices: 10 x the
  // strength x the curve's two offsets and its third value, zeros without a
  // curve or past its end; the head tracker gets it too while force
  // feedback is on.
  void ApplyRecoilFeedback();
  float GetRecoilTime() const { return _recoilTime; }
  void SetRecoilTime(float time) { _recoilTime = time; }
  // The three recoil factors (x, y, z) the running curve's channels are
  // scaled by; StartRecoil draws them, each in [0.5, 1.5).
  float GetRecoilRandom(int i) const { return _recoilRandom[i]; }
  void SetRecoilFactors(float x, float y, float z) {
    _recoilRandom[0] = x;
    _recoilRandom[1] = y;
    _recoilRandom[2] = z;
  }
  // The shake factor of the running recoil: the strength it started with.
  float GetRecoilShakeFactor() const { return _startedRecoilFactor; }
  void SetRecoilShakeFactor(float factor) { _startedRecoilFactor = factor; }
  // The index of the curve point that starts the segment the recoil time
  // lies in; never past the last point.
  int GetRecoilSegment() const { return _recoilSegment; }
  // Ends the running recoil: the curve goes, time and segment restart.
  void ReleaseRecoil() {
    _startedRecoil.Free();
    _recoilTime = 0;
    _recoilSegment = 0;
  }
  // Lens flares show in every view but the first-person one.
  bool ShowsLensFlare(int kind) const override { return kind != 0; }
  // Where the recoil step hands the entity its recoil rates and the
  // backward shift of the weapon; nothing here (soldiers keep them).
  virtual void SetRecoilRates(float xSpeed, float ySpeed, float shift) {}
  // Books one shot of the slot: the shot time, the per-shot step, the fire
  // notice, the burst, the short reload, the rounds spent and the reload
  // of an emptied magazine. False for a slot outside the holder or no
  // magazine.
  bool FireWeaponAndNotify(const TurretContext &context, int slot, Object *target, const Vector3P &aimPosition);
  // Whether the AI may fire the slot at the target yet: the mode's
  // "aiRateOfFire" interval, shortened linearly below its
  // "aiRateOfFireDistance". False for a bad slot or one without mode.
  virtual bool RateOfFireAllows(const WeaponsState &state, int slot, const Object *target) const;
  // Whether the entity's type waits for its guided missiles before firing
  // the next one; no type of this subsystem does.
  virtual bool WaitsForGuidedMissiles() const { return false; }
  // The last shot of the holder that fired last; null when none fired.
  Object *FindLastShot() const;
  // Whether the slot may fire at the target without hitting a friend:
  // true at once for ammunition other than bullets; false when a live,
  // commanded friend of the commanding unit's side stands in the fire
  // corridor towards the target (at most 50 m long).
  virtual bool CheckFriendlyFire(const TurretContext &context, int slot, const Object *target) const;
  // Whether a shell or bullet shot from a magazine of the type with the
  // rounds left (before the shot) is a tracer: every "tracersEvery"th
  // counted from "lastRoundsTracer", and always the last rounds.
  static bool IsTracerShot(const MagazineType &type, int ammo);

protected:
  // The target categories of the tracking times.
  enum TrackCategory { TrackEnemy, TrackSecond, TrackFriendly, TrackCategories };
  // A record of the entity's state kept at its starting value until the
  // code that reads it comes.
  struct AuxRecord {
    Vector3P position{0, 0, 0};
    int32_t a = 0, b = 0;
  };

  float _cameraInterest = 0;
  LLink<Target> _attackTarget;
  // The target the last assisted aim pulled the weapon onto.
  LLink<Target> _autoAimTarget;
  // Set while a default body of the aim pair runs.
  bool _aimPairEntered = false;
  // One default body of the aim pair: the other operation (direct or not)
  // unless a default body already runs in this call.
  bool EnterAimPair(const TurretContext &context, int weapon, const Vector3P &direction, bool direct);
  Time _auxTimes[2];
  Vector3P _attackAggressivePos{0, 0, 0};
  Vector3P _attackEconomicalPos{0, 0, 0};
  int32_t _auxState[10] = {};
  float _fireAudibility = 0;
  float _fireVisibility = 0;
  float _fireVisibilityTime = 1e10f;
  SoftLink<Object> _lastFireTarget;
  int32_t _lastFireTargetIndex = 0;
  Time _lastShotAtAssignedTarget{0};
  FireStateValue _fireState = FireDone;
  Time _fireStateDelay;
  WeaponsState _weaponsState;
  Time _auxTimesRecent[2];
  Time _trackTargetsTime[TrackCategories] = {Time(Time::EarliestMs), Time(Time::EarliestMs), Time(Time::EarliestMs)};
  Time _newTargetsTime{Time::EarliestMs};
  float _auxFloat = 1e10f;
  int32_t _auxInt = 1;
  AuxRecord _auxRecord;
  int32_t _auxInt2 = 0;
  void *_auxPointer = nullptr;
  // The attached records, which the reset empties.
  AutoArray<SoftLink<Object>> _attachedRecords;
  SoftLink<Object> _auxLink;
  Ref<Object> _auxRef;
  float _randomValue = 0;
  SuppressiveFire _useSuppressiveFire = SuppressiveFireNo;
  Vector3P _positionsHistory[PositionsHistoryLength] = {};
  Time _nextPositionToHistory;
  int32_t _nextSampleIndex = 0;
  int32_t _auxInts[2] = {};

  Ref<AIBrain> _commander, _driver, _gunner;
  float _rearmRemainder = 0;
  // The visibility cache, one entry per (target, holder).
  AutoArray<VisibilityTracker> _visibilityTrackers;
  // Where the cache's keys stand, so that a warm cache is not walked.
  VisibilityTrackerIndex _visibilityIndex;
  // The recoil curve started by the last shot and its factor.
  Ref<RecoilFunction> _startedRecoil;
  float _startedRecoilFactor = 0;
  // Seconds since the recoil started, its three random factors and the
  // segment of the curve it has reached.
  float _recoilTime = 0;
  float _recoilRandom[3] = {1, 1, 1};
  int32_t _recoilSegment = 0;
  // Whether an emptied magazine reloads by itself (set at construction).
  uint8_t _autoReloadFlag = 1;

  // The results expected from the attack places (the start and search
  // times of the attack are _auxTimes[0] and [1]).
  FireResult _attackAggressiveResult;
  FireResult _attackEconomicalResult;
  // The best result against the record over the holders, asking the first
  // commanded vehicle of the same controlling group (weapon -1) when the
  // band of the own weapons is empty and the type commands others.
  void BestAttackResult(FireResult &result, Target *record, float &distance, float &minRange,
                        float &maxRange) const;

  // One entity of the scan tested for the list; whether it was in reach.
  void TestNewTarget(TargetList &list, AIBrain *unit, const SideInfo *sideInfo, EntityAI *entity, float radius,
                     float &nearestEnemy2);

public:
  // ---- simulation step (entityAISimulate.cpp) ----
  // The AI entity's step, then a sample of the position history every
  // 200 ms.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // The weapon step of every holder.
  void SimulateWeaponStep(float deltaT, SimulationImportance precision) override { SimulateWeapons(deltaT, true); }
  // Crewed entities reserve their standing place for the path planner.
  bool BlocksPaths() const override { return true; }
  // Fills the history with a straight trail behind the frame's position,
  // the newest sample last.
  virtual void ResetPositionsHistory(const Matrix4P &frame);
  // The screen fades in from black for the player's person.
  void StartFadeIn();

  // ---- driving pilots (entityAIPilots.cpp) ----
  // Follows the driver brain's path with the speed factor (negative
  // reverses); true when it switched to keeping formation at the end.
  virtual bool PathPilot(PilotOutput &out, float factor);
  // Drives towards the position (moving with the velocity), keeping the
  // brain's wanted position up to date; limit caps the update distance and
  // inFormation widens it.
  virtual void MoveToPosition(PilotOutput &out, const Vector3P &position, const Vector3P &velocity, float limit,
                              bool inFormation, EntityAI *leader);
  // The pilot of a member that follows its subgroup leader, off road at
  // its formation place, on roads in column; the answer tells whether it
  // reached its place.
  virtual bool FormationPilot(PilotOutput &out);
  // The pilot of a group or subgroup leader.
  virtual void LeaderPilot(PilotOutput &out);
  // The point to steer at: on the driver brain's path, costAhead beyond
  // the cost of the position predicted aheadTime seconds ahead; the own
  // position without a driver brain, the point 1 m ahead when the path
  // has fewer than two points.
  Vector3P GetSteerPoint(float aheadTime, float costAhead) const;
  // The leader's path pilot for the brain, with its checks of the path.
  void LeaderPathPilot(AIBrain *brain, PilotOutput &out, float factor);
  // The engine-off timer: armed, and when it runs out.
  bool IsEngineOffTimerSet() const { return _engineOffTimer; }
  Time GetEngineOffTime() const { return _engineOffTime; }
  // When the wanted position was last sent to the brain, and which one.
  Time GetLastWantedUpdate() const { return _lastWantedUpdate; }
  const Vector3P &GetLastWantedPosition() const { return _lastWantedPosition; }
  // The base of the speed while driving straight at a near position; 0
  // from construction.
  float GetDirectDriveSpeed() const { return _directDriveSpeed; }

protected:
  // The column's speed limits towards the vehicle ahead and the subgroup
  // leader; the pilots apply them after the path pilot.
  void LimitSpeedToLeader(PilotOutput &out, const EntityAI *leader) const;

  bool _engineOffTimer = false;
  Time _engineOffTime{0};
  Time _lastWantedUpdate{Time::EarliestMs};
  Vector3P _lastWantedPosition{0, 0, 0};
  float _directDriveSpeed = 0;

private:
  void InitFull(EntityAIType *type);
  // The steps the launchers share (entityAILaunch.cpp): the next-fire
  // time, whether another machine makes the slot's shot, and the launch of
  // the shot of a request (spread first for shells and bullets).
  struct LaunchRequest;
  void SetNextFireTime(const TurretContext &context);
  bool IsShotDecidedElsewhere(const TurretContext &context, int slot) const;
  bool LaunchShot(LaunchRequest &request, Ref<Entity> *shot);
  bool LaunchSpread(LaunchRequest &request, bool aiDispersion, Ref<Entity> *shot);
};

extern const ObjectClassToken EntityAIFullClassToken;
EntityAIFull *CastToEntityAIFull(Object *object);

// The stance orders of a person: standing, crouching, prone, and no order.
enum UnitPosition : int32_t { UPUp = 0, UPMiddle = 1, UPDown = 2, UPAuto = 3 };
// Their names: "Up", "Middle", "Down", "Auto".
extern const EnumNameEntry UnitPositionNames[];

// A person: an AI entity with weapons that a unit is, with its brain, its
// identity record, the player that controls it and its row of the sensor
// matrix (person.cpp).
class Person : public EntityAIFull {
public:
  Person(LODShapeWithShadow *shape, EntityAIType *type, const CreateObjectId &id);
  Person(EntityAIType *type, bool fullCreate);
  ~Person() override;
  // The person's own weapon holder: the functor once with no turret, the
  // person as gunner and its own orientation; the finds succeed only for
  // the person itself.
  bool ForEachTurret(ITurretFunc &func) const override;
  bool ForEachTurretEx(ITurretFuncEx &func) const override;
  bool FindTurretByGunner(const Object *gunner, TurretContext &context) const override;
  bool FindTurretByGunnerEx(const Object *gunner, TurretContextEx &context) const override;
  bool IsKindOf(const ObjectClassToken &token) const override;
  size_t GetClassSize() const override { return sizeof(Person); }

  // ---- body state ----
  // Keeps the person airborne (free fall) for at least the time, in
  // seconds; nothing in the base person.
  virtual void ExtendFreeFall(float time) {}
  // The hit points of the legs and the hands of the person's type; -1 where
  // the type names none (the mapped total alone then counts).
  int GetLegsHitIndex() const { return _legsHitIndex; }
  int GetHandsHitIndex() const { return _handsHitIndex; }
  void SetBodyHitIndices(int legs, int hands) {
    _legsHitIndex = legs;
    _handsHitIndex = hands;
  }
  // False when the legs hit point counts as destroyed (0.9 or more).
  virtual bool CanStand() const { return !IsHitPartDestroyed(_legsHitIndex); }
  // Whether the person is in a state in which no weapon holder may be
  // placed on the ground for him; never for a plain person.
  virtual bool IsNoGroundGear() const { return false; }
  // The respawn handling of a killed player (his killed or respawn script,
  // the session's respawn mode), with the killer; nothing for a plain
  // person.
  virtual void ProcessRespawn(EntityAI *killer) {}
  // The person keeps its current state as the state its mission starts
  // it in; counted until persons keep such a state.
  virtual void KeepInitialState() { ++_initialStateKeeps; }
  int GetInitialStateKeeps() const { return _initialStateKeeps; }
  // The person takes the standing stance; counted until stances change.
  virtual void StandUp() { ++_standUps; }
  int GetStandUps() const { return _standUps; }
  // Whether the hands hit point counts as destroyed (0.9 or more).
  bool IsHandsHit() const { return IsHitPartDestroyed(_handsHitIndex); }

  // ---- brain, identity and player (person.cpp) ----
  // The person's AI unit (its brain); null for none.
  AIBrain *GetUnit() const { return GetBrain(); }
  // A person commands, drives and aims itself: every crew brain is its own.
  AIBrain *GetCommanderBrain() const override { return GetBrain(); }
  AIBrain *CommanderUnit() const override { return GetBrain(); }
  AIBrain *DriverBrain() const override { return GetBrain(); }
  AIBrain *GunnerBrain() const override { return GetBrain(); }
  void SetUnit(AIBrain *unit) { SetBrain(unit); }
  // Takes the brain. A change tells the network manager that the old
  // brain's player role is dead (1) and the new brain's role has the new
  // brain's life state; the same brain again changes nothing.
  void SetBrain(AIBrain *brain);
  // A new AI unit of this person as its brain, without the role update.
  AIUnit *CreateUnit();
  // Whether a player controls the person: a player id other than 1, or
  // the person is the world's own player person.
  bool IsPlayer() const;
  // Whether another machine's player controls the person: it is not local
  // and its player id is not the AI's 1.
  bool IsRemotePlayer() const { return !IsLocal() && GetRemotePlayer() != 1; }
  // The name shown: the player's identity's for a player, else (and
  // without an identity) the name of the record.
  RString GetPersonName() const;
  // The id of the controlling player (1: the AI); a change applies the
  // identity of that player.
  void SetRemotePlayer(int32_t player);
  // The first voice (a class of "CfgVoice") of the speaker type's "voices"
  // whose "identityTypes" holds a type this person accepts; empty when none
  // does or the type is not in "CfgVoiceTypes" (reported).
  RString FindSpeakerVoice(const RString &speakerType) const;
  int32_t GetRemotePlayer() const override { return _remotePlayer; }
  // The collision-damage hold: until the world time (ms) passes
  // _collisionGraceUntil the person takes no damage from being pushed into
  // a collision. Set to now + the seconds (replacing a longer hold), held
  // in the 32-bit range.
  void SetCollisionGrace(float seconds);
  int32_t GetCollisionGraceUntil() const { return _collisionGraceUntil; }
  // The person's timer: a game time, set 5 s ahead when a script places
  // the person; the soldiers act on it.
  virtual void SetTimer(Time until) { _timer = until; }
  Time GetTimer() const { return _timer; }
  static constexpr int32_t PlacedTimerMs = 5000;
  AIUnitInfo &GetInfo() { return _info; }
  const AIUnitInfo &GetInfo() const { return _info; }
  // The clan sign of the person: the squad picture its identity loaded.
  Texture *GetClanTexture() const override { return _info.squadTexture.GetRef(); }

  // ---- the person interface (in slot order; the soldiers answer each) ----
  // Every identity type suits a person.
  virtual bool IsIdentityType(const RString &type) const { return true; }
  // The zoom latches of the "ZoomInToggle" and "ZoomOutToggle" actions.
  virtual void ToggleZoomIn() {}
  virtual bool IsZoomInToggled() const { return false; }
  virtual void ClearZoomInToggle() {}
  virtual void ToggleZoomOut() {}
  virtual bool IsZoomOutToggled() const { return false; }
  virtual void ClearZoomOutToggle() {}
  // The first carried weapon of the simulation kind (2: night-vision
  // goggles); -1 for none.
  virtual int FindWeaponByKind(int kind) const { return -1; }
  // Night vision: whether it can be used, whether it is on, whether the
  // goggles' optics model is ready to be drawn, switching it, drawing it.
  virtual bool CanUseNVG() const { return false; }
  virtual bool IsNVGOn() const { return false; }
  virtual bool IsNVGModelReady() const { return true; }
  virtual void SetNVG(bool on) {}
  // (Drawn over the head-up display.)
  virtual void DrawNVG() {}
  // The aim point in model space; the zero vector for none.
  virtual Vector3P GetAimPointPosition() const { return Vector3P(0, 0, 0); }
  // The moves the soldiers play: back to the named action's move after the
  // time, and a move action of a vehicle position (its crew action, get-in
  // or get-out move). A plain person records the last action it was
  // switched to and how many switches it had.
  virtual void ResetToNamedMove(float time, const RStringB &action) {}
  virtual void SwitchAction(const RStringB &action, Object *context = nullptr, bool flag = true) {
    _switchedAction = action;
    ++_actionSwitches;
  }
  const RStringB &GetSwitchedAction() const { return _switchedAction; }
  int GetActionSwitches() const { return _actionSwitches; }
  // The named action's move played after the current one, or at once;
  // nothing for a person without moves.
  virtual void PlayAction(const RStringB &action) {}
  virtual void PlayActionNow(const RStringB &action) {}
  // The time of the current move; 0 without moves.
  float GetMoveTime() const override { return 0.0f; }
  // Whether the moves are timed by the sound system's clock (from its time
  // now) instead of the game's.
  virtual void UseAudioTimeForMoves(bool use) {}
  // The move of a built-in action (a ManAction) queued with the context,
  // or switched to at once; answers whether it was queued. A plain person
  // has no moves.
  virtual bool QueueAction(int action, ActionContextBase *context, bool flag) { return false; }
  virtual void SwitchActionMove(int action, ActionContextBase *context) {}
  // The get-in activity; nothing until the boarding activities come.
  virtual void StartGetInActivity(EntityAI *vehicle, int position, Turret *turret, int cargoIndex) {}
  // The ground tilt back to the identity, and a landing still to be made.
  virtual void ResetGroundTransform() {}
  virtual void SetPendingLanding(bool pending) {}
  // The radio channel the person speaks on directly; none for a plain
  // person.
  virtual RadioChannel *GetRadioChannel() { return nullptr; }
  virtual const RadioChannel *GetRadioChannel() const { return nullptr; }
  // The speech: the voice link, the counted wave, and whether the person
  // has a voice to be heard now.
  virtual void SetVoiceLink(AbstractWave *wave) {}
  virtual void SetSpeechWave(AbstractWave *wave) {}
  virtual bool HasVoice() const { return false; }
  // Places the person's speech sounds at the position moving with the
  // speed, for the time step (a person seated in a vehicle).
  virtual void UpdateSpeech(const Vector3P &position, const Vector3P &speed, float deltaT) {}
  // The activity of a user action with its context; none here.
  virtual ActionContextBase *StartUIActionActivity(const UIAction &action) { return nullptr; }
  // The step of the named action's move over one phase; zero here.
  virtual Vector3P GetActionStep(const RStringB &action) const { return Vector3P(0, 0, 0); }
  // The person's pending-action test: whether the cursor action of the
  // kind (a UIActionType) on the object is still to run; the buildings and
  // fireplaces offer their actions by it. Never for a plain person.
  virtual bool IsCursorActionDone(int32_t kind, const Object *object) const { return false; }
  // Whether the player's person is busy with gear or boarding.
  virtual bool IsBusyWithGear() const { return false; }
  // Queues the end of putting something down.
  virtual void QueuePutDownEnd() {}
  // The stance in effect, and the commanded, scripted and state-machine
  // stances it comes from; no stance for a plain person.
  virtual UnitPosition GetUnitPosition() const { return UPAuto; }
  virtual void SetUnitPosCommanded(UnitPosition pos) {}
  virtual void SetUnitPosScripted(UnitPosition pos) {}
  virtual void SetUnitPosFSM(UnitPosition pos) {}
  // The angle (rad, clockwise seen from above) the person keeps off its
  // subgroup's formation direction; 0 until persons keep formation places.
  virtual float GetFormationAngle() const { return 0.0f; }
  // The face and glasses of the identity that applies: the controlling
  // player's when the session knows it, else the record's (personIdentity.cpp).
  virtual void SetFaceFromIdentity();
  // The face (for the player of the name: a custom face's folder) and the
  // glasses; nothing for a plain person.
  virtual void SetFace(const RString &face, const RString &player) {}
  virtual void SetGlassesFromIdentity();
  virtual void SetGlasses(const RString &glasses) {}
  // The face animation number scripts choose (the head shows that
  // expression); 0 until one is set.
  void SetFaceAnimation(int32_t number) { _faceAnimation = number; }
  int32_t GetFaceAnimation() const { return _faceAnimation; }
  // Applies the identity of the controlling player: for the AI the
  // record's face, glasses and voice (the squad picture dropped); for a
  // player the identity the session knows, with its squad's title and
  // picture, or a report when it knows none.
  virtual void ApplyIdentity();
  // The person's own step while seated in a vehicle (its animation and
  // state), the seat's time factor applied.
  virtual void SimulateInVehicle(float deltaT, SimulationImportance precision, float timeFactor) {}
  // The phase (0..1) of the primary move.
  virtual float GetMovePhase() const { return 0.0f; }
  // Head and look: the wanted look from a direction, the directions of
  // the head (current and wanted) and of the look, the heading and
  // elevation turns, and the wanted elevations back to level.
  virtual void SetLookDirection(const Vector3P &direction) {}
  virtual Vector3P GetHeadDirection() const { return Vector3P(0, 0, 1); }
  virtual Vector3P GetHeadWantedDirection() const { return Vector3P(0, 0, 1); }
  virtual void TurnHeadAndLook(float heading, float elevation, const void *context, bool turnHeading,
                               bool turnElevation) {}
  virtual void ReadHeadInput(float deltaT, bool freeLook) {}
  // The camera zoom of the person's own view; none for a plain person.
  virtual Zoom *GetZoom() { return nullptr; }
  virtual void AddHeadRotation(float heading, float elevation) {}
  virtual Vector3P GetLookDirection() const { return Vector3P(0, 0, 1); }
  virtual void ResetHeadAndLookElevation() {}
  // ---- what the views from crew seats ask of the seated person ----
  // The aiming direction and the second aiming direction in the person's
  // own model: ahead here, the second one the first.
  virtual Vector3P GetAimingDirection() const { return Vector3P(0, 0, 1); }
  virtual Vector3P GetAimingDirection2() const { return GetAimingDirection(); }
  // The camera (eye) point in the person's own model: its origin here.
  virtual Vector3P GetCameraPositionInModel() const { return Vector3P(0, 0, 0); }
  // The AI crew head step sets the head's orientation in the person's
  // model; nothing here.
  virtual void SetHeadOrientation(const Matrix3P &orientation) {}
  // The player's head turn from a seat: the heading and dive speeds (per
  // second) over the step, kept within the seat's view definition; nothing
  // here.
  virtual void TurnHeadInView(float headingSpeed, float diveSpeed, const ViewPars &view, float deltaT) {}
  virtual void ClearSwimming() {}
  // The named move's phases per second; 1 for an unknown move.
  virtual float GetMoveSpeed(const char *move) const { return 1.0f; }
  virtual Vector3P GetPilotPointPosition() const { return Vector3P(0, 0, 0); }
  virtual bool UseInternalLODInVehicles() const { return false; }
  virtual void SetShowHead(bool show) {}
  virtual void SetShowWeapons(bool show) {}
  // The flag pole whose flag the person carries; a person carries none.
  virtual EntityAI *GetFlagCarrier() const { return nullptr; }
  virtual void SetFlagCarrier(EntityAI *carrier) {}
  virtual void HideBody() {}
  virtual Vector3P GetCommonDamagePointPosition() const { return Vector3P(0, 0, 0); }
  // The record "Info" and the brain's "skill"; loading applies face,
  // glasses and voice afterwards.
  [[nodiscard]] virtual LSError SerializeIdentity(ParamArchive &ar);
  // The ladder operations: catch a ladder of the building (at its top or
  // bottom), leave it, and whether the person is on that ladder. Each
  // answers whether it was done; nothing until the ladders come.
  virtual bool CatchLadder(Object *building, int ladder, bool top) { return false; }
  virtual bool DropLadder(Object *building, int ladder) { return false; }
  virtual bool IsOnThisLadder(const Object *building, int ladder) const { return false; }
  // Whether the person is on a ladder or on his way onto or off one.
  virtual bool IsOnLadder() const { return false; }
  virtual bool IsWoman() const { return false; }
  virtual RString GetGenericNames() const { return RString("Default"); }
  virtual RString GetFaceType() const { return RString(); }
  // Keeps the person down for at least the seconds.
  virtual void FallDown(float seconds) {}
  // Takes every magazine out of the weapons state; the weapons stay.
  virtual void RemoveAllWeapons();
  // The first usable magazine slot selected (-1 without weapons); the
  // in-game interface is told when the camera's brain is in this person.
  virtual void WeaponsChanged();
  // Tells the in-game interface that the weapons changed when the brain
  // controlling the camera's object has this person as its vehicle.
  void TellUIWeaponsChanged();

  // ---- overrides of the entity (person.cpp) ----
  // Impact damage from the impulse x: v = x / mass; f = 0.002 v below 5
  // m/s, else 0.2 v - 0.99; d = inverse armour x 3 f, at most 5; applied
  // at the person's origin when f > 0 and d > 0.001 (no hit for an impulse
  // that is not a number).
  void HitBy(DamageResult &result, EntityAI *owner, float amount, const Vector3P &position) override;
  void ResetStatus() override;
  void CleanUp() override;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  void Simulate(float deltaT, SimulationImportance prec) override;
  // A person is placed on the water surface where the terrain lies under
  // the sea.
  bool IsPlacedOnWaterSurface() const override { return true; }
  // Below the world's renegade limit.
  bool IsRenegade() const override;
  // The world's manual player control of this very person.
  bool IsManualControlled() const;
  // The primary gunner's and observer's turrets are the person's own
  // weapons.
  bool FindPrimaryTurret(TurretContext &context) const override;
  bool GetPrimaryObserverTurret(TurretContext &context) const;
  // The people in the entity: the person itself.
  bool ForEachCrew(ICrewFunc &func) const;
  // The current muzzle's optics: its "modelOptics", whether it has one,
  // white, and "forceOptics" (1: forced, with mode 2 only it; above 0).
  LODShapeWithShadow *GetCurrentOpticsModel() const;
  bool HasCurrentOptics() const;
  PackedColor GetOpticsColor(const Person *person) const override { return PackedColor(0xFFFFFFFFu); }
  virtual bool IsForcedOptics(int mode) const;

  // ---- network (person.cpp) ----
  // 93 for the update; the AI entity's for the other classes.
  int32_t GetNMType(int32_t messageClass) const override;
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
  int32_t TransferMsg(NetworkMessageContext &context) override;
  float CalculateError(NetworkMessageContext &context) override;
  // Whether the person carries an item of the kind (a WeaponSimulation,
  // WSItemRadio for a radio) among its weapons.
  bool HasItemOfKind(int kind) const;
  // The slot queries over the person's own weapons (weaponSlots.hpp):
  // the first weapon of the slot mask, whether some muzzle takes the
  // magazine type, and how the magazine slots divide between the weapons.
  int FindWeaponBySlotMask(int mask, int excluded) const {
    return ::FindWeaponBySlotMask(GetWeaponsState(), mask, excluded);
  }
  bool IsMagazineUsable(const MagazineType *type) const { return ::IsMagazineUsable(GetWeaponsState(), type); }
  void CountMagazineSlots(MagazineSlotSummary &summary) const {
    ::CountMagazineSlots(GetWeaponsState(), GetAIType(), summary);
  }
  // Whether the person's moves can play the move (a crew position's action
  // or get-in move) that a seat asks for; a person without moves of its
  // own plays every move, a man answers from his action map.
  virtual bool IsAbleToPlayMove(const RStringB &move) const { return true; }
  // The person's own handling of an action on a target (the get-in, move,
  // drop and heal families) before the target's; answers whether it
  // handled it. A person leaves them all to the target.
  virtual int PerformUserAction(int actionType, Object *target) { return 0; }
  // Whether the person can take the weapon or a magazine of the type,
  // with the magazines it would have to drop for it; a man checks his
  // slots, a plain person takes anything and drops nothing.
  virtual bool CheckTakeWeapon(const WeaponType *weapon, RefArray<Magazine> &toDrop) const { return true; }
  virtual bool CheckTakeMagazine(const MagazineType *type, RefArray<Magazine> &toDrop) const { return true; }
  // The person's need of magazines (entityAISupply.cpp): the share of the
  // magazine slots of his primary, secondary and handgun weapons that their
  // magazines leave free; 0 without such a weapon or such slots.
  float NeedsInfantryRearm() const override;
  // A seated person's own sounds in the vehicle's sound step; empty in
  // Person.
  virtual void CrewSound(EntityAI *vehicle, float deltaT) {}
  // The player id of the person: 1 for a person the AI drives.
  int GetPlayerId() const { return _remotePlayer; }
  // A person boarding a vehicle switches its own lights off.
  virtual void SwitchLightsOff() { SetLightOn(false); }
  // The person's state is brought up to date after it changed places; the
  // soldiers redo their moves, a plain person counts the calls.
  virtual void RefreshCrewState() { ++_crewRefreshes; }
  int GetCrewRefreshes() const { return _crewRefreshes; }
  // Plays a move blended in over the seconds (a get-out move); recorded
  // until the soldiers' moves come.
  virtual void PlayMove(const RStringB &move, float blendSeconds) {
    _playedMove = move;
    _playedMoveBlend = blendSeconds;
  }
  const RStringB &GetPlayedMove() const { return _playedMove; }
  float GetPlayedMoveBlend() const { return _playedMoveBlend; }
  // The person looks through the camera of the type (0 internal, 1
  // gunner, 2 external); recorded until the soldiers' cameras come.
  virtual void SwitchCameraType(int type) {
    _switchedCameraType = type;
    ++_cameraTypeSwitches;
  }
  int GetSwitchedCameraType() const { return _switchedCameraType; }
  int GetCameraTypeSwitches() const { return _cameraTypeSwitches; }
  // Whether the player's view in the person's vehicle is leaving the
  // gunner's optics for the internal or external view; recorded until the
  // persons' cameras come.
  virtual void SetLeavingOptics(bool leaving) { _leavingOptics = leaving; }
  bool IsLeavingOptics() const { return _leavingOptics; }
  // The wave of a word the person speaks, and the copy of a radio word
  // that sounds at the person; kept until the persons play them.
  virtual void SetSpeakingWave(AbstractWave *wave) { _speakingWave = wave; }
  virtual void SetDirectSpeechWave(AbstractWave *wave) { _directSpeechWave = wave; }
  AbstractWave *GetSpeakingWave() const { return _speakingWave.GetRef(); }
  AbstractWave *GetDirectSpeechWave() const { return _directSpeechWave.GetRef(); }
  // Plays the gesture of the name (the operation of the playGesture script
  // command); the names are kept, in order, until the moves play them.
  virtual void PlayGesture(const RString &name) { _playedGestures.Add(name); }
  const AutoArray<RString> &GetPlayedGestures() const { return _playedGestures; }

  int GetState() const { return _state; }
  void SetState(int state) { _state = state; }
  // The person's row of the world's sensor matrix; -1 for none.
  int GetSensorRowID() const { return _sensorRowID; }
  void SetSensorRowID(int row) { _sensorRowID = row; }
  // The two posture values that change how well the person is seen; 0
  // until the soldiers' motion gives them.
  virtual void GetVisibilityPosture(float &first, float &second) const { first = second = 0.0f; }
  // The position and both posture values (so the change adds how much each
  // posture value moved to the distance).
  void StoreVisibilityPos(SensorPos &record) const override;
  // A weapon with a magazine in the person's own weapons.
  bool HasWeapons() const override;
  // False for a person in state 1 that is not the world's player person.
  bool CanCollide() const override;


  // Whether the face can speak the sound file (move the lips with it);
  // every face can until faces come.
  virtual bool CanSpeak(const RString &file) const { return true; }
  // The face starts moving with the wave; the wave is recorded (a weak
  // link) until the face animation comes.
  virtual void StartLipSync(AbstractWave *wave, float value) { _lipWave = wave; }
  AbstractWave *GetLipWave() const { return _lipWave.GetLink(); }
  // Random lip movement of the face while the person speaks without lip
  // data; nothing until faces come.
  virtual void SetTalking(bool talking) {}
  // 1 while the face moves with speech, else 0.
  virtual float GetSpeaking() const { return 0.0f; }

  // ---- the fire line for suppression (personFireLine.cpp) ----
  // At most every 200 ms, while the person stands or moves at up to 10 m/s
  // and has not fired for 1000 ms: the line along which its current weapon
  // (or slot 0) would fire, swept from -30 to +30 degrees over ten seconds,
  // cut at the ground and at buildings, goes into the landscape's
  // suppression cache with a third of the ammunition's "hit".
  void UpdateFireLine(const TurretContext &context);
  // The sweep angle (radians) of the fire line at the world time (ms).
  static float FireLineSweepAngle(int32_t timeMs);

  // A soldier attacks from the ground itself.
  float GetPreferredAttackHeight() const override { return 0.0f; }
  // A hit of the amount at the person's own hit position, credited to the
  // shooter with the ammunition, and the report of the person's death with
  // its killer; recorded until the soldiers' hit points come.
  struct RecordedHit {
    SoftLink<Object> shooter;
    float amount = 0.0f;
    RString ammo;
  };
  virtual void HitAtOwnPosition(EntityAI *shooter, float amount, const RString &ammo);
  virtual void ReportDeath(EntityAI *killer);
  const AutoArray<RecordedHit> &GetRecordedHits() const { return _recordedHits; }
  int GetDeathReports() const { return _deathReports; }
  Object *GetReportedKiller() const { return _reportedKiller.GetLink(); }

private:
  // The brain as an owned sub-class "Brain" (archives from version 15).
  [[nodiscard]] LSError SerializeOwnedBrain(ParamArchive &ar);

  int _state = 0;
  int _sensorRowID = -1;
  TLink<AbstractWave> _lipWave;
  RStringB _switchedAction;
  int _actionSwitches = 0;
  AIUnitInfo _info;
  int32_t _faceAnimation = 0;
  int32_t _remotePlayer = 1;
  int32_t _collisionGraceUntil = 0;
  Time _timer{0};
  int _crewRefreshes = 0;
  RStringB _playedMove;
  float _playedMoveBlend = 0.0f;
  int _switchedCameraType = -1;
  int _cameraTypeSwitches = 0;
  bool _leavingOptics = false;
  Ref<AbstractWave> _speakingWave;
  Ref<AbstractWave> _directSpeechWave;
  AutoArray<RString> _playedGestures;
  AutoArray<RecordedHit> _recordedHits;
  int _deathReports = 0;
  SoftLink<Object> _reportedKiller;
  int _legsHitIndex = -1;
  int _initialStateKeeps = 0;
  int _standUps = 0;
  int _handsHitIndex = -1;
};

EntityAI *CastToEntityAI(Object *object);
const EntityAI *CastToEntityAI(const Object *object);
inline EntityAI *DynCastEntityAI(Object *object) { return CastToEntityAI(object); }
Person *CastToPerson(Object *object);
const Person *CastToPerson(const Object *object);

// The screen fading in from black for the player's person: the fade falls
// from 1 by 3 a second while the linked person is the player's (to 0 at
// once for another) and the activity ends at 0; each draw for that person
// covers the screen in black at the fade's opacity.
class ActivityFadeIn : public EntityActivity {
public:
  explicit ActivityFadeIn(Object *person) : _person(person) {}
  const ActivityClassTypeInfo &GetTypeInfo() const override { return ActivityTypeFadeIn(); }
  bool Simulate(Entity *entity, float deltaT, int32_t precision) override;
  void Draw(Entity *entity) override;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override { return LSOK; }
  float GetFade() const { return _fade; }

private:
  SoftLink<Object> _person;
  float _fade = 1.0f;
};
