#pragma once
// The messages that carry files between the peers of a session in segments
// (20 to any player, 22 the mission file to the clients, 23 a file to the
// server), the client's answer whether it needs the mission file (21), the
// mission header the server sends before the mission (16), and a request to
// write statistics to a board (178), whose format only is defined: nothing
// sends it.
//
// Every type is a create-class data class bound to its format, none weighed
// by the update error and none saved. The message objects move every member
// to or from the item of its name; a transfer into a data object of another
// class writes the check line of its class and moves nothing.
#include <cstdint>
#include <functional>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/gameTime.hpp"
#include "lib/Network/incomingFiles.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/sessionMessages.hpp"

// ---- items ----

// One segment of a file (20, 22, 23): the destination path on the
// receiver, this segment's bytes, the size of the whole file, the position
// of the segment's first byte, the number of segments and this one's index.
#define NETWORK_TRANSFER_FILE_ITEMS(I)                                                                           \
  I(RString, path, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                              \
  I(AutoArray<uint8_t>, data, NDTRawData, NCTNone, AutoArray<uint8_t>(), NETWORK_NO_ERROR)                       \
  I(int32_t, totSize, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)                                \
  I(int32_t, offset, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)                                 \
  I(int32_t, totSegments, NDTInteger, NCTSmallUnsigned, int32_t(1), NETWORK_NO_ERROR)                            \
  I(int32_t, curSegment, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)

// Whether the client holds a valid copy of the mission file already (21).
#define NETWORK_ASK_MISSION_FILE_ITEMS(I) I(bool, valid, NDTBool, NCTNone, false, NETWORK_NO_ERROR)

#define NETWORK_NO_TEXT LocalizedString(RString(), LocalizedString::PlainText)
#define NETWORK_HEADER_FLAG(I, name) I(bool, name, NDTBool, NCTNone, false, NETWORK_NO_ERROR)

// The mission header (16): the game type and world, the mission's name and
// description, its file (name, folder, size in two 32-bit halves, CRC), the
// respawn settings, team switching, the difficulty's name and its AI
// settings, whether the header only updates the one the client has, the
// mission parameters' presence, whether the mission may not be copied, the
// difficulty flags, the addons the mission needs, its estimated end, and
// the two mission parameters (title, values, their texts, the default).
#define NETWORK_MISSION_HEADER_ITEMS(I)                                                                          \
  I(RString, gameType, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                          \
  I(RString, island, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                            \
  I(LocalizedString, name, NDTLocalizedString, NCTNone, NETWORK_NO_TEXT, NETWORK_NO_ERROR)                       \
  I(LocalizedString, description, NDTLocalizedString, NCTNone, NETWORK_NO_TEXT, NETWORK_NO_ERROR)                \
  I(RString, fileName, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                          \
  I(RString, fileDir, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                           \
  I(int32_t, fileSizeL, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                       \
  I(int32_t, fileSizeH, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                       \
  I(int32_t, fileCRC, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                         \
  I(int32_t, respawn, NDTInteger, NCTSmallUnsigned, int32_t(1), NETWORK_NO_ERROR)                                \
  I(float, respawnDelay, NDTFloat, NCTNone, 0.0f, NETWORK_NO_ERROR)                                              \
  I(float, respawnVehicleDelay, NDTFloat, NCTNone, -1.0f, NETWORK_NO_ERROR)                                      \
  NETWORK_HEADER_FLAG(I, teamSwitchEnabled)                                                                      \
  I(RString, diffName, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                          \
  NETWORK_HEADER_FLAG(I, disabledAI)                                                                             \
  I(bool, enableAIDisable, NDTBool, NCTNone, true, NETWORK_NO_ERROR)                                             \
  NETWORK_HEADER_FLAG(I, aiKills)                                                                                \
  NETWORK_HEADER_FLAG(I, updateOnly)                                                                             \
  NETWORK_HEADER_FLAG(I, hasMissionParams)                                                                       \
  NETWORK_HEADER_FLAG(I, noCopy)                                                                                 \
  NETWORK_HEADER_FLAG(I, diffArmor)                                                                              \
  NETWORK_HEADER_FLAG(I, diffFriendlyTag)                                                                        \
  NETWORK_HEADER_FLAG(I, diffEnemyTag)                                                                           \
  NETWORK_HEADER_FLAG(I, diffHUD)                                                                                \
  NETWORK_HEADER_FLAG(I, diffHUDPerm)                                                                            \
  NETWORK_HEADER_FLAG(I, diffHUDWp)                                                                              \
  NETWORK_HEADER_FLAG(I, diffHUDWpPerm)                                                                          \
  NETWORK_HEADER_FLAG(I, diffHUDGroupInfo)                                                                       \
  NETWORK_HEADER_FLAG(I, diffAutoSpot)                                                                           \
  NETWORK_HEADER_FLAG(I, diffMap)                                                                                \
  NETWORK_HEADER_FLAG(I, diffWeaponCursor)                                                                       \
  NETWORK_HEADER_FLAG(I, diffAutoGuideAT)                                                                        \
  NETWORK_HEADER_FLAG(I, diffClockIndicator)                                                                     \
  NETWORK_HEADER_FLAG(I, diff3rdPersonView)                                                                      \
  NETWORK_HEADER_FLAG(I, diffTracers)                                                                            \
  NETWORK_HEADER_FLAG(I, diffUltraAI)                                                                            \
  NETWORK_HEADER_FLAG(I, diffAutoAim)                                                                            \
  NETWORK_HEADER_FLAG(I, diffUnlimitedSaves)                                                                     \
  NETWORK_HEADER_FLAG(I, diffDeathMessages)                                                                      \
  NETWORK_HEADER_FLAG(I, diffNetStats)                                                                           \
  NETWORK_HEADER_FLAG(I, diffVonID)                                                                              \
  I(AutoArray<RString>, addOns, NDTStringArray, NCTNone, AutoArray<RString>(), NETWORK_NO_ERROR)                 \
  I(Time, estimatedEndTime, NDTTime, NCTNone, Time(Time::EarliestMs), NETWORK_NO_ERROR)                          \
  I(LocalizedString, titleParam1, NDTLocalizedString, NCTNone, NETWORK_NO_TEXT, NETWORK_NO_ERROR)                \
  I(AutoArray<float>, valuesParam1, NDTFloatArray, NCTNone, AutoArray<float>(), NETWORK_NO_ERROR)                \
  I(AutoArray<LocalizedString>, textsParam1, NDTLocalizedStringArray, NCTNone, AutoArray<LocalizedString>(),     \
    NETWORK_NO_ERROR)                                                                                            \
  I(float, defValueParam1, NDTFloat, NCTNone, 0.0f, NETWORK_NO_ERROR)                                            \
  I(LocalizedString, titleParam2, NDTLocalizedString, NCTNone, NETWORK_NO_TEXT, NETWORK_NO_ERROR)                \
  I(AutoArray<float>, valuesParam2, NDTFloatArray, NCTNone, AutoArray<float>(), NETWORK_NO_ERROR)                \
  I(AutoArray<LocalizedString>, textsParam2, NDTLocalizedStringArray, NCTNone, AutoArray<LocalizedString>(),     \
    NETWORK_NO_ERROR)                                                                                            \
  I(float, defValueParam2, NDTFloat, NCTNone, 0.0f, NETWORK_NO_ERROR)

// A statistics board write (178): the board and its records, the board of
// the totals and theirs, 16 bytes a record.
#define NETWORK_ASK_FOR_STATS_WRITE_ITEMS(I)                                                                     \
  I(int32_t, board, NDTInteger, NCTDefault, int32_t(0), NETWORK_NO_ERROR)                                        \
  I(AutoArray<NetworkRecord16>, stats, NDTRecord16Array, NCTNone, AutoArray<NetworkRecord16>(), NETWORK_NO_ERROR) \
  I(int32_t, boardTotal, NDTInteger, NCTDefault, int32_t(0), NETWORK_NO_ERROR)                                   \
  I(AutoArray<NetworkRecord16>, statsTotal, NDTRecord16Array, NCTNone, AutoArray<NetworkRecord16>(),             \
    NETWORK_NO_ERROR)

// ---- data classes ----

NETWORK_SESSION_DATA_CLASS(TransferFile, NETWORK_TRANSFER_FILE_ITEMS)
NETWORK_SESSION_DATA_CLASS(AskMissionFile, NETWORK_ASK_MISSION_FILE_ITEMS)
NETWORK_SESSION_DATA_CLASS(MissionHeader, NETWORK_MISSION_HEADER_ITEMS)
NETWORK_SESSION_DATA_CLASS(AskForStatsWrite, NETWORK_ASK_FOR_STATS_WRITE_ITEMS)

// The mission file's segments (22) and a file's segments to the server
// (23): the items, format and binding of 20 under their own type codes.
class NetworkMessageTransferMissionFile : public NetworkMessageTransferFile {
public:
  int32_t GetNMType() const override { return NMTTransferMissionFile; }
  size_t GetSize() const override { return sizeof(*this); }
};
class NetworkMessageTransferFileToServer : public NetworkMessageTransferFile {
public:
  int32_t GetNMType() const override { return NMTTransferFileToServer; }
  size_t GetSize() const override { return sizeof(*this); }
};

// ---- message objects ----

// One segment of a file; its transfer takes any of the three data classes.
NETWORK_MESSAGE_OBJECT_FILLED(TransferFile, TransferFileMessage, NETWORK_TRANSFER_FILE_ITEMS)
class TransferMissionFileMessage : public TransferFileMessage {
public:
  static constexpr int32_t Type = NMTTransferMissionFile;
  int32_t GetNMType(int32_t) const override { return Type; }
};
class TransferFileToServerMessage : public TransferFileMessage {
public:
  static constexpr int32_t Type = NMTTransferFileToServer;
  int32_t GetNMType(int32_t) const override { return Type; }
};

NETWORK_MESSAGE_OBJECT_FILLED(AskMissionFile, AskMissionFileMessage, NETWORK_ASK_MISSION_FILE_ITEMS)
NETWORK_MESSAGE_OBJECT_FILLED(MissionHeader, MissionHeaderMessage, NETWORK_MISSION_HEADER_ITEMS)

// The extension of a mission's parameter file.
constexpr const char *MissionParametersExtension = "par";

// The header of the current mission an endpoint keeps; it transfers as the
// message it derives from.
struct MissionHeader : public MissionHeaderMessage {
  // The mission's display name: the string table's text of a key, else the
  // text itself.
  RString GetName() const { return name.GetLocalizedValue(); }
};

// ---- cutting a file ----

// Cuts the source file into the segments of a file sent to the
// destination path: segment i carries the path, offset 462 * i, the next
// min(462, size - offset) bytes, the size, the number of segments
// (ceil(size / 462)) and i, and is handed to send in order. An empty file
// gives no segment, and so does a source that cannot be read (or that is
// larger than a peer accepts). The number of segments handed on.
int32_t CutFileIntoSegments(const char *source, const RString &destination,
                            const std::function<void(TransferFileMessage &segment)> &send);
