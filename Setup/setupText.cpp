/*
 * Provides the text, path and picture helpers that the rest of the installer builds on; they share
 * no state, so they can be called in any order. The two formatters copy the literal stretches of a
 * template and put values in between, and the path helpers look only at characters, without asking
 * the disk. The byte-order-mark pair works in two steps, one measuring the mark and the other
 * skipping that many bytes. The gradient painter writes straight into the pixel vector, held
 * inside the picture's clip rectangle.
 */
#include "Setup/setupText.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Strings/crt.hpp"
#include <algorithm>
#include <cstring>

namespace Setup {

std::string FormatText1(std::string_view format, std::string_view value) {
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t found = format.find("%1", pos);
    if (found == std::string_view::npos) break;
    out.append(format.substr(pos, found - pos));
    out.append(value);
    pos = found + 2;
  }
  out.append(format.substr(pos));
  return out;
}

std::string FormatText2(std::string_view format, std::string_view value1, std::string_view value2) {
  std::string out;
  size_t copied = 0;
  size_t pos = format.find('%');
  // A '%' as the last character ends the loop and is copied with the tail, so "100%" comes out
  // unchanged.
  while (pos != std::string_view::npos && pos + 1 < format.size()) {
    char next = format[pos + 1];
    if (next == '1' || next == '2') {
      out.append(format.substr(copied, pos - copied));
      out.append(next == '1' ? value1 : value2);
      copied = pos + 2;
      pos = format.find('%', copied);
    } else {
      // Only the '%' itself is passed over, so the character after it is looked at again: "%%1"
      // gives a '%' followed by value1.
      pos = format.find('%', pos + 1);
    }
  }
  out.append(format.substr(copied));
  return out;
}

std::string StripGzExtension(std::string_view path) {
  size_t dot = path.rfind('.');
  // The distance from the dot to the end must be exactly 3, as in "a.gz" (4 - 1); this also keeps
  // both index reads inside the text.
  if (dot != std::string_view::npos && path.size() - dot == 3 && AsciiLower(path[dot + 1]) == 'g' &&
      AsciiLower(path[dot + 2]) == 'z')
    return std::string(path.substr(0, dot));
  return std::string(path);
}

int FindOneOfFrom(std::string_view text, std::string_view set, int start) {
  if (start < 0 || size_t(start) >= text.size()) return -1;
  size_t found = text.find_first_of(set, size_t(start));
  return found == std::string_view::npos ? -1 : int(found);
}

int GetBomLength(const char *text) {
  // Besides null, this refuses texts too short for the read of b[2] further down.
  if (!text || std::strlen(text) <= 2) return 0;
  const auto *b = reinterpret_cast<const unsigned char *>(text);
  if ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)) return 2;
  if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return 3;
  return 0;
}

std::string TextSkippingBom(const char *text) {
  if (!text) return std::string();
  return std::string(text + GetBomLength(text));
}

std::string_view GetFileNamePart(std::string_view path) {
  size_t slash = path.find_last_of("\\/");
  if (slash != std::string_view::npos) return path.substr(slash + 1);
  if (path.size() >= 2 && path[1] == ':') return path.substr(2);
  return path;
}

std::string AddTrailingBackslash(std::string_view text) {
  std::string out(text);
  if (out.empty() || (out.back() != '\\' && out.back() != '/')) out += '\\';
  return out;
}

std::string RemoveTrailingBackslash(std::string_view text) {
  std::string out(text);
  // The limit of 4 keeps the separator of a drive root: "C:\" stays whole, while "C:\A\" becomes
  // "C:\A".
  if (out.size() >= 4 && (out.back() == '\\' || out.back() == '/')) out.pop_back();
  return out;
}

std::string ShownPath(std::string_view path) {
  if (!Platform::IsHostAbsolute(path)) return std::string(path);
  return Platform::ToHostPath(path);
}

bool SplitAtColon(std::string_view text, std::string &head, std::string &tail) {
  size_t colon = text.find(':');
  // On failure head and tail keep their old contents. A leading ':' succeeds with an empty head,
  // and later colons stay in the tail.
  if (text.empty() || colon == std::string_view::npos) return false;
  head.assign(text.substr(0, colon));
  tail.assign(text.substr(colon + 1));
  return true;
}

void FillVerticalGradient(PixelPicture &picture, const PixelRect &rect, uint32_t topColour, uint32_t bottomColour) {
  const int height = rect.bottom - rect.top;
  if (height <= 0) return;
  // A band is 1/256 of the height but at least 2 pixels. A height of 10 gives h = 2 and five bands
  // with the factors 0, 0.25, 0.5, 0.75 and 1.
  const double h = std::max(height * (1.0 / 256.0), 2.0);
  double accumulated = 0;
  int bandTop = rect.top;
  while (bandTop < rect.bottom) {
    accumulated += h;
    int bandEnd = rect.top + int(accumulated);
    // A remainder of less than 2 pixels joins this band, and the extra h pushes the factor to its
    // upper limit, so the last band has the full bottom colour.
    if (bandEnd + 2 > rect.bottom) {
      bandEnd = rect.bottom;
      accumulated += h;
    }
    // A rectangle no higher than one band takes the bottom colour; the test also avoids dividing
    // by zero when height equals h.
    double factor = h >= height ? 1.0 : std::min((accumulated - h) / (height - h), 1.0);
    uint32_t colour = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      int top = int((topColour >> shift) & 0xFF), bottom = int((bottomColour >> shift) & 0xFF);
      colour |= uint32_t(int(top + factor * (bottom - top)) & 0xFF) << shift;
    }
    // The band is painted one pixel wider and higher, as the pattern copy does.
    int x0 = std::max(rect.left, picture.clipLeft), x1 = std::min(rect.right + 1, picture.clipRight);
    int y0 = std::max(bandTop, picture.clipTop), y1 = std::min(bandEnd + 1, picture.clipBottom);
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) picture.pixels[size_t(y) * picture.width + x] = colour;
    if (bandEnd <= bandTop) break;
    bandTop = bandEnd;
  }
}

void FillVerticalGradient(PixelPicture &picture, const PixelRect &rect) {
  FillVerticalGradient(picture, rect, 0xFF0000, 0x240000);
}

size_t WholeUtf8Length(std::string_view text) {
  size_t lead = text.size();
  while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
  // Empty text, or text made of continuation bytes alone, has no lead byte to judge by and is kept
  // whole.
  if (lead == 0) return text.size();
  unsigned char first = static_cast<unsigned char>(text[lead - 1]);
  size_t length = first < 0x80 ? 1 : (first & 0xE0) == 0xC0 ? 2 : (first & 0xF0) == 0xE0 ? 3 : (first & 0xF8) == 0xF0 ? 4 : 1;
  // For 'a' E2 82 the lead byte sits at index 1 and asks for 3 bytes; 1 + 3 exceeds the size 3, so
  // the result is 1 and only 'a' remains.
  return lead - 1 + length > text.size() ? lead - 1 : text.size();
}

} // namespace Setup
