// A man's placement and views: his aiming and eye points with their
// fallbacks, transform changes and resets, the frame check, placing on a
// roadway or the ground, speed and size by his moves, the first-person and
// optics view limits and the first-person view direction.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "lib/AI/aiUnit.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/roadwayFixtures.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Soldiers/manAimFixture.hpp"

namespace {

using ManPlaceTest = manaimtest::ManAimTest;
using PlaceSoldier = manaimtest::RecoilSoldier;

// For float coordinates between 128 and 256 neighbouring values lie about 1.5e-5 apart, so there
// this tolerance asks for the same float; nearer to zero it leaves room for a few rounding steps.
constexpr float PlaceTol = 1e-5f;

// Compares axis by axis with non-fatal checks, so a failure names each axis that is off and the
// test goes on.
void PlaceExpectNear(const Vector3P &a, const Vector3P &b, float tol = PlaceTol) {
  EXPECT_NEAR(a.X(), b.X(), tol);
  EXPECT_NEAR(a.Y(), b.Y(), tol);
  EXPECT_NEAR(a.Z(), b.Z(), tol);
}

// A frame turned about the vertical axis alone: its up axis stays (0, 1, 0), so a height added in
// the world equals one added in the man's own space.
Matrix4P PlaceFrame(float heading, const Vector3P &position) {
  Matrix4P frame;
  frame.SetRotationY(heading);
  frame.SetPosition(position);
  return frame;
}

} // namespace

TEST_F(ManPlaceTest, AimingAndEyePositions) {
  Ref<PlaceSoldier> man = NewSoldier("Free");
  const Matrix4P frame = PlaceFrame(0.4f, Vector3P(100, 5, 200));
  man->SetTransform(frame);
  banktest::FrameLines lines;
  man->OnTransformChanged(frame, false);
  const Vector3P aim = frame.FastTransform(man->AnimatedMemoryPoint(type->GetAimPoint()));
  const Vector3P eye = frame.FastTransform(man->AnimatedMemoryPoint(type->GetPilotPoint()));
  // Were the two points equal, the checks below would also pass with the aiming and eye points
  // swapped.
  EXPECT_NE(aim, eye);
  PlaceExpectNear(man->_aimingPositionWorld, aim);
  PlaceExpectNear(man->_cameraPositionWorld, eye);
  Vector3P out;
  man->AimingPosition(out, nullptr);
  EXPECT_EQ(out, man->_aimingPositionWorld);
  for (const Vector3P &p : {man->EyePosition(), man->VisiblePosition(), man->GetNetworkPosition()})
    EXPECT_EQ(p, man->_cameraPositionWorld);
  man->AimingPosition2(out);
  EXPECT_EQ(out, man->_cameraPositionWorld);
  // The centre of mass follows the aiming point, unlike the visible and network positions above,
  // which follow the eye.
  EXPECT_EQ(man->GetCentreOfMass(), man->_aimingPositionWorld);
  EXPECT_FALSE(lines.Has("no aimPoint"));

  // Without the points: the model's aiming centre, 1.25 m lower lying,
  // reported on every computation; the eye is the aiming point.
  struct Case {
    const char *move;
    float drop;
  } cases[] = {{"Free", 0}, {"Prone", 1.25f}};
  // The positions are computed twice for each man, once by the transform change and once directly,
  // hence the count of 2 below: the report is repeated, not given once per model.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.move);
    Ref<PlaceSoldier> bare = NewSoldier(c.move, BareType());
    bare->SetTransform(frame);
    banktest::FrameLines report;
    bare->OnTransformChanged(frame, false);
    bare->UpdateAimingPositions();
    const std::string line = std::string("report: Computing aiming position with no aimPoint - ") +
                             bare->GetShape()->GetName() + "," + BareType()->GetName().Data();
    EXPECT_EQ(report.Count(line), 2) << (report.lines.empty() ? "" : report.lines[0]);
    // The drop is taken off after the transform, in world metres. The upright frame makes that the
    // same as lowering the point in the model.
    const Vector3P centre = frame.FastTransform(bare->GetShape()->_aimingCenter) - Vector3P(0, c.drop, 0);
    PlaceExpectNear(bare->_aimingPositionWorld, centre);
    EXPECT_EQ(bare->_cameraPositionWorld, bare->_aimingPositionWorld);
  }

  // Drawn with a model whose memory level has fewer points than the type's
  // indices: the points count as absent.
  std::vector<p3dwriter::Level> levels{boxmodels::Box(1, 1.0f, false)};
  // The single memory point leaves 0 as the one valid index. The assertion below that the type's
  // aim index is above 0 makes sure it really falls outside this level.
  p3dwriter::Level memory;
  memory.resolution = 1e15f;
  memory.points = {{0, 1, 0}};
  memory.tags = {p3dwriter::Selection("other", {1}, {})};
  levels.push_back(memory);
  Ref<LODShapeWithShadow> small = boxmodels::LoadModel(levels);
  ASSERT_GT(type->GetAimPoint(), 0);
  Ref<PlaceSoldier> redrawn = NewSoldier("Free");
  // Changes the drawn model while the type keeps the point indices found in its own model, which
  // is how the two can disagree.
  redrawn->UseModel(small);
  redrawn->SetTransform(frame);
  banktest::FrameLines report;
  redrawn->UpdateAimingPositions();
  EXPECT_TRUE(report.Has("Computing aiming position with no aimPoint"));
  PlaceExpectNear(redrawn->_aimingPositionWorld, frame.FastTransform(small->_aimingCenter));
  EXPECT_EQ(redrawn->_cameraPositionWorld, redrawn->_aimingPositionWorld);
}

