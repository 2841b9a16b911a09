// The engine's texture file reader over arbitrary bytes. The first byte
// chooses the name's extension (".paa" or ".pac"); the rest is the file.
// Every level that Init reports is read into memory sized for its record,
// in the stored format and in the formats the reader converts to; the
// sanitizers catch any write past that memory.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "lib/Engine/pacReader.hpp"

namespace {

void ReadInto(ITextureSource &source, PacLevelMem mip, int level, int32_t dFormat) {
  mip._dFormat = uint8_t(dFormat);
  const int32_t bytes = PacLevelSize(dFormat, mip._w, mip._h);
  const bool convertsDxt = PacFormatIsDxt(mip._sFormat) && !PacFormatIsDxt(dFormat);
  // A DXT conversion reads _pitch as the source's bytes per texel row.
  mip._pitch = int16_t(convertsDxt ? PacLevelSize(mip._sFormat, mip._w, 1) : PacLevelSize(dFormat, mip._w, 1));
  if (bytes <= 0 || mip._h <= 0) return;
  std::vector<uint8_t> memory(static_cast<size_t>(bytes));
  (void)source.GetMipmapData(memory.data(), mip, level);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const char *name = (data[0] & 1) ? "fuzz.pac" : "fuzz.paa";
  auto *stream = new QIStrStream(data + 1, uint32_t(size - 1));
  std::unique_ptr<TextureSourcePacMem> source(CreatePacMemSource(stream, name));
  PacLevelMem levels[16];
  for (PacLevelMem &l : levels) l.Reset();
  if (!source->Init(levels, 16)) return 0;
  for (int i = 0; i < source->GetMipmapCount(); ++i) {
    const PacLevelMem &mip = levels[i];
    // Levels of millions of texels only make the run slow.
    if (int64_t(mip._w) * mip._h > (1 << 20)) continue;
    ReadInto(*source, mip, i, mip._sFormat);
    ReadInto(*source, mip, i, PacARGB1555);
    ReadInto(*source, mip, i, PacARGB4444);
    ReadInto(*source, mip, i, PacARGB8888);
    ReadInto(*source, mip, i, PacRGB565);
  }
  PacLevelMem wrong = levels[0];
  wrong._w = int16_t(wrong._w / 2);
  ReadInto(*source, wrong, 0, wrong._sFormat);
  return 0;
}
