#pragma once
// The items of the controls that show lists (list boxes, multi-column list
// boxes, combos): their rows, the current selection, the multi-selection
// anchor, the first visible row, the type-ahead search and the colours and
// sound they share. Each control owns its own items; the drawing control
// decides how rows look, this container decides what the rows are.
#include <cstdint>
#include <utility>

#include "El/Math/color.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/txtBank.hpp"

class ParamEntry;

// One row of a list: its texts, value, membership in a multi-selection,
// colours and picture; drag and drop carries copies of them.
struct CListBoxItem {
  RString text;
  RString data;
  int32_t value = 0;
  bool selected = false;
  PackedColor textColor{0};
  PackedColor selectColor{0};
  Ref<Texture> texture;
};

using CListBoxItems = AutoArray<CListBoxItem>;

// The style bit of lists whose items are selected one by one.
constexpr int32_t ListStyleMultiSelection = 0x20;

// The colour array of the class's key into color; false (and color kept)
// when the key is missing or no array.
bool ListReadColor(const ParamEntry &cls, const char *name, PackedColor &color);

// a x t + b x (1 - t), channel by channel (alpha included): the blend of
// the pulsing colours.
inline PackedColor ListMixColors(PackedColor a, PackedColor b, float t) {
  return PackedColor(UnpackColor(a) * t + UnpackColor(b) * (1 - t));
}

// The orders of the item sorts: a negative, zero or positive answer. Texts
// compare ignoring ASCII case (a missing text as ""); values by sign, ties
// by text.
int CompareItemText(const CListBoxItem &a, const CListBoxItem &b);
int CompareItemValue(const CListBoxItem &a, const CListBoxItem &b);

// Sorts by selection alone: the greatest record (the first of equal
// greatest ones; compare > 0 means greater) is swapped to the end and the
// range shrinks by one. Not stable.
template <class Record>
void SelectionSortItems(Record *items, int count, int (*compare)(const Record &, const Record &)) {
  for (int end = count - 1; end > 0; --end) {
    int greatest = 0;
    for (int k = 1; k <= end; ++k)
      if (compare(items[k], items[greatest]) > 0) greatest = k;
    if (greatest != end) std::swap(items[greatest], items[end]);
  }
}

// The in-place quicksort of the system's arrays: while a partition has
// more than 8 records its middle record is the pivot; shorter partitions
// are finished by selection sort. Not stable.
template <class Record> void QSort(Record *items, int count, int (*compare)(const Record &, const Record &)) {
  while (count > 8) {
    std::swap(items[0], items[count / 2]);
    const Record &pivot = items[0];
    // Both cursors stay inside the partition they scan: i over 1 .. j,
    // j over i .. count - 1.
    int i = 1, j = count - 1;
    for (;;) {
      while (i <= j && compare(items[i], pivot) <= 0) ++i;
      while (j >= i && compare(items[j], pivot) > 0) --j;
      if (i >= j) break;
      std::swap(items[i], items[j]);
      ++i, --j;
    }
    std::swap(items[0], items[j]);
    const int left = j, right = count - j - 1;
    // The shorter side by recursion, the longer one by the loop.
    if (left < right) {
      QSort(items, left, compare);
      items += j + 1, count = right;
    } else {
      QSort(items + j + 1, right, compare);
      count = left;
    }
  }
  SelectionSortItems(items, count, compare);
}

class CListBoxContainer {
public:
  // Empty, nothing selected, top row 0; the blink starts now.
  CListBoxContainer();
  // As above, then "colorText" and "colorSelect" (required), "color"
  // (default colorText), "colorSelect2" (default colorSelect), "period"
  // (default 2), "soundSelect" and "canDrag" (default false).
  explicit CListBoxContainer(const ParamEntry &cls);
  CListBoxContainer(const CListBoxContainer &) = delete;
  CListBoxContainer &operator=(const CListBoxContainer &) = delete;

  // ---- the slots, in the order the list family overrides them ----
  virtual ~CListBoxContainer() = default;
  virtual int GetSize() const { return _items.Size(); }
  // With the multi-selection style bit: the item's selected flag; without
  // it: whether the index is the current item.
  virtual bool IsSelected(int index, int32_t style) const;
  // The row under the position becomes current (per control).
  virtual void SelectAtPos(float x, float y, bool sendEvent) = 0;
  // Makes an item current (per control).
  virtual void SetCurSel(int index, bool sendEvent) = 0;
  // The item's text, data and value; "", "" and 0 outside the items.
  virtual RString GetText(int index) const;
  virtual RString GetData(int index) const;
  virtual int32_t GetValue(int index) const;
  virtual void ClearItems() { _items.Clear(); }
  // ClearItems, then top row 0 and no current item; the anchor stays.
  virtual void Clear();
  // Appends an item; its index.
  virtual int AddString(const RString &text);
  // Inserts before the index (0 .. count); the current item and the anchor
  // at or after it move along. Another index changes nothing.
  virtual void InsertString(int index, const RString &text);
  // Removes the item (0 .. count - 1). Removing the last item moves the
  // current item and the anchor to the new last one; removing another
  // leaves them, so that they name the following item (and may then be
  // past the end until the next selection).
  virtual void DeleteString(int index);
  // How many rows fit (per control).
  virtual float GetPageRows() const = 0;
  virtual void SetComboText(const RString &text) {}
  // A hook the list family leaves empty.
  virtual void OnListHook(int32_t) {}
  // Opens or closes a drop-down list (combos).
  virtual void SetExpanded(bool open) {}
  // Whether the list is open: for list boxes, whether they have the focus
  // (per control).
  virtual bool IsExpanded() const = 0;

