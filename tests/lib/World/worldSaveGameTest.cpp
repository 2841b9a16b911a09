// Saved-game files: the slots and their files, rejected slots, the unknown
// save folder, the save's log lines and identity check, the round trip
// through a slot, the order of a load, the progress total, unreadable and
// failing files, the save that keeps the old file on a full disk, the
// emergency save, deleting a slot and the text forms.
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/freezeWatchdog.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/progressDisplay.hpp"
#include "lib/World/ambientLife.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/progress.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace worldsavegametest {

using entitytest::OpenEntity;
using entitytest::TestType;

// Carries the type name that SlotWorld::CreateNonAIVehicle compares with. The fixture names its
// type "SlotTruck"; under another name the world would answer null for it.
class NamedType : public TestType {
public:
  explicit NamedType(const char *name) { _name = name; }
};

// The one number gives the entity both parts of its identity, so two entities made from the same
// id are duplicates. The duplicate test relies on that.
class SlotEntity : public OpenEntity {
public:
  SlotEntity(EntityType *type, int32_t id) : OpenEntity(nullptr, type, CreateObjectId{id, ObjectId::Vehicle(id)}) {}
};

// A world that finds its listed entities by identity, makes entities of
// its test type, and records the load's steps with the evaluator's
// namespace at each.
class SlotWorld : public entitytest::WorldDouble {
public:
  // The lists are searched in a fixed order and the first match wins. An identity held twice gives
  // the entity from the earlier list, and one held nowhere gives an empty link.
  SoftLink<Object> FindObject(const ObjectId &id) override {
    for (EntityList *list : {&FastVehicles(), &VerySlowVehicles()})
      if (Object *found = list->FindByObjectId(id)) return SoftLink<Object>(found);
    for (EntitiesDistributed *lists : {&Vehicles(), &Animals(), &SlowVehicles()})
      if (Object *found = lists->FindByObjectId(id)) return SoftLink<Object>(found);
    return SoftLink<Object>();
  }
  // Answers null while no type is set and for any name but "SlotTruck". The new entity starts with
  // id 0, so the ids 1 and 2 that the round trip finds afterwards must have come from the file.
  Ref<Entity> CreateNonAIVehicle(const char *type, const char *) override {
    if (!this->type || std::string(type) != "SlotTruck") return nullptr;
    return new SlotEntity(this->type, 0);
  }
  // The base runs first, so the recorded count includes what the base did to the in-game UI. The
  // world needs an in-game UI by then, since its pointer is used unchecked.
  void OnMissionStarted(bool preload) override {
    World::OnMissionStarted(preload);
    steps.push_back(std::string("started ") + (preload ? "1" : "0") + " forgets " +
                    std::to_string(GetInGameUI()->GetTransientForgets()));
  }
  // Recorded before the base call, so the entry shows the namespace the load had already selected
  // when it got here, not one the base may have changed.
  void SwitchLandscape(const RString &worldName) override {
    steps.push_back("pass1 in " + NamespaceName());
    World::SwitchLandscape(worldName);
  }
  // Also recorded ahead of the base call: the ambient count is the number of inits done before
  // this step began.
  void InitCameraAfterLoad() override {
    steps.push_back("pass2 in " + NamespaceName() + " ambient " + std::to_string(AmbLife().GetInits()));
    World::InitCameraAfterLoad();
  }
  static std::string NamespaceName() {
    GameDataNamespace *ns = GlobalGameState().GetCurrentNamespace();
    return ns ? std::string(ns->GetName().Data()) : std::string("none");
  }
  Ref<EntityType> type;
  std::vector<std::string> steps;
};

// A network manager that records the saved-game notices.
class SlotNetwork : public NetworkManager {
public:
  // Installs itself on construction and remembers the manager it replaced, which the destructor
  // puts back. Nested instances must therefore go in reverse order of creation.
  SlotNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~SlotNetwork() override { NetworkManager::SetInstance(_previous); }
  // These overrides record and do not call the base, so a test sees just the notices and their
  // order, as in "save 1" or "delete 3".
  void OnSaveGame(int slot) override { calls.push_back("save " + std::to_string(slot)); }
  void OnLoadGameStarted() override { calls.push_back("load"); }
  void OnDeleteSaveGame(int slot) override { calls.push_back("delete " + std::to_string(slot)); }
  std::vector<std::string> calls;

private:
  NetworkManager *_previous;
};

