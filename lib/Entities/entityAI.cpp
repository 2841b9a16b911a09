/*
 * Gives AI-driven world entities their run-time state: supply point, map locks, reflector lights,
 * carried flag, user actions and, for the fuller kinds, weapons. Each constructor passes its type
 * to an init routine once the base part is built, and ResetStatus later rebuilds or empties part
 * of that state. Move carries the flag and lights along with the entity. Run-time type tests go
 * through IsKindOf, which climbs from Person to EntityAIFull to EntityAI to Entity, and the CastTo
 * functions rely on it before they cast.
 */
#include "lib/Entities/entityAI.hpp"

#include <cinttypes>
#include <cstdio>

#include "Es/Framework/appFrame.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Buildings/flag.hpp"
#include "lib/Entities/proxyObjectTyped.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

const ObjectClassToken EntityAIClassToken{"EntityAI"};
const ObjectClassToken PersonClassToken{"Person"};

EntityAI::EntityAI(LODShapeWithShadow *shape, EntityAIType *type, const CreateObjectId &id)
    : Entity(shape, type, id) {
  InitAI(type);
}

// A null type is allowed here: the shape becomes null, and InitAI leaves the type-derived fields
// alone.
EntityAI::EntityAI(EntityAIType *type, bool fullCreate)
    : Entity(type ? type->GetShape() : nullptr, type, CreateObjectId{}), _fullCreate(fullCreate) {
  InitAI(type);
}

void EntityAI::InitAI(EntityAIType *type) {
  const Time now(Glob().time);
  _creationTime = now;
  // Backdated by LastHitSeconds so that a new entity doesn't look as if it had just been hit.
  _lastHitTime = now.AddSeconds(-LastHitSeconds);
  // Without a landscape the locker still exists, with a null cache, so later code can use _locker
  // without testing it.
  _locker = new AILocker(GLandscape ? GLandscape->GetLockCache() : nullptr);
  if (type) {
    _limitSpeed = type->GetMaxSpeed() * LimitSpeedFactor;
    _targetSide = type->GetSide();
    _objectTextures = type->GetHiddenSelectionsTextures();
    _defaultHandlers = type->GetDefaultEventHandlers();
  }
  MakeSupply();
}

EntityAI::~EntityAI() {
  ForgetOwnHandlers();
  // The supply was built with a pointer to this entity, so it is detached before the entity goes
  // away.
  if (_supply) _supply->Detach();
  AILockLists lifted;
  _locker->UnlockArea(lifted);
  _locker->UnlockExits(lifted);
}

// Replaces any earlier supply, which is detached before it is freed. A type that isn't a supplier,
// or no type at all, leaves _supply null, so users must test it.
void EntityAI::MakeSupply() {
  if (_supply) _supply->Detach();
  _supply.reset();
  const EntityAIType *type = GetAIType();
  if (type && type->IsSupplier()) _supply = std::make_unique<Supply>(this);
}

// Returns the entity to a living state with a new supply and no added handlers or actions.
// _nextUserActionId keeps counting, so an id handed out before the reset can't match an action
// added after it.
void EntityAI::ResetStatus() {
  MakeSupply();
  _dead = false;
  _whenDestroyed = Time::Never();
  _sensorColID = -1;
  for (AutoArray<RString> &handlers : _eventHandlers) handlers.Clear();
  ForgetOwnHandlers();
  _userActions.Clear();
}

void EntityAI::CleanUp() {
  for (RefArray<LightReflectorOnVehicle> &group : _reflectors) group.Clear();
  _reflectors.Clear();
  _markerLightsSteady.Clear();
  _markerLightsBlinking.Clear();
  // The hook runs when the light lists are already empty but the area and exit locks have not yet
  // been released here.
  OnCleanUp();
  AILockLists lifted;
  _locker->UnlockArea(lifted);
  _locker->UnlockExits(lifted);
}

