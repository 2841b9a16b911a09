/*
 * Defines the typed values that network messages are made of, the formats that describe a message
 * item by item, and the measure of how far two messages of one kind lie apart. A format is first
 * filled by Add, as CreateFormat does, and then bound to the fields of a message class, as
 * BindMembers does; after that, ApplyDefaults and the error functions reach the fields through
 * each item's member accessor. The rule for comparing an item is picked once in Add and run later
 * by NetworkFormatError. Fields are handled as untyped pointers, so everything rests on the item's
 * type matching the C++ type of the field.
 */
#include "lib/Network/networkMessage.hpp"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"

namespace {

// The source position of the checks of the specs' typed access.
constexpr const char *NetworkSpecsCheckFile = "Lib/Network/networkMsg";
constexpr int NetworkSpecsTypeCheckLine = 1220;
constexpr int NetworkSpecsValueCheckLine = 1262;

} // namespace

// Besides supplying a zero or empty value, this fixes which C++ type stands for each data type:
// NetworkMemberSize, CreateValue and the item defaults all build on the alternative chosen here.
// The explicit casts matter, since int32_t(0) and int64_t(0) select different alternatives. A type
// not listed yields an int32_t zero, not an error.
NetworkValue EmptyNetworkValue(int32_t type) {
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
  case NDTInt64: return int64_t(0);
  case NDTRawData: return AutoArray<uint8_t>();
  case NDTTime: return Time();
  case NDTSentence: return AutoArray<SentenceWord>();
  case NDTData: return NetworkFormatSpecs();
  case NDTInt64Array: return AutoArray<int64_t>();
  case NDTMatrixRaw: return NetworkMatrixRaw{};
  case NDTRecord16Array: return AutoArray<NetworkRecord16>();
  case NDTLocalizedString: return LocalizedString();
  case NDTLocalizedStringArray: return AutoArray<LocalizedString>();
  default: break;
  }
  return int32_t(0);
}

// Gives the size of the C++ object, not of the data sent: for an array type it is the size of the
// AutoArray itself, however many elements it holds. The range check comes first because
// EmptyNetworkValue answers an unknown type with an int32_t, which would be reported as 4 bytes
// instead of 0.
size_t NetworkMemberSize(int32_t type) {
  if (type < 0 || type >= NetworkDataTypeCount) return 0;
  return std::visit([](const auto &v) { return sizeof(v); }, EmptyNetworkValue(type));
}

namespace {

// Writes the value into the member the pointer addresses (of the value's
// alternative).
void StoreNetworkValue(void *member, const NetworkValue &value) {
  std::visit([member](const auto &v) { *static_cast<std::decay_t<decltype(v)> *>(member) = v; }, value);
}

// Whether specs of the type have a default storage: every data type but
// the generic value.
bool NetworkSpecsStorable(int32_t type) { return type >= 0 && type < NetworkDataTypeCount && type != NDTData; }

bool IsNestedMessageType(int32_t type) { return type == NDTObject || type == NDTObjectArray || type == NDTObjectOrNull; }

} // namespace

NetworkFormatSpecs::NetworkFormatSpecs() = default;
NetworkFormatSpecs::NetworkFormatSpecs(int32_t t, int32_t c) : type(t), compression(c) {}
NetworkFormatSpecs::NetworkFormatSpecs(const NetworkFormatSpecs &other) { Copy(other); }
NetworkFormatSpecs::~NetworkFormatSpecs() = default;

// Without the self-assignment test, DestroyValue would throw the value away before Copy could read
// it.
NetworkFormatSpecs &NetworkFormatSpecs::operator=(const NetworkFormatSpecs &other) {
  if (this == &other) return *this;
  DestroyValue();
  Copy(other);
  return *this;
}

// Drops the old value before checking the type, so after a failure the specs hold no value at all
// and not one left from an earlier type.
bool NetworkFormatSpecs::CreateValue() {
  _value.reset();
  if (!NetworkSpecsStorable(type)) {
    FailedCheck(NetworkSpecsCheckFile, NetworkSpecsValueCheckLine, "Unsupported type");
    return false;
  }
  _value = std::make_unique<NetworkValueBox>();
  // The three nested message types keep a single int32_t here, not a nested message. That is the
  // number GetObjectType hands out.
  if (IsNestedMessageType(type))
    _value->value = int32_t(0);
  else
    _value->value = EmptyNetworkValue(type);
  return true;
}

