#pragma once
// What the command tests that run script text on soldiers and vehicles
// build: the test's world, landscape and network installed as the game's
// for the test's length, an evaluator with the game's command tables, and
// a West group of soldiers that scripts know by their names.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameCommandTables.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace commandtest {

// A world whose camera's controlling unit is the one the test names.
class CameraWorld : public gamevaluetest::ScriptWorld {
public:
  AIBrain *GetCameraOnBrain() const override { return cameraBrain; }
  AIBrain *cameraBrain = nullptr;
};

// A crewed-type test whose scripts run in a world of the test's own type,
// talking to a network manager of the test's own type. SetUp installs what
// it needs in the order it needs; TearDown gives the game back its world,
// landscape and network once the derived fixture has let go of its objects.
template <class WorldType, class NetworkType>
class ScriptWorldTest : public crewtest::CrewedTypeTest {
protected:
  void TearDown() override {
    state.reset();
    if (networkInstalled) NetworkManager::SetInstance(previousNetwork);
    GLandscape = previousLandscape;
    GWorld = previousWorld;
    crewtest::CrewedTypeTest::TearDown();
  }

  // The world and the landscape become the game's; the evaluator's core
  // commands are registered once.
  void InstallWorld(Landscape &land) {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    previousWorld = GWorld;
    GWorld = &world;
    previousLandscape = GLandscape;
    GLandscape = &land;
  }
  // Flat ground at height 10: land x land squares over terrain x terrain
  // vertices, cellSize metres apart.
  Landscape &FlatLand(int land, int terrainSize, float cellSize) {
    return terrain.Make(land, terrainSize, cellSize, [](int, int) { return 10.0f; });
  }
  void InstallNetwork() {
    previousNetwork = NetworkManager::SetInstance(&network);
    networkInstalled = true;
  }
  // An evaluator with the game's script commands.
  void StartScripts() {
    state = std::make_unique<GameState>();
    RegisterGameScriptCommandsWith(*state, GameScriptCommandTables());
  }

  // The value of the text in the mission's namespace; the error it left
  // goes to error ("" for none), or must be none when error is not asked for.
  GameValue Run(const std::string &text, std::string *error = nullptr) {
    state->SetError(EvalOK);
    GameValue value = state->Evaluate(text.c_str(), nullptr, world.GetMissionNamespace());
    if (error) *error = ErrorText();
    else EXPECT_EQ(state->GetError(), EvalOK) << text << ": " << ErrorText();
    return value;
  }
  // The value of the text, whatever error it left.
  GameValue Eval(const std::string &text) {
    state->SetError(EvalOK);
    return state->Evaluate(text.c_str(), nullptr, world.GetMissionNamespace());
  }
  // The error the text leaves ("" for none); its value goes to result.
  std::string ErrorOf(const std::string &text, GameValue *result = nullptr) {
    std::string error;
    GameValue value = Run(text, &error);
    if (result) *result = value;
    return error;
  }
  int Error() const { return state->GetError(); }
  std::string ErrorText() const { return state->GetErrorText().Data() ? state->GetErrorText().Data() : ""; }
  // The text of a TYPE error, as the argument messages give it.
  std::string TypeError(const GameType &found, const GameType &expected) const {
    return std::string("type ") + state->GetTypeName(found).Data() + " " + state->GetTypeName(expected).Data();
  }
  // A variable of the mission; scripts name it in any case, the namespace
  // keeps it in lower case.
  void Set(std::string name, const GameValue &value) {
    for (char &c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    world.GetMissionNamespace()->VarSet(name.c_str(), value);
  }
  void Set(const std::string &name, Object *object) { Set(name, CreateGameObject(object)); }
  static Person *PersonOf(AIBrain *unit) { return CastToPerson(unit->GetPerson()); }

  terraintest::TerrainLandscapeScope terrain;
  WorldType world;
  NetworkType network;
  gamevaluetest::ArgumentMessages messages;
  std::unique_ptr<GameState> state;
  Ref<EntityAITypePlain> plainType;

private:
  World *previousWorld = nullptr;
  Landscape *previousLandscape = nullptr;
  NetworkManager *previousNetwork = nullptr;
  bool networkInstalled = false;
};

// The West centre of the world holds group G with its main subgroup; the
// soldiers join it as units, and the ones with a name are known to the
// world by a vehicle id of their own and to the scripts by that name.
template <class WorldType = gamevaluetest::ScriptWorld, class NetworkType = gamevaluetest::ScriptNetwork>
class ScriptGroupTest : public ScriptWorldTest<WorldType, NetworkType> {
protected:
  // Lets the soldiers go of their brains, then calls Release for the
  // test's own objects, then lets the group and the centre go.
  void TearDown() override {
    this->state.reset();
    for (Person *person : persons) person->SetBrain(nullptr);
    Release();
    group = nullptr;
    mainSubgroup = nullptr;
    this->world.SetCenter(TWest, nullptr);
    center = nullptr;
    units.clear();
    persons.clear();
    this->plainType = nullptr;
    ScriptWorldTest<WorldType, NetworkType>::TearDown();
  }
  // The test's vehicles, objects and types go here, while the group is
  // still there.
  virtual void Release() {}

