/*
 * Lets scripts add, change, drop and read back the icons a group carries on the map. A command
 * turns its left operand into a group first and leaves with a neutral value when there is none;
 * otherwise it works on the group's GroupMarkers, which hold both the icon list and the parameters
 * shared by the icons. Picture, shadow and size come from a config class that is read again for
 * each call, while offsets and colours pass through small helpers on the way in and out. The id
 * handed out by the adder is what the setter, the remover and the single reader look for later.
 */
#include "lib/Commands/groupIconCommands.hpp"

#include "El/Math/color.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/textCommands.hpp"
#include "lib/Engine/txtBank.hpp"

namespace {

// The picture, shadow and size of the "cfgGroupIcons" class of the name.
GroupMarkers::Icon GroupIconClass(const RString &name) {
  GroupMarkers::Icon icon;
  // The name has to be in place before ReadFromConfig, since nothing else tells it which class to
  // read. Callers test the texture afterwards to learn whether the class gave a picture.
  icon._name = name;
  icon.ReadFromConfig();
  return icon;
}

// Offsets as a script gives them: an ARRAY (else reported) of at least two
// numbers (each reported when it is not one); what cannot be read is left.
void ReadGroupIconOffsets(GameState *state, const GameValue &value, float &x, float &y) {
  if (!CheckType(state, value, GameArray)) return;
  const GameArrayType &offsets = value.GetArray();
  if (offsets.Size() < 2) return;
  // The two numbers are read independently: [5, "a"] gives x 5, reports the text and leaves y as
  // the caller set it. Elements past the second are ignored.
  if (CheckType(state, offsets[0], GameScalar)) x = offsets[0].GetScalar();
  if (CheckType(state, offsets[1], GameScalar)) y = offsets[1].GetScalar();
}

// An icon added with [10, 20] holds -20 as its _offsetY, and the negation here gives the script
// its 20 again.
GameValue GroupIconOffsetsValue(const GroupMarkers::Icon &icon) {
  GameArrayType offsets;
  offsets.Add(GameValue(icon._offsetX));
  offsets.Add(GameValue(-icon._offsetY));
  return GameValue(offsets);
}

// Going through PackedColor limits a channel to the steps a byte can hold, so it may come back
// slightly off the stored float.
GameValue GroupIconColorValue(const Color &color) {
  GameArrayType channels;
  PackedColorToArray(channels, PackedColor(color));
  return GameValue(channels);
}

} // namespace

GameValue AddGroupIcon(GameState *state, const GameValue &groupValue, const GameValue &iconValue) {
  constexpr float NoIcon = -1.0f;
  AIGroup *group = GetValueGroup(groupValue);
  if (!group) return GameValue(NoIcon);
  const GameArrayType &array = iconValue.GetArray();
  const int n = array.Size();
  if (n == 0 || n > 2) return GameValue(NoIcon);
  float x = 0, y = 0;
  // Offsets are read before the class name is checked, so a bad offset is reported even when the
  // class then proves unusable and no icon is added.
  if (n == 2) ReadGroupIconOffsets(state, array[1], x, y);
  if (!CheckType(state, array[0], GameString)) return GameValue(NoIcon);
  const GroupMarkers::Icon cls = GroupIconClass(array[0].GetString());
  if (!cls.texture) return GameValue(NoIcon);
  // The sign of y changes here and again in GroupIconOffsetsValue; the two must stay in step, or
  // scripts would read back a mirrored y.
  const int id = group->GetGroupMarkers().AddIcon(cls.texture, cls._name, cls.shadow, cls.size, x, -y);
  return GameValue(float(id));
}

GameValue SetGroupIcon(GameState *state, const GameValue &groupValue, const GameValue &iconValue) {
  AIGroup *group = GetValueGroup(groupValue);
  if (!group) return GameValue();
  const GameArrayType &array = iconValue.GetArray();
  const int n = array.Size();
  if (n == 0) return GameValue();
  if (!CheckType(state, array[0], GameScalar)) return GameValue();
  // A fractional id is rounded, so 2.6 addresses icon 3.
  const int id = RoundToInt(array[0].GetScalar());
  // The icon a single id leaves: no picture, no name, no shadow, size 32.
  GroupMarkers::Icon cls;
  cls.size = 32;
  if (n >= 2) {
    cls = GroupIconClass(array[1].GetString());
    if (!cls.texture) return GameValue();
  }
  GroupMarkers &markers = group->GetGroupMarkers();
  // Three elements always replace the offsets: [3, "x", [1]] cannot be read as a pair and moves
  // the icon to 0, 0, while [3, "x"] leaves it where it is.
  if (n >= 3) {
    float x = 0, y = 0;
    ReadGroupIconOffsets(state, array[2], x, y);
    markers.SetIconWithOffset(cls.texture, cls._name, cls.shadow, cls.size, x, -y, id);
  } else {
    markers.SetIcon(cls.texture, cls._name, cls.shadow, cls.size, id);
  }
  return GameValue();
}

