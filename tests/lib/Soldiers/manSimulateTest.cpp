// The man's physical step and the soldier: the kinds of step in order,
// impulses and falls, contact loss, the simulation precision, the lean and
// its probes, the move-change event, the optics effects, breath, drowning,
// the guided missile and the designator, the gun flash, the impulse shake
// and the lowered-weapon state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "El/Evaluator/gameValue.hpp"
#include "El/Evaluator/gameState.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/recoilFunction.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/Soldiers/soldier.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundSystem.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace mansimtest {

// Builds the move configuration by cutting three parts out of the collision tests' move text and
// putting smaller ones in: the action list, the action maps and the states. What lies between and
// after them, such as the interpolations and the CollMoves class, stays as the base text has it.
std::string SimMovesText() {
  std::string text = mancolltest::MovesClasses();
  auto replace = [&text](const std::string &from, const std::string &to) {
    // A base text that no longer holds the fragment gives a test failure naming it. Calling
    // replace with npos would throw std::out_of_range and hide which fragment was lost.
    const size_t at = text.find(from);
    if (at == std::string::npos)
      ADD_FAILURE() << from;
    else
      text.replace(at, from.size(), to);
  };
  // Action maps and queued actions are resolved against this list, so an action a test expects,
  // such as Stand or CanNotMove, needs its entry here as well as in the maps below.
  replace("class ManActions {};",
          "class ManActions { Default = 0; Stand = 0; Combat = 0; HandGunOn = 0; CanNotMove = 0; };");
  // The cut runs from the Actions class up to, but not including, Interpolations, so both markers
  // must stand in the base text in that order. The upDegree values give the postures the tests
  // rely on: 10 standing, 8 with the weapon raised, 4 lying, 11 swimming. The lean keys stand in
  // StandActs alone, which is why a man in CombatMove cannot lean.
  const size_t actions = text.find("  class Actions {");
  const size_t actionsEnd = text.find("  class Interpolations");
  text.replace(actions, actionsEnd - actions,
               "  class Actions {\n"
               "    class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0;\n"
               "      Default = \"\"; Stand = \"\"; Combat = \"\"; HandGunOn = \"\"; CanNotMove = \"\"; };\n"
               "    class StandActs : NoActions { upDegree = 10; Default = \"StandMove\"; Stand = \"StandMove\";\n"
               "      Combat = \"CombatMove\"; leanRRot = 0.5; leanRShift = 0.1; leanLRot = 0.5; leanLShift = 0.1; };\n"
               "    class CombatActs : NoActions { upDegree = 8; Default = \"CombatMove\"; Stand = \"StandMove\"; };\n"
               "    class LyingActs : NoActions { upDegree = 4; Default = \"LyingMove\"; Stand = \"StandMove\"; };\n"
               "    class SwimActs : NoActions { upDegree = 11; Default = \"SwimMove\"; };\n"
               "  };\n");
  // The cut ends right before CollMoves, so the new text closes both the States class and the
  // class around it with its last two braces. The two aimPrecision values differ on purpose: 0.7
  // and 0.3 come back as the recoil factor, which shows which move was read.
  const size_t states = text.find("  class States {");
  const size_t statesEnd = text.find("class CollMoves");
  text.replace(states, statesEnd - states,
               "  class States {\n"
               "    class StandMove : Default { aimPrecision = 0.7; leaningFactorBeg = 1; leaningFactorEnd = 1; };\n"
               "    class CombatMove : Default { Actions = \"CombatActs\"; aimPrecision = 0.3; };\n"
               "    class LyingMove : Default { Actions = \"LyingActs\"; };\n"
               "    class SwimMove : Default { Actions = \"SwimActs\"; };\n"
               "  };\n"
               "};\n");
  return text;
}

// One magazine for each of the three ammunition simulations a test needs: bullet, missile and
// laser designator. There is a single real weapon, and Arm loads whichever magazine is asked for
// into it.
const char *const SimWeaponClasses = R"(
class CfgAmmo { class Round { simulation = "shotBullet"; hit = 5; }; class Rocket { simulation = "shotMissile"; hit = 5; };
  class Laser { simulation = "laserDesignate"; hit = 0; }; };
class CfgMagazines { class Mag { scope = 2; count = 30; ammo = "Round"; }; class RocketMag { scope = 2; count = 1; ammo = "Rocket"; };
  class LaserMag { scope = 2; count = 1; ammo = "Laser"; }; };
class CfgWeapons {
  class Rifle { scope = 2; type = 1; muzzles[] = {"this"}; magazines[] = {"Mag"}; modes[] = {"this"}; };
  class Throw { scope = 2; type = 0; };
  class Put { scope = 2; type = 0; };
};
)";

// A soldier whose steps and least forms are recorded in order.
class RecordingSoldier : public Soldier {
public:
  using Soldier::Soldier;
  // Unlike most of the overrides below, this one still runs the real step after logging, so its
  // effects on the transform and the turn remain.
  bool PrepareMovement(Matrix4P &transform, float &turn, float deltaT, int importance) override {
    log.push_back("prepare");
    return Soldier::PrepareMovement(transform, turn, deltaT, importance);
  }
  // Replaces the animation by a scripted one: the length of the step is kept for the audio time
  // checks, the motion is zeroed, and a move set in switchTo is entered once, in the middle of the
  // step. That timing is what makes the step see a change of its own making.
  bool AdvanceMoves(float &turn, float &moveX, float &moveZ, float deltaT, int) override {
    log.push_back("advance");
    steps.push_back(deltaT);
    turn = moveX = moveZ = 0;
    if (switchTo >= 0) {
      _moves.SwitchMove(*GetMovesType(), switchTo, nullptr);
      // Back to -1 so that the switch happens in one step and the following step sees a steady
      // move.
      switchTo = -1;
    }
    return moveOnAdvance;
  }
  void SimulateStatus(float, int) override { log.push_back("status"); }
  void SimulatePerson(float, SimulationImportance) override { log.push_back("person"); }
  void SimulateFlag(float, SimulationImportance) override { log.push_back("flag"); }
  void SimulateLadder(float, SimulationImportance) override { log.push_back("climb"); }
  bool DropLadder(Object *, int) override {
    log.push_back("drop");
    return true;
  }
  // Keeps a copy of the impulse as it stands at this moment, because the step clears it before it
  // returns and a test could not read it afterwards. ResolveCollisions does the same for the step
  // without a fall.
  bool SimulateFreeFall(Matrix4P &, float, SimulationImportance) override {
    log.push_back("freefall");
    resolvedImpulse = GetImpulseForce();
    return false;
  }
  void ResolveCollisions(Matrix4P &, float, bool &, float, int) override {
    log.push_back("resolve");
    resolvedImpulse = GetImpulseForce();
  }
  void DropForSwimming() override { log.push_back("swimdrop"); }
  // Keeps the strength alone; the damage result is left untouched, so a hit cannot kill or wound
  // the man and alter the rest of the step.
  void HitBy(DamageResult &, EntityAI *, float amount, const Vector3P &) override { hits.push_back(amount); }
  void DirectHit(DamageResult &, const Vector3P &, float value, float radius, const RString &,
                 const Vector3P &) override {
    damage.push_back({value, radius});
  }
  // Reports success without starting the action. The man stays in his move, so a test can send
  // several inputs in a row from the same posture.
  bool QueueAction(int action, ActionContextBase *, bool flag) override {
    queued.push_back(action);
    return true;
  }
  bool IsWeaponIdle() const override { return idle; }
  bool FitsMove(int) const override { return fits; }
  bool IsBusyWithGear() const override { return busy; }
  // Sets the impulse outright and does not add to it, so the value a step starts with is exactly
  // the one given, including a value that is not a number.
  void AddForce(const Vector3P &force) { _impulseForce = force; }
  void SetWaterDepth(float depth) { _waterDepth = depth; }

