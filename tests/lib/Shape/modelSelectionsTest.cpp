// Models: selection lookups and use tracking, named points, the selection
// entries of the model configuration, skeleton binding and section bones.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Shape/namedSelection.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Shape/skinning.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

using banktest::FrameLines;

namespace {

// FindMemoryLevel() finds the level added at this resolution, and the memory point functions look
// only there.
constexpr float MemoryResolution = 1e15f;
constexpr float SelectionGeometryResolution = 1e13f;

// A level with n vertices on the x axis and the named selections given as
// name -> vertex list.
Ref<Shape> SelectionLevel(int n, const std::vector<std::pair<std::string, std::vector<short>>> &selections = {}) {
  Ref<Shape> level = new Shape;
  EXPECT_TRUE(level->Resize(n));
  // The position encodes the index, so a looked-up point shows which vertex it came from: vertex 3
  // is at (3, 6, 0).
  for (int i = 0; i < n; ++i) level->SetPos(i) = Vector3P(float(i), 2.0f * float(i), 0);
  for (const auto &[name, vertices] : selections) {
    NamedSelection sel{RString(name.c_str())};
    // No weights are passed; such vertices count as fully selected and read back as 255.
    sel.Vertices().Set(vertices.data(), nullptr, int(vertices.size()));
    level->AddNamedSel(sel);
  }
  return level;
}

struct SelectionModel {
  SelectionModel() { shape.SetName(RString("m")); }
  LODShape shape;
};

// The caller must hold on to the returned file for as long as it uses entries taken from it, since
// those are plain pointers into it.
std::unique_ptr<ParamFile> Config(const std::string &text) {
  auto file = std::make_unique<ParamFile>();
  EXPECT_EQ(file->ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
  return file;
}

AutoArray<RString> Names(std::initializer_list<const char *> names) {
  AutoArray<RString> list;
  for (const char *n : names) list.Add(RString(n));
  return list;
}

// A reference that says its level is not locked.
class UnlockedRef : public ShapeRefPermanent {
public:
  using ShapeRefPermanent::ShapeRefPermanent;
  // Makes the lock check in InitBoneMatrices() fail and log, so the test can show that the
  // matrices are still filled.
  bool IsLocked() const override { return false; }
};

} // namespace

// ---- use tracking and lookups ------------------------------------------------------------

TEST(ModelSelections, UseIsLoggedOncePerModelAndNotWhileLoading) {
  SelectionModel m;
  m.shape.AddShape(SelectionLevel(3, {{"door", {1, 2}}}), 1);
  FrameLines frame;
  // Reads go through this wrapper, which knows the model and the level, so that a read can be
  // recorded as a use. The selection by itself has no link to its model.
  NamedSelectionAccess access(m.shape.LevelShape(0)->NamedSel(0), &m.shape, 0);

  // Reads made while the model loads return the normal data but do not mark the selection as used.
  m.shape._loading = true;
  EXPECT_EQ(access.Size(), 2);
  EXPECT_FALSE(m.shape.IsSelectionUsed("door"));
  EXPECT_TRUE(frame.lines.empty());

  // From here on reads count. Several follow, yet the log line appears once, because the name is
  // already recorded after the first.
  m.shape._loading = false;
  EXPECT_TRUE(access.ContainsVertex(2));
  EXPECT_FALSE(access.ContainsVertex(0));
  EXPECT_EQ(access.Weight(0), 255);
  EXPECT_TRUE(m.shape.IsSelectionUsed("door"));
  EXPECT_EQ(frame.Count("report: 'm': used selection 'door"), 1);
}

TEST(ModelSelections, MarkedOrSpecialLevelSelectionsAreNotTracked) {
  SelectionModel m;
  m.shape.AddShape(SelectionLevel(3, {{"a", {0}}}), 1);
  m.shape.AddShape(SelectionLevel(3, {{"b", {0}}}), SelectionGeometryResolution);
  FrameLines frame;
  // Two separate reasons for silence are tested: "a" is already marked before it is read, and "b"
  // lies in a geometry level, whose selections are not tracked.
  m.shape.LevelShape(0)->NamedSel(0).SetMarkedUsed(true);
  NamedSelectionAccess(m.shape.LevelShape(0)->NamedSel(0), &m.shape, 0).Size();
  NamedSelectionAccess(m.shape.LevelShape(1)->NamedSel(0), &m.shape, 1).Size();
  EXPECT_FALSE(m.shape.IsSelectionUsed("a"));
  EXPECT_FALSE(m.shape.IsSelectionUsed("b"));
  EXPECT_TRUE(frame.lines.empty());
}

TEST(ModelSelections, RemovedSelectionIsReportedAndUnknownNameIsSilent) {
  SelectionModel m;
  m.shape.AddShape(SelectionLevel(3, {{"keep", {0}}, {"drop", {1}}}), 1);
  // The name has to stay in this list after the removal. It is how a lookup tells "drop", which is
  // reported, from "never", which is not; both return -1.
  m.shape._removedSelections.Add(RString("drop"));
  m.shape.RemoveSelections(m.shape._removedSelections);
  // Created after the removal, so that only lines logged by the lookups are compared.
  FrameLines frame;
  EXPECT_EQ(m.shape.FindNamedSel(0, "keep"), 0);
  EXPECT_EQ(m.shape.FindNamedSel(0, "drop"), -1);
  EXPECT_EQ(m.shape.FindNamedSel(0, "never"), -1);
  // The second name is tried when the first is missing. Here it is the removed one, so this call
  // gives the second of the two expected reports.
  EXPECT_EQ(m.shape.FindNamedSelAlt(0, "never", "drop"), -1);
  EXPECT_EQ(m.shape.FindNamedSelAlt(0, "never", "keep"), 0);
  EXPECT_EQ(frame.lines, (std::vector<std::string>{"report: m: used selection \"drop\" removed",
                                                   "report: m: used selection \"drop\" removed"}));
}

// ---- named points ------------------------------------------------------------------------

TEST(ModelNamedPoints, MemoryLevelAtIndexZeroAnswers) {
  SelectionModel m;
  m.shape.AddShape(SelectionLevel(4, {{"eye", {3}}, {"empty", {}}}), MemoryResolution);
  // Index 0 is a valid memory level. Code that took 0 for "not found" would fail every lookup
  // below.
  ASSERT_EQ(m.shape.FindMemoryLevel(), 0);
  FrameLines frame;
  EXPECT_EQ(m.shape.MemoryPoint("eye"), Vector3P(3, 6, 0));
  // The second name is the fallback. If no name matches, the answer is the zero vector, without a
  // log line.
  EXPECT_EQ(m.shape.MemoryPoint("none", "eye"), Vector3P(3, 6, 0));
  EXPECT_EQ(m.shape.MemoryPoint("none"), Vector3P(0, 0, 0));
  EXPECT_TRUE(m.shape.HasMemoryPoint("eye"));
  EXPECT_FALSE(m.shape.HasMemoryPoint("none"));
  EXPECT_TRUE(frame.lines.empty());
  // A selection that exists but holds no vertices counts as having no point. Unlike an unknown
  // name it is reported, once by this call and once by PointIndex(), hence the count of 2.
  EXPECT_FALSE(m.shape.HasMemoryPoint("empty"));
  EXPECT_EQ(m.shape.PointIndex(0, "empty"), -1);
  EXPECT_EQ(frame.Count("report: No point in selection empty."), 2);
}

TEST(ModelNamedPoints, NoMemoryLevelGivesZero) {
  SelectionModel m;
  m.shape.AddShape(SelectionLevel(2, {{"eye", {1}}}), 1);
  EXPECT_EQ(m.shape.MemoryPoint("eye"), Vector3P(0, 0, 0));
  EXPECT_FALSE(m.shape.HasMemoryPoint("eye"));
  // The point does exist in level 0, at vertex 1, but the memory functions do not fall back to
  // other levels. It is reached only by naming the level.
  EXPECT_EQ(m.shape.LevelPointPosition(0, "eye"), Vector3P(1, 2, 0));
}

// ---- configuration -----------------------------------------------------------------------

TEST(ModelConfiguration, OddPropertiesDropTheLastAndSpecialLevelsFollowThem) {
  SelectionModel m;
  m.shape.AddShape(SelectionLevel(3), 1);
  m.shape.AddShape(SelectionLevel(3), SelectionGeometryResolution);
  m.shape.AddShape(SelectionLevel(3), 6e15f);
  ASSERT_EQ(m.shape.FindViewGeometryLevel(), 2);
  // The array is read as pairs of name and value. The third string has no partner and is dropped,
  // so one property remains.
  std::unique_ptr<ParamFile> cfg = Config("class M { properties[] = {\"viewgeometry\", \"1\", \"dangling\"}; };");
  m.shape.LoadProperties(*(*cfg >> "M").GetPointer());
  Shape *target = m.shape.LevelShape(1);
  EXPECT_STREQ(target->GetNamedProperty("viewgeometry").Data(), "1");
  EXPECT_EQ(m.shape.LevelShape(0)->NamedProperties().Size(), 0);
  EXPECT_EQ(target->NamedProperties().Size(), 1);
  // The property makes the geometry level, index 1, serve as view geometry in place of level 2.
  // The indices of the special levels therefore have to be worked out again after the properties
  // are loaded.
  EXPECT_EQ(m.shape.FindViewGeometryLevel(), 1);
}

TEST(ModelConfiguration, SectionsInheritChainMarksEveryClass) {
  Ref<Shape> level = SelectionLevel(3, {{"a", {0}}, {"b", {1}}, {"c", {2}}, {"d", {0}}});
  // Top inherits from Mid and Mid from Base, so loading Top marks "a", "b" and "c" and leaves "d".
  // The name "missing" matches no selection and is skipped. Loop names itself as its parent.
  std::unique_ptr<ParamFile> cfg = Config("class CfgModels {"
                         " class Base { sections[] = {\"c\"}; sectionsInherit = \"\"; };"
                         " class Mid { sections[] = {\"b\", \"missing\"}; sectionsInherit = \"Base\"; };"
                         " class Top { sections[] = {\"a\"}; sectionsInherit = \"Mid\"; };"
                         " class Loop { sections[] = {\"d\"}; sectionsInherit = \"Loop\"; };"
                         "};");
  const ParamEntry *models = (*cfg >> "CfgModels").GetPointer();
  // The list of models is passed along because parents are given by name and must be looked up in
  // it.
  level->LoadSections(*(*models >> "Top").GetPointer(), models);
  std::vector<bool> marked;
  for (int i = 0; i < level->NNamedSel(); ++i) marked.push_back(level->NamedSel(i).NeedsSections());
  EXPECT_EQ(marked, (std::vector<bool>{true, true, true, false}));
  // This call must return although the class is its own parent; following the name without a stop
  // would never end. Its own section is still marked.
  level->LoadSections(*(*models >> "Loop").GetPointer(), models);
  EXPECT_TRUE(level->NamedSel(3).NeedsSections());
}

TEST(ModelConfiguration, VertexSelectionsLeaveSpecialLevelsAlone) {
  SelectionModel m;
  m.shape.AddShape(SelectionLevel(3, {{"keep", {0, 1}}, {"trim", {1, 2}}}), 1);
  m.shape.AddShape(SelectionLevel(3, {{"trim", {1, 2}}}), SelectionGeometryResolution);
  m.shape.AddShape(SelectionLevel(3, {{"trim", {1, 2}}}), MemoryResolution);
  FrameLines frame;
  m.shape.KeepVertexSelections(Names({"keep"}));
  EXPECT_EQ(m.shape.LevelShape(0)->NamedSel(0).Vertices().Size(), 2);
  // The selection is emptied, not removed, so the indices of the other selections stay valid. The
  // geometry and memory levels keep both vertices of their "trim".
  EXPECT_EQ(m.shape.LevelShape(0)->NamedSel(1).Vertices().Size(), 0);
  EXPECT_EQ(m.shape.LevelShape(1)->NamedSel(0).Vertices().Size(), 2);
  EXPECT_EQ(m.shape.LevelShape(2)->NamedSel(0).Vertices().Size(), 2);
  ASSERT_EQ(frame.lines.size(), 1u);
  // Only the fixed parts of the line are compared, because the number of bytes between them is not
  // what this test is about.
  EXPECT_EQ(frame.lines[0].rfind("report: m: ", 0), 0u);
  EXPECT_NE(frame.lines[0].find(" B saved in selections"), std::string::npos);
}

TEST(ModelConfiguration, RemovingSelectionsWithAnimationsReportsAndRemoves) {
  SelectionModel m;
  m.shape.AddShape(SelectionLevel(3, {{"x", {0}}, {"y", {1}}, {"x", {2}}}), 1);
  // A holder without any animation is enough to trigger the error.
  m.shape.SetAnimationHolder(std::make_unique<AnimationHolder>());
  FrameLines frame;
  m.shape.RemoveSelections(Names({"x"}));
  EXPECT_EQ(m.shape.LevelShape(0)->NNamedSel(), 1);
  EXPECT_STREQ(m.shape.LevelShape(0)->NamedSel(0).GetName().Data(), "y");
  // One error for each of the two selections named "x". The removal is carried out all the same,
  // and "y" moves from index 1 to 0.
  EXPECT_EQ(frame.Count("error: m: Cannot remove selections when animations exists"), 2);
  EXPECT_TRUE(frame.lines.back().find(" saved in selections") != std::string::npos);
  m.shape.SetAnimationHolder(nullptr);
}

// ---- skeleton binding --------------------------------------------------------------------

TEST(ModelSkeleton, BindingsAreCountedAndTheFirstSkeletonStays) {
  SelectionModel m;
  Ref<Skeleton> a = new Skeleton, b = new Skeleton;
  FrameLines frame;
  m.shape.BindSkeleton(a);
  m.shape.BindSkeleton(a);
  // Two binds need two releases: the first leaves the skeleton in place and only the second clears
  // it.
  m.shape.ReleaseSkeleton(a);
  EXPECT_EQ(m.shape._skeleton.GetRef(), a.GetRef());
  m.shape.ReleaseSkeleton(a);
  EXPECT_EQ(m.shape._skeleton.GetRef(), nullptr);
  EXPECT_TRUE(frame.lines.empty());

  m.shape.BindSkeleton(a);
  // Binding a different skeleton logs a failed assertion and keeps the first one, but the bind is
  // still counted, so the count becomes 2.
  m.shape.BindSkeleton(b);
  EXPECT_EQ(m.shape._skeleton.GetRef(), a.GetRef());
  EXPECT_EQ(m.shape._skeletonBindCount, 2);
  ASSERT_EQ(frame.lines.size(), 1u);
  EXPECT_NE(frame.lines[0].find("Assertion failed '_skeleton==skeleton'"), std::string::npos);
  EXPECT_EQ(m.shape.FindBone("any"), -1);
  // Two releases balance the two counted binds.
  m.shape.ReleaseSkeleton(b);
  m.shape.ReleaseSkeleton(b);
}

TEST(ModelSkeleton, InitBoneMatricesFillsIdentities) {
  SelectionModel m;
  Ref<Shape> bones = SelectionLevel(1);
  // The matrix array has one entry for each used bone, not one for each bone number: bones 4 and 7
  // give a size of 2, not 8.
  bones->UsedBones().Add(4);
  bones->UsedBones().Add(7);
  m.shape.AddShape(bones, 1);
  m.shape.AddShape(SelectionLevel(1), 2);
  // Replaces the reference made by AddShape() with one that claims to be unlocked; level 1 keeps
  // its normal one for comparison.
  m.shape._lods[0] = new UnlockedRef(bones);
  AutoArray<Matrix4P> matrices;
  // An old entry of the wrong value and count, to show that the call both resizes the array and
  // overwrites what was in it.
  matrices.Add(Matrix4P(MZero));
  FrameLines frame;
  m.shape.InitBoneMatrices(matrices, 0);
  ASSERT_EQ(matrices.Size(), 2);
  EXPECT_EQ(matrices[0], MIdentity);
  EXPECT_EQ(matrices[1], MIdentity);
  ASSERT_EQ(frame.lines.size(), 1u);
  EXPECT_NE(frame.lines[0].find("'IsLevelLocked(level)'"), std::string::npos);
  // Level 1 uses no bones, so the array shrinks to nothing. Its reference is locked, and the log
  // does not grow.
  m.shape.InitBoneMatrices(matrices, 1);
  EXPECT_EQ(matrices.Size(), 0);
  EXPECT_EQ(frame.lines.size(), 1u);
}

TEST(BoneWeights, FifthBoneRefusedAndSameBonesComparesBonesOnly) {
  auto list = [](std::initializer_list<std::pair<int, int>> entries) {
    BoneWeightList l;
    for (auto [bone, weight] : entries) l.Add({uint8_t(bone), uint8_t(weight)});
    return l;
  };
  BoneWeightList full = list({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
  // A list holds at most four bones. A fifth is refused with -1 and the first four are kept.
  EXPECT_EQ(full.Add({5, 5}), -1);
  EXPECT_EQ(full.Count(), 4);
  // Weights are ignored, but the order of the bones and their number both matter: 3, 5 differs
  // from 5, 3, and from 3 alone.
  EXPECT_TRUE(list({{3, 10}, {5, 20}}).SameBones(list({{3, 99}, {5, 1}})));
  EXPECT_FALSE(list({{3, 10}, {5, 20}}).SameBones(list({{5, 10}, {3, 20}})));
  EXPECT_FALSE(list({{3, 10}}).SameBones(list({{3, 10}, {5, 20}})));
  EXPECT_TRUE(list({{255, 0}}).SameBones(list({{255, 7}})));
}

// ---- section bones -----------------------------------------------------------------------

namespace {
// Four triangles in two sections (faces 0-1 and 2-3); selections of faces.
Ref<Shape> SectionedLevel(const std::vector<std::pair<std::string, std::vector<short>>> &faceSelections) {
  Ref<Shape> level = SelectionLevel(3);
  for (int i = 0; i < 4; ++i) level->AddFaceOnly(Poly{0, 1, 2});
  // Sections are bounded by offsets into the face list, not by face numbers, so the border is
  // found by stepping: two steps from 0 reach the start of face 2. It ends the first section and
  // starts the second.
  int half = level->Faces().Next(level->Faces().Next(0));
  level->AddSection(ShapeSection(SectionProperties(), 0, half));
  level->AddSection(ShapeSection(SectionProperties(), half, level->Faces().End()));
  for (const auto &[name, faces] : faceSelections) {
    NamedSelection sel{RString(name.c_str())};
    sel.Faces().Set(faces.data(), nullptr, int(faces.size()));
    level->AddNamedSel(sel);
  }
  return level;
}

Ref<Skeleton> SkeletonOf(const char *name, const char *bones, bool discrete) {
  // Keeps every parsed file for the rest of the run, because the skeleton is built from a pointer
  // into it and may outlive this function.
  static std::vector<std::unique_ptr<ParamFile>> keep;
  // The bone list is made of pairs, each bone followed by its parent.
  std::string text = std::string("class CfgSkeletons { class ") + name + " { isDiscrete = " + (discrete ? "1" : "0") +
                     "; skeletonInherit = \"\"; skeletonBones[] = {" + bones + "}; }; };";
  keep.push_back(std::make_unique<ParamFile>());
  EXPECT_EQ(keep.back()->ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
  return new Skeleton(name, (*keep.back() >> "CfgSkeletons").GetPointer());
}
} // namespace

TEST(SkeletonSections, SectionFollowsTheHighestBoneInsideIt) {
  Ref<Skeleton> skeleton =
      SkeletonOf("LevelBindA", "\"root\", \"\", \"arm\", \"root\", \"hand\", \"arm\"", false);
  // root covers both sections (inside neither); arm and hand lie in section 0.
  Ref<Shape> level = SectionedLevel({{"root", {0, 3}}, {"arm", {0, 1}}, {"hand", {1}}});
  FrameLines frame;
  skeleton->BindSections(nullptr, level);
  // Bones are numbered in list order, so root is 0, arm 1 and hand 2. Both arm and hand lie inside
  // section 0, and the higher number wins even though hand covers just one of its two faces.
  // Section 1 has no bone inside it and gets -1.
  EXPECT_EQ(level->GetSection(0).bone, 2);
  EXPECT_EQ(level->GetSection(1).bone, -1);
  // A skeleton that is not discrete logs this error but is bound all the same; the discrete one
  // below gives the same bone without it.
  EXPECT_EQ(frame.Count("error: lib/rtAnimation(1118) : No weigting supported"), 1);

  Ref<Skeleton> discrete =
      SkeletonOf("LevelBindB", "\"root\", \"\", \"arm\", \"root\", \"hand\", \"arm\"", true);
  frame.lines.clear();
  discrete->BindSections(nullptr, level);
  EXPECT_EQ(level->GetSection(0).bone, 2);
  EXPECT_TRUE(frame.lines.empty());
  // Clearing puts back -1, the value for a section without a bone.
  discrete->ClearSectionBones(nullptr, level);
  EXPECT_EQ(level->GetSection(0).bone, -1);
}

// ---- welding -----------------------------------------------------------------------------

TEST(LevelWeld, CloseVerticesShareOneAndKeepTheLastSelection) {
  // The two selections sit on the vertices that will be merged, 1 and 3, so the welded vertex is
  // claimed by both.
  Ref<Shape> level = SelectionLevel(4, {{"a", {1}}, {"b", {3}}});
  level->SetPos(0) = Vector3P(0, 0, 0);
  level->SetPos(1) = Vector3P(2, 0, 0);
  level->SetPos(2) = Vector3P(0, 0, 2);
  level->SetPos(3) = Vector3P(2.3f, 0, 0); // within 0.5 of vertex 1
  // Shortest edges of 2 and more leave the weld distance at its least, 0.5.
  level->AddFaceOnly(Poly{0, 3, 2});
  FrameLines frame;
  Ref<Shape> welded = level->Weld();
  ASSERT_EQ(welded->NVertex(), 3);
  ASSERT_EQ(welded->NFaces(), 1);
  // The face used vertex 3, which lies 0.3 from vertex 1. The lower index survives and the corner
  // now points to it.
  EXPECT_EQ(welded->Face(0).GetVertex(1), 1);
  EXPECT_EQ(frame.lines, (std::vector<std::string>{"error: lib/Shape/Shape(3620) : Never used - Not tested properly",
                                                   "report:   longest shortest edge 0.0",
                                                   "report: Double selection a, b"}));
  // A welded vertex stays in one selection only, and the later one, "b", takes it. Selection "a"
  // is left empty but keeps its place at index 0.
  EXPECT_EQ(welded->NamedSel(0).Vertices().Size(), 0);
  ASSERT_EQ(welded->NamedSel(1).Vertices().Size(), 1);
  EXPECT_EQ(welded->NamedSel(1).Vertices()[0], 1);
}
