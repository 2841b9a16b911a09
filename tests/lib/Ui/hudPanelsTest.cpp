// The unit info panel and the orientation panels of the head-up display
// over a group whose leader L is the player, drawn on the recording engine
// at 800 x 600, with unit info classes of "RscInGameUI" written here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponTypes.hpp"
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

// The odd values set up edge cases: InfoTank's fuelCapacity of 0 makes the divisor of the fuel bar
// zero, and its three CanSee values of 16 come back as the frame's seeFlags. Marked and Lased
// differ in whether irTarget or laserTarget is set, which the tactical display test relies on.
constexpr char HudPanelsVehicles[] = R"(
  class InfoSoldier : Person { unitInfoType = "RscUnitInfoSoldier"; };
  class InfoTwo : Person { unitInfoType[] = {"RscUnitInfoSoldier", "RscUnitInfoTank"}; };
  class InfoMissing : Person { unitInfoType = "RscNoSuchPanel"; };
  class InfoHidden : Person { unitInfoType = "RscUnitInfoSoldier"; hideUnitInfo = 1; };
  class InfoTank : Tank { unitInfoType = "RscUnitInfoTank"; commanderCanSee = 16; driverCanSee = 16; gunnerCanSee = 16; fuelCapacity = 0; };
  class Marked : Tank { irTarget = 1; };
  class Lased : Tank { irTarget = 0; laserTarget = 1; };
  class InfoTruck : Truck { unitInfoType = "RscUnitInfoTank"; transportSoldier = 8; transportFuel = 0; };
)";

