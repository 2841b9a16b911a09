// Threat sums: the hit-probability curve of a weapon mode, the damage rates
// of weapon lists, the threat and strategic threat of an entity type, and
// the live threat of an armed entity walked over its weapon holders.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsFunctors.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/threatConfig.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"

namespace {

// Type T: threat (1, 0.5, 0.2), sensitivity 2.5, sensitivityEar 0.5; it
// counts how often its own threat is asked.
class ThreatTestType : public EntityAIType {
public:
  ThreatTestType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
    _name = "T";
    _threat[0] = 1, _threat[1] = 0.5f, _threat[2] = 0.2f;
    _sensitivity = 2.5f;
    _sensitivityEar = 0.5f;
  }
  bool IsAbstract() const override { return false; }
  void Give(WeaponType *weapon) { _weapons.Add(Ref<WeaponType>(weapon)); }
  void SetMaxSpeed(float speed) { _maxSpeed = speed; }
  Vector3P GetThreat(float distance2, float weight) const override {
    ++threatCalls;
    return EntityAIType::GetThreat(distance2, weight);
  }
  mutable int threatCalls = 0;
};

// An entity whose weapon holders are its own state and extra ones, each
// with a gunner of its own (or none).
class HolderEntity : public EntityAIFull {
public:
  HolderEntity(EntityAIType *type, int holders) : EntityAIFull(nullptr, type, CreateObjectId{}) {
    for (int i = 1; i < holders; ++i) extra.push_back(std::make_unique<WeaponsState>());
    gunners.resize(size_t(holders), nullptr);
  }
  WeaponsState &Holder(int index) { return index == 0 ? _weaponsState : *extra[size_t(index - 1)]; }
  bool ForEachTurret(ITurretFunc &func) const override {
    auto *self = const_cast<HolderEntity *>(this);
    for (int i = 0; i < int(gunners.size()); ++i) {
      TurretContext context;
      context._gunner = gunners[size_t(i)];
      context._weapons = &self->Holder(i);
      if (func(self, context)) return true;
    }
    return false;
  }
  std::vector<std::unique_ptr<WeaponsState>> extra;
  std::vector<Person *> gunners;
};

// A plain entity: the type's threat, no weapon holders.
class PlainEntity : public EntityAI {
public:
  explicit PlainEntity(EntityAIType *type) : EntityAI(nullptr, type, CreateObjectId{}) {}
};

// The components expected of a damage rate s times T's threat triple.
void ExpectThreat(const Vector3P &threat, float s) {
  EXPECT_FLOAT_EQ(threat.X(), s * 1.0f);
  EXPECT_FLOAT_EQ(threat.Y(), s * 0.5f);
  EXPECT_FLOAT_EQ(threat.Z(), s * 0.2f);
}

class ThreatSumsTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    previousTime = Glob().time;
    Use(threattest::WeaponConfig());
    type = new ThreatTestType();
    SumEntityThreat::ResetSlotWithoutModeReport();
  }
  void TearDown() override {
    Glob().time = previousTime;
    SumEntityThreat::ResetSlotWithoutModeReport();
    // The weapons go before the configuration they were read from.
    people.clear();
    type = nullptr;
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    ClearTypesAndConfig();
  }
  static Ref<WeaponType> Weapon(const char *name) { return WeaponTypes().New(name); }
  static const WeaponModeType &Mode(const char *weapon, int mode = 0) {
    return *WeaponTypes().New(weapon)->GetMuzzles()[0]->_modes[mode];
  }
  static RefArray<WeaponType> List(std::initializer_list<const char *> names) {
    RefArray<WeaponType> list;
    for (const char *name : names) list.Add(Weapon(name));
    return list;
  }
  // The state holds the weapon with a magazine of rounds left attached to
  // its first muzzle; answers the magazine.
  static Magazine *Arm(WeaponsState &state, const char *weapon, int rounds, const char *magazine = "Mag30") {
    const int first = state.CountSlots();
    state.AddWeapon(nullptr, Weapon(weapon));
    Ref<Magazine> loaded = new Magazine(MagazineTypes().New(magazine));
    loaded->SetAmmo(rounds);
    state.AddMagazine(nullptr, loaded);
    state.AttachMagazine(state.GetSlot(first)._muzzle, loaded);
    return loaded;
  }
  Ref<Person> Gunner() {
    Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
    people.push_back(person);
    return person;
  }

  banktest::DummyEngineScope scope;
  entitytest::EntityLines lines;
  entitytest::WorldScope world;
  Ref<ThreatTestType> type;
  std::vector<Ref<Person>> people;
  int32_t previousTime = 0;
};

