// Weapons states and the walks over an entity's weapon holders: slots,
// selection, lookups, sums, rearming, searches, the weapon step and the
// saved state, on an entity with one to three holders as a crewed vehicle
// has them.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsFunctors.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/archiveText.hpp"

namespace {

const char *const ArmedConfig = R"(
class CfgVehicles { class Crate { scope = 1; simulation = "thing"; AI_TYPE_KEYS; }; };
class CfgAmmo {
  class AmmoA { simulation = "shotBullet"; hit = 5; cost = 2; };
  class AmmoB { simulation = "shotBullet"; hit = 1; cost = 1; };
  class AmmoFree { simulation = "shotBullet"; hit = 1; cost = 0; };
};
class CfgMagazines {
  class MagA { count = 30; ammo = "AmmoA"; };
  class MagB { count = 10; ammo = "AmmoB"; };
  class MagFree { count = 20; ammo = "AmmoFree"; };
  class MagBare { count = 5; ammo = ""; };
};
class CfgWeapons {
  class Twin {
    type = 1; muzzles[] = {"Front", "Back"};
    class Front {
      magazines[] = {"MagA", "MagFree"}; modes[] = {"Single", "Burst", "Auto"};
      class Single { maxRange = 100; }; class Burst { maxRange = 400; }; class Auto { maxRange = 250; };
    };
    class Back {
      magazines[] = {"MagB"}; modes[] = {"Single", "Burst", "Auto"};
      class Single { maxRange = 50; }; class Burst { maxRange = 60; }; class Auto { maxRange = 70; };
    };
  };
  class TwinHand : Twin { type = 2; };
  class TwinOther : Twin { type = 4; };
  class Bare { type = 0; muzzles[] = {"this"}; magazines[] = {}; modes[] = {"this"}; maxRange = 10; };
};
)";

// A type without configuration for the test entities.
class ArmedType : public EntityAIType {
public:
  ArmedType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

// An entity whose weapon holders are its own state and extra ones, walked
// in that order as a crewed vehicle walks its own weapons and its turrets.
class ArmedEntity : public EntityAIFull {
public:
  ArmedEntity(EntityAIType *type, int holders) : EntityAIFull(nullptr, type, CreateObjectId{}) {
    for (int i = 1; i < holders; ++i) extra.push_back(std::make_unique<WeaponsState>());
  }
  WeaponsState &Holder(int index) { return index == 0 ? _weaponsState : *extra[size_t(index - 1)]; }
  bool ForEachTurret(ITurretFunc &func) const override { return Walk(func); }
  bool ForEachTurretEx(ITurretFuncEx &func) const override { return Walk(func); }
  void SelectHandGun(bool handGun) override { handGunCalls.push_back(handGun); }
  void GiveSupply() { _supply = std::make_unique<Supply>(this); }

  std::vector<std::unique_ptr<WeaponsState>> extra;
  std::vector<bool> handGunCalls;

private:
  template <class Func> bool Walk(Func &func) const {
    auto *self = const_cast<ArmedEntity *>(this);
    TurretContextEx context;
    context._weapons = &self->_weaponsState;
    if (func(self, context)) return true;
    for (const auto &state : extra) {
      context._weapons = state.get();
      if (func(self, context)) return true;
    }
    return false;
  }
};

// The weapons state's saved form inside a class of its own.
class WeaponsStateArchive : public SerializeClass {
public:
  WeaponsStateArchive(WeaponsState &state, EntityAIFull *entity) : _state(state), _entity(entity) {}
  LSError Serialize(ParamArchive &ar) override { return _state.Serialize(_entity, ar); }

private:
  WeaponsState &_state;
  EntityAIFull *_entity;
};

class WeaponsStateTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    previousTime = Glob().time;
    Glob().time = 200000;
    Use(ArmedConfig);
    type = new ArmedType();
  }
  void TearDown() override {
    Glob().time = previousTime;
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    ClearTypesAndConfig();
  }
  static Ref<WeaponType> Weapon(const char *name) { return WeaponTypes().New(name); }
  // A magazine of the type with rounds left.
  static Ref<Magazine> Mag(const char *name, int ammo) {
    Ref<Magazine> magazine = new Magazine(MagazineTypes().New(name));
    magazine->SetAmmo(ammo);
    return magazine;
  }
  // The state holds the weapon with the magazine attached to its first
  // muzzle.
  static Magazine *Arm(WeaponsState &state, const char *weapon, Ref<Magazine> magazine) {
    state.AddWeapon(nullptr, Weapon(weapon));
    state.AddMagazine(nullptr, magazine);
    state.AttachMagazine(state.GetSlot(0)._muzzle, magazine);
    return magazine;
  }

  banktest::DummyEngineScope scope;
  entitytest::EntityLines lines;
  entitytest::WorldScope world;
  Ref<ArmedType> type;
  int32_t previousTime = 0;
};

