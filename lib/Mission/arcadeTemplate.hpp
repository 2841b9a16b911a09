#pragma once
// What the mission template says of a trigger: who activates it
// (ArcadeSensorActivation), how presence is tested
// (ArcadeSensorActivationType) and what activation does
// (ArcadeSensorType), each stored as a 32-bit value and written by name;
// the effects of an activation (ArcadeEffects) with their save and network
// forms; and the records of the mission template: triggers
// (ArcadeSensor), waypoints (WaypointInfo, ArcadeWaypoint), units
// (ArcadeUnit), groups (ArcadeGroup), the intel (ArcadeIntel) and the params
// an archive of a template carries (ArcadeTemplateParams).
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "El/Evaluator/instructions.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchiveMath.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Mission/lockState.hpp"
#include "lib/Network/networkMessage.hpp"

class ParamEntry;

enum ArcadeSensorActivation : int32_t {
  ASANone = 0,
  ASAEast = 1,
  ASAWest = 2,
  ASAGuerrila = 3,
  ASACivilian = 4,
  ASALogic = 5,
  ASAAnybody = 6,
  ASAAlpha = 7,
  ASABravo,
  ASACharlie,
  ASADelta,
  ASAEcho,
  ASAFoxtrot,
  ASAGolf,
  ASAHotel,
  ASAIndia,
  ASAJuliet = 16,
  ASAEastSeized = 17,
  ASAWestSeized = 18,
  ASAGuerrilaSeized = 19,
  ASAStatic = 253,
  ASAVehicle = 254,
  ASAGroup = 255,
  ASALeader = 256,
  ASAMember = 257,
};
// "NONE" .. "MEMBER", then the end row.
extern const EnumNameEntry ArcadeSensorActivationNames[];

enum ArcadeSensorActivationType : int32_t {
  ASATPresent = 0,
  ASATNotPresent = 1,
  ASATWestDetected = 2,
  ASATEastDetected = 3,
  ASATGuerrilaDetected = 4,
  ASATCivilianDetected = 5,
};
// "PRESENT" .. "CIV D", then the end row.
extern const EnumNameEntry ArcadeSensorActivationTypeNames[];

enum ArcadeSensorType : int32_t {
  ASTNone = 0,
  ASTEastGuarded = 1,
  ASTWestGuarded = 2,
  ASTGuerrilaGuarded = 3,
  ASTSwitch = 4,
  ASTEnd1 = 5,
  ASTEnd2,
  ASTEnd3,
  ASTEnd4,
  ASTEnd5,
  ASTEnd6 = 10,
  ASTLoose = 11,
};
// "NONE" .. "LOOSE", then "WIN" (5, read only: 5 writes as "END1"), then
// the end row.
extern const EnumNameEntry ArcadeSensorTypeNames[];

// Placement of a unit when the mission starts.
enum ArcadeUnitSpecial : int32_t { ASpNone = 0, ASpCargo = 1, ASpFlying = 2, ASpForm = 3, ASpCanCollide = 4 };
// "NONE", "CARGO", "FLY", "FORM", "CAN_COLLIDE", then the end row.
extern const EnumNameEntry ArcadeUnitSpecialNames[];

// How old the knowledge of a unit (or a trigger's object) is.
enum ArcadeUnitAge : int32_t {
  AAActual = 0,
  AA5Min = 1,
  AA10Min = 2,
  AA15Min = 3,
  AA30Min = 4,
  AA60Min = 5,
  AA120Min = 6,
  AAUnknown = 7,
};
// "ACTUAL", "5 MIN" .. "120 MIN", "UNKNOWN", then the end row.
extern const EnumNameEntry ArcadeUnitAgeNames[];

// The playable role of a unit.
enum ArcadeUnitPlayer : int32_t {
  APNonplayable = 0,
  APPlayerCommander = 1,
  APPlayerDriver = 2,
  APPlayerGunner = 3,
  APPlayableC = 4,
  APPlayableD = 5,
  APPlayableG = 6,
  APPlayableCD = 7,
  APPlayableCG = 8,
  APPlayableDG = 9,
  APPlayableCDG = 10,
};
// "NONPLAY" .. "PLAY CDG", then the names older files used ("PLAY", the
// "P1"/"P2" roles and numbers written as text), read only, then the end row.
extern const EnumNameEntry ArcadeUnitPlayerNames[];

