// The start and end of a mission: the loading screen's text and date (the
// time of day never past 23:59), the activation of a template (its centres,
// units and init statements, a statement that deletes another unit), the
// steps after a start, the end of a mission and the preparation of a
// network session's mission.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/clock.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/World/ambientLife.hpp"
#include "lib/Ui/progressDisplay.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/progress.hpp"
#include "lib/World/sensorList.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace worldmissiontest {

// What the init statements noted, in order, and the person a statement
// drops: the command marks it deleted and lets go of the only reference
// outside the mission start.
std::vector<std::string> GMissionTrace;
// A strong reference, so InitMissionTest lets go of it in TearDown before the world is destroyed;
// a person left here would otherwise live on into the next test.
Ref<Object> GMissionDropped;

// An operand that holds no object is noted as "init none" instead of being skipped, so a statement
// that ran without its "this" still shows in the trace.
GameValue MissionTestNote(GameState *, const GameValue &operand) {
  Object *object = GetValueObject(operand);
  GMissionTrace.push_back("init " + std::string(object ? object->GetDebugName().Data() : "none"));
  return GameValue();
}
// The mark has to come before the reference is cleared, since clearing may destroy the person at
// once when nothing else holds it. With nothing to drop the cast gives null and the command does
// nothing.
GameValue MissionTestDrop(GameState *) {
  if (auto *entity = dynamic_cast<Entity *>(GMissionDropped.GetRef())) entity->SetDelete();
  GMissionDropped = nullptr;
  return GameValue();
}

// The fixture calls this before each of its tests, but the operators go into the global game
// state, which outlives a test. The static flag keeps them from being added a second time in the
// same process.
void RegisterMissionTestCommands() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  UnaryCommandRow note;
  note._name = "missionTestNote";
  note._lowerName = "missiontestnote";
  note._operator = new UnaryOperator(MissionTestNote, GameNothing, GameObject, false);
  GlobalGameState().NewFunction(note);
  NularCommandRow drop;
  drop._name = "missionTestDrop";
  drop._lowerName = "missiontestdrop";
  drop._operator = new NularOperator(MissionTestDrop, GameNothing);
  GlobalGameState().NewNularOp(drop);
}

// A person that writes what the mission start does with it into the trace,
// and its end.
class TracePerson : public Person {
public:
  TracePerson(EntityAIType *type, const char *name) : Person(nullptr, type, CreateObjectId{}), _name(name) {}
  // Runs when the last reference goes, so the place of the "gone" entry in the trace tells when
  // that happened. Persons still held by the fixture add theirs after the test body has made its
  // checks.
  ~TracePerson() override { GMissionTrace.push_back(_name + " gone"); }
  RString GetDebugName() const override { return RString(_name.c_str()); }
  void UpdateAfterInit() override { GMissionTrace.push_back(_name + " after init"); }
  // The base's preparation runs first, because the tests read the stand-ups and reloads it counts;
  // the note is written once it has returned.
  void KeepInitialState() override {
    Person::KeepInitialState();
    GMissionTrace.push_back(_name + " kept");
  }

private:
  std::string _name;
};

// A centre whose AI passes note how often the sensor matrix was updated
// whole before them.
class TraceCenter : public AICenter {
public:
  TraceCenter(int side, int mode, World &world) : AICenter(side, mode), _world(world) {}
  // The count is read after the base pass has returned, so each entry is the number of whole
  // updates seen at the end of that pass, and the length of the list is the number of passes.
  void RunAIPass() override {
    AICenter::RunAIPass();
    passes.push_back(_world.Sensors().GetFullUpdates());
  }
  std::vector<int> passes;

private:
  World &_world;
};

// A world whose centres are trace centres of the kind the world gives.
class MissionWorld : public World {
public:
  // The world makes its own centre first, so that the choice of mode stays with the code under
  // test; only then is it replaced by a trace centre of the same side and mode. A side the world
  // gives no centre stays without one.
  AICenter *CreateCenter(int side) override {
    AICenter *made = World::CreateCenter(side);
    if (!made) return nullptr;
    // The mode is read from the made centre before AddCenter puts the new one in its place. The
    // local reference ends on return, so the pointer handed back relies on the world holding the
    // centre.
    Ref<AICenter> center = new TraceCenter(side, made->GetMode(), *this);
    AddCenter(center);
    return center.GetRef();
  }
};

