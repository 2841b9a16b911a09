// Drawing the ground clutter: the levels by distance, the frame's
// preparation, the jobs of the squares (order, command buffers, level
// requests, the same draws on any number of workers), culling and fading,
// the order of the draws, batches and the preloading question.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <map>
#include <vector>

#include "lib/Clutter/clutterDraw.hpp"
#include "lib/Landscape/layerMasks.hpp"
#include "lib/Shape/material.hpp"
#include "tests/lib/Clutter/clutterDrawFixtures.hpp"

namespace clutter_draw_test {

using clutterdrawtest::ClutterBatch;
using clutterdrawtest::ClutterDrawTest;

// ---- levels ----

TEST(ClutterDrawLevelsTest, SkipCountsDistancesAndLevelRanges) {
  // The cases sit on both sides of each limit, and a limit belongs to the range above it: 174999
  // skips three levels and 175000 two, while 249999 still skips two and 250000 none.
  struct Skip {
    float complexity;
    int skip;
  };
  for (const Skip &c : {Skip{174999, 3}, Skip{175000, 2}, Skip{249999, 2}, Skip{250000, 0}, Skip{1e6f, 0}})
    EXPECT_EQ(ClutterLevelsToSkip(c.complexity), c.skip) << c.complexity;
  // At a 12.5 m grid the configured distance comes back unchanged. A finer grid stretches it by
  // the square root of the ratio: 100 x sqrt(12.5 / 6.25) = 141.42.
  EXPECT_FLOAT_EQ(ClutterDrawDistance(12.5f, 80), 80);
  EXPECT_NEAR(ClutterDrawDistance(6.25f, 100), 141.42136f, 0.001f);

  // Thresholds are squared distances and the lower end of a level is inclusive: 100 already gives
  // level 1, 399 stays there because 400 is not reached, and 1000 takes the last level.
  const float thresholds[] = {0, 100, 400};
  struct Find {
    float distance2;
    int level;
  };
  for (const Find &c : {Find{50, 0}, Find{100, 1}, Find{399, 1}, Find{1000, 2}})
    EXPECT_EQ(FindLevelByDistance(thresholds, 3, c.distance2), c.level) << c.distance2;
  const float high[] = {10, 20};
  EXPECT_EQ(FindLevelByDistance(high, 2, 5), 0) << "none below: the first";
}

class ClutterLevelRangeTest : public ClutterDrawTest {};

TEST_F(ClutterLevelRangeTest, FirstDrawnLevelAndCountOfFourLevels) {
  std::vector<p3dwriter::Level> levels;
  // Each level gets its own resolution, 1 to 4, so that the loaded model has four distinct visual
  // levels to skip over.
  for (int i = 0; i < 4; ++i) {
    p3dwriter::Level level = p3dwriter::Triangle();
    level.resolution = float(i + 1);
    levels.push_back(level);
  }
  scope.Write("data\\four.p3d", p3dwriter::WriteFile("MLOD", levels));
  ClutterInfo four;
  four._shape = GShapes().New("data\\four.p3d");
  // The expected counts below hold only for four visual levels, so a model that loaded differently
  // stops the test here.
  ASSERT_EQ(four._shape->NVisualLevels(), 4);
  struct Case {
    int skip, first, count;
  };
  // Skipping never empties a model's range: with four levels, skip 2 leaves levels 2 and 3, while
  // skip 5 stops at the last level and draws just that one.
  for (const Case &c : {Case{0, 0, 4}, Case{2, 2, 2}, Case{5, 3, 1}}) {
    const ClutterLevels range = ClutterLevelRange(four, c.skip);
    EXPECT_EQ(range.first, c.first) << c.skip;
    EXPECT_EQ(range.count, c.count) << c.skip;
  }
  EXPECT_FALSE(ClutterLevelRange(ClutterInfo(), 0).Any()) << "no model";
}

// ---- preparation ----

// An entity that changes the air and bends clutter around the camera.
class ClutterStirrer : public Entity {
public:
  explicit ClutterStirrer(EntityType *type) : Entity(nullptr, type, CreateObjectId{}) {}
  // Answering true for any position makes this entity a wind source wherever the camera stands.
  // The distance asked about is kept so that the test can compare it with the cache's draw
  // distance.
  bool AffectsArea(const Vector3P &, float distance) const override {
    areaDistances.push_back(distance);
    return true;
  }
  // Returns 0 with the centre at the origin. What matters here is the recorded distance, which
  // shows how far around the camera the preparation looks.
  float ClutterBendingSphere(const Vector3P &, float distance, Vector3P &center) const override {
    bendDistances.push_back(distance);
    center = Vector3P(0, 0, 0);
    return 0;
  }
  // Mutable because both overrides are const and still have to record their calls.
  mutable std::vector<float> areaDistances, bendDistances;
};

class ClutterPrepareTest : public ClutterDrawTest {};

TEST_F(ClutterPrepareTest, StaysNotValidWithoutADrawnTypeOrWithClutterOff) {
  scene.rectangle = GridRect{0, 0, 1, 1};
  // The cache is set valid first, so finding it not valid afterwards proves that PrepareClutter
  // cleared the flag itself. DrawClutter must then start no recording. The engine's count runs on
  // over the calls, so each call expects the total still to be 0.
  auto draws = [&] {
    cache().SetValid(true);
    land().PrepareClutter(scene);
    EXPECT_FALSE(cache().IsValid());
    land().DrawClutter(scene, FLT_MAX);
    return engine().recordings.size();
  };
  // A 50 m clutter grid is as coarse as the land squares and means no clutter; 49 m already counts
  // as off too.
  for (float grid : {49.0f, 50.0f}) {
    world.SetViewSettings(1000, grid);
    EXPECT_EQ(draws(), 0u) << grid;
  }
  world.SetViewSettings(1000, 12.5f);
  // The grid is fine enough again, so the only thing left to stop the drawing is that neither type
  // has an object.
  for (int i = 0; i < 2; ++i) type(i)._object = nullptr;
  EXPECT_EQ(draws(), 0u) << "no type draws";
}

TEST_F(ClutterPrepareTest, DistanceSkipRectangleWindAndBend) {
  Ref<entitytest::TestType> entityType = new entitytest::TestType();
  Ref<ClutterStirrer> stirrer = new ClutterStirrer(entityType);
  world.Vehicles().Add(stirrer);
  // Both corners of this rectangle are included: squares 1 to 2 along x and 0 to 1 along z. The
  // cache keeps ends one past the last square, hence 1, 0, 3, 2 below.
  scene.rectangle = GridRect{1, 0, 2, 1};
  struct Case {
    float grid, clutterDist, complexity;
    float distance;
    int skip;
  };
  // Each row checks distance and skip together. In the second, the 6.25 m grid stretches 100 m to
  // 141.42 m, and a complexity of 175000 lies exactly on the limit for skipping two levels.
  const Case cases[] = {
      {12.5f, 100, 174999, 100, 3},
      {6.25f, 100, 175000, 141.42136f, 2},
      {12.5f, 60, 250000, 60, 0},
  };
  for (const Case &c : cases) {
    world.SetViewSettings(1000, c.grid);
    LandscapeTestAccess::SetClutterDist(land(), c.clutterDist);
    scene.complexity = c.complexity;
    land().PrepareClutter(scene);
    EXPECT_TRUE(cache().IsValid());
    EXPECT_NEAR(cache().ClutterDistance(), c.distance, 0.001f) << c.grid;
    EXPECT_EQ(cache().SkipLevels(), c.skip) << c.complexity;
    ASSERT_FALSE(scene.rectangleAsked.empty());
    // The scene must be asked with the stretched distance the cache keeps, not the configured one;
    // otherwise squares near the edge of the drawn range would be left out on a fine grid.
    EXPECT_FLOAT_EQ(scene.rectangleAsked.back().first, cache().ClutterDistance());
    EXPECT_EQ(scene.rectangleAsked.back().second, 50.0f) << "land squares";
    int x0, z0, xEnd, zEnd;
    cache().GetRectangle(x0, z0, xEnd, zEnd);
    EXPECT_EQ(std::vector<int>({x0, z0, xEnd, zEnd}), std::vector<int>({1, 0, 3, 2}));
    // The same entity is found in all three rounds, so a size of 1 also shows that each
    // preparation rebuilds the list instead of adding to it.
    ASSERT_EQ(cache().WindSources().Size(), 1);
    EXPECT_EQ(cache().WindSources()[0].GetLink(), stirrer.GetRef());
    ASSERT_FALSE(stirrer->bendDistances.empty());
    EXPECT_FLOAT_EQ(stirrer->bendDistances.back(), cache().ClutterDistance());
    EXPECT_FLOAT_EQ(stirrer->areaDistances.back(), cache().ClutterDistance());
  }
}

// ---- jobs ----

class ClutterJobsTest : public ClutterDrawTest {};

TEST_F(ClutterJobsTest, OneJobPerSquareFarToNearAlongTheAxisTheCameraLooksAlongMore) {
  // The squares hold no items. Jobs are still made for them, and the lights each job asks for show
  // the order.
  FillGrid(0, 0, 4, 4, {});
  Prepared(100);
  // Three squares along x by two along z, ends included, so each run makes six jobs.
  scene.rectangle = GridRect{0, 0, 2, 1};
  struct Case {
    Vector3P direction;
    std::vector<std::pair<int, int>> squares;
  };
  const Case cases[] = {
      // z outer, both axes from high to low along positive components.
      {Vector3P(0.2f, 0, 1), {{2, 1}, {1, 1}, {0, 1}, {2, 0}, {1, 0}, {0, 0}}},
      // x outer; a negative component runs from low to high.
      {Vector3P(-1, 0, 0.5f), {{0, 1}, {0, 0}, {1, 1}, {1, 0}, {2, 1}, {2, 0}}},
  };
  // The axis with the larger component is the outer loop. For (0.2, 0, 1) that is z, running from
  // 1 down to 0, with x from 2 down to 0 inside it, so the farthest squares come first.
  for (const Case &c : cases) {
    scene.Look(Vector3P(75, 2, 10), c.direction);
    scene.lightsAsked.clear();
    land().DrawClutter(scene, FLT_MAX);
    std::vector<std::pair<int, int>> squares;
    // Lights are asked for at a point inside the square, and dividing by the 50 m square size
    // gives its index back: (125, 75) becomes (2, 1).
    for (const auto &[x, z] : scene.lightsAsked) squares.push_back({int(x / 50), int(z / 50)});
    EXPECT_EQ(squares, c.squares);
  }
  // Each run made its jobs from index 0 again: the list was emptied.
  ASSERT_EQ(engine().recordings.size(), 2u);
  // A list kept from the first run would make this 12 jobs, and the buffers below would then be
  // keyed by twelve job indices instead of six.
  EXPECT_EQ(engine().recordings[1], std::make_pair(1, 6));
  EXPECT_EQ(engine().recordingsEnded, 2);
  ASSERT_EQ(engine().buffers.size(), 6u);
  for (const auto &[job, buffer] : engine().buffers) {
    EXPECT_EQ(buffer.worker, 0);
    EXPECT_EQ(buffer.reserved, -1);
    EXPECT_EQ(buffer.label, "grass");
  }
}

TEST_F(ClutterJobsTest, TheDistanceLimitNarrowsTheRectangle) {
  FillGrid(0, 0, 4, 4, {});
  Prepared(100);
  // The limit passed in replaces the prepared 100 m when it is smaller, so the scene is asked for
  // 30 m. The two ground clutter calls pass no limit and ask for the full 100 m.
  land().DrawClutter(scene, 30);
  land().DrawGroundClutter(scene);
  land().DrawGroundClutterDepth(scene);
  ASSERT_EQ(scene.rectangleAsked.size(), 3u);
  EXPECT_EQ(scene.rectangleAsked[0], std::make_pair(30.0f, 50.0f));
  EXPECT_EQ(scene.rectangleAsked[1], std::make_pair(100.0f, 50.0f));
  EXPECT_EQ(scene.rectangleAsked[2], std::make_pair(100.0f, 50.0f));
}

// The level is chosen from the gap between the camera and the square, and the coarser levels are
// requested with it because items farther into the square may need them. A camera at z = -40 is 90
// m from the square's edge at z = 50, past 88.7 m, so only the coarse level remains.
TEST_F(ClutterJobsTest, JobsAskForTheLevelOfTheGapAndEveryCoarserDrawnLevel) {
  const Shape *fine = model->LevelShape(0), *coarse = model->LevelShape(1);
  struct Case {
    const char *what;
    Vector3P camera;
    int skip;
    std::vector<const Shape *> levels;
  };
  // Level 1's threshold is ((2 + 1 + 3) / 6)^2 x 1024 x 768 / 1 face x
  // 0.01: about 88.7 m; level 0's about 44.3 m.
  const Case cases[] = {
      {"in the square", Vector3P(75, 2, 52), 0, {fine, coarse}},
      {"in the square, the finest level skipped", Vector3P(75, 2, 52), 1, {coarse}},
      {"90 m before the square", Vector3P(75, 2, -40), 0, {coarse}},
      {"the cell behind the camera", Vector3P(75, 2, 120), 0, {}},
  };
  // The thresholds divide by the face count, so the distances in the table are right only with
  // four faces in level 0 and one in level 1.
  ASSERT_EQ(model->GetLevelFaces(0), 4);
  ASSERT_EQ(model->GetLevelFaces(1), 1);
  for (const Case &c : cases) {
    FillGrid(1, 1, 2, 2, {{0, Item(Vector3P(70, 0, 60))}});
    Prepared(200, c.skip);
    scene.rectangle = GridRect{1, 1, 1, 1};
    scene.Look(c.camera, Vector3P(0, 0, 1));
    // Requests pile up in the engine, so they are cleared to leave only those of this case.
    engine().requested.clear();
    land().DrawClutter(scene, FLT_MAX);
    std::vector<const Shape *> levels;
    for (const auto &[level, kind] : engine().requested) {
      levels.push_back(level);
      EXPECT_EQ(kind, 3);
    }
    EXPECT_EQ(levels, c.levels) << c.what;
  }
}

// ---- collecting and emitting ----

class ClutterCollectTest : public ClutterDrawTest {
protected:
  // The alpha of the record of each item (by its position), -1 when it was
  // not drawn.
  std::vector<float> AlphaOf(const std::vector<Vector3P> &positions) {
    // Items are matched by position within a millimetre, so the positions given must lie farther
    // apart than that. A drawn item has a positive alpha, which leaves -1 free to mean not drawn.
    std::vector<float> alpha(positions.size(), -1);
    // A record's transform stands at the model's bounding centre, so that offset is added to an
    // item's position before the two are compared.
    const Vector3P offset = model->BoundingCenter();
    for (const ClutterBatch &batch : batches.All())
      for (const ObjectInstanceInfo &record : batch.records)
        for (size_t i = 0; i < positions.size(); ++i)
          if (record.transform.Position().Distance(positions[i] + offset) < 1e-3f) alpha[i] = record.color.a;
    return alpha;
  }
  // The items' positions in the order of the records, batch by batch.
  std::vector<std::vector<float>> DrawnZ(const std::vector<ClutterBatch> &drawn) {
    // One inner list per batch keeps the batch borders visible in the comparison. The offset is
    // taken off and z is rounded to whole metres, so the lists can be compared exactly.
    std::vector<std::vector<float>> z;
    const Vector3P offset = model->BoundingCenter();
    for (const ClutterBatch &batch : drawn) {
      z.emplace_back();
      for (const ObjectInstanceInfo &record : batch.records)
        z.back().push_back(std::round(record.transform.Position().Z() - offset.Z()));
    }
    return z;
  }
};

TEST_F(ClutterCollectTest, ClippedCellsGiveNothingAndPartlyClippedCellsTestTheModelsSphere) {
  const float sphere = model->_boundingSphere * 1.3f;
  ASSERT_GT(sphere, 0.5f);
  // Looking along +z with left 1: the side planes run at 45 degrees. At
  // 50 m ahead, an item 0.5 spheres beyond the plane still crosses it.
  const Vector3P inside(75, 0, 60), halfOut(75 + 50 + 0.5f * sphere * 1.4142135f, 0, 60),
      out(75 + 50 + 1.5f * sphere * 1.4142135f, 0, 60), behind(75, 0, 5);
  // The camera is at x = 75, z = 10, so at z = 60 the right-hand plane passes x = 125. A step
  // sideways counts only 1 / sqrt(2) towards a 45 degree plane, so the factor 1.4142 makes the
  // true distances 0.5 and 1.5 spheres.
  std::vector<std::pair<int, ClutterInstance>> items;
  for (const Vector3P &p : {inside, halfOut, out, behind}) {
    ClutterInstance item = Item(p);
    // With this radius the half-out item would be culled, since its centre lies beyond the plane
    // by far more than a millimetre. Its being drawn shows that the model's sphere is what gets
    // tested.
    item.radius = 0.001f; // never the instance's own radius
    items.push_back({0, item});
  }
  FillGrid(0, 0, 4, 4, items);
  Prepared(100);
  scene.rectangle = GridRect{0, 0, 3, 1};
  land().DrawClutter(scene, FLT_MAX);
  const std::vector<float> alpha = AlphaOf({inside, halfOut, out, behind});
  EXPECT_GT(alpha[0], 0);
  EXPECT_GT(alpha[1], 0) << "its model sphere crosses the plane";
  EXPECT_EQ(alpha[2], -1) << "its model sphere lies outside";
  EXPECT_EQ(alpha[3], -1) << "its cell lies behind the camera";
}

TEST_F(ClutterCollectTest, FullReachItemsFadeFromHalfTheDistanceAndGoFrom0998) {
  // The camera stands 2 m above the items: distances are 3D.
  const float d = 100;
  struct Case {
    float distance, alpha;
  };
  // Alpha is 2 x (1 - distance / reach), held at 1 up to half the reach: 75 m of 100 gives 0.5 and
  // 99 m gives 0.02. At 99.85 m the item is past 0.998 of the reach and is dropped instead of
  // drawn at 0.003.
  const Case cases[] = {{20, 1}, {50, 1}, {75, 0.5f}, {99, 0.02f}, {99.85f, -1}, {120, -1}};
  std::vector<Vector3P> positions;
  std::vector<std::pair<int, ClutterInstance>> items;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Takes the 2 m of height out of the wanted 3D distance: for 20 m the item goes sqrt(400 - 4)
    // = 19.9 m ahead.
    const float ahead = std::sqrt(cases[i].distance * cases[i].distance - 4);
    positions.push_back(Vector3P(75, 0, 10 + ahead));
    items.push_back({0, Item(positions.back())});
  }
  // Type 1 reaches 20 m at random byte 0: half faded at 15 m.
  type(1)._drawDistMin = 20;
  ClutterInstance nearOnly = Item(Vector3P(75, 0, 10 + std::sqrt(15.0f * 15.0f - 4)));
  // This byte sets the item's own reach, and 0 gives the type's minimum of 20 m. The alpha is then
  // 2 x (1 - 15 / 20) = 0.5, although the general distance is 100 m.
  nearOnly.random[3] = 0;
  positions.push_back(nearOnly.position);
  items.push_back({1, nearOnly});
  FillGrid(0, 0, 4, 4, items);
  Prepared(d);
  // Reaches to z = 200, so the item 120 m ahead lies within the squares drawn and is left out
  // because of its distance, not because its square was skipped.
  scene.rectangle = GridRect{0, 0, 3, 3};
  land().DrawClutter(scene, FLT_MAX);
  const std::vector<float> alpha = AlphaOf(positions);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_NEAR(alpha[i], cases[i].alpha, 1e-4f) << cases[i].distance;
  EXPECT_NEAR(alpha.back(), 0.5f, 1e-4f);
}

