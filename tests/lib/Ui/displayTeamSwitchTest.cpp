// The team-switch display (frame rules, the list of units, buttons, the
// remembered offset) and the switch itself.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Es/Platform/files.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/scriptHandlers.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/worldLineScript.hpp"
#include "tests/lib/Engine/textFakes.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Ui/sessionDisplaysFixture.hpp"

namespace {

// A person type made from an empty config entry. The scope is set by hand and IsAbstract answers
// false, so persons of this type can be created without a config class.
class TeamSwitchPersonType : public EntityAIType {
public:
  TeamSwitchPersonType() : EntityAIType(ParamEntryPtr()) { _scope = 1; }
  bool IsAbstract() const override { return false; }
};

// The session's switchable units and the switch requests.
class SwitchNetwork : public uitest::LobbyNetwork {
public:
  // Hands out the scripted units and remembers the question. The method is const, which is why
  // questions and asked are mutable.
  void GetSwitchableUnits(AutoArray<Person *> &units, const Person *player) const override {
    ++questions;
    asked = player;
    for (Person *unit : switchable) units.Add(unit);
  }
  // Only notes the request and switches nobody, so a test can check that the world stays as it was
  // until the session answers.
  void AskForTeamSwitch(Person *from, Person *to, EntityAI *killer, bool respawn) override {
    requests.push_back({from, to, killer, respawn});
  }
  struct Request {
    Person *from, *to;
    EntityAI *killer;
    bool respawn;
  };
  // Plain pointers that own nothing; the fixture's references have to keep the persons alive as
  // long as they are listed here.
  std::vector<Person *> switchable;
  std::vector<Request> requests;
  mutable int questions = 0;
  mutable const Person *asked = nullptr;
};

// The small fixture, with one person who is also the only switchable unit. It serves the tests of
// how the display ends and when OK is enabled; the larger fixture further down has a whole group.
class TeamSwitchTest : public uitest::SessionDisplayTest {
protected:
  void SetUp() override {
    SessionDisplayTest::SetUp();
    Config(uitest::SessionDisplayClass(
        "RscDisplayTeamSwitch", 132,
        uitest::SessionListClass("Units", 101) +
            " class OK { type = 1; idc = 1; x = 0.1; y = 0.8; w = 0.2; h = 0.05; text = \"OK\"; };"));
    type = new TeamSwitchPersonType();
    person = new Person(nullptr, type, CreateObjectId{});
    // Creates the unit that acts as this person's brain. Person and unit refer to each other from
    // here on, so TearDown cuts the link with SetBrain(nullptr) before it releases them.
    unit = person->CreateUnit();
    // A forced display with nobody to switch to would end at once.
    scope.world.SwitchableUnits().Add(Ref<AIBrain>(unit.GetRef()));
    network.switchable = {person.GetRef()};
    GInput().ClearKeys();
  }
  void TearDown() override {
    (void)GInput().GetActionToDo(UATeamSwitch);
    // The world's references to the person and the unit are dropped before the objects are, so the
    // world isn't left holding units of a finished test.
    scope.world.SetRealPlayer(nullptr);
    scope.world.SwitchableUnits().Clear();
    person->SetBrain(nullptr);
    unit = nullptr;
    person = nullptr;
    type = nullptr;
    SessionDisplayTest::TearDown();
  }

