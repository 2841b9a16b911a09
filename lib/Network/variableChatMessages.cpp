// The formats, transfers and saved bodies of the variable and chat
// messages. Every value received comes from a peer: a data object of
// another class is refused after the check line with nothing moved, the
// value bytes travel unchanged, and a saved body writes a value only when
// its bytes read as a script value.
#include "lib/Network/variableChatMessages.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Network/networkMessageArchive.hpp"
#include "lib/Network/networkVariables.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Objects/object.hpp"

namespace {

// The name and the value's bytes every variable message ends with.
template <class Message>
int32_t TransferVariableNameValue(NetworkMessageContext &context, Message &message) {
  NETWORK_TRANSFER_MOVE(Transfer, "name", message.name)
  NETWORK_TRANSFER_MOVE(Transfer, "value", message.value)
  return TMOK;
}

// The three items every chat form begins with.
template <class Message>
int32_t TransferChatHead(NetworkMessageContext &context, Message &message) {
  NETWORK_TRANSFER_MOVE(Transfer, "channel", message.channel)
  NETWORK_TRANSFER_MOVE(TransferRef, "sender", message.sender)
  NETWORK_TRANSFER_MOVE(TransferRefArray, "units", message.units)
  return TMOK;
}

void AddVariableNameValueItems(NetworkMessageFormat &format) {
  format.Add("name", NDTString, NCTNone, RString());
  format.Add("value", NDTRawData, NCTNone, AutoArray<uint8_t>());
}

template <class Data>
void BindVariableNameValueItems(NetworkMessageFormat &format) {
  format.SetItemOffset("name", &Data::name);
  format.SetItemOffset("value", &Data::value);
}

// The value of a saved variable body under "value", as a script value. No
// bytes are nil and write nothing. Bytes that do not read as a value (a
// peer's, kept among the init messages) write nothing either, with one
// line naming the variable, so that the save goes on without a broken
// value. Loading turns the value back into bytes; without the entry the
// variable has no bytes (nil). The later passes finish the value the first
// one read (its links) and take its bytes anew.
void SerializeVariableValue(ParamArchive &body, const RString &name, AutoArray<uint8_t> &bytes) {
  const ScriptValueCodec &codec = GetScriptValueCodec();
  GameValue value;
  if (body.IsSaving()) {
    if (bytes.Size() == 0) return;
    if (!codec.Decode(bytes, value)) {
      LogErrorLine(VariableValueNotSavedFormat, name.Data() ? name.Data() : "");
      return;
    }
    if (body.SerializeObject("value", value, 1) != LSOK) body.CancelError();
    return;
  }
  const bool firstPass = body.GetPass() == 1;
  if (!body.HasMember("value")) {
    if (firstPass) bytes.Clear();
    return;
  }
  if (!firstPass && !codec.Decode(bytes, value)) return;
  if (body.SerializeObject("value", value, 1) != LSOK) {
    body.CancelError();
    if (firstPass) bytes.Clear();
    return;
  }
  AutoArray<uint8_t> encoded;
  if (!value.GetData() || value.IsNil() || !codec.Encode(value, encoded)) encoded.Clear();
  bytes = encoded;
}

// The saved form of a variable message: "type" when saving, then in
// "MsgBody" the owner's reference under its key (none for a public
// variable), "name" and "value". A key an older or edited save lacks
// leaves its member as it was, the value excepted (see above).
LSError SerializeVariableBody(ParamArchive &ar, int32_t type, const char *ownerKey, NetworkId *owner, RString &name,
                              AutoArray<uint8_t> &value) {
  if (ar.IsSaving()) (void)ar.Serialize("type", type, 1);
  ParamArchive body;
  if (!ar.OpenSubclass("MsgBody", body)) return LSOK;
  if (owner && SerializeNetworkIdRef(body, ownerKey, *owner, 1) != LSOK) body.CancelError();
  if (body.Serialize("name", name, 1) != LSOK) body.CancelError();
  SerializeVariableValue(body, name, value);
  ar.CloseSubclass(body);
  return LSOK;
}

} // namespace

// ---- formats ----

void NetworkMessagePublicVariable::CreateFormat(NetworkMessageFormat &format) { AddVariableNameValueItems(format); }

void NetworkMessagePublicVariable::BindMembers(NetworkMessageFormat &format) {
  BindVariableNameValueItems<NetworkMessagePublicVariable>(format);
}

