/*
 * Registers the game's own script value types and turns script operands into engine objects,
 * numbers, positions, text nodes and controls. The type constants point into one record table by
 * index, so table order, constants and registration must agree. The readers built on DataOf check
 * a value's exact type before casting and answer null, an empty link or an unknown side for
 * anything else, while the array readers report an error on the GameState and return false.
 * Positions pass between script order (x, z, height above the surface) and engine order (x, y up,
 * z). The script functions at the end build on these readers.
 */
#include "lib/Commands/gameStateExt.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "El/Math/scalarHelpers.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/nameParts.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"

namespace {

// These creators ignore the archive and return a fresh, empty data object of their class; the
// record table below stores them as function pointers.
GameData *CreateObjectData(ParamArchive *) { return new GameDataObject; }
GameData *CreateGroupData(ParamArchive *) { return new GameDataGroup; }
GameData *CreateSideData(ParamArchive *) { return new GameDataSide; }
GameData *CreateTextData(ParamArchive *) { return new GameDataText; }
GameData *CreateScriptData(ParamArchive *) { return new GameDataScript; }
GameData *CreateDisplayData(ParamArchive *) { return new GameDataDisplay; }
GameData *CreateControlData(ParamArchive *) { return new GameDataControl; }
GameData *CreateConfigData(ParamArchive *) { return new GameDataConfig; }
GameData *CreateTargetData(ParamArchive *) { return new GameDataTarget; }
// Used by records that have a creator but no data class here, so creating a value of such a type
// yields a null data pointer.
GameData *CreateNoData(ParamArchive *) { return nullptr; }

// The data of a value when it is of the type and not nil; else null.
template <class Data> Data *DataOf(const GameValue &value, const GameType &type) {
  GameData *data = value.GetData();
  // The type must match exactly, and the static_cast below relies on it: the caller has to pair
  // Data with the type whose values hold that class, as in GameDataSide with GameSide.
  if (!data || data->IsNil() || data->GetType() != type) return nullptr;
  return static_cast<Data *>(data);
}

// The surface a script height is measured from: the terrain, or the sea
// where it is higher; 0 without a landscape.
float ScriptSurfaceY(float x, float z) { return GLandscape ? GLandscape->SurfaceYAboveWaterExt(x, z) : 0.0f; }

// Reads an array of exactly count numbers; reports DIM (found, count) or the
// type error of the first element that is not a number.
bool ReadNumbers(const GameValue &value, GameState *state, float *out, int count) {
  // A value that is no array reads as an empty one, so it reports DIM (0, count) rather than a
  // type error.
  const GameArrayType &array = value.GetArray();
  if (array.Size() != count) {
    if (state) state->SetError(EvalDim, array.Size(), count);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (array[i].GetType() != GameScalar) {
      if (state) state->TypeError(GameScalar, array[i].GetType());
      return false;
    }
    // Elements are written as they pass, so after a failure at index 2 the first two are already
    // filled in; callers use the output only when the answer is true.
    out[i] = array[i].GetScalar();
  }
  return true;
}

} // namespace

// ---- types ----

GameTypeType GGameStateExtTypeRecords[GameStateExtTypeCount] = {
    {"OBJECT", CreateObjectData, "@STR_EVAL_TYPEOBJECT", "Object",
     "A game object (like a soldier, vehicle or building).", "General"},
    {"VECTOR", nullptr, "@STR_EVAL_TYPEVECTOR", "Vector", {}, "General"},
    {"TRANS", nullptr, "@STR_EVAL_TYPETRANS", "Transformation", {}, "General"},
    {"ORIENT", nullptr, "@STR_EVAL_TYPEORIENT", "Orientation", {}, "General"},
    {"SIDE", CreateSideData, "@STR_EVAL_TYPESIDE", "Side",
     "The name of the side (see <f>west</f>, <f>east</f>, <f>civilian</f> and <f>resistance</f>).",
     "General"},
    {"GROUP", CreateGroupData, "@STR_EVAL_TYPEGROUP", "Group", "A group.", "General"},
    {"TEXT", CreateTextData, "Text", "Structured text", {}, "General"},
    {"SCRIPT", CreateScriptData, "Script", "Script", {}, "General"},
    {"TARGET", CreateTargetData, "Target", "Target", {}, "General"},
    {"CONFIG", CreateConfigData, "Config entry", "Config", "Config file entry.", "General"},
    {"DISPLAY", CreateDisplayData, "Display (dialog)", "Display", "Display UI object.", "General"},
    {"CONTROL", CreateControlData, "Control", "Control", "Control UI object.", "General"},
    {"FILE", CreateNoData, "File", "File", "A config file (or class) handle.", "Files"},
    {"TEAM_MEMBER", CreateNoData, "Team member", "Team member", "Team member (agent or team).",
     "Agents"},
    {"HIERARCHY_ITEM", CreateNoData, "Hierarchy item", "Hierarchy item",
     "Item of Objects Hierarchy.", "Hierarchy"},
};

