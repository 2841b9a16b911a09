// Carrying out the actions of a man: how he starts one (the move it plays,
// the placement of a heal), what it does to him as its target, how he
// serves a receiver as a supplier, and the inventory of a dead body that
// gives weapons and magazines and takes them back. The body's inventory
// changes only where the body is simulated.
#include <algorithm>

#include "Es/Containers/refArray.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Buildings/flagCarrier.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Soldiers/actionContext.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace ManUserActionSource {
// Source positions of the reports of the supply and body operations.
constexpr const char *File = "lib/soldierOld";
// Each number goes into UapCheck with one of the condition texts below, so a report tells which
// operation failed and on which condition.
constexpr int SupplyDeadLine = 9731;
constexpr int SupplyLocalLine = 9732;
constexpr int GiveWeaponLocalLine = 9868;
constexpr int GiveWeaponDeadLine = 9869;
constexpr int GiveMagazineLocalLine = 9918;
constexpr int GiveMagazineDeadLine = 9919;
constexpr int AddWeaponLocalLine = 9938;
constexpr int AddWeaponDeadLine = 9939;
constexpr int AddMagazineLocalLine = 9949;
constexpr int AddMagazineDeadLine = 9950;
constexpr const char *Dead = "_isDead";
constexpr const char *ReceiverLocal = "vehicle->IsLocal()";
constexpr const char *Local = "IsLocal()";
} // namespace ManUserActionSource

namespace {

namespace MUS = ManUserActionSource;

// The timer a started bomb gets, and a timer above which it is not
// running (s).
constexpr float UapBombTimer = 30.0f;
// PerformAction counts a timer above this as zero when it adds time, so a waiting bomb does not
// keep its huge value.
constexpr float UapTimerNotRunning = 1000000.0f;
// The reach of the mine actions (3 m), squared.
constexpr float UapMineRange = 3.0f;
constexpr float UapMineRange2 = 9.0f;
// The collision grace of a heal placement (s), the distance between the
// two, and the height the surface is asked from.
constexpr float UapHealGrace = 2.0f;
// Both people get the collision grace because they are set down closer together than they would
// walk.
constexpr float UapHealDistance = 1.0f;
constexpr float UapSurfaceAsk = 0.5f;
// The postures of a lying man.
constexpr int UapLyingFirst = MPBinocLying;
constexpr int UapLyingLast = MPHandGunLying;

// The magazine slots a magazine type takes, by field.
int UapPrimarySlots(const MagazineType *type) { return (type->GetMagazineType() & WeaponKindMagazines) >> 8; }
// The mask keeps one field of the type's flags and the shift brings it down to a plain count: a
// hand gun field of 0x20 reads as 2 slots, a primary field of 0x200 also as 2. GiveWeapon unpacks
// its room with the same masks and shifts, so the two can be compared.
int UapHandGunSlots(const MagazineType *type) { return (type->GetMagazineType() & WeaponKindHandGunMagazines) >> 4; }

bool UapMuzzleTakes(const MuzzleType *muzzle, const MagazineType *type) { return muzzle && muzzle->CanUse(type); }
// One muzzle that accepts the magazine is enough, so a weapon with two muzzles takes the magazines
// of both.
bool UapWeaponTakes(const WeaponType *weapon, const MagazineType *type) {
  for (const Ref<MuzzleType> &muzzle : weapon->GetMuzzles())
    if (UapMuzzleTakes(muzzle, type)) return true;
  return false;
}

// A supply or body operation of a man that must be dead (and, for the body
// operations, local): reports each condition that fails.
bool UapCheck(bool condition, int line, const char *expression) {
  if (condition) return true;
  // The report does not stop anything; the caller has to act on the false result. Callers store
  // the results of both checks before combining them, so that a failure of the first does not hide
  // the second.
  FailedAssertion(MUS::File, line, expression);
  return false;
}

// A full magazine of the type named.
Ref<Magazine> UapFullMagazine(const char *name) {
  // Gives null for a name without a type, and callers test for that before they add the magazine.
  Ref<MagazineType> type = MagazineTypes().New(name);
  if (!type) return Ref<Magazine>();
  Ref<Magazine> magazine = new Magazine(type);
  magazine->SetAmmo(type->GetMaxAmmo());
  return magazine;
}

// The weapon a man carries of the name; null for none.
const WeaponType *UapCarriedWeapon(const EntityAIFull &entity, const RString &name) {
  if (name.IsEmpty()) return nullptr;
  Ref<WeaponType> weapon = WeaponTypes().New(name.Data());
  if (!weapon) return nullptr;
  // The plain pointer may leave this function because the type was found in the man's weapon list,
  // which holds its own reference. Once the weapon is removed from there, the caller needs a
  // reference of its own.
  return entity.GetWeaponsState().GetWeapons().Find(weapon.GetRef()) >= 0 ? weapon.GetRef() : nullptr;
}

// The nearest mine within 3 m of the position (a later one at the same
// distance wins); active ones only when asked.
Mine *UapNearestMine(const Vector3P &position, bool activeOnly) {
  if (!GLandscape) return nullptr;
  Mine *nearest = nullptr;
  // Starting at the limit lets one comparison check both the reach and the nearest so far. A mine
  // at exactly 3 m still counts, as it does in GetActions.
  float nearest2 = UapMineRange2;
  int xMin, xMax, zMin, zMax;
  PosRadiusRectangle(*GLandscape, xMin, xMax, zMin, zMax, position, UapMineRange);
  for (int z = zMin; z <= zMax; ++z) {
    for (int x = xMin; x <= xMax; ++x) {
      const ObjectListFull *list = GLandscape->GetObjectList(x, z);
      if (!list) continue;
      for (int i = 0; i < list->Size(); ++i) {
        auto *mine = dynamic_cast<Mine *>((*list)[i]);
        if (!mine || (activeOnly && !mine->IsActive())) continue;
        const float distance2 = (mine->GetPosition() - position).SquareSize();
        if (distance2 <= nearest2) {
          nearest2 = distance2;
          nearest = mine;
        }
      }
    }
  }
  return nearest;
}

// A frame at the place facing the direction, upright along the world's
// up axis.
Matrix4P UapFacing(const Vector3P &position, const Vector3P &direction) {
  Matrix4P frame;
  // The up axis is fixed to the world's, so a direction that slopes does not tip the man over.
  frame.SetUpAndDirection(VUp, direction);
  frame.SetPosition(position);
  return frame;
}

} // namespace