// The shapes of a map marker (MissionMarker::Shape): "ICON", "RECTANGLE",
// "ELLIPSE", then the end row.
extern const EnumNameEntry MarkerTypeNames[];

// The waypoint's tables: types ("UNDEF" .. "OR"), speed modes
// ("UNCHANGED", "LIMITED", "NORMAL", "FULL"), behaviours ("UNCHANGED",
// "CARELESS" .. "STEALTH") and when it is shown ("NEVER", "EASY",
// "ALWAYS"), each then the end row. Scripts and vehicles read these too.
extern const EnumNameEntry ArcadeWaypointTypeNames[];
extern const EnumNameEntry SpeedModeNames[];
extern const EnumNameEntry CombatModeBehaviourNames[];
extern const EnumNameEntry ShowWaypointNames[];

// A unit's speed setting as scripts name it: "AUTO", "SLOW", "NORMAL",
// "FAST", then the end row.
extern const EnumNameEntry UnitSpeedSettingNames[];
// Surface kinds: "grass", "rock", "sand", "mud", "gravel", "asphalt", then
// the end row.
extern const EnumNameEntry SurfaceTypeNames[];

// An unknown name loads as EnumValueNotFound (the archive's rule), so a
// member loaded by these tables may hold a value outside them: code that
// indexes by one (the mission check, the derived data, and the mission
// loader and the multiplayer code when they come to read templates) tests
// it with its range check first.
constexpr bool IsValidArcadeUnitSpecial(int32_t v) { return v >= ASpNone && v <= ASpCanCollide; }
constexpr bool IsValidArcadeUnitAge(int32_t v) { return v >= AAActual && v <= AAUnknown; }
constexpr bool IsValidArcadeUnitPlayer(int32_t v) { return v >= APNonplayable && v <= APPlayableCDG; }
constexpr bool IsValidMarkerType(int32_t v) { return v >= 0 && v <= 2; }
constexpr bool IsValidArcadeSensorActivation(int32_t v) {
  return (v >= ASANone && v <= ASAGuerrilaSeized) || (v >= ASAStatic && v <= ASAMember);
}
constexpr bool IsValidArcadeSensorActivationType(int32_t v) {
  return v >= ASATPresent && v <= ASATCivilianDetected;
}
constexpr bool IsValidArcadeSensorType(int32_t v) { return v >= ASTNone && v <= ASTLoose; }
constexpr bool IsValidArcadeWaypointType(int32_t v) { return v >= 0 && v <= 21; }
constexpr bool IsValidSpeedMode(int32_t v) { return v >= 0 && v <= 3; }
constexpr bool IsValidCombatModeBehaviour(int32_t v) { return v >= 0 && v <= 5; }
constexpr bool IsValidShowWaypoint(int32_t v) { return v >= 0 && v <= 2; }
constexpr bool IsValidTitleType(int32_t v) { return v >= 0 && v <= 3; }

// The name tables of the archive's enum transfers (SerializeEnumOf,
// SerializeEnumDef).
inline const EnumNameEntry *EnumNamesOf(ArcadeUnitSpecial) { return ArcadeUnitSpecialNames; }
inline const EnumNameEntry *EnumNamesOf(ArcadeUnitAge) { return ArcadeUnitAgeNames; }
inline const EnumNameEntry *EnumNamesOf(ArcadeUnitPlayer) { return ArcadeUnitPlayerNames; }
inline const EnumNameEntry *EnumNamesOf(ArcadeSensorActivation) { return ArcadeSensorActivationNames; }
inline const EnumNameEntry *EnumNamesOf(ArcadeSensorActivationType) { return ArcadeSensorActivationTypeNames; }
inline const EnumNameEntry *EnumNamesOf(ArcadeSensorType) { return ArcadeSensorTypeNames; }

