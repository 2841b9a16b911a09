/*
 * Runs the high-command script commands as text against a small world and checks the bar of groups
 * a unit commands, the interface flags, the event handlers and the network messages. The fixture
 * binds script names such as S, g1 and H to C++ objects, so a test changes state with a script
 * line and reads it back through another line or straight from the object. Handlers report through
 * mission variables, preset so that a handler that did not run can be told apart. The command-mode
 * runner and the handler texts outlive a test, so the teardown has to reset them.
 */
#include "lib/Commands/highCommandCommands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/groupCommands.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"

namespace {

// A manager that records the high-command changes it is asked to announce.
class HCNetwork : public gamevaluetest::ScriptNetwork {
public:
  // One recorded call. Calls without a group, name or team fill those fields with null, an empty
  // string and 0, so one comparison in the test serves all three message kinds.
  struct Sent {
    int32_t type;
    AIUnit *unit;
    AIGroup *group;
    std::string name;
    int32_t team;
  };
  // The name is copied into a std::string, with an unset name recorded as empty, and the group is
  // read through its link, so an entry without a group is recorded as null.
  void HCSetGroup(AIUnit *unit, const AIHCGroup &entry) override {
    sent.push_back({HCSetGroupMessage, unit, entry.group.GetLink(), entry.name.Data() ? entry.name.Data() : "",
                    entry.team});
  }
  void HCRemoveGroup(AIUnit *unit, AIGroup *group) override { sent.push_back({HCRemoveGroupMessage, unit, group, "", 0}); }
  void HCClearGroups(AIUnit *unit) override { sent.push_back({HCClearGroupsMessage, unit, nullptr, "", 0}); }
  // Appends the prepared list unfiltered, null and dead persons included, so that any filtering a
  // test sees was done by the command. The method is const, which is why the record of the players
  // asked for is mutable.
  void GetSwitchableUnits(AutoArray<Person *> &units, const Person *player) const override {
    switchableAskedFor.push_back(player);
    for (Person *person : switchable) units.Add(person);
  }
  std::vector<Sent> sent;
  std::vector<Person *> switchable;
  mutable std::vector<const Person *> switchableAskedFor;
};

// The handler commands in the evaluator that runs the event handlers, so
// that a handler can replace itself.
void RegisterHandlerCommandsWithGlobalState() {
  // The global evaluator outlives the single test, so the static flag keeps the command from being
  // added to it a second time. Only the one command that a handler uses on itself is registered,
  // found by its lower-case name.
  static bool registered = false;
  if (registered) return;
  registered = true;
  for (const UnaryCommandRow &row : GameScriptCommandTables().unaries)
    if (row._lowerName == RString("oncommandmodechanged")) GlobalGameState().NewFunction(row);
}

// Soldier S (unit U) and soldier T (unit W) of group G, groups g1 to g4 of
// no centre, a house H, an in-game interface, and the handler runner of the
// interface's command mode installed.
class HighCommandTest : public commandtest::ScriptGroupTest<commandtest::CameraWorld, HCNetwork> {
protected:
  // The world comes first because the soldiers, the house and the interface are placed in it or
  // set on it. SetNames runs once both soldiers exist, and the four groups get their script names
  // directly. The runner that was installed before is kept for TearDown.
  void SetUp() override {
    InstallWorld(FlatLand(1, 2, 10.0f));
    plainType = new EntityAITypePlain(ParamEntryPtr());
    MakeGroup();
    U = Soldier("S", mainSubgroup, Vector3P(5, 10, 5));
    W = Soldier("T", mainSubgroup, Vector3P(6, 10, 6));
    house = new Object(nullptr, CreateObjectId{});
    Name("H", house);
    ui = new InGameUI();
    world.SetInGameUI(ui);
    world.SetMode(World::GModeArcade);
    InstallNetwork();
    StartScripts();
    SetNames();
    for (int i = 0; i < 4; ++i) {
      groups[i] = new AIGroup;
      Set("g" + std::to_string(i + 1), GameValueExt(groups[i].GetRef()));
    }
    previousRunner = InGameUI::SetCommandModeChangedRunner(&CommandModeChangedEvent);
  }
  // The runner and the handler texts are reset first, so that nothing in the rest of the teardown
  // can run a script of the finished test. The base class takes its part down last.
  void TearDown() override {
    InGameUI::SetCommandModeChangedRunner(previousRunner);
    ResetGameScriptHandlers();
    world.SetInGameUI(nullptr);
    ScriptGroupTest::TearDown();
  }
  // Some tests set the camera unit, the switchable units and the real player on the world. They
  // are emptied here together with the fixture's own references, so that the world does not keep
  // pointing at units of a finished test.
  void Release() override {
    world.cameraBrain = nullptr;
    world.SwitchableUnits().Clear();
    world.SetRealPlayer(nullptr);
    for (Ref<AIGroup> &g : groups) g = nullptr;
    house = nullptr;
    ui = nullptr;
  }

