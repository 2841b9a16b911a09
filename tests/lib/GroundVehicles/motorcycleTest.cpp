// The motorcycle type and motorcycle: the handling keys and the bicycle
// variant, the hit points, the path costs, the bike's answers to its bases'
// queries, the rider's leaning view, its network messages (112, 113) with
// the refusals of a peer's bad messages, and its six saved members.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/ballistics.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/soundProbab.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/GroundVehicles/motorcycle.hpp"
#include "lib/GroundVehicles/motorcycleMessages.hpp"
#include "lib/GroundVehicles/motorcycleType.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/AirVehicles/airVehicleTypeFixture.hpp"
#include "tests/lib/GroundVehicles/carFixture.hpp"
#include "tests/lib/GroundVehicles/drivingFixture.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/lib/vectorExpect.hpp"
#include "tests/lib/World/recordingSound.hpp"
#include "tests/lib/Vehicles/messageTransfer.hpp"

namespace motorcycletest {

using messagetest::Send;
using messagetest::Receive;
using messagetest::ErrorOf;

// A bike class: the car's keys less the rocket, with "isBicycle".
std::string Bike(const std::string &name, const std::string &extra, const std::string &skip = std::string()) {
  // The key is added only when the extra text does not mention it, so a class defines isBicycle
  // once: "Bicycle" brings its own 1 and the other bikes get 0.
  const std::string bicycle = extra.find("isBicycle") == std::string::npos ? "isBicycle = 0;\n" : "";
  // Just one key can be named here. Naming another, as "NoTurnCoef" does with turnCoef, replaces
  // scudModel in that place instead of adding to it.
  return cartest::CarClass(name, bicycle + extra, skip.empty() ? "scudModel" : skip);
}

// The class names built here are the ones the tests pass to Make, Arm and LoadType, so a renamed
// class has to be renamed there too.
std::string Config() {
  std::string text = "class NewTurret { TURRET_KEYS; };\nclass CfgVehicles {\n";
  // This is the only bike with a turret. The turret firing test asserts that there is exactly one
  // and takes it by index 0.
  text += Bike("Motorbike", "maxSpeed = 36; fuelCapacity = 20; transportSoldier = 1;"
                            "class Turrets { class Front : NewTurret {}; };");
  // The capacity is the motorbike's 20 on purpose: the type test expects a bicycle to report 0 all
  // the same, which shows that the flag overrides the key.
  text += Bike("Bicycle", "maxSpeed = 36; fuelCapacity = 20; isBicycle = 1;");
  text += Bike("NoTurnCoef", "maxSpeed = 36;", "turnCoef");
  // Only the rear wheel's hit point is given, so a single load can show both outcomes: HitBWheel
  // is found, and HitFWheel is reported and left at -1.
  text += Bike("Wheeled", "maxSpeed = 36;\n"
                          "class HitPoints {\n"
                          "  class HitBWheel { armor = 1; material = -1; name = \"\"; passThrough = 1; };\n"
                          "};");
  text += "};\n";
  // Each derived class differs from its base in what one test needs. StillRounds has no muzzle
  // speed, BikeShells carry a shell where a bullet is wanted, and LitBikeGun sets the flash light
  // that BikeGun leaves to its defaults.
  text += R"(
class CfgAmmo {
  class Round { simulation = "shotBullet"; };
  class Lob { simulation = "shotShell"; };
};
class CfgMagazines {
  class BikeRounds { count = 30; ammo = "Round"; initSpeed = 800; maxLeadSpeed = 5; };
  class StillRounds : BikeRounds { initSpeed = 0; };
  class BikeShells : BikeRounds { ammo = "Lob"; };
};
class CfgWeapons {
  class BikeGun { type = 1; muzzles[] = {"this"}; magazines[] = {"BikeRounds"}; };
  class LitBikeGun : BikeGun { fireLightDuration = 0.05; fireLightIntensity = 0.3; };
};
)";
  return text;
}

// A bike whose members the tests set, and whose turret moves are counted.
class TestBike : public drivingtest::DrivingState<Motorcycle> {
public:
  using drivingtest::DrivingState<Motorcycle>::DrivingState;
  // The mass is fixed so that it does not depend on a model, since most bikes here are made
  // without one. The inverse below has to stay its reciprocal: 1 / 200 = 0.005.
  float GetMass() const override { return 200.0f; }
  float GetInvMass() const override { return 1.0f / 200.0f; }
  // The call is counted and its old orientation kept before it is passed on, so the real turret
  // handling still runs and a test can check which orientation the move started from.
  void MoveTurrets(const Matrix3P &oldOrientation, const Matrix3P &newOrientation) override {
    ++turretMoves;
    oldTurret = oldOrientation;
    Motorcycle::MoveTurrets(oldOrientation, newOrientation);
  }
  void SetWanted(float thrust, float turn) {
    _thrustWanted = thrust;
    _turnWanted = turn;
  }
  // The six values are all different and none is zero, so two members swapped in the archive, or
  // one that was not written, show up in ExpectSavedEqual. They are also exact binary fractions,
  // so their text form loses nothing.
  void SetAllSaved() {
    _thrustWanted = 0.5f;
    _thrust = 0.25f;
    _turnWanted = -0.5f;
    _turn = -0.25f;
    _turnBySpeed = 0.125f;
    _turnSpeedWanted = 0.75f;
  }
  void ExpectSavedEqual(const TestBike &other) const {
    EXPECT_FLOAT_EQ(_thrustWanted, other._thrustWanted);
    EXPECT_FLOAT_EQ(_thrust, other._thrust);
    EXPECT_FLOAT_EQ(_turnWanted, other._turnWanted);
    EXPECT_FLOAT_EQ(_turn, other._turn);
    EXPECT_FLOAT_EQ(_turnBySpeed, other._turnBySpeed);
    EXPECT_FLOAT_EQ(_turnSpeedWanted, other._turnSpeedWanted);
  }
  void SetMoving(const Vector3P &speed) { SetSpeed(speed); }
  void UseModel(LODShapeWithShadow *model) { _shape = model; }
  void SetHorn(AbstractWave *wave) { _hornSound = wave; }
  int turretMoves = 0;
  Matrix3P oldTurret = M3Identity;
};

// These are the names in the archive, in the order of the members in SetAllSaved. The save test
// uses the list both ways, for keys that must be present and for keys that must be absent.
const char *const SavedKeys[] = {"thrustWanted", "thrust", "turnWanted", "turn", "turnBySpeed", "turnSpeedWanted"};

// The "=" is part of the search because some keys begin with others: without it "thrust" would be
// found in "thrustWanted" and "turn" in "turnBySpeed".
bool HasKey(const std::string &text, const std::string &key) { return text.find(key + "=") != std::string::npos; }

// Geography words from their fields.
uint32_t Square(int water, bool blocked, bool road, int density, int gradient) {
  // Water takes bits 0 and 1, blocked is bit 2, road is bit 4, density starts at bit 7 and
  // gradient at bit 11. Square(1, false, true, 3, 0) is 1 + 16 + 384 = 401. Nothing is masked, so
  // a water above 3 or a density above 15 would run into the next field.
  return uint32_t(water) | (blocked ? 0x04u : 0u) | (road ? 0x10u : 0u) | uint32_t(density) << 7 |
         uint32_t(gradient) << 11;
}

