// The man's camera frame (head bob in the first-person and external views,
// the optics view on the sight), the usable optics model, the field-of-view
// limits of the camera kind and the zoom step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Entities/zoom.hpp"
#include "lib/Soldiers/blendAnims.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Soldiers/manAimFixture.hpp"
#include "tests/support/rtmWriter.hpp"

namespace {

using manaimtest::ReplaceOnce;

Matrix3P CamRotY(float a) {
  Matrix3P m;
  m.SetRotationY(a);
  return m;
}
Matrix3P CamRotX(float a) {
  Matrix3P m;
  m.SetRotationX(a);
  return m;
}
Matrix4P CamFrame(const Matrix3P &orientation) { return Matrix4P(orientation, VZero); }

const Vector3P &CamColumn(const Matrix3P &m, int c) {
  return c == 0 ? m.DirectionAside() : c == 1 ? m.DirectionUp() : m.Direction();
}

// Compares column by column through CamColumn, so a failure names the row and the column that
// differ.
void CamExpectOrientationNear(const Matrix3P &a, const Matrix3P &b, float tolerance = 1e-5f) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(CamColumn(a, c)[r], CamColumn(b, c)[r], tolerance) << r << "," << c;
}

void CamExpectMatrixNear(const Matrix4P &a, const Matrix4P &b, float tolerance = 1e-5f) {
  CamExpectOrientationNear(a.Orientation(), b.Orientation(), tolerance);
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(a.Position()[r], b.Position()[r], tolerance) << "position " << r;
}

// A raw bone record: the orientation's columns and a position.
testsupport::RtmBoneTransform CamBone(const std::string &name, const Matrix3P &o, const Vector3P &p) {
  // A bone record holds twelve numbers, column after column: entry c * 3 + r is row r of column c,
  // and the position fills entries 9 to 11.
  testsupport::RtmBoneTransform bone{name, {}};
  const Vector3P columns[] = {o.DirectionAside(), o.DirectionUp(), o.Direction(), p};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 3; ++r) bone.e[c * 3 + r] = columns[c][r];
  return bone;
}

const char *CamMoves() {
  // This text goes into the States class behind "Unarmed", so it can derive from "Free". The
  // numbered moves differ from Bob1 in the head-bob mode alone, and the later ones change one
  // further key each, which ties a different result to that key.
  return R"(
    class Bob1 : Free { file = "anim\bob.rtm"; headBobMode = 1; headBobStrength = 0.5; enableOptics = 65535;
      enableMissile = 1; enableBinocular = 1; };
    class Bob2 : Bob1 { headBobMode = 2; };
    class Bob3 : Bob1 { headBobMode = 3; };
    class Bob4 : Bob1 { headBobMode = 4; };
    class Bob5 : Bob1 { headBobMode = 5; };
    class Neg2 : Bob1 { headBobMode = 2; headBobStrength = -0.7; };
    class Still2 : Bob1 { headBobMode = 2; headBobStrength = 0; };
    class Fast1 : Bob1 { speed = 2e9; };
    class Fast2 : Bob2 { speed = 2e9; };
    class NoMissile : Bob1 { enableMissile = 0; };
    class NoGlasses : Bob1 { enableBinocular = 0; };
    class NoOptics : Bob1 { enableOptics = 0; };
    class NoWeapons : Bob1 { disableWeapons = 1; };
)";
}

// A gestures type whose one gesture bobs the head as "Bob2" does.
const char *CamGestures() {
  // The gestures do not derive from the body moves and so carry a complete Default of their own.
  // The mask "upperTorso" holds the spine, "upperAndHead" the head as well; a gesture changes the
  // head bone's matrix through the second mask, while the camera's head movement follows "Nod"
  // even with the first.
  return R"(
class CamGestures {
  skeletonName = "CollSkel";
  class ManActions {};
  class Actions { class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0; }; };
  class Interpolations {}; transitionsInterpolated[] = {}; transitionsSimple[] = {}; transitionsDisabled[] = {};
  class BlendAnims { upperTorso[] = {"spine", 1}; upperAndHead[] = {"spine", 1, "head", 1}; };
  class Default {
    file = ""; looped = 0; preload = 0; Actions = "NoActions"; speed = 1; relSpeedMin = 0; relSpeedMax = 1;
    soundEnabled = 0; soundOverride = ""; soundEdge[] = {}; equivalentTo = ""; interpolationSpeed = 6;
    interpolationRestart = 0; walkcycles = 1; terminal = 0;
    connectFrom[] = {}; connectTo[] = {}; interpolateWith[] = {}; interpolateTo[] = {}; interpolateFrom[] = {};
    connectAs = ""; disableWeapons = 0; enableOptics = 0; showWeaponAim = 0; forceAim = 0; enableMissile = 0;
    enableBinocular = 0; showItemInHand = 0; showItemInRightHand = 0; showHandGun = 0; canPullTrigger = 0;
    headBobStrength = 0; headBobMode = 0; mask = "upperTorso";
  };
  class States { class Nod : Default { file = "anim\bob.rtm"; headBobMode = 2; headBobStrength = 0.5; };
    class Halt : Nod { disableWeapons = 1; };
    class NodHead : Nod { mask = "upperAndHead"; }; };
};
)";
}

const char *CamWeapons() {
  // "Sight" and "Iron" differ mainly in that one names an optics model and the other does not,
  // which is the choice most camera rules turn on. "Forced" derives from "Sight" and has to stand
  // behind it.
  return R"(
  class Sight { type = 1; muzzles[] = {"SightMuzzle"};
    class SightMuzzle { magazines[] = {"AimMag"}; modes[] = {"Single"}; modelOptics = "data\sight.p3d";
      opticsZoomMin = 0.05; opticsZoomMax = 0.7; opticsZoomInit = 0.3; class Single { maxRange = 100; }; }; };
  class Iron { type = 1; muzzles[] = {"IronMuzzle"};
    class IronMuzzle { magazines[] = {"AimMag"}; modes[] = {"Single"};
      opticsZoomMin = 0.05; opticsZoomMax = 0.6; opticsZoomInit = 0.3; class Single { maxRange = 100; }; }; };
  class Tube { type = 4; muzzles[] = {"TubeMuzzle"};
    class TubeMuzzle { magazines[] = {"TubeMag"}; modes[] = {"Single"}; modelOptics = "data\sight.p3d";
      class Single { maxRange = 300; }; }; };
  class Forced : Sight { class SightMuzzle : SightMuzzle { forceOptics = 1; }; };
  class Glasses { type = 4096; simulation = "binocular"; muzzles[] = {"GlassesMuzzle"};
    class GlassesMuzzle { magazines[] = {}; modes[] = {"Single"}; modelOptics = "data\sight.p3d";
      class Single { maxRange = 10; }; }; };
)";
}

// The man model with the named memory points (always the head axis so the
// aiming code has its points).
Ref<LODShapeWithShadow> CamModel(const std::vector<std::pair<const char *, Vector3P>> &points) {
  std::vector<p3dwriter::Level> levels{
      boxmodels::Box(1, 1.0f, false),
      mancolltest::GeometryLevel({{1, 1}, {2, 1}, {3, 1}}, mancolltest::PatternPoints(), 0)};
  p3dwriter::Level memory;
  memory.resolution = 1e15f;
  // The points and their selections share an index, and the byte lists are as long as the point
  // list, so a model can carry any choice of points. A name left out gives a type without that
  // point, which is how the fallbacks are reached.
  for (const auto &point : points) memory.points.push_back(p3dwriter::Point{point.second.X(), point.second.Y(), point.second.Z()});
  for (size_t i = 0; i < points.size(); ++i) {
    std::vector<uint8_t> bytes(points.size(), 0);
    bytes[i] = 1;
    memory.tags.push_back(p3dwriter::Selection(points[i].first, bytes, {}));
  }
  levels.push_back(memory);
  return boxmodels::LoadModel(levels);
}

const Vector3P CamPilot{0, 1.7f, 0.12f};
// Three different amounts, one of them negative, so that swapped axes or a lost sign show in the
// result.
const Vector3P CamPilotShift{0.1f, -0.2f, 0.05f};

