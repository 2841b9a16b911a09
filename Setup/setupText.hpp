#pragma once
// Text and path helpers of the installer. Texts are UTF-8 throughout (the
// host's texts are UTF-8, so the conversions to and from the system's code
// page keep the bytes); paths of the installer use '\' or '/'.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Setup {

// The template with every "%1" replaced by the value, left to right; an
// inserted value is never scanned again.
std::string FormatText1(std::string_view format, std::string_view value);
// "%1" and "%2" replaced by the values; any other "%" stays as written.
std::string FormatText2(std::string_view format, std::string_view value1, std::string_view value2);

// The path without a final ".gz" (any case; only the last '.' counts).
std::string StripGzExtension(std::string_view path);
// The first position at or after start holding one of the characters; -1
// for a start outside the text or when none is found.
int FindOneOfFrom(std::string_view text, std::string_view set, int start);

// 3 for EF BB BF, 2 for FF FE or FE FF; 0 for anything else and for texts of
// two bytes or fewer (by zero-terminated length).
int GetBomLength(const char *text);
// The text after its byte-order mark; null gives "".
std::string TextSkippingBom(const char *text);
// The part after the last '\' (or '/'); without one, the part after a
// leading drive letter and ':'; else the whole path.
std::string_view GetFileNamePart(std::string_view path);

// A '\' is added unless the text ends in '\' or '/'.
std::string AddTrailingBackslash(std::string_view text);
// One final '\' or '/' is removed when the text has at least 4 characters.
std::string RemoveTrailingBackslash(std::string_view text);

// A host path as the console shows it: '/' between its folders (install
// logs and registry values keep the '\' the installer writes). A text that
// is not an absolute host path (a name from the script) stays as it is.
std::string ShownPath(std::string_view path);

// For a non-empty text holding ':', head and tail around the first ':'.
bool SplitAtColon(std::string_view text, std::string &head, std::string &tail);

// A pixel picture in memory (colours 0x00BBGGRR) with the clip rectangle of
// what is visible; stands in for a device context.
struct PixelPicture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0; // visible [left, right)
  PixelPicture(int w, int h) : width(w), height(h), pixels(size_t(w) * h, 0), clipRight(w), clipBottom(h) {}
  uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};
struct PixelRect {
  int left, top, right, bottom;
};
// Paints the rectangle in horizontal bands blending from the top colour to
// the bottom colour; bands outside the clip rectangle are not painted.
void FillVerticalGradient(PixelPicture &picture, const PixelRect &rect, uint32_t topColour, uint32_t bottomColour);
void FillVerticalGradient(PixelPicture &picture, const PixelRect &rect);

// The length of the text without a multi-byte UTF-8 character cut off at
// its end (the text is a cut prefix of a longer one).
size_t WholeUtf8Length(std::string_view text);

} // namespace Setup
