// Magazine types loaded through the magazine bank (every key, the derived
// values, the ammunition, the user counts of the shape and the model) and
// magazines: construction with the network identity, the masked count, the
// save game and message 110.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Entities/weaponObject.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/archiveText.hpp"

namespace {

// Every key of a magazine class with a distinct value, by name.
std::map<std::string, std::string> MagazineKeys() {
  // Values are raw configuration text, so strings carry their own quotes and an empty string is a
  // pair of quotes. Being a map, the table is written out in alphabetical order of the keys.
  return {{"scope", "2"},
          {"displayName", "\"Mag\""},
          {"picture", "\"\\pics\\m1\""},
          {"nameSound", "\"mag\""},
          {"type", "256"},
          {"count", "30"},
          {"maxLeadSpeed", "120"},
          {"initSpeed", "500"},
          {"reloadAction", "\"ManActReloadMagazine\""},
          {"modelSpecial", "\"\""},
          {"model", "\"\""},
          {"ammo", "\"A1\""}};
}

// A class with the keys, edited: a value replaces one, "-" drops it.
std::string MagazineClass(const std::string &name, const std::map<std::string, std::string> &edits = {},
                          const std::string &extra = "") {
  std::map<std::string, std::string> keys = MagazineKeys();
  // Assigning by key also adds names the table lacks. With {"count", "-"} the loop below skips
  // count, while {"count", "5"} would write count = 5. Text in extra is appended as it stands, for
  // optional keys.
  for (const auto &[key, value] : edits) keys[key] = value;
  std::string text = "class " + name + " { class Library { libTextDesc = \"About\"; }; ";
  for (const auto &[key, value] : keys)
    if (value != "-") text += key + " = " + value + "; ";
  return text + extra + "};\n";
}

// The local player id the constructor reads.
class MagazineNetwork : public NetworkManager {
public:
  int32_t GetPlayer() const override { return player; }
  int32_t player = 0;
};

// TearDown runs while the engine, line and world members are still alive, as they are destroyed
// with the fixture afterwards. It restores the network instance first, then clears the types
// together with their configuration, and flushes the model caches last.
class MagazineTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override { previousNetwork = NetworkManager::SetInstance(&network); }
  void TearDown() override {
    NetworkManager::SetInstance(previousNetwork);
    ClearTypesAndConfig();
    FlushModelCaches();
  }
  // CfgAmmo "A1", the AI class "Crate" and the magazine classes given.
  void UseMagazines(const std::string &classes) {
    // Crate is a real vehicle class that is not ammunition. It lets a test tell a class of the
    // wrong kind from a name that has no class.
    Use("class CfgVehicles { class Crate { scope = 1; simulation = \"thing\"; AI_TYPE_KEYS; }; };\n"
        "class CfgAmmo { class A1 { simulation = \"shotBullet\"; }; };\n"
        "class CfgMagazines {\n" +
        classes + "};\n");
  }
  Ref<MagazineType> Type(const char *name) { return MagazineTypes().New(name); }
  // The Ref returned by the bank is a temporary, so this plain pointer is good only while
  // something else, such as the bank, holds the type. It is null if A1 is not an ammunition type.
  AmmoType *A1() { return dynamic_cast<AmmoType *>(VehicleTypes().New("A1").GetRef()); }

  banktest::DummyEngineScope scope;
  entitytest::EntityLines lines;
  entitytest::WorldScope world;
  MagazineNetwork network;
  NetworkManager *previousNetwork = nullptr;
};

// ---- the type ----

TEST_F(MagazineTest, TheBankLoadsEachNameOnceWithEveryKey) {
  UseMagazines(MagazineClass("M1"));
  Ref<MagazineType> m1 = Type("M1");
  ASSERT_NE(m1.GetRef(), nullptr);
  EXPECT_EQ(Type("m1").GetRef(), m1.GetRef()) << "one type per name, case ignored";
  EXPECT_EQ(MagazineTypes().Size(), 1);
  EXPECT_STREQ(m1->GetName().Data(), "M1");
  EXPECT_EQ(m1->GetScope(), 2);
  EXPECT_STREQ(m1->GetDisplayName().Data(), "Mag");
  EXPECT_STREQ(m1->GetNameSound().Data(), "mag");
  EXPECT_STREQ(m1->GetLibraryText().Data(), "About");
  EXPECT_EQ(m1->GetMagazineType(), 256);
  EXPECT_EQ(m1->GetMaxAmmo(), 30);
  EXPECT_FLOAT_EQ(m1->GetMaxLeadSpeed(), 120.0f);
  EXPECT_EQ(m1->GetInitSpeed(), 500.0f);
  // Derived from initSpeed at load, not read from a key of its own: 1 / 500 = 0.002.
  EXPECT_EQ(m1->GetInvInitSpeed(), 1.0f / 500.0f);
  // The configured value is "ManActReloadMagazine"; the type stores it without the leading
  // "ManAct".
  EXPECT_STREQ(m1->GetReloadAction().Data(), "ReloadMagazine");
  // Without the optional keys: their defaults.
  EXPECT_EQ(m1->GetValue(), 1.0f);
  EXPECT_FALSE(m1->GetUseAction());
  EXPECT_TRUE(m1->GetUseActionTitle().IsEmpty());
  EXPECT_EQ(m1->GetTracersEvery(), 0);
  EXPECT_EQ(m1->GetLastRoundsTracer(), 0);
  EXPECT_FALSE(lines.Has("M1")) << "a complete class loads without a line";
  // Types go before the configuration they were read from.
  m1.Free();

  UseMagazines(MagazineClass("M2", {}, "value = 3; useAction = 1; useActionTitle = \"Use\"; tracersEvery = 4; "
                                       "lastRoundsTracer = 5;"));
  Ref<MagazineType> m2 = Type("M2");
  EXPECT_EQ(m2->GetValue(), 3.0f);
  EXPECT_TRUE(m2->GetUseAction());
  EXPECT_STREQ(m2->GetUseActionTitle().Data(), "Use");
  EXPECT_EQ(m2->GetTracersEvery(), 4);
  EXPECT_EQ(m2->GetLastRoundsTracer(), 5);
}

