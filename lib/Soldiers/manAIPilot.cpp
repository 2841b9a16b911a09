// The man's AI pilot: the wanted speeds and turn from the unit's steering,
// the posture range and its hold from orders, weapons and threats, and the
// built-in action that plays them; the held unit's step and the posture
// wish.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Es/Framework/appFrame.hpp"
#include "Es/Types/gameTime.hpp"
#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Buildings/building.hpp"
#include "lib/Buildings/buildingType.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Soldiers/actionContext.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/Soldiers/motionState.hpp"
#include "lib/Soldiers/movesType.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/World/glob.hpp"

namespace {

constexpr float PilotKmhToMs = 0.2777778f;
constexpr float PilotHalfPi = 1.5707964f;
constexpr float PilotTwoOverPi = 0.63661977f;
// Without an action map the speed limit of the moves.
constexpr float PilotDefaultLimit = 5.0f;
// Used in MovementAction as a threshold for a gait that is not allowed: a wanted speed on foot
// does not get above 100, so the test for that gait fails and the next slower one is tried.
constexpr float PilotNoMove = 100.0f;
// Combat modes of the unit.
constexpr int PilotCareless = 1;
constexpr int PilotSafe = 2;
constexpr int PilotAware = 3;
constexpr int PilotCombat = 4;
constexpr int PilotStealth = 5;
// In milliseconds. A hold that ends further ahead than this is discarded in AIPilot, including one
// that PostureHoldUntil has capped at INT32_MAX.
constexpr int32_t PilotHoldLimitMs = 30000;
// In milliseconds. A short drop keeps the wanted speeds; they go to zero only once the fall has
// lasted longer than this.
constexpr int32_t PilotFreeFallMs = 600;

// A value that is not a number fails both comparisons and comes back unchanged, so limits read
// from the type go through PilotSaneMax first.
float PilotClamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }
int PilotClampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// A value read from the type that a clamp can take: negative or not finite
// counts as 0.
float PilotSaneMax(float value) { return std::isfinite(value) && value > 0 ? value : 0.0f; }

bool PilotIsLauncher(const AmmoType *ammo) {
  return ammo && (ammo->simulation == AmmoShotMissile || ammo->simulation == AmmoShotRocket);
}

} // namespace

// ---- small pieces ----

void Man::SetAIPosture(int posture) {
  // Cuts a running hold short, so AIPilot sees the hold as passed in the same step and the
  // transition may start at once. A hold that has already ended keeps its time.
  _aiPosture = posture;
  const int32_t now = Glob().time;
  if (_aiPostureUntil > now) _aiPostureUntil = now;
}

int32_t Man::PostureHoldUntil(int32_t now, float ability, float hold, float random) {
  const double ms = std::round((double(ability) + 0.5) * double(hold) * double(random) * 1000.0);
  // The sum is made in double, so it cannot wrap. A delay that is infinite or not a number becomes
  // a huge one here, and the two tests below bring it back into the int32_t range before the cast,
  // which would be undefined outside it.
  const double sum = double(now) + (std::isfinite(ms) ? ms : (ms < 0 ? -1e300 : 1e300));
  if (!(sum < double(INT32_MAX))) return INT32_MAX;
  if (sum < double(INT32_MIN)) return INT32_MIN;
  return int32_t(int64_t(sum));
}

// The limit falls in a straight line from the full speed at no turn to nothing at a quarter turn.
// With 18 km/h, which is 5 m/s, a turn of 45 degrees leaves 2.5 m/s.
float Man::TurnSpeedLimit(float maxSpeedKmh, float turn) {
  const float max = PilotSaneMax(maxSpeedKmh) * PilotKmhToMs;
  const float t = std::fabs(turn);
  // Written as a negated test so that a turn that is not a number also gives 0.
  if (!(t <= PilotHalfPi)) return 0.0f;
  return max * (1 - t * PilotTwoOverPi);
}

