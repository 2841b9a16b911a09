/*
 * Sets up the config, types and globals in which tests drive men through moves. SetUp writes the
 * collision files, swaps in its own world and time, parses one text holding two moves classes and
 * loads three man types from it. Tests then create men with NewMan, put them in a move with Place
 * and read what the recording context, activity and sound system gathered. The world pointer and
 * the time are globals, so TearDown puts both back, after the types are released and the banks and
 * config cleared.
 */
#pragma once
// A man type with body moves A to E (maps "StandActs" and "CombatActs",
// the gesture entry "Nod") with and without gestures, one that walks
// at most 20 km/h and turns at most 2 rad/s, a recording context,
// a recording activity and a sound system with a clock, for the tests of
// the move commands and the AI pilot; "CoverMan" turns its gun 45 degrees
// for the AI.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/ParamArchive/activityTypes.hpp"
#include "lib/Soldiers/actionContext.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundSystem.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace movecmdtest {

// Keys every move of the test's moves reads.
inline const char *const MoveKeys = R"(
    file = ""; looped = 0; preload = 0; speed = 1; relSpeedMin = 0; relSpeedMax = 1;
    soundEnabled = 0; soundOverride = ""; soundEdge[] = {}; equivalentTo = ""; interpolationSpeed = 6;
    interpolationRestart = 0; walkcycles = 1; terminal = 0;
    connectFrom[] = {}; connectTo[] = {}; interpolateWith[] = {}; interpolateTo[] = {}; interpolateFrom[] = {};
    connectAs = "";
    disableWeapons = 0; enableOptics = 0; showWeaponAim = 0; forceAim = 0; enableMissile = 0; enableBinocular = 0;
    showItemInHand = 0; showItemInRightHand = 0; showHandGun = 0; canPullTrigger = 0;
    headBobStrength = 0; headBobMode = 0;
    collisionShape = "data\coll_stand.p3d"; hasCollShapeSafe = 0; collisionShapeSafe = "";
    disableWeaponsLong = 0; enableAutoActions = 0; enableDirectControl = 0; onLandBeg = 0; onLandEnd = 0;
    onLadder = 0; duty = 0; aiming = ""; aimingBody = ""; leaning = ""; legs = ""; head = "";
    leaningFactorBeg = 0; leaningFactorEnd = 0; leaningFactorZeroPoint = 0; variantAfter[] = {0, 0, 0};
    boundingSphere = 1; limitGunMovement = 0; aimPrecision = 0; visibleSize = 0;
    variantsPlayer[] = {}; variantsAI[] = {};)";

// Body moves A to E (A and C stand, B is combat), action maps "StandActs"
// and "CombatActs" and the gesture entry "Nod"; with gestures, the moves
// type names the gestures "CmdGestures" (moves Other and Nod).
inline std::string MovesText() {
  // CombatActs names neither Stop nor Nod, so both stay "" from NoActions: a man in combat has no
  // Nod entry, while StandActs gives it as a pair of gesture name and "Gestures".
  const std::string actions =
      "class ManActions { Default = 0; Stop = 0; Stand = 0; Combat = 0; Nod = 0; };\n"
      "  class Actions {\n"
      "    class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0;\n"
      "      Default = \"\"; Stop = \"\"; Stand = \"\"; Combat = \"\"; Nod = \"\"; };\n"
      "    class StandActs : NoActions { upDegree = 10; limitFast = 5; Default = \"A\"; Stop = \"A\"; Stand = \"A\"; Combat = \"B\";\n"
      "      Nod[] = {\"Nod\", \"Gestures\"}; };\n"
      "    class CombatActs : NoActions { upDegree = 8; limitFast = 3; Default = \"B\"; Stand = \"C\"; Combat = \"B\"; };\n"
      "  };\n";
  // Goes into the gestures class and both body classes. With these lists empty and the connection
  // keys of MoveKeys empty too, the config gives no edge between moves.
  const std::string common =
      "  class Interpolations {}; transitionsInterpolated[] = {}; transitionsSimple[] = {}; "
      "transitionsDisabled[] = {};\n";
  // Written once and put into both CmdMoves and CmdPlainMoves, so the two differ only in the
  // gestures key. Only B overrides Actions; A, C, D and E keep StandActs from Default.
  const std::string body = "  skeletonName = \"CollSkel\";\n"
                           "  collisionVertexPattern[] = {\"p_head\", \"p_lfoot\", \"p_rfoot\"}; "
                           "collisionGeomCompPattern[] = {1, 2, 3};\n  " +
                           actions + common + "  class BlendAnims {};\n  class Default {" + MoveKeys +
                           " Actions = \"StandActs\"; };\n"
                           "  class States { class A : Default {}; class B : Default { Actions = \"CombatActs\"; };\n"
                           "    class C : Default {}; class D : Default {}; class E : Default {}; };\n";
  // The raw string leaves CmdGestures open; the pieces appended to it add the transitions, the
  // mask, the two gestures and the closing brace. A brace changed in one piece must be matched in
  // the others.
  return std::string(R"(
class CfgSkeletons {
  class CollSkel { skeletonInherit = ""; isDiscrete = 0; skeletonBones[] = {"pelvis", "", "spine", "pelvis", "head", "spine"}; };
};
class CfgMimics { class Twitch { lBrow[] = {}; mBrow[] = {}; rBrow[] = {}; lMouth[] = {}; mMouth[] = {}; rMouth[] = {}; }; };
class CmdGestures {
  skeletonName = "CollSkel";
  class ManActions {};
  class Actions { class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0; }; };
)") + common +
         "  class BlendAnims { upperTorso[] = {\"spine\", 1}; };\n  class Default {" + MoveKeys +
         " Actions = \"NoActions\"; mask = \"upperTorso\"; };\n"
         "  class States { class Other : Default {}; class Nod : Default {}; };\n};\n"
         "class CmdMoves {\n  gestures = \"CmdGestures\";\n" +
         body + "};\nclass CmdPlainMoves {\n" + body + "};\n";
}

