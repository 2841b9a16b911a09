/*
 * Answers script commands that read and change the mission template's markers, triggers held in
 * object values, and the waypoints of groups. Readers and setters look their target up again on
 * every call and give a neutral answer when the lookup fails. Marker setters hand a store function
 * to SetMarkerLocal or SetMarkerGlobal, and the global wrapper sends the record only after a store
 * that succeeded. Creation and deletion change the marker list itself, so a marker pointer is used
 * within one command and not kept for later.
 */
#include "lib/Commands/markerTriggerCommands.hpp"

#include <cmath>

#include "El/Enum/enumNames.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Mission/arcadeTemplate.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectScriptValue.hpp"

namespace {

// 180 / pi in single precision: std::atan2 answers in radians, while scripts are given degrees.
constexpr float TriggerDegreesPerRadian = 57.295776f;

// The shapes by name.
const EnumNameEntry MarkerShapeNames[] = {
    {MissionMarker::Icon, "ICON"}, {MissionMarker::Rectangle, "RECTANGLE"}, {MissionMarker::Ellipse, "ELLIPSE"},
    {-1, ""}};

// What a trigger does when it fires, as scripts name it ("WIN" is a value
// of its own here).
constexpr int32_t TriggerActionWin = 12;
// Two rows have a fixed place. The first one is what EnumValueOrFirst falls back to, so "NONE" has
// to stay on top, and the row with -1 and an empty name closes the table, so new names go before
// it.
const EnumNameEntry TriggerActionNames[] = {
    {ASTNone, "NONE"},   {ASTEastGuarded, "EAST G"}, {ASTWestGuarded, "WEST G"}, {ASTGuerrilaGuarded, "GUER G"},
    {ASTSwitch, "SWITCH"}, {ASTEnd1, "END1"},         {ASTEnd2, "END2"},         {ASTEnd3, "END3"},
    {ASTEnd4, "END4"},   {ASTEnd5, "END5"},           {ASTEnd6, "END6"},         {ASTLoose, "LOOSE"},
    {TriggerActionWin, "WIN"}, {-1, ""}};

// A name the table lacks stores the table's first value (0: "ICON" and
// "NONE"), which the map and the trigger can use.
int32_t EnumValueOrFirst(const EnumNameEntry *table, const GameValue &name) {
  // For example, a shape name "BOX" is in no row, so the lookup reports EnumValueNotFound and the
  // caller gets table[0].value, the value of "ICON".
  const int32_t value = GetEnumValue(table, name.GetString().Data());
  return value == EnumValueNotFound ? table[0].value : value;
}

// An RString may hold a null pointer when it was never given a text. Scripts get a real empty
// string in that case, so the readers can pass RString() for a missing marker or trigger.
GameValue ScriptText(const RString &text) { return GameValue(text.Data() ? text : RString("")); }
// The same rule for RStringB, the type in which the enum name lookups are passed here; the text is
// rebuilt as an RString because that is what the GameValue is made from.
GameValue ScriptText(const RStringB &text) { return GameValue(RString(text.Data() ? text.Data() : "")); }

MissionMarker *FindNamedMarker(const GameValue &name) {
  // A null string is searched for as "". The result points into the template's marker list, so it
  // must not be used after a marker was added or deleted.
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
  // The number is written even when the answer is false, so a caller reads into a local variable
  // first and copies it to the marker only on true.
  number = value.GetScalar();
  return std::isfinite(number);
}

} // namespace

Detector *GetValueTrigger(const GameValue &value) { return AsDetector(GetValueObject(value)); }

// ---- markers ----

GameValue MarkerGetPos(GameState *, const GameValue &name) {
  const MissionMarker *marker = FindNamedMarker(name);
  if (!marker) return ScriptArrayOf(Vector3P(0, 0, 0));
  // The height is always answered as 0, although the setters store the full position: a marker at
  // (120, 35, 80) is read as x 120, z 80 and height 0.
  return ScriptArrayOf(Vector3P(marker->position.X(), 0, marker->position.Z()));
}

