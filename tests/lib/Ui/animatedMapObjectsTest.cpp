// The animated map objects on models the tests write: loading the model's
// animations and sources, the bone matrices without a skeleton, the
// compass's sources, the watch's date windows on the model's materials and
// the notepad's paper.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "El/QStream/dataFileNames.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Ui/animatedMapObjects.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Ui/mapObjectModels.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace animatedmapobjectstest {

using mapobjectmodels::GearModel;
using mapobjectmodels::GearModelsConfig;
using mapobjectmodels::SectionOfSelection;

// The keys of an object on the model "data\<model>" at depth 1.
std::string ObjectKeys(const std::string &model) {
  // The text has no braces of its own, so callers can append further keys or a nested class before
  // ObjectClass or Config closes the class. The doubled backslashes reach the parser as single
  // ones, giving for example "data\gear.p3d"-style names without the extension.
  return "model = \"data\\" + model + "\"; position[] = {0, 0, 1}; selectionArrow = \"arrow\";"
         " selectionDate1 = \"date1\"; selectionDate2 = \"date2\"; selectionDay = \"day\";"
         " selectionPaper = \"paper\";";
}

// Tests here change process-wide state: the current folder, the global clock and time, and models
// held by the shape bank. The fixture saves or scopes each of these, so one test's date or
// skeleton does not leak into the next.
class AnimatedMapObjectsTest : public uitest::UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    // Saved before the switch to the temporary folder, because TearDown has to return to it. The
    // switch lets the models' relative names resolve inside that folder.
    _previousFolder = Platform::CurrentFolder();
    (void)Platform::SetCurrentFolder(dir.Path().string());
    // The same geometry is written under two names. RiggedModel attaches a skeleton to "gear"
    // alone, which leaves "bare" for the case without one.
    dir.Write("data/gear.p3d", GearModel());
    dir.Write("data/bare.p3d", GearModel());
    Config(GearModelsConfig);
    _previousClock = Glob().clock;
    _previousTime = Glob().time;
  }
  void TearDown() override {
    Glob().clock = _previousClock;
    Glob().time = _previousTime;
    // The reference is dropped while the temporary folder is still current and before the base
    // class tears down the UI.
    model = nullptr;
    (void)Platform::SetCurrentFolder(_previousFolder);
    UiTest::TearDown();
  }
  // The model "data\gear" with a skeleton of one bone.
  LODShapeWithShadow *RiggedModel() {
    // Call this before constructing the control under test. The skeleton has to be on the bank's
    // model when the control loads its animations.
    const std::string text = "class CfgSkeletons { class Gear { skeletonInherit = \"\"; isDiscrete = 0;"
                             " skeletonBones[] = {\"arrow\", \"\"}; }; };";
    // EXPECT is used because gtest's ASSERT macros return without a value, which does not compile
    // in a function that returns a pointer.
    EXPECT_EQ(skeletons.ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
    // This is the bank's shared instance, so a control created later on "data\gear" gets the same
    // object, skeleton included. The member holds a reference that keeps it alive until TearDown.
    model = GShapes().New(NormalizeModelName(RString("data\\gear")).Data());
    model->_skeletonSource = new SkeletonSource((skeletons >> "CfgSkeletons").GetPointer(), RStringB("Gear"));
    model->_skeleton = new Skeleton(RStringB("Gear"), (skeletons >> "CfgSkeletons").GetPointer());
    return model.GetRef();
  }
  // The class "Obj" with the keys and the text inside it.
  const ParamEntry &ObjectClass(const std::string &keys, const std::string &inside = "") {
    // The models' config is passed again along with the new class, so one text defines both. The
    // returned reference leads into Pars(), so finish with it before calling Config again.
    Config(std::string(GearModelsConfig) + " class Obj { " + keys + " " + inside + " };");
    return *(Pars() >> "Obj");
  }
  // The clock at 0.6 of day n of the year (from 0).
  void SetDate(int year, int dayOfYear) {
    // The extra 0.6 lands inside the day, so rounding in the division cannot slip to a
    // neighbouring one: day 30 gives 30.6 / 365, about 0.0838. The divisor stays 365 in leap
    // years, so 29 February 2024 is day 59 and gives 59.6 / 365.
    Glob().clock.SetTime(0, (float(dayOfYear) + 0.6f) / 365, year);
  }

  // Members are destroyed in reverse order, so the model reference goes first, then the parsed
  // skeletons it was built from, and the cache scope last.
  modelcache::ModelCacheScope cache;
  banktest::FrameLines lines;
  testsupport::TempDir dir;
  ParamFile skeletons;
  Ref<LODShapeWithShadow> model;

private:
  std::string _previousFolder;
  Clock _previousClock;
  int32_t _previousTime = 0;
};

