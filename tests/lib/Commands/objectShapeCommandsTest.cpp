// The object shape, light and state commands on a flat world at height 10
// with a road through (600, 600): boxes and centres in script order, lamps
// switched by name, fireplaces, the car's launcher, a trigger's list, the
// slots of persons and engines, animation phases and the requests sent for
// them, surfaces and roads under a position (non-finite ones included),
// deletion, and the camera's interest.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "lib/Animation/animation.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/objectShapeCommands.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/fireplace.hpp"
#include "lib/Entities/lightPointEntity.hpp"
#include "lib/Entities/streetLamp.hpp"
#include "lib/Shape/material.hpp"
#include "lib/GroundVehicles/car.hpp"
#include "lib/GroundVehicles/carType.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Engine/pixelTexture.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/roadFixtures.hpp"
#include "tests/lib/Ui/campaignHistoryFixture.hpp"

namespace objectshapecommandstest {

using gamevaluetest::ArgumentMessages;
using gamevaluetest::NumbersOf;
using objlisttest::TestObject;

// Passed where a number is expected, these have the right type and raise no error; the tests check
// that the commands ignore them quietly.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// A null pointer is allowed and stands for the script's null object.
GameValue Value(Object *object) { return GameValueExt(object); }

// Flattens one array of numbers. A bounding box is an array of two such arrays, so its corners are
// passed in one by one.
std::vector<float> Numbers(const GameValue &value) {
  std::vector<float> numbers;
  for (const GameValue &item : value.GetArray()) numbers.push_back(item.GetScalar());
  return numbers;
}

std::string Text(const GameValue &value) {
  // The local copy keeps the characters alive while the pointer is tested and then copied.
  const RString text = value.GetString();
  return text.Data() ? text.Data() : "";
}

// The clock at a fraction of the day.
void TimeOfDay(float day) {
  // SetTime takes a fraction of the year, so the fraction of the day goes through ticks: 0.5
  // becomes about 0.0014, noon of the first day. The division is done in double and narrowed at
  // the end.
  const double ticks = double(day) * Clock::TicksPerDay;
  Glob().clock.SetTime(float(ticks / Clock::TicksPerYear), 0, 1985);
}

// An animation whose source has a name, and a source that keeps its phase.
class NamedAnimation : public AnimationHideType {
public:
  // The source name is set directly, without a config entry; it is the name the animation commands
  // are given.
  explicit NamedAnimation(const char *source) { _source = RStringB(source); }
};
class PhaseSource : public AnimationSource {
public:
  // The object is ignored, so the phase is shared by whatever uses this source. That suffices for
  // the single tank and lets a test read the phase from the type.
  float GetPhase(const Object *) const override { return phase; }
  void SetPhase(Object *, float value) override { phase = value; }
  float phase = 0;
};

// An AI type with one animation on the source "turret".
class TurretType : public gamevaluetest::ScriptAIType {
public:
  // The animation and its source are added together, so the phase asked for by name has somewhere
  // to be stored.
  TurretType() {
    _animations.Add(new NamedAnimation("turret"));
    _animSources.Add(Ref<AnimationSource>(source));
  }
  // Set before the constructor body runs, which hands it to a Ref in _animSources. That Ref owns
  // the source; this plain pointer is for the tests and is valid as long as the type.
  PhaseSource *source = new PhaseSource;
};

// A vehicle with an engine that the commands switch.
class EngineEntity : public EntityAI {
public:
  using EntityAI::EntityAI;
  bool IsEngineOn() const override { return on; }
  void EngineOn() override { on = true; }
  void EngineOff() override { on = false; }
  // Starts off, and changes only through the overrides above or a direct write, so a test can read
  // what a command did.
  bool on = false;
};

// Counts the calls and does not hide anything, which shows that the command reached the override
// exactly once.
class HidingPerson : public Person {
public:
  using Person::Person;
  void HideBody() override { ++hidden; }
  int hidden = 0;
};

class LaunchingCar : public Car {
public:
  using Car::Car;
  // Puts the launcher in a given state without running the car's simulation.
  void SetScudState(float state) { _scudState = state; }
};

// The requests the commands send to the owners of remote objects.
class RequestNetwork : public gamevaluetest::ScriptNetwork {
public:
  // Records the request and leaves the fireplace as it is, so a remote one must still be unlit
  // after the command.
  void AskForInflameFire(Fireplace *fireplace, bool burning) override { fires.push_back({fireplace, burning}); }
  void AskForAnimationPhase(Entity *entity, const RString &name, float phase) override {
    // Name and phase are joined into one text for easy comparison. std::to_string writes six
    // decimals, so 0.25 on "turret" reads "turret 0.250000".
    phases.push_back({entity, std::string(name.Data() ? name.Data() : "") + " " + std::to_string(phase)});
  }
  void AskForDeleteVehicle(Entity *entity) override { deletions.push_back(entity); }
  std::vector<std::pair<Fireplace *, bool>> fires;
  std::vector<std::pair<Entity *, std::string>> phases;
  // These pointers, like those in the lists above, do not own their objects; they are compared
  // with objects the test still holds.
  std::vector<Entity *> deletions;
};

// The network is replaced by the recording one for the length of a test. Commands either act on a
// local object at once or leave a request in its lists, and the tests check both sides.
class ObjectShapeCommands : public ::testing::Test {
protected:
  ObjectShapeCommands() {
    // The former manager is kept, because the instance is global and the destructor has to put it
    // back before this network member is gone.
    previousNetwork = NetworkManager::SetInstance(&network);
    RegisterGameStateExtTypes(state);
    tank = new EngineEntity(nullptr, turretType, CreateObjectId{1, ObjectId::Vehicle(1)});
    tank->SetPosition(Vector3P(300, 10, 300));
    soldier = new HidingPerson(nullptr, aiType, CreateObjectId{2, ObjectId::Vehicle(2)});
    house = new TestObject(nullptr, ObjectId::Vehicle(40), Object::Temporary);
  }
  ~ObjectShapeCommands() override {
    NetworkManager::SetInstance(previousNetwork);
    // TimeOfDay writes the global clock, so a fresh one is left for the next test.
    Glob().clock = Clock();
  }
  std::string Error() const { return state.GetErrorText().Data() ? state.GetErrorText().Data() : ""; }
  std::string TypeText(const GameType &found, const GameType &expected) {
    // The text has the found type before the expected one; GetTypeName knows the object types
    // because the constructor registered them.
    return std::string("type ") + state.GetTypeName(found).Data() + " " + state.GetTypeName(expected).Data();
  }
  // An error stays in the state until it is cleared, so this goes between a call that fails on
  // purpose and the next check.
  void Reset() { state.SetError(EvalOK); }
  // The position is set before the lamp is handed out, because switching a lamp that stands at the
  // origin writes a report.
  Ref<StreetLamp> Lamp(const Vector3P &position) {
    Ref<StreetLamp> lamp = new StreetLamp(nullptr, lampType, CreateObjectId{});
    lamp->SetPosition(position);
    return lamp;
  }

