// A parameter block and a coded block from another player: the first byte
// gives the block's length (low 7 bits) and the sample size (top bit set: 8
// bits), the parameter block follows, then the coded block. Every codec kind
// is made from the block and decodes the coded block into a two-part region
// of 4000 samples between guard bytes that must stay untouched.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/NetTransport/openLPCCodec.hpp"
#include "lib/NetTransport/speexCodec.hpp"
#include "lib/NetTransport/vonCodec.hpp"

namespace {

constexpr size_t VoiceFuzzSamples = 4000;
constexpr size_t VoiceFuzzGuard = 64;
constexpr uint8_t VoiceFuzzFill = 0xA5;

void VoiceFuzzDecode(VoNCodec &codec, int32_t sampleBits, const std::vector<uint8_t> &coded, size_t split)
{
  size_t size = sampleBits == 8 ? 1 : 2;
  std::vector<uint8_t> memory(VoiceFuzzSamples * size + 3 * VoiceFuzzGuard, VoiceFuzzFill);
  uint8_t *first = memory.data() + VoiceFuzzGuard;
  uint8_t *second = first + split * size + VoiceFuzzGuard;
  SampleRegion region;
  region.data1 = first;
  region.count1 = int32_t(split);
  region.data2 = second;
  region.count2 = int32_t(VoiceFuzzSamples - split);
  // The coded block in a buffer of its own size, so a read past it is caught.
  uint8_t *in = static_cast<uint8_t *>(std::malloc(coded.size() + 1));
  if (!coded.empty()) std::memcpy(in, coded.data(), coded.size());
  for (int32_t wanted : {int32_t(VoiceFuzzSamples), 320, 0}) {
    int32_t samples = wanted, bytes = int32_t(coded.size());
    int32_t result = codec.Decode(region, samples, in, bytes);
    if (result != VoNCodecDone && result != VoNCodecNoRoom) std::abort();
    if (bytes < 0 || size_t(bytes) > coded.size() || samples < 0 || size_t(samples) > VoiceFuzzSamples) std::abort();
  }
  std::free(in);
  auto untouched = [](const uint8_t *from, size_t count) {
    for (size_t i = 0; i < count; ++i)
      if (from[i] != VoiceFuzzFill) return false;
    return true;
  };
  if (!untouched(memory.data(), VoiceFuzzGuard) || !untouched(first + split * size, VoiceFuzzGuard) ||
      !untouched(second + (VoiceFuzzSamples - split) * size, VoiceFuzzGuard))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size < 1) return 0;
  size_t length = data[0] & 0x7F;
  int32_t sampleBits = (data[0] & 0x80) ? 8 : 16;
  if (size < 1 + length) return 0;
  std::vector<uint8_t> params(data + 1, data + 1 + length);
  std::vector<uint8_t> coded(data + 1 + length, data + size);
  params.resize(length + 1);  // FromParams may look at the kind byte of an empty block
  size_t split = coded.empty() ? 1000 : 500 + coded[0] % 3000;
  const Ref<VoNCodec> codecs[] = {
    PCMCodec::FromParams(sampleBits, int32_t(length), params.data()),
    DPCMCodec::FromParams(sampleBits, int32_t(length), params.data()),
    OpenLPCCodec::FromParams(sampleBits, int32_t(length), params.data()),
    SpeexCodec::FromParams(int32_t(length), params.data()),
  };
  for (size_t kind = 0; kind < 4; ++kind) {
    const Ref<VoNCodec> &codec = codecs[kind];
    if (codec.IsNull()) continue;
    VoNCodecInfo info;
    codec->GetInfo(info);
    VoiceFuzzDecode(*codec, kind == 3 ? 16 : sampleBits, coded, split);
  }
  return 0;
}
