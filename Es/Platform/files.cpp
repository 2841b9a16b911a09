#include "Es/Platform/files.hpp"

#include "Es/Platform/clocks.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/folderListings.hpp"
#include "Es/Platform/liveTemporaries.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Strings/nameParts.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace Platform {

// ---- the replaceable operations ------------------------------------------

namespace {

int HostOpenWrite(const char *hostPath, int flags, unsigned mode) {
  return ::open(hostPath, flags, static_cast<mode_t>(mode));
}
long HostWrite(int file, const void *data, size_t size) { return static_cast<long>(::write(file, data, size)); }
int HostFlush(int file) { return ::fsync(file); }
int HostRename(const char *from, const char *to) { return ::rename(from, to); }
int HostRemove(const char *hostPath) { return ::unlink(hostPath); }

constexpr FileOperations HostOperations{HostOpenWrite, HostWrite, HostFlush, HostRename, HostRemove};

FileOperations GOperations = HostOperations;
std::once_flag GOperationsReady;

// Test hook: CT_FAULT_INJECT=<operation>:<n>[,<operation>:<n>...]
// (operation one of openWrite, write, flush, rename, remove) makes the n-th
// call of that operation in this process fail, as a full disk (open, write,
// flush) or a read-only one (rename, remove) would. It can only make an
// operation fail, never change what a successful one does; without the
// variable the host's table is used.
constexpr int OperationCount = 5;
constexpr const char *OperationNames[OperationCount] = {"openWrite", "write", "flush", "rename", "remove"};
long GFailAt[OperationCount] = {};
std::atomic<long> GCalls[OperationCount];

bool FaultNow(int operation, int err) {
  if (GFailAt[operation] <= 0 || GCalls[operation].fetch_add(1) + 1 != GFailAt[operation]) return false;
  errno = err;
  return true;
}

int FaultyOpenWrite(const char *hostPath, int flags, unsigned mode) {
  return FaultNow(0, ENOSPC) ? -1 : HostOpenWrite(hostPath, flags, mode);
}
long FaultyWrite(int file, const void *data, size_t size) {
  return FaultNow(1, ENOSPC) ? -1 : HostWrite(file, data, size);
}
int FaultyFlush(int file) { return FaultNow(2, ENOSPC) ? -1 : HostFlush(file); }
int FaultyRename(const char *from, const char *to) { return FaultNow(3, EROFS) ? -1 : HostRename(from, to); }
int FaultyRemove(const char *hostPath) { return FaultNow(4, EROFS) ? -1 : HostRemove(hostPath); }

void PrepareOperations() {
  const char *fault = std::getenv("CT_FAULT_INJECT");
  if (!fault || !*fault) return;
  bool any = false;
  std::string_view rest(fault);
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    size_t colon = item.find(':');
    if (colon == std::string_view::npos) continue;
    for (int i = 0; i < OperationCount; ++i) {
      if (item.substr(0, colon) != OperationNames[i]) continue;
      GFailAt[i] = std::strtol(std::string(item.substr(colon + 1)).c_str(), nullptr, 10);
      any = any || GFailAt[i] > 0;
    }
  }
  if (any) GOperations = FileOperations{FaultyOpenWrite, FaultyWrite, FaultyFlush, FaultyRename, FaultyRemove};
}

const FileOperations &Ops() {
  std::call_once(GOperationsReady, PrepareOperations);
  return GOperations;
}

// The operations that may change a folder's entries, each noted for the kept
// folder listings (folderListings.hpp) once it is done.
int OpenWriteEntry(const char *hostPath, int flags, unsigned mode) {
  const int fd = Ops().openWrite(hostPath, flags, mode);
  NoteFileChange();
  return fd;
}
int RenameEntry(const char *from, const char *to) {
  const int result = Ops().rename(from, to);
  NoteFileChange();
  return result;
}
int RemoveEntry(const char *hostPath) {
  const int result = Ops().remove(hostPath);
  NoteFileChange();
  return result;
}
int MakeFolderEntry(const char *hostPath, mode_t mode) {
  const int result = ::mkdir(hostPath, mode);
  NoteFileChange();
  return result;
}
int RemoveFolderEntry(const char *hostPath) {
  const int result = ::rmdir(hostPath);
  NoteFileChange();
  return result;
}

} // namespace

const FileOperations &HostFileOperations() { return HostOperations; }
const FileOperations &CurrentFileOperations() { return Ops(); }

FileOperations SetFileOperations(const FileOperations &operations) {
  FileOperations previous = Ops();
  GOperations = operations;
  return previous;
}

