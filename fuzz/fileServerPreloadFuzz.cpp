// Reads a preload list from arbitrary bytes: every entry passed on has a
// non-empty name without ':' that stays inside the working folder.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "El/FileServer/preloadList.hpp"
#include "El/QStream/qstream.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QIStrStream in(data, static_cast<uint32_t>(size));
  int entries = 0;
  int lines = ReadPreloadList(in, [&](const RString &name, uint32_t, uint32_t) {
    if (name.GetLength() == 0 || std::strchr(name.Data(), ':') || !IsPreloadNameInside(name)) std::abort();
    ++entries;
    return true;
  });
  if (entries > lines) std::abort();
  return 0;
}
