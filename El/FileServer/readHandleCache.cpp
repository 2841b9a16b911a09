// Read handles of the file server: one open file per name (compared without
// case), shared by every reader and by the cached pages of the file.

#include "El/FileServer/fileServerST.hpp"

#include <cstring>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"

namespace {
// A failed open with this code means the network refused more handles.
constexpr uint32_t ErrorNetworkAccessDenied = 65;
// Opens that take longer than this are logged.
constexpr int32_t SlowOpenMs = 10;
} // namespace

// ---- handle values --------------------------------------------------------------------

void ReadHandleInfoNormal::WaitForOpen() {
  // Without an owning worker there is nothing to wait for, so the open may still be unfinished on
  // return; IsValid() therefore tests IsDone() again.
  if (_open->IsDone()) return;
  if (FileServerWorkerThread *owner = _open->GetOwner()) owner->WaitFor(_open);
}

Platform::FileHandle ReadHandleInfoNormal::GetWin32Handle() {
  WaitForOpen();
  return _open->GetHandle();
}

bool ReadHandleInfoNormal::GetFileTime(uint64_t *fileTime) {
  WaitForOpen();
  if (!_open->IsValid()) return false;
  Platform::FileTimes times;
  if (!Platform::GetFileTimes(_open->GetHandle(), times)) return false;
  *fileTime = times.lastWrite;
  return true;
}

bool ReadHandleInfoNormal::IsValid() {
  WaitForOpen();
  return _open->IsDone() && _open->IsValid();
}

uint32_t ReadHandleInfoNormal::OpenError() {
  WaitForOpen();
  return _open->GetLastError();
}

// ---- the cache ----------------------------------------------------------------------------

size_t ReadHandleCache::NameHash::operator()(std::string_view name) const {
  // Over the lower-case letters, eight bytes at a time.
  uint64_t hash = 14695981039346656037ull ^ name.size();
  // Must agree with NameEqual: names that differ just in case need the same hash, or the map could
  // hold one file twice. The length is in the seed because the last partial word is padded with
  // zeros: a 13-character name mixes one full word, then 5 bytes in a zeroed word.
  size_t i = 0;
  auto mix = [&hash](uint64_t word) {
    hash = (hash ^ AsciiLower8(word)) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
  };
  for (; i + 8 <= name.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, name.data() + i, 8);
    mix(word);
  }
  if (i < name.size()) {
    uint64_t word = 0;
    std::memcpy(&word, name.data() + i, name.size() - i);
    mix(word);
  }
  return static_cast<size_t>(hash);
}

bool ReadHandleCache::NameEqual::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// First() gives the oldest handle, so inserting again makes this one the last that Trim reaches. A
// handle with users must stay out of the unused list.
void ReadHandleCache::MoveToNewest(ReadHandleInfo *handle) {
  _list.Delete(handle);
  _list.Insert(handle);
  if (handle->_users == 0) {
    _unusedList.Delete(handle);
    _unusedList.Insert(handle);
  }
}

void ReadHandleCache::NoteUsed(ReadHandleInfo *handle) {
  --_unused;
  _unusedList.Delete(handle);
}

// Deleting first keeps the handle from being linked twice. A freshly failed open arrives here
// without having been in the list, so Delete has to accept that.
void ReadHandleCache::NoteUnused(ReadHandleInfo *handle) {
  ++_unused;
  _unusedList.Delete(handle);
  _unusedList.Insert(handle);
}

// Unlinks the handle and gives up the cache's reference, after which the object may be gone.
// _count and _unused are left to the callers to adjust.
void ReadHandleCache::Drop(ReadHandleInfo *handle) {
  auto found = _byName.find(std::string_view(handle->_name.Data()));
  // Another handle stored under the same name keeps its entry. The length counter is lowered
  // before the erase because found->first dies with the entry.
  if (found != _byName.end() && found->second == handle) {
    --_namesOfLength[found->first.size() % _namesOfLength.size()];
    _byName.erase(found);
  }
  _list.Delete(handle);
  _unusedList.Delete(handle);
  handle->Release();
}

