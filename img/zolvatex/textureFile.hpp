#pragma once
// The texture file format (".paa", ".pac"): a 16-bit format code, tagged
// blocks with summary data, a palette and the chain of mipmap levels from
// the largest down, each behind a small header, ended by six zero bytes.
// All values are little-endian.

#include <array>
#include <cstdint>

#include "img/zolvatex/dxtCompress.hpp"
#include "img/zolvatex/picture.hpp"
#include "img/zolvatex/textureHints.hpp"

class QIStream;
class QOStream;

namespace zolvatex {

// Format codes; palette files carry none.
constexpr uint16_t PacCodeARGB1555 = 0x1555;
constexpr uint16_t PacCodeARGB4444 = 0x4444;
constexpr uint16_t PacCodeAI88 = 0x8080;
constexpr uint16_t PacCodeDXT1 = 0xFF01;
constexpr uint16_t PacCodeDXT5 = 0xFF05;
constexpr uint16_t PacCodeDXT(DxtKind kind) { return uint16_t(0xFF00 + int32_t(kind)); }

// A tag name as the 32-bit value written little-endian: "AVGC" appears in the
// file as "CGVA".
constexpr uint32_t PacTagName(const char (&name)[5]) {
  return (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) |
         (uint32_t(uint8_t(name[2])) << 8) | uint32_t(uint8_t(name[3]));
}
constexpr uint32_t PacTagMarker = PacTagName("TAGG");
constexpr uint32_t PacTagAVGC = PacTagName("AVGC");
constexpr uint32_t PacTagMAXC = PacTagName("MAXC");
constexpr uint32_t PacTagFLAG = PacTagName("FLAG");
constexpr uint32_t PacTagSWIZ = PacTagName("SWIZ");
constexpr uint32_t PacTagPROC = PacTagName("PROC");
constexpr uint32_t PacTagOFFS = PacTagName("OFFS");

// FLAG values: alpha blending, alpha test (transparent or opaque only).
constexpr uint32_t PacFlagAlphaBlend = 1;
constexpr uint32_t PacFlagAlphaTest = 2;

// Palette levels begin with this pair of 16-bit values.
constexpr uint16_t PacPaletteMarker1 = 1234;
constexpr uint16_t PacPaletteMarker2 = 8765;
// Level width bit: the DXT data is LZO-compressed.
constexpr uint16_t PacLzoWidthFlag = 0x8000;

constexpr int32_t PacOffsetCount = 16; // entries of the OFFS block
constexpr int32_t PacMaxLevels = 13;   // levels 0..12 at most are written

// ---- writers ----
// Each writes a whole file for the picture and returns 0, or -1 on failure
// (the caller drops the output then). The picture is left at the smallest
// level written.
int32_t WriteTextureARGB1555(Picture &picture, QOStream &out, const TextureHints &hints);
int32_t WriteTextureARGB4444(Picture &picture, QOStream &out, const TextureHints &hints);
int32_t WriteTextureAI88(Picture &picture, QOStream &out, const TextureHints &hints);
int32_t WriteTextureDXT1(Picture &picture, QOStream &out, const TextureHints &hints);
int32_t WriteTextureDXT2to5(Picture &picture, QOStream &out, const TextureHints &hints, DxtKind kind);
int32_t WriteTextureP8(Picture &picture, QOStream &out, const TextureHints &hints);

// Chooses the writer from the hints and the picture (reducing the picture
// to the hints' size limit first) and writes the file.
int32_t SelectTextureWriter(Picture &picture, QOStream &out, const TextureHints &hints, bool isPaa);

// ---- readers ----
// A file with a format code, up to the wanted level: 0 when that level was
// decoded into the picture, 1 when the levels ended before it, -1 on
// failure (unknown code, palette above 256 entries, data that ends early or
// does not decode). Every size is checked against the data before use.
int32_t ReadTextureFile(Picture &picture, QIStream &in, int32_t level);
// Files without a code, read from the start of the stream: ".paa" holds
// ARGB4444 levels (-1 only when no level decodes; 1 when fewer levels than
// wanted decoded), ".pac" palette index levels (the picture keeps the index
// plane and the palette).
int32_t ReadLegacyPaa(Picture &picture, QIStream &in, int32_t level);
int32_t ReadLegacyPac(Picture &picture, QIStream &in, int32_t level);

} // namespace zolvatex
