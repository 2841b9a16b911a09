/*
 * Hashes data with SHA-1, checks signatures of such hashes and compares a loaded bank with the
 * hash in its trailer. For a single file, GetHash gives the value, FindSignature picks a signature
 * file by its key, and VerifySignature needs both results. BankHashCheck spreads its work over
 * many calls: its constructor collects byte ranges from the bank, Process passes the check to the
 * bank, whose stream is read in HashStep, and Finish compares the values. Hash and key objects
 * belong to a provider context and are destroyed before that context is released.
 */
#include "El/QStream/dataSignatures.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/qbank.hpp"
#include "El/QStream/qbankList.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/wildcard.hpp"

using namespace Platform;

namespace {
// Must stay a power of two, because HashStep rounds positions down with a bit mask.
constexpr uint32_t HashPieceSize = 4096;
constexpr int HashCheckPriority = 20000;
} // namespace

bool AcquireCryptContext(CryptProvider &provider) {
  if (CryptAcquireContextA(&provider, nullptr, nullptr, CryptProvRsaFull, CryptVerifyContext))
    return true;
  if (GetLastError() != CryptErrorBadKeyset) return false;
  return CryptAcquireContextA(&provider, nullptr, nullptr, CryptProvRsaFull,
                              CryptVerifyContext | CryptNewKeyset);
}

// ---- key and signature files ------------------------------------------------------

void TransferSignatureBytes(SerializeBinStream &f, DataSignatureBytes &bytes) {
  if (f.IsSaving()) {
    uint32_t count = static_cast<uint32_t>(bytes.Size());
    f.Transfer(count);
    f.TransferBinary(bytes.Data(), bytes.Size());
    return;
  }
  bytes.Clear();
  QIStream *in = f.GetLoadStream();
  uint32_t count = 0;
  f.Transfer(count);
  if (in->Failed() || in->AtEnd()) return;
  // The count comes from the file: never allocate more than it still holds.
  uint32_t size = in->DataSize();
  uint32_t position = in->TellG();
  // The comparison guards the subtraction, which would wrap to a huge number for a position past
  // the size and let any count through.
  uint32_t left = position < size ? size - position : 0;
  if (count > left) {
    f.SetError(LSStructure);
    return;
  }
  bytes.Resize(static_cast<int>(count));
  f.TransferBinary(bytes.Data(), static_cast<int32_t>(count));
}

void DataSignatureKey::SerializeBin(SerializeBinStream &f) {
  f.Transfer(name);
  TransferSignatureBytes(f, key);
}

void DataSignature::SerializeBin(SerializeBinStream &f) {
  DataSignatureKey::SerializeBin(f);
  // After a refused key length the bytes that follow are not a signature length, so reading stops
  // here.
  if (f.GetError() != 0) return;
  TransferSignatureBytes(f, signature);
}

namespace {
// SerializeBin is not virtual, so the template calls it on the exact record type; that is how
// loading a DataSignature also reads the signature block. The record is filled in place, and after
// a false result it may hold a name without its key.
template <class Record>
bool LoadRecord(Record &record, const char *path) {
  QIFStream in;
  in.Open(path);
  if (in.Failed()) return false;
  SerializeBinStream f(&in);
  record.SerializeBin(f);
  return !in.Failed() && f.GetError() == 0;
}
} // namespace

bool DataSignatureKey::Load(const char *path) { return LoadRecord(*this, path); }

bool DataSignature::Load(const char *path) { return LoadRecord(*this, path); }

bool DataSignatureKey::Equals(const DataSignatureKey &other) const {
  // The sizes are compared first, which keeps memcmp within both blocks. Two keys of the same name
  // without data count as equal here; FindSignature has to rule them out itself.
  return name == other.name && key.Size() == other.key.Size() &&
         (key.Size() == 0 || std::memcmp(key.Data(), other.key.Data(), key.Size()) == 0);
}

// ---- hashes and signatures -------------------------------------------------------

namespace {
// Reads the value of a finished hash (size first, then the bytes).
bool ReadHashValue(CryptHash hash, DataSignatureBytes &out) {
  // The first call passes no buffer and only learns the length, 20 for SHA-1, which sizes out for
  // the second call.
  uint32_t size = 0;
  if (!CryptGetHashParam(hash, CryptHashValueParam, nullptr, &size, 0)) return false;
  out.Resize(static_cast<int>(size));
  return CryptGetHashParam(hash, CryptHashValueParam, reinterpret_cast<uint8_t *>(out.Data()), &size, 0);
}
} // namespace

