// The converter's animation branch end to end: raw animations the skeleton
// knows are converted, anything else is copied, a failed save fails the run.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "tests/support/rtmWriter.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

using testsupport::RtmFile;
using testsupport::RtmPhase;

namespace {

// Runs the converter as a separate program over a temporary source tree, then checks its exit
// code, its messages and the bytes it wrote. The input is made in memory: PelvisAt and SpineAt
// give model-space transforms, FourPhases packs them into a raw animation, and the fixture puts
// this configuration beside it. Expected values come from small matrix helpers written here, not
// from the library's matrix type, so the two sides are computed independently. Converted files are
// loaded back through AnimationRT, either phase by phase or sampled with Apply.
constexpr const char *ModelCfg =
    "class CfgSkeletons {\n"
    "  class VRN2_ManSkeleton { skeletonInherit = \"\"; isDiscrete = 0;\n"
    "    skeletonBones[] = {\"pelvis\", \"\", \"spine\", \"pelvis\", \"head\", \"spine\"}; };\n"
    "  class Other { skeletonInherit = \"\"; isDiscrete = 0; skeletonBones[] = {\"tail\", \"\"}; };\n"
    "};\n";

// Plain 3x4 transform in the raw file's order: aside, up, direction, position.
struct M34 {
  // Stored column by column, three floats each, so At(r, c) reads e[c * 3 + r]. The y of the
  // position is At(1, 3), which is e[10]. The fourth row is implied as 0 0 0 1.
  float e[12];
  float At(int r, int c) const { return e[c * 3 + r]; }
};

M34 Multiply(const M34 &a, const M34 &b) {
  M34 r{};
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 3; ++row) {
      // Only the position column picks up a's own translation, because the implied fourth row of b
      // is 1 there and 0 in the other three columns.
      float v = c == 3 ? a.At(row, 3) : 0.0f;
      for (int k = 0; k < 3; ++k) v += a.At(row, k) * b.At(k, c);
      r.e[c * 3 + row] = v;
    }
  return r;
}

