// The damper set of wheeled vehicles: binding land-contact points and level
// points to dampers through the skeleton, the springs from the mass split,
// the motion of the dampers and the damper animation source.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Animation/animation.hpp"
#include "lib/GroundVehicles/dampers.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Vehicles/transport.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

using banktest::FrameLines;

namespace damperstest {

constexpr float Travel = 0.1f;
constexpr float ForceFactor = 2.0f;
constexpr float DampingFactor = 3.0f;
constexpr float Mass = 1000.0f;

// A point of a level: its z and the skeleton bone of its first bone
// reference (none for an empty name).
struct RigPoint {
  float z;
  const char *bone;
};

// A vehicle model "chassis" whose skeleton has the root "body" with the
// children "wheel_1" (with its child "hub_1") and "wheel_2". The dampers are
// 0: selection "wheel_1", 1: selection "wheel_2", 2: no selection, the
// source of the animation "hub" that moves "hub_1", 3: no selection, no
// animation. Level 0 holds the land-contact points, level 1 other points.
class DamperRig {
public:
  explicit DamperRig(const std::vector<RigPoint> &contact, const std::vector<RigPoint> &visual = {}) {
    const std::string text =
        "class CfgSkeletons { class Chassis { skeletonInherit = \"\"; isDiscrete = 0;"
        " skeletonBones[] = {\"body\", \"\", \"wheel_1\", \"body\", \"wheel_2\", \"body\", \"hub_1\", \"wheel_1\"}; }; };"
        "class Animations { class hub { type = \"hide\"; selection = \"hub_1\"; source = \"damper\"; }; };"
        "class Dampers { class wheel_1_damper { selection = \"wheel_1\"; };"
        " class wheel_2_damper { selection = \"wheel_2\"; }; };";
    EXPECT_EQ(config.ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
    skeleton = new Skeleton("Chassis", (config >> "CfgSkeletons").GetPointer());
    model.SetName(RString("chassis"));
    model._animationType = AnimTypeSkeletal;
    model._skeleton = skeleton;
    model._mass = Mass;
    model.AddShape(Level(contact), 1);
    model.AddShape(Level(visual), 2);
    model.SetAnimations(*(config >> "Animations"));

    dampers.SetParameters(Travel, ForceFactor, DampingFactor);
    ParamEntryPtr classes = config >> "Dampers";
    dampers.AddDamper(*(*classes >> "wheel_1_damper"));
    dampers.AddDamper(*(*classes >> "wheel_2_damper"));
    sources.Add(dampers.AddDamper());
    dampers.AddDamper();
  }

  int Bone(const char *name) const { return skeleton->FindBoneExact(RStringB(name)); }
  void Bind() { dampers.Bind(&model, 0, *model.GetAnimationHolder(), sources); }

  ParamFile config;
  Ref<Skeleton> skeleton;
  LODShape model;
  Dampers dampers;
  AnimationSourceArray sources;

private:
  // Every bone is used, so sub-skeleton slots follow the skeleton's order.
  Ref<Shape> Level(const std::vector<RigPoint> &points) {
    Ref<Shape> level = new Shape;
    EXPECT_TRUE(level->Resize(int(points.size())));
    for (int b = 0; b < skeleton->NBones(); ++b) level->UsedBones().Add(b);
    level->BuildSubSkeleton(skeleton);
    level->BoneRefs().Resize(int(points.size()));
    for (int i = 0; i < int(points.size()); ++i) {
      level->SetPos(i) = Vector3P(float(i), 0, points[size_t(i)].z);
      VertexBoneRef ref;
      if (*points[size_t(i)].bone) {
        ref.count = 1;
        ref.bones[0].index = uint8_t(SlotOf(*level, Bone(points[size_t(i)].bone)));
        ref.bones[0].weight = 255;
      }
      level->BoneRefs()[i] = ref;
    }
    NamedSelection hub{RString("hub_1")};
    short first = 0;
    hub.Vertices().Set(&first, nullptr, 1);
    level->AddNamedSel(hub);
    return level;
  }
  static int SlotOf(const Shape &level, int bone) {
    for (int s = 0; s < level.SubSkeleton().Size(); ++s)
      if (level.SubSkeleton()[s] == bone) return s;
    return 255;
  }
};

// Five contact points: two ahead of the origin on wheel_1 and hub_1, one
// ahead and one behind on wheel_2 (listed in that order), one far behind on
// the body, which has no damper.
const std::vector<RigPoint> ContactPoints{
    {2, "wheel_1"}, {2, "hub_1"}, {1, "wheel_2"}, {-1, "wheel_2"}, {-3, "body"}};

// ---- springs and binding ----------------------------------------------------------------------

TEST(DampedSpring, InitGivesStiffnessAndBothDampings) {
  DampedSpring spring;
  spring.Init(0.2f, 1000, 10);
  EXPECT_FLOAT_EQ(spring.stiffness, 5000);
  EXPECT_FLOAT_EQ(spring.length, 0.2f);
  EXPECT_FLOAT_EQ(spring.linearDamping, 40);
  EXPECT_FLOAT_EQ(spring.quadraticDamping, 25);
}

TEST(Dampers, BindMapsContactPointsByTheirFirstBone) {
  FrameLines lines;
  DamperRig rig(ContactPoints);
  rig.Bind();
  EXPECT_EQ(rig.dampers.GetDamper(0)->GetBone(), rig.Bone("wheel_1"));
  EXPECT_EQ(rig.dampers.GetDamper(1)->GetBone(), rig.Bone("wheel_2"));
  EXPECT_EQ(rig.dampers.GetDamper(2)->GetBone(), rig.Bone("hub_1")) << "the bone its animation moves";
  EXPECT_EQ(rig.dampers.GetDamper(3)->GetBone(), -1);
  std::vector<int> map;
  for (int k = 0; k < 5; ++k) map.push_back(rig.dampers.ContactDamper(k));
  EXPECT_EQ(map, (std::vector<int>{0, 2, 1, 1, -1}));
  EXPECT_EQ(lines.Count("report: Error in chassis: Landcontact point 4,0,-3 not connected to any wheel"), 1);
  EXPECT_TRUE(rig.dampers.HasDampers());
  EXPECT_FALSE(rig.dampers.GetDamper(0)->IsFree());
  EXPECT_TRUE(rig.dampers.GetDamper(3)->IsFree());
  // Binding the geometry's points after the land contact keeps the set
  // active, as a type binds its levels.
  rig.dampers.BindVertices(&rig.model, 0);
  EXPECT_TRUE(rig.dampers.HasDampers());
}

TEST(Dampers, AModelWithoutTheLevelBindsNoPoint) {
  FrameLines lines;
  DamperRig rig(ContactPoints);
  rig.dampers.Bind(&rig.model, -1, *rig.model.GetAnimationHolder(), rig.sources);
  rig.dampers.BindVertices(&rig.model, 7);
  EXPECT_EQ(rig.dampers.ContactDamper(0), -1);
  EXPECT_EQ(rig.dampers.VertexDamper(0), -1);
  EXPECT_FALSE(rig.dampers.HasDampers());
  EXPECT_EQ(rig.dampers.GetDamper(0)->GetBone(), rig.Bone("wheel_1"));
}

// The load of a point is M / n plus a correction that balances the moments
// about the centre of mass: u for the points ahead (z > h), t behind.
struct MassCase {
  const char *name;
  float centerZ;
  float front, back; // the load of a point ahead, behind
};

class DamperMassSplit : public ::testing::TestWithParam<MassCase> {};

TEST_P(DamperMassSplit, SpringsCarryTheLoadOfTheirLastPoint) {
  const MassCase &c = GetParam();
  FrameLines lines;
  DamperRig rig(ContactPoints);
  rig.model._centerOfMass = Vector3P(0, 0, c.centerZ);
  rig.Bind();
  ASSERT_EQ(rig.dampers.NSprings(), 4);
  // Damper 1 carries a point ahead, then one behind: the last one sets it.
  const float loads[4] = {c.front, c.back, c.front, 0};
  for (int d = 0; d < 3; ++d) {
    const DampedSpring &s = rig.dampers.GetSpring(d);
    const float load = loads[d];
    EXPECT_FLOAT_EQ(s.length, 2 * Travel) << d;
    EXPECT_NEAR(s.stiffness, load * ForceFactor * 19.6132f / (2 * Travel), 0.5f) << d;
    EXPECT_NEAR(s.linearDamping, 4 * load * DampingFactor, 0.01f) << d;
    EXPECT_NEAR(s.quadraticDamping, load * DampingFactor / (4 * Travel), 0.01f) << d;
  }
  EXPECT_EQ(rig.dampers.GetSpring(3).stiffness, 0) << "a damper without points keeps a zero spring";
}

// Centre at 0: ahead 3 points (distances 2, 2, 1), behind 2 (1, 3);
// m = 200, o = 200 * (5 - 4), u = -o / (5 + 4 * 3 / 2), t = -3u / 2.
// Centre far behind: every point is ahead, each carries M / 5.
INSTANTIATE_TEST_SUITE_P(Cases, DamperMassSplit,
                         ::testing::Values(MassCase{"Balanced", 0, 200 - 200.0f / 11, 200 + 300.0f / 11},
                                           MassCase{"AllAhead", -10, 200, 200}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Dampers, BindVerticesTakesTheFirstDamperOfTheBoneOrAnAncestor) {
  FrameLines lines;
  DamperRig rig(ContactPoints, {{0, "body"}, {0, "wheel_1"}, {0, "hub_1"}, {0, "wheel_2"}, {0, ""}});
  rig.Bind();
  rig.dampers.BindVertices(&rig.model, 1);
  std::vector<int> map;
  for (int k = 0; k < 5; ++k) map.push_back(rig.dampers.VertexDamper(k));
  // hub_1 lies below wheel_1, whose damper comes before the hub's own.
  EXPECT_EQ(map, (std::vector<int>{-1, 0, 0, 1, -1}));
  EXPECT_FALSE(rig.dampers.HasDamper(0, false));
  EXPECT_TRUE(rig.dampers.HasDamper(0, true)) << "contact points always have one";
  EXPECT_TRUE(rig.dampers.HasDamper(2, false));
  EXPECT_FALSE(rig.dampers.HasDamper(99, false));
}

// ---- positions and motion ---------------------------------------------------------------------------

struct InitCase {
  float forceFactor;
  float position;
};

class DamperInitPositions : public ::testing::TestWithParam<InitCase> {};

TEST_P(DamperInitPositions, StartBelowTheMiddleByTheForceFactorWithinTheTravel) {
  Dampers dampers;
  dampers.SetParameters(0.1f, GetParam().forceFactor, 1);
  dampers.AddDamper();
  dampers.AddDamper();
  AutoArray<float> positions;
  dampers.InitPositions(positions);
  ASSERT_EQ(positions.Size(), 2);
  EXPECT_FLOAT_EQ(positions[0], GetParam().position);
  EXPECT_FLOAT_EQ(positions[1], GetParam().position);
}

// -(1 - 1 / f) * 0.1: f = 2 gives -0.05, f = 1 gives 0, f = 0.25 gives 0.3,
// clamped to 0.1.
INSTANTIATE_TEST_SUITE_P(Cases, DamperInitPositions,
                         ::testing::Values(InitCase{2, -0.05f}, InitCase{1, 0}, InitCase{0.25f, 0.1f}));

class DamperMotion : public ::testing::Test {
protected:
  DamperMotion() {
    rig.Bind();
    positions.Resize(4);
    for (int d = 0; d < 4; ++d) positions[d] = 0;
    processed.Resize(4);
    for (int d = 0; d < 4; ++d) processed[d] = false;
  }
  // Moves contact point 0 (damper 0) in a fresh step.
  void MovePoint0(float &d, float v) {
    processed[0] = false;
    rig.dampers.Move(positions, processed, 0, true, d, v, spring, damping);
  }

  FrameLines lines;
  DamperRig rig{ContactPoints};
  AutoArray<float> positions;
  DamperProcessedFlags processed;
  float spring = -1, damping = -1;
};

struct MoveCase {
  const char *name;
  float start, d, v;
  float position, excess; // the damper's position and the handed-back d
};

class DamperMove : public DamperMotion, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(DamperMove, PositionExcessAndForces) {
  const MoveCase &c = GetParam();
  positions[0] = c.start;
  float d = c.d;
  MovePoint0(d, c.v);
  EXPECT_FLOAT_EQ(positions[0], c.position);
  EXPECT_FLOAT_EQ(d, c.excess);
  EXPECT_TRUE(processed[0]);
  const DampedSpring &s = rig.dampers.GetSpring(0);
  EXPECT_FLOAT_EQ(spring, (s.length - (Travel - c.position)) * s.stiffness);
  EXPECT_FLOAT_EQ(damping, c.v * (std::fabs(c.v) * s.quadraticDamping + s.linearDamping));
}

INSTANTIATE_TEST_SUITE_P(Cases, DamperMove,
                         ::testing::Values(MoveCase{"WithinTheTravel", 0, 0.05f, 0, 0.05f, 0},
                                           MoveCase{"BeyondTheTravel", 0.02f, 0.3f, 1, 0.1f, 0.22f},
                                           MoveCase{"DownBeyondTheTravel", 0, -0.3f, -2, -0.1f, -0.3f},
                                           MoveCase{"Down", 0.05f, -0.02f, 0.5f, 0.03f, -0.02f}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DamperMotion, NoDamperOrOneAlreadyProcessedGivesNoForce) {
  struct Case {
    const char *what;
    int point;
    bool contact;
  };
  float d = 0.05f;
  rig.dampers.Move(positions, processed, 3, true, d, 1, spring, damping);
  ASSERT_TRUE(processed[1]);
  ASSERT_FLOAT_EQ(positions[1], 0.05f);
  for (const Case &c : {Case{"processed in this step", 2, true}, Case{"a point without damper", 4, true},
                        Case{"beyond the contact map", 5, true}, Case{"far beyond the contact map", 1 << 20, true},
                        Case{"negative", -1, true}, Case{"no vertex map bound", 0, false}}) {
    float dd = 0.05f;
    spring = damping = -1;
    rig.dampers.Move(positions, processed, c.point, c.contact, dd, 1, spring, damping);
    EXPECT_EQ(spring, 0) << c.what;
    EXPECT_EQ(damping, 0) << c.what;
  }
  EXPECT_EQ(positions[0], 0);
  EXPECT_FLOAT_EQ(positions[1], 0.05f);
  EXPECT_EQ(positions[2], 0);
}

TEST_F(DamperMotion, RelaxSinksBoundUnprocessedDampersWithinTheTravel) {
  positions[0] = 0.05f;
  positions[1] = 0.05f;
  positions[2] = -0.09f;
  positions[3] = 0.05f;
  processed[0] = true;
  rig.dampers.Relax(positions, processed, 0.2f);
  EXPECT_FLOAT_EQ(positions[0], 0.05f) << "processed";
  EXPECT_FLOAT_EQ(positions[1], 0.05f - 0.15f * 0.2f);
  EXPECT_FLOAT_EQ(positions[2], -Travel) << "clamped";
  EXPECT_FLOAT_EQ(positions[3], 0.05f) << "free: no point bound";
}

TEST_F(DamperMotion, PotentialEnergySumsTheSprings) {
  positions[0] = 0.1f;  // stretched by the whole length 0.2
  positions[1] = 0;     // by 0.1
  positions[2] = -0.1f; // not at all
  positions[3] = 0.05f; // a zero spring
  const float k0 = rig.dampers.GetSpring(0).stiffness, k1 = rig.dampers.GetSpring(1).stiffness;
  EXPECT_NEAR(rig.dampers.PotentialEnergy(positions), 0.5f * k0 * 0.04f + 0.5f * k1 * 0.01f, 1e-3f);
}

// ---- the animation source -------------------------------------------------------------------------

// A vehicle whose damper value is a quarter per damper index.
class DamperVehicle : public Transport {
public:
  DamperVehicle() : Transport(nullptr, nullptr, CreateObjectId{}) {}
  float GetDamperValue(int damper) const override { return 0.25f * float(damper + 1); }
};

TEST(AnimationSourceDamper, ForwardsTheQuestionToTheVehicle) {
  Ref<DamperVehicle> vehicle = new DamperVehicle;
  AnimationSourceDamper none(RStringB("none"), -1, RStringB());
  AnimationSourceDamper second(RStringB("second"), 1, RStringB());
  EXPECT_EQ(none.GetPhase(vehicle), 0);
  EXPECT_FLOAT_EQ(second.GetPhase(vehicle), 0.5f);
  second.SetPhase(vehicle, 9);
  EXPECT_FLOAT_EQ(second.GetPhase(vehicle), 0.5f);
  Ref<Entity> notVehicle = new Entity(nullptr, nullptr, CreateObjectId{});
  EXPECT_EQ(second.GetPhase(notVehicle), 0) << "an owner that is no vehicle";
}

TEST(AnimationSourceDamper, AddDamperOfAClassReadsItsSelection) {
  FrameLines lines;
  DamperRig rig(ContactPoints);
  AnimationSourceDamper *first = rig.dampers.GetDamper(0);
  EXPECT_STREQ(first->GetName().Data(), "wheel_1_damper");
  EXPECT_STREQ(first->GetSelection().Data(), "wheel_1");
  EXPECT_EQ(first->GetIndex(), 0);
  EXPECT_EQ(rig.dampers.GetDamper(1)->GetIndex(), 1);
  AnimationSourceDamper *plain = rig.dampers.GetDamper(2);
  EXPECT_EQ(plain->GetIndex(), 2);
  EXPECT_TRUE(!plain->GetName().Data() || !*plain->GetName().Data());
  EXPECT_TRUE(!plain->GetSelection().Data() || !*plain->GetSelection().Data());
}

} // namespace damperstest
