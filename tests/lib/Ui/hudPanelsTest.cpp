// The unit info panel and the orientation panels of the head-up display
// over a group whose leader L is the player, drawn on the recording engine
// at 800 x 600, with unit info classes of "RscInGameUI" written here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/AirVehicles/helicopter.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Ui/hudPanels.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/staticControls.hpp"
#include "tests/lib/AI/groupCrewFixture.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {

constexpr char HudPanelsVehicles[] = R"(
  class InfoSoldier : Person { unitInfoType = "RscUnitInfoSoldier"; };
  class InfoTwo : Person { unitInfoType[] = {"RscUnitInfoSoldier", "RscUnitInfoTank"}; };
  class InfoMissing : Person { unitInfoType = "RscNoSuchPanel"; };
  class InfoHidden : Person { unitInfoType = "RscUnitInfoSoldier"; hideUnitInfo = 1; };
  class InfoTank : Tank { unitInfoType = "RscUnitInfoTank"; commanderCanSee = 16; driverCanSee = 16; gunnerCanSee = 16; fuelCapacity = 0; };
  class InfoTruck : Truck { unitInfoType = "RscUnitInfoTank"; transportSoldier = 8; transportFuel = 0; };
)";

constexpr char HudPanelsConfig[] = R"(
class CfgExperience { ranks[] = {0, 100, 300, 300, 400, 500, 600}; };
class CfgInGameUI {
  colorText[] = {1, 1, 1, 1};
  colorBackground[] = {0, 0, 0, 0.5};
  class Bar {
    colorGreen[] = {0, 1, 0, 1}; colorYellow[] = {1, 1, 0, 1}; colorRed[] = {1, 0, 0, 1};
    colorBlinkOn[] = {1, 0, 0, 1}; colorBlinkOff[] = {0.2, 0, 0, 1};
  };
  class PlayerInfo { top = 0.3; dimmStartTime = 2; dimmEndTime = 4; class HealthBar { stallWarning = 0.5; }; };
  class TankDirection {
    left = 0.1; top = 0.1; width = 0.2; height = 0.2;
    color[] = {0, 1, 0, 1}; colorHalfDammage[] = {1, 1, 0, 1}; colorFullDammage[] = {1, 0, 0, 1};
    imageHull = "tank\hull.paa"; imageTurret = "tank\turret.paa"; imageMoveFast = "tank\fast.paa";
    imageMoveRight = "tank\right.paa"; imageMoveLeft = "tank\left.paa";
  };
  class Compass {
    left = 0.4; top = 0.1; width = 0.2; height = 0.05; color[] = {1, 1, 1, 1};
    texture0 = "compass\n.paa"; texture90 = "compass\e.paa"; texture180 = "compass\s.paa";
    texture270 = "compass\w.paa";
  };
  class GroupDir {
    left = 0.7; top = 0.1; width = 0.1; height = 0.1; left2 = 0.7; top2 = 0.5; width2 = 0.1; height2 = 0.1;
    dimmStartTime = 2; dimmEndTime = 4; image = "group\arrow.paa";
  };
};
class RscInGameUI {
  colorReady[] = {0, 1, 0, 1}; colorPrepare[] = {1, 1, 0, 1}; colorUnload[] = {1, 0, 0, 1};
  class RscUnitInfoSoldier {
    idd = 300;
    class controls {
      class Background { idc = 124; type = 0; x = 0.1; y = 0.1; w = 0.3; h = 0.2; };
      class Name { idc = 103; type = 0; x = 0.11; y = 0.1; w = 0.2; h = 0.02; };
      class Unit { idc = 104; type = 0; x = 0.11; y = 0.12; w = 0.2; h = 0.02; };
      class Health { idc = 109; type = 8; x = 0.11; y = 0.14; w = 0.2; h = 0.02; };
      class Weapon { idc = 118; type = 0; x = 0.11; y = 0.16; w = 0.2; h = 0.02; };
      class Ammo { idc = 119; type = 0; x = 0.11; y = 0.18; w = 0.2; h = 0.02; };
      class Speed { idc = 121; type = 0; x = 0.11; y = 0.2; w = 0.2; h = 0.02; };
      class Grid { idc = 130; type = 0; x = 0.11; y = 0.22; w = 0.2; h = 0.02; };
    };
  };
  class RscUnitInfoTank {
    idd = 301;
    updateWidthByWeapon = 0;
    class controls {
      class Background { idc = 124; type = 0; x = 0.1; y = 0.5; w = 0.3; h = 0.3; };
      class Experience { idc = 106; type = 0; x = 0.11; y = 0.5; w = 0.2; h = 0.01; };
      class Combat { idc = 107; type = 0; x = 0.11; y = 0.51; w = 0.2; h = 0.02; };
      class Armor { idc = 111; type = 8; x = 0.11; y = 0.53; w = 0.2; h = 0.02; };
      class Fuel { idc = 113; type = 8; x = 0.11; y = 0.55; w = 0.2; h = 0.02; };
      class CargoMen { idc = 114; type = 0; x = 0.11; y = 0.57; w = 0.2; h = 0.02; };
      class CargoFuel { idc = 115; type = 0; x = 0.11; y = 0.59; w = 0.2; h = 0.02; };
      class Weapon { idc = 118; type = 0; x = 0.11; y = 0.61; w = 0.2; h = 0.02; };
      class Speed { idc = 121; type = 0; x = 0.11; y = 0.63; w = 0.2; h = 0.02; };
      class Altitude { idc = 122; type = 0; x = 0.11; y = 0.65; w = 0.2; h = 0.02; };
      class Formation { idc = 123; type = 0; x = 0.11; y = 0.67; w = 0.2; h = 0.02; };
      class Crew1 { idc = 125; type = 0; x = 0.11; y = 0.69; w = 0.2; h = 0.02; };
      class Crew2 { idc = 126; type = 0; x = 0.11; y = 0.71; w = 0.2; h = 0.02; };
      class Crew3 { idc = 127; type = 0; x = 0.11; y = 0.73; w = 0.2; h = 0.02; };
      class AltWanted { idc = 128; type = 0; x = 0.11; y = 0.75; w = 0.2; h = 0.02; };
      class SpeedWanted { idc = 129; type = 0; x = 0.11; y = 0.77; w = 0.2; h = 0.02; };
      class Zoom { idc = 131; type = 0; x = 0.11; y = 0.79; w = 0.2; h = 0.02; };
      class Heading { idc = 148; type = 0; x = 0.11; y = 0.81; w = 0.2; h = 0.02; };
    };
  };
};
)";

