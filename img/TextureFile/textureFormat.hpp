#pragma once
// The texture file format (".paa", ".pac"): a 16-bit format code, tagged
// blocks with summary data, a palette and the chain of mipmap levels from
// the largest down, each behind a small header, ended by six zero bytes.
// All values are little-endian. Palette files (".pac") carry no code.

#include <cstdint>

namespace TextureFile {

// Format codes.
constexpr uint16_t PacCodeARGB1555 = 0x1555;
constexpr uint16_t PacCodeARGB4444 = 0x4444;
constexpr uint16_t PacCodeAI88 = 0x8080;
constexpr uint16_t PacCodeDXT1 = 0xFF01;
constexpr uint16_t PacCodeDXT5 = 0xFF05;
// The code of block compression 1-5 (DXT1-DXT5).
constexpr uint16_t PacCodeDxtNumber(int32_t number) { return uint16_t(0xFF00 + number); }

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

// Palette entries that stand for "transparent" (the magenta key; the second
// form comes from files whose key was stored in another byte order).
constexpr uint32_t PaletteTransparentKey = 0x00FF00FF;
constexpr uint32_t PaletteTransparentKeyAlt = 0x0000FFFF;

} // namespace TextureFile
