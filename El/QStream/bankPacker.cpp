/*
 * Turns a folder tree into one bank, either to a file with a hash trailer or to a stream. Collect
 * fills the shared record list, filters and sorts it and adds an empty-named terminator; the
 * writers then walk that list twice, once for the table and once for the file data, so its order
 * is the order of both. Packing and encrypting change the sizes and methods in the records as the
 * data is produced, so the final table can only be written after the data is known. CreateBank and
 * its siblings run collect, write and release in that order and report the first failure as an
 * LSError.
 */
#include "El/QStream/bankPacker.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "El/QStream/ssCompress.hpp"
#include "El/QStream/streamCodecSource.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/clocks.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/nameParts.hpp"
#include "Es/Strings/wildcard.hpp"

namespace {

constexpr int RecordsReserved = 1024;
constexpr int OrderLineSize = 1024; // 1023 characters and the terminator
constexpr int32_t StoredRoom = 1048576;
constexpr uint64_t PackedExtraRoom = 2097152;
constexpr uint32_t CopyBlockSize = 65536;
// Used for the files an encrypted bank leaves plain; the block size changes only how the copy is
// cut up, not the bytes written.
constexpr uint32_t EncryptedCopyBlockSize = 4096;
constexpr int ShortNameLength = 255;

// The four bytes go out as they lie in memory, so the field has the byte order of the machine.
void PutU32(QOStream &out, uint32_t value) { out.Write(&value, sizeof(value)); }

// A codec sink that appends to an output stream and counts the bytes.
class QOStreamSink final : public CodecByteSink {
public:
  explicit QOStreamSink(QOStream &out) : _out(out) {}
  void Write(const void *data, size_t size) override {
    _out.Write(data, static_cast<uint32_t>(size));
    _written += size;
  }
  uint64_t Written() const { return _written; }

private:
  QOStream &_out;
  uint64_t _written = 0;
};

// Whether the record's extension is on the null-ended list (ASCII case
// folded).
bool ExtensionListed(const RString &name, const char *const *list) {
  // The extension is a view with no terminator of its own, so it is copied into a string before
  // stricmp reads it.
  std::string_view extension = FileExtension(std::string_view(name.Data()));
  std::string ext(extension);
  for (; *list; ++list) {
    if (stricmp(ext.c_str(), *list) == 0) return true;
  }
  return false;
}

// The code of a source that could not be opened or read.
LSError SourceError(const QIStream &in) {
  // The stream's own code wins; next comes the system's last error, and LSNoFile is the answer
  // when neither has anything to tell.
  if (in.GetError() != LSOK) return in.GetError();
  uint32_t code = Platform::GetLastError();
  return code != 0 ? LSErrorFromSystem(code) : LSNoFile;
}

std::string SourcePath(const char *folder, const RString &name) {
  return std::string(folder) + "\\" + name.Data();
}

// Opens one source; false (and the code) when it cannot be opened.
bool OpenSource(QIFStream &in, const char *folder, const RString &name, LSError &error) {
  // Clears the last error first, so that SourceError cannot report one left behind by an earlier
  // call.
  Platform::SetLastError(0);
  in.Open(SourcePath(folder, name).c_str());
  if (!in.Failed()) return true;
  error = SourceError(in);
  return false;
}

// After a source was read to its end: LSOK when exactly expected bytes came.
LSError CheckSourceRead(const QIStream &in, uint64_t got, uint32_t expected) {
  // A stream that is marked failed but stands at its end was simply read out; only a failure
  // before the end counts as a read error.
  if (in.Failed() && !in.AtEnd()) return SourceError(in);
  if (got != expected) return LSBadFile; // changed since the folder was scanned
  return LSOK;
}

// Copies a whole source file in blocks of blockSize bytes.
LSError CopySource(QOStream &out, const char *folder, const BankFileRecord &record, uint32_t blockSize) {
  QIFStream in;
  LSError error = LSOK;
  if (!OpenSource(in, folder, record.name, error)) return error;
  std::vector<char> buffer(blockSize);
  // Counted in 64 bits while the record holds 32: a file of 4 GiB and 10 bytes is recorded as 10,
  // and its real count then fails the comparison instead of matching by wrap-around.
  uint64_t total = 0;
  while (!in.Failed() && !in.AtEnd()) {
    int got = in.Read(buffer.data(), static_cast<int>(blockSize));
    if (got <= 0) break;
    out.Write(buffer.data(), static_cast<uint32_t>(got));
    total += static_cast<uint32_t>(got);
  }
  return CheckSourceRead(in, total, record.dataSize);
}

// Marks the stream failed with the source's code and answers false.
bool FailWrite(QOStream &out, LSError error) {
  out.SetFailed(error);
  return false;
}

} // namespace

