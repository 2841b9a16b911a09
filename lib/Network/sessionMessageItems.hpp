#pragma once
// The items of the session messages, one list per type in item order:
// I(storage type, name, data type, compression, default, error type,
// error coefficient). The same list gives the data class's members, its
// format and binding, the message object's members and its transfer, so
// that they cannot drift apart.
#include <cfloat>
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

// The vector that stands for no position: the most negative finite float in
// each component.
#define NETWORK_NO_POSITION Vector3P(-FLT_MAX, -FLT_MAX, -FLT_MAX)

#define NETWORK_NO_ERROR NetworkErrorType::None, 0.0f

// The server's welcome to a player that has just connected (2).
#define NETWORK_PLAYER_ITEMS(I)                                                                                  \
  I(int32_t, player, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                          \
  I(RString, name, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                              \
  I(bool, server, NDTBool, NCTNone, false, NETWORK_NO_ERROR)                                                     \
  I(bool, vonDisabled, NDTBool, NCTNone, false, NETWORK_NO_ERROR)                                                \
  I(int32_t, vonCodecQuality, NDTInteger, NCTNone, int32_t(3), NETWORK_NO_ERROR)                                 \
  I(bool, battlEye, NDTBool, NCTNone, false, NETWORK_NO_ERROR)

// The state of the server (4), of a client (5) and of another player's
// client (6).
#define NETWORK_SERVER_STATE_ITEMS(I) I(int32_t, serverState, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)
// Carries the state and no player id, so which client is meant has to come from outside the items.
// The list below adds the id for a receiver who is told about somebody else.
#define NETWORK_CLIENT_STATE_ITEMS(I) I(int32_t, clientState, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)
// The id comes first and uses NCTNone, as the player ids do in every list here, while the state
// uses NCTSmallUnsigned. Compression is chosen per item and list, not per name: the clientState of
// the login list has NCTNone. Changing it in one list leaves the others as they are.
#define NETWORK_PLAYER_CLIENT_STATE_ITEMS(I)                                                                     \
  I(int32_t, dpnid, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                           \
  I(int32_t, clientState, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)

// A player's identity (7), and its connection statistics (120).
#define NETWORK_LOGIN_ITEMS(I)                                                                                   \
  I(int32_t, dpnid, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                           \
  I(int32_t, playerid, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                        \
  I(int32_t, inaddr, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                          \
  I(RString, id, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                                \
  I(RString, name, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                              \
  I(RString, face, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                              \
  I(RString, glasses, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                           \
  I(RString, speaker, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                           \
  I(float, pitch, NDTFloat, NCTNone, 1.0f, NETWORK_NO_ERROR)                                                     \
  I(RString, squad, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                             \
  I(RString, fullname, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                          \
  I(RString, email, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                             \
  I(RString, icq, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                               \
  I(RString, remark, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                            \
  I(int32_t, filesCount, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)                             \
  I(int32_t, clientState, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                     \
  I(int32_t, version, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)
// The id names the record and has no error of its own; the other eight items use the absolute
// difference. Their coefficients are 10 for avgPing, desync and rights and 0.1 for the rest. With
// the difference scaled by the coefficient, a change of 1 in avgPing weighs 10, as much as a
// change of 100 in minPing. The defaults keep minimum, average and maximum in order, 10, 100, 1000
// for the ping and 2, 14, 28 for the bandwidth, so a record with nothing filled in is still
// consistent.
#define NETWORK_PLAYER_UPDATE_ITEMS(I)                                                                           \
  I(int32_t, dpnid, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                           \
  I(int32_t, minPing, NDTInteger, NCTSmallUnsigned, int32_t(10), NetworkErrorType::AbsDif, 0.1f)                 \
  I(int32_t, avgPing, NDTInteger, NCTSmallUnsigned, int32_t(100), NetworkErrorType::AbsDif, 10.0f)               \
  I(int32_t, maxPing, NDTInteger, NCTSmallUnsigned, int32_t(1000), NetworkErrorType::AbsDif, 0.1f)               \
  I(int32_t, minBandwidth, NDTInteger, NCTSmallUnsigned, int32_t(2), NetworkErrorType::AbsDif, 0.1f)             \
  I(int32_t, avgBandwidth, NDTInteger, NCTSmallUnsigned, int32_t(14), NetworkErrorType::AbsDif, 0.1f)            \
  I(int32_t, maxBandwidth, NDTInteger, NCTSmallUnsigned, int32_t(28), NetworkErrorType::AbsDif, 0.1f)            \
  I(int32_t, desync, NDTInteger, NCTSmallUnsigned, int32_t(0), NetworkErrorType::AbsDif, 10.0f)                  \
  I(int32_t, rights, NDTInteger, NCTSmallUnsigned, int32_t(0), NetworkErrorType::AbsDif, 10.0f)

// A squad known to the session (9): its page address, tag, full name,
// contact, home page, picture file and title.
#define NETWORK_SQUAD_ITEMS(I)                                                                                   \
  I(RString, id, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                                \
  I(RString, nick, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                              \
  I(RString, name, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                              \
  I(RString, email, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                             \
  I(RString, web, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                               \
  I(RString, picture, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                           \
  I(RString, title, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)

// A player has left (8).
#define NETWORK_LOGOUT_ITEMS(I) I(int32_t, dpnid, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)

// One playable role (17), a change of its holder and life state (230).
#define NETWORK_PLAYER_ROLE_ITEMS(I)                                                                             \
  I(int32_t, index, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)                                  \
  I(int32_t, side, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)                                   \
  I(int32_t, group, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)                                  \
  I(int32_t, unit, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)                                   \
  I(RString, vehicle, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                           \
  I(AutoArray<int>, turret, NDTIntArray, NCTSmallUnsigned, AutoArray<int>(), NETWORK_NO_ERROR)                   \
  I(bool, leader, NDTBool, NCTNone, false, NETWORK_NO_ERROR)                                                     \
  I(int32_t, player, NDTInteger, NCTNone, int32_t(1), NETWORK_NO_ERROR)                                          \
  I(int32_t, flags, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)                                  \
  I(RString, description, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                       \
  I(RString, unitName, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)                                          \
  I(int32_t, lifeState, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)
// A subset of the full role list: the index selects the role, and only its holder and life state
// travel with it. A change of side, vehicle, turret, flags or description needs the full list. The
// three items repeat the types, compression and defaults given above, including the 1 for player
// where the other integers start at 0. Nothing ties the two lists together, so a change to a
// shared item has to be made in both.
#define NETWORK_PLAYER_ROLE_UPDATE_ITEMS(I)                                                                      \
  I(int32_t, index, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)                                  \
  I(int32_t, player, NDTInteger, NCTNone, int32_t(1), NETWORK_NO_ERROR)                                          \
  I(int32_t, lifeState, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)

// A player takes control of a person (18).
#define NETWORK_SELECT_PLAYER_ITEMS(I)                                                                           \
  I(int32_t, player, NDTInteger, NCTNone, int32_t(1), NETWORK_NO_ERROR)                                          \
  I(int32_t, creator, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)                                \
  I(int32_t, id, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)                                     \
  I(Vector3P, position, NDTVector, NCTNone, NETWORK_NO_POSITION, NETWORK_NO_ERROR)                               \
  I(bool, respawn, NDTBool, NCTNone, false, NETWORK_NO_ERROR)

// A client's camera after the object part (124), and the client it
// describes (234).
#define NETWORK_UPDATE_CLIENT_INFO_ITEMS(I)                                                                      \
  I(Vector3P, cameraPosition, NDTVector, NCTVectorPosition, NETWORK_NO_POSITION, NetworkErrorType::AbsDif, 1.0f)
#define NETWORK_UPDATE_CLIENT_INFO_DPID_ITEMS(I)                                                                 \
  NETWORK_UPDATE_CLIENT_INFO_ITEMS(I)                                                                            \
  I(int32_t, dpnid, NDTInteger, NCTNone, int32_t(0), NetworkErrorType::NotEqual, 0.0f)

// The mission parameters of the session (133).
#define NETWORK_MISSION_PARAMS_ITEMS(I)                                                                          \
  I(float, param1, NDTFloat, NCTNone, 0.0f, NETWORK_NO_ERROR)                                                    \
  I(float, param2, NDTFloat, NCTNone, 0.0f, NETWORK_NO_ERROR)                                                    \
  I(bool, updateOnly, NDTBool, NCTNone, false, NETWORK_NO_ERROR)

// The clean-up after a leaving player (148).
#define NETWORK_CLEANUP_PLAYER_ITEMS(I)                                                                          \
  I(int32_t, dpnid, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                           \
  I(int32_t, creator, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)                                \
  I(int32_t, id, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)

// Whole seconds left of the server's time-out (183).
#define NETWORK_SERVER_TIMEOUT_ITEMS(I) I(int32_t, timeout, NDTInteger, NCTDefault, int32_t(0), NETWORK_NO_ERROR)

// A text for a client being disconnected (200).
#define NETWORK_DISCONNECT_ITEMS(I) I(RString, message, NDTString, NCTNone, RString(), NETWORK_NO_ERROR)

// The object counts of a joining player (209).
#define NETWORK_MISSION_STATS_ITEMS(I)                                                                           \
  I(int32_t, toCreate, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)                               \
  I(int32_t, toUpdate, NDTInteger, NCTSmallUnsigned, int32_t(0), NETWORK_NO_ERROR)

// One local player record (231), and the list of them (232).
#define NETWORK_LOC_PLAYER_INFO_ITEMS(I)                                                                         \
  I(int64_t, xuid, NDTInt64, NCTNone, int64_t(0), NETWORK_NO_ERROR)                                              \
  I(int32_t, xuidFlags, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                       \
  I(bool, signedToLive, NDTBool, NCTNone, false, NETWORK_NO_ERROR)
// The parentheses around the default are needed: braces do not protect a comma from the
// preprocessor, so without them the value would split into "NetworkNestedMessage{NMTLocPlayerInfo"
// and "nullptr}" and push the error fields one place along. The default is also the only one here
// whose type differs from the storage type. The member is an array, while the default is a single
// nested message that gives the message type of an element and a null message pointer. A macro
// that handles defaults has to allow for this.
#define NETWORK_LOC_PLAYER_INFO_LIST_ITEMS(I)                                                                    \
  I(AutoArray<NetworkNestedMessage>, localPlayerInfoList, NDTObjectArray, NCTNone,                               \
    (NetworkNestedMessage{NMTLocPlayerInfo, nullptr}), NETWORK_NO_ERROR)

// The server's mission clock (235).
#define NETWORK_SERVER_TIME_ITEMS(I)                                                                             \
  I(int32_t, time, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)                                            \
  I(int32_t, endTime, NDTInteger, NCTNone, int32_t(0), NETWORK_NO_ERROR)
