// Weapon, muzzle and mode types: what the bank loads of a "CfgWeapons"
// class, the muzzles and modes it names (also through members that are no
// classes), the error-capture scope of a load, sound lengths, the slopes of
// the hit probability, archive references and magazine slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/World/recordingSound.hpp"
#include "tests/lib/archiveText.hpp"

namespace {

// The frame's lines; errors also count in the innermost capture scope, as
// the program's frame counts them.
class CapturingLines : public banktest::FrameLines {
public:
  // The base class records the formatted line first. GErrorCapture is null while no capture scope
  // is open, and the error then leaves just its line.
  void ErrorMessage(const char *format, va_list args) override {
    banktest::FrameLines::ErrorMessage(format, args);
    if (GErrorCapture) GErrorCapture->Add(new ErrorInfo());
  }
  // The level is dropped, so an error of any level is recorded and counted exactly like a plain
  // one.
  void ErrorMessageLevel(int32_t, const char *format, va_list args) override { ErrorMessage(format, args); }
};

// Every key a weapon whose one muzzle and one mode are its own class reads.
const char *const WeaponDefaultKeys = R"(
    scope = 2; displayName = "Rifle"; nameSound = "rifle"; type = 1; picture = ""; class Library { libTextDesc = ""; };
    model = ""; simulation = "Weapon"; fireLightDuration = 0.05; fireLightIntensity = 0.2; muzzles[] = {"this"};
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
)";

// Not parseable as it stands: Use swaps DEFAULT_KEYS; and MORE_WEAPONS; for real text first. The
// keys land in Default, so a test's weapon that inherits Default needs to state just what differs
// from it.
const char *const WeaponConfig = R"(
class CfgOpticsEffect { class E1 { type = "blur"; priority = 1; params[] = {0.5}; }; };
class CfgMagazines { class M1 {}; class M2 {}; class M3 {}; };
class CfgWeapons {
  class Default { DEFAULT_KEYS; };
  class W1 : Default {};
  MORE_WEAPONS;
};
)";

class WeaponTypeTest : public ::testing::Test {
protected:
  // Runs once for the suite. A table hook that is already set stays, since it is shared by the
  // whole test program.
  static void SetUpTestSuite() {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    RegisterSimpleExpressions();
  }
  void SetUp() override { Use(""); }
  void TearDown() override {
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    Pars().Clear();
    FlushModelCaches();
  }
  // Starts over with a new config. The banks are emptied before Pars because loaded types and
  // muzzles refer to classes in it, and because New would otherwise answer with a type of the
  // previous config. A failed parse ends Use early but not the calling test's own code.
  void Use(const std::string &weapons) {
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    Pars().Clear();
    std::string text = WeaponConfig;
    // Replaces the first occurrence alone. The marker has to be present: for a missing one find
    // gives npos, and std::string::replace throws out_of_range.
    const auto replace = [&text](const std::string &marker, const std::string &with) {
      text.replace(text.find(marker), marker.size(), with);
    };
    replace("DEFAULT_KEYS;", WeaponDefaultKeys);
    replace("MORE_WEAPONS;", weapons);
    // The name given here heads the context paths in reported lines, which is why tests look for
    // "config.cpp/CfgWeapons/...".
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
    lines.lines.clear();
  }
  // Counts lines that contain the text anywhere; a line with two matches adds 1.
  int Lines(const std::string &text) const {
    int n = 0;
    for (const std::string &line : lines.lines) n += line.find(text) != std::string::npos;
    return n;
  }
  banktest::DummyEngineScope scope;
  CapturingLines lines;
};

