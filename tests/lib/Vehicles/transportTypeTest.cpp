// Crewed vehicle types: the keys they load, the sounds grouped by volume
// band, the model pass (get-in points, crew proxies, optics) and the
// animation sources they make.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lib/Entities/proxyTypes.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportSources.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace {

using crewtest::CrewModel;
using crewtest::OpenTransportType;

// The words PARTIAL_KEYS and MORE_VEHICLES are filled in by CrewedText. Vehicle is the complete
// base class, and the classes derived from it change only the keys under test. Partial stands
// alone, because a base class would supply the key it has to lack.
const char *const CrewedConfig = R"(
class CfgAmmo { class SomeAmmo { simulation = "shotBullet"; }; };
class NewTurret { TURRET_KEYS; };
class CfgVehicles {
  class Soldier { scope = 0; AI_TYPE_KEYS; };
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; engineSound[] = {"engine.wss", 1, 1}; };
  class Partial { scope = 2; simulation = "tank"; PARTIAL_KEYS; };
  class Lowered : Vehicle { driverAction = "manactDriver"; driverInAction = "KIA_Driver"; };
  class Seated : Vehicle { cargoAction[] = {"a", "b"}; cargoCompartments[] = {1, 2}; cargoIsCoDriver[] = {1, 0}; };
  class Carrier : Vehicle { typicalCargo[] = {"Soldier", "SomeAmmo", "Nobody"}; };
  MORE_VEHICLES;
};
)";

// The configuration with the marker "PARTIAL_KEYS;" replaced by the vehicle
// keys without "crewVulnerable".
// "MORE_VEHICLES;" becomes the classes given; top is appended.
std::string CrewedText(const std::string &vehicles = std::string(), const std::string &top = std::string()) {
  // The extra text goes after the closing brace of the last class and so lands at the outermost
  // level, where further configuration classes can be added.
  std::string text = std::string(CrewedConfig) + top;
  const std::string more = "MORE_VEHICLES;";
  // Both markers and the removed key have to be present. A search that finds nothing gives npos,
  // on which replace and erase throw out_of_range, so a changed key text stops the test instead of
  // passing unnoticed.
  text.replace(text.find(more), more.size(), vehicles);
  std::string keys = crewtest::VehicleKeys();
  const std::string key = "crewVulnerable = 1;";
  keys.erase(keys.find(key), key.size());
  const std::string marker = "PARTIAL_KEYS;";
  text.replace(text.find(marker), marker.size(), keys);
  return text;
}

class TransportTypeTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override { UseCrew(CrewedText()); }
  // Evaluates a compiled sound expression. The inputs must hold SoundVariableCount floats, placed
  // by the index of their variable name. A failed evaluation marks the test as failed but still
  // returns a value.
  static float Run(const ExpressionCode &code, const float *inputs) {
    float result = 0;
    EXPECT_TRUE(code.Evaluate(result, inputs, TransportType::SoundVariableCount));
    return result;
  }
};

TEST_F(TransportTypeTest, LoadReadsTheCrewKeysAndGoesOnPastAMissingOne) {
  lines.lines.clear();
  Ref<OpenTransportType> partial = Make("Partial");
  // The missing key is logged once with its full path and reads as false. The load then goes on,
  // and the checks below show later keys that still get their values.
  EXPECT_EQ(lines.Count("log: No entry 'config.cpp/CfgVehicles/Partial.crewVulnerable'."), 1)
      << testing::PrintToString(lines.lines);
  EXPECT_FALSE(partial->CrewVulnerable());
  // Keys after the missing one are read.
  EXPECT_FLOAT_EQ(partial->GetObstructSoundsWhenIn(), 0.4f);
  EXPECT_TRUE(partial->HideWeaponsDriver());
  EXPECT_EQ(partial->GetLockTargetsAction(), UAVehLockTargets);
  EXPECT_STREQ(partial->GetCrewName().Data(), "Soldier");
  EXPECT_TRUE(partial->HasCargo());

  Ref<OpenTransportType> full = Make("Vehicle");
  EXPECT_TRUE(full->CrewVulnerable());
  EXPECT_STREQ(full->GetDriverAction().Data(), "Driver");
  EXPECT_STREQ(full->GetGetInAction().Data(), "GetInLow");

  Ref<OpenTransportType> lowered = Make("Lowered");
  // The "manact" prefix is removed from an action name, so "manactDriver" becomes "Driver". A name
  // without it, such as "KIA_Driver", is kept whole.
  EXPECT_STREQ(lowered->GetDriverAction().Data(), "Driver");
  EXPECT_STREQ(lowered->GetDriverInAction().Data(), "KIA_Driver");
}

