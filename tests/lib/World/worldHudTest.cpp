// The world's head-up display: the loading screen, the warning box, the
// user dialogs by priority, the items and their step, the shown queries, the
// title effects' step, the drawing sequence and the respawn messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "El/Common/timeManager.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/displayFactory.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/progressDisplay.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/textFakes.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"

namespace worldhudtest {

// The item classes inherit everything from the compass and change the simulation name. The message
// layout is in fractions of the screen, and the respawn tests work out their pixels from it: on
// 1000 x 750, xBg 0.1 and yBg 0.36 become 100 and 270.
const char *const HudConfig = R"(
class CfgWeapons {
  class ItemCompass { type = 131072; simulation = "ItemCompass"; muzzles[] = {"this"}; magazines[] = {}; modes[] = {"this"}; };
  class ItemMap : ItemCompass { simulation = "ItemMap"; };
  class ItemWatch : ItemCompass { simulation = "ItemWatch"; };
  class ItemGPS : ItemCompass { simulation = "ItemGPS"; };
};
class CfgInGameUI {
  class MPTable {
    class RespawnMessage {
      y = 0.4; size = 0.04; font = "plainFont";
      color[] = {1, 1, 1, 1};
      xBg = 0.1; yBg = 0.36; wBg = 0.8; hBg = 0.1;
      colorBg[] = {1, 0, 0, 1};
    };
  };
};
)";

// The 2D area is the whole 1000 x 750 screen. The HUD's engine calls are
// recorded in order with the draws of the displays, effects and entities.
class HudEngine : public texttest::FixedWidthEngine {
public:
  HudEngine() {
    height = 750;
    EngineViewSettings view = GetViewSettings();
    // The interface area runs from 0 to 1 in both directions, so a fraction times 1000 or 750 is a
    // pixel position without any offset.
    view.uiTopLeftX = view.uiTopLeftY = 0;
    view.uiBottomRightX = view.uiBottomRightY = 1;
    SetViewSettings(view);
  }
  int32_t BeginEvent(uint32_t color, const char *name) override {
    Record("BeginEvent", {double(color)});
    return 0;
  }
  int32_t EndEvent() override {
    Record("EndEvent");
    return 0;
  }
  void SetHUDLighting(bool scene) override { Record("SetHUDLighting", {double(scene)}); }
  void EndHUDDraw() override { Record("EndHUDDraw"); }
  struct Text {
    float x, y;
    uint32_t color;
    std::string text;
  };
  std::vector<Text> texts;
  // The call record gets the name alone, which keeps the order of calls readable; place, colour
  // and a copy of the text go into their own list for the tests that check them.
  void DrawText(float x, float y, const TextDrawAttr &attr, const char *text) override {
    Record("DrawText");
    texts.push_back({x, y, attr.color.Value(), text});
  }
};

// A display that writes its draws and cursor into the engine's record.
class DrawDisplay : public Display {
public:
  // Each display carries a name, so displays of one class can be told apart in the record. The
  // draw entry says "vehicle" when the world passed one, and ends with the alpha.
  DrawDisplay(HudEngine &engine, std::string name) : _engine(engine), _name(std::move(name)) {}
  void OnDraw(EntityAI *vehicle, float alpha) override {
    _engine.Record(("draw " + _name + (vehicle ? " vehicle" : "")).c_str(), {alpha});
  }
  void DrawMouseCursor() override { _engine.Record(("cursor " + _name).c_str()); }

private:
  HudEngine &_engine;
  std::string _name;
};

// The map display of the tests, drawing into the record.
class DrawMap : public DisplayMap {
public:
  // Derives from DisplayMap and not from DrawDisplay, because the world asks a map display which
  // items it allows and gets no permission from another class.
  explicit DrawMap(HudEngine &engine) : _engine(engine) {}
  void OnDraw(EntityAI *vehicle, float alpha) override {
    _engine.Record(vehicle ? "draw map vehicle" : "draw map", {alpha});
  }

private:
  HudEngine &_engine;
};

class DrawUI : public InGameUI {
public:
  // Gives the three ways of drawing the interface different names, so the record shows which one
  // the world chose: for an AI, for a plain entity or for a camera effect.
  explicit DrawUI(HudEngine &engine) : _engine(engine) {}
  void DrawHUD(const Camera *, int type) override { _engine.Record("ui drawAI", {double(type)}); }
  void DrawHUD(const Camera *, Entity *, int type) override { _engine.Record("ui drawEntity", {double(type)}); }
  void DrawHUDCameraEffect(const Camera *, int type) override { _engine.Record("ui drawEffect", {double(type)}); }

private:
  HudEngine &_engine;
};

// A title effect that draws into the record and ends when told.
class DrawEffect : public TitleEffect {
public:
  // Ends and shows only as its flags say, so time alone never finishes it, and each simulation
  // step is kept for comparison.
  DrawEffect(HudEngine &engine, std::string name)
      : TitleEffect(TitPlain, TitleContent::Text, RString("text"), 1, 1), _engine(engine), _name(std::move(name)) {}
  void Draw() override { _engine.Record(("draw " + _name).c_str()); }
  void Simulate(float deltaT) override { steps.push_back(deltaT); }
  bool IsTerminated() const override { return terminated; }
  bool IsVisible() const override { return visible; }
  bool terminated = false, visible = true;
  std::vector<float> steps;

private:
  HudEngine &_engine;
  std::string _name;
};

