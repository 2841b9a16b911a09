/*
 * Turns the operands of script commands into groups, brains, entities or types, reads or changes
 * the state behind them, and hands a script value back. The helpers in the unnamed namespace do
 * the shared work: they translate enum names both ways, walk script arrays, and return null where
 * an operand leads to nothing. The commands test that null and fall back on a neutral result, such
 * as nothing, zero, false, an empty list or "ERROR". Little state is kept here, since the values
 * live in the AI and entity objects. A command that changes something checks its operands before
 * it makes the change.
 */
#include "lib/Commands/behaviourCommands.hpp"

#include <cmath>
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/waypointCommands.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldLineScript.hpp"

namespace {

// Takes the radians of the maths functions to the degrees scripts use: 1.5707964 becomes 90.
constexpr float BhvDegreesPerRadian = 57.295776f;
constexpr float BhvRadiansPerDegree = 0.017453292f;

// Setters return this value whether they changed something or turned the operands down, so a
// script cannot tell the two apart by the result.
GameValue BhvNothing() { return GameValue(); }

// The stored name of the value; "ERROR" for a value without a row.
GameValue BhvName(const EnumNameEntry *table, int32_t value) {
  // The pointer is tested before its first character is read; a null name and an empty one both
  // end up as "ERROR".
  const RStringB &name = GetEnumName(table, value);
  return GameValue(RString(name.Data() && *name.Data() ? name.Data() : "ERROR"));
}

// The value of a STRING operand's name (case ignored); false for a name
// without a row and for the row that means "no change".
bool BhvValueOf(const EnumNameEntry *table, const GameValue &name, int32_t noChange, int32_t &value) {
  const RString text = name.GetString();
  // The lookup is handed an empty text in place of a null pointer.
  const int32_t found = GetEnumValue(table, text.Data() ? text.Data() : "");
  // The output is written only on success, so a caller's variable keeps its initial value after a
  // refusal. A caller with no row to exclude passes EnumValueNotFound as noChange, which makes the
  // second test repeat the first.
  if (found == EnumValueNotFound || found == noChange) return false;
  value = found;
  return true;
}

// The object goes into the cast untested, so callers have one pointer to check, the one that comes
// out.
EntityAI *BhvEntityOf(const GameValue &value) { return CastToEntityAI(GetValueObject(value)); }

// The brain that commands the object's entity; null for none.
AIBrain *BhvBrainOf(const GameValue &value) {
  // The brain is asked of the entity as a whole, so for a vehicle this is its commander's brain
  // and not that of the other crew.
  const EntityAI *entity = BhvEntityOf(value);
  return entity ? entity->GetCommanderBrain() : nullptr;
}

// Null covers both a missing group and a group without a main subgroup, so callers need a single
// test.
AISubgroup *BhvMainSubgroupOf(const GameValue &value) {
  const AIGroup *group = GetValueGroup(value);
  return group ? group->GetMainSubgroup() : nullptr;
}

// The compass angle (degrees, 0..360) of a horizontal direction.
float BhvCompassAngle(float x, float z) {
  // The arguments are x first, then z, so the angle runs from +z towards +x: (1, 0) gives 90,
  // while (-1, 0) gives -90 and is lifted to 270.
  float angle = std::atan2(x, z) * BhvDegreesPerRadian;
  if (angle < 0.0f) angle += 360.0f;
  return angle;
}

// The elements of an ARRAY operand; an empty list for anything else.
const GameArrayType &BhvElements(const GameValue &value) {
  // The result is a reference, so the empty list must outlive the call; a plain local would leave
  // the caller with a dangling one. For a real array the caller has to keep the operand alive
  // instead.
  static const GameArrayType none;
  return value.GetType() == GameArray ? value.GetArray() : none;
}

// The number of AI entities of the list that pass the test.
template <class Test> int BhvCount(const GameValue &list, Test &&test) {
  // An entity that stands in the list twice is tested and counted twice.
  const GameArrayType &items = BhvElements(list);
  int count = 0;
  for (int i = 0; i < items.Size(); ++i) {
    // Elements that are no objects (texts, numbers) are skipped.
    if (items[i].GetType() != GameObject) continue;
    const EntityAI *entity = BhvEntityOf(items[i]);
    if (entity && test(entity)) ++count;
  }
  return count;
}

// The sides of the listed entities as the centre of the unit's group knows
// them (4 for an entity it knows nothing of), counted where the test holds.
template <class Test> GameValue BhvCountKnownSide(const GameValue &unit, const GameValue &list, Test &&test) {
  const AIGroup *group = GetValueGroup(unit);
  // Without a group or a centre there is nobody whose knowledge could be asked, so the count is 0
  // whatever the list holds.
  const AICenter *center = group ? group->GetCenter() : nullptr;
  if (!center) return GameValue(0.0f);
  const int count = BhvCount(list, [&](const EntityAI *entity) {
    // An entity without a record is not skipped: it goes to the test with the side TSideUnknown,
    // and the test decides whether it counts.
    const AITargetInfo *info = center->FindTargetInfo(entity);
    return test(*center, info ? info->GetSide() : int(TSideUnknown));
  });
  return GameValue(float(count));
}

// Whether the class or one of its bases has the name (case ignored).
bool BhvClassIsKindOf(ParamClassPtr cls, const char *name) {
  // The class itself is compared first, then each base in turn. A null class never enters the loop
  // and gives false, so the result of BhvFindTypeClass can be passed in untested.
  for (; cls; cls = cls->GetBase())
    if (stricmp(cls->GetName().Data(), name) == 0) return true;
  return false;
}

// The class of a type name: "CfgVehicles", else "CfgAmmo", else
// "CfgNonAIVehicles"; none when no root has a class of that name.
ParamClassPtr BhvFindTypeClass(const char *name) {
  // The order decides when a name exists under several roots: one found in both "CfgVehicles" and
  // "CfgAmmo" is taken from "CfgVehicles". A missing root, or an entry that is no class, moves the
  // search on to the next root.
  for (const char *root : {"CfgVehicles", "CfgAmmo", "CfgNonAIVehicles"}) {
    ParamEntryPtr rootEntry = Pars().FindEntry(root);
    if (!rootEntry || !rootEntry->IsClass()) continue;
    ParamEntryPtr entry = rootEntry->FindEntry(name);
    if (entry && entry->IsClass()) return ParamClassPtr(entry->GetClassInterface());
  }
  return ParamClassPtr();
}

// The setter comes in as a member pointer, so allowGetIn and orderGetIn share one walk. Elements
// that lead to no brain are passed over, and the rest of the list is still served.
void BhvForEachUnit(const GameValue &units, void (AIBrain::*set)(bool), bool flag) {
  const GameArrayType &items = BhvElements(units);
  for (int i = 0; i < items.Size(); ++i)
    if (AIBrain *brain = BhvBrainOf(items[i])) (brain->*set)(flag);
}

// Both stance commands check their operands here and differ only in the setter they pass. No
// stance name is excluded as "no change", so each one found in the table reaches the setter.
GameValue BhvSetUnitPos(const GameValue &object, const GameValue &name, void (Person::*set)(UnitPosition)) {
  Person *person = CastToPerson(GetValueObject(object));
  int32_t value = 0;
  if (!person || !BhvValueOf(UnitPositionNames, name, EnumValueNotFound, value)) return BhvNothing();
  (person->*set)(UnitPosition(value));
  return BhvNothing();
}

} // namespace