TEST_F(TransportTypeTest, CargoPositionsBeyondTheListsUseTheirLastEntry) {
  {
    Ref<OpenTransportType> seated = Make("Seated");
    EXPECT_STREQ(seated->GetCargoAction(0).Data(), "a");
    // The list has two entries, so position 5 gets the last one, "b". The compartments follow the
    // same rule, and position 4 gets 2.
    EXPECT_STREQ(seated->GetCargoAction(5).Data(), "b");
    EXPECT_EQ(seated->GetCargoCompartments(0), 1);
    EXPECT_EQ(seated->GetCargoCompartments(4), 2);
  }
  // Types go before the configuration they were read from.
  UseCrew(CrewedText("class Bare : Vehicle { cargoAction[] = {}; cargoCompartments[] = {}; };"));
  Ref<OpenTransportType> bare = Make("Bare");
  // With empty lists there is no last entry to repeat. The action is then empty and the
  // compartments are 0, and nothing is read from before the start of the list.
  EXPECT_TRUE(bare->GetCargoAction(0).IsEmpty());
  EXPECT_EQ(bare->GetCargoCompartments(3), 0);
}

// An AI type with a fixed threat.
class ThreatType : public EntityAIType {
public:
  ThreatType(const Vector3P &threat) : EntityAIType(ParamEntryPtr()), _threatValue(threat) {}
  Vector3P GetThreat(float, float) const override { return _threatValue; }

private:
  Vector3P _threatValue;
};

TEST_F(TransportTypeTest, TypicalCargoKeepsOnlyAITypesAndAddsTheirThreat) {
  Ref<OpenTransportType> carrier = Make("Carrier");
  // Of the three names only Soldier is kept. SomeAmmo is a class of ammunition, not an AI type,
  // and Nobody does not exist; neither leaves an empty entry behind.
  ASSERT_EQ(carrier->GetTypicalCargo().Size(), 1);
  EXPECT_STREQ(carrier->GetTypicalCargo()[0]->GetName().Data(), "Soldier");

  Ref<OpenTransportType> vehicle = Make("Vehicle");
  vehicle->AddTypicalCargo(new ThreatType(Vector3P(1, 2, 3)));
  vehicle->AddTypicalCargo(new ThreatType(Vector3P(0.5f, 0, 1)));
  // The threats add up part by part: 1 + 0.5, 2 + 0 and 3 + 1. The result is the sum of the two
  // cargo types alone, so the vehicle's own share is 0 here.
  const Vector3P threat = vehicle->GetThreat(100, 1);
  EXPECT_FLOAT_EQ(threat.X(), 1.5f);
  EXPECT_FLOAT_EQ(threat.Y(), 2.0f);
  EXPECT_FLOAT_EQ(threat.Z(), 4.0f);
}

// ---- sounds ----

// The volumes of each group, in order.
std::vector<std::vector<float>> GroupVolumes(const AutoArray<SubmixGroup> &groups) {
  std::vector<std::vector<float>> out;
  for (const SubmixGroup &group : groups) {
    // Adds one list per group even when the group has no sounds, so an empty group would show up
    // in the comparison.
    out.emplace_back();
    for (const Ref<SoundParsEx> &sound : group.sounds) out.back().push_back(sound->pars.vol);
  }
  return out;
}

