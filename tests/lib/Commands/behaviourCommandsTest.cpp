// The behaviour, formation, stance, order, knowledge, counting, class and
// user action commands, evaluated as script text with the game's command
// tables over a west group (leader L, soldier U2 in a side subgroup), an
// east group (soldier E), a west tank of the class "M1", a destroyed east
// jeep, a house, and the two side centres.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/behaviourCommands.hpp"
#include "lib/Commands/gameCommandTables.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace behaviourtest {

// The chain from M1 up to All is what the class commands walk, and Shell under ShellBase checks
// that they look beyond vehicles. GroupNames is the table behind the "%GroupNames" format.
// AI_TYPE_KEYS stands in a raw string, so the preprocessor leaves it as text for Use to deal with.
const char *BhvConfig = R"(
class CfgVehicles {
  class All { AI_TYPE_KEYS; scope = 0; };
  class LandVehicle : All {};
  class Tank : LandVehicle {};
  class M1 : Tank {};
};
class CfgAmmo { class ShellBase {}; class Shell : ShellBase {}; };
class CfgWorlds {
  class GroupNames {
    class Alpha { name = "Alpha"; };
    class Bravo { name = "Bravo"; };
  };
};
)";

// A soldier that keeps its stance requests and formation angle, and records
// the actions it starts.
class BhvSoldier : public Person {
public:
  using Person::Person;
  // A scripted request hides the weak one, and UPAuto means that nothing is requested. Setting the
  // scripted stance back to auto therefore brings the weak one out again.
  UnitPosition GetUnitPosition() const override { return scripted != UPAuto ? scripted : weak; }
  void SetUnitPosScripted(UnitPosition pos) override { scripted = pos; }
  void SetUnitPosFSM(UnitPosition pos) override { weak = pos; }
  float GetFormationAngle() const override { return angle; }
  void StartAction(Action *action, AIBrain *unit) override {
    // The type and target are copied out at once, so a test can look at them after the action
    // object is gone. A null action is recorded as ATNone.
    started.push_back({action ? action->GetType() : ATNone, action ? action->GetTarget() : nullptr, unit});
  }
  struct Started {
    int type;
    EntityAI *target;
    AIBrain *unit;
  };
  UnitPosition scripted = UPAuto, weak = UPAuto;
  float angle = 0.0f;
  std::vector<Started> started;
};

// A vehicle commanded by the brain the test gives it.
class BhvVehicle : public EntityAI {
public:
  explicit BhvVehicle(EntityAIType *type) : EntityAI(nullptr, type, CreateObjectId{}) {}
  // Both ways of asking for the commander give the same brain, so a test does not depend on which
  // one a command uses.
  AIBrain *GetCommanderBrain() const override { return commander; }
  AIBrain *CommanderUnit() const override { return commander; }
  AIBrain *commander = nullptr;
};

// Each test runs script text against the small world that SetUp builds and then looks at the C++
// objects or at the returned value. The raw pointers G, H, L, U2, E and D are shortcuts; groups,
// units and soldiers hold the references that keep them alive.
class BehaviourCommandsTest : public commandtest::ScriptWorldTest<World, gamevaluetest::ScriptNetwork> {
protected:
  // The order matters: land and config come before the types, the types before the soldiers and
  // vehicles, and the centres before the groups that join them. The script variables come last,
  // when the list of names is complete.
  void SetUp() override {
    Glob().time = 0;
    InstallWorld(FlatLand(8, 128, 4.0f));
    InstallNetwork();
    Use(BhvConfig);
    plainType = new EntityAITypePlain(ParamEntryPtr());
    m1Type = VehicleTypes().New("M1");
    // The cast of m1Type to EntityAIType further down is unchecked and relies on this assertion.
    ASSERT_NE(dynamic_cast<EntityAIType *>(m1Type.GetRef()), nullptr);
    for (int side : {TWest, TEast}) world.CreateCenter(side);
    G = Group(TWest);
    H = Group(TEast);
    // D has a brain but neither group nor subgroup, which gives the tests a unit that stands on
    // its own.
    L = Soldier("L", G, G->GetMainSubgroup(), TWest, Vector3P(20, 10, 20));
    side = new AISubgroup;
    // The second subgroup lets the tests tell the main subgroup, which a group operand stands for,
    // from the one a unit is in.
    G->AddSubgroup(side);
    U2 = Soldier("U2", G, side, TWest, Vector3P(24, 10, 20));
    G->SetLeader(L);
    G->GetMainSubgroup()->SelectLeader(L);
    side->SelectLeader(U2);
    E = Soldier("E", H, H->GetMainSubgroup(), TEast, Vector3P(60, 10, 20));
    H->SetLeader(E);
    H->GetMainSubgroup()->SelectLeader(E);
    D = Soldier("D", nullptr, nullptr, TWest, Vector3P(30, 10, 30));
    tank = new BhvVehicle(static_cast<EntityAIType *>(m1Type.GetRef()));
    tank->SetSide(TWest);
    tank->Move(Vector3P(40, 10, 20));
    Name("tank", tank);
    jeep = new BhvVehicle(plainType);
    jeep->SetSide(TEast);
    jeep->SetDead(true);
    jeep->Move(Vector3P(50, 10, 20));
    Name("jeep", jeep);
    house = new Object(nullptr, CreateObjectId{});
    Name("house", house);
    StartScripts();
    // Each named object becomes a script variable under its own name, so the command text can say
    // L or tank. A name added after this loop would not be known to the scripts.
    for (const auto &[name, object] : names) Set(name, CreateGameObject(object));
    Set("G", GameValueExt(G));
    Set("H", GameValueExt(H));
    // This variable hands the commands a number that is not a number, for the tests of refused
    // input.
    Set("nan", GameValue(std::nanf("")));
  }
  void TearDown() override {
    world.SetInGameUI(nullptr);
    world.SetPlayerOn(nullptr);
    world.SetCameraOnObject(nullptr);
    // The script variables refer to the objects, so the state goes before the objects are
    // released.
    state.reset();
    // A soldier and its unit point at each other. The link is cut while the list still reaches
    // every soldier.
    for (const Ref<BhvSoldier> &soldier : soldiers) soldier->SetBrain(nullptr);
    tank = jeep = nullptr;
    house = nullptr;
    soldiers.clear();
    units.clear();
    groups.clear();
    side = nullptr;
    world.Clear();
    // The types are released after the world is cleared, since the objects in it were built on
    // them.
    m1Type = nullptr;
    plainType = nullptr;
    Glob().time = 0;
    ScriptWorldTest::TearDown();
  }