// The session's side of a mission start: the centres and statements
// announced, and whether its parameters allow team switching.
class MissionNetwork : public NetworkManager {
public:
  // The text's data pointer can be null, and a std::string must not be built from a null pointer,
  // so such a statement is recorded as an empty string.
  void VehicleInit(VehicleInitMessage &message) override {
    inits.push_back(message.GetInit().Data() ? message.GetInit().Data() : "");
  }
  // Overriding this one overload hides the base's other CreateObject overloads; the using
  // declaration below makes them visible again.
  void CreateObject(AICenter *center, bool full) override { centers.push_back(center->GetSide()); }
  bool IsTeamSwitchAllowed() const override { return teamSwitch; }
  using NetworkManager::CreateObject;
  std::vector<std::string> inits;
  std::vector<int> centers;
  bool teamSwitch = false;
};

// Puts a small config, landscape, world and language in place of the globals for the length of one
// test. The previous landscape, world and language are kept in members and put back afterwards;
// the config, mission description and string tables are emptied.
class MissionWorldTest : public ::testing::Test {
protected:
  // The config is parsed and the landscape made current before the world is constructed, so the
  // world's constructor already finds both.
  void SetUp() override {
    const std::string text = worldtest::WorldConfigText({{"DefaultWorld", {}}, {"testWorld", {}}}, "sea_*");
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
    ASSERT_TRUE(land.SetDimensions(16, 16, 16, 16, 64));
    previousLandscape = GLandscape;
    GLandscape = &land;
    world = std::make_unique<MissionWorld>();
    previousWorld = GWorld;
    GWorld = world.get();
    world->SetInGameUI(new InGameUI());
    language = GLanguage;
    GLanguage = "English";
    // The expected texts of the loading screens come from this table. The date format is just
    // "%d", the same format DateOf uses, so both sides of a comparison are built alike.
    const std::string csv = "LANGUAGE,English\nSTR_LOAD_MISSION,Loading mission\nSTR_LOAD_INTRO,Loading intro\n"
                            "STR_DATE_FORMAT,%d\n";
    QIStrStream table(csv.data(), uint32_t(csv.size()));
    LoadIntoStringtable("Global", table, 0.0f, true, false);
    // The record is global and grows with each display, and the tests look at entry 0, so it has
    // to start empty.
    ProgressDisplayRecord().clear();
    MissionConfig().Clear();
  }
  // The world is destroyed while GWorld and GLandscape still point at the test's own objects, so
  // its destructor can still reach them; the previous pointers come back only after that.
  void TearDown() override {
    MissionConfig().Clear();
    SetSaveDirectory(RString());
    ClearStringtables();
    GLanguage = language;
    world.reset();
    GWorld = previousWorld;
    GLandscape = previousLandscape;
    Pars().Clear();
  }
  // Replaces the whole description, so settings of an earlier call don't remain. A failed parse
  // ends this helper but not the calling test, though the test is still marked as failed.
  void Describe(const std::string &text) {
    MissionConfig().Clear();
    ASSERT_EQ(MissionConfig().ParseText(text.c_str(), text.size(), "description.ext"), LSOK);
  }
  // A mission without groups or vehicles, on 1 July 2085 at 14:30 with a view distance of 400; the
  // tests compare against these numbers.
  static ArcadeTemplate Template() {
    ArcadeTemplate mission;
    mission.intel.year = 2085, mission.intel.month = 7, mission.intel.day = 1;
    mission.intel.hour = 14, mission.intel.minute = 30;
    mission.intel.viewDistance = 400;
    return mission;
  }
  // The date part is formatted from the clock itself, while the time is given literally by the
  // caller. A wrong time of day therefore can't slip through by being computed the same way on
  // both sides.
  static std::string DateOf(const Clock &clock, const char *time) {
    char date[256];
    clock.FormatTime("%d", date, sizeof date);
    return std::string(date) + time;
  }

  // The members are built in this order: the landscape's initializer reads GEngine, so the engine
  // scope has to be declared before it.
  banktest::FrameLines lines;
  banktest::DummyEngineScope engine;
  Landscape land{GEngine, nullptr, true};
  std::unique_ptr<World> world;
  World *previousWorld = nullptr;
  Landscape *previousLandscape = nullptr;
  RString language;
};