// Sets two people face to face for a heal. The first keeps his position and is merely turned, and
// the second is brought to him.
void Man::PlaceForHealing(Person *stays, Person *comes) {
  if (!stays || !comes || stays == comes) return;
  const Vector3P towards = stays->Position() - comes->Position();
  // Two people at the same point give no direction to face, and normalising a zero vector has no
  // meaning, so both stay as they are.
  if (!(towards.SquareSize() > 0)) return;
  const Vector3P n = towards.Normalized();
  // The direction runs from the one who comes to the one who stays, so the latter looks against
  // it. With the stayer at x = 10 and the other at x = 7, the stayer faces towards lower x and the
  // other is set at x = 9, facing higher x.
  stays->SetTransform(UapFacing(stays->Position(), -n));
  stays->SetCollisionGrace(UapHealGrace);
  Vector3P at = stays->Position() - n * UapHealDistance;
  // The height is taken from the ground or road at the new place, so on a slope the second person
  // is not left in the air or under the surface. Without a landscape the computed height stays.
  if (GLandscape) at[1] = GLandscape->RoadSurfaceYAboveWaterPos(at + Vector3P(0, UapSurfaceAsk, 0));
  comes->SetTransform(UapFacing(at, n));
  comes->SetCollisionGrace(UapHealGrace);
}

// ---- starting an action ----

