#include "lib/Commands/markerTriggerCommands.hpp"

#include <cmath>

#include "El/Enum/enumNames.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Mission/arcadeTemplate.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectScriptValue.hpp"

namespace {

constexpr float TriggerDegreesPerRadian = 57.295776f;

// The shapes by name.
const EnumNameEntry MarkerShapeNames[] = {
    {MissionMarker::Icon, "ICON"}, {MissionMarker::Rectangle, "RECTANGLE"}, {MissionMarker::Ellipse, "ELLIPSE"},
    {-1, ""}};

// What a trigger does when it fires, as scripts name it ("WIN" is a value
// of its own here).
constexpr int32_t TriggerActionWin = 12;
const EnumNameEntry TriggerActionNames[] = {
    {ASTNone, "NONE"},   {ASTEastGuarded, "EAST G"}, {ASTWestGuarded, "WEST G"}, {ASTGuerrilaGuarded, "GUER G"},
    {ASTSwitch, "SWITCH"}, {ASTEnd1, "END1"},         {ASTEnd2, "END2"},         {ASTEnd3, "END3"},
    {ASTEnd4, "END4"},   {ASTEnd5, "END5"},           {ASTEnd6, "END6"},         {ASTLoose, "LOOSE"},
    {TriggerActionWin, "WIN"}, {-1, ""}};

// A name the table lacks stores the table's first value (0: "ICON" and
// "NONE"), which the map and the trigger can use.
int32_t EnumValueOrFirst(const EnumNameEntry *table, const GameValue &name) {
  const int32_t value = GetEnumValue(table, name.GetString().Data());
  return value == EnumValueNotFound ? table[0].value : value;
}

GameValue ScriptText(const RString &text) { return GameValue(text.Data() ? text : RString("")); }
GameValue ScriptText(const RStringB &text) { return GameValue(RString(text.Data() ? text.Data() : "")); }

MissionMarker *FindNamedMarker(const GameValue &name) {
  return GMissionTemplate().FindMarker(name.GetString().Data() ? name.GetString().Data() : "");
}

GameValue ScriptArrayOfItems(std::initializer_list<GameValue> items) {
  GameArrayType array;
  for (const GameValue &item : items) array.Add(item);
  return GameValue(array);
}

GameValue EmptyScriptArray() { return GameValue(GameArrayType()); }

// A number a marker stores and the map draws every frame: NaN and the
// infinities are refused.
bool FiniteMarkerNumber(const GameValue &value, float &number) {
  number = value.GetScalar();
  return std::isfinite(number);
}

} // namespace

Detector *GetValueTrigger(const GameValue &value) { return AsDetector(GetValueObject(value)); }

// ---- markers ----

GameValue MarkerGetPos(GameState *, const GameValue &name) {
  const MissionMarker *marker = FindNamedMarker(name);
  if (!marker) return ScriptArrayOf(Vector3P(0, 0, 0));
  return ScriptArrayOf(Vector3P(marker->position.X(), 0, marker->position.Z()));
}

GameValue MarkerGetType(GameState *, const GameValue &name) {
  const MissionMarker *marker = FindNamedMarker(name);
  return ScriptText(marker ? marker->type : RString());
}

GameValue MarkerGetDir(GameState *, const GameValue &name) {
  const MissionMarker *marker = FindNamedMarker(name);
  return GameValue(marker ? marker->angle : 0.0f);
}

GameValue MarkerGetText(GameState *, const GameValue &name) {
  const MissionMarker *marker = FindNamedMarker(name);
  return ScriptText(marker ? marker->text : RString());
}

GameValue MarkerGetSize(GameState *, const GameValue &name) {
  const MissionMarker *marker = FindNamedMarker(name);
  return ScriptArrayOfItems({GameValue(marker ? marker->a : 0.0f), GameValue(marker ? marker->b : 0.0f)});
}

GameValue MarkerGetColor(GameState *, const GameValue &name) {
  const MissionMarker *marker = FindNamedMarker(name);
  return ScriptText(marker ? marker->colorName : RString());
}

GameValue MarkerGetAlpha(GameState *, const GameValue &name) {
  const MissionMarker *marker = FindNamedMarker(name);
  return GameValue(marker ? marker->alpha : 0.0f);
}

GameValue MarkerGetShape(GameState *, const GameValue &name) {
  const MissionMarker *marker = FindNamedMarker(name);
  if (!marker) return ScriptText(RString());
  return ScriptText(GetEnumName(MarkerShapeNames, marker->markerType));
}