TEST_F(ManPlaceTest, TransformChangesDeathAndNightVision) {
  Ref<PlaceSoldier> man = NewSoldier("Loop");
  const Matrix4P frame = PlaceFrame(0, Vector3P(50, 0, 60));
  man->SetTransform(frame);
  man->_nvg = true;
  man->_turnWanted = 0.5f;
  banktest::FrameLines quiet;
  const int before = man->_moves._primary._move.move;
  man->OnTransformChanged(frame, false);
  // Without the init flag a transform change leaves the current move alone.
  EXPECT_EQ(man->_moves._primary._move.move, before);
  man->OnTransformChanged(frame, true);
  // Init: switched at once as SwitchAction switches.
  Ref<PlaceSoldier> control = NewSoldier("Loop");
  // The expected move is read from a second man switched directly, so the test does not depend on
  // which move the configuration picks for this action.
  control->SwitchAction(0.0f, -1);
  // Makes sure the switch leads away from the starting move; otherwise the comparison below would
  // hold even if init did nothing.
  EXPECT_NE(control->_moves._primary._move.move, before);
  EXPECT_EQ(man->_moves._primary._move.move, control->_moves._primary._move.move);
  EXPECT_NEAR(man->_aimingPositionWorld.X(), 50, 1);
  EXPECT_FALSE(man->_nvg) << "no goggles: night vision off";
  EXPECT_FALSE(man->IsDead());
  // The wanted turn outlives transform changes while the man lives, so the zero found after his
  // death below comes from the death.
  EXPECT_EQ(man->_turnWanted, 0.5f);

  // The damage is followed by a transform change before the death is checked, and that same call
  // is the one expected to drop the wanted turn.
  man->SetHitPartDamage(nullptr, type->GetHitBody(), 0.95f, false);
  man->OnTransformChanged(frame, false);
  EXPECT_TRUE(man->IsDead());
  EXPECT_EQ(man->_turnWanted, 0.0f);
  // Dead for good: healing does not bring him back.
  man->SetHitPartDamage(nullptr, type->GetHitBody(), 0, false);
  man->OnTransformChanged(frame, false);
  EXPECT_TRUE(man->IsDead());
}

TEST_F(ManPlaceTest, PositionResetClearsContactsAndChecksTheAimingPoint) {
  struct Case {
    float distance;
    bool reported;
  } cases[] = {{3, true}, {100, false}};
  // The reported line compares the squared distance from the world origin with 100. At 3 m it is
  // about 9 plus the square of the aiming point's small height, so the line appears; at 100 m it
  // is at least about 10000, so it does not.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.distance);
    Ref<PlaceSoldier> man = NewSoldier("Free");
    man->SetTransform(PlaceFrame(0, Vector3P(0, 0, c.distance)));
    // The contacts and the bump are set first, so that the false values after the reset show that
    // it cleared them.
    man->SetContacts(true, false, true);
    man->_bumped = true;
    banktest::FrameLines lines;
    man->OnPositionReset();
    EXPECT_FALSE(man->GetLandContact());
    EXPECT_FALSE(man->GetWaterContact());
    EXPECT_FALSE(man->_bumped);
    // The reset also recomputes the stored aiming point, so it agrees with the present transform
    // without a separate update.
    EXPECT_EQ(man->_aimingPositionWorld, man->ComputeAimingPosition(man->GetTransform()));
    EXPECT_EQ(lines.Has("lib/soldierOld(4782) : Assertion failed '_aimingPositionWorld.SquareSize()>Square(10)'"),
              c.reported);
  }
}

