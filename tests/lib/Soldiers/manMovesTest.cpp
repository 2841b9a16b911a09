// The man's moves advance and status: the speed factor with its limits,
// turns, the speed ranges of a move, the mimic class of the situation,
// and on a man: the still step, the death stamp, the hiding of a dead
// body, the status step of a dead man and action contexts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lib/Soldiers/actionContext.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"

namespace {

TEST(ManMovesRules, SpeedFactor) {
  struct Case {
    const char *what;
    float tired, wantedX, wantedZ, x, z, relMin, relMax, factor;
  } cases[] = {
      {"fresh, capped at 7.2", 0, 0, 10, 0, 3, 0.5f, 1.5f, 1.5f},
      {"fresh, cap without limits", 0, 0, 10, 0, 3, 0, 1000, 2.4f},
      {"tired, capped at 4.9", 1, 0, 10, 0, 3, 0, 1000, 4.9f / 3},
      {"tired, clamped", 1, 0, 10, 0, 3, 0.5f, 1.5f, 1.5f},
      {"half tired: cap 6.05", 0.5f, 0, 10, 0, 3, 0, 1000, 6.05f / 3},
      {"half tired below the cap", 0.5f, 0, 4.5f, 0, 3, 0.5f, 1.5f, 1.5f},
      {"slow", 0, 0, 2, 0, 3, 0.5f, 1.5f, 2.0f / 3},
      {"sideways counts", 0, 1.2f, 1.6f, 0, 3, 0, 1000, 2.0f / 3},
      {"standing raised to min", 0, 0, 0, 0, 3, 0.5f, 1.5f, 0.5f},
      {"natural speed 0: 1", 0, 0, 2, 0, 0, 0, 1000, 1.0f},
      {"natural speed 0: clamped", 0, 0, 2, 0, 0, 0, 0.8f, 0.8f},
      {"min above max gives max", 0, 0, 2, 0, 3, 2, 1, 1.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(Man::SpeedFactor(c.tired, c.wantedX, c.wantedZ, c.x, c.z, c.relMin, c.relMax), c.factor, 1e-6f);
  }
}

TEST(ManMovesRules, TurnsAndRanges) {
  EXPECT_NEAR(Man::StepTurn(2, 1, 0.1f), -0.1f, 1e-7f);
  EXPECT_NEAR(Man::StepTurn(-2, 1, 0.1f), 0.1f, 1e-7f);
  EXPECT_NEAR(Man::StepTurn(0.5f, 1, 0.1f), -0.05f, 1e-7f);
  EXPECT_NEAR(Man::StepTurn(5e-5f, 1, 0.1f), -5e-6f, 1e-10f);
  EXPECT_EQ(Man::StepTurn(2, 0, 0.1f), 0.0f);

  struct Range {
    float speed, step, relMin, relMax, min, max;
  } ranges[] = {
      {2, -2, 0, 1, 0, 4},      // forward step: 0..4
      {2, 0.5f, 0, 1, -1, 0},   // backward: smaller product first
      {2, -2, 0.5f, 1.5f, 2, 6},
      {2e9f, -2, 0, 1, 0, 0},   // no speed
  };
  for (const Range &r : ranges) {
    float min = 7, max = 7;
    Man::MoveRange(r.speed, r.step, r.relMin, r.relMax, min, max);
    EXPECT_FLOAT_EQ(min, r.min);
    EXPECT_FLOAT_EQ(max, r.max);
  }
}

TEST(ManMovesRules, MimicsOfTheSituation) {
  struct Case {
    bool danger, hurt;
    int mode;
    bool armed;
    const char *mimics;
  } cases[] = {
      {true, true, 4, true, "danger"}, {false, true, 4, true, "hurt"}, {false, false, 3, true, "aware"},
      {false, false, 3, false, "safe"}, {false, false, 4, false, "combat"}, {false, false, 5, true, "combat"},
      {false, false, 1, true, "safe"},  {false, false, 2, true, "safe"},
  };
  for (const Case &c : cases)
    EXPECT_STREQ(Man::StatusMimics(c.danger, c.hurt, c.mode, c.armed), c.mimics)
        << c.danger << c.hurt << c.mode << c.armed;
}

// A context that counts what it is told.
class CountingContext : public ActionContextDefault {
public:
  explicit CountingContext(int32_t fn) : ActionContextDefault(fn) {}
  void OnFinished() override { ++finished; }
  void OnProgress(float p) override { progress.push_back(p); }
  int finished = 0;
  std::vector<float> progress;
};

class ManMovesTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    mancolltest::WriteCollisionFiles(scope.dir);
    scope.WriteTexture("data/plain.paa");
    previousWorld = GWorld;
    GWorld = &world;
    Glob().time = 5000;
    std::string keys = mantypetest::ManTypeKeys;
    const std::string from = "moves = \"ManMoves\";";
    keys.replace(keys.find(from), from.size(), "moves = \"CollMoves\";");
    Use(std::string(mancolltest::MovesClasses()) +
        "class CfgFaces {}; class CfgGlasses { class None { texture = \"\"; }; };"
        "class RadioChannels { class DirectSpeakingChannel { level = 1; }; };"
        "class CfgVehicles { class Man { AI_TYPE_KEYS; " + keys + " }; };");
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> "Man";
    type = new ManType(cls);
    type->Load(cls, "");
    type->SetShape(mancolltest::ManModel({{1, 1}, {2, 1}, {3, 1}}, mancolltest::PatternPoints()));
  }
  void TearDown() override {
    type.Free();
    MovesTypeManBank().Clear();
    MovesTypeGestureManBank().Clear();
    GAnimationRTBank().Clear();
    ClearTypesAndConfig();
    GWorld = previousWorld;
  }
  Ref<Man> NewMan() {
    banktest::FrameLines quiet;
    return new Man(type, true);
  }

