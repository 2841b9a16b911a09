/*
 * Checks that texture files are opened, described and decoded as their bytes say, and that damaged
 * or mismatched ones are refused. A test builds a file with FileBuilder or a converter's writer
 * and opens it as a source; Init, or the factory's Create, then fills the level records with sizes
 * and positions. ReadLevel takes a copy of such a record, sets the target format and pitch, and
 * decodes into guarded memory. Records must therefore be filled before a level is read, and they
 * describe the file as it was at that moment. Log lines tell the reasons for a failure apart.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "El/QStream/lzoCompress.hpp"
#include "img/TextureFile/textureFileReader.hpp"
#include "lib/Engine/pacReader.hpp"
#include "lib/Engine/texelDecode.hpp"
#include "tests/lib/Engine/pacFixtures.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"

using namespace pactest;
using zolvatex::DxtKind;

namespace {

// The stored (uncompressed) bytes of every level, through the shared reader.
std::vector<Bytes> StoredLevels(const Bytes &file, int32_t &format) {
  QIStrStream stream(file.data(), uint32_t(file.size()));
  TextureFile::TextureInput in(stream);
  uint16_t code = 0;
  // The parts are read in file order: code, tags, palette, levels. Each read moves the stream on,
  // so none can be skipped even where its result is not used here.
  in.U16(code);
  TextureFile::TextureLevelKind kind;
  int32_t dxt = 0;
  // EXPECT rather than ASSERT, because the fatal form returns without a value and does not compile
  // in a function that returns one.
  EXPECT_TRUE(TextureFile::TextureLevelKindOfCode(code, kind, dxt));
  format = PacFormatFromCode(code);
  TextureFile::TextureTags tags;
  int32_t count = 0;
  EXPECT_TRUE(TextureFile::ReadTextureTags(in, tags));
  EXPECT_TRUE(TextureFile::ReadTexturePalette(in, nullptr, count));
  std::vector<Bytes> levels;
  for (;;) {
    TextureFile::TextureLevelHeader header;
    // Stops at the end marker or at the first header that cannot be read. A list cut short by an
    // error shows up in the caller as a wrong level count.
    if (!TextureFile::ReadTextureLevelHeader(in, kind, header) || header.end) break;
    Bytes data;
    if (!TextureFile::ReadTextureLevelData(in, kind, dxt, header, true, data)) break;
    levels.push_back(data);
  }
  return levels;
}

std::unique_ptr<TextureSourcePacMem> Source(const Bytes &file, const char *name) {
  auto *stream = new QIStrStream(file.data(), uint32_t(file.size()));
  return std::unique_ptr<TextureSourcePacMem>(CreatePacMemSource(stream, name));
}

// Reads a level into memory sized for the record, with guard bytes after it;
// false when the read failed. The guard must stay untouched.
bool ReadLevel(ITextureSource &source, PacLevelMem mip, int level, int32_t dFormat, int32_t pitch, size_t bytes,
               Bytes &out) {
  // mip is a copy, so the caller's record keeps its own target format and pitch.
  mip._dFormat = uint8_t(dFormat);
  mip._pitch = int16_t(pitch);
  std::vector<uint8_t> memory(bytes + 16, 0xCD);
  bool ok = source.GetMipmapData(memory.data(), mip, level);
  for (size_t i = bytes; i < memory.size(); ++i) EXPECT_EQ(memory[i], 0xCD) << "written past the level at " << i;
  out.assign(memory.begin(), memory.begin() + long(bytes));
  return ok;
}

} // namespace

TEST(PacReader, EveryWriterOutputReadsBack) {
  using zolvatex::Picture;
  struct Case {
    const char *name;
    Writer writer;
    int32_t w, h;
  };
  // Binds the DXT kind, so that a writer with four parameters fits the three-parameter Writer
  // type.
  auto dxt = [](DxtKind kind) {
    return [kind](Picture &p, QOStream &o, const zolvatex::TextureHints &h) {
      return zolvatex::WriteTextureDXT2to5(p, o, h, kind);
    };
  };
  const Case cases[] = {
      {"1555", zolvatex::WriteTextureARGB1555, 16, 8}, {"4444", zolvatex::WriteTextureARGB4444, 16, 8},
      {"AI88", zolvatex::WriteTextureAI88, 16, 8},     {"DXT1", zolvatex::WriteTextureDXT1, 16, 8},
      {"DXT3", dxt(DxtKind::DXT3), 16, 8},             {"DXT5", dxt(DxtKind::DXT5), 16, 8},
      {"DXT5 LZO", dxt(DxtKind::DXT5), 512, 256},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = WriteWith(c.writer, Pattern(c.w, c.h));
    ASSERT_FALSE(file.empty());
    int32_t format = 0;
    // The shared reader supplies the reference: the source must find the same number of levels
    // and, when asked for the stored format, return the same bytes.
    std::vector<Bytes> stored = StoredLevels(file, format);
    auto source = Source(file, "data\\t_co.paa");
    PacLevelMem levels[16];
    ASSERT_TRUE(source->Init(levels, 16));
    ASSERT_EQ(source->GetMipmapCount(), int(stored.size()));
    EXPECT_EQ(source->GetFormat(), format);
    for (int i = 0; i < source->GetMipmapCount(); ++i) {
      SCOPED_TRACE(i);
      const PacLevelMem &mip = levels[i];
      ASSERT_EQ(mip._w, c.w >> i);
      const int32_t rowBytes = PacLevelSize(format, mip._w, 1);
      Bytes got;
      ASSERT_TRUE(ReadLevel(*source, mip, i, format, rowBytes, stored[i].size(), got));
      EXPECT_EQ(got, stored[i]);
      // Relies on the DXT formats being numbered after the others. DXT1 is converted to ARGB1555,
      // whose single alpha bit matches what DXT1 can express, and DXT3 and DXT5 to ARGB4444.
      if (format >= PacDXT1) {
        // Converted to 16 bits: the texel decoder's conversion of the stored blocks.
        const int32_t to = format == PacDXT1 ? PacARGB1555 : PacARGB4444;
        std::vector<uint16_t> expected(size_t(mip._w) * mip._h);
        if (format == PacDXT1)
          ConvertDXT1ToARGB1555(expected.data(), stored[i].data(), mip._w, mip._h);
        else if (format == PacDXT3)
          ConvertDXT3ToARGB4444(expected.data(), stored[i].data(), mip._w, mip._h);
        else
          ConvertDXT5ToARGB4444(expected.data(), stored[i].data(), mip._w, mip._h);
        ASSERT_TRUE(ReadLevel(*source, mip, i, to, rowBytes, expected.size() * 2, got));
        EXPECT_EQ(std::memcmp(got.data(), expected.data(), got.size()), 0);
      }
    }
  }
}

TEST(PacReader, AI88ExpandsAndConverts) {
  // The high byte is alpha, the low byte grey. 0x80FF expands to 0x80FFFFFF with the grey in all
  // three colours; 0x4010 keeps the top four bits of each byte and becomes 0x4111.
  std::vector<uint16_t> texels = {0x80FF, 0x4010, 0x0000, 0xFF7F};
  FileBuilder f;
  f.U16(0x8080);
  f.Palette({});
  f.Level16(2, 2, texels);
  f.End();
  auto source = Source(f.b, "grey.paa");
  PacLevelMem levels[16];
  ASSERT_TRUE(source->Init(levels, 16));
  ASSERT_EQ(source->GetMipmapCount(), 1);
  Bytes got;
  ASSERT_TRUE(ReadLevel(*source, levels[0], 0, PacARGB8888, 8, 16, got));
  uint32_t first;
  std::memcpy(&first, got.data(), 4);
  EXPECT_EQ(first, 0x80FFFFFFu);
  ASSERT_TRUE(ReadLevel(*source, levels[0], 0, PacARGB4444, 4, 8, got));
  uint16_t t1;
  std::memcpy(&t1, got.data() + 2, 2);
  EXPECT_EQ(t1, 0x4111);
  // ARGB8888 needs rows of exactly 4 x width bytes.
  EXPECT_FALSE(ReadLevel(*source, levels[0], 0, PacARGB8888, 12, 24, got));
}

TEST(PacReader, FilesWithoutACode) {
  testsupport::DebugCapture log;
  // ".paa": ARGB4444 levels read from offset 0.
  FileBuilder paa;
  // The file begins with the palette count and has no format code before it, so the ending of the
  // name decides how its levels are read.
  paa.Palette({});
  paa.Level16(2, 2, {0xF00F, 0x0F0F, 0x00FF, 0x1234});
  paa.End();
  auto source = Source(paa.b, "old.paa");
  PacLevelMem levels[16];
  ASSERT_TRUE(source->Init(levels, 16));
  EXPECT_EQ(source->GetFormat(), PacARGB4444);
  EXPECT_TRUE(log.Has("No offsets for texture old.paa - conversion needed"));
  Bytes got;
  ASSERT_TRUE(ReadLevel(*source, levels[0], 0, PacARGB4444, 4, 8, got));
  EXPECT_EQ(got[6] | (got[7] << 8), 0x1234);

  // ".pac": palette indices, run-length coded or LZSS behind the marker.
  FileBuilder pac;
  pac.Palette({0x0000FF, 0xFF00FF, 0x00FF00});
  pac.U16(4), pac.U16(4), pac.U24(9);
  // 4 x index 0, then 1 2 1 0, then 8 x index 2.
  pac.b.insert(pac.b.end(), {0x83, 0x00, 0x03, 0x01, 0x02, 0x01, 0x00, 0x87, 0x02});
  const Bytes indices = {2, 2, 0, 0};
  Bytes packed = LzssEncodeBlock(indices.data(), indices.size(), LzssChecksum::SignedBytes);
  // The marker pair stands where a size would be; the real width and height follow it.
  pac.U16(1234), pac.U16(8765), pac.U16(2), pac.U16(2), pac.U24(uint32_t(packed.size()));
  pac.Append(packed);
  pac.End();
  source = Source(pac.b, "old.pac");
  ASSERT_TRUE(source->Init(levels, 16));
  EXPECT_EQ(source->GetFormat(), PacP8);
  ASSERT_EQ(source->GetMipmapCount(), 2);
  EXPECT_EQ(levels[1]._w, 2);
  EXPECT_TRUE(source->IsTransparent());
  log.Clear();
  ASSERT_TRUE(ReadLevel(*source, levels[0], 0, PacARGB1555, 8, 32, got));
  EXPECT_TRUE(log.Has("Obsolete palette format texture"));
  // Captures got by reference, so it also reads the level that is decoded into the same buffer
  // further down.
  auto texel = [&](int i) { return uint16_t(got[2 * i] | (got[2 * i + 1] << 8)); };
  EXPECT_EQ(texel(0), 0x801F); // blue, opaque
  // Index 1 is 0xFF00FF, the transparent key. Its texel has alpha 0 and the colour 80 20 20,
  // although this file carries no tag with an average colour.
  EXPECT_EQ(texel(4), (0x80 >> 3) << 10 | (0x20 >> 3) << 5 | (0x20 >> 3)); // the key: average colour, clear
  EXPECT_EQ(texel(5), 0x83E0);
  EXPECT_EQ(texel(15), 0x83E0);
  ASSERT_TRUE(ReadLevel(*source, levels[1], 1, PacRGB565, 4, 8, got));
  EXPECT_EQ(texel(0), 0x07E0);
  EXPECT_EQ(texel(1), 0x07E0);
  EXPECT_EQ(texel(2), 0x001F);
  EXPECT_FALSE(ReadLevel(*source, levels[1], 1, PacARGB4444, 4, 8, got));
  EXPECT_TRUE(log.Has("Bad destination format for P8 source 4"));
}

TEST(PacReader, OffsetsGiveTheLevelsWithoutReadingTheirHeaders) {
  FileBuilder f;
  f.U16(0x1555);
  // Where the levels start is known only after they are written, so the table begins as zeros and
  // is patched below. Three of its 16 slots get a value, and three levels are counted.
  size_t table = f.OffsetsTag();
  f.Palette({});
  size_t l0 = f.Level16(4, 4, std::vector<uint16_t>(16, 0x8001));
  size_t l1 = f.b.size();
  f.U16(0xFFFF), f.U16(0xFFFF), f.U24(0); // never read during Init
  size_t l2 = f.Level16(1, 1, {0x8002});
  f.End();
  f.PatchOffset(table, 0, uint32_t(l0));
  f.PatchOffset(table, 1, uint32_t(l1));
  f.PatchOffset(table, 2, uint32_t(l2));
  testsupport::DebugCapture log;
  auto source = Source(f.b, "o.paa");
  PacLevelMem levels[16];
  ASSERT_TRUE(source->Init(levels, 16));
  EXPECT_FALSE(log.Has("No offsets"));
  ASSERT_EQ(source->GetMipmapCount(), 3);
  // Width 2 is half of level 0's width of 4. The header at this level's offset says 0xFFFF, so the
  // size cannot have come from there.
  EXPECT_EQ(levels[1]._w, 2);
  EXPECT_EQ(levels[1]._start, int32_t(l1));
  EXPECT_EQ(levels[2]._w, 1);
  // The level whose header disagrees with its record fails without writing.
  Bytes got;
  EXPECT_FALSE(ReadLevel(*source, levels[1], 1, PacARGB1555, 4, 8, got));
  EXPECT_TRUE(log.Has("Size out of range"));
  // The failed read of level 1 must not disturb this one, which starts from its own offset.
  ASSERT_TRUE(ReadLevel(*source, levels[2], 2, PacARGB1555, 2, 2, got));
  EXPECT_EQ(got[0], 0x02);
}

TEST(PacReader, InitEdgeCases) {
  struct Case {
    const char *name;
    std::function<Bytes()> file;
    const char *fileName;
    bool initOk;
    int levels;
    const char *line;    // expected in the log (null: none)
    const char *notLine; // must not appear
  };
  // One block of 8 bytes is a whole 4 x 4 DXT1 level. The two variants differ only in the offsets
  // block, and that alone decides whether the warning is expected.
  auto dxt1File = [](bool offsets) {
    FileBuilder f;
    f.U16(0xFF01);
    size_t table = offsets ? f.OffsetsTag() : 0;
    f.Palette({});
    size_t at = f.LevelRaw(4, 4, Bytes(8, 0x11));
    f.End();
    if (offsets) f.PatchOffset(table, 0, uint32_t(at));
    return f.b;
  };
  const Case cases[] = {
      {"1 texel wide without OFFS",
       [] {
         FileBuilder f;
         f.U16(0x1555);
         f.Palette({});
         f.Level16(1, 4, std::vector<uint16_t>(4, 0));
         f.End();
         return f.b;
       },
       "n.paa", false, 0, "Extreme texture size (1x4)", nullptr},
      {"palette of 300", [] {
         FileBuilder f;
         f.U16(0x1555);
         f.U16(300);
         // All 300 x 3 = 900 bytes are present, so the data does not run out inside the palette.
         f.b.resize(f.b.size() + 900, 0);
         f.End();
         return f.b;
       }, "p.paa", false, 0, nullptr, nullptr},
      {"4x4 DXT1 with OFFS", [&] { return dxt1File(true); }, "d.paa", true, 1, nullptr, "is DXT compressed"},
      {"4x4 DXT1 without OFFS", [&] { return dxt1File(false); }, "d.paa", true, 1,
       "Warning: Texture d.paa is DXT compressed, but its mipmap resolution is smaller than 4.", nullptr},
      {"data ends inside the tags", [] {
         FileBuilder f;
         f.U16(0x1555);
         // The block announces 255 bytes of payload, and the file ends right there.
         f.b.insert(f.b.end(), {'G', 'G', 'A', 'T', 'S', 'F', 'F', 'O', 0xFF, 0, 0, 0});
         return f.b;
       }, "e.paa", false, 0, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::DebugCapture log;
    const Bytes file = c.file();
    auto source = Source(file, c.fileName);
    PacLevelMem levels[16];
    ASSERT_EQ(source->Init(levels, 16), c.initOk);
    if (c.initOk) {
      EXPECT_EQ(source->GetMipmapCount(), c.levels);
    }
    if (c.line) {
      EXPECT_TRUE(log.Has(c.line)) << log.Text();
    }
    if (c.notLine) {
      EXPECT_FALSE(log.Has(c.notLine)) << log.Text();
    }
  }
}

TEST(PacReader, TransparentKeysAndTags) {
  // 0x00FFFF and 0xFF00FF both act as transparent keys. In the rows that hold both, the later one
  // is expected, whichever colour it has; a palette with neither gives -1.
  const struct {
    std::vector<uint32_t> palette;
    int index;
  } cases[] = {{{0x102030, 0x00FFFF, 0x405060}, 1},
               {{0xFF00FF, 0x00FFFF}, 1},
               {{0x00FFFF, 0xFF00FF, 0x000001}, 1},
               {{0x102030}, -1}};
  for (const auto &c : cases) {
    FileBuilder f;
    f.U16(0x1555);
    // Stored low byte first: 30 20 10 60 is the colour 0x60102030, with alpha on top. Its lower
    // three bytes also replace the key's palette entry.
    f.Tag("CGVA", {0x30, 0x20, 0x10, 0x60});
    f.Tag("GALF", {0x01, 0, 0, 0});
    f.Palette(c.palette);
    f.Level16(2, 2, std::vector<uint16_t>(4, 0));
    f.End();
    auto source = Source(f.b, "k.paa");
    PacLevelMem levels[16];
    ASSERT_TRUE(source->Init(levels, 16));
    EXPECT_EQ(source->Info().transparentIndex, c.index);
    EXPECT_EQ(source->IsTransparent(), c.index >= 0);
    if (c.index >= 0) {
      EXPECT_EQ(source->Info().palette[c.index], 0x102030u);
    }
    EXPECT_EQ(source->GetAverageColor(), 0x60102030u);
    EXPECT_TRUE(source->IsAlpha());
    EXPECT_TRUE(source->IsAlphaNonOpaque());
    EXPECT_EQ(source->GetMaxColor(), 0xFFFFFFFFu);
  }
}

TEST(PacReader, LevelReadFailures) {
  testsupport::DebugCapture log;
  PacLevelMem levels[16];
  Bytes got;
  // A ".pac" with a 16-bit code: every level read fails.
  FileBuilder pac;
  pac.U16(0x4444);
  pac.Palette({});
  pac.Level16(2, 2, std::vector<uint16_t>(4, 0x1234));
  pac.End();
  auto source = Source(pac.b, "x.pac");
  ASSERT_TRUE(source->Init(levels, 16));
  EXPECT_FALSE(ReadLevel(*source, levels[0], 0, PacARGB4444, 4, 8, got));
  EXPECT_TRUE(log.Has("Bad source texture format 4"));

  // A flipped bit in a literal byte of the LZSS data.
  FileBuilder bad;
  bad.U16(0x4444);
  bad.Palette({});
  size_t at = bad.Level16(2, 2, {0x1111, 0x2222, 0x3333, 0x4444});
  bad.End();
  // The level header takes 2 + 2 + 3 = 7 bytes and the flag byte one more, so this is the first
  // data byte. Changing a literal leaves the decoded length as it was, and it is the checksum that
  // notices.
  bad.b[at + 7 + 1] ^= 0x04; // the byte after the first flag byte is a literal
  source = Source(bad.b, "c.paa");
  ASSERT_TRUE(source->Init(levels, 16));
  log.Clear();
  EXPECT_FALSE(ReadLevel(*source, levels[0], 0, PacARGB4444, 4, 8, got));
  EXPECT_TRUE(log.Has("Checksum"));

  // Level headers enlarged by hand after Init: every reader refuses them.
  struct Enlarged {
    const char *name;
    uint16_t code;
    bool lzo;
  };
  const Enlarged enlarged[] = {{"16-bit", 0x4444, false}, {"raw DXT1", 0xFF01, false}, {"LZO DXT5", 0xFF05, true}};
  for (const Enlarged &e : enlarged) {
    SCOPED_TRACE(e.name);
    FileBuilder f;
    f.U16(e.code);
    f.Palette({});
    size_t level;
    if (e.code == 0x4444) {
      level = f.Level16(8, 8, std::vector<uint16_t>(64, 0x1234));
    } else {
      // 8 x 8 texels make four blocks: 4 x 8 = 32 bytes for DXT1 and 4 x 16 = 64 for DXT5.
      Bytes blocks(e.code == 0xFF01 ? 32 : 64, 0x5A);
      if (e.lzo) {
        Bytes packed;
        ASSERT_TRUE(LzoCompress(blocks.data(), blocks.size(), packed));
        // The top bit of the width marks LZO data, while the low bits still hold the width of 8.
        level = f.LevelRaw(8 | 0x8000, 8, packed);
      } else {
        level = f.LevelRaw(8, 8, blocks);
      }
    }
    f.End();
    auto s = Source(f.b, "big.paa");
    // The record is taken while the file still says 8 x 8, and it later sizes the memory. A reader
    // that went by the enlarged header would write 16 x 16 texels into a quarter of the room they
    // need.
    ASSERT_TRUE(s->Init(levels, 1));
    PacLevelMem record = levels[0];
    // The file now claims 16 x 16 at the same place.
    f.b[level] = 16;
    // Only the low bytes of width and height change, so the LZO bit in the high byte of the width
    // stays set.
    f.b[level + 2] = 16;
    s = Source(f.b, "big.paa");
    PacLevelMem enlargedLevels[1];
    ASSERT_TRUE(s->Init(enlargedLevels, 1));
    EXPECT_EQ(enlargedLevels[0]._w, 16);
    log.Clear();
    record._sFormat = uint8_t(PacFormatFromCode(e.code));
    const int32_t rowBytes = PacLevelSize(record._sFormat, 8, 1);
    EXPECT_FALSE(ReadLevel(*s, record, 0, record._sFormat, rowBytes, size_t(rowBytes) * 8, got));
    EXPECT_TRUE(log.Has("Size out of range")) << log.Text();
  }
}

TEST(PacReader, FileSourcesOpenTheFileForEveryOperation) {
  testsupport::TempDir dir;
  FileBuilder f;
  f.U16(0x4444);
  f.Palette({});
  f.Level16(2, 2, {0x1111, 0x2222, 0x3333, 0x4444});
  f.End();
  const std::string path = dir.Write("wall_co.paa", std::string(f.b.begin(), f.b.end()));
  ITextureSourceFactory *factory = SelectTextureSourceFactory(path.c_str());
  ASSERT_EQ(factory, TextureSourcePacFactoryInstance());
  EXPECT_TRUE(factory->Check(path.c_str()));
  EXPECT_EQ(factory->GetSourceClass(path.c_str()), 7);
  PacLevelMem levels[16];
  // Create also does the work of Init: the records it puts into levels are the ones used for the
  // reads below.
  std::unique_ptr<ITextureSource> source(factory->Create(path.c_str(), levels, 10));
  ASSERT_TRUE(source);
  EXPECT_NE(source->GetTimeStamp(), 0u);
  EXPECT_TRUE(source->RequestMipmapData(levels, 0, 0, 1));
  Bytes got;
  ASSERT_TRUE(ReadLevel(*source, levels[0], 0, PacARGB4444, 4, 8, got));
  EXPECT_EQ(got[6] | (got[7] << 8), 0x4444);
  const std::string missing = dir / "missing.paa";
  EXPECT_FALSE(factory->Check(missing.c_str()));
  EXPECT_EQ(factory->Create(missing.c_str(), levels, 10), nullptr);
  const std::string empty = dir.Write("empty.paa", "");
  EXPECT_EQ(factory->Create(empty.c_str(), levels, 10), nullptr);
}

TEST(PacReader, DxtLevelsWhoseHeightIsNotAMultipleOfFour) {
  // 8 x 6 DXT1: 24 bytes, the second row of blocks only half inside the level.
  FileBuilder f;
  f.U16(0xFF01);
  f.Palette({});
  Bytes blocks(24);
  // The bytes count up from 1, so a value tells its place in the file: 13 is the byte at index 12.
  for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = uint8_t(i + 1);
  f.LevelRaw(8, 6, blocks);
  f.End();
  auto source = Source(f.b, "odd.paa");
  PacLevelMem levels[16];
  ASSERT_TRUE(source->Init(levels, 1));
  Bytes got;
  // Rows one byte wider than the blocks need: read row by row, clipped to the level.
  ASSERT_TRUE(ReadLevel(*source, levels[0], 0, PacDXT1, 5, 30, got));
  // At pitch 5 four texel rows take 20 bytes, so the second row of blocks starts at got[20]. It
  // opens with source byte 12, which means the 24 bytes are laid out as two runs of 12.
  EXPECT_EQ(std::memcmp(got.data(), blocks.data(), 12), 0);
  EXPECT_EQ(got[20], 13);
  // Converted: the missing half of the last blocks reads as zeros.
  ASSERT_TRUE(ReadLevel(*source, levels[0], 0, PacARGB1555, 4, 8 * 6 * 2, got));
}
