// Skeletons from configuration and embedded definitions, the compressed bone
// transform, and the raw and converted animation files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/rtmWriter.hpp"
#include "tests/support/tempDir.hpp"

using testsupport::DebugCapture;
using testsupport::RtmAt;
using testsupport::RtmFile;
using testsupport::RtmPhase;

namespace {

// A configuration whose "CfgSkeletons" holds the given classes.
struct SkeletonConfig {
  // The class text is pasted between the braces unchanged, so it has to bring its own closing
  // semicolons. The name "model.cfg" handed to the parser is the root of the paths in the expected
  // log lines, such as model.cfg/CfgSkeletons/Self/. A parse error is reported with EXPECT because
  // googletest does not allow fatal assertions in a constructor.
  explicit SkeletonConfig(const std::string &classes) {
    const std::string text = "class CfgSkeletons {" + classes + "};";
    EXPECT_EQ(file.ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
  }
  const ParamEntry *Skeletons() const { return (file >> "CfgSkeletons").GetPointer(); }
  ParamFile file;
};

// The names come in index order, so comparing them with a list checks the sorting of the bones as
// well as which ones were kept.
std::vector<std::string> BoneNames(const SkeletonSource &source) {
  std::vector<std::string> names;
  for (int i = 0; i < source.NBones(); ++i) names.emplace_back(source.GetBone(i).name.Data());
  return names;
}

// "b" and the number: the names of generated bones.
std::string NumberedBone(int i) {
  std::string name(1, 'b');
  name.append(std::to_string(i));
  return name;
}

// The bone pairs of n generated root bones, as a configuration array body.
std::string RootBonePairs(int n) {
  // An empty parent string marks a root bone. For n = 2 the result is "b0", "", "b1", "" with no
  // comma at the end.
  std::string list;
  for (int i = 0; i < n; ++i) {
    if (i) list.append(", ");
    list.append("\"").append(NumberedBone(i)).append("\", \"\"");
  }
  return list;
}

// The search resumes one character after each hit, so overlapping occurrences count separately.
size_t Count(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

} // namespace

// ---- codec ------------------------------------------------------------------

TEST(Float16Test, EncodesTheRangeAndSaturatesWithAnError) {
  DebugCapture log;
  EXPECT_EQ(Float16::Decode(Float16::Encode(1.0f)), 1.0f);
  EXPECT_EQ(Float16::Decode(Float16::Encode(-0.5f)), -0.5f);
  // Exponent 31 is an ordinary exponent: 70000 keeps its leading 11 bits.
  EXPECT_NEAR(Float16::Decode(Float16::Encode(70000.0f)), 70000.0f, 64.0f);
  // Values too small to encode become plain zero, and the negative one loses its sign bit too,
  // giving 0 and not 0x8000. Neither is an overflow, which the log check confirms before the
  // saturating calls are made.
  EXPECT_EQ(Float16::Encode(1e-6f), 0);
  EXPECT_EQ(Float16::Encode(-1e-6f), 0);
  EXPECT_FALSE(log.Has("Overflow"));
  // Beyond the range the result is the largest magnitude, with the sign kept in the top bit.
  // Exponent 31 with all ten mantissa bits set is 65536 * (1 + 1023/1024) = 131008, the value
  // 0x7fff decodes to.
  EXPECT_EQ(Float16::Encode(200000.0f), 0x7fff);
  EXPECT_EQ(Float16::Encode(-200000.0f), 0xffff);
  EXPECT_NEAR(Float16::Decode(0x7fff), 131008.0f, 1.0f);
  // One line for each of the two saturated values. The two halves of the line are counted apart,
  // so the text between the parentheses stays unchecked.
  EXPECT_EQ(Count(log.Text(), "El/Math/mathStore("), 2u);
  EXPECT_EQ(Count(log.Text(), ") : Overflow"), 2u);
}

TEST(BoneTransformTest, IdentityAndScaledRotationsRoundTrip) {
  Matrix4P identity;
  identity.SetIdentity();
  BoneTransformCompressed c;
  c.Encode(identity);
  EXPECT_TRUE(c.IsIdentity());

  // Both branches of the quaternion extraction: positive trace, and a half
  // turn (trace -1) about each axis.
  struct Case {
    int axis;
    float angle, scale;
  } cases[] = {{1, 0.7f, 2.0f}, {0, 3.14159265f, 1.0f}, {1, 3.14159265f, 0.5f}, {2, 3.0f, 1.5f}};
  for (const Case &k : cases) {
    Matrix4P m;
    if (k.axis == 0) m.SetRotationX(k.angle);
    if (k.axis == 1) m.SetRotationY(k.angle);
    if (k.axis == 2) m.SetRotationZ(k.angle);
    m.Orientation() *= k.scale;
    m.SetPosition(Vector3P(1.5f, -2.25f, 3.0f));
    c.Encode(m);
    // A component of 1.0 is stored as 16384, and the scale travels in the squared length of the
    // quaternion. For scale 2.0 the length is sqrt(2) * 16384, about 23170, which still fits a
    // signed 16-bit value; its square divided by 16384 * 16384 gives back 2.0.
    double len2 = 0;
    for (int16_t q : c.quaternion) len2 += double(q) * q;
    EXPECT_NEAR(len2 / (16384.0 * 16384.0), k.scale, 0.002) << k.axis << " " << k.angle;
    const Matrix4P d = c.Decode();
    // The fourth column is the position, so these twelve values cover rotation, scale and
    // translation. The tolerance allows for 16-bit rounding.
    for (int r = 0; r < 3; ++r)
      for (int col = 0; col < 4; ++col) EXPECT_NEAR(d.Get(r, col), m.Get(r, col), 0.003) << r << col;
  }
}

// ---- skeletons ----------------------------------------------------------------------

TEST(SkeletonSourceTest, ConfigurationFaultsAreLoggedAndConstructionGoesOn) {
  // Bones come as pairs of name and parent. A base class is read before the class's own bones, so
  // C1, which inherits C2 and through it C3, lists c3, c2, c1.
  SkeletonConfig cfg(
      "class Self { skeletonInherit = \"Self\"; isDiscrete = 0; skeletonBones[] = {\"a\", \"\"}; };"
      "class C1 { skeletonInherit = \"C2\"; isDiscrete = 0; skeletonBones[] = {\"c1\", \"\"}; };"
      "class C2 { skeletonInherit = \"C3\"; isDiscrete = 0; skeletonBones[] = {\"c2\", \"\"}; };"
      "class C3 { skeletonInherit = \"C1\"; isDiscrete = 0; skeletonBones[] = {\"c3\", \"\"}; };"
      "class Odd { skeletonInherit = \"\"; isDiscrete = 1; skeletonBones[] = {\"a\", \"\", \"b\", \"a\", \"c\"}; };"
      "class Upper { skeletonInherit = \"\"; isDiscrete = 0; skeletonBones[] = {\"Pelvis\", \"\", \"SPINE\", \"pelvis\"}; };"
      "class ChildFirst { skeletonInherit = \"\"; isDiscrete = 0;"
      "  skeletonBones[] = {\"hand\", \"arm\", \"arm\", \"root\", \"root\", \"\", \"x\", \"y\", \"y\", \"x\"}; };"
      "class BadParent { skeletonInherit = \"\"; isDiscrete = 0; skeletonBones[] = {\"a\", \"ghost\"}; };");
  // The expected bones are in final order, and a null line means that no particular message is
  // looked for. Odd has five strings, so the last one, "c", has no parent beside it and is left
  // out. Upper shows names folded to lower case. In ChildFirst x and y are each other's parent, so
  // no path from a root reaches them and they are dropped, while hand, arm, root are reordered to
  // root, arm, hand.
  struct Case {
    const char *name;
    std::vector<std::string> bones;
    const char *line;
  } cases[] = {
      {"Self", {}, "Error: Infinite inheritance recursion in model.cfg/CfgSkeletons/Self/"},
      // The cycle is met again at C1: its bones and those of C2 and C3 are read once.
      {"C1", {"c3", "c2", "c1"}, "Error: Infinite inheritance recursion in model.cfg/CfgSkeletons/C1/"},
      {"Odd", {"a", "b"}, "Error: Bad entry count in model.cfg/CfgSkeletons/Odd/ skeleton"},
      {"Upper", {"pelvis", "spine"}, nullptr},
      {"ChildFirst", {"root", "arm", "hand"}, "Skeleton ChildFirst contains bones unaccessible by hierarchy chain"},
      {"BadParent", {"a"}, "BadParent: Invalid parent bone 'ghost' for 'a'"},
  };
  for (const Case &k : cases) {
    // A capture per case keeps the messages of one class from satisfying the check of another.
    DebugCapture log;
    SkeletonSource source(cfg.Skeletons(), k.name);
    EXPECT_EQ(BoneNames(source), k.bones) << k.name;
    if (k.line) {
      EXPECT_TRUE(log.Has(k.line)) << k.name << "\n" << log.Text();
    }
    // The class is in the entry passed in, so the fallback to the global configuration must not
    // have been used.
    EXPECT_FALSE(log.Has("Obsolete")) << k.name;
  }
  SkeletonSource childFirst(cfg.Skeletons(), "ChildFirst");
  // A parent's index is below those of its children, so one forward pass over the bones meets
  // parents first. For bone 0 this also demands a negative parent index.
  for (int i = 0; i < childFirst.NBones(); ++i) EXPECT_LT(childFirst.GetParent(i), i);
  // Entry 0 is the number of root bones, and the entries after it are the child counts of the
  // bones: one root, then 1 for root, 1 for arm and 0 for hand. The size is the bone count plus
  // one.
  EXPECT_EQ(childFirst.GetTree(), (std::vector<uint8_t>{1, 1, 1, 0}));
}

TEST(SkeletonSourceTest, DollarNamesWaitForEmbeddedDataAndOthersFallBackToTheGlobalClass) {
  // Pars() is global state, so it is emptied here and again at the end; otherwise class Old would
  // stay visible to tests that run later in the same process.
  Pars().Clear();
  const char *global = "class CfgSkeletons { class Old { skeletonInherit = \"\"; isDiscrete = 0; "
                       "skeletonBones[] = {\"b\", \"\"}; }; };";
  ASSERT_EQ(Pars().ParseText(global, strlen(global)), LSOK);
  DebugCapture log;
  // With a null entry the name decides: the dollar sign leaves the source empty and silent, while
  // a plain name is looked up in Pars() and reported as obsolete.
  SkeletonSource dollar(nullptr, "$embedded");
  EXPECT_EQ(dollar.NBones(), 0);
  EXPECT_FALSE(log.Has("Obsolete"));
  SkeletonSource old(nullptr, "Old");
  EXPECT_EQ(BoneNames(old), std::vector<std::string>{"b"});
  EXPECT_TRUE(log.Has("Obsolete CfgSkeletons for Old, move to model.cfg"));
  Pars().Clear();
}

TEST(SkeletonSourceTest, NodeChildrenBeyondTheByteAreDroppedFromConfiguration) {
  // All 300 bones hang from the top node of the tree, whose child count is one byte. 255 of them
  // fit, and the other 45 are dropped with the message that is also used for cycles. The tree then
  // has 1 + 255 = 256 entries.
  const std::string bones = RootBonePairs(300);
  SkeletonConfig cfg("class Wide { skeletonInherit = \"\"; isDiscrete = 0; skeletonBones[] = {" + bones + "}; };");
  DebugCapture log;
  SkeletonSource wide(cfg.Skeletons(), "Wide");
  EXPECT_EQ(wide.NBones(), 255);
  EXPECT_EQ(wide.GetTree()[0], 255);
  EXPECT_EQ(wide.GetTree().size(), 256u);
  EXPECT_TRUE(log.Has("Skeleton Wide contains bones unaccessible by hierarchy chain (cycles?)"));
}

TEST(SkeletonTest, FindBoneIgnoresCaseAndReportsMissingBonesWithTheStack) {
  SkeletonConfig cfg("class Man { skeletonInherit = \"\"; isDiscrete = 0; skeletonBones[] = {\"Pelvis\", \"\"}; };");
  Skeleton skeleton("Man", cfg.Skeletons());
  // The stored name is the lower-case "pelvis". FindBone accepts another case, while the exact
  // lookup is given the stored spelling.
  EXPECT_EQ(skeleton.FindBone("PELVIS"), 0);
  EXPECT_EQ(skeleton.FindBoneExact("pelvis"), 0);
  DebugCapture log;
  // Both items stay on the report stack until the end of the test. The message prints them
  // outermost first, so the order of declaration matters.
  ReportStackItem outer("model.p3d"), inner("anim.rtm");
  EXPECT_EQ(skeleton.FindBone("tail"), -1);
  EXPECT_TRUE(log.Has("ReportStack: model.p3d///anim.rtm"));
  EXPECT_TRUE(log.Has("Error: Bone tail doesn't exist in some skeleton "));
  log.Clear();
  // With reporting off the result is still -1, but the stack line goes as well as the error line:
  // the log has to be completely empty.
  skeleton.SetReportMissingBones(false);
  EXPECT_EQ(skeleton.FindBone("tail"), -1);
  EXPECT_EQ(log.Text(), "");
}

TEST(SkeletonTest, CollisionPatternsAreReadOnce) {
  ParamFile cfg;
  const char *text = "collisionVertexPattern[] = {\"a*\", \"b*\"}; collisionGeomCompPattern[] = {1, 3};";
  ASSERT_EQ(cfg.ParseText(text, strlen(text)), LSOK);
  Skeleton skeleton;
  skeleton.LoadCollisionPatterns(cfg);
  EXPECT_EQ(skeleton.GetCollisionVertexPatterns().size(), 2u);
  EXPECT_EQ(skeleton.GetCollisionComponentPatterns(), (std::vector<int>{1, 3}));
  ParamFile other;
  const char *text2 = "collisionVertexPattern[] = {\"c\"}; collisionGeomCompPattern[] = {7};";
  ASSERT_EQ(other.ParseText(text2, strlen(text2)), LSOK);
  // The second call must neither replace nor extend the patterns. Replacing would give {7} and
  // appending {1, 3, 7}.
  skeleton.LoadCollisionPatterns(other);
  EXPECT_EQ(skeleton.GetCollisionComponentPatterns(), (std::vector<int>{1, 3}));
}

namespace {
// An embedded definition as the binary model stores it.
std::string EmbeddedRecord(int version, const std::vector<std::pair<std::string, std::string>> &bones,
                           bool discrete = false) {
  // The layout is a discrete byte from version 23 on, a 32-bit bone count, zero-terminated pairs
  // of name and parent, and from version 41 on the name of the pivots model. The three-bone record
  // of version 48 used below takes 1 + 4 + 6 + 9 + 9 + 7 = 36 bytes.
  std::string out;
  if (version > 22) out += char(discrete ? 1 : 0);
  testsupport::PutI32(out, int32_t(bones.size()));
  for (const auto &[bone, parent] : bones) {
    out += bone + '\0';
    out += parent + '\0';
  }
  // The std::string is needed here: adding '\0' to a bare literal is pointer arithmetic by zero
  // and would lose the terminator.
  if (version > 40) out += std::string("pivots") + '\0';
  return out;
}
} // namespace

TEST(SkeletonSourceTest, EmbeddedDefinitionsRoundTripAndCompare) {
  const std::string v48 = EmbeddedRecord(48, {{"root", ""}, {"arm", "root"}, {"hand", "arm"}}, true);
  QIStrStream in(v48.data(), uint32_t(v48.size()));
  SerializeBinStream load(&in);
  // The record carries no version of its own, so the stream must be told before the source reads
  // from it. The version decides whether the discrete byte and the pivots name are expected.
  load.SetVersion(48);
  SkeletonSource source("$model_a", load);
  ASSERT_EQ(load.GetError(), LSOK);
  EXPECT_EQ(BoneNames(source), (std::vector<std::string>{"root", "arm", "hand"}));
  EXPECT_TRUE(source.IsDiscrete());
  EXPECT_STREQ(source.GetPivotsModel().Data(), "pivots");
  QOStrStream out;
  SerializeBinStream save(&out);
  save.SetVersion(48);
  source.SerializeBin(save);
  // The size is passed explicitly because the record contains zero bytes. Equality shows that
  // saving writes the same fields in the same order as loading reads them.
  EXPECT_EQ(std::string(out.Data(), out.DataSize()), v48);

  const std::string v22 = EmbeddedRecord(22, {{"a", ""}});
  QIStrStream in22(v22.data(), uint32_t(v22.size()));
  SerializeBinStream load22(&in22);
  load22.SetVersion(22);
  SkeletonSource old("$old", load22);
  // A version 22 record has no discrete byte, and a skeleton this old counts as discrete.
  // Expecting the byte anyway would shift the reading of the bone count by one.
  EXPECT_TRUE(old.IsDiscrete());
  EXPECT_EQ(BoneNames(old), std::vector<std::string>{"a"});

  // The bank keeps the first definition and counts the differences of a second.
  {
    QIStrStream first(v48.data(), uint32_t(v48.size()));
    SerializeBinStream f1(&first);
    f1.SetVersion(48);
    Ref<SkeletonSource> banked = GetEmbeddedSkeletonSource("$shared", f1);
    // The one change is the parent of hand, root instead of arm, hence diff=1. The same object
    // comes back and its bone 2 keeps the parent arm: the second record is compared but not taken
    // over.
    const std::string changed = EmbeddedRecord(48, {{"root", ""}, {"arm", "root"}, {"hand", "root"}}, true);
    QIStrStream second(changed.data(), uint32_t(changed.size()));
    SerializeBinStream f2(&second);
    f2.SetVersion(48);
    DebugCapture log;
    Ref<SkeletonSource> again = GetEmbeddedSkeletonSource("$shared", f2);
    EXPECT_EQ(again.GetRef(), banked.GetRef());
    EXPECT_TRUE(log.Has("Embedded skeleton $shared different in different p3d files, diff=1"));
    EXPECT_STREQ(again->GetBone(2).parent.Data(), "arm");
  }

  // A node with more children than its byte holds is a broken model.
  std::vector<std::pair<std::string, std::string>> wide;
  // 256 root bones are one more than the byte can count. A configuration drops the surplus with a
  // message, but here the load fails. The error is left in the stream, where the caller has to
  // look for it, as a constructor returns no result.
  for (int i = 0; i < 256; ++i) wide.emplace_back(NumberedBone(i), "");
  const std::string wideRecord = EmbeddedRecord(48, wide);
  QIStrStream wideIn(wideRecord.data(), uint32_t(wideRecord.size()));
  SerializeBinStream wideLoad(&wideIn);
  wideLoad.SetVersion(48);
  SkeletonSource broken("$wide", wideLoad);
  EXPECT_EQ(wideLoad.GetError(), LSUnsupportedFormat);
}

// ---- animation files ----------------------------------------------------------------------

namespace {

// Each test gets its own temporary directory and the skeleton Man. A test may put another skeleton
// in place before it calls Load.
class AnimationFiles : public ::testing::Test {
protected:
  void SetUp() override {
    // The bone head appears in none of the files Raw makes, so a loaded animation has two bones
    // where the skeleton has three.
    _cfg = std::make_unique<SkeletonConfig>(
        "class Man { skeletonInherit = \"\"; isDiscrete = 0;"
        "  skeletonBones[] = {\"pelvis\", \"\", \"spine\", \"pelvis\", \"head\", \"spine\"}; };");
    _skeleton = new Skeleton("Man", _cfg->Skeletons());
  }
  // A raw file of phases at times i/n, bones pelvis and spine moved along z.
  RtmFile Raw(int phases, bool old = false) {
    RtmFile file;
    file.old = old;
    file.step[0] = 0.5f;
    file.step[2] = 2.0f;
    // Pelvis has a capital here but not in the phases or the skeleton, so loading has to match
    // names without regard to case.
    file.boneNames = {"Pelvis", "spine"};
    for (int i = 0; i < phases; ++i) {
      RtmPhase phase;
      // The times stop short of 1.0: four phases give 0, 0.25, 0.5 and 0.75. The z position is the
      // phase number, so it tells the phases apart.
      phase.time = float(i) / float(phases);
      phase.bones = {RtmAt("pelvis", 0, 1, float(i)), RtmAt("spine", 0, 2, float(i))};
      file.phases.push_back(phase);
    }
    return file;
  }
  Ref<AnimationRT> Load(const std::string &bytes, bool reversed = false, const char *name = "a.rtm") {
    // Loading again under the same name overwrites the file. An animation of four or more phases
    // gets the rest of them from its file later, so a test that locks one after loading another
    // must give them different names.
    const std::string path = _dir.Write(name, bytes);
    AnimationRTName n;
    n.name = path.c_str();
    n.skeleton = _skeleton;
    n.reversed = reversed;
    return new AnimationRT(n);
  }
  testsupport::TempDir _dir;
  std::unique_ptr<SkeletonConfig> _cfg;
  Ref<Skeleton> _skeleton;
};

} // namespace

TEST_F(AnimationFiles, RawFilesReadWholeOrFirstPhaseFirst) {
  DebugCapture log;
  // The 0.5 that Raw sets for the x step reads back as 0 from the old format, while z is kept. All
  // five phases are there at once, although a file in the newer format with that many starts with
  // the first phase alone.
  Ref<AnimationRT> old = Load(testsupport::WriteRtm(Raw(5, true)));
  EXPECT_EQ(old->GetStep(), Vector3P(0, 0, 2.0f));
  EXPECT_EQ(Count(log.Text(), "Old format used in animation"), 1u);
  EXPECT_EQ(old->GetLoadedPhaseCount(), 5);

  // Three phases are still read whole at construction, and the animation then counts as preloaded
  // once.
  Ref<AnimationRT> three = Load(testsupport::WriteRtm(Raw(3)));
  EXPECT_EQ(three->GetStep(), Vector3P(0.5f, 0, 2.0f));
  EXPECT_EQ(three->GetLoadedPhaseCount(), 3);
  EXPECT_EQ(three->GetPreloadCount(), 1);

  // With four phases, construction reads the first phase and its time, though GetPhaseCount
  // already gives the full number.
  Ref<AnimationRT> four = Load(testsupport::WriteRtm(Raw(4)));
  EXPECT_EQ(four->GetPhaseCount(), 4);
  EXPECT_EQ(four->GetLoadedPhaseCount(), 1);
  EXPECT_EQ(four->GetTimes().size(), 1u);
  four->LockData();
  ASSERT_EQ(four->GetLoadedPhaseCount(), 4);
  EXPECT_EQ(four->GetTimes(), (std::vector<float>{0, 0.25f, 0.5f, 0.75f}));
  // Relative to the parent: spine is 1 above pelvis in every phase.
  const Matrix4P spine = four->GetPhase(3)[1].Decode();
  EXPECT_NEAR(spine.Position()[1], 1.0f, 1e-3);
  EXPECT_NEAR(spine.Position()[2], 0.0f, 1e-3);
  // Two locks (the user's and the cache's), one unlock: the data stays.
  EXPECT_EQ(four->GetLockCount(), 2);
  four->UnlockData();
  EXPECT_EQ(four->GetLoadedPhaseCount(), 4);
  // The cache's lock is the last: leaving the cache frees the phases.
  GAnimationRTCache().Remove(four);
  EXPECT_EQ(four->GetLoadedPhaseCount(), 1);
  EXPECT_EQ(four->GetTimes().size(), 1u);
  EXPECT_EQ(log.Text().find("Broken"), std::string::npos);
}

TEST_F(AnimationFiles, PreloadKeepsLongAnimationsWholeAndIgnoresShortOnes) {
  Ref<AnimationRT> three = Load(testsupport::WriteRtm(Raw(3)), false, "three.rtm");
  three->AddPreload();
  EXPECT_EQ(three->GetLockCount(), 1); // read whole already; nothing added
  Ref<AnimationRT> five = Load(testsupport::WriteRtm(Raw(5)), false, "five.rtm");
  // AddPreload brings in all five phases and holds them. The count is back at 1 after both the
  // preload and the cache have let go.
  five->AddPreload();
  EXPECT_EQ(five->GetLoadedPhaseCount(), 5);
  EXPECT_EQ(five->GetPreloadCount(), 1);
  five->ReleasePreload();
  GAnimationRTCache().Remove(five);
  EXPECT_EQ(five->GetLoadedPhaseCount(), 1);
}

TEST_F(AnimationFiles, NamesReversalAndMissingFiles) {
  RtmFile file = Raw(1);
  // The second bone is not in the skeleton, so it is left out and NBones is 1. Reporting of
  // missing bones is switched off below because such a name is expected here.
  file.boneNames = {"pelvisXXXXXXXXXXXXXXXXXXXXXXXXXXXX", "unknown"};
  file.phases[0].bones = {RtmAt("pelvisXXXXXXXXXXXXXXXXXXXXXXXXXXXX", 1, 2, 3), RtmAt("unknown", 0, 0, 0)};
  // A 32-byte field with no terminator reads as its first 31 characters.
  _cfg = std::make_unique<SkeletonConfig>("class Long { skeletonInherit = \"\"; isDiscrete = 0; "
                                          "skeletonBones[] = {\"pelvisxxxxxxxxxxxxxxxxxxxxxxxxx\", \"\"}; };");
  _skeleton = new Skeleton("Long", _cfg->Skeletons());
  _skeleton->SetReportMissingBones(false);
  Ref<AnimationRT> reversed = Load(testsupport::WriteRtm(file), true);
  ASSERT_EQ(reversed->NBones(), 1);
  // Reversal is a half turn about the vertical axis: x and z change sign and y stays, so (1, 2, 3)
  // becomes (-1, 2, -3).
  const Vector3P p = reversed->GetPhase(0)[0].Decode().Position();
  EXPECT_EQ(p, Vector3P(-1, 2, -3));

  DebugCapture log;
  // A missing file still yields an animation with content: one phase holding an identity transform
  // for the single bone of the skeleton. A file with a bad format ends with a phase count of 0
  // instead, as the next test shows.
  AnimationRTName missing;
  missing.name = (_dir / "none.rtm").c_str();
  missing.skeleton = _skeleton;
  Ref<AnimationRT> none = new AnimationRT(missing);
  EXPECT_TRUE(log.Has("Animation " + (_dir / "none.rtm") + " not found or empty"));
  EXPECT_EQ(none->GetPhaseCount(), 1);
  ASSERT_EQ(none->GetPhase(0).size(), 1u);
  EXPECT_TRUE(none->GetPhase(0)[0].IsIdentity());
}

TEST_F(AnimationFiles, BadRawCountsFailLikeAnUnknownMagic) {
  struct Case {
    const char *what;
    RtmFile file;
  };
  // Each file but the first is a sound two-phase file with one count overwritten, so a rejection
  // can be put down to that count. The first case has no bone names, which makes the loop write
  // plain text instead.
  std::vector<Case> cases;
  cases.push_back({"text file", {}});
  RtmFile negativePhases = Raw(2);
  negativePhases.overridePhaseCount = true;
  negativePhases.phaseCountOverride = -1;
  cases.push_back({"negative phase count", negativePhases});
  RtmFile negativeBones = Raw(2);
  negativeBones.overrideBoneCount = true;
  negativeBones.boneCountOverride = -5;
  cases.push_back({"negative bone count", negativeBones});
  RtmFile hugeBones = Raw(2);
  hugeBones.overrideBoneCount = true;
  // Times a 32-byte name this is about 64 GiB, more than a 32-bit product can hold, so a bounds
  // check in 32-bit arithmetic could wrap and let it through.
  hugeBones.boneCountOverride = 0x7fffffff;
  cases.push_back({"names beyond the file", hugeBones});
  RtmFile hugePhases = Raw(2);
  hugePhases.overridePhaseCount = true;
  hugePhases.phaseCountOverride = 0x10000000;
  cases.push_back({"phases beyond the file", hugePhases});
  for (const Case &k : cases) {
    DebugCapture log;
    const std::string bytes = k.file.boneNames.empty() ? std::string("plain text, no animation") : WriteRtm(k.file);
    Ref<AnimationRT> anim = Load(bytes);
    EXPECT_EQ(anim->GetPhaseCount(), 0) << k.what;
    EXPECT_TRUE(log.Has("Bad animation file format in file '")) << k.what;
  }
  // A file merely cut short reads with one line per phase it cannot read.
  const std::string whole = testsupport::WriteRtm(Raw(3));
  DebugCapture log;
  // Cutting 200 bytes off the end leaves the header intact, so the phase count of 3 is accepted
  // and kept.
  Ref<AnimationRT> cut = Load(whole.substr(0, whole.size() - 200));
  EXPECT_EQ(cut->GetPhaseCount(), 3);
  EXPECT_GE(Count(log.Text(), "Broken animation file"), 1u);
}

TEST_F(AnimationFiles, ConvertedFilesRoundTripAndRejectBadCounts) {
  Ref<AnimationRT> raw = Load(testsupport::WriteRtm(Raw(6)), true);
  const std::string out = _dir / "out.rtm";
  // raw is not locked at this point, so just its first phase is in memory, yet the saved file has
  // to hold all six.
  ASSERT_TRUE(raw->SaveBinaryFile(_skeleton, out.c_str()));
  const std::string bytes = testsupport::TempDir::Read(out);
  ASSERT_GT(bytes.size(), 29u);
  // Four letters of magic, the version as a little-endian 32-bit 3, then the reversed flag. The
  // length 9 is given because the literal contains zero bytes.
  EXPECT_EQ(bytes.substr(0, 9), std::string("BMTR\x03\0\0\0\x01", 9));
  EXPECT_EQ(bytes[25], 0); // four or more phases were not all read with the file

  // The name differs from a.rtm because raw is locked after this and still needs its own file. The
  // reversed flag comes from the file and not from the argument false, and the transforms are not
  // turned a second time: the comparison below is bit for bit.
  Ref<AnimationRT> back = Load(bytes, false, "back.rtm");
  back->LockData();
  raw->LockData();
  EXPECT_EQ(back->GetVersion(), 3);
  EXPECT_EQ(back->GetPhaseCount(), 6);
  EXPECT_EQ(back->GetTimes(), raw->GetTimes());
  EXPECT_EQ(back->GetStep(), raw->GetStep());
  EXPECT_TRUE(back->IsReversed());
  ASSERT_EQ(back->NBones(), 2);
  EXPECT_STREQ(back->GetBone(0).Data(), "pelvis");
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(0, std::memcmp(back->GetPhase(i).data(), raw->GetPhase(i).data(), 2 * sizeof(BoneTransformCompressed)));

  // A phase with more transforms than bone names is a broken file.
  std::string tooMany = bytes;
  // Counting from the end avoids depending on the size of the header. Each phase is a 4-byte count
  // and two 14-byte transforms, 32 bytes, so six phases take 192. Overwriting the lowest byte
  // turns the first count from 2 into 3.
  const size_t firstPhase = tooMany.size() - 6 * (4 + 2 * sizeof(BoneTransformCompressed));
  tooMany[firstPhase] = 3;
  QIStrStream in(tooMany.data(), uint32_t(tooMany.size()));
  AnimationRT probe{AnimationRTName()};
  EXPECT_FALSE(probe.LoadBinary(_skeleton, in));
  // Counts beyond the file are rejected before anything is sized.
  for (size_t at : {size_t(21), size_t(33)}) {
    std::string huge = bytes;
    // This is the highest byte of a little-endian 32-bit count, so with 0x7f in it the count is at
    // least 2130706432. Sizing a container by that number first would mean a huge allocation for a
    // small file.
    huge[at + 3] = 0x7f;
    QIStrStream hugeIn(huge.data(), uint32_t(huge.size()));
    AnimationRT hugeAnim{AnimationRTName()};
    EXPECT_FALSE(hugeAnim.LoadBinary(_skeleton, hugeIn)) << at;
  }
}

TEST_F(AnimationFiles, FailedSaveReportsItAndLeavesNoFile) {
  Ref<AnimationRT> raw = Load(testsupport::WriteRtm(Raw(2)));
  // A directory under the target's name stands in the way of the file, so the save cannot
  // complete.
  std::filesystem::create_directories(_dir / "taken.rtm");
  EXPECT_FALSE(raw->SaveBinaryFile(_skeleton, (_dir / "taken.rtm").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(_dir / "taken.rtm"));
  // The search is for the target's name followed by a further dot, as a temporary file beside the
  // target would have. The directory itself does not match.
  for (const auto &entry : std::filesystem::directory_iterator(_dir.Path()))
    EXPECT_EQ(entry.path().filename().string().find("taken.rtm."), std::string::npos) << entry.path();
}

// ---- on-demand loading and the cache ----------------------------------------------------

namespace {

// A skeleton of n root bones b0 … b(n-1) and a converted animation of
// phases × n bones written from a raw one (times i / (phases - 1)).
class ConvertedAnimations : public ::testing::Test {
protected:
  // phases must be at least 2, since the times divide by phases - 1. The last time is exactly 1.0,
  // which the looping tests rely on. Each bone sits at x = phase number, so a decoded position
  // tells which phase was read.
  void Make(int bones, int phases, const char *file) {
    const std::string list = RootBonePairs(bones);
    _cfg = std::make_unique<SkeletonConfig>("class Many { skeletonInherit = \"\"; isDiscrete = 0; skeletonBones[] = {" +
                                            list + "}; };");
    _skeleton = new Skeleton("Many", _cfg->Skeletons());
    RtmFile raw;
    for (int i = 0; i < bones; ++i) raw.boneNames.push_back(NumberedBone(i));
    for (int p = 0; p < phases; ++p) {
      RtmPhase phase;
      phase.time = float(p) / float(phases - 1);
      for (int i = 0; i < bones; ++i) phase.bones.push_back(RtmAt(NumberedBone(i), float(p), 0, 0));
      raw.phases.push_back(phase);
    }
    const std::string rawPath = _dir.Write("raw.rtm", testsupport::WriteRtm(raw));
    AnimationRTName name;
    name.name = rawPath.c_str();
    name.skeleton = _skeleton;
    Ref<AnimationRT> source = new AnimationRT(name);
    ASSERT_TRUE(source->SaveBinaryFile(_skeleton, (_dir / file).c_str()));
  }
  Ref<AnimationRT> Open(const char *file, bool streaming) {
    AnimationRTName name;
    name.name = (_dir / file).c_str();
    name.skeleton = _skeleton;
    name.streamingAllowed = streaming;
    return new AnimationRT(name);
  }
  testsupport::TempDir _dir;
  std::unique_ptr<SkeletonConfig> _cfg;
  Ref<Skeleton> _skeleton;
};

} // namespace

TEST_F(ConvertedAnimations, LongAnimationsStreamAWindowAndLoopedOnesStopAtTheirEnd) {
  // 100 phases of 200 * 14 + 4 = 2804 bytes are 280400, more than 262144, so the animation does
  // not fit the window whole. 93 phases take 260772 bytes, and one more would pass the limit.
  Make(200, 100, "long.rtm");
  Ref<AnimationRT> streamed = Open("long.rtm", true);
  EXPECT_EQ(streamed->GetLoadedPhaseCount(), 1);
  streamed->LockData();
  EXPECT_TRUE(streamed->IsStreaming());
  EXPECT_EQ(streamed->GetLoadedPhaseCount(), 1 + 93); // 262144 / (200 * 14 + 4) phases after the first
  // Saving a window would lose phases.
  EXPECT_FALSE(streamed->SaveBinaryFile(_skeleton, (_dir / "copy.rtm").c_str()));
  GAnimationRTCache().Remove(streamed);
  streamed->UnlockData();

  Ref<AnimationRT> whole = Open("long.rtm", false);
  whole->LockData();
  EXPECT_FALSE(whole->IsStreaming());
  EXPECT_EQ(whole->GetLoadedPhaseCount(), 100);
  EXPECT_NEAR(whole->GetPhase(99)[5].Decode().Position()[0], 99.0f, 0.1f);

  // The last time is 1.0: a looped animation leaves out its last phase.
  Ref<AnimationRT> looped = Open("long.rtm", false);
  // Looping is set before the lock because the lock reads the phases. The phase at time 1.0 is the
  // same moment of the cycle as the one at 0.
  looped->SetLooped(true);
  looped->LockData();
  EXPECT_EQ(looped->GetLoadedPhaseCount(), 99);
}

TEST_F(ConvertedAnimations, CacheEvictsTheOldestOncePastItsLimit) {
  // With four phases an animation is not read whole at construction, so each lock in the loop
  // really loads phases and puts the animation into the cache.
  Make(1, 4, "small.rtm");
  AnimationRTCache &cache = GAnimationRTCache();
  while (cache.Count() > 0) cache.FreeOneItem();
  std::vector<Ref<AnimationRT>> animations;
  for (int i = 0; i < AnimationRTCache::MaxCount + 2; ++i) {
    animations.push_back(Open("small.rtm", false));
    animations.back()->LockData();
    // After this the cache's own lock is what keeps the four phases in memory.
    animations.back()->UnlockData();
  }
  // 8193 after the first addition past the limit; the next evicted the oldest.
  EXPECT_EQ(cache.Count(), AnimationRTCache::MaxCount + 1);
  EXPECT_EQ(animations.front()->GetLockCount(), 0);
  EXPECT_EQ(animations.front()->GetLoadedPhaseCount(), 1);
  EXPECT_EQ(animations[1]->GetLockCount(), 1);
  EXPECT_EQ(animations[1]->GetLoadedPhaseCount(), 4);
  // The cache does not keep the animations alive: dropping the last reference destroys them, and
  // each leaves the cache as it goes, taking its memory out of the total.
  animations.clear();
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_EQ(cache.MemoryControlled(), 0u);
}

TEST_F(ConvertedAnimations, RequestsFromAnyThreadAreLoadedByTheFrameStep) {
  Make(2, 6, "req.rtm");
  Ref<AnimationRT> a = Open("req.rtm", false), b = Open("req.rtm", false);
  // Requests are merely queued. The queue takes one reference per animation however often it is
  // asked for, so the count below is 2 and not 3, and an animation cannot vanish before its
  // request is handled.
  std::thread worker([&] {
    a->RequestLoad();
    a->RequestLoad(); // once only
    b->RequestLoad();
  });
  worker.join();
  EXPECT_EQ(a->RefCounter(), 2);
  // The loading happens here, on the calling thread, and the queue's reference is dropped. What
  // remains is the test's own, since the cache holds a lock and not a reference.
  ProcessAnimationLoadRequests();
  EXPECT_TRUE(GAnimationRTCache().LoadRequests().IsEmpty());
  EXPECT_EQ(a->RefCounter(), 1);
  EXPECT_EQ(a->GetLoadedPhaseCount(), 6);
  EXPECT_EQ(a->GetLockCount(), 1); // the cache's

  Ref<AnimationRT> c = Open("req.rtm", false);
  c->RequestLoad();
  // Discarding gives up the queue's reference without loading, so c still has its first phase
  // alone.
  DiscardAnimationLoadRequests();
  EXPECT_EQ(c->GetLoadedPhaseCount(), 1);
  EXPECT_EQ(c->RefCounter(), 1);
  GAnimationRTCache().Remove(a);
  GAnimationRTCache().Remove(b);
}

TEST_F(ConvertedAnimations, UserWindowsOfALoopedStreamWrapToTheFirstPhase) {
  Make(200, 100, "stream.rtm");
  Ref<AnimationRT> anim = Open("stream.rtm", true);
  anim->SetLooped(true);
  anim->LockData();
  ASSERT_TRUE(anim->IsStreaming());
  // Looped: the last time is 1.0, so 99 phases take part; the window holds 93.
  AnimationRTWindow window;
  // A window that has not been advanced yet already counts as available.
  EXPECT_TRUE(anim->IsPhaseAvailable(window));
  anim->Advance(window, anim->GetTimes()[50]);
  ASSERT_EQ(window.phases.size(), 93u);
  // current counts from phase 1, because phase 0 is kept apart: phase 50 gives 49, and phase 98
  // below gives 97. It is a position in the animation and not an index into window.phases, which
  // has 93 entries.
  EXPECT_EQ(window.current, 49);
  int p = 50, q = 51;
  const std::vector<BoneTransformCompressed> *pd = nullptr, *qd = nullptr;
  anim->SelectPhases(p, q, true, &window, pd, qd);
  EXPECT_EQ(p, 50);
  EXPECT_NEAR((*pd)[0].Decode().Position()[0], 50.0f, 0.1f);
  // Past the end: the window wraps and holds phase 0 (the first phase) again.
  anim->Advance(window, anim->GetTimes()[98]);
  EXPECT_EQ(window.current, 97);
  p = 0;
  q = 98;
  anim->SelectPhases(p, q, true, &window, pd, qd);
  EXPECT_EQ(p, 0);
  // The equal addresses show that phase 0 is handed out from the animation itself, not from a copy
  // in the window.
  EXPECT_EQ(pd, &anim->GetPhase(0));
  EXPECT_NEAR((*qd)[0].Decode().Position()[0], 98.0f, 0.1f);
  GAnimationRTCache().Remove(anim);
}