// ---- entry headers -----------------------------------------------------------------

void WriteBankEntryHeader(const BankFileRecord &record, QOStream &out) {
  // The length plus one takes the terminator along. A name of 7 characters makes an entry of 7 + 1
  // + 5 * 4 = 28 bytes, and the empty name of the terminator record one of 21.
  out.Write(record.name.Data(), static_cast<uint32_t>(record.name.GetLength()) + 1);
  PutU32(out, record.method);
  PutU32(out, record.unpackedSize);
  PutU32(out, record.offset);
  PutU32(out, record.timeStamp);
  PutU32(out, record.dataSize);
}

void ReadBankEntryHeaderShort(QIStream &in, BankFileRecord &record) {
  std::string name;
  for (;;) {
    int c = in.GetChar();
    // Zero is the name's terminator and a negative value the end of input; both end the name.
    if (c <= 0) break;
    // Characters past the limit are still read, only not kept, so that the five fields after the
    // name are read from the right place.
    if (static_cast<int>(name.size()) < ShortNameLength) name.push_back(static_cast<char>(c));
  }
  record.name = RString(name.c_str());
  in.Read(&record.method, sizeof(uint32_t));
  in.Read(&record.unpackedSize, sizeof(uint32_t));
  in.Read(&record.offset, sizeof(uint32_t));
  in.Read(&record.timeStamp, sizeof(uint32_t));
  in.Read(&record.dataSize, sizeof(uint32_t));
}

// ---- the checked stream ------------------------------------------------------------

void QOFStreamChecked::MakeRoom(int32_t capacity) {
  // The buffered bytes must enter the hash before the base class takes over and writes them out. A
  // closed or failed stream adds nothing.
  if (_hashing && IsOpen() && !Failed() && _bufferUsed > 0) _hasher.Add(_buffer->Data(), _bufferUsed);
  QOFStream::MakeRoom(capacity);
}

void QOFStreamChecked::RestartHash(int mode) {
  _mode = static_cast<uint8_t>(mode);
  // Calls the base class directly to go round the hashing override: the bytes still in the buffer
  // reach the file but not the hash. The reset then drops what earlier flushes added.
  QOFStream::MakeRoom(0);
  _hasher.Reset();
}

bool QOFStreamChecked::FinishHash(DataSignatureBytes &hash) {
  // Flush while hashing is still on, so that the last buffered bytes count; with the flag cleared
  // afterwards, the trailer stays out of its own hash.
  Flush();
  _hashing = false;
  return _hasher.GetHash(hash);
}

// ---- collecting ----------------------------------------------------------------------

BankPacker::BankPacker() = default;

// The order of steps matters: patterns are matched against the scanned names, and Sort comes last
// because it computes the total size of what is left and appends the terminator, which no filter
// or sort may touch.
void BankPacker::Collect(const char *folder, const char *orderFile, const char *const *excludePatterns,
                         int patternCount) {
  _files.Clear();
  _files.Reserve(RecordsReserved, RecordsReserved);
  _newestTime = 0;
  _totalSize = 0;
  ScanFolder(folder, "");
  if (_files.Size() == 0) FailedAssertion(SourceFile, EmptyFolderAssertLine, "_files.Size()>0");
  if (orderFile) ReadOrderFile(orderFile);
  if (patternCount > 0) RemoveExcluded(excludePatterns, patternCount);
  Sort(orderFile != nullptr);
}

