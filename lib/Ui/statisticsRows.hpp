#pragma once
// The rows of the players list and of the mission statistics (kills and
// casualties) with the orders they are shown in, the small row records of
// the displays' lists, and the least tree of items that lists of missions
// are sorted in. The rows of list controls are CListBoxItem
// (listBoxContainer.hpp), the events of the mission statistics
// AIStatsEvent (lib/AI/aiStats.hpp), a file a notice names UserFileInfo
// (savedGames.hpp).

#include <cstdint>
#include <memory>
#include <vector>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

// A row of a display's list that names a counted object: the object, the
// text shown for it and a value. Copies share the object and the text.
struct RefTextValue {
  Ref<RefCount> ref;
  RString text;
  int32_t value = 0;
};

// An item of a list of texts.
struct StringItem {
  RString text;
};

// A row of a player list: the total score and the times killed are its two
// sort keys.
struct PlayerRow {
  RString name;
  int32_t player = 0;
  int32_t score = 0, deaths = 0;
};
// Score descending, then deaths ascending, then the name ignoring ASCII case.
int ComparePlayerRows(const PlayerRow &a, const PlayerRow &b);

// A row of the kill statistics: a named row counts kills of a kind; a row
// without a name stands for an entity and its value.
struct KillRow {
  RString name;
  int32_t count = 0;
  float value = 0;
};
// Named rows first by count descending; the others by value descending,
// ordered by the sign of the difference (rows whose values differ come in
// that order; NaN values count as equal).
int CompareKillRows(const KillRow &a, const KillRow &b);

// A row of the casualty statistics.
struct CasualtyRow {
  bool flag = false;
  RString name, text;
  int32_t count = 0;
};
// Flagged rows first by count descending, then the others by name in byte
// order ("B" before "a").
int CompareCasualtyRows(const CasualtyRow &a, const CasualtyRow &b);
void SortCasualtyRows(AutoArray<CasualtyRow> &rows);

// The least tree of a list of items: each item's text, data, value, its
// children in order, whether it is expanded and whether it may be changed
// (read-only); a root, the selected item.
struct CTreeItem {
  RString text, data;
  int32_t value = 0;
  bool expanded = false;
  bool readOnly = false;
  CTreeItem *parent = nullptr;
  std::vector<std::unique_ptr<CTreeItem>> children;
  CTreeItem *AddChild(const RString &text, const RString &data = RString(), int32_t value = 0);
};
class CTree {
public:
  CTree() { _root.text = RString("Root"); }
  CTreeItem &GetRoot() { return _root; }
  const CTreeItem &GetRoot() const { return _root; }
  // Drops every item below the root and the selection.
  void Clear();
  CTreeItem *GetSelected() const { return _selected; }
  void SetSelected(CTreeItem *item) { _selected = item; }
  // Expands the item and every item above it.
  static void Expand(CTreeItem *item);

private:
  CTreeItem _root;
  CTreeItem *_selected = nullptr;
};
// Sorts the children of every level by text ignoring ASCII case (an item
// without text first).
void SortTreeItems(CTreeItem &item);
