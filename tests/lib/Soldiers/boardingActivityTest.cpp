// Boarding a vehicle: the get-in activity's states, its event switches, the
// black fade near the end of the boarding move, the seat taking and the
// saved form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Soldiers/actionContext.hpp"
#include "lib/Soldiers/activities.hpp"
#include "lib/Soldiers/movesType.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"
#include "tests/support/debugCapture.hpp"

namespace boardingtest {

// The upper-case words stand for shared keys, and the text goes through WithCrewKeys in SetUp
// before use. Fixture has four cargo seats but only two cargo moves, which lets a test ask for a
// seat beyond the end of the list. T0 names a get-in move of its own, yet the gunner case expects
// none to be played without a turret.
std::string BoardingConfig() {
  return R"(
class NewTurret { TURRET_KEYS; };
class Plain : NewTurret { primaryGunner = 0; commanding = 0; };
class CfgVehicles {
  CREWMAN_CLASSES;
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Fixture : Vehicle {
    transportSoldier = 4; getInAction = "GetInLow"; cargoGetInAction[] = {"CargoA", "CargoB"};
    class Turrets { class T0 : Plain { primaryGunner = 1; gunnerGetInAction = "GetInTop"; }; };
  };
};
)";
}

struct PrepareCall {
  GetInPosition position;
  int cargo;
};

// A vehicle that records its get-in hooks and may refuse.
class BoardingVehicle : public Transport {
public:
  using Transport::Transport;
  // The call is recorded before the answer is given, so refused requests count too.
  bool PrepareGetIn(GetInPosition position, Turret *turret, int cargoIndex) override {
    prepares.push_back({position, cargoIndex});
    return accept;
  }
  void GetInFinished(GetInPosition position, Turret *turret, int cargoIndex) override {
    finished.push_back({position, cargoIndex});
  }
  // This hook receives the action type, such as ATGetInDriver, while the two hooks above receive a
  // GetInPosition.
  void PreloadGetIn(int position) override { preloads.push_back(position); }
  bool accept = true;
  std::vector<PrepareCall> prepares, finished;
  std::vector<int> preloads;
};

// The pointer is kept for comparison only and does not own the vehicle.
struct SeatCall {
  Transport *vehicle;
  int position;
  int cargo;
};

class BoardingBrain : public AIBrain {
public:
  // The base version is not called, so nobody is actually seated and the same man can board again
  // in the next case.
  void ProcessGetIn(Transport *vehicle, int position, Turret *turret, int cargoIndex) override {
    seats.push_back({vehicle, position, cargoIndex});
  }
  std::vector<SeatCall> seats;
};

// A person that records the moves it is switched to; a named move ends
// nothing by itself, so the test sends the context's events.
class BoardingPerson : public Person {
public:
  using Person::Person;
  // A null name is stored as an empty string, because a std::string must not be built from null.
  // The contexts are held by Ref, so a test can still send their events after the activity's step
  // has returned.
  void SwitchActionByName(const RStringB &action, ActionContextBase *context, bool flag) override {
    names.push_back(action.Data() ? action.Data() : "");
    contexts.push_back(context);
  }
  void SwitchActionMove(int action, ActionContextBase *context) override { moves.push_back(action); }
  std::vector<std::string> names;
  std::vector<Ref<ActionContextBase>> contexts;
  std::vector<int> moves;
};