// ---- the posture range ----

void Man::AIPostureRange(const PostureInput &in, int &min, int &max, float &hold) {
  // A man with the launcher raised waits up to six times as long before he changes posture, since
  // this factor goes into PostureHoldUntil.
  hold = in.current == MPWeapon ? 3.0f : 0.5f;
  // The prone rule: a man that may go no higher than lying stays lower
  // only while no close threat makes him rise to fire.
  auto prone = [&in]() -> int {
    // A fire target closer than 60 m brings him up: to MPCrouch when the path uses no object and
    // no enemy is seen within 60 m, otherwise to MPCombat.
    if (in.fireTargetWithin60) return !in.pathUsesObject && !in.enemyWithin60 ? MPCrouch : MPCombat;
    return MPLying;
  };
  // The branches stand in order of priority: the upright order beats the launcher, the launcher
  // beats the ordered stance, and only without a stance do cover, danger, destination and combat
  // mode decide, in that order.
  if (in.uprightOrder) {
    min = MPCombat;
    max = MPStand;
  } else if (in.launcherAimed) {
    min = max = MPWeapon;
  } else if (in.launcherArmour) {
    hold = 2;
    min = max = MPWeapon;
  } else {
    switch (in.stance) {
      case UPUp: min = MPCombat, max = MPStand; break;
      case UPMiddle: min = max = MPCrouch; break;
      case UPDown: min = max = MPLying; break;
      default: {
        min = MPLying;
        max = MPStand;
        if (in.coverState == CoverMovingInDirect || in.coverState == CoverInCover) {
          // In cover the cover's height decides how high the man may be.
          if (std::fabs(in.wz) < 2 && std::fabs(in.wx) < 1) {
            // The type of cover counts only while the man is nearly in place, under 2 forward and
            // 1 sideways. A faster man gets the wide range from crouch to combat whatever the
            // cover is.
            switch (in.coverType) {
              case CoverRightCornerMiddle:
              case CoverLeftCornerMiddle: min = max = MPCrouch; break;
              // At an edge a man with magazines is allowed one posture higher than a man without
              // any.
              case CoverEdgeMiddle: min = max = in.hasMagazines ? MPCombat : MPCrouch; break;
              case CoverEdgeLow: min = max = in.hasMagazines ? MPCrouch : prone(); break;
              case CoverRightCornerLow:
              case CoverLeftCornerLow: min = max = prone(); break;
              default: min = MPCrouch, max = MPCombat; break;
            }
          } else {
            min = MPCrouch;
            max = MPCombat;
          }
        } else if (in.danger && !in.pathUsesObject) {
          // The range is still the full one set above, so the clamp gives MPLying and prone() has
          // the last word.
          max = PilotClampInt(MPLying, min, max);
          if (max == MPLying) min = max = prone();
        } else if (in.hasDestination) {
          min = max = PilotClampInt(MPCombat, min, max);
        } else {
          int value = MPCombat;
          switch (in.combatMode) {
            case PilotAware: value = MPCombat; break;
            case PilotCareless:
            case PilotSafe: value = MPStand; break;
            case PilotCombat:
              // The low postures come up only below the lying limit speed and on a path without
              // objects; a faster man, or one on a path through an object, takes MPCombat.
              if (in.lyingLimitSpeedCombat > in.wz && !in.pathUsesObject)
                value = in.lying || (!in.pathUsesObject && !in.enemyWithin30) ? MPCrouch : MPLying;
              else
                value = MPCombat;
              break;
            case PilotStealth:
              // He goes upright only when he is faster than the lying limit and the exposure here
              // is under 400. Without an exposure map the speed alone decides.
              value = (!in.hasExposureMap || in.exposure < 400) && in.lyingLimitSpeedStealth < in.wz ? MPCombat
                                                                                                     : MPLying;
              break;
            default: break;
          }
          value = PilotClampInt(value, min, max);
          // MPLying passes through prone(), so a close fire target can still raise a man whose
          // combat mode would put him down.
          min = max = value == MPLying ? prone() : value;
        }
        break;
      }
    }
  }
  if (in.legsUnusable || in.waterDepth >= 1.0f) {
    min = in.hasLauncher ? MPWeapon : MPLying;
    max = MPLying;
  }
  // Stands last so that it overrides every choice above, the one for legs and water depth
  // included.
  if (in.swimming) min = max = MPSwimming;
}

