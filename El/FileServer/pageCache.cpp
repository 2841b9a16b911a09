// The page cache of the file server: pages of files read into pages of the
// page store, found by (handle, position, size), dropped least recently used
// first when the cache is over its limit.

#include <algorithm>
#include <cstring>

#include "El/FileServer/fileServerST.hpp"
#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/errors.hpp"

// Answers page reads from the cache, then from pages the handle has read ahead, and last from the
// file through ReadPageDirect. Pages live by counted references: an entry, a buffer and a
// read-ahead slot each hold their own, so a page dropped from the cache stays valid under a buffer
// still using it. An entry is stored in the index and in one of three age lists together, and
// leaves both together in CacheRelease. The server lock guards these, while the read of the file
// runs outside it; methods ending in Locked expect the caller to hold it.
LockedPageStore &PageStore() {
  static LockedPageStore store(LockedPageStore::DefaultSize);
  return store;
}

// ---- entries and buffers ------------------------------------------------------------------

FileInCache::FileInCache(ReadHandleInfo *handle, uint32_t start, uint32_t size, int32_t page)
    : _handle(handle), _start(start), _size(size), _page(page) {
  PageStore().AddPageRef(page);
}

FileInCache::~FileInCache() {
  PageStore().ReleasePage(_page);
  TLinkBidir<0>::Unlink();
}

QIStreamBufferMappedTgt::QIStreamBufferMappedTgt() { _page = PageStore().AllocAndMapPage(_address); }

QIStreamBufferMappedTgt::~QIStreamBufferMappedTgt() {
  // A page without a view still has a reference to give back, and UnmapAndReleasePage accepts the
  // null address. After HandOver both fields are empty, so nothing is given back twice.
  if (_page != -1) PageStore().UnmapAndReleasePage(_address, _page);
  else if (_address) PageStore().UnmapPage(_address);
}

// Takes over the page reference the caller holds, such as one from TakeReadAhead, so it adds none
// of its own.
QIStreamBufferMappedTgt::QIStreamBufferMappedTgt(int32_t page) : _page(page) {
  _address = static_cast<char *>(PageStore().MapPage(page, true));
}

QIStreamBufferMapped::QIStreamBufferMapped(int32_t page) : _page(page) {
  void *view = PageStore().AddRefAndMapPage(page, false);
  _buffer = static_cast<char *>(view);
  // When no view can be mapped the size is 0, but the page reference is still held and the
  // destructor gives it back. ReadPage checks for this case.
  _bufferSize = view ? static_cast<int32_t>(PageStore().PageSize()) : 0;
}

// Takes over a reference and a mapping that already exist, which is why it calls neither
// AddPageRef nor MapPage.
QIStreamBufferMapped::QIStreamBufferMapped(int32_t page, char *view) : _page(page) {
  _buffer = view;
  _bufferSize = view ? static_cast<int32_t>(PageStore().PageSize()) : 0;
}

// Moves the page reference and the view to a new buffer without mapping again. Clearing both
// fields keeps this object's destructor from releasing what the buffer now owns.
QIStreamBufferMapped *QIStreamBufferMappedTgt::HandOver() {
  QIStreamBufferMapped *buffer = new QIStreamBufferMapped(_page, _address);
  _page = -1;
  _address = nullptr;
  return buffer;
}

QIStreamBufferMapped::~QIStreamBufferMapped() {
  PageStore().UnmapAndReleasePage(_buffer, _page);
  _buffer = nullptr;
  _bufferSize = 0;
}

// ---- pages read ahead ---------------------------------------------------------------------

int32_t ReadHandleInfo::TakeReadAhead(uint32_t position) {
  // The subtraction below is unsigned, so a position before the run has to be turned away first.
  if (_aheadCount == 0 || position < _aheadStart) return -1;
  const uint32_t offset = position - _aheadStart;
  const uint32_t index = offset / FileServerST::PageSize;
  // Only exact page starts inside the run match. With a run of 3 pages starting at PageSize,
  // position 3 * PageSize gives offset 2 * PageSize and index 2, while 4 * PageSize gives index 3
  // and misses.
  if (offset % FileServerST::PageSize != 0 || index >= uint32_t(_aheadCount)) return -1;
  int32_t page = _aheadPages[index];
  // The reference passes to the caller; the -1 stops DropReadAhead from releasing it again and
  // makes a second request for the same page miss.
  _aheadPages[index] = -1;
  return page;
}