// Many expected numbers below are worked out from these values, so a change here means working
// them out again. The ranks list 300 twice on purpose of the zero-width step tested with rank 2.
// The two panel classes have different controls, 103 only in the soldier's and 131 only in the
// tank's, which lets a test tell which one was loaded. Dimming times are in seconds, while the
// clock the tests set counts milliseconds.
constexpr char HudPanelsConfig[] = R"(
class CfgAmmo { class Round { simulation = "shotBullet"; hit = 1; }; };
class CfgMagazines {
  class Clip { count = 30; ammo = "Round"; };
  class Grenade { count = 1; ammo = "Round"; };
};
class CfgWeapons {
  class Rifle { type = 1; displayName = "Rifle"; muzzles[] = {"this"}; magazines[] = {"Clip"}; modes[] = {"this"}; };
  class Thrower { type = 0; displayName = "Thrower"; muzzles[] = {"this"}; magazines[] = {"Grenade"}; modes[] = {"this"}; };
};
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
  class TacticalDisplay {
    left = 0.3; top = 0.8; width = 0.4; height = 0.1; targetTexture = "tactical\target.paa";
    colorCamera[] = {0, 0, 1, 1}; colorUnknown[] = {0.5, 0.5, 0.5, 1};
    colorFriendly[] = {0, 1, 0, 1}; colorEnemy[] = {1, 0, 0, 1}; colorNeutral[] = {1, 1, 0, 1};
    colorCivilian[] = {1, 0, 1, 1};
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

// Draws the panels with real settings, units and vehicles, and checks either the controls of the
// panel or the rectangles the engine recorded. The engine, viewport and scene are members put into
// globals, so TearDown has to restore the old pointers before the fixture goes away.
class HudPanelsTest : public grouptest::GroupCrewTest {
protected:
  std::string ExtraConfig() const override { return HudPanelsConfig; }
  std::string ExtraVehicles() const override { return HudPanelsVehicles; }
  void SetUp() override {
    grouptest::GroupCrewTest::SetUp();
    _previousEngine = GEngine;
    uitest::UseWholeScreen(engine);
    GEngine = &engine;
    // The call returns the viewport it replaces, which TearDown sets again.
    _previousViewport = SetUIViewport2D(&viewport);
    _previousScene = GScene;
    GScene = &scene;
    // The textures go into the bank before ReloadSettings, because RectsOf compares pointers and
    // has to see the same objects the interface loaded.
    for (const char *name : {"compass\\n.paa", "compass\\e.paa", "compass\\s.paa", "compass\\w.paa",
                             "tank\\hull.paa", "tank\\turret.paa", "tank\\fast.paa", "tank\\right.paa",
                             "tank\\left.paa", "group\\arrow.paa", "tactical\\target.paa"})
      Named(name);
    ui.ReloadSettings();
    // The wanted altitude and speed are given three and four decimals, so that the autopilot test
    // can check the conversion to feet and knots closely.
    const std::string csv = "LANGUAGE,English\nSTR_UI_SPEED,%d km/h\nSTR_UI_ALT,%d m\nSTR_UI_ALT_WANTED,%.3f ft\n"
                            "STR_UI_SPEED_WANTED,%.4f kn\nSTR_UI_CARGO_INF,%d seated\nSTR_PRIVATE,Private\n"
                            "STR_CORPORAL,Corporal\nSTR_COLUMN,Column\nSTR_STAGGERED,Staggered\nSTR_IGNORE,Ignore\n";
    QIStrStream table(csv.data(), uint32_t(csv.size()));
    LoadIntoStringtable("Global", table, 0.0f, true, false);
    // Gives L a person whose type names a panel before the interface and the world are told who
    // the player is.
    Soldier(L, "InfoSoldier");
    ui.SetPlayerUnit(L);
    world.SetPlayerOn(L->GetPerson());
    world.SetCameraOnObject(L->GetPerson());
  }
  void TearDown() override {
    // The weapons and magazines go first, because they refer to the types that the next two lines
    // clear.
    for (const Ref<grouptest::GroupCrewPerson> &person : persons) person->GetWeaponsState().Clear();
    WeaponTypes().Clear();
    MagazineTypes().Clear();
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
    // Takes the place of the old person, which has to be read before SetPerson replaces it.
    person->Move(unit->GetPerson()->GetPosition());
    person->SetSide(TWest);
    persons.push_back(person);
    // Unit and person refer to each other, so both links are set. For L the world's player and
    // camera move along too; otherwise they would stay on the person just replaced.
    unit->SetPerson(person);
    person->SetUnit(unit);
    if (unit == L) world.SetPlayerOn(person), world.SetCameraOnObject(person);
  }
  // Draws before reading, so each call shows the state as it is now. The row is a copy, and an
  // index past the last panel gives an empty row whose panel is null.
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
  // The pointers lead into engine.rects, so they must be used before the next draw or clear.
  std::vector<const enginetest::RecordingEngine::Rect2DCall *> RectsOf(const std::string &name) {
    Texture *texture = Named(name);
    std::vector<const enginetest::RecordingEngine::Rect2DCall *> out;
    for (const auto &rect : engine.rects)
      if (rect.pars.mip.texture == texture) out.push_back(&rect);
    return out;
  }
  // Either unit may be null to leave that seat free. The person takes the seat and the unit is
  // told its vehicle, and the camera moves to the vehicle so that the panel shows it. Tests that
  // use this empty the seats again before they end.
  Transport *Seat(const char *typeName, AIUnit *commander, AIUnit *driver) {
    Transport *vehicle = NewVehicle(typeName);
    if (commander) vehicle->GetInCommander(CastToPerson(commander->GetPerson()), false), commander->SetInVehicle(vehicle);
    if (driver) vehicle->GetInDriver(CastToPerson(driver->GetPerson()), false), driver->SetInVehicle(vehicle);
    world.SetCameraOnObject(vehicle);
    return vehicle;
  }

  // The person holds the weapon with a magazine of the type holding the
  // rounds attached, selected; then further magazines of the type.
  Magazine *Arm(const char *weapon, const char *magazine, int rounds, std::vector<int> more = {}) {
    // Expects L to hold no weapon yet, since the magazine goes to the muzzle of slot 0. The
    // returned pointer is bare and stays valid only while the weapons state keeps the magazine.
    WeaponsState &state = CastToPerson(L->GetPerson())->GetWeaponsState();
    EntityAIFull *person = CastToEntityAIFull(L->GetPerson());
    state.AddWeapon(person, WeaponTypes().New(weapon));
    Ref<Magazine> loaded = new Magazine(MagazineTypes().New(magazine));
    loaded->SetAmmo(rounds);
    state.AddMagazine(person, loaded);
    state.AttachMagazine(state.GetSlot(0)._muzzle, loaded);
    for (int ammo : more) {
      Ref<Magazine> extra = new Magazine(MagazineTypes().New(magazine));
      extra->SetAmmo(ammo);
      state.AddMagazine(person, extra);
    }
    state._currentWeapon = 0;
    return loaded;
  }

  // The engine, viewport and scene are declared before the interface, so they outlive it when the
  // fixture is destroyed.
  uitest::UiEngine engine;
  uitest::RecordingViewport viewport;
  SceneDouble scene;
  // The tactical display's visibility of each target entity, 1 for others.
  class TacticalUI : public InGameUI {
  public:
    // Looks the target up by identity and ignores the viewer, which lets a test set how well a
    // single entity is seen. The first matching pair wins.
    float TacticalVisibility(EntityAIFull &, EntityAI &target) const override {
      for (const auto &[entity, v] : visibility)
        if (entity == &target) return v;
      return 1;
    }
    std::vector<std::pair<const EntityAI *, float>> visibility;
  };
  TacticalUI ui;

private:
  Engine *_previousEngine = nullptr;
  UIViewport *_previousViewport = nullptr;
  AbstractScene *_previousScene = nullptr;
};

// ---- shared rules ----------------------------------------------------------------------

TEST(HudPanelRulesTest, CompassSegmentsIndexTheirTexturesByTheFloorModulo) {
  // The entry for n stands at n + 4. For n = -1 the result has to be 3, whereas the plain
  // remainder -1 % 4 in C++ is -1 and would index before the first texture.
  const int expected[] = {0, 1, 2, 3, 0, 1, 2, 3, 0};
  for (int n = -4; n <= 4; ++n) EXPECT_EQ(CompassTextureIndex(n), expected[n + 4]) << n;
  // The smallest int, written this way because its digits alone do not fit an int. It is a
  // multiple of 4, so the index is 0, and it catches code that negates n, which would overflow.
  EXPECT_EQ(CompassTextureIndex(-2147483647 - 1), 0);
}

// The arguments are the x and z parts, and +z is heading 0, so (1, 0) gives a quarter turn. For
// (0.0005, 0.0004) the angle would be about 0.9, but so short a vector has no dependable heading
// and gives 0, as does NaN.
TEST(HudPanelRulesTest, HeadingsOfNearlyVerticalDirectionsAreZero) {
  EXPECT_FLOAT_EQ(ViewHeading(1, 0), 1.5707964f);
  EXPECT_EQ(ViewHeading(0.0005f, 0.0004f), 0.0f);
  EXPECT_EQ(ViewHeading(NAN, 1), 0.0f);
}

TEST(HudPanelRulesTest, ATurnedImageSamplesItsTextureTurnedAboutTheCentre) {
  // Holds u and v for the four corners, clockwise from the top left. The direction (0, -1) is a
  // half turn, which takes each (u, v) to (1 - u, 1 - v): the top left corner samples (1, 1). A
  // direction of zero length leaves the picture straight.
  float uv[8];
  HUDTurn::Of(0, -1).Corners(uv);
  const float backwards[8] = {1, 1, 0, 1, 0, 0, 1, 0};
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(uv[k], backwards[k], 1e-6f) << k;
  HUDTurn::Of(0, 0).Corners(uv);
  const float straight[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  for (int k = 0; k < 8; ++k) EXPECT_NEAR(uv[k], straight[k], 1e-6f) << k;
}

TEST(HudPanelRulesTest, BarsTakeTheirColourByValueAndBlinkBelowRed) {
  // Fixes the lower edge exactly: 0.16 is still steady red, while 0.15 already blinks, and the
  // flag then chooses between the two blinking colours.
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

  // Once the player sits in a vehicle, the panel class comes from the vehicle's type and no longer
  // from the person's.
  Seat("InfoTank", L, nullptr);
  InGameUI::UnitInfoPanel tank = Panel();
  EXPECT_STREQ(tank.name.Data(), "RscUnitInfoTank");
  EXPECT_NE(tank.panel->Bound(131), nullptr);
  EXPECT_EQ(tank.panel->Bound(103), nullptr);
  // The player has to leave the tank and the camera return to the person, or the following steps
  // would still show the tank's panel.
  crewtest::EmptySeats(*vehicles.back());
  L->SetInVehicle(nullptr);
  world.SetCameraOnObject(L->GetPerson());

  // A list in unitInfoType gives one panel for each name, in the order of the list. Going back to
  // a single name has to drop the second panel again.
  Soldier(L, "InfoTwo");
  Panel();
  ASSERT_EQ(ui.GetUnitInfoPanels().Size(), 2);
  EXPECT_STREQ(ui.GetUnitInfoPanels()[1].name.Data(), "RscUnitInfoTank");
  Soldier(L, "InfoSoldier");
  Panel();
  EXPECT_EQ(ui.GetUnitInfoPanels().Size(), 1);

  // A panel class that the config lacks still gives a panel, only without controls, so drawing has
  // something to work on and lookups return null.
  Soldier(L, "InfoMissing");
  InGameUI::UnitInfoPanel missing = Panel();
  ASSERT_TRUE(missing.panel);
  EXPECT_EQ(missing.panel->ControlCount(), 0);
  EXPECT_EQ(missing.panel->Bound(103), nullptr);
}

TEST_F(HudPanelsTest, TypesThatHideTheirPanelFadeAfterTheLastChange) {
  Soldier(L, "InfoHidden");
  // The first draw at this time counts as the last change. With dimming from 2 to 4 seconds, the
  // panel is still drawn 3 seconds later, while it fades, and is gone at exactly 4.
  Glob().time = 100000;
  Panel();
  // Clears the recorded calls before drawing, so the result tells whether this one draw reached
  // the viewport.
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

  // A type without hideUnitInfo keeps its panel, even 100 seconds after the last change.
  Soldier(L, "InfoSoldier");
  Glob().time = 200000;
  Panel();
  EXPECT_TRUE(drawnAt(300000));
}

// ---- unit info: lines ------------------------------------------------------------------

TEST_F(HudPanelsTest, LinesShowTheUnitsMotionAndNames) {
  L->SetRank(RankCorporal);
  const int number = L->GetUnitNumber();
  // 10 metres per second are 36 km/h.
  CastToPerson(L->GetPerson())->SetSpeed(Vector3P(10, 0, 0));
  InGameUI::UnitInfoPanel row = Panel();
  EXPECT_EQ(TextOf(row, 121), "36 km/h");
  const std::string name = group->GetName().Data() ? group->GetName().Data() : "";
  EXPECT_EQ(TextOf(row, 104), std::to_string(number) + " " + name + ": Corporal");
  // The ranks of the config end at 6, so 9 has no name. The line then ends after the colon instead
  // of failing.
  L->SetRank(Rank(9));
  EXPECT_EQ(TextOf(Panel(), 104), std::to_string(number) + " " + name + ": ");
}

TEST_F(HudPanelsTest, TankLinesShowHeadingZoomAltitudeAndFormation) {
  // L drives, so the frame is gathered for the tank and its flags come from driverCanSee.
  Transport *tank = Seat("InfoTank", nullptr, L);
  Camera camera;
  camera.SetPerspective(1, 1000, 0.05f, 0.05f, 1000, 1000, 0);
  Matrix4P view;
  // Looking along +x is a quarter turn from +z, which the heading line shows as 90.
  view.SetDirectionAndUp(Vector3P(1, 0, 0), Vector3P(0, 1, 0));
  camera.SetTransform(view);
  scene.cameraObject = &camera;
  world.SetCameraTypeBlended(1);
  // Puts the tank 100000 up, for which the altitude line is expected to keep to five digits.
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
  // A formation without a name leaves the line visible but blank, unlike the wanted altitude
  // above, which is hidden.
  L->GetSubgroup()->SetFormation(12);
  EXPECT_EQ(TextOf(Panel(), 123), "");
  // The scene points at a camera local to this test, so the pointer is cleared before the camera
  // goes out of scope.
  scene.cameraObject = nullptr;
  crewtest::EmptySeats(*tank);
}
TEST_F(HudPanelsTest, BarsShowHealthAndExperienceAndZeroForZeroDivisors) {
  // The bar shows 1 - damage, so 0.4, 0.6 and 0.84 leave 0.6, 0.4 and 0.16, one value for each
  // steady colour.
  struct Case {
    float damage;
    PackedColor color;
  } cases[] = {{0.4f, PackedColor(0xFF00FF00)}, {0.6f, PackedColor(0xFFFFFF00)}, {0.84f, PackedColor(0xFFFF0000)}};
  for (const Case &c : cases) {
    L->GetPerson()->SetDamage(c.damage);
    auto *bar = dynamic_cast<CProgressBar *>(Panel().panel->Bound(109));
    ASSERT_NE(bar, nullptr);
    EXPECT_NEAR(bar->GetPos(), 1 - c.damage, 1e-6f);
    EXPECT_EQ(bar->GetBarColor().Value(), c.color.Value()) << c.damage;
  }
  // Leaves a health of 0.15, where the bar blinks. The dark phase has a red of 0.2, and 0.2 * 255
  // = 51 is the 0x33 expected below.
  L->GetPerson()->SetDamage(0.85f);
  ui.blinkState = true;
  EXPECT_EQ(dynamic_cast<CProgressBar *>(Panel().panel->Bound(109))->GetBarColor().Value(), 0xFFFF0000u);
  ui.blinkState = false;
  EXPECT_EQ(dynamic_cast<CProgressBar *>(Panel().panel->Bound(109))->GetBarColor().Value(), 0xFF330000u);

  // Half the way to the next rank gives 0.45: rank 1 runs from 100 to 300, and 200 is its middle.
  // Rank 2 runs from 300 to 300, so its divisor is 0 and the result is 0. Rank 6 has no next entry
  // and still gives a value, experience below the rank's own threshold gives 0, and far too much
  // gives 1.
  struct Progress {
    int rank;
    float experience, expected;
  } progress[] = {{1, 200, 0.45f}, {0, 50, 0.45f}, {2, 350, 0}, {6, 900, 0.45f}, {1, 50, 0}, {0, 1000, 1}};
  for (const Progress &p : progress) EXPECT_NEAR(ExperienceProgress(p.experience, p.rank), p.expected, 1e-6f) << p.rank;

  // The tank's bar of experience scales with it; a fuel capacity of 0 gives 0.
  Transport *tank = Seat("InfoTank", nullptr, L);
  tank->SetFuel(50);
  L->SetRank(RankCorporal);
  L->SetExperience(200);
  InGameUI::UnitInfoPanel row = Panel();
  // Experience is shown by the width of its control: 0.2 in the config times 0.45 makes 0.09.
  EXPECT_NEAR(row.panel->Bound(106)->GetPosition().w, 0.2f * 0.45f, 1e-6f);
  EXPECT_EQ(dynamic_cast<CProgressBar *>(row.panel->Bound(113))->GetPos(), 0.0f);
  crewtest::EmptySeats(*tank);
}

TEST_F(HudPanelsTest, CargoAndCrewLinesShowWhatTheVehicleCarries) {
  Transport *truck = Seat("InfoTruck", nullptr, L);
  // Fills the cargo seats 0 to 2. The driver is not counted, so the line reads 3, and the
  // transportFuel of 0 goes with a hidden fuel line.
  for (int k = 0; k < 3; ++k) truck->GetInCargo(CastToPerson((k == 0 ? A : k == 1 ? B : C)->GetPerson()), false, k);
  InGameUI::UnitInfoPanel row = Panel();
  EXPECT_EQ(TextOf(row, 114), "3 seated");
  EXPECT_EQ(TextOf(row, 115), "<hidden>");
  // Single player: no crew lines.
  world.SetMode(World::GModeArcade);
  row = Panel();
  for (int idc : {125, 126, 127}) EXPECT_EQ(TextOf(row, idc), "<hidden>") << idc;
  crewtest::EmptySeats(*truck);
}

TEST_F(HudPanelsTest, WeaponLinesCountRoundsAndMagazinesInTheReloadColours) {
  // The line shows the rounds in the attached magazine, then the number of spare ones that still
  // hold rounds. The empty third spare is left out, which makes "12 | 2".
  Magazine *loaded = Arm("Rifle", "Clip", 12, {30, 30, 0});
  InGameUI::UnitInfoPanel row = Panel();
  EXPECT_EQ(TextOf(row, 118), "Rifle");
  EXPECT_EQ(TextOf(row, 119), "12 | 2");
  struct Colour {
    float reload;
    int ammo;
    uint32_t expected;
  } colours[] = {{0, 12, 0xFF00FF00}, {0.2f, 12, 0xFFFFFF00}, {0.21f, 12, 0xFFFF0000}, {0, 0, 0xFFFF0000}};
  // With a duration of 1 the reload value is a fraction of the whole. Exactly 0.2 still counts as
  // nearly ready, 0.21 does not, and an empty magazine is red even when no reload is left.
  for (const Colour &c : colours) {
    loaded->_reload = c.reload, loaded->_reloadDuration = 1;
    loaded->SetAmmo(c.ammo);
    row = Panel();
    EXPECT_EQ(GetTextContainer(row.panel->Bound(119))->GetTextColor().Value(), c.expected) << c.reload;
  }
  // Selects a slot past the single weapon held. Both lines are hidden, and no slot may be read at
  // that index.
  CastToPerson(L->GetPerson())->GetWeaponsState()._currentWeapon = 5;
  row = Panel();
  EXPECT_EQ(TextOf(row, 118), "<hidden>");
  EXPECT_EQ(TextOf(row, 119), "<hidden>");
}

TEST_F(HudPanelsTest, OneRoundMagazinesCountTheCarriedOnes) {
  // With magazines of one round a separate count of rounds says nothing, so the line gives one
  // number: the loaded grenade and two spares, without the empty one.
  Arm("Thrower", "Grenade", 1, {1, 1, 0});
  EXPECT_EQ(TextOf(Panel(), 119), "3");
}

// A crewed vehicle that flies an autopilot and may stall.
class WishfulVehicle : public Transport {
public:
  using Transport::Transport;
  // Always reports the same wishes, in metres and metres per second. The return value of true says
  // that there are wishes to show.
  bool GetAutopilotWanted(float &altitude, float &speed) const override {
    altitude = 100, speed = 50;
    return true;
  }
  float GetStallValue() const override { return stall; }
  float stall = 0;
};

TEST_F(HudPanelsTest, AutopilotWishesShowInFeetAndKnotsAndStallInRed) {
  // NewVehicle takes only a type name, so the subclass is built by hand and entered in the
  // fixture's lists of types and vehicles.
  Ref<crewtest::OpenTransportType> type = typetest::LoadType<crewtest::OpenTransportType>("InfoTank");
  types.push_back(type.GetRef());
  Ref<WishfulVehicle> flyer = new WishfulVehicle(type, nullptr, true);
  vehicles.push_back(flyer.GetRef());
  flyer->GetInDriver(CastToPerson(L->GetPerson()), false);
  L->SetInVehicle(flyer);
  world.SetCameraOnObject(flyer);
  InGameUI::UnitInfoPanel row = Panel();
  // 100 metres divided by 0.3048 are 328.084 feet. The 50 metres per second become 97.1928 knots,
  // a factor of 1.943856.
  EXPECT_EQ(TextOf(row, 128), "328.084 ft");
  EXPECT_EQ(TextOf(row, 129), "97.1928 kn");
  EXPECT_EQ(GetTextContainer(row.panel->Bound(121))->GetTextColor().Value(), 0xFFFFFFFFu);
  // Above the stallWarning of 0.5, so the speed line leaves the normal white text colour.
  flyer->stall = 0.6f;
  row = Panel();
  EXPECT_EQ(GetTextContainer(row.panel->Bound(121))->GetTextColor().Value(), 0xFFDE3C3Cu);

  // A vehicle without an autopilot hides both lines.
  crewtest::EmptySeats(*flyer);
  Transport *tank = Seat("InfoTank", nullptr, L);
  row = Panel();
  EXPECT_EQ(TextOf(row, 128), "<hidden>");
  EXPECT_EQ(TextOf(row, 129), "<hidden>");
  crewtest::EmptySeats(*tank);
}

TEST_F(HudPanelsTest, ZoomShowsOnlyThroughOpticsAndNeverForAZeroFieldOfView) {
  Transport *tank = NewVehicle("InfoTank");
  // L sits as the gunner here, a seat that Seat does not offer.
  tank->GetInGunner(CastToPerson(L->GetPerson()), false);
  L->SetInVehicle(tank);
  world.SetCameraOnObject(tank);
  Camera camera;
  scene.cameraObject = &camera;
  world.SetCameraTypeBlended(1);
  // The zoom is 0.25 divided by the field of view: 0.25 / 0.05 = 5, and 0.25 itself gives 1.
  struct Case {
    float fov;
    const char *expected;
  } cases[] = {{0.05f, "5.0x"}, {0.25f, "1.0x"}};
  for (const Case &c : cases) {
    camera.SetPerspective(1, 1000, c.fov, c.fov, 1000, 1000, 0);
    EXPECT_EQ(TextOf(Panel(), 131), c.expected) << c.fov;
  }
  // Without the optics view the line is blank even at a field of view that showed 5.0x before.
  world.SetCameraTypeBlended(0);
  camera.SetPerspective(1, 1000, 0.05f, 0.05f, 1000, 1000, 0);
  EXPECT_EQ(TextOf(Panel(), 131), "");
  // The camera keeps its field of view above 0; the line refuses any other.
  for (float fov : {0.0f, -1.0f, NAN, INFINITY}) EXPECT_TRUE(OpticsZoomText(fov).IsEmpty()) << fov;
  scene.cameraObject = nullptr;
  crewtest::EmptySeats(*tank);
}

TEST_F(HudPanelsTest, CrewLinesNameThePlayersInAMultiplayerGame) {
  Transport *tank = Seat("InfoTank", L, A);
  CastToPerson(L->GetPerson())->SetRemotePlayer(3);
  CastToPerson(A->GetPerson())->SetRemotePlayer(2);
  world.SetMode(World::GModeNetware);
  InGameUI::UnitInfoPanel row = Panel();
  const RString commander = CastToPerson(L->GetPerson())->GetPersonName();
  const RString driver = CastToPerson(A->GetPerson())->GetPersonName();
  EXPECT_EQ(TextOf(row, 125), commander.Data() ? commander.Data() : "");
  EXPECT_EQ(TextOf(row, 127), driver.Data() ? driver.Data() : "");
  EXPECT_EQ(TextOf(row, 126), "<hidden>");
  // The same crew in the same seats: only the game mode changes, and that alone hides the names.
  world.SetMode(World::GModeArcade);
  row = Panel();
  for (int idc : {125, 126, 127}) EXPECT_EQ(TextOf(row, idc), "<hidden>") << idc;
  CastToPerson(A->GetPerson())->SetRemotePlayer(1);
  CastToPerson(L->GetPerson())->SetRemotePlayer(1);
  crewtest::EmptySeats(*tank);
}

// ---- orientation panels ----------------------------------------------------------------

TEST_F(HudPanelsTest, TankPartColoursBlendByDamage) {
  // The colour stays green up to 0.1, is yellow at 0.4 and red from 0.9. A damage of 0.25 lies
  // halfway between 0.1 and 0.4, so red is at half, 0x80, with green still full.
  struct Case {
    float damage;
    uint32_t expected;
  } cases[] = {{0.1f, 0xFF00FF00}, {0.0f, 0xFF00FF00}, {0.4f, 0xFFFFFF00}, {0.9f, 0xFFFF0000},
               {1.0f, 0xFFFF0000}, {0.25f, 0xFF80FF00}};
  for (const Case &c : cases) EXPECT_EQ(ui.GetTankPartColor(c.damage).Value(), c.expected) << c.damage;
}

TEST_F(HudPanelsTest, CompassSegmentsScrollWithTheHeading) {
  Camera camera;
  scene.cameraObject = &camera;
  // The panel is 0.2 wide and holds four segments of 0.05, each a quarter turn. An eighth of a
  // turn thus shifts the row by half a segment: the one for k = -2 moves from x = 320 to x = 300.
  struct Case {
    float heading;
    const char *textures[5];
    float shift;
  } cases[] = {
      {0, {"compass\\n.paa", "compass\\e.paa", "compass\\s.paa", "compass\\w.paa", "compass\\n.paa"}, 0},
      {-0.78539816f,
       {"compass\\w.paa", "compass\\n.paa", "compass\\e.paa", "compass\\s.paa", "compass\\w.paa"},
       -0.5f},
  };
  for (const Case &c : cases) {
    Matrix4P view;
    view.SetDirectionAndUp(Vector3P(std::sin(c.heading), 0, std::cos(c.heading)), Vector3P(0, 1, 0));
    camera.SetTransform(view);
    engine.rects.clear();
    ui.DrawCompass(nullptr);
    for (int k = -2; k <= 2; ++k) {
      // The row has five segments but only four textures, so one picture is drawn twice in a
      // frame. The test therefore accepts any of its rectangles at the expected place.
      const auto drawn = RectsOf(c.textures[k + 2]);
      const float left = (0.4f + 0.1f + (float(k) + c.shift) * 0.05f) * 800;
      bool found = false;
      for (const auto *rect : drawn) found |= std::fabs(rect->rect.x - left) < 0.01f;
      EXPECT_TRUE(found) << c.heading << " k " << k;
    }
  }
  scene.cameraObject = nullptr;
}

TEST_F(HudPanelsTest, TankDirectionTurnsTheTurretAgainstTheHullAndShowsTheMovement) {
  Transport *tank = Seat("InfoTank", nullptr, L);
  Camera camera;
  // At 1 the panel is wholly hidden and nothing may be drawn; at 0 it is shown.
  ui.tankDirectionHidden = 1;
  ui.DrawTankDirection(&camera);
  EXPECT_TRUE(engine.rects.empty());
  ui.tankDirectionHidden = 0;
  // A turn mode of 1 or 2 picks the picture for its side, and with no turn the move mode of 6
  // picks the fast one.
  struct Move {
    int turn, move;
    const char *image;
  } moves[] = {{0, 6, "tank\\fast.paa"}, {1, 0, "tank\\right.paa"}, {2, 0, "tank\\left.paa"}};
  for (const Move &m : moves) {
    tank->SetTurnMode(VehicleTurnMode(m.turn));
    tank->SetMoveMode(VehicleMoveMode(m.move));
    engine.rects.clear();
    ui.DrawTankDirection(&camera);
    ASSERT_EQ(RectsOf(m.image).size(), 1u) << m.image;
    const auto *rect = RectsOf(m.image)[0];
    // The movement picture is 0.67 of the panel's width and centred in it: the centre is at 0.2,
    // half the picture is 0.067, so it starts at 0.133 * 800 = 106.4 pixels.
    EXPECT_NEAR(rect->rect.x, (0.1f + 0.1f - 0.335f * 0.2f) * 800, 0.01f);
    EXPECT_NEAR(rect->rect.w, 0.67f * 0.2f * 800, 0.01f);
  }
  tank->SetTurnMode(VehicleTurnMode(0));
  // This move mode has no picture of its own, and the hull has to be drawn all the same.
  tank->SetMoveMode(VehicleMoveMode(7));
  engine.rects.clear();
  ui.DrawTankDirection(&camera);
  EXPECT_EQ(RectsOf("tank\\fast.paa").size(), 0u);
  EXPECT_EQ(RectsOf("tank\\hull.paa").size(), 1u);
  crewtest::EmptySeats(*tank);
}

// A crewed vehicle whose turrets point backwards.
class BackwardsTurretVehicle : public Transport {
public:
  using Transport::Transport;
  // Only a context with a turret gets the reversed direction. Without one the hull's own direction
  // is returned, so the two differ by half a turn.
  Vector3P GetWeaponDirection(const TurretContext &context, int weapon) const override {
    return context._turret ? -Transform().Direction() : Transform().Direction();
  }
};

TEST_F(HudPanelsTest, ATurretPointingBackwardsIsDrawnTurnedAgainstTheHull) {
  Ref<crewtest::OpenTransportType> type = typetest::LoadType<crewtest::OpenTransportType>("InfoTank");
  types.push_back(type.GetRef());
  Ref<BackwardsTurretVehicle> tank = new BackwardsTurretVehicle(type, nullptr, true);
  vehicles.push_back(tank.GetRef());
  tank->GetInGunner(CastToPerson(L->GetPerson()), false);
  L->SetInVehicle(tank);
  world.SetCameraOnObject(tank);
  Camera camera;
  ui.tankDirectionHidden = 0;
  ui.DrawTankDirection(&camera);
  ASSERT_EQ(RectsOf("tank\\hull.paa").size(), 1u);
  ASSERT_EQ(RectsOf("tank\\turret.paa").size(), 1u);
  // References into engine.rects, good here because nothing is drawn or cleared after them.
  const Draw2DParsExt &hull = RectsOf("tank\\hull.paa")[0]->pars;
  const Draw2DParsExt &turret = RectsOf("tank\\turret.paa")[0]->pars;
  EXPECT_NEAR(hull.uTL, 0, 1e-5f);
  EXPECT_NEAR(hull.vTL, 0, 1e-5f);
  // The turret's top left corner samples (1, 1) and its bottom right (0, 0), the half turn that
  // the rule test checks for the direction (0, -1). The hull keeps (0, 0) at the top left.
  EXPECT_NEAR(turret.uTL, 1, 1e-5f);
  EXPECT_NEAR(turret.vTL, 1, 1e-5f);
  EXPECT_NEAR(turret.uBR, 0, 1e-5f);
  EXPECT_NEAR(turret.vBR, 0, 1e-5f);
  // The turret's picture is coloured by the turret's damage: intact.
  EXPECT_EQ(turret.colorTL.Value(), 0xFF00FF00u);
  crewtest::EmptySeats(*tank);
}

TEST_F(HudPanelsTest, TacticalDisplayFillsTheViewSectorAroundItsCentre) {
  Camera camera;
  camera.SetPerspective(1, 1000, 1, 0.75f, 1000, 1000, 0);
  ui.DrawTacticalDisplay(&camera, L);
  // The sector has no texture, so it is found by the colorCamera of the config, opaque blue.
  const enginetest::RecordingEngine::Rect2DCall *sector = nullptr;
  for (const auto &rect : engine.rects)
    if (!rect.pars.mip.texture && rect.pars.colorTL.Value() == 0xFF0000FFu) sector = &rect;
  ASSERT_NE(sector, nullptr);
  // atan(1) = pi/4 each way: an eighth of the panel's width each side.
  EXPECT_NEAR(sector->rect.x, (0.5f - 0.05f) * 800, 0.05f);
  EXPECT_NEAR(sector->rect.w, 0.1f * 800, 0.05f);
  // The factor is 2 / pi, so a quarter turn upwards would span the panel's full height of 0.1.
  // Half the height on each side of the centre at 0.85 therefore covers 45 degrees.
  const float up = std::atan(0.75f) * 0.63661975f * 0.1f;
  EXPECT_NEAR(sector->rect.y, (0.85f - up) * 600, 0.05f);
  // No target is known: only the background and the sector are drawn.
  EXPECT_TRUE(RectsOf("tactical\\target.paa").empty());
}

TEST_F(HudPanelsTest, TacticalDisplayMarksKnownTargetsBySideAndVisibility) {
  Camera camera;
  camera.SetPerspective(1, 1000, 1, 0.75f, 1000, 1000, 0);
  // Enters a vehicle in the group's target list as if it had been spotted, with side, type and
  // position filled in by hand, since no search for targets runs here.
  const auto record = [&](const char *typeName, const Vector3P &at, int side) {
    Transport *entity = NewVehicle(typeName, at);
    Ref<TargetInGroup> target = new TargetInGroup(group, entity);
    target->side = side;
    target->type = const_cast<EntityAIType *>(entity->GetAIType());
    target->position = at;
    group->GetTargetList().Add(center, target);
    return entity;
  };
  // Each call starts from an empty record, so the count covers one draw only.
  const auto marks = [&]() {
    engine.rects.clear();
    ui.DrawTacticalDisplay(&camera, L);
    return RectsOf("tactical\\target.paa");
  };
  // Makes east an enemy of the group's side, which is why its marks are expected in colorEnemy.
  center->SetFriendship(TEast, 0);
  // Straight behind the camera: at the right edge, 0.008 by 0.0106667.
  Transport *behind = record("Marked", Vector3P(0, 0, -50), TEast);
  auto drawn = marks();
  ASSERT_EQ(drawn.size(), 1u);
  // Half a turn reaches the panel's edge at 0.3 + 0.4 = 0.7, and the mark is centred there. On
  // this screen its sides of 0.008 and 0.0106667 are both 6.4 pixels, a square.
  EXPECT_NEAR(drawn[0]->rect.x, (0.7f - 0.004f) * 800, 0.01f);
  EXPECT_NEAR(drawn[0]->rect.w, 0.008f * 800, 0.01f);
  EXPECT_NEAR(drawn[0]->rect.h, 0.0106666675f * 600, 0.01f);
  EXPECT_EQ(drawn[0]->pars.colorTL.Value(), 0xFFFF0000u);
  // Barely seen: unknown side, its alpha times the visibility.
  ui.visibility = {{behind, 0.05f}};
  drawn = marks();
  ASSERT_EQ(drawn.size(), 1u);
  // The alpha is 0.05 * 255 = 12.75, cut to 12 or 0x0C, over the grey of colorUnknown. At the
  // visibility of 0.005 tried next the mark is dropped altogether.
  EXPECT_EQ(drawn[0]->pars.colorTL.Value(), 0x0C808080u);
  ui.visibility = {{behind, 0.005f}};
  EXPECT_TRUE(marks().empty());
  ui.visibility.clear();
  // A disabled vehicle of another group counts as civilian.
  behind->SetDisabled(true);
  drawn = marks();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0]->pars.colorTL.Value(), 0xFFFF00FFu);
  behind->SetDisabled(false);
  // 50 degrees above the horizon, and a laser target for a vehicle without
  // a laser scanner: not drawn.
  record("Marked", Vector3P(0, 50 * std::tan(0.87266463f), 50), TEast);
  record("Lased", Vector3P(0, 0, 50), TEast);
  // Only the first vehicle remains. The raised one is beyond the 45 degrees that half the panel's
  // height covers.
  EXPECT_EQ(marks().size(), 1u);
  // A type of the excluded kind is left out.
  world.SetExcludedType(const_cast<EntityAIType *>(behind->GetAIType()));
  EXPECT_TRUE(marks().empty());
  world.SetExcludedType(nullptr);
}