// Each constant holds the address of its record, so the indices must follow the table: inserting a
// record before "SIDE" would make GameSide, index 4, name another type. Being constinit, they are
// ready before any dynamic initialisation that compares with them.
constinit const GameType GameObject{&GGameStateExtTypeRecords[0]};
constinit const GameType GameVector{&GGameStateExtTypeRecords[1]};
constinit const GameType GameTrans{&GGameStateExtTypeRecords[2]};
constinit const GameType GameOrient{&GGameStateExtTypeRecords[3]};
constinit const GameType GameSide{&GGameStateExtTypeRecords[4]};
constinit const GameType GameGroup{&GGameStateExtTypeRecords[5]};
constinit const GameType GameText{&GGameStateExtTypeRecords[6]};
constinit const GameType GameScript{&GGameStateExtTypeRecords[7]};
constinit const GameType GameTarget{&GGameStateExtTypeRecords[8]};
constinit const GameType GameConfig{&GGameStateExtTypeRecords[9]};
constinit const GameType GameDisplay{&GGameStateExtTypeRecords[10]};
constinit const GameType GameControl{&GGameStateExtTypeRecords[11]};
constinit const GameType GameFile{&GGameStateExtTypeRecords[12]};
constinit const GameType GameTeamMember{&GGameStateExtTypeRecords[13]};
constinit const GameType GameHierarchyItem{&GGameStateExtTypeRecords[14]};

// The unions: built on first use, never destroyed, so that tables torn down
// at exit may still compare with them.
#define GAME_STATE_EXT_UNION(Name, a, b)                                                           \
  const GameType &Name() {                                                                         \
    static const GameType *const made = new GameType(a | b);                                       \
    return *made;                                                                                  \
  }
// Each use defines a function that returns the same union object on every call, so the reference
// may be kept.
GAME_STATE_EXT_UNION(GameBoolOrScalar, GameBool, GameScalar)
GAME_STATE_EXT_UNION(GameScalarOrArray, GameScalar, GameArray)
GAME_STATE_EXT_UNION(GameNothingOrScalar, GameNothing, GameScalar)
GAME_STATE_EXT_UNION(GameObjectOrGroup, GameObject, GameGroup)
GAME_STATE_EXT_UNION(GameObjectOrArray, GameObject, GameArray)
GAME_STATE_EXT_UNION(GameTextOrString, GameText, GameString)
#undef GAME_STATE_EXT_UNION

void RegisterGameStateExtTypes(GameState &state) {
  // "OBJECT" stands for the whole set: a state that has it is taken to have all these types, which
  // makes a second call harmless.
  if (state.FindType("OBJECT")) return;
  // Registers only the leading records up to the registered count, so a record's place in the
  // table also decides whether scripts get the type.
  for (int i = 0; i < GameStateExtRegisteredTypeCount; ++i) state.NewType(&GGameStateExtTypeRecords[i]);
}

void AddGameStateExtTypesToGlobalState() {
  // The static's initialiser runs once per process, even when several threads arrive first
  // together, so repeated calls add nothing twice.
  static const bool added = [] {
    for (int i = 0; i < GameStateExtRegisteredTypeCount; ++i)
      AddGlobalGameStateType(&GGameStateExtTypeRecords[i]);
    return true;
  }();
  (void)added;
}

// ---- configuration names ----

namespace {
// The name without its extension: the extension starts at the last '.'
// after the folder part and a drive colon.
std::string_view ConfigNameWithoutExtension(const char *name) {
  // A null name counts as an empty one, so two null names compare as compatible.
  std::string_view text = name ? name : "";
  const size_t colon = text.rfind(':');
  // The later of the two starts wins, which keeps a dot in a folder name from being taken for the
  // extension. For "c:config.cpp" the colon at 1 gives a start of at least 2, the dot lies at 8,
  // and "c:config" remains.
  const size_t start = std::max(FileNameStart(text), colon == std::string_view::npos ? 0 : colon + 1);
  const size_t dot = text.rfind('.');
  // Only the last extension goes: "a.b.cpp" becomes "a.b".
  return dot == std::string_view::npos || dot < start ? text : text.substr(0, dot);
}
} // namespace

