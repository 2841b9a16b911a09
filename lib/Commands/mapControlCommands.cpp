/*
 * Turns the arguments of script commands into calls on a map control. The line and arrow commands
 * share one worker, the ellipse and rectangle commands another, and a flag picks the shape. The
 * elements of an argument array are checked and converted into locals before the control is
 * touched, so a bad element leaves the map unchanged. The mouse query goes the other way: it reads
 * the map's stored hover record and looks its entries up again in the world's current lists.
 */
#include "lib/Commands/mapControlCommands.hpp"

#include "El/QStream/dataFileNames.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Mission/missionMarkers.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Ui/staticMapMain.hpp"
#include "lib/World/world.hpp"

namespace {

// One degree in radians as drawIcon takes it, in single precision, and as
// the shapes take it, the double value rounded once at the end.
constexpr float MapIconDegree = 0.017453292f;
constexpr double MapShapeDegree = 0.017453293005625408;

// The cast gives null both when the value holds no control and when the control is of another
// class, so callers need just one test.
CStaticMap *MapOfValue(const GameValue &value) { return dynamic_cast<CStaticMap *>(GetValueControl(value)); }

// Takes exactly three elements. The conversions are chained, so the first one to fail ends the
// command and the later elements are not looked at.
GameValue MapDrawTwoPoints(GameState *state, const GameValue &map, const GameValue &line, bool arrow) {
  CStaticMap *control = MapOfValue(map);
  if (!control) return GameValue();
  const GameArrayType &array = line.GetArray();
  if (!CheckArraySize(state, array, 3)) return GameValue();
  Vector3P from, to;
  PackedColor color;
  if (!GetValueWorldPosition(state, from, array[0]) || !GetValueWorldPosition(state, to, array[1]) ||
      !GetValueColor(state, array[2], color))
    return GameValue();
  if (arrow) control->DrawArrow(from, to, color);
  else control->DrawLine(from, to, color);
  return GameValue();
}

// A size within least .. most; otherwise DIM (size, most) is reported.
bool MapCheckSizeRange(GameState *state, int size, int least, int most) {
  // Both bounds are inclusive. The error carries the upper bound even when the array is too short:
  // five elements for a 6 to 8 range report 5 and 8. Without a state the result is still false,
  // just unreported.
  if (size >= least && size <= most) return true;
  if (state) state->SetError(EvalDim, size, most);
  return false;
}

// The numbers of the elements first .. last, read from the last; false at
// the first one that is not a number (reported).
bool MapReadScalarsBackwards(GameState *state, const GameArrayType &array, int first, int last, float *out) {
  // The slot is counted from first, so with first 3 and last 5, element 5 goes to out[2] and
  // element 3 to out[0]. The caller's buffer needs last - first + 1 floats, and after a failure it
  // may be partly filled, so it must not be used then.
  for (int i = last; i >= first; --i) {
    if (!CheckType(state, array[i], GameScalar)) return false;
    out[i - first] = array[i].GetScalar();
  }
  return true;
}

// Elements are read from the last to the first, which decides which error a script sees when
// several are wrong: the fill name is checked first and the centre last.
GameValue MapDrawShape(GameState *state, const GameValue &map, const GameValue &shape, bool ellipse) {
  CStaticMap *control = MapOfValue(map);
  if (!control) return GameValue();
  const GameArrayType &array = shape.GetArray();
  const int size = array.Size();
  if (!MapCheckSizeRange(state, size, 5, 6)) return GameValue();
  RString fill;
  // With five elements the fill name keeps its default length of zero, which later selects the
  // outline just as an explicit "" does.
  if (size == 6) {
    if (!CheckType(state, array[5], GameString)) return GameValue();
    fill = array[5].GetString();
  }
  PackedColor color;
  if (!GetValueColor(state, array[4], color)) return GameValue();
  float numbers[3]; // a, b, angle
  if (!MapReadScalarsBackwards(state, array, 1, 3, numbers)) return GameValue();
  Vector3P center;
  if (!GetValueWorldPosition(state, center, array[0])) return GameValue();
  // The product is formed in double and narrowed once, so 90 degrees becomes about 1.5708 radians
  // with a single rounding.
  const float angle = float(double(numbers[2]) * MapShapeDegree);
  if (fill.GetLength() == 0) {
    if (ellipse) control->DrawEllipse(center, numbers[0], numbers[1], angle, color, false);
    else control->DrawRectangle(center, numbers[0], numbers[1], angle, color);
    return GameValue();
  }
  const Ref<Texture> texture = GlobLoadTexture(NormalizeTextureName(fill));
  if (ellipse) control->FillEllipse(center, numbers[0], numbers[1], angle, color, texture);
  else control->FillRectangle(center, numbers[0], numbers[1], angle, color, texture);
  return GameValue();
}

// The AI centre of the player's side: that of the player's group, else the
// world's centre of the mission's player side.
AICenter *MapPlayerCenter() {
  // Each step tolerates a null from the one before, so a missing player, brain or group, or a
  // group without a centre, falls through to the mission side. That side is used only when it is 0
  // to 3, so the world is not asked for a centre outside that range.
  if (!GWorld) return nullptr;
  const auto *player = dynamic_cast<EntityAI *>(GWorld->GetRealPlayer());
  const AIBrain *brain = player ? player->GetBrain() : nullptr;
  const AIGroup *group = brain ? brain->GetGroup() : nullptr;
  if (AICenter *center = group ? group->GetCenter() : nullptr) return center;
  return GPlayerSide >= 0 && GPlayerSide < 4 ? GWorld->GetCenter(GPlayerSide) : nullptr;
}

} // namespace

