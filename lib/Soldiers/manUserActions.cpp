// The actions a man offers in the action menu: a dead man's weapons,
// magazines, gear, body and flag; the player's own weapon, handgun and
// mapped gestures; the placed pipe bombs and the mines nearby. Also the
// words of their menu texts and the test whether a move fits the man's
// place.
#include <algorithm>
#include <cfloat>

#include "Es/Containers/refArray.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Mission/weaponPool.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/World/world.hpp"

namespace {

// Where an action without a place stands: every coordinate the lowest
// float.
const Vector3P UaNoPosition(-FLT_MAX, -FLT_MAX, -FLT_MAX);
// The reach of touching off (300 m) and of the bomb and mine actions
// (3 m), squared.
constexpr float UaTouchOffRange2 = 90000.0f;
constexpr float UaNearRange2 = 9.0f;
// The plain radius picks the landscape squares to search. The squared one decides on the objects
// found there, which spares a square root.
constexpr float UaNearRange = 3.0f;
// A bomb's timer above this counts as not running.
constexpr float UaTimerNotRunning = 1000000.0f;
// The timer a started bomb gets (s).
constexpr float UaBombTimer = 30.0f;
// The function of a reload context.
constexpr int UaReloadKind = 2;
// The weapon slot flags.
constexpr int UaPrimary = 1;
constexpr int UaHandGun = 2;
constexpr int UaSecondary = 4;

const char *UaTypeName(int type) { return GetUIActionTypeName(type).Data(); }

// The priority bonus of a weapon slot kind: primary before secondary
// before handgun.
float UaSlotBonus(int slotFlags) {
  if (slotFlags & UaPrimary) return 0.002f;
  if (slotFlags & UaSecondary) return 0.003f;
  if (slotFlags & UaHandGun) return 0.001f;
  return 0.0f;
}
// The value adds at most 0.00099, less than the 0.001 between two slot kinds, so it ranks things
// within a kind and does not lift one over the next kind. A value of 50 adds 0.0005, and a value
// of 5000 counts as 99.
float UaValueBonus(float value) { return std::clamp(value, 0.0f, 99.0f) * 0.00001f; }

// The body move of the man's moves set for a test and put back when the
// guard ends, on every way out.
class UaBodyMoveGuard {
public:
  // The old move is read in the initialiser list, before the body overwrites it. Swapping the two
  // would save the test move and lose the real one.
  UaBodyMoveGuard(MotionState &moves, int move) : _moves(moves), _saved(moves._primary._move.move) {
    _moves._primary._move.move = move;
  }
  ~UaBodyMoveGuard() { _moves._primary._move.move = _saved; }
  // A copy would put the move back a second time, at a moment nobody chose, so copying is ruled
  // out.
  UaBodyMoveGuard(const UaBodyMoveGuard &) = delete;
  UaBodyMoveGuard &operator=(const UaBodyMoveGuard &) = delete;

private:
  // Held by reference, so the moves set must outlive the guard.
  MotionState &_moves;
  int _saved;
};

// The first weapon of the man whose type has one of the slot flags.
const WeaponType *UaWeaponOfKind(const Man &man, int mask) {
  // The index is checked at both ends before use, so a man without such a weapon gives null.
  // Callers must test for that.
  const int index = man.FindWeaponBySlotMask(mask, 0);
  const RefArray<WeaponType> &weapons = man.GetWeaponsState().GetWeapons();
  return index >= 0 && index < weapons.Size() ? weapons[index].GetRef() : nullptr;
}

// An action naming a weapon, without a place.
UIAction UaWeaponAction(UIActionType type, Man *target, const WeaponType *weapon) {
  // The action carries the weapon's name and not the type itself. AddWeaponNameParam turns the
  // name back into a type when the menu text is built.
  return UIAction(new ActionWeapon(type, target, weapon->GetName()), UaNoPosition);
}

} // namespace

// Cleans the bomb list before it is walked. GetActions and GetActionParams call it first because
// their loops use the entries without testing them for null, kind or deletion.
void Man::DropDeadPipeBombs() {
  // The index stays on a removal, so the entry that moves up is visited.
  for (int i = 0; i < _pipeBombs.Size();) {
    // An empty entry and an entry of another class both come out of the cast as null, so one test
    // removes them together with deleted bombs.
    auto *bomb = dynamic_cast<PipeBomb *>(_pipeBombs[i].GetRef());
    if (!bomb || bomb->IsDeleted())
      _pipeBombs.Delete(i);
    else
      ++i;
  }
}

