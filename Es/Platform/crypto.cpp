/*
 * Backs a handle-based provider interface with heap objects: a handle is the object's address as
 * an integer, and a tag in the object's first member tells which kind it is. Data flows from a
 * provider, which must exist to create a hash or import a key, through hashing into the signature
 * check that joins a hash with a key. Hash and key objects keep no link to the provider, so they
 * stay usable after it is released. Failing calls leave their reason in the last error through
 * Fail or Refused.
 */
#include "Es/Platform/crypto.hpp"

#include <gmp.h>
#include <nettle/rsa.h>
#include <nettle/sha1.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "Es/Platform/errors.hpp"

namespace Platform {

namespace {

// Shared by all threads. Relaxed order is enough because no other data is published through it. No
// call passes None to Refused, so None lets each one through.
std::atomic<CryptCall> GFailingCall{CryptCall::None};

// True (and the last error set) when the test switch fails this call.
bool Refused(CryptCall call) {
  if (GFailingCall.load(std::memory_order_relaxed) != call) return false;
  SetLastError(ErrorGenFailure);
  return true;
}

// Returns false so that a caller can set the error and leave in one statement; in
// CryptVerifySignatureA that false becomes 0.
bool Fail(uint32_t code) {
  SetLastError(code);
  return false;
}

struct ProviderObject {
  static constexpr uint32_t Tag = 0x50525631; // "PRV1"
  uint32_t tag = Tag;
};

// The value holds a digest only once finished is set, by FinishHash or by CryptSetHashParam; until
// then the running state is in context.
struct HashObject {
  static constexpr uint32_t Tag = 0x48534831; // "HSH1"
  uint32_t tag = Tag;
  sha1_ctx context;
  uint8_t value[SHA1_DIGEST_SIZE] = {};
  bool finished = false; // the value is fixed: no more data
};

// Owns the GMP numbers inside key. Copying is deleted because two copies would share the same
// number storage and both would clear it.
struct KeyObject {
  static constexpr uint32_t Tag = 0x4B455931; // "KEY1"
  uint32_t tag = Tag;
  rsa_public_key key;
  // Nettle derives its own size from the value of the modulus, which comes out smaller when the
  // top bytes are zero; signature lengths are compared with this one.
  uint32_t bytes = 0; // modulus length of the blob
  KeyObject() { rsa_public_key_init(&key); }
  ~KeyObject() { rsa_public_key_clear(&key); }
  KeyObject(const KeyObject &) = delete;
  KeyObject &operator=(const KeyObject &) = delete;
};

// Gives null for a zero handle or one of another kind: a hash handle passed as a key carries
// 0x48534831, not 0x4B455931. The tag is read through the handle, so a nonzero handle must be the
// address of a live object.
template <class Object>
Object *FromHandle(uintptr_t handle) {
  auto *object = reinterpret_cast<Object *>(handle);
  if (!object || object->tag != Object::Tag) return nullptr;
  return object;
}

// sha1_digest also resets the context, so a second run would replace the value with the digest of
// no data. The flag lets a value be read first and verified later.
void FinishHash(HashObject &hash) {
  if (hash.finished) return;
  sha1_digest(&hash.context, sizeof hash.value, hash.value);
  hash.finished = true;
}

// Copies because p need not be aligned. The bytes are taken in host order, little-endian on x86-64
// as in the blob: 52 53 41 31 gives 0x31415352.
uint32_t ReadU32(const uint8_t *p) {
  uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}

constexpr uint8_t PublicKeyBlob = 0x06;
constexpr uint8_t CurrentBlobVersion = 2;
constexpr uint32_t CalgRsaKeyExchange = 0x0000A400;
constexpr uint32_t CalgRsaSignature = 0x00002400;
constexpr uint32_t RsaPublicMagic = 0x31415352; // "RSA1"
constexpr uint32_t BlobHeaderSize = 8 + 12;

} // namespace

void SetCryptFailure(CryptCall call) { GFailingCall.store(call, std::memory_order_relaxed); }

bool CryptAcquireContextA(CryptProvider *provider, const char *container, const char *providerName,
                          uint32_t providerType, uint32_t flags) {
  if (!provider) return Fail(ErrorInvalidParameter);
  *provider = 0;
  // Comes after the output is zeroed, so a forced failure also leaves the caller with a zero
  // handle.
  if (Refused(CryptCall::AcquireContext)) return false;
  if (providerType != CryptProvRsaFull) return Fail(CryptErrorBadType);
  // Only verify-only contexts exist here: no key container is ever kept.
  if (!(flags & CryptVerifyContext) || (flags & ~(CryptVerifyContext | CryptNewKeyset)) != 0)
    return Fail(CryptErrorBadFlags);
  if (container && *container) return Fail(CryptErrorBadKeyset);
  *provider = reinterpret_cast<CryptProvider>(new ProviderObject());
  return true;
}

bool CryptReleaseContext(CryptProvider provider, uint32_t flags) {
  ProviderObject *object = FromHandle<ProviderObject>(provider);
  if (!object) return Fail(ErrorInvalidHandle);
  object->tag = 0;
  delete object;
  return true;
}

bool CryptCreateHash(CryptProvider provider, uint32_t algorithm, CryptKey key, uint32_t flags,
                     CryptHash *hash) {
  if (!hash) return Fail(ErrorInvalidParameter);
  *hash = 0;
  if (Refused(CryptCall::CreateHash)) return false;
  if (!FromHandle<ProviderObject>(provider)) return Fail(ErrorInvalidHandle);
  if (algorithm != CryptAlgSha1) return Fail(CryptErrorBadAlgorithm);
  if (key != 0 || flags != 0) return Fail(CryptErrorBadFlags);
  auto *object = new HashObject();
  sha1_init(&object->context);
  *hash = reinterpret_cast<CryptHash>(object);
  return true;
}

bool CryptHashData(CryptHash hash, const uint8_t *data, uint32_t length, uint32_t flags) {
  if (Refused(CryptCall::HashData)) return false;
  HashObject *object = FromHandle<HashObject>(hash);
  if (!object) return Fail(ErrorInvalidHandle);
  if (object->finished) return Fail(CryptErrorBadHashState);
  if (length > 0 && !data) return Fail(ErrorInvalidParameter);
  if (length > 0) sha1_update(&object->context, length, data);
  return true;
}

bool CryptGetHashParam(CryptHash hash, uint32_t parameter, uint8_t *data, uint32_t *length,
                       uint32_t flags) {
  if (Refused(CryptCall::GetHashParam)) return false;
  HashObject *object = FromHandle<HashObject>(hash);
  if (!object) return Fail(ErrorInvalidHandle);
  if (parameter != CryptHashValueParam || !length) return Fail(ErrorInvalidParameter);
  // The size query and the short-buffer case both return before FinishHash, so the hash can still
  // take data after them.
  if (!data) {
    *length = CryptSha1Size;
    return true;
  }
  if (*length < CryptSha1Size) {
    *length = CryptSha1Size;
    return Fail(CryptErrorMoreData);
  }
  FinishHash(*object);
  std::memcpy(data, object->value, CryptSha1Size);
  *length = CryptSha1Size;
  return true;
}

bool CryptSetHashParam(CryptHash hash, uint32_t parameter, const uint8_t *data, uint32_t flags) {
  if (Refused(CryptCall::SetHashParam)) return false;
  HashObject *object = FromHandle<HashObject>(hash);
  if (!object) return Fail(ErrorInvalidHandle);
  if (parameter != CryptHashValueParam || !data) return Fail(ErrorInvalidParameter);
  // Replaces whatever was hashed or set before. Setting finished keeps FinishHash from overwriting
  // this value with the digest of the context.
  std::memcpy(object->value, data, CryptSha1Size);
  object->finished = true;
  return true;
}

bool CryptDestroyHash(CryptHash hash) {
  HashObject *object = FromHandle<HashObject>(hash);
  if (!object) return Fail(ErrorInvalidHandle);
  object->tag = 0;
  delete object;
  return true;
}

bool CryptImportKey(CryptProvider provider, const uint8_t *data, uint32_t length, CryptKey importKey,
                    uint32_t flags, CryptKey *key) {
  if (!key) return Fail(ErrorInvalidParameter);
  *key = 0;
  if (Refused(CryptCall::ImportKey)) return false;
  if (!FromHandle<ProviderObject>(provider)) return Fail(ErrorInvalidHandle);
  // Must precede the field reads below, which reach up to byte 19 of the blob.
  if (!data || length < BlobHeaderSize) return Fail(CryptErrorBadKey);
  uint32_t algorithm = ReadU32(data + 4);
  if (data[0] != PublicKeyBlob || data[1] != CurrentBlobVersion || data[2] != 0 || data[3] != 0 ||
      (algorithm != CalgRsaKeyExchange && algorithm != CalgRsaSignature))
    return Fail(CryptErrorBadType);
  uint32_t magic = ReadU32(data + 8);
  uint32_t bits = ReadU32(data + 12);
  uint32_t exponent = ReadU32(data + 16);
  if (magic != RsaPublicMagic || bits == 0 || bits % 8 != 0 || exponent == 0)
    return Fail(CryptErrorBadKey);
  uint32_t modulusBytes = bits / 8;
  // For 1024 bits the modulus takes 128 bytes, so the blob must be exactly 148 long. The
  // subtraction cannot wrap, as length was found to be at least 20.
  if (length - BlobHeaderSize != modulusBytes) return Fail(CryptErrorBadKey);

  auto *object = new KeyObject();
  // The blob holds the modulus least significant byte first.
  mpz_import(object->key.n, modulusBytes, -1, 1, 0, 0, data + BlobHeaderSize);
  mpz_set_ui(object->key.e, exponent);
  object->bytes = modulusBytes;
  // Computes the size nettle needs for verification and refuses a modulus too small for PKCS#1.
  // The object has not been handed out yet, so it is freed here and the caller's key stays 0.
  if (!rsa_public_key_prepare(&object->key)) {
    delete object;
    return Fail(CryptErrorBadKey);
  }
  *key = reinterpret_cast<CryptKey>(object);
  return true;
}

bool CryptDestroyKey(CryptKey key) {
  KeyObject *object = FromHandle<KeyObject>(key);
  if (!object) return Fail(ErrorInvalidHandle);
  object->tag = 0;
  delete object;
  return true;
}

int32_t CryptVerifySignatureA(CryptHash hash, const uint8_t *signature, uint32_t length, CryptKey key,
                              const char *description, uint32_t flags) {
  if (Refused(CryptCall::VerifySignature)) return 0;
  HashObject *hashObject = FromHandle<HashObject>(hash);
  KeyObject *keyObject = FromHandle<KeyObject>(key);
  if (!hashObject || !keyObject) return Fail(ErrorInvalidHandle);
  if (!signature || length != keyObject->bytes) return Fail(CryptErrorBadSignature);
  // Verifying fixes the hash even when the signature turns out wrong: no more data can be added,
  // but the same hash can be checked against another signature or key.
  FinishHash(*hashObject);
  mpz_t value;
  mpz_init(value);
  // Stored least significant byte first.
  mpz_import(value, length, -1, 1, 0, 0, signature);
  int valid = rsa_sha1_verify_digest(&keyObject->key, hashObject->value, value);
  mpz_clear(value);
  if (!valid) return Fail(CryptErrorBadSignature);
  return 1;
}

} // namespace Platform
