// The gear displays on objects of the running world: on a dead body, on a
// box's cargo and on a new weapon holder placed in front of a soldier; the
// reach that closes them, the holder's lifetime with its displays, their
// refresh from the unit, and their end as the world's user dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Ui/displayGear.hpp"
#include "lib/Ui/gearControls.hpp"
#include "lib/Ui/staticControls.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Ui/gearDisplayFixture.hpp"
#include "tests/lib/Ui/poolFixture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {
// While set, allocations that may fail without throwing do fail.
bool GGearWorldFailNothrowNew = false;
} // namespace

// The plain operator new stays behind every allocation, so each delete
// matches its new.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
  if (GGearWorldFailNothrowNew) return nullptr;
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}

namespace {

// A person who may not place anything on the ground.
class GroundlessPerson : public Person {
public:
  using Person::Person;
  bool IsNoGroundGear() const override { return true; }
};

class GearWorldTest : public pooltest::PoolTest {
protected:
  std::string ExtraConfig() const override { return geardisplaytest::GearResourceText(true); }
  void SetUp() override {
    pooltest::PoolTest::SetUp();
    const std::string csv = geardisplaytest::GearDisplayStrings;
    QIStrStream in(csv.data(), static_cast<uint32_t>(csv.size()));
    LoadIntoStringtable("Global", in, 0, true, false);
    geardisplaytest::AddGearWorldClasses();
    soldier = persons[0];
    soldier->SetPosition(Vector3P(100, 10, 100));

    body = new Person(nullptr, typetest::LoadType<EntityAITypePlain>("PoolBody"), CreateObjectId{});
    WeaponsState &state = body->GetWeaponsState();
    state.AddWeapon(body, W("Rifle"));
    state.AddWeapon(body, W("Pistol"));
    Ref<Magazine> empty = Full("RifleMag");
    empty->SetAmmo(0);
    for (const Ref<Magazine> &magazine : {Full("RifleMag"), empty, Full("PistolMag")}) state.AddMagazine(body, magazine);

    box = new EntityAI(nullptr, typetest::LoadType<EntityAITypePlain>("PoolCrate"), CreateObjectId{});
    box->SetPosition(Vector3P(100, 10, 100));
    Supply *supply = box->GetSupply();
    supply->AddWeaponCargo(W("Rifle"), 1, true);
    supply->AddWeaponCargo(W("Launcher"), 1, true);
    for (const char *name : {"Rocket", "RifleMag", "Rocket"}) supply->AddMagazineCargo(Full(name), true);
  }
  void Release() override {
    GGearWorldFailNothrowNew = false;
    world.DestroyUserDialog();
    display = nullptr;
    soldier = nullptr;
    body = nullptr;
    box = nullptr;
    truck = nullptr;
    for (AIUnit *unit : units) unit->SetInVehicle(nullptr);
    geardisplaytest::ReleaseGearWorld(world);
    ClearStringtables();
    pooltest::PoolTest::Release();
  }
  // The pool list rows as "name count", sorted.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    GearPoolListBox *list = display->GetPoolList();
    for (int row = 0; row < list->GetRows(); ++row)
      rows.push_back(std::string(list->GetData(row, 1).Data()) + " " + list->GetText(row, 0).Data());
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  int WorldEntities() { return world.SlowVehicles().Size() + world.VerySlowVehicles().Size(); }
  // The holder of a display on one, else null.
  static EntityAI *HolderOf(DisplayGear *gear) {
    auto *supply = dynamic_cast<DisplayGearSupply *>(gear);
    return supply ? supply->GetTarget() : nullptr;
  }