  AIGroup *Group(int sideOf) {
    Ref<AIGroup> group = new AIGroup(true);
    EXPECT_TRUE(world.GetCenter(sideOf)->AddGroup(group));
    // The list keeps the reference, so the raw pointer returned below stays valid until TearDown.
    groups.push_back(group);
    return group;
  }
  AIUnit *Soldier(const char *name, AIGroup *group, AISubgroup *subgroup, int sideOf, const Vector3P &position) {
    Ref<BhvSoldier> soldier = new BhvSoldier(nullptr, plainType, CreateObjectId{});
    soldier->SetSide(sideOf);
    soldier->Move(position);
    // The unit gets the person and the person then gets the unit as its brain, since commands go
    // from one to the other in both directions. A null group or subgroup is allowed and leaves the
    // unit outside.
    Ref<AIUnit> unit = new AIUnit(soldier);
    soldier->SetBrain(unit);
    unit->SetDebugName(name);
    if (group) group->AddUnit(unit);
    if (subgroup) subgroup->AddUnit(unit);
    soldiers.push_back(soldier);
    units.push_back(unit);
    Name(name, soldier);
    return unit;
  }
  void Name(const char *name, Object *object) { names.push_back({name, object}); }
  // The std::string is built before the temporary script value dies, so the result does not point
  // into it.
  std::string Text(const std::string &text) { return Run(text).GetString().Data(); }
  float Number(const std::string &text) { return Run(text).GetScalar(); }
  // The cast is unchecked and holds for units made by Soldier, whose persons are all of this
  // class.
  static BhvSoldier *SoldierOf(AIBrain *unit) { return static_cast<BhvSoldier *>(unit->GetPerson()); }
  // The west centre knows the object: its side and knowledge, last seen
  // now.
  AITargetInfo &Know(AICenter *center, Object *object, int sideOf, float knowledge) {
    AITargetInfo &info = center->Targets()[center->Targets().Add(AITargetInfo())];
    info.idExact = SoftLink<Object>(object);
    info.side = sideOf;
    info.typeAccuracy = knowledge;
    // All three times are set to the present, so any fading of the knowledge is measured from this
    // call.
    info.lastSeen = info.sideTime = info.typeTime = Time(Glob().time);
    return info;
  }

  Ref<EntityType> m1Type;
  std::vector<Ref<AIGroup>> groups;
  std::vector<Ref<BhvSoldier>> soldiers;
  std::vector<Ref<AIUnit>> units;
  std::vector<std::pair<std::string, Object *>> names;
  Ref<AISubgroup> side;
  Ref<BhvVehicle> tank, jeep;
  Ref<Object> house;
  AIGroup *G = nullptr, *H = nullptr;
  AIUnit *L = nullptr, *U2 = nullptr, *E = nullptr, *D = nullptr;
};

// ---- enumerations ----