TEST_F(WeaponsStateTest, ANewStateStartsUnselectedWithItsTimesAndEmitters) {
  WeaponsState state;
  EXPECT_EQ(state._currentWeapon, -1);
  EXPECT_EQ(state._forceFireWeapon, -1);
  EXPECT_EQ(state._lastShotTime.Ms(), 80000);
  EXPECT_EQ(state._lastFireLineTime.Ms(), 200000);
  EXPECT_EQ(state._mGunFireTime.Ms(), -2147483647);
  EXPECT_EQ(state._gunFire.GetInterval(), 0.05f);
  EXPECT_EQ(state._gunClouds.GetInterval(), 0.05f);
  EXPECT_EQ(state._mGunClouds.GetInterval(), 0.05f);
  EXPECT_EQ(state._fire._weapon, -1);
  EXPECT_TRUE(state._fire._firePrepareOnly);
  EXPECT_FALSE(state._fire._fireCommanded);
  EXPECT_EQ(state._fire._initState, TargetAlive);
  EXPECT_EQ(state._extraSounds.Size(), 0);
}

TEST_F(WeaponsStateTest, SlotsRunInWeaponMuzzleModeOrderAndAMuzzleSharesItsMagazine) {
  WeaponsState state;
  Ref<WeaponType> twin = Weapon("Twin");
  ASSERT_EQ(state.AddWeapon(nullptr, twin), 0);
  ASSERT_EQ(state.CountSlots(), 6);
  const RefArray<MuzzleType> &muzzles = twin->GetMuzzles();
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(state.GetSlot(i)._weapon.GetRef(), twin.GetRef());
    EXPECT_EQ(state.GetSlot(i)._muzzle.GetRef(), muzzles[i / 3].GetRef());
    EXPECT_EQ(state.GetSlot(i)._mode.GetRef(), muzzles[i / 3]->_modes[i % 3].GetRef());
    EXPECT_EQ(state.GetSlot(i)._magazine.GetRef(), nullptr);
  }
  Ref<Magazine> magazine = Mag("MagA", 30);
  state.AddMagazine(nullptr, magazine);
  state.GetSlot(1)._attachValue = 7;
  state.AttachMagazine(muzzles[0], magazine);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(state.GetSlot(i)._magazine.GetRef(), magazine.GetRef());
  for (int i = 3; i < 6; ++i) EXPECT_EQ(state.GetSlot(i)._magazine.GetRef(), nullptr);
  EXPECT_EQ(state.GetSlot(1)._attachValue, 0);
}

