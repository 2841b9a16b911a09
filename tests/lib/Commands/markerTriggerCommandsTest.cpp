// The marker, trigger and waypoint commands on a flat world at height 10:
// markers found by name without case, their readers' empty values and the
// writers' refusals; trigger reads and writes with their name tables; the
// attached vehicle read against the vehicle list as it is now; waypoint
// positions, the current waypoint and the copy sent to the network.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/markerTriggerCommands.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Landscape/roadFixtures.hpp"

namespace markertriggercommandstest {

using gamevaluetest::NumbersOf;

// Used where a setter must refuse a number; each of those tests expects the marker's field to keep
// what it held before.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The class names are the arguments the tests pass on: Dot as a type, ColorRed as a colour, Solid
// as a brush. Renaming a class or changing a value here changes what the icon and colour test
// expects.
const char *const MarkerConfig = R"(
class CfgMarkers {
  class Dot { icon = "dot.paa"; size = 32; shadow = 1; color[] = {0, 0, 0, 1}; };
};
class CfgMarkerColors {
  class ColorRed { color[] = {1, 0, 0, 1}; };
};
class CfgMarkerBrushes {
  class Solid { texture = "solid.paa"; drawBorder = 1; };
};
)";

// Turns a script array into a vector, so one comparison covers both the length and the values. The
// value must be an array of numbers, as nothing here checks the type of the items.
std::vector<float> Numbers(const GameValue &value) {
  std::vector<float> numbers;
  for (const GameValue &item : value.GetArray()) numbers.push_back(item.GetScalar());
  return numbers;
}

// Data() can be null for an empty string, and a std::string must not be built from a null pointer,
// so null becomes "".
std::string Str(const GameValue &value) {
  return value.GetString().Data() ? value.GetString().Data() : "";
}

// A network manager that records the waypoint copies.
class WaypointNetwork : public NetworkManager {
public:
  // Keeps plain pointers in the order of the call and holds no reference to the groups, so a test
  // has to keep both alive while it looks at the pairs.
  void WaypointsCopy(AIGroup *left, AIGroup *right) override { copies.push_back({left, right}); }
  std::vector<std::pair<AIGroup *, AIGroup *>> copies;
};

// Puts its own world and network manager behind the globals for one test. The config and the
// mission's marker list are shared by the whole process, so they are emptied on the way in and on
// the way out.
class MarkerTriggerWorld : public ::testing::Test {
protected:
  // The old world is saved in the initialiser because the body's first line overwrites GWorld.
  MarkerTriggerWorld() : _previousWorld(GWorld) {
    GWorld = &world;
    _previousNetwork = NetworkManager::SetInstance(&network);
    RegisterGameStateExtTypes(state);
    Pars().Clear();
    // A constructor cannot use the ASSERT macros, as they return a value-less result from the
    // function, so a parse failure is only recorded here and the test still runs.
    EXPECT_EQ(Pars().ParseText(MarkerConfig, std::strlen(MarkerConfig), "config.cpp"), LSOK);
    GMissionTemplate().markers.Clear();
    // Two names that differ in case alone, at different positions, let a test tell which of them a
    // lookup without case has found.
    AddMarker("m1", Vector3P(1, 11, 2));
    AddMarker("M1", Vector3P(7, 17, 8));
    trigger = new Detector(type, nullptr, CreateObjectId{});
    soldier = new EntityAI(nullptr, type, CreateObjectId{});
    // The list is filled in array order, so vehicles[0] gets index 0 and vehicles[1] gets index 1.
    // The attach tests depend on that. The trigger and the soldier are not put in the list.
    for (Ref<EntityAI> &vehicle : vehicles) {
      vehicle = new EntityAI(nullptr, type, CreateObjectId{});
      world.VehiclesMap().Add(SoftLink<Object>(vehicle.GetRef()));
    }
  }
  // This body runs before the members are destroyed. The globals must be put back here, or they
  // would point at a world and a network manager that cease to exist right afterwards.
  ~MarkerTriggerWorld() override {
    GMissionTemplate().markers.Clear();
    world.VehiclesMap().Clear();
    Pars().Clear();
    NetworkManager::SetInstance(_previousNetwork);
    GWorld = _previousWorld;
  }
  // Writes straight into the mission's list without going through the commands under test. The
  // position is x, height, z, and the text is left unset, which is why m1's text reads "" later.
  void AddMarker(const char *name, const Vector3P &position) {
    MissionMarker marker;
    marker.name = name;
    marker.position = position;
    marker.type = "Dot";
    marker.colorName = "Default";
    GMissionTemplate().markers.Add(marker);
  }
  // Looks the marker up again on each call, so it shows what the last command wrote.
  const MissionMarker &First() const { return GMissionTemplate().markers[0]; }
  // The cast selects the object form of GameValueExt, which is called with groups as well further
  // down.
  GameValue Trigger() { return GameValueExt(static_cast<Object *>(trigger.GetRef())); }
  GameValue Value(Object *object) { return GameValueExt(object); }
  std::string Error() const { return state.GetErrorText().Data() ? state.GetErrorText().Data() : ""; }