TEST_F(BehaviourCommandsTest, BehaviourIsSetByNameOnTheGroupAndReadAsTheUnitsEffectiveOne) {
  Run("G setBehaviour \"combat\"");
  // The command goes through the group to each unit, including U2 in the other subgroup.
  EXPECT_EQ(L->GetCombatModeMajor(), CMCombat);
  EXPECT_EQ(U2->GetCombatModeMajor(), CMCombat);
  // Names are read in any case and given back in capitals.
  EXPECT_EQ(Text("behaviour L"), "COMBAT");
  // Careless stays careless whatever the group does.
  U2->SetCombatModeMajor(CMCareless);
  G->SetCombatModeMinor(CMCombat);
  EXPECT_EQ(Text("behaviour U2"), "CARELESS");
  // Names without a row, and the row that means no change, change nothing.
  for (const char *name : {"\"nope\"", "\"UNCHANGED\"", "\"\""}) {
    // The mode is still combat from the first command, so a name that wrongly set something would
    // show here.
    Run(std::string("G setBehaviour ") + name);
    EXPECT_EQ(L->GetCombatModeMajor(), CMCombat) << name;
  }
  // An object's group, and a unit of no group on its own.
  Run("L setBehaviour \"Stealth\"");
  EXPECT_EQ(U2->GetCombatModeMajor(), CMStealth);
  // D has no group to pass the behaviour on, so the command sets it on the unit itself.
  Run("D setBehaviour \"safe\"");
  EXPECT_EQ(D->GetCombatModeMajor(), CMSafe);
  // Neither operand leads to a unit or a group; the calls just have to come back without an error.
  Run("house setBehaviour \"safe\"");
  Run("grpNull setBehaviour \"safe\"");
}

TEST_F(BehaviourCommandsTest, GettersNameTheStoredValueAndErrorWithoutRowOrGroup) {
  G->SetSemaphore(AI::SemaphoreRed);
  G->GetMainSubgroup()->SetFormation(AI::FormDiamond);
  G->GetMainSubgroup()->SetSpeedMode(AISubgroup::SpeedLimited);
  // A null group, a null object, a house and, for the formation, a unit without a group all give
  // the word ERROR as the value, not a script error.
  const std::pair<const char *, const char *> cases[] = {
      {"combatMode G", "RED"},         {"combatMode L", "RED"},         {"formation L", "DIAMOND"},
      {"speedMode G", "LIMITED"},      {"combatMode grpNull", "ERROR"}, {"formation grpNull", "ERROR"},
      {"speedMode grpNull", "ERROR"},  {"combatMode house", "ERROR"},   {"behaviour objNull", "ERROR"},
      {"behaviour house", "ERROR"},    {"formation D", "ERROR"},
  };
  for (const auto &[text, expected] : cases) EXPECT_EQ(Text(text), expected) << text;
  // These numbers have no row in the name tables, so the getters must search for a match and not
  // use the value as an index.
  G->SetSemaphore(9);
  G->GetMainSubgroup()->SetFormation(42);
  G->GetMainSubgroup()->SetSpeedMode(7);
  EXPECT_EQ(Text("combatMode G"), "ERROR");
  EXPECT_EQ(Text("formation G"), "ERROR");
  EXPECT_EQ(Text("speedMode G"), "ERROR");
}

TEST_F(BehaviourCommandsTest, StanceRequestsAreSetByNameAndReadFromPersonsWithBrain) {
  // A tank is no person, so it answers Auto, the same word as a soldier without any request.
  EXPECT_EQ(Text("unitPos tank"), "Auto");
  EXPECT_EQ(Text("unitPos L"), "Auto");
  Run("L setUnitPos \"down\"");
  EXPECT_EQ(SoldierOf(L)->scripted, UPDown);
  EXPECT_EQ(Text("unitPos L"), "Down");
  Run("L setUnitPosWeak \"MIDDLE\"");
  EXPECT_EQ(SoldierOf(L)->weak, UPMiddle);
  // An unknown name leaves the last request in place and does not reset it to auto.
  Run("L setUnitPos \"crawl\"");
  EXPECT_EQ(SoldierOf(L)->scripted, UPDown);
  Run("L setUnitPos \"auto\"");
  // The scripted request is gone, so the weak one made above shows through.
  EXPECT_EQ(Text("unitPos L"), "Middle");
  // A person without brain answers no stance.
  SoldierOf(D)->scripted = UPUp;
  static_cast<EntityAI *>(SoldierOf(D))->SetBrain(nullptr);
  EXPECT_EQ(Text("unitPos D"), "Auto");
  Run("tank setUnitPos \"Down\"");
  Run("objNull setUnitPosWeak \"Down\"");
}

TEST_F(BehaviourCommandsTest, CombatModeSetsTheSemaphoreAndSendsItToTheUnits) {
  // All three start at blue, so any change made by the command can be seen.
  G->SetSemaphore(AI::SemaphoreBlue);
  L->SetSemaphore(AI::SemaphoreBlue);
  U2->SetSemaphore(AI::SemaphoreBlue);
  Run("G setCombatMode \"red\"");
  EXPECT_EQ(G->GetSemaphore(), AI::SemaphoreRed);
  EXPECT_EQ(L->GetSemaphore(), AI::SemaphoreRed) << "the leader at once";
  EXPECT_EQ(Text("combatMode G"), "RED");

  // Unlike the "UNCHANGED" behaviour, this name has a row whose value is -1. The group stores it,
  // but the units keep what they had. An unknown name such as "purple" stores nothing, so -1
  // stays.
  Run("G setCombatMode \"NO CHANGE\"");
  EXPECT_EQ(G->GetSemaphore(), -1);
  EXPECT_EQ(L->GetSemaphore(), AI::SemaphoreRed) << "nothing is sent";
  Run("G setCombatMode \"purple\"");
  EXPECT_EQ(G->GetSemaphore(), -1);
  Run("L setCombatMode \"green\"");
  EXPECT_EQ(G->GetSemaphore(), AI::SemaphoreGreen) << "an object stands for its group";
  EXPECT_EQ(L->GetSemaphore(), AI::SemaphoreGreen);
  Run("grpNull setCombatMode \"red\"");
}