TEST_F(ClutterCollectTest, AlphaBlendingSortsFarToNearAndDrawsCoarsestFirst) {
  // Distances ahead of the camera (z = 10) in square (1, 1). Type 0's items
  // at 72 and 85 m fall into level 1, the rest into level 0.
  const std::vector<float> grass = {45, 60, 48, 72, 85}, fern = {42, 48, 45};
  // Levels go by the depth divided by (1 - fade), so fading items turn coarse early. At 60 m the
  // result is about 75, below level 1's 88.7; at 72 m the fade is about 0.44 and the result about
  // 129, well past it.
  std::vector<std::pair<int, ClutterInstance>> items;
  for (float z : grass) items.push_back({0, Item(Vector3P(70, 0, 10 + z))});
  for (float z : fern) items.push_back({1, Item(Vector3P(80, 0, 10 + z))});
  struct Case {
    bool alpha;
    std::vector<std::vector<float>> z;
  };
  const Case cases[] = {
      // Collected cell by cell, far cells first; drawn in reverse.
      {false, {{58, 55, 70}, {82, 95}, {55, 58, 52}}},
      {true, {{95, 82}, {70, 58, 55}, {52, 55, 58}}},
  };
  // The lists hold z, which is 10 plus the distance. With blending, type 0 draws its level 1 batch
  // before level 0 and each batch from far to near. Type 1 is not blended, so its list is the same
  // in both cases.
  for (const Case &c : cases) {
    LandscapeTestAccess::SetClutterAlpha(land(), c.alpha);
    type(0)._alphaBlended = c.alpha;
    FillGrid(1, 1, 2, 2, items);
    Prepared(100);
    scene.rectangle = GridRect{1, 1, 1, 1};
    // Batches add up over runs, so the previous case's are dropped before drawing.
    batches.byJob.clear();
    land().DrawClutter(scene, FLT_MAX);
    const std::vector<ClutterBatch> drawn = batches.All();
    EXPECT_EQ(DrawnZ(drawn), c.z) << c.alpha;
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].object, type(0)._object.GetRef());
    EXPECT_EQ(drawn[0].level, c.alpha ? 1 : 0);
    EXPECT_EQ(drawn[2].object, type(1)._object.GetRef());
  }
}

