// Preprocessor over hostile text: macros, conditionals, comments and strings
// in any mix, run through the in-memory form.
#include <cstddef>
#include <cstdint>
#include <string>

#include "El/PreprocC/preprocC.hpp"
#include "El/QStream/qstream.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The text form takes the text as its "file name": zero bytes end it.
  std::string text(reinterpret_cast<const char *>(data), size);
  StringPreprocessor pp;
  pp.Define("PREDEFINED", "1");
  QOStrStream out;
  pp.Process(&out, text.c_str());
  return 0;
}
