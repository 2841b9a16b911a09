// The action, attachment, life state, stop, AI feature, landing, placement
// and target age commands evaluated as script text. The fixture: flat
// ground at height 10; centres of the four real sides; a group with
// soldiers o and p that record the actions they are asked to play; a
// helicopter h (flying height 50, its type the world's "Air" type) and a
// car c that record their land requests; a house; target g at (10, 10, 10)
// whose model has the memory point "gun".
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/moveActionCommands.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/AirVehicles/planeOrHeli.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"
#include "tests/lib/AI/unitAnswerFixture.hpp"

namespace moveactiontest {

// Car and Heli are siblings that inherit everything from Vehicle, so the two types differ in name
// alone. What makes h fly and c drive is the C++ class SetUp builds on each type. VEHICLE_KEYS
// sits inside a raw string, where the preprocessor expands nothing, so it reaches UseCrew as plain
// text.
const char *MoveActionConfig = R"(
class CfgVehicles {
  class Vehicle { scope = 2; simulation = "car"; VEHICLE_KEYS; };
  class Car : Vehicle {};
  class Heli : Vehicle {};
};
)";

// A soldier that records the actions it is asked for.
class ActingPerson : public Person {
public:
  using Person::Person;
  // The overrides put their own prefix before the action name, so one list shows which entry point
  // a command reached and in what order. None of them calls Person, so no move is started.
  void PlayAction(const RStringB &action) override { asked.push_back("play " + std::string(action.Data())); }
  void PlayActionNow(const RStringB &action) override { asked.push_back("now " + std::string(action.Data())); }
  void SwitchAction(const RStringB &action, Object *context, bool flag) override {
    asked.push_back("switch " + std::string(action.Data()));
  }
  // Any value other than 0 would do: moveTime gives 0 for an object that is no soldier, and the
  // answer here has to differ from that.
  float GetMoveTime() const override { return 1.5f; }
  void UseAudioTimeForMoves(bool use) override { asked.push_back(use ? "audio on" : "audio off"); }
  std::vector<std::string> asked;
};

class LandingCar : public Transport {
public:
  using Transport::Transport;
  // The mode is recorded first and then passed on, so the real landing code still runs and the
  // tests see both the request and its effect.
  void Land(int32_t mode) override {
    modes.push_back(mode);
    Transport::Land(mode);
  }
  std::vector<int32_t> modes;
};

class LandingHeli : public PlaneOrHeli {
public:
  using PlaneOrHeli::PlaneOrHeli;
  void Land(int32_t mode) override {
    modes.push_back(mode);
    // This forwarding matters to the landing test: it sets the stop result to SPFound and expects
    // a new land request to bring landResult back to "NotReady".
    PlaneOrHeli::Land(mode);
  }
  // A fixed height makes the "FLY" placement predictable: ground at 10 plus 50 gives 60.
  float GetFlyingHeight() const override { return 50.0f; }
  // Writes the inherited field directly, so a finished search for a landing place can be tested
  // without simulating an approach.
  void SetStopResult(StopResult result) { _stopResult = result; }
  std::vector<int32_t> modes;
};

// Stands in for the network and records the announcements instead of sending them. The base
// methods are not called, and the pointers it keeps are borrowed, so they may be compared only
// while the fixture still holds the objects.
class AttachNetwork : public NetworkManager {
public:
  void AttachObject(Object *object, Object *target, int32_t memoryPoint, const Vector3P &offset,
                    int32_t flags) override {
    attached.push_back({object, target, memoryPoint, offset, flags});
  }
  void DetachObject(Object *object) override { detached.push_back(object); }
  void GroupSetUnconsciousLeader(AIBrain *unit, AIGroup *group) override {
    // Whether a unit was given is all that is kept: "unconscious none" means the group's
    // unconscious leader was cleared. Both leader calls share one list so that their order can be
    // checked.
    calls.push_back(unit ? "unconscious" : "unconscious none");
  }
  void GroupSelectLeader(AIGroup *group, AIBrain *leader) override { calls.push_back("leader"); }
  // AttachObject fills this by position from a braced list, so the order of the fields has to
  // match the order of its arguments.
  struct Attached {
    Object *object, *target;
    int32_t memoryPoint;
    Vector3P offset;
    int32_t flags;
  };
  std::vector<Attached> attached;
  std::vector<Object *> detached;
  std::vector<std::string> calls;
};

