// The sound readers over arbitrary bytes in memory: the first byte chooses
// the WAVE (0), packed (1) or Ogg Vorbis (2) reader; every opened sound is
// read whole, clipped and looped.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "El/SoundFile/soundFile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  uint8_t kind = data[0] % 3;
  ++data;
  --size;
  Ref<FileBufferMemory> buffer = new FileBufferMemory(static_cast<int32_t>(size));
  if (size > 0) std::memcpy(buffer->GetWritableData(), data, size);
  QIStreamDataSource in;
  in.AttachSource(buffer);

  Ref<WaveStream> sound;
  if (kind == 0) sound = ReadWaveFile(in, "fuzz.wav");
  else if (kind == 1) sound = ReadPackedSound(in);
  else sound = ReadOggFile(in);
  if (!sound) return 0;

  WaveFormat format;
  sound->GetFormat(format);
  uint32_t total = std::min<uint32_t>(sound->GetSize(), 1u << 20);
  std::vector<char> out(total + 64);
  sound->GetData(out.data(), 0, static_cast<int>(total));
  sound->RequestData(0, 0, static_cast<int>(total));
  sound->GetDataClipped(out.data(), -8, 64);
  sound->GetDataLooped(out.data(), static_cast<int>(total) + 6, 64);
  sound->RequestDataLooped(0, static_cast<int>(total) / 2, 64);
  sound->IsLong(true);
  return 0;
}
