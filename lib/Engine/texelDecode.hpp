#pragma once
// Reading single texels of a level as 32-bit ARGB colours, converting whole
// block-compressed levels to 16-bit formats, and packing 32-bit colours into
// the 16-bit layouts. The block decoding works on the 5/6/5 values and
// expands them with (c x 8424) >> 10 (6-bit: (c x 8290) >> 11).

#include <cstdint>

#include "lib/Engine/textureSource.hpp"

// The ARGB8888 colour of an RGB565 value, alpha 255.
uint32_t ExpandRGB565(uint16_t c);

// Texel (x, y) of a level held in mip._dFormat, rows of mip._w texels.
uint32_t GetPixel(const PacLevelMem &mip, const void *mem, int x, int y);
// The texel nearest to (u, v) in 0..1, clamped to the level.
uint32_t SampleTexel(const PacLevelMem &mip, const void *mem, float u, float v);

// One texel of an 8-byte colour block; allowAlpha enables the one-bit-alpha
// mode (c1 >= c0).
uint32_t DecodeDXT1Block(const uint8_t *block, int x, int y, bool allowAlpha);
// The eight alpha values of an interpolated alpha block from a0 and a1.
void DxtInterpolatedAlpha(uint8_t a0, uint8_t a1, uint8_t out[8]);

// Whole levels: blocks left to right, top to bottom; dst rows are width
// texels apart. Only texels inside width x height are written.
void ConvertDXT1ToARGB1555(uint16_t *dst, const uint8_t *blocks, int width, int height);
void ConvertDXT3ToARGB4444(uint16_t *dst, const uint8_t *blocks, int width, int height);
void ConvertDXT5ToARGB4444(uint16_t *dst, const uint8_t *blocks, int width, int height);

// An ARGB8888 colour in a 16-bit format (AI88, RGB565, ARGB1555, ARGB4444);
// other formats log "Unknown format" and give 0.
uint16_t ConvertARGB8888To16(uint32_t color, int32_t format);

// Fills the whole level (rows mip._pitch bytes apart, packed when 0) with one
// colour in mip._dFormat: the 16-bit formats through the converters above,
// ARGB8888 as is, DXT1 as blocks of the colour whose transparent texels grow
// as alpha falls. Other formats log "Unsupported fill format" and fail.
bool FillLevel(void *mem, const PacLevelMem &mip, uint32_t argb);
// Blends two RGB565 or ARGB1555 levels of the same format and size (w x h
// packed texels of first) into dst by f in 0..1 (0 gives first).
bool InterpolateLevels(void *dst, const void *first, const PacLevelMem &firstMip, const void *second,
                       const PacLevelMem &secondMip, float f);