TEST_F(HudPanelsTest, GroupDirectionFadesFromItsStampAndMovesWithoutSubtitles) {
  Camera camera;
  // Counts the time from the moment stored in the interface and gives the arrow's alpha, or -1
  // when no arrow was drawn, which differs from an arrow drawn with alpha 0.
  const auto alphaAt = [&](int32_t ms) -> int {
    Glob().time = ui.groupDirectionTime + ms;
    engine.rects.clear();
    ui.DrawGroupDirection(&camera, group);
    const auto drawn = RectsOf("group\\arrow.paa");
    return drawn.empty() ? -1 : int(drawn[0]->pars.colorTL.Value() >> 24);
  };
  EXPECT_EQ(alphaAt(1000), 255);
  // Three seconds lie halfway between the dimming times of 2 and 4, so half of 255 remains, cut to
  // 127.
  EXPECT_EQ(alphaAt(3000), 127);
  EXPECT_EQ(alphaAt(4000), -1);
  SubtitlesDisplayOption = false;
  // Called for its drawing alone; the rectangles it leaves are examined next.
  alphaAt(1000);
  const auto drawn = RectsOf("group\\arrow.paa");
  ASSERT_EQ(drawn.size(), 1u);
  // Without subtitles the second placement applies: top2 of 0.5 and half of height2 put the centre
  // at 0.55, and the arrow reaches 0.055 above it, to 297 pixels. The first placement has its top
  // at 0.1.
  EXPECT_NEAR(drawn[0]->rect.y, (0.5f + 0.05f - 0.055f) * 600, 0.01f);
  SubtitlesDisplayOption = true;
}
} // namespace