TEST_F(BehaviourCommandsTest, GroupIdComposesTheNameAndSwapsWithTheGroupThatHadIt) {
  AIGroup *other = Group(TWest);
  const RString alpha[] = {"Alpha"};
  other->SetName("%GroupNames", alpha, 1);
  ASSERT_EQ(std::string(other->GetName().Data()), "Alpha");
  // G starts without a name, so the Bravo that moves to the other group later can only come from
  // the command that follows.
  G->SetName("%GroupNames", nullptr, 0);
  Run("G setGroupid [\"%GroupNames\", \"Bravo\"]");
  EXPECT_EQ(std::string(G->GetName().Data()), "Bravo");
  // Two groups of a side must not carry the same name. Alpha belongs to the other group, so G
  // takes it and the other group gets Bravo, the name G had until now.
  Run("G setGroupid [\"%GroupNames\", \"Alpha\"]");
  EXPECT_EQ(std::string(G->GetName().Data()), "Alpha");
  EXPECT_EQ(std::string(other->GetName().Data()), "Bravo") << "the other group takes the old name";
  EXPECT_EQ(std::string(G->GetNameFormat().Data()), "%GroupNames");
  ASSERT_EQ(G->GetNameParts().Size(), 1);

  // The numbers in a "dim" error are the size given and the size wanted, and TypeError names the
  // types in the same order.
  EXPECT_EQ(ErrorOf("G setGroupid []"), "dim 0 2");
  EXPECT_EQ(ErrorOf("G setGroupid [\"%GroupNames\", 5]"), TypeError(GameScalar, GameString));
  EXPECT_EQ(std::string(G->GetName().Data()), "Alpha") << "a refused identity changes nothing";
  Run("G setGroupid [\"%GroupNames\"]");
  EXPECT_EQ(std::string(G->GetName().Data()), "") << "a placeholder without a part composes to nothing";
  Run("grpNull setGroupid [\"x\"]");
}

// ---- formation, speed, direction, waypoint lock ----

TEST_F(BehaviourCommandsTest, FormationAndSpeedGoToTheGroupsOrTheUnitsSubgroup) {
  Run("G setFormation \"wedge\"");
  EXPECT_EQ(G->GetMainSubgroup()->GetFormation(), AI::FormWedge);
  EXPECT_EQ(Text("formation G"), "WEDGE");
  // Neither this name nor the unknown one below may touch the wedge, so one check covers both.
  Run("G setFormation \"NO CHANGE\"");
  Run("G setFormation \"circle\"");
  EXPECT_EQ(G->GetMainSubgroup()->GetFormation(), AI::FormWedge);
  // An object takes the subgroup its unit is in, a group its main one.
  Run("U2 setSpeedMode \"FULL\"");
  // U2 is in the second subgroup, so the main one keeps the normal speed.
  EXPECT_EQ(side->GetSpeedMode(), AISubgroup::SpeedFull);
  EXPECT_EQ(G->GetMainSubgroup()->GetSpeedMode(), AISubgroup::SpeedNormal);
  Run("G setSpeedMode \"limited\"");
  EXPECT_EQ(G->GetMainSubgroup()->GetSpeedMode(), AISubgroup::SpeedLimited);
  Run("G setSpeedMode \"UNCHANGED\"");
  EXPECT_EQ(G->GetMainSubgroup()->GetSpeedMode(), AISubgroup::SpeedLimited);
}

TEST_F(BehaviourCommandsTest, FormationDirectionIsSetAsACompassAngleAndReadTurnedByTheFormationAngle) {
  Glob().time = 5000;
  // A compass angle turns clockwise from north, which is +Z: X is sin 90 = 1 and Z is cos 90 = 0.
  // The time of the change is stored with the direction.
  Run("G setFormDir 90");
  const Vector3P direction = G->GetMainSubgroup()->GetDirection();
  EXPECT_NEAR(direction.X(), 1.0f, 1e-6f);
  EXPECT_NEAR(direction.Y(), 0.0f, 1e-6f);
  EXPECT_NEAR(direction.Z(), 0.0f, 1e-6f);
  EXPECT_EQ(G->GetMainSubgroup()->GetDirectionTime().Ms(), 5000);
  // The answer is the subgroup's direction plus the person's formation angle, which is in radians.
  // With 90 set, angles of 0, 90 and 180 degrees give 90, 180 and 270; with -45 set, the last one
  // gives 135.
  EXPECT_NEAR(Number("formationDirection L"), 90.0f, 1e-3f);
  SoldierOf(L)->angle = 3.14159265f / 2;
  EXPECT_NEAR(Number("formationDirection L"), 180.0f, 1e-3f);
  SoldierOf(L)->angle = 3.14159265f;
  EXPECT_NEAR(Number("formationDirection L"), 270.0f, 1e-3f);
  Run("G setFormDir -45");
  EXPECT_NEAR(Number("formationDirection L"), 135.0f, 1e-3f);
  // A crew member keeps the place of its vehicle's commander (U2's
  // subgroup still faces north).
  SoldierOf(U2)->angle = 3.14159265f / 4;
  EXPECT_NEAR(Number("formationDirection U2"), 45.0f, 1e-3f);
  U2->SetInVehicle(tank);
  tank->commander = L;
  // The sum is 0 for U2's own subgroup plus the 180 degrees of L, who commands the tank. U2's own
  // 45 degrees no longer count.
  EXPECT_NEAR(Number("formationDirection U2"), 180.0f, 1e-3f);
  U2->SetInVehicle(nullptr);
  // A number that is no angle keeps the direction; no unit gives 0.
  Run("G setFormDir nan");
  // The direction is still the -45 degrees set before: X is sin(-45), about -0.707.
  EXPECT_NEAR(G->GetMainSubgroup()->GetDirection().X(), -std::sqrt(0.5f), 1e-6f);
  EXPECT_EQ(Number("formationDirection house"), 0.0f);
  EXPECT_EQ(Number("formationDirection D"), 0.0f);
}

