#pragma once
// Enum-name tables: static arrays of rows pairing a 32-bit value with its
// name, searched by value or by name (names ignoring ASCII case). A table
// ends at the first row whose name is empty; by convention that row carries
// the value -1.

#include <cstdint>

#include "Es/Strings/rString.hpp"

struct EnumNameEntry {
  int32_t value = -1;
  RStringB name;
  // Carried along, never searched: 0 in most tables; some tables keep the
  // address of an associated object here, hence pointer-sized in memory.
  // Tables with display names keep the string-table key of the row's
  // display name here (EnumDisplayKey, read by GetEnumDisplayName).
  intptr_t data = 0;

  EnumNameEntry() = default;
  EnumNameEntry(int32_t value, const RStringB &name, intptr_t data = 0)
      : value(value), name(name), data(data) {}
  EnumNameEntry(int32_t value, const char *name, intptr_t data = 0)
      : value(value), name(name), data(data) {}

  // Key of the dynamic enumeration's map.
  const char *GetKey() const { return name.Data(); }
};

// Returned by GetEnumValue when no row carries the name.
constexpr int32_t EnumValueNotFound = INT32_MIN;

// The program-wide empty name (a null interned string).
const RStringB &EnumEmptyName();

// The name of the first row carrying value, scanning up to the end row; the
// shared empty name when none does.
const RStringB &GetEnumName(const EnumNameEntry *table, int32_t value);
// The value of the first row whose name equals name ignoring ASCII case; a
// null or empty name never matches. EnumValueNotFound when none does.
int32_t GetEnumValue(const EnumNameEntry *table, const RStringBBase &name);
int32_t GetEnumValue(const EnumNameEntry *table, const char *name);

// The data field of a row whose display name is the string-table key.
inline intptr_t EnumDisplayKey(const char *key) { return reinterpret_cast<intptr_t>(key); }
// The display-name key of the first row carrying value (up to the end row);
// null when no row carries it or the row has no display name.
const char *GetEnumDisplayName(const EnumNameEntry *table, int32_t value);

// Tables of the basic library (end row -1 with an empty name).
extern const EnumNameEntry HorizontalAlignNames[];
extern const EnumNameEntry VerticalAlignNames[];
// Six rows and no end row. The searches above walk to an end row, so the
// table has a type of its own that does not turn into a row pointer: it is
// read by index only.
constexpr int SurfaceKindNameCount = 6;
struct SurfaceKindTable {
  EnumNameEntry rows[SurfaceKindNameCount];
  const EnumNameEntry &operator[](int index) const { return rows[index]; }
  static constexpr int Size() { return SurfaceKindNameCount; }
};
extern const SurfaceKindTable SurfaceKindNames;
// The sides of a conflict by value (1 "WEST", 0 "EAST", ...); end row -1.
extern const EnumNameEntry SideNames[];
