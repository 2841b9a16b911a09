// Objects on uneven terrain: placement by the model's "placement" kind and
// its undoing, keep-height and on-surface vertices, the bounding figures of
// animated objects, and the destruction animation with its bone matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectDestroyAnim.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/support/rtmWriter.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// A level of the points; every vertex gets the clip flags; faces over the
// first three points when asked.
Ref<Shape> PlaceLevel(const std::vector<Vector3P> &points, const std::vector<uint32_t> &clip = {},
                      bool faces = true) {
  // The clip list may be shorter than the points; vertices beyond its end get no flags, so an
  // empty list gives a plain level.
  Ref<Shape> level = new Shape;
  const int n = int(points.size());
  // ASSERT macros cannot be used in a function that returns a value, so a failed resize is
  // recorded and the function carries on.
  EXPECT_TRUE(level->Resize(n));
  level->TexCoord(0).Init(0, 0, 1, 1);
  for (int i = 0; i < n; ++i) {
    level->SetPos(i) = points[size_t(i)];
    level->SetNormal(i, Vector3P(0, 1, 0));
    level->TexCoord(0).SetUV(i, 0, 0);
    level->SetClip(i, i < int(clip.size()) ? clip[size_t(i)] : 0);
  }
  // The face uses vertices 0, 1 and 2, so smaller levels stay without faces. Land-contact levels
  // pass false because only their points matter.
  if (faces && n >= 3) {
    level->AddFaceOnly(Poly{0, 1, 2});
    level->SetSingleSection(SectionProperties());
  }
  // The derived flags and extents come last, once the points, clip flags and faces are in place.
  level->RecalculateFaceFlags();
  level->CalculateMinMax();
  return level;
}

// A default spec gives a model without placement property, land-contact level or clip flags, which
// the tests use as the plain case. The centre at y 1 puts the model origin at (0, -1, 0) in model
// space, the point many tests transform.
struct PlaceModelSpec {
  const char *placement = nullptr;    // the geometry level's "placement"
  std::vector<Vector3P> contacts;     // land-contact points (none: no level)
  std::vector<uint32_t> visualClip;   // clip flags of the visual vertices
  Vector3P center{0, 1, 0};           // the bounding centre
};

// A box-like model: a visual level, a geometry level and a land-contact
// level; box (-1, 0, -2)..(1, 3, 2), radius 4.
Ref<LODShapeWithShadow> PlaceModel(const PlaceModelSpec &spec) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString("box"));
  // This level comes first, and the tests address it as level 0. Its three vertices take the
  // entries of visualClip in order.
  model->AddShape(PlaceLevel({{1, 2, 0}, {2, 0, 3}, {0, 5, 0}}, spec.visualClip), 1.0f);
  // The geometry level never gets clip flags, so a model whose visual vertices all keep height
  // still has one level that does not.
  Ref<Shape> geometry = PlaceLevel({{-1, 0, -2}, {1, 0, -2}, {0, 3, 2}});
  if (spec.placement) geometry->SetNamedProperty("placement", spec.placement);
  model->AddShape(geometry, 1e13f);
  if (!spec.contacts.empty()) model->AddShape(PlaceLevel(spec.contacts, {}, false), 2e15f);
  // The hints are gathered over the levels, so this must follow the last AddShape.
  model->CalculateLevelHints();
  // Box, centre and radius are written by hand, after the levels, because the visual points reach
  // out to (2, 5, 3). The bounding tests need these round figures rather than computed ones.
  model->_minMax[0] = Vector3P(-1, 0, -2);
  model->_minMax[1] = Vector3P(1, 3, 2);
  model->_boundingCenter = spec.center;
  model->_boundingSphere = 4;
  return model;
}

// An object whose destruction animation and flags the test sets.
class PlaceObject : public ObjectPlain {
public:
  explicit PlaceObject(LODShapeWithShadow *shape) : ObjectPlain(shape, CreateObjectId{3, ObjectId::Static(5, 7, 9)}) {}
  // The object code asks for the animation through this virtual, so filling or leaving the member
  // empty switches the destruction animation on or off.
  ObjectDestroyAnim *GetDestroyAnimation() const override { return destroy.GetRef(); }
  // Changes the one bit directly and keeps the other flags.
  void SetStatic(bool on) { _flags = on ? (_flags | FlagStatic) : (_flags & ~FlagStatic); }
  Ref<ObjectDestroyAnim> destroy;
};

// Supplies default wind parameters, so the object needs no weather or landscape to answer for its
// bounding figures.
class PlaceWindObject : public ObjectWindAnim {
public:
  explicit PlaceWindObject(LODShapeWithShadow *shape) : ObjectWindAnim(shape, CreateObjectId{4, ObjectId::Static(1, 1, 1)}) {}
  WindParameters GetWindParameters() const override { return {}; }
};

// Compares component by component, not by distance. A tolerance of 0 demands equal values, and NaN
// fails at any tolerance.
void PlaceExpectNear(const Vector3P &a, const Vector3P &b, float eps = 1e-4f) {
  EXPECT_NEAR(a.X(), b.X(), eps);
  EXPECT_NEAR(a.Y(), b.Y(), eps);
  EXPECT_NEAR(a.Z(), b.Z(), eps);
}