// Walks the tree depth first, carrying the path below the top folder with a leading backslash. For
// a file b.txt in subfolder a, the inner call gets "\a", builds "\a\b.txt" and records "a\b.txt".
// A folder that cannot be listed adds no files.
void BankPacker::ScanFolder(const char *folder, const char *relative) {
  std::vector<Platform::FolderEntry> entries;
  if (!Platform::ListFolder(folder, "*", entries)) return;
  for (const Platform::FolderEntry &entry : entries) {
    std::string path = std::string(relative) + "\\" + entry.name;
    if (entry.isFolder) {
      // Skips "." and "..", which would recurse without end, and with them every other folder
      // whose name begins with a dot. Files with such names are kept.
      if (entry.name[0] == '.') continue;
      ScanFolder((std::string(folder) + "\\" + entry.name).c_str(), path.c_str());
      continue;
    }
    BankFileRecord record;
    record.name = RString(path.c_str() + 1); // without the leading backslash
    record.timeStamp = static_cast<uint32_t>(Platform::TimeTFromFileTime(entry.times.lastWrite));
    record.dataSize = static_cast<uint32_t>(entry.size);
    // Taken over all scanned files, before any filter: a file that is later excluded or not named
    // by the order file still counts in CreateBank's decision.
    if (record.timeStamp > _newestTime) _newestTime = record.timeStamp;
    _files.Add(record);
  }
}

void BankPacker::ReadOrderFile(const char *path) {
  QIFStream in;
  in.Open(path);
  if (in.Failed()) return;
  char line[OrderLineSize];
  for (int number = 1;; ++number) {
    line[0] = 0;
    bool ended = in.ReadLine(line, OrderLineSize);
    // A pattern beginning with '~' is a negated one: it assigns nothing.
    if (line[0] != 0 && line[0] != '~') {
      for (BankFileRecord &record : _files) {
        if (WildcardMatch(record.name.Data(), line)) record.order = number;
      }
    }
    // Tested after the line was used, so that a last line without a line break still counts.
    if (!ended) break;
  }
}

// The first matching pattern decides, and a file that matches none is kept. With "~keep.txt"
// before "*.txt", keep.txt stays and the other text files go; in the opposite order keep.txt would
// go too.
void BankPacker::RemoveExcluded(const char *const *patterns, int count) {
  AutoArray<BankFileRecord> kept;
  for (const BankFileRecord &record : _files) {
    bool keep = true;
    for (int i = 0; i < count; ++i) {
      const char *pattern = patterns[i];
      bool negated = pattern[0] == '~';
      if (WildcardMatch(record.name.Data(), negated ? pattern + 1 : pattern)) {
        keep = negated;
        break;
      }
    }
    if (keep) kept.Add(record);
  }
  _files = kept;
}

void BankPacker::Sort(bool ordered) {
  std::stable_sort(_files.Data(), _files.Data() + _files.Size(),
                   [](const BankFileRecord &a, const BankFileRecord &b) {
                     // Files named by the same line, or all files when there is no order file,
                     // have equal orders and fall back to the name without regard to case. The
                     // stable sort leaves names that differ only in case in scan order.
                     if (a.order != b.order) return a.order < b.order;
                     return stricmp(a.name.Data(), b.name.Data()) < 0;
                   });
  if (ordered) {
    AutoArray<BankFileRecord> named;
    for (const BankFileRecord &record : _files) {
      // Order 0 means that no line named the file, so an order file also selects what goes into
      // the bank.
      if (record.order > 0) named.Add(record);
    }
    _files = named;
  }
  _totalSize = 0;
  for (const BankFileRecord &record : _files) _totalSize += record.dataSize;
  // Added after sorting, since its empty name and order 0 would otherwise bring it to the front or
  // have it dropped above.
  _files.Add(BankFileRecord());
}

void BankPacker::Release() {
  _files.Clear();
}

// ---- writing ------------------------------------------------------------------------

void BankPacker::WriteHeader(QOStream &out, const BankProperty *properties, int count) {
  // Without properties not even the head entry is written, and the bank begins with its table.
  if (!properties || count <= 0) return;
  BankFileRecord head;
  head.method = BankMethodVersion;
  WriteBankEntryHeader(head, out);
  for (int i = 0; i < count; ++i) {
    out.Write(properties[i].name.Data(), static_cast<uint32_t>(properties[i].name.GetLength()) + 1);
    out.Write(properties[i].value.Data(), static_cast<uint32_t>(properties[i].value.GetLength()) + 1);
  }
  // A zero byte where the next property name would begin closes the list. One property "ab" = "c"
  // gives 21 + 3 + 2 + 1 = 27 bytes.
  out.Put(0);
}

