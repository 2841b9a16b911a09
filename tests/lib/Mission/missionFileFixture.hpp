#pragma once
// A mission template's surroundings for the tests of its file form and its
// checks: a landscape of 16 x 16 squares with a world, a configuration of
// vehicle, marker, world and addon classes, a string table of the
// template's warnings, the mission header naming the world "Tiny", and the
// lines reported while a test runs; with the saving and loading of a
// template (or one record) through text and binary archives.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramClassSources.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"

namespace missiontest {

// A list of ids as the records hold them, and back.
inline AutoArray<int> IdList(std::initializer_list<int> ids) {
  AutoArray<int> list;
  for (int id : ids) list.Add(id);
  return list;
}
inline std::vector<int> Ids(const AutoArray<int> &list) {
  std::vector<int> ids;
  for (int i = 0; i < list.Size(); ++i) ids.push_back(list[i]);
  return ids;
}

inline const char *const MissionConfig = R"(
class CfgVehicles {
  class SoldierA { icon = "iconSoldier"; mapSize = 6; vehicleClass = "Men"; };
  class ModuleA { icon = "iconModule"; mapSize = 2; vehicleClass = "MODULES"; };
};
class CfgVehicleIcons { iconSoldier = "\data\soldier_icon.paa"; };
class CfgMarkers {
  class Flag { icon = "\data\flag.paa"; size = 32; color[] = {1, 0, 0, 1}; };
};
class CfgMarkerColors {
  class Default { color[] = {0, 1, 0, 1}; };
  class ColorBlue { color[] = {0, 0, 1, 1}; };
};
class CfgMarkerBrushes {
  class Solid { drawBorder = 0; texture = ""; };
  class Border { drawBorder = 1; texture = "\data\border.paa"; };
};
class CfgWorlds {
  class Tiny { startDate = "5/6/85"; startTime = "14:05"; startWeather = 0.3; };
};
class CfgPatches {
  class PatchA { units[] = {"SoldierA"}; };
  class WorldPatch { units[] = {}; };
};
)";

inline const char *const MissionStrings = "LANGUAGE,English\n"
                                          "STR_BAD_OBJECT_ID,Objects of %s were moved\n"
                                          "STR_MSG_ADDON_MISSING,Addons missing: \n"
                                          "STR_MSG_LOT_GROUPS,At most %d groups\n"
                                          "STR_MSG_NO_PLAYER,No player\n";

class MissionFileTest : public ::testing::Test {
protected:
  MissionFileTest() : _previousWorldName(Glob().header.worldName), _previousLanguage(GLanguage) {
    Pars().Clear();
    EXPECT_EQ(Pars().ParseText(MissionConfig, std::strlen(MissionConfig), "config.cpp"), LSOK);
    // The classes' owners: the vehicles come with "PatchA", the world
    // with "WorldPatch".
    struct Owned {
      const char *root, *cls, *owner;
    };
    for (const Owned &o : {Owned{"CfgVehicles", "SoldierA", "PatchA"}, Owned{"CfgVehicles", "ModuleA", "PatchA"},
                           Owned{"CfgWorlds", "Tiny", "WorldPatch"}}) {
      ParamEntryPtr root = Pars().FindEntry(o.root);
      ParamEntryPtr cls = root ? root->FindEntry(o.cls) : ParamEntryPtr();
      if (auto *owned = dynamic_cast<ParamClass *>(cls.GetPointer()))
        owned->SetSource(new ParamClassOwnerNoUnload(RString(o.owner)), false);
    }
    GLanguage = "English";
    QIStrStream table(MissionStrings, uint32_t(std::strlen(MissionStrings)));
    LoadIntoStringtable("Global", table, 0.0f, true, false);
    Glob().header.worldName = "Tiny";
    lines.lines.clear();
  }
  ~MissionFileTest() override {
    ClearStringtables();
    GLanguage = _previousLanguage;
    Glob().header.worldName = _previousWorldName;
  }

  // The template saved as the class "Mission" of a file of the version.
  static std::string Save(ArcadeTemplate &mission, ArcadeTemplateParams &params, int32_t version = 11,
                          bool binary = false) {
    ParamArchiveSave ar(version, &params);
    EXPECT_EQ(ar.SerializeObject("Mission", mission, 1), LSOK);
    QOStrStream out;
    EXPECT_TRUE(ar.SaveStream(out, binary));
    return std::string(out.Data(), out.DataSize());
  }
  static std::string Save(ArcadeTemplate &mission, int32_t version = 11) {
    ArcadeTemplateParams params;
    return Save(mission, params, version);
  }
  // The class "Mission" of the file loaded into the template (both passes).
  static LSError Load(const std::string &file, ArcadeTemplate &mission, ArcadeTemplateParams *params,
                      bool binary = false) {
    QIStrStream in(file.data(), uint32_t(file.size()));
    ParamArchiveLoad ar(in, params, binary);
    EXPECT_TRUE(ar.IsLoaded()) << file;
    if (LSError result = ar.SerializeObject("Mission", mission, 1); result != LSOK) return result;
    ar.SetPass(2);
    return ar.SerializeObject("Mission", mission, 1);
  }
  static LSError Load(const std::string &file, ArcadeTemplate &mission) {
    ArcadeTemplateParams params;
    return Load(file, mission, &params);
  }
  // One record saved at the root of a file.
  template <class Record> static std::string SaveRecord(Record &record, int32_t version = 11) {
    ArcadeTemplateParams params;
    ParamArchiveSave ar(version, &params);
    EXPECT_EQ(record.Serialize(ar), LSOK);
    QOStrStream out;
    EXPECT_TRUE(ar.SaveStream(out));
    return std::string(out.Data(), out.DataSize());
  }
  template <class Record> static LSError LoadRecord(const std::string &file, Record &record) {
    ArcadeTemplateParams params;
    QIStrStream in(file.data(), uint32_t(file.size()));
    ParamArchiveLoad ar(in, &params);
    EXPECT_TRUE(ar.IsLoaded()) << file;
    return record.Serialize(ar);
  }

  objlisttest::SquareListScope<> scope;
  banktest::FrameLines lines;

private:
  RString _previousWorldName;
  RString _previousLanguage;
};

} // namespace missiontest