class HudPanelsTest : public grouptest::GroupCrewTest {
protected:
  std::string ExtraConfig() const override { return HudPanelsConfig; }
  std::string ExtraVehicles() const override { return HudPanelsVehicles; }
  void SetUp() override {
    grouptest::GroupCrewTest::SetUp();
    _previousEngine = GEngine;
    uitest::UseWholeScreen(engine);
    GEngine = &engine;
    _previousViewport = SetUIViewport2D(&viewport);
    _previousScene = GScene;
    GScene = &scene;
    ui.ReloadSettings();
    const std::string csv = "LANGUAGE,English\nSTR_UI_SPEED,%d km/h\nSTR_UI_ALT,%d m\nSTR_UI_ALT_WANTED,%.3f ft\n"
                            "STR_UI_SPEED_WANTED,%.4f kn\nSTR_UI_CARGO_INF,%d seated\nSTR_PRIVATE,Private\n"
                            "STR_CORPORAL,Corporal\nSTR_COLUMN,Column\nSTR_STAGGERED,Staggered\nSTR_IGNORE,Ignore\n";
    QIStrStream table(csv.data(), uint32_t(csv.size()));
    LoadIntoStringtable("Global", table, 0.0f, true, false);
    Soldier(L, "InfoSoldier");
    ui.SetPlayerUnit(L);
    world.SetPlayerOn(L->GetPerson());
    world.SetCameraOnObject(L->GetPerson());
  }
  void TearDown() override {
    world.SetCameraOnObject(nullptr);
    world.SetPlayerOn(nullptr);
    ClearStringtables();
    GScene = _previousScene;
    SetUIViewport2D(_previousViewport);
    GEngine = _previousEngine;
    grouptest::GroupCrewTest::TearDown();
  }
  // Gives the unit a person of the type in place of its own.
  void Soldier(AIUnit *unit, const char *typeName) {
    Ref<grouptest::GroupCrewPerson> person =
        new grouptest::GroupCrewPerson(nullptr, PlainType(typeName), CreateObjectId{});
    person->Move(unit->GetPerson()->GetPosition());
    person->SetSide(TWest);
    persons.push_back(person);
    unit->SetPerson(person);
    person->SetUnit(unit);
    if (unit == L) world.SetPlayerOn(person), world.SetCameraOnObject(person);
  }
  InGameUI::UnitInfoPanel Panel(int index = 0) {
    ui.DrawUnitInfo(nullptr);
    return index < ui.GetUnitInfoPanels().Size() ? ui.GetUnitInfoPanels()[index] : InGameUI::UnitInfoPanel();
  }
  static std::string TextOf(const InGameUI::UnitInfoPanel &row, int idc) {
    ITextContainer *text = row.panel ? GetTextContainer(row.panel->Bound(idc)) : nullptr;
    if (!text) return "<none>";
    if (!row.panel->Bound(idc)->IsVisible()) return "<hidden>";
    const RString value = text->GetText();
    return value.Data() ? value.Data() : "";
  }
  Texture *Named(const std::string &name) {
    Ref<Texture> &texture = engine.textBank.textures[NormalizeTextureName(RString(name.c_str())).Data()];
    if (!texture) texture = new cluttertest::PixelTexture(8, 8, std::vector<uint32_t>(64));
    return texture.GetRef();
  }
  std::vector<const enginetest::RecordingEngine::Rect2DCall *> RectsOf(const std::string &name) {
    Texture *texture = Named(name);
    std::vector<const enginetest::RecordingEngine::Rect2DCall *> out;
    for (const auto &rect : engine.rects)
      if (rect.pars.mip.texture == texture) out.push_back(&rect);
    return out;
  }
  Transport *Seat(const char *typeName, AIUnit *commander, AIUnit *driver) {
    Transport *vehicle = NewVehicle(typeName);
    if (commander) vehicle->GetInCommander(CastToPerson(commander->GetPerson()), false), commander->SetInVehicle(vehicle);
    if (driver) vehicle->GetInDriver(CastToPerson(driver->GetPerson()), false), driver->SetInVehicle(vehicle);
    world.SetCameraOnObject(vehicle);
    return vehicle;
  }

