// Destruction effects and explosions from other machines and from saved
// games: received creation messages 175 whose "object" and "owner"
// references name the house, nothing or an unknown object and whose five
// factors are any float (NaN, infinities, huge, negative); and saved states
// of destruction effects and of explosions whose keys hold any text a
// number or a time may be written as, with element arrays whose entries
// are rewritten the same way. Each entity made is stepped 100 times; no
// factor a made copy holds may be unusable.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/impactEntities.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace {

// HouseEffects holds one element each of light, destroy, damageAround and ruin, and Boom is the
// class the explosion case names. The quoted factor names are expressions, which is how an extreme
// figure reaches a light's brightness, a hiding time or a damage radius.
const char *const EffectsFuzzConfig = R"(
class CfgAmmo { class FuelExplosion { simulation = "shotShell"; hit = 100; indirectHit = 40; indirectHitRange = 8; }; };
class CfgLights { class Fire { color[] = {"intensity", 1, 1}; ambient[] = {0, 0, 0}; brightness = "lifeTime"; }; };
class CfgDestructPos { class Hide { timeBeforeHiding = "interval"; hideDuration = "lifeTime"; }; };
class CfgDamageAround { class Around { radiusRatio = "intensity"; indirectHit = "fireIntensity"; }; };
class Boom { class L { simulation = "light"; type = "Fire"; intensity = 1; interval = 1; lifeTime = 2; position[] = {0, 0, 0}; }; };
class HouseEffects {
  class DestructionEffects {
    class L { simulation = "light"; type = "Fire"; position = ""; intensity = 1; interval = 1; lifeTime = 3; };
    class D { simulation = "destroy"; type = "Hide"; position = ""; intensity = 1; interval = 1; lifeTime = 1; };
    class A { simulation = "damageAround"; type = "Around"; position = ""; intensity = 1; interval = 1; lifeTime = 1; };
    class R { simulation = "ruin"; type = "nothing"; position = ""; intensity = 1; interval = 1; lifeTime = 1; };
  };
};
)";

class EffectsFuzzType : public EntityAIType {
public:
  // The base gets an empty configuration entry, so the few fields needed are set by hand. Pars()
  // must already hold HouseEffects, which is why the configuration is parsed before the type is
  // made.
  EffectsFuzzType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
    _hasDestructionEffects = LoadDestructionEffects(*(Pars() >> "HouseEffects"), _destructionEffects);
  }
  bool IsAbstract() const override { return false; }
};

class EffectsFuzzHouse : public EntityAI {
public:
  // The fixed id is what EffectsFuzzWorld::FindObject compares, so a saved reference to the house
  // leads back to this one.
  EffectsFuzzHouse(LODShapeWithShadow *model, EntityAIType *type)
      : EntityAI(model, type, CreateObjectId{1, ObjectId::Vehicle(1)}) {}
  float GetSecondaryExplosion() const override { return strength; }
  float strength = 200;
};

// The world finds the house by its object id; the network by id 7.
class EffectsFuzzWorld : public World {
public:
  SoftLink<Object> FindObject(const ObjectId &id) override {
    if (house && house->GetObjectIdRaw() == id) return SoftLink<Object>(house);
    return World::FindObject(id);
  }
  Object *house = nullptr;
};
class EffectsFuzzNetwork : public NetworkManager {
public:
  // The creator is ignored, so a reference finds the house whenever its id is 7.
  Object *GetObject(const NetworkId &id) const override { return id.id == 7 ? house : nullptr; }
  Object *house = nullptr;
};

using EffectsFuzzInput = FuzzBytes;

// Each step takes two bytes, one for a length of 0 to 1.75 in quarters and one for the importance;
// a length byte of 13 gives 1.25. An entity that is marked deleted is not stepped again. Input
// that has run out reads as zeros, so the remaining steps have length zero.
void StepEntity(Entity &entity, EffectsFuzzInput &in) {
  for (int step = 0; step < 100 && !entity.IsDeleted(); ++step)
    entity.Simulate(float(in.Byte() % 8) * 0.25f, SimulationImportance(in.Byte() % 4));
}

