/*
 * Serves two fixed reference tables as spans of ready-made rows, one for script types and one for
 * array formats. The texts lie in constant tables of string literals; the first call of each
 * function copies them into a local static array, and later calls return a view of that same
 * array. The type rows are joined from two lists by position alone, so the list of types and the
 * list of texts must be kept in the same order. The array formats have no evaluator type and are
 * copied row by row.
 */
#include "lib/Commands/gameTypeDocs.hpp"

#include <array>

#include "lib/Commands/gameStateExt.hpp"

namespace {

// Holds pointers to literals only, so the table of texts needs no construction at run time. The
// type is absent because some of the unions are formed by expressions or calls; it joins the row
// by its index in GameScriptTypeDocs.
struct GameTypeDocText {
  const char *name;
  // May be empty, as for Vector or Script, but is never null. The inline marks around command and
  // type names belong to the text and are passed on unchanged.
  const char *description;
  // Can hold more than one word, parted by a space: the config, display and control rows carry
  // both VRN and PC.
  const char *category;
};

// The texts of the type rows, in table order; GameScriptTypeDocs pairs them
// with their types.
const GameTypeDocText GameTypeDocTexts[GameScriptTypeDocCount] = {
    {"Object", "A game object (like a soldier, vehicle or building).", "VRN"},
    {"Vector", "", "VRN"},
    {"Transformation", "", "VRN"},
    {"Orientation", "", "VRN"},
    {"Side", "The name of the side (see <f>west</f>, <f>east</f>, <f>civilian</f> and <f>resistance</f>).", "VRN"},
    {"Group", "A group.", "VRN"},
    {"Structured text", "", "VRN"},
    {"Script", "", "VRN"},
    {"Target", "", "VRN"},
    {"Object or Array", "<t>Object</t> or <t>Array</t>.", "VRN"},
    {"Object or String", "<t>Object</t> or <t>String</t>.", "VRN"},
    {"Text or String", "<t>Text</t> or <t>String</t>.", "VRN"},
    {"Object or Group", "Object or group. If you pass a group, its leader is considered.", "VRN"},
    {"Config", "Config file entry.", "VRN PC"},
    {"Display", "Display UI object.", "VRN PC"},
    {"Control", "Control UI object.", "VRN PC"},
    {"File", "A config file (or class) handle.", "Files"},
    {"Team member", "Team member (agent or team).", "Agents"},
    {"Hierarchy item", "Item of Objects Hierarchy.", "Hierarchy"},
};

// Unlike a type row, this one is complete in itself: there is no second list to keep in step with
// it.
struct GameArrayFormatText {
  const char *name;
  // Plain text for the reader, where the order of the names is the order of the elements; nothing
  // here parses it.
  const char *format;
  const char *description;
  const char *category;
};

// The bound is the count constant of the header. A row too many does not compile, but a row too
// few does, and leaves a last row of null pointers, so change the constant together with the rows.
// The same holds for the table of type texts.
const GameArrayFormatText GameArrayFormatTexts[GameArrayFormatDocCount] = {
    {"Position", "[x,z] or [x,z,y]",
     "Position, x coordinates are from East to West, z coordinates are from South to North, y is the height above "
     "ground and the default y is 0.",
     "VRN"},
    {"PositionASL", "[x,z,y]",
     "Position, x coordinates are from East to West, z coordinates are from South to North, y is the height above "
     "see level.",
     "VRN"},
    {"Position2D", "[x,z]", "x coordinates are from East to West, z coordinates are from South to North.", "VRN"},
    {"Waypoint", "[group,index]",
     "Group is of type <t>Group</t>, index selects the waypoint (index 0 selects the first waypoint which is always "
     "created on the group starting position).",
     "VRN"},
    {"Color", "[r, g, b, a]",
     "Color, r is intensity of red, g intensity of green, b intensity of blue and a alpha (1 - transparancy). All of "
     "them are fon interval [0, 1].",
     "VRN"},
    {"ParticleArray",
     "[ShapeName, AnimationName, Type, TimerPeriod, LifeTime, Position, MoveVelocity, RotationVelocity, "
     "Weight, Volume, Rubbing, Size, Color, AnimationPhase, RandomDirectionPeriod, "
     "RandomDirectionIntensity, OnTimer, BeforeDestroy, Object, {angle}]",
     "Global parameters: ShapeName - Name of the shape associated with the particle. AnimationName - Name "
     "of the animation of the shape. Type - Type of the particle (either \"Billboard\" or \"SpaceObject\"). "
     "TimerPeriod - The period of calling the \"OnTimer\" event (in sec). LifeTime - Life time of the "
     "particle (in sec). Physical parameters: Position - Either 3D coordinate (xzy) or name of the "
     "selection - in this case the Object property must be set. MoveVelocity - 3D vector (xyz) which "
     "describes the velocity vector of the particle (direction and speed in m/s). RotationVelocity - "
     "Float number which determines number of rotations in one second. Weight - Weight of the particle "
     "(in kg). Volume - Volume of the particle (in m^3). Rubbing - Float number without dimension which "
     "determines the impact of the density od the enviroment on this particle. 0 - no impact (vacuum). "
     "Render parameters: Note that all these values are set as arrays to show their development in time. "
     "F.I. if you set the array [1,2] as a size then at the beginning the size of the particle will be 1 "
     "and at the end of the life time of the particle it's size will be 2. The rest od the values during "
     "the life time will be lineary interpolated. Size - Size of the particle in time to render (m). "
     "Color - Color of the particle in time to render (RGBA). AnimationPhase - Phase of the animation in "
     "time. Random parameters: RandomDirectionPeriod - Period of changing the velocity vector (s). "
     "RandomDirectionIntensity - Each MoveVelocity component will be changed with random value from "
     "interval &lt;0, RandomDirectionIntensity&gt;. OnTimer - Name of the script to run every period "
     "determined by TimerPeriod property. Position of the particle is stored in \"this\" variable. "
     "BeforeDestroy - Name of the script to run right before destroying the particle. Position of the "
     "particle is stored in \"this\" variable. Object - Object to bind this particle to.",
     "VRN"},
};

} // namespace