  entitytest::WorldScope scope;
  SwitchNetwork network;
  Ref<TeamSwitchPersonType> type;
  Ref<Person> person;
  Ref<AIUnit> unit;
};

// A requested switch comes before the other rules of a frame. Server state 6 alone would end the
// display with 2, but while the real player's unit is in LifeDeadSwitching it stays open at -1.
// When the unit is alive again it ends with 1.
TEST_F(TeamSwitchTest, ARequestedSwitchWaitsWhileTheUnitIsSwitching) {
  Ref<DisplayTeamSwitch> display = new DisplayTeamSwitch(person, nullptr, true);
  display->SetSwitchRequested(true);
  scope.world.SetMode(World::GModeNetware);
  network.serverState = 6;  // would end the display with 2 without the request
  scope.world.SetRealPlayer(person);
  unit->SetLifeState(LifeDeadSwitching);
  display->OnSimulate(nullptr);
  EXPECT_EQ(display->GetExitCode(), -1) << "still switching";
  unit->SetLifeState(LifeAlive);
  display->OnSimulate(nullptr);
  EXPECT_EQ(display->GetExitCode(), 1);

  Ref<DisplayTeamSwitch> lost = new DisplayTeamSwitch(person, nullptr, true);
  lost->SetSwitchRequested(true);
  scope.world.SetRealPlayer(nullptr);
  // With no real player there is no unit to wait for, so the requested switch counts as finished
  // and the display ends with 1.
  lost->OnSimulate(nullptr);
  EXPECT_EQ(lost->GetExitCode(), 1) << "no real player";
}

TEST_F(TeamSwitchTest, TheKeyTheModeAndTheServerStateDecide) {
  // The key closes a display only when it is not a respawn one. In a network game a server state
  // below 7 closes both kinds, as 6 and 0 do here; in arcade mode the state is ignored. Closing by
  // either rule gives exit code 2, and -1 means the display is still open.
  const struct {
    bool respawn, key;
    int mode;
    int32_t serverState;
    int32_t exit;
  } cases[] = {
      {false, true, World::GModeArcade, 7, 2},  {true, true, World::GModeArcade, 7, -1},
      {false, false, World::GModeArcade, 6, -1}, {false, false, World::GModeNetware, 6, 2},
      {false, false, World::GModeNetware, 7, -1}, {true, true, World::GModeNetware, 7, -1},
      {true, false, World::GModeNetware, 0, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "respawn " << c.respawn << " key " << c.key << " mode " << c.mode
                                    << " state " << c.serverState);
    Ref<DisplayTeamSwitch> display = new DisplayTeamSwitch(person, nullptr, c.respawn);
    EXPECT_EQ(display->IsRespawn(), c.respawn);
    scope.world.SetMode(c.mode);
    network.serverState = c.serverState;
    (void)GInput().GetActionToDo(UATeamSwitch);
    // The line before uses up a press that an earlier case may have left, as a respawn display
    // ignores the key. Without that, a case with key set to false could still see one.
    if (c.key) GInput().FeedActionPress(UATeamSwitch);
    display->OnSimulate(nullptr);
    EXPECT_EQ(display->GetExitCode(), c.exit);
  }
}

TEST_F(TeamSwitchTest, OKIsEnabledOnlyForAUnitThatCanBeChosen) {
  Ref<DisplayTeamSwitch> display = new DisplayTeamSwitch(person);
  auto *list = dynamic_cast<CListBoxContainer *>(display->GetCtrl(DisplayTeamSwitch::IdcUnits));
  IControl *ok = display->GetCtrl(1);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(ok, nullptr);
  // Replaces the rows the display made with three whose values are known. The value -1 marks a row
  // that cannot be chosen, while 0 is an ordinary unit id and must enable OK just as 5 does.
  list->Clear();
  list->SetValue(list->AddString("Alpha"), 5);
  list->SetValue(list->AddString("Bravo"), -1);
  list->SetValue(list->AddString("Charlie"), 0);
  const struct {
    int row;
    // The steps go back and forth between rows that can and cannot be chosen, so the button has to
    // change at each step instead of merely keeping its state.
    bool enabled;
  } steps[] = {{1, false}, {0, true}, {1, false}, {2, true}};
  for (const auto &step : steps) {
    list->SetCurSel(step.row, true);
    EXPECT_EQ(ok->IsEnabled(), step.enabled) << "row " << step.row;
  }
  // OK was left enabled by row 2. Moving to row 1 without the event keeps it so, until
  // UpdateButtons is called and finds no row at all in the emptied list.
  list->SetCurSel(1, false);
  EXPECT_TRUE(ok->IsEnabled()) << "only a selection event updates the button";
  list->Clear();
  display->UpdateButtons();
  EXPECT_FALSE(ok->IsEnabled()) << "no row selected";
}

} // namespace

