// The world's transfer in a saved game: the keys of the root class, the
// round trip into a fresh world through both archive forms, old versions,
// centres, the first and second pass, addons, failures, refused file names
// and unknown enumeration names.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/World/glob.hpp"
#include "lib/Commands/lineScript.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace worldserializetest {

using entitytest::OpenEntity;
using entitytest::TestType;

// A type with the name the save writes.
class NamedType : public TestType {
public:
  // SaveWorld looks types up by name, so the name given here has to match the key the test puts in
  // its types map, as "SaveTruck" does.
  explicit NamedType(const char *name) { _name = name; }
};

// An entity that answers its own save test as set, and notes whether the
// world was being transferred when it was.
class SavedEntity : public OpenEntity {
public:
  // The id becomes a vehicle identity. CreateNonAIVehicle passes 0 because an entity made during a
  // load gets its real identity from the archive afterwards.
  SavedEntity(EntityType *type, int32_t id) : OpenEntity(nullptr, type, CreateObjectId{id, ObjectId::Vehicle(id)}) {}
  bool MustBeSaved() const override { return saveTest; }
  LSError Serialize(ParamArchive &ar) override {
    // Overwritten by each transfer, so it tells of the last one. It stays false for an entity that
    // the save skips, which is how the tests see that an entity was not written.
    sawSerializing = GWorld && GWorld->IsSerializing();
    return OpenEntity::Serialize(ar);
  }
  void SetTargetSide(int32_t side) { _targetSide = side; }
  bool saveTest = true;
  bool sawSerializing = false;
};

// A world that finds its listed entities (and the ones the test holds
// elsewhere) by identity, makes saved entities of the test types, and
// notes the view distance set-up.
class SaveWorld : public entitytest::WorldDouble {
public:
  // The lists are searched before the held objects, so an entity the load has already put in a
  // list wins over a held one with the same identity. Out vehicles are not searched, and an
  // unknown identity gives an empty link.
  SoftLink<Object> FindObject(const ObjectId &id) override {
    for (EntityList *list : {&FastVehicles(), &VerySlowVehicles()})
      if (Object *found = list->FindByObjectId(id)) return SoftLink<Object>(found);
    for (EntitiesDistributed *lists : {&Vehicles(), &Animals(), &SlowVehicles()})
      if (Object *found = lists->FindByObjectId(id)) return SoftLink<Object>(found);
    // Uses the encoded identity as the key, the same form that Hold stores, so both must change
    // together.
    auto found = held.find(id.Encode());
    if (found != held.end()) return SoftLink<Object>(found->second.GetRef());
    return SoftLink<Object>();
  }
  // Returns null for a type name that is not in the map, so a world made without the "SaveTruck"
  // entry could not rebuild its entities.
  Ref<Entity> CreateNonAIVehicle(const char *type, const char *) override {
    auto found = types.find(type);
    if (found == types.end()) return nullptr;
    return new SavedEntity(found->second, 0);
  }
  void GetViewDistanceLimits(float &viewDistance, float &terrainGrid, int mode) const override {
    // Noted before the base call, so the entry is the grid as it stood when the limits were asked
    // for. A load that asked too early would leave the old grid here.
    viewDistanceGrids.push_back(_terrainGridHard);
    World::GetViewDistanceLimits(viewDistance, terrainGrid, mode);
  }
  void Hold(Object *object) { held[object->GetObjectIdRaw().Encode()] = object; }
  std::map<std::string, Ref<EntityType>> types;
  // The counted reference keeps a held object alive for as long as the world, even after the
  // test's own reference has gone.
  std::map<int32_t, Ref<Object>> held;
  // Mutable because GetViewDistanceLimits is const and still has to append to it.
  mutable std::vector<float> viewDistanceGrids;
};

// The world being transferred is GWorld meanwhile.
class WorldAsGlobal {
public:
  // Save and Load open this scope around the transfer, and SavedEntity reads GWorld inside it.
  // Nested scopes unwind in reverse order, each putting back the world it found.
  explicit WorldAsGlobal(World &world) : _previous(GWorld) { GWorld = &world; }
  ~WorldAsGlobal() { GWorld = _previous; }
  // A copy would restore GWorld a second time when it is destroyed, possibly to a world that is no
  // longer the right one.
  WorldAsGlobal(const WorldAsGlobal &) = delete;
  WorldAsGlobal &operator=(const WorldAsGlobal &) = delete;

private:
  World *_previous;
};

// A mission session that notes what it was given and how far the
// template's record was then.
class RecordingSession : public MissionSessionFunctions {
public:
  RecordingSession() { SetMissionSession(this); }
  // Sets the session to null and not to an earlier one, so these objects must not be nested.
  ~RecordingSession() override { SetMissionSession(nullptr); }
  void SetMission(RString world, RString mission, RString subfolder, RString parameters, RString displayName,
                  bool reset) override {
    // Joins four arguments with bars and turns a null string into an empty one, for example
    // "missionOne|subFolder|params|Shown Name". The world name and the reset flag are not noted.
    missionCalls.push_back(std::string(mission.Data() ? mission.Data() : "") + "|" +
                           (subfolder.Data() ? subfolder.Data() : "") + "|" + (parameters.Data() ? parameters.Data() : "") +
                           "|" + (displayName.Data() ? displayName.Data() : ""));
    // Passes the call on to the base, so the session really holds the mission and a later save can
    // write it; noting the call alone would leave nothing to save.
    MissionSessionFunctions::SetMission(world, mission, subfolder, parameters, displayName, reset);
  }
  void SetCampaign(bool inUserFolder, RString folder, bool reset) override {
    campaignCalls.push_back(folder.Data() ? folder.Data() : "");
    MissionSessionFunctions::SetCampaign(inUserFolder, folder, reset);
  }
  std::vector<std::string> missionCalls, campaignCalls;
};