TEST_F(WeaponsStateTest, SelectWeapon) {
  struct Case {
    const char *weapon;
    int index;
    bool force;
    int selected;
    int burstLeft;
    std::vector<bool> handGunCalls;
    bool error;
  };
  const Case cases[] = {
      {"Twin", 7, false, 2, 3, {}, true},       {"Twin", 2, false, 2, 3, {}, false},
      {"Twin", 2, true, 2, 0, {false}, false},  {"Twin", -1, false, -1, 0, {}, false},
      {"TwinHand", 4, false, 4, 0, {true}, false}, {"Twin", 4, false, 4, 0, {false}, false},
      {"TwinOther", 4, false, 4, 0, {}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.weapon << " " << c.index << " " << c.force);
    Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
    WeaponsState &state = entity->Holder(0);
    Magazine *magazine = Arm(state, c.weapon, Mag("MagA", 30));
    state._currentWeapon = 2;
    magazine->_burstLeft = 3;
    lines.lines.clear();
    state.SelectWeapon(entity, c.index, c.force);
    EXPECT_EQ(state.GetCurrentWeapon(), c.selected);
    EXPECT_EQ(magazine->_burstLeft, c.burstLeft);
    EXPECT_EQ(entity->handGunCalls, c.handGunCalls);
    EXPECT_EQ(lines.Has("Lib/weapons(0) : Wrong weapon selection"), c.error) << testing::PrintToString(lines.lines);
  }
}

TEST_F(WeaponsStateTest, LookupsAnswerNullForBadSlots) {
  WeaponsState state;
  Arm(state, "Twin", Mag("MagA", 30));
  Ref<Magazine> bare = new Magazine(nullptr);
  state.AddMagazine(nullptr, bare);
  state.AttachMagazine(state.GetSlot(3)._muzzle, bare);
  EXPECT_EQ(state.GetAmmoType(0), MagazineTypes().New("MagA")->GetAmmo());
  EXPECT_NE(state.GetAmmoType(0), nullptr);
  for (int index : {-1, 6, 3}) EXPECT_EQ(state.GetAmmoType(index), nullptr) << index;
  // A slot without a magazine.
  state.AttachMagazine(state.GetSlot(0)._muzzle, nullptr);
  EXPECT_EQ(state.GetAmmoType(0), nullptr);
  EXPECT_EQ(state.GetWeaponMode(5), state.GetSlot(5)._mode.GetRef());
  EXPECT_EQ(state.GetWeaponMode(6), nullptr);
  EXPECT_EQ(state.GetWeaponMode(-1), nullptr);
  EXPECT_EQ(state.CheckWeaponIndex(6), -1);
  EXPECT_EQ(state.CheckWeaponIndex(-2), -1);
  EXPECT_EQ(state.CheckWeaponIndex(5), 5);
}

TEST_F(WeaponsStateTest, SumsRunOverEveryHolder) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 2);
  Arm(entity->Holder(0), "Twin", Mag("MagA", 10));
  entity->Holder(1).AddMagazine(nullptr, Mag("MagB", 10));
  EXPECT_FLOAT_EQ(entity->GetAmmoHit(), 60);
  EXPECT_FLOAT_EQ(entity->GetMaxAmmoHit(), 160);
  EXPECT_FLOAT_EQ(entity->GetAmmoCost(), 30);
  EXPECT_FLOAT_EQ(entity->GetMaxAmmoCost(), 70);
  EXPECT_TRUE(entity->HasAmmoHit(50));
  EXPECT_TRUE(entity->HasAmmoHit(60));
  EXPECT_FALSE(entity->HasAmmoHit(61));
  EXPECT_FLOAT_EQ(entity->NeedsRearm(), 0.625f);
  EXPECT_TRUE(entity->HasWeapons());
  EXPECT_TRUE(entity->IsCombatUnit());

  entity->SetDead(false);
  entity->SetDamage(1.0f);
  EXPECT_EQ(entity->NeedsRearm(), 0.0f) << "a destroyed entity needs nothing";

  // The plain entity walks no holder: every aggregate is neutral.
  Ref<EntityAIFull> plain = new EntityAIFull(nullptr, type, CreateObjectId{});
  EXPECT_EQ(plain->GetAmmoHit(), 0.0f);
  EXPECT_EQ(plain->GetMaxAmmoCost(), 0.0f);
  EXPECT_EQ(plain->NeedsRearm(), 0.0f);
  EXPECT_FALSE(plain->HasWeapons());
  EXPECT_FALSE(plain->IsCombatUnit());
  EXPECT_EQ(plain->GetLastShotTime().Ms(), -2147483647);
}