class BoardingTest : public crewtest::CrewedTypeTest {
protected:
  // The configuration has to be in place before the types are loaded, and the types before the
  // vehicle and the man are made from them. Man and brain are then linked in both directions, so
  // that the activity can reach the recording brain through the man.
  void SetUp() override {
    UseWorld(world);
    previousEngine = GEngine;
    GEngine = &engine;
    world.SetMode(1);
    UseCrew(crewtest::WithCrewKeys(BoardingConfig()));
    crewType = typetest::LoadType<EntityAITypePlain>("Crewman");
    type = Make("Fixture");
    vehicle = new BoardingVehicle(type, nullptr, true);
    man = new BoardingPerson(nullptr, crewType, CreateObjectId{});
    brain = new BoardingBrain();
    brain->SetPerson(man);
    man->SetBrain(brain);
  }
  // The parts are taken down in reverse: the camera leaves the man and the man lets go of his
  // brain before either is released, the seats are emptied before the vehicle goes, and the types
  // are dropped after the objects made from them. The previous engine is put back because GEngine
  // outlives the test.
  void TearDown() override {
    world.SwitchCameraTo(nullptr, 0, false);
    if (man) man->SetBrain(nullptr);
    brain = nullptr;
    man = nullptr;
    if (vehicle) crewtest::EmptySeats(*vehicle);
    vehicle = nullptr;
    type = nullptr;
    crewType = nullptr;
    GEngine = previousEngine;
    crewtest::CrewedTypeTest::TearDown();
  }
  // Construction already asks the vehicle once, so every call adds one entry to its recorded
  // prepares.
  Ref<ActivityGetIn> Start(UIActionType position, int cargo = -1) {
    return new ActivityGetIn(vehicle.GetRef(), position, nullptr, cargo);
  }
  // Sends the event of the state to the activity.
  static void Send(ActivityGetIn &activity, ActivityAnimationState state) {
    activity.OnEvent(ActivityEventAnimation(&activity, state));
  }

  entitytest::WorldDouble world;
  enginetest::RecordingEngine engine;
  Engine *previousEngine = nullptr;
  Ref<EntityAITypePlain> crewType;
  Ref<crewtest::OpenTransportType> type;
  Ref<BoardingVehicle> vehicle;
  Ref<BoardingPerson> man;
  Ref<BoardingBrain> brain;
};

// Each row is taken through start, wait and approach to the fade. Pilot counts as driver for the
// vehicle, while gunner and commander both ask for a turret. Cargo 5 lies beyond the two
// configured moves and gets the last one, CargoB; cargo -1 gets no move at all.
TEST_F(BoardingTest, ConstructionAndStartAskTheVehicleAndPlayTheBoardingMove) {
  struct Case {
    UIActionType position;
    int cargo;
    const char *move; // null: no move is played
    GetInPosition asked;
  } cases[] = {
      {ATGetInDriver, -1, "GetInLow", GIPDriver},  {ATGetInPilot, -1, "GetInLow", GIPDriver},
      {ATGetInCargo, 0, "CargoA", GIPCargo},       {ATGetInCargo, 5, "CargoB", GIPCargo},
      {ATGetInCargo, -1, nullptr, GIPCargo},       {ATGetInGunner, -1, nullptr, GIPTurret},
      {ATGetInCommander, -1, nullptr, GIPTurret},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << " cargo " << c.cargo);
    man->names.clear();
    man->contexts.clear();
    vehicle->prepares.clear();
    Ref<ActivityGetIn> activity = Start(c.position, c.cargo);
    ASSERT_EQ(vehicle->prepares.size(), 1u) << "construction asks once";
    EXPECT_EQ(activity->GetState().simulation, &ActivityGetIn::SimulateStart);
    EXPECT_TRUE(activity->LocksMovement(man.GetRef()));
    // One step asks the vehicle again and starts the boarding move. Where there is no move, the
    // activity has already reached the fade when this call returns.
    EXPECT_TRUE(activity->Simulate(man.GetRef(), 0.1f, 0));
    ASSERT_EQ(vehicle->prepares.size(), 2u) << "the start asks again";
    EXPECT_EQ(vehicle->prepares[1].position, c.asked);
    EXPECT_EQ(vehicle->prepares[1].cargo, c.cargo);
    if (c.move) {
      ASSERT_EQ(man->names.size(), 1u);
      EXPECT_EQ(man->names[0], c.move);
      ASSERT_NE(man->contexts[0].GetRef(), nullptr);
      EXPECT_EQ(man->contexts[0]->function, MFGetIn);
      EXPECT_EQ(activity->GetState().simulation, &ActivityGetIn::SimulateWait);
      // The context passes the move's events on to the activity: the start of the move changes
      // waiting to approaching, and its end begins the fade.
      man->contexts[0]->OnStarted();
      EXPECT_EQ(activity->GetState().simulation, &ActivityGetIn::SimulateApproach);
      man->contexts[0]->OnFinished();
    } else {
      EXPECT_TRUE(man->names.empty()) << "no move is played";
    }
    // Without a move the context ends at once: the fade follows either way.
    EXPECT_EQ(activity->GetState().simulation, &ActivityGetIn::SimulateFadeOut);
    EXPECT_EQ(activity->GetState().draw, &ActivityGetIn::DrawFade);
  }
}

