// The identity, rank, vehicle set-up and creation commands, evaluated as
// script text on an evaluator with the game's command tables. The fixture:
// flat ground at height 10; a group with the lieutenant "Miller" (M), a
// soldier with an empty name (U) and a dead soldier (D); an empty car K
// with one turret, of a class on side 1; an object O of a class on side 7;
// a house H; mine classes whose "ammo" names ammunition or a vehicle; and a
// network manager double that knows owners, identities and a respawn delay.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/identityRankCommands.hpp"
#include "lib/Commands/vehicleCreation.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkObject.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/entityList.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace identityranktest {

// Each class exists for one branch. Car and Loner both have a faction and differ in their side,
// MineClass names real ammunition, and NotAMine names a vehicle class where ammunition is
// expected. The ranks array is indexed by rank number, so rank 5 starts at 5000 experience.
const char *IdentityConfig = R"(
class NewTurret { TURRET_KEYS; };
class CfgVehicles {
  class Vehicle { scope = 2; simulation = "car"; VEHICLE_KEYS; };
  class Car : Vehicle {
    side = 1;
    faction = "Blue";
    class Turrets { class Gun : NewTurret { primaryGunner = 1; commanding = 0; }; };
  };
  class Loner : Vehicle { side = 7; faction = "Grey"; };
  class MineClass { ammo = "MineAmmo"; };
  class NotAMine { ammo = "Car"; };
};
class CfgAmmo { class MineAmmo { simulation = "shotMine"; hit = 5; timeToLive = 20; }; };
class CfgMagazines { class Clip { count = 30; ammo = "MineAmmo"; }; };
class CfgExperience { ranks[] = {0, 500, 1500, 2500, 3500, 5000, 7500}; };
)";

// Owners, identities, the local player and the respawn delay the test
// names; the objects announced to it.
class IdentityNetwork : public NetworkManager {
public:
  // The question is counted before the lookup, so asking about an unlisted object still counts.
  // Such an object gets owner 0, the same number the script command gives for an object it never
  // asked about; only the counter tells the two apart.
  int32_t GetObjectOwner(const NetworkId &id) const override {
    ++ownerQuestions;
    auto it = owners.find({id.creator, id.id});
    return it == owners.end() ? 0 : it->second;
  }
  // The pointer leads into the map and stays valid while the entry exists, because std::map does
  // not move its nodes. An unlisted player gives null.
  const PlayerIdentity *FindIdentity(int32_t player) const override {
    auto it = identities.find(player);
    return it == identities.end() ? nullptr : &it->second;
  }
  int32_t GetPlayer() const override { return localPlayer; }
  float GetRespawnVehicleDelay() const override { return respawnDelay; }
  void PublicVariable(const RString &name) override { published.Add(name); }
  AutoArray<RString> published;
  // Nothing is sent; the call is only recorded. The stored pointer is raw and keeps nothing alive,
  // so it is good for comparing addresses while the object still exists.
  void CreateObject(NetworkObject *object, bool full) override { created.push_back({object, full}); }

  std::map<std::pair<int32_t, int32_t>, int32_t> owners;
  std::map<int32_t, PlayerIdentity> identities;
  int32_t localPlayer = 0;
  float respawnDelay = 0.0f;
  // Mutable because the owner query that increments it is const.
  mutable int ownerQuestions = 0;
  std::vector<std::pair<NetworkObject *, bool>> created;
};

