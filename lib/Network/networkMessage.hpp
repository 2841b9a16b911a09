#pragma once
// Network messages as the objects fill and read them. A message type has one
// format: an ordered list of items {name, data type, compression, default,
// error type, error coefficient}, each bound by name to a member of the
// type's message data class. A context joins one message with its format,
// its message class and a direction; an object moves its state through the
// context item by item (sending: object to message; receiving: message to
// object). Values are kept as they are: the compressions and error types
// are stored for the wire encoding and the sending policy of the network
// subsystem.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <variant>

#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/gameTime.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/AI/radioSentence.hpp"
#include "lib/Network/networkObject.hpp"

// The message types, by number (0 to NMTN - 1). Codes 87, 88, 189, 190 and
// 193 to 196 are reserved: no data class, an empty format. The catalogue
// (NetworkMessageTypeInfo) gives each code its name and format class.
// The program's build number: it follows the protocol version in the
// version texts and is the version of the voice connection a client asks for.
constexpr int32_t NetworkBuildNumber = 58390;
// The protocol version as text.
constexpr const char *NetworkVersionText = "1.02";

enum NetworkMessageType : int32_t {
  NMTMsgFormatItem = 0,
  NMTMsgFormat = 1,
  NMTPlayer = 2,
  NMTMessages = 3,
  NMTServerState = 4,
  NMTClientState = 5,
  NMTPlayerClientState = 6,
  NMTLogin = 7,
  NMTLogout = 8,
  NMTSquad = 9,
  NMTPublicVariable = 10,
  NMTTeamMemberSetVariable = 11,
  NMTChat = 12,
  NMTRadioChat = 13,
  NMTRadioChatWave = 14,
  NMTSetSpeaker = 15,
  NMTMissionHeader = 16,
  NMTPlayerRole = 17,
  NMTSelectPlayer = 18,
  NMTAttachPerson = 19,
  NMTTransferFile = 20,
  NMTAskMissionFile = 21,
  NMTTransferMissionFile = 22,
  NMTTransferFileToServer = 23,
  NMTAskForDamage = 24,
  NMTAskForSetDamage = 25,
  NMTAskForGetIn = 26,
  NMTAskForGetOut = 27,
  NMTAskForChangePosition = 28,
  NMTAskForSelectWeapon = 29,
  NMTAskForAmmo = 30,
  NMTAskForAddImpulse = 31,
  NMTAskForMoveVector = 32,
  NMTAskForMoveMatrix = 33,
  NMTAskForJoinGroup = 34,
  NMTAskForJoinUnits = 35,
  NMTExplosionDamageEffects = 36,
  NMTFireWeapon = 37,
  NMTUpdateWeapons = 38,
  NMTAddWeaponCargo = 39,
  NMTRemoveWeaponCargo = 40,
  NMTAddMagazineCargo = 41,
  NMTRemoveMagazineCargo = 42,
  NMTVehicleInit = 43,
  NMTVehicleDestroyed = 44,
  NMTMarkerCreate = 45,
  NMTMarkerDelete = 46,
  NMTSetFlagOwner = 47,
  NMTSetFlagCarrier = 48,
  NMTMsgVTarget = 49,
  NMTMsgVFire = 50,
  NMTMsgVMove = 51,
  NMTMsgVFormation = 52,
  NMTMsgVSimpleCommand = 53,
  NMTMsgVLoad = 54,
  NMTMsgVAzimut = 55,
  NMTMsgVStopTurning = 56,
  NMTMsgVFireFailed = 57,
  NMTChangeOwner = 58,
  NMTPlaySound = 59,
  NMTSoundState = 60,
  NMTDeleteObject = 61,
  NMTDeleteCommand = 62,
  NMTCreateObject = 63,
  NMTUpdateObject = 64,
  NMTCreateVehicle = 65,
  NMTUpdateVehicle = 66,
  NMTUpdatePositionVehicle = 67,
  NMTCreateDetector = 68,
  NMTUpdateDetector = 69,
  NMTUpdateFlag = 70,
  NMTCreateShot = 71,
  NMTUpdateShot = 72,
  NMTCreateCrater = 73,
  NMTCreateCraterOnVehicle = 74,
  NMTCreateObjectDestructed = 75,
  NMTCreateAICenter = 76,
  NMTUpdateAICenter = 77,
  NMTCreateAIGroup = 78,
  NMTUpdateAIGroup = 79,
  NMTWaypoint = 80,
  NMTCreateAISubgroup = 81,
  NMTUpdateAISubgroup = 82,
  NMTCreateAIBrain = 83,
  NMTUpdateAIBrain = 84,
  NMTCreateAIUnit = 85,
  NMTUpdateAIUnit = 86,
  NMTCreateCommand = 89,
  NMTUpdateCommand = 90,
  NMTUpdateVehicleAI = 91,
  NMTUpdateVehicleAIFull = 92,
  NMTUpdateVehicleBrain = 93,
  NMTUpdateTransport = 94,
  NMTUpdateMan = 95,
  NMTUpdatePositionMan = 96,
  NMTUpdateTankOrCar = 97,
  NMTUpdateTank = 98,
  NMTUpdatePositionTank = 99,
  NMTUpdateTurret = 100,
  NMTUpdateCar = 101,
  NMTUpdatePositionCar = 102,
  NMTUpdateAirplane = 103,
  NMTUpdatePositionAirplane = 104,
  NMTUpdateHelicopter = 105,
  NMTUpdatePositionHelicopter = 106,
  NMTUpdateParachute = 107,
  NMTUpdateShip = 108,
  NMTUpdatePositionShip = 109,
  NMTMagazine = 110,
  NMTPathPoint = 111,
  NMTUpdateMotorcycle = 112,
  NMTUpdatePositionMotorcycle = 113,
  NMTAskForHideBody = 114,
  NMTNetworkCommand = 115,
  NMTIntegrityQuestion = 116,
  NMTIntegrityAnswer = 117,
  NMTUpdateSeagull = 118,
  NMTUpdatePositionSeagull = 119,
  NMTPlayerUpdate = 120,
  NMTUpdateDamageVehicleAI = 121,
  NMTUpdateDamageObject = 122,
  NMTCreateHelicopter = 123,
  NMTUpdateClientInfo = 124,
  NMTShowTarget = 125,
  NMTGroupSynchronization = 126,
  NMTDetectorActivation = 127,
  NMTAskForCreateUnit = 128,
  NMTAskForDeleteVehicle = 129,
  NMTAskForReceiveUnitAnswer = 130,
  NMTAskForGroupRespawn = 131,
  NMTGroupRespawnDone = 132,
  NMTMissionParams = 133,
  NMTUpdateMine = 134,
  NMTAskForActivateMine = 135,
  NMTVehicleDamaged = 136,
  NMTUpdateFireplace = 137,
  NMTAskForInflameFire = 138,
  NMTAskForAnimationPhase = 139,
  NMTIncomingMissile = 140,
  NMTForceDeleteObject = 141,
  NMTJoinIntoUnit = 142,
  NMTAIStatsMPRowCreate = 143,
  NMTAIStatsMPRowUpdate = 144,
  NMTUpdateSupply = 145,
  NMTMuteList = 146,
  NMTVoiceOn = 147,
  NMTCleanupPlayer = 148,
  NMTAskWeapon = 149,
  NMTAskMagazine = 150,
  NMTReplaceWeapon = 151,
  NMTReplaceMagazine = 152,
  NMTReturnWeapon = 153,
  NMTReturnMagazine = 154,
  NMTCancelTakeFlag = 155,
  NMTPoolAskWeapon = 156,
  NMTPoolAskMagazine = 157,
  NMTPoolReplaceWeapon = 158,
  NMTPoolReplaceMagazine = 159,
  NMTPoolReturnWeapon = 160,
  NMTPoolReturnMagazine = 161,
  NMTUpdateWeaponsInfo = 162,
  NMTUpdateWeaponsPool = 163,
  NMTUpdateMagazinesPool = 164,
  NMTMarker = 165,
  NMTEffects = 166,
  NMTUpdateEntityAIWeapons = 167,
  NMTSetRoleIndex = 168,
  NMTCreateSeagull = 169,
  NMTMsgVLoadMagazine = 170,
  NMTMsgVWatchTgt = 171,
  NMTMsgVWatchPos = 172,
  NMTRevealTarget = 173,
  NMTCreateDynSoundSource = 174,
  NMTCreateDestructionEffects = 175,
  NMTRemoteMuteList = 176,
  NMTAskForApplyDoDamage = 177,
  NMTAskForStatsWrite = 178,
  NMTLocalizedChat = 179,
  NMTCreateTurret = 180,
  NMTVoteMission = 181,
  NMTVotingMissionProgress = 182,
  NMTServerTimeout = 183,
  NMTAcceptedKey = 184,
  NMTAdditionalSignedFiles = 185,
  NMTDataSignatureAsk = 186,
  NMTDataSignatureAnswer = 187,
  NMTHackedData = 188,
  NMTUpdatePositionTurret = 191,
  NMTStaticObjectDestructed = 192,
  NMTAskConnectVoice = 197,
  NMTConnectVoiceDirect = 198,
  NMTConnectVoiceNatNeg = 199,
  NMTDisconnect = 200,
  NMTWaypointCreate = 201,
  NMTWaypointUpdate = 202,
  NMTWaypointDelete = 203,
  NMTHCSetGroup = 204,
  NMTHCRemoveGroup = 205,
  NMTHCClearGroups = 206,
  NMTGroupSetUnconsciousLeader = 207,
  NMTGroupSelectLeader = 208,
  NMTMissionStats = 209,
  NMTAskForFireWeapon = 210,
  NMTAskForOrderGetIn = 211,
  NMTAskForAllowGetIn = 212,
  NMTAskForAirportSetSide = 213,
  NMTAskForArbitration = 214,
  NMTUpdateDamageVehicle = 215,
  NMTAntiCheat = 216,
  NMTAskForTeamSwitch = 217,
  NMTTeamSwitchResult = 218,
  NMTFinishTeamSwitch = 219,
  NMTKBReact = 220,
  NMTObjectSetVariable = 221,
  NMTWaypointsCopy = 222,
  NMTAttachObject = 223,
  NMTDetachObject = 224,
  NMTGroupSetVariable = 225,
  NMTCustomFile = 226,
  NMTCustomFileList = 227,
  NMTCustomFilesWanted = 228,
  NMTDeleteCustomFiles = 229,
  NMTPlayerRoleUpdate = 230,
  NMTLocPlayerInfo = 231,
  NMTLocPlayerInfoList = 232,
  NMTNatNegResult = 233,
  NMTUpdateClientInfoDpid = 234,
  NMTServerTime = 235,
  NMTUpdateDoor = 236,
  NMTUpdatePositionDoor = 237,
};

