// An object's collision geometry: rays through the components of the
// level of each intersection type, proxies of typed objects, contacts
// between two objects, the swept contact of a moving object, and the small
// box, segment, record and polygon operations. The models are editable
// files the tests write: boxes whose geometry levels hold them as convex
// components.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/objectTyped.hpp"
#include "lib/Objects/clipPolygon.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace collisiontest {

// A test picks a level's role through its resolution: a box written with one of these values is
// the level the matching Find...Level call returns once the model is loaded. Visual levels are
// written with resolution 0.
constexpr float GeometryResolution = 1e13f, ViewResolution = 6e15f, FireResolution = 7e15f,
                AlternativeResolution = 2.1e16f;

using boxmodels::Box;
using boxmodels::LoadModel;
using testsupport::ExpectNear;

// A unit box: a visual level and a geometry level.
Ref<LODShapeWithShadow> UnitBox() { return LoadModel({Box(0.5f, 0, false), Box(0.5f, GeometryResolution)}); }

// Callers hand in temporaries, as in Plain(UnitBox()), so the object has to hold the model itself
// once the statement ends. Objects made here share the same id, which is why the tests tell them
// apart by pointer.
Ref<Object> Plain(LODShapeWithShadow *model, const Vector3P &position = Vector3P(0, 0, 0)) {
  Ref<Object> object = new ObjectPlain(model, CreateObjectId{1, ObjectId()});
  object->SetPosition(position);
  return object;
}

// A type whose level `proxyLevel` holds the given proxy objects.
class CollisionProxyType : public EntityType {
public:
  // The type answers for a single level, so a test must set proxyLevel to the level its query will
  // use, here the parent's geometry level, or the proxies stay unseen.
  int GetProxyCount(int level) const override { return level == proxyLevel ? proxies.Size() : 0; }
  // Another level or an index outside the array gives null instead of reading past the array.
  Object *GetProxy(int level, int index) const override {
    return level == proxyLevel && index >= 0 && index < proxies.Size() ? proxies[index].GetRef() : nullptr;
  }
  int proxyLevel = 1;
  RefArray<Object> proxies;
};

// An object that collides with its model's alternative geometry.
class AlternativeObject : public ObjectPlain {
public:
  using ObjectPlain::ObjectPlain;
  // This is the only difference from ObjectPlain, so two objects on one model can be compared with
  // and without the alternative level.
  bool UseAlternativeGeometry() const override { return true; }
};

// A counter that has not been registered yet has a negative slot and reads as 0, so the function
// can be called before the first ray.
int CounterValue(const char *name) {
  const int slot = GEventCounters().Find(name);
  return slot < 0 ? 0 : GEventCounters().Slot(slot).value;
}

// Members go in reverse order: the model cache is emptied while the engine scope still stands, and
// after the references of a test body or a derived fixture have gone.
class CollisionTest : public ::testing::Test {
protected:
  banktest::DummyEngineScope scope;
  // Goes after the models the derived fixtures hold.
  modelcache::ModelCacheScope cache;
  banktest::FrameLines lines;
};

// ---- rays ----

TEST_F(CollisionTest, RaysTestTheLevelOfTheirType) {
  // Geometry h 0.5, view h 1, fire h 2, each its own level.
  Ref<LODShapeWithShadow> model = LoadModel({Box(2, 0, false), Box(0.5f, GeometryResolution), Box(1, ViewResolution),
                                             Box(2, FireResolution)});
  // The expected levels below come from the same kind of finder, so a model whose geometry level
  // was not recognised must stop the test here.
  ASSERT_GE(model->FindGeometryLevel(), 0);
  Ref<Object> object = Plain(model);
  struct Case {
    int type;
    float h;
    int level;
  };
  // The half size h differs between the three collision levels, so a ray that tested the wrong one
  // shows up in the distances as well as in geomLevel. Types 0 and 3 share the fire level, and 7
  // is answered by the geometry level as 2 is.
  const Case cases[] = {{0, 2, model->FindFireGeometryLevel()}, {3, 2, model->FindFireGeometryLevel()},
                        {1, 1, model->FindViewGeometryLevel()}, {2, 0.5f, model->FindGeometryLevel()},
                        {7, 0.5f, model->FindGeometryLevel()}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    CollisionBuffer results;
    object->Intersect(results, Vector3P(-5, 0, 0), Vector3P(5, 0, 0), 0, c.type);
    ASSERT_EQ(results.Size(), 1);
    const CollisionInfo &hit = results[0];
    // For a ray, under is the fraction of the segment at which it enters. From x = -5 to 5 the
    // length is 10 and the entry lies at -h: h 2 gives 0.3, h 1 gives 0.4 and h 0.5 gives 0.45.
    EXPECT_NEAR(hit.under, (5 - c.h) / 10, 1e-5f);
    EXPECT_LT(hit.pos.Distance(Vector3P(-c.h, 0, 0)), 1e-4f);
    // dirOut runs from the entry point to the exit point, so its length is the full width of the
    // box, 4 m for h 2.
    EXPECT_LT(hit.dirOut.Distance(Vector3P(2 * c.h, 0, 0)), 1e-4f);
    EXPECT_LT(hit.normal.Distance(Vector3P(-1, 0, 0)), 1e-5f) << "the outward normal of the entry face";
    EXPECT_EQ(hit.component, 0);
    EXPECT_EQ(hit.geomLevel, c.level);
    // Level 0 with no parent means the object itself was hit; a hit on a proxy gives 1 and names
    // the parent.
    EXPECT_EQ(hit.hierLevel, 0);
    EXPECT_EQ(hit.object.GetRef(), object.GetRef());
    EXPECT_EQ(hit.parentObject.GetRef(), nullptr);
  }
}