TEST_F(MagazineTest, InverseSpeedAndReloadActionName) {
  struct SpeedCase {
    const char *initSpeed;
    float inverse;
  };
  // Zero and negative speeds both give 1e10 instead of a division, so the inverse stays finite and
  // positive for them.
  for (const SpeedCase &c : {SpeedCase{"500", 1.0f / 500.0f}, SpeedCase{"0", 1e10f}, SpeedCase{"-5", 1e10f}}) {
    SCOPED_TRACE(c.initSpeed);
    UseMagazines(MagazineClass("S", {{"initSpeed", c.initSpeed}}));
    // The type is held only for this statement, so no reference to it is left when the next round
    // replaces the configuration and loads S again.
    EXPECT_EQ(Type("S")->GetInvInitSpeed(), c.inverse);
  }
  struct ActionCase {
    const char *value, *stored;
  };
  // The prefix is matched without regard to case and the rest keeps its spelling: "MANACTreload"
  // becomes "reload". A name without the prefix is kept whole, and "ManAct" alone leaves an empty
  // string.
  for (const ActionCase &c : {ActionCase{"ManActReloadMagazine", "ReloadMagazine"}, ActionCase{"MANACTreload", "reload"},
                              ActionCase{"ReloadMagazine", "ReloadMagazine"}, ActionCase{"ManAct", ""},
                              ActionCase{"", ""}}) {
    SCOPED_TRACE(c.value);
    UseMagazines(MagazineClass("R", {{"reloadAction", std::string("\"") + c.value + "\""}}));
    EXPECT_STREQ(Type("R")->GetReloadAction().Data(), c.stored);
  }
}

TEST_F(MagazineTest, MissingKeysAndPrivateScopeAreReportedAndTheLoadGoesOn) {
  UseMagazines(MagazineClass("Short", {{"count", "-"}}) + MagazineClass("Hidden", {{"scope", "0"}}));
  Ref<MagazineType> shortType = Type("Short");
  // The report gives the full path of the key, so the message alone tells which class is
  // incomplete.
  EXPECT_TRUE(lines.Has("No entry 'config.cpp/CfgMagazines/Short.count'.")) << lines.lines.size();
  EXPECT_EQ(shortType->GetMaxAmmo(), 0);
  EXPECT_EQ(shortType->GetInitSpeed(), 500.0f) << "read after the missing key";
  EXPECT_NE(shortType->GetAmmo(), nullptr);

  Ref<MagazineType> hidden = Type("Hidden");
  EXPECT_EQ(Type("HIDDEN").GetRef(), hidden.GetRef());
  // Hidden was asked for twice with different case. A second load would have reported the private
  // scope again, so a count of 1 shows that the second request found the loaded type.
  EXPECT_EQ(lines.Count("warning: Error: creating magazine Hidden with scope=private"), 1) << "loaded once";
  EXPECT_EQ(hidden->GetMaxAmmo(), 30) << "the type is loaded all the same";

  // A name without a class is made and loaded too, with empty values.
  lines.lines.clear();
  Ref<MagazineType> none = Type("Nowhere");
  // A misspelt name cannot be found by testing the result for null. What shows it is the reports
  // and the empty values.
  ASSERT_NE(none.GetRef(), nullptr);
  EXPECT_EQ(Type("NOWHERE").GetRef(), none.GetRef());
  EXPECT_EQ(none->GetMaxAmmo(), 0);
  EXPECT_EQ(none->GetAmmo(), nullptr);
  EXPECT_TRUE(lines.Has("No entry")) << "what the class lacks is reported";
}

