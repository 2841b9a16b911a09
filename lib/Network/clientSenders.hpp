#pragma once
// The client senders: the requests and notices that game code makes of the
// server through the network manager. One table row per message type says
// in which client states the sender sends and with which flags; the
// manager's operations and the client's own senders both read it, so a
// state gate or a flag is written once. EncodeScriptValue writes one script
// value in the network form of variables.
#include <cstddef>
#include <cstdint>
#include <span>

#include "El/Evaluator/gameValue.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Containers/array.hpp"

// The client states a sender sends in: any; only while the game runs
// ("BRIEFING READ", 10); from "MISSION RECEIVED" (7) on; from "BRIEFING
// READ" on; only while the client has the game-master rights.
enum class ClientSenderGate : uint8_t { Any, Running, FromMissionReceived, FromBriefingRead, GameMaster };

struct ClientSenderRow {
  int32_t type;
  // The operation's name, for reports and tests.
  const char *sender;
  ClientSenderGate gate;
  // The send flags; the chat sender adds 2 outside "PLAYING".
  int32_t flags;
};

// Every row, in message-type order (AssignPlayer has one row per type it
// may send: 17 and 230).
std::span<const ClientSenderRow> GetClientSenderRows();
// The row of the message type; null for a type no client sender sends.
const ClientSenderRow *FindClientSenderRow(int32_t type);
// Whether a sender of the gate sends in the client state.
bool IsClientSenderOpen(ClientSenderGate gate, int32_t clientState, bool gameMaster);

// Source position of the senders' assertions.
constexpr const char *ClientSendersFile = "lib/Network/networkClient";
constexpr int ClientSendersLockedLine = 0;
constexpr int ClientSendersHashLine = 0;
constexpr int ClientTeamSwitchLine = 0;
constexpr int ClientPrepareLine = 0;
// A chat text goes with at most this many characters; the chat flag 2 is
// added while the server is not in this state ("PLAYING").
constexpr size_t ClientChatSendLimit = 150;
constexpr int32_t ClientChatPlayingState = 7;

// The segment length of an upload: every TransferFileToServer
// segment but the last carries this many bytes.
constexpr int32_t ClientUploadSegmentSize = 462;

// Writes the value for the network: its type's name (a 32-bit length, least
// significant byte first, then the characters without a terminator), then
// the value (a number's 4-byte float, a flag's byte, a string's characters,
// an object's or group's network id as creator and id, 0 and 0 for none,
// any other type as a binary saving archive of version 0x20001 over the
// global game state). A value of no type or of a set of types prints
// "Transfer of uninitialized variables is not supported", writes nothing
// and answers false; false too when the value's own serialization fails.
[[nodiscard]] bool EncodeScriptValue(const GameValue &value, QOStream &out);
// The same into the bytes a variable message carries: emptied first, and
// left empty when the value cannot be written.
[[nodiscard]] bool EncodeScriptValue(const GameValue &value, AutoArray<uint8_t> &bytes);
