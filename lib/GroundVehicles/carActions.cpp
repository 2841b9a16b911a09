// The car's launcher actions for its carried rocket, the horn (the weapon
// without ammunition) and the car's sounds: the gear change and the waves
// that follow the car.
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/soundProbab.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/GroundVehicles/car.hpp"
#include "lib/GroundVehicles/carType.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/soundSystem.hpp"
#include "lib/World/world.hpp"

namespace {

// The launcher's rate while it rises or launches, per second.
constexpr float CarLauncherRate = 0.1f;

// The unit must be alive or asleep; a null unit or any other life state gets no launcher actions.
bool CarLauncherUser(const AIBrain *unit) {
  if (!unit) return false;
  const int state = unit->GetLifeState();
  return state == LifeAlive || state == LifeAsleep;
}

// The wave follows the car with the world's obstruction.
void CarFollowWave(AbstractWave *wave, Object *car, bool inside, const Vector3P &position, const Vector3P &speed,
                   float deltaT) {
  // Both factors stay at 1 when there is no world to ask. The wave is used unchecked, so callers
  // pass only non-null ones.
  float obstruction = 1.0f, occlusion = 1.0f;
  if (GWorld) GWorld->GetSoundObstruction(car, inside, obstruction, occlusion);
  wave->SetObstruction(obstruction, occlusion, deltaT);
  wave->SetPosition(position, speed, false);
}

} // namespace

// ---- the launcher ----

void Car::GetActions(AutoArray<UIAction> &actions, AIBrain *unit, bool now, bool strict) {
  TankOrCar::GetActions(actions, unit, now, strict);
  if (!_carType || !_carType->GetScudModel()) return;
  // Only the unit that is the car's commander brain is offered the launcher, whoever else asks.
  if (!unit || unit != GetCommanderBrain() || !CarLauncherUser(unit)) return;
  // The offers follow the state: below 1 launch; from 1 to 2 cancel while rising, or launch while
  // lowering or still; from 2 to below 3 start and cancel; from 3 on nothing.
  const float state = _scudState;
  bool cancel = false;
  if (state < 1.0f) {
    actions.Add(UIAction(new ActionBasic(ATScudLaunch, this)));
  } else if (state <= 2.0f) {
    if (_scudStateSpeed > 0.0f) {
      actions.Add(UIAction(new ActionBasic(ATScudCancel, this)));
      cancel = true;
    } else {
      actions.Add(UIAction(new ActionBasic(ATScudLaunch, this)));
    }
  }
  if (state >= 2.0f && state < 3.0f) {
    actions.Add(UIAction(new ActionBasic(ATScudStart, this)));
    // State 2.0 exactly falls in both ranges. If it is still rising there, cancel was already
    // added above, and the flag keeps it from being listed twice.
    if (!cancel) actions.Add(UIAction(new ActionBasic(ATScudCancel, this)));
  }
}

bool Car::PerformAction(Action *action, AIBrain *unit) {
  switch (action ? action->GetType() : ATNone) {
  case ATScudLaunch:
    // The state is only ever raised here: from 0 it jumps to 1, while a launcher being lowered at
    // 1.4 turns round and rises from 1.4.
    _scudState = std::max(_scudState, 1.0f);
    _scudStateSpeed = CarLauncherRate;
    return true;
  case ATScudStart:
    _scudState = 3.0f;
    _scudStateSpeed = CarLauncherRate;
    return true;
  case ATScudCancel:
    // A raised launcher goes down from 2 at most, so cancelling at 2.5 drops to 2.0 at once, and
    // the negative rate makes GetActions offer launch again.
    _scudState = std::min(_scudState, 2.0f);
    _scudStateSpeed = -CarLauncherRate;
    return true;
  default: return TankOrCar::PerformAction(action, unit);
  }
}

