/*
 * Builds soldiers whose gun, head and look can be set and read back directly. The configuration
 * text is joined from shared fragments, patched by exact-text replacement, passed through a
 * virtual hook and then loaded into three man types. Tests take their men from NewSoldier, which
 * starts a chosen move, and write angles and speeds straight into the man's members. Set-up writes
 * the animation files and points the global world at the fixture's own before any type loads;
 * tear-down frees the types, then empties the banks and the configuration, and restores the world
 * pointer last.
 */
#pragma once
// A man type for the aiming and view tests: gun limits of 60 degrees up and
// down, 45 aside and a head turn of 70 for the AI, "ViewPilot" of 90 by 60
// degrees with the initial field of view 0.7, a model whose memory level
// holds the aiming, leaning and head axes, the aim and the eye points, and
// moves that free, halve or lock the gun. Beside it a type whose view has
// no upward radius and one whose model has no memory level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Entities/weaponTypes.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/Soldiers/soldier.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"

namespace manaimtest {

// The three axis points differ in all coordinates, so a turn about the wrong centre gives another
// translation and the matrix comparisons notice it.
inline const Vector3P AimAxis{0.05f, 1.3f, 0.1f};
inline const Vector3P LeanAxis{0, 0.9f, -0.05f};
inline const Vector3P HeadAxis{0.02f, 1.6f, 0.08f};
inline const Vector3P AimPoint{0, 1.4f, 0.2f};
inline const Vector3P EyePoint{0, 1.7f, 0.12f};

// A soldier that keeps every recoil hand-over (x, y, shift).
class RecoilSoldier : public Soldier {
public:
  using Soldier::Soldier;
  // The values are stored as handed over, before the base class scales them, and the base call
  // stays so that the gun is still moved by the recoil.
  void SetRecoilRates(float x, float y, float shift) override {
    rates.push_back(Vector3P(x, y, shift));
    Soldier::SetRecoilRates(x, y, shift);
  }
  void SetEntitySpeed(const Vector3P &speed) { _speed = speed; }
  // Draws the man with another model than his type's.
  void UseModel(LODShapeWithShadow *model) { _shape = model; }
  std::vector<Vector3P> rates;
};

// These classes derive from CollMoves, so the text must follow the one that defines it. Derived
// fixtures look for exact pieces of this text, such as "class CfgWeapons {", to insert their own
// classes; a change of spacing here makes their insertion do nothing.
inline const char *AimMovesClasses() {
  return R"(
class AimMoves : CollMoves {
  class ManActions { Default = ""; };
  class Actions {
    class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0; };
    class StandActs { turnSpeed = 0; upDegree = 10; limitFast = 0; useFastMove = 0; Default = "Free"; };
    class LyingActs { turnSpeed = 0; upDegree = 4; limitFast = 0; useFastMove = 0; Default = "Prone"; };
  };
  class States {
    class Free : Default { file = "anim\stand.rtm"; limitGunMovement = 1; visibleSize = 0.5; };
    class Half : Free { limitGunMovement = 0.5; };
    class Locked : Free { limitGunMovement = 0.005; };
    class Loop : Free { file = "anim\loop.rtm"; looped = 1; };
    class Once : Free { file = "anim\once.rtm"; looped = 0; };
    class Prone : Free { file = "anim\lying.rtm"; Actions = "LyingActs"; };
    class Aimed : Free { forceAim = 1; showWeaponAim = 1; };
    class Unarmed : Free { disableWeapons = 1; };
  };
};
class CfgAmmo { class AimAmmo { simulation = "shotBullet"; hit = 5; cost = 2; }; };
class CfgMagazines { class AimMag { count = 30; ammo = "AimAmmo"; }; };
class CfgWeapons {
  class Nimble { type = 1; dexterity = 2; muzzles[] = {"NimbleMuzzle"};
    class NimbleMuzzle { magazines[] = {"AimMag"}; modes[] = {"Single"}; class Single { maxRange = 100; }; }; };
  class Scoped { type = 1; muzzles[] = {"ScopedMuzzle"};
    class ScopedMuzzle { magazines[] = {"AimMag"}; modes[] = {"Single"}; opticsZoomMin = 0.1; opticsZoomMax = 0.5;
      opticsZoomInit = 0.05; opticsFlare = 1; class Single { maxRange = 100; }; }; };
  class Crossed : Scoped {
    class ScopedMuzzle : ScopedMuzzle { opticsZoomMin = 0.6; opticsZoomMax = 0.4; opticsZoomInit = 0.5; }; };
};
)";
}

