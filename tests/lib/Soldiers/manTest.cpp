// The man entity: the members of a new man, the random sound rows, the
// stance orders, the construction checks (face texture, night vision,
// zoom, mimics), face and glasses, the release order of destruction and
// the man's part of the save game with the values a saved game may bring.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/viewPars.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "lib/Paths/path.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace {

// Handed to ArchiveSaveText by SaveText. The load helpers are given no version of their own. The
// identity test passes 0x10000 in this place instead.
constexpr int32_t ManTestVersion = 15;

// A wave that writes its stop and its release into a shared journal.
class JournalWave : public RecordingWave {
public:
  // The journal is held by reference, so it has to outlive the waves. The destruction test
  // declares its journal before the man and before the extra wave for that reason.
  JournalWave(const char *name, std::vector<std::string> &journal)
      : RecordingWave(name), _name(name), _journal(journal) {}
  // The entry is written by the destructor, so it marks the moment the last reference goes. A
  // holder that lets go of a wave somebody else still owns leaves no "release" entry.
  ~JournalWave() override { _journal.push_back(std::string("release ") + Name()); }
  // The base runs first, so the recording wave still notes the stop in its own way before the
  // shared journal gets its entry.
  void Stop() override {
    RecordingWave::Stop();
    _journal.push_back(std::string("stop ") + Name());
  }
  const std::string &Name() const { return _name; }

private:
  std::string _name;
  std::vector<std::string> &_journal;
};

class ManTest : public typetest::TypeConfigTest {
protected:
  // The collision files and the plain texture are written before Configure builds a type. The
  // clock is set to 5000 so that members which start at the current time can be told from members
  // which start at zero.
  void SetUp() override {
    mancolltest::WriteCollisionFiles(scope.dir);
    scope.WriteTexture("data/plain.paa");
    previousWorld = GWorld;
    GWorld = &world;
    Glob().time = 5000;
    Configure("");
  }
  // The fixture's types go first, then the banks are emptied, then the configuration is cleared.
  // GWorld is put back last. It must not keep pointing at the world member, which dies with the
  // fixture.
  void TearDown() override {
    types.clear();
    MovesTypeManBank().Clear();
    MovesTypeGestureManBank().Clear();
    GAnimationRTBank().Clear();
    ClearTypesAndConfig();
    GWorld = previousWorld;
  }
  // The man class with the extra keys replacing the empty sound tables and
  // the face type when given.
  void Configure(const std::string &tables, const std::string &faceType = "",
                 const std::string &weapons = "") {
    // The keys are edited as text in a local copy, so successive calls start from the same source.
    // The searched fragments must occur in ManTypeKeys word for word: find would otherwise give
    // npos and replace would throw std::out_of_range.
    std::string keys = mantypetest::ManTypeKeys;
    const std::string from = "moves = \"ManMoves\";";
    keys.replace(keys.find(from), from.size(), "moves = \"CollMoves\";");
    if (!tables.empty()) {
      const std::string empty = "class SoundBreath {}; class HitDamage {};";
      keys.replace(keys.find(empty), empty.size(), tables);
    }
    // The fixture lets go of its types before Use is given the new configuration. A test that
    // still holds a man should free him before it calls Configure again, as the glasses test does.
    types.clear();
    const std::string face = "faceType = \"\";";
    keys.replace(keys.find(face), face.size(), "faceType = \"" + faceType + "\";");
    // Plain has two faces, but SetUp writes only plain.paa. A test that wants the face Other has
    // to write other.paa first. The texture of Bare is the one the missing-texture check relies
    // on.
    Use(std::string(mancolltest::MovesClasses()) +
        "class CfgFaces { class Plain { class Default { texture = \"\\data\\plain\"; }; "
        "class Other { texture = \"\\data\\other\"; }; }; "
        "class Bare { class Default { texture = \"\\data\\missing\"; }; }; };"
        "class CfgGlasses { class None { texture = \"\"; }; };"
        "class RadioChannels { class DirectSpeakingChannel { level = 1; }; };"
        "class CfgWeapons { class Goggles { scope = 2; simulation = \"NVGoggles\"; type = 0x20000; }; };" +
        weapons + "class CfgVehicles { class Man { AI_TYPE_KEYS; " + keys + " }; };");
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> "Man";
    Ref<ManType> type = new ManType(cls);
    type->Load(cls, "");
    type->SetShape(mancolltest::ManModel({{1, 1}, {2, 1}, {3, 1}}, mancolltest::PatternPoints()));
    types.push_back(type);
  }
  // Gives the type of the latest Configure call, so men made after a second call get the new type.
  ManType *Type() { return types.back(); }
  Ref<Man> NewMan() { return new Man(Type(), true); }

  // Members are destroyed in reverse order of declaration. The engine scope stands first so that
  // the model cache, the types and the world are all gone before it.
  banktest::DummyEngineScope scope;
  modelcache::ModelCacheScope cache;
  std::vector<Ref<ManType>> types;
  World world;
  World *previousWorld = nullptr;
};

std::string Joined(const banktest::FrameLines &frame) {
  std::string text;
  for (const std::string &line : frame.lines) text += line + "\n";
  return text;
}

// The comparison is exact, with no tolerance: a new man's matrices are expected to be set to the
// identity, not computed close to it. The position is checked apart from the nine rotation values.
bool IsIdentity(const Matrix4P &m) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (m.Get(r, c) != (r == c ? 1.0f : 0.0f)) return false;
  return m.Position() == VZero;
}

// The draws the global generator made from the seed until it stood at the
// state: 1 for the first draw.
int DrawsUntil(int32_t seed, int32_t state) {
  RandomGenerator replay(0, seed);
  for (int n = 1; n < 1000; ++n) {
    replay.NextFloat();
    if (replay.State() == state) return n;
  }
  return -1;
}

// Draws count from 1, as in DrawsUntil, so DrawAt(seed, draws) is the last draw of a construction
// that makes that many. With n = 0 nothing is drawn and the result is 0.
float DrawAt(int32_t seed, int n) {
  RandomGenerator replay(0, seed);
  float r = 0;
  for (int i = 0; i < n; ++i) r = replay.NextFloat();
  return r;
}

// The save text of the man (archive version ManTestVersion).
std::string SaveText(Man &man) { return testsupport::ArchiveSaveText(man, ManTestVersion); }

// Whether the top level of the saved text has the key.
bool HasKey(const std::string &text, const std::string &key) {
  QIStrStream in(text.data(), uint32_t(text.size()));
  ParamArchiveLoad ar(in);
  return ar.IsLoaded() && ar.HasMember(key.c_str());
}

} // namespace