// Each broken frame must give exactly one line, so the check stops at the first fault it finds.
// The "zero aside" case also has an infinite up axis to prove this: the aside axis is reported and
// the up axis is not.
TEST_F(ManPlaceTest, FrameChecks) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char *what;
    Vector3P aside, up, direction, position;
    const char *line;
  } cases[] = {
      {"sound", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}, nullptr},
      {"zero aside", {0, 0, 0}, {0, inf, 0}, {0, 0, 1}, {1, 2, 3}, "lib/soldierOld(16809) : DirectionAside zero"},
      {"zero up", {1, 0, 0}, {0, 0.05f, 0}, {0, 0, 1}, {1, 2, 3}, "lib/soldierOld(16810) : DirectionUp zero"},
      {"zero direction", {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 2, 3}, "lib/soldierOld(16811) : Direction zero"},
      {"inf direction", {1, 0, 0}, {0, 1, 0}, {0, 0, inf}, {1, 2, 3}, "lib/soldierOld(16816) : Direction inf"},
      {"inf position", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, inf, 3}, "lib/soldierOld(16817) : Position inf"},
      // A tenth-scale frame far out: its inverse's position overflows.
      {"inv position", {0.1f, 0, 0}, {0, 0.1f, 0}, {0, 0, 0.1f}, {3e38f, 0, 0}, "lib/soldierOld(16824) : inv Position inf"},
  };
  // The axis checks use a small threshold, not exact zero: an up axis of length 0.05 counts as
  // zero, while the axes of length 0.1 in the last case pass. There the position 3e38 is still
  // finite, but the inverse scales it by 10 to 3e39, beyond the float maximum of about 3.4e38.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<PlaceSoldier> man = NewSoldier("Free");
    Matrix4P frame;
    frame.SetDirectionAside(c.aside);
    frame.SetDirectionUp(c.up);
    frame.SetDirection(c.direction);
    frame.SetPosition(c.position);
    // The axes go in as they are, neither unit length nor finite in some cases, so the general
    // setter is used.
    man->SetTransformGeneral(frame);
    banktest::FrameLines lines;
    EXPECT_EQ(man->CheckPosition(), c.line == nullptr);
    if (c.line) {
      // Fatal, because the next line reads the first element and would run past the end of an
      // empty list.
      ASSERT_EQ(lines.lines.size(), 1u);
      EXPECT_NE(lines.lines[0].find(c.line), std::string::npos) << lines.lines[0];
    } else {
      EXPECT_TRUE(lines.lines.empty());
    }
  }
}

