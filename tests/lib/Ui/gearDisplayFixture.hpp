#pragma once
// What the gear display tests share: the resource class "RscDisplayGear"
// with every control of the display and, when asked, three filters (all,
// rifles, items), the display's texts in the string table, and the weapon
// holder class the supply display places on the ground with its clean-up.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"

namespace geardisplaytest {

// Every idc of the display; the slots name type 0, which the display ignores.
inline std::string GearResourceText(bool withFilters) {
  std::string controls;
  auto add = [&controls](int idc, int type, const char *extra = "") {
    controls += "class C" + std::to_string(idc) + " { idc = " + std::to_string(idc) + "; type = " +
                std::to_string(type) + "; style = 0; x = 0; y = 0; w = 0.1; h = 0.1; text = \"\"; " + extra + " };\n";
  };
  add(1, 1);
  add(2, 1);
  add(101, 0);
  add(102, 0, "style = 48;");
  add(103, 0, "style = 48;");
  add(105, 102, "rowHeight = 0.04; columns[] = {0, 0.2, 0.8};");
  add(106, 9);
  for (int idc = 107; idc <= 145; ++idc) add(idc, idc == 132 || idc == 133 ? 1 : 0);
  for (int idc = 146; idc <= 154; ++idc) add(idc, idc == 148 ? 0 : 1, idc == 148 ? "style = 48;" : "");
  std::string text = "class RscDisplayGear { idd = 106; enableSimulation = 1; emptyGun = \"eGun\"; emptySec = \"eSec\";"
                     " emptyEq = \"eEq\"; emptyMag = \"emptyMag\"; emptyMag2 = \"emptyMag2\"; emptyHGun = \"eHGun\";"
                     " emptyHGunMag = \"eHGunMag\";\n class controls {\n" +
                     controls + "};\n";
  if (withFilters)
    text += " class Filters { class All { name = \"All\"; mask = 0; image = \"icons\\f\"; };"
            " class Rifles { name = \"Rifles\"; mask = 1; image = \"icons\\r.paa\"; };"
            " class Items { name = \"Items\"; mask = 1966080; image = \"\"; }; };\n";
  return text + "};\n";
}

inline constexpr const char *GearDisplayStrings =
    "LANGUAGE,English\nSTR_SHORT_PRIVATE,Pvt\nSTR_SHORT_CORPORAL,Cpl\nSTR_SHORT_SERGEANT,Sgt\n"
    "STR_SHORT_LIEUTENANT,Lt\nSTR_SHORT_CAPTAIN,Cpt\nSTR_SHORT_MAJOR,Maj\nSTR_SHORT_COLONEL,Col\n"
    "STR_SHORT_GENERAL,Gen\nSTR_GEAR_REARM,Rearm\nSTR_GEAR_TAKE,Take\nSTR_GEAR_DROP,Drop\n";

// A weapon holder ("forceSupply") and a container of weapon and magazine
// cargo, added to the configuration in use.
inline const char *const GearWorldClasses = R"(
class CfgVehicles {
  class GearThing { AI_TYPE_KEYS; scope = 1; simulation = "thing"; };
  class WeaponHolder : GearThing { transportMaxWeapons = 10; transportMaxMagazines = 20; forceSupply = 1; };
};
)";
inline void AddGearWorldClasses() {
  ParamFile extra;
  const std::string text = typetest::WithAITypeKeys(GearWorldClasses);
  ASSERT_EQ(extra.ParseText(text.c_str(), text.size(), "gear.cpp"), LSOK);
  Pars().Update(extra);
  // The bank finds the classes of a root the update may have added.
  VehicleTypes().RebindRoots();
}

// The weapon holders the displays placed go from the land and the world's
// lists, then the types made from the added classes and the bank's hold on
// the configuration, before the configuration goes.
inline void ReleaseGearWorld(World &world) {
  std::vector<Ref<Object>> made;
  for (int i = 0; i < world.SlowVehicles().Size(); ++i) made.push_back(world.SlowVehicles()[i]);
  for (int i = 0; i < world.VerySlowVehicles().Size(); ++i) made.push_back(world.VerySlowVehicles()[i]);
  for (const Ref<Object> &object : made)
    if (GLandscape) GLandscape->RemoveObject(object);
  world.SlowVehicles().Clear();
  world.VerySlowVehicles().Clear();
  VehicleTypes().Clear();
}

} // namespace geardisplaytest