  std::vector<std::string> log;
  std::vector<float> steps, hits;
  std::vector<std::pair<float, float>> damage;
  std::vector<int> queued;
  Vector3P resolvedImpulse{0, 0, 0};
  int switchTo = -1;
  bool moveOnAdvance = false, idle = true, fits = true, busy = false;
};

// Wall hits the test lays on every probe segment, and the segments asked.
class ProbeHits : public LandRayQueries {
public:
  // Answers each probe with the same list of hits, whatever the segment, and counts the call. The
  // counter is mutable because the interface method is const.
  void ObjectCollision(Landscape &, CollisionBuffer &result, const Object *, const Object *, const Vector3P &from,
                       const Vector3P &to, float, int32_t, int32_t) const override {
    ++segments;
    for (float under : hits) result.Append().under = under;
  }
  std::vector<float> hits;
  mutable int segments = 0;
};

// A sound system whose clock the test sets.
class ClockSound : public RecordingSoundSystem {
public:
  // A fixed clock lets a test choose the exact difference between two steps, including a step
  // backwards and a wrap of the 32-bit count.
  int32_t GetCurrentTimeMs() const override { return clock; }
  int32_t clock = 0;
};

// An effect with nothing to show. The optics test needs the world to hold some camera effect, and
// what it does is of no concern there.
class NoCameraEffect : public CameraEffect {
public:
  NoCameraEffect() : CameraEffect(nullptr) {}
};

// Builds a small world around a man type: flat land, a fixed time, a moves configuration and one
// config class. The globals the simulation reads are pointed at the fixture's own objects in SetUp
// and put back in TearDown. Tests then make men with NewSoldier, put them into a state by writing
// their fields, run Step and read the records of RecordingSoldier.
class ManSimulateTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    mancolltest::WriteCollisionFiles(scope.dir);
    scope.WriteTexture("data/plain.paa");
    // The globals are saved before the first one is replaced, since TearDown writes these copies
    // back.
    previousWorld = GWorld;
    previousLand = GLandscape;
    previousEngine = GEngine;
    previousSound = GSoundSystem;
    GWorld = &world;
    previousTime = Glob().time;
    // The time stands still unless a test moves it, so a deadline can be compared exactly, for
    // example Now + 1000 for a fall of one second.
    Glob().time = Now;
    // Flat ground at height 0, 8 by 8 squares of 50 m. The square size matters to the route tests,
    // whose half cell of 0.78125 m is 50 / 64.
    land = &terrain.Make(8, 8, 50.0f, [](int, int) { return 0.0f; });
    GLandscape = land;
    // The shared type keys name another moves class. Swapping in CollMoves ties the man to the
    // moves text built above, without which Move could not find StandMove and its fellows.
    std::string keys = mantypetest::ManTypeKeys;
    const std::string from = "moves = \"ManMoves\";";
    keys.replace(keys.find(from), from.size(), "moves = \"CollMoves\";");
    Use(SimMovesText() + SimWeaponClasses +
        "class CfgFaces { class Plain { class Default { texture = \"\\data\\plain\"; }; }; };"
        "class CfgGlasses { class None { texture = \"\"; }; };"
        "class RadioChannels { class DirectSpeakingChannel { level = 1; }; };"
        "class CfgRecoils { impulse[] = {0.1, 0.01, 0.02, 0.1, 0, 0}; };"
        "class CfgVehicles { class Man { AI_TYPE_KEYS; " +
        keys + " scope = 2; simulation = \"soldier\"; }; };");
    cls = Pars() >> "CfgVehicles" >> "Man";
    type = MakeType(false);
    ASSERT_TRUE(type->GetMovesType());
  }
  // Undoes SetUp from the users down to what they use. The world drops its player, camera object
  // and effect, then the type and the config entry are released, then the banks are emptied, and
  // the config itself goes last. Emptying the banks keeps a type loaded under a name such as
  // "Rifle" from being reused by the next test with its own config.
  void TearDown() override {
    world.SetRealPlayer(nullptr);
    world.SetCameraOnObject(nullptr);
    world.SetCameraEffect(nullptr);
    // A test may have given the landscape its own ray queries, which are taken away here before
    // the landscape is left.
    if (land) land->SetRayQueries(nullptr);
    type = nullptr;
    cls = ParamEntryPtr();
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    Recoils().Clear();
    MovesTypeManBank().Clear();
    MovesTypeGestureManBank().Clear();
    GAnimationRTBank().Clear();
    ClearTypesAndConfig();
    Glob().time = previousTime;
    GWorld = previousWorld;
    GLandscape = previousLand;
    GEngine = previousEngine;
    GSoundSystem = previousSound;
  }
  // A man type of mass 80; with a head point the memory level holds the
  // head axis 1.5 m up.
  Ref<ManType> MakeType(bool headPoint) {
    Ref<ManType> made = new ManType(cls);
    made->Load(cls, "");
    // The model gets a memory level of two points, and the selection marks the first of them, the
    // one at 1.5 m. The head point found there makes drowning depend on the head's place in the
    // sea.
    if (headPoint) {
      p3dwriter::Level memory;
      memory.resolution = 1e15f;
      memory.points.push_back({0, 1.5f, 0});
      memory.points.push_back({0, 0, 0});
      memory.tags.push_back(p3dwriter::Selection("headaxis", {1, 0}, {}));
      made->SetShape(boxmodels::LoadModel({boxmodels::Box(1, 1.0f, false), memory}));
    } else {
      made->SetShape(mancolltest::ManModel({{1, 1}, {2, 1}, {3, 1}}, mancolltest::PatternPoints()));
    }
    // Mass and inverse mass are set as a pair and must stay reciprocal. The mass of 80 fixes the
    // numbers in the impulse tests: 5 x 80 = 400 for a fall and 60 x 80 = 4800 for the cap.
    made->GetShape()->_mass = 80;
    made->GetShape()->_invMass = 1.0f / 80;
    return made;
  }
  // Makes a man at rest from which a plain step follows: standing, on land, not fallen and not in
  // a period of precise collision. Both deadlines lie one millisecond before Now, so they count as
  // past. Without the land contact the first step would start a fall of its own. The log is
  // cleared last so that it holds the steps of the test and nothing from the setup.
  Ref<RecordingSoldier> NewSoldier(ManType *of = nullptr) {
    banktest::FrameLines quiet;
    Ref<RecordingSoldier> made = new RecordingSoldier(of ? of : type.GetRef(), true);
    Place(*made, "StandMove");
    made->SetContacts(true, false, false);
    made->_fallDownUntil = Now - 1;
    made->_preciseCollisionUntil = Now - 1;
    made->_preciseCollision = false;
    made->log.clear();
    return made;
  }
  int Move(const char *name) const { return type->GetMovesType()->FindMove(name); }
  // Switches the move and copies the move, its time and its factor into the saved fields. The next
  // step compares these with the present ones, so without the copies it would take the placing for
  // a change from outside and reset the last collision. The move number comes from the fixture's
  // own type, which suits men of other types made from the same config class.
  void Place(Man &man, const char *move) {
    man._moves.SwitchMove(*type->GetMovesType(), Move(move), nullptr);
    man._savedMove = man._moves._primary._move.move;
    man._savedPrimaryTime = man._moves._primary._time;
    man._savedFactor = man._moves._primaryFactor;
  }
  // The importance 0 and the step of 0.1 s are the defaults the expected numbers are worked out
  // with, for instance a lean of 0.6 after one step.
  void Step(Man &man, float deltaT = 0.1f, int importance = 0) {
    banktest::FrameLines quiet;
    man.Simulate(deltaT, SimulationImportance(importance));
  }
  // The current slot: a weapon with a magazine of the named type.
  void Arm(Man &man, const char *magazine) {
    // Leaves the man with one slot and makes it current. The magazine is both listed among his
    // magazines and put into the slot. The swimmer test clears that list to make a man who carries
    // nothing.
    WeaponsState &state = man.GetWeaponsState();
    Ref<WeaponType> weapon = WeaponTypes().New("Rifle");
    Ref<Magazine> loaded = new Magazine(MagazineTypes().New(magazine));
    state._magazines.Add(loaded);
    state._magazineSlots.Resize(1);
    state._magazineSlots[0]._weapon = weapon;
    state._magazineSlots[0]._muzzle = weapon->GetMuzzles()[0];
    state._magazineSlots[0]._magazine = loaded;
    state._currentWeapon = 0;
  }

  // Milliseconds, like the deadlines compared with it: a fall of 0.3 s ends at Now + 300.
  static constexpr int32_t Now = 100000;
  banktest::DummyEngineScope scope;
  modelcache::ModelCacheScope cache;
  terraintest::TerrainLandscapeScope terrain;
  Landscape *land = nullptr;
  ParamEntryPtr cls;
  Ref<ManType> type;
  // Declared after the engine, cache and terrain scopes, so it is destroyed before them.
  World world;
  World *previousWorld = nullptr;
  Landscape *previousLand = nullptr;
  Engine *previousEngine = nullptr;
  SoundSystem *previousSound = nullptr;
  int32_t previousTime = 0;
};