// A network manager whose client holds shots back.
class BlockingNetworkForBike : public NetworkManager {
public:
  bool IsClientBlocked() const override { return true; }
};

class MotorcycleTest : public airtest::AirTypeTest {
protected:
  // The order matters: the globals and the configuration must be in place before Make loads a type
  // from it, and the types must exist before New can build bikes of them.
  void SetUp() override {
    airtest::AirTypeTest::SetUp();
    // The time set here is the one the firing tests expect back as Time(100000) in the flash time
    // and the last shot time.
    globals.Set(world, scene, {.time = 100000, .network = &network});
    UseCrew(Config());
    type = Make("Motorbike");
    bicycle = Make("Bicycle");
    owner = New(type);
    remote = New(type);
    // The remote bike plays the copy on another machine: the message tests send from the owner and
    // receive into this one.
    remote->SetLocal(false);
  }
  // Teardown runs against the setup: the bikes go first, then the weapon and magazine banks and
  // the types they were made from, and the globals are put back before the base fixture finishes.
  void TearDown() override {
    owner = nullptr;
    remote = nullptr;
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    types.clear();
    type = bicycle = nullptr;
    globals.Restore();
    airtest::AirTypeTest::TearDown();
  }
  MotorcycleType *Make(const char *name) {
    Ref<MotorcycleType> made = typetest::LoadType<MotorcycleType>(name);
    // The list holds the reference that keeps the type alive after this method returns, so the raw
    // pointer handed out stays valid until TearDown clears the list.
    types.push_back(made);
    return made;
  }
  static Ref<TestBike> New(MotorcycleType *of) { return new TestBike(of, nullptr); }

  // A slot of the weapon with a full magazine in the bike's own weapons.
  int Arm(const char *weapon, const char *magazine) {
    // The weapon and the magazine come from the banks by their class names in Config. The index
    // returned is the slot number to pass to Fire, FireWeapon or CalculateAimPosition, and it
    // grows as a test arms more weapons.
    Ref<WeaponType> made = WeaponTypes().New(weapon);
    Ref<Magazine> loaded = new Magazine(MagazineTypes().New(magazine));
    loaded->SetAmmo(5);
    // A weapon without muzzles gets a default one, so the slot has a muzzle in either case and
    // index 0 is not read from an empty list.
    Ref<MuzzleType> muzzle = made->GetMuzzles().Size() > 0 ? made->GetMuzzles()[0] : Ref<MuzzleType>(new MuzzleType());
    return entitytest::AddSlot(owner->GetWeaponsState(), loaded, muzzle, nullptr, made);
  }
  // Only the weapons are filled in. With no turret in the context Fire sounds the horn instead of
  // shooting, and with no gunner it refuses; a test that wants more sets the fields itself.
  TurretContext Own() {
    TurretContext context;
    context._weapons = &owner->GetWeaponsState();
    return context;
  }

  entitytest::WorldDouble world;
  SceneDouble scene;
  NetworkManager network;
  std::vector<Ref<MotorcycleType>> types;
  MotorcycleType *type = nullptr;
  MotorcycleType *bicycle = nullptr;
  Ref<TestBike> owner, remote;
  airtest::StepGlobals globals;
};

// ---- the type ----

TEST_F(MotorcycleTest, LoadReadsTheKeysAndABicycleCarriesNoFuel) {
  EXPECT_TRUE(type->IsTypeLoaded());
  EXPECT_FLOAT_EQ(type->GetWheelCircumference(), 2.5f);
  EXPECT_FLOAT_EQ(type->GetTurnCoef(), 3.0f);
  EXPECT_FLOAT_EQ(type->GetTerrainCoef(), 2.0f);
  EXPECT_FLOAT_EQ(type->GetDampers().GetTravel(), 0.2f);
  EXPECT_FALSE(type->IsBicycle());
  EXPECT_FLOAT_EQ(type->GetFuelCapacity(), 20.0f);
  EXPECT_TRUE(bicycle->IsBicycle());
  // The configuration gives this class a capacity of 20 as well, so the zero comes from the
  // bicycle flag. With no tank, the need for fuel below is zero too.
  EXPECT_FLOAT_EQ(bicycle->GetFuelCapacity(), 0.0f);
  Ref<TestBike> bike = New(bicycle);
  EXPECT_FLOAT_EQ(bike->NeedsRefuel(), 0.0f);

  // Lines logged by the types made in SetUp are dropped, so the count below covers the one load
  // that follows. The missing key is logged once and the type still counts as loaded.
  lines.lines.clear();
  MotorcycleType *bare = Make("NoTurnCoef");
  EXPECT_EQ(lines.Count("log: No entry 'config.cpp/CfgVehicles/NoTurnCoef.turnCoef'."), 1)
      << testing::PrintToString(lines.lines);
  EXPECT_TRUE(bare->IsTypeLoaded());
}

TEST_F(MotorcycleTest, AMissingWheelHitPointIsReportedAndStaysUnset) {
  MotorcycleType *wheeled = Make("Wheeled");
  // The log is cleared between the load and the setting of the shape, because the wheel hit points
  // are looked up in the latter and the report has to come from there.
  lines.lines.clear();
  wheeled->SetShape(boxmodels::LoadModel({boxmodels::Box(1, 1e13f)}));
  EXPECT_TRUE(lines.Has("class HitPoints::HitFWheel not found in Wheeled")) << testing::PrintToString(lines.lines);
  EXPECT_EQ(wheeled->GetHitFWheel(), -1);
  EXPECT_GE(wheeled->GetHitBWheel(), 0);
}

