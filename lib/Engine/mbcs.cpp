// Languages, the current language and Korean text.
#include "lib/Engine/mbcs.hpp"

#include <cstring>

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/codePages.hpp"
#include "Es/Strings/crt.hpp"

namespace {

constexpr const char *MbcsSourceName = "Lib/mbcs";
constexpr int MbcsLineToUnicode = 89;
constexpr int MbcsLineFromUnicode = 101;
constexpr int MbcsLineLeadByte = 130;

struct LanguageRow {
  const char *name;
  int32_t id;
};

// Searched from the top by name or by id, so both must stay unique for the two lookups to be
// inverses.
constexpr LanguageRow Languages[] = {
    {"Chinese", 4},     {"Czech", 5},          {"Danish", 6},     {"Dutch", 19},      {"English", 9},
    {"Finnish", 11},    {"French", 12},        {"German", 7},     {"Greek", 8},       {"Hungarian", 14},
    {"Icelandic", 15},  {"Italian", 16},       {"Japanese", 17},  {"Korean", 18},     {"Norwegian", 20},
    {"Polish", 21},     {"Portuguese", 22},    {"Russian", 25},   {"SerboCroatian", 26}, {"Slovak", 27},
    {"Spanish", 10},    {"Swedish", 29},       {"Turkish", 31},
};

int32_t GLanguageId = LanguageIdEnglish;

// Johab composition tables.
constexpr uint8_t Initial[32] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                                 15, 16, 17, 18, 19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// These tables turn a 5-bit field into a piece number, 0 meaning none. Initials end at 19, vowels
// at 21 and finals at 27; the variant tables below are sized by those limits.
constexpr uint8_t Vowel[32] = {0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 6, 7, 8, 9, 10, 11,
                               0, 0, 12, 13, 14, 15, 16, 17, 0, 0, 18, 19, 20, 21, 0, 0};
constexpr uint8_t Final[32] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
                               15, 16, 0, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 0, 0};
// The variant tables pick the drawn shape of a piece from its neighbours: the vowel's by the
// initial, the initial's and the final's by the vowel. Open means no final piece.
constexpr uint8_t VowelVariantOpen[20] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1};
constexpr uint8_t VowelVariantClosed[20] = {0, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 3, 3, 3};
constexpr uint8_t FinalVariant[22] = {0, 0, 2, 0, 2, 1, 2, 1, 2, 3, 0, 2, 1, 3, 3, 1, 2, 1, 3, 3, 1, 1};
constexpr uint8_t InitialVariantOpen[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 3, 3, 3, 1, 2, 4, 4, 4, 2, 1, 3, 0};
constexpr uint8_t InitialVariantClosed[22] = {0, 5, 5, 5, 5, 5, 5, 5, 5, 6, 7, 7, 7, 6, 6, 7, 7, 7, 6, 6, 7, 5};

} // namespace

// A null name is looked up as an empty one.
int32_t LanguageIdFromName(const char *name) {
  for (const LanguageRow &row : Languages) {
    if (stricmp(row.name, name ? name : "") == 0) return row.id;
  }
  LogReportLine("Unsupported language: %s", name ? name : "");
  return LanguageIdEnglish;
}

RString LanguageNameFromId(int32_t id) {
  for (const LanguageRow &row : Languages) {
    if (row.id == id) return RString(row.name);
  }
  LogReportLine("Unsupported language: %d", id);
  return RString("English");
}

bool IsKnownLanguageId(int32_t id) {
  for (const LanguageRow &row : Languages) {
    if (row.id == id) return true;
  }
  return false;
}

int32_t GetLanguageId() { return GLanguageId; }
// An unknown name therefore switches the current language to English.
void SetLanguageByName(const char *name) { GLanguageId = LanguageIdFromName(name); }

void ConvertToJohab(const char *in, char (&out)[JohabBufferSize]) {
  // One unit and one byte stay free for the terminators.
  char16_t wide[JohabBufferSize];
  const size_t length = in ? strlen(in) : 0;
  // Goes through UTF-16 as the common step between the two code pages. Null input gives just the
  // terminator.
  Platform::CodePageResult toWide =
      Platform::MultiByteToWide(Platform::CodePageKorean, in ? in : "", length, wide, JohabBufferSize - 1);
  if (!toWide.complete) LogErrorLine("%s(%d) : %s", MbcsSourceName, MbcsLineToUnicode, "Cannot translate into unicode");
  // Passes the count of units written, so the wide text needs no terminator. With 1023 bytes to
  // fill, 511 two-byte syllables fit.
  Platform::CodePageResult toJohab =
      Platform::WideToMultiByte(Platform::CodePageJohab, wide, toWide.written, out, JohabBufferSize - 1);
  if (!toJohab.complete)
    LogErrorLine("%s(%d) : %s", MbcsSourceName, MbcsLineFromUnicode, "Cannot translate from unicode");
  out[toJohab.written] = 0;
}

bool JohabToGlyphs(const unsigned char *in, uint16_t (&glyphs)[3]) {
  // Only reports: the pieces are computed regardless, and the top bit is in none of the three
  // fields. Both bytes must be readable.
  if (!(in[0] & 0x80)) FailedAssertion(MbcsSourceName, MbcsLineLeadByte, "*in & 0x80");
  const unsigned c = unsigned(in[0]) * 256 + in[1];
  const unsigned i = Initial[(c >> 10) & 31];
  const unsigned m = Vowel[(c >> 5) & 31];
  const unsigned f = Final[c & 31];
  const unsigned fv = FinalVariant[m];
  const unsigned mv = f == 0 ? VowelVariantOpen[i] : VowelVariantClosed[i];
  const unsigned iv = f == 0 ? InitialVariantOpen[m] : InitialVariantClosed[m];
  // The ranges adjoin: initials from 128 (8 variants of 20), vowels from 288 (4 of 22), finals
  // from 376 (4 of 28). Bytes 0x88 0x61 give pieces 1, 1, 0 and glyphs 129, 289, 128. With 0x62 as
  // second byte there is a final, so the variants change and the glyphs are 229, 333, 377.
  glyphs[0] = static_cast<uint16_t>(i ? 128 + i + 20 * iv : JohabNoGlyph);
  glyphs[1] = static_cast<uint16_t>(m ? 288 + m + 22 * mv : JohabNoGlyph);
  glyphs[2] = static_cast<uint16_t>(f ? 376 + f + 28 * fv : JohabNoGlyph);
  return true;
}