// ---- the action ----

int Man::PostureTransition(int wanted, int cur, bool handGun) {
  // From the raised launcher the weapon change comes first, whatever posture is wanted. The wanted
  // posture is reached by a later call, once the current posture has changed. A result of -1 means
  // that no transition is played and ChooseAIAction goes on to the movement.
  if (cur == MPWeapon) return handGun ? MAHandGunOn : MAWeaponOff;
  switch (wanted) {
    case MPDead:
    case MPWeapon:
    case MPBinocLying: return -1;
    case MPLyingNoWeapon: return MACivilLying;
    case MPLying:
    case MPHandGunLying:
      // The handgun posture of the same height counts as the wanted one, so no transition is asked
      // for.
      if (cur == MPHandGunLying) return -1;
      // MADown is used only between handgun postures; from any other posture the handgun has to be
      // drawn first.
      if (handGun) return cur == MPHandGunCrouch || cur == MPHandGunStand ? MADown : MAHandGunOn;
      return MALying;
    case MPCrouch:
      if (cur == MPHandGunCrouch) return -1;
      if (handGun && cur != MPHandGunLying && cur != MPHandGunStand) return MAHandGunOn;
      return MACrouch;
    case MPCombat:
    case MPHandGunStand:
      if (cur == MPHandGunStand) return -1;
      if (handGun) return cur == MPHandGunLying ? MADown : cur == MPHandGunCrouch ? MAUp : MAHandGunOn;
      return MACombat;
    case MPStand: return MAStand;
    case MPNoWeapon: return MACivil;
    default: break;
  }
  // MPHandGunCrouch and MPSwimming end up here when wanted. Swimming does not normally get this
  // far, because ChooseAIAction handles entering and leaving the water first.
  LogErrorLine("Transition ManPos %d to %d not handled", cur, wanted);
  return -1;
}