TEST_F(CollisionTest, ARayRecordCarriesTheTextureOfTheComponentsFaces) {
  scope.WriteTexture("data\\wall.paa");
  p3dwriter::Level geometry = Box(0.5f, GeometryResolution);
  // Every face gets the same texture, so the expected name does not depend on which face of the
  // component the record takes it from.
  for (p3dwriter::Face &face : geometry.faces) face.texture = "data\\wall.paa";
  Ref<Object> object = Plain(LoadModel({Box(0.5f, 0, false), geometry}));
  CollisionBuffer results;
  object->Intersect(results, Vector3P(-5, 0, 0), Vector3P(5, 0, 0), 0, 2);
  ASSERT_EQ(results.Size(), 1);
  // The next line dereferences the texture, so a missing one has to end the test here.
  ASSERT_NE(results[0].texture, nullptr);
  EXPECT_STREQ(results[0].texture->GetName().Data(), "data\\wall.paa");
}

TEST_F(CollisionTest, RayEdgeCases) {
  // At x = 10 the box spans 9.5 to 10.5, so the first segment starts at its centre and leaves
  // through the +x face.
  Ref<Object> object = Plain(UnitBox(), Vector3P(10, 0, 0));
  CollisionBuffer results;
  object->Intersect(results, Vector3P(10, 0, 0), Vector3P(15, 0, 0), 0, 2);
  ASSERT_EQ(results.Size(), 1) << "a segment that starts inside";
  // With no entry face crossed, the hit begins at the very start of the segment and its normal
  // stays zero. Code that uses the normal of a ray hit must expect this.
  EXPECT_EQ(results[0].under, 0.0f);
  EXPECT_EQ(results[0].normal, VZero);

  // Ends 4e-7 either side of the top face: that plane is reported and
  // skipped, the others still clip.
  results.Resize(0);
  // Both ends lie inside the box in x (9.5 to 10.5) and in z. Once the top plane is skipped
  // nothing else cuts the segment, so a single hit must remain rather than none.
  object->Intersect(results, Vector3P(9.7f, 0.5f + 4e-7f, 0), Vector3P(10.3f, 0.5f - 4e-7f, 0), 0, 2);
  EXPECT_TRUE(lines.Has("Object::Intersect bme")) << "the nearly parallel plane";
  EXPECT_EQ(results.Size(), 1);
}

TEST_F(CollisionTest, AMissStopsAtTheFirstFailedCull) {
  Ref<Object> object = Plain(UnitBox());
  // The names stand in the order in which the stages are reached, because the check below compares
  // the index of a counter with the number of stages passed.
  const char *names[] = {"ssecT", "ssecO", "ssecM", "ssecC", "ssecX"};
  struct Case {
    const char *what;
    Vector3P from, to;
    int passed; // how many of the counters rise
  };
  // The second ray passes the centre at sqrt(0.6² + 0.6²) = 0.849 m. That is inside the sphere
  // through the corners, sqrt(0.75) = 0.866 m, but outside the faces at 0.5 m, so it gets one
  // stage further than the far ray and no more.
  const Case cases[] = {
      {"far away", Vector3P(-5, 50, 0), Vector3P(5, 50, 0), 1},
      {"inside the spheres, beside the box", Vector3P(-5, 0.6f, 0.6f), Vector3P(5, 0.6f, 0.6f), 2},
      {"through the box", Vector3P(-5, 0, 0), Vector3P(5, 0, 0), 5},
  };
  CollisionBuffer results;
  object->Intersect(results, Vector3P(-5, 0, 0), Vector3P(5, 0, 0), 0, 2); // registers the counters
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int before[5];
    // The counters keep adding up over the rays, so each case is judged by the difference to a
    // snapshot taken just before it.
    for (int i = 0; i < 5; ++i) before[i] = CounterValue(names[i]);
    results.Resize(0);
    object->Intersect(results, c.from, c.to, 0, 2);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(CounterValue(names[i]) - before[i], i < c.passed ? 1 : 0) << names[i];
    EXPECT_EQ(results.Size(), c.passed == 5 ? 1 : 0);
  }
}