TEST_F(WeaponsStateTest, ACombatUnitHasAMagazineOrAMuzzleThatTakesOne) {
  Ref<ArmedEntity> empty = new ArmedEntity(type, 2);
  empty->Holder(1).AddWeapon(nullptr, Weapon("Twin"));
  EXPECT_TRUE(empty->IsCombatUnit()) << "a muzzle accepts a magazine type, none held";
  EXPECT_FALSE(empty->HasWeapons());
  EXPECT_EQ(empty->NeedsRearm(), 0.0f) << "no magazines";

  Ref<ArmedEntity> bare = new ArmedEntity(type, 2);
  bare->Holder(0).AddWeapon(nullptr, Weapon("Bare"));
  EXPECT_FALSE(bare->IsCombatUnit());
}

TEST_F(WeaponsStateTest, RearmFillsWithinTheAmountAndNeverTakesRounds) {
  struct Case {
    float amount;
    int ammo;
    float remainder;
  };
  const Case cases[] = {{15, 17, 1}, {1.5f, 10, 1.5f}, {-10, 10, -10}, {100, 30, 60}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.amount);
    Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
    Ref<Magazine> magazine = Mag("MagA", 10);
    entity->Holder(0).AddMagazine(nullptr, magazine);
    EXPECT_FLOAT_EQ(entity->Rearm(c.amount), c.remainder);
    EXPECT_EQ(magazine->GetAmmo(), c.ammo);
  }
  // The remainder of one call joins the next amount.
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  Ref<Magazine> magazine = Mag("MagA", 10);
  entity->Holder(0).AddMagazine(nullptr, magazine);
  EXPECT_FLOAT_EQ(entity->Rearm(1.5f), 1.5f);
  EXPECT_FLOAT_EQ(entity->Rearm(1.5f), 1.0f);
  EXPECT_EQ(magazine->GetAmmo(), 11);

  Ref<Magazine> free = Mag("MagFree", 3);
  entity->Holder(0).AddMagazine(nullptr, free);
  entity->Rearm(0);
  EXPECT_EQ(free->GetAmmo(), 20) << "ammunition that costs nothing is filled completely";
}