// A man whose animated pilot point is moved off its place (as the head's
// movement moves it), the other points as animated.
class CamShiftedSoldier : public manaimtest::RecoilSoldier {
public:
  using RecoilSoldier::RecoilSoldier;
  // Runs the normal animation first and then moves the pilot point alone, so the animated pilot
  // point and the one of the base pose differ by a known amount.
  void AnimatePoint(Vector3P &out, int level, int index) const override {
    RecoilSoldier::AnimatePoint(out, level, index);
    if (index == GetManType()->GetPilotPoint()) out += CamPilotShift;
  }
};
const Vector3P CamTarget{0.1f, 1.5f, -0.2f};

class ManCameraTest : public manaimtest::ManAimTest {
protected:
  // Called by the base set-up on the complete text. Every replacement searches for a literal piece
  // and puts that piece back together with the addition; if the piece is missing the text stays as
  // it was, and the classes are then absent when the types load.
  std::string AdjustConfig(std::string text) const override {
    text = ReplaceOnce(text, "class Unarmed : Free { disableWeapons = 1; };",
                       std::string("class Unarmed : Free { disableWeapons = 1; };") + CamMoves());
    text = ReplaceOnce(text, "class CfgWeapons {", std::string("class CfgWeapons {") + CamWeapons());
    text = ReplaceOnce(text, "class CfgAmmo {", "class CfgAmmo { class TubeAmmo { simulation = \"shotMissile\"; hit = 50; cost = 20; };");
    text = ReplaceOnce(text, "class CfgMagazines {", "class CfgMagazines { class TubeMag { count = 1; ammo = \"TubeAmmo\"; };");
    // The gestures class is put in front of the moves class, which also gains the key that names
    // it.
    text = ReplaceOnce(text, "class AimMoves : CollMoves {", std::string(CamGestures()) + "class AimMoves : CollMoves { gestures = \"CamGestures\";");
    text = ReplaceOnce(text, "class BareMan : Man {};", "class BareMan : Man {}; class NoHeadMan : Man { boneHead = \"nohead\"; };");
    return text;
  }
  void SetUp() override {
    // The head turns about x in the first phase, about y in the middle one
    // and about both in the last, each at its own place.
    testsupport::RtmFile bob;
    bob.boneNames = {"pelvis", "spine", "head"};
    // The three poses turn about different axes, so compensation against the first and last poses
    // and against the average gives different matrices.
    const Matrix3P heads[] = {CamRotX(0.2f), CamRotY(-0.3f), CamRotY(0.25f) * CamRotX(-0.15f)};
    const Vector3P places[] = {Vector3P(0, 1.6f, 0), Vector3P(0.05f, 1.55f, 0.02f), Vector3P(-0.04f, 1.62f, 0.05f)};
    for (int p = 0; p < 3; ++p) {
      testsupport::RtmPhase phase;
      phase.time = 0.5f * float(p);
      phase.bones = {testsupport::RtmAt("pelvis", 0, 1, 0), testsupport::RtmAt("spine", 0, 1.3f, 0),
                     CamBone("head", heads[p], places[p])};
      bob.phases.push_back(phase);
    }
    // The file must exist before the base set-up, which loads types whose moves name it.
    scope.dir.Write("anim/bob.rtm", testsupport::WriteRtm(bob));
    ManAimTest::SetUp();
    // These types are loaded after the base set-up because they read the configuration it has put
    // in place. They differ in the memory points of the model, and noHead also in naming a head
    // bone that the skeleton lacks.
    full = LoadWith("Man", {{"pilot", CamPilot}, {"camera", CamTarget}, {"headaxis", manaimtest::HeadAxis}});
    pilotOnly = LoadWith("Man", {{"pilot", CamPilot}, {"headaxis", manaimtest::HeadAxis}});
    noPoints = LoadWith("Man", {{"headaxis", manaimtest::HeadAxis}});
    noHead = LoadWith("NoHeadMan", {{"pilot", CamPilot}, {"camera", CamTarget}, {"headaxis", manaimtest::HeadAxis}});
    // The head-bob option and the input are global, so the option is saved and the keys are
    // cleared around each test.
    previousHeadBob = Glob().config.headBob;
    GInput().ClearKeys();
    world.SetCameraType(World::CamInternal);
  }
  void TearDown() override {
    GInput().ClearKeys();
    Glob().config.headBob = previousHeadBob;
    world.SetRealPlayer(nullptr);
    units.clear();
    // Pairs with the shape reference taken in Give; the list keeps the weapon types alive until
    // then.
    for (Ref<WeaponType> &weapon : shown) weapon->ShapeRelease();
    shown.clear();
    // The types go before the base tear-down empties the banks and the configuration.
    full.Free();
    pilotOnly.Free();
    noPoints.Free();
    noHead.Free();
    ManAimTest::TearDown();
  }
  Ref<ManType> LoadWith(const char *name, const std::vector<std::pair<const char *, Vector3P>> &points) {
    banktest::FrameLines quiet;
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> name;
    Ref<ManType> loaded = new ManType(cls);
    loaded->Load(cls, "");
    loaded->SetShape(CamModel(points));
    return loaded;
  }
  // A man of the type in the move at the phase, with a look and a
  // gun-body rotation that do not commute.
  Ref<manaimtest::RecoilSoldier> Bobbing(const char *move, float phase, ManType *of = nullptr) {
    Ref<manaimtest::RecoilSoldier> man = NewSoldier(move, of ? of : full.GetRef());
    // The phase is written directly, so no simulation step moves the man on from it.
    man->_moves._primary._time = phase;
    // One turn goes about y and the other about x. Their product depends on the order, so a wrong
    // order in the camera's orientation is noticed.
    man->_lookTrans = CamFrame(CamRotY(0.3f));
    man->_gunBodyTrans = CamFrame(CamRotX(0.2f));
    // The tests read bone matrices straight from this animation to build their expected values, so
    // its data is locked first.
    if (AnimationRT *animation = Animation(*man)) animation->LockData();
    return man;
  }
  Ref<CamShiftedSoldier> Shifted() {
    banktest::FrameLines quiet;
    Ref<CamShiftedSoldier> man = new CamShiftedSoldier(full, true);
    man->_moves.ResetMove(full->GetMovesType()->FindMove("Bob2"), nullptr);
    man->_moves._primary._time = 0.5f;
    man->_lookTrans = CamFrame(CamRotY(0.3f));
    man->_gunBodyTrans = CamFrame(CamRotX(0.2f));
    return man;
  }
  static AnimationRT *Animation(const Man &man) {
    // Looks at the primary body move alone and gives null when that move has no record.
    const MoveInfoBase *info = man.GetMovesType()->GetMoveInfo(man._moves._primary._move.move);
    return info ? info->GetAnimation() : nullptr;
  }
  // The head bone's frame in the animation alone at the phase,
  // orthonormalised.
  static Matrix4P HeadAt(const Man &man, float phase) {
    // Needs a man with an animation and a type with a head bone; the head bone index of a type
    // without one is -1.
    Matrix4P m = Animation(man)->GetBoneMatrix(phase, man.GetManType()->GetHeadBone());
    m.Orthonormalize();
    return m;
  }
  // A weighted sum of matrices is in general no rotation, so callers orthonormalise it before
  // comparing orientations.
  static Matrix4P Mix(const Matrix4P &a, float wa, const Matrix4P &b, float wb) {
    Matrix4P r;
    r.SetMultiplied(a, wa);
    r.AddMultiplied(b, wb);
    return r;
  }
  static Vector3P Animated(const Man &man, int point) {
    Vector3P p;
    // Goes through the virtual call, so a man with a shifted pilot point returns the shifted
    // place.
    man.AnimatePoint(p, man.GetShape()->FindMemoryLevel(), point);
    return p;
  }
  int Give(Man &man, const char *weapon, const char *magazine) {
    WeaponsState &state = man.GetWeaponsState();
    Ref<WeaponType> type = WeaponTypes().New(weapon);
    // Holds the weapon's shape for the length of the test; tear-down gives the reference back.
    type->ShapeAddRef();
    shown.push_back(type);
    state.AddWeapon(&man, type);
    int slot = -1;
    // The slot is searched for because its index depends on how the weapon is placed among the
    // man's slots. The loop stops at the first match and leaves -1 when the weapon was not taken.
    for (int i = 0; i < state.CountSlots() && slot < 0; ++i)
      if (state.GetSlot(i)._weapon.GetRef() == type.GetRef()) slot = i;
    if (magazine && slot >= 0) {
      Ref<Magazine> loaded = new Magazine(MagazineTypes().New(magazine));
      // The magazine is filled before it is attached to the slot's muzzle; binoculars are given
      // without one.
      loaded->SetAmmo(loaded->GetType()->GetMaxAmmo());
      state.AddMagazine(&man, loaded);
      state.AttachMagazine(state.GetSlot(slot)._muzzle, loaded);
    }
    state.SelectWeapon(&man, slot);
    return slot;
  }
  void WithUnit(Man &man) {
    Ref<AIUnit> unit = new AIUnit(&man);
    man.SetBrain(unit);
    // Keeps the unit alive for the rest of the test.
    units.push_back(unit);
  }

