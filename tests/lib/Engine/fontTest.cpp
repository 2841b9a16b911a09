// Fonts: the font file reader, the cell table, the space cell, height
// selection and the engine's cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "bankFixtures.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/paramFileExt.hpp"

using banktest::DummyEngineScope;
using banktest::FrameLines;

namespace {

// Fields in file order. kw is written only from version 0x101 on, so in older layouts the reader
// does not see the value given here.
struct Record {
  uint16_t code, page, x, y, w, h, kw;
};

// A font file: with a version the header "ZQFo" comes first; records of six
// fields, seven from version 0x101 on.
std::string FontFile(const std::vector<Record> &records, int32_t version = -1) {
  pactest::FileBuilder f;
  if (version >= 0) {
    f.b.insert(f.b.end(), {'Z', 'Q', 'F', 'o'});
    f.U32(uint32_t(version));
  }
  for (const Record &r : records) {
    // Codes are stored relative to 32, so 'A' (65) goes out as 33 and the space as 0. A code below
    // 32 would wrap to a large 16-bit number.
    f.U16(r.code - 32), f.U16(r.page), f.U16(r.x), f.U16(r.y), f.U16(r.w), f.U16(r.h);
    if (version >= 0x101) f.U16(r.kw);
  }
  return std::string(f.b.begin(), f.b.end());
}

// Parses the bytes from memory, with no font file on disk. The name turns up in the page names and
// log messages that the tests compare.
Ref<FontWithSize> Read(const std::string &file, const char *name = "fonts\\f") {
  QIStrStream in;
  in.Init(file.data(), uint32_t(file.size()));
  Ref<FontWithSize> font(new FontWithSize());
  font->LoadFromStream(in, name);
  return font;
}

} // namespace

TEST(Fonts, VersionsAndRecordLayouts) {
  DummyEngineScope scope;
  const std::vector<Record> records = {{32, 0, 1, 2, 5, 9, 4}, {65, 0, 10, 20, 7, 11, 6}};
  struct Case {
    int32_t version;
    int32_t expectVersion;
    uint8_t expectKw;
  };
  // Version -1 writes no header and is expected to read as version 0. The two layouts without kw
  // give 'A' a kw of 7, equal to its w, while 0x101 gives the stored 6. The height is 11, the
  // larger of 9 and 11.
  const Case cases[] = {{-1, 0, 7}, {0x100, 0x100, 7}, {0x101, 0x101, 6}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.version);
    Ref<FontWithSize> font = Read(FontFile(records, c.version));
    EXPECT_EQ(font->Version(), c.expectVersion);
    const CharInfo *a = font->FindChar(65);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->x, 10);
    EXPECT_EQ(a->y, 20);
    EXPECT_EQ(a->w, 7);
    EXPECT_EQ(a->h, 11);
    EXPECT_EQ(a->kw, c.expectKw);
    EXPECT_EQ(font->Height(), 11);
    EXPECT_EQ(font->MaxWidth(), 6);
  }
  FrameLines log;
  // The message shows the version in hex. Seven fields are still read for each record, since 'A'
  // keeps its stored kw of 6.
  Ref<FontWithSize> newer = Read(FontFile(records, 0x102));
  EXPECT_EQ(log.Count("message: fonts\\f: Too new font (version 102)"), 1);
  EXPECT_EQ(newer->FindChar(65)->kw, 6);
}

TEST(Fonts, SpaceTakesTheRoundLetterOrTheWidestCell) {
  DummyEngineScope scope;
  // 'o' is 6 wide with kw 5. The space has to copy it although the wider 'A' comes first, and it
  // carries no page.
  Ref<FontWithSize> withO = Read(FontFile({{65, 0, 0, 0, 12, 10, 11}, {'o', 0, 0, 0, 6, 10, 5}}, 0x101));
  const CharInfo *space = withO->FindChar(32);
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->w, 6);
  EXPECT_EQ(space->kw, 5);
  EXPECT_FALSE(space->page);
  // Without an 'o' both widths of the space are 11, the number 'A' has as kw, not its w of 12.
  Ref<FontWithSize> withoutO = Read(FontFile({{65, 0, 0, 0, 12, 10, 11}, {66, 0, 0, 0, 9, 10, 9}}, 0x101));
  EXPECT_EQ(withoutO->FindChar(32)->w, 11);
  EXPECT_EQ(withoutO->FindChar(32)->kw, 11);
}

TEST(Fonts, DescendingCodesGiveTheSameLookups) {
  DummyEngineScope scope;
  std::vector<Record> up;
  for (uint16_t code : {40, 45, 50, 300}) up.push_back({code, 0, code, 0, 3, 4, 3});
  std::vector<Record> down(up.rbegin(), up.rend());
  Ref<FontWithSize> a = Read(FontFile(up)), b = Read(FontFile(down));
  // The range takes in -1, the gaps between codes and the codes past 300, because both tables must
  // also agree on where null is returned. Since x repeats the code, equal x means the same cell.
  for (int32_t code = -1; code < 400; ++code) {
    const CharInfo *x = a->FindChar(code), *y = b->FindChar(code);
    ASSERT_EQ(x == nullptr, y == nullptr) << code;
    if (x) {
      EXPECT_EQ(x->x, y->x) << code;
    }
  }
  EXPECT_EQ(a->FindChar(45)->x, 45);
  EXPECT_FALSE(a->FindChar(44)->page); // an unused slot between codes
  EXPECT_EQ(a->FindChar(301), nullptr);
}

