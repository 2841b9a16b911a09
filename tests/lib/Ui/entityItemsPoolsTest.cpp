// The pools over a dead body and over a supply: who may give and take,
// the put hint, every edit as an action performed on the entity, the
// lists over the entity's items, and the entity's link locked only for the
// length of each operation.
#include "lib/Ui/entityItemsPools.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Entities/supply.hpp"
#include "tests/lib/Ui/poolFixture.hpp"

namespace entityitemspoolstest {

// What an entity was asked to perform and how often its link was locked.
struct EntityRecord {
  // One described action per entry, in the order they were performed.
  std::vector<std::string> performed;
  int locks = 0, unlocks = 0;
  // Locks held while the entity performed its last action.
  int locksWhilePerforming = 0;
};

// Turns an action into a line such as "TakeWeapon 23 Launcher fromGUI": type name, type number,
// then the item found through the action's class. "nobody" is added when no unit came along, so an
// expected line without it also proves that the unit was passed.
std::string EipDescribe(const Action *action, const AIBrain *unit) {
  std::string text = std::string(GetUIActionTypeName(action->GetType()).Data()) + " " +
                     std::to_string(int(action->GetType()));
  if (const auto *weapon = dynamic_cast<const ActionWeapon *>(action)) text += " " + std::string(weapon->GetWeapon().Data());
  if (const auto *magazine = dynamic_cast<const ActionMagazineType *>(action))
    text += " " + std::string(magazine->GetMagazine().Data());
  if (dynamic_cast<const ActionBasic *>(action)) text += " basic";
  return text + (action->IsFromGUI() ? " fromGUI" : "") + (unit ? "" : " nobody");
}

// A soldier's body and a box that record what is done to them.
template <class Base> class Recording : public Base {
public:
  // The record is held by reference and has to outlive the entity; the fixture declares its
  // records before the entities for that.
  template <class... Args> Recording(EntityRecord &record, Args &&...args) : Base(args...), _record(record) {}
  // Notes the action and reports success without calling the base, so no item changes hands and
  // the same entity can serve one case after another. " elsewhere" marks an action aimed at
  // another target than the entity that performs it.
  bool PerformAction(Action *action, AIBrain *unit) override {
    _record.performed.push_back(EipDescribe(action, unit) + (action->GetTarget() == this ? "" : " elsewhere"));
    // Locks less unlocks is the number held at this moment; after the operation the two counts are
    // equal again and would not show it.
    _record.locksWhilePerforming = _record.locks - _record.unlocks;
    return true;
  }
  // These two only count and do not call the base, so the entity's own lock state stays untouched.
  void LockLink() override { ++_record.locks; }
  void UnlockLink() override { ++_record.unlocks; }

private:
  EntityRecord &_record;
};
using RecordingBody = Recording<Person>;
using RecordingBox = Recording<EntityAI>;

class EntityPoolTest : public pooltest::PoolTest {
protected:
  void SetUp() override {
    PoolTest::SetUp();
    // The string table needs its language row first. The %s is the place where the entity's name
    // goes.
    const std::string csv = "LANGUAGE,English\nSTR_XBOX_HINT_GEAR_PUT,Put into %s\n";
    QIStrStream in(csv.data(), static_cast<uint32_t>(csv.size()));
    LoadIntoStringtable("Global", in, 0, true, false);

    bodyType = typetest::LoadType<EntityAITypePlain>("PoolBody");
    body = new RecordingBody(bodyRecord, nullptr, bodyType, CreateObjectId{});
    WeaponsState &state = body->GetWeaponsState();
    state.AddWeapon(body, W("Rifle"));
    state.AddWeapon(body, W("Pistol"));
    // Same type as the full magazine, but without ammunition: the lists have to count it all the
    // same.
    empty = Full("RifleMag");
    empty->SetAmmo(0);
    const Ref<Magazine> carried[] = {Full("RifleMag"), empty, Full("PistolMag")};
    for (const Ref<Magazine> &magazine : carried) state.AddMagazine(body, magazine);

    crateType = typetest::LoadType<EntityAITypePlain>("PoolCrate");
    crate = new RecordingBox(crateRecord, nullptr, crateType, CreateObjectId{});
    Supply *supply = crate->GetSupply();
    supply->AddWeaponCargo(W("Rifle"), 1, true);
    supply->AddWeaponCargo(W("Launcher"), 1, true);
    // The two rockets are kept apart by another magazine, so a list that merges only neighbours
    // would give three rows instead of two.
    for (const char *name : {"Rocket", "RifleMag", "Rocket"}) supply->AddMagazineCargo(Full(name), true);
  }
  // The entities are let go before their types, and the base fixture comes last.
  void Release() override {
    ClearStringtables();
    body = nullptr;
    crate = nullptr;
    empty = nullptr;
    bodyType = nullptr;
    crateType = nullptr;
    PoolTest::Release();
  }
  // Both pools, each over its entity, with its record.
  struct PoolOver {
    const char *what;
    Ref<EntityItemsPool> pool;
    EntityRecord *record;
  };
  // Makes new pools on each call, while the entities and their records are shared; a test that
  // reads the record has to clear it or compare with an earlier count.
  std::vector<PoolOver> Pools() {
    return {{"body", new ItemsPoolBody(body), &bodyRecord}, {"supply", new ItemsPoolSupply(crate), &crateRecord}};
  }
  // The masks -1 and 0 ask for the whole list. A row reads like "Rifle 1", in the pool's own
  // order.
  static std::vector<std::string> WeaponRows(const IItemsPool &pool) {
    WeaponTypeCountList list;
    pool.ListWeapons(list, -1, 0);
    std::vector<std::string> rows;
    for (const auto &row : list) rows.push_back(std::string(row.type->GetName().Data()) + " " + std::to_string(row.count));
    return rows;
  }
  static std::vector<std::string> MagazineRows(const IItemsPool &pool) {
    MagazineTypeCountList list;
    pool.ListMagazines(list, -1, 0);
    std::vector<std::string> rows;
    for (const auto &row : list) rows.push_back(std::string(row.type->GetName().Data()) + " " + std::to_string(row.count));
    return rows;
  }