// The fade grows by four times the step length. Steps of 0.0625 add 0.25 each, so four are needed,
// and one step of 0.25 is enough. With the camera elsewhere nothing needs hiding: a step of 0.01,
// which would add only 0.04, completes the fade at once.
TEST_F(BoardingTest, TheFadeIsGradualOnlyForTheCameraMan) {
  struct Case {
    bool cameraOn;
    float dt;
    int steps; // fade-out steps until the board state
  } cases[] = {{true, 0.0625f, 4}, {true, 0.25f, 1}, {false, 0.01f, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.cameraOn << " " << c.dt);
    brain->seats.clear();
    vehicle->finished.clear();
    vehicle->preloads.clear();
    world.SwitchCameraTo(c.cameraOn ? man.GetRef() : nullptr, 0, false);
    Ref<ActivityGetIn> activity = Start(ATGetInDriver);
    // Sending the end of the move straight away skips the start step and goes directly to the
    // fade.
    Send(*activity, SFinished);
    for (int i = 1; i <= c.steps; ++i) {
      EXPECT_EQ(activity->GetState().simulation, &ActivityGetIn::SimulateFadeOut) << i;
      EXPECT_TRUE(activity->Simulate(man.GetRef(), c.dt, 0));
      if (c.cameraOn) { EXPECT_NEAR(activity->GetFadeOut(), std::min(1.0f, i * 4.0f * c.dt), 1e-6f); }
    }
    EXPECT_EQ(activity->GetFadeOut(), 1.0f);
    EXPECT_EQ(activity->GetState().simulation, &ActivityGetIn::SimulateBoard);
    // The preload is requested on every fade step while the camera is on the man, and not at all
    // otherwise.
    EXPECT_EQ(vehicle->preloads.size(), c.cameraOn ? size_t(c.steps) : 0u);
    if (c.cameraOn) { EXPECT_EQ(vehicle->preloads[0], ATGetInDriver); }
    EXPECT_TRUE(brain->seats.empty()) << "the seat waits for the board state";
    // The step that completes the fade only switches to the board state. It takes this further
    // step to seat the man, report to the vehicle and return false.
    EXPECT_FALSE(activity->Simulate(man.GetRef(), c.dt, 0)) << "boarding ends the activity";
    ASSERT_EQ(brain->seats.size(), 1u);
    EXPECT_EQ(brain->seats[0].vehicle, vehicle.GetRef());
    EXPECT_EQ(brain->seats[0].position, ATGetInDriver);
    ASSERT_EQ(vehicle->finished.size(), 1u);
    EXPECT_EQ(vehicle->finished[0].position, GIPDriver);
  }
}

