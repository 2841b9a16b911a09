/*
 * Prepares what a weapon test needs before its first check: configuration text, weapon model files
 * and two loaded man types. AdjustConfig splices the strings below into the configuration of the
 * base fixture, SetUp writes the model files and loads one type with a memory level and one
 * without, and the helpers then put a man into a wanted state by setting his moves, slots and
 * magazines directly. The parts are tied together by name: a muzzle's point names, the fire
 * selection and the move names in the strings must agree with the models built here and with the
 * names the tests pass.
 */
#pragma once
// A man type whose model hangs weapons and items on five proxies of its
// memory level, with the weapon, magazine and ammunition classes, the proxy
// classes and the moves the weapon tests play.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/Entities/magazine.hpp"
#include "lib/Entities/objectTyped.hpp"
#include "lib/Entities/proxyTypes.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/soldier.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Soldiers/manAimFixture.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"

namespace manweaponstest {

using p3dwriter::Selection;

// Absolute tolerance for each component. A float between 1 and 2 has steps of about 1.2e-7, so
// this leaves room for some eight steps of rounding in the points near the man.
inline constexpr float HandsTol = 1e-6f;
// Shared by the model's first proxy and by the tests that rebuild that proxy's frame to work out
// expected points; both have to use the same value.
inline const Vector3P HandsPrimaryAt{0.2f, 1.2f, 0.3f};

// Uses EXPECT rather than ASSERT, so one wrong component still lets the other two be compared and
// reported under the same label.
inline void HandsExpectNear(const Vector3P &actual, const Vector3P &expected, const std::string &what) {
  EXPECT_NEAR(actual.X(), expected.X(), HandsTol) << what;
  EXPECT_NEAR(actual.Y(), expected.Y(), HandsTol) << what;
  EXPECT_NEAR(actual.Z(), expected.Z(), HandsTol) << what;
}

// A soldier whose speed and bone matrices the tests set; the bones asked
// for are recorded.
class HandsSoldier : public Soldier {
public:
  using Soldier::Soldier;
  // The speed in model space is derived from _speed, so it is refreshed at once; otherwise
  // GetModelSpeed would still answer for the old speed.
  void SetEntitySpeed(const Vector3P &speed) {
    _speed = speed;
    UpdateModelSpeed();
  }
  // Gives the same matrix for whatever level and bone is asked, so a test can move the proxies
  // without a real animation. The method is const, which is why the record it appends to is
  // mutable.
  void AnimateBoneMatrix(Matrix4P &out, int level, int bone) const override {
    out = boneMatrix;
    bonesAsked.push_back(bone);
  }
  // Draws the man with another model than his type's.
  void UseModel(LODShapeWithShadow *model) { _shape = model; }
  // Identity by default: the proxies stay where the model puts them until a test sets another
  // matrix.
  Matrix4P boneMatrix = MIdentity;
  mutable std::vector<int> bonesAsked;
};

// The proxy classes, the rifle model's fire section and the gestures of
// the tests.
inline const char *const HandsConfig = R"(
class CfgNonAIVehicles {
  class ProxyWeapon { scope = 2; simulation = "proxyweapon"; model = ""; };
  class ProxySecWeapon { scope = 2; simulation = "proxysecweapon"; model = ""; };
  class ProxyHandGun { scope = 2; simulation = "proxyhandgun"; model = ""; };
  class ProxyLeftHand { scope = 2; simulation = "proxyinventoryold"; inventoryType = "LeftHand"; model = ""; };
  class ProxyGoggles { scope = 2; simulation = "proxyinventoryold"; inventoryType = "Goggles"; model = ""; };
  class ShownExactly { scope = 2; simulation = "alwaysshow"; model = ""; };
  class ShownOtherCase { scope = 2; simulation = "AlwaysShow"; model = ""; };
  class ProxyPocket { scope = 2; simulation = "proxyhandgun"; inventoryType = "Pocket"; model = ""; };
};
class CfgModels { class rifle { sections[] = {"flash"}; }; };
class HandsGestures : MovesBase {
  skeletonName = "CollSkel";
  class BlendAnims { upperTorso[] = {"spine", 1}; };
  class States {
    class Still : Default { mask = "upperTorso"; };
    class Scope : Still { enableOptics = 1; };
  };
};
)";