bool DataSignatures::GetHash(DataSignatureBytes &hash, const char *path) {
  CryptProvider provider = 0;
  if (!AcquireCryptContext(provider)) {
    LogDebugLine("AcquireContext failed");
    return false;
  }
  CryptHash hashObject = 0;
  bool ok = false;
  if (!CryptCreateHash(provider, CryptAlgSha1, 0, 0, &hashObject)) {
    LogDebugLine("CryptCreateHash failed");
  } else {
    QIFStream in;
    in.Open(path);
    bool hashed = true;
    char buffer[HashPieceSize];
    while (hashed && !in.Failed() && !in.AtEnd()) {
      int got = in.Read(buffer, HashPieceSize);
      if (got > 0)
        hashed = CryptHashData(hashObject, reinterpret_cast<uint8_t *>(buffer), static_cast<uint32_t>(got), 0);
    }
    // A stream that failed at its end still counts as read to the end. A failure before that gives
    // no hash, since the value would cover only part of the file.
    if (!hashed || (in.Failed() && !in.AtEnd())) {
      LogDebugLine("CryptHashData failed");
    } else if (!ReadHashValue(hashObject, hash)) {
      LogDebugLine("CryptGetHashParam failed");
    } else {
      ok = true;
    }
    CryptDestroyHash(hashObject);
  }
  CryptReleaseContext(provider, 0);
  return ok;
}

// The hash object is fed no file data: the finished value is planted with CryptSetHashParam and
// the signature is checked against it. That call takes no length, so the size must be tested
// before it, or a shorter block would be read past its end.
bool DataSignatures::VerifySignature(const DataSignatureBytes &hash, const DataSignature &signature) {
  CryptProvider provider = 0;
  if (!AcquireCryptContext(provider)) {
    LogDebugLine("AcquireContext failed");
    return false;
  }
  // Handles stay 0 until created and the chain stops at the first failure, so the clean-up frees
  // just what exists.
  bool result = false;
  CryptKey key = 0;
  CryptHash hashObject = 0;
  if (!CryptImportKey(provider, reinterpret_cast<const uint8_t *>(signature.key.Data()),
                      static_cast<uint32_t>(signature.key.Size()), 0, 0, &key)) {
    LogDebugLine("CryptImportKey failed");
  } else if (!CryptCreateHash(provider, CryptAlgSha1, 0, 0, &hashObject)) {
    LogDebugLine("CryptCreateHash failed");
  } else if (hash.Size() != CryptSha1Size ||
             !CryptSetHashParam(hashObject, CryptHashValueParam,
                                reinterpret_cast<const uint8_t *>(hash.Data()), 0)) {
    LogDebugLine("CryptSetHashParam failed");
  } else {
    result = CryptVerifySignatureA(hashObject, reinterpret_cast<const uint8_t *>(signature.signature.Data()),
                                   static_cast<uint32_t>(signature.signature.Size()), key, nullptr,
                                   0) == 1;
  }
  if (hashObject) CryptDestroyHash(hashObject);
  if (key) CryptDestroyKey(key);
  CryptReleaseContext(provider, 0);
  return result;
}

// Success means that a signature file carries one of the given keys; whether its signature fits
// the file is left to VerifySignature.
bool DataSignatures::FindSignature(DataSignature &signature, const char *path,
                                   const DataSignatureKey *keys, int count) {
  std::string full(path ? path : "");
  size_t slash = full.rfind('\\');
  // The folder keeps its trailing backslash, so that entry names can be appended directly:
  // "data\a.bin" gives the folder "data\" and the pattern "a.bin.*.zqsign".
  std::string folder = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
  std::string pattern = name + ".*.zqsign";

  std::vector<FolderEntry> entries;
  if (!ListFolder(folder, "*", entries)) return false;
  for (const FolderEntry &entry : entries) {
    if (!WildcardMatch(entry.name, pattern)) continue;
    DataSignature candidate;
    // An unreadable signature file is passed over and does not end the search.
    if (!candidate.Load((folder + entry.name).c_str())) continue;
    for (int i = 0; i < count; ++i) {
      // A key without data (a key file that could not be read) accepts
      // nothing, not even a signature file that carries no key data either.
      if (keys[i].key.Size() == 0) continue;
      if (candidate.Equals(keys[i])) {
        signature = candidate;
        return true;
      }
    }
  }
  return false;
}

// ---- SHA1Hasher ----------------------------------------------------------------

SHA1Hasher::SHA1Hasher() {
  if (!AcquireCryptContext(_provider)) {
    LogDebugLine("AcquireContext failed");
    _provider = 0;
    _ok = false;
    return;
  }
  Reset();
}

SHA1Hasher::~SHA1Hasher() {
  if (_hash) CryptDestroyHash(_hash);
  if (_provider) CryptReleaseContext(_provider, 0);
}

// Drops the old hash object, finished or not, and clears an earlier failure, so one context serves
// many hashes. If the constructor got no context, _ok stays false for good.
void SHA1Hasher::Reset() {
  if (!_provider) return;
  if (_hash) CryptDestroyHash(_hash);
  _hash = 0;
  _ok = true;
  if (!CryptCreateHash(_provider, CryptAlgSha1, 0, 0, &_hash)) {
    LogDebugLine("CryptCreateHash failed");
    _hash = 0;
    _ok = false;
  }
}