void BankPacker::WriteTable(QOStream &out) {
  for (const BankFileRecord &record : _files) WriteBankEntryHeader(record, out);
}

bool BankPacker::WriteBank(QOStream &out, const char *folder, bool pack, const char *const *storedExtensions,
                           const BankProperty *properties, int propertyCount, IBankChecker *checker) {
  if (out.Failed()) return false;
  if (!pack) {
    out.MakeRoom(StoredRoom);
    // Restarted before the header is written, so the hash of a stored bank covers header, table
    // and data. The table is already final here, because stored sizes are the file sizes.
    if (checker) checker->RestartHash(0);
    WriteHeader(out, properties, propertyCount);
    WriteTable(out);
    for (const BankFileRecord &record : _files) {
      if (record.name.IsEmpty()) continue; // the terminator has no data
      LSError error = CopySource(out, folder, record, CopyBlockSize);
      if (error != LSOK) return FailWrite(out, error);
      if (out.Failed()) return false;
    }
    return !out.Failed();
  }

  // Room for three quarters of the input plus a fixed extra: 8000000 bytes give 6000000 + 2097152
  // = 8097152. The sum is made in 64 bits and capped, because MakeRoom takes a signed 32-bit
  // capacity.
  uint64_t room = uint64_t(_totalSize) / 4 * 3 + PackedExtraRoom;
  out.MakeRoom(static_cast<int32_t>(std::min<uint64_t>(room, 0x7FFFFFFF)));
  uint32_t tableStart = out.TellP();
  WriteHeader(out, properties, propertyCount);
  // A first table that holds the place: its sizes and methods are not final yet. The rewrite below
  // takes exactly as many bytes, as only fixed-size fields change in between.
  WriteTable(out);
  // Keeps the provisional header and table out of the hash, which starts anew at the first byte of
  // file data.
  if (checker) checker->RestartHash(1);
  for (BankFileRecord &record : _files) {
    // A listed file is copied unchanged and keeps method 0 and unpackedSize 0; without a list
    // every file is packed.
    if (storedExtensions && !record.name.IsEmpty() && ExtensionListed(record.name, storedExtensions)) {
      LSError error = CopySource(out, folder, record, CopyBlockSize);
      if (error != LSOK) return FailWrite(out, error);
    } else {
      uint64_t written = 0;
      // The terminator also comes through this branch: it writes no data, but ends up with the
      // compressed method and sizes of 0.
      if (!record.name.IsEmpty()) {
        QIFStream in;
        LSError error = LSOK;
        if (!OpenSource(in, folder, record.name, error)) return FailWrite(out, error);
        QOStreamSink sink(out);
        {
          QIStreamCodecSource source(in);
          LzssEncode(sink, source);
        }
        error = CheckSourceRead(in, in.TellG(), record.dataSize);
        if (error != LSOK) return FailWrite(out, error);
        written = sink.Written();
      }
      // The file size must be moved to unpackedSize before dataSize is overwritten with the packed
      // size.
      record.unpackedSize = record.dataSize;
      record.method = BankMethodCompressed;
      record.dataSize = static_cast<uint32_t>(written);
    }
    if (out.Failed()) return false;
  }
  uint32_t dataEnd = out.TellP();
  out.SeekP(tableStart);
  WriteHeader(out, properties, propertyCount);
  WriteTable(out);
  // Back to the end of the data, so that what the caller writes next, such as the trailer, follows
  // it.
  out.SeekP(dataEnd);
  return !out.Failed();
}