GameValue MapDrawLine(GameState *state, const GameValue &map, const GameValue &line) {
  return MapDrawTwoPoints(state, map, line, false);
}

GameValue MapDrawArrow(GameState *state, const GameValue &map, const GameValue &line) {
  return MapDrawTwoPoints(state, map, line, true);
}

GameValue MapDrawIcon(GameState *state, const GameValue &map, const GameValue &icon) {
  CStaticMap *control = MapOfValue(map);
  if (!control) return GameValue();
  const GameArrayType &array = icon.GetArray();
  const int size = array.Size();
  if (!MapCheckSizeRange(state, size, 6, 8)) return GameValue();
  // The optional elements are tested by size: eight give shadow and text, seven give text only,
  // and six leave no shadow and an empty text.
  bool shadow = false;
  if (size == 8) {
    if (!CheckType(state, array[7], GameBool)) return GameValue();
    shadow = array[7].GetBool();
  }
  RString text("");
  if (size >= 7) {
    if (!CheckType(state, array[6], GameString)) return GameValue();
    text = array[6].GetString();
  }
  float numbers[3]; // width, height, angle
  // Elements 3, 4 and 5 land in numbers[0], numbers[1] and numbers[2], the order in which the draw
  // call uses them.
  if (!MapReadScalarsBackwards(state, array, 3, 5, numbers)) return GameValue();
  Vector3P position;
  PackedColor color;
  if (!GetValueWorldPosition(state, position, array[2]) || !GetValueColor(state, array[1], color) ||
      !CheckType(state, array[0], GameString))
    return GameValue();
  // The texture is looked up only after every element has passed its check, so a wrong argument is
  // noticed even when the icon could not be loaded.
  const Ref<Texture> texture = GlobLoadTexture(NormalizeTextureName(FindVehicleIcon(array[0].GetString())));
  if (!texture) return GameValue();
  control->DrawIconAt(texture, color, position, numbers[0], numbers[1], numbers[2] * MapIconDegree, text, shadow,
                    nullptr, -1);
  return GameValue();
}

GameValue MapDrawEllipse(GameState *state, const GameValue &map, const GameValue &shape) {
  return MapDrawShape(state, map, shape, true);
}

GameValue MapDrawRectangle(GameState *state, const GameValue &map, const GameValue &shape) {
  return MapDrawShape(state, map, shape, false);
}