TEST_F(MagazineTest, TheAmmunitionMustBeAnAmmunitionType) {
  // One row per outcome: the configured name, the line expected in the log (null for none) and
  // whether the type ends up holding ammunition. An empty name is allowed and stays silent, unlike
  // a name that cannot be used.
  struct Case {
    const char *ammo;
    const char *line;
    bool held;
  };
  const Case cases[] = {{"A1", nullptr, true},
                        {"", nullptr, false},
                        {"NoSuchClass", "error: No class NoSuchClass", false},
                        {"Crate", "error: No ammo class Crate", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ammo);
    UseMagazines(MagazineClass("M1", {{"ammo", std::string("\"") + c.ammo + "\""}}));
    // Cleared after the configuration is in place, so the counts below cover just the load of the
    // magazine type.
    lines.lines.clear();
    Ref<MagazineType> m1 = Type("M1");
    if (c.held) {
      ASSERT_NE(m1->GetAmmo(), nullptr);
      EXPECT_EQ(m1->GetAmmo(), A1()) << "the vehicle type bank's object";
    } else {
      EXPECT_EQ(m1->GetAmmo(), nullptr);
    }
    if (c.line) {
      EXPECT_EQ(lines.Count(c.line), 1);
    }
    // The short needle matches both error texts, as "No class" and "No ammo class" each contain "o
    // class". Rows without an expected line must therefore have produced neither.
    EXPECT_FALSE(lines.Has("o class") && !c.line);
  }
}

TEST_F(MagazineTest, PictureNameFallsBackToTheClassName) {
  UseMagazines(MagazineClass("M1") + MagazineClass("Bare", {{"picture", "\"\""}}));
  EXPECT_STREQ(Type("M1")->GetPictureName().Data(), "\\pics\\m1");
  EXPECT_STREQ(Type("Bare")->GetPictureName().Data(), "Bare");
}

// ---- users of the shape and the model ----

TEST_F(MagazineTest, ShapeUsersHoldOneAmmunitionReference) {
  UseMagazines(MagazineClass("M1") + MagazineClass("Empty", {{"ammo", "\"\""}}));
  Ref<MagazineType> m1 = Type("M1");
  AmmoType *ammo = A1();
  // Taken after the type is loaded, so references made by loading are already in the base and the
  // checks see just what the shape users add.
  const int before = ammo->GetShapeRefCount();
  m1->ShapeAddRef();
  m1->ShapeAddRef();
  // Two users, one ammunition reference: the first user takes it and the second only raises the
  // type's own count. The count of the ammunition runs before + 1, before + 1, before + 1, before
  // over the two adds and two releases.
  EXPECT_EQ(ammo->GetShapeRefCount(), before + 1);
  m1->ShapeRelease();
  EXPECT_EQ(ammo->GetShapeRefCount(), before + 1);
  m1->ShapeRelease();
  EXPECT_EQ(ammo->GetShapeRefCount(), before);

  Ref<MagazineType> empty = Type("Empty");
  empty->ShapeAddRef();
  // Users are counted even when there is no ammunition to reference, so adds and releases balance
  // in the same way for such a type.
  EXPECT_EQ(empty->GetShapeUsers(), 1);
  empty->ShapeRelease();
  EXPECT_EQ(empty->GetShapeUsers(), 0);
}

TEST_F(MagazineTest, AReleaseWithoutAUserChangesNothing) {
  UseMagazines(MagazineClass("M1"));
  Ref<MagazineType> m1 = Type("M1");
  AmmoType *ammo = A1();
  const int before = ammo->GetShapeRefCount();
  lines.lines.clear();
  m1->ShapeRelease();
  EXPECT_EQ(lines.lines.size(), 1u);
  EXPECT_TRUE(lines.Has("M1"));
  // The count stays at 0 and does not drop to -1. From -1 the next user would bring it to 0, would
  // not be seen as the first, and the ammunition would go without its reference.
  EXPECT_EQ(m1->GetShapeUsers(), 0);
  EXPECT_EQ(ammo->GetShapeRefCount(), before);
  // The next first user still takes the ammunition's reference.
  m1->ShapeAddRef();
  EXPECT_EQ(ammo->GetShapeRefCount(), before + 1);
  m1->ShapeRelease();

  lines.lines.clear();
  // The model has its own user count, separate from the shape's, with the same rule: one report
  // and no change below zero.
  m1->ModelRelease();
  EXPECT_EQ(lines.lines.size(), 1u);
  EXPECT_EQ(m1->GetModelUsers(), 0);
}

TEST_F(MagazineTest, TheModelLoadsForTheFirstUserAndGoesWithTheLast) {
  // The configuration names the model without an extension, while the file on disk is mag.p3d. The
  // name checked further down shows that the type adds the extension.
  scope.dir.Write("data/mag.p3d", p3dwriter::WriteFile("MLOD", {p3dwriter::Triangle()}));
  UseMagazines(MagazineClass("M1", {{"model", "\"data\\mag\""}}) + MagazineClass("Plain"));
  Ref<MagazineType> m1 = Type("M1");
  // Loading the type does not load its model. GetModel stays null until there is a user, so code
  // that needs the model must call ModelAddRef first and balance it with ModelRelease.
  EXPECT_EQ(m1->GetModel(), nullptr);
  m1->ModelAddRef();
  ASSERT_NE(m1->GetModel(), nullptr);
  EXPECT_STREQ(m1->GetModel()->GetName(), "data\\mag.p3d");
  EXPECT_EQ(m1->GetModel(), GShapes().New("data\\mag.p3d", 0).GetRef()) << "the bank's model of flags 0";
  LODShapeWithShadow *model = m1->GetModel();
  m1->ModelAddRef();
  EXPECT_EQ(m1->GetModel(), model);
  m1->ModelRelease();
  // One of two users has gone, so the model must still be there. The pointer is cleared by the
  // release that brings the count back to zero.
  EXPECT_EQ(m1->GetModel(), model);
  m1->ModelRelease();
  EXPECT_EQ(m1->GetModel(), nullptr);

  Ref<MagazineType> plain = Type("Plain");
  // With an empty model name the add and release still pair up, and the model simply stays null.
  plain->ModelAddRef();
  EXPECT_EQ(plain->GetModel(), nullptr);
  plain->ModelRelease();
}