TEST_F(ManTest, NewManHoldsTheInitialMembers) {
  Ref<Man> man = NewMan();
  for (float angle : {man->_gunYRot, man->_gunXRot, man->_gunYRotWanted, man->_gunXRotWanted, man->_headYRot,
                      man->_headXRot, man->_lookYRot, man->_lookXRot, man->_leanZRot, man->_lookXRotLast})
    EXPECT_EQ(angle, 0.0f);
  for (const Matrix4P *m : {&man->_headTrans, &man->_lookTrans, &man->_gunTrans, &man->_gunBodyTrans,
                            &man->_leanTrans, &man->_groundTrans, &man->_groundTransSaved})
    EXPECT_TRUE(IsIdentity(*m));
  EXPECT_TRUE(man->_headTransIdentity && man->_gunTransIdentity && man->_leanTransIdentity);
  // Three starting times are told apart here. 5000 is the fixture's clock, so those members start
  // at "now". 0x7FFFFFFF is the largest int32_t. 0x80000001 read as int32_t is -2147483647, the
  // negative of that value.
  const struct {
    const char *name;
    int32_t value, expected;
  } ints[] = {
      {"_ladderIndex", man->_ladderIndex, -1},
      {"_whenScreamed", man->_whenScreamed, 0x7FFFFFFF},
      {"_freeFallStart", man->_freeFallStart, 0x7FFFFFFF},
      {"_aiPostureUntil", man->_aiPostureUntil, 0x7FFFFFFF},
      {"_stuckSince", man->_stuckSince, 0x7FFFFFFF},
      {"_vegetationContactTime", man->_vegetationContactTime, int32_t(0x80000001u)},
      {"_hitTime", man->_hitTime, int32_t(0x80000001u)},
      {"_directControlUntil", man->_directControlUntil, int32_t(0x80000001u)},
      {"_fallDownUntil", man->_fallDownUntil, 5000},
      {"_swayTime", man->_swayTime, 5000},
      {"_aimErrorTime", man->_aimErrorTime, 5000},
      {"_lastHardMoveTime", man->_lastHardMoveTime, 5000},
      {"_variantTime", man->_variantTime, 5000},
      {"_preciseCollisionUntil", man->_preciseCollisionUntil, 5000},
      {"_aiPosture", man->_aiPosture, 10},
      {"_playerPostureLevel", man->_playerPostureLevel, 10},
      {"_moves default posture", man->_moves._defaultUpDegree, 10},
      {"_gesture default posture", man->_gesture._defaultUpDegree, -1},
      {"_savedMove", man->_savedMove, -1},
      {"destruction kind", man->GetDestructType(), 5},
  };
  for (const auto &c : ints) EXPECT_EQ(c.value, c.expected) << c.name;
  EXPECT_EQ(man->_breath, 1.0f);
  EXPECT_TRUE(man->_runAllowed);
  EXPECT_EQ(man->_groundPoint, Vector3P(0, -1000000.0f, 0));
  EXPECT_EQ(man->_lastCollision, 1000000.0f);
  EXPECT_EQ(man->_opticsFocus, -1.0f);
  EXPECT_EQ(man->_savedFactor, 1.0f);
  EXPECT_EQ(man->_savedPrimaryTime, 0.0f);
  EXPECT_EQ(man->_savedSecondaryTime, 0.0f);
  EXPECT_FLOAT_EQ(man->GetSimulationPrecision(), 0.2f);
  EXPECT_FLOAT_EQ(man->GetSimulationAIPrecision(), 0.2f);
  EXPECT_EQ(man->GetRadioChannel()->GetKind(), RadioChannel::KindDirect);
  EXPECT_EQ(man->GetUnitPosition(), UPAuto);
  // The class test: the man and every identity of the person.
  EXPECT_TRUE(man->IsKindOf(ManClassToken));
  EXPECT_TRUE(man->IsKindOf(PersonClassToken));
  EXPECT_TRUE(man->IsKindOf(EntityAIClassToken));
  EXPECT_EQ(CastToPerson(man.GetRef()), man.GetRef());
  EXPECT_EQ(CastToMan(man.GetRef()), man.GetRef());
  // Built on the same ManType as the man. It shows that the class test and CastToMan go by the
  // object's class and not by its type.
  Ref<Person> person = new Person(nullptr, Type(), CreateObjectId{});
  EXPECT_FALSE(person->IsKindOf(ManClassToken));
  EXPECT_EQ(CastToMan(person.GetRef()), nullptr);
  EXPECT_EQ(man->GetClassSize(), sizeof(Man));
}