// Each table is an array, so that at exit its rows are destroyed from the
// last to the first.
std::span<const ScriptTypeEntry> GameScriptTypeDocs() {
  // The lambda runs once, at the first call, and the language makes concurrent first callers wait
  // for it. Building this late also means that GameObjectOrGroup is called on demand and not
  // during static initialisation.
  static const std::array<ScriptTypeEntry, GameScriptTypeDocCount> rows = [] {
    // The unions of rows 10 to 12 are formed here, the one of row 13 is the
    // module's constant; the simple types are the module's and the core's.
    const GameType types[GameScriptTypeDocCount] = {
        GameObject, GameVector, GameTrans, GameOrient, GameSide, GameGroup, GameText,
        GameScript, GameTarget, GameObject | GameArray, GameObject | GameString, GameText | GameString,
        GameObjectOrGroup(), GameConfig, GameDisplay, GameControl, GameFile, GameTeamMember, GameHierarchyItem,
    };
    // Starts as default rows; the loop below replaces all of them, since it runs to the same count
    // as the array's size.
    std::array<ScriptTypeEntry, GameScriptTypeDocCount> made;
    for (int i = 0; i < GameScriptTypeDocCount; ++i) {
      const GameTypeDocText &text = GameTypeDocTexts[i];
      // Pairs by index: for i = 9 the union of object and array meets the text "Object or Array",
      // for i = 12 the result of GameObjectOrGroup meets "Object or Group". Inserting a type in
      // one list only would shift the names of all rows after it without an error from the
      // compiler.
      made[i] = ScriptTypeEntry{types[i], text.name, text.description, text.category};
    }
    return made;
  }();
  // The span points into the static array, so callers may keep it while the program runs and no
  // rows are copied.
  return rows;
}

std::span<const CompoundTypeRow> GameArrayFormatDocs() {
  // Built once, in the same way as the type rows; being const, the rows cannot change under a span
  // handed out earlier.
  static const std::array<CompoundTypeRow, GameArrayFormatDocCount> rows = [] {
    std::array<CompoundTypeRow, GameArrayFormatDocCount> made;
    for (int i = 0; i < GameArrayFormatDocCount; ++i) {
      const GameArrayFormatText &text = GameArrayFormatTexts[i];
      // The four texts go over in the order of the members, with name first and category last.
      made[i] = CompoundTypeRow{text.name, text.format, text.description, text.category};
    }
    return made;
  }();
  return rows;
}
