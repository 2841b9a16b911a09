// Weapons states and the walks over an entity's weapon holders: slots,
// selection, lookups, sums, rearming, searches, the weapon step and the
// saved state, on an entity with one to three holders as a crewed vehicle
// has them.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsFunctors.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkManager.hpp"
#include "El/Math/random.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "tests/lib/World/recordingSound.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace {

// Twin has two muzzles of three modes, which gives six slots: 0 to 2 are Front, 3 to 5 are Back.
// The tests address slots by these numbers. Front takes MagA and MagFree, Back takes MagB, Bare
// takes none. The kinds differ by "type": Twin is primary, TwinHand a hand gun, TwinOther neither,
// and Kit an item that survives a partial removal. A round of AmmoA has hit 5 and cost 2, one of
// AmmoB 1 and 1; the expected sums rest on these.
const char *const ArmedConfig = R"(
class CfgVehicles {
  class Crate { scope = 1; simulation = "thing"; AI_TYPE_KEYS; };
  class Gunned : Crate {
    class MGunClouds { interval = 0.02; };
    class GunClouds { interval = 0.1; };
    class GunFire { };
  };
};
class CfgAmmo {
  class AmmoA { simulation = "shotBullet"; hit = 5; cost = 2; };
  class AmmoB { simulation = "shotBullet"; hit = 1; cost = 1; };
  class AmmoFree { simulation = "shotBullet"; hit = 1; cost = 0; };
  class AmmoGuided { simulation = "shotMissile"; maxControlRange = 10; proxyShape = "data\guided"; };
  class AmmoGuidedBare : AmmoGuided { proxyShape = ""; };
  class AmmoShort : AmmoGuided { maxControlRange = 9; };
};
class CfgMagazines {
  class MagA { count = 30; ammo = "AmmoA"; };
  class MagB { count = 10; ammo = "AmmoB"; };
  class MagFree { count = 20; ammo = "AmmoFree"; };
  class MagBare { count = 5; ammo = ""; };
  class MagG1 { count = 4; ammo = "AmmoGuided"; };
  class MagG2 { count = 2; ammo = "AmmoGuided"; };
  class MagGBare { count = 3; ammo = "AmmoGuidedBare"; };
  class MagShort { count = 4; ammo = "AmmoShort"; };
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
  class Kit : Bare { type = 131072; };
};
)";

// A type without configuration for the test entities.
class ArmedType : public EntityAIType {
public:
  // The class is null by default. The emitter test passes a real one, under which
  // WeaponsState::Init then looks for the emitter classes.
  explicit ArmedType(const ParamEntryPtr &cls = ParamEntryPtr()) : EntityAIType(cls) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
  // Weapons and magazines have to be given before an entity is built from the type, because the
  // entity equips itself while it is constructed.
  void Give(WeaponType *weapon) { _weapons.Add(Ref<WeaponType>(weapon)); }
  void Give(MagazineType *magazine) { _magazines.Add(Ref<MagazineType>(magazine)); }
};

// An entity whose weapon holders are its own state and extra ones, walked
// in that order as a crewed vehicle walks its own weapons and its turrets.
class ArmedEntity : public EntityAIFull {
public:
  // The count includes the entity's own state, so the loop starts at 1: three holders make two
  // extra states.
  ArmedEntity(EntityAIType *type, int holders) : EntityAIFull(nullptr, type, CreateObjectId{}) {
    for (int i = 1; i < holders; ++i) extra.push_back(std::make_unique<WeaponsState>());
  }
  // Index 0 is the entity's own state and 1 the first extra one. The index has to lie below the
  // count given to the constructor, as nothing checks it here.
  WeaponsState &Holder(int index) { return index == 0 ? _weaponsState : *extra[size_t(index - 1)]; }
  // Both walks share one template, so plain and extended functors visit the holders in the same
  // order.
  bool ForEachTurret(ITurretFunc &func) const override { return Walk(func); }
  bool ForEachTurretEx(ITurretFuncEx &func) const override { return Walk(func); }
  void SelectHandGun(bool handGun) override { handGunCalls.push_back(handGun); }
  void OnWeaponsRemoved() override { ++weaponsRemoved; }
  int weaponsRemoved = 0;
  void GiveSupply() { _supply = std::make_unique<Supply>(this); }
  // The own state is the primary one, whatever extra holders exist. The cast is needed because the
  // method is const while the context wants a state it can change.
  bool FindPrimaryTurret(TurretContext &context) const override {
    context._weapons = const_cast<WeaponsState *>(&_weaponsState);
    return true;
  }
  // Keeps a reference, so a test can still inspect the action after the step that made it. Nothing
  // is performed.
  bool PerformAction(Action *action, AIBrain *unit) override {
    performed.Add(Ref<Action>(action));
    return true;
  }
  RefArray<Action> performed;
  // Records the slot and takes no round, so the magazine, its reload and its burst stay as the
  // test set them.
  bool Fire(const TurretContext &, int slot, Object *) override {
    fired.push_back(slot);
    return true;
  }
  std::vector<int> fired;

  // Held by pointer, so a state keeps its address while the vector grows; contexts and tests point
  // at the states directly.
  std::vector<std::unique_ptr<WeaponsState>> extra;
  std::vector<bool> handGunCalls;
  // Goes into the context of each holder; null means that nobody serves the weapons.
  Person *gunnerOfHolders = nullptr;

private:
  // Stops at the first holder for which the functor returns true and passes that on. False means
  // the walk reached the end, which is the normal result for functors that sum or compare over all
  // holders.
  template <class Func> bool Walk(Func &func) const {
    auto *self = const_cast<ArmedEntity *>(this);
    // One context serves the whole walk, and just its weapons pointer changes from holder to
    // holder.
    TurretContextEx context;
    context._gunner = gunnerOfHolders;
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
  // WeaponsState::Serialize takes the entity as well, which the archive's interface has no room
  // for; this class carries it along.
  LSError Serialize(ParamArchive &ar) override { return _state.Serialize(_entity, ar); }

private:
  WeaponsState &_state;
  EntityAIFull *_entity;
};

class WeaponsStateTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    // The global time outlives the test, so the old value is kept and put back in TearDown.
    previousTime = Glob().time;
    // A fixed time makes derived times predictable: a new state's last shot at 80000 is this value
    // less 120000. It has to be set before the first state is made.
    Glob().time = 200000;
    Use(ArmedConfig);
    type = new ArmedType();
  }
  void TearDown() override {
    Glob().time = previousTime;
    // The weapon and magazine banks are emptied before the config that their types were loaded
    // from.
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    ClearTypesAndConfig();
  }
  // Returns the bank's shared type. A test that changes a muzzle or mode changes it for each state
  // holding that weapon, until the bank is cleared or the test puts the value back.
  static Ref<WeaponType> Weapon(const char *name) { return WeaponTypes().New(name); }
  // A magazine of the type with rounds left.
  static Ref<Magazine> Mag(const char *name, int ammo) {
    // A new object on each call, so two magazines of one type stay distinct. The rounds are set
    // outright and may be fewer than the type's "count".
    Ref<Magazine> magazine = new Magazine(MagazineTypes().New(name));
    magazine->SetAmmo(ammo);
    return magazine;
  }
  // The state holds the weapon with the magazine attached to its first
  // muzzle.
  static Magazine *Arm(WeaponsState &state, const char *weapon, Ref<Magazine> magazine) {
    // Without an entity the state accepts a weapon that it already holds.
    state.AddWeapon(nullptr, Weapon(weapon));
    state.AddMagazine(nullptr, magazine);
    // Slot 0 belongs to the first weapon of the state, not necessarily to the one just added.
    // Called on a state that already has Twin, this attaches the magazine to Twin's Front.
    state.AttachMagazine(state.GetSlot(0)._muzzle, magazine);
    // The state keeps the magazine alive, so the plain pointer stays usable as long as the state
    // carries it.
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
  // The same value GetLastShotTime gives for an entity without holders.
  EXPECT_EQ(state._mGunFireTime.Ms(), -2147483647);
  // All three emitters start with the interval that a type without a class leaves in place.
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
    // Three modes to a muzzle: slot 4 gives 4 / 3 = 1, the muzzle Back, and 4 % 3 = 1, its mode
    // Burst.
    EXPECT_EQ(state.GetSlot(i)._muzzle.GetRef(), muzzles[i / 3].GetRef());
    EXPECT_EQ(state.GetSlot(i)._mode.GetRef(), muzzles[i / 3]->_modes[i % 3].GetRef());
    EXPECT_EQ(state.GetSlot(i)._magazine.GetRef(), nullptr);
  }
  Ref<Magazine> magazine = Mag("MagA", 30);
  state.AddMagazine(nullptr, magazine);
  // A value other than 0, so that the check at the end can show the attachment resetting it.
  state.GetSlot(1)._attachValue = 7;
  // Attaching goes by muzzle, not by slot: the three slots of Front get the same magazine and
  // those of Back stay empty.
  state.AttachMagazine(muzzles[0], magazine);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(state.GetSlot(i)._magazine.GetRef(), magazine.GetRef());
  for (int i = 3; i < 6; ++i) EXPECT_EQ(state.GetSlot(i)._magazine.GetRef(), nullptr);
  EXPECT_EQ(state.GetSlot(1)._attachValue, 0);
}

TEST_F(WeaponsStateTest, SelectWeapon) {
  // Each case starts with slot 2 selected and three rounds of a burst left; the later fields are
  // what has to remain or be called.
  struct Case {
    const char *weapon;
    int index;
    bool force;
    int selected;
    int burstLeft;
    std::vector<bool> handGunCalls;
    bool error;
  };
  // Slot 7 of six is reported and changes nothing. Choosing the selected slot again does nothing
  // unless forced. A real change ends the running burst, and so does deselecting with -1, which
  // makes no hand gun call. The hand gun hook gets true for the hand gun kind, false for the
  // primary kind, and is not called for TwinOther.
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
    // Set directly rather than through SelectWeapon, which would already have called the hand gun
    // hook.
    state._currentWeapon = 2;
    magazine->_burstLeft = 3;
    lines.lines.clear();
    state.SelectWeapon(entity, c.index, c.force);
    EXPECT_EQ(state.GetCurrentWeapon(), c.selected);
    // The burst belongs to the magazine of the slot being left. With slot 4 chosen that is still
    // Front's magazine, although Back is selected by then.
    EXPECT_EQ(magazine->_burstLeft, c.burstLeft);
    EXPECT_EQ(entity->handGunCalls, c.handGunCalls);
    EXPECT_EQ(lines.Has("Lib/weapons(0) : Wrong weapon selection"), c.error) << testing::PrintToString(lines.lines);
  }
}