void Man::StartAction(Action *action, AIBrain *unit) {
  if (!action) return;
  // The action lives until its moves hold it.
  Ref<Action> held(action);
  // The entry takes the man's place at the start, before PlaceForHealing can move anybody.
  const UIAction entry(action, Position());
  auto play = [&](int manAction, ActionContextBase *context) { QueueAction(manAction, context, true); };
  switch (action->GetType()) {
  case ATHeal: {
    // Here this man is the patient and the target is the medic. He stays where he is and the medic
    // is brought to him.
    Person *medic = CastToPerson(action->GetTarget());
    if (medic && medic != this) {
      PlaceForHealing(this, medic);
      // The medic's move gets no context. The action hangs on the patient's move alone, so it is
      // not carried twice.
      medic->QueueAction(MAMedic, nullptr, true);
    }
    play(MATreated, StartUIActionActivity(entry));
    return;
  }
  case ATHealSoldier: {
    Person *patient = CastToPerson(action->GetTarget());
    bool handled = false;
    // The patient may deal with the heal himself. If he reports it as handled, the action is
    // marked processed and neither man plays a move or is placed.
    if (patient && patient->HandleHeal(this, true, handled) && handled) {
      action->SetProcessed(true);
      return;
    }
    if (patient && patient != this) {
      // The roles are the reverse of the case above: this man is the healer, he stays, and the
      // patient is brought to him.
      PlaceForHealing(this, patient);
      patient->QueueAction(MATreated, nullptr, true);
    }
    play(MAMedic, StartUIActionActivity(entry));
    return;
  }
  case ATFirstAid: {
    Person *patient = CastToPerson(action->GetTarget());
    if (patient && patient != this) {
      bool handled = false;
      // First aid goes straight to the patient with the flag set to false. No move is queued here
      // and the answer is not used.
      patient->HandleHeal(this, false, handled);
    }
    return;
  }
  case ATRepair:
  case ATRefuel:
  case ATRearm:
  case ATUseWeapon:
  case ATTakeWeapon:
  case ATTakeDropWeapon:
  case ATTakeMagazine:
  case ATTakeDropMagazine:
  case ATHideBody:
  case ATStartTimer:
  case ATSetTimer:
  case ATDeactivate:
  case ATFireInflame:
  case ATFirePutDown:
  case ATDropWeapon:
  case ATPutWeapon:
  case ATDropMagazine:
  case ATPutMagazine:
  case ATTakeMine:
  case ATDeactivateMine:
  // All of these share one move, and the context tells them apart when the action itself is due.
  case ATUseMagazine: play(MAPutDown, StartUIActionActivity(entry)); return;
  case ATTakeFlag:
  case ATReturnFlag: {
    Ref<ActionContextBase> context = StartUIActionActivity(entry);
    // A flag on a body is picked up from the ground with the put-down move. A flag carrier object
    // has a move of its own.
    if (!dynamic_cast<FlagCarrier *>(action->GetTarget())) {
      play(MAPutDown, context);
      return;
    }
    // The test for room applies to a lying player who chose the action from the menu. For anybody
    // else the move is queued untested.
    if (action->IsFromGUI() && IsWorldPlayerPerson() && IsLyingPosture() &&
        !FitsMove(GetActionMove(MATakeFlag).move)) {
      play(MACanNotMove, nullptr);
      return;
    }
    play(MATakeFlag, context);
    return;
  }
  case ATLadderUp:
  case ATLadderOnUp: play(MALadderOnUp, StartUIActionActivity(entry)); return;
  case ATLadderDown:
  case ATLadderOnDown: play(MALadderOnDown, StartUIActionActivity(entry)); return;
  case ATLadderOff:
    // Leaving the ladder takes effect at once and the move just follows it, so that move needs no
    // context.
    action->Process(unit);
    play(MALadderOff, nullptr);
    return;
  case ATGear: {
    // The gear screen gets its own kind of context, made by CreateGearContext and not by
    // StartUIActionActivity.
    Ref<ActionContextUIAction> context = CreateGearContext(entry);
    play(MAGear, context);
    return;
  }
  // Actions without a move here are processed immediately.
  default: action->Process(unit); return;
  }
}

// ---- the action's effect on this man ----