// The message classes an object is asked about (GetNMType).
enum NetworkMessageClass : int32_t {
  NMCCreate = -1,
  NMCUpdateGeneric = 0,
  NMCUpdatePosition = 1,
  NMCUpdateDamage = 2,
  // The number of update classes (0 to 2).
  NMCUpdateN = 3,
};

// The data types of format items; the numbers are the wire codes (a
// received code above NDTLocalizedStringArray is invalid).
enum NetworkDataType : int32_t {
  NDTBool = 0,
  NDTInteger = 1,
  NDTInt64 = 2,
  NDTFloat = 3,
  NDTString = 4,
  // An array of bytes.
  NDTRawData = 5,
  // A moment of the game clock in milliseconds.
  NDTTime = 6,
  NDTVector = 7,
  NDTMatrix = 8,
  // An array of flags.
  NDTBoolArray = 9,
  NDTIntArray = 10,
  NDTFloatArray = 11,
  NDTStringArray = 12,
  // An array of words with a value each.
  NDTSentence = 13,
  // A nested message; an array of nested messages of one type; a nested
  // message that may be absent.
  NDTObject = 14,
  NDTObjectArray = 15,
  NDTObjectOrNull = 16,
  // A network id; an array of network ids.
  NDTRef = 17,
  NDTRefArray = 18,
  // A generic value that carries its own data type and compression.
  NDTData = 19,
  NDTInt64Array = 20,
  // Any 36-byte member as it lies in memory.
  NDTMatrixRaw = 21,
  // An array of 16-byte records.
  NDTRecord16Array = 22,
  NDTLocalizedString = 23,
  NDTLocalizedStringArray = 24,
};
constexpr int32_t NetworkDataTypeCount = 25;

