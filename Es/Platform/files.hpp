#pragma once
// Files and folders of the host, reached by names of the system (see
// paths.hpp: '\' or '/' separated, matched ignoring case when a path does not
// exist as written). Every failure returns false / InvalidFile / -1 and sets
// the thread's last error (errors.hpp) to the system's code.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// An open file: the host's file descriptor (always opened close-on-exec).
using FileHandle = int;
constexpr FileHandle InvalidFile = -1;

// File times in 100-ns units since 1601 (clocks.hpp converts them).
struct FileTimes {
  uint64_t creation = 0;
  uint64_t lastAccess = 0;
  uint64_t lastWrite = 0;
};

// ---- open files ----------------------------------------------------------
// An existing file for reading. Only a regular file opens: a folder fails
// with access denied, and a FIFO, a device or a socket fails at once with
// access denied too (it is opened without blocking, then checked).
FileHandle OpenRead(std::string_view name);
// The same, and the size of the file opened (from the status the open reads
// anyway, so it costs no further system call); size is left as it was when
// the open fails.
FileHandle OpenRead(std::string_view name, uint64_t &size);
// Creates the file or truncates it, for writing.
FileHandle OpenWrite(std::string_view name);
// Opens the file for writing at its end, creating it when missing.
FileHandle OpenAppend(std::string_view name);
// Creates a new file for writing; fails when anything (a file, a folder, a
// symbolic link) already has that name, so a planted link is never followed.
FileHandle OpenWriteExclusive(std::string_view name);
// Creates or truncates a file inside a tree the program owns (an install
// folder): a symbolic link under the name is removed and never followed, so
// a link planted in the tree cannot send the write elsewhere.
FileHandle OpenWriteReplacingLink(std::string_view name);
bool CloseFile(FileHandle file);

// Reads up to size bytes at the current position / at offset; returns the
// bytes read (less than size only at the end of the file), -1 on failure.
int64_t ReadFile(FileHandle file, void *data, size_t size);
int64_t ReadFileAt(FileHandle file, void *data, size_t size, uint64_t offset);
// One part of memory that a scattered read fills.
struct ReadSpan {
  void *data;
  size_t size;
};
// Reads the bytes at offset into the spans, one after another, with as few
// calls as the host allows; returns the bytes read (less than the spans hold
// only at the end of the file), -1 on failure.
int64_t ReadFileAtScattered(FileHandle file, const ReadSpan *spans, size_t count, uint64_t offset);
// Writes all bytes or fails.
bool WriteFile(FileHandle file, const void *data, size_t size);
enum class SeekOrigin { Begin, Current, End };
// The new position, or -1.
int64_t SeekFile(FileHandle file, int64_t offset, SeekOrigin origin);
bool FlushFile(FileHandle file);
bool GetFileSize(FileHandle file, uint64_t &size);
bool GetFileTimes(FileHandle file, FileTimes &times);
// The whole of a small file: false when it cannot be opened or read, or holds
// more than maxSize bytes (checked before anything is allocated).
bool ReadWholeFile(std::string_view name, std::string &text, uint64_t maxSize);
// ReadWholeFile for files that are mostly a few kilobytes: one open, one
// read and one close, without the status. The read refuses a folder, a FIFO,
// a socket or a terminal; only a read that fills its room (16 KB) or finds
// nothing asks for the status, which then refuses what is no regular file or
// is over maxSize. A device that answers a read with fewer bytes than asked
// is taken for a file that holds them.
bool ReadSmallFile(std::string_view name, std::string &text, uint64_t maxSize);

// A read-only view of part of an open file mapped into memory. Any offset
// may be asked for; the view is aligned for the host internally.
struct FileView {
  const void *data = nullptr; // the first byte asked for
  size_t size = 0;
  void *base = nullptr; // what the host mapped
  size_t baseSize = 0;
};
// Fails (and leaves the view empty) for a size of 0 or a range that is not
// inside the file.
bool MapFileView(FileHandle file, uint64_t offset, size_t size, FileView &view);
void UnmapFileView(FileView &view);

// ---- files and folders by name -------------------------------------------
struct FileInfo {
  bool isFolder = false;
  bool isRegular = false; // a regular file (not a folder, FIFO, device, socket)
  bool readOnly = false;  // the owner may not write it
  uint64_t size = 0;     // 0 for folders
  FileTimes times;
  // Which file of the host it is: two names of one file or folder (through
  // symbolic links too) give the same device and index.
  uint64_t device = 0;
  uint64_t index = 0;
};
// False (error 2 or 3) when the name does not exist.
bool GetFileInfo(std::string_view name, FileInfo &info);
bool PathExists(std::string_view name);
bool FileExists(std::string_view name);   // exists and is not a folder
bool FolderExists(std::string_view name);
// Whether the name itself is a symbolic link (the link is not followed).
bool IsSymbolicLink(std::string_view name);

