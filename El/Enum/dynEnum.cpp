/*
 * Registers names at run time and numbers them from 0 in order. Insert puts each new name into
 * both the map, which serves lookups, and the row list, whose index is the value. Close adds an
 * end row to the list alone, and that difference in size is what IsClosed tests.
 */
#include "El/Enum/dynEnum.hpp"

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"

namespace {

constexpr const char *DynEnumFile = "dynEnum";
constexpr int DynEnumClosedLine = 51;
constexpr const char *DynEnumClosedMessage = "DynEnum has already been closed, cannot add more items";
constexpr const char *DynEnumTwiceMessage = "DynEnum: value %s added twice";

// Copies at most 255 characters into a 256-byte buffer and lower-cases them.
void LowerCopy(char (&buffer)[256], const char *name) {
  int i = 0;
  if (name) {
    for (; i < 255 && name[i]; ++i) buffer[i] = AsciiLower(name[i]);
  }
  buffer[i] = 0;
  buffer[255] = 0;
}

} // namespace

DynEnum::DynEnum(const RStringB *names, int count) {
  // A repeated name keeps its first value and uses up no number: a, b, a, c gives 0, 1, 0, 2.
  for (int i = 0; i < count; ++i) AddValue(names[i]);
  Close();
}

int32_t DynEnum::Insert(const RStringB &name) {
  int32_t value = _rows.Size();
  EnumNameEntry row(value, name, 0);
  _map.Add(row);
  _rows.Add(row);
  return value;
}

// The name is stored as given, so GetValue, which lower-cases its argument, finds it only if it
// was lower case already.
int32_t DynEnum::AddValue(const RStringB &name) {
  if (IsClosed()) FailedCheck(DynEnumFile, DynEnumClosedLine, DynEnumClosedMessage);
  const EnumNameEntry &found = _map.Find(name.Data());
  if (_map.NotNull(found)) {
    LogDebugLine(DynEnumTwiceMessage, name.Data());
    return found.value;
  }
  return Insert(name);
}

int32_t DynEnum::AddValue(const char *name) {
  char buffer[256];
  // Names that agree in their first 255 characters, ignoring ASCII case, end up as one entry.
  LowerCopy(buffer, name);
  const EnumNameEntry &found = _map.Find(buffer);
  if (_map.NotNull(found)) {
    LogDebugLine(DynEnumTwiceMessage, name ? name : "");
    return found.value;
  }
  return Insert(RStringB(buffer));
}

// Scans such as GetEnumName stop at this empty name, so the row list must be closed before it is
// passed to them.
void DynEnum::Close() { _rows.Add(EnumNameEntry(-1, RStringB(), 0)); }

int32_t DynEnum::GetValue(const char *name) const {
  char buffer[256];
  LowerCopy(buffer, name);
  return GetValueLowCase(buffer);
}

int32_t DynEnum::GetValueLowCase(const char *name) const {
  const EnumNameEntry &found = _map.Find(name ? name : "");
  return _map.IsNull(found) ? -1 : found.value;
}

// Emptying both containers makes their sizes equal again, so names can be added anew from 0.
void DynEnum::Clear() {
  _map.Clear(true);
  _rows.Clear();
}