ReadHandleInfo *ReadHandleCache::FindByName(const char *name) const {
  const std::string_view text(name);
  // A zero counter proves that no stored name has this length, which saves hashing. Lengths that
  // differ by a multiple of the table size share a counter, so a nonzero one leaves the decision
  // to the map.
  if (_namesOfLength[text.size() % _namesOfLength.size()] == 0) return nullptr;
  auto found = _byName.find(text);
  return found == _byName.end() ? nullptr : found->second;
}

ReadHandleInfo *ReadHandleCache::OpenOrFind(FileServerST &server, const char *nameText, bool findOnly) {
  // A handle whose open failed is returned too, but gains no user: it stays unused, and the file
  // is not opened again until that handle is dropped. A valid one gains a user even with findOnly
  // set.
  if (ReadHandleInfo *handle = FindByName(nameText)) {
    if (handle->IsValid()) {
      if (handle->_users++ == 0) NoteUsed(handle);
    }
    MoveToNewest(handle);
    return handle;
  }
  if (findOnly) return nullptr;

  const RString name(nameText);
  int32_t started = GetAppTimeMs();
  Ref<OverlappedOpen> open = new OverlappedOpen(name, FileAccess::GenericRead, FileAccess::ShareRead,
                                                FileAccess::OpenExisting, FileAccess::ReadHandleFlags);
  server._worker.RunUrgent(open);
  ReadHandleInfoNormal *handle = new ReadHandleInfoNormal(name, open);
  handle->_size = open->IsValid() ? static_cast<uint32_t>(open->GetSize()) : 0;

  int32_t waited = GetAppTimeMs() - started;
  AddIoWaitTime(waited);
  if (waited > SlowOpenMs) LogDebugLine("Waiting %d ms for open %s", waited, name.Data());

  _list.Insert(handle);
  // This reference belongs to the cache; Drop releases it.
  handle->AddRef();
  ++_count;
  std::string key(name.Data());
  const size_t length = key.size();
  if (_byName.insert_or_assign(std::move(key), handle).second) ++_namesOfLength[length % _namesOfLength.size()];

  // A good open starts with one user and was never counted as unused, so NoteUsed is not needed. A
  // failed one joins the unused list at its newest end, so Trim takes older handles first.
  if (open->IsValid()) {
    handle->_users = 1;
  } else {
    handle->_size = 0;
    if (open->GetLastError() == ErrorNetworkAccessDenied) LogDebugLine("Too many open network handles");
    NoteUnused(handle);
    Trim();
  }
  return handle;
}

// True means that no user is left, or that the handle was null or invalid. With two users the
// first call gives false and the second true.
bool ReadHandleCache::GiveBack(ReadHandleInfo *handle, int line) {
  if (!handle) return true;
  if (!handle->IsValid()) {
    FailedCheck(FileServerSource::File, line, FileServerSource::InvalidHandleMessage);
    return true;
  }
  if (--handle->_users > 0) return false;
  NoteUnused(handle);
  MoveToNewest(handle);
  Trim();
  return true;
}

void ReadHandleCache::Trim() {
  // The oldest unused handles go first.
  while (_unused > MaxUnused) {
    ReadHandleInfo *handle = _unusedList.First();
    // An empty list while _unused is above the limit means the two disagree; returning prevents an
    // endless loop.
    if (!handle) {
      FailedCheck(FileServerSource::File, FileServerSource::HandleCacheCorruptLine,
                  FileServerSource::HandleCacheCorruptMessage);
      return;
    }
    Drop(handle);
    --_count;
    --_unused;
  }
}

void ReadHandleCache::CloseUnused() {
  ReadHandleInfo *handle = _unusedList.First();
  while (handle) {
    // Fetched before Drop, which unlinks the handle and may delete it.
    ReadHandleInfo *next = _unusedList.Next(handle);
    if (!handle->_permanent) {
      Drop(handle);
      --_count;
      --_unused;
    }
    handle = next;
  }
}