using Log = std::vector<std::string>;

} // namespace mansimtest

using namespace mansimtest;

// Each block puts a fresh man into one state and compares the whole log. The comparison covers
// what runs, in which order, and also what is left out.
TEST_F(ManSimulateTest, KindsOfStepRunInOrder) {
  {
    SCOPED_TRACE("on a ladder");
    Ref<RecordingSoldier> man = NewSoldier();
    Ref<Object> building = new Object(nullptr, CreateObjectId{});
    banktest::FrameLines quiet;
    // The man holds a soft link, so the reference in this block is what keeps the building in
    // being through both steps.
    man->_ladderBuilding = SoftLink<Object>(building);
    man->_ladderIndex = 0;
    // An arbitrary small value, which shows that climbing resets the last collision to 1000000.
    man->_lastCollision = 5;
    Step(*man);
    EXPECT_EQ(man->log, (Log{"climb", "person", "flag"}));
    EXPECT_EQ(man->_lastCollision, 1000000.0f);
    man->log.clear();
    // The same man on the same ladder, now dead: the ladder is dropped where the climb would have
    // run, and the rest of the step stays as it was.
    man->SetDead(true);
    Step(*man);
    EXPECT_EQ(man->log, (Log{"drop", "person", "flag"}));
  }
  {
    SCOPED_TRACE("frozen remote copy");
    Ref<RecordingSoldier> man = NewSoldier();
    man->SetLocal(false);
    // The server time is read once and reused. A prediction 1000 ahead of it leaves the copy live,
    // while one equal to it is already reached and freezes the man, however little time passes
    // between the calls.
    const uint32_t server = uint32_t(NetworkManager::GetInstance().GetServerTime());
    EXPECT_FALSE(man->IsFrozen());
    man->SetPredictionTime(server + 1000);
    EXPECT_FALSE(man->IsFrozen());
    man->SetPredictionTime(server);
    ASSERT_TRUE(man->IsFrozen());
    // An impulse of 100 would count as a hit in a normal step. The frozen step clears it without a
    // hit, so it cannot build up until the man thaws.
    man->AddForce(Vector3P(0, 0, 100));
    Step(*man);
    EXPECT_EQ(man->log, (Log{"advance", "person", "status", "flag"}));
    EXPECT_EQ(man->GetImpulseForce(), VZero);
    EXPECT_TRUE(man->hits.empty());
  }
  {
    SCOPED_TRACE("frozen local object");
    Ref<RecordingSoldier> man = NewSoldier();
    EXPECT_FALSE(man->IsFrozen());
    // A local man has no prediction to run out, so he is frozen by the network flag, and the order
    // of steps is the same as for the remote copy.
    man->SetNetworkFrozen(true);
    Step(*man);
    EXPECT_EQ(man->log, (Log{"advance", "person", "status", "flag"}));
  }
  {
    SCOPED_TRACE("fallen");
    Ref<RecordingSoldier> man = NewSoldier();
    // With the end of the fall still ahead, the free fall stands in for preparing, advancing and
    // resolving, and the status runs before the person.
    man->_fallDownUntil = Now + 500;
    Step(*man);
    EXPECT_EQ(man->log, (Log{"freefall", "status", "person", "flag"}));
    EXPECT_TRUE(man->_fallenDown);
  }
  {
    SCOPED_TRACE("normal");
    Ref<RecordingSoldier> man = NewSoldier();
    // Any value other than Never will do; a step without a fall must wipe the start of an earlier
    // one.
    man->_freeFallStart = 5;
    Step(*man);
    EXPECT_EQ(man->log, (Log{"prepare", "advance", "resolve", "status", "person", "flag"}));
    EXPECT_EQ(man->_freeFallStart, ManTime::Never);
  }
  {
    SCOPED_TRACE("on audio time");
    ClockSound sound;
    GSoundSystem = &sound;
    Ref<RecordingSoldier> man = NewSoldier();
    man->_useAudioTimeForMoves = true;
    // The step length comes from the sound clock: 1250 - 1000 = 250 ms, so 0.25 s is passed on
    // although Simulate was given 0.04 s.
    man->_lastAudioTime = 1000;
    sound.clock = 1250;
    // On audio time neither the running fall nor the lost contact matters: the log shows no free
    // fall, and no collisions are resolved either.
    man->_fallDownUntil = Now + 500;
    man->SetContacts(false, false, false);
    Step(*man, 0.04f);
    EXPECT_EQ(man->log, (Log{"prepare", "advance", "status", "person", "flag"}));
    ASSERT_EQ(man->steps.size(), 1u);
    EXPECT_FLOAT_EQ(man->steps[0], 0.25f);
    EXPECT_EQ(man->_lastAudioTime, 1250);
    // A clock that stepped back (or wrapped) gives no step, never a
    // negative one.
    sound.clock = 900;
    Step(*man, 0.04f);
    EXPECT_EQ(man->steps.back(), 0.0f);
    // Taken modulo 2^32 this jump is 21 ms forward, but the expected step is still 0, the same as
    // for a clock that stepped back.
    man->_lastAudioTime = std::numeric_limits<int32_t>::max() - 10;
    sound.clock = std::numeric_limits<int32_t>::min() + 10;
    Step(*man, 0.04f);
    EXPECT_EQ(man->steps.back(), 0.0f);
    // The sound system is local to this block, so the global must let go of it before the block
    // ends.
    GSoundSystem = nullptr;
  }
}

