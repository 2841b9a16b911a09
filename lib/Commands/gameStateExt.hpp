#pragma once
// The game's own script types and what every command of the game reads its
// operands with: the type records and their constants, the rounding of
// numbers that name things (indexes, idcs, counts, enum values), the
// operand readers (objects, groups, controls, scripts, displays, positions,
// colours, the controls of the user dialog), the lowest point of a model,
// and the commands of the side constants and null values.
//
// Conventions of every command callback: it builds its result and returns
// it, never throws; operands are read through GameValue's getters (nil
// reads as false, 0, empty text, an empty array); only malformed arrays are
// reported (TYPE, DIM), first error wins; a null or wrongly classed object
// gives the command's neutral result silently; commands on dialog controls
// by number report nothing.
#include <cstdint>
#include <initializer_list>

#include "El/Evaluator/gameState.hpp"
#include "El/HierWalker/hierWalker.hpp"
#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/World/worldLineScript.hpp"

class AIBrain;
class AIGroup;
class ControlsContainer;
class Display;
class EntityAI;
class IControl;
class LODShape;
class Object;
class ScriptVM;
class Target;

namespace GameStateExtSource {
// Source positions of the reports of the script value types.
constexpr const char *File = "lib/gameStateExt";
constexpr int DisplaySerializeLine = 1275;
constexpr int ControlSerializeLine = 1305;
constexpr const char *DisplaySerializeMessage = "Serialization of Display variables is not implemented";
constexpr const char *ControlSerializeMessage = "Serialization of Control variables is not implemented";
constexpr int CompatibleConfigsLine = 1240;
constexpr const char *CompatibleConfigsExpression = "CheckCompatibleConfigs(_value.path[0], Pars.GetName())";
} // namespace GameStateExtSource

// Whether two configuration file names name the same configuration: each
// is cut at its extension (the last '.' after the last backslash, '/' or drive
// colon) and the rest compared ignoring ASCII case ("config.cpp" and
// "CONFIG.bin" do; a null name counts as empty).
bool CheckCompatibleConfigs(const char *name, const char *other);

// ---- types ----

// The records of the game's fifteen types, in this order: OBJECT, VECTOR,
// TRANS, ORIENT, SIDE, GROUP, TEXT, SCRIPT, TARGET, CONFIG, DISPLAY,
// CONTROL, FILE, TEAM_MEMBER, HIERARCHY_ITEM. The first twelve are
// registered with an evaluator; VECTOR, TRANS and ORIENT have no creator,
// and the last three, which are never registered, make no data. Their
// addresses are stable for the run: a GameType holds them.
constexpr int GameStateExtTypeCount = 15;
constexpr int GameStateExtRegisteredTypeCount = 12;
extern GameTypeType GGameStateExtTypeRecords[GameStateExtTypeCount];

// The single type constants (constant-initialised, usable at any time).
extern const GameType GameObject;
extern const GameType GameVector;
extern const GameType GameTrans;
extern const GameType GameOrient;
extern const GameType GameSide;
extern const GameType GameGroup;
extern const GameType GameText;
extern const GameType GameScript;
extern const GameType GameTarget;
extern const GameType GameConfig;
extern const GameType GameDisplay;
extern const GameType GameControl;
extern const GameType GameFile;
extern const GameType GameTeamMember;
extern const GameType GameHierarchyItem;

// The unions that command rows take their types from, each formed as its
// name says, left type first (built on first use, never destroyed). The
// other two of the rows' unions, STRING|ARRAY and CODE|STRING, are the
// core's GameStringOrArray and GameCodeOrString.
const GameType &GameBoolOrScalar();
const GameType &GameScalarOrArray();
const GameType &GameNothingOrScalar();
const GameType &GameObjectOrGroup();
const GameType &GameObjectOrArray();
const GameType &GameTextOrString();

// Registers the twelve registered records with an evaluator, in record
// order (once: nothing when it knows OBJECT already).
void RegisterGameStateExtTypes(GameState &state);
// Registers them with the global evaluator (once per run); every game value
// asks for it when it is made.
void AddGameStateExtTypesToGlobalState();

// ---- conventions ----

// A number that names an index, idc, count or enum value: the nearest
// integer, halves to even. NaN and numbers outside the 32-bit range name
// nothing: false, and the result is left alone.
bool RoundScriptIndex(float value, int32_t &result);

// ---- operand readers ----

