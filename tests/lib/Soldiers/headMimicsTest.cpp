// Mimics, lips and eyes: mimic blends and forced states, the random-mimic
// draw, blinking, the random lip, micro mimics, lip files with their name
// rule, parsing and values, and the face bone matrices of one level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Soldiers/head.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/World/recordingSound.hpp"

using banktest::FrameLines;

namespace {

const char *const MimicsConfig = R"(
class CfgMimics {
  class States {
    class Default { lBrow[] = {0, 0}; mBrow[] = {0, 0}; rBrow[] = {0, 0}; lMouth[] = {0, 0}; mMouth[] = {0, 0}; rMouth[] = {0, 0}; };
    class Smile { lBrow[] = {1, 2}; mBrow[] = {0, 1}; rBrow[] = {-1, 2}; lMouth[] = {3, 0}; mMouth[] = {0, -1}; rMouth[] = {-3, 0}; };
    class Angry { lBrow[] = {-2, -1}; mBrow[] = {0, -2}; rBrow[] = {2, -1}; lMouth[] = {0, -2}; mMouth[] = {0, 0}; rMouth[] = {0, -2}; };
  };
  neutral[] = {"Smile", 0.3, "Angry", 0.7};
  odd[] = {"Smile", 0.3, "Angry"};
  empty[] = {};
  Calm[] = {"Smile", 1};
  class Twitch {
    lBrow[] = {0.001, 0.002, 0.003, 0.5, 1.5}; mBrow[] = {0.001, 0.001, 0, 0, 0}; rBrow[] = {0, 0, 0, 1, 1};
    lMouth[] = {0, 0, 0, 1, 1}; mMouth[] = {0, 0, 0, 1, 1}; rMouth[] = {0, 0, 0, 1, 1};
  };
};
class FaceMan { boneHead = "head"; microMimics = "Twitch"; };
)";

constexpr float Tol = 1e-5f;

// A state of the generator whose next draw is r (r = k / 2^31).
int32_t StateBefore(float r) {
  const uint32_t a = 1043968403u;
  uint32_t inv = a;
  for (int i = 0; i < 5; ++i) inv *= 2u - a * inv;
  const uint32_t next = uint32_t(double(r) * 2147483648.0) & 0x7FFFFFFFu;
  return int32_t(((12345u - next) * inv) & 0x7FFFFFFFu);
}
void NextDrawIs(float r) { GRandGen = RandomGenerator(0, StateBefore(r)); }

void ExpectNear(const Vector3P &v, float x, float y, float z) {
  EXPECT_NEAR(v.X(), x, Tol);
  EXPECT_NEAR(v.Y(), y, Tol);
  EXPECT_NEAR(v.Z(), z, Tol);
}

void ExpectMatrixNear(const Matrix4P &a, const Matrix4P &b) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.Orientation().Get(r, c), b.Orientation().Get(r, c), Tol);
  EXPECT_NEAR(a.Position().X(), b.Position().X(), Tol);
  EXPECT_NEAR(a.Position().Y(), b.Position().Y(), Tol);
  EXPECT_NEAR(a.Position().Z(), b.Position().Z(), Tol);
}

Matrix4P Translate(const Matrix4P &m, const Vector3P &v) {
  Matrix4P t = MIdentity;
  t.SetPosition(v);
  return m * t;
}

// A level whose locked state the test chooses.
class SwitchableRef : public ShapeRefPermanent {
public:
  using ShapeRefPermanent::ShapeRefPermanent;
  bool IsLocked() const override { return locked; }
  bool locked = true;
};

class HeadMimicsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(Pars().ParseText(MimicsConfig, std::strlen(MimicsConfig), "config.cpp"), LSOK);
    type.Load(Pars() >> "FaceMan");
    // Skeleton bone i is face bone i; the lip (7) owns two matrices.
    level = new Shape;
    AutoArray<AutoArray<int32_t>> &map = level->SkeletonToSubSkeleton();
    map.Resize(NHeadBones);
    for (int i = 0; i < NHeadBones; ++i) map[i].Add(i);
    map[HeadLip].Add(NHeadBones);
    model.AddShape(level, 1);
    ref = new SwitchableRef(level);
    model._lods[0] = ref;
    for (int i = 0; i < NHeadBones; ++i) type._bones[i].SetBone(0, i);
    GRandGen = RandomGenerator(0, 12345);
  }
  void TearDown() override { Pars().Clear(); }

  std::unique_ptr<Head> NewHead() {
    FrameLines quiet;
    return std::make_unique<Head>(type, &model, "Man");
  }
  // A head settled on the state, with no blink due.
  std::unique_ptr<Head> SettledHead() {
    auto head = NewHead();
    head->_mimicBlend = 1;
    head->_timeToNextBlink = 100;
    return head;
  }
  // The bone matrices of the level for head bone matrix m.
  SkinMatrices Animate(Head &head, const Matrix4P &m, bool dead = false) {
    SkinMatrices matrices;
    matrices.Resize(NHeadBones + 2);
    for (int i = 0; i < matrices.Size(); ++i) matrices[i] = Matrix4P(MZero);
    head.AnimateBones(type, matrices, &model, 0, dead, m);
    return matrices;
  }
  static Matrix4P HeadBone() {
    Matrix4P m = MIdentity;
    m.SetRotationY(0.5f);
    m.SetPosition(Vector3P(1, 2, 3));
    return m;
  }

  banktest::DummyEngineScope scope;
  HeadType type;
  LODShape model;
  Ref<Shape> level;
  Ref<SwitchableRef> ref;
};

} // namespace

TEST_F(HeadMimicsTest, SetMimicFreezesTheLookAndTargetsTheState) {
  auto head = NewHead();
  head->_mimicTarget[HeadLBrow] = Vector3P(0.1f, 0.2f, 0.3f);
  head->_mimicSource[HeadLBrow] = Vector3P(-0.1f, 0.4f, 0.5f);
  head->_mimicBlend = 0.4f;
  FrameLines frame;
  head->SetMimic("Smile");
  EXPECT_TRUE(frame.lines.empty());
  ExpectNear(head->_mimicSource[HeadLBrow], 0.4f * 0.1f + 0.6f * -0.1f, 0.4f * 0.2f + 0.6f * 0.4f,
             0.4f * 0.3f + 0.6f * 0.5f);
  EXPECT_EQ(head->_mimicBlend, 0.0f);
  // Only x and y come from the state; z stays.
  ExpectNear(head->_mimicTarget[HeadLBrow], 0.01f, 0.02f, 0.3f);
  ExpectNear(head->_mimicTarget[HeadRMouth], -0.03f, 0.0f, 0.0f);

  head->_mimicBlend = 0.7f;
  const Vector3P source = head->_mimicSource[HeadLBrow];
  head->SetMimic("Nosuch");
  EXPECT_EQ(frame.lines, std::vector<std::string>{"error: Unknown mimic: Nosuch"});
  EXPECT_EQ(head->_mimicBlend, 0.7f);
  EXPECT_EQ(head->_mimicSource[HeadLBrow], source);
}

TEST_F(HeadMimicsTest, ForcedMimicStopsRandomSwitches) {
  auto head = SettledHead();
  head->SetForceMimic("Angry");
  EXPECT_EQ(head->_mimicBlend, 0.0f);
  ExpectNear(head->_mimicTarget[HeadLBrow], -0.02f, -0.01f, 0.0f);
  head->SetRandomMimics("neutral");
  head->_mimicBlend = 1;
  NextDrawIs(0.2f);
  head->Simulate(type, 0.1f, 1, false);
  ExpectNear(head->_mimicTarget[HeadLBrow], -0.02f, -0.01f, 0.0f);
  EXPECT_EQ(head->_timeToNextRandomMimic, 0.0f);
  head->SetForceMimic("");
  NextDrawIs(0.2f);
  head->Simulate(type, 0.1f, 1, false);
  ExpectNear(head->_mimicTarget[HeadLBrow], 0.01f, 0.02f, 0.0f);
  EXPECT_FLOAT_EQ(head->_timeToNextRandomMimic, 5.0f);
}