TEST_F(CollisionTest, NothingIsHitByFallenTreesUnscaledFramesOrMissingLevels) {
  const Vector3P from(-5, 0, 0), to(5, 0, 0);
  // Both the destroyed flag and one of these kinds are set. The ray and the point VZero go through
  // the middle of the unit box, so only the fallen state can explain that nothing is found.
  for (uint8_t kind : {Object::DestructTree, Object::DestructTent}) {
    Ref<Object> fallen = Plain(UnitBox());
    fallen->SetIsDestroyed(true);
    fallen->SetDestructType(kind);
    CollisionBuffer results;
    fallen->Intersect(results, from, to, 0, 2);
    EXPECT_EQ(results.Size(), 0) << int(kind);
    EXPECT_FALSE(fallen->IsPointInside(VZero, 2));
  }
  Ref<Object> object = Plain(UnitBox());
  FrameBase flat;
  flat.SetScale(0);
  CollisionBuffer results;
  // The scale 0 sits in the frame passed in, while the object keeps its own transform; the ray has
  // to be refused by the frame it is tested in.
  object->IntersectWithFrame(flat, results, from, to, 0, 2, 0);
  EXPECT_EQ(results.Size(), 0) << "frame scale 0";
  // The box does have a component here, but on the visual level. A ray of type 2 must not fall
  // back to that level when the model has no geometry level.
  Ref<Object> visualOnly = Plain(LoadModel({Box(0.5f, 0, true)}));
  visualOnly->Intersect(results, from, to, 0, 2);
  EXPECT_EQ(results.Size(), 0) << "no geometry level";
}

// ---- proxies ----

class CollisionProxyTest : public CollisionTest {
protected:
  // A typed object whose geometry level (without components) holds one
  // proxy: a unit box at the origin, scaled by proxyScale.
  void Build(float proxyScale) {
    // The parent's geometry has no component, so a ray cannot hit the parent itself and any record
    // must come from the proxy.
    Ref<LODShapeWithShadow> parentModel = LoadModel({Box(3, 0, false), Box(3, GeometryResolution, false)});
    type = new CollisionProxyType;
    // Rays of type 2 look for proxies at the geometry level, so the type has to offer them at that
    // very index.
    type->proxyLevel = parentModel->FindGeometryLevel();
    proxy = Plain(UnitBox());
    Matrix4P transform(M3Identity, VZero);
    transform.SetScale(proxyScale, proxyScale, proxyScale);
    proxy->SetTransform(transform);
    type->proxies.Add(proxy);
    parent = new ObjectTyped(parentModel, type, CreateObjectId{1, ObjectId()});
  }
  Ref<CollisionProxyType> type;
  Ref<Object> proxy, parent;
};

TEST_F(CollisionProxyTest, AProxyIsHitOneLevelDeeperWithItsParent) {
  Build(1);
  CollisionBuffer results;
  parent->Intersect(results, Vector3P(-5, 0, 0), Vector3P(5, 0, 0), 0, 2);
  ASSERT_EQ(results.Size(), 1);
  EXPECT_EQ(results[0].hierLevel, 1);
  EXPECT_EQ(results[0].object.GetRef(), proxy.GetRef());
  EXPECT_EQ(results[0].parentObject.GetRef(), parent.GetRef());
  // The figure is measured along the parent's ray: the proxy's near face is at x = -0.5, and (5 -
  // 0.5) / 10 = 0.45.
  EXPECT_NEAR(results[0].under, 0.45f, 1e-5f);
}

TEST_F(CollisionProxyTest, ATinyProxyIsSkippedAndTheProxyQueriesFollowTheType) {
  // The ray still runs through the centre of the shrunken box, half size 0.00025, so an empty
  // result means the proxy was left out for its size and was not merely missed.
  Build(0.0005f);
  CollisionBuffer results;
  parent->Intersect(results, Vector3P(-5, 0, 0), Vector3P(5, 0, 0), 0, 2);
  EXPECT_EQ(results.Size(), 0);
  const int level = type->proxyLevel;
  EXPECT_EQ(parent->GetProxyCount(level), 1);
  EXPECT_EQ(parent->GetProxyCount(parent->GetShape()->NLevels() + 3), 0) << "beyond the model's levels";
  EXPECT_TRUE(parent->HasProxies(level));
  EXPECT_FALSE(parent->HasProxies(0)) << "a loaded level without proxies";
  // Past the last level the two queries part: the count above is 0 while HasProxies says true, so
  // a true answer does not promise a proxy to fetch.
  EXPECT_TRUE(parent->HasProxies(parent->GetShape()->NLevels())) << "no level reference";
  Ref<LODShapeWithShadow> shape;
  Shape *levelShape = nullptr;
  Matrix4P transform;
  Matrix4P placed(M3Identity, Vector3P(1, 2, 3));
  // The call returns the proxy and fills in its model and its placed transform. The proxy sits at
  // the parent's origin, so its position becomes that of the frame passed in, (1, 2, 3), while its
  // own scale is kept.
  EXPECT_EQ(parent->GetProxy(shape, levelShape, level, transform, placed, 0), proxy.GetRef());
  EXPECT_EQ(shape.GetRef(), proxy->GetShape());
  EXPECT_LT(transform.Position().Distance(Vector3P(1, 2, 3)), 1e-6f) << "parent transform times the proxy's";
  EXPECT_NEAR(transform.Orientation().Column(0).X(), 0.0005f, 1e-9f);
}