// A vector of a mission file: an array of exactly three numbers x, y, z.
// Saving writes it; loading (pass 1) fails with the no-entry error when
// the entry is missing, shorter or longer, or holds a text.
[[nodiscard]] LSError SerializeMissionVector(ParamArchive &ar, const char *name, Vector3P &value, int32_t minVersion);

// The skill of a rank (0 private .. 6 colonel): 0.2 + rank x 2/15 in single
// precision.
float SkillFromRank(int32_t rank);
// The rank a configuration class names by its "rank" (a rank name); a
// private when the class has none, and for an unknown name with the report
// line "%s: unknown rank %s" (the class, the name).
int32_t ReadClassRank(const ParamEntry &cls);

// The effects an activation plays: the condition they need, a sound, a
// voice, an environment sound, a detection sound, a music track and a
// title.
struct ArcadeEffects : public SerializeClass {
  // The kinds of title.
  static constexpr int32_t TitleNone = 0, TitleObject = 1, TitleResource = 2, TitleText = 3;

  RString condition{"true"};
  RString sound{"$NONE$"};
  RString voice;
  RString soundEnv;
  RString soundDet;
  RString track{"$NONE$"};
  int32_t titleType = TitleNone;
  int32_t titleEffect = 0;
  RString title;

  // Whether the effects do anything: a sound or track other than "$NONE$"
  // (case ignored), a voice or environment or detection sound, or a title.
  bool DoesAnything() const;

  // The mission-file form: every member by its name ("condition" from
  // version 9, "voice", "soundEnv" and "soundDet" from 5, the rest from 1),
  // each with its default; an older file's "playerOnly" gives the
  // condition "thisList" (true) or "true".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // The save-game form: the same names, "condition" from version 5 and the
  // sounds from 1; "playerOnly" below 5.
  [[nodiscard]] LSError SerializeSave(ParamArchive &ar);
  // The members as the items of the effects message (166); received title
  // kinds and effects outside their tables take the defaults.
  int32_t TransferMsg(NetworkMessageContext &context);
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
};

// The effects of a waypoint or trigger through the effects message (166)
// nested in the outer context's message. Sending makes a new effects
// message through the factory, fills it in a context of the outer one's
// endpoint, class and flags and leaves it in nested; receiving reads the
// effects from nested, and a message that carries none (or one of another
// type) leaves them as they were. 0, or the transfer's failure.
int32_t TransferEffectsMsg(NetworkNestedMessage &nested, ArcadeEffects &effects, NetworkMessageContext &outer);

// The source position of the checks that the marker and effects transfers
// are given their own data classes.
namespace ArcadeMessageSource {
constexpr const char *File = "lib/Mission/arcadeTemplate";
constexpr int TransferLine = 0;
constexpr const char *MarkerExpression = "dynamic_cast<NetworkMessageMarker *>(ctx.GetNetworkMessage())";
constexpr const char *EffectsExpression = "dynamic_cast<NetworkMessageEffects *>(ctx.GetNetworkMessage())";
} // namespace ArcadeMessageSource

// The title kinds by the names scripts give them: "NONE", "OBJECT", "RES",
// "TEXT", then the end row.
extern const EnumNameEntry ArcadeTitleTypeNames[];

// The effects message (166): one item per member of ArcadeEffects.
class NetworkMessageEffects : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);

  RString condition{"true"};
  RString sound{"$NONE$"};
  RString voice;
  RString soundEnv;
  RString soundDet;
  RString track{"$NONE$"};
  int32_t titleType = 0;
  int32_t titleEffect = 0;
  RString title;

public:
  size_t GetSize() const override { return sizeof(*this); }
  int32_t GetNMType() const override { return NMTEffects; }
  // Saved with the server's messages of lasting changes: "type" and the
  // items in "MsgBody".
  bool CanBeSaved() const override { return true; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override { return SerializeNetworkMessageData(ar, NMTEffects, *this); }
};