// Picks the first name available: the variable name, then the commander's name, then the object's
// address in hex with the base name. The last form looks like "1a2b# name", with " REMOTE" added
// when the entity isn't local; snprintf cuts it to fit the buffer.
RString EntityAI::GetDebugName() const {
  if (!_varName.IsEmpty()) return _varName;
  if (const AIBrain *unit = CommanderUnit()) return unit->GetDebugName();
  char buffer[1100];
  std::snprintf(buffer, sizeof buffer, "%" PRIxPTR "# %s%s", reinterpret_cast<uintptr_t>(this),
                Entity::GetDebugName().Data(), IsLocal() ? "" : " REMOTE");
  return RString(buffer);
}

void EntityAI::SetObjectTexture(int index, Texture *texture) {
  const EntityAIType *type = GetAIType();
  if (!type || index < 0 || index >= type->GetHiddenSelectionCount()) return;
  // The list grows on demand: with one entry and index 3 it is resized to 4. The check above keeps
  // the index below the type's selection count.
  if (_objectTextures.Size() <= index) _objectTextures.Resize(index + 1);
  _objectTextures[index] = texture;
}

// Returns an id, not an array position. Positions shift when an earlier action is removed, while
// the id stays with its action.
int EntityAI::AddUserAction(const RString &text, const RString &script, const GameValue &param, float priority,
                            bool showWindow, bool hideOnUse, int shortcut, const RString &condition) {
  EntityUserAction &action = _userActions[_userActions.Add(EntityUserAction())];
  action.id = _nextUserActionId++;
  action.text = text;
  action.script = script;
  action.param = param;
  action.priority = priority;
  action.showWindow = showWindow;
  action.hideOnUse = hideOnUse;
  action.shortcut = shortcut;
  action.condition = condition;
  // Must follow the assignment of condition, since it compiles that text and may clear it.
  action.CompileCondition();
  return action.id;
}

// Ids come from a rising counter, so the search stops at the first match. An unknown id changes
// nothing.
void EntityAI::RemoveUserAction(int id) {
  for (int i = 0; i < _userActions.Size(); ++i) {
    if (_userActions[i].id != id) continue;
    _userActions.Delete(i);
    return;
  }
}

void EntityUserAction::CompileCondition() {
  // Half-built code would hide the action or run the wrong test; the
  // evaluator has reported the fault, and the action shows as one without
  // condition.
  if (!CompileMissionCode(condition, compiledCondition)) condition = RString();
}

void EntityAI::Move(const Matrix4P &transform) {
  // The base move comes first because the flag below is placed from GetTransform(), which has to
  // give the new position.
  Entity::Move(transform);
  if (_shownFlag) {
    const int level = FlagProxyLevel();
    // A negative index means no flag proxy was found at this level; the flag then keeps its last
    // transform.
    const int index = FindFlagProxy(level);
    const EntityType *type = GetType();
    if (const Object *proxy = index >= 0 && type ? type->GetProxy(level, index) : nullptr)
      _shownFlag->SetTransform(FlagWorldTransform(level, index, *proxy, GetTransform()));
  }
  for (RefArray<LightReflectorOnVehicle> &group : _reflectors)
    for (int i = 0; i < group.Size(); ++i)
      if (group[i]) group[i]->UpdatePosition();
}

void EntityAI::CreateReflectors(const ReflectorGroups &groups) {
  // A group loaded from configuration is never empty.
  if (groups.Size() > 0 && groups[0].Size() == 0) LogErrorLine("Error: Not valid _aggReflectors type array");
  // Groups and slots mirror the configuration index for index, so light i of group g belongs to
  // groups[g][i].
  _reflectors.Resize(groups.Size());
  for (int g = 0; g < groups.Size(); ++g) {
    const ReflectorGroup &group = groups[g];
    RefArray<LightReflectorOnVehicle> &slots = _reflectors[g];
    slots.Resize(group.Size());
    // With no scene the slots are sized but no lights are made, which is why Move tests each slot
    // for null.
    if (!GScene) continue;
    for (int i = 0; i < group.Size(); ++i) {
      const ReflectorInfo &info = *group[i];
      // The cone of every reflector light.
      constexpr float ReflectorConeAngle = 36.0f;
      Ref<LightReflectorOnVehicle> light = new LightReflectorOnVehicle(
          nullptr, info.color, info.ambient, this, info.position, info.direction, ReflectorConeAngle, info.size);
      light->SetBrightness(info.brightness);
      GScene->AddLight(light);
      // The light it replaces leaves the scene as it goes.
      slots[i] = light;
    }
  }
}