// ---- behaviour, combat mode, formation, speed ----

GameValue ObjBehaviour(GameState *, const GameValue &object) {
  const AIBrain *brain = BhvBrainOf(object);
  if (!brain) return GameValue(RString("ERROR"));
  // What scripts call behaviour is the brain's combat mode, while what they call combat mode is
  // the group's semaphore, read in the next command. Mixing the two up would pair a value with the
  // wrong name table.
  return BhvName(WaypointBehaviourNames, brain->GetCombatMode());
}

GameValue GrpCombatMode(GameState *, const GameValue &group) {
  const AIGroup *g = GetValueGroup(group);
  if (!g) return GameValue(RString("ERROR"));
  return BhvName(SemaphoreNames, g->GetSemaphore());
}

GameValue GrpFormation(GameState *, const GameValue &group) {
  // Units that have been split off into another subgroup have no influence on the answer.
  const AISubgroup *subgroup = BhvMainSubgroupOf(group);
  if (!subgroup) return GameValue(RString("ERROR"));
  return BhvName(FormationNames, subgroup->GetFormation());
}

GameValue GrpSpeedMode(GameState *, const GameValue &group) {
  const AISubgroup *subgroup = BhvMainSubgroupOf(group);
  if (!subgroup) return GameValue(RString("ERROR"));
  return BhvName(WaypointSpeedNames, subgroup->GetSpeedMode());
}