// How the wire encoding compresses an item; the numbers are the wire codes.
// Code 11 is accepted by no data type.
enum NetworkCompressionType : int32_t {
  // Raw little-endian numbers, zero-terminated texts.
  NCTNone = 0,
  // Integers in unsigned 7-bit groups.
  NCTSmallUnsigned = 1,
  // Integers in signed 7-bit groups, strings through the general string
  // table, the plain form for everything else.
  NCTDefault = 2,
  // Strings through the table of move names.
  NCTStringMoves = 3,
  // A float in [0, 1] in one byte; a unit direction in 32 bits.
  NCTFloat0To1 = 4,
  // A float in [0, 2] in one byte.
  NCTFloat0To2 = 5,
  // A float in [-1, 1] in one byte.
  NCTFloatM1ToP1 = 6,
  // An angle in [-pi, pi] in one byte.
  NCTFloatAngle = 7,
  // A float mostly in [0, 1], and an angle mostly in [-pi, pi], as signed
  // groups of a quantised integer (not clamped).
  NCTFloatMostly0To1 = 8,
  NCTFloatMostlyAngle = 9,
  // A world position in 32 bits.
  NCTVectorPosition = 10,
  // A 3x3 orientation in 10 bytes.
  NCTMatrixOrientation = 12,
};

// The error types stored with the items, which the update error of two
// messages sums over (NetworkFormatError): none, inequality, absolute
// difference, the difference of two reference arrays (ids differing over
// the common length plus the difference of the lengths), the references of
// the newer array missing from the older one, the difference of two
// magazine lists, and the difference that grows with the message's age.
namespace NetworkErrorType {
constexpr int32_t None = 0, NotEqual = 1, AbsDif = 2, NotEqualCount = 4, MissingCount = 5, Magazines = 6,
                  AbsDifOverTime = 7;
constexpr int32_t RefArray = NotEqualCount;
} // namespace NetworkErrorType

// The result of a transfer. TMNotFound (the message's format has no item
// of that name) counts as success: nothing is transferred.
enum TMError : int32_t {
  TMOK = 0,
  TMNotFound = 1,
  // The item's data type is not the type of the member it is moved into.
  TMBadType = 2,
  // A received value the object cannot take (not finite, say).
  TMBadValue = 3,
  // The context holds another data class than the object transfers.
  TMBadMessage = 4,
};
inline bool TransferFailed(int32_t code) { return code != TMOK && code != TMNotFound; }

// A received value that an object takes only when it can: a float or vector
// when finite, an enumeration when within 0..last. A value it cannot take
// leaves the member as it was and makes the result TMBadValue.
inline void TakeReceivedFinite(float &member, float received, int32_t &result) {
  if (std::isfinite(received))
    member = received;
  else
    result = TMBadValue;
}
inline void TakeReceivedFinite(Vector3P &member, const Vector3P &received, int32_t &result) {
  if (received.IsFinite())
    member = received;
  else
    result = TMBadValue;
}
// A received float refused when not finite, else held to lo..hi.
inline void TakeReceivedClamped(float &member, float received, float lo, float hi, int32_t &result) {
  if (std::isfinite(received))
    member = received < lo ? lo : (received > hi ? hi : received);
  else
    result = TMBadValue;
}
template <class E>
void TakeReceivedInRange(E &member, int32_t received, int32_t last, int32_t &result) {
  if (received >= 0 && received <= last)
    member = static_cast<E>(received);
  else
    result = TMBadValue;
}

class NetworkMessage;
class NetworkComponent;
class AIBrain;
class Magazine;

// Said when a reference to an object without a network identity is sent.
constexpr const char *NetworkNonNetworkRefFormat = "Ref to nonnetwork object %s";
// The id a reference to the object travels as: {0, 0} for none; the
// object's own id otherwise, reported with NetworkNonNetworkRefFormat when
// its creator is 0 (the receiver then reads it as no object).
template <class T>
NetworkId NetworkSentRefId(const T *object) {
  if (!object) return NetworkId{};
  NetworkId id;
  // The AI's objects that are no network objects (brains) keep their id
  // with their AI state.
  if constexpr (requires { object->GetNetworkId(); })
    id = object->GetNetworkId();
  else
    id = object->GetAINetworkId();
  if (id.creator == 0) LogErrorLine(NetworkNonNetworkRefFormat, object->GetDebugName().Data());
  return id;
}

// A message inside a message (an item of the data type NDTObject or
// NDTObjectOrNull, or one element of an NDTObjectArray): the type of the
// inner message, and the message (null while it carries none, which for
// NDTObjectOrNull means absent). Copies share the inner message.
struct NetworkNestedMessage {
  int32_t type = 0;
  std::shared_ptr<NetworkMessage> message;
};

// The 36 bytes of an NDTMatrixRaw member, and one 16-byte record of an
// NDTRecord16Array, as they lie in memory.
struct NetworkMatrixRaw {
  uint8_t bytes[36] = {};
};
struct NetworkRecord16 {
  uint8_t bytes[16] = {};
};

struct NetworkValueBox;
class NetworkFormatSpecs;

// The value of an item, by data type: NDTObject and NDTObjectOrNull are a
// nested message, NDTRef a network id, NDTStringArray an array of strings,
// NDTObjectArray an array of nested messages, NDTRefArray an array of
// network ids, NDTBoolArray an array of flags, NDTRawData an array of bytes
// and NDTData a generic value (specs that hold their own value).
using NetworkValue =
    std::variant<bool, int32_t, float, RString, AutoArray<int>, AutoArray<float>, Vector3P, Matrix3P, NetworkId,
                 NetworkNestedMessage, AutoArray<RString>, AutoArray<NetworkNestedMessage>, AutoArray<NetworkId>,
                 AutoArray<bool>, int64_t, AutoArray<uint8_t>, Time, AutoArray<SentenceWord>, NetworkFormatSpecs,
                 AutoArray<int64_t>, NetworkMatrixRaw, AutoArray<NetworkRecord16>, LocalizedString,
                 AutoArray<LocalizedString>>;

// The alternative of NetworkValue of a member type.
template <class T, size_t I = 0>
constexpr size_t NetworkValueIndexOf() {
  if constexpr (I >= std::variant_size_v<NetworkValue>)
    return std::variant_npos;
  else if constexpr (std::is_same_v<T, std::variant_alternative_t<I, NetworkValue>>)
    return I;
  else
    return NetworkValueIndexOf<T, I + 1>();
}

// The alternative of NetworkValue that holds a member of a data type; none
// (npos) for a code outside the table.
constexpr size_t NetworkValueIndex(int32_t type) {
  switch (type) {
  case NDTBool: return 0;
  case NDTInteger: return 1;
  case NDTFloat: return 2;
  case NDTString: return 3;
  case NDTIntArray: return 4;
  case NDTFloatArray: return 5;
  case NDTVector: return 6;
  case NDTMatrix: return 7;
  case NDTRef: return 8;
  case NDTObject: return 9;
  case NDTStringArray: return 10;
  case NDTObjectArray: return 11;
  case NDTObjectOrNull: return 9;
  case NDTRefArray: return 12;
  case NDTBoolArray: return 13;
  case NDTInt64: return 14;
  case NDTRawData: return 15;
  case NDTTime: return 16;
  case NDTSentence: return 17;
  case NDTData: return 18;
  case NDTInt64Array: return 19;
  case NDTMatrixRaw: return 20;
  case NDTRecord16Array: return 21;
  case NDTLocalizedString: return 22;
  case NDTLocalizedStringArray: return 23;
  default: break;
  }
  return std::variant_npos;
}