TEST_F(ManTest, SoundRowsComeFromTheDrawsAfterTheEntitysOwn) {
  // With three rows a draw near 0.1 gives row 1, not row 0, and a draw near 0.9 gives row 2. A
  // single row gives 0 whatever is drawn, and an empty table gives -1.
  struct Case {
    const char *what;
    std::string tables;
    float rLow, rHigh; // the wanted range of the row's draw
    int breath, hit;
  } cases[] = {
      {"three rows, r 0.9", "class SoundBreath { a[] = {}; b[] = {}; c[] = {}; }; class HitDamage { class A {}; class B {}; class C {}; };",
       0.85f, 0.95f, 2, 2},
      {"three rows, r 0.1", "class SoundBreath { a[] = {}; b[] = {}; c[] = {}; }; class HitDamage { class A {}; class B {}; class C {}; };",
       0.05f, 0.15f, 1, 1},
      {"one row", "class SoundBreath { a[] = {}; }; class HitDamage { class A {}; };", 0.0f, 1.0f, 0, 0},
      {"no rows", "class SoundBreath {}; class HitDamage {};", 0.0f, 1.0f, -1, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The tables change with each case, so the draws of a construction are counted anew for each
    // of them instead of being assumed equal.
    Configure(c.tables);
    // How many draws construction makes: the last two are the rows'.
    GRandGen = RandomGenerator(0, 12345);
    { Ref<Man> probe = NewMan(); }
    // The generator was seeded with 12345 just before the probe was made, so its present state
    // fits the same seed replayed by exactly that number of draws.
    const int draws = DrawsUntil(12345, GRandGen.State());
    ASSERT_GE(draws, 4);
    // Looks for a seed whose last two draws both fall in the wanted range. With a range 0.1 wide
    // about one seed in a hundred fits, so the limit leaves ample room. For the range 0 to 1 the
    // first seed is normally taken.
    int32_t seed = 1;
    for (; seed < 100000; ++seed) {
      const float breathDraw = DrawAt(seed, draws - 1), hitDraw = DrawAt(seed, draws);
      if (breathDraw >= c.rLow && breathDraw < c.rHigh && hitDraw >= c.rLow && hitDraw < c.rHigh) break;
    }
    ASSERT_LT(seed, 100000);
    // The generator is seeded right before the construction. Any draw in between would shift the
    // numbering and hand the rows other values than those the search found.
    GRandGen = RandomGenerator(0, seed);
    Ref<Man> man = NewMan();
    EXPECT_EQ(man->_breathSoundRow, c.breath);
    EXPECT_EQ(man->_hitDamageRow, c.hit);
  }
}

TEST_F(ManTest, BoundingVolumesFollowTheMovesAndTheFlag) {
  Ref<Man> man = NewMan();
  // FindMove gives an index that is negative for an unknown name, so it is checked before
  // ResetMove uses it. The volumes below depend on the man really being in this move.
  const int stand = Type()->GetMovesType()->FindMove("Stand");
  ASSERT_GE(stand, 0);
  man->_moves.ResetMove(stand, nullptr);
  // The standing move's bounding sphere factor 1.5 grows the volumes.
  EXPECT_FLOAT_EQ(man->GetCollisionRadius(), 3.0f);
  Vector3P box[2];
  EXPECT_FLOAT_EQ(man->GetBoundingBox(box), 3.0f);
  // A second man serves as the carried flag, since any object will do for the volume checks.
  Ref<Man> pole = NewMan();
  man->SetFlagCarrier(pole);
  EXPECT_FLOAT_EQ(man->GetCollisionRadius(), 3.0f);
  EXPECT_FLOAT_EQ(man->GetBoundingBox(box), 3.0f);
  EXPECT_EQ(box[1], Vector3P(2, 3.5f, 2));
  Vector3P center;
  float radius = 0;
  EXPECT_FLOAT_EQ(man->GetLevelSphere(0, center, radius, MIdentity, 1.0f), 3.0f);
  // The level sphere does not take the move's factor. Without a flag it is the model's own radius
  // 2, while the collision radius in the same move is 2 * 1.5 = 3. With the flag it was 3 as well.
  man->SetFlagCarrier(nullptr);
  EXPECT_FLOAT_EQ(man->GetLevelSphere(0, center, radius, MIdentity, 1.0f), 2.0f);
}

TEST_F(ManTest, TheFirstStanceOrderThatIsNotAutoCounts) {
  Ref<Man> man = NewMan();
  // The precedence is commanded, then scripted, then FSM. With Up commanded and Down scripted the
  // result is Up. An FSM order of Middle counts only while both others are Auto, and three times
  // Auto stays Auto.
  const struct {
    UnitPosition commanded, scripted, fsm, expected;
  } cases[] = {
      {UPAuto, UPAuto, UPAuto, UPAuto}, {UPAuto, UPDown, UPAuto, UPDown}, {UPUp, UPDown, UPAuto, UPUp},
      {UPAuto, UPAuto, UPMiddle, UPMiddle}, {UPAuto, UPDown, UPMiddle, UPDown},
  };
  for (const auto &c : cases) {
    man->SetUnitPosCommanded(c.commanded);
    man->SetUnitPosScripted(c.scripted);
    man->SetUnitPosFSM(c.fsm);
    EXPECT_EQ(man->GetUnitPosition(), c.expected) << c.commanded << " " << c.scripted << " " << c.fsm;
  }
}

TEST_F(ManTest, ConstructionChecksFaceNightVisionZoomAndMimics) {
  {
    // The frame has to exist before the man does, because the warning is written during his
    // construction. No face type was given to Configure here, while the second half gives Plain
    // and expects no warning.
    banktest::FrameLines frame;
    Ref<Man> man = NewMan();
    EXPECT_NE(Joined(frame).find("White head warning: missing face texture on " +
                                 std::string(man->GetDebugName().Data()) + " (after construction)"),
              std::string::npos)
        << Joined(frame);
    EXPECT_FLOAT_EQ(man->GetZoom()->_camFOV, 0.7f);
    EXPECT_FLOAT_EQ(man->GetZoom()->_camFOVLast, 0.7f);
    EXPECT_FLOAT_EQ(man->GetZoom()->_camFOVWanted, 0.7f);
    EXPECT_EQ(man->_head._timeToNextRandomMimic, 0.0f);
    EXPECT_FALSE(man->_hasNvg);
    EXPECT_FALSE(man->_nvg);
  }
  Configure("", "Plain");
  banktest::FrameLines frame;
  Ref<Man> man = NewMan();
  EXPECT_EQ(Joined(frame).find("White head"), std::string::npos) << Joined(frame);
  ASSERT_NE(man->_head._faceTexture.GetRef(), nullptr);

  // Goggles among the weapons make the man carry them; without, night
  // vision goes off.
  Ref<WeaponType> goggles = WeaponTypes().New("Goggles");
  ASSERT_NE(goggles.GetRef(), nullptr);
  // The goggles go straight into the weapon list, past the usual add call, so the flags change
  // only through RefreshNVGState. That ties the results below to this one method.
  man->GetWeaponsState()._weapons.Add(goggles);
  man->RefreshNVGState();
  EXPECT_TRUE(man->_hasNvg);
  // The result is an index into the man's weapons. 0 means found in the first place, not "none".
  EXPECT_EQ(man->FindWeaponByKind(WSNVGoggles), 0);
  // Night vision is switched on by hand first. Otherwise the flag would be false already and the
  // refresh without goggles would prove nothing.
  man->_nvg = true;
  man->GetWeaponsState()._weapons.Clear();
  man->RefreshNVGState();
  EXPECT_FALSE(man->_hasNvg);
  EXPECT_FALSE(man->_nvg);
}

TEST_F(ManTest, EmptyFaceAndGlassesNamesAreChecksAndTakeTheDefaults) {
  // SetUp writes only the texture of the default face. Without this file the face Other would have
  // no texture to load.
  scope.WriteTexture("data/other.paa");
  Configure("", "Plain");
  Ref<Man> man = NewMan();
  // The man first gets a face other than the default one, so that the return to plain.paa below is
  // a visible change.
  man->SetFace(RString("Other"), RString(""));
  ASSERT_NE(man->_head._faceTexture.GetRef(), nullptr);
  EXPECT_STREQ(man->_head._faceTexture->GetName().Data(), "data\\other.paa");
  {
    banktest::FrameLines frame;
    man->SetFace(RString(""), RString(""));
    const std::string text = Joined(frame);
    // The whole list is compared, so the check line must be the single line reported. A
    // missing-texture warning beside it would fail the test too.
    EXPECT_EQ(frame.lines, std::vector<std::string>{"error: lib/soldierOld(8234) : Face"}) << text;
    ASSERT_NE(man->_head._faceTexture.GetRef(), nullptr);
    EXPECT_STREQ(man->_head._faceTexture->GetName().Data(), "data\\plain.paa");
  }
  {
    banktest::FrameLines frame;
    man->SetGlasses(RString(""));
    EXPECT_EQ(frame.lines, std::vector<std::string>{"error: lib/soldierOld(8376) : Glasses"}) << Joined(frame);
    EXPECT_EQ(man->_head._glassesTexture.GetRef(), nullptr);
  }
  // A face class whose texture is missing leaves the head white.
  man.Free();
  Configure("", "Bare");
  Ref<Man> white = NewMan();
  // The frame is opened after the man was built. His construction warning therefore stays out of
  // it, and the text found below can only come from SetFace.
  banktest::FrameLines frame;
  white->SetFace(RString("Default"), RString(""));
  EXPECT_NE(Joined(frame).find("SetFace warning: missing face texture on " + std::string(white->GetDebugName().Data()) +
                               " (after SetFace)"),
            std::string::npos)
      << Joined(frame);
}

TEST_F(ManTest, DestructionStopsEveryWaveBeforeReleasingIt) {
  std::vector<std::string> journal;
  Ref<Man> man = NewMan();
  Ref<AbstractWave> voice = new JournalWave("voice", journal);
  // The link holds no ownership: the test's own reference keeps the wave alive. That is why the
  // journal has "release voice" without a "stop voice", and has it after all the man's own waves.
  man->_voiceLink = voice.GetRef();
  // Pointers to members let one loop fill seven different slots. They are listed in the opposite
  // order to the one in which destruction must release them, so speech is last here and first in
  // the journal.
  struct Slot {
    Ref<AbstractWave> Man::*member;
    const char *name;
  } slots[] = {{&Man::_soundEnviron, "environ"}, {&Man::_soundBreath, "breath"},
               {&Man::_soundEquipment, "equipment"}, {&Man::_soundGear, "gear"},
               {&Man::_soundHit, "hit"},         {&Man::_soundVegetation, "vegetation"},
               {&Man::_speechWave, "speech"}};
  for (const Slot &slot : slots) {
    (man.GetRef()->*slot.member) = new JournalWave(slot.name, journal);
    (man.GetRef()->*slot.member)->Play();
  }
  man.Free();
  // The voice link was dropped: its wave lives on and goes on its own.
  voice.Free();
  // Each stop stands directly before the release of the same wave. Stopping all waves first and
  // releasing them afterwards would give another journal and fail.
  const std::vector<std::string> expected = {
      "stop speech",     "release speech", "stop vegetation", "release vegetation", "stop hit",
      "release hit",     "stop gear",      "release gear",    "stop equipment",     "release equipment",
      "stop breath",     "release breath", "stop environ",    "release environ",    "release voice"};
  EXPECT_EQ(journal, expected);
}

TEST_F(ManTest, FreshManSavesOnlyItsUndefaultedEntriesAndLoadsThemBack) {
  Ref<Man> man = NewMan();
  const std::string text = SaveText(*man);
  // Entries equal to their default are left out of the save. These two are written even for a new
  // man: "inOpenCover" has no default, and the default -1 of "ladderPosition" differs from the 0
  // the constructor sets.
  EXPECT_TRUE(HasKey(text, "inOpenCover")) << text;
  EXPECT_TRUE(HasKey(text, "ladderPosition")) << text;
  for (const char *key : {"walkSpeedWanted", "sideSpeedWanted", "whenScreamed", "tired", "hideBody", "hideBodyWanted",
                          "unitPosCommanded", "unitPosScripted", "unitPosFSM", "flagCarrier", "laserTarget",
                          "laserTargetOn", "ladderBuilding", "ladderIndex", "pipeBombs", "handGun", "nvg",
                          "headXRotWanted", "gunYRotWanted", "ppeHndls", "cover", "coverEntered",
                          "leaveCoverSemaphore", "coverState"})
    EXPECT_FALSE(HasKey(text, key)) << key << "\n" << text;
  Ref<Man> loaded = NewMan();
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK);
  EXPECT_EQ(loaded->_ladderPosition, 0.0f);
  EXPECT_EQ(loaded->_whenScreamed, 0x7FFFFFFF);
  EXPECT_EQ(loaded->_ladderIndex, -1);
  EXPECT_EQ(loaded->GetUnitPosition(), UPAuto);
  EXPECT_FLOAT_EQ(loaded->GetZoom()->_camFOV, 0.7f);

  // Without "ladderPosition" the default -1 loads, not the constructor's 0.
  std::string without = text;
  const size_t at = without.find("ladderPosition=");
  ASSERT_NE(at, std::string::npos) << text;
  // Cuts from the key up to and including its semicolon. For "ladderPosition=0;" that is 17
  // characters. The rest of the line stays, so the text still parses.
  without.erase(at, without.find(';', at) + 1 - at);
  Ref<Man> older = NewMan();
  ASSERT_EQ(testsupport::ArchiveLoadText(without, *older), LSOK);
  EXPECT_EQ(older->_ladderPosition, -1.0f);
}