TEST_F(HeadMimicsTest, BlinkAndBlend) {
  // A new head ends its blink in the first step and waits 1 + 5r.
  auto head = NewHead();
  EXPECT_EQ(head->_blinkPhase, 2.0f);
  NextDrawIs(0.5f);
  head->Simulate(type, 0.01f, 1, false);
  EXPECT_EQ(head->_blinkPhase, 0.0f);
  EXPECT_NEAR(head->_timeToNextBlink, 3.5f, Tol);
  // A blink from wait 0 takes one step of 1/8 s.
  head->_timeToNextBlink = 0;
  head->_blinkPhase = 0;
  head->Simulate(type, 0.125f, 1, false);
  EXPECT_EQ(head->_blinkPhase, 0.0f);
  EXPECT_GE(head->_timeToNextBlink, 1.0f);
  // The blend grows by 2 dt up to 1.
  head->_mimicBlend = 0;
  head->_timeToNextBlink = 100;
  head->Simulate(type, 0.1f, 1, false);
  EXPECT_NEAR(head->_mimicBlend, 0.2f, Tol);
  for (int i = 0; i < 5; ++i) head->Simulate(type, 0.1f, 1, false);
  EXPECT_EQ(head->_mimicBlend, 1.0f);
}

TEST_F(HeadMimicsTest, RandomMimicDraws) {
  struct Case {
    const char *cls;
    float r;
    const char *state; // nullptr: no state drawn
  } cases[] = {
      {"neutral", 0.2f, "Smile"}, {"neutral", 0.5f, "Angry"}, {"odd", 0.5f, "Angry"},
      {"odd", 0.25f, "Smile"},    {"empty", 0.2f, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + std::to_string(c.r));
    auto head = SettledHead();
    head->SetRandomMimics(c.cls);
    EXPECT_EQ(head->_timeToNextRandomMimic, 0.0f);
    head->_mimicTarget[HeadLBrow] = Vector3P(9, 9, 0);
    NextDrawIs(c.r);
    FrameLines frame;
    head->Simulate(type, 0.1f, 1, false);
    EXPECT_TRUE(frame.lines.empty()) << frame.lines[0];
    if (!c.state) {
      EXPECT_EQ(head->_mimicTarget[HeadLBrow], Vector3P(9, 9, 0));
      EXPECT_EQ(head->_mimicBlend, 1.0f);
    } else if (std::string(c.state) == "Smile") {
      ExpectNear(head->_mimicTarget[HeadLBrow], 0.01f, 0.02f, 0.0f);
    } else {
      ExpectNear(head->_mimicTarget[HeadLBrow], -0.02f, -0.01f, 0.0f);
    }
    // The next draw comes 5 s later, also when no state was drawn.
    EXPECT_FLOAT_EQ(head->_timeToNextRandomMimic, 5.0f);
  }
}

TEST_F(HeadMimicsTest, RandomMimicClassNamesCompareExactly) {
  auto head = SettledHead();
  head->SetRandomMimics("neutral");
  head->_timeToNextRandomMimic = 3;
  head->SetRandomMimics("neutral");
  EXPECT_EQ(head->_timeToNextRandomMimic, 3.0f);
  // "Calm" asked as "calm" is found, but its name differs: set again.
  head->SetRandomMimics("calm");
  EXPECT_EQ(head->_timeToNextRandomMimic, 0.0f);
  head->_timeToNextRandomMimic = 3;
  head->SetRandomMimics("calm");
  EXPECT_EQ(head->_timeToNextRandomMimic, 0.0f);
  head->SetRandomMimics("");
  EXPECT_FALSE(head->_randomMimics);
}

TEST_F(HeadMimicsTest, RandomLipWhileTalking) {
  auto head = SettledHead();
  head->SetTalking(true);
  EXPECT_EQ(head->_lipValue, 0.0f);
  EXPECT_GE(head->_lipTarget, 0.0f);
  EXPECT_LT(head->_lipTarget, 1.0f);
  EXPECT_GE(head->_lipRate, 1 / 0.15f - Tol);
  EXPECT_LE(head->_lipRate, 1 / 0.05f + Tol);
  for (int i = 0; i < 20; ++i) {
    const float before = head->_lipValue, target = head->_lipTarget, rate = head->_lipRate;
    head->Simulate(type, 0.01f, 1, false);
    const float moved = head->_lipValue - before;
    EXPECT_LE(std::fabs(moved), 0.01f * rate + Tol);
    // Toward the target, never past it.
    if (target >= before) EXPECT_LE(head->_lipValue, target + Tol);
    else EXPECT_GE(head->_lipValue, target - Tol);
  }
  head->SetTalking(false);
  head->Simulate(type, 0.01f, 1, false);
  EXPECT_EQ(head->_lipValue, 0.0f);
}

