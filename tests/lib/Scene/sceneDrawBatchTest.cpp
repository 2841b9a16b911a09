// The batch builders and the scene's instanced draws: which entries share
// a draw, how runs are cut at 512 instances, the records each instance
// gets (pattern, alpha, distance, area, lights), the levels written back
// into the entries, and the instanced shadow volumes.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Scene/drawBatch.hpp"
#include "lib/Scene/lights.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Scene/drawJobFixtures.hpp"

namespace drawbatchtest {

using Call = enginetest::RecordingEngine::Call;
using drawjobtest::JobEntry;
using drawjobtest::JobObject;
using drawjobtest::JobScope;
using drawjobtest::LoggedModel;

// Builds pass lists of entries whose objects all share one three-level model, so entries differ
// only in what a test changes on them. Members are destroyed in reverse order: the pass lists and
// objects go first and the scope that provides the scene last, so jobs must stay declared ahead of
// the rest.
class DrawBatchTest : public ::testing::Test {
protected:
  // The vector holds the reference, so the returned pointer is good until objects is cleared.
  // Objects stand there in creation order, which lets tests pair objects[i] with the entry made
  // i-th.
  JobObject *NewObject(int tag, const Vector3P &position = Vector3P(0, 0, 10)) {
    objects.push_back(new JobObject(logged.model, tag, position));
    return objects.back();
  }
  // Appends an entry of a new object to the pass list.
  SortObject *Push(int list, int tag, int level = 0) {
    passes[list].Add(JobEntry(NewObject(tag), level));
    return passes[list][passes[list].Size() - 1];
  }
  // In these records argument 0 is the tag of the first object, 2 the level, 3 the clip flags, 4
  // the number of instances, 5 the squared distance after scaling and 7 the covered area.
  std::vector<Call> Primitives() { return jobs.Engine().CallsOf("DrawLevelPrimitives"); }

  JobScope jobs;
  Scene &scene = jobs.GetScene();
  LoggedModel logged{3};
  std::vector<Ref<JobObject>> objects;
  DrawPassLists passes;
};

// All 600 entries have the same model and level, so nothing but the limit of 512 instances splits
// them: 512 + 88 = 600.
TEST_F(DrawBatchTest, SixHundredEqualEntriesAreOneBatchDrawnIn512And88) {
  for (int i = 0; i < 600; ++i) Push(DrawPassLists::Opaque, i);
  jobs.Engine().ClearRecord();
  scene.DrawList(passes, DrawPassLists::Opaque, 2);
  const std::vector<Call> calls = Primitives();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].args[4], 512);
  EXPECT_EQ(calls[1].args[4], 88);
  // 63 has its six lowest bits set, one for each plane of the view volume.
  EXPECT_EQ(calls[0].args[3], 63) << "every plane is clipped against";
  EXPECT_EQ(jobs.Engine().counts["StartCB"], 1) << "one job for the batch";
  EXPECT_EQ(jobs.Engine().counts["Draw"], 0);
  // Every record names its own object and the first entry is passed.
  const JobObject::Batch &second = objects[0]->batches[1];
  // Both calls are recorded on the first object, since the batch draws through its first entry.
  // Record 0 of the second call therefore continues at entry 512, while the entry passed along is
  // still number 0.
  EXPECT_EQ(second.instances[0].object, objects[512].GetRef());
  EXPECT_EQ(second.instances[0].stateObject, objects[512].GetRef());
  EXPECT_EQ(second.entry, passes[DrawPassLists::Opaque][0].GetRef());
}

