#pragma once
// The bank writer: turns a folder tree into one bank (see qbank.hpp for the
// layout) in one of three forms: stored (files copied as they are), packed
// (files LZSS-packed unless their extension is listed) or with encrypted
// files and an encrypted table. CreateBank adds the repack decision (a bank
// as new as every source file is left alone) and the trailer: a mode byte
// and the SHA-1 of the bank, hashed while the bank is written.
//
// A source file that cannot be read, or that gives another number of bytes
// than its table record says, fails the write: the output stream is marked
// failed and CreateBank leaves an earlier bank as it was.

#include <cstdint>

#include "El/QStream/dataSignatures.hpp"
#include "El/QStream/qbank.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

// One collected file; the first six fields are the entry header in file
// order.
struct BankFileRecord {
  RString name;             // relative to the packed folder, '\'-separated
  uint32_t method = 0;      // 0, "Cprs" or "Encr" once written
  uint32_t unpackedSize = 0;
  uint32_t offset = 0;      // always 0
  uint32_t timeStamp = 0;   // last write, seconds since 1970 (low 32 bits)
  uint32_t dataSize = 0;    // file size, then the stored size once written
  int32_t order = 0;        // the order-file line that named it, or 0
};

// Writes the name with its terminator and the five 32-bit fields.
void WriteBankEntryHeader(const BankFileRecord &record, QOStream &out);
// Reads the same layout, the name cut at 255 characters.
void ReadBankEntryHeaderShort(QIStream &in, BankFileRecord &record);

class IBankChecker {
public:
  virtual ~IBankChecker() = default;
  // Keeps what was written so far outside the hash and starts it anew; the
  // mode byte of the trailer becomes mode.
  virtual void RestartHash(int mode) = 0;
};

// A file output stream that hashes every byte it flushes, in file order.
class QOFStreamChecked : public QOFStream, public IBankChecker {
public:
  QOFStreamChecked() = default;

  void MakeRoom(int32_t capacity) override;
  void RestartHash(int mode) override;
  // The bytes are hashed as they go: none is written again.
  bool CanRewrite() const override { return false; }

  int GetMode() const { return _mode; }
  // Flushes (hashing the buffered bytes) and gives the hash; later writes
  // are not hashed.
  bool FinishHash(DataSignatureBytes &hash);

private:
  SHA1Hasher _hasher;
  uint8_t _mode = 0;
  bool _hashing = true;
};

class BankPacker {
public:
  // Source of the line of the empty-folder assertion.
  static constexpr const char *SourceFile = "packFiles";
  static constexpr int EmptyFolderAssertLine = 171;

  BankPacker();

  // Collects the files below folder; with an order file only those some line
  // names remain, ordered by line; exclude patterns drop files.
  void Collect(const char *folder, const char *orderFile, const char *const *excludePatterns,
               int patternCount);
  // Writes the collected records as a bank (stored or packed form); false
  // (and the stream marked failed) when a source or the stream failed.
  [[nodiscard]] bool WriteBank(QOStream &out, const char *folder, bool pack,
                               const char *const *storedExtensions, const BankProperty *properties,
                               int propertyCount, IBankChecker *checker);

  // Collects, decides and writes bankFile with its trailer. 0 on success or
  // when the bank is up to date; 12 when the hash could not be obtained (the
  // bank is written); otherwise the LSError of the failing source or output,
  // and the earlier bank is left as it was. The spare flag is not used.
  [[nodiscard]] int CreateBank(const char *bankFile, const char *folder, bool pack, bool spare,
                               const char *orderFile, const char *const *storedExtensions,
                               const BankProperty *properties, int propertyCount,
                               const char *const *excludePatterns, int patternCount);
  // Collects and writes a bank into any stream, without decision, hash or
  // trailer. LSOK, or the failure's code (the stream is then marked failed).
  [[nodiscard]] LSError WriteBankTo(QOStream &out, const char *folder, bool pack, bool spare,
                                    const char *orderFile, const char *const *storedExtensions,
                                    const BankProperty *properties, int propertyCount,
                                    const char *const *excludePatterns, int patternCount);
  // Collects (no order file) and writes a bank with encrypted files (those
  // whose extension is listed, all without a list) and an encrypted table.
  // The properties must name the encryption ("encryption") for a reader.
  [[nodiscard]] LSError WriteEncryptedBank(QOStream &out, const char *folder, IBankEncryption *encryption,
                                           const BankProperty *properties, int propertyCount,
                                           const char *const *excludePatterns, int patternCount,
                                           const char *const *encryptedExtensions);

  const AutoArray<BankFileRecord> &GetFiles() const { return _files; }
  uint32_t GetNewestTime() const { return _newestTime; }
  uint32_t GetTotalSize() const { return _totalSize; }

private:
  void ScanFolder(const char *folder, const char *relative);
  void ReadOrderFile(const char *path);
  void RemoveExcluded(const char *const *patterns, int count);
  void Sort(bool ordered);
  void WriteHeader(QOStream &out, const BankProperty *properties, int count);
  void WriteTable(QOStream &out);
  void Release();

  AutoArray<BankFileRecord> _files;
  uint32_t _newestTime = 0;
  uint32_t _totalSize = 0;
};