TEST_F(WeaponTypeTest, TheBankLoadsEachNameOnceWithTheOptionalDefaults) {
  Ref<WeaponType> w1 = WeaponTypes().New("W1");
  // Names are matched without regard to case, so "w1" finds the loaded type and the bank's size
  // stays 1.
  EXPECT_EQ(WeaponTypes().New("w1").GetRef(), w1.GetRef());
  EXPECT_EQ(WeaponTypes().Size(), 1);
  // No error line means that WeaponDefaultKeys covers each key the load insists on. The dexterity,
  // value and turret answers below have no key there and so show built-in defaults.
  EXPECT_EQ(Lines("Error loading WeaponType"), 0) << testing::PrintToString(lines.lines);
  EXPECT_FALSE(w1->ShotFromTurret());
  EXPECT_TRUE(w1->CanDrop());
  EXPECT_EQ(w1->GetDexterity(), 1.0f);
  EXPECT_EQ(w1->GetValue(), 1.0f);
  EXPECT_EQ(w1->GetUIPicture(), nullptr);
  // "picture" is empty in Default, and the picture name is then the class name.
  EXPECT_STREQ(w1->GetPictureName().Data(), "W1");
  EXPECT_EQ(w1->GetSimulation(), WSWeapon);
  EXPECT_EQ(WeaponTypes().New("").GetRef(), nullptr);
}

TEST_F(WeaponTypeTest, TheInterfacePictureLoadsAsATextureOfItsNormalisedName) {
  landtest::RecordingTextureEngine engine;
  Engine *previous = GEngine;
  // Set before any weapon loads, because the picture's texture is created in the bank of the
  // current engine during the load.
  GEngine = &engine;
  Use(R"(class Pictured : Default { uiPicture = "ui\w1"; }; class Blank : Default { uiPicture = ""; };)");
  // Blank goes first, so that the bank's size of 0 shows that an empty picture name asks for no
  // texture.
  EXPECT_EQ(WeaponTypes().New("Blank")->GetUIPicture(), nullptr);
  EXPECT_EQ(engine.bank.textures.size(), 0u);
  Ref<WeaponType> pictured = WeaponTypes().New("Pictured");
  ASSERT_EQ(engine.bank.textures.size(), 1u);
  EXPECT_EQ(engine.bank.textures.begin()->first, "ui\\w1.paa");
  EXPECT_EQ(pictured->GetUIPicture(), engine.bank.Find("ui\\w1.paa"));
  // The type holds a texture of the local engine. Both the reference here and the bank's have to
  // go before that engine is destroyed at the end of the test; the clearing in TearDown would come
  // too late.
  pictured.Free();
  WeaponTypes().Clear();
  GEngine = previous;
}

TEST_F(WeaponTypeTest, SimulationNamesAndScope) {
  Use(R"(class Bino : Default { simulation = "binocular"; scope = 0; };
         class Goggles : Default { simulation = "NVGoggles"; };
         class Map : Default { simulation = "ITEMMAP"; };
         class Laser : Default { simulation = "Laser"; };)");
  EXPECT_EQ(WeaponTypes().New("Bino")->GetSimulation(), WSBinocular);
  // A scope of 0 gives a warning and no more: the weapon loaded all the same, as the line before
  // shows.
  EXPECT_EQ(lines.Count("warning: Error: creating weapon Bino with scope=private"), 1)
      << testing::PrintToString(lines.lines);
  EXPECT_EQ(WeaponTypes().New("Goggles")->GetSimulation(), WSNVGoggles);
  EXPECT_EQ(WeaponTypes().New("Map")->GetSimulation(), WSItemMap);
  // An unknown simulation name gives the lowest int. It is written as a subtraction because
  // 2147483648 does not fit an int literal.
  EXPECT_EQ(int(WeaponTypes().New("Laser")->GetSimulation()), -2147483647 - 1);
}