// Leaves the position out, so tests that care about it compare it separately.
void PlaceExpectOrientation(const Matrix4P &a, const Matrix4P &b, float eps = 1e-4f) {
  for (int c = 0; c < 3; ++c) PlaceExpectNear(a.Orientation().Column(c), b.Orientation().Column(c), eps);
}

// A 64 m terrain of 4 m cells; the tests place objects near its middle.
class PlacementTest : public ::testing::Test {
protected:
  // Builds a tilted plane whose slopes are metres of rise per metre. The callback gets grid
  // indices, hence the factor 4 for the cell size. With slopes 0.1 and 0.2 the ground at x 30, z
  // 26 is 5 + 3 + 5.2 = 13.2.
  Landscape &Terrain(float slopeX, float slopeZ, float base = 5) {
    Landscape &land = scope.Make(4, 16, 4.0f, [=](int x, int z) { return base + slopeX * 4.0f * x + slopeZ * 4.0f * z; });
    // Placement takes the landscape as an argument, but Animate and AnimatePoint do not and depend
    // on this global.
    GLandscape = &land;
    return land;
  }
  // Runs before the scope member that owns the terrain is destroyed, so the global never points at
  // a dead landscape.
  void TearDown() override { GLandscape = nullptr; }
  // A turn about y keeps the up axis vertical, so any tilt found later comes from the placement.
  static Matrix4P Turned(float angle, const Vector3P &position) {
    Matrix4P t;
    t.SetRotationY(angle);
    t.SetPosition(position);
    return t;
  }
  int Reports(const std::string &text) const {
    int n = 0;
    for (const std::string &l : scope.frameLines.lines) n += l.find(text) != std::string::npos;
    return n;
  }
  terraintest::TerrainLandscapeScope scope;
};

// Land-contact points at the height of the model origin (-centre), where
// modelled contact points lie.
const std::vector<Vector3P> PlaceThreeContacts = {{-1, -1, -1}, {1, -1, -1.5f}, {0.5f, -1, 2}};

// ---- placement ------------------------------------------------------------------------------

TEST_F(PlacementTest, FlatTerrainLeavesEveryKindUnchanged) {
  Landscape &land = Terrain(0, 0);
  // The last case has no placement property and relies on the keep-height flag of the visual
  // vertices alone.
  struct Case {
    const char *placement;
    uint32_t keepHeight;
  } cases[] = {{"slope", 0}, {"slopex", 0}, {"slopez", 0}, {"slopelandcontact", 0}, {nullptr, 0x800}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.placement ? c.placement : "keep height");
    PlaceModelSpec spec;
    spec.placement = c.placement;
    spec.contacts = PlaceThreeContacts;
    spec.visualClip = {c.keepHeight, c.keepHeight, c.keepHeight};
    Ref<LODShapeWithShadow> model = PlaceModel(spec);
    PlaceObject object(model);
    // The object hovers above the ground at 5. Placement must keep that clearance and not pull the
    // object down to the surface.
    const Matrix4P start = Turned(0.7f, Vector3P(30, 9, 26));
    Matrix4P t = start;
    EXPECT_TRUE(object.Placement(&land, t));
    PlaceExpectOrientation(t, start, 1e-6f);
    PlaceExpectNear(t.Position(), start.Position(), 1e-4f);
  }
}

TEST_F(PlacementTest, SlopeShearsModelAxesByTheGradientAndKeepsTheOriginHeight) {
  Landscape &land = Terrain(0.1f, 0.2f);
  PlaceModelSpec spec;
  spec.placement = "slope";
  Ref<LODShapeWithShadow> model = PlaceModel(spec);
  PlaceObject object(model);
  Matrix4P t = Turned(0, Vector3P(30, 12, 26));
  // Minus the bounding centre is the model origin. It starts at 12 - 1 = 11, and the shear has to
  // pivot about it: the height of this point is kept.
  const Vector3P origin(0, -1, 0);
  const float originY = t.FastTransform(origin).Y();
  ASSERT_TRUE(object.Placement(&land, t));
  // The rise is added to the y of the horizontal axes without normalising them, and up stays
  // vertical. The result is a shear, not a rotation, so walls stay upright while the base follows
  // the ground.
  PlaceExpectNear(t.DirectionAside(), Vector3P(1, 0.1f, 0), 1e-5f);
  PlaceExpectNear(t.DirectionUp(), Vector3P(0, 1, 0), 1e-6f);
  PlaceExpectNear(t.Direction(), Vector3P(0, 0.2f, 1), 1e-5f);
  EXPECT_NEAR(t.FastTransform(origin).Y(), originY, 1e-4f);
}

TEST_F(PlacementTest, SlopeXIgnoresSlopeAlongTheDirectionAxis) {
  // The object is not turned, so its aside axis lies along world x, where this ground is level.
  // The whole slope falls on the direction axis, which "slopex" must ignore.
  Landscape &land = Terrain(0, 0.3f);
  PlaceModelSpec spec;
  spec.placement = "slopex";
  Ref<LODShapeWithShadow> model = PlaceModel(spec);
  PlaceObject object(model);
  const Matrix4P start = Turned(0, Vector3P(30, 12, 26));
  Matrix4P t = start;
  ASSERT_TRUE(object.Placement(&land, t));
  PlaceExpectOrientation(t, start, 1e-6f);
  // "slopez" takes that slope.
  PlaceModelSpec specZ;
  specZ.placement = "slopez";
  Ref<LODShapeWithShadow> modelZ = PlaceModel(specZ);
  PlaceObject objectZ(modelZ);
  Matrix4P tz = start;
  ASSERT_TRUE(objectZ.Placement(&land, tz));
  PlaceExpectNear(tz.Direction(), Vector3P(0, 0.3f, 1), 1e-5f);
}

