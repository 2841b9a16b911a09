// The player's control of his person: the held player, walk modes, axes
// and speeds, the movement table, lean keys, posture keys and fixes, the
// aim axes and the stance shown to the commander, driven by the input feed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Soldiers/soldier.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/input.hpp"
#include "tests/lib/Soldiers/moveCommandsFixture.hpp"

namespace playerctltest {

// The built-in actions the control plays; each action map gives every one
// the move of the same name.
const char *const PcActions[] = {
    "Default", "Stop", "TurnL", "TurnR", "WalkF", "WalkLF", "WalkRF", "WalkL", "WalkR", "WalkLB", "WalkRB",
    "WalkB", "SlowF", "SlowLF", "SlowRF", "SlowL", "SlowR", "SlowLB", "SlowRB", "SlowB", "FastF", "FastLF",
    "FastRF", "FastL", "FastR", "FastLB", "FastRB", "FastB", "Down", "Up", "Lying", "Stand", "Combat",
    "Crouch", "PlayerStand", "PlayerCrouch", "PlayerProne", "CanNotMove", "Civil", "CivilLying",
    "WeaponOn", "WeaponOff", "BinocOn", "BinocOff", "HandGunOn", "EvasiveForward", "EvasiveLeft",
    "EvasiveRight", "EvasiveBack", "StartSwim", "StopSwim"};

// Posture moves: name, map, posture.
struct PcPosture {
  const char *move;
  // Written into the posture's own action map. StanceReport sees it come back as a level: PLying
  // has 4 and brings the reported posture level down to 4.
  int upDegree;
};
// The tests put a man into these postures by name through Player(). The numbers must differ, since
// apart from the map's name upDegree is all that sets one posture's map apart from another's.
const PcPosture PcPostures[] = {{"PStand", 10}, {"PCombat", 8}, {"PLying", 4},   {"PLyingNoWeapon", 3},
                                {"PWeapon", 1}, {"PBinoc", 13}, {"PHandGun", 9}, {"PNoWeapon", 12}};

// Builds the text of a complete moves class named PcMoves. The loop over PcActions collects the
// action names, the map entries and the states together, so an action added there gets all three;
// the posture loop then adds a map and a state for each posture.
std::string PcMovesText() {
  std::string keys = movecmdtest::MoveKeys;
  // Every move reaches every other through the hub.
  const std::string none = "connectFrom[] = {}; connectTo[] = {};";
  // If the fixture's keys no longer contained this exact text, find would return npos and replace
  // would throw, so a change there shows up at once and not as moves that cannot be reached.
  keys.replace(keys.find(none), none.size(), "connectFrom[] = {\"Hub\", 1}; connectTo[] = {\"Hub\", 1};");
  std::string actions = "class ManActions {";
  std::string entries, empty;
  std::string states = "class Hub : Default {};";
  for (const char *a : PcActions) {
    actions += std::string(" ") + a + " = 0;";
    // Default is the one entry that leads to a move of another name, PStand. All others lead to
    // their own name, so a test can read the chosen action straight from the move the man is sent
    // to.
    entries += std::string(" ") + a + " = \"" + (std::string(a) == "Default" ? "PStand" : a) + "\";";
    empty += std::string(" ") + a + " = \"\";";
    // Default gets no state here because the text at the end already defines it outside States, as
    // the base class the states inherit from.
    if (std::string(a) != "Default") states += std::string(" class ") + a + " : Default {};";
  }
  actions += " };\n";
  // NoActions gives every action an empty move name, in contrast to the posture maps, which fill
  // in all of them.
  std::string maps = "class Actions {\n  class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0;" +
                     empty + " };\n";
  for (const PcPosture &p : PcPostures) {
    maps += std::string("  class ") + p.move + "Acts { turnSpeed = 0; upDegree = " + std::to_string(p.upDegree) +
            "; limitFast = 5; useFastMove = 0;" + entries + " };\n";
    // Only the posture states name their own map. States such as Stop or Crouch inherit PStandActs
    // from Default, so a man in one of them has the map with upDegree 10.
    states += std::string(" class ") + p.move + " : Default { Actions = \"" + p.move + "Acts\"; };";
  }
  maps += "};\n";
  // The skeleton lists its bones as pairs of bone and parent: pelvis is the root, spine hangs on
  // pelvis and head on spine. The actions and maps go inside PcMoves, ahead of the states that
  // refer to them.
  return std::string(R"(
class CfgSkeletons {
  class CollSkel { skeletonInherit = ""; isDiscrete = 0; skeletonBones[] = {"pelvis", "", "spine", "pelvis", "head", "spine"}; };
};
class CfgMimics { class Twitch { lBrow[] = {}; mBrow[] = {}; rBrow[] = {}; lMouth[] = {}; mMouth[] = {}; rMouth[] = {}; }; };
class PcMoves {
  skeletonName = "CollSkel";
  collisionVertexPattern[] = {"p_head", "p_lfoot", "p_rfoot"}; collisionGeomCompPattern[] = {1, 2, 3};
)") + actions + maps +
         "  class Interpolations {}; transitionsInterpolated[] = {}; transitionsSimple[] = {}; "
         "transitionsDisabled[] = {};\n  class BlendAnims {};\n  class Default {" +
         keys + " Actions = \"PStandActs\"; };\n  class States { " + states + " };\n};\n";
}

// A soldier whose fit of moves the test sets.
class PcSoldier : public Soldier {
public:
  using Soldier::Soldier;
  // Ignores the move asked for, so no geometry takes part in the answer and a single flag decides
  // for all moves.
  bool FitsMove(int move) const override { return fits; }
  bool CanStand() const override { return legs; }
  bool IsHeldByEntityController() const override { return held; }
  bool IsOpticsInUse() const override { return optics; }
  void SetLandContact(bool contact) { _landContact = contact; }
  // The defaults describe an ordinary free man: every move fits, the legs carry him, no controller
  // holds him and he does not look through optics. A test changes just the flag it is about.
  bool fits = true, legs = true, held = false, optics = false;
};

// Gives each test a world, a loaded man type and a cleared input feed. The usual course is
// Player(), then fed input, then Step(), then a look at the man's wishes, his chosen action or his
// target move.
class ManPlayerControlTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    mancolltest::WriteCollisionFiles(scope.dir);
    previousWorld = GWorld;
    GWorld = &world;
    previousTime = Glob().time;
    // A clock well above zero leaves room for times in the past, such as the fall start 700 ms
    // earlier, which becomes 49300.
    Glob().time = 50000;
    std::string keys = mantypetest::ManTypeKeys;
    const std::string from = "moves = \"ManMoves\";";
    // Points the man type at PcMoves. As with the hub, a missing key makes replace throw.
    keys.replace(keys.find(from), from.size(), "moves = \"PcMoves\";");
    // Several expectations below follow from RunMan. His maxSpeed 20 divided by 3.6 is 5.555556;
    // the expected 11.111112, 2.777778 and 1.388889 are 2, 0.5 and 0.25 times that. His elevation
    // range of -60 to 30 degrees is -1.047198 to 0.523599 in radians.
    Use(PcMovesText() +
        "class RadioChannels { class DirectSpeakingChannel { level = 1; }; };"
        "class CfgAmmo { class Bullet { simulation = \"shotBullet\"; hit = 5; cost = 2; };"
        "  class Rocket { simulation = \"shotRocket\"; hit = 50; cost = 20; }; };"
        "class CfgMagazines { class BulletMag { count = 30; ammo = \"Bullet\"; };"
        "  class RocketMag { count = 1; ammo = \"Rocket\"; }; };"
        "class CfgWeapons {"
        "  class Rifle { type = 1; muzzles[] = {\"RifleMuzzle\"};"
        "    class RifleMuzzle { magazines[] = {\"BulletMag\"}; modes[] = {\"Single\"}; class Single { maxRange = 100; }; }; };"
        "  class Pistol { type = 2; muzzles[] = {\"PistolMuzzle\"};"
        "    class PistolMuzzle { magazines[] = {\"BulletMag\"}; modes[] = {\"Single\"}; class Single { maxRange = 50; }; }; };"
        "  class Launcher { type = 4; muzzles[] = {\"LauncherMuzzle\"};"
        "    class LauncherMuzzle { magazines[] = {\"RocketMag\"}; modes[] = {\"Single\"}; class Single { maxRange = 300; }; }; };"
        "  class Glasses { type = 4096; simulation = \"binocular\"; muzzles[] = {\"GlassesMuzzle\"};"
        "    class GlassesMuzzle { magazines[] = {}; modes[] = {\"Single\"}; class Single { maxRange = 10; }; }; };"
        "};"
        "class CfgVehicles { class PlayerMan { AI_TYPE_KEYS; " +
        keys +
        " }; class RunMan : PlayerMan { maxSpeed = 20; minGunElev = -60; maxGunElev = 30;"
        " minGunTurnAI = -30; maxGunTurnAI = 30; };"
        " class ReversedMan : RunMan { minGunElev = 30; maxGunElev = -60; maxSpeed = -20; }; };");
    // Has to follow Use(), because LoadType reads the class from the configuration that Use() sets
    // up.
    type = LoadType("RunMan");
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a type that
    // has no moves.
    ASSERT_TRUE(type->GetMovesType());
    // The input feed is global and outlives a test, so it is cleared both here and in TearDown.
    GInput().ClearKeys();
    world.SetCameraType(World::CamInternal);
  }
  void TearDown() override {
    GInput().ClearKeys();
    // The world lets go of the player, the camera object and the interface first, then the units
    // and the type are dropped, and only after that are the banks and the configuration cleared.
    // GWorld points at the test's world until the very end.
    world.SetRealPlayer(nullptr);
    world.SetCameraOnObject(nullptr);
    world.SetInGameUI(nullptr);
    units.clear();
    type = nullptr;
    MovesTypeManBank().Clear();
    MovesTypeGestureManBank().Clear();
    ClearTypesAndConfig();
    Glob().time = previousTime;
    GWorld = previousWorld;
  }
  // Loads the class from CfgVehicles and then gives it a model in code, so no model file is needed
  // for the man himself. The model's component numbers 1, 2 and 3 are the ones PcMoves lists in
  // collisionGeomCompPattern.
  Ref<ManType> LoadType(const char *name) {
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> name;
    Ref<ManType> loaded = new ManType(cls);
    loaded->Load(cls, "");
    loaded->SetShape(mancolltest::ManModel({{1, 1}, {2, 1}, {3, 1}}, mancolltest::PatternPoints()));
    return loaded;
  }
  // Looks in the current type, so after a test replaces type the names resolve in the new type's
  // moves.
  int Move(const char *name) const { return type->GetMovesType()->FindMove(name); }
  // The player's person with a unit and (unless said) a loaded rifle, on
  // flat ground in the move.
  Ref<PcSoldier> Player(const char *move = "PStand", bool rifle = true) {
    Ref<PcSoldier> man = new PcSoldier(type, true);
    // Puts him straight into the move, without a path through the hub, so the first step already
    // sees the wanted posture.
    man->_moves.SwitchMove(*man->GetMovesType(), Move(move), nullptr);
    Ref<AIUnit> unit = new AIUnit(man);
    man->SetBrain(unit);
    // Keeps a reference to the unit after this method returns. TearDown releases it.
    units.push_back(unit);
    // Each call makes the newest man the player and the camera object, also in tests that still
    // hold earlier men.
    world.SetRealPlayer(man);
    world.SetCameraOnObject(man);
    // With 0.7 here, the factor 0.7 * 1.4285714 in the aim expectations comes out as 1, so a fully
    // pushed aim axis turns at 3 radians a second.
    man->_zoom.Init(0.7f);
    if (rifle) AddWeapon(*man, "Rifle", "BulletMag");
    return man;
  }
  // The move the man was last sent to.
  static int Target(const Man &man) {
    // A move that was only requested waits in the queue, and its last item is where the path ends.
    // With an empty queue the man is already in his target, the primary move.
    const MotionPath &queue = man._moves._queue;
    return queue.Size() > 0 ? queue[queue.Size() - 1].move : man._moves._primary._move.move;
  }
  static std::string ActionName(int action) {
    for (const EnumNameEntry *e = ManActionNames(); e->value >= 0; ++e)
      if (e->value == action) return e->name.Data();
    return "<none>";
  }
  static void Step(Man &man, float deltaT = 0.02f) { man.PlayerControl(deltaT, SimulationImportance(0)); }
  // Adds the weapon, finds the first slot that carries it by name and returns that slot, or -1 if
  // there is none. Without a magazine name the weapon stays unloaded, which the handgun case in
  // SpeedsAndActions uses.
  static int AddWeapon(Man &man, const char *weapon, const char *magazine = nullptr) {
    WeaponsState &state = man.GetWeaponsState();
    state.AddWeapon(&man, WeaponTypes().New(weapon));
    int slot = -1;
    for (int i = 0; i < state.CountSlots() && slot < 0; ++i)
      if (state.GetSlot(i)._weapon && std::string(state.GetSlot(i)._weapon->GetName()) == weapon) slot = i;
    if (magazine && slot >= 0) {
      Ref<Magazine> loaded = new Magazine(MagazineTypes().New(magazine));
      loaded->SetAmmo(loaded->GetType()->GetMaxAmmo());
      state.AddMagazine(&man, loaded);
      // Adding the magazine only puts it among the man's magazines; attaching it to the slot's
      // muzzle is what loads the weapon.
      state.AttachMagazine(state.GetSlot(slot)._muzzle, loaded);
    }
    return slot;
  }

