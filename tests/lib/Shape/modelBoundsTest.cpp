// Models: centring and bounds, mass and inertia, armour, the tree crown,
// the ground analyses of convex components and the level queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

using banktest::FrameLines;

namespace {
// A level added at this resolution is what GeometryLevel() returns, and the mass, armour and
// IsInsideGeometry() tests put their data there. Ordinary levels in these tests use small values
// such as 1 or 1.5.
constexpr float GeometryResolution = 1e13f;
constexpr float ViewGeometryResolution = 6e15f;

// Builds a level of bare vertices, with no faces or sections. CalculateMinMax() comes last because
// the bounds are derived from the positions. An empty list is allowed and gives a level without
// vertices, which the mass test relies on.
Ref<Shape> Points(const std::vector<Vector3P> &points) {
  Ref<Shape> level = new Shape;
  EXPECT_TRUE(level->Resize(int(points.size())));
  for (size_t i = 0; i < points.size(); ++i) level->SetPos(int(i)) = points[i];
  level->CalculateMinMax();
  return level;
}

// The name "m" turns up in the expected log lines, as in "report: CalculateMass m", so changing it
// breaks those comparisons.
struct BoundsModel {
  BoundsModel() { shape.SetName(RString("m")); }
  LODShape shape;
};

// A quad at height y facing up (normal y > 0) or down.
Poly Quad(int first, bool up) {
  // Both orders start at the same vertex and the second runs the other way round, which flips the
  // normal: Quad(4, false) gives 4, 7, 6, 5.
  return up ? Poly{first, first + 1, first + 2, first + 3} : Poly{first, first + 3, first + 2, first + 1};
}
// Appends four vertices after those already present, so the order of calls fixes the indices: the
// first call on an empty level makes 0-3, the second 4-7. Faces are added separately, and the
// bounds are not recalculated here.
void AddQuadVertices(Shape &level, float y) {
  for (Vector3P p : {Vector3P(0, y, 0), Vector3P(1, y, 0), Vector3P(1, y, 1), Vector3P(0, y, 1)}) {
    int n = level.NVertex();
    EXPECT_TRUE(level.Resize(n + 1));
    level.SetPos(n) = p;
  }
}
} // namespace

// ---- centring ----------------------------------------------------------------------------

TEST(ModelBounds, CentredModelOnlyGetsItsRadius) {
  BoundsModel m;
  m.shape.AddShape(Points({{-1, -1, 0}, {1, 1, 0}}), 1);
  m.shape.RecalculateBounds(false);
  // A wrong radius is planted so that the last check proves AutoCenter() recomputes it even though
  // the centre does not move. The corner (1, 1, 0) lies sqrt(2) from the origin.
  m.shape._boundingSphere = 5;
  m.shape.AutoCenter(true);
  EXPECT_EQ(m.shape._boundingCenter, Vector3P(0, 0, 0));
  EXPECT_EQ(m.shape.LevelShape(0)->Pos(1), Vector3P(1, 1, 0));
  EXPECT_FLOAT_EQ(m.shape._boundingSphere, std::sqrt(2.0f));
}

TEST(ModelBounds, CentringAndMovingBackWithAutocenterOff) {
  BoundsModel m;
  m.shape.AddShape(Points({{0, 0, 0}, {2, 2, 0}}), 1);
  // The aiming centre sits on the middle of the box, (1, 1, 0). Centring subtracts that offset
  // from the vertices and from this point alike, so it ends at the origin.
  m.shape._aimingCenter = Vector3P(1, 1, 0);
  m.shape.RecalculateBounds(false);
  EXPECT_EQ(m.shape._boundingCenter, Vector3P(1, 1, 0));
  EXPECT_EQ(m.shape.LevelShape(0)->Pos(0), Vector3P(-1, -1, 0));
  EXPECT_EQ(m.shape._minMax[1], Vector3P(1, 1, 0));
  EXPECT_EQ(m.shape._aimingCenter, Vector3P(0, 0, 0));
  EXPECT_FLOAT_EQ(m.shape._boundingSphere, std::sqrt(2.0f));
  // With the flag off, the next call undoes the stored shift instead of adding a new one: (1, 1,
  // 0) + (1, 1, 0) puts the second vertex back at (2, 2, 0), and the centre returns to zero.
  m.shape._autoCenter = false;
  m.shape.AutoCenter(true);
  EXPECT_EQ(m.shape._boundingCenter, Vector3P(0, 0, 0));
  EXPECT_EQ(m.shape.LevelShape(0)->Pos(1), Vector3P(2, 2, 0));
}