void NetworkMessageTeamMemberSetVariable::CreateFormat(NetworkMessageFormat &format) {
  format.Add("id", NDTInteger, NCTSmallUnsigned, int32_t(0));
  format.Add("creator", NDTInteger, NCTSmallUnsigned, int32_t(0));
  AddVariableNameValueItems(format);
}

void NetworkMessageTeamMemberSetVariable::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("id", &NetworkMessageTeamMemberSetVariable::id);
  format.SetItemOffset("creator", &NetworkMessageTeamMemberSetVariable::creator);
  BindVariableNameValueItems<NetworkMessageTeamMemberSetVariable>(format);
}

void NetworkMessageObjectSetVariable::CreateFormat(NetworkMessageFormat &format) {
  format.Add("object", NDTRef, NCTNone, NetworkId{});
  AddVariableNameValueItems(format);
}

void NetworkMessageObjectSetVariable::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("object", &NetworkMessageObjectSetVariable::object);
  BindVariableNameValueItems<NetworkMessageObjectSetVariable>(format);
}

void NetworkMessageGroupSetVariable::CreateFormat(NetworkMessageFormat &format) {
  format.Add("group", NDTRef, NCTNone, NetworkId{});
  AddVariableNameValueItems(format);
}

void NetworkMessageGroupSetVariable::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("group", &NetworkMessageGroupSetVariable::group);
  BindVariableNameValueItems<NetworkMessageGroupSetVariable>(format);
}

void NetworkMessageKBReact::CreateFormat(NetworkMessageFormat &format) {
  format.Add("from", NDTRef, NCTNone, NetworkId{});
  format.Add("to", NDTRef, NCTNone, NetworkId{});
  format.Add("topic", NDTString, NCTNone, RString());
  format.Add("message", NDTString, NCTNone, RString());
  format.Add("arguments", NDTObjectArray, NCTNone, NetworkNestedMessage{NMTPublicVariable, nullptr});
}

void NetworkMessageKBReact::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageKBReact;
  format.SetItemOffset("from", &M::from);
  format.SetItemOffset("to", &M::to);
  format.SetItemOffset("topic", &M::topic);
  format.SetItemOffset("message", &M::message);
  format.SetItemOffset("arguments", &M::arguments);
}

void NetworkMessageChatHead::CreateFormat(NetworkMessageFormat &format) {
  format.Add("channel", NDTInteger, NCTDefault, int32_t(0));
  format.Add("sender", NDTRef, NCTNone, NetworkId{});
  format.Add("units", NDTRefArray, NCTNone, AutoArray<NetworkId>());
}

void NetworkMessageChatHead::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("channel", &NetworkMessageChatHead::channel);
  format.SetItemOffset("sender", &NetworkMessageChatHead::sender);
  format.SetItemOffset("units", &NetworkMessageChatHead::units);
}

void NetworkMessageChat::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageChatHead::CreateFormat(format);
  format.Add("name", NDTString, NCTNone, RString());
  format.Add("text", NDTString, NCTNone, RString());
}

void NetworkMessageChat::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageChatHead::BindMembers(format);
  format.SetItemOffset("name", &NetworkMessageChat::name);
  format.SetItemOffset("text", &NetworkMessageChat::text);
}

void NetworkMessageRadioChat::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageChatHead::CreateFormat(format);
  format.Add("text", NDTString, NCTNone, RString());
  format.Add("sentence", NDTSentence, NCTNone, AutoArray<SentenceWord>());
}

void NetworkMessageRadioChat::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageChatHead::BindMembers(format);
  format.SetItemOffset("text", &NetworkMessageRadioChat::text);
  format.SetItemOffset("sentence", &NetworkMessageRadioChat::sentence);
}

void NetworkMessageRadioChatWave::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageChatHead::CreateFormat(format);
  format.Add("senderName", NDTString, NCTNone, RString());
  format.Add("wave", NDTString, NCTNone, RString());
}

void NetworkMessageRadioChatWave::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageChatHead::BindMembers(format);
  format.SetItemOffset("senderName", &NetworkMessageRadioChatWave::senderName);
  format.SetItemOffset("wave", &NetworkMessageRadioChatWave::wave);
}

// ---- saved bodies ----