// ---- loading ----

TEST_F(AnimatedMapObjectsTest, TheModelBecomesSkeletalAndTheClassAnimationsLoad) {
  LODShapeWithShadow *rigged = RiggedModel();
  // One animation with the source "compassCover" is enough here, because its phase has a fixed
  // value to compare with.
  const ParamEntry &cls = ObjectClass(ObjectKeys("gear"), "class Animations { class cover { type = \"hide\";"
                                                          " selection = \"arrow\"; source = \"compassCover\"; }; };");
  Ref<Compass> compass = new Compass(nullptr, 5, cls, true);
  // The same pointer proves that the control works on the model that was given the skeleton above.
  ASSERT_EQ(compass->GetShape(), rigged);
  EXPECT_EQ(rigged->_animationType, 2);
  ASSERT_EQ(compass->GetAnimations().Size(), 1);
  // This model has no holder of its own, so the animations loaded from the class are the ones in
  // use.
  EXPECT_EQ(&compass->UsedHolder(), &compass->GetAnimations());
  ASSERT_EQ(compass->GetAnimationSources().Size(), 1);
  EXPECT_FLOAT_EQ(compass->GetAnimationSources()[0]->GetPhase(compass), 1.0f);

  // The unload notice is sent by hand. It must clear the sources together with the animations,
  // since the two arrays are matched by index.
  compass->LODShapeUnloaded(rigged);
  EXPECT_EQ(compass->GetAnimations().Size(), 0);
  EXPECT_EQ(compass->GetAnimationSources().Size(), 0);
}