  // Declared first, so the world and its landscape are destroyed after the other members, the
  // entities included. The ground is at height 10, and the tests below count on squares of 50 m.
  roadtest::RoadScope scope{16, 10.0f};
  banktest::FrameLines lines;
  ArgumentMessages messages;
  RequestNetwork network;
  NetworkManager *previousNetwork = nullptr;
  GameState state;
  Ref<gamevaluetest::ScriptAIType> aiType = new gamevaluetest::ScriptAIType;
  Ref<TurretType> turretType = new TurretType;
  // An empty config entry is enough for a lamp type here.
  Ref<StreetLampType> lampType = new StreetLampType(ParamEntryPtr());
  Ref<EngineEntity> tank;
  Ref<HidingPerson> soldier;
  Ref<Object> house;
};

// ---- shape ----

TEST_F(ObjectShapeCommands, BoxAndCentreComeInScriptOrder) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  // The second and third numbers differ in every vector, so a missing swap shows: the corner (-1,
  // -2, -3) has to come out as -1, -3, -2.
  model->_minMax[0] = Vector3P(-1, -2, -3);
  model->_minMax[1] = Vector3P(4, 5, 6);
  model->_boundingCenter = Vector3P(0.5f, 1.5f, 2.5f);
  Ref<TestObject> modelled = new TestObject(model, ObjectId::Vehicle(41), Object::Temporary);
  const GameValue box = ObjGetBoundingBox(&state, Value(modelled));
  ASSERT_EQ(box.GetArray().Size(), 2);
  EXPECT_EQ(Numbers(box.GetArray()[0]), (std::vector<float>{-1, -3, -2}));
  EXPECT_EQ(Numbers(box.GetArray()[1]), (std::vector<float>{4, 6, 5}));
  EXPECT_EQ(Numbers(ObjGetBoundingCenter(&state, Value(modelled))), (std::vector<float>{0.5f, 2.5f, 1.5f}));