TEST_F(MagazineTest, TheSpecialModelIsAWeaponObjectThatOutlivesItsLastUser) {
  p3dwriter::Level visual = p3dwriter::Triangle();
  // The selection must carry the name given by selectionFireAnim in the class below, because the
  // fire animation looks it up in the model by that name.
  visual.tags = {p3dwriter::Selection("fire", {1, 1, 1}, {1})};
  scope.dir.Write("m/belt.p3d", p3dwriter::WriteFile("MLOD", {visual}));
  UseMagazines(MagazineClass("Belt", {{"modelSpecial", "\"m\\belt\""}}, "selectionFireAnim = \"fire\";") +
               MagazineClass("Plain"));
  Ref<MagazineType> belt = Type("Belt");
  AmmoType *ammo = A1();
  const int before = ammo->GetShapeRefCount();
  belt->ShapeAddRef();
  WeaponObject *object = belt->GetSpecialObject();
  ASSERT_NE(object, nullptr);
  // The test keeps its own reference, so the model can still be asked about its load handler after
  // the type has released its last user.
  Ref<LODShapeWithShadow> model = object->GetShape();
  ASSERT_NE(model.GetRef(), nullptr);
  EXPECT_EQ(model.GetRef(), GShapes().Find(RStringB("m\\belt.p3d"), 0, false)) << "the bank's model of flags 0";
  // While it has shape users the type is registered as a load handler of the model, and level 0 is
  // already bound to the "fire" selection. Compare the state after the release below, where both
  // are undone.
  EXPECT_TRUE(model->HasLoadHandler(belt));
  EXPECT_EQ(belt->GetFireAnimation().GetInitCount(0), 1);
  EXPECT_EQ(belt->GetFireAnimation().GetSelection(0), model->FindNamedSel(0, "fire"));
  EXPECT_EQ(ammo->GetShapeRefCount(), before + 1);

  belt->ShapeRelease();
  // The last release has to take the type off the model's handlers, since the model can live on in
  // other hands and would otherwise keep a handler with no users behind it.
  EXPECT_FALSE(model->HasLoadHandler(belt));
  EXPECT_EQ(belt->_registeredCount, 0);
  EXPECT_EQ(belt->GetFireAnimation().GetInitCount(0), 0) << "the levels were unbound";
  EXPECT_EQ(ammo->GetShapeRefCount(), before);
  // This differs from the plain model, whose pointer becomes null with the last user. A non-null
  // special object therefore does not prove that the type has shape users.
  EXPECT_EQ(belt->GetSpecialObject(), object) << "the object stays";

  // The next first user makes a new object.
  belt->ShapeAddRef();
  EXPECT_NE(belt->GetSpecialObject(), nullptr);
  EXPECT_TRUE(model->HasLoadHandler(belt));
  belt->ShapeRelease();

  Ref<MagazineType> plain = Type("Plain");
  plain->ShapeAddRef();
  EXPECT_EQ(plain->GetSpecialObject(), nullptr);
  // Without a special model there is nothing to register with, so the count of registrations stays
  // at 0 even though the type has a user.
  EXPECT_EQ(plain->_registeredCount, 0);
  plain->ShapeRelease();
}

// ---- magazines ----

TEST_F(MagazineTest, ANewMagazineTakesTheWorldsNumberAndThePlayersId) {
  UseMagazines(MagazineClass("M1"));
  // Both sources are set before the constructor runs, because it reads them once: the world's
  // counter gives 7 and then 8, leaving 9 as the next number, and the network gives player 2.
  world.world.SetNextMagazineID(7);
  network.player = 2;
  Ref<MagazineType> m1 = Type("M1");
  Ref<Magazine> first = new Magazine(m1);
  EXPECT_EQ(first->GetType(), m1.GetRef());
  EXPECT_EQ(first->GetAmmo(), 0);
  EXPECT_EQ(first->_burstLeft, 0);
  EXPECT_EQ(first->_reload, 0.0f);
  // The one timing that starts at 1 and not 0. The save game test below relies on the same
  // default.
  EXPECT_EQ(first->_reloadDuration, 1.0f);
  EXPECT_EQ(first->_reloadMagazine, 0.0f);
  EXPECT_EQ(first->_reloadMagazineTotal, 0.0f);
  EXPECT_EQ(first->_creator, 2);
  EXPECT_EQ(first->_id, 7);
  Ref<Magazine> second = new Magazine(m1);
  EXPECT_EQ(second->_id, 8);
  EXPECT_EQ(world.world.GetNextMagazineID(), 9);

  // The fixture's player is still 2 here, so the 0 shows that the id comes from the current
  // network instance and falls back to 0 when there is none.
  NetworkManager::SetInstance(nullptr);
  Ref<Magazine> offline = new Magazine(m1);
  EXPECT_EQ(offline->_creator, 0) << "without a session";
  NetworkManager::SetInstance(&network);
}