TEST_F(ClutterCollectTest, ThresholdsFollowTheBoxTheLodFactorAndTheCamera) {
  // Two items straight ahead; the level-of-detail factor puts level 1's
  // threshold between their biased depths.
  scene.Look(Vector3P(75, 2, 10), Vector3P(0, 0, 1), 0.8f, 0.6f);
  const float ahead[2] = {60, 66};
  float biased2[2];
  // Repeats the drawing code's bias to get both squared depths: 60 m becomes about 75 and 66 m
  // about 97, because the farther item has faded more.
  for (int i = 0; i < 2; ++i) {
    const float fade = std::sqrt(ahead[i] * ahead[i] + 4) / 100 * 2 - 1;
    biased2[i] = (ahead[i] / (1 - fade)) * (ahead[i] / (1 - fade));
  }
  // A box whose sides add up to 6 makes the size factor (6 / 6)^2 = 1, so it can be left out of
  // the threshold formula.
  const Vector3P size = model->_minMax[1] - model->_minMax[0];
  ASSERT_NEAR(size.X() + size.Y() + size.Z(), 6, 1e-5f);
  // threshold 1 = 1 x lod x (1 / 0.8) x (1 / 0.6) x 1024 x 768 / 1 x 0.01
  const float wanted = (biased2[0] + biased2[1]) / 2;
  // The formula is solved for the factor that puts the threshold halfway between the two squared
  // depths. The product in brackets is 16384 and the midpoint about 7536, so the factor is about
  // 0.46.
  scene.lodFactor = wanted / (1 / 0.8f / 0.6f * 1024 * 768 * 0.01f);
  FillGrid(1, 1, 2, 2, {{0, Item(Vector3P(70, 0, 10 + ahead[0]))}, {0, Item(Vector3P(71, 0, 10 + ahead[1]))}});
  Prepared(100);
  scene.rectangle = GridRect{1, 1, 1, 1};
  land().DrawClutter(scene, FLT_MAX);
  const std::vector<ClutterBatch> drawn = batches.All();
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].level, 0);
  EXPECT_EQ(DrawnZ({drawn[0]}), std::vector<std::vector<float>>({{70}}));
  EXPECT_EQ(drawn[1].level, 1);
  EXPECT_EQ(DrawnZ({drawn[1]}), std::vector<std::vector<float>>({{76}}));
}

