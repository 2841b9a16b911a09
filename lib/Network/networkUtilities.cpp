/*
 * Stateless helpers for the network code sit here beside two functions that change the global bank
 * list. The helpers turn states, limits, chat words, file sizes and host names into values a
 * caller can use directly, with a fallback in place of an error. OpenCurrentMPMissionBank first
 * calls UnloadBanksByPrefix, so the previous mission's banks leave GFileBanks before the new one
 * is added. The bank functions and CheckAICentres work on globals such as GFileBanks, GEngine and
 * GWorld.
 */
#include "lib/Network/networkUtilities.hpp"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>

#include "El/Common/gameDirs.hpp"
#include "El/FileServer/fileServer.hpp"
#include "El/QStream/qbankList.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/hostNames.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Objects/object.hpp"
#include "lib/World/soundSystem.hpp"
#include "lib/World/world.hpp"

// The row with -1 and an empty name ends the table, so new states go above it.
const EnumNameEntry *GetClientStateNames() {
  static const EnumNameEntry names[] = {
      {NCSNone, "NONE"},
      {NCSCreated, "CREATED"},
      {NCSConnected, "CONNECTED"},
      {NCSLoggedIn, "LOGGED IN"},
      {NCSMissionSelected, "MISSION SELECTED"},
      {NCSMissionAsked, "MISSION ASKED"},
      {NCSRoleAssigned, "ROLE ASSIGNED"},
      {NCSMissionReceived, "MISSION RECEIVED"},
      {NCSGameLoaded, "GAME LOADED"},
      {NCSBriefingShown, "BRIEFING SHOWN"},
      {NCSBriefingRead, "BRIEFING READ"},
      {NCSGameFinished, "GAME FINISHED"},
      {NCSDebriefingRead, "DEBRIEFING READ"},
      {-1, ""},
  };
  return names;
}

const RStringB &GetClientStateName(int32_t state) { return GetEnumName(GetClientStateNames(), state); }

namespace {
struct ChatCommandWord {
  const char *word;
  ChatCommandCode code;
};
// Words must be in lower case, because matching folds only the typed text.
constexpr ChatCommandWord ChatCommandWords[] = {
    {"login", CCLogin},     {"logout", CCLogout},     {"kick", CCKick},         {"restart", CCRestart},
    {"mission", CCMission}, {"missions", CCMissions}, {"shutdown", CCShutdown}, {"reassign", CCReassign},
    {"monitor", CCMonitor}, {"userlist", CCUserList}, {"vote", CCVote},         {"admin", CCAdmin},
    {"init", CCInit},       {"debug", CCDebug},       {"exec", CCExec},         {"lock", CCLock},
    {"unlock", CCUnlock},   {"beserver", CCBEServer}, {"beclient", CCBEClient},
};

char ChatCommandLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Whether the first length bytes of the text are the word (of that length);
// the text's terminator ends the comparison as a mismatch.
bool ChatCommandMatches(const char *text, const char *word, int length) {
  for (int i = 0; i < length; ++i) {
    // Testing for the terminator first keeps the loop from reading past a text shorter than
    // length.
    if (text[i] == 0 || ChatCommandLower(text[i]) != word[i])
      return false;
  }
  return true;
}
} // namespace

// The text need not end after the word: length says how much of it counts. Lengths must be equal,
// so "missions" with length 8 gives CCMissions, with length 7 CCMission, and with length 4
// nothing. Length 0 also gives -1.
int32_t FindChatCommand(const char *text, int length) {
  if (!text || length < 0)
    return -1;
  for (const ChatCommandWord &row : ChatCommandWords)
    if (int(std::strlen(row.word)) == length && ChatCommandMatches(text, row.word, length))
      return row.code;
  return -1;
}

// The swap is its own inverse: applying it twice gives back the original channel.
int32_t SwapVoiceChannel(int32_t channel) { return channel == 0 ? 5 : channel == 5 ? 0 : channel; }

RString FormatLimit(float value) {
  if (value == FLT_MAX)
    return RString("MAX");
  // The largest finite float has 39 digits; FormatString's room holds it.
  return FormatString("%.0f", double(value));
}

// Failure and oversize both give the largest int32_t, so a missing file looks huge rather than
// empty. Without the size test, 3000000000 bytes would not fit the cast.
int32_t QueryFileSize(const char *fileName) {
  Platform::FileInfo info;
  if (!fileName || !Platform::GetFileInfo(fileName, info) || info.size > 2147483647u)
    return 2147483647;
  return int32_t(info.size);
}

