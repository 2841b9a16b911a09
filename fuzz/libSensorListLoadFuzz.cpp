// Saved sensor matrices: archive text with any keys, values and "items"
// counts (columns, rows, cells and their clamped fields, the cursor),
// loaded in both passes through the world's load step into a world holding
// a few persons in groups of two centres and a few vehicles that the
// archive's references may name; then one time-sliced update and one
// visibility query, which must find one cell per column in every row.
#include <cfloat>
#include <cstdint>
#include <utility>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/sensorList.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// Answers every view test at once.
class FuzzLandscape : public Landscape {
public:
  FuzzLandscape() : Landscape(GEngine, nullptr, true) {}
  float VisibleFromObject(const Object *, const Object *, float, int) override { return 0.5f; }
};

// Finds the run's entities by the identities 1..n their references save.
class FuzzWorld : public World {
public:
  SoftLink<Object> FindObject(const ObjectId &id) override {
    for (const auto &[objectId, object] : objects)
      if (objectId == id) return SoftLink<Object>(object);
    return SoftLink<Object>();
  }
  std::vector<std::pair<ObjectId, Object *>> objects;
};

void SensorFuzzRun(ParamArchiveLoad &ar) {
  World *previousWorld = GWorld;
  Landscape *previousLand = GLandscape;
  FuzzWorld world;
  GWorld = &world;
  FuzzLandscape land;
  GLandscape = &land;
  Glob().time = 300000;
  {
    Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
    Ref<AICenter> centers[2] = {new AICenter(0), new AICenter(1)};
    centers[0]->SetFriendship(1, 0.0f);
    Ref<AIGroup> groups[2] = {new AIGroup(), new AIGroup()};
    RefArray<AIBrain> brains;
    RefArray<EntityAI> entities;
    // Persons with ids 1..3 (their saved references name 2..4), vehicles 4..6.
    for (int i = 1; i <= 6; ++i) {
      const CreateObjectId id{i, ObjectId::Vehicle(i)};
      EntityAI *entity = i <= 3 ? static_cast<EntityAI *>(new Person(nullptr, type, id)) : new EntityAI(nullptr, type, id);
      entities.Add(Ref<EntityAI>(entity));
      world.objects.push_back({ObjectId::Vehicle(i), entity});
      entity->Move(Vector3P(float(i) * 150.0f, 0, 0));
      // The ids come back with the entities' saves: a few stale ones too.
      entity->SetSensorColID(i - 4);
      if (i <= 3) {
        auto *person = static_cast<Person *>(entity);
        person->SetSensorRowID(i - 2);
        Ref<AIBrain> brain = new AIBrain();
        brain->SetPerson(person);
        person->SetBrain(brain);
        groups[i % 2]->SetCenter(centers[i % 2]);
        groups[i % 2]->AddUnit(brain);
        brains.Add(brain);
      }
    }
    for (int pass = 1; pass <= 2; ++pass) {
      ar.SetPass(pass);
      if (world.SerializeSensorList(ar) != LSOK) break;
    }
    SensorList &list = world.Sensors();
    // A row holds a cell per column; only a free row may hold none, as it
    // was saved (it gets its cells when a sensor takes it).
    for (int row = 0; row < list.GetRowCount(); ++row) {
      const SensorRow &entry = list.GetRow(row);
      const bool freeWithoutCells = !entry._vehicle.NotNull() && entry._info.Size() == 0;
      if (entry._info.Size() != list.GetColCount() && !freeWithoutCells) __builtin_trap();
    }
    list.Update();
    (void)list.GetVisibility(static_cast<Person *>(entities[0].GetRef()), entities[4], 1.0f);
    (void)list.GetLastVisibleTime(static_cast<Person *>(entities[1].GetRef()), entities[3]);
    ParamArchiveSave save(12);
    (void)world.SerializeSensorList(save);
    list.Clear();
    for (int i = 0; i < brains.Size(); ++i) brains[i]->SetPerson(nullptr);
    for (int i = 0; i < entities.Size(); ++i) entities[i]->SetBrain(nullptr);
  }
  GLandscape = previousLand;
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  QIStrStream in(reinterpret_cast<const char *>(data), static_cast<uint32_t>(size));
  ParamArchiveLoad ar(in);
  if (ar.IsLoaded()) SensorFuzzRun(ar);
  GFrameFunctions = previousFrame;
  return 0;
}
