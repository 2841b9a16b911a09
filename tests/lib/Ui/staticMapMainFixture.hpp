#pragma once
// The main map over a world of side 6400 m: a West group G with its main
// subgroup, the camera's brain the test names, the main map control 600
// pixels square showing 0 .. 1000 m on both axes, and the world's map
// display made of it on demand.
#include <gtest/gtest.h>

#include "lib/Ui/displayFactory.hpp"
#include "lib/Ui/staticMapMain.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"

namespace mainmaptest {

class MainMapWorldTest : public commandtest::ScriptGroupTest<commandtest::CameraWorld> {
protected:
  void SetUp() override {
    // 64 squares of 100 m: a world of side 6400 m.
    InstallWorld(FlatLand(64, 64, 100.0f));
    plainType = new EntityAITypePlain(ParamEntryPtr());
    MakeGroup();
    previousClock = Glob().clock;
    map = new CStaticMapMain(51);
    ShowSquareKilometre();
    previousMaker = RegisterDisplayMaker("DisplayMainMap", [this](const DisplayArguments &) {
      Ref<DisplayMap> display = new DisplayMap;
      display->SetMapControl(shownMap);
      return Ref<Display>(display.GetRef());
    });
  }
  void TearDown() override {
    RegisterDisplayMaker("DisplayMainMap", previousMaker);
    Glob().clock = previousClock;
    ScriptGroupTest::TearDown();
  }
  void Release() override {
    world.SetCameraOnObject(nullptr);
    world.cameraBrain = nullptr;
    if (map) map->GetMapInfo().Clear();
    map = nullptr;
    shownMap = nullptr;
    other = nullptr;
  }
  // The world's map display shows the control.
  void OpenMap(CStaticMap *control) {
    shownMap = control;
    world.CreateMap();
    auto *display = dynamic_cast<DisplayMap *>(world.GetMainMapDisplay());
    ASSERT_NE(display, nullptr);
    display->SetMapControl(control);
  }
  // The centre of the area the map shows.
  // The control 600 pixels square (of the 800 x 600 screen) at the scale
  // that shows 1000 m of the world across it: the area 0 .. 1000 m on
  // both axes.
  void ShowSquareKilometre() {
    map->SetPos(0, 0, 0.75f, 1);
    map->SetScale(1000.0f / (0.75f * 6400.0f));
    map->CenterOn(Vector3P(500, 0, 500), false);
  }
  Vector3P Centre() const { return map->GetCenter(); }
  // A second group of the West centre, with its main subgroup.
  AIGroup *OtherGroup() {
    other = new AIGroup;
    EXPECT_TRUE(center->AddGroup(other, 2));
    other->SetMainSubgroup(new AISubgroup);
    return other;
  }
  static MapCommandInfo CommandRecord(AIGroup *group, int32_t id, AISubgroup *subgroup = nullptr,
                                      MapCommandState state = CSSent) {
    MapCommandInfo info;
    info.grp = group;
    info.id = id;
    info.subgrp = subgroup;
    info.state = state;
    return info;
  }

  Ref<CStaticMapMain> map;
  Ref<CStaticMap> shownMap;
  Ref<AIGroup> other;
  Clock previousClock;
  DisplayMaker previousMaker;
};


} // namespace mainmaptest