GameValue MarkerGetType(GameState *, const GameValue &name) {
  const MissionMarker *marker = FindNamedMarker(name);
  return ScriptText(marker ? marker->type : RString());
}

GameValue MarkerGetDir(GameState *, const GameValue &name) {
  const MissionMarker *marker = FindNamedMarker(name);
  // A missing marker answers 0, which a script cannot tell from a marker whose angle is 0.
  return GameValue(marker ? marker->angle : 0.0f);
}

GameValue MarkerGetText(GameState *, const GameValue &name) {
  const MissionMarker *marker = FindNamedMarker(name);
  return ScriptText(marker ? marker->text : RString());
}

GameValue MarkerGetSize(GameState *, const GameValue &name) {
  const MissionMarker *marker = FindNamedMarker(name);
  // Both elements are present even without a marker, so a script may index the result without
  // counting it first.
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
  // The shape is a number that needs a table lookup, so the missing marker is answered before
  // markerType is read.
  if (!marker) return ScriptText(RString());
  return ScriptText(GetEnumName(MarkerShapeNames, marker->markerType));
}

GameValue MarkerGetBrush(GameState *, const GameValue &name) {
  const MissionMarker *marker = FindNamedMarker(name);
  return ScriptText(marker ? marker->fillName : RString());
}

// ---- marker writers ----
//
// Each attribute has one store step, shared by the local setter and the
// global one: it stores the value (refusing what the map cannot draw) and
// runs the refresh the attribute needs; true when it stored. The global
// setter then sends the whole record.

namespace {

bool StoreMarkerPos(MissionMarker &marker, const Vector3P &at) {
  // All three coordinates are tested before the assignment, so a refused position leaves the old
  // one whole.
  if (!std::isfinite(at.X()) || !std::isfinite(at.Y()) || !std::isfinite(at.Z())) return false;
  marker.position = at;
  return true;
}

// A number the map draws every frame: NaN and the infinities are refused.
bool StoreFiniteNumber(float &member, const GameValue &value) {
  // The value goes through a local so that a refused number never reaches the member, which keeps
  // its previous value.
  float number = 0;
  if (!FiniteMarkerNumber(value, number)) return false;
  member = number;
  return true;
}

// A class name, then what the class gives reread.
bool StoreMarkerClass(MissionMarker &marker, RString MissionMarker::*member, void (MissionMarker::*refresh)(),
                      const GameValue &name) {
  // The name has to be stored before the refresh runs, because the refresh takes no argument and
  // can only work from the marker's own members. Both are passed as member pointers and must
  // belong together, such as colorName with LoadColor.
  marker.*member = name.GetString();
  (marker.*refresh)();
  // There is no refusal here: the name is stored whatever it is, so the global setter sends the
  // record each time the marker exists.
  return true;
}

bool StoreMarkerType(MissionMarker &marker, const GameValue &type) {
  // The member and its refresh are chosen as a pair here. A new class attribute needs the same two
  // pointers and nothing else.
  return StoreMarkerClass(marker, &MissionMarker::type, &MissionMarker::LoadIcon, type);
}

bool StoreMarkerColor(MissionMarker &marker, const GameValue &color) {
  return StoreMarkerClass(marker, &MissionMarker::colorName, &MissionMarker::LoadColor, color);
}

bool StoreMarkerBrush(MissionMarker &marker, const GameValue &brush) {
  return StoreMarkerClass(marker, &MissionMarker::fillName, &MissionMarker::LoadBrush, brush);
}

bool StoreMarkerDir(MissionMarker &marker, const GameValue &angle) { return StoreFiniteNumber(marker.angle, angle); }

bool StoreMarkerAlpha(MissionMarker &marker, const GameValue &alpha) { return StoreFiniteNumber(marker.alpha, alpha); }

bool StoreMarkerText(MissionMarker &marker, const GameValue &text) {
  // Free text is stored as given and has no refresh step, as nothing derived from it is kept by
  // this code.
  marker.text = text.GetString();
  return true;
}

bool StoreMarkerShape(MissionMarker &marker, const GameValue &shape) {
  // An unknown shape name still counts as stored, so the global setter sends the marker with the
  // shape of the table's first row.
  marker.markerType = EnumValueOrFirst(MarkerShapeNames, shape);
  return true;
}

// Only an array of two numbers is a size.
bool IsMarkerSize(const GameValue &size) {
  const GameArrayType &array = size.GetArray();
  // The count is tested first, because the element tests index 0 and 1. [2, 3] passes, while [2],
  // [2, 3, 4] and [2, "3"] do not.
  return array.Size() == 2 && array[0].GetType() == GameScalar && array[1].GetType() == GameScalar;
}

bool StoreMarkerSize(MissionMarker &marker, const GameValue &size) {
  if (!IsMarkerSize(size)) return false;
  float a = 0, b = 0;
  // Both halves are read before either is stored, so a size such as [5, NaN] changes nothing
  // instead of leaving the marker with a new a and an old b.
  if (!FiniteMarkerNumber(size.GetArray()[0], a) || !FiniteMarkerNumber(size.GetArray()[1], b)) return false;
  marker.a = a;
  marker.b = b;
  return true;
}

// The whole record to every other machine, on the global channel, from no
// one in particular.
void SendMarker(const MissionMarker &marker) {
  NetworkManager::GetInstance().MarkerCreate(0, nullptr, AutoArray<NetworkObject *>(), marker);
}

// The local setter: the store step on the named marker, if there is one.
template <class Value>
GameValue SetMarkerLocal(const GameValue &name, bool (*store)(MissionMarker &, const Value &), const Value &value) {
  // The answer of the store step is dropped: a refused value looks the same to the script as a
  // stored one, and both give nil.
  if (MissionMarker *marker = FindNamedMarker(name)) store(*marker, value);
  return GameValue();
}

// The global setter: the store step, then the changed record sent.
template <class Value>
GameValue SetMarkerGlobal(const GameValue &name, bool (*store)(MissionMarker &, const Value &), const Value &value) {
  // The order of the condition matters: a missing marker stops before the store, and a refused
  // value stops before the send, so the other machines only receive a record that was really
  // changed here.
  if (MissionMarker *marker = FindNamedMarker(name); marker && store(*marker, value)) SendMarker(*marker);
  return GameValue();
}

} // namespace

