// The world's configuration tables from configuration text whose entries
// the input bytes choose: "CfgMarkedTargets", "PreloadVehicles", the two
// report settings and a world class with "Grid" and "Lighting", each with
// keys of any kind (numbers, texts, arrays, classes) and values (huge,
// negative, names of types or of nothing). The text goes through
// InitConfig and LoadMapInfo, then grid and marked-target queries.
#include <cstdint>
#include <string>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// The fixed part: a small type tree the tables may name.
const char *const WorldConfigFuzzTypes = R"(
class CfgNonAIVehicles {
  class Base { simulation = "mark"; };
  class Derived : Base { simulation = "mark"; };
  class Other { simulation = "mark"; };
};
)";

// Turns the input bytes into configuration text, one choice per byte. Past the end Byte gives 0
// for good, so a short input still yields a whole text: with no bytes at all, each Body is empty
// and each Value is 1e38.
class WorldConfigFuzzInput {
public:
  WorldConfigFuzzInput(const uint8_t *data, size_t size) : _data(data), _size(size) {}
  bool More() const { return _at < _size; }
  uint8_t Byte() { return _at < _size ? _data[_at++] : 0; }
  std::string Name() {
    static const char *const names[] = {"type", "importance", "battleRadius", "farRadius", "transportSoldiers",
                                        "loadStyle", "zoomMax", "stepX", "stepY", "format", "formatX",
                                        "offsetX", "offsetY", "latitude", "longitude", "Base", "Derived",
                                        "Other", "Missing", "Grid", "Lighting", "A"};
    // The count comes from the table: with 22 names, byte 23 gives "importance". Adding or moving
    // a name changes the text that existing inputs produce.
    return names[Byte() % (sizeof names / sizeof *names)];
  }
  std::string Value() {
    switch (Byte() % 9) {
    // Still fits a float, whose largest value is about 3.4e38, but ten times it overflows.
    case 0: return "1e38";
    case 1: return "-1e38";
    case 2: return "0";
    case 3: return "\"Base\"";
    case 4: return "\"Derived\"";
    case 5: return "\"Nothing\"";
    case 6: return "\"\"";
    // Byte 100 before the point and 5 after it make -28.5.
    case 7: return std::to_string(int(Byte()) - 128) + "." + std::to_string(Byte());
    default: return std::to_string(Byte());
    }
  }
  // Entries of a class body, nested up to the depth.
  std::string Body(int depth) {
    std::string text;
    const int count = Byte() % 6;
    // More is asked only between entries, so an entry that runs out of bytes is finished from
    // zeros.
    for (int i = 0; i < count && More(); ++i) {
      const std::string name = Name() + std::to_string(i);
      switch (Byte() % 4) {
      case 0:
        // The depth bounds the recursion: Body(2) nests classes at most two deep, and at depth 0
        // this choice becomes a plain entry instead.
        if (depth > 0) {
          // The index keeps class names apart within one body (Base0, Base1). Plain entries and
          // arrays get no index, so the same key may come twice.
          text += "class " + Name() + std::to_string(i) + " {" + Body(depth - 1) + "};";
          break;
        }
        [[fallthrough]];
      case 1: text += Name() + "=" + Value() + ";"; break;
      case 2: text += Name() + "[]={" + Value() + "," + Value() + "};"; break;
      default: text += Name() + "[]={};"; break;
      }
      (void)name;
    }
    return text;
  }

private:
  const uint8_t *_data;
  size_t _size;
  size_t _at = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SetDataNameFunctions(&GFuzzRefuseFiles);
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  RegisterSimpleExpressions();
  World *previousWorld = GWorld;
  WorldConfigFuzzInput in(data, size);
  std::string text = WorldConfigFuzzTypes;
  text += "class CfgMarkedTargets {" + in.Body(2) + "};";
  text += "class PreloadVehicles {" + in.Body(1) + "};";
  text += in.Byte() & 1 ? "ReportTargetsChangeFactors[]={" + in.Value() + "," + in.Value() + "};"
                        : "ReportTargetsChangeFactors=" + in.Value() + ";";
  text += "ReportTargetsEmptyGroupCost=" + in.Value() + ";";
  // Body(1) may write a plain entry called Grid or Lighting ahead of the class of that name.
  text += "class FuzzWorld {" + in.Body(1) + "class Grid {" + in.Body(2) + "}; class Lighting {" + in.Body(1) + "};};";
  // A text that does not parse skips the queries but still reaches the clean-up below.
  if (Pars().ParseText(text.c_str(), text.size(), "config.cpp") == LSOK) {
    VehicleTypes().Init();
    {
      World world;
      GWorld = &world;
      world.InitConfig();
      if (ParamEntryPtr worldClass = Pars().FindEntry("FuzzWorld"); worldClass && worldClass->IsClass())
        world.LoadMapInfo(*worldClass);
      for (float zoom : {-1.0f, 0.0f, 0.1f, 0.5f, 1.0f, 1e30f}) (void)world.GetGridInfo(zoom);
      for (const char *name : {"Base", "Derived", "Other"}) {
        Ref<EntityType> type = VehicleTypes().New(name);
        (void)world.FindMarkedTarget(type);
        (void)world.GetMarkedTargetImportance(type);
        (void)world.GetMarkedTargetBattleRadius(type);
      }
      // Put back while world still exists, so its destructor runs with the earlier world as
      // GWorld.
      GWorld = previousWorld;
    }
  }
  // The settings, the type bank and the configuration are global and would carry over into the
  // next input. The types go before the configuration they were made from.
  GReportTargetsSettings().SetDefaults();
  VehicleTypes().Clear();
  Pars().Clear();
  GWorld = previousWorld;
  GFrameFunctions = previousFrame;
  return 0;
}