TEST_F(WeaponsStateTest, SearchesOverHoldersAndCargo) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 3);
  Ref<Magazine> empty = Mag("MagB", 0);
  Ref<Magazine> first = Mag("MagB", 5);
  Ref<Magazine> second = Mag("MagB", 5);
  entity->Holder(0).AddMagazine(nullptr, empty);
  entity->Holder(1).AddMagazine(nullptr, first);
  entity->Holder(2).AddMagazine(nullptr, second);
  Magazine *found = nullptr;
  int count = 0;
  WeaponsState *holder = nullptr;
  FindMagazineByTypeFunc byType(&found, &count, MagazineTypes().New("MagB"), &holder);
  EXPECT_FALSE(entity->ForEachTurret(byType));
  EXPECT_EQ(found, first.GetRef()) << "the first of equal ones, across holders";
  EXPECT_EQ(holder, &entity->Holder(1));
  EXPECT_EQ(count, 2);

  // Weapons: the states count when the cargo lacks the weapon.
  Ref<WeaponType> twin = Weapon("Twin");
  entity->Holder(0).AddWeapon(nullptr, twin);
  entity->Holder(2).AddWeapon(nullptr, twin);
  entity->Holder(2).AddWeapon(nullptr, twin);
  int weapons = -5;
  EXPECT_TRUE(entity->FindWeapon(twin, &weapons));
  EXPECT_EQ(weapons, 3);
  EXPECT_TRUE(entity->FindWeapon(twin));
  EXPECT_FALSE(entity->FindWeapon(Weapon("Bare"), &weapons));
  EXPECT_EQ(weapons, 0);
  WeaponsState *withWeapon = nullptr;
  FindWeaponsFunc findState(twin, &withWeapon);
  EXPECT_TRUE(entity->ForEachTurret(findState));
  EXPECT_EQ(withWeapon, &entity->Holder(0));

  // The cargo answers first and the states are not counted.
  entity->GiveSupply();
  entity->AddWeaponCargo(twin);
  entity->AddWeaponCargo(twin);
  EXPECT_TRUE(entity->FindWeapon(twin, &weapons));
  EXPECT_EQ(weapons, 2);

  // Magazines by identity: the cargo's first.
  first->_creator = 4;
  first->_id = 9;
  EXPECT_EQ(entity->FindMagazine(4, 9), first.GetRef());
  EXPECT_TRUE(entity->HasMagazine(second));
  entity->AddMagazineCargo(MagazineTypes().New("MagA"));
  Magazine *cargo = entity->GetSupply()->GetMagazineCargo()[0];
  EXPECT_EQ(cargo->GetAmmo(), 30);
  cargo->_creator = 4;
  cargo->_id = 9;
  EXPECT_EQ(entity->FindMagazine(4, 9), cargo);
  EXPECT_TRUE(entity->HasMagazine(cargo));
  EXPECT_EQ(entity->FindMagazine(4, 10), nullptr);
  entity->RemoveMagazineCargo(cargo);
  entity->RemoveWeaponCargo(twin);
  EXPECT_EQ(entity->GetSupply()->GetMagazineCargo().Size(), 0);
  EXPECT_EQ(entity->GetSupply()->GetWeaponCargo().Size(), 1);

  // The last shot: the latest of the holders.
  entity->Holder(1)._lastShotTime = Time(150000);
  EXPECT_EQ(entity->GetLastShotTime().Ms(), 150000);
}

TEST_F(WeaponsStateTest, ThePlainEntityAsksOnlyItsSupply) {
  Ref<EntityAI> entity = new EntityAI(nullptr, type, CreateObjectId{});
  Ref<WeaponType> twin = Weapon("Twin");
  int count = -1;
  entity->AddWeaponCargo(twin);
  EXPECT_FALSE(entity->FindWeapon(twin, &count)) << "no supply, no cargo";
  EXPECT_EQ(entity->FindMagazine(0, 0), nullptr);
  EXPECT_FALSE(entity->HasMagazine(nullptr));
}

TEST_F(WeaponsStateTest, TheLargestRangeOfAllModes) {
  RefArray<WeaponType> weapons;
  EXPECT_EQ(GetMaxWeaponRange(weapons), 0.0f);
  weapons.Add(Weapon("Bare"));
  weapons.Add(Weapon("Twin"));
  EXPECT_EQ(GetMaxWeaponRange(weapons), 400.0f);
}

TEST_F(WeaponsStateTest, TheWeaponStepEndsFireVisibilityAndSwitchesThePilotLight) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  entity->SetFireVisibility(0.8f, 0.6f, 0.5f);
  entity->SimulateWeapons(0.6f, false);
  EXPECT_EQ(entity->GetFireVisibilityTime(), FLT_MAX);
  EXPECT_EQ(entity->GetFireVisibility(), 0.0f);
  EXPECT_EQ(entity->GetFireAudibility(), 0.0f);
  entity->SetFireVisibility(0.8f, 0.6f, 0.5f);
  entity->SimulateWeapons(0.25f, false);
  EXPECT_FLOAT_EQ(entity->GetFireVisibilityTime(), 0.25f);
  EXPECT_EQ(entity->GetFireVisibility(), 0.8f);

  Ref<AIBrain> commander = new AIBrain();
  entity->SetCrewBrains(commander, nullptr, nullptr);
  world.world.SetCameraOn(entity);
  const bool before = entity->IsLightOn();
  GInput().FeedActionPress(UAHeadlights);
  entity->SimulateWeapons(0.1f, false);
  EXPECT_NE(entity->IsLightOn(), before) << "one press flips the light";
  entity->SimulateWeapons(0.1f, false);
  EXPECT_NE(entity->IsLightOn(), before) << "the press was taken";

  struct Case {
    const char *what;
    bool blocked, cargo, otherCamera;
  };
  const Case cases[] = {{"blocking display", true, false, false},
                        {"commander in cargo", false, true, false},
                        {"camera elsewhere", false, false, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    world.world.SetInputBlockingDisplay(c.blocked);
    commander->SetInCargo(c.cargo);
    Ref<ArmedEntity> other = new ArmedEntity(type, 1);
    world.world.SetCameraOn(c.otherCamera ? other.GetRef() : entity.GetRef());
    const bool light = entity->IsLightOn();
    GInput().FeedActionPress(UAHeadlights);
    entity->SimulateWeapons(0.1f, false);
    EXPECT_EQ(entity->IsLightOn(), light);
    (void)GInput().GetActionToDo(UAHeadlights);
  }
  world.world.SetInputBlockingDisplay(false);
  world.world.SetCameraOn(nullptr);
}