  // ---- items ----
  bool InList(int index) const { return index >= 0 && index < _items.Size(); }
  const CListBoxItem &GetItem(int index) const { return _items[index]; }
  const CListBoxItems &GetItems() const { return _items; }
  // Setters of one item's field; an index outside the items is ignored.
  void SetValue(int index, int32_t value);
  void SetData(int index, const RString &data);
  void SetFtColor(int index, PackedColor color);
  void SetSelColor(int index, PackedColor color);
  void SetPicture(int index, Texture *texture);
  void SetItemSelected(int index, bool selected);
  // Opaque black (and null) outside the items.
  PackedColor GetFtColor(int index) const;
  PackedColor GetSelColor(int index) const;
  Texture *GetPicture(int index) const { return InList(index) ? _items[index].texture.GetRef() : nullptr; }
  bool IsItemSelected(int index) const { return InList(index) && _items[index].selected; }

  // Reorder the records; the current item, anchor and top row keep their
  // numbers (and so may name other items afterwards).
  void SortItems();
  void SortItemsByValue();

  // The type-ahead search of a typed character: true when an item starts
  // with the characters typed within the history delay (the current item
  // when it does, else the first that does, selected with notification).
  bool TypeAheadSearch(uint32_t character);
  // Moves the top row by a mouse-wheel delta (positive: toward the first
  // row).
  void ScrollWheel(float delta) { ScrollWheelOver(delta, _items.Size()); }
  // The same over a number of rows other than the items (lists whose rows
  // hold several items).
  void ScrollWheelOver(float delta, int rows);
  // Keeps the top row within the items that fill a page, at least 0.
  void ClampTopRow();
  // The selection blink phase 0..1 at the interface time.
  float GetBlinkPhase() const;

  // ---- state ----
  int GetCurSel() const { return _curSel; }
  int GetAnchor() const { return _anchor; }
  float GetTopRow() const { return _topRow; }
  void SetTopRow(float topRow) { _topRow = topRow; }
  bool GetShowSelection() const { return _showSelection; }
  void SetShowSelection(bool show) { _showSelection = show; }
  bool IsReadOnly() const { return _readOnly; }
  void SetReadOnly(bool readOnly) { _readOnly = readOnly; }
  bool GetConsumeKeysAtEnds() const { return _consumeKeysAtEnds; }
  void SetConsumeKeysAtEnds(bool consume) { _consumeKeysAtEnds = consume; }
  bool CanDrag() const { return _canDrag; }
  void SetCanDrag(bool canDrag) { _canDrag = canDrag; }
  PackedColor GetColor() const { return _color; }
  PackedColor GetSelectBackground() const { return _selectBackground; }
  PackedColor GetSelectBackground2() const { return _selectBackground2; }
  PackedColor GetTextColor() const { return _textColor; }
  PackedColor GetSelectColor() const { return _selectColor; }
  PackedColor GetSelectColor2() const { return _selectColor2; }
  float GetBlinkSpeed() const { return _blinkSpeed; }
  void SetBlinkStart(int32_t start) { _blinkStart = start; }
  const RString &GetSearchText() const { return _searchText; }
  float GetMaxHistoryDelay() const { return _maxHistoryDelay; }
  void SetMaxHistoryDelay(float seconds) { _maxHistoryDelay = seconds; }
  const SoundPars &GetSoundSelect() const { return _soundSelect; }

protected:
  CListBoxItems _items;
  PackedColor _color{0};
  PackedColor _selectBackground{0};
  PackedColor _selectBackground2{0};
  PackedColor _textColor{0};
  PackedColor _selectColor{0};
  PackedColor _selectColor2{0};
  int32_t _curSel = -1;
  int32_t _anchor = -1;
  float _topRow = 0;
  bool _showSelection = true;
  bool _readOnly = false;
  bool _consumeKeysAtEnds = true;
  bool _canDrag = false;
  SoundPars _soundSelect;
  int32_t _blinkStart = 0;
  float _blinkSpeed = 0;
  RString _searchText;
  float _searchTime = 0;
  float _maxHistoryDelay = 0;

private:
  CListBoxItem NewItem(const RString &text) const;
};
