// A man's answers to the entity operations: the clutter sphere and bend
// of a lying man, the dead state, the scream on a damaged hit point with
// its sound and danger report, the sinking offset of a hidden body, the
// clean-up of his optics effects and the release of his sounds.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Soldiers/manAimFixture.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace {

// The tolerance is absolute. Near 100, neighbouring floats are about 7.6e-6 apart, so a check of a
// 100 m distance with it accepts no value but 100 itself.
constexpr float MentTol = 1e-6f;

// The sound scene that records what the scream asks of it, in order.
class ScreamScene : public SoundScene {
public:
  // One call as it arrived, less the unnamed bool. The field order matters, because OpenAndPlay
  // fills the struct by position. The source is a bare pointer, meant for comparing identity and
  // not for keeping the object alive.
  struct Opened {
    std::string name;
    Object *source;
    Vector3P position, velocity;
    float volume, frequency, distance;
  };
  Ref<AbstractWave> OpenAndPlay(const char *name, Object *source, bool, const Vector3P &position,
                                const Vector3P &velocity, float volume, float frequency, float distance) override {
    log.push_back("OpenAndPlay");
    // A std::string must not be built from a null pointer, so a missing name is recorded as an
    // empty one.
    opened.push_back({name ? name : "", source, position, velocity, volume, frequency, distance});
    // The call is logged before the refusal, so a test can tell a refused wave from one that was
    // not asked for.
    if (refuse) return Ref<AbstractWave>();
    Ref<RecordingWave> wave = new RecordingWave(name);
    // The scene holds its own reference, so the calls made on a wave stay readable whatever the
    // man does with his.
    waves.push_back(wave);
    return wave.GetRef();
  }
  void AdjustForSoundDelay(AbstractWave *wave) override {
    log.push_back("AdjustForSoundDelay");
    // This needs a wave opened since the last Clear, because back() on an empty vector is
    // undefined.
    EXPECT_EQ(wave, waves.back().GetRef());
  }
  void AddSound(AbstractWave *wave) override {
    log.push_back("AddSound");
    EXPECT_EQ(wave, waves.back().GetRef());
  }
  // Starts a new recording between the cases of one test. The refuse switch keeps its value.
  void Clear() {
    log.clear();
    opened.clear();
    waves.clear();
  }
  std::vector<std::string> log;
  std::vector<Opened> opened;
  std::vector<Ref<RecordingWave>> waves;
  bool refuse = false;
};

// The landscape whose danger reports are recorded.
class DangerLand : public Landscape {
public:
  using Landscape::Landscape;
  struct Report {
    int kind;
    EntityAI *cause;
    Vector3P position;
    float radius;
  };
  // Replaces the base behaviour completely: the report is stored and nothing is passed on to
  // Landscape. The two flags at the end are not recorded.
  void RevealShooter(int kind, EntityAI *shooter, const Vector3P &position, float radius, bool, bool) override {
    reports.push_back({kind, shooter, position, radius});
  }
  std::vector<Report> reports;
};

// A wave that notes in a shared list when it is stopped, and how many
// holders it had then.
class OrderWave : public RecordingWave {
public:
  OrderWave(const char *name, std::vector<std::string> &order) : RecordingWave(name), _order(order) {}
  void Stop() override {
    // The holders are counted at the moment of the stop, before the base class runs. A wave held
    // by the test and by the man gives "gear:2"; had the man let go first, it would read "gear:1".
    _order.push_back(std::string(Name().Data()) + ":" + std::to_string(RefCounter()));
    RecordingWave::Stop();
  }

private:
  // A reference to the test's list, so the list has to outlive every call of Stop.
  std::vector<std::string> &_order;
};