GameValue GrpSetBehaviour(GameState *, const GameValue &group, const GameValue &name) {
  int32_t mode = 0;
  // Value 0 is the "no change" row of this table, so its name is refused here and never reaches a
  // setter.
  if (!BhvValueOf(WaypointBehaviourNames, name, 0, mode)) return BhvNothing();
  // The group is tried first, so an object that leads to a group changes the whole group; the code
  // after this block is for an object without one.
  if (AIGroup *g = GetValueGroup(group)) {
    g->SetCombatModeMajor(mode);
    return BhvNothing();
  }
  // A unit of no group behaves on its own.
  if (group.GetType() != GameObject) return BhvNothing();
  if (AIBrain *brain = BhvBrainOf(group)) {
    // The handler runs only if the value GetCombatMode returns has moved. The comparison uses that
    // value and not the requested mode, so setting the same behaviour twice announces nothing the
    // second time.
    const int before = brain->GetCombatMode();
    brain->SetCombatModeMajor(mode);
    if (brain->GetCombatMode() != before) brain->OnCombatModeChanged();
  }
  return BhvNothing();
}

GameValue GrpSetCombatMode(GameState *, const GameValue &group, const GameValue &name) {
  int32_t semaphore = 0;
  AIGroup *g = GetValueGroup(group);
  if (!g || !BhvValueOf(SemaphoreNames, name, EnumValueNotFound, semaphore)) return BhvNothing();
  // The group's own value is stored first, then the order goes out to the units gathered below.
  g->SetSemaphore(semaphore);
  // Slots without a brain, and brains that have no AIUnit, are left out, so the list can be
  // shorter than NUnits.
  AIGroup::UnitList units;
  for (int i = 0; i < g->NUnits(); ++i)
    if (AIBrain *brain = g->GetUnit(i))
      if (AIUnit *unit = brain->GetUnit()) units.Add(LLink<AIUnit>(unit));
  g->SendSemaphore(semaphore, units);
  return BhvNothing();
}

GameValue GrpSetFormation(GameState *, const GameValue &group, const GameValue &name) {
  int32_t formation = 0;
  AIGroup *g = GetValueGroup(group);
  // FormNoChange has a name in the table but is no formation to take up, so it is refused like an
  // unknown name.
  if (!g || !BhvValueOf(FormationNames, name, AI::FormNoChange, formation)) return BhvNothing();
  g->SetFormation(g->GetMainSubgroup(), formation);
  return BhvNothing();
}

GameValue GrpSetSpeedMode(GameState *, const GameValue &group, const GameValue &name) {
  int32_t mode = 0;
  if (!BhvValueOf(WaypointSpeedNames, name, 0, mode)) return BhvNothing();
  AISubgroup *subgroup = nullptr;
  // The operand's type picks the subgroup here. GrpSpeedMode reads the main subgroup even for an
  // object, so the two commands refer to the same subgroup only when the unit belongs to the main
  // one.
  if (group.GetType() == GameObject) {
    const AIBrain *brain = BhvBrainOf(group);
    subgroup = brain ? brain->GetSubgroup() : nullptr;
  } else {
    subgroup = BhvMainSubgroupOf(group);
  }
  if (subgroup) subgroup->SetSpeedMode(mode);
  return BhvNothing();
}

GameValue GrpLockWP(GameState *, const GameValue &group, const GameValue &lock) {
  // The lock is a counter and not a switch: two calls with true need two with false to bring it
  // back to where it was.
  if (AIGroup *g = GetValueGroup(group)) g->LockWaypoints(lock.GetBool());
  return BhvNothing();
}

