// The input is the text of the host list "hosts.txt", written into a folder
// of the target's own and read as the network manager's start-up reads it
// (preprocessed, its expressions evaluated in a namespace of their own).
// Every host must come with a port from 0 to 65535.
#include <cstddef>
#include <cstdint>
#include <string>

#include "El/QStream/qstream.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Network/sessionEnum.hpp"
#include "tests/support/tempDir.hpp"

namespace {
const std::string &HostListFuzzFolder() {
  static testsupport::TempDir folder;
  static const std::string path = folder.Path().string();
  return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithQuietFrame(0, [&] {
    FuzzWorkingFolder working(HostListFuzzFolder());
    {
      QOFStream out;
      out.Open(HostListFileName);
      out.Write(data, uint32_t(size));
      out.Close();
    }
    const AutoArray<HostEntry> hosts = ReadHostList(HostListFileName);
    for (const HostEntry &host : hosts)
      if (host.port < 0 || host.port > 65535) __builtin_trap();
  });
}
