#pragma once
// Banks: archive files (".pbo") that hold many data files under relative
// names. QFBank reads a bank's header properties when it is opened, its entry
// table on first use, and hands out the data of one entry as a file buffer
// that any input stream can read. QIFStreamB is the file stream that reads a
// named entry from a bank (or a plain file, see qbankList.hpp).
//
// File layout (all integers 32-bit little-endian, no padding):
//   [header entry: empty name, method "Vers", time 0, size 0]
//   [properties after a header entry: name\0 value\0 ... \0]
//   entry headers: name\0 method unpacked offset time dataSize, ended by an
//     entry with an empty name (in an encrypted bank: decoded size, encoded
//     size and the encoded block instead)
//   data area: the entries' data one after the other, in table order
//   [trailer: mode byte and hash, written by the bank writer]

#include <cstdint>

#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/hashMap.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

// Methods of an entry.
constexpr uint32_t BankMethodStored = 0;
constexpr uint32_t BankMethodCompressed = 0x43707273; // "Cprs"
constexpr uint32_t BankMethodEncrypted = 0x456e6372;  // "Encr"
constexpr uint32_t BankMethodVersion = 0x56657273;    // "Vers", the header entry

// Longest entry name the format holds (the reader's buffer is 1024 bytes).
constexpr int BankMaxNameLength = 1022;
// Longest property name or value kept; longer ones are cut.
constexpr int BankMaxPropertyLength = 1023;
// No packed, encrypted entry or encrypted table is unpacked to more than this.
constexpr uint32_t BankMaxUnpackedSize = 0x40000000u; // 1 GiB

// The most bytes an entry stored in size bytes may unpack to: what LZSS can
// expand that many bytes to (18 bytes out of every 2 in, 8 items behind a
// flag byte: a little below 9 times), and never above BankMaxUnpackedSize.
uint32_t BankMaxUnpackedFrom(uint32_t storedSize);

// One record of the entry table.
struct BankEntryInfo {
  RString name;
  uint32_t compressedMagic = 0; // the method
  uint32_t uncompressedSize = 0;
  uint32_t startOffset = 0; // absolute position of the data in the bank file
  uint32_t time = 0;        // seconds since 1970
  uint32_t length = 0;      // bytes in the data area
  bool replaced = false;    // a plain file of the same name is read instead

  const char *GetKey() const { return name; }
  bool IsNull() const;
  // The shared record that stands for a missing entry.
  static const BankEntryInfo &Null();
};

// Result of reading one entry header.
enum class BankHeaderRead : uint8_t {
  Entry,     // an ordinary header (an empty name ends the table)
  Version,   // the header entry: empty name, "Vers", time and size 0
  TooLong,   // the name did not end within the format's limit
};

// Reads one entry header (name lower-cased, slashes kept). At the end of the
// data before the name ends the record is an empty name with start and size
// 0. The offset field is stored in startOffset.
BankHeaderRead ReadBankEntryHeader(QIStream &in, BankEntryInfo &entry);

struct BankProperty {
  RString name;
  RString value;
};

// A relative bank prefix or folder inside the working folder: no leading
// separator, no drive, no ".." component.
bool IsSafeBankPrefix(const char *prefix);

// ---- encryptions ---------------------------------------------------------------

// One encryption of bank tables and entries; the encoded form is its own.
class IBankEncryption : public RefCount {
public:
  // Fills size bytes at dst from the encoded bytes the source delivers.
  virtual bool Decode(void *dst, uint32_t size, QIStream &in) = 0;
  // Used by the bank writer.
  virtual void EncodeStream(QOStream &out, QIStream &in) = 0;
  virtual void EncodeBlock(QOStream &out, const void *data, uint32_t size) = 0;
};

using BankEncryptionFactory = IBankEncryption *(*)(int32_t argument);

// Registers a factory under a name (names compare ignoring ASCII case); an
// existing name logs "Ecryption %s already registered".
void RegisterBankEncryption(const char *name, BankEncryptionFactory factory);
// A new encryption of that name (argument passed to the factory), or null
// with "Unknown encryption %s".
Ref<IBankEncryption> CreateBankEncryption(const char *name, int32_t argument);
// Empties the registry (done at exit; tests use it too).
void ClearBankEncryptions();

// ---- the log of used files -------------------------------------------------------

class IBankLog : public RefCount {
public:
  virtual void Open(const char *prefix) = 0;
  virtual void LogFile(const char *name) = 0;
  virtual void Flush() = 0;
};

// ---- one bank ------------------------------------------------------------------

class QFBank;
class BankHashCheck;
// Called before a bank loads its table; false refuses the bank.
using BankLoadHook = bool (*)(QFBank &bank, RefCount *context);

class QFBank {
public:
  using EntryTable = MapStringToClass<BankEntryInfo>;

  QFBank();
  ~QFBank();
  QFBank(const QFBank &other);
  QFBank(QFBank &&other) noexcept;
  QFBank &operator=(const QFBank &other);
  QFBank &operator=(QFBank &&other) noexcept;

  // Opens name + ".pbo" and reads its properties.
  [[nodiscard]] bool Open(const char *name, BankLoadHook hook = nullptr, RefCount *context = nullptr);
  // A bank inside a larger file: [start, start + length) of path (the whole
  // file for a length of 0).
  [[nodiscard]] bool OpenSub(const char *path, BankLoadHook hook, RefCount *context, uint32_t start,
                             uint32_t length);
  // An existing buffer as the bank file.
  [[nodiscard]] bool OpenBuffer(IFileBuffer *buffer, BankLoadHook hook = nullptr, RefCount *context = nullptr);
  // Makes sure the whole-file buffer exists.
  bool OpenFileBuffer();
  // Reads the header entry and the properties.
  bool ReadProperties();

