// A unit info class of controls with idcs and types from the input, and a
// unit state from the input (rank, experience and its thresholds, combat
// mode, formation, damage, fuel, speed, the view direction, the tank
// direction's movement states), drawn through the unit info panel, the
// compass and the tank direction.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/world.hpp"

namespace {
// This only gives the engine something to start from; the run clears it and parses the text built
// from the input instead.
constexpr char UnitInfoFuzzBase[] = "class UnitInfoFuzzEmpty {};";

// The configuration of the run: a thing type naming the fuzzed class, the
// rank thresholds, the looks, and the class with its controls.
std::string UnitInfoFuzzConfig(FuzzBytes &in) {
  std::string text = "class CfgVehicles { class FuzzThing { scope = 1; simulation = \"thing\"; "
                     "unitInfoType = \"RscUnitInfoFuzz\"; hideUnitInfo = ";
  // The capacity runs from -16 to 239, so a byte of 16 gives a tank of size zero and smaller bytes
  // a negative one.
  text += std::to_string(in.Byte() & 1) + "; fuelCapacity = " + std::to_string(int(in.Byte()) - 16) + "; }; };\n";
  text += "class CfgExperience { ranks[] = {";
  // The seven thresholds are not sorted: bytes 5 and 3 give 50 followed by 30, so the ranks may
  // fall or repeat.
  for (int k = 0; k < 7; ++k) text += (k ? ", " : "") + std::to_string(int(in.Byte()) * 10);
  text += "}; };\n";
  text += "class CfgInGameUI { class PlayerInfo { dimmStartTime = 2; dimmEndTime = 4; };"
          " class TankDirection { left = 0.1; top = 0.1; width = 0.2; height = 0.2; };"
          " class Compass { left = 0.4; top = 0.1; width = 0.2; height = 0.05; }; };\n";
  text += "class RscInGameUI { class RscUnitInfoFuzz { idd = 300; updateWidthByCrew = " +
          std::to_string(in.Byte() & 1) + "; class controls {\n";
  const int count = in.Byte() % 40;
  for (int k = 0; k < count; ++k) {
    // The idcs run from 95 to 154 and are drawn independently, so two controls can share one; the
    // class names stay distinct through k.
    const int idc = 95 + in.Byte() % 60;
    const int type = in.Byte() % 16;
    char line[200];
    // Positions and sizes are whole numbers from -128 to 127, so widths and heights can be zero or
    // negative. The longest line is under 80 characters and fits the buffer.
    std::snprintf(line, sizeof line, "class C%d { idc = %d; type = %d; x = %d; y = %d; w = %d; h = %d; };\n", k, idc,
                  type, int(in.Byte()) - 128, int(in.Byte()) - 128, int(in.Byte()) - 128, int(in.Byte()) - 128);
    text += line;
  }
  // The three braces close the controls, the unit info class and RscInGameUI.
  return text + "}; }; };\n";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngineConfigText(UnitInfoFuzzBase, 0, [&] {
    // One reader serves both the configuration and the state, so the state starts at the byte
    // where the configuration stopped.
    FuzzBytes in(data, size);
    const std::string config = UnitInfoFuzzConfig(in);
    Pars().Clear();
    if (Pars().ParseText(config.c_str(), config.size(), "config.cpp") != LSOK) return;
    WithFuzzWorld<World>([&](World &world) {
      ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> "FuzzThing";
      Ref<EntityAITypePlain> type = new EntityAITypePlain(cls);
      type->Load(cls, "");
      Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
      Ref<AIUnit> unit = new AIUnit(nullptr);
      unit->SetPerson(person);
      person->SetBrain(unit);
      Ref<AIGroup> group = new AIGroup(true);
      group->AddUnit(unit);
      group->SetLeader(unit);
      Ref<AISubgroup> subgroup = new AISubgroup();
      group->AddSubgroup(subgroup);
      subgroup->AddUnit(unit);
      world.SetPlayerOn(person);
      world.SetCameraOnObject(person);
      world.SetMode(in.Byte() % 3);

      // Going through int8_t turns bytes from 128 up into negative numbers, 255 into -1, so values
      // that are no valid rank are tried as well. The combat mode and the formation are read the
      // same way.
      unit->SetRank(Rank(int(int8_t(in.Byte()))));
      unit->SetExperience(in.SmallOrAnyFloat(25));
      unit->SetSemaphore(int(int8_t(in.Byte())));
      subgroup->SetFormation(int(int8_t(in.Byte())));
      person->SetDamage(in.SmallOrAnyFloat(0.01f));
      person->SetFuel(in.SmallOrAnyFloat(1));
      person->SetSpeed(FuzzEdgeVector(in));

      InGameUI ui;
      ui.blinkState = (in.Byte() & 1) != 0;
      ui.tankDirectionHidden = in.SmallOrAnyFloat(0.5f);
      Camera camera;
      Matrix4P view;
      const Vector3P direction = FuzzEdgeVector(in);
      view.SetDirectionAndUp(direction, Vector3P(0, 1, 0));
      camera.SetTransform(view);
      for (int frame = 0; frame < 3; ++frame) {
        // The first frame is at time 0 whatever its byte, which is consumed all the same. Time may
        // also run backwards: bytes 30 and 10 in the next two frames give 3000 and then 2000.
        Glob().time = int32_t(in.Byte()) * 100 * frame;
        ui.DrawUnitInfo(person);
        ui.DrawCompass(person);
        ui.DrawTankDirection(&camera);
      }

      // The links are undone by hand while the references are still held: first the world lets go
      // of the person, then the unit leaves its subgroup and group, and last the person and the
      // unit drop each other in both directions.
      world.SetCameraOnObject(nullptr);
      world.SetPlayerOn(nullptr);
      subgroup->RemoveUnit(unit);
      group->RemoveUnit(unit);
      unit->SetPerson(nullptr);
      person->SetBrain(nullptr);
    });
  });
}