bool Man::PerformAction(Action *action, AIBrain *unit) {
  if (!action) return false;
  // A missing unit counts as dead. A man who is neither alive nor asleep performs nothing, so the
  // cases below need not ask again.
  const int lifeState = unit ? unit->GetLifeState() : LifeDead;
  if (lifeState != LifeAlive && lifeState != LifeAsleep) return false;
  auto play = [&](int manAction) { QueueAction(manAction, nullptr, true); };
  WeaponsState &state = GetWeaponsState();
  switch (action->GetType()) {
  case ATWeaponInHand: play(IsHandGunSelected() ? MAHandGunOn : MACombat); return true;
  case ATWeaponOnBack: {
    // Putting the weapon away makes a lying man stand up. A player who asked for it from the menu
    // is refused under a low ceiling, and the weapon choice stays unchanged.
    if (action->IsFromGUI() && IsWorldPlayerPerson() && IsLyingPosture() && !FitsMove(GetActionMove(MAStand).move)) {
      play(MACanNotMove);
      return true;
    }
    // The stored choice can be out of range, for example with no weapons left, so it is checked
    // before the slot is read.
    const int current = state.CheckWeaponIndex(state.GetCurrentWeapon());
    if (current >= 0) {
      const AmmoType *ammo = state.GetAmmoType(current);
      const MuzzleType *muzzle = state.GetSlot(current)._muzzle;
      const int kind = ammo ? int(ammo->simulation) : int(AmmoNone);
      const bool launcher = kind == AmmoShotMissile || kind == AmmoShotRocket;
      const bool designator = kind == AmmoShotLaser && !(muzzle && muzzle->_useAsBinocular);
      // Launchers and laser designators are not kept as the chosen weapon while standing with the
      // weapon away; the first weapon replaces them. A laser used as a binocular stays chosen.
      if (launcher || designator) state.SelectWeapon(this, state.FirstWeapon(this));
    }
    play(MAStand);
    return true;
  }
  // The gestures go in as external actions and not through the queue that the weapon moves use.
  case ATSitDown: SetExternalAction(MASitDown, nullptr, true); return true;
  case ATSalute: SetExternalAction(MASalute, nullptr, true); return true;
  case ATSurrender: SetExternalAction(MASurrender, nullptr, true); return true;
  case ATGetOver: SetExternalAction(MAGetOver, nullptr, true); return true;
  case ATStrokeFist: play(MAStrokeFist); return true;
  case ATStrokeGun: play(MAStrokeGun); return true;
  case ATHideBody: {
    Man *body = CastToMan(action->GetTarget());
    if (!body) return false;
    // The wanted value is changed where the body is simulated, and elsewhere the request is sent
    // there. GetActions stops offering the hiding once the value is set.
    if (body->IsLocal())
      body->_hideBodyWanted = 1;
    else
      NetworkManager::GetInstance().AskForHideBody(body);
    return true;
  }
  case ATTouchOff: TouchOff(); return true;
  case ATStartTimer:
  case ATSetTimer: {
    const auto *named = dynamic_cast<const ActionObject *>(action);
    auto *bomb = named ? dynamic_cast<PipeBomb *>(named->GetObject()) : nullptr;
    if (!bomb) return false;
    // Setting a timer is noted with the current time, like a shot at the assigned target.
    _lastShotAtAssignedTarget = Time(Glob().time);
    float timer = UapBombTimer;
    if (action->GetType() == ATSetTimer) {
      // Setting adds to what is left: a bomb with 12 s to go gets 42 s. One whose timer is not
      // running counts as 0 and gets 30 s, the same as a plain start.
      const float running = bomb->GetTimeToLive() > UapTimerNotRunning ? 0.0f : bomb->GetTimeToLive();
      timer = running + UapBombTimer;
    }
    bomb->SetTimeToLive(timer);
    return true;
  }
  case ATDeactivate: {
    const auto *named = dynamic_cast<const ActionObject *>(action);
    auto *bomb = named ? dynamic_cast<PipeBomb *>(named->GetObject()) : nullptr;
    if (!bomb) return false;
    // The list may hold the last reference to the bomb, so this one keeps it alive until its
    // entries are removed.
    Ref<Entity> keep(bomb);
    bomb->SetDelete();
    // The index moves on only when nothing was removed, since a removal brings the next entry to
    // the same place. Leaving the bomb in the list would keep it in the man's menu count.
    for (int i = 0; i < _pipeBombs.Size();) {
      if (_pipeBombs[i].GetRef() == bomb)
        _pipeBombs.Delete(i);
      else
        ++i;
    }
    // The man gets the bomb back as a full magazine. If the type cannot be made, the bomb is still
    // gone.
    if (Ref<Magazine> magazine = UapFullMagazine("PipeBomb")) AddMagazine(magazine);
    return true;
  }
  case ATHandGunOn:
  case ATHandGunOnStand: {
    if (IsHandGunSelected()) return true;
    const int handGun = FindWeaponBySlotMask(WeaponKindHandGun, 0);
    if (handGun < 0) return true;
    const WeaponType *weapon = state.GetWeapons()[handGun];
    // Weapons and slots are numbered separately, and a weapon with several muzzles can fill
    // several slots. The first slot that belongs to the hand gun is chosen.
    for (int i = 0; i < state.CountSlots(); ++i)
      if (state.GetSlot(i)._weapon.GetRef() == weapon) {
        state.SelectWeapon(this, i);
        break;
      }
    // The weapon slot is selected before the hand gun flag changes. The flag is what
    // IsHandGunSelected reports to the menu and to the other weapon actions.
    SelectHandGun(true);
    SetExternalAction(MAHandGunOn, nullptr, true);
    return true;
  }
  case ATHandGunOff:
  case ATHandGunOffStand: {
    if (!IsHandGunSelected()) return true;
    const int primary = FindPrimaryWeaponSlot();
    state.SelectWeapon(this, primary);
    SelectHandGun(false);
    if (primary >= 0) SetExternalAction(MAHandGunOn, nullptr, true);
    const MovesTypeMan *moves = GetMovesType();
    // A standing man also takes up the combat move, so the primary weapon ends up in his hands and
    // not on his back.
    if (moves && _moves.GetUpDegree(*moves) == MPStand) play(MACombat);
    return true;
  }
  case ATTakeMine: {
    Mine *mine = UapNearestMine(GetPosition(), false);
    const AmmoType *ammo = mine ? mine->GetAmmoType() : nullptr;
    // A mine that is gone or has no magazine counts as dealt with: the action ends without an
    // effect and without trying the base class.
    if (!ammo || ammo->defaultMagazine.IsEmpty()) return true;
    Ref<Magazine> magazine = UapFullMagazine(ammo->defaultMagazine.Data());
    RefArray<Magazine> conflicts;
    // All refusals come before the mine is touched. Otherwise a man without room would remove it
    // and get nothing for it.
    if (!magazine || !CheckMagazine(magazine, conflicts) || conflicts.Size() > 0) return true;
    // The mine is deleted where it is simulated, and for a remote one that is asked over the
    // network. The magazine goes to this man in either case.
    if (mine->IsLocal())
      mine->SetDelete();
    else
      NetworkManager::GetInstance().AskForDeleteVehicle(mine);
    AddMagazine(magazine);
    return true;
  }
  case ATDeactivateMine: {
    // Inactive mines are left out of the search, so one lying nearer does not hide the active mine
    // that is meant.
    Mine *mine = UapNearestMine(GetPosition(), true);
    if (!mine) return true;
    if (mine->IsLocal())
      mine->SetActive(false);
    else
      NetworkManager::GetInstance().AskForActivateMine(mine, false);
    return true;
  }
  case ATCancelAction: CancelAction(); return true;
  default: return EntityAIFull::PerformAction(action, unit);
  }
}

