/*
 * Tests the signature-checking calls with a real RSA key, made with nettle and GMP independently
 * of the code under test. TestKey builds the key blob and a matching signature once, and Key
 * shares them between tests. The CryptoTest fixture holds a provider for each test, and its Import
 * and Verify helpers create and destroy their own keys and hashes within it. The tests then damage
 * single bytes or lengths and expect a refusal. The last test stands outside the fixture because
 * it acquires contexts itself.
 */
#include "Es/Platform/crypto.hpp"

#include <gmp.h>
#include <nettle/knuth-lfib.h>
#include <nettle/rsa.h>
#include <nettle/sha1.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace Platform;

// A 512-bit key from a fixed seed, its public-key blob and a signature of
// the SHA-1 of "abc" in the provider's byte order.
struct TestKey {
  std::vector<uint8_t> blob;
  std::vector<uint8_t> signature;

  TestKey() {
    rsa_public_key pub;
    rsa_private_key priv;
    rsa_public_key_init(&pub);
    rsa_private_key_init(&priv);
    knuth_lfib_ctx random;
    // The fixed seed makes the same key on each run, so a failure can be repeated.
    knuth_lfib_init(&random, 7);
    // Must be set before the key pair is made: with the last argument 0, nettle uses the exponent
    // already in the public key.
    mpz_set_ui(pub.e, 65537);
    rsa_generate_keypair(&pub, &priv, &random, reinterpret_cast<nettle_random_func *>(&knuth_lfib_random),
                         nullptr, nullptr, 512, 0);
    // The 20 header bytes, numbers low byte first: blob type 6, version 2, two reserved bytes,
    // algorithm 0x2400, the magic, bit length 0x200 (512) and exponent 0x10001 (65537). The 64
    // modulus bytes follow, making 84 in all.
    blob = {0x06, 0x02, 0x00, 0x00, 0x00, 0x24, 0x00, 0x00, 'R', 'S', 'A', '1', 0, 2, 0, 0, 1, 0, 1, 0};
    std::vector<uint8_t> modulus(64, 0);
    // Order -1 writes the least significant byte first, as the blob needs.
    mpz_export(modulus.data(), nullptr, -1, 1, 0, 0, pub.n);
    blob.insert(blob.end(), modulus.begin(), modulus.end());

    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, 3, reinterpret_cast<const uint8_t *>("abc"));
    sha1_digest(&context, sizeof digest, digest);
    mpz_t s;
    mpz_init(s);
    rsa_sha1_sign_digest(&priv, digest, s);
    // mpz_export writes no leading zero bytes. If the signature's top bytes are zero, the zeros
    // already here keep the length at 64, and with the low byte first they are in the right place
    // at the end.
    signature.assign(64, 0);
    mpz_export(signature.data(), nullptr, -1, 1, 0, 0, s);
    mpz_clear(s);
    rsa_public_key_clear(&pub);
    rsa_private_key_clear(&priv);
  }
};

// Key generation is slow, so the key is made on first use and kept for the rest of the run.
const TestKey &Key() {
  static const TestKey key;
  return key;
}

class CryptoTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(CryptAcquireContextA(&_provider, nullptr, nullptr, CryptProvRsaFull, CryptVerifyContext)); }
  void TearDown() override {
    // The failure switch is not tied to a provider, so it is cleared here to keep it from reaching
    // the release below or the next test.
    SetCryptFailure(CryptCall::None);
    EXPECT_TRUE(CryptReleaseContext(_provider, 0));
  }
  bool Import(const std::vector<uint8_t> &blob) {
    CryptKey key = 0;
    bool ok = CryptImportKey(_provider, blob.data(), static_cast<uint32_t>(blob.size()), 0, 0, &key);
    if (ok) CryptDestroyKey(key);
    return ok;
  }
  // Verifies a signature of the SHA-1 of "abc", hashed here or set as a value.
  int32_t Verify(const std::vector<uint8_t> &signature, bool setValue, const char *data = "abc") {
    CryptKey key = 0;
    // EXPECT is used because gtest's ASSERT macros work only in functions returning void.
    EXPECT_TRUE(CryptImportKey(_provider, Key().blob.data(), static_cast<uint32_t>(Key().blob.size()), 0, 0, &key));
    CryptHash hash = 0;
    EXPECT_TRUE(CryptCreateHash(_provider, CryptAlgSha1, 0, 0, &hash));
    if (setValue) {
      uint8_t digest[SHA1_DIGEST_SIZE];
      sha1_ctx context;
      sha1_init(&context);
      sha1_update(&context, std::strlen(data), reinterpret_cast<const uint8_t *>(data));
      sha1_digest(&context, sizeof digest, digest);
      // The call takes no length, so the buffer must hold a whole digest of the hash's algorithm,
      // 20 bytes for SHA-1.
      EXPECT_TRUE(CryptSetHashParam(hash, CryptHashValueParam, digest, 0));
    } else {
      EXPECT_TRUE(CryptHashData(hash, reinterpret_cast<const uint8_t *>(data), static_cast<uint32_t>(std::strlen(data)), 0));
    }
    int32_t result = CryptVerifySignatureA(hash, signature.data(), static_cast<uint32_t>(signature.size()), key, nullptr, 0);
    CryptDestroyHash(hash);
    CryptDestroyKey(key);
    return result;
  }

  CryptProvider _provider = 0;
};

