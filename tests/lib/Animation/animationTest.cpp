// Configured model animations: value mapping, the factory and its keys,
// per-level bones, centres and axes, the holder and the binary transfer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "El/QStream/serializeBin.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Animation/animation.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/vectorExpect.hpp"

using testsupport::ExpectNear;

using banktest::FrameLines;

namespace {

// A level added with this resolution serves as the model's memory level, which can supply axis
// points that a drawn level lacks.
constexpr float MemoryResolution = 1e15f;

// A parse error marks the test as failed without ending it, so the file object is returned either
// way.
std::unique_ptr<ParamFile> ParseConfigText(const std::string &text) {
  auto file = std::make_unique<ParamFile>();
  EXPECT_EQ(file->ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
  return file;
}

// The animation class of that name inside "class Animations { ... }".
struct AnimationConfig {
  // The body is a run of class definitions without the enclosing braces. The entries returned
  // below are references into the held file, so the config must outlive their use.
  explicit AnimationConfig(const std::string &body) : file(ParseConfigText("class Animations {" + body + "};")) {}
  const ParamEntry &Animations() const { return *(*file >> "Animations"); }
  // The name must exist in the body, since the result of the lookup is dereferenced without a
  // check.
  const ParamEntry &Class(const char *name) const { return *(Animations() >> name); }
  std::unique_ptr<ParamFile> file;
};

using Points = std::vector<Vector3P>;
using Selections = std::vector<std::pair<std::string, std::vector<short>>>;

// Each selection lists indices into the points, so they must be below the number of points. Equal
// points stay separate vertices, which lets a test place two selections at one position.
Ref<Shape> AnimatedLevel(const Points &points, const Selections &selections) {
  Ref<Shape> level = new Shape;
  EXPECT_TRUE(level->Resize(int(points.size())));
  for (size_t i = 0; i < points.size(); ++i) level->SetPos(int(i)) = points[i];
  for (const auto &[name, vertices] : selections) {
    NamedSelection sel{RString(name.c_str())};
    sel.Vertices().Set(vertices.data(), nullptr, int(vertices.size()));
    level->AddNamedSel(sel);
  }
  return level;
}

// A skeletal model with bones door, hatch, light and axle (a child of door).
struct Rig {
  // skeletonBones holds pairs of bone and parent, with an empty parent for a root bone. The rig
  // starts without levels or animations; a test adds the level first and then binds types to it.
  Rig() {
    const std::string text = "class CfgSkeletons { class Rig { skeletonInherit = \"\"; isDiscrete = 0;"
                             " skeletonBones[] = {\"door\", \"\", \"hatch\", \"\", \"light\", \"\", \"axle\", "
                             "\"door\"}; }; };";
    skeletons = ParseConfigText(text);
    skeleton = new Skeleton("Rig", (*skeletons >> "CfgSkeletons").GetPointer());
    // Axis errors quote the model name, so the messages expected further down contain "box".
    model.SetName(RString("box"));
    model._animationType = AnimTypeSkeletal;
    model._skeleton = skeleton;
  }
  std::unique_ptr<ParamFile> skeletons;
  Ref<Skeleton> skeleton;
  LODShape model;
};

// Without a model the type is made against an empty one that ends with this call. Such types are
// used here only for work that needs no geometry, such as value mapping and fixed matrices. The
// result is null for a disabled or unknown type.
Ref<AnimationType> Create(const AnimationConfig &config, const char *name, LODShape *model = nullptr) {
  LODShape empty;
  return CreateAnimationType(config.Class(name), model ? model : &empty);
}

} // namespace

// ---- value mapping ---------------------------------------------------------------------

TEST(AnimationTypes, ValueMappingFoldsClampsAndInterpolates) {
  // The source range is 0 to 1 unless the keys change it. Loop turns 1.25 into 0.25, but exactly 1
  // stays 1 while 2 gives 0. Mirror runs back after 1, so 1.25 gives 0.75, and forward again after
  // 2, so 2.25 gives 0.25. The phase keys limit the result: with phaseEnd at 0.6, a value of 0.9
  // gives 0.6.
  struct Case {
    const char *keys;
    float value;
    float expected;
  } cases[] = {
      {"sourceAddress = \"loop\";", 1.25f, 0.25f},
      {"sourceAddress = \"loop\";", 1.0f, 1.0f},
      {"sourceAddress = \"loop\";", 2.0f, 0.0f},
      {"sourceAddress = \"mirror\";", 1.25f, 0.75f},
      {"sourceAddress = \"mirror\";", 2.25f, 0.25f},
      {"", 1.5f, 1.0f},
      {"", -3.0f, 0.0f},
      {"phaseBeg = 0.2;", 0.0f, 0.2f},
      {"phaseEnd = 0.6;", 0.9f, 0.6f},
      // A zero range has no period: every value gives the first output.
      {"minValue = 0.5; maxValue = 0.5;", 7.0f, 0.0f},
      {"minValue = 0.5; maxValue = 0.5; sourceAddress = \"loop\";", 7.0f, 0.0f},
      {"minValue = 0.5; maxValue = 0.5; sourceAddress = \"mirror\";", -7.0f, 0.0f},
  };
  for (const Case &c : cases) {
    AnimationConfig config(std::string("class a { type = \"rotation\"; selection = \"s\"; begin = \"p\"; end = \"q\";"
                                       " angle0 = 0; angle1 = 1; ") +
                           c.keys + " };");
    Ref<AnimationType> type = Create(config, "a");
    ASSERT_TRUE(type) << c.keys;
    EXPECT_NEAR(type->GetPhase(c.value, 0, 1), c.expected, 1e-6f) << c.keys << " value " << c.value;
  }
}

TEST(AnimationTypes, ValueRangeOfClampAndOfFoldedSources) {
  // The capital in "Loop" matters: had the keyword been matched by case, this type would fall back
  // to clamping and report a finite range.
  AnimationConfig config("class c { type = \"hide\"; selection = \"s\"; phaseBeg = 0.5; phaseEnd = 0.8; };"
                         "class l { type = \"hide\"; selection = \"s\"; sourceAddress = \"Loop\"; };");
  float low = 0, high = 0;
  Create(config, "c")->GetValueRange(low, high);
  // The lower bound follows phaseBeg, while a phaseEnd of 0.8 leaves the upper bound at 1.
  EXPECT_EQ(low, 0.5f);
  EXPECT_EQ(high, 1.0f);
  Create(config, "l")->GetValueRange(low, high);
  // A looping source folds whatever value it gets, so its range is the whole range of a float.
  EXPECT_EQ(low, -3.4028235e38f);
  EXPECT_EQ(high, 3.4028235e38f);
}

// ---- factory and keys ------------------------------------------------------------------

TEST(AnimationTypes, FactoryKeywordsAndUnknownTypes) {
  // Created before the types, so that it collects what the factory reports.
  FrameLines frame;
  AnimationConfig config("class off { type = \"DisAbled\"; };"
                         "class odd { type = \"wobble\"; };"
                         "class wrap { type = \"hide\"; selection = \"s\"; sourceAddress = \"wrap\"; };"
                         "class loop { type = \"hide\"; selection = \"s\"; sourceAddress = \"loop\"; };");
  EXPECT_FALSE(Create(config, "off"));
  // A disabled animation gives null silently, while an unknown type gives null with a message.
  // This check has to come before "odd" is created, which adds a line.
  EXPECT_TRUE(frame.lines.empty());
  EXPECT_FALSE(Create(config, "odd"));
  EXPECT_TRUE(frame.Has("Unknown animation type wobble"));
  // An address keyword that is not known falls back to clamping, and the type is still created.
  EXPECT_EQ(Create(config, "wrap")->GetSourceAddress(), AnimAddressClamp);
  EXPECT_EQ(Create(config, "loop")->GetSourceAddress(), AnimAddressLoop);

  // The position of a keyword is its expected type id. The ids are also written to binary data, so
  // the order must be kept; hide is 9, and 10 is the first id that the loader refuses.
  const char *keywords[] = {"rotation",     "rotationX",    "rotationY", "rotationZ", "translation",
                            "translationX", "translationY", "translationZ", "direct",    "hide"};
  for (int id = 0; id < 10; ++id) {
    // One class body carries the keys for all ten types, so the same text serves each keyword.
    AnimationConfig one(std::string("class a { type = \"") + keywords[id] +
                        "\"; selection = \"s\"; axis = \"x\"; angle0 = 0; angle1 = 1; offset0 = 0; offset1 = 1;"
                        " axisDir[] = {0, 1, 0}; axisPos[] = {0, 0, 0}; axisOffset = 0; angle = 0; };");
    Ref<AnimationType> type = Create(one, "a");
    ASSERT_TRUE(type) << keywords[id];
    EXPECT_EQ(type->GetAnimType(), id) << keywords[id];
  }
}

TEST(AnimationTypes, AnglesHideValuesAndAxisAlignedShifts) {
  AnimationConfig config(
      "class d { type = \"direct\"; selection = \"s\"; axisDir[] = {0, 1, 0}; axisPos[] = {1, 0, 0};"
      " axisOffset = 2; angle = 90; };"
      "class r { type = \"rotation\"; selection = \"s\"; axis = \"x\"; angle0 = 90; angle1 = 0; };"
      "class h { type = \"hide\"; selection = \"s\"; };"
      "class t { type = \"translationX\"; selection = \"s\"; minValue = -1; maxValue = 1; };");
  Ref<AnimationType> direct = Create(config, "d");
  // The direct type holds its angle in radians, so 90 becomes half of pi, whereas the rotation
  // type below returns the 90 as it was written.
  EXPECT_FLOAT_EQ(static_cast<AnimationGenericType &>(*direct).GetAngle(), 1.5707963f);
  Ref<AnimationType> rotation = Create(config, "r");
  EXPECT_EQ(static_cast<AnimationRotationType &>(*rotation).GetValue0(), 90.0f);

  Ref<AnimationType> hide = Create(config, "h");
  Matrix4P m;
  // Hiding is a switch, not a fade: at 1 the zero matrix collapses every point to the origin, and
  // 0.9999 still gives the identity.
  hide->GetMatrix(m, 0, 1.0f);
  EXPECT_EQ(m, MZero);
  hide->GetMatrix(m, 0, 0.9999f);
  EXPECT_EQ(m, MIdentity);

  // The value 3 is clamped to maxValue, which gives the full shift of 1 along x. Level 5 was not
  // set up for this type, as an axis-aligned shift needs no points from a level.
  Create(config, "t")->GetMatrix(m, 5, 3.0f);
  EXPECT_EQ(m.Position(), Vector3P(1, 0, 0));
  EXPECT_EQ(m.Orientation(), M3Identity);

  // The direct type turns about the line through axisPos and shifts along it.
  direct->GetMatrix(m, 0, 1.0f);
  // This point lies on the axis, so the turn leaves it in place and only the shift of 2 along y
  // shows.
  ExpectNear(m.FastTransform(Vector3P(1, 0, 0)), Vector3P(1, 2, 0));
  // The point is one unit from the axis in x. The quarter turn brings that unit onto z and the
  // shift adds 2 in y, giving (1, 2, 1).
  ExpectNear(m.FastTransform(Vector3P(2, 0, 0)), Vector3P(1, 2, 1), 1e-5f);
}

TEST(AnimationTypes, CentresOfTypesWithoutOne) {
  FrameLines frame;
  AnimationConfig config("class h { type = \"hide\"; selection = \"s\"; };"
                         "class d { type = \"direct\"; selection = \"s\"; axisDir[] = {0, 1, 0};"
                         " axisPos[] = {1, 0, 0}; axisOffset = 0; angle = 0; };");
  // Asking these types for a centre is reported but not fatal: the caller gets the zero vector.
  EXPECT_EQ(Create(config, "h")->GetCenter(), VZero);
  EXPECT_TRUE(frame.Has("No center supported"));
  EXPECT_EQ(Create(config, "d")->GetCenter(2), VZero);
  EXPECT_TRUE(frame.Has("No center for generic matrix animation"));
}

// ---- per-level geometry ----------------------------------------------------------------

TEST(AnimationGeometry, AxisFromTheFarthestPointAndSinglePointAxes) {
  FrameLines frame;
  Rig rig;
  rig.model.AddShape(AnimatedLevel({{0, 0, 0}, {0, 1, 0}, {0, -2, 0}, {1, 2, 3}},
                           {{"door", {0}}, {"hatch", {3}}, {"swing", {0, 1, 2}}, {"dot", {3}}}),
                     1);
  AnimationConfig config(
      "class r { type = \"rotation\"; selection = \"door\"; axis = \"swing\"; memory = 0; angle0 = 0; angle1 = 1; };"
      "class r1 { type = \"rotation\"; selection = \"hatch\"; axis = \"dot\"; memory = 0; angle0 = 0; angle1 = 1; };"
      "class t1 { type = \"translation\"; selection = \"hatch\"; axis = \"dot\"; memory = 0; offset0 = 0;"
      " offset1 = 1; };");
  Vector3P p1, p2;
  // The axis starts at the selection's first point and ends at the point farthest from it. In
  // "swing" the distances from the origin are 1 and 2, so (0, -2, 0) is chosen even though another
  // point comes before it.
  ASSERT_TRUE(GetAxisPoints(p1, p2, &rig.model, 0, false, "swing", nullptr));
  EXPECT_EQ(p2, Vector3P(0, -2, 0));

  Ref<AnimationType> r = Create(config, "r", &rig.model);
  r->InitLevel(&rig.model, 0);
  EXPECT_EQ(r->GetBone(0), rig.skeleton->FindBoneExact(RStringB("door")));
  auto &rotation = static_cast<AnimationRotationType &>(*r).GetAnimation();
  EXPECT_EQ(rotation.GetCenter(0), Vector3P(0, 0, 0));
  // The rotation axis is brought to unit length, so the two units between the points do not appear
  // in it.
  ExpectNear(rotation.GetAxis(0), Vector3P(0, -1, 0));

  // "dot" holds the single point (1, 2, 3), which gives a centre but no direction. The shortage is
  // reported and the rotation turns about the x axis through that point.
  Ref<AnimationType> r1 = Create(config, "r1", &rig.model);
  r1->InitLevel(&rig.model, 0);
  EXPECT_TRUE(frame.Has("Axis has less than two points, in model box:"));
  EXPECT_TRUE(frame.Has(", sel dot"));
  ExpectNear(static_cast<AnimationRotationType &>(*r1).GetAnimation().GetAxis(0), Vector3P(1, 0, 0));
  EXPECT_EQ(r1->GetCenter(), Vector3P(1, 2, 3));

  Ref<AnimationType> t1 = Create(config, "t1", &rig.model);
  t1->InitLevel(&rig.model, 0);
  // A translation keeps the length of its axis, since that length scales the shift. The single
  // point therefore yields a tiny axis of 0.001 along x, where the rotation above has a unit one;
  // the tolerance has to be far below that length.
  ExpectNear(static_cast<AnimationTranslationType &>(*t1).GetAnimation().GetAxis(0), Vector3P(0.001f, 0, 0), 1e-7f);
}

TEST(AnimationGeometry, CoincidingBeginAndEndKeepTheCentre) {
  FrameLines frame;
  Rig rig;
  // "p" and "q" are different vertices at the same position, so both ends are found but no
  // direction can be formed from them.
  rig.model.AddShape(AnimatedLevel({{4, 5, 6}, {4, 5, 6}}, {{"door", {0}}, {"p", {0}}, {"q", {1}}}), 1);
  AnimationConfig config("class r { type = \"rotation\"; selection = \"door\"; begin = \"p\"; end = \"q\";"
                         " memory = 0; angle0 = 0; angle1 = 1; };");
  Ref<AnimationType> r = Create(config, "r", &rig.model);
  r->InitLevel(&rig.model, 0);
  auto &rotation = static_cast<AnimationRotationType &>(*r).GetAnimation();
  EXPECT_EQ(rotation.GetCenter(0), Vector3P(4, 5, 6));
  // The x axis stands in for the missing direction, so later matrices are not built from a
  // zero-length axis.
  EXPECT_EQ(rotation.GetAxis(0), Vector3P(1, 0, 0));
  // The level is named by the resolution given to AddShape, and the axis by the animated selection
  // "door", not by "p" or "q".
  EXPECT_TRUE(frame.Has("Error: level 1.000000 of model box doesn't have axis door properly defined"));
}

TEST(AnimationGeometry, MemorySwitchChoosesWherePointsComeFrom) {
  FrameLines frame;
  Rig rig;
  rig.model.AddShape(AnimatedLevel({{0, 0, 0}, {0, 0, 1}}, {{"door", {0}}, {"own", {0, 1}}}), 1);
  // "hinge" exists in this level alone, so the x coordinate of 3 shows where the point was read.
  rig.model.AddShape(AnimatedLevel({{0, 0, 0}, {3, 0, 0}}, {{"hinge", {0, 1}}}), MemoryResolution);
  Vector3P p1, p2;
  // Not in the level: the memory level answers.
  ASSERT_TRUE(GetAxisPoints(p1, p2, &rig.model, 0, false, "hinge", nullptr));
  EXPECT_EQ(p2, Vector3P(3, 0, 0));

  LODShape plain;
  plain.SetName(RString("plain"));
  plain._animationType = AnimTypeSkeletal;
  plain._skeleton = rig.skeleton;
  plain.AddShape(AnimatedLevel({{0, 0, 0}, {0, 0, 1}}, {{"door", {0}}, {"own", {0, 1}}}), 1);
  // This model has no memory level. Although memory points are asked for, the lookup falls back to
  // the level itself and finds "own" there.
  ASSERT_TRUE(GetAxisPoints(p1, p2, &plain, 0, true, "own", nullptr));
  EXPECT_EQ(p2, Vector3P(0, 0, 1));
  AnimationRotationAxisDef def("door", "", "own", "", true);
  // HasAxis is stricter than GetAxisPoints: with the memory switch on and no memory level it
  // answers no, although the points themselves could be found in the level.
  EXPECT_FALSE(def.HasAxis(&plain, 0));
  // Without the axis the bone is not bound.
  AnimationConfig config("class r { type = \"rotation\"; selection = \"ghost\"; axis = \"own\"; angle0 = 0;"
                         " angle1 = 1; };");
  Ref<AnimationType> r = Create(config, "r", &plain);
  r->InitLevel(&plain, 0);
  EXPECT_EQ(r->GetBone(0), -1);
}

TEST(AnimationGeometry, NonSkeletalModelsBindNoBone) {
  Rig rig;
  // The skeleton and a selection matching the bone "door" remain in place, so the animation type
  // alone decides that nothing is bound.
  rig.model._animationType = 1;
  rig.model.AddShape(AnimatedLevel({{0, 0, 0}}, {{"door", {0}}}), 1);
  AnimationConfig config("class h { type = \"hide\"; selection = \"door\"; };");
  Ref<AnimationType> h = Create(config, "h", &rig.model);
  h->InitLevel(&rig.model, 0);
  // Levels that were not initialised must hold -1 as well, not just level 0.
  for (int level = 0; level < MaxLODLevels; ++level) EXPECT_EQ(h->GetBone(level), -1);
}

TEST(AnimationGeometry, UnboundLevelWritesOnlyItsBone) {
  // The two versions lie on either side of a format change. Before 32 a level stores a legacy
  // selection index and the bone, 8 bytes; from 32 on it stores the bone alone, 4 bytes. Without a
  // bone no centre or axis follows.
  for (int version : {31, 32}) {
    AnimationRotation rotation;
    QOStrStream out;
    SerializeBinStream f(&out);
    f.SetVersion(version);
    rotation.SerializeBinLevel(f, 0);
    EXPECT_EQ(out.DataSize(), version < 32 ? 8u : 4u) << version;
  }
}

// ---- the holder ------------------------------------------------------------------------

TEST(AnimationHolderTest, EntriesOfBasesComeFirstAndRedefinitionsTakeTheirPlace) {
  auto file = ParseConfigText("class Base { class door { type = \"hide\"; selection = \"door\"; };"
                     "  class hatch { type = \"hide\"; selection = \"old\"; }; };"
                     "class Animations : Base { class hatch { type = \"hide\"; selection = \"hatch\"; };"
                     "  class off { type = \"disabled\"; };"
                     "  class light { type = \"hide\"; selection = \"light\"; }; };");
  LODShape model;
  // The model has no skeleton, which does not matter here: animations are loaded, ordered and
  // named whether or not they can be bound.
  model.AddShape(AnimatedLevel({{0, 0, 0}}, {}), 1);
  AnimationHolder holder;
  holder.LoadAnimations(&model, *(*file >> "Animations"));
  // The base gives door and hatch, the redefined hatch keeps position 1, and light is appended.
  // The disabled entry yields no type and takes no position.
  ASSERT_EQ(holder.Size(), 3);
  EXPECT_STREQ(holder[0]->GetName().Data(), "door");
  EXPECT_STREQ(holder[1]->GetName().Data(), "hatch");
  EXPECT_STREQ(holder[2]->GetName().Data(), "light");
  EXPECT_EQ(holder.FindByName("HATCH"), 1);
  EXPECT_EQ(holder.FindByName("off"), -1);
  EXPECT_EQ(holder.NLevels(), 1);
}

namespace {
// A rig with a level holding door, hatch and light, and the holder of
// three animations: door, a second on door, and light.
struct BoundHolder {
  // The level is added before the animations are set, so it already exists when they are bound.
  // The rotation takes its centre from the single point of "light", which is (2, 0, 0).
  BoundHolder() {
    rig.model.AddShape(AnimatedLevel({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{"door", {0}}, {"hatch", {1}}, {"light", {2}}}),
                       1);
    config = std::make_unique<AnimationConfig>(
        "class a { type = \"hide\"; selection = \"door\"; };"
        "class b { type = \"translationY\"; selection = \"door\"; };"
        "class c { type = \"rotationX\"; selection = \"light\"; axis = \"light\"; memory = 0; angle0 = 0;"
        " angle1 = 1; };");
    rig.model.SetAnimations(config->Animations());
  }
  // The model keeps the holder, so the reference is good as long as this rig lives.
  AnimationHolder &Holder() { return *rig.model.GetAnimationHolder(); }
  int Bone(const char *name) const { return rig.skeleton->FindBoneExact(RStringB(name)); }
  Rig rig;
  std::unique_ptr<AnimationConfig> config;
};
} // namespace

TEST(AnimationHolderTest, BoneListsFollowHolderOrderAndUnloadEmptiesThem) {
  BoundHolder h;
  AnimationHolder &holder = h.Holder();
  ASSERT_EQ(holder.Size(), 3);
  // The table has a row for each bone of the skeleton, including axle, which has no selection in
  // this level.
  ASSERT_EQ(holder.NBones(0), 4);
  const int door = h.Bone("door"), light = h.Bone("light");
  // The lists hold positions in the holder, in rising order: a and b both move door, so its list
  // is 0, 1.
  EXPECT_EQ(std::vector<int>(holder.BoneAnimations(0, door).begin(), holder.BoneAnimations(0, door).end()),
            (std::vector<int>{0, 1}));
  EXPECT_EQ(holder.BoneAnimations(0, light).Size(), 1);
  EXPECT_EQ(holder.BoneAnimations(0, h.Bone("hatch")).Size(), 0);

  holder.RemoveAnimation(1);
  // Removing b moves c from position 2 to 1, and the bone lists must be renumbered with it or they
  // would point past the end.
  EXPECT_EQ(holder.BoneAnimations(0, light)[0], 1);
  EXPECT_STREQ(holder[1]->GetName().Data(), "c");

  // Closing a level empties its bone lists, but the types keep their own bone and centre for that
  // level.
  holder.DeinitLevel(&h.rig.model, 0);
  EXPECT_EQ(holder.NBones(0), 0);
  EXPECT_EQ(holder[1]->GetBone(0), light);
  EXPECT_EQ(holder[1]->GetCenter(0), Vector3P(2, 0, 0));
}

TEST(AnimationHolderTest, DropUnboundAnimationsKeepsIndicesConsistent) {
  BoundHolder h;
  // "nothing" is neither a bone of the rig nor a selection of the level, so ghost stays unbound on
  // the one level there is and can be dropped.
  AnimationConfig extra("class ghost { type = \"hide\"; selection = \"nothing\"; };"
                        "class tail { type = \"hide\"; selection = \"light\"; };");
  AnimationHolder &holder = h.Holder();
  // Re-register so that the extra types are bound as well.
  h.rig.model.RemoveLoadHandler(&holder);
  holder.Add(CreateAnimationType(extra.Class("ghost"), &h.rig.model));
  holder.Add(CreateAnimationType(extra.Class("tail"), &h.rig.model));
  h.rig.model.AddLoadHandler(&holder);
  ASSERT_EQ(holder.Size(), 5);
  const int light = h.Bone("light");
  EXPECT_EQ(holder.BoneAnimations(0, light).Size(), 2);
  h.rig.model.DropUnboundAnimations();
  ASSERT_EQ(holder.Size(), 4);
  EXPECT_STREQ(holder[3]->GetName().Data(), "tail");
  // Before the drop the list was 2, 4. Once ghost leaves position 3, tail moves down into it and
  // the list must read 2, 3.
  EXPECT_EQ(std::vector<int>(holder.BoneAnimations(0, light).begin(), holder.BoneAnimations(0, light).end()),
            (std::vector<int>{2, 3}));
}

// ---- binary transfer -------------------------------------------------------------------

namespace {
// The shared part comes first and the levels follow in rising order; Load has to read in the same
// order and with the same version. With nLevels at 0 the result ends after the shared part.
std::string Save(AnimationHolder &holder, int nLevels) {
  QOStrStream out;
  SerializeBinStream f(&out);
  f.SetVersion(48);
  holder.SerializeBin(f);
  for (int level = 0; level < nLevels; ++level) holder.SerializeBinLevel(f, level);
  // The size is passed on because the binary data may contain zero bytes, which would otherwise
  // end the string early.
  return std::string(out.Data(), out.DataSize());
}
LSError Load(AnimationHolder &holder, const std::string &bytes, int nLevels) {
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  SerializeBinStream f(&in);
  f.SetVersion(48);
  holder.SerializeBin(f);
  // Reading stops at the first error, because after a failed part the position in the data no
  // longer matches the next level.
  for (int level = 0; level < nLevels && f.GetError() == LSOK; ++level) holder.SerializeBinLevel(f, level);
  return f.GetError();
}
// Overwrites four bytes in place. memcpy is used because the position need not be aligned for an
// int; at + 4 must not exceed the size.
void PutInt(std::string &bytes, size_t at, int32_t value) { std::memcpy(&bytes[at], &value, 4); }
} // namespace

TEST(AnimationHolderTest, BinaryTransferRoundTripsEveryLevel) {
  BoundHolder h;
  const std::string bytes = Save(h.Holder(), 1);
  // The copy is not given a model, so its bones, centres and axes can come only from the bytes.
  AnimationHolder copy;
  ASSERT_EQ(Load(copy, bytes, 1), LSOK);
  ASSERT_EQ(copy.Size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(copy[i]->GetAnimType(), h.Holder()[i]->GetAnimType());
    EXPECT_EQ(copy[i]->GetName(), h.Holder()[i]->GetName());
    EXPECT_EQ(copy[i]->GetBone(0), h.Holder()[i]->GetBone(0));
  }
  auto &rotation = static_cast<AnimationRotationType &>(*copy[2]).GetAnimation();
  EXPECT_EQ(rotation.GetCenter(0), Vector3P(2, 0, 0));
  EXPECT_EQ(rotation.GetAxis(0), Vector3P(1, 0, 0));
  EXPECT_EQ(copy.NBones(0), 4);
  // Bone 0 is door, which both a and b move.
  EXPECT_EQ(copy.BoneAnimations(0, 0).Size(), 2);
  // Saving the copy must give the same bytes again, which also covers the fields not compared one
  // by one above.
  EXPECT_EQ(Save(copy, 1), bytes);
}

TEST(AnimationHolderTest, BinaryTransferRejectsCountsAndIndicesBeyondTheData) {
  FrameLines frame;
  BoundHolder h;
  const std::string good = Save(h.Holder(), 0);
  // The bone table follows the types: level count, then bone 0's list.
  AnimationHolder probe;
  // Writing the types alone measures their size, and that size is the offset at which the bone
  // table begins. It follows the types if their stored form changes length.
  const size_t typesEnd = [&] {
    QOStrStream out;
    SerializeBinStream f(&out);
    RefArray<AnimationType> types;
    for (int i = 0; i < h.Holder().Size(); ++i) types.Add(Ref<AnimationType>(h.Holder()[i]));
    SerializeAnimationTypes(f, types);
    return size_t(out.DataSize());
  }();
  // Counting from the start of the table, the level count is at 0, the bone count at 4, the length
  // of bone 0's list at 8 and its first entry at 12. The holder has three animations, so 3 is the
  // smallest index that is too large. At the front of the data, the type count is at 0 and the
  // first type id at 4.
  struct Case {
    const char *what;
    size_t at;
    int32_t value;
  } cases[] = {
      {"level count above 32", typesEnd, 33},
      {"bone count beyond the data", typesEnd + 4, 1 << 28},
      {"list length beyond the data", typesEnd + 8, 1 << 28},
      {"index not below the animation count", typesEnd + 12, 3},
      {"negative index", typesEnd + 12, -1},
      {"unknown type id", 4, 10},
      {"type count beyond the data", 0, 1 << 29},
  };
  for (const Case &c : cases) {
    // Each case starts from the good bytes again, so exactly one value is wrong at a time.
    std::string bytes = good;
    PutInt(bytes, c.at, c.value);
    AnimationHolder copy;
    EXPECT_EQ(Load(copy, bytes, 0), LSUnsupportedFormat) << c.what;
  }
  // The collector spans the whole loop, so the message from the type id case is still there to be
  // found.
  EXPECT_TRUE(frame.Has("Unknown animation type 10"));
}

TEST(AnimationHolderTest, OldVersionsCarryTheLegacySelectionIndex) {
  FrameLines frame;
  std::string bytes;
  // In the old layout the selection index comes first and the bone second. Here -1 and 5 stand for
  // no selection and bone 5, which loads without a report.
  for (int32_t v : {-1, 5}) bytes.append(reinterpret_cast<const char *>(&v), 4);
  Animation animation;
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  SerializeBinStream f(&in);
  f.SetVersion(31);
  animation.SerializeBinLevel(f, 0);
  EXPECT_EQ(animation.GetBone(0), 5);
  EXPECT_TRUE(frame.lines.empty());
  std::string unbound;
  // The opposite case: a selection index of 3 but no bone. An old record with a selection must
  // also have a bone, so the loader reports it.
  for (int32_t v : {3, -1}) unbound.append(reinterpret_cast<const char *>(&v), 4);
  QIStrStream in2(unbound.data(), uint32_t(unbound.size()));
  SerializeBinStream g(&in2);
  g.SetVersion(31);
  // Read into level 1, so the bone loaded for level 0 is not involved.
  animation.SerializeBinLevel(g, 1);
  EXPECT_TRUE(frame.Has("Assertion failed '((_bone[level])>=0) || selection<0'"));
}