GameValue UIMapAnimAdd(GameState *state, const GameValue &map, const GameValue &phase) {
  CStaticMap *control = MapOfValue(map);
  if (!control) return GameValue();
  const GameArrayType &array = phase.GetArray();
  if (!CheckArraySize(state, array, 3)) return GameValue();
  // Unlike in the drawing commands, the elements are checked from first to last. Both numbers must
  // pass before GetScalar is called on them below.
  if (!CheckType(state, array[0], GameScalar) || !CheckType(state, array[1], GameScalar)) return GameValue();
  Vector3P position;
  if (!GetValueWorldPosition(state, position, array[2])) return GameValue();
  control->AddAnimationPhase(array[0].GetScalar(), array[1].GetScalar(), position);
  return GameValue();
}

// Takes no state because nothing is reported: the array is filled step by step, and a lookup that
// fails leaves it shorter.
GameValue UIMapMouseOver(GameState *, const GameValue &map) {
  GameArrayType result;
  const CStaticMap *control = MapOfValue(map);
  if (!control) return GameValue(result);
  const CStaticMap::MouseOver &over = control->GetMouseOver();
  // The indices were taken when the mouse moved; the lists may have
  // changed since, so each is checked against its list now.
  switch (over.kind) {
  case MapOverUnit:
    result.Add(GameValue(RString("unit")));
    // If the linked unit is gone, the result is just ["unit"].
    if (const AIBrain *unit = over.unit.GetLink()) result.Add(GameValueExt(unit->GetVehicle()));
    break;
  case MapOverVehicle:
  case MapOverVehicleGroup:
  case MapOverObject: {
    const char *kind = over.kind == MapOverVehicle ? "vehicle" : over.kind == MapOverVehicleGroup ? "vehicleGroup" : "object";
    result.Add(GameValue(RString(kind)));
    // The link is added without a test, so this result has two elements even when the object is
    // gone.
    result.Add(GameValueExt(over.object.GetLink()));
    break;
  }
  case MapOverWaypoint: {
    // On a map of another class the result stays empty, without even the kind.
    if (!dynamic_cast<const CStaticMapMain *>(control)) break;
    result.Add(GameValue(RString("waypoint")));
    const AICenter *center = MapPlayerCenter();
    // The stored group number counts from zero while GetGroup is asked for one more, so a stored 0
    // requests group 1. A negative number means no group.
    AIGroup *group = center && over.group >= 0 ? center->GetGroup(over.group + 1) : nullptr;
    if (group && over.index >= 0 && over.index < group->Waypoints().Size()) {
      GameArrayType waypoint;
      waypoint.Add(GameValueExt(group));
      waypoint.Add(GameValue(float(over.index)));
      result.Add(GameValue(waypoint));
    }
    break;
  }
  case MapOverTrigger:
    result.Add(GameValue(RString("trigger")));
    // Only the index is tested here. A valid entry whose link is empty still adds a second
    // element.
    if (GWorld && over.index >= 0 && over.index < GWorld->SensorsMap().Size())
      result.Add(GameValueExt(GWorld->SensorsMap()[over.index].GetLink()));
    break;
  case MapOverMarker: {
    result.Add(GameValue(RString("marker")));
    const AutoArray<MissionMarker> &markers = MissionMarkers();
    if (over.index >= 0 && over.index < markers.Size()) result.Add(GameValue(markers[over.index].name));
    break;
  }
  default:
    break;
  }
  return GameValue(result);
}

GameValue SetMapCursor(GameState *state, const GameValue &map, const GameValue &cursor) {
  const GameArrayType &array = cursor.GetArray();
  // The size test must come first, since the type checks index elements 0 and 1.
  if (!CheckArraySize(state, array, 2) || !CheckType(state, array[0], GameString) ||
      !CheckType(state, array[1], GameString))
    return GameValue();
  CStaticMap *control = MapOfValue(map);
  if (!control) return GameValue();
  const RString type = array[0].GetString(), name = array[1].GetString();
  // A string whose Data() is null is passed on as "", so SetCursor receives a real pointer for
  // both arguments.
  control->SetCursor(type.Data() ? type.Data() : "", name.Data() ? name.Data() : "");
  return GameValue();
}