TEST_F(ClutterCollectTest, ThreeHundredItemsGoInBatchesOf128WithTheSquaresLightsAndDistance) {
  std::vector<std::pair<int, ClutterInstance>> items;
  // Thirty columns by ten rows, x from 60 to 89 and z from 55 to 64, keep all 300 items inside
  // square (1, 1) and so in one job.
  for (int i = 0; i < 300; ++i) items.push_back({0, Item(Vector3P(60 + float(i % 30), 0, 55 + float(i / 30)))});
  struct Case {
    float height;
    Vector3P direction;
    float distance2;
  };
  // The square's distance is the larger of two values, not their combination. From z = 5 the gap
  // to z = 50 is 45 m, which beats a height of 2 m; from 60 m up, 59.9 beats 45.
  const Case cases[] = {
      {2, Vector3P(0, 0, 1), 45.0f * 45.0f},               // the gap
      {60, Vector3P(0, -0.8f, 1), (60 - 0.1f) * (60 - 0.1f)}, // the height above the ground
  };
  for (const Case &c : cases) {
    FillGrid(1, 1, 2, 2, items);
    // A range of 200 m keeps the items at full alpha and in one level, so the batches split only
    // at 128: 128 + 128 + 44 = 300.
    Prepared(200);
    scene.rectangle = GridRect{1, 1, 1, 1};
    scene.Look(Vector3P(75, c.height, 5), c.direction);
    batches.byJob.clear();
    scene.lightsAsked.clear();
    land().DrawClutter(scene, FLT_MAX);
    const std::vector<ClutterBatch> drawn = batches.All();
    std::vector<int> counts;
    for (const ClutterBatch &batch : drawn) {
      counts.push_back(batch.count);
      EXPECT_EQ(batch.clipFlags, 63u);
      EXPECT_NEAR(batch.distance2, c.distance2, 0.01f);
      EXPECT_EQ(batch.lights, &scene.lights);
      EXPECT_EQ(batch.limit, FLT_MAX);
      EXPECT_EQ(batch.worker, 0);
    }
    EXPECT_EQ(counts, std::vector<int>({128, 128, 44})) << c.height;
    // One request for the whole square, at its centre, serves all three batches.
    EXPECT_EQ(scene.lightsAsked, (std::vector<std::pair<float, float>>{{75, 75}}));
  }
}

