/*
 * Searches name tables row by row and defines the basic ones. The searches stop at the first empty
 * name before looking at that row, so the end row's -1 is never matched and a table without an end
 * row must not be passed in.
 */
#include "El/Enum/enumNames.hpp"

#include "Es/Strings/crt.hpp"

const RStringB &EnumEmptyName() {
  // Built on first call, so it can also be used while other static objects are being initialized.
  static const RStringB empty;
  return empty;
}

const RStringB &GetEnumName(const EnumNameEntry *table, int32_t value) {
  for (const EnumNameEntry *row = table; !row->name.IsEmpty(); ++row) {
    if (row->value == value) return row->name;
  }
  return EnumEmptyName();
}

int32_t GetEnumValue(const EnumNameEntry *table, const char *name) {
  if (!name) name = "";
  for (const EnumNameEntry *row = table; !row->name.IsEmpty(); ++row) {
    if (stricmp(row->name.Data(), name) == 0) return row->value;
  }
  return EnumValueNotFound;
}

const char *GetEnumDisplayName(const EnumNameEntry *table, int32_t value) {
  for (const EnumNameEntry *row = table; !row->name.IsEmpty(); ++row) {
    // Meaningful only for tables whose data holds display keys; a data of 0 comes back as null.
    if (row->value == value) return reinterpret_cast<const char *>(row->data);
  }
  return nullptr;
}

int32_t GetEnumValue(const EnumNameEntry *table, const RStringBBase &name) {
  return GetEnumValue(table, name.Data());
}

const EnumNameEntry HorizontalAlignNames[] = {
    {0, "Left"},
    {1, "Center"},
    {2, "Right"},
    {-1, RStringB()},
};

const EnumNameEntry VerticalAlignNames[] = {
    {0, "Top"},
    {1, "Middle"},
    {2, "Bottom"},
    {-1, RStringB()},
};

const SurfaceKindTable SurfaceKindNames = {{
    {0, "grass"}, {1, "rock"}, {2, "sand"}, {3, "mud"}, {4, "gravel"}, {5, "asphalt"},
}};

// Rows are not in value order: index 0 holds WEST, whose value is 1, so look sides up by value and
// not by index.
const EnumNameEntry SideNames[] = {
    {1, "WEST"},    {0, "EAST"},  {2, "GUER"},  {3, "CIV"},   {4, "UNKNOWN"},         {5, "ENEMY"},
    {6, "FRIENDLY"}, {7, "LOGIC"}, {8, "EMPTY"}, {9, "AMBIENT LIFE"}, {-1, RStringB()},
};
