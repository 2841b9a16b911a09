#pragma once
// Small services the client and the server share: the names of the client
// states, the words of the chat commands, and a few conversions and
// comparisons of the session displays and the missions cache.
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

class Object;

// The client's session states, in the order client and server compare
// them with less-than.
enum NetworkClientState : int32_t {
  NCSNone,
  NCSCreated,
  NCSConnected,
  NCSLoggedIn,
  NCSMissionSelected,
  NCSMissionAsked,
  NCSRoleAssigned,
  NCSMissionReceived,
  NCSGameLoaded,
  NCSBriefingShown,
  NCSBriefingRead,
  NCSGameFinished,
  NCSDebriefingRead,
};

// "NONE" to "DEBRIEFING READ", ended by the empty row.
const EnumNameEntry *GetClientStateNames();
// The name of a client state; empty for a value outside 0..12.
const RStringB &GetClientStateName(int32_t state);

// The codes of the chat commands (a chat line "#word ...").
enum ChatCommandCode : int32_t {
  CCLogin,
  CCLogout,
  CCKick,
  CCRestart,
  CCMission,
  CCMissions,
  CCShutdown,
  CCReassign,
  CCMonitor,
  CCUserList,
  CCVote,
  CCAdmin,
  CCInit,
  CCDebug,
  CCExec,
  CCLock,
  CCUnlock,
  CCBEServer,
  CCBEClient,
};
// The code of the command whose word has exactly the length and equals the
// first length characters of the text, ignoring ASCII case; -1 for none.
// No byte after the text's terminator is read.
int32_t FindChatCommand(const char *text, int length);

// The voice chat display's order of channels against the channel numbers:
// 0 and 5 trade places, every other value stays.
int32_t SwapVoiceChannel(int32_t channel);

// "%.0f" of the value, or "MAX" for the largest float.
RString FormatLimit(float value);

// The file's size in bytes; 2147483647 when it cannot be examined (or does
// not fit).
int32_t QueryFileSize(const char *fileName);

// The session name the host settings propose: the computer's name (its
// official name when the resolver knows one), after the player's name by
// "STR_SESSION_NAME_FORMAT" when the player name is not empty;
// "STR_SESSION_NAME_INIT" when the computer's name cannot be read.
RString GetDefaultSessionName(const RString &playerName);

// Orders records by their float key, for sorting: -1, 0 or 1.
template <class Record> int CompareByKeyAscending(const Record &a, const Record &b) {
  return a.key < b.key ? -1 : b.key < a.key ? 1 : 0;
}
template <class Record> int CompareByKeyDescending(const Record &a, const Record &b) {
  return CompareByKeyAscending(b, a);
}

// Writes the vehicle's position into the target; true.
bool GetVehiclePosition(Vector3P &target, const Object &vehicle);
// The same for the vehicle at the index of the list; false when the index
// is not below the count (or the entry is null).
bool GetVehiclePositionAt(Vector3P &target, const AutoArray<Object *> &vehicles, int index, int count);

// The temporary folder of the network code: the local settings folder
// (created when missing) with "\tmp" after it (no second separator when it
// ends with one); "tmp" when there is no such folder.
RString GetNetworkTmpRoot();

// Closes every bank of the global list whose prefix begins with the text
// (ASCII case ignored over the text's length): in list order, the sound
// system, the engine's texture bank and the file server each release what
// they hold from the bank, then the bank leaves the list.
void UnloadBanksByPrefix(const char *prefix);

// Whether each of the world's four side centres either does not exist or
// passes its consistency check (its groups belong to it and pass theirs);
// true without a world.
bool CheckAICentres();

// The prefix of the bank that serves the current multiplayer mission.
constexpr const char *CurrentMPMissionPrefix = "mpmissions\\__cur_mp.";
// Opens the mission archive (the file name without ".pbo") as the bank of
// the current multiplayer mission, after the banks under that prefix were
// closed, and names it "mpmissions\__cur_mp." + world + "\" in lower
// case; returns that name. The world name comes from the server's mission
// header: one with a separator ("\", "/"), a ":" or ".." would name files
// outside the mission's folder, so it opens no bank and answers the empty
// text (the old banks are closed all the same). An archive that cannot be
// opened leaves an empty bank under the name.
RString OpenCurrentMPMissionBank(const RString &fileName, const RString &world);
