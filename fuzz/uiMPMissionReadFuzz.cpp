// A multiplayer mission folder whose "description.ext", "mission.zxm" and
// "stringtable.csv" are the input, split by a header of three 16-bit
// lengths: the mission is read as the host's lobby reads it and adds at
// most one record. A "mission.zxm" starting with the binary magic is read
// in its binary form, any other as text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Es/Platform/files.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Ui/multiplayerMissions.hpp"
#include "tests/support/tempDir.hpp"

namespace {
void WriteMissionPart(const std::string &path, const uint8_t *&data, size_t &size, size_t length) {
  if (length > size) length = size;
  if (!Platform::WriteFileAtomic(path, data, length)) __builtin_trap();
  data += length, size -= length;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static testsupport::TempDir folder;
  FuzzWorkingFolder working(folder.Path().string());
  if (size < 6) return 0;
  size_t lengths[3];
  for (size_t &length : lengths) length = size_t(data[0]) | (size_t(data[1]) << 8), data += 2;
  size -= 6;
  const std::string mission = "MPMissions/m.World/";
  if (!Platform::CreateFolders(mission)) __builtin_trap();
  WriteMissionPart(mission + "description.ext", data, size, lengths[0]);
  WriteMissionPart(mission + "mission.zxm", data, size, lengths[1]);
  WriteMissionPart(mission + "stringtable.csv", data, size, lengths[2]);
  FuzzWithQuietFrame(0, [&] {
    AutoArray<MPMissionInfo> missions;
    ReadMissionFromFolder("m.World", "MPMissions\\m.World", MPMissionFolder, missions, RString());
    if (missions.Size() != 1) __builtin_trap();
    if (!(missions[0].world == RString("World"))) __builtin_trap();
  });
  return 0;
}