// An engine that counts the save-finished notices.
class SlotEngine : public EngineDummy {
public:
  void OnSaveFinished() override { ++savesFinished; }
  int savesFinished = 0;
};

// Stands in for the platform's write operation and fails like a full disk: nothing is written, the
// result is -1 and errno is ENOSPC. The parameters match the function pointer in
// Platform::FileOperations.
long FailingWrite(int, const void *, size_t) {
  errno = ENOSPC;
  return -1;
}

// Writes a whole file; false when it could not be written.
bool WriteFile(const std::string &name, const std::string &data) {
  QOFStream out(name.c_str());
  out.Write(data.data(), uint32_t(data.size()));
  out.Close();
  return !out.Failed();
}

std::string Replaced(std::string text, const std::string &from, const std::string &to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The text save with the count of "OutVehicles" replaced.
std::string OutItems(std::string text, const char *count) {
  // The class is found first and the count searched from there, because other lists in the save
  // may hold the same "items=1;". The text must come from a world with exactly one out vehicle, or
  // the search misses or hits a later list. The 8 replaced characters are the length of
  // "items=1;", so "-5" gives "items=-5;".
  const size_t cls = text.find("class OutVehicles");
  const size_t at = cls == std::string::npos ? cls : text.find("items=1;", cls);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) text.replace(at, 8, std::string("items=") + count + ";");
  return text;
}

// A file that cannot be read gives the same empty string as an empty one, so callers that compare
// contents first check that the text is not empty. The last argument limits the size to 1 << 24 =
// 16777216 bytes.
std::string ReadFile(const std::string &name) {
  std::string text;
  if (!Platform::ReadWholeFile(name, text, 1 << 24)) return std::string();
  return text;
}

class WorldSaveGame : public ::testing::Test {
protected:
  // The members are built before this body runs, so the landscape, engine and network already
  // exist when the globals are pointed at them. Each global replaced here is remembered for the
  // destructor.
  WorldSaveGame() {
    const std::string text =
        worldtest::WorldConfigText({{"DefaultWorld", {}}, {"testWorld", {}}}, "sea_*") + "class CfgPatches {};\n";
    Pars().Clear();
    EXPECT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
    previousLandscape = GLandscape;
    GLandscape = &land;
    previousEngine = GEngine;
    GEngine = &engine;
    GMissionTemplate().Clear();
    // A value other than 0, so the round trip can tell a restored time from a reset one.
    Glob().time = 10000;
    saveFolder = Platform::CurrentFolder() + "/saves/";
    // The folder is created from its name without the trailing slash, while saveFolder itself
    // keeps the slash because Slot() appends file names directly.
    EXPECT_TRUE(Platform::CreateFolder(saveFolder.substr(0, saveFolder.size() - 1)));
    SetSaveDirectory(RString(saveFolder.c_str()));
    // The record is shared between tests, so entries left by an earlier one would otherwise be
    // read as this test's first display.
    ProgressDisplayRecord().clear();
    language = GLanguage;
    GLanguage = "English";
    // The texts differ per key, so a recorded display line tells which key was used: "Saving
    // yours" can only come from the USER key.
    const std::string csv = "LANGUAGE,English\nSTR_DISP_XBOX_MESSAGE_SAVING_DONT_TURN_OFF,Saving\n"
                            "STR_DISP_XBOX_MESSAGE_SAVING_USER_DONT_TURN_OFF,Saving yours\n"
                            "STR_SAVE_GAME,Emergency\nSTR_LOAD_GAME,Loading\n";
    QIStrStream table(csv.data(), uint32_t(csv.size()));
    LoadIntoStringtable("Global", table, 0.0f, true, false);
  }
  // The world is destroyed while GLandscape and GEngine still point at the test's objects, and
  // those pointers are restored before the members they refer to are destroyed.
  ~WorldSaveGame() override {
    ClearStringtables();
    GLanguage = language;
    world.reset();
    SetSaveDirectory(RString());
    GEngine = previousEngine;
    GLandscape = previousLandscape;
    Glob().time = 0;
  }
  // Builds an empty world that is not made GWorld; code that needs the global must set it for the
  // duration. The name "testWorld" matches a class in the fixture's config, and the UI is there
  // for OnMissionStarted to read.
  std::unique_ptr<SlotWorld> MakeWorld() {
    auto made = std::make_unique<SlotWorld>();
    made->type = truckType;
    made->SetCurrentWorldName("testWorld");
    made->SetInGameUI(new InGameUI());
    return made;
  }
  // The x position is 5 + id, so entities with different ids stand apart: id 1 at x = 6, id 9 at x
  // = 14.
  Ref<SlotEntity> Make(int32_t id) {
    Ref<SlotEntity> entity = new SlotEntity(truckType, id);
    Matrix4P frame;
    frame.SetIdentity();
    frame.SetPosition(Vector3P(5.0f + id, 0, 5.0f));
    entity->SetTransform(frame);
    return entity;
  }
  // Two entities in the vehicles' lists, one fast and one very slow.
  void Fill() {
    // Ids 1 to 4 are spread over vehicle levels 0 and 3, the fast list and the very slow list.
    // That gives each list a recognisable content after a load, and four entities for the progress
    // totals.
    world = MakeWorld();
    World *previous = GWorld;
    // GWorld points at the new world just while the entities are added, then goes back, so the
    // tests run with whatever global world was there before.
    GWorld = world.get();
    world->Vehicles().Add(Make(1));
    world->Vehicles().AddToLevel(3, Make(2));
    world->FastVehicles().Add(Make(3));
    world->VerySlowVehicles().Add(Make(4));
    GWorld = previous;
    // Set again once the world is made and filled, so the save carries 10000 whatever those steps
    // did to the clock.
    Glob().time = 10000;
  }
  std::string Slot(const char *name) const { return saveFolder + name; }