// Picks a gait from the wanted speeds. With a limit of 5 the forward speed must exceed 0.1 to
// walk, 3 for the slow gait and 5 for the fast one; the same steps hold backwards. May lower c.wz,
// which AIPilot reads back afterwards.
int Man::MovementAction(ActionChoice &c) {
  const float limit = c.speedLimit;
  float fast = limit, slow = 0.6f * limit;
  const float dead = std::min(0.2f * limit, 0.1f);
  // Only the forward speed is capped, and it must happen before wz is copied below. At a depth of
  // 0.8 a wanted 4 becomes 2.5, which with a limit of 5 is a walk.
  if (c.waterDepth > 0.6f) c.wz = std::min(c.wz, c.waterDepth <= 1.0f ? 2.5f : 1.5f);
  const bool mayRun = c.slopeForward >= -0.5f && c.slopeForward <= 0.2f;
  const bool mayWalk = c.slopeForward >= -0.7f && c.slopeForward <= 0.4f;
  // Lying lifts the slope condition but not runAllowed. With the fast gait barred a wanted 6 at a
  // limit of 5 still gives MASlowF.
  if (!(c.runAllowed && (mayRun || c.lying))) fast = PilotNoMove;
  if (!(mayWalk || c.lying)) fast = slow = PilotNoMove;
  // Compares squares: under 1.5 in total, direct control leaves only the walking gaits.
  if (c.directControl && c.wz * c.wz + c.wx * c.wx < 2.25f) fast = slow = PilotNoMove;

  const float wz = c.wz, wx = c.wx;
  int action = -1;
  if (wz > fast) action = MAFastF;
  else if (wz > slow) action = MASlowF;
  else if (wz > dead) action = MAWalkF;
  else if (wz < -fast) action = MAFastB;
  else if (wz < -slow) action = MASlowB;
  else if (wz < -dead) action = MAWalkB;

  // The sideways speed turns the forward action into a diagonal one. A fast run stays fast only if
  // the sideways speed is beyond the fast threshold too: at a limit of 5, forward 6 with side -1
  // gives MASlowLF, with side -6 MAFastLF.
  if (wx <= -dead) {
    const bool beyond = wx < -fast;
    switch (action) {
      case -1: action = beyond ? MASlowL : MAWalkL; break;
      case MAWalkF: action = MAWalkLF; break;
      case MAWalkB: action = MAWalkLB; break;
      case MASlowF: action = MASlowLF; break;
      case MASlowB: action = MASlowLB; break;
      case MAFastF: action = beyond ? MAFastLF : MASlowLF; break;
      case MAFastB: action = beyond ? MAFastLB : MASlowLB; break;
      default: break;
    }
  } else if (wx >= dead) {
    const bool beyond = wx > fast;
    switch (action) {
      case -1: action = beyond ? MASlowR : MAWalkR; break;
      case MAWalkF: action = MAWalkRF; break;
      case MAWalkB: action = MAWalkRB; break;
      case MASlowF: action = MASlowRF; break;
      case MASlowB: action = MASlowRB; break;
      case MAFastF: action = beyond ? MAFastRF : MASlowRF; break;
      case MAFastB: action = beyond ? MAFastRB : MASlowRB; break;
      default: break;
    }
  }
  if (action >= 0) return action;
  // Turning on the spot is considered only when no movement was chosen. Negative is left, and the
  // relaxed variant needs a move of its own in the action map.
  if (std::fabs(c.turnWanted) > 0.5f) {
    const bool left = c.turnWanted < 0;
    if (c.relaxed && (left ? c.hasTurnLRelaxed : c.hasTurnRRelaxed)) return left ? MATurnLRelaxed : MATurnRRelaxed;
    return left ? MATurnL : MATurnR;
  }
  if (c.relaxed && c.hasStopRelaxed) return MAStopRelaxed;
  return MAStop;
}

// The first rule that applies returns, so the order is the priority. Only the last one can change
// c.wz; an earlier return leaves the speed as it was given.
int Man::ChooseAIAction(ActionChoice &c) {
  // 1. into or out of the water
  if (c.current == MPSwimming && !c.swimming) return MAStopSwim;
  if (c.current != MPSwimming && c.swimming) return MAStartSwim;
  // 2. the weapon raised for a launcher
  if (c.aiPosture == MPWeapon && c.holdPassed && c.current != MPWeapon) return MAWeaponOn;
  // 3. the binocular
  if (c.binocular) return MABinocOn;
  // 4. the handgun in a rifle posture
  if (c.handGun && (c.current == MPLying || c.current == MPCrouch || c.current == MPCombat)) return MAHandGunOn;
  // 5. a handgun posture without the handgun
  if (!c.handGun) {
    if (c.current == MPHandGunCrouch) return c.hasPrimary ? MACrouch : MACivil;
    if (c.current == MPHandGunLying) return c.hasPrimary ? MALying : MACivilLying;
    if (c.current == MPHandGunStand) return c.hasPrimary ? MACombat : MACivil;
  }
  // 6. the posture transition
  if (c.aiPosture != c.current && c.holdPassed) {
    // A transition of -1 must not be returned as an action; the man then keeps his posture and
    // goes on moving.
    const int transition = PostureTransition(c.aiPosture, c.current, c.handGun);
    if (transition >= 0) return transition;
  }
  // 7. the movement
  return MovementAction(c);
}

// ---- the pilots ----