TEST_F(MotorcycleTest, PathCosts) {
  // The costs below are built on this value, so the test stops here if it is off: a maxSpeed of 36
  // km/h is 10 m/s, and its inverse is 0.1 seconds a metre.
  ASSERT_FLOAT_EQ(type->GetInvMaxSpeed(), 0.1f);
  const float X = MotorcycleType::Impassable;
  // The rows show which field wins. Water of 1 is impassable off a road and costs the normal 0.2
  // on one, while a blocked square stays impassable even with a road. A gradient of 6 closes the
  // square only when gradients are asked for; a gradient of 5 then triples the cost, 0.2 x 3 =
  // 0.6.
  const struct {
    uint32_t square;
    bool withGradient;
    float cost;
  } fields[] = {
      {Square(0, false, false, 0, 0), false, 0.2f},  {Square(1, false, false, 0, 0), false, X},
      {Square(1, false, true, 0, 0), false, 0.2f},   {Square(1, false, true, 3, 0), false, 0.28f},
      {Square(0, true, true, 0, 0), false, X},       {Square(0, false, false, 0, 6), true, X},
      {Square(0, false, false, 0, 6), false, 0.2f},  {Square(0, false, false, 0, 5), true, 0.6f},
  };
  for (const auto &f : fields) EXPECT_FLOAT_EQ(type->GetBaseCost(f.square, false, f.withGradient), f.cost) << f.square;

  // The heading change is signed and its sides are not equal: -17 costs 0.176, which is 0.8 of the
  // 0.22 for +17. The cost does not grow in proportion either, since twice the turn costs 0.78.
  // The second argument must come back unchanged, hence the odd starting value of 5.
  const struct {
    int32_t steps;
    float cost;
  } turns[] = {{0, 0.0f}, {17, 0.22f}, {-17, 0.176f}, {34, 0.78f}};
  for (const auto &t : turns) {
    float extra = 5.0f;
    EXPECT_NEAR(type->GetStepCost(uint32_t(t.steps), extra), t.cost, 1e-6f) << t.steps;
    EXPECT_FLOAT_EQ(extra, 5.0f);
  }
  // The most negative change stays finite.
  float extra = 0;
  // These bits are the smallest 32-bit signed value, whose absolute value does not fit in the same
  // type, so it is the edge case for code that takes the size of a turn.
  EXPECT_TRUE(std::isfinite(type->GetStepCost(0x80000000u, extra)));

  EXPECT_FLOAT_EQ(type->GetFieldCost(Square(0, false, true, 2, 0), 0), 0.6f);
  EXPECT_FLOAT_EQ(type->GetFieldCost(Square(0, false, false, 3, 0), 0), 2.0f);
  EXPECT_FLOAT_EQ(type->GetCostEstimate(Square(0, false, false, 1, 0), 50.0f, 0), 5.5f);
  // Each row falls on a different step of the penalty, from no slope to too steep. Downhill slopes
  // count as well: -0.07 already costs 1.02 and -0.6 is impassable.
  const struct {
    float slope, factor;
  } slopes[] = {{0.0f, 1.0f}, {-0.07f, 1.02f}, {0.12f, 1.05f}, {0.2f, 1.1f}, {0.3f, 2.0f}, {0.5f, 3.0f}, {-0.6f, X}};
  for (const auto &s : slopes) EXPECT_FLOAT_EQ(type->GetGradientPenalty(s.slope), s.factor) << s.slope;
}

// ---- the bike ----

TEST_F(MotorcycleTest, ConstructionAndGettingOn) {
  EXPECT_FLOAT_EQ(owner->GetTurnSpeedUp(), 1.0f);
  EXPECT_FLOAT_EQ(owner->GetTurnSpeedBack(), 1.0f);
  // One compression value is kept for each damper of the type, so the two sizes must agree before
  // dampers are read by index.
  EXPECT_EQ(owner->GetSpringCompression().Size(), type->GetDampers().NDampers());
  // With both timers at zero, a single call of the manual driver step is enough to put the pilot's
  // brake on.
  owner->SetTimers(0, 0);
  owner->ManualDriverAlt(0.1f);
  EXPECT_TRUE(owner->GetPilotBrake());
}

TEST_F(MotorcycleTest, AnswersToTheBasesQueries) {
  Ref<TestBike> bike = New(bicycle);
  EXPECT_FLOAT_EQ(owner->GetImpulseCoefficient(), 0.3f);
  EXPECT_FLOAT_EQ(owner->GetRangeValue(), 80.0f);
  EXPECT_FALSE(owner->GetLevelQuery(1));
  EXPECT_TRUE(owner->GetLevelQuery(2));
  // The motorbike's figures fit 0.5 + 0.5 x |thrust|: -0.5 gives 0.75 and 0.4 gives 0.7. The
  // bicycle follows forward thrust alone, so -0.5 gives 0 and 0.4 gives 0.4, and its driver's time
  // factor does the same while the motorbike's stays at 1.
  const struct {
    float thrust;
    float bicycleRpm, motorbikeRpm, bicycleTime;
  } rows[] = {{-0.5f, 0.0f, 0.75f, 0.0f}, {0.4f, 0.4f, 0.7f, 0.4f}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.thrust);
    bike->SetDriving(r.thrust, 0, 0);
    owner->SetDriving(r.thrust, 0, 0);
    EXPECT_FLOAT_EQ(bike->GetEngineRpm(), r.bicycleRpm);
    EXPECT_FLOAT_EQ(owner->GetEngineRpm(), r.motorbikeRpm);
    EXPECT_FLOAT_EQ(bike->GetDriverTimeFactor(), r.bicycleTime);
    EXPECT_FLOAT_EQ(owner->GetDriverTimeFactor(), 1.0f);
    float frequency = 0;
    // The engine sound's volume is the same number as the engine speed, so the expected column is
    // used for both.
    EXPECT_FLOAT_EQ(owner->GetEngineSound(frequency), r.motorbikeRpm);
  }
  owner->SetDriving(0, 0.9f, 0.5f);
  EXPECT_FLOAT_EQ(owner->GetDrivingWheelPos(), 1.0f / 30.0f);
  // An index past the last damper or below zero answers 0 instead of reading outside the
  // compression values.
  EXPECT_FLOAT_EQ(owner->GetDamperValue(9), 0.0f);
  EXPECT_FLOAT_EQ(owner->GetDamperValue(-1), 0.0f);
  owner->SetSpeed(Vector3P(0, 0, 5));
  // The ratio is not the plain share of the top speed: 5 m/s of 10 m/s would be 0.5, and 0.25 is
  // expected.
  EXPECT_FLOAT_EQ(owner->GetSpeedRatio(), 0.25f);
  EXPECT_FALSE(owner->IsInCombatMode());

  owner->SetWanted(0.5f, -0.25f);
  owner->SetTimers(1.5f, 0.5f);
  const std::string text = owner->DebugText().Data();
  // Only the end of the text is the bike's own; what its bases write before it is not compared.
  // The wishes have two decimals, the negative one stands in brackets, and the two timers have one
  // decimal.
  const std::string tail = " E 0.50,(-0.25) RF 1.5,0.5";
  // The length is asserted first because a shorter text would make the subtraction below wrap
  // around and substr throw.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(MotorcycleTest, TheRidersViewLeansWithTheBike) {
  Matrix4P upright;
  owner->SetDriving(0, 0, 0);
  ASSERT_TRUE(owner->GetInsideTransform(upright, 0));
  EXPECT_EQ(upright.Position(), Vector3P(0, 0, 0));
  EXPECT_NEAR(upright.Orientation().DirectionUp().Y(), 1.0f, 1e-6f);
  // The third lean lies beyond the limit of 1 and checks the clamp: 3.0 rolls the view by 0.5
  // radians, just as 1.0 would, while 0.4 rolls it by 0.2.
  for (float lean : {0.4f, -0.4f, 3.0f}) {
    SCOPED_TRACE(lean);
    owner->SetDriving(0, 0, lean);
    Matrix4P view;
    ASSERT_TRUE(owner->GetInsideTransform(view, 0));
    const float roll = 0.5f * std::min(std::fabs(lean), 1.0f);
    const Vector3P up = view.Orientation().DirectionUp();
    // The angle between a unit up vector and the vertical is the arc cosine of its y. Rounding can
    // push y a little above 1, where acos returns NaN, so it is capped.
    EXPECT_NEAR(std::acos(std::min(up.Y(), 1.0f)), roll, 1e-4f);
    // The view still looks straight ahead, which makes the movement a pure roll without pitch or
    // yaw.
    EXPECT_NEAR(view.Orientation().Direction().Z(), 1.0f, 1e-6f);
    // A positive angle turns up towards -x: the roll of -0.5 x lean takes
    // a lean to the right (positive) towards +x.
    EXPECT_EQ(up.X() > 0, lean > 0);
  }
}

// ---- messages ----