class IdentityRankCommandsTest : public commandtest::ScriptWorldTest<World, IdentityNetwork> {
protected:
  // The order matters: world, network and configuration come first because the types are built
  // from them, then the objects, then the scripts. The variables are set from the list that Name
  // has filled, so an object named after this point is not visible to scripts.
  void SetUp() override {
    InstallWorld(FlatLand(4, 32, 10.0f));
    InstallNetwork();
    UseCrew(IdentityConfig);
    // A type without a configuration entry. The soldiers and the house share it, which spares the
    // configuration a class for each.
    plainType = new EntityAITypePlain(ParamEntryPtr());

    group = new AIGroup(true);
    miller = Soldier("M", "Miller");
    miller->GetInfo().rank = RankLieutenant;
    unnamed = Soldier("U", "");
    dead = Soldier("D", "Baker");
    // Only the life state of the brain changes, no damage is done. The name command must therefore
    // recognise this soldier as dead through the brain.
    dead->GetBrain()->SetLifeState(LifeDead);

    car = new Transport(Make("Car"), nullptr, true);
    Name("K", car);
    loner = new Transport(Make("Loner"), nullptr, true);
    Name("O", loner);
    // A plain Entity, not a Transport or a Person. It serves throughout as the object that exists
    // but that most of these commands do not apply to.
    house = new Entity(nullptr, plainType, CreateObjectId{});
    Name("H", house);

    StartScripts();
    for (const auto &[name, object] : names) world.GetMissionNamespace()->VarSet(name.c_str(), CreateGameObject(object));
    // What loading the types reported is not the commands'.
    terrain.frameLines.lines.clear();
  }
  // Takes things down in reverse: the evaluator, then the world's objects, then the fixture's own
  // references, then the types, and last the base class. Clearing the types while objects still
  // used them would break the order that the mines need.
  void TearDown() override {
    state.reset();
    // The mines hold their ammunition's type, which must go before the
    // configuration it was read from; the land squares hold them too.
    for (int i = 0; i < world.FastVehicles().Size(); ++i) UnregisterFromLandscape(world.FastVehicles()[i]);
    world.FastVehicles().Clear();
    world.Clear();
    // Soldier builds each unit from its person and hands it back to that person. This tie is cut
    // before the references are dropped.
    for (Person *person : persons) person->SetBrain(nullptr);
    persons.clear();
    names.clear();
    car = nullptr;
    loner = nullptr;
    house = nullptr;
    group = nullptr;
    plainType = nullptr;
    // The magazine registry is reached through a free function and is not a member of the fixture,
    // so the Clip type created by the ammunition test has to be removed here by hand.
    MagazineTypes().Clear();
    ScriptWorldTest::TearDown();
  }