  // Members are destroyed in reverse order, so the units and the world go first, then the type,
  // the model cache and at last the engine scope. Keep this order when adding members.
  banktest::DummyEngineScope scope;
  modelcache::ModelCacheScope cache;
  Ref<ManType> type;
  World world;
  World *previousWorld = nullptr;
  int32_t previousTime = 0;
  std::vector<Ref<AIUnit>> units;
};

TEST_F(ManPlayerControlTest, HeldPlayerStopsWishingAndPlaysTheExternalMoveOrStop) {
  for (bool external : {false, true}) {
    SCOPED_TRACE(external);
    Ref<PcSoldier> man = Player();
    // Every wish starts at a value other than 0, so the zeros checked below can only come from
    // PlayerHeld.
    man->_walkSpeedWantedZ = man->_walkSpeedWantedX = man->_turnWanted = man->_leanZRotWanted = 1;
    man->_breathHold = man->_headYRotWantedCont = man->_headXRotWantedCont = man->_headYRotInput = 1;
    man->_lookXRotSaved = 0.5f;
    man->_directControl = true;
    // This move has priority when it is set. In the other pass it stays empty and the man is sent
    // to Stop.
    if (external) man->_moves._externalMove = MotionPathItem(Move("Lying"), nullptr);
    man->PlayerHeld(0.02f, SimulationImportance(0));
    for (float v : {man->_walkSpeedWantedZ, man->_walkSpeedWantedX, man->_turnWanted, man->_leanZRotWanted,
                    man->_breathHold, man->_headYRotWantedCont, man->_headXRotWantedCont, man->_headYRotInput,
                    man->_lookXRotSaved})
      EXPECT_EQ(v, 0.0f);
    EXPECT_FALSE(man->_directControl);
    EXPECT_EQ(Target(*man), Move(external ? "Lying" : "Stop"));
  }
}