// Inverts the 3x3 part as cofactors over the determinant rather than by transposing, so scaled
// matrices work too. The determinant must not be zero; the pelvis passed in here is a pure
// rotation, so its determinant is 1.
M34 Inverse(const M34 &m) {
  const float a = m.At(0, 0), b = m.At(0, 1), c = m.At(0, 2);
  const float d = m.At(1, 0), e = m.At(1, 1), f = m.At(1, 2);
  const float g = m.At(2, 0), h = m.At(2, 1), i = m.At(2, 2);
  const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  float inv[3][3] = {{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
                     {(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
                     {(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det}};
  M34 r{};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) r.e[col * 3 + row] = inv[row][col];
    // The inverse's position is the original position taken through the inverted 3x3 part and
    // negated, so that Multiply(Inverse(m), m) gives identity.
    r.e[9 + row] = -(inv[row][0] * m.At(0, 3) + inv[row][1] * m.At(1, 3) + inv[row][2] * m.At(2, 3));
  }
  return r;
}

// Half turn about y applied on both sides of the matrix: an entry changes sign when exactly one of
// its row and column is x or z, and the position's x and z change sign. The spine's position in
// phase 1, (0.1, 1.5, 0.2), becomes (-0.1, 1.5, -0.2). Turning two matrices and multiplying them
// equals turning their product, so parent and child can be turned separately.
M34 Reversed(M34 m) {
  for (int k : {1, 3, 5, 7, 9, 11}) m.e[k] = -m.e[k];
  return m;
}

// Pelvis turns about y and moves; spine sits above it, scaled slightly.
M34 PelvisAt(int phase) {
  const float a = 0.3f * float(phase), c = std::cos(a), s = std::sin(a);
  return {{c, 0, -s, 0, 1, 0, s, 0, c, 0.5f, 1.0f, 0.25f * float(phase)}};
}
// In model space like the pelvis, not relative to it. The scale of 1.1 makes the tests notice a
// conversion that keeps rotation and position only.
M34 SpineAt(int phase) {
  const float k = 1.1f;
  return {{k, 0, 0, 0, k, 0, 0, 0, k, 0.1f * float(phase), 1.5f, 0.2f}};
}

// Phase times are i / phases, so four phases give 0, 0.25, 0.5 and 0.75, and 1 is never reached.
// The phase count matters to the tests: it decides whether the converted file is marked to be read
// whole.
RtmFile FourPhases(int phases = 4, bool old = false) {
  RtmFile file;
  file.old = old;
  file.step[2] = 1.5f;
  // The capital in Pelvis differs from both the phase records and the skeleton, so matching has to
  // ignore case. The third bone is in neither skeleton and must be dropped from the output; its
  // records reuse the pelvis transform.
  file.boneNames = {"Pelvis", "spine", "unknownbone"};
  for (int i = 0; i < phases; ++i) {
    RtmPhase phase;
    phase.time = float(i) / float(phases);
    testsupport::RtmBoneTransform p{"pelvis", {}}, sp{"spine", {}}, u{"unknownbone", {}};
    const M34 pm = PelvisAt(i), sm = SpineAt(i);
    std::copy(pm.e, pm.e + 12, p.e);
    std::copy(sm.e, sm.e + 12, sp.e);
    std::copy(pm.e, pm.e + 12, u.e);
    // Phase records list the bones in the header's order.
    phase.bones = {p, sp, u};
    file.phases.push_back(phase);
  }
  return file;
}

class KovelizeAnimation : public ::testing::Test {
protected:
  void SetUp() override {
    // Points the registry store at a file of this test's own folder, so settings on the machine
    // cannot change a result. TearDown removes the variable again because it belongs to the whole
    // test process.
    setenv("CT_REGISTRY", (_dir / "registry.txt").c_str(), 1);
    _dir.Write("src/model.cfg", ModelCfg);
  }
  void TearDown() override { unsetenv("CT_REGISTRY"); }
  // Relative arguments such as src and dst are resolved in the temporary folder, which is also
  // where the tests look for the outputs.
  testsupport::RunResult Run(const std::vector<std::string> &args) {
    return testsupport::RunProgram(KOVELIZE_PATH, args, _dir.Path().string());
  }
  testsupport::TempDir _dir;
};

} // namespace

TEST_F(KovelizeAnimation, ConvertsARawAnimationTheSkeletonKnows) {
  _dir.Write("src/a.rtm", testsupport::WriteRtm(FourPhases()));
  auto result = Run({"src", "dst"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("Convert animation src/a.rtm -> dst/a.rtm\n"), std::string::npos) << result.out;
  EXPECT_NE(result.debug.find("<anim = \"src/a.rtm\">\n"), std::string::npos) << result.debug;
  EXPECT_NE(result.debug.find("</anim>\n"), std::string::npos);
  const std::string bytes = testsupport::TempDir::Read(_dir / "dst/a.rtm");
  // Stops the test before the fixed offsets below are indexed in a file that is too short.
  ASSERT_GT(bytes.size(), 29u);
  // The length 9 is given explicitly because the expected header contains zero bytes; without it
  // the string would end after the fifth character.
  EXPECT_EQ(bytes.substr(0, 9), std::string("BMTR\x03\0\0\0\x01", 9));
  EXPECT_EQ(bytes[25], 0);

  // Read back: the skeleton of the test, the same bone order.
  ParamFile cfg;
  ASSERT_EQ(cfg.ParseText(ModelCfg, strlen(ModelCfg), "model.cfg"), LSOK);
  Ref<Skeleton> skeleton = new Skeleton("VRN2_ManSkeleton", (cfg >> "CfgSkeletons").GetPointer());
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  AnimationRT anim{AnimationRTName()};
  ASSERT_TRUE(anim.LoadBinary(skeleton, in));
  EXPECT_EQ(anim.GetPhaseCount(), 4);
  EXPECT_EQ(anim.GetStep(), Vector3P(0, 0, 1.5f));
  // Two of the three source bones remain. The skeleton's head has no data in the source and gets
  // no entry either.
  ASSERT_EQ(anim.NBones(), 2);
  EXPECT_STREQ(anim.GetBone(0).Data(), "pelvis");
  EXPECT_STREQ(anim.GetBone(1).Data(), "spine");
  // Preload 0: the rest is read by the on-demand load, which reopens the
  // file; read every phase from the bytes instead through a preloaded copy.
  std::string whole = bytes;
  whole[25] = 1;
  QIStrStream wholeIn(whole.data(), uint32_t(whole.size()));
  AnimationRT all{AnimationRTName()};
  ASSERT_TRUE(all.LoadBinary(skeleton, wholeIn));
  ASSERT_EQ(all.GetLoadedPhaseCount(), 4);
  // Quarters are exact in binary floating point, so these times can be compared for equality
  // without a tolerance.
  EXPECT_EQ(all.GetTimes(), (std::vector<float>{0, 0.25f, 0.5f, 0.75f}));
  for (int i = 0; i < 4; ++i) {
    const M34 pelvis = Reversed(PelvisAt(i));
    // The file stores a child bone relative to its parent, so the expected spine is the inverse
    // pelvis times the model-space spine. In phase 0 the turned positions are (-0.5, 1, 0) and (0,
    // 1.5, -0.2), which leaves (0.5, 0.5, -0.2) with the scale of 1.1 unchanged.
    const M34 spine = Multiply(Inverse(pelvis), Reversed(SpineAt(i)));
    const M34 expected[2] = {pelvis, spine};
    for (int b = 0; b < 2; ++b) {
      const Matrix4P got = all.GetPhase(i)[size_t(b)].Decode();
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
          EXPECT_NEAR(got.Get(r, c), expected[b].At(r, c), 0.005f) << "phase " << i << " bone " << b;
    }
  }

  // A three-phase source is read whole, so its preload count is 1.
  _dir.Write("src3/model.cfg", ModelCfg);
  _dir.Write("src3/b.rtm", testsupport::WriteRtm(FourPhases(3)));
  auto three = Run({"src3", "dst3"});
  EXPECT_EQ(three.exitCode, 0);
  EXPECT_EQ(testsupport::TempDir::Read(_dir / "dst3/b.rtm")[25], 1);
}

// However the source folder is written, the skeleton comes from the model.cfg
// of the animation's folder and of the folders above it, without the note for
// skeletons missing there.
TEST_F(KovelizeAnimation, TheFolderConfigurationIsFoundHoweverTheSourceIsWritten) {
  // The animation lies one folder below the model.cfg that SetUp wrote, so the search has to climb
  // to find the skeleton.
  _dir.Write("src/deep/a.rtm", testsupport::WriteRtm(FourPhases()));
  for (const std::string &source : std::vector<std::string>{"src", "src/", "./src", (_dir.Path() / "src").string() + "/"}) {
    // Without this, an output left by the previous spelling could satisfy the check below, or
    // count as up to date and not be converted at all.
    std::filesystem::remove_all(_dir / "dst");
    auto result = Run({source, "dst"});
    EXPECT_EQ(result.exitCode, 0) << source << result.err;
    EXPECT_EQ(result.err.find("Obsolete"), std::string::npos) << source << result.err;
    EXPECT_EQ(testsupport::TempDir::Read(_dir / "dst/deep/a.rtm").substr(0, 4), "BMTR") << source;
  }
}

TEST_F(KovelizeAnimation, CopiesWhatItCannotConvertAndLogsOldFormatsTwice) {
  _dir.Write("src/old.rtm", testsupport::WriteRtm(FourPhases(4, true)));
  RtmFile strangers = FourPhases();
  strangers.boneNames = {"wing"};
  // Each phase is cut to one bone so that its records still agree with the single name in the
  // header. The file stays a well-formed raw animation, and only the unknown bone name prevents
  // conversion.
  for (auto &phase : strangers.phases) phase.bones.resize(1), phase.bones[0].name = "wing";
  const std::string strangerBytes = testsupport::WriteRtm(strangers);
  _dir.Write("src/strangers.rtm", strangerBytes);
  _dir.Write("src/x.rtm", "just some text\n");
  auto result = Run({"src", "dst"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(testsupport::CountOccurrences(result.debug, "Old format used in animation src\\old.rtm"), 2u) << result.debug;
  EXPECT_EQ(testsupport::TempDir::Read(_dir / "dst/strangers.rtm"), strangerBytes);
  EXPECT_EQ(testsupport::TempDir::Read(_dir / "dst/x.rtm"), "just some text\n");
  // A converted file given again is copied byte for byte.
  const std::string converted = testsupport::TempDir::Read(_dir / "dst/old.rtm");
  ASSERT_EQ(converted.substr(0, 4), "BMTR");
  // This folder gets its own configuration so that a usable skeleton is available: the
  // byte-for-byte copy then results from the input being converted already, not from a missing
  // skeleton.
  _dir.Write("again/model.cfg", ModelCfg);
  _dir.Write("again/old.rtm", converted);
  EXPECT_EQ(Run({"again", "dst2"}).exitCode, 0);
  EXPECT_EQ(testsupport::TempDir::Read(_dir / "dst2/old.rtm"), converted);
}

TEST_F(KovelizeAnimation, SkeletonOptionPicksAnotherClassOfTheFolderConfiguration) {
  _dir.Write("src/a.rtm", testsupport::WriteRtm(FourPhases()));
  const std::string raw = testsupport::TempDir::Read(_dir / "src/a.rtm");
  // Other knows none of the bones: the file is copied.
  auto result = Run({"-skeleton=Other", "src", "dst"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(testsupport::TempDir::Read(_dir / "dst/a.rtm"), raw);
  EXPECT_EQ(result.err.find("Obsolete"), std::string::npos) << result.err;
}

TEST_F(KovelizeAnimation, DependencyFileListsTheConfigurationAndAFailedSaveFailsTheRun) {
  _dir.Write("src/a.rtm", testsupport::WriteRtm(FourPhases()));
  std::filesystem::create_directories(_dir / "tex");
  auto first = Run({"-textures=tex", "src", "dst"});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  const std::string dep = testsupport::TempDir::Read(_dir / "dst/a.rtm.dep");
  EXPECT_NE(dep.find("+src\\model.cfg"), std::string::npos) << dep;
  auto second = Run({"-textures=tex", "src", "dst"});
  EXPECT_EQ(second.out.find("Convert animation"), std::string::npos) << second.out;
  // Sets the configuration ten seconds newer than the output instead of waiting, so the result
  // does not depend on how finely the file system records times. The animation itself is
  // unchanged; the newer dependency alone must trigger the conversion.
  const auto later = std::filesystem::last_write_time(_dir / "dst/a.rtm") + std::chrono::seconds(10);
  std::filesystem::last_write_time(_dir / "src/model.cfg", later);
  auto third = Run({"-textures=tex", "src", "dst"});
  EXPECT_NE(third.out.find("Convert animation src/a.rtm -> dst/a.rtm"), std::string::npos) << third.out;

  // A folder where the output would go: reported, nothing copied, exit 1.
  _dir.Write("src2/model.cfg", ModelCfg);
  _dir.Write("src2/a.rtm", testsupport::WriteRtm(FourPhases()));
  std::filesystem::create_directories(_dir / "dst2/a.rtm");
  auto failed = Run({"src2", "dst2"});
  EXPECT_EQ(failed.exitCode, 1);
  EXPECT_NE(failed.err.find("Writing of animation src2/a.rtm failed: cannot write dst2/a.rtm: a folder has that name"), std::string::npos) << failed.err;
  EXPECT_TRUE(std::filesystem::is_directory(_dir / "dst2/a.rtm"));
  // The blocking folder must be the only entry, so neither a partly written file nor a dependency
  // file may remain beside it.
  for (const auto &entry : std::filesystem::directory_iterator(_dir / "dst2"))
    EXPECT_EQ(entry.path().filename().string(), "a.rtm");
}

TEST_F(KovelizeAnimation, SkeletonsOnlyInTheGlobalConfigurationAreReadWithANote) {
  _dir.Write("tools/bin/config.cpp",
             "class CfgSkeletons { class Glob { skeletonInherit = \"\"; isDiscrete = 0;"
             " skeletonBones[] = {\"pelvis\", \"\"}; }; };\n");
  // No model.cfg is written to this folder, which leaves the configuration under tools/bin as the
  // only place where Glob is defined. Glob has just the pelvis, and one known bone is enough for
  // the file to be converted.
  _dir.Write("plain/a.rtm", testsupport::WriteRtm(FourPhases()));
  auto result = Run({"-binpath=tools", "-skeleton=Glob", "plain", "out"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.debug.find("Obsolete CfgSkeletons for Glob, move to model.cfg"), std::string::npos) << result.debug;
  EXPECT_EQ(testsupport::TempDir::Read(_dir / "out/a.rtm").substr(0, 4), "BMTR");
}

// The converted file sampled with Apply at each phase time, on a level that
// uses the whole skeleton, gives the raw file's model-space transforms turned
// by the converter's reversal, within the compression.
TEST_F(KovelizeAnimation, SampledConvertedAnimationGivesTheRawModelSpaceTransforms) {
  _dir.Write("src/a.rtm", testsupport::WriteRtm(FourPhases()));
  ASSERT_EQ(Run({"src", "dst"}).exitCode, 0);
  std::string bytes = testsupport::TempDir::Read(_dir / "dst/a.rtm");
  ASSERT_GT(bytes.size(), 29u);
  bytes[25] = 1; // every phase read from the bytes (see above)
  ParamFile cfg;
  ASSERT_EQ(cfg.ParseText(ModelCfg, strlen(ModelCfg), "model.cfg"), LSOK);
  Ref<Skeleton> skeleton = new Skeleton("VRN2_ManSkeleton", (cfg >> "CfgSkeletons").GetPointer());
  AnimationRTName name;
  name.skeleton = skeleton;
  Ref<AnimationRT> anim = new AnimationRT(name);
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  ASSERT_TRUE(anim->LoadBinary(skeleton, in));
  Shape level;
  // Every bone must be marked before the sub-skeleton is built from the marks. With all of them
  // used, Apply yields one matrix per skeleton bone, as the size check below expects.
  for (int b = 0; b < skeleton->NBones(); ++b) level.UsedBones().Add(b);
  level.BuildSubSkeleton(skeleton);
  const int pelvis = skeleton->FindBoneExact(RStringB("pelvis")), spine = skeleton->FindBoneExact(RStringB("spine"));
  for (int i = 0; i < 4; ++i) {
    SkinMatrices matrices;
    anim->Apply(matrices, anim->GetTimes()[size_t(i)], 1, level);
    ASSERT_EQ(matrices.Size(), skeleton->NBones());
    for (int slot = 0; slot < matrices.Size(); ++slot) {
      // Matrices are indexed by the level's slot, not by skeleton bone, so the slot is translated
      // before the expected transform is chosen. The head is then skipped because the animation
      // holds nothing for it.
      const int bone = level.SubSkeleton()[slot];
      if (bone != pelvis && bone != spine) continue;
      // No inverse pelvis here, unlike the check on stored phases: Apply has already combined the
      // spine with its parent. The tolerance is wider too, since the spine's result carries the
      // compression error of both bones.
      const M34 expected = Reversed(bone == pelvis ? PelvisAt(i) : SpineAt(i));
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
          EXPECT_NEAR(matrices[slot].Get(r, c), expected.At(r, c), 0.01f) << "phase " << i << " bone " << bone;
    }
  }
  DiscardAnimationLoadRequests();
}

// The destination is the converter's own tree: a link in the way of an
// output is replaced by the output, and the file it names stays as it was.
TEST_F(KovelizeAnimation, ALinkInTheDestinationIsReplacedNeverFollowed) {
  _dir.Write("src/conv.rtm", testsupport::WriteRtm(FourPhases()));
  _dir.Write("src/copy.rtm", "just some text\n");
  const std::string outside = _dir.Write("outside/keep.rtm", "keep");
  std::filesystem::create_directories(_dir / "dst");
  std::filesystem::create_symlink(outside, _dir / "dst/conv.rtm");
  // A link to a link: followed all the way, copy.rtm would end at the outside file as well. One
  // name is written by conversion and the other by plain copying, so both ways of producing an
  // output are covered.
  std::filesystem::create_symlink(_dir / "dst/conv.rtm", _dir / "dst/copy.rtm");
  auto result = Run({"src", "dst"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  for (const char *name : {"dst/conv.rtm", "dst/copy.rtm"})
    EXPECT_FALSE(std::filesystem::is_symlink(_dir / name)) << name;
  EXPECT_EQ(testsupport::TempDir::Read(_dir / "dst/conv.rtm").substr(0, 4), "BMTR");
  EXPECT_EQ(testsupport::TempDir::Read(_dir / "dst/copy.rtm"), "just some text\n");
  EXPECT_EQ(testsupport::TempDir::Read(outside), "keep");
}