TEST_F(WeaponTypeTest, MuzzlesComeFromTheClassOrItsMembers) {
  Use(R"(class Upper : Default { muzzles[] = {"THIS"}; };
         class Two : Default { muzzles[] = {"this", "GL"}; class GL : Default { displayName = "Launcher"; laser = 1; }; };
         class Nope : Default { muzzles[] = {"Nope"}; };
         class Valued : Default { muzzles[] = {"GL"}; GL = 5; };)");
  Ref<WeaponType> upper = WeaponTypes().New("Upper");
  ASSERT_EQ(upper->GetMuzzles().Size(), 1);
  // "THIS" counts as "this": the muzzle reads the weapon's own class, shown by the identical class
  // pointer.
  EXPECT_EQ(upper->GetMuzzles()[0]->_parClass.GetPointer(), upper->GetParClass().GetPointer());
  EXPECT_EQ(dynamic_cast<MuzzleTypeLaser *>(upper->GetMuzzles()[0].GetRef()), nullptr);

  Ref<WeaponType> two = WeaponTypes().New("Two");
  ASSERT_EQ(two->GetMuzzles().Size(), 2);
  EXPECT_STREQ(two->GetMuzzles()[1]->_displayName.Data(), "Launcher");
  // A class with "laser" set makes the derived muzzle type; Upper, without the key, got the plain
  // one.
  EXPECT_NE(dynamic_cast<MuzzleTypeLaser *>(two->GetMuzzles()[1].GetRef()), nullptr);

  // A missing name and a member that is a value both load the muzzle from
  // the error entry, after one "No entry" line.
  for (const char *name : {"Nope", "Valued"}) {
    SCOPED_TRACE(name);
    lines.lines.clear();
    Ref<WeaponType> weapon = WeaponTypes().New(name);
    ASSERT_EQ(weapon->GetMuzzles().Size(), 1);
    const MuzzleType &muzzle = *weapon->GetMuzzles()[0];
    EXPECT_TRUE(muzzle._parClass->IsError());
    EXPECT_TRUE(muzzle._displayName.IsEmpty());
    EXPECT_EQ(muzzle._modes.Size(), 0);
    // Nope names itself as the missing muzzle and Valued names GL, so the paths end in
    // "CfgWeapons/Nope.Nope'." and "CfgWeapons/Valued.GL'.".
    const std::string member = std::string("CfgWeapons/") + name + "." + (name[0] == 'N' ? "Nope" : "GL") + "'.";
    EXPECT_EQ(Lines("No entry 'config.cpp/" + member), 1) << testing::PrintToString(lines.lines);
    EXPECT_EQ(Lines("Error loading WeaponType config.cpp/CfgWeapons/" + std::string(name)), 1);
  }
}

TEST_F(WeaponTypeTest, ErrorsOfALoadStayInItsOwnScope) {
  // Bare has no keys and no base class, so loading the muzzle reports errors for what it cannot
  // find.
  Use(R"(class Broken : Default { muzzles[] = {"Bare"}; class Bare {}; };)");
  ErrorCapture outer;
  Ref<WeaponType> broken = WeaponTypes().New("Broken");
  EXPECT_EQ(lines.Count("log: Error loading WeaponType config.cpp/CfgWeapons/Broken/"), 1)
      << testing::PrintToString(lines.lines);
  // The load opens a scope of its own, which is the innermost while the errors arrive. The outer
  // scope, open before the load, therefore sees none of them.
  EXPECT_TRUE(outer.IsEmpty());
  lines.lines.clear();
  (void)WeaponTypes().New("W1");
  // A sound weapon loaded after a broken one logs nothing, so the errors of one load do not carry
  // over to the next.
  EXPECT_EQ(Lines("Error loading WeaponType"), 0);
}