void ReadHandleInfo::DropReadAhead() {
  for (int32_t i = 0; i < _aheadCount; ++i)
    if (_aheadPages[i] != -1) PageStore().ReleasePage(_aheadPages[i]);
  _aheadCount = 0;
}

// ---- the index -------------------------------------------------------------------------------

FileInCache *PageIndex::Find(const ReadHandleInfo *handle, uint32_t start, uint32_t size) const {
  if (_count == 0 || _table.Size() == 0) return nullptr;
  const AutoArray<Slot> &bucket = _table[Bucket(handle, start, _tableCount)];
  for (int i = 0; i < bucket.Size(); ++i) {
    const Slot &slot = bucket[i];
    // The bucket is chosen by handle and start alone, so entries for the same place with different
    // sizes share it and the size must be compared here.
    if (slot.start == start && slot.handle == handle && slot.size == size) return slot.entry;
  }
  return nullptr;
}

void PageIndex::Add(FileInCache *entry) {
  // Keeps the average at 16 entries a bucket or fewer. With 15 buckets, the 241st entry doubles i
  // from 16 to 32, and since 31 * 16 = 496 is enough, the table grows to 31.
  if (_count + 1 > 16 * _tableCount) {
    int i = _tableCount + 1;
    do {
      i *= 2;
    } while ((i - 1) * 16 < _count + 1);
    Rehash(i - 1);
  }
  // The table is made on the first add, also after Reset. Rehash on an empty table only changes
  // the count, so this must come after it.
  if (_table.Size() == 0) _table.Resize(_tableCount);
  _table[Bucket(entry->_handle, entry->_start, _tableCount)].Add(
      Slot{entry->_handle, entry->_start, entry->_size, Ref<FileInCache>(entry)});
  ++_count;
}

bool PageIndex::Remove(FileInCache *entry) {
  if (_count == 0 || _table.Size() == 0) return false;
  AutoArray<Slot> &bucket = _table[Bucket(entry->_handle, entry->_start, _tableCount)];
  for (int i = 0; i < bucket.Size(); ++i) {
    if (bucket[i].entry == entry) {
      bucket.Delete(i);
      // Reset clears the table that the bucket reference points into, so the loop must not go on
      // after it.
      if (--_count == 0) Reset();
      return true;
    }
  }
  return false;
}

void PageIndex::Reset() {
  _table.Clear();
  _tableCount = DefaultTableCount;
  _count = 0;
}

void PageIndex::Rehash(int n) {
  if (_table.Size() > 0) {
    AutoArray<AutoArray<Slot>> table;
    table.Resize(n);
    for (auto &bucket : _table) {
      // The bucket depends on the table size, so every slot is placed anew by n. The entry
      // pointers stay the same.
      for (auto &slot : bucket) table[Bucket(slot.handle, slot.start, n)].Add(slot);
    }
    _table = std::move(table);
  }
  _tableCount = n;
}

// ---- age lists -------------------------------------------------------------------------------

void FileServerST::CacheAddNew(FileInCache *entry) {
  entry->_bytes = FileInCache::AccountedBytes;
  entry->_age = 0;
  _lists[0].Insert(entry);
  entry->AddRef();
  for (int k = 0; k < 3; ++k) {
    ++_counts[k];
    _bytes[k] += entry->_bytes;
  }
}

void FileServerST::CacheRemoveFromList(FileInCache *entry) {
  // An age of -1 marks an entry that is in no list, which makes a second removal harmless.
  if (entry->_age < 0) return;
  // An entry of age 1 was counted in totals 1 and 2 only, so the subtraction starts at its own
  // age.
  for (int k = entry->_age; k < 3; ++k) {
    --_counts[k];
    _bytes[k] -= entry->_bytes;
  }
  entry->_bytes = 0;
  entry->_age = -1;
  entry->TLinkBidir<0>::Unlink();
  // This may drop the last reference, so callers that use the entry afterwards hold one
  // themselves.
  entry->Release();
}