TEST_F(BoardingTest, TheFadeDrawCoversTheScreenInFadeAndBoardOnly) {
  world.SwitchCameraTo(man.GetRef(), 0, false);
  Ref<ActivityGetIn> activity = Start(ATGetInDriver);
  activity->Draw(man.GetRef());
  EXPECT_TRUE(engine.rects.empty()) << "the start state draws nothing";
  Send(*activity, SStarted);
  activity->Draw(man.GetRef());
  EXPECT_TRUE(engine.rects.empty()) << "the approach draws nothing";
  Send(*activity, SFinished);
  // Two steps of 0.125 bring the fade to 0.5 and then 1.0. After the second the activity is in the
  // board state and must still cover the screen, or the view would flash up before the seat is
  // taken.
  for (int step = 0; step < 2; ++step) {
    activity->Simulate(man.GetRef(), 0.125f, 0);
    // Earlier rectangles are dropped so that the count covers this one draw.
    engine.rects.clear();
    activity->Draw(man.GetRef());
    ASSERT_EQ(engine.rects.size(), 1u);
    const uint32_t color = engine.rects[0].pars.colorTL.Value();
    EXPECT_EQ(color & 0x00FFFFFFu, 0u);
    // The low 24 bits are black and the top byte carries the fade as alpha. At 0.5 the exact value
    // is 127.5, so the tolerance of just over a half accepts both 127 and 128.
    EXPECT_NEAR(double(color >> 24), double(activity->GetFadeOut() * 255.0f), 0.5001);
  }
  EXPECT_EQ(activity->GetState().simulation, &ActivityGetIn::SimulateBoard);
}

// A refusal is not an end: the activity stays in the start state, stops the man on each step and
// asks again. The three requests are one from construction and two from the steps. Once the
// vehicle accepts, the same activity plays its move without being made anew.
TEST_F(BoardingTest, ARefusingVehicleKeepsTheManStoppedInTheStartState) {
  vehicle->accept = false;
  Ref<ActivityGetIn> activity = Start(ATGetInDriver);
  for (int step = 0; step < 2; ++step) {
    EXPECT_TRUE(activity->Simulate(man.GetRef(), 0.1f, 0));
    EXPECT_EQ(activity->GetState().simulation, &ActivityGetIn::SimulateStart);
  }
  EXPECT_EQ(vehicle->prepares.size(), 3u) << "asked at construction and at every step";
  EXPECT_EQ(man->moves, (std::vector<int>{MAStop, MAStop}));
  EXPECT_TRUE(man->names.empty());
  vehicle->accept = true;
  EXPECT_TRUE(activity->Simulate(man.GetRef(), 0.1f, 0));
  EXPECT_EQ(man->names, (std::vector<std::string>{"GetInLow"}));
}

TEST_F(BoardingTest, AVanishedVehicleOrACancelEndsWithoutASeat) {
  // Gone at the start.
  Ref<ActivityGetIn> atStart = Start(ATGetInDriver);
  // Gone at the board state.
  Ref<ActivityGetIn> atBoard = Start(ATGetInDriver);
  Send(*atBoard, SFinished);
  // A single step completes the fade, as the camera is not on the man.
  EXPECT_TRUE(atBoard->Simulate(man.GetRef(), 1.0f, 0));
  EXPECT_EQ(atBoard->GetState().simulation, &ActivityGetIn::SimulateBoard);
  // Cancelled in each state.
  std::vector<Ref<ActivityGetIn>> cancelled;
  // The three activities are cancelled in the start, approach and fade states, in this order.
  // Whichever state it was in, the next step returns false.
  for (int i = 0; i < 3; ++i) cancelled.push_back(Start(ATGetInDriver));
  Send(*cancelled[1], SStarted);
  Send(*cancelled[2], SFinished);
  for (Ref<ActivityGetIn> &activity : cancelled) {
    Send(*activity, SCanceled);
    EXPECT_FALSE(activity->Simulate(man.GetRef(), 0.1f, 0));
  }
  EXPECT_TRUE(brain->seats.empty()) << "a cancel leaves the man outside";

  crewtest::EmptySeats(*vehicle);
  // Three kinds of activity still exist here, yet the vehicle goes with the test's own reference.
  // They do not keep it alive, and each step has to check that it is still there.
  vehicle = nullptr;
  EXPECT_EQ(atStart->GetVehicle(), nullptr);
  EXPECT_FALSE(atStart->Simulate(man.GetRef(), 0.1f, 0));
  EXPECT_FALSE(atBoard->Simulate(man.GetRef(), 0.1f, 0));
  EXPECT_TRUE(brain->seats.empty());
  EXPECT_TRUE(man->names.empty());
}