TEST_F(MissionWorldTest, TheTimeOfDayOfTheLoadingDateNeverPassesTheDaysEnd) {
  struct Case {
    const char *what;
    float timeOfDay; // years
    const char *time;
  };
  // The critical values lie just under midnight. 23:59.6 would become 24:00 if the minutes were
  // rounded, so they have to be cut off. The hair of 0.01 seconds is about 3.2e-10 of a year,
  // little more than one float step at this size, so the slightest rounding up reaches the next
  // day. Midnight itself belongs to the new day and reads 0:00.
  const Case cases[] = {
      {"14:30", 14 * OneHour + 30 * OneMinute, ",  14:30"},
      {"morning", 7 * OneHour + 5 * OneMinute, ",  7:05"},
      {"23:59.6", 23 * OneHour + 59.6f * OneMinute, ",  23:59"},
      {"a hair under midnight", 24 * OneHour - 0.01f * OneSecond, ",  23:59"},
      {"midnight", 0, ",  0:00"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Clock clock;
    // 181 whole days lie before 1 July in a year of 365 days (31 + 28 + 31 + 30 + 31 + 30), so
    // this is the date the template uses too.
    clock.SetTime(c.timeOfDay, 181.0f / 365.0f, 2085);
    EXPECT_EQ(std::string(World::LoadingDateText(clock, "%d").Data()), DateOf(clock, c.time));
  }
}

TEST_F(MissionWorldTest, AMissionsLoadingScreenShowsItsFolderTextAndDate) {
  SetSaveDirectory("saves/");
  Ref<ProgressDisplay> display = world->CreateLoadingDisplay(nullptr, "testWorld", Template(), World::GModeArcade);
  ASSERT_NE(display, nullptr);
  tm date = {};
  Glob().clock.GetDate(date);
  // tm counts months from 0, so the template's month 7 reads back as 6. The day of the month
  // counts from 1 in both.
  EXPECT_EQ(date.tm_mon, 6);
  EXPECT_EQ(date.tm_mday, 1);
  const std::string text = DateOf(Glob().clock, ",  14:30");
  ASSERT_FALSE(ProgressDisplayRecord().empty());
  // An entry is the kind of screen with its folder, the text and the date, parted by bars. With a
  // save folder set, an arcade mission gets the mission screen.
  EXPECT_EQ(ProgressDisplayRecord()[0], "loading mission saves/|Loading mission|" + text);

  // The description's own text; without a save folder the plain screen.
  Describe("onLoadMission = \"Hello\";\n");
  SetSaveDirectory(RString());
  ProgressDisplayRecord().clear();
  display = world->CreateLoadingDisplay(nullptr, "testWorld", Template(), World::GModeArcade);
  ASSERT_FALSE(ProgressDisplayRecord().empty());
  // The expected date can be reused from the first display, because the same template sets the
  // clock to the same moment again.
  EXPECT_EQ(ProgressDisplayRecord()[0], "loading island Hello|" + text);
}

TEST_F(MissionWorldTest, AnIntrosLoadingScreenShowsNoDateUnlessAsked) {
  SetSaveDirectory("saves/");
  // A moment far from the template's, 8:00 in January 1999, so that taking over the template's
  // date would change the time in the year compared below.
  Glob().clock.SetTime(8 * OneHour, 10.0f / 365.0f, 1999);
  const int32_t before = Glob().clock.GetTimeInYear32();
  (void)world->CreateLoadingDisplay(nullptr, "testWorld", Template(), World::GModeIntro);
  ASSERT_FALSE(ProgressDisplayRecord().empty());
  // The intro gets the island screen even though a save folder is set, and its date part after the
  // last bar is empty.
  EXPECT_EQ(ProgressDisplayRecord()[0], "loading island Loading intro|");
  EXPECT_EQ(Glob().clock.GetTimeInYear32(), before) << "no weather or clock change";

  // onLoadIntroTime turns the date on. The expected text then has the template's 14:30 instead of
  // the 8:00 set above.
  Describe("onLoadIntro = \"Dawn\"; onLoadIntroTime = 1;\n");
  ProgressDisplayRecord().clear();
  (void)world->CreateLoadingDisplay(nullptr, "testWorld", Template(), World::GModeIntro);
  ASSERT_FALSE(ProgressDisplayRecord().empty());
  EXPECT_EQ(ProgressDisplayRecord()[0], "loading island Dawn|" + DateOf(Glob().clock, ",  14:30"));
}

TEST_F(MissionWorldTest, ATemplateOfAnotherWorldAddsThatWorldFileToTheProgress) {
  const std::string text =
      worldtest::WorldConfigText({{"DefaultWorld", {}}, {"otherWorld", {{"worldName", "\"worlds\\other.wrp\""}}}},
                                 "sea_*");
  Pars().Clear();
  ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
  // The size of the file is what counts: its 1234 bytes reappear as the progress total. The config
  // names it with a backslash, the test directory with a slash.
  engine.dir.Write("worlds/other.wrp", std::string(1234, 'w'));
  const RString file = GetWorldFileName("otherWorld");
  // Makes sure the config entry gives a name at all; with an empty one the checks of the total
  // would say nothing about the file.
  ASSERT_GT(file.GetLength(), 0);
  Progress progress(nullptr, false);
  (void)world->CreateLoadingDisplay(&progress, "otherWorld", Template(), World::GModeIntro);
  EXPECT_EQ(progress.GetTotal(), 1234.0f);
  // The world loaded already adds nothing.
  land.SetWorldFileName(file);
  (void)world->CreateLoadingDisplay(&progress, "otherWorld", Template(), World::GModeIntro);
  // The same progress object is used again, so a second addition would show as 2468.
  EXPECT_EQ(progress.GetTotal(), 1234.0f);
}

TEST_F(MissionWorldTest, AStartedMissionClearsTheItemsAndPreloadsOnlyWhenAsked) {
  // Each flag starts opposite to what the start must leave behind; from the default values the
  // checks could pass without anything having been done.
  world->_enableEndDialog = false;
  world->_showCompass = world->_compassToggled = world->_showWatch = true;
  world->_watchToggled = world->_showGPS = world->_gpsToggled = true;
  // The engine's count is compared as a difference, so restarts before this point don't matter.
  const int restarts = GEngine->GetTimingRestarts();
  auto *ui = dynamic_cast<InGameUI *>(world->GetInGameUI());
  world->OnMissionStarted(false);
  EXPECT_TRUE(world->_enableEndDialog);
  for (bool flag : {world->_showCompass, world->_compassToggled, world->_showWatch, world->_watchToggled,
                    world->_showGPS, world->_gpsToggled})
    EXPECT_FALSE(flag);
  EXPECT_TRUE(world->IsApertureTakenAtOnce()) << "the camera cut";
  EXPECT_EQ(GEngine->GetTimingRestarts(), restarts + 1);
  EXPECT_EQ(world->GetFrameTimeCorrection(), 0.0f);
  EXPECT_EQ(ui->GetTransientResets(), 1);
  EXPECT_EQ(world->GetCameraPreloads().Size(), 0);
  // The same call with the argument true adds one camera preload, where the call with false above
  // left the list empty.
  world->OnMissionStarted(true);
  EXPECT_EQ(world->GetCameraPreloads().Size(), 1);
}

TEST_F(MissionWorldTest, TheEndOfAMissionEmptiesItsScriptsAndTheCamera) {
  struct Case {
    float transition;
    int wanted;
  };
  // The camera is blending from type 1 to type 2. When the mission ends past the half, at 0.6, the
  // new type stays; at exactly 0.5 it falls back to the old one.
  for (const Case &c : {Case{0.6f, 2}, Case{0.5f, 1}}) {
    SCOPED_TRACE(c.transition);
    world->_dialog = new Display();
    (void)world->TakeNextFSMId();
    (void)world->TakeNextFSMId();
    // Input is disabled twice because the state is a count: the end of the mission has to bring it
    // to 0, and taking back a single step would leave 1.
    world->DisableUserInput(true);
    world->DisableUserInput(true);
    Ref<Object> player = new Object(nullptr, CreateObjectId());
    world->SetRealPlayer(player);
    world->SetPlayerOn(player);
    world->SetCameraOnObject(player);
    world->SetCameraTypesBlended(1, 2, c.transition);
    world->ClearMission();
    EXPECT_EQ(world->_dialog, nullptr);
    EXPECT_EQ(world->GetScriptCount(), 0);
    EXPECT_EQ(world->GetScriptVMCount(), 0);
    EXPECT_EQ(world->GetFSMCount(), 0);
    // Two ids were taken above, so a 1 here shows that the numbering starts over.
    EXPECT_EQ(world->GetNextFSMId(), 1);
    EXPECT_EQ(world->GetUserInputDisabled(), 0);
    EXPECT_EQ(world->GetCameraOn(), nullptr);
    EXPECT_EQ(world->GetCameraType(), c.wanted);
    EXPECT_EQ(world->GetRealPlayer(), nullptr);
    EXPECT_EQ(world->GetPlayerOn(), nullptr);
  }
}

TEST_F(MissionWorldTest, ANetworkMissionStartsFromAPreparedWorld) {
  world->InitGeneral();
  // Without this check the missing centres at the end would prove nothing, as there might have
  // been none to begin with.
  ASSERT_NE(world->GetCenter(1), nullptr);
  world->SetMode(World::GModeArcade);
  world->_endMission = 2;
  world->_endMissionCheated = world->_forceEnd = world->_camUseNVG = true;
  world->_enableRadio = world->_enableSentences = false;
  GMissionAmbience.name = "dusk";
  GMissionAmbience.factorA = GMissionAmbience.factorB = 0.3f;
  GMissionAmbience.enabled = true;
  const int aiResets = GlobalAIStateResets();
  auto *ui = dynamic_cast<InGameUI *>(world->GetInGameUI());
  const int forgets = ui->GetTransientForgets();
  world->InitNetworkMission();
  EXPECT_EQ(world->GetMode(), World::GModeNetware);
  EXPECT_EQ(world->_endMission, 0);
  EXPECT_FALSE(world->_endMissionCheated);
  EXPECT_FALSE(world->_forceEnd);
  EXPECT_TRUE(world->_enableRadio);
  EXPECT_TRUE(world->_enableSentences);
  EXPECT_FALSE(world->_camUseNVG);
  // The preparation takes the centres away and makes no new ones; in a network game they come with
  // InitMission, as the tests of the activation show.
  for (int side : {0, 1, 2, 3, 7}) EXPECT_EQ(world->GetCenter(side), nullptr) << side;
  EXPECT_EQ(GMissionAmbience.name.GetLength(), 0);
  EXPECT_EQ(GMissionAmbience.factorA, 1.0f);
  EXPECT_EQ(GMissionAmbience.factorB, 1.0f);
  EXPECT_FALSE(GMissionAmbience.enabled);
  EXPECT_EQ(GlobalAIStateResets(), aiResets + 1);
  EXPECT_EQ(ui->GetTransientForgets(), forgets + 1);
  // An absolute count is enough here, because the landscape belongs to the fixture and is new for
  // each test.
  EXPECT_EQ(land.GetObjectRefreshes(), 1);
}

TEST_F(MissionWorldTest, TheStartPathChoosesWhatTheApplicationShowsFirst) {
  // The files decide the outcome along with the path: Trip is a folder without a mission file and
  // Ready has one, and of the two campaigns just Known has its file.
  engine.dir.Write("save.qls", "no saved game");
  engine.dir.Write("Alice.cfg", "profile");
  engine.dir.Write("run.par", "-x");
  engine.dir.Write("missions/Trip/notes.txt", "x");
  engine.dir.Write("missions/Ready/mission.zxm", "x");
  engine.dir.Write("campaigns/Known/campaign.zxc", "x");
  struct Case {
    const char *path;
    const char *firstCampaign;
    std::vector<std::string> calls;
  };
  // The ending of the path chooses the call: a .qls shows the loaded mission, a .cfg gives the
  // profile by its name without the ending, a .par is run by its name. A folder without a mission
  // file is started, while the one with it records no call. An empty path falls back to the
  // config's first campaign, recorded for Tour, whose file is missing, and not for Known.
  const Case cases[] = {
      {"save.qls", "", {"show loaded mission"}},
      {"Alice.cfg", "", {"profile Alice"}},
      {"run.par", "", {"run run.par"}},
      {"missions\\Trip", "", {"start missions\\Trip"}},
      {"missions\\Ready", "", {}},
      {"", "", {}},
      {"", "Tour", {"campaign Tour"}},
      {"", "Known", {}},
  };
  world->SetCurrentWorldName("testWorld");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    // The config is built anew for each case, since the first campaign is read from it.
    const std::string text = worldtest::WorldConfigText({{"DefaultWorld", {}}, {"testWorld", {{"cutscenes[]", "{\"introOne\"}"}}}}, "sea_*") +
                             "class CfgIntro { firstCampaign = \"" + c.firstCampaign + "\"; };\n";
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
    // Filled before each start, so the checks below show that every kind of start empties the
    // campaign's battle and mission, even one that records no call.
    CurrentCampaignProgress().battle = "Bridge";
    CurrentCampaignProgress().mission = "Crossing";
    StartCallRecord().clear();
    SetStartPath(c.path);
    world->StartIntro();
    // The start path is global, so it is emptied right after use and doesn't reach a later test.
    SetStartPath(RString());
    EXPECT_EQ(StartCallRecord(), c.calls);
    EXPECT_EQ(CurrentCampaignProgress().battle.GetLength(), 0);
    EXPECT_EQ(CurrentCampaignProgress().mission.GetLength(), 0);
  }
  // The line of the first start is written once.
  int done = 0;
  // Each line that has the text adds 1. Zero passes as well, so the test also holds when the line
  // was already written earlier in the same process.
  for (const std::string &line : lines.lines) done += line.find("**** StartIntro done") != std::string::npos;
  EXPECT_LE(done, 1);
}