bool ReadHandleCache::Forget(const char *name) {
  ReadHandleInfo *handle = FindByName(name);
  if (!handle) return true;
  // A failed open has no users either, so forgetting it lets the next request try the file again.
  if (handle->_users == 0) {
    Drop(handle);
    --_count;
    --_unused;
    return true;
  }
  LogErrorLine("Flushing file %s not possible - still open", name);
  return false;
}

void ReadHandleCache::ClearAll() {
  while (ReadHandleInfo *handle = _list.First()) Drop(handle);
  _unusedList.Clear();
  _byName.clear();
  _namesOfLength.fill(0);
  _count = 0;
  _unused = 0;
}

// ---- the server's handle functions ------------------------------------------------------

FileServerHandle FileServerST::OpenReadHandle(const char *name) {
  if (!_preloadStarted.load()) LoadPreloadList();
  ScopeLock lock(*this);
  // Above 512 handles, cached items are freed one by one until the count is back at 512,
  // _counts[2] is 0 or FreeOneItem frees nothing. This starts only if _bytes[2] holds at least 513
  // blocks of 4096 bytes, which is 2101248 bytes.
  if (_handles.Count() > 512) {
    int32_t pages = _bytes[2] / 4096;
    while (_handles.Count() > 512 && _counts[2] > 0 && pages > 512 && FreeOneItem() > 0) {
    }
  }
  return _handles.OpenOrFind(*this, name, false)->ToHandle();
}

void FileServerST::CloseReadHandle(const char *name, FileServerHandle handle) {
  ReadHandleInfo *info = ReadHandleInfo::FromHandle(handle);
  if (!info) return;
  ScopeLock lock(*this);
  _handles.CloseByName(info);
}

void FileServerST::MakeReadHandlePermanent(FileServerHandle handle) {
  ReadHandleInfo *info = ReadHandleInfo::FromHandle(handle);
  if (!info) return;
  ScopeLock lock(*this);
  info->_permanent = true;
}

void FileServerST::GetReadHandleName(RString &out, FileServerHandle handle) {
  ReadHandleInfo *info = ReadHandleInfo::FromHandle(handle);
  out = info ? info->GetName() : RString();
}

bool FileServerST::CheckReadHandle(FileServerHandle handle) {
  ReadHandleInfo *info = ReadHandleInfo::FromHandle(handle);
  return info && info->IsValid();
}

uint64_t FileServerST::GetFileTime(FileServerHandle handle) {
  ReadHandleInfo *info = ReadHandleInfo::FromHandle(handle);
  if (!info) return 0;
  uint64_t fileTime = 0;
  // A failed query gives 0, as a missing file does.
  if (!info->GetFileTime(&fileTime)) return 0;
  return FileTimeToSeconds(fileTime);
}

uint32_t FileServerST::GetFileSize(FileServerHandle handle) {
  ReadHandleInfo *info = ReadHandleInfo::FromHandle(handle);
  return info ? info->GetSize() : 0;
}

uint32_t FileServerST::GetFileTimeByName(const char *name) { return GetFileTimeInFolder(name, Platform::OpenFolder()); }

uint32_t FileServerST::GetFileTimeInFolder(const char *name, const Platform::OpenFolder &folder) {
  if (!_preloadStarted.load()) LoadPreloadList();
  {
    ScopeLock lock(*this);
    // A cached handle answers by name alone, without the folder; if its open failed, the answer is
    // 0 and the system is not asked.
    if (ReadHandleInfo *handle = _handles.FindByName(name)) {
      uint64_t fileTime = 0;
      if (!handle->IsValid() || !handle->GetFileTime(&fileTime)) return 0;
      return FileTimeToSeconds(fileTime);
    }
  }
  // Asked after the lock is released, so a slow query does not hold up other threads. A folder
  // gives 0 like a missing file.
  Platform::FileInfo info;
  if (!Platform::GetFileInfo(folder, name, info) || info.isFolder) return 0;
  return FileTimeToSeconds(info.times.lastWrite);
}

Platform::FileHandle FileServerST::GetWin32Handle(FileServerHandle handle) {
  ReadHandleInfo *info = ReadHandleInfo::FromHandle(handle);
  return info ? info->GetWin32Handle() : Platform::InvalidFile;
}
