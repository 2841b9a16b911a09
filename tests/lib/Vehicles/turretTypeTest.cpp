// Turret types: the keys and nested tree they load, the turret paths, the
// role flags of the vehicle type, the model pass and the fire permissions.
#include <gtest/gtest.h>

#include <string>

#include "lib/Animation/animation.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace {

using crewtest::CrewModel;
using crewtest::OpenTransportType;

// The vehicles' base class is of a simulation without a vehicle class of
// its own, so that its type (the parent of the tests' types) reads no keys
// of a tank.
const char *const TurretConfig = R"(
class CfgOpticsEffect { class TankGunnerOptics1 { type = "colorCorrections"; priority = 3; params[] = {1, 0.5}; }; };
class CfgWeapons {
  class W1 {};
  class Ranged { muzzles[] = {"this"}; modes[] = {"Near", "Far"}; class Near { maxRange = 400; }; class Far { maxRange = 600; }; };
  class Short { muzzles[] = {"this"}; modes[] = {"Single"}; class Single { maxRange = 300; }; };
};
class NewTurret { TURRET_KEYS; };
class LoopTurret : NewTurret { class Turrets {}; };
class CfgVehicles {
  class Vehicle { scope = 2; simulation = "zsu"; VEHICLE_KEYS; };
  class Plain : Vehicle {
    class Turrets { class MainTurret : NewTurret {}; };
  };
  class Nested : Vehicle {
    class Turrets {
      class MainTurret : NewTurret {
        commanding = 0;
        class Turrets { class CommanderOptics : NewTurret { primaryGunner = 0; commanding = 0; }; };
      };
      x = 1;
    };
  };
  class Commanded : Vehicle {
    class Turrets {
      class MainTurret : NewTurret {
        commanding = 0;
        class Turrets { class CommanderOptics : NewTurret { primaryGunner = 0; commanding = 1; }; };
      };
    };
  };
  class Effects : Vehicle {
    class Turrets {
      class MainTurret : NewTurret {
        gunnerOpticsEffect[] = {"TankGunnerOptics1", "Missing"}; weapons[] = {"W1", "Nope"};
      };
    };
  };
  class Looping : Vehicle { class Turrets { class MainTurret : LoopTurret {}; }; };
  class Modelled : Vehicle {
    driverOpticsEffect[] = {"TankGunnerOptics1"};
    class Turrets {
      class MainTurret : NewTurret {
        body = "mainTurret"; gunnerOpticsEffect[] = {"TankGunnerOptics1"};
        class HitPoints {
          class HitTurret { armor = 0.5; material = 1; name = "turret"; passThrough = 1; };
          class HitGun { armor = 0.25; material = 1; name = "gun"; passThrough = 1; };
        };
      };
      class Sloped : NewTurret { gunBeg = "slope high"; gunEnd = "slope low"; memoryPointGun = ""; };
      class Bare : NewTurret { gunBeg = "nowhere"; memoryPointGun = ""; };
    };
  };
  MORE_VEHICLES;
};
)";

// The configuration with "MORE_VEHICLES;" replaced by the classes given.
std::string TurretText(const std::string &vehicles = std::string()) {
  // The marker is replaced together with its semicolon, so with no argument the list of vehicles
  // simply ends there. Classes passed in land inside CfgVehicles after the fixed ones and can
  // derive from "Vehicle". The marker must stay in the text: without it find() gives npos and
  // replace() throws.
  std::string text = TurretConfig;
  const std::string marker = "MORE_VEHICLES;";
  text.replace(text.find(marker), marker.size(), vehicles);
  return text;
}

// Starts every test from the fixed classes alone. A test that needs more vehicles calls UseCrew
// again with its own text, and does so before it makes its first type.
class TurretTypeTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override { UseCrew(TurretText()); }
};