void FileServerST::CacheTouch(FileInCache *entry) {
  // Within the newest list only the order changes, so the totals stay as they are. An older entry
  // is removed and added again, which brings it back to age 0.
  if (entry->_age == 0) {
    _lists[0].Delete(entry);
    _lists[0].Insert(entry);
    return;
  }
  Ref<FileInCache> hold(entry);
  CacheRemoveFromList(entry);
  CacheAddNew(entry);
}

void FileServerST::CacheRelease(FileInCache *entry) {
  PROFILE_SCOPE(fsFre, "file");
  // Both removals below drop a reference; this one keeps the entry alive until its handle has been
  // read for ReleaseUse.
  Ref<FileInCache> hold(entry);
  // Out of the index first: giving back the handle's use may close the
  // handle, whose address is part of the entry's key.
  _index.Remove(entry);
  CacheRemoveFromList(entry);
  _handles.ReleaseUse(entry->_handle);
}

uint32_t FileServerST::FreeOneItem() {
  ScopeLock lock(*this);
  return FreeOneItemLocked();
}

uint32_t FileServerST::FreeOneItemLocked() {
  // Takes from the oldest age that has an entry. The result is the bytes accounted for it, or 0
  // when all lists are empty.
  for (int age = 2; age >= 0; --age) {
    if (FileInCache *entry = _lists[age].First()) {
      uint32_t bytes = static_cast<uint32_t>(entry->_bytes);
      CacheRelease(entry);
      return bytes;
    }
  }
  return 0;
}

void FileServerST::AgeRecent() {
  ScopeLock lock(*this);
  // Age 1 moves to 2 before age 0 moves to 1, otherwise the newest entries would age twice in one
  // call.
  for (FileInCache *entry = _lists[1].First(); entry; entry = _lists[1].Next(entry)) entry->_age = 2;
  _lists[2].Append(_lists[1]);
  for (FileInCache *entry = _lists[0].First(); entry; entry = _lists[0].Next(entry)) entry->_age = 1;
  _lists[1].Append(_lists[0]);
  // Lists of 5, 3 and 2 entries have the totals 5, 8 and 10; afterwards the lists hold 0, 5 and 5
  // and the totals are 0, 5 and 10. The last total does not change, as nothing is dropped.
  _counts[1] = _counts[0];
  _bytes[1] = _bytes[0];
  _counts[0] = 0;
  _bytes[0] = 0;
}

void FileServerST::Maintain() {
  ScopeLock lock(*this);
  MaintainLocked();
}

void FileServerST::MaintainLocked() {
  PROFILE_SCOPE(fsMnn, "file");
  // The last entry is kept even when it alone is over the limit. With a limit worth 10 entries and
  // 12 in the lists, two are dropped. Callers run this before they store a page, so the cache can
  // pass the limit until the next call.
  while (static_cast<uint32_t>(_bytes[2]) > static_cast<uint32_t>(_cacheLimit) && _counts[2] > 1) {
    if (FreeOneItemLocked() == 0) break;
  }
}

void FileServerST::CacheStoreLocked(ReadHandleInfo *handle, uint32_t position, uint32_t size, int32_t page) {
  // Two threads may read the same page at once, as the file is read outside the lock. The second
  // finds the first one's entry and only touches it; its own page then lives just as long as its
  // buffer.
  if (FileInCache *entry = CacheFind(handle, position, size)) {
    CacheTouch(entry);
  } else {
    FileInCache *fresh = new FileInCache(handle, position, size, page);
    CacheAddNew(fresh);
    _index.Add(fresh);
    // Each entry counts as one use of its handle, given back in CacheRelease.
    _handles.AddUse(handle);
  }
}

bool FileServerST::IsPageCached(FileServerHandle handle, uint32_t position, uint32_t size) const {
  ScopeLock lock(const_cast<FileServerST &>(*this));
  // Does not touch the entry, so asking leaves its age and order unchanged.
  return CacheFind(ReadHandleInfo::FromHandle(handle), position, size) != nullptr;
}

// ---- page reads ----------------------------------------------------------------------------

int64_t FileServerST::ReadFromFile(Platform::FileHandle file, void *data, size_t size, uint64_t offset) {
  return Platform::ReadFileAt(file, data, size, offset);
}

int64_t FileServerST::ReadFromFileScattered(Platform::FileHandle file, const Platform::ReadSpan *spans,
                                            size_t count, uint64_t offset) {
  return Platform::ReadFileAtScattered(file, spans, count, offset);
}