// Records what its move's context tells it.
class MoveCmdContext : public ActionContextDefault {
public:
  MoveCmdContext() : ActionContextDefault(MFNull) {}
  void OnStarted() override { log.push_back("started"); }
  void OnCanceled() override { log.push_back("canceled"); }
  void OnFinished() override { log.push_back("finished"); }
  // std::to_string writes six decimals, so a progress of 0.5 is logged as "progress 0.500000".
  void OnProgress(float progress) override { log.push_back("progress " + std::to_string(progress)); }
  std::vector<std::string> log;
};

// An activity that records the moments of its animation context.
class MoveCmdActivity : public Activity {
public:
  int OnEvent(const ActivityEvent &event) override {
    // Other kinds of event fail the cast and leave no trace; the result is 0 either way.
    if (const auto *animation = dynamic_cast<const ActivityEventAnimation *>(&event))
      events.push_back(animation->_state);
    return 0;
  }
  const ActivityClassTypeInfo &GetTypeInfo() const override;
  std::vector<int> events;
};
inline const ActivityClassTypeInfo MoveCmdActivityType("MoveCmdTest");
// Defined outside the class because it returns the object declared just above; that object is
// inline, so all test files including this header share one.
inline const ActivityClassTypeInfo &MoveCmdActivity::GetTypeInfo() const { return MoveCmdActivityType; }

// A sound system with a clock the test sets.
class MoveCmdSoundSystem : public RecordingSoundSystem {
public:
  int32_t GetCurrentTimeMs() const override { return clock; }
  int32_t clock = 0;
};

class ManMoveCommandsTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    mancolltest::WriteCollisionFiles(scope.dir);
    // The world is a member of the fixture, so the old pointer is kept: a GWorld left at it would
    // dangle once the fixture is destroyed.
    previousWorld = GWorld;
    GWorld = &world;
    previousTime = Glob().time;
    Glob().time = 50000;
    std::string keys = mantypetest::ManTypeKeys;
    const std::string from = "moves = \"ManMoves\";";
    // The shared keys must hold this exact text. Otherwise find gives npos and both replace calls
    // throw out_of_range. One position serves both strings, as plainKeys is copied before either
    // is changed.
    const size_t at = keys.find(from);
    std::string plainKeys = keys;
    keys.replace(at, from.size(), "moves = \"CmdMoves\";");
    plainKeys.replace(at, from.size(), "moves = \"CmdPlainMoves\";");
    // PilotMan and CoverMan derive from Man and so use CmdMoves with its gestures. CoverMan is not
    // loaded here; a test that needs it calls Load("CoverMan").
    Use(MovesText() + "class RadioChannels { class DirectSpeakingChannel { level = 1; }; };"
                      "class CfgVehicles { class Man { AI_TYPE_KEYS; " +
        keys + " }; class PlainMan { AI_TYPE_KEYS; " + plainKeys +
            " }; class PilotMan : Man { maxSpeed = 20; maxTurnAngularVelocity = 2; };"
            " class CoverMan : Man { maxSpeed = 20; maxGunTurnAI = 45; }; };");
    type = Load("Man");
    plainType = Load("PlainMan");
    pilotType = Load("PilotMan");
    // A fatal failure here skips the test body but still runs TearDown. Move and Gesture rely on
    // these checks, as they use both pointers unchecked.
    ASSERT_TRUE(type->GetMovesType());
    ASSERT_TRUE(type->GetGesturesType());
    ASSERT_EQ(plainType->GetGesturesType(), nullptr);
  }
  // Builds a new type object on each call, so loading a name twice gives two separate types. The
  // config must already be parsed by Use.
  Ref<ManType> Load(const char *name) {
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> name;
    Ref<ManType> loaded = new ManType(cls);
    loaded->Load(cls, "");
    loaded->SetShape(mancolltest::ManModel({{1, 1}, {2, 1}, {3, 1}}, mancolltest::PatternPoints()));
    return loaded;
  }
  void TearDown() override {
    type = plainType = pilotType = nullptr;
    MovesTypeManBank().Clear();
    MovesTypeGestureManBank().Clear();
    ClearTypesAndConfig();
    Glob().time = previousTime;
    GWorld = previousWorld;
  }
  // The man starts in move A, so a test knows its first move; passing false picks the type without
  // gestures.
  Ref<Man> NewMan(bool gestures = true) {
    Ref<Man> man = new Man(gestures ? type : plainType, true);
    Place(*man, "A");
    return man;
  }
  // Indexes come from the moves of "Man", whereas Place looks the name up in the man's own moves
  // type and so also serves men of the other types.
  int Move(const char *name) const { return type->GetMovesType()->FindMove(name); }
  int Gesture(const char *name) const { return type->GetGesturesType()->FindMove(name); }
  void Place(Man &man, const char *move, ActionContextBase *context = nullptr) {
    man._moves.SwitchMove(*man.GetMovesType(), man.GetMovesType()->FindMove(move), context);
  }

  // Declared first and so destroyed last, after the cache, the types and the world.
  banktest::DummyEngineScope scope;
  modelcache::ModelCacheScope cache;
  Ref<ManType> type, plainType, pilotType;
  World world;
  World *previousWorld = nullptr;
  int32_t previousTime = 0;
};

} // namespace movecmdtest
