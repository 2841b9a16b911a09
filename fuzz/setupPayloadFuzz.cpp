// The payload trailer (the input as the end of files of several sizes) and
// the built-in file list over arbitrary bytes; round trips of what parses.
#include <cstdint>
#include <string_view>

#include "Setup/payload.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char *>(data), size);
  for (uint64_t extra : {uint64_t(0), uint64_t(1000), uint64_t(0xFFFFFFFFull)}) {
    uint64_t needed = 0;
    const uint64_t fileSize = size + extra;
    auto volumes = Setup::ParsePayloadTrailer(bytes, fileSize, needed);
    if (needed && needed <= size) __builtin_trap(); // asked for bytes it had
    for (const Setup::PayloadVolume &volume : volumes)
      if (uint64_t(volume.start) + volume.size > fileSize) __builtin_trap();
  }
  std::vector<Setup::FileListEntry> list;
  if (Setup::ParseFileList(bytes, list) && Setup::MakeFileList(list) != bytes.substr(0, Setup::MakeFileList(list).size()))
    __builtin_trap();
  return 0;
}
