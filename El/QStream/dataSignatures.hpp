#pragma once
// Data signatures: SHA-1 hashes of data files, signatures of those hashes by
// the holder of a key, and the check of a loaded bank against the hash in its
// own trailer. All cryptography goes through the provider layer
// (Es/Platform/crypto.hpp).
//
// This is an integrity check of data files (damage, mix-ups, files from
// another set), not a security boundary: the key list a program accepts is
// itself plain data.
//
// Key file (".zqkey"): key name (zero-terminated), 32-bit key length, the
// key (a public-key blob). Signature file ("<signed file>.<any>.zqsign"): the
// same, then a 32-bit signature length and the signature. No magic, no
// version; both are read and written with SerializeBinStream.

#include <cstdint>

#include "El/QStream/serializeBin.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Platform/crypto.hpp"
#include "Es/Strings/rString.hpp"

// A SHA-1 hash value (20 bytes) or any owned byte block of a signature file.
using DataSignatureBytes = AutoArray<char>;

// A verify-only context of the full RSA provider; retried once with "new
// keyset" when the first attempt reports a bad keyset.
bool AcquireCryptContext(Platform::CryptProvider &provider);

class DataSignatureKey {
public:
  RString name;
  DataSignatureBytes key;

  // Reads a key file; false when it is missing, short, or a byte count
  // exceeds the bytes the file still holds.
  [[nodiscard]] bool Load(const char *path);
  // Reads or writes the fields (loading checks every byte count against
  // what is left before allocating).
  void SerializeBin(SerializeBinStream &f);
  // Names equal (case-sensitive) and the same key bytes.
  bool Equals(const DataSignatureKey &other) const;
};

class DataSignature : public DataSignatureKey {
public:
  DataSignatureBytes signature;

  [[nodiscard]] bool Load(const char *path);
  void SerializeBin(SerializeBinStream &f);
};

// Reads or writes one byte block: a 32-bit count and the bytes. Loading a
// count beyond the bytes left sets LSStructure on f and leaves bytes empty.
void TransferSignatureBytes(SerializeBinStream &f, DataSignatureBytes &bytes);

class DataSignatures {
public:
  // The SHA-1 of the whole file.
  [[nodiscard]] static bool GetHash(DataSignatureBytes &hash, const char *path);
  // True only when the provider confirms the signature of the 20-byte hash.
  [[nodiscard]] static bool VerifySignature(const DataSignatureBytes &hash, const DataSignature &signature);
  // A signature file of the path ("<name>.*.zqsign" in its folder, in
  // listing order) made with one of the keys; the first one found is used.
  // Keys without key data match nothing.
  [[nodiscard]] static bool FindSignature(DataSignature &signature, const char *path,
                                          const DataSignatureKey *keys, int count);
};

// SHA-1 of bytes added piece by piece. A failed step is logged once and
// stops the hashing; GetHash then answers false.
class SHA1Hasher {
public:
  SHA1Hasher();
  ~SHA1Hasher();
  SHA1Hasher(const SHA1Hasher &) = delete;
  SHA1Hasher &operator=(const SHA1Hasher &) = delete;

  // Starts a new hash (nothing without a context).
  void Reset();
  void Add(const void *data, uint32_t length);
  // The value (20 bytes); the hash takes no more data afterwards.
  bool GetHash(DataSignatureBytes &out);
  bool IsOk() const { return _ok; }

private:
  Platform::CryptProvider _provider = 0;
  Platform::CryptHash _hash = 0;
  bool _ok = false;
};

class QIStream;

// One progressive check of a loaded bank (by its index in GFileBanks)
// against the hash in its trailer. Drive Process until it answers true, then
// Finish. A bank unloaded or replaced meanwhile ends the check as a success.
class BankHashCheck {
public:
  explicit BankHashCheck(int bankIndex);
  ~BankHashCheck();
  BankHashCheck(const BankHashCheck &) = delete;
  BankHashCheck &operator=(const BankHashCheck &) = delete;

  // One step; true when nothing remains to hash.
  bool Process();
  // Whether the bank matches its trailer.
  bool Finish();

  // The bank's side (QFBank::GetHashRanges, QFBank::HashRanges).
  void AddRange(uint32_t begin, uint32_t end);
  // Hashes the current range as far as the stream has data ready: false
  // when the caller is to come back (not ready, or the range is finished),
  // true when nothing is left or hashing failed.
  bool HashStep(QIStream &in);

private:
  struct Range {
    uint32_t begin;
    uint32_t end;
  };

  Platform::CryptProvider _provider = 0;
  Platform::CryptHash _hash = 0;
  bool _ok = false;
  bool _done = false;
  RString _prefix;
  int _bankIndex = 0;
  AutoArray<Range> _ranges;
  int _currentRange = -1;
  uint32_t _position = 0;
};