void NetworkFormatSpecs::Copy(const NetworkFormatSpecs &source) {
  // The type has to be set before CreateValue runs, because CreateValue picks the storage from it.
  // A source that has a type but no value still gives the copy a default value. For example,
  // copying specs built with NDTInteger alone yields specs holding 0.
  type = source.type;
  compression = source.compression;
  _value.reset();
  // Fresh specs (type -1) copy as fresh specs, without a report.
  if (type == -1 && !source._value) return;
  if (!CreateValue() || !source._value) return;
  _value->value = source._value->value;
}

void NetworkFormatSpecs::DestroyValue() { _value.reset(); }

NetworkValue *NetworkFormatSpecs::GetValue() { return _value ? &_value->value : nullptr; }
const NetworkValue *NetworkFormatSpecs::GetValue() const { return _value ? &_value->value : nullptr; }

template <class T>
T *NetworkFormatSpecs::Typed(int32_t wanted) {
  const bool nested = wanted == NDTObject && IsNestedMessageType(type);
  if (type != wanted && !nested) {
    FailedCheck(NetworkSpecsCheckFile, NetworkSpecsTypeCheckLine, "Unexpected type");
    return nullptr;
  }
  return _value ? std::get_if<T>(&_value->value) : nullptr;
}

// The getters return pointers into the stored value, which lets a caller change it in place. Such
// a pointer dies with the next CreateValue, DestroyValue or assignment to the specs.
bool *NetworkFormatSpecs::GetBool() { return Typed<bool>(NDTBool); }
int32_t *NetworkFormatSpecs::GetInt() { return Typed<int32_t>(NDTInteger); }
int64_t *NetworkFormatSpecs::GetInt64() { return Typed<int64_t>(NDTInt64); }
float *NetworkFormatSpecs::GetFloat() { return Typed<float>(NDTFloat); }
RString *NetworkFormatSpecs::GetString() { return Typed<RString>(NDTString); }
AutoArray<uint8_t> *NetworkFormatSpecs::GetRawData() { return Typed<AutoArray<uint8_t>>(NDTRawData); }
Time *NetworkFormatSpecs::GetTime() { return Typed<Time>(NDTTime); }
Vector3P *NetworkFormatSpecs::GetVector() { return Typed<Vector3P>(NDTVector); }
Matrix3P *NetworkFormatSpecs::GetMatrix() { return Typed<Matrix3P>(NDTMatrix); }
AutoArray<bool> *NetworkFormatSpecs::GetBoolArray() { return Typed<AutoArray<bool>>(NDTBoolArray); }
AutoArray<int> *NetworkFormatSpecs::GetIntArray() { return Typed<AutoArray<int>>(NDTIntArray); }
AutoArray<float> *NetworkFormatSpecs::GetFloatArray() { return Typed<AutoArray<float>>(NDTFloatArray); }
AutoArray<RString> *NetworkFormatSpecs::GetStringArray() { return Typed<AutoArray<RString>>(NDTStringArray); }
AutoArray<SentenceWord> *NetworkFormatSpecs::GetSentence() { return Typed<AutoArray<SentenceWord>>(NDTSentence); }
NetworkId *NetworkFormatSpecs::GetNetworkId() { return Typed<NetworkId>(NDTRef); }
AutoArray<NetworkId> *NetworkFormatSpecs::GetRefArray() { return Typed<AutoArray<NetworkId>>(NDTRefArray); }
AutoArray<int64_t> *NetworkFormatSpecs::GetInt64Array() { return Typed<AutoArray<int64_t>>(NDTInt64Array); }
NetworkMatrixRaw *NetworkFormatSpecs::GetMatrixRaw() { return Typed<NetworkMatrixRaw>(NDTMatrixRaw); }
AutoArray<NetworkRecord16> *NetworkFormatSpecs::GetRecord16Array() {
  return Typed<AutoArray<NetworkRecord16>>(NDTRecord16Array);
}
LocalizedString *NetworkFormatSpecs::GetLocalizedString() { return Typed<LocalizedString>(NDTLocalizedString); }
AutoArray<LocalizedString> *NetworkFormatSpecs::GetLocalizedStringArray() {
  return Typed<AutoArray<LocalizedString>>(NDTLocalizedStringArray);
}
int32_t *NetworkFormatSpecs::GetObjectType() { return Typed<int32_t>(NDTObject); }