  // Declared ahead of land, whose initializer calls terrain.Make; members are initialized in
  // declaration order, so moving it below would use it before it exists.
  terraintest::TerrainLandscapeScope terrain;
  Landscape *previousLandscape = nullptr;
  Engine *previousEngine = nullptr;
  Landscape &land = terrain.Make(4, 4, 10, [](int, int) { return 0.0f; });
  SlotEngine engine;
  SlotNetwork network;
  Ref<NamedType> truckType = new NamedType("SlotTruck");
  // Replaced by tests that load. In world = MakeWorld() the new world is complete before the old
  // one is destroyed, so both exist for a moment.
  std::unique_ptr<SlotWorld> world;
  // Ends with a slash, which Slot() and the comparisons of the user file errors depend on.
  std::string saveFolder;
  RString language;
};

// From slot 3 up the file number is one less than the slot: 3 gives save2.qls and 7 gives
// save6.qls. Slots 0 and 2 have names of their own and a text without "yours".
TEST_F(WorldSaveGame, EachSlotWritesItsFileUnderItsProgressText) {
  struct Case {
    int slot;
    const char *file;
    const char *text;
  } cases[] = {
      // The texts of the keys in the test's table.
      {0, "autosave.qls", "Saving"},
      {1, "save.qls", "Saving yours"},
      {2, "continue.qls", "Saving"},
      {3, "save2.qls", "Saving yours"},
      {7, "save6.qls", "Saving yours"},
  };
  Fill();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    // Checked before each save, so a slot that wrote to another slot's file would show up here on
    // a later pass.
    EXPECT_FALSE(world->SaveGameExists(c.slot));
    ProgressDisplayRecord().clear();
    network.calls.clear();
    terrain.frameLines.lines.clear();
    const int finished = engine.savesFinished;
    // Switched on before each save, so finding it off afterwards proves that the save did it.
    world->SetLastSimulationEnabled(true);
    EXPECT_TRUE(world->SaveGameType(c.slot));
    EXPECT_TRUE(Platform::FileExists(Slot(c.file)));
    ASSERT_FALSE(ProgressDisplayRecord().empty());
    EXPECT_EQ(ProgressDisplayRecord()[0].rfind("create RscDisplayNotFreezeBig ", 0), 0u)
        << ProgressDisplayRecord()[0];
    EXPECT_EQ(ProgressDisplayRecord()[0], std::string("create RscDisplayNotFreezeBig ") + c.text);
    EXPECT_EQ(network.calls, (std::vector<std::string>{"save " + std::to_string(c.slot)}));
    const std::vector<std::string> &lines = terrain.frameLines.lines;
    // Two lines are the ignore markers around the log, so at least one line must stand between
    // them.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "log: <ignore>");
    EXPECT_EQ(lines.back(), "log: </ignore>");
    EXPECT_EQ(engine.savesFinished, finished + 1);
    EXPECT_FALSE(world->GetLastSimulationEnabled());
    EXPECT_TRUE(world->SaveGameExists(c.slot));
  }
  // Slot 4 is inside the table but was not written. The files of its neighbours must not make it
  // look used.
  EXPECT_FALSE(world->SaveGameExists(4));
}