// ---- supplying a receiver ----

bool Man::SupplyAction(EntityAI *receiver, Action *action) {
  const int type = action ? action->GetType() : ATNone;
  // A dead man's give and take run where the receiver is simulated; a call
  // on a living supplier or for a remote receiver is reported and left to
  // the store.
  auto bodyChecks = [&]() {
    // Both checks run before they are combined, so one call can report two failures. A missing
    // receiver fails the second one.
    const bool dead = UapCheck(IsDead(), MUS::SupplyDeadLine, MUS::Dead);
    const bool local = UapCheck(receiver && receiver->IsLocal(), MUS::SupplyLocalLine, MUS::ReceiverLocal);
    return dead && local;
  };
  switch (type) {
  case ATRearm: {
    // Rearming does not go through the body checks, so a living man can supply too. The taker
    // needs a brain.
    Man *taker = CastToMan(receiver);
    if (!taker || !taker->GetBrain()) return false;
    MagazineSlotSummary summary;
    // The summary holds the taker's free slots by group and the muzzles they belong to. It is
    // counted once, and the loop keeps it current by subtracting.
    taker->CountMagazineSlots(summary);
    // A snapshot: the walk moves magazines in and out of the list.
    const RefArray<Magazine> supplied = GetWeaponsState().GetMagazines();
    for (const Ref<Magazine> &magazine : supplied) {
      const MagazineType *magType = magazine ? magazine->GetType() : nullptr;
      if (!magType || magazine->GetAmmo() <= 0) continue;
      int *group = nullptr;
      int need = 0;
      // The primary field is asked first, so a type with both fields is treated as a primary one.
      // The hand gun field counts when the first is zero.
      if ((need = UapPrimarySlots(magType)) > 0) {
        if (UapMuzzleTakes(summary._primaryMuzzle, magType))
          group = &summary._freePrimary;
        else if (UapMuzzleTakes(summary._secondaryMuzzle, magType))
          group = &summary._freeSecondary;
        else if (taker->IsMagazineUsable(magType))
          group = &summary._freeOther;
      } else if ((need = UapHandGunSlots(magType)) > 0) {
        if (UapMuzzleTakes(summary._handGunMuzzle, magType)) group = &summary._freeHandGun;
      }
      // With three free slots and magazines that need one each, three are given and the fourth is
      // skipped. The walk goes on, as a later one may belong to another group.
      if (!group || *group < need) continue;
      RefArray<Magazine> conflicts;
      if (!taker->CheckMagazine(magazine, conflicts)) continue;
      *group -= need;
      for (const Ref<Magazine> &leaving : conflicts) {
        if (!leaving) continue;
        // The extra reference keeps the magazine alive between leaving the taker and joining the
        // supplier. The exchange is complete that way and no magazine is lost.
        Ref<Magazine> keep = leaving;
        taker->RemoveMagazine(keep);
        AddMagazine(keep);
      }
      // The snapshot still holds the magazine after the supplier lets go of it, so it can be
      // handed on in the next step.
      RemoveMagazine(magazine);
      taker->AddMagazine(magazine);
    }
    // The lists were changed here directly, so for a supplier simulated elsewhere the new state
    // has to be sent.
    if (!IsLocal()) NetworkManager::GetInstance().UpdateWeapons(this);
    UpdateWeaponsInDisplays();
    return false;
  }
  case ATTakeWeapon:
  case ATTakeDropWeapon: {
    if (!bodyChecks()) return EntityAIFull::SupplyAction(receiver, action);
    const auto *named = dynamic_cast<const ActionWeapon *>(action);
    EntityAIFull *taker = CastToEntityAIFull(receiver);
    // The weapon must still be on the body, as someone else may have taken it since the menu was
    // shown. If it is gone, the action ends as done without an effect.
    const WeaponType *weapon = UapCarriedWeapon(*this, named ? named->GetWeapon() : RString());
    if (taker && weapon) taker->TakeWeapon(this, weapon);
    return true;
  }
  case ATTakeMagazine:
  case ATTakeDropMagazine: {
    if (!bodyChecks()) return EntityAIFull::SupplyAction(receiver, action);
    const auto *named = dynamic_cast<const ActionMagazineType *>(action);
    const RString name = named ? named->GetMagazine() : RString();
    EntityAIFull *taker = CastToEntityAIFull(receiver);
    for (const Ref<Magazine> &magazine : GetWeaponsState().GetMagazines()) {
      if (taker && magazine && magazine->GetType() && magazine->GetType()->GetName() == name) {
        taker->TakeMagazine(this, magazine->GetType());
        // The walk runs over the live list, which taking may change, so it has to end here. It
        // also limits the action to one magazine.
        break;
      }
    }
    return true;
  }
  case ATDropWeapon:
  case ATPutWeapon: {
    if (!bodyChecks()) return EntityAIFull::SupplyAction(receiver, action);
    // The receiver is the one who gives here, and this body takes the weapon in.
    Person *giver = CastToPerson(receiver);
    const auto *named = dynamic_cast<const ActionWeapon *>(action);
    const RString name = named ? named->GetWeapon() : RString();
    Ref<WeaponType> weapon = name.IsEmpty() ? Ref<WeaponType>() : WeaponTypes().New(name.Data());
    if (!giver || !weapon || !weapon->CanDrop()) return EntityAIFull::SupplyAction(receiver, action);
    // The removal and the body's gain belong together. A weapon the person no longer has must not
    // appear in the body.
    if (giver->GetWeaponsState().GetWeapons().Find(weapon.GetRef()) < 0) return true;
    giver->RemoveWeapon(weapon);
    giver->TellUIWeaponsChanged();
    if (IsLocal())
      AddBodyWeapon(weapon);
    else
      NetworkManager::GetInstance().ReturnWeapon(this, weapon);
    // The magazines no weapon left can fire follow the weapon.
    const RefArray<Magazine> carried = giver->GetWeaponsState().GetMagazines();
    for (const Ref<Magazine> &magazine : carried) {
      // This has to come after the weapon's removal, because the question is what the remaining
      // weapons can fire. A magazine shared with another weapon stays with the person.
      if (!magazine || giver->IsMagazineUsable(magazine->GetType())) continue;
      Ref<Magazine> keep = magazine;
      giver->RemoveMagazine(keep);
      // An empty magazine has already left the person and is simply let go, since AddBodyMagazine
      // would refuse it.
      if (keep->GetAmmo() <= 0) continue;
      if (IsLocal())
        AddBodyMagazine(keep);
      else
        NetworkManager::GetInstance().ReturnMagazine(this, keep);
    }
    UpdateWeaponsInDisplays();
    return true;
  }
  case ATDropMagazine:
  case ATPutMagazine: {
    if (!bodyChecks()) return EntityAIFull::SupplyAction(receiver, action);
    Person *giver = CastToPerson(receiver);
    const auto *named = dynamic_cast<const ActionMagazineType *>(action);
    const RString name = named ? named->GetMagazine() : RString();
    if (!giver) return true;
    // The emptiest one not loaded in a weapon, else the emptiest one.
    Ref<Magazine> free, any;
    for (const Ref<Magazine> &magazine : giver->GetWeaponsState().GetMagazines()) {
      if (!magazine || !magazine->GetType() || magazine->GetType()->GetName() != name) continue;
      if (!any || magazine->GetAmmo() < any->GetAmmo()) any = magazine;
      // With 3 rounds loaded in a weapon and loose ones of 5 and 20, the loose one with 5 is
      // chosen. The loaded one is taken only if there is no loose one.
      if (!giver->IsMagazineLoaded(magazine) && (!free || magazine->GetAmmo() < free->GetAmmo())) free = magazine;
    }
    Ref<Magazine> chosen = free ? free : any;
    if (!chosen) return true;
    giver->RemoveMagazine(chosen);
    // As with dropped weapons, an empty magazine leaves the person but does not enter the body.
    if (chosen->GetAmmo() > 0) {
      if (IsLocal())
        AddBodyMagazine(chosen);
      else
        NetworkManager::GetInstance().ReturnMagazine(this, chosen);
    }
    UpdateWeaponsInDisplays();
    return true;
  }
  default: return EntityAIFull::SupplyAction(receiver, action);
  }
}