TEST_F(BehaviourCommandsTest, WaypointLockCountsLocksAndNeverGoesBelowZero) {
  auto locks = [&] { return G->GetState()._locksWP; };
  Run("G lockWp true");
  Run("G lockWp true");
  EXPECT_EQ(locks(), 2);
  Run("G lockWp false");
  EXPECT_EQ(locks(), 1);
  // An object stands for its group, so this takes away the last lock of G.
  Run("L lockWp false");
  EXPECT_EQ(locks(), 0);
  // Unlocking an unlocked group leaves it unlocked; the next lock holds.
  Run("G lockWp false");
  Run("G lockWp false");
  EXPECT_EQ(locks(), 0);
  // If the count had gone to -2, this lock would bring it to -1 and the group would still be free
  // to move on. The expected 1 shows that unlocking stops at zero.
  Run("G lockWp true");
  EXPECT_EQ(locks(), 1);
}

// ---- named objects ----

TEST_F(BehaviourCommandsTest, PlayerCameraAndCursorNameTheirObjectsOrNull) {
  for (const char *name : {"player", "cameraOn", "cursorTarget"})
    EXPECT_EQ(GetValueObject(Run(name)), nullptr) << name;
  world.SetPlayerOn(L->GetPerson());
  world.SetCameraOnObject(tank);
  Ref<InGameUI> ui = new InGameUI();
  world.SetInGameUI(ui);
  // With the interface in place but nothing under the cursor, the command must still answer null.
  EXPECT_EQ(GetValueObject(Run("cursorTarget")), nullptr);
  ui->SetCursorTarget(house);
  EXPECT_EQ(GetValueObject(Run("player")), L->GetPerson());
  EXPECT_EQ(GetValueObject(Run("cameraOn")), tank.GetRef());
  EXPECT_EQ(GetValueObject(Run("cursorTarget")), house.GetRef());
}

// ---- counting ----

TEST_F(BehaviourCommandsTest, CountsBySideKnownSideAndType) {
  AICenter *west = world.GetCenter(TWest);
  // Friendship 0 makes the east an enemy of the west, so E counts as hostile to L.
  west->SetFriendship(TEast, 0.0f);
  Know(west, E->GetPerson(), TEast, 1.0f);
  Know(west, tank, TWest, 1.0f);
  // The text, the number and the house have no side or class to count and must be skipped without
  // an error. That leaves the live west tank, the destroyed east jeep and the east soldier E.
  const std::string list = " [tank, jeep, E, \"text\", 3, house]";
  // L judges by the records of the west centre: E is the enemy, the tank the friend, and the jeep
  // has no record. An empty type name matches nothing, and D and the house have no group whose
  // knowledge could be asked, so they count 0.
  const std::pair<std::string, float> cases[] = {
      {"west countSide" + list, 1},     {"east countSide" + list, 1},
      // The destroyed jeep counts as civilian.
      {"civilian countSide" + list, 1}, {"sideUnknown countSide" + list, 0},
      {"L countEnemy" + list, 1},       {"L countFriendly" + list, 1},
      // The jeep is unknown to the west centre; the house is no entity.
      {"L countUnknown" + list, 1},     {"\"Tank\" countType" + list, 1},
      {"\"LandVehicle\" countType" + list, 1},
      {"\"M1\" countType [jeep, E]", 0}, {"\"\" countType" + list, 0},
      {"D countEnemy" + list, 0},       {"house countUnknown" + list, 0},
  };
  for (const auto &[text, expected] : cases) EXPECT_EQ(Number(text), expected) << text;
  // A left operand that is no side counts the unknown side.
  EXPECT_EQ(ListCountSide(state.get(), GameValue(1.0f), Run("[tank, jeep]")).GetScalar(), 0.0f);
}

// ---- classes ----

