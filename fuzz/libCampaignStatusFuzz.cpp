// A campaign's "objects.sav" from the input, in binary or text form, placed
// in the load folder of a user folder of the target's own; then every class
// of "Objects" and "Identities" the file holds is loaded by loadStatus and
// loadIdentity into a soldier with a brain and into a car. Every load must
// answer true or false.
#include <cstdint>
#include <string>
#include <vector>

#include "El/ParamFile/paramBin.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Platform/files.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/fuzzPlayerFolder.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/campaignStatusCommands.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Ui/missionSession.hpp"

namespace {

class CampaignStatusFuzzType : public EntityAIType {
public:
  CampaignStatusFuzzType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

// The class names of "Objects" and "Identities" in the file.
std::vector<std::string> SavedNames(const std::string &path, const char *className) {
  std::vector<std::string> names;
  ParamFile file;
  if (!ParamFileParseBin(file, path.c_str())) {
    file.Clear();
    if (file.Parse(path.c_str()) != LSOK) return names;
  }
  ParamEntryPtr cls = file.FindEntry(className);
  if (!cls || !cls->IsClass()) return names;
  for (int i = 0; i < cls->GetEntryCount() && i < 16; ++i) {
    const RStringB &name = cls->GetEntry(i)->GetName();
    names.emplace_back(name.Data() ? name.Data() : "");
  }
  return names;
}

void ExpectBool(const GameValue &result) {
  if (result.GetType() != GameBool) __builtin_trap();
}

void LoadEverySavedName(const std::string &path) {
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    static Ref<CampaignStatusFuzzType> type = new CampaignStatusFuzzType();
    Ref<Person> soldier = new Person(nullptr, type, CreateObjectId{});
    soldier->CreateUnit();
    Ref<EntityAI> car = new EntityAI(nullptr, type, CreateObjectId{});
    const GameValue objects[] = {CreateGameObject(soldier), CreateGameObject(car)};
    for (const std::string &name : SavedNames(path, CampaignStatusFile::StatusesClass))
      for (const GameValue &object : objects)
        ExpectBool(ObjLoadStatus(nullptr, object, GameValue(RString(name.c_str()))));
    for (const std::string &name : SavedNames(path, CampaignStatusFile::IdentitiesClass))
      for (const GameValue &object : objects)
        ExpectBool(ObjLoadIdentity(nullptr, object, GameValue(RString(name.c_str()))));
    soldier->CleanUp();
    car->CleanUp();
  }
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const FuzzPlayerFolder player("Fuzzer");
  const std::string user = player.Folder();
  const std::string folder = user + "Saved/Campaigns/camp1/";
  if (!Platform::CreateFolders(folder)) __builtin_trap();
  const std::string path = folder + CampaignStatusFile::FileName;
  if (!Platform::WriteFileAtomic(path, data, size)) __builtin_trap();
  SetCampaign(false, "Campaigns\\camp1\\", false);
  FuzzWithQuietFrame(200000, [&] { LoadEverySavedName(path); });
  SetCampaign(false, RString(), false);
  return 0;
}