  // A null object still answers with two corners of zeros, so a script can index the result
  // without testing it first.
  const GameValue none = ObjGetBoundingBox(&state, Value(nullptr));
  ASSERT_EQ(none.GetArray().Size(), 2);
  EXPECT_EQ(Numbers(none.GetArray()[0]), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(Numbers(none.GetArray()[1]), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(Numbers(ObjGetBoundingCenter(&state, Value(nullptr))), (std::vector<float>{0, 0, 0}));
  // The house exists but has no shape, and it gives the same zeros as a null object.
  EXPECT_EQ(Numbers(ObjGetBoundingCenter(&state, Value(house))), (std::vector<float>{0, 0, 0}));
}

// ---- lights ----

TEST_F(ObjectShapeCommands, LampsSwitchByNameWithoutCaseAndUnknownNamesMeanAuto) {
  Ref<StreetLamp> lamp = Lamp(Vector3P(500, 10, 500));
  // At noon an automatic lamp is dark, which separates "AUTO" from "ON" in the shines column.
  TimeOfDay(0.5f);
  const struct {
    const char *name;
    LightState state;
    const char *reads;
    bool shines;
  } cases[] = {
      {"on", LSOn, "ON", true},   {"OFF", LSOff, "OFF", false}, {"blink", LSAuto, "AUTO", false},
      {"On", LSOn, "ON", true},   {"", LSAuto, "AUTO", false},
  };
  // The same lamp runs through the rows in order, so a name that is not recognised has to
  // overwrite the earlier state: "blink" follows "OFF" and must read back "AUTO".
  for (const auto &c : cases) {
    ObjSwitchLight(&state, Value(lamp), GameValue(c.name));
    EXPECT_EQ(lamp->GetLightState(), c.state) << c.name;
    EXPECT_EQ(Text(ObjLightSwitched(&state, Value(lamp))), c.reads) << c.name;
    EXPECT_EQ(lamp->IsPilotLight(), c.shines) << c.name;
  }
  // "AUTO" shines at night.
  TimeOfDay(0.2f);
  // Now 0.2 of the day, shortly before five in the morning, so the automatic state lights the
  // lamp.
  ObjSwitchLight(&state, Value(lamp), GameValue("AUTO"));
  EXPECT_TRUE(lamp->IsPilotLight());
  // A broken lamp stays dark whatever it is switched to.
  lamp->SetDamageValue(0.3f);
  ObjSwitchLight(&state, Value(lamp), GameValue("ON"));
  EXPECT_FALSE(lamp->IsPilotLight());
  // A state that the table does not name reads as an empty text.
  lamp->SwitchLight(LightState(7));
  EXPECT_EQ(Text(ObjLightSwitched(&state, Value(lamp))), "");
  EXPECT_EQ(Text(ObjLightSwitched(&state, Value(soldier))), "ERROR");
  EXPECT_EQ(Text(ObjLightSwitched(&state, Value(nullptr))), "ERROR");
  // A person is no lamp: the command does nothing and raises no error.
  ObjSwitchLight(&state, Value(soldier), GameValue("ON"));
  EXPECT_EQ(state.GetError(), EvalOK) << Error();
}

TEST_F(ObjectShapeCommands, ALampAtTheOriginReportsThatItIsNotInTheLandscape) {
  // Both horizontal coordinates are zero; the height of 10 does not save the lamp from the report.
  Ref<StreetLamp> lamp = Lamp(Vector3P(0, 10, 0));
  ObjSwitchLight(&state, Value(lamp), GameValue("ON"));
  EXPECT_TRUE(lines.Has("Switched lamp not in landscape"));
  // The report does not stop the command, and the lamp is switched all the same.
  EXPECT_EQ(lamp->GetLightState(), LSOn);
}

TEST_F(ObjectShapeCommands, LightPointsTakeABrightnessAndLetGoOfTheirObject) {
  Ref<LightPointEntity> light = new LightPointEntity(aiType.GetRef());
  light->AttachLightTo(tank, Vector3P(0, 1, 0));
  LightSetBrightness(&state, Value(light), GameValue(0.4f));
  // The light holds 50 times the script's number: 0.4 becomes 20.
  EXPECT_FLOAT_EQ(light->GetLight()->GetBrightness(), 20.0f);
  // A NaN or an infinity must leave the 20 of the call before.
  for (float bad : {NaN, Inf}) {
    LightSetBrightness(&state, Value(light), GameValue(bad));
    EXPECT_FLOAT_EQ(light->GetLight()->GetBrightness(), 20.0f);
  }
  LightDetachObject(&state, Value(light));
  // The light's own attachment to the tank is separate from the general entity attachment tried
  // next; the one command has to end both.
  EXPECT_EQ(light->GetLightAttachedTo(), nullptr);
  // An entity attachment is let go as well.
  light->AttachTo(tank, VZero, -1);
  ASSERT_TRUE(light->IsAttached());
  LightDetachObject(&state, Value(light));
  EXPECT_FALSE(light->IsAttached());
  // Objects that are not light points must pass through both commands without harm; there is no
  // result to compare.
  LightSetBrightness(&state, Value(soldier), GameValue(0.4f));
  LightDetachObject(&state, Value(house));
}

// ---- fire ----

TEST_F(ObjectShapeCommands, ALocalFireplaceBurnsAtOnceAndARemoteOneIsAsked) {
  Ref<Fireplace> local = new Fireplace(aiType, true);
  Ref<Fireplace> remote = new Fireplace(aiType, true);
  // Being local or not decides the path: the owner of a remote fireplace has to light it, so the
  // command sends a request.
  remote->SetLocal(false);
  ObjInflame(&state, Value(local), GameValue(true));
  EXPECT_TRUE(local->IsBurning());
  EXPECT_TRUE(ObjInflamed(&state, Value(local)).GetBool());
  ObjInflame(&state, Value(remote), GameValue(true));
  EXPECT_FALSE(remote->IsBurning());
  ASSERT_EQ(network.fires.size(), 1u);
  // The request names the fireplace and the wanted state, so the same call can also put a fire
  // out.
  EXPECT_EQ(network.fires[0], (std::pair<Fireplace *, bool>{remote.GetRef(), true}));
  EXPECT_FALSE(ObjInflamed(&state, Value(soldier)).GetBool());
  ObjInflame(&state, Value(soldier), GameValue(true));
  // The count is still 1: a person neither burns nor causes a request.
  EXPECT_EQ(network.fires.size(), 1u);
}

// ---- state ----

TEST_F(ObjectShapeCommands, TheCarsLauncherStateAndZeroForOthers) {
  Ref<CarType> carType = new CarType(ParamEntryPtr());
  Ref<LaunchingCar> car = new LaunchingCar(carType, nullptr);
  // A new car reads 0, the same value that objects of other classes give, so 0 alone does not
  // identify a car.
  EXPECT_EQ(ObjGetScudState(&state, Value(car)).GetScalar(), 0.0f);
  car->SetScudState(2.0f);
  EXPECT_EQ(ObjGetScudState(&state, Value(car)).GetScalar(), 2.0f);
  EXPECT_EQ(ObjGetScudState(&state, Value(soldier)).GetScalar(), 0.0f);
}

TEST_F(ObjectShapeCommands, ATriggersListIsACopyOfWhoIsInside) {
  World &world = scope.squares.world;
  Ref<Detector> trigger = new Detector(aiType, nullptr, CreateObjectId{});
  trigger->SetPosition(Vector3P(100, 10, 100));
  trigger->SetArea(30, 30, 0, false);
  trigger->SetActivation(ASAAnybody, ASATPresent, true);
  Ref<EntityAI> a = new EntityAI(nullptr, aiType, CreateObjectId{});
  Ref<EntityAI> b = new EntityAI(nullptr, aiType, CreateObjectId{});
  // Both entities lie well inside the area around (100, 100): a is 10 m to the east, b is 5 m off
  // on both axes.
  a->SetPosition(Vector3P(110, 10, 100));
  b->SetPosition(Vector3P(95, 10, 105));
  // Scan finds entities through the world's vehicle list, so they must be added before it runs.
  // The trigger's list then has them in this order.
  world.Vehicles().Add(a);
  world.Vehicles().Add(b);
  bool result = false;
  float friendly = 0, enemy = 0;
  ASSERT_TRUE(trigger->Scan(result, friendly, enemy));
  // Checked before the script list is taken, so a failure in the scan is not mistaken for one in
  // ObjList.
  ASSERT_EQ(trigger->GetListCount(), 2);
  const GameValue list = ObjList(&state, Value(trigger));
  ASSERT_EQ(list.GetArray().Size(), 2);
  EXPECT_EQ(GetValueObject(list.GetArray()[0]), a.GetRef());
  EXPECT_EQ(GetValueObject(list.GetArray()[1]), b.GetRef());
  // The next scan finds nobody; the list handed out keeps both.
  a->SetPosition(Vector3P(500, 10, 500));
  b->SetPosition(Vector3P(500, 10, 500));
  ASSERT_TRUE(trigger->Scan(result, friendly, enemy));
  EXPECT_EQ(trigger->GetListCount(), 0);
  EXPECT_EQ(list.GetArray().Size(), 2);
  // An object that is no trigger gives an empty array, not a nil value.
  EXPECT_EQ(ObjList(&state, Value(soldier)).GetArray().Size(), 0);
  // The world also holds the two entities, and the list is emptied before this test's own
  // references go.
  world.Vehicles().Clear();
}

TEST_F(ObjectShapeCommands, PersonAndEngineSlotsAreReachedOnlyOnTheirClasses) {
  ObjHideBody(&state, Value(soldier));
  EXPECT_EQ(soldier->hidden, 1);
  // The tank is not a person, so the call has to find no slot and return.
  ObjHideBody(&state, Value(tank));
  // Without the campaign's pool everybody counts as marked; in a campaign
  // only those marked.
  EXPECT_TRUE(ObjIsMarked(&state, Value(soldier)).GetBool());
  {
    // The campaign pool exists only inside this block; nobody in it is marked, so the answer for
    // the same soldier turns to false.
    const campaigntest::CampaignPoolScope campaign;
    EXPECT_FALSE(ObjIsMarked(&state, Value(soldier)).GetBool());
  }
  // Even without a campaign, the rule that everybody counts as marked does not reach a plain
  // object.
  EXPECT_FALSE(ObjIsMarked(&state, Value(house)).GetBool());

  VehEngineOn(&state, Value(tank), GameValue(true));
  // Read from the entity itself as well as through the command, so a setter and a getter that are
  // wrong in the same way cannot hide each other.
  EXPECT_TRUE(tank->on);
  EXPECT_TRUE(VehIsEngineOn(&state, Value(tank)).GetBool());
  VehEngineOn(&state, Value(tank), GameValue(false));
  EXPECT_FALSE(VehIsEngineOn(&state, Value(tank)).GetBool());
  // A house has no engine: switching it on is ignored, and the query below answers false.
  VehEngineOn(&state, Value(house), GameValue(true));
  EXPECT_FALSE(VehIsEngineOn(&state, Value(house)).GetBool());
}

TEST_F(ObjectShapeCommands, CameraInterestIsKeptByEntitiesWithWeapons) {
  EXPECT_EQ(VehGetCameraInterest(&state, Value(soldier)).GetScalar(), 0.0f);
  VehSetCameraInterest(&state, Value(soldier), GameValue(3.0f));
  EXPECT_EQ(VehGetCameraInterest(&state, Value(soldier)).GetScalar(), 3.0f);
  // Neither value may be stored, so the 3 from the valid call is still read back afterwards.
  VehSetCameraInterest(&state, Value(soldier), GameValue(NaN));
  VehSetCameraInterest(&state, Value(soldier), GameValue(Inf));
  EXPECT_EQ(VehGetCameraInterest(&state, Value(soldier)).GetScalar(), 3.0f);
  // A nil number stores 0.
  VehSetCameraInterest(&state, Value(soldier), GameValue());
  EXPECT_EQ(VehGetCameraInterest(&state, Value(soldier)).GetScalar(), 0.0f);
  // The tank of these tests is an AI entity without weapons.
  VehSetCameraInterest(&state, Value(tank), GameValue(3.0f));
  EXPECT_EQ(VehGetCameraInterest(&state, Value(tank)).GetScalar(), 0.0f);
}

// ---- animation ----

TEST_F(ObjectShapeCommands, AnimateSetsLocalPhasesAndAsksForTheOthers) {
  const GameValue half = NumbersOf({GameValue("turret"), GameValue(0.5f)});
  ObjAnimate(&state, Value(tank), half);
  EXPECT_EQ(turretType->source->phase, 0.5f);
  // Without a network id of a map object the local change stays local. The second part of the test
  // gives the tank such an id and then expects an announcement.
  EXPECT_TRUE(network.phases.empty());
  // The name is matched without regard to case, while an unknown animation or an object without
  // animations reads 0.
  EXPECT_EQ(ObjAnimationPhase(&state, Value(tank), GameValue("TURRET")).GetScalar(), 0.5f);
  EXPECT_EQ(ObjAnimationPhase(&state, Value(tank), GameValue("hatch")).GetScalar(), 0.0f);
  EXPECT_EQ(ObjAnimationPhase(&state, Value(house), GameValue("turret")).GetScalar(), 0.0f);

  // A local map object (creator 1) sets its phase and announces it.
  tank->SetNetworkId(NetworkId{1, 77});
  ObjAnimate(&state, Value(tank), NumbersOf({GameValue("turret"), GameValue(0.25f)}));
  EXPECT_EQ(turretType->source->phase, 0.25f);
  ASSERT_EQ(network.phases.size(), 1u);
  EXPECT_EQ(network.phases[0].first, tank.GetRef());
  // The announcement has the name and the new phase, and comes in addition to the local change
  // checked above.
  EXPECT_EQ(network.phases[0].second, "turret 0.250000");

  // A remote one is only asked.
  tank->SetNetworkId(NetworkId{3, 77});
  tank->SetLocal(false);
  ObjAnimate(&state, Value(tank), NumbersOf({GameValue("turret"), GameValue(1.0f)}));
  // The phase still has the 0.25 of the local call, since the owner is to apply the 1.0 that was
  // requested.
  EXPECT_EQ(turretType->source->phase, 0.25f);
  ASSERT_EQ(network.phases.size(), 2u);
  EXPECT_EQ(network.phases[1].second, "turret 1.000000");
  EXPECT_EQ(state.GetError(), EvalOK) << Error();
}

TEST_F(ObjectShapeCommands, AnimateRefusesMalformedAndNonFiniteOperands) {
  // While the tank is remote, an operand that slips through would leave a request in the network's
  // list, which is checked at the end for these calls together.
  tank->SetLocal(false);
  const struct {
    GameValue operand;
    std::string error;
  } cases[] = {
      {NumbersOf({GameValue("turret")}), "dim 1 2"},
      {NumbersOf({GameValue("turret"), GameValue(0.5f), GameValue(1.0f)}), "dim 3 2"},
      {NumbersOf({GameValue(1.0f), GameValue(0.5f)}), TypeText(GameScalar, GameString)},
      {NumbersOf({GameValue("turret"), GameValue("a")}), TypeText(GameString, GameScalar)},
      {NumbersOf({GameValue("turret"), GameValue(NaN)}), ""},
      {NumbersOf({GameValue("turret"), GameValue(-Inf)}), ""},
  };
  for (const auto &c : cases) {
    // The two non-finite operands expect an empty error text, so the error of the row before must
    // be gone.
    Reset();
    ObjAnimate(&state, Value(tank), c.operand);
    EXPECT_EQ(Error(), c.error);
  }
  // The same refusal on the local path: the phase must keep its initial 0.
  tank->SetLocal(true);
  ObjAnimate(&state, Value(tank), NumbersOf({GameValue("turret"), GameValue(NaN)}));
  EXPECT_EQ(turretType->source->phase, 0.0f);
  EXPECT_TRUE(network.phases.empty());
}

// ---- the ground under a position ----

TEST_F(ObjectShapeCommands, SurfaceTypeNamesTheSurfaceUnderXAndY) {
  Landscape &land = scope.Land();
  Ref<Texture> ground = cluttertest::PixelTexture::Plain(0xFF000000u);
  Ref<SurfaceInfo> surface = new SurfaceInfo();
  surface->_name = "#meadow";
  ground->SetSurface(surface);
  Ref<TexMaterial> material = new TexMaterial();
  // The surface is found through a chain: square, material index, material, its stage 4 texture,
  // and the surface set on that texture. A gap in the chain gives an empty name.
  material->SetStageTexture(4, ground);
  RefArray<TexMaterial> &materials = LandscapeTestAccess::Materials(land);
  // Entry 0 is left empty on purpose of the rows that miss: squares that keep index 0 have no
  // material and so no name.
  materials.Resize(2);
  materials[1] = material;
  // Square (2, 5) only: x 100..150, y 250..300.
  LandscapeTestAccess::SetTexIndex(land, 2, 5, 1);
  const struct {
    GameValue position;
    std::string name;
  } cases[] = {
      {NumbersOf({GameValue(120.0f), GameValue(270.0f)}), "#meadow"},
      // The third number is not a coordinate.
      {NumbersOf({GameValue(120.0f), GameValue(270.0f), GameValue(5.0f)}), "#meadow"},
      {NumbersOf({GameValue(270.0f), GameValue(120.0f)}), ""},
      {NumbersOf({GameValue(NaN), GameValue(270.0f)}), ""},
      {NumbersOf({GameValue(120.0f), GameValue(Inf)}), ""},
  };
  // Positions are divided by the 50 m square: (120, 270) falls in (2, 5), while the swapped pair
  // falls in (5, 2) and finds nothing. Non-finite numbers have no square and read as empty too.
  for (const auto &c : cases) EXPECT_EQ(Text(SurfaceGetType(&state, c.position)), c.name);
  EXPECT_EQ(state.GetError(), EvalOK) << Error();
  SurfaceGetType(&state, NumbersOf({GameValue(1.0f)}));
  EXPECT_EQ(Error(), "dim 1 2");
  Reset();
  // A wrong element type raises an error and still returns a text, so the result can be read
  // without a check.
  EXPECT_EQ(Text(SurfaceGetType(&state, NumbersOf({GameValue(1.0f), GameValue("a")}))), "");
  EXPECT_EQ(Error(), TypeText(GameString, GameScalar));
  ground->SetSurface(nullptr);
}

TEST_F(ObjectShapeCommands, IsOnRoadSearchesThePositionWithinTheSize) {
  Ref<LODShapeWithShadow> piece = roadtest::RoadModel("data\\road6.p3d");
  scope.Place(piece, Vector3P(600, 10, 600));
  // The road net is built from the pieces already placed, so this has to come after Place.
  scope.Build();
  // A vehicle of radius 4 beside the road (6 m by 10) reaches it; its
  // position alone does not.
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->_boundingSphere = 4;
  Ref<TestObject> vehicle = new TestObject(model, ObjectId::Vehicle(42), Object::Temporary);
  // The vehicle stands 6 m east and 4 m north of the piece's centre. The second row of the table
  // uses the same point without a size and misses the road.
  vehicle->SetPosition(Vector3P(606, 10, 604));
  const struct {
    GameValue where;
    bool onRoad;
  } cases[] = {
      {NumbersOf({GameValue(600.0f), GameValue(600.0f)}), true},
      {NumbersOf({GameValue(606.0f), GameValue(604.0f)}), false},
      {Value(vehicle), true},
      {Value(nullptr), false},
      {NumbersOf({GameValue(NaN), GameValue(600.0f)}), false},
      {NumbersOf({GameValue(600.0f), GameValue(600.0f), GameValue(Inf)}), false},
  };
  // The index is printed on failure, since the operands have no short text of their own.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(PosIsOnRoad(&state, cases[i].where).GetBool(), cases[i].onRoad) << i;
  EXPECT_EQ(state.GetError(), EvalOK) << Error();
  EXPECT_FALSE(PosIsOnRoad(&state, NumbersOf({GameValue(600.0f)})).GetBool());
  // A position for this command is measured against three numbers in the error, although the
  // two-number rows above are accepted.
  EXPECT_EQ(Error(), "dim 1 3");
  scope.Land().DestroyRoadNet();
  // Without a road net the same point that was on the road answers false instead of failing.
  EXPECT_FALSE(PosIsOnRoad(&state, NumbersOf({GameValue(600.0f), GameValue(600.0f)})).GetBool());
}

// ---- removal ----

TEST_F(ObjectShapeCommands, DeleteVehicleDeletesLocalEntitiesAndAsksForRemoteOnes) {
  VehDelete(&state, Value(tank));
  // A local entity is marked as deleted at once; the test's own reference keeps the object alive
  // so that the mark can be read.
  EXPECT_TRUE(tank->IsDeleted());
  Ref<EntityAI> remote = new EntityAI(nullptr, aiType, CreateObjectId{3, ObjectId::Vehicle(3)});
  remote->SetLocal(false);
  VehDelete(&state, Value(remote));
  EXPECT_FALSE(remote->IsDeleted());
  // The remote entity is left unmarked, and its owner gets exactly one request.
  EXPECT_EQ(network.deletions, (std::vector<Entity *>{remote.GetRef()}));
  // The house is a plain object and not an entity, so neither it nor the null object may add a
  // request.
  VehDelete(&state, Value(house));
  VehDelete(&state, Value(nullptr));
  EXPECT_EQ(network.deletions.size(), 1u);
}

TEST_F(ObjectShapeCommands, DeleteCollectionTakesTheObjectOutOfItsSquare) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  Object *placed = scope.Place(model, Vector3P(120, 10, 270));
  // The object at (120, 270) belongs to square (2, 5), since 120 / 50 is 2.4 and 270 / 50 is 5.4.
  const ObjectListFull *list = scope.Land().GetObjectList(2, 5);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Size(), 1);
  CollectionDelete(&state, Value(placed));
  // The list is fetched again because removing the last object may have taken the list away with
  // it; the old pointer must not be used. Both a null and an empty list count as removed.
  list = scope.Land().GetObjectList(2, 5);
  EXPECT_TRUE(!list || list->Size() == 0);
  CollectionDelete(&state, Value(nullptr));
}

} // namespace objectshapecommandstest
