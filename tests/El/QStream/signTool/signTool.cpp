// Test-only signing tool (never installed): writes key files and signature
// files from an RSA private key, the way an outside signing tool would.
//
//   signTool key  <key source> <key name> <out.zqkey>
//   signTool sign <key source> <key name> <signed file> <out.zqsign>
//
// key source: "der:<path>" (a PKCS#1 RSAPrivateKey in DER form) or
// "seed:<number>:<bits>" (a key generated from a fixed seed, so that calls
// with the same source give the same key).
#include <gmp.h>
#include <nettle/knuth-lfib.h>
#include <nettle/rsa.h>
#include <nettle/sha1.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "El/QStream/dataSignatures.hpp"
#include "El/QStream/qstream.hpp"

namespace {

struct KeyPair {
  rsa_public_key pub;
  rsa_private_key priv;
  KeyPair() {
    rsa_public_key_init(&pub);
    rsa_private_key_init(&priv);
  }
  ~KeyPair() {
    rsa_public_key_clear(&pub);
    rsa_private_key_clear(&priv);
  }
};

std::string ReadHostFile(const std::string &path, bool &ok) {
  std::ifstream in(path, std::ios::binary);
  ok = bool(in);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool LoadKey(const std::string &source, KeyPair &pair) {
  if (source.rfind("der:", 0) == 0) {
    bool ok = false;
    std::string der = ReadHostFile(source.substr(4), ok);
    return ok && rsa_keypair_from_der(&pair.pub, &pair.priv, 0, der.size(),
                                      reinterpret_cast<const uint8_t *>(der.data()));
  }
  if (source.rfind("seed:", 0) == 0) {
    unsigned seed = 0, bits = 0;
    if (std::sscanf(source.c_str() + 5, "%u:%u", &seed, &bits) != 2) return false;
    knuth_lfib_ctx random;
    knuth_lfib_init(&random, seed);
    mpz_set_ui(pair.pub.e, 65537);
    return rsa_generate_keypair(&pair.pub, &pair.priv, &random,
                                reinterpret_cast<nettle_random_func *>(&knuth_lfib_random), nullptr,
                                nullptr, bits, 0);
  }
  return false;
}

// Little-endian bytes of value, padded to size.
std::vector<uint8_t> LittleEndian(const mpz_t value, size_t size) {
  std::vector<uint8_t> bytes(size, 0);
  size_t count = 0;
  mpz_export(bytes.data(), &count, -1, 1, 0, 0, value);
  return bytes;
}

// The public-key blob of the provider layer.
DataSignatureBytes PublicKeyBlob(const rsa_public_key &pub) {
  size_t bits = (mpz_sizeinbase(pub.n, 2) + 7) / 8 * 8;
  std::vector<uint8_t> blob = {0x06, 0x02, 0x00, 0x00, 0x00, 0xA4, 0x00, 0x00, 'R', 'S', 'A', '1'};
  uint32_t fields[2] = {static_cast<uint32_t>(bits), static_cast<uint32_t>(mpz_get_ui(pub.e))};
  const uint8_t *raw = reinterpret_cast<const uint8_t *>(fields);
  blob.insert(blob.end(), raw, raw + sizeof(fields));
  std::vector<uint8_t> modulus = LittleEndian(pub.n, bits / 8);
  blob.insert(blob.end(), modulus.begin(), modulus.end());
  DataSignatureBytes out;
  out.Resize(static_cast<int>(blob.size()));
  std::memcpy(out.Data(), blob.data(), blob.size());
  return out;
}

template <class Record>
bool Save(Record &record, const char *path) {
  QOFStream out(path);
  SerializeBinStream f(&out);
  record.SerializeBin(f);
  out.Close();
  return !out.Failed();
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: signTool key|sign <key source> <key name> ...\n");
    return 2;
  }
  std::string mode = argv[1];
  KeyPair pair;
  if (!LoadKey(argv[2], pair)) {
    std::fprintf(stderr, "cannot load key %s\n", argv[2]);
    return 1;
  }
  if (mode == "key" && argc == 5) {
    DataSignatureKey key;
    key.name = RString(argv[3]);
    key.key = PublicKeyBlob(pair.pub);
    return Save(key, argv[4]) ? 0 : 1;
  }
  if (mode == "sign" && argc == 6) {
    bool ok = false;
    std::string data = ReadHostFile(argv[4], ok);
    if (!ok) return 1;
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, data.size(), reinterpret_cast<const uint8_t *>(data.data()));
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&context, sizeof digest, digest);
    mpz_t s;
    mpz_init(s);
    if (!rsa_sha1_sign_digest(&pair.priv, digest, s)) return 1;
    DataSignature signature;
    signature.name = RString(argv[3]);
    signature.key = PublicKeyBlob(pair.pub);
    size_t size = (mpz_sizeinbase(pair.pub.n, 2) + 7) / 8;
    std::vector<uint8_t> bytes = LittleEndian(s, size);
    mpz_clear(s);
    signature.signature.Resize(static_cast<int>(bytes.size()));
    std::memcpy(signature.signature.Data(), bytes.data(), bytes.size());
    return Save(signature, argv[5]) ? 0 : 1;
  }
  std::fprintf(stderr, "bad arguments\n");
  return 2;
}