int BankPacker::CreateBank(const char *bankFile, const char *folder, bool pack, bool spare,
                           const char *orderFile, const char *const *storedExtensions,
                           const BankProperty *properties, int propertyCount,
                           const char *const *excludePatterns, int patternCount) {
  Collect(folder, orderFile, excludePatterns, patternCount);
  uint32_t time = FileTimeByName(bankFile);
  // Only times are compared, and an equal time counts as up to date.
  if (time >= _newestTime) {
    LogDebugLine("%s skipped - no changes detected.\n", folder);
    Release();
    return 0;
  }
  LogDebugLine("%s: %s %d files (%d KB).\n", folder, "Repacking", _files.Size(),
               static_cast<int>((uint64_t(_totalSize) + 1023) / 1024));

  QOFStreamChecked out;
  out.Open(bankFile);
  // The same object serves as output stream and as checker, so WriteBank can restart the hash of
  // the stream it writes to.
  if (!WriteBank(out, folder, pack, storedExtensions, properties, propertyCount, &out)) {
    // Keep the earlier bank: nothing written here reaches the target name.
    LSError error = out.GetError() != LSOK ? out.GetError() : LSUnknownError;
    out.Abort();
    Release();
    return error;
  }
  int result = 0;
  DataSignatureBytes hash;
  // A missing hash does not undo the bank: the trailer is then the mode byte alone, and the result
  // tells the caller.
  if (!out.FinishHash(hash)) {
    result = LSUnknownError;
    hash.Clear();
  }
  out.Put(static_cast<char>(out.GetMode()));
  if (hash.Size() > 0) out.Write(hash.Data(), static_cast<uint32_t>(hash.Size()));
  out.Close();
  Release();
  // Asked after Close, so that a failure while closing is seen too; a stream error takes
  // precedence over a missing hash.
  if (out.Failed()) return out.GetError() != LSOK ? out.GetError() : LSUnknownError;
  return result;
}

LSError BankPacker::WriteBankTo(QOStream &out, const char *folder, bool pack, bool spare,
                                const char *orderFile, const char *const *storedExtensions,
                                const BankProperty *properties, int propertyCount,
                                const char *const *excludePatterns, int patternCount) {
  Collect(folder, orderFile, excludePatterns, patternCount);
  bool ok = WriteBank(out, folder, pack, storedExtensions, properties, propertyCount, nullptr);
  Release();
  if (ok) return LSOK;
  return out.GetError() != LSOK ? out.GetError() : LSUnknownError;
}

// The table comes before the data in the bank but needs the encrypted sizes, so all file data is
// gathered in memory first. Until every source has been read nothing is written to out; a failing
// source only marks it failed.
LSError BankPacker::WriteEncryptedBank(QOStream &out, const char *folder, IBankEncryption *encryption,
                                       const BankProperty *properties, int propertyCount,
                                       const char *const *excludePatterns, int patternCount,
                                       const char *const *encryptedExtensions) {
  Collect(folder, nullptr, excludePatterns, patternCount);
  LSError error = LSOK;
  QOStrStream data;
  for (BankFileRecord &record : _files) {
    // Skipped before the encryption branch, so the terminator keeps method 0 and sizes of 0 here.
    if (record.name.IsEmpty()) continue; // the terminator has no data
    if (encryptedExtensions && !ExtensionListed(record.name, encryptedExtensions)) {
      error = CopySource(data, folder, record, EncryptedCopyBlockSize);
      if (error != LSOK) break;
      continue;
    }
    LogDebugLine("Encrypting %s", record.name.Data());
    QIFStream in;
    if (!OpenSource(in, folder, record.name, error)) break;
    uint32_t before = data.TellP();
    encryption->EncodeStream(data, in);
    error = CheckSourceRead(in, in.TellG(), record.dataSize);
    if (error != LSOK) break;
    record.unpackedSize = record.dataSize;
    record.method = BankMethodEncrypted;
    // The growth of the data stream is the stored size: from position 1000 to 1528 it is 528.
    record.dataSize = data.TellP() - before;
  }
  if (error == LSOK) {
    // The properties go out in plain form, ahead of the encrypted table. Then come the table's
    // plain size, its encrypted size, the encrypted table and the file data.
    WriteHeader(out, properties, propertyCount);
    QOStrStream table;
    WriteTable(table);
    QOStrStream encoded;
    encryption->EncodeBlock(encoded, table.Data(), table.DataSize());
    PutU32(out, table.DataSize());
    PutU32(out, encoded.DataSize());
    if (encoded.DataSize() > 0) out.Write(encoded.Data(), encoded.DataSize());
    if (data.DataSize() > 0) out.Write(data.Data(), data.DataSize());
  } else {
    out.SetFailed(error);
  }
  Release();
  if (error != LSOK) return error;
  return out.Failed() ? (out.GetError() != LSOK ? out.GetError() : LSUnknownError) : LSOK;
}
