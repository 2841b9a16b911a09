#pragma once
// Texture files (".paa", ".pac", img/TextureFile/textureFormat.hpp) written
// from pictures and read into them.

#include <array>
#include <cstdint>

#include "img/TextureFile/textureFormat.hpp"
#include "img/zolvatex/dxtCompress.hpp"
#include "img/zolvatex/picture.hpp"
#include "img/zolvatex/pictureResult.hpp"
#include "img/zolvatex/textureHints.hpp"

class QIStream;
class QOStream;

namespace zolvatex {

// The format's codes, tags and markers (img/TextureFile) under their names.
using namespace TextureFile;

constexpr uint16_t PacCodeDXT(DxtKind kind) { return PacCodeDxtNumber(int32_t(kind)); }

// The LZO effort level for DXT levels wider than 255. Measured on DXT1 and
// DXT5 blocks of photograph-like and smooth 512 and 1024 pictures: level 5
// packs within 1.5% of the library's default level at two to eight times its
// speed (the default spent most of a conversion's time packing the large
// levels). Any level decodes to the same blocks.
constexpr int DxtLzoLevel = 5;

// ---- writers ----
// Each writes a whole file for the picture; on failure the caller drops the
// output. The picture is left at the smallest level written.
PictureResult WriteTextureARGB1555(Picture &picture, QOStream &out, const TextureHints &hints);
PictureResult WriteTextureARGB4444(Picture &picture, QOStream &out, const TextureHints &hints);
PictureResult WriteTextureAI88(Picture &picture, QOStream &out, const TextureHints &hints);
PictureResult WriteTextureDXT1(Picture &picture, QOStream &out, const TextureHints &hints);
PictureResult WriteTextureDXT2to5(Picture &picture, QOStream &out, const TextureHints &hints, DxtKind kind);
PictureResult WriteTextureP8(Picture &picture, QOStream &out, const TextureHints &hints);

// Chooses the writer from the hints and the picture (reducing the picture
// to the hints' size limit first) and writes the file.
PictureResult SelectTextureWriter(Picture &picture, QOStream &out, const TextureHints &hints, bool isPaa);

// ---- readers ----
// A file with a format code, up to the wanted level: done when that level
// was decoded into the picture, NoSuchLevel when the levels ended before it,
// failed for an unknown code, a palette above 256 entries, data that ends
// early or does not decode. Every size is checked against the data before use.
PictureResult ReadTextureFile(Picture &picture, QIStream &in, int32_t level);
// Files without a code, read from the start of the stream: ".paa" holds
// ARGB4444 levels (failed only when no level decodes; NoSuchLevel when fewer
// levels than wanted decoded), ".pac" palette index levels (the picture keeps the index
// plane and the palette).
PictureResult ReadLegacyPaa(Picture &picture, QIStream &in, int32_t level);
PictureResult ReadLegacyPac(Picture &picture, QIStream &in, int32_t level);

} // namespace zolvatex