  // Returns a raw pointer. The reference in persons keeps the soldier alive, so the pointer is
  // good until TearDown clears that list.
  Person *Soldier(const char *variable, const char *identityName) {
    Ref<Person> person = new Person(nullptr, plainType, CreateObjectId{});
    Ref<AIUnit> unit = new AIUnit(person);
    person->SetUnit(unit);
    group->AddUnit(unit);
    person->GetInfo().name = RString(identityName);
    persons.push_back(person);
    Name(variable, person);
    return person;
  }
  // Scripts name the variables in lower case.
  void Name(const char *variable, Object *object) {
    std::string name = variable;
    for (char &c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    names.push_back({name, object});
  }
  // Evaluates the text, expects no error and returns the result as a std::string. A string value
  // may have null data, from which a std::string must not be built, so null becomes the empty
  // string and tests cannot tell the two apart.
  std::string Text(const std::string &text) {
    const GameValue value = Eval(text);
    EXPECT_EQ(state->GetError(), EvalOK) << text;
    return value.GetString().Data() ? value.GetString().Data() : "";
  }
  float Number(const std::string &text) {
    const GameValue value = Eval(text);
    EXPECT_EQ(state->GetError(), EvalOK) << text;
    return value.GetScalar();
  }
  // Returns the logged lines that begin with "report: ", without that prefix, which is 8
  // characters long. Lines of other kinds are skipped, so exact comparisons see reports only. The
  // log is not emptied; tests clear it between steps.
  std::vector<std::string> Reports() const {
    std::vector<std::string> out;
    for (const std::string &line : terrain.frameLines.lines)
      if (line.rfind("report: ", 0) == 0) out.push_back(line.substr(8));
    return out;
  }

  Ref<AIGroup> group;
  std::vector<Ref<Person>> persons;
  // Raw pointers, used once by SetUp to set the script variables; ownership is with the references
  // beside them.
  std::vector<std::pair<std::string, Object *>> names;
  Person *miller = nullptr, *unnamed = nullptr, *dead = nullptr;
  Ref<Transport> car, loner;
  Ref<Entity> house;
};

// ---- name ----

TEST_F(IdentityRankCommandsTest, NameGivesTheIdentityNameOrTheErrorText) {
  EXPECT_EQ(Text("name M"), "Miller");
  EXPECT_TRUE(Reports().empty());
  // The error text is the value of the expression. The evaluator reports no error, which Text
  // checks, and nothing is logged either.
  EXPECT_EQ(Text("name H"), "Error: No vehicle");
  EXPECT_EQ(Text("name objNull"), "Error: No vehicle");
  EXPECT_TRUE(Reports().empty());
}

TEST_F(IdentityRankCommandsTest, NameReportsEmptyNamesDeadUnitsAndVehiclesWithoutUnits) {
  EXPECT_EQ(Text("name U"), "");
  ASSERT_EQ(Reports().size(), 1u);
  // With no name to print, the report identifies the unit by the debug name of its brain.
  EXPECT_EQ(Reports()[0], "WARNING: Function 'name' - " + std::string(unnamed->GetBrain()->GetDebugName().Data()) +
                              " has empty name");
  // Reports accumulate, so the log is emptied before each step that compares the whole list.
  terrain.frameLines.lines.clear();

  EXPECT_EQ(Text("name D"), "Baker");
  EXPECT_EQ(Reports(), std::vector<std::string>{"WARNING: Function 'name' - Baker is dead"});
  terrain.frameLines.lines.clear();

  // The id is what the second report line prints, as creator and number: 2:5.
  car->SetNetworkId(NetworkId{2, 5});
  EXPECT_EQ(Text("name K"), "Error: No unit");
  EXPECT_EQ(Reports(), (std::vector<std::string>{
                           "WARNING: Function 'name' - " + std::string(car->GetDebugName().Data()) + " has no unit",
                           " - network id 2:5"}));
}

// Names come from players: one that looks like a format is written as it
// stands, both for a unit and for a person without a unit.
TEST_F(IdentityRankCommandsTest, NameWritesFormatLikeNamesAsTheyStand) {
  // If the name were passed on as a format string, %n and %s would be interpreted, and would read
  // arguments that were never given.
  dead->GetInfo().name = RString("%n%s");
  EXPECT_EQ(Text("name D"), "%n%s");
  EXPECT_EQ(Reports(), std::vector<std::string>{"WARNING: Function 'name' - %n%s is dead"});
  terrain.frameLines.lines.clear();

  Ref<Person> loose = new Person(nullptr, plainType, CreateObjectId{});
  loose->GetInfo().name = RString("%s%d");
  // This person has no brain whose life state could say dead, so full damage is what leads to the
  // final " - dead" line.
  loose->SetDamage(1.0f);
  // Set directly, because SetUp has already copied the list of names into the namespace.
  world.GetMissionNamespace()->VarSet("loose", CreateGameObject(loose));
  EXPECT_EQ(Text("name loose"), "Error: No unit");
  const std::vector<std::string> reports = Reports();
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[2], " - person %s%d");
  EXPECT_EQ(reports[3], " - dead");
}

// ---- faction, owner, player id ----

TEST_F(IdentityRankCommandsTest, FactionOnlyForTheFourPlayableSides) {
  EXPECT_EQ(Text("faction K"), "Blue");
  // The class of O does have a faction, "Grey". It is side 7 that withholds it, not a missing
  // entry.
  EXPECT_EQ(Text("faction O"), "");
  EXPECT_EQ(Text("faction H"), "");
  EXPECT_EQ(Text("faction objNull"), "");
}