TEST_F(BehaviourCommandsTest, ClassMembershipSizeAndTypeName) {
  // The left side may be an object or a class name, and case does not matter. The test goes
  // upwards only: M1 is a Tank, but Tank is not an M1. An unknown class answers false and raises
  // no error.
  const std::pair<const char *, bool> cases[] = {
      {"tank isKindOf \"landvehicle\"", true}, {"tank isKindOf \"M1\"", true},
      {"tank isKindOf \"Car\"", false},        {"house isKindOf \"All\"", false},
      {"\"M1\" isKindOf \"Tank\"", true},      {"\"m1\" isKindOf \"ALL\"", true},
      {"\"Tank\" isKindOf \"M1\"", false},     {"\"Nope\" isKindOf \"Tank\"", false},
      {"\"Shell\" isKindOf \"shellbase\"", true},
  };
  for (const auto &[text, expected] : cases) EXPECT_EQ(Run(text).GetBool(), expected) << text;
  EXPECT_EQ(Text("typeOf tank"), "M1");
  EXPECT_EQ(Text("typeOf house"), "");
  EXPECT_EQ(Text("typeOf objNull"), "");
  EXPECT_EQ(Number("sizeOf \"M1\""), 0.0f) << "no model";
  EXPECT_EQ(Number("sizeOf \"\""), 0.0f);
  Ref<LODShapeWithShadow> model = boxmodels::LoadModel({boxmodels::Box(2, 1, false)});
  // The type is shared by name, so a model set here is the one that sizeOf finds for "M1". The
  // size is the diameter, twice the bounding radius.
  m1Type->SetShape(model);
  ASSERT_GT(model->BoundingSphere(), 0.0f);
  EXPECT_FLOAT_EQ(Number("sizeOf \"M1\""), 2.0f * model->BoundingSphere());
}

// ---- orders ----

TEST_F(BehaviourCommandsTest, GetInPermissionsAndOrdersReachEveryUnitOfTheList) {
  // The house and the number are passed over, and U2 behind them is still reached. E is not in the
  // list and keeps its permission.
  Run("[L, house, 1, U2] allowGetIn false");
  EXPECT_FALSE(L->IsGetInAllowed());
  EXPECT_FALSE(U2->IsGetInAllowed());
  EXPECT_TRUE(E->IsGetInAllowed());
  Run("[E] orderGetIn true");
  EXPECT_TRUE(E->IsGetInOrdered());
  EXPECT_FALSE(L->IsGetInOrdered());
  // Conversations are not switched off: the command only reads its
  // operands.
  Run("L disableConversation true");
  Run("objNull disableConversation false");
}

TEST_F(BehaviourCommandsTest, MoveSendsTheMainSubgroupAndOrdersGetInWhenTheLeaderIsFar) {
  struct Case {
    float x;
    bool getIn;
  };
  // The leader stands at x 20 and z 20, so the targets are 150 and 250 metres away. The distance
  // from which getting in is ordered lies between the two.
  for (const Case &c : {Case{20 + 150, false}, Case{20 + 250, true}}) {
    SCOPED_TRACE(c.x);
    L->SetGetInOrdered(false);
    // The order and the command of the previous case would otherwise still be there and could pass
    // for the result of this one.
    G->GetMainSubgroup()->ClearCommands();
    // A position of two elements is read as X and Z, without a height.
    Run("G move [" + std::to_string(c.x) + ", 20]");
    const Command *command = G->GetMainSubgroup()->GetCommand();
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->_message, Command::Move);
    EXPECT_NEAR(command->_destination.X(), c.x, 1e-3f);
    EXPECT_NEAR(command->_destination.Z(), 20.0f, 1e-3f);
    EXPECT_EQ(L->IsGetInOrdered(), c.getIn);
  }
  // The queue is emptied first, so that a command found after the refused position could only come
  // from the refused call.
  G->GetMainSubgroup()->ClearCommands();
  std::string error;
  Run("G move [\"x\"]", &error);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(G->GetMainSubgroup()->GetCommand(), nullptr);
  Run("grpNull move [1, 2]");
}

// ---- knowledge ----

TEST_F(BehaviourCommandsTest, GroupKnowledgeIsTheLeadersRecordAndRevealAddsOne) {
  EXPECT_EQ(Number("G knowsAbout E"), 0.0f);
  Run("L reveal E");
  // The cast gives null both for a missing record and for one of another kind, so the assertion
  // below covers both.
  const auto *record = dynamic_cast<const TargetNormal *>(L->FindActiveTarget(E->GetPerson()));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->accuracy, 1.0f);
  EXPECT_EQ(record->sideAccuracy, 1.0f);
  EXPECT_EQ(Number("G knowsAbout E"), 1.0f);
  // U2 has no record of its own; the answer comes from the leader of the group.
  EXPECT_EQ(Number("U2 knowsAbout E"), 1.0f);
  // Revealing works one way: the east group learns nothing about L.
  EXPECT_EQ(Number("H knowsAbout L"), 0.0f);
  EXPECT_EQ(Number("G knowsAbout house"), 0.0f);
  EXPECT_EQ(Number("grpNull knowsAbout E"), 0.0f);
}