// Appends one item and returns its index. The description argument is ignored, and a null name
// becomes an empty one. Names are not checked for duplicates, and FindItem would find only the
// first. The item has no default to apply and no field yet; binding comes later.
int NetworkMessageFormat::Add(const char *name, NetworkDataType type, NetworkCompressionType compression,
                              NetworkItemDescription, int32_t errorType, float errorCoef) {
  NetworkFormatItem item;
  item.name = RString(name ? name : "");
  item.type = type;
  item.compression = compression;
  item.defaultValue = EmptyNetworkValue(type);
  item.errorType = errorType;
  item.errorCoef = errorCoef;
  // A pairing of error type and data type without a rule gives null here, and NetworkFormatError
  // then leaves the item out.
  item.errorRule = NetworkErrorRuleOf(errorType, type);
  _items.Add(item);
  const int index = _items.Size() - 1;
  _errors.Add(NetworkFormatErrorInfo{});
  // _errors must run parallel to _items, one entry for each index. If the lengths have drifted
  // apart, this is reported and the entry is made available before the assignment below writes to
  // it.
  if (_errors.Size() - 1 != index) {
    FailedAssertion(NetworkFormatErrorsCheckFile, NetworkFormatErrorsCheckLine, "_errors.Add() == index");
    _errors.Access(index);
  }
  _errors[index] = NetworkFormatErrorInfo{errorType, errorCoef};
  return index;
}

// Adds the item through the other overload and then attaches the default. If the default is of
// another type, as with int32_t(0) for an NDTFloat item, a line is logged and the empty value
// stays, here 0.0f; ApplyDefaults will still write it, because hasDefault is set before the check.
int NetworkMessageFormat::Add(const char *name, NetworkDataType type, NetworkCompressionType compression,
                              const NetworkValue &def, int32_t errorType, float errorCoef) {
  const int index = Add(name, type, compression, NetworkItemDescription(nullptr), errorType, errorCoef);
  NetworkFormatItem &item = _items[index];
  item.hasDefault = true;
  // For an array of messages the default is a single nested message that only tells the type of
  // the elements. The default array itself stays empty.
  if (type == NDTObjectArray && std::holds_alternative<NetworkNestedMessage>(def)) {
    item.nestedType = std::get<NetworkNestedMessage>(def).type;
  } else if (def.index() == NetworkValueIndex(type)) {
    item.defaultValue = def;
    if (const auto *nested = std::get_if<NetworkNestedMessage>(&def)) item.nestedType = nested->type;
  } else {
    LogErrorLine("Network item %s: default of another type", item.name.Data());
  }
  return index;
}

// Searches in order without regard to case and returns -1 when nothing matches. The name must not
// be null, as stricmp reads it directly.
int NetworkMessageFormat::FindItem(const char *name) const {
  for (int i = 0; i < _items.Size(); ++i)
    if (stricmp(_items[i].name.Data(), name) == 0) return i;
  return -1;
}

// A negative index, the not-found answer of FindItem, is refused without a log line, whereas a
// type mismatch is logged. There is no upper check, so the index must come from this same format.
bool NetworkMessageFormat::CanBind(int index, const char *name, size_t valueIndex) const {
  if (index < 0) return false;
  if (NetworkValueIndex(_items[index].type) != valueIndex) {
    LogErrorLine("Network item %s bound to a member of another type", name);
    return false;
  }
  return true;
}

bool NetworkMessageFormat::CopyBinding(int index, const NetworkFormatItem &bound) {
  if (index < 0 || index >= _items.Size()) return false;
  NetworkFormatItem &item = _items[index];
  // Cleared before the checks, so a refused copy leaves the item unbound instead of keeping its
  // earlier accessor. An index out of range returns before this and changes nothing.
  item.member = nullptr;
  if (!bound.IsBound() || bound.type != item.type) return false;
  item.member = bound.member;
  return true;
}