// A "Sounds" class of one sound per volume; a volume given as negative
// has a cone.
std::string SoundsClass(const std::vector<float> &volumes) {
  std::string text = "class Sounds {";
  for (size_t i = 0; i < volumes.size(); ++i) {
    // The sign is only a flag for the cone, and the volume written is the absolute value. A zero
    // volume therefore cannot be given a cone. The classes are numbered in the order given, which
    // is the order the grouping sees.
    const float v = std::fabs(volumes[i]);
    text += " class S" + std::to_string(i) + " { sound[] = {\"s" + std::to_string(i) + ".wss\", " +
            std::to_string(v) + ", 1}; frequency = \"1\"; volume = \"1\";";
    if (volumes[i] < 0) text += " cone[] = {1, 2, 3, 4};";
    text += " };";
  }
  return text + " };";
}

TEST_F(TransportTypeTest, SoundsGroupByVolumeBandAndCone) {
  using Groups = std::vector<std::vector<float>>;
  struct Case {
    std::vector<float> volumes;
    Groups groups;
  };
  // A band reaches from about 0.793 to 1.260 times the first volume, so 1.2 joins 1.0 and 1.3 does
  // not. If the bounds followed the latest member, 1.5 would join as well, being 1.25 times 1.2. A
  // cone keeps equal volumes apart, and a volume of 0 has a band of no width, so two silent sounds
  // stay separate.
  const Case cases[] = {
      {{1.0f, 1.2f}, {{1.0f, 1.2f}}},
      {{1.0f, 1.3f}, {{1.0f}, {1.3f}}},
      {{1.0f, 1.2f, 1.5f}, {{1.0f, 1.2f}, {1.5f}}},
      // The bounds are those of the first member: 1.5 lies outside 1.0's
      // band even though it is near 1.2.
      {{1.0f, -1.0f}, {{1.0f}, {1.0f}}},
      {{0.0f, 0.0f}, {{0.0f}, {0.0f}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.volumes));
    UseCrew(CrewedText("class Probe : Vehicle { " + SoundsClass(c.volumes) + " };"));
    Ref<OpenTransportType> type = Make("Probe");
    EXPECT_EQ(GroupVolumes(type->GetSoundGroups()), c.groups);
  }
  UseCrew(CrewedText("class Probe : Vehicle { " + SoundsClass({1.0f}) + " };"));
  Ref<OpenTransportType> single = Make("Probe");
  const SubmixGroup &group = single->GetSoundGroups()[0];
  // The two bounds are reciprocals of each other, 1 / 1.26037562 being about 0.7934, so the band
  // is symmetric as a ratio. They are compared exactly because a small change would move sounds
  // between groups.
  EXPECT_EQ(group.lower, 0.793414235f);
  EXPECT_EQ(group.upper, 1.26037562f);
}

