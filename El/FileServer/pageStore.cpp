// Views of the page store kept mapped for pages read one after another.

#include "El/FileServer/pageStore.hpp"

// Shares mapped views between pages and keeps some of them after their last use. MapLocked finds a
// view by its unit and access and counts its users; UnmapLocked finds it again by its base address
// and puts it in the unused list when the count reaches 0. The list runs from oldest to newest,
// and the destructor walks it to unmap the kept views.
LockedPageStore::~LockedPageStore() {
  for (int32_t key = _oldestUnused; key != -1; key = _views[size_t(key)].newer)
    _store.UnmapPage(_views[size_t(key)].base);
}

void LockedPageStore::LinkUnused(int32_t key) {
  View &view = _views[size_t(key)];
  view.older = _newestUnused;
  view.newer = -1;
  if (_newestUnused != -1) _views[size_t(_newestUnused)].newer = key;
  else _oldestUnused = key;
  _newestUnused = key;
  ++_unusedCount;
}

void LockedPageStore::UnlinkUnused(int32_t key) {
  View &view = _views[size_t(key)];
  if (view.older != -1) _views[size_t(view.older)].newer = view.newer;
  else _oldestUnused = view.newer;
  if (view.newer != -1) _views[size_t(view.newer)].older = view.older;
  else _newestUnused = view.older;
  view.older = view.newer = -1;
  --_unusedCount;
}

void *LockedPageStore::MapLocked(int32_t page, bool writable) {
  if (page < 0 || page >= _store.PageCount()) return _store.MapPage(page, writable); // fails and reports
  const size_t granularity = _store.Granularity();
  if (_views.empty()) {
    // Rounded up so that a partly filled last unit has a view, and doubled as each unit has a
    // read-only and a writable key.
    size_t units = (size_t(_store.PageCount()) * _store.PageSize() + granularity - 1) / granularity;
    _views.resize(units * 2);
  }
  size_t start = size_t(page) * _store.PageSize();
  size_t unit = start / granularity;
  // With 4 KB pages and 64 KB units, page 18 starts at 73728, which is unit 1 and 8192 bytes into
  // it; its writable key is 3.
  size_t inView = start - unit * granularity;
  int32_t key = Key(unit, writable);
  View &view = _views[size_t(key)];
  if (view.base) {
    // A view leaves the unused list with its first new user, so the trimming in UnmapLocked cannot
    // unmap it.
    if (view.users++ == 0) UnlinkUnused(key);
    return view.base + inView;
  }
  char *address = static_cast<char *>(_store.MapPage(page, writable));
  if (!address) return nullptr;
  view.base = address - inView;
  view.users = 1;
  _keyOfBase[reinterpret_cast<uintptr_t>(view.base)] = key;
  return address;
}

void LockedPageStore::UnmapLocked(void *address) {
  // Rounding down to the unit gives the base from the address of any page in the view.
  uintptr_t base = reinterpret_cast<uintptr_t>(address) / _store.Granularity() * _store.Granularity();
  auto found = _keyOfBase.find(base);
  if (found == _keyOfBase.end()) {
    _store.UnmapPage(address);
    return;
  }
  const int32_t key = found->second;
  if (--_views[size_t(key)].users > 0) return;
  LinkUnused(key);
  while (_unusedCount > _keptViews) {
    const int32_t oldest = _oldestUnused;
    View &view = _views[size_t(oldest)];
    UnlinkUnused(oldest);
    _store.UnmapPage(view.base);
    _keyOfBase.erase(reinterpret_cast<uintptr_t>(view.base));
    view.base = nullptr;
  }
}