void SHA1Hasher::Add(const void *data, uint32_t length) {
  // Once a piece has failed, later ones are ignored too; otherwise GetHash would give a value with
  // a gap in it.
  if (!_ok) return;
  if (!CryptHashData(_hash, static_cast<const uint8_t *>(data), length, 0)) {
    LogDebugLine("CryptHashData failed");
    _ok = false;
  }
}

bool SHA1Hasher::GetHash(DataSignatureBytes &out) {
  if (!_ok) return false;
  if (!ReadHashValue(_hash, out)) {
    LogDebugLine("CryptGetHashParam failed");
    _ok = false;
  }
  return _ok;
}

// ---- BankHashCheck ---------------------------------------------------------------

BankHashCheck::BankHashCheck(int bankIndex) : _bankIndex(bankIndex) {
  if (!AcquireCryptContext(_provider)) {
    LogDebugLine("AcquireContext failed");
    _provider = 0;
  } else if (!CryptCreateHash(_provider, CryptAlgSha1, 0, 0, &_hash)) {
    LogDebugLine("CryptCreateHash failed");
    _hash = 0;
  } else {
    _ok = true;
  }
  // An index outside the bank list leaves nothing to check, and Process and Finish then both
  // answer true.
  if (bankIndex < 0 || bankIndex >= GFileBanks.Size()) {
    _done = true;
    return;
  }
  QFBank &bank = GFileBanks[bankIndex];
  bank.GetHashRanges(*this);
  // The index may later stand for another bank; the prefix kept here lets Process and Finish
  // notice that.
  _prefix = bank.GetPrefix();
}

BankHashCheck::~BankHashCheck() {
  if (_hash) CryptDestroyHash(_hash);
  if (_provider) CryptReleaseContext(_provider, 0);
}

// Ranges are hashed in the order they are added, as one continuous input, so a different order
// gives a different value.
void BankHashCheck::AddRange(uint32_t begin, uint32_t end) { _ranges.Add(Range{begin, end}); }

bool BankHashCheck::Process() {
  // A failed hash also answers true, which ends the caller's loop; Finish then reports the
  // failure.
  if (_done || !_ok) return true;
  if (_bankIndex < GFileBanks.Size() && GFileBanks[_bankIndex].GetPrefix() == _prefix)
    return GFileBanks[_bankIndex].HashRanges(*this);
  _done = true;
  return true;
}

bool BankHashCheck::HashStep(QIStream &in) {
  if (_currentRange < 0 || _position >= _ranges[_currentRange].end) {
    if (_currentRange + 1 >= _ranges.Size()) return true;
    ++_currentRange;
    // Reads start at a multiple of 4096 and the surplus is cut off below. For the range 5000 to
    // 9000 the first read is at 4096 and skips 904 bytes, hashing 3192; the second, at 8192,
    // hashes 808, which makes 4000 in all.
    _position = _ranges[_currentRange].begin & ~(HashPieceSize - 1);
  }
  const Range range = _ranges[_currentRange];
  char buffer[HashPieceSize];
  while (_position < range.end) {
    // _position has not moved yet, so the next call asks for this same piece again.
    if (!in.RequestRange(nullptr, nullptr, HashCheckPriority, _position, HashPieceSize)) return false;
    in.SeekG(_position);
    int got = in.Read(buffer, HashPieceSize);
    if (got <= 0) {
      // The range reaches past the file: nothing more to hash in it.
      _position = range.end;
      break;
    }
    uint32_t from = range.begin > _position ? range.begin - _position : 0;
    uint32_t to = std::min<uint32_t>(static_cast<uint32_t>(got), range.end - _position);
    if (to > from &&
        !CryptHashData(_hash, reinterpret_cast<const uint8_t *>(buffer) + from, to - from, 0)) {
      LogDebugLine("CryptHashData failed");
      _ok = false;
      return true;
    }
    _position += static_cast<uint32_t>(got);
  }
  return false;
}

bool BankHashCheck::Finish() {
  if (_done) return true;
  if (!_ok) return false;
  DataSignatureBytes value;
  if (!ReadHashValue(_hash, value)) {
    LogDebugLine("CryptGetHashParam failed");
    return false;
  }
  // The bank may have gone since the last Process call, so it is looked up again before its
  // trailer is read.
  if (_bankIndex >= GFileBanks.Size() || !(GFileBanks[_bankIndex].GetPrefix() == _prefix)) {
    _done = true;
    return true;
  }
  DataSignatureBytes trailer;
  if (!GFileBanks[_bankIndex].ReadTrailer(trailer)) return false;
  return trailer.Size() == value.Size() &&
         std::memcmp(trailer.Data(), value.Data(), static_cast<size_t>(value.Size())) == 0;
}
