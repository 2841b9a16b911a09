/*
 * Reads a bank, one file that holds many named entries, and hands out single entries as file
 * buffers. Opening a bank reads just its properties; the entry table waits for Load, which refuses
 * an unlocked bank and is run again by lookups such as FileExists and ReadEntry. The table is read
 * in two passes over the headers, one to count them and size the hash table, one to add the
 * entries, while a running offset turns entry lengths into positions. _loaded tells that the table
 * is usable, and _error stops further loading until the bank is opened anew. The stream class at
 * the end attaches itself to the buffer that ReadEntry returns.
 */
#include "El/QStream/qbank.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "El/QStream/dataSignatures.hpp"
#include "El/QStream/qbankList.hpp"
#include "El/QStream/ssCompress.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Platform/paths.hpp"

namespace {

// Source position of the check line of an unknown method.
constexpr const char *QbStreamFile = "qbstream";
constexpr int UnknownMethodLine = 1004;
constexpr const char *UnknownMethodMessage = "Unknown compression manager";

// Longer paths and lookup keys are cut to this many bytes, not refused.
constexpr int MaxPathLength = 1023;

std::string CutPath(std::string path) {
  if (path.size() > size_t(MaxPathLength)) path.resize(MaxPathLength);
  return path;
}

// Reads a zero-terminated text; at most limit bytes are kept, the rest up to
// the terminator is consumed. The data ending first ends the text.
std::string ReadCutText(QIStream &in, size_t limit) {
  std::string text;
  for (;;) {
    int c = in.GetChar();
    // Zero is the terminator and a negative value the end of the data; both end the text, so a
    // caller cannot tell them apart.
    if (c <= 0) break;
    if (text.size() < limit) text.push_back(static_cast<char>(c));
  }
  return text;
}

// Clamps instead of wrapping: a position of 0x100000010 becomes 0xFFFFFFFF, which lies past the
// data, where a plain cast would give 0x10 and point at the bank's own header.
uint32_t Saturate32(uint64_t value) {
  return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

} // namespace

// ---- entry headers ---------------------------------------------------------------

uint32_t BankMaxUnpackedFrom(uint32_t storedSize) {
  // Every 17 stored bytes (a flag byte and 8 two-byte matches) give at most
  // 8 * 18 = 144 bytes; 9 times the stored size covers that with room.
  uint64_t limit = uint64_t(storedSize) * 9 + 64;
  // For 17 stored bytes the limit is 217, above the 144 they can yield. The product is formed in
  // 64 bits, so a large stored size meets the cap and does not wrap.
  return static_cast<uint32_t>(std::min<uint64_t>(limit, BankMaxUnpackedSize));
}

const BankEntryInfo &BankEntryInfo::Null() { return QFBank::EntryTable::Null(); }

// Compares addresses, not contents. A copy of the null entry is therefore not null, and callers
// must test the very reference that the lookup returned.
bool BankEntryInfo::IsNull() const { return this == &Null(); }

// Reads one header: a zero-terminated name, then five 32-bit fields. Callers take an empty name as
// the end of a header list, whatever the kind returned; after TooLong the entry is not filled in
// and the stream position is of no use.
BankHeaderRead ReadBankEntryHeader(QIStream &in, BankEntryInfo &entry) {
  char name[BankMaxNameLength + 2];
  int n = 0;
  bool terminated = false;
  // The terminator counts among the bytes read here, so a name that ends in time has at most
  // BankMaxNameLength characters and the zero written after it stays inside the buffer.
  while (n < BankMaxNameLength + 1) {
    int c = in.GetChar();
    if (c < 0) {
      // The data ended before the name did.
      entry.name = RString();
      entry.compressedMagic = 0;
      entry.uncompressedSize = 0;
      entry.startOffset = 0;
      entry.time = 0;
      entry.length = 0;
      entry.replaced = false;
      // With its empty name this looks like the end of a list, so a truncated table ends the
      // callers' loops and is not reported as corrupt here.
      return BankHeaderRead::Entry;
    }
    if (c == 0) {
      terminated = true;
      break;
    }
    name[n++] = static_cast<char>(c);
  }
  // 1023 bytes without a terminator: the name is longer than the format
  // allows and the fields after it cannot be found.
  if (!terminated) return BankHeaderRead::TooLong;
  name[n] = 0;
  // Names are kept in lower case because FindEntry lowers its key before searching.
  strlwr(name);
  entry.name = RString(name);

  // Zeroed first, so that fields a short read does not reach come out as zero.
  uint32_t fields[5] = {0, 0, 0, 0, 0};
  in.Read(fields, sizeof(fields));
  entry.compressedMagic = fields[0];
  entry.uncompressedSize = fields[1];
  entry.startOffset = fields[2];
  entry.time = fields[3];
  entry.length = fields[4];
  entry.replaced = false;
  // The name is not looked at here; a caller that needs the version header to be nameless tests
  // that itself.
  if (entry.compressedMagic == BankMethodVersion && entry.time == 0 && entry.length == 0) {
    return BankHeaderRead::Version;
  }
  return BankHeaderRead::Entry;
}

// Accepts relative paths only: a leading separator, a drive such as c: and parent components are
// refused, as is null. The empty string is tested before prefix[1] is read, since it has no such
// character.
bool IsSafeBankPrefix(const char *prefix) {
  if (!prefix) return false;
  if (prefix[0] == '\\' || prefix[0] == '/') return false;
  if (prefix[0] != 0 && prefix[1] == ':') return false;
  return !Platform::HasParentComponent(prefix);
}

// ---- encryption registry ---------------------------------------------------------

namespace {

struct EncryptionRow {
  RString name;
  BankEncryptionFactory factory = nullptr;
};

// A local static is built on first use, so a registration made while other static objects are
// being constructed still finds the list ready.
AutoArray<EncryptionRow> &Encryptions() {
  static AutoArray<EncryptionRow> rows;
  return rows;
}

} // namespace

// Names are compared without regard to case and the first registration stays: a second one under
// the same name is logged and dropped.
void RegisterBankEncryption(const char *name, BankEncryptionFactory factory) {
  AutoArray<EncryptionRow> &rows = Encryptions();
  for (const EncryptionRow &row : rows) {
    if (stricmp(row.name, name) == 0) {
      LogErrorLine("Ecryption %s already registered", name);
      return;
    }
  }
  EncryptionRow row;
  row.name = name;
  row.factory = factory;
  rows.Add(row);
}

// Gives a null reference for an unknown name and for a row without a factory, so callers must test
// the result before decoding.
Ref<IBankEncryption> CreateBankEncryption(const char *name, int32_t argument) {
  for (const EncryptionRow &row : Encryptions()) {
    if (stricmp(row.name, name) == 0) {
      return Ref<IBankEncryption>(row.factory ? row.factory(argument) : nullptr);
    }
  }
  LogErrorLine("Unknown encryption %s", name);
  return Ref<IBankEncryption>();
}

void ClearBankEncryptions() { Encryptions().Clear(); }

// ---- bank ------------------------------------------------------------------------

QFBank::QFBank() = default;
QFBank::~QFBank() = default;
QFBank::QFBank(const QFBank &other) = default;
QFBank::QFBank(QFBank &&other) noexcept = default;
QFBank &QFBank::operator=(const QFBank &other) = default;
QFBank &QFBank::operator=(QFBank &&other) noexcept = default;

void QFBank::ResetTable() {
  _table.Clear(true);
}

// Enlarges the table before entries are added, never shrinks it. The new size is one less than an
// even number x, doubled until x - 1 buckets at the average limit can take count entries: from 15
// buckets it tries 31, then 63, and so on.
void QFBank::GrowTableFor(int count) {
  int buckets = _table.NTables();
  if (count <= EntryTable::MaxAverageBucketSize * buckets) return;
  int x = 2 * (buckets + 1);
  while (EntryTable::MaxAverageBucketSize * x - EntryTable::MaxAverageBucketSize < count) x *= 2;
  _table.Rehash(x - 1);
}

// Drops the entries added so far as well, so no part of a bad table can be found. As _error stays
// set, later lookups fail at once and do not parse the file again.
void QFBank::MarkCorrupt() {
  LogReportLine("Bank %s: the entry table is corrupt", _fileName.Data());
  ResetTable();
  _loaded = false;
  _error = true;
}

// Appends the extension to name, which OpenSub does not do. When the file is missing the bank
// keeps its former state. The hook is only stored here; it runs when the table is loaded.
bool QFBank::Open(const char *name, BankLoadHook hook, RefCount *context) {
  std::string path = CutPath(std::string(name) + ".pbo");
  if (!QIFStream::FileExists(path.c_str())) {
    ShowErrorMessage("Cannot open file '%s'", path.c_str());
    return false;
  }
  _fileName = path.c_str();
  _hook = hook;
  _hookContext = context;
  _fileBuffer.Free();
  _loaded = false;
  ResetTable();
  _error = false;
  return ReadProperties();
}

// A length of 0 means the whole file, whatever start is; the file is then opened by
// OpenFileBuffer. Otherwise the bank works on a window, and the positions it computes count from
// the window's start.
bool QFBank::OpenSub(const char *path, BankLoadHook hook, RefCount *context, uint32_t start,
                     uint32_t length) {
  if (!QIFStream::FileExists(path)) {
    ShowErrorMessage("Cannot open file '%s'", path);
    return false;
  }
  _fileName = path;
  _hook = hook;
  _hookContext = context;
  _fileBuffer.Free();
  _loaded = false;
  ResetTable();
  _error = false;
  if (length != 0) {
    LogDeveloperLine("Load bank %s", path);
    Ref<IFileBuffer> whole = new FileBufferLoading(path);
    Ref<IFileBuffer> window = new FileBufferSub(whole, start, length);
    if (window->HasError()) {
      ShowErrorMessage("Error opening bank %s", path);
      _error = true;
      return false;
    }
    _fileBuffer = window;
  }
  return ReadProperties();
}

// The buffer is in place before ReadProperties runs, so OpenFileBuffer finds it and opens no file.
bool QFBank::OpenBuffer(IFileBuffer *buffer, BankLoadHook hook, RefCount *context) {
  _hook = hook;
  _hookContext = context;
  _fileBuffer = buffer;
  _loaded = false;
  ResetTable();
  _error = false;
  return ReadProperties();
}

// Does nothing more when a buffer is already held. This is also how a bank gets its file back when
// it is loaded again after Unload has freed the buffer.
bool QFBank::OpenFileBuffer() {
  InstallBankFunctions();
  if (_fileBuffer) return true;
  LogDeveloperLine("Load bank %s", _fileName.Data());
  Ref<IFileBuffer> buffer = new FileBufferLoading(_fileName);
  if (buffer->HasError()) {
    ShowErrorMessage("Error opening bank %s", _fileName.Data());
    _error = true;
    return false;
  }
  _fileBuffer = buffer;
  return true;
}

// Reads the properties that follow a leading version header and leaves the entries alone. They
// must be known before the table is loaded, since the encryption property decides how the table is
// read.
bool QFBank::ReadProperties() {
  if (!OpenFileBuffer()) return false;
  _properties.Clear();
  QIStreamDataSource in;
  in.AttachSource(_fileBuffer);
  BankEntryInfo first;
  BankHeaderRead kind = ReadBankEntryHeader(in, first);
  if (kind == BankHeaderRead::TooLong) {
    MarkCorrupt();
    return false;
  }
  // A bank that starts directly with entries has no properties, which is no error.
  if (!first.name.IsEmpty() || kind != BankHeaderRead::Version) return true;
  for (;;) {
    std::string name = ReadCutText(in, BankMaxPropertyLength);
    if (name.empty()) break;
    std::string value = ReadCutText(in, BankMaxPropertyLength);
    if (stricmp(name.c_str(), "prefix") == 0) {
      // A prefix that is already set wins over the file, and so the first usable one in the list
      // wins over later ones. The prefix is not added to _properties, so GetProperty does not find
      // it.
      if (!_prefix.IsEmpty() || value.empty()) continue;
      if (!IsSafeBankPrefix(value.c_str())) {
        // A prefix becomes a folder path: it must stay inside the working folder.
        LogReportLine("Bank %s: prefix '%s' ignored", _fileName.Data(), value.c_str());
        continue;
      }
      // The added separator lets an entry name be appended directly: the value addon becomes the
      // prefix addon\, and the entry a.txt the path addon\a.txt.
      SetPrefix((value + "\\").c_str());
      continue;
    }
    BankProperty property;
    property.name = name.c_str();
    property.value = value.c_str();
    _properties.Add(property);
  }
  return true;
}

// Adds entries up to the nameless header, whose kind goes into last. Entry data lies back to back
// in header order, so the start read from the file is replaced by the sum of the lengths before
// it: lengths 100 and 50 give starts 0 and 100 and leave offset at 150. The starts are relative to
// the data area until LoadTable moves them.
bool QFBank::ReadHeaders(QIStream &in, uint64_t &offset, BankHeaderRead &last) {
  for (;;) {
    BankEntryInfo entry;
    BankHeaderRead kind = ReadBankEntryHeader(in, entry);
    if (kind == BankHeaderRead::TooLong) return false;
    last = kind;
    uint64_t start = offset;
    offset += entry.length;
    if (entry.name.IsEmpty()) return true;
    entry.startOffset = Saturate32(start);
    entry.name.MakeMutable();
    // Table names use backslashes only. FindEntry does not convert its key, so a lookup must be
    // written with backslashes too.
    for (char *p = entry.name.MutableData(); *p; ++p) {
      if (*p == '/') *p = '\\';
    }
    _table.Add(entry);
  }
}

namespace {

// Counts the headers up to the terminator; -1 for a corrupt header.
int CountHeaders(QIStream &in) {
  int count = 0;
  for (;;) {
    BankEntryInfo entry;
    if (ReadBankEntryHeader(in, entry) == BankHeaderRead::TooLong) return -1;
    if (entry.name.IsEmpty()) return count;
    ++count;
  }
}

} // namespace

// Reads the decoded size, the encoded size and the encoded bytes, decodes them in memory and
// parses the result like a plain table. The caller treats a false return as a corrupt bank.
bool QFBank::ReadEncryptedTable(QIStream &in, uint64_t &offset) {
  uint32_t decodedSize = 0, encodedSize = 0;
  if (in.Read(&decodedSize, sizeof(decodedSize)) != int(sizeof(decodedSize))) return false;
  if (in.Read(&encodedSize, sizeof(encodedSize)) != int(sizeof(encodedSize))) return false;
  // The smaller value is subtracted, so a position past the end gives 0 and does not wrap to a
  // huge count. Both sizes are checked before anything is allocated from them.
  uint32_t available = in.DataSize() - std::min(in.DataSize(), in.TellG());
  if (encodedSize > available) return false;
  if (decodedSize > BankMaxUnpackedFrom(encodedSize)) return false;
  std::vector<char> encoded(encodedSize);
  if (encodedSize > 0 && in.Read(encoded.data(), int(encodedSize)) != int(encodedSize)) return false;
  Ref<IBankEncryption> decoder = CreateBankEncryption(GetProperty("encryption"), 0);
  if (!decoder) return false;
  std::vector<char> decoded(decodedSize);
  QIStrStream source(encoded.data(), encodedSize);
  if (!decoder->Decode(decoded.data(), decodedSize, source)) return false;
  QIStrStream table(decoded.data(), decodedSize);
  int count = CountHeaders(table);
  if (count < 0) return false;
  GrowTableFor(count);
  // Back to the first header for the second pass; counting has moved the stream past the
  // terminator.
  table.SeekG(0);
  BankHeaderRead last = BankHeaderRead::Entry;
  return ReadHeaders(table, offset, last);
}

// The lock is tested first, so an unlocked bank gives nothing even while its table is still in
// memory. On a loaded bank the call is cheap, which is why each lookup can make it.
bool QFBank::Load() {
  if (!_locked) {
    LogReportLine("Cannot open bank %s that is not locked", _prefix.Data());
    return false;
  }
  if (_error) return false;
  if (_loaded) return true;
  ResetTable();
  if (!OpenFileBuffer()) return false;
  return LoadTable();
}

// Reads the header list, or the second list behind the properties, then makes the entry starts
// absolute. _loaded is set last, so a failure on the way leaves the bank unloaded.
bool QFBank::LoadTable() {
  QIStreamDataSource in;
  in.AttachSource(_fileBuffer);
  uint32_t head = in.TellG();

  int count = CountHeaders(in);
  if (count < 0) {
    MarkCorrupt();
    return false;
  }
  GrowTableFor(count);
  in.SeekG(head);

  uint64_t offset = 0;
  BankHeaderRead last = BankHeaderRead::Entry;
  if (!ReadHeaders(in, offset, last)) {
    MarkCorrupt();
    return false;
  }

  // An empty list closed by a version header means that properties come next and the real table
  // after them.
  if (_table.NItems() == 0 && last == BankHeaderRead::Version) {
    // Skip the properties (read when the bank was opened).
    for (;;) {
      std::string name = ReadCutText(in, BankMaxPropertyLength);
      if (name.empty()) break;
      ReadCutText(in, BankMaxPropertyLength);
    }
    // The hook runs here with the properties known but before the table is read, so there are no
    // entries to drop when it refuses. In the branch for banks without properties the entries are
    // already added, and are cleared on refusal.
    if (_hook && !_hook(*this, _hookContext)) {
      _error = true;
      return false;
    }
    if (GetProperty("encryption").IsEmpty()) {
      uint32_t pos = in.TellG();
      int tableCount = CountHeaders(in);
      if (tableCount < 0) {
        MarkCorrupt();
        return false;
      }
      GrowTableFor(tableCount);
      in.SeekG(pos);
      if (!ReadHeaders(in, offset, last)) {
        MarkCorrupt();
        return false;
      }
    } else if (!ReadEncryptedTable(in, offset)) {
      // Without its table the bank is of no use: nothing is loaded.
      MarkCorrupt();
      return false;
    }
  } else if (_hook && !_hook(*this, _hookContext)) {
    ResetTable();
    _error = true;
    return false;
  }

  // The stream now stands just behind the last header, or the encoded table, which is where the
  // data begins. With a data start of 200, an entry at relative start 100 moves to 300.
  uint32_t dataStart = in.TellG();
  _table.ForEach([dataStart](BankEntryInfo &entry) {
    entry.startOffset = Saturate32(uint64_t(entry.startOffset) + dataStart);
  });

  // The seek shows how far the data reaches. A short file is only reported: the bank still loads,
  // and entries that lie inside the file can be read.
  uint64_t expected = uint64_t(dataStart) + offset;
  in.SeekG(Saturate32(expected));
  uint32_t reached = in.TellG();
  if (reached != expected) {
    ShowErrorMessage("Data file too short '%s'. Expected %d B, got %d B", _fileName.Data(),
                     static_cast<int>(expected), static_cast<int>(reached));
  }

  // Must follow the reading of the table, because plain files only mark entries that are already
  // there.
  if (GUsePlainFiles) ApplyPlainFiles(_prefix, "");

  // The table is complete, so each bucket is cut to the entries it holds.
  for (int i = 0; i < _table.NTables(); ++i) {
    AutoArray<BankEntryInfo> *bucket = _table.GetTable(i);
    if (bucket) bucket->Realloc(bucket->Size());
  }
  _loaded = true;
  return true;
}

void QFBank::Lock() {
  // Set before Load, which refuses a bank that is not locked.
  _locked = true;
  // A load that fails has reported why and marked the bank in error, so
  // that its lookups find nothing.
  static_cast<void>(Load());
}

// Entries still in use keep the bank's file and table in memory, but lookups fail from here on,
// since Load tests the lock.
void QFBank::Unlock() {
  _locked = false;
  if (CanUnload()) Unload();
}

// Keeps the prefix and the properties, so a later Load can read the table again without
// ReadProperties.
void QFBank::Unload() {
  if (_error || !_loaded) return;
  if (_fileBuffer) {
    // One reference is the bank's own; the rest belong to buffers handed out over the file, which
    // must outlive their readers.
    int holders = _fileBuffer->RefCounter() - 1;
    if (holders > 0) {
      LogDebugLine("Cannot unload bank %s, %d files are still open", _fileName.Data(), holders);
      return;
    }
  }
  LogDeveloperLine("Unload bank %s", _fileName.Data());
  _fileBuffer.Free();
  _loaded = false;
  ResetTable();
}

bool QFBank::CanUnload() const {
  return _fileBuffer && _fileBuffer->RefCounter() == 1 && _loaded;
}

// With bank logging on, each call replaces the log by one opened under the new prefix; ReadEntry
// writes the requested names to it.
void QFBank::SetPrefix(const char *prefix) {
  _prefix = prefix;
  if (GLogFileBanks) {
    Ref<IBankLog> log = new QFBankLog;
    log->Open(prefix);
    _log = log;
  }
}

// The first match counts, compared without regard to case. A missing property and an empty one
// look the same to the caller.
RString QFBank::GetProperty(const char *name) const {
  for (const BankProperty &property : _properties) {
    if (stricmp(property.name, name) == 0) return property.value;
  }
  static const RString empty;
  return empty;
}

// Does not load the table, so callers run Load first. A null name is looked up as the empty
// string, and a miss returns the shared null entry.
const BankEntryInfo &QFBank::FindEntry(const char *name) const {
  std::string key(name ? name : "");
  if (key.size() > size_t(MaxPathLength)) key.resize(MaxPathLength);
  AsciiLower(key);
  return _table.Find(key.c_str());
}

bool QFBank::FileExists(const char *name) {
  if (!Load()) return false;
  return !FindEntry(name).IsNull();
}

// The rest of the path after the prefix is the entry name: with the prefix addon\, the path
// addon\a.txt asks for a.txt.
bool QFBank::FileExistsPrefixed(const char *path) {
  int n = _prefix.GetLength();
  if (strnicmp(path, _prefix, n) != 0 || std::strlen(path) < size_t(n)) return false;
  return FileExists(path + n);
}

// A request that covers the whole buffer gets the buffer itself, without a window around it.
Ref<IFileBuffer> QFBank::Window(IFileBuffer *buffer, uint32_t start, uint32_t length, uint32_t size) {
  if (start > 0 || length < size) return Ref<IFileBuffer>(new FileBufferSub(buffer, start, length));
  return Ref<IFileBuffer>(buffer);
}

// May return fewer bytes than asked for, after reporting it; the caller must go by the count
// returned. A size of 0 reads and reports nothing.
uint32_t QFBank::ReadRaw(uint32_t position, void *dst, uint32_t size, const char *entryName) {
  // Read through the bank's own buffer, so that banks inside larger files and
  // banks over memory read their packed entries the same way as stored ones.
  uint32_t got = 0;
  if (_fileBuffer && size > 0) got = _fileBuffer->ReadAt(dst, position, size);
  if (got < size) ShowErrorMessage("Data file read error (%s, %s).", entryName, _fileName.Data());
  return got;
}

// Returns the part of the entry given by start and length, counted in unpacked bytes. The result
// is null when the bank cannot load, the entry is missing, its data does not decode or its method
// is unknown.
Ref<IFileBuffer> QFBank::ReadEntry(const char *name, uint32_t start, uint32_t length) {
  if (!Load()) return Ref<IFileBuffer>();
  if (_log) _log->LogFile(name);
  const BankEntryInfo &entry = FindEntry(name);
  if (entry.IsNull()) return Ref<IFileBuffer>();

  if (entry.replaced) {
    std::string path = CutPath(std::string(_prefix.Data()) + name);
    Ref<IFileBuffer> plain = new FileBufferLoading(path.c_str());
    // A plain file that cannot be opened is no failure: the bank's own copy is used instead.
    if (!plain->HasError()) return Window(plain, start, length, plain->DataSize());
  }

  switch (entry.compressedMagic) {
  case BankMethodCompressed:
  case BankMethodEncrypted: {
    // Allocate only what the file holds; a short read is reported and the
    // decoder then fails on what arrived.
    uint32_t fileSize = _fileBuffer->DataSize();
    // In a file of 1000 bytes, an entry at 900 with a stored length of 300 has 100 bytes
    // available; one that starts at or past the end has none.
    uint32_t available = entry.startOffset < fileSize ? fileSize - entry.startOffset : 0;
    std::vector<char> raw(std::min(entry.length, available));
    uint32_t got = ReadRaw(entry.startOffset, raw.data(), static_cast<uint32_t>(raw.size()), name);
    // Reports an entry cut off by the end of the file. When the read itself fell short, ReadRaw
    // has already reported it, and the second test avoids a double message.
    if (raw.size() < entry.length && got == raw.size()) {
      ShowErrorMessage("Data file read error (%s, %s).", name, _fileName.Data());
    }
    raw.resize(got);
    // No unpacked size beyond what the bytes at hand can expand to.
    uint32_t unpacked = entry.uncompressedSize;
    // With 100 bytes at hand the limit is at most 964, so an entry that claims 1000 is refused
    // before its buffer is allocated.
    if (unpacked > BankMaxUnpackedFrom(got)) {
      LogReportLine("Error decoding %s from %s", name, _prefix.Data());
      return Ref<IFileBuffer>();
    }
    Ref<FileBufferMemory> out = new FileBufferMemory(static_cast<int32_t>(unpacked));
    bool ok;
    if (entry.compressedMagic == BankMethodCompressed) {
      LzssRing ring;
      ok = LzssDecode(ring, out->GetWritableData(), static_cast<int32_t>(unpacked), raw.data(), raw.size());
    } else {
      Ref<IBankEncryption> decoder = CreateBankEncryption(GetProperty("encryption"), 0);
      QIStrStream source(raw.data(), static_cast<uint32_t>(raw.size()));
      ok = decoder && decoder->Decode(out->GetWritableData(), unpacked, source);
    }
    if (!ok) {
      LogReportLine("Error decoding %s from %s", name, _prefix.Data());
      return Ref<IFileBuffer>();
    }
    // The entry has been unpacked in full; only now is the requested part cut out.
    return Window(out, start, length, unpacked);
  }
  case BankMethodStored: {
    // Keeps the request inside the entry, so it cannot run into the next one. For an entry of 100
    // bytes, start 30 with length 500 gives 70 bytes, and start 150 gives none.
    uint32_t from = std::min(start, entry.length);
    uint32_t size = std::min(length, entry.length - from);
    uint64_t position = uint64_t(entry.startOffset) + from;
    if (position >= _fileBuffer->DataSize()) {
      // The data lies beyond the end of a truncated file: nothing to read.
      return Ref<IFileBuffer>(new FileBufferMemory());
    }
    // This window refers to the bank's file buffer without copying data, and Unload counts such
    // holders before it frees the file.
    return Ref<IFileBuffer>(new FileBufferSub(_fileBuffer, static_cast<uint32_t>(position), size));
  }
  default:
    FailedCheck(QbStreamFile, UnknownMethodLine, UnknownMethodMessage);
    return Ref<IFileBuffer>();
  }
}

void QFBank::ForEachEntry(ForEachFunction function, void *context) {
  if (!Load()) return;
  _table.ForEach([&](BankEntryInfo &entry) { function(entry, _table, context); });
}

// Looks at every entry, as bucket order says nothing about file order. An empty table gives false.
bool QFBank::GetDataRange(uint32_t &firstStart, uint32_t &lastEnd) const {
  firstStart = 0x7fffffff;
  lastEnd = 0;
  for (int i = 0; i < _table.NTables(); ++i) {
    const AutoArray<BankEntryInfo> *bucket = _table.GetTable(i);
    if (!bucket) continue;
    for (const BankEntryInfo &entry : *bucket) {
      if (entry.startOffset < firstStart) firstStart = entry.startOffset;
      uint32_t end = Saturate32(uint64_t(entry.startOffset) + entry.length);
      if (end > lastEnd) lastEnd = end;
    }
  }
  return lastEnd > 0;
}

// Reads what lies behind the mode byte at the data end. With data ending at 1000 in a file of 1021
// bytes, the mode byte is at 1000 and the trailer is the 20 bytes from 1001. The table must
// already be loaded; this call does not load it.
bool QFBank::ReadTrailer(AutoArray<char> &bytes) {
  if (!_loaded || !_fileBuffer) return false;
  uint32_t first, last;
  GetDataRange(first, last);
  uint64_t from = uint64_t(last) + 1;
  uint32_t size = _fileBuffer->DataSize();
  if (size <= from) return false;
  uint32_t n = size - static_cast<uint32_t>(from);
  bytes.Clear();
  bytes.Resize(static_cast<int>(n));
  uint32_t got = _fileBuffer->ReadAt(bytes.Data(), static_cast<uint32_t>(from), n);
  bytes.Resize(static_cast<int>(got));
  return got > 0;
}

bool QFBank::GetHashRanges(BankHashCheck &check) {
  if (!Load() || !_fileBuffer) return false;
  uint32_t first, last;
  if (!GetDataRange(first, last)) return false;
  // A trailer is the mode byte at the data end and at least one hash byte.
  if (uint64_t(_fileBuffer->DataSize()) <= uint64_t(last) + 1) return false;
  char mode = 0;
  if (_fileBuffer->ReadAt(&mode, last, 1) != 1) return false;
  // Both forms cover the bytes from 0 to the data end. A non-zero mode puts the entry data first
  // and the headers before it second, so the order of the AddRange calls matters.
  if (mode != 0) {
    check.AddRange(first, last);
    check.AddRange(0, first);
  } else {
    check.AddRange(0, last);
  }
  return true;
}

// Each call attaches a fresh stream, so progress between steps has to live in check. Without a
// buffer there is nothing to hash and the answer is true.
bool QFBank::HashRanges(BankHashCheck &check) {
  if (!_fileBuffer) return true;
  QIStreamDataSource in;
  in.AttachSource(_fileBuffer);
  return check.HashStep(in);
}

RString QFBank::ListEntriesInRange(uint32_t from, uint32_t to) const {
  if (!_loaded) return RString();
  std::string list;
  for (int i = 0; i < _table.NTables(); ++i) {
    const AutoArray<BankEntryInfo> *bucket = _table.GetTable(i);
    if (!bucket) continue;
    for (const BankEntryInfo &entry : *bucket) {
      uint64_t end = uint64_t(entry.startOffset) + entry.length;
      // Overlap of half-open ranges: an entry over 100 to 150 is listed for a range starting at
      // 149 but not for one starting at 150.
      if (entry.startOffset < to && end > from) {
        if (!list.empty()) list += ",";
        list += entry.name.Data();
      }
    }
  }
  return RString(list.c_str());
}

bool QFBank::HasHandle(FileServerHandle handle) const {
  return _fileBuffer && _fileBuffer->ReadHandle() == handle;
}

uint32_t QFBank::TimeStamp() const {
  if (!_fileBuffer) return 0;
  return static_cast<uint32_t>(GFileFunctions->GetFileTime(_fileBuffer->ReadHandle()));
}

void QFBank::MakePermanent() {
  if (_fileBuffer) {
    GFileFunctions->MakeReadHandlePermanent(_fileBuffer->ReadHandle());
  } else {
    LogDebugLine("Permanent ignored for %s, not loaded", _fileName.Data());
  }
}

// Walks the folder named by the prefix and marks each entry that has a plain file of the same
// relative name, so ReadEntry tries that file first. Files without an entry in the bank are passed
// over. In the recursion subfolder grows, for example to data\, while prefix stays the same.
void QFBank::ApplyPlainFiles(const char *prefix, const char *subfolder) {
  if (!prefix || !prefix[0]) return;
  // Both parts become a folder path: they must stay inside the working folder.
  if (!IsSafeBankPrefix(prefix) || !IsSafeBankPrefix(subfolder)) return;
  std::string folder = std::string(prefix) + subfolder;
  std::vector<Platform::FolderEntry> items;
  if (!Platform::ListFolder(folder, "*.*", items)) return;
  for (const Platform::FolderEntry &item : items) {
    std::string name = item.name;
    AsciiLower(name);
    if (item.isFolder) {
      // Following these two would lead back to this folder or its parent and the recursion would
      // not end.
      if (name == "." || name == "..") continue;
      ApplyPlainFiles(prefix, (std::string(subfolder) + name + "\\").c_str());
      continue;
    }
    std::string relative = std::string(subfolder) + name;
    BankEntryInfo &entry = _table.Find(relative.c_str());
    if (EntryTable::IsNull(entry)) continue;
    LogDebugLine("Plain file version of %s used", relative.c_str());
    // Changed as a copy, so that Add is not handed a reference into the table it is changing.
    BankEntryInfo copy = entry;
    copy.replaced = true;
    _table.Add(copy);
    _patched = true;
  }
}

// ---- stream ----------------------------------------------------------------------

QIFStreamB::~QIFStreamB() = default;

void QIFStreamB::OpenFromBank(QFBank *bank, const char *name, uint32_t start, uint32_t length) {
  // Drops what was buffered from the former source, so that the next read does not return its
  // bytes.
  _block.Clear();
  _readFromBuf = 0;
  Ref<IFileBuffer> buffer = bank ? bank->ReadEntry(name, start, length) : Ref<IFileBuffer>();
  if (buffer) {
    AttachSource(buffer);
    _bank = bank;
    _fail = false;
    _eof = false;
  } else {
    // The stream gets a source even on failure, in place of the one it had before; _fail tells the
    // caller that the open did not succeed.
    AttachSource(new FileBufferError);
    _bank = nullptr;
    _fail = true;
  }
  _error = LSUnknownError;
}
