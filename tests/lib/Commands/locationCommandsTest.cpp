// The LOCATION type and the location commands: their registration, the
// commands run through script text on a flat landscape (surface height 10),
// and the LOCATION values' texts and archive transfer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "lib/Commands/locationCommands.hpp"
#include "lib/Ui/sliders.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Mission/locationTypesConfig.hpp"
#include "tests/lib/Mission/recordingMap.hpp"

namespace {

// Fixture for the location commands: tests change and query locations through script text, then
// compare the script's answer with the C++ object behind the value. Exec runs statement lists and
// checks that they leave no error. Numbers, Text, String and LocationOf evaluate one expression
// and unpack the result, while Unary bypasses the evaluator to see what a command returns together
// with an error. Two stores of locations are in play: script-made ones in world.Locations(), and
// map ones in the landscape's tree, which held keeps alive.
class LocationCommandsTest : public commandtest::ScriptWorldTest<World, gamevaluetest::ScriptNetwork> {
protected:
  void SetUp() override {
    // The order matters at the end: the commands are registered on the script state, so that state
    // must be running first. Being registered last also puts their rows at the end of the overload
    // and documentation lists, which several tests rely on.
    InstallWorld(FlatLand(8, 64, 10.0f));
    InstallNetwork();
    Use(locationtest::LocationTypesConfig);
    StartScripts();
    RegisterLocationScriptCommands(*state);
  }
  // Removing an entry shrinks the list, so the loop takes index 0 until nothing is left; a
  // counting index would skip entries. The test's references to map locations go next, before the
  // base class takes the world down.
  void TearDown() override {
    while (world.Locations().Size() > 0) world.RemoveLocation(world.Locations()[0]);
    held.clear();
    ScriptWorldTest::TearDown();
  }
  // A map location of the type in the landscape's tree.
  Location *MapLocation(const char *type, const Vector3P &position) {
    // Both extents are 10, which the setter test reads back as _a. The local reference ends with
    // this method, so the copy pushed to held is what keeps the returned raw pointer usable for
    // the rest of the test.
    Ref<Location> location = new Location(GLocationTypes().New(type), position, 10, 10);
    GLandscape->GetLocations().AddLocation(location);
    held.push_back(location);
    return location;
  }
  // Statements (assignments, lists of them) in the mission's namespace;
  // they must leave no error.
  void Exec(const std::string &text) {
    // An error left by an earlier evaluation would otherwise be blamed on this text.
    state->SetError(EvalOK);
    state->EvaluateMultiple(text.c_str(), nullptr, world.GetMissionNamespace());
    EXPECT_EQ(state->GetError(), EvalOK) << text << ": " << ErrorText();
  }
  // Expects an array of numbers. For a location made with extents 50 and 30, "size l" comes back
  // as {50, 30}.
  std::vector<float> Numbers(const std::string &text) {
    const GameValue value = Run(text);
    std::vector<float> out;
    for (int i = 0; i < value.GetArray().Size(); ++i) out.push_back(value.GetArray()[i].GetScalar());
    return out;
  }
  std::string Text(const std::string &text) {
    const GameValue value = Run(text);
    // An RString may have no data, and building a std::string from a null pointer is undefined, so
    // that case becomes the empty string.
    return value.GetText().Data() ? value.GetText().Data() : "";
  }
  std::string String(const std::string &text) {
    const RString value = Run(text).GetString();
    return value.Data() ? value.Data() : "";
  }
  // The value the unary command's body gives for the operand, called as
  // the evaluator calls it (the evaluator drops a value that comes with an
  // error); the error goes to error.
  GameValue Unary(const char *name, const std::string &operand, std::string &error) {
    // The operand is evaluated first because its type picks the overload, by exact equality rather
    // than by mask. The name must be one that is registered, in lower case, since the group is
    // used without a check.
    const GameValue value = Run(operand);
    const FunctionGroup *group = state->FindFunction(name);
    for (const UnaryCommandRow &row : group->_overloads)
      if (row._operator->_argType == value.GetType()) {
        // Evaluating the operand may have touched the error state; clearing it here means the
        // reported error comes from the command's body alone.
        state->SetError(EvalOK);
        GameValue result = row._operator->_function(state.get(), value);
        error = ErrorText();
        return result;
      }
    // No overload takes the operand's type: the test is marked as failed and goes on with an empty
    // value.
    ADD_FAILURE() << name;
    return GameValue();
  }
  Location *LocationOf(const std::string &text) { return GetLocation(Run(text)); }