// Adds what this man offers to the unit that looks at him. A dead man offers his belongings to
// others, a living man offers actions to himself alone, and the two branches do not mix. The list
// is appended to and not cleared.
void Man::GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict) {
  // A sinking body offers nothing.
  if (_hideBody > 0) return;
  Object *unitPerson = unit ? unit->GetPerson() : nullptr;
  // The man's own unit in a vehicle leaves the vehicle's actions to it.
  const bool ownInVehicle = unit && unitPerson == this && unit->IsInVehicle();
  // The general actions come before the test for a unit, so they are gathered even when there is
  // none. The rest needs somebody to judge by.
  if (!ownInVehicle) EntityAIFull::GetActions(actions, unit, now, strict);
  if (!unit) return;
  const bool onFoot = !unit->IsInVehicle();
  Person *person = CastToPerson(unitPerson);

  if (const Supply *supply = GetSupply()) {
    const EntityAIFull *alloc = supply->GetAllocated();
    // A supply reserved for one soldier is hidden from the other computer-led units. A player sees
    // it regardless of the reservation.
    if (alloc && alloc != static_cast<const Object *>(person) && !unit->IsPlayer()) return;
  }

  if (IsDead()) {
    // A body offers nothing to itself, and without a person there is nobody to take anything.
    if (!person || static_cast<Object *>(person) == this) return;
    if (!Supply::IsInRange(person, this, nullptr, 0.0f, strict)) return;
    const EntityAIType *type = GetAIType();
    // The supply point is given in the body's own coordinates, so the body's transform brings it
    // into the world. Without a type the body's origin serves.
    const Vector3P point = Transform().FastTransform(type ? type->GetSupplyPoint() : VZero);
    auto add = [&](Action *action, float bonus = 0.0f) {
      UIAction entry(action, point);
      // The bonus is added to the priority the entry already got when it was built, so it shifts
      // the order slightly and does not replace the base priority.
      entry.priority += bonus;
      actions.Add(entry);
    };

    // Taking and hiding need a taker on foot who is not in the middle of a reload. The flag
    // further down is outside this block and stays available in both cases.
    if (onFoot && !person->IsActionInProgress(UaReloadKind)) {
      const WeaponsState &state = GetWeaponsState();
      const RefArray<WeaponType> &weapons = state.GetWeapons();
      const RefArray<Magazine> &magazines = state.GetMagazines();
      const bool holdsSome = weapons.Size() > 0 || magazines.Size() > 0;
      if (WeaponPool::PoolEnabled() && WeaponPool::MarkWeaponsEnabled() && !WeaponPool::IsMarkedForCollection(this) &&
          holdsSome)
        add(new ActionBasic(ATMarkEntity, this));
      // The gear screen is offered for an empty body too, provided its type has weapon slots,
      // since things can also be put into it.
      if (holdsSome || (type && type->GetWeaponSlots() != 0)) add(new ActionBasic(ATGear, this));

      // One take action at most: a body with two things to take offers
      // none of them, the gear screen chooses.
      Ref<Action> candidate;
      // Kept apart from the candidate because the entry is added after both loops, when it is
      // known that nothing else competes.
      float candidateBonus = 0;
      bool ambiguous = false;
      for (const Ref<WeaponType> &weapon : weapons) {
        // Types with a scope below 2 are passed over, so they do not count towards the ambiguity
        // either.
        if (!weapon || weapon->GetScope() < 2) continue;
        RefArray<WeaponType> conflicts;
        if (!person->CheckWeapon(weapon, conflicts)) continue;
        // Weapons are counted one by one, so two of the same type already make the choice
        // ambiguous. Magazines are counted by type below.
        if (candidate) {
          ambiguous = true;
          break;
        }
        // Conflicts are the weapons the taker would have to give up. With some, the action says
        // that something is dropped in exchange.
        candidate = new ActionWeapon(conflicts.Size() > 0 ? ATTakeDropWeapon : ATTakeWeapon, this, weapon->GetName());
        candidateBonus = UaSlotBonus(weapon->GetWeaponType()) + UaValueBonus(weapon->GetValue());
      }
      if (!ambiguous) {
        // Marks the magazines already covered by an earlier one of their type, so that three of
        // one type make one candidate and not three.
        AutoArray<bool> seen;
        seen.Resize(magazines.Size());
        for (int i = 0; i < seen.Size(); ++i) seen[i] = false;
        for (int i = 0; i < magazines.Size() && !ambiguous; ++i) {
          if (seen[i]) continue;
          seen[i] = true;
          const Magazine *magazine = magazines[i];
          const MagazineType *magType = magazine ? magazine->GetType() : nullptr;
          // An empty magazine is skipped without marking the others of its type. With rounds of 0,
          // 5 and 20, the first is passed over, the second starts the search and the third is
          // found as the fullest.
          if (!magType || magType->GetScope() < 2 || magazine->GetAmmo() <= 0 || !person->IsMagazineUsable(magType))
            continue;
          // The fullest of the kind stands for all of them.
          const Magazine *fullest = magazine;
          for (int j = i + 1; j < magazines.Size(); ++j) {
            const Magazine *other = magazines[j];
            if (!other || other->GetType() != magType) continue;
            seen[j] = true;
            // A later magazine replaces the choice only with more rounds, so the first of several
            // equally full ones stays.
            if (other->GetAmmo() > fullest->GetAmmo()) fullest = other;
          }
          RefArray<Magazine> conflicts;
          if (!person->CheckMagazine(fullest, conflicts)) continue;
          // The candidate may be a weapon from the loop above, so one weapon and one magazine type
          // together also leave both out.
          if (candidate) {
            ambiguous = true;
            break;
          }
          float bonus = 0;
          // The magazine ranks by the slot kind of the first weapon of the taker that can fire it.
          // If no weapon accepts it, the kind adds nothing and the value alone counts.
          for (const Ref<WeaponType> &own : person->GetWeaponsState().GetWeapons()) {
            bool accepts = false;
            if (own)
              for (const Ref<MuzzleType> &muzzle : own->GetMuzzles())
                if (muzzle && muzzle->CanUse(magType)) accepts = true;
            if (accepts) {
              bonus = UaSlotBonus(own->GetWeaponType());
              break;
            }
          }
          candidate = new ActionMagazineType(conflicts.Size() > 0 ? ATTakeDropMagazine : ATTakeMagazine, this,
                                             magType->GetName());
          candidateBonus = bonus + UaValueBonus(magType->GetValue());
        }
      }
      // On ambiguity the first candidate is still set, so both conditions are needed here.
      if (candidate && !ambiguous) add(candidate, candidateBonus);

      const Man *taker = CastToMan(person);
      const ManType *takerType = taker ? taker->GetManType() : nullptr;
      // Once hiding has been asked for, the wanted value is no longer zero and the action
      // disappears from the menu.
      if (_hideBodyWanted == 0 && takerType && takerType->CanHideBodies()) add(new ActionBasic(ATHideBody, this));
    }

    EntityAI *carrier = _flagCarrier.GetLink();
    if (carrier && carrier->GetFlagTexture()) {
      const int side = carrier->GetFlagSide();
      // An enemy flag can be taken unless the person already carries one, and a friendly flag can
      // be returned. A side that is neither gives no entry.
      if (unit->IsEnemy(side)) {
        if (!person->GetFlagCarrier()) add(new ActionBasic(ATTakeFlag, this));
      } else if (unit->IsFriendly(side)) {
        add(new ActionBasic(ATReturnFlag, this));
      }
    }
    return;
  }

  // From here on the man is alive, and he offers the rest to himself alone. A missing person fails
  // this test too.
  if (static_cast<Object *>(person) != this) return;
  const ManType *ownType = GetManType();
  if (onFoot) {
    if (IsWorldPlayerPerson()) {
      // The weapon named is the one that goes with the current choice, hand gun or primary. The
      // secondary weapon steps in when that one is missing.
      const WeaponType *weapon = UaWeaponOfKind(*this, IsHandGunSelected() ? UaHandGun : UaPrimary);
      if (!weapon) weapon = UaWeaponOfKind(*this, UaSecondary);
      const MovesTypeMan *moves = GetMovesType();
      // Without a moves type the posture cannot be worked out from the current move, so the
      // default one is used.
      const int posture = moves ? _moves.GetUpDegree(*moves) : _moves._defaultUpDegree;
      if (weapon) {
        // Below the standing posture an idle weapon can be put away, and at exactly that posture
        // it can be taken in hand. Postures above it get neither entry.
        if (posture < MPStand && IsWeaponIdle())
          actions.Add(UaWeaponAction(ATWeaponOnBack, this, weapon));
        else if (posture == MPStand)
          actions.Add(UaWeaponAction(ATWeaponInHand, this, weapon));
      }
      // The same standing test picks between the two variants of the hand gun actions. Changing
      // back needs a primary weapon to change to.
      if (!IsHandGunSelected()) {
        if (const WeaponType *handGun = UaWeaponOfKind(*this, UaHandGun))
          actions.Add(UaWeaponAction(posture == MPStand ? ATHandGunOnStand : ATHandGunOn, this, handGun));
      } else if (const WeaponType *primary = UaWeaponOfKind(*this, UaPrimary)) {
        actions.Add(UaWeaponAction(posture == MPStand ? ATHandGunOffStand : ATHandGunOff, this, primary));
      }
    }
    static constexpr struct {
      int manAction;
      UIActionType type;
    } Gestures[] = {{MASitDown, ATSitDown}, {MASalute, ATSalute}, {MASurrender, ATSurrender}, {MAGetOver, ATGetOver}};
    for (const auto &gesture : Gestures) {
      // The moves set decides whether a gesture is offered: a negative move means it has none for
      // this action.
      const ManMoveId id = GetActionMove(gesture.manAction);
      if (id.IsGesture()) {
        FailedCheck(MotionSource::File, MotionSource::LineSecondaryLayer, "Secondary layer not supported here");
        continue;
      }
      if (id.move >= 0) actions.Add(UIAction(new ActionBasic(gesture.type, this), UaNoPosition));
    }
  }

  // The placed bombs, also from a vehicle.
  DropDeadPipeBombs();
  // The dead entries are gone by now, which the unchecked cast in the loop below relies on.
  const Vector3P position = GetPosition();
  bool touchOff = false;
  PipeBomb *nearest = nullptr;
  float nearest2 = UaNearRange2;
  for (const Ref<Entity> &entry : _pipeBombs) {
    auto *bomb = static_cast<PipeBomb *>(entry.GetRef());
    const float distance2 = (bomb->GetPosition() - position).SquareSize();
    if (distance2 <= UaTouchOffRange2) touchOff = true;
    // The comparison is strict and starts at the limit, so a bomb must be nearer than 3 m, and of
    // two at the same distance the first stays.
    if (distance2 < nearest2) {
      nearest2 = distance2;
      nearest = bomb;
    }
  }
  if (touchOff) actions.Add(UIAction(new ActionBasic(ATTouchOff, this), UaNoPosition));
  // Touching off works from a vehicle, but the timers, the deactivation and the mines need the man
  // on foot.
  if (!onFoot) return;
  if (nearest) {
    // A running bomb gets the action that extends its timer, a waiting one the action that starts
    // it. Both name the bomb itself, so carrying it out does not search again.
    const UIActionType timer = nearest->GetTimeToLive() <= UaTimerNotRunning ? ATSetTimer : ATStartTimer;
    actions.Add(UIAction(new ActionObject(timer, this, nearest), nearest->GetPosition()));
    actions.Add(UIAction(new ActionObject(ATDeactivate, this, nearest), nearest->GetPosition()));
  }
  if (!ownType || !ownType->CanDeactivateMines() || !GLandscape) return;
  int xMin, xMax, zMin, zMax;
  // The rectangle covers whole landscape squares and so takes in objects beyond the reach. The
  // distance is therefore tested again for every mine.
  PosRadiusRectangle(*GLandscape, xMin, xMax, zMin, zMax, position, UaNearRange);
  for (int z = zMin; z <= zMax; ++z) {
    for (int x = xMin; x <= xMax; ++x) {
      const ObjectListFull *list = GLandscape->GetObjectList(x, z);
      if (!list) continue;
      for (int i = 0; i < list->Size(); ++i) {
        auto *mine = dynamic_cast<Mine *>((*list)[i]);
        if (!mine || (mine->GetPosition() - position).SquareSize() > UaNearRange2) continue;
        // An active mine can be deactivated but not taken, so the loop moves on. Taking is offered
        // for inactive ones.
        if (mine->IsActive()) {
          actions.Add(UIAction(new ActionBasic(ATDeactivateMine, this), mine->GetPosition()));
          continue;
        }
        const AmmoType *ammo = mine->GetAmmoType();
        if (!ammo || ammo->defaultMagazine.IsEmpty()) continue;
        Ref<MagazineType> magType = MagazineTypes().New(ammo->defaultMagazine.Data());
        RefArray<Magazine> conflicts;
        // The magazine has to fit without pushing another out, as PerformAction also refuses to
        // take a mine when there are conflicts.
        if (magType && CheckMagazineType(magType, conflicts) && conflicts.Size() == 0)
          actions.Add(UIAction(new ActionBasic(ATTakeMine, this), mine->GetPosition()));
      }
    }
  }
}