  uitest::UiEngine engine;
  uitest::RecordingViewport viewport;
  SceneDouble scene;
  InGameUI ui;

private:
  Engine *_previousEngine = nullptr;
  UIViewport *_previousViewport = nullptr;
  AbstractScene *_previousScene = nullptr;
};

// ---- shared rules ----------------------------------------------------------------------

TEST(HudPanelRulesTest, CompassSegmentsIndexTheirTexturesByTheFloorModulo) {
  const int expected[] = {0, 1, 2, 3, 0, 1, 2, 3, 0};
  for (int n = -4; n <= 4; ++n) EXPECT_EQ(CompassTextureIndex(n), expected[n + 4]) << n;
  EXPECT_EQ(CompassTextureIndex(-2147483647 - 1), 0);
}

TEST(HudPanelRulesTest, HeadingsOfNearlyVerticalDirectionsAreZero) {
  EXPECT_FLOAT_EQ(ViewHeading(1, 0), 1.5707964f);
  EXPECT_EQ(ViewHeading(0.0005f, 0.0004f), 0.0f);
  EXPECT_EQ(ViewHeading(NAN, 1), 0.0f);
}

TEST(HudPanelRulesTest, ATurnedImageSamplesItsTextureTurnedAboutTheCentre) {
  float uv[8];
  HUDTurn::Of(0, -1).Corners(uv);
  const float backwards[8] = {1, 1, 0, 1, 0, 0, 1, 0};
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(uv[k], backwards[k], 1e-6f) << k;
  HUDTurn::Of(0, 0).Corners(uv);
  const float straight[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(uv[k], straight[k], 1e-6f) << k;
}

TEST(HudPanelRulesTest, BarsTakeTheirColourByValueAndBlinkBelowRed) {
  UnitInfoLook look;
  struct Case {
    float value;
    bool blink;
    PackedColor expected;
  } cases[] = {{0.6f, false, look.green},   {0.4f, false, look.yellow}, {0.16f, false, look.red},
               {0.15f, true, look.blinkOn}, {0.15f, false, look.blinkOff}, {0.0f, true, look.blinkOn}};
  for (const Case &c : cases) EXPECT_EQ(look.BarColor(c.value, c.blink).Value(), c.expected.Value()) << c.value;
}

// ---- unit info: panels -----------------------------------------------------------------

TEST_F(HudPanelsTest, PanelsFollowTheUnitInfoClassesOfTheShownType) {
  InGameUI::UnitInfoPanel soldier = Panel();
  ASSERT_EQ(ui.GetUnitInfoPanels().Size(), 1);
  EXPECT_STREQ(soldier.name.Data(), "RscUnitInfoSoldier");
  EXPECT_NE(soldier.panel->Bound(103), nullptr);
  EXPECT_EQ(soldier.panel->Bound(131), nullptr);
  // The background's bottom + 0.02 is the hint top.
  EXPECT_FLOAT_EQ(ui.hintTop, 0.1f + 0.2f + 0.02f);

  Seat("InfoTank", L, nullptr);
  InGameUI::UnitInfoPanel tank = Panel();
  EXPECT_STREQ(tank.name.Data(), "RscUnitInfoTank");
  EXPECT_NE(tank.panel->Bound(131), nullptr);
  EXPECT_EQ(tank.panel->Bound(103), nullptr);
  crewtest::EmptySeats(*vehicles.back());
  L->SetInVehicle(nullptr);
  world.SetCameraOnObject(L->GetPerson());

  Soldier(L, "InfoTwo");
  Panel();
  ASSERT_EQ(ui.GetUnitInfoPanels().Size(), 2);
  EXPECT_STREQ(ui.GetUnitInfoPanels()[1].name.Data(), "RscUnitInfoTank");
  Soldier(L, "InfoSoldier");
  Panel();
  EXPECT_EQ(ui.GetUnitInfoPanels().Size(), 1);

  Soldier(L, "InfoMissing");
  InGameUI::UnitInfoPanel missing = Panel();
  ASSERT_TRUE(missing.panel);
  EXPECT_EQ(missing.panel->ControlCount(), 0);
  EXPECT_EQ(missing.panel->Bound(103), nullptr);
}

TEST_F(HudPanelsTest, TypesThatHideTheirPanelFadeAfterTheLastChange) {
  Soldier(L, "InfoHidden");
  Glob().time = 100000;
  Panel();
  const auto drawnAt = [&](int32_t ms) {
    Glob().time = ms;
    viewport.calls.clear();
    ui.DrawUnitInfo(nullptr);
    return !viewport.calls.empty();
  };
  EXPECT_TRUE(drawnAt(101000));
  EXPECT_TRUE(drawnAt(103000));
  EXPECT_FALSE(drawnAt(104000));
  // A change of what the panel shows brings it back.
  CastToPerson(L->GetPerson())->SetSpeed(Vector3P(10, 0, 0));
  EXPECT_TRUE(drawnAt(104100));

  Soldier(L, "InfoSoldier");
  Glob().time = 200000;
  Panel();
  EXPECT_TRUE(drawnAt(300000));
}

// ---- unit info: lines ------------------------------------------------------------------

TEST_F(HudPanelsTest, LinesShowTheUnitsMotionAndNames) {
  L->SetRank(RankCorporal);
  const int number = L->GetUnitNumber();
  CastToPerson(L->GetPerson())->SetSpeed(Vector3P(10, 0, 0));
  InGameUI::UnitInfoPanel row = Panel();
  EXPECT_EQ(TextOf(row, 121), "36 km/h");
  const std::string name = group->GetName().Data() ? group->GetName().Data() : "";
  EXPECT_EQ(TextOf(row, 104), std::to_string(number) + " " + name + ": Corporal");
  L->SetRank(Rank(9));
  EXPECT_EQ(TextOf(Panel(), 104), std::to_string(number) + " " + name + ": ");
}

TEST_F(HudPanelsTest, TankLinesShowHeadingZoomAltitudeAndFormation) {
  Transport *tank = Seat("InfoTank", nullptr, L);
  Camera camera;
  camera.SetPerspective(1, 1000, 0.05f, 0.05f, 1000, 1000, 0);
  Matrix4P view;
  view.SetDirectionAndUp(Vector3P(1, 0, 0), Vector3P(0, 1, 0));
  camera.SetTransform(view);
  scene.cameraObject = &camera;
  world.SetCameraTypeBlended(1);
  tank->Move(Vector3P(0, 100000, 0));
  L->GetSubgroup()->SetFormation(0);
  InGameUI::HUDFrame frame;
  ASSERT_TRUE(ui.GatherHUDFrame(frame));
  EXPECT_EQ(frame.vehicle, tank);
  EXPECT_EQ(frame.seeFlags, 16);
  InGameUI::UnitInfoPanel row = Panel();
  EXPECT_EQ(TextOf(row, 148), "90");
  EXPECT_EQ(TextOf(row, 122), "99999 m");
  EXPECT_EQ(TextOf(row, 123), "Column");
  EXPECT_EQ(TextOf(row, 128), "<hidden>");
  L->GetSubgroup()->SetFormation(1);
  EXPECT_EQ(TextOf(Panel(), 123), "Staggered");
  L->GetSubgroup()->SetFormation(12);
  EXPECT_EQ(TextOf(Panel(), 123), "");
  scene.cameraObject = nullptr;
  crewtest::EmptySeats(*tank);
}
} // namespace