TEST_F(ClutterCollectTest, TheSunFactorIsTheClampedCosineToTheMainLight) {
  scene.light = Vector3P(-0.6f, -0.8f, 0);
  scene.lightFactor = 0.5f;
  const Vector3P normals[] = {{0, 1, 0}, {0, -1, 0}, {0.6f, 0.8f, 0}, {0, 2, 0}};
  // The factor is 0.5 x the cosine against the reversed light direction, clamped to 0 and 1.
  // Straight up gives 0.8 x 0.5 = 0.4 and straight down gives 0. The normal of length 2 gives 1.6,
  // clamped to 1; were it normalized first, the result would be 0.4 instead of 0.5.
  const float expected[] = {0.4f, 0, 0.5f, 0.5f};
  std::vector<std::pair<int, ClutterInstance>> items;
  std::vector<Vector3P> positions;
  for (int i = 0; i < 4; ++i) {
    ClutterInstance item = Item(Vector3P(70 + float(i), 0, 30));
    item.normal = normals[i];
    positions.push_back(item.position);
    items.push_back({0, item});
  }
  FillGrid(1, 0, 2, 1, items);
  Prepared(100);
  scene.rectangle = GridRect{1, 0, 1, 0};
  land().DrawClutter(scene, FLT_MAX);
  const Vector3P offset = model->BoundingCenter();
  int found = 0;
  for (const ClutterBatch &batch : batches.All())
    for (const ObjectInstanceInfo &record : batch.records)
      for (int i = 0; i < 4; ++i)
        if (record.transform.Position().Distance(positions[i] + offset) < 1e-3f) {
          EXPECT_NEAR(record.shadowIntensity, expected[i], 1e-5f) << i;
          ++found;
        }
  // Without this count the test would pass with nothing drawn, since the checks above run only for
  // records that match an item.
  EXPECT_EQ(found, 4);
}