TEST_F(MotorcycleTest, MessageTypesAndFormats) {
  // The numbers are written out because the two ends of a connection know a message by its number.
  // CreateNetworkMessage below has to turn the same numbers back into the matching classes.
  EXPECT_EQ(owner->GetNMType(NMCCreate), 65);
  EXPECT_EQ(owner->GetNMType(NMCUpdateGeneric), 112);
  EXPECT_EQ(owner->GetNMType(NMCUpdatePosition), 113);
  EXPECT_EQ(owner->GetNMType(NMCUpdateDamage), 121);
  EXPECT_NE(dynamic_cast<NetworkMessageUpdateMotorcycle *>(CreateNetworkMessage(112).get()), nullptr);
  EXPECT_NE(dynamic_cast<NetworkMessageUpdatePositionMotorcycle *>(CreateNetworkMessage(113).get()), nullptr);

  const NetworkMessageFormat *format = GetNetworkMessageFormat(112);
  const NetworkMessageFormat *base = GetNetworkMessageFormat(NMTUpdateTankOrCar);
  // The bike's three items come after all the items of its base, so they are found at base size +
  // 0, 1 and 2. The order of the rows below is therefore part of the check.
  ASSERT_EQ(format->Size(), base->Size() + 3);
  const struct {
    const char *name;
    NetworkDataType type;
    NetworkCompressionType compression;
  } rows[] = {{"plateNumber", NDTString, NCTNone},
              {"thrustWanted", NDTFloat, NCTFloatM1ToP1},
              {"turnWanted", NDTFloat, NCTFloatM1ToP1}};
  for (int i = 0; i < 3; ++i) {
    const NetworkFormatItem &item = (*format)[base->Size() + i];
    EXPECT_STREQ(item.name.Data(), rows[i].name);
    EXPECT_EQ(item.type, rows[i].type);
    EXPECT_EQ(item.compression, rows[i].compression);
    // This coefficient is what the update error test relies on: a wish that is off by 0.3 adds 0.3
    // x 10 = 3.
    EXPECT_FLOAT_EQ(item.errorCoef, 10.0f);
  }
  // The position message has a class and a number of its own but adds no items to the vehicle's.
  EXPECT_EQ(GetNetworkMessageFormat(113)->Size(), GetNetworkMessageFormat(NMTUpdatePositionVehicle)->Size());
  EXPECT_STREQ(dynamic_cast<NetworkMessageUpdateMotorcycle &>(*CreateNetworkMessage(112)).plateNumber.Data(),
               "XXXXXXXX");
}

TEST_F(MotorcycleTest, TheUpdateErrorComparesPlatesWithoutCaseAndWeighsTheWishes) {
  owner->SetPlateNumber("AB");
  owner->SetWanted(0.2f, 0.0f);
  std::unique_ptr<NetworkMessage> update = Send(*owner, 112, NMCUpdateGeneric);
  // The error of an unchanged bike is measured first and subtracted below, so whatever the base
  // classes contribute drops out and only the bike's own part is compared.
  const float base = ErrorOf(*owner, *update, 112, NMCUpdateGeneric);
  // A plate that differs in case alone adds nothing. A different plate adds a flat 10 however many
  // letters differ, and a thrust moved from 0.2 to 0.5 adds 0.3 x 10 = 3.
  const struct {
    const char *plate;
    float thrust, added;
  } cases[] = {{"ab", 0.2f, 0.0f}, {"AC", 0.2f, 10.0f}, {"AB", 0.5f, 3.0f}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.plate);
    owner->SetPlateNumber(c.plate);
    owner->SetWanted(c.thrust, 0.0f);
    EXPECT_NEAR(ErrorOf(*owner, *update, 112, NMCUpdateGeneric) - base, c.added, 1e-4f);
    // The same amounts must come out when two messages are compared with each other, not just when
    // a message is compared with the live bike.
    std::unique_ptr<NetworkMessage> later = Send(*owner, 112, NMCUpdateGeneric);
    EXPECT_NEAR(later->CalculateError(*update) - update->CalculateError(*update), c.added, 1e-4f);
  }
}

TEST_F(MotorcycleTest, UpdateAndPositionReachTheRemoteBike) {
  owner->SetPlateNumber("RT 12");
  owner->SetWanted(0.5f, -0.25f);
  int32_t code = -1;
  std::unique_ptr<NetworkMessage> update = Send(*owner, 112, NMCUpdateGeneric, &code);
  ASSERT_EQ(code, TMOK);
  EXPECT_EQ(Receive(*remote, *update, 112, NMCUpdateGeneric), TMOK);
  EXPECT_STREQ(remote->GetPlateNumber().Data(), "RT 12");
  EXPECT_FLOAT_EQ(remote->GetThrustWantedValue(), 0.5f);
  EXPECT_FLOAT_EQ(remote->GetTurnWanted(), -0.25f);

  Matrix3P turned;
  // The bike is turned a quarter to face +x, so the remote bike's orientation really changes and
  // the old and the new one can be told apart.
  turned.SetUpAndDirection(Vector3P(0, 1, 0), Vector3P(1, 0, 0));
  owner->SetOrientation(turned);
  owner->SetPosition(Vector3P(10, 2, 30));
  std::unique_ptr<NetworkMessage> position = Send(*owner, 113, NMCUpdatePosition, &code);
  ASSERT_EQ(code, TMOK);
  // This is a copy taken before the message arrives. The turrets must be moved once, and from this
  // orientation, so the move has to be given the value from before the new one was stored.
  const Matrix3P before = remote->Orientation();
  remote->turretMoves = 0;
  EXPECT_EQ(Receive(*remote, *position, 113, NMCUpdatePosition), TMOK);
  EXPECT_EQ(remote->Position(), Vector3P(10, 2, 30));
  EXPECT_EQ(remote->turretMoves, 1);
  EXPECT_EQ(remote->oldTurret, before);
}

TEST_F(MotorcycleTest, APeersBadWishesAreRefusedOrClamped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // In the first row the thrust is read before the bad turn, so it is already 0.5 when the message
  // is refused, and the turn keeps its earlier 0.2. In the second, finite values out of range are
  // accepted and held to the limits: 3 becomes 1 and -7 becomes -1.
  const struct {
    float thrust, turn;
    bool refused;
    float thrustAfter, turnAfter;
  } cases[] = {{0.5f, nan, true, 0.5f, 0.2f}, {3.0f, -7.0f, false, 1.0f, -1.0f}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.thrust);
    std::unique_ptr<NetworkMessage> update = Send(*owner, 112, NMCUpdateGeneric);
    auto &m = dynamic_cast<NetworkMessageUpdateMotorcycle &>(*update);
    m.thrustWanted = c.thrust;
    m.turnWanted = c.turn;
    // The starting wishes differ from the values sent, so a wish that was kept can be told from
    // one that was taken over.
    remote->SetWanted(0.1f, 0.2f);
    EXPECT_EQ(Receive(*remote, *update, 112, NMCUpdateGeneric) != TMOK, c.refused);
    EXPECT_FLOAT_EQ(remote->GetThrustWantedValue(), c.thrustAfter);
    EXPECT_FLOAT_EQ(remote->GetTurnWanted(), c.turnAfter);
    // The bike is woken so that the step really moves it. A NaN that had reached the wishes could
    // then spread to the position, which is checked to be finite.
    remote->SetStopped(false);
    remote->Simulate(0.1f, SimulationImportance(0));
    EXPECT_TRUE(remote->Position().IsFinite());
  }
}