// Both lists are emptied together to keep their indexes parallel for the next Add.
void NetworkMessageFormat::Clear() {
  _items.Clear();
  _errors.Clear();
}

// Writes only to items that are both bound and given an explicit default; an item added with a
// description keeps whatever the message already holds. The message must be of the class the
// accessors were bound for.
void NetworkMessageFormat::ApplyDefaults(NetworkMessage &message) const {
  for (int i = 0; i < _items.Size(); ++i) {
    const NetworkFormatItem &item = _items[i];
    if (!item.member || !item.hasDefault) continue;
    if (void *member = item.member(message)) StoreNetworkValue(member, item.defaultValue);
  }
}

void NetworkMessageNetworkObject::CreateFormat(NetworkMessageFormat &format) {
  format.Add("objectCreator", NDTInteger, NCTSmallUnsigned, int32_t(0));
  format.Add("objectId", NDTInteger, NCTSmallUnsigned, int32_t(0));
  format.Add("objectPosition", NDTVector, NCTVectorPosition, VZero);
  format.Add("guaranteed", NDTBool, NCTNone, false);
}

// Binding goes by name, so it has to follow CreateFormat on the same format, and each string must
// match one used there. A renamed item needs the change in both methods.
void NetworkMessageNetworkObject::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("objectCreator", &NetworkMessageNetworkObject::objectCreator);
  format.SetItemOffset("objectId", &NetworkMessageNetworkObject::objectId);
  format.SetItemOffset("objectPosition", &NetworkMessageNetworkObject::objectPosition);
  format.SetItemOffset("guaranteed", &NetworkMessageNetworkObject::guaranteed);
}

// Each element that only one array has counts as 1, whatever its value. For {1, 2, 5} and {1.5, 2}
// the result is 0.5 + 0 for the shared part plus 1 for the extra element, 1.5 in all.
float NetworkArrayDifference(const AutoArray<float> &a, const AutoArray<float> &b) {
  const int common = a.Size() < b.Size() ? a.Size() : b.Size();
  float sum = 0.0f;
  for (int i = 0; i < common; ++i) sum += std::fabs(a[i] - b[i]);
  return sum + float(a.Size() > b.Size() ? a.Size() - b.Size() : b.Size() - a.Size());
}

