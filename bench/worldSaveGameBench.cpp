// A saved game through slot 1 of a world with 10,000 entities of one type
// spread over the lists: the save, and the load into a fresh world, in ms
// each. Beside them the archive alone on the same file with no world: the
// database read from the saved file and written again as a binary file.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/knownFolders.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int SavedEntities = 10000;

class BenchSaveType : public EntityType {
public:
  BenchSaveType() {
    _name = "BenchThing";
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

class BenchSaveWorld : public World {
public:
  Ref<Entity> CreateNonAIVehicle(const char *type, const char *) override {
    if (!type || std::strcmp(type, "BenchThing") != 0) return nullptr;
    return new Entity(nullptr, _type, CreateObjectId{});
  }
  Ref<EntityType> _type = new BenchSaveType();
};

const std::string &SaveFolder() {
  static const std::string folder = [] {
    std::string temp;
    if (!Platform::GetTemporaryFolder(temp)) temp = "/tmp";
    const std::string made = temp + "/save-game-bench/";
    (void)Platform::CreateFolders(made.substr(0, made.size() - 1));
    return made;
  }();
  return folder;
}

// The configuration, the landscape and a world filled with the entities.
struct SaveBenchScene {
  SaveBenchScene() : land(nullptr, nullptr, true) {
    static const char text[] = "class CfgWorlds { class DefaultWorld {}; class benchWorld {}; };\n"
                               "class CfgPatches {};\n";
    Pars().Clear();
    (void)Pars().ParseText(text, std::strlen(text), "config.cpp");
    (void)land.SetDimensions(16, 16, 16, 16, 50.0f);
    GLandscape = &land;
    SetSaveDirectory(RString(SaveFolder().c_str()));
  }
  ~SaveBenchScene() {
    GLandscape = nullptr;
    GWorld = nullptr;
  }
  void Fill(BenchSaveWorld &world) {
    GWorld = &world;
    world.SetCurrentWorldName("benchWorld");
    for (int i = 0; i < SavedEntities; ++i) {
      Ref<Entity> entity = new Entity(nullptr, world._type, CreateObjectId{i + 1, ObjectId::Vehicle(i + 1)});
      Matrix4P frame;
      frame.SetIdentity();
      frame.SetPosition(Vector3P(float(i % 100) * 7.0f, 0, float(i / 100) * 7.0f));
      entity->SetTransform(frame);
      switch (i % 4) {
      case 0: world.Vehicles().Add(entity); break;
      case 1: world.Vehicles().AddToLevel(3, entity); break;
      case 2: world.SlowVehicles().Add(entity); break;
      default: world.FastVehicles().Add(entity); break;
      }
    }
  }
  Landscape land;
};

void BM_SaveGameSlot(benchmark::State &state) {
  SaveBenchScene scene;
  BenchSaveWorld world;
  scene.Fill(world);
  for (auto _ : state) benchmark::DoNotOptimize(world.SaveGameType(1));
  world.Clear();
}

void BM_LoadGameSlot(benchmark::State &state) {
  SaveBenchScene scene;
  {
    BenchSaveWorld source;
    scene.Fill(source);
    benchmark::DoNotOptimize(source.SaveGameType(1));
    source.Clear();
  }
  for (auto _ : state) {
    BenchSaveWorld world;
    GWorld = &world;
    world.SetCurrentWorldName("benchWorld");
    benchmark::DoNotOptimize(world.LoadGameType(1, true));
    state.PauseTiming();
    world.Clear();
    state.ResumeTiming();
  }
}

// The archive alone: the saved file read into the database and written
// again as a binary file.
void BM_PlainArchiveSave(benchmark::State &state) {
  SaveBenchScene scene;
  {
    BenchSaveWorld source;
    scene.Fill(source);
    benchmark::DoNotOptimize(source.SaveGameType(1));
    source.Clear();
  }
  const std::string file = SaveFolder() + "save.qls";
  const std::string copy = SaveFolder() + "plain.qls";
  ParamArchiveSave ar(World::SaveVersion);
  benchmark::DoNotOptimize(ar.LoadBase(file.c_str(), true));
  for (auto _ : state) benchmark::DoNotOptimize(ar.Save(copy.c_str(), true));
}

void BM_PlainArchiveLoad(benchmark::State &state) {
  SaveBenchScene scene;
  {
    BenchSaveWorld source;
    scene.Fill(source);
    benchmark::DoNotOptimize(source.SaveGameType(1));
    source.Clear();
  }
  const std::string file = SaveFolder() + "save.qls";
  for (auto _ : state) {
    ParamArchiveLoad ar;
    benchmark::DoNotOptimize(ar.Load(file.c_str(), true));
  }
}

BENCHMARK(BM_SaveGameSlot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainArchiveSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGameSlot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainArchiveLoad)->Unit(benchmark::kMillisecond);

} // namespace