TEST(ModelBounds, SurfaceLevelWithKeepFlagKeepsItsHeight) {
  for (bool keep : {true, false}) {
    BoundsModel m;
    Ref<Shape> level = Points({{0, 0, 0}, {2, 2, 2}});
    // Both passes set the same hint, so the difference in result comes from the special flag
    // alone. With it, x and z are still centred but y stays 0; without it, the centre is the full
    // middle of the box, (1, 1, 1).
    level->SetHints(0x100, 0x100);
    level->SetSpecial(keep ? 0x2 : 0);
    m.shape.AddShape(level, 1);
    m.shape.RecalculateBounds(false);
    EXPECT_EQ(m.shape._boundingCenter, keep ? Vector3P(1, 0, 1) : Vector3P(1, 1, 1));
  }
}

TEST(ModelBounds, LockedCentreNeverMoves) {
  BoundsModel m;
  m.shape.AddShape(Points({{0, 0, 0}, {2, 2, 0}}), 1);
  // Must be set before RecalculateBounds(), which would otherwise move the vertices by the middle
  // of the box, (1, 1, 0).
  m.shape._lockAutoCenter = true;
  m.shape.RecalculateBounds(false);
  EXPECT_EQ(m.shape._boundingCenter, Vector3P(0, 0, 0));
  EXPECT_EQ(m.shape.LevelShape(0)->Pos(1), Vector3P(2, 2, 0));
}

// ---- mass and armour ---------------------------------------------------------------------

TEST(ModelMass, TwoPointMassesAndASecondCallReports) {
  BoundsModel m;
  m.shape.AddShape(Points({{0, 0, 0}, {2, 0, 0}}), GeometryResolution);
  // One mass for each vertex of the geometry level. Both points lie 1 from the common centre at x
  // = 1, so the inertia about y and z is 1 + 1 = 2, and about the x axis, on which they lie, it is
  // 0.
  m.shape._massArray.Add(1);
  m.shape._massArray.Add(1);
  m.shape.CalculateMass();
  EXPECT_EQ(m.shape._mass, 2.0f);
  EXPECT_EQ(m.shape._invMass, 0.5f);
  EXPECT_EQ(m.shape._centerOfMass, Vector3P(1, 0, 0));
  EXPECT_EQ(m.shape._inertia.Get(0, 0), 0.0f);
  EXPECT_EQ(m.shape._inertia.Get(1, 1), 2.0f);
  EXPECT_EQ(m.shape._inertia.Get(2, 2), 2.0f);
  EXPECT_EQ(m.shape._inertia.Get(0, 1), 0.0f);
  // The calculation uses up the mass array, so a second call has nothing to work from: it logs the
  // error and leaves the earlier results in place.
  EXPECT_EQ(m.shape._massArray.Size(), 0);

  FrameLines frame;
  m.shape.CalculateMass();
  EXPECT_EQ(frame.lines, (std::vector<std::string>{"report: CalculateMass m",
                                                   "error: lib/Shape/Shape(6610) : Cannot recalculate mass"}));
  EXPECT_EQ(m.shape._mass, 2.0f);
}

TEST(ModelMass, NoPointsGiveUnitInverseAndIdentity) {
  BoundsModel m;
  m.shape.AddShape(Points({}), GeometryResolution);
  // Zeroed first, so the identity found below must have been written by CalculateMass(). With no
  // mass the inverse is set to 1, not computed as 1 / 0.
  m.shape._inertia = M3Zero;
  m.shape.CalculateMass();
  EXPECT_EQ(m.shape._mass, 0.0f);
  EXPECT_EQ(m.shape._invMass, 1.0f);
  EXPECT_EQ(m.shape._inertia, M3Identity);
  EXPECT_EQ(m.shape._invInertia, M3Identity);
}

TEST(ModelArmor, FromTheProperty) {
  struct Case {
    const char *value; // null: no property
    float armor, inverse, log;
  };
  // Zero armour has no finite inverse or logarithm, so fixed limits of 1e10 and 25 stand in for
  // them. A missing property gives 200. For 50 the inverse is 1 / 50 = 0.02.
  const Case cases[] = {{"0", 0, 1e10f, 25}, {"", 200, 1.0f / 200, std::log(200.0f)},
                        {nullptr, 200, 1.0f / 200, std::log(200.0f)}, {"50", 50, 0.02f, std::log(50.0f)}};
  for (const Case &c : cases) {
    BoundsModel m;
    Ref<Shape> geometry = Points({{0, 0, 0}});
    if (c.value) geometry->SetNamedProperty("armor", c.value);
    m.shape.AddShape(geometry, GeometryResolution);
    m.shape.CalculateArmor();
    EXPECT_FLOAT_EQ(m.shape._armor, c.armor);
    EXPECT_FLOAT_EQ(m.shape._invArmor, c.inverse);
    EXPECT_FLOAT_EQ(m.shape._logArmor, c.log);
  }
}

