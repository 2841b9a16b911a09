#pragma once
// A configuration tree as lines of text for comparisons: one line per class
// (path and base), per deleted or extern class, per value (path and text) and per array item (path,
// index and text), all values taken as their text.
#include <string>

class ParamClass;

namespace ostmirel_test {
std::string TreeText(const ParamClass &root);
}
