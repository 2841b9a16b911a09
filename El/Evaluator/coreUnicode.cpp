#include "El/Evaluator/coreUnicode.hpp"

#include <string>

namespace CoreUnicode {

namespace {

constexpr char16_t Replacement = 0xFFFD;

// Upper-case ranges and how their lower-case forms are found: either every
// unit of the range maps by one distance, or the range alternates capital,
// small, capital, small ... starting at its first unit.
struct CaseRange {
  uint16_t first;
  uint16_t last;
  int32_t delta; // upper + delta = lower (ranges of kind Offset)
  bool pairs;
};

constexpr CaseRange CaseRanges[] = {
    {0x0041, 0x005A, 32, false},     {0x00C0, 0x00D6, 32, false},     {0x00D8, 0x00DE, 32, false},
    {0x0100, 0x012F, 1, true},       {0x0132, 0x0137, 1, true},       {0x0139, 0x0148, 1, true},
    {0x014A, 0x0177, 1, true},       {0x0178, 0x0178, -121, false},   {0x0179, 0x017E, 1, true},
    {0x01CD, 0x01DC, 1, true},       {0x01DE, 0x01EF, 1, true},       {0x01F8, 0x021F, 1, true},
    {0x0222, 0x0233, 1, true},       {0x0386, 0x0386, 38, false},     {0x0388, 0x038A, 37, false},
    {0x038C, 0x038C, 64, false},     {0x038E, 0x038F, 63, false},     {0x0391, 0x03A1, 32, false},
    {0x03A3, 0x03AB, 32, false},     {0x03E2, 0x03EF, 1, true},       {0x0400, 0x040F, 80, false},
    {0x0410, 0x042F, 32, false},     {0x0460, 0x0481, 1, true},       {0x048A, 0x04BF, 1, true},
    {0x04C0, 0x04C0, 15, false},     {0x04C1, 0x04CE, 1, true},       {0x04D0, 0x052F, 1, true},
    {0x0531, 0x0556, 48, false},     {0x10A0, 0x10C5, 7264, false},   {0x1E00, 0x1E95, 1, true},
    {0x1EA0, 0x1EFF, 1, true},       {0x1F08, 0x1F0F, -8, false},     {0x1F18, 0x1F1D, -8, false},
    {0x1F28, 0x1F2F, -8, false},     {0x1F38, 0x1F3F, -8, false},     {0x1F48, 0x1F4D, -8, false},
    {0x1F68, 0x1F6F, -8, false},     {0x2160, 0x216F, 16, false},     {0x24B6, 0x24CF, 26, false},
    {0xFF21, 0xFF3A, 32, false},
};

void AppendUtf8(std::string &out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

} // namespace

std::u16string Utf8ToUtf16(const char *text) {
  std::u16string out;
  if (!text) return out;
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  while (*p) {
    unsigned c = *p;
    if (c < 0x80) {
      out.push_back(static_cast<char16_t>(c));
      ++p;
      continue;
    }
    // Length of the sequence and the allowed range of its second byte
    // (which rules out overlong forms, surrogates and values past U+10FFFF).
    int need;
    unsigned lo = 0x80, hi = 0xBF;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      cp = c & 0x0F;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      cp = c & 0x07;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      out.push_back(Replacement);
      ++p;
      continue;
    }
    ++p;
    bool ok = true;
    for (int i = 0; i < need; ++i) {
      unsigned b = *p;
      unsigned bLo = i == 0 ? lo : 0x80, bHi = i == 0 ? hi : 0xBF;
      if (b < bLo || b > bHi) {
        ok = false; // the maximal valid prefix becomes one replacement
        break;
      }
      cp = (cp << 6) | (b & 0x3F);
      ++p;
    }
    if (!ok) {
      out.push_back(Replacement);
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 | (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

RString Utf16ToUtf8(const char16_t *units, size_t count) {
  std::string out;
  out.reserve(count);
  for (size_t i = 0; i < count && units[i] != 0; ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        uint32_t cp = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
        AppendUtf8(out, cp);
        ++i;
        continue;
      }
      c = Replacement;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = Replacement;
    }
    AppendUtf8(out, c);
  }
  return RString(out.c_str());
}

char16_t ToLower(char16_t c) {
  for (const CaseRange &r : CaseRanges) {
    if (c < r.first || c > r.last) continue;
    if (r.pairs) return (c - r.first) % 2 == 0 ? static_cast<char16_t>(c + 1) : c;
    return static_cast<char16_t>(c + r.delta);
  }
  return c;
}

char16_t ToUpper(char16_t c) {
  // Small letters without a capital of their own in the ranges above.
  if (c == 0x03C2) return 0x03A3; // final sigma
  if (c == 0x0131) return 0x0049; // dotless i
  for (const CaseRange &r : CaseRanges) {
    if (r.pairs) {
      if (c > r.first && c <= r.last && (c - r.first) % 2 == 1) return static_cast<char16_t>(c - 1);
      continue;
    }
    int32_t lo = r.first + r.delta, hi = r.last + r.delta;
    if (c >= lo && c <= hi) return static_cast<char16_t>(c - r.delta);
  }
  return c;
}

void ToUpper(std::u16string &text) {
  for (char16_t &c : text) c = ToUpper(c);
}

void ToLower(std::u16string &text) {
  for (char16_t &c : text) c = ToLower(c);
}

} // namespace CoreUnicode