// One entry can stand for a range of objects in a landscape list. The pattern 85 is binary
// 01010101 and picks indices 0, 2, 4 and 6. Index 8 is drawn too although 85 has no bit 8, which
// fits a pattern that repeats every eight objects: 8 % 8 = 0 is set, 9 % 8 = 1 is not.
TEST_F(DrawBatchTest, AnInstanceRangeDrawsTheObjectsItsPatternSelects) {
  ObjectListFull square(0, 0);
  for (int i = 0; i < 10; ++i) square.Add(NewObject(i, Vector3P(float(i), 0, 20)));
  Ref<SortObject> entry = JobEntry(objects[0], 0);
  entry->_list = &square;
  entry->_beg = 0;
  // The end is exclusive: indices 0 to 9 are the ten objects added above.
  entry->_end = 10;
  entry->_instancePattern = 85;
  bool drawn = false;
  scene.DrawInstanced(-1, &entry, 0, 0, false, 0, &drawn, BlendAlphaOpaque, DefaultDrawParameters);
  EXPECT_TRUE(drawn);
  ASSERT_EQ(objects[0]->batches.size(), 1u);
  std::vector<Object *> drawnObjects;
  for (const ObjectInstanceInfo &record : objects[0]->batches[0].instances) {
    drawnObjects.push_back(record.object);
    EXPECT_EQ(record.stateObject, record.object);
    // The entry was made for the object at x = 0. If its matrix were used for the whole range,
    // every record would stand at 0 instead of at 0, 2, 4, 6 and 8.
    EXPECT_EQ(record.transform.Position().X(), record.object->Position().X()) << "the object's own frame";
  }
  const std::vector<Object *> expected = {objects[0], objects[2], objects[4], objects[6], objects[8]};
  EXPECT_EQ(drawnObjects, expected);
  square.Clear();
}

TEST_F(DrawBatchTest, AnEntryThatCannotBeInstancedIsDrawnAloneAndTheNextStartsABatch) {
  for (const char *why : {"refuses", "camera-relative"}) {
    // Both containers are emptied so that objects[1] is again the object with tag 2 in the second
    // round.
    passes[DrawPassLists::Opaque].Clear();
    objects.clear();
    for (int tag = 1; tag <= 4; ++tag) Push(DrawPassLists::Opaque, tag);
    SortObject *second = passes[DrawPassLists::Opaque][1];
    if (std::string(why) == "refuses") objects[1]->instanceable = false;
    else second->_transform.cameraRelative = true;
    jobs.Engine().ClearRecord();
    scene.DrawList(passes, DrawPassLists::Opaque, 2);
    const std::vector<std::string> names = jobs.Engine().Names({"DrawLevelPrimitives", "Draw"});
    // The open batch with entry 1 has to be flushed before entry 2 is drawn by itself, or the
    // drawing order of the list would change. Entries 3 and 4 then share the last call.
    EXPECT_EQ(names, (std::vector<std::string>{"DrawLevelPrimitives", "Draw", "DrawLevelPrimitives"})) << why;
    const std::vector<Call> calls = Primitives();
    ASSERT_EQ(calls.size(), 2u) << why;
    EXPECT_EQ(calls[0].args[0], 1) << why;
    EXPECT_EQ(calls[0].args[4], 1) << why;
    EXPECT_EQ(calls[1].args[0], 3) << "the entry after it opens a new batch";
    EXPECT_EQ(calls[1].args[4], 2) << why;
    EXPECT_EQ(jobs.Engine().CallsOf("Draw")[0].args[0], 2) << why;
  }
}

// Add picks the source and target level from the entry's loaded levels and the wanted one, then
// stores the choice in the entry. A blend factor of -1 means that no blend is running. In the
// reversing case the pair 0 to 1 and the factor 0.3 are kept and only the direction flips, so the
// picture does not jump.
TEST_F(DrawBatchTest, ChosenLevelsAndBlendDecisionsAreWrittenBack) {
  logged.model->_levelBlending = true;
  struct Case {
    const char *what;
    int src, dst;
    float blend;
    int wanted;
    int srcAfter, dstAfter;
    float blendAfter;
    bool reversed;
  } cases[] = {
      {"a level change starts a blend", 0, 0, -1, 1, 0, 1, 0, false},
      {"a wanted level back at the source reverses", 0, 1, 0.3f, 0, 0, 1, 0.3f, true},
      {"a source no longer drawable drops the blend", 2, 1, 0.6f, 1, 1, 1, -1, false},
      {"a steady level stays", 1, 1, -1, 1, 1, 1, -1, false},
  };
  // Level 2 is no longer drawable.
  Ref<ShapeRef> third = logged.model->_lods[2];
  // The Ref above keeps the level alive while its slot is empty, so the same one can be put back
  // after the loop.
  logged.model->_lods[2] = nullptr;
  for (const Case &c : cases) {
    Ref<SortObject> entry = JobEntry(NewObject(1), c.wanted);
    entry->_srcLoaded = int8_t(c.src);
    entry->_dstLoaded = int8_t(c.dst);
    entry->blendFactor = c.blend;
    DrawBatch batch(DrawBatch::Visible, DefaultDrawParameters);
    batch.Add(scene, &entry, 0, c.wanted, true);
    EXPECT_TRUE(batch.IsOpen()) << c.what;
    // Checked before Flush: the write-back is already done when Add returns.
    EXPECT_EQ(entry->_srcLoaded, c.srcAfter) << c.what;
    EXPECT_EQ(entry->_dstLoaded, c.dstAfter) << c.what;
    EXPECT_EQ(entry->blendFactor, c.blendAfter) << c.what;
    EXPECT_EQ(entry->_blendReverse, c.reversed) << c.what;
    batch.Flush(scene, &entry);
    EXPECT_FALSE(batch.IsOpen());
  }
  logged.model->_lods[2] = third;
}