// The camera's soldier, whose HUD draws go into the record.
class CameraMan : public Person {
public:
  CameraMan(HudEngine &engine, EntityAIType *type) : Person(nullptr, type, CreateObjectId{}), _engine(engine) {}
  void DrawCameraOverlay() override { _engine.Record("overlay"); }
  // The first number is 1 when the world passes this same soldier as the person, so a wrong person
  // shows in the record as 0.
  void DrawInstruments(Person *person, int type) override {
    _engine.Record("instruments", {person == this ? 1.0 : 0.0, double(type)});
  }
  void FinishHUDDraw() override { _engine.Record("finish"); }
  void DrawNVG() override { _engine.Record("nv overlay"); }

private:
  HudEngine &_engine;
};

// A network session whose game state and respawn times the test sets.
class HudSession : public NetworkManager {
public:
  // Installs itself as the network manager while it is being built and keeps the former one, which
  // the destructor puts back. A test is in a network game for as long as this object lives.
  explicit HudSession(HudEngine &engine) : _engine(engine), _previous(NetworkManager::SetInstance(this)) {}
  ~HudSession() override { NetworkManager::SetInstance(_previous); }
  int32_t GetGameState() const override { return gameState; }
  // The states of a running network game.
  int32_t GetServerState() const override { return 7; }
  int32_t GetClientState() const override { return 10; }
  float GetRespawnRemainingTime() const override { return playerRespawn; }
  float GetVehicleRespawnRemainingTime() const override { return vehicleRespawn; }
  void DrawHUDOverlays() override { _engine.Record("overlays"); }
  int32_t gameState = 0;
  // Negative means that no respawn is pending, so no message is due until a test sets a time.
  float playerRespawn = -1, vehicleRespawn = -1;

private:
  HudEngine &_engine;
  NetworkManager *_previous;
};

// An AI type whose items the test sets; as a crewed vehicle's type also its
// crew positions' flags.
class HudType : public EntityAITypePlain {
public:
  // Built from an empty config entry, so the type needs none of the test's config.
  HudType() : EntityAITypePlain(ParamEntryPtr()) {}
};
class VehicleType : public TransportType {
public:
  VehicleType() : TransportType(ParamEntryPtr()) {}
  // Writes the type's fields directly in place of values read from a config, so each test decides
  // what the vehicle offers.
  void SetItems(bool watch, bool gps) { _enableWatch = watch, _enableGPS = gps; }
  void SetCrewFlags(CrewPosition position, int32_t flags) { _crewPositionFlags[position] = flags; }
};

// Builds a world on the recording engine with a main display, a soldier with a brain as the
// camera's object, and an empty vehicle standing by. The tests change the world's members
// directly, run SimulateHUD or DrawHUD and compare the flags or the record.
class WorldHudTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    // Out of the viewer's mode: the gates ask the displays.
    savedAppMode = GAppModeFlag;
    GAppModeFlag = 0;
    Use(HudConfig);
    engine.fonts["plainFont"] = new texttest::FakeFont("plainFont", 9, 1);
    previousWorld = GWorld;
    world = std::make_unique<World>(&engine);
    GWorld = world.get();
    // The layout is kept outside the single world, so it is reset before and after each test;
    // otherwise a layout read from one test's config could reach the next.
    World::ResetRespawnMessageLayout();
    auto global = new StringTable("Global", 1);
    GStringTables().tables.Add(global);
    // A plain pointer for adding further texts. The table itself sits in the global list and goes
    // with ClearStringtables.
    strings = global;
    strings->Add("STR_DISP_CONTINUE", "Continue");
    strings->Add("STR_RESPAWN_VEHICLE_MESSAGE", "Vehicle in %.0f");

    world->_mainDisplay = new DrawDisplay(engine, "main");
    unit = new AIUnit(nullptr);
    man = new CameraMan(engine, manType);
    // The unit and the soldier are tied in both directions, since the world goes from the camera's
    // object to its brain. TearDown has to undo both ties.
    unit->SetPerson(man);
    man->SetBrain(unit);
    world->SetCameraOnObject(man);
    vehicle = new Transport(nullptr, vehicleType, CreateObjectId{});
    GInput().ClearKeys();
  }
  void TearDown() override {
    GInput().ClearKeys();
    // The links between world, unit, soldier and vehicle are cut first, so that no object is kept
    // alive by another when the references are dropped further down.
    world->SetCameraOnObject(nullptr);
    world->SetCameraEffect(nullptr);
    unit->SetInVehicle(nullptr);
    vehicle->SetDriver(nullptr);
    unit->SetPerson(nullptr);
    man->SetBrain(nullptr);
    world.reset();
    GWorld = previousWorld;
    vehicle = nullptr;
    man = nullptr;
    unit = nullptr;
    ClearStringtables();
    MissionConfig().Clear();
    WeaponTypes().Clear();
    ClearTypesAndConfig();
    World::ResetRespawnMessageLayout();
    GAppModeFlag = savedAppMode;
  }

  void Carry(const char *item) {
    // A negative index means that the weapon was not added, which would make every later check of
    // the item meaningless.
    ASSERT_GE(man->GetWeaponsState().AddWeaponByName(nullptr, item, false, false), 0) << item;
  }
  // Sets both sides together, the unit's vehicle and the vehicle's driver, so the two never
  // disagree about who sits where.
  void Drive(bool inVehicle) {
    unit->SetInVehicle(inVehicle ? vehicle.GetRef() : nullptr);
    vehicle->SetDriver(inVehicle ? man.GetRef() : nullptr);
  }

  // The HUD calls of a list of names, each with its arguments.
  std::vector<std::string> Recorded(const std::set<std::string> &skip = {}) const {
    std::vector<std::string> out;
    for (const auto &call : engine.calls) {
      if (skip.count(call.name)) continue;
      std::string line = call.name;
      for (double a : call.args) {
        char number[32];
        // Ten digits keep the event colour whole as 4294967040; plain "%g" would shorten it to
        // 4.29497e+09.
        std::snprintf(number, sizeof number, " %.10g", a);
        line += number;
      }
      out.push_back(line);
    }
    return out;
  }
  // Only the calls the HUD itself makes (no text-bank questions).
  std::vector<std::string> HudCalls() const {
    // Leaves out these three calls by name, so the expected lists hold what the HUD draws and
    // sets.
    return Recorded({"CanDraw", "GetDeviceLevel", "PrepareTextDrawing"});
  }

  HudEngine engine;
  uint8_t savedAppMode = 0;
  World *previousWorld = nullptr;
  std::unique_ptr<World> world;
  StringTable *strings = nullptr;
  Ref<HudType> manType = new HudType();
  // Both types are made together with the fixture, before SetUp loads the config, which works
  // because they start from empty entries.
  Ref<VehicleType> vehicleType = new VehicleType();
  Ref<AIUnit> unit;
  Ref<CameraMan> man;
  Ref<Transport> vehicle;
};