// Each row is one impulse on a fresh man of mass 80. It is checked in three places: the hit
// reported, the fall started, and what is left of the impulse when collisions are resolved. At
// 6000 the hit keeps its full strength while the resolver gets 60 x 80 = 4800. At 0.005 there is
// no hit, yet the resolver still sees the force. Values that are not finite are dropped before
// both.
TEST_F(ManSimulateTest, ImpulsesHitAndKnockDown) {
  struct Case {
    const char *what;
    Vector3P force;
    bool swimming;
    std::vector<float> hits;
    bool falls;
    float resolved;
  } cases[] = {
      {"5 x mass: no fall", {0, 400, 0}, false, {400}, false, 400},
      {"above 5 x mass", {0, 0, 401}, false, {401}, true, 401},
      {"above 60 x mass: scaled", {6000, 0, 0}, false, {6000}, true, 4800},
      {"tiny: no hit", {0.005f, 0, 0}, false, {}, false, 0.005f},
      {"swimmer does not fall", {0, 0, 1000}, true, {1000}, false, 1000},
      {"not a number: nothing", {std::numeric_limits<float>::quiet_NaN(), 0, 0}, false, {}, false, 0},
      {"infinite: nothing", {std::numeric_limits<float>::infinity(), 0, 0}, false, {}, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<RecordingSoldier> man = NewSoldier();
    man->_swimming = c.swimming;
    // The 7 is a marker. It becomes Now for an impulse above the limit, and this holds for the
    // swimmer too, who takes the hard move without falling.
    man->_lastHardMoveTime = 7;
    man->AddForce(c.force);
    Step(*man);
    EXPECT_EQ(man->hits, c.hits);
    EXPECT_EQ(man->_fallDownUntil, c.falls ? Now + 1000 : Now - 1);
    EXPECT_EQ(man->_lastHardMoveTime, c.falls || c.swimming ? Now : 7);
    EXPECT_NEAR(man->resolvedImpulse.Size(), c.resolved, 1e-3f);
    // The impulse is used up by one step; left in place it would hit again in the next.
    EXPECT_EQ(man->GetImpulseForce(), VZero);
  }
}

// The men begin without land or object contact, and the rows vary the rest. A loss of contact
// gives a fall of 300 ms, shorter than the 1000 ms of a knock. In water the speed decides: sinking
// at 0.3 starts the fall, moving along at 5 while sinking at 0.1 does not.
TEST_F(ManSimulateTest, ContactLossStartsAShortFall) {
  struct Case {
    const char *what;
    bool water, attached;
    Vector3P speed;
    bool falls;
  } cases[] = {
      {"in water, sinking", true, false, {0, -0.3f, 0}, true},
      {"in water, gliding", true, false, {5, -0.1f, 0}, false},
      {"no water", false, false, {0, 0, 0}, true},
      {"attached", false, true, {0, 0, 0}, false},
  };
  Ref<Object> carrier = new entitytest::OpenEntity(nullptr, new entitytest::TestType());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<RecordingSoldier> man = NewSoldier();
    man->SetContacts(false, false, c.water);
    man->SetSpeed(c.speed);
    if (c.attached) man->AttachTo(carrier.GetRef());
    {
      banktest::FrameLines quiet;
      man->Simulate(0.1f, SimulationImportance(0));
    }
    EXPECT_EQ(man->_fallDownUntil, c.falls ? Now + 300 : Now - 1);
    // An attached man is carried, so the step gives him land contact again where a free man would
    // fall.
    if (c.attached) { EXPECT_TRUE(man->GetLandContact()); }
  }
}

// A smaller precision value means finer steps: 0.06 against the usual 0.2. The blocks go through
// the reasons for the fine value and then follow one bump from its start to the end of its period.
TEST_F(ManSimulateTest, PrecisionFollowsPlayerBumpsAndFalls) {
  Ref<RecordingSoldier> ai = NewSoldier();
  Step(*ai);
  EXPECT_FLOAT_EQ(ai->GetSimulationPrecision(), 0.2f);
  EXPECT_FLOAT_EQ(ai->GetSimulationAIPrecision(), 0.2f);

  Ref<RecordingSoldier> player = NewSoldier();
  world.SetRealPlayer(player);
  Step(*player);
  EXPECT_FLOAT_EQ(player->GetSimulationPrecision(), 0.06f);
  // The precision for the AI stays coarse even for the player, so the two values must not be set
  // together.
  EXPECT_FLOAT_EQ(player->GetSimulationAIPrecision(), 0.2f);
  EXPECT_TRUE(player->_preciseCollision);
  world.SetRealPlayer(nullptr);

  Ref<RecordingSoldier> fallen = NewSoldier();
  fallen->_fallDownUntil = Now + 100;
  Step(*fallen);
  EXPECT_FLOAT_EQ(fallen->GetSimulationPrecision(), 0.06f);

  // A bump starts a precise period of 5 s; the next step is fine.
  ai->_bumped = true;
  Step(*ai);
  EXPECT_TRUE(ai->_preciseCollision);
  EXPECT_EQ(ai->_preciseCollisionUntil, Now + 5000);
  EXPECT_FALSE(ai->_bumped);
  Glob().time = Now + 1000;
  Step(*ai);
  EXPECT_FLOAT_EQ(ai->GetSimulationPrecision(), 0.06f);
  // A bump while the period runs does not extend it.
  ai->_bumped = true;
  // An extension would move the end to Now + 6000. It stays at Now + 5000, while the bump flag is
  // used up all the same.
  Step(*ai);
  EXPECT_EQ(ai->_preciseCollisionUntil, Now + 5000);
  EXPECT_FALSE(ai->_bumped);
  // Past the period the flag goes.
  Glob().time = Now + 6000;
  // One second past the end of the period, so the same step both clears the flag and goes back to
  // 0.2.
  Step(*ai);
  EXPECT_FALSE(ai->_preciseCollision);
  EXPECT_FLOAT_EQ(ai->GetSimulationPrecision(), 0.2f);
}

TEST_F(ManSimulateTest, LeanMovesAtItsRateAndStopsAtWalls) {
  Ref<RecordingSoldier> ai = NewSoldier();
  auto queries = std::make_unique<ProbeHits>();
  // The landscape takes ownership of the queries, and this plain pointer stays usable until
  // TearDown replaces them.
  ProbeHits *probes = queries.get();
  // Two hits in no special order, to show that the smallest one, 0.4, sets the limit.
  probes->hits = {0.7f, 0.4f};
  land->SetRayQueries(std::move(queries));

  // The lean moves at 6 per second, so 0.1 s gives 0.6 and the second step stops at the wanted 1
  // and does not run on to 1.2. The man is not the player, so no segment is probed and the walls
  // do not hold him.
  ai->_leanZRotWanted = 1;
  const int rebuilds = ai->_leanTransformUpdates;
  Step(*ai);
  EXPECT_FLOAT_EQ(ai->_leanZRot, 0.6f);
  EXPECT_EQ(ai->_leanTransformUpdates, rebuilds + 1);
  EXPECT_FALSE(ai->_leanTransIdentity);
  EXPECT_EQ(probes->segments, 0);
  Step(*ai);
  EXPECT_FLOAT_EQ(ai->_leanZRot, 1.0f);
  // No change: no rebuild.
  Step(*ai);
  EXPECT_EQ(ai->_leanTransformUpdates, rebuilds + 2);

  Ref<RecordingSoldier> player = NewSoldier();
  world.SetRealPlayer(player);
  player->_leanZRotWanted = 1;
  const int aimUpdates = player->_aimTransformUpdates;
  Step(*player);
  // For the player the lean of 0.6 is cut to the nearest hit at 0.4, found with three segments.
  EXPECT_EQ(probes->segments, 3);
  EXPECT_FLOAT_EQ(player->_leanZRot, 0.4f);
  // Leaning left: the same limit on the other side.
  player->_leanZRotWanted = -1;
  // Two steps are needed to cross over: 0.4 - 0.6 = -0.2 is still within the limit, and the next
  // would reach -0.8 and is cut to -0.4.
  Step(*player);
  Step(*player);
  EXPECT_FLOAT_EQ(player->_leanZRot, -0.4f);
  // Without walls the lean goes on.
  probes->hits.clear();
  // Starting from 0 makes the result one plain step of 0.6 to the left, past the old limit of 0.4.
  player->_leanZRot = 0;
  Step(*player);
  EXPECT_FLOAT_EQ(player->_leanZRot, -0.6f);
  (void)aimUpdates;
}