// The distance handed on is the smallest squared distance divided by the squared scale: 400 / (2 *
// 2) = 100 and 900 / 1 = 900. The search starts at 3.4028234e35, so an entry at 1e36 does not
// lower it and the start value itself is passed.
TEST_F(DrawBatchTest, RunsStartFarOffScaleDistancesAndPassTheLargestArea) {
  struct Case {
    float distance2, scale, area;
    float expected;
  } cases[] = {{1e36f, 1, 2.5f, 3.4028234e35f}, {400, 2, 7, 100}, {900, 1, 3, 900}};
  std::vector<Ref<SortObject>> entries;
  for (const Case &c : cases) {
    JobObject *object = NewObject(int(entries.size()));
    object->SetScale(c.scale);
    entries.push_back(JobEntry(object, 0, c.distance2));
    entries.back()->coveredArea = c.area;
    bool drawn = false;
    jobs.Engine().ClearRecord();
    scene.DrawInstanced(-1, &entries.back(), 0, 0, false, 0, &drawn, BlendAlphaOpaque, DefaultDrawParameters);
    ASSERT_EQ(Primitives().size(), 1u);
    EXPECT_FLOAT_EQ(float(Primitives()[0].args[5]), c.expected) << c.distance2;
  }
  jobs.Engine().ClearRecord();
  // The last index is inclusive, so 0 to 2 covers three entries: the smallest of the start value,
  // 100 and 900 is 100, and the largest of 2.5, 7 and 3 is 7. The drawn flag is optional and may
  // be null.
  scene.DrawInstanced(-1, entries.data(), 0, 2, false, 0, nullptr, BlendAlphaOpaque, DefaultDrawParameters);
  ASSERT_EQ(Primitives().size(), 1u);
  EXPECT_FLOAT_EQ(float(Primitives()[0].args[5]), 100) << "the smallest of the run";
  EXPECT_FLOAT_EQ(float(Primitives()[0].args[7]), 7) << "the largest covered area";
}

// Sun rays whose depth follows their start, so that the land shadow map
// varies from square to square.
class BatchShadowRays : public LandRayQueries {
public:
  // Depends on the start point alone. For x + z = 230 the result is 230 % 7 - 2 = 4, for 52 it is
  // 52 % 7 - 2 = 1; sums that are not negative give -2 to 4.
  float SunRayObstruction(const Landscape &, const Vector3P &start, const Vector3P &, float, float, float,
                          const TerrainCache *) const override {
    return float(int32_t(start.X() + start.Z()) % 7) - 2.0f;
  }
};