namespace {

uint64_t FromTimestamp(const struct statx_timestamp &t) { return FileTimeFromHost(t.tv_sec, t.tv_nsec); }

void FillInfo(const struct statx &sx, FileInfo &info) {
  info.isFolder = S_ISDIR(sx.stx_mode);
  info.isRegular = S_ISREG(sx.stx_mode);
  info.readOnly = (sx.stx_mode & S_IWUSR) == 0;
  info.size = info.isFolder ? 0 : sx.stx_size;
  info.times.lastWrite = FromTimestamp(sx.stx_mtime);
  info.times.lastAccess = FromTimestamp(sx.stx_atime);
  info.device = (uint64_t(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
  info.index = sx.stx_ino;
  if (sx.stx_mask & STATX_BTIME) {
    info.times.creation = FromTimestamp(sx.stx_btime);
  } else {
    // Without a birth time the older of the change and write times stands in.
    uint64_t changed = FromTimestamp(sx.stx_ctime);
    info.times.creation = std::min(changed, info.times.lastWrite);
  }
}

// statx of a host path (dirfd/name) or of an open descriptor (name "").
bool StatHost(int dirfd, const char *name, int flags, FileInfo &info) {
  struct statx sx;
  if (::statx(dirfd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  FillInfo(sx, info);
  return true;
}

// Callers take 0 for "no handle", and a data file must never become standard
// output or error: when the standard descriptors are closed, move it above them.
int AboveStandardDescriptors(int fd) {
  if (fd < 0 || fd > 2) return fd;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  int err = errno;
  ::close(fd);
  errno = err;
  return moved;
}

// Opens the host name for reading without blocking; -1 with errno set.
int OpenForReading(const std::string &host, int flags) {
  int fd;
  do {
    fd = ::open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The same, looked up in the folder when the name is an entry of it.
int OpenForReading(const OpenFolder *folder, const std::string &host, int flags) {
  const std::string_view entry = folder ? folder->EntryOf(host) : std::string_view();
  if (entry.empty()) return OpenForReading(host, flags);
  int fd;
  do {
    fd = ::openat(folder->LookupBase(), entry.data(), flags | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// openedSize, when given, receives the size of the opened file from the
// status the open reads anyway.
// withoutStatus (reading only) skips the status: the descriptor stays
// non-blocking and may be of any kind; the caller tells the kinds apart.
// folder (reading only), when open, is where the name as written is tried
// when it is an entry of it.
FileHandle OpenResolved(std::string_view name, int flags, uint64_t *openedSize = nullptr, bool withoutStatus = false,
                        const OpenFolder *folder = nullptr) {
  const bool reading = (flags & O_ACCMODE) == O_RDONLY;
  std::string host;
  int fd = -1;
  if (reading) {
    // A name that exists as written needs no resolving: try it first (an
    // entry of the open folder there, at once). A kept listing of its folder
    // may already know that it is missing.
    host = ToHostPath(name);
    const bool inFolder = folder && !folder->EntryOf(host).empty();
    if (inFolder) fd = OpenForReading(folder, host, flags);
    if (fd < 0) {
      const int openError = errno;
      if ((!inFolder || openError == ENOENT) && KnownMissing(host)) {
        SetLastError(ErrorFileNotFound);
        return InvalidFile;
      }
      errno = openError;
    }
    if (!inFolder && !host.empty()) fd = OpenForReading(host, flags);
  }
  if (fd < 0) {
    if (reading && !host.empty() && errno != ENOENT && errno != ENOTDIR) {
      // Found as written, but not to be opened.
    } else {
      host = ResolvePath(name);
      if (host.empty()) {
        SetLastError(ErrorPathNotFound);
        return InvalidFile;
      }
      // A FIFO or a device opened for reading could block for ever: open
      // without blocking, and take only a regular file.
      if (reading) {
        fd = OpenForReading(host, flags);
      } else {
        do {
          fd = OpenWriteEntry(host.c_str(), flags | O_CLOEXEC, 0666);
        } while (fd < 0 && errno == EINTR);
      }
    }
  }
  fd = AboveStandardDescriptors(fd);
  if (fd < 0) {
    SetLastErrorFromErrnoForPath(host);
    return InvalidFile;
  }
  if (reading && withoutStatus) {
    SetLastError(ErrorSuccess);
    return fd;
  }
  struct stat st;
  const bool haveStatus = ::fstat(fd, &st) == 0;
  if (haveStatus && (S_ISDIR(st.st_mode) || (reading && !S_ISREG(st.st_mode)))) {
    // A folder, a FIFO or a device is not a file to read.
    ::close(fd);
    SetLastError(ErrorAccessDenied);
    return InvalidFile;
  }
  // A file opened for reading is a regular file now, and reads of a regular
  // file never block, so the non-blocking flag stays: clearing it would be a
  // system call that changes nothing. Without a status the file's kind is
  // unknown, and the flag is cleared as asked.
  if (reading && !haveStatus) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (openedSize) *openedSize = haveStatus ? uint64_t(st.st_size) : 0;
  SetLastError(ErrorSuccess);
  return fd;
}

bool Fail(const std::string &host) {
  SetLastErrorFromErrnoForPath(host);
  return false;
}

bool Succeed() {
  SetLastError(ErrorSuccess);
  return true;
}

std::atomic<unsigned> GTemporaryCounter{0};

} // namespace

// ---- trees a program owns ------------------------------------------------

namespace {

struct OwnedRoots {
  std::mutex lock;
  std::vector<std::string> roots; // absolute host paths, links not resolved
  std::atomic<size_t> count{0};   // read without the lock by every write
};

OwnedRoots &Owned() {
  static OwnedRoots owned;
  return owned;
}

// A host path made absolute as it is written: "." and ".." stay, so the
// host resolves them through the links of the root's own name, as it did
// for the name the user gave.
std::string AbsoluteAsWritten(const std::string &host) {
  if (IsHostAbsolute(host)) return host;
  std::string folder = CurrentFolder();
  if (folder.empty() || host.empty()) return folder;
  return folder == "/" ? "/" + host : folder + "/" + host;
}

// The root of the owned tree that a host path lies below (the innermost one
// when trees nest), and the path made absolute; false when it lies in none
// (the root itself lies in none: it is the user's).
bool FindOwnedRoot(const std::string &host, std::string &root, std::string &absolute) {
  OwnedRoots &owned = Owned();
  if (owned.count.load(std::memory_order_acquire) == 0 || host.empty()) return false;
  absolute = AbsoluteAsWritten(host);
  root.clear();
  std::lock_guard<std::mutex> guard(owned.lock);
  for (const std::string &candidate : owned.roots)
    if (absolute.size() > candidate.size() && candidate.size() > root.size() &&
        IsInsideHostFolder(absolute, candidate))
      root = candidate;
  return !root.empty();
}

// A folder descriptor closed when it goes out of scope.
struct HeldFolder {
  int fd = -1;
  HeldFolder() = default;
  HeldFolder(const HeldFolder &) = delete;
  HeldFolder &operator=(const HeldFolder &) = delete;
  ~HeldFolder() {
    if (fd >= 0) ::close(fd);
  }
};

int MakeFolderEntryAt(int folder, const char *name) {
  const int result = ::mkdirat(folder, name, 0777);
  NoteFileChange();
  return result;
}

// Opens a folder of an owned tree (the root, or an absolute path below it)
// from the root, one folder at a time, never following a link below the
// root: a link where a folder should be is removed (never what it names) and
// a real folder made in its place; a missing folder is made when makeMissing,
// else the walk fails. Returns the folder's descriptor, or -1 with errno set
// and failedAt naming the entry where the walk stopped.
int OpenOwnedFolder(const std::string &root, const std::string &path, bool makeMissing, std::string &failedAt) {
  constexpr int StepFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  failedAt = root;
  int folder = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return -1;
  size_t pos = root.size() == 1 ? 1 : root.size() + 1;
  while (pos < path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    const std::string name = path.substr(pos, slash - pos);
    pos = slash + 1;
    failedAt = path.substr(0, slash);
    if (name == ".") continue;
    if (name == "..") {
      // It would climb out of the folder the walk has checked.
      ::close(folder);
      errno = EACCES;
      return -1;
    }
    int next = ::openat(folder, name.c_str(), StepFlags);
    if (next < 0) {
      const int openError = errno;
      struct stat st;
      const bool present = ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
      const bool link = present && S_ISLNK(st.st_mode);
      bool failed = !link && !(makeMissing && !present && openError == ENOENT);
      if (failed) errno = present ? openError : ENOENT;
      // The entry's host path goes through the folders just opened, so the
      // removal meets the link itself.
      failed = failed || (link && RemoveEntry(failedAt.c_str()) != 0 && errno != ENOENT) ||
               (MakeFolderEntryAt(folder, name.c_str()) != 0 && errno != EEXIST) ||
               (next = ::openat(folder, name.c_str(), StepFlags)) < 0;
      if (failed) {
        const int err = errno;
        ::close(folder);
        errno = err;
        return -1;
      }
    }
    ::close(folder);
    folder = next;
  }
  return folder;
}

// Opens the folder that holds the owned tree's file at the absolute path;
// false with the last error set for the file's path.
bool OpenOwnedFileFolder(const std::string &root, const std::string &absolute, HeldFolder &folder) {
  std::string failedAt;
  folder.fd = OpenOwnedFolder(root, HostParentFolder(absolute), false, failedAt);
  if (folder.fd >= 0) return true;
  SetLastErrorFromErrnoForPath(absolute);
  return false;
}

// Whether the file just opened by its path is the entry of that name in the
// folder the walk opened: a folder swapped for a link in the meantime would
// have sent the open elsewhere.
bool OpenedInFolder(int folder, std::string_view name, int file) {
  struct stat opened, entry;
  return ::fstat(file, &opened) == 0 &&
         ::fstatat(folder, std::string(name).c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
         opened.st_dev == entry.st_dev && opened.st_ino == entry.st_ino;
}

} // namespace

OwnedTree::OwnedTree(std::string_view root) {
  const std::string host = ResolvePath(root);
  if (host.empty()) return;
  _root = AbsoluteAsWritten(host);
  if (_root.empty()) return;
  OwnedRoots &owned = Owned();
  std::lock_guard<std::mutex> guard(owned.lock);
  owned.roots.push_back(_root);
  owned.count.store(owned.roots.size(), std::memory_order_release);
}

OwnedTree::~OwnedTree() {
  if (_root.empty()) return;
  OwnedRoots &owned = Owned();
  std::lock_guard<std::mutex> guard(owned.lock);
  auto found = std::find(owned.roots.begin(), owned.roots.end(), _root);
  if (found != owned.roots.end()) owned.roots.erase(found);
  owned.count.store(owned.roots.size(), std::memory_order_release);
}

// ---- open files ----------------------------------------------------------

FileHandle OpenRead(std::string_view name) { return OpenResolved(name, O_RDONLY); }
FileHandle OpenRead(std::string_view name, uint64_t &size) { return OpenResolved(name, O_RDONLY, &size); }
FileHandle OpenWrite(std::string_view name) { return OpenResolved(name, O_WRONLY | O_CREAT | O_TRUNC); }
FileHandle OpenAppend(std::string_view name) { return OpenResolved(name, O_WRONLY | O_CREAT | O_APPEND); }
FileHandle OpenWriteExclusive(std::string_view name) {
  return OpenResolved(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
}
FileHandle OpenWriteReplacingLink(std::string_view name) {
  std::string host = ResolvePath(name);
  std::string root, absolute;
  HeldFolder folder;
  const bool owned = FindOwnedRoot(host, root, absolute);
  if (owned) {
    if (!OpenOwnedFileFolder(root, absolute, folder)) return InvalidFile;
    host = absolute;
  }
  struct stat st;
  if (!host.empty() && ::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && Ops().remove(host.c_str()) != 0) {
    SetLastErrorFromErrnoForPath(host);
    return InvalidFile;
  }
  // A link made again in the meantime makes the open fail, never followed.
  const FileHandle file = OpenResolved(owned ? std::string_view(host) : name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW);
  if (file != InvalidFile && owned && !OpenedInFolder(folder.fd, HostFileName(host), file)) {
    ::close(file);
    SetLastError(ErrorAccessDenied);
    return InvalidFile;
  }
  return file;
}

bool CreatePrivateFolder(std::string_view name) {
  std::string host = ResolvePath(name);
  if (host.empty()) {
    SetLastError(ErrorPathNotFound);
    return false;
  }
  if (MakeFolderEntry(host.c_str(), 0700) != 0 && errno != EEXIST) return Fail(host);
  struct stat st;
  if (::lstat(host.c_str(), &st) != 0) return Fail(host);
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    SetLastError(ErrorAccessDenied);
    return false;
  }
  // An existing folder of this user keeps only the user's own rights.
  if ((st.st_mode & 0077) != 0) {
    const int result = ::chmod(host.c_str(), 0700);
    NoteFileChange();
    if (result != 0) return Fail(host);
  }
  return Succeed();
}

bool CloseFile(FileHandle file) {
  if (file < 0) {
    SetLastError(ErrorInvalidHandle);
    return false;
  }
  // The descriptor is gone even when close reports EINTR; never retry.
  if (::close(file) != 0 && errno != EINTR) {
    SetLastErrorFromErrno();
    return false;
  }
  return Succeed();
}

int64_t ReadFile(FileHandle file, void *data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(file, static_cast<char *>(data) + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno();
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  SetLastError(ErrorSuccess);
  return static_cast<int64_t>(done);
}

int64_t ReadFileAt(FileHandle file, void *data, size_t size, uint64_t offset) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(file, static_cast<char *>(data) + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno();
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  SetLastError(ErrorSuccess);
  return static_cast<int64_t>(done);
}

int64_t ReadFileAtScattered(FileHandle file, const ReadSpan *spans, size_t count, uint64_t offset) {
  // At most this many spans go to one call: the host's limit is larger.
  constexpr size_t MaxSpansPerCall = 64;
  iovec vectors[MaxSpansPerCall];
  size_t done = 0;
  size_t span = 0;     // the first span not filled yet
  size_t spanDone = 0; // bytes of it that are filled
  while (span < count) {
    size_t used = 0;
    for (size_t i = span; i < count && used < MaxSpansPerCall; ++i, ++used) {
      size_t skip = i == span ? spanDone : 0;
      vectors[used].iov_base = static_cast<char *>(spans[i].data) + skip;
      vectors[used].iov_len = spans[i].size - skip;
    }
    ssize_t n = ::preadv(file, vectors, static_cast<int>(used), static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno();
      return -1;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
    // Past the spans the call filled.
    size_t rest = static_cast<size_t>(n);
    while (span < count && rest >= spans[span].size - spanDone) {
      rest -= spans[span].size - spanDone;
      spanDone = 0;
      ++span;
    }
    spanDone += rest;
  }
  SetLastError(ErrorSuccess);
  return static_cast<int64_t>(done);
}

bool WriteFile(FileHandle file, const void *data, size_t size) {
  size_t done = 0;
  while (done < size) {
    long n = Ops().write(file, static_cast<const char *>(data) + done, size - done);
    NoteFileChange(); // the file's size and time
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno();
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return Succeed();
}

int64_t SeekFile(FileHandle file, int64_t offset, SeekOrigin origin) {
  int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  off_t pos = ::lseek(file, static_cast<off_t>(offset), whence);
  if (pos < 0) {
    SetLastErrorFromErrno();
    return -1;
  }
  SetLastError(ErrorSuccess);
  return static_cast<int64_t>(pos);
}

bool FlushFile(FileHandle file) {
  if (Ops().flush(file) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  return Succeed();
}

bool GetFileSize(FileHandle file, uint64_t &size) {
  FileInfo info;
  if (!StatHost(file, "", AT_EMPTY_PATH, info)) {
    SetLastErrorFromErrno();
    return false;
  }
  size = info.size;
  return Succeed();
}

bool ReadWholeFile(std::string_view name, std::string &text, uint64_t maxSize) {
  // The size comes from the status the open reads anyway: open, read, close.
  uint64_t size = 0;
  FileHandle file = OpenRead(name, size);
  if (file == InvalidFile) return false;
  bool ok = size <= maxSize;
  if (ok) {
    text.resize(size_t(size));
    ok = size == 0 || ReadFile(file, text.data(), text.size()) == int64_t(size);
  }
  CloseFile(file);
  return ok;
}

bool ReadSmallFile(std::string_view name, std::string &text, uint64_t maxSize) {
  return ReadSmallFile(OpenFolder(), name, text, maxSize);
}

bool ReadSmallFile(const OpenFolder &folder, std::string_view name, std::string &text, uint64_t maxSize) {
  // One read at offset 0 into room for a little more than most such files.
  // A FIFO, a socket or a terminal cannot be read at an offset and a folder
  // cannot be read at all, so the read refuses them as the status would. A
  // read that fills the room or returns nothing leaves the kind or the size
  // open: then the status decides, as in ReadWholeFile.
  constexpr uint64_t Room = 16384;
  FileHandle file = OpenResolved(name, O_RDONLY, nullptr, true, &folder);
  if (file == InvalidFile) return false;
  char buffer[Room];
  const size_t room = size_t(maxSize < Room ? maxSize + 1 : Room);
  ssize_t n;
  do {
    n = ::pread(file, buffer, room, 0);
  } while (n < 0 && errno == EINTR);
  bool ok = n > 0 && size_t(n) < room;
  if (ok) {
    text.assign(buffer, size_t(n));
  } else if (n >= 0) {
    struct stat st;
    uint64_t size = 0;
    ok = ::fstat(file, &st) == 0 && S_ISREG(st.st_mode) && (size = uint64_t(st.st_size)) <= maxSize;
    if (ok) {
      text.resize(size_t(size));
      ok = size == 0 || ReadFileAt(file, text.data(), text.size(), 0) == int64_t(size);
    }
  }
  CloseFile(file);
  return ok;
}

bool GetFileTimes(FileHandle file, FileTimes &times) {
  FileInfo info;
  if (!StatHost(file, "", AT_EMPTY_PATH, info)) {
    SetLastErrorFromErrno();
    return false;
  }
  times = info.times;
  return Succeed();
}

bool MapFileView(FileHandle file, uint64_t offset, size_t size, FileView &view) {
  view = FileView();
  uint64_t fileSize = 0;
  if (!GetFileSize(file, fileSize)) return false;
  if (size == 0 || offset > fileSize || size > fileSize - offset) {
    SetLastError(ErrorInvalidParameter);
    return false;
  }
  uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  uint64_t start = offset - offset % page;
  size_t length = static_cast<size_t>(offset - start) + size;
  void *base = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, file, static_cast<off_t>(start));
  if (base == MAP_FAILED) {
    SetLastErrorFromErrno();
    return false;
  }
  view.base = base;
  view.baseSize = length;
  view.data = static_cast<const char *>(base) + (offset - start);
  view.size = size;
  return Succeed();
}

void UnmapFileView(FileView &view) {
  if (view.base) ::munmap(view.base, view.baseSize);
  view = FileView();
}

// ---- files and folders by name -------------------------------------------

namespace {
bool GetFileInfoOnce(const OpenFolder &folder, std::string_view name, FileInfo &info);
} // namespace

bool GetFileInfo(std::string_view name, FileInfo &info) { return GetFileInfo(OpenFolder(), name, info); }

bool GetFileInfo(const OpenFolder &folder, std::string_view name, FileInfo &info) {
  // An entry of the folder is looked up there at once: a walk asks for each
  // of its files once, so remembering it would cost more than it saves.
  if (folder.HasEntries()) {
    const std::string host = ToHostPath(name);
    const std::string_view entry = folder.EntryOf(host);
    if (!entry.empty() && StatHost(folder.LookupBase(), entry.data(), 0, info)) return Succeed();
  }
  // The status of a name asked for already, while nothing changed since.
  uint32_t code = ErrorSuccess;
  if (RecallFileInfo(name, info, code)) {
    SetLastError(code);
    return code == ErrorSuccess;
  }
  const uint64_t changes = FileChanges();
  const bool found = GetFileInfoOnce(folder, name, info);
  RememberFileInfo(name, found ? &info : nullptr, GetLastError(), changes);
  return found;
}

namespace {

bool GetFileInfoOnce(const OpenFolder &folder, std::string_view name, FileInfo &info) {
  // A name that exists as written needs no resolving: try it first, unless
  // a kept listing of its folder knows that it is missing or the name was
  // resolved already.
  std::string host = ToHostPath(name);
  if (KnownMissing(host)) {
    SetLastError(ErrorFileNotFound);
    return false;
  }
  std::string resolved;
  if (RecallResolved(host, resolved)) {
    host = std::move(resolved);
  } else {
    const std::string_view entry = folder.EntryOf(host);
    if (!entry.empty() ? StatHost(folder.LookupBase(), entry.data(), 0, info)
                       : !host.empty() && StatHost(AT_FDCWD, host.c_str(), 0, info))
      return Succeed();
    host = ResolvePath(name);
  }
  if (host.empty()) {
    SetLastError(ErrorPathNotFound);
    return false;
  }
  if (!StatHost(AT_FDCWD, host.c_str(), 0, info)) return Fail(host);
  return Succeed();
}

} // namespace

bool PathExists(std::string_view name) {
  FileInfo info;
  return GetFileInfo(name, info);
}

bool FileExists(std::string_view name) {
  FileInfo info;
  return GetFileInfo(name, info) && !info.isFolder;
}

bool FolderExists(std::string_view name) {
  FileInfo info;
  return GetFileInfo(name, info) && info.isFolder;
}

bool IsSymbolicLink(std::string_view name) {
  std::string host = ResolvePath(name);
  struct stat st;
  if (host.empty() || ::lstat(host.c_str(), &st) != 0) return false;
  return S_ISLNK(st.st_mode);
}

bool CreateFolder(std::string_view name) {
  std::string host = ResolvePath(name);
  if (host.empty()) {
    SetLastError(ErrorPathNotFound);
    return false;
  }
  std::string root, absolute;
  if (FindOwnedRoot(host, root, absolute)) {
    HeldFolder folder;
    if (!OpenOwnedFileFolder(root, absolute, folder)) return false;
    const std::string entry(HostFileName(absolute));
    struct stat st;
    // A link under the name is replaced by the folder.
    if (::fstatat(folder.fd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) &&
        RemoveEntry(absolute.c_str()) != 0 && errno != ENOENT)
      return Fail(absolute);
    if (MakeFolderEntryAt(folder.fd, entry.c_str()) == 0) return Succeed();
    if (errno == EEXIST) {
      SetLastError(ErrorAlreadyExists);
      return false;
    }
    return Fail(absolute);
  }
  if (MakeFolderEntry(host.c_str(), 0777) != 0) {
    if (errno == EEXIST) {
      SetLastError(ErrorAlreadyExists);
      return false;
    }
    // A missing parent is a missing path, whatever the parent's parent is.
    if (errno == ENOENT) {
      SetLastError(ErrorPathNotFound);
      return false;
    }
    return Fail(host);
  }
  return Succeed();
}

bool CreateFolders(std::string_view name) {
  std::string host = ResolvePath(name);
  if (host.empty()) {
    SetLastError(ErrorPathNotFound);
    return false;
  }
  std::string root, absolute;
  if (FindOwnedRoot(host, root, absolute)) {
    // The root and the folders above it as the user named them, then the
    // folders below it without following a link.
    if (!CreateFolders(root)) return false;
    std::string failedAt;
    HeldFolder folder;
    folder.fd = OpenOwnedFolder(root, absolute, true, failedAt);
    if (folder.fd >= 0) return Succeed();
    if (errno == ENOTDIR && failedAt == absolute) {
      // A file has the folder's name.
      SetLastError(ErrorAlreadyExists);
      return false;
    }
    return Fail(failedAt);
  }
  size_t pos = IsHostAbsolute(host) ? 1 : 0;
  for (;;) {
    size_t slash = host.find('/', pos);
    std::string part = host.substr(0, slash);
    if (MakeFolderEntry(part.c_str(), 0777) != 0 && errno != EEXIST) return Fail(part);
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return Fail(host);
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ErrorAlreadyExists);
    return false;
  }
  return Succeed();
}

bool DeleteFile(std::string_view name) {
  std::string host = ResolvePath(name);
  struct stat st;
  if (::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ErrorAccessDenied);
    return false;
  }
  if (RemoveEntry(host.c_str()) != 0) return Fail(host);
  return Succeed();
}

bool DeleteFolder(std::string_view name) {
  std::string host = ResolvePath(name);
  if (RemoveFolderEntry(host.c_str()) != 0) {
    if (errno == ENOTDIR) {
      SetLastError(ErrorDirectory);
      return false;
    }
    if (errno == EEXIST) errno = ENOTEMPTY;
    return Fail(host);
  }
  return Succeed();
}

bool RenameFile(std::string_view from, std::string_view to) {
  std::string source = ResolvePath(from);
  std::string target = ResolvePath(to);
  if (RenameEntry(source.c_str(), target.c_str()) != 0) {
    int err = errno;
    // Tell which side is missing: the source (2/3) or the target's folder (3).
    struct stat st;
    if (err == ENOENT && ::lstat(source.c_str(), &st) == 0) {
      SetLastError(ErrorPathNotFound);
      return false;
    }
    errno = err;
    return Fail(source);
  }
  return Succeed();
}

bool CopyFile(std::string_view from, std::string_view to, bool failIfExists, TargetLinks links) {
  FileHandle in = OpenRead(from);
  if (in == InvalidFile) return false;
  FileTimes times;
  bool haveTimes = GetFileTimes(in, times);
  if (failIfExists && PathExists(to)) {
    ::close(in);
    SetLastError(ErrorFileExists);
    return false;
  }
  AtomicFileWriter out;
  if (!out.Open(to, links)) {
    uint32_t code = GetLastError();
    ::close(in);
    SetLastError(code);
    return false;
  }
  char buffer[65536];
  for (;;) {
    int64_t n = ReadFile(in, buffer, sizeof buffer);
    if (n < 0) {
      uint32_t code = GetLastError();
      ::close(in);
      out.Abort();
      SetLastError(code);
      return false;
    }
    if (n == 0) break;
    if (!out.Write(buffer, static_cast<size_t>(n))) {
      uint32_t code = GetLastError();
      ::close(in);
      out.Abort();
      SetLastError(code);
      return false;
    }
  }
  ::close(in);
  if (haveTimes) {
    struct timespec stamps[2];
    uint64_t seconds = (times.lastWrite - FileTimeEpochDifference) / FileTimeTicksPerSecond;
    uint64_t rest = (times.lastWrite - FileTimeEpochDifference) % FileTimeTicksPerSecond;
    stamps[0].tv_sec = 0;
    stamps[0].tv_nsec = UTIME_OMIT;
    stamps[1].tv_sec = static_cast<time_t>(seconds);
    stamps[1].tv_nsec = static_cast<long>(rest * 100);
    if (times.lastWrite >= FileTimeEpochDifference) ::futimens(out.Handle(), stamps);
  }
  return out.Commit();
}

bool MakeExecutable(std::string_view name) {
  std::string host = ResolvePath(name);
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return Fail(host);
  mode_t mode = st.st_mode & 07777;
  mode |= (mode & 0444) >> 2; // execute wherever there is read
  const int result = ::chmod(host.c_str(), mode);
  NoteFileChange();
  if (result != 0) return Fail(host);
  return Succeed();
}

bool MakeWritable(std::string_view name) {
  std::string host = ResolvePath(name);
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return Fail(host);
  const int result = ::chmod(host.c_str(), (st.st_mode & 07777) | S_IRUSR | S_IWUSR);
  NoteFileChange();
  if (result != 0) return Fail(host);
  return Succeed();
}

bool IsReadWriteAccessible(std::string_view name) {
  std::string host = ResolvePath(name);
  if (::access(host.c_str(), R_OK | W_OK) != 0) return Fail(host);
  return Succeed();
}

bool SetFileWriteTime(std::string_view name, uint64_t lastWrite) {
  std::string host = ResolvePath(name);
  struct timespec stamps[2];
  int64_t ticks = static_cast<int64_t>(lastWrite) - static_cast<int64_t>(FileTimeEpochDifference);
  int64_t seconds = ticks / static_cast<int64_t>(FileTimeTicksPerSecond);
  int64_t rest = ticks % static_cast<int64_t>(FileTimeTicksPerSecond);
  if (rest < 0) {
    rest += FileTimeTicksPerSecond;
    --seconds;
  }
  stamps[0].tv_sec = 0;
  stamps[0].tv_nsec = UTIME_OMIT;
  stamps[1].tv_sec = static_cast<time_t>(seconds);
  stamps[1].tv_nsec = static_cast<long>(rest * 100);
  const int result = ::utimensat(AT_FDCWD, host.c_str(), stamps, 0);
  NoteFileChange();
  if (result != 0) return Fail(host);
  return Succeed();
}

// ---- names inside an open folder -----------------------------------------

OpenFolder::OpenFolder(std::string_view name, bool open) : _hostPath(ToHostPath(name)) {
  // The working folder itself and the root are left closed: their entries'
  // names are short already.
  if (_hostPath.empty() || _hostPath == "/") return;
  if (!open) {
    _named = true;
    return;
  }
  int fd;
  do {
    fd = ::open(_hostPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  _folder = AboveStandardDescriptors(fd);
}

OpenFolder::~OpenFolder() {
  if (_folder >= 0) ::close(_folder);
}

int OpenFolder::LookupBase() const { return _named ? AT_FDCWD : _folder; }

std::string_view OpenFolder::EntryOf(const std::string &hostPath) const {
  if (_folder < 0 && !_named) return {};
  const size_t start = _hostPath.size() + 1;
  if (hostPath.size() <= start || hostPath[start - 1] != '/' || hostPath.compare(0, _hostPath.size(), _hostPath) != 0)
    return {};
  const std::string_view entry = std::string_view(hostPath).substr(start);
  if (entry.find('/') != std::string_view::npos || entry == "." || entry == "..") return {};
  return _named ? std::string_view(hostPath) : entry;
}

// ---- folder listings -----------------------------------------------------

namespace {

bool ListEntries(std::string_view folder, std::string_view filter, bool withStatus,
                 std::vector<FolderEntry> &entries) {
  entries.clear();
  std::string host = ResolvePath(folder);
  // Names only: the kept listing of the folder answers, when listings are
  // kept, so that a walk and the matching of names in it read it once.
  std::vector<size_t> unknownKinds;
  if (!withStatus && ListKeptFolder(host, filter, entries, unknownKinds)) {
    for (size_t i : unknownKinds) {
      const std::string path =
          host.empty() ? entries[i].name : host + (host.back() == '/' ? "" : "/") + entries[i].name;
      FileInfo info;
      if (StatHost(AT_FDCWD, path.c_str(), 0, info) || StatHost(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, info))
        entries[i].isFolder = info.isFolder;
    }
    return Succeed();
  }
  const char *open = host.empty() ? "." : host.c_str();
  DIR *dir = ::opendir(open);
  if (!dir) {
    if (errno == ENOENT || errno == ENOTDIR) {
      SetLastError(ErrorPathNotFound);
      return false;
    }
    return Fail(host);
  }
  int dirFd = ::dirfd(dir);
  while (struct dirent *entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    if (!MatchWildcard(filter, name)) continue;
    FolderEntry item;
    item.name.assign(name);
    if (!withStatus && entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) {
      // The entry's kind is known without a call (a link is followed below).
      item.isFolder = entry->d_type == DT_DIR;
      entries.push_back(std::move(item));
      continue;
    }
    FileInfo info;
    // Follow links; a dangling link is listed as what it is itself.
    if (StatHost(dirFd, entry->d_name, 0, info) ||
        StatHost(dirFd, entry->d_name, AT_SYMLINK_NOFOLLOW, info)) {
      item.isFolder = info.isFolder;
      if (withStatus) {
        item.size = info.size;
        item.times = info.times;
      }
    }
    entries.push_back(std::move(item));
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry &a, const FolderEntry &b) { return ListingLess(a.name, b.name); });
  return Succeed();
}

} // namespace

bool ListFolder(std::string_view folder, std::string_view filter, std::vector<FolderEntry> &entries) {
  return ListEntries(folder, filter, true, entries);
}

bool ListFolderNames(std::string_view folder, std::string_view filter, std::vector<FolderEntry> &entries) {
  return ListEntries(folder, filter, false, entries);
}

bool ListMatching(std::string_view pathAndFilter, std::vector<FolderEntry> &entries) {
  size_t filterStart = FileNameStart(pathAndFilter);
  if (filterStart == 0) return ListFolder("", pathAndFilter, entries);
  std::string_view folder = pathAndFilter.substr(0, filterStart - 1);
  if (folder.empty() && pathAndFilter[0] == '/') folder = "/";
  return ListFolder(folder, pathAndFilter.substr(filterStart), entries);
}

// ---- working folder ------------------------------------------------------

std::string CurrentFolder() {
  std::string buffer(4096, '\0');
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size())) {
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      return buffer;
    }
    if (errno != ERANGE) {
      SetLastErrorFromErrno();
      return std::string();
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool SetCurrentFolder(std::string_view name) {
  std::string host = ResolvePath(name);
  const int result = ::chdir(host.empty() ? "." : host.c_str());
  NoteFileChange(); // kept listings of relative folders name other folders now
  if (result != 0) {
    if (errno == ENOENT) {
      SetLastError(ErrorPathNotFound);
      return false;
    }
    return Fail(host);
  }
  return Succeed();
}

// ---- writes through a temporary file -------------------------------------

namespace {

constexpr const char *TemporaryMark = ".~tmp";

// The temporaries "<name>.~tmp<pid>-<n>" that writers left when their
// process was killed (the process no longer exists). Each folder is looked at
// once per process, when the first file is written into it, so many writes
// into one large folder do not list it again and again.
struct StaleTemporaries {
  std::mutex lock;
  std::set<std::string> foldersSeen;
};

StaleTemporaries &Stale() {
  static StaleTemporaries stale;
  return stale;
}

std::vector<std::string> ListStaleTemporaries(const std::string &folder) {
  std::vector<std::string> found;
  DIR *dir = ::opendir(folder.c_str());
  if (!dir) return found;
  const size_t markLength = std::strlen(TemporaryMark);
  while (const dirent *entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    size_t mark = name.rfind(TemporaryMark);
    if (mark == std::string::npos || mark == 0) continue;
    const char *digits = name.c_str() + mark + markLength;
    char *end = nullptr;
    long pid = std::strtol(digits, &end, 10);
    if (pid <= 0 || end == digits || *end != '-') continue;
    const char *counter = end + 1;
    std::strtoul(counter, &end, 10);
    if (end == counter || *end != 0) continue;
    if (pid == static_cast<long>(::getpid())) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue; // still running
    found.push_back(folder + "/" + name);
  }
  ::closedir(dir);
  return found;
}

void RemoveStaleTemporariesInHost(const std::string &host) {
  // Absolute, so a later change of the working folder cannot mix folders up.
  std::string folder = AbsoluteHostPath(host.empty() ? "." : host);
  {
    StaleTemporaries &stale = Stale();
    std::lock_guard<std::mutex> guard(stale.lock);
    if (!stale.foldersSeen.insert(folder).second) return;
  }
  int saved = errno;
  for (const std::string &path : ListStaleTemporaries(folder)) RemoveEntry(path.c_str());
  errno = saved;
}

void RemoveStaleTemporaries(const std::string &target) {
  size_t slash = target.rfind('/');
  RemoveStaleTemporariesInHost(slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash));
}

// The temporary's name: the target's with the suffix, its file name cut
// where the two together would be longer than the file system takes, so
// every target name it accepts can be written. The suffix alone keeps the
// name unique.
std::string TemporaryName(const std::string &target, const char *suffix) {
  constexpr size_t NameLimit = 255;
  const size_t slash = target.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const size_t suffixLength = std::strlen(suffix);
  std::string name = target;
  if (target.size() - nameStart + suffixLength > NameLimit) name.resize(nameStart + NameLimit - suffixLength);
  return name + suffix;
}

} // namespace

void RemoveStaleTemporariesIn(std::string_view folder) { RemoveStaleTemporariesInHost(ResolvePath(folder)); }

namespace {

// What a write finds under a target's host path.
enum class TargetKind { Missing, Regular, Folder, Special, Descriptor };

struct WriteTarget {
  std::string path; // the file that is replaced or written in place
  TargetKind kind = TargetKind::Missing;
  int descriptor = -1; // with TargetKind::Descriptor
};

// The descriptor of this process that a name of the process's own descriptor
// folder stands for ("/proc/self/fd/1", "/proc/<pid>/fd/1", "/dev/fd/1"),
// else -1.
int OwnDescriptorOf(const std::string &path) {
  std::string_view rest(path);
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/fd/";
  for (std::string_view folder : {std::string_view("/proc/self/fd/"), std::string_view("/proc/thread-self/fd/"),
                                  std::string_view("/dev/fd/"), std::string_view(own)}) {
    if (rest.substr(0, folder.size()) != folder) continue;
    std::string_view number = rest.substr(folder.size());
    if (number.empty() || number.size() > 9) return -1;
    int descriptor = 0;
    for (char c : number) {
      if (c < '0' || c > '9') return -1;
      descriptor = descriptor * 10 + (c - '0');
    }
    return descriptor;
  }
  return -1;
}

// The link's text taken from the folder the link lies in.
std::string JoinLinkText(const std::string &link, const std::string &text) {
  if (!text.empty() && text[0] == '/') return text;
  size_t slash = link.rfind('/');
  if (slash == std::string::npos) return text;
  return link.substr(0, slash + 1) + text;
}

// Finds what a write to the host path meets: with TargetLinks::Follow each
// link is followed to the name it holds (at most as many links as the host
// follows in one name), stopping at a descriptor of this process or at a
// name under /proc, whose links name no file to follow.
bool FindWriteTarget(const std::string &host, TargetLinks links, WriteTarget &target) {
  target.path = host;
  for (int hops = 0; hops <= 40; ++hops) {
    if (links == TargetLinks::Follow) {
      target.descriptor = OwnDescriptorOf(target.path);
      if (target.descriptor >= 0) {
        target.kind = TargetKind::Descriptor;
        return true;
      }
    }
    struct stat st;
    if (::lstat(target.path.c_str(), &st) != 0) {
      // Missing (or unreachable): creating the temporary file says why.
      target.kind = TargetKind::Missing;
      return true;
    }
    if (S_ISLNK(st.st_mode)) {
      if (links == TargetLinks::Replace) {
        target.kind = TargetKind::Regular;
        return true;
      }
      if (target.path.compare(0, 6, "/proc/") == 0) {
        target.kind = TargetKind::Special;
        return true;
      }
      std::string text(size_t(st.st_size > 0 ? st.st_size : 0) + 256, '\0');
      ssize_t got = ::readlink(target.path.c_str(), text.data(), text.size());
      if (got < 0) return Fail(target.path);
      text.resize(size_t(got));
      target.path = JoinLinkText(target.path, text);
      continue;
    }
    target.kind = S_ISDIR(st.st_mode) ? TargetKind::Folder
                  : S_ISREG(st.st_mode) ? TargetKind::Regular
                                        : TargetKind::Special;
    return true;
  }
  errno = ELOOP;
  return Fail(host);
}

} // namespace

AtomicFileWriter::~AtomicFileWriter() { Abort(); }

bool AtomicFileWriter::Open(std::string_view targetName, TargetLinks links) {
  Abort();
  _failed = false;
  _inPlace = false;
  _target = ResolvePath(targetName);
  if (_target.empty()) {
    SetLastError(ErrorPathNotFound);
    return false;
  }
  // Below the root of a tree the program owns, the folders on the way are
  // opened without following links, and a link under the name is replaced.
  std::string root, absolute;
  HeldFolder ownedFolder;
  if (FindOwnedRoot(_target, root, absolute)) {
    if (!OpenOwnedFileFolder(root, absolute, ownedFolder)) return false;
    _target = absolute;
    links = TargetLinks::Replace;
  }
  WriteTarget found;
  if (!FindWriteTarget(_target, links, found)) return false;
  _target = found.path;
  switch (found.kind) {
  case TargetKind::Folder: SetLastError(ErrorAccessDenied); return false;
  case TargetKind::Special: return OpenInPlace();
  case TargetKind::Descriptor: return OpenDescriptor(found.descriptor);
  case TargetKind::Missing:
  case TargetKind::Regular: break;
  }
  RemoveStaleTemporaries(_target);
  // A name of our own beside the target: same folder, so the rename stays on
  // one file system; exclusive creation, so no other file is ever reused.
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, "%s%ld-%u", TemporaryMark, static_cast<long>(::getpid()),
                  GTemporaryCounter.fetch_add(1));
    _temporary = TemporaryName(_target, suffix);
    {
      InterruptsDeferred deferred;
      _file = OpenWriteEntry(_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (_file >= 0) _liveSlot = NoteLiveTemporary(_temporary.c_str());
    }
    if (_file >= 0) {
      _file = AboveStandardDescriptors(_file);
      if (_file < 0) break;
      if (ownedFolder.fd >= 0 && !OpenedInFolder(ownedFolder.fd, HostFileName(_temporary), _file)) {
        Abort();
        SetLastError(ErrorAccessDenied);
        return false;
      }
      return Succeed();
    }
    if (errno != EEXIST) break;
  }
  SetLastErrorFromErrnoForPath(_temporary);
  _temporary.clear();
  return false;
}

bool AtomicFileWriter::OpenDescriptor(int descriptor) {
  int mode = ::fcntl(descriptor, F_GETFL);
  if (mode < 0) {
    // Not open: the name stands for nothing.
    SetLastError(ErrorFileNotFound);
    return false;
  }
  if ((mode & O_ACCMODE) == O_RDONLY) {
    SetLastError(ErrorAccessDenied);
    return false;
  }
  // What the program printed to the same descriptor comes first.
  if (descriptor == 1) std::fflush(stdout);
  if (descriptor == 2) std::fflush(stderr);
  _file = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
  if (_file < 0) {
    _file = InvalidFile;
    SetLastErrorFromErrno();
    return false;
  }
  _inPlace = true;
  return Succeed();
}

bool AtomicFileWriter::OpenInPlace() {
  // Without blocking, so a pipe that nobody reads fails at once instead of
  // waiting; the writes themselves block as usual.
  _file = OpenWriteEntry(_target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC, 0666);
  if (_file < 0) {
    _file = InvalidFile;
    SetLastErrorFromErrnoForPath(_target);
    return false;
  }
  int flags = ::fcntl(_file, F_GETFL);
  if (flags >= 0) ::fcntl(_file, F_SETFL, flags & ~O_NONBLOCK);
  _file = AboveStandardDescriptors(_file);
  if (_file < 0) {
    _file = InvalidFile;
    SetLastErrorFromErrno();
    return false;
  }
  _inPlace = true;
  return Succeed();
}

bool AtomicFileWriter::Write(const void *data, size_t size) {
  if (_file == InvalidFile) {
    SetLastError(ErrorInvalidHandle);
    return false;
  }
  if (!WriteFile(_file, data, size)) {
    _failed = true;
    return false;
  }
  return true;
}

bool AtomicFileWriter::Commit() {
  if (_file == InvalidFile) {
    SetLastError(ErrorInvalidHandle);
    return false;
  }
  if (_failed) {
    uint32_t code = GetLastError();
    Abort();
    SetLastError(code == ErrorSuccess ? ErrorGenFailure : code);
    return false;
  }
  if (_inPlace) {
    int result = ::close(_file);
    _file = InvalidFile;
    _inPlace = false;
    if (result != 0 && errno != EINTR) {
      SetLastErrorFromErrnoForPath(_target);
      return false;
    }
    return Succeed();
  }
  // The data reaches the disk before the rename makes it the target, so a
  // crash never leaves a target that is renamed but empty.
  if (Ops().flush(_file) != 0) {
    uint32_t code = SetLastErrorFromErrnoForPath(_target);
    Abort();
    SetLastError(code);
    return false;
  }
  // A close error can mean that delayed writes failed.
  int result = ::close(_file);
  _file = InvalidFile;
  if (result != 0 && errno != EINTR) {
    uint32_t code = SetLastErrorFromErrno();
    Abort();
    SetLastError(code);
    return false;
  }
  if (RenameEntry(_temporary.c_str(), _target.c_str()) != 0) {
    uint32_t code = SetLastErrorFromErrnoForPath(_target);
    Abort();
    SetLastError(code);
    return false;
  }
  ForgetLiveTemporary(_liveSlot);
  _liveSlot = -1;
  _temporary.clear();
  return Succeed();
}

void AtomicFileWriter::Abort() {
  if (_file != InvalidFile) {
    ::close(_file);
    _file = InvalidFile;
  }
  _inPlace = false;
  if (!_temporary.empty()) {
    // A removal that fails leaves a temporary whose process is gone; the
    // next writer of the same target removes it.
    RemoveEntry(_temporary.c_str());
    _temporary.clear();
  }
  ForgetLiveTemporary(_liveSlot);
  _liveSlot = -1;
}

bool WriteFileAtomic(std::string_view name, const void *data, size_t size, TargetLinks links) {
  AtomicFileWriter writer;
  if (!writer.Open(name, links)) return false;
  if (!writer.Write(data, size)) {
    uint32_t code = GetLastError();
    writer.Abort();
    SetLastError(code);
    return false;
  }
  return writer.Commit();
}

} // namespace Platform