// ---- contacts ----

TEST_F(CollisionTest, ContactsOfTwoBoxes) {
  Ref<LODShapeWithShadow> model = UnitBox();
  Ref<Object> a = Plain(model);
  struct Case {
    float x;
    bool contact;
  };
  // Box a ends at x = 0.5. A box at 1 begins exactly there and only touches, which is no contact;
  // a box at 0.9 begins at 0.4 and overlaps by 0.1.
  for (const Case &c : {Case{5, false}, Case{1, false}, Case{0.9f, true}}) {
    SCOPED_TRACE(c.x);
    Ref<Object> b = Plain(model, Vector3P(c.x, 0, 0));
    for (bool precise : {false, true}) {
      CollisionBuffer results;
      a->IntersectObject(results, b, *a, *b, 0, precise);
      if (!c.contact) {
        EXPECT_EQ(results.Size(), 0);
        continue;
      }
      ASSERT_GT(results.Size(), 0) << precise;
      for (int r = 0; r < results.Size(); ++r) {
        const CollisionInfo &info = results[r];
        // In a contact between objects, under is the depth of the overlap in metres, not a
        // fraction as it is for rays.
        EXPECT_NEAR(info.under, 0.1f, 1e-4f);
        EXPECT_NEAR(std::fabs(info.dirOut.X()), 1, 1e-5f);
        EXPECT_EQ(info.component, 0);
        // A contact does not name the level it was found on, unlike a ray hit.
        EXPECT_EQ(info.geomLevel, -1);
        EXPECT_EQ(info.object.GetRef(), a.GetRef());
        // Only the simple form supplies a normal; the precise form leaves it zero, so a caller has
        // to go by dirOut there.
        if (precise) EXPECT_EQ(info.normal, VZero);
        else EXPECT_GT(info.normal.Size(), 0.0f);
      }
    }
  }
}

TEST_F(CollisionTest, AlternativeGeometryAndProxiesInContacts) {
  // Geometry h 0.5, alternative geometry h 2: only the alternative reaches
  // a unit box 2 m away.
  Ref<LODShapeWithShadow> model =
      LoadModel({Box(2, 0, false), Box(0.5f, GeometryResolution), Box(2, AlternativeResolution)});
  // The box spans x = 1.5 to 2.5. The geometry level reaches 0.5 and misses it; the alternative
  // level reaches 2, which gives the depth of 0.5 expected below.
  Ref<Object> b = Plain(UnitBox(), Vector3P(2, 0, 0));
  CollisionBuffer results;
  Ref<Object> plain = Plain(model);
  plain->IntersectObject(results, b, *plain, *b);
  EXPECT_EQ(results.Size(), 0);
  Ref<Object> alternative = new AlternativeObject(model, CreateObjectId{1, ObjectId()});
  alternative->IntersectObject(results, b, *alternative, *b);
  ASSERT_GT(results.Size(), 0);
  EXPECT_NEAR(results[0].under, 0.5f, 1e-4f);

  // A typed object whose only contact geometry is its proxy.
  Ref<LODShapeWithShadow> parentModel = LoadModel({Box(3, 0, false), Box(3, GeometryResolution, false)});
  Ref<CollisionProxyType> type = new CollisionProxyType;
  type->proxyLevel = parentModel->FindGeometryLevel();
  Ref<Object> proxy = Plain(UnitBox());
  type->proxies.Add(proxy);
  Ref<Object> parent = new ObjectTyped(parentModel, type, CreateObjectId{1, ObjectId()});
  // The proxy stands at the parent's origin, so this is the same 0.1 m overlap as between the two
  // boxes above.
  Ref<Object> near = Plain(UnitBox(), Vector3P(0.9f, 0, 0));
  results.Resize(0);
  parent->IntersectObject(results, near, *parent, *near);
  ASSERT_GT(results.Size(), 0);
  for (int r = 0; r < results.Size(); ++r) {
    EXPECT_EQ(results[r].hierLevel, 1);
    EXPECT_EQ(results[r].parentObject.GetRef(), parent.GetRef());
    EXPECT_EQ(results[r].object.GetRef(), proxy.GetRef());
  }
  results.Resize(0);
  // With the roles exchanged the proxies belong to the second object. The records describe the
  // side the call is made on, so they name near at level 0 and not the proxy.
  near->IntersectObject(results, parent, *near, *parent, 0);
  ASSERT_GT(results.Size(), 0) << "the other's proxies";
  for (int r = 0; r < results.Size(); ++r) {
    EXPECT_EQ(results[r].hierLevel, 0);
    EXPECT_EQ(results[r].object.GetRef(), near.GetRef());
  }
}

