// The model data of weapons: the weapon object and load handler of the
// first shape user, the muzzles' points read from the memory level, the
// optics model, the cursors, the weapon animation sources over a magazine
// slot, and the weapon object's fire textures and bone matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "lib/Animation/animationSource.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponObject.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/animationContext.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"

namespace {

using p3dwriter::Selection;

// Every key a weapon whose one muzzle and mode are its own class reads,
// with the points of RifleWithPointsModel's memory level.
const char *const RifleShapeKeys = R"(
    scope = 2; displayName = "Rifle"; nameSound = "rifle"; type = 1; picture = ""; class Library { libTextDesc = ""; };
    model = "w\rifle"; simulation = "Weapon"; fireLightDuration = 0.05; fireLightIntensity = 0.2; muzzles[] = {"this"};
    magazineReloadTime = 0; drySound[] = {"", 1, 1}; soundContinuous = 0; reloadSound[] = {"", 1, 1};
    reloadMagazineSound[] = {"", 1, 1}; soundBullet[] = {}; aiDispersionCoefX = 1; aiDispersionCoefY = 1; canLock = 2;
    ballisticsComputer = 0; enableAttack = 1; optics = 0; primary = 10; showSwitchAction = 0; showEmpty = 1;
    autoReload = 0; backgroundReload = 0; autoAimEnabled = 0; showAimCursorInternal = 1; opticsZoomMin = 0.25;
    opticsZoomMax = 1.1; opticsZoomInit = 0.5; distanceZoomMin = 400; distanceZoomMax = 400; opticsFlare = 0;
    forceOptics = 0; useAsBinocular = 0; opticsDisablePeripherialVision = 0; magazines[] = {}; modes[] = {"this"};
    opticsPPEffects[] = {};
    multiplier = 1; burst = 1; soundBegin[] = {}; reloadTime = 0.1; dispersion = 0.002; recoil = "rifleRecoil";
    recoilProne = ""; autoFire = 0; aiRateOfFire = 5; aiRateOfFireDistance = 500; soundBurst = 1; useAction = 0;
    useActionTitle = ""; showToPlayer = 1; minRange = 10; minRangeProbab = 0.2; midRange = 100; midRangeProbab = 0.6;
    maxRange = 400; maxRangeProbab = 0.1;
    selectionFireAnim = "flash"; modelOptics = ""; cursor = ""; cursorAim = ""; cursorSize = 1.5;
    muzzlePos = "muzzle pos"; muzzleEnd = "muzzle end"; memoryPointCamera = "camera";
    cartridgePos = "case pos"; cartridgeVel = "case vel";
)";

// The two markers DEFAULT_KEYS; and MORE_WEAPONS; are not config syntax. Use() swaps them for real
// text, semicolon included, before parsing, because the key block brings its own semicolons and
// the weapon text may be empty. The cursor classes cover three cases: Cross sets every key, Bare
// leaves out the colour and the shadow key, and Valued has a plain value where a class is
// expected.
const char *const RifleShapeConfig = R"(
class CfgWeaponCursors {
  class Cross {
    texture = "c\x"; fade = 0.5; color[] = {1, 0, 0, 1}; shadowEnabled = 0;
    class Sections {
      class s1 { uMin = 0; vMin = 0; uMax = 0.5; vMax = 0.5; xOffset = 1; yOffset = 2; };
      class s2 { uMin = 0.5; vMin = 0.25; uMax = 1; vMax = 0.75; xOffset = -1; yOffset = -2; };
    };
  };
  class Bare { texture = "c\bare"; fade = 0.25; class Sections {}; };
  class Valued { texture = "c\v"; fade = 1; Sections = 3; };
};
class CfgMagazines { class Ten { count = 10; }; };
class CfgWeapons {
  class Default { DEFAULT_KEYS; };
  MORE_WEAPONS;
};
)";

// A visual triangle with the selection "flash" and a memory level:
// 0 "muzzle pos" (0, 0, 0.8), 1 "muzzle end" (0, 0, 0.2), 2 "camera"
// (0, 0.2, 0.1), 3 "camera dir" (0, 0.1, 0), 4 "case pos" (0.1, 0, 0),
// 5 "case vel" (0.1, 0.02, 0). The box is off the origin, so the loader's
// centring moves it.
std::string RifleWithPointsModel() {
  p3dwriter::Level visual = p3dwriter::Triangle();
  // The points replace those of the stock triangle, so their count has to stay at three to match
  // its face and the weights of "flash".
  visual.points = {{1, 1, 1}, {2, 1, 1}, {1, 1, 2}};
  visual.resolution = 1;
  visual.tags = {Selection("flash", {1, 1, 1}, {1})};
  p3dwriter::Level memory;
  memory.points = {{0, 0, 0.8f}, {0, 0, 0.2f}, {0, 0.2f, 0.1f}, {0, 0.1f, 0}, {0.1f, 0, 0}, {0.1f, 0.02f, 0}};
  // This resolution marks the level as the memory level, which FindMemoryLevel() looks for and the
  // named points are read from.
  memory.resolution = 1e15f;
  const char *names[] = {"muzzle pos", "muzzle end", "camera", "camera dir", "case pos", "case vel"};
  for (int i = 0; i < 6; ++i) {
    // A selection carries one weight per point of the level. With six points, name i gets weight 1
    // at point i and 0 elsewhere, so each name marks exactly one point. Adding a point means
    // changing the 6 here and in the loop.
    std::vector<uint8_t> one(6, 0);
    one[size_t(i)] = 1;
    memory.tags.push_back(Selection(names[i], one, {}));
  }
  return p3dwriter::WriteFile("MLOD", {visual, memory});
}