TEST_F(WeaponsStateTest, LookupsAnswerNullForBadSlots) {
  WeaponsState state;
  Arm(state, "Twin", Mag("MagA", 30));
  // A magazine whose type is null, to be told apart from a slot that has no magazine at all.
  Ref<Magazine> bare = new Magazine(nullptr);
  state.AddMagazine(nullptr, bare);
  state.AttachMagazine(state.GetSlot(3)._muzzle, bare);
  EXPECT_EQ(state.GetAmmoType(0), MagazineTypes().New("MagA")->GetAmmo());
  EXPECT_NE(state.GetAmmoType(0), nullptr);
  // Two indexes outside the six slots, and slot 3, whose magazine has no type: each has to give
  // null rather than be followed.
  for (int index : {-1, 6, 3}) EXPECT_EQ(state.GetAmmoType(index), nullptr) << index;
  // A slot without a magazine.
  state.AttachMagazine(state.GetSlot(0)._muzzle, nullptr);
  EXPECT_EQ(state.GetAmmoType(0), nullptr);
  EXPECT_EQ(state.GetWeaponMode(5), state.GetSlot(5)._mode.GetRef());
  EXPECT_EQ(state.GetWeaponMode(6), nullptr);
  EXPECT_EQ(state.GetWeaponMode(-1), nullptr);
  // An index outside the slots becomes -1, the value for no selection; one inside comes back
  // unchanged.
  EXPECT_EQ(state.CheckWeaponIndex(6), -1);
  EXPECT_EQ(state.CheckWeaponIndex(-2), -1);
  EXPECT_EQ(state.CheckWeaponIndex(5), 5);
}

TEST_F(WeaponsStateTest, SumsRunOverEveryHolder) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 2);
  Arm(entity->Holder(0), "Twin", Mag("MagA", 10));
  // The second holder has a magazine but no weapon, so the sums count what is carried and not just
  // what is loaded.
  entity->Holder(1).AddMagazine(nullptr, Mag("MagB", 10));
  // Hit: 10 x 5 + 10 x 1 = 60, and with full magazines 30 x 5 + 10 x 1 = 160. Cost: 10 x 2 + 10 x
  // 1 = 30, and full 30 x 2 + 10 x 1 = 70.
  EXPECT_FLOAT_EQ(entity->GetAmmoHit(), 60);
  EXPECT_FLOAT_EQ(entity->GetMaxAmmoHit(), 160);
  EXPECT_FLOAT_EQ(entity->GetAmmoCost(), 30);
  EXPECT_FLOAT_EQ(entity->GetMaxAmmoCost(), 70);
  EXPECT_TRUE(entity->HasAmmoHit(50));
  // The bound is inclusive: exactly 60 is enough, 61 is not.
  EXPECT_TRUE(entity->HasAmmoHit(60));
  EXPECT_FALSE(entity->HasAmmoHit(61));
  // The missing share of the hit sum, 1 - 60 / 160 = 0.625. The cost sums would give about 0.571.
  EXPECT_FLOAT_EQ(entity->NeedsRearm(), 0.625f);
  EXPECT_TRUE(entity->HasWeapons());
  EXPECT_TRUE(entity->IsCombatUnit());

  // The dead flag is off, so the full damage alone makes the entity count as destroyed.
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
  // The weapon is in the second holder, so the question has to get past an empty first one.
  empty->Holder(1).AddWeapon(nullptr, Weapon("Twin"));
  EXPECT_TRUE(empty->IsCombatUnit()) << "a muzzle accepts a magazine type, none held";
  EXPECT_FALSE(empty->HasWeapons());
  // With nothing carried the full sum is 0; the answer is 0 and not a division by it.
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
  // A round of MagA costs 2. An amount of 15 buys 7 rounds and leaves 1; 1.5 buys none; a negative
  // amount comes back untouched and removes no rounds; 100 stops at the full 30 rounds after
  // spending 40 and leaves 60.
  const Case cases[] = {{15, 17, 1}, {1.5f, 10, 1.5f}, {-10, 10, -10}, {100, 30, 60}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.amount);
    // A new entity for each case, because an entity keeps its remainder for the next call.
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
  // 1.5 kept from the last call plus 1.5 makes 3: one round for 2, and 1 is left.
  EXPECT_FLOAT_EQ(entity->Rearm(1.5f), 1.0f);
  EXPECT_EQ(magazine->GetAmmo(), 11);

  Ref<Magazine> free = Mag("MagFree", 3);
  entity->Holder(0).AddMagazine(nullptr, free);
  // Even an amount of 0 fills MagFree from 3 to 20, while the remainder of 1 is too little for
  // another round of MagA.
  entity->Rearm(0);
  EXPECT_EQ(free->GetAmmo(), 20) << "ammunition that costs nothing is filled completely";
}

TEST_F(WeaponsStateTest, SearchesOverHoldersAndCargo) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 3);
  // The empty one comes first, to show that it is neither chosen nor counted.
  Ref<Magazine> empty = Mag("MagB", 0);
  Ref<Magazine> first = Mag("MagB", 5);
  Ref<Magazine> second = Mag("MagB", 5);
  entity->Holder(0).AddMagazine(nullptr, empty);
  entity->Holder(1).AddMagazine(nullptr, first);
  entity->Holder(2).AddMagazine(nullptr, second);
  Magazine *found = nullptr;
  int count = 0;
  WeaponsState *holder = nullptr;
  // The functor writes its results through these pointers while it walks.
  FindMagazineByTypeFunc byType(&found, &count, MagazineTypes().New("MagB"), &holder);
  // False, because the search has to see each holder before it knows the fullest magazine and the
  // count.
  EXPECT_FALSE(entity->ForEachTurret(byType));
  EXPECT_EQ(found, first.GetRef()) << "the first of equal ones, across holders";
  EXPECT_EQ(holder, &entity->Holder(1));
  EXPECT_EQ(count, 2);

  // Weapons: the states count when the cargo lacks the weapon.
  Ref<WeaponType> twin = Weapon("Twin");
  entity->Holder(0).AddWeapon(nullptr, twin);
  entity->Holder(2).AddWeapon(nullptr, twin);
  // Added twice to the same holder, which works as no entity is given. With the one in the first
  // holder that makes three.
  entity->Holder(2).AddWeapon(nullptr, twin);
  // A value that no count can have, so it shows that the call writes its result.
  int weapons = -5;
  EXPECT_TRUE(entity->FindWeapon(twin, &weapons));
  EXPECT_EQ(weapons, 3);
  // The count is optional.
  EXPECT_TRUE(entity->FindWeapon(twin));
  EXPECT_FALSE(entity->FindWeapon(Weapon("Bare"), &weapons));
  // A failed search still writes the count, as 0.
  EXPECT_EQ(weapons, 0);
  WeaponsState *withWeapon = nullptr;
  FindWeaponsFunc findState(twin, &withWeapon);
  // This search stops at its first match and so returns true, with the holder nearest the start of
  // the walk.
  EXPECT_TRUE(entity->ForEachTurret(findState));
  EXPECT_EQ(withWeapon, &entity->Holder(0));

  // The cargo answers first and the states are not counted.
  // (Forced: the type has no room of its own.)
  entity->GiveSupply();
  entity->GetSupply()->AddWeaponCargo(twin, 2, true);
  EXPECT_TRUE(entity->FindWeapon(twin, &weapons));
  // Two from the cargo, not five: once the cargo has the weapon, the three in the holders are left
  // out.
  EXPECT_EQ(weapons, 2);

  // Magazines by identity: the cargo's first.
  first->_creator = 4;
  first->_id = 9;
  EXPECT_EQ(entity->FindMagazine(4, 9), first.GetRef());
  EXPECT_TRUE(entity->HasMagazine(second));
  entity->GetSupply()->AddMagazineCargo(MagazineTypes().New("MagA"), 1, true);
  Magazine *cargo = entity->GetSupply()->GetMagazineCargo()[0];
  // A magazine added to the cargo by type arrives with its full 30 rounds.
  EXPECT_EQ(cargo->GetAmmo(), 30);
  // Gives the cargo's magazine the identity of the carried one, so that both match and the order
  // of the search decides.
  cargo->_creator = 4;
  cargo->_id = 9;
  EXPECT_EQ(entity->FindMagazine(4, 9), cargo);
  EXPECT_TRUE(entity->HasMagazine(cargo));
  EXPECT_EQ(entity->FindMagazine(4, 10), nullptr);
  entity->RemoveMagazineCargo(cargo);
  entity->RemoveWeaponCargo(twin);
  EXPECT_EQ(entity->GetSupply()->GetMagazineCargo().Size(), 0);
  // Removing a weapon takes one of the two copies.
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
  // Without a supply the added weapon went nowhere, and the search finds nothing.
  EXPECT_FALSE(entity->FindWeapon(twin, &count)) << "no supply, no cargo";
  EXPECT_EQ(entity->FindMagazine(0, 0), nullptr);
  EXPECT_FALSE(entity->HasMagazine(nullptr));
}

TEST_F(WeaponsStateTest, TheLargestRangeOfAllModes) {
  RefArray<WeaponType> weapons;
  EXPECT_EQ(GetMaxWeaponRange(weapons), 0.0f);
  weapons.Add(Weapon("Bare"));
  weapons.Add(Weapon("Twin"));
  // The longest mode is Burst of Front with 400; it is neither the first nor the last of its
  // muzzle.
  EXPECT_EQ(GetMaxWeaponRange(weapons), 400.0f);
}