TEST_F(ManPlaceTest, PlacedUprightOnTheRoadwayOrTheGround) {
  Landscape land(GEngine, &world, true);
  // Checked before the global landscape is replaced, so a failure that leaves the test here does
  // not leave the global pointing at a local object.
  ASSERT_TRUE(land.SetDimensions(8, 8, 8, 8, Landscape::DefaultLandGrid));
  Landscape *previous = GLandscape;
  GLandscape = &land;
  // A deck 1 m above the flat ground.
  Ref<Object> deck = new objlisttest::TestObject(roadtest::RoadwayModel({roadtest::Square(5, 1)}, 10),
                                                 ObjectId::Static(2, 2, 1));
  // The deck object stands at height 0 and its roadway lies 1 m up in the model, which puts the
  // walkable surface at world height 1.
  deck->SetTransform(PlaceFrame(0, Vector3P(125, 0, 125)));
  int x = 0, z = 0;
  // The deck is entered in the square that holds the man's position, since objects are registered
  // with the landscape by square.
  land.PositionToSquare(125, 125, x, z);
  land.AddObjectToSquare(deck, x, z);
  struct Case {
    float below, height;
  } cases[] = {{0.3f, 1}, {0.7f, 0}};
  Ref<PlaceSoldier> man = NewSoldier("Free");
  // From 0.3 m below the deck, at height 0.7, the man is lifted onto it at 1. From 0.7 m below, at
  // height 0.3, the deck is out of reach and he is put on the ground at 0.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.below);
    Matrix4P frame = PlaceFrame(0.7f, Vector3P(125, 1 - c.below, 125));
    // Copied beforehand because placing changes the frame in place; only the height may differ
    // afterwards, and the heading of 0.7 must survive.
    const Matrix3P orientation = frame.Orientation();
    man->PlaceOnSurface(frame);
    EXPECT_NEAR(frame.Position().Y(), c.height, PlaceTol);
    EXPECT_EQ(frame.Position().X(), 125.0f);
    EXPECT_EQ(frame.Position().Z(), 125.0f);
    EXPECT_EQ(frame.Orientation().Direction(), orientation.Direction());
    EXPECT_EQ(frame.Orientation().DirectionUp(), orientation.DirectionUp());
  }
  EXPECT_EQ(man->GetLandContactOffset(), VZero);
  // The deck is taken out and the old global restored while the local landscape still exists, so
  // that GLandscape does not dangle once the test returns.
  land.RemoveObject(deck);
  GLandscape = previous;
}

TEST_F(ManPlaceTest, PredictedSpeedVisibleAndGroundSize) {
  const Vector3P speed(1, 0, 2);
  struct Case {
    const char *what, *primary, *secondary;
    float factor;
    bool fallen;
    float share;
  } cases[] = {
      {"fallen", "Once", nullptr, 1, true, 1},
      {"looped", "Loop", nullptr, 1, false, 1},
      {"not looped", "Once", nullptr, 1, false, 0},
      {"blend", "Loop", "Once", 0.25f, false, 0.25f},
  };
  // A looped move passes on the whole speed and one that is not looped passes on none, weighted by
  // the blend. With "Loop" at 0.25 and "Once" at the remaining 0.75, the speed (1, 0, 2) becomes
  // (0.25, 0, 0.5). A fallen man keeps the full speed even in "Once".
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<PlaceSoldier> man = NewSoldier(c.primary);
    if (c.secondary) {
      // The secondary move is written straight into the blend state, which holds the mix still at
      // the given factor.
      man->_moves._secondary._move.move = type->GetMovesType()->FindMove(c.secondary);
      man->_moves._primaryFactor = c.factor;
    }
    man->_fallenDown = c.fallen;
    man->SetEntitySpeed(speed);
    PlaceExpectNear(man->GetPredictedSpeed(), speed * c.share);
  }

  Ref<PlaceSoldier> man = NewSoldier("Free");
  const LODShape *model = man->GetShape();
  // Half the diagonal of the model's bounding box, worked out here from the box itself as an
  // independent reference.
  const float radius = (model->MaxBox() - model->MinBox()).Size() * 0.5f;
  ASSERT_GT(radius, 0.0f);
  // Hiding the body shrinks the visible size in proportion: hidden by 0.4, he shows 0.6 of half
  // the radius.
  man->_hideBody = 0.4f;
  EXPECT_NEAR(man->GetVisibleSize(), radius * 0.5f * 0.6f, PlaceTol);
  // Past 1 the factor would be 1 - 1.5 = -0.5; the size is held at zero and does not turn
  // negative.
  man->_hideBody = 1.5f;
  EXPECT_EQ(man->GetVisibleSize(), 0.0f);
  // The scale does not count.
  man->_hideBody = 0;
  man->SetScale(2);
  EXPECT_NEAR(man->GetVisibleSize(), radius * 0.5f, PlaceTol);

  Ref<PlaceSoldier> lying = NewSoldier("Prone");
  // A lying man takes up the full radius on the ground, an upright one just twice his horizontal
  // radius, as the next check shows.
  EXPECT_NEAR(lying->GetGroundSize(), radius, PlaceTol);
  EXPECT_EQ(NewSoldier("Free")->GetGroundSize(), 2 * man->GetGeometryRadiusXZ());
}

