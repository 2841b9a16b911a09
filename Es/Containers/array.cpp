/*
 * Holds the non-template parts behind the array templates: the report of a bad index and the
 * string comparison FindArray uses for RString elements.
 */
#include "Es/Containers/array.hpp"

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/rString.hpp"

namespace {
// Source position of the check, as the system reports it.
constexpr const char *ArraySourceName = "Es/Containers/array";
constexpr int ArrayDeleteCheckLine = 844;
constexpr const char *ArrayIndexOutOfRangeText = "Array index out of range";
} // namespace

void AutoArrayIndexOutOfRange() {
  FailedCheck(ArraySourceName, ArrayDeleteCheckLine, ArrayIndexOutOfRangeText);
}

// A null key compares as an empty string.
bool FindArrayTraits<RString>::IsEqual(const RString &element, const char *key) {
  return stricmp(element.Data(), key ? key : "") == 0;
}