// This model has no memory level. It serves as the weapon model without points and as the optics
// model, where "flash" gives the fire animation a selection to find.
std::string FlashTriangleModel() {
  p3dwriter::Level visual = p3dwriter::Triangle();
  visual.resolution = 1;
  visual.tags = {Selection("flash", {1, 1, 1}, {1})};
  return p3dwriter::WriteFile("MLOD", {visual});
}

// Each component is compared on its own, so a failure shows which axis is off, and the text tells
// which point it was.
void ExpectNearVector(const Vector3P &actual, const Vector3P &expected, float tolerance, const char *what) {
  EXPECT_NEAR(actual.X(), expected.X(), tolerance) << what;
  EXPECT_NEAR(actual.Y(), expected.Y(), tolerance) << what;
  EXPECT_NEAR(actual.Z(), expected.Z(), tolerance) << what;
}

// Each test writes its weapon classes with Use(), takes a type with Shown() and gives the shape
// user back with ShapeRelease(). The config and the type banks are global, so the fixture empties
// them both between configs and after each test.
class WeaponModelTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // The hook is global to the process, so one that is already set is kept.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    RegisterSimpleExpressions();
  }
  void SetUp() override {
    scope.dir.Write("w/rifle.p3d", RifleWithPointsModel());
    scope.dir.Write("w/bare.p3d", FlashTriangleModel());
    scope.dir.Write("o/scope.p3d", FlashTriangleModel());
    // Parses the config with the Default class alone, so a test that adds no weapons still finds
    // the cursors and magazines.
    Use("");
  }
  // The types go first, then the config they were loaded from, then the model caches. A type with
  // a shape user is registered with its model as a load handler, so the models are flushed last.
  void TearDown() override {
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    Pars().Clear();
    FlushModelCaches();
  }
  // Replaces the whole config, it does not add to it: types loaded from the previous text are
  // dropped from the banks, and a class of the same name is read afresh afterwards. A failed parse
  // ends this function but not the calling test, as an ASSERT returns from its own function.
  void Use(const std::string &weapons) {
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    Pars().Clear();
    std::string text = RifleShapeConfig;
    // The marker must be present: find() would otherwise return npos and replace() would throw.
    // The first occurrence is replaced, so inserted text must not contain a marker that is still
    // to come.
    const auto replace = [&text](const std::string &marker, const std::string &with) {
      text.replace(text.find(marker), marker.size(), with);
    };
    replace("DEFAULT_KEYS;", RifleShapeKeys);
    replace("MORE_WEAPONS;", weapons);
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
    // Cleared last, so that Lines() counts what loading and binding the weapons logs and not what
    // the parsing did.
    lines.lines.clear();
  }
  // The type of the class, with one shape user.
  Ref<WeaponType> Shown(const char *name) {
    // The type comes from the bank, and the one shape user added here belongs to the caller, who
    // must match it with a ShapeRelease().
    Ref<WeaponType> type = WeaponTypes().New(name);
    type->ShapeAddRef();
    return type;
  }
  // Index 0 exists because the Default class lists "this" as its one muzzle. The reference lives
  // as long as the type, so tests may read it after the shape is released.
  static MuzzleType &Muzzle(const WeaponType &type) { return *type.GetMuzzles()[0]; }
  int Lines(const std::string &text) const {
    int n = 0;
    // The comparison adds 0 or 1, so a line counts once however often it holds the text.
    for (const std::string &line : lines.lines) n += line.find(text) != std::string::npos;
    return n;
  }
  // Declared before the line recorder, so the engine and its directory of model files are set up
  // first and torn down last.
  banktest::DummyEngineScope scope;
  banktest::FrameLines lines;
};

// ---- shape users -------------------------------------------------------------------------

TEST_F(WeaponModelTest, TheFirstUserMakesTheObjectAndTheLastDropsIt) {
  Use(R"(class Armed : Default { cursor = "c\dot"; };)");
  // Made directly and not through WeaponTypes(), so the bank holds no reference and the Free() at
  // the end can destroy the type.
  Ref<WeaponType> type = new WeaponType(RString("Armed"));
  type->Load("Armed");
  type->ShapeAddRef();
  WeaponObject *object = type->GetObject();
  ASSERT_NE(object, nullptr);
  LODShapeWithShadow *model = type->GetModel();
  ASSERT_NE(model, nullptr);
  // The config gives the name without an extension, while the bank knows the model under the full
  // file name. The lookup uses the LoadNoBankMark flag and must return the very object the type
  // holds.
  EXPECT_EQ(model, GShapes().Find(RStringB("w\\rifle.p3d"), ShapeBank::LoadNoBankMark, false));
  // A fresh CreateObjectId() encodes to the same value as the id of the object, so this id does
  // not tell one weapon object from another.
  EXPECT_EQ(object->GetObjectId().Encode(), CreateObjectId().objId.Encode());
  EXPECT_TRUE(model->HasLoadHandler(type));
  EXPECT_TRUE(Muzzle(*type)._cursor.texture) << "the muzzles were bound";

  type->ShapeAddRef();
  EXPECT_EQ(type->GetObject(), object) << "a second user changes nothing";
  // Two users become one: the object and the load handler have to stay until the count reaches 0.
  type->ShapeRelease();
  EXPECT_TRUE(model->HasLoadHandler(type));

  // Keeps the model alive past the last release, so its list of load handlers can still be read
  // when the type has let go of it.
  Ref<LODShapeWithShadow> held = model;
  type->ShapeRelease();
  EXPECT_EQ(type->GetObject(), nullptr);
  EXPECT_FALSE(Muzzle(*type)._cursor.texture) << "the muzzles were released";
  EXPECT_EQ(held->LoadHandlers().Size(), 0) << "neither the type nor the object's own type listens";
  EXPECT_EQ(type->_registeredCount, 0);
  // The user count is already 0 here, so destroying the type must not log a line naming that
  // condition.
  type.Free();
  EXPECT_EQ(Lines("_registeredCount == 0"), 0);
}