// Compares the whole path without case, not just the file name: "config.cpp" matches "CONFIG.bin",
// but the same file name under another folder does not match.
bool CheckCompatibleConfigs(const char *name, const char *other) {
  const std::string_view a = ConfigNameWithoutExtension(name);
  const std::string_view b = ConfigNameWithoutExtension(other);
  // The views are not terminated where they end, so the lengths are compared first; that also
  // keeps "config" from matching "config2" by its prefix.
  return a.size() == b.size() && strnicmp(a.data(), b.data(), a.size()) == 0;
}

// ---- conventions ----

bool RoundScriptIndex(float value, int32_t &result) {
  // Inside +-2^22 the magic-number rounding is exact; beyond it every float
  // has at most one fractional bit and nearbyint rounds halves to even too.
  if (!(value >= -2147483648.0f && value < 2147483648.0f)) return false;
  // NaN does not get here, because the negated range test above also refuses it. Halves go to the
  // even neighbour: 2.5 gives 2 and 3.5 gives 4.
  if (value > -4194304.0f && value < 4194304.0f) {
    result = RoundToInt(value);
  } else {
    // The cast cannot overflow: the range was checked above, and floats close to 2^31 are whole
    // already. 4194305.5 gives 4194306.
    result = static_cast<int32_t>(std::nearbyint(value));
  }
  return true;
}

// ---- operand readers ----

Object *GetValueObject(const GameValue &value) {
  // A GROUP stands for its leader's person, so commands that take an object also accept a group; a
  // null group or one without a leader gives null.
  if (GameDataObject *object = DataOf<GameDataObject>(value, GameObject)) return object->GetObject();
  if (GameDataGroup *group = DataOf<GameDataGroup>(value, GameGroup)) {
    AIGroup *g = group->GetGroup();
    AIBrain *leader = g ? g->Leader() : nullptr;
    return leader ? leader->GetPerson() : nullptr;
  }
  return nullptr;
}

AIGroup *GetValueGroup(const GameValue &value) {
  if (GameDataGroup *group = DataOf<GameDataGroup>(value, GameGroup)) return group->GetGroup();
  // An OBJECT leads to the group of its brain; each step may be missing, and an object that is no
  // EntityAI or has no brain gives null.
  if (GameDataObject *object = DataOf<GameDataObject>(value, GameObject)) {
    EntityAI *entity = CastToEntityAI(object->GetObject());
    AIBrain *brain = entity ? entity->GetBrain() : nullptr;
    return brain ? brain->GetGroup() : nullptr;
  }
  return nullptr;
}

Target *GetUnitTarget(AIBrain *brain, EntityAI *entity) {
  if (!brain || !entity) return nullptr;
  // The known target is looked up first, so that a repeated call returns the existing one instead
  // of adding the entity again.
  if (Target *known = brain->FindActiveTarget(entity)) return known;
  return brain->AddTarget(entity, 1.1f, 0.3f, 3.0f);
}

Target *GetLeaderTarget(AIGroup *group, EntityAI *entity) {
  // A group without a leader needs no check here, since GetUnitTarget answers null for a null
  // brain.
  return group ? GetUnitTarget(group->Leader(), entity) : nullptr;
}

int32_t GetValueSide(const GameValue &value) {
  if (GameDataSide *side = DataOf<GameDataSide>(value, GameSide)) return side->GetSide();
  return TSideUnknown;
}

IControl *GetValueControl(const GameValue &value) {
  GameDataControl *control = DataOf<GameDataControl>(value, GameControl);
  return control ? control->GetControl() : nullptr;
}

LLink<ScriptVM> GetValueScript(const GameValue &value) {
  GameDataScript *script = DataOf<GameDataScript>(value, GameScript);
  return script ? script->GetLink() : LLink<ScriptVM>();
}

Display *GetValueDisplay(const GameValue &value) {
  GameDataDisplay *display = DataOf<GameDataDisplay>(value, GameDisplay);
  return display ? display->GetDisplay() : nullptr;
}

// The types must be equal, so a value does not pass for merely being one member of an expected
// union. With a null state the answer is the same, only unreported.
bool CheckType(GameState *state, const GameValue &value, const GameType &expected) {
  const GameType found = value.GetType();
  if (found == expected) return true;
  if (state) state->TypeError(expected, found);
  return false;
}

GameValue ScriptNumbers(std::initializer_list<float> values) {
  GameArrayType array;
  array.Realloc(int(values.size()));
  for (float v : values) array.Add(GameValue(v));
  return GameValue(array);
}

