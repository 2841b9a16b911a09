// The name tables of armed entities and targets, the event mapping, the
// range-checked enum transfer of saved states, and the shared globals,
// including their state when code running before the main function
// touches them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Entities/recoilFunction.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Scene/camera.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

// What the tables and globals looked like to a static initialiser.
struct AITablesBeforeMain {
  // Minus one means "not filled in". The sizes expected later are 0, so a default of 0 could not
  // tell an empty bank from a reading that never happened.
  int hitPart = -1;
  std::string lastFireState;
  std::string uiName;
  int recoils = -1, magazines = -1, markers = -1;
  float cameraNear = -1;
  AITablesBeforeMain() {
    // The tables are searched by name and by value here, so both directions have to work during
    // static initialisation.
    hitPart = GetEnumValue(EntityEventNames(), "HitPart");
    lastFireState = GetEnumName(FireStateNames(), FireDone).Data();
    uiName = UINamespace().GetName().Data();
    recoils = Recoils().Size();
    magazines = MagazineTypes().Size();
    markers = DebugMarkers().Size();
    cameraNear = SavedSceneCamera().Near();
    // Called after the readings above, so the recorded values show what the accessors gave before
    // this call.
    SetUpAITables();
  }
};
// Constructed during static initialisation. C++ fixes no order between the globals of different
// source files, so the functions called by the constructor cannot count on other globals being
// ready.
const AITablesBeforeMain GAITablesBeforeMain;

// The names of a table in row order, up to its end row, with a check of
// the rows' values and words.
std::vector<std::string> AITableNames(const EnumNameEntry *table) {
  std::vector<std::string> names;
  int i = 0;
  // The row with value -1 ends the table; without it the loop would read past the array. Each
  // value must equal its row index, so a row moved or left out fails here.
  for (; table[i].value != -1; ++i) {
    EXPECT_EQ(table[i].value, i) << table[i].name.Data();
    EXPECT_EQ(table[i].data, 0) << table[i].name.Data();
    names.emplace_back(table[i].name.Data());
  }
  // Here i is the index of the end row, which must carry no name and no data.
  EXPECT_TRUE(table[i].name.IsEmpty());
  EXPECT_EQ(table[i].data, 0);
  return names;
}

TEST(AITables, RowsInOrder) {
  struct Case {
    const EnumNameEntry *table;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {EntityEventNames(),
       {"Killed", "Hit", "Engine", "GetIn", "GetOut", "Fired", "FiredNear", "IncomingMissile", "Dammaged", "Gear",
        "Fuel", "AnimChanged", "AnimDone", "Init", "Delete", "LandedTouchDown", "LandedStopped", "HandleDamage",
        "HitPart", "Suppressed", "LoadOutChanged", "CargoChanged", "GetInMan", "GetOutMan", "Respawn", "TurnOut",
        "TurnIn", "AttachTo", "HandleHeal", "HandleIdentity", "AnimStateChanged"}},
      {SimulationListNames(), {"Near", "Far", "InvisNear", "InvisFar", "Default"}},
      {FireStateNames(), {"INIT", "AIM", "AIMED", "DONE"}},
      {TargetStateNames(), {"DESTROYED", "ALIVE", "ENEMYEMPTY", "ENEMY", "COMBAT"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.names.front());
    EXPECT_EQ(AITableNames(c.table), c.names);
  }
  // The event table has 31 names, for the values 0 to 30, so a new event needs both a row and a
  // higher EntityEventCount.
  EXPECT_EQ(int(AITableNames(EntityEventNames()).size()), EntityEventCount);
}

TEST(AITables, LookupsAndTheEventMapping) {
  struct Case {
    const char *name;
    int32_t value;
    int event;
  };
  // Letter case is ignored but a trailing space is not. A failed search gives EnumValueNotFound
  // from the table, which EntityEventFromName turns into EntityEventCount, one past the last
  // event.
  const Case cases[] = {
      {"HITPART", 18, 18}, {"Killed", 0, 0},  {"dammaged", 8, 8},
      {"Foo", EnumValueNotFound, EntityEventCount}, {"hitpart ", EnumValueNotFound, EntityEventCount},
      {"", EnumValueNotFound, EntityEventCount},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetEnumValue(EntityEventNames(), c.name), c.value);
    EXPECT_EQ(EntityEventFromName(c.name), c.event);
  }
  // 31 is one past the last row. The end row does hold -1, yet asking for -1 must still give an
  // empty name.
  EXPECT_TRUE(GetEnumName(EntityEventNames(), 31).IsEmpty());
  EXPECT_TRUE(GetEnumName(EntityEventNames(), -1).IsEmpty());
  EXPECT_STREQ(GetEnumName(EntityEventNames(), 30).Data(), "AnimStateChanged");
}

// One saved state under a key, with the table and default of that key.
class SavedAIState : public SerializeClass {
public:
  SavedAIState(const char *key, const EnumNameEntry *table, int32_t def, int32_t value)
      : key(key), table(table), def(def), value(value) {}
  // One call serves both directions: value is written on saving and replaced on loading. When the
  // key is absent, a load puts def into value.
  LSError Serialize(ParamArchive &ar) override { return SerializeEnumInTable(ar, key, value, 1, table, def); }

  const char *key;
  const EnumNameEntry *table;
  int32_t def;
  int32_t value;
};