TEST_F(IdentityRankCommandsTest, OwnerAsksTheServerOnlyForNetworkedObjects) {
  car->SetNetworkId(NetworkId{2, 5});
  loner->SetNetworkId(NetworkId{2, 6});
  // The house gets an id but no entry in owners, so its 0 below is the network manager's answer.
  // It counts as the third question.
  house->SetNetworkId(NetworkId{2, 7});
  network.owners[{2, 5}] = 9;
  network.owners[{2, 6}] = 1;
  EXPECT_EQ(Number("owner K"), 9.0f);
  EXPECT_EQ(Number("owner O"), 1.0f);
  EXPECT_EQ(Number("owner H"), 0.0f);
  EXPECT_EQ(network.ownerQuestions, 3);
  // Local only (creator 0): the server is not asked.
  EXPECT_EQ(Number("owner M"), 0.0f);
  EXPECT_EQ(Number("owner objNull"), 0.0f);
  EXPECT_EQ(network.ownerQuestions, 3);
}

TEST_F(IdentityRankCommandsTest, PlayerUidOfRemoteLocalAndAIPersons) {
  // Adding the second identity below does not invalidate this reference, since std::map keeps its
  // elements in place.
  PlayerIdentity &remote = network.identities[7];
  remote.player = 7;
  remote.name = "Remote";
  remote.id = "uid-remote";
  PlayerIdentity &local = network.identities[3];
  local.player = 3;
  local.name = "Local";
  local.id = "uid-local";
  // Selects which identity belongs to this machine's player. It has no effect on M until M is made
  // the real player.
  network.localPlayer = 3;

  EXPECT_EQ(Text("getPlayerUID M"), "") << "an AI soldier";
  world.SetRealPlayer(miller);
  EXPECT_EQ(Text("getPlayerUID M"), "uid-local");

  // From here the person's remote player number decides. Without one it counts as AI, 7 finds an
  // identity, and 8 finds none.
  unnamed->SetLocal(false);
  EXPECT_EQ(Text("getPlayerUID U"), "") << "a remote AI person";
  unnamed->SetRemotePlayer(7);
  EXPECT_EQ(Text("getPlayerUID U"), "uid-remote");
  unnamed->SetRemotePlayer(8);
  EXPECT_EQ(Text("getPlayerUID U"), "") << "a player without identity";
  EXPECT_EQ(Text("getPlayerUID K"), "");
  EXPECT_EQ(Text("getPlayerUID H"), "");
}

// ---- ranks and ability ----

TEST_F(IdentityRankCommandsTest, RankReadsTheFirstNameOfTheRank) {
  // One rank can have several accepted spellings, as the setRank cases show with "lieutnant".
  // Reading it back gives the first of them.
  EXPECT_EQ(Text("rank M"), "LIEUTENANT");
  EXPECT_EQ(Number("rankId M"), 3.0f);
  EXPECT_EQ(Text("rank H"), "");
  // An object without a rank gives 0, which is also a valid rank number, so a script cannot tell
  // them apart by rankId alone.
  EXPECT_EQ(Number("rankId H"), 0.0f);
  EXPECT_EQ(Number("rankId K"), 0.0f) << "an empty car has no commander";
}

