#pragma once
// Palettes of P8 textures: building one by median cut, ordering it, and
// mapping pixels to its indices; and the alpha preparation of DXT1 levels.

#include <cstdint>

#include "img/zolvatex/picture.hpp"

namespace zolvatex {

// Builds the palette of a picture with pixels (alpha ignored): its colours
// when there are few enough, else a median cut of them. A pixel with alpha
// below 193 makes the picture transparent: then at most 255 colours are
// kept and the key 0xFF00FF is appended. Colours are stored opaque
// (0xFF000000 | RGB), the key as PaletteTransparentKey; the count is the
// number of entries, the rest of the 256 entries are 0.
void BuildPalette(Picture &picture);

// The message SortPalette prints when an index lies outside the palette.
constexpr const char *PaletteColourErrorMessage = "Pallete color error.\n";

// Orders the palette by R + G + B, largest first (equal sums by the 24-bit
// value, larger first), merges equal neighbours and renumbers the index
// plane. Entries 0x0000FFFF become the key 0x00FF00FF first. When the index
// plane holds an index outside the palette, prints PaletteColourErrorMessage
// on standard error and returns false: the caller fails this picture only.
bool SortPalette(Picture &picture);

// Makes the picture straight-alpha and fills its index plane from the
// palette: pixels with alpha 48 or more take the entry of the same 32-bit
// value, else the nearest by squared RGB distance (never the key); the
// others take the key, or the entry nearest to it when there is none.
void MapToPalette(Picture &picture);

// For the DXT1 writer: a copy whose alpha is 0 or 255 when some pixel has
// alpha below 240 (else a plain copy). Each 8x8 tile gets a threshold that
// keeps about (sum of alpha) / 256 of its pixels opaque.
Picture PrepareDxt1Alpha(const Picture &picture);

} // namespace zolvatex