// The ammunition, magazine and weapon classes, put into the fixture's
// own CfgAmmo, CfgMagazines and CfgWeapons.
inline const char *const HandsAmmo = R"(
  class HandsBullet { simulation = "shotBullet"; hit = 5; cost = 1; };
  class HandsShell { simulation = "shotShell"; hit = 5; cost = 1; };
  class HandsRocket { simulation = "shotMissile"; hit = 5; cost = 1; };
)";
// Rockets is the magazine with a modelSpecial, which the launcher's proxy shows while it is
// loaded. Grenades and HandGrenade fire the same ammunition, so what differs between them is the
// weapon they are loaded into.
inline const char *const HandsMagazines = R"(
  class Bullets { count = 30; ammo = "HandsBullet"; };
  class Grenades { count = 1; ammo = "HandsShell"; };
  class Rockets { count = 1; ammo = "HandsRocket"; modelSpecial = "w\loaded"; };
  class HandGrenade { count = 1; ammo = "HandsShell"; };
)";
// The rifle has two muzzles and so takes two neighbouring slots, the second being the launcher
// muzzle. That muzzle names one point as both position and end, which leaves no direction between
// them. The type values 1, 2, 4 and 4096 are single bits, and enableOptics of the moves is matched
// against them.
inline const char *const HandsWeapons = R"(
  class Rifle { type = 1; model = "w\rifle"; selectionFireAnim = "flash"; muzzles[] = {"RifleMuzzle", "LauncherMuzzle"};
    class RifleMuzzle { magazines[] = {"Bullets"}; modes[] = {"Single"}; autoAimEnabled = 1;
      muzzlePos = "muzzle pos"; muzzleEnd = "muzzle end"; memoryPointCamera = "camera";
      cartridgePos = "case pos"; cartridgeVel = "case vel"; class Single {}; };
    class LauncherMuzzle { magazines[] = {"Grenades"}; modes[] = {"Single"}; autoAimEnabled = 0;
      muzzlePos = "gl pos"; muzzleEnd = "gl pos"; class Single {}; }; };
  class Launcher { type = 4; model = "w\launcher"; muzzles[] = {"this"}; magazines[] = {"Rockets"}; modes[] = {"this"}; };
  class Pistol { type = 2; model = "w\pistol"; muzzles[] = {"this"}; magazines[] = {}; modes[] = {"this"}; };
  class Binocular { type = 4096; simulation = "Binocular"; model = "w\binocular"; muzzles[] = {"this"};
    magazines[] = {}; modes[] = {"this"}; useAsBinocular = 1; };
  class Goggles { type = 4096; simulation = "NVGoggles"; model = "w\goggles"; muzzles[] = {"this"};
    magazines[] = {}; modes[] = {"this"}; };
  class Grenade { type = 0; muzzles[] = {"this"}; magazines[] = {"HandGrenade"}; modes[] = {"this"}; };
)";

// Takes the place of the base configuration's Unarmed line, so it has to end with that class
// again. OpticsFive combines the bits of OpticsOne and OpticsFour: 5 = 1 + 4. Binocs and NoBinocs
// differ only in enableBinocular.
inline const char *const HandsMoveStates = R"(
    class OpticsOne : Free { enableOptics = 1; };
    class OpticsFour : Free { enableOptics = 4; };
    class OpticsFive : Free { enableOptics = 5; };
    class Binocs : Free { enableOptics = 4096; enableBinocular = 1; };
    class NoBinocs : Free { enableOptics = 4096; };
    class RightItem : Free { showItemInRightHand = 1; };
    class RightGun : Free { showItemInRightHand = 1; showHandGun = 1; };
    class LeftItem : Free { showItemInHand = 1; };
    class Aiming : Free { Actions = "WeaponActs"; };
    class Combat : Free { Actions = "CombatActs"; };
    class Unarmed : Free { disableWeapons = 1; };)";