TEST_F(ManSimulateTest, LeanTransformFollowsTheMoveAndTheSide) {
  Ref<RecordingSoldier> man = NewSoldier();
  // The lean is written directly and the transform updated by hand, so neither the rate nor the
  // wall probes take part.
  man->_leanZRot = 0.5f;
  man->UpdateLeanTransform();
  EXPECT_FALSE(man->_leanTransIdentity);
  // The angle 0.5 x 1 x 0.5 about z, the shift 0.1 x 0.5.
  const Vector3P aside = man->_leanTrans.Orientation().DirectionAside();
  // A lean to the right is a negative turn: the lean 0.5, the move's leaning factor 1 and leanRRot
  // 0.5 multiply to 0.25 rad, and the side axis must point that far down.
  EXPECT_NEAR(aside.X(), std::cos(-0.25f), 1e-6f);
  EXPECT_NEAR(aside.Y(), std::sin(-0.25f), 1e-6f);
  man->_leanZRot = 0;
  man->UpdateLeanTransform();
  EXPECT_TRUE(man->_leanTransIdentity);
  EXPECT_EQ(man->_leanTrans.Position(), VZero);
  // A move without lean keys leans nothing.
  Place(*man, "CombatMove");
  man->_leanZRot = 1;
  man->UpdateLeanTransform();
  EXPECT_TRUE(man->_leanTransIdentity);
}

TEST_F(ManSimulateTest, AnimStateChangedWhenThePrimaryMoveChanged) {
  Ref<RecordingSoldier> man = NewSoldier();
  // The handler adds the second element of the event's arguments, the move name, to a mission
  // variable. Each event leaves one entry, so both a missing and a doubled event show.
  man->GetEventHandlers(EEAnimStateChanged).Add(RString("changed = changed + [_this select 1]"));
  GameDataNamespace *mission = world.GetMissionNamespace();
  // The variable must be an array before the first event, since the script adds to it.
  mission->VarSet("changed", GameValue(GameArrayType()));
  auto changed = [mission]() {
    std::vector<std::string> out;
    GameValue value;
    if (mission->VarGet("changed", value) && value.GetType() == GameArray)
      for (const GameValue &item : value.GetArray()) out.push_back(item.GetString().Data());
    return out;
  };
  Step(*man);
  EXPECT_TRUE(changed().empty());
  // The switch is made inside AdvanceMoves, after the step has begun, and so raises the event. The
  // name arrives in lower case whatever the config wrote.
  man->switchTo = Move("CombatMove");
  Step(*man);
  EXPECT_EQ(changed(), std::vector<std::string>{"combatmove"});
  // The saved move follows, so the next step raises nothing.
  Step(*man);
  EXPECT_EQ(changed(), std::vector<std::string>{"combatmove"});
  // A move changed between steps resets the last collision.
  man->_lastCollision = 3;
  Place(*man, "StandMove");
  // Place has already saved the new move and its time, so this altered time is the one difference
  // the step finds. It is enough to count as a change from outside.
  man->_moves._primary._time = 0.5f;
  Step(*man);
  EXPECT_EQ(man->_lastCollision, 1000000.0f);
}

TEST_F(ManSimulateTest, OpticsEffectsOfTheCameraMan) {
  enginetest::RecordingEngine engine;
  GEngine = &engine;
  Ref<RecordingSoldier> man = NewSoldier();
  Arm(*man, "Mag");
  MuzzleType *muzzle = man->GetWeaponsState()._magazineSlots[0]._muzzle.GetRef();
  // The muzzle starts with an empty list, so the two effects added here are the ones the step must
  // create, in this order.
  muzzle->_opticsEffects.Clear();
  OpticsEffect colour;
  colour.type = RString("ColorCorrections");
  colour.priority = 1500;
  colour.params.Add(0.5f);
  colour.params.Add(0.25f);
  OpticsEffect blur;
  blur.type = RString("Blur");
  blur.priority = 400;
  blur.params.Add(0.1f);
  muzzle->_opticsEffects.Add(colour);
  muzzle->_opticsEffects.Add(blur);
  world.SetCameraOnObject(man);
  // At a blend of 0.6 the second view given counts, here the optics. Swapping the first two
  // arguments later, at the same blend, brings back the first person view.
  world.SetCameraTypesBlended(0, 1, 0.6f);
  man->SetSpeed(Vector3P(3, 0, 4));
  man->_tired = 0.25f;

  Step(*man);
  EXPECT_EQ(engine.createdPostEffects, (std::vector<std::string>{"ColorCorrections", "Blur"}));
  const auto creates = engine.CallsOf("CreatePostEffect");
  ASSERT_EQ(creates.size(), 2u);
  EXPECT_EQ(creates[0].args[0], 1500);
  EXPECT_EQ(creates[1].args[0], 400);
  EXPECT_EQ(engine.CallsOf("SetPostEffectParams").size(), 2u);
  // The first argument is the handle the engine gave out, followed by the effect's own parameters
  // in their order.
  EXPECT_EQ(engine.CallsOf("SetPostEffectParams")[0].args, (std::vector<double>{1, 0.5, 0.25}));
  EXPECT_EQ(engine.CallsOf("EnablePostEffect").size(), 2u);
  EXPECT_EQ(engine.CallsOf("CommitPostEffect").size(), 2u);
  ASSERT_EQ(man->_ppeHndls.Size(), 2);
  EXPECT_EQ(man->_ppeHndls[0], 1);
  EXPECT_EQ(man->_ppeHndls[1], 2);
  ASSERT_FALSE(engine.CallsOf("SetPostEffectParam1").empty());
  EXPECT_FLOAT_EQ(float(engine.CallsOf("SetPostEffectParam1")[0].args[0]), 0.0f);
  // The second common parameter carries the man's tiredness of 0.25 set above.
  EXPECT_FLOAT_EQ(float(engine.CallsOf("SetPostEffectParam2")[0].args[0]), 0.25f);
  // Kept while the view stays; nothing made twice.
  Step(*man);
  EXPECT_EQ(engine.CallsOf("CreatePostEffect").size(), 2u);

  // Under a scripted camera effect nothing happens.
  engine.ClearRecord();
  Ref<CameraEffect> effect = new NoCameraEffect();
  // The effects are neither updated nor destroyed here: the engine gets no call and the man keeps
  // both handles for when the scripted camera ends.
  world.SetCameraEffect(effect);
  Step(*man);
  EXPECT_TRUE(engine.calls.empty());
  EXPECT_EQ(man->_ppeHndls.Size(), 2);
  world.SetCameraEffect(nullptr);

  // The first person view ends both.
  world.SetCameraTypesBlended(1, 0, 0.6f);
  Step(*man);
  const auto destroyed = engine.CallsOf("DestroyPostEffect");
  ASSERT_EQ(destroyed.size(), 2u);
  EXPECT_EQ(destroyed[0].args[0], 1);
  EXPECT_EQ(destroyed[1].args[0], 2);
  EXPECT_EQ(man->_ppeHndls.Size(), 0);

  // A refused effect keeps -1, one whose parameters fail is destroyed;
  // -1 never reaches the engine's destroy.
  engine.ClearRecord();
  engine.refusePostEffect = "ColorCorrections";
  // Handles go on counting after the record is cleared. The refused colour effect uses none, so
  // the blur gets 3, fails to take its parameters and is destroyed at once. The list is left with
  // the single entry -1 for the refused one.
  engine.failPostEffectParams = 3;
  world.SetCameraTypesBlended(0, 1, 1.0f);
  Step(*man);
  ASSERT_EQ(man->_ppeHndls.Size(), 1);
  EXPECT_EQ(man->_ppeHndls[0], -1);
  ASSERT_EQ(engine.CallsOf("DestroyPostEffect").size(), 1u);
  EXPECT_EQ(engine.CallsOf("DestroyPostEffect")[0].args[0], 3);
  engine.ClearRecord();
  // Once the camera leaves the man his list must be emptied, though it holds just -1 and there is
  // nothing for the engine to destroy.
  world.SetCameraOnObject(nullptr);
  Step(*man);
  EXPECT_TRUE(engine.CallsOf("DestroyPostEffect").empty());
  EXPECT_EQ(man->_ppeHndls.Size(), 0);
  EXPECT_TRUE(engine.CallsOf("SetPostEffectParam1").empty());
  // The recording engine is local to the test, so the global goes back before it is destroyed.
  GEngine = previousEngine;
}