// One folder; fails with 183 when it exists, 3 when its parent is missing.
bool CreateFolder(std::string_view name);
// The folder and every missing folder above it; true when it already exists.
// Below the root of an OwnedTree both replace a link where a folder should be.
bool CreateFolders(std::string_view name);
bool DeleteFile(std::string_view name);
bool DeleteFolder(std::string_view name); // must be empty
// A folder only this user may enter (mode 0700), created when missing. An
// existing name is accepted only when it is a real folder (not a symbolic
// link) owned by this user; otherwise false with access denied.
bool CreatePrivateFolder(std::string_view name);
// A folder tree this program writes as its own: a converter's destination or
// textures folder, the tree of a folder run. While an OwnedTree of a root
// lives, a write below the root follows no symbolic link below it, whatever
// TargetLinks it asks for: the folders on the way are opened one by one from
// the root without following links; a link where a folder should be (to a
// folder outside or inside the tree, to another link, to nothing) is replaced
// by a real folder, and a link under the file's own name by the file. The
// root itself and the folders above it are the user's to name: they may be
// links, and are followed. The writes concerned: AtomicFileWriter and what
// writes through it (WriteFileAtomic, CopyFile, QOFStream),
// OpenWriteReplacingLink, CreateFolder and CreateFolders.
class OwnedTree {
public:
  explicit OwnedTree(std::string_view root);
  ~OwnedTree();
  OwnedTree(const OwnedTree &) = delete;
  OwnedTree &operator=(const OwnedTree &) = delete;
  // The root as an absolute host path, its "." and ".." components as
  // written ("" when the name was empty).
  const std::string &Root() const { return _root; }

private:
  std::string _root;
};

// What a write does with a target name that is a symbolic link.
enum class TargetLinks {
  // A file a program writes inside a tree it owns (a converter's destination,
  // an install folder): a link in the way is replaced by the new file, never
  // followed, so a link planted in the tree cannot send the write elsewhere.
  Replace,
  // A target the user named on the command line: the write goes
  // through the link (and every link it leads to) to the file it names, the
  // way a shell's redirection does; the links stay as they are.
  Follow,
};

// Renames or moves a file or folder; an existing target file is replaced.
bool RenameFile(std::string_view from, std::string_view to);
// Copies a file with its last-write time. With failIfExists an existing
// target fails with 80; otherwise it is replaced. The target is written
// under a temporary name and renamed, so a failed copy leaves no partial file
// (links in the target's name: AtomicFileWriter).
bool CopyFile(std::string_view from, std::string_view to, bool failIfExists,
              TargetLinks links = TargetLinks::Replace);
// Gives the owner read and write permission.
bool MakeWritable(std::string_view name);
// Lets everyone who may read the file also run it (a built program).
bool MakeExecutable(std::string_view name);
// True when the file exists and may be both read and written.
bool IsReadWriteAccessible(std::string_view name);
bool SetFileWriteTime(std::string_view name, uint64_t lastWrite);

// ---- names inside an open folder -----------------------------------------
// A folder held open, so that the names of its entries are looked up from it
// and the system resolves one name instead of walking the whole path again
// (a walk over many files in few folders). The folder is opened as its name
// is written (host form, no case-blind matching); one that does not exist so
// stays closed. The functions below take full names and answer exactly as
// their forms by name do: a name that is an entry of the folder as written
// (the folder's host path, '/', one component without separators) is looked
// up in the folder; any other name, or an entry not found there, goes the
// way of the full name (with the case-blind matching of paths.hpp). The
// folder is the one that had the name when it was opened: a folder renamed
// or replaced while it is held is not followed. Opened with open false, the
// folder is only named: its entries are looked up the same way by their full
// names (for a folder of few files, where opening it would cost more than it
// saves).
class OpenFolder {
public:
  OpenFolder() = default;
  explicit OpenFolder(std::string_view name, bool open = true);
  ~OpenFolder();
  OpenFolder(const OpenFolder &) = delete;
  OpenFolder &operator=(const OpenFolder &) = delete;
  bool IsOpen() const { return _folder >= 0; }
  // Whether entries are looked up in it (it is open, or only named).
  bool HasEntries() const { return _folder >= 0 || _named; }
  // The host's descriptor of the folder (-1 when closed).
  int Handle() const { return _folder; }
  // The entry name of a host path (ToHostPath, paths.hpp) in this folder, a
  // part of that text (the whole path when the folder is only named), to be
  // looked up from LookupBase(); empty when the path names no entry of it
  // (or the folder is closed).
  std::string_view EntryOf(const std::string &hostPath) const;
  // Where EntryOf's names are looked up from: the folder, or the working
  // folder for a folder only named.
  int LookupBase() const;

private:
  int _folder = -1;
  bool _named = false;
  std::string _hostPath;
};
// GetFileInfo and ReadSmallFile of a full name, looked up in the folder.
bool GetFileInfo(const OpenFolder &folder, std::string_view name, FileInfo &info);
bool ReadSmallFile(const OpenFolder &folder, std::string_view name, std::string &text, uint64_t maxSize);