// Repeats LyingActs because the text replaces that line. The two added action sets differ in
// upDegree, 1 against 8, and the moves Aiming and Combat select them through their Actions entry.
inline const char *const HandsMoveActions = R"(
    class LyingActs { turnSpeed = 0; upDegree = 4; limitFast = 0; useFastMove = 0; Default = "Prone"; };
    class WeaponActs { turnSpeed = 0; upDegree = 1; limitFast = 0; useFastMove = 0; Default = "Aiming"; };
    class CombatActs { turnSpeed = 0; upDegree = 8; limitFast = 0; useFastMove = 0; Default = "Combat"; };)";

// A weapon model: a visual triangle with the fire selection (textured with
// the texture given) and a memory level with the points the muzzles name.
inline std::string HandsWeaponModel(const std::string &texture = "") {
  // The selection covers the triangle's three points and its one face, so the face with the given
  // texture belongs to the fire animation.
  p3dwriter::Level visual = p3dwriter::Triangle(texture);
  visual.resolution = 1;
  visual.tags = {Selection("flash", {1, 1, 1}, {1})};
  p3dwriter::Level memory;
  memory.points = {{0, 0, 0.8f}, {0, 0, 0.2f}, {0, 0.2f, 0.1f}, {0.1f, 0, 0}, {0.1f, 0.02f, 0}, {0, 0.1f, 0.5f}};
  memory.resolution = 1e15f;
  // Runs parallel to the points above: name i belongs to point i, so both lists must change
  // together, along with the counts of 6 below.
  const char *names[] = {"muzzle pos", "muzzle end", "camera", "case pos", "case vel", "gl pos"};
  for (int i = 0; i < 6; ++i) {
    // One byte for each point with a single one set, so each selection holds exactly one point.
    // For i = 2 the bytes are 0 0 1 0 0 0, which makes "camera" the point (0, 0.2, 0.1).
    std::vector<uint8_t> one(6, 0);
    one[size_t(i)] = 1;
    memory.tags.push_back(Selection(names[i], one, {}));
  }
  return p3dwriter::WriteFile("MLOD", {visual, memory});
}

