// The weapon and magazine exchange of a man with a giver: the magazine room
// offered with a weapon request, the magazine request, receiving a weapon
// with the displaced items handed back in order, receiving a magazine and
// loading it, the reports of items that do not fit, and a remote man and a
// remote giver.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"
#include "tests/lib/Soldiers/moveCommandsFixture.hpp"

namespace {

// The man carries a primary, a handgun and a secondary weapon, 8 handgun
// magazine slots (0x80) and 4 magazine slots (0x400).
constexpr int ExchSlots = 0x487;

const char *const ExchClasses = R"(
class CfgAmmo { class ExchBullet { simulation = "shotBullet"; hit = 1; cost = 1; }; };
class CfgMagazines {
  class ExchMag { scope = 2; type = 256; count = 30; ammo = "ExchBullet"; };
  class RMag : ExchMag {};
  class PMag : ExchMag { type = 16; count = 8; };
  class LMag : ExchMag { count = 1; };
  class BigMag : ExchMag { type = 1280; };
};
class CfgWeapons {
  class ExchWeapon { scope = 2; type = 0; muzzles[] = {"this"}; magazines[] = {}; modes[] = {"this"}; autoReload = 0; };
  class RifleA : ExchWeapon { type = 1; magazines[] = {"RMag"}; autoReload = 1; };
  class RifleB : RifleA {};
  class RifleManual : RifleA { autoReload = 0; };
  class RifleOther : ExchWeapon { type = 1; magazines[] = {"BigMag"}; };
  class Pistol : ExchWeapon { type = 2; magazines[] = {"PMag"}; };
  class PistolR : ExchWeapon { type = 2; magazines[] = {"RMag"}; };
  class Launcher : ExchWeapon { type = 4; magazines[] = {"LMag"}; };
  class Heavy : ExchWeapon { type = 4096; };
};
)";

using ExchLog = std::vector<std::string>;

