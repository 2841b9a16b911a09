/*
 * Creates triggers and guarded points for scripts, and changes the settings of triggers, the
 * effects of triggers and waypoints, and the friendship values of a side's centre. A setter first
 * checks the shape and element types of its array, then looks up its target, and only then writes,
 * so a malformed array changes nothing. Errors go to the evaluator's state, while a missing target
 * usually passes in silence. The effect setters share one lookup that accepts either a trigger
 * object or a waypoint array. Creation and friendship changes also reach the network manager.
 */
#include "lib/Commands/triggerCommands.hpp"

#include "El/Enum/enumNames.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/markerTriggerCommands.hpp"
#include "lib/Commands/waypointCommands.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/arcadeTemplate.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "lib/World/world.hpp"

namespace {

// The list kind of a trigger in the network's vehicle announcement.
constexpr int32_t AnnounceTriggerList = 6;

// The array of the operand when it has the size, else DIM and null.
const GameArrayType *TriggerArrayOfSize(GameState *state, const GameValue &value, int size) {
  // The operand must already hold an array; only its size is tested here. The result points at the
  // operand's own array, so it may be used only while that operand lives.
  const GameArrayType &array = value.GetArray();
  if (array.Size() != size) {
    // Three elements where four are wanted report 3 as the size found and 4 as the size expected.
    state->SetError(EvalDim, array.Size(), size);
    return nullptr;
  }
  return &array;
}

// Every element of the array has its type, checked from the first; false
// after the type error of the first that has not.
bool TriggerElementsOfTypes(GameState *state, const GameArrayType &array, std::initializer_list<GameType> types) {
  // The array must have at least as many elements as there are types, because the index is not
  // checked; callers test the size first. With [10, "a", 5, true] against three numbers and a
  // flag, the check stops at index 1 and the later elements are not looked at.
  int i = 0;
  for (const GameType &type : types)
    if (!CheckType(state, array[i++], type)) return false;
  return true;
}

// [number, number, number, bool], the form of the area and the timeout.
const GameArrayType *FourNumbersAndFlag(GameState *state, const GameValue &value) {
  const GameArrayType *array = TriggerArrayOfSize(state, value, 4);
  if (!array || !TriggerElementsOfTypes(state, *array, {GameScalar, GameScalar, GameScalar, GameBool})) return nullptr;
  return array;
}

// Turns a string without data into empty text, so the enum lookups and the entity factory get a
// real C string rather than null.
const char *TriggerChars(const GameValue &value) {
  const RString &text = value.GetString();
  return text.Data() ? text.Data() : "";
}

// Without a landscape the height is 0, so a position can still be formed.
float TriggerSurfaceY(float x, float z) { return GLandscape ? GLandscape->RoadSurfaceYAboveWater(x, z) : 0.0f; }

} // namespace

// The pointer leads to the effects held by the trigger or waypoint itself, so what a caller writes
// through it takes effect there. Null means there is nothing to write to.
ArcadeEffects *GetValueEffects(GameState *state, const GameValue &target) {
  if (target.GetType() == GameObject) {
    Detector *trigger = GetValueTrigger(target);
    return trigger ? &trigger->Effects() : nullptr;
  }
  if (target.GetType() == GameArray) {
    ResolvedWaypoint resolved;
    // A lookup can succeed and still give no waypoint, so both results are tested before the
    // effects are reached.
    if (!GetWaypoint(resolved, state, target) || !resolved.waypoint) return nullptr;
    return &resolved.waypoint->effects;
  }
  // Only an operand of another type is an error here; an object that is no trigger gives null
  // without a report.
  state->TypeError(GameObject | GameArray, target.GetType());
  return nullptr;
}

GameValue TriggerSetArea(GameState *state, const GameValue &triggerValue, const GameValue &area) {
  const GameArrayType *array = FourNumbersAndFlag(state, area);
  if (!array) return GameValue();
  // The array has been checked by now, so its errors are reported even when the object is no
  // trigger.
  if (Detector *trigger = GetValueTrigger(triggerValue))
    trigger->SetArea((*array)[0].GetScalar(), (*array)[1].GetScalar(), (*array)[2].GetScalar(),
                     (*array)[3].GetBool());
  return GameValue();
}