// A prism over a convex section around the origin (points (u, v)),
// reaching half along the axis (0 x, 2 z) on each side, as one convex
// component of the geometry level; every triangle wound as the boxes are
// (its corner cross product points inwards).
p3dwriter::Level PrismOf(const std::vector<std::pair<float, float>> &section, float half, int axis) {
  p3dwriter::Level l;
  const int n = int(section.size());
  // The corners of the near end come first and those of the far end after them, so corner i of the
  // section has the index i at one end and n + i at the other.
  std::vector<Vector3P> corners;
  for (int end = 0; end < 2; ++end)
    for (const auto &[u, v] : section) {
      const float along = end ? half : -half;
      corners.push_back(axis == 0 ? Vector3P(along, u, v) : Vector3P(u, v, along));
    }
  for (const Vector3P &c : corners) l.points.push_back(p3dwriter::Point{c.X(), c.Y(), c.Z()});
  l.normals = {{0, 1, 0}};
  const auto triangle = [&](int i0, int i1, int i2) {
    const Vector3P &a = corners[size_t(i0)], &b = corners[size_t(i1)], &c = corners[size_t(i2)];
    // With the origin inside the prism, the sign of this product tells whether the normal points
    // inwards, whichever corner is used. A negative value means outwards, and exchanging two
    // corners turns the face round. A section that does not enclose the origin would get faces
    // wound the wrong way.
    if ((b - a).CrossProduct(c - a).DotProduct(-a) < 0) std::swap(i1, i2);
    p3dwriter::Face f;
    f.corners = {{i0, 0, 0, 0}, {i1, 0, 0, 0}, {i2, 0, 0, 0}};
    l.faces.push_back(f);
  };
  // Each side is a rectangle split into two triangles, and j wraps to 0 so that the last side
  // closes the ring.
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    triangle(i, j, n + j);
    triangle(i, n + j, n + i);
  }
  // Each end is a fan of n - 2 triangles from its first corner, which needs a convex section. With
  // the 2n triangles of the sides a prism has 4n - 4 faces: 508 for 128 sides, 8 for a wedge of 3.
  for (int i = 1; i + 1 < n; ++i) {
    triangle(0, i, i + 1);
    triangle(n, n + i, n + i + 1);
  }
  l.resolution = GeometryResolution;
  // The selection takes its sizes from the finished lists, so it is added after the last point and
  // face.
  l.tags.push_back(p3dwriter::Selection("Component01", std::vector<uint8_t>(corners.size(), 1),
                                        std::vector<uint8_t>(l.faces.size(), 1)));
  return l;
}

// A prism of n sides of radius 1 and length 4 along the axis.
p3dwriter::Level Prism(int n, int axis) {
  std::vector<std::pair<float, float>> section;
  for (int i = 0; i < n; ++i) {
    // The angle goes round once in n steps and stops one step short of the full turn, so the first
    // corner is not written twice.
    const float a = 6.2831855f * float(i) / float(n);
    section.emplace_back(std::cos(a), std::sin(a));
  }
  return PrismOf(section, 2.0f, axis);
}

TEST_F(CollisionTest, CrossingPrismsKeepEveryContactPoint) {
  // Prisms of 128 sides crossing off centre: their clipped faces give far
  // more than 256 distinct points.
  Ref<Object> a = Plain(LoadModel({Box(2, 0, false), Prism(128, 2)}));
  // One prism runs along z around y = 0 and the other along x around y = 1.5. Both have radius 1,
  // so they overlap only between y = 0.5 and y = 1.
  Ref<Object> b = Plain(LoadModel({Box(2, 0, false), Prism(128, 0)}), Vector3P(0, 1.5f, 0));
  CollisionBuffer simple, precise;
  a->IntersectObject(simple, b, *a, *b, 0, false);
  a->IntersectObject(precise, b, *a, *b, 0, true);
  EXPECT_GT(simple.Size(), 256) << "every point of B's clipped faces deeper than A's top";
  ASSERT_GT(precise.Size(), 0);
  for (const CollisionBuffer *buffer : {&simple, &precise})
    for (int r = 0; r < buffer->Size(); ++r) {
      const CollisionInfo &info = (*buffer)[r];
      EXPECT_GT(info.under, 0.0f);
      // Every contact point lies within both prisms.
      const Vector3P &p = info.pos;
      // The corners of a prism lie on radius 1, so the prism is inside the cylinder of that
      // radius. A clipped point outside either cylinder would have left its prism; 1e-3 covers
      // rounding.
      EXPECT_LE(p.X() * p.X() + p.Y() * p.Y(), 1.0f + 1e-3f);
      EXPECT_LE(p.Z() * p.Z() + (p.Y() - 1.5f) * (p.Y() - 1.5f), 1.0f + 1e-3f);
    }
}