GameValue GrpSetFormDir(GameState *, const GameValue &group, const GameValue &angle) {
  AISubgroup *subgroup = BhvMainSubgroupOf(group);
  const float a = angle.GetScalar() * BhvRadiansPerDegree;
  // A number that is no angle would leave the formation without a
  // direction.
  if (!subgroup || !std::isfinite(a)) return BhvNothing();
  // Sine goes to x and cosine to z, the counterpart of atan2(x, z) in BhvCompassAngle, so an angle
  // set here reads back the same. For example, 90 degrees gives about (1, 0, 0).
  subgroup->SetDirection(Vector3P(std::sin(a), 0.0f, std::cos(a)));
  return BhvNothing();
}

GameValue ObjGetFormationDirection(GameState *, const GameValue &object) {
  const AIBrain *brain = BhvBrainOf(object);
  const AISubgroup *subgroup = brain ? brain->GetSubgroup() : nullptr;
  // A subgroup can only have come from a brain, so past this line the brain is used without
  // another test.
  if (!subgroup) return GameValue(0.0f);
  const Vector3P direction = subgroup->GetDirection();
  // The formation place of a crew is its vehicle's commander's.
  const Person *keeper = CastToPerson(brain->GetPerson());
  // Inside a vehicle the unit's own formation angle is dropped. If the vehicle has no commander,
  // keeper becomes null and the turn is 0, which leaves the plain subgroup direction.
  if (brain->IsInVehicle()) {
    const EntityAI *vehicle = CastToEntityAI(brain->GetInVehicle());
    const AIBrain *commander = vehicle ? vehicle->CommanderUnit() : nullptr;
    keeper = commander ? CastToPerson(commander->GetPerson()) : nullptr;
  }
  const float turn = keeper ? keeper->GetFormationAngle() * BhvDegreesPerRadian : 0.0f;
  float angle = BhvCompassAngle(direction.X(), direction.Z()) + turn;
  // The sum can leave the range on either side. 350 + 20 = 370 comes back as 10; 10 - 30 = -20
  // keeps its sign in fmod and needs the step below to become 340.
  angle = std::fmod(angle, 360.0f);
  if (angle < 0.0f) angle += 360.0f;
  return GameValue(angle);
}

// ---- stance ----

GameValue ObjGetUnitPos(GameState *, const GameValue &object) {
  const Person *person = CastToPerson(GetValueObject(object));
  if (!person || !person->GetBrain()) return BhvName(UnitPositionNames, UPAuto);
  return BhvName(UnitPositionNames, person->GetUnitPosition());
}

GameValue ObjSetUnitPos(GameState *, const GameValue &object, const GameValue &name) {
  return BhvSetUnitPos(object, name, &Person::SetUnitPosScripted);
}

GameValue ObjSetUnitPosFSM(GameState *, const GameValue &object, const GameValue &name) {
  return BhvSetUnitPos(object, name, &Person::SetUnitPosFSM);
}

// ---- named objects ----

GameValue Player(GameState *) { return CreateGameObject(GWorld ? GWorld->GetPlayerOn() : nullptr); }

GameValue CameraOn(GameState *) { return CreateGameObject(GWorld ? GWorld->GetCameraOn() : nullptr); }

GameValue CursorTarget(GameState *) {
  // The cast gives null both when there is no interface and when the current one is not an
  // InGameUI; the cursor target is then null too.
  const auto *ui = GWorld ? dynamic_cast<const InGameUI *>(GWorld->GetInGameUI()) : nullptr;
  return CreateGameObject(ui ? ui->GetCursorTarget() : nullptr);
}

// ---- counting ----

GameValue ListCountSide(GameState *, const GameValue &side, const GameValue &list) {
  const int wanted = GetValueSide(side);
  // This compares the side the entity itself reports, independent of anyone's knowledge, unlike
  // the three counts that follow.
  return GameValue(float(BhvCount(list, [&](const EntityAI *entity) { return entity->GetTargetSide() == wanted; })));
}

GameValue ListCountEnemy(GameState *, const GameValue &unit, const GameValue &list) {
  return BhvCountKnownSide(unit, list, [](const AICenter &center, int side) { return center.IsEnemy(side); });
}

