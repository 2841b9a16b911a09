// The moves a man plays through the person interface: switching at once to
// an action's move in a posture (by name, by built-in action, for the dead,
// with the weapons' posture), the reset that comes with it, playing a move
// with its "AnimChanged" event, the idle variants and steps of a seated man,
// the weapons he keeps, his answers to the speech rows and the drawing of
// his night-vision goggles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"
#include "tests/lib/World/recordingSound.hpp"
#include "tests/support/rtmWriter.hpp"

namespace manmovestest {

// Every action of the test's moves, empty unless a map names a move.
const char *const ActionNames = "Default = \"\"; Die = \"DieMove\"; Stand = \"\"; PutDownEnd = \"\"; "
                                "WalkF = \"\"; Wave = \"\";";

// Builds the moves config from the collision tests' text by swapping three parts: the list of
// actions, the action maps and the states. What lies between them, from "class Interpolations" up
// to the states, stays as that text has it.
std::string MovesText() {
  std::string text = mancolltest::MovesClasses();
  // A pattern that isn't found is reported as a test failure, so a change in the shared text can't
  // leave the config quietly unedited.
  auto replace = [&text](const std::string &from, const std::string &to) {
    const size_t at = text.find(from);
    if (at == std::string::npos)
      ADD_FAILURE() << from;
    else
      text.replace(at, from.size(), to);
  };
  // The names here match those in ActionNames, so NoActions has an entry for each of them. "Stop"
  // and "NoSuch", which the tests ask for, are left out of both.
  replace("class ManActions {};", "class ManActions { Default = 0; Die = 0; Stand = 0; PutDownEnd = 0; WalkF = 0; Wave = 0; };");
  const size_t actions = text.find("  class Actions {");
  const size_t actionsEnd = text.find("  class Interpolations");
  // Each map inherits from NoActions and overrides just the entries it names. That is how "Die"
  // leads to DieMove even from LyingActs. "Wave" is an array whose second element puts it on the
  // gestures layer, so it gives the body no move.
  text.replace(actions, actionsEnd - actions,
               std::string("  class Actions {\n"
                           "    class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0; ") +
                   ActionNames +
                   " };\n"
                   "    class StandActs : NoActions { upDegree = 10; Default = \"StandMove\"; Stand = \"StandMove\";\n"
                   "      WalkF = \"WalkMove\"; PutDownEnd = \"StandMove\"; Wave[] = {\"WaveGesture\", \"Gesture\"}; };\n"
                   "    class CombatActs : NoActions { upDegree = 8; Default = \"CombatMove\"; Stand = \"StandMove\"; };\n"
                   "    class PistolActs : NoActions { upDegree = 9; Default = \"PistolMove\"; };\n"
                   "    class NoWeaponActs : NoActions { upDegree = 12; Default = \"NoWeaponMove\"; };\n"
                   "    class LyingActs : NoActions { upDegree = 4; Default = \"LyingMove\"; Stand = \"StandMove\"; };\n"
                   "    class CrouchActs : NoActions { upDegree = 6; Default = \"CrouchMove\"; };\n"
                   "  };\n");
  const size_t states = text.find("  class States {");
  const size_t statesEnd = text.find("class CollMoves");
  // The replaced span ends just before "class CollMoves", so this text must close both the states
  // and the class around them. The variantAfter triples differ from move to move, which lets a
  // test tell whose triple set the next variant time: 4, 5, 6 for VarA and 7, 8, 9 for VarB, not
  // StandMove's 1, 2, 3.
  text.replace(states, statesEnd - states,
               "  class States {\n"
               "    class StandMove : Default { variantsPlayer[] = {\"VarA\", 0.3, \"VarB\", 0.7};\n"
               "      variantsAI[] = {\"VarB\", 1}; variantAfter[] = {1, 2, 3};\n"
               "      connectTo[] = {\"WalkMove\", 1, \"VarA\", 1, \"VarB\", 1}; };\n"
               "    class WalkMove : Default { file = \"anim\\walk.rtm\"; speed = 2.5; connectTo[] = {\"StandMove\", 1}; };\n"
               "    class CombatMove : Default { Actions = \"CombatActs\"; connectTo[] = {\"StandMove\", 1}; };\n"
               "    class PistolMove : Default { Actions = \"PistolActs\"; };\n"
               "    class NoWeaponMove : Default { Actions = \"NoWeaponActs\"; };\n"
               "    class LyingMove : Default { Actions = \"LyingActs\"; };\n"
               "    class CrouchMove : Default { Actions = \"CrouchActs\"; };\n"
               "    class DieMove : Default { Actions = \"NoActions\"; };\n"
               "    class VarA : Default { variantAfter[] = {4, 5, 6}; };\n"
               "    class VarB : Default { variantAfter[] = {7, 8, 9}; };\n"
               "  };\n"
               "};\n");
  return text;
}

// The raw string keeps backslashes as they are, so "\data\nvg.p3d" holds no line break. The two
// goggles differ in that OpticGoggles has an optics model to draw. Throw and Put must be defined
// because RemoveAllWeapons is expected to leave the man with them.
const char *const WeaponClasses = R"(
class CfgAmmo { class Round { simulation = "shotBullet"; hit = 5; }; };
class CfgMagazines { class Mag { scope = 2; count = 30; ammo = "Round"; }; };
class CfgWeapons {
  class Goggles { scope = 2; simulation = "NVGoggles"; type = 0x20000; };
  class OpticGoggles { scope = 2; simulation = "NVGoggles"; type = 0x20000; muzzles[] = {"this"};
    magazines[] = {}; modes[] = {"this"}; modelOptics = "\data\nvg.p3d"; };
  class Rifle { scope = 2; type = 1; muzzles[] = {"this"}; magazines[] = {"Mag"}; modes[] = {"this"}; };
  class Pistol { scope = 2; type = 2; muzzles[] = {"this"}; magazines[] = {"Mag"}; modes[] = {"this"}; };
  class Throw { scope = 2; type = 0; };
  class Put { scope = 2; type = 0; };
};
)";