  // The 10 is the ground height that stored marker heights are measured from. Members are built in
  // the order of declaration and destroyed in reverse, so the landscape exists before the world
  // and outlasts it.
  roadtest::RoadScope land{8, 10.0f};
  gamevaluetest::ArgumentMessages messages;
  gamevaluetest::ScriptWorld world;
  WaypointNetwork network;
  GameState state;
  // Initialised before the constructor body runs, which needs it for the trigger, the soldier and
  // the vehicles.
  Ref<gamevaluetest::ScriptAIType> type = new gamevaluetest::ScriptAIType;
  Ref<Detector> trigger;
  Ref<EntityAI> soldier;
  Ref<EntityAI> vehicles[2];

private:
  World *_previousWorld;
  NetworkManager *_previousNetwork = nullptr;
};

// ---- markers ----

TEST_F(MarkerTriggerWorld, APositionIsStoredAboveTheGroundAndReadWithoutItsHeight) {
  // The script order is x, z, height above ground, while the stored vector has the height in the
  // middle. Here 200 lands in Z, and 5 over ground at 10 is stored as Y 15.
  MarkerSetPosLocal(&state, GameValue("m1"), NumbersOf({GameValue(100.0f), GameValue(200.0f), GameValue(5.0f)}));
  EXPECT_EQ(First().position.Y(), 15.0f);
  EXPECT_EQ(First().position.X(), 100.0f);
  EXPECT_EQ(First().position.Z(), 200.0f);
  EXPECT_EQ(Numbers(MarkerGetPos(&state, GameValue("m1"))), (std::vector<float>{100, 200, 0}));
  // Names are compared without case; the first marker in the list answers.
  EXPECT_EQ(Numbers(MarkerGetPos(&state, GameValue("M1"))), (std::vector<float>{100, 200, 0}));
  // The second marker still has the x it was added with, so the write reached one marker and not
  // both.
  EXPECT_EQ(GMissionTemplate().markers[1].position.X(), 7.0f);
}