// The figures fit a change of 0.1 per second times (1 - 2 x hold). A full hold drains 0.01 in a
// step of 0.1 s, and no hold refills 0.01. The hold cannot exceed the breath left by the step
// before: it stays 1 in the first step and falls to 0.99 in the second, where the drain is 0.01 x
// 0.98 = 0.0098.
TEST_F(ManSimulateTest, BreathHoldsDrainsAndRefills) {
  Ref<RecordingSoldier> man = NewSoldier();
  man->_breath = 1;
  man->_breathHold = 1;
  Step(*man);
  EXPECT_FLOAT_EQ(man->_breath, 0.99f);
  EXPECT_FLOAT_EQ(man->_breathHold, 1.0f);
  Step(*man);
  EXPECT_FLOAT_EQ(man->_breathHold, 0.99f);
  EXPECT_FLOAT_EQ(man->_breath, 0.9802f);

  man->_breath = 0.5f;
  man->_breathHold = 0;
  Step(*man);
  EXPECT_FLOAT_EQ(man->_breath, 0.51f);
  for (int i = 1; i < 10; ++i) Step(*man);
  EXPECT_NEAR(man->_breath, 0.6f, 1e-6f);
  // Tiredness lowers the ceiling to 1 - 0.3 = 0.7. The first step goes from 0.69 to 0.70, and the
  // second must not pass it.
  man->_tired = 0.3f;
  man->_breath = 0.69f;
  Step(*man);
  Step(*man);
  EXPECT_FLOAT_EQ(man->_breath, 0.7f);
}

TEST_F(ManSimulateTest, DrowningByDepth) {
  struct Case {
    const char *what;
    const char *move;
    float water;
    // The depth the damage is reckoned from, not the depth of the water; -1 marks a case without
    // damage. The posture counts: 0.7 m hurts a lying man, while 1.1 m leaves a standing one
    // unhurt.
    float depth;
  } cases[] = {
      {"standing in 1.7 m", "StandMove", 1.7f, 1.0f},
      {"standing in 2.5 m", "StandMove", 2.5f, 2.0f},
      {"standing in 1.1 m", "StandMove", 1.1f, -1},
      {"lying in 0.7 m", "LyingMove", 0.7f, 0.2f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<RecordingSoldier> man = NewSoldier();
    Place(*man, c.move);
    man->SetWaterDepth(c.water);
    Step(*man, 0.5f);
    EXPECT_TRUE(man->GetWaterContact());
    if (c.depth < 0) {
      EXPECT_TRUE(man->damage.empty());
      continue;
    }
    ASSERT_EQ(man->damage.size(), 1u);
    // Damage is depth x time x 0.05, so a depth of 1.0 over a step of 0.5 s gives 0.025, reported
    // as one hit of radius 1.
    EXPECT_NEAR(man->damage[0].first, c.depth * 0.5f * 0.05f, 1e-6f);
    EXPECT_EQ(man->damage[0].second, 1.0f);
  }
  {
    SCOPED_TRACE("a remote man takes none");
    Ref<RecordingSoldier> man = NewSoldier();
    man->SetLocal(false);
    // This depth lies between the two that hurt a standing local man above, so the lack of damage
    // comes from his being remote.
    man->SetWaterDepth(2);
    Step(*man);
    EXPECT_TRUE(man->damage.empty());
  }
  {
    SCOPED_TRACE("head point 0.3 m under the sea");
    Ref<ManType> headed = MakeType(true);
    Ref<RecordingSoldier> man = NewSoldier(headed);
    ASSERT_GE(headed->GetHeadAxisPoint(), 0);
    const float head = man->MemoryPointPosition(headed->GetHeadAxisPoint()).Y();
    // Lowers the man until his head point lies 0.3 m below the sea.
    man->SetPosition(Vector3P(100, land->GetSeaLevel() - 0.3f - head, 100));
    // Too shallow to hurt anyone standing, so the damage of 0.3 x 0.5 x 0.05 = 0.0075 can only
    // come from the head point.
    man->SetWaterDepth(0.1f);
    Step(*man, 0.5f);
    ASSERT_EQ(man->damage.size(), 1u);
    EXPECT_NEAR(man->damage[0].first, 0.3f * 0.5f * 0.05f, 1e-6f);
    // A type bound again to a model whose head point lies past the man's
    // memory level: no head point, so the depth comes from the water.
    {
      p3dwriter::Level memory;
      memory.resolution = 1e15f;
      // One byte for each of six points with the last one set, so the head point is index 5.
      std::vector<uint8_t> bytes(6, 0);
      bytes[5] = 1;
      for (int i = 0; i < 6; ++i) memory.points.push_back({0, float(i), 0});
      memory.tags.push_back(p3dwriter::Selection("headaxis", bytes, {}));
      Ref<ManType> rebound = MakeType(true);
      // The soldier must be made before the type gets its new shape. His memory level then keeps
      // the two points of the first model, and index 5 has no place in it.
      Ref<RecordingSoldier> other = NewSoldier(rebound);
      rebound->SetShape(boxmodels::LoadModel({boxmodels::Box(1, 1.0f, false), memory}));
      ASSERT_EQ(rebound->GetHeadAxisPoint(), 5);
      // The same water as in the first table row, so the same depth of 1.0 is expected.
      other->SetWaterDepth(1.7f);
      Step(*other, 0.5f);
      ASSERT_EQ(other->damage.size(), 1u);
      EXPECT_NEAR(other->damage[0].first, 1.0f * 0.5f * 0.05f, 1e-6f);
    }
    // A swimmer's head point counts for nothing.
    man->damage.clear();
    // The head is still under the sea and only the move changes, so the lack of damage is due to
    // the swimming posture.
    man->_moves.SwitchMove(*headed->GetMovesType(), headed->GetMovesType()->FindMove("SwimMove"), nullptr);
    Step(*man, 0.5f);
    EXPECT_TRUE(man->damage.empty());
  }
}

TEST_F(ManSimulateTest, GuidedMissileAndDesignatorOfTheLocalPlayer) {
  Ref<RecordingSoldier> man = NewSoldier();
  world.SetRealPlayer(man);
  Arm(*man, "RocketMag");
  Ref<Object> guide = new Object(nullptr, CreateObjectId{});
  // The weapons hold a soft link to the guide, so the local reference keeps the object in being
  // until its position is read.
  man->GetWeaponsState()._missileGuide = SoftLink<Object>(guide);
  man->GetWeaponsState()._laserTargetOn = true;
  man->SetPosition(Vector3P(10, 0, 20));
  Step(*man);
  // The guide is set 1000 m ahead along the man's direction. The expected point is worked out
  // after the step, from the transform the man then has.
  const Vector3P expected = man->GetPosition() + man->GetTransform().Direction() * 1000.0f;
  EXPECT_NEAR((guide->GetPosition() - expected).Size(), 0.0f, 1e-3f);
  // The rocket magazine is no designator, so the flag set above is taken back. The second man,
  // with the laser magazine, keeps his.
  EXPECT_FALSE(man->GetWeaponsState()._laserTargetOn);

  Ref<RecordingSoldier> spotter = NewSoldier();
  Arm(*spotter, "LaserMag");
  spotter->GetWeaponsState()._laserTargetOn = true;
  Step(*spotter);
  EXPECT_TRUE(spotter->GetWeaponsState()._laserTargetOn);
}

// The end of a fall moves later but not earlier: 1 s sets Now + 1000, and 0.3 s would end before
// that and is ignored. For a swimmer even 5 s changes nothing.
TEST_F(ManSimulateTest, FallDownOnlyExtends) {
  Ref<RecordingSoldier> man = NewSoldier();
  man->FallDown(1.0f);
  EXPECT_EQ(man->_fallDownUntil, Now + 1000);
  man->FallDown(0.3f);
  EXPECT_EQ(man->_fallDownUntil, Now + 1000);
  man->_swimming = true;
  man->FallDown(5.0f);
  EXPECT_EQ(man->_fallDownUntil, Now + 1000);
}

// ---- the soldier ----

TEST_F(ManSimulateTest, NewSoldierAndItsClass) {
  Ref<RecordingSoldier> soldier = NewSoldier();
  EXPECT_EQ(soldier->GetGunFlash(), 0.0f);
  EXPECT_FALSE(soldier->IsWeaponLowered());
  EXPECT_EQ(soldier->_lastWeapon, soldier->GetWeaponsState().GetCurrentWeapon());
  EXPECT_TRUE(soldier->IsKindOf(SoldierClassToken));
  EXPECT_TRUE(soldier->IsKindOf(ManClassToken));
  EXPECT_TRUE(soldier->IsKindOf(NetworkObject::Token));
  EXPECT_EQ(CastToMan(soldier.GetRef()), soldier.GetRef());
  // A plain man made from the same type lacks the soldier's token, so the token follows the C++
  // class and not the config type.
  Ref<Man> plain = new Man(type, true);
  EXPECT_FALSE(plain->IsKindOf(SoldierClassToken));
  // The creator rows make soldiers of man types.
  Ref<Entity> made = NewVehicle(type, true);
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->IsKindOf(SoldierClassToken));
}

