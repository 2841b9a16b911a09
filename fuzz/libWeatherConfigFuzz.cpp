// Weather configuration: text through the configuration parser, read as a
// world class whose "Weather" class holds overcast entries, lighting tables
// and rows and the thunderbolt kinds; then the overcast set across its range
// and the light colours and sky colours asked for sun heights from -1 to 1.
// No file is opened: the name check refuses every name, so the models and
// textures of the input read nothing.
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Landscape/weather.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SetDataNameFunctions(&GFuzzRefuseFiles);
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  static EngineDummy *engine = new EngineDummy();
  GEngine = engine;
  {
    ParamFile file;
    if (file.ParseText(reinterpret_cast<const char *>(data), size, "weather.cpp") == LSOK) {
      Landscape land(engine, nullptr, true);
      land.LoadWeather(file);
      for (float overcast : {0.0f, 0.3f, 0.75f, 1.0f}) {
        land.SetOvercast(overcast, true);
        for (int i = 0; i <= 40; ++i) {
          const float sunHeight = -1 + static_cast<float>(i) * 0.05f;
          for (float brightness : {0.0f, 1.0f}) {
            const LightingValues values = land.GetLighting(sunHeight, brightness);
            (void)values;
          }
          Color a, b;
          land.GetSkyColors(sunHeight, a, b);
        }
        (void)land.GetCloudDiffuse();
        (void)land.GetWaves();
      }
    }
  }
  // Nothing the input loaded outlives the run: the models, the textures
  // the bank keeps unused and the preloaded ones are let go.
  GShapes().ClearCache();
  engine->TextBank()->FlushUnused();
  PreloadedTextures::Release();
  GFrameFunctions = previousFrame;
  return 0;
}