// Changes the first match and no later one. A text that is not found comes back unchanged without
// an error, so the searched keys must match their source letter by letter, spaces included.
inline std::string ReplaceOnce(std::string text, const std::string &from, const std::string &to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The man model: a visual box, the geometry level and, unless left out,
// the memory level with the five points.
inline Ref<LODShapeWithShadow> AimModel(bool withMemory) {
  std::vector<p3dwriter::Level> levels{
      boxmodels::Box(1, 1.0f, false),
      mancolltest::GeometryLevel({{1, 1}, {2, 1}, {3, 1}}, mancolltest::PatternPoints(), 0)};
  if (withMemory) {
    // Points and names are paired by index. Selection i has one byte per point with byte i set, so
    // "headaxis" (i = 2) gets the bytes 0 0 1 0 0 and names the third point alone. A sixth point
    // needs the loop bound and the byte count raised too.
    p3dwriter::Level memory;
    memory.resolution = 1e15f;
    const Vector3P points[] = {AimAxis, LeanAxis, HeadAxis, AimPoint, EyePoint};
    const char *names[] = {"aimaxis", "leanaxis", "headaxis", "aim", "pilot"};
    for (const Vector3P &p : points) memory.points.push_back(p3dwriter::Point{p.X(), p.Y(), p.Z()});
    for (int i = 0; i < 5; ++i) {
      std::vector<uint8_t> bytes(5, 0);
      bytes[i] = 1;
      memory.tags.push_back(p3dwriter::Selection(names[i], bytes, {}));
    }
    levels.push_back(memory);
  }
  return boxmodels::LoadModel(levels);
}

class ManAimTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    // The files come first because loading the types further down reads moves that name them.
    mancolltest::WriteCollisionFiles(scope.dir);
    testsupport::RtmFile animation;
    animation.boneNames = {"pelvis", "spine"};
    // Two phases at times 0 and 1 hold the same bone positions.
    for (int p = 0; p < 2; ++p) {
      testsupport::RtmPhase phase;
      phase.time = float(p);
      phase.bones = {testsupport::RtmAt("pelvis", 0, 1, 0), testsupport::RtmAt("spine", 0, 2, 0)};
      animation.phases.push_back(phase);
    }
    for (const char *name : {"anim/loop.rtm", "anim/once.rtm"}) scope.dir.Write(name, testsupport::WriteRtm(animation));
    scope.WriteTexture("data/plain.paa");
    // The old pointer is kept because the world used meanwhile is a member of this fixture and
    // goes away with it.
    previousWorld = GWorld;
    GWorld = &world;
    Glob().time = 5000;
    std::string keys = mantypetest::ManTypeKeys;
    keys = ReplaceOnce(keys, "moves = \"ManMoves\";", "moves = \"AimMoves\";");
    keys = ReplaceOnce(keys, "minGunElev = 0; maxGunElev = 0;", "minGunElev = -60; maxGunElev = 60;");
    keys = ReplaceOnce(keys, "minGunTurnAI = 0; maxGunTurnAI = 0;", "minGunTurnAI = -45; maxGunTurnAI = 45;");
    keys = ReplaceOnce(keys, "minHeadTurnAI = 0; maxHeadTurnAI = 0;", "minHeadTurnAI = -70; maxHeadTurnAI = 70;");
    std::string ai = typetest::AITypeKeys();
    ai = ReplaceOnce(ai, "minAngleY = -150; maxAngleY = 150; initAngleX = 0; minAngleX = -50; maxAngleX = 50;",
                     "minAngleY = -90; maxAngleY = 90; initAngleX = 0; minAngleX = -60; maxAngleX = 60;");
    ai = ReplaceOnce(ai, "class HeadLimits { initAngleY = 0; minAngleY = -90; maxAngleY = 90;",
                     "class HeadLimits { initAngleY = 0; minAngleY = -120; maxAngleY = 120;");
    ai = ReplaceOnce(ai, "extCameraPosition[] = {0, 2, -20}; groupCameraPosition[] = {0, 5, -30};",
                     "extCameraPosition[] = {0.5, 2, -6}; groupCameraPosition[] = {0, 8, -40};");
    // The base moves stand before the classes derived from them, and the AI keys and man keys
    // share the body of class Man. FlatMan ends its upward range at 0, the same as its initial
    // angle, which leaves a radius of 0 on that side.
    Use(AdjustConfig(std::string(mancolltest::MovesClasses()) + AimMovesClasses() +
        "class CfgFaces {}; class CfgGlasses { class None { texture = \"\"; }; };"
        "class RadioChannels { class DirectSpeakingChannel { level = 1; }; };"
        "class CfgVehicles { class Man { " + ai + keys + " };"
        "  class FlatMan : Man { class ViewPilot { initAngleY = 0; minAngleY = -90; maxAngleY = 90; initAngleX = 0;"
        "    minAngleX = -60; maxAngleX = 0; initFov = 0.7; minFov = 0.42; maxFov = 0.85; }; };"
        "  class BareMan : Man {}; };"));
    type = Load("Man", true);
    flat = Load("FlatMan", true);
    bare = Load("BareMan", false);
  }
  void TearDown() override {
    // The types are released before the banks and the configuration they were loaded from are
    // emptied.
    type.Free();
    flat.Free();
    bare.Free();
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    MovesTypeManBank().Clear();
    MovesTypeGestureManBank().Clear();
    GAnimationRTBank().Clear();
    ClearTypesAndConfig();
    // Must happen before the fixture is destroyed, or the global would point at a dead world.
    GWorld = previousWorld;
  }
  // A fixture of its own may change the configuration text before it is
  // read.
  virtual std::string AdjustConfig(std::string text) const { return text; }
  Ref<ManType> Load(const char *name, bool withMemory) {
    banktest::FrameLines quiet;
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> name;
    Ref<ManType> loaded = new ManType(cls);
    loaded->Load(cls, "");
    // The model is built in memory and set after the class is read, so the points of the type come
    // from AimModel.
    loaded->SetShape(AimModel(withMemory));
    return loaded;
  }
  ManType *FlatType() { return flat; }
  ManType *BareType() { return bare; }
  // A soldier playing the move from its start, at the origin.
  Ref<RecoilSoldier> NewSoldier(const char *move, ManType *of = nullptr) {
    banktest::FrameLines quiet;
    Ref<RecoilSoldier> man = new RecoilSoldier(of ? of : type.GetRef(), true);
    // The move is looked up in the moves of the same type the man was made from, since a move
    // index belongs to one moves type.
    man->_moves.ResetMove((of ? of : type.GetRef())->GetMovesType()->FindMove(move), nullptr);
    return man;
  }

  // The scope and the cache are declared before the types and the world, so they are constructed
  // earlier and destroyed later.
  banktest::DummyEngineScope scope;
  modelcache::ModelCacheScope cache;
  Ref<ManType> type, flat, bare;
  World world;
  World *previousWorld = nullptr;
};

} // namespace manaimtest
