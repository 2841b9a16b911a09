// Adding objects, proxies, instance ranges and simple objects to the
// scene's draw list: the distance, size and frustum culls, the shadow
// cascades, the measured distance, the reuse of entries and the covered
// area.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "lib/Landscape/objectList.hpp"
#include "lib/Scene/scene.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Scene/drawListFixtures.hpp"

namespace scenedrawlisttest {

using drawlisttest::DrawObject;
using drawlisttest::DrawScope;
using drawlisttest::FacesModel;

class SceneDrawList : public ::testing::Test {
protected:
  // Puts the object straight ahead on the z axis, so z is also its distance from the camera and z
  // * z the squared distance the entries store. Without a model argument it uses the fixture's
  // two-level one.
  Ref<DrawObject> At(float z, LODShapeWithShadow *model = nullptr) {
    return new DrawObject(model ? model : _model.GetRef(), Vector3P(0, 0, z));
  }
  DrawScope draw;
  // Bound from draw, which therefore has to be declared first.
  Scene &scene = *draw.scene;
  Ref<LODShapeWithShadow> _model = FacesModel({400, 40});
};

TEST_F(SceneDrawList, DistanceCullsAndTheAimingPosition) {
  // An object without a model gets no entry at all, and the caller receives null.
  Ref<DrawObject> none = new DrawObject(nullptr);
  EXPECT_EQ(scene.AddObjectForDrawing(none, -1, 63, false), nullptr);

  struct Case {
    float z, farVisibility;
    bool added;
  } cases[] = {{950, 0, false}, {950, 1, true}, {1100, 1, false}, {600, 0, true}};
  // The rows bracket two limits: with farVisibility 0 the cut falls between 600 and 950, with 1
  // between 950 and 1100. The 950 rows show the same object distance going either way.
  for (const Case &c : cases) {
    Ref<DrawObject> object = At(c.z);
    object->farVisibility = c.farVisibility;
    EXPECT_EQ(scene.AddObjectForDrawing(object, -1, 63, false) != nullptr, c.added) << c.z << " " << c.farVisibility;
  }

  // Near objects that ask are measured to their aiming position.
  Ref<LODShapeWithShadow> aimed = FacesModel({10}, 0.1f);
  // The aiming centre lies 10 m beyond the object's origin, so an aiming object at 50 is measured
  // as 60 * 60 = 3600 instead of 50 * 50 = 2500.
  aimed->_aimingCenter = Vector3P(0, 0, 10);
  for (bool aiming : {false, true}) {
    Ref<DrawObject> object = At(50, aimed);
    object->aiming = aiming;
    SortObject *entry = scene.AddObjectForDrawing(object, -1, 63, false);
    ASSERT_NE(entry, nullptr);
    EXPECT_FLOAT_EQ(entry->distance2, aiming ? 3600.0f : 2500.0f);
  }
}

TEST_F(SceneDrawList, SizeCullingDropsOrThinsSmallObjects) {
  // V = 1 and d2 = 100: H = 81, I = 196; E is the visible area in pixels.
  const float pixels = scene.GetProjectionFactorX() * scene.GetProjectionFactorY() * scene.GetScreenArea();
  struct Case {
    bool fades;
    float e;
    bool added;
    int pattern;
  } cases[] = {
      {false, 99, false, 0},  {false, 101, true, 255}, {true, 80, false, 0},
      {true, 138.5f, true, 85}, {true, 196, true, 255}, {true, 1000, true, 255},
  };
  for (const Case &c : cases) {
    Ref<DrawObject> object = At(10, FacesModel({10}, 0.1f));
    object->fades = c.fades;
    object->visualSize2 = c.e / pixels;
    SortObject *entry = scene.AddObjectForDrawing(object, -1, 63, false);
    SCOPED_TRACE(testing::Message() << c.fades << " " << c.e);
    // Ends the test on a mismatch, so a null entry past this point is an expected cull and the
    // row's pattern is not read.
    ASSERT_EQ(entry != nullptr, c.added);
    if (entry) {
      EXPECT_EQ(entry->_instancePattern, c.pattern);
    }
  }
}

TEST_F(SceneDrawList, ClippedObjectsStayOnlyForTheirShadow) {
  // The box lies behind the camera, the sphere around the object is seen.
  Ref<DrawObject> shadowOnly = At(20);
  shadowOnly->box0 = std::make_unique<Vector3P>(-1, -1, -40);
  shadowOnly->box1 = std::make_unique<Vector3P>(1, 1, -30);
  // The last argument allows the object to be kept for its shadow. The entry then asks for level
  // 127, which stands for no level to draw, and keeps cascade bit 0.
  SortObject *entry = scene.AddObjectForDrawing(shadowOnly, -1, 63, true);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->_wantedLevel, 127);
  EXPECT_EQ(entry->_shadowCascades, 1);

