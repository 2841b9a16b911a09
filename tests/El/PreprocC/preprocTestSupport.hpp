#pragma once
// Helpers of the preprocessor and string table tests: running the string
// and file forms, and UTF-16 copies of a text.

#include <string>

#include "El/PreprocC/preprocC.hpp"
#include "El/QStream/qstream.hpp"

namespace pptest {

struct Result {
  bool ok = false;
  int error = 0;
  std::string text;
};

inline std::string Output(const QOStrStream &out) {
  return out.Data() ? std::string(out.Data(), out.DataSize()) : std::string();
}

// Runs a StringPreprocessor over a text.
inline Result RunText(const std::string &text) {
  StringPreprocessor pp;
  QOStrStream out;
  Result r;
  r.ok = pp.Process(&out, text.c_str());
  r.error = pp.GetError();
  r.text = Output(out);
  return r;
}

// UTF-16 of an ASCII text with its byte-order mark.
inline std::string Utf16(const std::string &ascii, bool bigEndian) {
  std::string out = bigEndian ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
  for (char c : ascii) {
    if (bigEndian) {
      out.push_back('\0');
      out.push_back(c);
    } else {
      out.push_back(c);
      out.push_back('\0');
    }
  }
  return out;
}

} // namespace pptest