TEST_F(WeaponTypeTest, MuzzleValuesMagazinesModesAndEffects) {
  Use(R"(class Mags : Default { primary = 1; magazines[] = {"M1", "M2"}; modes[] = {"this", "FullAuto"};
           class FullAuto : Default { burst = 3; recoilProne = "proneRecoil"; };
           opticsPPEffects[] = {"E1", "Missing"}; forceOptics = 256; };
         class Named : Default { opticsPPEffects = "E1"; };
         class Zero : Default { primary = 0; };)");
  // A reference into the bank's type: the Ref returned by New ends with this statement, and the
  // bank keeps the weapon and its muzzles until it is cleared.
  const MuzzleType &plain = *WeaponTypes().New("W1")->GetMuzzles()[0];
  const MuzzleType &muzzle = *WeaponTypes().New("Mags")->GetMuzzles()[0];
  // "primary" 0 always shows the switch action.
  EXPECT_TRUE(WeaponTypes().New("Zero")->GetMuzzles()[0]->_showSwitchAction);
  EXPECT_FALSE(muzzle._showSwitchAction);
  ASSERT_EQ(muzzle._magazines.Size(), 2);
  EXPECT_EQ(muzzle._magazines[0].GetRef(), MagazineTypes().New("M1").GetRef());
  // The typical magazine is the first of the list, and a muzzle with an empty list has none.
  EXPECT_EQ(muzzle._typicalMagazine.GetRef(), muzzle._magazines[0].GetRef());
  EXPECT_TRUE(muzzle.CanUse(MagazineTypes().New("M1")));
  EXPECT_FALSE(muzzle.CanUse(MagazineTypes().New("M3")));
  EXPECT_FALSE(muzzle.CanUse(nullptr));
  EXPECT_EQ(plain._typicalMagazine.GetRef(), nullptr);
  ASSERT_EQ(muzzle._modes.Size(), 2);
  EXPECT_EQ(muzzle._modes[0]->_burst, 1);
  EXPECT_EQ(muzzle._modes[1]->_burst, 3);
  // "this" has an empty recoilProne and falls back to its "recoil" value; FullAuto states its own.
  EXPECT_STREQ(muzzle._modes[0]->_recoilProneName.Data(), "rifleRecoil");
  EXPECT_STREQ(muzzle._modes[1]->_recoilProneName.Data(), "proneRecoil");
  ASSERT_EQ(muzzle._opticsEffects.Size(), 2);
  EXPECT_STREQ(muzzle._opticsEffects[0].type.Data(), "blur");
  // An effect name without a class keeps its place in the list with an empty type, so later
  // effects would not shift.
  EXPECT_TRUE(muzzle._opticsEffects[1].type.IsEmpty());
  EXPECT_EQ(muzzle._forceOptics, 0) << "one byte";
  // A plain string where an array is expected gives no effects.
  EXPECT_EQ(WeaponTypes().New("Named")->GetMuzzles()[0]->_opticsEffects.Size(), 0);
  // The model data of a loaded muzzle holds its defaults.
  EXPECT_EQ(muzzle._model.cameraDir, Vector3P(0, 0, 1));
  EXPECT_EQ(muzzle._model.muzzleDir, Vector3P(0, 0, 1));
  EXPECT_EQ(muzzle._model.cartridgeOutPosIndex, -1);
  EXPECT_EQ(muzzle._model.cartridgeOutEndIndex, -1);
  EXPECT_EQ(muzzle._cursor.fade, 1.0f);
  EXPECT_TRUE(muzzle._cursor.shadowEnabled);
  // The range of a weapon is the farthest of its modes.
  EXPECT_EQ(WeaponTypes().New("Mags")->GetMaxRange(), 400.0f);
}

TEST_F(WeaponTypeTest, LaserMuzzlesShowTheirOwnCursorWhileOn) {
  Use(R"(class Designator : Default { laser = 1; };)");
  const MuzzleType &plain = *WeaponTypes().New("W1")->GetMuzzles()[0];
  // Addresses are compared, not values, to tell which of the two cursor members is returned. A
  // plain muzzle ignores the flag.
  EXPECT_EQ(&plain.GetCursorAim(true), &plain._cursorAim);
  EXPECT_EQ(&plain.GetCursorAim(false), &plain._cursorAim);
  const auto *laser = dynamic_cast<const MuzzleTypeLaser *>(WeaponTypes().New("Designator")->GetMuzzles()[0].GetRef());
  ASSERT_NE(laser, nullptr);
  EXPECT_EQ(&laser->GetCursorAim(true), &laser->_cursorAimOn);
  EXPECT_EQ(&laser->GetCursorAim(false), &laser->_cursorAim);
}

// Sound lengths by file name.
class LengthSoundSystem : public RecordingSoundSystem {
public:
  // Names outside the three known files give 9, a length that no test expects, so a question about
  // the wrong file would show.
  float GetWaveDuration(const char *name) override {
    asked.push_back(name);
    const std::string file = name;
    return file == "reload.wss" ? 1.5f : file == "mag.wss" ? 2.0f : file == "dry.wss" ? 0.1f : 9.0f;
  }
  std::vector<std::string> asked;
};