TEST_F(WeaponsStateTest, TheWeaponStepEndsFireVisibilityAndSwitchesThePilotLight) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  entity->SetFireVisibility(0.8f, 0.6f, 0.5f);
  // The step of 0.6 is longer than the 0.5 that the fire stays noticeable, so visibility and
  // audibility drop to 0. The time goes to FLT_MAX, which stands for nothing running.
  entity->SimulateWeapons(0.6f, false);
  EXPECT_EQ(entity->GetFireVisibilityTime(), FLT_MAX);
  EXPECT_EQ(entity->GetFireVisibility(), 0.0f);
  EXPECT_EQ(entity->GetFireAudibility(), 0.0f);
  entity->SetFireVisibility(0.8f, 0.6f, 0.5f);
  entity->SimulateWeapons(0.25f, false);
  EXPECT_FLOAT_EQ(entity->GetFireVisibilityTime(), 0.25f);
  // Visibility holds its full value until its time is up; it does not fade along with the
  // remaining 0.25.
  EXPECT_EQ(entity->GetFireVisibility(), 0.8f);

  // The commander is a unit with a person: a brain without one controls
  // nothing.
  Ref<ArmedEntity> commanderPerson = new ArmedEntity(type, 1);
  Ref<AIBrain> commander = new AIBrain();
  commander->SetPerson(commanderPerson);
  entity->SetCrewBrains(commander, nullptr, nullptr);
  // The light answers to the key just for the vehicle that the camera is on, as the last case
  // below shows.
  world.world.SetCameraOnObject(entity);
  const bool before = entity->IsLightOn();
  // Queues one press. The first step takes it, so the second step leaves the light alone.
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
    // Each pass sets all three conditions, so nothing remains from the case before and exactly one
    // of them holds the key back.
    world.world.SetInputBlockingDisplay(c.blocked);
    commander->SetInCargo(c.cargo);
    Ref<ArmedEntity> other = new ArmedEntity(type, 1);
    world.world.SetCameraOnObject(c.otherCamera ? other.GetRef() : entity.GetRef());
    const bool light = entity->IsLightOn();
    GInput().FeedActionPress(UAHeadlights);
    entity->SimulateWeapons(0.1f, false);
    // A press the step left unread would flip the light in a later case, so the next line reads it
    // off.
    EXPECT_EQ(entity->IsLightOn(), light);
    (void)GInput().GetActionToDo(UAHeadlights);
  }
  world.world.SetInputBlockingDisplay(false);
  // The camera lets go of the entity before the test's references to it end.
  world.world.SetCameraOnObject(nullptr);
}

TEST_F(WeaponsStateTest, UnloadingSoundsEmptiesEveryHolder) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 2);
  // The second holder is filled, to show that unloading goes beyond the entity's own state.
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
  // The person has a single holder, and the sum is that holder's 10 rounds x 5. The result is
  // false because a summing functor does not stop the walk.
  EXPECT_FALSE(person->ForEachTurret(hit));
  EXPECT_FLOAT_EQ(sum, 50);
  TurretContext context;
  EXPECT_FALSE(person->FindTurretByGunner(nullptr, context));
  // A person finds itself as its own gunner; the turret pointers are null since the weapons are
  // its own state's.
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
    // Slots 0 to 5 are Twin's and slot 6 is Bare's. The three slot numbers set below differ from
    // each other and from the -1 of a new state, so a field that is not transferred, or is mixed
    // up with another, shows.
    Arm(state, "Twin", Mag("MagA", 12));
    state.AddWeapon(nullptr, Weapon("Bare"));
    state.AddMagazine(nullptr, Mag("MagB", 7));
    // Index 1 is MagB: Arm has already put MagA at index 0.
    state.AttachMagazine(state.GetSlot(3)._muzzle, state._magazines[1]);
    state._currentWeapon = 4;
    state._fire._weapon = 2;
    state._forceFireWeapon = 1;
    state._mGunFirePhase = 3;
  }
  // The version decides what the state writes. The tests use 30 for a complete save, 6 for an old
  // one and 0x10000 for a shorter status.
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
  // Counted before loading but after the saved state was filled, so its own uses are part of the
  // base and the loaded state has to add exactly one for each weapon.
  const int twinUsers = Weapon("Twin")->GetShapeUsers(), bareUsers = Weapon("Bare")->GetShapeUsers();
  ASSERT_EQ(Load(text, loaded, entity), LSOK) << text;
  ASSERT_EQ(loaded._weapons.Size(), 2);
  EXPECT_EQ(loaded._weapons[0].GetRef(), Weapon("Twin").GetRef());
  EXPECT_EQ(loaded._weapons[1].GetRef(), Weapon("Bare").GetRef());
  // Each loaded weapon keeps its model in use, as an added one does.
  EXPECT_EQ(Weapon("Twin")->GetShapeUsers(), twinUsers + 1);
  EXPECT_EQ(Weapon("Bare")->GetShapeUsers(), bareUsers + 1);
  ASSERT_EQ(loaded._magazines.Size(), 2);
  EXPECT_EQ(loaded._magazines[0]->GetAmmo(), 12);
  EXPECT_EQ(loaded._magazines[1]->GetType(), MagazineTypes().New("MagB").GetRef());
  ASSERT_EQ(loaded.CountSlots(), 7);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    // The expected magazines are the loaded state's own objects, not those of the saved one. Slots
    // of one muzzle have to share one object again, and Bare's slot 6 stays empty.
    const Magazine *expected = i < 3 ? loaded._magazines[0].GetRef() : i < 6 ? loaded._magazines[1].GetRef() : nullptr;
    EXPECT_EQ(loaded.GetSlot(i)._magazine.GetRef(), expected);
  }
  EXPECT_EQ(loaded.GetCurrentWeapon(), 4);
  EXPECT_EQ(loaded._fire._weapon, 2);
  EXPECT_EQ(loaded._forceFireWeapon, 1);
  EXPECT_EQ(loaded._mGunFirePhase, 3);
  // The emitters are written along with the state, each as a class of its own.
  EXPECT_NE(text.find("class gunFire"), std::string::npos) << text;
}

TEST_F(WeaponsStateSaveTest, VersionsDecideWhatIsTransferred) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  WeaponsState saved;
  Fill(saved);
  // This version leaves out the fire mode, the forced slot and the selection, yet keeps the slots'
  // magazines.
  const std::string status = Save(saved, entity, 0x10000);
  EXPECT_EQ(status.find("fireMode"), std::string::npos) << status;
  EXPECT_EQ(status.find("forceFireWeapon"), std::string::npos);
  EXPECT_EQ(status.find("currentWeapon"), std::string::npos);
  EXPECT_NE(status.find("magazineSlots"), std::string::npos);
  // Without "currentWeapon" the first slot is selected.
  WeaponsState fromStatus;
  ASSERT_EQ(Load(status, fromStatus, entity), LSOK);
  EXPECT_EQ(fromStatus.GetCurrentWeapon(), 0);
  // Nothing in the text gives the prepared fire a weapon, so it keeps the -1 of a new state
  // although the saved one had 2.
  EXPECT_EQ(fromStatus._fire._weapon, -1);

  // Version 6 carries the fire mode but neither weapons, magazine slots nor selection.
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
  // Replaces the whole assignment up to its semicolon. By position: slot 0 gets magazine 1 (MagB,
  // refused by Front), slot 1 gets 5 of two, slot 2 gets 0 (MagA), slot 3 gets 1 (MagB), and slots
  // 4 and 5 get none. The last three numbers have no slot and are passed over.
  text.replace(at, text.find(';', at) - at, "magazineSlots[]={1,5,0,1,-1,-1,0,1,0}");
  WeaponsState loaded;
  lines.lines.clear();
  ASSERT_EQ(Load(text, loaded, entity), LSOK) << text;
  ASSERT_EQ(loaded.CountSlots(), 6);
  EXPECT_EQ(loaded.GetSlot(0)._magazine.GetRef(), nullptr);
  EXPECT_EQ(loaded.GetSlot(1)._magazine.GetRef(), nullptr);
  // Loading fills slot by slot, unlike attaching by muzzle: slot 2 has its magazine while slots 0
  // and 1 of the same muzzle are empty.
  EXPECT_EQ(loaded.GetSlot(2)._magazine.GetRef(), loaded._magazines[0].GetRef());
  EXPECT_EQ(loaded.GetSlot(3)._magazine.GetRef(), loaded._magazines[1].GetRef());
  EXPECT_EQ(loaded.GetSlot(4)._magazine.GetRef(), nullptr);
  EXPECT_TRUE(lines.Has("Cannot use magazine MagB in muzzle Front")) << testing::PrintToString(lines.lines);
  // The saved state had nothing selected, yet the loaded one stands at its first slot.
  EXPECT_EQ(loaded.GetCurrentWeapon(), 0);
}

// ---- magazines and reloading ----

class WeaponsReloadTest : public WeaponsStateTest {
protected:
  // Twin with its front muzzle's reload time and the mode reload times
  // set as the tests need them.
  static Ref<WeaponType> ReloadTwin() {
    Ref<WeaponType> twin = Weapon("Twin");
    // Changes the bank's shared type. With a time above 0 a reload takes time instead of being
    // finished at once.
    twin->GetMuzzles()[0]->_magazineReloadTime = 2;
    return twin;
  }
};

TEST_F(WeaponsReloadTest, AFullInitLoadsTheTypesMagazinesAndReloadsAtOnce) {
  Ref<ArmedType> armed = new ArmedType();
  // The type has to be complete before the entity below is built, because construction does the
  // full Init.
  armed->Give(Weapon("Twin"));
  armed->Give(MagazineTypes().New("MagA"));
  armed->Give(MagazineTypes().New("MagA"));
  // The seed is set twice. The first run reads the two numbers that the entity will draw, the
  // second lets it draw them. Another draw between seeding and construction would shift the
  // expected durations.
  GRandGen = RandomGenerator(0, 42);
  const float first = GRandGen.NextFloat(), second = GRandGen.NextFloat();
  GRandGen = RandomGenerator(0, 42);
  Ref<ArmedEntity> entity = new ArmedEntity(armed, 1);
  const WeaponsState &state = entity->Holder(0);
  ASSERT_EQ(state._magazines.Size(), 2);
  EXPECT_EQ(state._magazines[0]->GetAmmo(), 30);
  // Each magazine draws once, in the order given, and gets a duration between 0.8 and 1.
  EXPECT_FLOAT_EQ(state._magazines[0]->_reloadDuration, 0.8f + 0.2f * first);
  EXPECT_FLOAT_EQ(state._magazines[1]->_reloadDuration, 0.8f + 0.2f * second);
  // The second magazine is just carried, so its reload stays at the 1 of a new one. The first was
  // loaded into Front at once and is down to 0.
  EXPECT_EQ(state._magazines[1]->_reload, 1.0f);
  ASSERT_EQ(state.CountSlots(), 6);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(state.GetSlot(i)._magazine.GetRef(), state._magazines[0].GetRef());
  // Back takes MagB alone, and the type has none.
  for (int i = 3; i < 6; ++i) EXPECT_EQ(state.GetSlot(i)._magazine.GetRef(), nullptr);
  EXPECT_EQ(state._magazines[0]->_reload, 0.0f) << "the immediate automatic reload";
}