// The man model: the visual box, the geometry level and, unless left out,
// the memory level with the axis points, the eye and the hand grenade
// point, and five proxies on bone 1: the primary weapon (turned 90 degrees
// about y, so that its forward is the model's x), the secondary weapon, the
// handgun, the left hand and the goggles.
inline Ref<LODShapeWithShadow> HandsManModel(bool withMemory) {
  std::vector<p3dwriter::Level> levels{
      boxmodels::Box(1, 1.0f, false),
      mancolltest::GeometryLevel({{1, 1}, {2, 1}, {3, 1}}, mancolltest::PatternPoints(), 0)};
  // Without this level FindMemoryLevel finds nothing and the proxy loop below is skipped too, so
  // the bare model has neither named points nor weapon proxies.
  if (withMemory) {
    p3dwriter::Level memory;
    memory.resolution = 1e15f;
    const Vector3P points[] = {Vector3P(0.05f, 1.3f, 0.1f), Vector3P(0, 0.9f, -0.05f), Vector3P(0.02f, 1.6f, 0.08f),
                               Vector3P(0, 1.4f, 0.2f), Vector3P(0, 1.7f, 0.12f), Vector3P(0.3f, 1.2f, 0.25f)};
    // In the order of the points above. The name "grenade" is the hand point a thrown grenade
    // leaves from, and "pilot" is the point used when a weapon has no proxy.
    const char *names[] = {"aimaxis", "leanaxis", "headaxis", "aim", "pilot", "grenade"};
    for (const Vector3P &p : points) memory.points.push_back(p3dwriter::Point{p.X(), p.Y(), p.Z()});
    for (int i = 0; i < 6; ++i) {
      std::vector<uint8_t> bytes(6, 0);
      bytes[size_t(i)] = 1;
      memory.tags.push_back(Selection(names[i], bytes, {}));
    }
    levels.push_back(memory);
  }
  Ref<LODShapeWithShadow> model = boxmodels::LoadModel(levels);
  // The proxies are added to the loaded shape and not to the written file, so the level must be
  // looked up again after loading.
  const int level = model->FindMemoryLevel();
  if (level >= 0) {
    Shape *shape = model->LevelShape(level);
    const char *proxies[] = {"\\p\\weapon", "\\p\\secweapon", "\\p\\handgun", "\\p\\lefthand", "\\p\\goggles"};
    for (int i = 0; i < 5; ++i) {
      Ref<ProxyObject> proxy = new ProxyObject;
      proxy->name = proxies[i];
      if (i == 0) {
        // Turns the proxy's forward axis z onto the model's x. A weapon point (0, 0, 0.2)
        // therefore lands at (0.4, 1.2, 0.3): 0.2 along x from HandsPrimaryAt.
        proxy->transform.SetDirectionAndUp(Vector3P(1, 0, 0), Vector3P(0, 1, 0));
        proxy->transform.SetPosition(HandsPrimaryAt);
      } else {
        // Spreads the other proxies along z, for example the left hand (i = 3) at (0, 1, 0.3), so
        // no two of them share a place.
        proxy->transform.SetPosition(Vector3P(0, 1, float(i) * 0.1f));
      }
      // The id equals the position in the list, and the tests address the proxies by this number
      // through HandsProxy.
      proxy->id = i;
      proxy->bone = 1;
      shape->AddProxy(proxy);
    }
  }
  return model;
}