// The empty value of a data type's member (a zero vector, an identity
// matrix, a null nested message, an empty array); an int32_t for a code
// outside the table.
NetworkValue EmptyNetworkValue(int32_t type);
// The size in bytes of a member of the data type; 0 outside the table.
size_t NetworkMemberSize(int32_t type);

// The specs of one item (data type, compression and default value), which
// are also the value of an NDTData item. Fresh specs have the type -1 and
// no value. The default storage of the three nested-message types holds
// the type of the nested message (an int32_t), not a message.
class NetworkFormatSpecs {
public:
  NetworkFormatSpecs();
  NetworkFormatSpecs(int32_t type, int32_t compression);
  NetworkFormatSpecs(const NetworkFormatSpecs &other);
  NetworkFormatSpecs &operator=(const NetworkFormatSpecs &other);
  ~NetworkFormatSpecs();

  // Makes the default storage of the type (zero numbers, empty strings and
  // arrays, the id {0, 0}). NDTData and codes outside the table report the
  // check "Unsupported type" and leave no value; false then.
  bool CreateValue();
  // Takes the type and compression of the source and a copy of its value
  // (strings share their blocks); an unsupported type reports as
  // CreateValue does and copies no value.
  void Copy(const NetworkFormatSpecs &source);
  // Releases the value; no value afterwards.
  void DestroyValue();

  bool HasValue() const { return _value != nullptr; }
  // The value; null when there is none.
  NetworkValue *GetValue();
  const NetworkValue *GetValue() const;

  // The default storage when the specs are of that type; otherwise the
  // check "Unexpected type" is reported and the answer is null.
  bool *GetBool();
  int32_t *GetInt();
  int64_t *GetInt64();
  float *GetFloat();
  RString *GetString();
  AutoArray<uint8_t> *GetRawData();
  Time *GetTime();
  Vector3P *GetVector();
  Matrix3P *GetMatrix();
  AutoArray<bool> *GetBoolArray();
  AutoArray<int> *GetIntArray();
  AutoArray<float> *GetFloatArray();
  AutoArray<RString> *GetStringArray();
  AutoArray<SentenceWord> *GetSentence();
  NetworkId *GetNetworkId();
  AutoArray<NetworkId> *GetRefArray();
  AutoArray<int64_t> *GetInt64Array();
  NetworkMatrixRaw *GetMatrixRaw();
  AutoArray<NetworkRecord16> *GetRecord16Array();
  LocalizedString *GetLocalizedString();
  AutoArray<LocalizedString> *GetLocalizedStringArray();
  // The nested message type of specs of NDTObject, NDTObjectArray or
  // NDTObjectOrNull.
  int32_t *GetObjectType();

  int32_t type = -1;
  int32_t compression = NCTNone;

private:
  template <class T>
  T *Typed(int32_t wanted);
  std::unique_ptr<NetworkValueBox> _value;
};

// The owned value of specs (a box, as NetworkValue holds specs itself).
struct NetworkValueBox {
  NetworkValue value;
};

// The data class of a message: the members its format's items are bound to.
// A data object may be held by the simulation side and by the queues of an
// endpoint at once: its count (RefCountSafe) changes atomically, and the
// last Ref released deletes it. Owners that hold it alone keep it in a
// std::unique_ptr and never touch the count.
class NetworkMessage : public RefCountSafe {
public:
  ~NetworkMessage() override = default;
  // The error of this message against an older one of the same type, and
  // the part that grows with the seconds between them: the walk over the
  // error table of the format of this message's type (NetworkFormatError,
  // NetworkFormatErrorDt); 0 for a data class of no type. A data class
  // overrides them only to weigh what the table cannot (nested messages).
  virtual float CalculateError(const NetworkMessage &other) const;
  virtual float CalculateErrorDt(const NetworkMessage &other, float seconds) const;
  // Whether the message may be kept in a save game: only the data classes
  // of the lasting changes (NetworkSavedBodies) and the messages they nest
  // answer true.
  virtual bool CanBeSaved() const { return false; }
  // The message in an archive: a saveable class writes "type" and its
  // "MsgBody" (see SerializeNetworkMessageData). Here the refusal: the
  // check line NetworkMessageNotSerializable, nothing transferred, 0.
  [[nodiscard]] virtual LSError Serialize(ParamArchive &ar);
  // The message type a data object names of itself: none (-1); the type
  // belongs to the object that sends it.
  virtual int32_t GetNMType() const { return -1; }
  // The size in bytes of the message's own data class: every member bound
  // to an item of its format lies inside it.
  virtual size_t GetSize() const { return sizeof(NetworkMessage); }

  // The game time the message was made, in milliseconds.
  int32_t time = 0;
  // The size of the message's encoded form, set by the encoder.
  int32_t encodedSize = 0;
  // The sending endpoint's link to the record that waits for the message's
  // delivery (two words, cleared together), and one further header word.
  int32_t deliveryLink[2] = {0, 0};
  int32_t headerWord = 0;
};

// The source position of the refusal of a data class that cannot be saved
// (SerializeNetworkMessageData).
constexpr const char *NetworkMessageSerializeCheckFile = "lib/network/networkObject";
constexpr int NetworkMessageSerializeCheckLine = 100;

// Said when a message that may not be saved is asked into an archive.
constexpr const char *NetworkMessageNotSerializable = "Only selected NetworkMessages can be serialized!";

// What an error type adds for two values of one data type, before the
// item's coefficient.
using NetworkErrorRule = float (*)(const void *a, const void *b);