TEST_F(WeaponsReloadTest, TheEmittersComeFromTheClassesOfTheTypesClass) {
  const ParamEntryPtr cls = Pars() >> "CfgVehicles" >> "Gunned";
  Ref<ArmedType> gunned = new ArmedType(cls);
  gunned->Give(MagazineTypes().New("MagA"));
  WeaponsState state;
  // The last argument is the switch for a full init; with false the type's MagA is not handed out.
  state.Init(gunned, nullptr, false);
  EXPECT_EQ(state._magazines.Size(), 0) << "not full: only the emitters";
  struct Case {
    const WeaponCloudsSource *source;
    const char *name;
    float interval;
  };
  // GunFire exists but has no "interval" key, and the missing key reads as 0. This differs from a
  // class that does not exist at all, where the default interval stays.
  const Case cases[] = {{&state._mGunClouds, "MGunClouds", 0.02f},
                        {&state._gunClouds, "GunClouds", 0.1f},
                        // An empty class: a key read directly reads as 0.
                        {&state._gunFire, "GunFire", 0.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.source->GetCloudletType(), nullptr);
    // The cloudlet type is built on the emitter's own class below the type's class.
    EXPECT_EQ(c.source->GetCloudletType()->GetClass(), (cls >> c.name)->GetClassInterface());
    EXPECT_FLOAT_EQ(c.source->GetInterval(), c.interval);
  }

  // A class without them gives emitters of the defaults; a type without a
  // class loads nothing.
  WeaponsState plain;
  // Crate is a real class without the three emitter classes. The cloudlet types exist all the
  // same, with no class behind them.
  plain.Init(Ref<ArmedType>(new ArmedType(Pars() >> "CfgVehicles" >> "Crate")), nullptr, false);
  ASSERT_NE(plain._gunClouds.GetCloudletType(), nullptr);
  EXPECT_EQ(plain._gunClouds.GetCloudletType()->GetClass(), nullptr);
  EXPECT_FLOAT_EQ(plain._gunClouds.GetInterval(), WeaponsState::EmitterInterval);
  WeaponsState bare;
  bare.Init(type, nullptr, false);
  ASSERT_NE(bare._gunFire.GetCloudletType(), nullptr) << "the type of an empty table, from the constructor";
  EXPECT_EQ(bare._gunFire.GetCloudletType()->GetClass(), nullptr);
  EXPECT_FLOAT_EQ(bare._gunFire.GetInterval(), WeaponsState::EmitterInterval);
}

TEST_F(WeaponsReloadTest, AddingAndRemovingWeaponsAndMagazines) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  WeaponsState &state = entity->Holder(0);
  EXPECT_EQ(state.AddWeapon(entity, Weapon("Twin")), 0);
  // A living entity refuses a weapon it already holds: the result is -1 and a line is reported.
  EXPECT_EQ(state.AddWeapon(entity, Weapon("Twin")), -1);
  EXPECT_TRUE(lines.Has("Duplicate weapon Twin detected for")) << testing::PrintToString(lines.lines);
  entity->SetDead(true);
  // The second copy brings slots 6 to 11.
  EXPECT_EQ(state.AddWeapon(entity, Weapon("Twin")), 1) << "a dead entity adds it";
  entity->SetDead(false);

  // An added magazine is tried in the first slot whose muzzle takes it.
  Weapon("Twin")->GetMuzzles()[1]->_autoReload = true;
  Weapon("Twin")->GetMuzzles()[1]->_magazineReloadTime = 2;
  Ref<Magazine> b = Mag("MagB", 10);
  // The last argument offers the new magazine to the muzzles. Front comes first but cannot take
  // MagB, so slot 3 is the first that fits.
  state.AddMagazine(entity, b, true);
  EXPECT_EQ(state.GetSlot(3)._magazine.GetRef(), b.GetRef());
  EXPECT_GT(b->_reloadMagazine, 0.0f) << "a timed reload";
  // Both copies of Twin share the bank's muzzle objects. Attaching goes by muzzle, so slot 6 + 3 =
  // 9 gets the magazine too.
  EXPECT_EQ(state.GetSlot(9)._magazine.GetRef(), b.GetRef()) << "the same muzzle of the second copy";
  Weapon("Twin")->GetMuzzles()[1]->_autoReload = false;

  // Removing a carried magazine also takes it out of each slot that holds it.
  state.RemoveMagazine(entity, b);
  EXPECT_EQ(state._magazines.Size(), 0);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(state.GetSlot(i)._magazine.GetRef(), nullptr);

  state.AddWeapon(entity, Weapon("Kit"));
  state._fire._weapon = 3;
  state._forceFireWeapon = 2;
  // False spares items: Kit stays carried, yet no slot is left. The prepared and the forced fire
  // are slot numbers and go back to -1, or they would point at slots that no longer exist.
  state.RemoveAllWeapons(entity, false);
  ASSERT_EQ(state._weapons.Size(), 1);
  EXPECT_EQ(state._weapons[0].GetRef(), Weapon("Kit").GetRef());
  EXPECT_EQ(state.CountSlots(), 0);
  EXPECT_EQ(state._fire._weapon, -1);
  EXPECT_EQ(state._forceFireWeapon, -1);
}

TEST_F(WeaponsReloadTest, ACarriedWeaponKeepsItsModelInUse) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  Ref<WeaponType> twin = Weapon("Twin"), kit = Weapon("Kit");
  const int twinBefore = twin->GetShapeUsers(), kitBefore = kit->GetShapeUsers();
  // Counted against the start, so uses taken elsewhere do not matter.
  auto users = [&] { return std::pair(twin->GetShapeUsers() - twinBefore, kit->GetShapeUsers() - kitBefore); };
  {
    // The block ends the state's life before the last check, which looks at what its destructor
    // gives back.
    WeaponsState state;
    state.AddWeapon(entity, twin);
    state.AddWeapon(entity, kit);
    EXPECT_EQ(users(), std::pair(1, 1));
    EXPECT_EQ(state.AddWeapon(entity, twin), -1);
    // The use is taken just for a weapon that is really added; a refused one must not raise the
    // count, or the model would stay loaded.
    EXPECT_EQ(users(), std::pair(1, 1)) << "a duplicate takes nothing";
    state.RemoveWeapon(entity, twin, false);
    EXPECT_EQ(users(), std::pair(0, 1));
    state.AddWeapon(entity, twin);
    state.RemoveAllWeapons(entity, false);
    EXPECT_EQ(users(), std::pair(0, 1)) << "the kit is an item and stays";
    // Rebuilding the slots works from the carried weapons and neither takes nor gives back a use.
    state.RebuildSlots();
    EXPECT_EQ(users(), std::pair(0, 1));
    state.RemoveAllWeapons(entity, true);
    EXPECT_EQ(users(), std::pair(0, 0));
    state.AddWeapon(entity, twin);
    state.Clear();
    EXPECT_EQ(users(), std::pair(0, 0));
    state.AddWeapon(nullptr, twin);
    state.AddWeapon(nullptr, twin);
    // Two entries of one weapon hold two uses, so each removal can give back its own.
    EXPECT_EQ(users(), std::pair(2, 0)) << "a state without an entity may hold it twice";
  }
  EXPECT_EQ(users(), std::pair(0, 0)) << "the destroyed state lets its weapons go";
}

TEST_F(WeaponsReloadTest, ChoosingAMagazineNeverTakesAnEmptyOne) {
  WeaponsState state;
  // Made by hand with both magazine types in its list, which no weapon of the config has.
  Ref<MuzzleType> muzzle = new MuzzleType();
  muzzle->_magazines.Add(MagazineTypes().New("MagA"));
  muzzle->_magazines.Add(MagazineTypes().New("MagB"));
  state.AddMagazine(nullptr, Mag("MagA", 0));
  state.AddMagazine(nullptr, Mag("MagB", 5));
  state.AddMagazine(nullptr, Mag("MagB", 5));
  // MagA is preferred, but the single one carried is empty. The search goes on to MagB and takes
  // index 1, the first of two equal ones.
  EXPECT_EQ(state.FindMagazineForMuzzle(muzzle, MagazineTypes().New("MagA")), 1);
  EXPECT_EQ(state.FindMagazineForMuzzle(muzzle, nullptr), 1);
  // The number is a bound that a magazine has to exceed: 5 rounds do not beat 5, but they do beat
  // 4.
  EXPECT_EQ(state.FindFullestMagazine(MagazineTypes().New("MagB"), 5), -1);
  EXPECT_EQ(state.FindFullestMagazine(MagazineTypes().New("MagB"), 4), 1);
}