// A man whose moves advance, status and head turn are recorded.
class RecordingMan : public Man {
public:
  using Man::Man;
  // Nothing is advanced, so a man stays in the move he was placed in and a planned move stays in
  // the queue, where Planned can read it.
  bool AdvanceMoves(float &, float &, float &, float deltaT, int) override {
    advanced.push_back(deltaT);
    return false;
  }
  // The importance is stored as a float so that one pair type holds both arguments.
  void SimulateStatus(float deltaT, int importance) override { statuses.push_back({deltaT, float(importance)}); }
  // Only the rate is kept, since that is what differs between a player's man and an AI man.
  bool TurnHead(float deltaT, float rate) override {
    headRates.push_back(rate);
    return false;
  }
  std::vector<float> advanced, headRates;
  std::vector<std::pair<float, float>> statuses;
};

// Each test gets its own world, config and man type. The men are made by the tests, through NewMan
// or from a type of their own.
class ManPersonMovesTest : public typetest::TypeConfigTest {
protected:
  // The files are written first and the config is put in use next, because loading the type and
  // its shape reads from both.
  void SetUp() override {
    mancolltest::WriteCollisionFiles(scope.dir);
    scope.WriteTexture("data/plain.paa");
    // The animation's step is 0.5 along X and 1.25 along Z, the values that GetActionStep("WalkF")
    // must give back.
    testsupport::RtmFile walk;
    walk.step[0] = 0.5f;
    walk.step[2] = 1.25f;
    walk.boneNames = {"pelvis"};
    // Both phases hold the pelvis at the same point, so the movement comes from the step alone and
    // not from the bone.
    for (int p = 0; p < 2; ++p) {
      testsupport::RtmPhase phase;
      phase.time = float(p);
      phase.bones = {testsupport::RtmAt("pelvis", 0, 1, 0)};
      walk.phases.push_back(phase);
    }
    scope.dir.Write("anim/walk.rtm", testsupport::WriteRtm(walk));
    // The goggles' optics: a box whose faces show frame 0 of five.
    p3dwriter::Level optics = boxmodels::Box(1, 1.0f, false);
    for (p3dwriter::Face &face : optics.faces) face.texture = "data\\nvga.paa";
    scope.dir.Write("data/nvg.p3d", p3dwriter::WriteFile("MLOD", {optics}));
    // These are the five frames nvga to nvge. The model names just the first, and the goggles test
    // loads the other four itself.
    for (const char *frame : {"a", "b", "c", "d", "e"}) scope.WriteTexture(std::string("data/nvg") + frame + ".paa");
    previousWorld = GWorld;
    GWorld = &world;
    previousTime = Glob().time;
    // The clock starts well above zero because a reset sets the unit's last change time 60000 ms
    // back: 100000 - 60000 = 40000 is still positive.
    Glob().time = 100000;
    std::string keys = mantypetest::ManTypeKeys;
    const std::string from = "moves = \"ManMoves\";";
    // Points the man type at CollMoves, the moves class whose actions and states MovesText has
    // rewritten.
    keys.replace(keys.find(from), from.size(), "moves = \"CollMoves\";");
    Use(MovesText() + WeaponClasses +
        "class CfgFaces { class Plain { class Default { texture = \"\\data\\plain\"; }; }; };"
        "class CfgGlasses { class None { texture = \"\"; }; };"
        "class RadioChannels { class DirectSpeakingChannel { level = 1; }; };"
        "class CfgVehicles { class Man { AI_TYPE_KEYS; " +
        keys + " }; };");
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> "Man";
    type = new ManType(cls);
    type->Load(cls, "");
    type->SetShape(mancolltest::ManModel({{1, 1}, {2, 1}, {3, 1}}, mancolltest::PatternPoints()));
    // The helpers below dereference the moves type without a check. A fatal failure here keeps the
    // test body from running.
    ASSERT_TRUE(type->GetMovesType());
  }
  // The type is released before the banks are cleared and before the config it was read from goes.
  // GWorld is put back last, since it points at a member that dies with the fixture.
  void TearDown() override {
    world.SetRealPlayer(nullptr);
    type = nullptr;
    MovesTypeManBank().Clear();
    MovesTypeGestureManBank().Clear();
    GAnimationRTBank().Clear();
    ClearTypesAndConfig();
    Glob().time = previousTime;
    GWorld = previousWorld;
  }
  Ref<RecordingMan> NewMan() { return new RecordingMan(type, true); }
  // Takes the name as the config spells it, although the moves type gives names back in lower
  // case.
  int Move(const char *name) const { return type->GetMovesType()->FindMove(name); }
  // Puts the body in the move at once.
  void Place(Man &man, const char *move) { man._moves.SwitchMove(*type->GetMovesType(), Move(move), nullptr); }
  // Move names as the moves type keeps them: lower case.
  std::string Current(const Man &man) const {
    return type->GetMovesType()->GetMoveName(man._moves._primary._move.move).Data();
  }
  // The move the body's plan leads to.
  std::string Planned(const Man &man) const {
    // The last queued move is the goal, and with an empty queue it is the move being played. With
    // StandMove playing and WalkMove queued the answer is "walkmove".
    const MotionPath &queue = man._moves._queue;
    const int move = queue.Size() > 0 ? queue[queue.Size() - 1].move : man._moves._primary._move.move;
    return type->GetMovesType()->GetMoveName(move).Data();
  }

