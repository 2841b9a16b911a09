// Collision capsules: the points and component flags read from a collision
// model's geometry level by the skeleton's patterns, and their application
// to an animation context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/collisionCapsule.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Shape/shapeFixtures.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

using banktest::FrameLines;

namespace capsuletest {

NamedSelection Selection(const char *name, std::vector<short> vertices, std::vector<short> faces = {}) {
  NamedSelection selection{RString(name)};
  selection.Vertices().Set(vertices.data(), nullptr, int(vertices.size()));
  if (!faces.empty()) selection.Faces().Set(faces.data(), nullptr, int(faces.size()));
  return selection;
}

// The model's bounding centre, added back to the (centred) positions.
const Vector3P Centre(0.5f, 0.5f, 0.5f);

class CollisionCapsuleTest : public ::testing::Test {
protected:
  // A collision model: a visual level and a geometry level of ten points
  // whose one-point selections mark "head" (point 1), "foot" (point 4) and
  // "tail" (point 6, no pattern), a two-point selection "pair" and the
  // components 3 and 5.
  void WriteModel(bool withGeometry = true) {
    std::vector<shapetest::LevelSpec> levels{{1, 4}};
    if (withGeometry) levels.push_back({1e13f, 8});
    Ref<LODShape> m = shapetest::MakeModel(levels);
    if (withGeometry) {
      Shape *geometry = m->LevelShape(1);
      while (geometry->NNamedSel() > 0) geometry->RemoveNamedSel(0);
      geometry->AddNamedSel(Selection("head", {1}));
      geometry->AddNamedSel(Selection("pair", {2, 3}));
      geometry->AddNamedSel(Selection("foot", {4}));
      geometry->AddNamedSel(Selection("tail", {6}));
      geometry->AddNamedSel(Selection("component03", {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3}));
      geometry->AddNamedSel(Selection("component05", {4, 5, 6, 7, 8, 9}, {4, 5, 6, 7}));
    }
    scope.dir.Write("data/capsule.p3d", shapetest::Save(*m));
  }

  // The positions of MakeLevel's strip.
  static Vector3P StripPoint(int i) { return Vector3P(float(i / 2), float(i % 2), 0.5f * float(i % 3)); }

  banktest::DummyEngineScope scope;
  const std::vector<RString> vertexPatterns{RString("Head"), RString("pair"), RString("foot"), RString("hand")};
  const std::vector<int> componentPatterns{3, 4, 5};
};

TEST_F(CollisionCapsuleTest, OnePointSelectionsPlaceTheirPatternsOthersStayAtTheOrigin) {
  WriteModel();
  FrameLines lines;
  CollisionCapsule capsule(RString("data\\capsule.p3d"));
  ASSERT_TRUE(capsule.Load(vertexPatterns, componentPatterns));
  ASSERT_EQ(capsule.NPoints(), 4);
  EXPECT_EQ(capsule.GetPoint(0), StripPoint(1) + Centre) << "pattern names match without case";
  EXPECT_EQ(capsule.GetPoint(1), Vector3P(0, 0, 0)) << "a selection of two points is ignored";
  EXPECT_EQ(capsule.GetPoint(2), StripPoint(4) + Centre);
  EXPECT_EQ(capsule.GetPoint(3), Vector3P(0, 0, 0)) << "a pattern the model does not mark";
  EXPECT_EQ(lines.Count("warning: Unknown selection tail in collision geometry pattern."), 1);
  ASSERT_EQ(capsule.NComponentFlags(), 3);
  EXPECT_TRUE(capsule.GetComponentFlag(0));
  EXPECT_FALSE(capsule.GetComponentFlag(1));
  EXPECT_TRUE(capsule.GetComponentFlag(2));
}

TEST_F(CollisionCapsuleTest, LoadingTwiceReadsTheModelOnce) {
  WriteModel();
  banktest::CountingFileFunctions files;
  CollisionCapsule capsule(RString("data\\capsule.p3d"));
  ASSERT_TRUE(capsule.Load(vertexPatterns, componentPatterns));
  int opens = files.opens;
  EXPECT_GT(opens, 0);
  EXPECT_TRUE(capsule.Load(vertexPatterns, componentPatterns));
  EXPECT_EQ(files.opens, opens);
}

TEST_F(CollisionCapsuleTest, AModelWithoutGeometryLevelIsRefused) {
  WriteModel(false);
  FrameLines lines;
  CollisionCapsule capsule(RString("data\\capsule.p3d"));
  EXPECT_FALSE(capsule.Load(vertexPatterns, componentPatterns));
  EXPECT_FALSE(capsule.IsLoaded());
  EXPECT_EQ(lines.Count("warning: No geometry level found in collision shape data\\capsule.p3d"), 1);
}

// The soldier's geometry level: a square of four points and two components.
class CapsuleApplyTest : public CollisionCapsuleTest {
protected:
  CapsuleApplyTest() {
    EXPECT_TRUE(level->Resize(4));
    for (int i = 0; i < 4; ++i) level->SetPos(i) = Vector3P(float(i), 10, 0);
    for (int k = 0; k < 2; ++k) {
      Ref<ConvexComponent> c = new ConvexComponent;
      short vertices[] = {short(2 * k), short(2 * k + 1)};
      c->_vertices = IndexSelection(vertices, 2);
      c->Recompute(*level);
      components->Add(c);
    }
    components->SetValid(true);
    context.Init(*level);
    context.BindComponents(*level, components, true);
  }

  Ref<Shape> level = new Shape;
  Ref<ConvexComponents> components = new ConvexComponents;
  AnimationContextStorage storage;
  AnimationContext context{storage};
};

TEST_F(CapsuleApplyTest, BeforeLoadingNothingChangesAndTheUseIsReported) {
  FrameLines lines;
  CollisionCapsule capsule(RString("data\\capsule.p3d"));
  AutoArray<int> vertices, comps;
  vertices.Add(0);
  comps.Add(0);
  capsule.Apply(context, *level, vertices, comps);
  EXPECT_EQ(lines.Count("report: Collision capsule data\\capsule.p3d not initialized."), 1);
  EXPECT_EQ(context.Pos(0), Vector3P(0, 10, 0));
}

// Every entry that both the index arrays and the capsule hold is applied:
// a longer vertex array's extra entry and a shorter component array's
// missing entry change nothing.
TEST_F(CapsuleApplyTest, PatternVerticesMoveAndListedComponentsFollowTheFlags) {
  WriteModel();
  CollisionCapsule capsule(RString("data\\capsule.p3d"));
  ASSERT_TRUE(capsule.Load(vertexPatterns, componentPatterns));
  context.EnableComponent(1, false);
  ASSERT_EQ(context.Component(1).valid, 0);

  AutoArray<int> vertices, comps;
  for (int v : {2, -1, 0, -1, 3}) vertices.Add(v); // five entries, four points
  for (int c : {1, 0}) comps.Add(c);               // two entries, three flags
  capsule.Apply(context, *level, vertices, comps);

  EXPECT_EQ(context.Pos(2), capsule.GetPoint(0));
  EXPECT_EQ(context.Pos(0), capsule.GetPoint(2));
  EXPECT_EQ(context.Pos(1), Vector3P(1, 10, 0));
  EXPECT_EQ(context.Pos(3), Vector3P(3, 10, 0)) << "the fifth index has no point";
  EXPECT_EQ(level->Pos(2), Vector3P(2, 10, 0)) << "the level itself stays";
  EXPECT_EQ(context.Component(1).valid, 1) << "flag of component 3: present";
  EXPECT_EQ(context.Component(0).valid, 0) << "flag of component 4: absent";
}

} // namespace capsuletest