Vector3P EntityAI::GetThreat(float distance2, float weight) const {
  if (const auto *type = dynamic_cast<const EntityAIType *>(GetEntityType())) return type->GetThreat(distance2, weight);
  return Vector3P(0, 0, 0);
}

// An entity that has never fired reports a time NoShotSeconds before the current moment. That time
// moves with the clock, so the apparent age of the last shot stays constant until _hasShot is set.
Time EntityAI::GetLastShotTime() const {
  if (_hasShot) return _lastShotTime;
  return Time(Glob().time).AddSeconds(-NoShotSeconds);
}

// Swaps in the AI versions of the generic and damage updates; other message classes keep the base
// choice.
int32_t EntityAI::GetNMType(int32_t messageClass) const {
  switch (messageClass) {
  case NMCUpdateGeneric: return NMTUpdateVehicleAI;
  case NMCUpdateDamage: return NMTUpdateDamageVehicleAI;
  default: return Entity::GetNMType(messageClass);
  }
}

// View 0 takes its angles from the type's pilot view, and other views go to the base. LimitView
// makes the same split, so starting angles and limits come from the same source.
void EntityAI::GetInitAngles(int view, float &heading, float &dive, float &fov) const {
  const auto *type = dynamic_cast<const EntityAIType *>(GetType());
  if (view == 0 && type) type->GetViewPilot().GetInitAngles(heading, dive, fov);
  else Entity::GetInitAngles(view, heading, dive, fov);
}

void EntityAI::LimitView(int view, float &heading, float &dive, float &fov) const {
  const auto *type = dynamic_cast<const EntityAIType *>(GetType());
  if (view == 0 && type) type->GetViewPilot().Limit(heading, dive, fov);
  else Entity::LimitView(view, heading, dive, fov);
}

bool EntityAI::IsInSupplyRange(const Person *person) const {
  const auto *type = dynamic_cast<const EntityAIType *>(GetType());
  if (!person || !type) return false;
  // The supply point is stored relative to the model, so it is brought into world space before
  // measuring.
  const Vector3P point = GetTransform().FastTransform(type->GetSupplyPoint());
  const float distance2 = person->GetPosition().Distance2(point);
  // Hard cap of 40, whatever radius the type gives.
  if (distance2 > 40.0f * 40.0f) return false;
  // Compared as squares to avoid a root. With a supply radius of 3 and a person radius of 0.5,
  // reach is 3 + 0.6 + 1 = 4.6; a person 4.5 away gives 20.25 against 21.16 and is in range.
  const float reach = type->GetSupplyRadius() + 1.2f * person->GetRadius() + 1.0f;
  return distance2 <= reach * reach;
}

// Fallback that logs the action's name and refuses it, whichever unit asks.
bool EntityAI::CheckAction(int32_t actionType, AIBrain *unit) const {
  LogReportLine("Unknown action %s", GetUIActionTypeName(actionType).Data());
  return false;
}

bool EntityAI::IsPlayerControlled() const { return GWorld && GWorld->GetRealPlayer() == this; }

// Tokens are compared by address, not by their text, so each class needs one single token object.
// An override has to end by asking its base, or casts to the base classes would fail.
bool EntityAI::IsKindOf(const ObjectClassToken &token) const {
  return &token == &EntityAIClassToken || Entity::IsKindOf(token);
}

bool Person::IsKindOf(const ObjectClassToken &token) const {
  return &token == &PersonClassToken || EntityAIFull::IsKindOf(token);
}

bool Person::HasItemOfKind(int kind) const {
  for (const Ref<WeaponType> &weapon : _weaponsState._weapons)
    if (weapon && weapon->GetSimulation() == kind) return true;
  return false;
}