TEST_F(BehaviourCommandsTest, SideKnowledgeHoldsTwoSecondsThenFadesOverTwoHours) {
  Glob().time = 20000000;
  Know(world.GetCenter(TWest), E->GetPerson(), TEast, 4.0f);
  // Ages are in milliseconds. Knowledge holds for 2000 and then falls evenly over 7200000: at
  // 3602000 half of that has passed, so 4 becomes 2. At 7202000 it reaches 0 and stays there
  // instead of going negative.
  const std::pair<int, float> cases[] = {{1000, 4.0f}, {2000, 4.0f}, {3602000, 2.0f}, {7202000, 0.0f},
                                         {10800000, 0.0f}};
  for (const auto &[age, expected] : cases) {
    Glob().time = 20000000 + age;
    EXPECT_NEAR(Number("west knowsAbout E"), expected, 1e-3f) << age;
  }
  EXPECT_EQ(Number("east knowsAbout E"), 0.0f);
  EXPECT_EQ(Number("west knowsAbout L"), 0.0f);
  // A left operand that is no side names the unknown side, which has no centre.
  EXPECT_EQ(SideKnowsAbout(state.get(), GameValue(1.0f), Run("E")).GetScalar(), 0.0f);
}

TEST_F(BehaviourCommandsTest, NearTargetsListsKnownLiveTargetsWithinRange) {
  Glob().time = 1000;
  // L sits in the tank, so the tank's record is about his own vehicle and must not be listed.
  L->SetInVehicle(tank);
  for (Object *object : {static_cast<Object *>(E->GetPerson()), static_cast<Object *>(tank.GetRef()),
                         static_cast<Object *>(U2->GetPerson())})
    L->AddTarget(object, 1.0f, 1.0f, 0.0f);
  auto *record = dynamic_cast<TargetNormal *>(L->FindTarget(E->GetPerson()));
  ASSERT_NE(record, nullptr);
  record->position = Vector3P(60, 12, 20);
  record->side = TEast;
  record->subjectiveCost = 7.0f;
  record->posAccuracy = 2.5f;
  // U2's record sits beyond the range.
  dynamic_cast<TargetNormal *>(L->FindTarget(U2->GetPerson()))->position = Vector3P(400, 10, 20);
  const GameValue rows = Run("L nearTargets 100");
  ASSERT_EQ(rows.GetArray().Size(), 1);
  const GameArrayType &row = rows.GetArray()[0].GetArray();
  ASSERT_EQ(row.Size(), 6);
  const GameArrayType &position = row[0].GetArray();
  ASSERT_EQ(position.Size(), 3);
  // The order is X, Z, then height, and the height is relative: the stored Y of 12 comes out as 2.
  EXPECT_FLOAT_EQ(position[0].GetScalar(), 60.0f);
  EXPECT_FLOAT_EQ(position[1].GetScalar(), 20.0f);
  EXPECT_FLOAT_EQ(position[2].GetScalar(), 2.0f);
  // E is built on the plain type, which was made without a config class, so there is no type name
  // to give.
  EXPECT_EQ(std::string(row[1].GetString().Data()), "");
  EXPECT_EQ(GetValueSide(row[2]), TEast);
  EXPECT_EQ(row[3].GetScalar(), 7.0f);
  EXPECT_EQ(GetValueObject(row[4]), E->GetPerson());
  EXPECT_EQ(row[5].GetScalar(), 2.5f);
  // A destroyed target goes.
  record->destroyed = true;
  EXPECT_EQ(Run("L nearTargets 100").GetArray().Size(), 0);
  EXPECT_EQ(Run("house nearTargets 100").GetArray().Size(), 0);
  EXPECT_EQ(Run("L nearTargets nan").GetArray().Size(), 0);
  L->SetInVehicle(nullptr);
}

// ---- user actions ----