  // Behind the camera without a landscape the shadow reaches no ground.
  Ref<DrawObject> behind = At(-50);
  EXPECT_EQ(scene.AddObjectForDrawing(behind, -1, 63, true), nullptr);

  // The camera's own object gets every cascade without a test.
  behind->box0 = std::make_unique<Vector3P>(-1, -1, -1);
  behind->box1 = std::make_unique<Vector3P>(1, 1, 1);
  // Makes the object refused just above the camera's own. It is now accepted although the shadow
  // argument is false, and its wanted level stays the -1 passed in instead of becoming 127.
  draw.world.linked = behind;
  entry = scene.AddObjectForDrawing(behind, -1, 63, false);
  ASSERT_NE(entry, nullptr);
  // 15 is binary 1111, one bit for each of the four cascades.
  EXPECT_EQ(entry->_shadowCascades, 15);
  EXPECT_EQ(entry->_wantedLevel, -1);
}

TEST_F(SceneDrawList, CascadeBitsStopAtTheFirstHiddenShadow) {
  draw.Engine().drawsShadowBuffers = true;
  // The cascades reach 100, 33.3, 11.1 and 3.7 m.
  struct Case {
    float z;
    int bits;
  } cases[] = {{2, 15}, {5, 7}, {20, 3}, {50, 1}};
  // Bit 0 is the widest cascade. At 2 m the object is inside all four, giving 15; at 5 m it is
  // past the 3.7 m one, giving 7; at 20 m two remain, giving 3; at 50 m just the first, giving 1.
  for (const Case &c : cases) {
    Ref<DrawObject> object = At(c.z, FacesModel({10}, 0.5f));
    SortObject *entry = scene.AddObjectForDrawing(object, -1, 63, true);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->_shadowCascades, c.bits) << c.z;
  }
}

TEST_F(SceneDrawList, LargeNearObjectsAreMeasuredNearer) {
  // Radius 1; the near clip distance is 1.
  struct Case {
    float z, distance;
  } cases[] = {{3, 2}, {7, 6.5f}, {12, 12}, {1.2f, 1}};
  // At 3 the whole radius is taken off, 3 - 1 = 2; at 7 half of it, giving 6.5; at 12 nothing. At
  // 1.2 the result would be 0.2, which is raised to the near clip distance of 1.
  for (const Case &c : cases) {
    Ref<DrawObject> object = At(c.z);
    SortObject *entry = scene.AddObjectForDrawing(object, -1, 63, false);
    ASSERT_NE(entry, nullptr);
    EXPECT_NEAR(entry->distance2, c.distance * c.distance, 1e-3f) << c.z;
  }
}