// Script arrays put the height last: the vector (10, 5, 20), with 5 as its height, becomes [10,
// 20, 5]. GetValueVector undoes this swap.
GameValue ScriptArrayOf(const Vector3P &v) {
  GameArrayType array;
  array.Realloc(3);
  array.Add(GameValue(v.X()));
  array.Add(GameValue(v.Z()));
  array.Add(GameValue(v.Y()));
  return GameValue(array);
}

bool GetValueVector(GameState *state, const GameValue &value, Vector3P &vector) {
  const GameArrayType &array = value.GetArray();
  if (array.Size() != 3) {
    state->SetError(EvalDim, array.Size(), 3);
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    if (!CheckType(state, array[i], GameScalar)) return false;
  }
  // Swaps the last two elements back, and writes the result only after all three have passed, so a
  // failed call leaves the caller's vector alone.
  vector = Vector3P(array[0].GetScalar(), array[2].GetScalar(), array[1].GetScalar());
  return true;
}

bool GetValuePosition(const GameValue &value, GameState *state, Vector3P &position) {
  if (value.GetType() == GameObject) {
    if (Object *object = GetValueObject(value)) {
      const Vector3P world = object->GetWorldPosition();
      // Scripts see an object's height above the surface: a world Y of 52 over terrain at 50 reads
      // as 2.
      position = Vector3P(world.X(), world.Y() - ScriptSurfaceY(world.X(), world.Z()), world.Z());
      return true;
    }
  }
  // Anything else that is no array, a null object included, reads as an
  // empty array and so reports DIM (0, 3).
  const GameArrayType &array = value.GetArray();
  const int size = array.Size();
  // The height may be left out, yet the error always names 3 as the expected size: one element
  // reports DIM (1, 3).
  if (size < 2 || size > 3) {
    if (state) state->SetError(EvalDim, size, 3);
    return false;
  }
  // The zeros supply the missing height: [100, 200] becomes the position (100, 0, 200).
  float xyz[3] = {0.0f, 0.0f, 0.0f};
  for (int i = 0; i < size; ++i) {
    if (array[i].GetType() != GameScalar) {
      if (state) state->TypeError(GameScalar, array[i].GetType());
      return false;
    }
    xyz[i] = array[i].GetScalar();
  }
  position = Vector3P(xyz[0], xyz[2], xyz[1]);
  return true;
}

bool GetValueWorldPosition(GameState *state, Vector3P &position, const GameValue &value) {
  Vector3P relative;
  if (!GetValuePosition(value, state, relative)) return false;
  // Adds the surface height under the point, so [100, 200, 2] over ground at 50 gives a world Y of
  // 52. For an OBJECT this cancels the subtraction made in GetValuePosition.
  position = Vector3P(relative.X(), relative.Y() + ScriptSurfaceY(relative.X(), relative.Z()), relative.Z());
  return true;
}

namespace {

// The node of a TEXT value, else for a STRING the node the maker builds of
// its text.
Ref<INode> TextOperand(const GameValue &value, INode *(*make)(const RString &)) {
  // A TEXT value hands out the node it already holds, while a STRING gets a newly built one on
  // each call; any other type gives null.
  if (const auto *text = dynamic_cast<const GameDataText *>(value.GetData())) return text->GetNode();
  if (value.GetType() == GameString) return make(value.GetString());
  return nullptr;
}

} // namespace

Ref<INode> GetTextASCII(const GameValue &value) {
  return TextOperand(value, [](const RString &text) -> INode * { return CreateTextASCII(nullptr, text); });
}

// Differs from GetTextASCII only in the maker used for a STRING; a TEXT value gives the same node
// through both.
Ref<INode> GetTextStructured(const GameValue &value) {
  return TextOperand(value, [](const RString &text) -> INode * { return CreateTextPlainLines(nullptr, text); });
}

bool GetValueColor(GameState *state, const GameValue &value, PackedColor &color) {
  float rgba[4];
  // Exactly four numbers are needed, in the order red, green, blue, alpha; otherwise the colour
  // keeps its old value.
  if (!ReadNumbers(value, state, rgba, 4)) return false;
  color = PackedColor(Color(rgba[0], rgba[1], rgba[2], rgba[3]));
  return true;
}

ControlsContainer *GetUserDialogContainer() {
  ControlsContainer *container = GWorld ? GWorld->GetUserDialog() : nullptr;
  if (!container) return nullptr;
  // A chain of displays is finite, but a cycle would not be: stop after as
  // many steps as any dialog could nest.
  for (int depth = 0; depth < 1024; ++depth) {
    // Follows the children down to the innermost open display, which is where GetUserDialogCtrl
    // then looks for controls.
    ControlsContainer *child = container->GetChild();
    if (!child) break;
    container = child;
  }
  return container;
}

