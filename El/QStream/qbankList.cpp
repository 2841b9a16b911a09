/*
 * Keeps the list of banks and sends each path either to a bank entry or to a plain file. A lookup
 * picks the bank with the longest prefix that begins the path and uses the rest as the entry name.
 * When the entry is absent or marked as replaced, it falls back to the file system under the whole
 * path. Streams, queries and pointers share this route, and they consult banks only while
 * GUseFileBanks is set. Enumerating bank files in a folder and logging used file names once each
 * are separate helpers.
 */
#include "El/QStream/qbankList.hpp"

#include <algorithm>
#include <cstring>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"

bool GUseFileBanks = false;
bool GLogFileBanks = false;
// Matters only once a bank prefix has matched and the entry is missing; a path that matches no
// bank goes to the file system whatever this says.
bool GUsePlainFiles = true;

// Constant initialisation makes the list usable from the constructors of other static objects,
// whatever their order.
constinit BankList GFileBanks;

namespace {
constexpr size_t MaxPathLength = 1023;
}

// ---- hooks -----------------------------------------------------------------------

bool QFBankFunctionsQFBank::ReleaseBankFile(const char *name) {
  // Only a matching bank that cannot be unloaded gives false; when no bank has this name there is
  // nothing to release, which counts as success.
  for (QFBank &bank : GFileBanks) {
    if (stricmp(bank.GetOpenName(), name) != 0) continue;
    if (!bank.CanUnload()) return false;
    bank.Unload();
    return true;
  }
  return true;
}

QFBankFunctionsQFBank *BankListFunctions() {
  static QFBankFunctionsQFBank functions;
  return &functions;
}

void InstallBankFunctions() {
  // Replaces only the default hooks, so a set installed by someone else survives and repeated
  // calls change nothing.
  if (GBankFunctions == DefaultBankFunctions()) GBankFunctions = BankListFunctions();
}

// ---- list ------------------------------------------------------------------------

RString BankList::MakePrefix(const char *prefixBase, const char *name, bool nameIsPrefix) {
  // With base "dta\" and name "anim" the result is "dta\anim\"; with nameIsPrefix it is "anim\".
  // The closing backslash stops "anim\" from matching a path such as "animals\x".
  std::string prefix = nameIsPrefix ? std::string(name) : std::string(prefixBase) + name;
  prefix += "\\";
  return RString(prefix.c_str());
}

int BankList::IndexOf(const QFBank *bank) const {
  // Works because the banks lie in one contiguous array; a bank outside it, or null, gives -1.
  if (!bank || Size() == 0 || bank < Data() || bank >= Data() + Size()) return -1;
  return static_cast<int>(bank - Data());
}

// Returns the prefix the bank ended up with, or an empty string after taking the bank out again.
// The bank is opened in place, so hook and accept must not add or delete banks: the reference and
// index used here would no longer fit.
RString BankList::Load(const char *folder, const char *prefixBase, const char *name, bool nameIsPrefix,
                       BankLoadHook hook, BankAcceptFunction accept, RefCount *context) {
  InstallBankFunctions();
  int index = Add(QFBank());
  QFBank &bank = (*this)[index];
  std::string path = std::string(folder) + name;
  if (!bank.Open(path.c_str(), hook, context) || bank.IsError()) {
    Delete(index);
    return RString();
  }
  // A prefix set while opening wins; the built one only fills a gap. This comes before accept,
  // which can therefore rely on the prefix.
  if (bank.GetPrefix().IsEmpty()) bank.SetPrefix(MakePrefix(prefixBase, name, nameIsPrefix));
  if (accept && !accept(bank, context)) {
    Delete(index);
    return RString();
  }
  return bank.GetPrefix();
}

void BankList::Remove(const char *prefixBase, const char *name, bool nameIsPrefix) {
  RString prefix = MakePrefix(prefixBase, name, nameIsPrefix);
  // Compares with the built prefix, case included, so a bank that got a different prefix while
  // opening is not found here. Only the first match is deleted.
  for (int i = 0; i < Size(); ++i) {
    if (std::strcmp((*this)[i].GetPrefix(), prefix) == 0) {
      Delete(i);
      return;
    }
  }
}