TEST_F(SceneDrawList, EntriesAreReusedButProxiesGetNewOnes) {
  Ref<DrawObject> object = At(20), proxy = At(21);
  SortObject *first = scene.AddObjectForDrawing(object, -1, 63, false);
  // The squared distance is handed in by the caller: 400 here, although the proxy itself stands at
  // 21.
  SortObject *firstProxy = scene.AddProxyForDrawing(proxy, object, 0, 0, 63, 400, proxy->Transform(), object);
  DrawPassLists passes;
  // The lists in passes hold counted references and live to the end of the test, so an entry filed
  // in them cannot be freed and have its address reused before the pointers are compared.
  scene.PrepareDraw(passes, 0.25f);
  draw.NextFrame();
  SortObject *second = scene.AddObjectForDrawing(object, -1, 63, false);
  SortObject *secondProxy = scene.AddProxyForDrawing(proxy, object, 0, 0, 63, 400, proxy->Transform(), object);
  EXPECT_EQ(second, first);
  EXPECT_EQ(object->GetSortObject(), first);
  EXPECT_NE(secondProxy, nullptr);
  EXPECT_NE(secondProxy, firstProxy);
  // A proxy object does not remember its entry, so there is nothing to find again in the next
  // frame, while an ordinary object leads back to its own.
  EXPECT_EQ(proxy->GetSortObject(), nullptr);
}

TEST_F(SceneDrawList, CoveredAreaFollowsTheCoverageFactor) {
  // Opened before the objects are added, so that the assertion text of the negative row is caught.
  banktest::FrameLines lines;
  struct Case {
    float coverage;
    bool hidden;
  } cases[] = {{1, false}, {0.5f, false}, {1, true}, {-1, false}};
  for (const Case &c : cases) {
    Ref<DrawObject> object = At(30);
    object->coverage = c.coverage;
    object->hidden = c.hidden;
    SortObject *entry = scene.AddObjectForDrawing(object, -1, 63, false);
    ASSERT_NE(entry, nullptr);
    // Repeats the projection with the entry's own distance2, so the check does not depend on how
    // the distance was measured.
    const float area = _model->ProjectedArea(scene.GetScreenArea(), scene.GetProjectionFactorX(),
                                             scene.GetProjectionFactorY(), entry->distance2, 1);
    EXPECT_FLOAT_EQ(entry->coveredArea, c.hidden ? 0.0f : area * c.coverage);
  }
  // One report for four rows: the coverage of -1 makes the area negative, while the hidden
  // object's 0 still satisfies the condition. The negative entry is returned all the same.
  EXPECT_EQ(lines.Count("error: Lib/scene(3904) : Assertion failed 'sObj->coveredArea>=0'"), 1);
}

TEST_F(SceneDrawList, ProxiesTakeTheParentsShadowBitsAndClass) {
  Ref<DrawObject> parent = At(20);
  parent->drawClass = 3;
  SortObject *parentEntry = scene.AddObjectForDrawing(parent, -1, 63, false);
  ASSERT_NE(parentEntry, nullptr);
  // Set by hand after the parent was added, so a proxy can show 5 only by taking it from the
  // parent's entry.
  parentEntry->_shadowCascades = 5;
  struct Case {
    int proxyClass;
    bool ownParent;
    int drawClass;
  } cases[] = {{2, false, 2}, {0, false, 3}, {0, true, 0}};
  // A class of its own wins, 2 over the parent's 3. Class 0 falls back to the parent's 3, unless
  // the proxy is its own carrier, when 0 stays.
  for (const Case &c : cases) {
    Ref<DrawObject> proxy = At(21);
    proxy->drawClass = c.proxyClass;
    // The cast gives both arms of the conditional the same pointer type.
    Object *carrier = c.ownParent ? static_cast<Object *>(proxy) : parent.GetRef();
    SortObject *entry = scene.AddProxyForDrawing(proxy, carrier, 1, 0, 63, 441, proxy->Transform(), parent);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->_alphaClass, c.drawClass) << c.proxyClass << c.ownParent;
    if (!c.ownParent) {
      EXPECT_EQ(entry->_shadowCascades, 5);
      EXPECT_EQ(entry->_parent.GetRef(), parent.GetRef());
      EXPECT_EQ(entry->_level, 1);
      EXPECT_EQ(entry->distance2, 441);
    }
  }
}

