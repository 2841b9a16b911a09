// The formats, bindings, routes, factory rows and transfers of the shared
// state, command, group and leader messages, made from each type's table of
// items, and the bounded reading of a session command's bytes. Every value
// received comes from a peer: a data object of another class is refused
// after the check line with nothing moved, and a command's content is read
// without passing its end.
#include "lib/Entities/sharedStateMessages.hpp"

#include <cstring>

namespace {

[[maybe_unused]] const bool SharedStateMessagesRegistered = [] {
#define SHARED_STATE_REGISTER(Name, ITEMS, route, SAVE) NETWORK_REQUEST_REGISTER(Name)
  SHARED_STATE_MESSAGE_TYPES(SHARED_STATE_REGISTER)
#undef SHARED_STATE_REGISTER
  // 48 shares the format and binding of 47.
  RegisterNetworkMessageClass<NetworkMessageSetFlagCarrier, NetworkMessageSetFlagOwner>(NMTSetFlagCarrier, NMCCreate);
  NETWORK_REQUEST_REGISTER(NetworkCommand)
  return true;
}();

} // namespace

#define SHARED_STATE_DEFINE(Name, ITEMS, route, SAVE) NETWORK_REQUEST_DEFINE(Name, ITEMS, route)
SHARED_STATE_MESSAGE_TYPES(SHARED_STATE_DEFINE)
#undef SHARED_STATE_DEFINE

// ---- the session command ----

void NetworkMessageNetworkCommand::CreateFormat(NetworkMessageFormat &format) { NETWORK_COMMAND_ITEMS(NETWORK_REQUEST_ADD) }

void NetworkMessageNetworkCommand::BindMembers(NetworkMessageFormat &format) {
  using Data = NetworkMessageNetworkCommand;
  NETWORK_COMMAND_ITEMS(NETWORK_REQUEST_BIND)
}

NetworkRequestRoute NetworkMessageNetworkCommand::RouteBy() const { return NETWORK_ROUTE_SERVER; }

int32_t NetworkCommandMessage::TransferMsg(NetworkMessageContext &context) {
  if (!NetworkTransferData<NetworkMessageNetworkCommand>(context, SessionMessageCheckFile, SessionMessageCheckLine,
                                                         "dynamic_cast<NetworkMessageNetworkCommand "
                                                         "*>(ctx.GetNetworkMessage())"))
    return TMBadMessage;
  NETWORK_COMMAND_ITEMS(NETWORK_REQUEST_MOVE)
  // A received content is read from its start.
  if (!context.IsSending()) _read = 0;
  return TMOK;
}

bool NetworkCommandMessage::Read(void *target, int n) {
  if (n < 0 || n > content.Size() - _read) return false;
  if (n > 0) std::memcpy(target, content.Data() + _read, size_t(n));
  _read += n;
  return true;
}

RString NetworkCommandMessage::ReadString() {
  if (_read >= content.Size()) return RString();
  const uint8_t *begin = content.Data() + _read;
  const void *zero = std::memchr(begin, 0, size_t(content.Size() - _read));
  if (!zero) return RString();
  const int length = int(static_cast<const uint8_t *>(zero) - begin);
  RString text;
  text.SetPart(reinterpret_cast<const char *>(begin), length);
  _read += length + 1;
  return text;
}

void NetworkCommandMessage::Write(const void *source, int n) {
  const auto *bytes = static_cast<const uint8_t *>(source);
  for (int i = 0; i < n; ++i) content.Add(bytes[i]);
}

void NetworkCommandMessage::WriteString(const RString &text) {
  Write(text.Data() ? text.Data() : "", text.GetLength());
  content.Add(uint8_t(0));
}

std::pair<uint8_t, RString> NetworkCommandMessage::ReadByteAndString() {
  uint8_t byte = 0;
  if (!Read(&byte, 1)) return {0, RString()};
  return {byte, ReadString()};
}
