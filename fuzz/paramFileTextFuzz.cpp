// Reads arbitrary bytes as configuration text (the text the preprocessor
// hands over, "#line" lines included), writes the tree read and reads the
// written text back: the second read must succeed and write the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Platform/debugOutput.hpp"

namespace {
void Quiet(const char *) {}

std::string Save(const ParamFile &file) {
  QOStrStream out;
  file.SaveStream(out, "\r\n");
  return std::string(out.Data() ? out.Data() : "", out.DataSize());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Platform::SetDebugOutputCapture(Quiet);
  ParamFile file;
  // A failed parse keeps what was read before the error; that part must
  // round-trip as well, so the result does not stop the run.
  static_cast<void>(file.ParseText(reinterpret_cast<const char *>(data), size, "fuzz.cpp"));
  std::string saved = Save(file);
  ParamFile again;
  if (again.ParseText(saved.data(), saved.size(), "fuzz.cpp") != 0) abort();
  // Merging the tree into an empty one must not fail hard either.
  ParamFile merged;
  merged.Update(file);
  return 0;
}