TEST_F(ManTest, LoadingSetsTheCurrentAnglesFromTheWantedOnes) {
  Ref<Man> man = NewMan();
  // The values differ from the defaults so that they reach the save at all. For the gun and the
  // head only the wanted angles are set; the saving man's current ones stay 0, and what the loaded
  // man shows there must have come from the wanted ones.
  man->_tired = 0.4f;
  man->_unitPosScripted = UPDown;
  man->_handGun = true;
  man->_gunYRotWanted = 0.3f;
  man->_headXRotWanted = -0.2f;
  // The pilot's wanted turn turns him in the steps up to its next run.
  man->_turnWanted = 0.7f;
  man->GetZoom()->_camFOVWanted = 0.8f;
  man->_ppeHndls.Add(7);
  const std::string text = SaveText(*man);
  EXPECT_TRUE(HasKey(text, "tired")) << text;

  Ref<Man> loaded = NewMan();
  // A handle already in the list shows that loading replaces the array. If it appended, the size
  // below would be 2 and the first entry 99.
  loaded->_ppeHndls.Add(99);
  // Loading must bring the aiming transforms in line with the loaded angles, and do so once for
  // the whole load, not once per pass.
  const int before = loaded->_aimTransformUpdates;
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK);
  EXPECT_FLOAT_EQ(loaded->_tired, 0.4f);
  EXPECT_EQ(loaded->_unitPosScripted, UPDown);
  EXPECT_TRUE(loaded->_handGun);
  for (float angle : {loaded->_gunYRot, loaded->_gunYRotAim, loaded->_gunYRotLast}) EXPECT_FLOAT_EQ(angle, 0.3f);
  EXPECT_FLOAT_EQ(loaded->_headXRot, -0.2f);
  EXPECT_FLOAT_EQ(loaded->_turnWanted, 0.7f);
  EXPECT_EQ(loaded->_aimTransformUpdates, before + 1);
  for (float fov : {loaded->GetZoom()->_camFOV, loaded->GetZoom()->_camFOVLast, loaded->GetZoom()->_camFOVWanted})
    EXPECT_FLOAT_EQ(fov, 0.8f);
  ASSERT_EQ(loaded->_ppeHndls.Size(), 1);
  EXPECT_EQ(loaded->_ppeHndls[0], 7);
}