  // The West centre with group G and its main subgroup.
  void MakeGroup() {
    center = new AICenter(TWest);
    this->world.SetCenter(TWest, center);
    group = new AIGroup;
    ASSERT_TRUE(center->AddGroup(group, 1));
    mainSubgroup = new AISubgroup;
    group->SetMainSubgroup(mainSubgroup);
  }
  // A soldier of the plain type at the position, in the subgroup.
  AIUnit *Soldier(const char *name, AISubgroup *subgroup, const Vector3P &position) {
    Ref<Person> person = new Person(nullptr, this->plainType, CreateObjectId{});
    person->Move(position);
    return Join(person, subgroup, name);
  }
  // The person becomes a unit of the group and the subgroup; a name makes
  // it known to the world and the scripts.
  AIUnit *Join(Person *person, AISubgroup *subgroup, const char *name = nullptr) {
    Ref<AIUnit> unit = new AIUnit(person);
    person->SetUnit(unit);
    group->AddUnit(unit);
    subgroup->AddUnit(unit);
    persons.push_back(person);
    units.push_back(unit);
    if (name) Name(name, person);
    return unit;
  }
  // Known to the world by a vehicle id of its own.
  void Name(const char *name, Object *object) {
    object->SetVehicleId(int32_t(names.size()) + 1);
    this->world.Add(object);
    names.push_back({name, object});
  }
  // Every named object a mission variable of its name, and the group G.
  void SetNames() {
    for (const auto &[name, object] : names) this->Set(name, CreateGameObject(object));
    this->Set("G", GameValueExt(group.GetRef()));
  }
  // The object's name in the fixture: "null" for none, "?" for one it
  // did not name.
  std::string NameOf(Object *object) const {
    if (!object) return "null";
    for (const auto &[n, o] : names)
      if (o == object) return n;
    return "?";
  }
  std::string Who(const std::string &text) { return NameOf(GetValueObject(this->Run(text))); }
  // The objects of the array the text gives, by their names.
  std::vector<std::string> Objects(const std::string &text) {
    const GameValue value = this->Run(text);
    std::vector<std::string> out;
    for (int i = 0; i < value.GetArray().Size(); ++i) out.push_back(NameOf(GetValueObject(value.GetArray()[i])));
    return out;
  }
  bool Bool(const std::string &text) { return this->Run(text).GetBool(); }
  // The landscape's report lines holding the text.
  int Lines(const std::string &text) const {
    int n = 0;
    for (const std::string &line : this->terrain.frameLines.lines) n += line.find(text) != std::string::npos;
    return n;
  }

  Ref<AICenter> center;
  Ref<AIGroup> group;
  Ref<AISubgroup> mainSubgroup;
  std::vector<Ref<Person>> persons;
  std::vector<Ref<AIUnit>> units;
  std::vector<std::pair<std::string, ::Object *>> names;
};

} // namespace commandtest