// ---- loading screen, warning box, user dialogs ----

TEST_F(WorldHudTest, ALoadingScreenReplacesThePreviousOneAndAloneIsDrawn) {
  // The record is shared by all progress displays and outlives a test, so older entries are
  // dropped first.
  ProgressDisplayRecord().clear();
  world->StartLoadingScreen(RString("Wait"), RString(""));
  Ref<ProgressDisplay> first = world->_loadingScreen;
  ASSERT_TRUE(first);
  EXPECT_STREQ(first->GetResource().Data(), "RscDisplayNotFreeze");
  EXPECT_STREQ(first->GetTitle().Data(), "Wait");
  // Built from the application time read after the call; the line matches because that time stands
  // still in between.
  const std::string update = "update Wait " + std::to_string(GetAppTimeMs()) + " 0 10000";
  EXPECT_EQ(ProgressDisplayRecord().back(), update);

  world->StartLoadingScreen(RString("Again"), RString("RscOwnScreen"));
  // A count of 1 is the test's own reference.
  EXPECT_EQ(first->RefCounter(), 1) << "the world let the first one go";
  EXPECT_STREQ(world->_loadingScreen->GetResource().Data(), "RscOwnScreen");

  // Even with the map shown, nothing but the loading screen is drawn.
  world->_map = new DrawMap(engine);
  world->_showMap = true;
  world->_userDialogs.Add(World::UserDialogEntry{new DrawDisplay(engine, "dialog"), false});
  // Both records are emptied after the setup, so what follows comes from the one DrawHUD call.
  engine.ClearRecord();
  ProgressDisplayRecord().clear();
  world->DrawHUD(false);
  // Just the event's begin and end are left: the main display, the map and the dialog put nothing
  // between them.
  EXPECT_EQ(HudCalls(), (std::vector<std::string>{"BeginEvent 4294967040", "EndEvent"}));
  EXPECT_EQ(ProgressDisplayRecord(), (std::vector<std::string>{"draw Again 1"}));
  EXPECT_EQ(world->_loadingScreen->RefCounter(), 1);
}

TEST_F(WorldHudTest, AWarningBoxHasOneContinueButtonAndASecondTextIsDropped) {
  world->CreateWarningMessage(RString("A"));
  ASSERT_TRUE(world->_messageBox);
  const MsgBox *box = world->_messageBox->GetMsgBox();
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(box->text.Data(), "A");
  EXPECT_EQ(box->flags, 1) << "one button";
  Ref<Display> first = world->_messageBox;
  // An open box blocks the new one: the display stays the same object and keeps the text "A".
  world->CreateWarningMessage(RString("B"));
  EXPECT_EQ(world->_messageBox, first);
  EXPECT_STREQ(world->_messageBox->GetMsgBox()->text.Data(), "A");
}

TEST_F(WorldHudTest, DisplaysGoInByPriorityAreDrawnLastToFirstAndAreListedOnce) {
  auto *one = new DrawDisplay(engine, "1"), *two = new DrawDisplay(engine, "2"), *three = new DrawDisplay(engine, "3");
  // Added as 1, 3, 2, the list becomes 1, 2, 3. The new display with priority 2 goes before its
  // equal, giving 1, new, 2, 3, and drawing from the end gives 3, 2, new, 1, with the lowest
  // number on top.
  EXPECT_TRUE(world->AddDisplay(one, 1));
  EXPECT_TRUE(world->AddDisplay(three, 3));
  EXPECT_TRUE(world->AddDisplay(two, 2));
  Ref<Display> added = new DrawDisplay(engine, "new");
  EXPECT_TRUE(world->AddDisplay(added, 2));
  ASSERT_EQ(world->_userDialogs.Size(), 4);
  EXPECT_EQ(world->_userDialogs[1].display, added) << "before the old 2";
  EXPECT_EQ(world->_userDialogs[2].display.GetRef(), two);

  engine.ClearRecord();
  world->DrawHUD(false);
  std::vector<std::string> draws;
  // The main display is drawn too, so it is filtered out to leave the order of the dialogs alone.
  for (const std::string &call : HudCalls())
    if (call.rfind("draw ", 0) == 0 && call.find("main") == std::string::npos) draws.push_back(call);
  EXPECT_EQ(draws, (std::vector<std::string>{"draw 3 1", "draw 2 1", "draw new 1", "draw 1 1"}));

  // A listed display: reported, nothing changes; removing it twice later
  // leaves nothing dangling.
  EXPECT_FALSE(world->AddDisplay(added, 0));
  EXPECT_EQ(world->_userDialogs.Size(), 4);
  world->RemoveDisplay(added);
  EXPECT_EQ(world->_userDialogs.Size(), 3);
  EXPECT_EQ(added->RefCounter(), 1) << "the world let it go";
  // Removing a display that is no longer listed must change nothing.
  world->RemoveDisplay(added);
  EXPECT_EQ(world->_userDialogs.Size(), 3);
  for (int i = 0; i < world->_userDialogs.Size(); ++i) EXPECT_NE(world->_userDialogs[i].display, added);
}