TEST_F(AnimatedMapObjectsTest, AModelWithItsOwnHolderKeepsIt) {
  LODShapeWithShadow *rigged = RiggedModel();
  ParamFile own;
  // The model gets two animations and the class below has one, so the number of sources tells
  // which holder was used.
  const std::string text = "class Animations { class a { type = \"hide\"; selection = \"arrow\"; source = \"time\"; };"
                           " class b { type = \"hide\"; selection = \"day\"; source = \"clockHour\"; }; };";
  ASSERT_EQ(own.ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
  // Set before the watch is constructed, because the choice between the model's holder and the
  // class's animations is made while the control loads.
  rigged->SetAnimations(*(own >> "Animations"));
  ASSERT_NE(rigged->GetAnimationHolder(), nullptr);
  const ParamEntry &cls = ObjectClass(ObjectKeys("gear"), "class Animations { class c { type = \"hide\";"
                                                          " selection = \"arrow\"; source = \"time\"; }; };");
  Ref<Watch> watch = new Watch(nullptr, 5, cls, true);
  EXPECT_EQ(watch->GetAnimations().Size(), 0) << "the class's animations are not loaded";
  EXPECT_EQ(&watch->UsedHolder(), rigged->GetAnimationHolder());
  EXPECT_EQ(watch->GetAnimationSources().Size(), 2) << "one source per animation of the model's holder";
}

TEST_F(AnimatedMapObjectsTest, WithoutASkeletonEveryBoneRequestIsReportedAndNothingAnimates) {
  // RiggedModel is not called, so the model keeps its null skeleton, which is asserted below
  // before anything relies on it.
  const ParamEntry &cls = ObjectClass(ObjectKeys("bare"));
  Ref<Watch> watch = new Watch(nullptr, 5, cls, true);
  LODShapeWithShadow *bare = watch->GetShape();
  ASSERT_NE(bare, nullptr);
  ASSERT_EQ(bare->_skeleton, nullptr);
  Ref<Compass> compass = new Compass(nullptr, 6, cls, true);
  SkinMatrices matrices;
  // Two requests are needed to show that the report repeats. With a single one, a message given
  // once per shape would look the same.
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(compass->PrepareBoneMatrices(matrices, bare, 0));
  const std::string line = "report: No skeleton for shape " + std::string(bare->GetName());
  EXPECT_EQ(lines.Count(line), 2) << "at each request";
  EXPECT_EQ(compass->IsAnimated(0), ControlObjectAnimated::AnimationKind);
}

// ---- the compass ----

TEST_F(AnimatedMapObjectsTest, TheCompassKnowsItsOwnSourcesAndFallsBackToTime) {
  RiggedModel();
  // Sources keep the order of the classes, so index 0 is "pointer" and index 4 is "needle". The
  // list mixes the compass's own names, one of them in capitals to show that case is ignored, a
  // general clock source and a name that nothing knows.
  const ParamEntry &cls = ObjectClass(
      ObjectKeys("gear"), "class Animations {"
                          " class pointer { type = \"hide\"; selection = \"arrow\"; source = \"compassPointer\"; };"
                          " class arrow { type = \"hide\"; selection = \"arrow\"; source = \"COMPASSARROW\"; };"
                          " class cover { type = \"hide\"; selection = \"arrow\"; source = \"compassCover\"; };"
                          " class hour { type = \"hide\"; selection = \"arrow\"; source = \"clockHour\"; };"
                          " class needle { type = \"hide\"; selection = \"arrow\"; source = \"needle\"; }; };");
  Ref<Compass> compass = new Compass(nullptr, 5, cls, true);
  const AnimationSourceArray &sources = compass->GetAnimationSources();
  ASSERT_EQ(sources.Size(), 5);
  // The first two are recognised by their type, which shows they are bound to member functions,
  // rather than by a phase that depends on the compass's state.
  EXPECT_NE(dynamic_cast<AnimationSourceMemberFunc *>(sources[0].GetRef()), nullptr);
  EXPECT_NE(dynamic_cast<AnimationSourceMemberFunc *>(sources[1].GetRef()), nullptr);
  EXPECT_FLOAT_EQ(sources[2]->GetPhase(compass), 1.0f);
  EXPECT_NE(dynamic_cast<AnimationSourceClockHour *>(sources[3].GetRef()), nullptr);
  // An unknown source still yields an entry, so the array stays in step with the animations. The
  // entry names itself "time", and the requested name survives only in the report.
  EXPECT_NE(dynamic_cast<AnimationSourceTime *>(sources[4].GetRef()), nullptr);
  EXPECT_STREQ(sources[4]->GetName().Data(), "time");
  EXPECT_TRUE(lines.Has("report: needle - unknown animation source needle"));
}

TEST_F(AnimatedMapObjectsTest, WithoutACameraUnitTheArrowIsStraightAndHidden) {
  RiggedModel();
  Ref<Compass> compass = new Compass(nullptr, 5, ObjectClass(ObjectKeys("gear")), true);
  EXPECT_EQ(compass->ArrowAngle(), 0.0f);
  // The arrow has to be found at level 0, otherwise hiding it below would have nothing to act on.
  ASSERT_EQ(compass->GetArrowSection().GetSelection(0), 0);
  // The lock holds level 0 while the context is built from it and the compass animates it.
  ShapeUsedLock lock(compass->GetShape(), 0);
  AnimationContextStorage storage;
    AnimationContext context(storage);
  context.Init(*lock.GetShape());
  compass->Animate(context, 0, false, nullptr, 0);
  // The "day" section serves as a control: it must stay visible, which shows that the arrow alone
  // was hidden and not the whole level.
  const int arrow = SectionOfSelection(compass->GetShape(), "arrow"), day = SectionOfSelection(compass->GetShape(), "day");
  ASSERT_GE(arrow, 0);
  ASSERT_GE(day, 0);
  // The larger index is checked first, so neither of the lookups below can run past the context's
  // sections.
  ASSERT_GT(context.NSections(), std::max(arrow, day));
  EXPECT_NE(context.Section(arrow).Special() & SectionFlags::IsHidden, 0u) << "the arrow's section";
  EXPECT_EQ(context.Section(day).Special() & SectionFlags::IsHidden, 0u);
}

// ---- the watch ----

TEST_F(AnimatedMapObjectsTest, TheWatchWindowsShowTheClocksDateOnTheModel) {
  RiggedModel();
  Ref<Watch> watch = new Watch(nullptr, 5, ObjectClass(ObjectKeys("gear")), true);
  // The windows move by changing the UV transform of the model's materials, so the results are
  // read from the shape's level and not from the animation context as with the compass.
  const Shape *level = watch->GetShape()->LevelShape(0);
  ASSERT_NE(level, nullptr);
  auto offset = [&](const char *selection) {
    const int section = SectionOfSelection(watch->GetShape(), selection);
    const TexMaterial *material = section >= 0 ? level->GetSection(section).GetMaterial() : nullptr;
    const Matrix4P *m = material ? material->GetUVTransform() : nullptr;
    // Minus one stands for a missing section, material or transform. Real offsets here run from
    // 0.0 to 0.9, so it can match no expected value.
    return m ? m->Position().Y() : -1.0f;
  };
  // Weekdays count from Monday in tenths, so Friday is 0.4. A date digit d sits at ((d + 9) mod
  // 10) / 10: for the 31st, 3 gives 0.2 and 1 gives 0.0; for the 2nd, the leading 0 gives 0.9 and
  // 2 gives 0.1. All three columns change from row to row, so a window that failed to move would
  // be caught.
  struct Case {
    const char *date;
    int year, dayOfYear;
    float weekday, tens, units;
  } cases[] = {
      {"31 January 2025, a Friday", 2025, 30, 0.4f, 0.2f, 0.0f},
      {"29 February 2024, a Thursday", 2024, 59, 0.3f, 0.1f, 0.8f},
      {"2 March 2025, a Sunday", 2025, 60, 0.6f, 0.9f, 0.1f},
  };
  ShapeUsedLock lock(watch->GetShape(), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.date);
    SetDate(c.year, c.dayOfYear);
    // Each date starts from a fresh context, while the materials carry over from the date before.
    AnimationContextStorage storage;
    AnimationContext context(storage);
    context.Init(*lock.GetShape());
    watch->Animate(context, 0, false, nullptr, 0);
    EXPECT_NEAR(offset("day"), c.weekday, 1e-6f);
    EXPECT_NEAR(offset("date1"), c.tens, 1e-6f);
    EXPECT_NEAR(offset("date2"), c.units, 1e-6f);
  }
  // Skinning leaves the windows alone; the bone matrices set them.
  SetDate(2025, 61);
  AnimationContextStorage storage;
    AnimationContext context(storage);
  context.Init(*lock.GetShape());
  watch->Animate(context, 0, true, nullptr, 0);
  // Sunday's 0.6 from the last case is still there although the clock already says Monday, so the
  // skinned call did not touch the material.
  EXPECT_NEAR(offset("day"), 0.6f, 1e-6f);
  SkinMatrices matrices;
  // The request succeeds because this model has a skeleton, and the windows are updated as part of
  // it.
  EXPECT_TRUE(watch->PrepareBoneMatrices(matrices, watch->GetShape(), 0));
  EXPECT_NEAR(offset("day"), 0.0f, 1e-6f) << "3 March 2025, a Monday";
}