// ---- mission activation ----

class InitMissionTest : public MissionWorldTest {
protected:
  // The base comes first because it makes the world. The trace is global and is emptied here, so
  // each test reads its own entries from the start.
  void SetUp() override {
    MissionWorldTest::SetUp();
    RegisterMissionTestCommands();
    GMissionTrace.clear();
    previousNetwork = NetworkManager::SetInstance(&network);
  }
  // The previous network manager is back before the base destroys the world, and the mission names
  // a test may have set are emptied, so neither reaches the next test.
  void TearDown() override {
    GMissionDropped = nullptr;
    NetworkManager::SetInstance(previousNetwork);
    SetMission("", "", "", "", "", false);
    MissionWorldTest::TearDown();
  }
  // A unit of the side with its person (none for a null name) and its
  // init statement.
  // The unit's person is the world's mission vehicle of the unit's id, in
  // the one group of its side.
  AIUnit *AddUnit(ArcadeTemplate &mission, int side, const char *name, const char *init) {
    Ref<Person> person = new TracePerson(type, name);
    Ref<AIUnit> unit = new AIUnit(person);
    person->SetUnit(unit);
    // The vehicle map has soft links, which don't keep a person alive, so the fixture holds one
    // reference itself. The deletion test gives up exactly this one.
    persons.push_back(person);
    ArcadeGroup *group = nullptr;
    for (int g = 0; g < mission.groups.Size(); ++g)
      if (mission.groups[g].side == side) group = &mission.groups[g];
    if (!group) {
      group = &mission.groups.Access(mission.groups.Size());
      group->side = side;
    }
    // Access with the current size grows the array by one and gives the new last entry; the same
    // step makes new groups, own vehicles and map entries.
    ArcadeUnit &entry = group->units.Access(group->units.Size());
    entry.side = side;
    entry.id = MapVehicle(person);
    entry.init = init;
    return unit;
  }
  // A vehicle of the template's own (an empty vehicle) with its statement.
  void AddOwn(ArcadeTemplate &mission, Object *object, const char *init) {
    ArcadeUnit &entry = mission.emptyVehicles.Access(mission.emptyVehicles.Size());
    entry.id = MapVehicle(object);
    entry.init = init;
  }
  // Adds the object at the end of the world's vehicle map and returns its index, which serves as
  // the id in the template: 0 in an empty map, 1 for the next. The index is read after growing, so
  // it is right whatever the map already holds. The caller has to keep the object alive.
  int MapVehicle(Object *object) {
    AutoArray<SoftLink<Object>> &map = world->VehiclesMap();
    map.Access(map.Size()) = object;
    return map.Size() - 1;
  }
  // Gives null when the side has no centre, and also when its centre is not a trace centre.
  TraceCenter *Center(int side) { return dynamic_cast<TraceCenter *>(world->GetCenter(side)); }

