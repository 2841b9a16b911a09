// Views of the page store kept mapped for pages read one after another.

#include "El/FileServer/pageStore.hpp"

LockedPageStore::~LockedPageStore() {
  for (uint64_t key : _unused) _store.UnmapPage(_views[key].base);
}

void *LockedPageStore::MapPage(int32_t page, bool writable) {
  std::lock_guard<std::mutex> lock(_lock);
  if (page < 0 || page >= _store.PageCount()) return _store.MapPage(page, writable); // fails and reports
  size_t start = size_t(page) * _store.PageSize();
  size_t unit = start / _store.Granularity();
  size_t inView = start - unit * _store.Granularity();
  uint64_t key = Key(unit, writable);
  auto found = _views.find(key);
  if (found != _views.end()) {
    View &view = found->second;
    if (view.users++ == 0) _unused.erase(view.unused);
    return view.base + inView;
  }
  char *address = static_cast<char *>(_store.MapPage(page, writable));
  if (!address) return nullptr;
  View &view = _views[key];
  view.base = address - inView;
  view.users = 1;
  _keyOfBase[reinterpret_cast<uintptr_t>(view.base)] = key;
  return address;
}

void LockedPageStore::UnmapPage(void *address) {
  std::lock_guard<std::mutex> lock(_lock);
  uintptr_t base = reinterpret_cast<uintptr_t>(address) / _store.Granularity() * _store.Granularity();
  auto key = _keyOfBase.find(base);
  if (key == _keyOfBase.end()) {
    _store.UnmapPage(address);
    return;
  }
  View &view = _views[key->second];
  if (--view.users > 0) return;
  view.unused = _unused.insert(_unused.end(), key->second);
  while (_unused.size() > _keptViews) {
    auto oldest = _views.find(_unused.front());
    _unused.pop_front();
    _store.UnmapPage(oldest->second.base);
    _keyOfBase.erase(reinterpret_cast<uintptr_t>(oldest->second.base));
    _views.erase(oldest);
  }
}