// ---- the notepad ----

TEST_F(AnimatedMapObjectsTest, TheNotepadPaperFollowsTheDocumentsSection) {
  std::string keys = ObjectKeys("gear");
  // The config keys count from 1 while the array and GetPaper count from 0, so "paper1" is paper
  // 0.
  for (int i = 1; i <= Notepad::PaperCount; ++i) keys += " paper" + std::to_string(i) + " = \"pad\\p" + std::to_string(i) + "\";";
  Texture *papers[Notepad::PaperCount];
  // The textures are requested before the notepad exists, so its own loading must find these same
  // objects and pointers can be compared.
  for (int i = 0; i < Notepad::PaperCount; ++i) papers[i] = NamedTexture(("pad\\p" + std::to_string(i + 1)).c_str());
  Ref<Notepad> notepad = new Notepad(nullptr, 104, ObjectClass(keys));
  for (int i = 0; i < Notepad::PaperCount; ++i)
    EXPECT_EQ(notepad->GetPaper(i), papers[i]) << "loaded with the default extension: paper" << i + 1;

  // Sections 0 to 3 map to the paper of the same number. Sections 4 and 5 take papers 5 and 6, and
  // paper 4 is left for other indices, here 6 and -1.
  const struct {
    int section;
    int paper;
  } table[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 6}, {6, 4}, {-1, 4}};
  for (const auto &row : table) EXPECT_EQ(Notepad::PaperOfSection(row.section), row.paper) << row.section;

  CHTML document(56);
  std::string page;
  // Each named anchor begins a section, from "s0" to "s5".
  for (int i = 0; i < 6; ++i) page += "<a name=\"s" + std::to_string(i) + "\"></a>\ntext\n";
  document.LoadFromText(page.data(), page.size());
  ASSERT_TRUE(document.SwitchSection("s4"));
  // The index is compared with FindSection and not with a literal, so the test does not depend on
  // how the document numbers its sections.
  ASSERT_EQ(document.GetCurrentSection(), document.FindSection("s4"));
  notepad->SetDocument(&document);
  ShapeUsedLock lock(notepad->GetShape(), 0);
  AnimationContextStorage storage;
    AnimationContext context(storage);
  context.Init(*lock.GetShape());
  // The paper is chosen during Animate from the document's current section, so the document must
  // be set and switched beforehand. The texture goes into the context's section, which is where it
  // is read back.
  notepad->Animate(context, 0, false, nullptr, 0);
  const int paper = SectionOfSelection(notepad->GetShape(), "paper");
  ASSERT_GE(paper, 0);
  ASSERT_GT(context.NSections(), paper);
  EXPECT_EQ(context.Section(paper).GetTexture(), papers[Notepad::PaperOfSection(document.GetCurrentSection())]);
}