  MissionNetwork network;
  NetworkManager *previousNetwork = nullptr;
  Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
  std::vector<Ref<Person>> persons;
};

TEST_F(InitMissionTest, AnArcadeMissionStartsWithItsFlagsViewDistanceAndCentres) {
  // From here on the world is put into the state a finished network mission might leave, each
  // value differing from what the start has to set.
  world->SetMode(World::GModeNetware);
  world->_endMission = 2;
  world->_endMissionCheated = world->_camUseNVG = true;
  world->_enableRadio = world->_enableSentences = false;
  world->RequestSave();
  world->RequestLoad();
  world->SetLastSimulationEnabled(true);
  // A hard view distance left over from before has to go back to 0, while the template's 400
  // becomes the minimum.
  world->_viewDistanceHard = 3000;
  world->_dialog = new Display();
  world->SetTeamSwitchEnabled(false);
  GDisableEnvironment = true;
  GPlayerSide = 0;
  GMissionAmbience.name = "dusk";
  // The counters are noted beforehand and compared as differences, because making the engine and
  // the world may already have counted.
  const int resets = GEngine->GetMissionStateResets();
  const int parameterSets = GEngine->GetMissionParameterSets();
  auto *ui = dynamic_cast<InGameUI *>(world->GetInGameUI());
  const int forgets = ui->GetTransientForgets();
  const int typeRefreshes = VehicleTypes().GetMissionRefreshes();
  const int textureRefreshes = GEngine->TextBank()->GetMissionRefreshes();
  const int objectRefreshes = land.GetObjectRefreshes();
  const int fullUpdates = world->Sensors().GetFullUpdates();

  EXPECT_TRUE(world->InitMission(World::GModeArcade, Template()));
  EXPECT_EQ(world->GetMode(), World::GModeArcade);
  EXPECT_EQ(world->_endMission, 0);
  EXPECT_FALSE(world->_endMissionCheated);
  EXPECT_FALSE(world->_camUseNVG);
  EXPECT_TRUE(world->_enableRadio);
  EXPECT_TRUE(world->_enableSentences);
  EXPECT_TRUE(world->IsSavingEnabled());
  EXPECT_FALSE(world->IsSaveRequested());
  EXPECT_FALSE(world->IsLoadRequested());
  EXPECT_FALSE(world->GetLastSimulationEnabled());
  EXPECT_FALSE(GDisableEnvironment);
  EXPECT_EQ(GEngine->GetMissionStateResets(), resets + 1);
  EXPECT_EQ(world->_viewDistanceHard, 0.0f);
  EXPECT_EQ(world->_viewDistanceMin, 400.0f);
  EXPECT_EQ(GPlayerSide, 1);
  EXPECT_EQ(ui->GetTransientForgets(), forgets + 1);
  EXPECT_EQ(world->_dialog, nullptr);
  EXPECT_TRUE(world->IsTeamSwitchEnabled());
  EXPECT_EQ(world->GetExposureUpdateStart(), -1);
  for (int side : {0, 1, 2, 3, 7}) {
    SCOPED_TRACE(side);
    TraceCenter *center = Center(side);
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center->GetMode(), AICenter::ModeArcade);
    EXPECT_EQ(center->GetTemplateStarts(), 1);
  }
  // One pass, the whole sensor matrix, two passes; the logic centre takes
  // no part; the matrix is updated again after the passes.
  const std::vector<int> passes = {fullUpdates, fullUpdates + 1, fullUpdates + 1};
  // Each entry is the update count at the end of a pass. With 5 whole updates before the start,
  // the passes of a centre read 5, 6 and 6, and the final count checked below is 7.
  for (int side : {0, 1, 2, 3}) EXPECT_EQ(Center(side)->passes, passes) << side;
  EXPECT_TRUE(Center(7)->passes.empty());
  EXPECT_EQ(world->Sensors().GetFullUpdates(), fullUpdates + 2);
  EXPECT_EQ(VehicleTypes().GetMissionRefreshes(), typeRefreshes + 1);
  EXPECT_EQ(GEngine->TextBank()->GetMissionRefreshes(), textureRefreshes + 1);
  EXPECT_EQ(land.GetObjectRefreshes(), objectRefreshes + 1);
  EXPECT_EQ(GMissionAmbience.name.GetLength(), 0);
  EXPECT_EQ(GEngine->GetMissionParameterSets(), parameterSets + 1);
  EXPECT_TRUE(network.centers.empty()) << "nothing is announced outside a network game";
}