// ---- the swept contact ----

TEST_F(CollisionTest, SweptContactOfAMovingBox) {
  Ref<LODShapeWithShadow> model = UnitBox();
  Ref<Object> wall = Plain(model);
  // The mover's front face is at -1.5 and the wall's near face at -0.5. The gap of 1 m is covered
  // after half of the 2 m motion.
  Ref<Object> mover = Plain(model, Vector3P(-2, 0, 0));
  // The fraction is both input and output: it starts at the whole motion and is lowered by a
  // contact.
  float fraction = 1;
  Vector3P normal(0, 0, 0);
  const int code = wall->SweepIntersect(fraction, normal, *wall, mover, *mover, Vector3P(2, 0, 0));
  EXPECT_NE(code, 0);
  EXPECT_NEAR(fraction, 0.5f, 1e-5f);
  EXPECT_NEAR(std::fabs(normal.X()), 1, 1e-5f);
  EXPECT_NEAR(normal.Size(), 1, 1e-5f);

  struct Case {
    const char *what;
    Vector3P start, motion;
  };
  for (const Case &c : {Case{"beside the wall", Vector3P(-2, 0, 3), Vector3P(4, 0, 0)},
                        Case{"too far to meet", Vector3P(-100, 0, 0), Vector3P(2, 0, 0)},
                        Case{"stopping short", Vector3P(-2, 0, 0), Vector3P(0.5f, 0, 0)}}) {
    SCOPED_TRACE(c.what);
    Ref<Object> away = Plain(model, c.start);
    // A start value other than 0 or 1 shows that a sweep without contact leaves the caller's
    // fraction alone.
    fraction = 0.7f;
    EXPECT_EQ(wall->SweepIntersect(fraction, normal, *wall, away, *away, c.motion), 0);
    EXPECT_EQ(fraction, 0.7f);
  }
}

TEST_F(CollisionTest, ASweptContactOnAnEdgeTakesTheFaceMostAgainstTheMotion) {
  // A wedge along z whose sharp edge runs into the box's edge x = y = 0.5
  // at half the motion, touching the faces +x and +y at once. Neither
  // wedge face through its edge clears the box, and both box faces clear
  // the wedge: the normal is that of the face the motion meets most
  // squarely, +x, although +y is met first.
  Ref<Object> box = Plain(UnitBox());
  // The sharp corner (1.25, -0.75) is placed at (1.5, 1). Half of the motion (-2, -1) takes it to
  // (0.5, 0.5), the box's edge. The motion goes 2 against +x and only 1 against +y, so +x is the
  // face met most squarely.
  Ref<Object> wedge = Plain(LoadModel({Box(2, 0, false), PrismOf({{-1.25f, -1.25f}, {1.25f, -0.75f}, {-0.75f, 1.25f}},
                                                                  0.25f, 2)}),
                            Vector3P(2.75f, 2.25f, 0));
  float fraction = 1;
  Vector3P normal(0, 0, 0);
  EXPECT_EQ(box->SweepIntersect(fraction, normal, *box, wedge, *wedge, Vector3P(-2, -1, 0)), 2);
  EXPECT_NEAR(fraction, 0.5f, 1e-5f);
  ExpectNear(normal, Vector3P(1, 0, 0), 1e-5f);
}

// ---- small operations ----

