// Collapses of destroyed objects from other machines and from saved games:
// received creation messages 75 whose "destroy" reference names the one
// house, nothing or an unknown object and whose "timeToLive" is any float
// (NaN, infinities, 0, negative, huge), and saved states whose "anim" and
// "destSpeed" are any text a number may be written as. Each collapse made is
// stepped 100 times of 1 s; one whose figures end it within that time must
// have ended, and no loaded figure may be unusable.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace {

// The world finds the house by its object id; the network by id 7.
class DestructedFuzzWorld : public World {
public:
  SoftLink<Object> FindObject(const ObjectId &id) override {
    if (house && house->GetObjectIdRaw() == id) return SoftLink<Object>(house);
    return World::FindObject(id);
  }
  Object *house = nullptr;
};
class DestructedFuzzNetwork : public NetworkManager {
public:
  Object *GetObject(const NetworkId &id) const override { return id.id == 7 ? house : nullptr; }
  Object *house = nullptr;
};

using DestructedFuzzInput = FuzzBytes;

// Steps the collapse; it must end when its figures say it does in time.
void StepCollapse(ObjectDestructed &collapse) {
  const float speed = collapse.GetAnimSpeed(), anim = collapse.GetAnim();
  // A time too short for a float to invert gives an infinite speed, which
  // ends the collapse at its first step.
  if (!(speed > 0) || !std::isfinite(anim)) std::abort();
  collapse.SetPosition(Vector3P(1, 0, 1));
  for (int step = 0; step < 100 && !collapse.IsDeleted(); ++step) collapse.Simulate(1.0f, SimulationImportance(0));
  if ((1.0f - anim) / speed < 99.0f && !collapse.IsDeleted()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SetDataNameFunctions(&GFuzzRefuseFiles);
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  World *previousWorld = GWorld;
  AbstractScene *previousScene = GScene;
  SceneDouble scene;
  scene.camera = Vector3P(0, 0, 0);
  GScene = &scene;
  DestructedFuzzNetwork network;
  NetworkManager *previousManager = NetworkManager::SetInstance(&network);
  {
    DestructedFuzzWorld world;
    GWorld = &world;
    Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
    Object house(model, CreateObjectId{1, ObjectId::Vehicle(1)});
    world.house = &house;
    network.house = &house;
    DestructedFuzzInput in(data, size);
    if (in.Byte() & 1) {
      std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTCreateObjectDestructed);
      const NetworkMessageFormat *format = GetNetworkMessageFormat(NMTCreateObjectDestructed);
      auto *create = dynamic_cast<NetworkMessageCreateObjectDestructed *>(message.get());
      if (create && format) {
        create->type = in.Byte() % 7 == 0 ? RString("#crater") : RString("#objectdestructed");
        create->destroy = NetworkId{int32_t(in.Byte() % 3), int32_t(in.Byte() % 9)};
        create->timeToLive = in.EdgeFloat();
        NetworkMessageContext context(message.get(), format, NMCCreate, false);
        Ref<Entity> made = ObjectDestructed::CreateFromMessage(context);
        if (auto *collapse = dynamic_cast<ObjectDestructed *>(made.GetRef())) StepCollapse(*collapse);
      }
    } else {
      Ref<ObjectDestructed> original = new ObjectDestructed(in.Byte() & 1 ? &house : nullptr, 2);
      std::string text;
      if (FuzzSaveText(*original, text)) {
        text = FuzzReplaceSavedValues(text, "anim", "anim=" + in.EdgeNumberText() + ";");
        text = FuzzReplaceSavedValues(text, "destSpeed", "destSpeed=" + in.EdgeNumberText() + ";");
        QIStrStream stream(text.data(), static_cast<uint32_t>(text.size()));
        ParamArchiveLoad load(stream);
        Ref<ObjectDestructed> loaded = new ObjectDestructed();
        if (load.IsLoaded() && FuzzLoadBothPasses(load, *loaded)) StepCollapse(*loaded);
      }
    }
    world.Clear();
    house.SetDestroyPhase(0);
    GWorld = previousWorld;
  }
  NetworkManager::SetInstance(previousManager);
  GScene = previousScene;
  GFrameFunctions = previousFrame;
  return 0;
}