// ---- the stand-alone objects ----

TEST_F(AnimatedMapObjectsTest, TheWorldsCompassAndWatchStandAlone) {
  // Both classes use the same model, and their names are the ones that CreateCompass and
  // CreateWatch look up, as the resource class checks at the end confirm.
  Config(std::string(GearModelsConfig) + "class RscCompass { " + ObjectKeys("gear") + " }; class RscWatch { " + ObjectKeys("gear") + " };");
  Ref<Compass> compass = CreateCompass();
  Ref<Watch> watch = CreateWatch();
  // Both objects are viewed through their common base, so one loop checks what standing alone
  // means: no parent and no control id.
  for (ControlObjectAnimated *object : {static_cast<ControlObjectAnimated *>(compass.GetRef()),
                                        static_cast<ControlObjectAnimated *>(watch.GetRef())}) {
    EXPECT_EQ(object->GetInterface()->GetParent(), nullptr);
    EXPECT_EQ(object->GetInterface()->GetIDC(), -1);
    EXPECT_FALSE(object->HasExtraSpecialFlag());
    EXPECT_NE(object->GetShape(), nullptr);
  }
  EXPECT_EQ(compass->GetResourceClass(), (Pars() >> "RscCompass").GetPointer());
  EXPECT_EQ(watch->GetResourceClass(), (Pars() >> "RscWatch").GetPointer());
}

} // namespace animatedmapobjectstest
