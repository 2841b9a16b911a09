// Carrying out a man's actions: the move each one starts with (and the
// placement of a heal), its effect on the man as its target, the supply
// from a man to a receiver, and the inventory of a dead body, which only a
// local dead body changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/Buildings/flagCarrier.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Soldiers/activities.hpp"
#include "tests/lib/Soldiers/manContactFixture.hpp"
#include "tests/lib/Soldiers/manUserActionsFixture.hpp"

namespace uaperformtest {

using namespace uatest;

// Built on a null config entry, so the shape reference and scope are set by hand before a
// FlagCarrier is made from it. The flag test needs a real pole as target: the same action aimed at
// a body starts PutDown instead of TakeFlag.
class PoleType : public FlagCarrierType {
public:
  PoleType() : FlagCarrierType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
};

// Sorts its own copy. Meant for both sides of a comparison where it matters which magazines
// changed hands but not how they lie; duplicates still count.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Adds slot lookup, loaded magazines and the carrying out of an action to the shared fixture.
// StartAction picks the opening move, PerformAction (reached through Perform) applies the effect,
// and SupplyAction is called on the supplier. Moves and requests land in one ordered log that is
// compared whole, so an extra or misplaced entry fails a test just as a missing one does.
class ManPerformActionsTest : public UserActionsTest {
protected:
  // The weapon slot of the man's weapon.
  static int SlotOf(Man *man, const char *weapon) {
    const WeaponsState &state = man->GetWeaponsState();
    // Slots without a weapon are skipped before the name is read. The first match wins.
    for (int i = 0; i < state.CountSlots(); ++i)
      if (state.GetSlot(i)._weapon && std::string(state.GetSlot(i)._weapon->GetName().Data()) == weapon) return i;
    // Load and the SelectWeapon calls use the result unchecked, so the named weapon must be one
    // the man was made with.
    return -1;
  }
  // A magazine the man carries loaded into the weapon's muzzle.
  Magazine *Load(RecordingMan *man, const char *type, int ammo, const char *weapon) {
    // The magazine goes into the inventory first and is then attached to the muzzle, so a loaded
    // magazine still counts among GetMagazines(). The test of dropping a magazine relies on that
    // in its final count.
    Magazine *magazine = Carry(man, type, ammo);
    WeaponsState &state = man->GetWeaponsState();
    state.AttachMagazine(state.GetSlot(SlotOf(man, weapon))._muzzle, magazine);
    return magazine;
  }
  bool Perform(RecordingMan *man, Action *action, AIBrain *unit = nullptr) {
    // Callers pass a bare new action, so this reference keeps it alive for the call and lets go of
    // it on return. An action needed afterwards must be held by a Ref of the test's own.
    Ref<Action> held(action);
    banktest::FrameLines quiet;
    return man->PerformAction(action, unit ? unit : man->GetBrain());
  }
};

// ---- starting ----

TEST_F(ManPerformActionsTest, AHealPlacesTheMedicBesideThePatient) {
  RecordingMan *patient = NewMan(Vector3P(50, 0, 50));
  RecordingMan *medic = NewMan(Vector3P(53, 0, 50));
  const Vector3P stays = patient->Position();
  Ref<Action> heal = new ActionBasic(ATHeal, medic);
  patient->StartAction(heal, patient->GetBrain());
  // The patient starts the action and the medic is its target. The target's move is logged first
  // and is a plain one; the man who starts gets his move with the context.
  EXPECT_EQ(log, (Log{"play Medic", "play Treated with context"}));
  mancolltest::ExpectNear(patient->Position(), stays);
  mancolltest::ExpectNear(patient->Transform().Direction(), Vector3P(1, 0, 0), 1e-5f);
  // The medic ends 1 m from the patient on the side he came from: from (53, 0, 50) towards (50, 0,
  // 50) gives X 51. The two then face each other, hence the opposite directions.
  mancolltest::ExpectNear(medic->Position(), stays + Vector3P(1, 0, 0), 1e-5f);
  EXPECT_FLOAT_EQ(medic->Position().Y(), Ground);
  mancolltest::ExpectNear(medic->Transform().Direction(), Vector3P(-1, 0, 0), 1e-5f);
  EXPECT_EQ(patient->GetCollisionGraceUntil(), Glob().time + 2000);
  EXPECT_EQ(medic->GetCollisionGraceUntil(), Glob().time + 2000);
}

TEST_F(ManPerformActionsTest, HealingASoldierSwapsTheRolesUnlessHisHandlerDecides) {
  {
    SCOPED_TRACE("no handler");
    RecordingMan *medic = NewMan(Vector3P(50, 0, 50));
    RecordingMan *patient = NewMan(Vector3P(50, 0, 53));
    Ref<Action> heal = new ActionBasic(ATHealSoldier, patient);
    // Here the healer starts the action, so it is the patient who is moved, from Z 53 to Z 51, 1 m
    // in front of the medic, and the context goes with the medic's move. IsProcessed() stays
    // false, as no handler has settled the heal.
    medic->StartAction(heal, medic->GetBrain());
    EXPECT_EQ(log, (Log{"play Treated", "play Medic with context"}));
    mancolltest::ExpectNear(patient->Position(), Vector3P(50, Ground, 51), 1e-5f);
    mancolltest::ExpectNear(medic->Transform().Direction(), Vector3P(0, 0, 1), 1e-5f);
    mancolltest::ExpectNear(patient->Transform().Direction(), Vector3P(0, 0, -1), 1e-5f);
    EXPECT_FALSE(heal->IsProcessed());
  }
  {
    SCOPED_TRACE("a handler that heals");
    RecordingMan *medic = NewMan(Vector3P(50, 0, 50));
    RecordingMan *patient = NewMan(Vector3P(50, 0, 53));
    // A handler answering true takes over the whole heal: the action is already processed after
    // the start, no move or activity begins, and the patient is still at Z 53.
    patient->GetEventHandlers(EEHandleHeal).Add(RString("true"));
    const int activities = medic->GetActivityCount();
    Ref<Action> heal = new ActionBasic(ATHealSoldier, patient);
    medic->StartAction(heal, medic->GetBrain());
    EXPECT_TRUE(heal->IsProcessed());
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(medic->GetActivityCount(), activities);
    mancolltest::ExpectNear(patient->Position(), Vector3P(50, Ground, 53), 1e-5f);
    patient->GetEventHandlers(EEHandleHeal).Clear();
  }
}

TEST_F(ManPerformActionsTest, EachActionStartsItsMove) {
  struct Case {
    UIActionType type;
    Log expected;
  };
  // Each row aims its action at a dead body 1 m away. The empty list for ATFirstAid is a real
  // expectation: that action starts no move.
  const std::vector<Case> cases = {
      {ATTakeWeapon, {"play PutDown with context"}},   {ATHideBody, {"play PutDown with context"}},
      {ATStartTimer, {"play PutDown with context"}},   {ATTakeMine, {"play PutDown with context"}},
      {ATDropMagazine, {"play PutDown with context"}}, {ATRearm, {"play PutDown with context"}},
      {ATLadderUp, {"play LadderOnUp with context"}},  {ATLadderOnDown, {"play LadderOnDown with context"}},
      {ATGear, {"play Gear with context"}},            {ATFirstAid, {}},
      // A flag from a body: the body is no flag pole.
      {ATTakeFlag, {"play PutDown with context"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(GetUIActionTypeName(c.type).Data());
    RecordingMan *man = NewMan(Vector3P(50, 0, 50));
    RecordingMan *body = NewBody(Vector3P(51, 0, 50));
    Ref<Action> action = new ActionBasic(c.type, body);
    banktest::FrameLines quiet;
    man->StartAction(action, man->GetBrain());
    EXPECT_EQ(log, c.expected);
  }
  // The gear context belongs to a gear activity.
  RecordingMan *man = NewMan(Vector3P(50, 0, 50));
  Ref<Action> gear = new ActionBasic(ATGear, NewBody(Vector3P(51, 0, 50)));
  man->StartAction(gear, man->GetBrain());
  // The log shows that a context was passed but not whose it is, so the activity is checked by its
  // class.
  EXPECT_NE(dynamic_cast<ActivityGear *>(man->LastActivity()), nullptr);
}

TEST_F(ManPerformActionsTest, ImmediateActionsTakeEffectAtOnce) {
  {
    SCOPED_TRACE("sit down");
    RecordingMan *man = NewMan(Vector3P(50, 0, 50));
    Ref<Action> action = new ActionBasic(ATSitDown, man);
    man->StartAction(action, man->GetBrain());
    // The log tells a move entered at once from one that is played, so changing the way it starts
    // fails here even if the move stays the same.
    EXPECT_EQ(log, (Log{"at once SitDown"}));
  }
  {
    SCOPED_TRACE("off the ladder: the effect, then the move");
    log.clear();
    RecordingMan *man = NewMan(Vector3P(50, 0, 50));
    Ref<Action> action = new ActionBasic(ATLadderOff, man);
    banktest::FrameLines lines;
    man->StartAction(action, man->GetBrain());
    EXPECT_EQ(log, (Log{"play LadderOff"}));
  }
}

TEST_F(ManPerformActionsTest, TakingAFlagFromItsPoleLyingNeedsRoomToRise) {
  Ref<PoleType> poleType = new PoleType();
  Ref<FlagCarrier> pole = new FlagCarrier(poleType, false);
  struct Case {
    const char *label;
    bool fromMenu;
    float wallDepth;
    Log expected;
  };
  // A wall depth of 0.6 is more than the man can be pushed clear of, and 0 leaves him free. The
  // third row keeps the wall but drops the menu mark, and the flag is taken all the same: the room
  // is tested for a choice from the menu.
  const std::vector<Case> cases = {
      {"from the menu, no room", true, 0.6f, {"play CanNotMove"}},
      {"from the menu, room", true, 0, {"play TakeFlag with context"}},
      {"not from the menu", false, 0.6f, {"play TakeFlag with context"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    RecordingMan *man = NewMan(Vector3P(50, 0, 50), {}, "L");
    man->wall = new Object(WallModel(), CreateObjectId{});
    man->wall->SetObjectType(Object::Primary);
    // He lies in "L" while the wall is tied to "A", so the obstacle counts when the standing move
    // is tried and not where he lies now.
    man->wallMove = man->GetMovesType()->FindMove("A");
    man->wallDepth = c.wallDepth;
    world.SetRealPlayer(man);
    Ref<Action> action = new ActionBasic(ATTakeFlag, pole);
    action->SetFromGUI(c.fromMenu);
    banktest::FrameLines quiet;
    man->StartAction(action, man->GetBrain());
    EXPECT_EQ(log, c.expected);
    world.SetRealPlayer(nullptr);
  }
}

// ---- the effect ----

TEST_F(ManPerformActionsTest, TheMovesOfTheWeaponAndGestureActions) {
  struct Case {
    const char *label;
    UIActionType type;
    bool handGun;
    Log expected;
  };
  // The man has a rifle and no pistol in each row. The second row differs from the first by the
  // handgun flag alone, so that flag, not the weapons carried, turns Combat into HandGunOn.
  const std::vector<Case> cases = {
      {"weapon in hand", ATWeaponInHand, false, {"play Combat"}},
      {"weapon in hand, the handgun held", ATWeaponInHand, true, {"play HandGunOn"}},
      {"weapon on back", ATWeaponOnBack, false, {"play Stand"}},
      {"salute", ATSalute, false, {"at once Salute"}},
      {"surrender", ATSurrender, false, {"at once Surrender"}},
      {"stroke", ATStrokeFist, false, {"play StrokeFist"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    RecordingMan *man = NewMan(Vector3P(50, 0, 50), {"UaRifle"});
    man->SelectHandGun(c.handGun);
    EXPECT_TRUE(Perform(man, new ActionBasic(c.type, man)));
    EXPECT_EQ(log, c.expected);
  }
  {
    SCOPED_TRACE("a unit no longer alive");
    RecordingMan *man = NewMan(Vector3P(50, 0, 50), {"UaRifle"});
    // The unit's life state alone is changed, and that is enough to refuse the action: the answer
    // is false and no move starts. The log is cleared after the setup so that its being empty
    // speaks for the action.
    man->GetBrain()->SetLifeState(LifeDead);
    log.clear();
    EXPECT_FALSE(Perform(man, new ActionBasic(ATWeaponInHand, man)));
    EXPECT_TRUE(log.empty());
  }
}

TEST_F(ManPerformActionsTest, TheWeaponGoesOnTheBackFromALauncherOrNotWithoutRoom) {
  {
    SCOPED_TRACE("a launcher selected");
    RecordingMan *man = NewMan(Vector3P(50, 0, 50), {"UaRifle", "UaLauncher"});
    Load(man, "UaLMag", 1, "UaLauncher");
    Load(man, "UaMag", 30, "UaRifle");
    // With the launcher current, the action first makes the rifle the current weapon and then
    // plays the same Stand as before. The log is cleared after this selection, which could leave
    // entries of its own.
    man->GetWeaponsState().SelectWeapon(man, SlotOf(man, "UaLauncher"));
    log.clear();
    Perform(man, new ActionBasic(ATWeaponOnBack, man));
    EXPECT_EQ(man->GetWeaponsState().GetCurrentWeapon(), SlotOf(man, "UaRifle"));
    EXPECT_EQ(log, (Log{"play Stand"}));
  }
  {
    SCOPED_TRACE("the lying player without room to rise");
    RecordingMan *man = NewMan(Vector3P(50, 0, 50), {"UaRifle"}, "L");
    man->wall = new Object(WallModel(), CreateObjectId{});
    man->wall->SetObjectType(Object::Primary);
    // As with the flag, the wall bars the standing move and not the lying one, and the man must be
    // the real player acting from the menu.
    man->wallMove = man->GetMovesType()->FindMove("A");
    man->wallDepth = 0.6f;
    world.SetRealPlayer(man);
    Ref<Action> action = new ActionBasic(ATWeaponOnBack, man);
    action->SetFromGUI(true);
    Perform(man, action);
    EXPECT_EQ(log, (Log{"play CanNotMove"}));
    world.SetRealPlayer(nullptr);
  }
}

TEST_F(ManPerformActionsTest, TheHandGunIsTakenAndPutAway) {
  {
    SCOPED_TRACE("on");
    RecordingMan *man = NewMan(Vector3P(50, 0, 50), {"UaRifle", "UaPistol"});
    // The current weapon and the handgun flag are set separately because they are separate state;
    // the action has to change both together.
    man->GetWeaponsState().SelectWeapon(man, SlotOf(man, "UaRifle"));
    man->SelectHandGun(false);
    Perform(man, new ActionBasic(ATHandGunOn, man));
    EXPECT_TRUE(man->IsHandGunSelected());
    EXPECT_EQ(man->GetWeaponsState().GetCurrentWeapon(), SlotOf(man, "UaPistol"));
    EXPECT_EQ(log, (Log{"at once HandGunOn"}));
  }
  {
    SCOPED_TRACE("off, standing");
    log.clear();
    RecordingMan *man = NewMan(Vector3P(50, 0, 50), {"UaRifle", "UaPistol"});
    man->GetWeaponsState().SelectWeapon(man, SlotOf(man, "UaPistol"));
    man->SelectHandGun(true);
    Perform(man, new ActionBasic(ATHandGunOff, man));
    EXPECT_FALSE(man->IsHandGunSelected());
    EXPECT_EQ(man->GetWeaponsState().GetCurrentWeapon(), SlotOf(man, "UaRifle"));
    // The log was cleared before the man was made ready, so this list covers the preparation as
    // well as the action. Putting the handgun away ends with Combat.
    EXPECT_EQ(log, (Log{"at once HandGunOn", "play Combat"}));
  }
}

TEST_F(ManPerformActionsTest, HidingABodyLocallyOrThroughItsOwner) {
  RecordingMan *man = NewMan(Vector3P(50, 0, 50));
  RecordingMan *body = NewBody(Vector3P(51, 0, 50));
  Perform(man, new ActionBasic(ATHideBody, body));
  EXPECT_EQ(body->_hideBodyWanted, 1.0f);
  RecordingMan *remote = NewBody(Vector3P(51, 0, 50));
  // A local body takes the wish directly in _hideBodyWanted. For a remote one the field stays 0
  // here and a request goes out instead.
  remote->SetLocal(false);
  Perform(man, new ActionBasic(ATHideBody, remote));
  EXPECT_EQ(remote->_hideBodyWanted, 0.0f);
  EXPECT_EQ(log, (Log{"ask hide body"}));
}

TEST_F(ManPerformActionsTest, TheBombTimersTouchOffAndDeactivation) {
  struct Case {
    const char *label;
    UIActionType type;
    float timer;
    float expected;
  };
  // Starting sets 30 and does not add it: -1 becomes 30, not 29. Setting adds 30 to a running
  // timer, 12 + 30 = 42, but a value such as 1000000.5 counts as not running and becomes 30.
  const std::vector<Case> cases = {
      {"start", ATStartTimer, -1, 30},
      {"set, not running", ATSetTimer, 1000000.5f, 30},
      {"set, running", ATSetTimer, 12, 42},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    RecordingMan *man = NewMan(Vector3P(50, 0, 50));
    PipeBomb *bomb = PlaceBomb(man, 1, c.timer);
    // The clock moves on between placing and acting, so the time stamp checked below cannot be
    // left over from the placing. These 1000 do not come off the timer: the running row still ends
    // at 42.
    Glob().time += 1000;
    Perform(man, new ActionObject(c.type, man, bomb));
    EXPECT_FLOAT_EQ(bomb->GetTimeToLive(), c.expected);
    EXPECT_EQ(man->LastShotAtAssignedTarget(), Time(Glob().time));
  }
  {
    SCOPED_TRACE("touch off");
    RecordingMan *man = NewMan(Vector3P(50, 0, 50));
    // One bomb is within the reach of 300 m and one just beyond it. The touched-off bomb leaves
    // the man's list, while the far one stays listed for a later try.
    PipeBomb *near = PlaceBomb(man, 1);
    PipeBomb *far = PlaceBomb(man, 301);
    Perform(man, new ActionBasic(ATTouchOff, man));
    EXPECT_TRUE(near->IsTouchedOff());
    EXPECT_FALSE(far->IsTouchedOff());
    ASSERT_EQ(man->_pipeBombs.Size(), 1);
    EXPECT_EQ(man->_pipeBombs[0].GetRef(), far);
  }
  {
    SCOPED_TRACE("deactivate");
    RecordingMan *man = NewMan(Vector3P(50, 0, 50));
    // This bomb is placed first, so an action that simply took the head of the list would remove
    // the wrong one. The named bomb is deleted, unlisted and returned to the man as a magazine.
    PipeBomb *other = PlaceBomb(man, 2);
    PipeBomb *bomb = PlaceBomb(man, 1);
    Perform(man, new ActionObject(ATDeactivate, man, bomb));
    EXPECT_TRUE(bomb->IsDeleted());
    ASSERT_EQ(man->_pipeBombs.Size(), 1);
    EXPECT_EQ(man->_pipeBombs[0].GetRef(), other);
    EXPECT_EQ(Magazines(man), (std::vector<std::string>{"PipeBomb:1"}));
  }
}

TEST_F(ManPerformActionsTest, TheNearestMineIsTakenOrDisarmed) {
  {
    SCOPED_TRACE("take: of two at the same distance the later one");
    RecordingMan *man = NewMan(Vector3P(75, 0, 75));
    // The mines lie 2 m to either side. On a tie the later one replaces the earlier find, and the
    // mine taken becomes a magazine with 1 in it.
    Mine *first = LayMine(man, 2, false);
    Mine *later = LayMine(man, -2, false);
    Perform(man, new ActionBasic(ATTakeMine, man));
    EXPECT_FALSE(first->IsDeleted());
    EXPECT_TRUE(later->IsDeleted());
    EXPECT_EQ(Magazines(man), (std::vector<std::string>{"UaMineMag:1"}));
  }
  {
    SCOPED_TRACE("take a remote mine");
    RecordingMan *man = NewMan(Vector3P(75, 0, 75));
    Mine *mine = LayMine(man, 2, false);
    // The magazine is handed over at once, while the mine stays here and a delete request goes
    // out.
    mine->SetLocal(false);
    Perform(man, new ActionBasic(ATTakeMine, man));
    EXPECT_FALSE(mine->IsDeleted());
    EXPECT_EQ(log, (Log{"ask delete"}));
    EXPECT_EQ(Magazines(man), (std::vector<std::string>{"UaMineMag:1"}));
  }
  {
    SCOPED_TRACE("a magazine that does not fit");
    log.clear();
    RecordingMan *man = NewMan(Vector3P(75, 0, 75));
    Mine *mine = LayMine(man, 2, false, "UaBigTrap");
    Perform(man, new ActionBasic(ATTakeMine, man));
    EXPECT_FALSE(mine->IsDeleted());
    EXPECT_TRUE(Magazines(man).empty());
  }
  {
    SCOPED_TRACE("disarm the nearest active one");
    RecordingMan *man = NewMan(Vector3P(75, 0, 75));
    // The inactive mine is the nearest of the three at 0.5 m but is passed over, as it needs no
    // disarming; of the active ones 1 m beats 2 m.
    Mine *inactive = LayMine(man, 0.5f, false);
    Mine *farther = LayMine(man, 2, true);
    Mine *nearer = LayMine(man, 1, true);
    Perform(man, new ActionBasic(ATDeactivateMine, man));
    EXPECT_FALSE(nearer->IsActive());
    EXPECT_TRUE(farther->IsActive());
    EXPECT_FALSE(inactive->IsActive());
    // Armed again and made remote, the same mine is once more the nearest active one. This time
    // its flag stays set here and a request is sent.
    nearer->SetActive(true);
    nearer->SetLocal(false);
    Perform(man, new ActionBasic(ATDeactivateMine, man));
    EXPECT_TRUE(nearer->IsActive());
    EXPECT_EQ(log, (Log{"ask mine off"}));
  }
}

TEST_F(ManPerformActionsTest, CancelActionCancelsTheMovesContext) {
  RecordingMan *man = NewMan(Vector3P(50, 0, 50));
  // Held by the test, so its log can still be read if the man's moves let go of the context on
  // cancelling.
  Ref<movecmdtest::MoveCmdContext> context = new movecmdtest::MoveCmdContext();
  man->_moves._primary._move.context = context.GetRef();
  Perform(man, new ActionBasic(ATCancelAction, man));
  EXPECT_EQ(context->log, (std::vector<std::string>{"canceled"}));
}

// ---- supplying ----

TEST_F(ManPerformActionsTest, RearmingMovesWhatTheReceiverCanCarryByGroup) {
  RecordingMan *supplier = NewMan(Vector3P(50, 0, 50));
  Carry(supplier, "UaMag", 30);
  Carry(supplier, "UaMag", 20);
  Carry(supplier, "UaLMag", 1);
  Carry(supplier, "UaMag", 0);
  Carry(supplier, "UaPMag", 8);
  RecordingMan *receiver = NewMan(Vector3P(51, 0, 50), {"UaRifle", "UaLauncher", "UaPistol"});
  // Four empty magazines fill his magazine slots: they make room first.
  for (int i = 0; i < 4; ++i) Carry(receiver, "UaMag", 0);
  Ref<Action> rearm = new ActionBasic(ATRearm, supplier);
  EXPECT_FALSE(supplier->SupplyAction(receiver, rearm));
  // The magazine slots all belong to the rifle: the launcher's magazine
  // finds no free slot of its group.
  EXPECT_EQ(Sorted(Magazines(receiver)), Sorted({"UaMag:0", "UaMag:0", "UaMag:30", "UaMag:20", "UaPMag:8"}));
  // Of the three empties one is the supplier's own, and two came from the receiver in exchange for
  // the 30 and the 20. The pistol magazine needed no exchange, since it does not use the rifle's
  // slots. SupplyAction answers false even though magazines moved.
  EXPECT_EQ(Sorted(Magazines(supplier)), Sorted({"UaLMag:1", "UaMag:0", "UaMag:0", "UaMag:0"}));
  EXPECT_TRUE(log.empty());

  RecordingMan *remote = NewMan(Vector3P(50, 0, 50));
  remote->SetLocal(false);
  EXPECT_FALSE(remote->SupplyAction(receiver, rearm));
  EXPECT_EQ(log, (Log{"update weapons"}));
}

TEST_F(ManPerformActionsTest, TakingFromABodyAndLivingSuppliers) {
  {
    SCOPED_TRACE("a weapon from a body");
    RecordingMan *body = NewBody(Vector3P(50, 0, 50), {"UaRifle"});
    RecordingMan *receiver = NewMan(Vector3P(51, 0, 50));
    Ref<Action> take = new ActionWeapon(ATTakeWeapon, body, "UaRifle");
    EXPECT_TRUE(body->SupplyAction(receiver, take));
    EXPECT_EQ(Weapons(receiver), (std::vector<std::string>{"UaRifle"}));
    EXPECT_TRUE(Weapons(body).empty());
  }
  {
    SCOPED_TRACE("a magazine from a body");
    RecordingMan *body = NewBody(Vector3P(50, 0, 50));
    Carry(body, "UaMag", 17);
    RecordingMan *receiver = NewMan(Vector3P(51, 0, 50), {"UaRifle"});
    Ref<Action> take = new ActionMagazineType(ATTakeMagazine, body, "UaMag");
    EXPECT_TRUE(body->SupplyAction(receiver, take));
    EXPECT_EQ(Magazines(receiver), (std::vector<std::string>{"UaMag:17"}));
    EXPECT_TRUE(Magazines(body).empty());
  }
  {
    SCOPED_TRACE("a living supplier: reported, then the store's answer");
    RecordingMan *living = NewMan(Vector3P(50, 0, 50), {"UaRifle"});
    RecordingMan *receiver = NewMan(Vector3P(51, 0, 50));
    Ref<Action> take = new ActionWeapon(ATTakeWeapon, living, "UaRifle");
    // Must exist before the call to catch the report. The failed assertion does not end the call,
    // which goes on to answer false with both inventories unchanged.
    banktest::FrameLines lines;
    EXPECT_FALSE(living->SupplyAction(receiver, take));
    EXPECT_TRUE(lines.Has("Assertion failed '_isDead'"));
    EXPECT_EQ(Weapons(living), (std::vector<std::string>{"UaRifle"}));
    EXPECT_TRUE(Weapons(receiver).empty());
  }
}

TEST_F(ManPerformActionsTest, DroppingAWeaponIntoABodyTakesItsMagazinesAlong) {
  struct Case {
    const char *label;
    const char *weapon;
    bool remoteBody;
    bool answer;
    std::vector<std::string> receiverWeapons, bodyWeapons, receiverMagazines, bodyMagazines;
    Log requests;
  };
  // For a drop the receiver is the man who gives and the body takes. The loose magazine with 30
  // follows the rifle, the empty one disappears from both sides, and the pistol's stays with him.
  // A refused drop leaves even the empty one in place.
  const std::vector<Case> cases = {
      {"local body", "UaRifle", false, true, {"UaPistol"}, {"UaRifle"}, {"UaPMag:8"}, {"UaMag:30"}, {}},
      {"remote body", "UaRifle", true, true, {"UaPistol"}, {}, {"UaPMag:8"}, {}, {"return UaRifle", "return UaMag:30"}},
      {"a weapon that cannot be dropped",
       "UaFixedRifle",
       false,
       false,
       {"UaFixedRifle", "UaPistol"},
       {},
       {"UaMag:30", "UaMag:0", "UaPMag:8"},
       {},
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    RecordingMan *body = NewBody(Vector3P(50, 0, 50));
    // The inventory of a remote body stays as it is here; the things go out as requests, the
    // weapon before its magazine. The man loses the same things either way.
    if (c.remoteBody) body->SetLocal(false);
    RecordingMan *receiver = NewMan(Vector3P(51, 0, 50), {c.weapon, "UaPistol"});
    Carry(receiver, "UaMag", 30);
    Carry(receiver, "UaMag", 0);
    Carry(receiver, "UaPMag", 8);
    Ref<Action> drop = new ActionWeapon(ATDropWeapon, body, c.weapon);
    banktest::FrameLines quiet;
    EXPECT_EQ(body->SupplyAction(receiver, drop), c.answer);
    EXPECT_EQ(Weapons(receiver), c.receiverWeapons);
    EXPECT_EQ(Weapons(body), c.bodyWeapons);
    EXPECT_EQ(Magazines(receiver), c.receiverMagazines);
    EXPECT_EQ(Magazines(body), c.bodyMagazines);
    EXPECT_EQ(log, c.requests);
    log.clear();
  }
}

TEST_F(ManPerformActionsTest, DroppingAMagazineGivesTheEmptiestUnloadedOne) {
  struct Case {
    const char *label;
    std::vector<int> loose;
    std::vector<std::string> bodyMagazines;
  };
  // Of 10, 5 and 20 the 5 goes, while the loaded 25 stays in the rifle. With nothing loose the
  // loaded one is given after all. An empty one is picked ahead of the loaded one, but the body
  // does not keep it, so it is gone from both.
  const std::vector<Case> cases = {
      {"an unloaded one", {10, 5, 20}, {"UaMag:5"}},
      {"only the loaded one", {}, {"UaMag:25"}},
      {"an empty one is not kept", {0}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    RecordingMan *body = NewBody(Vector3P(50, 0, 50));
    RecordingMan *receiver = NewMan(Vector3P(51, 0, 50), {"UaRifle"});
    Load(receiver, "UaMag", 25, "UaRifle");
    for (int ammo : c.loose) Carry(receiver, "UaMag", ammo);
    Ref<Action> drop = new ActionMagazineType(ATDropMagazine, body, "UaMag");
    EXPECT_TRUE(body->SupplyAction(receiver, drop));
    EXPECT_EQ(Magazines(body), c.bodyMagazines);
    // One loaded plus the loose ones, less the one dropped: 4 - 1 = 3, 1 - 1 = 0 and 2 - 1 = 1.
    EXPECT_EQ(receiver->GetWeaponsState().GetMagazines().Size(), int(c.loose.size()));
  }
}

// ---- the body's inventory ----

TEST_F(ManPerformActionsTest, TheBodyGivesAWeaponWithTheMagazinesTheRoomTakes) {
  for (bool remoteReceiver : {false, true}) {
    SCOPED_TRACE(remoteReceiver ? "remote receiver" : "local receiver");
    RecordingMan *body = NewBody(Vector3P(50, 0, 50), {"UaRifle", "UaPistol"});
    Carry(body, "UaPMag", 8);
    Carry(body, "UaMag", 30);
    Carry(body, "UaMag", 29);
    Carry(body, "UaMag", 28);
    RecordingMan *receiver = NewMan(Vector3P(51, 0, 50));
    if (remoteReceiver) receiver->SetLocal(false);
    banktest::FrameLines quiet;
    // With this last argument two of the three rifle magazines go along, in the order they lie: 30
    // and 29 leave, 28 stays. The pistol magazine at the head of the list is passed over.
    body->GiveWeapon(receiver, WeaponTypes().New("UaRifle"), 0x200);
    EXPECT_EQ(Weapons(body), (std::vector<std::string>{"UaPistol"}));
    EXPECT_EQ(Magazines(body), (std::vector<std::string>{"UaPMag:8", "UaMag:28"}));
    if (remoteReceiver) {
      EXPECT_EQ(log, (Log{"replace UaRifle", "replace UaMag:30", "replace UaMag:29"}));
    } else {
      EXPECT_EQ(Weapons(receiver), (std::vector<std::string>{"UaRifle"}));
      EXPECT_EQ(Sorted(Magazines(receiver)), Sorted({"UaMag:30", "UaMag:29"}));
    }
    log.clear();
  }
}

TEST_F(ManPerformActionsTest, TheBodyGivesAndTakesBackMagazines) {
  RecordingMan *body = NewBody(Vector3P(50, 0, 50));
  Carry(body, "UaPMag", 8);
  Carry(body, "UaMag", 12);
  Carry(body, "UaMag", 30);
  RecordingMan *receiver = NewMan(Vector3P(51, 0, 50), {"UaRifle"});
  // The pistol magazine is skipped by its type, and of the two rifle magazines the one carried
  // first, with 12, is given.
  body->GiveMagazine(receiver, MagazineTypes().New("UaMag"));
  EXPECT_EQ(Magazines(receiver), (std::vector<std::string>{"UaMag:12"}));
  EXPECT_EQ(Magazines(body), (std::vector<std::string>{"UaPMag:8", "UaMag:30"}));

  // No rounds are set on this one, and the body does not take in an empty magazine; the one with 3
  // is added at the end.
  Ref<Magazine> empty = new Magazine(MagazineTypes().New("UaMag"));
  body->AddBodyMagazine(empty);
  Ref<Magazine> full = new Magazine(MagazineTypes().New("UaMag"));
  full->SetAmmo(3);
  body->AddBodyMagazine(full);
  body->AddBodyWeapon(WeaponTypes().New("UaLauncher"));
  EXPECT_EQ(Magazines(body), (std::vector<std::string>{"UaPMag:8", "UaMag:30", "UaMag:3"}));
  EXPECT_EQ(Weapons(body), (std::vector<std::string>{"UaLauncher"}));
}

TEST_F(ManPerformActionsTest, ALivingOrRemoteBodyChangesNothing) {
  struct Case {
    const char *label;
    bool dead, local;
    const char *report;
  };
  const std::vector<Case> cases = {
      {"living", false, true, "Assertion failed '_isDead'"},
      {"remote", true, false, "Assertion failed 'IsLocal()'"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Made alive and local and then switched, so that each row breaks one condition: the first is
    // local but alive, the second dead but remote.
    RecordingMan *body = NewMan(Vector3P(50, 0, 50), {"UaRifle"});
    body->SetDead(c.dead);
    body->SetLocal(c.local);
    Carry(body, "UaMag", 30);
    RecordingMan *receiver = NewMan(Vector3P(51, 0, 50));
    Ref<Magazine> returned = new Magazine(MagazineTypes().New("UaMag"));
    returned->SetAmmo(5);
    banktest::FrameLines lines;
    // All four changes to a body's inventory are tried in turn. None may move a thing or send a
    // request in place of the refused change.
    body->GiveWeapon(receiver, WeaponTypes().New("UaRifle"), 0x400);
    body->GiveMagazine(receiver, MagazineTypes().New("UaMag"));
    body->AddBodyWeapon(WeaponTypes().New("UaPistol"));
    body->AddBodyMagazine(returned);
    EXPECT_TRUE(lines.Has(c.report));
    EXPECT_EQ(Weapons(body), (std::vector<std::string>{"UaRifle"}));
    EXPECT_EQ(Magazines(body), (std::vector<std::string>{"UaMag:30"}));
    EXPECT_TRUE(Weapons(receiver).empty());
    EXPECT_TRUE(Magazines(receiver).empty());
    EXPECT_TRUE(log.empty());
  }
}

} // namespace uaperformtest
