// The animation context: lazy copies of a level's vertices, sections,
// planes and component bounds on scratch storage, and its box.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

using banktest::FrameLines;

namespace {
// A square of two triangles at y = 0 (x and z in 0..2).
Ref<Shape> Square() {
  // Point 0 is not set here; the tests rely on it being at the origin. The faces are added without
  // planes, so the level's plane array stays empty.
  Ref<Shape> level = new Shape;
  EXPECT_TRUE(level->Resize(4));
  level->SetPos(1) = Vector3P(2, 0, 0);
  level->SetPos(2) = Vector3P(2, 0, 2);
  level->SetPos(3) = Vector3P(0, 0, 2);
  level->AddFaceOnly(Poly{0, 1, 2});
  level->AddFaceOnly(Poly{0, 2, 3});
  level->SetSingleSection(SectionProperties());
  return level;
}
} // namespace

TEST(AnimationContextStorage, BlocksComeFromTheDataStackAndGoBack) {
  // Usage is compared with this starting figure, so whatever the stack already holds does not
  // matter.
  size_t before = AnimationContextStorage::DataStackUsed();
  {
    AnimationContextStorage outer;
    size_t one = AnimationContextStorage::DataStackUsed();
    // A lower bound of 140000 bytes, so extra bytes taken for the blocks still pass.
    EXPECT_GE(one - before, size_t(42000 + 42000 + 56000));
    {
      AnimationContextStorage inner;
      // A nested storage takes exactly as much again, on top of the outer one. The scopes release
      // them in reverse order, as a stack needs.
      EXPECT_EQ(AnimationContextStorage::DataStackUsed() - one, one - before);
      EXPECT_NE(inner.Data(AnimationContextStorage::Positions), outer.Data(AnimationContextStorage::Positions));
    }
    EXPECT_EQ(AnimationContextStorage::DataStackUsed(), one);
  }
  EXPECT_EQ(AnimationContextStorage::DataStackUsed(), before);
}

TEST(AnimationContext, VerticesAreCopiedOnceAndCondensedNormalsExpanded) {
  Ref<Shape> level = Square();
  // The four equal normals must collapse first, otherwise the count of 4 expected below would not
  // prove that the copy expands them to one per vertex.
  level->CondenseVertexArrays();
  ASSERT_TRUE(level->Normals().IsCondensed());
  AnimationContextStorage storage;
  AnimationContext context(storage);
  context.Init(*level);
  context.CopyVertices(*level);
  ASSERT_EQ(context.NPos(), 4);
  EXPECT_EQ(context.NNorm(), 4);
  EXPECT_EQ(context.Pos(2), Vector3P(2, 0, 2));
  // Changes the source after the copy. If the second CopyVertices copied again, the context would
  // show (9, 9, 9) and lose any animation already applied.
  level->SetPos(2) = Vector3P(9, 9, 9);
  context.CopyVertices(*level);
  EXPECT_EQ(context.Pos(2), Vector3P(2, 0, 2));
}

TEST(AnimationContext, RecalculateBoxMeasuresTheLevelUntilCopied) {
  Ref<Shape> level = Square();
  AnimationContextStorage storage;
  AnimationContext context(storage);
  context.Init(*level);
  // No vertices are copied yet, so the level's own positions are measured: the centre is (0 + 2) /
  // 2 = 1 in x and z, and the radius is sqrt(1 + 1).
  context.RecalculateBox(*level);
  EXPECT_EQ(context.MinBox(), Vector3P(0, 0, 0));
  EXPECT_EQ(context.MaxBox(), Vector3P(2, 0, 2));
  EXPECT_EQ(context.BoundingCenter(), Vector3P(1, 0, 1));
  EXPECT_FLOAT_EQ(context.BoundingSphere(), std::sqrt(2.0f));
  context.CopyVertices(*level);
  // Moves the point in the context alone, so a maximum x of 4 shows that the second measurement
  // reads the copy.
  context.SetPos(1) = Vector3P(4, 0, 0);
  context.RecalculateBox(*level);
  EXPECT_EQ(context.MaxBox(), Vector3P(4, 0, 2));
}