  // Members are destroyed in reverse order, so the engine scope, declared first, outlives the
  // model cache, the type and the world.
  banktest::DummyEngineScope scope;
  modelcache::ModelCacheScope cache;
  Ref<ManType> type;
  World world;
  World *previousWorld = nullptr;
  int32_t previousTime = 0;
};

// Angles and speeds a reset puts back.
void Disturb(Man &man) {
  // The values are non-zero, so a reset to zero shows, and exact in binary, so the tests can
  // compare them with ==.
  for (float *angle : {&man._gunYRot, &man._gunXRotWanted, &man._headYRot, &man._headXRotWanted,
                       &man._headYRotInput, &man._lookYRot, &man._lookXRotWanted, &man._leanZRot,
                       &man._leanZRotWanted})
    *angle = 0.25f;
  man._walkSpeedWantedZ = man._walkSpeedWantedX = 1.5f;
  man._tired = 0.5f;
  man._swimming = true;
  man.SetSpeed(Vector3P(1, 0, 2));
}


// Each row places a new man in a move, arms or kills him if the row says so, and then resets him
// by name or through SwitchAction. The table separates what the current map decides from what
// death and the weapons decide.
TEST_F(ManPersonMovesTest, ActionsResetToTheMoveOfThePosture) {
  const struct {
    const char *name, *from;
    bool dead;
    const char *weapon;
    int manAction;     // SwitchAction's argument when no name is given
    const char *named; // ResetToNamedMove's action, or null
    const char *expected;
  } cases[] = {
      {"living man, no action", "StandMove", false, nullptr, -1, nullptr, "StandMove"},
      {"dead man, any action", "StandMove", true, nullptr, 38, nullptr, "DieMove"},
      {"dead man by name", "LyingMove", true, nullptr, 0, "Stand", "DieMove"},
      // Without a brain a man with no handgun wants "Combat", which the
      // current map has.
      {"weapons posture of the current map", "CombatMove", false, nullptr, -1, nullptr, "CombatMove"},
      {"empty name: default in the standard posture", "LyingMove", false, nullptr, 0, "", "StandMove"},
      {"named default: the current posture", "LyingMove", false, nullptr, 0, "Default", "LyingMove"},
      {"named action", "LyingMove", false, nullptr, 0, "Stand", "StandMove"},
      {"unknown name", "LyingMove", false, nullptr, 0, "NoSuch", "LyingMove"},
      {"action on the gestures layer", "StandMove", false, nullptr, 0, "Wave", "StandMove"},
      {"a pistol alone: the handgun posture", "PistolMove", false, "Pistol", -1, nullptr, "PistolMove"},
  };
  // From LyingMove, "Default" gives LyingMove and "Stand" gives StandMove, because both are looked
  // up in LyingActs, the map of the move he is in. "NoSuch" finds no move and leaves him lying.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<RecordingMan> man = NewMan();
    Place(*man, c.from);
    // The weapon has to be in his hands before the switch, since the posture is chosen from the
    // weapons he carries.
    if (c.weapon) { ASSERT_GE(man->AddWeaponByName(c.weapon, true), 0); }
    if (c.dead) man->SetDamage(1.0f);
    // Must exist before the call below so that the lines shown during the call are caught.
    banktest::FrameLines frame;
    if (c.named)
      man->ResetToNamedMove(2.5f, c.named);
    else
      man->SwitchAction(0.0f, c.manAction);
    // The table spells moves as the config does, while the moves type answers in lower case.
    EXPECT_EQ(Current(*man), AsciiLowerCopy(c.expected));
    // Checked in both directions: the gesture row must show the message and no other row may.
    EXPECT_EQ(frame.Has("Secondary layer not supported here"), std::string(c.name) == "action on the gestures layer");
  }
}