namespace {

// Whether two values of an item differ: strings without regard to ASCII
// case, arrays by length and element, everything else by value.
bool NetErrStringsDiffer(const RString &a, const RString &b) { return stricmp(a.Data(), b.Data()) != 0; }

template <class T, class Differ>
bool NetErrArraysDiffer(const void *a, const void *b, Differ differ) {
  const auto &x = *static_cast<const AutoArray<T> *>(a);
  const auto &y = *static_cast<const AutoArray<T> *>(b);
  if (x.Size() != y.Size()) return true;
  for (int i = 0; i < x.Size(); ++i)
    if (differ(x[i], y[i])) return true;
  return false;
}

template <class T>
bool NetErrArraysDiffer(const void *a, const void *b) {
  return NetErrArraysDiffer<T>(a, b, [](const T &x, const T &y) { return !(x == y); });
}

template <class T>
const T &NetErrAs(const void *value) {
  return *static_cast<const T *>(value);
}

// The pointers must address values of the C++ type that belongs to the data type. The cases match
// the NotEqual list in NetworkErrorRuleOf; a type added there but not here would compile and count
// as never different.
bool NetErrDiffer(int32_t type, const void *a, const void *b) {
  switch (type) {
  case NDTBool: return NetErrAs<bool>(a) != NetErrAs<bool>(b);
  case NDTInteger: return NetErrAs<int32_t>(a) != NetErrAs<int32_t>(b);
  case NDTInt64: return NetErrAs<int64_t>(a) != NetErrAs<int64_t>(b);
  case NDTFloat: return NetErrAs<float>(a) != NetErrAs<float>(b);
  case NDTString: return NetErrStringsDiffer(NetErrAs<RString>(a), NetErrAs<RString>(b));
  case NDTTime: return NetErrAs<Time>(a).Ms() != NetErrAs<Time>(b).Ms();
  case NDTVector: return NetErrAs<Vector3P>(a).Distance2(NetErrAs<Vector3P>(b)) != 0.0f;
  case NDTRef: return !(NetErrAs<NetworkId>(a) == NetErrAs<NetworkId>(b));
  case NDTBoolArray: return NetErrArraysDiffer<bool>(a, b);
  case NDTIntArray: return NetErrArraysDiffer<int>(a, b);
  case NDTFloatArray: return NetErrArraysDiffer<float>(a, b);
  case NDTInt64Array: return NetErrArraysDiffer<int64_t>(a, b);
  case NDTRefArray: return NetErrArraysDiffer<NetworkId>(a, b);
  case NDTStringArray: return NetErrArraysDiffer<RString>(a, b, NetErrStringsDiffer);
  default: return false;
  }
}

Vector3P NetErrColumn(const Matrix3P &m, int c) { return Vector3P(m.Get(0, c), m.Get(1, c), m.Get(2, c)); }

float NetErrAbsDif(int32_t type, const void *a, const void *b) {
  switch (type) {
  case NDTInteger: {
    // A peer picks both values: the difference is taken in 64 bits.
    const int64_t d = int64_t(NetErrAs<int32_t>(a)) - int64_t(NetErrAs<int32_t>(b));
    return float(d < 0 ? -d : d);
  }
  case NDTFloat: return std::fabs(NetErrAs<float>(a) - NetErrAs<float>(b));
  case NDTVector: return NetErrAs<Vector3P>(a).Distance(NetErrAs<Vector3P>(b));
  case NDTMatrix: {
    const auto &x = NetErrAs<Matrix3P>(a);
    const auto &y = NetErrAs<Matrix3P>(b);
    // Only columns 1 and 2 are compared, which is enough for a rotation, where two columns
    // determine the third. Half a turn about the axis of column 1 keeps that column and reverses
    // column 2, giving 0 + 2 = 2.
    return NetErrColumn(x, 1).Distance(NetErrColumn(y, 1)) + NetErrColumn(x, 2).Distance(NetErrColumn(y, 2));
  }
  case NDTFloatArray: return NetworkArrayDifference(NetErrAs<AutoArray<float>>(a), NetErrAs<AutoArray<float>>(b));
  default: return 0.0f;
  }
}

// Compares position by position, so one removal near the front shifts everything after it. For A,
// B, C against B, C both shared places differ and one element is extra, which makes 3.
float NetErrNotEqualCount(const AutoArray<NetworkId> &a, const AutoArray<NetworkId> &b) {
  const int common = a.Size() < b.Size() ? a.Size() : b.Size();
  int count = a.Size() > b.Size() ? a.Size() - b.Size() : b.Size() - a.Size();
  for (int i = 0; i < common; ++i)
    if (!(a[i] == b[i])) ++count;
  return float(count);
}

// Counts the ids of b that a does not contain, wherever they stand, so the order of the arguments
// matters: with a = A, B, C and b = B, C the result is 0, and the other way round it is 1. Entries
// with creator 0 are skipped, and an id repeated in b counts each time it is missing.
float NetErrMissingCount(const AutoArray<NetworkId> &a, const AutoArray<NetworkId> &b) {
  int count = 0;
  for (int i = 0; i < b.Size(); ++i) {
    if (b[i].creator == 0) continue;
    bool found = false;
    for (int k = 0; k < a.Size() && !found; ++k) found = a[k] == b[i];
    if (!found) ++count;
  }
  return float(count);
}

// The identity and ammunition of a nested magazine message, through the
// items "creator", "id" and "ammo" of its type's format.
struct NetErrMagazine {
  NetworkId id;
  int32_t ammo = 0;
};
NetErrMagazine NetErrMagazineOf(const NetworkNestedMessage &nested) {
  NetErrMagazine magazine;
  // Without a format for the nested type the items cannot be located, so the magazine keeps its
  // initial values and its ammunition counts as 0.
  const NetworkMessageFormat *format = GetNetworkMessageFormat(nested.type);
  if (!format) return magazine;
  NetworkMessageContext context(nested.message.get(), format, NMCCreate, false);
  (void)context.Read("creator", magazine.id.creator);
  (void)context.Read("id", magazine.id.id);
  (void)context.Read("ammo", magazine.ammo);
  return magazine;
}

// Any change of the set, be it another count, a slot empty on one side or a different id in the
// same place, gives a flat 100 and discards the ammunition summed so far. Otherwise each round of
// difference weighs 0.1: changes from 30 to 27 and from 10 to 12 give 0.1 * 5 = 0.5.
float NetErrMagazines(const AutoArray<NetworkNestedMessage> &a, const AutoArray<NetworkNestedMessage> &b) {
  if (a.Size() != b.Size()) return 100.0f;
  float ammo = 0.0f;
  for (int i = 0; i < a.Size(); ++i) {
    if (!a[i].message && !b[i].message) continue;
    if (!a[i].message || !b[i].message) return 100.0f;
    const NetErrMagazine x = NetErrMagazineOf(a[i]);
    const NetErrMagazine y = NetErrMagazineOf(b[i]);
    if (!(x.id == y.id)) return 100.0f;
    ammo += float(std::abs(int64_t(x.ammo) - int64_t(y.ammo)));
  }
  return 0.1f * ammo;
}

// One rule for one data type, the data type fixed so that the dispatch
// happens once, when the item is added.
template <int32_t Type>
float NetErrRuleNotEqual(const void *a, const void *b) {
  return NetErrDiffer(Type, a, b) ? 1.0f : 0.0f;
}
template <int32_t Type>
float NetErrRuleAbsDif(const void *a, const void *b) {
  return NetErrAbsDif(Type, a, b);
}
float NetErrRuleNotEqualCount(const void *a, const void *b) {
  return NetErrNotEqualCount(NetErrAs<AutoArray<NetworkId>>(a), NetErrAs<AutoArray<NetworkId>>(b));
}
float NetErrRuleMissingCount(const void *a, const void *b) {
  return NetErrMissingCount(NetErrAs<AutoArray<NetworkId>>(a), NetErrAs<AutoArray<NetworkId>>(b));
}
float NetErrRuleMagazines(const void *a, const void *b) {
  return NetErrMagazines(NetErrAs<AutoArray<NetworkNestedMessage>>(a), NetErrAs<AutoArray<NetworkNestedMessage>>(b));
}

// Sums add(item, value in a, value in b) over the items bound in both.
template <class Add>
float NetErrSum(const NetworkMessageFormat &format, const NetworkMessage &a, const NetworkMessage &b, Add add) {
  float sum = 0.0f;
  // The accessors take a non-const message, hence the casts; the values are only read. The item's
  // coefficient is not applied here and is left to add.
  auto &x = const_cast<NetworkMessage &>(a);
  auto &y = const_cast<NetworkMessage &>(b);
  for (int i = 0; i < format.Size(); ++i) {
    const NetworkFormatItem &item = format[i];
    if (!item.member || item.errorType == NetworkErrorType::None) continue;
    const void *va = item.member(x);
    const void *vb = item.member(y);
    if (va && vb) sum += add(item, va, vb);
  }
  return sum;
}

} // namespace