// Adds the display name of the named weapon as a text parameter. On failure it returns false and
// leaves the parameters unchanged, with a report unless the man is missing.
bool Man::AddWeaponNameParam(ActionTextContext &params, const Man *man, const RString &name, int actionType) {
  if (!man) return false;
  if (name.IsEmpty()) {
    LogReportLine("Action %s - empty weapon name", UaTypeName(actionType));
    return false;
  }
  Ref<WeaponType> weapon = WeaponTypes().New(name.Data());
  // The type must also have a config class behind it, because the display name shown to the player
  // is taken from the type.
  if (!weapon || !HasConfigClass(weapon->GetParClass())) {
    LogReportLine("Action %s - wrong weapon name", UaTypeName(actionType));
    return false;
  }
  params.AddPlain(weapon->GetDisplayName());
  return true;
}

// Fills in the words the menu text needs. True means the text can be built, even when no parameter
// was added, and false means something the action refers to is missing.
bool Man::GetActionParams(ActionTextContext &params, const Action *action, AIBrain *unit) {
  const int type = action ? action->GetType() : ATNone;
  switch (type) {
  case ATWeaponInHand:
  case ATWeaponOnBack: {
    const auto *named = dynamic_cast<const ActionWeapon *>(action);
    // An action of another class passes an empty name, which AddWeaponNameParam reports and
    // refuses.
    return AddWeaponNameParam(params, this, named ? named->GetWeapon() : RString(), type);
  }
  case ATTouchOff: {
    // The count uses the same reach as the offer in GetActions, and the loop reads each entry
    // without a check, so the list is cleaned first.
    DropDeadPipeBombs();
    const Vector3P position = GetPosition();
    int count = 0;
    for (const Ref<Entity> &bomb : _pipeBombs)
      if ((bomb->GetPosition() - position).SquareSize() <= UaTouchOffRange2) ++count;
    params.AddPlain(FormatString("%d", count));
    return true;
  }
  case ATStartTimer:
  case ATSetTimer: {
    const auto *named = dynamic_cast<const ActionObject *>(action);
    const auto *bomb = named ? dynamic_cast<const PipeBomb *>(named->GetObject()) : nullptr;
    if (!bomb) {
      LogReportLine("Action %s - missing bomb", UaTypeName(type));
      return false;
    }
    params.AddPlain(FormatString("%.0f", UaBombTimer));
    // The parameters go by position: first the seconds to be added, then the seconds left. With
    // 12.4 s left the text receives 30 and 12, while a start receives just the 30.
    if (type == ATSetTimer) params.AddPlain(FormatString("%.0f", bomb->GetTimeToLive()));
    return true;
  }
  case ATDeactivate:
  case ATStrokeFist:
  case ATStrokeGun:
  case ATTakeMine:
  case ATDeactivateMine: return true;
  case ATHandGunOn:
  case ATHandGunOnStand: {
    // The name comes from what the man carries now and not from the action, so the text follows a
    // weapon changed in the meantime.
    const WeaponType *handGun = UaWeaponOfKind(*this, UaHandGun);
    if (!handGun) {
      LogReportLine("Action %s - missing hand gun", UaTypeName(type));
      return false;
    }
    return AddWeaponNameParam(params, this, handGun->GetName(), type);
  }
  case ATHandGunOff:
  case ATHandGunOffStand: {
    const WeaponType *primary = UaWeaponOfKind(*this, UaPrimary);
    if (!primary) {
      LogReportLine("Action %s - missing primary weapon", UaTypeName(type));
      return false;
    }
    return AddWeaponNameParam(params, this, primary->GetName(), type);
  }
  default: return EntityAIFull::GetActionParams(params, action, unit);
  }
}

// Tells whether the man would have room where he stands if his body were in the given move. He is
// not moved, and his own move is back in place on return.
bool Man::FitsMove(int move) const {
  // The test places the man's own geometry, which the body move shapes.
  Man &self = const_cast<Man &>(*this);
  // The guard must stand before the collision tests, since they read the move it sets. It lasts
  // until the function returns, so both tests see the same body shape.
  UaBodyMoveGuard guard(self._moves, move);
  const Matrix4P frame = Transform();
  Vector3P push(0, 0, 0);
  float depth = self.TestObjectCollision(frame, false, &push, false);
  if (depth > 0) {
    const float push2 = push.SquareSize();
    // An overlap is forgiven if a push shorter than 0.5 m could clear it. A push of 0.3 m along
    // two axes has a square of 0.18 and passes, while 0.4 m along both gives 0.32 and fails. An
    // overlap without a push fails as well.
    if (!(push2 > 0 && push2 < 0.25f)) return false;
    Matrix4P pushed = frame;
    pushed.SetPosition(frame.Position() + push);
    // The pushed place is tested anew, because moving away from one object can lead into another.
    // No second push is tried.
    depth = self.TestObjectCollision(pushed, false, nullptr, false);
  }
  return depth <= 0;
}
