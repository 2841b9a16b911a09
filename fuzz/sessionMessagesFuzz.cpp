// Received session and player messages: the first byte picks one of the
// session types, the rest is the received block after the header, decoded
// with the type's format. The data object is then taken into the type's
// message object and sent back out of it into a fresh data object.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Network/networkComponent.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/playerRole.hpp"
#include "lib/Network/sessionMessages.hpp"

namespace {

// Takes one input through a full round trip: the picked table row names the message type, the
// class of the transfer and the maker of the message object. The block is decoded into a data
// object, transferred into the message object, then transferred out again into a second data
// object, which is compared with the first. Both transfers share one format and one
// NetworkComponent.
struct SessionFuzzType {
  int32_t type;
  NetworkMessageClass cls;
  std::function<std::unique_ptr<NetworkSimpleObject>()> make;
};

template <class T>
std::unique_ptr<NetworkSimpleObject> SessionFuzzMake() {
  return std::make_unique<T>();
}

// The class must fit the row's type, since one message object can serve two rows: PlayerIdentity
// is transferred as NMCCreate for NMTLogin and as NMCUpdatePosition for NMTPlayerUpdate.
const SessionFuzzType SessionFuzzTypes[] = {
    {NMTPlayer, NMCCreate, SessionFuzzMake<PlayerMessage>},
    {NMTMessages, NMCCreate, SessionFuzzMake<NetworkMessageQueue>},
    {NMTServerState, NMCCreate, SessionFuzzMake<ServerStateMessage>},
    {NMTClientState, NMCCreate, SessionFuzzMake<ClientStateMessage>},
    {NMTPlayerClientState, NMCCreate, SessionFuzzMake<PlayerClientStateMessage>},
    {NMTLogin, NMCCreate, SessionFuzzMake<PlayerIdentity>},
    {NMTLogout, NMCCreate, SessionFuzzMake<LogoutMessage>},
    {NMTPlayerRole, NMCCreate, SessionFuzzMake<PlayerRole>},
    {NMTSelectPlayer, NMCCreate, SessionFuzzMake<SelectPlayerMessage>},
    {NMTPlayerUpdate, NMCUpdatePosition, SessionFuzzMake<PlayerIdentity>},
    {NMTUpdateClientInfo, NMCUpdateGeneric, SessionFuzzMake<ClientInfoObject>},
    {NMTMissionParams, NMCCreate, SessionFuzzMake<MissionParamsMessage>},
    {NMTCleanupPlayer, NMCCreate, SessionFuzzMake<CleanupPlayerMessage>},
    {NMTServerTimeout, NMCCreate, SessionFuzzMake<ServerTimeoutMessage>},
    {NMTDisconnect, NMCCreate, SessionFuzzMake<DisconnectMessage>},
    {NMTMissionStats, NMCCreate, SessionFuzzMake<MissionStatsMessage>},
    {NMTPlayerRoleUpdate, NMCCreate, SessionFuzzMake<PlayerRoleUpdate>},
    {NMTLocPlayerInfo, NMCCreate, SessionFuzzMake<LocalPlayerInfo>},
    {NMTLocPlayerInfoList, NMCCreate, SessionFuzzMake<LocalPlayerInfoList>},
    {NMTUpdateClientInfoDpid, NMCUpdatePosition, SessionFuzzMake<ClientInfoObject>},
    {NMTServerTime, NMCCreate, SessionFuzzMake<ServerTimeMessage>},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The type byte must exist before it is read; an input of one byte still goes on, with an empty
  // block.
  if (size < 1) return 0;
  return FuzzWithQuietFrame(0, [&] {
    // The byte wraps around the 21 rows: 22 gives row 1, NMTMessages. Reordering rows changes what
    // a stored input tests.
    const SessionFuzzType &pick = SessionFuzzTypes[data[0] % std::size(SessionFuzzTypes)];
    NetworkComponent server;
    const NetworkMessageFormat *format = server.GetFormat(pick.type);
    std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(pick.type);
    // A row whose type lacks a format or a data object is a failure, not an input to skip.
    if (!format || !message) std::abort();
    NetworkMessageRaw raw(data + 1, int(size - 1));
    if (!server.DecodeMessage(*message, raw, *format, pick.type)) return;
    std::unique_ptr<NetworkSimpleObject> object = pick.make();
    NetworkMessageContext received(message.get(), format, pick.cls, false);
    received.SetComponent(&server);
    (void)object->TransferMsg(received);
    // What the receiver took stays within what the bytes held.
    if (const auto *role = dynamic_cast<const PlayerRole *>(object.get()))
      if (size_t(role->turret.Size()) > size) std::abort();
    // The list is measured in the decoded data object, the turret path above in the message
    // object. The bound counts the type byte too: 10 input bytes allow at most 10 entries.
    if (const auto *list = dynamic_cast<const NetworkMessageLocPlayerInfoList *>(message.get()))
      if (size_t(list->localPlayerInfoList.Size()) > size) std::abort();
    // A new data object holds nothing of the received one, so the values compared below come
    // through the message object.
    std::unique_ptr<NetworkMessage> sent = CreateNetworkMessage(pick.type);
    NetworkMessageContext sending(sent.get(), format, pick.cls, true);
    sending.SetComponent(&server);
    (void)object->TransferMsg(sending);
    (void)sent->CalculateError(*message);
  });
}