  Ref<ManType> full, pilotOnly, noPoints, noHead;
  std::vector<Ref<AIUnit>> units;
  std::vector<Ref<WeaponType>> shown;
  float previousHeadBob = 1;
};

// ---- the first-person and external views ---------------------------------------------

TEST_F(ManCameraTest, ThePointOfTheViewKind) {
  struct Case {
    const char *name;
    ManType *type;
    // The kinds passed to the camera are 0 for first person, 1 for optics, 2 for third person and
    // 3 for the group view.
    int kind;
    std::function<Vector3P(const Man &)> position; // null: the identity
  };
  auto pilot = [](const Man &m) { return Animated(m, m.GetManType()->GetPilotPoint()); };
  auto target = [](const Man &m) { return Animated(m, m.GetManType()->GetCameraTargetPoint()); };
  const Case cases[] = {
      {"first person at the pilot point", full, 0, pilot},
      {"third person at the camera target", full, 2, target},
      {"group view at the camera target", full, 3, target},
      {"third person without a target", pilotOnly, 2, pilot},
      {"group view without a target", pilotOnly, 3, pilot},
      {"no points: first person", noPoints, 0, nullptr},
      {"no points: third person", noPoints, 2, nullptr},
  };
  // With the option at 0 a positive strength adds no head movement, so the orientation is the look
  // and the gun-body turn and nothing else.
  Glob().config.headBob = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<manaimtest::RecoilSoldier> man = Bobbing("Bob2", 0.5f, c.type);
    const Matrix4P camera = man->GetCameraTransform(c.kind);
    if (!c.position) {
      // Without a point to stand on the whole frame is the identity, even though the man has a
      // look turn set.
      CamExpectMatrixNear(camera, MIdentity);
      continue;
    }
    CamExpectMatrixNear(camera, Matrix4P((man->_lookTrans * man->_gunBodyTrans).Orientation(), c.position(*man)));
  }
  // If the two points shared an index, the rows could not tell the target from the pilot point.
  EXPECT_NE(full->GetCameraTargetPoint(), full->GetPilotPoint());
}

TEST_F(ManCameraTest, HeadMovementByModeStrengthAndOption) {
  struct Case {
    const char *name;
    const char *move;
    float option;
    ManType *type;
    bool headFirst;
    // The head movement D before orthonormalisation; null: the identity.
    std::function<Matrix4P(const Man &)> head;
  };
  // The middle phase stands on the second pose, a pure turn about y.
  const float t = 0.5f;
  // The expected movement for modes 2 and 3: the head pose times the compensation matrix, mixed
  // with the identity by the strength. With 0.5 half of the movement remains; with 0 it would be
  // the identity.
  auto withR = [t](const Man &m, int mode, float b) {
    AnimationRT *animation = Animation(m);
    const int bone = m.GetManType()->GetHeadBone();
    AnimationBlendItem item;
    item.animation = animation;
    const Matrix4P r = animation->GetMovementCompensation(mode, t, item, animation->GetSkeleton(), bone);
    return Mix(HeadAt(m, t) * r, b, MIdentity, 1 - b);
  };
  const Case cases[] = {
      {"mode 2: against the first and last poses", "Bob2", 1, full, false,
       [&](const Man &m) { return withR(m, 2, 0.5f); }},
      {"mode 3: against the average pose", "Bob3", 1, full, false, [&](const Man &m) { return withR(m, 3, 0.5f); }},
      {"mode 1: head first in the order", "Bob1", 1, full, true,
       [t](const Man &m) { return Mix(HeadAt(m, t), 0.5f, MIdentity, 0.5f); }},
      {"mode 5 follows the head bone while the type has no second one", "Bob5", 1, full, true,
       [t](const Man &m) { return Mix(HeadAt(m, t), 0.5f, MIdentity, 0.5f); }},
      {"mode 4: rebuilt from the direction, blended with the pose", "Bob4", 1, full, false,
       [t](const Man &m) {
         const Matrix4P pose = HeadAt(m, t);
         Matrix4P rebuilt = pose;
         const Vector3P d = pose.Direction();
         // The up hint (z, 0, -x) lies in the horizontal plane and is perpendicular to the
         // direction, since x * z - z * x = 0. The rebuilt frame therefore depends on the
         // direction of the pose and not on its roll.
         rebuilt.Orientation().SetDirectionAndUp(d, Vector3P(d.Z(), 0, -d.X()));
         return Mix(rebuilt, 0.5f, pose, 0.5f);
       }},
      {"option 0 stills a positive strength", "Bob2", 0, full, false, nullptr},
      {"a negative strength ignores the option", "Neg2", 0, full, false,
       [&](const Man &m) { return withR(m, 2, 0.7f); }},
      {"strength 0", "Still2", 1, full, false, nullptr},
      {"an instant move in mode 2 adds nothing", "Fast2", 1, full, false, nullptr},
      {"an instant move in mode 1 still bobs", "Fast1", 1, full, true,
       [t](const Man &m) { return Mix(HeadAt(m, t), 0.5f, MIdentity, 0.5f); }},
      {"a type without the head bone", "Bob2", 1, noHead, false, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Glob().config.headBob = c.option;
    Ref<manaimtest::RecoilSoldier> man = Bobbing(c.move, t, c.type);
    Matrix4P d = c.head ? c.head(*man) : MIdentity;
    // The mix is turned back into a rotation before it is multiplied in; a scaled or skewed matrix
    // would distort the view.
    d.Orthonormalize();
    const Matrix3P &look = man->_lookTrans.Orientation(), &body = man->_gunBodyTrans.Orientation();
    // The order differs by mode. Matrix products do not commute, so using one order for all modes
    // would fail the rows with the other one.
    const Matrix3P expected = c.headFirst ? d.Orientation() * body * look : look * body * d.Orientation();
    const Matrix4P camera = man->GetCameraTransform(0);
    CamExpectOrientationNear(camera.Orientation(), expected);
    // Head movement must turn the camera and not move it: the position stays at the animated pilot
    // point.
    CamExpectMatrixNear(Matrix4P(M3Identity, camera.Position()), Matrix4P(M3Identity, Animated(*man, full->GetPilotPoint())));
  }
  EXPECT_EQ(noHead->GetHeadBone(), -1);
}

TEST_F(ManCameraTest, TheHeadMovementOfABlendIsOrthonormalised) {
  // Both body moves at 0.5 each (and once more at 0.3 and 0.3 of a
  // scaled sum): only the rotation of the weighted sum counts.
  Ref<manaimtest::RecoilSoldier> man = Bobbing("Bob2", 0.5f);
  Ref<manaimtest::RecoilSoldier> other = Bobbing("Bob4", 0.25f);
  // A move index is valid for both men because they share a moves type. The other man serves to
  // look up the second move.
  man->_moves._secondary._move.move = other->_moves._primary._move.move;
  man->_moves._secondary._time = 0.25f;
  // The primary move takes this factor and the secondary the rest, so both weights come out as
  // 0.5.
  man->_moves._primaryFactor = 0.5f;
  Man::BlendList list;
  man->GetMovesBlendList(list);
  ASSERT_EQ(list.Size(), 2);
  EXPECT_FLOAT_EQ(list[0].weight, 0.5f);
  EXPECT_FLOAT_EQ(list[1].weight, 0.5f);
  EXPECT_FLOAT_EQ(list[1].phase, 0.25f);
  const Matrix4P camera = man->GetCameraTransform(0);
  // Columns of length 1 at right angles to one another are what makes the result a rotation. A
  // plain weighted sum of two different rotations has shorter columns.
  for (int c = 0; c < 3; ++c) {
    const Vector3P &column = CamColumn(camera.Orientation(), c);
    EXPECT_NEAR(column.Size(), 1.0f, 1e-5f);
    for (int e = c + 1; e < 3; ++e) EXPECT_NEAR(column.DotProduct(CamColumn(camera.Orientation(), e)), 0, 1e-5f);
  }
}

TEST_F(ManCameraTest, TheGestureLayerFollowsTheBodyByItsFactor) {
  // This body move has the strength 0, so any head movement that shows up comes from the gesture.
  Ref<manaimtest::RecoilSoldier> man = Bobbing("Still2", 0.5f);
  const MovesTypeGestureMan *gestures = man->GetGesturesType();
  ASSERT_NE(gestures, nullptr);
  man->_gesture.ResetMove(gestures->FindMove("Nod"), nullptr);
  man->_gesture._primary._time = 0.25f;
  man->_gestureFactor = 0.4f;
  Man::BlendList list;
  man->GetMovesBlendList(list);
  ASSERT_EQ(list.Size(), 2);
  // The body keeps its full weight of 1 and is not reduced to 0.6: the gesture is laid on top and
  // not blended in place of the body.
  EXPECT_FLOAT_EQ(list[0].weight, 1.0f);
  EXPECT_FLOAT_EQ(list[1].weight, 0.4f);
  EXPECT_FLOAT_EQ(list[1].phase, 0.25f);
  EXPECT_EQ(list[1].info, gestures->GetMoveInfo(gestures->FindMove("Nod")));
  // The body move does not bob; the gesture adds its head movement by 0.4.
  AnimationRT *nod = list[1].animation;
  nod->LockData();
  const int bone = full->GetHeadBone();
  Matrix4P m = nod->GetBoneMatrix(0.25f, bone);
  m.Orthonormalize();
  AnimationBlendItem item;
  item.animation = nod;
  const Matrix4P r = nod->GetMovementCompensation(2, 0.25f, item, nod->GetSkeleton(), bone);
  // The body gives the identity with weight 1, and the gesture's half-strength movement is added
  // with weight 0.4. The weights sum to 1.4; the orthonormalisation takes that scale out again.
  Matrix4P d = Mix(MIdentity, 1, Mix(m * r, 0.5f, MIdentity, 0.5f), 0.4f);
  d.Orthonormalize();
  CamExpectOrientationNear(man->GetCameraTransform(0).Orientation(),
                           man->_lookTrans.Orientation() * man->_gunBodyTrans.Orientation() * d.Orientation());
  // At factor 0 the gesture leaves the list and does not stay in it with no weight.
  man->_gestureFactor = 0;
  man->GetMovesBlendList(list);
  EXPECT_EQ(list.Size(), 1);
}

// A bone's matrix takes the gesture layer in at the gesture factor, through
// the gesture's bone mask.
TEST_F(ManCameraTest, BoneMatricesTakeTheGestureLayerByItsFactor) {
  Ref<manaimtest::RecoilSoldier> man = Bobbing("Still2", 0.5f);
  const MovesTypeMan &moves = *man->GetMovesType();
  const MovesTypeGestureMan *gestures = man->GetGesturesType();
  ASSERT_NE(gestures, nullptr);
  // "NodHead" is used because its mask contains the head bone; with "Nod" the bone's matrix would
  // not take the gesture in.
  man->_gesture.ResetMove(gestures->FindMove("NodHead"), nullptr);
  man->_gesture._primary._time = 0.25f;
  const int bone = full->GetHeadBone();
  // Builds the expected matrix by hand: the body moves first with weight 1, then the gesture
  // through its mask at the given factor. A factor of 0 leaves the gesture out, which gives the
  // plain pose to compare with.
  auto boneOf = [&](float factor) {
    AnimationBlend blend;
    man->_moves.ApplyAnimations(blend, moves, 1, nullptr);
    BlendAnimSelections maskList;
    if (factor > 0) man->_gesture.ApplyAnimations(blend, *gestures, factor, man->GetGestureMask(maskList));
    Matrix4P m;
    moves.GetBoneMatrix(blend, m, bone);
    return m;
  };
  man->_gestureFactor = 0.5f;
  Matrix4P animated;
  man->AnimateBoneMatrix(animated, 0, bone);
  const Matrix4P layered = boneOf(0.5f), plain = boneOf(0);
  CamExpectMatrixNear(animated, layered);
  // The largest difference between the two expected matrices; it has to be clearly above the
  // comparison tolerance, or the checks would pass without the gesture.
  float apart = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) apart = std::max(apart, std::fabs(layered.Get(r, c) - plain.Get(r, c)));
  EXPECT_GT(apart, 1e-3f) << "the gesture moves the bone";
  man->_gestureFactor = 0;
  man->AnimateBoneMatrix(animated, 0, bone);
  CamExpectMatrixNear(animated, plain);
}