TEST_F(ManTest, ZoomWithoutWantedFieldOfViewLoadsHalf) {
  Zoom zoom;
  // The zoom starts at 0.7, so the 0.5 found afterwards is the default of the missing entry.
  // Loading does not keep the value the object had before.
  zoom.Init(0.7f);
  const std::string text = "version=1;\nclass zoom {};\n";
  QIStrStream in(text.data(), uint32_t(text.size()));
  ParamArchiveLoad ar(in);
  ASSERT_TRUE(ar.IsLoaded());
  ASSERT_EQ(ar.SerializeObject("zoom", zoom, 1), LSOK);
  EXPECT_FLOAT_EQ(zoom._camFOV, 0.5f);
  EXPECT_FLOAT_EQ(zoom._camFOVLast, 0.5f);
  EXPECT_FLOAT_EQ(zoom._camFOVWanted, 0.5f);
}

TEST_F(ManTest, PipeBombsSaveAsAReferenceArray) {
  Ref<Man> man = NewMan();
  // Other men take the place of the bombs, since the array takes references to them too. They must
  // stay alive until the save is done.
  Ref<Man> first = NewMan(), second = NewMan();
  man->_pipeBombs.Add(first);
  man->_pipeBombs.Add(second);
  const std::string text = SaveText(*man);
  QIStrStream in(text.data(), uint32_t(text.size()));
  ParamArchiveLoad load(in);
  ASSERT_TRUE(load.IsLoaded());
  ParamArchive sub;
  ASSERT_TRUE(load.OpenSubclass("pipeBombs", sub)) << text;
  int32_t items = 0;
  // On a loading archive Serialize reads into the variable. The count lies beside the elements,
  // which are named Item0, Item1 and so on from zero.
  ASSERT_EQ(sub.Serialize("items", items, 1), LSOK);
  EXPECT_EQ(items, 2);
  EXPECT_TRUE(sub.HasMember("Item0"));
  EXPECT_TRUE(sub.HasMember("Item1"));
  load.CloseSubclass(sub);

  Ref<Man> empty = NewMan();
  const std::string fresh = SaveText(*empty);
  EXPECT_FALSE(HasKey(fresh, "pipeBombs"));
  // A missing sub-class empties the array; one without "items" fails.
  empty->_pipeBombs.Add(first);
  ASSERT_EQ(testsupport::ArchiveLoadText(fresh, *empty), LSOK);
  EXPECT_EQ(empty->_pipeBombs.Size(), 0);
  const std::string noItems = fresh + "class pipeBombs { class Item0 {}; };\n";
  EXPECT_NE(testsupport::ArchiveLoadText(noItems, *empty), LSOK);
}

TEST_F(ManTest, MovedOutManHasZeroAimingPoints) {
  Ref<Man> man = NewMan();
  man->MoveOutDirect(nullptr);
  const std::string text = SaveText(*man);
  Ref<Man> loaded = NewMan();
  // The points start away from zero, so the zeroes found after the load were set and are not just
  // left over from construction.
  loaded->_aimingPositionWorld = Vector3P(1, 2, 3);
  loaded->_cameraPositionWorld = Vector3P(1, 2, 3);
  loaded->MoveOutDirect(nullptr);
  // Confirms the state the test depends on: a man who still counted as moved in would not exercise
  // this case.
  ASSERT_NE(loaded->GetMoveOutState(), MOIn);
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK);
  EXPECT_EQ(loaded->_aimingPositionWorld, VZero);
  EXPECT_EQ(loaded->_cameraPositionWorld, VZero);
}

TEST_F(ManTest, BrainWithTheSameCoverSharesTheMansObject) {
  Ref<Man> man = NewMan();
  // The brain exists once the man has a unit, and its path holds the other reference to the cover.
  // Men given a brain are cleaned up explicitly before their reference goes.
  man->CreateUnit();
  man->_cover = new CoverVars;
  man->_cover->_pos = Vector3P(4, 0, 5);
  const std::string text = SaveText(*man);
  man->CleanUp();

  for (const bool same : {true, false}) {
    SCOPED_TRACE(same ? "same cover" : "another cover");
    Ref<Man> loaded = NewMan();
    QIStrStream in(text.data(), uint32_t(text.size()));
    ParamArchiveLoad ar(in);
    ASSERT_TRUE(ar.IsLoaded());
    // The two passes are run by hand, because the brain's cover must be put in between them. Pass
    // 1 creates the brain and the man's cover, and pass 2 compares the covers and joins them.
    ar.SetPass(1);
    ASSERT_EQ(loaded->Serialize(ar), LSOK);
    ASSERT_NE(loaded->GetBrain(), nullptr);
    ASSERT_NE(loaded->_cover.GetRef(), nullptr);
    CoverInfo record;
    // A copy has equal contents but is another object, so the two start out apart. For the second
    // case the position is moved from z = 5 to z = 6, which is enough to count as a different
    // cover.
    record._payload = new CoverVars(*loaded->_cover);
    if (!same) record._payload->_pos = Vector3P(4, 0, 6);
    loaded->GetBrain()->GetPath().SetCover(record, false);
    ar.SetPass(2);
    ASSERT_EQ(loaded->Serialize(ar), LSOK);
    // Pointers are compared, not contents. With an equal cover the path must end up holding the
    // man's very object; with a different one it keeps its own.
    const CoverVars *held = loaded->GetBrain()->GetPath().GetCover()._payload.GetRef();
    EXPECT_EQ(held == loaded->_cover.GetRef(), same);
    loaded->CleanUp();
  }
}

TEST_F(ManTest, IdentityArchiveCarriesThePersonOnly) {
  Ref<Man> man = NewMan();
  // In a save of the usual version this value would be written, since it is not the default.
  // "inOpenCover" is written there even for a new man, so the absence of both comes from the other
  // version argument.
  man->_tired = 0.4f;
  const std::string text = testsupport::ArchiveSaveText(*man, 0x10000);
  EXPECT_FALSE(HasKey(text, "tired")) << text;
  EXPECT_FALSE(HasKey(text, "inOpenCover")) << text;
}