  Ref<Person> soldier, body;
  Ref<EntityAI> box, truck;
  Ref<DisplayGear> display;
};

TEST_F(GearWorldTest, TheBodyAndTheContainerDisplaysShowTheirObject) {
  struct Case {
    const char *what;
    bool onBody;
    std::vector<std::string> rows;
  } cases[] = {
      {"body", true, {"Pistol 1", "PistolMag 1", "Rifle 1", "RifleMag 2"}},
      {"box", false, {"Launcher 1", "Rifle 1", "RifleMag 1", "Rocket 2"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    display = c.onBody ? CreateDisplayGearBody(units[0], body) : CreateDisplayGearOnContainer(units[0], box);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(Rows(), c.rows) << "an empty magazine of the body is listed too";
    EXPECT_STREQ(display->GetResource().Data(), "RscDisplayGear");
    EXPECT_TRUE(display->GetEnableSimulation());
    EXPECT_FALSE(display->HasCloseButton());
    EXPECT_FALSE(display->GetCtrl(DisplayGear::IDCClose)->IsEnabled());
    // The display's own weapons info holds the soldier's entry alone.
    const AutoArray<UnitWeaponsInfo> &entries = display->GetWeaponsInfo()->GetEntries();
    ASSERT_EQ(entries.Size(), 1);
    EXPECT_EQ(entries[0].unit.GetLink(), units[0]);
    EXPECT_EQ(display->FindUnitInfo(), &display->GetWeaponsInfo()->GetEntries()[0]);
  }
}

TEST_F(GearWorldTest, OnFootANewHolderIsPlacedHalfAMetreAhead) {
  for (const bool multiplayer : {false, true}) {
    SCOPED_TRACE(multiplayer);
    SetMultiplayer(multiplayer);
    network.calls.clear();
    const int before = WorldEntities();
    display = CreateDisplayGearSupply(nullptr, units[0], GearDisplayResource);
    ASSERT_NE(display, nullptr);
    EntityAI *holder = HolderOf(display);
    ASSERT_NE(holder, nullptr);
    EXPECT_STREQ(holder->GetAIType()->GetName().Data(), "WeaponHolder");
    EXPECT_FLOAT_EQ(holder->Position().X(), 100.0f);
    EXPECT_FLOAT_EQ(holder->Position().Y(), 10.0f) << "on the ground";
    EXPECT_FLOAT_EQ(holder->Position().Z(), 100.5f);
    EXPECT_EQ(holder->Transform().DirectionUp(), Vector3P(0, 1, 0));
    EXPECT_EQ(holder->Transform().Direction(), Vector3P(0, 0, 1));
    EXPECT_EQ(WorldEntities(), before + 1) << "inserted into the world";
    EXPECT_EQ(holder->GetSupply()->GetHoldCount(), 1);
    const std::vector<std::string> created = multiplayer ? std::vector<std::string>{"createVehicle 6 '' -1"}
                                                         : std::vector<std::string>{};
    EXPECT_EQ(network.calls, created);
    display = nullptr;
  }
}

TEST_F(GearWorldTest, TheSupplyOpenerRefusesWhereNoHolderMayBePlaced) {
  truck = new EntityAI(nullptr, plainType, CreateObjectId{});
  ASSERT_EQ(truck->GetSupply(), nullptr);
  Ref<Person> groundless = new GroundlessPerson(nullptr, soldierType, CreateObjectId{});
  Join(groundless, mainSubgroup, "G");
  AIUnit *held = units.back();
  const int before = WorldEntities();

  units[0]->SetInVehicle(truck);
  EXPECT_EQ(CreateDisplayGearSupply(nullptr, units[0], GearDisplayResource), nullptr) << "a truck without supply";
  EXPECT_EQ(CreateDisplayGearSupply(nullptr, held, GearDisplayResource), nullptr) << "the no-ground-gear state";
  EXPECT_EQ(CreateDisplayGearSupply(nullptr, nullptr, GearDisplayResource), nullptr);
  EXPECT_EQ(WorldEntities(), before) << "no holder was made";

  // In a vehicle with a supply the display is on the vehicle's.
  units[0]->SetInVehicle(box);
  display = CreateDisplayGearSupply(nullptr, units[0], GearDisplayResource);
  EXPECT_EQ(HolderOf(display), box.GetRef());
  EXPECT_EQ(WorldEntities(), before);
}

TEST_F(GearWorldTest, AHolderWithoutItsDisplayIsMarkedForDeletion) {
  SetMultiplayer(true);
  GGearWorldFailNothrowNew = true;
  display = CreateDisplayGearSupply(nullptr, units[0], GearDisplayResource);
  GGearWorldFailNothrowNew = false;
  EXPECT_EQ(display, nullptr);
  ASSERT_EQ(network.created.size(), 1u);
  auto *holder = dynamic_cast<EntityAI *>(network.created[0]);
  ASSERT_NE(holder, nullptr);
  EXPECT_TRUE(holder->IsDeleted());
  EXPECT_EQ(holder->GetSupply()->GetHoldCount(), 0);
}

TEST(GearReach, TheLimitIsCappedAndNeverNegative) {
  struct Case {
    float supplyRadius, collisionRadius, limit;
  } cases[] = {{2, 0.5f, 5.4f}, {30, 0.5f, 40}, {-100, 0.5f, 0}, {0, 0, 1.5f}};
  for (const Case &c : cases) EXPECT_FLOAT_EQ(GearReachLimit(c.supplyRadius, c.collisionRadius), c.limit) << c.supplyRadius;
}

TEST_F(GearWorldTest, TheDisplaysCloseOutOfReach) {
  // The box has no model: its supply point is its origin, its radius 1, and
  // the soldier has no collision radius: a reach of (1 + 1) x 1.5 = 3 m.
  struct Case {
    float distance;
    bool closes;
  } cases[] = {{10, true}, {3.5f, true}, {2.5f, false}, {0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.distance);
    soldier->SetPosition(Vector3P(100 + c.distance, 10, 100));
    display = CreateDisplayGearOnContainer(units[0], box);
    display->OnSimulate(nullptr);
    EXPECT_EQ(display->GetExitCode(), c.closes ? 2 : -1);
  }
  // The reach is about where the box is.
  box->SetPosition(Vector3P(110, 10, 100));
  soldier->SetPosition(Vector3P(108, 10, 100));
  display = CreateDisplayGearOnContainer(units[0], box);
  display->OnSimulate(nullptr);
  EXPECT_EQ(display->GetExitCode(), -1);
}

TEST_F(GearWorldTest, TheBodyDisplayClosesWhenTheSoldierDiesOrTheBodyGoes) {
  body->SetPosition(Vector3P(100, 10, 101));
  display = CreateDisplayGearBody(units[0], body);
  display->OnSimulate(nullptr);
  EXPECT_EQ(display->GetExitCode(), -1);
  units[0]->SetLifeState(1);
  display->OnSimulate(nullptr);
  EXPECT_EQ(display->GetExitCode(), 2) << "the soldier died";

  units[0]->SetLifeState(0);
  display = CreateDisplayGearBody(units[0], body);
  body = nullptr;
  display->OnSimulate(nullptr);
  EXPECT_EQ(display->GetExitCode(), 2) << "the body is gone";
}

TEST_F(GearWorldTest, TheLastDisplayOnAnEmptiedLocalHolderDeletesIt) {
  struct Case {
    const char *what;
    bool secondDisplay, magazineLeft, local;
    bool deletedAfterFirst, deletedAfterLast;
  } cases[] = {
      {"one display, nothing dropped", false, false, true, true, true},
      {"two displays", true, false, true, false, true},
      {"a magazine left", false, true, true, false, false},
      {"a remote holder", false, false, false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<DisplayGear> first = CreateDisplayGearSupply(nullptr, units[0], GearDisplayResource);
    Ref<EntityAI> holder = HolderOf(first);
    ASSERT_NE(holder, nullptr);
    Ref<DisplayGear> second = c.secondDisplay ? CreateDisplayGearOnContainer(units[1], holder) : nullptr;
    EXPECT_EQ(holder->GetSupply()->GetHoldCount(), c.secondDisplay ? 2 : 1);
    if (c.magazineLeft) holder->GetSupply()->AddMagazineCargo(Full("RifleMag"), true);
    holder->SetLocal(c.local);
    first = nullptr;
    EXPECT_EQ(holder->IsDeleted(), c.deletedAfterFirst);
    second = nullptr;
    EXPECT_EQ(holder->IsDeleted(), c.deletedAfterLast);
    EXPECT_EQ(holder->GetSupply()->GetHoldCount(), 0);
  }
}

TEST_F(GearWorldTest, TheRefreshRebuildsTheEntryFromTheSoldier) {
  display = CreateDisplayGearOnContainer(units[0], box);
  // The take as its action would do it: the magazine moves from the box to
  // the soldier.
  Supply *supply = box->GetSupply();
  Ref<Magazine> taken = supply->GetMagazineCargo(1);
  ASSERT_STREQ(taken->GetType()->GetName().Data(), "RifleMag");
  ASSERT_TRUE(supply->RemoveMagazineCargo(taken));
  soldier->GetWeaponsState().AddMagazine(soldier, taken);
  EXPECT_EQ(display->FindUnitInfo()->magazines[0], nullptr) << "the entry is a copy";
  display->Refresh();
  EXPECT_EQ(display->FindUnitInfo()->magazines[0], taken.GetRef());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Launcher 1", "Rifle 1", "RifleMag ", "Rocket 2"}))
      << "the box has none left, the soldier carries one";
}

TEST_F(GearWorldTest, OnlyTheSupplyDisplayShowsTheFilterImage) {
  uitest::UiEngine engine;
  Engine *previous = GEngine;
  GEngine = &engine;
  Ref<Texture> rifles = new cluttertest::PixelTexture(8, 8, std::vector<uint32_t>(64));
  engine.textBank.textures["icons\\r.paa"] = rifles;
  for (const bool onBody : {false, true}) {
    SCOPED_TRACE(onBody);
    display = onBody ? CreateDisplayGearBody(units[0], body) : CreateDisplayGearOnContainer(units[0], box);
    display->OnButtonClicked(DisplayGear::IDCNextFilter);
    EXPECT_EQ(display->GetFilter(), 1);
    auto *picture = dynamic_cast<CStatic *>(display->GetCtrl(DisplayGear::IDCFilterPicture));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetPicture(), onBody ? nullptr : rifles.GetRef());
  }
  display = nullptr;
  GEngine = previous;
}

// The world's close call ends the display inside it: with the world's
// reference the only one, the display is gone when the call returns, and
// the world no longer names it; a new one opens after it.
TEST_F(GearWorldTest, ClosingAsTheUserDialogDeletesTheDisplay) {
  for (const bool onBody : {false, true}) {
    SCOPED_TRACE(onBody);
    for (int round = 0; round < 2; ++round) {
      Ref<DisplayGear> opened = onBody ? CreateDisplayGearBody(units[0], body) : CreateDisplayGearOnContainer(units[0], box);
      ASSERT_TRUE(world.SetUserDialog(opened));
      const LLink<Display> watched(opened.GetRef());
      opened = nullptr;
      AbstractOptionsUI *options = world.GetUserDialog();
      if (round == 0) {
        options->OnRootClosed(2);
      } else {
        // Through the chain's own step: cancel ends the root.
        world.GetUserDialog()->OnButtonClicked(2);
        options->SimulateHUD(nullptr);
      }
      EXPECT_EQ(watched.GetLink(), nullptr);
      EXPECT_EQ(world.GetUserDialog(), nullptr);
    }
  }
  EXPECT_EQ(box->GetSupply()->GetHoldCount(), 0);
}

// The world's step of its user dialog closes a gear display that ended
// itself there: the soldier walked away from the box.
TEST_F(GearWorldTest, TheWorldClosesAGearDialogThatEnded) {
  Ref<DisplayGear> opened = CreateDisplayGearOnContainer(units[0], box);
  ASSERT_TRUE(world.SetUserDialog(opened));
  const LLink<Display> watched(opened.GetRef());
  opened = nullptr;
  world.SimulateDisplays(0.1f);
  EXPECT_EQ(world.GetUserDialog(), watched.GetLink()) << "still within reach";
  soldier->SetPosition(Vector3P(110, 10, 100));
  world.SimulateDisplays(0.1f);
  EXPECT_EQ(watched.GetLink(), nullptr);
  EXPECT_EQ(world.GetUserDialog(), nullptr);
}

// A vehicle's supply action opens the gear on the vehicle's supply as the
// user dialog, unless another dialog is open.
TEST_F(GearWorldTest, TheWorldOpensTheGearOnAVehiclesSupply) {
  world.OpenGearDisplay(units[0], box);
  auto *opened = dynamic_cast<DisplayGearSupply *>(world.GetUserDialog());
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->GetTarget(), box.GetRef());
  EXPECT_EQ(box->GetSupply()->GetHoldCount(), 1);
  world.OpenGearDisplay(units[1], box);
  EXPECT_EQ(world.GetUserDialog(), opened) << "one user dialog at a time";
  EXPECT_EQ(box->GetSupply()->GetHoldCount(), 1) << "the refused display let go of the supply";
}

// A gear display that is not the user dialog leaves the world's alone.
TEST_F(GearWorldTest, ClosingLeavesAnotherUserDialogOpen) {
  Ref<Display> other = new Display();
  ASSERT_TRUE(world.SetUserDialog(other));
  display = CreateDisplayGearOnContainer(units[0], box);
  display->OnRootClosed(2);
  EXPECT_EQ(world.GetUserDialog(), other.GetRef());
}

// The mission display's gear child asks with 1003 for the gear of the
// unit the camera is on, which opens as the world's user dialog.
TEST_F(GearWorldTest, TheMissionDisplayOpensTheGearOfTheCameraUnitAsTheUserDialog) {
  Ref<DisplayMission> mission = new DisplayMission();
  mission->OnChildDestroyed(DisplayMission::GearIDD, 1003);
  EXPECT_EQ(world.GetUserDialog(), nullptr) << "no unit under the camera";
  world.SwitchCameraTo(soldier, World::CamInternal, false);
  mission->OnChildDestroyed(DisplayMission::GearIDD, 2);
  EXPECT_EQ(world.GetUserDialog(), nullptr) << "another exit code opens nothing";
  mission->OnChildDestroyed(DisplayMission::GearIDD, 1003);
  auto *gear = dynamic_cast<DisplayGear *>(world.GetUserDialog());
  ASSERT_NE(gear, nullptr);
  EXPECT_STREQ(gear->GetResource().Data(), "RscDisplayGear");
  EXPECT_EQ(gear->GetUnit(), units[0]);
  EXPECT_EQ(mission->GetChild(), nullptr) << "the gear is no child of the mission display";
  world.SwitchCameraTo(nullptr, World::CamInternal, false);
}

} // namespace