// ---- the curve of one mode ----

TEST_F(ThreatSumsTest, ModeSlopesDividedAndStepsForEqualRanges) {
  const WeaponModeType &m = Mode("W1");
  EXPECT_EQ(m._slopeNear, 0.00666666683f);
  EXPECT_EQ(m._slopeFar, -0.00233333325f);
  const WeaponModeType &step = Mode("WStep");
  EXPECT_EQ(step._slopeNear, (0.8f - 0.2f) * 1e10f);
  EXPECT_EQ(step._slopeFar, (0.8f - 0.1f) * -1e10f);
}

TEST_F(ThreatSumsTest, HitProbabilityFollowsTheCurveAndIsZeroOutside) {
  const WeaponModeType &m = Mode("W1");
  const std::pair<float, float> cases[] = {{5, 0},     {10, 0.2f},          {55, 0.5f}, {100, 0.8f},
                                           {250, 0.449999988f}, {400, 0.1f}, {401, 0}};
  for (const auto &[x, p] : cases) EXPECT_EQ(m.HitProbability(x), p) << x;
}

TEST_F(ThreatSumsTest, MaxHitProbabilityOverABand) {
  const WeaponModeType &m = Mode("W1");
  struct Case {
    float near, far, p;
  };
  const Case cases[] = {{50, 150, 0.8f}, {200, 500, 0.566666663f}, {450, 500, 0}, {0, 5, 0},
                        // Both ends inside one flank: the better end.
                        {20, 60, m.HitProbability(60)}, {0, 60, m.HitProbability(60)}};
  for (const Case &c : cases) EXPECT_EQ(m.MaxHitProbability(c.near, c.far), c.p) << c.near << ".." << c.far;
}

TEST_F(ThreatSumsTest, BestRangeByTheShapeOfTheCurve) {
  struct Case {
    float minP, midP, maxP;
    float range, p;
  };
  const Case cases[] = {{0.2f, 0.8f, 0.1f, 100, 0.8f}, {0.2f, 0.5f, 0.9f, 400, 0.9f}, {0.5f, 0.5f, 0.9f, 10, 0.5f}};
  for (const Case &c : cases) {
    WeaponModeType mode;
    mode._minRange = 10, mode._midRange = 100, mode._maxRange = 400;
    mode._minRangeProbab = c.minP, mode._midRangeProbab = c.midP, mode._maxRangeProbab = c.maxP;
    float p = -1;
    EXPECT_EQ(mode.BestRange(p), c.range) << c.minP << " " << c.midP << " " << c.maxP;
    EXPECT_EQ(p, c.p);
  }
}

// ---- weapon lists and entity types ----

TEST_F(ThreatSumsTest, WeaponsThreatTakesTheBestModePerFedMuzzle) {
  struct Case {
    std::vector<const char *> weapons;
    float near, far, weight, s;
  };
  const Case cases[] = {
      {{"W1"}, 50, 150, 1, 240},       {{"W1"}, 50, 150, 0.5f, 60},  {{"W1"}, 450, 500, 1, 0},
      // 6000 shots a minute, capped by the magazine.
      {{"WFast"}, 50, 150, 1, 240},    {{"WFastHuge"}, 50, 150, 1, 48000}, {{"WHuge"}, 50, 150, 1, 960},
      {{"WUnfed"}, 50, 150, 1, 0},     {{"WBare"}, 50, 150, 1, 0},  {{"W1", "WUnfed", "W1"}, 50, 150, 1, 480},
      {{}, 0, 0, 1, 0},
  };
  for (const Case &c : cases) {
    RefArray<WeaponType> list;
    for (const char *name : c.weapons) list.Add(Weapon(name));
    EXPECT_FLOAT_EQ(WeaponsThreat(list, c.near, c.far, c.weight), c.s)
        << c.weapons.size() << " weapons " << c.near << ".." << c.far << " w " << c.weight;
  }
}