// Only state 1 turns collision off, and even then the real player's own person keeps it.
bool Person::CanCollide() const {
  if (_state != 1) return true;
  return GWorld && GWorld->GetRealPlayer() == this;
}

// Just stores the hit. The shooter is held through a soft link, and the ammo name is kept with the
// amount.
void Person::HitAtOwnPosition(EntityAI *shooter, float amount, const RString &ammo) {
  RecordedHit hit;
  hit.shooter = SoftLink<Object>(shooter);
  hit.amount = amount;
  hit.ammo = ammo;
  _recordedHits.Add(hit);
}

// Every call raises the count, while only the latest killer is kept, even if that is null.
void Person::ReportDeath(EntityAI *killer) {
  ++_deathReports;
  _reportedKiller = SoftLink<Object>(killer);
}

// Null gives null. The static_cast relies on the IsKindOf answer, so a class may claim this token
// only if it really derives from EntityAI.
EntityAI *CastToEntityAI(Object *object) {
  return object && object->IsKindOf(EntityAIClassToken) ? static_cast<EntityAI *>(object) : nullptr;
}
const EntityAI *CastToEntityAI(const Object *object) {
  return object && object->IsKindOf(EntityAIClassToken) ? static_cast<const EntityAI *>(object) : nullptr;
}
Person *CastToPerson(Object *object) {
  return object && object->IsKindOf(PersonClassToken) ? static_cast<Person *>(object) : nullptr;
}
const Person *CastToPerson(const Object *object) {
  return object && object->IsKindOf(PersonClassToken) ? static_cast<const Person *>(object) : nullptr;
}

const ObjectClassToken EntityAIFullClassToken{"EntityAIFull"};

EntityAIFull::EntityAIFull(LODShapeWithShadow *shape, EntityAIType *type, const CreateObjectId &id)
    : EntityAI(shape, type, id) {
  InitFull(type);
}

EntityAIFull::EntityAIFull(EntityAIType *type, bool fullCreate) : EntityAI(type, fullCreate) { InitFull(type); }

// Attached records and weapons are cleared first, while the EntityAI part with its supply and
// locks is still whole.
EntityAIFull::~EntityAIFull() {
  _attachedRecords.Clear();
  _weaponsState.Clear();
}

// Runs after the EntityAI constructor has finished, as the weapons state is given a pointer to
// this entity.
void EntityAIFull::InitFull(EntityAIType *type) {
  const Time now(Glob().time);
  _auxTimes[0] = _auxTimes[1] = now.AddSeconds(-60.0f);
  _fireStateDelay = now.AddSeconds(-60.0f);
  _auxTimesRecent[0] = now.AddSeconds(-10.0f);
  _auxTimesRecent[1] = now;
  _weaponsState.Init(type, this, true);
  // The random number draws first, as it comes first among the members.
  _randomValue = GRandGen.NextFloat();
  // A random delay keeps entities created at the same moment from sharing one time: a draw of 0.5
  // gives 0.1 seconds. Adding or dropping a draw here shifts the later numbers of the shared
  // generator.
  _nextPositionToHistory = now.AddSeconds(GRandGen.NextFloat() * 0.2f);
}

// Weapons and timers set by InitFull are left as they are; only the attached records go, after the
// base reset.
void EntityAIFull::ResetStatus() {
  EntityAI::ResetStatus();
  _attachedRecords.Clear();
}

// The entry with -1 ends the table, so it must stay last. The array is static, which keeps the
// returned pointer valid.
const EnumNameEntry *EntityAIFull::SuppressiveFireNames() {
  static const EnumNameEntry names[] = {
      {SuppressiveFireNo, "No"}, {SuppressiveFireAuto, "Auto"}, {SuppressiveFireYes, "Yes"}, {-1, ""}};
  return names;
}

bool EntityAIFull::IsKindOf(const ObjectClassToken &token) const {
  return &token == &EntityAIFullClassToken || EntityAI::IsKindOf(token);
}

EntityAIFull *CastToEntityAIFull(Object *object) {
  return object && object->IsKindOf(EntityAIFullClassToken) ? static_cast<EntityAIFull *>(object) : nullptr;
}