TEST_F(HeadMimicsTest, MicroMimics) {
  auto head = SettledHead();
  // Detail level 1: nothing moves.
  head->Simulate(type, 0.1f, 1, false);
  for (const MicroMimic &m : head->_microMimics) EXPECT_EQ(m.timeLeft, 0.0f);
  // Level 0: each heads for a point within its amplitudes.
  head->Simulate(type, 0.1f, 0, false);
  const MicroMimic &brow = head->_microMimics[HeadLBrow];
  EXPECT_GE(brow.timeLeft, 0.5f);
  EXPECT_LE(brow.timeLeft, 1.5f);
  const Vector3P target = brow.position + brow.velocity * brow.timeLeft;
  EXPECT_LE(std::fabs(target.X()), 0.001f + Tol);
  EXPECT_LE(std::fabs(target.Y()), 0.002f + Tol);
  EXPECT_LE(std::fabs(target.Z()), 0.003f + Tol);
  EXPECT_EQ(brow.position, Vector3P(0, 0, 0));
  // A drawn time of 0 jumps to the target.
  const MicroMimic &mid = head->_microMimics[HeadMBrow];
  EXPECT_EQ(mid.timeLeft, 0.0f);
  EXPECT_EQ(mid.velocity, Vector3P(0, 0, 0));
  EXPECT_LE(std::fabs(mid.position.X()), 0.001f);
  EXPECT_NE(mid.position, Vector3P(0, 0, 0));
  // The next step moves along the velocity.
  const Vector3P velocity = brow.velocity;
  head->Simulate(type, 0.1f, 0, false);
  ExpectNear(head->_microMimics[HeadLBrow].position, velocity.X() * 0.1f, velocity.Y() * 0.1f, velocity.Z() * 0.1f);
  // The no-micro flag puts all six at rest in the same step.
  head->Simulate(type, 0.1f, 0, true);
  for (const MicroMimic &m : head->_microMimics) {
    EXPECT_EQ(m.position, Vector3P(0, 0, 0));
    EXPECT_EQ(m.timeLeft, 0.0f);
  }
}

TEST_F(HeadMimicsTest, LipFileNames) {
  struct Case {
    std::string sound, lip;
  } cases[] = {
      {"sound\\hello.wss", "sound\\hello.lip"},
      {"sound\\v1.0\\hello", "sound\\v1.0\\hello.lip"},
      {"hello", "hello.lip"},
      {std::string(255, 'a'), ""},        // the renamed file does not fit
      {std::string(300, 'a') + ".wss", ""}, // the name itself does not fit
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sound.substr(0, 40));
    const RString name = LipSyncData::LipFileName(c.sound.c_str());
    EXPECT_EQ(std::string(name.Data() ? name.Data() : ""), c.lip);
  }
}