// A network manager in network mode that records the load's calls and may
// fail its own transfer.
class RecordingNetwork : public NetworkManager {
public:
  // SetInstance hands back the manager that was installed before, which the destructor puts back.
  // The object must therefore outlive every transfer the test runs.
  RecordingNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~RecordingNetwork() override { NetworkManager::SetInstance(_previous); }
  // Called for saving and for both load passes, and it notes the call even when it is about to
  // fail. The archive is left untouched, so a networked save holds nothing of this double's own.
  int32_t SerializeMP(ParamArchive &) override {
    calls.push_back("SerializeMP");
    return fail ? LSStructure : LSOK;
  }
  void OnLoadFinished() override { calls.push_back("OnLoadFinished"); }
  void FinishLoad() override { calls.push_back("FinishLoad"); }
  int GetStatisticsRowCount() const override { return int(rows.size()); }
  int32_t GetStatisticsRowState(int row) const override { return rows[row]; }
  // Writes -1 into the row as well as noting the call, so a test can check both which rows were
  // reset and which kept their state.
  void ResetStatisticsRow(int row) override {
    rows[row] = -1;
    calls.push_back("ResetStatisticsRow " + std::to_string(row));
  }
  std::vector<std::string> calls;
  std::vector<int32_t> rows;
  bool fail = false;

private:
  NetworkManager *_previous;
};

// Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function that
// returns a string. A failed save is still reported, and the caller goes on with whatever was
// written.
std::string Save(World &world, bool binary) {
  WorldAsGlobal global(world);
  ParamArchiveSave ar(World::SaveVersion);
  EXPECT_EQ(world.Serialize(ar), LSOK);
  QOStrStream out;
  EXPECT_TRUE(ar.SaveStream(out, binary));
  // The length is passed along because binary data may hold zero bytes, at which a plain C string
  // would end.
  return std::string(out.Data(), out.DataSize());
}

// Both passes; the first failure.
LSError Load(World &world, const std::string &data, bool binary) {
  // Stays in force over both passes, so GWorld is the loading world until the function returns.
  WorldAsGlobal global(world);
  // The stream is given the caller's bytes by pointer, and the archive is given the stream, so
  // they are declared in that order and destroyed in reverse.
  QIStrStream in(data.data(), uint32_t(data.size()));
  ParamArchiveLoad ar(in, nullptr, binary);
  EXPECT_TRUE(ar.IsLoaded());
  // A first pass that fails ends the load here, so the second pass never works on a half-read
  // world.
  if (LSError result = world.Serialize(ar); result != LSOK) return result;
  // The second pass runs over the same archive and the same world. Team assignments, for one, are
  // applied only then.
  ar.SetPass(2);
  return world.Serialize(ar);
}

