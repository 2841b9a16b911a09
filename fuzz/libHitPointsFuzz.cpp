// Hit points and animation sources of entities: a type class from
// configuration text (its "HitPoints" with any names and "depends" texts,
// its "AnimationSources"), then, driven by the bytes after the text's zero
// byte: hit points found by name, sources made for any names and read,
// set and stepped on entities, damage results of any length applied, hit
// points set, dependents updated and repairs.
#include <cstdint>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "lib/Animation/animation.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// An animation with a name and a source name.
class HitFuzzAnimation : public AnimationHideType {
public:
  HitFuzzAnimation(const std::string &name, const std::string &source) {
    _name = RStringB(name.c_str());
    _source = RStringB(source.c_str());
  }
};

class HitFuzzBytes : public FuzzBytes {
public:
  using FuzzBytes::FuzzBytes;
  // A value from -0.5 to 3.5.
  float Value() { return float(Byte()) / 64.0f - 0.5f; }
  std::string Name() {
    const int length = Byte() % 24;
    std::string name;
    for (int i = 0; i < length && More(); ++i) name += char(Byte());
    return name;
  }
};

void ExerciseHitFuzzSource(AnimationSource *source, Entity *entity, HitFuzzBytes &bytes) {
  source->Init(entity);
  (void)source->GetPhase(entity);
  source->SetPhase(entity, bytes.Value());
  (void)source->Simulate(entity, bytes.Value());
  (void)source->GetPhase(entity);
}

void RunHitFuzzOps(EntityType &type, HitFuzzBytes &bytes) {
  Ref<Entity> entity = new Entity(nullptr, &type, CreateObjectId{});
  std::vector<Ref<AnimationSource>> sources;
  for (int step = 0; step < 256 && bytes.More(); ++step) {
    switch (bytes.Byte() % 7) {
    case 0: (void)type.FindHitPoint(bytes.Name().c_str()); break;
    case 1: {
      const std::string animation = bytes.Name();
      const std::string name = bytes.Name();
      Ref<AnimationType> named = new HitFuzzAnimation(animation, name);
      if (Ref<AnimationSource> source = type.CreateAnimationSource(named, name.c_str())) {
        ExerciseHitFuzzSource(source, entity, bytes);
        sources.push_back(source);
      }
      break;
    }
    case 2: {
      DamageResult result;
      result.total = bytes.Value();
      const int hits = bytes.Byte() % 12;
      result.hits.Resize(hits);
      for (int i = 0; i < hits; ++i) result.hits[i] = bytes.Value();
      entity->AddDamage(result, nullptr, RString());
      break;
    }
    case 3: entity->UpdateDependentHitPoints(nullptr); break;
    case 4: {
      const int index = int(int8_t(bytes.Byte()));
      const float value = bytes.Value();
      entity->SetHitPartDamage(nullptr, index, value, bytes.Byte() & 1);
      (void)entity->GetHitPartDamage(index);
      (void)entity->IsHitPartDestroyed(index);
      break;
    }
    case 5: {
      const uint8_t kind = bytes.Byte();
      if (kind % 3 == 0) entity->Repair(bytes.Value());
      else if (kind % 3 == 1) entity->SetDamage(bytes.Value());
      else entity->RepairAll();
      break;
    }
    default: {
      // A new entity of the type, with as many phase slots as the sources
      // made so far took.
      entity = new Entity(nullptr, &type, CreateObjectId{});
      for (const Ref<AnimationSource> &source : sources) ExerciseHitFuzzSource(source, entity, bytes);
      (void)entity->AnimateSources(bytes.Value());
      break;
    }
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  RegisterSimpleExpressions();
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  size_t textSize = 0;
  while (textSize < size && data[textSize] != 0) ++textSize;
  const size_t rest = textSize < size ? textSize + 1 : size;
  if (Pars().ParseText(reinterpret_cast<const char *>(data), textSize, "config.cpp") == LSOK) {
    VehicleTypes().Init();
    for (int i = 0; i < Pars().GetEntryCount(); ++i) {
      ParamEntryPtr cls = Pars().GetEntry(i);
      if (!cls || !cls->IsClass()) continue;
      Ref<EntityType> type = new EntityPlainType(cls);
      type->Load(cls, "");
      // The model data without a model: hit points and sources.
      type->InitShape();
      HitFuzzBytes bytes(data + rest, size - rest);
      RunHitFuzzOps(*type, bytes);
      break;
    }
  }
  VehicleTypes().Clear();
  Pars().Clear();
  GShapes().ClearCache();
  GFrameFunctions = previousFrame;
  return 0;
}