TEST_F(ManTest, FailedTransferIsReportedAndEndsTheLoad) {
  Ref<Man> man = NewMan();
  // This entry comes after "inOpenCover" and is not at its default, so it is in the text. If the
  // loaded man still has 0, the load did stop at the failed entry.
  man->_leaveCoverSemaphore = 3;
  std::string text = SaveText(*man);
  // "inOpenCover" has no default: without it the load fails there.
  const size_t at = text.find("inOpenCover=");
  ASSERT_NE(at, std::string::npos) << text;
  text.erase(at, text.find(';', at) + 1 - at);
  Ref<Man> loaded = NewMan();
  banktest::FrameLines frame;
  EXPECT_NE(testsupport::ArchiveLoadFirstPass(text, *loaded), LSOK);
  EXPECT_NE(Joined(frame).find("Error in statement: ar.Serialize(\"inOpenCover\", _inOpenCover, 1)"),
            std::string::npos)
      << Joined(frame);
  // The entries after it keep their values.
  EXPECT_EQ(loaded->_leaveCoverSemaphore, 0);
}

TEST_F(ManTest, SavedValuesOutsideTheirRangesAreBroughtBack) {
  Ref<Man> man = NewMan();
  const std::string base = SaveText(*man);
  // Each case gives the full set of expected values, so one bad entry is also shown to leave the
  // others alone. A ladder index of -7 becomes -1, and ladder positions are held within -1 to 1.
  // 1e39 is beyond the range of a float and loads as 0. An unknown enum name gives the default and
  // one reported line.
  struct Case {
    const char *entry;
    int32_t ladderIndex;
    float ladderPosition, gunX;
    CoverState cover;
    UnitPosition commanded;
    int unknownLines;
  } cases[] = {
      {"ladderIndex=-7;", -1, 0.0f, 0.0f, CoverNo, UPAuto, 0},
      {"ladderIndex=3;", 3, 0.0f, 0.0f, CoverNo, UPAuto, 0},
      {"ladderPosition=9;", -1, 1.0f, 0.0f, CoverNo, UPAuto, 0},
      {"ladderPosition=-9;", -1, -1.0f, 0.0f, CoverNo, UPAuto, 0},
      {"gunXRotWanted=1e39;", -1, 0.0f, 0.0f, CoverNo, UPAuto, 0},
      {"gunXRotWanted=0.25;", -1, 0.0f, 0.25f, CoverNo, UPAuto, 0},
      {"coverState=\"Sideways\";", -1, 0.0f, 0.0f, CoverNo, UPAuto, 1},
      {"coverState=\"InCover\";", -1, 0.0f, 0.0f, CoverInCover, UPAuto, 0},
      {"unitPosCommanded=\"Kneeling\";", -1, 0.0f, 0.0f, CoverNo, UPAuto, 1},
      {"unitPosCommanded=\"Down\";", -1, 0.0f, 0.0f, CoverNo, UPDown, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.entry);
    std::string text = base;
    // The entry replaces the saved one of the same key.
    const std::string key = std::string(c.entry).substr(0, std::string(c.entry).find('=') + 1);
    // The leading newline makes the search match only at the start of a line. The newline itself
    // is kept: with it at 10 and the semicolon at 30, the characters 11 to 30 go, 20 in all. A key
    // missing from the base save, such as "coverState", is simply appended below.
    if (const size_t at = text.find("\n" + key); at != std::string::npos) text.erase(at + 1, text.find(';', at) - at);
    text += std::string(c.entry) + "\n";
    Ref<Man> loaded = NewMan();
    // Opened after the man was made, so lines from his construction are not mixed with those from
    // loading.
    banktest::FrameLines frame;
    ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
    EXPECT_EQ(loaded->_ladderIndex, c.ladderIndex);
    EXPECT_EQ(loaded->_ladderPosition, c.ladderPosition);
    EXPECT_EQ(loaded->_gunXRotWanted, c.gunX);
    EXPECT_EQ(loaded->_gunXRot, c.gunX);
    EXPECT_EQ(loaded->_coverState, c.cover);
    EXPECT_EQ(loaded->_unitPosCommanded, c.commanded);
    int unknown = 0;
    // The comparison counts as 1 or 0, so this adds one for each line that reports an unknown
    // name.
    for (const std::string &line : frame.lines) unknown += line.find("Unknown enum value") != std::string::npos;
    EXPECT_EQ(unknown, c.unknownLines) << Joined(frame);
  }
}

TEST(ManPersonTest, StandardPostureForTheCombatMode) {
  struct Case {
    int mode;
    bool handGun, weapon, primary;
    int posture;
  };
  // Without a weapon the posture is 12, even with the handgun and primary flags set. A weapon that
  // is neither handgun nor primary gives 12 as well. The other rows depend on the mode: 10 for
  // mode 1, 9 for mode 3 with a handgun, 8 for mode 4 with a primary weapon.
  const Case cases[] = {{1, true, false, true, 12}, {4, false, false, false, 12}, {1, false, true, true, 10},
                        {2, false, true, false, 12}, {3, true, true, false, 9},   {4, false, true, true, 8}};
  for (const Case &c : cases)
    EXPECT_EQ(Man::StandardPostureFor(c.mode, c.handGun, c.weapon, c.primary), c.posture)
        << c.mode << " " << c.handGun << " " << c.weapon << " " << c.primary;
}

TEST(ManPersonTest, NextVariantTimeIsHeldInRange) {
  struct Case {
    int32_t now;
    float delay;
    int32_t expected;
  };
  // The delay is in seconds and the time in milliseconds: 1000 + 2.5 * 1000 = 3500. A fraction of
  // a millisecond and a negative delay both give "now". NaN and infinity give now + 600000. Finite
  // sums beyond int32_t stop at 0x7FFFFFFF, as 0x7FFFFF00 + 1000 would pass it. Casting such
  // floats to an integer unchecked would be undefined behaviour.
  const Case cases[] = {{1000, 2.5f, 3500},
                        {1000, 0.0004f, 1000},
                        {1000, -3.0f, 1000},
                        {1000, std::numeric_limits<float>::quiet_NaN(), 601000},
                        {1000, std::numeric_limits<float>::infinity(), 601000},
                        {0x7FFFFF00, 1.0f, 0x7FFFFFFF},
                        {1000, 1e30f, 0x7FFFFFFF}};
  for (const Case &c : cases) EXPECT_EQ(Man::NextVariantTime(c.now, c.delay), c.expected) << c.delay;
}