QFBank *BankList::FindExact(const char *prefix) {
  // Case counts here, unlike in FindBankByPrefix, and the whole prefix must match, trailing
  // backslash included.
  for (QFBank &bank : *this) {
    if (std::strcmp(bank.GetPrefix(), prefix) == 0) return &bank;
  }
  return nullptr;
}

void BankList::Lock(const char *prefix) {
  if (QFBank *bank = FindExact(prefix)) bank->Lock();
  else LogDebugLine("Lock: Bank %s not found", prefix);
}

void BankList::Unlock(const char *prefix) {
  if (QFBank *bank = FindExact(prefix)) bank->Unlock();
  else LogDebugLine("Unlock: Bank %s not found", prefix);
}

void BankList::MakeLockable(const char *prefix, bool lockable) {
  if (QFBank *bank = FindExact(prefix)) bank->SetLockable(lockable);
  else LogDebugLine("MakeLockable: Bank %s not found", prefix);
}

bool BankList::UnloadOne() {
  // Frees at most one bank per call. Locked banks are touched only when no unlocked one can go,
  // and false means that nothing could be unloaded.
  for (QFBank &bank : *this) {
    if (!bank.IsLocked() && bank.CanUnload()) {
      LogDebugLine("Unloading bank %s", bank.GetPrefix().Data());
      bank.Unload();
      return true;
    }
  }
  for (QFBank &bank : *this) {
    if (bank.CanUnload()) {
      LogDebugLine("Unloading locked bank %s", bank.GetPrefix().Data());
      bank.Unload();
      return true;
    }
  }
  return false;
}

void BankList::ClearBanks() {
  Resize(0);
  Clear();
}

// ---- lookups ---------------------------------------------------------------------

QFBank *FindBankByPrefix(const char *path) {
  // Paths with a drive never belong to a bank. Reading path[1] is valid because path[0] is known
  // not to be the terminator.
  if (!path || !path[0] || path[1] == ':') return nullptr;
  QFBank *best = nullptr;
  int bestLength = 0;
  for (QFBank &bank : GFileBanks) {
    const RString &prefix = bank.GetPrefix();
    int n = prefix.GetLength();
    // An empty prefix would match every path, so it is skipped. With prefixes "a\" and "a\b\", the
    // path "a\b\c" first takes length 2, then 4, so the nested bank wins; among equal prefixes the
    // earliest in the list stays.
    if (n == 0 || n <= bestLength) continue;
    if (ComparePrefixNoCase(path, prefix) != 0) continue;
    best = &bank;
    bestLength = n;
  }
  return best;
}

// Orders paths by bank, then by data position within the bank, so that sorted reads move forward
// through each file. Paths outside any bank have index -1 and come first; 0 means equal position,
// not equal names.
int CompareBankPosition(const char *a, const char *b) {
  QFBank *bankA = FindBankByPrefix(a);
  QFBank *bankB = FindBankByPrefix(b);
  int indexA = GFileBanks.IndexOf(bankA);
  int indexB = GFileBanks.IndexOf(bankB);
  if (indexA != indexB) return indexA < indexB ? -1 : 1;
  // Equal indices mean the same bank or none for both, so testing one pointer covers the other.
  if (!bankA) return 0;
  const BankEntryInfo &entryA = bankA->FindEntry(a + bankA->GetPrefix().GetLength());
  const BankEntryInfo &entryB = bankB->FindEntry(b + bankB->GetPrefix().GetLength());
  uint32_t startA = entryA.IsNull() ? 0 : entryA.startOffset;
  uint32_t startB = entryB.IsNull() ? 0 : entryB.startOffset;
  if (startA != startB) return startA < startB ? -1 : 1;
  return 0;
}

RString ListBankFilesInRange(FileServerHandle handle, uint32_t from, uint32_t to) {
  for (QFBank &bank : GFileBanks) {
    if (bank.HasHandle(handle)) return bank.ListEntriesInRange(from, to);
  }
  return RString();
}

// ---- finder ----------------------------------------------------------------------