  // Null is answered before the search because a test may have emptied a slot of the array, and a
  // null group would then match that slot and be reported as alive. A group outside the four gives
  // "?".
  std::string GroupName(const AIGroup *g) const {
    if (!g) return "dead";
    for (int i = 0; i < 4; ++i)
      if (groups[i] == g) return "g" + std::to_string(i + 1);
    return "?";
  }
  // The bar as "group:number" in its order.
  std::vector<std::string> BarOf(const AIUnit *unit) const {
    std::vector<std::string> out;
    for (const AIHCGroup &entry : unit->GetHCGroups())
      out.push_back(GroupName(entry.group.GetLink()) + ":" + std::to_string(entry.number));
    return out;
  }
  // A missing entry fails the test but still returns a reference to a static empty entry, so the
  // caller can go on reading fields without dereferencing null.
  const AIHCGroup &Entry(int group) const {
    const AIHCGroup *entry = U->FindHCGroup(groups[group]);
    EXPECT_NE(entry, nullptr);
    static const AIHCGroup none;
    return entry ? *entry : none;
  }
  // The groups of the array the text gives, by their names.
  std::vector<std::string> Groups(const std::string &text) {
    std::vector<std::string> out;
    const GameValue value = Run(text);
    for (const GameValue &g : value.GetArray()) out.push_back(GroupName(GetValueGroup(g)));
    return out;
  }
  // A mission variable (nil when there is none).
  GameValue Mission(const char *name) {
    GameValue value;
    world.GetMissionNamespace()->VarGet(name, value);
    return value;
  }