int64_t FileServerST::ReadWithPagesAhead(ReadHandleInfo *handle, QIStreamBufferMappedTgt &target,
                                         uint32_t position) {
  // The page asked for and the whole pages of the file after it, each read
  // straight into a page of the store with one read of the file.
  constexpr int32_t MaxPages = ReadHandleInfo::MaxAheadPages;
  const uint64_t left = handle->GetSize() - uint64_t(position);
  // Only whole pages count: with two and a half pages left, the read covers the page asked for and
  // one more. The caller has checked that the file goes on after the first page, so the result is
  // at least 1.
  const int32_t pages = int32_t(std::min<uint64_t>(MaxPages, left / PageSize));
  int32_t storePages[MaxPages];
  Platform::ReadSpan spans[MaxPages];
  spans[0] = {target._address, size_t(PageSize)};
  int32_t count = 1;
  for (; count < pages; ++count) {
    char *view = nullptr;
    int32_t page = PageStore().AllocAndMapPage(view);
    // A full store only shortens the run; the page asked for is already in spans[0].
    if (page == -1) break;
    if (!view) {
      PageStore().ReleasePage(page);
      break;
    }
    storePages[count] = page;
    spans[count] = {view, size_t(PageSize)};
  }
  const int64_t read = ReadFromFileScattered(handle->GetWin32Handle(), spans, size_t(count), position);
  // Pages after the first that the read filled whole are kept for the reads
  // to come; the rest go back to the store.
  const size_t storePageBytes = PageStore().PageSize();
  int32_t kept = 0;
  for (int32_t i = 1; i < count; ++i) {
    // A read of 3 pages with count 4 keeps i = 1 and i = 2 and not i = 3. The kept pages are
    // therefore the first ones, which the release loop below relies on.
    if (read >= int64_t(i + 1) * PageSize) {
      if (storePageBytes > size_t(PageSize))
        std::memset(static_cast<char *>(spans[i].data) + PageSize, 0, storePageBytes - size_t(PageSize));
      ++kept;
    }
    // Kept pages wait without a view, held by their reference alone, and are mapped again when
    // they are served.
    PageStore().UnmapPage(spans[i].data);
  }
  for (int32_t i = 1 + kept; i < count; ++i) PageStore().ReleasePage(storePages[i]);
  if (kept > 0) {
    ScopeLock lock(*this);
    // Pages left from an earlier run are released before their slots are overwritten, or their
    // references would be lost.
    handle->DropReadAhead();
    handle->_aheadStart = position + uint32_t(PageSize);
    handle->_aheadCount = kept;
    for (int32_t i = 0; i < kept; ++i) handle->_aheadPages[i] = storePages[i + 1];
  }
  // The caller deals with one page only, so the bytes read ahead are left out of the result.
  return read < 0 ? read : std::min<int64_t>(read, PageSize);
}

StreamBlock FileServerST::ReadPage(FileServerHandle handle, uint32_t position, uint32_t size) {
  PROFILE_SCOPE(fsRd, "file");
  StreamBlock block;
  block.start = position;
  ReadHandleInfo *info = ReadHandleInfo::FromHandle(handle);
  if (!info) return block;
  int32_t page = -1;
  {
    ScopeLock lock(*this);
    if (FileInCache *entry = CacheFind(info, position, size)) {
      CacheTouch(entry);
      page = entry->_page;
      // The buffer's own reference is taken while the entry surely holds one.
      block.buffer = new QIStreamBufferMapped(page);
      block.start = entry->_start;
      block.length = entry->_size;
    } else if (ServeReadAheadLocked(info, position, size, block)) {
      return block;
    }
  }
  // A miss is read after the lock is released, so a slow file does not hold up other users of the
  // cache.
  if (page == -1) return ReadPageDirect(info, position, size);
  if (!block.buffer->Data()) {
    FailedCheck(FileServerSource::File, FileServerSource::NotAllocatedLine,
                FileServerSource::NotAllocatedMessage);
    block.Clear();
    block.start = position;
  }
  return block;
}