TEST_F(CryptoTest, KeyImportAcceptsOnlyAPublicKeyBlob) {
  const std::vector<uint8_t> &good = Key().blob;
  // Copies the good blob with one byte replaced, so each refusal has a single cause.
  auto changed = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> blob = good;
    blob[at] = value;
    return blob;
  };
  struct Case {
    const char *what;
    std::vector<uint8_t> blob;
    bool accepted;
  };
  // Byte 5 is the second byte of the algorithm number, which turns 0x2400 into 0xA400.
  std::vector<uint8_t> exchange = changed(5, 0xA4);
  std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  // One byte less than the 20 bytes of headers.
  std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 19);
  // The bit length is in bytes 12 to 15. Setting byte 13 to 4 gives 0x400, or 1024 bits, which
  // needs 128 modulus bytes where 64 follow; setting byte 12 to 1 gives 513 bits, which is no
  // whole number of bytes.
  const Case cases[] = {
      {"signature key", good, true},
      {"key exchange key", exchange, true},
      {"private key blob type", changed(0, 0x07), false},
      {"other version", changed(1, 0x03), false},
      {"reserved bytes set", changed(2, 0x01), false},
      {"other algorithm", changed(5, 0x66), false},
      {"private key magic", changed(11, '2'), false},
      {"bit length beyond the blob", changed(13, 4), false},
      {"bit length not whole bytes", changed(12, 1), false},
      {"modulus cut short", shorter, false},
      {"extra byte", longer, false},
      {"shorter than the headers", headerOnly, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Import(c.blob), c.accepted);
  }
}

TEST_F(CryptoTest, VerifiesOnlyTheRightSignatureOfTheRightHash) {
  std::vector<uint8_t> good = Key().signature;
  EXPECT_EQ(Verify(good, false), 1);
  EXPECT_EQ(Verify(good, true), 1);
  EXPECT_EQ(Verify(good, true, "abd"), 0);
  std::vector<uint8_t> flipped = good;
  flipped[10] ^= 1;
  EXPECT_EQ(Verify(flipped, false), 0);
  // The same number with its high byte first must fail, which pins down the byte order callers
  // have to supply.
  std::vector<uint8_t> bigEndian(good.rbegin(), good.rend());
  EXPECT_EQ(Verify(bigEndian, false), 0);
  std::vector<uint8_t> shorter(good.begin(), good.end() - 1);
  EXPECT_EQ(Verify(shorter, false), 0);
}

TEST_F(CryptoTest, HashValueSizeFirstThenBytesAndNoDataAfterwards) {
  CryptHash hash = 0;
  ASSERT_TRUE(CryptCreateHash(_provider, CryptAlgSha1, 0, 0, &hash));
  EXPECT_TRUE(CryptHashData(hash, reinterpret_cast<const uint8_t *>("abc"), 3, 0));
  uint32_t size = 0;
  // A null buffer asks only for the size needed.
  ASSERT_TRUE(CryptGetHashParam(hash, CryptHashValueParam, nullptr, &size, 0));
  EXPECT_EQ(size, 20u);
  uint8_t value[20];
  // A separate variable, so that size still holds 20 for the call that should succeed.
  uint32_t small = 19;
  EXPECT_FALSE(CryptGetHashParam(hash, CryptHashValueParam, value, &small, 0));
  ASSERT_TRUE(CryptGetHashParam(hash, CryptHashValueParam, value, &size, 0));
  // First and last byte of the published SHA-1 of "abc".
  EXPECT_EQ(value[0], 0xa9);
  EXPECT_EQ(value[19], 0x9d);
  // Reading the value finishes the hash, so it takes no more data.
  EXPECT_FALSE(CryptHashData(hash, reinterpret_cast<const uint8_t *>("d"), 1, 0));
  EXPECT_TRUE(CryptDestroyHash(hash));
  EXPECT_FALSE(CryptCreateHash(_provider, 0x8003 /* MD5 */, 0, 0, &hash));
}

TEST(Crypto, OnlyVerifyOnlyContextsAndTheTestSwitch) {
  CryptProvider provider = 0;
  EXPECT_FALSE(CryptAcquireContextA(&provider, "container", nullptr, CryptProvRsaFull, 0));
  EXPECT_FALSE(CryptAcquireContextA(&provider, nullptr, nullptr, 24, CryptVerifyContext));
  // The arguments below are the ones the fixture acquires its provider with, so only the switch
  // can make the call fail.
  SetCryptFailure(CryptCall::AcquireContext);
  EXPECT_FALSE(CryptAcquireContextA(&provider, nullptr, nullptr, CryptProvRsaFull, CryptVerifyContext));
  SetCryptFailure(CryptCall::None);
  ASSERT_TRUE(CryptAcquireContextA(&provider, nullptr, nullptr, CryptProvRsaFull, CryptVerifyContext | CryptNewKeyset));
  EXPECT_TRUE(CryptReleaseContext(provider, 0));
}

} // namespace