TEST_F(CollisionTest, SmallOperations) {
  // Points are given in world space: the box spans x = 2.5 to 3.5, so 3.2 is inside and 3.6 is
  // outside.
  Ref<Object> object = Plain(UnitBox(), Vector3P(3, 0, 0));
  EXPECT_TRUE(object->IsPointInside(Vector3P(3.2f, 0.1f, -0.4f), 2));
  EXPECT_FALSE(object->IsPointInside(Vector3P(3.6f, 0, 0), 2));

  const Vector3P box[2] = {Vector3P(0, 0, 0), Vector3P(1, 1, 1)};
  Matrix4P shift(M3Identity, Vector3P(1, 0, 0));
  // The shifted box begins at x = 1, where the other ends, and a shared face alone is no overlap.
  // The output may be null when only the answer is wanted.
  EXPECT_FALSE(TransformedBoxOverlap(nullptr, box, box, shift)) << "touching boxes";
  shift.SetPosition(Vector3P(0.5f, 0.25f, 0));
  Vector3P common[2];
  EXPECT_TRUE(TransformedBoxOverlap(&common, box, box, shift));
  EXPECT_EQ(common[0], Vector3P(0.5f, 0.25f, 0));
  EXPECT_EQ(common[1], Vector3P(1, 1, 1));

  Vector3P grown[2] = {box[0], box[1]};
  // Each axis moves only the side the vector points to: x takes the upper side from 1 to 2, y the
  // lower side from 0 to -2, and z stays.
  ExpandBoxByVector(grown, Vector3P(1, -2, 0));
  EXPECT_EQ(grown[0], Vector3P(0, -2, 0));
  EXPECT_EQ(grown[1], Vector3P(2, 1, 1));

  const Vector3P a(1, 2, 3);
  // Both ends are the same point, so the direction has length 0 and cannot be divided by; the
  // point itself is the answer.
  EXPECT_EQ(NearestPointOnSegment(Vector3P(9, 9, 9), a, a), a) << "a degenerate segment";
  // The foot of the perpendicular is at x = 5, past the end, so it is held at the end point 4.
  EXPECT_EQ(NearestPointOnSegment(Vector3P(5, 7, 0), Vector3P(0, 0, 0), Vector3P(4, 0, 0)), Vector3P(4, 0, 0));

  CollisionBuffer records;
  for (float x : {10.0f, 1.0f, 3.0f, 20.0f}) records.Append().pos = Vector3P(x, 0, 2);
  // The range leaves out its end: records 1 and 2 give (1 + 3) / 2 = 2. Taking in record 3 as well
  // would give 8.
  EXPECT_EQ(records.AveragePosition(1, 3), Vector3P(2, 0, 2));
  EXPECT_EQ(records.Append().under, 0.0f) << "appended records are zeroed";

  ClipPolygon two, out;
  two.Add(Vector3P(0, 0, 0));
  two.Add(Vector3P(1, 0, 0));
  EXPECT_TRUE(two.ClipByPlane(out, Vector3P(0, 1, 0), 1));
  EXPECT_EQ(out.Size(), 0) << "a polygon of two points is emptied";
}

// An object whose levels count as animated: its animation moves the
// positions 3 m along x, which it can do only in a context that holds a
// copy of its own.
class SlidingObject : public ObjectPlain {
public:
  using ObjectPlain::ObjectPlain;
  int IsAnimated(int) const override { return 2; }
  void Animate(AnimationContext &context, int, bool, Object *, float) override {
    sharing = context.SharesLevelData();
    // Without a copy the positions belong to the level, which other objects of the model use too,
    // so they must not be moved.
    if (!context.AreVerticesCopied()) return;
    for (int i = 0; i < context.NPos(); ++i) context.SetPos(i) += Vector3P(3, 0, 0);
  }
  // This starts as true, so reading false afterwards proves both that Animate ran and that its
  // context did not lend the level's data.
  bool sharing = true;
};

TEST_F(CollisionTest, AnAnimatedLevelIsTestedOnTheContextsOwnCopy) {
  Ref<LODShapeWithShadow> model = UnitBox();
  Ref<SlidingObject> sliding = new SlidingObject(model, CreateObjectId{1, ObjectId()});
  EXPECT_TRUE(sliding->IsPointInside(Vector3P(3.2f, 0.1f, 0), 2)) << "inside the moved box";
  EXPECT_FALSE(sliding->IsPointInside(Vector3P(0, 0, 0), 2)) << "where the level's own box is";
  EXPECT_FALSE(sliding->sharing);

  // The special-level pair marks the context alike; a plain object's
  // level lends its data.
  struct Case {
    const char *what;
    Ref<Object> object;
    bool shares;
  };
  for (const Case &c : {Case{"animated", sliding.GetRef(), false}, Case{"plain", Plain(model), true}}) {
    SCOPED_TRACE(c.what);
    AnimationContextStorage storage;
    AnimationContext context(storage);
    // The call is paired with DeanimateGeometry below, and the context is looked at between the
    // two.
    c.object->AnimateGeometry(context);
    EXPECT_EQ(context.SharesLevelData(), c.shares);
    c.object->DeanimateGeometry();
  }
}

TEST_F(CollisionTest, CollisionBufferGrowsBeyondItsOwnRecords) {
  CollisionBuffer records;
  // With 300 records the buffer has to leave its first block of 128 and carry the earlier ones
  // along, which the loop below checks one by one.
  for (int i = 0; i < 300; ++i) records.Append().component = i;
  ASSERT_EQ(records.Size(), 300);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(records[i].component, i);
  records.Resize(2);
  EXPECT_EQ(records.Size(), 2);
}