TEST_F(WeaponsReloadTest, LoadingAMagazine) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  WeaponsState &state = entity->Holder(0);
  state.AddWeapon(entity, ReloadTwin());
  // The empty old magazine lies before the new one: dropping it moves the
  // new one's index down.
  Ref<Magazine> old = Mag("MagA", 0);
  Ref<Magazine> fresh = Mag("MagA", 30);
  state.AddMagazine(entity, old);
  state.AddMagazine(entity, fresh);
  state.AttachMagazine(state.GetSlot(0)._muzzle, old);
  lines.lines.clear();
  // Slot 1 stands for its whole muzzle, so slots 0 to 2 all change to the magazine at index 1.
  ASSERT_TRUE(entity->ReloadMagazine(state, 1, 1, false));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(state.GetSlot(i)._magazine.GetRef(), fresh.GetRef());
  // The empty magazine is dropped, and the new one moves from index 1 to 0.
  ASSERT_EQ(state._magazines.Size(), 1);
  EXPECT_EQ(state._magazines[0].GetRef(), fresh.GetRef());
  // Between four and six times the muzzle's reload time of 2.
  EXPECT_GE(fresh->_reloadMagazine, 8.0f);
  EXPECT_LE(fresh->_reloadMagazine, 12.0f);
  // The total keeps the starting value, so the remaining time can be compared with it later.
  EXPECT_EQ(fresh->_reloadMagazineTotal, fresh->_reloadMagazine);
  EXPECT_EQ(fresh->_reload, 1.0f);
  EXPECT_GE(fresh->_reloadDuration, 1.8f * 0.9f - 1e-5f) << "(5 - 1) x 0.25 + 1 = 2 times 0.9..1.1";
  EXPECT_LE(fresh->_reloadDuration, 2.2f + 1e-5f);
  EXPECT_TRUE(lines.Has("ReloadMagazine ")) << testing::PrintToString(lines.lines);

  // A partly used old magazine stays carried; a refused one changes nothing.
  Ref<Magazine> other = Mag("MagA", 30);
  state.AddMagazine(entity, other);
  fresh->SetAmmo(10);
  // ReloadSlot picks the magazine itself: the one with 30 rounds replaces the one with 10.
  ASSERT_TRUE(entity->ReloadSlot(state, 0, true));
  EXPECT_EQ(state.GetSlot(0)._magazine.GetRef(), other.GetRef());
  EXPECT_EQ(other->_reload, 0.0f) << "an immediate reload fires at once";
  // Still carried at its old place, because it has rounds left.
  EXPECT_EQ(state.FindMagazineIndex(fresh), 0);
  Ref<Magazine> wrong = Mag("MagB", 10);
  state.AddMagazine(entity, wrong);
  lines.lines.clear();
  EXPECT_FALSE(entity->ReloadMagazine(state, 0, state.FindMagazineIndex(wrong), false));
  EXPECT_TRUE(lines.Has("Cannot use magazine MagB in muzzle Front"));
  EXPECT_EQ(state.GetSlot(0)._magazine.GetRef(), other.GetRef());
  // There is no magazine 99 and no slot 6 of six; both calls answer false instead of reaching past
  // the lists.
  EXPECT_FALSE(entity->ReloadMagazine(state, 0, 99, false));
  EXPECT_FALSE(entity->ReloadMagazine(state, 6, 0, false));
}

TEST_F(WeaponsReloadTest, AutomaticReloadSparesThePlayersManualMuzzles) {
  struct Case {
    bool autoReload, player;
    bool loaded;
  };
  // Just the first case stays unloaded: the player's own vehicle with a muzzle that does not
  // reload by itself. The flag alone or another crew is enough for loading.
  const Case cases[] = {{false, true, false}, {true, true, true}, {false, false, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.autoReload << " " << c.player);
    Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
    Ref<AIBrain> brain = new AIBrain();
    entity->SetCrewBrains(brain, nullptr, nullptr);
    Ref<Person> player = new Person(nullptr, type, CreateObjectId{});
    // A real player exists in each case. What differs is whether the entity's crew brain is that
    // player's.
    player->SetBrain(c.player ? brain.GetRef() : nullptr);
    world.world.SetRealPlayer(player);
    WeaponsState &state = entity->Holder(0);
    state.AddWeapon(entity, Weapon("Twin"));
    Weapon("Twin")->GetMuzzles()[0]->_autoReload = c.autoReload;
    state.AddMagazine(entity, Mag("MagA", 30));
    // The result is the slot that was loaded, or -1 when nothing was done.
    EXPECT_EQ(entity->AutoReload(state, false), c.loaded ? 0 : -1);
    EXPECT_EQ(state.GetSlot(0)._magazine.GetRef() != nullptr, c.loaded);
    // The muzzle is the bank's shared one, so the flag is put back before the next case.
    Weapon("Twin")->GetMuzzles()[0]->_autoReload = false;
    // The world lets go of the player before this pass of the loop ends and its reference goes.
    world.world.SetRealPlayer(nullptr);
  }
  // With force a loaded muzzle is ready at once.
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  WeaponsState &state = entity->Holder(0);
  Magazine *loaded = Arm(state, "Twin", Mag("MagA", 30));
  loaded->_reload = 0.7f;
  entity->AutoReload(state, true);
  EXPECT_EQ(loaded->_reload, 0.0f);
}

TEST_F(WeaponsReloadTest, WeaponChoiceByKindAndPrimaryLevel) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  WeaponsState &state = entity->Holder(0);
  Arm(state, "TwinHand", Mag("MagA", 30));  // slots 0..5, kind hand gun
  state.AddWeapon(entity, Weapon("Twin"));   // slots 6..11, kind primary
  state.AddMagazine(entity, Mag("MagA", 30));
  // Slot 6 is the Front of Twin; each of the two Front muzzles gets its own MagA.
  state.AttachMagazine(state.GetSlot(6)._muzzle, state._magazines[1]);
  for (const char *name : {"Twin", "TwinHand"})
    for (const Ref<MuzzleType> &muzzle : Weapon(name)->GetMuzzles()) {
      // The config sets neither value, so level and visibility are given here. That leaves kind
      // and ammunition as the difference between the slots.
      muzzle->_primary = 1;
      for (const Ref<WeaponModeType> &mode : muzzle->_modes) mode->_showToPlayer = true;
    }
  // Both front muzzles hold rounds; the back ones hold none and carry none.
  EXPECT_EQ(state.FirstWeapon(entity), 6) << "the primary kind first";
  EXPECT_EQ(state.NextWeapon(entity, 6), 7);
  EXPECT_EQ(state.NextWeapon(entity, 8), 6) << "the back muzzle is out of ammunition; wraps past the hand gun";
  // Backwards from 6 come the hand gun's slots, then the empty 11 to 9 of Twin's Back, and 8 is
  // the first that may be used.
  EXPECT_EQ(state.PrevWeapon(entity, 6), 8);
  // The magazines are still carried, but no slot holds one. That is enough to leave no slot to
  // choose.
  for (int i = 0; i < state.CountSlots(); ++i) state.GetSlot(i)._magazine = nullptr;
  EXPECT_EQ(state.FirstWeapon(entity), -1);
  EXPECT_EQ(state.NextWeapon(entity, 0), -1) << "no usable slot";
}

TEST_F(WeaponsReloadTest, NextWeaponFromASlotBelowTheBestLevelStartsOver) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  WeaponsState &state = entity->Holder(0);
  // Twin: front (slots 0..2) level 1, back (3..5) level 0 with rounds;
  // TwinOther (6..11, neither kind): front level 1.
  Arm(state, "Twin", Mag("MagA", 30));
  Ref<Magazine> back = Mag("MagB", 10);
  state.AddMagazine(entity, back);
  state.AttachMagazine(state.GetSlot(3)._muzzle, back);
  state.AddWeapon(entity, Weapon("TwinOther"));
  Ref<Magazine> other = Mag("MagA", 30);
  state.AddMagazine(entity, other);
  state.AttachMagazine(state.GetSlot(6)._muzzle, other);
  for (const char *name : {"Twin", "TwinOther"})
    for (const Ref<MuzzleType> &muzzle : Weapon(name)->GetMuzzles())
      for (const Ref<WeaponModeType> &mode : muzzle->_modes) mode->_showToPlayer = true;
  Weapon("Twin")->GetMuzzles()[0]->_primary = 1;
  Weapon("TwinOther")->GetMuzzles()[0]->_primary = 1;
  // Back has rounds too but level 0, so from here on just the two Front muzzles can be chosen.
  ASSERT_EQ(state.BestPrimaryLevel(), 1);
  ASSERT_EQ(state.FirstWeapon(entity), 0);
  // The cyclic walk from slot 4 would meet slot 6 first.
  EXPECT_EQ(state.NextWeapon(entity, 4), 0);
  // From slot 2 the walk skips Back's 3 to 5 and goes on to the other weapon; the walk back from 6
  // skips the same three.
  EXPECT_EQ(state.NextWeapon(entity, 2), 6) << "from a usable level the walk goes on";
  EXPECT_EQ(state.PrevWeapon(entity, 6), 2);
}

TEST_F(WeaponsReloadTest, OutOfAmmunition) {
  WeaponsState state;
  state.AddWeapon(nullptr, Weapon("Twin"));
  EXPECT_TRUE(state.IsOutOfAmmo(0)) << "no magazine";
  Ref<Magazine> empty = Mag("MagA", 0);
  state.AddMagazine(nullptr, empty);
  state.AttachMagazine(state.GetSlot(0)._muzzle, empty);
  // The attached magazine is the only one carried, and it is empty.
  EXPECT_TRUE(state.IsOutOfAmmo(0));
  // Carried but not attached: it counts because the muzzle could be reloaded with it.
  state.AddMagazine(nullptr, Mag("MagA", 4));
  EXPECT_FALSE(state.IsOutOfAmmo(0)) << "another carried one has rounds";
  Ref<Magazine> bare = Mag("MagBare", 0);
  // MagBare names no ammunition. Its 0 rounds do not make the slot count as empty.
  state.AttachMagazine(state.GetSlot(3)._muzzle, bare);
  EXPECT_FALSE(state.IsOutOfAmmo(3)) << "a type without ammunition";
}

