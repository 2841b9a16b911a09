/*
 * Orders statistics rows with comparators that return the sign of the first key that differs, and
 * manages a tree whose parents own their children. AddChild links an item back to its parent, the
 * path Expand climbs, while SortTreeItems recurses downwards.
 */
#include "lib/Ui/statisticsRows.hpp"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "lib/Ui/listBoxContainer.hpp"

namespace {

const char *StatisticsRowText(const RString &text) { return text.Data() ? text.Data() : ""; }

// -1, 0 or 1 for a below, equal to or above b.
template <class T> int StatisticsSign(T a, T b) { return a < b ? -1 : b < a ? 1 : 0; }

} // namespace

int ComparePlayerRows(const PlayerRow &a, const PlayerRow &b) {
  // The swapped arguments put the higher score first: 30 against 20 gives -1.
  if (int d = StatisticsSign(b.score, a.score)) return d;
  if (int d = StatisticsSign(a.deaths, b.deaths)) return d;
  return StatisticsSign(strcasecmp(StatisticsRowText(a.name), StatisticsRowText(b.name)), 0);
}

int CompareKillRows(const KillRow &a, const KillRow &b) {
  const bool namedA = a.name.GetLength() > 0, namedB = b.name.GetLength() > 0;
  if (namedA != namedB) return namedA ? -1 : 1;
  if (namedA) return StatisticsSign(b.count, a.count);
  return StatisticsSign(b.value, a.value);
}

int CompareCasualtyRows(const CasualtyRow &a, const CasualtyRow &b) {
  if (a.flag != b.flag) return a.flag ? -1 : 1;
  if (a.flag) return StatisticsSign(b.count, a.count);
  return StatisticsSign(std::strcmp(StatisticsRowText(a.name), StatisticsRowText(b.name)), 0);
}

void SortCasualtyRows(AutoArray<CasualtyRow> &rows) {
  if (rows.Size() > 1) QSort(rows.Data(), rows.Size(), CompareCasualtyRows);
}

CTreeItem *CTreeItem::AddChild(const RString &text, const RString &data, int32_t value) {
  auto item = std::make_unique<CTreeItem>();
  item->text = text, item->data = data, item->value = value, item->parent = this;
  children.push_back(std::move(item));
  return children.back().get();
}

void CTree::Clear() {
  // This destroys the items, so the selection must be reset too and pointers from AddChild become
  // invalid.
  _root.children.clear();
  _selected = nullptr;
}

void CTree::Expand(CTreeItem *item) {
  for (; item; item = item->parent) item->expanded = true;
}

void SortTreeItems(CTreeItem &item) {
  // Stable, so texts that differ only in case keep their order. Only the owning pointers move;
  // item addresses and parent links stay valid.
  std::stable_sort(item.children.begin(), item.children.end(), [](const auto &a, const auto &b) {
    return strcasecmp(StatisticsRowText(a->text), StatisticsRowText(b->text)) < 0;
  });
  for (auto &child : item.children) SortTreeItems(*child);
}
