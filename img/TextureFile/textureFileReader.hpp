#pragma once
// Reading the parts of a texture file (textureFormat.hpp) from a stream:
// tags, palette, level headers and level data, and the palette index levels
// of the older palette files. Every size is checked against the data left
// in the stream before anything is allocated for it. Turning level data into
// pixels is the reader's business (the converter decodes it, the engine
// hands block data to the graphics card).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QIStream;

namespace TextureFile {

// Little-endian reads that never pass the end of the stream's data.
class TextureInput {
public:
  explicit TextureInput(QIStream &in) : _in(in) {}

  uint32_t Position() const;
  uint32_t Remaining() const;
  void Seek(uint32_t pos);
  bool Bytes(void *dst, uint32_t n);
  bool Skip(uint32_t n);
  bool U16(uint16_t &v);
  bool U24(uint32_t &v);
  bool U32(uint32_t &v);
  // size bytes of LZSS data (signed-byte checksum) from the current
  // position; the stream is left after the checksum. The size is checked
  // against what the remaining data could possibly expand to.
  bool Lzss(std::vector<uint8_t> &out, uint64_t size);

private:
  QIStream &_in;
};

// The summary data of the tagged blocks.
struct TextureTags {
  uint32_t average = 0;
  uint32_t maximum = 0xFFFFFFFF;
  std::string proc;
  bool hasSwizzle = false;
  uint8_t swizzle[4] = {0, 1, 2, 3};
};
// The tagged blocks; the first 4 bytes that are not the tag marker end them
// and are stepped back over. False when a block runs past the data.
bool ReadTextureTags(TextureInput &in, TextureTags &tags);

// The palette: its count (at most 256) and its entries, opaque except the
// transparent key. With entries null the palette is stepped over.
bool ReadTexturePalette(TextureInput &in, std::array<uint32_t, 256> *entries, int32_t &count);

// How the levels of a format code are stored.
enum class TextureLevelKind { Argb1555, Argb4444, Ai88, Dxt };
// The kind of a format code, with the block compression number (1-5) of
// the DXT codes; false for an unknown code.
bool TextureLevelKindOfCode(uint16_t code, TextureLevelKind &kind, int32_t &dxtNumber);

struct TextureLevelHeader {
  bool end = false;  // the zero width and height that end the chain
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t length = 0;
  bool lzo = false;  // DXT data compressed with LZO
};
// A level header; false when it runs past the data or a side is 0.
bool ReadTextureLevelHeader(TextureInput &in, TextureLevelKind kind, TextureLevelHeader &header);

// The level's data after its header, uncompressed: DXT blocks, or 2 bytes
// per pixel for the 16-bit kinds. With keep false the data is stepped over
// (16-bit levels are still decompressed to find their end). False for data
// that ends early or does not decompress to the level's size.
bool ReadTextureLevelData(TextureInput &in, TextureLevelKind kind, int32_t dxtNumber,
                          const TextureLevelHeader &header, bool keep, std::vector<uint8_t> &bytes);

// A palette index level of a palette file without a format code: with the
// palette marker, LZSS data of width x height bytes; without it, packet
// run-length data. end is set at the end of the chain.
bool ReadTextureIndexLevel(TextureInput &in, uint32_t &width, uint32_t &height, std::vector<uint8_t> &indices,
                           bool &end);

} // namespace TextureFile