GameValue ListCountFriendly(GameState *, const GameValue &unit, const GameValue &list) {
  return BhvCountKnownSide(unit, list, [](const AICenter &center, int side) { return center.IsFriendly(side); });
}

GameValue ListCountUnknown(GameState *, const GameValue &unit, const GameValue &list) {
  // An entity whose record holds an unknown side and an entity without a record both arrive as
  // TSideUnknown, so both count.
  return BhvCountKnownSide(unit, list, [](const AICenter &, int side) { return side == TSideUnknown; });
}

GameValue ListCountType(GameState *, const GameValue &type, const GameValue &list) {
  const RString name = type.GetString();
  // The type is looked up once, before the walk, and the reference holds it while the entities are
  // compared with it. An empty name is never looked up.
  Ref<EntityType> kind = name.IsEmpty() ? Ref<EntityType>() : VehicleTypes().New(name.Data());
  if (!kind) return GameValue(0.0f);
  return GameValue(float(BhvCount(list, [&](const EntityAI *entity) {
    const EntityType *own = entity->GetType();
    return own && own->IsKindOf(kind.GetRef());
  })));
}

// ---- classes ----

GameValue ObjIsKindOf(GameState *, const GameValue &object, const GameValue &name) {
  const Object *o = GetValueObject(object);
  const EntityType *type = o ? o->GetType() : nullptr;
  const RString text = name.GetString();
  return GameValue(type && !text.IsEmpty() && type->IsKindOf(text.Data()));
}

GameValue TypeIsKindOf(GameState *, const GameValue &type, const GameValue &name) {
  const RString typeName = type.GetString(), baseName = name.GetString();
  if (typeName.IsEmpty() || baseName.IsEmpty()) return GameValue(false);
  // Only configuration classes are read here, no entity type is requested. The first name must be
  // a class under one of the roots; the second is merely compared with names along the base chain.
  return GameValue(BhvClassIsKindOf(BhvFindTypeClass(typeName.Data()), baseName.Data()));
}

GameValue TypeSizeOf(GameState *, const GameValue &type) {
  const RString name = type.GetString();
  if (name.IsEmpty()) return GameValue(0.0f);
  // The reference must stay in scope while the shape is used, as the shape is held by a plain
  // pointer taken from the type.
  Ref<EntityType> entityType = VehicleTypes().New(name.Data());
  const LODShape *shape = entityType ? entityType->GetShape() : nullptr;
  // A bounding radius of 3.5 gives a size of 7.
  return GameValue(shape ? shape->BoundingSphere() * 2.0f : 0.0f);
}

GameValue ObjGetType(GameState *, const GameValue &object) {
  const Object *o = GetValueObject(object);
  const EntityType *type = o ? o->GetType() : nullptr;
  return GameValue(type && type->GetName().Data() ? type->GetName() : RString(""));
}

// ---- orders ----

GameValue ListAllowGetIn(GameState *, const GameValue &units, const GameValue &flag) {
  BhvForEachUnit(units, &AIBrain::SetGetInAllowed, flag.GetBool());
  return BhvNothing();
}

GameValue ListOrderGetIn(GameState *, const GameValue &units, const GameValue &flag) {
  BhvForEachUnit(units, &AIBrain::SetGetInOrdered, flag.GetBool());
  return BhvNothing();
}

GameValue UnitDisableConversation(GameState *, const GameValue &unit, const GameValue &flag) {
  (void)GetValueObject(unit);
  (void)flag.GetBool();
  return BhvNothing();
}

GameValue GrpMove(GameState *state, const GameValue &group, const GameValue &position) {
  Vector3P destination;
  // The position is converted before the group is looked up, and a failed conversion ends the
  // command before the destination is read.
  if (!GetAbsPos(state, destination, position)) return BhvNothing();
  AIGroup *g = GetValueGroup(group);
  if (!g) return BhvNothing();
  g->MoveSubgroup(g->GetMainSubgroup(), destination, Command::Undefined, 0.0f);
  return BhvNothing();
}

// ---- knowledge ----