TEST_F(MotorcycleTest, AMessageOfAnotherClassIsRefusedWithNothingRead) {
  remote->SetPlateNumber("KEEP");
  remote->SetPilotBrake(true);
  const Vector3P where = remote->Position();
  // Each message is of the base class of the one expected. It carries the base's fields but fails
  // the cast to the bike's message, and the failed cast is the statement that gets logged.
  const struct {
    int32_t messageType, formatType;
    NetworkMessageClass cls;
    const char *line;
  } cases[] = {
      {NMTUpdateTankOrCar, 112, NMCUpdateGeneric,
       "dynamic_cast<NetworkMessageUpdateMotorcycle *>(ctx.GetNetworkMessage())"},
      {NMTUpdatePositionVehicle, 113, NMCUpdatePosition,
       "dynamic_cast<NetworkMessageUpdatePositionMotorcycle *>(ctx.GetNetworkMessage())"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.messageType);
    std::unique_ptr<NetworkMessage> other = CreateNetworkMessage(c.messageType);
    // The values are chosen to differ from the remote bike's brake, which is on, and from its
    // position, so if the base part were read before the cast was checked it would show at the
    // end.
    if (auto *m = dynamic_cast<NetworkMessageUpdateTankOrCar *>(other.get())) m->pilotBrake = false;
    if (auto *p = dynamic_cast<NetworkMessageUpdatePositionVehicle *>(other.get())) p->position = Vector3P(5, 5, 5);
    banktest::FrameLines frame;
    EXPECT_NE(Receive(*remote, *other, c.formatType, c.cls), TMOK);
    EXPECT_TRUE(frame.Has(c.line));
  }
  EXPECT_STREQ(remote->GetPlateNumber().Data(), "KEEP");
  EXPECT_TRUE(remote->GetPilotBrake());
  EXPECT_EQ(remote->Position(), where);
}

// ---- save game ----

TEST_F(MotorcycleTest, TheSixMembersRoundTripAndDefaultsWriteNothing) {
  owner->SetAllSaved();
  const std::string text = testsupport::ArchiveSaveText(*owner, 1);
  for (const char *key : SavedKeys) EXPECT_TRUE(HasKey(text, key)) << key;
  Ref<TestBike> loaded = New(type);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK);
  owner->ExpectSavedEqual(*loaded);
  // A fresh bike has all six members at their defaults, and a member at its default leaves no key
  // in the archive.
  const std::string defaults = testsupport::ArchiveSaveText(*New(type), 1);
  for (const char *key : SavedKeys) EXPECT_FALSE(HasKey(defaults, key)) << key;

  // An archive of the base version keeps only the crewed vehicle's part.
  const std::string baseOnly = testsupport::ArchiveSaveText(*owner, 0x10002);
  for (const char *key : SavedKeys) EXPECT_FALSE(HasKey(baseOnly, key)) << key;
  loaded = New(type);
  // This value is set before loading to show that an archive of the base version does not touch
  // the member, neither by reading it nor by putting back its default.
  loaded->SetWanted(0.75f, 0);
  ASSERT_EQ(testsupport::ArchiveLoadText(baseOnly, *loaded), LSOK);
  EXPECT_FLOAT_EQ(loaded->GetThrustWantedValue(), 0.75f);

  // A failing member logs its statement.
  std::string bad = text;
  const size_t at = bad.find("thrustWanted=");
  ASSERT_NE(at, std::string::npos);
  // The value is replaced up to its semicolon, which leaves the rest of the archive well formed.
  // 1e999 is beyond the range of a double, so it cannot be read as a number of the right size.
  bad.replace(at, bad.find(';', at) - at, "thrustWanted=1e999");
  banktest::FrameLines frame;
  loaded = New(type);
  EXPECT_NE(testsupport::ArchiveLoadText(bad, *loaded), LSOK);
  EXPECT_TRUE(frame.Has("Error in statement: ar.Serialize(\"thrustWanted\", _thrustWanted, 1, 0)"));
  EXPECT_FLOAT_EQ(loaded->GetThrustWantedValue(), 0.0f);
}

// ---- gunnery ----

TEST_F(MotorcycleTest, TheAimPointDropsAndLeadsByTheMuzzleSpeed) {
  Ref<TestBike> aimedAt = New(type);
  aimedAt->SetPosition(Vector3P(0, 0, 500));
  TargetMinimal record(aimedAt);
  const Vector3P rest = record.GetAimPosition(nullptr, nullptr, false, nullptr);
  // The shooter stands exactly 400 m short of the resting aim point along z and level with it, so
  // the distance in the worked figures below is exact and any x or y offset is pure lead or drop.
  owner->SetPosition(rest - Vector3P(0, 0, 400));
  const struct {
    const char *what;
    const char *magazine;
    Vector3P speed;
    Vector3P offset;
  } cases[] = {
      // t0 = 1.2 x 400 / 800 = 0.6: 4.9033 x 0.36 up.
      {"at rest", "BikeRounds", {0, 0, 0}, {0, 1.765188f, 0}},
      // 10 m/s held to 5, over t0 + 0.1.
      {"crossing", "BikeRounds", {10, 0, 0}, {3.5f, 1.765188f, 0}},
      // No muzzle speed: no flight time, so neither drop nor lead.
      {"initSpeed 0", "StillRounds", {10, 0, 0}, {0, 0, 0}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The slots are emptied for each case, so the bike has one weapon and the magazine under test
    // is the one that is used.
    owner->GetWeaponsState()._magazineSlots.Clear();
    const int slot = Arm("BikeGun", c.magazine);
    aimedAt->SetMoving(c.speed);
    AimPositionData data;
    ASSERT_TRUE(owner->CalculateAimPosition(Own(), slot, data, &record, true));
    // Without a muzzle speed a division by it would give an infinite or undefined flight time, so
    // the point is checked to be finite before it is compared.
    EXPECT_TRUE(std::isfinite(data.position.X()) && std::isfinite(data.position.Y()));
    EXPECT_NEAR(data.position.X(), rest.X() + c.offset.X(), 1e-3f);
    EXPECT_NEAR(data.position.Y(), rest.Y() + c.offset.Y(), 1e-3f);
    EXPECT_NEAR(data.position.Z(), rest.Z() + c.offset.Z(), 1e-3f);
  }
  AimPositionData data;
  EXPECT_TRUE(owner->CalculateAimPosition(Own(), -1, data, &record, true)) << "a slot below 0 is the first";
  // Without a target there is nothing to aim at, so the answer is false even for a slot that
  // exists. With the slots cleared below, the request for the first slot fails too.
  EXPECT_FALSE(owner->CalculateAimPosition(Own(), 0, data, nullptr, true));
  owner->GetWeaponsState()._magazineSlots.Clear();
  EXPECT_FALSE(owner->CalculateAimPosition(Own(), -1, data, &record, true));
}

TEST_F(MotorcycleTest, ANewFlashFrameIsDrawnOnceAmongTheOtherTwo) {
  for (int previous = 0; previous < 3; ++previous) {
    std::vector<int> seen;
    // The draws lie on both sides of 0.5, where the choice changes from one of the remaining
    // frames to the other, and close to both ends of the range, so that the result stays within 0
    // to 2.
    for (float random : {0.0f, 0.49f, 0.5f, 0.999f}) {
      const int frame = Motorcycle::OtherFlashFrame(previous, random);
      EXPECT_NE(frame, previous);
      EXPECT_GE(frame, 0);
      EXPECT_LE(frame, 2);
      seen.push_back(frame);
    }
    EXPECT_NE(seen.front(), seen.back()) << "both other frames can be drawn";
  }
}

TEST_F(MotorcycleTest, ABulletFlashesTheMuzzle) {
  const float savedView = GViewDistance;
  GViewDistance = 1000;
  // The camera is put on the bike so that the muzzle is in view, with the view distance set to a
  // known 1000. The old distance is put back at the end because it is a global.
  scene.camera = owner->GetPosition();
  world.SetFrameNumber(41);
  // BikeGun has no light keys, so its 0.012 is the default intensity, while LitBikeGun's 0.3 comes
  // from its class.
  const struct {
    const char *weapon;
    float intensity;
  } cases[] = {{"BikeGun", 0.012f}, {"LitBikeGun", 0.3f}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.weapon);
    const int slot = Arm(c.weapon, "BikeRounds");
    WeaponsState &state = owner->GetWeaponsState();
    const int32_t before = state._mGunFirePhase;
    // FireWeapon is called directly, so none of the checks that Fire makes stand between the test
    // and the flash.
    owner->FireWeapon(Own(), slot, state.GetSlot(slot)._magazine, nullptr, false);
    EXPECT_EQ(state._mGunClouds.GetTimeToLive(), 0.1f);
    EXPECT_NEAR(state._mGunFire.GetLightIntensity(), c.intensity, 1e-6f);
    // The flash lasts into the next frame: fired in frame 41, it is shown until frame 42.
    EXPECT_EQ(state._mGunFireUntilFrame, 42);
    EXPECT_EQ(state._mGunFireTime, Time(100000));
    EXPECT_NE(state._mGunFirePhase, before);
  }
  GViewDistance = savedView;
}