  // Reads the entry table once; false when the bank is not locked, in error
  // or corrupt.
  [[nodiscard]] bool Load();
  void Lock();
  void Unlock();
  void Unload();
  bool CanUnload() const;
  bool IsError() const { return _error && !_loaded; }
  bool IsLoaded() const { return _loaded; }
  bool IsLocked() const { return _locked; }
  bool IsLockable() const { return _lockable; }
  void SetLockable(bool lockable) { _lockable = lockable; }
  bool IsPatched() const { return _patched; }

  void SetPrefix(const char *prefix);
  const RString &GetPrefix() const { return _prefix; }
  const RString &GetOpenName() const { return _fileName; }
  RString GetProperty(const char *name) const;
  const AutoArray<BankProperty> &GetProperties() const { return _properties; }
  IBankLog *GetLog() const { return _log; }

  // The record of a name (backslashes, any case), or BankEntryInfo::Null().
  const BankEntryInfo &FindEntry(const char *name) const;
  bool FileExists(const char *name);
  // When path begins with the prefix (ignoring case): FileExists of the rest.
  bool FileExistsPrefixed(const char *path);

  // The data of one entry, [start, start + length) of it (a start of 0 and a
  // length of at least its size give the whole entry); null when missing or
  // unreadable.
  Ref<IFileBuffer> ReadEntry(const char *name, uint32_t start = 0, uint32_t length = 0xFFFFFFFFu);
  // size bytes at an absolute position of the bank file; returns the bytes
  // read and shows "Data file read error (%s, %s)." when fewer arrive.
  uint32_t ReadRaw(uint32_t position, void *dst, uint32_t size, const char *entryName);

  using ForEachFunction = void (*)(const BankEntryInfo &entry, const EntryTable &table, void *context);
  void ForEachEntry(ForEachFunction function, void *context);

  // Smallest start and largest end over all records; true when some data
  // exists.
  bool GetDataRange(uint32_t &firstStart, uint32_t &lastEnd) const;
  // The bytes after the data area and the mode byte that follows it.
  bool ReadTrailer(AutoArray<char> &bytes);
  // The ranges the writer's trailer hash covers, in its order: with a
  // packed-mode trailer the data area, then the head and table; with a
  // stored-mode one everything before the data end. False (no ranges) for a
  // bank without data or without a trailer.
  bool GetHashRanges(BankHashCheck &check);
  // One step of the check over the bank's file (BankHashCheck::HashStep).
  bool HashRanges(BankHashCheck &check);
  // Names of the records overlapping [from, to), joined with ",".
  RString ListEntriesInRange(uint32_t from, uint32_t to) const;
  bool HasHandle(FileServerHandle handle) const;
  uint32_t TimeStamp() const;
  void MakePermanent();
  // Marks the records for which a plain file exists under prefix + subfolder.
  void ApplyPlainFiles(const char *prefix, const char *subfolder);

  IFileBuffer *GetFileBuffer() const { return _fileBuffer; }
  const EntryTable &GetTable() const { return _table; }

private:
  void ResetTable();
  void GrowTableFor(int count);
  bool LoadTable();
  // Reads headers until the terminator; false for a corrupt header.
  bool ReadHeaders(QIStream &in, uint64_t &offset, BankHeaderRead &last);
  bool ReadEncryptedTable(QIStream &in, uint64_t &offset);
  void MarkCorrupt();
  Ref<IFileBuffer> Window(IFileBuffer *buffer, uint32_t start, uint32_t length, uint32_t size);

  Ref<IBankLog> _log;
  RString _fileName;
  BankLoadHook _hook = nullptr;
  Ref<RefCount> _hookContext;
  bool _locked = true;
  bool _lockable = false;
  bool _patched = false;
  RString _prefix;
  EntryTable _table;
  AutoArray<BankProperty> _properties;
  Ref<IFileBuffer> _fileBuffer;
  bool _loaded = false;
  bool _error = true;
};

// ---- the stream ------------------------------------------------------------------

class QIFStreamB : public QIFStream {
public:
  QIFStreamB() = default;
  QIFStreamB(const QIFStreamB &) = default;
  QIFStreamB &operator=(const QIFStreamB &) = default;
  ~QIFStreamB() override;

  // Reads [start, start + length) of an entry. The error code becomes 12 and
  // stays so; it tells the reason only while the fail flag is set.
  void OpenFromBank(QFBank *bank, const char *name, uint32_t start = 0, uint32_t length = 0xFFFFFFFFu);
  // Opens a path from the bank whose prefix it begins with, or from a plain
  // file (qbankList.cpp).
  void AutoOpen(const char *path, uint32_t start = 0, uint32_t length = 0xFFFFFFFFu);
  // Whether the filter allows the bank this stream reads (see BankFilter).
  bool CheckAccess(const class BankFilter *filter);
  QFBank *GetBank() const { return _bank; }

  static bool FileExist(const char *path, const class BankFilter *filter = nullptr);
  static uint32_t FileSize(const char *path);
  static uint32_t TimeStamp(const char *path, const class BankFilter *filter = nullptr);

private:
  QFBank *_bank = nullptr;
};