// The original serves only to produce a well-formed save; its values are then rewritten from the
// input, and a fresh T is what gets loaded and stepped. T therefore needs a default constructor.
template <class T> void LoadAndStep(T &original, EffectsFuzzInput &in) {
  std::string text;
  if (!FuzzSaveText(original, text)) return;
  text = FuzzRewriteSavedValues(text, in);
  // A key may go missing.
  if (in.Byte() % 5 == 0) text = FuzzReplaceSavedValues(text, "exploded", "");
  QIStrStream stream(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad load(stream);
  Ref<T> loaded = new T();
  // A refused load is an ordinary outcome; the entity is stepped only after both passes have
  // succeeded.
  if (!load.IsLoaded() || !FuzzLoadBothPasses(load, *loaded)) return;
  StepEntity(*loaded, in);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SetDataNameFunctions(&GFuzzRefuseFiles);
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  // Parsed once and kept for the later inputs, so Pars() must not be cleared at the end.
  static const bool parsed = [] {
    const std::string text = EffectsFuzzConfig;
    if (Pars().ParseText(text.c_str(), text.size(), "config.cpp") != LSOK) return false;
    VehicleTypes().Init();
    return true;
  }();
  // The text is fixed, so a failure here means a broken fixture and is not an outcome of the
  // input.
  if (!parsed) std::abort();
  World *previousWorld = GWorld;
  AbstractScene *previousScene = GScene;
  SceneDouble scene;
  scene.camera = Vector3P(0, 0, 0);
  GScene = &scene;
  EffectsFuzzNetwork network;
  NetworkManager *previousManager = NetworkManager::SetInstance(&network);
  const int32_t previousTime = Glob().time;
  Glob().time = 400000;
  {
    EffectsFuzzWorld world;
    GWorld = &world;
    Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
    model->_boundingSphere = 6;
    Ref<EffectsFuzzType> type = new EffectsFuzzType();
    Ref<EffectsFuzzHouse> house = new EffectsFuzzHouse(model, type);
    world.house = house.GetRef();
    network.house = house.GetRef();
    EffectsFuzzInput in(data, size);
    house->strength = in.EdgeFloat();
    switch (in.Byte() % 3) {
    case 0: {
      std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTCreateDestructionEffects);
      const NetworkMessageFormat *format = GetNetworkMessageFormat(NMTCreateDestructionEffects);
      auto *create = dynamic_cast<NetworkMessageCreateDestructionEffects *>(message.get());
      if (create && format) {
        // One type byte in seven names a different entity. Creation may then give nothing of the
        // expected class, and the cast below lets that pass.
        create->type = in.Byte() % 7 == 0 ? RString("#crater") : RString("#destructioneffects");
        create->object = NetworkId{int32_t(in.Byte() % 3), int32_t(in.Byte() % 9)};
        create->owner = NetworkId{int32_t(in.Byte() % 3), int32_t(in.Byte() % 9)};
        for (float *factor : {&create->intensity, &create->interval, &create->fireIntensity, &create->fireInterval,
                              &create->lifeTime})
          *factor = in.EdgeFloat();
        NetworkMessageContext context(message.get(), format, NMCCreate, false);
        Ref<Entity> made = DestructionEffects::CreateFromMessage(context);
        if (auto *effects = dynamic_cast<DestructionEffects *>(made.GetRef())) {
          const DestructionFigures &f = effects->GetFigures();
          // Checked before the first step: whatever the message held, creation must have replaced
          // NaN and infinities, so a NaN lifeTime that comes through unchanged aborts.
          for (float factor : {f.intensity, f.interval, f.fireIntensity, f.fireInterval, f.lifeTime})
            if (!std::isfinite(factor)) std::abort();
          StepEntity(*effects, in);
        }
      }
      break;
    }
    case 1: {
      // A braced list is evaluated left to right, so the five reads keep their order. These
      // figures go straight to the constructor, without the message path.
      const DestructionFigures f{in.EdgeFloat(), in.EdgeFloat(), in.EdgeFloat(), in.EdgeFloat(), in.EdgeFloat()};
      Ref<DestructionEffects> original = new DestructionEffects(type->GetDestructionEffects(), nullptr,
                                                                in.Byte() & 1 ? house.GetRef() : nullptr, f);
      // The low bit decides whether the state is saved already started or before a start.
      if (in.Byte() & 1) original->StartAt(IExplosion::TimeEarliest);
      LoadAndStep(*original, in);
      break;
    }
    default: {
      Ref<Explosion> original = new Explosion(in.Byte() & 1 ? RString("Boom") : RString(), in.EdgeFloat());
      LoadAndStep(*original, in);
      break;
    }
    }
    // Cleared while GWorld still points here and the house still exists, so whatever the world
    // lets go of can still reach both.
    world.Clear();
    house->SetDestroyPhase(0);
    GWorld = previousWorld;
  }
  // The block above has ended, so its references and the world went away with the fuzz network
  // still installed.
  NetworkManager::SetInstance(previousManager);
  // The fuel explosion's type goes back to the bank's cache when the
  // explosion lets it go; free it with the input.
  VehicleTypes().FreeAll();
  Glob().time = previousTime;
  GScene = previousScene;
  GFrameFunctions = previousFrame;
  return 0;
}