GameValue MarkerSetPosLocal(GameState *state, const GameValue &name, const GameValue &position) {
  // The marker is looked for first, so with an unknown name the position is not read and reports
  // no error. MarkerSetPos does it the other way round.
  if (!FindNamedMarker(name)) return GameValue();
  Vector3P at;
  if (!GetValueWorldPosition(state, at, position)) return GameValue();
  // The lookup is repeated inside the wrapper; Value is deduced as Vector3P here, while the other
  // setters pass a GameValue.
  return SetMarkerLocal(name, StoreMarkerPos, at);
}

GameValue MarkerSetTypeLocal(GameState *, const GameValue &name, const GameValue &type) {
  return SetMarkerLocal(name, StoreMarkerType, type);
}

GameValue MarkerSetDirLocal(GameState *, const GameValue &name, const GameValue &angle) {
  return SetMarkerLocal(name, StoreMarkerDir, angle);
}

GameValue MarkerSetTextLocal(GameState *, const GameValue &name, const GameValue &text) {
  return SetMarkerLocal(name, StoreMarkerText, text);
}

GameValue MarkerSetSizeLocal(GameState *, const GameValue &name, const GameValue &size) {
  // Anything but two numbers is ignored without an error.
  return SetMarkerLocal(name, StoreMarkerSize, size);
}

GameValue MarkerSetColorLocal(GameState *, const GameValue &name, const GameValue &color) {
  return SetMarkerLocal(name, StoreMarkerColor, color);
}

GameValue MarkerSetAlphaLocal(GameState *, const GameValue &name, const GameValue &alpha) {
  // Unlike the global command, this one does not limit the range: 1.5 is stored as 1.5, and NaN is
  // refused by the store step rather than turned into 0.
  return SetMarkerLocal(name, StoreMarkerAlpha, alpha);
}