TEST_F(TurretTypeTest, LoadConvertsAnglesAndKeepsTheDefaults) {
  // Empties the log first, so that the count at the end covers only what loading "Plain" writes.
  lines.lines.clear();
  Ref<OpenTransportType> type = Make("Plain");
  ASSERT_EQ(type->GetTurrets().Size(), 1);
  const TurretType &turret = *type->GetTurrets()[0];
  // The limits are held in radians: -0.0872664601 is -5 degrees and 0.436332315 is 25 degrees.
  EXPECT_EQ(turret.GetMinElev(), -0.0872664601f);
  EXPECT_EQ(turret.GetMaxElev(), 0.436332315f);
  EXPECT_EQ(turret.GetInitElev(), 0.0f);
  EXPECT_EQ(turret.GetInitTurn(), 0.0f);
  EXPECT_EQ(turret.GetLodTurnedIn(), -1);
  EXPECT_EQ(turret.GetLodTurnedOut(), -1);
  EXPECT_EQ(turret.GetMaxHorizontalRotSpeed(), 1.2f);
  EXPECT_STREQ(turret.GetGunnerAction().Data(), "Gunner");
  EXPECT_STREQ(turret.GetGunnerInAction().Data(), "GunnerIn");
  // Defaults are not reported as missing.
  EXPECT_EQ(Lines("No entry"), 0) << testing::PrintToString(lines.lines);
}