TEST_F(ManPersonMovesTest, TheWeaponsSetTheHandgunFlag) {
  // The flag starts at the opposite of what the weapon calls for, so each row proves that
  // SwitchAction writes it, once to true and once to false.
  const struct {
    const char *weapon;
    bool before, after;
  } cases[] = {{"Pistol", false, true}, {"Rifle", true, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.weapon);
    Ref<RecordingMan> man = NewMan();
    ASSERT_GE(man->AddWeaponByName(c.weapon, true), 0);
    man->_handGun = c.before;
    man->SwitchAction(0.0f, -1);
    EXPECT_EQ(man->_handGun, c.after);
  }
}

// The man is brought into a state that differs from the reset one in every value checked: a move
// is queued, angles and speeds are non-zero, and the unit's change time is 5.
TEST_F(ManPersonMovesTest, AResetStopsTheManAndRebuildsHisTransforms) {
  Ref<RecordingMan> man = NewMan();
  AIUnit *unit = new AIUnit(man);
  man->SetBrain(unit);
  unit->SetLastChangeTime(Time(5));
  Place(*man, "StandMove");
  ASSERT_TRUE(man->PlayMove(Move("WalkMove"), nullptr));
  // Without a queued move here, the later check for an empty queue would prove nothing.
  ASSERT_GT(man->_moves._queue.Size(), 0);
  Disturb(*man);
  // Taken right before the reset, so the count afterwards shows that one reset rebuilds the aim
  // transforms exactly once.
  const int updates = man->_aimTransformUpdates;
  // "Stand" leads to StandMove, which he is already playing. The move's name therefore doesn't
  // change, and the emptied queue is what shows that the reset took place.
  man->ResetToNamedMove(2.5f, "Stand");
  EXPECT_EQ(Current(*man), "standmove");
  EXPECT_EQ(man->_moves._queue.Size(), 0);
  for (float value : {man->_gunYRot, man->_gunXRotWanted, man->_headYRot, man->_headXRotWanted, man->_headYRotInput,
                      man->_lookYRot, man->_lookXRotWanted, man->_leanZRot, man->_leanZRotWanted,
                      man->_walkSpeedWantedZ, man->_walkSpeedWantedX, man->_tired})
    EXPECT_EQ(value, 0.0f);
  EXPECT_FALSE(man->_swimming);
  EXPECT_EQ(man->GetSpeed(), VZero);
  EXPECT_EQ(man->GetAngMomentum(), VZero);
  // The change time becomes one minute before the current clock, 40000 ms, whatever it held
  // before.
  EXPECT_EQ(unit->GetLastChangeTime().Ms(), 100000 - 60000);
  EXPECT_EQ(man->_aimTransformUpdates, updates + 1);

  // A name without a move leaves the man as he was.
  Disturb(*man);
  // The lookup fails before anything is cleared, so the disturbed values survive and the
  // transforms aren't rebuilt again.
  man->ResetToNamedMove(2.5f, "NoSuch");
  EXPECT_EQ(man->_tired, 0.5f);
  EXPECT_EQ(man->_headYRot, 0.25f);
  EXPECT_EQ(man->_aimTransformUpdates, updates + 1);
}