TEST_F(DrawBatchTest, OnALandscapeEachSingleRecordTakesTheLandShadowAtItsWorldPosition) {
  auto *land = new Landscape(GEngine, nullptr, true);
  ASSERT_TRUE(land->SetDimensions(64, 64, 256, 256, 50));
  // The rays have to be in place before UpdateLandShadowMap runs, since the map takes its values
  // from them.
  land->SetRayQueries(std::make_unique<BatchShadowRays>());
  scene.SetLandscape(GEngine, land, "", "");
  scene.ResetLandShadow();
  scene.UpdateLandShadowMap(GridRect{0, 0, 10, 10}, true);
  Camera camera = *scene.GetCamera();
  // Away from the origin, so that a position in the camera's frame and the same numbers in world
  // space are different places. At the origin the last entry could not tell the two apart.
  camera.SetPosition(Vector3P(100, 3, 120));
  scene.SetCamera(camera);
  const Vector3P places[3] = {Vector3P(60, 0.5f, 170), Vector3P(130, 0, 40), Vector3P(12, -1, 7)};
  std::vector<Ref<SortObject>> entries;
  for (const Vector3P &place : places) entries.push_back(JobEntry(NewObject(int(entries.size()), place), 0));
  // The last moves with the camera: its matrix is given in the camera's frame.
  entries[2]->_transform.cameraRelative = true;
  // Taken after cameraRelative is set, because the conversion depends on that flag.
  const Vector3P world[3] = {places[0], places[1], entries[2]->WorldPosition(*scene.GetCamera())};
  // Without sorting, the records keep the order of the entries, so records[i] can be compared with
  // world[i].
  scene.DrawInstanced(-1, entries.data(), 0, 2, false, 0, nullptr, BlendAlphaOpaque, DefaultDrawParameters);
  ASSERT_EQ(objects[0]->batches.size(), 1u);
  const std::vector<ObjectInstanceInfo> &records = objects[0]->batches[0].instances;
  ASSERT_EQ(records.size(), 3u);
  // Guards the comparisons in the loop: with a map of one uniform value they would hold whatever
  // position was used. The set is ordered, so its first element is the darkest factor.
  std::set<float> factors;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(records[size_t(i)].shadowIntensity, scene.GetLandShadow(world[i])) << i;
    factors.insert(records[size_t(i)].shadowIntensity);
  }
  EXPECT_GT(factors.size(), 1u) << "the map shades the places differently";
  EXPECT_LT(*factors.begin(), 1.0f);
  EXPECT_NE(world[2], places[2]) << "the camera's frame moves the last one";
}

// A light that reaches what the grid asks it to.
class BatchLight : public Light {
public:
  explicit BatchLight(const Vector3P &position) { SetPosition(position); }
  float GetImportance() const override { return 0; }
};

// The four places are ordered so that no neighbours in the list share lights: near, far, none,
// near. Unsorted this needs four calls; sorting brings entries 0 and 3 together and leaves three.
TEST_F(DrawBatchTest, WithALightGridEachGroupOfEqualLightListsIsOneCall) {
  // Without a grid, one call with the empty list.
  Ref<SortObject> list[4];
  const Vector3P places[4] = {Vector3P(10, 0, 10), Vector3P(60, 0, 60), Vector3P(10, 0, 60), Vector3P(60, 0, 10)};
  for (int i = 0; i < 4; ++i) list[i] = JobEntry(NewObject(i, places[i]), 0);
  scene.DrawInstanced(-1, list, 0, 3, true, 0, nullptr, BlendAlphaOpaque, DefaultDrawParameters);
  ASSERT_EQ(Primitives().size(), 1u);
  EXPECT_EQ(Primitives()[0].args[4], 4);
  // Compares addresses: the call gets the scene's shared empty list, not just some list of size 0.
  EXPECT_EQ(objects[0]->batches[0].lights, &scene.LightsNone());

  // At night: (10, 10) and (60, 10) see the near light, (60, 60) the far
  // one, (10, 60) none.
  jobs.Engine().maxLights = 8;
  GObjectViewDistance = 100;
  scene.MainLight()->SetNightFactor(1);
  // The offsets lie on either side of 35.355, half the diagonal of a 50 by 50 cell. From the
  // centre (25, 25) the near light is 35.3 away and counts for that cell; from (25, 75) the far
  // light is 35.4 away and does not, which leaves (10, 60) dark.
  Ref<BatchLight> nearLight = new BatchLight(Vector3P(25 + 35.3f, 0, 25));
  Ref<BatchLight> farLight = new BatchLight(Vector3P(25 + 35.4f, 0, 75));
  const Light *active[2] = {nearLight, farLight};
  scene.SetActiveLightsSecondary(active, 2);
  // Comes after the view distance, the night factor and the active lights are set, since the grid
  // is built from the state at this moment.
  scene.BuildLightGrid();
  ASSERT_GT(scene.LightGrid().Size(), 0);

  for (bool sorted : {true, false}) {
    // The object collects batches over the whole test, so those of the earlier draws are dropped
    // before counting.
    objects[0]->batches.clear();
    jobs.Engine().ClearRecord();
    scene.DrawInstanced(-1, list, 0, 3, sorted, 0, nullptr, BlendAlphaOpaque, DefaultDrawParameters);
    // All groups are recorded on the first object, even those it is not part of, because the call
    // goes through the first entry.
    const std::vector<JobObject::Batch> &calls = objects[0]->batches;
    if (!sorted) {
      EXPECT_EQ(calls.size(), 4u) << "no neighbours share a list";
      continue;
    }
    ASSERT_EQ(calls.size(), 3u);
    // Only the group without lights has a fixed place, the first. The order of the near and far
    // groups is left open, so sizes are compared as a multiset.
    std::multiset<int> counts;
    for (const JobObject::Batch &call : calls) {
      counts.insert(int(call.instances.size()));
      const Vector3P p = call.instances[0].transform.Position();
      EXPECT_EQ(call.lights, scene.GetLightsAt(p.X(), p.Z()));
      if (call.instances.size() == 2) {
        // Sorting keeps entry 0 ahead of entry 3 within their group.
        EXPECT_EQ(call.instances[0].object, objects[0].GetRef());
        EXPECT_EQ(call.instances[1].object, objects[3].GetRef());
      }
    }
    EXPECT_EQ(counts, (std::multiset<int>{1, 1, 2}));
    EXPECT_EQ(calls[0].instances.size(), 1u) << "the cell without lights sorts first";
    EXPECT_EQ(calls[0].lights->Size(), 0);
  }
  // The lights are locals of this test while the scene belongs to the fixture, so the scene's
  // lists are emptied before the lights go.
  scene.ClearLightLists();
}

