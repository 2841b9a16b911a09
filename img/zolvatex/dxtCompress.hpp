#pragma once
// DXT (S3 texture compression) block encoders and decoders.
//
// The colour encoder searches endpoints exhaustively under a weighted error
// metric: a candidate on the weighted line through black and the mean colour,
// then every pair of the block's distinct RGB565 values, then a refinement
// that moves each endpoint component one step outward. The bytes it produces
// depend only on the pixels and the metric.

#include <cstddef>
#include <cstdint>

namespace zolvatex {

// Weights of the red, green and blue differences in the block error
// (squared after weighting).
struct DxtErrorMetric {
  int32_t wR;
  int32_t wG;
  int32_t wB;
};
// The three metrics a texture's hints can choose.
constexpr DxtErrorMetric DxtMetricEye{5, 9, 2};
constexpr DxtErrorMetric DxtMetricDistance{5, 5, 5};
constexpr DxtErrorMetric DxtMetricDistanceXY{5, 5, 0};

// The DXT1 colour block of 16 ARGB pixels (row by row, pixel 0 top left).
// Without fullColour (DXT1) pixels with alpha below 128 are transparent and
// take index 3 of a three-colour block; with fullColour (the colour half of
// DXT2-DXT5) alpha is ignored. Writes 8 bytes; returns the block error.
uint32_t EncodeColourBlock(const uint32_t pixels[16], bool fullColour, const DxtErrorMetric &metric,
                           uint8_t out[8]);

// DXT2/3 alpha: four 16-bit rows, pixel k of a row in bits 4k..4k+3, alpha >> 4.
void EncodeExplicitAlpha(const uint32_t pixels[16], uint8_t out[8]);
// DXT4/5 alpha: two 8-bit endpoints and 16 three-bit indices.
void EncodeInterpolatedAlpha(const uint32_t pixels[16], uint8_t out[8]);

// Decoders of one block into 16 ARGB pixels. The colour decoder sets the
// whole pixel (index 3 of a three-colour block has alpha 0, else 255); the
// alpha decoders replace only the alpha of the pixels given.
void DecodeColourBlock(const uint8_t in[8], uint32_t pixels[16]);
void DecodeExplicitAlpha(const uint8_t in[8], uint32_t pixels[16]);
void DecodeInterpolatedAlpha(const uint8_t in[8], uint32_t pixels[16]);

// The stored block formats: DXT1 is 8 bytes per block, DXT2-DXT5 16 bytes
// (8 bytes of alpha, then a colour block).
enum class DxtKind : int32_t { DXT1 = 1, DXT2 = 2, DXT3 = 3, DXT4 = 4, DXT5 = 5 };
constexpr size_t DxtBlockBytes(DxtKind kind) { return kind == DxtKind::DXT1 ? 8 : 16; }
// Bytes of a whole level; both sides must be multiples of 4.
constexpr size_t DxtLevelBytes(DxtKind kind, int32_t width, int32_t height) {
  return size_t(width / 4) * size_t(height / 4) * DxtBlockBytes(kind);
}

// Whole levels: blocks left to right, then top to bottom. Both return false
// when a side is not a positive multiple of 4 (nothing is written then).
// The encoder reads width x height ARGB pixels and writes DxtLevelBytes;
// the decoder does the reverse. The encoder shares the rows of blocks of a
// large level among up to SetDxtLevelThreads threads (the calling one and
// helper threads it starts once and keeps); the bytes are the same on any
// number. While one level uses the helpers, another runs on its calling
// thread alone.
bool EncodeDxtLevel(DxtKind kind, const uint32_t *pixels, int32_t width, int32_t height,
                    const DxtErrorMetric &metric, uint8_t *out);
bool DecodeDxtLevel(DxtKind kind, const uint8_t *data, int32_t width, int32_t height, uint32_t *pixels);
// How many threads a level may be encoded on (1, the calling thread alone,
// until a program sets more; values below 1 count as 1).
void SetDxtLevelThreads(int32_t threads);

namespace dxtdetail {
// The parts of the colour search, exposed for tests and measurements.

// Turns the vector error sums on or off (they are used only where the
// processor has them); returns the previous setting. Results are the same
// either way.
bool EnableSimd(bool on);

// t(d) = sign(d) x ((|d| + 1) / 3): d / 3 rounded to nearest.
constexpr int32_t Third(int32_t d) { return d >= 0 ? (d + 1) / 3 : -((-d + 1) / 3); }

// The palette of a colour block with endpoints c0, c1 (four colours when
// c0 > c1, else three colours and a transparent fourth).
void ColourPalette(uint16_t c0, uint16_t c1, uint32_t palette[4]);

// The weighted error of 16 pixels against the block that endpoints c0, c1
// make (in their mode), each pixel at its nearest palette entry; pixels with
// the counted flag false are skipped.
uint64_t BlockError(const uint32_t pixels[16], const bool counted[16], uint16_t c0, uint16_t c1,
                    const DxtErrorMetric &metric);

// The starting candidate of the search for the given pixels, in the order of
// its mode (c0 <= c1 when some pixel is transparent, else c0 >= c1).
void CandidateEndpoints(const uint32_t pixels[16], bool fullColour, const DxtErrorMetric &metric,
                        uint16_t &c0, uint16_t &c1);

// ArgbToRgb565 of sixteen colours as the search makes them (eight at a time
// where the vector code is on).
void Rgb565Of16(const uint32_t colours[16], uint16_t out[16]);
} // namespace dxtdetail

} // namespace zolvatex
