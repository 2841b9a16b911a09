#include "lib/Network/networkComponent.hpp"

#include <cxxabi.h>

#include <chrono>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/freezeWatchdog.hpp"
#include "lib/World/glob.hpp"

namespace {

// The source positions of the checks of the message encoder.
constexpr const char *NetworkComponentCheckFile = "lib/network/networkComponent";
constexpr int NetworkGenericCheckLine = 1;
constexpr int NetworkBundleCheckLine = 2;
constexpr int NetworkSizeCheckLine = 3;

// The address of the value a NetworkValue holds.
void *NetCodecValueOf(NetworkValue &value) {
  return std::visit([](auto &v) -> void * { return &v; }, value);
}
const void *NetCodecValueOf(const NetworkValue &value) {
  return std::visit([](const auto &v) -> const void * { return &v; }, value);
}

bool NetCodecValidType(int32_t type) { return type >= 0 && type < NetworkDataTypeCount; }
bool NetCodecObjectType(int32_t type) { return type == NDTObject || type == NDTObjectArray || type == NDTObjectOrNull; }

// The name of a data class as its run-time type information gives it.
std::string NetCodecClassName(const NetworkMessage &message) {
  int status = 0;
  const char *mangled = typeid(message).name();
  std::unique_ptr<char, void (*)(void *)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

// The bytes from `from` to `to` of the reader's data, each as " %02x".
std::string NetCodecBytes(const NetworkMessageRaw &raw, int from, int to) {
  std::string text;
  char byte[8];
  for (int i = from; i < to && i < raw.GetSize(); ++i) {
    std::snprintf(byte, sizeof byte, " %02x", raw.GetData()[i]);
    text += byte;
  }
  return text;
}

// A single value that could not be read: the item, then the 32 bytes before
// it and the bytes the failed read took.
void NetCodecReportUnexpected(const NetworkMessageRaw &raw, const NetworkMessage &message,
                              const NetworkFormatItem &item, int start) {
  LogReportLine("Unexpected message data (message %s, item %s)", NetCodecClassName(message).c_str(),
                item.name.Data());
  const int before = start > 32 ? start - 32 : 0;
  LogReportLine("Before (0x%08x):%s", unsigned(before), NetCodecBytes(raw, before, start).c_str());
  LogReportLine("Current (0x%08x):%s", unsigned(start), NetCodecBytes(raw, start, raw.GetPos()).c_str());
}

// Reads one single value into a temporary and stores it on success; a
// failed read is reported and decoding goes on (true).
template <class T>
bool NetCodecReadSingle(NetworkMessageRaw &raw, const NetworkMessage &message, void *value,
                        const NetworkFormatItem &item, bool (NetworkMessageRaw::*read)(T &, int32_t)) {
  const int start = raw.GetPos();
  T temp{};
  if ((raw.*read)(temp, item.compression))
    *static_cast<T *>(value) = temp;
  else
    NetCodecReportUnexpected(raw, message, item, start);
  return true;
}

// An array: its count in unsigned groups, then each element.
template <class T, class Write>
bool NetCodecWriteArray(NetworkMessageRaw &raw, const void *value, Write write) {
  const auto &array = *static_cast<const AutoArray<T> *>(value);
  raw.WriteUnsignedGroups(uint32_t(array.Size()));
  bool ok = true;
  for (int i = 0; i < array.Size(); ++i) ok = write(array[i]) && ok;
  return ok;
}

// Reads an array's count; false when it cannot be read or exceeds the
// bytes left (every element takes one byte at least), before any resize.
bool NetCodecReadCount(NetworkMessageRaw &raw, int &count) {
  uint32_t n = 0;
  if (!raw.ReadUnsignedGroups(n)) return false;
  if (n > uint32_t(raw.GetSize() - raw.GetPos())) return false;
  count = int(n);
  return true;
}

// The elements of an array; a failed element keeps its empty value and
// the array is still read (its elements are not reported).
template <class T, class Read>
bool NetCodecReadArray(NetworkMessageRaw &raw, void *value, Read read) {
  int count = 0;
  if (!NetCodecReadCount(raw, count)) return false;
  auto &array = *static_cast<AutoArray<T> *>(value);
  array.Resize(count);
  for (int i = 0; i < count; ++i) {
    T element{};
    read(element);
    array[i] = element;
  }
  return true;
}

// The elements of an array read with a reader of the buffer and the
// item's code.
template <class T>
bool NetCodecReadArray(NetworkMessageRaw &raw, void *value, int32_t compression,
                       bool (NetworkMessageRaw::*read)(T &, int32_t)) {
  return NetCodecReadArray<T>(raw, value, [&](T &element) { return (raw.*read)(element, compression); });
}

bool NetCodecRawByteCode(int32_t compression) {
  if (compression == NCTNone || compression == NCTDefault) return true;
  LogErrorLine("Unsupported compression method %d", int(compression));
  return false;
}

} // namespace

const NetworkMessageFormat *NetworkComponent::GetFormat(int32_t type) const {
  if (type < 0 || type >= NMTN) return nullptr;
  return GetNetworkMessageFormat(type);
}

int32_t NetworkComponent::CurrentTimeMs() const {
  using namespace std::chrono;
  return int32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::unique_ptr<NetworkMessage> NetworkComponent::CreateMessage(int32_t type) const {
  return CreateNetworkMessage(type);
}

// ---- encoding ----

void NetworkComponent::WriteMessage(NetworkMessageRaw &raw, NetworkMessage &message, int32_t type,
                                    const NetworkMessageFormat &format) {
  raw.Reserve(1024);
  raw.WriteUnsignedGroups(uint32_t(type));
  const int32_t time = message.time;
  raw.WriteBytes(&time, 4);
  EncodeItems(raw, &message, format);
}

int32_t NetworkComponent::EncodeMessage(int32_t to, NetworkMessage &message, int32_t type, int32_t flags) {
  const NetworkMessageFormat *format = GetFormat(type);
  if (!format) return -1;
  NetworkMessageRaw raw;
  WriteMessage(raw, message, type, *format);
  message.encodedSize = raw.GetSize();
  if (raw.GetSize() > NetworkPayloadLimit && !(flags & NMFGuaranteed)) flags |= NMFGuaranteed | NMFOversize;
  return SendRawMsg(to, raw, flags, 0);
}

int32_t NetworkComponent::EncodeMessages(int32_t to, const AutoArray<NetworkQueuedMessage> &queue, int first,
                                         int last, int32_t flags) {
  if (last - first <= 0) {
    FailedAssertion(NetworkComponentCheckFile, NetworkBundleCheckLine, "n > 0");
    return -1;
  }
  // An entry whose type has no format cannot be written: it is left out.
  AutoArray<int> kept;
  for (int i = first; i < last && i < queue.Size(); ++i)
    if (i >= 0 && queue[i].message && GetFormat(queue[i].type)) kept.Add(i);
  if (kept.Size() == 0) return -1;
  if (kept.Size() == 1) {
    const NetworkQueuedMessage &entry = queue[kept[0]];
    return EncodeMessage(to, *entry.message, entry.type, flags | NMFSentAlone);
  }
  NetworkMessageRaw raw;
  raw.Reserve(1024);
  raw.WriteUnsignedGroups(uint32_t(NMTMessages));
  const int32_t time = CurrentTimeMs();
  raw.WriteBytes(&time, 4);
  raw.WriteUnsignedGroups(uint32_t(kept.Size()));
  for (int k = 0; k < kept.Size(); ++k) {
    const NetworkQueuedMessage &entry = queue[kept[k]];
    raw.WriteUnsignedGroups(uint32_t(entry.type));
    EncodeItems(raw, entry.message.GetRef(), *GetFormat(entry.type));
  }
  return SendRawMsg(to, raw, flags, 0);
}

void NetworkComponent::EncodeItems(NetworkMessageRaw &raw, NetworkMessage *message,
                                   const NetworkMessageFormat &format) {
  for (int i = 0; i < format.Size(); ++i) {
    const NetworkFormatItem &item = format[i];
    const void *value = message && item.member ? item.member(*message) : nullptr;
    if (!value) value = NetCodecValueOf(item.defaultValue);
    EncodeItem(raw, message, value, item);
  }
}

bool NetworkComponent::EncodeNested(NetworkMessageRaw &raw, const NetworkMessage *outer, NetworkMessage *nested,
                                    int32_t nestedType) {
  const NetworkMessageFormat *format = GetFormat(nestedType);
  if (!format || _encodeDepth >= NetworkNestingLimit) return false;
  // A null member is written as a fresh message of the type (its defaults),
  // so that the reader, which always expects the items, stays in step.
  std::unique_ptr<NetworkMessage> fresh;
  if (!nested) {
    fresh = CreateMessage(nestedType);
    nested = fresh.get();
  }
  if (nested && outer) nested->time = outer->time;
  ++_encodeDepth;
  EncodeItems(raw, nested, *format);
  --_encodeDepth;
  return true;
}

bool NetworkComponent::EncodeGeneric(NetworkMessageRaw &raw, const NetworkMessage *message,
                                     const NetworkFormatSpecs &value, const NetworkFormatItem &item) {
  raw.WriteUnsignedGroups(uint32_t(value.type));
  raw.WriteUnsignedGroups(uint32_t(value.compression));
  if (value.type == NDTData) {
    FailedCheck(NetworkComponentCheckFile, NetworkGenericCheckLine, "Unsupported");
    return false;
  }
  if (!NetCodecValidType(value.type)) return false;
  const NetworkValue *held = value.GetValue();
  if (NetCodecObjectType(value.type)) {
    const int32_t *nestedType = held ? std::get_if<int32_t>(held) : nullptr;
    raw.WriteUnsignedGroups(uint32_t(nestedType ? *nestedType : 0));
    return true;
  }
  NetworkFormatItem inner;
  inner.name = item.name;
  inner.type = NetworkDataType(value.type);
  inner.compression = NetworkCompressionType(value.compression);
  const NetworkValue empty = EmptyNetworkValue(value.type);
  const bool fits = held && held->index() == empty.index();
  return EncodeItem(raw, message, NetCodecValueOf(fits ? *held : empty), inner);
}

bool NetworkComponent::EncodeItem(NetworkMessageRaw &raw, const NetworkMessage *message, const void *value,
                                  const NetworkFormatItem &item) {
  const int32_t c = item.compression;
  NetworkMessage *outer = const_cast<NetworkMessage *>(message);
  switch (item.type) {
  case NDTBool: return raw.WriteBool(*static_cast<const bool *>(value), c);
  case NDTInteger: return raw.WriteInt(*static_cast<const int32_t *>(value), c);
  case NDTInt64: return raw.WriteInt64(*static_cast<const int64_t *>(value), c);
  case NDTFloat: return raw.WriteFloat(*static_cast<const float *>(value), c);
  case NDTString: return raw.WriteString(*static_cast<const RString *>(value), c);
  case NDTTime: return raw.WriteTime(*static_cast<const Time *>(value), c);
  case NDTVector: return raw.WriteVector(*static_cast<const Vector3P *>(value), c);
  case NDTMatrix: return raw.WriteMatrix(*static_cast<const Matrix3P *>(value), c);
  case NDTRef: return raw.WriteNetworkId(*static_cast<const NetworkId *>(value), c);
  case NDTMatrixRaw: return raw.WriteMatrixRaw(*static_cast<const NetworkMatrixRaw *>(value), c);
  case NDTLocalizedString: return raw.WriteLocalizedString(*static_cast<const LocalizedString *>(value), c);
  case NDTRawData:
    return NetCodecWriteArray<uint8_t>(raw, value, [&](uint8_t b) {
      if (!NetCodecRawByteCode(c)) return false;
      raw.WriteBytes(&b, 1);
      return true;
    });
  case NDTBoolArray: return NetCodecWriteArray<bool>(raw, value, [&](bool v) { return raw.WriteBool(v, c); });
  case NDTIntArray: return NetCodecWriteArray<int>(raw, value, [&](int v) { return raw.WriteInt(v, c); });
  case NDTFloatArray: return NetCodecWriteArray<float>(raw, value, [&](float v) { return raw.WriteFloat(v, c); });
  case NDTStringArray:
    return NetCodecWriteArray<RString>(raw, value, [&](const RString &v) { return raw.WriteString(v, c); });
  case NDTSentence:
    return NetCodecWriteArray<SentenceWord>(raw, value, [&](const SentenceWord &v) {
      const bool word = raw.WriteString(v.word, c);
      return raw.WriteFloat(v.pause, c) && word;
    });
  case NDTRefArray:
    return NetCodecWriteArray<NetworkId>(raw, value, [&](const NetworkId &v) { return raw.WriteNetworkId(v, c); });
  case NDTInt64Array:
    return NetCodecWriteArray<int64_t>(raw, value, [&](int64_t v) { return raw.WriteInt64(v, c); });
  case NDTRecord16Array:
    return NetCodecWriteArray<NetworkRecord16>(raw, value,
                                               [&](const NetworkRecord16 &v) { return raw.WriteRecord16(v, c); });
  case NDTLocalizedStringArray:
    return NetCodecWriteArray<LocalizedString>(
        raw, value, [&](const LocalizedString &v) { return raw.WriteLocalizedString(v, c); });
  case NDTObject: {
    const auto &nested = *static_cast<const NetworkNestedMessage *>(value);
    return EncodeNested(raw, outer, nested.message.get(), item.nestedType);
  }
  case NDTObjectOrNull: {
    const auto &nested = *static_cast<const NetworkNestedMessage *>(value);
    if (!raw.WriteBool(bool(nested.message), c)) return false;
    return !nested.message || EncodeNested(raw, outer, nested.message.get(), item.nestedType);
  }
  case NDTObjectArray:
    return NetCodecWriteArray<NetworkNestedMessage>(raw, value, [&](const NetworkNestedMessage &nested) {
      if (!raw.WriteBool(bool(nested.message), c)) return false;
      return !nested.message || EncodeNested(raw, outer, nested.message.get(), item.nestedType);
    });
  case NDTData: return EncodeGeneric(raw, message, *static_cast<const NetworkFormatSpecs *>(value), item);
  default: break;
  }
  LogReportLine("Bad data type %d", int(item.type));
  return false;
}

// ---- decoding ----

bool NetworkComponent::DecodeMessage(NetworkMessage &message, NetworkMessageRaw &raw,
                                     const NetworkMessageFormat &format, int32_t type) {
  if (type >= 4) InitMessageDefaults(message, type);
  return DecodeItems(message, raw, format, type);
}

bool NetworkComponent::DecodeItems(NetworkMessage &message, NetworkMessageRaw &raw,
                                   const NetworkMessageFormat &format, int32_t type) {
  for (int i = 0; i < format.Size(); ++i) {
    const NetworkFormatItem &item = format[i];
    const bool valid = NetCodecValidType(item.type);
    if (!valid)
      LogReportLine("Bad data type %d in message %s, item %s", int(item.type), NetworkMessageTypeName(type).Data(),
                    item.name.Data());
    if (item.member) {
      // The member must lie in the data object after its header.
      void *member = item.member(message);
      const size_t size = valid ? NetworkMemberSize(item.type) : 0;
      const ptrdiff_t offset =
          member ? static_cast<const char *>(member) - reinterpret_cast<const char *>(&message) : -1;
      if (!member || size_t(offset) < sizeof(NetworkMessage) || size_t(offset) + size > message.GetSize()) {
        LogReportLine("Message %s, item %s, offset %d out of range", NetworkMessageTypeName(type).Data(),
                      item.name.Data(), int(offset));
        return false;
      }
      if (!DecodeItem(raw, message, member, item)) return false;
    } else {
      // An item the data class does not carry is read and dropped.
      if (!valid) return false;
      NetworkValue dropped = EmptyNetworkValue(item.type);
      if (!DecodeItem(raw, message, NetCodecValueOf(dropped), item)) return false;
    }
  }
  return true;
}

bool NetworkComponent::DecodeNested(NetworkMessageRaw &raw, const NetworkMessage &outer,
                                    NetworkNestedMessage &nested, int32_t nestedType) {
  if (_decodeDepth >= NetworkNestingLimit) return false;
  const NetworkMessageFormat *format = GetFormat(nestedType);
  if (!format) return false;
  std::unique_ptr<NetworkMessage> message = CreateMessage(nestedType);
  if (!message) return false;
  message->time = outer.time;
  ++_decodeDepth;
  const bool ok = DecodeItems(*message, raw, *format, nestedType);
  --_decodeDepth;
  if (!ok) return false;
  nested.type = nestedType;
  nested.message = std::shared_ptr<NetworkMessage>(message.release());
  return true;
}

bool NetworkComponent::DecodeGeneric(NetworkMessageRaw &raw, NetworkMessage &message, NetworkFormatSpecs &value,
                                     const NetworkFormatItem &item) {
  uint32_t type = 0, compression = 0;
  if (!raw.ReadUnsignedGroups(type) || !raw.ReadUnsignedGroups(compression)) return false;
  // Codes outside the tables cannot be read on.
  if (type >= uint32_t(NetworkDataTypeCount) || compression > uint32_t(NCTMatrixOrientation)) return false;
  value.DestroyValue();
  value.type = int32_t(type);
  value.compression = int32_t(compression);
  if (type == uint32_t(NDTData)) {
    FailedCheck(NetworkComponentCheckFile, NetworkGenericCheckLine, "Unsupported");
    return true;
  }
  if (!value.CreateValue()) return false;
  if (NetCodecObjectType(int32_t(type))) {
    uint32_t nestedType = 0;
    if (!raw.ReadUnsignedGroups(nestedType)) return false;
    *std::get_if<int32_t>(value.GetValue()) = int32_t(nestedType);
    return true;
  }
  NetworkFormatItem inner;
  inner.name = item.name;
  inner.type = NetworkDataType(type);
  inner.compression = NetworkCompressionType(compression);
  return DecodeItem(raw, message, NetCodecValueOf(*value.GetValue()), inner);
}

bool NetworkComponent::DecodeItem(NetworkMessageRaw &raw, NetworkMessage &message, void *value,
                                  const NetworkFormatItem &item) {
  const int32_t c = item.compression;
  switch (item.type) {
  case NDTBool: return NetCodecReadSingle<bool>(raw, message, value, item, &NetworkMessageRaw::ReadBool);
  case NDTInteger: return NetCodecReadSingle<int32_t>(raw, message, value, item, &NetworkMessageRaw::ReadInt);
  case NDTInt64: return NetCodecReadSingle<int64_t>(raw, message, value, item, &NetworkMessageRaw::ReadInt64);
  case NDTFloat: return NetCodecReadSingle<float>(raw, message, value, item, &NetworkMessageRaw::ReadFloat);
  case NDTString: return NetCodecReadSingle<RString>(raw, message, value, item, &NetworkMessageRaw::ReadString);
  case NDTTime: return NetCodecReadSingle<Time>(raw, message, value, item, &NetworkMessageRaw::ReadTime);
  case NDTVector: return NetCodecReadSingle<Vector3P>(raw, message, value, item, &NetworkMessageRaw::ReadVector);
  case NDTMatrix: return NetCodecReadSingle<Matrix3P>(raw, message, value, item, &NetworkMessageRaw::ReadMatrix);
  case NDTRef: return NetCodecReadSingle<NetworkId>(raw, message, value, item, &NetworkMessageRaw::ReadNetworkId);
  case NDTMatrixRaw:
    return NetCodecReadSingle<NetworkMatrixRaw>(raw, message, value, item, &NetworkMessageRaw::ReadMatrixRaw);
  case NDTLocalizedString:
    return NetCodecReadSingle<LocalizedString>(raw, message, value, item, &NetworkMessageRaw::ReadLocalizedString);
  case NDTRawData:
    return NetCodecReadArray<uint8_t>(raw, value,
                                      [&](uint8_t &b) { return NetCodecRawByteCode(c) && raw.ReadBytes(&b, 1); });
  case NDTBoolArray: return NetCodecReadArray<bool>(raw, value, c, &NetworkMessageRaw::ReadBool);
  case NDTIntArray: return NetCodecReadArray<int>(raw, value, c, &NetworkMessageRaw::ReadInt);
  case NDTFloatArray: return NetCodecReadArray<float>(raw, value, c, &NetworkMessageRaw::ReadFloat);
  case NDTStringArray: return NetCodecReadArray<RString>(raw, value, c, &NetworkMessageRaw::ReadString);
  case NDTSentence:
    return NetCodecReadArray<SentenceWord>(raw, value, [&](SentenceWord &v) {
      const bool word = raw.ReadString(v.word, c);
      return raw.ReadFloat(v.pause, c) && word;
    });
  case NDTRefArray: return NetCodecReadArray<NetworkId>(raw, value, c, &NetworkMessageRaw::ReadNetworkId);
  case NDTInt64Array: return NetCodecReadArray<int64_t>(raw, value, c, &NetworkMessageRaw::ReadInt64);
  case NDTRecord16Array:
    return NetCodecReadArray<NetworkRecord16>(raw, value, c, &NetworkMessageRaw::ReadRecord16);
  case NDTLocalizedStringArray:
    return NetCodecReadArray<LocalizedString>(raw, value, c, &NetworkMessageRaw::ReadLocalizedString);
  case NDTObject: return DecodeNested(raw, message, *static_cast<NetworkNestedMessage *>(value), item.nestedType);
  case NDTObjectOrNull: {
    bool present = false;
    if (!raw.ReadBool(present, c)) return false;
    // An absent message leaves the member as it was.
    return !present || DecodeNested(raw, message, *static_cast<NetworkNestedMessage *>(value), item.nestedType);
  }
  case NDTObjectArray: {
    int count = 0;
    if (!NetCodecReadCount(raw, count)) return false;
    auto &array = *static_cast<AutoArray<NetworkNestedMessage> *>(value);
    array.Resize(count);
    for (int i = 0; i < count; ++i) {
      bool present = false;
      array[i] = NetworkNestedMessage{item.nestedType, nullptr};
      if (!raw.ReadBool(present, c)) return false;
      if (present && !DecodeNested(raw, message, array[i], item.nestedType)) return false;
    }
    return true;
  }
  case NDTData: return DecodeGeneric(raw, message, *static_cast<NetworkFormatSpecs *>(value), item);
  default: break;
  }
  return false;
}

// ---- copy and size ----

void NetworkComponent::CopyMessage(NetworkMessage &destination, const NetworkMessage &source,
                                   const NetworkMessageFormat &format) {
  destination.time = source.time;
  destination.encodedSize = source.encodedSize;
  auto &from = const_cast<NetworkMessage &>(source);
  // A nested message copies into a new object of its type; a null one
  // stays null.
  const auto copyNested = [this](NetworkNestedMessage &to, const NetworkNestedMessage &nested) {
    to = NetworkNestedMessage{nested.type, nullptr};
    if (!nested.message) return;
    std::unique_ptr<NetworkMessage> copy = CreateMessage(nested.type);
    const NetworkMessageFormat *inner = GetFormat(nested.type);
    if (!copy || !inner) return;
    CopyMessage(*copy, *nested.message, *inner);
    to.message = std::shared_ptr<NetworkMessage>(copy.release());
  };
  for (int i = 0; i < format.Size(); ++i) {
    const NetworkFormatItem &item = format[i];
    if (!item.member || !NetCodecValidType(item.type)) continue;
    void *to = item.member(destination);
    const void *value = item.member(from);
    if (!to || !value) continue;
    switch (item.type) {
    case NDTObject:
    case NDTObjectOrNull:
      copyNested(*static_cast<NetworkNestedMessage *>(to), *static_cast<const NetworkNestedMessage *>(value));
      break;
    case NDTObjectArray: {
      const auto &elements = *static_cast<const AutoArray<NetworkNestedMessage> *>(value);
      auto &copies = *static_cast<AutoArray<NetworkNestedMessage> *>(to);
      copies.Resize(elements.Size());
      for (int k = 0; k < elements.Size(); ++k) copyNested(copies[k], elements[k]);
      break;
    }
    default:
      std::visit(
          [to, value](const auto &kind) {
            using T = std::decay_t<decltype(kind)>;
            *static_cast<T *>(to) = *static_cast<const T *>(value);
          },
          EmptyNetworkValue(item.type));
      break;
    }
  }
}

int NetworkComponent::CalculateMessageSize(const NetworkMessage &message, int32_t type) {
  if (type == NMTMessages) FailedAssertion(NetworkComponentCheckFile, NetworkSizeCheckLine, "type != NMTMessages");
  const NetworkMessageFormat *format = GetFormat(type);
  if (!format) return -1;
  NetworkMessageRaw raw;
  WriteMessage(raw, const_cast<NetworkMessage &>(message), type, *format);
  return raw.GetSize();
}

// ---- sending ----

int32_t NetworkComponent::SendRawMsg(int32_t to, NetworkMessageRaw &raw, int32_t flags, int level) {
  FreezeWatchdog *watchdog = GFreezeWatchdog.load();
  if (watchdog) watchdog->Suspend();
  int32_t id = -1;
  const bool sent = SendMsg(to, raw, id, flags);
  ADD_COUNTER(netSN, 1);
  ADD_COUNTER(netSS, raw.GetSize());
  if (watchdog) watchdog->Resume();
  if (level >= 2)
    NetworkLog("  result = %x, message ID = %x, size = %d", sent ? 1u : 0u, unsigned(id), raw.GetSize());
  if (sent) return id;
  const char *name = FindPlayerName(to);
  LogErrorLine("Message not sent - error %x, message ID = %x, to %d (%s)", 0u, unsigned(id), int(to),
               name ? name : "<no>");
  return -1;
}

int32_t NetworkComponent::SendNetworkMessage(int32_t to, NetworkMessage *message, int32_t type, int32_t flags) {
  if (!message) return -1;
  const bool queued =
      flags & NMFGuaranteed ? EnqueueMsg(to, message, type) : EnqueueMsgNonGuaranteed(to, message, type);
  return queued ? 1 : -1;
}

// ---- objects to messages and back ----

int32_t NetworkComponent::SendObjectMessage(int32_t to, NetworkSimpleObject *object, int32_t flags) {
  if (!object) return -1;
  const int32_t type = object->GetNMType(NMCCreate);
  const Ref<NetworkMessage> message(CreateMessage(type).release());
  if (!message) return -1;
  message->time = CurrentTimeMs();
  NetworkMessageContext context(message, GetFormat(type), NMCUpdateGeneric, true);
  context.SetComponent(this);
  if (object->TransferMsg(context) != TMOK) return -1;
  return SendNetworkMessage(to, message, type, flags);
}

NetworkComponent::ReceiveResult NetworkComponent::ReceiveOne(int32_t from, NetworkMessageRaw &raw, int32_t type,
                                                             int32_t time) {
  const NetworkMessageFormat *format = GetFormat(type);
  if (!format) return ReceiveResult::NoFormat;
  const Ref<NetworkMessage> message(CreateMessage(type).release());
  // A type without a data class (a reserved code) has no items to read.
  if (!message) return ReceiveResult::Read;
  message->time = time;
  if (!DecodeMessage(*message, raw, *format, type)) return ReceiveResult::Broken;
  OnMessage(from, message, type);
  return ReceiveResult::Read;
}

void NetworkComponent::ReceiveRawMessage(int32_t from, NetworkMessageRaw &raw) {
  uint32_t type = 0;
  int32_t time = 0;
  if (raw.ReadUnsignedGroups(type) && raw.ReadBytes(&time, 4)) {
    ReceiveResult result = ReceiveResult::Read;
    if (type == NMTMessages) {
      // The count is the peer's: the bundle ends at the first member that
      // cannot be read, as the position is then inside it.
      uint32_t count = 0;
      if (raw.ReadUnsignedGroups(count)) {
        for (uint32_t i = 0; i < count && result == ReceiveResult::Read; ++i) {
          uint32_t member = 0;
          if (!raw.ReadUnsignedGroups(member) || member > uint32_t(INT32_MAX)) break;
          result = ReceiveOne(from, raw, int32_t(member), time);
        }
      }
    } else if (type <= uint32_t(INT32_MAX)) {
      result = ReceiveOne(from, raw, int32_t(type), time);
    }
    // A type without a format drops the rest silently.
    if (result == ReceiveResult::NoFormat) return;
  }
  if (raw.GetPos() != raw.GetSize())
    NetworkLog("Message %s - read %d / %d of source message", NetworkMessageTypeName(int32_t(type)).Data(),
               raw.GetPos(), raw.GetSize());
}

void NetworkComponent::DeferMessage(int32_t from, NetworkMessage *message, int32_t type) {
  _deferred.Add(NetworkDeferredMessage{from, type, Ref<NetworkMessage>(message)});
}

void NetworkComponent::DispatchQueuedMessages() {
  // The handler may defer more messages, which moves the queue's storage:
  // each entry is taken by value, and the count is read anew.
  for (int i = 0; i < _deferred.Size(); ++i) {
    const NetworkDeferredMessage entry = _deferred[i];
    OnMessage(entry.from, entry.message, entry.type);
  }
  _deferred.Clear();
}

void NetworkComponent::NetworkLog(const char *format, ...) {
  if (_logTimePending) {
    _logTimePending = false;
    LogDebugLine("Network simulation, time = %.3f", double(Glob().time) * 0.001);
  }
  va_list args;
  va_start(args, format);
  LogDebugLineV(format, args);
  va_end(args);
}

// ---- the transfer context's endpoint ----

int32_t NetworkMessageContext::CurrentTimeMs() const {
  return _component ? _component->CurrentTimeMs() : Glob().uiTime;
}

const NetworkMessageFormat *NetworkMessageContext::FormatOf(int32_t type) const {
  return _component ? _component->GetFormat(type) : GetNetworkMessageFormat(type);
}

std::unique_ptr<NetworkMessage> NetworkMessageContext::CreateMessageOf(int32_t type) const {
  return _component ? _component->CreateMessage(type) : CreateNetworkMessage(type);
}

NetworkObject *NetworkMessageContext::FindObject(const NetworkId &id) const {
  return _component ? _component->GetObject(id) : nullptr;
}

TMError NetworkMessageContext::MakeNested(int32_t type, NetworkNestedMessage &nested,
                                          const NetworkMessageFormat *&format) const {
  nested.type = type;
  nested.message = CreateMessageOf(type);
  format = FormatOf(type);
  return nested.message && format ? TMOK : TMBadMessage;
}

AIBrain *NetworkMessageContext::FindBrain(const NetworkId &id) const {
  return _component ? _component->GetBrain(id) : nullptr;
}

TMError NetworkMessageContext::TransferRefArray(const char *name, RefArray<NetworkObject> &targets) {
  // The ids are written and read in the data object's own array.
  AutoArray<NetworkId> *ids = nullptr;
  if (const TMError e = Find(name, ids); e != TMOK) return e;
  if (_sending) {
    ids->Resize(targets.Size());
    for (int i = 0; i < targets.Size(); ++i) (*ids)[i] = NetworkSentRefId(targets[i].GetRef());
    return TMOK;
  }
  // The count is the peer's; the decoder bounded it by the bytes received.
  targets.Resize(ids->Size());
  for (int i = 0; i < ids->Size(); ++i) targets[i] = ReceivedTarget<NetworkObject>((*ids)[i]);
  return TMOK;
}

// ---- listing ----

namespace {

// One line per element of an array item, through the element's text.
template <class T, class Line>
void NetDumpElements(const void *value, const std::string &indent, Line line) {
  const auto &array = *static_cast<const AutoArray<T> *>(value);
  for (int i = 0; i < array.Size(); ++i) line(indent.c_str(), i, array[i]);
}

} // namespace

void NetworkMessageContext::DumpMessage(const NetworkMessageFormat &format, int level, const char *indent) const {
  if (!_message) return;
  const std::string in = indent ? indent : "";
  LogDebugLine("%sid (time = %.3f)", in.c_str(), double(_message->time) * 0.001);
  if (level <= 2) return;
  // A nested message listed with the endpoint's format of its type.
  const auto nested = [this, level](const NetworkNestedMessage &inner, const std::string &deeper) {
    const NetworkMessageFormat *innerFormat =
        _component ? _component->GetFormat(inner.type) : GetNetworkMessageFormat(inner.type);
    if (!inner.message || !innerFormat) return;
    NetworkMessageContext context(inner.message.get(), innerFormat, _class, _sending);
    context.SetComponent(_component);
    context.DumpMessage(*innerFormat, level, deeper.c_str());
  };
  const std::string tab = in + "\t";
  for (int i = 0; i < format.Size(); ++i) {
    const NetworkFormatItem &item = format[i];
    const void *value = item.member ? item.member(*_message) : nullptr;
    if (!value) continue;
    const char *name = item.name.Data();
    const unsigned offset =
        unsigned(static_cast<const char *>(value) - reinterpret_cast<const char *>(_message));
    const char *at = in.c_str();
    switch (item.type) {
    case NDTBool:
      LogDebugLine("%s%s(0x%x) = %s", at, name, offset, *static_cast<const bool *>(value) ? "true" : "false");
      break;
    case NDTInteger:
      LogDebugLine("%s%s(0x%x) = %d", at, name, offset, int(*static_cast<const int32_t *>(value)));
      break;
    case NDTInt64:
      LogDebugLine("%s%s(0x%x) = %lld", at, name, offset, (long long)*static_cast<const int64_t *>(value));
      break;
    case NDTFloat: LogDebugLine("%s%s(0x%x) = %f", at, name, offset, double(*static_cast<const float *>(value))); break;
    case NDTString:
      LogDebugLine("%s%s(0x%x) = %s", at, name, offset, static_cast<const RString *>(value)->Data());
      break;
    case NDTRawData: {
      const auto &bytes = *static_cast<const AutoArray<uint8_t> *>(value);
      LogDebugLine("%s%s(0x%x) = %x, size %d", at, name, offset, unsigned(reinterpret_cast<uintptr_t>(bytes.Data())),
                   bytes.Size());
      break;
    }
    case NDTTime:
      LogDebugLine("%s%s(0x%x) = %.3f", at, name, offset, double(static_cast<const Time *>(value)->Ms()) * 0.001);
      break;
    case NDTVector: {
      const auto &v = *static_cast<const Vector3P *>(value);
      LogDebugLine("%s%s(0x%x) = {%f, %f, %f}", at, name, offset, double(v.X()), double(v.Y()), double(v.Z()));
      break;
    }
    case NDTMatrix: {
      const auto &m = *static_cast<const Matrix3P *>(value);
      LogDebugLine("%s%s(0x%x) = ", at, name, offset);
      for (int r = 0; r < 3; ++r)
        LogDebugLine("%s\t%f, %f, %f", at, double(m.Get(r, 0)), double(m.Get(r, 1)), double(m.Get(r, 2)));
      break;
    }
    case NDTBoolArray:
      LogDebugLine("%s%s(0x%x):", at, name, offset);
      NetDumpElements<bool>(value, in, [](const char *s, int k, bool v) {
        LogDebugLine("%s\tItem %d = %s", s, k, v ? "true" : "false");
      });
      break;
    case NDTIntArray:
      LogDebugLine("%s%s(0x%x):", at, name, offset);
      NetDumpElements<int>(value, in, [](const char *s, int k, int v) { LogDebugLine("%s\tItem %d = %d", s, k, v); });
      break;
    case NDTFloatArray:
      LogDebugLine("%s%s(0x%x):", at, name, offset);
      NetDumpElements<float>(value, in,
                             [](const char *s, int k, float v) { LogDebugLine("%s\tItem %d = %f", s, k, double(v)); });
      break;
    case NDTStringArray:
      LogDebugLine("%s%s(0x%x):", at, name, offset);
      NetDumpElements<RString>(value, in, [](const char *s, int k, const RString &v) {
        LogDebugLine("%s\tItem %d = %s", s, k, v.Data());
      });
      break;
    case NDTInt64Array:
      LogDebugLine("%s%s(0x%x):", at, name, offset);
      NetDumpElements<int64_t>(value, in, [](const char *s, int k, int64_t v) {
        LogDebugLine("%s\tItem %d = %lld", s, k, (long long)v);
      });
      break;
    case NDTSentence:
      LogDebugLine("%s%s(0x%x):", at, name, offset);
      NetDumpElements<SentenceWord>(value, in, [](const char *s, int k, const SentenceWord &v) {
        LogDebugLine("%s\tItem %d = %s, %.3f", s, k, v.word.Data(), double(v.pause));
      });
      break;
    case NDTObject:
      LogDebugLine("%s%s(0x%x):", at, name, offset);
      nested(*static_cast<const NetworkNestedMessage *>(value), tab);
      break;
    case NDTObjectArray: {
      LogDebugLine("%s%s(0x%x):", at, name, offset);
      const auto &elements = *static_cast<const AutoArray<NetworkNestedMessage> *>(value);
      for (int k = 0; k < elements.Size(); ++k) {
        if (!elements[k].message) continue;
        LogDebugLine("%s\tItem %d:", at, k);
        nested(elements[k], tab + "\t");
      }
      break;
    }
    case NDTObjectOrNull: {
      LogDebugLine("%s%s(0x%x):", at, name, offset);
      const auto &inner = *static_cast<const NetworkNestedMessage *>(value);
      if (inner.message)
        nested(inner, tab);
      else
        LogDebugLine("%s%s", tab.c_str(), "NULL");
      break;
    }
    case NDTRef: {
      const auto &id = *static_cast<const NetworkId *>(value);
      LogDebugLine("%s%s(0x%x) = %d:%d", at, name, offset, int(id.creator), int(id.id));
      break;
    }
    case NDTRefArray:
      LogDebugLine("%s%s(0x%x):", at, name, offset);
      NetDumpElements<NetworkId>(value, in, [](const char *s, int k, const NetworkId &v) {
        LogDebugLine("%s\tItem %d = %d:%d", s, k, int(v.creator), int(v.id));
      });
      break;
    case NDTData: LogDebugLine("%s%s(0x%x) = <generic data>", at, name, offset); break;
    case NDTMatrixRaw:
    case NDTRecord16Array: LogDebugLine("%s%s(0x%x)", at, name, offset); break;
    case NDTLocalizedString: {
      const auto &text = *static_cast<const LocalizedString *>(value);
      LogDebugLine("%s%s(0x%x) = %d:%s", at, name, offset, int(text.kind), text.text.Data());
      break;
    }
    case NDTLocalizedStringArray:
      LogDebugLine("%s%s(0x%x):", at, name, offset);
      NetDumpElements<LocalizedString>(value, in, [](const char *s, int k, const LocalizedString &v) {
        LogDebugLine("%s\tItem %d = %s", s, k, v.GetLocalizedValue().Data());
      });
      break;
    default: LogReportLine("Bad data type %d", int(item.type)); break;
    }
  }
}

// ---- players and roles ----

const PlayerIdentity *NetworkComponent::FindIdentity(int32_t player) const {
  for (const PlayerIdentity &identity : _identities)
    if (identity.player == player) return &identity;
  return nullptr;
}

const PlayerRole *NetworkComponent::FindPlayerRole(int32_t player) const {
  for (const PlayerRole &role : _roles)
    if (role.player == player) return &role;
  return nullptr;
}

const PlayerRole *NetworkComponent::GetRole(int index) const {
  return index >= 0 && index < _roles.Size() ? &_roles[index] : nullptr;
}

bool NetworkComponent::IsOfDataClass(const NetworkMessage *message, int32_t type) {
  if (!message) return false;
  if (message->GetNMType() == type) return true;
  if (type < 0 || type >= NMTN) return false;
  // The class of each type, learned on first use.
  static const std::type_info *classes[NMTN] = {};
  if (!classes[type])
    if (const std::unique_ptr<NetworkMessage> made = CreateNetworkMessage(type)) {
      const NetworkMessage &object = *made;
      classes[type] = &typeid(object);
    }
  return classes[type] && *classes[type] == typeid(*message);
}