// Returns null for a pairing that has no rule. AbsDifOverTime also ends up there, because it needs
// the elapsed time, which a rule does not receive; NetworkFormatErrorDt handles it, so no item is
// counted by both functions.
NetworkErrorRule NetworkErrorRuleOf(int32_t errorType, int32_t dataType) {
  switch (errorType) {
  case NetworkErrorType::NotEqual:
    switch (dataType) {
    case NDTBool: return NetErrRuleNotEqual<NDTBool>;
    case NDTInteger: return NetErrRuleNotEqual<NDTInteger>;
    case NDTInt64: return NetErrRuleNotEqual<NDTInt64>;
    case NDTFloat: return NetErrRuleNotEqual<NDTFloat>;
    case NDTString: return NetErrRuleNotEqual<NDTString>;
    case NDTTime: return NetErrRuleNotEqual<NDTTime>;
    case NDTVector: return NetErrRuleNotEqual<NDTVector>;
    case NDTRef: return NetErrRuleNotEqual<NDTRef>;
    case NDTBoolArray: return NetErrRuleNotEqual<NDTBoolArray>;
    case NDTIntArray: return NetErrRuleNotEqual<NDTIntArray>;
    case NDTFloatArray: return NetErrRuleNotEqual<NDTFloatArray>;
    case NDTInt64Array: return NetErrRuleNotEqual<NDTInt64Array>;
    case NDTRefArray: return NetErrRuleNotEqual<NDTRefArray>;
    case NDTStringArray: return NetErrRuleNotEqual<NDTStringArray>;
    default: return nullptr;
    }
  case NetworkErrorType::AbsDif:
    switch (dataType) {
    case NDTInteger: return NetErrRuleAbsDif<NDTInteger>;
    case NDTFloat: return NetErrRuleAbsDif<NDTFloat>;
    case NDTVector: return NetErrRuleAbsDif<NDTVector>;
    case NDTMatrix: return NetErrRuleAbsDif<NDTMatrix>;
    case NDTFloatArray: return NetErrRuleAbsDif<NDTFloatArray>;
    default: return nullptr;
    }
  case NetworkErrorType::NotEqualCount: return dataType == NDTRefArray ? NetErrRuleNotEqualCount : nullptr;
  case NetworkErrorType::MissingCount: return dataType == NDTRefArray ? NetErrRuleMissingCount : nullptr;
  case NetworkErrorType::Magazines: return dataType == NDTObjectArray ? NetErrRuleMagazines : nullptr;
  default: return nullptr;
  }
}