LSError NetworkMessagePublicVariable::Serialize(ParamArchive &ar) {
  return SerializeVariableBody(ar, NMTPublicVariable, nullptr, nullptr, name, value);
}

LSError NetworkMessageObjectSetVariable::Serialize(ParamArchive &ar) {
  return SerializeVariableBody(ar, NMTObjectSetVariable, "object", &object, name, value);
}

LSError NetworkMessageGroupSetVariable::Serialize(ParamArchive &ar) {
  return SerializeVariableBody(ar, NMTGroupSetVariable, "group", &group, name, value);
}

// ---- transfers ----

int32_t PublicVariableMessage::TransferMsg(NetworkMessageContext &context) {
  NETWORK_SESSION_TRANSFER_CHECK(NetworkMessagePublicVariable)
  return TransferVariableNameValue(context, *this);
}

int32_t TeamMemberSetVariableMessage::TransferMsg(NetworkMessageContext &context) {
  NETWORK_SESSION_TRANSFER_CHECK(NetworkMessageTeamMemberSetVariable)
  NETWORK_TRANSFER_MOVE(Transfer, "id", id)
  NETWORK_TRANSFER_MOVE(Transfer, "creator", creator)
  return TransferVariableNameValue(context, *this);
}

int32_t ObjectSetVariableMessage::TransferMsg(NetworkMessageContext &context) {
  NETWORK_SESSION_TRANSFER_CHECK(NetworkMessageObjectSetVariable)
  NETWORK_TRANSFER_MOVE(TransferRef, "object", object)
  return TransferVariableNameValue(context, *this);
}

int32_t GroupSetVariableMessage::TransferMsg(NetworkMessageContext &context) {
  NETWORK_SESSION_TRANSFER_CHECK(NetworkMessageGroupSetVariable)
  NETWORK_TRANSFER_MOVE(TransferRef, "group", group)
  return TransferVariableNameValue(context, *this);
}

int32_t KBReactMessage::TransferMsg(NetworkMessageContext &context) {
  NETWORK_SESSION_TRANSFER_CHECK(NetworkMessageKBReact)
  NETWORK_TRANSFER_MOVE(TransferRef, "from", from)
  NETWORK_TRANSFER_MOVE(TransferRef, "to", to)
  NETWORK_TRANSFER_MOVE(Transfer, "topic", topic)
  NETWORK_TRANSFER_MOVE(Transfer, "message", message)
  if (!context.IsSending()) {
    // One argument object per nested message received: the array takes
    // the received count, and the places it adds get new objects.
    AutoArray<NetworkNestedMessage> received;
    if (const TMError e = context.Read("arguments", received); TransferFailed(e)) return e;
    const int had = arguments.Size();
    arguments.Resize(received.Size());
    for (int i = had; i < received.Size(); ++i) arguments[i] = std::make_unique<PublicVariableMessage>();
  }
  NETWORK_TRANSFER_MOVE(TransferObjects, "arguments", arguments)
  return TMOK;
}

int32_t ChatMessage::TransferMsg(NetworkMessageContext &context) {
  NETWORK_SESSION_TRANSFER_CHECK(NetworkMessageChat)
  if (const int32_t e = TransferChatHead(context, *this); e != TMOK) return e;
  NETWORK_TRANSFER_MOVE(Transfer, "name", name)
  NETWORK_TRANSFER_MOVE(Transfer, "text", text)
  return TMOK;
}

int32_t RadioChatMessage::TransferMsg(NetworkMessageContext &context) {
  NETWORK_SESSION_TRANSFER_CHECK(NetworkMessageRadioChat)
  if (const int32_t e = TransferChatHead(context, *this); e != TMOK) return e;
  NETWORK_TRANSFER_MOVE(Transfer, "text", text)
  NETWORK_TRANSFER_MOVE(TransferSentence, "sentence", sentence)
  return TMOK;
}

int32_t RadioChatWaveMessage::TransferMsg(NetworkMessageContext &context) {
  NETWORK_SESSION_TRANSFER_CHECK(NetworkMessageRadioChatWave)
  if (const int32_t e = TransferChatHead(context, *this); e != TMOK) return e;
  NETWORK_TRANSFER_MOVE(Transfer, "senderName", senderName)
  NETWORK_TRANSFER_MOVE(Transfer, "wave", wave)
  return TMOK;
}
