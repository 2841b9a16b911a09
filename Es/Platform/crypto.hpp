#pragma once
// The cryptographic provider calls the data-signature code makes: a
// verify-only context, SHA-1 hashes, import of an RSA public key and
// verification of a PKCS#1 v1.5 signature of a SHA-1 hash. SHA-1 and RSA come
// from nettle and GMP. Every call answers true or false as the provider
// would and keeps the reason in the thread's last error.
//
// Signatures protect data files against damage and mix-ups, not against an
// attacker who can replace both a file and its signature key list.
#include <cstdint>

namespace Platform {

using CryptProvider = uintptr_t;
using CryptHash = uintptr_t;
using CryptKey = uintptr_t;

enum : uint32_t {
  CryptProvRsaFull = 1,              // PROV_RSA_FULL
  CryptVerifyContext = 0xF0000000u,  // CRYPT_VERIFYCONTEXT
  CryptNewKeyset = 0x00000008u,      // CRYPT_NEWKEYSET
  CryptAlgSha1 = 0x00008004u,        // CALG_SHA1
  CryptHashValueParam = 2,           // HP_HASHVAL
  CryptSha1Size = 20,
};

// Error codes the calls leave as the last error.
enum : uint32_t {
  CryptErrorBadHash = 0x80090002u,     // NTE_BAD_HASH
  CryptErrorBadKey = 0x80090003u,      // NTE_BAD_KEY
  CryptErrorBadSignature = 0x80090006u,// NTE_BAD_SIGNATURE
  CryptErrorBadFlags = 0x80090009u,    // NTE_BAD_FLAGS
  CryptErrorBadType = 0x8009000Au,     // NTE_BAD_TYPE
  CryptErrorBadAlgorithm = 0x80090008u,// NTE_BAD_ALGID
  CryptErrorBadHashState = 0x8009000Cu,// NTE_BAD_HASH_STATE
  CryptErrorBadKeyset = 0x80090016u,   // NTE_BAD_KEYSET
  CryptErrorMoreData = 234,            // ERROR_MORE_DATA
};

// Only a verify-only context of the full RSA provider type is available.
bool CryptAcquireContextA(CryptProvider *provider, const char *container, const char *providerName,
                          uint32_t providerType, uint32_t flags);
bool CryptReleaseContext(CryptProvider provider, uint32_t flags);
// Only SHA-1 without a key.
bool CryptCreateHash(CryptProvider provider, uint32_t algorithm, CryptKey key, uint32_t flags,
                     CryptHash *hash);
bool CryptHashData(CryptHash hash, const uint8_t *data, uint32_t length, uint32_t flags);
// HP_HASHVAL: with data null, length receives the size; otherwise the value
// (the hash is finished and takes no more data).
bool CryptGetHashParam(CryptHash hash, uint32_t parameter, uint8_t *data, uint32_t *length,
                       uint32_t flags);
// HP_HASHVAL: sets the 20-byte value of a hash that is to be verified.
bool CryptSetHashParam(CryptHash hash, uint32_t parameter, const uint8_t *data, uint32_t flags);
bool CryptDestroyHash(CryptHash hash);
// Accepts only a public-key blob: BLOBHEADER {type 6, version 2, reserved 0,
// algorithm RSA key exchange or signature}, RSAPUBKEY {"RSA1", bit length,
// public exponent}, then bit length / 8 bytes of modulus, little-endian.
bool CryptImportKey(CryptProvider provider, const uint8_t *data, uint32_t length, CryptKey importKey,
                    uint32_t flags, CryptKey *key);
bool CryptDestroyKey(CryptKey key);
// The signature has the modulus's length and is stored little-endian; it is
// checked as PKCS#1 v1.5 over the SHA-1 DigestInfo. 1 only for a valid one.
int32_t CryptVerifySignatureA(CryptHash hash, const uint8_t *signature, uint32_t length, CryptKey key,
                              const char *description, uint32_t flags);

// ---- test switch ----------------------------------------------------------
// Makes every call of one kind fail (None: no failures), so that callers'
// failure paths can be exercised.
enum class CryptCall : uint8_t {
  None,
  AcquireContext,
  CreateHash,
  HashData,
  GetHashParam,
  SetHashParam,
  ImportKey,
  VerifySignature,
};
void SetCryptFailure(CryptCall call);

} // namespace Platform