TEST_F(WeaponsReloadTest, TheWeaponStepCountsReloadsDown) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  WeaponsState &state = entity->Holder(0);
  Magazine *magazine = Arm(state, "Twin", Mag("MagA", 30));
  // Changes the shared modes. The two reload times let one magazine show both ways of counting.
  state.GetSlot(0)._mode->_reloadTime = 0.5f;
  state.GetSlot(1)._mode->_reloadTime = 0;
  state._currentWeapon = 0;
  magazine->_reload = 1;
  magazine->_reloadDuration = 1;
  entity->SimulateWeapons(0.1f, false);
  // The step is divided by the mode's reload time and the magazine's duration: 0.1 / (0.5 x 1) =
  // 0.2, so 1 becomes 0.8.
  EXPECT_FLOAT_EQ(magazine->_reload, 0.8f);
  state._currentWeapon = 1;
  entity->SimulateWeapons(0.1f, false);
  EXPECT_EQ(magazine->_reload, 0.0f) << "reloadTime 0";
  // A magazine reload below 0 without a sound stays negative.
  magazine->_reloadMagazine = 0.05f;
  entity->SimulateWeapons(0.1f, false);
  // 0.05 - 0.1 gives -0.05. A step that starts the magazine sound would stop the count at 0
  // instead.
  EXPECT_LT(magazine->_reloadMagazine, 0.0f);

  // A magazine in two muzzles is reported and not stepped again.
  Ref<Magazine> between = Mag("MagB", 10);
  state.AddMagazine(entity, between);
  state.AttachMagazine(state.GetSlot(3)._muzzle, between);
  state.AddWeapon(entity, Weapon("Bare"));
  // Bare lists no magazines, yet the magazine goes in: attaching does not ask whether the muzzle
  // can use it.
  state.AttachMagazine(state.GetSlot(6)._muzzle, magazine);
  state._currentWeapon = 0;
  magazine->_reload = 1;
  lines.lines.clear();
  entity->SimulateWeapons(0.1f, false);
  EXPECT_TRUE(lines.Has("Duplicate magazine MagA detected (id")) << testing::PrintToString(lines.lines);
  // The slots are named by their modes; Bare's single mode is the weapon's own class.
  EXPECT_TRUE(lines.Has("in slots Single and Bare")) << testing::PrintToString(lines.lines);
  // A second step for the same magazine would have left 0.6.
  EXPECT_FLOAT_EQ(magazine->_reload, 0.8f) << "stepped once";
}

TEST_F(WeaponsReloadTest, ForcedFireAndBursts) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  WeaponsState &state = entity->Holder(0);
  Magazine *magazine = Arm(state, "Twin", Mag("MagA", 30));
  // A finished reload, so that nothing holds the shot back.
  magazine->_reload = 0;
  state._currentWeapon = 1;
  state._forceFireWeapon = 1;
  entity->SimulateWeapons(0.1f, false);
  EXPECT_EQ(entity->fired, std::vector<int>({1}));
  // The force is used up by the shot, so the next step does not fire because of it.
  EXPECT_EQ(state._forceFireWeapon, -1);
  entity->fired.clear();
  // Rounds left in a burst fire the current slot again without a new command.
  magazine->_burstLeft = 2;
  entity->SimulateWeapons(0.1f, false);
  EXPECT_EQ(entity->fired, std::vector<int>({1})) << "the burst goes on";

  // A mode with a use action hands an action to the gunner's unit.
  magazine->_burstLeft = 0;
  entity->fired.clear();
  // Set on the shared mode and taken back after the step.
  state.GetSlot(1)._mode->_useAction = true;
  Ref<Person> gunner = new Person(nullptr, type, CreateObjectId{});
  Ref<AIBrain> brain = new AIBrain();
  gunner->SetBrain(brain);
  // The unit that performs the action is the brain of the gunner in the walk's context.
  entity->gunnerOfHolders = gunner;
  state._forceFireWeapon = 1;
  entity->SimulateWeapons(0.1f, false);
  state.GetSlot(1)._mode->_useAction = false;
  EXPECT_TRUE(entity->fired.empty());
  // The force is used up here too, although the shot became an action and Fire was not called.
  EXPECT_EQ(state._forceFireWeapon, -1);
  ASSERT_EQ(entity->performed.Size(), 1);
  const auto *action = dynamic_cast<const ActionWeaponIndex *>(entity->performed[0].GetRef());
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(int(action->GetType()), 19);
  EXPECT_EQ(action->GetSlot(), 1);
  EXPECT_EQ(action->GetGunner(), gunner.GetRef());
}

TEST_F(WeaponsReloadTest, ReloadNeedAndReload) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  WeaponsState &state = entity->Holder(0);
  state.AddWeapon(entity, ReloadTwin());
  state.AddMagazine(entity, Mag("MagB", 10));
  // MagB is carried but not loaded, and Back could take it: the need is complete.
  EXPECT_EQ(entity->GetReloadNeed(), 1.0f) << "a muzzle without a magazine";
  state.RemoveAllMagazines(entity);
  Ref<Magazine> used = Mag("MagA", 10);
  state.AddMagazine(entity, used);
  state.AttachMagazine(state.GetSlot(0)._muzzle, used);
  Ref<Magazine> full = Mag("MagA", 30);
  state.AddMagazine(entity, full);
  // The loaded magazine has 10 of 30 rounds and a full one is carried: (30 - 10) / 30 = 0.667.
  EXPECT_NEAR(entity->GetReloadNeed(), 0.6666666f, 1e-6f);
  entity->Reload();
  EXPECT_EQ(state.GetSlot(0)._magazine.GetRef(), full.GetRef());
  // The reload time of 2 makes this a timed reload, not an immediate one.
  EXPECT_GT(full->_reloadMagazine, 0.0f);
}

TEST_F(WeaponsReloadTest, ReadinessAndLookups) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  WeaponsState &state = entity->Holder(0);
  state.AddWeapon(entity, Weapon("Twin"));
  // A slot that does not exist has nothing to wait for and counts as ready.
  EXPECT_TRUE(entity->IsWeaponReady(state, 99));
  EXPECT_TRUE(entity->IsWeaponReady(state, 0)) << "no magazine";
  // Twin is already there, so slot 0 is Twin's: the magazine goes into Front and not into Bare.
  Magazine *magazine = Arm(state, "Bare", Mag("MagA", 30));
  state.AttachMagazine(state.GetSlot(0)._muzzle, magazine);
  magazine->_reload = 0;
  EXPECT_TRUE(entity->IsWeaponReady(state, 0));
  // Either count is enough to hold the weapon back: the shot reload is at 0, the magazine reload
  // is not.
  magazine->_reloadMagazine = 0.5f;
  EXPECT_FALSE(entity->IsWeaponReady(state, 0));
  Ref<Magazine> bare = Mag("MagBare", 3);
  state.AttachMagazine(state.GetSlot(3)._muzzle, bare);
  // The reload is not finished, but without an ammunition type there is nothing to wait for.
  bare->_reload = 1;
  EXPECT_TRUE(entity->IsWeaponReady(state, 3)) << "no ammunition type";

  // By name: the supply's, then the fullest carried one with rounds.
  state.AddMagazine(entity, Mag("MagA", 12));
  state.AddMagazine(entity, Mag("MagA", 0));
  entity->GiveSupply();
  Ref<Magazine> cargo = Mag("MagA", 25);
  entity->GetSupply()->AddMagazineCargo(cargo, true);
  int count = -1;
  EXPECT_EQ(entity->FindMagazine(RString("MagA"), &count), magazine) << "a carried one before the cargo's";
  // Two carried magazines have rounds, 30 and 12. The empty one and the 25 in the cargo are not
  // counted.
  EXPECT_EQ(count, 2);
  // Nothing carried: the cargo's, and the count is only of carried ones.
  Ref<ArmedEntity> porter = new ArmedEntity(type, 1);
  porter->GiveSupply();
  porter->GetSupply()->AddMagazineCargo(cargo, true);
  // An empty carried magazine does not keep the search from going on to the cargo.
  porter->Holder(0).AddMagazine(porter, Mag("MagA", 0));
  count = -1;
  EXPECT_EQ(porter->FindMagazine(RString("MagA"), &count), cargo.GetRef());
  EXPECT_EQ(count, 0);

  // A dry sound of a slot outside the state grows nothing.
  TurretContext context;
  context._weapons = &state;
  entity->PlayDrySound(context, 50);
  // The list is not grown for slot 50, which is none of the state's seven.
  EXPECT_EQ(state._weaponSounds.Size(), 0);
  entity->PlayDrySound(context, 2);
  // The list grows up to the slot asked for: slot 2 makes three entries.
  EXPECT_EQ(state._weaponSounds.Size(), 3);

  // A slot outside the state deselects.
  state._currentWeapon = 2;
  entity->RequestSelectWeapon(context, 40);
  EXPECT_EQ(state._currentWeapon, -1);
}

// ---- weapons and magazines by name ----

TEST_F(WeaponsReloadTest, RemovingAWeaponByNameTakesTheFirstOfTheNameWithItsOwnSlots) {
  // The first copy goes and the second has to keep its slots and magazine, although both share the
  // same type and muzzles.
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  WeaponsState &state = entity->Holder(0);
  // Without an entity a state takes a weapon twice.
  state.AddWeapon(nullptr, Weapon("Twin"));  // slots 0..5
  state.AddWeapon(nullptr, Weapon("Bare"));  // slot 6
  state.AddWeapon(nullptr, Weapon("Twin"));  // slots 7..12
  Ref<Magazine> magazine = Mag("MagA", 30);
  state.AddMagazine(nullptr, magazine);
  // Set slot by slot. AttachMagazine goes by muzzle and would fill slots 0 to 2 of the first copy
  // as well.
  for (int i = 7; i < 10; ++i) state.GetSlot(i)._magazine = magazine;
  for (const Ref<MuzzleType> &muzzle : Weapon("Twin")->GetMuzzles()) {
    // Level and visibility are needed by FirstWeapon, which the notified removals below use for
    // the new selection.
    muzzle->_primary = 1;
    for (const Ref<WeaponModeType> &mode : muzzle->_modes) mode->_showToPlayer = true;
  }

  // The name matches in any case. Slots 0 to 5 go, so Bare's slot moves from 6 to 0 and the second
  // Twin's from 7..12 to 1..6.
  state.RemoveWeaponByName(entity, "twin", false);
  ASSERT_EQ(state._weapons.Size(), 2);
  EXPECT_EQ(state._weapons[0].GetRef(), Weapon("Bare").GetRef());
  EXPECT_EQ(state._weapons[1].GetRef(), Weapon("Twin").GetRef());
  ASSERT_EQ(state.CountSlots(), 7) << "the later copy keeps its slots";
  EXPECT_EQ(state.GetSlot(0)._weapon.GetRef(), Weapon("Bare").GetRef());
  for (int i = 1; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(state.GetSlot(i)._weapon.GetRef(), Weapon("Twin").GetRef());
    // The magazine moves with its slots: 7 to 9 have become 1 to 3.
    EXPECT_EQ(state.GetSlot(i)._magazine.GetRef(), i < 4 ? magazine.GetRef() : nullptr);
  }
  EXPECT_EQ(entity->weaponsRemoved, 0);

  state.RemoveWeaponByName(entity, "Nowhere", true);
  EXPECT_EQ(state._weapons.Size(), 2);
  EXPECT_EQ(entity->weaponsRemoved, 0) << "no match does nothing";

  // With notify: the hook, and the first weapon selected.
  state.SelectWeapon(nullptr, 0, true);
  state.RemoveWeaponByName(entity, "BARE", true);
  ASSERT_EQ(state._weapons.Size(), 1);
  EXPECT_EQ(state.CountSlots(), 6);
  EXPECT_EQ(entity->weaponsRemoved, 1);
  EXPECT_EQ(state.GetCurrentWeapon(), state.FirstWeapon(entity));
  // Twin's slots have moved down to 0, where Front still holds the magazine with rounds.
  EXPECT_EQ(state.GetCurrentWeapon(), 0);
  // The last one gone: nothing is selected.
  state.RemoveWeaponByName(entity, "Twin", true);
  EXPECT_EQ(state._weapons.Size(), 0);
  EXPECT_EQ(state.CountSlots(), 0);
  // With no slot left the selection is -1 and no longer a number of a removed slot.
  EXPECT_EQ(state.GetCurrentWeapon(), -1);
}

