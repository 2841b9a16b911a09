#pragma once
// What the mission template says of a trigger: who activates it
// (ArcadeSensorActivation), how presence is tested
// (ArcadeSensorActivationType) and what activation does
// (ArcadeSensorType), each stored as a 32-bit value and written by name;
// the effects of an activation (ArcadeEffects) with their save and network
// forms; and the template's trigger record (ArcadeSensorInfo).
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Network/networkMessage.hpp"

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

// A unit's speed setting as scripts name it: "AUTO", "SLOW", "NORMAL",
// "FAST", then the end row.
extern const EnumNameEntry UnitSpeedSettingNames[];
// Surface kinds: "grass", "rock", "sand", "mud", "gravel", "asphalt", then
// the end row.
extern const EnumNameEntry SurfaceTypeNames[];

// An unknown name loads as EnumValueNotFound (the archive's rule), so a
// member loaded by these tables may hold a value outside them: code that
// indexes by one (the mission check, the derived data, the mission loader
// and the multiplayer code) tests it with its range check first.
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

// The name tables of the archive's enum transfers (SerializeEnumOf,
// SerializeEnumDef).
inline const EnumNameEntry *EnumNamesOf(ArcadeUnitSpecial) { return ArcadeUnitSpecialNames; }
inline const EnumNameEntry *EnumNamesOf(ArcadeUnitAge) { return ArcadeUnitAgeNames; }
inline const EnumNameEntry *EnumNamesOf(ArcadeUnitPlayer) { return ArcadeUnitPlayerNames; }
inline const EnumNameEntry *EnumNamesOf(ArcadeSensorActivation) { return ArcadeSensorActivationNames; }
inline const EnumNameEntry *EnumNamesOf(ArcadeSensorActivationType) { return ArcadeSensorActivationTypeNames; }
inline const EnumNameEntry *EnumNamesOf(ArcadeSensorType) { return ArcadeSensorTypeNames; }

// The skill of a rank (0 private .. 6 colonel): 0.2 + rank x 2/15 in single
// precision.
float SkillFromRank(int32_t rank);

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

  // Every member by its name ("condition", "sound", "voice", "soundEnv",
  // "soundDet", "track", "titleType", "titleEffect" (by name), "title"),
  // each with its default.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // The members as the items of the effects message (166).
  int32_t TransferMsg(NetworkMessageContext &context);
  static void DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format);
};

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
};

// One trigger of the mission template.
struct ArcadeSensorInfo {
  float a = 50, b = 50;
  float angle = 0;
  bool rectangular = false;
  ArcadeSensorActivation activationBy = ASANone;
  ArcadeSensorActivationType activationType = ASATPresent;
  bool repeating = false;
  float timeoutMin = 0, timeoutMid = 0, timeoutMax = 0;
  bool interruptable = false;
  ArcadeSensorType action = ASTNone;
  // The static object's id (0 for none) and the vehicle's index in the
  // mission's vehicle table (-1 for none).
  int32_t idStatic = 0;
  int32_t idVehicle = -1;
  RString text;
  RString expCond{"this"};
  RString expActiv;
  RString expDesactiv;
  ArcadeEffects effects;
  AutoArray<int> synchronizations;
};