// Puts a recording sound scene and landscape behind the globals for the length of each test, and
// saves the random generator so that a test may reseed it.
class ManEntityTest : public manaimtest::ManAimTest {
protected:
  // Two hit-damage sets, and a lying move that lies fully on the ground.
  std::string AdjustConfig(std::string text) const override {
    // Both alternatives weigh 0.5, so a draw below one half picks h1.wss and any other draw picks
    // h2.wss. The same text serves as SetA and SetB, which makes 0 and 1 the valid rows.
    const std::string set = "alternatives[] = {{{\"h1.wss\", 1, 1, 100}, 0.5}, {{\"h2.wss\", 1, 1, 100}, 0.5}};";
    text = manaimtest::ReplaceOnce(text, "class HitDamage {};",
                                   "class HitDamage { class SetA { " + set + " }; class SetB { " + set + " }; };");
    // Flat goes in just ahead of Aimed, where Free is already defined and can be inherited from.
    return manaimtest::ReplaceOnce(text, "class Aimed : Free {",
                                   "class Flat : Free { onLandBeg = 1; onLandEnd = 1; };\n    class Aimed : Free {");
  }
  void SetUp() override {
    ManAimTest::SetUp();
    savedRandom = GRandGen;
    previousScene = GSoundScene;
    previousLandscape = GLandscape;
    {
      banktest::FrameLines quiet;
      scene = std::make_unique<ScreamScene>();
    }
    land = std::make_unique<DangerLand>(GEngine, &world, true);
    GSoundScene = scene.get();
    GLandscape = land.get();
  }
  void TearDown() override {
    // The globals are put back before the objects they point to are destroyed, so nothing run
    // during the destruction can reach a dead scene or landscape through them. The base class goes
    // last, in the reverse order of SetUp.
    GSoundScene = previousScene;
    GLandscape = previousLandscape;
    land.reset();
    scene.reset();
    GRandGen = savedRandom;
    ManAimTest::TearDown();
  }
  // A man standing (or lying) at the origin facing +z, aiming from the
  // origin.
  Ref<manaimtest::RecoilSoldier> Placed(const char *move) {
    Ref<manaimtest::RecoilSoldier> man = NewSoldier(move);
    man->SetTransform(MIdentity);
    // Written directly, so that the points the tests pass in are also offsets from the aiming
    // position.
    man->_aimingPositionWorld = Vector3P(0, 0, 0);
    return man;
  }
  // A seed whose first draw lies below (or from) one half.
  static int32_t SeedFor(bool low) {
    // Tries seeds from 1 upwards until one fits. The probe is built with the same arguments, (0,
    // seed), as the generator the test installs, so both begin with the same draw. A draw of
    // exactly 0.5 counts as not low.
    for (int32_t seed = 1;; ++seed) {
      RandomGenerator probe(0, seed);
      if ((probe.NextFloat() < 0.5f) == low) return seed;
    }
  }

  RandomGenerator savedRandom{0, 1};
  std::unique_ptr<ScreamScene> scene;
  std::unique_ptr<DangerLand> land;
  SoundScene *previousScene = nullptr;
  Landscape *previousLandscape = nullptr;
};

} // namespace