TEST_F(WorldSaveGame, SlotsOutsideTheTableAndAnUnknownFolderAreRefused) {
  Fill();
  // 8 is the first number past the last slot, 7, and -1 the first below slot 0, so both ends of
  // the range are tried.
  for (const int slot : {8, -1}) {
    SCOPED_TRACE(slot);
    terrain.frameLines.lines.clear();
    EXPECT_FALSE(world->SaveGameType(slot));
    // The lines were cleared just before, and the count of one shows that a refused save reports
    // once per call.
    EXPECT_EQ(terrain.frameLines.Count("report: lib/world(7890) : Save game type"), 1);
    EXPECT_EQ(world->LoadGameType(slot, false), World::NoSaveResult);
    EXPECT_FALSE(world->SaveGameExists(slot));
    EXPECT_FALSE(world->DeleteSaveGame(slot));
  }
  // A refused slot must leave the folder as it was; even an empty file would fail this check.
  std::vector<Platform::FolderEntry> entries;
  EXPECT_TRUE(Platform::ListFolderNames(saveFolder, "*", entries));
  EXPECT_TRUE(entries.empty());

  // An empty directory name means the save folder is unknown. Slot 1 is a valid slot, so the
  // refusals that follow come from the folder alone.
  SetSaveDirectory(RString());
  EXPECT_FALSE(world->SaveGameType(1));
  EXPECT_FALSE(world->SaveGameExists(1));
  EXPECT_FALSE(world->DeleteSaveGame(1));
  EXPECT_EQ(world->LoadGameType(1, false), World::NoSaveResult);
  // The calls were not cleared in this test, so this covers the bad slot numbers as well as the
  // unknown folder: no refused request tells the network anything.
  EXPECT_TRUE(network.calls.empty());
  EXPECT_TRUE(Platform::ListFolderNames(saveFolder, "*", entries));
  EXPECT_TRUE(entries.empty());
}

TEST_F(WorldSaveGame, ASaveLogsItsMemoryLinesRaisesTheWatchdogAndReportsDuplicateIds) {
  Fill();
  {
    World *previous = GWorld;
    GWorld = world.get();
    // The two entities with id 7 go to different levels, 0 and 1, so the duplicate is found across
    // sublists and not just within one.
    world->Vehicles().Add(Make(7));
    world->Vehicles().AddToLevel(1, Make(7));
    GWorld = previous;
  }
  FreezeWatchdog watchdog("", false);
  // The global watchdog is swapped by exchange and put back before any expectation runs, since the
  // local object must not stay reachable after the test returns.
  FreezeWatchdog *previousWatchdog = GFreezeWatchdog.exchange(&watchdog);
  watchdog.Start();
  terrain.frameLines.lines.clear();
  const bool saved = world->SaveGame(Slot("save.qls").c_str());
  // Read after the save has returned, so the raised limit is shown to be still in force at that
  // point.
  const int32_t limit = watchdog.Limit();
  GFreezeWatchdog.store(previousWatchdog);
  EXPECT_TRUE(saved);
  EXPECT_EQ(limit, 900000);
  const char *order[] = {"log: SaveBin: Start - Total allocated: ",
                         "log: Total allocated after World::Serialize: ",
                         "log: Total allocated after ar.SaveBin: ",
                         "log: Total allocated after ~ParamArchive: ",
                         "log: Total allocated after MemoryCleanUp: ",
                         "log: Duplicate ObjectId: ",
                         "log: Duplicate ObjectIds Detected!"};
  // One index moves forward through the log for all the prefixes, so each line must come after the
  // one before it, with other lines allowed in between. When one is missing the index reaches the
  // end and the later prefixes fail too. The colon in "Duplicate ObjectId: " keeps that prefix
  // from matching the closing "ObjectIds" line.
  size_t at = 0;
  for (const char *line : order) {
    while (at < terrain.frameLines.lines.size() && terrain.frameLines.lines[at].rfind(line, 0) != 0) ++at;
    EXPECT_LT(at, terrain.frameLines.lines.size()) << line;
  }
}

