#pragma once
// The messages that steer voice between the players of a session: who
// speaks for which person (15), the mute lists by 64-bit player id (146)
// and by player (176), a player's transmitting state (147), a client's
// request to join the voice network (197), the server's orders to connect
// directly (198) or through NAT negotiation (199), and a negotiation's
// outcome (233).
//
// Each type is one item list below: the list gives the data class, its
// format and binding (message class create, no update error), the message
// object's members and its transfer. Addresses are IPv4 addresses kept as
// the socket layer stores them (network byte order in memory) and travel
// as four raw bytes; nothing here converts them. A transfer into a data
// object of another class writes the check line and moves nothing.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/sessionMessages.hpp"

// The version of the voice connection a client asks for.
constexpr int32_t VoiceConnectionVersion = NetworkBuildNumber;

// 15: the player (its id), whether it speaks, and the two halves of the
// network id of the person it speaks for.
#define NETWORK_SET_SPEAKER_ITEMS(I)                                                                             \
  I(int32_t, player, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                          \
  I(bool, on, NDTBool, NCTNone, false, NETWORK_NO_ERROR)                                                         \
  I(int32_t, creator, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)                                \
  I(int32_t, id, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)
// 146: the muted players by their 64-bit ids.
#define NETWORK_MUTE_LIST_ITEMS(I) I(AutoArray<int64_t>, list, NDTInt64Array, NCTNone, AutoArray<int64_t>(), NETWORK_NO_ERROR)
// 176: the muted players by their player ids.
#define NETWORK_REMOTE_MUTE_LIST_ITEMS(I) I(AutoArray<int>, list, NDTIntArray, NCTNone, AutoArray<int>(), NETWORK_NO_ERROR)
// 147: a player starts or stops transmitting.
#define NETWORK_VOICE_ON_ITEMS(I)                                                                                \
  I(int32_t, dpnid, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                           \
  I(bool, voiceOn, NDTBool, NCTNone, false, NETWORK_NO_ERROR)
// 197: the client's public and private addresses, its voice port, a flag
// and the voice connection version.
#define NETWORK_ASK_CONNECT_VOICE_ITEMS(I)                                                                       \
  I(int32_t, publicAddr, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                      \
  I(int32_t, privateAddr, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                     \
  I(int32_t, voicePort, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)                              \
  I(bool, serverAcc, NDTBool, NCTNone, false, NETWORK_NO_ERROR)                                                  \
  I(int32_t, verNo, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)
// 198: the other player, and the address and voice port to connect to.
#define NETWORK_CONNECT_VOICE_DIRECT_ITEMS(I)                                                                    \
  I(int32_t, dpnid, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                           \
  I(int32_t, addr, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                            \
  I(int32_t, port, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)
// 199: the other player, the number pairing the two sides of one
// negotiation, and which side the receiver is.
#define NETWORK_CONNECT_VOICE_NAT_NEG_ITEMS(I)                                                                   \
  I(int32_t, dpnid, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                           \
  I(int32_t, cookie, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                          \
  I(int32_t, clientIndex, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)
// 233: the other player and whether the negotiation succeeded.
#define NETWORK_NAT_NEG_RESULT_ITEMS(I)                                                                          \
  I(int32_t, dpnid, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                           \
  I(bool, result, NDTBool, NCTNone, false, NETWORK_NO_ERROR)

// One row per voice type: ROW(name, items).
#define NETWORK_VOICE_MESSAGE_TABLE(ROW)                                                                         \
  ROW(SetSpeaker, NETWORK_SET_SPEAKER_ITEMS)                                                                     \
  ROW(MuteList, NETWORK_MUTE_LIST_ITEMS)                                                                         \
  ROW(RemoteMuteList, NETWORK_REMOTE_MUTE_LIST_ITEMS)                                                            \
  ROW(VoiceOn, NETWORK_VOICE_ON_ITEMS)                                                                           \
  ROW(AskConnectVoice, NETWORK_ASK_CONNECT_VOICE_ITEMS)                                                          \
  ROW(ConnectVoiceDirect, NETWORK_CONNECT_VOICE_DIRECT_ITEMS)                                                    \
  ROW(ConnectVoiceNatNeg, NETWORK_CONNECT_VOICE_NAT_NEG_ITEMS)                                                   \
  ROW(NatNegResult, NETWORK_NAT_NEG_RESULT_ITEMS)

#define NETWORK_VOICE_CLASSES(Name, ITEMS)                                                                       \
  NETWORK_SESSION_DATA_CLASS(Name, ITEMS)                                                                        \
  NETWORK_MESSAGE_OBJECT_FILLED(Name, Name##Message, ITEMS)
NETWORK_VOICE_MESSAGE_TABLE(NETWORK_VOICE_CLASSES)
#undef NETWORK_VOICE_CLASSES
