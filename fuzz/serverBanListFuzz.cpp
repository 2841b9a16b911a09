// An arbitrary "ban.txt" in the server's working folder read by the log-in's
// ban list load: every id is a run of the file's digits, read without
// overflow (a long run saturates) and kept once, and the load reads the
// file it finds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Network/networkServer.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  servertest::ServerClock clock;
  clock.makeTransport = false;
  FuzzWorkingFolder folder(clock.dataHome.Path().string());
  std::ofstream(clock.dataHome.Path() / "ban.txt", std::ios::binary)
      .write(reinterpret_cast<const char *>(data), std::streamsize(size));
  NetworkServer server(nullptr, RString(), RString(), 8, 0);
  server.LoadBanList();
  const AutoArray<int64_t> &ids = server.GetBanListFile();
  const AutoArray<int64_t> parsed = NetworkServer::ParseBanList(reinterpret_cast<const char *>(data), size);
  if (ids.Size() != parsed.Size()) std::abort();
  size_t runs = 0;
  for (size_t i = 0; i < size; ++i)
    if (data[i] >= '0' && data[i] <= '9' && (i == 0 || data[i - 1] < '0' || data[i - 1] > '9')) ++runs;
  // Every run is an id, each id kept once.
  if (size_t(ids.Size()) > runs || (runs > 0 && ids.Size() == 0)) std::abort();
  for (int i = 0; i < ids.Size(); ++i) {
    if (ids[i] < 0 || ids[i] != parsed[i]) std::abort();
    for (int k = 0; k < i; ++k)
      if (ids[k] == ids[i]) std::abort();
  }
  return 0;
}
