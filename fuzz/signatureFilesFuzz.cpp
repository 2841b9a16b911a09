// Key and signature files over arbitrary bytes, then the provider's key
// import and signature check with what was loaded.
#include <cstdint>
#include <cstring>

#include "El/QStream/dataSignatures.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  {
    QIStrStream in(data, static_cast<uint32_t>(size));
    SerializeBinStream f(&in);
    DataSignatureKey key;
    key.SerializeBin(f);
  }
  QIStrStream in(data, static_cast<uint32_t>(size));
  SerializeBinStream f(&in);
  DataSignature signature;
  signature.SerializeBin(f);
  if (in.Failed() || f.GetError() != 0) return 0;
  DataSignatureBytes hash;
  hash.Resize(20);
  std::memset(hash.Data(), 0x5c, 20);
  (void)DataSignatures::VerifySignature(hash, signature);
  return 0;
}