std::string ExchName(const WeaponType *weapon) { return weapon ? weapon->GetName().Data() : "<none>"; }
// A magazine by its type and rounds, which tell the magazines of a test
// apart.
std::string ExchName(const Magazine *magazine) {
  if (!magazine || !magazine->GetType()) return "<none>";
  return std::string(magazine->GetType()->GetName().Data()) + ":" + std::to_string(magazine->GetAmmo());
}
std::string ExchHex(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

// The giver's type: no configuration, no model.
class ExchGiverType : public EntityAIType {
public:
  ExchGiverType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

// A giver that records what it is asked for and what it gets back.
class ExchGiver : public EntityAIFull {
public:
  ExchGiver(EntityAIType *type, ExchLog &log) : EntityAIFull(nullptr, type, CreateObjectId{}), _log(log) {}
  void GiveWeapon(EntityAIFull *taker, const WeaponType *weapon, int room) override {
    _log.push_back("give " + ExchName(weapon) + " room " + ExchHex(room) + (taker ? "" : " to nobody"));
  }
  void GiveMagazine(EntityAIFull *taker, const MagazineType *type) override {
    _log.push_back(std::string("give ") + (type ? type->GetName().Data() : "<none>") + (taker ? "" : " to nobody"));
  }
  void AddBodyWeapon(const WeaponType *weapon) override { _log.push_back("back " + ExchName(weapon)); }
  void AddBodyMagazine(Magazine *magazine) override { _log.push_back("back " + ExchName(magazine)); }

private:
  ExchLog &_log;
};

// The network manager of a session in which the giver lives elsewhere.
class ExchNetwork : public NetworkManager {
public:
  explicit ExchNetwork(ExchLog &log) : _log(log), _previous(SetInstance(this)) {}
  ~ExchNetwork() override { SetInstance(_previous); }
  void AskWeapon(EntityAI *giver, EntityAIFull *taker, const WeaponType *weapon, int32_t room) override {
    _log.push_back("ask " + ExchName(weapon) + " room " + ExchHex(room) + Parties(giver, taker));
  }
  void AskMagazine(EntityAI *giver, EntityAIFull *taker, const MagazineType *type) override {
    _log.push_back(std::string("ask ") + type->GetName().Data() + Parties(giver, taker));
  }
  void ReturnWeapon(EntityAI *giver, const WeaponType *weapon) override {
    _log.push_back("return " + ExchName(weapon) + Parties(giver, nullptr));
  }
  void ReturnMagazine(EntityAI *giver, Magazine *magazine) override {
    _log.push_back("return " + ExchName(magazine) + Parties(giver, nullptr));
  }
  EntityAI *expectedGiver = nullptr;
  EntityAIFull *expectedTaker = nullptr;

private:
  std::string Parties(EntityAI *giver, EntityAIFull *taker) const {
    std::string text;
    if (giver != expectedGiver) text += " (other giver)";
    if (taker && taker != expectedTaker) text += " (other taker)";
    return text;
  }
  ExchLog &_log;
  NetworkManager *_previous;
};

// A man that records his removals and his weapon-change step; a removal of
// a magazine can be made to keep it.
class ExchMan : public Man {
public:
  ExchMan(EntityAIType *type, ExchLog &log) : Man(type, true), _log(log) {}
  void RemoveWeapon(const WeaponType *weapon) override {
    _log.push_back("removed " + ExchName(weapon));
    Man::RemoveWeapon(weapon);
  }
  void RemoveMagazine(const Magazine *magazine) override {
    _log.push_back("removed " + ExchName(magazine));
    if (!keepMagazines) Man::RemoveMagazine(magazine);
  }
  void WeaponsChanged() override {
    _log.push_back("weapons changed, displays +" + std::to_string(GetWeaponsDisplayUpdates() - displayBase));
    Man::WeaponsChanged();
  }
  bool keepMagazines = false;
  // The display updates counted before the call under test.
  int displayBase = 0;

private:
  ExchLog &_log;
};

class ManExchangeTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    mancolltest::WriteCollisionFiles(scope.dir);
    previousWorld = GWorld;
    GWorld = &world;
    previousTime = Glob().time;
    Glob().time = 50000;
    std::string keys = mantypetest::ManTypeKeys;
    keys.replace(keys.find("moves = \"ManMoves\";"), 19, "moves = \"CmdPlainMoves\";");
    std::string ai = typetest::AITypeKeys();
    ai.replace(ai.find("weaponSlots = 0;"), 16, "weaponSlots = " + std::to_string(ExchSlots) + ";");
    Use(movecmdtest::MovesText() + ExchClasses + "class RadioChannels { class DirectSpeakingChannel { level = 1; }; };" +
        "class CfgVehicles { class Man { " + ai + keys + " }; };");
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> "Man";
    type = new ManType(cls);
    type->Load(cls, "");
    type->SetShape(mancolltest::ManModel({{1, 1}, {2, 1}, {3, 1}}, mancolltest::PatternPoints()));
    ASSERT_EQ(type->GetWeaponSlots(), ExchSlots);
    giverType = new ExchGiverType();
    giver = new ExchGiver(giverType, log);
    network.expectedGiver = giver;
  }
  void TearDown() override {
    world.SetCameraOnObject(nullptr);
    world.SetRealPlayer(nullptr);
    world.SetInGameUI(nullptr);
    for (const Ref<ExchMan> &man : men) {
      man->GetWeaponsState().RemoveAllMagazines(man);
      man->SetBrain(nullptr);
    }
    men.clear();
    giver = nullptr;
    giverType = nullptr;
    type = nullptr;
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    MovesTypeManBank().Clear();
    MovesTypeGestureManBank().Clear();
    ClearTypesAndConfig();
    Glob().time = previousTime;
    GWorld = previousWorld;
  }

  // A man carrying the weapons (unchecked), the calls made so far
  // forgotten.
  ExchMan *NewMan(const std::vector<const char *> &weapons) {
    banktest::FrameLines quiet;
    Ref<ExchMan> man = new ExchMan(type, log);
    man->_moves.SwitchMove(*man->GetMovesType(), man->GetMovesType()->FindMove("A"), nullptr);
    for (const char *name : weapons)
      EXPECT_GE(man->GetWeaponsState().AddWeapon(man, WeaponTypes().New(name)), 0) << name;
    men.push_back(man);
    network.expectedTaker = man;
    log.clear();
    return man;
  }
  static Ref<Magazine> NewMagazine(const char *type, int ammo) {
    Ref<Magazine> magazine = new Magazine(MagazineTypes().New(type));
    magazine->SetAmmo(ammo);
    return magazine;
  }
  // A magazine the man carries (unchecked); with a weapon, loaded into that
  // weapon's muzzle.
  Magazine *Carry(ExchMan *man, const char *type, int ammo, const char *loadedIn = nullptr) {
    Ref<Magazine> magazine = NewMagazine(type, ammo);
    WeaponsState &state = man->GetWeaponsState();
    EXPECT_GE(state.AddMagazine(man, magazine), 0);
    if (loadedIn) {
      bool loaded = false;
      for (int i = 0; i < state.CountSlots() && !loaded; ++i) {
        const MagazineSlot &slot = state.GetSlot(i);
        if (ExchName(slot._weapon) == loadedIn && slot._muzzle->CanUse(magazine->GetType())) {
          state.AttachMagazine(slot._muzzle, magazine);
          loaded = true;
        }
      }
      EXPECT_TRUE(loaded) << type << " in " << loadedIn;
    }
    log.clear();
    return magazine;
  }
  static std::vector<std::string> Weapons(const Man *man) {
    std::vector<std::string> names;
    for (const Ref<WeaponType> &weapon : man->GetWeaponsState().GetWeapons()) names.push_back(ExchName(weapon));
    return names;
  }
  static std::vector<std::string> Magazines(const Man *man) {
    std::vector<std::string> names;
    for (const Ref<Magazine> &magazine : man->GetWeaponsState().GetMagazines()) names.push_back(ExchName(magazine));
    return names;
  }
  // The magazine in the first slot of the weapon.
  static std::string LoadedIn(const Man *man, const char *weapon) {
    const WeaponsState &state = man->GetWeaponsState();
    for (int i = 0; i < state.CountSlots(); ++i)
      if (ExchName(state.GetSlot(i)._weapon) == weapon) return ExchName(state.GetSlot(i)._magazine);
    return "<no slot>";
  }
  // The exchange's reports, the line numbers left out.
  static std::vector<std::string> Reports(const banktest::FrameLines &lines) {
    std::vector<std::string> found;
    const std::regex number(R"(lib/soldierOld\(\d+\))");
    for (const std::string &line : lines.lines)
      if (line.find("lib/soldierOld") != std::string::npos)
        found.push_back(std::regex_replace(line, number, "lib/soldierOld(N)"));
    return found;
  }
  static std::string Assertion(const char *expression) {
    return std::string("error: lib/soldierOld(N) : Assertion failed '") + expression + "'";
  }
  // The man becomes the player's, commanded by the player: the adds do not
  // load magazines by themselves then.
  void MakePlayer(ExchMan *man) {
    man->CreateUnit();
    world.SetRealPlayer(man);
  }

  banktest::DummyEngineScope scope;
  modelcache::ModelCacheScope cache;
  World world;
  World *previousWorld = nullptr;
  int32_t previousTime = 0;
  ExchLog log;
  ExchNetwork network{log};
  Ref<ManType> type;
  Ref<EntityAIType> giverType;
  Ref<ExchGiver> giver;
  std::vector<Ref<ExchMan>> men;
};