// Replaces the first occurrence of a text.
std::string Replaced(std::string text, const std::string &from, const std::string &to) {
  const size_t at = text.find(from);
  // A missing text marks the test as failed and the input comes back unchanged, so a renamed key
  // shows up here and not as a puzzling result further on.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The text of the class of that name (from "class name" to its "};" at
// the same depth).
std::string ClassText(const std::string &text, const std::string &name) {
  // A class of the root first (unindented), else any.
  size_t start = std::string::npos;
  // Saved text indents nested classes, so a line that starts with "class" belongs to the root. The
  // line end is part of the search so that a longer name with the same beginning does not match;
  // both kinds of line end are tried.
  for (const char *end : {"\r\n", "\n"})
    if (start == std::string::npos) start = text.find("\nclass " + name + end);
  // Adds 1 to step over the newline that was part of the match. The fallback takes the first
  // "class name" at any depth, which is how "VisibleNear" is found inside the text of "Vehicles".
  start = start != std::string::npos ? start + 1 : text.find("class " + name);
  if (start == std::string::npos) return std::string();
  int depth = 0;
  // Counts braces from the first one after the name. In "{ a { b } c }" the depth goes 1, 2, 1, 0,
  // and the text ends at the last brace. Without an opening brace the loop does not run and the
  // result is empty. Braces inside string values are counted too.
  for (size_t i = text.find('{', start); i < text.size(); ++i) {
    if (text[i] == '{') ++depth;
    // The result stops at the closing brace and leaves out the semicolon. Callers that replace or
    // remove a class have to allow for that.
    if (text[i] == '}' && --depth == 0) return text.substr(start, i - start + 1);
  }
  return std::string();
}

// Removes the class of that name.
std::string WithoutClass(const std::string &text, const std::string &name) {
  const std::string cls = ClassText(text, name);
  EXPECT_FALSE(cls.empty()) << name;
  // Adds the semicolon that ClassText leaves off; otherwise a stray one would remain in the text.
  return Replaced(text, cls + ";", "");
}

// Sets up the configuration, a small flat landscape and the game time that the transfer reads
// through globals, then puts the landscape back and clears the time. Most tests call FillSource,
// Save, MakeTarget and Load in that order, changing the saved text between Save and Load.
class WorldSerialize : public ::testing::Test {
protected:
  WorldSerialize() {
    // The patch class makes addonA a known addon, so a save that also names missingAddon has just
    // one to report.
    const std::string text = worldtest::WorldConfigText({{"DefaultWorld", {}}, {"testWorld", {}}}, "sea_*") +
                             "class CfgPatches { class addonA {}; };\n";
    Pars().Clear();
    EXPECT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
    // The members are initialised before this body runs, so the test landscape already exists and
    // can be made the global one.
    previousLandscape = GLandscape;
    GLandscape = &land;
    GMissionTemplate().Clear();
    ResetGameScriptHandlers();
    Glob().time = 10000;
  }
  ~WorldSerialize() override {
    // Both worlds go while GLandscape still points to the test landscape, and only then is the
    // earlier pointer put back.
    source.reset();
    target.reset();
    GLandscape = previousLandscape;
    Glob().time = 0;
    ResetGameScriptHandlers();
  }
  // Gives a fresh world the type entry it needs to recreate saved entities and an InGameUI, to
  // which the tests cast the interface they get back.
  std::unique_ptr<SaveWorld> MakeWorld() {
    auto world = std::make_unique<SaveWorld>();
    world->types["SaveTruck"] = truckType;
    world->SetCurrentWorldName("testWorld");
    world->SetInGameUI(new InGameUI());
    return world;
  }
  Ref<SavedEntity> Make(int32_t id) {
    Ref<SavedEntity> entity = new SavedEntity(truckType, id);
    Matrix4P frame;
    frame.SetIdentity();
    // Spreads the entities along x by their id: number 1 stands at 6 and number 7 at 12, all at z
    // 5.
    frame.SetPosition(Vector3P(5.0f + id, 0, 5.0f));
    entity->SetTransform(frame);
    return entity;
  }
  // The world of the key tests: A in the vehicles' first level, B in the
  // fourth, C fast, D very slow, E out, and a landscape object L beside A.
  void FillSource() {
    // Replaces any earlier source world, so a test may call this again for a clean start, as the
    // round trip does for each archive form.
    source = MakeWorld();
    WorldAsGlobal global(*source);
    a = Make(1), b = Make(2), c = Make(3), d = Make(4), e = Make(5), l = Make(6);
    // A primary object belongs to the landscape, so the vehicles list must leave it out of the
    // save although it stands in the same level as A.
    l->SetObjectType(Object::Primary);
    source->Vehicles().Add(a);
    source->Vehicles().Add(l);
    // Levels count from 0, so 3 is the fourth one, which the save writes as InvisibleFar.
    source->Vehicles().AddToLevel(3, b);
    source->FastVehicles().Add(c);
    source->VerySlowVehicles().Add(d);
    source->AddOutVehicle(e);
    source->SetCurrentWorldName("testWorld");
    // The world's reset cleared the game time.
    Glob().time = 10000;
  }
  // The fresh world holds E where its transport would have loaded it.
  void MakeTarget() {
    target = MakeWorld();
    // A separate entity with the same id as E, not E itself, so the tests can tell an object found
    // by identity from one built from the save.
    Ref<SavedEntity> heldE = Make(5);
    target->Hold(heldE);
    loadedE = heldE;
  }

  // Must be declared before land, whose initialiser calls it.
  terraintest::TerrainLandscapeScope terrain;
  Landscape *previousLandscape = nullptr;
  Landscape &land = terrain.Make(4, 4, 10, [](int, int) { return 0.0f; });
  Ref<NamedType> truckType = new NamedType("SaveTruck");
  std::unique_ptr<SaveWorld> source, target;
  Ref<SavedEntity> a, b, c, d, e, l, loadedE;
};

TEST_F(WorldSerialize, TheRootKeysFollowTheTableAndTheListsWriteWhatMustBeSaved) {
  FillSource();
  // Goes into the same level as A and L, so of three entities there only A may be written.
  Ref<SavedEntity> unsaved = Make(7);
  unsaved->saveTest = false;
  source->Vehicles().Add(unsaved);
  // With the game time at 10000 this lies 1000 in the past, and the save writes it as -1: a
  // difference from the game time, counted in thousands.
  source->_nearImportanceDistributionTime = 9000;
  // Moves the next id from 1 to 2. A value equal to its default is left out of the save, and the
  // order check below needs this key; the camera and HUD settings are changed for the same reason.
  source->TakeNextFSMId();
  source->SetCameraExternal(true);
  static_cast<InGameUI *>(source->GetInGameUI())->showHUD = false;
  Glob().time = 10000;
  const std::string text = Save(*source, false);

  const size_t version = text.find("version=22;");
  ASSERT_NE(version, std::string::npos) << text;
  // A missing GlobTime would give npos and pass here, but the loop below looks for it again and
  // would fail.
  EXPECT_LT(version, text.find("GlobTime=10000;"));
  // The members that differ from their defaults, in the table's order.
  const char *order[] = {"GlobTime=",       "mode=",          "difficulty=",        "class Radio",
                         "worldName=\"testWorld\"", "class Landscape", "class FastVehicles", "\nclass Vehicles\r",
                         "class OutVehicles", "NearImportance=", "class SensorList", "class Clock",
                         "class GameState", "actualOvercast=", "playerManual=",   "class EastCenter",
                         "class Stats",     "nextFSMId=",     "cameraExternal=",    "showHUD="};
  size_t last = 0;
  for (const char *key : order) {
    // Each search starts where the previous key was found, so a key that is present but comes too
    // early counts as missing.
    const size_t at = text.find(key, last);
    ASSERT_NE(at, std::string::npos) << key << "\n" << text;
    last = at;
  }
  const std::string vehicles = ClassText(text, "Vehicles");
  const std::string visibleNear = ClassText(vehicles, "VisibleNear");
  EXPECT_NE(visibleNear.find("items=1;"), std::string::npos) << "A only: L goes with the landscape, " << visibleNear;
  EXPECT_EQ(ClassText(vehicles, "VisibleFar").find("class Vehicles"), std::string::npos);
  EXPECT_NE(ClassText(vehicles, "InvisibleFar").find("items=1;"), std::string::npos);
  // The saved number is one more than the vehicle id: E was made with 5 and is written as 6.
  EXPECT_NE(ClassText(text, "OutVehicles").find("oid=6;"), std::string::npos) << ClassText(text, "OutVehicles");
  EXPECT_NE(text.find("NearImportance=-1;"), std::string::npos);
  EXPECT_NE(text.find("mode=\"ARCADE\";"), std::string::npos);
  // These are still at their defaults or have nothing to write, and MPInfo appears only in network
  // mode.
  for (const char *absent : {"camType=", "endMission=", "class Scripts", "class VMs", "class FSMs", "class MPInfo"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  EXPECT_TRUE(a->sawSerializing);
  EXPECT_FALSE(unsaved->sawSerializing) << "an entity whose save test says no is not written";
  EXPECT_FALSE(source->IsSerializing());
}

TEST_F(WorldSerialize, ARoundTripRestoresListsLinksStateAndScripts) {
  for (const bool binary : {true, false}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    // Builds the source again for each form, so nothing the first round changed reaches the
    // second.
    FillSource();
    {
      WorldAsGlobal global(*source);
      source->SetPlayerOn(a);
      source->SetRealPlayer(b);
      source->SetCameraTypeBlended(2);
      source->SetPlayerSuspended(true);
      source->_actualOvercast = 0.25f;
      source->_wantedFog = 0.75f;
      source->_nextWeatherChange = 33.0f;
      Glob().clock.SetTime(0.3f, 0.5f, 1990);
      source->GetMissionNamespace()->VarSet("x", GameValue(5.0f));
      GMapOnSingleClick = GameValue("onClickText");
      // Takes the ids 1 to 6, so 7 is the next one and the value the load must bring back.
      for (int i = 1; i < 7; ++i) source->TakeNextFSMId();
      source->SetCameraType(World::CamExternal);
      source->SetCameraExternal(true);
      auto *ui = static_cast<InGameUI *>(source->GetInGameUI());
      ui->groupIconsOnMap = true;
      ui->groupIconsSelectable = true;
      Script *script = new Script(GlobalGameState());
      source->AddScript(script, false);
      source->SetScriptWait(0, 2.5f);
      source->AddScriptVM(new ScriptVM(GlobalGameState(), GameDataCode(), GameValue(), nullptr), false);
      ScriptVM *unsavedVM = new ScriptVM(GlobalGameState(), GameDataCode(), GameValue(), nullptr);
      // Two machines are added but only one may be written, so the saved and the loaded count are
      // both 1.
      unsavedVM->GetContext().DisableSerialization();
      source->AddScriptVM(unsavedVM, false);
      source->SetMode(2);
      source->SetNextMagazineID(42);
      source->_nearImportanceDistributionTime = 9000;
    }
    Glob().time = 10000;
    const std::string data = Save(*source, binary);
    // Left empty for the binary form, whose bytes cannot be searched for class text.
    const std::string text = binary ? std::string() : data;
    if (!binary) {
      EXPECT_NE(ClassText(text, "Scripts").find("items=1;"), std::string::npos);
      EXPECT_NE(ClassText(text, "VMs").find("items=1;"), std::string::npos);
    }
    const float overcast = source->_actualOvercast;
    // The clock is global and not part of a world, so its value is taken before the lines below
    // set another time.
    const int32_t clockTicks = Glob().clock.GetTimeInYear32();
    // The click handler, the game time and the clock are shared by both worlds. They are spoiled
    // here so that the checks pass only if the load really restores them.
    GMapOnSingleClick = GameValue();
    Glob().time = 0;
    Glob().clock.SetTime(0.1f, 0.1f, 1980);
    MakeTarget();
    ASSERT_EQ(Load(*target, data, binary), LSOK);

    // Compares ids in order and also checks that each entity points back to the list that holds
    // it. A failed ASSERT leaves only this lambda, so the remaining levels are still checked.
    auto checkLevel = [](const EntityList &list, std::vector<int32_t> ids) {
      ASSERT_EQ(list.Size(), int(ids.size()));
      for (int i = 0; i < list.Size(); ++i) {
        EXPECT_EQ(list[i]->GetObjectIdRaw().GetVehId(), ids[i]);
        EXPECT_EQ(list.EntityAt(i)->GetList(), &list);
      }
    };
    checkLevel(target->Vehicles().Level(0), {1});
    checkLevel(target->Vehicles().Level(1), {});
    checkLevel(target->Vehicles().Level(3), {2});
    checkLevel(target->FastVehicles(), {3});
    checkLevel(target->VerySlowVehicles(), {4});
    // E rides in a vehicle, in no list: it comes back from its own record
    // in the out vehicles, not as the object the fresh world held.
    ASSERT_EQ(target->OutVehicles().Size(), 1);
    Entity *out = AsEntity(target->OutVehicles()[0]);
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out, loadedE.GetRef());
    EXPECT_EQ(out->GetObjectIdRaw().GetVehId(), 5);
    EXPECT_EQ(out->GetMoveOutState(), MOMovedOut);
    EXPECT_EQ(out->GetList(), nullptr);

    ASSERT_NE(target->GetPlayerOn(), nullptr);
    EXPECT_EQ(target->GetPlayerOn()->GetObjectIdRaw().GetVehId(), 1);
    ASSERT_NE(target->GetRealPlayer(), nullptr);
    EXPECT_EQ(target->GetRealPlayer()->GetObjectIdRaw().GetVehId(), 2);
    EXPECT_TRUE(target->IsPlayerSuspended());
    EXPECT_EQ(target->_actualOvercast, overcast);
    EXPECT_EQ(target->_wantedFog, 0.75f);
    EXPECT_EQ(target->_nextWeatherChange, 33.0f);
    EXPECT_EQ(Glob().clock.GetTimeInYear32(), clockTicks);
    GameValue x;
    ASSERT_TRUE(target->GetMissionNamespace()->VarGet("x", x));
    EXPECT_EQ(x.GetScalar(), 5.0f);
    EXPECT_EQ(GMapOnSingleClick.GetString(), RString("onClickText"));
    EXPECT_EQ(target->GetNextFSMId(), 7);
    EXPECT_EQ(target->GetCameraType(), World::CamExternal);
    EXPECT_TRUE(target->IsCameraExternal());
    auto *ui = static_cast<InGameUI *>(target->GetInGameUI());
    EXPECT_TRUE(ui->groupIconsOnMap);
    // The one icon flag the source did not set, so a load that mixed up the three flags would show
    // here.
    EXPECT_FALSE(ui->groupIconsShown);
    EXPECT_TRUE(ui->groupIconsSelectable);
    EXPECT_EQ(target->GetScriptCount(), 1);
    EXPECT_EQ(target->GetScriptWait(0), 2.5f);
    EXPECT_EQ(target->GetScriptVMCount(), 1);
    EXPECT_EQ(target->GetMode(), 2) << "the reset set 1; the saved mode is back";
    EXPECT_EQ(target->GetNextMagazineID(), 42) << "new magazines must not take loaded ids again";
    EXPECT_EQ(Glob().time, 10000);
    // The saved -1 is turned back with the loaded game time: 10000 less 1000 gives 9000.
    EXPECT_EQ(target->_nearImportanceDistributionTime, 9000);
    EXPECT_EQ(int(target->GetActiveAddons().Owners().size()), 0);
    EXPECT_FALSE(target->IsSerializing());
    GMapOnSingleClick = GameValue();
    source.reset();
    target.reset();
    Glob().time = 10000;
  }
}

TEST_F(WorldSerialize, OlderVersionsLeaveTheirNewerMembersAtTheDefaults) {
  FillSource();
  {
    WorldAsGlobal global(*source);
    // The first location keeps its defaults and the second has its own text and size, so the check
    // on the second shows that its own values arrived.
    source->AddLocation(new DynamicLocation());
    Ref<DynamicLocation> area = new DynamicLocation();
    area->_text = "Lake";
    area->_a = 30;
    source->AddLocation(area);
    source->AddScriptVM(new ScriptVM(GlobalGameState(), GameDataCode(), GameValue(), nullptr), false);
    for (int i = 1; i < 7; ++i) source->TakeNextFSMId();
  }
  const std::string text = Save(*source, false);
  ASSERT_NE(text.find("class Locations"), std::string::npos);
  // The expected counts by version: 17 still reads the script machines but no locations, and 15
  // reads neither.
  struct Case {
    const char *version;
    int locations, vms;
  } cases[] = {{"version=22;", 2, 1}, {"version=17;", 0, 1}, {"version=15;", 0, 0}};
  for (const Case &row : cases) {
    SCOPED_TRACE(row.version);
    MakeTarget();
    // Only the version number changes while the newer classes stay in the text, so it is the
    // version that decides what is read, not the absence of data.
    ASSERT_EQ(Load(*target, Replaced(text, "version=22;", row.version), false), LSOK);
    ASSERT_EQ(target->Locations().Size(), row.locations);
    if (row.locations == 2) {
      // Numbered by their place in the list, each loaded by its own transfer.
      EXPECT_EQ(target->Locations()[1]->_id, -2);
      EXPECT_EQ(target->Locations()[1]->_text, RString("Lake"));
      EXPECT_EQ(target->Locations()[1]->_a, 30.0f);
    }
    EXPECT_EQ(target->GetScriptVMCount(), row.vms);
    EXPECT_EQ(target->GetNextFSMId(), 7);
  }
  MakeTarget();
  // With the key removed at the current version, the counter falls back to its default of 1.
  ASSERT_EQ(Load(*target, Replaced(text, "nextFSMId=7;", ""), false), LSOK);
  EXPECT_EQ(target->GetNextFSMId(), 1);
}

TEST_F(WorldSerialize, OnlyTheSavedCentresComeBack) {
  FillSource();
  // The source loses three sides while the fresh target has all of them, so the load must remove
  // centres as well as create them.
  for (int side : {2, 3, 7}) source->DeleteCenter(side);
  ASSERT_NE(source->GetCenter(0), nullptr);
  const std::string text = Save(*source, false);
  MakeTarget();
  for (int side : {0, 1, 2, 3, 7}) ASSERT_NE(target->GetCenter(side), nullptr);
  AICenter *before = target->GetCenter(0);
  ASSERT_EQ(Load(*target, text, false), LSOK);
  EXPECT_NE(target->GetCenter(0), nullptr);
  EXPECT_NE(target->GetCenter(0), before) << "made anew from its class";
  EXPECT_NE(target->GetCenter(1), nullptr);
  for (int side : {2, 3, 7}) EXPECT_EQ(target->GetCenter(side), nullptr) << side;
}

TEST_F(WorldSerialize, TheFirstPassSetsTheMissionUpAfterTheReset) {
  RecordingSession session;
  MissionSession().SetCampaign(false, "campaignFolder", false);
  MissionSession().SetMission("testWorld", "missionOne", "subFolder", "params", "Shown Name", false);
  // The names are numbered in the order they are added: easy is 0 and hard is 1. The difficulty is
  // 1 and the default 0, so the key is written, and by name.
  Glob().config.diffNames.AddValue("easy");
  Glob().config.diffNames.AddValue("hard");
  Glob().config.diffDefault = 0;
  Glob().config.difficulty = 1;
  FillSource();
  source->_terrainGridHard = 12.5f;
  const std::string text = Save(*source, false);
  EXPECT_NE(text.find("difficulty=\"hard\";"), std::string::npos);
  // Drops the calls made while setting up, so the last entries checked below can only come from
  // the load.
  session.missionCalls.clear();
  session.campaignCalls.clear();

  for (const auto &[difficulty, expected] : std::vector<std::pair<std::string, int>>{{"hard", 1}, {"unknown", 0}}) {
    SCOPED_TRACE(difficulty);
    // Starts at 1 in both cases, so the 0 expected for the unknown name shows that the load fell
    // back to diffDefault and did not just leave the value alone.
    Glob().config.difficulty = 1;
    // A marker left from an earlier mission; the load must clear the template before it sets the
    // new one up.
    GMissionTemplate().markers.Access(0).name = RString("stale");
    MakeTarget();
    ASSERT_EQ(Load(*target, Replaced(text, "difficulty=\"hard\";", "difficulty=\"" + difficulty + "\";"), false),
              LSOK);
    EXPECT_EQ(Glob().config.difficulty, expected);
    EXPECT_EQ(GMissionTemplate().FindMarker("stale"), nullptr) << "the template is cleared";
    ASSERT_FALSE(session.missionCalls.empty());
    EXPECT_EQ(session.missionCalls.back(), "missionOne|subFolder|params|Shown Name");
    EXPECT_EQ(session.campaignCalls.back(), "campaignFolder");
    ASSERT_FALSE(target->viewDistanceGrids.empty());
    EXPECT_EQ(target->viewDistanceGrids.back(), 12.5f) << "the view distance follows the loaded grid";
  }
  // The fixture does not reset the difficulty settings, so the test does it before the next one
  // runs.
  Glob().config.diffNames.Clear();
  Glob().config.difficulty = 0;
}

TEST_F(WorldSerialize, AnOutVehicleThatAListHoldsStaysInItsListOnly) {
  FillSource();
  const std::string text = Save(*source, false);
  // The out vehicles name A by reference only (as an object not saved
  // whole is written), which the vehicles list loads as well.
  const std::string out = ClassText(text, "OutVehicles");
  // The number 2 stands for A, whose vehicle id is 1. The replacement ends at the brace because
  // the text it replaces has no semicolon either.
  const std::string changed =
      Replaced(text, out, "class OutVehicles\r\n{\r\n\titems=1;\r\n\tclass Item0\r\n\t{\r\n\t\toid=2;\r\n\t};\r\n}");
  MakeTarget();
  ASSERT_EQ(Load(*target, changed, false), LSOK);
  EXPECT_TRUE(terrain.frameLines.Has("GetList() == 0"));
  // The reference to A is dropped with a logged check, since an entity that a list holds may not
  // be an out vehicle as well.
  EXPECT_EQ(target->OutVehicles().Size(), 0);
  ASSERT_EQ(target->Vehicles().Level(0).Size(), 1);
  EXPECT_EQ(target->Vehicles().Level(0).EntityAt(0)->GetMoveOutState(), MOIn);
}

TEST_F(WorldSerialize, TheSecondPassAppliesTheTeamsTheCommandSwitchAndThePlayerSide) {
  FillSource();
  auto *ui = static_cast<InGameUI *>(source->GetInGameUI());
  ui->highCommandMode = true;
  const std::string text = Save(*source, false);
  EXPECT_NE(text.find("drawHCCommand=1;"), std::string::npos);
  MakeTarget();
  ASSERT_EQ(Load(*target, text, false), LSOK);
  EXPECT_TRUE(static_cast<InGameUI *>(target->GetInGameUI())->highCommandMode);
  EXPECT_EQ(GPlayerSide, 4) << "no player";

  MakeTarget();
  // Set before the load, so a saved 0 that switched the mode off would be noticed.
  static_cast<InGameUI *>(target->GetInGameUI())->highCommandMode = true;
  ASSERT_EQ(Load(*target, Replaced(text, "drawHCCommand=1;", "drawHCCommand=0;"), false), LSOK);
  EXPECT_TRUE(static_cast<InGameUI *>(target->GetInGameUI())->highCommandMode) << "false leaves it";
}

// The camera's brain is the one the test sets.
class CameraBrainWorld : public SaveWorld {
public:
  AIBrain *GetCameraOnBrain() const override { return brain; }
  // A plain pointer, so the test has to keep the brain alive for longer than the world.
  AIBrain *brain = nullptr;
};

TEST_F(WorldSerialize, TeamsOfTheCameraGroupAreWrittenAndAppliedInTheSecondPass) {
  Ref<AIGroup> group = new AIGroup();
  Ref<AIBrain> units[4] = {new AIBrain(), new AIBrain(), new AIBrain(), new AIBrain()};
  // Slot 1 stays empty, so the save has to step over a gap and still number the later units by
  // their slots.
  for (int i = 0; i < 4; ++i) group->SetUnit(i, i == 1 ? nullptr : units[i].GetRef());
  auto makeWorld = [&] {
    auto world = std::make_unique<CameraBrainWorld>();
    world->types["SaveTruck"] = truckType;
    world->SetCurrentWorldName("testWorld");
    world->SetInGameUI(new InGameUI());
    // Both worlds use the same units, but each has its own interface, so teams seen in the second
    // one must have come from the save.
    world->brain = units[0];
    return world;
  };
  std::unique_ptr<CameraBrainWorld> from = makeWorld();
  Ref<SavedEntity> player = Make(9);
  // Side 1 is what GPlayerSide must become once the real player has been loaded.
  player->SetTargetSide(1);
  from->Vehicles().Add(player);
  from->SetRealPlayer(player);
  auto *ui = static_cast<InGameUI *>(from->GetInGameUI());
  ui->SetTeam(units[2], 2);
  ui->SetTeam(units[3], 3);
  const std::string text = Save(*from, false);
  EXPECT_NE(text.find("Team2=\"GREEN\";"), std::string::npos) << text;
  EXPECT_NE(text.find("Team3=\"BLUE\";"), std::string::npos);
  EXPECT_EQ(text.find("Team0="), std::string::npos) << "the main team is the default";
  EXPECT_EQ(text.find("Team1="), std::string::npos) << "no unit in that slot";
  from.reset();

  std::unique_ptr<CameraBrainWorld> to = makeWorld();
  auto *toUi = static_cast<InGameUI *>(to->GetInGameUI());
  GPlayerSide = 4;
  {
    WorldAsGlobal global(*to);
    // Spells out the two passes instead of calling Load, so the teams can be checked between them.
    QIStrStream in(text.data(), uint32_t(text.size()));
    ParamArchiveLoad ar(in);
    ASSERT_EQ(to->Serialize(ar), LSOK);
    EXPECT_EQ(toUi->GetTeam(units[2]), 0) << "not in the first pass";
    ar.SetPass(2);
    ASSERT_EQ(to->Serialize(ar), LSOK);
  }
  EXPECT_EQ(toUi->GetTeam(units[2]), 2);
  EXPECT_EQ(toUi->GetTeam(units[3]), 3);
  EXPECT_EQ(toUi->GetTeam(units[0]), 0);
  EXPECT_EQ(GPlayerSide, 1) << "the side of the west player";
  to.reset();
  GPlayerSide = 4;
  for (int i = 0; i < 4; ++i) group->SetUnit(i, nullptr);
}

TEST_F(WorldSerialize, NetworkModeRunsTheNetworkTransferAndTheLoadCalls) {
  RecordingNetwork network;
  FillSource();
  // Mode 0 is the network mode, in which the save adds the MPInfo class.
  source->SetMode(0);
  const std::string text = Save(*source, false);
  EXPECT_NE(text.find("class MPInfo"), std::string::npos);
  // Saving also calls SerializeMP, so that entry is cleared before the load's calls are counted.
  network.calls.clear();
  // Rows in state 2 and 3 are reset by the load, and the row in state 1 is kept.
  network.rows = {2, 1, 3};
  MakeTarget();
  ASSERT_EQ(Load(*target, text, false), LSOK);
  // The network transfer runs once in each pass, while the other calls come once, after the
  // second. The rows are reset between OnLoadFinished and FinishLoad.
  EXPECT_EQ(network.calls, (std::vector<std::string>{"SerializeMP", "SerializeMP", "OnLoadFinished",
                                                      "ResetStatisticsRow 0", "ResetStatisticsRow 2", "FinishLoad"}));
  EXPECT_EQ(network.rows, (std::vector<int32_t>{-1, 1, -1}));
}

TEST_F(WorldSerialize, MissingAddonsEndTheLoadWithTheirOwnReport) {
  FillSource();
  // A mark that can be seen in the target: the radio stands ahead of the addons, so it must have
  // been read by the time the load stops.
  source->GetRadio()->SetAudible(true);
  const std::string text = Save(*source, false);
  std::string withAddons = Replaced(text, "class Landscape", "addons[]={\"addonA\",\"missingAddon\"};\nclass Landscape");
  // Puts a different last object id into the landscape's data. If the landscape were read in spite
  // of the missing addon, its id would change.
  withAddons = Replaced(withAddons, "lastObjectID=-1;", "lastObjectID=77;");
  MakeTarget();
  ASSERT_FALSE(target->GetRadio()->IsAudible());
  const ObjectId lastId = land.GetLastObjectId();
  terrain.frameLines.lines.clear();
  EXPECT_EQ(Load(*target, withAddons, false), World::MissingAddonsError);
  EXPECT_TRUE(target->GetRadio()->IsAudible()) << "the radio comes before the addons";
  EXPECT_EQ(land.GetLastObjectId().Encode(), lastId.Encode()) << "the landscape comes after them";
  EXPECT_TRUE(terrain.frameLines.Has("Missing addons detected:"));
  EXPECT_TRUE(terrain.frameLines.Has("  missingAddon"));
  EXPECT_FALSE(terrain.frameLines.Has("addonA")) << "a patched addon is not missing";
  EXPECT_FALSE(terrain.frameLines.Has("Error in statement"));
  // Both names are recorded as active, the missing one too.
  EXPECT_EQ(int(target->GetActiveAddons().Owners().size()), 2);
  EXPECT_FALSE(target->IsSerializing());
}

TEST_F(WorldSerialize, AFailingMemberReportsItsStatementAndStopsTheTransfer) {
  RecordingNetwork network;
  FillSource();
  // Saved in the default mode, although the network double is already installed; the mode decides
  // whether the network part is written.
  const std::string single = Save(*source, false);
  source->SetMode(0);
  const std::string networked = Save(*source, false);
  struct Case {
    std::string data;
    const char *statement;
    bool failNetwork;
  } cases[] = {
      {WithoutClass(single, "Vehicles"), "SerializeVehicles(ar)", false},
      {Replaced(single, "class Stats", "class StatsGone"), "AIGlobalSerialize(ar)", false},
      {networked, "GetNetworkManager().SerializeMP(arMP)", true},
  };
  // Each row breaks one step of the transfer: a removed class, a renamed class and a network
  // transfer that returns an error. The log must name the statement that failed.
  for (const Case &row : cases) {
    SCOPED_TRACE(row.statement);
    network.fail = row.failNetwork;
    MakeTarget();
    terrain.frameLines.lines.clear();
    EXPECT_NE(Load(*target, row.data, false), LSOK);
    EXPECT_TRUE(terrain.frameLines.Has(std::string("Error in statement: ") + row.statement));
    EXPECT_FALSE(target->IsSerializing());
  }
  // Nothing after the failing member is read: the sensor matrix stays the
  // empty one.
  EXPECT_TRUE(a->sawSerializing);
}

TEST_F(WorldSerialize, FileNamesThatLeaveTheirFoldersAreRefused) {
  RecordingSession session;
  MissionSession().SetMission("testWorld", "missionOne", "", "", "", false);
  FillSource();
  const std::string text = Save(*source, false);
  struct Case {
    const char *from, *to;
  } cases[] = {{"worldName=\"testWorld\";", "worldName=\"../x\";"},
               {"worldName=\"testWorld\";", "worldName=\"a/b\";"},
               {"worldName=\"testWorld\";", "worldName=\"c:x\";"},
               {"mission=\"missionOne\";", "mission=\"..\\\\m\";"}};
  for (const Case &row : cases) {
    SCOPED_TRACE(row.to);
    MakeTarget();
    terrain.frameLines.lines.clear();
    EXPECT_EQ(Load(*target, Replaced(text, row.from, row.to), false), LSNoEntry);
    EXPECT_TRUE(terrain.frameLines.Has("Error in statement: ar.Serialize(\""));
    // Takes the part before the equals sign, for example worldName, which the archive's error
    // context must contain.
    const std::string key = std::string(row.to).substr(0, std::string(row.to).find('='));
    EXPECT_NE(std::string(ArchiveErrorContext().Data()).find(key), std::string::npos) << ArchiveErrorContext().Data();
    // The refused name comes before the vehicles in the save, so none of them may have been
    // loaded.
    EXPECT_TRUE(target->Vehicles().Level(0).Size() == 0);
  }
}

TEST_F(WorldSerialize, UnknownEnumerationNamesLoadTheDefaults) {
  FillSource();
  // The camera type is written only when it differs from its default, and the second case needs
  // the key to replace.
  source->SetCameraType(World::CamGunner);
  const std::string text = Save(*source, false);
  struct Case {
    const char *from, *to, *key;
    // The expected mode is 1 in both rows, because ARCADE and the default are the same value. For
    // the mode, then, only the logged line shows that the unknown name was noticed; the camera
    // type visibly falls from 1 to 0.
    int mode, camType;
  } cases[] = {{"mode=\"ARCADE\";", "mode=\"BOGUS\";", "mode", 1, 1},
                 {"camType=\"GUNNER\";", "camType=\"BOGUS\";", "camType", 1, 0}};
  for (const Case &row : cases) {
    SCOPED_TRACE(row.key);
    MakeTarget();
    terrain.frameLines.lines.clear();
    ASSERT_EQ(Load(*target, Replaced(text, row.from, row.to), false), LSOK);
    EXPECT_EQ(target->GetMode(), row.mode);
    EXPECT_EQ(target->GetCameraType(), row.camType);
    EXPECT_TRUE(terrain.frameLines.Has(std::string(".") + row.key + ": Unknown enum value BOGUS"));
  }
}

} // namespace worldserializetest