namespace {

// ---- the units, the switch and the offset ----

// A person that counts its respawn handling.
class RespawnCountingPerson : public Person {
public:
  // The base class gets an empty id and the vehicle id is set afterwards. The ids must differ
  // between persons because the list stores the encoded id as the row's value.
  RespawnCountingPerson(EntityAIType *type, int32_t id) : Person(nullptr, type, CreateObjectId{}) {
    SetObjectId(ObjectId::Vehicle(id));
  }
  // Counts the call and keeps the killer without running the respawn of the base class, so the
  // person stays as the test made it.
  void ProcessRespawn(EntityAI *killer) override {
    ++respawns;
    respawnKiller = killer;
  }
  int respawns = 0;
  EntityAI *respawnKiller = nullptr;
};

// A vehicle type with a picture of its own.
class PicturedVehicleType : public EntityAIType {
public:
  // The picture is asked for in the constructor, so the engine's texture bank must already know
  // car.paa when a type of this kind is created.
  PicturedVehicleType() : EntityAIType(ParamEntryPtr()) {
    _scope = 1;
    _picture = GlobLoadTexture("car.paa");
  }
  bool IsAbstract() const override { return false; }
};

// Five persons in one western group, listed as switchable in the order own, a, b, c, d. The player
// is own; a is healthy, b dead, c unconscious and sitting in the car, d asleep. The ids 1 to 5
// follow the same order.
class TeamSwitchUnitsTest : public uitest::SessionDisplayTest {
protected:
  void SetUp() override {
    SessionDisplayTest::SetUp();
    // Scripts are looked up in a scripts folder below the current one, so the current folder is
    // moved to a temporary directory for the test and set back in TearDown.
    previousFolder = Platform::CurrentFolder();
    ASSERT_TRUE(Platform::SetCurrentFolder(work.Path().string()));
    Configure("");
    // The textures are registered under lower-case names with their extension, before the vehicle
    // type and the displays ask for them.
    for (const char *name : {"ui\\noweapons.paa", "ui\\defaultweapons.paa", "car.paa"})
      engine.textBank.textures[name] = new texttest::FakeTexture(name, 16, 16);
    type = new TeamSwitchPersonType();
    vehicleType = new PicturedVehicleType();
    scope.world.SetMode(World::GModeArcade);
    center = new AICenter(TWest);
    group = new AIGroup(true);
    ASSERT_TRUE(center->AddGroup(group));
    own = NewUnit(1);
    a = NewUnit(2);
    b = NewUnit(3);
    c = NewUnit(4);
    d = NewUnit(5);
    UnitOf(b)->SetLifeState(LifeDead);
    UnitOf(c)->SetLifeState(LifeUnconscious);
    UnitOf(d)->SetLifeState(LifeAsleep);
    car = new EntityAI(nullptr, vehicleType, CreateObjectId{9, ObjectId::Vehicle(9)});
    UnitOf(c)->SetInVehicle(car);
    for (Person *person : {own.GetRef(), a.GetRef(), b.GetRef(), c.GetRef(), d.GetRef()})
      scope.world.SwitchableUnits().Add(Ref<AIBrain>(person->GetBrain()));
    scope.world.SetRealPlayer(own);
  }
  // Undoes the links from the outside in: first the world's references, then each unit's place in
  // the group, then the link between person and unit. The group and the center are released last.
  // The saved handler is global and is emptied so it can't run in a later test.
  void TearDown() override {
    scope.world.SetRealPlayer(nullptr);
    scope.world.SetPlayerOn(nullptr);
    scope.world.SwitchCameraTo(nullptr, World::CamInternal, false);
    scope.world.SwitchableUnits().Clear();
    for (auto &person : persons) {
      // The unit is reached through its person, so it has to leave the group before
      // SetBrain(nullptr) takes that way away.
      if (AIBrain *brain = person->GetBrain()) group->RemoveUnit(brain);
      person->SetBrain(nullptr);
    }
    persons.clear();
    own = a = b = c = d = nullptr;
    car = nullptr;
    group = nullptr;
    center = nullptr;
    *FindSavedScriptHandler("OnTeamSwitch") = GameValue();
    (void)Platform::SetCurrentFolder(previousFolder);
    SessionDisplayTest::TearDown();
  }
  // The display's resource, the group pictures and the extra entries.
  void Configure(const std::string &extra) {
    // Writes the basic classes together with the extra entries, so a test that calls this again
    // with its own config keeps the display and the pictures. The entry "noWeapons" lacks the
    // extension and has a capital letter on purpose, to show that the name is normalised to
    // ui\noweapons.paa.
    Config(uitest::SessionDisplayClass(
               "RscDisplayTeamSwitch", 132,
               uitest::SessionListClass("Units", 101) +
                   " class OK { type = 1; idc = 1; x = 0.1; y = 0.8; w = 0.2; h = 0.05; text = \"OK\"; };"
                   " class Cancel { type = 1; idc = 2; x = 0.4; y = 0.8; w = 0.2; h = 0.05; text = \"Cancel\"; };") +
           "class CfgInGameUI { class GroupInfo { imageNoWeapons = \"ui\\noWeapons\";"
           " imageDefaultWeapons = \"ui\\defaultWeapons.paa\"; }; };\n" +
           extra);
  }
  // Makes a person with a unit in the group and keeps a reference in persons for TearDown. The
  // unit isn't switchable yet; SetUp adds it to the world's list separately.
  Ref<RespawnCountingPerson> NewUnit(int32_t id) {
    Ref<RespawnCountingPerson> person = new RespawnCountingPerson(type, id);
    AIUnit *unit = person->CreateUnit();
    group->AddUnit(unit);
    persons.push_back(person);
    return person;
  }
  static AIUnit *UnitOf(Person *person) { return dynamic_cast<AIUnit *>(person->GetBrain()); }
  static CListBoxContainer *List(DisplayTeamSwitch &display) {
    return dynamic_cast<CListBoxContainer *>(display.GetCtrl(DisplayTeamSwitch::IdcUnits));
  }
  static std::vector<int32_t> Values(DisplayTeamSwitch &display) {
    std::vector<int32_t> values;
    CListBoxContainer *list = List(display);
    for (int i = 0; list && i < list->GetItems().Size(); ++i) values.push_back(list->GetValue(i));
    return values;
  }
  // The same encoding the display stores as a row's value, so rows can be compared with persons
  // directly.
  static int32_t Id(Person *person) { return person->GetObjectIdRaw().Encode(); }