TEST_F(ManPlaceTest, ViewLimitsAndInitialAngles) {
  Ref<PlaceSoldier> dead = NewSoldier("Free");
  dead->SetDead(true);
  Ref<PlaceSoldier> player = NewSoldier("Free");
  Ref<PlaceSoldier> scoped = NewSoldier("Free");
  ASSERT_GE(scoped->GetWeaponsState().AddWeapon(scoped, WeaponTypes().New("Scoped")), 0);
  scoped->GetWeaponsState().SelectWeapon(scoped, 0, false);
  Ref<PlaceSoldier> crossed = NewSoldier("Free");
  crossed->GetWeaponsState().AddWeapon(crossed, WeaponTypes().New("Crossed"));
  crossed->GetWeaponsState().SelectWeapon(crossed, 0, false);
  Ref<PlaceSoldier> unarmed = NewSoldier("Free");
  // The first-person limits depend on whether the man is the real player, so he is set before the
  // table runs.
  world.SetRealPlayer(player);
  struct Case {
    const char *what;
    PlaceSoldier *man;
    int kind;
    float fov, expectHeading, expectDive, expectFov;
  } cases[] = {
      {"dead first person", dead, 0, 0.5f, 0, 0, 0.7f},
      {"player first person", player, 0, 0.5f, 0, 0, 0.5f},
      {"player third person", player, 2, 0.5f, 0, 0, 0.5f},
      {"optics wide", scoped, 1, 0.8f, 0, 0, 0.5f},
      {"optics narrow", scoped, 1, 0.05f, 0, 0, 0.1f},
      {"optics unarmed", unarmed, 1, 0.8f, 0, 0, 0.21f},
      {"optics crossed range", crossed, 1, 0.5f, 0, 0, 0.4f},
  };
  // View kind 0 is first person, 1 optics and 2 third person. The scoped weapon keeps the field of
  // view within 0.1 to 0.5, so 0.8 becomes 0.5 and 0.05 becomes 0.1. Without a weapon the optics
  // view is fixed at 0.21, and a dead man's first-person view at 0.7.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Heading and dive start away from zero, so the zeros expected in each case must have been
    // written by the call.
    float heading = 0.3f, dive = 0.2f, fov = c.fov;
    c.man->LimitView(c.kind, heading, dive, fov);
    EXPECT_NEAR(heading, c.expectHeading, PlaceTol);
    EXPECT_NEAR(dive, c.expectDive, PlaceTol);
    EXPECT_NEAR(fov, c.expectFov, PlaceTol);
  }
  // An AI man's first-person view keeps the "ViewPilot" limits.
  float heading = 0.3f, dive = 0.2f, fov = 0.5f;
  unarmed->LimitView(0, heading, dive, fov);
  EXPECT_NEAR(heading, 0.3f, PlaceTol);

  // Starting from -1, a value that is not expected anywhere below, shows up an output the call
  // fails to write.
  heading = dive = fov = -1;
  scoped->GetInitAngles(1, heading, dive, fov);
  // The optics open at the narrow end of the weapon's range, 0.1, not at the wide end of 0.5.
  EXPECT_NEAR(fov, 0.1f, PlaceTol);
  EXPECT_EQ(dive, 0.0f);
  unarmed->GetInitAngles(1, heading, dive, fov);
  EXPECT_NEAR(fov, 0.21f, PlaceTol);
  unarmed->GetInitAngles(2, heading, dive, fov);
  EXPECT_NEAR(fov, 0.7f, PlaceTol);
  // The world must let go of the player before the local references to him end.
  world.SetRealPlayer(nullptr);
}