TEST(Fonts, PagesAreNamedWithTwoOrMoreDigits) {
  DummyEngineScope scope;
  Ref<FontWithSize> font = Read(FontFile({{65, 3, 0, 0, 4, 4, 4}, {66, 100, 0, 0, 4, 4, 4}}));
  // Pages are indexed by their number: the highest used is 100, which makes 101 slots, and slot 0,
  // named by no record, stays null.
  ASSERT_EQ(font->Pages().Size(), 101);
  EXPECT_STREQ(font->Pages()[3]->GetName().Data(), "fonts\\f-03.paa");
  EXPECT_STREQ(font->Pages()[100]->GetName().Data(), "fonts\\f-100.paa");
  EXPECT_FALSE(font->Pages()[0]);
  EXPECT_EQ(font->FindChar(66)->page.GetRef(), font->Pages()[100].GetRef());
  EXPECT_TRUE(font->IsReady());
}

TEST(Fonts, SizeSelection) {
  auto family = [](std::vector<int> heights) {
    Ref<Font> font(new Font());
    for (int h : heights) {
      std::vector<Record> records = {{65, 0, 0, 0, 4, uint16_t(h), 4}};
      // The temporary Ref is gone at the end of this statement, so the Font must hold a reference
      // of its own by then.
      font->AddSize(Read(FontFile(records)).GetRef());
    }
    return font;
  };
  // For 20 the tight choice takes 21 but turns down 24, whereas the plain one falls back to 24 and
  // gives null only for the family without sizes.
  Ref<Font> a = family({16, 21, 24});
  ASSERT_NE(a->SelectSizeTight(20), nullptr);
  EXPECT_EQ(a->SelectSizeTight(20)->Height(), 21);
  Ref<Font> b = family({24, 30});
  EXPECT_EQ(b->SelectSizeTight(20), nullptr);
  EXPECT_EQ(b->SelectSize(20)->Height(), 24);
  EXPECT_EQ(Ref<Font>(new Font())->SelectSize(20), nullptr);
}

TEST(Fonts, EngineCacheAndMissingFiles) {
  DummyEngineScope scope;
  scope.dir.Write("fonts/tall.fxy", FontFile({{65, 0, 0, 0, 8, 16, 8}}));
  const char config[] = "class CfgFontFamilies { class Plain { fonts[] = {\"fonts\\tall\", \"fonts\\gone\"};"
                        " spaceWidth = 0.5; spacing = 0.1; }; };\n"
                        "class CfgInGameUI { class DebugFont { font = \"Plain\"; size = 0.03; }; };\n";
  ASSERT_EQ(Pars().ParseText(config, sizeof config - 1, "config.cpp"), LSOK);
  FrameLines log;
  scope.engine->InitFonts();
  Font *debug = scope.engine->GetDebugFont();
  ASSERT_NE(debug, nullptr);
  EXPECT_EQ(debug, scope.engine->GetOverlayFont());
  EXPECT_FLOAT_EQ(scope.engine->GetOverlayFontSize(), 0.03f);
  EXPECT_STREQ(debug->GetName().Data(), "plain");
  ASSERT_EQ(debug->Sizes(), 1);
  EXPECT_FLOAT_EQ(debug->GetSpaceWidth(), 0.5f);
  EXPECT_FLOAT_EQ(debug->GetSpacing(), 0.1f);
  EXPECT_EQ(log.Count("report: Cannot load font fonts\\gone"), 1);
  EXPECT_EQ(log.Count("report: Fonts file fonts\\gone not found"), 1);

  // The name is matched without regard to case and yields the same object. Another language id
  // does not make a second entry: it logs the assertion and still returns the cached font.
  EXPECT_EQ(scope.engine->LoadFont("PLAIN", 9).GetRef(), debug);
  log.lines.clear();
  EXPECT_EQ(scope.engine->LoadFont("plain", 10).GetRef(), debug);
  EXPECT_EQ(log.Count("error: Lib/font(308) : Assertion failed 'font->GetLangID() == id.langID'"), 1);
  Ref<Font> none = scope.engine->LoadFont("nothing", 9);
  EXPECT_EQ(none->Sizes(), 0);
  // The parsed classes live in shared state and would otherwise carry over into later tests.
  Pars().Clear();
}

TEST(Fonts, ReadyWithPagesAndTheGlyphOfZero) {
  DummyEngineScope scope;
  auto family = [](const std::vector<Record> &records) {
    Ref<Font> font(new Font());
    font->AddSize(Read(FontFile(records)).GetRef());
    return font;
  };
  Ref<Font> digits = family({{48, 1, 0, 0, 4, 48, 4}, {65, 0, 0, 0, 4, 48, 4}});
  EXPECT_TRUE(scope.engine->IsFontReady(digits));
  // Letters only: the glyph of "0" is missing.
  Ref<Font> letters = family({{65, 0, 0, 0, 4, 48, 4}});
  EXPECT_FALSE(scope.engine->IsFontReady(letters));
  EXPECT_FALSE(scope.engine->IsFontReady(Ref<Font>(new Font())));
  EXPECT_FALSE(scope.engine->IsFontReady(nullptr));
}