GameValue MarkerSetShapeLocal(GameState *, const GameValue &name, const GameValue &shape) {
  return SetMarkerLocal(name, StoreMarkerShape, shape);
}

GameValue MarkerSetBrushLocal(GameState *, const GameValue &name, const GameValue &brush) {
  return SetMarkerLocal(name, StoreMarkerBrush, brush);
}

GameValue MarkerSetPos(GameState *state, const GameValue &name, const GameValue &position) {
  // The position is read (and its errors reported) before the marker is
  // looked for.
  Vector3P at;
  if (!GetValueWorldPosition(state, at, position)) return GameValue();
  return SetMarkerGlobal(name, StoreMarkerPos, at);
}

GameValue MarkerSetType(GameState *, const GameValue &name, const GameValue &type) {
  return SetMarkerGlobal(name, StoreMarkerType, type);
}

GameValue MarkerSetSize(GameState *state, const GameValue &name, const GameValue &size) {
  // The shape of the operand is tested here as well as in StoreMarkerSize, because only this
  // command reports an error for it. It is reported even when no marker has the name.
  if (!IsMarkerSize(size)) {
    state->SetError(EvalGen);
    return GameValue();
  }
  // Two numbers of which one is not finite pass the test above and are refused in the store step,
  // without an error and without a message.
  return SetMarkerGlobal(name, StoreMarkerSize, size);
}

GameValue MarkerSetColor(GameState *, const GameValue &name, const GameValue &color) {
  return SetMarkerGlobal(name, StoreMarkerColor, color);
}

GameValue MarkerSetAlpha(GameState *, const GameValue &name, const GameValue &alpha) {
  // Anything not above 0 (NaN included) is 0; above 1 is 1.
  float value = alpha.GetScalar();
  // Written as a negated comparison because every comparison with NaN is false: value <= 0 would
  // let NaN through. So -0.2 and NaN become 0, 1.5 and infinity become 1, and 0.4 stays.
  if (!(value > 0)) value = 0;
  if (value > 1) value = 1;
  // The limited number is always finite, so the store step cannot refuse it and only a missing
  // marker prevents the send.
  return SetMarkerGlobal(name, StoreMarkerAlpha, GameValue(value));
}

GameValue MarkerSetText(GameState *, const GameValue &name, const GameValue &text) {
  return SetMarkerGlobal(name, StoreMarkerText, text);
}

GameValue MarkerSetShape(GameState *, const GameValue &name, const GameValue &shape) {
  return SetMarkerGlobal(name, StoreMarkerShape, shape);
}

GameValue MarkerSetBrush(GameState *, const GameValue &name, const GameValue &brush) {
  return SetMarkerGlobal(name, StoreMarkerBrush, brush);
}

GameValue MarkerSetDir(GameState *, const GameValue &name, const GameValue &angle) {
  return SetMarkerGlobal(name, StoreMarkerDir, angle);
}

// ---- creation and deletion ----

GameValue MarkerCreate(GameState *state, const GameValue &operand) {
  const GameArrayType &array = operand.GetArray();
  // The size is checked before any element is touched, as array[0] and array[1] are read below.
  if (array.Size() != 2) {
    state->SetError(EvalDim, array.Size(), 2);
    return GameValue();
  }
  if (!CheckType(state, array[0], GameString)) return GameValue();
  Vector3P at;
  // From here on a failure answers "" instead of nil: the operand had the right form, but no
  // marker came of it.
  if (!GetValueWorldPosition(state, at, array[1])) return GameValue(RString(""));
  const RString name = array[0].GetString();
  // Names must stay unique without regard to case, since lookups stop at the first match: with
  // "Base" in the list, a request for "base" creates nothing and gives "".
  if (FindNamedMarker(array[0])) return GameValue(RString(""));
  MissionMarker marker;
  marker.name = name;
  marker.position = at;
  // Everything is filled in before the marker is added, so the list never holds an unnamed or
  // unplaced entry from this command.
  GMissionTemplate().markers.Add(marker);
  return ScriptText(name);
}