  testsupport::TempDir work;
  std::string previousFolder;
  entitytest::WorldScope scope;
  SwitchNetwork network;
  Ref<TeamSwitchPersonType> type;
  Ref<PicturedVehicleType> vehicleType;
  Ref<AICenter> center;
  Ref<AIGroup> group;
  std::vector<Ref<RespawnCountingPerson>> persons;
  Ref<RespawnCountingPerson> own, a, b, c, d;
  Ref<EntityAI> car;
};

TEST_F(TeamSwitchUnitsTest, TheRowsAreTheSwitchableUnitsWithTheirPictures) {
  // The display is created in a block of its own, so the counter can be checked while it exists
  // and again after it has been destroyed.
  const int before = GTeamSwitchDisplayCount;
  {
    Ref<DisplayTeamSwitch> display = new DisplayTeamSwitch(own);
    EXPECT_EQ(GTeamSwitchDisplayCount, before + 1);
    CListBoxContainer *list = List(*display);
    ASSERT_NE(list, nullptr);
    // The player's row carries OwnUnitValue instead of an id. Being unconscious or asleep does not
    // take c and d off the list; only the dead b is missing, which leaves four rows.
    EXPECT_EQ(Values(*display), (std::vector<int32_t>{DisplayTeamSwitch::OwnUnitValue, Id(a), Id(c), Id(d)}))
        << "the dead unit is left out";
    EXPECT_EQ(list->GetCurSel(), 1) << "the row after the player's own";
    ASSERT_NE(display->GetNoWeaponsPicture(), nullptr);
    ASSERT_NE(display->GetDefaultWeaponsPicture(), nullptr);
    EXPECT_STREQ(display->GetNoWeaponsPicture()->GetName().Data(), "ui\\noweapons.paa") << "normalised";
    EXPECT_EQ(list->GetPicture(1), display->GetNoWeaponsPicture()) << "A carries no weapon";
    EXPECT_EQ(list->GetPicture(2), vehicleType->GetPicture()) << "C sits in the car";
    EXPECT_EQ(list->GetPicture(3), display->GetNoWeaponsPicture());
    EXPECT_TRUE(display->GetCtrl(1)->IsEnabled());
    EXPECT_TRUE(display->GetCtrl(2)->IsEnabled());

    // A selected unit stays selected after a refresh; so does the scroll.
    list->SetCurSel(2, true);
    list->SetTopRow(1);
    display->UpdateUnits();
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_EQ(list->GetValue(list->GetCurSel()), Id(c));
    // Once the switch was asked for, drawing no longer refreshes.
    UnitOf(a)->SetLifeState(LifeDead);
    // Unit a has just died, yet drawing keeps the four old rows while a switch is requested. With
    // the request withdrawn, the next draw refreshes the list and a's row is gone.
    display->SetSwitchRequested(true);
    display->OnDraw(nullptr, 1);
    EXPECT_EQ(Values(*display).size(), 4u);
    display->SetSwitchRequested(false);
    display->OnDraw(nullptr, 1);
    EXPECT_EQ(Values(*display), (std::vector<int32_t>{DisplayTeamSwitch::OwnUnitValue, Id(c), Id(d)}));
  }
  EXPECT_EQ(GTeamSwitchDisplayCount, before);
}

TEST_F(TeamSwitchUnitsTest, AWeaponWithoutItsOwnPictureShowsTheDefaultWeaponsPicture) {
  Configure("class CfgWeapons { class SwitchRifle { scope = 2; type = 1; uiPicture = \"\"; muzzles[] = {}; };"
            " class SwitchPistol { scope = 2; type = 2; uiPicture = \"car.paa\"; muzzles[] = {}; }; };\n");
  struct Case {
    const char *weapon;
    bool ownPicture;
  } cases[] = {{"SwitchRifle", false}, {"SwitchPistol", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.weapon);
    Ref<WeaponType> weapon = new WeaponType(RString(c.weapon));
    weapon->Load(c.weapon);
    // The weapon is given before the display is built, since the pictures are chosen when the rows
    // are made. It is taken away again at the end of the loop, so that the second case meets one
    // weapon only.
    ASSERT_GE(a->AddWeapon(weapon, nullptr), 0);
    Ref<DisplayTeamSwitch> display = new DisplayTeamSwitch(own);
    ASSERT_EQ(Values(*display)[1], Id(a));
    // SwitchRifle has an empty uiPicture and falls back to the default weapons picture;
    // SwitchPistol shows its own. Neither may show the picture for carrying no weapon.
    Texture *expected = c.ownPicture ? weapon->GetUIPicture() : display->GetDefaultWeaponsPicture();
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(List(*display)->GetPicture(1), expected);
    EXPECT_NE(List(*display)->GetPicture(1), display->GetNoWeaponsPicture());
    a->GetWeaponsState().RemoveWeapon(a.GetRef(), weapon, false);
  }
}

TEST_F(TeamSwitchUnitsTest, InANetworkGameTheRowsComeFromTheSession) {
  scope.world.SetMode(World::GModeNetware);
  network.serverState = 7;
  // The session's answer replaces the world's list: own, c and d are missing from the rows
  // although the world lists them. The dead b is filtered out here as well, which leaves a alone.
  network.switchable = {a.GetRef(), b.GetRef()};
  Ref<DisplayTeamSwitch> display = new DisplayTeamSwitch(own);
  EXPECT_EQ(Values(*display), (std::vector<int32_t>{Id(a)}));
  EXPECT_EQ(network.asked, own.GetRef());

  // A person without a brain has no candidates at all.
  Ref<RespawnCountingPerson> lone = new RespawnCountingPerson(type, 20);
  // The counter is set back so that 0 proves the session wasn't asked at all for a person without
  // a brain. No CreateUnit was called for this person.
  network.questions = 0;
  Ref<DisplayTeamSwitch> empty = new DisplayTeamSwitch(lone);
  EXPECT_TRUE(Values(*empty).empty());
  EXPECT_EQ(network.questions, 0);
  EXPECT_EQ(List(*empty)->GetCurSel(), -1) << "no rows, no selection";
  EXPECT_FALSE(empty->GetCtrl(1)->IsEnabled());
}

TEST_F(TeamSwitchUnitsTest, OKSwitchesToTheSelectedUnitWhileItIsSwitchable) {
  Ref<DisplayTeamSwitch> display = new DisplayTeamSwitch(own);
  CListBoxContainer *list = List(*display);
  list->SetCurSel(0, true);
  display->OnButtonClicked(1);
  EXPECT_FALSE(display->IsSwitchRequested()) << "the player's own row";
  EXPECT_EQ(scope.world.GetRealPlayer(), own.GetRef());

  list->SetCurSel(1, true);
  // The row for a was made while a was alive. OK checks the unit again at the moment of the click,
  // so no switch is requested and the player stays own, though the display closes with 1.
  UnitOf(a)->SetLifeState(LifeDead);
  display->OnButtonClicked(1);
  EXPECT_FALSE(display->IsSwitchRequested()) << "A died after the refresh";
  EXPECT_EQ(scope.world.GetRealPlayer(), own.GetRef());
  EXPECT_EQ(display->GetExitCode(), 1) << "OK still closes a display that is not forced";

  UnitOf(a)->SetLifeState(LifeAlive);
  // The earlier display has already ended with 1, so a new one is needed to see the switch itself.
  Ref<DisplayTeamSwitch> again = new DisplayTeamSwitch(own);
  List(*again)->SetCurSel(1, true);
  again->OnButtonClicked(1);
  EXPECT_TRUE(again->IsSwitchRequested());
  EXPECT_EQ(scope.world.GetRealPlayer(), a.GetRef());
  EXPECT_EQ(again->GetExitCode(), 1);

  // A forced display is closed by neither button.
  Ref<DisplayTeamSwitch> forced = new DisplayTeamSwitch(a, nullptr, true);
  EXPECT_FALSE(forced->GetCtrl(2)->IsEnabled());
  forced->OnButtonClicked(2);
  // Row 0 is own, who can be chosen now that the player is a. Even so OK does not end a forced
  // display by itself; such a display ends from OnSimulate once a requested switch is over.
  List(*forced)->SetCurSel(0, true);
  forced->OnButtonClicked(1);
  EXPECT_EQ(forced->GetExitCode(), -1);
}

// The list is empty when the display is built and stays so for both draws. The respawn must still
// be handled once only, with the killer passed on, and the forced display ends with 2.
TEST_F(TeamSwitchUnitsTest, ForcedWithNobodyToSwitchToTheRespawnRunsOnce) {
  scope.world.SwitchableUnits().Clear();
  Ref<EntityAI> killer = new EntityAI(nullptr, vehicleType, CreateObjectId{30, ObjectId::Vehicle(30)});
  Ref<DisplayTeamSwitch> display = new DisplayTeamSwitch(own, killer, true);
  display->OnDraw(nullptr, 1);
  display->OnDraw(nullptr, 1);
  EXPECT_EQ(own->respawns, 1);
  EXPECT_EQ(own->respawnKiller, killer.GetRef());
  EXPECT_EQ(display->GetExitCode(), 2);

  Ref<DisplayTeamSwitch> free = new DisplayTeamSwitch(own, killer, false);
  EXPECT_EQ(own->respawns, 1) << "only a forced display respawns";
  EXPECT_EQ(free->GetExitCode(), -1);
}

TEST_F(TeamSwitchUnitsTest, InANetworkGameTheSwitchIsOnlyAskedFor) {
  scope.world.SetMode(World::GModeNetware);
  scope.world._endMission = 1;
  // The arguments are the new unit first and then the one being left. The session gets them the
  // other way round, as from and to. Nothing else may change yet: a pending end of 1, which a
  // single-player switch would clear, is still there.
  PerformTeamSwitch(a, own, car, true);
  ASSERT_EQ(network.requests.size(), 1u);
  EXPECT_EQ(network.requests[0].from, own.GetRef());
  EXPECT_EQ(network.requests[0].to, a.GetRef());
  EXPECT_EQ(network.requests[0].killer, car.GetRef());
  EXPECT_TRUE(network.requests[0].respawn);
  EXPECT_EQ(scope.world.GetRealPlayer(), own.GetRef());
  EXPECT_EQ(scope.world._endMission, 1);
  EXPECT_FALSE(scope.world.IsTeamSwitched());
}

TEST_F(TeamSwitchUnitsTest, ASinglePlayerSwitchHandsThePlayerOver) {
  Ref<InGameUI> ui = new InGameUI();
  scope.world.SetInGameUI(ui);
  scope.world._enableEndDialog = true;
  const int resets = ui->GetTransientResets();
  // A camera script runs and effects and title layers are shown: the
  // switch ends and clears them all.
  work.Write("scripts/cam.zxs", "~100\n");
  GameDataNamespace *ns = scope.world.GetMissionNamespace();
  scope.world.StartScript(NewWorldLineScript(GlobalGameState(), "cam.zxs", GameValue(), ns, -1));
  ASSERT_NE(scope.world.GetPlayerScript(), nullptr);
  // This extra reference keeps the script object alive after the world lets go of it, so that the
  // test can still ask whether it was terminated.
  Ref<WorldLineScript> camera(scope.world.GetPlayerScript());
  scope.world.SetCameraEffect(new CameraEffect(nullptr));
  scope.world.SetTitleEffect(CreateTitleEffect(TitPlain, RString("title")).GetRef());
  // Layers 0 and 2 are set and the one between is left empty, so clearing has to go through the
  // layers and not stop at the first empty one.
  scope.world.SetCutEffect(0, CreateTitleEffect(TitBlackIn, RString("")).GetRef());
  scope.world.SetCutEffect(2, CreateTitleEffect(TitPlain, RString("layer")).GetRef());
  const struct {
    int before, after;
  } ends[] = {{1, 0}, {2, 2}, {0, 0}};
  for (const auto &end : ends) {
    scope.world._endMission = end.before;
    PerformTeamSwitch(c, own, nullptr, false);
    EXPECT_EQ(scope.world._endMission, end.after) << end.before;
  }
  EXPECT_EQ(scope.world.GetPlayerScript(), nullptr);
  EXPECT_TRUE(camera->IsTerminated()) << "the camera script was ended, not only let go";
  EXPECT_EQ(scope.world.GetCameraEffect(), nullptr);
  EXPECT_EQ(scope.world.GetTitleEffect(), nullptr);
  for (const Ref<TitleEffect> &layer : scope.world.CutEffects()) EXPECT_EQ(layer, nullptr);
  camera = nullptr;
  EXPECT_EQ(scope.world.GetCameraOn(), car.GetRef()) << "C sits in the car";
  EXPECT_EQ(scope.world.GetCameraType(), World::CamInternal);
  EXPECT_TRUE(scope.world.IsTeamSwitched());
  EXPECT_EQ(scope.world.GetRealPlayer(), c.GetRef());
  EXPECT_EQ(scope.world.GetPlayerOn(), c.GetRef());
  EXPECT_GT(ui->GetTransientResets(), resets);
  EXPECT_FALSE(scope.world._enableEndDialog);
  // The flag DATeamSwitch moves from one unit to the other: the new player's unit loses it and the
  // unit left behind gets it.
  EXPECT_EQ(UnitOf(c)->GetDisabledAI() & DATeamSwitch, 0);
  EXPECT_NE(UnitOf(own)->GetDisabledAI() & DATeamSwitch, 0) << "the unit the player left";
  // Starts with two flags set to show that the switch clears one bit and doesn't reset the whole
  // value: DATeamSwitch | DAMove becomes DAMove.
  UnitOf(a)->SetDisabledAI(DATeamSwitch | DAMove);
  PerformTeamSwitch(a, c, nullptr, false);
  EXPECT_EQ(UnitOf(a)->GetDisabledAI(), DAMove) << "only the team-switch flag goes";
  EXPECT_EQ(scope.world.GetCameraOn(), a.GetRef()) << "on foot the person";
  EXPECT_EQ(GPlayerSide, TWest);
  scope.world.SetInGameUI(nullptr);
}

TEST_F(TeamSwitchUnitsTest, ALeaderOfAnotherSubgroupJoinsTheMainOne) {
  Ref<AIGroup> second = new AIGroup(true);
  ASSERT_TRUE(center->AddGroup(second));
  Ref<RespawnCountingPerson> leader = new RespawnCountingPerson(type, 40);
  AIUnit *unit = leader->CreateUnit();
  second->AddUnit(unit);
  Ref<AISubgroup> other = new AISubgroup;
  second->AddSubgroup(other);
  // The unit has to be taken out of the main subgroup before it joins the other. It is then made
  // leader, which gives a group leader outside the main subgroup, and the switch must bring that
  // unit back.
  second->GetMainSubgroup()->RemoveUnit(unit);
  other->AddUnit(unit);
  second->SetLeader(unit);
  ASSERT_TRUE(unit->IsGroupLeader());
  ASSERT_NE(unit->GetSubgroup(), second->GetMainSubgroup());
  PerformTeamSwitch(leader, own, nullptr, false);
  EXPECT_EQ(unit->GetSubgroup(), second->GetMainSubgroup());

  // Without a group the player side stays.
  GPlayerSide = TEast;
  Ref<RespawnCountingPerson> loner = new RespawnCountingPerson(type, 41);
  loner->CreateUnit();
  PerformTeamSwitch(loner, leader, nullptr, false);
  EXPECT_EQ(GPlayerSide, TEast);
  EXPECT_EQ(scope.world.GetRealPlayer(), loner.GetRef());
  // These two persons are not in the fixture's list, so TearDown won't undo their links and the
  // test has to do it.
  second->RemoveUnit(unit);
  leader->SetBrain(nullptr);
  loner->SetBrain(nullptr);
}

TEST_F(TeamSwitchUnitsTest, TheScriptAndTheHandlerRunAfterTheSwitch) {
  GameValue *handler = FindSavedScriptHandler("OnTeamSwitch");
  ASSERT_NE(handler, nullptr);
  GameDataNamespace *ns = scope.world.GetMissionNamespace();
  ASSERT_NE(ns, nullptr);
  struct Case {
    const char *script;
    bool fileThere;
    bool started;
  };
  // The script starts only when it is named in the config and its file exists. The third case has
  // the file but an empty name. The handler must run in all three, so it does not depend on the
  // script.
  const Case cases[] = {{"ts.zxs", true, true}, {"ts.zxs", false, false}, {"", true, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.script) + (c.fileThere ? " present" : " absent"));
    Configure(std::string("teamSwitchScript = \"") + c.script + "\";\n");
    std::filesystem::remove_all(work.Path() / "scripts");
    if (c.fileThere) work.Write("scripts/ts.zxs", "~100\n");
    *handler = GameValue(RString("switched = _to"));
    // Overwrites the result of the case before with a number; otherwise an old value could pass
    // for a handler that ran.
    ns->VarSet("switched", GameValue(0.0f));
    const int scripts = scope.world.GetScriptCount();
    PerformTeamSwitch(a, own, nullptr, false);
    EXPECT_EQ(scope.world.GetScriptCount() > scripts, c.started);
    if (c.started) EXPECT_NE(scope.world.GetPlayerScript(), nullptr);
    GameValue switched;
    ASSERT_TRUE(ns->VarGet("switched", switched));
    EXPECT_EQ(GetValueObject(switched), a.GetRef()) << "the handler ran";
  }