TEST_F(WeaponsReloadTest, RemovingMagazinesByNameEmptiesTheirSlotsAndKeepsThem) {
  WeaponsState state;
  state.AddWeapon(nullptr, Weapon("Twin"));
  Ref<Magazine> a1 = Mag("MagA", 30), b = Mag("MagB", 10), a2 = Mag("MagA", 20), a3 = Mag("MagA", 5);
  for (Magazine *magazine : {a1.GetRef(), b.GetRef(), a2.GetRef(), a3.GetRef()}) state.AddMagazine(nullptr, magazine);
  state.AttachMagazine(state.GetSlot(0)._muzzle, a1);
  state.AttachMagazine(state.GetSlot(3)._muzzle, b);

  // Takes one magazine, the first of the name; the others keep their order.
  state.RemoveMagazineByName("maga");
  ASSERT_EQ(state._magazines.Size(), 3);
  EXPECT_EQ(state._magazines[0].GetRef(), b.GetRef());
  EXPECT_EQ(state._magazines[1].GetRef(), a2.GetRef());
  EXPECT_EQ(state._magazines[2].GetRef(), a3.GetRef());
  state.RemoveMagazineByName("Nowhere");
  EXPECT_EQ(state._magazines.Size(), 3);

  // Puts the last MagA into Front, so the removal by name has to deal with a loaded and an
  // unloaded one.
  state.AttachMagazine(state.GetSlot(0)._muzzle, a3);
  state.RemoveMagazinesByName("MAGA");
  ASSERT_EQ(state._magazines.Size(), 1);
  EXPECT_EQ(state._magazines[0].GetRef(), b.GetRef());
  ASSERT_EQ(state.CountSlots(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // Front's slots lose the magazine but remain, with their muzzle; Back keeps its MagB.
    EXPECT_EQ(state.GetSlot(i)._magazine.GetRef(), i < 3 ? nullptr : b.GetRef());
    EXPECT_NE(state.GetSlot(i)._muzzle.GetRef(), nullptr);
  }
}

TEST_F(WeaponsReloadTest, AMagazineAddedByNameIsCarriedFullAndAtRest) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  WeaponsState &state = entity->Holder(0);
  state.AddWeapon(entity, Weapon("Twin"));
  // The front muzzle would load a magazine offered to it by itself.
  Weapon("Twin")->GetMuzzles()[0]->_autoReload = true;
  // The number is read ahead and the seed set again, so the magazine below draws the same one for
  // its duration.
  GRandGen = RandomGenerator(0, 7);
  const float draw = GRandGen.NextFloat();
  GRandGen = RandomGenerator(0, 7);
  // The result is the index of the new magazine. Its name matches in any case.
  EXPECT_EQ(state.AddMagazineByName(entity, "maga"), 0);
  Weapon("Twin")->GetMuzzles()[0]->_autoReload = false;
  ASSERT_EQ(state._magazines.Size(), 1);
  const Magazine *magazine = state._magazines[0];
  EXPECT_EQ(magazine->GetType(), MagazineTypes().New("MagA").GetRef());
  EXPECT_EQ(magazine->GetAmmo(), 30);
  // A full reload still ahead, with no magazine change running: the state of a magazine that has
  // not been loaded.
  EXPECT_EQ(magazine->_reload, 1.0f);
  EXPECT_EQ(magazine->_reloadMagazine, 0.0f);
  EXPECT_EQ(magazine->_reloadMagazineTotal, 0.0f);
  EXPECT_FLOAT_EQ(magazine->_reloadDuration, 0.8f + 0.2f * draw);
  // Although Front reloads by itself, the magazine was not offered to it.
  for (int i = 0; i < state.CountSlots(); ++i) EXPECT_EQ(state.GetSlot(i)._magazine.GetRef(), nullptr) << i;
}

TEST_F(WeaponsReloadTest, NamesWithoutAClassAddNothing) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  WeaponsState &state = entity->Holder(0);
  for (const char *name : {"nosuch", ""}) {
    SCOPED_TRACE(name);
    // An unknown and an empty name are treated alike: -1, and no list changes.
    EXPECT_EQ(state.AddMagazineByName(entity, name), -1);
    EXPECT_EQ(state.AddWeaponByName(entity, name, true, true), -1);
  }
  EXPECT_EQ(state._magazines.Size(), 0);
  EXPECT_EQ(state._weapons.Size(), 0);
  EXPECT_EQ(state.CountSlots(), 0);

  // Known names in any case; the weapon loads the carried magazine.
  EXPECT_EQ(state.AddMagazineByName(entity, "MAGA"), 0);
  EXPECT_EQ(state.AddWeaponByName(entity, "tWIN", true, true), 0);
  ASSERT_EQ(state._weapons.Size(), 1);
  EXPECT_EQ(state._weapons[0].GetRef(), Weapon("Twin").GetRef());
  // The weapon takes up the magazine that was added before it, so the order of the two calls
  // matters here.
  EXPECT_EQ(state.GetSlot(0)._magazine.GetRef(), state._magazines[0].GetRef());
  EXPECT_EQ(state.AddWeaponByName(entity, "Twin", true, true), -1) << "the live entity holds it already";
}

// Records the select-weapon requests sent to the owners.
class SelectWeaponNetwork : public NetworkManager {
public:
  struct Request {
    EntityAIFull *entity;
    Turret *turret;
    int32_t slot;
  };
  // Keeps the request instead of sending it, so the test can see what would go out.
  void AskForSelectWeapon(EntityAIFull *entity, Turret *turret, int32_t slot) override {
    requests.push_back({entity, turret, slot});
  }
  std::vector<Request> requests;
};

TEST_F(WeaponsReloadTest, ARemoteEntityAsksItsOwnerToSelect) {
  SelectWeaponNetwork network;
  // SetInstance hands back the old manager. It is put back at the end, as this one is a local
  // object.
  NetworkManager *previous = NetworkManager::SetInstance(&network);
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  WeaponsState &state = entity->Holder(0);
  state.AddWeapon(entity, Weapon("Twin"));
  TurretContext context;
  context._weapons = &state;
  state._currentWeapon = 2;
  entity->SetLocal(false);
  entity->RequestSelectWeapon(context, 1);
  // There is no slot 40; the request goes out as -1, so the owner is asked to deselect.
  entity->RequestSelectWeapon(context, 40);
  EXPECT_EQ(state._currentWeapon, 2) << "the owner selects";
  ASSERT_EQ(network.requests.size(), 2u);
  EXPECT_EQ(network.requests[0].entity, entity.GetRef());
  // The weapons are the entity's own, so no turret goes with the request.
  EXPECT_EQ(network.requests[0].turret, nullptr);
  EXPECT_EQ(network.requests[0].slot, 1);
  EXPECT_EQ(network.requests[1].slot, -1);
  entity->SetLocal(true);
  entity->RequestSelectWeapon(context, 1);
  // Made local again, the same call selects at once and makes no further request.
  EXPECT_EQ(state._currentWeapon, 1);
  EXPECT_EQ(network.requests.size(), 2u) << "a local entity sends nothing";
  NetworkManager::SetInstance(previous);
}

// A target that can be attacked by one ammunition type only.
class PickyTarget : public EntityAI {
public:
  PickyTarget(EntityAIType *type, const AmmoType *ammo) : EntityAI(nullptr, type, CreateObjectId{}), _ammo(ammo) {}
  // Compares the ammunition by address and notes each question, so a test also sees which type was
  // asked about.
  bool IsAttackableWith(const AmmoType *ammo) const override {
    asked.push_back(ammo);
    return ammo == _ammo;
  }
  // Mutable because the question is a const method.
  mutable std::vector<const AmmoType *> asked;

private:
  const AmmoType *_ammo;
};

TEST_F(WeaponsReloadTest, AWeaponSuitsATargetItsAmmunitionCanAttack) {
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  WeaponsState &state = entity->Holder(0);
  state.AddWeapon(entity, Weapon("Twin"));
  state.AddWeapon(entity, Weapon("Bare"));
  const AmmoType *a = MagazineTypes().New("MagA")->GetAmmo();
  const AmmoType *b = MagazineTypes().New("MagB")->GetAmmo();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  Ref<PickyTarget> target = new PickyTarget(type, b);
  TurretContext context;
  context._weapons = &state;
  // Nothing loaded: the muzzle's first magazine type decides.
  EXPECT_FALSE(entity->WeaponSuitsTarget(target, context, 0));
  EXPECT_TRUE(entity->WeaponSuitsTarget(target, context, 3));
  // One question for each call: Front's second type, MagFree, is not tried.
  EXPECT_EQ(target->asked, std::vector<const AmmoType *>({a, b}));
  // A loaded magazine decides over the muzzle's list.
  Ref<Magazine> loaded = Mag("MagB", 3);
  // Front does not list MagB, but the loaded magazine decides, and slot 1 shares it with slot 0.
  state.AttachMagazine(state.GetSlot(0)._muzzle, loaded);
  EXPECT_TRUE(entity->WeaponSuitsTarget(target, context, 1));
  // A negative slot is the current weapon; none, a bad slot and a muzzle
  // without magazine types give false without asking.
  target->asked.clear();
  state._currentWeapon = -1;
  EXPECT_FALSE(entity->WeaponSuitsTarget(target, context, -1));
  EXPECT_FALSE(entity->WeaponSuitsTarget(target, context, 99));
  EXPECT_FALSE(entity->WeaponSuitsTarget(target, context, 6)) << "Bare takes no magazine";
  EXPECT_TRUE(target->asked.empty());
  state._currentWeapon = 2;
  // -1 now stands for slot 2, which holds the loaded MagB of its muzzle.
  EXPECT_TRUE(entity->WeaponSuitsTarget(target, context, -1));
  EXPECT_FALSE(entity->WeaponSuitsTarget(nullptr, context, 2));
}