bool BankFileFinder::First(const char *folder) {
  Close();
  std::string path(folder);
  // Cut before the pattern is appended, so the wildcard always stays whole.
  if (path.size() > MaxPathLength) path.resize(MaxPathLength);
  path += "\\*.pbo";
  std::vector<Platform::FolderEntry> found;
  if (!Platform::ListMatching(path, found)) return false;
  for (Platform::FolderEntry &entry : found) {
    if (!entry.isFolder) _found.push_back(std::move(entry));
  }
  _open = true;
  _index = 0;
  // The whole listing is taken at once and Next only moves the index. A folder that matches the
  // pattern is dropped, so false is possible even though the listing succeeded.
  return !_found.empty();
}

bool BankFileFinder::Next() {
  if (!_open || _index >= _found.size()) return false;
  ++_index;
  return _index < _found.size();
}

const char *BankFileFinder::Name() const {
  // Past the last file the name is empty. The returned pointer refers to the stored listing and
  // ends with Close or another First.
  if (!_open || _index >= _found.size()) return "";
  return _found[_index].name.c_str();
}

void BankFileFinder::Close() {
  _found.clear();
  _index = 0;
  _open = false;
}

// ---- path queries ----------------------------------------------------------------

void QIFStreamB::AutoOpen(const char *path, uint32_t start, uint32_t length) {
  _fail = true;
  if (GUseFileBanks) {
    if (QFBank *bank = FindBankByPrefix(path)) {
      OpenFromBank(bank, path + bank->GetPrefix().GetLength(), start, length);
      if (!_fail) return;
      // The bank lacks the entry.
      _source.Free();
      // Clears what the failed bank attempt left behind, so that the plain file does not start
      // with stale buffer state.
      _block.Clear();
      _readFromBuf = 0;
      if (!GUsePlainFiles) return;
      LogDebugLine("File %s not in bank", path);
    }
  }
  Open(path, start, length);
}

bool QIFStreamB::CheckAccess(const BankFilter *filter) {
  // A stream without a bank passes, since filters judge banks only. A refusal is just reported;
  // the stream itself is left as it was.
  if (!filter || !_bank) return true;
  if (filter->Allowed(_bank)) return true;
  LogReportLine("AutoOpen %s: access denied", _bank->GetPrefix().Data());
  return false;
}

bool QIFStreamB::FileExist(const char *path, const BankFilter *filter) {
  if (GUseFileBanks) {
    if (QFBank *bank = FindBankByPrefix(path)) {
      const char *rest = path + bank->GetPrefix().GetLength();
      // A denied bank ends the query, without trying a plain file of the same path.
      if (filter && !filter->Allowed(bank)) {
        if (!bank->FileExists(rest)) LogDebugLine("FileExist %s: access denied", path);
        return false;
      }
      if (bank->FileExists(rest)) return true;
      if (!GUsePlainFiles) return false;
    }
  }
  return QIFStream::FileExists(path);
}

uint32_t QIFStreamB::TimeStamp(const char *path, const BankFilter *filter) {
  if (GUseFileBanks) {
    if (QFBank *bank = FindBankByPrefix(path)) {
      const char *rest = path + bank->GetPrefix().GetLength();
      bool exists = bank->FileExists(rest);
      if (filter && !filter->Allowed(bank)) {
        if (!exists) LogDebugLine("FileExist %s: access denied", path);
        return 0;
      }
      if (exists) {
        const BankEntryInfo &entry = bank->FindEntry(rest);
        // A replaced record falls through to the time of the plain file, which is the one actually
        // read.
        if (!entry.replaced) return entry.time;
      } else if (!GUsePlainFiles) {
        return 0;
      }
    }
  }
  return FileTimeByName(path);
}

uint32_t QIFStreamB::FileSize(const char *path) {
  if (GUseFileBanks) {
    if (QFBank *bank = FindBankByPrefix(path)) {
      const char *rest = path + bank->GetPrefix().GetLength();
      if (bank->FileExists(rest)) {
        const BankEntryInfo &entry = bank->FindEntry(rest);
        if (!entry.replaced) {
          // Gives the size a reader sees: an entry packed from 1000 bytes into 300 reports 1000,
          // while a stored one reports its length in the data area.
          return entry.compressedMagic != BankMethodStored ? entry.uncompressedSize : entry.length;
        }
      } else if (!GUsePlainFiles) {
        return 0;
      }
    }
  }
  return FileSizeByName(path);
}

