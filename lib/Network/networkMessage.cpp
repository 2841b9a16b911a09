#include "lib/Network/networkMessage.hpp"

#include <cmath>
#include <cstring>

#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Framework/appFrame.hpp"

namespace {

// The empty value of the alternative at the index (a zero vector, an
// identity matrix).
NetworkValue EmptyNetworkValue(NetworkDataType type) {
  switch (type) {
  case NDTBool: return false;
  case NDTInteger: return int32_t(0);
  case NDTFloat: return 0.0f;
  case NDTString: return RString();
  case NDTIntArray: return AutoArray<int>();
  case NDTFloatArray: return AutoArray<float>();
  case NDTVector: return VZero;
  case NDTMatrix: return M3Identity;
  case NDTRef: return NetworkId{};
  case NDTObject:
  case NDTObjectOrNull: return NetworkNestedMessage{};
  case NDTStringArray: return AutoArray<RString>();
  case NDTObjectArray: return AutoArray<NetworkNestedMessage>();
  case NDTRefArray: return AutoArray<NetworkId>();
  case NDTBoolArray: return AutoArray<bool>();
  }
  return int32_t(0);
}

// Writes the value into the member the pointer addresses (of the value's
// alternative).
void StoreNetworkValue(void *member, const NetworkValue &value) {
  std::visit([member](const auto &v) { *static_cast<std::decay_t<decltype(v)> *>(member) = v; }, value);
}

} // namespace

int NetworkMessageFormat::Add(const char *name, NetworkDataType type, NetworkCompressionType compression,
                              const NetworkValue &def, int32_t errorType, float errorCoef) {
  NetworkFormatItem item;
  item.name = RString(name);
  item.type = type;
  item.compression = compression;
  if (type == NDTObjectArray && std::holds_alternative<NetworkNestedMessage>(def)) {
    item.nestedType = std::get<NetworkNestedMessage>(def).type;
    item.defaultValue = EmptyNetworkValue(type);
  } else if (def.index() == NetworkValueIndex(type)) {
    item.defaultValue = def;
    if (const auto *nested = std::get_if<NetworkNestedMessage>(&def)) item.nestedType = nested->type;
  } else {
    LogErrorLine("Network item %s: default of another type", name);
    item.defaultValue = EmptyNetworkValue(type);
  }
  item.errorType = errorType;
  item.errorCoef = errorCoef;
  _items.Add(item);
  return _items.Size() - 1;
}

int NetworkMessageFormat::FindItem(const char *name) const {
  for (int i = 0; i < _items.Size(); ++i)
    if (std::strcmp(_items[i].name.Data(), name) == 0) return i;
  return -1;
}

bool NetworkMessageFormat::CanBind(int index, const char *name, size_t valueIndex) const {
  if (index < 0) {
    LogErrorLine("Network item %s not in the format", name);
    return false;
  }
  if (NetworkValueIndex(_items[index].type) != valueIndex) {
    LogErrorLine("Network item %s bound to a member of another type", name);
    return false;
  }
  return true;
}

void NetworkMessageFormat::ApplyDefaults(NetworkMessage &message) const {
  for (int i = 0; i < _items.Size(); ++i) {
    const NetworkFormatItem &item = _items[i];
    if (!item.member) continue;
    if (void *member = item.member(message)) StoreNetworkValue(member, item.defaultValue);
  }
}

void NetworkMessageNetworkObject::CreateFormat(NetworkMessageFormat &format) {
  format.Add("objectCreator", NDTInteger, NCTDefault, int32_t(0));
  format.Add("objectId", NDTInteger, NCTDefault, int32_t(0));
  format.Add("objectPosition", NDTVector, NCTNone, VZero);
  format.Add("guaranteed", NDTBool, NCTNone, false);
}

void NetworkMessageNetworkObject::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("objectCreator", &NetworkMessageNetworkObject::objectCreator);
  format.SetItemOffset("objectId", &NetworkMessageNetworkObject::objectId);
  format.SetItemOffset("objectPosition", &NetworkMessageNetworkObject::objectPosition);
  format.SetItemOffset("guaranteed", &NetworkMessageNetworkObject::guaranteed);
}

float NetworkArrayDifference(const AutoArray<float> &a, const AutoArray<float> &b) {
  const int common = a.Size() < b.Size() ? a.Size() : b.Size();
  float sum = 0.0f;
  for (int i = 0; i < common; ++i) sum += std::fabs(a[i] - b[i]);
  return sum + float(a.Size() > b.Size() ? a.Size() - b.Size() : b.Size() - a.Size());
}

bool IsUpdateTransport(int32_t type) {
  static constexpr int32_t TransportUpdates[] = {94, 97, 98, 101, 103, 105, 107, 108, 112, 236};
  for (int32_t update : TransportUpdates)
    if (update == type) return true;
  return false;
}

namespace {

// One bound item of a message through the archive, by its data type.
LSError SerializeNetworkItem(ParamArchive &ar, const NetworkFormatItem &item, void *member) {
  static_assert(std::is_same_v<int, int32_t>, "the archive's arrays hold 32-bit integers");
  const char *name = item.name.Data();
  switch (item.type) {
  case NDTBool: return ar.Serialize(name, *static_cast<bool *>(member), 1);
  case NDTInteger: return ar.Serialize(name, *static_cast<int32_t *>(member), 1);
  case NDTFloat: return ar.Serialize(name, *static_cast<float *>(member), 1);
  case NDTString: return ar.Serialize(name, *static_cast<RString *>(member), 1);
  case NDTIntArray: return ar.SerializeArray(name, *static_cast<AutoArray<int32_t> *>(member), 1);
  case NDTFloatArray: return ar.SerializeArray(name, *static_cast<AutoArray<float> *>(member), 1);
  case NDTVector: return Serialize(ar, name, *static_cast<Vector3P *>(member), 1);
  case NDTStringArray: return ar.SerializeArray(name, *static_cast<AutoArray<RString> *>(member), 1);
  case NDTMatrix:
  case NDTObject:
  case NDTRef:
  case NDTObjectArray:
  case NDTObjectOrNull:
  case NDTRefArray:
  case NDTBoolArray: break;
  }
  ar.OnError(LSStructure, name);
  return LSStructure;
}

} // namespace

LSError SerializeNetworkMessageData(ParamArchive &ar, int32_t type, NetworkMessage &message) {
  const NetworkMessageFormat *format = GetNetworkMessageFormat(type);
  if (!format) {
    ar.OnError(LSStructure, "type");
    return LSStructure;
  }
  if (!message.CanBeSaved()) {
    LogErrorLine("%s", NetworkMessageNotSerializable);
    ar.OnError(LSStructure, "type");
    LogReportLine("Message type %d cannot be saved", int(type));
    return LSStructure;
  }
  if (ar.IsSaving()) PAR_CHECK(ar.Serialize("type", type, 1));
  ParamArchive body;
  if (!ar.OpenSubclass("MsgBody", body)) {
    ar.OnError(ar.NoEntryError(), "MsgBody");
    return ar.NoEntryError();
  }
  for (int i = 0; i < format->Size(); ++i) {
    const NetworkFormatItem &item = (*format)[i];
    void *member = item.member ? item.member(message) : nullptr;
    if (!member) continue;
    if (const LSError result = SerializeNetworkItem(body, item, member); result != LSOK) {
      ReportFailedStatement("SerializeNetworkItem(body, item, member)");
      return result;
    }
  }
  ar.CloseSubclass(body);
  return LSOK;
}
