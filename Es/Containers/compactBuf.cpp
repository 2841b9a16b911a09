#include "Es/Containers/compactBuf.hpp"

#include "Es/Framework/appFrame.hpp"

namespace {
// Source position of the check, as the system reports it.
constexpr const char *CompactBufSourceName = "Es/Containers/compactBuf";
constexpr int CompactBufDeleteLine = 97;
constexpr const char *CompactBufDeleteText = "delete: Should be never used.";
} // namespace

void CompactBufDeleteReported() {
  FailedCheck(CompactBufSourceName, CompactBufDeleteLine, CompactBufDeleteText);
}