TEST_F(DrawBatchTest, TheShadowMapBuilderUsesShadowLevelsAndWritesNothingBack) {
  for (int tag = 1; tag <= 2; ++tag) {
    SortObject *entry = Push(DrawPassLists::ShadowBuffer, tag, 0);
    // Differs from the visible level 0, so the recorded level tells which of the two was used. The
    // loaded levels are set to 0 for the same reason: a write-back would leave a 2 in them.
    entry->_shadowLevelBuffer = 2;
    entry->_shadowCascades = 1;
    entry->_srcLoaded = entry->_dstLoaded = 0;
  }
  scene.DrawShadowMapCascade(passes, 0);
  const std::vector<Call> calls = Primitives();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[2], 2);
  EXPECT_EQ(calls[0].args[4], 2);
  for (const Ref<SortObject> &entry : passes[DrawPassLists::ShadowBuffer]) {
    EXPECT_EQ(entry->_srcLoaded, 0);
    EXPECT_EQ(entry->_dstLoaded, 0);
  }
}

TEST_F(DrawBatchTest, AnEntryWithoutAModelIsReported) {
  banktest::FrameLines lines;
  // Without a model there is no level to choose. The assertion is only logged and the list goes
  // on, so the entry still reaches Draw, with level -1.
  Ref<JobObject> bare = new JobObject(nullptr, 9);
  passes[DrawPassLists::Opaque].Add(JobEntry(bare, 0));
  scene.DrawList(passes, DrawPassLists::Opaque, 2);
  EXPECT_TRUE(lines.Has("Assertion failed 'oi->shape'"));
  EXPECT_EQ(jobs.Engine().CallsOf("Draw").size(), 1u) << "drawn alone, at no level";
  EXPECT_EQ(jobs.Engine().CallsOf("Draw")[0].args[2], -1);
}

// Both objects are given x = 0, but the second matrix is relative to the camera at x = 100, so its
// record must land at 0 + 100 = 100. The draw mode is set once for the group, with the value of
// the first object.
TEST_F(DrawBatchTest, ShadowVolumesOfAGroupAreOneCallWithOneRecordPerEntry) {
  scene.GetCamera()->SetPosition(Vector3P(100, 0, 0));
  Ref<SortObject> list[2] = {JobEntry(NewObject(1, Vector3P(0, 0, 5)), 0),
                             JobEntry(NewObject(2, Vector3P(0, 0, 5)), 0)};
  list[1]->_transform.cameraRelative = true;
  objects[0]->shadowDrawMode = 6;
  scene.DrawShadowVolumesInstanced(-1, list, 0, 1, 1);
  EXPECT_EQ(jobs.Engine().CallsOf("SetShadowDrawMode"), (std::vector<Call>{{"SetShadowDrawMode", {-1, 6}}}));
  ASSERT_EQ(jobs.Engine().CallsOf("DrawShadowInstanced").size(), 1u);
  EXPECT_EQ(jobs.Engine().CallsOf("DrawShadowInstanced")[0].args[2], 2);
  const std::vector<ObjectInstanceInfo> &records = jobs.Engine().shadowInstances;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].transform.Position().X(), 0) << "in world space";
  EXPECT_EQ(records[1].transform.Position().X(), 100) << "through the camera's frame";
  EXPECT_EQ(records[1].object, objects[1].GetRef());
}