// A waypoint of a group's mission (the mission template's waypoint
// record): where it lies and how far it may be placed from there, what it
// is attached to (a vehicle of the mission's table, a static object, a
// house position), its type, the settings it gives the group on arrival,
// its condition and activation statements, its effects, timeouts and the
// synchronisations it takes part in.
struct WaypointInfo : public SerializeClass {
  // Waypoint types (saved by name, WaypointTypeNames).
  enum Type : int32_t {
    TypeUndefined = 0, TypeMove, TypeDestroy, TypeGetIn, TypeSeekAndDestroy, TypeJoin, TypeLeader, TypeGetOut,
    TypeCycle, TypeLoad, TypeUnload, TypeTransportUnload, TypeHold, TypeSentry, TypeGuard, TypeTalk, TypeScripted,
    TypeSupport, TypeGetInNearest, TypeDismiss, TypeAnd, TypeOr, NTypes
  };
  // Where the waypoint lies (world position).
  Vector3P position{0, 0, 0};
  // Radius (m) around the position within which it is placed at start.
  float placement = 0;
  // How near counts as reached (m; 0 for the type's own distance).
  float completitionRadius = 0;
  // The vehicle of the mission's table (-1 for none), the static object
  // (-1 for none; idObject 0 for none) and the house position (-1 for none).
  int32_t id = -1;
  int32_t idStatic = -1;
  int32_t idObject = 0;
  int32_t housePos = -1;
  // Undefined until set (a mission file that omits it means "MOVE").
  int32_t type = TypeUndefined;
  // Settings on arrival: fire discipline and formation (-1 unchanged),
  // speed mode and behaviour (0 unchanged).
  int32_t combatMode = -1;
  int32_t formation = -1;
  int32_t speed = 0;
  int32_t combat = 0;
  RString description;
  RString expCond{"true"};
  RString expActiv;
  RString script;
  AutoArray<int> synchronizations;
  ArcadeEffects effects;
  float timeoutMin = 0, timeoutMid = 0, timeoutMax = 0;
  // When the waypoint is shown to the player: 0 never, 1 easy, 2 always (a
  // mission file that omits it means easy).
  int32_t showWP = 0;
  // Editor selection.
  bool selected = false;
  // The compiled forms of expCond and expActiv, made again on load.
  GameInstructionList compiledCond, compiledActiv;

  // A new waypoint has its default condition compiled.
  WaypointInfo() { CompileStatements(); }
  // A copy compiles its statements again into the mission's namespace; an
  // assignment (and a move) shares the compiled instruction lists.
  WaypointInfo(const WaypointInfo &other);
  WaypointInfo(WaypointInfo &&) = default;
  WaypointInfo &operator=(const WaypointInfo &) = default;
  WaypointInfo &operator=(WaypointInfo &&) = default;
  ~WaypointInfo() override = default;
  // Back to the defaults, with the default condition compiled.
  void Init();

  bool IsSynchronizedWith(int id) const {
    for (int i = 0; i < synchronizations.Size(); ++i)
      if (synchronizations[i] == id) return true;
    return false;
  }
  // Compiles the two statements again (their compiled forms).
  void CompileStatements();
  // The members as the items of the waypoint message (80), the effects
  // nested; receiving compiles the two statements (aiWaypointMessages.cpp).
  int32_t TransferMsg(NetworkMessageContext &context);
  // The save-game form (a group's plan): every member by its key, each
  // with its default, no "idStatic"; "show" below version 9, "showWP" from
  // 9; the effects under "Effects" (missing: LSStructure without a report;
  // a failure inside is logged and ignored). A type outside the table
  // loads as "MOVE" (reported). A loaded waypoint compiles its statements.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // The mission-file form ("position" and "Effects" required, "idStatic"
  // written, "show" below version 10).
  [[nodiscard]] LSError SerializeMission(ParamArchive &ar);
  // The entries both forms share, "housePos" to "synchronizations" (the
  // mission file's minimum versions with missionFile, else 1), and the
  // three timeouts.
  [[nodiscard]] LSError SerializeOrders(ParamArchive &ar, bool missionFile);
  [[nodiscard]] LSError SerializeTimeouts(ParamArchive &ar);
};
// The template's waypoint: the record keeps the static object's id
// ("idStatic") for every user; in a mission file it takes the file's form.
struct ArcadeWaypoint : public WaypointInfo {
  ArcadeWaypoint() = default;
  ArcadeWaypoint(const WaypointInfo &info) : WaypointInfo(info) {}
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override { return SerializeMission(ar); }
  // Whether the effects do anything (ArcadeEffects::DoesAnything).
  bool HasEffects() const { return effects.DoesAnything(); }
};