void Man::AIPilotHeld(float deltaT, SimulationImportance precision) {
  // The wishes of the last step would otherwise stay in force while the unit is held. Only a move
  // asked from outside is still played.
  _turnWanted = _walkSpeedWantedX = _walkSpeedWantedZ = 0;
  AdvanceQueuedMoves();
  if (_moves._externalMove.move >= 0)
    PlayAction(_moves._externalMove.move, _moves._externalMove.context, int(precision) < 2);
}

// Returns true when the ladder has taken over the step; AIPilot then ends before it chooses an
// action or stores new walk speeds. False lets the pilot go on with the speeds as changed here.
bool Man::PathActionStep(AIBrain &unit, float &wz, float &t, float &wx, SimulationImportance precision) {
  const PathAction *action = unit.GetPendingPathAction();
  if (!action) return false;
  // The building and ladder come from the route, which a saved game
  // brings back: either may be gone by now.
  auto *building = dynamic_cast<Building *>(unit.GetPendingPathActionBuilding());
  const PathAction::Kind kind = action->GetKind();
  if (kind == PathAction::UserActionBegin || kind == PathAction::UserActionEnd) {
    // With the building gone there is no door to wait for, so the route is told to go on and the
    // man is not held up.
    if (!building) {
      unit.OnPathActionStarted();
      return false;
    }
    const RString door = action->GetUserActionName();
    building->OpenDoor(door);
    // The man stands still, without turning, until the door reports open. The rest of the pilot
    // still runs, so his posture and action are kept up.
    if (!building->IsDoorOpen(door)) wz = t = wx = 0;
    return false;
  }
  if (kind != PathAction::LadderTop && kind != PathAction::LadderBottom) return false;
  const BuildingType *type = building ? building->GetType() : nullptr;
  const int ladder = action->GetLadderIndex();
  // The index comes from the route and is checked against the ladders the building has now. A
  // ladder that cannot be used is reported as started, so that the man does not wait for it.
  if (!type || ladder < 0 || ladder >= type->GetLadders().Size()) {
    unit.OnPathActionStarted();
    return true;
  }
  // The path action stays pending during another action and is tried again in a later step.
  if (IsPerformingAction()) return true;
  const bool top = kind == PathAction::LadderTop;
  UIAction climb;
  // The end he stands at gives the direction: from the top he climbs down, from the bottom up.
  climb.action = new ActionLadderPos(top ? ATLadderDown : ATLadderUp, building, ladder, top ? 1 : 0);
  climb.position = building->GetLadderPos(ladder, top);
  Ref<ActionContextBase> context = StartUIActionActivity(climb);
  PlayAction(GetActionMove(top ? MALadderOnDown : MALadderOnUp).move, context, int(precision) <= 1);
  unit.OnPathActionStarted();
  return true;
}