  // Code sees both locals; empty bodies do nothing.
  *handler = GlobalGameState().Evaluate("{ seen = [_from, _to] }");
  // The switch goes from a to own, so the array [_from, _to] has to hold a and then own. This time
  // the handler is a code value, while the cases above used a string.
  PerformTeamSwitch(own, a, nullptr, false);
  GameValue seen;
  ASSERT_TRUE(ns->VarGet("seen", seen));
  ASSERT_EQ(seen.GetType(), GameArray);
  ASSERT_EQ(seen.GetArray().Size(), 2);
  EXPECT_EQ(GetValueObject(seen.GetArray()[0]), a.GetRef());
  EXPECT_EQ(GetValueObject(seen.GetArray()[1]), own.GetRef());
  for (const char *empty : {"", "{}"}) {
    *handler = *empty ? GlobalGameState().Evaluate(empty) : GameValue(RString(""));
    // The variable is set to a number first. It would turn into an array if the earlier handler
    // were still in force, so a scalar afterwards means that nothing ran for the empty string or
    // the empty code.
    ns->VarSet("seen", GameValue(0.0f));
    PerformTeamSwitch(a, own, nullptr, false);
    ASSERT_TRUE(ns->VarGet("seen", seen));
    EXPECT_EQ(seen.GetType(), GameScalar) << "nothing ran for '" << empty << "'";
  }
}