  banktest::DummyEngineScope scope;
  modelcache::ModelCacheScope cache;
  Ref<ManType> type;
  World world;
  World *previousWorld = nullptr;
};

} // namespace

TEST_F(ManMovesTest, PlaceOnGroundTurnsAboutTheVertical) {
  Ref<Man> man = NewMan();
  Matrix4P t = MIdentity;
  t.SetPosition(Vector3P(1, 2, 3));
  man->PlaceOnGround(t, 0.5f, 0.1f, true);
  EXPECT_EQ(t.Position(), Vector3P(1, 2, 3));
  Matrix3P rotation;
  rotation.SetRotationY(0.5f);
  EXPECT_EQ(t.Orientation().Direction(), rotation.Direction());
  EXPECT_NE(t.Orientation().Direction(), Vector3P(0, 0, 1));
  // Without applying, nothing changes.
  Matrix4P same = MIdentity;
  man->PlaceOnGround(same, 0.5f, 0.1f, false);
  EXPECT_EQ(same.Orientation().Direction(), Vector3P(0, 0, 1));
}

TEST_F(ManMovesTest, StillManTurnsTheGunAndDoesNotMove) {
  Ref<Man> man = NewMan();
  banktest::FrameLines frame;
  Matrix4P t;
  float turn = 1;
  man->SetContacts(true, false, false);
  EXPECT_FALSE(man->PrepareMovement(t, turn, 0.1f, 1));
  EXPECT_EQ(man->_turnGunCalls, 1);
  EXPECT_EQ(turn, 0.0f);
  // The saved block holds the move of before the step.
  EXPECT_EQ(man->_savedMove, man->_moves._primary._move.move);
  // An old object contact counts as a move.
  man->SetContacts(true, true, false);
  EXPECT_TRUE(man->PrepareMovement(t, turn, 0.1f, 1));
  EXPECT_FALSE(man->GetObjectContact());
}

TEST_F(ManMovesTest, DeathStampAndBodyHiding) {
  Ref<Man> man = NewMan();
  banktest::FrameLines frame;
  man->SetDead(true);
  Matrix4P t;
  float turn = 0;
  (void)man->PrepareMovement(t, turn, 0.1f, 1);
  EXPECT_EQ(man->_whenKilled, 5000);
  EXPECT_EQ(man->_lastHardMoveTime, 5000);
  EXPECT_EQ(man->_preciseCollisionUntil, 10000);
  // The stamp is set once.
  Glob().time = 6000;
  (void)man->PrepareMovement(t, turn, 0.1f, 1);
  EXPECT_EQ(man->_whenKilled, 5000);
}

TEST_F(ManMovesTest, PlayActionWithoutMoveEndsTheContext) {
  Ref<Man> man = NewMan();
  Ref<CountingContext> context = new CountingContext(0);
  EXPECT_FALSE(man->PlayAction(-1, context, true));
  EXPECT_EQ(context->finished, 1);
  EXPECT_EQ(man->_moves._externalMove.move, -1);
}

TEST_F(ManMovesTest, PlayActionVariantTimes) {
  Ref<Man> man = NewMan();
  const int stand = man->GetMovesType()->FindMove("Stand");
  const int lying = man->GetMovesType()->FindMove("Lying");
  ASSERT_GE(stand, 0);
  ASSERT_GE(lying, 0);
  // A new posture: the posture move and a delay (0 here) are set; no
  // variant then waits ten minutes.
  (void)man->PlayAction(stand, nullptr, true);
  EXPECT_EQ(man->_postureMove, stand);
  EXPECT_EQ(man->_variantTime, 5000 + 600000);
  // Before the variant time, in the same posture, a context goes to the
  // running move.
  Ref<CountingContext> context = new CountingContext(0);
  EXPECT_TRUE(man->PlayAction(stand, context, true) || man->_moves._queue.Size() == 0);
  EXPECT_EQ(man->_postureMove, stand);
  // Another posture restarts the timer.
  (void)man->PlayAction(lying, nullptr, true);
  EXPECT_EQ(man->_postureMove, lying);
}

TEST_F(ManMovesTest, ReloadContextsLoadOnlyWhatMatches) {
  Ref<Man> man = NewMan();
  banktest::FrameLines frame;
  // Texts without a bar or naming no slot load nothing and do not fail.
  for (const char *text : {"Rifle", "Rifle|RifleMuzzle", "|", ""}) {
    Ref<CountingContext> context = new CountingContext(2);
    context->param3 = text;
    man->ContextDone(context);
    EXPECT_EQ(context->finished, 1) << text;
  }
}

TEST_F(ManMovesTest, DeadManStatus) {
  Ref<Man> man = NewMan();
  banktest::FrameLines frame;
  man->SetDead(true);
  man->_turnWanted = 1;
  man->_leanZRotWanted = 1;
  man->SimulateStatus(0.1f, 0);
  EXPECT_EQ(man->_turnWanted, 0.0f);
  EXPECT_EQ(man->_leanZRotWanted, 0.0f);
  EXPECT_EQ(man->_tired, 0.0f);
}