TEST_F(WeaponsStateTest, UnloadingSoundsEmptiesEveryHolder) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 2);
  entity->Holder(1)._weaponSounds.Resize(3);
  entity->UnloadSound();
  EXPECT_EQ(entity->Holder(1)._weaponSounds.Size(), 0);
  EXPECT_EQ(entity->Holder(1)._reloadSound.Get(), nullptr);
}

TEST_F(WeaponsStateTest, ThePersonWalksItsOwnHolder) {
  Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
  person->GetWeaponsState().AddMagazine(nullptr, Mag("MagA", 10));
  float sum = 0;
  AmmoHitFunc hit(&sum);
  EXPECT_FALSE(person->ForEachTurret(hit));
  EXPECT_FLOAT_EQ(sum, 50);
  TurretContext context;
  EXPECT_FALSE(person->FindTurretByGunner(nullptr, context));
  ASSERT_TRUE(person->FindTurretByGunner(person, context));
  EXPECT_EQ(context._gunner, person.GetRef());
  EXPECT_EQ(context._weapons, &person->GetWeaponsState());
  EXPECT_EQ(context._turret, nullptr);
  EXPECT_EQ(context._turretType, nullptr);
}

// ---- saved state ----

class WeaponsStateSaveTest : public WeaponsStateTest {
protected:
  // A state with Twin (its front muzzle holding A), Bare, magazines A and
  // B, and slot 4 selected.
  void Fill(WeaponsState &state) {
    Arm(state, "Twin", Mag("MagA", 12));
    state.AddWeapon(nullptr, Weapon("Bare"));
    state.AddMagazine(nullptr, Mag("MagB", 7));
    state.AttachMagazine(state.GetSlot(3)._muzzle, state._magazines[1]);
    state._currentWeapon = 4;
    state._fire._weapon = 2;
    state._forceFireWeapon = 1;
    state._mGunFirePhase = 3;
  }
  std::string Save(WeaponsState &state, EntityAIFull *entity, int32_t version) {
    WeaponsStateArchive archive(state, entity);
    return testsupport::ArchiveSaveText(archive, version);
  }
  LSError Load(const std::string &text, WeaponsState &state, EntityAIFull *entity) {
    WeaponsStateArchive archive(state, entity);
    return testsupport::ArchiveLoadText(text, archive);
  }
};