TEST_F(IdentityRankCommandsTest, SetRankSetsTheRankAndBothExperienceValues) {
  const struct {
    const char *name;
    int rank;
  } cases[] = {{"major", 5}, {"lieutnant", 3}, {"LIEUTENANT", 3}, {"Colonel", 6},
               {"general", 0}, {"UNDEFINED", 0}, {"", 0}};
  for (const auto &c : cases) {
    // Corporal is the result of none of the cases, so a command that did nothing would fail in
    // every one, including those that expect 0.
    miller->GetInfo().rank = RankCorporal;
    Eval("M setRank \"" + std::string(c.name) + "\"");
    ASSERT_EQ(Error(), EvalOK) << c.name;
    const AIUnitInfo &info = miller->GetInfo();
    EXPECT_EQ(int(info.rank), c.rank) << c.name;
    EXPECT_FLOAT_EQ(info.experience, GetRankExperience(c.rank)) << c.name;
    EXPECT_FLOAT_EQ(info.initExperience, GetRankExperience(c.rank)) << c.name;
    // The rank is also read through the unit, which must agree with the person's info.
    EXPECT_EQ(int(miller->GetBrain()->GetUnit()->GetRank()), c.rank) << c.name;
  }
  EXPECT_FLOAT_EQ(GetRankExperience(5), 5000.0f);
  Eval("M setUnitRank \"captain\"");
  EXPECT_EQ(Text("rank M"), "CAPTAIN");
  // An object without a rank is passed over without an evaluation error.
  Eval("H setRank \"major\"");
  EXPECT_EQ(Error(), EvalOK);
}

TEST_F(IdentityRankCommandsTest, SetUnitAbilityRefusesNumbersThatAreNotFinite) {
  AIBrain *brain = miller->GetBrain();
  Eval("M setUnitAbility 0.7");
  EXPECT_FLOAT_EQ(brain->GetAbility(), 0.7f);
  for (float bad : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
    // The handler is called directly, so that the value reaches it without being written as script
    // text. The ability must keep the 0.7 set before.
    UnitSetAbility(state.get(), CreateGameObject(miller), GameValue(bad));
    EXPECT_FLOAT_EQ(brain->GetAbility(), 0.7f) << bad;
  }
}

// ---- vehicle set-up ----

TEST_F(IdentityRankCommandsTest, VehicleVarNameOnlyForAIEntities) {
  Eval("K setVehicleVarName \"tank1\"");
  EXPECT_EQ(Text("vehicleVarName K"), "tank1");
  // The setter ignores the house silently, so the failure shows only when the name is read back.
  Eval("H setVehicleVarName \"house1\"");
  EXPECT_EQ(Error(), EvalOK);
  EXPECT_EQ(Text("vehicleVarName H"), "");
}

TEST_F(IdentityRankCommandsTest, SetVehicleArmorKeepsTheVehicleAlive) {
  Eval("K setVehicleArmor 0");
  // Damage is 1 minus the armor. Armor 0 would give damage 1 and destroy the car, so the result is
  // capped at 0.97, while 0.6 gives 0.4 unchanged.
  EXPECT_FLOAT_EQ(car->GetTotalDamage(), 0.97f);
  EXPECT_FALSE(car->IsDestroyed());
  Eval("K setVehicleArmor 0.6");
  EXPECT_FLOAT_EQ(car->GetTotalDamage(), 0.4f);
  for (float bad : {std::nanf(""), -std::numeric_limits<float>::infinity()}) {
    VehSetArmor(state.get(), CreateGameObject(car), GameValue(bad));
    EXPECT_FLOAT_EQ(car->GetTotalDamage(), 0.4f) << bad;
  }
  // Unlike the variable name, armor also works on an object that is not an AI entity.
  Eval("H setVehicleArmor 0.5");
  EXPECT_FLOAT_EQ(house->GetTotalDamage(), 0.5f);
}