TEST_F(TransportTypeTest, SoundRecordsReadTheirSoundConeAndExpressions) {
  // Each class tests one way of giving a sound. Named points to another entry of the vehicle,
  // "engineSound", which it inherits. Missing has no sound at all and EmptyFile points to one
  // without a file name; both are left out. Broken has a bad expression and a short cone but is
  // still kept.
  UseCrew(CrewedText(R"(
  class Probe : Vehicle {
    class Sounds {
      class Named { sound = "engineSound"; frequency = "rpm*2"; volume = "water"; cone[] = {1, 2, 3, 4}; };
      class Missing { frequency = "1"; volume = "1"; };
      class EmptyFile { sound = "emptySound"; frequency = "1"; volume = "1"; };
      class Broken { sound[] = {"broken.wss", 1, 1}; frequency = "rpm*"; volume = "1"; cone[] = {1, 2, 3}; };
    };
    emptySound[] = {"", 1, 1};
    class SoundEvents {
      class Silent { sound[] = {"", 1, 1}; limit = 0.5; expression = "speed"; };
    };
  };)"));
  lines.lines.clear();
  Ref<OpenTransportType> type = Make("Probe");
  EXPECT_EQ(lines.Count("log: Error: sound frequency expression: rpm*"), 1) << testing::PrintToString(lines.lines);
  const AutoArray<SubmixGroup> &groups = type->GetSoundGroups();
  // Named and Broken both have a volume of 1 and would share a band. They end up in two groups
  // because only Named has a cone.
  ASSERT_EQ(groups.Size(), 2);
  ASSERT_EQ(groups[0].sounds.Size(), 1);
  const SoundParsEx &named = *groups[0].sounds[0];
  EXPECT_STREQ(named.pars.name.Data(), "engine.wss");
  ASSERT_TRUE(named.hasCone);
  // The configuration gives 1, 2, 3, 4 and the record holds 3, 4, 1, 2, so the two pairs change
  // places on loading. Code that reads the cone has to use the order of the record.
  EXPECT_EQ(std::vector<float>(named.cone, named.cone + 4), (std::vector<float>{3, 4, 1, 2}));
  float inputs[TransportType::SoundVariableCount] = {};
  // Index 0 is rpm, so "rpm*2" gives 3 * 2 = 6. Index 22 is water, which the volume passes on
  // unchanged. The indices follow the table of variable names, so a reordered table changes what
  // existing expressions read.
  inputs[0] = 3;
  inputs[22] = 0.25f;
  EXPECT_FLOAT_EQ(Run(named.frequency, inputs), 6.0f);
  EXPECT_FLOAT_EQ(Run(named.volume, inputs), 0.25f);
  EXPECT_STREQ(TransportType::SoundVariableNames()[22].Data(), "water");
  // The record whose frequency failed stays, and three cone numbers leave
  // the cone off.
  ASSERT_EQ(groups[1].sounds.Size(), 1);
  EXPECT_STREQ(groups[1].sounds[0]->pars.name.Data(), "broken.wss");
  EXPECT_FALSE(groups[1].sounds[0]->hasCone);
  // An event with an empty file stays.
  ASSERT_EQ(type->GetSoundEventGroups().Size(), 1);
  const SoundEventPars &event = *type->GetSoundEventGroups()[0].sounds[0];
  EXPECT_FLOAT_EQ(event.limit, 0.5f);
  EXPECT_FALSE(event.triggered);
}

// ---- the model pass ----

bool SameList(const AutoArray<GetInPoint> &list, const std::vector<std::pair<int, int>> &points) {
  if (list.Size() != int(points.size())) return false;
  for (int i = 0; i < list.Size(); ++i)
    if (list[i].pos != points[size_t(i)].first || list[i].dir != points[size_t(i)].second) return false;
  return true;
}

TEST_F(TransportTypeTest, DriverGetInPointsTakeTheNearestDirectionPoint) {
  lines.lines.clear();
  Ref<OpenTransportType> type = Make("Vehicle", CrewModel());
  // Point 4 lies nearest point 3; point 2 has none.
  EXPECT_TRUE(SameList(type->GetDriverGetInPoints(), {{2, -1}, {3, 4}}));
  EXPECT_EQ(lines.Count("report: In Vehicle: box missing driver get in direction point"), 1)
      << testing::PrintToString(lines.lines);
  // "pos cargo" has no direction selection: one list with no direction.
  ASSERT_EQ(type->GetCargoGetInListCount(), 1);
  EXPECT_TRUE(SameList(type->GetCargoGetInPoints(0), {{5, -1}}));
}

TEST_F(TransportTypeTest, CargoGetInListsFromArraysAndCoDriverFlags) {
  // Listed gives two positions but only one direction point, and CoDriven separates its seats by
  // flag alone.
  UseCrew(CrewedText(R"(
  class Listed : Vehicle { memoryPointsGetInCargo[] = {"pos cargo a", "pos cargo b"}; memoryPointsGetInCargoDir[] = {"dir a"}; };
  class CoDriven : Vehicle { cargoIsCoDriver[] = {1, 0}; };)"));
  Ref<OpenTransportType> listed = Make("Listed", CrewModel());
  ASSERT_EQ(listed->GetCargoGetInListCount(), 2);
  EXPECT_TRUE(SameList(listed->GetCargoGetInPoints(0), {{5, 7}}));
  // The second position has no direction entry of its own and uses the last one, so both lists end
  // with point 7. A request past the last list, such as 9, gets the last list in the same way.
  EXPECT_TRUE(SameList(listed->GetCargoGetInPoints(1), {{6, 7}}));
  EXPECT_TRUE(SameList(listed->GetCargoGetInPoints(9), {{6, 7}}));

  Ref<OpenTransportType> coDriven = Make("CoDriven", CrewModel());
  ASSERT_EQ(coDriven->GetCargoGetInListCount(), 2);
  // The first seat is flagged as a co-driver's and takes its point from another selection, point
  // 6. The second one uses the ordinary cargo point 5.
  EXPECT_TRUE(SameList(coDriven->GetCargoGetInPoints(0), {{6, -1}}));
  EXPECT_TRUE(SameList(coDriven->GetCargoGetInPoints(1), {{5, -1}}));
}

TEST_F(TransportTypeTest, AModelWithoutMemoryLevelGetsOneEmptyGetInPoint) {
  lines.lines.clear();
  Ref<OpenTransportType> type = Make("Vehicle", CrewModel(false));
  EXPECT_EQ(lines.Count("log: Type Vehicle missing driver position"), 1) << testing::PrintToString(lines.lines);
  // The lists are never left empty: one point with both indices at -1 takes their place, so a
  // caller always finds an entry but has to check the index before using it.
  EXPECT_TRUE(SameList(type->GetDriverGetInPoints(), {{-1, -1}}));
  ASSERT_EQ(type->GetCargoGetInListCount(), 1);
  EXPECT_TRUE(SameList(type->GetCargoGetInPoints(0), {{-1, -1}}));
}

// ---- crew proxies ----

const char *const ProxyClasses = R"(
class CfgNonAIVehicles {
  class ProxyDriverSeat { simulation = "proxycrew"; crewPosition = 0; model = "data\crewman"; };
  class ProxyCargoSeat { simulation = "proxycrew"; crewPosition = 3; model = "data\crewman"; };
  class ProxyMast { simulation = "alwaysshow"; model = "data\crewman"; };
  class ProxyLamp { simulation = "alwayshide"; model = "data\crewman"; };
};
)";

class CrewProxyTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override {
    // The crewman's box lies off its origin, so its bounding centre is not
    // zero.
    p3dwriter::Level visual = boxmodels::Box(0.5f, 1, false, Vector3P(1, 1, 2));
    // The file has to be on disk before a model's proxies are set up, since the proxy classes
    // refer to it by the name "data\crewman".
    scope.dir.Write("data/crewman.p3d", p3dwriter::WriteFile("MLOD", {visual}));
    UseCrew(CrewedText("class Gunned : Vehicle { class Turrets { class Main : NewTurret { proxyType = 3;"
                       " proxyIndex = 2; }; }; };",
                       ProxyClasses));
  }
  Ref<LODShapeWithShadow> ProxyModel(const std::vector<std::pair<const char *, int>> &proxies) {
    Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
    model->SetName(RString("data\\carrier.p3d"));
    model->AddShape(crewtest::CrewProxyLevel(proxies), 1.0f);
    return model;
  }
};