TEST_F(TeamSwitchUnitsTest, TheListRemembersWhereItWasMoved) {
  // An offset moves the other controls too: with 0.1 and -0.05 the OK button goes from 0.1, 0.8 to
  // 0.2, 0.75. A value that is no finite number is dropped and counts as 0: the text "nan", and
  // 1e39, which is beyond the range of a float.
  const struct {
    const char *profile;
    float dx, dy;
  } cases[] = {{"teamSwitchOffsetX = 0.1;\nteamSwitchOffsetY = -0.05;\n", 0.1f, -0.05f},
               {"difficulty = \"Veteran\";\n", 0, 0},
               {"teamSwitchOffsetX = \"nan\";\nteamSwitchOffsetY = 1e39;\n", 0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.profile);
    WriteProfile(c.profile);
    Ref<DisplayTeamSwitch> display = new DisplayTeamSwitch(own);
    const auto &list = dynamic_cast<Control *>(display->GetCtrl(101))->GetPosition();
    const auto &ok = dynamic_cast<Control *>(display->GetCtrl(1))->GetPosition();
    EXPECT_FLOAT_EQ(list.x, c.dx);
    EXPECT_FLOAT_EQ(list.y, c.dy);
    EXPECT_FLOAT_EQ(ok.x, 0.1f + c.dx) << "every control moves";
    EXPECT_FLOAT_EQ(ok.y, 0.8f + c.dy);
    EXPECT_TRUE(std::isfinite(list.x) && std::isfinite(list.y));
  }

  // Closing writes the list's offset from where the display was built.
  WriteProfile("difficulty = \"Veteran\";\n");
  {
    // The block ends the display's life, and that is when the offset is written. The list was
    // built at 0, 0 and moved by 10, 5, so these are the numbers stored, beside the entry that was
    // already in the profile.
    Ref<DisplayTeamSwitch> display = new DisplayTeamSwitch(own);
    display->GetCtrl(101)->Move(10, 5);
  }
  ParamFile profile;
  ASSERT_TRUE(ParseUserParams(profile));
  EXPECT_FLOAT_EQ((profile >> "teamSwitchOffsetX")->GetFloat(), 10);
  EXPECT_FLOAT_EQ((profile >> "teamSwitchOffsetY")->GetFloat(), 5);
  EXPECT_STREQ((profile >> "difficulty")->GetValue().Data(), "Veteran");

  // Without a profile nothing moves and nothing is written.
  std::filesystem::remove(*user / "Alpha.cfg");
  {
    Ref<DisplayTeamSwitch> display = new DisplayTeamSwitch(own);
    EXPECT_FLOAT_EQ(dynamic_cast<Control *>(display->GetCtrl(101))->GetPosition().x, 0);
    // The list is moved here as well, so the missing file afterwards shows that closing does not
    // create a profile.
    display->GetCtrl(101)->Move(3, 3);
  }
  ParamFile none;
  EXPECT_FALSE(ParseUserParams(none));
}

TEST_F(TeamSwitchUnitsTest, TheCloseOperationDeletesTheUserDialogOnlyWhenSecondary) {
  for (bool secondary : {false, true}) {
    Ref<DisplayTeamSwitch> display = CreateDisplayTeamSwitch(own, nullptr, false, secondary);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->IsSecondary(), secondary);
    scope.world.SetUserDialog(display);
    display->OnRootClosed(2);
    EXPECT_EQ(scope.world.GetUserDialog() == nullptr, secondary) << secondary;
    // The display that is not secondary is still the world's dialog at this point, so it has to be
    // destroyed before the next one is set.
    scope.world.DestroyUserDialog();
  }
  Ref<Display> parent = new Display();
  // The form that takes a parent display makes the new one its child and still passes on the
  // respawn flag.
  Ref<DisplayTeamSwitch> child = CreateDisplayTeamSwitch(parent, own, nullptr, true, false);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(parent->GetChild(), child.GetRef());
  EXPECT_TRUE(child->IsRespawn());
  parent->SetChild(nullptr);
}

} // namespace
