// The object draw passes: which lists each pass walks and in which order,
// the recording bracket and the colour reset of a list walk, the quality
// cut of the transparent pass, the cascades, the computed shadow volumes,
// and the depth ranges, clip distances and camera of the near and the
// interface pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Scene/drawJobFixtures.hpp"

namespace drawpassestest {

using Call = enginetest::RecordingEngine::Call;
using drawjobtest::JobEntry;
using drawjobtest::JobObject;
using drawjobtest::JobScope;
using drawjobtest::LoggedModel;

// Find answers a negative slot for a counter that has not been registered yet. Reading that as 0
// lets a test take a value before the first count and compare the difference later.
int PassCounterValue(const char *name) {
  const int slot = GEventCounters().Find(name);
  return slot < 0 ? 0 : GEventCounters().Slot(slot).value;
}

// The tags of the objects drawn one by one, in order.
std::vector<int> DrawnTags(const enginetest::RecordingEngine &engine) {
  // The first argument of Draw is the object's tag. Objects drawn in a batch are recorded as
  // DrawLevelPrimitives and do not appear here.
  std::vector<int> tags;
  for (const Call &c : engine.CallsOf("Draw")) tags.push_back(int(c.args[0]));
  return tags;
}

class DrawPassesTest : public ::testing::Test {
protected:
  // Appends an entry of a new object to the list; an object that refuses
  // instancing is drawn alone, so its draw names it.
  SortObject *Push(int list, int tag, int level = 0, bool alone = true) {
    // The object is also kept in objects, in push order, so tests can script it by index or
    // through back(). The pointer returned is to the entry, which the list owns: it survives
    // further pushes but not a Clear of the list.
    objects.push_back(new JobObject(logged.model, tag));
    objects.back()->instanceable = !alone;
    passes[list].Add(JobEntry(objects.back(), level));
    return passes[list][passes[list].Size() - 1];
  }
  drawjobtest::JobEngine &Engine() { return jobs.Engine(); }