IControl *GetUserDialogCtrl(float idc) {
  int32_t number = 0;
  // Script numbers are floats, so the id is rounded before the lookup: 101.4 finds control 101.
  // NaN or a number outside the 32-bit range finds none.
  if (!RoundScriptIndex(idc, number)) return nullptr;
  ControlsContainer *container = GetUserDialogContainer();
  return container ? container->GetCtrl(number) : nullptr;
}

IControl *GetUserDialogListBox(float idc) {
  IControl *control = GetUserDialogCtrl(idc);
  if (!control) return nullptr;
  const int32_t type = control->GetType();
  // A control of another type is treated like a missing one, so callers can rely on a non-null
  // result having one of these three types.
  return type == 4 || type == 5 || type == 102 ? control : nullptr;
}

IControl *GetUserDialogSlider(float idc) {
  IControl *control = GetUserDialogCtrl(idc);
  return control && control->GetType() == 3 ? control : nullptr;
}

float GetShapeBottomY(LODShape *shape) {
  if (!shape) return 0.0f;
  // The levels are tried from the most specific to the most general: land contact, geometry, the
  // first level, and last the box of the whole shape.
  if (const Shape *contact = shape->LandContactLevel()) return contact->MinBox().Y();
  if (const Shape *geometry = shape->GeometryLevel()) return geometry->MinBox().Y();
  if (shape->NLevels() > 0) {
    if (Shape *first = shape->LevelShape(0)) {
      ShapeBank &bank = GShapes();
      // The first level's box is read only while its geometry is locked, and the result is copied
      // to a local so that nothing of the level is used after the unlock. Each lock needs its
      // matching unlock.
      bank.LockGeometry(first);
      const float bottom = first->MinBox().Y();
      bank.UnlockGeometry(first);
      return bottom;
    }
  }
  // Reached when the shape has no levels or its first one is null.
  return shape->MinBox().Y();
}

// ---- side constants, null values, control equality ----

GameValue ScriptWest(GameState *) { return CreateGameSide(1); }
// The side numbers do not follow the order of these functions: east is 0 and west is 1.
GameValue ScriptEast(GameState *) { return CreateGameSide(0); }
GameValue ScriptResistance(GameState *) { return CreateGameSide(2); }
GameValue ScriptCivilian(GameState *) { return CreateGameSide(3); }
GameValue ScriptSideUnknown(GameState *) { return CreateGameSide(4); }
GameValue ScriptSideEnemy(GameState *) { return CreateGameSide(5); }
GameValue ScriptSideFriendly(GameState *) { return CreateGameSide(6); }
GameValue ScriptSideLogic(GameState *) { return CreateGameSide(7); }
// Reads the global at each call, so the answer follows a later change of the player's side.
GameValue ScriptPlayerSide(GameState *) { return CreateGameSide(GPlayerSide); }
// The cast gives the null pointer a type, which selects the GameValueExt overload; without it the
// call could not tell an object from a group or a display.
GameValue ScriptObjNull(GameState *) { return GameValueExt(static_cast<Object *>(nullptr)); }
GameValue ScriptGrpNull(GameState *) { return GameValueExt(static_cast<AIGroup *>(nullptr)); }
GameValue ScriptDisplayNull(GameState *) { return GameValueExt(static_cast<Display *>(nullptr)); }

GameValue ScriptIsNullObject(GameState *, const GameValue &value) {
  GameDataObject *object = DataOf<GameDataObject>(value, GameObject);
  // Also true for nil and for a value that is no OBJECT, a group included, since DataOf gives null
  // for them.
  return GameValue(!object || object->GetObject() == nullptr);
}

GameValue ScriptIsNullGroup(GameState *, const GameValue &value) {
  GameDataGroup *group = DataOf<GameDataGroup>(value, GameGroup);
  return GameValue(!group || group->GetGroup() == nullptr);
}

GameValue ScriptIsNullControl(GameState *, const GameValue &value) {
  // A value of another type counts as null too, because GetValueControl answers null for it.
  return GameValue(GetValueControl(value) == nullptr);
}

GameValue ScriptControlEqual(GameState *, const GameValue &left, const GameValue &right) {
  IControl *a = GetValueControl(left);
  // Null controls are equal to nothing, not even to each other, so a script has to test for null
  // with the function above.
  return GameValue(a != nullptr && a == GetValueControl(right));
}

GameValue ScriptControlNotEqual(GameState *, const GameValue &left, const GameValue &right) {
  IControl *a = GetValueControl(left);
  // The exact opposite of ScriptControlEqual, so comparing two null controls gives true here.
  return GameValue(!(a != nullptr && a == GetValueControl(right)));
}
