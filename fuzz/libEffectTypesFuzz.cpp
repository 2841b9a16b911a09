// Effect type classes with any entry kinds, "position" shapes and
// "simulation" values: the first input byte seeds the factors and values,
// the rest is the body of the top-level class. The type is started as a
// timed effect source on an entity whose model has a memory level and
// stepped ten times, and the same class is built as entity effects of a
// kind the seed picks and stepped on random values.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/saveFuzzWorld.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Smokes/effectsSource.hpp"
#include "lib/Smokes/entityEffects.hpp"
#include "lib/Smokes/particleSourceTypes.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// A model whose memory level holds the point "impact".
Ref<LODShapeWithShadow> EffectTypesModel() {
  Ref<Shape> level = new Shape;
  if (!level->Resize(2)) return nullptr;
  level->SetPos(0) = Vector3P(0, 0, 0);
  level->SetPos(1) = Vector3P(0, 0.5f, 1);
  NamedSelection impact{RString("impact")};
  const short vertices[] = {1};
  impact.Vertices().Set(vertices, nullptr, 1);
  level->AddNamedSel(impact);
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->AddShape(level, 1e15f);
  return model;
}

float EffectTypesValue(RandomGenerator &random) {
  const float pick = random.NextFloat();
  if (pick < 0.1f) return std::numeric_limits<float>::quiet_NaN();
  if (pick < 0.15f) return std::numeric_limits<float>::infinity();
  if (pick < 0.2f) return 1e30f;
  return random.PlusMinus(0, 10);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  SetDataNameFunctions(&GFuzzRefuseFiles);
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  RegisterSimpleExpressions();
  RandomGenerator random(0, data[0]);
  const std::string body(reinterpret_cast<const char *>(data + 1), size - 1);
  const std::string text = "class CfgLights { class LightX { color[] = {\"intensity\", \"1\", \"1\"};"
                           " ambient[] = {\"0\", \"0\", \"0\"}; brightness = \"1\"; position[] = {\"0\", \"1\", \"0\"};"
                           " diffuse[] = {\"1\", \"1\", \"1\"}; }; };\nclass FuzzFx {\n" +
                           body + "\n};\n";
  if (Pars().ParseText(text.c_str(), text.size(), "config.cpp") == LSOK) {
    Ref<savefuzz::FuzzEntityType> type = new savefuzz::FuzzEntityType();
    Ref<Entity> entity = new Entity(EffectTypesModel(), type, CreateObjectId{});
    EffectValueContext start(0, std::numeric_limits<float>::quiet_NaN());
    EffectsSource source;
    source.Init("FuzzFx", entity, start, EffectTypesValue(random), EffectTypesValue(random), EffectTypesValue(random),
                EffectTypesValue(random), EffectTypesValue(random));
    for (int step = 0; step < 10; ++step) (void)source.Simulate(0.5f, 0);

    const int kind = data[0] % EffectValueContext::KindCount;
    EntityEffects effects;
    effects.Init(Pars() >> "FuzzFx", entity, kind);
    EffectValueContext values(kind, 0);
    for (int i = 0; i < values.Size(); ++i) values[i] = EffectTypesValue(random);
    for (int step = 0; step < 10; ++step)
      effects.Simulate(0.1f, 0, values.Data(), step % 3 == 0 ? values.Size() / 2 : values.Size(), step % 2 == 0);
  }
  EffectsSourceTypes().Clear();
  ParticleSourceTypes().Clear();
  Pars().Clear();
  GFrameFunctions = previousFrame;
  return 0;
}