TEST_F(InitMissionTest, TheModeGivesTheCentresMissionKindAndTheNetworkItsAnnouncements) {
  struct Case {
    int mode;
    bool sessionAllows;
    int kind;
    bool teamSwitch;
    std::vector<int> announced;
  };
  // The session's answer about team switching counts in a network game alone: the intro and arcade
  // cases allow it although the session says no. Likewise the centres are announced in the network
  // cases and in no other.
  const Case cases[] = {
      {World::GModeNetware, false, AICenter::ModeNetwork, false, {0, 1, 2, 3, 7}},
      {World::GModeNetware, true, AICenter::ModeNetwork, true, {0, 1, 2, 3, 7}},
      {World::GModeIntro, false, AICenter::ModeIntro, true, {}},
      {World::GModeArcade, false, AICenter::ModeArcade, true, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    // The same network object serves all cases, so its lists are emptied before each one.
    network.inits.clear();
    network.centers.clear();
    network.teamSwitch = c.sessionAllows;
    ArcadeTemplate mission = Template();
    AddUnit(mission, 1, "w1", "a = 1");
    AddUnit(mission, 1, "w2", "");
    // The person of w2 is mapped a second time, now as a vehicle of the template's own. Its unit
    // entry has an empty statement, so "b = 2" comes from this entry alone.
    AddOwn(mission, persons.back().GetRef(), "b = 2");
    world->InitMission(c.mode, mission);
    for (int side : {0, 1, 2, 3, 7}) EXPECT_EQ(world->GetCenter(side)->GetMode(), c.kind) << side;
    EXPECT_EQ(world->IsTeamSwitchEnabled(), c.teamSwitch);
    EXPECT_EQ(network.centers, c.announced);
    // Two statements are expected for three entries: the empty one of w2 is not announced. The
    // unit's statement comes before the one of the own vehicle.
    const std::vector<std::string> inits =
        c.mode == World::GModeNetware ? std::vector<std::string>{"a = 1", "b = 2"} : std::vector<std::string>{};
    EXPECT_EQ(network.inits, inits);
  }
}

TEST_F(InitMissionTest, TheUnitsRunTheirStatementsAndArePrepared) {
  ArcadeTemplate mission = Template();
  AIUnit *east = AddUnit(mission, 0, "e1", "missionTestNote this");
  // The second part stores "this" under a name of the mission namespace, where it can still be
  // read after the start, unlike "this" itself.
  AIUnit *player = AddUnit(mission, 1, "w1", "missionTestNote this; seen = this");
  AddUnit(mission, 1, "w2", "");
  // A vehicle of the template's own, with its statement after the units'.
  Ref<Person> carrier = new TracePerson(type, "car");
  AddOwn(mission, carrier.GetRef(), "missionTestNote this");
  // Sitting in the car is what sets this person apart from e1: it is not made to stand up.
  player->SetInVehicle(carrier);
  // Making w1 the real player turns the car into the player's vehicle, which gets the full reload
  // expected below.
  world->SetRealPlayer(player->GetPerson());

  world->InitMission(World::GModeArcade, mission);
  // Statements in order, then the after-init calls, then the preparation of
  // each centre (east before west).
  const std::vector<std::string> trace = {"init e1",       "init w1",       "init car", "e1 after init",
                                          "w1 after init", "w2 after init", "car after init", "e1 kept",
                                          "w1 kept",       "w2 kept"};
  // w2 has no statement but still gets the after-init call and the preparation. The car gets its
  // statement and the after-init call but isn't kept, since it belongs to no centre's units.
  EXPECT_EQ(GMissionTrace, trace);
  GameValue seen;
  ASSERT_TRUE(world->GetMissionNamespace()->VarGet("seen", seen));
  EXPECT_EQ(GetValueObject(seen), player->GetPerson());
  GameValue leftOver;
  EXPECT_FALSE(world->GetMissionNamespace()->VarGet("this", leftOver)) << "\"this\" stays the statement's own";

  auto *eastPerson = CastToPerson(east->GetPerson());
  auto *playerPerson = CastToPerson(player->GetPerson());
  EXPECT_EQ(eastPerson->GetStandUps(), 1) << "on foot";
  EXPECT_EQ(playerPerson->GetStandUps(), 0) << "in a vehicle";
  EXPECT_EQ(carrier->GetFullReloads(), 1) << "the player's vehicle";
  EXPECT_EQ(eastPerson->GetFullReloads(), 0);
  EXPECT_EQ(lines.Count("report: Unit with no person!"), 0);
  ASSERT_NE(east->GetGroup(), nullptr);
  EXPECT_EQ(east->GetGroup()->GetRadioSetUps(), 1);
  EXPECT_EQ(player->GetGroup()->GetRadioSetUps(), 1);
}

TEST_F(InitMissionTest, AStatementThatDeletesAnotherUnitLeavesNoDanglingUnit) {
  ArcadeTemplate mission = Template();
  AddUnit(mission, 1, "w1", "missionTestDrop");
  AIUnit *victim = AddUnit(mission, 1, "w2", "missionTestNote this");
  // Only the mission start holds the victim's person once the statement
  // dropped it.
  GMissionDropped = victim->GetPerson();
  // Gives up the fixture's reference; the soft link in the vehicle map doesn't count, so the last
  // one outside the start goes with the statement of w1. The victim pointer must not be used after
  // InitMission.
  persons.back() = nullptr;
  world->InitMission(World::GModeArcade, mission);
  // The victim's statement still ran (it was collected), but it gets no
  // after-init call and no preparation, and goes only when the start ends.
  const std::vector<std::string> trace = {"init w2", "w1 after init", "w1 kept", "w2 gone"};
  EXPECT_EQ(GMissionTrace, trace);
  EXPECT_EQ(lines.Count("report: Unit with no person!"), 0);
}

TEST_F(InitMissionTest, AnArcadeMissionRunsItsIntroScriptsFromItsFolder) {
  // A mission has to be set, or there would be no mission folder to put the init files in.
  SetMission("testWorld", "trip", "", "", "", false);
  std::string folder = GetMissionDirectory().Data();
  ASSERT_FALSE(folder.empty());
  // The files are written and removed under paths with forward slashes, while the mission folder
  // may come with backslashes.
  for (char &c : folder)
    if (c == '\\') c = '/';
  struct Case {
    const char *file;
    int mode;
    int scripts, vms;
  };
  // The ending of the file decides how it runs: .zxs counts as a script, .zxf as a script VM. The
  // last case repeats the first file in intro mode, where it must not run.
  const Case cases[] = {
      {"initintro.zxs", World::GModeArcade, 1, 0},
      {"initintro.zxf", World::GModeArcade, 0, 1},
      {"initintro.zxs", World::GModeIntro, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.mode));
    engine.dir.Write(folder + c.file, "exit\n");
    // Removes what the previous case started, so the counts below belong to this case.
    world->ClearMission();
    world->InitMission(c.mode, Template());
    EXPECT_EQ(world->GetScriptCount(), c.scripts);
    EXPECT_EQ(world->GetScriptVMCount(), c.vms);
    // If the file stayed, the next case would find both kinds in the folder and its counts would
    // no longer tell which one ran.
    std::filesystem::remove(engine.dir.Path() / (folder + c.file));
  }
}

} // namespace worldmissiontest