TEST_F(MotorcycleTest, FiringIsRefusedWithoutPermissionABrainOrBulletAmmunition) {
  const int gun = Arm("BikeGun", "BikeRounds");
  const int shells = Arm("BikeGun", "BikeShells");
  {
    BlockingNetworkForBike blocking;
    // The instance is swapped just for this block and put back before the blocking manager goes
    // out of scope, so the global pointer does not outlive it.
    NetworkManager *previous = NetworkManager::SetInstance(&blocking);
    EXPECT_FALSE(owner->Fire(Own(), gun, nullptr));
    NetworkManager::SetInstance(previous);
  }
  // The bike has slots 0 and 1 only, so slot 9 does not exist and is refused.
  EXPECT_FALSE(owner->Fire(Own(), 9, nullptr));
  // No turret: the horn, which needs someone to sound it.
  EXPECT_FALSE(owner->Fire(Own(), gun, nullptr));
  EXPECT_EQ(owner->GetHornSound(), nullptr);
  entitytest::EntityLines lines;
  Vector3P direction;
  // FireShot is called directly because Fire without a turret ends at the horn and would not get
  // as far as the ammunition. The shell is then refused with a log line.
  EXPECT_FALSE(owner->FireShot(Own(), shells, nullptr, direction));
  EXPECT_TRUE(lines.Has("Unknown ammo used.")) << testing::PrintToString(lines.lines);
}

// A gunner who can be given a brain; the brain is taken back when he goes,
// so the person and his brain do not hold each other.
struct BikeGunner {
  explicit BikeGunner(bool withBrain) {
    // The person takes its type from the bike's class merely because that class is in the
    // configuration; nothing about the bike is used.
    type = typetest::LoadType<EntityAITypePlain>("Motorbike");
    person = new Person(nullptr, type, CreateObjectId{});
    if (withBrain) person->SetBrain(new AIBrain());
  }
  ~BikeGunner() { person->SetBrain(nullptr); }
  Ref<EntityAITypePlain> type;
  Ref<Person> person;
};

// A bike whose bullets are recorded (where from, which way) instead of
// launched; the test may have the bullet fail.
class ShootingBike : public TestBike {
public:
  using TestBike::TestBike;
  bool FireBullet(const TurretContext &, int, const Vector3P &position, const Vector3P &direction, Object *, bool,
                  bool, Ref<Entity> *) override {
    // The bullet is recorded before the result is returned, so a shot that was tried but failed
    // still leaves an entry. The refusal cases use this to tell it from a shot that was not tried.
    bullets.push_back({position, direction});
    return bulletMade;
  }
  struct Bullet {
    Vector3P position, direction;
  };
  std::vector<Bullet> bullets;
  bool bulletMade = true;
};

// A network manager that records the shots reported to it.
class ShotNetwork : public NetworkManager {
public:
  void FireWeapon(EntityAIFull *entity, Person *gunner, int32_t slot, const Magazine *, Object *,
                  const Vector3P &) override {
    reported.push_back({entity, gunner, slot});
  }
  struct Report {
    EntityAIFull *entity;
    Person *gunner;
    int32_t slot;
  };
  std::vector<Report> reported;
};