TEST_F(ManTest, HeadAndLookDirectionsFollowTheAngles) {
  Ref<Man> man = NewMan();
  EXPECT_EQ(man->GetHeadDirection(), Vector3P(0, 0, 1));
  // A positive X angle raises the head. The direction is (0, sin 0.5, cos 0.5), about (0, 0.479,
  // 0.878).
  man->_headXRot = 0.5f;
  const Vector3P head = man->GetHeadDirection();
  EXPECT_FLOAT_EQ(head.X(), 0.0f);
  EXPECT_FLOAT_EQ(head.Y(), 0.47942555f);
  EXPECT_FLOAT_EQ(head.Z(), 0.87758255f);
  // The player's person: his head turns beyond the AI's head limits.
  world.SetRealPlayer(man);
  // Deliberately not of unit length: sqrt(1 + 1 + 4) = sqrt(6). The wanted direction must come
  // back normalised, so its X is -1 / 2.449, about -0.408.
  const Vector3P v(-1, 1, 2);
  man->SetLookDirection(v);
  const Vector3P wanted = man->GetHeadWantedDirection();
  const float n = std::sqrt(6.0f);
  EXPECT_NEAR(wanted.X(), -1 / n, 1e-6f);
  EXPECT_NEAR(wanted.Y(), 1 / n, 1e-6f);
  EXPECT_NEAR(wanted.Z(), 2 / n, 1e-6f);
  EXPECT_FLOAT_EQ(man->_lookYRotWanted, man->_headYRotWanted);

  man->_lookYRotWanted = man->_lookXRotWanted = 0;
  int context = 0;
  // The second argument is subtracted from the elevation: from 0 the wanted angles go to 0.1
  // sideways and -0.2 up and down. Head and look get the same values.
  man->TurnHeadAndLook(0.1f, 0.2f, &context, true, false);
  EXPECT_FLOAT_EQ(man->_lookYRotWanted, 0.1f);
  EXPECT_FLOAT_EQ(man->_lookXRotWanted, -0.2f);
  EXPECT_FLOAT_EQ(man->_headYRotWanted, 0.1f);
  EXPECT_FLOAT_EQ(man->_headXRotWanted, -0.2f);
  EXPECT_EQ(man->_gunnerContext, &context);
  // With the two flags exchanged the sideways angle stays at 0.1, while the elevation is lowered
  // once more, from -0.2 to -0.4.
  man->TurnHeadAndLook(0.1f, 0.2f, &context, false, true);
  EXPECT_FLOAT_EQ(man->_lookYRotWanted, 0.1f);
  EXPECT_FLOAT_EQ(man->_lookXRotWanted, -0.4f);
  man->ResetHeadAndLookElevation();
  EXPECT_EQ(man->_headXRotWanted, 0.0f);
  EXPECT_EQ(man->_lookXRotWanted, 0.0f);
  // The world is a member of the fixture and outlives this local man, so it must let go of him
  // here.
  world.SetRealPlayer(nullptr);
}

TEST_F(ManTest, ASeatedManTurnsHisHeadAsTheSeatViewsAsk) {
  Ref<Man> man = NewMan();
  // The AI crew head step: the head faces the orientation's direction.
  Matrix3P turned;
  turned.SetRotationY(-0.5f);
  man->SetHeadOrientation(turned);
  const Vector3P head = man->GetHeadDirection();
  EXPECT_NEAR(head.X(), turned.Direction().X(), 1e-6f);
  EXPECT_NEAR(head.Y(), turned.Direction().Y(), 1e-6f);
  EXPECT_NEAR(head.Z(), turned.Direction().Z(), 1e-6f);
  // The wanted angle is set along with the current one. Otherwise the head would turn back towards
  // the old wanted angle in later steps.
  EXPECT_FLOAT_EQ(man->_headYRotWanted, man->_headYRot);

  // The player's head turn: speeds over the step, a dive speed lowering
  // the look, then the view's limits (30 and 10 degrees).
  ViewPars view;
  view._minAngleY = -30, view._maxAngleY = 30, view._minAngleX = -10, view._maxAngleX = 10;
  man->_lookYRotWanted = man->_lookXRotWanted = 0;
  // Speeds are multiplied by the step: 1.0 * 0.1 = 0.1 sideways, and 0.5 * 0.1 = 0.05 taken off
  // the elevation. Both are within the limits, of which the narrower, 10 degrees, is about 0.175
  // radians.
  man->TurnHeadInView(1.0f, 0.5f, view, 0.1f);
  EXPECT_FLOAT_EQ(man->_lookYRotWanted, 0.1f);
  EXPECT_FLOAT_EQ(man->_lookXRotWanted, -0.05f);
  EXPECT_FLOAT_EQ(man->_headYRotWanted, 0.1f);
  EXPECT_FLOAT_EQ(man->_headXRotWanted, -0.05f);
  // The angles would reach 0.1 - 2 = -1.9 and -0.05 + 2 = 1.95, far outside the view. They are
  // held at -30 and 10 degrees, that is about -0.524 and 0.175 radians.
  man->TurnHeadInView(-20.0f, -20.0f, view, 0.1f);
  EXPECT_NEAR(man->_lookYRotWanted, -30 * ViewAngleLimits::DegToRad, 1e-6f);
  EXPECT_NEAR(man->_lookXRotWanted, 10 * ViewAngleLimits::DegToRad, 1e-6f);
}

TEST_F(ManTest, PersonInterfaceRowsOfAManAndOfAPlainPerson) {
  Ref<Man> man = NewMan();
  man->ToggleZoomIn();
  EXPECT_TRUE(man->IsZoomInToggled());
  man->ClearZoomInToggle();
  EXPECT_FALSE(man->IsZoomInToggled());
  // Toggled twice, so the state is back to off without the clearing call used for zooming in.
  man->ToggleZoomOut();
  man->ToggleZoomOut();
  EXPECT_FALSE(man->IsZoomOutToggled());

  Ref<Man> building = NewMan();
  // Another man plays the building. The ladder must match in both the object and the index, so
  // index 2 on the same object is refused.
  man->_ladderBuilding = SoftLink<Object>(building.GetRef());
  man->_ladderIndex = 1;
  EXPECT_TRUE(man->IsOnThisLadder(building, 1));
  EXPECT_FALSE(man->IsOnThisLadder(building, 2));

  // The answer is true only while the action and the object both match and _cursorActionDone is
  // still false. Once that flag is set, the same matching pair gives false.
  man->_cursorAction = 3;
  man->_cursorObject = SoftLink<Object>(building.GetRef());
  EXPECT_TRUE(man->IsCursorActionDone(3, building));
  EXPECT_FALSE(man->IsCursorActionDone(4, building));
  EXPECT_FALSE(man->IsCursorActionDone(3, man));
  man->_cursorActionDone = true;
  EXPECT_FALSE(man->IsCursorActionDone(3, building));

  // A move name that is not known gives the neutral speed factor 1.
  EXPECT_FLOAT_EQ(man->GetMoveSpeed("NoSuch"), 1.0f);
  EXPECT_FALSE(man->HasVoice());

  // A person that is no man answers the neutral values.
  Person &plain = *man;
  // Naming Person in the call bypasses virtual dispatch, so the base versions run on this same
  // man. The last check shows it: his ladder members still match the building and index 1, yet
  // Person answers false.
  EXPECT_EQ(plain.Person::GetGenericNames(), RString("Default"));
  EXPECT_FLOAT_EQ(plain.Person::GetMoveSpeed("A"), 1.0f);
  EXPECT_EQ(plain.Person::GetHeadDirection(), Vector3P(0, 0, 1));
  EXPECT_TRUE(plain.Person::IsNVGModelReady());
  EXPECT_FALSE(plain.Person::IsOnThisLadder(building, 1));
}

