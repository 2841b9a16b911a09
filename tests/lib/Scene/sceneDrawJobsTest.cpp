// The object draw jobs: what each records into the engine and in which
// order, the level locks they hold for their life, the vertex buffers they
// prepare, and the bone matrices stored before a skinned draw.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Scene/objDrawJobs.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Scene/drawJobFixtures.hpp"

namespace drawjobstest {

using Call = enginetest::RecordingEngine::Call;
using drawjobtest::JobEntry;
using drawjobtest::JobObject;
using drawjobtest::JobScope;
using drawjobtest::LoggedModel;

// Keeps the calls in the order the engine recorded them; the order of names has no effect. Calls
// with other names are dropped, so further engine traffic does not disturb the comparisons. A name
// listed twice would copy each matching call twice, because the inner loop does not stop at a
// match.
std::vector<Call> JobCallsNamed(const enginetest::RecordingEngine &engine, const std::vector<std::string> &names) {
  std::vector<Call> out;
  for (const Call &c : engine.calls)
    for (const std::string &n : names)
      if (c.name == n) out.push_back(c);
  return out;
}

// The tests below index the filtered calls by position, for instance calls[3] for the first draw.
// Adding a name that a job records would shift those positions and change the expected sizes.
const std::vector<std::string> JobDrawNames = {"StartCB", "SetObjectDrawMode", "SetInstanceInfo",    "Draw",
                                               "StopCB",  "SetShadowDrawMode", "DrawLevelPrimitives", "DrawShadow"};

class DrawJobsTest : public ::testing::Test {
protected:
  // Has to stay ahead of scene, which is bound from it: members are built in declared order. They
  // are destroyed in reverse, so logged goes before the job scope.
  JobScope jobs;
  Scene &scene = jobs.GetScene();
  // Two levels make 0 and 1 the valid indices, which is why 2 serves further down as the first
  // level outside the model.
  LoggedModel logged{2};
};

TEST_F(DrawJobsTest, EqualLevelsDrawOnceInWhiteWithTwoLocksOnTheLevel) {
  Ref<JobObject> object = new JobObject(logged.model, 1, Vector3P(3, 0, 20));
  Ref<SortObject> entry = JobEntry(object, 1, 400);
  entry->_clipFlags = 12;
  DrawParameters dp;
  // These two words and the clip flags come back in the Draw record below, so a job that lost or
  // swapped them would fail the comparison.
  dp.words[0] = 0x100;
  dp.words[1] = 7;
  // Starts at -1 so that a callback which did not run can be told from one that found no lock.
  int heldWhileDrawing = -1;
  object->onDraw = [&](int) { heldWhileDrawing = logged.refs[1]->Held(); };
  jobs.Engine().ClearRecord();
  {
    // The inner block ends the job before the final check. The locks belong to the life of the job
    // object and not to Run, so the count reaches 0 at the closing brace.
    ObjDraw<0> job(entry, object, 1, 1, dp);
    // Before Run the job has no command buffer and answers -1; the calls recorded after StartCB
    // carry index 5.
    EXPECT_EQ(job.CBIndex(), -1);
    job.Run(nullptr, -1);
  }
  // Taken at the object's own position with the same scene call and compared exactly: f must
  // appear as the sixth argument of SetInstanceInfo and the eighth of Draw.
  const float f = scene.GetLandShadow(Vector3P(3, 0, 20));
  const std::vector<Call> expected = {
      {"StartCB", {-1, -1, -1}},
      {"SetObjectDrawMode", {5, 3}},
      {"SetInstanceInfo", {5, 1, 1, 1, 1, f, 1}},
      {"Draw", {1, 5, 1, 12, 0x100, 7, 2.5, f, 1, 400, 20}},
      {"StopCB", {5, -1}},
  };
  EXPECT_EQ(JobCallsNamed(jobs.Engine(), JobDrawNames), expected);
  EXPECT_EQ(object->drawEntries, std::vector<SortObject *>{entry.GetRef()});
  // Source and target are both level 1 here and each takes a lock of its own, hence two on one
  // level.
  EXPECT_EQ(heldWhileDrawing, 2);
  EXPECT_EQ(logged.Held(), 0) << "every lock is given back";
}

// The rows fit min(1, 1.6 * (1 - blend)) for the source and min(1, 1.6 * blend) for the target. A
// blend of 0.2 gives the source 1.28, cut to 1, and the target 0.32; 0.5 gives both 0.8. In each
// row the two alphas add up to more than 1.
TEST_F(DrawJobsTest, BlendsDrawBothLevelsWithTheirAlphasAndBothFormsAgree) {
  struct Case {
    float blend, sourceAlpha, targetAlpha;
  } cases[] = {{0.5f, 0.8f, 0.8f}, {0.2f, 1.0f, 0.32f}, {0.9f, 0.16f, 1.0f}};
  for (const Case &c : cases) {
    Ref<JobObject> object = new JobObject(logged.model, 2);
    Ref<SortObject> entry = JobEntry(object, 0);
    entry->_dstLoaded = 1;
    entry->blendFactor = c.blend;
    std::vector<Call> forms[2];
    for (int form = 0; form < 2; ++form) {
      jobs.Engine().ClearRecord();
      if (form == 0) {
        // A template argument must be a constant, so a branch picks the form. In both branches the
        // job is destroyed before its calls are copied.
        auto job = std::make_unique<ObjDraw<0>>(entry, object, 0, 1, DefaultDrawParameters);
        job->Run(nullptr, -1);
      } else {
        ObjDraw<1> job(entry, object, 0, 1, DefaultDrawParameters);
        job.Run(nullptr, -1);
      }
      forms[form] = JobCallsNamed(jobs.Engine(), JobDrawNames);
    }
    EXPECT_EQ(forms[0], forms[1]) << c.blend;
    const std::vector<Call> &calls = forms[0];
    // Seven calls: StartCB, the draw mode set once, SetInstanceInfo and Draw for each of the two
    // levels, and StopCB. The assertion ends the test on another size, since the indices below
    // reach 6.
    ASSERT_EQ(calls.size(), 7u) << c.blend;
    EXPECT_EQ(calls[0].args[0], -1) << "the immediate command buffer";
    EXPECT_EQ(calls[2].name, "SetInstanceInfo");
    // The recorded arguments are doubles, so they are narrowed to float before the tolerant
    // comparison.
    EXPECT_FLOAT_EQ(float(calls[2].args[4]), c.sourceAlpha) << c.blend;
    EXPECT_EQ(calls[3].name, "Draw");
    EXPECT_EQ(calls[3].args[2], 0) << "the source level first";
    EXPECT_FLOAT_EQ(float(calls[3].args[8]), c.sourceAlpha) << "the draw information's colour";
    EXPECT_FLOAT_EQ(float(calls[4].args[4]), c.targetAlpha) << c.blend;
    EXPECT_EQ(calls[5].args[2], 1);
    EXPECT_FLOAT_EQ(float(calls[5].args[8]), c.targetAlpha);
    EXPECT_EQ(calls[6].name, "StopCB");
  }
}

TEST_F(DrawJobsTest, LocksAreTakenThroughTheLevelsAndGivenBackTargetFirst) {
  Ref<JobObject> object = new JobObject(logged.model, 1);
  Ref<SortObject> entry = JobEntry(object, 0);
  // Emptied so that the size check counts this job's buffers alone. The lock log is not emptied
  // here, so building the object and the entry must not lock a level.
  jobs.Engine().updatedLevels.clear();
  {
    ObjDraw<0> job(entry, object, 0, 1, DefaultDrawParameters);
    EXPECT_TRUE(job.HoldsSource());
    EXPECT_TRUE(job.HoldsTarget());
    // Each level: a passing lock while its shape is taken, the job's own
    // lock; then the vertex buffers of the source and of the target.
    const std::vector<std::string> built = {"lock 0", "lock 0", "unlock 0", "lock 1", "lock 1",
                                            "unlock 1", "lock 0", "unlock 0", "lock 1", "unlock 1"};
    // Over this sequence each level is locked three times and unlocked twice, which leaves the job
    // holding one lock on each.
    EXPECT_EQ(logged.log, built);
    ASSERT_EQ(jobs.Engine().updatedLevels.size(), 2u);
    EXPECT_EQ(logged.LevelOf(jobs.Engine().updatedLevels[0]), 0);
    EXPECT_EQ(logged.LevelOf(jobs.Engine().updatedLevels[1]), 1);
    // Emptied while the job still lives, so the log compared after the block holds just what the
    // destructor adds.
    logged.log.clear();
  }
  EXPECT_EQ(logged.log, (std::vector<std::string>{"unlock 1", "unlock 0"}));

  // Equal levels prepare one vertex buffer.
  jobs.Engine().updatedLevels.clear();
  { ObjDraw<1> job(entry, object, 1, 1, DefaultDrawParameters); }
  EXPECT_EQ(jobs.Engine().updatedLevels.size(), 1u);
  EXPECT_EQ(logged.Held(), 0);
}

TEST_F(DrawJobsTest, AnObjectWithoutAModelGivesAJobWithoutLocks) {
  Ref<JobObject> object = new JobObject(nullptr, 3);
  Ref<SortObject> entry = JobEntry(object, 0);
  jobs.Engine().ClearRecord();
  ObjDraw<0> job(entry, object, 0, 0, DefaultDrawParameters);
  EXPECT_FALSE(job.HoldsSource());
  EXPECT_FALSE(job.HoldsTarget());
  job.Run(nullptr, -1);
  const std::vector<std::string> names = jobs.Engine().Names({"StartCB", "StopCB"});
  EXPECT_EQ(names, (std::vector<std::string>{"StartCB", "StopCB"}));
}

// A level outside the model (the -1 of a level not ready) takes no lock,
// prepares no vertex buffer and draws nothing, and the job's command buffer
// is still opened and closed.
TEST_F(DrawJobsTest, LevelsOutsideTheModelTakeNoLockAndDrawNothing) {
  Ref<JobObject> object = new JobObject(logged.model, 1);
  object->drawForReal = true;
  Ref<SortObject> entry = JobEntry(object, -1);
  // -1 lies below the range, 2 is the first index past the two levels and 40 is far past them, so
  // both ends of the level check are exercised.
  for (int level : {-1, 2, 40}) {
    jobs.Engine().ClearRecord();
    jobs.Engine().updatedLevels.clear();
    logged.log.clear();
    {
      ObjDraw<0> job(entry, object, level, level, DefaultDrawParameters);
      EXPECT_FALSE(job.HoldsSource()) << level;
      job.Run(nullptr, -1);
    }
    EXPECT_TRUE(logged.log.empty()) << level;
    EXPECT_TRUE(jobs.Engine().updatedLevels.empty()) << level;
    // The model is shared by the three rounds and this field is not reset between them, so a kind
    // chosen in an earlier round would still show.
    EXPECT_EQ(logged.model->_vertexBufferKind, 0) << "no vertex buffer kind was chosen";
    EXPECT_EQ(jobs.Engine().counts["DrawSection"], 0) << level;
    EXPECT_EQ(jobs.Engine().counts["SetupMesh"], 0) << level;
    EXPECT_EQ(jobs.Engine().Names({"StartCB", "StopCB"}), (std::vector<std::string>{"StartCB", "StopCB"}));
  }
}

TEST_F(DrawJobsTest, ShadowJobsSetTheShadowDrawModeAndDrawTheVolume) {
  // -1 has to be recorded as 0, while 4 passes through unchanged.
  for (int mode : {-1, 4}) {
    Ref<JobObject> object = new JobObject(logged.model, 6);
    object->shadowDrawMode = mode;
    Ref<SortObject> entry = JobEntry(object, 1);
    jobs.Engine().ClearRecord();
    // The shadow job takes the object before the entry, the reverse of ObjDraw, and one level
    // instead of a pair.
    ObjDrawShadow<1> job(object, entry, 1);
    job.Run(nullptr, -1);
    const std::vector<Call> expected = {
        {"StartCB", {-1, -1, -1}},
        {"SetShadowDrawMode", {5, mode < 0 ? 0.0 : double(mode)}},
        {"DrawShadow", {6, 5, 1}},
        {"StopCB", {5, -1}},
    };
    EXPECT_EQ(JobCallsNamed(jobs.Engine(), JobDrawNames), expected) << "0 for the base object";
  }
}

TEST_F(DrawJobsTest, InstancedJobsDrawSourceThenTargetOrTheOneLevelOpaque) {
  Ref<JobObject> a = new JobObject(logged.model, 1), b = new JobObject(logged.model, 2);
  Ref<SortObject> entries[2] = {JobEntry(a, 0), JobEntry(b, 0)};
  for (Ref<SortObject> &e : entries) e->blendFactor = 0.5f;

  jobs.Engine().ClearRecord();
  // The two numbers after the entries are the first and the last index, both included: 0 and 1
  // give a batch of two. The next two are the source and the target level.
  ObjDrawInstanced<0> blended(entries, 0, 1, 0, 1, DefaultDrawParameters);
  blended.Run(nullptr, -1);
  std::vector<Call> calls = JobCallsNamed(jobs.Engine(), JobDrawNames);
  ASSERT_EQ(calls.size(), 7u);
  // Plain ones, because the colour of each instance travels in the batch records. This call also
  // comes before the draw mode, unlike in the single job.
  EXPECT_EQ(calls[1], (Call{"SetInstanceInfo", {5, 1, 1, 1, 1, 1, 1}}));
  EXPECT_EQ(calls[2], (Call{"SetObjectDrawMode", {5, 3}}));
  EXPECT_EQ(calls[3].name, "DrawLevelPrimitives");
  EXPECT_EQ(calls[3].args[2], 0);
  EXPECT_EQ(calls[3].args[4], 2) << "both entries in one call";
  EXPECT_EQ(calls[5].args[2], 1);
  // A batch is handed to the object of its first entry, so both levels' batches are found on a,
  // and instances[1] in them is the record of b.
  ASSERT_EQ(a->batches.size(), 2u);
  EXPECT_FLOAT_EQ(a->batches[0].instances[1].color.a, 0.8f);
  EXPECT_FLOAT_EQ(a->batches[1].instances[1].color.a, 0.8f);
  EXPECT_TRUE(blended.SourceDrawn());
  EXPECT_TRUE(blended.TargetDrawn());

  // Without this, batches[0] below would still be the blended job's source batch with alpha 0.8.
  a->batches.clear();
  jobs.Engine().ClearRecord();
  ObjDrawInstanced<1> single(entries, 0, 1, 1, 1, DefaultDrawParameters);
  single.Run(nullptr, -1);
  calls = JobCallsNamed(jobs.Engine(), {"DrawLevelPrimitives"});
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[2], 1);
  EXPECT_EQ(a->batches[0].instances[0].color.a, 1.0f) << "opaque";
  // Equal levels count as a target drawn alone. The blend factor of 0.5 still set on the entries
  // has no effect on the alpha.
  EXPECT_FALSE(single.SourceDrawn());
  EXPECT_TRUE(single.TargetDrawn());
}

