// Configuration text as a program reads it: through the preprocessor, then
// the reader; the tree read is written out and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "El/PreprocC/preprocC.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Platform/debugOutput.hpp"

namespace {
void PreprocessedQuiet(const char *) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Platform::SetDebugOutputCapture(PreprocessedQuiet);
  // The in-memory preprocessor takes the text as its "file name": a zero
  // byte ends it.
  std::string text(reinterpret_cast<const char *>(data), size);
  StringPreprocessor pp;
  QOStrStream preprocessed;
  if (!pp.Process(&preprocessed, text.c_str())) return 0;
  ParamFile file;
  // A failed parse keeps what was read before the error; that part must
  // round-trip as well, so the result does not stop the run.
  static_cast<void>(
      file.ParseText(preprocessed.Data() ? preprocessed.Data() : "", preprocessed.DataSize(), "fuzz.cpp"));
  QOStrStream saved;
  file.SaveStream(saved, "\r\n");
  ParamFile again;
  if (again.ParseText(saved.Data() ? saved.Data() : "", saved.DataSize(), "fuzz.cpp") != 0) abort();
  return 0;
}