// The activity's saved text, with the vehicle saved as a reference to
// nothing (the archive's object table is not set up here).
std::string SaveActivity(ActivityGetIn &activity) {
  ParamArchiveSave ar(1);
  EXPECT_EQ(activity.Serialize(ar), LSOK);
  QOStrStream out;
  EXPECT_TRUE(ar.SaveStream(out));
  return std::string(out.Data(), out.DataSize());
}

LSError LoadActivity(const std::string &text, ActivityGetIn &activity) {
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad ar(in);
  EXPECT_TRUE(ar.IsLoaded()) << text;
  // Only the pass for plain values is run. The vehicle is a reference and is therefore not read,
  // so an activity keeps the one it was constructed with.
  ar.SetPass(1);
  return activity.Serialize(ar);
}

// The state's functions are saved as indexes into a table, here 3 for the fade-out step and 1 for
// the fade drawing. Reordering that table would give existing saves a different meaning. The step
// of 0.125 makes the fade exactly 0.5, which survives the text form and allows an exact comparison
// after loading.
TEST_F(BoardingTest, TheFadeStateSavesByTableIndexAndLoadsTheSame) {
  world.SwitchCameraTo(man.GetRef(), 0, false);
  Ref<ActivityGetIn> activity = Start(ATGetInCargo, 1);
  Send(*activity, SFinished);
  activity->Simulate(man.GetRef(), 0.125f, 0);
  const std::string text = SaveActivity(*activity);
  for (const char *key : {"position=\"GetInCargo\"", "cargoIndex=1", "simulation=3", "draw=1", "fadeOut=0.5"}) {
    EXPECT_NE(text.find(key), std::string::npos) << key << " in " << text;
  }
  // The default-constructed activity has neither this position nor this state, so what is checked
  // below comes from the text.
  Ref<ActivityGetIn> loaded = new ActivityGetIn();
  ASSERT_EQ(LoadActivity(text, *loaded), LSOK);
  EXPECT_EQ(loaded->GetPosition(), ATGetInCargo);
  EXPECT_EQ(loaded->GetCargoIndex(), 1);
  EXPECT_EQ(loaded->GetState().simulation, &ActivityGetIn::SimulateFadeOut);
  EXPECT_EQ(loaded->GetState().draw, &ActivityGetIn::DrawFade);
  EXPECT_EQ(loaded->GetFadeOut(), 0.5f);
}

TEST_F(BoardingTest, ALoadedPositionThatIsNoBoardingTypeEndsAtStart) {
  Ref<ActivityGetIn> activity = Start(ATGetInDriver);
  std::string text = SaveActivity(*activity);
  const size_t at = text.find("\"GetInDriver\"");
  ASSERT_NE(at, std::string::npos) << text;
  // Heal is a valid action type, so it loads without an error and is kept as the position. The
  // start step is what turns it down.
  text.replace(at, std::string("\"GetInDriver\"").size(), "\"Heal\"");
  // The vehicle is given at construction, so the activity cannot end merely because it has none.
  Ref<ActivityGetIn> loaded = new ActivityGetIn(vehicle.GetRef(), ATGetInDriver, nullptr, -1);
  ASSERT_EQ(LoadActivity(text, *loaded), LSOK);
  EXPECT_EQ(loaded->GetPosition(), ATHeal);
  EXPECT_EQ(loaded->GetState().simulation, &ActivityGetIn::SimulateStart);
  // Construction has already asked the vehicle twice, so the record is emptied to show that the
  // step turns the position down before asking.
  vehicle->prepares.clear();
  EXPECT_FALSE(loaded->Simulate(man.GetRef(), 0.1f, 0)) << "no seat for a non-boarding position";
  EXPECT_TRUE(man->names.empty());
  EXPECT_TRUE(vehicle->prepares.empty());
}