TEST_F(ManPlayerControlTest, WalkModes) {
  Input &input = GInput();
  Ref<PcSoldier> man = Player();
  // Each step comes a second later, past the hold of direct control.
  auto Step = [](Man &m) {
    Glob().time += 1000;
    // The lambda hides the fixture's Step inside this test, so the qualified name is needed to
    // reach it.
    ManPlayerControlTest::Step(m);
  };
  // A press flips the mode and sets the latch.
  input.FeedActionPress(UAWalkRunToggle);
  // Forward stays fed for the rest of the test, and all speeds expected below come from it.
  input.FeedActionValue(UAMoveForward, 1);
  Step(*man);
  EXPECT_TRUE(man->_walkRunToggled);
  EXPECT_TRUE(man->_walkRunToggleHeld);
  EXPECT_NEAR(man->_walkSpeedWantedZ, 2.777778f * 0.5f, 1e-5f) << "s 0.5 and the walk halves the speed";
  // Released: the latch goes; holding the temporary key inverts this step.
  Step(*man);
  EXPECT_FALSE(man->_walkRunToggleHeld);
  input.FeedActionValue(UAWalkRunTemp, 1);
  Step(*man);
  // The man is toggled to walking, so the held temporary key makes him run: 5 instead of 1.388889.
  // The stored mode itself stays as it was.
  EXPECT_NEAR(man->_walkSpeedWantedZ, 5.0f, 1e-5f) << "runs while held";
  EXPECT_TRUE(man->_walkRunToggled);
  // A toggle during the hold flips for good and ends the inversion.
  input.FeedActionPress(UAWalkRunToggle);
  Step(*man);
  EXPECT_FALSE(man->_walkRunToggled);
  Step(*man);
  // If the held key still inverted the mode, he would now walk at 1.388889, because the toggle has
  // just set him to running.
  EXPECT_NEAR(man->_walkSpeedWantedZ, 5.0f, 1e-5f) << "the latch keeps the held key from inverting";
  EXPECT_TRUE(man->_walkRunToggleHeld);
  input.FeedActionValue(UAWalkRunTemp, 0);
  Step(*man);
  EXPECT_FALSE(man->_walkRunToggleHeld);
  // "Walk" flips the persistent walk.
  input.FeedActionPress(UAWalk);
  Step(*man);
  // This flag is separate from _walkRunToggled, which the other toggle key flips.
  EXPECT_TRUE(man->_walkToggled);
}

