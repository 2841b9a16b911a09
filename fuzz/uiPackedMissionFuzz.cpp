// A mission folder and a packed mission made from the input, then their
// display names read. The input holds up to three parts separated by zero
// bytes: the "mission.zxm" text, the "stringtable.csv" text and the bytes
// of a bank file. The folder gets the mission file as text and, made from
// it where it parses, as a binary configuration; the bank file is read as
// it stands. Only the target's own folder is touched.
#include <cstdint>
#include <string>

#include "El/ParamFile/paramBin.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qbankList.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Ui/packedMissions.hpp"
#include "tests/support/tempDir.hpp"

namespace {

testsupport::TempDir &PackedFuzzFolder() {
  static testsupport::TempDir folder;
  return folder;
}

void PackedFuzzRead(const char *path, bool isFolder) {
  LocalizedString name;
  ReadBriefingName(name, path, isFolder);
  if (GStringTables().Find("Temporary")) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 16) return 0;
  std::string parts[3];
  FuzzSplitAtZeros(data, size, parts, true);
  return FuzzWithQuietFrame(0, [&] {
    const bool useBanks = GUseFileBanks;
    GUseFileBanks = true;
    const int banks = GFileBanks.Size();
    {
      FuzzWorkingFolder folder(PackedFuzzFolder().Path().string());
      testsupport::TempDir &dir = PackedFuzzFolder();
      dir.Write("missions/t.Desert/mission.zxm", parts[0]);
      dir.Write("missions/t.Desert/stringtable.csv", parts[1]);
      dir.Write("missions/p.Desert.pbo", parts[2]);
      PackedFuzzRead("missions\\t.Desert", true);
      ParamFile file;
      QOStrStream binary;
      if (file.ParseText(parts[0].data(), parts[0].size(), "mission.zxm") == LSOK && ParamFileSaveBin(file, binary)) {
        dir.Write("missions/b.Desert/mission.zxm", std::string(binary.Data(), binary.DataSize()));
        dir.Write("missions/b.Desert/stringtable.csv", parts[1]);
        PackedFuzzRead("missions\\b.Desert", true);
        (void)GetMissionFolderDisplayName("missions\\b.Desert\\");
      }
      PackedFuzzRead("missions\\p.Desert", false);
      (void)GetMissionFolderDisplayName("missions\\t.Desert\\");
    }
    if (GFileBanks.Size() != banks) __builtin_trap();
    GUseFileBanks = useBanks;
  });
}