GameValue TriggerSetActivation(GameState *state, const GameValue &triggerValue, const GameValue &activation) {
  const GameArrayType *array = TriggerArrayOfSize(state, activation, 3);
  if (!array || !TriggerElementsOfTypes(state, *array, {GameString, GameString, GameBool})) return GameValue();
  if (Detector *trigger = GetValueTrigger(triggerValue))
    trigger->SetActivation(ArcadeSensorActivation(GetEnumValue(ArcadeSensorActivationNames, TriggerChars((*array)[0]))),
                           ArcadeSensorActivationType(GetEnumValue(ArcadeSensorActivationTypeNames, TriggerChars((*array)[1]))),
                           (*array)[2].GetBool());
  return GameValue();
}

GameValue TriggerSetTimeout(GameState *state, const GameValue &triggerValue, const GameValue &timeout) {
  const GameArrayType *array = FourNumbersAndFlag(state, timeout);
  if (!array) return GameValue();
  if (Detector *trigger = GetValueTrigger(triggerValue))
    trigger->SetTimeout((*array)[0].GetScalar(), (*array)[1].GetScalar(), (*array)[2].GetScalar(),
                        (*array)[3].GetBool());
  return GameValue();
}

GameValue TriggerSetStatements(GameState *state, const GameValue &triggerValue, const GameValue &statements) {
  const GameArrayType *array = TriggerArrayOfSize(state, statements, 3);
  if (!array || !TriggerElementsOfTypes(state, *array, {GameString, GameString, GameString})) return GameValue();
  if (Detector *trigger = GetValueTrigger(triggerValue))
    trigger->SetStatements((*array)[0].GetString(), (*array)[1].GetString(), (*array)[2].GetString());
  return GameValue();
}

GameValue TriggerCreate(GameState *state, const GameValue &operand) {
  // Failures answer this null object rather than nil, so a script gets an object value in either
  // case.
  const GameValue none = CreateGameObject(nullptr);
  const GameArrayType *array = TriggerArrayOfSize(state, operand, 2);
  if (!array || !CheckType(state, (*array)[0], GameString)) return none;
  Vector3P position;
  if (!GetValueWorldPosition(state, position, (*array)[1])) return none;
  World *world = GWorld;
  if (!world) return none;
  // The trigger stands on the surface (roads and bridges included), not at
  // the height it was given.
  position[1] = TriggerSurfaceY(position.X(), position.Z());
  Ref<Entity> entity = world->NewNonAIVehicleWithID(TriggerChars((*array)[0]), "");
  if (!entity) return none;
  // The frame is placed at the shape's centre, not at its base. With the surface at 12 and a
  // bounding centre 1.5 high, the entity goes to height 13.5. This must follow the surface lookup,
  // which overwrites the height.
  if (const LODShape *shape = entity->GetShape()) position += shape->BoundingCenter();
  Matrix3P orientation;
  // Up along Y and direction along Z give an unrotated frame, so the bounding centre can be added
  // above without turning it.
  orientation.SetUpAndDirection(Vector3P(0, 1, 0), Vector3P(0, 0, 1));
  Matrix4P frame;
  frame.SetOrientation(orientation);
  frame.SetPosition(position);
  // The entity gets its frame before it enters the world, so it is not inserted at a default
  // place.
  entity->Move(frame);
  world->InsertEntity(entity);
  if (world->GetMode() == World::GModeNetware)
    NetworkManager::GetInstance().CreateVehicle(entity, AnnounceTriggerList, RString(""), -1);
  // The sensors map receives the new entity in every game mode, not just in a network game.
  world->SensorsMap().Add(SoftLink<Object>(static_cast<Object *>(entity.GetRef())));
  return CreateGameObject(entity.GetRef());
}

GameValue EffectSetCondition(GameState *state, const GameValue &target, const GameValue &condition) {
  // The condition is stored as text; nothing is evaluated here.
  if (ArcadeEffects *effects = GetValueEffects(state, target)) effects->condition = condition.GetString();
  return GameValue();
}