TEST_F(TurretTypeTest, NestedTurretsFormATreeThatPathsWalk) {
  Ref<OpenTransportType> type = Make("Nested");
  // The plain value "x = 1" among the turrets of "Nested" must not count: only classes become
  // turrets, so the size is 1.
  ASSERT_EQ(type->GetTurrets().Size(), 1);
  const TurretType &main = *type->GetTurrets()[0];
  ASSERT_EQ(main.GetTurrets().Size(), 1);
  // A path is a list of indices, one for each level: the first picks from the vehicle type's
  // turrets, the next from that turret's own. The length decides how far it goes, so the same
  // array gives the nested turret with 2 and its parent with 1.
  const int nestedPath[] = {0, 0};
  EXPECT_EQ(type->GetTurretType(nestedPath, 2), main.GetTurrets()[0].GetRef());
  EXPECT_EQ(type->GetTurretType(nestedPath, 1), &main);

  struct Case {
    std::vector<int> path;
    const char *line;
  };
  // The empty path has a message of its own. The others fail at different depths: an index past
  // the end or below zero at the first level, the same at the second, and a third index below a
  // turret that has no turrets.
  const Case cases[] = {
      {{}, "log: Empty turret path"},
      {{1}, "log: Invalid turret path"},
      {{-1}, "log: Invalid turret path"},
      {{0, 1}, "log: Invalid turret path"},
      {{0, -1}, "log: Invalid turret path"},
      {{0, 0, 0}, "log: Invalid turret path"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    lines.lines.clear();
    // A bad path is answered with null and exactly one log line, so callers have to check the
    // result.
    EXPECT_EQ(type->GetTurretType(c.path.data(), int(c.path.size())), nullptr);
    EXPECT_EQ(lines.Count(c.line), 1) << testing::PrintToString(lines.lines);
  }
}

TEST_F(TurretTypeTest, RoleFlagsComeFromTheWholeTree) {
  Ref<OpenTransportType> nested = Make("Nested");
  // The main turret supplies the gunner. The nested one has both "primaryGunner" and "commanding"
  // at 0 and makes no observer, and as no turret commands, command stays with the driver.
  EXPECT_TRUE(nested->HasGunner());
  EXPECT_FALSE(nested->HasObserver());
  EXPECT_TRUE(nested->DriverIsCommander());
  Ref<OpenTransportType> commanded = Make("Commanded");
  EXPECT_TRUE(commanded->HasGunner());
  // The only difference from "Nested" is "commanding = 1" on the inner turret, so the flag has to
  // be gathered from below the first level to take command from the driver.
  EXPECT_FALSE(commanded->DriverIsCommander());
  // Without a Turrets class there is no gunner, and the driver commands.
  EXPECT_FALSE(Make("Vehicle")->HasGunner());
  EXPECT_TRUE(Make("Vehicle")->DriverIsCommander());

  // The walk is depth first with each type's path.
  class PathRecorder : public ITurretTypeFunc {
  public:
    // Copies the path into a vector so that each visit can be compared after the walk. Returning
    // false lets the walk go on to the next turret, and the whole walk then returns false too.
    bool operator()(const EntityAIType &, const TurretType &, const TurretPath &path) override {
      std::vector<int> p;
      for (int i = 0; i < path.Size(); ++i) p.push_back(path[i]);
      paths.push_back(p);
      return false;
    }
    std::vector<std::vector<int>> paths;
  } recorder;
  EXPECT_FALSE(commanded->ForEachTurretType(recorder));
  EXPECT_EQ(recorder.paths, (std::vector<std::vector<int>>{{0}, {0, 0}}));
}

TEST_F(TurretTypeTest, OpticsEffectsAndWeaponsKeepOneSlotPerName) {
  Ref<OpenTransportType> type = Make("Effects");
  const TurretType &turret = *type->GetTurrets()[0];
  const AutoArray<OpticsEffect> &effects = turret.GetGunnerOpticsEffect();
  // "Missing" has no class in CfgOpticsEffect but still takes its place, with an empty type and no
  // parameters, so an index into the effects matches the index into the configured names.
  ASSERT_EQ(effects.Size(), 2);
  EXPECT_STREQ(effects[0].type.Data(), "colorCorrections");
  EXPECT_EQ(effects[0].priority, 3);
  ASSERT_EQ(effects[0].params.Size(), 2);
  EXPECT_FLOAT_EQ(effects[0].params[1], 0.5f);
  EXPECT_TRUE(effects[1].type.IsEmpty());
  EXPECT_EQ(effects[1].params.Size(), 0);
  const RefArray<WeaponType> &weapons = turret.GetWeapons()._weapons;
  ASSERT_EQ(weapons.Size(), 2);
  ASSERT_NE(weapons[0].GetRef(), nullptr);
  EXPECT_STREQ(weapons[0]->GetName().Data(), "W1");
  // A name without a class is made and loaded all the same.
  ASSERT_NE(weapons[1].GetRef(), nullptr);
  EXPECT_STREQ(weapons[1]->GetName().Data(), "Nope");
}

TEST_F(TurretTypeTest, TurretWeaponsRaiseTheWeaponRange) {
  // The weapons sit only on the inner turret, so the range has to come up through two levels.
  // "Ranged" has modes of 400 and 600 and the farther one counts, giving 600.
  UseCrew(TurretText(R"(
  class Armed : Vehicle { class Turrets { class MainTurret : NewTurret {
    class Turrets { class Top : NewTurret { weapons[] = {"W1", "Ranged"}; }; }; }; }; };)"));
  EXPECT_EQ(Make("Armed")->GetMaxWeaponRange(), 600.0f);
  EXPECT_EQ(Make("Nested")->GetMaxWeaponRange(), 0.0f);
}

TEST_F(TurretTypeTest, TurretWeaponsRaiseTheTypesOwnRange) {
  // The ranges combine as a maximum, not a sum: 300 from "Short" and 600 from "Ranged" give 600. A
  // turret without weapons must not lower the vehicle's own 300.
  UseCrew(TurretText(R"(
  class ShortArmed : Vehicle { weapons[] = {"Short"}; class Turrets { class MainTurret : NewTurret {
    weapons[] = {"Ranged"}; }; }; };
  class ShortOnly : Vehicle { weapons[] = {"Short"}; class Turrets { class MainTurret : NewTurret {}; }; };)"));
  EXPECT_EQ(Make("ShortArmed")->GetMaxWeaponRange(), 600.0f) << "from its own 300 to its turret's 600";
  EXPECT_EQ(Make("ShortOnly")->GetMaxWeaponRange(), 300.0f) << "without turret weapons it keeps its own";
}

TEST_F(TurretTypeTest, ATurretsTreeThatInheritsItsAncestorStopsAtSixteenLevels) {
  // The text cannot name a class inside itself: the loop is made here.
  ParamEntryPtr loop = Pars() >> "LoopTurret";
  // "Again" is put into the Turrets of "LoopTurret" and then derives from "LoopTurret", so it
  // inherits the very Turrets class that holds it, and each level finds another "Again" below.
  // This has to be done before "Looping" is made, as the tree is built during that load.
  ParamClassPtr again = (*loop >> "Turrets")->AddClass("Again");
  again->SetBase(loop->GetClassInterface());
  lines.lines.clear();
  Ref<OpenTransportType> type = Make("Looping");
  int depth = 0;
  // Follows the first child down until a turret has none. The main turret counts as level 1.
  for (const TurretType *turret = type->GetTurrets()[0]; turret;
       turret = turret->GetTurrets().Size() ? turret->GetTurrets()[0].GetRef() : nullptr)
    ++depth;
  EXPECT_EQ(depth, TurretType::MaxNestingDepth);
  // One line for the whole tree: the load stops at the limit and does not report each level.
  EXPECT_EQ(Lines("Turrets nested deeper than 16 levels are left out"), 1) << testing::PrintToString(lines.lines);
}

// ---- the model pass ----

Ref<LODShapeWithShadow> SlopedModel() { return CrewModel(); }

TEST_F(TurretTypeTest, GunPointsGetInPointsAndHitPointsComeFromTheModel) {
  lines.lines.clear();
  Ref<OpenTransportType> type = Make("Modelled", SlopedModel());
  ASSERT_EQ(type->GetTurrets().Size(), 3);
  const TurretType &main = *type->GetTurrets()[0];
  // The position is the middle of the gun: (0, 2, 2) lies halfway between "gun breech" at (0, 2,
  // 1) and "gun muzzle" at (0, 2, 3), the values the test of coincident points reads.
  EXPECT_EQ(main.GetGunPos(), Vector3P(0, 2, 2));
  EXPECT_NEAR(main.GetGunDir().Z(), 1.0f, 1e-6f);
  EXPECT_EQ(main.GetGunDir().Y(), 0.0f);
  EXPECT_EQ(main.GetNeutralXRot(), 0.0f);
  // "memoryPointGun" names the muzzle itself.
  EXPECT_EQ(main.GetGunEffectPos(), Vector3P(0, 2, 3));
  // Without missile points in the model the missile position falls back to the gun's, and the flag
  // tells the two cases apart.
  EXPECT_EQ(main.GetMissilePos(), main.GetGunPos());
  EXPECT_FALSE(main.MissilePointsDefined());
  EXPECT_EQ(main.GetGunnerOpticsPoint(), 11);
  // Points 9 and 10 both lie nearest point 8: the later one wins.
  ASSERT_EQ(main.GetGetInPoints().Size(), 1);
  EXPECT_EQ(main.GetGetInPoints()[0].pos, 8);
  EXPECT_EQ(main.GetGetInPoints()[0].dir, 10);
  // The body the animation holder lacks.
  EXPECT_EQ(main.GetBodyAnim(), -1);
  EXPECT_EQ(lines.Count("log: Error: config.cpp/CfgVehicles/Modelled/Turrets/MainTurret/: Turret body mainTurret not "
                        "found while initializing the model box"),
            1)
      << testing::PrintToString(lines.lines);
  // The turret's hit points join the vehicle type's, with its armour
  // (100).
  ASSERT_GE(main.GetHitTurret(), 0);
  ASSERT_GE(main.GetHitGun(), 0);
  EXPECT_STREQ(type->GetHitPoints()[main.GetHitTurret()].name.Data(), "HitTurret");
  EXPECT_STREQ(type->GetHitPoints()[main.GetHitGun()].name.Data(), "HitGun");
  // The configured armour is a share of the vehicle's: 0.25 x 100 = 25.
  EXPECT_FLOAT_EQ(type->GetHitPoints()[main.GetHitGun()].armor, 25.0f);

  const TurretType &sloped = *type->GetTurrets()[1];
  // 0.785398185 is 45 degrees, the slope of the line between the two points. The level gun of the
  // main turret gives 0.
  EXPECT_EQ(sloped.GetNeutralXRot(), 0.785398185f);
  EXPECT_EQ(sloped.GetGunEffectPos(), sloped.GetGunPos());

  const TurretType &bare = *type->GetTurrets()[2];
  // "nowhere" is no point of the model. The gun then sits at the origin and aims along Z, and the
  // missile direction and effect position follow it.
  EXPECT_EQ(bare.GetGunPos(), Vector3P(0, 0, 0));
  EXPECT_EQ(bare.GetGunDir(), Vector3P(0, 0, 1));
  EXPECT_EQ(bare.GetNeutralXRot(), 0.0f);
  EXPECT_EQ(bare.GetMissileDir(), bare.GetGunDir());
  EXPECT_EQ(bare.GetGunEffectPos(), Vector3P(0, 0, 0));
}

// A skeletal model with the bones "root" and its child "arm", an animation
// on each ("onRoot", "onArm") bound in the memory level, and the crew
// memory level.
struct SkeletonRig {
  SkeletonRig() {
    const std::string bones = "class CfgSkeletons { class Pair { skeletonInherit = \"\"; isDiscrete = 0;"
                              " skeletonBones[] = {\"root\", \"\", \"arm\", \"root\"}; }; };";
    // EXPECT is used because the ASSERT macros return from the function and cannot stand in a
    // constructor.
    EXPECT_EQ(skeletons.ParseText(bones.c_str(), bones.size(), "model.cfg"), LSOK);
    model = CrewModel();
    // The order matters to a reader changing the rig: the skeleton is in place before the
    // animations whose selections name its bones, and the animations are set before their holder
    // binds them to the memory level.
    model->_animationType = AnimTypeSkeletal;
    model->_skeleton = new Skeleton("Pair", (skeletons >> "CfgSkeletons").GetPointer());
    const std::string text = "class Animations { class onRoot { type = \"hide\"; selection = \"root\"; };"
                             " class onArm { type = \"hide\"; selection = \"arm\"; }; };";
    EXPECT_EQ(animations.ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
    model->SetAnimations(*(animations >> "Animations"));
    model->GetAnimationHolder()->InitLevel(model, model->FindMemoryLevel());
  }
  ParamFile skeletons, animations;
  Ref<LODShapeWithShadow> model;
};

TEST_F(TurretTypeTest, NestedTurretsMustFollowTheSkeleton) {
  // In the skeleton "arm" is the child of "root". "Follows" nests its turrets the same way, while
  // "Inverted" puts the turret that moves "root" inside the one that moves "arm".
  UseCrew(TurretText(R"(
  class Follows : Vehicle { class Turrets { class MainTurret : NewTurret { body = "onRoot";
    class Turrets { class Top : NewTurret { body = "onArm"; }; }; }; }; };
  class Inverted : Vehicle { class Turrets { class MainTurret : NewTurret { body = "onArm";
    class Turrets { class Top : NewTurret { body = "onRoot"; }; }; }; }; };)"));
  const std::string mismatch = "structure of turrets in config does not match the skeleton";
  {
    // Each half has its own rig, declared before the type, so the type is destroyed before the rig
    // and the second half starts from a fresh model.
    SkeletonRig rig;
    ASSERT_NE(rig.model->GetAnimationHolder(), nullptr);
    lines.lines.clear();
    Ref<OpenTransportType> follows = Make("Follows", rig.model);
    const TurretType &main = *follows->GetTurrets()[0];
    ASSERT_GE(main.GetBodyAnim(), 0);
    EXPECT_GE(main.GetBodyBone(*follows, rig.model->FindMemoryLevel()), 0);
    EXPECT_EQ(Lines(mismatch), 0) << testing::PrintToString(lines.lines);
  }
  {
    SkeletonRig rig;
    lines.lines.clear();
    Ref<OpenTransportType> inverted = Make("Inverted", rig.model);
    EXPECT_EQ(lines.Count("log: Type Inverted, model box - " + mismatch), 1) << testing::PrintToString(lines.lines);
  }
}

TEST_F(TurretTypeTest, CoincidentGunPointsAimAlongZ) {
  // With both ends on one point their difference is zero and gives no direction, so the aim must
  // fall back to Z. The position is still the named point, and the missile points count as defined
  // although they coincide.
  UseCrew(TurretText(R"(
  class Same : Vehicle {
    class Turrets { class MainTurret : NewTurret { gunBeg = "gun muzzle"; gunEnd = "gun muzzle";
      missileBeg = "gun breech"; missileEnd = "gun breech"; }; };
  };)"));
  Ref<OpenTransportType> type = Make("Same", CrewModel());
  const TurretType &turret = *type->GetTurrets()[0];
  EXPECT_EQ(turret.GetGunPos(), Vector3P(0, 2, 3));
  EXPECT_EQ(turret.GetGunDir(), Vector3P(0, 0, 1));
  EXPECT_EQ(turret.GetNeutralXRot(), 0.0f);
  EXPECT_TRUE(turret.MissilePointsDefined());
  EXPECT_EQ(turret.GetMissilePos(), Vector3P(0, 2, 1));
  EXPECT_EQ(turret.GetMissileDir(), Vector3P(0, 0, 1));
}

TEST_F(TurretTypeTest, WithoutAMemoryLevelEveryTurretHoldsOneEmptyGetInPoint) {
  Ref<OpenTransportType> type = Make("Nested", CrewModel(false));
  const TurretType &main = *type->GetTurrets()[0];
  const TurretType *both[] = {&main, main.GetTurrets()[0].GetRef()};
  for (const TurretType *turret : both) {
    // The list is not empty but holds one entry with both indices at -1, on the nested turret as
    // well as on its parent. Code that reads an entry has to test for -1.
    ASSERT_EQ(turret->GetGetInPoints().Size(), 1);
    EXPECT_EQ(turret->GetGetInPoints()[0].pos, -1);
    EXPECT_EQ(turret->GetGetInPoints()[0].dir, -1);
    EXPECT_EQ(turret->GetGunnerOpticsPoint(), -1);
  }
}

TEST_F(TurretTypeTest, DeinitShapeEmptiesModelDataAndInitShapeRebuildsIt) {
  Ref<OpenTransportType> type = Make("Modelled", SlopedModel());
  const TurretType &main = *type->GetTurrets()[0];
  // The number of points depends on the model, so it is remembered here and compared after the
  // rebuild.
  const int driverPoints = type->GetDriverGetInPoints().Size();
  // Both lists must hold something first, or finding them empty after DeinitShape would prove
  // nothing.
  ASSERT_EQ(type->GetDriverOpticsEffect().Size(), 1);
  ASSERT_EQ(main.GetGunnerOpticsEffect().Size(), 1);
  // Only the data is emptied: the type keeps its turret objects, so the reference taken above
  // still serves after both calls.
  type->DeinitShape();
  EXPECT_EQ(type->GetDriverGetInPoints().Size(), 0);
  EXPECT_EQ(type->GetCargoGetInListCount(), 0);
  EXPECT_EQ(main.GetGetInPoints().Size(), 0);
  EXPECT_EQ(main.GetGunnerOpticsEffect().Size(), 0);
  EXPECT_EQ(main.GetGunnerOpticsModel(), nullptr);
  type->InitShape();
  EXPECT_EQ(type->GetDriverGetInPoints().Size(), driverPoints);
  // The driver's effects come back with InitShape, unlike the turret's below.
  EXPECT_EQ(type->GetDriverOpticsEffect().Size(), 1);
  EXPECT_EQ(main.GetGetInPoints().Size(), 1);
  // The turret's effects are read again only by a new load.
  EXPECT_EQ(main.GetGunnerOpticsEffect().Size(), 0);
}

// ---- fire permissions ----

TEST_F(TurretTypeTest, TheLocalPlayerFiresFromTheInternalViewOnlyWhereAllowed) {
  UseCrew(TurretText(R"(
  class Closed : Vehicle { class Turrets { class MainTurret : NewTurret { inGunnerMayFire = 0; }; }; };
  class Strict : Vehicle { class Turrets { class MainTurret : NewTurret { gunnerFireAlsoInInternalCamera = 0; }; }; };)"));
  entitytest::WorldScope world;
  Ref<Object> player = new Object(nullptr, CreateObjectId{});
  Ref<Object> other = new Object(nullptr, CreateObjectId{});
  world.world.SetPlayerOn(player);
  world.world.SetPlayerControl(true);
  // In this test 0 stands for the internal view and 1 for a view outside it.
  world.world.SetCameraTypeBlended(0);

  // "inGunnerMayFire = 0" forbids firing to anyone, so even an object that is not the player is
  // refused.
  EXPECT_FALSE(Make("Closed")->GetTurrets()[0]->GunnerMayFireIn(other));
  Ref<OpenTransportType> strict = Make("Strict");
  const TurretType &turret = *strict->GetTurrets()[0];
  // The refusal needs all three conditions: the gunner is the player, the player has control, and
  // the view is internal. The checks below lift one at a time, and each time firing is allowed.
  EXPECT_FALSE(turret.GunnerMayFireIn(player));
  EXPECT_TRUE(turret.GunnerMayFireIn(other));
  world.world.SetCameraTypeBlended(1);
  EXPECT_TRUE(turret.GunnerMayFireIn(player));
  world.world.SetCameraTypeBlended(0);
  world.world.SetPlayerControl(false);
  EXPECT_TRUE(turret.GunnerMayFireIn(player));
  // Turned out: "outGunnerMayFire" 0 forbids it.
  EXPECT_FALSE(turret.GunnerMayFireOut(other));
  // The local objects are declared after the world and so are destroyed before it; the world lets
  // go of the player first.
  world.world.SetPlayerOn(nullptr);
}

} // namespace