TEST_F(ThreatSumsTest, TypeThreatValuesTheBandTheTypeCanCover) {
  type->Give(Weapon("W1"));
  ExpectThreat(type->GetThreat(10000, 1), 240);
  // At 160 m the band stays beyond the peak without speed.
  ExpectThreat(type->GetThreat(160 * 160, 1), Mode("W1").HitProbability(160) * 300);
  type->SetMaxSpeed(36);
  const float reach = 36 * 1.8333335f;
  EXPECT_EQ(reach, 66.0000076f);
  EXPECT_EQ(100 - reach, 33.9999924f);
  EXPECT_EQ(100 + reach, 166.0f);
  ExpectThreat(type->GetThreat(10000, 1), 240);
  // The band [133.99, 266] lies past the peak: its near end is best.
  ExpectThreat(type->GetThreat(200 * 200, 1), Mode("W1").HitProbability(200 - reach) * 300);
  EXPECT_EQ(type->GetMaxWeaponRange(), 400.0f);

  Ref<ThreatTestType> nowhere = new ThreatTestType();
  nowhere->Give(Weapon("WNowhere"));
  for (float d2 : {0.0f, 1.0f, 10000.0f, 1e8f}) {
    ExpectThreat(nowhere->GetThreat(d2, 1), 0);
    ExpectThreat(nowhere->GetStrategicThreat(d2, 1, 0), 0);
  }
  EXPECT_EQ(nowhere->GetMaxWeaponRange(), 0.0f);
}

TEST_F(ThreatSumsTest, StrategicThreatWeighsDetectionAndFallsOffWithDistance) {
  type->Give(Weapon("W1"));
  struct Case {
    float d2, weight;
    int selector;
    float result;
  };
  const Case cases[] = {
      {10000, 1, 0, 1140},   {10000, 1, 1, 1500},    {40000, 1, 0, 233.75f}, {40000, 1, 1, 85 * 6.25f},
      {160000, 1, 0, 0},     {160000, 1, 1, 0},      {40000, 0.5f, 0, 21.25f * 2.75f},
      // Within the preferred range the weight enters once.
      {2500, 0.5f, 0, 120 * 4.75f}, {10000, 1, -1, 1140},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.d2 << " w " << c.weight << " selector " << c.selector);
    EXPECT_FLOAT_EQ(type->WeaponsStrategicThreat(type->GetWeapons(), c.d2, c.weight, c.selector), c.result);
    ExpectThreat(type->GetStrategicThreat(c.d2, c.weight, c.selector), c.result);
  }
}

// ---- live entities ----

TEST_F(ThreatSumsTest, LiveThreatSumsMannedHoldersByRoundsLeft) {
  Glob().time = 500000;
  Ref<HolderEntity> entity = new HolderEntity(type, 2);
  Ref<Person> gunner = Gunner();
  Magazine *magazine = Arm(entity->Holder(0), "W1", 12);
  Arm(entity->Holder(1), "W1", 5);

  lines.lines.clear();
  entity->gunners = {gunner, nullptr};
  ExpectThreat(entity->GetThreat(10000, 1), 96);
  entity->gunners = {nullptr, nullptr};
  ExpectThreat(entity->GetThreat(10000, 1), 0);
  entity->gunners = {gunner, gunner};
  ExpectThreat(entity->GetThreat(10000, 1), 96 + 40);
  // The weight enters twice.
  ExpectThreat(entity->GetThreat(10000, 0.5f), (96 + 40) * 0.25f);
  ExpectThreat(entity->GetThreat(160000, 1), 0);
  magazine->SetAmmo(0);
  ExpectThreat(entity->GetThreat(10000, 1), 40);
  EXPECT_EQ(type->threatCalls, 0);
  EXPECT_TRUE(lines.lines.empty()) << testing::PrintToString(lines.lines);
}