bool FileServerST::ServeReadAheadLocked(ReadHandleInfo *handle, uint32_t position, uint32_t size,
                                        StreamBlock &block) {
  // Pages are read ahead whole, by a read that saw to the preload list first.
  if (size != uint32_t(PageSize)) return false;
  const int32_t page = handle->TakeReadAhead(position);
  if (page == -1) return false;
  Ref<QIStreamBufferMappedTgt> target = new QIStreamBufferMappedTgt(page);
  // Without a view the page goes back with the target, and a read of the
  // file serves the caller.
  if (!target->_address) return false;
  MaintainLocked();
  // Pages served from the run count as sequential too, so the direct read that follows the run can
  // read ahead again at once. After a read ending at 3 * PageSize with a count of 3, one at that
  // position makes 4, and one anywhere else starts again at 1.
  handle->_sequentialPages = position == handle->_sequentialNext ? handle->_sequentialPages + 1 : 1;
  handle->_sequentialNext = position + size;
  CacheStoreLocked(handle, position, size, target->_page);
  block.buffer = target->HandOver();
  block.start = position;
  block.length = size;
  return true;
}

StreamBlock FileServerST::ReadPageDirect(ReadHandleInfo *handle, uint32_t position, uint32_t size) {
  PROFILE_SCOPE(fsNew, "file");
  StreamBlock block;
  block.start = position;
  // LoadPreloadList sets the flag before it works through the list, so a read made during the load
  // does not start it again.
  if (!_preloadStarted.load()) LoadPreloadList();

  if (size == 0) {
    Maintain();
    LogReportLine("Zero sized request %s:%d:%d", handle->GetName().Data(), static_cast<int>(position), 0);
    block.buffer = new QIStreamBuffer();
    return block;
  }

  // Only the bytes asked for: the block holds no more, and a read that ends
  // where the file ends needs no second call to find that end.
  const size_t wanted = std::min<size_t>(size, PageSize);
  bool readAhead = false;
  {
    ScopeLock lock(*this);
    MaintainLocked();
    handle->_sequentialPages = position == handle->_sequentialNext ? handle->_sequentialPages + 1 : 1;
    handle->_sequentialNext = position + uint32_t(wanted);
    // Reading ahead needs a long enough sequential run, a request for a whole page and more of the
    // file after it. The last condition also keeps the size subtraction in ReadWithPagesAhead from
    // wrapping.
    readAhead = handle->_sequentialPages >= SequentialAfterPages && wanted == size_t(PageSize) &&
                uint64_t(position) + wanted < handle->GetSize();
  }

  Ref<QIStreamBufferMappedTgt> target = new QIStreamBufferMappedTgt();
  if (target->_page == -1 || !target->_address) {
    FailedCheck(FileServerSource::File, FileServerSource::NotAllocatedLine,
                FileServerSource::NotAllocatedMessage);
    return block;
  }

  // The read and the store of the page.
  PROFILE_SCOPE(fRdFl, "file");
  int64_t read = -1;
  if (readAhead) {
    read = ReadWithPagesAhead(handle, *target, position);
  } else {
    read = ReadFromFile(handle->GetWin32Handle(), target->_address, wanted, position);
  }
  bool failed = false;
  if (read < 0) {
    uint32_t error = Platform::GetLastError();
    // Reading at the end of the file counts as a good read of 0 bytes, so the page is filled with
    // zeros and cached.
    if (error == Platform::ErrorHandleEof) {
      read = 0;
    } else {
      LogReportLine("File read error %x", error);
      failed = true;
      read = 0;
    }
  } else if (read > 0 && static_cast<uint64_t>(read) < size) {
    // The file is shorter than the caller expected.
    LogReportLine("File read error %x", Platform::GetLastError());
  }
  // Bytes the file did not give are zero, never what the page held before.
  size_t pageBytes = PageStore().PageSize();
  // The rest of the whole store page is cleared, not just the bytes asked for. If the file gives
  // 300 bytes and a store page has 4096, the last 3796 become zero.
  if (static_cast<size_t>(read) < pageBytes)
    std::memset(target->_address + read, 0, pageBytes - static_cast<size_t>(read));
  // A page whose read failed is not cached: the next read tries again.
  if (failed) return block;

  {
    ScopeLock lock(*this);
    // The new entry takes its own page reference, so the one held by target is still there to pass
    // on in HandOver.
    CacheStoreLocked(handle, position, size, target->_page);
  }
  // The view that was filled serves the caller.
  block.buffer = target->HandOver();
  block.length = size;
  return block;
}