// Adds up coefficient times rule over the bound items. Both messages must be of the class the
// format was bound for, since the same accessors are applied to each.
float NetworkFormatError(const NetworkMessageFormat &format, const NetworkMessage &a, const NetworkMessage &b) {
  auto &x = const_cast<NetworkMessage &>(a);
  auto &y = const_cast<NetworkMessage &>(b);
  float sum = 0.0f;
  for (int i = 0; i < format.Size(); ++i) {
    const NetworkFormatItem &item = format[i];
    if (!item.errorRule || !item.member) continue;
    const void *va = item.member(x);
    const void *vb = item.member(y);
    if (va && vb) sum += item.errorCoef * item.errorRule(va, vb);
  }
  return sum;
}

// Covers only vector items marked AbsDifOverTime. With a coefficient of 1, vectors (3, 4, 0) and
// (0, 0, 0) and dt = 2, the distance 5 becomes an error of 10.
float NetworkFormatErrorDt(const NetworkMessageFormat &format, const NetworkMessage &a, const NetworkMessage &b,
                           float dt) {
  return NetErrSum(format, a, b, [dt](const NetworkFormatItem &item, const void *va, const void *vb) {
    if (item.errorType != NetworkErrorType::AbsDifOverTime || item.type != NDTVector) return 0.0f;
    return item.errorCoef * NetErrAs<Vector3P>(va).Distance(NetErrAs<Vector3P>(vb)) * dt;
  });
}

// The format is looked up from this message alone, so other has to be of the same kind. With no
// format the result is 0, which a caller cannot tell from two equal messages.
float NetworkMessage::CalculateError(const NetworkMessage &other) const {
  const NetworkMessageFormat *format = GetNetworkMessageFormatOf(*this);
  return format ? NetworkFormatError(*format, *this, other) : 0.0f;
}

float NetworkMessage::CalculateErrorDt(const NetworkMessage &other, float seconds) const {
  const NetworkMessageFormat *format = GetNetworkMessageFormatOf(*this);
  return format ? NetworkFormatErrorDt(*format, *this, other, seconds) : 0.0f;
}

float NetworkDistanceWeight(const Vector3P &q, const Vector3P &c) {
  // An X of -FLT_MAX marks c as not set, and the error then keeps its full weight. Without this
  // test the squared distance would overflow to infinity and the weight would drop to 0.
  if (c.X() == -FLT_MAX) return 1.0f;
  const float d2 = q.Distance2(c);
  // Full weight up to a distance of 20, then falling with the square of the distance: at 40 it is
  // 400 / 1600 = 0.25. Both branches give 1 at exactly 20, so there is no jump.
  return d2 <= 400.0f ? 1.0f : 400.0f / d2;
}

// The message types are listed as plain numbers, so renumbering them elsewhere would not cause a
// compile error here; the list has to be kept in step by hand.
bool IsUpdateTransport(int32_t type) {
  static constexpr int32_t TransportUpdates[] = {94, 97, 98, 101, 103, 105, 107, 108, 112, 236};
  for (int32_t update : TransportUpdates)
    if (update == type) return true;
  return false;
}