void Man::AIPilot(float deltaT, SimulationImportance precision) {
  const int32_t now = Glob().time;
  // 1. the manual inputs
  _breathHold = _leanZRotWanted = _headYRotInput = _lookXRotSaved = 0;
  _headYRotWantedCont = _headXRotWantedCont = 0;

  // 3. a move asked from outside overrides the pilot
  AdvanceQueuedMoves();
  // Returns before the fire step and the steering, so neither runs while such a move is set.
  if (_moves._externalMove.move >= 0) {
    _turnWanted = _walkSpeedWantedX = _walkSpeedWantedZ = 0;
    _directControl = false;
    PlayAction(_moves._externalMove.move, _moves._externalMove.context, int(precision) < 2);
    return;
  }

  // 4. the wishes
  float wz = 0, wx = 0, t = 0;
  // Stored as _directControl at the very end. ActionChoice is filled before that, so
  // MovementAction works with the value of the step before.
  bool speedValid = true;
  if (!IsDead()) AIFireStep(deltaT);

  // 5. without a unit nobody drives
  AIBrain *unit = GetBrain();
  if (!unit) return;

  // 6. the fire target
  WeaponsState &weapons = GetWeaponsState();
  Target *fireTarget = weapons._fire._fireTarget.GetLink();
  // The stored weapon is cleared together with the target, and the local pointer too, because
  // steering, posture and binocular below all test it.
  if (fireTarget && (fireTarget->IsGone() || !unit->MayEngage(fireTarget))) {
    weapons._fire._fireTarget = nullptr;
    weapons._fire._weapon = -1;
    fireTarget = nullptr;
  }

  // 7. the unit's movement and the steering
  const int state = unit->GetState();
  if (state == 7) {
    unit->UpdateMoveState();
    _walkSpeedWantedZ = _walkSpeedWantedX = 0;
    return;
  }
  // The cover steering faces the fire target, or out of the cover.
  Vector3P targetPos(0, 0, 0);
  if (fireTarget) targetPos = fireTarget->GetPosition();
  auto coverSteered = [&](const CoverSteering &steer) {
    wz = steer.forward;
    wx = steer.side;
    t = steer.turn;
    speedValid = steer.flag;
  };
  // Three cases: leaving the cover, steering in or towards a cover with the normal pilots as the
  // fallback, and state 9, which skips all steering and leaves the three wishes at 0.
  if (state != 9 && _cover && _coverState == CoverMovingOut) {
    CoverSteering steer;
    SteerOutOfCover(CoverWantedDirection(fireTarget ? &targetPos : nullptr), steer);
    coverSteered(steer);
  } else if (state != 9) {
    SetFireState(FireDone);
    TakeOverUnitCover();
    // The cover on the path is tried only if the unit's cover was not taken over just before.
    if (!_cover) TryEnterCover(unit->GetPath().GetCover()._payload.GetRef());
    CoverSteering steer;
    if (SteerInCover(CoverWantedDirection(fireTarget ? &targetPos : nullptr), steer)) {
      coverSteered(steer);
    } else {
      PilotOutput out;
      if (unit->IsSubgroupLeader())
        LeaderPilot(out);
      else
        FormationPilot(out);
      // The pilots give a forward speed and a heading only, so wx stays 0 outside the cover
      // steering.
      wz = out.speedWanted;
      t = out.headingWanted;
    }
    bool usesObject = false;
    const Path &path = unit->GetPath();
    for (int i = 0; i < path.Size() && !usesObject; ++i) usesObject = path[i]._house.GetLink() != nullptr;
    // Kept in a member because the other two cases do not work it out again, yet the posture range
    // below reads it in all of them.
    _pathUsesObject = usesObject;
  }

  // 8. falling
  if ((!_landContact || _fallenDown) && !_swimming && _freeFallStart != ManTime::Never &&
      int64_t(now) - int64_t(_freeFallStart) > PilotFreeFallMs)
    wz = wx = 0;

  // 9. the path actions
  if (PathActionStep(*unit, wz, t, wx, precision)) return;

  // 10. the end of the path
  const Path &path = unit->GetPath();
  if (path.Size() > 1 && unit->HasDestination()) {
    const float distance2 = (path.End() - GetPosition()).SquareSize();
    // Distances are squared: within 10 m the speed is capped at 5, within 2 m at 1 if the
    // positioning is precise, and within 0.5 m at 0. The closest test comes last so that it wins.
    if (distance2 < 100) {
      float limit = 5;
      if (unit->IsPrecisePositioning() && distance2 < 4) limit = 1;
      if (distance2 < 0.25f) limit = 0;
      wz = PilotClamp(wz, -limit, limit);
      wx = PilotClamp(wx, -limit, limit);
    }
  }

  // 11. obstacles
  AvoidCollision(wz);

  // 12. speed limits by the turn and the type
  const ManType *manType = GetManType();
  const float maxKmh = manType ? manType->GetMaxSpeed() : 0.0f;
  const float turnMax = TurnSpeedLimit(maxKmh, t);
  wz = PilotClamp(wz, -turnMax, turnMax);
  const float typeMax = 1.2f * PilotSaneMax(maxKmh) * PilotKmhToMs;
  wz = PilotClamp(wz, -typeMax, typeMax);

  // 13. the turn
  const float maxTurn = PilotSaneMax(manType ? manType->GetMaxTurnAngularVelocity() : 0.0f);
  // The turn rate grows with the angle still to go. An angle of 0.2 asks for 0.6, if the type
  // allows it, which is over the 0.5 at which MovementAction turns a standing man.
  _turnWanted = PilotClamp(t * 3, -maxTurn, maxTurn);

  // 14. the posture range
  const MovesTypeMan *moves = GetMovesType();
  const ActionMap *map = moves ? moves->GetMoveActions(_moves._primary._move.move) : nullptr;
  // This is the posture of the move now playing, while _aiPosture is the one wanted. Their
  // difference is what starts a transition.
  const int cur = map ? map->GetUpDegree() : MPStand;
  const int slot = weapons.CheckWeaponIndex(weapons.GetCurrentWeapon());
  const AmmoType *ammo = slot >= 0 ? weapons.GetAmmoType(slot) : nullptr;
  const bool launcherHeld = PilotIsLauncher(ammo);
  PostureInput in;
  in.uprightOrder = unit->GetPlanningMode() == 3;
  in.launcherAimed = launcherHeld && fireTarget && std::fabs(wz) <= 0.1f;
  in.stance = GetUnitPosition();
  in.danger = unit->GetDangerUntil().Ms() > now;
  in.hasDestination = unit->HasDestination();
  in.combatMode = unit->GetCombatMode();
  in.wz = wz;
  in.lying = IsLyingPosture();
  in.pathUsesObject = _pathUsesObject;
  in.lyingLimitSpeedCombat = manType ? manType->GetLyingLimitSpeedCombat() : 0.0f;
  in.lyingLimitSpeedStealth = manType ? manType->GetLyingLimitSpeedStealth() : 0.0f;
  in.enemyWithin30 = unit->SeesEnemyWithin(30, manType ? manType->GetCrouchProbabilityCombat() : 0.0f);
  in.enemyWithin60 = unit->SeesEnemyWithin(60, 0.8f);
  in.fireTargetWithin60 = fireTarget && (fireTarget->GetPosition() - GetPosition()).SquareSize() < 3600;
  if (AIGroup *group = unit->GetGroup())
    if (const AICenter *center = group->GetCenter(); center && center->HasExposureMap() && GLandscape) {
      in.hasExposureMap = true;
      const float inv = GLandscape->GetInvLandGrid();
      // Rounding down, not towards zero, keeps a position just below 0 out of cell 0.
      in.exposure = center->GetExposure(int(std::floor(GetPosition().X() * inv)), int(std::floor(GetPosition().Z() * inv)));
    }
  in.waterDepth = _waterDepth;
  in.hasLauncher = launcherHeld;
  in.swimming = _swimming;
  in.current = cur;
  // Without a cover the state left in _coverState must not count.
  in.coverState = _cover ? int(_coverState) : CoverNo;
  in.coverType = _cover ? _cover->_type : CoverNone;
  in.hasMagazines = weapons.GetMagazines().Size() > 0;
  in.wx = wx;
  int min = MPLying, max = MPStand;
  float hold = 0.5f;
  AIPostureRange(in, min, max, hold);

  // 15. the hold
  const bool holdTooLong = int64_t(_aiPostureUntil) - int64_t(now) > PilotHoldLimitMs;
  // Relies on the postures being numbered from low to high. A posture inside the range is left
  // alone and gets no new hold.
  if (_aiPosture < min || _aiPosture > max || holdTooLong) {
    // Goes to the nearest bound, so the man changes no more than he must. A hold that is too long
    // starts again from the lower bound.
    _aiPosture = _aiPosture < min || holdTooLong ? min : max;
    // The new posture is wanted from now on but is played only when this time has come, unless
    // SetAIPosture below ends the hold early.
    _aiPostureUntil = PostureHoldUntil(now, GetCommanderAbility(5), hold, GRandGen.NextFloat());
  }

  // 16. without a primary weapon
  if (FindWeaponBySlotMask(1, 0) < 0) {
    const bool handGun = FindWeaponBySlotMask(2, 0) >= 0 && _handGun;
    if (handGun) {
      // MPCrouch needs no replacement here, since PostureTransition accepts MPHandGunCrouch for
      // it.
      if (_aiPosture == MPStand) SetAIPosture(MPNoWeapon);
      else if (_aiPosture == MPCombat) SetAIPosture(MPHandGunStand);
      else if (_aiPosture == MPLying) SetAIPosture(MPHandGunLying);
    } else {
      if (_aiPosture == MPCombat || _aiPosture == MPStand) SetAIPosture(MPNoWeapon);
      else if (_aiPosture == MPLying) SetAIPosture(MPLyingNoWeapon);
    }
  }

  // 17. the action
  const float limit = map ? map->GetLimitFast() : PilotDefaultLimit;
  ActionChoice choice;
  choice.current = cur;
  choice.swimming = _swimming;
  choice.aiPosture = _aiPosture;
  choice.holdPassed = _aiPostureUntil <= now;
  const bool optics = FindWeaponByKind(WSBinocular) >= 0;
  // The binocular comes up for a target only while the man stands nearly still and does nothing
  // else; a running look-around time raises it without these conditions.
  choice.binocular = optics && ((fireTarget && !IsPerformingAction() && std::fabs(wz) <= 0.1f) || _lookAroundTime > 0);
  choice.handGun = _handGun;
  choice.hasPrimary = FindWeaponBySlotMask(1, 0) >= 0;
  choice.wz = wz;
  choice.wx = wx;
  choice.turnWanted = _turnWanted;
  choice.speedLimit = limit;
  choice.slopeForward = _slopeForward;
  choice.waterDepth = _waterDepth;
  choice.runAllowed = _runAllowed;
  choice.lying = IsLyingPosture();
  choice.directControl = _directControl;
  choice.relaxed = !fireTarget && in.combatMode < PilotCombat;
  if (moves && map) {
    // An entry without a move is below 0. MovementAction then falls back to the plain turn or
    // stop.
    choice.hasTurnLRelaxed = map->GetEntry(moves->GetActionId(MATurnLRelaxed)).move >= 0;
    choice.hasTurnRRelaxed = map->GetEntry(moves->GetActionId(MATurnRRelaxed)).move >= 0;
    choice.hasStopRelaxed = map->GetEntry(moves->GetActionId(MAStopRelaxed)).move >= 0;
  }
  const int action = ChooseAIAction(choice);
  // Takes over the cap for deep water, so that the speed stored below fits the action chosen.
  wz = choice.wz;

  // 18. play it, or the move asked for
  if (_moves._pendingMove.move >= 0) {
    // A pending move takes the place of the chosen action for this step, but the speeds stored
    // below still come from the pilot.
    PlayAction(_moves._pendingMove.move, _moves._pendingMove.context, int(precision) <= 1);
  } else {
    const int move = map && moves ? map->GetEntry(moves->GetActionId(action)).GetPrimaryMove() : DefaultMove();
    PlayAction(move, nullptr, int(precision) <= 1);
  }

  // 19. the wishes for the moves step
  _walkSpeedWantedZ = PilotClamp(wz, -limit, limit);
  // The clamp to the limit comes after the choice of action on purpose: MovementAction needs a
  // speed above the limit to pick a fast gait, and a speed clamped earlier could never exceed it.
  _walkSpeedWantedX = PilotClamp(wx, -limit, limit);
  _directControl = speedValid;
}
