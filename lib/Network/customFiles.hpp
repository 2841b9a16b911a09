#pragma once
// The custom files a player brings into a session (a face picture, sound
// files, the picture of a new squad): the messages that list them (226 one
// file inside 227, the list of one player's files), the receiver's answer
// which of them it needs (228), and the server's order to delete the
// copies of players already present (229); the CRC and size of a file as
// the lists carry them; the paths of a player's files on the server and on
// the receiving machine.
//
// Every type is a create-class data class bound to its format, none
// weighed by the update error and none saved. A transfer into a data
// object of another class writes the check line of its class and moves
// nothing.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/sessionMessages.hpp"

// ---- items ----

// 226: the destination path on the receiver, the CRC and the length.
#define NETWORK_CUSTOM_FILE_ITEMS(I)                                                                             \
  I(RString, dst, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                               \
  I(int32_t, crc, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                             \
  I(int32_t, len, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)
// 227: the owner's player id and name, and one nested 226 per file.
#define NETWORK_CUSTOM_FILE_LIST_ITEMS(I)                                                                        \
  I(int32_t, player, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                          \
  I(RString, name, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                              \
  I(AutoArray<NetworkNestedMessage>, fileList, NDTObjectArray, NCTNone,                                          \
    (NetworkNestedMessage{NMTCustomFile, nullptr}), NETWORK_NO_ERROR)
// 228: the owner of the files, and the indices into its list of the files
// the receiver needs.
#define NETWORK_CUSTOM_FILES_WANTED_ITEMS(I)                                                                     \
  I(int32_t, player, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                          \
  I(AutoArray<int>, filesWanted, NDTIntArray, NCTSmallUnsigned, AutoArray<int>(), NETWORK_NO_ERROR)
// 229: the names of the players whose copies the receiver deletes.
#define NETWORK_DELETE_CUSTOM_FILES_ITEMS(I)                                                                     \
  I(AutoArray<RString>, list, NDTStringArray, NCTNone, AutoArray<RString>(), NETWORK_NO_ERROR)

NETWORK_SESSION_DATA_CLASS(CustomFile, NETWORK_CUSTOM_FILE_ITEMS)
NETWORK_SESSION_DATA_CLASS(CustomFileList, NETWORK_CUSTOM_FILE_LIST_ITEMS)
NETWORK_SESSION_DATA_CLASS(CustomFilesWanted, NETWORK_CUSTOM_FILES_WANTED_ITEMS)
NETWORK_SESSION_DATA_CLASS(DeleteCustomFiles, NETWORK_DELETE_CUSTOM_FILES_ITEMS)

// ---- message objects ----

// One custom file of a player: where it lies on the server (never sent),
// where the receiver keeps it, its CRC (FileCRC) and length (QueryFileSize).
// A plain record: the list's transfer calls its operations directly.
struct CustomFileInfo {
  RString src;
  RString dst;
  uint32_t crc = 0;
  int32_t len = 0;

  int32_t GetNMType(int32_t) const { return NMTCustomFile; }
  // Moves dst, crc and len; src stays as it is.
  int32_t TransferMsg(NetworkMessageContext &context);
};

// The custom files of one player (227): one nested CustomFile per record,
// in list order; a received list takes the number of nested messages.
class CustomFileListMessage : public NetworkMessageObject {
public:
  static constexpr int32_t Type = NMTCustomFileList;
  int32_t GetNMType(int32_t) const override { return Type; }
  int32_t TransferMsg(NetworkMessageContext &context) override;

  int32_t player = 0;
  RString name;
  AutoArray<CustomFileInfo> files;
};

NETWORK_MESSAGE_OBJECT_FILLED(CustomFilesWanted, CustomFilesWantedMessage, NETWORK_CUSTOM_FILES_WANTED_ITEMS)
NETWORK_MESSAGE_OBJECT_FILLED(DeleteCustomFiles, DeleteCustomFilesMessage, NETWORK_DELETE_CUSTOM_FILES_ITEMS)

// ---- files ----

// The blocks FileCRC reads a file in.
constexpr int32_t FileCRCBlockSize = 64 * 1024;
// CRC-32/BZIP2 of the file's bytes (polynomial 0x04C11DB7, start
// 0xFFFFFFFF, not reflected, the result inverted), read in 64 KB blocks;
// the CRC of no bytes (0) when the file cannot be opened.
uint32_t FileCRC(const char *fileName);
// The same CRC with the number of bytes read; false, with the CRC of no
// bytes and none read, when the file cannot be opened.
bool ReadFileCRC(const char *fileName, uint32_t &crc, uint64_t &bytesRead);

// The progress command the server sends a player whose files it is
// distributing: the sum of segments to send, then the sum sent, as two
// little-endian 32-bit numbers.
constexpr int32_t CustomFilesProgressCommand = 24;

// A player's folder below a root: "players\", the name made safe for a file
// name (EncodeFileName) and "\".
RString CustomFilesPlayerFolder(const RString &name);
// The names of the custom face of a player, in the order they are looked for.
constexpr const char *CustomFaceNames[] = {"face.paa", "face.jpg"};

// A path that begins with "$" on this machine: the local application
// folder, a backslash and the path after its first two characters (the
// path after them alone without that folder); other paths unchanged.
RString ResolveLocalPath(const RString &path);

// The missions cache folder: the local application folder, a backslash
// and "MPMissionsCache\"; "MPMissionsCache\" alone without that folder.
// Whoever writes into it creates it.
RString GetMissionsCacheDir();

// Deletes every file below the player's folder of the local application
// folder whose path is none of the resolved destinations of the list
// (compared ignoring case); sub-folders are walked too, the folders stay. A
// symbolic link is never followed: it is compared and deleted as a link.
// A read-only file is made writable before it is deleted.
void CleanupCustomFiles(const RString &name, const AutoArray<CustomFileInfo> &files);

// Whether a custom path from a peer names a file inside the player's
// custom-file folder: a "$\" path without a drive or a ".." component
// that, resolved, lies below the resolved folder.
bool IsPlayerCustomFile(const RString &dst, const RString &name);
// The indices, in list order, of the player's listed files this machine
// must fetch: missing ones, and those whose size or CRC differ. An entry
// outside the player's folder is never wanted and never read.
void ListWantedCustomFiles(const RString &name, const AutoArray<CustomFileInfo> &files, AutoArray<int> &wanted);

// Whether the file (a full name) has the size (low and high halves) and
// CRC-32 a mission header announces: a size that differs, or any high half,
// answers false before the file is read; a missing file answers false.
bool CachedMissionMatches(const char *fileName, int32_t sizeLow, int32_t sizeHigh, int32_t crc);
