/*
 * Builds a small world for tests of what a man does on a user action, and keeps one text log of
 * the outcome. SetUp swaps the global world, landscape and clock for its own, joins the moves,
 * weapon and vehicle configuration into one text and loads four man types from it. Tests then
 * place men, bodies, magazines, bombs and mines through the helpers. Both the network manager and
 * the men write to the shared log, so its order shows how plays and requests followed each other.
 * NewMan and Carry empty that log, so a test finishes its setup before it triggers the action it
 * checks. TearDown releases objects before types, and types before the banks and the
 * configuration.
 */
#pragma once
// The fixture of the man's user actions: a flat terrain at height 2, men of
// a type with magazine slots, supply radius 2 and the body moves A (standing,
// every gesture action mapped), B (combat posture, none mapped), C (standing,
// "Salute" a gesture-layer entry) and L (lying); rifles, a launcher, a
// pistol, their magazines, pipe bombs and mines; men that record the moves
// they are asked to play and the contacts their collision test meets; a
// network manager that records the requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Soldiers/actionContext.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"
#include "tests/lib/Soldiers/moveCommandsFixture.hpp"

namespace uatest {

using Log = std::vector<std::string>;

constexpr float Ground = 2.0f;
constexpr int West = 1, East = 0;

// The built-in actions the moves know, each mapped to a move or to none.
inline const std::vector<const char *> &ActionNames() {
  static const std::vector<const char *> names = {
      "Default", "Stop",    "Stand",  "Combat",      "SitDown",      "Salute",    "Surrender",
      "GetOver", "PutDown", "TakeFlag", "CanNotMove", "HandGunOn",   "Gear",      "Medic",
      "Treated", "LadderOnUp", "LadderOnDown", "LadderOff", "StrokeFist", "StrokeGun"};
  return names;
}

// Returns the skeleton, mimics and moves classes as configuration text. The loop writes each
// action name twice, once as a declaration in ManActions and once as an empty mapping in
// NoActions, so a name added to ActionNames reaches both.
inline std::string MovesConfig() {
  std::string manActions = "class ManActions {", none = "class NoActions { turnSpeed = 0; upDegree = 0; "
                                                        "limitFast = 0; useFastMove = 0;";
  for (const char *name : ActionNames()) {
    manActions += std::string(" ") + name + " = 0;";
    // The empty string is the mapping to no move. The action sets below inherit it and override
    // some names, so PutDown or Medic stays unmapped in all of them.
    none += std::string(" ") + name + " = \"\";";
  }
  manActions += " };\n";
  none += " };\n";
  // NoActions comes first because the other sets derive from it. Salute shows both forms: a plain
  // string names a body move, while the array {"Nod", "Gestures"} names an entry and its layer.
  const std::string maps =
      "  class Actions {\n    " + none +
      "    class StandActs : NoActions { upDegree = 10; Default = \"A\"; Stop = \"A\"; Stand = \"A\"; Combat = \"B\";"
      " SitDown = \"A\"; Salute = \"A\"; Surrender = \"A\"; GetOver = \"A\"; TakeFlag = \"A\"; };\n"
      "    class CombatActs : NoActions { upDegree = 8; Default = \"B\"; Stand = \"A\"; Combat = \"B\"; };\n"
      "    class NodActs : NoActions { upDegree = 10; Default = \"C\"; Stand = \"C\"; Salute[] = {\"Nod\", "
      "\"Gestures\"}; };\n"
      "    class LyingActs : NoActions { upDegree = 4; Default = \"L\"; Stand = \"A\"; TakeFlag = \"A\"; };\n"
      "  };\n";
  // The raw text leaves UaMoves open. The action sets, the interpolation lists and the states are
  // appended inside it, and the last line closes it.
  return std::string(R"(
class CfgSkeletons {
  class CollSkel { skeletonInherit = ""; isDiscrete = 0; skeletonBones[] = {"pelvis", "", "spine", "pelvis", "head", "spine"}; };
};
class CfgMimics { class Twitch { lBrow[] = {}; mBrow[] = {}; rBrow[] = {}; lMouth[] = {}; mMouth[] = {}; rMouth[] = {}; }; };
class UaMoves {
  skeletonName = "CollSkel";
  collisionVertexPattern[] = {"p_head", "p_lfoot", "p_rfoot"}; collisionGeomCompPattern[] = {1, 2, 3};
  )") + manActions + maps +
         "  class Interpolations {}; transitionsInterpolated[] = {}; transitionsSimple[] = {}; "
         "transitionsDisabled[] = {};\n  class BlendAnims {};\n  class Default {" +
         movecmdtest::MoveKeys +
         " Actions = \"StandActs\"; };\n"
         "  class States { class A : Default {}; class B : Default { Actions = \"CombatActs\"; };\n"
         "    class C : Default { Actions = \"NodActs\"; }; class L : Default { Actions = \"LyingActs\"; }; };\n"
         "};\n";
}

// A primary, a handgun and a secondary weapon, 8 handgun magazine slots
// and 4 magazine slots.
constexpr int Slots = 0x487;

// The variants differ from their base in the one or two keys a test needs: UaScoutRifle and
// UaHiddenMag lower the scope, UaFixedRifle cannot be dropped, UaRifleB has another name and
// value. Keys not restated are inherited, so UaMineMag still has type 256, value 7 and the name
// "Clip". UaBigMineMag asks for 1536, which is 6 x 256, while Slots offers 4 x 256, so it exceeds
// even an empty man's magazine room.
inline const char *const WeaponClasses = R"(
class CfgAmmo {
  class UaBullet { simulation = "shotBullet"; hit = 1; cost = 1; };
  class UaRocket : UaBullet { simulation = "shotMissile"; };
  class UaCharge { simulation = "shotPipeBomb"; timeToLive = 20; };
  class UaTrap { simulation = "shotMine"; timeToLive = 20; defaultMagazine = "UaMineMag"; };
  class UaBigTrap : UaTrap { defaultMagazine = "UaBigMineMag"; };
  class UaBareTrap : UaTrap { defaultMagazine = ""; };
};
class CfgMagazines {
  class UaMag { scope = 2; type = 256; count = 30; ammo = "UaBullet"; value = 7; displayName = "Clip"; };
  class UaPMag : UaMag { type = 16; count = 8; value = 0; };
  class UaLMag : UaMag { count = 1; ammo = "UaRocket"; value = 0; };
  class UaMineMag : UaMag { count = 1; ammo = "UaTrap"; };
  class UaBigMineMag : UaMineMag { type = 1536; };
  class PipeBomb : UaMag { count = 1; ammo = "UaCharge"; };
  class UaHiddenMag : UaMag { scope = 1; };
};
class CfgWeapons {
  class UaWeapon { scope = 2; type = 0; muzzles[] = {"this"}; magazines[] = {}; modes[] = {"this"}; autoReload = 1; canDrop = 1; showToPlayer = 1; primary = 1; };
  class UaRifle : UaWeapon { type = 1; magazines[] = {"UaMag", "UaHiddenMag"}; value = 50; displayName = "Long rifle"; };
  class UaRifleB : UaRifle { displayName = "Other rifle"; value = 150; };
  class UaScoutRifle : UaRifle { scope = 1; };
  class UaFixedRifle : UaRifle { canDrop = 0; };
  class UaPistol : UaWeapon { type = 2; magazines[] = {"UaPMag"}; displayName = "Sidearm"; };
  class UaLauncher : UaWeapon { type = 4; magazines[] = {"UaLMag"}; displayName = "Tube"; };
};
)";

// A wall: a visual box and a geometry level of one component.
inline Ref<LODShapeWithShadow> WallModel() {
  return boxmodels::LoadModel({boxmodels::Box(1, 1.0f, false), boxmodels::Box(0.5f, mancolltest::GeometryResolution)});
}

// The requests to the owners of remote entities.
class Network : public NetworkManager {
public:
  // SetInstance hands back the manager it replaces. The destructor reinstalls that one, so the
  // recorder is in force exactly as long as this object lives. The log is held by reference and
  // must outlive it.
  explicit Network(Log &log) : _log(log), _previous(SetInstance(this)) {}
  ~Network() override { SetInstance(_previous); }
  void AskForHideBody(EntityAI *) override { _log.push_back("ask hide body"); }
  void AskForDeleteVehicle(Entity *) override { _log.push_back("ask delete"); }
  void AskForActivateMine(Entity *, bool active) override {
    _log.push_back(std::string("ask mine ") + (active ? "on" : "off"));
  }
  void UpdateWeapons(EntityAIFull *) override { _log.push_back("update weapons"); }
  void ReplaceWeapon(EntityAI *, EntityAIFull *, const WeaponType *weapon) override {
    _log.push_back(std::string("replace ") + weapon->GetName().Data());
  }
  void ReplaceMagazine(EntityAI *, EntityAIFull *, Magazine *magazine, bool) override {
    // The round count is part of the entry, as in "replace UaMag:12", so a test can tell a partly
    // used magazine from a full one of the same type.
    _log.push_back(std::string("replace ") + magazine->GetType()->GetName().Data() + ":" +
                   std::to_string(magazine->GetAmmo()));
  }
  void ReturnWeapon(EntityAI *, const WeaponType *weapon) override {
    _log.push_back(std::string("return ") + weapon->GetName().Data());
  }
  void ReturnMagazine(EntityAI *, Magazine *magazine) override {
    _log.push_back(std::string("return ") + magazine->GetType()->GetName().Data() + ":" +
                   std::to_string(magazine->GetAmmo()));
  }

private:
  Log &_log;
  NetworkManager *_previous;
};

inline std::string ManActionName(int action) {
  // The table ends at an entry with a negative value. An action that is not in it gives "?" and
  // still leaves a readable log entry.
  for (const EnumNameEntry *entry = ManActionNames(); entry->value >= 0; ++entry)
    if (entry->value == action) return entry->name.Data();
  return "?";
}

// A man that records the moves he is asked to play (and plays none), and
// whose collision test meets a wall while he is in the wall's move.
class RecordingMan : public Man {
public:
  RecordingMan(EntityAIType *type, Log &log) : Man(type, true), _log(log) {}
  // Reports success without starting anything, so the caller goes on as if the move had been
  // accepted while the man stays in his present move. An entry reads "play", the action name and,
  // if a context came along, "with context".
  bool QueueAction(int action, ActionContextBase *context, bool flag) override {
    // Takes the context as the real queue does, so an unplayed one is freed.
    Ref<ActionContextBase> taken(context);
    _log.push_back("play " + ManActionName(action) + (context ? " with context" : ""));
    return true;
  }
  // Works like QueueAction but logs "at once", which lets a test tell an immediate action from a
  // queued one.
  bool SetExternalAction(int action, ActionContextBase *context, bool flag) override {
    // Takes the context as the real queue does, so an unplayed one is freed.
    Ref<ActionContextBase> taken(context);
    _log.push_back("at once " + ManActionName(action) + (context ? " with context" : ""));
    return true;
  }
  void CollectObjectContacts(CollisionBuffer &result, const Matrix4P &frame, bool) override {
    // Noted before the early return, so the list also holds the tests that meet no wall. It shows
    // which move the man was in at each collision test.
    movesSeen.push_back(_moves._primary._move.move);
    if (!wall || _moves._primary._move.move != wallMove) return;
    // The wall's face lies wallDepth beyond the man's place along -x.
    const float depth = wallDepth - (frame.Position().X() - Position().X());
    // The contact fades as the tested frame moves along +x away from the wall. With wallDepth 0.5,
    // a frame at the man's own place gives depth 0.5, one 0.2 further east gives 0.3, and one 0.5
    // east gives 0 and so no contact.
    if (depth <= 0) return;
    CollisionInfo info;
    info.object = wall;
    info.under = depth;
    // Points along +x, the direction in which the depth above shrinks.
    info.dirOut = Vector3P(1, 0, 0);
    info.pos = Vector3P(0.5f, 0.5f, 0);
    info.component = 0;
    info.geomLevel = -1;
    result.Add(info);
  }
  // Returns the activity added last, or null when the man has none. The pointer is not owned by
  // the caller.
  EntityActivity *LastActivity() const {
    return _activities.Size() > 0 ? _activities[_activities.Size() - 1].GetRef() : nullptr;
  }
  Time LastShotAtAssignedTarget() const { return _lastShotAtAssignedTarget; }
  Ref<Object> wall;
  int wallMove = -1;
  float wallDepth = 0;
  std::vector<int> movesSeen;

private:
  Log &_log;
};

// A man type whose supply radius the test sets (the configuration gives it
// only with a supply point of the model).
class SupplyManType : public ManType {
public:
  using ManType::ManType;
  void SetSupplyRadius(float radius) { _supplyRadius = radius; }
};

class UserActionsTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    mancolltest::WriteCollisionFiles(scope.dir);
    // The old globals are saved before any is replaced, since TearDown puts these same values
    // back.
    previousWorld = GWorld;
    previousLand = GLandscape;
    previousTime = Glob().time;
    GWorld = &world;
    Glob().time = 100000;
    GLandscape = &terrain.Make(8, 8, 50.0f, [](int, int) { return Ground; });
    std::string keys = mantypetest::ManTypeKeys;
    // The shared key text is adapted by exact match, so the strings searched for must agree with
    // it to the character.
    Replace(keys, "moves = \"ManMoves\";", "moves = \"UaMoves\";");
    Replace(keys, "canHideBodies = 0;", "canHideBodies = 1;");
    Replace(keys, "canDeactivateMines = 0;", "canDeactivateMines = 1;");
    std::string ai = typetest::AITypeKeys();
    Replace(ai, "weaponSlots = 0;", "weaponSlots = " + std::to_string(Slots) + ";");
    // Plain, Wide and Bare derive from Man and change one aspect each: no hiding of bodies or mine
    // work, a larger supply radius set below, and no weapon slots.
    Use(MovesConfig() + WeaponClasses + "class RadioChannels { class DirectSpeakingChannel { level = 1; }; };" +
        "class CfgVehicles { class Man { " + ai + keys +
        " }; class Plain : Man { canHideBodies = 0; canDeactivateMines = 0; };"
        " class Wide : Man {}; class Bare : Man { weaponSlots = 0; }; };");
    type = Load("Man");
    plainType = Load("Plain");
    wideType = Load("Wide");
    bareType = Load("Bare");
    // The cast holds because Load creates a SupplyManType behind each of these references.
    for (ManType *loaded : {type.GetRef(), plainType.GetRef(), bareType.GetRef()})
      static_cast<SupplyManType *>(loaded)->SetSupplyRadius(2);
    static_cast<SupplyManType *>(wideType.GetRef())->SetSupplyRadius(60);
    // Stops the setup here if the moves did not load, because NewMan uses the moves type without a
    // check.
    ASSERT_TRUE(type->GetMovesType());
  }
  void TearDown() override {
    world.SetRealPlayer(nullptr);
    // Magazines and brain are taken from each man while he is still alive in the list, before the
    // references are dropped.
    for (const Ref<RecordingMan> &man : men) {
      man->GetWeaponsState().RemoveAllMagazines(man);
      man->SetBrain(nullptr);
    }
    men.clear();
    // Shots leave the landscape while GLandscape still points to the test terrain, so this must
    // precede the restore at the end. The check covers a test that has set the global to null.
    for (const Ref<Shot> &shot : shots)
      if (GLandscape) GLandscape->RemoveObject(shot);
    shots.clear();
    // References to types go before the banks are cleared, so the fixture holds none of them when
    // the banks empty.
    heldTypes.clear();
    type = plainType = wideType = bareType = nullptr;
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    MovesTypeManBank().Clear();
    MovesTypeGestureManBank().Clear();
    GAnimationRTBank().Clear();
    ClearTypesAndConfig();
    Glob().time = previousTime;
    GWorld = previousWorld;
    GLandscape = previousLand;
  }
  // Changes the first occurrence only. A missing text fails the test with the text in the message,
  // rather than leaving a default in force unnoticed. It edits in place because ASSERT_NE needs a
  // function returning void.
  static void Replace(std::string &text, const std::string &from, const std::string &to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  Ref<ManType> Load(const char *name) {
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> name;
    Ref<ManType> loaded = new SupplyManType(cls);
    loaded->Load(cls, "");
    loaded->SetShape(mancolltest::ManModel({{1, 1}, {2, 1}, {3, 1}}, mancolltest::PatternPoints()));
    return loaded;
  }

  // A man in the move at the place (on the ground), facing +z, with a unit
  // of the side, carrying the weapons.
  RecordingMan *NewMan(const Vector3P &at, const std::vector<const char *> &weapons = {}, const char *move = "A",
                       ManType *ofType = nullptr, int side = West) {
    banktest::FrameLines quiet;
    Ref<RecordingMan> man = new RecordingMan(ofType ? ofType : type.GetRef(), log);
    MovesTypeMan *moves = man->GetMovesType();
    man->_moves.SwitchMove(*moves, moves->FindMove(move), nullptr);
    Matrix4P frame = MIdentity;
    // The height passed in is ignored: (3, 9, 4) becomes (3, 2, 4), which matches the flat
    // terrain.
    frame.SetPosition(Vector3P(at.X(), Ground, at.Z()));
    man->SetTransform(frame);
    man->CreateUnit()->SetSide(side);
    // A negative result means the weapon was not taken, so a man whose type lacks the slot fails
    // the test here.
    for (const char *name : weapons)
      EXPECT_GE(man->GetWeaponsState().AddWeapon(man, WeaponTypes().New(name)), 0) << name;
    // The list keeps the man alive until TearDown, which is why a plain pointer can be returned.
    men.push_back(man);
    log.clear();
    return man;
  }
  // A dead man there, carrying the weapons.
  RecordingMan *NewBody(const Vector3P &at, const std::vector<const char *> &weapons = {}, ManType *ofType = nullptr) {
    RecordingMan *body = NewMan(at, weapons, "A", ofType);
    body->SetDead(true);
    body->SetBrain(nullptr);
    return body;
  }
  // Sets the rounds explicitly, whatever the type's full count. The local reference ends with the
  // method, so the returned pointer depends on the man's weapons state keeping the magazine.
  Magazine *Carry(RecordingMan *man, const char *type, int ammo) {
    Ref<Magazine> magazine = new Magazine(MagazineTypes().New(type));
    magazine->SetAmmo(ammo);
    EXPECT_GE(man->GetWeaponsState().AddMagazine(man, magazine), 0) << type;
    log.clear();
    return magazine;
  }
  AmmoType *Ammo(const char *name) {
    // Holding the type here keeps it alive for the rest of the test. The cast gives null when the
    // name belongs to a type that is not ammunition.
    heldTypes.push_back(VehicleTypes().New(name));
    return dynamic_cast<AmmoType *>(heldTypes.back().GetRef());
  }
  // A pipe bomb the man placed, at a distance east of him.
  PipeBomb *PlaceBomb(RecordingMan *man, float east, float timer = -1) {
    Ref<PipeBomb> bomb = new PipeBomb(man, Ammo("UaCharge"));
    bomb->SetPosition(man->Position() + Vector3P(east, 0, 0));
    // A negative timer leaves the bomb's own time to live, while 0 is a real value and is set.
    if (timer >= 0) bomb->SetTimeToLive(timer);
    // The bomb is tied to the man through his own list and, unlike a mine, is not added to the
    // landscape here. The second list is the fixture's own hold on it.
    man->_pipeBombs.Add(Ref<Entity>(bomb.GetRef()));
    shots.push_back(Ref<Shot>(bomb.GetRef()));
    return bomb;
  }
  // A mine on the landscape, at a distance east of the man.
  Mine *LayMine(RecordingMan *man, float east, bool active, const char *ammo = "UaTrap") {
    // The mine is laid without an owner, so the man is used for the position alone. Passing
    // "UaBigTrap" or "UaBareTrap" gives a mine whose default magazine is too big for him or not
    // named.
    Ref<Mine> mine = new Mine(nullptr, Ammo(ammo));
    mine->SetPosition(man->Position() + Vector3P(east, 0, 0));
    mine->SetActive(active);
    GLandscape->AddObject(mine);
    shots.push_back(Ref<Shot>(mine.GetRef()));
    return mine;
  }
  static std::vector<std::string> Weapons(const Man *man) {
    std::vector<std::string> names;
    for (const Ref<WeaponType> &weapon : man->GetWeaponsState().GetWeapons()) names.push_back(weapon->GetName().Data());
    return names;
  }
  static std::vector<std::string> Magazines(const Man *man) {
    std::vector<std::string> names;
    // Lists type and rounds in the order the state holds them, as in "UaMag:30". Two magazines of
    // one type appear as two entries.
    for (const Ref<Magazine> &magazine : man->GetWeaponsState().GetMagazines())
      names.push_back(std::string(magazine->GetType()->GetName().Data()) + ":" + std::to_string(magazine->GetAmmo()));
    return names;
  }

  banktest::DummyEngineScope scope;
  modelcache::ModelCacheScope cache;
  terraintest::TerrainLandscapeScope terrain;
  World world;
  World *previousWorld = nullptr;
  Landscape *previousLand = nullptr;
  int32_t previousTime = 0;
  Log log;
  // Declared after the log because it takes a reference to it. Members are destroyed in reverse
  // order, so the log is still there when the manager goes.
  Network network{log};
  Ref<ManType> type, plainType, wideType, bareType;
  std::vector<Ref<RecordingMan>> men;
  std::vector<Ref<Shot>> shots;
  std::vector<Ref<EntityType>> heldTypes;
};

} // namespace uatest