TEST_F(MagazineTest, AMagazineIsAShapeUserOfItsTypeForItsLife) {
  UseMagazines(MagazineClass("M1"));
  Ref<MagazineType> m1 = Type("M1");
  AmmoType *ammo = A1();
  const int before = ammo->GetShapeRefCount();
  {
    // The constructor adds a shape user to the type and the destructor releases it. The inner
    // block ends the magazine's life so that both sides can be checked.
    Ref<Magazine> magazine = new Magazine(m1);
    EXPECT_EQ(m1->GetShapeUsers(), 1);
    EXPECT_EQ(ammo->GetShapeRefCount(), before + 1);
  }
  EXPECT_EQ(m1->GetShapeUsers(), 0);
  EXPECT_EQ(ammo->GetShapeRefCount(), before);
  lines.lines.clear();
  { Ref<Magazine> none = new Magazine(nullptr); }
  // A null type is accepted. No line may appear, which also means the destructor does not try to
  // release a user that was never added.
  EXPECT_TRUE(lines.lines.empty());
}

TEST_F(MagazineTest, TheCountIsExactAndKeptMasked) {
  Ref<Magazine> magazine = new Magazine(nullptr);
  // The extremes are here because masking has to be undone without losing a bit, for negative
  // counts as well. The stored word is compared for 1 and 30 only; for the other values the test
  // makes no claim about it.
  for (int value : {0, 1, 30, -1, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(value);
    magazine->SetAmmo(value);
    EXPECT_EQ(magazine->GetAmmo(), value);
    if (value == 1 || value == 30) {
      EXPECT_NE(magazine->GetAmmoWord(), uint32_t(value));
    }
  }
}

// ---- save game ----

// A holder of one magazine and one magazine type reference.
struct MagazineHolder : SerializeClass {
  Ref<Magazine> magazine;
  Ref<MagazineType> type;
  LSError Serialize(ParamArchive &ar) override {
    // The magazine is saved as an object with its members, whereas the type below is saved as a
    // reference. It is written first, and the key helper relies on that: it searches for "class
    // magazine", which is also the beginning of "class magazineType".
    PAR_CHECK(ar.Serialize("magazine", magazine, 1));
    PAR_CHECK(ar.SerializeRef("magazineType", type, 1));
    return LSOK;
  }
};

// The keys the text of the subclass of that name holds, in order.
std::vector<std::string> MagazineSavedKeys(const std::string &text, const std::string &cls) {
  std::vector<std::string> keys;
  // Scans the text, it does not parse it. For class magazine { type="M1";creator=2;id=7;}; the
  // result is type, creator, id. The body ends at the first "};", so the class must not contain
  // another class, and values must not contain '=' or ';'.
  size_t at = text.find("class " + cls);
  if (at == std::string::npos) return keys;
  at = text.find('{', at) + 1;
  const size_t end = text.find("};", at);
  while (at < end) {
    const size_t eq = text.find('=', at);
    if (eq == std::string::npos || eq >= end) break;
    // Steps back from '=' to the end of the previous statement, or to the opening brace for the
    // first key. Blanks and line ends left in front of the name are trimmed below.
    size_t start = text.find_last_of(";{\n", eq);
    std::string key = text.substr(start + 1, eq - start - 1);
    key.erase(0, key.find_first_not_of(" \t\r\n"));
    keys.push_back(key);
    at = text.find(';', eq) + 1;
  }
  return keys;
}

TEST_F(MagazineTest, ADefaultMagazineSavesItsTypeAndIdentityOnly) {
  UseMagazines(MagazineClass("M1"));
  world.world.SetNextMagazineID(7);
  network.player = 2;
  MagazineHolder saved;
  saved.magazine = new Magazine(Type("M1"));
  const std::string text = testsupport::ArchiveSaveText(saved);
  // Members at their defaults are left out, such as 0 rounds or a reload duration of 1. Creator
  // and id are written because they differ from the defaults here.
  EXPECT_EQ(MagazineSavedKeys(text, "magazine"), (std::vector<std::string>{"type", "creator", "id"})) << text;
  EXPECT_NE(text.find("type=\"M1\""), std::string::npos) << text;

  // The counter and the player are changed before loading, so values the constructor gives (5 and
  // 40) can be told from the saved ones (2 and 7).
  world.world.SetNextMagazineID(40);
  network.player = 5;
  MagazineHolder loaded;
  ASSERT_EQ(testsupport::ArchiveLoadText(text, loaded), LSOK);
  ASSERT_NE(loaded.magazine.GetRef(), nullptr);
  EXPECT_EQ(loaded.magazine->GetType(), Type("M1").GetRef());
  EXPECT_EQ(loaded.magazine->GetAmmo(), 0);
  EXPECT_EQ(loaded.magazine->_reloadDuration, 1.0f);
  EXPECT_EQ(loaded.magazine->_creator, 2);
  EXPECT_EQ(loaded.magazine->_id, 7);
  // Loading runs over the holder more than once, but just one number was used up. A magazine made
  // again in a later pass would have moved the counter to 42.
  EXPECT_EQ(world.world.GetNextMagazineID(), 41) << "one magazine made, in the first pass only";
}

TEST_F(MagazineTest, EveryValueRoundTrips) {
  UseMagazines(MagazineClass("M1"));
  MagazineHolder saved;
  saved.magazine = new Magazine(Type("M1"));
  Magazine &m = *saved.magazine;
  // Each value differs from what the constructor or the default would give, so a member missed by
  // saving or loading shows up. The fractions are exact in binary, which allows plain equality
  // below.
  m.SetAmmo(17);
  m._burstLeft = 2;
  m._reload = 0.25f;
  m._reloadDuration = 0.5f;
  m._reloadMagazine = 1.5f;
  m._reloadMagazineTotal = 3;
  m._creator = 4;
  m._id = 11;
  MagazineHolder loaded;
  ASSERT_EQ(testsupport::ArchiveLoadText(testsupport::ArchiveSaveText(saved), loaded), LSOK);
  ASSERT_NE(loaded.magazine.GetRef(), nullptr);
  const Magazine &l = *loaded.magazine;
  EXPECT_EQ(l.GetAmmo(), 17);
  EXPECT_EQ(l._burstLeft, 2);
  EXPECT_EQ(l._reload, 0.25f);
  EXPECT_EQ(l._reloadDuration, 0.5f);
  EXPECT_EQ(l._reloadMagazine, 1.5f);
  EXPECT_EQ(l._reloadMagazineTotal, 3.0f);
  EXPECT_EQ(l._creator, 4);
  EXPECT_EQ(l._id, 11);
}

TEST_F(MagazineTest, ObjectStatusArchivesHoldNoIdentity) {
  UseMagazines(MagazineClass("M1"));
  world.world.SetNextMagazineID(7);
  network.player = 2;
  MagazineHolder saved;
  saved.magazine = new Magazine(Type("M1"));
  const std::string text = testsupport::ArchiveSaveText(saved, 0x10005);
  // With this second argument the archive leaves out creator and id, which the same magazine would
  // write in an ordinary save.
  EXPECT_EQ(MagazineSavedKeys(text, "magazine"), (std::vector<std::string>{"type"})) << text;

  // Loading one keeps the values the constructor gave.
  std::string withIdentity = text;
  // The 10 is the length of type="M1"; so the two keys land straight after that statement, inside
  // the magazine's class.
  withIdentity.insert(withIdentity.find("type=\"M1\";") + 10, "creator=9;id=99;");
  network.player = 3;
  MagazineHolder loaded;
  ASSERT_EQ(testsupport::ArchiveLoadText(withIdentity, loaded), LSOK) << withIdentity;
  ASSERT_NE(loaded.magazine.GetRef(), nullptr);
  // Player 3 and number 8 come from the constructor, as the saved magazine had already taken 7.
  // The inserted 9 and 99 must be ignored even though they are present.
  EXPECT_EQ(loaded.magazine->_creator, 3);
  EXPECT_EQ(loaded.magazine->_id, 8);
}

TEST_F(MagazineTest, TheTypeNameDecidesWhatIsMade) {
  UseMagazines(MagazineClass("M1"));
  MagazineHolder untyped;
  // An empty type name still makes a magazine, just without a type, and its other members are
  // read. The rounds stand in the text as a plain 3; the masking applies to the value in memory.
  ASSERT_EQ(testsupport::ArchiveLoadText("version=1;\nclass magazine { type=\"\"; ammo=3; };\n", untyped), LSOK);
  ASSERT_NE(untyped.magazine.GetRef(), nullptr);
  EXPECT_EQ(untyped.magazine->GetType(), nullptr);
  EXPECT_EQ(untyped.magazine->GetAmmo(), 3);

  MagazineHolder nameless;
  // With no type key at all, nothing is made and the load still succeeds. Callers have to check
  // the reference, because the result code does not tell.
  ASSERT_EQ(testsupport::ArchiveLoadText("version=1;\nclass magazine { ammo=3; };\n", nameless), LSOK);
  EXPECT_EQ(nameless.magazine.GetRef(), nullptr);
}

// The configuration database hook while it lives: from failAfter on, the
// second answer to "the code of a missing member" differs from the first
// (a member with a default asks twice: its load, then its check), so the
// member asked then fails although it has a default.
class MagazineFailingDb : public ParamClassDbFunctions {
public:
  // Installs itself in the global hook and remembers the one before. The member initialiser runs
  // ahead of the body, so the old pointer is saved before it is overwritten.
  MagazineFailingDb() : _previous(GClassDbFunctions) { GClassDbFunctions = this; }
  ~MagazineFailingDb() override { GClassDbFunctions = _previous; }
  LSError GetNoEntryError() const override {
    ++calls;
    // With failAfter at 0 the first answer is LSNoEntry, the second LSStructure and the third
    // LSNoEntry again, so a single member fails. A negative failAfter turns the failure off.
    return failAfter >= 0 && calls - failAfter == 2 ? LSStructure : LSNoEntry;
  }
  mutable int calls = 0;
  int failAfter = -1;

private:
  ClassDbFunctions *_previous;
};

TEST_F(MagazineTest, AFailingMemberReportsItsStatementAndEndsTheTransfer) {
  UseMagazines(MagazineClass("M1"));
  // The members stand at the top level, without an enclosing class, because Serialize is called
  // directly on the magazine and not through a holder.
  const std::string text = "version=1;\ntype=\"M1\";\n";
  QIStrStream in(text.data(), uint32_t(text.size()));
  ParamArchiveLoad ar(in);
  ASSERT_TRUE(ar.IsLoaded());
  Ref<Magazine> magazine = new Magazine(Type("M1"));
  // A value other than the default: if the transfer went on past the failing member, the missing
  // burstLeft would be set to its default and the 6 would be lost.
  magazine->_burstLeft = 6;
  lines.lines.clear();
  LSError result;
  {
    // The hook lives for this one call. Its count starts at 0 with the first missing member, and
    // type is present in the text, so the two answers that matter go to ammo.
    MagazineFailingDb db;
    db.failAfter = 0;
    result = magazine->Serialize(ar);
  }
  EXPECT_NE(result, LSOK);
  // The report quotes the statement as written in the transfer code, so rewording that statement,
  // even without changing what it does, means changing this text too.
  EXPECT_EQ(lines.Count("report: Error in statement: ar.Serialize(\"ammo\", ammo, 1, 0)"), 1);
  EXPECT_EQ(magazine->_burstLeft, 6) << "the members after it are not read";
}

TEST_F(MagazineTest, ATypeReferenceSavesItsNameAndLoadsTheBanksObject) {
  UseMagazines(MagazineClass("M1"));
  MagazineHolder saved;
  saved.type = Type("M1");
  const std::string text = testsupport::ArchiveSaveText(saved);
  EXPECT_EQ(MagazineSavedKeys(text, "magazineType"), (std::vector<std::string>{"name"})) << text;
  EXPECT_NE(text.find("name=\"M1\""), std::string::npos) << text;
  MagazineHolder loaded;
  ASSERT_EQ(testsupport::ArchiveLoadText(text, loaded), LSOK);
  // Only the name is stored. Loading looks it up in the bank and gives the shared object, not a
  // second type with the same values.
  EXPECT_EQ(loaded.type.GetRef(), Type("M1").GetRef());
}

// ---- message 110 ----

TEST_F(MagazineTest, TheMessageFormatInItemOrder) {
  const NetworkMessageFormat *format = GetNetworkMessageFormat(NMTMagazine);
  ASSERT_NE(format, nullptr);
  struct Item {
    const char *name;
    NetworkDataType type;
    NetworkCompressionType compression;
  };
  // The order of the rows is part of the check, since items are compared by index. A member added
  // to the message needs its row at the same position here.
  const Item items[] = {{"type", NDTString, NCTDefault},           {"ammo", NDTInteger, NCTSmallUnsigned},
                        {"burstLeft", NDTInteger, NCTSmallUnsigned}, {"reload", NDTFloat, NCTNone},
                        {"reloadDuration", NDTFloat, NCTNone},     {"reloadMagazine", NDTFloat, NCTNone},
                        {"reloadMagazineTotal", NDTFloat, NCTNone}, {"creator", NDTInteger, NCTSmallUnsigned},
                        {"id", NDTInteger, NCTSmallUnsigned}};
  ASSERT_EQ(format->Size(), int(std::size(items)));
  for (int i = 0; i < format->Size(); ++i) {
    const NetworkFormatItem &item = (*format)[i];
    SCOPED_TRACE(items[i].name);
    EXPECT_STREQ(item.name.Data(), items[i].name);
    EXPECT_EQ(item.type, items[i].type);
    EXPECT_EQ(item.compression, items[i].compression);
    EXPECT_EQ(item.errorType, 0);
    EXPECT_EQ(item.errorCoef, 0.0f);
    // The default is read only as the type the item declares, because std::get throws when the
    // variant holds another type.
    if (item.type == NDTString) {
      EXPECT_STREQ(std::get<RString>(item.defaultValue).Data(), "");
    }
    if (item.type == NDTInteger) {
      EXPECT_EQ(std::get<int32_t>(item.defaultValue), 0);
    }
    if (item.type == NDTFloat) {
      EXPECT_EQ(std::get<float>(item.defaultValue), 0.0f);
    }
    EXPECT_TRUE(item.member);
  }
  std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTMagazine);
  auto *data = dynamic_cast<NetworkMessageMagazine *>(message.get());
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->type.IsEmpty());
  // A fresh message starts with 0 here, while a new magazine starts with 1. The magazine's default
  // comes from its constructor, not from the message.
  EXPECT_EQ(data->reloadDuration, 0.0f);
  EXPECT_EQ(data->CalculateError(*data), 0.0f);
  EXPECT_EQ(data->CalculateErrorDt(*data, 5), 0.0f);
}