// A scene that hands out recording waves and keeps the names asked for.
class ReloadSoundScene : public SoundScene {
public:
  // Notes name and place in the order of the calls, so that names and positions with the same
  // index belong together.
  Ref<AbstractWave> OpenAndPlay(const char *name, Object *, bool, const Vector3P &position, const Vector3P &, float,
                                float, float) override {
    opened.push_back(name);
    positions.push_back(position);
    return new RecordingWave(name, true);
  }
  void AddSound(AbstractWave *) override {}
  void AdjustForSoundDelay(AbstractWave *) override {}
  std::vector<std::string> opened;
  std::vector<Vector3P> positions;
};

// An entity whose slots' weapons sit at their own model points.
class PlacedWeaponsEntity : public ArmedEntity {
public:
  using ArmedEntity::ArmedEntity;
  // The slot number is the z coordinate, so the place of a sound tells which slot it was played
  // for.
  Vector3P GetWeaponPosition(const TurretContext &, int weapon) const override { return Vector3P(0, 1, float(weapon)); }
};

TEST_F(WeaponsReloadTest, TheDryClickAndTheMagazineSoundPlayAtTheSlotsWeaponTheShortReloadAtTheEntity) {
  ReloadSoundScene scene;
  SoundScene *previous = GSoundScene;
  GSoundScene = &scene;
  Ref<PlacedWeaponsEntity> entity = new PlacedWeaponsEntity(type, 1);
  // The entity stands unturned at x = 10, so a model point just moves by 10 along x.
  entity->SetPosition(Vector3P(10, 0, 0));
  WeaponsState &state = entity->Holder(0);
  Magazine *magazine = Arm(state, "Twin", Mag("MagA", 30));
  MuzzleType &muzzle = *state.GetSlot(0)._muzzle;
  // The config gives no sounds. They are set on the shared muzzle and have to be cleared at the
  // end.
  muzzle._drySound.name = "click";
  muzzle._reloadMagazineSound.name = "magazine";
  muzzle._reloadMagazineSoundLength = 0.25f;
  muzzle._reloadSound.name = "bolt";
  // Longer than the whole reload, so the sound is due in the first step.
  muzzle._reloadSoundLength = 10;
  TurretContext context;
  context._weapons = &state;
  entity->PlayDrySound(context, 2);
  magazine->_reloadMagazine = 0.05f;
  // The step passes 0 within the sound's length of 0.25; the sound starts and the count ends at
  // exactly 0.
  entity->SimulateWeapons(0.1f, false);
  ASSERT_EQ(magazine->_reloadMagazine, 0.0f);
  // Drops the waves so far, so the short reload starts in a state without sounds.
  entity->UnloadSound();
  magazine->_reload = 1;
  magazine->_reloadDuration = 1;
  entity->SimulateWeapons(0.1f, false);
  ASSERT_EQ(scene.opened, std::vector<std::string>({"click", "magazine", "bolt"}));
  // The click was for slot 2: (0, 1, 2) moved by the entity's 10.
  testsupport::ExpectNear(scene.positions[0], Vector3P(10, 1, 2));
  testsupport::ExpectNear(scene.positions[1], Vector3P(10, 1, 0));
  // No slot point here: the short reload sounds at the entity's own position.
  testsupport::ExpectNear(scene.positions[2], Vector3P(10, 0, 0));
  entity->UnloadSound();
  muzzle._drySound.name = muzzle._reloadMagazineSound.name = muzzle._reloadSound.name = RString();
  muzzle._reloadMagazineSoundLength = muzzle._reloadSoundLength = 0;
  // Put back after the waves are unloaded, since the recording scene is a local object.
  GSoundScene = previous;
}

TEST_F(WeaponsReloadTest, TheMagazineReloadSoundPlaysOnceAndEndsTheCount) {
  ReloadSoundScene scene;
  SoundScene *previous = GSoundScene;
  GSoundScene = &scene;
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  WeaponsState &state = entity->Holder(0);
  Magazine *magazine = Arm(state, "Twin", Mag("MagA", 30));
  MuzzleType &muzzle = *state.GetSlot(0)._muzzle;
  muzzle._reloadMagazineSound.name = "reload";
  muzzle._reloadMagazineSoundLength = 0.25f;
  magazine->_reloadMagazine = 0.3f;
  entity->SimulateWeapons(0.1f, false);
  // 0.3 - 0.1 = 0.2 is within the sound's length of 0.25, so the sound starts before the reload
  // ends and both can finish together.
  EXPECT_FLOAT_EQ(magazine->_reloadMagazine, 0.2f);
  ASSERT_EQ(scene.opened, std::vector<std::string>({"reload"}));
  EXPECT_NE(state._reloadMagazineSound.Get(), nullptr);
  entity->SimulateWeapons(0.1f, false);
  // 0.1 is still within the length, but the state already holds a playing wave.
  EXPECT_EQ(scene.opened.size(), 1u) << "not while one plays";
  EXPECT_FLOAT_EQ(magazine->_reloadMagazine, 0.1f);
  entity->UnloadSound();
  EXPECT_EQ(state._reloadMagazineSound.Get(), nullptr);
  // A step past 0 that starts the sound stops at 0.
  magazine->_reloadMagazine = 0.05f;
  // The step would lead to -0.05; without a sound the count stays there, here it ends at 0.
  entity->SimulateWeapons(0.1f, false);
  EXPECT_EQ(scene.opened.size(), 2u);
  EXPECT_EQ(magazine->_reloadMagazine, 0.0f);
  entity->UnloadSound();
  muzzle._reloadMagazineSound.name = RString();
  muzzle._reloadMagazineSoundLength = 0;
  GSoundScene = previous;
}

// The walk goes on past a slot whose reload sound starts: a later muzzle's
// magazine is still counted down, under the current slot's mode.
TEST_F(WeaponsReloadTest, ASoundStartMidWalkLeavesTheLaterSlotsStepped) {
  // Front's sound has to start in the same step in which Back's reload is counted.
  ReloadSoundScene scene;
  SoundScene *previous = GSoundScene;
  GSoundScene = &scene;
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  WeaponsState &state = entity->Holder(0);
  Magazine *front = Arm(state, "Twin", Mag("MagA", 30));
  Ref<Magazine> back = Mag("MagB", 10);
  state.AddMagazine(entity, back);
  state.AttachMagazine(state.GetSlot(3)._muzzle, back);
  MuzzleType &muzzle = *state.GetSlot(0)._muzzle;
  muzzle._reloadMagazineSound.name = "reload";
  muzzle._reloadMagazineSoundLength = 0.25f;
  WeaponModeType &own = *state.GetSlot(3)._mode;
  WeaponModeType &current = *state.GetSlot(4)._mode;
  const float ownTime = own._reloadTime, currentTime = current._reloadTime;
  // The two modes differ, so the result tells which was used: 0.1 / 1 would leave 0.9, 0.1 / 0.5
  // leaves 0.8. Counting twice would leave 0.6.
  own._reloadTime = 1;
  current._reloadTime = 0.5f;
  // Slot 4 belongs to the muzzle whose first slot is 3, so the walk reaches the magazine at slot 3
  // while slot 4 is the current one.
  state._currentWeapon = 4;
  // One step brings this to 0.2, below the length of 0.25, and starts the sound at the first slot
  // of the walk.
  front->_reloadMagazine = 0.3f;
  back->_reload = 1;
  back->_reloadDuration = 1;
  entity->SimulateWeapons(0.1f, false);
  EXPECT_EQ(scene.opened, std::vector<std::string>({"reload"}));
  EXPECT_FLOAT_EQ(back->_reload, 0.8f) << "stepped once, by the current slot's mode";
  entity->UnloadSound();
  muzzle._reloadMagazineSound.name = RString();
  muzzle._reloadMagazineSoundLength = 0;
  own._reloadTime = ownTime;
  current._reloadTime = currentTime;
  GSoundScene = previous;
}

TEST_F(WeaponsReloadTest, TheDryClickPlaysAgainOnlyOnceItHasStopped) {
  ReloadSoundScene scene;
  SoundScene *previous = GSoundScene;
  GSoundScene = &scene;
  Ref<ArmedEntity> entity = new ArmedEntity(type, 1);
  WeaponsState &state = entity->Holder(0);
  state.AddWeapon(entity, Weapon("Twin"));
  // Just Back gets the click, so slot 0 of Front stands for a muzzle without one.
  MuzzleType &muzzle = *state.GetSlot(3)._muzzle;
  muzzle._drySound.name = "click";
  TurretContext context;
  context._weapons = &state;
  entity->PlayDrySound(context, 0);
  EXPECT_TRUE(scene.opened.empty()) << "a muzzle without a dry sound";
  entity->PlayDrySound(context, 4);
  entity->PlayDrySound(context, 4);
  EXPECT_EQ(scene.opened, std::vector<std::string>({"click"})) << "not while it plays";
  ASSERT_EQ(state._weaponSounds.Size(), 5);
  // The wave is stopped but still held by the slot. Being there is not what blocks a new click;
  // playing is.
  state._weaponSounds[4]._drySound->Stop();
  entity->PlayDrySound(context, 4);
  EXPECT_EQ(scene.opened.size(), 2u);
  entity->PlayDrySound(context, 6);
  EXPECT_EQ(scene.opened.size(), 2u) << "a slot outside the state";
  // The waves go before the recording scene is replaced.
  entity->UnloadSound();
  muzzle._drySound.name = RString();
  GSoundScene = previous;
}

} // namespace