// Extends the aiming fixture with the weapon configuration, the model files and the two man types.
// The types are loaded anew for each test, so a test may alter them; what sits on shared weapon or
// muzzle types has to be put back by the test.
class ManWeaponsTest : public manaimtest::ManAimTest {
protected:
  // Each replacement is anchored on literal text of the base configuration, so a change of wording
  // there has to be repeated here. The text used as an anchor is part of its replacement, which
  // keeps the original class open or present.
  std::string AdjustConfig(std::string text) const override {
    text = manaimtest::ReplaceOnce(text, "class AimMoves : CollMoves {",
                                   "class AimMoves : CollMoves {\n  gestures = \"HandsGestures\";");
    text = manaimtest::ReplaceOnce(text, "    class Unarmed : Free { disableWeapons = 1; };", HandsMoveStates);
    text = manaimtest::ReplaceOnce(
        text, "    class LyingActs { turnSpeed = 0; upDegree = 4; limitFast = 0; useFastMove = 0; Default = \"Prone\"; };",
        HandsMoveActions);
    text = manaimtest::ReplaceOnce(text, "class CfgAmmo {", std::string("class CfgAmmo {") + HandsAmmo);
    text = manaimtest::ReplaceOnce(text, "class CfgMagazines {", std::string("class CfgMagazines {") + HandsMagazines);
    text = manaimtest::ReplaceOnce(text, "class CfgWeapons {", std::string("class CfgWeapons {") + HandsWeapons);
    // HandsConfig holds complete top-level classes and can simply follow the rest.
    return text + HandsConfig;
  }
  // The base set-up comes first because the writes below go through its scope. The files have to
  // exist before a test gives a man a weapon that names them.
  void SetUp() override {
    ManAimTest::SetUp();
    for (const char *name : {"w/launcher.p3d", "w/loaded.p3d", "w/pistol.p3d", "w/binocular.p3d", "w/goggles.p3d"})
      scope.dir.Write(name, HandsWeaponModel());
    // The rifle's fire selection shows a texture of two frames.
    scope.WriteTexture("w/flash.01.paa");
    scope.WriteTexture("w/flash.02.paa");
    // Names the first of the two frames; the texture test later finds an animation of size 2 on
    // this face.
    scope.dir.Write("w/rifle.p3d", HandsWeaponModel("w\\flash.01.paa"));
    hands = LoadOn(HandsManModel(true));
    handsBare = LoadOn(HandsManModel(false));
  }
  // Undoes the set-up in reverse: the men before the types they were made from, and the base
  // fixture last.
  void TearDown() override {
    men.clear();
    hands.Free();
    handsBare.Free();
    ManAimTest::TearDown();
  }
  // Loads the type from its class and then gives it the test's model. The levels are initialised
  // only after SetShape, because InitShapeLevel works on the model the type holds at that moment.
  // The local FrameLines takes the lines reported during the loading.
  Ref<ManType> LoadOn(Ref<LODShapeWithShadow> model) {
    banktest::FrameLines quiet;
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> "Man";
    Ref<ManType> loaded = new ManType(cls);
    loaded->Load(cls, "");
    loaded->SetShape(model);
    for (int level = 0; level < model->NLevels(); ++level) loaded->InitShapeLevel(level);
    return loaded;
  }
  // Returns a plain pointer; the man is kept alive by the reference in men until TearDown. Without
  // a type he gets the one with the memory level.
  HandsSoldier *NewMan(const char *move = "Free", ManType *of = nullptr) {
    banktest::FrameLines quiet;
    ManType *t = of ? of : hands.GetRef();
    Ref<HandsSoldier> man = new HandsSoldier(t, true);
    man->_moves.ResetMove(t->GetMovesType()->FindMove(move), nullptr);
    men.push_back(man);
    return man;
  }
  // Resets to the named move with no action context, so the move is in force at once and no
  // transition has to be simulated.
  void Play(Man *man, const char *move) {
    man->_moves.ResetMove(man->GetMovesType()->FindMove(move), nullptr);
  }
  // Adds the weapon; its first slot.
  static int Give(Man *man, const char *weapon, bool notify = false) {
    banktest::FrameLines quiet;
    WeaponsState &state = man->GetWeaponsState();
    WeaponType *type = WeaponTypes().New(weapon);
    EXPECT_GE(state.AddWeapon(man, type, false, notify), 0) << weapon;
    // Searches by type instead of using the result of AddWeapon as a slot. For the rifle this
    // yields its first muzzle, and callers reach the launcher muzzle as the result plus 1.
    for (int i = 0; i < state.CountSlots(); ++i)
      if (state.GetSlot(i)._weapon.GetRef() == type) return i;
    return -1;
  }
  // A full magazine of the name carried and loaded into the slot.
  static Magazine *LoadInto(Man *man, int slot, const char *magazine) {
    banktest::FrameLines quiet;
    WeaponsState &state = man->GetWeaponsState();
    const int index = state.AddMagazineByName(man, magazine);
    EXPECT_GE(index, 0) << magazine;
    Magazine *loaded = state.GetMagazines()[index];
    // Puts the magazine straight into the slot, so no reload move or waiting time is involved. The
    // magazine also stays in the man's list.
    state.GetSlot(slot)._magazine = loaded;
    return loaded;
  }
  // Writes the current slot directly, so nothing else about the man changes with the selection.
  static void Select(Man *man, int slot) { man->GetWeaponsState()._currentWeapon = slot; }
  // Index 0 is the primary weapon, 1 the secondary, 2 the handgun, 3 the left hand and 4 the
  // goggles, in the order HandsManModel adds them. The proxy comes from the type with the memory
  // level, so it does not suit men of handsBare.
  const Object *HandsProxy(int index) const { return hands->GetProxy(hands->GetShape()->FindMemoryLevel(), index); }

  Ref<ManType> hands, handsBare;
  std::vector<Ref<HandsSoldier>> men;
};

} // namespace manweaponstest