TEST_F(WeaponTypeTest, SoundLengthsComeFromTheSoundSystemWhenThereIsOne) {
  Use(R"(class Loud : Default { reloadSound[] = {"reload.wss", 1, 1}; reloadMagazineSound[] = {"mag.wss", 1, 1};
           drySound[] = {"dry.wss", 1, 1}; };)");
  SoundSystem *previous = GSoundSystem;
  LengthSoundSystem system;
  GSoundSystem = &system;
  // The lengths are asked for while the weapon loads, so the sound system has to be in place
  // before New.
  const MuzzleType &loud = *WeaponTypes().New("Loud")->GetMuzzles()[0];
  EXPECT_EQ(loud._reloadSoundLength, 1.5f);
  EXPECT_EQ(loud._reloadMagazineSoundLength, 2.0f);
  EXPECT_EQ(loud._drySoundLength, 0.1f);
  system.asked.clear();
  const MuzzleType &quiet = *WeaponTypes().New("W1")->GetMuzzles()[0];
  EXPECT_TRUE(system.asked.empty()) << "sounds without a file are not asked";
  EXPECT_EQ(quiet._reloadSoundLength, 0.0f);
  GSoundSystem = nullptr;
  // Without this New would return the loaded type with its old lengths, 1.5 for the reload. The
  // references loud and quiet belong to the dropped types and are not used again.
  WeaponTypes().Clear();
  const MuzzleType &silent = *WeaponTypes().New("Loud")->GetMuzzles()[0];
  EXPECT_EQ(silent._reloadSoundLength, 0.0f);
  EXPECT_EQ(silent._reloadMagazineSoundLength, 0.0f);
  EXPECT_EQ(silent._drySoundLength, 0.0f);
  GSoundSystem = previous;
}

TEST_F(WeaponTypeTest, ModeSlopesFollowTheRanges) {
  // Probabilities 0.2, 0.6 and 0.1 at the near, middle and far ranges.
  struct Case {
    const char *ranges;
    float slopeNear, slopeFar;
  };
  // Near slope: (0.6 - 0.2) / (100 - 10) = 0.4 / 90. Far slope: (0.1 - 0.6) / (400 - 100) = -0.5 /
  // 300. Where two ranges coincide the slope is the difference times 1e10, so 0.4 gives 4e9 and
  // -0.5 gives -5e9, and no division by zero happens.
  const Case cases[] = {
      {"", 0.00444444502f, -0.00166666671f},
      {"minRange = 50; midRange = 50;", 4.00000026e9f, 0.5f * (1.0f / (50.0f - 400.0f))},
      {"midRange = 400;", 0.4f * (1.0f / 390.0f), -5e9f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ranges);
    // Each case needs a config of its own, since the slopes are worked out when the mode loads.
    Use(std::string("class Probe : Default { ") + c.ranges + " };");
    const WeaponModeType &mode = *WeaponTypes().New("Probe")->GetMuzzles()[0]->_modes[0];
    EXPECT_FLOAT_EQ(mode._slopeNear, c.slopeNear);
    EXPECT_FLOAT_EQ(mode._slopeFar, c.slopeFar);
  }
  Use("");
  const WeaponModeType &plain = *WeaponTypes().New("W1")->GetMuzzles()[0]->_modes[0];
  // The default ranges have to give exactly these floats; EXPECT_FLOAT_EQ in the cases above would
  // accept neighbouring values.
  EXPECT_EQ(plain._slopeNear, 0.00444444502f);
  EXPECT_EQ(plain._slopeFar, -0.00166666671f);
}

// A weapon reference as a member of an archive.
struct WeaponReference : SerializeClass {
  Ref<WeaponType> weapon;
  // Saving needs a weapon to be set. Loading reports success even when the name gives no weapon.
  LSError Serialize(ParamArchive &ar) override {
    if (ar.IsSaving()) return weapon->SaveRef(ar);
    weapon = WeaponType::LoadRef(ar);
    return LSOK;
  }
};