// One item of a format: its name, specs (data type, compression, default)
// and bound member. A fresh item has the type -1 and no member.
struct NetworkFormatItem {
  RString name;
  NetworkDataType type = NetworkDataType(-1);
  NetworkCompressionType compression = NCTNone;
  NetworkValue defaultValue;
  int32_t errorType = NetworkErrorType::None;
  float errorCoef = 0.0f;
  // What the error type adds for two values of the data type (before the
  // coefficient), chosen when the item is added; null when it adds nothing
  // to NetworkFormatError.
  NetworkErrorRule errorRule = nullptr;
  // The message type of the nested messages of an NDTObject,
  // NDTObjectOrNull or NDTObjectArray item; 0 for the other data types.
  int32_t nestedType = 0;
  // The bound member of a message; null while the item is unbound or when
  // the message is not of the bound data class.
  std::function<void *(NetworkMessage &)> member;
  // Whether the item was given a default; one without it keeps the empty
  // value of its data type as defaultValue, and the members bound to it
  // keep what their data class gives them.
  bool hasDefault = false;
  bool IsBound() const { return bool(member); }
};

// The description text of an item added without a default (it is not
// kept). Explicit, so that a text given as a default stays a default.
struct NetworkItemDescription {
  explicit NetworkItemDescription(const char *) {}
};

// The error type and coefficient of one item, at the item's index.
struct NetworkFormatErrorInfo {
  int32_t errType = NetworkErrorType::None;
  float errCoef = 0.0f;
};

// The source position of the check that the error table keeps step with
// the items.
constexpr const char *NetworkFormatErrorsCheckFile = "lib/network/networkMsg";
constexpr int NetworkFormatErrorsCheckLine = 914;

class NetworkMessageFormat {
public:
  // Appends an item and its error entry; its index. A default of another
  // data type reports and is replaced by that type's empty value. The
  // default of a nested item names the type of its nested messages; an
  // NDTObjectArray item takes a nested message as its default for that, and
  // its default value is the empty array.
  int Add(const char *name, NetworkDataType type, NetworkCompressionType compression, const NetworkValue &def,
          int32_t errorType = NetworkErrorType::None, float errorCoef = 0.0f);
  // Appends an item without a default and its error entry; its index.
  int Add(const char *name, NetworkDataType type, NetworkCompressionType compression,
          NetworkItemDescription description = NetworkItemDescription(""),
          int32_t errorType = NetworkErrorType::None, float errorCoef = 0.0f);
  // Binds the first item whose name equals the name without regard to
  // ASCII case to a member of a data class. A name that no item has binds
  // nothing and says nothing; a member of another data type reports and
  // leaves the item unbound.
  template <class Message, class T>
  void SetItemOffset(const char *name, T Message::*member) {
    const int index = FindItem(name);
    static_assert(NetworkValueIndexOf<T>() != std::variant_npos, "not a type of network values");
    if (!CanBind(index, name, NetworkValueIndexOf<T>())) return;
    _items[index].member = [member](NetworkMessage &message) -> void * {
      auto *data = dynamic_cast<Message *>(&message);
      return data ? &(data->*member) : nullptr;
    };
  }
  // Binds the item at the index to the member another format's item is
  // bound to, when both items have one data type; false (unbound) else.
  bool CopyBinding(int index, const NetworkFormatItem &bound);
  // The index of the first item of the name (ASCII case ignored); -1 when
  // there is none.
  int FindItem(const char *name) const;
  int Size() const { return _items.Size(); }
  const NetworkFormatItem &operator[](int index) const { return _items[index]; }
  // The error entries, one per item.
  const AutoArray<NetworkFormatErrorInfo> &GetErrors() const { return _errors; }
  // Empties the items and the error table.
  void Clear();
  // Sets every bound member of the message to its item's default (items
  // without one leave their member alone).
  void ApplyDefaults(NetworkMessage &message) const;

private:
  bool CanBind(int index, const char *name, size_t valueIndex) const;
  AutoArray<NetworkFormatItem> _items;
  AutoArray<NetworkFormatErrorInfo> _errors;
};

// The interface the message layer reaches an endpoint through: the format
// of a message type (two operations that answer alike, for a constant
// endpoint and for one that may change), and the network object of an id
// (null when the endpoint knows none).
class INetworkComponent {
public:
  virtual ~INetworkComponent() = default;
  virtual const NetworkMessageFormat *GetFormat(int32_t type) = 0;
  virtual const NetworkMessageFormat *GetFormat(int32_t type) const = 0;
  virtual NetworkObject *GetObject(const NetworkId &id) const = 0;
  // The AI brain (unit) of an id; none unless the endpoint keeps them.
  virtual AIBrain *GetBrain(const NetworkId &id) const { return nullptr; }
};

// One transfer: a message, its format, its class, the direction, whether
// the message goes guaranteed, and the endpoint it runs for. Every copy
// operation answers a status: TMOK, TMNotFound (also success), or an error.
class NetworkMessageContext {
public:
  NetworkMessageContext(NetworkMessage *message, const NetworkMessageFormat *format, NetworkMessageClass cls,
                        bool sending)
      : _message(message), _format(format), _class(cls), _sending(sending) {}

  NetworkMessage *GetNetworkMessage() const { return _message; }
  const NetworkMessageFormat *GetFormat() const { return _format; }
  NetworkMessageClass GetClass() const { return _class; }
  bool IsSending() const { return _sending; }
  // Whether the message will be sent with guaranteed delivery; nested
  // contexts inherit it.
  bool IsGuaranteed() const { return _guaranteed; }
  void SetGuaranteed(bool guaranteed) { _guaranteed = guaranteed; }
  // Whether the message is the first update of the object to a machine (it
  // then carries the whole state); nested contexts inherit it.
  bool IsInitialUpdate() const { return _initialUpdate; }
  void SetInitialUpdate(bool initial) { _initialUpdate = initial; }
  // The game time the message was made, in milliseconds.
  int32_t GetMsgTime() const { return _message ? _message->time : 0; }
  // The endpoint the transfer runs for; null when none.
  NetworkComponent *GetComponent() const { return _component; }
  void SetComponent(NetworkComponent *component) { _component = component; }
  // The endpoint's clock in milliseconds (the real-time clock of the game
  // record without an endpoint).
  int32_t CurrentTimeMs() const;
  // The format of a message type as the endpoint has it (the table's
  // without an endpoint); a new data object of the type as the endpoint
  // makes them; the endpoint's network object of an id (none without one).
  const NetworkMessageFormat *FormatOf(int32_t type) const;
  std::unique_ptr<NetworkMessage> CreateMessageOf(int32_t type) const;
  NetworkObject *FindObject(const NetworkId &id) const;
  AIBrain *FindBrain(const NetworkId &id) const;
  // A context over a nested data object: the same endpoint, class,
  // direction and guarantee.
  NetworkMessageContext Nested(NetworkMessage *message, const NetworkMessageFormat *format) const {
    NetworkMessageContext inner(message, format, _class, _sending);
    inner._guaranteed = _guaranteed;
    inner._initialUpdate = _initialUpdate;
    inner._component = _component;
    return inner;
  }
  // Writes a readable listing of the message to the network log: its time,
  // and above level 2 every bound item of the format with its value
  // (nested messages with the endpoint's formats, indented by a tab).
  void DumpMessage(const NetworkMessageFormat &format, int level, const char *indent) const;