TEST_F(WorldSaveGame, ASlotRoundTripRestoresTheListsInAFreshWorld) {
  Fill();
  ASSERT_TRUE(world->SaveGameType(1));
  world = MakeWorld();
  // Drops the "save 1" notice, so the list holds what the load sends and nothing else.
  network.calls.clear();
  terrain.frameLines.lines.clear();
  // Put to 0 after the save, so the 10000 expected below must have been read from the file.
  Glob().time = 0;
  EXPECT_EQ(world->LoadGameType(1, false), 0);
  EXPECT_EQ(network.calls, (std::vector<std::string>{"load"}));
  EXPECT_TRUE(terrain.frameLines.Has("Game LOADED from Save."));
  EXPECT_EQ(Glob().time, 10000);
  // Both the level and the identity are checked: a load that put everything in level 0, or kept
  // the id 0 given at creation, would fail.
  ASSERT_EQ(world->Vehicles().Level(0).Size(), 1);
  EXPECT_EQ(world->Vehicles().Level(0)[0]->GetObjectIdRaw().Encode(), ObjectId::Vehicle(1).Encode());
  ASSERT_EQ(world->Vehicles().Level(3).Size(), 1);
  EXPECT_EQ(world->Vehicles().Level(3)[0]->GetObjectIdRaw().Encode(), ObjectId::Vehicle(2).Encode());
  EXPECT_EQ(world->FastVehicles().Size(), 1);
  EXPECT_EQ(world->VerySlowVehicles().Size(), 1);
}

// The order is read from SlotWorld's steps: the mission start, then the landscape switch, then the
// camera. The last two must find the "mission" namespace selected, and the caller's namespace must
// be back at the end.
TEST_F(WorldSaveGame, ALoadRunsItsStepsInOrderAndRestoresTheNamespace) {
  Fill();
  ASSERT_TRUE(world->SaveGame(Slot("save.qls").c_str()));
  ASSERT_FALSE(ReadFile(Slot("save.qls")).empty());

  // With an "Ambient" class for the world, and without the world's class.
  for (const bool hasWorld : {true, false}) {
    SCOPED_TRACE(hasWorld);
    std::string config = "class CfgWorlds { class DefaultWorld {}; ";
    if (hasWorld) config += "class testWorld { class Ambient { class Birds {}; }; }; ";
    config += "}; class CfgPatches {};\n";
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(config.c_str(), config.size(), "config.cpp"), LSOK);
    world = MakeWorld();
    GameDataNamespace *before = GlobalGameState().GetCurrentNamespace();
    // Switched off and given a chat row beforehand, so the load must visibly turn subtitles on and
    // empty the chat.
    SubtitlesOption = false;
    GChatList().AddRow(CCGlobal, RString(), RString("before the load"), false, true);
    terrain.frameLines.lines.clear();
    EXPECT_EQ(world->LoadGame(Slot("save.qls").c_str(), "STR_LOAD_GAME", false), 0);
    EXPECT_TRUE(SubtitlesOption);
    EXPECT_EQ(GChatList().Size(), 0) << "the chat list is cleared";
    EXPECT_EQ(GlobalGameState().GetCurrentNamespace(), before);
    ASSERT_EQ(world->steps.size(), 3u);
    // "started 0" is a start without preload. "forgets 1" means the UI dropped its transient state
    // once, by the end of the base's mission start.
    EXPECT_EQ(world->steps[0], "started 0 forgets 1");
    EXPECT_EQ(world->steps[1], "pass1 in mission");
    EXPECT_EQ(world->steps[2], std::string("pass2 in mission ambient ") + (hasWorld ? "1" : "0"));
    ASSERT_FALSE(terrain.frameLines.lines.empty());
    EXPECT_EQ(terrain.frameLines.lines[0].rfind("log: LoadBin: Start - Total allocated: ", 0), 0u);
  }
}