TEST_F(ManPersonMovesTest, PlayingAMoveRaisesAnimChangedWhenThePlanChanges) {
  Ref<RecordingMan> man = NewMan();
  // He is placed before the handler is added, so only moves asked for through PlayMove can reach
  // the list.
  Place(*man, "StandMove");
  // The handler appends the event's second argument, the name of the move, to a mission variable
  // that the test can read.
  man->GetEventHandlers(EEAnimChanged).Add(RString("played = played + [_this select 1]"));
  GameDataNamespace *mission = world.GetMissionNamespace();
  // The handler adds to "played", so the variable must already be an array when the first event
  // comes.
  mission->VarSet("played", GameValue(GameArrayType()));
  // Gives an empty list if the variable is missing or isn't an array.
  auto played = [mission]() {
    std::vector<std::string> out;
    GameValue value;
    if (mission->VarGet("played", value) && value.GetType() == GameArray)
      for (const GameValue &item : value.GetArray()) out.push_back(item.GetString().Data());
    return out;
  };
  EXPECT_TRUE(man->PlayMove(Move("WalkMove"), nullptr));
  EXPECT_EQ(played(), std::vector<std::string>{"walkmove"});
  // Asked again, the plan stays and nothing is raised.
  EXPECT_TRUE(man->PlayMove(Move("WalkMove"), nullptr));
  EXPECT_EQ(played(), std::vector<std::string>{"walkmove"});
}

// A seed of the generator whose first draw lies in [low, high).
int32_t SeedDrawingIn(float low, float high) {
  // The probe is built the same way as the generator the test installs, so the draw seen here is
  // the first one the man will get. The search starts at 1, which leaves the 0 returned below to
  // mean that no seed was found.
  for (int32_t seed = 1; seed < 100000; ++seed) {
    RandomGenerator probe(0, seed);
    const float u = probe.NextFloat();
    if (u >= low && u < high) return seed;
  }
  return 0;
}