TEST_F(IdentityRankCommandsTest, SetVehicleAmmoFillsTheMagazinesOfEveryHolder) {
  ASSERT_EQ(car->GetTurrets().Size(), 1);
  std::vector<Ref<Magazine>> magazines;
  // The car's own weapons and those of its turret are separate holders. Filling only the first
  // would leave the gun's magazine untouched.
  WeaponsState *holders[] = {&car->GetWeaponsState(), &car->GetTurrets()[0]->GetWeaponsState()};
  for (WeaponsState *holder : holders) {
    Ref<Magazine> magazine = new Magazine(MagazineTypes().New("Clip"));
    magazine->SetAmmo(30);
    holder->AddMagazine(car, magazine);
    magazines.push_back(magazine);
  }
  Eval("K setVehicleAmmo 0.5");
  // The fraction applies to the capacity of the Clip class: 30 * 0.5 = 15.
  for (const Ref<Magazine> &magazine : magazines) EXPECT_EQ(magazine->GetAmmo(), 15);
  VehSetAmmo(state.get(), CreateGameObject(car), GameValue(std::nanf("")));
  for (const Ref<Magazine> &magazine : magazines) EXPECT_EQ(magazine->GetAmmo(), 15);
  // A fraction outside 0..1 gives an empty or a full magazine, never a
  // count the magazine cannot hold.
  Eval("K setVehicleAmmo -1");
  for (const Ref<Magazine> &magazine : magazines) EXPECT_EQ(magazine->GetAmmo(), 0);
  Eval("K setVehicleAmmo 3");
  for (const Ref<Magazine> &magazine : magazines) EXPECT_EQ(magazine->GetAmmo(), 30);
}

TEST_F(IdentityRankCommandsTest, VehicleInitStatementsAreSetAndCleared) {
  Eval("K setVehicleInit \"x = 1\"");
  Eval("M setVehicleInit \"y = 2\"");
  Eval("H setVehicleInit \"z = 3\"");
  // Three commands but two entries, because the house is not accepted. The entries keep the order
  // in which they were set.
  ASSERT_EQ(world.VehicleInits().Size(), 2);
  EXPECT_EQ(world.VehicleInits()[0].GetVehicle(), car.GetRef());
  EXPECT_STREQ(world.VehicleInits()[0].GetInit().Data(), "x = 1");
  // Removes the car's entry only; the soldier's moves up to index 0.
  Eval("clearVehicleInit K");
  ASSERT_EQ(world.VehicleInits().Size(), 1);
  EXPECT_EQ(world.VehicleInits()[0].GetVehicle(), miller);
}

TEST_F(IdentityRankCommandsTest, RespawnVehicleSetsTheRespawnMembersInNetworkMode) {
  world.SetMode(World::GModeNetware);
  network.respawnDelay = 45.0f;
  const struct {
    const char *operand;
    float delay;
    int count;
  } cases[] = {{"[]", 45, 0}, {"[-1]", 45, 0}, {"[30, 2]", 30, 2}, {"[12.5]", 12, 0}, {"[0, 1]", 0, 1}};
  for (const auto &c : cases) {
    // These members start with values that differ from the expected ones, so the checks prove that
    // the command resets them. The side goes from 4 to 1, the side of the Car class.
    car->respawnFlying = true;
    car->respawnUnit = SoftLink<Object>(miller);
    car->respawnSide = 4;
    Eval("K respawnVehicle " + std::string(c.operand));
    ASSERT_EQ(Error(), EvalOK) << c.operand;
    EXPECT_EQ(car->respawnDelay, c.delay) << c.operand;
    EXPECT_EQ(car->respawnCount, c.count) << c.operand;
    EXPECT_EQ(car->respawnSide, 1) << c.operand;
    EXPECT_FALSE(car->respawnFlying) << c.operand;
    EXPECT_EQ(car->respawnUnit.GetLink(), nullptr) << c.operand;
  }
}

TEST_F(IdentityRankCommandsTest, RespawnVehicleRefusesMalformedArraysAndOtherModes) {
  world.SetMode(World::GModeNetware);
  car->respawnDelay = 7.0f;
  Eval("K respawnVehicle [1, 2, 3]");
  // The first number is the size given, the second the size expected: three elements where at most
  // two are allowed.
  EXPECT_EQ(ErrorText(), "dim 3 2");
  Eval("K respawnVehicle [\"a\"]");
  EXPECT_EQ(Error(), EvalType);
  // The first element is valid here, yet the delay must stay 7. Both elements have to be checked
  // before either is stored.
  Eval("K respawnVehicle [5, \"a\"]");
  EXPECT_EQ(Error(), EvalType);
  EXPECT_EQ(car->respawnDelay, 7.0f) << "nothing changes after an error";

  // Outside a network game the command accepts the same operand without an error and changes
  // nothing.
  world.SetMode(World::GModeArcade);
  Eval("K respawnVehicle [30, 2]");
  EXPECT_EQ(Error(), EvalOK);
  EXPECT_EQ(car->respawnDelay, 7.0f);
  EXPECT_EQ(car->respawnCount, 0);
}