// A model whose memory level holds the point "gun".
Ref<LODShapeWithShadow> GunModel() {
  p3dwriter::Level memory;
  memory.points = {{0, 0, 0}, {0, 1, 2}};
  memory.resolution = 1e15f;
  memory.tags = {p3dwriter::Selection("base", {1, 0}, {}), p3dwriter::Selection("gun", {0, 1}, {})};
  return boxmodels::LoadModel({boxmodels::Box(2, 1, false), memory});
}

class MoveActionCommandsTest : public commandtest::ScriptWorldTest<World, AttachNetwork> {
protected:
  // The order counts. The world and the types come before the objects built on them, the centres
  // before the group that joins the west one, and the script state before the Set calls that name
  // the objects for script text.
  void SetUp() override {
    InstallWorld(FlatLand(4, 64, 10.0f));
    InstallNetwork();
    UseCrew(MoveActionConfig);
    plainType = new EntityAITypePlain(ParamEntryPtr());
    for (int side : {TWest, TEast, TGuerrila, TCivilian}) world.CreateCenter(side);
    group = new AIGroup(true);
    // A fatal failure here makes googletest skip the test body but still run TearDown, which
    // therefore has to cope with members that were never filled.
    ASSERT_TRUE(world.GetCenter(TWest)->AddGroup(group));
    o = Soldier(1);
    p = Soldier(2);
    car = new LandingCar(Make("Car"), nullptr, true);
    heliType = Make("Heli");
    // The car's type is no descendant of Heli, so it stays outside the air type. The placement
    // test relies on this: "FLY" lifts h and leaves c on the ground.
    world.SetAirType(heliType);
    heli = new LandingHeli(heliType, nullptr, true);
    // Neither a Person nor a Transport, so it serves the tests as the operand that a command must
    // pass over without an error.
    house = new EntityAI(nullptr, plainType, CreateObjectId{});
    target = new Entity(GunModel(), plainType, CreateObjectId{});
    target->SetPosition(Vector3P(10, 10, 10));
    // Two along X and one up from g, which gives the offset (2, 1, 0) when o is attached without a
    // stated one.
    o->SetPosition(Vector3P(12, 11, 10));
    StartScripts();
    Set("o", o);
    Set("p", p);
    Set("c", car);
    Set("h", heli);
    Set("house", house);
    Set("g", target);
  }
  void TearDown() override {
    // Teardown runs from the users to the used: first the script state with its named objects,
    // then the world, then the objects, and last the types they were built on.
    state.reset();
    world.Clear();
    // Soldier links person and unit in both directions. The person's side is cut here, before the
    // references in persons are dropped.
    for (Person *person : persons) person->SetBrain(nullptr);
    persons.clear();
    car = nullptr;
    heli = nullptr;
    // The world is told to forget the air type before the fixture gives up its own reference to
    // it.
    world.SetAirType(nullptr);
    heliType = nullptr;
    house = nullptr;
    target = nullptr;
    group = nullptr;
    plainType = nullptr;
    ScriptWorldTest::TearDown();
  }

  // The raw pointer returned stays valid because persons keeps a reference until TearDown. The id
  // is the soldier's number within the group, so two soldiers need different ones.
  ActingPerson *Soldier(int id) {
    Ref<ActingPerson> person = new ActingPerson(nullptr, plainType, CreateObjectId{});
    Ref<AIUnit> unit = new AIUnit(person);
    person->SetUnit(unit);
    group->AddUnit(unit, id);
    persons.push_back(person);
    return person;
  }
  std::string Text(const std::string &text) {
    // The value is held in a local so that its characters live until they are copied. A null
    // string comes back as "", so an expected "" covers both null and empty text.
    const GameValue value = Eval(text);
    return value.GetString().Data() ? value.GetString().Data() : "";
  }
  static void ExpectNear(const Vector3P &actual, const Vector3P &expected) {
    EXPECT_NEAR(actual.X(), expected.X(), 1e-4f);
    EXPECT_NEAR(actual.Y(), expected.Y(), 1e-4f);
    EXPECT_NEAR(actual.Z(), expected.Z(), 1e-4f);
  }

  Ref<crewtest::OpenTransportType> heliType;
  Ref<AIGroup> group;
  std::vector<Ref<ActingPerson>> persons;
  // Borrowed from persons, which owns the soldiers.
  ActingPerson *o = nullptr, *p = nullptr;
  Ref<LandingCar> car;
  Ref<LandingHeli> heli;
  Ref<EntityAI> house;
  Ref<Entity> target;
};

// ---- actions ----