  // Copies one member between the value and the message's item of the name
  // in the direction of the context. An enumeration travels as its 32-bit
  // value; a string is shared, an array copied whole.
  template <class T>
  TMError Transfer(const char *name, T &value) {
    if constexpr (std::is_enum_v<T>) {
      int32_t plain = int32_t(value);
      const TMError e = Transfer(name, plain);
      if (e == TMOK && !_sending) value = static_cast<T>(plain);
      return e;
    } else {
      T *member = nullptr;
      const TMError found = Find(name, member);
      if (found != TMOK) return found;
      if (_sending)
        *member = value;
      else
        value = *member;
      return TMOK;
    }
  }
  // Moves a reference to a network object as its id. Sending: null writes
  // {0, 0}; an object without a network identity (creator 0) writes its id
  // and reports "Ref to nonnetwork object %s". Receiving: creator 0 gives
  // null; otherwise the endpoint's object of the id (its AI brain of the id
  // for the brain classes) when it is of the target class, else null. The
  // forms take a plain pointer, a counted reference, a permanent link or a
  // link to a brain; the link forms count the new target's tracker before
  // they release the old one.
  template <class T>
  TMError TransferRef(const char *name, T *&target) {
    NetworkId id = _sending ? NetworkSentRefId(target) : NetworkId{};
    const TMError e = Transfer(name, id);
    if (e == TMOK && !_sending) target = ReceivedTarget<T>(id);
    return e;
  }
  template <class T>
  TMError TransferRef(const char *name, Ref<T> &target) {
    return TransferLink(name, target, [](const Ref<T> &link) { return link.GetRef(); });
  }
  template <class T>
  TMError TransferRef(const char *name, PermanentLink<T> &target) {
    return TransferLink(name, target, [](const PermanentLink<T> &link) { return link.GetLink(); });
  }
  template <class T, class Traits>
  TMError TransferRef(const char *name, LLink<T, Traits> &target) {
    return TransferLink(name, target, [](const LLink<T, Traits> &link) { return link.GetLink(); });
  }
  // Moves a soft link as its target's id. Sending reads the target where
  // the link must be locked (an unlocked link reports "_locked>0" and is
  // still sent). Receiving builds a link to the received target (or none)
  // and assigns it with the link's own assignment: the old target is
  // unlocked, the new one locked once.
  template <class T, SoftLinkLocking Locking>
  TMError TransferSoftRef(const char *name, SoftLink<T, Locking> &target) {
    NetworkId id = _sending ? NetworkSentRefId(target.GetLockedLink()) : NetworkId{};
    const TMError e = Transfer(name, id);
    if (e == TMOK && !_sending) {
      const SoftLink<T, Locking> received(ReceivedTarget<T>(id));
      target = received;
    }
    return e;
  }
  // Moves an array of links as an array of ids of the same length and
  // order, each element as TransferRef moves one (a null link as {0, 0}, an
  // object without a network identity reported). Receiving rebuilds one
  // link per id, a null link for an id that names nothing of the class.
  template <class T, class Traits>
  TMError TransferRefs(const char *name, AutoArray<LLink<T, Traits>> &links) {
    AutoArray<NetworkId> ids;
    if (_sending)
      for (int i = 0; i < links.Size(); ++i) ids.Add(NetworkSentRefId(links[i].GetLink()));
    const TMError e = Transfer(name, ids);
    if (e != TMOK || _sending) return e;
    links.Clear();
    for (int i = 0; i < ids.Size(); ++i) links.Add(LLink<T, Traits>(ReceivedTarget<T>(ids[i])));
    return e;
  }
  // Moves an array of counted references to network objects as an array of
  // ids, element by element in place (a null element as {0, 0}). Receiving
  // takes the received count and keeps whatever network object each id
  // names (no class test); the references replaced are released.
  TMError TransferRefArray(const char *name, RefArray<NetworkObject> &targets);
  // Moves magazines whole through an array of nested magazine messages
  // (110) in the context's direction, entry by entry, an empty entry for a
  // null magazine and back. Sending makes one new nested message per
  // magazine; receiving makes a new magazine of each message (its type
  // named there; a name the configuration lacks gives none), never one
  // found by its identity. The first failed magazine transfer ends it with
  // its status. Defined with the pool messages (gearPoolMessages.cpp).
  TMError TransferMagazines(AutoArray<NetworkNestedMessage> &nested, RefArray<Magazine> &magazines);
  // Moves the words of a radio sentence, each with the pause after it: the
  // destination becomes a copy of the source's pairs in the context's
  // direction.
  TMError TransferSentence(const char *name, AutoArray<SentenceWord> &sentence) { return Transfer(name, sentence); }
  // Moves an embedded nested message item. Sending: a new message of the
  // type is filled by fill(context over it) and stored in the item.
  // Receiving: fill reads the inner message received; a message that
  // carries none, or one of another type, is not read (TMBadValue). A
  // failure of fill is the result.
  template <class Fill>
  TMError TransferNested(const char *name, int32_t type, Fill fill);
  // Moves an owned object (a pointer-like holder of an object with
  // TransferMsg) through a nested message item of the type. Sending: a null
  // object makes the item null, else the object transfers into a new
  // message. Receiving: a null message clears the holder; otherwise the
  // replacing form (replace true) always assigns create(context over the
  // message), the updating form only when the holder is null, and the
  // object then transfers from the message. create answering null fails
  // (TMBadValue).
  template <class Holder, class Create>
  TMError TransferOwned(const char *name, int32_t type, Holder &object, Create create, bool replace);
  // Moves an array of objects (pointer-like holders) through an
  // NDTObjectArray item. Sending: one new message per element, of the type
  // the element names for the context's class (or of fixedType when it is
  // not -1). Receiving: the array takes the message's count and each
  // element transfers from the message at its index; an element that is
  // null, or a message that carries none, stops with TMBadValue. The first
  // failed element's status is the result.
  template <class Holder>
  TMError TransferObjects(const char *name, AutoArray<Holder> &objects, int32_t fixedType = -1);
  // Reads the item into the value whatever the direction.
  template <class T>
  TMError Read(const char *name, T &value) const {
    T *member = nullptr;
    const TMError found = Find(name, member);
    if (found == TMOK) value = *member;
    return found;
  }

private:
  template <class T>
  TMError Find(const char *name, T *&member) const {
    if (!_message || !_format) return TMBadMessage;
    const int index = _format->FindItem(name);
    if (index < 0) return TMNotFound;
    const NetworkFormatItem &item = (*_format)[index];
    static_assert(NetworkValueIndexOf<T>() != std::variant_npos, "not a type of network values");
    if (NetworkValueIndex(item.type) != NetworkValueIndexOf<T>()) return TMBadType;
    if (!item.member) return TMBadMessage;
    member = static_cast<T *>(item.member(*_message));
    return member ? TMOK : TMBadMessage;
  }
  // The object of the target class a received id names; null for creator
  // 0, an id the endpoint does not know, or an object of another class.
  template <class T>
  T *ReceivedTarget(const NetworkId &id) const {
    if (id.creator == 0) return nullptr;
    if constexpr (std::is_base_of_v<NetworkObject, T>)
      return dynamic_cast<T *>(FindObject(id));
    else
      return dynamic_cast<T *>(FindBrain(id));
  }
  // The reference forms over a link: sends the target the link reads, and
  // assigns the received target to the link.
  template <class Link, class Read>
  TMError TransferLink(const char *name, Link &link, Read read) {
    auto *target = read(link);
    const TMError e = TransferRef(name, target);
    if (e == TMOK && !_sending) link = target;
    return e;
  }
  // A new nested message of the type with the format its context uses;
  // TMBadMessage when the type has either missing.
  TMError MakeNested(int32_t type, NetworkNestedMessage &nested, const NetworkMessageFormat *&format) const;