// ---- folder listings -----------------------------------------------------
struct FolderEntry {
  std::string name; // as stored on the host
  bool isFolder = false;
  uint64_t size = 0;
  FileTimes times;
};
// The entries of a folder whose names match the wildcard filter
// (MatchWildcard, paths.hpp), without "." and "..", sorted ignoring ASCII
// case. A missing folder fails with 3; no match gives an empty list.
bool ListFolder(std::string_view folder, std::string_view filter, std::vector<FolderEntry> &entries);
// The same without the status of each entry: names and isFolder only (size
// and times stay 0), so a listing of a large folder costs no call per file.
bool ListFolderNames(std::string_view folder, std::string_view filter, std::vector<FolderEntry> &entries);
// The same with the filter as the last component of the name ("data\*.p3d").
bool ListMatching(std::string_view pathAndFilter, std::vector<FolderEntry> &entries);

// ---- working folder ------------------------------------------------------
// The host path of the working folder (absolute, no trailing '/').
std::string CurrentFolder();
bool SetCurrentFolder(std::string_view name);

// ---- writes through a temporary file -------------------------------------

// Writes a file under a temporary name in the target's folder and renames it
// over the target on Commit, so readers see the old or the new file, never a
// part of it. Without a Commit (a failed run) the temporary file is removed.
// A target that exists and is no regular file (a device such as /dev/null or
// /dev/full, a named pipe, a terminal) is written in place instead: renaming a
// file over it would replace the device, and its own write errors must be
// seen. With TargetLinks::Follow the name's links are followed first: the
// temporary file lies beside the file the last link names (created when it is
// missing), and a name that leads to one of this process's own descriptors
// (/dev/stdout, /dev/fd/1, /proc/self/fd/1) writes to that descriptor, as a
// shell's redirection to it does, whatever it is open on. Below the root of
// an OwnedTree no link is followed, whatever links asks for.
class AtomicFileWriter {
public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter &) = delete;
  AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

  // Creates the temporary file for the target name. The target's folder
  // must exist.
  bool Open(std::string_view targetName, TargetLinks links = TargetLinks::Replace);
  FileHandle Handle() const { return _file; }
  bool IsOpen() const { return _file != InvalidFile; }
  bool Write(const void *data, size_t size);
  // Closes the temporary file and renames it over the target. After any
  // failed Write the commit fails and the target is left alone.
  bool Commit();
  // Removes the temporary file; the target is untouched.
  void Abort();

  // The host path of the file that is replaced (with TargetLinks::Follow,
  // the file the links lead to).
  const std::string &TargetPath() const { return _target; }
  const std::string &TemporaryPath() const { return _temporary; }
  // Whether the target is written in place (a device, a pipe, a descriptor).
  bool WritesInPlace() const { return _inPlace; }

private:
  bool OpenInPlace();
  bool OpenDescriptor(int descriptor);

  FileHandle _file = InvalidFile;
  bool _failed = false;
  bool _inPlace = false;
  std::string _target;
  std::string _temporary;
  // The temporary's slot among those an interrupt removes (-1: none).
  int _liveSlot = -1;
};

// Removes the temporaries "<name>.~tmp<pid>-<n>" in the folder whose
// process has ended (killed before it could remove them), once per folder
// and process; a writer does it for its target's folder before it writes.
void RemoveStaleTemporariesIn(std::string_view folder);

// A whole file written with AtomicFileWriter.
bool WriteFileAtomic(std::string_view name, const void *data, size_t size,
                     TargetLinks links = TargetLinks::Replace);

// ---- the operations that can fail on a full or read-only disk ------------
// Every open for writing, write, flush, rename and removal of a file in this
// layer goes through this table, so a test can make any one of them fail and
// see what the caller leaves behind. The functions take host paths and
// report failures as the host does (-1 and errno).
struct FileOperations {
  int (*openWrite)(const char *hostPath, int flags, unsigned mode);
  long (*write)(int file, const void *data, size_t size);
  int (*flush)(int file);
  int (*rename)(const char *from, const char *to);
  int (*remove)(const char *hostPath);
};
// The host's own operations.
const FileOperations &HostFileOperations();
// The table in use.
const FileOperations &CurrentFileOperations();
// Replaces the table for the whole process; returns the previous one.
FileOperations SetFileOperations(const FileOperations &operations);

} // namespace Platform