GameValue GrpKnowsAbout(GameState *, const GameValue &group, const GameValue &object) {
  const AIGroup *g = GetValueGroup(group);
  const AIBrain *leader = g ? g->Leader() : nullptr;
  const EntityAI *entity = BhvEntityOf(object);
  if (!leader || !entity) return GameValue(0.0f);
  // KnowsAbout is read from a TargetNormal record. The cast turns a missing record and one of
  // another kind into null alike, and both read as 0.
  const auto *record = dynamic_cast<const TargetNormal *>(leader->FindActiveTarget(entity));
  return GameValue(record ? record->KnowsAbout() : 0.0f);
}

GameValue SideKnowsAbout(GameState *, const GameValue &side, const GameValue &object) {
  const AICenter *center = GWorld ? GWorld->GetCenter(GetValueSide(side)) : nullptr;
  const Object *o = GetValueObject(object);
  // Unlike GrpKnowsAbout, this accepts an object of any kind and asks the side's centre instead of
  // a group leader.
  const AITargetInfo *info = center && o ? center->FindTargetInfo(o) : nullptr;
  if (!info) return GameValue(0.0f);
  // The stored accuracy is scaled by how fresh the record is now: an accuracy of 2 at a freshness
  // of 0.5 reads as 1.
  return GameValue(info->typeAccuracy * info->Freshness(Time(Glob().time)));
}

// The brain must not be null, since the initialisers already read from it. The collector keeps a
// reference to the result array and plain pointers, so it may live no longer than the walk it is
// made for. The radius is squared once to spare a square root per record, which also makes -50 act
// like 50.
CollectNearTargets::CollectNearTargets(GameArrayType &result, const AIBrain *brain, float radius)
    : _result(result), _brain(brain), _vehicle(brain->GetVehicle()), _person(brain->GetPerson()),
      _radius2(radius * radius) {
  const Object *at = _vehicle ? _vehicle : _person;
  _position = at ? at->GetWorldPosition() : Vector3P(0, 0, 0);
}

bool CollectNearTargets::operator()(Target *target) const {
  // A stale record answers these two itself; nothing else of it is read
  // before.
  if (target->IsVanishedOrDestroyed() || !target->IsKnownBy(_brain)) return false;
  // Leaves out the unit and the vehicle it sits in, as well as records that no longer lead to an
  // object.
  const Object *object = target->GetObject();
  if (!object || object == _vehicle || object == _person) return false;
  // The distance is measured to where the target is believed to be, not to where the object
  // stands, so a target that has moved off unseen can still be listed at its old place.
  const Vector3P believed = target->GetPosition();
  // Written so that a radius that is not a number lists nothing.
  if (!(believed.Distance2(_position) < _radius2)) return false;
  GameArrayType position;
  SetValuePosition(believed, position);
  const EntityAIType *type = target->GetType();
  // Every record of a group's list is a full one.
  const auto *record = static_cast<const TargetNormal *>(target);
  // Scripts read the row by index, so these six keep their order; another value can go only at the
  // end without shifting the rest.
  GameArrayType row;
  row.Add(GameValue(position));
  row.Add(GameValue(type && type->GetName().Data() ? type->GetName() : RString("")));
  row.Add(CreateGameSide(target->GetSide()));
  row.Add(GameValue(target->GetSubjectiveCost()));
  row.Add(CreateGameObject(target->GetObject()));
  row.Add(GameValue(record->posAccuracy));
  _result.Add(GameValue(row));
  return false;
}

GameValue ObjNearTargets(GameState *, const GameValue &unit, const GameValue &range) {
  // The result is an array from the start, so a unit without a brain yields an empty list that a
  // script can still loop over.
  GameValue result = GameValue(GameArrayType());
  const AIBrain *brain = BhvBrainOf(unit);
  if (!brain) return result;
  // The collector appends straight into the array held by the result, so nothing has to be copied
  // back after the walk.
  brain->ForEachGroupTarget(CollectNearTargets(result.GetArray(), brain, range.GetScalar()));
  return result;
}

GameValue GrpReveal(GameState *, const GameValue &group, const GameValue &object) {
  if (AIGroup *g = GetValueGroup(group)) g->RevealTarget(GetValueObject(object));
  return BhvNothing();
}

// ---- user actions ----