  NetworkMessage *_message;
  const NetworkMessageFormat *_format;
  NetworkMessageClass _class;
  bool _sending;
  bool _guaranteed = false;
  bool _initialUpdate = false;
  NetworkComponent *_component = nullptr;
};

// Moves one item in the context's direction; the code of a failed transfer
// (TransferFailed), else 0.
template <class T>
int32_t TransferItemCode(NetworkMessageContext &context, const char *name, T &value) {
  const TMError e = context.Transfer(name, value);
  return TransferFailed(e) ? int32_t(e) : 0;
}

// An enumeration item from a peer: sending moves the member as it is;
// receiving takes the value when it lies in lo..hi and the fallback (the
// format item's default) otherwise, so that tables indexed by the member
// stay in range. A value out of range is no failure of the transfer.
inline TMError TransferEnumItem(NetworkMessageContext &context, const char *name, int32_t &member, int32_t lo,
                                int32_t hi, int32_t fallback) {
  if (context.IsSending()) return context.Transfer(name, member);
  int32_t received = member;
  const TMError e = context.Transfer(name, received);
  if (e == TMOK) member = received >= lo && received <= hi ? received : fallback;
  return e;
}

// Whether the context holds a message of the data class; otherwise the
// check is reported in the assertion form at the source position given and
// the transfer is to stop with TMBadMessage, touching nothing.
template <class Message>
bool NetworkContextHolds(const NetworkMessageContext &context, const char *file, int line, const char *expression) {
  if (dynamic_cast<Message *>(context.GetNetworkMessage())) return true;
  FailedAssertion(file, line, expression);
  return false;
}

// The part every object message begins with.
class NetworkMessageNetworkObject : public NetworkMessage {
public:
  // Appends "objectCreator", "objectId", "objectPosition" and "guaranteed".
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);

  int32_t objectCreator = 0;
  int32_t objectId = 0;
  Vector3P objectPosition{0, 0, 0};
  bool guaranteed = false;

public:
  size_t GetSize() const override { return sizeof(*this); }
};

// The update error of message a against an older message b of the same
// type: the sum, in item order and single precision, of what every item of
// the format adds under its error type and coefficient (NetworkErrorType;
// ETAbsDifOverTime adds nothing here). Items unbound in either message add
// nothing.
float NetworkFormatError(const NetworkMessageFormat &format, const NetworkMessage &a, const NetworkMessage &b);
// What an item of the error type and data type adds before its
// coefficient (the rule NetworkFormatError applies); null for a pair that
// adds nothing there (ETNone, ETAbsDifOverTime, a data type the rule does
// not take).
NetworkErrorRule NetworkErrorRuleOf(int32_t errorType, int32_t dataType);
// The part of the error that grows with the seconds dt between the two
// messages: c times the distance of the two vectors times dt over the
// ETAbsDifOverTime items.
float NetworkFormatErrorDt(const NetworkMessageFormat &format, const NetworkMessage &a, const NetworkMessage &b,
                           float dt);
// The weight of an update by the distance of the object at q from a
// player's camera at c: 1 while the camera is unknown (x = -FLT_MAX) or
// within 20 m, else 400 over the squared distance.
float NetworkDistanceWeight(const Vector3P &q, const Vector3P &c);

// The error of two network ids: 0 when equal, else 1.
inline float CalculateErrorNetworkId(const NetworkId &a, const NetworkId &b) { return a == b ? 0.0f : 1.0f; }

// The difference of two arrays of a message: the sum of |a[i] - b[i]| over
// the common length plus the difference of the lengths.
float NetworkArrayDifference(const AutoArray<float> &a, const AutoArray<float> &b);

// Whether the type is one of the update types of crewed vehicles.
bool IsUpdateTransport(int32_t type);

// Adds a message type whose data class lives above this folder (crewed
// vehicles, turrets): its message class, its data class's maker and the
// function that defines its format. Types registered twice keep the first.
void RegisterNetworkMessageType(int32_t type, int32_t messageClass, std::unique_ptr<NetworkMessage> (*create)(),
                                void (*define)(int32_t messageClass, NetworkMessageFormat &format));
// The same for a data class Message made with its default constructor and a
// format filled by Format's CreateFormat and BindMembers.
template <class Message, class Format = Message>
void RegisterNetworkMessageClass(int32_t type, int32_t messageClass) {
  RegisterNetworkMessageType(
      type, messageClass, []() -> std::unique_ptr<NetworkMessage> { return std::make_unique<Message>(); },
      [](int32_t, NetworkMessageFormat &format) {
        Format::CreateFormat(format);
        Format::BindMembers(format);
      });
}

// The receiving machine's maker of a network object from the creation
// message of its type (the context holds the message); null when it makes
// none. Types registered twice keep the first.
using NetworkObjectCreator = NetworkObject *(*)(NetworkMessageContext &context);
void RegisterNetworkObjectCreator(int32_t type, NetworkObjectCreator create);
// The object the registered maker of the type makes from the context; null
// for a type without a maker.
NetworkObject *CreateNetworkObjectFromMessage(int32_t type, NetworkMessageContext &context);