  // Declared ahead of scene, which is bound from it. The pass lists come last and so let go of
  // their entries first.
  JobScope jobs;
  Scene &scene = jobs.GetScene();
  LoggedModel logged{3};
  std::vector<Ref<JobObject>> objects;
  DrawPassLists passes;
};

TEST_F(DrawPassesTest, AListWalkRecordsFlushesAtNoLevelAndResetsTheColour) {
  Push(DrawPassLists::Opaque, 1, 0, false);
  Push(DrawPassLists::Opaque, 2, 127, false);
  Push(DrawPassLists::Opaque, 3, 0, false);
  Engine().ClearRecord();
  // Entries 1 and 3 share model and level and would make one batch if they were neighbours; the
  // entry at level 127 between them splits it into two.
  scene.DrawList(passes, DrawPassLists::Opaque, 2);
  const std::vector<std::string> names =
      Engine().Names({"BeginCBRecording", "DrawLevelPrimitives", "EndCBRecording", "SetInstanceInfo"});
  const std::vector<std::string> expected = {"BeginCBRecording",    "SetInstanceInfo", "DrawLevelPrimitives",
                                             "SetInstanceInfo",     "DrawLevelPrimitives", "EndCBRecording",
                                             "SetInstanceInfo"};
  EXPECT_EQ(names, expected) << "level 127 only closes the open batch";
  EXPECT_EQ(Engine().calls.front(), (Call{"BeginCBRecording", {0, 0}}));
  // The reset comes after EndCBRecording and goes to command buffer -1, the immediate one, with
  // every value back at 1, so the colour of the last batch does not leak into later drawing.
  EXPECT_EQ(Engine().CallsOf("SetInstanceInfo").back(), (Call{"SetInstanceInfo", {-1, 1, 1, 1, 1, 1, 1}}));
  // The second batch is led by object 3, which shows that the entry at level 127 neither draws nor
  // starts a batch.
  EXPECT_EQ(Engine().CallsOf("DrawLevelPrimitives")[1].args[0], 3);
}

TEST_F(DrawPassesTest, OpaqueAndMainPassesDrawTheirListsInOrder) {
  Push(DrawPassLists::NearOpaque, 1);
  Push(DrawPassLists::NearOpaqueBlend, 2);
  Push(DrawPassLists::Opaque, 3);
  Push(DrawPassLists::OpaqueBlend, 4);
  Push(DrawPassLists::NearAlphaTested, 5);
  Push(DrawPassLists::FarAlphaTested, 6);
  for (bool hidden : {false, true}) {
    // Hiding the group takes away the near lists, tags 1, 2 and 5. Tags 3, 4 and 6 are drawn in
    // both rounds.
    Engine().visibilityGroupHidden = hidden;
    Engine().ClearRecord();
    scene.DrawOpaquePass(passes);
    EXPECT_EQ(DrawnTags(Engine()), hidden ? std::vector<int>{} : (std::vector<int>{1, 2})) << hidden;
    // The pass mode is switched on and off again even when the hidden group leaves nothing to
    // draw.
    EXPECT_EQ(Engine().CallsOf("SetPassMode"), (std::vector<Call>{{"SetPassMode", {1}}, {"SetPassMode", {0}}}));

    Engine().ClearRecord();
    scene.DrawMainPass(passes);
    // The far alpha tested list comes before the near one, so 6 precedes 5 although its list was
    // filled later.
    EXPECT_EQ(DrawnTags(Engine()), hidden ? (std::vector<int>{3, 4, 6}) : (std::vector<int>{3, 4, 6, 5})) << hidden;
    // List 5 comes with the pass mode on.
    const std::vector<std::string> order = Engine().Names({"SetPassMode", "Draw"});
    const std::vector<std::string> expected =
        hidden ? std::vector<std::string>{"Draw", "Draw", "Draw", "SetPassMode", "SetPassMode"}
               : std::vector<std::string>{"Draw", "Draw", "Draw", "SetPassMode", "Draw", "SetPassMode"};
    EXPECT_EQ(order, expected) << hidden;
  }
}

TEST_F(DrawPassesTest, TheTransparentPassKeepsOnlyTheNearestQualityLimitedEntriesFull) {
  // With 70 limited entries, qualities 5, 50 and 100 keep 20, 40 and 60 at full quality. With 10
  // limited entries quality 50 would allow 40, but the count stops at those 10.
  struct Case {
    float quality;
    int limited; // quality-limited entries at the near end (of 80)
    int kept;    // entries at full quality (none without a quality-limited
                 // entry: the cut is then the end of the list)
  } cases[] = {{50, 70, 40}, {5, 70, 20}, {100, 70, 60}, {50, 10, 10}, {50, 0, 0}};
  for (const Case &c : cases) {
    // Both are emptied for each row, so that objects[0] and the list's first entry belong to the
    // same round.
    passes[DrawPassLists::Transparent].Clear();
    objects.clear();
    for (int i = 0; i < 80; ++i) {
      Push(DrawPassLists::Transparent, i, 0, false);
      // The end of the list is the near end: with 70 limited, entries 10 to 79 carry the flag.
      objects.back()->qualityLimited = i >= 80 - c.limited;
    }
    scene.SetShadingQuality(c.quality);
    Engine().ClearRecord();
    scene.DrawTransparentPass(passes);
    int kept = 0;
    // Adds 1 for each entry whose flag is not set, the negation counting as 0 or 1.
    for (const Ref<SortObject> &entry : passes[DrawPassLists::Transparent]) kept += !entry->_reducedQuality;
    EXPECT_EQ(kept, c.kept) << c.quality << " " << c.limited;
    // The records carry the flag.
    const std::vector<ObjectInstanceInfo> &records = objects[0]->batches.back().instances;
    ASSERT_EQ(records.size(), 80u);
    // Record 79 is the nearest entry and is reduced only when nothing was kept. Record 0 is
    // reduced in each row, since at most 60 of the 80 are kept.
    EXPECT_EQ(records[79].reducedQuality, c.kept > 0 ? 0 : 1);
    EXPECT_EQ(records[0].reducedQuality, 1);
    const std::vector<std::string> names = Engine().Names({"FlushSprites", "BeginCBRecording", "EndCBRecording"});
    // Sprites are flushed on both sides of the recording, so those queued earlier and those queued
    // by the pass keep their order.
    EXPECT_EQ(names, (std::vector<std::string>{"FlushSprites", "BeginCBRecording", "EndCBRecording", "FlushSprites"}));
  }
}

TEST_F(DrawPassesTest, TheSurfacePassReportsEntriesWithoutALevel) {
  // Has to exist before the pass runs, to catch the line it logs for the entry at level 127.
  banktest::FrameLines lines;
  Push(DrawPassLists::OnSurface, 1, 0, false);
  Push(DrawPassLists::OnSurface, 2, 127, false);
  Push(DrawPassLists::OnSurface, 3, 0, false);
  scene.DrawOnSurfacePass(passes);
  EXPECT_TRUE(lines.Has("Invisible?"));
  EXPECT_EQ(Engine().CallsOf("DrawLevelPrimitives").size(), 2u) << "the entry closes the batch";
}

TEST_F(DrawPassesTest, ShadowMapEntriesTakePartInTheCascadesOfTheirBits) {
  SortObject *entry = Push(DrawPassLists::ShadowBuffer, 1, 0, false);
  entry->_shadowLevelBuffer = 1;
  // Bits 0 and 2 are set, so the entry belongs in cascades 0 and 2 and is left out of 1 and 3.
  entry->_shadowCascades = 0b0101;
  SortObject *none = Push(DrawPassLists::ShadowBuffer, 2, 0, false);
  // A shadow level of 127 outweighs the cascade bits: all four are set, and the entry is still
  // drawn in none.
  none->_shadowLevelBuffer = 127;
  none->_shadowCascades = 0b1111;
  const char *names[4] = {"csmL0", "csmL1", "csmL2", "csmL3"};
  for (int cascade = 0; cascade < 4; ++cascade) {
    // The event counters are global and keep their values between tests, so the test compares the
    // change over one pass.
    const int before = PassCounterValue(names[cascade]);
    Engine().ClearRecord();
    scene.DrawShadowMapCascade(passes, cascade);
    const bool drawn = cascade == 0 || cascade == 2;
    EXPECT_EQ(Engine().CallsOf("DrawLevelPrimitives").size(), drawn ? 1u : 0u) << cascade;
    EXPECT_EQ(PassCounterValue(names[cascade]) - before, drawn ? 1 : 0) << cascade;
  }
}

TEST_F(DrawPassesTest, ComputedShadowVolumesAreGroupedByModelAndLevel) {
  struct Volume {
    int tag, level;
    bool shares;
  } volumes[] = {{1, 1, true}, {2, 1, true}, {3, 1, false}, {4, 127, true}, {5, 1, true}, {6, 2, true}};
  // Only neighbours are grouped. Entries 1 and 2 share a call; 3 refuses sharing and is drawn
  // alone; 4 has no volume level and is skipped; 5 matches the first two but comes after 3, so it
  // opens a new group; 6 is at another level and opens the next.
  for (const Volume &v : volumes) {
    // Push leaves these objects refusing ordinary instancing. The volumes are grouped all the
    // same, because shadowInstanceable decides here.
    SortObject *entry = Push(DrawPassLists::ShadowVolume, v.tag);
    entry->_shadowLevelVolume = int8_t(v.level);
    objects.back()->shadowInstanceable = v.shares;
  }
  Engine().ClearRecord();
  // The engine flag is still off in this first run, so not even the recording bracket may appear.
  scene.DrawComputedShadowVolumes(passes);
  EXPECT_TRUE(Engine().Names({"BeginShadowVolumes", "BeginCBRecording", "DrawShadow", "DrawShadowInstanced"}).empty())
      << "nothing when the engine cannot draw them";

  Engine().canDrawShadowVolumes = true;
  Engine().ClearRecord();
  scene.DrawComputedShadowVolumes(passes);
  const std::vector<std::string> names = Engine().Names({"BeginShadowVolumes", "BeginCBRecording",
                                                         "DrawShadowInstanced", "DrawShadow", "EndCBRecording",
                                                         "EndShadowVolumes"});
  const std::vector<std::string> expected = {"BeginShadowVolumes",  "BeginCBRecording",    "DrawShadowInstanced",
                                             "DrawShadow",          "DrawShadowInstanced", "DrawShadowInstanced",
                                             "EndCBRecording",      "EndShadowVolumes"};
  EXPECT_EQ(names, expected);
  const std::vector<Call> groups = Engine().CallsOf("DrawShadowInstanced");
  // Three groups: entries 1 and 2, then 5, then 6. The size is asserted because the checks index
  // up to 2.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].args[2], 2) << "the first two share one call";
  EXPECT_EQ(groups[1].args[2], 1);
  EXPECT_EQ(groups[2].args[1], 2) << "another level opens its own group";
  EXPECT_EQ(Engine().CallsOf("DrawShadow")[0].args[0], 3);
}

TEST_F(DrawPassesTest, AnEmptyNearPassTouchesNothingAndResetsItsGroup) {
  // Filled with values other than 0 so that the reset shows. Group 2 is the one named by the
  // second argument of DrawNearPass.
  passes.groups[2].words[0] = 3;
  passes.groups[2].words[1] = 4;
  Camera &camera = *scene.GetCamera();
  Engine().ClearRecord();
  scene.DrawNearPass(passes, 2, true);
  EXPECT_EQ(passes.groups[2].words[0], 0);
  EXPECT_EQ(passes.groups[2].words[1], 0);
  // With an empty list the pass must leave the depth range and the camera alone, yet it still
  // clears its group's words.
  EXPECT_TRUE(Engine().CallsOf("SetDepthRange").empty());
  EXPECT_EQ(camera.Near(), 1);
  EXPECT_EQ(camera.Far(), 2000);
}

TEST_F(DrawPassesTest, TheNearPassDrawsInItsDepthRangeAndNearClipsThenItsShadowVolumes) {
  // Level 2 is the last of the fixture's three levels and differs from the entries' drawn level 0,
  // so the final check can tell the two apart.
  Push(DrawPassLists::NearPass, 1)->_shadowLevelVolume = 2;
  Push(DrawPassLists::NearPass, 2)->_shadowLevelVolume = 2;
  // back() is the second object: it is drawn like the first but takes no part in the shadow
  // volumes.
  objects.back()->castsVolume = false;
  objects[0]->shadowDrawMode = 3;
  Camera &camera = *scene.GetCamera();
  float nearSeen = 0, farSeen = 0;
  // Read during the draw, because the pass restores the clip distances before it returns.
  objects[0]->onDraw = [&](int) { nearSeen = camera.Near(), farSeen = camera.Far(); };
  Engine().ClearRecord();
  scene.DrawNearPass(passes, 2, true);
  EXPECT_FLOAT_EQ(nearSeen, 0.01f);
  EXPECT_FLOAT_EQ(farSeen, 110);
  EXPECT_EQ(DrawnTags(Engine()), (std::vector<int>{1, 2}));
  const std::vector<Call> ranges = Engine().CallsOf("SetDepthRange");
  // The first call sets the near slice and the second gives back the world's. The slices do not
  // overlap: 0.00301 to 0.01 for this pass and 0.011 to 0.999 for the world, with the interface
  // pass below both at 0 to 0.003.
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_FLOAT_EQ(float(ranges[0].args[0]), 0.00301f);
  EXPECT_FLOAT_EQ(float(ranges[0].args[1]), 0.01f);
  EXPECT_FLOAT_EQ(float(ranges[1].args[0]), 0.011f);
  EXPECT_FLOAT_EQ(float(ranges[1].args[1]), 0.999f);
  EXPECT_EQ(camera.Near(), 1) << "the clips come back";
  EXPECT_EQ(camera.Far(), 2000);
  // The near pass draws its volumes although canDrawShadowVolumes is not set here, unlike the
  // computed volumes above.
  const std::vector<std::string> volumes =
      Engine().Names({"BeginShadowVolumes", "SetShadowDrawMode", "DrawShadow", "EndShadowVolumes"});
  EXPECT_EQ(volumes, (std::vector<std::string>{"BeginShadowVolumes", "SetShadowDrawMode", "DrawShadow",
                                               "EndShadowVolumes"}))
      << "only the object that casts at its level";
  // Command buffer -1: the near volumes go out immediately, with the mode 3 scripted on the first
  // object.
  EXPECT_EQ(Engine().CallsOf("SetShadowDrawMode")[0], (Call{"SetShadowDrawMode", {-1, 3}}));
  EXPECT_EQ(Engine().CallsOf("DrawShadow")[0].args[2], 2);
}

TEST_F(DrawPassesTest, TheInterfacePassDrawsThroughANarrowCameraAndGivesItBack) {
  Push(DrawPassLists::InterfacePass, 1);
  Camera &camera = *scene.GetCamera();
  const float left = camera.Left(), top = camera.Top();
  float seen[4] = {};
  objects[0]->onDraw = [&](int) {
    // Asks the scene for its camera at the time of the draw, so the values are those of whichever
    // camera the pass has in place then.
    const Camera &c = *scene.GetCamera();
    seen[0] = c.Near(), seen[1] = c.Far(), seen[2] = c.Left(), seen[3] = c.Top();
  };
  Engine().ClearRecord();
  scene.DrawInterfacePass(passes, 2);
  EXPECT_FLOAT_EQ(seen[0], 0.1f);
  EXPECT_FLOAT_EQ(seen[1], 100);
  // A quarter of the engine's field of view in both directions narrows the picture while the pass
  // lasts.
  EXPECT_FLOAT_EQ(seen[2], Engine().FovLeft() * 0.25f);
  EXPECT_FLOAT_EQ(seen[3], Engine().FovTop() * 0.25f);
  EXPECT_EQ(camera.Near(), 1);
  EXPECT_EQ(camera.Far(), 2000);
  // Compared exactly, since the saved values have to come back unchanged and not be computed anew.
  EXPECT_EQ(camera.Left(), left);
  EXPECT_EQ(camera.Top(), top);
  const std::vector<Call> ranges = Engine().CallsOf("SetDepthRange");
  ASSERT_EQ(ranges.size(), 2u);
  // The floats are widened to double as in the record; a plain 0.003 literal is a different double
  // and would not compare equal.
  EXPECT_EQ(ranges[0], (Call{"SetDepthRange", {0, double(0.003f)}}));
  EXPECT_EQ(ranges[1], (Call{"SetDepthRange", {double(0.011f), double(0.999f)}}));
  EXPECT_EQ(DrawnTags(Engine()), std::vector<int>{1});
}

TEST_F(DrawPassesTest, AQueryPassDrawsAGroupOnlyWhenItsBeginAnswersDraw) {
  Push(DrawPassLists::NearOpaque, 1);
  Push(DrawPassLists::NearAlphaTested, 5);
  Push(DrawPassLists::NearPass, 9);
  Push(DrawPassLists::InterfacePass, 10);
  for (bool draws : {true, false}) {
    Engine().visibilityGroupDraws = draws;
    Engine().ClearRecord();
    scene.DrawQueryPass(passes, false, 1);
    // Each of the four lists is a group of its own, walked in the order near opaque, near alpha
    // tested, near pass, interface.
    EXPECT_EQ(DrawnTags(Engine()), draws ? (std::vector<int>{1, 5, 9, 10}) : std::vector<int>{}) << draws;
    // A group whose begin refuses is not ended either, so begin and end calls pair up only for
    // groups that draw.
    EXPECT_EQ(Engine().CallsOf("EndVisibilityGroup").size(), draws ? 4u : 0u) << draws;
    // The last argument of DrawQueryPass has to reach each begin call as its second argument.
    for (const Call &c : Engine().CallsOf("BeginVisibilityGroup")) EXPECT_EQ(c.args[1], 1) << "in the pass's mode";
  }
}

TEST_F(DrawPassesTest, OverlaysDrawNearThenInterfaceObjectsThenTheTexts) {
  Push(DrawPassLists::NearPass, 1);
  Push(DrawPassLists::InterfacePass, 2);
  // The text is queued before the record is cleared; its drawing has to come out of DrawOverlays,
  // after both objects.
  scene.DrawDiagText(RString("marker"), Vector3P(0, 0, 10), 100, 1, Color(1, 1, 1, 1), 1000);
  Engine().ClearRecord();
  scene.DrawOverlays(passes);
  EXPECT_EQ(Engine().Names({"Draw", "PrepareTextDrawing"}),
            (std::vector<std::string>{"Draw", "Draw", "PrepareTextDrawing"}));
  EXPECT_EQ(DrawnTags(Engine()), (std::vector<int>{1, 2}));
  EXPECT_EQ(Engine().CallsOf("SetPassMode").size(), 4u);
}

} // namespace drawpassestest

