// The soldier: construction and registration with the entity creators,
// the class test, the save game, the impulse shake, the gun flash, the
// recoil factor and the lowered-weapon state.
#include "lib/Soldiers/soldier.hpp"

#include <cmath>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Soldiers/manCollision.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/world.hpp"

// Layers a soldier's own state over the man's. Simulate runs the base step first and then moves
// the gun flash, while SimulateAI picks one driver for the frame, runs the fire step and hands
// over to the base last. For the world's player the lowered-weapon state is settled before the
// controls are read. Impulses become a named recoil scaled by the factor of the current moves, and
// creation goes through a row registered during static initialization.
const ObjectClassToken SoldierClassToken{"Soldier"};

namespace {

// The creator rows "soldier" and "soldierold": a soldier for a man type,
// nothing for any other type.
[[maybe_unused]] const bool SoldierRegistered = [] {
  RegisterEntityCreator(EntityCreatorSlot::Soldier, [](EntityType *type, bool fullCreate) -> Ref<Object> {
    auto *manType = dynamic_cast<ManType *>(type);
    // A null type also ends here, since dynamic_cast of null gives null.
    if (!manType) return nullptr;
    return Ref<Object>(new Soldier(manType, fullCreate));
  });
  return true;
}();

// The postures (ManPos) the lowered-weapon state reads.
constexpr int SoldierPosBinocLying = 2;
constexpr int SoldierPosLyingNoWeapon = 3;
constexpr int SoldierPosLying = 4;
constexpr int SoldierPosHandGunLying = 5;
// The dividing value for the weapon state: postures from here up count as lowered, but only this
// exact one has a raising move queued.
constexpr int SoldierPosStand = 10;
// The unit state flag of a unit held where it stands.
constexpr uint32_t SoldierHeldUnitFlag = 1u << 3;

constexpr float SoldierFlashRise = 50.0f;
constexpr float SoldierFlashFall = 10.0f;
// The top lies above the 1 that GetGunFlash reports at most, which holds the flash at full for a
// while: about 0.02 s from 1 up to 2, then 0.1 s back down to 1, and only then a fade of another
// 0.1 s.
constexpr float SoldierFlashTop = 2.0f;
// The recoil curve's offsets are turned into rates (rad/s) by this factor.
constexpr float SoldierRecoilRateScale = 20.0f;

} // namespace

Soldier::Soldier(EntityAIType *type, bool fullCreate)
    : Man(type, fullCreate), _lastWeapon(GetWeaponsState().GetCurrentWeapon()) {}

Soldier::~Soldier() = default;

// Tokens are compared by address, so a second token with the same name would not match.
bool Soldier::IsKindOf(const ObjectClassToken &token) const {
  return &token == &SoldierClassToken || Man::IsKindOf(token);
}

LSError Soldier::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Man::Serialize(ar), "base::Serialize(ar)");
  return LSOK;
}

void Soldier::AddImpulseHook(const Vector3P &impulse, const Vector3P &angularImpulse) {
  const float mass = GetShape() ? GetMass() : 1.0f;
  const float a = std::fabs(mass * impulse.Z()) * 0.1f;
  // Written as a negated test so that a NaN impulse is dropped too. With mass 100 and z 0.05, a is
  // 0.5 and passes; x, y and the angular part play no role.
  if (!(a > 0.01f)) return;
  StartRecoil(RString("impulse"), std::fmin(a, 1.0f) * GetRecoilFactor());
}

void Soldier::Simulate(float deltaT, SimulationImportance precision) {
  Man::Simulate(deltaT, precision);
  if (_gunFlashStart) {
    _gunFlash += deltaT * SoldierFlashRise;
    if (_gunFlash >= SoldierFlashTop) {
      _gunFlash = SoldierFlashTop;
      _gunFlashStart = false;
    }
  } else {
    _gunFlash -= deltaT * SoldierFlashFall;
    if (_gunFlash < 0) _gunFlash = 0;
  }
}

void Soldier::SetRecoilRates(float x, float y, float shift) {
  _recoilXSpeed = SoldierRecoilRateScale * x;
  _recoilYSpeed = SoldierRecoilRateScale * y;
  _recoilShift = shift;
}

float Soldier::GetRecoilFactor() const {
  const MovesTypeMan *type = GetMovesType();
  return type ? GetMoveValue(_moves, *type, &MoveInfoMan::_aimPrecision, 1.0f) : 1.0f;
}

void Soldier::ClearControls() {
  _directControl = false;
  _walkSpeedWantedZ = _walkSpeedWantedX = _turnWanted = 0;
  _breathHold = 0;
}