// The number of message types (0 to NMTN - 1).
constexpr int32_t NMTN = 238;

// One row of the catalogue of message types: the code, the name (the data
// class is NetworkMessage followed by it; null for a reserved code) and the
// message class with which the type's format is built.
struct NetworkMessageTypeInfo {
  int32_t code;
  const char *name;
  int32_t formatClass;
};
// The catalogue's row of a code in 0 to NMTN - 1.
const NetworkMessageTypeInfo &GetNetworkMessageTypeInfo(int32_t type);
// Whether the code is reserved (87, 88, 189, 190, 193 to 196): no data
// class, an empty format.
bool IsReservedNetworkMessageType(int32_t type);
// The display name of a type in diagnostics: "Type_%d".
RString NetworkMessageTypeName(int32_t type);
// Whether a type has a data class registered.
bool HasNetworkMessageClass(int32_t type);
// The source position of the check that the registry filled every type.
constexpr const char *NetworkFormatsCheckFile = "lib/network/network";
constexpr int NetworkFormatsCheckLine = 1535;
// Fills the format of every message type once, in type order (0 to NMTN -
// 1); later calls change nothing. The number of types with a format.
int InitMsgFormats();
// The format of a message type, built with every other format on first use;
// an empty format for a type without a data class (a reserved code, or a
// type whose data class is not registered), null for a code outside the
// table.
const NetworkMessageFormat *GetNetworkMessageFormat(int32_t type);
// The format of the type whose data class the message is of; null for a
// class of no type, or of two.
const NetworkMessageFormat *GetNetworkMessageFormatOf(const NetworkMessage &message);
// A new message of the type's data class with every item at its default;
// null for a type without a data class, silently, and for a failed
// allocation. A code outside 0 to NMTN - 1 writes "Unregistered message
// type %s" with its display name.
std::unique_ptr<NetworkMessage> CreateNetworkMessage(int32_t type);

// The archive form of a message whose body keys are its format's items in
// order: when saving, the type number as "type"; then, when the subclass
// "MsgBody" opens, every bound item under its name (minimum version 1):
// plain values, their arrays and vectors as such, references by the
// reference rule (SerializeNetworkIdRef) and nested messages as subclasses
// (SerializeNetworkMessageRef). The results of the single items are
// ignored (an older save lacks some): 0. A message that cannot be saved
// gets the refusal of NetworkMessage::Serialize (0); a type without a
// format fails with LSStructure.
[[nodiscard]] LSError SerializeNetworkMessageData(ParamArchive &ar, int32_t type, NetworkMessage &message);

// The object a pointer-like holder (a plain pointer, Ref, or a standard
// smart pointer) holds; null when it holds none.
template <class Holder>
auto *NetworkHeldObject(Holder &holder) {
  if constexpr (std::is_pointer_v<Holder>)
    return holder;
  else if constexpr (requires { holder.GetRef(); })
    return holder.GetRef();
  else
    return holder.get();
}

template <class Fill>
TMError NetworkMessageContext::TransferNested(const char *name, int32_t type, Fill fill) {
  NetworkNestedMessage nested;
  const NetworkMessageFormat *format = nullptr;
  if (_sending) {
    if (const TMError e = MakeNested(type, nested, format); e != TMOK) return e;
    NetworkMessageContext inner = Nested(nested.message.get(), format);
    if (const TMError e = TMError(fill(inner)); TransferFailed(e)) return e;
    return Transfer(name, nested);
  }
  if (const TMError e = Transfer(name, nested); e != TMOK) return e;
  format = FormatOf(type);
  if (nested.type != type || !nested.message || !format) return TMBadValue;
  NetworkMessageContext inner = Nested(nested.message.get(), format);
  return TMError(fill(inner));
}

template <class Holder, class Create>
TMError NetworkMessageContext::TransferOwned(const char *name, int32_t type, Holder &object, Create create,
                                             bool replace) {
  NetworkNestedMessage nested;
  const NetworkMessageFormat *format = nullptr;
  if (_sending) {
    auto *sent = NetworkHeldObject(object);
    nested.type = type;
    if (sent) {
      if (const TMError e = MakeNested(type, nested, format); e != TMOK) return e;
      NetworkMessageContext inner = Nested(nested.message.get(), format);
      if (const TMError e = TMError(sent->TransferMsg(inner)); TransferFailed(e)) return e;
    }
    return Transfer(name, nested);
  }
  if (const TMError e = Transfer(name, nested); e != TMOK) return e;
  if (!nested.message) {
    object = nullptr;
    return TMOK;
  }
  format = FormatOf(nested.type);
  if (nested.type != type || !format) return TMBadValue;
  NetworkMessageContext inner = Nested(nested.message.get(), format);
  if (replace || !object) object = create(inner);
  if (!object) return TMBadValue;
  return TMError(object->TransferMsg(inner));
}

template <class Holder>
TMError NetworkMessageContext::TransferObjects(const char *name, AutoArray<Holder> &objects, int32_t fixedType) {
  AutoArray<NetworkNestedMessage> list;
  if (_sending) {
    list.Resize(objects.Size());
    for (int i = 0; i < objects.Size(); ++i) {
      if (!objects[i]) return TMBadValue;
      const int32_t type = fixedType >= 0 ? fixedType : objects[i]->GetNMType(_class);
      const NetworkMessageFormat *format = nullptr;
      if (const TMError e = MakeNested(type, list[i], format); e != TMOK) return e;
      NetworkMessageContext inner = Nested(list[i].message.get(), format);
      if (const TMError e = TMError(objects[i]->TransferMsg(inner)); TransferFailed(e)) return e;
    }
    return Transfer(name, list);
  }
  if (const TMError e = Transfer(name, list); e != TMOK) return e;
  const int had = objects.Size();
  objects.Resize(list.Size());
  for (int i = had; i < list.Size(); ++i) objects[i] = Holder{};
  for (int i = 0; i < list.Size(); ++i) {
    // Elements the growth added are null: nothing is created for them.
    if (!objects[i] || !list[i].message) return TMBadValue;
    const int32_t type = fixedType >= 0 ? fixedType : list[i].type;
    const NetworkMessageFormat *format = FormatOf(type);
    if (!format || list[i].type != type) return TMBadValue;
    NetworkMessageContext inner = Nested(list[i].message.get(), format);
    if (const TMError e = TMError(objects[i]->TransferMsg(inner)); TransferFailed(e)) return e;
  }
  return TMOK;
}