TEST_F(CrewProxyTest, CrewProxiesAreKeptBySeatAndOtherProxiesDrawn) {
  lines.lines.clear();
  // Each pair is a proxy name and its number in the model. Cargo numbers count from 1, so number 3
  // fills slot 2 and slots 0 and 1 are left empty. Numbers 0 and 257 are out of range, which
  // accounts for the two errors.
  Ref<OpenTransportType> type = Make("Vehicle", ProxyModel({{"data\\cargoseat", 3}, {"data\\driverseat", 1},
                                                             {"data\\mast", 1}, {"data\\lamp", 1},
                                                             {"data\\cargoseat", 0}, {"data\\cargoseat", 257}}));
  EXPECT_EQ(lines.Count("error: Lib/transport(1020) : Bad cargo proxy index"), 2) << testing::PrintToString(lines.lines);
  const LevelProxies &proxies = type->GetLevelProxies(0);
  ASSERT_EQ(proxies.cargo.Size(), 3);
  EXPECT_EQ(proxies.cargo[0].object.GetRef(), nullptr);
  EXPECT_EQ(proxies.cargo[1].object.GetRef(), nullptr);
  ASSERT_NE(proxies.cargo[2].object.GetRef(), nullptr);
  ASSERT_NE(proxies.driver.object.GetRef(), nullptr);
  // The mast is drawn; the lamp's type hides it, and crew are not drawn.
  ASSERT_EQ(proxies.drawn.Size(), 1);
  // The drawn list holds positions in the level's proxy list, counted from 0, and the mast is the
  // third proxy given.
  EXPECT_EQ(proxies.drawn[0], 2);

  // The driver's place: the proxy turned half round (aside and direction
  // negated), its position moved back by the turned bounding centre.
  const ProxyObjectTyped *entry = type->GetProxyObjects()->Get(0, 1);
  const Vector3P centre = entry->obj->GetShape()->BoundingCenter();
  // Guards the position checks below, which would prove nothing with a centre of zero.
  ASSERT_GT(centre.SquareSize(), 0.0f);
  const Matrix4P &place = proxies.driver.transform;
  EXPECT_EQ(place.DirectionAside(), -entry->transform.DirectionAside());
  EXPECT_EQ(place.Direction(), -entry->transform.Direction());
  EXPECT_EQ(place.DirectionUp(), entry->transform.DirectionUp());
  Vector3P turned;
  // The centre is turned by the finished orientation, half turn included, before it is subtracted.
  // Using the unturned centre would misplace the crewman by an amount that depends on his model.
  turned.SetMultiply(place.Orientation(), centre);
  const Vector3P expected = entry->transform.Position() - turned;
  EXPECT_FLOAT_EQ(place.Position().X(), expected.X());
  EXPECT_FLOAT_EQ(place.Position().Y(), expected.Y());
  EXPECT_FLOAT_EQ(place.Position().Z(), expected.Z());

  type->DeinitShapeLevel(0);
  // Releasing a level must empty its seat list, since the entries hold objects that belong to the
  // released level.
  EXPECT_EQ(type->GetLevelProxies(0).cargo.Size(), 0);
}