GameValue RemoveGroupIcon(GameState *, const GameValue &groupValue, const GameValue &idValue) {
  AIGroup *group = GetValueGroup(groupValue);
  int32_t id = 0;
  // RoundScriptIndex can refuse a number, in which case nothing is removed; the setter and the
  // single reader round without such a test.
  if (group && RoundScriptIndex(idValue.GetScalar(), id)) group->GetGroupMarkers().RemoveIcon(id);
  return GameValue();
}

GameValue GetGroupIcon(GameState *, const GameValue &groupValue, const GameValue &idValue) {
  GameArrayType result;
  const AIGroup *group = GetValueGroup(groupValue);
  if (!group) return GameValue(result);
  const int id = RoundToInt(idValue.GetScalar());
  for (const GroupMarkers::Icon &icon : group->GetGroupMarkers()._groupMakers) {
    if (icon._ID != id) continue;
    result.Add(GameValue(icon._name));
    result.Add(GroupIconOffsetsValue(icon));
    // Stopping at the first match keeps the result at either no elements or exactly two, even when
    // several icons share the id.
    break;
  }
  return GameValue(result);
}

GameValue GetGroupIcons(GameState *, const GameValue &groupValue) {
  GameArrayType result;
  const AIGroup *group = GetValueGroup(groupValue);
  if (!group) return GameValue(result);
  for (const GroupMarkers::Icon &icon : group->GetGroupMarkers()._groupMakers) {
    GameArrayType entry;
    // The id leads the entry, followed by the same pair GetGroupIcon gives, so a script can pass
    // the first element on to the commands that take an id.
    entry.Add(GameValue(float(icon._ID)));
    entry.Add(GameValue(icon._name));
    entry.Add(GroupIconOffsetsValue(icon));
    result.Add(GameValue(entry));
  }
  return GameValue(result);
}

GameValue GetGroupIconParams(GameState *, const GameValue &groupValue) {
  GameArrayType result;
  const AIGroup *group = GetValueGroup(groupValue);
  if (!group) return GameValue(result);
  const GroupMarkers &markers = group->GetGroupMarkers();
  // The six elements stand in the order in which SetGroupIconParams reads them, colours at 0 and
  // 5, so an array read here fits that command.
  result.Add(GroupIconColorValue(markers._markerColor));
  result.Add(GameValue(markers._text));
  result.Add(GameValue(markers._scale));
  result.Add(GameValue(markers._showIcon));
  result.Add(GameValue(markers._waypoints));
  result.Add(GroupIconColorValue(markers._waypointColor));
  return GameValue(result);
}

namespace {

// A colour element: read when it is a non-empty array; color is kept when
// it is of another type (reported) or does not read.
void GroupIconParamColor(GameState *state, const GameValue &value, PackedColor &color) {
  if (!CheckType(state, value, GameArray) || value.GetArray().Size() == 0) return;
  // The colour is read into a local first, so a read that fails halfway cannot spoil the default
  // held by the caller.
  PackedColor read;
  if (GetValueColor(state, value, read)) color = read;
}

} // namespace

GameValue SetGroupIconParams(GameState *state, const GameValue &groupValue, const GameValue &params) {
  AIGroup *group = GetValueGroup(groupValue);
  if (!group) return GameValue();
  const GameArrayType &array = params.GetArray();
  const int size = array.Size();
  if (size == 0) return GameValue();
  PackedColor color(0xFFFFFFFFu), secondColor(0xFF000000u);
  RString text("");
  float scale = 1;
  bool visible = true, second = false;
  if (size <= 6) {
    // The size tests keep the indexes in range: [colour, text] passes only the test for element 1
    // and then reads element 0.
    if (size > 5) GroupIconParamColor(state, array[5], secondColor);
    if (size > 4 && CheckType(state, array[4], GameBool)) second = array[4].GetBool();
    if (size > 3 && CheckType(state, array[3], GameBool)) visible = array[3].GetBool();
    if (size > 2 && CheckType(state, array[2], GameScalar)) scale = array[2].GetScalar();
    if (size > 1 && CheckType(state, array[1], GameString)) text = array[1].GetString();
    GroupIconParamColor(state, array[0], color);
  }
  // All six values are written together, so a call with just a colour also puts the text back to
  // "" and the scale to 1, whatever an earlier call had set.
  group->GetGroupMarkers().SetParams(color.Value(), secondColor.Value(), text, scale, visible, second);
  return GameValue();
}

GameValue ClearGroupIcons(GameState *, const GameValue &groupValue) {
  if (AIGroup *group = GetValueGroup(groupValue)) group->GetGroupMarkers()._groupMakers.Clear();
  return GameValue();
}