// ---- pointers --------------------------------------------------------------------

void QFBankPointerToAny::Open(QIFStreamB &stream) { stream.AutoOpen(_path, _start, _size); }

void QFBankPointerToAny::OpenPart(QIFStreamB &stream, uint32_t start, uint32_t size) {
  // Clamping start first keeps _size - from from wrapping. For a pointer at 100 with size 50,
  // start 40 and size 20 open 10 bytes at 140; start 60 opens 0 bytes at 150.
  uint32_t from = std::min(start, _size);
  stream.AutoOpen(_path, _start + from, std::min(size, _size - from));
}

Ref<QFBankPointer> QFBankPointerToAny::SubPointer(uint32_t start, uint32_t size) const {
  uint32_t from = std::min(start, _size);
  // The new pointer holds a position counted from the start of the file, so nested parts need no
  // link to their parent.
  return Ref<QFBankPointer>(new QFBankPointerToAny(_path, _start + from, std::min(_size - from, size)));
}

Ref<QFBankPointer> CreateBankPointer(const char *path, uint32_t start, uint32_t size) {
  // The pointer names the path; the bank is found again when it is opened.
  return Ref<QFBankPointer>(new QFBankPointerToAny(RString(path), start, size));
}

// ---- log -------------------------------------------------------------------------

QFBankLog::~QFBankLog() {
  Close();
  _logged.Clear();
}

void QFBankLog::Close() {
  if (!_file) return;
  _file->Close();
  delete _file;
  _file = nullptr;
}

std::string QFBankLog::LogPath(const char *prefix) {
  // The prefix becomes a path: only a relative one without ".." is taken.
  if (!prefix || !IsSafeBankPrefix(prefix)) return std::string();
  std::string path = std::string("FilesUsed") + "\\" + prefix;
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  // Trailing separators are gone by now, so the prefix "dta\anim\" gives "FilesUsed\dta\anim.log"
  // and not a file named ".log" inside the folder.
  path += ".log";
  if (path.size() > MaxPathLength) path.resize(MaxPathLength);
  return path;
}

void QFBankLog::Open(const char *prefix) {
  Close();
  std::string path = LogPath(prefix);
  if (path.empty()) return;
  // Create every folder along the path.
  for (size_t i = 0; i < path.size(); ++i) {
    // Creates the part before each separator, outermost first, since a folder needs its parent;
    // the last component is the log file and is left out.
    if (path[i] == '\\' || path[i] == '/') Platform::CreateFolder(path.substr(0, i));
  }
  if (QIFStream::FileExists(path.c_str())) {
    // Names from earlier runs are loaded so that they are not appended again. The reader goes out
    // of scope before the file is opened for appending.
    QIFStream in;
    in.Open(path.c_str());
    char line[1024];
    for (;;) {
      bool complete = in.ReadLine(line, sizeof(line));
      // The line is taken before the end test, so a last line without a line break still counts.
      if (line[0]) _logged.Add(RString(line));
      if (!complete) break;
    }
  }
  QOFStream *file = new QOFStream;
  file->OpenAppend(path.c_str());
  if (!file->IsOpen() || file->Failed()) {
    delete file;
    return;
  }
  // Set only after a successful open; while it is null, LogFile and Flush do nothing.
  _file = file;
}

void QFBankLog::LogFile(const char *name) {
  if (!_file) return;
  // A linear, case-sensitive search over all names known so far, so its cost grows with the log.
  for (const RString &logged : _logged) {
    if (std::strcmp(logged, name) == 0) return;
  }
  _logged.Add(RString(name));
  _file->WriteText(name);
  // Text files of the system end their lines with CR LF.
  _file->WriteText("\r\n");
  // Flushed after each new name, so the names logged so far do not wait in the buffer until Close.
  _file->Flush();
}

void QFBankLog::Flush() {
  if (_file) _file->Flush();
}