TEST_F(CrewProxyTest, TheTurretTakesTheTransformOfItsOwnProxy) {
  // Both proxies are cargo seats by class. The turret's proxyType 3 and proxyIndex 2 claim the
  // second one, at position 1 of the list.
  Ref<OpenTransportType> type = Make("Gunned", ProxyModel({{"data\\cargoseat", 1}, {"data\\cargoseat", 2}}));
  ASSERT_EQ(type->GetTurrets().Size(), 1);
  const GunnerProxyTransform &slot = type->GetTurrets()[0]->GetProxyTransform(0);
  const ProxyObjectTyped *entry = type->GetProxyObjects()->Get(0, 1);
  ASSERT_EQ(slot.proxy.GetRef(), entry->obj.GetRef());
  Matrix4P shift, scale;
  shift.SetTranslation(-entry->obj->GetShape()->BoundingCenter());
  scale.SetScale(-1, 1, -1);
  // Read from the right, a point is turned half round, then moved back by the unturned centre,
  // then placed by the proxy. The driver's place differs here, as it is moved by the turned
  // centre, so the two calculations cannot be exchanged.
  EXPECT_EQ(slot.transform, entry->transform * shift * scale);
  // A level that was never set up gives an empty slot, so the caller gets a null proxy to test
  // for.
  EXPECT_EQ(type->GetTurrets()[0]->GetProxyTransform(5).proxy.GetRef(), nullptr);
}