  AIUnit *U = nullptr;
  AIUnit *W = nullptr;
  Ref<AIGroup> groups[4];
  Ref<Object> house;
  Ref<InGameUI> ui;
  InGameUI::CommandModeChangedRunner previousRunner = nullptr;
};

using Bar = std::vector<std::string>;

// A value without any data object counts as nil too, so the check comes before the call on the
// value.
bool IsNil(const GameValue &value) { return !value.GetData() || value.IsNil(); }

TEST_F(HighCommandTest, GroupsTakeTheLowestFreeNumberAndUpdatesKeepTheirPlace) {
  for (const char *g : {"g1", "g2", "g3"}) Run(std::string("S hcSetGroup [") + g + "]");
  EXPECT_EQ(BarOf(U), (Bar{"g1:0", "g2:1", "g3:2"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(groups[i]->GetHCCommander(), U);

  // Removing g2 frees number 1 while g3 keeps 2. The next group, g4, therefore gets 1 and stands
  // between g1 and g3, which shows that the bar is ordered by number and not by time of addition.
  Run("S hcRemoveGroup g2");
  EXPECT_EQ(groups[1]->GetHCCommander(), nullptr);
  Run("S hcSetGroup [g4]");
  EXPECT_EQ(BarOf(U), (Bar{"g1:0", "g4:1", "g3:2"}));

  struct Update {
    const char *text;
    const char *name;
    int32_t team;
  };
  // The rows act on the same entry one after the other, so their order matters. A missing or empty
  // name keeps "Alpha" from the first row, while a missing or unknown team falls back to 0. Team
  // names are matched without regard to case, as "TEAMBLUE" giving 3 shows.
  const Update updates[] = {
      {"S hcSetGroup [g1, \"Alpha\", \"teamred\"]", "Alpha", 1},
      {"S hcSetGroup [g1]", "Alpha", 0},
      {"S hcSetGroup [g1, \"\", \"TEAMBLUE\"]", "Alpha", 3},
      {"S hcSetGroup [g1, \"\", \"teamYellow\"]", "Alpha", 4},
      {"S hcSetGroup [g1, \"\", \"teamwhite\"]", "Alpha", 0},
      {"S hcSetGroup [g1, \"\", \"purple\"]", "Alpha", 0},
  };
  for (const Update &u : updates) {
    SCOPED_TRACE(u.text);
    Run(u.text);
    EXPECT_STREQ(Entry(0).name.Data(), u.name);
    EXPECT_EQ(Entry(0).team, u.team);
    EXPECT_EQ(BarOf(U).size(), 3u);
  }

  // g1 already has a high commander.
  Run("T hcSetGroup [g1]");
  EXPECT_TRUE(W->GetHCGroups().Size() == 0);
  EXPECT_EQ(groups[0]->GetHCCommander(), U);

  // A group that is gone stays in the bar, unread, until the next addition.
  Set("g3", GameValue());
  groups[2] = nullptr;
  EXPECT_EQ(BarOf(U), (Bar{"g1:0", "g4:1", "dead:2"}));
  EXPECT_EQ(Run("S hcGroupParams g4").GetArray().Size(), 2);
  // g4 is already in the bar, so this is only an update, yet it is enough to drop the dead entry.
  Run("S hcSetGroup [g4, \"Delta\"]");
  EXPECT_EQ(BarOf(U), (Bar{"g1:0", "g4:1"}));
  EXPECT_STREQ(Entry(3).name.Data(), "Delta");
}

TEST_F(HighCommandTest, OperandErrorsOfHcSetGroup) {
  struct Case {
    const char *text;
    std::string error;
    size_t entries;
    const char *name; // of g1's entry when there is one
  };
  // The operands are checked from left to right and an error does not undo what came before it: a
  // bad name still adds g1 without a name, and a bad team keeps the name "a". A bad group adds
  // nothing. Too many elements, an object that is no unit and a null group are ignored without an
  // error.
  const Case cases[] = {
      {"S hcSetGroup []", TypeError(GameAny, GameGroup), 0, ""},
      {"S hcSetGroup [5]", TypeError(GameScalar, GameGroup), 0, ""},
      {"S hcSetGroup [g1, 5]", TypeError(GameScalar, GameString), 1, ""},
      {"S hcSetGroup [g1, \"a\", 5]", TypeError(GameScalar, GameString), 1, "a"},
      {"S hcSetGroup [5, \"a\", \"teamred\"]", TypeError(GameScalar, GameGroup), 0, ""},
      {"S hcSetGroup [g1, \"a\", \"b\", \"c\"]", "", 0, ""},
      {"H hcSetGroup [g1]", "", 0, ""},
      {"S hcSetGroup [grpNull]", "", 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // Clearing also takes the commander off g1. Without it g1 would still belong to U from an
    // earlier row, and the check for a null commander would fail in the rows that add nothing.
    U->ClearHCGroups();
    GameValue result;
    EXPECT_EQ(ErrorOf(c.text, &result), c.error);
    EXPECT_TRUE(IsNil(result));
    ASSERT_EQ(static_cast<size_t>(U->GetHCGroups().Size()), c.entries);
    if (c.entries) EXPECT_STREQ(Entry(0).name.Data(), c.name);
    EXPECT_EQ(groups[0]->GetHCCommander(), c.entries ? U : nullptr);
  }
  EXPECT_TRUE(network.sent.empty()) << "nothing is announced outside the network game";
}

TEST_F(HighCommandTest, ReadingTheBarAndTheHighCommander) {
  Run("S hcSetGroup [g1, \"Alpha\", \"teamred\"]");
  GameValue params = Run("S hcGroupParams g1");
  ASSERT_EQ(params.GetArray().Size(), 2);
  EXPECT_STREQ(params.GetArray()[0].GetString().Data(), "Alpha");
  EXPECT_STREQ(params.GetArray()[1].GetString().Data(), "teamred");
  // An unknown team is stored as 0, and 0 reads back as "teammain", so the text that comes out
  // need not be the text that went in.
  Run("S hcSetGroup [g1, \"\", \"purple\"]");
  EXPECT_STREQ(Run("S hcGroupParams g1").GetArray()[1].GetString().Data(), "teammain");
  // A live group that is not in the bar gives an empty array, whereas a null group or an object
  // that is no unit gives nil. A script can tell the two apart.
  EXPECT_EQ(Run("S hcGroupParams g2").GetType(), GameArray);
  EXPECT_EQ(Run("S hcGroupParams g2").GetArray().Size(), 0);
  EXPECT_TRUE(IsNil(Run("S hcGroupParams grpNull")));
  EXPECT_TRUE(IsNil(Run("H hcGroupParams g1")));

  EXPECT_EQ(Who("hcLeader g1"), "S");
  EXPECT_EQ(Who("hcLeader g2"), "null");
  EXPECT_EQ(Who("hcLeader grpNull"), "null");

  // A commander whose person is gone.
  Ref<Person> person = new Person(nullptr, plainType, CreateObjectId{});
  Ref<AIUnit> commander = new AIUnit(person);
  // The entry is added directly on the unit, without the command. The check before the person is
  // released proves that the link from group to commander works, so the null afterwards can only
  // come from the missing person.
  commander->AddHCGroup(AIHCGroup{RString(), 0, false, 0, groups[3].GetRef()});
  EXPECT_NE(GetValueObject(Run("hcLeader g4")), nullptr);
  person = nullptr;
  EXPECT_EQ(Who("hcLeader g4"), "null");
}

TEST_F(HighCommandTest, RemovingAllGroupsClearsTheirCommanderAndSkipsGroupsThatAreGone) {
  for (const char *g : {"g1", "g2", "g3"}) Run(std::string("S hcSetGroup [") + g + "]");
  Set("g2", GameValue());
  groups[1] = nullptr;
  Run("hcRemoveAllGroups S");
  EXPECT_EQ(U->GetHCGroups().Size(), 0);
  EXPECT_EQ(groups[0]->GetHCCommander(), nullptr);
  EXPECT_EQ(groups[2]->GetHCCommander(), nullptr);
  // Numbering starts again at 0 after the clear: g3 had number 2 before and gets 0 now.
  Run("S hcSetGroup [g3]");
  EXPECT_EQ(BarOf(U), (Bar{"g3:0"}));
}

TEST_F(HighCommandTest, TheNetworkGameAnnouncesEveryChange) {
  struct Case {
    const char *text;
    int32_t type; // -1: nothing sent
    int group;    // index of the group sent, -1 for none
    const char *name;
    int32_t team;
  };
  // The bar carries over from row to row. By the fourth row g1 is already removed, so clearing an
  // empty bar is still announced. Four elements are one too many for an entry, yet a message goes
  // out with no group, no name and team 0. An error on an empty array or an object that is no unit
  // sends nothing.
  const Case cases[] = {
      {"S hcSetGroup [g1, \"N\", \"teamgreen\"]", NetworkManager::HCSetGroupMessage, 0, "N", 2},
      {"S hcSetGroup [g1, \"N\", \"teamgreen\", 4]", NetworkManager::HCSetGroupMessage, -1, "", 0},
      {"S hcRemoveGroup g1", NetworkManager::HCRemoveGroupMessage, 0, "", 0},
      {"hcRemoveAllGroups S", NetworkManager::HCClearGroupsMessage, -1, "", 0},
      {"S hcSetGroup []", -1, -1, "", 0},
      {"H hcSetGroup [g1]", -1, -1, "", 0},
  };
  for (const int mode : {World::GModeNetware, World::GModeArcade}) {
    world.SetMode(mode);
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.text) + (mode == World::GModeNetware ? " in the network game" : " in mode 1"));
      network.sent.clear();
      Eval(c.text);
      if (c.type < 0 || mode != World::GModeNetware) {
        EXPECT_TRUE(network.sent.empty());
        continue;
      }
      ASSERT_EQ(network.sent.size(), 1u);
      const HCNetwork::Sent &sent = network.sent[0];
      EXPECT_EQ(sent.type, c.type);
      EXPECT_EQ(sent.unit, U);
      EXPECT_EQ(sent.group, c.group < 0 ? nullptr : groups[c.group].GetRef());
      EXPECT_EQ(sent.name, c.name);
      EXPECT_EQ(sent.team, c.team);
    }
  }
}

TEST_F(HighCommandTest, GroupIconFlags) {
  struct Case {
    const char *text;
    bool onMap, shown, selectable;
    std::string error;
  };
  // All flags start as false in each row. An array of any length but two changes nothing and
  // raises no error. With two elements each is checked on its own, so in [1, true] the wrong first
  // element reports an error and the second one still takes effect.
  const Case cases[] = {
      {"setGroupIconsVisible [true, false]", true, false, false, ""},
      {"setGroupIconsVisible [false, true]", false, true, false, ""},
      {"setGroupIconsVisible [true]", false, false, false, ""},
      {"setGroupIconsVisible [true, true, true]", false, false, false, ""},
      {"setGroupIconsVisible [1, true]", false, true, false, TypeError(GameScalar, GameBool)},
      {"setGroupIconsVisible [true, 1]", true, false, false, TypeError(GameScalar, GameBool)},
      {"setGroupIconsSelectable true", false, false, true, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ui->groupIconsOnMap = ui->groupIconsShown = ui->groupIconsSelectable = false;
    EXPECT_EQ(ErrorOf(c.text), c.error);
    EXPECT_EQ(ui->groupIconsOnMap, c.onMap);
    EXPECT_EQ(ui->groupIconsShown, c.shown);
    EXPECT_EQ(ui->groupIconsSelectable, c.selectable);
  }
}

TEST_F(HighCommandTest, SelectionHandlerSeesTheGroupAndTheSelection) {
  Run("onHCGroupSelectionChanged {sel = [_group, _isSelected]}");
  HCGroupSelectionChangedEvent(groups[0], true);
  const GameValue sel = Mission("sel");
  ASSERT_EQ(sel.GetArray().Size(), 2);
  EXPECT_EQ(GetValueGroup(sel.GetArray()[0]), groups[0]);
  EXPECT_TRUE(sel.GetArray()[1].GetBool());
  EXPECT_TRUE(IsNil(Mission("_group"))) << "the locals stay in the handler's space";

  // The number 0 serves as a marker: had the handler run for the null group, sel would be an array
  // instead of a scalar.
  Set("sel", GameValue(0.0f));
  HCGroupSelectionChangedEvent(nullptr, true);
  EXPECT_EQ(Mission("sel").GetType(), GameScalar);
}

TEST_F(HighCommandTest, CommandModeHandlerRunsWhenTheModeIsSet) {
  struct Case {
    const char *handler;
    bool runs;
  };
  // The rows share one handler slot, so the third row has to remove the handler the second one
  // set. The empty string and nil both do that, and the mode variable then keeps its number.
  const Case cases[] = {
      {"onCommandModeChanged \"mode = _isHighCommand\"", true},
      {"onCommandModeChanged {mode = _isHighCommand}", true},
      {"onCommandModeChanged \"\"", false},
      {"onCommandModeChanged nil", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.handler);
    Set("mode", GameValue(0.0f));
    Eval(c.handler);
    ui->SetHighCommandMode(true);
    EXPECT_TRUE(ui->highCommandMode);
    const GameValue mode = Mission("mode");
    if (c.runs) {
      ASSERT_EQ(mode.GetType(), GameBool);
      EXPECT_TRUE(mode.GetBool());
    } else {
      EXPECT_EQ(mode.GetType(), GameScalar);
    }
    // Written straight to the field, because SetHighCommandMode would run the handler again.
    ui->highCommandMode = false;
  }
}

TEST_F(HighCommandTest, AHandlerThatReplacesItselfCompletes) {
  RegisterHandlerCommandsWithGlobalState();
  // The inner command replaces the handler text while that text is being executed. The array and
  // then the boolean assigned to "first" show that the statements after the replacement still run
  // from the old text. The new handler waits for the next change of mode, so "second" is nil until
  // then.
  Run("onCommandModeChanged {onCommandModeChanged {second = _isHighCommand}; first = [1, 2, 3]; first = _isHighCommand}");
  ui->SetHighCommandMode(true);
  EXPECT_TRUE(Mission("first").GetBool()) << "the first handler ran to its end";
  EXPECT_TRUE(IsNil(Mission("second")));
  ui->SetHighCommandMode(false);
  ASSERT_EQ(Mission("second").GetType(), GameBool);
  EXPECT_FALSE(Mission("second").GetBool());
}

TEST_F(HighCommandTest, SelectingABarGroupRunsTheSelectionHandler) {
  for (const char *g : {"g1", "g2", "g3"}) Run(std::string("S hcSetGroup [") + g + "]");
  Run("onHCGroupSelectionChanged {sel = [_group, _isSelected]; runs = runs + 1}");
  struct Case {
    const char *text;
    std::string error;
    bool selected; // g1's entry afterwards (false before each case)
    bool runs;     // the handler ran, with g1 and the selection
  };
  // The selection defaults to true, and a second operand of the wrong type reports its error but
  // still selects. In the third row the entry is already unselected and the handler runs all the
  // same, so it answers to the command and not to an actual change. Groups outside the bar and
  // wrong element counts are ignored silently.
  const Case cases[] = {
      {"S hcSelectGroup [g1]", "", true, true},
      {"S hcSelectGroup [g1, true]", "", true, true},
      {"S hcSelectGroup [g1, false]", "", false, true},
      {"S hcSelectGroup [g1, 1]", TypeError(GameScalar, GameBool), true, true},
      {"S hcSelectGroup []", TypeError(GameAny, GameGroup), false, false},
      {"S hcSelectGroup [5]", TypeError(GameScalar, GameGroup), false, false},
      {"S hcSelectGroup [g1, true, 3]", "", false, false},
      {"S hcSelectGroup [g4]", "", false, false},
      {"S hcSelectGroup [grpNull]", "", false, false},
      {"H hcSelectGroup [g1]", "", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    U->FindHCGroup(groups[0])->selected = false;
    Set("runs", GameValue(0.0f));
    Set("sel", GameValue());
    EXPECT_EQ(ErrorOf(c.text), c.error);
    EXPECT_EQ(Entry(0).selected, c.selected);
    EXPECT_FALSE(Entry(1).selected) << "the other entries keep their selection";
    EXPECT_EQ(Mission("runs").GetScalar(), c.runs ? 1.0f : 0.0f);
    if (!c.runs) continue;
    const GameValue sel = Mission("sel");
    ASSERT_EQ(sel.GetArray().Size(), 2);
    EXPECT_EQ(GetValueGroup(sel.GetArray()[0]), groups[0]);
    EXPECT_EQ(sel.GetArray()[1].GetBool(), c.selected);
  }
}

TEST_F(HighCommandTest, TheSelectionReadersSkipGroupsThatAreGone) {
  for (const char *g : {"g1", "g2", "g3"}) Run(std::string("S hcSetGroup [") + g + "]");
  Run("S hcSelectGroup [g2]");
  EXPECT_EQ(Groups("hcSelected S"), (Bar{"g2"}));
  Run("S hcSelectGroup [g3]");
  // The selection order is g2, g3, g1, so the list g1, g2, g3 can only come from the order of the
  // bar.
  Run("S hcSelectGroup [g1]");
  EXPECT_EQ(Groups("hcSelected S"), (Bar{"g1", "g2", "g3"})) << "bar order";
  EXPECT_EQ(Groups("hcAllGroups S"), (Bar{"g1", "g2", "g3"}));

  Set("g2", GameValue());
  groups[1] = nullptr;
  EXPECT_EQ(Groups("hcSelected S"), (Bar{"g1", "g3"}));
  EXPECT_EQ(Groups("hcAllGroups S"), (Bar{"g1", "g3"}));
  Run("S hcSelectGroup [g3, false]");
  EXPECT_EQ(Groups("hcSelected S"), (Bar{"g1"}));

  EXPECT_EQ(Groups("hcSelected T"), Bar{}) << "a unit without a bar";
  EXPECT_TRUE(IsNil(Run("hcSelected H")));
  EXPECT_TRUE(IsNil(Run("hcAllGroups H")));
}

TEST_F(HighCommandTest, TheBarShowsForACameraUnitWithGroupsAndAlwaysHides) {
  Run("S hcSetGroup [g1]");
  Run("onCommandModeChanged {runs = runs + 1; mode = _isHighCommand}");
  struct Case {
    bool before;
    const char *text;
    AIUnit **camera;
    bool after;
    bool runs;
  };
  AIUnit *none = nullptr;
  // Showing needs a camera unit that has groups: T has none, so the mode stays off and the handler
  // stays quiet. Hiding asks for no camera unit, so the bar cannot get stuck when nobody is being
  // viewed.
  const Case cases[] = {
      {false, "hcShowBar true", &U, true, true},
      {false, "hcShowBar true", &W, false, false},
      {false, "hcShowBar true", &none, false, false},
      {true, "hcShowBar false", &U, false, true},
      {true, "hcShowBar false", &none, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.text) + (*c.camera == U ? " on S" : *c.camera ? " on T" : " on nobody"));
    // The starting mode is set on the field so that the handler counts only what the command
    // itself does.
    ui->highCommandMode = c.before;
    world.cameraBrain = *c.camera;
    Set("runs", GameValue(0.0f));
    Run(c.text);
    EXPECT_EQ(ui->highCommandMode, c.after);
    EXPECT_EQ(Mission("runs").GetScalar(), c.runs ? 1.0f : 0.0f);
    if (c.runs) EXPECT_EQ(Mission("mode").GetBool(), c.after);
  }
}

TEST_F(HighCommandTest, SwitchableUnitsArePresentUnitsOfTheWorldsOrTheManagersList) {
  AIUnit *dead = Soldier("D", mainSubgroup, Vector3P(7, 10, 7));
  AIUnit *respawning = Soldier("R", mainSubgroup, Vector3P(8, 10, 8));
  AIUnit *asleep = Soldier("A", mainSubgroup, Vector3P(9, 10, 9));
  AIUnit *unconscious = Soldier("C", mainSubgroup, Vector3P(9, 10, 8));
  SetNames();
  dead->SetLifeState(LifeDead);
  respawning->SetLifeState(LifeDeadInRespawn);
  asleep->SetLifeState(LifeAsleep);
  unconscious->SetLifeState(LifeUnconscious);
  for (AIUnit *unit : {U, dead, respawning, asleep, unconscious}) world.AddSwitchableUnit(unit);

  // Dead units and those waiting to respawn are left out, while sleeping and unconscious ones
  // stay. The result keeps the order in which the units were added.
  EXPECT_EQ(Objects("switchableUnits"), (std::vector<std::string>{"S", "A", "C"}));
  EXPECT_TRUE(network.switchableAskedFor.empty()) << "outside the network game the world's list answers";

  world.SetMode(World::GModeNetware);
  world.SetRealPlayer(PersonOf(W));
  // The manager's list is filtered in the same way: the dead person and the null are dropped and
  // the order of the others is kept. S and C are also in the world's list, but A is missing from
  // the result, so the two lists are not merged.
  network.switchable = {PersonOf(dead), PersonOf(unconscious), nullptr, PersonOf(U)};
  EXPECT_EQ(Objects("switchableUnits"), (std::vector<std::string>{"C", "S"}));
  ASSERT_EQ(network.switchableAskedFor.size(), 1u);
  EXPECT_EQ(network.switchableAskedFor[0], PersonOf(W)) << "asked for the real player";

  World *saved = GWorld;
  // Without a world the function has to return an empty array instead of reading through the null
  // pointer. The saved world goes back at once because the teardown needs it.
  GWorld = nullptr;
  EXPECT_EQ(GetSwitchableUnits(state.get()).GetArray().Size(), 0);
  GWorld = saved;
}

} // namespace
