// The static entity entries and the persistence check of a loaded world.
//
// The converter records per land square which kinds of persistence its
// objects need (simulation, sound, road, forest, house). When a world is
// loaded, the squares whose objects it judged to need simulation or sound
// are read once: a square whose objects' types want an entity keeps its
// list in memory for the world's life, and a square where the converter's
// guess and the types disagree is reported.
#include <cstdint>

#include "El/Common/timeManager.hpp"
#include "El/FileServer/fileServer.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/landscapeRecords.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Landscape/objectListCache.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/World/world.hpp"

namespace {

// Persistence bits of a land square: the or of its objects' persistence
// classes.
constexpr int PersistenceSimulation = 1, PersistenceSound = 2, PersistenceRoad = 4, PersistenceForest = 8,
              PersistenceHouse = 16;
// The priority of the readiness test of a square that must be read now.
constexpr int PersistenceReadyPriority = 0;
// The frame time of the global budget between tries, so that the object
// lists get their share again.
constexpr float PersistenceBudgetFrame = 0.1f;

// The bits as the messages print them: " simulation", " sound", " road",
// " forest", " house" in that order for the bits set.
RString PersistenceText(int bits) {
  static const struct {
    int bit;
    const char *text;
  } names[] = {{PersistenceSimulation, " simulation"},
               {PersistenceSound, " sound"},
               {PersistenceRoad, " road"},
               {PersistenceForest, " forest"},
               {PersistenceHouse, " house"}};
  RString text("");
  for (const auto &name : names)
    if (bits & name.bit) text = text + name.text;
  return text;
}

const char *PersistenceModelClass(const Object *object) {
  const LODShapeWithShadow *shape = object->GetShape();
  return shape && shape->_className.Data() ? shape->_className.Data() : "";
}

const char *PersistenceModelName(const Object *object) {
  const LODShapeWithShadow *shape = object->GetShape();
  return shape ? shape->GetName() : "";
}

// Whether a record of the square's stored list names a model whose land
// class gives a type that wants an entity. Reads the records of [start, end)
// of the world file up to the first negative id, waiting for the data.
bool PersistenceRecordsNeedEntity(IFileBuffer *file, const ObjectRectIndex &index, int version, int32_t start,
                                  int32_t end) {
  QIFStream in;
  in.AttachSource(new FileBufferSub(file, uint32_t(start), uint32_t(end - start)));
  const uint32_t size = uint32_t(end - start);
  while (!in.RequestRange(nullptr, nullptr, PersistenceReadyPriority, 0, size)) {
    ProgressRefresh();
    if (GFileServer) GFileServer->Update();
  }
  SerializeBinStream f(&in);
  const AutoArray<RStringB> &names = index.ModelNames();
  VehicleTypeBank &types = VehicleTypes();
  while (!in.Failed() && in.TellG() < size) {
    StreamedRecord record;
    if (!StreamedRead(in, f, &record.id, sizeof record.id) || record.id < 0) break;
    if (!StreamedReadRest(in, f, record, version)) break;
    if (record.model < 0 || record.model >= names.Size() || !names[record.model].Data()) continue;
    Ref<EntityType> type = types.FindShape(names[record.model].Data());
    if (type && type->NeedsEntity()) return true;
  }
  return false;
}

} // namespace

void Landscape::VerifyPersistence(const AutoArray<uint8_t> &persistence) {
  if (!_objIndex || !_worldFile || _landRange <= 0) return;
  const ObjectRectIndex &index = *_objIndex;
  if (index.Offsets().GetWidth() != _landRange || index.Offsets().GetHeight() != _landRange) return;
  if (persistence.Size() < _landRange * _landRange) return;
  int x = 0, z = 0;
  do {
    const int bits = persistence[z * _landRange + x];
    if (!(bits & (PersistenceSimulation | PersistenceSound))) continue;
    int32_t start, end;
    index.GetRange(x, z, start, end);
    if (start < 0 || start >= end) continue;
    if (PersistenceRecordsNeedEntity(_worldFile, index, _worldVersion, start, end)) {
      for (;;) {
        ProgressRefresh();
        if (GFileServer) GFileServer->Update();
        GGlobalBudget().NewFrame(PersistenceBudgetFrame);
        if (ObjectListReady(PersistenceReadyPriority, x, z) != 0) break;
      }
      ObjectListUsed list = UseObjects(x, z);
      bool kept = false, marked = false;
      for (int i = 0; i < list.Size(); ++i) {
        Object *object = list[i];
        Ref<EntityType> type = ObjectEntityType(object, PersistenceModelName(object));
        if (type && type->NeedsEntity()) {
          // One more use than any handle: the list stays for the world's life.
          AddObjectListUse(x, z);
          kept = true;
          break;
        }
        if (object->GetPersistenceClass() & (PersistenceSimulation | PersistenceSound)) {
          LogDebugLine("Warning: %s: Kovelized guessed persistence wrong, class %s", object->GetDebugName().Data(),
                       PersistenceModelClass(object));
          marked = true;
        }
      }
      if (!kept && !marked) {
        LogDebugLine("Late no persistence detection, kovelize reasons %d -%s", bits, PersistenceText(bits).Data());
        for (int i = 0; i < list.Size(); ++i)
          LogDebugLine("%s, class '%s'", list[i]->GetDebugName().Data(), PersistenceModelClass(list[i]));
      }
    }
    ProgressRefresh();
  } while (index.Offsets().NextInGrid(x, z));
}

void Landscape::CreateStaticEntities(const AutoArray<StaticClassRecord> &records) {
  _staticEntities.Reserve(_staticEntities.Size() + records.Size());
  VehicleTypeBank &types = VehicleTypes();
  for (const StaticClassRecord &record : records) {
    Ref<EntityType> type = types.New(record.className.Data() ? record.className.Data() : "");
    if (!type) continue;
    EntityAIType *aiType = dynamic_cast<EntityAIType *>(type.GetRef());
    if (!aiType) {
      LogDebugLine("Non-AI type %s", type->GetName().Data() ? type->GetName().Data() : "");
      continue;
    }
    if (aiType->NeedsEntity()) continue;
    _staticEntities.Add(record.id, aiType, record.position);
  }
  _staticEntities.Trim();
}