  std::vector<Ref<Location>> held;
};

// ---- registration ----

TEST_F(LocationCommandsTest, RowsAreFiledUnderLowerCaseNames) {
  const GameTypeType *type = state->FindType("LOCATION");
  ASSERT_NE(type, nullptr);
  // With no archive to read from, the type's factory gives the null location, and that is what the
  // text shows.
  Ref<GameData> made = type->_createFunction(nullptr);
  EXPECT_EQ(made->GetText(), RString("No location"));
  ASSERT_NE(state->FindNular("locationnull"), nullptr);
  for (const char *name : {"createlocation", "deletelocation", "nearestlocations", "nearestlocation", "position",
                           "getpos", "locationposition", "direction", "size", "type", "importance", "name", "text",
                           "rectangular", "attachedobject", "side", "isnull", "nearestlocationwithdubbing"})
    EXPECT_NE(state->FindFunction(name), nullptr) << name;
  for (const char *name : {"setposition", "setdirection", "setsize", "settype", "setimportance", "setname",
                           "settext", "setrectangular", "attachobject", "setside", "setvariable", "getvariable",
                           "in", "distance", "==", "!=", "drawlocation"}) {
    const OperatorGroup *group = state->FindOperator(name);
    ASSERT_NE(group, nullptr) << name;
    // The last overload is the one this fixture registered, because names such as "distance" and
    // "==" may already carry overloads for other types.
    const BinaryCommandRow &row = group->_overloads[group->_overloads.Size() - 1];
    EXPECT_EQ(row._priority, 4) << name;
  }
  // "distance" joins the game's overloads; its operands are the union.
  const OperatorGroup *distance = state->FindOperator("distance");
  ASSERT_GE(distance->_overloads.Size(), 2);
  const BinaryCommandRow &row = distance->_overloads[distance->_overloads.Size() - 1];
  EXPECT_EQ(row._operator->_argType1, GameLocation | GameArray);
  EXPECT_EQ(row._operator->_argType2, GameLocation | GameArray);
  EXPECT_EQ(row._name, RString("distance"));
}

// The documentation rows must stand in registration order at the very end of the list: the 36
// names below are matched against the last 36 rows. Adding or moving a command means changing this
// list at the same place.
TEST_F(LocationCommandsTest, DocumentationRowsFollowTheCommands) {
  const AutoArray<ScriptTypeEntry> &types = state->GetTypeDocs();
  ASSERT_GT(types.Size(), 0);
  EXPECT_EQ(types[types.Size() - 1]._type, GameLocation);
  EXPECT_EQ(types[types.Size() - 1]._category, RString("Location"));
  const std::vector<std::string> names = {
      "locationNull",    "createLocation", "deleteLocation",   "nearestLocations", "nearestLocation",
      "position",        "getPos",         "locationPosition", "direction",        "size",
      "type",            "importance",     "name",             "text",             "rectangular",
      "attachedObject",  "side",           "isNull",           "nearestLocationWithDubbing",
      "setPosition",     "setDirection",   "setSize",          "setType",          "setImportance",
      "setName",         "setText",        "setRectangular",   "attachObject",     "setSide",
      "setVariable",     "getVariable",    "in",               "distance",         "==",
      "!=",              "drawLocation"};
  const AutoArray<CommandDocRow> &docs = state->GetCommandDocs();
  ASSERT_GE(docs.Size(), int(names.size()));
  // With 100 rows in total, for example, the first location row would be number 64.
  const int first = docs.Size() - int(names.size());
  for (int i = 0; i < int(names.size()); ++i) {
    const CommandDocRow &doc = docs[first + i];
    SCOPED_TRACE(names[size_t(i)]);
    EXPECT_EQ(std::string(doc._name.Data()), names[size_t(i)]);
    EXPECT_EQ(std::string(doc._category.Data()), names[size_t(i)] == "drawLocation" ? "Location PC" : "Location");
    // Indices 0 to 18 are the command without operands and the unary ones, which have no priority
    // name. The binary operators start at 19 with setPosition.
    EXPECT_EQ(std::string(doc._priorityName.Data() ? doc._priorityName.Data() : ""), i >= 19 ? "function" : "");
    // The two comparisons are documented the other way round from the rest: no "since" text, but a
    // "changed" text.
    const bool compare = names[size_t(i)] == "==" || names[size_t(i)] == "!=";
    EXPECT_EQ(doc._since.IsEmpty(), compare);
    EXPECT_EQ(std::string(doc._changed.Data() ? doc._changed.Data() : ""), compare ? "5501" : "");
  }
  EXPECT_EQ(docs[first + 1]._since, RString("2.90"));
  // Row 21 is setSize, counted from locationNull as row 0.
  const CommandDocRow &setSize = docs[first + 21];
  EXPECT_EQ(setSize._implementationName, RString("LocationSetSize"));
  EXPECT_EQ(setSize._rightName, RString("[sizeX, sizeZ]"));
  EXPECT_EQ(setSize._leftType, GameLocation);
}

// ---- creation and reading ----

TEST_F(LocationCommandsTest, CreateAndRead) {
  Exec("l = createLocation [\"Town\", [100, 200], 50, 30]");
  // Script positions are ordered x, z, height. The two given coordinates return in front, and the
  // height that was left out reads as 0.
  EXPECT_EQ(Numbers("position l"), (std::vector<float>{100, 200, 0}));
  EXPECT_EQ(Numbers("size l"), (std::vector<float>{50, 30}));
  EXPECT_EQ(String("type l"), "Town");
  // The script gave neither importance nor side: a new Town starts with importance 3, and 4 is the
  // unknown side.
  EXPECT_EQ(Run("importance l").GetScalar(), 3.0f);
  EXPECT_EQ(GetValueSide(Run("side l")), 4);
  ASSERT_EQ(world.Locations().Size(), 1);
  EXPECT_EQ(LocationOf("l"), world.Locations()[0].GetRef());

  Run("l setDirection 90");
  EXPECT_NEAR(Run("direction l").GetScalar(), 90, 1e-4);
  // Scripts speak in degrees while the location stores radians: 90 becomes pi / 2, about
  // 1.5707963.
  EXPECT_FLOAT_EQ(LocationOf("l")->_angle, 1.5707963f);
  // The error reads "found, expected": one element where two are needed. The size must stay as it
  // was, so the length has to be checked before anything is written.
  EXPECT_EQ(ErrorOf("l setSize [10]"), "dim 1 2");
  EXPECT_EQ(Numbers("size l"), (std::vector<float>{50, 30}));

  struct Case {
    const char *script;
    std::string text;
  } cases[] = {
      {"text locationNull", "\"\""},
      {"size locationNull", "[0,0]"},
      {"direction locationNull", "0"},
      {"isNull locationNull", "true"},
      {"nearestLocation [[0, 0], \"NoSuchType\"]", "No location"},
      {"nearestLocationWithDubbing [0, 0]", "No location"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Text(c.script), c.text);
  }
  // These run through Unary because the returned value matters as well: a failed command still
  // answers with a null location or an empty array. An empty error text marks the case whose
  // expected message, a number in place of a string, is built at run time.
  struct ErrorCase {
    const char *command, *operand, *error, *text;
  } errorCases[] = {
      {"createlocation", "[\"Town\", [1, 2], 3]", "dim 3 4", "No location"},
      {"nearestlocations", "[[0, 0], [\"Town\"]]", "dim 2 3", "[]"},
      {"nearestlocation", "[[0, 0]]", "dim 1 2", "No location"},
      {"createlocation", "[5, [1, 2], 3, 4]", "", "No location"},
  };
  for (const ErrorCase &c : errorCases) {
    SCOPED_TRACE(c.operand);
    std::string error;
    const GameValue value = Unary(c.command, c.operand, error);
    if (*c.error) EXPECT_EQ(error, c.error);
    else EXPECT_EQ(error, TypeError(GameScalar, GameString));
    EXPECT_EQ(std::string(value.GetText().Data()), c.text);
  }
}

TEST_F(LocationCommandsTest, NearestLocationsOfTheTypes) {
  // All three lie on the x axis, seen from the origin: the hill at 30, the script-made town at 100
  // and the map town at 300. Map and script locations must be found by the same search.
  Location *hill = MapLocation("Hill", Vector3P(30, 10, 0));
  Location *far = MapLocation("Town", Vector3P(300, 10, 0));
  Exec("near = createLocation [\"Town\", [100, 0], 5, 5]");
  // For nearestLocation an empty type matches any location, so the hill at 30 wins over the nearer
  // town at 100.
  EXPECT_EQ(LocationOf("nearestLocation [[0, 0], \"\"]"), hill);
  EXPECT_EQ(LocationOf("nearestLocation [[0, 0], \"Town\"]"), LocationOf("near"));
  // The fourth element is the point to sort from, while the radius still counts from the first.
  // From x 400 the far town is 100 away and the near one 300, so their order turns round. In this
  // list form neither the number nor the empty string matches anything, which leaves the hill out.
  const GameValue found = Run("nearestLocations [[0, 0], [\"Town\", 5, \"\"], 1000, [400, 0]]");
  ASSERT_EQ(found.GetArray().Size(), 2);
  EXPECT_EQ(GetLocation(found.GetArray()[0]), far);
  EXPECT_EQ(GetLocation(found.GetArray()[1]), LocationOf("near"));
  // A radius of 150 takes in the town at 100 and leaves out the one at 300.
  EXPECT_EQ(Run("nearestLocations [[0, 0], [\"Town\"], 150]").GetArray().Size(), 1);
}

// ---- setters ----

TEST_F(LocationCommandsTest, SettersChangeScriptLocationsOnly) {
  // This location sits in the landscape's tree and not in world.Locations(), which is what makes
  // position, text, size and variables read-only for scripts.
  Location *map = MapLocation("Town", Vector3P(20, 10, 20));
  map->_text = "Map";
  Set("m", CreateGameLocation(map));
  Exec("m setPosition [5, 5]; m setText \"Other\"; m setSize [1, 2]; m setSide west");
  EXPECT_EQ(map->_position, Vector3P(20, 10, 20));
  EXPECT_EQ(map->_text, RString("Map"));
  EXPECT_EQ(map->_a, 10.0f);
  // setSide is the exception among these setters: it does reach a map location. West is stored as
  // 1, and the direct call below changes it again.
  EXPECT_EQ(map->_side, 1);
  // A value of another type gives the unknown side.
  const OperatorGroup *setSide = state->FindOperator("setside");
  // The body is called directly so that it receives a number, an operand that does not fit the
  // overload's declared type.
  setSide->_overloads[setSide->_overloads.Size() - 1]._operator->_function(state.get(), Run("m"), GameValue(5.0f));
  EXPECT_EQ(map->_side, 4);
  Run("m setVariable [\"foo\", 5]");
  EXPECT_TRUE(Run("m getVariable \"foo\"").IsNil() || !Run("m getVariable \"foo\"").GetData());

  Exec("a = createLocation [\"Zone\", [0, 0], 5, 5]; b = createLocation [\"Zone\", [10, 0], 5, 5]");
  Location *a = LocationOf("a");
  Run("a setPosition [40, 50, 2]");
  ASSERT_EQ(world.Locations().Size(), 2);
  // Moving a location also moves it to the end of the world's list: a was created first and now
  // stands behind b, while the count stays at 2.
  EXPECT_EQ(world.Locations()[1].GetRef(), a);
  EXPECT_EQ(Numbers("position a"), (std::vector<float>{40, 50, 2}));

  Run("a setVariable [\"Foo\", 5]");
  // Variable names ignore case: stored as "Foo", found as "FOO".
  EXPECT_EQ(Run("a getVariable \"FOO\"").GetScalar(), 5.0f);
  // The name is lowered on a copy: the script's string keeps its case.
  Exec("n = \"MixedName\"; a setVariable [n, 1]");
  EXPECT_EQ(String("n"), "MixedName");

  Ref<Object> tank = new Object(nullptr, CreateObjectId{});
  tank->Move(Vector3P(70, 10, 80));
  Set("tank", tank.GetRef());
  Run("a attachObject tank");
  // While an object is attached, getPos follows it. The tank stands at height 10 on ground at
  // height 10, hence the 0. The plain position command keeps answering with the location's own
  // stored point.
  EXPECT_EQ(Numbers("getPos a"), (std::vector<float>{70, 80, 0}));
  EXPECT_EQ(Numbers("position a"), (std::vector<float>{40, 50, 2}));
  EXPECT_EQ(GetValueObject(Run("attachedObject a")), tank.GetRef());
  // Attaching the null object detaches, and the location falls back to its stored point.
  Run("a attachObject objNull");
  EXPECT_EQ(Numbers("locationPosition a"), (std::vector<float>{40, 50, 2}));

  Exec("a setType \"Town\"; a setImportance 7; a setRectangular true; a setName \"home\"");
  EXPECT_EQ(String("type a"), "Town");
  EXPECT_EQ(Run("importance a").GetScalar(), 7.0f);
  EXPECT_TRUE(Run("rectangular a").GetBool());
  EXPECT_EQ(String("name a"), "home");

  Run("deleteLocation a");
  // Only b remains in the world. The script variable still exists after the deletion, but its
  // value now behaves as a null location.
  EXPECT_EQ(world.Locations().Size(), 1);
  EXPECT_TRUE(Run("isNull a").GetBool());
  EXPECT_EQ(Text("a"), "No location");
}

// ---- comparisons and distance ----

TEST_F(LocationCommandsTest, ComparisonsAndDistance) {
  // The centres are 30 and 40 apart along the axes, which gives a distance of exactly 50.
  Exec("a = createLocation [\"Zone\", [0, 0], 10, 10]; b = createLocation [\"Zone\", [30, 40], 5, 5]");
  // A null location equals nothing in script, not even another null, and != is the plain opposite.
  // Zone a has radius 10: [5, 5] lies about 7.07 from its centre and is inside, [11, 0] is
  // outside. The distance from a null location is a huge number instead of an error.
  struct Case {
    const char *script;
    std::string text;
  } cases[] = {
      {"locationNull == locationNull", "false"}, {"locationNull != locationNull", "true"},
      {"a == a", "true"},                        {"a == b", "false"},
      {"a != b", "true"},                        {"locationNull distance [0, 0]", "1e+010"},
      {"[5, 5] in a", "true"},                   {"[11, 0] in a", "false"},
      {"[5, 5] in locationNull", "false"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Text(c.script), c.text);
  }
  EXPECT_NEAR(Run("a distance b").GetScalar(), 50, 1e-3);
  EXPECT_NEAR(Run("a distance [30, 40]").GetScalar(), 50, 1e-3);
  GameValue unread;
  EXPECT_EQ(ErrorOf("[5] in a", &unread), "dim 1 3");
  EXPECT_FALSE(unread.GetBool());
  // The evaluator's own equality finds two null locations equal.
  const GameValue n1 = CreateGameLocation(nullptr), n2 = CreateGameLocation(nullptr);
  EXPECT_TRUE(n1.GetData()->IsEqualTo(n2.GetData()));
}

// ---- values ----

TEST_F(LocationCommandsTest, ValueTexts) {
  // Without a name, the text is made of the type and the rounded x and z: 1234.6 gives 1235 and
  // 987.2 gives 987.
  Ref<DynamicLocation> location = new DynamicLocation("Town", Vector3P(1234.6f, 0, 987.2f), 1, 1);
  world.AddLocation(location);
  const GameValue value = CreateGameLocation(location);
  EXPECT_EQ(value.GetText(), RString("Location Town at 1235, 987"));
  // NaN and 1e30 have no integer equivalent, and converting them directly would be undefined; the
  // text shows 0 for both.
  location->_position = Vector3P(std::numeric_limits<float>::quiet_NaN(), 0, 1e30f);
  EXPECT_EQ(value.GetText(), RString("Location Town at 0, 0"));
  Set("l", value);
  Run("l setName \"home\"");
  EXPECT_EQ(value.GetText(), RString("home"));
}

TEST_F(LocationCommandsTest, ValuesSaveTheirLocationsReference) {
  Ref<DynamicLocation> location = new DynamicLocation("Town", Vector3P(5, 0, 5), 1, 1);
  world.AddLocation(location);
  // The archive stores a location by its number, so numbering has to happen before the value is
  // saved.
  world.NumberLocations();
  GameValue value = CreateGameLocation(location);
  ParamArchiveSave save(1, state.get());
  ASSERT_EQ(value.Serialize(save), LSOK);
  QOStrStream out;
  ASSERT_TRUE(save.SaveStream(out));
  const std::string text(out.Data(), out.DataSize());
  EXPECT_NE(text.find("class value"), std::string::npos) << text;
  EXPECT_NE(text.find("id=-1"), std::string::npos) << text;

  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad load(in, state.get());
  ASSERT_TRUE(load.IsLoaded());
  GameValue loaded;
  ASSERT_EQ(loaded.Serialize(load), LSOK);
  // Loading takes two passes over the same value. After the second one it must point at the very
  // object that still lives in the world, not at a copy.
  load.SetPass(2);
  ASSERT_EQ(loaded.Serialize(load), LSOK);
  EXPECT_EQ(GetLocation(loaded), location.GetRef());

  GameValue none = CreateGameLocation(nullptr);
  ParamArchiveSave empty(1, state.get());
  // A null location saves without error but leaves no "value" class in the output.
  ASSERT_EQ(none.Serialize(empty), LSOK);
  QOStrStream emptyOut;
  ASSERT_TRUE(empty.SaveStream(emptyOut));
  EXPECT_EQ(std::string(emptyOut.Data(), emptyOut.DataSize()).find("class value"), std::string::npos);
}

TEST_F(LocationCommandsTest, DrawLocationDrawsOnMapsOnly) {
  Ref<locationtest::RecordingMap> map = new locationtest::RecordingMap;
  Ref<CSlider> other = new CSlider(7);
  Set("map", CreateGameControl(map));
  Set("other", CreateGameControl(other));
  Exec("h = createLocation [\"Hill\", [10, 20], 1, 1]");
  Ref<Object> tank = new Object(nullptr, CreateObjectId{});
  tank->Move(Vector3P(70, 10, 80));
  // The attached tank stands at (70, 80), yet the icon is expected at (10, 20): drawing uses the
  // location's own position, raised to the ground height of 10.
  LocationOf("h")->_attached = tank.GetRef();
  // Three attempts, one recorded call: the slider is not a map, and the null location has nothing
  // to draw. Exec also checks that neither case raises an error.
  Exec("map drawLocation h; other drawLocation h; map drawLocation locationNull");
  EXPECT_EQ(map->calls, (std::vector<std::string>{"mount (10,10,20) 10"}));
}

} // namespace