GameValue MarkerGetBrush(GameState *, const GameValue &name) {
  const MissionMarker *marker = FindNamedMarker(name);
  return ScriptText(marker ? marker->fillName : RString());
}

GameValue MarkerSetPosLocal(GameState *state, const GameValue &name, const GameValue &position) {
  MissionMarker *marker = FindNamedMarker(name);
  if (!marker) return GameValue();
  Vector3P at;
  if (!GetAbsPos(state, at, position)) return GameValue();
  if (std::isfinite(at.X()) && std::isfinite(at.Y()) && std::isfinite(at.Z())) marker->position = at;
  return GameValue();
}

GameValue MarkerSetTypeLocal(GameState *, const GameValue &name, const GameValue &type) {
  if (MissionMarker *marker = FindNamedMarker(name)) {
    marker->type = type.GetString();
    marker->UpdateIcon();
  }
  return GameValue();
}

GameValue MarkerSetDirLocal(GameState *, const GameValue &name, const GameValue &angle) {
  float value = 0;
  if (MissionMarker *marker = FindNamedMarker(name); marker && FiniteMarkerNumber(angle, value)) marker->angle = value;
  return GameValue();
}

GameValue MarkerSetTextLocal(GameState *, const GameValue &name, const GameValue &text) {
  if (MissionMarker *marker = FindNamedMarker(name)) marker->text = text.GetString();
  return GameValue();
}

GameValue MarkerSetSizeLocal(GameState *, const GameValue &name, const GameValue &size) {
  MissionMarker *marker = FindNamedMarker(name);
  if (!marker) return GameValue();
  // Only two numbers are a size; anything else is ignored without an error.
  const GameArrayType &array = size.GetArray();
  if (array.Size() != 2 || array[0].GetType() != GameScalar || array[1].GetType() != GameScalar) return GameValue();
  float a = 0, b = 0;
  if (!FiniteMarkerNumber(array[0], a) || !FiniteMarkerNumber(array[1], b)) return GameValue();
  marker->a = a;
  marker->b = b;
  return GameValue();
}

GameValue MarkerSetColorLocal(GameState *, const GameValue &name, const GameValue &color) {
  if (MissionMarker *marker = FindNamedMarker(name)) {
    marker->colorName = color.GetString();
    marker->UpdateColor();
  }
  return GameValue();
}

GameValue MarkerSetAlphaLocal(GameState *, const GameValue &name, const GameValue &alpha) {
  float value = 0;
  if (MissionMarker *marker = FindNamedMarker(name); marker && FiniteMarkerNumber(alpha, value)) marker->alpha = value;
  return GameValue();
}

GameValue MarkerSetShapeLocal(GameState *, const GameValue &name, const GameValue &shape) {
  if (MissionMarker *marker = FindNamedMarker(name)) marker->markerType = EnumValueOrFirst(MarkerShapeNames, shape);
  return GameValue();
}

GameValue MarkerSetBrushLocal(GameState *, const GameValue &name, const GameValue &brush) {
  if (MissionMarker *marker = FindNamedMarker(name)) {
    marker->fillName = brush.GetString();
    marker->UpdateBrush();
  }
  return GameValue();
}

// ---- triggers ----

GameValue TriggerGetActivation(GameState *, const GameValue &value) {
  const Detector *trigger = GetValueTrigger(value);
  if (!trigger) return EmptyScriptArray();
  return ScriptArrayOfItems({ScriptText(GetEnumName(ArcadeSensorActivationNames, trigger->GetActivationBy())),
                  ScriptText(GetEnumName(ArcadeSensorActivationTypeNames, trigger->GetActivationType())),
                  GameValue(trigger->IsRepeating())});
}

GameValue TriggerGetArea(GameState *, const GameValue &value) {
  const Detector *trigger = GetValueTrigger(value);
  if (!trigger) return EmptyScriptArray();
  const float angle = std::atan2(trigger->GetSinAngle(), trigger->GetCosAngle()) * TriggerDegreesPerRadian;
  return ScriptArrayOfItems({GameValue(trigger->GetA()), GameValue(trigger->GetB()), GameValue(angle),
                  GameValue(trigger->IsRectangular())});
}