// ---- the dead body's inventory ----

void Man::GiveWeapon(EntityAIFull *taker, const WeaponType *weapon, int room) {
  const bool local = UapCheck(IsLocal(), MUS::GiveWeaponLocalLine, MUS::Local);
  const bool dead = UapCheck(IsDead(), MUS::GiveWeaponDeadLine, MUS::Dead);
  if (!local || !dead || !taker || !weapon) return;
  WeaponsState &state = GetWeaponsState();
  // If two people ask for the same weapon, the second request finds it gone and ends here, so it
  // is not given twice.
  if (state.GetWeapons().Find(weapon) < 0) return;
  // Keeps the type referenced while the body's list lets go of it. It is still needed below to
  // pick the matching magazines.
  Ref<WeaponType> held(const_cast<WeaponType *>(weapon));
  if (taker->IsLocal())
    taker->ReceiveWeapon(this, held);
  else
    NetworkManager::GetInstance().ReplaceWeapon(this, taker, held);
  RemoveWeapon(held);
  // Unpacks the room into the two counts that UapPrimarySlots and UapHandGunSlots are measured
  // against.
  int primaryLeft = (room & WeaponKindMagazines) >> 8;
  int handGunLeft = (room & WeaponKindHandGunMagazines) >> 4;
  // A snapshot: the magazines given leave the list.
  const RefArray<Magazine> magazines = state.GetMagazines();
  for (const Ref<Magazine> &magazine : magazines) {
    if (primaryLeft <= 0 && handGunLeft <= 0) break;
    const MagazineType *type = magazine ? magazine->GetType() : nullptr;
    if (!type || !UapWeaponTakes(held, type)) continue;
    const int primary = UapPrimarySlots(type), handGun = UapHandGunSlots(type);
    // A magazine that is too big is skipped and smaller ones after it are still tried. With room
    // for 2 and magazines of 1, 2 and 1 slots, the first and the third go along.
    if (primary > primaryLeft || handGun > handGunLeft) continue;
    primaryLeft -= primary;
    handGunLeft -= handGun;
    if (taker->IsLocal())
      taker->ReceiveMagazine(this, magazine, false);
    else
      NetworkManager::GetInstance().ReplaceMagazine(this, taker, magazine, false);
    // Removed after it was handed over. The snapshot keeps both the magazine and the walk valid.
    RemoveMagazine(magazine);
  }
  WeaponsChanged();
  UpdateWeaponsInDisplays();
}

