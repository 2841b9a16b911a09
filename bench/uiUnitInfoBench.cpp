// The unit info panel of a class holding every idc the panel fills, filled
// and drawn every frame on the engine double, beside formatting the same
// number of texts and drawing the same number of bar rectangles directly.
// Aim: the panel within 2 times the direct drawing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/numberFormat.hpp"
#include "bench/benchWorldScope.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/world.hpp"

namespace {

// Every idc of the panel: statics, and progress bars for 109, 111 and 113.
std::string UnitInfoBenchConfig() {
  std::string controls;
  // There are 28 numbers, three of them bars, which leaves the 25 texts that BM_UnitInfoDirect
  // formats. Change both places together.
  const int idcs[] = {101, 102, 103, 104, 106, 107, 109, 111, 113, 114, 115, 116, 117, 118, 119, 120,
                      121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 148};
  int row = 0;
  for (int idc : idcs) {
    const bool bar = idc == 109 || idc == 111 || idc == 113;
    char line[256];
    std::snprintf(line, sizeof line, "class C%d { idc = %d; type = %d; x = 0.1; y = %.3f; w = 0.2; h = 0.02; };\n",
                  idc, idc, bar ? 8 : 0, 0.1 + 0.02 * row++);
    controls += line;
  }
  // unitInfoType ties the vehicle class to the panel: its value must match the class name
  // RscUnitInfoAll inside RscInGameUI.
  return "class CfgVehicles { class PanelThing { scope = 1; simulation = \"thing\"; unitInfoType = \"RscUnitInfoAll\";"
         " fuelCapacity = 100; }; };\n"
         "class CfgInGameUI { class PlayerInfo { dimmStartTime = 2; dimmEndTime = 4; }; };\n"
         "class RscInGameUI { class RscUnitInfoAll { idd = 300; class controls {\n" +
         controls + "}; }; };\n";
}

// Builds a world with one person who is both the player and the camera's object. The config text
// is declared before globals, so it exists when globals is constructed from it, and globals in
// turn outlives the interface, type, person and unit declared after it.
struct UnitInfoBenchScope {
  UnitInfoBenchScope() : text(UnitInfoBenchConfig()), globals(text.c_str()) {
    const char strings[] = "LANGUAGE,English\nSTR_UI_SPEED,%d km/h\nSTR_UI_ALT,%d m\nSTR_PRIVATE,Private\n";
    QIStrStream table(strings, uint32_t(sizeof strings - 1));
    LoadIntoStringtable("Global", table, 0.0f, true, false);
    // The lookup works only after globals has been constructed with the config text.
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "PanelThing";
    type = new EntityAITypePlain(cls);
    type->Load(cls, "");
    person = new Person(nullptr, type, CreateObjectId{});
    unit = new AIUnit(nullptr);
    // The link is set on both sides: the unit knows its person and the person its brain. The
    // destructor clears both again.
    unit->SetPerson(person);
    person->SetBrain(unit);
    World &world = globals.GetWorld();
    world.SetPlayerOn(person);
    world.SetCameraOnObject(person);
    (void)ui.Settings();
  }
  // Takes the person out of the world and undoes the links between person and unit before the
  // members are released, so neither the world nor the pair still refers to them.
  ~UnitInfoBenchScope() {
    World &world = globals.GetWorld();
    world.SetCameraOnObject(nullptr);
    world.SetPlayerOn(nullptr);
    unit->SetPerson(nullptr);
    person->SetBrain(nullptr);
    ClearStringtables();
  }
  std::string text;
  BenchGlobalsScope globals;
  InGameUI ui;
  Ref<EntityAIType> type;
  Ref<Person> person;
  Ref<AIUnit> unit;
};

void BM_UnitInfoPanel(benchmark::State &state) {
  UnitInfoBenchScope scope;
  int frame = 0;
  for (auto _ : state) {
    // The fuel steps through 0 to 99 and starts over, so the panel gets a new value every frame;
    // frame 250 sets 50.
    scope.person->SetFuel(float(frame++ % 100));
    scope.ui.DrawUnitInfo(nullptr);
  }
  // Reported beside the timing so that a run in which no panel was made shows up as 0 and is not
  // mistaken for a fast one.
  state.counters["panels"] = double(scope.ui.GetUnitInfoPanels().Size());
  state.counters["frames"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UnitInfoPanel);

// 25 formatted texts and 3 bar rectangles, as many as the panel fills.
void BM_UnitInfoDirect(benchmark::State &state) {
  UnitInfoBenchScope scope;
  // The format is looked up once, before the loop, so the direct side pays only for formatting and
  // drawing.
  const RString format = LocalizeStringByName("STR_UI_SPEED");
  int frame = 0;
  for (auto _ : state) {
    TextDrawAttr attr;
    attr.size = 0.02f;
    for (int k = 0; k < 25; ++k) {
      // Adding frame and k gives the 25 texts of a frame different numbers, and new ones in the
      // next frame.
      const RString text = FormatSingleInteger(format.Data(), frame + k);
      GEngine->DrawText(0.1f, 0.1f + 0.02f * float(k), attr, text.Data());
    }
    // The bar grows with the frame number as the fuel does: frame 50 gives a width of 0.1, half of
    // the full 0.2, and frame 0 gives 0.
    for (int k = 0; k < 3; ++k) MenuFilledBox(nullptr, PackedColor(0xFF00FF00), 0.1f, 0.5f, 0.2f * float(frame % 100) / 100, 0.02f);
    ++frame;
  }
  state.counters["frames"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UnitInfoDirect);

} // namespace
