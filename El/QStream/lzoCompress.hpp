#pragma once
// LZO1X: compression through liblzo2's LZO1X-999 compressor, decompression by
// our own decoder, which reads its input one byte at a time (from a byte
// source, or straight from memory) because the compressed size is not stored
// beside the data.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "El/QStream/ssCompress.hpp"

// Results of the decoder: 0 is success, every failure is negative.
enum LzoDecodeResult : int32_t {
  LzoDecodeOk = 0,
  LzoDecodeInputOverrun = -4,    // the input ended before the end marker
  LzoDecodeOutputOverrun = -5,   // an item would write beyond the expected size
  LzoDecodeLookBehind = -6,      // a match refers before the start of the destination
};

// Decodes one LZO1X stream from the source into dst, stopping after its end
// marker (the source is left just after it). Never writes at or past
// dst + expected. produced receives the number of bytes written, also on
// failure; a stream may produce fewer bytes than expected and still succeed,
// so callers that need the exact size compare produced with it.
int32_t LzoStreamDecode(CodecByteSource &in, void *dst, size_t expected, size_t &produced);
// The same from a memory block; consumed (when given) receives the number of
// input bytes read.
int32_t LzoDecode(const void *src, size_t srcSize, void *dst, size_t expected, size_t &produced,
                  size_t *consumed = nullptr);
// Passes over one stream in a memory block without writing anything: the
// result, produced and consumed are those LzoDecode gives for it.
int32_t LzoSkip(const void *src, size_t srcSize, size_t expected, size_t &produced,
                size_t *consumed = nullptr);

// Whether liblzo2 initialises for the version we were built with and this
// platform's type sizes. Checked once; later calls answer the same.
bool LzoLibraryReady();

// The most bytes LZO1X-999 writes for n input bytes.
constexpr size_t LzoCompressBound(size_t n) { return n + n / 16 + 67; }

// Effort levels of the LZO1X-999 compressor, 1 (fastest) to 9. Level 8 is
// the library's plain LZO1X-999; lower levels look for fewer matches, so the
// output is somewhat larger and still decodes to the same bytes.
constexpr int LzoLevelFastest = 1;
constexpr int LzoLevelDefault = 8;
constexpr int LzoLevelMost = 9;

// Compresses n bytes with LZO1X-999 at the given level into out (replacing
// its contents); the result ends with the end marker and has no length
// field. False (out empty) for a level outside 1-9, or when the library does
// not initialise or the compressor fails.
bool LzoCompress(const void *src, size_t n, std::vector<uint8_t> &out, int level = LzoLevelDefault);

// The compressed bytes in room for the worst case that is never filled in
// beforehand: of a large room only the pages the compressor wrote are taken
// from the system. A result kept for a while (an array compressed ahead of
// its turn) then holds about its own size, not the worst case of its input,
// and nothing is copied to trim it.
struct LzoPacked {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
};
// LzoCompress into such room: the same bytes.
bool LzoCompress(const void *src, size_t n, LzoPacked &out, int level = LzoLevelDefault);