TEST_F(WeaponTypeTest, ReferencesSaveTheNameAndLoadTheBanksType) {
  WeaponReference saved;
  saved.weapon = WeaponTypes().New("W1");
  const std::string text = testsupport::ArchiveSaveText(saved);
  EXPECT_NE(text.find("name=\"W1\""), std::string::npos) << text;
  WeaponReference loaded;
  EXPECT_EQ(testsupport::ArchiveLoadFirstPass(text, loaded), LSOK);
  // Loading looks the name up in the bank, so both references point to one object.
  EXPECT_EQ(loaded.weapon.GetRef(), saved.weapon.GetRef());
  WeaponReference empty;
  EXPECT_EQ(testsupport::ArchiveLoadFirstPass("name=\"\";\r\n", empty), LSOK);
  EXPECT_EQ(empty.weapon.GetRef(), nullptr);
}

TEST_F(WeaponTypeTest, MagazineSlotsShowUnlessTheirModeIsHidden) {
  Use(R"(class Hidden : Default { showToPlayer = 0; };)");
  MagazineSlot slot;
  EXPECT_EQ(slot._weapon.GetRef(), nullptr);
  EXPECT_EQ(slot._muzzle.GetRef(), nullptr);
  EXPECT_EQ(slot._mode.GetRef(), nullptr);
  EXPECT_EQ(slot._magazine.GetRef(), nullptr);
  // A slot without a mode counts as shown.
  EXPECT_TRUE(slot.ShowToPlayer());
  slot._mode = WeaponTypes().New("Hidden")->GetMuzzles()[0]->_modes[0];
  EXPECT_FALSE(slot.ShowToPlayer());
  slot._mode = WeaponTypes().New("W1")->GetMuzzles()[0]->_modes[0];
  EXPECT_TRUE(slot.ShowToPlayer());
}

TEST_F(WeaponTypeTest, TheModelLoadsForTheFirstShapeUserAndGoesWithTheLast) {
  Use(R"(class Armed : Default { model = "data\rifle"; selectionFireAnim = "flash"; };)");
  Ref<WeaponType> armed = WeaponTypes().New("Armed");
  // Loading the type leaves its model alone; the first shape user brings it in.
  EXPECT_EQ(armed->GetModel(), nullptr);
  armed->ShapeAddRef();
  ASSERT_NE(armed->GetModel(), nullptr);
  EXPECT_STREQ(armed->GetModel()->GetName(), "data\\rifle.p3d");
  EXPECT_EQ(armed->GetModel(), GShapes().New("data\\rifle.p3d", ShapeBank::LoadNoBankMark).GetRef())
      << "the bank's model without the bank's mark";
  EXPECT_EQ(armed->_registeredCount, 1) << "the type listens to its model";
  EXPECT_TRUE(armed->GetFireAnimation().IsConfigured());
  LODShapeWithShadow *model = armed->GetModel();
  armed->ShapeAddRef();
  armed->ShapeRelease();
  // A second user neither reloads nor replaces the model, and one release of two keeps it.
  EXPECT_EQ(armed->GetModel(), model);
  EXPECT_EQ(armed->GetShapeUsers(), 1);
  armed->ShapeRelease();
  EXPECT_EQ(armed->GetModel(), nullptr);
  // The type stops listening to the model when the last user goes.
  EXPECT_EQ(armed->_registeredCount, 0);
  // One release too many is reported and leaves the count at 0.
  armed->ShapeRelease();
  EXPECT_EQ(armed->GetShapeUsers(), 0);
  EXPECT_EQ(Lines("WeaponType Armed: shape released without a user"), 1);

  // Without "model" the users change nothing but the count.
  Ref<WeaponType> bare = WeaponTypes().New("W1");
  bare->ShapeAddRef();
  // "model" is empty in Default, so there is nothing to load and nothing to listen to.
  EXPECT_EQ(bare->GetModel(), nullptr);
  EXPECT_EQ(bare->_registeredCount, 0);
  bare->ShapeRelease();
  EXPECT_EQ(bare->GetShapeUsers(), 0);
}

} // namespace
