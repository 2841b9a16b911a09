// A "Missions\" folder made from the input listed by the single mission
// display, and the overview of each of its rows shown. The input holds up
// to three parts separated by zero bytes: a mission folder's
// "description.ext", a "stringtable.csv" (of that mission and of a
// subfolder) and the bytes of a packed mission file. Afterwards the bank list holds nothing but the one
// mounted mission, and the folders' table "Temporary" is gone. Only the
// target's own folder is touched.
#include <cstdint>
#include <string>

#include "El/QStream/qbankList.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/packedMissions.hpp"
#include "lib/Ui/singleMission.hpp"
#include "tests/support/tempDir.hpp"

namespace {

testsupport::TempDir &SingleMissionFuzzFolder() {
  static testsupport::TempDir folder;
  return folder;
}

constexpr char SingleMissionFuzzResource[] = R"(
class RscDisplaySingleMission {
  class controls {
    class List { idc = 101; type = 5; style = 0; x = 0; y = 0; w = 0.3; h = 0.5; font = "f"; sizeEx = 0.03;
      rowHeight = 0.03; colorText[] = {1, 1, 1, 1}; colorSelect[] = {1, 1, 1, 1}; };
    class Overview { idc = 102; type = 9; x = 0.4; y = 0; w = 0.5; h = 0.5; };
  };
};
)";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 16) return 0;
  std::string parts[3];
  FuzzSplitAtZeros(data, size, parts, true);
  return FuzzWithEngineConfigText(SingleMissionFuzzResource, 0, [&] {
    const bool useBanks = GUseFileBanks;
    GUseFileBanks = true;
    const int banks = GFileBanks.Size();
    {
      FuzzWorkingFolder folder(SingleMissionFuzzFolder().Path().string());
      testsupport::TempDir &dir = SingleMissionFuzzFolder();
      dir.Write("Missions/t.Desert/description.ext", parts[0]);
      dir.Write("Missions/t.Desert/stringtable.csv", parts[1]);
      dir.Write("Missions/sub/stringtable.csv", parts[1]);
      dir.Write("Missions/p.Desert.pbo", parts[2]);
      Ref<DisplaySingleMission> display = new DisplaySingleMission(RString(""));
      if (CListBoxContainer *list = display->GetList())
        for (int row = 0; row < list->GetSize(); ++row) {
          list->SetCurSel(row, false);
          display->UpdateOverview();
        }
      if (GStringTables().Find("Temporary")) __builtin_trap();
    }
    UnloadBanksByPrefix(SinglePlayerMountPrefix);
    if (GFileBanks.Size() != banks) __builtin_trap();
    GUseFileBanks = useBanks;
  });
}