// Each row seeds the global generator, runs one step and compares the outcome with a copy of the
// generator that makes the same draws. That fixes both the chosen variant and the number and order
// of the draws.
TEST_F(ManPersonMovesTest, SeatedManPlaysItsIdleVariantsAndStepsItsMoves) {
  // The generator is global, so its state is kept and put back at the end, and other tests don't
  // depend on the seeds used here.
  const RandomGenerator saved = GRandGen;
  struct Case {
    const char *name;
    bool player;
    SimulationImportance precision;
    float low, high; // the first draw of the seeded generator
    const char *variant;
  };
  // The player's list is {VarA 0.3, VarB 0.7}, the AI's {VarB 1}; far away
  // the list's first move follows without a draw.
  const Case cases[] = {{"player, draw 0.5", true, 0, 0.45f, 0.55f, "varb"},
                        {"player, draw below 0.3", true, 0, 0.0f, 0.25f, "vara"},
                        {"AI", false, 0, 0.0f, 0.25f, "varb"},
                        {"player, far", true, 2, 0.45f, 0.55f, "vara"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<RecordingMan> man = NewMan();
    man->SetBrain(new AIUnit(man));
    // Being the real player selects variantsPlayer over variantsAI and also changes the rate of
    // the head.
    if (c.player) world.SetRealPlayer(man);
    Place(*man, "StandMove");
    man->_postureMove = Move("StandMove");
    // A variant time equal to the clock already counts as due, so the first step looks for a
    // variant.
    man->_variantTime = Glob().time;
    GRandGen = RandomGenerator(0, SeedDrawingIn(c.low, c.high));
    // The copy must repeat the man's draws in order: one for the choice when he is near, even if
    // the list has a single entry, then the Gauss draw with the triple of the chosen variant. With
    // a draw near 0.5, past VarA's share of 0.3, the choice is VarB and the time comes from 7, 8,
    // 9.
    RandomGenerator replay = GRandGen;
    if (c.precision < 2) replay.NextFloat();
    const std::string expected = c.variant;
    const float d = expected == "vara" ? replay.Gauss(4, 5, 6) : replay.Gauss(7, 8, 9);
    // The last argument scales the time for the moves alone: 0.1 * 0.5 = 0.05 reaches
    // AdvanceMoves, while SimulateStatus gets the full 0.1.
    man->SimulateInVehicle(0.1f, c.precision, 0.5f);
    EXPECT_EQ(Planned(*man), expected);
    EXPECT_EQ(man->_variantTime, Man::NextVariantTime(Glob().time, d));
    ASSERT_EQ(man->advanced.size(), 1u);
    EXPECT_FLOAT_EQ(man->advanced[0], 0.05f);
    ASSERT_EQ(man->statuses.size(), 1u);
    EXPECT_FLOAT_EQ(man->statuses[0].first, 0.1f);
    EXPECT_EQ(man->statuses[0].second, float(c.precision));
    // A player's head turns at the full rate, an AI man's idly.
    ASSERT_FALSE(man->headRates.empty());
    EXPECT_FLOAT_EQ(man->headRates.back(), c.player ? 1.0f : 0.33f);
    // The next row may be an AI man, so no player may be left over from this one.
    world.SetRealPlayer(nullptr);
  }
  GRandGen = saved;
}

// CombatMove lists no variants, so a search that is due finds nothing. The next one is put 600000
// ms ahead instead of being repeated at each step.
TEST_F(ManPersonMovesTest, SeatedManWithoutVariantLooksAgainInTenMinutes) {
  Ref<RecordingMan> man = NewMan();
  Place(*man, "CombatMove");
  man->_postureMove = Move("CombatMove");
  man->_variantTime = Glob().time - 5;
  man->SimulateInVehicle(0.1f, 0, 1.0f);
  EXPECT_EQ(Current(*man), "combatmove");
  EXPECT_EQ(man->_variantTime, Glob().time + 600000);
  // Before its time nothing is looked for.
  man->_variantTime = Glob().time + 10;
  // With the time still 10 ms away the step must leave it untouched, and a search would have moved
  // it.
  man->SimulateInVehicle(0.1f, 0, 1.0f);
  EXPECT_EQ(man->_variantTime, Glob().time + 10);
}

TEST_F(ManPersonMovesTest, RemovingAllWeaponsKeepsTheGogglesAndGivesBackThrowAndPut) {
  Ref<RecordingMan> man = NewMan();
  for (const char *weapon : {"Goggles", "Rifle", "Pistol"}) ASSERT_GE(man->AddWeaponByName(weapon, true), 0);
  // The magazine is there to show that ammunition goes together with the weapons.
  ASSERT_GE(man->AddMagazineByName("Mag", true), 0);
  man->RemoveAllWeapons();
  std::vector<std::string> names;
  for (int i = 0; i < man->GetWeaponsState().GetWeapons().Size(); ++i)
    names.push_back(man->GetWeaponsState().GetWeapons()[i]->GetName().Data());
  // The order counts too: the goggles that were kept come first, then Throw and Put.
  EXPECT_EQ(names, (std::vector<std::string>{"Goggles", "Throw", "Put"}));
  EXPECT_EQ(man->GetWeaponsState().GetMagazines().Size(), 0);
}

// Under manual control the local man has a voice and a remote player's man has none. Without it
// the remote player's man has one, and a local AI man needs a wave, as the second half shows. The
// rows use 1 for an AI man and 7 for a player.
TEST_F(ManPersonMovesTest, VoiceRowsOfManualControl) {
  Ref<RecordingMan> man = NewMan();
  const struct {
    const char *name;
    bool manual, local;
    int32_t player;
    bool voice;
  } cases[] = {
      {"AI man under manual control", true, true, 1, true},
      {"local player's man under manual control", true, true, 7, true},
      {"remote player's man not under manual control", false, false, 7, true},
      {"remote player's man under manual control", true, false, 7, false},
      {"AI man not under manual control", false, true, 1, false},
  };
  // One man serves all rows, so each round sets all three inputs again.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    man->SetRemotePlayer(c.player);
    man->SetLocal(c.local);
    world.SetPlayerOn(c.manual ? man.GetRef() : nullptr);
    world.SetPlayerManual(c.manual);
    EXPECT_EQ(man->HasVoice(), c.voice);
  }
  // The world is a member of the fixture and outlives the man, so it must stop pointing at him.
  world.SetPlayerOn(nullptr);
  world.SetPlayerManual(false);

  // Without manual control: a speech wave, or a voice link with a target.
  man->SetRemotePlayer(1);
  man->SetLocal(true);
  // The starting point has to be silent, so that each wave below is the sole cause of the voice.
  EXPECT_FALSE(man->HasVoice());
  Ref<AbstractWave> speech = new RecordingWave("speech");
  man->SetSpeechWave(speech);
  EXPECT_TRUE(man->HasVoice());
  // Removed so that the voice link is tested by itself.
  man->SetSpeechWave(nullptr);
  {
    // The local reference is the one that keeps this wave alive. When the block ends the wave
    // goes, and the man's link to it no longer counts as a voice.
    Ref<AbstractWave> link = new RecordingWave("link");
    man->SetVoiceLink(link);
    EXPECT_TRUE(man->HasVoice());
  }
  // The link follows its target away.
  EXPECT_FALSE(man->HasVoice());
}