GameValue MarkerCreateGlobal(GameState *state, const GameValue &operand) {
  // The local command does all checks and reports their errors; what it answers is the only sign
  // of whether a marker was made.
  const GameValue created = MarkerCreate(state, operand);
  // A wrong operand makes MarkerCreate answer nil, which is no string, so the type is tested
  // before the text is taken.
  const RString name = created.GetType() == GameString ? created.GetString() : RString("");
  const char *wanted = name.Data() ? name.Data() : "";
  // Nothing matches the empty name of a marker not created.
  if (*wanted) {
    // The new marker is found again by name, since MarkerCreate gives back no pointer. The name
    // was free when it was created, so the loop has one match even though it does not stop there.
    for (const MissionMarker &marker : GMissionTemplate().markers)
      if (stricmp(marker.name.Data() ? marker.name.Data() : "", wanted) == 0) SendMarker(marker);
  }
  return ScriptText(name);
}

namespace {
// Removes the first marker of the name (without case) and gives its name
// as the list stored it; false when there is none.
bool DeleteNamedMarker(const GameValue &name, RString &stored) {
  AutoArray<MissionMarker> &markers = GMissionTemplate().markers;
  const MissionMarker *marker = FindNamedMarker(name);
  if (!marker) return false;
  // The name is copied out before the deletion, because the marker pointer is no longer valid
  // afterwards.
  stored = marker->name.Data() ? marker->name : RString("");
  // The marker pointer points into the list's own storage, so its distance from the first element
  // is its index: the third marker gives 2.
  markers.Delete(int(marker - markers.Data()));
  return true;
}
} // namespace

GameValue MarkerDeleteLocal(GameState *, const GameValue &name) {
  RString stored;
  // The stored name and the answer are not needed here, as nothing is sent.
  DeleteNamedMarker(name, stored);
  return GameValue();
}

GameValue MarkerDelete(GameState *, const GameValue &name) {
  // The other machines remove only a marker of exactly the sent name, so
  // the name as this list stores it is sent, not the script's spelling.
  RString stored;
  // The message depends on the local deletion: when this machine has no such marker, none is sent.
  if (DeleteNamedMarker(name, stored)) NetworkManager::GetInstance().MarkerDelete(stored);
  return GameValue();
}

// ---- triggers ----

GameValue TriggerGetActivation(GameState *, const GameValue &value) {
  const Detector *trigger = GetValueTrigger(value);
  // No trigger gives an array of no elements, not one of empty values, so a script has to count
  // before it indexes the result.
  if (!trigger) return EmptyScriptArray();
  return ScriptArrayOfItems({ScriptText(GetEnumName(ArcadeSensorActivationNames, trigger->GetActivationBy())),
                  ScriptText(GetEnumName(ArcadeSensorActivationTypeNames, trigger->GetActivationType())),
                  GameValue(trigger->IsRepeating())});
}

GameValue TriggerGetArea(GameState *, const GameValue &value) {
  const Detector *trigger = GetValueTrigger(value);
  if (!trigger) return EmptyScriptArray();
  // The trigger is asked for the sine and cosine of its angle, and atan2 recovers the full circle
  // from both signs. The result lies between -180 and 180 degrees: sine 1 and cosine 0 give 90,
  // while sine -1 and cosine 0 give -90, not 270.
  const float angle = std::atan2(trigger->GetSinAngle(), trigger->GetCosAngle()) * TriggerDegreesPerRadian;
  return ScriptArrayOfItems({GameValue(trigger->GetA()), GameValue(trigger->GetB()), GameValue(angle),
                  GameValue(trigger->IsRectangular())});
}

GameValue TriggerGetStatements(GameState *, const GameValue &value) {
  const Detector *trigger = GetValueTrigger(value);
  if (!trigger) return EmptyScriptArray();
  // The three texts go through ScriptText, so a statement without text reads as "" and the array
  // keeps its three strings.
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
  // The same table serves TriggerSetType, so a name read here can be written back to another
  // trigger.
  return ScriptText(GetEnumName(TriggerActionNames, trigger->GetAction()));
}