TEST_F(WorldSaveGame, ALoadThatFailsReportsItAndRestoresTheNamespace) {
  Fill();
  // A text save can be edited as a string. LoadGame is then given the edited text under a .qls
  // name, so it accepts that form too.
  ASSERT_EQ(world->SaveText(Slot("save.txt").c_str()), 0);
  const std::string text = ReadFile(Slot("save.txt"));
  // The leading newline ties the match to a class at the start of a line, not an indented one of
  // the same name. With the newline the pattern is 15 characters, the length replaced below; the
  // replacement has the same length.
  const size_t at = text.find("\nclass Vehicles");
  ASSERT_NE(at, std::string::npos);
  std::string broken = text;
  broken.replace(at, 15, "\nclass Vehiclez");
  ASSERT_TRUE(WriteFile(Slot("broken.qls"), broken));
  world = MakeWorld();
  GameDataNamespace *before = GlobalGameState().GetCurrentNamespace();
  terrain.frameLines.lines.clear();
  EXPECT_EQ(world->LoadGame(Slot("broken.qls").c_str(), nullptr, false), int(LSNoEntry));
  EXPECT_EQ(GlobalGameState().GetCurrentNamespace(), before);
  bool reported = false;
  // One single line must carry both the error text and the name of the lost class; two separate
  // lines would not count.
  for (const std::string &line : terrain.frameLines.lines)
    reported |= line.rfind("report: Error 'No entry' at '", 0) == 0 && line.find("Vehicles") != std::string::npos;
  EXPECT_TRUE(reported);
  EXPECT_TRUE(terrain.frameLines.Has("warning: Cannot load '" + Slot("broken.qls") + "'."));

  // Missing addons: their own report only.
  std::string addons = text;
  // The addon list goes in front of "class Landscape", whose 15 characters are written back after
  // it, so the rest of the save is unchanged. The fixture's CfgPatches is empty, so the addon
  // named here cannot be found.
  addons.replace(addons.find("class Landscape"), 15, "addons[]={\"missingAddon\"};\nclass Landscape");
  ASSERT_TRUE(WriteFile(Slot("addons.qls"), addons));
  world = MakeWorld();
  terrain.frameLines.lines.clear();
  EXPECT_EQ(world->LoadGame(Slot("addons.qls").c_str(), nullptr, false), 11);
  EXPECT_EQ(GlobalGameState().GetCurrentNamespace(), before);
  // The two checks rule out the messages the broken file produced above, so a caller can tell the
  // two failures apart by their reports.
  EXPECT_FALSE(terrain.frameLines.Has("Error '"));
  EXPECT_FALSE(terrain.frameLines.Has("Cannot load"));
}

TEST_F(WorldSaveGame, AnUnreadableFileGivesTwoAndIsHandedToTheUserFileErrors) {
  world = MakeWorld();
  // The path is split for the notice: the folder keeps its slash and the file stands alone.
  EXPECT_EQ(world->LoadGame(Slot("missing.qls").c_str(), nullptr, false), World::UnreadableSaveResult);
  ASSERT_EQ(world->GetUserFileErrors().Size(), 1);
  EXPECT_EQ(std::string(world->GetUserFileErrors()[0].folder.Data()), saveFolder);
  EXPECT_EQ(std::string(world->GetUserFileErrors()[0].file.Data()), "missing.qls");
  EXPECT_EQ(std::string(world->GetUserFileErrors()[0].message.Data()), saveFolder + "missing.qls")
      << "the notice's empty message names the file";
  // With the last argument true the result is the same but no entry is added, so the size stays at
  // 1.
  EXPECT_EQ(world->LoadGame(Slot("missing.qls").c_str(), nullptr, true), World::UnreadableSaveResult);
  EXPECT_EQ(world->GetUserFileErrors().Size(), 1);
  // An unused slot is a different answer from an unreadable file: the slot form gives
  // NoSaveResult, the path form UnreadableSaveResult.
  EXPECT_EQ(world->LoadGameType(1, false), World::NoSaveResult);
  EXPECT_TRUE(world->GetMissionStarts().Size() == 0) << "no load ran";
}