TEST_F(ManPlaceTest, ViewQueries) {
  Ref<PlaceSoldier> man = NewSoldier("Free");
  for (int kind = 0; kind < 4; ++kind) EXPECT_EQ(man->IsViewKindAvailable(kind), kind < 3) << kind;
  // Kind 3 has its own camera offset even though the man does not offer it as an available view.
  EXPECT_EQ(man->GetExternalCameraOffsetFor(3), Vector3P(0, 8, -40));
  EXPECT_EQ(man->GetExternalCameraOffsetFor(0), Vector3P(0.5f, 2, -6));
  EXPECT_EQ(man->CameraFigureA(), 10.0f);
  EXPECT_EQ(man->CameraFigureB(), 150.0f);
  EXPECT_TRUE(man->AllowsCameraCentering(1));
  man->_zoom.Init(0.33f);
  EXPECT_EQ(man->GetCameraFOV(), 0.33f);
  EXPECT_EQ(man->GetInsideViewLevel(), Object::NoLevel);
  // With a first-person level the inside view draws it, on whatever model
  // the man is drawn with.
  Ref<LODShapeWithShadow> inside =
      boxmodels::LoadModel({boxmodels::Box(1, 1.0f, false), boxmodels::Box(1, 1100.0f, false)});
  // The level found is an index, not a resolution: the box at resolution 1 is level 0, and the one
  // at 1100 is level 1.
  man->UseModel(inside);
  EXPECT_EQ(man->GetInsideViewLevel(), 1);
  // The type's own model is put back because the same man serves the later checks.
  man->UseModel(type->GetShape());

  // The view direction: the gun body's, turned by the look (which takes
  // the gun body's turn back), then by the man.
  Ref<PlaceSoldier> turned = NewSoldier("Free");
  turned->SetTransform(PlaceFrame(0.5f, Vector3P(1, 2, 3)));
  turned->_gunYRot = 0.6f;
  turned->_lookYRot = 0.2f;
  // The angles were written directly, so the transforms built from them are brought up to date
  // before the direction is read.
  turned->UpdateAimTransforms();
  Matrix3P y;
  // The man's heading of 0.5 and the look of 0.2 add up to 0.7; the gun body's 0.6 must not show
  // in the result.
  y.SetRotationY(0.5f + 0.2f);
  PlaceExpectNear(turned->GetViewDirection(), y.Direction());

  // Own body: a forced aim, or any view but the first- and third-person ones.
  EXPECT_FALSE(man->ShowsOwnBodyInView(0));
  EXPECT_FALSE(man->ShowsOwnBodyInView(2));
  EXPECT_TRUE(man->ShowsOwnBodyInView(1));
  EXPECT_TRUE(NewSoldier("Aimed")->ShowsOwnBodyInView(0));

  // Lens flares: the optics' own flag with a weapon, else every view but 0.
  EXPECT_FALSE(man->ShowsLensFlare(0));
  EXPECT_TRUE(man->ShowsLensFlare(1));
  Ref<PlaceSoldier> scoped = NewSoldier("Free");
  scoped->GetWeaponsState().AddWeapon(scoped, WeaponTypes().New("Scoped"));
  scoped->GetWeaponsState().SelectWeapon(scoped, 0, false);
  EXPECT_TRUE(scoped->ShowsLensFlare(1));
  // The flag belongs to the muzzle and not to the man, so it is put back after the check to leave
  // the muzzle as it was found.
  scoped->GetWeaponsState().GetSlot(0)._muzzle->_opticsFlare = false;
  EXPECT_FALSE(scoped->ShowsLensFlare(1));
  scoped->GetWeaponsState().GetSlot(0)._muzzle->_opticsFlare = true;

  // The weapon proxy: never without weapons, always for a weapon so marked,
  // else with the weapon aimed.
  WeaponType *weapon = WeaponTypes().New("Scoped");
  EXPECT_FALSE(man->ShowWeaponProxyInView(weapon, 0));
  EXPECT_TRUE(NewSoldier("Aimed")->ShowWeaponProxyInView(weapon, 0));
  EXPECT_FALSE(NewSoldier("Unarmed")->ShowWeaponProxyInView(weapon, 0));
  // The mark sits on the weapon type, so it is cleared again at the end. A move that disables
  // weapons still wins over it.
  weapon->SetShownAlways(true);
  EXPECT_TRUE(man->ShowWeaponProxyInView(weapon, 0));
  EXPECT_FALSE(NewSoldier("Unarmed")->ShowWeaponProxyInView(weapon, 0));
  weapon->SetShownAlways(false);
}