// ---- animation sources ----

// A crewed vehicle whose motion the test sets.
class MovingTransport : public Transport {
public:
  MovingTransport(TransportType *type) : Transport(nullptr, type, CreateObjectId{}) {}
  // Writes the protected acceleration directly, so the sources can be read without running a
  // simulation.
  void SetMotion(const Vector3P &acceleration) { _acceleration = acceleration; }
};

TEST_F(TransportTypeTest, NamedSourcesReadTheVehicle) {
  // A fuel capacity of 0 tests the division in the fuel source. The guns of the outer and the
  // nested turret have different source names, so that each path can be asked for separately.
  UseCrew(CrewedText("class Tanked : Vehicle { fuelCapacity = 0; class Turrets { class Main : NewTurret {"
                     " animationSourceGun = \"mainGunA\"; class Turrets { class Commander : NewTurret {"
                     " animationSourceGun = \"commanderGun\"; }; }; }; }; };"));
  Ref<OpenTransportType> type = Make("Tanked");
  // Asked for in capitals to show that source names are matched without regard to case.
  Ref<AnimationSource> speed = type->CreateAnimationSource(nullptr, "SPEED");
  auto *speedSource = dynamic_cast<AnimationSourceTransport *>(speed.GetRef());
  ASSERT_NE(speedSource, nullptr);
  EXPECT_EQ(speedSource->GetValue(), AnimationSourceTransport::Speed);

  Ref<MovingTransport> vehicle = new MovingTransport(type);
  vehicle->SetFuel(10);
  // The vehicle holds 10 units of fuel but has a capacity of 0. The phase must be 0, not an
  // infinite value.
  EXPECT_EQ(type->CreateAnimationSource(nullptr, "fuel")->GetPhase(vehicle), 0.0f);
  vehicle->SetMotion(Vector3P(0, 9.80665f, 0));
  // The expected value is slightly above 1 because it corresponds to dividing by 9.8066: 9.80665 /
  // 9.8066 is about 1.0000051. With upward acceleration only, the total and the y reading agree.
  EXPECT_EQ(type->CreateAnimationSource(nullptr, "gmeter")->GetPhase(vehicle), 1.00000513f);
  EXPECT_FLOAT_EQ(type->CreateAnimationSource(nullptr, "gmetery")->GetPhase(vehicle), 1.00000513f);
  EXPECT_EQ(type->CreateAnimationSource(nullptr, "hatchDriver")->GetPhase(vehicle), 1.0f);
  EXPECT_EQ(type->CreateAnimationSource(nullptr, "horizonDive")->GetPhase(vehicle), 0.0f);

  Ref<AnimationSource> gun = type->CreateAnimationSource(nullptr, "mainGunA");
  auto *gunSource = dynamic_cast<AnimationSourceTurretGun *>(gun.GetRef());
  ASSERT_NE(gunSource, nullptr);
  ASSERT_EQ(gunSource->GetPath().Size(), 1);
  EXPECT_EQ(gunSource->GetPath()[0], 0);
  Ref<AnimationSource> nested = type->CreateAnimationSource(nullptr, "commanderGun");
  auto *nestedSource = dynamic_cast<AnimationSourceTurretGun *>(nested.GetRef());
  ASSERT_NE(nestedSource, nullptr);
  // The path gives the turret index at each depth. Main is {0}, and Commander, the first child of
  // Main, is {0, 0}.
  ASSERT_EQ(nestedSource->GetPath().Size(), 2);
  EXPECT_EQ(nestedSource->GetPath()[1], 0);
  // An unknown name goes to the base, which makes a direct source.
  Ref<AnimationSource> other = type->CreateAnimationSource(nullptr, "somethingElse");
  ASSERT_NE(other.GetRef(), nullptr);
  EXPECT_EQ(dynamic_cast<AnimationSourceTransport *>(other.GetRef()), nullptr);
  EXPECT_EQ(dynamic_cast<AnimationSourceTurret *>(other.GetRef()), nullptr);
}