TEST_F(ManPlayerControlTest, SpeedsAndActions) {
  // One row holds the fed inputs, the expected forward and sideways wishes, the action and whether
  // direct control is on. The fields from lean onwards describe the man before the step and
  // default to an upright man on dry, flat ground.
  struct Case {
    const char *name;
    std::vector<std::pair<UserAction, float>> inputs;
    float wz, wx;
    const char *action;
    bool direct;
    float lean = 0, water = 0, slope = 0;
    bool walkToggled = false, legs = true;
  };
  // Lean, water and slope cap the wished speed, and the capped speed decides the action: the fast
  // key gives 11.111112 and FastF on the flat, 5 and SlowF on a slope of 0.3, 3 and WalkF on a
  // slope of 0.5. With the legs gone the wish stays 5 while the action becomes Lying.
  const Case cases[] = {
      {"forward", {{UAMoveForward, 1}}, 5, 0, "SlowF", false},
      {"fast", {{UAMoveFastForward, 1}}, 11.111112f, 0, "FastF", false},
      {"half stick", {{UAMoveForward, 0.5f}}, 1.388889f, 0, "WalkF", true},
      {"forward right", {{UAMoveForward, 1}, {UATurnRight, 1}}, 5, 5, "SlowRF", false},
      {"back walking", {{UAMoveBack, 1}}, -2.777778f, 0, "WalkB", false, 0, 0, 0, true},
      {"leaning", {{UAMoveForward, 1}}, 2.5f, 0, "WalkF", false, 1},
      {"wading 0.8 m", {{UAMoveForward, 1}}, 2.5f, 0, "WalkF", false, 0, 0.8f},
      {"wading 1.2 m", {{UAMoveForward, 1}}, 1.5f, 0, "WalkF", false, 0, 1.2f},
      {"fast up a slope 0.3", {{UAMoveFastForward, 1}}, 5, 0, "SlowF", false, 0, 0, 0.3f},
      {"fast up a slope 0.5", {{UAMoveFastForward, 1}}, 3, 0, "WalkF", false, 0, 0, 0.5f},
      {"no input", {}, 0, 0, "Stop", true},
      {"legs gone", {{UAMoveForward, 1}}, 5, 0, "Lying", false, 0, 0, 0, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Fed values last until they are changed, so without this the keys of the previous row would
    // still count.
    GInput().ClearKeys();
    Ref<PcSoldier> man = Player();
    man->_leanZRot = c.lean;
    man->_waterDepth = c.water;
    man->_slopeForward = c.slope;
    man->_walkToggled = c.walkToggled;
    man->legs = c.legs;
    for (const auto &[action, value] : c.inputs) GInput().FeedActionValue(action, value);
    Step(*man);
    EXPECT_NEAR(man->_walkSpeedWantedZ, c.wz, 1e-5f);
    EXPECT_NEAR(man->_walkSpeedWantedX, c.wx, 1e-5f);
    EXPECT_EQ(ActionName(man->_playerAction), c.action);
    EXPECT_EQ(man->_directControl, c.direct);
    // The end of the hold is looked at only where direct control is expected. With the clock at
    // 50000 it is 50330.
    if (c.direct) { EXPECT_EQ(man->_directControlUntil, Glob().time + 330); }
  }
  // The handgun goes down instead of lying.
  GInput().ClearKeys();
  Ref<PcSoldier> man = Player("PHandGun");
  // The same lost legs and forward key that gave the rifleman Lying in the table give Down in the
  // handgun posture.
  man->legs = false;
  man->_handGun = true;
  AddWeapon(*man, "Pistol");
  GInput().FeedActionValue(UAMoveForward, 1);
  Step(*man);
  EXPECT_EQ(ActionName(man->_playerAction), "Down");
}

TEST_F(ManPlayerControlTest, TurnAndFalling) {
  Input &input = GInput();
  Ref<PcSoldier> man = Player();
  input.FeedActionValue(UAMoveRight, 1);
  Step(*man);
  EXPECT_NEAR(man->_turnWanted, 1.5f, 1e-6f);
  EXPECT_EQ(ActionName(man->_playerAction), "Stop") << "the first-person view turns without a move";
  world.SetCameraType(World::CamExternal);
  Step(*man);
  EXPECT_EQ(ActionName(man->_playerAction), "TurnR");
  // The aim turn adds in: beyond the heading limit 0 the whole aim turns.
  input.FeedActionValue(UAAimRight, 1);
  // The aim axis alone asks for 3 radians a second, so the wish is 1.5 + 3 = 4.5. The step length
  // drops out, because the heading gained over the step is divided by the same time again.
  Step(*man, 0.1f);
  const float aim = 1 * 3.0f * 0.7f * 1.4285714f;
  EXPECT_NEAR(man->_turnWanted, 1.5f + aim, 1e-5f);
  // A fast aim turn (the zoom step keeps the field of view within the
  // view's limits, so the axis is pushed past 1): the sum is clamped to 9.
  input.FeedActionValue(UAAimRight, 0);
  // The left key alone gives -1.5, so the aim must add more than 7.5 to the left before the limit
  // of 9 can show.
  input.FeedActionValue(UAAimLeft, 8);
  input.FeedActionValue(UAMoveLeft, 1);
  // Right is still fed from the start of the test and would count against the left key.
  input.FeedActionValue(UAMoveRight, 0);
  Step(*man);
  EXPECT_NEAR(man->_turnWanted, -9.0f, 1e-6f);
  input.FeedActionValue(UAAimLeft, 0);
  // Off the ground for 700 ms: no walk and no turn.
  input.FeedActionValue(UAMoveForward, 1);
  man->SetLandContact(false);
  // The start of the fall is compared with the clock, so it is moved back while the clock stands
  // still. The forward key stays fed and still gives no walk.
  man->_freeFallStart = Glob().time - 700;
  Step(*man);
  EXPECT_EQ(man->_turnWanted, 0.0f);
  EXPECT_EQ(man->_walkSpeedWantedZ, 0.0f);
  // A controller holding the man stops every wish.
  man->held = true;
  // The falling step left these wishes at 0. They are set again so that the check shows the
  // controller's effect.
  man->_walkSpeedWantedZ = man->_turnWanted = 1;
  man->_directControl = true;
  Step(*man);
  EXPECT_EQ(man->_walkSpeedWantedZ, 0.0f);
  EXPECT_EQ(man->_turnWanted, 0.0f);
  EXPECT_FALSE(man->_directControl);
}

// The wanted lean is negative to the left and positive to the right. A toggle key gives the full
// 1, a held key gives the value of its axis.
TEST_F(ManPlayerControlTest, LeanInput) {
  Input &input = GInput();
  Ref<PcSoldier> man = Player();
  input.FeedActionPress(UALeanLeftToggle);
  // The right lean is switched on beforehand to show that the two toggles exclude each other:
  // pressing left clears it.
  man->_leanRightToggled = true;
  man->LeanInput();
  EXPECT_TRUE(man->_leanLeftToggled);
  EXPECT_FALSE(man->_leanRightToggled);
  EXPECT_EQ(man->_leanZRotWanted, -1.0f);
  input.FeedActionPress(UALeanLeftToggle);
  man->LeanInput();
  EXPECT_FALSE(man->_leanLeftToggled);
  EXPECT_EQ(man->_leanZRotWanted, 0.0f);
  input.FeedActionPress(UALeanRightToggle);
  man->LeanInput();
  EXPECT_TRUE(man->_leanRightToggled);
  EXPECT_EQ(man->_leanZRotWanted, 1.0f);
  // A held key on the first step.
  Ref<PcSoldier> held = Player();
  input.FeedActionValue(UALeanLeft, 0.7f);
  held->LeanInput();
  // The held key leans by its own 0.7 and does not go through the full lean of a toggle.
  EXPECT_NEAR(held->_leanZRotWanted, -0.7f, 1e-6f);
  EXPECT_TRUE(held->_leanLeftToggleHeld);
  // Lying: nothing changes.
  Ref<PcSoldier> lying = Player("PLying");
  input.FeedActionPress(UALeanRightToggle);
  lying->LeanInput();
  EXPECT_FALSE(lying->_leanRightToggled);
  // The left lean key is still fed at 0.7 from the man before, yet a lying man's wish stays 0.
  EXPECT_EQ(lying->_leanZRotWanted, 0.0f);
}

TEST_F(ManPlayerControlTest, PostureKeys) {
  struct Case {
    const char *name;
    const char *move;
    UserAction press;
    const char *action;
    float slopeForward = 0, slopeAside = 0;
    bool handGun = false;
  };
  // Going prone depends on the squares of both slopes together. The two steep rows reach 0.7 and
  // 0.36 + 0.36 = 0.72, and both give Stop instead of PlayerProne. The slight slope of 0.1 does
  // not stop the evasive move forward.
  const Case cases[] = {
      {"prone", "PStand", UAProne, "PlayerProne"},
      {"prone on a steep slope", "PStand", UAProne, "Stop", std::sqrt(0.7f)},
      {"prone on a steep side slope", "PStand", UAProne, "Stop", 0.6f, 0.6f},
      {"up", "PCombat", UAMoveUp, "Up"},
      {"up with the handgun standing", "PStand", UAMoveUp, "HandGunOn", 0, 0, true},
      {"stand", "PCombat", UAStand, "PlayerStand"},
      {"crouch", "PStand", UACrouch, "PlayerCrouch"},
      {"down", "PStand", UAMoveDown, "Down"},
      {"evasive forward", "PStand", UAEvasiveForward, "EvasiveForward", 0.1f},
      {"evasive back", "PStand", UAEvasiveBack, "EvasiveBack"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GInput().ClearKeys();
    Ref<PcSoldier> man = Player(c.move);
    if (c.handGun) {
      // The handgun case needs both the loaded pistol and the flag, since the flag is what marks
      // the handgun as the weapon in use.
      AddWeapon(*man, "Pistol", "BulletMag");
      man->_handGun = true;
    }
    man->_slopeForward = c.slopeForward;
    man->_slopeAside = c.slopeAside;
    GInput().FeedActionPress(c.press);
    Step(*man);
    EXPECT_EQ(ActionName(man->_playerAction), c.action);
  }
}

TEST_F(ManPlayerControlTest, EvasiveRollsWhileLying) {
  for (float tired : {0.0f, 0.5f}) {
    SCOPED_TRACE(tired);
    GInput().ClearKeys();
    Ref<PcSoldier> man = Player("PLying");
    man->_tired = tired;
    GInput().FeedActionValue(UAEvasiveLeft, 1);
    Step(*man);
    EXPECT_EQ(ActionName(man->_playerAction), "EvasiveLeft");
    // Tiredness slows the roll to the left: rested it is -1.7, at 0.5 it is 0.55 - 1.7 = -1.15.
    EXPECT_NEAR(man->_walkSpeedWantedX, tired * 1.1f - 1.7f, 1e-6f);
  }
  GInput().ClearKeys();
  Ref<PcSoldier> man = Player("PLying");
  GInput().FeedActionValue(UAEvasiveRight, 1);
  Step(*man);
  EXPECT_EQ(ActionName(man->_playerAction), "EvasiveRight");
  EXPECT_NEAR(man->_walkSpeedWantedX, 1.7f, 1e-6f);
}

// No key is fed in this test. The posture and the carried or selected weapon alone make the step
// choose a correcting action.
TEST_F(ManPlayerControlTest, PostureFixes) {
  // An optics weapon outside the binocular postures.
  Ref<PcSoldier> man = Player();
  const int glasses = AddWeapon(*man, "Glasses");
  ASSERT_GE(glasses, 0);
  // Carrying the glasses is not enough; they have to be the selected weapon for the man to raise
  // them.
  man->GetWeaponsState().SelectWeapon(man, glasses);
  Step(*man);
  EXPECT_EQ(ActionName(man->_playerAction), "BinocOn");
  // A binocular posture without one.
  Ref<PcSoldier> binoc = Player("PBinoc");
  Step(*binoc);
  EXPECT_EQ(ActionName(binoc->_playerAction), "BinocOff");
  // A weapon posture without any weapon.
  for (const char *move : {"PStand", "PLying"}) {
    SCOPED_TRACE(move);
    // The second argument leaves out the rifle, so nothing he carries fits a weapon posture. The
    // lying man gets the lying counterpart and does not stand up.
    Ref<PcSoldier> unarmed = Player(move, false);
    Step(*unarmed);
    EXPECT_EQ(ActionName(unarmed->_playerAction), std::string(move) == "PLying" ? "CivilLying" : "Civil");
  }
  // A posture without weapon while one is carried.
  Ref<PcSoldier> armed = Player("PNoWeapon");
  Step(*armed);
  EXPECT_EQ(ActionName(armed->_playerAction), "Combat");
  Ref<PcSoldier> armedLying = Player("PLyingNoWeapon");
  Step(*armedLying);
  EXPECT_EQ(ActionName(armedLying->_playerAction), "Lying");
  // A loaded launcher selected outside posture 1, and posture 1 without it.
  Ref<PcSoldier> launcher = Player();
  const int slot = AddWeapon(*launcher, "Launcher", "RocketMag");
  ASSERT_GE(slot, 0);
  launcher->GetWeaponsState().SelectWeapon(launcher, slot);
  // The case is about a loaded launcher, so the rocket must be in its slot before the step means
  // anything.
  ASSERT_TRUE(launcher->GetWeaponsState().GetAmmoType(slot));
  Step(*launcher);
  EXPECT_EQ(ActionName(launcher->_playerAction), "WeaponOn");
  // PWeapon is the posture with upDegree 1. This man has just his rifle, so the posture is taken
  // back.
  Ref<PcSoldier> raised = Player("PWeapon");
  Step(*raised);
  EXPECT_EQ(ActionName(raised->_playerAction), "WeaponOff");
  // The handgun in a rifle posture, and a handgun posture without it.
  Ref<PcSoldier> handGun = Player("PCombat");
  AddWeapon(*handGun, "Pistol", "BulletMag");
  // He still carries the rifle as well. The flag makes the handgun count, and the rifle posture
  // then no longer fits.
  handGun->_handGun = true;
  Step(*handGun);
  EXPECT_EQ(ActionName(handGun->_playerAction), "HandGunOn");
  Ref<PcSoldier> noHandGun = Player("PHandGun");
  Step(*noHandGun);
  EXPECT_EQ(ActionName(noHandGun->_playerAction), "Combat");
}

TEST_F(ManPlayerControlTest, PendingMovesAndMovesThatCannotBePlayed) {
  // A pending move plays instead of the action.
  Ref<PcSoldier> man = Player();
  man->_moves._pendingMove = MotionPathItem(Move("Crouch"), nullptr);
  GInput().FeedActionValue(UAMoveForward, 1);
  Step(*man);
  // The forward key alone would have chosen SlowF, so the target shows that the pending move came
  // first.
  EXPECT_EQ(Target(*man), Move("Crouch"));
  // Lying, standing up where the body does not fit: the last weapon is
  // selected again and "CanNotMove" plays.
  GInput().ClearKeys();
  Ref<PcSoldier> lying = Player("PLying");
  const int pistol = AddWeapon(*lying, "Pistol", "BulletMag");
  lying->fits = false;
  lying->_lastWeapon = 0;
  // Selecting the pistol gives the step something to undo: afterwards the current slot is again
  // the remembered slot 0.
  lying->GetWeaponsState().SelectWeapon(lying, pistol);
  GInput().FeedActionPress(UAStand);
  Step(*lying);
  EXPECT_EQ(ActionName(lying->_playerAction), "CanNotMove");
  EXPECT_EQ(lying->GetWeaponsState().GetCurrentWeapon(), 0);
  EXPECT_EQ(Target(*lying), Move("CanNotMove"));
  EXPECT_EQ(lying->_lastWeapon, 0);
}

TEST_F(ManPlayerControlTest, AimAxes) {
  Input &input = GInput();
  const float k = 0.7f * 1.4285714f;
  // The gun rises by dt x rate within the type's elevation range.
  Ref<PcSoldier> man = Player();
  // The first value limits the heading. The limits of a new world would leave the gun no heading
  // of its own, as TurnAndFalling shows.
  world.SetAimLimits(1.0f, 1.0f);
  input.FeedActionValue(UAAimUp, 0.1f);
  Step(*man, 0.5f);
  // With k equal to 1 this is 0.5 * 0.1 * 3 = 0.15 radians.
  EXPECT_NEAR(man->_gunXRotWanted, 0.5f * 0.1f * 3.0f * k, 1e-5f);
  EXPECT_EQ(man->_gunXRotAim, man->_gunXRotWanted);
  input.FeedActionValue(UAAimUp, 1);
  Step(*man, 0.5f);
  // A further 0.5 * 3 = 1.5 on top of 0.15 would reach 1.65, so the range cuts it off.
  EXPECT_NEAR(man->_gunXRotWanted, 0.52359878f, 1e-6f) << "the type's maxGunElev of 30 degrees";
  // A heading beyond the limit turns the body by the excess over dt.
  input.ClearKeys();
  Ref<PcSoldier> turning = Player();
  world.SetAimLimits(0.2f, 1.0f);
  input.FeedActionValue(UAAimRight, 0.5f);
  Step(*turning, 0.25f);
  const float y = -0.25f * 0.5f * 3.0f * k;
  EXPECT_NEAR(turning->_gunYRotWanted, -0.2f, 1e-6f);
  // The heading asked for is -0.375 and the limit is 0.2, so 0.175 is left over. Divided by 0.25 s
  // the body turns at 0.7.
  EXPECT_NEAR(turning->_turnWanted, -(y + 0.2f) / 0.25f, 1e-4f);
  // With no time step nothing turns.
  turning->_gunYRotAim = -0.5f;
  Step(*turning, 0.0f);
  // The heading is 0.3 beyond the limit, but a step of length 0 has no time to divide by, so the
  // turn is 0. The heading is still brought back to the limit.
  EXPECT_EQ(turning->_turnWanted, 0.0f);
  EXPECT_NEAR(turning->_gunYRotWanted, -0.2f, 1e-6f);
  world.SetAimLimits(0, 0);
}

TEST_F(ManPlayerControlTest, HeadAimModeAndZoom) {
  Ref<PcSoldier> man = Player();
  man->_gunYRot = 0.3f;
  man->_lookXRotWanted = 0.1f;
  GForceCommandingMode = true;
  // Entering the mode stores the gun heading and the look elevation. The following step without
  // the mode clears the flag again.
  Step(*man);
  EXPECT_TRUE(man->_freeLookLast);
  EXPECT_NEAR(man->_gunYRotLast, 0.3f, 1e-6f);
  EXPECT_NEAR(man->_lookXRotLast, 0.1f, 1e-6f);
  GForceCommandingMode = false;
  man->_headYRotWanted = 0.4f;
  Step(*man);
  EXPECT_FALSE(man->_freeLookLast);
  // Leaving it while aiming through the optics returns the gun heading.
  Ref<PcSoldier> optic = Player();
  optic->optics = true;
  world.SetCameraType(World::CamGunner);
  // Room for a heading of 0.3. With limits of 0 the returned heading would be cut off and the last
  // checks could not hold.
  world.SetAimLimits(1, 1);
  optic->_gunYRot = 0.3f;
  GForceCommandingMode = true;
  Step(*optic);
  ASSERT_TRUE(optic->_freeLookLast);
  // The aim wanders while the mode is on, so the 0.3 found afterwards must be the stored value.
  optic->_gunYRotAim = -0.2f;
  GForceCommandingMode = false;
  Step(*optic);
  EXPECT_FALSE(optic->_freeLookLast);
  EXPECT_NEAR(optic->_gunYRotAim, 0.3f, 1e-6f);
  EXPECT_NEAR(optic->_gunYRotWanted, 0.3f, 1e-6f);
  world.SetAimLimits(0, 0);
  // "LockTarget" held makes the zoom step a temporary one.
  GInput().FeedActionValue(UALockTarget, 1);
  world.SetCameraType(World::CamInternal);
  Step(*man);
  EXPECT_TRUE(man->_zoom._temporary);
  // The temporary zoom asks for a quarter of the initial field of view, and the result still
  // passes through the usual limits.
  EXPECT_FLOAT_EQ(man->_zoom._camFOVWanted,
                  LimitFieldOfView(0.25f * GetInitialFieldOfView(nullptr, man, 0), man, nullptr));
  world.SetCameraType(World::CamGroup);
  Step(*man);
  // The key is still held; the group camera alone ends the temporary zoom.
  EXPECT_FALSE(man->_zoom._temporary);
}

TEST_F(ManPlayerControlTest, RangesFromTheAddonThatAClampCannotTake) {
  // A reversed elevation range ends at its maximum; a negative maximum
  // speed counts as 0.
  type = LoadType("ReversedMan");
  // Player() builds the man from the type member, so the replacement has to come first.
  Ref<PcSoldier> man = Player();
  GInput().FeedActionValue(UAAimUp, 1);
  GInput().FeedActionValue(UAMoveForward, 1);
  Step(*man);
  // The type has 30 degrees as its minimum and -60 as its maximum. Aiming up still ends at -60
  // degrees, which is -1.0471976 radians.
  EXPECT_NEAR(man->_gunXRotWanted, -1.0471976f, 1e-6f);
  EXPECT_EQ(man->_walkSpeedWantedZ, 0.0f);
}

TEST(ManPlayerControl, LyingAimLimit) {
  // 120 degrees from the normal comes back to 110, its horizontal part kept.
  const float a = 2.0943951f; // 120 degrees
  const Vector3P aim(std::sin(a), std::cos(a), 0);
  const Vector3P out = Man::LimitLyingAim(aim, Vector3P(0, 1, 0));
  // This is the cosine of 110 degrees, the height of a unit vector at that angle from an upright
  // normal.
  EXPECT_NEAR(out.Y(), -0.34202015f, 1e-6f);
  EXPECT_NEAR(out.Z(), 0.0f, 1e-6f);
  EXPECT_GT(out.X(), 0.0f);
  // A sloped normal: the result lies at 110 degrees from it.
  const Vector3P normal(-0.3f, 1, 0);
  const Vector3P steep = Man::LimitLyingAim(Vector3P(0.1f, -1, 0.2f).Normalized(), normal);
  EXPECT_NEAR(steep.DotProduct(normal.Normalized()), -0.34202015f, 1e-5f);
  // The correction keeps the horizontal heading: 0.1 to 0.2 before, the same ratio of 0.5 after.
  EXPECT_NEAR(steep.X() / steep.Z(), 0.5f, 1e-5f);
  // Within 110 degrees nothing changes.
  const Vector3P level(0, -0.2f, 1);
  // This aim is about 101 degrees from the normal, and it is not of unit length. Its height comes
  // back exactly as given.
  const Vector3P kept = Man::LimitLyingAim(level, Vector3P(0, 1, 0));
  EXPECT_EQ(kept.Y(), level.Y());
}

TEST(ManPlayerControl, DirectControlHoldAndTable) {
  EXPECT_EQ(Man::DirectControlUntil(1000), 1330);
  // The 64-bit sum is kept in the 32-bit clock.
  EXPECT_EQ(Man::DirectControlUntil(INT32_MAX - 100), INT32_MAX);
  // The arguments are the pace (0 walk, 1 slow, 2 fast), the forward sign and the sideways sign,
  // where -1 is back or left. Without a direction the pace does not matter and the answer is Stop.
  EXPECT_EQ(Man::PlayerMovementTableAction(0, 1, -1), MAWalkLF);
  EXPECT_EQ(Man::PlayerMovementTableAction(1, -1, 1), MASlowRB);
  EXPECT_EQ(Man::PlayerMovementTableAction(2, 0, -1), MAFastL);
  EXPECT_EQ(Man::PlayerMovementTableAction(2, 0, 0), MAStop);
}

// The level drops to a lower posture in one step but climbs a single level at a time, with at
// least 10 seconds between changes. Here it goes from 10 to 4, then to 5 and 6 although the man
// stands at 10.
TEST_F(ManPlayerControlTest, StanceReport) {
  Ref<InGameUI> ui = new InGameUI();
  world.SetInGameUI(ui);
  Ref<PcSoldier> man = Player("PLying");
  Ref<AIGroup> group = new AIGroup();
  group->AddUnit(man->GetBrain());
  group->SetLeader(man->GetBrain());
  // The stance is shown to the commander here for a player who leads his group, so the test makes
  // sure of that first.
  ASSERT_TRUE(man->GetBrain()->IsGroupLeader());
  EXPECT_EQ(man->_playerPostureLevel, 10);
  Step(*man);
  EXPECT_EQ(man->_playerPostureLevel, 4) << "down at once";
  EXPECT_EQ(ui->GetCommanderStance(), 4);
  man->_moves.SwitchMove(*man->GetMovesType(), Move("PStand"), nullptr);
  Glob().time += 5000;
  Step(*man);
  // Only 5 seconds have gone by since the level fell.
  EXPECT_EQ(man->_playerPostureLevel, 4);
  Glob().time += 10000;
  Step(*man);
  EXPECT_EQ(man->_playerPostureLevel, 5);
  Glob().time += 9000;
  Step(*man);
  // 9 seconds after the last rise nothing happens; the next second completes the 10.
  EXPECT_EQ(man->_playerPostureLevel, 5);
  Glob().time += 1000;
  Step(*man);
  EXPECT_EQ(man->_playerPostureLevel, 6);
  // The shown stance runs against the level: level 4 shows 4, level 6 shows 3 and level 10 shows
  // 2.
  EXPECT_EQ(ui->GetCommanderStance(), 3);
  EXPECT_EQ(Man::StanceIndicator(10), 2);
  // Takes the unit out again while the group is still alive.
  group->RemoveUnit(man->GetBrain());
}

} // namespace playerctltest
