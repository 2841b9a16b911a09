/*
 * Counts the bits a grid side needs and reports coordinates outside the grid.
 */
#include "Es/Containers/quadtreeCont.hpp"

#include "Es/Framework/appFrame.hpp"

namespace QuadTreeDetail {

int BitsOf(int n) {
  if (n <= 1) return 0;
  // For n = 5, 4 is binary 100, giving 3.
  return std::bit_width(static_cast<uint32_t>(n - 1));
}

void ReportOutOfRange(const char *axis, int value, int size) {
  LogReportLine("%s (%d) out of range <0, %d)", axis, value, size);
}

} // namespace QuadTreeDetail
