// "CfgCloudlets" class text with any entry types, array lengths and
// expression texts: the first input byte seeds the values contexts, the
// rest is the body of the class. The class is loaded as a particle source
// type of each of the eight kinds, used by InitFromType with a context of
// random values (NaN and infinities among them) and by LoadWithExpressions,
// and the per-step expressions are evaluated once on random values.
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
#include "lib/Entities/effectValues.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Smokes/particleSourceTypes.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// A context of the kind whose values come from the generator: mostly
// small numbers, sometimes NaN, an infinity or a huge value.
EffectValueContext RandomValues(int kind, RandomGenerator &random) {
  EffectValueContext values(kind, 0);
  for (int i = 0; i < values.Size(); ++i) {
    const float pick = random.NextFloat();
    if (pick < 0.1f) values[i] = std::numeric_limits<float>::quiet_NaN();
    else if (pick < 0.15f) values[i] = std::numeric_limits<float>::infinity();
    else if (pick < 0.2f) values[i] = 1e30f;
    else values[i] = random.PlusMinus(0, 10);
  }
  return values;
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
  const std::string text = "class CfgCloudlets {\nclass Fx {\n" + body + "\n};\n};\n";
  if (Pars().ParseText(text.c_str(), text.size(), "config.cpp") == LSOK) {
    Ref<savefuzz::FuzzEntityType> type = new savefuzz::FuzzEntityType();
    Ref<Entity> owner = new Entity(nullptr, type, CreateObjectId{});
    for (int kind = 0; kind < EffectValueContext::KindCount; ++kind) {
      CParticleSourceBase source;
      source.InitFromType(RString("Fx"), RandomValues(kind, random));
      source.InitFromType(RString("Fx"), RandomValues(kind, random));
      CParticleSourceBase stepped;
      stepped.LoadWithExpressions(RString("Fx"), kind);
      const EffectValueContext values = RandomValues(kind, random);
      // Fewer values than the kind has, now and then.
      const int count = random.NextFloat() < 0.2f ? values.Size() / 2 : values.Size();
      stepped.SimulateWithExpressions(owner, 0.1f, 0, values.Data(), count);
    }
  }
  ParticleSourceTypes().Clear();
  // A step may have loaded the type's particle model: the bank keeps it
  // among its releasable models until the cache is cleared.
  GShapes().ClearCache();
  Pars().Clear();
  GFrameFunctions = previousFrame;
  return 0;
}