TEST_F(MagazineTest, AMagazineTravelsInItsMessage) {
  UseMagazines(MagazineClass("M1") + MagazineClass("M2"));
  const NetworkMessageFormat *format = GetNetworkMessageFormat(NMTMagazine);
  Ref<Magazine> sent = new Magazine(Type("M1"));
  sent->SetAmmo(17);
  sent->_burstLeft = 2;
  sent->_reload = 0.25f;
  sent->_reloadDuration = 0.5f;
  sent->_reloadMagazine = 1.5f;
  sent->_reloadMagazineTotal = 3;
  sent->_creator = 2;
  sent->_id = 7;
  std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTMagazine);
  // The last argument is the direction: true copies from the magazine into the message, false
  // copies from the message into the magazine. Both contexts share one message object, so the data
  // passes straight across.
  NetworkMessageContext out(message.get(), format, NMCCreate, true);
  ASSERT_EQ(sent->TransferMsg(out), TMOK);
  auto &data = static_cast<NetworkMessageMagazine &>(*message);
  EXPECT_STREQ(data.type.Data(), "M1");
  EXPECT_EQ(data.ammo, 17);

  NetworkMessageContext in(message.get(), format, NMCCreate, false);
  // The type name in the message picks the type from the bank, and the transfer then fills the new
  // magazine. The creator and id sent, 2 and 7, replace the ones its constructor gave.
  Ref<Magazine> made = Magazine::CreateFromMessage(in);
  ASSERT_NE(made.GetRef(), nullptr);
  EXPECT_EQ(made->GetType(), Type("M1").GetRef());
  EXPECT_EQ(made->GetAmmo(), 17);
  EXPECT_EQ(made->_burstLeft, 2);
  EXPECT_EQ(made->_reload, 0.25f);
  EXPECT_EQ(made->_reloadDuration, 0.5f);
  EXPECT_EQ(made->_reloadMagazine, 1.5f);
  EXPECT_EQ(made->_reloadMagazineTotal, 3.0f);
  EXPECT_EQ(made->_creator, 2);
  EXPECT_EQ(made->_id, 7);

  // Into an existing magazine: exactly the rounds received, the type kept.
  data.ammo = 5;
  data.type = "M2";
  Ref<Magazine> existing = new Magazine(Type("M1"));
  existing->SetAmmo(30);
  // The context refers to the message edited above through data, so it sees 5 and "M2". The rounds
  // replace the 30 and are not added to it, and the type name counts only when a magazine is
  // created.
  ASSERT_EQ(existing->TransferMsg(in), TMOK);
  EXPECT_EQ(existing->GetAmmo(), 5);
  EXPECT_EQ(existing->GetType(), Type("M1").GetRef());
}