// The flash climbs by 50 per second, 1.0 in each step of 0.02 s, and the start flag holds until it
// reaches 2. It then fades by 10 per second, 0.2 a step. GetGunFlash caps the value at 1, so the
// flash looks full for a while after the fading has begun.
TEST_F(ManSimulateTest, GunFlashRisesToTwoAndFades) {
  Ref<RecordingSoldier> soldier = NewSoldier();
  soldier->_gunFlashStart = true;
  Step(*soldier, 0.02f);
  EXPECT_FLOAT_EQ(soldier->_gunFlash, 1.0f);
  EXPECT_TRUE(soldier->_gunFlashStart);
  Step(*soldier, 0.02f);
  EXPECT_FLOAT_EQ(soldier->_gunFlash, 2.0f);
  EXPECT_FALSE(soldier->_gunFlashStart);
  EXPECT_EQ(soldier->GetGunFlash(), 1.0f);
  Step(*soldier, 0.02f);
  EXPECT_NEAR(soldier->_gunFlash, 1.8f, 1e-5f);
  EXPECT_EQ(soldier->GetGunFlash(), 1.0f);
  for (int i = 0; i < 9; ++i) Step(*soldier, 0.02f);
  EXPECT_NEAR(soldier->_gunFlash, 0.0f, 1e-5f);
  // Rounding may leave a tiny rest after ten steps of 0.2; this step must end at exactly 0 and not
  // below it.
  Step(*soldier, 0.02f);
  EXPECT_EQ(soldier->_gunFlash, 0.0f);
  EXPECT_EQ(soldier->GetGunFlash(), 0.0f);
}

TEST_F(ManSimulateTest, ImpulseShakesTheWeapon) {
  Ref<RecordingSoldier> soldier = NewSoldier();
  EXPECT_FLOAT_EQ(soldier->GetRecoilFactor(), 0.7f);
  // The large sideways and upward parts do not count. Along z the sum is 80 x 0.001 x 0.1 = 0.008,
  // too little to start a recoil.
  soldier->AddImpulseHook(Vector3P(5, 5, 0.001f), VZero);
  EXPECT_EQ(soldier->GetStartedRecoil(), nullptr);
  // 80 x 1 x 0.1 = 8 is capped at 1, then multiplied by the standing move's 0.7.
  soldier->AddImpulseHook(Vector3P(0, 0, 1), VZero);
  EXPECT_FLOAT_EQ(soldier->GetStartedRecoilFactor(), 0.7f);
  // A weak one: 80 x 0.002 x 0.1 = 0.016.
  Ref<RecordingSoldier> other = NewSoldier();
  // The sign along z does not matter, and 0.016 is already enough to start a recoil where 0.008
  // was not.
  other->AddImpulseHook(Vector3P(0, 0, -0.002f), VZero);
  EXPECT_NEAR(other->GetStartedRecoilFactor(), 0.016f * 0.7f, 1e-6f);
  // The recoil factor follows the blended move.
  Place(*other, "CombatMove");
  EXPECT_FLOAT_EQ(other->GetRecoilFactor(), 0.3f);
}

// The first argument is the held temporary raise, the second the toggle press. The wish for a
// lowered weapon and the state the posture gives are kept apart, and an action is queued when they
// differ and the man is free to act.
TEST_F(ManSimulateTest, WeaponRaiseInput) {
  Ref<RecordingSoldier> soldier = NewSoldier();
  // Standing: the posture lowers the weapon, the move stays.
  soldier->WeaponRaiseInput(false, false);
  EXPECT_EQ(soldier->_weaponLowered, 1);
  EXPECT_EQ(soldier->_weaponLoweredWanted, 1);
  EXPECT_EQ(soldier->_weaponLoweredToggle, 1);
  EXPECT_TRUE(soldier->IsWeaponLowered());
  EXPECT_TRUE(soldier->queued.empty());
  // Toggle twice: the wanted state comes back; the first press raises.
  soldier->busy = true;
  soldier->WeaponRaiseInput(false, true);
  EXPECT_EQ(soldier->_weaponLoweredWanted, 0);
  soldier->WeaponRaiseInput(false, true);
  EXPECT_EQ(soldier->_weaponLoweredWanted, 1);
  EXPECT_TRUE(soldier->queued.empty());
  // Busy: nothing queued even when the wish differs.
  soldier->WeaponRaiseInput(false, true);
  EXPECT_TRUE(soldier->queued.empty());
  soldier->busy = false;
  // Not busy: raising from "Stand" queues "Combat", or "HandGunOn".
  soldier->WeaponRaiseInput(false, false);
  ASSERT_EQ(soldier->queued.size(), 1u);
  EXPECT_EQ(soldier->queued[0], MACombat);
  EXPECT_EQ(soldier->_weaponLowered, 0);
  Ref<RecordingSoldier> pistol = NewSoldier();
  pistol->WeaponRaiseInput(false, false);
  pistol->_handGun = true;
  pistol->WeaponRaiseInput(false, true);
  ASSERT_EQ(pistol->queued.size(), 1u);
  EXPECT_EQ(pistol->queued[0], MAHandGunOn);

  // The optics view keeps the weapon raised.
  Ref<RecordingSoldier> aiming = NewSoldier();
  aiming->WeaponRaiseInput(false, false);
  // A blend of 0.2 keeps the first view given, the optics, in force.
  world.SetCameraTypesBlended(1, 0, 0.2f);
  aiming->WeaponRaiseInput(false, true);
  EXPECT_EQ(aiming->_weaponLoweredWanted, 0);
  EXPECT_EQ(aiming->_weaponLoweredToggle, 0);
  // Puts the view back, as the men below would otherwise be held to a raised weapon too.
  world.SetCameraTypesBlended(0, 0, 1);

  // Raised (posture 8) wanting down: "Stand"; a weapon not idle: nothing.
  Ref<RecordingSoldier> combat = NewSoldier();
  Place(*combat, "CombatMove");
  combat->WeaponRaiseInput(false, true);
  ASSERT_EQ(combat->queued.size(), 1u);
  EXPECT_EQ(combat->queued[0], MAStand);
  Ref<RecordingSoldier> busyGun = NewSoldier();
  Place(*busyGun, "CombatMove");
  busyGun->idle = false;
  busyGun->WeaponRaiseInput(false, true);
  EXPECT_TRUE(busyGun->queued.empty());
  // Lying without room to stand: "CanNotMove".
  Ref<RecordingSoldier> lying = NewSoldier();
  Place(*lying, "LyingMove");
  // Without room for the standing move the wish cannot be met, and the answer is CanNotMove in
  // place of Stand.
  lying->fits = false;
  lying->WeaponRaiseInput(false, true);
  ASSERT_EQ(lying->queued.size(), 1u);
  EXPECT_EQ(lying->queued[0], MACanNotMove);
  // A rocket launcher goes for the first usable weapon before "Stand".
  Ref<RecordingSoldier> rocket = NewSoldier();
  Place(*rocket, "CombatMove");
  // The launcher is his one slot, so there is no other weapon to change to and the action falls
  // back to Stand.
  Arm(*rocket, "RocketMag");
  rocket->WeaponRaiseInput(false, true);
  ASSERT_EQ(rocket->queued.size(), 1u);
  EXPECT_EQ(rocket->queued[0], MAStand);

  // Holding the temporary raise flips the wish once, releasing restores it.
  Ref<RecordingSoldier> temp = NewSoldier();
  temp->busy = true;
  temp->WeaponRaiseInput(false, false);
  // The wish flips on the edge of the key, not while it is down. _tempRaiseHeld remembers the
  // press, so the second held input leaves the wish at 0, and the release brings it back to 1.
  temp->WeaponRaiseInput(true, false);
  EXPECT_EQ(temp->_weaponLoweredWanted, 0);
  EXPECT_TRUE(temp->_tempRaiseHeld);
  temp->WeaponRaiseInput(true, false);
  EXPECT_EQ(temp->_weaponLoweredWanted, 0);
  temp->WeaponRaiseInput(false, false);
  EXPECT_EQ(temp->_weaponLoweredWanted, 1);
  EXPECT_FALSE(temp->_tempRaiseHeld);
}