TEST(TransportSourcesTest, TiltedFramesGiveBankAndDiveWithoutNaN) {
  Ref<TransportType> type = new TransportType(ParamEntryPtr());
  Ref<Transport> vehicle = new Transport(nullptr, type, CreateObjectId{});
  // A direction whose y rounds just above 1.
  Matrix4P frame = MIdentity;
  // The literal rounds to the float just above 1, and an arcsine of that would be NaN. The
  // expected dive is a quarter turn, about 1.5708, so the value has to be held to 1 first. A NaN
  // would fail the comparison, since it equals nothing.
  frame.SetDirection(Vector3P(0, 1.0000001f, 0));
  frame.SetDirectionUp(Vector3P(0, 0, -1));
  vehicle->SetTransform(frame);
  const float dive = AnimationSourceTransport(RStringB("horizonDive"), AnimationSourceTransport::HorizonDive, 1)
                         .GetPhase(vehicle);
  EXPECT_FLOAT_EQ(dive, 1.57079637f);
  Matrix4P banked;
  banked.SetRotationZ(0.3f);
  vehicle->SetTransform(banked);
  const float bank = AnimationSourceTransport(RStringB("horizonBank"), AnimationSourceTransport::HorizonBank, 1)
                         .GetPhase(vehicle);
  // Only the size of the bank is compared, so this test does not fix which side counts as
  // positive.
  EXPECT_NEAR(std::fabs(bank), 0.3f, 1e-6f);
}

} // namespace

namespace {

TEST_F(TransportTypeTest, EveryClassOfMFDBecomesADisplayBoundToTheModel) {
  UseCrew(CrewedText(R"(class Displayed : Vehicle { class MFD {
    class Glass { topLeft = "gun muzzle"; topRight = "gun breech"; bottomLeft = "pos gunner"; class Bones {};
                  class Draw {}; color[] = {1, 1, 1}; borderLeft = 0; borderRight = 0; borderTop = 0; borderBottom = 0; };
    class Screen : Glass { topRight = "no such point"; };
    notADisplay = 1;
  }; };)"));
  Ref<OpenTransportType> type = Make("Displayed", CrewModel());
  const AutoArray<MFD> &displays = type->GetMFDs();
  // Glass and Screen become displays, while notADisplay is a plain value inside MFD and is
  // skipped.
  ASSERT_EQ(displays.Size(), 2);
  EXPECT_STREQ(displays[0].GetTopLeft().Data(), "gun muzzle");
  // The corner names are turned into point indices of the given model, so the numbers depend on
  // the order of its points.
  EXPECT_EQ(displays[0].GetTopLeftIndex(), 0);
  EXPECT_EQ(displays[0].GetTopRightIndex(), 1);
  EXPECT_EQ(displays[0].GetBottomLeftIndex(), 8);
  // Screen inherits the top left corner from Glass and finds the same point. Its own top right
  // name is not in the model and gives -1, and the display is kept all the same.
  EXPECT_EQ(displays[1].GetTopLeftIndex(), 0);
  EXPECT_EQ(displays[1].GetTopRightIndex(), -1);
  EXPECT_EQ(Make("Vehicle")->GetMFDs().Size(), 0);
}

} // namespace
