/*
 * Turns a message format into messages that can travel, and back again. On the sending side
 * SendFormatsToPlayer walks the server's types and TransferFormatMsg writes one element message
 * per item of a format. On the receiving side NetworkReceivedFormats::Receive runs the same
 * transfer in the other direction, stores the result and binds its items by name to the client's
 * own data classes. The context's sending flag chooses the direction, so the two halves of each
 * transfer must stay mirror images. A received item has no member to go to until
 * BindReceivedFormat has run.
 */
#include "lib/Network/networkFormatExchange.hpp"

#include "Es/Framework/appFrame.hpp"

namespace {

// The source positions of the checks of the format exchange.
constexpr const char *FormatExchangeCheckFile = "lib/network/networkMsg";
constexpr int FormatExchangeCheckLine = 0;
constexpr const char *FormatMessageExpression = "dynamic_cast<NetworkMessageMsgFormat *>(ctx.GetNetworkMessage())";
constexpr const char *FormatItemExpression = "dynamic_cast<NetworkMessageMsgFormatItem *>(ctx.GetNetworkMessage())";
constexpr const char *ClientCheckFile = "Lib/Network/networkClient";
constexpr int ClientBindCheckLine = 0;

bool FormatExchangeObjectType(int32_t type) {
  return type == NDTObject || type == NDTObjectArray || type == NDTObjectOrNull;
}

// The specs a format item travels as: its data type, compression and
// default (the nested message type for the object types). A generic item
// has no storable default and travels without one.
NetworkFormatSpecs FormatExchangeSpecsOf(const NetworkFormatItem &item) {
  NetworkFormatSpecs specs(item.type, item.compression);
  // The range is tested before CreateValue, because a format may hold items of type -1:
  // TransferFormatMsg adds such an item for an absent element.
  if (item.type < 0 || item.type >= NetworkDataTypeCount || item.type == NDTData) return specs;
  if (!specs.CreateValue()) return specs;
  // For the object types the value slot carries the nested message type, so CreateValue must have
  // made an int32_t here. For the other types the default is copied when it holds the same variant
  // alternative as the created value; otherwise the created value travels unchanged.
  if (FormatExchangeObjectType(item.type))
    *std::get_if<int32_t>(specs.GetValue()) = item.nestedType;
  else if (item.defaultValue.index() == specs.GetValue()->index())
    *specs.GetValue() = item.defaultValue;
  return specs;
}

// Appends the received item of the name and specs to the format; a default
// of the item's own data type is taken, anything else leaves it without one.
void FormatExchangeAddReceived(NetworkMessageFormat &format, const char *name, const NetworkFormatSpecs &specs) {
  const auto type = NetworkDataType(specs.type);
  const auto compression = NetworkCompressionType(specs.compression);
  const NetworkValue *value = specs.GetValue();
  // The value came in a message, so its alternative is checked before std::get, which throws on a
  // mismatch.
  if (FormatExchangeObjectType(specs.type) && value && std::holds_alternative<int32_t>(*value))
    format.Add(name, type, compression, NetworkNestedMessage{std::get<int32_t>(*value), nullptr});
  else if (value && value->index() == NetworkValueIndex(specs.type))
    format.Add(name, type, compression, *value);
  else
    format.Add(name, type, compression);
}

} // namespace

void NetworkMessageMsgFormatItem::CreateFormat(NetworkMessageFormat &format) {
  format.Add("name", NDTString, NCTDefault, NetworkItemDescription("the item's name"));
  format.Add("specs", NDTData, NCTNone, NetworkItemDescription("the item's type, compression and default"));
}

// The names must match those given in CreateFormat, since the members are attached by name.
void NetworkMessageMsgFormatItem::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("name", &NetworkMessageMsgFormatItem::name);
  format.SetItemOffset("specs", &NetworkMessageMsgFormatItem::specs);
}