// Each saved entity is worth 200000 in the total. The item counts come from the file, so a false
// one must be held to what the class can really contain.
TEST_F(WorldSaveGame, TheProgressTotalCountsTheSavedEntitiesBoundedByTheirClasses) {
  Fill();
  {
    World *previous = GWorld;
    GWorld = world.get();
    world->Vehicles().AddToLevel(1, Make(8));
    world->AddOutVehicle(Make(9));
    GWorld = previous;
  }
  ASSERT_EQ(world->SaveText(Slot("count.txt").c_str()), 0);
  const std::string text = ReadFile(Slot("count.txt"));
  struct Case {
    const char *what;
    std::string file;
    float total;
  } cases[] = {
      // Three in the vehicles' sublists, one fast, one very slow, one out.
      {"saved", text, 6 * 200000.0f},
      {"negative out items", OutItems(text, "-5"),
       5 * 200000.0f},
      {"huge out items",
       OutItems(text, "2000000000"),
       // "items" and "Item0": at most the two entries the class holds.
       7 * 200000.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteFile(Slot("count.qls"), c.file));
    world = MakeWorld();
    // The progress must exist before the load, which adds its total to it. It is finished at the
    // end of each pass so that the next case starts a new one.
    Ref<Progress> progress = StartProgress(false);
    ASSERT_NE(progress.GetRef(), nullptr);
    (void)world->LoadGame(Slot("count.qls").c_str(), nullptr, true);
    EXPECT_FLOAT_EQ(progress->GetTotal(), c.total);
    progress->Finish();
  }
}

TEST_F(WorldSaveGame, AFailedSaveKeepsTheSlotsEarlierFile) {
  Fill();
  ASSERT_TRUE(world->SaveGameType(1));
  const std::string earlier = ReadFile(Slot("save.qls"));
  ASSERT_FALSE(earlier.empty());
  {
    World *previous = GWorld;
    GWorld = world.get();
    // The added entity makes the second save differ from the first. Without it an overwritten file
    // could equal the earlier one and the comparison would prove nothing.
    world->Vehicles().Add(Make(11));
    GWorld = previous;
  }
  Platform::FileOperations previous = Platform::CurrentFileOperations();
  Platform::FileOperations failing = previous;
  failing.write = &FailingWrite;
  Platform::SetFileOperations(failing);
  const bool saved = world->SaveGameType(1);
  // Restored before any check, because a failed ASSERT returns at once and would leave every later
  // write failing.
  Platform::SetFileOperations(previous);
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadFile(Slot("save.qls")), earlier);
  std::vector<Platform::FolderEntry> entries;
  ASSERT_TRUE(Platform::ListFolderNames(saveFolder, "*", entries));
  ASSERT_EQ(entries.size(), 1u) << "no temporary file stays behind";
  EXPECT_EQ(entries[0].name, "save.qls");
  // A good save replaces it and leaves nothing else either.
  EXPECT_TRUE(world->SaveGameType(1));
  // The same slot, written with working file operations, now contains the added entity, so its
  // content must change.
  EXPECT_NE(ReadFile(Slot("save.qls")), earlier);
  ASSERT_TRUE(Platform::ListFolderNames(saveFolder, "*", entries));
  EXPECT_EQ(entries.size(), 1u);
}

TEST_F(WorldSaveGame, TheEmergencySaveGoesToTheCurrentFolder) {
  Fill();
  ProgressDisplayRecord().clear();
  EXPECT_TRUE(world->SaveCrash());
  // The file goes beside the save folder and not into it, which the next check confirms. The
  // display is the plain one, without "Big", and its text comes from STR_SAVE_GAME.
  EXPECT_TRUE(Platform::FileExists(Platform::CurrentFolder() + "/$_crash_$.qls"));
  EXPECT_FALSE(Platform::FileExists(Slot("$_crash_$.qls")));
  ASSERT_FALSE(ProgressDisplayRecord().empty());
  EXPECT_EQ(ProgressDisplayRecord()[0], "create RscDisplayNotFreeze Emergency");
}

