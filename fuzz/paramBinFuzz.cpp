// Reads arbitrary bytes as a binary configuration file. A file that loads is
// written in the current version and must load again; any input either
// loads or fails with a code, without reading outside the data. What loads
// is also merged into another tree and read there after its own file is
// gone.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "El/ParamFile/paramBin.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "El/QStream/serializeBin.hpp"
#include "Es/Platform/debugOutput.hpp"
#include "fuzz/paramTreeRead.hpp"

namespace {
void ParamBinQuiet(const char *) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Platform::SetDebugOutputCapture(ParamBinQuiet);
  // An own copy, so that a read past the end is seen by the sanitizer.
  std::vector<uint8_t> bytes(data, data + size);
  QIStrStream in(bytes.data(), static_cast<uint32_t>(bytes.size()));
  auto owned = std::make_unique<ParamFile>();
  ParamFile &file = *owned;
  ParamFileContext context;
  int code = ParamFileLoadBinFromStream(file, in, nullptr, nullptr, nullptr, &context);
  if (code < 0) abort();

  // A single body read at an offset taken from the data.
  if (size >= 8) {
    uint32_t offset = 0;
    __builtin_memcpy(&offset, data + size - 4, 4);
    QIStrStream again(bytes.data(), static_cast<uint32_t>(bytes.size()));
    SerializeBinStream f(&again);
    ParamFileContext single = context;
    ParamClass cls;
    // Any code is an answer here; the sanitizers watch the read itself.
    static_cast<void>(ParamBinLoadClassBody(cls, f, single, offset % static_cast<uint32_t>(size)));
  }

  if (code != 0) return 0;
  QOStrStream out;
  if (!ParamFileSaveBin(file, out)) abort();
  QIStrStream saved(out.Data(), out.DataSize());
  ParamFile back;
  if (ParamFileLoadBinFromStream(back, saved) != 0) abort();
  ParamFile merged;
  merged.Update(file);
  owned.reset();
  fuzzparam::ReadAll(merged);
  return 0;
}