bool Car::CheckAction(int32_t actionType, AIBrain *unit) const {
  // These types are accepted whatever the unit or launcher state; the state decides in GetActions
  // which launcher actions are offered.
  switch (actionType) {
  case ATScudLaunch:
  case ATScudStart:
  case ATScudCancel:
  case ATMoveToDriver:
  case ATMoveToPilot:
  case ATMoveToGunner:
  case ATMoveToCommander:
  case ATMoveToCargo:
  case ATManualFire:
  case ATManualFireCancel: return true;
  default: return TankOrCar::CheckAction(actionType, unit);
  }
}

// ---- the horn ----

bool Car::FireHorn(const TurretContext &context, int weapon) {
  // Finished horns leave the list here too, so a car that is never heard
  // (no sound step) does not keep them.
  for (int i = _hornWaves.Size() - 1; i >= 0; --i) {
    AbstractWave *wave = _hornWaves[i].GetRef();
    if (!wave || wave->IsTerminated()) _hornWaves.Delete(i);
  }
  // One horn at a time: while a wave still plays, the shot is refused and nothing is sent.
  if (_hornWaves.Size() > 0) return false;
  SoundPars pars;
  Ref<AbstractWave> wave = PlayFireSoundOnce(context, weapon, pars);
  // Without a wave the horn still counts as fired, but nothing is kept or sent over the network.
  if (!wave) return true;
  _hornWaves.Add(wave);
  NetworkManager::GetInstance().PlaySound(pars.name, GetPosition(), GetSpeed(), pars.vol, pars.freq, wave);
  return true;
}

// ---- sounds ----

void Car::Sound(bool inside, float deltaT) {
  PROFILE_SCOPE(snCar, "sound");
  const Vector3P position = GetPosition();
  const Vector3P speed = GetSpeed();
  // Finished waves are released: the horn list holds only what plays.
  for (int i = _hornWaves.Size() - 1; i >= 0; --i) {
    // Walking from the end keeps the indices still to be visited valid after a Delete.
    AbstractWave *wave = _hornWaves[i].GetRef();
    if (!wave || wave->IsTerminated()) _hornWaves.Delete(i);
  }
  // This must come before the gear change test, which starts a new sound only when no gear wave is
  // held.
  if (AbstractWave *gear = _gearSound.GetRef(); gear && gear->IsTerminated()) _gearSound = nullptr;

  if (_gearChanged && !_gearSound) {
    // The flag is cleared even if nothing gets played, so an inaudible change is not heard late. A
    // change during a playing gear sound keeps its flag until that wave ends.
    _gearChanged = 0;
    const SoundPars *pars = _carType ? &_carType->GetGearSound() : nullptr;
    if (pars && GSoundScene && !pars->name.IsEmpty() &&
        (inside || GSoundScene->CanBeAudible(0, position, pars->vol))) {
      Ref<AbstractWave> wave =
          GSoundScene->OpenAndPlay(pars->name.Data(), this, inside, position, speed, 1.0f, 1.0f, pars->distance);
      if (wave) {
        GSoundScene->AdjustForSoundDelay(wave);
        GSoundScene->AddSound(wave);
        _gearSound = wave;
      }
    }
  }

  if (AbstractWave *gear = _gearSound.GetRef()) CarFollowWave(gear, this, inside, position, speed, deltaT);
  // The pass above removed null and finished entries, so each remaining wave can be followed
  // without a check.
  for (int i = 0; i < _hornWaves.Size(); ++i)
    CarFollowWave(_hornWaves[i].GetRef(), this, inside, position, speed, deltaT);
  TankOrCar::Sound(inside, deltaT);
}

void Car::UnloadSound() {
  TankOrCar::UnloadSound();
  // Waves are stopped before their references go, because releasing a reference alone need not end
  // a wave that is held elsewhere.
  if (AbstractWave *wave = _gearSound.GetRef()) wave->Stop();
  _gearSound = nullptr;
  for (int i = 0; i < _hornWaves.Size(); ++i)
    if (AbstractWave *wave = _hornWaves[i].GetRef()) wave->Stop();
  _hornWaves.Clear();
}
