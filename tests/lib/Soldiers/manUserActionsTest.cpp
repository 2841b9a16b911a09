// The actions a man offers: a dead man's take, gear, hide-body and flag
// actions within reach, the player's own weapon, handgun and gesture
// actions, the placed bombs and the mines nearby; the words of their menu
// texts; and the test whether a move fits the man's place.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "lib/Engine/txtBank.hpp"
#include "lib/Soldiers/actionContext.hpp"
#include "lib/Ui/missionSession.hpp"
#include "tests/lib/Soldiers/manUserActionsFixture.hpp"
#include "tests/lib/Ui/campaignHistoryFixture.hpp"

namespace uaofferedtest {

using namespace uatest;

// The type's name and what the action names.
std::string Describe(const UIAction &entry) {
  const Action *action = entry.action.GetRef();
  std::string text = GetUIActionTypeName(action->GetType()).Data();
  // The name is added for actions on a weapon or a magazine, giving texts such as "TakeWeapon
  // UaRifle". Other actions, Gear or TouchOff for instance, are told by their type alone.
  if (const auto *weapon = dynamic_cast<const ActionWeapon *>(action)) text += " " + std::string(weapon->GetWeapon().Data());
  if (const auto *magazine = dynamic_cast<const ActionMagazineType *>(action))
    text += " " + std::string(magazine->GetMagazine().Data());
  return text;
}

// A flag that can be carried: its texture and side.
class FlagHolderType : public EntityAIType {
public:
  // Built on a null config entry, so the shape reference and scope are set by hand.
  FlagHolderType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};
// Lets a row choose the flag's texture and side freely. A null texture stands for no flag shown,
// and then a body offers no flag action even if the side is an enemy's.
class FlagHolder : public EntityAIFull {
public:
  FlagHolder(EntityAIType *type, Texture *texture, int side)
      : EntityAIFull(nullptr, type, CreateObjectId{}), _texture(texture), _side(side) {}
  Texture *GetFlagTexture() const override { return _texture.GetRef(); }
  int GetFlagSide() const override { return _side; }

private:
  Ref<Texture> _texture;
  int _side;
};

class ManOfferedActionsTest : public UserActionsTest {
protected:
  // The marking test parses text into the global mission config, which outlives the fixture, so it
  // is emptied here for the tests that follow.
  void TearDown() override {
    MissionConfig().Clear();
    UserActionsTest::TearDown();
  }
  // Asks the target what it offers to the other man's unit, so that man needs a brain. The
  // returned names and entries run in parallel, entries[1] belonging to the second name, and the
  // next call replaces the entries. With strict false the distance is not checked.
  std::vector<std::string> Offered(RecordingMan *target, RecordingMan *to, bool strict = true) {
    AutoArray<UIAction> actions;
    target->GetActions(actions, to->GetBrain(), true, strict);
    entries.clear();
    std::vector<std::string> names;
    for (const UIAction &entry : actions) {
      entries.push_back(entry);
      names.push_back(Describe(entry));
    }
    return names;
  }
  // The taker reloads: a context of the reload function in his moves.
  static void Reload(RecordingMan *man) { man->_moves._externalMove = MotionPathItem(-1, new ActionContextDefault(2)); }
  std::vector<UIAction> entries;
};

TEST_F(ManOfferedActionsTest, ADeadManOffersOneTakeAtMostBesidesGearAndHidingTheBody) {
  struct Case {
    const char *label;
    std::vector<const char *> bodyWeapons;
    std::vector<std::pair<const char *, int>> bodyMagazines;
    std::vector<const char *> takerWeapons;
    std::vector<std::string> expected;
  };
  // A take is offered when there is exactly one kind of thing to take. A rifle and a pistol, or a
  // rifle and a magazine, are two and give none; two magazines of one type, 10 and 25, count as
  // one. Empty or hidden magazines and those his weapons do not use are left out. If he already
  // has a rifle, the take becomes TakeDropWeapon.
  const std::vector<Case> cases = {
      {"one rifle", {"UaRifle"}, {}, {}, {"Gear", "TakeWeapon UaRifle", "HideBody"}},
      {"a rifle in hand", {"UaRifle"}, {}, {"UaRifleB"}, {"Gear", "TakeDropWeapon UaRifle", "HideBody"}},
      {"two weapons", {"UaRifle", "UaPistol"}, {}, {}, {"Gear", "HideBody"}},
      {"a rifle and a magazine", {"UaRifle"}, {{"UaMag", 30}}, {"UaRifleB"}, {"Gear", "HideBody"}},
      {"the magazines of one kind", {}, {{"UaMag", 10}, {"UaMag", 25}}, {"UaRifle"},
       {"Gear", "TakeMagazine UaMag", "HideBody"}},
      {"a magazine no weapon takes", {}, {{"UaPMag", 8}}, {"UaRifle"}, {"Gear", "HideBody"}},
      {"two kinds of magazine", {}, {{"UaMag", 10}, {"UaPMag", 8}}, {"UaRifle", "UaPistol"}, {"Gear", "HideBody"}},
      {"an empty or hidden magazine", {}, {{"UaMag", 0}, {"UaHiddenMag", 30}}, {"UaRifle"}, {"Gear", "HideBody"}},
      {"a weapon of scope 1", {"UaScoutRifle"}, {}, {}, {"Gear", "HideBody"}},
      {"nothing on him", {}, {}, {}, {"Gear", "HideBody"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    RecordingMan *body = NewBody(Vector3P(50, 0, 50), c.bodyWeapons);
    for (const auto &[name, ammo] : c.bodyMagazines) Carry(body, name, ammo);
    RecordingMan *taker = NewMan(Vector3P(51, 0, 50), c.takerWeapons);
    EXPECT_EQ(Offered(body, taker), c.expected);
    // Every action of the body stands at its supply point.
    for (const UIAction &entry : entries) EXPECT_EQ(entry.position.Distance2(body->Position()), 0.0f);
  }
}

TEST_F(ManOfferedActionsTest, TheTakeActionIsRaisedByTheSlotAndTheValue) {
  RecordingMan *body = NewBody(Vector3P(50, 0, 50), {"UaRifle"});
  RecordingMan *taker = NewMan(Vector3P(51, 0, 50));
  ASSERT_EQ(Offered(body, taker)[1], "TakeWeapon UaRifle");
  // Index 1, because Gear stands at 0. The rifle adds 0.002 for its slot and 50 * 0.00001 = 0.0005
  // for its value, 0.0025 above the base priority in all.
  EXPECT_FLOAT_EQ(entries[1].priority, GetUIActionTypeDesc(ATTakeWeapon).priority + 0.002f + 50 * 0.00001f);

  // A magazine: the bonus of the first weapon that takes it, and its value.
  RecordingMan *other = NewBody(Vector3P(50, 0, 50));
  Carry(other, "UaMag", 20);
  // The pistol comes first but does not take UaMag, so the bonus is the rifle's: 0.002 + 0.00007 =
  // 0.00207 above the base.
  RecordingMan *rifleman = NewMan(Vector3P(51, 0, 50), {"UaPistol", "UaRifle"});
  ASSERT_EQ(Offered(other, rifleman)[1], "TakeMagazine UaMag");
  EXPECT_FLOAT_EQ(entries[1].priority, GetUIActionTypeDesc(ATTakeMagazine).priority + 0.002f + 7 * 0.00001f);
}

TEST_F(ManOfferedActionsTest, TheBodyOffersNothingToWhomCannotUseIt) {
  {
    SCOPED_TRACE("a sinking body");
    RecordingMan *body = NewBody(Vector3P(50, 0, 50), {"UaRifle"});
    // _hideBody is how far the body has sunk, _hideBodyWanted what has been asked for. Having sunk
    // a little ends all offers, whereas the request further down takes away HideBody alone.
    body->_hideBody = 0.1f;
    EXPECT_TRUE(Offered(body, NewMan(Vector3P(51, 0, 50))).empty());
  }
  {
    SCOPED_TRACE("a taker reloading");
    RecordingMan *body = NewBody(Vector3P(50, 0, 50), {"UaRifle"});
    RecordingMan *taker = NewMan(Vector3P(51, 0, 50));
    Reload(taker);
    EXPECT_TRUE(Offered(body, taker).empty());
  }
  {
    SCOPED_TRACE("a taker in a vehicle");
    RecordingMan *body = NewBody(Vector3P(50, 0, 50), {"UaRifle"});
    RecordingMan *taker = NewMan(Vector3P(51, 0, 50));
    taker->GetBrain()->SetInVehicle(NewMan(Vector3P(60, 0, 60)));
    EXPECT_TRUE(Offered(body, taker).empty());
  }
  {
    SCOPED_TRACE("a body asked to sink, a taker who cannot hide bodies");
    RecordingMan *body = NewBody(Vector3P(50, 0, 50), {"UaRifle"});
    body->_hideBodyWanted = 1;
    EXPECT_EQ(Offered(body, NewMan(Vector3P(51, 0, 50))), (std::vector<std::string>{"Gear", "TakeWeapon UaRifle"}));
    // Taken back first, so that HideBody is missing next because of the taker's type and not
    // because of the body.
    body->_hideBodyWanted = 0;
    EXPECT_EQ(Offered(body, NewMan(Vector3P(51, 0, 50), {}, "A", plainType)),
              (std::vector<std::string>{"Gear", "TakeWeapon UaRifle"}));
  }
  {
    SCOPED_TRACE("a body without slots and without gear");
    RecordingMan *body = NewBody(Vector3P(50, 0, 50), {}, bareType);
    EXPECT_EQ(Offered(body, NewMan(Vector3P(51, 0, 50))), (std::vector<std::string>{"HideBody"}));
  }
}

TEST_F(ManOfferedActionsTest, TheBodyMustBeWithinReachOfItsSupplyPoint) {
  struct Case {
    const char *label;
    float distance;
    bool wide;
    bool strict;
    bool offered;
  };
  // Two limits hold together: 40 m outright and the reach given by the type's supply radius.
  // wideType raises the second, so 39 m passes while 41 m still fails. Without the strict check
  // neither applies, and 41 m passes even for the default type.
  const std::vector<Case> cases = {
      {"near", 1.5f, false, true, true},
      // Within 40 m but beyond 2 + 1.2 x the radius + 1.
      {"beyond the supply radius", 30.0f, false, true, false},
      {"beyond 40 m", 41.0f, true, true, false},
      {"within 40 m and the radius", 39.0f, true, true, true},
      {"no distance check", 41.0f, false, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    RecordingMan *body = NewBody(Vector3P(50, 0, 50), {"UaRifle"}, c.wide ? wideType.GetRef() : nullptr);
    RecordingMan *taker = NewMan(Vector3P(50 + c.distance, 0, 50));
    EXPECT_EQ(!Offered(body, taker, c.strict).empty(), c.offered);
  }
  // A body does not offer itself its own things.
  RecordingMan *body = NewBody(Vector3P(50, 0, 50), {"UaRifle"});
  // Offered works through the taker's brain, so the body gets a unit for this one call and loses
  // it afterwards. At distance 0 the empty list comes from target and taker being the same man.
  body->CreateUnit();
  EXPECT_TRUE(Offered(body, body).empty());
  body->SetBrain(nullptr);
}

TEST_F(ManOfferedActionsTest, MarkingForTheWeaponPoolNeedsBothEntries) {
  struct Case {
    const char *description;
    bool marked;
  };
  const std::vector<Case> cases = {
      {"weaponPool = 1; markWeapons = 1;", true},
      {"weaponPool = 1; markWeapons = 0;", false},
      {"markWeapons = 1;", false},
  };
  // Marking needs the campaign's pool.
  const campaigntest::CampaignPoolScope campaign;
  const campaigntest::CampaignDescriptionScope campaignPool;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.description);
    // Emptied for each row so that the third, which names no weaponPool, cannot find the one left
    // by the second.
    MissionConfig().Clear();
    ASSERT_EQ(MissionConfig().ParseText(c.description, strlen(c.description), "description.ext"), LSOK);
    RecordingMan *body = NewBody(Vector3P(50, 0, 50), {"UaRifle", "UaPistol"});
    const std::vector<std::string> offered = Offered(body, NewMan(Vector3P(51, 0, 50)));
    // Marking stands at the head of the list, ahead of Gear. The test for an empty list guards the
    // index.
    EXPECT_EQ(!offered.empty() && offered[0] == "MarkEntity", c.marked);
  }
  // An empty body is not marked.
  RecordingMan *body = NewBody(Vector3P(50, 0, 50));
  EXPECT_EQ(Offered(body, NewMan(Vector3P(51, 0, 50)))[0], "Gear");
}

TEST_F(ManOfferedActionsTest, ACarriedFlagIsTakenFromAnEnemyAndReturnedByAFriend) {
  scope.WriteTexture("data\\red.paa");
  Ref<Texture> red = GlobLoadTexture("data\\red.paa");
  ASSERT_NE(red.GetRef(), nullptr);
  Ref<EntityAIType> holderType = new FlagHolderType();
  struct Case {
    const char *label;
    bool texture;
    int side;
    bool takerHasFlag;
    std::vector<std::string> expected;
  };
  // The taker is on the West side: East is an enemy flag to take, West his own to return, and 4
  // neither. A taker who already carries a flag is not offered another.
  const std::vector<Case> cases = {
      {"enemy flag", true, East, false, {"TakeFlag"}},
      {"enemy flag, the taker carries one", true, East, true, {}},
      {"own side's flag", true, West, false, {"ReturnFlag"}},
      {"a side neither", true, 4, false, {}},
      {"no flag shown", false, East, false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    Ref<FlagHolder> flag = new FlagHolder(holderType, c.texture ? red.GetRef() : nullptr, c.side);
    // With bareType the rest of the list is HideBody alone, and the flag action follows it.
    RecordingMan *body = NewBody(Vector3P(50, 0, 50), {}, bareType);
    body->SetFlagCarrier(flag);
    RecordingMan *taker = NewMan(Vector3P(51, 0, 50));
    if (c.takerHasFlag) taker->SetFlagCarrier(flag);
    std::vector<std::string> expected = {"HideBody"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(Offered(body, taker), expected);
  }
}

TEST_F(ManOfferedActionsTest, ThePlayerHasHisWeaponsAndMappedGesturesOffered) {
  const std::vector<std::string> gestures = {"SitDown", "Salute", "Surrender", "GetOver"};
  auto with = [&](std::vector<std::string> first) {
    first.insert(first.end(), gestures.begin(), gestures.end());
    return first;
  };
  struct Case {
    const char *label;
    std::vector<const char *> weapons;
    const char *move;
    bool handGun;
    bool reloading;
    std::vector<std::string> expected;
  };
  // In "B", the combat posture, a rifle can go on the back; in "A", standing, it can be taken in
  // hand and the gestures are offered too. With the handgun held, the first action names the
  // pistol, while HandGunOff names the rifle he goes back to. Reloading empties the whole list.
  const std::vector<Case> cases = {
      {"a rifle in the combat posture", {"UaRifle"}, "B", false, false, {"WeaponOnBack UaRifle"}},
      {"reloading", {"UaRifle"}, "B", false, true, {}},
      {"standing", {"UaRifle"}, "A", false, false, with({"WeaponInHand UaRifle"})},
      {"a launcher only", {"UaLauncher"}, "B", false, false, {"WeaponOnBack UaLauncher"}},
      {"a pistol", {"UaPistol"}, "B", false, false, {"HandGunOn UaPistol"}},
      {"a pistol standing", {"UaPistol"}, "A", false, false, with({"HandGunOnStand UaPistol"})},
      {"the handgun held beside a rifle",
       {"UaRifle", "UaPistol"},
       "B",
       true,
       false,
       {"WeaponOnBack UaPistol", "HandGunOff UaRifle"}},
      {"the handgun held standing", {"UaRifle", "UaPistol"}, "A", true, false,
       with({"WeaponInHand UaPistol", "HandGunOffStand UaRifle"})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    RecordingMan *man = NewMan(Vector3P(50, 0, 50), c.weapons, c.move);
    man->SelectHandGun(c.handGun);
    if (c.reloading) Reload(man);
    world.SetRealPlayer(man);
    EXPECT_EQ(Offered(man, man), c.expected);
    // Actions on himself carry -FLT_MAX in X and no place in the world, unlike those of a body,
    // which stand at its supply point.
    for (const UIAction &entry : entries) EXPECT_EQ(entry.position.X(), -FLT_MAX);
    world.SetRealPlayer(nullptr);
  }
  {
    SCOPED_TRACE("not the player: only the gestures");
    RecordingMan *man = NewMan(Vector3P(50, 0, 50), {"UaRifle"});
    // The rifle makes no difference here: the weapon actions are for the real player, the gestures
    // also for other units.
    EXPECT_EQ(Offered(man, man), gestures);
  }
  {
    SCOPED_TRACE("another unit");
    RecordingMan *man = NewMan(Vector3P(50, 0, 50), {"UaRifle"});
    world.SetRealPlayer(man);
    EXPECT_TRUE(Offered(man, NewMan(Vector3P(51, 0, 50))).empty());
    world.SetRealPlayer(nullptr);
  }
  {
    SCOPED_TRACE("a gesture-layer salute");
    // Move "C" maps the salute to the gesture layer. It is reported as unsupported and left out
    // instead of being offered.
    RecordingMan *man = NewMan(Vector3P(50, 0, 50), {}, "C");
    banktest::FrameLines lines;
    EXPECT_TRUE(Offered(man, man).empty());
    EXPECT_TRUE(lines.Has("Secondary layer not supported here"));
  }
}

TEST_F(ManOfferedActionsTest, PlacedBombsOfferTouchOffFarAndTheTimerNear) {
  struct Bomb {
    float east;
    float timer;
  };
  struct Case {
    const char *label;
    std::vector<Bomb> bombs;
    bool inVehicle;
    std::vector<std::string> expected;
  };
  // Touching off reaches up to and including 300 m. The timer and deactivation need less than 3 m,
  // so 2.9 passes and 3.0 does not, and they are not offered from a vehicle. A timer of -1 gives
  // StartTimer, a running one of 12 gives SetTimer.
  const std::vector<Case> cases = {
      {"one at 300 m", {{300, -1}}, false, {"TouchOff"}},
      {"one beyond 300 m", {{300.5f, -1}}, false, {}},
      {"one near, no timer", {{2.9f, -1}}, false, {"TouchOff", "StartTimer", "Deactivate"}},
      {"one near, timer running", {{2.9f, 12}}, false, {"TouchOff", "SetTimer", "Deactivate"}},
      {"one at 3 m", {{3.0f, 12}}, false, {"TouchOff"}},
      {"near, from a vehicle", {{2.9f, 12}}, true, {"TouchOff"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Without weapons and in "B", where no gestures are offered, the list holds bomb actions
    // alone.
    RecordingMan *man = NewMan(Vector3P(50, 0, 50), {}, "B", plainType);
    std::vector<PipeBomb *> bombs;
    for (const Bomb &b : c.bombs) bombs.push_back(PlaceBomb(man, b.east, b.timer));
    if (c.inVehicle) man->GetBrain()->SetInVehicle(NewMan(Vector3P(60, 0, 60)));
    EXPECT_EQ(Offered(man, man), c.expected);
    for (const UIAction &entry : entries) {
      // Entries that name no object are passed over; those that do must point at the bomb and
      // stand where it lies.
      const auto *named = dynamic_cast<const ActionObject *>(entry.action.GetRef());
      if (!named) continue;
      EXPECT_EQ(named->GetObject(), bombs[0]);
      EXPECT_EQ(entry.position.Distance2(bombs[0]->Position()), 0.0f);
    }
  }
}

TEST_F(ManOfferedActionsTest, GoneBombsLeaveTheListWithoutHidingTheNextOne) {
  RecordingMan *man = NewMan(Vector3P(50, 0, 50), {}, "B", plainType);
  // Two deleted bombs lie side by side ahead of the live one, and a third follows it. Removing an
  // entry moves the next one up, so a walk that then stepped on would keep the second deleted bomb
  // or miss the live one.
  PlaceBomb(man, 100)->SetDelete();
  PlaceBomb(man, 200)->SetDelete();
  PipeBomb *near = PlaceBomb(man, 1, 12);
  PlaceBomb(man, 150)->SetDelete();
  EXPECT_EQ(Offered(man, man), (std::vector<std::string>{"TouchOff", "SetTimer", "Deactivate"}));
  // Asking for the actions also tidies the list: four entries before, one after.
  ASSERT_EQ(man->_pipeBombs.Size(), 1);
  EXPECT_EQ(man->_pipeBombs[0].GetRef(), near);
}

TEST_F(ManOfferedActionsTest, MinesNearAManWhoCanDeactivateThem) {
  struct Case {
    const char *label;
    bool canDeactivate;
    bool active;
    const char *ammo;
    float east;
    std::vector<std::string> expected;
  };
  // The mine's state decides between disarming and taking, and taking also needs a magazine that
  // is named and fits. At 3.5 m the mine is out of reach, and a man whose type cannot deactivate
  // gets nothing even at 2 m.
  const std::vector<Case> cases = {
      {"active", true, true, "UaTrap", 2, {"DeactivateMine"}},
      {"inactive, the magazine fits", true, false, "UaTrap", 2, {"TakeMine"}},
      {"inactive, the magazine does not fit", true, false, "UaBigTrap", 2, {}},
      {"inactive, no magazine named", true, false, "UaBareTrap", 2, {}},
      {"beyond 3 m", true, true, "UaTrap", 3.5f, {}},
      {"a man who cannot", false, true, "UaTrap", 2, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    RecordingMan *man = NewMan(Vector3P(50, 0, 50), {}, "B", c.canDeactivate ? nullptr : plainType.GetRef());
    Mine *mine = LayMine(man, c.east, c.active, c.ammo);
    EXPECT_EQ(Offered(man, man), c.expected);
    for (const UIAction &entry : entries) EXPECT_EQ(entry.position.Distance2(mine->Position()), 0.0f);
    // The landscape outlives the row, and the next man is made at the same spot, where he would
    // find this mine as well.
    GLandscape->RemoveObject(mine);
  }
}

// ---- the words of the menu texts ----

class ManActionParamsTest : public UserActionsTest {};

TEST_F(ManActionParamsTest, TheWordsOfEachActionOrWhyThereAreNone) {
  // Chooses the class of action to build. Bomb and NoBomb both make an ActionObject, the second
  // with a null object.
  enum Kind { Basic, Bomb, NoBomb, Weapon };
  struct Case {
    const char *label;
    std::vector<const char *> weapons;
    UIActionType type;
    Kind kind;
    const char *weapon;
    bool answer;
    std::vector<std::string> words;
    std::string report;
  };
  // The answer and the words are separate: Deactivate answers true with no words. Starting shows
  // the 30 to be set, setting shows the 30 to be added and the 12 left. Turning the handgun off
  // names the rifle, by its display name "Long rifle" and not as UaRifle.
  const std::vector<Case> cases = {
      {"start timer", {}, ATStartTimer, Bomb, "", true, {"30"}, ""},
      {"set timer", {}, ATSetTimer, Bomb, "", true, {"30", "12"}, ""},
      {"start timer without a bomb", {}, ATStartTimer, NoBomb, "", false, {}, "Action StartTimer - missing bomb"},
      {"set timer without a bomb", {}, ATSetTimer, NoBomb, "", false, {}, "Action SetTimer - missing bomb"},
      {"handgun on without one", {"UaRifle"}, ATHandGunOn, Basic, "", false, {}, "Action HandGunOn - missing hand gun"},
      {"handgun on", {"UaPistol"}, ATHandGunOnStand, Basic, "", true, {"Sidearm"}, ""},
      {"handgun off without a rifle", {"UaPistol"}, ATHandGunOff, Basic, "", false, {},
       "Action HandGunOff - missing primary weapon"},
      {"handgun off", {"UaPistol", "UaRifle"}, ATHandGunOffStand, Basic, "", true, {"Long rifle"}, ""},
      {"weapon in hand, no name", {}, ATWeaponInHand, Weapon, "", false, {}, "Action WeaponInHand - empty weapon name"},
      {"weapon on back, a wrong name", {}, ATWeaponOnBack, Weapon, "nosuch", false, {},
       "Action WeaponOnBack - wrong weapon name"},
      {"weapon in hand", {}, ATWeaponInHand, Weapon, "UaRifle", true, {"Long rifle"}, ""},
      {"deactivate", {}, ATDeactivate, Bomb, "", true, {}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    RecordingMan *man = NewMan(Vector3P(50, 0, 50), c.weapons);
    Ref<Action> action;
    switch (c.kind) {
    case Basic: action = new ActionBasic(c.type, man); break;
    case Bomb: action = new ActionObject(c.type, man, PlaceBomb(man, 1, 12)); break;
    case NoBomb: action = new ActionObject(c.type, man, nullptr); break;
    case Weapon: action = new ActionWeapon(c.type, man, c.weapon); break;
    }
    ActionTextContext params;
    banktest::FrameLines lines;
    EXPECT_EQ(man->GetActionParams(params, action, man->GetBrain()), c.answer);
    std::vector<std::string> words;
    for (int i = 0; i < params.Size(); ++i) words.push_back(params.GetPlain(i).Data());
    // Compared for failures too: an action that cannot be described must leave no words behind.
    EXPECT_EQ(words, c.words);
    if (!c.report.empty()) { EXPECT_TRUE(lines.Has(c.report)) << c.report; }
  }
}

TEST_F(ManActionParamsTest, TouchOffCountsTheBombsInReach) {
  RecordingMan *man = NewMan(Vector3P(50, 0, 50));
  PlaceBomb(man, 2);
  PlaceBomb(man, 100)->SetDelete();
  PlaceBomb(man, 300);
  PlaceBomb(man, 301);
  ActionTextContext params;
  Ref<Action> action = new ActionBasic(ATTouchOff, man);
  EXPECT_TRUE(man->GetActionParams(params, action, man->GetBrain()));
  ASSERT_EQ(params.Size(), 1);
  // The bombs at 2 m and 300 m count. The one at 301 m is out of reach, and the deleted one does
  // not count.
  EXPECT_EQ(std::string(params.GetPlain(0).Data()), "2");
  // The call removed the deleted bomb from the list but kept the one out of reach: 4 - 1 = 3.
  EXPECT_EQ(man->_pipeBombs.Size(), 3);
}

TEST_F(ManActionParamsTest, TheWeaponNameNeedsAMan) {
  ActionTextContext params;
  // A null man is answered with false before a word is added, even though the weapon name is a
  // valid one.
  EXPECT_FALSE(Man::AddWeaponNameParam(params, nullptr, "UaRifle", ATWeaponInHand));
  EXPECT_EQ(params.Size(), 0);
}

// ---- whether a move fits ----

class ManFitsMoveTest : public UserActionsTest {};

TEST_F(ManFitsMoveTest, TheMoveIsTestedPushedOutOnceAndPutBack) {
  struct Case {
    const char *label;
    const char *candidate;
    float wallDepth;
    bool fits;
    int tests;
  };
  // The wall is tied to "L", so trying "A" passes on the first test. At 0.3 the man is pushed out
  // and tested again, which makes two. At 0.6 the push is refused, so the single failed test
  // decides.
  const std::vector<Case> cases = {
      {"standing, clear of objects", "A", 0.3f, true, 1},
      {"lying into the wall, a short push frees it", "L", 0.3f, true, 2},
      {"lying into the wall, the push is too long", "L", 0.6f, false, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    RecordingMan *man = NewMan(Vector3P(50, 0, 50), {}, "A");
    MovesTypeMan *moves = man->GetMovesType();
    man->wall = new Object(WallModel(), CreateObjectId{});
    man->wall->SetObjectType(Object::Primary);
    man->wallMove = moves->FindMove("L");
    man->wallDepth = c.wallDepth;
    // The candidate stands in the man's primary move while it is tested, so the old move is noted
    // here and must be back afterwards, whether the candidate fitted or not.
    const int before = man->_moves._primary._move.move;
    const int candidate = moves->FindMove(c.candidate);
    banktest::FrameLines quiet;
    EXPECT_EQ(man->FitsMove(candidate), c.fits);
    EXPECT_EQ(man->_moves._primary._move.move, before);
    // movesSeen holds the move in force at each test, so this checks both how many there were and
    // that all ran in the candidate: {L, L} after a push.
    EXPECT_EQ(man->movesSeen, std::vector<int>(c.tests, candidate));
  }
}

} // namespace uaofferedtest
