// Script values of the game's own kinds: their text forms, type names and
// equality, links that never keep their targets alive, and the saved forms
// read back into a fresh world.
#include <gtest/gtest.h>

#include <cmath>

#include "lib/AI/aiTarget.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace gamevalueexttest {

using gamevaluetest::ScriptValueScope;

// Follows one value through the life of its object: linked while the object exists, then reading
// as null once it is gone, without the value itself being changed.
TEST(GameValueExt, HoldsASoftLinkToTheObject) {
  ScriptValueScope scope;
  Ref<EntityAI> entity = scope.MakeEntity(3);
  // The cast picks the overload. GameValueExt also accepts groups, displays, controls and other
  // kinds, and a plain nullptr could not tell which of them is meant.
  const GameValue value = GameValueExt(static_cast<Object *>(entity.GetRef()));
  EXPECT_TRUE(value.GetType() == GameObject);
  EXPECT_EQ(GlobalGameState().FindType("OBJECT"), GameObject.GetSingle()) << "registered with the evaluator";
  EXPECT_EQ(GetValueObject(value), static_cast<Object *>(entity.GetRef()));
  EXPECT_TRUE(value.IsEqualTo(GameValueExt(static_cast<Object *>(entity.GetRef()))));
  // A value of another type, here a number, gives a null object instead of an error.
  EXPECT_EQ(GetValueObject(GameValue(1.0f)), nullptr);

  // The world's list and the local reference both own the entity. Both have to be released before
  // the link can go dead; with one of them left, the object would still be found.
  scope.world->objects.clear();
  entity.Free();
  EXPECT_EQ(GetValueObject(value), nullptr) << "the object is gone";
  EXPECT_STREQ(value.GetText().Data(), "<NULL-object>");
  EXPECT_TRUE(value.IsEqualTo(GameValueExt(static_cast<Object *>(nullptr)))) << "a gone object equals objNull";
}