TEST_F(ManEntityTest, ClutterSphereOfALyingMan) {
  Ref<manaimtest::RecoilSoldier> lying = Placed("Flat");
  Ref<manaimtest::RecoilSoldier> standing = Placed("Free");
  // The cases below rest on these two values, so the test stops here if the moves do not give
  // them.
  ASSERT_FLOAT_EQ(lying->GetOnLandValue(), 1);
  ASSERT_FLOAT_EQ(standing->GetOnLandValue(), 0);
  struct Case {
    const char *what;
    manaimtest::RecoilSoldier *man;
    // The distance is measured from the aiming position. At 3.6 m the point lies farther off than
    // the sphere's 3 m and the passed 0.5 m together, and the answer is 0.
    float distance, answer;
  } cases[] = {
      {"lying, 2 m", lying, 2, 3},
      {"lying, 3.6 m", lying, 3.6f, 0},
      {"standing", standing, 2, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A marker value: when the answer is 0 the centre has to come back untouched.
    Vector3P centre(7, 7, 7);
    EXPECT_FLOAT_EQ(c.man->ClutterBendingSphere(Vector3P(0, 0, c.distance), 0.5f, centre), c.answer);
    EXPECT_EQ(centre, c.answer > 0 ? c.man->_aimingPositionWorld : Vector3P(7, 7, 7));
  }
  // The centre is the aiming position wherever it lies.
  lying->_aimingPositionWorld = Vector3P(10, 1, -4);
  Vector3P centre;
  // The point is 1 m from the moved aiming position but almost 12 m from the origin, where the man
  // still stands. Measuring from the man would therefore answer 0.
  EXPECT_FLOAT_EQ(lying->ClutterBendingSphere(Vector3P(11, 1, -4), 0.5f, centre), 3);
  EXPECT_EQ(centre, Vector3P(10, 1, -4));
}

TEST_F(ManEntityTest, ClutterBendAwayFromALyingMan) {
  Ref<manaimtest::RecoilSoldier> lying = Placed("Flat");
  // The rows follow one reckoning. Take the distance d with its sideways part doubled, less r. The
  // weight is 2 - 2d, kept within 0 and 1, and the push is 5 times the weight, scaled by d / 0.25
  // below a quarter. So d = 0.2 gives 5 * 0.8 = 4, and d = 0.75 gives weight 0.5 and push 2.5. A
  // point 0.4 m to the side has d = 0.8, weight 0.4 and push 2.
  struct Case {
    const char *what;
    Vector3P p;
    float r, bx, bz, weight;
  } cases[] = {
      {"inner quarter scales down", {0, 0, 0.2f}, 0, 0, 4, 1},
      {"inner half in full", {0, 0, 0.4f}, 0, 0, 5, 1},
      {"outer half fades", {0, 0, 0.75f}, 0, 0, 2.5f, 0.5f},
      {"sideways the ellipse doubles the distance", {0.4f, 0, 0}, 0, 2, 0, 0.4f},
      {"sideways beyond the ellipse", {0.6f, 0, 0}, 0, 0, 0, 0},
      {"at the aiming position", {0, 0, 0}, 0, 0, 0, 1},
      {"measured from the sphere", {0, 0, 0.7f}, 0.5f, 0, 4, 1},
      {"inside the sphere", {0, 0, 0.3f}, 0.5f, 0, 0, 1},
      {"beyond the sphere's reach", {0, 0, 1.6f}, 0.5f, 0, 0, 0},
      {"behind, pushed backwards", {0, 0, -0.4f}, 0, 0, -5, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from 9 shows that both outputs are set, not added to, and that they are written
    // even when the push is 0.
    float bx = 9, bz = 9;
    EXPECT_NEAR(lying->ClutterFlattening(bx, bz, c.p, c.r), c.weight, MentTol);
    EXPECT_NEAR(bx, c.bx, MentTol);
    EXPECT_NEAR(bz, c.bz, MentTol);
  }
  // The ellipse turns with the man: turned a quarter, a point 0.4 m ahead
  // is pushed in full along his direction.
  Matrix4P turned;
  turned.SetRotationY(1.5707964f);
  turned.SetPosition(VZero);
  lying->SetTransform(turned);
  // The direction is read back from the man, so the test does not depend on which way a positive
  // angle turns; the check below accepts +x as well as -x.
  const Vector3P ahead = lying->GetTransform().Direction();
  ASSERT_NEAR(std::fabs(ahead.X()), 1, 1e-6f);
  float bx = 0, bz = 0;
  // If the ellipse stayed with the world axes, this point would count as sideways: d = 0.8 and
  // weight 0.4, as in the table. Weight 1 and a push of 5 show that it turned.
  EXPECT_NEAR(lying->ClutterFlattening(bx, bz, ahead * 0.4f, 0), 1, MentTol);
  EXPECT_NEAR(bx, 5 * ahead.X(), 1e-5f);
  EXPECT_NEAR(bz, 5 * ahead.Z(), 1e-5f);

  // A standing man bends nothing.
  Ref<manaimtest::RecoilSoldier> standing = Placed("Free");
  // Set away from 0 again, so the zeros below must have been written by the call. The returned
  // weight is not checked here.
  bx = bz = 9;
  standing->ClutterFlattening(bx, bz, Vector3P(0, 0, 0.4f), 0);
  EXPECT_EQ(bx, 0);
  EXPECT_EQ(bz, 0);
}

TEST_F(ManEntityTest, DeadForGoodByDamageOrVitalHitPoints) {
  struct Case {
    const char *what;
    float total;
    // -1 stands for no hit, and the loop then leaves the hit points alone.
    int hit;
    float hitDamage;
    bool dead;
  } cases[] = {
      {"total damage 1", 1, -1, 0, true},
      {"HitBody destroyed, total 0.2", 0.2f, type->GetHitBody(), 0.9f, true},
      {"HitHead destroyed", 0, type->GetHitHead(), 1, true},
      {"HitBody hurt below destroyed", 0.2f, type->GetHitBody(), 0.85f, false},
      {"another hit point destroyed", 0, 2, 1, false},
  };
  // An index of -1 would make the loop skip the hit without a word, and the vital rows would no
  // longer test what they say.
  ASSERT_GE(type->GetHitHead(), 0);
  ASSERT_GE(type->GetHitBody(), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<manaimtest::RecoilSoldier> man = Placed("Free");
    // A wanted turn that is not 0, so that its clearing for a dead man, and its survival for a
    // living one, can be seen.
    man->_turnWanted = 0.5f;
    man->SetDamageValue(c.total);
    if (c.hit >= 0) man->SetHitPartDamage(nullptr, c.hit, c.hitDamage, false);
    man->UpdateDeadState();
    EXPECT_EQ(man->IsDead(), c.dead);
    EXPECT_EQ(man->_turnWanted, c.dead ? 0.0f : 0.5f);
    // Healed, a dead man stays dead and keeps wanting no turn.
    man->SetDamageValue(0);
    if (c.hit >= 0) man->SetHitPartDamage(nullptr, c.hit, 0, false);
    man->_turnWanted = 0.5f;
    man->UpdateDeadState();
    EXPECT_EQ(man->IsDead(), c.dead);
    EXPECT_EQ(man->_turnWanted, c.dead ? 0.0f : 0.5f);
  }
}

TEST_F(ManEntityTest, ScreamOnAHitPart) {
  Ref<manaimtest::RecoilSoldier> man = Placed("Free");
  Matrix4P frame = MIdentity;
  frame.SetPosition(Vector3P(3, 0, 4));
  man->SetTransform(frame);
  man->SetEntitySpeed(Vector3P(1, 0, 2));
  Ref<AIUnit> unit = new AIUnit(man);
  man->SetBrain(unit);
  Ref<manaimtest::RecoilSoldier> shooter = Placed("Free");
  // Selects SetA; the expected sound parameters are read from the same row.
  man->_hitDamageRow = 0;
  const int body = type->GetHitBody();
  // The sound's loader takes the volume from the distance given.
  const SoundPars &pars = type->GetHitDamage()[0].alternatives[0];
  ASSERT_NEAR(pars.vol, 0.1f, MentTol);
  ASSERT_NEAR(pars.freq, 1, MentTol);

  struct Case {
    const char *what;
    bool low;
    const char *file;
  } picks[] = {{"u below one half", true, "h1.wss"}, {"u from one half", false, "h2.wss"}};
  for (const Case &c : picks) {
    SCOPED_TRACE(c.what);
    scene->Clear();
    land->reports.clear();
    // The second pick runs at the same clock time as the first, so without this reset the man
    // would still be in his silent period.
    man->_whenScreamed = ManTime::Never;
    GRandGen = RandomGenerator(0, SeedFor(c.low));
    // A copy of the generator foretells the man's draws without using them up. The first picks the
    // alternative and the second is r for the frequency, whose factor 0.95 + 0.1 * r runs from
    // 0.95 to 1.05; r = 0.5 leaves it at 1.
    RandomGenerator draws = GRandGen;
    draws.NextFloat();
    const float r = draws.NextFloat();
    man->OnHitPointDamaged(body, shooter);
    EXPECT_EQ(man->_whenScreamed, Glob().time);
    ASSERT_EQ(scene->opened.size(), 1u);
    const ScreamScene::Opened &o = scene->opened[0];
    // Searched for as a part of the name, so a folder in front of the file name does no harm.
    EXPECT_NE(o.name.find(c.file), std::string::npos) << o.name;
    EXPECT_EQ(o.source, man.GetRef());
    EXPECT_EQ(o.position, Vector3P(3, 0, 4));
    EXPECT_EQ(o.velocity, Vector3P(1, 0, 2));
    EXPECT_NEAR(o.volume, pars.vol, MentTol);
    EXPECT_NEAR(o.frequency, pars.freq * (0.95f + 0.1f * r), MentTol);
    EXPECT_NEAR(o.distance, 100, MentTol);
    // The order counts: the wave is adjusted for the sound delay before it is added to the scene.
    EXPECT_EQ(scene->log, (std::vector<std::string>{"OpenAndPlay", "AdjustForSoundDelay", "AddSound"}));
    ASSERT_EQ(scene->waves.size(), 1u);
    EXPECT_EQ(scene->waves[0]->Calls("SetMode"), (std::vector<std::vector<float>>{{1, -1}}));
    ASSERT_EQ(land->reports.size(), 1u);
    EXPECT_EQ(land->reports[0].kind, 7);
    EXPECT_EQ(land->reports[0].cause, shooter.GetRef());
    EXPECT_EQ(land->reports[0].position, Vector3P(3, 0, 4));
    EXPECT_FLOAT_EQ(land->reports[0].radius, 80);
  }

  // Within 3 s of a scream the man stays silent.
  struct Later {
    int32_t after;
    // The limit itself is still silent: 3000 ms after a scream gives nothing, 3500 ms gives a new
    // one.
    bool screams;
  } later[] = {{2000, false}, {3000, false}, {3500, true}};
  for (const Later &l : later) {
    SCOPED_TRACE(l.after);
    const int32_t start = Glob().time;
    man->_whenScreamed = start;
    scene->Clear();
    Glob().time = start + l.after;
    man->OnHitPointDamaged(body, shooter);
    // The clock goes back before the checks, which reckon from the saved start.
    Glob().time = start;
    EXPECT_EQ(scene->opened.size(), l.screams ? 1u : 0u);
    // A hit that draws no scream leaves the stamp alone, so repeated hits do not prolong the
    // silence.
    EXPECT_EQ(man->_whenScreamed, l.screams ? start + l.after : start);
  }

  // A clock near the ends of the 32-bit range: the window is computed
  // without wrapping.
  struct Clock {
    const char *what;
    // In the first row 500 ms have passed, so he is silent. Taking 3000 from that clock would fall
    // below INT32_MIN, and a wrapped result would look like a very late time and let him scream.
    // In the last row 4000 ms have passed and he screams.
    int32_t now, last;
    bool screams;
  } clocks[] = {
      {"just after the lowest time", INT32_MIN + 1000, INT32_MIN + 500, false},
      {"never screamed, late clock", INT32_MAX - 10, ManTime::Never, true},
      {"long ago, low clock", INT32_MIN + 5000, INT32_MIN + 1000, true},
  };
  const int32_t start = Glob().time;
  for (const Clock &c : clocks) {
    SCOPED_TRACE(c.what);
    scene->Clear();
    Glob().time = c.now;
    man->_whenScreamed = c.last;
    man->OnHitPointDamaged(body, shooter);
    EXPECT_EQ(scene->opened.size(), c.screams ? 1u : 0u);
  }
  // The fixture's own TearDown does not set the clock back, so the test does it.
  Glob().time = start;
  man->SetBrain(nullptr);
}

TEST_F(ManEntityTest, NoScreamOrNoDangerReport) {
  Ref<manaimtest::RecoilSoldier> shooter = Placed("Free");
  Ref<manaimtest::RecoilSoldier> vehicle = Placed("Free");
  struct Case {
    const char *what;
    int row;
    bool brain, deadBrain, headDestroyed, attached, source, noScene;
    // How many sounds and how many danger reports are expected. They are counted apart because
    // either can happen without the other.
    size_t opened, reports;
    // The share of the sound's volume.
    float volume;
  } cases[] = {
      {"no brain", 0, false, false, false, false, true, false, 0, 0, 0},
      {"dead brain", 0, true, true, false, false, true, false, 0, 0, 0},
      {"head destroyed", 0, true, false, true, false, true, false, 0, 0, 0},
      {"attached: muffled, no report", 0, true, false, false, true, true, false, 1, 0, 0.2f},
      {"no source: no report", 0, true, false, false, false, false, false, 1, 0, 1},
      {"row -1", -1, true, false, false, false, true, false, 0, 0, 0},
      {"row past the sets", 5, true, false, false, false, true, false, 0, 0, 0},
      {"no sound scene", 0, true, false, false, false, true, true, 0, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new man for each row, so that no stamp, damage or attachment carries over from the row
    // before.
    Ref<manaimtest::RecoilSoldier> man = Placed("Free");
    man->_hitDamageRow = c.row;
    Ref<AIUnit> unit;
    if (c.brain) {
      unit = new AIUnit(man);
      man->SetBrain(unit);
      if (c.deadBrain) unit->SetLifeState(LifeDead);
    }
    if (c.headDestroyed) man->SetHitPartDamage(nullptr, type->GetHitHead(), 1, false);
    if (c.attached) man->AttachTo(vehicle.GetRef(), VZero, -1);
    scene->Clear();
    land->reports.clear();
    // The scene is missing just for the one call and is back before the checks.
    GSoundScene = c.noScene ? nullptr : scene.get();
    man->OnHitPointDamaged(type->GetHitBody(), c.source ? shooter.GetRef() : nullptr);
    GSoundScene = scene.get();
    EXPECT_EQ(scene->opened.size(), c.opened);
    // The set's own volume is 0.1, so an attached man is expected at 0.2 * 0.1 = 0.02.
    if (c.opened) { EXPECT_NEAR(scene->opened[0].volume, c.volume * 0.1f, MentTol); }
    EXPECT_EQ(land->reports.size(), c.reports);
    // Without a sound scene the scream still counts: the time is stamped and the danger reported
    // although nothing was opened. The rows that fail earlier leave the stamp at Never.
    const bool screamed = c.opened > 0 || c.noScene;
    EXPECT_EQ(man->_whenScreamed, screamed ? Glob().time : ManTime::Never);
    if (c.attached) man->Detach();
    man->SetBrain(nullptr);
  }
}

TEST_F(ManEntityTest, ARefusedWaveIsNotKept) {
  Ref<manaimtest::RecoilSoldier> man = Placed("Free");
  Ref<AIUnit> unit = new AIUnit(man);
  man->SetBrain(unit);
  man->_hitDamageRow = 1;
  scene->refuse = true;
  man->OnHitPointDamaged(type->GetHitBody(), nullptr);
  // Neither of the later steps may follow, since there is no wave to adjust or add. The time is
  // stamped all the same, so a refused sound also starts the silent period.
  EXPECT_EQ(scene->log, (std::vector<std::string>{"OpenAndPlay"}));
  EXPECT_EQ(man->_whenScreamed, Glob().time);
  man->SetBrain(nullptr);
}

TEST_F(ManEntityTest, DammagedEventRunsAlsoForADeadBrain) {
  for (bool dead : {false, true}) {
    SCOPED_TRACE(dead);
    Ref<manaimtest::RecoilSoldier> man = Placed("Free");
    man->_hitDamageRow = 0;
    Ref<AIUnit> unit = new AIUnit(man);
    man->SetBrain(unit);
    if (dead) unit->SetLifeState(LifeDead);
    man->GetEventHandlers(EEDammaged).Add(RString("seen = 1"));
    // Both passes share one world, so the variable left by the first would make the second succeed
    // without its event.
    world.GetMissionNamespace()->VarDelete("seen");
    scene->Clear();
    man->OnHitPointDamaged(type->GetHitBody(), nullptr);
    EXPECT_TRUE(entitytest::HasMissionGlobal(world, "seen"));
    EXPECT_EQ(scene->opened.size(), dead ? 0u : 1u);
    man->SetBrain(nullptr);
  }
}

TEST_F(ManEntityTest, HiddenBodySinks) {
  Ref<manaimtest::RecoilSoldier> man = Placed("Free");
  man->_hideBody = 0.3f;
  Vector3P offset(9, 9, 9);
  man->GetModelOffset(offset);
  EXPECT_EQ(offset, Vector3P(0, -0.3f, 0));
  const Entity &entity = *man;
  // The offset still holds the first answer here, so a call that added to it would show -0.6.
  entity.GetModelOffset(offset);
  EXPECT_EQ(offset, Vector3P(0, -0.3f, 0));
}

TEST_F(ManEntityTest, CleanUpDestroysTheOpticsEffectsOnce) {
  // A local engine, so the global must point elsewhere again before the test ends.
  enginetest::RecordingEngine engine;
  Engine *previous = GEngine;
  GEngine = &engine;
  Ref<manaimtest::RecoilSoldier> man = Placed("Free");
  Ref<AIUnit> unit = new AIUnit(man);
  man->SetBrain(unit);
  // -1 marks an entry without an effect: it is dropped from the list but not passed to the engine,
  // hence two calls for three entries.
  for (int32_t handle : {4, -1, 7}) man->_ppeHndls.Add(handle);
  man->CleanUp();
  const auto destroyed = engine.CallsOf("DestroyPostEffect");
  ASSERT_EQ(destroyed.size(), 2u);
  EXPECT_EQ(destroyed[0].args[0], 4);
  EXPECT_EQ(destroyed[1].args[0], 7);
  EXPECT_EQ(man->_ppeHndls.Size(), 0);
  EXPECT_EQ(man->GetBrain(), nullptr) << "the person's clean-up let the brain go";
  // Forgets the first round, so any call found after the second clean-up would be a handle
  // destroyed twice.
  engine.ClearRecord();
  man->CleanUp();
  EXPECT_TRUE(engine.CallsOf("DestroyPostEffect").empty());
  GEngine = previous;
}

TEST_F(ManEntityTest, UnloadSoundStopsThenReleasesEverySlotInOrder) {
  Ref<manaimtest::RecoilSoldier> man = Placed("Free");
  std::vector<std::string> order;
  // The test's own references keep the waves alive after the man lets go, and they are the second
  // holder in the counts below.
  std::vector<Ref<OrderWave>> waves;
  struct Slot {
    const char *name;
    // Pointers to members let one loop fill and check all the slots. The table's order differs
    // from the expected release order, so the latter cannot simply mirror the filling.
    Ref<AbstractWave> Man::*slot;
  } slots[] = {
      {"environ", &Man::_soundEnviron},     {"breath", &Man::_soundBreath},   {"equipment", &Man::_soundEquipment},
      {"gear", &Man::_soundGear},           {"hit", &Man::_soundHit},         {"vegetation", &Man::_soundVegetation},
      {"further1", &Man::_soundFurther1},   {"further2", &Man::_soundFurther2},
  };
  for (const Slot &s : slots) {
    waves.push_back(new OrderWave(s.name, order));
    (man.GetRef()->*s.slot) = waves.back().GetRef();
  }
  // Two entries are enough to show that the list is emptied; no wave is put into them here, so
  // they add nothing to the recorded order.
  man->GetWeaponsState()._weaponSounds.Resize(2);
  man->UnloadSound();
  // Each wave is stopped while the man still holds it (two holders), then
  // let go.
  EXPECT_EQ(order, (std::vector<std::string>{"further1:2", "breath:2", "environ:2", "equipment:2", "gear:2",
                                             "further2:2", "hit:2", "vegetation:2"}));
  for (const Slot &s : slots) EXPECT_FALSE(man.GetRef()->*s.slot) << s.name;
  for (const Ref<OrderWave> &wave : waves) EXPECT_EQ(wave->RefCounter(), 1) << wave->Name().Data();
  EXPECT_EQ(man->GetWeaponsState()._weaponSounds.Size(), 0) << "the weapons' sounds are released too";
  // Empty slots are passed over.
  order.clear();
  man->UnloadSound();
  EXPECT_TRUE(order.empty());
}