  EntityRecord bodyRecord, crateRecord;
  Ref<EntityAITypePlain> bodyType, crateType;
  Ref<RecordingBody> body;
  Ref<RecordingBox> crate;
  Ref<Magazine> empty;
};

TEST_F(EntityPoolTest, WhoMayGiveAndTake) {
  AIBrain *player = units[0], *other = units[1];
  // Each row sets up who leads and who is a player, then gives the answer expected for the
  // player's own unit and for the other one. The player may always handle his own unit; another
  // one only if he leads the group and it is an AI unit.
  struct RuleCase {
    const char *what;
    bool playerLeads, otherIsPlayer, multiplayer;
    bool forPlayer, forOther;
  };
  // The same in single player and multiplayer, unlike the mission pool.
  const RuleCase cases[] = {
      {"leading, an AI unit", true, false, false, true, true},
      {"leading, another player", true, true, true, true, false},
      {"not leading", false, false, false, true, false},
      {"not leading, multiplayer", false, false, true, true, false},
  };
  for (const PoolOver &over : Pools()) {
    for (const RuleCase &c : cases) {
      SCOPED_TRACE(std::string(over.what) + ": " + c.what);
      SetMultiplayer(c.multiplayer);
      group->SetLeader(c.playerLeads ? player : other);
      other->SetPlayerRoleIndex(c.otherIsPlayer ? 1 : -1);
      // Another player's soldier is not local to this machine, so role and locality are set
      // together.
      persons[1]->SetLocal(!c.otherIsPlayer);
      for (const auto &[unit, expected] : {std::pair{player, c.forPlayer}, std::pair{other, c.forOther}}) {
        EXPECT_EQ(over.pool->CanDrop(unit), expected);
        EXPECT_EQ(over.pool->CanTake(unit), expected);
        EXPECT_EQ(over.pool->CanRearm(unit), expected);
      }
      EXPECT_TRUE(over.pool->IsInWorld());
    }
    SetMultiplayer(false);
    // Puts back a state in which units are allowed, so that the refusals below come from the
    // missing unit and the missing player alone.
    group->SetLeader(player);
    other->SetPlayerRoleIndex(-1);
    EXPECT_FALSE(over.pool->CanDrop(nullptr));
    world.SetRealPlayer(nullptr);
    EXPECT_FALSE(over.pool->CanTake(player)) << "no player";
    // Restored for the second pool, which goes through the same loop.
    world.SetRealPlayer(persons[0]);
  }
}

TEST_F(EntityPoolTest, HintsNameTheEntityWhileThereIsRoom) {
  const Ref<ItemsPoolBody> bodyPool = new ItemsPoolBody(body);
  const Ref<ItemsPoolSupply> cratePool = new ItemsPoolSupply(crate);
  RString text;
  // The hint comes back twice, as the return value and in the text passed in.
  EXPECT_STREQ(bodyPool->GetActionHint(text, units[0], false).Data(), "Put into Rifleman");
  EXPECT_STREQ(text.Data(), "Put into Rifleman");
  EXPECT_TRUE(bodyPool->GetActionHint(text, nullptr, false).IsEmpty());

  // Two weapons fill the box's weapon room; its ten magazine places hold
  // three.
  EXPECT_TRUE(cratePool->GetActionHint(text, units[0], false).IsEmpty());
  EXPECT_STREQ(cratePool->GetActionHint(text, units[0], true).Data(), "Put into Ammo box");
  crate->GetSupply()->RemoveWeaponCargo(W("Launcher"));
  EXPECT_STREQ(cratePool->GetActionHint(text, units[0], false).Data(), "Put into Ammo box");
  // Three magazines and these seven make ten, which uses up the last place.
  for (int i = 0; i < 7; ++i) crate->GetSupply()->AddMagazineCargo(Full("RifleMag"), true);
  EXPECT_TRUE(cratePool->GetActionHint(text, units[0], true).IsEmpty());
  // An entity without a supply has no room.
  const Ref<ItemsPoolSupply> bodyAsSupply = new ItemsPoolSupply(body);
  EXPECT_TRUE(bodyAsSupply->GetActionHint(text, units[0], true).IsEmpty());

  // A translation that is no format with one text is shown as it stands.
  ClearStringtables();
  // The translation is data and may not suit a format call with one string: %d would misread the
  // argument and a second %s would read one that was never passed. Such a text is therefore
  // returned without formatting.
  for (const char *translation : {"Put %d here", "Put %s into %s", "Put here"}) {
    SCOPED_TRACE(translation);
    const std::string csv = std::string("LANGUAGE,English\nSTR_XBOX_HINT_GEAR_PUT,") + translation + "\n";
    QIStrStream in(csv.data(), static_cast<uint32_t>(csv.size()));
    LoadIntoStringtable("Global", in, 0, true, false);
    EXPECT_STREQ(bodyPool->GetActionHint(text, units[0], false).Data(), translation);
    ClearStringtables();
  }
}

TEST_F(EntityPoolTest, EditsBecomeActionsOnTheEntity) {
  struct EditCase {
    const char *what;
    // The edit is given the pool and the unit's entry, as the display would call it.
    std::function<void(IItemsPool &, UnitWeaponsInfo &)> edit;
    const char *performed;  // nullptr: nothing
  };
  const Ref<Magazine> carried = Full("RifleMag");
  // A magazine without a type has no name to put into an action, so dropping it performs nothing.
  const Ref<Magazine> typeless = new Magazine(nullptr);
  const EditCase cases[] = {
      {"drop a weapon", [](IItemsPool &p, UnitWeaponsInfo &i) { p.DropWeapon(i, W("Rifle")); },
       "PutWeapon 73 Rifle fromGUI"},
      {"drop a magazine", [&](IItemsPool &p, UnitWeaponsInfo &i) { p.DropMagazine(i, carried); },
       "PutMagazine 75 RifleMag fromGUI"},
      {"take a weapon", [](IItemsPool &p, UnitWeaponsInfo &i) { p.TakeWeapon(i, W("Launcher")); },
       "TakeWeapon 23 Launcher fromGUI"},
      {"take a magazine", [](IItemsPool &p, UnitWeaponsInfo &i) { p.TakeMagazine(i, M("Rocket")); },
       "TakeMagazine 25 Rocket fromGUI"},
      {"put a weapon into a slot", [](IItemsPool &p, UnitWeaponsInfo &i) { p.PutWeaponToSlot(i, 7, W("Item")); },
       "TakeWeapon 23 Item fromGUI"},
      {"put a magazine into a slot",
       [](IItemsPool &p, UnitWeaponsInfo &i) { p.PutMagazineToSlot(i, 3, M("RifleMag")); },
       "TakeMagazine 25 RifleMag fromGUI"},
      {"rearm", [](IItemsPool &p, UnitWeaponsInfo &i) { p.Rearm(i); }, "Rearm 10 basic fromGUI"},
      {"a magazine without a type", [&](IItemsPool &p, UnitWeaponsInfo &i) { p.DropMagazine(i, typeless); }, nullptr},
  };
  for (const PoolOver &over : Pools()) {
    for (const EditCase &c : cases) {
      SCOPED_TRACE(std::string(over.what) + ": " + c.what);
      // The record is shared by the cases of a pool, so what the previous one left is removed
      // first.
      over.record->performed.clear();
      UnitWeaponsInfo info = Info();
      info.weapons[0] = W("Rifle");
      info.magazines[0] = carried;
      c.edit(*over.pool, info);
      EXPECT_EQ(over.record->performed,
                c.performed ? std::vector<std::string>{c.performed} : std::vector<std::string>{});
      // The entry is left for the display to refresh from the unit.
      EXPECT_EQ(info.weapons[0].GetRef(), W("Rifle").GetRef());
      EXPECT_EQ(info.magazines[0].GetRef(), carried.GetRef());
      EXPECT_EQ(WeaponSlotNames(info)[7], "");
      // The entity has to stay linked while it performs the action, so the lock must be held from
      // before the call until after it.
      if (c.performed) EXPECT_GE(over.record->locksWhilePerforming, 1) << "the pool holds its lock";
    }
  }

  // A full box still gets the action; a unit the rule refuses gets none.
  const Ref<ItemsPoolSupply> cratePool = new ItemsPoolSupply(crate);
  crateRecord.performed.clear();
  UnitWeaponsInfo info = Info();
  // The box already has its two weapons, but the pool does not check for room here; that shows
  // only in the hint.
  cratePool->DropWeapon(info, W("Pistol"));
  EXPECT_EQ(crateRecord.performed, std::vector<std::string>{"PutWeapon 73 Pistol fromGUI"});
  UnitWeaponsInfo others(units[1]);
  // With the other unit as leader the player no longer leads, so the rule refuses that unit. The
  // count of 1 is the pistol from before.
  group->SetLeader(units[1]);
  cratePool->DropWeapon(others, W("Pistol"));
  cratePool->TakeWeapon(others, W("Rifle"));
  cratePool->Rearm(others);
  EXPECT_EQ(crateRecord.performed.size(), 1u);
}

TEST_F(EntityPoolTest, ListsTheEntitysItemsInItsOrder) {
  const Ref<ItemsPoolBody> bodyPool = new ItemsPoolBody(body);
  EXPECT_EQ(WeaponRows(*bodyPool), (std::vector<std::string>{"Rifle 1", "Pistol 1"}));
  // The emptied magazine is listed too.
  EXPECT_EQ(MagazineRows(*bodyPool), (std::vector<std::string>{"RifleMag 2", "PistolMag 1"}));
  EXPECT_EQ(bodyPool->FindWeapon(0x2, 0), W("Pistol").GetRef());
  // Compares pointers: the search must return the very magazine the body carries, the first one
  // that fits, and not another of the same type.
  EXPECT_EQ(bodyPool->FindMagazine(0x100), body->GetWeaponsState().GetMagazines()[0].GetRef());

  const Ref<ItemsPoolSupply> cratePool = new ItemsPoolSupply(crate);
  EXPECT_EQ(WeaponRows(*cratePool), (std::vector<std::string>{"Rifle 1", "Launcher 1"}));
  EXPECT_EQ(MagazineRows(*cratePool), (std::vector<std::string>{"Rocket 2", "RifleMag 1"}));
  // The first mask admits the bits 0x1 and 0x4 and the second takes 0x1 out again. The rifle comes
  // first in the box, so getting the launcher shows that the second mask counts.
  EXPECT_EQ(cratePool->FindWeapon(0x5, 0x1), W("Launcher").GetRef());
  EXPECT_EQ(cratePool->FindMagazine(0x100)->GetType(), M("RifleMag").GetRef());

  // No primary gunner position, no supply: nothing.
  EntityRecord plainRecord;
  // An entity without weapons or supply of its own, put under both kinds of pool. The lists must
  // stay empty and the searches return null.
  const Ref<RecordingBox> plain = new RecordingBox(plainRecord, nullptr, plainType, CreateObjectId{});
  for (const Ref<EntityItemsPool> &pool :
       {Ref<EntityItemsPool>(new ItemsPoolBody(plain)), Ref<EntityItemsPool>(new ItemsPoolSupply(plain))}) {
    EXPECT_TRUE(WeaponRows(*pool).empty());
    EXPECT_TRUE(MagazineRows(*pool).empty());
    EXPECT_EQ(pool->FindWeapon(-1, 0), nullptr);
    EXPECT_EQ(pool->FindMagazine(-1), nullptr);
  }
}

// Each operation locks the link and lets it go again, and a pool whose
// entity is gone answers as if empty, balancing its lock all the same.
TEST_F(EntityPoolTest, TheLinkIsLockedForEachOperationAndAGoneEntityIsEmpty) {
  const Ref<Magazine> carried = Full("RifleMag");
  // Calls on the pool that reach for the entity, among them one that is refused straight away:
  // CanDrop without a unit has to balance its lock as well.
  const std::function<void(IItemsPool &, UnitWeaponsInfo &)> operations[] = {
      [](IItemsPool &p, UnitWeaponsInfo &) { (void)p.CanDrop(nullptr); },
      [](IItemsPool &p, UnitWeaponsInfo &i) { RString t; (void)p.GetActionHint(t, i.unit.GetLink(), true); },
      [](IItemsPool &p, UnitWeaponsInfo &i) { p.DropWeapon(i, W("Rifle")); },
      [&](IItemsPool &p, UnitWeaponsInfo &i) { p.DropMagazine(i, carried); },
      [](IItemsPool &p, UnitWeaponsInfo &i) { p.TakeWeapon(i, W("Rifle")); },
      [](IItemsPool &p, UnitWeaponsInfo &i) { p.TakeMagazine(i, M("RifleMag")); },
      [](IItemsPool &p, UnitWeaponsInfo &i) { p.Rearm(i); },
      [](IItemsPool &p, UnitWeaponsInfo &) { (void)p.FindWeapon(-1, 0); },
      [](IItemsPool &p, UnitWeaponsInfo &) { (void)p.FindMagazine(-1); },
      [](IItemsPool &p, UnitWeaponsInfo &) { WeaponTypeCountList l; p.ListWeapons(l, -1, 0); },
      [](IItemsPool &p, UnitWeaponsInfo &) { MagazineTypeCountList l; p.ListMagazines(l, -1, 0); },
  };
  // Kept in a variable because the same pools are used again after their entities are gone.
  std::vector<PoolOver> pools = Pools();
  for (const PoolOver &over : pools) {
    SCOPED_TRACE(over.what);
    for (size_t i = 0; i < std::size(operations); ++i) {
      UnitWeaponsInfo info = Info();
      const int before = over.record->locks;
      operations[i](*over.pool, info);
      // At least one lock more than before, as an operation may lock again within its own lock.
      // What counts is that the numbers of locks and unlocks meet at the end.
      EXPECT_GT(over.record->locks, before) << i;
      EXPECT_EQ(over.record->locks, over.record->unlocks) << i;
    }
  }

  // The entities go.
  body = nullptr;
  crate = nullptr;
  for (const PoolOver &over : pools) {
    SCOPED_TRACE(over.what);
    EXPECT_EQ(over.pool->GetEntity(), nullptr);
    // Filled beforehand to show that the call empties the text and does not just leave it alone.
    RString text = "stale";
    EXPECT_TRUE(over.pool->GetActionHint(text, units[0], true).IsEmpty());
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(over.pool->CanDrop(units[0]));
    EXPECT_FALSE(over.pool->CanTake(units[0]));
    EXPECT_FALSE(over.pool->CanRearm(units[0]));
    EXPECT_EQ(over.pool->FindWeapon(-1, 0), nullptr);
    EXPECT_EQ(over.pool->FindMagazine(-1), nullptr);
    WeaponTypeCountList weapons;
    // A list may already hold rows from elsewhere. The pool adds to it, so with no entity the row
    // of 3 stays as it was and is not cleared.
    weapons.Add(ItemTypeCount<WeaponType>{W("Item"), 3});
    over.pool->ListWeapons(weapons, -1, 0);
    ASSERT_EQ(weapons.Size(), 1);
    EXPECT_EQ(weapons[0].count, 3);
    EXPECT_TRUE(MagazineRows(*over.pool).empty());
    UnitWeaponsInfo info = Info();
    for (const auto &operation : operations) operation(*over.pool, info);
  }
  EXPECT_EQ(Lines("Action::Process - No target"), 0) << "no action without an entity";
  // The pools are destroyed before the log is read, so that a complaint made while they let go of
  // their links is counted too.
  pools.clear();
  EXPECT_EQ(Lines("_locked>0"), 0);
  EXPECT_EQ(Lines("locked ("), 0) << "no link left locked at the end";
}

} // namespace entityitemspoolstest