TEST(ModelTreeCrown, QueryWithoutCrownReportsAndAnswers) {
  BoundsModel m;
  // RecalculateBounds() centres this box from (0, 0, 0)-(2, 4, 2) to (-1, -2, -1)-(1, 2, 1). That
  // whole box is the answer when the model has no tree crown.
  m.shape.AddShape(Points({{0, 0, 0}, {2, 4, 2}}), 1);
  m.shape.RecalculateBounds(false);
  FrameLines frame;
  Vector3P box[2];
  m.shape.GetTreeCrown(box);
  EXPECT_EQ(frame.lines, (std::vector<std::string>{"error: lib/Shape/Shape(9406) : Tree crown?"}));
  EXPECT_EQ(box[0], Vector3P(-1, -2, -1));
  EXPECT_EQ(box[1], Vector3P(1, 2, 1));
  // The same query again adds no second line, so the error is logged just once for this model.
  m.shape.GetTreeCrown(box);
  EXPECT_EQ(frame.lines.size(), 1u);
}

// ---- ground analyses ---------------------------------------------------------------------

TEST(ModelOccluders, BottomEdgesWeightedByHeight) {
  // The same downward quad is tried at two heights. On the ground its edges carry no weight, so
  // none is kept and the model stops being an occluder; at height 2 all four edges stay.
  for (float height : {0.0f, 2.0f}) {
    SCOPED_TRACE(height);
    BoundsModel m;
    Ref<Shape> view = new Shape;
    AddQuadVertices(*view, height);
    view->AddFaceOnly(Quad(0, false));
    view->SetSingleSection(SectionProperties());
    m.shape.AddShape(Points({{0, 0, 0}}), 1);
    // Added second, so this level has index 1, the index passed to FindOccluderEdges(). The face
    // number in the component refers to this level.
    m.shape.AddShape(view, ViewGeometryResolution);
    Ref<ConvexComponents> components = new ConvexComponents;
    Ref<ConvexComponent> c = new ConvexComponent;
    c->_faces.Add(0);
    components->Add(c);
    // Set beforehand, so that the false seen at height 0 must come from the call.
    m.shape._canOcclude = true;
    m.shape.FindOccluderEdges(1, components);
    if (height == 0) {
      EXPECT_EQ(m.shape._occluderEdges.Size(), 0);
      EXPECT_FALSE(m.shape._canOcclude);
    } else {
      ASSERT_EQ(m.shape._occluderEdges.Size(), 4);
      // The downward quad runs 0, 3, 2, 1, so its first edge joins vertices 0 and 3.
      EXPECT_EQ(m.shape._occluderEdges[0], (std::pair<int32_t, int32_t>(0, 3)));
      EXPECT_TRUE(m.shape._canOcclude);
    }
  }
}

TEST(ModelGround, ComponentHeldByAnotherIsExtendedBelowGround) {
  BoundsModel m;
  Ref<Shape> geometry = new Shape;
  AddQuadVertices(*geometry, 1.0f);  // 0-3: top face of the pillar
  AddQuadVertices(*geometry, 0.2f);  // 4-7: its bottom face
  geometry->AddFaceOnly(Quad(0, true));
  geometry->AddFaceOnly(Quad(4, false));
  geometry->SetSingleSection(SectionProperties());
  m.shape.AddShape(geometry, GeometryResolution);
  Ref<ConvexComponents> components = new ConvexComponents;
  Ref<ConvexComponent> holder = new ConvexComponent, pillar = new ConvexComponent;
  holder->_name = RString("Component01");
  pillar->_name = RString("Component02");
  pillar->_faces.Add(0);
  pillar->_faces.Add(1);
  // These indices and the two face numbers above depend on the order in which the quads were
  // added. The holder has only a name, with no faces or vertices of its own.
  short vertices[] = {0, 1, 2, 3, 4, 5, 6, 7};
  pillar->_vertices = IndexSelection(vertices, 8);
  components->Add(pillar);
  components->Add(holder);
  FrameLines frame;
  m.shape.ExtendBelowGround(0, components);
  EXPECT_EQ(frame.lines, (std::vector<std::string>{"report: m: extending Component02 below ground"}));
  // The bottom vertices drop from 0.2 to -0.5 while the top stays at 1. The component's own box
  // has to follow, or it would no longer enclose the moved vertices.
  EXPECT_EQ(geometry->Pos(5).Y(), -0.5f);
  EXPECT_EQ(geometry->Pos(1).Y(), 1.0f);
  EXPECT_EQ(pillar->_minMax[0].Y(), -0.5f);
}

// ---- level queries -----------------------------------------------------------------------

