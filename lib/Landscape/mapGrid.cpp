#include "lib/Landscape/mapGrid.hpp"

#include <cmath>

#include "lib/Landscape/landscape.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldConfigTables.hpp"

namespace {

bool GridIsDigit(char c) { return c >= '0' && c <= '9'; }
bool GridIsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// n mod base and n / base, both rounding towards minus infinity.
int32_t GridFloorMod(int64_t n, int32_t base) {
  const int64_t r = n % base;
  return int32_t(r < 0 ? r + base : r);
}
int64_t GridFloorDiv(int64_t n, int32_t base) { return (n - GridFloorMod(n, base)) / base; }

// The index of the column or row of the grid coordinate m: rounded down
// for a step that counts with the world's axis, rounded up less one for
// one that counts against it. NaN and values past the 32-bit range are
// clamped into it first, where the conversion is defined.
int32_t GridIndex(double m, bool forward) {
  double shifted = forward ? m - 0.5 : m + 0.5;
  if (std::isnan(shifted)) shifted = 0;
  shifted = std::fmin(std::fmax(shifted, double(INT32_MIN)), double(INT32_MAX));
  const int64_t index = int64_t(std::nearbyint(shifted)) - (forward ? 0 : 1);
  return int32_t(index < INT32_MIN ? INT32_MIN : index);
}

} // namespace

void FormatGridNumber(std::string &text, const char *format, int32_t n) {
  if (!format) return;
  size_t first = 0;
  while (format[first] && !GridIsDigit(format[first]) && !GridIsLetter(format[first])) ++first;
  text.append(format, first);
  if (!format[first]) return;
  const std::string lower(format + first + 1);
  std::string written(lower.size(), ' ');
  int64_t rest = n;
  for (size_t i = lower.size(); i-- > 0;) {
    const char c = lower[i];
    if (GridIsDigit(c) || (c >= 'A' && c <= 'J') || (c >= 'a' && c <= 'j')) {
      const char base = GridIsDigit(c) ? '0' : c <= 'J' ? 'A' : 'a';
      written[i] = char(base + (GridFloorMod(rest, 10) + (c - base)) % 10);
      rest = GridFloorDiv(rest, 10);
    } else {
      written[i] = c;
    }
  }
  const char c = format[first];
  if (GridIsDigit(c)) {
    text += char('0' + (GridFloorMod(rest, 10) + (c - '0')) % 10);
  } else {
    const char base = c <= 'Z' ? 'A' : 'a';
    text += char(base + (GridFloorMod(rest, 26) + (c - base)) % 26);
  }
  text += written;
}

RString PositionToGrid(const Vector3P &position) {
  if (!GWorld || !GLandscape) return RString("");
  const GridInfo *grid = GWorld->GetGridInfo(0);
  if (!grid) return RString("");
  const double size = double(GLandscape->GetLandRange()) * GLandscape->GetLandGrid();
  const char *format = grid->format.Data() ? grid->format.Data() : "";
  std::string text;
  for (const char *c = format; *c; ++c) {
    if (*c == 'X' || *c == 'x') {
      const double m = double(grid->invStepX) * (double(position.X()) - GWorld->GetGridOffsetX());
      FormatGridNumber(text, grid->formatX.Data(), GridIndex(m, grid->invStepX * size > 0));
    } else if (*c == 'Y' || *c == 'y') {
      const double m = double(grid->invStepY) * (size - position.Z() - GWorld->GetGridOffsetY());
      FormatGridNumber(text, grid->formatY.Data(), GridIndex(m, grid->invStepY * size > 0));
    } else {
      text += *c;
    }
  }
  return RString(text.c_str());
}
