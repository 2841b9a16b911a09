#pragma once
// DynEnum: an enumeration whose names are registered at run time (numbered
// in order of registration) and then closed, so that its row list reads like
// a static enum-name table. Names match exactly (byte for byte); the plain
// text entry points lower-case the name first.

#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/hashMap.hpp"

class DynEnum {
public:
  DynEnum() = default;
  // Adds the names in order, then closes.
  DynEnum(const RStringB *names, int count);
  ~DynEnum() { Clear(); }
  DynEnum(const DynEnum &) = delete;
  DynEnum &operator=(const DynEnum &) = delete;

  // The value now carried by name (the stored one when it was added before).
  int32_t AddValue(const RStringB &name);
  // The same for a plain text, lower-cased (at most 255 characters).
  int32_t AddValue(const char *name);
  // Appends the end row {-1, empty}; the row list becomes a table.
  void Close();

  // Lower-cases (at most 255 characters) and looks up; -1 when absent.
  int32_t GetValue(const char *name) const;
  // Looks the name up as given; -1 when absent.
  int32_t GetValueLowCase(const char *name) const;
  int32_t GetValueLowCase2(const char *name) const { return GetValueLowCase(name); }
  // The name in row value; value must be a valid row index.
  const RStringB &GetName(int32_t value) const { return _rows[value].name; }

  void Clear();
  void Reset() { Clear(); }

  bool IsClosed() const { return _map.NItems() != _rows.Size(); }
  // The row list (a table once closed).
  const EnumNameEntry *GetEnumNames() const { return _rows.Data(); }
  int RowCount() const { return _rows.Size(); }
  int ItemCount() const { return _map.NItems(); }
  int BucketCount() const { return _map.NTables(); }

protected:
  int32_t Insert(const RStringB &name);

private:
  MapStringToClass<EnumNameEntry> _map;
  AutoArray<EnumNameEntry> _rows;
};