// GetValueObject, the object of a script value, lies beside ObjectScriptValue
// (lib/Objects/objectScriptValue.hpp).
// GROUP: its group; OBJECT: the group of the object's AI brain; else null.
AIGroup *GetValueGroup(const GameValue &value);
// The brain's record of the entity that orders and target commands aim at:
// its active record, else one added to its knowledge with accuracy 1.1,
// side accuracy 0.3 and a delay of 3 s, without position or source. Null
// without brain or entity, and when the brain cannot know targets (no
// group).
Target *GetUnitTarget(AIBrain *brain, EntityAI *entity);
// GetUnitTarget of the group's leader; null without group or leader.
Target *GetLeaderTarget(AIGroup *group, EntityAI *entity);
// SIDE: its side number; any other value (nil included) counts as 4,
// unknown.
int32_t GetValueSide(const GameValue &value);
// CONTROL: the 2D control, else the 3D control object; else null.
IControl *GetValueControl(const GameValue &value);
// SCRIPT: its link; else an empty link.
LLink<ScriptVM> GetValueScript(const GameValue &value);
// DISPLAY: its display; else null.
Display *GetValueDisplay(const GameValue &value);
// True when the value is of the expected type; otherwise reports the type
// error (expected, found) and answers false.
bool CheckType(GameState *state, const GameValue &value, const GameType &expected);
// A script position as an engine vector (x, height, y), the height above
// the surface (the terrain, or the sea where it is higher): an OBJECT gives
// its world position with the surface taken off its height; an array
// [x, y] gives height 0, [x, y, z] height z. With a state, another length
// (anything else, a null object included, reads as an empty array) reports
// DIM (found, 3) and the first element that is not a number a TYPE error
// (SCALAR expected); without one both only answer false.
bool GetValuePosition(const GameValue &value, GameState *state, Vector3P &position);
// The other way: an engine vector (x, y, z) as the script array [x, z, y].
GameValue ScriptArrayOf(const Vector3P &v);
// An array of the numbers, in order.
GameValue ScriptNumbers(std::initializer_list<float> values);
// A script vector of exactly three numbers [a, b, c] as the engine vector
// (a, c, b), nothing added to its height; another length reports DIM
// (found, 3) and the first element that is not a number a TYPE error
// (SCALAR expected).
bool GetValueVector(GameState *state, const GameValue &value, Vector3P &vector);
// GetValuePosition with the surface height at (x, y) added back: a world
// position. False, with GetValuePosition's report, when reading failed.
// Every command that takes a position as an operand reads it with this.
bool GetValueWorldPosition(GameState *state, Vector3P &position, const GameValue &value);
// The names the command families read positions by: GetRelPos is
// GetValuePosition, GetAbsPos GetValueWorldPosition, and GetAbsPosQuiet the
// world position read without a state, so that nothing is reported.
inline bool GetRelPos(const GameValue &value, GameState *state, Vector3P &position) {
  return GetValuePosition(value, state, position);
}
inline bool GetAbsPos(GameState *state, Vector3P &position, const GameValue &value) {
  return GetValueWorldPosition(state, position, value);
}
inline bool GetAbsPosQuiet(Vector3P &position, const GameValue &value) {
  return GetValueWorldPosition(nullptr, position, value);
}
// A colour [r, g, b, a] (each 0..1) packed; a length other than 4 reports
// DIM (found, 4), the first element that is not a number a TYPE error.
bool GetValueColor(GameState *state, const GameValue &value, PackedColor &color);
// SetValuePosition, an engine position as a script position, lies with the
// world's line scripts (lib/World/worldLineScript.hpp).
// The text operands: a TEXT value gives its node; a STRING a new node
// without parent, for GetTextASCII a plain text run (CreateTextASCII), for
// GetTextStructured a structured text of the string's lines
// (CreateTextPlainLines); nil and other types give none.
Ref<INode> GetTextASCII(const GameValue &value);
Ref<INode> GetTextStructured(const GameValue &value);

// The world's current user dialog, followed through its child displays to
// the innermost one; null without a world or a dialog.
ControlsContainer *GetUserDialogContainer();
// The control of that container whose idc is the number (rounded); null
// when there is none, or the number names nothing.
IControl *GetUserDialogCtrl(float idc);
// That control when it is a list: combo box (4), list box (5) or list box
// with columns (102); else null.
IControl *GetUserDialogListBox(float idc);
// That control when it is a slider (3); else null.
IControl *GetUserDialogSlider(float idc);

// The lowest height of a model: the bottom of its land-contact level, else
// of its geometry level, else of its first level (its geometry locked for
// the query), else of the whole model; 0 for no model.
float GetShapeBottomY(LODShape *shape);

// ---- side constants, null values, control equality ----

GameValue ScriptWest(GameState *state);
GameValue ScriptEast(GameState *state);
GameValue ScriptResistance(GameState *state);
GameValue ScriptCivilian(GameState *state);
GameValue ScriptSideUnknown(GameState *state);
GameValue ScriptSideEnemy(GameState *state);
GameValue ScriptSideFriendly(GameState *state);
GameValue ScriptSideLogic(GameState *state);
// The player side (GPlayerSide).
GameValue ScriptPlayerSide(GameState *state);
GameValue ScriptObjNull(GameState *state);
GameValue ScriptGrpNull(GameState *state);
GameValue ScriptDisplayNull(GameState *state);
// isNull: true for a value of another type, nil, and an empty or gone link.
GameValue ScriptIsNullObject(GameState *state, const GameValue &value);
GameValue ScriptIsNullGroup(GameState *state, const GameValue &value);
GameValue ScriptIsNullControl(GameState *state, const GameValue &value);
// CONTROL == CONTROL: both non-null and the same; != is false only then.
GameValue ScriptControlEqual(GameState *state, const GameValue &left, const GameValue &right);
GameValue ScriptControlNotEqual(GameState *state, const GameValue &left, const GameValue &right);