TEST_F(ClutterCollectTest, ACellWithoutLightsDrawsWithAnEmptyList) {
  scene.noLights = true;
  // The scene's own list gets one entry, so a draw that was handed that list by mistake would show
  // a size of 1, not 0.
  scene.lights.Add(Ref<Light>());
  FillGrid(1, 0, 2, 1, {{0, Item(Vector3P(70, 0, 30))}});
  Prepared(100);
  scene.rectangle = GridRect{1, 0, 1, 0};
  land().DrawClutter(scene, FLT_MAX);
  const std::vector<ClutterBatch> drawn = batches.All();
  ASSERT_EQ(drawn.size(), 1u);
  ASSERT_NE(drawn[0].lights, nullptr);
  EXPECT_EQ(drawn[0].lights->Size(), 0);
}

// ---- preloading ----

class ClutterPreloadTest : public ClutterDrawTest {};

TEST_F(ClutterPreloadTest, AnswersWhatIsMissing) {
  scene.rectangle = GridRect{0, 0, 1, 1};
  // A terrain material whose mask texture has no header yet: its layer
  // mask is not ready.
  scope.Write("data\\field.qzmat", "pixelShaderID=\"TerrainX\"; vertexShaderID=\"Terrain\";\n");
  land().SetTexture(1, "data\\field.qzmat", 1);
  // Only square (2, 1) uses the material. The point asked about, (110, 60), lies in it, and its 10
  // m radius reaches just to the border at x = 100.
  land().SetTextureIndex(2, 1, 1);
  TexMaterial *field = land().GetTerrainMaterial(1);
  ASSERT_NE(field, nullptr);
  class NoHeader : public landtest::RecordingTexture {
  public:
    NoHeader() : RecordingTexture("data\\mask.paa") {}
    int32_t Width(int) override { return 0; }
  };
  field->SetStageTexture(TerrainMaskStage, new NoHeader());
  lines.lines.clear();

  world.SetViewSettings(1000, 50);
  // With clutter off there is nothing to wait for: the answer is true although the layer mask is
  // not ready, and nothing is logged.
  EXPECT_TRUE(land().PreloadClutter(Vector3P(110, 0, 60), 10, true)) << "clutter off";
  EXPECT_TRUE(lines.lines.empty());

  world.SetViewSettings(1000, 12.5f);
  ASSERT_NE(land().GetLayerMaskCache(), nullptr);
  EXPECT_FALSE(land().PreloadClutter(Vector3P(110, 0, 60), 10, true));
  EXPECT_TRUE(lines.Has("  not done, layer mask 2,1"));
  lines.lines.clear();
  // The verbose flag changes only the logging; the answer stays false.
  EXPECT_FALSE(land().PreloadClutter(Vector3P(110, 0, 60), 10, false));
  EXPECT_TRUE(lines.lines.empty()) << "quiet unless verbose";
  // Takes the first obstacle away, so the next refusal can come only from the noise texture.
  field->SetStageTexture(TerrainMaskStage, nullptr);

  // The noise texture without data in memory.
  class NoLevels : public landtest::RecordingTexture {
  public:
    NoLevels() : RecordingTexture("data\\noise.paa") {}
    int32_t MipmapCount() const override { return 0; }
  };
  Ref<Texture> noise = new NoLevels();
  LandscapeTestAccess::SetNoiseTexture(land(), noise);
  EXPECT_FALSE(land().PreloadClutter(Vector3P(110, 0, 60), 10, true));
  EXPECT_TRUE(lines.Has("  not done, noise texture"));
  // No noise texture at all does not hold preloading back; only one that is set but has no data
  // does.
  LandscapeTestAccess::SetNoiseTexture(land(), nullptr);

  // Ready: the cache was updated for the scene's rectangle.
  EXPECT_TRUE(land().PreloadClutter(Vector3P(110, 0, 60), 10, true));
  int x0, z0, xEnd, zEnd;
  cache().GetRectangle(x0, z0, xEnd, zEnd);
  EXPECT_EQ(std::vector<int>({x0, z0, xEnd, zEnd}), std::vector<int>({0, 0, 2, 2}));
  // The rectangle is asked for with the clutter draw distance of 100 m, not with the 10 m radius
  // passed to the call.
  EXPECT_FLOAT_EQ(scene.rectangleAsked.back().first, 100);
}