TEST_F(HeadMimicsTest, LipFiles) {
  const std::string longLine = std::string(290, ' ') + "0.5, 7";
  struct Case {
    const char *what;
    std::string text;
    int keys;
    float frame;
  } cases[] = {
      {"keys", "0.0, 0\r\n0.11, 7\r\n0.22, 0\r\njunk\r\n", 3, 0.11f},
      {"sscanf forms", "0.5,3\n0.5, 3abc\n 0.5 , 3\n0.5, \n, 3\n", 2, 0.11f},
      {"frame", "frame = 0.05\n0.0, 1\n", 1, 0.05f},
      {"frame no spaces", "frame=0.2\n", 0, 0.2f},
      {"frame after space", " frame = 0.2\n", 0, 0.11f},
      {"frame 0", "frame = 0\n", 0, 0.11f},
      {"frame negative", "frame = -1\n", 0, 0.11f},
      {"frame overflow", "frame = 1e99\n", 0, 0.11f},
      {"frame inf", "frame = inf\n", 0, 0.11f},
      {"long line skipped whole", longLine + "\n0.1, 2\n", 1, 0.11f},
      {"255 characters read", std::string(249, ' ') + "0.5, 7\n", 1, 0.11f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    scope.dir.Write("sound/hello.lip", c.text);
    auto head = NewHead();
    RecordingWave wave("sound\\hello.wss");
    head->AttachLipSync(&wave, 2.0f);
    ASSERT_NE(head->_lipData, nullptr);
    EXPECT_EQ(head->_lipData->_keys.Size(), c.keys);
    EXPECT_FLOAT_EQ(head->_lipData->_frameLength, c.frame);
    EXPECT_FLOAT_EQ(head->_lipData->_invFrameLength, 1.0f / c.frame);
    EXPECT_EQ(head->_lipData->_timeScale, 2.0f);
    EXPECT_EQ(head->_lipData->_elapsed, 0.0f);
  }
  // "frame = 0.05" gives the inverse 20.
  scope.dir.Write("sound/hello.lip", "frame = 0.05\n");
  auto head = NewHead();
  RecordingWave wave("sound\\hello.wss");
  head->AttachLipSync(&wave, 1.0f);
  ASSERT_NE(head->_lipData, nullptr);
  EXPECT_EQ(head->_lipData->_invFrameLength, 20.0f);
}

TEST_F(HeadMimicsTest, LipValues) {
  LipSyncData data;
  data._keys.Add({0.0f, 0});
  data._keys.Add({0.11f, 7});
  data._keys.Add({0.22f, 0});
  struct Case {
    float t, value;
  } cases[] = {{0.05f, 0.0f}, {0.16f, 0.4545454f}, {0.30f, 0.2727272f}, {0.5f, -1.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.t);
    data._elapsed = c.t;
    EXPECT_NEAR(data.GetValue(), c.value, Tol);
  }
  // Negative openings: the frame may start below 0, its end is held at 0.
  LipSyncData negative;
  negative._keys.Add({0.0f, -7});
  negative._keys.Add({0.11f, -7});
  negative._keys.Add({0.22f, 0});
  negative._elapsed = 0.16f; // frame 0.11..0.22: a = -7, b = max(0, -7)
  EXPECT_NEAR(negative.GetValue(), -7 * (0.11f - 0.05f) * (1 / 0.11f) / 7, Tol);
  // Times whose frame count is no integer end the data.
  for (float t : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), 1e30f}) {
    LipSyncData ends = data;
    ends._currentKey = 0;
    ends._elapsed = t;
    EXPECT_EQ(ends.GetValue(), -1.0f) << t;
  }
}

TEST_F(HeadMimicsTest, MissingLipFilesAndReadiness) {
  auto head = NewHead();
  RecordingWave none("sound\\silent.wss");
  head->AttachLipSync(&none, 1.0f);
  EXPECT_EQ(head->_lipData, nullptr);
  EXPECT_TRUE(Head::IsLipSyncReady("sound\\silent.wss"));
  head->AttachLipSync(nullptr, 1.0f);
  EXPECT_EQ(head->_lipData, nullptr);
  // A sound name of 300 characters has no lip file, also when a file of the
  // cut name exists.
  const std::string longName = std::string(300, 'a') + ".wss";
  scope.dir.Write(std::string(251, 'a') + ".lip", "0.0, 1\n");
  RecordingWave longWave(longName.c_str());
  head->AttachLipSync(&longWave, 1.0f);
  EXPECT_EQ(head->_lipData, nullptr);
  EXPECT_TRUE(Head::IsLipSyncReady(longName.c_str()));
  // With a file: ready once the file server holds its data.
  scope.dir.Write("sound/hello.lip", "0.0, 1\n");
  EXPECT_TRUE(Head::IsLipSyncReady("sound\\hello.wss"));
  {
    banktest::CountingFileFunctions files;
    files.notReady = "hello.lip";
    EXPECT_FALSE(Head::IsLipSyncReady("sound\\hello.wss"));
    EXPECT_TRUE(Head::IsLipSyncReady("sound\\silent.wss"));
  }
  // Replacing lip data by a sound without a file leaves none.
  RecordingWave hello("sound\\hello.wss");
  head->AttachLipSync(&hello, 1.0f);
  ASSERT_NE(head->_lipData, nullptr);
  head->AttachLipSync(&none, 1.0f);
  EXPECT_EQ(head->_lipData, nullptr);
  // The talking head without lip data shows its random lip.
  head->_blinkPhase = 0;
  head->_talking = true;
  head->_lipValue = 0.25f;
  const SkinMatrices m = Animate(*head, HeadBone());
  ExpectMatrixNear(m[HeadLip], Translate(HeadBone(), Vector3P(0, 2 * -0.02f * 0.25f, 0)));
}