TEST_F(MotorcycleTest, ATurretGunnerWithABrainFiresABulletFromTheGunAndSpendsARound) {
  const float savedView = GViewDistance;
  GViewDistance = 1000;
  world.SetFrameNumber(41);
  ShotNetwork shots;
  NetworkManager *previous = NetworkManager::SetInstance(&shots);
  BikeGunner gunner(true), mindless(false);
  ASSERT_EQ(type->GetTurrets().Size(), 1);
  TurretType *turretType = type->GetTurrets()[0];
  // The gun point and its direction are given in model space. They differ from what the turned
  // bike has in the world, so the test can see which of the two is passed on.
  turretType->SetGunPoint(Vector3P(0, 1, 0.5f), Vector3P(0, 0, 1));

  // The bike faces +x, so the gun's model direction +z points along +x in
  // the world; the camera sits on the bike, which puts it in view.
  Matrix3P turned;
  turned.SetUpAndDirection(Vector3P(0, 1, 0), Vector3P(1, 0, 0));
  const auto makeBike = [&] {
    Ref<ShootingBike> bike = new ShootingBike(type, nullptr);
    bike->SetOrientation(turned);
    bike->SetPosition(Vector3P(10, 0, 20));
    scene.camera = bike->GetPosition();
    return bike;
  };
  // The turret's own weapons with one gun and a magazine of five rounds.
  const auto context = [&](ShootingBike &bike, Person *person) {
    // The weapons are the turret's own, not the bike's as in Own, so the round and the flash have
    // to be looked for in the turret's state.
    TurretContext turret;
    turret._turret = bike.GetTurrets()[0];
    turret._turretType = turretType;
    turret._gunner = person;
    turret._weapons = &turret._turret->GetWeaponsState();
    Ref<WeaponType> gun = WeaponTypes().New("BikeGun");
    Ref<Magazine> loaded = new Magazine(MagazineTypes().New("BikeRounds"));
    loaded->SetAmmo(5);
    entitytest::AddSlot(*turret._weapons, loaded, gun->GetMuzzles()[0], nullptr, gun);
    return turret;
  };

  {
    Ref<ShootingBike> bike = makeBike();
    const TurretContext turret = context(*bike, gunner.person);
    WeaponsState &state = *turret._weapons;
    Magazine *magazine = state.GetSlot(0)._magazine;
    // The whole chain is checked from this one call: one bullet made, one round gone (5 to 4), the
    // time of the shot and the flash noted, and one report sent to the network.
    ASSERT_TRUE(bike->Fire(turret, 0, nullptr));
    ASSERT_EQ(bike->bullets.size(), 1u);
    // The gun point stays in the bike's model space (the shot's launch
    // places it); the direction is the world's.
    testsupport::ExpectNear(bike->bullets[0].position, Vector3P(0, 1, 0.5f), 1e-6f);
    testsupport::ExpectNear(bike->bullets[0].direction, Vector3P(1, 0, 0), 1e-6f);
    EXPECT_EQ(magazine->GetAmmo(), 4);
    EXPECT_EQ(state._lastShotTime, Time(100000));
    // The flash is the turret's: the bike's own weapons do not flash.
    EXPECT_EQ(state._mGunFireUntilFrame, 42);
    EXPECT_EQ(state._mGunClouds.GetTimeToLive(), 0.1f);
    EXPECT_NE(bike->GetWeaponsState()._mGunFireUntilFrame, 42);
    ASSERT_EQ(shots.reported.size(), 1u);
    EXPECT_EQ(shots.reported[0].entity, bike.GetRef());
    EXPECT_EQ(shots.reported[0].gunner, gunner.person.GetRef());
    EXPECT_EQ(shots.reported[0].slot, 0);

    // Right after the shot the weapon reloads: the next one waits.
    EXPECT_FALSE(bike->Fire(turret, 0, nullptr));
    EXPECT_EQ(bike->bullets.size(), 1u);
    EXPECT_EQ(magazine->GetAmmo(), 4);
    // The report of the successful shot is removed, so the refusals below can demand an empty
    // list.
    shots.reported.clear();
  }

  // Each row changes one thing from the shot that succeeded above, so the refusal can only come
  // from that one condition.
  const struct {
    const char *what;
    float reload;
    int ammo;
    bool brain, magazine, made;
  } refusals[] = {
      {"reloading", 0.5f, 5, true, true, true},
      {"an empty magazine", 0, 0, true, true, true},
      {"a gunner without a brain", 0, 5, false, true, true},
      {"no magazine in the slot", 0, 5, true, false, true},
      {"the bullet is not made", 0, 5, true, true, false},
  };
  for (const auto &c : refusals) {
    SCOPED_TRACE(c.what);
    world.SetFrameNumber(41);
    Ref<ShootingBike> bike = makeBike();
    bike->bulletMade = c.made;
    const TurretContext turret = context(*bike, c.brain ? gunner.person.GetRef() : mindless.person.GetRef());
    WeaponsState &state = *turret._weapons;
    // A reference of the test's own keeps the magazine alive when the slot's pointer is cleared
    // three lines on, so its rounds can still be counted afterwards.
    Ref<Magazine> magazine = state.GetSlot(0)._magazine;
    magazine->_reload = c.reload;
    magazine->SetAmmo(c.ammo);
    if (!c.magazine) state.GetSlot(0)._magazine = nullptr;
    const Time lastShot = state._lastShotTime;
    EXPECT_FALSE(bike->Fire(turret, 0, nullptr));
    // When the bullet is not made there was one attempt, yet no round is spent and nothing is
    // noted, flashed or reported. Those effects must therefore come after the bullet has
    // succeeded.
    EXPECT_EQ(bike->bullets.size(), c.made ? 0u : 1u);
    EXPECT_EQ(magazine->GetAmmo(), c.ammo);
    EXPECT_EQ(state._lastShotTime, lastShot);
    EXPECT_NE(state._mGunFireUntilFrame, 42) << "no flash";
    EXPECT_TRUE(shots.reported.empty());
  }
  NetworkManager::SetInstance(previous);
  GViewDistance = savedView;
}

// ---- placement ----

TEST_F(MotorcycleTest, APlacedBikePitchesWithTheSlopeAndStaysUprightSideways) {
  // 4 x 4 squares over 16 x 16 cells of 4 m, rising 10 % along x and z.
  Landscape land(GEngine, nullptr, true);
  ASSERT_TRUE(land.SetDimensions(4, 4, 16, 16, 16.0f));
  for (int z = 0; z < 16; ++z)
    for (int x = 0; x < 16; ++x) land.SetHeight(x, z, 10 + 0.4f * float(x) + 0.4f * float(z));
  land.InitTerrainSynth();
  // The guard puts the old landscape back even when an assertion leaves the test early. It is
  // declared after the landscape and so is destroyed before it, which keeps the global from
  // pointing at a dead object.
  struct LandscapeInUse {
    explicit LandscapeInUse(Landscape *land) : previous(GLandscape) { GLandscape = land; }
    ~LandscapeInUse() { GLandscape = previous; }
    Landscape *previous;
  } inUse(&land);
  const float ground = land.RoadSurfaceY(20, 20);

  // The land-contact level's box: lowest y -1.5.
  Ref<LODShapeWithShadow> model =
      boxmodels::LoadModel({boxmodels::Box(2, 1, false), boxmodels::Box(0.5f, 2e15f, false, Vector3P(0, -1, 0))});
  ASSERT_NE(model->LandContactLevel(), nullptr);
  owner->UseModel(model);
  Matrix4P frame = MIdentity;
  frame.SetPosition(Vector3P(20, 0, 20));
  owner->PlaceOnSurface(frame);
  // The ground rises equally along x and z, but only the rise along the heading z tilts the bike,
  // by -0.1 in z. The x part stays 0, so the bike does not lean with the side slope.
  const Vector3P up = Vector3P(0, 1, -0.1f).Normalized();
  testsupport::ExpectNear(frame.DirectionUp(), up, 1e-4f);
  EXPECT_NEAR(frame.Direction().X(), 0.0f, 1e-5f) << "the heading is kept";
  // The second box is centred at y -1 and reaches 0.5 down, hence -1.5. The rest position of the
  // dampers is added because the bike stands on its springs and not on the model's lowest point.
  const float lift = -1.5f + type->GetDampers().RestPosition();
  // The point the bike stands on (its position lowered back along the up
  // vector) lies on the surface.
  const Vector3P foot = frame.Position() + up * lift;
  EXPECT_NEAR(foot.Y(), land.RoadSurfaceY(foot.X(), foot.Z()), 1e-3f);
  EXPECT_GT(frame.Position().Y(), ground);

  // Without land-contact and geometry levels the bike stays on the surface.
  Ref<TestBike> bare = New(type);
  bare->UseModel(nullptr);
  entitytest::EntityLines lines;
  Matrix4P bareFrame = MIdentity;
  bareFrame.SetPosition(Vector3P(20, 0, 20));
  bare->PlaceOnSurface(bareFrame);
  EXPECT_TRUE(lines.Has("No geometry")) << testing::PrintToString(lines.lines);
  const float rest = type->GetDampers().RestPosition();
  // With no model there is no lowest point to add, so the rest position of the dampers alone
  // separates the bike from the ground.
  const Vector3P bareFoot = bareFrame.Position() + bareFrame.DirectionUp() * rest;
  EXPECT_NEAR(bareFoot.Y(), land.RoadSurfaceY(bareFoot.X(), bareFoot.Z()), 1e-3f);
}