// Gives the taker one magazine of the type, the first in the body's list. If none is left, the
// displays are refreshed and nothing else happens.
void Man::GiveMagazine(EntityAIFull *taker, const MagazineType *type) {
  const bool local = UapCheck(IsLocal(), MUS::GiveMagazineLocalLine, MUS::Local);
  const bool dead = UapCheck(IsDead(), MUS::GiveMagazineDeadLine, MUS::Dead);
  if (!local || !dead || !taker || !type) return;
  for (const Ref<Magazine> &entry : GetWeaponsState().GetMagazines()) {
    if (!entry || entry->GetType() != type) continue;
    // The loop variable refers into the list that is about to shrink, so the magazine gets its own
    // reference first. For the same reason the loop ends after the removal.
    Ref<Magazine> magazine = entry;
    if (taker->IsLocal())
      taker->ReceiveMagazine(this, magazine, false);
    else
      NetworkManager::GetInstance().ReplaceMagazine(this, taker, magazine, false);
    RemoveMagazine(magazine);
    break;
  }
  UpdateWeaponsInDisplays();
}

// The counterpart of GiveWeapon: puts a weapon into the body's inventory. It must run where the
// body is simulated, so SupplyAction goes over the network for a remote body.
void Man::AddBodyWeapon(const WeaponType *weapon) {
  const bool local = UapCheck(IsLocal(), MUS::AddWeaponLocalLine, MUS::Local);
  const bool dead = UapCheck(IsDead(), MUS::AddWeaponDeadLine, MUS::Dead);
  if (!local || !dead || !weapon) return;
  GetWeaponsState().AddWeapon(this, const_cast<WeaponType *>(weapon));
  UpdateWeaponsInDisplays();
}

// Puts a magazine into the body. Empty ones are refused here as well, so the rule holds for
// callers that do not check the rounds themselves.
void Man::AddBodyMagazine(Magazine *magazine) {
  const bool local = UapCheck(IsLocal(), MUS::AddMagazineLocalLine, MUS::Local);
  const bool dead = UapCheck(IsDead(), MUS::AddMagazineDeadLine, MUS::Dead);
  if (!local || !dead || !magazine || magazine->GetAmmo() <= 0) return;
  AddMagazine(magazine);
  UpdateWeaponsInDisplays();
}