// ---- items ----

TEST_F(WorldHudTest, ItemsComeFromTheVehicleOrFromWhatThePersonCarries) {
  // The vehicle offers a watch and a GPS and gives its driver the compass, but no map. On foot
  // none of this may count.
  vehicleType->SetItems(true, true);
  vehicleType->SetCrewFlags(TransportType::CrewDriver, TransportType::CrewPositionCompass);
  struct Case {
    const char *what;
    std::vector<const char *> items;
    bool inVehicle, unitState6, brain;
    bool compass, watch, gps, map;
  } cases[] = {
      {"compass and map on foot", {"ItemCompass", "ItemMap"}, false, false, true, true, false, false, true},
      {"driver of a vehicle with watch and GPS", {}, true, false, true, true, true, true, false},
      {"the vehicle, the unit-state query true", {}, true, true, true, false, false, false, false},
      {"no controlling brain", {"ItemCompass", "ItemWatch", "ItemGPS", "ItemMap"}, false, false, false, false, false,
       false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case with nothing carried, so items do not add up from row to row.
    man->GetWeaponsState().RemoveAllWeapons(nullptr, true);
    for (const char *item : c.items) Carry(item);
    Drive(c.inVehicle);
    unit->SetState(c.unitState6 ? 6 : 0);
    // Without a camera object there is no controlling brain, and even a person carrying all four
    // items then has none of them for the world.
    world->SetCameraOnObject(c.brain ? static_cast<Object *>(man.GetRef()) : nullptr);
    EXPECT_EQ(world->HasCompass(), c.compass);
    EXPECT_EQ(world->HasWatch(), c.watch);
    EXPECT_EQ(world->HasGPS(), c.gps);
    EXPECT_EQ(world->HasMap(), c.map);
  }
  // The compass bit of another crew position grants nothing to the driver.
  man->GetWeaponsState().RemoveAllWeapons(nullptr, true);
  // The last row detached the camera, so it is attached again; otherwise the missing brain would
  // explain the result instead of the crew flag.
  world->SetCameraOnObject(man);
  Drive(true);
  unit->SetState(0);
  vehicleType->SetCrewFlags(TransportType::CrewDriver, 0);
  vehicleType->SetCrewFlags(TransportType::CrewGunner, TransportType::CrewPositionCompass);
  EXPECT_FALSE(world->HasCompass());
}

class ItemStepTest : public WorldHudTest {
protected:
  void SetUp() override {
    WorldHudTest::SetUp();
    // The step asks the map display whether an item is allowed, so the compass could not appear
    // without one.
    world->_map = new DrawMap(engine);
    Carry("ItemCompass");
  }
  // Plays one frame of input. The held value is fed each time, 0 included, so a hold does not
  // reach into the next frame, while the toggle is a single press.
  void Frame(bool hold, bool toggle) {
    GInput().FeedActionValue(UACompass, hold ? 1.0f : 0.0f);
    if (toggle) GInput().FeedActionPress(UACompassToggle);
    world->SimulateHUD(0.1f);
  }
};

TEST_F(ItemStepTest, HoldingShowsTheCompassForTheFrameAndTheToggleKeepsIt) {
  // Four states are walked through: a hold shows the compass without setting the toggle, the
  // release hides it, a first press keeps it on over frames without input, and a second press
  // takes it away.
  Frame(true, false);
  EXPECT_TRUE(world->_showCompass);
  Frame(false, false);
  EXPECT_FALSE(world->_showCompass) << "held for that frame only";
  Frame(false, true);
  EXPECT_TRUE(world->_showCompass);
  EXPECT_TRUE(world->_compassToggled);
  Frame(false, false);
  EXPECT_TRUE(world->_showCompass) << "kept while toggled";
  Frame(false, true);
  EXPECT_FALSE(world->_showCompass);
  EXPECT_FALSE(world->_compassToggled);
}

TEST_F(ItemStepTest, LosingTheItemClearsTheToggleForGood) {
  Frame(false, true);
  ASSERT_TRUE(world->_compassToggled);
  // The item goes while the toggle is on. The next frame must clear the toggle itself and not just
  // hide the compass, or picking the item up again would bring it back.
  man->GetWeaponsState().RemoveAllWeapons(nullptr, true);
  Frame(false, false);
  EXPECT_FALSE(world->_showCompass);
  EXPECT_FALSE(world->_compassToggled);
  Carry("ItemCompass");
  Frame(false, false);
  EXPECT_FALSE(world->_showCompass) << "picking it up does not restore the toggle";
}

TEST_F(ItemStepTest, TheGunnerViewAndAnItemTheMapForbidsShowNothing) {
  world->SetCameraTypeBlended(World::CamGunner);
  // Held and pressed at once, yet in the gunner's view the press is not even remembered.
  Frame(true, true);
  EXPECT_FALSE(world->_showCompass);
  EXPECT_FALSE(world->_compassToggled);
  world->SetCameraTypeBlended(World::CamInternal);
  // The middle value, the one set to false, is what closes the compass here; back in the internal
  // view nothing else stands in its way.
  static_cast<DisplayMap *>(world->_map.GetRef())->SetItemsAllowed(true, false, true);
  Frame(true, true);
  EXPECT_FALSE(world->_showCompass);
  // A map display of another class allows nothing.
  world->_map = new DrawDisplay(engine, "other map");
  Frame(true, false);
  EXPECT_FALSE(world->_showCompass);
}

TEST_F(ItemStepTest, TheMapACameraEffectOrAWaitDisplayFreezeTheFlags) {
  Frame(false, true);
  ASSERT_TRUE(world->_showCompass);
  // Each round switches on one of the three causes and switches the other two off, so each has to
  // freeze the flags by itself.
  for (int freeze = 0; freeze < 3; ++freeze) {
    SCOPED_TRACE(freeze);
    world->_showMap = freeze == 0;
    world->SetCameraEffect(freeze == 1 ? new CameraEffect(nullptr) : nullptr);
    world->SetNotFreezeDisplay(freeze == 2 ? new ProgressDisplay(RString("Rsc"), RString()) : nullptr);
    // With the item gone and the toggle pressed, a step that was not frozen would turn both flags
    // off. That they stay on proves that the frame left them alone.
    man->GetWeaponsState().RemoveAllWeapons(nullptr, true);
    Frame(true, true);
    EXPECT_TRUE(world->_showCompass);
    EXPECT_TRUE(world->_compassToggled);
    // Given back so that the next round starts with the item carried, as the first one did.
    Carry("ItemCompass");
  }
  world->_showMap = false;
  world->SetCameraEffect(nullptr);
  world->SetNotFreezeDisplay(nullptr);
}

TEST_F(WorldHudTest, ShownItemsNeedALivingOrSleepingBrain) {
  // The flags are set by hand and no step runs, so the queries are tested apart from the input
  // handling.
  world->_showWatch = world->_showCompass = world->_showGPS = true;
  struct Case {
    int lifeState;
    bool watch, compass;
  } cases[] = {{LifeAlive, true, true}, {LifeDeadInRespawn, false, false}, {LifeAsleep, true, true},
               {LifeUnconscious, true, true}, {LifeDead, false, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lifeState);
    // The flags stay on in all rows; the life state alone changes the answers. Unconscious counts
    // like alive and asleep, while dead and waiting to respawn do not.
    unit->SetLifeState(c.lifeState);
    EXPECT_EQ(world->IsWatchShown(), c.watch);
    EXPECT_EQ(world->IsGPSShown(), c.watch);
    EXPECT_EQ(world->IsCompassShown(), c.compass);
  }
  unit->SetLifeState(LifeAlive);
  world->SetInGameUI(new InGameUI());
  world->GetInGameUI()->crewPositionCompass = true;
  EXPECT_FALSE(world->IsCompassShown()) << "the crew position takes the compass";
  EXPECT_TRUE(world->IsWatchShown());
  world->GetInGameUI()->crewPositionCompass = false;
  // The GPS counts as shown by its flag or by its toggle; the flag is taken away to show that the
  // toggle is enough.
  world->_showGPS = false;
  world->_gpsToggled = true;
  EXPECT_TRUE(world->IsGPSShown()) << "toggled counts";
  // The open map hides the watch and the GPS even though their flags are still set.
  world->_showMap = true;
  EXPECT_FALSE(world->IsWatchShown());
  EXPECT_FALSE(world->IsGPSShown());
  world->_showMap = false;
  world->SetCameraOnObject(nullptr);
  EXPECT_FALSE(world->IsCompassShown());
}

// ---- title effects ----

TEST_F(WorldHudTest, FinishedEffectsGoOnlyWhileInputIsEnabledOrTheSceneIsDrawn) {
  Ref<DrawEffect> title = new DrawEffect(engine, "title"), cut = new DrawEffect(engine, "cut");
  world->SetTitleEffect(title);
  world->SetCutEffect(1, cut);
  // Both effects are over from the start, so from here on the display in front decides whether
  // they may leave.
  title->terminated = cut->terminated = true;
  // The main display blocks the player's input and hides the scene.
  class Closed : public Display {
  public:
    bool InputEnabled() const override { return false; }
    bool IsSceneVisible() const override { return false; }
  };
  world->_mainDisplay = new Closed();
  // The finished effects stay in their slots, because the player's input is blocked and the scene
  // is hidden.
  world->SimulateHUD(0.1f);
  EXPECT_EQ(world->GetTitleEffect(), title.GetRef());
  EXPECT_EQ(world->CutEffects()[1].GetRef(), cut.GetRef());

  // This display leaves both answers at the defaults of its class, and a single step then clears
  // both slots.
  world->_mainDisplay = new DrawDisplay(engine, "main");
  world->SimulateHUD(0.1f);
  EXPECT_EQ(world->GetTitleEffect(), nullptr);
  EXPECT_EQ(world->CutEffects()[1].GetRef(), nullptr);

  // A running effect is stepped.
  Ref<DrawEffect> running = new DrawEffect(engine, "running");
  world->SetCutEffect(0, running);
  world->SimulateHUD(0.25f);
  // The step arrives unchanged and once per frame.
  EXPECT_EQ(running->steps, (std::vector<float>{0.25f}));
}

TEST_F(WorldHudTest, TheInterfaceIsSteppedForTheCameraEntityWhileInputIsEnabled) {
  Ref<InGameUI> ui = new InGameUI();
  world->SetInGameUI(ui);
  world->SimulateHUD(0.5f);
  // The interface keeps a list of its own calls; its size must stay 1 in the later steps, which
  // shows that they did not reach it.
  ASSERT_EQ(ui->HUDCalls().Size(), 1);
  EXPECT_STREQ(ui->HUDCalls()[0].Data(), "simulateAI 0 0.5");
  world->SetMode(2);
  world->SimulateHUD(0.5f);
  EXPECT_EQ(ui->HUDCalls().Size(), 1) << "not in the intro";
  // Leaves the intro again, so that the dialog is the one thing left that can stop the step.
  world->SetMode(1);
  world->_dialog = new Display();
  world->SimulateHUD(0.5f);
  EXPECT_EQ(ui->HUDCalls().Size(), 1) << "not with a dialog";
}

// ---- the drawing sequence ----

class DrawSequenceTest : public WorldHudTest {
protected:
  void SetUp() override {
    WorldHudTest::SetUp();
    world->SetInGameUI(new DrawUI(engine));
    world->_dialog = new DrawDisplay(engine, "dialog");
    // Put straight into the list without a priority, so user1 comes first there and user2 is drawn
    // before it.
    world->_userDialogs.Add(World::UserDialogEntry{new DrawDisplay(engine, "user1"), false});
    world->_userDialogs.Add(World::UserDialogEntry{new DrawDisplay(engine, "user2"), false});
    world->_channelDisplay = new DrawDisplay(engine, "channel");
    world->_chatLine = new DrawDisplay(engine, "chat");
    world->_voiceChat = new DrawDisplay(engine, "voice");
    world->_messageBox = new DrawDisplay(engine, "box");
    world->SetMiniMaps(new DrawDisplay(engine, "mini"), new DrawDisplay(engine, "small"));
    // The shown GPS selects the large mini map; with just the toggle on, the small one is drawn
    // instead.
    world->_showGPS = true;
    // Slot 1 is filled before slot 0 on purpose of the check: the effects must be drawn by slot
    // and not by the order in which they were set.
    world->SetCutEffect(1, new DrawEffect(engine, "cut1"));
    world->SetCutEffect(0, new DrawEffect(engine, "cut0"));
    world->SetTitleEffect(new DrawEffect(engine, "title"));
    // A network game simulates and takes the player's input with a message
    // box open.
    world->SetMode(0);
    // Drops the calls made during the setup, so the record starts with the test's own frame.
    engine.ClearRecord();
  }
  HudSession session{engine};
};

TEST_F(DrawSequenceTest, TheCameraEntityInTheInternalViewDrawsInOneOrder) {
  // Leaves a reserve in category 7 that the drawing has to give back by its end.
  GGlobalBudget().ResetCategory(7, 0.004f);
  world->DrawHUD(false);
  // The soldier's overlay and instruments stand between lighting on and lighting off; the
  // interface follows in normal light. Each dialog's cursor comes right after its own draw, so a
  // later dialog covers an earlier cursor. In "instruments 1 0" the person is the camera's soldier
  // and the camera type is 0.
  EXPECT_EQ(HudCalls(), (std::vector<std::string>{
                            "BeginEvent 4294967040",
                            "SetAperture 0 3 1",
                            "SetAperture 0 1 0",
                            "SetHUDLighting 1",
                            "overlay",
                            "instruments 1 0",
                            "finish",
                            "SetAperture 0 3 1",
                            "SetHUDLighting 0",
                            "ui drawAI 0",
                            "draw mini 1",
                            "draw cut0",
                            "draw cut1",
                            "draw title",
                            "draw dialog 1",
                            "cursor dialog",
                            "draw main 1",
                            "cursor main",
                            "draw user2 1",
                            "cursor user2",
                            "draw user1 1",
                            "cursor user1",
                            "draw channel 1",
                            "cursor channel",
                            "draw chat 1",
                            "cursor chat",
                            "draw voice 1",
                            "cursor voice",
                            "draw box 1",
                            "cursor box",
                            "overlays",
                            "EndHUDDraw",
                            "SetAperture 0 1 1",
                            "EndEvent",
                        }));
  EXPECT_FLOAT_EQ(GGlobalBudget().Reserve(7), 0.0f) << "the reserve went back";
}

TEST_F(DrawSequenceTest, FurtherRowsOfTheSequence) {
  auto Has = [&](const std::string &call) {
    const std::vector<std::string> calls = HudCalls();
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  };
  auto IndexOf = [&](const std::string &call) {
    const std::vector<std::string> calls = HudCalls();
    // A call that is not in the record gives the length of the list, so an index has meaning only
    // for a call that is known to be there.
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
  };

  // The small mini map while only the toggle is on; night vision draws the
  // person's overlay.
  world->_showGPS = false;
  world->_gpsToggled = true;
  // The argument turns night vision on, which adds the person's own overlay to the frame.
  world->DrawHUD(true);
  EXPECT_TRUE(Has("draw small 1"));
  EXPECT_FALSE(Has("draw mini 1"));
  EXPECT_TRUE(Has("nv overlay"));

  // The map: drawn for the camera's entity after the aperture and full
  // light, then the wait display; no camera overlay or instruments.
  engine.ClearRecord();
  world->_map = new DrawMap(engine);
  world->_showMap = true;
  world->_notFreezeDisplay = new ProgressDisplay(RString("Rsc"), RString("wait"));
  ProgressDisplayRecord().clear();
  world->DrawHUD(false);
  EXPECT_EQ(ProgressDisplayRecord(), (std::vector<std::string>{"draw wait 1"})) << "the wait display too";
  const std::vector<std::string> mapCalls = HudCalls();
  // Makes sure that five entries exist before they are copied. In the expected head the two
  // aperture calls stand side by side, because the map leaves out the overlay and the instruments
  // between them.
  ASSERT_GE(mapCalls.size(), 5u);
  const std::vector<std::string> head(mapCalls.begin(), mapCalls.begin() + 5);
  EXPECT_EQ(head, (std::vector<std::string>{"BeginEvent 4294967040", "SetAperture 0 3 1", "SetAperture 0 3 1",
                                            "SetHUDLighting 0", "draw map vehicle 1"}));
  EXPECT_FALSE(Has("overlay"));
  EXPECT_FALSE(Has("instruments 1 0"));
  // With the map open the wait display is drawn without clearing the screen first; the next frame
  // shows the other case.
  EXPECT_FALSE(Has("Clear"));

  // The wait display without the map: on black first.
  engine.ClearRecord();
  world->_showMap = false;
  world->DrawHUD(false);
  // Checked first, so the comparison of positions below works with a real index for the clear.
  EXPECT_TRUE(Has("Clear"));
  EXPECT_LT(IndexOf("Clear"), IndexOf("overlay"));
  world->_notFreezeDisplay = nullptr;

  // A camera effect that lets the interface draw.
  engine.ClearRecord();
  Ref<CameraEffect> effect = new CameraEffect(nullptr);
  // Lets the interface draw during the effect. The world then takes the effect's own drawing call
  // and leaves the soldier's overlay out.
  effect->SetHUDEnabled(1);
  world->SetCameraEffect(effect);
  world->DrawHUD(false);
  EXPECT_TRUE(Has("ui drawEffect 0"));
  EXPECT_FALSE(Has("overlay"));
  world->SetCameraEffect(nullptr);

  // The player table at the end of the game.
  for (int32_t state : {10, 11, 12}) {
    SCOPED_TRACE(state);
    session.gameState = state;
    // The counter is global and keeps growing, so the check goes by the difference: none in state
    // 10, one more in each of states 11 and 12.
    const int tables = GStats.GetMPTableDraws();
    world->DrawHUD(false);
    EXPECT_EQ(GStats.GetMPTableDraws(), tables + (state == 10 ? 0 : 1));
  }
}

// ---- respawn messages ----

class RespawnTest : public DrawSequenceTest {
protected:
  void SetUp() override {
    DrawSequenceTest::SetUp();
    world->_mainDisplay->SetIDD(World::MissionDisplayIDD);
    session.gameState = NetworkManager::GameStatePlaying;
    unit->SetLifeState(LifeDeadInRespawn);
    strings->Add("STR_RESPAWN_MESSAGE", "Respawn in %.1f s");
  }
  // The other displays may draw rectangles as well; the default drawing spec picks out the
  // message's background.
  std::vector<HudEngine::Rect2DCall> Backgrounds() const {
    std::vector<HudEngine::Rect2DCall> out;
    for (const auto &r : engine.rects)
      if (r.pars.spec == Draw2DDefaultSpec) out.push_back(r);
    return out;
  }
  // Calls, rectangles and texts are emptied separately, so the sizes checked after this count a
  // single frame.
  void Draw() {
    engine.ClearRecord();
    engine.rects.clear();
    engine.texts.clear();
    world->DrawHUD(false);
  }
};

TEST_F(RespawnTest, TheMessageShowsFromARemainingSecondRoundedToEven) {
  const struct {
    float remaining;
    // The time is rounded before it is tested: 0.4 and also 0.5 go to 0, as halves go to the even
    // number, and show nothing, while 0.6 goes to 1. The negative time means that no respawn is
    // pending.
    bool shown;
  } cases[] = {{0.4f, false}, {0.5f, false}, {0.6f, true}, {-1.0f, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.remaining);
    session.playerRespawn = c.remaining;
    Draw();
    // Two texts make one message: the shadow and the text itself.
    EXPECT_EQ(engine.texts.size(), c.shown ? 2u : 0u);
    EXPECT_EQ(Backgrounds().size(), c.shown ? 1u : 0u);
  }
}

TEST_F(RespawnTest, TheMessageIsCentredOnItsBackgroundWithItsShadowFirst) {
  session.playerRespawn = 2.5f;
  Draw();
  const auto backgrounds = Backgrounds();
  ASSERT_EQ(backgrounds.size(), 1u);
  // The layout's fractions on the 1000 x 750 screen: 0.1 gives 100, 0.36 gives 270, 0.8 gives 800
  // and 0.1 of the height gives 75. The configured colour 1, 0, 0, 1 is opaque red.
  EXPECT_FLOAT_EQ(backgrounds[0].rect.x, 100);
  EXPECT_FLOAT_EQ(backgrounds[0].rect.y, 270);
  EXPECT_FLOAT_EQ(backgrounds[0].rect.w, 800);
  EXPECT_FLOAT_EQ(backgrounds[0].rect.h, 75);
  EXPECT_EQ(backgrounds[0].pars.colorTL.Value(), 0xFFFF0000u);

  ASSERT_EQ(engine.texts.size(), 2u);
  const std::string text = "Respawn in 2.5 s";
  // The fixed-width engine: the byte count times the size.
  const float x = 0.5f - float(text.size()) * 0.04f / 2;
  EXPECT_EQ(engine.texts[0].text, text);
  // The shadow lies 0.003 to the right and 0.004 down, which is 3 pixels each way on this screen.
  // It has to be drawn first so that the white text covers it.
  EXPECT_FLOAT_EQ(engine.texts[0].x, x + 0.003f);
  EXPECT_FLOAT_EQ(engine.texts[0].y, 0.4f + 0.004f);
  EXPECT_EQ(engine.texts[0].color, 0xFF000000u);
  EXPECT_FLOAT_EQ(engine.texts[1].x, x);
  EXPECT_FLOAT_EQ(engine.texts[1].y, 0.4f);
  EXPECT_EQ(engine.texts[1].color, 0xFFFFFFFFu);
}

TEST_F(RespawnTest, RespawnDialogAndTheTable) {
  session.playerRespawn = 3;
  const struct {
    const char *what;
    const char *description;
    bool message, table;
  } cases[] = {
      {"missing", "", true, true},
      {"respawnDialog 0", "respawnDialog = 0;", false, false},
      {"respawnDialog 1", "respawnDialog = 1;", true, true},
  };
  Glob().config.difficulty = 0;
  // One difficulty with the statistics option on is enough, as difficulty 0 is the one selected.
  Glob().config.diffSettings.Resize(1);
  Glob().config.diffSettings[0].options[DTNetStats] = true;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so an entry from the row before cannot decide this one.
    MissionConfig().Clear();
    ASSERT_EQ(MissionConfig().ParseText(c.description, strlen(c.description), "description.ext"), LSOK);
    const int tables = GStats.GetMPTableDraws();
    Draw();
    // A missing entry behaves like 1. With 0 both the message and the table stay away, although
    // the player is still waiting to respawn.
    EXPECT_EQ(engine.texts.size(), c.message ? 2u : 0u);
    EXPECT_EQ(GStats.GetMPTableDraws(), tables + (c.table ? 1 : 0));
  }
  MissionConfig().Clear();

  // A living player in a vehicle whose respawn is pending: the vehicle's
  // message, the table not forced.
  unit->SetLifeState(LifeAlive);
  session.vehicleRespawn = 4;
  Ref<Transport> wreck = new Transport(nullptr, vehicleType, CreateObjectId{});
  // The vehicle is found through the world's list by the unit that waits for it, so it must name
  // the soldier, be marked as respawning and be added to the world.
  wreck->respawnUnit = man.GetRef();
  wreck->respawning = true;
  world->AddVehicle(wreck);
  int tables = GStats.GetMPTableDraws();
  Draw();
  ASSERT_EQ(engine.texts.size(), 2u);
  EXPECT_EQ(engine.texts[1].text, "Vehicle in 4");
  EXPECT_EQ(GStats.GetMPTableDraws(), tables);
  // The remaining time stays at 4; the vehicle's flag alone ends the message.
  wreck->respawning = false;
  Draw();
  EXPECT_TRUE(engine.texts.empty()) << "no respawn pending";

  // "NetworkStats" held with the option on draws the table; in game state
  // 9 nothing of the messages and the table is drawn.
  GInput().FeedActionValue(UANetworkStats, 1);
  tables = GStats.GetMPTableDraws();
  Draw();
  EXPECT_EQ(GStats.GetMPTableDraws(), tables + 1);
  Glob().config.diffSettings[0].options[DTNetStats] = false;
  Draw();
  EXPECT_EQ(GStats.GetMPTableDraws(), tables + 1) << "option off";
  Glob().config.diffSettings[0].options[DTNetStats] = true;
  session.gameState = 9;
  // Dead again, with the action held and the option on: each of these would draw something in the
  // playing state, so the silence comes from state 9.
  unit->SetLifeState(LifeDeadInRespawn);
  Draw();
  EXPECT_EQ(GStats.GetMPTableDraws(), tables + 1);
  EXPECT_TRUE(engine.texts.empty());
  world->RemoveVehicle(wreck);
  // The settings are global and would otherwise stay for the next test.
  Glob().config.diffSettings.Clear();
}

