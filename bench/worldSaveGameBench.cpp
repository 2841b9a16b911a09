// A saved game through slot 1 of a world with 10,000 entities of one type
// spread over the lists: the save, and the load into a fresh world, in ms
// each. Beside them, with no world: the archive saving and loading 10,000
// plain classes holding the same keys and values as the entities' classes
// (a transform, "oid", "type", "shape", "targetSide", in four lists), and
// the database alone read from the saved file and written again.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/knownFolders.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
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

// A class with the members an entity of the bench's type writes.
class PlainThing : public RefCount, public SerializeClass {
public:
  static PlainThing *CreateObject(ParamArchive &) { return new PlainThing(); }
  LSError Serialize(ParamArchive &ar) override {
    if (LSError r = ::Serialize(ar, "Transform", transform, 1); r != LSOK) return r;
    if (LSError r = ar.Serialize("oid", oid, 1); r != LSOK) return r;
    if (LSError r = ar.Serialize("type", type, 1); r != LSOK) return r;
    if (LSError r = ar.Serialize("shape", shape, 1); r != LSOK) return r;
    return ar.Serialize("targetSide", side, 1);
  }
  void Set(int index) {
    transform.SetIdentity();
    transform.SetPosition(Vector3P(float(index % 100) * 7.0f, 0, float(index / 100) * 7.0f));
    oid = 4 * index + 1;
  }

  Matrix4P transform;
  int32_t oid = 0;
  RString type = "BenchThing", shape, side = "CIV";
};

// An entity of the bench's type held by a plain class: the entity's own
// transfer of its members with none of the world's lists and bookkeeping.
class EntityThing : public RefCount, public SerializeClass {
public:
  static EntityThing *CreateObject(ParamArchive &) { return new EntityThing(); }
  LSError Serialize(ParamArchive &ar) override { return entity->Serialize(ar); }
  void Set(int index) {
    Matrix4P frame;
    frame.SetIdentity();
    frame.SetPosition(Vector3P(float(index % 100) * 7.0f, 0, float(index / 100) * 7.0f));
    entity->SetTransform(frame);
  }
  static Ref<EntityType> &Type() {
    static Ref<EntityType> type = new BenchSaveType();
    return type;
  }
  Ref<Entity> entity = new Entity(nullptr, Type(), CreateObjectId{});
};

// The four lists of one kind of item, filled with SavedEntities of them.
template <class Item> struct ItemLists : SerializeClass {
  LSError Serialize(ParamArchive &ar) override {
    static const char *const names[4] = {"Vehicles", "Level3", "SlowVehicles", "FastVehicles"};
    for (int i = 0; i < 4; ++i)
      if (LSError r = ar.Serialize(names[i], lists[i], 1); r != LSOK) return r;
    return LSOK;
  }
  void Fill() {
    for (int i = 0; i < SavedEntities; ++i) {
      Ref<Item> item = new Item();
      item->Set(i);
      lists[i % 4].Add(item);
    }
  }
  RefArray<Item> lists[4];
};

template <class Item> void SaveItems(benchmark::State &state) {
  SaveBenchScene scene;
  const std::string file = SaveFolder() + "items.qls";
  ItemLists<Item> items;
  items.Fill();
  for (auto _ : state) {
    ParamArchiveSave ar(World::SaveVersion);
    benchmark::DoNotOptimize(items.Serialize(ar));
    benchmark::DoNotOptimize(ar.Save(file.c_str(), true));
  }
}

template <class Item> void LoadItems(benchmark::State &state) {
  SaveBenchScene scene;
  const std::string file = SaveFolder() + "items.qls";
  {
    ItemLists<Item> items;
    items.Fill();
    ParamArchiveSave ar(World::SaveVersion);
    benchmark::DoNotOptimize(items.Serialize(ar));
    benchmark::DoNotOptimize(ar.Save(file.c_str(), true));
  }
  for (auto _ : state) {
    ItemLists<Item> items;
    ParamArchiveLoad ar;
    benchmark::DoNotOptimize(ar.Load(file.c_str(), true));
    ar.SetPass(1);
    benchmark::DoNotOptimize(items.Serialize(ar));
    ar.SetPass(2);
    benchmark::DoNotOptimize(items.Serialize(ar));
    state.PauseTiming();
    for (RefArray<Item> &list : items.lists) list.Clear();
    state.ResumeTiming();
  }
}

void BM_PlainClassesSave(benchmark::State &state) { SaveItems<PlainThing>(state); }
void BM_PlainClassesLoad(benchmark::State &state) { LoadItems<PlainThing>(state); }
// The floor: the entities' own transfers without the world.
void BM_EntityClassesSave(benchmark::State &state) { SaveItems<EntityThing>(state); }
void BM_EntityClassesLoad(benchmark::State &state) { LoadItems<EntityThing>(state); }

BENCHMARK(BM_SaveGameSlot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainClassesSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntityClassesSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainArchiveSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGameSlot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainClassesLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntityClassesLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainArchiveLoad)->Unit(benchmark::kMillisecond);

} // namespace