TEST_F(MoveActionCommandsTest, ActionsReachTheSoldierAndNothingElse) {
  Eval("o playAction \"Salute\"");
  Eval("o playActionNow \"Sit\"");
  Eval("o switchAction \"Stand\"");
  Eval("o useAudioTimeForMoves true");
  EXPECT_EQ(o->asked, (std::vector<std::string>{"play Salute", "now Sit", "switch Stand", "audio on"}));
  EXPECT_FLOAT_EQ(Eval("moveTime o").GetScalar(), 1.5f);
  // A command given the wrong kind of object does nothing and raises no error, so a script need
  // not check the kind first.
  for (const char *text : {"house playAction \"Salute\"", "house switchAction \"Stand\"", "c playActionNow \"x\""}) {
    Eval(text);
    EXPECT_EQ(Error(), EvalOK) << text;
  }
  EXPECT_FLOAT_EQ(Eval("moveTime house").GetScalar(), 0.0f);
}

// ---- attachment ----

TEST_F(MoveActionCommandsTest, AttachToTakesTheOffsetAndTheMemoryPoint) {
  Eval("o attachTo [g]");
  ASSERT_EQ(o->GetAttachedTo(), target.GetRef());
  // Where it stands, in the target's model space.
  ExpectNear(o->GetAttachedOffset(), Vector3P(2, 1, 0));
  EXPECT_EQ(o->GetAttachedMemPointIndex(), -1);

  // Scripts write the height last while Vector3P holds it in Y, so [0, 0, 2] becomes (0, 2, 0).
  Eval("o attachTo [g, [0, 0, 2]]");
  ExpectNear(o->GetAttachedOffset(), Vector3P(0, 2, 0));
  const int gun = target->GetShape()->PointIndex(target->GetShape()->FindMemoryLevel(), "gun");
  // Without this check a model lacking the point would give -1, and the comparison below could
  // pass although no point was found.
  ASSERT_GE(gun, 0);
  Eval("o attachTo [g, [0, 0, 2], \"gun\"]");
  EXPECT_EQ(o->GetAttachedMemPointIndex(), gun);
  // An unknown point name does not refuse the attachment: the index falls back to -1, replacing
  // the one set just before.
  Eval("o attachTo [g, [0, 0, 2], \"nope\"]");
  EXPECT_EQ(o->GetAttachedMemPointIndex(), -1);
  // Objects without network ids announce nothing.
  EXPECT_TRUE(network.attached.empty());
}

TEST_F(MoveActionCommandsTest, AttachToRefusesMalformedArrays) {
  // In the "dim" messages the first number is the count found and the second the count expected. A
  // null message means that the error code alone is compared.
  const struct {
    const char *text;
    int error;
    const char *message;
  } cases[] = {
      {"o attachTo []", EvalDim, "dim 0 3"},
      {"o attachTo [g, [0, 0, 0], \"gun\", 1]", EvalDim, "dim 4 3"},
      {"o attachTo [g, [0, 0, 0], 5]", EvalType, nullptr},
      {"o attachTo [g, [0, 0]]", EvalDim, "dim 2 3"},
  };
  for (const auto &c : cases) {
    Eval(c.text);
    EXPECT_EQ(Error(), c.error) << c.text;
    if (c.message) { EXPECT_EQ(ErrorText(), c.message) << c.text; }
    // Checked after each case because an array can be partly valid: g is a proper target in three
    // of these, and still nothing may be attached.
    EXPECT_EQ(o->GetAttachedTo(), nullptr) << c.text;
  }
  // An offset that is no finite number is no position.
  const GameValue endless = gamevaluetest::NumbersOf(
      {CreateGameObject(target), gamevaluetest::NumbersOf({GameValue(0.0f), GameValue(INFINITY), GameValue(0.0f)})});
  // The last case left its error in the state, and the direct call below does not go through Eval,
  // so the error is cleared by hand.
  state->SetError(EvalOK);
  ObjAttachTo(state.get(), CreateGameObject(o), endless);
  EXPECT_EQ(o->GetAttachedTo(), nullptr);
}