// An action that records the brains it is carried out for.
class RecordedAction : public Action {
public:
  using Action::Action;
  // The base version is not called, so the action has no effect on the world and the list tells
  // how often and for whom it ran.
  bool Process(AIBrain *unit) override {
    units.push_back(unit);
    return true;
  }
  std::vector<AIBrain *> units;
};

// The first step keeps preparing whatever the event will be. After SFinished the next step
// performs the action once, for the man's own brain, and ends; after SCanceled it ends without
// performing; after SStarted it simply goes on. Unlike boarding, a user action leaves the man free
// to move.
TEST_F(BoardingTest, AUserActionTakesEffectWhenItsAnimationFinishesOnly) {
  struct Case {
    ActivityAnimationState event;
    bool performed;
  } cases[] = {{SFinished, true}, {SCanceled, false}, {SStarted, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.event);
    Ref<RecordedAction> action = new RecordedAction(ATTakeWeapon, man.GetRef());
    Ref<ActivityUIAction> activity = new ActivityUIAction(action.GetRef());
    EXPECT_EQ(activity->GetState().simulation, &ActivityUIAction::SimulatePrepare);
    EXPECT_FALSE(activity->LocksMovement(man.GetRef()));
    EXPECT_TRUE(activity->Simulate(man.GetRef(), 0.1f, 0));
    activity->OnEvent(ActivityEventAnimation(activity.GetRef(), c.event));
    const bool running = activity->Simulate(man.GetRef(), 0.1f, 0);
    EXPECT_EQ(running, c.event == SStarted) << "perform and cancel end it";
    EXPECT_EQ(action->units, c.performed ? std::vector<AIBrain *>{brain.GetRef()} : std::vector<AIBrain *>{});
  }
}

TEST_F(BoardingTest, AUserActionSavesItsActionAndState) {
  // The action has no target, so nothing in it depends on the archive finding an object.
  Ref<Action> action = new ActionWeapon(ATTakeWeapon, nullptr, "Carbine");
  Ref<ActivityUIAction> activity = new ActivityUIAction(action.GetRef());
  activity->OnEvent(ActivityEventAnimation(activity.GetRef(), SFinished));
  ParamArchiveSave save(1);
  ASSERT_EQ(activity->Serialize(save), LSOK);
  QOStrStream out;
  ASSERT_TRUE(save.SaveStream(out));
  const std::string text(out.Data(), out.DataSize());
  EXPECT_NE(text.find("class action"), std::string::npos) << text;
  // Index 2 is the perform state, entered by the finished event above. The action is saved before
  // it has run, so the loaded activity still has it to perform.
  EXPECT_NE(text.find("simulation=2"), std::string::npos) << text;
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad load(in);
  load.SetPass(1);
  Ref<ActivityUIAction> loaded = new ActivityUIAction();
  ASSERT_EQ(loaded->Serialize(load), LSOK);
  ASSERT_NE(loaded->GetAction(), nullptr);
  EXPECT_EQ(loaded->GetAction()->GetType(), ATTakeWeapon);
  // Loaded as the kind of its type, so the weapon to take is kept.
  const auto *weapon = dynamic_cast<const ActionWeapon *>(loaded->GetAction());
  // A plain Action would pass the type check above but has no weapon name to give, so the class
  // itself is checked too.
  ASSERT_NE(weapon, nullptr);
  EXPECT_STREQ(weapon->GetWeapon().Data(), "Carbine");
  EXPECT_EQ(loaded->GetState().simulation, &ActivityUIAction::SimulatePerform);
}

} // namespace boardingtest