TEST_F(HeadMimicsTest, BoneMatrices) {
  auto head = NewHead();
  for (int i = 0; i < NMimicBones; ++i) {
    head->_mimicTarget[i] = Vector3P(0.01f * i, 0.02f, -0.01f);
    head->_mimicSource[i] = Vector3P(-0.01f, 0.005f * i, 0.03f);
    head->_microMimics[i].position = Vector3P(0.001f, 0, -0.002f * i);
  }
  head->_mimicBlend = 0.3f;
  head->_blinkPhase = 0.25f;
  head->_lipData = std::make_unique<LipSyncData>();
  head->_lipData->_keys.Add({0.0f, 0});
  head->_lipData->_keys.Add({0.11f, 7});
  head->_lipData->_keys.Add({0.22f, 7});
  head->_lipData->_elapsed = 0.055f + 0.11f; // 0.5 across the frame from 0 to 7
  const Matrix4P m = HeadBone();
  for (bool dead : {false, true}) {
    SCOPED_TRACE(dead);
    head->_lipData->_currentKey = 0;
    FrameLines frame;
    const SkinMatrices out = Animate(*head, m, dead);
    EXPECT_TRUE(frame.lines.empty()) << frame.lines[0];
    for (int i = 0; i < NMimicBones; ++i) {
      const Vector3P v = head->_microMimics[i].position + head->_mimicTarget[i] * 0.3f + head->_mimicSource[i] * 0.7f;
      ExpectMatrixNear(out[i], Translate(m, v * 2.0f));
    }
    if (dead) {
      ExpectMatrixNear(out[HeadEyelid], m);
      ExpectMatrixNear(out[HeadLip], m);
    } else {
      ExpectMatrixNear(out[HeadEyelid], Translate(m, Vector3P(0, -0.015f, 0)));
      ExpectMatrixNear(out[HeadLip], Translate(m, Vector3P(0, -0.02f, 0)));
    }
    // The lip's second matrix equals its first; matrices of no bone stay.
    EXPECT_EQ(out[NHeadBones], out[HeadLip]);
    EXPECT_EQ(out[NHeadBones + 1], Matrix4P(MZero));
  }
  // Lip data that has ended is deleted at the bone update.
  head->_lipData->_elapsed = 10;
  Animate(*head, m);
  EXPECT_EQ(head->_lipData, nullptr);
  // A file whose only line sets the frame: no keys, deleted at once.
  scope.dir.Write("sound/frame.lip", "frame = 0.2\n");
  RecordingWave wave("sound\\frame.wss");
  head->AttachLipSync(&wave, 1.0f);
  ASSERT_NE(head->_lipData, nullptr);
  Animate(*head, m);
  EXPECT_EQ(head->_lipData, nullptr);
}

TEST_F(HeadMimicsTest, BoneMatrixChecks) {
  auto head = NewHead();
  {
    // An unlocked level is reported; the bones are still written.
    ref->locked = false;
    FrameLines frame;
    const SkinMatrices out = Animate(*head, MIdentity);
    EXPECT_EQ(frame.lines,
              std::vector<std::string>{"error: lib/head(300) : Assertion failed 'lShape->IsLevelLocked(level)'"});
    EXPECT_NE(out[HeadEyelid], Matrix4P(MZero));
    ref->locked = true;
  }
  {
    // A bone beyond the table is reported and skipped.
    type._bones[HeadMBrow].SetBone(0, 50);
    FrameLines frame;
    const SkinMatrices out = Animate(*head, MIdentity);
    ASSERT_EQ(frame.lines.size(), 1u);
    EXPECT_TRUE(frame.Has("lib/Shape/shape("));
    EXPECT_TRUE(frame.Has(") : Assertion failed '(si) < _skeletonToSubSkeleton.Size()'"));
    EXPECT_EQ(out[HeadMBrow], Matrix4P(MZero));
    EXPECT_NE(out[HeadLBrow], Matrix4P(MZero));
  }
  {
    // A level with none of the bones: nothing is written.
    for (int i = 0; i < NHeadBones; ++i) type._bones[i].SetBone(0, -1);
    FrameLines frame;
    const SkinMatrices out = Animate(*head, MIdentity);
    EXPECT_TRUE(frame.lines.empty());
    for (int i = 0; i < out.Size(); ++i) EXPECT_EQ(out[i], Matrix4P(MZero));
  }
}