TEST_F(ManPlaceTest, FirstPersonViewDirection) {
  const Vector3P untouched(7, 8, 9);
  Ref<PlaceSoldier> other = NewSoldier("Free");
  Vector3P direction = untouched;
  // For a man who is not the real player the output is left as it was, so a caller must give it a
  // value beforehand.
  other->GetFirstPersonViewDirection(direction);
  EXPECT_EQ(direction, untouched);

  // Builds the reference direction: the dive is applied first about the man's own side axis, then
  // the heading turns the result about the vertical.
  auto expected = [](float heading, float dive) {
    Matrix3P y, x;
    y.SetRotationY(heading);
    x.SetRotationX(dive);
    return Vector3P((y * x).Direction());
  };
  // Without weapons: the head's wanted direction.
  Ref<PlaceSoldier> unarmed = NewSoldier("Unarmed");
  unarmed->_headYRotWanted = 0.3f;
  unarmed->_headXRotWanted = 0.2f;
  // A gun heading far from the head's makes the test fail if the gun were used here. The head's X
  // rotation enters with its sign reversed, 0.2 giving a dive of -0.2.
  unarmed->_gunYRotWanted = -1;
  world.SetRealPlayer(unarmed);
  unarmed->GetFirstPersonViewDirection(direction);
  PlaceExpectNear(direction, expected(0.3f, -0.2f));

  // The gun's, with the look only when an AI unit with a group leads from
  // cargo with units selected.
  Ref<InGameUI> ui = new InGameUI();
  world.SetInGameUI(ui);
  // A second man provides the unit that is selected and, in the "not leader" case, leads the
  // group.
  Ref<PlaceSoldier> mateMan = NewSoldier("Free");
  Ref<AIUnit> mate = new AIUnit(mateMan);
  mateMan->SetBrain(mate);
  struct Case {
    const char *what;
    bool unit, cargo, leader, selected, look;
  } cases[] = {
      {"all", true, true, true, true, true},
      {"no unit", false, true, true, true, false},
      {"not in cargo", true, false, true, true, false},
      {"not leader", true, true, false, true, false},
      {"nothing selected", true, true, true, false, false},
  };
  // Every case after the first takes away one condition, so each is shown to be needed by itself.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<PlaceSoldier> man = NewSoldier("Free");
    man->_gunYRotWanted = 0.2f;
    man->_gunXRotWanted = 0.1f;
    man->_lookYRotWanted = 0.3f;
    man->_lookXRotWanted = 0.25f;
    // The look's dive counts from this last value: 0.25 - 0.05 = 0.2. Together with the gun that
    // gives a heading of 0.2 + 0.3 = 0.5 and a dive of -0.1 - 0.2 = -0.3; without the look they
    // stay at 0.2 and -0.1.
    man->_lookXRotLast = 0.05f;
    world.SetRealPlayer(man);
    Ref<AIUnit> unit;
    Ref<AIGroup> group = new AIGroup();
    if (c.unit) {
      unit = new AIUnit(man);
      man->SetBrain(unit);
      group->AddUnit(unit);
      group->AddUnit(mate);
      // The cast gives both branches of the conditional a common pointer type, the base class
      // AIBrain.
      group->SetLeader(c.leader ? static_cast<AIBrain *>(unit) : mate.GetRef());
      ASSERT_EQ(unit->IsGroupLeader(), c.leader);
    }
    if (c.selected) ui->SelectUnit(mate);
    // Forcing commanding mode stands in for a real cargo seat; the assertion after it confirms
    // that the world then reports the camera as in cargo.
    GForceCommandingMode = c.cargo;
    ASSERT_EQ(world.IsCameraInCargo(), c.cargo);
    direction = untouched;
    man->GetFirstPersonViewDirection(direction);
    PlaceExpectNear(direction, c.look ? expected(0.5f, -0.1f - 0.2f) : expected(0.2f, -0.1f));
    GForceCommandingMode = false;
    ui->ClearSelection();
    if (unit) {
      // The mate is shared by all cases, so he leaves this group before the next case adds him to
      // a new one.
      group->RemoveUnit(unit);
      group->RemoveUnit(mate);
    }
    man->SetBrain(nullptr);
  }
  mateMan->SetBrain(nullptr);
  // The world's pointers to the player and the interface are cleared before the local references
  // go out of scope.
  world.SetRealPlayer(nullptr);
  world.SetInGameUI(nullptr);
}

namespace {

// Men whose "Legs" move turns the pelvis by the ground rotation.
class ManPlaceSkinTest : public manaimtest::ManAimTest {
protected:
  // Gives the blend list "legList" the pelvis at full weight and adds a move "Legs" that names it,
  // so the man's leg rotation reaches the bone the points are skinned to.
  std::string AdjustConfig(std::string text) const override {
    text = manaimtest::ReplaceOnce(text, "class BlendAnims {};", "class BlendAnims { legList[] = {\"pelvis\", 1}; };");
    return manaimtest::ReplaceOnce(text, "class Unarmed : Free { disableWeapons = 1; };",
                                   "class Unarmed : Free { disableWeapons = 1; };"
                                   " class Legs : Free { legs = \"legList\"; };");
  }