GameValue TriggerGetAttachedVehicle(GameState *, const GameValue &value) {
  const Detector *trigger = GetValueTrigger(value);
  // The stored index is checked against the vehicle list as it is now.
  return ObjectScriptValue(trigger ? trigger->GetAssignedVehicle() : nullptr);
}

GameValue TriggerActivated(GameState *, const GameValue &value) {
  const Detector *trigger = GetValueTrigger(value);
  // The null test comes first and short-circuits, so anything that is no trigger reads as false.
  return GameValue(trigger && trigger->IsActive());
}

GameValue TriggerSetType(GameState *, const GameValue &value, const GameValue &type) {
  // The table value is cast to the enum because "WIN" comes from a constant of this file. A name
  // not in the table sets ASTNone and so clears the action instead of being ignored.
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
  // The script number is rounded to an integer first, so 41.7 names object 42. A number that
  // RoundScriptIndex refuses leaves the trigger's assignment as it was.
  if (trigger && RoundScriptIndex(id.GetScalar(), number)) trigger->AssignStatic(ObjectId(number));
  return GameValue();
}

GameValue TriggerAttachVehicle(GameState *state, const GameValue &value, const GameValue &vehicles) {
  Detector *trigger = GetValueTrigger(value);
  if (!trigger) return GameValue();
  const GameArrayType &array = vehicles.GetArray();
  // An empty array and an array of one element are both valid; the error names 1 as the wanted
  // size because that is the largest.
  if (array.Size() >= 2) {
    state->SetError(EvalDim, array.Size(), 1);
    return GameValue();
  }
  // The size is tested before array[0] is read, so an empty array skips the type check.
  if (array.Size() == 1 && !CheckType(state, array[0], GameObject)) return GameValue();
  // An empty array passes null to AttachVehicle, and so does an object value that holds no object.
  trigger->AttachVehicle(array.Size() == 1 ? GetValueObject(array[0]) : nullptr);
  return GameValue();
}

// ---- waypoints ----

GameValue WpGetPos(GameState *state, const GameValue &waypoint) {
  const GameArrayType &array = waypoint.GetArray();
  // Only a malformed operand is an error. A missing group or an index outside the list gives zeros
  // further down without one.
  if (array.Size() != 2 || array[1].GetType() != GameScalar) {
    state->SetError(EvalGen);
    return ScriptArrayOf(Vector3P(0, 0, 0));
  }
  const AIGroup *group = GetValueGroup(array[0]);
  int32_t index = -1;
  // The index is rounded before its range is tested, so -0.4 means waypoint 0, and with three
  // waypoints 2.4 is the last valid one (2) while 2.6 becomes 3 and is refused.
  if (!group || !RoundScriptIndex(array[1].GetScalar(), index) || index < 0 || index >= group->Waypoints().Size())
    return ScriptArrayOf(Vector3P(0, 0, 0));
  const Vector3P &position = group->Waypoints()[index].position;
  // As with markers, the height is left out and answered as 0.
  return ScriptArrayOf(Vector3P(position.X(), 0, position.Z()));
}

GameValue WaypointGetCurrent(GameState *, const GameValue &value) {
  const AIGroup *group = GetValueGroup(value);
  // -1 stands for no group, because 0 is a valid waypoint index.
  return GameValue(float(group ? group->GetCurrentWaypoint() : -1));
}

GameValue WaypointsCopy(GameState *, const GameValue &to, const GameValue &from) {
  AIGroup *left = GetValueGroup(to);
  AIGroup *right = GetValueGroup(from);
  // Both operands must be groups; otherwise neither the local list changes nor a message goes out.
  if (!left || !right) return GameValue();
  // The left operand receives the waypoints of the right one. The copy is made here first, then
  // the message repeats it with the operands in the same order.
  left->CopyWaypoints(*right);
  NetworkManager::GetInstance().WaypointsCopy(left, right);
  return GameValue();
}