// An alpha origin other than 0, 1 or 2 is reported once, and its records
// are drawn opaque white instead of with an unset colour.
TEST_F(DrawBatchTest, AnUnknownAlphaOriginIsReportedAndDrawnOpaque) {
  banktest::FrameLines lines;
  Ref<SortObject> list[2] = {JobEntry(NewObject(1), 0), JobEntry(NewObject(2), 0)};
  // With 0.9 here, an alpha taken from the blend factor would show up in the colour checks below,
  // which expect exactly 1.
  for (Ref<SortObject> &entry : list) entry->blendFactor = 0.9f;
  scene.DrawInstanced(-1, list, 0, 1, false, 0, nullptr, 7, DefaultDrawParameters);
  // The line may carry either prefix, so both counts are added. The sum is 1 although two entries
  // are drawn: the report is made per call, not per record.
  EXPECT_EQ(lines.Count("error: lib/Scene/sceneDrawBatch(402) : Unknown BlendAlphaOrigin") +
                lines.Count("report: lib/Scene/sceneDrawBatch(402) : Unknown BlendAlphaOrigin"),
            1)
      << (lines.lines.empty() ? "" : lines.lines[0]);
  ASSERT_EQ(objects[0]->batches.size(), 1u);
  for (const ObjectInstanceInfo &record : objects[0]->batches[0].instances) {
    EXPECT_EQ(record.color.r, 1);
    EXPECT_EQ(record.color.g, 1);
    EXPECT_EQ(record.color.b, 1);
    EXPECT_EQ(record.color.a, 1);
  }
}

TEST_F(DrawBatchTest, MaterialLevelsNeverChangeSoAreaBucketsDoNotSplitABatch) {
  banktest::FrameLines lines;
  Ref<SortObject> list[2] = {JobEntry(NewObject(1), 0), JobEntry(NewObject(2), 0)};
  list[1]->_areaBucket = 50;
  DrawBatch batch(DrawBatch::Visible, DefaultDrawParameters);
  batch.Add(scene, list, 0, 0, true);
  // Asked while the batch holds only the first entry. The answer true is what lets an entry from
  // another area bucket join.
  EXPECT_TRUE(batch.MaterialLodsUnchanged(*list[1]));
  batch.Add(scene, list, 1, 0, true);
  // End is the index of the last entry taken, not one past it: two entries give 1.
  EXPECT_EQ(batch.End(), 1) << "the entry of another area bucket joins";
  EXPECT_EQ(batch.Instances(), 2);
  batch.Flush(scene, list);
  EXPECT_TRUE(lines.lines.empty());

  // A blended batch asks both levels; a level without a shape is reported
  // and still changes nothing.
  list[0]->_srcLoaded = 0;
  list[0]->_dstLoaded = 1;
  list[0]->blendFactor = 0.25f;
  DrawBatch blended(DrawBatch::Visible, DefaultDrawParameters);
  blended.Add(scene, list, 0, 1, true);
  ASSERT_EQ(blended.SourceLevel(), 0);
  ASSERT_EQ(blended.TargetLevel(), 1);
  Ref<Shape> kept = logged.model->LevelShape(1);
  // Removed only after Add, so the batch is already open on level 1 when the question meets the
  // empty level. The shape is put back before Flush, which draws with it.
  logged.refs[1]->SetShape(nullptr);
  EXPECT_TRUE(blended.MaterialLodsUnchanged(*list[1]));
  EXPECT_TRUE(lines.Has("Assertion failed 'shape.NotNull()'"));
  logged.refs[1]->SetShape(kept);
  blended.Flush(scene, list);
}

} // namespace drawbatchtest