TEST_F(ManCameraTest, AManWithoutAnAnimationLooksStraight) {
  Ref<manaimtest::RecoilSoldier> man = Bobbing("Free", 0, full);
  // -1 stands for no move, so there is no animation to take a head movement from and the look and
  // gun-body turns remain.
  man->_moves._primary._move.move = -1;
  const Matrix4P camera = man->GetCameraTransform(0);
  CamExpectOrientationNear(camera.Orientation(), (man->_lookTrans * man->_gunBodyTrans).Orientation());
}

// ---- the optics view ------------------------------------------------------------------

TEST_F(ManCameraTest, TheBodyIsHiddenInTheFullOpticsView) {
  struct Case {
    const char *name;
    const char *weapon;
    // Says whether the camera is on the tested man or on another one.
    bool cameraMan;
    int oldType, newType;
    float factor;
    bool visible;
    float blend;
  };
  // The blend is 1 when both types are optics, the transition factor when the newer one is, and
  // one minus the factor when the older one is: 1 - 0.05 = 0.95. The body is hidden near the end
  // of the blend, later when the other view is external. Without an optics model the man stays
  // visible even at blend 1.
  const Case cases[] = {
      {"both types optics", "Sight", true, 1, 1, 0.3f, false, 1},
      {"only the newer at 0.9", "Sight", true, 0, 1, 0.9f, false, 0.9f},
      {"only the newer at 0.8", "Sight", true, 0, 1, 0.8f, true, 0.8f},
      {"only the older at 0.05", "Sight", true, 1, 0, 0.05f, false, 0.95f},
      {"external and optics at 0.9: threshold 0.95", "Sight", true, 2, 1, 0.9f, true, 0.9f},
      {"no optics model", "Iron", true, 1, 1, 1, true, 1},
      {"another man", "Sight", false, 1, 1, 1, true, 0},
      {"no optics view", "Sight", true, 0, 2, 1, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<manaimtest::RecoilSoldier> man = NewSoldier("Bob1", full);
    Give(*man, c.weapon, "AimMag");
    Ref<manaimtest::RecoilSoldier> other = NewSoldier("Bob1", full);
    world.SwitchCameraTo(c.cameraMan ? man.GetRef() : other.GetRef(), 0, false);
    // The old and new view types and the transition are written directly, so each row stands at an
    // exact point of a switch.
    world._camTypeOld = c.oldType;
    world._camTypeNew = c.newType;
    world._camTypeTransition = c.factor;
    // Starts at a value outside the valid range, so that a call that leaves it unset is noticed in
    // the rows that expect 0.
    float blend = -1;
    EXPECT_EQ(man->IsVisibleInOptics(blend), c.visible);
    EXPECT_NEAR(blend, c.blend, 1e-6f);
  }
  // The men are gone with their loop passes, so the camera is taken off the last one.
  world.SwitchCameraTo(nullptr, 0, false);
}

// The weapon's optics model is drawn over the view once the optics view
// has blended in past the last share t of it, with the alpha of how far.
TEST_F(ManCameraTest, TheOpticsModelIsDrawnOverTheBlendedView) {
  banktest::FrameLines quiet;
  // The sight model is written before any weapon takes its shape, because this test needs it to be
  // drawn.
  scope.dir.Write("data/sight.p3d", p3dwriter::WriteFile("MLOD", {boxmodels::Box(0.5f, 1, false)}));
  enginetest::RecordingEngine engine;
  Engine *previous = GEngine;
  // The recording engine is local to this test; the old pointer must be back before the function
  // ends.
  GEngine = &engine;
  struct Case {
    const char *name;
    const char *weapon;
    int oldType, newType;
    float factor;
    bool drawn;
    float alpha; // of the colour given, when drawn
  };
  // With w as the share of the optics view, drawing starts at w = 1 - t and the alpha is (w - (1 -
  // t)) / t. For t = 0.4 and w = 0.7 that is 0.1 / 0.4 = 0.25, while w = 0.5 lies below 0.6 and
  // draws nothing.
  const Case cases[] = {
      {"both types optics: t 0.15, w 1", "Sight", 1, 1, 0.3f, true, 1},
      {"only the newer at 0.7: t 0.4", "Sight", 0, 1, 0.7f, true, 0.25f},
      {"only the newer at 0.5: below 1 - t", "Sight", 0, 1, 0.5f, false, 0},
      {"no optics model", "Iron", 1, 1, 1, false, 0},
      {"no optics view", "Sight", 0, 2, 1, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<manaimtest::RecoilSoldier> man = NewSoldier("Bob1", full);
    const int slot = Give(*man, c.weapon, "AimMag");
    man->GetWeaponsState()._currentWeapon = slot;
    world.SwitchCameraTo(man, 0, false);
    world._camTypeOld = c.oldType;
    world._camTypeNew = c.newType;
    world._camTypeTransition = c.factor;
    // Calls made while the man was set up must not count as drawing.
    engine.calls.clear();
    man->DrawCameraOverlay();
    const auto polys = engine.CallsOf("DrawPoly");
    EXPECT_EQ(!polys.empty(), c.drawn);
    if (c.drawn && !polys.empty()) {
      // The 2D drawing lights the colour by the engine's main light.
      const EngineMainLight &light = engine.GetMainLight();
      const float lit = std::clamp((light.ambient.a + light.diffuse.a * 0.5f) * c.alpha, 0.0f, 1.0f);
      // The shift keeps the top byte of the packed colour, which is its alpha; the colour channels
      // are not compared.
      EXPECT_EQ(uint32_t(polys[0].args[1]) >> 24, PackedColor(Color(0, 0, 0, lit)).Value() >> 24);
    }
  }
  world._camTypeOld = world._camTypeNew = World::CamInternal;
  world.SwitchCameraTo(nullptr, 0, false);
  GEngine = previous;
}

TEST_F(ManCameraTest, OpticsWithAModelKeepsTheWorldUp) {
  Ref<manaimtest::RecoilSoldier> man = Bobbing("Bob2", 0.5f);
  const int slot = Give(*man, "Sight", "AimMag");
  ASSERT_NE(man->GetOpticsModel(man), nullptr);
  man->_gunTrans = CamFrame(CamRotX(-0.1f));
  // 0.9950042 and 0.0998334 are the cosine and sine of 0.1, so the man leans by 0.1 about the
  // viewing axis. This would roll the picture if it reached the camera.
  man->_leanTrans = CamFrame(Matrix3P(Vector3P(0.9950042f, 0.0998334f, 0), Vector3P(-0.0998334f, 0.9950042f, 0), Vector3P(0, 0, 1)));
  const Matrix4P sight = man->GetWeaponModelTransform(slot);
  const Matrix4P camera = man->GetCameraTransform(1);
  // A sideways axis with no vertical part means a level horizon; the viewing direction still has
  // to be the sight's.
  EXPECT_NEAR(camera.DirectionAside().Y(), 0, 1e-6f) << "no roll";
  EXPECT_NEAR(camera.Direction().DotProduct(sight.Direction().Normalized()), 1, 1e-5f);
  // Takes the lean, the gun-body turn and the gun turn off the sight's frame again. What is left
  // is the movement that the animation gives the weapon, and the small offset below is made from
  // that.
  const Matrix4P free = sight * man->_leanTrans.InverseRotation() * man->_gunBodyTrans.InverseRotation() *
                        man->_gunTrans.InverseRotation();
  // The sideways part has half the gain of the other two, 0.05 against 0.1.
  const Vector3P o(0.05f * free.Direction().X(), 0.1f * free.Direction().Y(), 0.1f * free.DirectionAside().Y());
  CamExpectMatrixNear(Matrix4P(M3Identity, camera.Position()), Matrix4P(M3Identity, sight.Position() + o));
}

TEST_F(ManCameraTest, OpticsWithoutAModelFollowTheLookAndSway) {
  struct Case {
    const char *name;
    float gunYSpeed, turnWanted, gunXSpeed;
    Vector3P sway;
  };
  // 2 and 1 together end at the sideways limit of 0.002, while -0.2 and -0.1 stay inside it at
  // -0.0012. The rise of 1 gives 0.004, so the vertical sway is not held to the sideways limit.
  const Case cases[] = {
      {"still", 0, 0, 0, VZero},
      {"the sideways sway is clamped", 2, 1, 0, Vector3P(0.002f, 0, 0)},
      {"a negative turn the other way", -0.2f, -0.1f, 0, Vector3P(-0.0012f, 0, 0)},
      {"the gun's rise", 0, 0, 1, Vector3P(0, 0.004f, 0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The animated pilot point stands off its base-pose position.
    Ref<CamShiftedSoldier> still = Shifted();
    Ref<CamShiftedSoldier> man = Shifted();
    const int slot = Give(*man, "Iron", "AimMag");
    Give(*still, "Iron", "AimMag");
    ASSERT_EQ(man->GetOpticsModel(man), nullptr);
    man->_gunYSpeed = c.gunYSpeed;
    man->_turnWanted = c.turnWanted;
    man->_gunXSpeed = c.gunXSpeed;
    const Matrix4P sight = man->GetWeaponModelTransform(slot);
    // Taking off the gun-body turn is enough, because these men are given no gun turn and no lean.
    const Matrix4P free = sight * man->_gunBodyTrans.InverseRotation();
    const int pilot = full->GetPilotPoint();
    const int memory = man->GetShape()->FindMemoryLevel();
    // p1 passes through the shifting override and p2 does not, so their difference is the shift
    // itself, as the next check confirms before it is used.
    const Vector3P p1 = Animated(*man, pilot), p2 = man->GetBasePosePointPosition(memory, pilot);
    CamExpectMatrixNear(Matrix4P(M3Identity, p1 - p2), Matrix4P(M3Identity, CamPilotShift));
    // The animated movement of the eye is taken back with the gain 0.07 sideways and upwards but
    // in full along the depth. For the shift (0.1, -0.2, 0.05) that adds (-0.007, 0.014, -0.05).
    const Vector3P o(0.05f * free.Direction().X() - 0.07f * (p1.X() - p2.X()),
                     0.1f * free.Direction().Y() - 0.07f * (p1.Y() - p2.Y()),
                     0.1f * free.DirectionAside().Y() - (p1.Z() - p2.Z()));
    const Matrix4P camera = man->GetCameraTransform(1);
    // Without an optics model the orientation comes from the look and the gun-body turn, and just
    // the position comes from the sight.
    CamExpectMatrixNear(camera, Matrix4P((man->_lookTrans * man->_gunBodyTrans).Orientation(), sight.Position() + o + c.sway));
    CamExpectMatrixNear(Matrix4P(M3Identity, camera.Position() - still->GetCameraTransform(1).Position()),
                     Matrix4P(M3Identity, c.sway));
  }
}

TEST_F(ManCameraTest, TheBasePoseHoldsALoopedMoveAtItsStart) {
  // The looped move at any phase stands at its first phase; the base pose
  // of a move that is not looped follows its phase.
  Ref<manaimtest::RecoilSoldier> looped = NewSoldier("Loop", full);
  Ref<manaimtest::RecoilSoldier> once = NewSoldier("Once", full);
  const int memory = full->GetShape()->FindMemoryLevel();
  const int pilot = full->GetPilotPoint();
  // Read while the move is at its start, before the phase is changed.
  const Vector3P loopStart = looped->GetBasePosePointPosition(memory, pilot);
  looped->_moves._primary._time = 0.7f;
  CamExpectMatrixNear(Matrix4P(M3Identity, looped->GetBasePosePointPosition(memory, pilot)), Matrix4P(M3Identity, loopStart));
  AnimationBlend blend;
  once->_moves._primary._time = 0.7f;
  // The expected point is worked out from the body moves alone, with weight 1 at phase 0.7.
  once->_moves.ApplyAnimations(blend, *once->GetMovesType(), 1, nullptr);
  CamExpectMatrixNear(Matrix4P(M3Identity, once->GetBasePosePointPosition(memory, pilot)),
                   Matrix4P(M3Identity, once->GetMovesType()->GetAnimatedPoint(blend, full->GetShape(), memory, pilot)));
}

// ---- the usable optics model ------------------------------------------------------------

TEST_F(ManCameraTest, TheOpticsModelOnlyWhileTheMovesAllowIt) {
  struct Case {
    const char *name;
    const char *move;
    const char *secondary; // a transition's other move, or null
    const char *weapon;
    const char *magazine;
    bool model;
  };
  const Case cases[] = {
      {"a sight in a move that allows it", "Bob1", nullptr, "Sight", "AimMag", true},
      {"the moves do not allow the weapon's optics", "NoOptics", nullptr, "Sight", "AimMag", false},
      {"binoculars in a move without them", "NoGlasses", nullptr, "Glasses", nullptr, false},
      {"binoculars allowed", "Bob1", nullptr, "Glasses", nullptr, true},
      {"a missile weapon in a move without missiles", "NoMissile", nullptr, "Tube", "TubeMag", false},
      {"a missile weapon while the other move of a transition lacks them", "Bob1", "NoMissile", "Tube", "TubeMag",
       false},
      {"a missile weapon allowed by both moves", "Bob1", "Bob2", "Tube", "TubeMag", true},
      {"a weapon without optics", "Bob1", nullptr, "Iron", "AimMag", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<manaimtest::RecoilSoldier> man = NewSoldier(c.move, full);
    if (c.secondary) {
      man->_moves._secondary._move.move = full->GetMovesType()->FindMove(c.secondary);
      // The allowed move stays the dominant one at 0.6, and the missile weapon is still refused:
      // both moves of a transition have to permit it.
      man->_moves._primaryFactor = 0.6f;
    }
    Give(*man, c.weapon, c.magazine);
    // The base class's answer is asked for by name. It gives the model without looking at the
    // moves, so a null from the man in the refused rows is due to his move.
    LODShapeWithShadow *person = man->Person::GetOpticsModel(man);
    EXPECT_EQ(man->GetOpticsModel(man) != nullptr, c.model);
    if (c.model) { EXPECT_EQ(man->GetOpticsModel(man), person); }
    if (std::string(c.weapon) != "Iron") { EXPECT_NE(person, nullptr) << "the person's answer has no tests"; }
  }
}

// The optics flag follows the usable optics model; forced optics need a
// move with binoculars.
TEST_F(ManCameraTest, TheOpticsFlagsFollowTheMoves) {
  struct Case {
    const char *name;
    const char *move;
    const char *weapon;
    const char *magazine;
    // inUse and forced are separate answers: without binoculars in the move, "Forced" still has
    // its optics in use but no longer forces them.
    bool inUse, forced;
  };
  const Case cases[] = {
      {"a sight in a move that allows it", "Bob1", "Sight", "AimMag", true, false},
      {"forced optics", "Bob1", "Forced", "AimMag", true, true},
      {"forced optics in a move without binoculars", "NoGlasses", "Forced", "AimMag", true, false},
      {"the moves do not allow the weapon's optics", "NoOptics", "Sight", "AimMag", false, false},
      {"binoculars in a move without them", "NoGlasses", "Glasses", nullptr, false, false},
      {"a missile weapon in a move without missiles", "NoMissile", "Tube", "TubeMag", false, false},
      {"a weapon without optics", "Bob1", "Iron", "AimMag", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<manaimtest::RecoilSoldier> man = NewSoldier(c.move, full);
    Give(*man, c.weapon, c.magazine);
    // Asked through the base type, as callers that do not know the man's class would do.
    const EntityAIFull &entity = *man;
    EXPECT_EQ(entity.IsOpticsInUse(), c.inUse);
    // The answer must not depend on the view kind passed in.
    EXPECT_EQ(man->IsForcedOptics(2), c.forced);
    EXPECT_EQ(man->IsForcedOptics(1), c.forced);
  }
}

// The weapons are disabled by the dominant body move, by a gesture that
// plays, or when no move plays.
TEST_F(ManCameraTest, WeaponsDisabledByTheMovesOrAGesture) {
  struct Case {
    const char *name;
    const char *move;    // null: no body move
    const char *gesture; // null: none
    float gestureFactor;
    bool disabled;
  };
  const Case cases[] = {
      {"a move that allows them", "Bob1", nullptr, 0, false},
      {"a move without weapons", "NoWeapons", nullptr, 0, true},
      {"no move", nullptr, nullptr, 0, true},
      {"a gesture without weapons that plays", "Bob1", "Halt", 0.5f, true},
      {"a gesture without weapons that has faded", "Bob1", "Halt", 0, false},
      {"another gesture", "Bob1", "Nod", 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<manaimtest::RecoilSoldier> man = NewSoldier(c.move ? c.move : "Bob1", full);
    // Both the primary and the secondary move are set to -1, since a move left in either would
    // still count as playing.
    if (!c.move) man->_moves._primary._move.move = man->_moves._secondary._move.move = -1;
    if (c.gesture) {
      ASSERT_NE(man->GetGesturesType(), nullptr);
      man->_gesture._primary._move.move = man->GetGesturesType()->FindMove(c.gesture);
      // A gesture that is not found would make the row pass or fail for the wrong reason.
      ASSERT_GE(man->_gesture._primary._move.move, 0);
    }
    // At factor 0 the gesture is still set but must have no say, as after it has faded out.
    man->_gestureFactor = c.gestureFactor;
    EXPECT_EQ(static_cast<const EntityAI &>(*man).WeaponsDisabled(), c.disabled);
  }
}

// The view blends into and out of the optics only while they can be used;
// it fades between the other views.
TEST_F(ManCameraTest, CameraTypeChangesOfAMan) {
  struct Case {
    const char *name;
    const char *move;
    const char *weapon;
    int from, to;
    bool blend, fade;
    float speed;
  };
  // Changes that involve optics blend, changes between first and third person fade, and a change
  // to the group view does neither. With weapons disabled the optics cannot be used, so leaving
  // them is an abrupt change. The speed is 3 with an optics model and 4.5 without one.
  const Case cases[] = {
      {"optics to first person", "Bob1", "Sight", 1, 0, true, false, 3.0f},
      {"optics to third person", "Bob1", "Sight", 1, 2, true, false, 3.0f},
      {"first person to optics", "Bob1", "Sight", 0, 1, true, false, 3.0f},
      {"third person to optics", "Bob1", "Sight", 2, 1, true, false, 3.0f},
      {"first to third person", "Bob1", "Sight", 0, 2, false, true, 3.0f},
      {"third to first person", "Bob1", "Sight", 2, 0, false, true, 3.0f},
      {"to the group view", "Bob1", "Sight", 1, 3, false, false, 3.0f},
      {"weapons disabled", "NoWeapons", "Sight", 1, 0, false, false, 3.0f},
      {"first person to optics without a model", "Bob1", "Iron", 0, 1, false, false, 4.5f},
      {"first person and itself without a model", "Bob1", "Iron", 0, 0, false, true, 4.5f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<manaimtest::RecoilSoldier> man = NewSoldier(c.move, full);
    Give(*man, c.weapon, "AimMag");
    const EntityAI &entity = *man;
    EXPECT_EQ(entity.CanBlendCameraTypes(c.from, c.to), c.blend);
    EXPECT_EQ(entity.CanFadeCameraTypes(c.from, c.to), c.fade);
    EXPECT_FLOAT_EQ(entity.GetCameraTransitionSpeed(c.from, c.to), c.speed);
  }
}

// ---- the field-of-view limits -----------------------------------------------------------

ViewPars CamView(float init, float min, float max) {
  ViewPars view;
  view._initFov = init;
  view._minFov = min;
  view._maxFov = max;
  // The heading range is the full circle, so the field of view is the quantity under test.
  view._minAngleY = -180;
  view._maxAngleY = 180;
  return view;
}

// A man who blends the first-person and optics views into each other.
class CamBlendingSoldier : public manaimtest::RecoilSoldier {
public:
  using RecoilSoldier::RecoilSoldier;
  // Ignores the two kinds, so the test can switch the answer on and off by the flag below.
  bool CanBlendCameraTypes(int from, int to) const override { return blends; }
  bool blends = true;
};

TEST_F(ManCameraTest, LimitsOfTheCameraKindAndOfASwitch) {
  const ViewPars optics = CamView(0.7f, 0.05f, 0.7f);
  // No man is needed when a view definition is passed: 0.01 is raised to the lower limit 0.05 and
  // 0.3 passes unchanged.
  EXPECT_FLOAT_EQ(LimitFieldOfView(0.01f, nullptr, &optics), 0.05f);
  EXPECT_FLOAT_EQ(LimitFieldOfView(0.3f, nullptr, &optics), 0.3f);

  // Without a view definition the man's own limits: the first-person view
  // within "ViewPilot", the optics view within the sight's zoom range.
  Ref<CamBlendingSoldier> man = new CamBlendingSoldier(full, true);
  man->_moves.ResetMove(full->GetMovesType()->FindMove("Bob1"), nullptr);
  Give(*man, "Iron", "AimMag");
  // Asks the man for the limit of one camera kind, with angles of 0 so that they play no part.
  auto limited = [&](float fov, int kind) {
    float heading = 0, dive = 0;
    man->LimitView(kind, heading, dive, fov);
    return fov;
  };
  struct Case {
    const char *name;
    int oldKind, newKind;
    float b;
    bool blends;
    const char *weapon;
    float expected; // of 2.0
  };
  const float first = limited(2.0f, 0), sight = limited(2.0f, 1);
  // With equal limits the blended row could not be told from the rows that hold one kind.
  ASSERT_NE(first, sight);
  const Case cases[] = {
      {"no switch", 1, 1, 1, true, nullptr, sight},
      {"first person to optics, a quarter on", 0, 1, 0.25f, true, nullptr, 0.75f * first + 0.25f * sight},
      {"a person that does not blend the pair: the old kind", 0, 1, 0.25f, false, nullptr, first},
      {"past the middle: the new kind", 0, 1, 0.75f, false, nullptr, sight},
      {"third person is not blended", 2, 1, 0.25f, true, nullptr, limited(2.0f, 2)},
      {"an optics model holds the current kind", 0, 1, 0.25f, true, "Sight", first},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The man is shared by all rows, so a weapon given here stays with him. The row that gives
    // "Sight" must therefore remain the last one.
    if (c.weapon) Give(*man, c.weapon, "AimMag");
    man->blends = c.blends;
    world.SetCameraTypesBlended(c.oldKind, c.newKind, c.b);
    // A quarter of the way from first person to optics gives three quarters of one limit and a
    // quarter of the other. When the pair is not blended, the old kind holds before the middle and
    // the new one after it.
    EXPECT_NEAR(LimitFieldOfView(2.0f, man, nullptr), c.expected, 1e-6f);
  }
}

// ---- the zoom step ----------------------------------------------------------------------

TEST_F(ManCameraTest, HeldZoomInTheOpticsView) {
  // One second of "ZoomIn" (or "ZoomOut") held at 60 steps per second.
  const ViewPars view = CamView(0.7f, 0.0001f, 100);
  world.SetCameraType(World::CamGunner);
  Ref<manaimtest::RecoilSoldier> man = NewSoldier("Bob1", full);
  Give(*man, "Sight", "AimMag");
  for (int action : {UAZoomIn, UAZoomOut}) {
    SCOPED_TRACE(action);
    Zoom zoom;
    zoom.Init(0.7f);
    // The value fed in for the first action would otherwise still be held during the second.
    GInput().ClearKeys();
    GInput().FeedActionValue(action, 1);
    // Sixty steps make one second, in which a held key changes the view by a factor of 8: from 0.7
    // to 0.0875 or to 5.6. Small steps have to multiply up to that same factor.
    for (int i = 0; i < 60; ++i) zoom.Update(1.0f / 60, man, &view);
    EXPECT_NEAR(zoom._camFOVLast, action == UAZoomIn ? 0.7f / 8 : 0.7f * 8, 1e-4f);
    EXPECT_FLOAT_EQ(zoom._camFOVWanted, zoom._camFOVLast);
  }
}

TEST_F(ManCameraTest, SteppedZoomInTheFirstPersonView) {
  const ViewPars view = CamView(0.7f, 0.1f, 1.5f);
  Ref<manaimtest::RecoilSoldier> man = NewSoldier("Bob1", full);
  struct Case {
    const char *name;
    int held;
    bool temporary;
    float wanted;
  };
  // Zooming in divides the initial 0.7 by 4, which gives 0.175. Zooming out would go past the
  // view's upper limit and stops at 1.5. -1 means that no key is held, and then the initial view
  // is wanted.
  const Case cases[] = {
      {"zoom in", UAZoomIn, false, 0.175f},
      {"zoom out, limited", UAZoomOut, false, 1.5f},
      {"released", -1, false, 0.7f},
      {"the temporary zoom", -1, true, 0.175f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GInput().ClearKeys();
    if (c.held >= 0) GInput().FeedActionValue(c.held, 1);
    Zoom zoom;
    zoom.Init(0.7f);
    zoom._temporary = c.temporary;
    zoom.Update(1.0f / 60, man, &view);
    EXPECT_FLOAT_EQ(zoom._camFOVWanted, c.wanted);
    // The camera follows by at most a factor 8 per second.
    const float rate = std::pow(8.0f, 1.0f / 60);
    if (c.wanted < 0.7f) EXPECT_NEAR(zoom._camFOV, 0.7f / rate, 1e-6f);
    else if (c.wanted > 0.7f) EXPECT_NEAR(zoom._camFOV, 0.7f * rate, 1e-6f);
    else EXPECT_FLOAT_EQ(zoom._camFOV, 0.7f);
    // Held keys and the temporary zoom must not set the latches, which belong to the toggle
    // actions.
    EXPECT_FALSE(man->IsZoomInToggled());
    EXPECT_FALSE(man->IsZoomOutToggled());
  }
}

TEST_F(ManCameraTest, TheCameraApproachIsBoundedAndReachesTheWanted) {
  const ViewPars view = CamView(0.7f, 0.1f, 1.5f);
  Ref<manaimtest::RecoilSoldier> man = NewSoldier("Bob1", full);
  GInput().FeedActionValue(UAZoomIn, 1);
  Zoom zoom;
  zoom.Init(0.7f);
  const float rate = std::pow(8.0f, 1.0f / 60);
  float last = zoom._camFOV;
  // A factor of 4 at 8 per second takes two thirds of a second, or 40 steps, so 120 steps leave
  // ample time to arrive.
  for (int i = 0; i < 120; ++i) {
    zoom.Update(1.0f / 60, man, &view);
    // Each step may narrow the view by the rate and no more; the small factor leaves room for
    // rounding.
    EXPECT_GE(zoom._camFOV, last / rate * (1 - 1e-6f));
    last = zoom._camFOV;
  }
  EXPECT_NEAR(zoom._camFOV, 0.175f, 1e-5f);
}

TEST_F(ManCameraTest, TheGroupViewIgnoresTheKeys) {
  const ViewPars view = CamView(0.7f, 0.1f, 1.5f);
  // In the group view the held key has no effect and the continuous input sets the target: 0.8
  // leads to the upper limit 1.5 and 0.5 leads back to the initial 0.7.
  world.SetCameraType(World::CamGroup);
  Ref<manaimtest::RecoilSoldier> man = NewSoldier("Bob1", full);
  GInput().FeedActionValue(UAZoomIn, 1);
  GInput().FeedActionValue(UAZoomContIn, 0.8f);
  Zoom zoom;
  zoom.Init(0.7f);
  // Ten seconds of steps, so the approach has ended and the final value is compared.
  for (int i = 0; i < 600; ++i) zoom.Update(1.0f / 60, man, &view);
  EXPECT_FLOAT_EQ(zoom._camFOVLast, 0.7f);
  EXPECT_FLOAT_EQ(zoom._camFOV, 1.5f) << "the widest allowed view";
  GInput().FeedActionValue(UAZoomContIn, 0.5f);
  for (int i = 0; i < 600; ++i) zoom.Update(1.0f / 60, man, &view);
  EXPECT_NEAR(zoom._camFOV, 0.7f, 1e-5f);
}

TEST_F(ManCameraTest, TheTemporaryZoomNarrowsTheOpticsAtTheFullRate) {
  const ViewPars view = CamView(0.7f, 0.05f, 0.7f);
  world.SetCameraType(World::CamGunner);
  Ref<manaimtest::RecoilSoldier> man = NewSoldier("Bob1", full);
  Give(*man, "Sight", "AimMag");
  Zoom zoom;
  zoom.Init(0.7f);
  zoom._temporary = true;
  // Half a second at a factor of 8 per second gives the root of 8: 0.7 / 2.828, about 0.247, still
  // above the lower limit of 0.05.
  for (int i = 0; i < 30; ++i) zoom.Update(1.0f / 60, man, &view);
  EXPECT_NEAR(zoom._camFOV, 0.7f / std::sqrt(8.0f), 1e-5f);
  // The temporary zoom moves the camera but not the wanted view, so there is a value to return to
  // when it ends.
  EXPECT_FLOAT_EQ(zoom._camFOVWanted, 0.7f);
}

TEST_F(ManCameraTest, ZoomLatches) {
  const ViewPars view = CamView(0.7f, 0.1f, 1.5f);
  // The zoom-out latch of a man on foot without an optics model.
  Ref<manaimtest::RecoilSoldier> man = NewSoldier("Bob1", full);
  // The latches react for a man with a unit; the last part of this test covers a man without one.
  WithUnit(*man);
  Give(*man, "Iron", "AimMag");
  Zoom zoom;
  zoom.Init(0.7f);
  GInput().FeedActionPress(UAZoomOutToggle);
  zoom.Update(1.0f / 60, man, &view);
  EXPECT_TRUE(man->IsZoomOutToggled());
  EXPECT_FLOAT_EQ(zoom._camFOVWanted, 1.5f);
  EXPECT_FLOAT_EQ(zoom._camFOVLast, 1.5f);
  // No new press is fed in, so the wide view has to come from the latch.
  zoom.Update(1.0f / 60, man, &view);
  EXPECT_FLOAT_EQ(zoom._camFOVWanted, 1.5f) << "held while toggled";
  // "ZoomIn" clears it.
  GInput().FeedActionValue(UAZoomIn, 1);
  // The key takes effect in the same update that clears the latch: the wanted view is 0.7 / 4 =
  // 0.175 at once.
  zoom.Update(1.0f / 60, man, &view);
  EXPECT_FALSE(man->IsZoomOutToggled());
  EXPECT_FLOAT_EQ(zoom._camFOVWanted, 0.175f);
  GInput().ClearKeys();
  // The zoom-in latch selects the narrowest view.
  GInput().FeedActionPress(UAZoomInToggle);
  zoom.Update(1.0f / 60, man, &view);
  EXPECT_TRUE(man->IsZoomInToggled());
  // The latch goes to the lower limit of the view, further than the held key's 0.175.
  EXPECT_FLOAT_EQ(zoom._camFOVWanted, 0.1f);
  GInput().FeedActionValue(UAZoomOut, 1);
  zoom.Update(1.0f / 60, man, &view);
  EXPECT_FALSE(man->IsZoomInToggled());
  GInput().ClearKeys();

  // With an optics model the toggles are ignored, but "ZoomIn" still
  // clears the zoom-out latch.
  Ref<manaimtest::RecoilSoldier> scoped = NewSoldier("Bob1", full);
  WithUnit(*scoped);
  Give(*scoped, "Sight", "AimMag");
  ASSERT_NE(scoped->GetOpticsModel(scoped), nullptr);
  // The latch is set directly, because the toggle action would be ignored for this man.
  scoped->ToggleZoomOut();
  GInput().FeedActionPress(UAZoomInToggle);
  // Both inputs arrive in one update: the key must clear the zoom-out latch, and the toggle
  // pressed beside it must not set the other one.
  GInput().FeedActionValue(UAZoomIn, 1);
  Zoom other;
  other.Init(0.7f);
  other.Update(1.0f / 60, scoped, &view);
  EXPECT_FALSE(scoped->IsZoomOutToggled());
  EXPECT_FALSE(scoped->IsZoomInToggled());
  GInput().ClearKeys();

  // Without a unit on foot neither latch moves.
  Ref<manaimtest::RecoilSoldier> alone = NewSoldier("Bob1", full);
  Give(*alone, "Iron", "AimMag");
  GInput().FeedActionPress(UAZoomOutToggle);
  // The press reaches the zoom but finds no unit, so the latch stays off.
  other.Update(1.0f / 60, alone, &view);
  EXPECT_FALSE(alone->IsZoomOutToggled());
}

TEST_F(ManCameraTest, TheSightsInitialZoomWithoutAnOpticsModel) {
  const ViewPars view = CamView(0.7f, 0.05f, 0.7f);
  world.SetCameraType(World::CamGunner);
  Ref<manaimtest::RecoilSoldier> man = NewSoldier("Bob1", full);
  WithUnit(*man);
  Give(*man, "Iron", "AimMag");
  ASSERT_EQ(man->GetOpticsModel(man), nullptr);
  Zoom zoom;
  zoom.Init(0.7f);
  zoom.Update(1.0f / 60, man, &view);
  // 0.3 is the weapon's own opticsZoomInit and takes the place of the 0.7 given to Init.
  EXPECT_FLOAT_EQ(zoom._camFOVLast, 0.3f);
  EXPECT_FLOAT_EQ(zoom._camFOVWanted, 0.6f) << "opticsZoomMax";
}

TEST_F(ManCameraTest, LookCenterResetsTheZoomLevel) {
  const ViewPars view = CamView(0.6f, 0.05f, 0.7f);
  world.SetCameraType(World::CamGunner);
  Ref<manaimtest::RecoilSoldier> man = NewSoldier("Bob1", full);
  Give(*man, "Sight", "AimMag");
  Zoom zoom;
  // The start value differs from the view's initial 0.6, so the reset can be seen.
  zoom.Init(0.2f);
  GInput().FeedActionPress(UALookCenter);
  zoom.Update(1.0f / 60, man, &view);
  EXPECT_FLOAT_EQ(zoom._camFOVLast, 0.6f);
  EXPECT_FLOAT_EQ(zoom._camFOVWanted, 0.2f) << "the wanted view follows on the next step";
  // The press is not repeated; the second update carries the level that was reset over to the
  // wanted view.
  zoom.Update(1.0f / 60, man, &view);
  EXPECT_FLOAT_EQ(zoom._camFOVWanted, 0.6f);
}

TEST_F(ManCameraTest, AFreshRecordStartsFromTheInitialView) {
  const ViewPars view = CamView(0.7f, 0.1f, 1.5f);
  Ref<manaimtest::RecoilSoldier> man = NewSoldier("Bob1", full);
  // Init is left out on purpose, so the first update has to take the view's initial value before
  // it works out any ratio.
  Zoom zoom;
  zoom.Update(1.0f / 60, man, &view);
  EXPECT_FLOAT_EQ(zoom._camFOV, 0.7f);
  EXPECT_TRUE(std::isfinite(zoom._camFOV));
  // A view whose initial field of view is 0 skips the approach.
  const ViewPars empty;
  Zoom none;
  none.Update(1.0f / 60, man, &empty);
  // With an initial view of 0 there is nothing to scale from, and the result still has to be a
  // finite number.
  EXPECT_TRUE(std::isfinite(none._camFOV));
}

} // namespace