TEST(AnimationContext, PlanesWaitForVerticesAndMissingPlanesAreInvalid) {
  Ref<Shape> level = Square();
  ASSERT_EQ(level->Planes().Size(), 0);
  AnimationContextStorage storage;
  AnimationContext context(storage);
  context.Init(*level);
  // Called before the vertices are copied, this leaves the planes uncopied; the same call takes
  // effect after CopyVertices.
  context.CopyPlanes(*level);
  EXPECT_FALSE(context.ArePlanesCopied());
  EXPECT_EQ(context.NPlanes(), 0);
  context.CopyVertices(*level);
  context.CopyPlanes(*level);
  EXPECT_TRUE(context.ArePlanesCopied());
  // One slot per face is made even though the level has no planes, and the slots stay invalid
  // until they are recalculated.
  EXPECT_EQ(context.NPlanes(), 2);
  EXPECT_FALSE(context.ArePlanesValid());
  // Lifting vertex 2 tilts the first face's plane only in the context.
  context.SetPos(2) = Vector3P(2, 2, 2);
  context.InvalidatePlanes(*level);
  EXPECT_TRUE(context.BoundsNeedUpdate());
  // Refreshes the box along with the planes, which clears the flag set by InvalidatePlanes and
  // raises the maximum y to 2.
  context.RecalculatePlanes(*level);
  EXPECT_TRUE(context.ArePlanesValid());
  EXPECT_FALSE(context.BoundsNeedUpdate());
  EXPECT_EQ(context.MaxBox(), Vector3P(2, 2, 2));
  const Plane &p = context.GetPlane(0);
  // Face 0 now runs through (0, 0, 0), (2, 0, 0) and (2, 2, 2), which is the plane y = z. Against
  // the old plane y = 0 the lifted point would be 2 away.
  EXPECT_NEAR(p.Distance(Vector3P(2, 2, 2)), 0, 1e-5);
  EXPECT_NEAR(p.Distance(Vector3P(2, 0, 0)), 0, 1e-5);
}

TEST(AnimationContext, ManySectionsLogOnceAndStillWork) {
  Ref<Shape> level = new Shape;
  ASSERT_TRUE(level->Resize(3));
  for (int i = 0; i < 150; ++i) {
    SectionProperties properties;
    // A different special value per face keeps the sections from merging, giving 150 of them.
    properties.SetSpecial(uint32_t(i));
    level->AddFaceWithSection(Poly{0, 1, 2}, properties);
  }
  ASSERT_EQ(level->NSections(), 150);
  AnimationContextStorage storage;
  AnimationContext context(storage);
  FrameLines frame;
  context.CopySections(*level);
  // The repeated call must add neither sections nor a second log line.
  context.CopySections(*level);
  ASSERT_EQ(context.NSections(), 150);
  EXPECT_EQ(context.Section(149).Special(), 149u);
  EXPECT_EQ(frame.Count("log: _sections.Size() = 150 (max. expected was 100)"), 1);
}

TEST(AnimationContext, AnimateVerticesBlendsTwoPhasesAndIgnoresOne) {
  Ref<Shape> level = Square();
  AnimationPhase a, b;
  for (int i = 0; i < 4; ++i) {
    a.positions.Add(level->Pos(i));
    b.positions.Add(level->Pos(i) + Vector3P(0, 4, 0));
  }
  a.time = 0;
  b.time = 1;
  level->Phases().Add(a);
  {
    AnimationContextStorage storage;
    AnimationContext context(storage);
    // With a single phase there is nothing to blend, so the context is not even initialized.
    level->AnimateVertices(context, 0.5f, -1);
    EXPECT_FALSE(context.IsInitialized());
    EXPECT_FALSE(context.AreVerticesCopied());
  }
  level->Phases().Add(b);
  AnimationContextStorage storage;
  AnimationContext context(storage);
  // No Init call is needed beforehand. A time of 0.25 between phases at 0 and 1 lifts y by 0.25 *
  // 4 = 1.
  level->AnimateVertices(context, 0.25f, -1);
  ASSERT_TRUE(context.AreVerticesCopied());
  EXPECT_EQ(context.Pos(1), Vector3P(2, 1, 0));
  EXPECT_TRUE(context.BoundsNeedUpdate());
  EXPECT_EQ(level->Pos(1), Vector3P(2, 0, 0));
}

TEST(AnimationContext, ComponentBoundsFollowTheContextPositions) {
  Ref<Shape> level = Square();
  Ref<ConvexComponents> components = new ConvexComponents;
  Ref<ConvexComponent> c = new ConvexComponent;
  short vertices[] = {0, 1, 2};
  c->_vertices = IndexSelection(vertices, 3);
  c->Recompute(*level);
  components->Add(c);
  components->SetValid(true);

  AnimationContextStorage storage;
  AnimationContext context(storage);
  context.Init(*level);
  context.InitComponents(*level, components, true);
  ASSERT_TRUE(context.AreComponentsCopied());
  EXPECT_EQ(context.ComponentMax(0), Vector3P(2, 0, 2));
  context.SetPos(2) = Vector3P(2, 3, 2);
  context.CalculateComponentBounds();
  EXPECT_EQ(context.ComponentMax(0), Vector3P(2, 3, 2));
  // The component centre is the mean of its three vertices, x = (0 + 2 + 2) / 3, and not the
  // middle of its box.
  EXPECT_EQ(context.ComponentCenter(0), Vector3P(4.0f / 3, 1, 2.0f / 3));
  context.CalculateBounds(*level, components);
  EXPECT_EQ(context.MinBox(), Vector3P(0, 0, 0));
  EXPECT_EQ(context.MaxBox(), Vector3P(2, 3, 2));
  // The level's centre, by contrast, is the middle of the box: y = (0 + 3) / 2.
  EXPECT_EQ(context.BoundingCenter(), Vector3P(1, 1.5f, 1));
}