TEST_F(WeaponsStateSaveTest, ARoundTripKeepsWeaponsMagazinesSlotsAndSelection) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  WeaponsState saved;
  Fill(saved);
  const std::string text = Save(saved, entity, 30);
  WeaponsState loaded;
  ASSERT_EQ(Load(text, loaded, entity), LSOK) << text;
  ASSERT_EQ(loaded._weapons.Size(), 2);
  EXPECT_EQ(loaded._weapons[0].GetRef(), Weapon("Twin").GetRef());
  EXPECT_EQ(loaded._weapons[1].GetRef(), Weapon("Bare").GetRef());
  ASSERT_EQ(loaded._magazines.Size(), 2);
  EXPECT_EQ(loaded._magazines[0]->GetAmmo(), 12);
  EXPECT_EQ(loaded._magazines[1]->GetType(), MagazineTypes().New("MagB").GetRef());
  ASSERT_EQ(loaded.CountSlots(), 7);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    const Magazine *expected = i < 3 ? loaded._magazines[0].GetRef() : i < 6 ? loaded._magazines[1].GetRef() : nullptr;
    EXPECT_EQ(loaded.GetSlot(i)._magazine.GetRef(), expected);
  }
  EXPECT_EQ(loaded.GetCurrentWeapon(), 4);
  EXPECT_EQ(loaded._fire._weapon, 2);
  EXPECT_EQ(loaded._forceFireWeapon, 1);
  EXPECT_EQ(loaded._mGunFirePhase, 3);
  EXPECT_NE(text.find("class gunFire"), std::string::npos) << text;
}

TEST_F(WeaponsStateSaveTest, VersionsDecideWhatIsTransferred) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  WeaponsState saved;
  Fill(saved);
  const std::string status = Save(saved, entity, 0x10000);
  EXPECT_EQ(status.find("fireMode"), std::string::npos) << status;
  EXPECT_EQ(status.find("forceFireWeapon"), std::string::npos);
  EXPECT_EQ(status.find("currentWeapon"), std::string::npos);
  EXPECT_NE(status.find("magazineSlots"), std::string::npos);
  // Without "currentWeapon" the first slot is selected.
  WeaponsState fromStatus;
  ASSERT_EQ(Load(status, fromStatus, entity), LSOK);
  EXPECT_EQ(fromStatus.GetCurrentWeapon(), 0);
  EXPECT_EQ(fromStatus._fire._weapon, -1);

  const std::string old = Save(saved, entity, 6);
  EXPECT_NE(old.find("fireMode"), std::string::npos) << old;
  EXPECT_EQ(old.find("Weapons"), std::string::npos);
  EXPECT_EQ(old.find("magazineSlots"), std::string::npos);
  EXPECT_EQ(old.find("currentWeapon"), std::string::npos);
}

TEST_F(WeaponsStateSaveTest, BadSlotEntriesLeaveSlotsEmpty) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  WeaponsState saved;
  saved.AddWeapon(nullptr, Weapon("Twin"));
  saved.AddMagazine(nullptr, Mag("MagA", 12));
  saved.AddMagazine(nullptr, Mag("MagB", 7));
  std::string text = Save(saved, entity, 30);
  // Slot 0 names B, which the front muzzle cannot take; slot 1 an index
  // outside the magazines; three entries lie beyond the six slots.
  const size_t at = text.find("magazineSlots[]=");
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, text.find(';', at) - at, "magazineSlots[]={1,5,0,1,-1,-1,0,1,0}");
  WeaponsState loaded;
  lines.lines.clear();
  ASSERT_EQ(Load(text, loaded, entity), LSOK) << text;
  ASSERT_EQ(loaded.CountSlots(), 6);
  EXPECT_EQ(loaded.GetSlot(0)._magazine.GetRef(), nullptr);
  EXPECT_EQ(loaded.GetSlot(1)._magazine.GetRef(), nullptr);
  EXPECT_EQ(loaded.GetSlot(2)._magazine.GetRef(), loaded._magazines[0].GetRef());
  EXPECT_EQ(loaded.GetSlot(3)._magazine.GetRef(), loaded._magazines[1].GetRef());
  EXPECT_EQ(loaded.GetSlot(4)._magazine.GetRef(), nullptr);
  EXPECT_TRUE(lines.Has("Cannot use magazine MagB in muzzle Front")) << testing::PrintToString(lines.lines);
  EXPECT_EQ(loaded.GetCurrentWeapon(), 0);
}

} // namespace