// The show setting of a waypoint: "showWP" by name from showWPVersion,
// "show" (true for every value but NEVER; loaded true EASY, false NEVER)
// below it.
[[nodiscard]] LSError SerializeShowWaypoint(ParamArchive &ar, int32_t &showWP, int32_t showWPVersion);
// A loading archive's ArcadeTemplateParams (when it carries them) take
// nextSyncId up to one more than the largest id (at most 2147483647).
void RaiseNextSyncId(ParamArchive &ar, const AutoArray<int> &synchronizations);

// The sides a template's record names (0 EAST .. 9 AMBIENT LIFE; loaded by
// the side table, so a member may hold the no-match value).
namespace ArcadeSide {
constexpr int32_t East = 0, West = 1, Guerrila = 2, Civilian = 3, Unknown = 4, Enemy = 5, Friendly = 6, Logic = 7,
                  Empty = 8, AmbientLife = 9;
// The sides whose groups a mission may hold: EAST, WEST, GUER, CIV, LOGIC.
constexpr bool IsGroupSide(int32_t side) { return (side >= East && side <= Civilian) || side == Logic; }
} // namespace ArcadeSide

// One trigger of the mission template: its area, who activates it and how,
// its timeouts, the object it is bound to (static map object or unit of the
// template), its statements and effects and the synchronisation ids it
// shares with waypoints.
struct ArcadeSensor : public SerializeClass {
  Vector3P position{0, 0, 0};
  float a = 50, b = 50;
  // Degrees.
  float angle = 0;
  ArcadeSensorActivation activationBy = ASANone;
  ArcadeSensorActivationType activationType = ASATPresent;
  float timeoutMin = 0, timeoutMid = 0, timeoutMax = 0;
  bool repeating = false;
  bool interruptable = true;
  bool rectangular = false;
  bool selected = false;
  ArcadeSensorType type = ASTNone;
  // The class of the trigger object.
  RString object{"EmptyDetector"};
  ArcadeUnitAge age = AAUnknown;
  // The stable id of a static map object (-1 for none), the object id it
  // has in the current landscape (0 for none), and the unit id of the
  // template when one unit activates it (-1 for none).
  int32_t idStatic = -1;
  int32_t idObject = 0;
  int32_t idVehicle = -1;
  RString text;
  RString name;
  RString expCond{"this"};
  RString expActiv;
  RString expDesactiv;
  ArcadeEffects effects;
  AutoArray<int> synchronizations;

  // Back to the defaults.
  void Init() { *this = ArcadeSensor(); }
  // The mission-file form ("position", "age" and "Effects" required; a
  // missing "interruptable" is false).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};
// The name the triggers' code gives the record.
using ArcadeSensorInfo = ArcadeSensor;

// One unit (or empty vehicle) of the mission template. The icon and the
// map size are derived from the vehicle class whenever the unit is loaded
// or set; they are never saved.
struct ArcadeUnit : public SerializeClass {
  float presence = 1;
  // Script condition for the unit's presence.
  RString presenceCondition{"true"};
  Vector3P position{0, 0, 0};
  // Placement radius (m) and heading (degrees).
  float placement = 0;
  float azimut = 0;
  ArcadeUnitSpecial special = ASpForm;
  ArcadeUnitAge age = AAUnknown;
  // Unique in the template; waypoints, triggers and unit synchronisations
  // refer to it.
  int32_t id = 0;
  int32_t side = ArcadeSide::West;
  // The class under "CfgVehicles".
  RString vehicle;
  // Derived: the icon texture's name (empty for none) and its size.
  RString icon;
  float mapSize = 0;
  ArcadeUnitPlayer player = APNonplayable;
  bool forceInServer = false;
  bool leader = false;
  LockState lock = LSDefault;
  bool selected = false;
  // Rank, 0 private .. 6 colonel.
  int32_t rank = 0;
  float skill = 0.6f;
  float health = 1, fuel = 1, ammo = 1;
  // Derived: the class's "vehicleClass" is "Modules".
  bool isModule = false;
  // The variable name ("text" in a file), the init statement, the
  // description.
  RString name;
  RString init;
  RString description;
  // Names of the markers that belong to the unit.
  AutoArray<RString> markers;
  // Ids of the units linked to this one.
  AutoArray<int> synchronizations;