TEST_F(MotorcycleTest, TheHornFollowsTheBikeUntilItEnds) {
  Ref<RecordingWave> horn = new RecordingWave("horn", true);
  owner->SetHorn(horn);
  // The bike is moved after the horn was given to it, so the wave can only have this position if
  // Sound passes it on.
  owner->SetPosition(Vector3P(3, 0, 4));
  owner->Sound(false, 0.1f);
  EXPECT_EQ(horn->GetPosition().X(), 3.0f);
  EXPECT_EQ(horn->Last("SetPositional"), std::vector<float>{1.0f}) << "heard from outside";
  owner->Sound(true, 0.1f);
  EXPECT_EQ(horn->Last("SetPositional"), std::vector<float>{0.0f});
  // The recording wave ends only when the test says so. The next Sound call has to notice it and
  // drop the bike's reference.
  horn->terminated = true;
  owner->Sound(false, 0.1f);
  EXPECT_EQ(owner->GetHornSound(), nullptr) << "a finished horn is released, so the next fire may sound";
}

// The bike with a sound back end that records its waves and a sound scene
// that keeps the sounds it is given.
class MotorcycleSoundTest : public MotorcycleTest {
protected:
  void SetUp() override {
    MotorcycleTest::SetUp();
    // The scene in use is remembered and put back in TearDown before the base fixture runs its
    // own, so the global does not point at this fixture's member once it is gone.
    previousScene = GSoundScene;
    GSoundScene = &soundScene;
  }
  void TearDown() override {
    GSoundScene = previousScene;
    MotorcycleTest::TearDown();
  }
  RecordingSoundScope sound;
  SoundScene soundScene;
  SoundScene *previousScene = nullptr;
};

TEST_F(MotorcycleSoundTest, FiringWithoutATurretSoundsTheHornOnceUntilItHasFinished) {
  BikeGunner gunner(true);
  TurretContext context = Own();
  // The gunner with a brain is what separates this context from the refused one in the earlier
  // test: the horn has someone to sound it.
  context._gunner = gunner.person;
  // A mode without a sound sounds nothing, yet counts as fired.
  const int mute = Arm("BikeGun", "BikeRounds");
  EXPECT_TRUE(owner->Fire(context, mute, nullptr));
  EXPECT_EQ(owner->GetHornSound(), nullptr);
  EXPECT_EQ(soundScene.KeptSoundCount(), 0);

  const int slot = Arm("BikeGun", "BikeRounds");
  Ref<WeaponModeType> mode = new WeaponModeType();
  SoundProbab toot;
  toot.name = "horn.wss";
  toot.vol = 0.8f;
  toot.freq = 1.25f;
  toot.distance = 150;
  // With a probability of 1 and no other sound in the mode, the draw always gives this one and the
  // test does not depend on chance.
  toot.probability = 1;
  mode->_sound.Add(toot);
  owner->GetWeaponsState().GetSlot(slot)._mode = mode;
  owner->SetPosition(Vector3P(3, 0, 4));
  owner->SetMoving(Vector3P(0, 0, 2));
  // 66 m from the camera: the sound arrives 0.2 s late.
  scene.camera = Vector3P(3, 0, 70);

  ASSERT_TRUE(owner->Fire(context, slot, nullptr));
  ASSERT_EQ(sound.system.Named("horn.wss").size(), 1u);
  RecordingWave *first = sound.system.Named("horn.wss")[0];
  EXPECT_EQ(owner->GetHornSound(), first);
  // The recorded call lists the position, then the speed, then one more argument, so the moving
  // bike's 2 m/s along z is the sixth value.
  EXPECT_EQ(first->Last("SetPosition"), (std::vector<float>{3, 0, 4, 0, 0, 2, 1})) << "at the bike, with its speed";
  EXPECT_EQ(first->Last("SetVolume"), (std::vector<float>{0.8f, 1.25f, 0}));
  EXPECT_EQ(first->Last("SetMaxDistance"), std::vector<float>{150});
  EXPECT_EQ(first->Calls("Repeat"), std::vector<std::vector<float>>{{1}}) << "played once";
  ASSERT_EQ(first->Count("Skip"), 1);
  // Delayed by the travel time, less half of the engine's frame.
  const float halfFrame = GEngine->GetAvgFrameDuration(4) * 0.0005f;
  EXPECT_NEAR(first->Last("Skip")[0], halfFrame - 0.2f, 1e-4f);
  EXPECT_EQ(soundScene.KeptSoundCount(), 1);

  // While it plays the horn is not sounded again.
  EXPECT_FALSE(owner->Fire(context, slot, nullptr));
  EXPECT_EQ(sound.system.Named("horn.wss").size(), 1u);
  EXPECT_EQ(owner->GetHornSound(), first);

  // Once it has finished the next fire sounds a new one.
  first->terminated = true;
  EXPECT_TRUE(owner->Fire(context, slot, nullptr));
  ASSERT_EQ(sound.system.Named("horn.wss").size(), 2u);
  EXPECT_EQ(owner->GetHornSound(), sound.system.Named("horn.wss")[1]);
  // The scene holds on to the finished wave as well as the new one, so the raw pointer to the
  // first stays usable in this test.
  EXPECT_EQ(soundScene.KeptSoundCount(), 2);
}

} // namespace motorcycletest

namespace motorcycletest {

// A person that counts the resets of his head look.
class LookCountingPerson : public Person {
public:
  using Person::Person;
  // The call is only counted and not passed on to the base, so the test sees the request and the
  // person's real head look is left alone.
  void ResetHeadAndLookElevation() override { ++resets; }
  int resets = 0;
};

TEST_F(MotorcycleTest, TheCameraDriverHookResetsOnlyTheRidersHeadLook) {
  Ref<EntityAITypePlain> personType = typetest::LoadType<EntityAITypePlain>("Motorbike");
  Ref<LookCountingPerson> person = new LookCountingPerson(nullptr, personType, CreateObjectId{});
  Ref<AIBrain> brain = new AIBrain();
  person->SetBrain(brain);
  Ref<TestBike> other = New(type);

  // The three calls before the count is checked each fail one more condition along the way: a
  // camera on a person, a brain that rides something, and that something being this very bike.
  // Only the fourth call meets them all.
  owner->ResetCameraDriverLook();  // the camera is on nobody
  GWorld->SetCameraOnObject(person);
  owner->ResetCameraDriverLook();  // his brain rides nothing
  brain->SetInVehicle(other);
  owner->ResetCameraDriverLook();  // he rides another bike
  EXPECT_EQ(person->resets, 0);
  brain->SetInVehicle(owner);
  owner->ResetCameraDriverLook();
  EXPECT_EQ(person->resets, 1);

  // The camera is taken off the person before he is released, and the brain is detached so that
  // the two do not keep each other alive.
  GWorld->SetCameraOnObject(nullptr);
  person->SetBrain(nullptr);
}

} // namespace motorcycletest