GameValue EffectSetSound(GameState *state, const GameValue &target, const GameValue &sounds) {
  const GameArrayType *array = TriggerArrayOfSize(state, sounds, 4);
  if (!array || !TriggerElementsOfTypes(state, *array, {GameString, GameString, GameString, GameString})) return GameValue();
  // All four strings have been checked before the first is stored, so the sounds change together
  // or not at all.
  if (ArcadeEffects *effects = GetValueEffects(state, target)) {
    effects->sound = (*array)[0].GetString();
    effects->voice = (*array)[1].GetString();
    effects->soundEnv = (*array)[2].GetString();
    effects->soundDet = (*array)[3].GetString();
  }
  return GameValue();
}

GameValue EffectSetMusic(GameState *state, const GameValue &target, const GameValue &track) {
  if (ArcadeEffects *effects = GetValueEffects(state, target)) effects->track = track.GetString();
  return GameValue();
}

GameValue EffectSetTitle(GameState *state, const GameValue &target, const GameValue &title) {
  const GameArrayType *array = TriggerArrayOfSize(state, title, 3);
  if (!array || !TriggerElementsOfTypes(state, *array, {GameString, GameString, GameString})) return GameValue();
  if (ArcadeEffects *effects = GetValueEffects(state, target)) {
    // The first two names are stored as numbers from their tables, while the third string is kept
    // as text.
    effects->titleType = GetEnumValue(ArcadeTitleTypeNames, TriggerChars((*array)[0]));
    effects->titleEffect = GetEnumValue(TitEffectNames, TriggerChars((*array)[1]));
    effects->title = (*array)[2].GetString();
  }
  return GameValue();
}

GameValue GuardedPointCreate(GameState *state, const GameValue &operand) {
  const GameArrayType *array = TriggerArrayOfSize(state, operand, 4);
  if (!array) return GameValue();
  const GameArrayType &items = *array;
  // The object in the last place must have the right type even when the number selects a landscape
  // object and it goes unused.
  if (!CheckType(state, items[0], GameSide) || !CheckType(state, items[2], GameScalar) ||
      !CheckType(state, items[3], GameObject))
    return GameValue();
  Vector3P point;
  if (!GetValueWorldPosition(state, point, items[1])) return GameValue();
  point[1] = TriggerSurfaceY(point.X(), point.Z());
  World *world = GWorld;
  AICenter *center = world ? world->GetCenter(GetValueSide(items[0])) : nullptr;
  if (!center) return GameValue();
  // Rounding comes before the sign test: -1 selects the object operand, while -0.4 rounds to 0 and
  // selects landscape object 0.
  const int idStatic = RoundToInt(items[2].GetScalar());
  if (idStatic < 0) {
    // The vehicle's position replaces the whole point, height included; if the object is no such
    // entity, the surface point stays.
    if (EntityAI *vehicle = CastToEntityAI(GetValueObject(items[3]))) point = vehicle->GetWorldPosition();
  } else if (GLandscape) {
    // A number that names no square of the landscape or no object of its
    // square finds nothing: the given point stays.
    SoftLink<Object> object = GLandscape->GetObjectLink(ObjectId(idStatic));
    if (Object *found = object.GetLink()) point = found->GetWorldPosition();
  }
  center->AddGuardedPoint(point);
  return GameValue();
}

GameValue CenterSetFriend(GameState *state, const GameValue &sideValue, const GameValue &friendship) {
  const GameArrayType *array = TriggerArrayOfSize(state, friendship, 2);
  if (!array || !TriggerElementsOfTypes(state, *array, {GameSide, GameScalar})) return GameValue();
  World *world = GWorld;
  AICenter *center = world ? world->GetCenter(GetValueSide(sideValue)) : nullptr;
  if (!center) return GameValue();
  // The centre holds values for the sides 0..3 only; any other side stores
  // nothing, and the centre is announced all the same.
  const int side = GetValueSide((*array)[0]);
  // Only this centre's value changes. Setting side 1 towards side 2 writes slot 2 of centre 1 and
  // leaves centre 2 as it was, so a mutual change takes two calls.
  if (side >= 0 && side < AICenter::FriendshipSides) center->SetFriendship(side, (*array)[1].GetScalar());
  NetworkManager::GetInstance().UpdateObject(center);
  return GameValue();
}