GameValue TriggerGetStatements(GameState *, const GameValue &value) {
  const Detector *trigger = GetValueTrigger(value);
  if (!trigger) return EmptyScriptArray();
  return ScriptArrayOfItems({ScriptText(trigger->GetCondition()), ScriptText(trigger->GetActivationStatement()),
                  ScriptText(trigger->GetDeactivationStatement())});
}

GameValue TriggerGetText(GameState *, const GameValue &value) {
  const Detector *trigger = GetValueTrigger(value);
  return ScriptText(trigger ? trigger->GetText() : RString());
}

GameValue TriggerGetTimeout(GameState *, const GameValue &value) {
  const Detector *trigger = GetValueTrigger(value);
  if (!trigger) return EmptyScriptArray();
  return ScriptArrayOfItems({GameValue(trigger->GetTimeoutMin()), GameValue(trigger->GetTimeoutMid()),
                  GameValue(trigger->GetTimeoutMax()), GameValue(trigger->IsInterruptable())});
}

GameValue TriggerGetType(GameState *, const GameValue &value) {
  const Detector *trigger = GetValueTrigger(value);
  if (!trigger) return ScriptText(RString());
  return ScriptText(GetEnumName(TriggerActionNames, trigger->GetAction()));
}

GameValue TriggerGetAttachedVehicle(GameState *, const GameValue &value) {
  const Detector *trigger = GetValueTrigger(value);
  // The stored index is checked against the vehicle list as it is now.
  return ObjectScriptValue(trigger ? trigger->GetAssignedVehicle() : nullptr);
}

GameValue TriggerActivated(GameState *, const GameValue &value) {
  const Detector *trigger = GetValueTrigger(value);
  return GameValue(trigger && trigger->IsActive());
}

GameValue TriggerSetType(GameState *, const GameValue &value, const GameValue &type) {
  if (Detector *trigger = GetValueTrigger(value))
    trigger->SetAction(ArcadeSensorType(EnumValueOrFirst(TriggerActionNames, type)));
  return GameValue();
}

GameValue TriggerSetText(GameState *, const GameValue &value, const GameValue &text) {
  if (Detector *trigger = GetValueTrigger(value)) trigger->SetText(text.GetString());
  return GameValue();
}

GameValue TriggerAttachObject(GameState *, const GameValue &value, const GameValue &id) {
  Detector *trigger = GetValueTrigger(value);
  int32_t number = 0;
  if (trigger && RoundScriptIndex(id.GetScalar(), number)) trigger->AssignStatic(ObjectId(number));
  return GameValue();
}

GameValue TriggerAttachVehicle(GameState *state, const GameValue &value, const GameValue &vehicles) {
  Detector *trigger = GetValueTrigger(value);
  if (!trigger) return GameValue();
  const GameArrayType &array = vehicles.GetArray();
  if (array.Size() >= 2) {
    state->SetError(EvalDim, array.Size(), 1);
    return GameValue();
  }
  if (array.Size() == 1 && !CheckType(state, array[0], GameObject)) return GameValue();
  trigger->AttachVehicle(array.Size() == 1 ? GetValueObject(array[0]) : nullptr);
  return GameValue();
}

// ---- waypoints ----

GameValue WpGetPos(GameState *state, const GameValue &waypoint) {
  const GameArrayType &array = waypoint.GetArray();
  if (array.Size() != 2 || array[1].GetType() != GameScalar) {
    state->SetError(EvalGen);
    return ScriptArrayOf(Vector3P(0, 0, 0));
  }
  const AIGroup *group = GetValueGroup(array[0]);
  int32_t index = -1;
  if (!group || !RoundScriptIndex(array[1].GetScalar(), index) || index < 0 || index >= group->Waypoints().Size())
    return ScriptArrayOf(Vector3P(0, 0, 0));
  const Vector3P &position = group->Waypoints()[index].position;
  return ScriptArrayOf(Vector3P(position.X(), 0, position.Z()));
}

GameValue WaypointGetCurrent(GameState *, const GameValue &value) {
  const AIGroup *group = GetValueGroup(value);
  return GameValue(float(group ? group->GetCurrentWaypoint() : -1));
}

GameValue WaypointsCopy(GameState *, const GameValue &to, const GameValue &from) {
  AIGroup *left = GetValueGroup(to);
  AIGroup *right = GetValueGroup(from);
  if (!left || !right) return GameValue();
  left->CopyWaypoints(*right);
  NetworkManager::GetInstance().WaypointsCopy(left, right);
  return GameValue();
}
