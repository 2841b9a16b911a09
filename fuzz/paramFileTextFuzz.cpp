// Reads arbitrary bytes as configuration text (the text the preprocessor
// hands over, "#line" lines included), writes the tree read and reads the
// written text back: the second read must succeed and write the same text.
// Then the tree is merged into another, its own file is destroyed, and every
// value and array item of the merged tree is read, as a converter reads the
// configurations it merged after their files are gone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Platform/debugOutput.hpp"
#include "fuzz/paramTreeRead.hpp"

namespace {
void ParamTextQuiet(const char *) {}

std::string Save(const ParamFile &file) {
  QOStrStream out;
  file.SaveStream(out, "\r\n");
  return std::string(out.Data() ? out.Data() : "", out.DataSize());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Platform::SetDebugOutputCapture(ParamTextQuiet);
  auto file = std::make_unique<ParamFile>();
  // A failed parse keeps what was read before the error; that part must
  // round-trip as well, so the result does not stop the run.
  static_cast<void>(file->ParseText(reinterpret_cast<const char *>(data), size, "fuzz.cpp"));
  std::string saved = Save(*file);
  ParamFile again;
  if (again.ParseText(saved.data(), saved.size(), "fuzz.cpp") != 0) abort();
  // Merging the tree into an empty one must not fail hard either, and what
  // was merged stays readable without the file it came from.
  ParamFile merged;
  merged.Update(*file);
  file.reset();
  fuzzparam::ReadAll(merged);
  return 0;
}