TEST_F(ManPersonMovesTest, MovePhaseIsThePrimaryMovesEvenWithMovesQueued) {
  Ref<RecordingMan> man = NewMan();
  Place(*man, "StandMove");
  // The phase is set by hand to a value that a freshly queued move wouldn't have, so an answer
  // taken from the queue would show.
  man->_moves._primary._time = 0.4f;
  EXPECT_FLOAT_EQ(man->GetMovePhase(), 0.4f);
  ASSERT_TRUE(man->PlayMove(Move("WalkMove"), nullptr));
  ASSERT_GT(man->_moves._queue.Size(), 0);
  EXPECT_FLOAT_EQ(man->GetMovePhase(), 0.4f);
}

// The calls through the Person reference are virtual and reach the man. Those written with
// Person:: skip the override and show what a person that isn't a man answers.
TEST_F(ManPersonMovesTest, StancesZoomAndChannelAreOperationsOfThePerson) {
  Ref<RecordingMan> man = NewMan();
  Person &person = *man;
  person.SetUnitPosScripted(UPDown);
  EXPECT_EQ(person.GetUnitPosition(), UPDown);
  // The zoom and the channel are the man's own members, so the pointers are valid only as long as
  // he is.
  EXPECT_EQ(person.GetZoom(), &man->_zoom);
  EXPECT_EQ(person.GetRadioChannel(), &man->_directSpeaking);
  EXPECT_EQ(person.Person::GetUnitPosition(), UPAuto);
  EXPECT_EQ(person.Person::GetZoom(), nullptr);
  EXPECT_EQ(person.Person::GetRadioChannel(), nullptr);
  EXPECT_FALSE(person.Person::QueueAction(60, nullptr, true));
}

TEST_F(ManPersonMovesTest, ActionStepsAndMoveSpeedsComeFromTheCurrentMap) {
  Ref<RecordingMan> man = NewMan();
  Place(*man, "StandMove");
  // The action is looked up in StandActs, which names WalkMove, and the step is read from that
  // move's animation: 0.5 and 1.25.
  const Vector3P walk = man->GetActionStep("WalkF");
  EXPECT_FLOAT_EQ(walk.X(), 0.5f);
  EXPECT_FLOAT_EQ(walk.Z(), 1.25f);
  // This takes the name of a move, not of an action, and the answer is the speed the config gives
  // WalkMove.
  EXPECT_FLOAT_EQ(man->GetMoveSpeed("WalkMove"), 2.5f);
  // An action without a move, a move without animation, a gesture.
  EXPECT_EQ(man->GetActionStep("Stop"), VZero);
  EXPECT_EQ(man->GetActionStep("Stand"), VZero);
  banktest::FrameLines frame;
  EXPECT_EQ(man->GetActionStep("Wave"), VZero);
  EXPECT_TRUE(frame.Has("Secondary layer not supported here"));
  // The man type of the test has no aim, pilot or damage point.
  EXPECT_EQ(man->GetAimPointPosition(), VZero);
  EXPECT_EQ(man->GetPilotPointPosition(), VZero);
  EXPECT_EQ(man->GetCommonDamagePointPosition(), VZero);
}

// The test builds its own type, because the fixture's model has none of these points.
TEST_F(ManPersonMovesTest, AimPilotAndDamagePointsComeFromTheMemoryLevel) {
  p3dwriter::Level memory;
  memory.resolution = 1e15f;
  const std::vector<std::string> names = {"aim", "pilot", "damage"};
  for (size_t i = 0; i < names.size(); ++i) {
    // The three points differ in each coordinate: aim is (1, 2, 3), pilot (2, 3, 4) and damage (3,
    // 4, 5). A mix-up between them can't go unseen.
    memory.points.push_back({float(i) + 1, float(i) + 2, float(i) + 3});
    // One byte for each point of the level, with only the i-th set, so each named selection holds
    // exactly one point.
    std::vector<uint8_t> bytes(names.size(), 0);
    bytes[i] = 1;
    memory.tags.push_back(p3dwriter::Selection(names[i], bytes, {}));
  }
  ParamEntryPtr cls = Pars() >> "CfgVehicles" >> "Man";
  Ref<ManType> pointed = new ManType(cls);
  pointed->Load(cls, "");
  pointed->SetShape(boxmodels::LoadModel({boxmodels::Box(1, 1.0f, false), memory}));
  Ref<Man> man = new Man(pointed, true);
  // Model space: the points less the model's bounding centre.
  const Vector3P center = man->GetShape()->_boundingCenter;
  EXPECT_EQ(man->GetAimPointPosition(), Vector3P(1, 2, 3) - center);
  EXPECT_EQ(man->GetPilotPointPosition(), Vector3P(2, 3, 4) - center);
  EXPECT_EQ(man->GetCommonDamagePointPosition(), Vector3P(3, 4, 5) - center);
  EXPECT_NE(man->GetPilotPointPosition(), man->GetAimPointPosition());
}