// Builds one live value of many kinds, mostly next to its null form, and compares the text and
// type name of each. The null forms keep their own type name even though there is nothing to ask
// for it.
TEST(GameValueExt, TextFormsAndTypeNames) {
  ScriptValueScope scope;
  Ref<EntityAI> entity = scope.MakeEntity(5);
  Ref<AIGroup> group = new AIGroup;
  group->SetDebugName("Alpha 1");
  GameValue code = scope.Evaluate("{1}");
  // The cast is not checked, so the value must really hold code. That is why it is evaluated from
  // "{1}" in braces: the result is the code block, not the number 1.
  Ref<ScriptVM> vm = new ScriptVM(*scope.state, *static_cast<GameDataCode *>(code.GetData()), GameValue(), nullptr);
  Ref<Display> display = new Display;
  display->SetIDD(46);
  Ref<Control> control = new uitest::PlainControl(0, 101);
  Ref<ControlObject> object3d = new ControlObject(nullptr, 0, 7);
  AutoArray<RString> path;
  path.Add("root");
  path.Add("CfgVehicles");
  path.Add("Car");
  // The name is kept in a local because the table below stores a bare character pointer into it. A
  // temporary string would be gone before the loop compares the texts.
  const RString entityName = entity->GetDebugName();

  struct Case {
    GameValue value;
    const char *text;
    const char *typeName;
  };
  // Sides 8 and 9 have names, while 10 and -1 fall outside and give an empty text but still the
  // type name "side". The config value has no entry, so its text comes from the path joined with
  // slashes.
  const Case cases[] = {
      {GameValueExt(static_cast<Object *>(entity.GetRef())), entityName.Data(), "object"},
      {GameValueExt(static_cast<Object *>(nullptr)), "<NULL-object>", "object"},
      {GameValueExt(group.GetRef()), "<No center> Alpha 1", "group"},
      {GameValueExt(static_cast<AIGroup *>(nullptr)), "<NULL-group>", "group"},
      {GameValueExt(int32_t(8)), "EMPTY", "side"},
      {GameValueExt(int32_t(9)), "AMBIENT LIFE", "side"},
      {GameValueExt(int32_t(10)), "", "side"},
      {GameValueExt(int32_t(-1)), "", "side"},
      {GameValueExt(static_cast<INode *>(nullptr)), "", "text"},
      {GameValueExt(vm.GetRef()), "<spawn>", "script"},
      {GameValueExt(static_cast<ScriptVM *>(nullptr)), "<NULL-script>", "script"},
      {GameValueExt(display.GetRef()), "Display #46", "display"},
      {GameValueExt(static_cast<Display *>(nullptr)), "No display", "display"},
      {GameValueExt(control.GetRef()), "Control #101", "control"},
      {GameValueExt(object3d.GetRef()), "Object Control #7", "control"},
      {GameValueExt(static_cast<Control *>(nullptr)), "No control", "control"},
      {GameValueExt(GameConfigValue{ParamEntryPtr(), path}), "root/CfgVehicles/Car", "config"},
      {GameValueExt(static_cast<Target *>(nullptr)), "<NULL-target>", "target"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // An empty string may hand back a null pointer, and EXPECT_STREQ treats null and "" as
    // different, so null is turned into "" first.
    EXPECT_STREQ(c.value.GetText().Data() ? c.value.GetText().Data() : "", c.text);
    EXPECT_STREQ(c.value.GetData()->GetTypeName(), c.typeName);
  }

  // The type creators: SIDE gives unknown, the three data-less types none.
  GameValue side = scope.state->CreateGameValue(GameSide);
  // Fatal on a mismatch, since the next line casts the data to GameDataSide and would read the
  // wrong class if another type had been created.
  ASSERT_TRUE(side.GetType() == GameSide);
  EXPECT_EQ(static_cast<GameDataSide *>(side.GetData())->GetSide(), 4);
  for (const GameType *type : {&GameFile, &GameTeamMember, &GameHierarchyItem}) {
    EXPECT_EQ(scope.state->CreateGameData(*type, nullptr), nullptr);
  }
}

TEST(GameValueExt, ConfigPathsCompareByNameAndLength) {
  ScriptValueScope scope;
  // The entries are null in these values, so the result depends on the paths. mixed and upper
  // differ in case alone and are equal; shorter has two names against three and is not, although
  // its first and last names match.
  AutoArray<RString> mixed, upper, shorter;
  for (const char *name : {"root", "CfgVehicles", "Car"}) mixed.Add(name);
  for (const char *name : {"ROOT", "cfgvehicles", "CAR"}) upper.Add(name);
  for (const char *name : {"root", "Car"}) shorter.Add(name);
  EXPECT_TRUE(GameValueExt(GameConfigValue{ParamEntryPtr(), mixed}).IsEqualTo(GameValueExt(GameConfigValue{ParamEntryPtr(), upper})));
  EXPECT_FALSE(GameValueExt(GameConfigValue{ParamEntryPtr(), mixed}).IsEqualTo(GameValueExt(GameConfigValue{ParamEntryPtr(), shorter})));
}

TEST(GameValueExt, TextsWithoutNodesAreEqualAndDifferFromOnesWithNodes) {
  ScriptValueScope scope;
  // Comes before the first text node is created, which is done by CreateTextStructured on the next
  // line.
  RegisterStructuredText();
  Ref<INode> node = CreateTextStructured(nullptr, "word");
  const GameValue none = GameValueExt(static_cast<INode *>(nullptr));
  const GameValue withNode = GameValueExt(node.GetRef());
  EXPECT_TRUE(none.IsEqualTo(GameValueExt(static_cast<INode *>(nullptr))));
  // Asked in both directions because the comparison runs on the value on the left: once the side
  // without a node has to cope with one that has it, and once the reverse.
  EXPECT_FALSE(none.IsEqualTo(withNode));
  EXPECT_FALSE(withNode.IsEqualTo(none));
  EXPECT_TRUE(withNode.IsEqualTo(GameValueExt(node.GetRef())));
  EXPECT_STREQ(withNode.GetText().Data(), "word");
}

TEST(GameValueExt, ValuesDoNotKeepTheirTargetsAlive) {
  ScriptValueScope scope;
  Ref<AIGroup> group = new AIGroup;
  Ref<Display> display = new Display;
  Ref<Control> control = new uitest::PlainControl(0, 3);
  const GameValue groupValue = GameValueExt(group.GetRef());
  const GameValue displayValue = GameValueExt(display.GetRef());
  const GameValue controlValue = GameValueExt(control.GetRef());
  // These are the owning references the test holds, and the values were made before they are
  // released. If a value owned its target, the texts below would still show a group, a display
  // number and a control number.
  group.Free();
  display.Free();
  control.Free();
  EXPECT_STREQ(groupValue.GetText().Data(), "<NULL-group>");
  EXPECT_STREQ(displayValue.GetText().Data(), "No display");
  EXPECT_STREQ(controlValue.GetText().Data(), "No control");
}

// ---- saving ----

class GameValueSaveTest : public testing::TestWithParam<bool> {
protected:
  // The parameter chooses the saved form: false for text, true for binary. Checks that search the
  // saved bytes for readable names run for the text form alone.
  bool Binary() const { return GetParam(); }
  // googletest builds a new fixture for each test, so worlds, network objects and reported lines
  // do not carry over through this member.
  ScriptValueScope scope;
};

TEST_P(GameValueSaveTest, ObjectsAndTargetsStoreSavedReferences) {
  Ref<EntityAI> entity = scope.MakeEntity(12);
  Ref<Target> target = new TargetMinimal(entity);
  GameValue object = GameValueExt(static_cast<Object *>(entity.GetRef()));
  GameValue targetValue = GameValueExt(target.GetRef());
  const std::string objectBytes = scope.Save(object, 1, Binary());
  const std::string targetBytes = scope.Save(targetValue, 1, Binary());
  if (!Binary()) {
    EXPECT_NE(objectBytes.find("class value"), std::string::npos);
    EXPECT_NE(targetBytes.find("class value"), std::string::npos);
  }

  // A fresh world with an entity of the same identity, and a record of it.
  scope.NewWorld();
  // Made with the same number, 12, as the entity that was saved, but a different object. The
  // loaded values must point to this one, which shows that a reference was resolved and not an old
  // pointer restored.
  Ref<EntityAI> again = scope.MakeEntity(12);
  // A minimal reference resolves to the entity's own minimal record.
  GameValue loadedObject, loadedTarget;
  ASSERT_EQ(scope.Load(objectBytes, Binary(), loadedObject), LSOK);
  ASSERT_EQ(scope.Load(targetBytes, Binary(), loadedTarget), LSOK);
  EXPECT_EQ(GetValueObject(loadedObject), static_cast<Object *>(again.GetRef()));
  ASSERT_TRUE(loadedTarget.GetType() == GameTarget);
  EXPECT_EQ(static_cast<GameDataTarget *>(loadedTarget.GetData())->GetTarget(), TargetMinimal::ForEntity(again));
  // The minimal records are reached through static functions and not through scope, so the test
  // clears them itself.
  TargetMinimal::ForgetAll();
}

TEST_P(GameValueSaveTest, SidesStoreTheirNames) {
  GameValue side = GameValueExt(int32_t(2));
  const std::string bytes = scope.Save(side, 1, Binary());
  // The side is saved by name and not by number: 2 becomes "GUER" in the text form, and loading
  // has to turn the name back into an equal side.
  if (!Binary()) {
    EXPECT_NE(bytes.find("value=\"GUER\""), std::string::npos) << bytes;
  }
  GameValue loaded;
  ASSERT_EQ(scope.Load(bytes, Binary(), loaded), LSOK);
  EXPECT_TRUE(loaded.IsEqualTo(side));
}

TEST_P(GameValueSaveTest, TheNetworkFormStoresIdsAndLoadsThroughTheNetworkManager) {
  Ref<EntityAI> entity = scope.MakeEntity(4);
  // The two parts of the id appear separately in the saved text, as creator=2 and id=77. The group
  // gets a different pair, so the two cannot be mixed up when they are loaded.
  entity->SetNetworkId(NetworkId{2, 77});
  Ref<AIGroup> group = new AIGroup;
  group->SetNetworkId(NetworkId{3, 5});
  GameValue object = GameValueExt(static_cast<Object *>(entity.GetRef()));
  GameValue groupValue = GameValueExt(group.GetRef());
  GameValue none = GameValueExt(static_cast<Object *>(nullptr));
  // Saved with 0x20000 where other tests pass 1, and the output changes accordingly: it holds
  // creator and id and has no "class value". A null object is written as creator=0.
  const std::string objectBytes = scope.Save(object, 0x20000, Binary());
  const std::string groupBytes = scope.Save(groupValue, 0x20000, Binary());
  const std::string noneBytes = scope.Save(none, 0x20000, Binary());
  if (!Binary()) {
    EXPECT_NE(objectBytes.find("creator=2"), std::string::npos) << objectBytes;
    EXPECT_NE(objectBytes.find("id=77"), std::string::npos);
    EXPECT_NE(noneBytes.find("creator=0"), std::string::npos) << noneBytes;
    EXPECT_EQ(objectBytes.find("class value"), std::string::npos);
  }

  // The manager learns of the objects after the saves, so saving must take the id from the object
  // itself. Loading then needs these entries to get from the id back to the object.
  scope.network.objects[{2, 77}] = entity;
  scope.network.objects[{3, 5}] = group;
  GameValue loadedObject, loadedGroup, loadedNone;
  ASSERT_EQ(scope.Load(objectBytes, Binary(), loadedObject), LSOK);
  ASSERT_EQ(scope.Load(groupBytes, Binary(), loadedGroup), LSOK);
  ASSERT_EQ(scope.Load(noneBytes, Binary(), loadedNone), LSOK);
  EXPECT_EQ(GetValueObject(loadedObject), static_cast<Object *>(entity.GetRef()));
  EXPECT_EQ(GetValueGroup(loadedGroup), group.GetRef());
  EXPECT_EQ(GetValueObject(loadedNone), nullptr);

  // An id that names a network object of another kind links nothing.
  scope.network.objects[{2, 77}] = group;
  GameValue wrongKind;
  // Loading still succeeds when the id leads to a group instead of an object. The mismatch shows
  // just in the link, which stays null.
  ASSERT_EQ(scope.Load(objectBytes, Binary(), wrongKind), LSOK);
  EXPECT_EQ(GetValueObject(wrongKind), nullptr);
}

TEST_P(GameValueSaveTest, ScriptsStoreTheirIndexInTheWorldsList) {
  GameValue code = scope.Evaluate("{waitUntil {false}}");
  auto spawn = [&] {
    return Ref<ScriptVM>(
        new ScriptVM(*scope.state, *static_cast<GameDataCode *>(code.GetData()), GameValue(), nullptr));
  };
  Ref<ScriptVM> first = spawn(), second = spawn(), stray = spawn();
  // The order of adding gives the saved numbers: first is at index 0 and second at 1, so the
  // listed value is saved as 1. stray is not added and is saved as -1, which loads as a null
  // script.
  scope.world->AddScriptVM(first, false);
  scope.world->AddScriptVM(second, false);
  GameValue listed = GameValueExt(second.GetRef());
  GameValue unlisted = GameValueExt(stray.GetRef());
  const std::string listedBytes = scope.Save(listed, 1, Binary());
  const std::string unlistedBytes = scope.Save(unlisted, 1, Binary());
  if (!Binary()) {
    EXPECT_NE(listedBytes.find("value=1"), std::string::npos) << listedBytes;
    EXPECT_NE(unlistedBytes.find("value=-1"), std::string::npos) << unlistedBytes;
  }
  GameValue loadedListed, loadedUnlisted;
  ASSERT_EQ(scope.Load(listedBytes, Binary(), loadedListed), LSOK);
  ASSERT_EQ(scope.Load(unlistedBytes, Binary(), loadedUnlisted), LSOK);
  EXPECT_EQ(GetValueScript(loadedListed).GetLink(), second.GetRef());
  EXPECT_EQ(GetValueScript(loadedUnlisted).GetLink(), nullptr);
  EXPECT_STREQ(loadedUnlisted.GetText().Data(), "<NULL-script>");
}

TEST_P(GameValueSaveTest, ConfigPathsAreLookedUpAgainFromTheGlobalConfiguration) {
  const char *text = "class CfgVehicles { class Car { wheels = 4; list[] = {1}; }; };";
  // The global configuration is shared by the whole program, so it is emptied before parsing and
  // again at the end of the test.
  Pars().Clear();
  ASSERT_EQ(Pars().ParseText(text, std::strlen(text), "root"), LSOK);
  // found says whether the path leads to an entry after loading, and reported whether the root
  // name is complained about. The two are independent: "other" is both reported and found, while
  // "Truck" is neither.
  struct Case {
    std::vector<const char *> names;
    bool found;
    bool reported;
  };
  const Case cases[] = {
      {{"root", "CfgVehicles", "Car"}, true, false},
      {{"ROOT", "cfgvehicles", "car"}, true, false},
      {{"root", "CfgVehicles", "Truck"}, false, false},
      // The last name may name a value of its class...
      {{"root", "CfgVehicles", "Car", "wheels"}, true, false},
      // ...but nothing is looked up inside a value.
      {{"root", "CfgVehicles", "Car", "wheels", "Car"}, false, false},
      {{"root", "CfgVehicles", "Car", "list", "x"}, false, false},
      // Another root name is reported and the path is still followed.
      {{"other", "CfgVehicles", "Car"}, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.names.back());
    AutoArray<RString> path;
    for (const char *name : c.names) path.Add(name);
    // The entry is left null when saving, so an entry present after loading can only come from a
    // new lookup along the saved path.
    GameValue value = GameValueExt(GameConfigValue{ParamEntryPtr(), path});
    const std::string bytes = scope.Save(value, 1, Binary());
    // Cleared between saving and loading, so that the line searched for below can come from this
    // load alone and not from the save or an earlier case.
    scope.lines.lines.clear();
    GameValue loaded;
    ASSERT_EQ(scope.Load(bytes, Binary(), loaded), LSOK);
    ASSERT_TRUE(loaded.GetType() == GameConfig);
    auto *config = static_cast<GameDataConfig *>(loaded.GetData());
    // The path is kept at full length even when it leads nowhere, so a value whose entry is
    // missing still knows what it referred to.
    EXPECT_EQ(config->GetPath().Size(), path.Size());
    EXPECT_EQ(!config->GetEntry().IsNull(), c.found);
    if (c.found) {
      EXPECT_STRCASEEQ(config->GetEntry()->GetName().Data(), c.names.back()) << "found ignoring case";
    }
    EXPECT_EQ(scope.lines.Has("CheckCompatibleConfigs(_value.path[0], Pars.GetName())"), c.reported);
  }
  Pars().Clear();
}

TEST_P(GameValueSaveTest, DisplaysAndControlsAreReportedAndLoadAsNull) {
  Ref<Display> display = new Display;
  Ref<Control> control = new uitest::PlainControl(0, 1);
  struct Case {
    GameValue value;
    const char *line;
  };
  const Case cases[] = {
      {GameValueExt(display.GetRef()), "lib/gameStateExt(1275) : Serialization of Display variables is not implemented"},
      {GameValueExt(control.GetRef()), "lib/gameStateExt(1305) : Serialization of Control variables is not implemented"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    // These values say that they cannot be serialized, yet saving them is still allowed: it
    // reports a line and writes something that loads as a null value of the same type.
    EXPECT_FALSE(c.value.CanSerialize());
    scope.lines.lines.clear();
    GameValue value = c.value;
    const std::string bytes = scope.Save(value, 1, Binary());
    EXPECT_TRUE(scope.lines.Has(c.line));
    GameValue loaded;
    ASSERT_EQ(scope.Load(bytes, Binary(), loaded), LSOK);
    ASSERT_TRUE(loaded.GetType() == value.GetType());
    EXPECT_TRUE(loaded.GetText() == (value.GetType() == GameDisplay ? RString("No display") : RString("No control")));
  }
  // A null one is saved without a report.
  scope.lines.lines.clear();
  GameValue null = GameValueExt(static_cast<Display *>(nullptr));
  (void)scope.Save(null, 1, Binary());
  EXPECT_FALSE(scope.lines.Has("Serialization"));
}

TEST_P(GameValueSaveTest, ASideLoadedWhereAnObjectWasSavedIsReported) {
  Ref<EntityAI> entity = scope.MakeEntity(6);
  GameValue object = GameValueExt(static_cast<Object *>(entity.GetRef()));
  ParamArchiveSave save(1, scope.state.get());
  // Serializes the data object directly instead of going through scope.Save, so that a different
  // data class can be pointed at the same saved fields further down.
  ASSERT_EQ(object.GetData()->Serialize(save), LSOK);
  QOStrStream out;
  ASSERT_TRUE(save.SaveStream(out, Binary()));
  QIStrStream in(out.Data(), static_cast<uint32_t>(out.DataSize()));
  ParamArchiveLoad load(in, scope.state.get(), Binary());
  ASSERT_TRUE(load.IsLoaded());
  GameDataSide side;
  // The side finds the type of an object in the archive and returns LSStructure. Two lines are
  // expected: one for the type that does not match and one for the base class call that failed
  // because of it.
  EXPECT_EQ(side.Serialize(load), LSStructure);
  EXPECT_TRUE(scope.lines.Has(": Value type not matching: "));
  EXPECT_TRUE(scope.lines.Has("Error in statement: base::Serialize(ar)"));
}

// Runs the parameterized tests once for each form and ends their names in Text or Binary, so a
// failure shows which form is affected.
INSTANTIATE_TEST_SUITE_P(BothForms, GameValueSaveTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "Binary" : "Text"; });

} // namespace gamevalueexttest
