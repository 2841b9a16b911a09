#pragma once
// Network messages in the archive of saved state. The server keeps the
// messages of lasting changes (a published variable, a vehicle's init
// statement, cargo, waypoints, high command, destroyed static objects) and
// writes them into the save game: each under a name as "type" and the
// subclass "MsgBody". This file holds the body keys of the saveable types,
// the transfer of a message member under a name (nested messages and the
// server's list) and the reference rule for network ids. Save games are
// outside data: a loaded "type" makes a message only when its class can be
// saved, and message subclasses nest at most NetworkMessageArchiveDepth
// deep.
#include <cstdint>

#include "El/Evaluator/gameValue.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/networkObject.hpp"

// The MsgBody keys of one saveable message type, in the order they are
// written (null after the last).
struct NetworkSavedBody {
  int32_t type;
  const char *keys[5];
};
// The types whose data classes save their bodies, each with its keys; the
// nested bodies (magazine 110, waypoint 80, effects 166) are their own
// formats' items.
extern const NetworkSavedBody NetworkSavedBodies[20];
// The row of a type; null for a type that is not saved with a body of its
// own.
const NetworkSavedBody *FindNetworkSavedBody(int32_t type);
// Whether messages of the type may be saved: the types of the table and
// the nested ones (110, 80, 166).
bool IsSaveableNetworkMessageType(int32_t type);

// How many message subclasses may nest in one another (a message under a
// name is level 1); a deeper one fails as a missing entry does.
constexpr int NetworkMessageArchiveDepth = 8;

// A network id under a name by the reference rule: a subclass with
// "creator" and "id" (each defaulting to 0, with the minimum version).
// Saving writes nothing for the creators 0 (no id) and 1 (static objects);
// loading reads it in the first pass and leaves the id as it was when the
// subclass is missing. Archives of the versions 0x10000 to 0x1FFFF neither
// write nor read references.
[[nodiscard]] LSError SerializeNetworkIdRef(ParamArchive &ar, const char *name, NetworkId &id, int32_t minVersion);
// Whether the archive is of the version range that holds no references.
bool IsNetworkIdFreeArchive(const ParamArchive &ar);

// A counted message member under a name. Below the minimum version nothing
// happens (0). Saving, and later loading passes: a null message writes
// nothing; otherwise the message's Serialize runs on the subclass of the
// name (one it cannot open is the no-entry error); a failure writes "Error
// in statement: value->Serialize(arRef)" and is the result. First loading
// pass: a missing subclass makes the member null (0); otherwise its "type"
// makes the message through CreateNetworkMessage, which then loads. A
// missing type, a code the factory does not know and a class that cannot
// be saved leave the member null (0).
[[nodiscard]] LSError SerializeNetworkMessageRef(ParamArchive &ar, const char *name, Ref<NetworkMessage> &message,
                                                 int32_t minVersion);
// The same for a nested message item's member (its type follows the loaded
// message).
[[nodiscard]] LSError SerializeNetworkMessageRef(ParamArchive &ar, const char *name, NetworkNestedMessage &message,
                                                 int32_t minVersion);

// One entry of a saved map of named script code (the client's handlers of
// published variables): "name", and "code" holding the script value. A
// loaded value that is not code is cleared; the name stays.
struct NetworkCodeEntry : public SerializeClass {
  RString name;
  GameValue value;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};