TEST_F(MoveActionCommandsTest, AttachmentsOfNetworkedObjectsAreAnnouncedAndLoopsRefused) {
  // Both ends get an id, since the announcement names the object as well as its target.
  o->SetNetworkId(NetworkId{2, 7});
  target->SetNetworkId(NetworkId{2, 8});
  Eval("o attachTo [g, [1, 2, 3], \"gun\"]");
  ASSERT_EQ(network.attached.size(), 1u);
  EXPECT_EQ(network.attached[0].object, o);
  EXPECT_EQ(network.attached[0].target, target.GetRef());
  EXPECT_EQ(network.attached[0].memoryPoint, o->GetAttachedMemPointIndex());
  // The announced offset is already in engine order: [1, 2, 3] has become (1, 3, 2).
  ExpectNear(network.attached[0].offset, Vector3P(1, 3, 2));
  EXPECT_EQ(network.attached[0].flags, 0);

  // g hangs under nothing, o under g: g under o, or o under itself, would
  // close a loop. Both are refused with a report, o staying where it is.
  const auto reports = [&] {
    // A report may land in the terrain's captured lines or in those that Lines searches. Adding
    // the two counts keeps the test independent of which one receives it.
    int n = 0;
    for (const std::string &line : terrain.frameLines.lines) n += line.find("Cannot attach") != std::string::npos;
    return n + Lines("Cannot attach");
  };
  const int before = reports();
  Eval("g attachTo [o]");
  EXPECT_EQ(target->GetAttachedTo(), nullptr);
  Eval("o attachTo [o]");
  EXPECT_EQ(o->GetAttachedTo(), target.GetRef());
  EXPECT_EQ(reports(), before + 2);
  // The count is still the one from the first attachment, so a refused attachment is not announced
  // either.
  EXPECT_EQ(network.attached.size(), 1u);

  Eval("detach o");
  EXPECT_EQ(o->GetAttachedTo(), nullptr);
  EXPECT_EQ(network.detached, std::vector<Object *>{o});
}

// ---- life state ----

TEST_F(MoveActionCommandsTest, LifeStateAndUnconsciousness) {
  EXPECT_EQ(Text("lifeState o"), "ALIVE");
  EXPECT_EQ(Text("lifeState house"), "");
  Eval("o setUnconscious true");
  EXPECT_EQ(Text("lifeState o"), "UNCONSCIOUS");
  // Death is final for this command: neither true nor false may move p out of LifeDead.
  p->GetBrain()->SetLifeState(LifeDead);
  Eval("p setUnconscious true");
  Eval("p setUnconscious false");
  EXPECT_EQ(Text("lifeState p"), "DEAD");
  // Another machine's unit is left to it.
  Eval("o setUnconscious false");
  EXPECT_EQ(Text("lifeState o"), "ALIVE");
  o->GetBrain()->SetAILocal(false);
  Eval("o setUnconscious true");
  EXPECT_EQ(Text("lifeState o"), "ALIVE");
}

TEST_F(MoveActionCommandsTest, AnUnconsciousLeaderComingRoundLeadsAgain) {
  world.SetMode(World::GModeNetware);
  AIBrain *brain = o->GetBrain();
  // p leads while o is down, so the final check on the leader can pass only if the command really
  // hands the lead back.
  group->SetLeader(p->GetBrain());
  brain->SetLifeState(LifeUnconscious);
  group->SetUnconsciousLeader(brain);
  Eval("o setUnconscious false");
  EXPECT_EQ(brain->GetLifeState(), LifeAlive);
  EXPECT_EQ(group->GetUnconsciousLeader(), nullptr);
  EXPECT_EQ(group->Leader(), brain);
  // The unconscious leader is cleared before the new leader is announced, and the test fixes that
  // order.
  EXPECT_EQ(network.calls, (std::vector<std::string>{"unconscious none", "leader"}));
  ASSERT_NE(brain->GetUnit(), nullptr);
  EXPECT_EQ(answertest::QueuedAnswers(group, brain->GetUnit()), std::vector<int>{9});
}

// ---- stop and AI features ----

TEST_F(MoveActionCommandsTest, StopFlagAndDisabledFeatures) {
  Eval("o stop true");
  EXPECT_TRUE(Eval("stopped o").GetBool());
  // A nil flag (the evaluator hands none over) clears it.
  ObjStop(state.get(), CreateGameObject(o), GameValue());
  EXPECT_FALSE(Eval("stopped o").GetBool());
  Eval("o stop true");
  Eval("o stop false");
  EXPECT_FALSE(Eval("stopped o").GetBool());
  EXPECT_FALSE(Eval("stopped house").GetBool());

  AIBrain *brain = o->GetBrain();
  Eval("o disableAI \"autotarget\"");
  // Feature names match whatever their case. The features are bits that add up: MOVE is set and
  // cleared again below, leaving the other two untouched.
  EXPECT_EQ(brain->GetDisabledAI(), DAAutoTarget);
  Eval("o disableAI \"MOVE\"");
  Eval("o disableAI \"TARGET\"");
  Eval("o enableAI \"MOVE\"");
  EXPECT_EQ(brain->GetDisabledAI(), DAAutoTarget | DATarget);
  Eval("o disableAI \"nope\"");
  Eval("o enableAI \"nope\"");
  EXPECT_EQ(brain->GetDisabledAI(), DAAutoTarget | DATarget);
}

