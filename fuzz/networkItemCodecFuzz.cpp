// Received item bytes through every reader under every compression code,
// and arbitrary floats and vectors (NaN, infinities, huge values) through
// every packer and back. The first byte picks the reader, the second the
// code; the rest is the received block, read until a read fails. The
// packers take the first bytes as float bit patterns.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Network/networkMessageRaw.hpp"

namespace {

bool ReadOneItem(NetworkMessageRaw &raw, int reader, int32_t code) {
  switch (reader) {
  case 0: { bool v; return raw.ReadBool(v, code); }
  case 1: { int32_t v; return raw.ReadInt(v, code); }
  case 2: { int64_t v; return raw.ReadInt64(v, code); }
  case 3: { float v; return raw.ReadFloat(v, code); }
  case 4: { RString v; return raw.ReadString(v, code); }
  case 5: { Time v; return raw.ReadTime(v, code); }
  case 6: { Vector3P v; return raw.ReadVector(v, code); }
  case 7: { Matrix3P v; return raw.ReadMatrix(v, code); }
  case 8: { NetworkId v; return raw.ReadNetworkId(v, code); }
  case 9: { NetworkMatrixRaw v; return raw.ReadMatrixRaw(v, code); }
  case 10: { NetworkRecord16 v; return raw.ReadRecord16(v, code); }
  case 11: { LocalizedString v; return raw.ReadLocalizedString(v, code); }
  default: { uint32_t v; return raw.ReadUnsignedGroups(v); }
  }
}

void PackEverything(FuzzBytes &in) {
  const float f = in.AnyFloat();
  for (int32_t code = 0; code <= 12; ++code) {
    NetworkMessageRaw raw;
    if (!raw.WriteFloat(f, code)) continue;
    NetworkMessageRaw back(raw.GetBuffer().Data(), raw.GetSize());
    float v = 0;
    if (!back.ReadFloat(v, code)) std::abort();
  }
  const Vector3P v(in.AnyFloat(), in.AnyFloat(), in.AnyFloat());
  UnpackDirection(PackDirection(v));
  UnpackPosition(PackPosition(v));
  Matrix3P m;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) m.Set(r, c) = in.AnyFloat();
  uint8_t bytes[10];
  PackOrientation(m, bytes);
  UnpackOrientation(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  return FuzzWithQuietFrame(0, [&] {
    const int reader = data[0] % 13;
    const int32_t code = data[1] % 14;
    NetworkMessageRaw raw(data + 2, int(size - 2));
    while (raw.GetPos() < raw.GetSize()) {
      const int at = raw.GetPos();
      if (!ReadOneItem(raw, reader, code) || raw.GetPos() == at) break;
      if (raw.GetPos() > raw.GetSize()) std::abort();
    }
    FuzzBytes in(data, size);
    PackEverything(in);
  });
}