TEST_F(WeaponModelTest, AWeaponWithoutModelStillBindsItsMuzzles) {
  // The empty model name means there is no weapon object, yet the cursor and the optics model
  // belong to the muzzle and have to load all the same.
  Use(R"(class Bare : Default { model = ""; cursor = "c\dot"; modelOptics = "o\scope"; };)");
  Ref<WeaponType> type = Shown("Bare");
  EXPECT_EQ(type->GetObject(), nullptr);
  const MuzzleType &muzzle = Muzzle(*type);
  ASSERT_TRUE(muzzle._cursor.texture);
  EXPECT_STREQ(muzzle._cursor.texture->GetName().Data(), "c\\dot.paa");
  EXPECT_NE(muzzle.GetOpticsModel(), nullptr);
  // With no model there are no points to read: the direction falls back to straight ahead along Z,
  // the position to zero, and the cartridge index to -1 for "no point".
  EXPECT_EQ(muzzle._model.muzzleDir, Vector3P(0, 0, 1));
  EXPECT_EQ(muzzle._model.muzzlePos, VZero);
  EXPECT_EQ(muzzle._model.cartridgeOutPosIndex, -1);
  EXPECT_FLOAT_EQ(muzzle.GetCursorSize(), 1.5f);
  // The release has to reach the muzzles even though there is no object to drop.
  type->ShapeRelease();
  EXPECT_EQ(muzzle.GetOpticsModel(), nullptr);
}

TEST_F(WeaponModelTest, TheSkeletonDecidesTheAnimationKindAndTheClassAnimationsLoadIntoTheType) {
  Use(R"(class Animated : Default {
           class Animations { class bolt { type = "translationX"; selection = "bolt"; source = "reload"; }; };
         };
         class Plain : Default { model = "w\bare"; };)");
  ParamFile skeletons;
  const std::string text = "class CfgSkeletons { class Gun { skeletonInherit = \"\"; isDiscrete = 0;"
                           " skeletonBones[] = {\"bolt\", \"\"}; }; };";
  ASSERT_EQ(skeletons.ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
  // The reference keeps this instance in use, so the types shown below get the same model, with
  // the skeleton set on it by hand.
  Ref<LODShapeWithShadow> rifle = GShapes().New("w\\rifle.p3d", ShapeBank::LoadNoBankMark);
  // Both the source and the skeleton must be set before the first shape user arrives, because that
  // is when the animation kind is decided and the class animations are loaded.
  rifle->_skeletonSource = new SkeletonSource((skeletons >> "CfgSkeletons").GetPointer(), RStringB("Gun"));
  rifle->_skeleton = new Skeleton(RStringB("Gun"), (skeletons >> "CfgSkeletons").GetPointer());

  Ref<WeaponType> animated = Shown("Animated");
  // A model with a skeleton gets kind 2, while the plain triangle below, without one, gets kind 0
  // and no animations.
  EXPECT_EQ(rifle->_animationType, 2);
  ASSERT_EQ(animated->GetAnimations().Size(), 1);
  EXPECT_STREQ(animated->GetAnimations()[0]->GetName().Data(), "bolt");
  ASSERT_EQ(animated->GetAnimationSources().Size(), 1);
  EXPECT_TRUE(animated->GetAnimationSources()[0]);

  Ref<WeaponType> plain = Shown("Plain");
  EXPECT_EQ(plain->GetModel()->_animationType, 0);
  EXPECT_EQ(plain->GetAnimations().Size(), 0);

  // The animations and their sources live as long as the type has shape users: they were loaded by
  // the first one and go with the last.
  animated->ShapeRelease();
  EXPECT_EQ(animated->GetAnimations().Size(), 0);
  EXPECT_EQ(animated->GetAnimationSources().Size(), 0);
  plain->ShapeRelease();
}

// ---- muzzle points -----------------------------------------------------------------------