TEST_F(ManTest, WeaponChangesKeepTheGogglesAndHandgunFlags) {
  Ref<Man> man = NewMan();
  ASSERT_GE(man->AddWeaponByName("Goggles", true), 0);
  EXPECT_FALSE(man->CanUseNVG());
  // Adding a weapon does not update the goggles flag by itself, as the check before shows. The
  // flag follows only when WeaponsChanged is called.
  man->WeaponsChanged();
  EXPECT_TRUE(man->_hasNvg);
  EXPECT_TRUE(man->CanUseNVG());
  // Goggles without an optics model are ready and draw nothing.
  EXPECT_TRUE(man->IsNVGModelReady());
  man->SetNVG(true);
  EXPECT_TRUE(man->IsNVGOn());
  // The flag is set by hand although the man carries nothing but goggles. WeaponsChanged has to
  // clear it, since no handgun backs it.
  man->_handGun = true;
  man->WeaponsChanged();
  EXPECT_FALSE(man->_handGun);

  // The goggles survive the removal of all weapons and have to be removed by name. Night vision
  // was switched on above, so the last checks also show that it goes off with them.
  man->RemoveAllWeapons();
  EXPECT_GE(man->FindWeaponByKind(WSNVGoggles), 0);
  man->RemoveWeaponByName("Goggles");
  man->WeaponsChanged();
  EXPECT_FALSE(man->_hasNvg);
  EXPECT_FALSE(man->_nvg);
  EXPECT_FALSE(man->CanUseNVG());
}

// Sets the user action values for one head-input read, zeroing them after.
class HeadInputScope {
public:
  explicit HeadInputScope(std::vector<std::pair<int32_t, float>> values) : _values(std::move(values)) {
    for (const auto &[action, value] : _values) GInput().FeedActionValue(action, value);
  }
  // The input object is global, so values left in it would be read again by the next ReadHeadInput
  // in the test.
  ~HeadInputScope() {
    for (const auto &entry : _values) GInput().FeedActionValue(entry.first, 0.0f);
  }

private:
  std::vector<std::pair<int32_t, float>> _values;
};

TEST_F(ManTest, HeadInputTurnsTheLookByTheKeys) {
  // One man goes through all the blocks, so their order matters: the elevation 0.3 saved in the
  // second block is the one restored in the fourth.
  Ref<Man> man = NewMan();
  {
    // The value is scaled to an angle and not by the time step: 0.5 * pi = 1.5707964.
    HeadInputScope keys({{UALookLeftCont, 0.5f}});
    man->ReadHeadInput(0.1f, false);
    EXPECT_FLOAT_EQ(man->_headYRotWantedCont, 1.5707964f);
  }
  man->_lookXRotWanted = 0.3f;
  {
    // A key held down turns at 2 radians per second, so a step of 0.1 gives 0.2. The second
    // argument is true here, and the elevation at that moment is put aside for later.
    HeadInputScope keys({{UALookLeft, 1.0f}});
    man->ReadHeadInput(0.1f, true);
    EXPECT_FLOAT_EQ(man->_lookYRotWanted, 0.2f);
    EXPECT_FLOAT_EQ(man->_lookXRotSaved, 0.3f);
  }
  {
    man->_lookYRotWanted = 0;
    // The elevation is no longer zero at this point, so the diagonal key is judged by the
    // difference. Each axis gets 0.2 / sqrt(2) = 0.1414, which keeps the diagonal as fast as a
    // straight turn.
    const float pitch = man->_lookXRotWanted;
    HeadInputScope keys({{UALookLeftUp, 1.0f}});
    man->ReadHeadInput(0.1f, true);
    EXPECT_FLOAT_EQ(man->_lookYRotWanted, 0.14142136f);
    EXPECT_FLOAT_EQ(man->_lookXRotWanted - pitch, 0.14142136f);
  }
  {
    HeadInputScope keys({{UALookLeftDown, 1.0f}});
    man->ReadHeadInput(0.1f, false);
    EXPECT_FLOAT_EQ(man->_headYRotInput, 3.1101768f);
    EXPECT_EQ(man->_lookYRotWanted, 0.0f);
    // Leaving free look restores the saved elevation.
    EXPECT_FLOAT_EQ(man->_lookXRotWanted, 0.3f);
    EXPECT_EQ(man->_lookXRotSaved, 0.0f);
  }
  {
    // The centre press is fed apart from the scope and wins over the left key held at the same
    // time: all three angles go to 0.
    GInput().FeedActionPress(UALookCenter);
    HeadInputScope keys({{UALookLeft, 1.0f}});
    man->ReadHeadInput(0.1f, false);
    EXPECT_EQ(man->_headYRotInput, 0.0f);
    EXPECT_EQ(man->_lookXRotWanted, 0.0f);
    EXPECT_EQ(man->_lookYRotWanted, 0.0f);
  }
}

TEST_F(ManTest, IdleLookOfAnAIManDrawsNewTimers) {
  Ref<Man> man = NewMan();
  man->_headYRotWanted = man->_lookXRotWanted = 0.4f;
  // Both timers are at zero, so this call is the one that draws new ones. The head and look angles
  // are set to 0.4 first to show that they are brought back to 0 as well.
  man->_lookAroundWait = 0;
  man->_lookAroundTime = 0;
  EXPECT_FALSE(man->SimulateIdleLook(0.1f));
  EXPECT_EQ(man->_headYRotWanted, 0.0f);
  EXPECT_EQ(man->_lookXRotWanted, 0.0f);
  EXPECT_GE(man->_lookAroundWait, 1.0f);
  EXPECT_LE(man->_lookAroundWait, 5.0f);
  EXPECT_GE(man->_lookAroundTime, 2.0f);
  EXPECT_LE(man->_lookAroundTime, 5.0f);
  // The look timer counts down first.
  const float wait = man->_lookAroundWait, hold = man->_lookAroundTime;
  // The wait is at least 1 second after the draw, so half a second cannot use it up. No new draw
  // interferes, and the hold time must stay exactly as it was.
  man->SimulateIdleLook(0.5f);
  EXPECT_FLOAT_EQ(man->_lookAroundWait, wait - 0.5f);
  EXPECT_FLOAT_EQ(man->_lookAroundTime, hold);
}