TEST_F(WorldSaveGame, DeletingASlotTellsTheNetworkAndRemovesItsFile) {
  Fill();
  ASSERT_TRUE(world->SaveGameType(3));
  network.calls.clear();
  EXPECT_TRUE(world->DeleteSaveGame(3));
  EXPECT_EQ(network.calls, (std::vector<std::string>{"delete 3"}));
  EXPECT_FALSE(Platform::FileExists(Slot("save2.qls")));
  // The file is already gone, so a second delete of the same slot reports false.
  EXPECT_FALSE(world->DeleteSaveGame(3));
}

TEST_F(WorldSaveGame, TheTextFormsReportThemselvesObsoleteAndRunBothPasses) {
  Fill();
  terrain.frameLines.lines.clear();
  EXPECT_EQ(world->SaveText(Slot("text.txt").c_str()), 0);
  EXPECT_TRUE(terrain.frameLines.Has("report: lib/world(8060) : Text save obsolete"));
  const std::string text = ReadFile(Slot("text.txt"));
  EXPECT_EQ(text.rfind("version=22;", 0), 0u) << text.substr(0, 40);
  // The folder "nowhere" was not created, so the file cannot be opened and the failure comes back
  // as TextSaveFailed.
  EXPECT_EQ(world->SaveText((saveFolder + "nowhere/text.txt").c_str()), World::TextSaveFailed);

  // The fixture's config has no Ambient class, so it is replaced before the load; otherwise the
  // count of inits checked below could not be 1.
  const std::string config = "class CfgWorlds { class DefaultWorld {}; class testWorld { class Ambient {}; }; }; "
                             "class CfgPatches {};\n";
  Pars().Clear();
  ASSERT_EQ(Pars().ParseText(config.c_str(), config.size(), "config.cpp"), LSOK);
  world = MakeWorld();
  terrain.frameLines.lines.clear();
  EXPECT_EQ(world->LoadText(Slot("text.txt").c_str()), 0);
  EXPECT_TRUE(terrain.frameLines.Has("report: lib/world(8010) : Text load obsolete"));
  EXPECT_EQ(world->AmbLife().GetInits(), 1);
  EXPECT_EQ(world->FastVehicles().Size(), 1);
  // One step fewer than the three LoadGame records. Just the number is checked here, not the names
  // or the order.
  EXPECT_EQ(world->steps.size(), 2u);
}

} // namespace worldsavegametest

namespace worldsavegametest {

TEST_F(WorldSaveGame, ASaveOfAnotherWorldAddsThatWorldsFileSize) {
  Fill();
  ASSERT_TRUE(world->SaveGame(Slot("save.qls").c_str()));
  // The size, 1234 bytes, is far from a multiple of 200000, so it can be recognised in the total.
  ASSERT_TRUE(WriteFile(Slot("land.wrp"), std::string(1234, 'x')));
  const std::string config = "class CfgWorlds { class DefaultWorld {}; class testWorld { worldName = \"" +
                             Slot("land.wrp") + "\"; }; }; class CfgPatches {};\n";
  Pars().Clear();
  ASSERT_EQ(Pars().ParseText(config.c_str(), config.size(), "config.cpp"), LSOK);
  // The save was made in "testWorld". Loading it from there gives 4 * 200000 = 800000; from
  // "otherWorld" the saved world's file must be read too, giving 801234. The file is found through
  // the worldName of the saved world's class, as "otherWorld" has no class in this config.
  for (const char *current : {"testWorld", "otherWorld"}) {
    SCOPED_TRACE(current);
    world = MakeWorld();
    world->SetCurrentWorldName(current);
    Ref<Progress> progress = StartProgress(false);
    EXPECT_EQ(world->LoadGame(Slot("save.qls").c_str(), nullptr, true), 0);
    const float entities = 4 * 200000.0f;
    EXPECT_FLOAT_EQ(progress->GetTotal(), std::string(current) == "testWorld" ? entities : entities + 1234.0f);
    progress->Finish();
  }
}

} // namespace worldsavegametest