TEST_F(WeaponModelTest, MuzzleDirectionFromItsTwoPoints) {
  // The direction runs from the end point to the position: for Normal, (0, 0, 0.8) minus (0, 0,
  // 0.2) is (0, 0, 0.6), normalised to (0, 0, 1). Same and Missing both give a zero difference,
  // which cannot be normalised, so (0, 0, 1) is used and one line is logged. An unknown point name
  // reads as zero.
  Use(R"(class Normal : Default {};
         class Same : Default { muzzleEnd = "muzzle pos"; };
         class OneEmpty : Default { muzzleEnd = ""; };
         class Missing : Default { muzzlePos = "nowhere"; muzzleEnd = "nothing"; };)");
  struct Case {
    const char *name;
    Vector3P pos, dir;
    int badLines;
  } cases[] = {
      {"Normal", Vector3P(0, 0, 0.8f), Vector3P(0, 0, 1), 0},
      {"Same", Vector3P(0, 0, 0.8f), Vector3P(0, 0, 1), 1},
      // The end at zero: the direction is that of the position itself.
      {"OneEmpty", Vector3P(0, 0, 0.8f), Vector3P(0, 0, 1), 0},
      {"Missing", VZero, Vector3P(0, 0, 1), 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder collects over the whole test, so it is emptied for each case to make the
    // expected count stand for that case alone.
    lines.lines.clear();
    Ref<WeaponType> type = Shown(c.name);
    const MuzzleModelData &data = Muzzle(*type)._model;
    // The position is compared with a tolerance, since the loader moved the points by the centre
    // of the box and the weapon moved them back, which may round.
    ExpectNearVector(data.muzzlePos, c.pos, 1e-6f, "position");
    EXPECT_EQ(data.muzzleDir, c.dir);
    EXPECT_EQ(Lines("Bad muzzle direction in"), c.badLines);
    type->ShapeRelease();
  }
  // A second Use() empties the type bank, so Same is loaded and bound anew and logs its line
  // again. The line must name the weapon and both points.
  Use(R"(class Same : Default { muzzleEnd = "muzzle pos"; };)");
  Ref<WeaponType> same = Shown("Same");
  EXPECT_EQ(Lines("Bad muzzle direction in Same:'muzzle pos'-'muzzle pos'"), 1);
  same->ShapeRelease();
}

TEST_F(WeaponModelTest, CameraPointDirectionAndElevation) {
  // As with the muzzle, the direction runs from the direction point to the camera: (0, 0.2, 0.1)
  // minus (0, 0.1, 0) is (0, 0.1, 0.1), normalised to (0, 0.7071, 0.7071). The elevation is the
  // angle above the horizontal, here 45 degrees or 0.7854 radians.
  Use(R"(class Looking : Default { cameraDir = "camera dir"; };
         class OnItself : Default { cameraDir = "camera"; };
         class NoCamera : Default { memoryPointCamera = "none"; };)");
  Ref<WeaponType> looking = Shown("Looking");
  const MuzzleModelData &data = Muzzle(*looking)._model;
  ExpectNearVector(data.cameraPos, Vector3P(0, 0.2f, 0.1f), 1e-6f, "camera");
  ExpectNearVector(data.cameraDir, Vector3P(0, 0.7071068f, 0.7071068f), 1e-6f, "direction");
  EXPECT_NEAR(data.cameraElevation, 0.785398185f, 1e-6f);
  EXPECT_EQ(Lines("Bad camera direction"), 0);

  Ref<WeaponType> onItself = Shown("OnItself");
  EXPECT_EQ(Lines("Bad camera direction in OnItself:'camera'-'camera'"), 1);
  // When the two points coincide the difference is zero, so the line is logged and the muzzle
  // direction takes its place.
  EXPECT_EQ(Muzzle(*onItself)._model.cameraDir, Muzzle(*onItself)._model.muzzleDir);

  // The weapon undid the model's centring: the fallback subtracts nothing.
  Ref<WeaponType> noCamera = Shown("NoCamera");
  EXPECT_EQ(noCamera->GetModel()->BoundingCenter(), VZero);
  EXPECT_EQ(Muzzle(*noCamera)._model.cameraPos, Vector3P(0.193f, 0.166f, 0));
  EXPECT_EQ(Muzzle(*noCamera)._model.cameraDir, Vector3P(0, 0, 1)) << "the muzzle direction";
  // The fallback direction (0, 0, 1) has no upward part, so the angle is exactly 0.
  EXPECT_EQ(Muzzle(*noCamera)._model.cameraElevation, 0.0f);
  // The three types share the one rifle model and are all in use up to here, so each gives back
  // its own user.
  for (WeaponType *type : {looking.GetRef(), onItself.GetRef(), noCamera.GetRef()}) type->ShapeRelease();
}

TEST_F(WeaponModelTest, CartridgePointsAndTheirIndices) {
  Use(R"(class Ejecting : Default {};
         class Closed : Default { cartridgePos = "none"; cartridgeVel = ""; };)");
  Ref<WeaponType> ejecting = Shown("Ejecting");
  const MuzzleModelData &data = Muzzle(*ejecting)._model;
  ExpectNearVector(data.cartridgePos, Vector3P(0.1f, 0, 0), 1e-6f, "position");
  // The difference of the two points is (0, 0.02, 0), but the stored value has length 1: the
  // points give a direction, and their distance does not count.
  ExpectNearVector(data.cartridgeVel, Vector3P(0, 1, 0), 1e-6f, "velocity");
  LODShapeWithShadow *model = ejecting->GetModel();
  const int memory = model->FindMemoryLevel();
  // The indices count within the memory level, so they have to be looked up with that level's
  // number.
  EXPECT_EQ(data.cartridgeOutPosIndex, model->PointIndex(memory, "case pos"));
  EXPECT_EQ(data.cartridgeOutEndIndex, model->PointIndex(memory, "case vel"));
  // Two missing points would also compare equal above, both as -1. This line makes sure the point
  // was really found.
  EXPECT_GE(data.cartridgeOutPosIndex, 0);

  Ref<WeaponType> closed = Shown("Closed");
  // An unknown name and an empty one end the same way, with -1 for the point.
  EXPECT_EQ(Muzzle(*closed)._model.cartridgeOutPosIndex, -1);
  EXPECT_EQ(Muzzle(*closed)._model.cartridgeOutEndIndex, -1);
  ejecting->ShapeRelease();
  closed->ShapeRelease();
}

TEST_F(WeaponModelTest, OpticsModels) {
  // The dash and the empty name both leave the muzzle without an optics model but are told apart
  // by _opticsGiven: the dash counts as given, the empty name does not.
  Use(R"(class Dash : Default { modelOptics = "-"; };
         class Empty : Default {};
         class Scoped : Default { modelOptics = "o\scope"; };)");
  struct Case {
    const char *name;
    bool given, model;
  } cases[] = {{"Dash", true, false}, {"Empty", false, false}, {"Scoped", true, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<WeaponType> type = Shown(c.name);
    const MuzzleType &muzzle = Muzzle(*type);
    EXPECT_EQ(muzzle._opticsGiven, c.given);
    EXPECT_EQ(muzzle.GetOpticsModel() != nullptr, c.model);
    type->ShapeRelease();
  }
  Ref<WeaponType> scoped = Shown("Scoped");
  LODShapeWithShadow *optics = Muzzle(*scoped).GetOpticsModel();
  ASSERT_NE(optics, nullptr);
  // The optics model is kept in the bank under the LoadReversed flag, unlike the weapon model, so
  // the lookup must ask with the same flag to find it.
  EXPECT_EQ(optics, GShapes().Find(RStringB("o\\scope.p3d"), ShapeBank::LoadReversed, false));
  // The muzzle itself, not the weapon type, listens to the loading of the optics model.
  EXPECT_TRUE(optics->HasLoadHandler(&Muzzle(*scoped)));
  // The mask is the single bit 0x800000. Comparing the masked value with the mask checks this bit
  // and ignores the others.
  EXPECT_EQ(optics->GetSpecial() & 8388608u, 8388608u);
  // The fire animation of the optics was set up once for level 0, where the triangle has the
  // selection "flash".
  EXPECT_EQ(Muzzle(*scoped)._opticsFireAnimation.GetInitCount(0), 1);
  // Holds the model beyond the release, so it can be asked whether the muzzle has stopped
  // listening.
  Ref<LODShapeWithShadow> held = optics;
  scoped->ShapeRelease();
  EXPECT_FALSE(held->HasLoadHandler(&Muzzle(*scoped)));
  EXPECT_EQ(Muzzle(*scoped).GetOpticsModel(), nullptr);
}

TEST_F(WeaponModelTest, ReleasingClearsTheCursorsAndBindingAgainGivesTheSameValues) {
  Use(R"(class Full : Default { cursor = "Cross"; cursorAim = "c\aim"; cameraDir = "camera dir";
                                modelOptics = "o\scope"; };)");
  Ref<WeaponType> type = Shown("Full");
  MuzzleType &muzzle = Muzzle(*type);
  // A copy, not a reference, because binding again writes into the same member, and the values
  // could not be compared with themselves.
  const MuzzleModelData first = muzzle._model;
  ASSERT_EQ(muzzle._cursor.sections.Size(), 2);
  type->ShapeRelease();
  EXPECT_FALSE(muzzle._cursor.texture);
  EXPECT_FALSE(muzzle._cursorAim.texture);
  EXPECT_EQ(muzzle._cursor.sections.Size(), 0);
  EXPECT_EQ(muzzle.GetOpticsModel(), nullptr);

  // The user count goes from 0 to 1 a second time, so the whole binding runs again on the same
  // type object.
  type->ShapeAddRef();
  const MuzzleModelData &again = muzzle._model;
  EXPECT_EQ(again.muzzlePos, first.muzzlePos);
  EXPECT_EQ(again.muzzleDir, first.muzzleDir);
  EXPECT_EQ(again.cameraPos, first.cameraPos);
  EXPECT_EQ(again.cameraDir, first.cameraDir);
  EXPECT_EQ(again.cartridgeVel, first.cartridgeVel);
  EXPECT_EQ(again.cartridgeOutPosIndex, first.cartridgeOutPosIndex);
  // Still two sections: binding again must not append to what an earlier binding left.
  EXPECT_EQ(muzzle._cursor.sections.Size(), 2);
  EXPECT_NE(muzzle.GetOpticsModel(), nullptr);
  type->ShapeRelease();
}

// ---- cursors -----------------------------------------------------------------------------

TEST_F(WeaponModelTest, CursorsFromClassesOrTextureNames) {
  WeaponCursor dot;
  // The fade and the section are set beforehand to show that loading overwrites them: a cursor
  // given by a texture name ends with fade 1 and no sections.
  dot.fade = 0.3f;
  dot.sections.Add(WeaponCursorSection());
  // No cursor class has this name, so it is taken as a texture name and gets the extension .paa.
  LoadWeaponCursor(dot, "c\\dot");
  ASSERT_TRUE(dot.texture);
  EXPECT_STREQ(dot.texture->GetName().Data(), "c\\dot.paa");
  EXPECT_EQ(dot.fade, 1.0f);
  EXPECT_EQ(dot.sections.Size(), 0);

  WeaponCursor cross;
  LoadWeaponCursor(cross, "Cross");
  ASSERT_TRUE(cross.texture);
  EXPECT_STREQ(cross.texture->GetName().Data(), "c\\x.paa");
  EXPECT_EQ(cross.fade, 0.5f);
  // The config lists red, green, blue, alpha, while the packed value starts with alpha: {1, 0, 0,
  // 1} becomes FF for alpha, FF for red and 00 for the other two.
  EXPECT_EQ(cross.color, PackedColor(0xFFFF0000u));
  EXPECT_FALSE(cross.shadowEnabled);
  ASSERT_EQ(cross.sections.Size(), 2);
  const WeaponCursorSection &s1 = cross.sections[0], &s2 = cross.sections[1];
  // Comparing all six numbers as one list also catches swapped fields, since the two sections
  // differ in each of them.
  EXPECT_EQ(std::vector<float>({s1.uMin, s1.vMin, s1.uMax, s1.vMax, s1.xOffset, s1.yOffset}),
            std::vector<float>({0, 0, 0.5f, 0.5f, 1, 2}));
  EXPECT_EQ(std::vector<float>({s2.uMin, s2.vMin, s2.uMax, s2.vMax, s2.xOffset, s2.yOffset}),
            std::vector<float>({0.5f, 0.25f, 1, 0.75f, -1, -2}));

  WeaponCursor bare;
  LoadWeaponCursor(bare, "Bare");
  // Bare sets neither key, so the defaults show: opaque white, and a shadow.
  EXPECT_EQ(bare.color, PackedColor(0xFFFFFFFFu));
  EXPECT_TRUE(bare.shadowEnabled);
  EXPECT_EQ(bare.fade, 0.25f);

  // "Sections" as a value holds no sections.
  WeaponCursor valued;
  // Put in beforehand, so an empty list afterwards shows that loading cleared it.
  valued.sections.Add(WeaponCursorSection());
  LoadWeaponCursor(valued, "Valued");
  EXPECT_EQ(valued.sections.Size(), 0);
  ASSERT_TRUE(valued.texture);
  EXPECT_STREQ(valued.texture->GetName().Data(), "c\\v.paa");
}

TEST_F(WeaponModelTest, ALaserMuzzleLoadsItsCursorWhileOn) {
  // The muzzle keeps two aim cursors, and the flag given to GetCursorAim() picks one: true gives
  // the one named by cursorAimOn, false the ordinary one.
  Use(R"(class Designator : Default { laser = 1; cursorAim = "c\off"; cursorAimOn = "Cross"; };)");
  Ref<WeaponType> type = Shown("Designator");
  const MuzzleType &muzzle = Muzzle(*type);
  const WeaponCursor &on = muzzle.GetCursorAim(true);
  ASSERT_TRUE(on.texture);
  EXPECT_STREQ(on.texture->GetName().Data(), "c\\x.paa");
  EXPECT_EQ(on.sections.Size(), 2);
  ASSERT_TRUE(muzzle.GetCursorAim(false).texture);
  EXPECT_STREQ(muzzle.GetCursorAim(false).texture->GetName().Data(), "c\\off.paa");
  type->ShapeRelease();
  // The cursor for the switched-on state has to be released with the others.
  EXPECT_FALSE(muzzle.GetCursorAim(true).texture);
}

// ---- animation sources -------------------------------------------------------------------

TEST_F(WeaponModelTest, AnimationSourcesReadTheMagazineSlotOfTheObject) {
  Use(R"(class Animated : Default {};)");
  Ref<WeaponType> type = Shown("Animated");
  ASSERT_NE(type->GetObject(), nullptr);
  lines.lines.clear();
  Ref<MagazineType> ten = MagazineTypes().New("Ten");
  // This type was never loaded from a config class. Its row expects a finite 0 from "revolving",
  // which divides by the magazine's count.
  Ref<MagazineType> zero = new MagazineType(RString("Zero"));
  // "revolving" is the rounds plus the reload, divided by the count: (3 + 0.5) / 10 = 0.35. The
  // reload is clamped to 0..1, so a reload of 2 gives (3 + 1) / 10 = 0.4. "reloadmagazine" is the
  // time divided by the total: 3 / 2 is clamped to 1, 1 / 4 gives 0.25, and a total of 0 gives 0.
  // "isempty" needs a magazine that holds no rounds; a slot without a magazine gives 0. The names
  // match in any letter case.
  struct Case {
    const char *source;
    bool magazine;
    MagazineType *type;
    float reload;
    int rounds;
    float reloadMagazine, total;
    float value;
  } cases[] = {
      {"revolving", true, ten, 0.5f, 3, 0, 0, 0.35f},
      {"REVOLVING", true, ten, 2, 3, 0, 0, 0.4f},
      {"reload", true, ten, -1, 3, 0, 0, 0},
      {"reload", true, ten, 0.25f, 3, 0, 0, 0.25f},
      {"reloadmagazine", true, ten, 0, 3, 3, 2, 1},
      {"reloadmagazine", true, ten, 0, 3, 1, 4, 0.25f},
      {"reloadmagazine", true, ten, 0, 3, 1, 0, 0},
      {"isempty", true, ten, 0, 0, 0, 0, 1},
      {"isempty", true, ten, 0, 2, 0, 0, 0},
      {"isempty", false, ten, 0, 0, 0, 0, 0},
      {"revolving", false, ten, 0.5f, 3, 0, 0, 0},
      {"revolving", true, zero, 0.5f, 3, 0, 0, 0},
      {"revolving", true, nullptr, 0.5f, 3, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + std::to_string(c.rounds));
    // The slot lives for one pass of the loop, and the object is given its address, so
    // ClearWeaponContext() has to run before the pass ends.
    MagazineSlot slot;
    if (c.magazine) {
      slot._magazine = new Magazine(c.type);
      slot._magazine->SetAmmo(c.rounds);
      slot._magazine->_reload = c.reload;
      slot._magazine->_reloadMagazine = c.reloadMagazine;
      slot._magazine->_reloadMagazineTotal = c.total;
    }
    // The null and the -1 stand for no fire animation and no phase, as the sources read the slot
    // alone.
    type->GetObject()->SetWeaponContext(type, &slot, nullptr, -1);
    Ref<AnimationSource> source = type->CreateAnimationSource(nullptr, c.source);
    ASSERT_TRUE(source);
    const float value = source->GetPhase(type->GetObject());
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_FLOAT_EQ(value, c.value);
    EXPECT_EQ(source->GetPhase(nullptr), 0.0f) << "no weapon object, no slot";
    type->GetObject()->ClearWeaponContext();
  }
  EXPECT_EQ(Lines("unknown animation source"), 0);

  // A general source name, not one of the weapon's own, must still be recognised and keep its
  // name.
  Ref<AnimationSource> hour = type->CreateAnimationSource(nullptr, "clockHour");
  ASSERT_TRUE(hour);
  EXPECT_STREQ(hour->GetName().Data(), "clockHour");
  EXPECT_NE(dynamic_cast<AnimationSourceClockHour *>(hour.GetRef()), nullptr);

  // The unknown source needs a real animation type, because the logged line starts with the name
  // of the animation.
  ParamFile animations;
  const std::string text = "class Animations { class spin { type = \"hide\"; selection = \"s\"; }; };";
  ASSERT_EQ(animations.ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
  Ref<AnimationType> spin = CreateAnimationType(*(animations >> "Animations" >> "spin"), nullptr);
  ASSERT_TRUE(spin);
  Ref<AnimationSource> unknown = type->CreateAnimationSource(spin, "nosuch");
  ASSERT_TRUE(unknown);
  // An unknown name still yields a source, one driven by time, so the caller gets something usable
  // along with the logged line.
  EXPECT_NE(dynamic_cast<AnimationSourceTime *>(unknown.GetRef()), nullptr);
  EXPECT_EQ(Lines("spin - unknown animation source nosuch"), 1);
  type->ShapeRelease();
}

// ---- the weapon object -------------------------------------------------------------------

// A frame group of three textures on the one section of a hand-made level
// covered by the selection "flash".
struct WeaponFireRig {
  explicit WeaponFireRig(AbstractTextBank *bank) : group(new AnimatedTexture(bank)), context(storage) {
    for (int i = 0; i < 3; ++i) {
      frames.push_back(bank->Load(("w\\flash." + std::to_string(i) + ".paa").c_str()));
      group->Add(frames.back().GetRef());
    }
    model = new LODShapeWithShadow;
    model->SetName(RString("w\\fire.p3d"));
    Ref<Shape> level = new Shape;
    // An EXPECT and not an ASSERT, because an ASSERT returns from the function and cannot be used
    // in a constructor.
    EXPECT_TRUE(level->Resize(3));
    level->AddFaceOnly(Poly{0, 1, 2});
    SectionProperties p;
    p.SetTexture(frames[0]);
    level->AddSection(ShapeSection(p, 0, 8));
    NamedSelection sel{RString("flash")};
    const int sections[] = {0};
    // The selection lists section 0, the level's one section, which is the one whose texture and
    // hidden flag the fire animation changes.
    sel.Sections().Init(sections, 1);
    level->AddNamedSel(sel);
    model->AddShape(level, 1);
    fire.SetSelection("flash", "");
    // The level must be complete and added to the model before this call, and the selection name
    // set, because here the animation looks up its sections in level 0.
    fire.InitLevel(model, 0);
  }
  ~WeaponFireRig() {
    // The textures come from the bank and may outlive the rig, so they are detached from the group
    // before the members are destroyed.
    for (auto &f : frames) f->SetAnimation(nullptr);
  }
  Ref<AnimatedTexture> group;
  std::vector<Ref<Texture>> frames;
  Ref<LODShapeWithShadow> model;
  AnimationAnimatedTexture fire;
  AnimationContextStorage storage;
  AnimationContext context;
};

TEST_F(WeaponModelTest, TheObjectShowsTheFireTexturesOfItsPhase) {
  WeaponFireRig rig(scope.Bank());
  Ref<WeaponObject> object = new WeaponObject(rig.model, new EntityPlainType(rig.model.GetRef()), CreateObjectId());
  EXPECT_EQ(object->IsAnimated(0), 2);
  // Even at this huge distance value the object must not be drawn as an instance, since its
  // sections depend on its own state.
  EXPECT_FALSE(object->CanBeInstanced(0, 1e6f, DefaultDrawParameters));
  EXPECT_EQ(object->GetFireAnimPhase(), -1);

  MagazineSlot slot;
  // A phase of -1 means no shot is shown, so the section with the flash is hidden. The weapon type
  // may be null here: the fire textures need just the animation and the phase.
  object->SetWeaponContext(nullptr, &slot, &rig.fire, -1);
  object->Animate(rig.context, 0, true, nullptr, 1);
  ASSERT_EQ(rig.context.NSections(), 1);
  EXPECT_NE(rig.context.Section(0).Special() & SectionFlags::IsHidden, 0u);

  // The same context is used again, so this also shows that the hidden flag is taken off. Phase 2
  // selects the third of the frames, counted from 0.
  object->SetWeaponContext(nullptr, &slot, &rig.fire, 2);
  object->Animate(rig.context, 0, true, nullptr, 1);
  EXPECT_EQ(rig.context.Section(0).Special() & SectionFlags::IsHidden, 0u);
  EXPECT_EQ(rig.context.Section(0).GetTexture(), rig.frames[2].GetRef());

  // Everything that was set goes back to the state of a new object, including the phase of -1.
  object->ClearWeaponContext();
  EXPECT_EQ(object->GetWeaponType(), nullptr);
  EXPECT_EQ(object->GetAnimContext(), nullptr);
  EXPECT_EQ(object->GetFireAnimation(), nullptr);
  EXPECT_EQ(object->GetFireAnimPhase(), -1);
  EXPECT_EQ(WeaponObject::ContextOf(object), nullptr);
  SkinMatrices matrices;
  EXPECT_FALSE(object->PrepareBoneMatrices(matrices, rig.model, 0)) << "no weapon, no context";
}

// The rifle's visual level skinned on the one bone "bolt" of the skeleton.
class WeaponBonesTest : public WeaponModelTest {
protected:
  // Call this after Use() and before Shown(): the first shape user reads the skeleton and the
  // model's own animations, so both have to be in place by then.
  void Rig(bool ownHolder) {
    const std::string text = "class CfgSkeletons { class Gun { skeletonInherit = \"\"; isDiscrete = 0;"
                             " skeletonBones[] = {\"bolt\", \"\"}; }; };"
                             "class Animations { class bolt { type = \"translationX\"; selection = \"bolt\";"
                             " source = \"reload\"; minValue = 0; maxValue = 1; }; };";
    ASSERT_EQ(config.ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
    rifle = GShapes().New("w\\rifle.p3d", ShapeBank::LoadNoBankMark);
    skeleton = new Skeleton(RStringB("Gun"), (config >> "CfgSkeletons").GetPointer());
    rifle->_skeletonSource = new SkeletonSource((config >> "CfgSkeletons").GetPointer(), RStringB("Gun"));
    rifle->_skeleton = skeleton;
    Shape *level = rifle->LevelShape(0);
    ASSERT_NE(level, nullptr);
    NamedSelection bolt{RString("bolt")};
    const short vertices[] = {0, 1, 2};
    bolt.Vertices().Set(vertices, nullptr, 3);
    level->AddNamedSel(bolt);
    // Every bone a level uses must be listed before its sub-skeleton is built. The map from
    // skeleton to sub-skeleton is then filled by hand: bone 0 goes to place 0, so one matrix
    // results.
    level->UsedBones().Add(skeleton->FindBoneExact(RStringB("bolt")));
    level->BuildSubSkeleton(skeleton);
    level->SkeletonToSubSkeleton().Resize(1);
    level->SkeletonToSubSkeleton()[0].Add(0);
    // A skinned model's own holder binds as the model's kind says.
    rifle->_animationType = 2;
    // With a holder of its own the model moves "bolt" along X. Without it, the animations of the
    // weapon class are loaded into the type instead.
    if (ownHolder) rifle->SetAnimations(*(config >> "Animations"));
  }
  // The bone matrices of the weapon object on a slot at that reload.
  SkinMatrices Matrices(WeaponType &type, float reload) {
    // The slot is local, so the object's context is cleared before returning. The matrices are
    // returned by value and do not depend on it.
    MagazineSlot slot;
    slot._magazine = new Magazine(MagazineTypes().New("Ten"));
    slot._magazine->_reload = reload;
    WeaponObject *object = type.GetObject();
    object->SetWeaponContext(&type, &slot, nullptr, -1);
    SkinMatrices matrices;
    // An ASSERT cannot be used in a function that returns a value, so a failure is recorded and
    // the matrices are returned as they are.
    EXPECT_TRUE(object->PrepareBoneMatrices(matrices, rifle, 0));
    object->ClearWeaponContext();
    return matrices;
  }
  ParamFile config;
  Ref<LODShapeWithShadow> rifle;
  Ref<Skeleton> skeleton;
};

TEST_F(WeaponBonesTest, TheReloadDrivesTheBoneThroughTheTypesHolder) {
  Use(R"(class Animated : Default {
           class Animations { class bolt { type = "translationX"; selection = "bolt"; source = "reload";
                                           minValue = 0; maxValue = 1; }; };
         };)");
  Rig(false);
  Ref<WeaponType> type = Shown("Animated");
  ASSERT_EQ(type->GetAnimations().Size(), 1);
  // A reload of 0.5 is the phase 0.5, and between minValue 0 and maxValue 1 it moves the bone 0.5
  // along X.
  SkinMatrices matrices = Matrices(*type, 0.5f);
  ASSERT_EQ(matrices.Size(), 1);
  ExpectNearVector(matrices[0].Position(), Vector3P(0.5f, 0, 0), 1e-6f, "half way");
  matrices = Matrices(*type, 0);
  ExpectNearVector(matrices[0].Position(), VZero, 1e-6f, "at rest");
  type->ShapeRelease();
}

TEST_F(WeaponBonesTest, TheModelsOwnHolderComesFirst) {
  // The class animation moves the same bone along Y on purpose: a shift of 0.5 in X and 0 in Y can
  // then come from the model's animation alone, whose source also reads the reload from the slot.
  Use(R"(class Animated : Default {
           class Animations { class other { type = "translationY"; selection = "bolt"; source = "reload"; }; };
         };)");
  Rig(true);
  Ref<WeaponType> type = Shown("Animated");
  EXPECT_EQ(type->GetAnimations().Size(), 0) << "the class's animations are not loaded";
  SkinMatrices matrices = Matrices(*type, 0.5f);
  ASSERT_EQ(matrices.Size(), 1);
  ExpectNearVector(matrices[0].Position(), Vector3P(0.5f, 0, 0), 1e-6f, "the model's animation");
  type->ShapeRelease();
}

} // namespace