// A model whose level 0 has two bones of a two-bone skeleton (level 1 has
// none).
struct JobBonedModel {
  JobBonedModel() {
    // The bone list is read in pairs of bone and parent, so its four strings make two bones, with
    // arm below root.
    const std::string text = "class CfgSkeletons { class Pair { skeletonInherit = \"\"; isDiscrete = 0;"
                             " skeletonBones[] = {\"root\", \"\", \"arm\", \"root\"}; }; };";
    // EXPECT and not ASSERT, because a fatal googletest assertion returns from the function and
    // cannot be used in a constructor.
    EXPECT_EQ(config->ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
    skeleton = new Skeleton("Pair", (*config >> "CfgSkeletons").GetPointer());
    Shape *level = logged.model->LevelShape(0);
    level->UsedBones().Add(skeleton->FindBoneExact(RStringB("root")));
    level->UsedBones().Add(skeleton->FindBoneExact(RStringB("arm")));
    level->BuildSubSkeleton(skeleton);
    logged.model->_skeleton = skeleton;
    logged.model->_animationType = Object::AnimationSkinned;
  }
  // Runs before the members are destroyed, so the model drops its skeleton while both still exist.
  ~JobBonedModel() { logged.model->_skeleton = nullptr; }
  // Declared before skeleton, which is built from one of its entries, and therefore destroyed
  // after that reference.
  std::unique_ptr<ParamFile> config = std::make_unique<ParamFile>();
  Ref<Skeleton> skeleton;
  LoggedModel logged{2};
};

TEST(DrawJobMatrices, StaleBoneMatricesOfASkinnedLevelAreStoredBeforeTheDraw) {
  JobScope jobs;
  JobBonedModel boned;
  Ref<JobObject> object = new JobObject(boned.logged.model, 1);
  object->bones = 2;
  Ref<SortObject> entry = JobEntry(object, 0);
  const std::vector<std::string> names = {"PrepareBoneMatrices", "Draw"};

  jobs.Engine().ClearRecord();
  DrawEntryAlone(entry, 0, 0, DefaultDrawParameters);
  EXPECT_EQ(jobs.Engine().Names(names), (std::vector<std::string>{"PrepareBoneMatrices", "Draw"}));
  ASSERT_GE(entry->_boneMatrices.Size(), 1);
  EXPECT_EQ(entry->_boneMatrices[0].matrices.Size(), 2);
  // The stamp decides whether the matrices are stale: the next draw in the same frame finds the
  // current number and stores nothing.
  EXPECT_EQ(entry->_boneMatrices[0].frameId, jobs.draw.world.GetFrameNumber());

  // Fresh this frame: nothing is stored again.
  jobs.Engine().ClearRecord();
  DrawEntryAlone(entry, 0, 0, DefaultDrawParameters);
  EXPECT_EQ(jobs.Engine().Names(names), (std::vector<std::string>{"Draw"}));

  // A level without bones, and a model that is not skinned, store nothing.
  jobs.draw.NextFrame();
  jobs.Engine().ClearRecord();
  // The frame has moved on, so matrices from the first draw are stale; what keeps this draw from
  // storing is that level 1 has no bones.
  DrawEntryAlone(entry, 1, 1, DefaultDrawParameters);
  EXPECT_EQ(jobs.Engine().Names(names), (std::vector<std::string>{"Draw"}));
  boned.logged.model->_animationType = Object::AnimationNone;
  jobs.Engine().ClearRecord();
  // Level 0 again, its matrices still a frame old because the draw of level 1 stored none. The
  // changed animation type alone accounts for the missing call.
  DrawEntryAlone(entry, 0, 0, DefaultDrawParameters);
  EXPECT_EQ(jobs.Engine().Names(names), (std::vector<std::string>{"Draw"}));
  EXPECT_EQ(boned.logged.Held(), 0);
}

} // namespace drawjobstest