TEST(ModelQueries, ShadowVolumesOnlyWithShadowVolumeLevels) {
  BoundsModel plain;
  plain.shape.AddShape(Points({{0, 0, 0}}), 1);
  BoundsModel volumes;
  volumes.shape.AddShape(Points({{0, 0, 0}}), 1);
  volumes.shape.AddShape(Points({{0, 0, 0}}), 10000);
  // Cleared so that the positive answers below cannot come from the preference.
  volumes.shape._preferShadowVolume = false;
  for (int kind : {0, 3}) {
    EXPECT_FALSE(plain.shape.UseShadowVolume(kind));
    // No engine answers that shadow buffers are available.
    EXPECT_TRUE(volumes.shape.UseShadowVolume(kind));
  }
  volumes.shape._visualShadow = true;
  EXPECT_TRUE(volumes.shape.UseVisualShadow(3));
}

TEST(ModelQueries, LevelNamesDiscreteSkeletonAndCoordinateSets) {
  BoundsModel a, b;
  Ref<Shape> own = Points({{0, 0, 0}});
  a.shape.AddShape(Points({{0, 0, 0}}), 1.5f);
  a.shape.AddShape(own, GeometryResolution);
  b.shape.AddShape(Points({{0, 0, 0}}), 1);
  EXPECT_STREQ(a.shape.LevelNameOf(own), "geometry");
  // A level belonging to another model is not found by pointer, and the answer is a fixed text,
  // not null.
  EXPECT_STREQ(a.shape.LevelNameOf(b.shape.LevelShape(0)), "Error");
  EXPECT_EQ(a.shape.GeometryLevel(), own.GetRef());
  EXPECT_EQ(a.shape.FireGeometryLevel(), own.GetRef());
  EXPECT_EQ(a.shape.RoadwayLevel(), nullptr);
  EXPECT_TRUE(a.shape.IsSkeletonDiscrete());
  EXPECT_EQ(own->NTexCoordSets(), 1);
}

TEST(ModelTransform, LevelsAreMovedFromTheirOriginalPlaceAndRecentred) {
  BoundsModel m;
  m.shape.AddShape(Points({{0, 0, 0}, {2, 2, 0}}), 1);
  m.shape.RecalculateBounds(false);
  // The vertices are now stored as (-1, -1, 0) and (1, 1, 0). The numbers below only hold with
  // this centre, so the test stops here if it differs.
  ASSERT_EQ(m.shape._boundingCenter, Vector3P(1, 1, 0));
  Matrix4P turn = MIdentity;
  turn.SetPosition(Vector3P(0, 0, 5));
  m.shape._autoCenter = false;
  m.shape.Transform(turn, false);
  // m * (p + centre): (0, 0, 5) and (2, 2, 5); autocenter off keeps them.
  EXPECT_EQ(m.shape.LevelShape(0)->Pos(0), Vector3P(0, 0, 5));
  EXPECT_EQ(m.shape.LevelShape(0)->Pos(1), Vector3P(2, 2, 5));
  EXPECT_EQ(m.shape._boundingCenter, Vector3P(0, 0, 0));
  EXPECT_EQ(m.shape._minMax[1], Vector3P(2, 2, 5));
}

TEST(ModelGeometry, PointsInsideAComponent) {
  BoundsModel m;
  // A tetrahedron whose face planes point inwards.
  Ref<Shape> geometry = Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  for (Poly face : {Poly{0, 2, 1}, Poly{0, 1, 3}, Poly{0, 3, 2}, Poly{1, 2, 3}}) geometry->AddFaceOnly(face);
  geometry->SetSingleSection(SectionProperties());
  m.shape.AddShape(geometry, GeometryResolution);
  // The point is inside the solid, but no component is registered yet, and the faces alone do not
  // make an inside.
  EXPECT_FALSE(m.shape.IsInsideGeometry(Vector3P(0.1f, 0.1f, 0.1f)));
  Ref<ConvexComponent> c = new ConvexComponent;
  for (int f = 0; f < 4; ++f) c->_faces.Add(f);
  m.shape._geomComponents->Add(c);
  EXPECT_TRUE(m.shape.IsInsideGeometry(Vector3P(0.1f, 0.1f, 0.1f)));
  EXPECT_FALSE(m.shape.IsInsideGeometry(Vector3P(-1, 0.1f, 0.1f)));
  // Within the bounding box of the tetrahedron but beyond its slanted face, where x + y + z = 1:
  // the sum is 1.5 here and 0.3 for the point that is inside. This shows that the face planes are
  // tested, not just the box.
  EXPECT_FALSE(m.shape.IsInsideGeometry(Vector3P(0.5f, 0.5f, 0.5f)));
}