// Things are dropped when the man swims, carries a magazine and is more tired than 0.95. Each of
// the last three rows breaks one of these conditions and leaves the other two in place.
TEST_F(ManSimulateTest, AnExhaustedSwimmerLetsGoOfWhatHeCarries) {
  struct Case {
    const char *what;
    bool swimming, armed;
    float tired;
    bool drops;
  } cases[] = {
      {"exhausted, armed", true, true, 0.96f, true},
      {"exhausted, built-in weapons only", true, false, 0.96f, false},
      {"not tired enough", true, true, 0.95f, false},
      {"on land", false, true, 0.96f, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<RecordingSoldier> man = NewSoldier();
    man->GetWeaponsState()._magazines.Clear();
    if (c.armed) Arm(*man, "Mag");
    man->_swimming = c.swimming;
    man->_tired = c.tired;
    Step(*man);
    // Counts the entry and ignores its place in the log, since the other steps log their names as
    // well.
    EXPECT_EQ(std::count(man->log.begin(), man->log.end(), "swimdrop"), c.drops ? 1 : 0);
  }
}

namespace mansimtest {

// An AI man at the current position on a route along x at z 100, on flat
// ground at 0 with 50 m land squares: half a field cell is 0.78125 m.
TEST_F(ManSimulateTest, AnAIManIsHeldNearHisRoute) {
  constexpr float Half = 0.78125f;
  // Each row gives the man's position, the position the step wants and the one that must remain.
  // The route is the line z = 100. Going from 100.2 to 102 leads farther off and past the half
  // cell, so z is cut to 100.78125 while x is kept. Going from 103 to 102 is still far off but
  // nearer than before, so it is allowed.
  const struct Case {
    const char *name;
    Vector3P current, next;
    uint32_t flags;
    bool landContact, inCover;
    Vector3P held;
  } cases[] = {
      {"strays: cut to half a cell", {100, 0, 100.2f}, {101, 0, 102}, 0, true, false, {101, 0, 100 + Half}},
      {"other flags do not matter", {100, 0, 100.2f}, {101, 0, 102}, 1u << 0, true, false, {101, 0, 100 + Half}},
      {"height above the surface kept", {100, 0, 100}, {101, 0.3f, 98}, 0, true, false, {101, 0.3f, 100 - Half}},
      {"within half a cell", {100, 0, 100.2f}, {101, 0, 100.5f}, 0, true, false, {101, 0, 100.5f}},
      {"nearer than before", {100, 0, 103}, {101, 0, 102}, 0, true, false, {101, 0, 102}},
      {"off the route vertically", {100, 0, 100}, {101, 0.6f, 102}, 0, true, false, {101, 0.6f, 102}},
      {"no land contact", {100, 0, 100}, {101, 0, 102}, 0, false, false, {101, 0, 102}},
      {"state bit 1", {100, 0, 100}, {101, 0, 102}, 1u << 1, true, false, {101, 0, 102}},
      {"state bit 3", {100, 0, 100}, {101, 0, 102}, 1u << 3, true, false, {101, 0, 102}},
      {"in cover", {100, 0, 100}, {101, 0, 102}, 0, true, true, {101, 0, 102}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<RecordingSoldier> man = NewSoldier();
    man->SetPosition(c.current);
    man->SetContacts(c.landContact, false, false);
    if (c.inCover) man->_cover = new CoverVars;
    Ref<AIUnit> unit = new AIUnit(man);
    man->SetBrain(unit);
    unit->SetStateFlags(c.flags);
    // Two points make one straight piece from x 90 to x 110, and the men stand at its middle. The
    // cost rises with the distance, from 0 to 20.
    for (float x : {90.0f, 110.0f}) {
      OperInfoResult point;
      point._pos = Vector3P(x, 0, 100);
      point._cost = x - 90;
      unit->GetPath().Add(point);
    }
    Matrix4P transform = man->GetTransform();
    transform.SetPosition(c.next);
    // Called directly on a copy of the transform, so no other part of the step can move the man.
    man->HoldToPath(transform);
    EXPECT_NEAR(transform.Position().X(), c.held.X(), 1e-5f);
    EXPECT_NEAR(transform.Position().Y(), c.held.Y(), 1e-5f);
    EXPECT_NEAR(transform.Position().Z(), c.held.Z(), 1e-5f);
    // Holding to the route happens in the transform alone; the unit's own correction must not be
    // called on as well.
    EXPECT_EQ(unit->GetPositionCorrections(), 0);
    // The man and the unit refer to each other, so the link is cut before the two references go.
    man->SetBrain(nullptr);
  }
}

TEST_F(ManSimulateTest, AShortRouteLeavesTheHoldToTheUnitsCorrection) {
  Ref<RecordingSoldier> man = NewSoldier();
  man->SetPosition(Vector3P(100, 0, 100));
  Ref<AIUnit> unit = new AIUnit(man);
  man->SetBrain(unit);
  // A single point gives no piece of route to measure a distance from. The unit is asked for a
  // correction once, and the transform is left as it was, 5 m off.
  OperInfoResult only;
  only._pos = Vector3P(100, 0, 100);
  unit->GetPath().Add(only);
  Matrix4P transform = man->GetTransform();
  transform.SetPosition(Vector3P(101, 0, 105));
  man->HoldToPath(transform);
  EXPECT_EQ(unit->GetPositionCorrections(), 1);
  EXPECT_EQ(transform.Position().Z(), 105.0f);
  man->SetBrain(nullptr);
}

} // namespace mansimtest