TEST_F(ThreatSumsTest, PlainEntityAnswersItsTypeAndAShotLongAgo) {
  Glob().time = 500000;
  type->Give(Weapon("W1"));
  Ref<PlainEntity> entity = new PlainEntity(type);
  ExpectThreat(entity->GetThreat(10000, 1), 240);
  EXPECT_EQ(type->threatCalls, 1);
  EXPECT_EQ(entity->GetLastShotTime().Ms(), 380000);
}

TEST_F(ThreatSumsTest, SlotWithoutModeIsReportedOncePerRun) {
  Ref<Person> gunner = Gunner();
  Ref<HolderEntity> first = new HolderEntity(type, 1);
  Ref<HolderEntity> second = new HolderEntity(type, 1);
  for (HolderEntity *entity : {first.GetRef(), second.GetRef()}) {
    entity->gunners = {gunner};
    Arm(entity->Holder(0), "W1", 12);
    entity->Holder(0).GetSlot(1)._mode = nullptr;
  }
  lines.lines.clear();
  ExpectThreat(first->GetThreat(10000, 1), 96);
  const std::vector<std::string> report = {
      "report: Error: Slot with muzzle but no mode!", "report:   weapon = \"W1\"", "report:   muzzle = \"M1\"",
      "report:   magazine = \"Mag30\"", "report:   entity = \"T\""};
  EXPECT_EQ(lines.lines, report);
  ExpectThreat(second->GetThreat(10000, 1), 96);
  ExpectThreat(first->GetThreat(10000, 1), 96);
  EXPECT_EQ(lines.lines, report);
}

TEST_F(ThreatSumsTest, AShortStateIsReadToItsEndOnly) {
  Ref<HolderEntity> entity = new HolderEntity(type, 1);
  entity->gunners = {Gunner()};
  WeaponsState &state = entity->Holder(0);
  // Modes Weak, Single, Sure; a state from elsewhere kept the first slot.
  Arm(state, "W3", 12);
  ASSERT_EQ(state.CountSlots(), 3);
  state._magazineSlots.Resize(1);
  lines.lines.clear();
  ExpectThreat(entity->GetThreat(10000, 1), 0.4f * 10 * 12);
  EXPECT_TRUE(lines.lines.empty()) << testing::PrintToString(lines.lines);
}

TEST_F(ThreatSumsTest, AForeignSlotInAGroupAddsNothingAndTheWalkGoesOn) {
  Ref<HolderEntity> entity = new HolderEntity(type, 1);
  entity->gunners = {Gunner()};
  WeaponsState &state = entity->Holder(0);
  Magazine *magazine = Arm(state, "W1", 12);
  Arm(state, "W3", 5);
  ASSERT_EQ(state.CountSlots(), 5);
  // Slot 1 of the group of M1 names M3 in its best mode with M1's
  // magazine: valued, it would give 120; as a group start, 120 as well.
  MagazineSlot &foreign = state.GetSlot(1);
  foreign._muzzle = state.GetSlot(2)._muzzle;
  foreign._mode = state.GetSlot(4)._mode;
  foreign._magazine = magazine;
  lines.lines.clear();
  // M1's Single (96) and M3's Sure with 5 rounds (50).
  ExpectThreat(entity->GetThreat(10000, 1), 96 + 50);
  EXPECT_EQ(lines.lines, (std::vector<std::string>{"error: Lib/vehicleAI(0) : Assertion failed 'slot._muzzle == muzzle'"}));
}

TEST_F(ThreatSumsTest, SlotsWithoutMuzzleOrFedMagazineAreSkippedOneByOne) {
  Ref<HolderEntity> entity = new HolderEntity(type, 1);
  entity->gunners = {Gunner()};
  WeaponsState &state = entity->Holder(0);
  // Slot 0 without magazine, slot 1 fed: the group read from slot 1 ends
  // at the array's end.
  Arm(state, "W1", 12);
  state.GetSlot(0)._magazine = nullptr;
  ExpectThreat(entity->GetThreat(10000, 1), 0.4f * 10 * 12);
  // A magazine without ammunition feeds nothing.
  Ref<HolderEntity> bare = new HolderEntity(type, 1);
  bare->gunners = {Gunner()};
  Arm(bare->Holder(0), "WBare", 12, "MagBare");
  ExpectThreat(bare->GetThreat(10000, 1), 0);
}

} // namespace