TEST_F(RespawnTest, AStringTableTextIsAFormatOnlyWithOneFloatingConversion) {
  session.playerRespawn = 2;
  // Only one value is passed when drawing, so a text is used as a format when it takes exactly one
  // plain floating number. "%f %f" would need a second value and "%*f" a width as well, so both
  // appear as written. "%-6.1f%%" pads 2.0 to six places, and its doubled sign becomes one; in
  // "100%%" both signs stay, because that text is never formatted.
  const struct {
    const char *text, *drawn;
  } cases[] = {
      {"Respawn in %s", "Respawn in %s"},
      {"Respawn in %.1f s", "Respawn in 2.0 s"},
      {"%-6.1f%%", "2.0   %"},
      {"%f %f", "%f %f"},
      {"%d s", "%d s"},
      {"%*f", "%*f"},
      {"%lf", "%lf"},
      {"no number", "no number"},
      {"100%%", "100%%"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // Takes the fixture's table away too, so the message text comes from the new table alone and
    // the fixture's pointer is not used again.
    ClearStringtables();
    auto table = new StringTable("Global", 1);
    GStringTables().tables.Add(table);
    table->Add("STR_RESPAWN_MESSAGE", c.text);
    Draw();
    ASSERT_EQ(engine.texts.size(), 2u);
    // The second text is the message itself, after its shadow.
    EXPECT_EQ(engine.texts[1].text, c.drawn);
  }
}

} // namespace worldhudtest
