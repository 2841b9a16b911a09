// Switching to a mission with any world, mission, subdirectory and
// parameter texts (up to 300 bytes each, any bytes) in a working folder of
// its own: the mission folder is empty or lies below the missions folder.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Ui/missionSession.hpp"
#include "tests/support/tempDir.hpp"

namespace {
// A text of up to 300 bytes: a length byte pair, then the bytes (a zero
// byte ends the text, as the names are zero-terminated).
std::string MissionFuzzText(FuzzBytes &in) {
  const size_t length = ((size_t(in.Byte()) << 8) | in.Byte()) % 301;
  std::string text;
  for (size_t i = 0; i < length && in.More(); ++i) text += char(in.Byte());
  return text.substr(0, text.find('\0'));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static testsupport::TempDir folder;
  FuzzWorkingFolder working(folder.Path().string());
  FuzzBytes in(data, size);
  const std::string world = MissionFuzzText(in), mission = MissionFuzzText(in);
  const std::string subdirectory = MissionFuzzText(in), parameters = MissionFuzzText(in);
  FuzzWithQuietFrame(0, [&] {
    SetMission(world.c_str(), mission.c_str(), subdirectory.c_str(), parameters.c_str(), RString(), false);
    const RString missions = GetMissionsDirectory();
    const RString directory = GetMissionDirectory();
    if (!directory.IsEmpty()) {
      // Below the missions folder, one plain folder name and a '\'.
      const size_t base = size_t(missions.GetLength());
      if (std::strncmp(directory.Data(), missions.Data(), base) != 0) __builtin_trap();
      const std::string rest(directory.Data() + base);
      if (rest.size() < 2 || rest.back() != '\\' || rest.find_first_of("\\/:") != rest.size() - 1) __builtin_trap();
      if (rest == ".\\" || rest == "..\\") __builtin_trap();
    }
    SetMission(RString(), RString(), RString(), RString(), RString(), false);
  });
  return 0;
}