RString GetDefaultSessionName(const RString &playerName) {
  char name[Platform::HostNameRoom];
  if (!Platform::QueryHostName(name))
    return LocalizeStringByName("STR_SESSION_NAME_INIT");
  // The query may fill the room without a terminator.
  name[Platform::HostNameRoom - 1] = 0;
  std::string official;
  if (Platform::QueryOfficialHostName(name, official)) {
    // A longer official name is cut to leave one byte for the terminator.
    const size_t length = std::min(official.size(), size_t(Platform::HostNameRoom - 1));
    std::memcpy(name, official.data(), length);
    name[length] = 0;
  }
  if (playerName.GetLength() == 0)
    return RString(name);
  return FillTextFormat(LocalizeStringByName("STR_SESSION_NAME_FORMAT").Data(), {playerName.Data(), name});
}

bool GetVehiclePosition(Vector3P &target, const Object &vehicle) {
  target = vehicle.GetPosition();
  return true;
}

// The index must lie below both count and the array's real size; on false, target is left
// untouched.
bool GetVehiclePositionAt(Vector3P &target, const AutoArray<Object *> &vehicles, int index, int count) {
  if (index < 0 || index >= count || index >= vehicles.Size() || !vehicles[index])
    return false;
  return GetVehiclePosition(target, *vehicles[index]);
}

RString GetNetworkTmpRoot() {
  char folder[1024];
  if (!GetLocalSettingsDir(folder, sizeof folder)) return RString("tmp");
  std::string root(folder);
  Platform::CreateFolders(root);
  // The separator is added only when needed: both "C:\Game" and "C:\Game\" lead to "C:\Game\tmp".
  if (root.empty() || (root.back() != '\\' && root.back() != '/')) root += '\\';
  root += "tmp";
  return RString(root.c_str());
}

// Compares without regard to case. A null or empty prefix has length 0 and so matches every bank.
void UnloadBanksByPrefix(const char *prefix) {
  const size_t length = prefix ? std::strlen(prefix) : 0;
  for (int i = 0; i < GFileBanks.Size();) {
    QFBank &bank = GFileBanks[i];
    const char *bankPrefix = bank.GetPrefix().Data() ? bank.GetPrefix().Data() : "";
    if (strnicmp(bankPrefix, prefix ? prefix : "", length) != 0) {
      ++i;
      continue;
    }
    // The flushes need the bank's address and file handle, so they must come before Delete.
    // Afterwards the index stays put, because another bank may now occupy that slot.
    if (GSoundSystem) GSoundSystem->FlushBank(&bank);
    if (GEngine && GEngine->TextBank()) GEngine->TextBank()->FlushBank(&bank);
    if (GFileServer)
      GFileServer->FlushBank(bank.GetFileBuffer() ? bank.GetFileBuffer()->ReadHandle() : NoFileServerHandle);
    GFileBanks.Delete(i);
  }
}

namespace {
// Whether a world name from a mission header keeps the bank's name inside
// the current mission's folder.
bool NetworkPlainWorldName(const char *world) {
  return !std::strpbrk(world, "\\/:") && !std::strstr(world, "..");
}
} // namespace

// Returns the lower-case prefix, ending in a backslash, under which the bank is registered. A
// refused world name gives an empty string, but the old mission banks are already unloaded by
// then.
RString OpenCurrentMPMissionBank(const RString &fileName, const RString &world) {
  UnloadBanksByPrefix(CurrentMPMissionPrefix);
  const char *worldName = world.Data() ? world.Data() : "";
  if (!NetworkPlainWorldName(worldName)) return RString();
  const std::string name = AsciiLowerCopy(std::string(CurrentMPMissionPrefix) + worldName + "\\");
  QFBank &bank = GFileBanks[GFileBanks.Add(QFBank())];
  (void)bank.Open(fileName.Data() ? fileName.Data() : "");
  bank.SetPrefix(name.c_str());
  return RString(name.c_str());
}

// A missing world or a side without a centre counts as valid; the first centre that fails ends the
// check.
bool CheckAICentres() {
  if (!GWorld) return true;
  for (int side = 0; side < 4; ++side)
    if (const AICenter *center = GWorld->GetCenter(side))
      if (!center->AssertValid()) return false;
  return true;
}