TEST_F(BehaviourCommandsTest, AddActionReadsItsElementsAndNumbersTheActions) {
  // The command returns the number of the new action, which is what removeAction takes, and
  // numbers follow one another on the same object.
  const int first = int(Number("tank addAction [\"Open\", \"open.zxs\"]"));
  EXPECT_EQ(Number("tank addAction [\"Close\", \"close.zxs\"]"), float(first + 1));
  // The elements are text, script, parameter, priority, window, hide on use, shortcut and
  // condition. The first two are required, and the rest may be left out from the end.
  const GameValue id = Run("tank addAction [\"Wave\", \"wave.zxs\", [1, 2], 5.5, true, true, \"lookAROUND\", "
                           "\"1 < 2\"]");
  const EntityUserAction *action = tank->FindUserAction(int(id.GetScalar()));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(std::string(action->text.Data()), "Wave");
  EXPECT_EQ(std::string(action->script.Data()), "wave.zxs");
  EXPECT_EQ(action->param.GetArray().Size(), 2);
  EXPECT_EQ(action->priority, 5.5f);
  EXPECT_TRUE(action->showWindow);
  EXPECT_TRUE(action->hideOnUse);
  EXPECT_EQ(action->shortcut, int(UALookAround));
  // An unknown shortcut name gives 0, so a value above 0 shows that the name was found.
  EXPECT_GT(action->shortcut, 0);
  EXPECT_EQ(std::string(action->condition.Data()), "1 < 2");
  // Defaults: no window, shown on use, the first shortcut, no condition.
  const EntityUserAction *plain = tank->FindUserAction(first);
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->showWindow);
  EXPECT_FALSE(plain->hideOnUse);
  EXPECT_EQ(plain->shortcut, 0);
  EXPECT_EQ(plain->priority, 0.0f);
  // Taken before the action with the unknown shortcut, so that one is the single addition expected
  // after all the refusals.
  const int before = tank->GetUserActions().Size();
  const GameValue unknown = Run("tank addAction [\"A\", \"a\", nil, 0, false, false, \"noSuchKey\"]");
  EXPECT_EQ(tank->FindUserAction(int(unknown.GetScalar()))->shortcut, 0);
  // Refusals give -1 and add nothing.
  struct Case {
    std::string text, error;
  };
  const Case refusals[] = {
      {"tank addAction [\"1\", \"2\", 3, 4, true, true, \"\", \"\", 9]", "dim 9 3"},
      {"tank addAction [\"1\"]", "dim 1 3"},
      {"tank addAction [\"Open\", \"open.zxs\", nil, \"high\"]", TypeError(GameString, GameScalar)},
      // From the highest element down: element 5 is named before element 3.
      {"tank addAction [\"1\", \"2\", 3, \"x\", 1]", TypeError(GameScalar, GameBool)},
      {"tank addAction [1, \"2\"]", TypeError(GameScalar, GameString)},
      {"house addAction [\"1\", \"2\"]", ""},
  };
  for (const Case &c : refusals) {
    std::string error;
    Run(c.text, &error);
    EXPECT_EQ(error, c.error) << c.text;
    // The answer itself, which the evaluator drops after an error.
    const std::size_t at = c.text.find(" addAction ");
    const GameValue entity = Run(c.text.substr(0, at));
    // The text is split at " addAction ", which is 11 characters long: the operands are evaluated
    // on their own, and the function is then called with them.
    const GameValue params = Run(c.text.substr(at + 11));
    EXPECT_EQ(VehAddUserAction(state.get(), entity, params).GetScalar(), -1.0f) << c.text;
    // The direct call leaves its error in the state, and it has to go before the next case is
    // evaluated.
    state->SetError(EvalOK);
  }
  EXPECT_EQ(tank->GetUserActions().Size(), before + 1);
  // One action was added after the count was taken and one is removed here, so the final number
  // equals that count again. The two calls that follow must remove nothing.
  Run("tank removeAction " + std::to_string(first));
  EXPECT_EQ(tank->FindUserAction(first), nullptr);
  Run("tank removeAction nan");
  Run("house removeAction 0");
  EXPECT_EQ(tank->GetUserActions().Size(), before);
}

TEST_F(BehaviourCommandsTest, AConditionThatDoesNotCompileIsStoredAsNone) {
  std::string error;
  const GameValue id = Run("tank addAction [\"Open\", \"open.zxs\", nil, 0, false, false, \"\", \"((\"]", &error);
  // The action is still added and keeps its number; it just has neither condition text nor
  // compiled code, so the two stay in step.
  const EntityUserAction *action = tank->FindUserAction(int(id.GetScalar()));
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(action->condition.IsEmpty());
  EXPECT_EQ(action->compiledCondition.Size(), 0);
  const GameValue good = Run("tank addAction [\"Open\", \"open.zxs\", nil, 0, false, false, \"\", \"true\"]");
  EXPECT_GT(tank->FindUserAction(int(good.GetScalar()))->compiledCondition.Size(), 0);
}

TEST_F(BehaviourCommandsTest, ActionStartsTheNamedUIActionForTheBrain) {
  BhvSoldier *soldier = SoldierOf(L);
  std::string error;
  // An unknown action name is not an error; the command simply starts nothing. A missing target or
  // a first element that is no text does raise one.
  Run("L action [\"NoSuchAction\", tank]", &error);
  EXPECT_EQ(error, "");
  Run("L action [\"GetInDriver\"]", &error);
  EXPECT_EQ(error, "dim 1 2");
  Run("L action [1, tank]", &error);
  EXPECT_EQ(error, TypeError(GameScalar, GameString));
  // A type that takes no parameters refuses them.
  Run("L action [\"GetInDriver\", tank, 1]", &error);
  EXPECT_EQ(error, "dim 3 2");
  Run("house action [\"GetInDriver\", tank]");
  // The tank has no commander at this point, so there is no brain to act, just as with the house.
  Run("tank action [\"GetInDriver\", tank]");
  EXPECT_TRUE(soldier->started.empty());
  Run("L action [\"getindriver\", tank]");
  ASSERT_EQ(soldier->started.size(), 1u);
  EXPECT_EQ(soldier->started[0].type, ATGetInDriver);
  EXPECT_EQ(soldier->started[0].target, tank.GetRef());
  EXPECT_EQ(soldier->started[0].unit, L);
  // The house is no entity, so the action gets no target, but it is still started.
  Run("L action [\"GetInDriver\", house]");
  ASSERT_EQ(soldier->started.size(), 2u);
  EXPECT_EQ(soldier->started[1].target, nullptr);
}

} // namespace behaviourtest