// ---- landing ----

TEST_F(MoveActionCommandsTest, LandModesAndResults) {
  EXPECT_EQ(Text("landResult h"), "NotReady");
  heli->SetStopResult(SPFound);
  EXPECT_EQ(Text("landResult h"), "Found");
  EXPECT_EQ(Text("landResult c"), "");
  // "taxi" ends up as LMLand, while "none" and "GET IN" have modes of their own.
  Eval("c land \"taxi\"");
  Eval("c land \"none\"");
  Eval("h land \"GET IN\"");
  EXPECT_EQ(car->modes, (std::vector<int32_t>{LMLand, LMNone}));
  EXPECT_EQ(heli->modes, std::vector<int32_t>{LMGetIn});
  EXPECT_EQ(Text("landResult h"), "NotReady");
  Eval("house land \"LAND\"");
  EXPECT_EQ(Error(), EvalOK);
}

// ---- placement ----

TEST_F(MoveActionCommandsTest, SetVehiclePositionPlacesAndRaisesAircraft) {
  Eval("c setVehiclePosition [[100, 100], [], 0]");
  // A position of two numbers takes its height from the ground, here 10, and its second number
  // becomes Z.
  ExpectNear(car->GetPosition(), Vector3P(100, 10, 100));
  Eval("c setVehiclePosition [[120, 100], [], 0, \"FLY\"]");
  ExpectNear(car->GetPosition(), Vector3P(120, 10, 100));
  Eval("h setVehiclePosition [[100, 100], [], 0, \"FLY\"]");
  ExpectNear(heli->GetPosition(), Vector3P(100, 60, 100));
  // The aircraft was at 60 after the call before, so this also shows that a placement without
  // "FLY" brings it back to the ground.
  Eval("h setVehiclePosition [[100, 100], [], 0, \"CARGO\"]");
  ExpectNear(heli->GetPosition(), Vector3P(100, 10, 100));

  Eval("c setVehiclePosition [[1, 1], []]");
  EXPECT_EQ(ErrorText(), "dim 2 4");
  Eval("c setVehiclePosition [[1, 1], [], 0, 5]");
  EXPECT_EQ(Error(), EvalType);
  // A placement that fails leaves the car where it is.
  Eval("c setVehiclePosition [[1, 1], [5], 0]");
  EXPECT_EQ(Error(), EvalType);
  const GameValue endless = gamevaluetest::NumbersOf({gamevaluetest::NumbersOf({GameValue(1.0f), GameValue(1.0f)}),
                                                      gamevaluetest::NumbersOf({}), GameValue(NAN)});
  VehSetPosition(state.get(), CreateGameObject(car), endless);
  // (120, 10, 100) is the car's last successful placement, so none of the failed calls since then
  // has moved it.
  ExpectNear(car->GetPosition(), Vector3P(120, 10, 100));
}

// ---- target ages ----

TEST_F(MoveActionCommandsTest, TargetAgesReachEveryCentre) {
  // Ages are in seconds: 120 min is 120 * 60 = 7200, which "UNKNOWN" shares. An unrecognised name
  // gives 0, the same as "actual".
  EXPECT_FLOAT_EQ(TargetAgeSeconds("120 min"), 7200);
  EXPECT_FLOAT_EQ(TargetAgeSeconds("UNKNOWN"), 7200);
  EXPECT_FLOAT_EQ(TargetAgeSeconds("5 MIN"), 300);
  EXPECT_FLOAT_EQ(TargetAgeSeconds("actual"), 0);
  EXPECT_FLOAT_EQ(TargetAgeSeconds("nope"), 0);

  const int sides[] = {TWest, TEast, TGuerrila, TCivilian};
  for (int side : sides) {
    AITargetInfo info;
    // FindTargetInfo is asked for the car below, so each centre needs an entry linked to it
    // beforehand.
    info.idExact = SoftLink<Object>(car.GetRef());
    world.GetCenter(side)->Targets().Add(info);
  }
  Eval("c setTargetAge \"5 MIN\"");
  // An age of 5 min is stored as a moment, not a duration: lastSeen becomes the current time less
  // 300 seconds.
  const Time expected = Time(Glob().time).AddSeconds(-300);
  for (int side : sides) {
    const AITargetInfo *info = world.GetCenter(side)->FindTargetInfo(car);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->lastSeen, expected) << side;
  }
}

} // namespace moveactiontest