  // A memory level with the fixture's five points, the aim and eye points
  // skinned to the pelvis and the axes on no bone.
  Ref<LODShapeWithShadow> SkinnedMemory() const {
    const Skeleton *skeleton = type->GetMovesType()->GetSkeleton();
    const int pelvis = skeleton->FindBone(RStringB("pelvis"));
    Ref<LODShapeWithShadow> shape = new LODShapeWithShadow;
    Ref<Shape> level = new Shape;
    // The order matters: the type's point indices are used on this level, so the points must stand
    // where the type's own memory level has them.
    const Vector3P points[] = {manaimtest::AimAxis, manaimtest::LeanAxis, manaimtest::HeadAxis,
                               manaimtest::AimPoint, manaimtest::EyePoint};
    // Not a fatal assertion, since those return without a value and cannot be used in a function
    // that returns a shape.
    EXPECT_TRUE(level->Resize(5));
    for (int i = 0; i < 5; ++i) level->SetPos(i) = points[i];
    // The used bones are listed before the sub-skeleton is built, because it is made from them.
    level->UsedBones().Add(pelvis);
    level->BuildSubSkeleton(skeleton);
    AutoArray<AutoArray<int32_t>> &map = level->SkeletonToSubSkeleton();
    map.Resize(skeleton->NBones());
    // Inverts the sub-skeleton: entry k names a skeleton bone, and that bone's list receives k.
    for (int k = 0; k < level->SubSkeleton().Size(); ++k) map[level->SubSkeleton()[k]].Add(k);
    level->BoneRefs().Resize(5);
    for (int i : {type->GetAimPoint(), type->GetPilotPoint()}) {
      level->BoneRefs()[i].count = 1;
      // Bone references hold the sub-skeleton index, so the pelvis goes through the map. The
      // weight 255 is the full byte value, tying the point wholly to this one bone.
      level->BoneRefs()[i].bones[0] = {uint8_t(map[pelvis][0]), 255};
    }
    shape->AddShape(level, 1e15f);
    return shape;
  }
};

// The aiming and eye points are the points as drawn: the man's own
// rotations of their bones turn them, not the moves alone.
TEST_F(ManPlaceSkinTest, PositionsFollowTheRotationsOfTheirBones) {
  Ref<PlaceSoldier> man = NewSoldier("Legs");
  Ref<LODShapeWithShadow> shape = SkinnedMemory();
  man->UseModel(shape);
  Matrix4P turn;
  turn.SetRotationY(0.5f);
  // An identity ground rotation would hide a missing bone turn, so a clear 0.5 rad is set before
  // the transform change computes the points.
  man->_groundTrans = turn;
  const Matrix4P frame = PlaceFrame(0.4f, Vector3P(100, 5, 200));
  man->SetTransform(frame);
  man->OnTransformChanged(frame, false);

  const MovesTypeMan &moves = *type->GetMovesType();
  AnimationBlend blend;
  man->_moves.ApplyAnimations(blend, moves, 1, nullptr);
  // The point as the moves alone place it, read from level 0, the one level this shape has.
  const Vector3P aim = moves.GetAnimatedPoint(blend, shape, 0, type->GetAimPoint());
  const Vector3P eye = moves.GetAnimatedPoint(blend, shape, 0, type->GetPilotPoint());
  // The bone's turn acts in the model's space, so it comes before the man's frame; the other order
  // would swing the point about the world origin.
  PlaceExpectNear(man->_aimingPositionWorld, frame.FastTransform(turn.FastTransform(aim)));
  PlaceExpectNear(man->_cameraPositionWorld, frame.FastTransform(turn.FastTransform(eye)));
  // Without the turn the points are the moves' own.
  man->_groundTrans = MIdentity;
  // The stored positions do not follow a change of the ground rotation by themselves, so they are
  // recomputed before the comparison.
  man->UpdateAimingPositions();
  PlaceExpectNear(man->_aimingPositionWorld, frame.FastTransform(aim));
}

} // namespace