void Soldier::SimulateAI(float deltaT, SimulationImportance precision) {
  if (IsDead()) {
    // A dead man has no driver, but an external move still set is played; a negative move means
    // there is none.
    if (_moves._externalMove.move >= 0)
      PlayAction(_moves._externalMove.move, _moves._externalMove.context, int(precision) < 2);
  } else if (!_ladderBuilding.GetLink()) {
    if (IsWorldPlayerPerson()) {
      // During a camera effect neither the raise keys nor the player's controls are read.
      if (GWorld && GWorld->GetCameraEffect()) {
        PlayerHeld(deltaT, precision);
      } else {
        WeaponRaiseInput();
        // The controls are read once per world frame, however often the
        // AI step runs in it.
        const int32_t frame = GWorld ? GWorld->GetFrameNumber() : 0;
        if (frame != _playerControlFrame) {
          _playerControlFrame = frame;
          PlayerControl(deltaT, precision);
        }
      }
    } else if (IsLocal()) {
      if (AIBrain *unit = GetBrain()) {
        if (unit->GetStateFlags() & SoldierHeldUnitFlag)
          AIPilotHeld(deltaT, precision);
        else
          AIPilot(deltaT, precision);
      }
    } else {
      ClearControls();
    }
    WeaponsFireStep(deltaT);
  }
  // Runs in every case, also for the dead and for men on ladders.
  Man::SimulateAI(deltaT, precision);
}

void Soldier::WeaponRaiseInput() {
  Input &input = GInput();
  // An action that is not found gives a negative index, which then counts as a key not pressed.
  const int32_t temp = ::FindUserAction("TempRaiseWeapon");
  const int32_t toggle = ::FindUserAction("ToggleRaiseWeapon");
  WeaponRaiseInput(temp >= 0 && input.IsActionHeld(temp), toggle >= 0 && input.GetActionToDo(toggle));
}

void Soldier::WeaponRaiseInput(bool tempRaiseHeld, bool togglePressed) {
  MovesTypeMan *type = GetMovesType();
  const int posture = type ? _moves.GetUpDegree(*type) : -1;
  const int lowered = posture >= SoldierPosStand ? 1 : 0;
  // The posture wins over the remembered state: when they differ, all three values restart from
  // it, so an old wish does not fight a posture changed elsewhere.
  if (lowered != _weaponLowered) _weaponLowered = _weaponLoweredWanted = _weaponLoweredToggle = lowered;

  // Both camera types are tested, so the weapon counts as raised while the view is still changing
  // into or out of the optics.
  const bool optics = GWorld && (GWorld->_camTypeNew == World::CamGunner || GWorld->_camTypeOld == World::CamGunner);
  if (optics) {
    _weaponLoweredWanted = _weaponLoweredToggle = 0;
  } else {
    if (!tempRaiseHeld) {
      if (_tempRaiseHeld) _weaponLoweredWanted = _weaponLoweredToggle;
      _tempRaiseHeld = false;
    } else if (!_tempRaiseHeld) {
      // Holding the key shows the opposite of the toggle state: with toggle 1 (lowered) the wish
      // becomes 0, and the release above brings back 1.
      _weaponLoweredWanted = _weaponLoweredToggle ? 0 : 1;
      _tempRaiseHeld = true;
    }
    if (togglePressed) {
      // During a temporary raise the two values already differ, so the press makes the temporary
      // state the lasting one instead of flipping it.
      if (_weaponLoweredWanted == _weaponLoweredToggle) _weaponLoweredWanted = _weaponLoweredWanted ? 0 : 1;
      _weaponLoweredToggle = _weaponLoweredWanted;
    }
  }

  if (IsBusyWithGear() || _weaponLoweredWanted == _weaponLowered) return;
  _weaponLowered = _weaponLoweredWanted;
  if (!type) return;
  // State and posture agreed above, so a change wanted below this posture can only be a lowering.
  if (posture < SoldierPosStand) {
    if (!IsWeaponIdle()) return;
    const bool lying = posture == SoldierPosBinocLying || posture == SoldierPosLyingNoWeapon ||
                       posture == SoldierPosLying || posture == SoldierPosHandGunLying;
    const int stand = type->FindActionIndex("Stand");
    const ActionMap *actions = type->GetMoveActions(_moves._primary._move.move);
    const int standMove = actions ? actions->GetEntry(stand).move : -1;
    // Rising from the ground needs room for the standing move; without it the refusal move is
    // queued instead.
    if (lying && !FitsMove(standMove)) {
      QueueAction(MACanNotMove, nullptr, true);
      return;
    }
    WeaponsState &state = GetWeaponsState();
    const int slot = state.CheckWeaponIndex(state.GetCurrentWeapon());
    const AmmoType *ammo = slot >= 0 ? state.GetAmmoType(slot) : nullptr;
    const int kind = ammo ? int(ammo->simulation) : int(AmmoNone);
    bool unloadedDesignator = false;
    if (slot >= 0) {
      const MagazineSlot &held = state.GetSlot(slot);
      const bool designator =
          kind == AmmoShotLaser || dynamic_cast<const MuzzleTypeLaser *>(held._muzzle.GetRef()) != nullptr;
      // A designator counts as unloaded without a magazine as well as with an empty one; a loaded
      // one stays selected.
      unloadedDesignator = designator && !(held._magazine && held._magazine->GetAmmo() > 0);
    }
    if (kind == AmmoShotMissile || kind == AmmoShotRocket || unloadedDesignator)
      state.SelectWeapon(this, state.FirstWeapon(this));
    QueueAction(MAStand, nullptr, true);
  } else if (posture == SoldierPosStand) {
    QueueAction(_handGun ? MAHandGunOn : MACombat, nullptr, true);
  }
}