TEST(AITables, SavedStatesLoadOnlyValuesTheirTableNames) {
  // A value equal to the default is not written at all, so changing a default changes what
  // existing saves without the key load as.
  SavedAIState done("fireState", FireStateNames(), FireDone, FireDone);
  EXPECT_EQ(testsupport::ArchiveSaveText(done).find("fireState"), std::string::npos) << "equal to the default";
  SavedAIState aim("fireState", FireStateNames(), FireDone, FireAim);
  const std::string saved = testsupport::ArchiveSaveText(aim);
  EXPECT_NE(saved.find("fireState=\"AIM\""), std::string::npos) << saved;
  // Starts at FireInit, which is neither the saved value nor the default, so a load that did
  // nothing or fell back to FireDone would fail.
  SavedAIState back("fireState", FireStateNames(), FireDone, FireInit);
  EXPECT_EQ(testsupport::ArchiveLoadText(saved, back), LSOK);
  EXPECT_EQ(back.value, FireAim);

  struct Case {
    const char *key;
    const EnumNameEntry *table;
    int32_t def;
    const char *text;
    int32_t expected;
    bool unknown;
  };
  // A missing key gives the default silently. An unknown word gives the default as well, with a
  // message, and the load still returns LSOK.
  const Case cases[] = {
      {"fireState", FireStateNames(), FireDone, "", FireDone, false},
      {"fireState", FireStateNames(), FireDone, "fireState=\"BOGUS\";\n", FireDone, true},
      {"fireInitState", TargetStateNames(), TargetAlive, "", TargetAlive, false},
      {"fireInitState", TargetStateNames(), TargetAlive, "fireInitState=\"nothing\";\n", TargetAlive, true},
      {"AssignTargetState0", TargetStateNames(), TargetEnemyCombat, "", TargetEnemyCombat, false},
      {"AssignTargetState0", TargetStateNames(), TargetEnemyCombat, "AssignTargetState0=\"ENEMY\";\n", TargetEnemy,
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.text);
    testsupport::DebugCapture log;
    // Starts at 0, the first row of either table. No case expects that value, so a state left
    // untouched is noticed.
    SavedAIState state(c.key, c.table, c.def, 0);
    EXPECT_EQ(testsupport::ArchiveLoadText(std::string("version=1;\n") + c.text, state), LSOK);
    EXPECT_EQ(state.value, c.expected);
    EXPECT_EQ(log.Has(": Unknown enum value "), c.unknown) << log.Text();
  }
}

TEST(AITables, GlobalsStartEmpty) {
  // These are the copies taken during static initialisation, so tests that ran earlier in the same
  // process cannot affect them.
  EXPECT_EQ(GAITablesBeforeMain.hitPart, 18);
  EXPECT_EQ(GAITablesBeforeMain.lastFireState, "DONE");
  EXPECT_EQ(GAITablesBeforeMain.uiName, "ui");
  EXPECT_EQ(GAITablesBeforeMain.recoils, 0);
  EXPECT_EQ(GAITablesBeforeMain.magazines, 0);
  EXPECT_EQ(GAITablesBeforeMain.markers, 0);
  EXPECT_FLOAT_EQ(GAITablesBeforeMain.cameraNear, Camera().Near());

  GameDataNamespace &ui = UINamespace();
  // The accessor must return the same object on each call, or variables set through one call would
  // be lost to the next.
  EXPECT_EQ(&ui, &UINamespace());
  EXPECT_STREQ(ui.GetName().Data(), "ui");
  EXPECT_FALSE(ui._serialization);
  // The namespace is shared by the whole process, so a test that leaves a variable in it makes
  // this check fail.
  EXPECT_EQ(ui._variables.NItems(), 0);

  const Camera fresh;
  const Camera &saved = SavedSceneCamera();
  EXPECT_FLOAT_EQ(saved.Near(), fresh.Near());
  EXPECT_FLOAT_EQ(saved.Far(), fresh.Far());
  EXPECT_FLOAT_EQ(saved.Left(), fresh.Left());
  EXPECT_FLOAT_EQ(saved.Top(), fresh.Top());
  EXPECT_EQ(saved.Position(), fresh.Position());

  DebugMarkers().Add(7, 0.5f, nullptr);
  ASSERT_NE(DebugMarkers().Find(7), nullptr);
  EXPECT_FLOAT_EQ(DebugMarkers().Find(7)->value, 0.5f);
  EXPECT_EQ(DebugMarkers().Find(8), nullptr);
  // The markers are shared too, so the one added above is removed for the tests that follow.
  DebugMarkers().Clear();
  EXPECT_EQ(DebugMarkers().Size(), 0);
}

TEST(AITables, TheRecoilBankLoadsACurveOnce) {
  const std::string text = "class CfgRecoils { impulse[] = {0.1, 0.02, 0.3, 0.1, 0, 0}; };";
  Pars().Clear();
  ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
  // Emptied first so that the size of 1 below counts this test's curve alone.
  Recoils().Clear();
  Ref<RecoilFunction> first = Recoils().New("impulse");
  Ref<RecoilFunction> again = Recoils().New("IMPULSE");
  // Both spellings must give the same object, not two equal curves.
  EXPECT_EQ(first.GetRef(), again.GetRef());
  EXPECT_EQ(Recoils().Size(), 1);
  // Six numbers make two points, three numbers to a point.
  EXPECT_EQ(first->NPoints(), 2);
  // The bank and both references let go of the curve before the configuration it was loaded from
  // is cleared.
  Recoils().Clear();
  first.Free();
  again.Free();
  Pars().Clear();
}

} // namespace
