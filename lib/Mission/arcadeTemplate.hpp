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