// ---- network and creation ----

TEST_F(IdentityRankCommandsTest, PublicVariableReachesTheNetworkManager) {
  Eval("publicVariable \"x\"");
  ASSERT_EQ(network.published.Size(), 1);
  EXPECT_STREQ(network.published[0].Data(), "x");
  // createAgent gives a null object here, but evaluation itself succeeds.
  EXPECT_EQ(GetValueObject(Eval("createAgent [\"Car\", [0, 0], [], 0, \"NONE\"]")), nullptr);
  EXPECT_EQ(Error(), EvalOK);
}

TEST_F(IdentityRankCommandsTest, CreateMineMakesAShotOfTheMinesAmmunition) {
  world.SetMode(World::GModeNetware);
  // The two coordinates are map coordinates: 100 becomes X and 120 becomes Z. The height Y is
  // taken from the ground, which is flat at 10.
  const GameValue made = Eval("createMine [\"MineClass\", [100, 120], [], 0]");
  ASSERT_EQ(Error(), EvalOK);
  auto *mine = dynamic_cast<Shot *>(GetValueObject(made));
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(mine->GetType(), nullptr);
  EXPECT_STREQ(mine->GetType()->GetName().Data(), "MineAmmo");
  EXPECT_FLOAT_EQ(mine->GetPosition().X(), 100.0f);
  EXPECT_FLOAT_EQ(mine->GetPosition().Z(), 120.0f);
  EXPECT_NEAR(mine->GetPosition().Y(), 10.0f, 1e-3f);
  EXPECT_TRUE(world.FastVehicles().Find(mine) >= 0);
  ASSERT_EQ(network.created.size(), 1u);
  // The cast converts to the recorded base type, so that both sides compare the same kind of
  // pointer.
  EXPECT_EQ(network.created[0].first, static_cast<NetworkObject *>(mine));
  EXPECT_TRUE(network.created[0].second);

  // Outside a network game the mine is still created, but the count of announcements stays at 1.
  world.SetMode(World::GModeArcade);
  EXPECT_NE(GetValueObject(Eval("createMine [\"MineClass\", [50, 50], [], 0]")), nullptr);
  EXPECT_EQ(network.created.size(), 1u) << "announced only in a network game";
}

TEST_F(IdentityRankCommandsTest, CreateMineRefusesOtherAmmunitionAndMalformedOperands) {
  // The ammo entry names the vehicle class Car, so no shot can be made of it. The result is a null
  // object and not a script error.
  EXPECT_EQ(GetValueObject(Eval("createMine [\"NotAMine\", [100, 100], [], 0]")), nullptr);
  EXPECT_EQ(Error(), EvalOK);
  EXPECT_EQ(GetValueObject(Eval("createMine [\"Unknown\", [100, 100], [], 0]")), nullptr);
  EXPECT_EQ(GetValueObject(Eval("createMine [\"MineClass\", [100, 100], []]")), nullptr);
  // Three elements were given where four are needed; unlike the respawn array, this one has no
  // optional tail.
  EXPECT_EQ(ErrorText(), "dim 3 4");
  EXPECT_EQ(GetValueObject(Eval("createMine [1, [100, 100], [], 0]")), nullptr);
  EXPECT_EQ(Error(), EvalType);
  // None of the refused calls may leave a half-made mine in the world.
  EXPECT_EQ(world.FastVehicles().Size(), 0);
}

} // namespace identityranktest