// An engine that records the texture of every 2D polygon.
class TextureEngine : public enginetest::RecordingEngine {
public:
  // Nothing is passed on to the base class, so these polygons appear in the texture list only.
  void DrawPoly(const MipInfo &mip, const Vertex2DPixel *, int, const Rect2D &, uint32_t) override {
    textures.push_back(mip.texture);
  }
  std::vector<Texture *> textures;
};

// The engine in place of the global one while it lives.
class EngineInPlace {
public:
  // The old engine is stored before the global is overwritten, and the destructor puts it back
  // even when an ASSERT leaves the test early.
  explicit EngineInPlace(Engine *engine) : _previous(GEngine) { GEngine = engine; }
  ~EngineInPlace() { GEngine = _previous; }

private:
  Engine *_previous;
};

// The frames leave their group when the test ends.
struct FramesScope {
  ~FramesScope() {
    // An entry can be null, because frames are added to the list before they are checked. The loop
    // runs while the references are still held, so each texture is alive when it leaves its group.
    for (Ref<Texture> &frame : frames)
      if (frame) frame->SetAnimation(nullptr);
  }
  std::vector<Ref<Texture>> frames;
};

TEST_F(ManPersonMovesTest, GogglesDrawTheirOpticsAtTheFrameOfTheTime) {
  Ref<RecordingMan> man = NewMan();
  Ref<RecordingMan> bare = NewMan();
  const int slot = man->AddWeaponByName("OpticGoggles", true);
  ASSERT_GE(slot, 0);
  ASSERT_GE(bare->AddWeaponByName("Goggles", true), 0);
  man->WeaponsChanged();
  bare->WeaponsChanged();
  ASSERT_TRUE(man->CanUseNVG());
  // The optics texture becomes the first of five frames.
  LODShapeWithShadow *model = man->GetWeaponsState().GetWeapons()[slot]->GetMuzzles()[0]->GetOpticsModel();
  ASSERT_TRUE(model);
  FramesScope held;
  std::vector<Ref<Texture>> &frames = held.frames;
  {
    // The level is locked only while its texture is read. The reference stored in frames keeps the
    // texture alive after the lock ends.
    ShapeUsedLock level(model, 0);
    ASSERT_TRUE(level.GetShape() && level.GetShape()->NSections() > 0);
    // Taken from the model itself, so the group is built around the very texture the optics draw
    // with.
    frames.push_back(level.GetShape()->GetSection(0).GetTexture());
  }
  ASSERT_TRUE(frames[0]);
  AbstractTextBank *bank = scope.Bank();
  for (const char *frame : {"b", "c", "d", "e"}) frames.push_back(bank->Load((std::string("data\\nvg") + frame + ".paa").c_str()));
  Ref<AnimatedTexture> group = new AnimatedTexture(bank);
  // The order of adding gives the frame its number, from a as 0 to e as 4.
  for (const Ref<Texture> &frame : frames) {
    ASSERT_TRUE(frame);
    group->Add(frame.GetRef());
  }

  TextureEngine engine;
  EngineInPlace inPlace(&engine);
  // The rows agree with a new frame every 50 ms in a cycle of five: 1234 / 50 is 24 and 24 % 5 =
  // 4, 2600 / 50 is 52 and 52 % 5 = 2, and 49 / 50 is 0.
  const struct {
    int32_t time;
    int frame;
  } cases[] = {{1234, 4}, {2600, 2}, {49, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(Man::NVGTextureFrame(c.time), c.frame);
    engine.textures.clear();
    Glob().time = c.time;
    man->DrawNVG();
    // Without this check the loop below would pass when nothing was drawn at all.
    ASSERT_FALSE(engine.textures.empty());
    for (Texture *texture : engine.textures) EXPECT_EQ(texture, frames[size_t(c.frame)].GetRef());
  }
  // Goggles without an optics model, and goggles that cannot be used, draw
  // nothing.
  engine.textures.clear();
  bare->DrawNVG();
  // A dead man under the player's manual control can't use his goggles, even though he still
  // carries the pair with the optics model.
  man->SetDamage(1.0f);
  world.SetPlayerOn(man);
  world.SetPlayerManual(true);
  EXPECT_FALSE(man->CanUseNVG());
  man->DrawNVG();
  // The list was cleared before both draws, so this one check covers the man without optics and
  // the man who can't use his.
  EXPECT_TRUE(engine.textures.empty());
  world.SetPlayerOn(nullptr);
  world.SetPlayerManual(false);
}

} // namespace manmovestest