TEST_F(PlacementTest, LandContactPointsThatDefineNoPlaneGiveNoTilt) {
  // The ground slopes along z only: points differing only in x stand at one
  // height; points stacked on one x, z and points on one line define no
  // gradient, and must not write infinities into the transform.
  Landscape &land = Terrain(0, 0.25f);
  // On this ground the first pair differs only in x and sees no rise. The second has no horizontal
  // distance to divide a rise by. In the third, the x, z edges (1, 1) and (2, 2) are parallel and
  // span no area. In the fourth, one edge is (0, 0).
  struct Case {
    const char *what;
    std::vector<Vector3P> contacts;
  } cases[] = {
      {"two points at equal ground height", {{-1, 0, 0}, {1, 0, 0}}},
      {"two points with equal x and z", {{0, 0, 1}, {0, 2, 1}}},
      {"three points on one x, z line", {{-1, 0, -1}, {0, 0, 0}, {1, 0, 1}}},
      {"three points, two stacked", {{-1, 0, -1}, {-1, 1, -1}, {1, 0, 2}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PlaceModelSpec spec;
    spec.placement = "slopelandcontact";
    spec.contacts = c.contacts;
    Ref<LODShapeWithShadow> model = PlaceModel(spec);
    PlaceObject object(model);
    const Matrix4P start = Turned(0, Vector3P(30, 12, 26));
    Matrix4P t = start;
    ASSERT_TRUE(object.Placement(&land, t));
    EXPECT_TRUE(t.IsFinite());
    PlaceExpectOrientation(t, start, 1e-6f);
  }
}

TEST_F(PlacementTest, ThreeLandContactPointsFollowTheGroundPlane) {
  Landscape &land = Terrain(0.1f, -0.2f);
  PlaceModelSpec spec;
  spec.placement = "slopelandcontact";
  spec.contacts = PlaceThreeContacts;
  Ref<LODShapeWithShadow> model = PlaceModel(spec);
  PlaceObject object(model);
  Matrix4P t = Turned(0, Vector3P(30, 12, 26));
  // The origin is at (30, 11, 26) over ground at 5 + 3 - 5.2 = 2.8, a clearance of 8.2.
  const Vector3P origin = t.FastTransform(Vector3P(0, -1, 0));
  const float above = origin.Y() - land.SurfaceY(origin.X(), origin.Z());
  ASSERT_TRUE(object.Placement(&land, t));
  PlaceExpectNear(t.DirectionAside(), Vector3P(1, 0.1f, 0), 1e-4f);
  PlaceExpectNear(t.Direction(), Vector3P(0, -0.2f, 1), 1e-4f);
  // The contacts share the height of the model origin, so each must end with the origin's
  // clearance. The first lands at x 29, z 25 over ground at 2.9, and its height is 12 - 0.1 - 1 +
  // 0.2 = 11.1, which is 2.9 + 8.2.
  const Vector3P first = t.FastTransform(PlaceThreeContacts[0]);
  EXPECT_NEAR(first.Y(), land.SurfaceY(first.X(), first.Z()) + above, 1e-3f);
}

TEST_F(PlacementTest, LandContactFailuresReportAndLeaveTheTransform) {
  Landscape &land = Terrain(0.1f, 0.1f);
  // Three points are the most a plane can be taken from, so four are refused. An empty list makes
  // PlaceModel leave the level out altogether.
  struct Case {
    std::vector<Vector3P> contacts;
    const char *report;
  } cases[] = {
      {{{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}},
       "report: Placement slopelandcontact failed on model box. Too many (4) points in landcontact."},
      {{}, "report: Placement slopelandcontact failed on model box. Missing landcontact or no points in it."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.report);
    PlaceModelSpec spec;
    spec.placement = "slopelandcontact";
    spec.contacts = c.contacts;
    Ref<LODShapeWithShadow> model = PlaceModel(spec);
    PlaceObject object(model);
    const Matrix4P start = Turned(0.3f, Vector3P(30, 12, 26));
    Matrix4P t = start;
    // The captured lines pile up over the loop, so they are cleared for each case to count only
    // its own report.
    scope.frameLines.lines.clear();
    EXPECT_FALSE(object.Placement(&land, t));
    // Exact equality, without tolerance: a failed placement must not write to the transform at
    // all, not even a recomputed copy.
    EXPECT_TRUE(t == start);
    EXPECT_EQ(scope.frameLines.Count(c.report), 1);
  }
}

TEST_F(PlacementTest, KeepHeightModelWithoutEveryLevelKeepingHeightReportsAndSlopes) {
  Landscape &land = Terrain(0.1f, 0.2f);
  PlaceModelSpec spec;
  spec.visualClip = {0x800, 0x800, 0x800}; // the geometry level keeps no height
  Ref<LODShapeWithShadow> model = PlaceModel(spec);
  // The hints are combined over all levels, so the visual level alone makes the model look like a
  // keep-height one. Placement has to look at the single levels to notice the geometry level, then
  // reports and slopes the model instead of giving up.
  ASSERT_EQ(model->GetOrHints() & 0xF00, 0x800u);
  PlaceObject object(model);
  Matrix4P t = Turned(0, Vector3P(30, 12, 26));
  ASSERT_TRUE(object.Placement(&land, t));
  EXPECT_EQ(scope.frameLines.Count("report: Not all levels in box have Keep Height set"), 1);
  PlaceExpectNear(t.DirectionAside(), Vector3P(1, 0.1f, 0), 1e-5f);
  // A model with no placement and no keep height is not placed.
  Ref<LODShapeWithShadow> plain = PlaceModel({});
  PlaceObject plainObject(plain);
  Matrix4P u = Turned(0, Vector3P(30, 12, 26));
  EXPECT_FALSE(plainObject.Placement(&land, u));
}

TEST_F(PlacementTest, UndoPlacementGivesBackOrientationAndHeight) {
  Landscape &land = Terrain(0.15f, -0.1f);
  for (const char *kind : {"slope", "slopex", "slopez", "slopelandcontact"}) {
    SCOPED_TRACE(kind);
    PlaceModelSpec spec;
    spec.placement = kind;
    spec.contacts = PlaceThreeContacts;
    Ref<LODShapeWithShadow> model = PlaceModel(spec);
    PlaceObject object(model);
    const Matrix4P start = Turned(0.6f, Vector3P(30, 9, 26));
    // With this ground the origin is at (30, 8, 26) over 5 + 4.5 - 2.6 = 6.9, so the clearance is
    // 1.1. The turn about y does not move this point.
    const Vector3P origin = start.FastTransform(Vector3P(0, -1, 0));
    const float above = origin.Y() - land.SurfaceY(origin.X(), origin.Z());
    Matrix4P t = start;
    ASSERT_TRUE(object.Placement(&land, t));
    // The expected clearance is positive, so -1 cannot pass by accident if the out parameter is
    // left unwritten.
    float height = -1;
    // Works from the placed transform alone: it takes the tilt out of the frame in place and hands
    // back the clearance separately.
    object.UndoPlacement(&land, t, height);
    EXPECT_NEAR(height, above, 1e-3f);
    PlaceExpectOrientation(t, start, 1e-4f);
    const Vector3P back = t.FastTransform(Vector3P(0, -1, 0));
    EXPECT_NEAR(back.Y() - land.SurfaceY(back.X(), back.Z()), above, 1e-3f);
  }
}

TEST_F(PlacementTest, PlaceOnSurfaceSetsThePlacedFrameInGeneralMode) {
  Landscape &land = Terrain(0.1f, 0.2f);
  PlaceModelSpec spec;
  spec.placement = "slope";
  Ref<LODShapeWithShadow> model = PlaceModel(spec);
  PlaceObject object(model);
  object.SetTransform(Turned(0, Vector3P(30, 12, 26)));
  // Checked beforehand so that the later check proves a change of mode. The sheared aside axis (1,
  // 0.1, 0) is longer than 1 and not perpendicular to up, so the frame must no longer count as
  // orthogonal.
  ASSERT_TRUE(object.IsOrthogonalMode());
  object.PlaceOnSurface(&land);
  EXPECT_FALSE(object.IsOrthogonalMode());
  PlaceExpectNear(object.GetTransform().DirectionAside(), Vector3P(1, 0.1f, 0), 1e-5f);
}

// ---- keep-height and on-surface vertices -----------------------------------------------------

TEST_F(PlacementTest, AnimatePointLiftsAKeepHeightVertexAndReportsEachCall) {
  Terrain(0.1f, 0.2f);
  PlaceModelSpec spec;
  spec.visualClip = {0x800, 0, 0};
  Ref<LODShapeWithShadow> model = PlaceModel(spec);
  // The type is set by hand, since these tests are about surface fitting done in software.
  model->_animationType = Object::AnimationSoftware;
  PlaceObject object(model);
  Vector3P p;
  object.AnimatePoint(p, 0, 0); // vertex (1, 2, 0), centre y 1
  // The object has not been moved, so the vertex stands over the ground at x 1, z 0, which is 5.1.
  // The 3 is the vertex's y 2 plus the centre's y 1, giving 8.1.
  EXPECT_NEAR(p.Y(), GLandscape->SurfaceY(1, 0) + 3.0f, 1e-4f);
  EXPECT_NEAR(p.X(), 1.0f, 1e-6f);
  // The same vertex is asked for again to show that the report is not limited to the first call.
  object.AnimatePoint(p, 0, 0);
  EXPECT_EQ(scope.frameLines.Count("report: Object::AnimatePoint box - KeepHeight: Function is quite slow"), 2);
}

TEST_F(PlacementTest, AnimateFitsKeepHeightAndOnSurfaceVerticesToTheTerrain) {
  Landscape &land = Terrain(0.1f, 0.2f);
  PlaceModelSpec spec;
  spec.visualClip = {0x800, 0x100, 0};
  Ref<LODShapeWithShadow> model = PlaceModel(spec);
  model->_animationType = Object::AnimationSoftware;
  PlaceObject object(model);
  object.SetTransform(Turned(0, Vector3P(30, 20, 26)));
  const Matrix4P &m = object.Transform();
  // The context is built on the storage, so the storage is declared first and destroyed last.
  AnimationContextStorage storage;
  AnimationContext context(storage);
  object.Animate(context, 0, false, nullptr, 0);
  // Fitted positions go into the context's own copy. Writing them into the level would move every
  // other object that uses the same shape.
  ASSERT_TRUE(context.AreVerticesCopied());
  const Vector3P origin = m.FastTransform(Vector3P(0, -1, 0));
  const float originGround = land.SurfaceY(origin.X(), origin.Z());
  const Vector3P keep = m.FastTransform(context.Pos(0));
  // The keep-height vertex keeps its height over the ground at the model origin, but measured from
  // the ground beneath itself. It starts at 22 over 13.2, a difference of 8.8, and ends at 13.3 +
  // 8.8 = 22.1.
  EXPECT_NEAR(keep.Y(), land.SurfaceY(keep.X(), keep.Z()) + (20 + 2) - originGround, 1e-3f);
  const Vector3P onSurface = m.FastTransform(context.Pos(1));
  // The on-surface vertex ignores its modelled height: at x 32, z 29 it drops from 20 to the
  // ground at 14.
  EXPECT_NEAR(onSurface.Y(), land.SurfaceY(onSurface.X(), onSurface.Z()), 1e-3f);
  PlaceExpectNear(context.Pos(2), Vector3P(0, 5, 0), 1e-6f);
}

TEST_F(PlacementTest, AnimateLeavesOnSurfaceLevelsAndLevelsWithoutALandscape) {
  Terrain(0.1f, 0.2f);
  // A single on-surface vertex among others is fitted, as the test before shows, but a level made
  // wholly of them is left alone here. Without a landscape there is no ground to fit to, whatever
  // the flags.
  struct Case {
    const char *what;
    std::vector<uint32_t> clip;
    bool landscape;
  } cases[] = {{"level of the on-surface class", {0x100, 0x100, 0x100}, true},
               {"no landscape", {0x800, 0x100, 0}, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PlaceModelSpec spec;
    spec.visualClip = c.clip;
    Ref<LODShapeWithShadow> model = PlaceModel(spec);
    model->_animationType = Object::AnimationSoftware;
    PlaceObject object(model);
    object.SetTransform(Turned(0, Vector3P(30, 20, 26)));
    Landscape *land = GLandscape;
    // The global is removed only around the call and restored before the check, so the next case
    // finds its terrain again.
    if (!c.landscape) GLandscape = nullptr;
    AnimationContextStorage storage;
    AnimationContext context(storage);
    object.Animate(context, 0, false, nullptr, 0);
    GLandscape = land;
    // No copy means the vertices stay shared with the level.
    EXPECT_FALSE(context.AreVerticesCopied());
  }
}

// ---- animation state and bounding figures ------------------------------------------------

TEST_F(PlacementTest, IsAnimatedTellsWhichLevelsCannotShareTheirVertices) {
  Terrain(0, 0);
  ParamFile cfg;
  // The software type alone does not make a level animated; it also needs vertices fitted to the
  // surface. In the same way a skinned level needs bones and a destroyed one needs faces.
  struct Case {
    const char *what;
    int32_t animationType;
    std::vector<uint32_t> clip;
    bool destroyed, faces;
    int expected;
  } cases[] = {
      {"plain", 0, {}, false, true, 0},
      {"software with keep height", 1, {0x800, 0, 0}, false, true, 2},
      {"software with on-surface vertices", 1, {0x100, 0, 0}, false, true, 2},
      {"software without surface vertices", 1, {}, false, true, 0},
      {"skinned level without bones", 2, {}, false, true, 0},
      {"destruction-animated", 0, {}, true, true, 2},
      {"destruction-animated level without faces", 0, {}, true, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
    model->SetName(RString("box"));
    Ref<Shape> level = PlaceLevel({{1, 2, 0}, {2, 0, 3}, {0, 5, 0}}, c.clip, c.faces);
    model->AddShape(level, 1.0f);
    model->_animationType = c.animationType;
    PlaceObject object(model);
    if (c.destroyed) {
      // The empty config yields no variants, yet a non-zero phase is enough for the object to
      // count as destruction-animated.
      object.destroy = new ObjectDestroyAnim(model, cfg);
      object.SetDestroyPhase(10);
      // Constructing the destruction animation switches the model to skinned, so the type of the
      // case has to be set again afterwards.
      model->_animationType = c.animationType;
    }
    EXPECT_EQ(object.IsAnimated(0), c.expected);
  }
}

TEST_F(PlacementTest, BoundingFiguresGrowForWhatTheAnimationMoves) {
  Terrain(0, 0);
  ParamFile cfg;
  // The box stays in model space while the radius carries the scale: 4 x 2 = 8. Surface vertices
  // add half the height of 3 below and above. Destruction widens x and z by 2.1 and leaves y.
  // Skinned and software types add a tenth of each extent per side, so 2, 3 and 4 give 0.2, 0.3
  // and 0.4.
  struct Case {
    const char *what;
    int32_t animationType;
    uint32_t hints;
    bool destroyed;
    Vector3P min, max;
    float radius; // at scale 2
  } cases[] = {
      {"plain", 0, 0, false, {-1, 0, -2}, {1, 3, 2}, 8},
      {"keep-height vertices", 1, 0x800, false, {-1, -1.5f, -2}, {1, 4.5f, 2}, 8 * 1.3f},
      {"on-surface vertices", 0, 0x100, false, {-1, -1.5f, -2}, {1, 4.5f, 2}, 8 * 1.3f},
      {"destruction-animated", 0, 0, true, {-3.1f, 0, -4.1f}, {3.1f, 3, 4.1f}, 8 * 1.5f},
      {"skinned", 2, 0, false, {-1.2f, -0.3f, -2.4f}, {1.2f, 3.3f, 2.4f}, 8 * 1.2f},
      {"software", 1, 0, false, {-1.2f, -0.3f, -2.4f}, {1.2f, 3.3f, 2.4f}, 8 * 1.2f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<LODShapeWithShadow> model = PlaceModel({});
    PlaceObject object(model);
    if (c.destroyed) {
      object.destroy = new ObjectDestroyAnim(model, cfg);
      object.SetDestroyPhase(10);
    }
    // Must follow the construction above, which changes the type. The hints are written directly
    // too, so no vertex needs to carry the flags.
    model->_animationType = c.animationType;
    model->_orHints = c.hints;
    Matrix4P t;
    t.SetScale(2, 2, 2);
    object.SetTransform(t);
    Vector3P box[2];
    EXPECT_NEAR(object.GetBoundingBox(box), c.radius, 1e-4f);
    PlaceExpectNear(box[0], c.min);
    PlaceExpectNear(box[1], c.max);
    EXPECT_NEAR(object.GetCollisionRadius(), c.radius, 1e-4f);
  }
}

TEST_F(PlacementTest, BoundingFiguresUseMaxScaleAndAnswerZeroWithoutAModel) {
  Ref<LODShapeWithShadow> model = PlaceModel({});
  PlaceObject object(model);
  Matrix4P t;
  t.SetScale(1, 3, 1);
  // The scale differs between axes, so the transform is set through the general call rather than
  // SetTransform.
  object.SetTransformGeneral(t);
  // The expected radius is computed from MaxScale itself, so a zero there would let a zero radius
  // pass.
  ASSERT_GT(object.MaxScale(), 0);
  Vector3P box[2];
  EXPECT_NEAR(object.GetBoundingBox(box), 4 * object.MaxScale(), 1e-5f);
  PlaceObject empty(nullptr);
  // The box still holds the figures of the first object, so the zeros below prove that the call
  // writes it even without a model.
  EXPECT_EQ(empty.GetBoundingBox(box), 0);
  PlaceExpectNear(box[0], VZero, 0);
  PlaceExpectNear(box[1], VZero, 0);
  EXPECT_EQ(empty.GetCollisionRadius(), 0);
}

TEST_F(PlacementTest, OcclusionSphereTakesTheBoxCentreForAWideRadius) {
  Ref<LODShapeWithShadow> model = PlaceModel({});
  PlaceObject object(model);
  const Vector3P box[2] = {Vector3P(-1, 0, -2), Vector3P(1, 3, 2)};
  Vector3P centre;
  // The limit is 0.35 of the box diagonal: sizes 2, 3 and 4 give the root of 29, about 5.39, and a
  // limit of about 1.88. As the radius 4 is larger, the limit replaces it, and the centre moves to
  // the middle of the box.
  const float limit = 0.35f * std::sqrt(4.0f + 9.0f + 16.0f);
  EXPECT_NEAR(object.GetOcclusionSphere(centre, box), limit, 1e-5f); // radius 4 exceeds it
  PlaceExpectNear(centre, Vector3P(0, 1.5f, 0), 1e-6f);
  // Sizes 20, 10 and 20 give a diagonal of 30 and a limit of 10.5, so the model's radius of 4
  // stands.
  const Vector3P wide[2] = {Vector3P(-10, 0, -10), Vector3P(10, 10, 10)};
  EXPECT_NEAR(object.GetOcclusionSphere(centre, wide), 4, 1e-6f);
}

TEST_F(PlacementTest, DrawModeIsZeroForLargeModelsWithShadowVolumes) {
  // The cases bracket two limits: between 3 and 4 for static objects, between 4 and 7 for moving
  // ones. Without shadow volumes even a large model keeps mode 3.
  struct Case {
    int shadowVolumes;
    float radius;
    bool isStatic;
    int expected;
  } cases[] = {{1, 4, true, 0}, {1, 3, true, 3}, {1, 4, false, 3}, {1, 7, false, 0}, {0, 7, true, 3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.radius << (c.isStatic ? " static" : " moving"));
    Ref<LODShapeWithShadow> model = PlaceModel({});
    model->_shadowVolumeCount = c.shadowVolumes;
    model->_boundingSphere = c.radius;
    PlaceObject object(model);
    object.SetStatic(c.isStatic);
    EXPECT_EQ(object.GetDrawMode(), c.expected);
  }
  EXPECT_EQ(PlaceObject(nullptr).GetDrawMode(), 3);
}

TEST_F(PlacementTest, WindAnimatedObjectsGrowTheirFiguresByFivePercent) {
  Ref<LODShapeWithShadow> model = PlaceModel({});
  PlaceWindObject object(model);
  Vector3P box[2];
  EXPECT_NEAR(object.GetBoundingBox(box), 4 * 1.05f, 1e-5f);
  // The corners are multiplied by 1.05 about the model's zero point, not widened about the box
  // centre: y 0 stays 0 and 3 becomes 3.15.
  PlaceExpectNear(box[0], Vector3P(-1.05f, 0, -2.1f), 1e-5f);
  PlaceExpectNear(box[1], Vector3P(1.05f, 3.15f, 2.1f), 1e-5f);
  EXPECT_NEAR(object.GetCollisionRadius(), 4 * 1.05f, 1e-5f);
}

// ---- destruction animation ---------------------------------------------------------------

// A two-bone skeleton, a skinned model on it and destruction classes whose
// animations are raw files written by the test.
class DestroyAnimTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The bones are listed as pairs of name and parent, so the four strings make two bones: the
    // pelvis as root and the spine under it.
    const std::string text = "class CfgSkeletons { class Body { skeletonInherit = \"\"; isDiscrete = 0;"
                             " skeletonBones[] = {\"pelvis\", \"\", \"spine\", \"pelvis\"}; }; };";
    ASSERT_EQ(_skeletons.ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
    _skeleton = new Skeleton("Body", (_skeletons >> "CfgSkeletons").GetPointer());
  }
  void TearDown() override {
    // Outstanding load requests are dropped before the shared shape cache is emptied. Both are
    // global and would otherwise carry over into the next test, while the directory with the files
    // goes away with this fixture.
    DiscardAnimationLoadRequests();
    GShapes().ClearCache();
  }
  // Phases at times 0 and 1; the pelvis turns by turn radians about y.
  std::string Animation(const char *name, float turn) {
    testsupport::RtmFile file;
    file.boneNames = {"pelvis", "spine"};
    for (int i = 0; i < 2; ++i) {
      testsupport::RtmPhase phase;
      phase.time = float(i);
      // The first phase has angle 0 and so no turn; the second has the full angle. The spine has
      // the same placement in both, so any movement comes from the pelvis.
      const float a = float(i) * turn, c = std::cos(a), s = std::sin(a);
      phase.bones = {{"pelvis", {c, 0, -s, 0, 1, 0, s, 0, c, 0, 1, 0}}, testsupport::RtmAt("spine", 0, 2, 0)};
      file.phases.push_back(phase);
    }
    return _dir.Write(name, testsupport::WriteRtm(file));
  }
  Ref<LODShapeWithShadow> Model(bool skeleton) {
    Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
    model->SetName(RString("tower"));
    Ref<Shape> level = PlaceLevel({{1, 2, 0}, {2, 0, 3}, {0, 5, 0}});
    if (skeleton) {
      // The used bones must be listed before the sub-skeleton is built from them. Without a
      // skeleton the level gets no bones and the model's skeleton stays unset, which the failure
      // test relies on.
      for (int b = 0; b < _skeleton->NBones(); ++b) level->UsedBones().Add(b);
      level->BuildSubSkeleton(_skeleton);
      model->_skeleton = _skeleton;
    }
    model->AddShape(level, 1.0f);
    return model;
  }
  // The returned reference points into the fixture's config, so it is valid only as long as that
  // member keeps the class.
  const ParamEntry &Class(const std::string &animations) {
    const std::string text = "class Destroy { animations[] = {" + animations + "}; };";
    EXPECT_EQ(_cfg.ParseText(text.c_str(), text.size(), "destroy.cfg"), LSOK);
    return *(_cfg >> "Destroy").GetPointer();
  }
  // Each element is a file, a probability and a time. The probabilities add up to 1, and the turns
  // differ but none is zero. Each call also writes the files.
  std::string Three() {
    return "{\"" + Animation("a.rtm", 0.5f) + "\", 0.2, 1}, {\"" + Animation("b.rtm", 1.0f) + "\", 0.3, 2}, {\"" +
           Animation("c.rtm", 1.5f) + "\", 0.5, 3}";
  }

  // Declared first, so it is destroyed last and still captures lines while the other members go.
  banktest::FrameLines _lines;
  testsupport::TempDir _dir;
  ParamFile _skeletons, _cfg;
  Ref<Skeleton> _skeleton;
};

TEST_F(DestroyAnimTest, VariantsAreChosenByTheirProbabilities) {
  Ref<LODShapeWithShadow> model = Model(true);
  Ref<ObjectDestroyAnim> destroy = new ObjectDestroyAnim(model, Class(Three()));
  ASSERT_EQ(destroy->NVariants(), 3);
  EXPECT_EQ(model->_animationType, 2);
  // The probabilities add up to the bounds 0.2, 0.5 and 1. A value on a bound belongs to the
  // earlier variant, so 0.2 gives the first, while 0.45 falls in the second and 0.7 in the third.
  // Values outside the range take the nearest end: -1 the first, 1.7 the last.
  struct Case {
    float random;
    int variant;
    float time;
  } cases[] = {{0.1f, 0, 1}, {0.2f, 0, 1}, {0.45f, 1, 2}, {0.7f, 2, 3}, {1.7f, 2, 3}, {-1, 0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.random);
    EXPECT_EQ(destroy->SelectVariant(c.random), c.variant);
    EXPECT_EQ(destroy->GetTime(c.random), c.time);
  }
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_EQ(_lines.lines.size(), 0u) << _lines.lines.front();
}

TEST_F(DestroyAnimTest, BadElementsAndMissingSkeletonLeaveVariantsOut) {
  {
    Ref<LODShapeWithShadow> model = Model(true);
    // The first element is a bare string where a list is expected. It is reported by its text and
    // skipped, and the element after it still loads with its own time of 4.
    Ref<ObjectDestroyAnim> destroy =
        new ObjectDestroyAnim(model, Class("\"loose\", {\"" + Animation("a.rtm", 0.5f) + "\", 1, 4}"));
    EXPECT_EQ(destroy->NVariants(), 1);
    EXPECT_EQ(_lines.Count("report: Bad animation in loose"), 1);
    EXPECT_EQ(destroy->GetTime(0.3f), 4);
  }
  {
    Ref<LODShapeWithShadow> model = Model(false);
    Ref<ObjectDestroyAnim> destroy = new ObjectDestroyAnim(model, Class(Three()));
    EXPECT_EQ(destroy->NVariants(), 0);
    // All three elements are dropped for the same reason, yet the report appears once for the
    // model. The model is still switched to skinned.
    EXPECT_EQ(_lines.Count("report: No skeleton given for tower destruction"), 1);
    EXPECT_EQ(model->_animationType, 2);
    // An empty list keeps the default time and leaves the bones alone.
    EXPECT_EQ(destroy->GetTime(0.3f), 0.5f);
    SkinMatrices bones;
    // A recognisable translation is set so that a reset to identity would show.
    bones.Add(MIdentity);
    bones[0].SetPosition(Vector3P(1, 2, 3));
    destroy->Apply(bones, 0, 0.5f, 0.3f, model);
    ASSERT_EQ(bones.Size(), 1);
    PlaceExpectNear(bones[0].Position(), Vector3P(1, 2, 3), 0);
  }
  RString stack;
  // The report stack must be empty again after the failing constructions too, so whatever is
  // pushed while loading has to be popped on the error paths. An empty string may have null data,
  // hence the fallback.
  ReportStack().Join(stack);
  EXPECT_STREQ(stack.Data() ? stack.Data() : "", "");
}

// The counterpart of the boneless skinned level that answers 0: with bones in the level the same
// type gives 2.
TEST_F(DestroyAnimTest, SkinnedLevelWithBonesIsAnimated) {
  Ref<LODShapeWithShadow> model = Model(true);
  model->_animationType = Object::AnimationSkinned;
  PlaceObject object(model);
  EXPECT_EQ(object.IsAnimated(0), 2);
}

TEST_F(DestroyAnimTest, BoneMatricesFollowThePhaseAndTheModelCentre) {
  Ref<LODShapeWithShadow> model = Model(true);
  PlaceObject object(model);
  SkinMatrices bones;
  // Without a destruction animation the call reports that it has no matrices to offer.
  EXPECT_FALSE(object.PrepareBoneMatrices(bones, model, 0)); // no destruction animation
  object.destroy = new ObjectDestroyAnim(model, Class(Three()));
  // Keeps the level in use for the rest of the test, while its bones are read.
  ShapeUsedLock lock(model, 0);
  // Phase 0: identity bones, the animation untouched.
  ASSERT_TRUE(object.PrepareBoneMatrices(bones, model, 0));
  ASSERT_EQ(bones.Size(), 2);
  for (int i = 0; i < bones.Size(); ++i) EXPECT_TRUE(bones[i] == MIdentity);
  // 200 of 255 is about 0.78, well between the two phases of the files. Every variant turns the
  // pelvis, so its matrix differs from identity whichever one is chosen.
  object.SetDestroyPhase(200);
  SkinMatrices plain;
  ASSERT_TRUE(object.PrepareBoneMatrices(plain, model, 0));
  ASSERT_EQ(plain.Size(), 2);
  EXPECT_FALSE(plain[0] == MIdentity);
  // A re-centred model: every matrix B becomes T(-c) B T(c).
  const Vector3P c(0.5f, 1, -2);
  // Only the centre changes between the two calls; object and phase stay the same, so the matrices
  // can be compared one by one.
  model->_boundingCenter = c;
  SkinMatrices centred;
  ASSERT_TRUE(object.PrepareBoneMatrices(centred, model, 0));
  ASSERT_EQ(centred.Size(), plain.Size());
  for (int i = 0; i < plain.Size(); ++i) {
    // A point off every axis, so that errors in the rotation as well as in the shift show up.
    // Adding the centre takes it into the animation's space, and subtracting it afterwards brings
    // the result back.
    const Vector3P p(0.3f, -0.7f, 1.1f);
    PlaceExpectNear(centred[i].FastTransform(p), plain[i].FastTransform(p + c) - c, 1e-4f);
  }
}

} // namespace