TEST_F(SceneDrawList, InstanceRangesAddOneEntryOrEachObject) {
  banktest::FrameLines lines;
  ObjectListFull list(0, 0);
  Ref<DrawObject> objects[3] = {At(20), At(22), At(24)};
  for (auto &object : objects) list.Add(object);
  // The end index is not included: 0 and 3 cover the three objects.
  InstanceRange range{&list, 0, 3, Vector3P(0, 0, 22), 5};

  // Passing true breaks the function's precondition on purpose; the assertion is logged and the
  // range is added nevertheless.
  scene.AddObjectRangeForDrawing(range, 63, true);
  EXPECT_TRUE(lines.Has("Assertion failed '!shadowPossible'"));
  SortObject *entry = objects[0]->GetSortObject();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->_list, &list);
  EXPECT_EQ(entry->InstanceCount(), 3);
  // The entry hangs on the first object and stands for the whole range, so the others have none.
  EXPECT_EQ(objects[1]->GetSortObject(), nullptr);

  // A first object that must be drawn alone adds each object by itself.
  ObjectListFull alone(0, 0);
  Ref<DrawObject> single[2] = {At(30), At(32)};
  // Set on the first object only, yet both objects get separate entries: the first one decides for
  // the range.
  single[0]->drawAlone = true;
  for (auto &object : single) alone.Add(object);
  scene.AddObjectRangeForDrawing(InstanceRange{&alone, 0, 2, Vector3P(0, 0, 31), 3}, 63, false);
  for (auto &object : single) {
    SortObject *own = object->GetSortObject();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->_list, nullptr);
    EXPECT_EQ(own->_wantedLevel, -1);
  }
  list.Clear();
  alone.Clear();
}

TEST_F(SceneDrawList, SimpleObjectsSkipTheUnseenAndTinyOnes) {
  struct Case {
    Vector3P position;
    float nearFactor;
    bool added;
  } cases[] = {
      {Vector3P(0, 0, -20), 1, false}, // behind the camera
      {Vector3P(0, 0, 3), 5, false},   // nearer than 5 near distances
      {Vector3P(0, 0, 600), 1, false}, // below the size limit
      {Vector3P(0, 0, 400), 1, true},
  };
  // In the second row the near limit is 5 * 1 = 5 and the object stands at 3. The last two rows
  // place the size limit for this model between 400 and 600.
  for (const Case &c : cases) {
    Ref<DrawObject> object = new DrawObject(_model, c.position);
    object->nearFactor = c.nearFactor;
    SortObject *entry = scene.AddSimpleObjectForDrawing(object);
    ASSERT_EQ(entry != nullptr, c.added) << c.position.Z();
    if (entry) {
      EXPECT_EQ(entry->_level, -1);
      EXPECT_EQ(entry->_wantedLevel, 0);
      EXPECT_EQ(entry->_alphaClass, 2);
      EXPECT_EQ(entry->_clipFlags, 63);
      // 127 means no shadow level, so a simple object casts none into the shadow buffer.
      EXPECT_EQ(entry->_shadowLevelBuffer, 127);
    }
  }
}

} // namespace scenedrawlisttest

namespace scenedrawlisttest {

TEST(SceneDrawListLifetime, ObjectsForgetTheirEntriesWhenTheSceneGoes) {
  // Declared outside the block so that it outlives the scene, which must clear the object's link
  // to its entry on the way out; otherwise the pointer would dangle.
  Ref<DrawObject> object;
  {
    DrawScope draw;
    object = new DrawObject(FacesModel({10}));
    ASSERT_NE(draw.scene->AddObjectForDrawing(object, -1, 63, false), nullptr);
  }
  EXPECT_EQ(object->GetSortObject(), nullptr);
}

} // namespace scenedrawlisttest