void NetworkMessageMsgFormat::CreateFormat(NetworkMessageFormat &format) {
  // The default of -1 lies below 4, so Receive ignores a message whose index was not set.
  format.Add("index", NDTInteger, NCTSmallUnsigned, int32_t(-1));
  format.Add("items", NDTObjectArray, NCTNone, NetworkNestedMessage{NMTMsgFormatItem, nullptr});
}

void NetworkMessageMsgFormat::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("index", &NetworkMessageMsgFormat::index);
  format.SetItemOffset("items", &NetworkMessageMsgFormat::items);
}

int32_t TransferFormatItemMsg(NetworkMessageContext &context, NetworkFormatItem &item) {
  auto *message = dynamic_cast<NetworkMessageMsgFormatItem *>(context.GetNetworkMessage());
  if (!message) {
    FailedAssertion(FormatExchangeCheckFile, FormatExchangeCheckLine, FormatItemExpression);
    return TMBadMessage;
  }
  if (context.IsSending()) {
    message->name = item.name;
    message->specs = FormatExchangeSpecsOf(item);
  } else {
    // A received item stays unbound until the client binds it.
    NetworkMessageFormat one;
    // The temporary format starts empty, so the one item added is found at position 0.
    FormatExchangeAddReceived(one, message->name.Data(), message->specs);
    item = one[0];
  }
  return TMOK;
}

int32_t TransferFormatMsg(NetworkMessageContext &context, NetworkMessageFormat &format) {
  auto *message = dynamic_cast<NetworkMessageMsgFormat *>(context.GetNetworkMessage());
  if (!message) {
    FailedAssertion(FormatExchangeCheckFile, FormatExchangeCheckLine, FormatMessageExpression);
    return TMBadMessage;
  }
  const NetworkMessageFormat *itemFormat = GetNetworkMessageFormat(NMTMsgFormatItem);
  if (context.IsSending()) {
    message->items.Resize(format.Size());
    for (int i = 0; i < format.Size(); ++i) {
      std::unique_ptr<NetworkMessage> element = CreateNetworkMessage(NMTMsgFormatItem);
      // The slot gets its type before the message is known to exist. If creation fails, the slot
      // stays with a null message and the later items keep their positions: with three items and a
      // failure at the second, the receiver still adds three, and its item 1 is the empty one.
      message->items[i] = NetworkNestedMessage{NMTMsgFormatItem, nullptr};
      if (!element) continue;
      NetworkMessageContext inner(element.get(), itemFormat, context.GetClass(), true);
      // A copy, because the item transfer takes a non-const reference; when sending it just reads
      // the item.
      NetworkFormatItem item = format[i];
      TransferFormatItemMsg(inner, item);
      // Ownership moves into the nested message; the inner context had merely borrowed the
      // pointer.
      message->items[i].message = std::shared_ptr<NetworkMessage>(element.release());
    }
    return TMOK;
  }
  // The old content is replaced, not extended, so receiving one type twice leaves the later
  // version.
  format.Clear();
  for (int i = 0; i < message->items.Size(); ++i) {
    const NetworkNestedMessage &element = message->items[i];
    // The cast gives null both for a missing message and for one of another class.
    const auto *received = dynamic_cast<const NetworkMessageMsgFormatItem *>(element.message.get());
    // An absent element leaves its item empty and unbound.
    if (!received) {
      format.Add("", NetworkDataType(-1), NCTNone);
      continue;
    }
    FormatExchangeAddReceived(format, received->name.Data(), received->specs);
  }
  return TMOK;
}

const NetworkMessageFormat *NetworkReceivedFormats::GetFormat(int32_t type) const {
  if (type >= 0 && type < 4) return _own.GetFormat(type);
  if (type < 4 || type >= NMTN) return nullptr;
  const size_t index = size_t(type - 4);
  // Types that arrive out of order leave gaps: after type 10 alone there are seven elements, and
  // types 4 to 9 give null until their own messages come.
  return index < _formats.size() && _formats[index].arrived ? &_formats[index].format : nullptr;
}