TEST_F(ClutterPreloadTest, AClutterModelWhoseTexturesAreNotReady) {
  Ref<Texture> leaf = new landtest::RecordingTexture("data\\leaf.paa");
  // The texture is put in the bank before the model is loaded, so that the model's face refers to
  // this very object and its readiness can be changed below.
  engine().textBank.textures["data\\leaf.paa"] = leaf;
  p3dwriter::Level level = p3dwriter::Triangle("data\\leaf.paa");
  level.resolution = 1;
  scope.Write("data\\leafy.p3d", p3dwriter::WriteFile("MLOD", {level}));
  type(0)._shape = GShapes().New("data\\leafy.p3d");
  FillGrid(0, 0, 1, 1, {{0, Item(Vector3P(10, 0, 10))}});
  scene.rectangle = GridRect{0, 0, 0, 0};
  lines.lines.clear();
  EXPECT_FALSE(land().PreloadClutter(Vector3P(10, 0, 10), 5, true));
  EXPECT_TRUE(lines.Has("  not done, clutter data\\leafy.p3d texture")) << testing::PrintToString(lines.lines);
  // Only the texture's state changes between the two identical questions, so the answer turning
  // true shows that it was the one thing holding the preload back.
  leaf->SetLoadedMeasure(FLT_MAX);
  lines.lines.clear();
  EXPECT_TRUE(land().PreloadClutter(Vector3P(10, 0, 10), 5, true));
  EXPECT_TRUE(lines.lines.empty());
}

} // namespace clutter_draw_test