TEST_F(MagazineTest, AMessageOfAnotherClassTransfersNothing) {
  UseMagazines(MagazineClass("M1"));
  std::unique_ptr<NetworkMessage> other = CreateNetworkMessage(NMTUpdateObject);
  ASSERT_NE(other, nullptr);
  const NetworkMessageFormat *format = GetNetworkMessageFormat(NMTMagazine);
  Ref<Magazine> magazine = new Magazine(Type("M1"));
  magazine->SetAmmo(12);
  magazine->_id = 3;
  for (bool sending : {false, true}) {
    SCOPED_TRACE(sending);
    lines.lines.clear();
    // The format is the magazine's but the message belongs to another class, so the refusal must
    // come from a check of the message object itself.
    NetworkMessageContext context(other.get(), format, NMCCreate, sending);
    EXPECT_NE(magazine->TransferMsg(context), TMOK);
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_NE(lines.lines[0].find("Lib/weapons("), std::string::npos) << lines.lines[0];
    EXPECT_NE(lines.lines[0].find("Assertion failed"), std::string::npos) << lines.lines[0];
    // The check comes before the first copy, so a refused transfer leaves the magazine as it was,
    // not half updated.
    EXPECT_EQ(magazine->GetAmmo(), 12);
    EXPECT_EQ(magazine->_id, 3);
  }
  NetworkMessageContext received(other.get(), format, NMCCreate, false);
  // Creating from such a message gives null, so a caller must test the result before using it.
  EXPECT_EQ(Magazine::CreateFromMessage(received).GetRef(), nullptr);
}