namespace drawpassestest {

// A frame from start to end: objects filed into the draw list, the frame
// prepared into the pass lists, and the opaque passes drawing them in one
// instanced call.
TEST(DrawPassesFrame, ObjectsAddedForDrawingAreDrawnByTheOpaquePasses) {
  JobScope jobs;
  Scene &scene = jobs.GetScene();
  LoggedModel logged{2};
  std::vector<Ref<JobObject>> objects;
  for (int i = 0; i < 3; ++i) {
    // The objects differ in position but share one model at the same depth of 30, which is what
    // lets them end up in a single batch.
    objects.push_back(new JobObject(logged.model, i, Vector3P(float(i), 0, 30)));
    ASSERT_NE(scene.AddObjectForDrawing(objects.back(), -1, Camera::ClipAll, false), nullptr);
  }
  DrawPassLists passes;
  // Has to come after the objects are added and before the passes, which read the pass lists it
  // fills and not the scene's draw list.
  scene.PrepareDraw(passes, 0.1f);
  jobs.Engine().ClearRecord();
  scene.DrawOpaquePass(passes);
  // Both passes run into one record, so the test does not depend on which of their lists the
  // objects were sorted into.
  scene.DrawMainPass(passes);
  int instances = 0;
  // The fifth argument of DrawLevelPrimitives is the instance count, so the sum is 3 however the
  // objects are split over calls; the next check requires one call.
  for (const Call &c : jobs.Engine().CallsOf("DrawLevelPrimitives")) instances += int(c.args[4]);
  EXPECT_EQ(instances, 3);
  EXPECT_EQ(jobs.Engine().CallsOf("DrawLevelPrimitives").size(), 1u) << "one model at one level";
  EXPECT_EQ(logged.Held(), 0);
  scene.ClearFrameLists();
}

} // namespace drawpassestest