TEST_F(CollisionTest, CollisionBufferTakesItsDataStackBlockWholeThenMovesToTheHeap) {
  // The position is kept so that the last line can show the buffer gave its block back.
  const size_t position = MainDataStack().Position();
  Ref<Object> probe = new Object(nullptr, CreateObjectId{-1, ObjectId()});
  const int refsBefore = probe->RefCounter();
  {
    CollisionBuffer records;
    records.Resize(1);
    // Asking for one record already gives the whole block, so growing to 128 must not change the
    // address.
    EXPECT_EQ(records.MaxSize(), 128);
    const void *local = records.Data();
    records.Resize(128);
    for (int i = 0; i < 128; ++i) {
      records[i].component = i;
      records[i].object = probe;
      records[i].parentObject = probe;
    }
    EXPECT_EQ(records.Data(), local);
    // 129 - 1 + max(1, 128 / 2) on the heap, the records moved over.
    records.Resize(129);
    EXPECT_EQ(records.MaxSize(), 192);
    EXPECT_NE(records.Data(), local);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(records[i].component, i);
    EXPECT_EQ(records[128].object, nullptr);
    // Each of the 128 records holds the probe twice, which makes 256 references. A copy left
    // behind by the move would raise the count.
    EXPECT_EQ(probe->RefCounter(), refsBefore + 256);
    // Removed records release both references.
    records.Resize(28);
    // 28 records remain with two references each, 56 in all, so shrinking must clear the removed
    // records and not just lower the size.
    EXPECT_EQ(probe->RefCounter(), refsBefore + 56);
  }
  // The buffer's scope has ended, so its destructor has to have released the remaining references
  // and the stack block.
  EXPECT_EQ(probe->RefCounter(), refsBefore);
  EXPECT_EQ(MainDataStack().Position(), position);
}

TEST(ClipPolygonOperations, TransformAreaNormalAndFrustum) {
  ClipPolygon square;
  for (const Vector3P &p : {Vector3P(-10, -1, 5), Vector3P(-10, 1, 5), Vector3P(10, 1, 5), Vector3P(10, -1, 5)})
    square.Add(p);
  // The square measures 20 by 2, area 40, and the vector has twice that length. The order of its
  // corners makes it point to -z.
  EXPECT_EQ(square.AreaNormal(), Vector3P(0, 0, -80)) << "twice the area along the winding's normal";
  ClipPolygon clipped = square;
  clipped.ClipToFrustum(1, 100, 4 | 8);
  ASSERT_GE(clipped.Size(), 4);
  // At depth 5 the side planes cut at x = 5 and -5, so the corners at 10 and -10 are drawn in to
  // them.
  for (int i = 0; i < clipped.Size(); ++i) EXPECT_LE(std::fabs(clipped[i].X()), 5.0f + 1e-5f);
  clipped = square;
  // The near distance 6 lies behind the square at z = 5, so nothing of it is left.
  clipped.ClipToFrustum(6, 100, 1);
  EXPECT_EQ(clipped.Size(), 0) << "nearer than the near plane";
  clipped = square;
  clipped.Transform(Matrix4P(M3Identity, Vector3P(0, 0, 1)));
  EXPECT_EQ(clipped[0], Vector3P(-10, -1, 6));
}

// Seeds of the collision fuzz target: a segment (six floats) and a binary
// model, written only when CT_WRITE_COLLISION_SEEDS names a folder.
TEST_F(CollisionTest, WritesFuzzSeedsWhenAsked) {
  const char *folder = std::getenv("CT_WRITE_COLLISION_SEEDS");
  if (!folder) GTEST_SKIP() << "CT_WRITE_COLLISION_SEEDS not set";
  struct Seed {
    const char *name;
    Ref<LODShapeWithShadow> model;
  };
  const Seed seeds[] = {{"box.bin", UnitBox()},
                        {"types.bin", LoadModel({Box(2, 0, false), Box(0.5f, GeometryResolution),
                                                 Box(1, ViewResolution), Box(2, FireResolution)})},
                        {"prism.bin", LoadModel({Box(2, 0, false), Prism(128, 2)})}};
  const float segment[6] = {-5, 0.1f, 0.2f, 5, -0.1f, 0.3f};
  for (const Seed &seed : seeds) {
    QOStrStream out;
    ASSERT_EQ(seed.model->SaveBinary(out), 0) << seed.name;
    std::ofstream file(std::string(folder) + "/" + seed.name, std::ios::binary);
    // The six floats go first as raw bytes, 24 in all, with the model straight after them, so a
    // reader has to take them off before it loads the model.
    file.write(reinterpret_cast<const char *>(segment), sizeof segment);
    file.write(out.Data(), std::streamsize(out.DataSize()));
    // The stream is checked only after both writes, so a folder that does not exist also fails
    // here.
    ASSERT_TRUE(file.good());
  }
}

} // namespace collisiontest