// ---- asking ----

TEST_F(ManExchangeTest, TakeWeaponOffersTheMagazineRoomTheKeptWeaponsLeave) {
  struct Mag {
    const char *type;
    int ammo;
    const char *loadedIn;
  };
  struct Case {
    const char *label;
    std::vector<const char *> weapons;
    std::vector<Mag> magazines;
    const char *taken;
    bool remoteGiver;
    ExchLog expected;
  };
  const std::vector<Mag> rifleMagazines = {{"RMag", 30, "RifleA"}, {"RMag", 29, nullptr}, {"RMag", 28, nullptr},
                                           {"RMag", 27, nullptr}};
  std::vector<Mag> withPistol = rifleMagazines;
  withPistol.push_back({"PMag", 8, "Pistol"});
  const std::vector<Case> cases = {
      // Rifle A leaves with its loaded magazine; no kept weapon takes the
      // other three, so none of them counts.
      {"second rifle", {"RifleA"}, rifleMagazines, "RifleB", false, {"give RifleB room 0x480"}},
      // Nothing leaves: the rifle's four magazines fill the magazine field,
      // the pistol's one takes 0x10 of the 0x80.
      {"launcher beside", {"RifleA", "Pistol"}, withPistol, "Launcher", false, {"give Launcher room 0x70"}},
      // A kept handgun that takes the rifle magazines keeps them counted.
      {"kept handgun takes them",
       {"RifleA", "PistolR"},
       rifleMagazines,
       "RifleB",
       false,
       {"give RifleB room 0x180"}},
      {"cannot be carried", {"RifleA"}, rifleMagazines, "Heavy", false, {}},
      {"already carried", {"RifleA"}, {}, "RifleA", false, {}},
      {"remote giver", {"RifleA"}, rifleMagazines, "RifleB", true, {"ask RifleB room 0x480"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ExchMan *man = NewMan(c.weapons);
    for (const Mag &m : c.magazines) Carry(man, m.type, m.ammo, m.loadedIn);
    giver->SetLocal(!c.remoteGiver);
    const std::vector<std::string> weaponsBefore = Weapons(man), magazinesBefore = Magazines(man);
    man->TakeWeapon(giver, WeaponTypes().New(c.taken));
    EXPECT_EQ(log, c.expected);
    // Asking changes nothing yet.
    EXPECT_EQ(Weapons(man), weaponsBefore);
    EXPECT_EQ(Magazines(man), magazinesBefore);
  }
}

TEST_F(ManExchangeTest, TakeMagazineAsksOnlyForACarriableType) {
  struct Case {
    const char *label;
    const char *type;
    bool remoteGiver;
    ExchLog expected;
  };
  const Case cases[] = {
      {"local giver", "RMag", false, {"give RMag"}},
      {"remote giver", "RMag", true, {"ask RMag"}},
      {"too large", "BigMag", false, {}},
      {"too large, remote", "BigMag", true, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ExchMan *man = NewMan({"RifleA"});
    giver->SetLocal(!c.remoteGiver);
    man->TakeMagazine(giver, MagazineTypes().New(c.type));
    EXPECT_EQ(log, c.expected);
  }
}

TEST_F(ManExchangeTest, TheTakeActionsAskTheMansSlots) {
  ExchMan *man = NewMan({"RifleA"});
  struct Case {
    const char *weapon;
    bool takes;
  };
  const Case weapons[] = {{"Launcher", true}, {"Heavy", false}, {"RifleA", false}};
  for (const Case &c : weapons) {
    RefArray<Magazine> toDrop;
    EXPECT_EQ(man->CheckTakeWeapon(WeaponTypes().New(c.weapon), toDrop), c.takes) << c.weapon;
    EXPECT_EQ(toDrop.Size(), 0) << c.weapon;
  }
  RefArray<Magazine> toDrop;
  EXPECT_FALSE(man->CheckTakeMagazine(MagazineTypes().New("BigMag"), toDrop)) << "needs more slots than he has";
  EXPECT_TRUE(man->CheckTakeMagazine(MagazineTypes().New("LMag"), toDrop));
  EXPECT_EQ(toDrop.Size(), 0) << "room left";
  // With the magazine field full of rifle magazines one of them has to go.
  for (int ammo : {30, 0, 0, 0}) Carry(man, "RMag", ammo);
  EXPECT_TRUE(man->CheckTakeMagazine(MagazineTypes().New("LMag"), toDrop));
  ASSERT_EQ(toDrop.Size(), 1);
  EXPECT_EQ(toDrop[0]->GetType()->GetName(), RString("RMag"));
}

// ---- receiving a weapon ----

TEST_F(ManExchangeTest, ReceiveWeaponHandsBackWhatLeavesInOrder) {
  struct Case {
    const char *label;
    std::vector<const char *> weapons;
    bool remoteGiver;
    ExchLog expected;
    std::vector<std::string> weaponsAfter, magazinesAfter;
  };
  const std::vector<Case> cases = {
      // The loaded magazine, then rifle A, then every magazine no weapon
      // left can use (rifle B is not carried yet), then B is added.
      {"rifle only",
       {"RifleA"},
       false,
       {"back RMag:30", "removed RMag:30", "back RifleA", "removed RifleA", "back RMag:29", "removed RMag:29",
        "back RMag:28", "removed RMag:28", "back LMag:1", "removed LMag:1", "weapons changed, displays +0"},
       {"RifleB"},
       {}},
      // A kept handgun takes the loose rifle magazines and a kept launcher
      // the rocket: they stay.
      {"kept weapons use them",
       {"RifleA", "PistolR", "Launcher"},
       false,
       {"back RMag:30", "removed RMag:30", "back RifleA", "removed RifleA",
        "weapons changed, displays +0"},
       {"PistolR", "Launcher", "RifleB"},
       {"RMag:29", "RMag:28", "LMag:1"}},
      {"remote giver",
       {"RifleA"},
       true,
       {"return RMag:30", "removed RMag:30", "return RifleA", "removed RifleA", "return RMag:29", "removed RMag:29",
        "return RMag:28", "removed RMag:28", "return LMag:1", "removed LMag:1",
        "weapons changed, displays +0"},
       {"RifleB"},
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ExchMan *man = NewMan(c.weapons);
    Carry(man, "RMag", 30, "RifleA");
    Carry(man, "RMag", 29);
    Carry(man, "RMag", 28);
    Carry(man, "LMag", 1);
    giver->SetLocal(!c.remoteGiver);
    banktest::FrameLines lines;
    const int updates = man->displayBase = GetWeaponsDisplayUpdates();
    man->ReceiveWeapon(giver, WeaponTypes().New("RifleB"));
    EXPECT_EQ(log, c.expected);
    EXPECT_EQ(GetWeaponsDisplayUpdates(), updates + 1) << "the displays follow the weapon-change step";
    EXPECT_EQ(Weapons(man), c.weaponsAfter);
    EXPECT_EQ(Magazines(man), c.magazinesAfter);
    EXPECT_EQ(Reports(lines), std::vector<std::string>{});
  }
}

TEST_F(ManExchangeTest, ReceiveWeaponHandsBackEveryUnusableMagazineOfALongList) {
  // More magazines than a fixed list of 32 would hold, each handed back
  // once: the walk does not skip the one that moves into a removed place.
  ExchMan *man = NewMan({"RifleA"});
  Carry(man, "RMag", 30, "RifleA");
  for (int i = 1; i <= 40; ++i) Carry(man, "LMag", i);
  man->ReceiveWeapon(giver, WeaponTypes().New("RifleB"));
  int handedBack = 0;
  for (int i = 1; i <= 40; ++i) {
    const std::string back = "back LMag:" + std::to_string(i);
    int times = 0;
    for (const std::string &line : log) times += line == back;
    EXPECT_EQ(times, 1) << back;
    handedBack += times;
  }
  EXPECT_EQ(handedBack, 40);
  EXPECT_EQ(Magazines(man), std::vector<std::string>{});
  EXPECT_EQ(Weapons(man), std::vector<std::string>{"RifleB"});
}

TEST_F(ManExchangeTest, ReceiveWeaponTellsTheInterfaceOnlyForTheControlledMan) {
  Ref<InGameUI> ui = new InGameUI();
  world.SetInGameUI(ui);
  ExchMan *other = NewMan({});
  other->CreateUnit();
  ExchMan *man = NewMan({});
  man->CreateUnit();

  world.SetCameraOnObject(other);
  man->ReceiveWeapon(giver, WeaponTypes().New("RifleA"));
  EXPECT_EQ(ui->WeaponsChangedFor(), nullptr) << "the camera's man is another";
  EXPECT_EQ(Weapons(man), std::vector<std::string>{"RifleA"});

  world.SetCameraOnObject(man);
  man->ReceiveWeapon(giver, WeaponTypes().New("Pistol"));
  EXPECT_EQ(ui->WeaponsChangedFor(), man);
}

TEST_F(ManExchangeTest, ReceiveWeaponThatDoesNotFitIsReportedAndRefused) {
  ExchMan *man = NewMan({"RifleA"});
  Carry(man, "RMag", 30, "RifleA");
  Carry(man, "LMag", 1);
  banktest::FrameLines lines;
  const int updates = GetWeaponsDisplayUpdates();
  man->ReceiveWeapon(giver, WeaponTypes().New("Heavy"));
  // Nothing is displaced, the unusable rocket goes back, and the add
  // without force refuses the weapon.
  EXPECT_EQ(Reports(lines),
            (std::vector<std::string>{
                Assertion("CheckWeapon(weapon, conflict)"),
                Assertion("AddWeapon(const_cast<WeaponType *>(weapon), false, false, false) >= 0")}));
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "back LMag:1");
  EXPECT_EQ(log[1], "removed LMag:1");
  EXPECT_EQ(Weapons(man), std::vector<std::string>{"RifleA"});
  EXPECT_EQ(Magazines(man), std::vector<std::string>{"RMag:30"});
  EXPECT_EQ(LoadedIn(man, "RifleA"), "RMag:30");
  EXPECT_EQ(GetWeaponsDisplayUpdates(), updates + 1);
}

// ---- receiving a magazine ----

TEST_F(ManExchangeTest, ReceiveMagazineAddsAndLoadsIt) {
  struct Case {
    const char *label;
    const char *rifle;
    int carriedEmpty;
    const char *given;
    bool load;
    ExchLog expected;
    std::vector<std::string> magazinesAfter;
    std::string loaded;
  };
  const std::vector<Case> cases = {
      {"reloads by itself", "RifleA", 0, "RMag", false, {}, {"RMag:30"}, "RMag:30"},
      {"manual rifle", "RifleManual", 0, "RMag", false, {}, {"RMag:30"}, "<none>"},
      {"manual rifle, load", "RifleManual", 0, "RMag", true, {}, {"RMag:30"}, "RMag:30"},
      // Four empty magazines fill the slots: one of them makes room and
      // goes back first.
      {"conflict",
       "RifleManual",
       4,
       "RMag",
       false,
       {"back RMag:0", "removed RMag:0"},
       {"RMag:0", "RMag:0", "RMag:0", "RMag:30"},
       "<none>"},
      {"too large", "RifleA", 0, "BigMag", true, {}, {}, "<none>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ExchMan *man = NewMan({c.rifle});
    MakePlayer(man);
    for (int i = 0; i < c.carriedEmpty; ++i) Carry(man, "RMag", 0);
    banktest::FrameLines lines;
    const int updates = GetWeaponsDisplayUpdates();
    Ref<Magazine> given = NewMagazine(c.given, 30);
    man->ReceiveMagazine(giver, given, c.load);
    EXPECT_EQ(log, c.expected);
    EXPECT_EQ(Magazines(man), c.magazinesAfter);
    EXPECT_EQ(LoadedIn(man, c.rifle), c.loaded);
    EXPECT_EQ(GetWeaponsDisplayUpdates(), updates + 1) << "also when it is not taken";
    EXPECT_EQ(Reports(lines), std::vector<std::string>{});
    world.SetRealPlayer(nullptr);
  }
}

TEST_F(ManExchangeTest, ReceiveMagazineFeedsOneMuzzleOnly) {
  // An AI man's add loads the magazine into the rifle already; the empty
  // handgun that takes the same magazines does not get it as well.
  ExchMan *man = NewMan({"RifleA", "PistolR"});
  man->ReceiveMagazine(giver, NewMagazine("RMag", 30), true);
  EXPECT_EQ(Magazines(man), std::vector<std::string>{"RMag:30"});
  EXPECT_EQ(LoadedIn(man, "RifleA"), "RMag:30");
  EXPECT_EQ(LoadedIn(man, "PistolR"), "<none>");
}

TEST_F(ManExchangeTest, ReceiveMagazineWithAConflictHandsItBackThroughTheNetwork) {
  ExchMan *man = NewMan({"RifleA"});
  for (int i = 0; i < 4; ++i) Carry(man, "RMag", 0);
  giver->SetLocal(false);
  man->ReceiveMagazine(giver, NewMagazine("RMag", 30), false);
  EXPECT_EQ(log, (ExchLog{"return RMag:0", "removed RMag:0"}));
}

TEST_F(ManExchangeTest, ReceiveMagazineWhoseAddFailsIsReportedAndNotLoaded) {
  // The displaced magazine stays with the man, so the add finds no room.
  ExchMan *man = NewMan({"RifleA"});
  for (int i = 0; i < 4; ++i) Carry(man, "RMag", 0);
  man->keepMagazines = true;
  banktest::FrameLines lines;
  man->ReceiveMagazine(giver, NewMagazine("RMag", 30), true);
  EXPECT_EQ(Reports(lines), std::vector<std::string>{Assertion("AddMagazine(magazine, false, true) >= 0")});
  EXPECT_EQ(Magazines(man), (std::vector<std::string>{"RMag:0", "RMag:0", "RMag:0", "RMag:0"}));
  EXPECT_EQ(LoadedIn(man, "RifleA"), "<none>") << "a magazine he does not carry is not loaded";
}

// ---- a remote man ----

TEST_F(ManExchangeTest, ARemoteManReportsAndChangesNothing) {
  ExchMan *man = NewMan({"RifleA"});
  Carry(man, "RMag", 30, "RifleA");
  Carry(man, "LMag", 1);
  man->SetLocal(false);
  banktest::FrameLines lines;
  const int updates = GetWeaponsDisplayUpdates();
  for (bool remoteGiver : {false, true}) {
    giver->SetLocal(!remoteGiver);
    man->TakeWeapon(giver, WeaponTypes().New("RifleB"));
    man->TakeMagazine(giver, MagazineTypes().New("RMag"));
    man->ReceiveWeapon(giver, WeaponTypes().New("RifleB"));
    man->ReceiveMagazine(giver, NewMagazine("RMag", 30), true);
  }
  EXPECT_EQ(log, ExchLog{});
  EXPECT_EQ(Reports(lines), std::vector<std::string>(8, Assertion("IsLocal()")));
  EXPECT_EQ(Weapons(man), std::vector<std::string>{"RifleA"});
  EXPECT_EQ(Magazines(man), (std::vector<std::string>{"RMag:30", "LMag:1"}));
  EXPECT_EQ(GetWeaponsDisplayUpdates(), updates);
}

} // namespace