// The message data in an archive.
struct MagazineMessageHolder : SerializeClass {
  NetworkMessageMagazine data;
  LSError Serialize(ParamArchive &ar) override { return SerializeNetworkMessageData(ar, NMTMagazine, data); }
};

TEST_F(MagazineTest, TheMessageDataSavesUnderItsTypeAndBody) {
  MagazineMessageHolder saved;
  saved.data.type = "M1";
  saved.data.ammo = 9;
  saved.data.reloadDuration = 0.5f;
  saved.data.id = 4;
  const std::string text = testsupport::ArchiveSaveText(saved);
  // This outer type is the number of the message. The type inside MsgBody is a different key that
  // holds the magazine type's name.
  EXPECT_NE(text.find("type=110;"), std::string::npos) << text;
  // All nine members are written in the order of the format, including those still at 0 such as
  // burstLeft. A saved magazine, by contrast, leaves its defaults out.
  EXPECT_EQ(MagazineSavedKeys(text, "MsgBody"),
            (std::vector<std::string>{"type", "ammo", "burstLeft", "reload", "reloadDuration", "reloadMagazine",
                                      "reloadMagazineTotal", "creator", "id"}))
      << text;
  MagazineMessageHolder loaded;
  ASSERT_EQ(testsupport::ArchiveLoadText(text, loaded), LSOK);
  EXPECT_STREQ(loaded.data.type.Data(), "M1");
  EXPECT_EQ(loaded.data.ammo, 9);
  EXPECT_EQ(loaded.data.reloadDuration, 0.5f);
  EXPECT_EQ(loaded.data.id, 4);
}

} // namespace