void NetworkReceivedFormats::Receive(NetworkMessageMsgFormat &message) {
  const int32_t type = message.index;
  // The element for a type is at type - 4, so the list must hold type - 3 elements: type 10 needs
  // seven and uses index 6. Growing a deque at its end keeps references to its elements valid, so
  // pointers handed out by GetFormat survive it.
  if (type < 4 || type >= NMTN) return;
  while (_formats.size() < size_t(type - 3)) _formats.emplace_back();
  Received &element = _formats[size_t(type - 4)];
  NetworkMessageContext context(&message, GetNetworkMessageFormat(NMTMsgFormat), NMCCreate, false);
  TransferFormatMsg(context, element.format);
  element.arrived = true;
  BindReceivedFormat(element.format, type);
}

void NetworkReceivedFormats::BindReceivedFormat(NetworkMessageFormat &format, int32_t type) const {
  if (type < 0 || type >= NMTN) {
    FailedCheck(ClientCheckFile, ClientBindCheckLine, "Unknown message type");
    return;
  }
  if (type == NMTMessages) return;
  const NetworkMessageFormat *own = _own.GetFormat(type);
  if (!own) return;
  // Each received item takes the member of the client's item of its name,
  // when the two have one data type; any other item is read and dropped.
  for (int i = 0; i < format.Size(); ++i) {
    // Matching by name lets the two formats differ in order and length.
    const int mine = own->FindItem(format[i].name.Data());
    if (mine >= 0) format.CopyBinding(i, (*own)[mine]);
  }
}

void NetworkReceivedFormats::InitMessageDefaults(NetworkMessage &message, int32_t type) const {
  const NetworkMessageFormat *own = _own.GetFormat(type);
  if (!own) return;
  for (int i = 0; i < own->Size(); ++i) {
    const NetworkFormatItem &item = (*own)[i];
    if (!item.IsBound() || !item.hasDefault || FormatExchangeObjectType(item.type)) continue;
    if (item.type < 0 || item.type >= NetworkDataTypeCount || item.type == NDTData) {
      // One bad item is reported and skipped; the items after it still get their defaults.
      LogReportLine("Bad data type %d", int(item.type));
      continue;
    }
    void *member = item.member(message);
    if (!member) continue;
    // The write goes through an untyped pointer, so the bound member must have exactly the type
    // that the default holds.
    std::visit([member](const auto &v) { *static_cast<std::decay_t<decltype(v)> *>(member) = v; },
               item.defaultValue);
  }
}

int SendFormatsToPlayer(NetworkComponent &server, int32_t player, int32_t time) {
  const NetworkMessageFormat *formatOfFormats = GetNetworkMessageFormat(NMTMsgFormat);
  int sent = 0;
  for (int32_t type = 4; type < NMTN; ++type) {
    const NetworkMessageFormat *format = server.GetFormat(type);
    if (!format) continue;
    Ref<NetworkMessage> message(CreateNetworkMessage(NMTMsgFormat).release());
    auto *formatMessage = dynamic_cast<NetworkMessageMsgFormat *>(message.GetRef());
    // Creation does not depend on the type of this round, so a failure ends the loop instead of
    // skipping one type.
    if (!formatMessage) break;
    formatMessage->time = time;
    formatMessage->index = type;
    NetworkMessageContext context(formatMessage, formatOfFormats, NMCCreate, true);
    // The transfer wants a non-const format, while the server's is const.
    NetworkMessageFormat copy = *format;
    if (TransferFormatMsg(context, copy) != TMOK) continue;
    // A negative result counts as not sent, so the total can be below NMTN - 4.
    if (server.SendNetworkMessage(player, formatMessage, NMTMsgFormat, NMFGuaranteed) >= 0) ++sent;
  }
  return sent;
}
