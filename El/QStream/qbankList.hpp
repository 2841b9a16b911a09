#pragma once
// The list of loaded banks and the lookup of paths in them: an entry of a
// bank is seen as the file named by the bank's prefix (a folder path ending
// with a backslash) followed by the entry's name. Also the per-bank log of
// used files, pointers to byte ranges of files wherever they lie, and the
// hooks through which the file functions reach the banks.

#include <cstdint>
#include <string>
#include <vector>

#include "El/QStream/fileFunctions.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Platform/files.hpp"

// Path lookups consult the banks only when set (off in the converters).
extern bool GUseFileBanks;
// Every bank gets a log of the files read from it when its prefix is set.
extern bool GLogFileBanks;
// A plain file may stand in for a bank entry: when the bank lacks it, and as
// a replacement of an entry. On by default.
extern bool GUsePlainFiles;

// Answers whether a caller may read a bank.
class BankFilter {
public:
  virtual ~BankFilter() = default;
  virtual bool Allowed(const QFBank *bank) const = 0;
};

// Called once a bank is open; false removes it again.
using BankAcceptFunction = bool (*)(QFBank &bank, RefCount *context);

class BankList : public AutoArray<QFBank> {
public:
  constexpr BankList() = default;

  // Opens folder + name (".pbo" added) as a new bank. Without a "prefix"
  // property its prefix becomes (nameIsPrefix ? name : prefixBase + name) +
  // "\". Returns the prefix, empty when the bank could not be opened or was
  // refused (it is then removed).
  RString Load(const char *folder, const char *prefixBase, const char *name, bool nameIsPrefix,
               BankLoadHook hook = nullptr, BankAcceptFunction accept = nullptr,
               RefCount *context = nullptr);
  // Removes the first bank with the prefix Load would have given.
  void Remove(const char *prefixBase, const char *name, bool nameIsPrefix);
  // The first bank whose prefix equals the text (case-sensitive); a missing
  // one is logged.
  void Lock(const char *prefix);
  void Unlock(const char *prefix);
  void MakeLockable(const char *prefix, bool lockable);
  // Unloads one bank, preferring unlocked ones; false when none can be.
  bool UnloadOne();
  // Destroys every bank and frees the storage.
  void ClearBanks();

  // Index of a bank of this list, -1 for another pointer.
  int IndexOf(const QFBank *bank) const;

private:
  static RString MakePrefix(const char *prefixBase, const char *name, bool nameIsPrefix);
  QFBank *FindExact(const char *prefix);
};

// The one list of the program, in loading order.
extern BankList GFileBanks;

// The bank whose prefix the path begins with (ASCII letters folded, no slash
// conversion); the longest prefix wins, the first of equal ones. Null for an
// empty path, a drive path or no match.
QFBank *FindBankByPrefix(const char *path);
// Orders two paths by where their data lie: the bank's place in the list (no
// bank first), then the entry's start.
int CompareBankPosition(const char *a, const char *b);
// The entries of the bank read through handle that overlap [from, to).
RString ListBankFilesInRange(FileServerHandle handle, uint32_t from, uint32_t to);

// Enumerates the bank files (*.pbo) of a folder.
class BankFileFinder {
public:
  bool First(const char *folder);
  bool Next();
  // The found file's name; "" before any search.
  const char *Name() const;
  void Close();

private:
  std::vector<Platform::FolderEntry> _found;
  size_t _index = 0;
  bool _open = false;
};

// ---- log of used files ---------------------------------------------------------

// Writes each name read from a bank once to "FilesUsed\<prefix>.log", also
// across runs (the file is read back when opened).
class QFBankLog : public IBankLog {
public:
  QFBankLog() = default;
  ~QFBankLog() override;
  void Open(const char *prefix) override;
  void LogFile(const char *name) override;
  void Flush() override;
  bool IsOpen() const { return _file != nullptr; }
  // The log's file name for a prefix (empty for an unsafe prefix).
  static std::string LogPath(const char *prefix);

private:
  void Close();

  AutoArray<RString> _logged;
  QOFStream *_file = nullptr;
};

// ---- pointers to byte ranges -----------------------------------------------------

class QFBankPointer : public RefCount {
public:
  virtual void OpenPart(QIFStreamB &stream, uint32_t start, uint32_t size) = 0;
  virtual void Open(QIFStreamB &stream) = 0;
  virtual RString GetName() const = 0;
  virtual Ref<QFBankPointer> SubPointer(uint32_t start, uint32_t size) const = 0;
};

// A range named by path, in a bank or a plain file alike.
class QFBankPointerToAny : public QFBankPointer {
public:
  QFBankPointerToAny(const RString &path, uint32_t start, uint32_t size)
      : _path(path), _start(start), _size(size) {}
  void OpenPart(QIFStreamB &stream, uint32_t start, uint32_t size) override;
  void Open(QIFStreamB &stream) override;
  RString GetName() const override { return _path; }
  Ref<QFBankPointer> SubPointer(uint32_t start, uint32_t size) const override;
  uint32_t GetStart() const { return _start; }
  uint32_t GetSize() const { return _size; }

private:
  RString _path;
  uint32_t _start;
  uint32_t _size;
};

Ref<QFBankPointer> CreateBankPointer(const char *path, uint32_t start, uint32_t size);

// ---- hooks -----------------------------------------------------------------------

class QFBankFunctionsQFBank : public QFBankFunctions {
public:
  // Unloads the first bank of that file name (ignoring case) when nobody
  // else holds its buffer; true also when no bank has the name.
  bool ReleaseBankFile(const char *name) override;
};

// The bank layer's hooks; GBankFunctions is pointed at them when the first
// bank is opened (unless a program installed its own).
QFBankFunctionsQFBank *BankListFunctions();
void InstallBankFunctions();