GameValue VehProcessAction(GameState *state, const GameValue &entity, const GameValue &params) {
  EntityAI *vehicle = BhvEntityOf(entity);
  AIBrain *brain = vehicle ? vehicle->GetCommanderBrain() : nullptr;
  if (!brain) return BhvNothing();
  const GameArrayType &array = params.GetArray();
  // The action needs its name and its target.
  if (array.Size() < 2) {
    CheckArraySize(state, array, 2);
    return BhvNothing();
  }
  if (!CheckType(state, array[0], GameString)) return BhvNothing();
  const RString name = array[0].GetString();
  // A negative type means that no action has this name; the command then ends quietly, while a
  // short array or a name of the wrong type goes through the checkers that take the game state.
  const int32_t type = FindUIActionType(name.Data() ? name.Data() : "");
  if (type < 0) return BhvNothing();
  Ref<Action> action = CreateAction(type);
  if (!action) return BhvNothing();
  action->SetTarget(BhvEntityOf(array[1]));
  // The action takes what follows; one that takes nothing refuses (and the
  // count is reported as the two elements it reads).
  if (array.Size() >= 3 && !action->ReadParams(array)) {
    CheckArraySize(state, array, 2);
    return BhvNothing();
  }
  vehicle->StartAction(action, brain);
  return BhvNothing();
}

GameValue VehAddUserAction(GameState *state, const GameValue &entity, const GameValue &params) {
  const GameValue refused(-1.0f);
  EntityAI *vehicle = BhvEntityOf(entity);
  if (!vehicle) return refused;
  const GameArrayType &array = params.GetArray();
  const int n = array.Size();
  // The title and the script are required; the other six elements are optional and fall back on
  // the defaults set below.
  if (n < 2 || n > 8) {
    CheckArraySize(state, array, 3);
    return refused;
  }
  // With [title, script, arguments] these values stay as they are: priority 0, no window, not
  // hidden on use, shortcut 0 and an empty condition.
  GameValue arguments;
  float priority = 0.0f;
  bool showWindow = false, hideOnUse = false;
  int shortcut = 0;
  RString condition;
  // From the highest element down, so a type error names the highest bad
  // one.
  if (n >= 8) {
    if (!CheckType(state, array[7], GameString)) return refused;
    condition = array[7].GetString();
  }
  if (n >= 7) {
    if (!CheckType(state, array[6], GameString)) return refused;
    const RString name = array[6].GetString();
    // An empty or unknown shortcut name is no reason to refuse the action; it leaves the shortcut
    // at 0.
    const int32_t found = name.IsEmpty() ? -1 : FindUserAction(name.Data());
    if (found >= 0) shortcut = found;
  }
  if (n >= 6) {
    if (!CheckType(state, array[5], GameBool)) return refused;
    hideOnUse = array[5].GetBool();
  }
  if (n >= 5) {
    if (!CheckType(state, array[4], GameBool)) return refused;
    showWindow = array[4].GetBool();
  }
  if (n >= 4) {
    if (!CheckType(state, array[3], GameScalar)) return refused;
    priority = array[3].GetScalar();
  }
  // The arguments may be of any type, so this is the one element taken without a type check.
  if (n >= 3) arguments = array[2];
  // Element 1 is tested before element 0 to keep the downward order. These are the last checks, so
  // a refused call has not touched the entity.
  if (!CheckType(state, array[1], GameString) || !CheckType(state, array[0], GameString)) return refused;
  const int id = vehicle->AddUserAction(array[0].GetString(), array[1].GetString(), arguments, priority, showWindow,
                                        hideOnUse, shortcut, condition);
  // The id goes out as a script number, the form in which VehRemoveUserAction takes it back.
  return GameValue(float(id));
}

GameValue VehRemoveUserAction(GameState *, const GameValue &entity, const GameValue &id) {
  EntityAI *vehicle = BhvEntityOf(entity);
  int32_t number = 0;
  // Script numbers are floating point, so the id is first turned into a whole number; if that
  // fails, no action is removed.
  if (vehicle && RoundScriptIndex(id.GetScalar(), number)) vehicle->RemoveUserAction(number);
  return BhvNothing();
}