TEST_F(MarkerTriggerWorld, AMissingMarkerReadsEmptyAndIsNotWritten) {
  const GameValue missing("nowhere");
  // The empty value depends on the reader: three zeros for a position, two for a size, 0 for a
  // number and "" for text.
  EXPECT_EQ(Numbers(MarkerGetPos(&state, missing)), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(Str(MarkerGetType(&state, missing)), "");
  EXPECT_EQ(Str(MarkerGetText(&state, missing)), "");
  EXPECT_EQ(Str(MarkerGetShape(&state, missing)), "");
  EXPECT_EQ(MarkerGetDir(&state, missing).GetScalar(), 0.0f);
  EXPECT_EQ(MarkerGetAlpha(&state, missing).GetScalar(), 0.0f);
  EXPECT_EQ(Numbers(MarkerGetSize(&state, missing)), (std::vector<float>{0, 0}));
  // A write to a missing name must not land on some other marker, so the text of m1 is read
  // afterwards. Neither the reads nor the writes count as a script error.
  MarkerSetTextLocal(&state, missing, GameValue("x"));
  MarkerSetDirLocal(&state, missing, GameValue(5.0f));
  EXPECT_EQ(Str(MarkerGetText(&state, GameValue("m1"))), "");
  EXPECT_EQ(state.GetError(), EvalOK);
}

TEST_F(MarkerTriggerWorld, TheIconColourAndBrushComeFromTheirClasses) {
  // The marker was added with the type's name only. It is this call that brings the icon, size and
  // shadow of the class into the marker.
  MarkerSetTypeLocal(&state, GameValue("m1"), GameValue("Dot"));
  EXPECT_EQ(std::string(First().icon.Data()), "dot.paa");
  EXPECT_EQ(First().size, 32.0f);
  EXPECT_TRUE(First().shadow);
  // "Default" is the icon class's own colour (opaque black).
  MarkerSetColorLocal(&state, GameValue("m1"), GameValue("Default"));
  // The packed value holds alpha, red, green and blue from the top byte down: {0, 0, 0, 1} gives
  // 0xff000000 and {1, 0, 0, 1} gives 0xffff0000.
  EXPECT_EQ(First().color.Value(), 0xff000000u);
  MarkerSetColorLocal(&state, GameValue("m1"), GameValue("ColorRed"));
  EXPECT_EQ(First().color.Value(), 0xffff0000u);
  EXPECT_EQ(Str(MarkerGetColor(&state, GameValue("m1"))), "ColorRed");
  MarkerSetBrushLocal(&state, GameValue("m1"), GameValue("Solid"));
  EXPECT_EQ(std::string(First().fillTexture.Data()), "solid.paa");
  EXPECT_TRUE(First().drawBorder);
  EXPECT_EQ(Str(MarkerGetBrush(&state, GameValue("m1"))), "Solid");
}

TEST_F(MarkerTriggerWorld, OnlyTwoFiniteNumbersAreASize) {
  // A valid size goes in first, so that each refused one below has something to leave unchanged.
  MarkerSetSizeLocal(&state, GameValue("m1"), NumbersOf({GameValue(3.0f), GameValue(4.0f)}));
  EXPECT_EQ(Numbers(MarkerGetSize(&state, GameValue("m1"))), (std::vector<float>{3, 4}));
  // In turn: too few numbers, text in place of a number, NaN, and a value that is no array. All
  // four are ignored without an error.
  const GameValue ignored[] = {NumbersOf({GameValue(5.0f)}), NumbersOf({GameValue("a"), GameValue(1.0f)}),
                               NumbersOf({GameValue(NaN), GameValue(1.0f)}), GameValue(7.0f)};
  for (const GameValue &size : ignored) MarkerSetSizeLocal(&state, GameValue("m1"), size);
  EXPECT_EQ(Numbers(MarkerGetSize(&state, GameValue("m1"))), (std::vector<float>{3, 4}));
  EXPECT_EQ(state.GetError(), EvalOK);
}

TEST_F(MarkerTriggerWorld, ShapesByNameAndNumbersThatAreNoNumbers) {
  // "blob" follows "RECTANGLE", so reading ICON shows that an unknown name resets the shape
  // instead of leaving the old one.
  const struct {
    const char *shape;
    const char *read;
  } cases[] = {{"ellipse", "ELLIPSE"}, {"RECTANGLE", "RECTANGLE"}, {"blob", "ICON"}};
  for (const auto &c : cases) {
    MarkerSetShapeLocal(&state, GameValue("m1"), GameValue(c.shape));
    EXPECT_EQ(Str(MarkerGetShape(&state, GameValue("m1"))), c.read) << c.shape;
  }
  MarkerSetDirLocal(&state, GameValue("m1"), GameValue(45.0f));
  MarkerSetAlphaLocal(&state, GameValue("m1"), GameValue(0.5f));
  MarkerSetDirLocal(&state, GameValue("m1"), GameValue(NaN));
  MarkerSetAlphaLocal(&state, GameValue("m1"), GameValue(std::numeric_limits<float>::infinity()));
  EXPECT_EQ(MarkerGetDir(&state, GameValue("m1")).GetScalar(), 45.0f);
  EXPECT_EQ(MarkerGetAlpha(&state, GameValue("m1")).GetScalar(), 0.5f);
  // The x is still the 1 given by AddMarker, though the other number of the pair was finite.
  MarkerSetPosLocal(&state, GameValue("m1"), NumbersOf({GameValue(NaN), GameValue(1.0f)}));
  EXPECT_EQ(First().position.X(), 1.0f);
}

// ---- triggers ----

TEST_F(MarkerTriggerWorld, ATriggerReadsBackWhatItWasGiven) {
  trigger->SetArea(50, 30, 45, true);
  trigger->SetActivation(ASAWest, ASATPresent, true);
  trigger->SetTimeout(1, 2, 3, true);
  trigger->SetStatements("this", "hint 'a'", "");
  trigger->SetText("T");
  trigger->SetAction(ASTEnd2);
  // The commands answer arrays in the order of the setter's arguments: side, presence, then the
  // repeat flag.
  const GameValue activation = TriggerGetActivation(&state, Trigger());
  ASSERT_EQ(activation.GetArray().Size(), 3);
  EXPECT_EQ(Str(activation.GetArray()[0]), "WEST");
  EXPECT_EQ(Str(activation.GetArray()[1]), "PRESENT");
  EXPECT_TRUE(activation.GetArray()[2].GetBool());
  const GameValue area = TriggerGetArea(&state, Trigger());
  ASSERT_EQ(area.GetArray().Size(), 4);
  // Only the angle is compared with a tolerance; the two extents have to come back exactly.
  EXPECT_NEAR(area.GetArray()[2].GetScalar(), 45.0f, 1e-4f);
  EXPECT_EQ(area.GetArray()[0].GetScalar(), 50.0f);
  EXPECT_EQ(area.GetArray()[1].GetScalar(), 30.0f);
  EXPECT_TRUE(area.GetArray()[3].GetBool());
  const GameValue statements = TriggerGetStatements(&state, Trigger());
  ASSERT_EQ(statements.GetArray().Size(), 3);
  EXPECT_EQ(Str(statements.GetArray()[1]), "hint 'a'");
  const std::vector<float> timeout{1, 2, 3};
  const GameValue timeouts = TriggerGetTimeout(&state, Trigger());
  ASSERT_EQ(timeouts.GetArray().Size(), 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(timeouts.GetArray()[i].GetScalar(), timeout[size_t(i)]);
  EXPECT_EQ(Str(TriggerGetType(&state, Trigger())), "END2");
  EXPECT_EQ(Str(TriggerGetText(&state, Trigger())), "T");
  EXPECT_FALSE(TriggerActivated(&state, Trigger()).GetBool());

  // Any other object reads empty.
  const GameValue other = Value(soldier);
  // A soldier is an entity but no trigger. The arrays have size 0 here, unlike a missing marker's
  // position, which still has three numbers.
  EXPECT_EQ(TriggerGetActivation(&state, other).GetArray().Size(), 0);
  EXPECT_EQ(TriggerGetArea(&state, other).GetArray().Size(), 0);
  EXPECT_EQ(TriggerGetStatements(&state, other).GetArray().Size(), 0);
  EXPECT_EQ(TriggerGetTimeout(&state, other).GetArray().Size(), 0);
  EXPECT_EQ(Str(TriggerGetType(&state, other)), "");
  EXPECT_EQ(Str(TriggerGetText(&state, other)), "");
  EXPECT_EQ(GetValueObject(TriggerGetAttachedVehicle(&state, other)), nullptr);
  EXPECT_FALSE(TriggerActivated(&state, other).GetBool());
}

TEST_F(MarkerTriggerWorld, TriggerTypesByNameWithUnknownNamesAsNone) {
  // Comparing plain numbers pins the values of the enumeration as well. The unknown name comes
  // after "end6" has left 10, so the 0 shows that it replaces the old type.
  const struct {
    const char *name;
    int32_t action;
  } cases[] = {{"WIN", 12}, {"LOOSE", 11}, {"end6", 10}, {"nope", 0}};
  for (const auto &c : cases) {
    TriggerSetType(&state, Trigger(), GameValue(c.name));
    EXPECT_EQ(int32_t(trigger->GetAction()), c.action) << c.name;
  }
  TriggerSetType(&state, Trigger(), GameValue("WIN"));
  EXPECT_EQ(Str(TriggerGetType(&state, Trigger())), "WIN");
}

TEST_F(MarkerTriggerWorld, AttachingAStaticObjectOrAVehicle) {
  // The fraction is dropped, so 1234.4 names object 1234. The same call switches the activation to
  // static and leaves no vehicle index.
  TriggerAttachObject(&state, Trigger(), GameValue(1234.4f));
  EXPECT_EQ(trigger->GetActivationBy(), ASAStatic);
  EXPECT_EQ(trigger->GetAssignedStatic(), ObjectId(1234));
  EXPECT_EQ(trigger->GetAssignedVehicleIndex(), -1);

  trigger->SetActivation(ASAVehicle, ASATPresent, false);
  TriggerAttachVehicle(&state, Trigger(), NumbersOf({Value(vehicles[1])}));
  EXPECT_EQ(trigger->GetAssignedVehicleIndex(), 1);
  EXPECT_EQ(GetValueObject(TriggerGetAttachedVehicle(&state, Trigger())), vehicles[1].GetRef());
  // The list shrank after the index was stored: nothing is attached now.
  world.VehiclesMap().Resize(1);
  // Index 1 lies past the end of a list with one entry. The fixture still owns the vehicle, so the
  // null comes from the check against the list and not from a dead object.
  EXPECT_EQ(GetValueObject(TriggerGetAttachedVehicle(&state, Trigger())), nullptr);
  // An empty array detaches, and with it the activation goes back to none.
  TriggerAttachVehicle(&state, Trigger(), NumbersOf({}));
  EXPECT_EQ(trigger->GetActivationBy(), ASANone);
  EXPECT_EQ(state.GetError(), EvalOK);
}

TEST_F(MarkerTriggerWorld, AttachingMoreThanOneVehicleOrSomethingElseIsAnError) {
  trigger->SetActivation(ASAVehicle, ASATPresent, false);
  TriggerAttachVehicle(&state, Trigger(), NumbersOf({Value(vehicles[0])}));
  TriggerAttachVehicle(&state, Trigger(), NumbersOf({Value(vehicles[0]), Value(vehicles[1])}));
  // The message gives the size received and then the size wanted: two vehicles where one is
  // allowed.
  EXPECT_NE(Error().find("dim 2 1"), std::string::npos) << Error();
  // The trigger keeps the vehicle it had.
  EXPECT_EQ(trigger->GetActivationBy(), ASAVehicle);
  EXPECT_EQ(trigger->GetAssignedVehicleIndex(), 0);
  // The first state already carries the dimension error, so the type error is looked for in a
  // fresh one.
  GameState other;
  RegisterGameStateExtTypes(other);
  TriggerAttachVehicle(&other, Trigger(), NumbersOf({GameValue("x")}));
  EXPECT_EQ(other.GetError(), EvalType);
}

// ---- waypoints ----

TEST_F(MarkerTriggerWorld, WaypointPositionsCurrentWaypointAndCopies) {
  Ref<AIGroup> group = new AIGroup;
  Ref<AIGroup> other = new AIGroup;
  for (int i = 0; i < 3; ++i) {
    AIWaypoint waypoint;
    // The positions are (0, 3, 0), (10, 3, 20) and (20, 3, 40). The height of 3 makes it visible
    // that the reader answers 0 in its place.
    waypoint.position = Vector3P(float(10 * i), 3, float(20 * i));
    group->Waypoints().Add(waypoint);
  }
  const GameValue g = GameValueExt(group.GetRef());
  EXPECT_EQ(Numbers(WpGetPos(&state, NumbersOf({g, GameValue(1.0f)}))), (std::vector<float>{10, 20, 0}));
  // An index past the end is answered with zeros and no error, while a malformed operand below
  // gives the same zeros together with EvalGen.
  EXPECT_EQ(Numbers(WpGetPos(&state, NumbersOf({g, GameValue(99.0f)}))), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(state.GetError(), EvalOK);
  const GameValue malformed[] = {NumbersOf({g}), NumbersOf({g, GameValue("a")})};
  for (const GameValue &operand : malformed) {
    GameState fresh;
    RegisterGameStateExtTypes(fresh);
    EXPECT_EQ(Numbers(WpGetPos(&fresh, operand)), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(fresh.GetError(), EvalGen);
  }
  EXPECT_EQ(WaypointGetCurrent(&state, GameValueExt(static_cast<AIGroup *>(nullptr))).GetScalar(), -1.0f);
  // No mission carries the waypoints yet.
  EXPECT_EQ(WaypointGetCurrent(&state, g).GetScalar(), -1.0f);

  other->SetCurrentWaypoint(2);
  // The left group receives and the right one is the source, and the network is told in the same
  // order.
  WaypointsCopy(&state, GameValueExt(other.GetRef()), g);
  ASSERT_EQ(other->Waypoints().Size(), 3);
  EXPECT_EQ(other->Waypoints()[2].position.Z(), 40.0f);
  ASSERT_EQ(network.copies.size(), 1u);
  EXPECT_EQ(network.copies[0].first, other.GetRef());
  EXPECT_EQ(network.copies[0].second, group.GetRef());
  // Without a group to receive the waypoints nothing is sent, so the count stays at 1.
  WaypointsCopy(&state, GameValueExt(static_cast<AIGroup *>(nullptr)), g);
  EXPECT_EQ(network.copies.size(), 1u);
}

} // namespace markertriggercommandstest