  // Back to the defaults.
  void Init() { *this = ArcadeUnit(); }
  // The icon (through "CfgVehicleIcons") and map size of the vehicle
  // class; a load also sets isModule ("vehicleClass" "Modules", case
  // ignored). A class that no longer exists gives, on a load only, no
  // icon, size 1 and the warning "%s: Vehicle class %s no longer exists"
  // with the context (the archive's name of the "vehicle" entry).
  void LoadDerivedData(bool loading, const char *context = "");
  // The mission-file form ("position", "id", "side" and "vehicle"
  // required; "lock" from version 11, "locked" before); a loaded unit gets
  // its derived data and, with a skill below 0, the skill of its rank.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// A group of the template: its side, units ("Vehicles" in a file),
// waypoints and triggers.
struct ArcadeGroup : public SerializeClass {
  int32_t side = ArcadeSide::West;
  AutoArray<ArcadeUnit> units;
  AutoArray<ArcadeWaypoint> waypoints;
  AutoArray<ArcadeSensor> sensors;

  // "side" (required), "Vehicles", "Waypoints", "Sensors".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // The unit of the highest rank leads (the first on a tie; a rank below 0
  // wins over no other; the first unit when none wins) and the group takes
  // its side. The group must hold a unit.
  void SelectLeader();
  // Every unit, trigger and waypoint moves by the offset and stands on the
  // surface (above water) at its new place.
  void Translate(const Vector3P &offset);
  // Turns the units, triggers and waypoints (only the selected ones when
  // asked) clockwise seen from above by the angle (radians) about the
  // centre; units and triggers turn their heading with them.
  void Rotate(const Vector3P &center, float angle, bool selectedOnly);
  // Adds the positions of the items (only the selected ones when asked) to
  // the sum and counts them.
  void SumPositions(Vector3P &sum, int &count, bool selectedOnly) const;
  // Sets the selection of every unit, trigger and waypoint.
  void Select(bool selected);
};

// What the mission tells of the world: how friendly each of EAST, WEST and
// GUER is to each (row to column), the weather and fog now and forecast,
// the view distance (0 for not set), the start date and time, and the
// briefing's name (may be a string-table reference) and description.
struct ArcadeIntel : public SerializeClass {
  static constexpr int Sides = 3;
  float friends[Sides][Sides] = {};
  float weather = 0.5f, fog = 0, weatherForecast = 0.5f, fogForecast = 0;
  float viewDistance = 0;
  int32_t year = 1985, month = 5, day = 10, hour = 7, minute = 30;
  RString briefingName;
  RString briefingDescription;

  ArcadeIntel() { Reset(); }
  // The friendship of the sides; the date, time and weather of the world
  // class the mission header names ("startDate" as day/month/year, a
  // two-digit year in the 1900s, "startTime" as hour:minute), or 1985-5-10
  // 7:30 with weather 0.5 and no fog without one; no view distance, no
  // briefing. A date or time that reads only in part changes only the
  // fields it gives.
  void Reset();
  // The mission-file form; "resistanceWest" and "resistanceEast" from
  // version 10, "resistance" before (EAST-GUER being 1 minus it). A load
  // completes the friendship matrix from the two values read.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// What an archive of a template carries besides it: the next free
// synchronisation and unit ids (filled while loading), and the switches
// that leave out the static object check, the synchronisation repair and
// the addon update.
struct ArcadeTemplateParams {
  int32_t nextSyncId = 0;
  int32_t nextVehicleId = 0;
  bool noObjectIdCheck = false;
  bool noSyncRepair = false;
  bool noAddOnsUpdate = false;
};
