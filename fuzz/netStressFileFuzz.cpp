// Arbitrary bytes as "netstress.txt" read by the stress simulation's Reload:
// no crash, and the stored settings always within their clamps (delays of
// 0..10000 ms with the largest not below the least, a loss of 0..0.99).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Es/Platform/files.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/NetTransport/netStress.hpp"
#include "lib/NetTransport/netTransportSettings.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// The folder of the file, made once and removed at exit.
const std::string &StressFuzzFolder() {
  static testsupport::TempDir folder;
  static const std::string path = folder.Path().string();
  return path;
}

int StressFuzzRun(const uint8_t *data, size_t size) {
  const std::string &folder = StressFuzzFolder();
  NetTransportSettings settings = GetNetTransportSettings();
  settings.stressFolder = folder;
  SetNetTransportSettings(settings);
  const std::string name = folder + "/" + NetStress::FileName;
  Platform::FileHandle file = Platform::OpenWrite(name);
  if (file == Platform::InvalidFile) std::abort();
  if (size > 0 && !Platform::WriteFile(file, data, size)) std::abort();
  Platform::CloseFile(file);

  Ref<NetStress> stress = new NetStress(1000000, 0, 0);
  const uint64_t least = stress->GetMinDelay(), range = stress->GetDelayRange();
  const double loss = stress->GetLoss();
  if (!stress->IsEnabled()) std::abort();
  if (least > 10000000 || least + range > 10000000) std::abort();
  if (!(loss >= 0 && loss <= 0.99)) std::abort();
  return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithQuietFrame(0, [&] { StressFuzzRun(data, size); });
}
