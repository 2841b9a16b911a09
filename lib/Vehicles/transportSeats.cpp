// The crew leaving a crewed vehicle and moving inside it: the removals of a
// simulation step (bail-out, unloading the cargo, the dead the type ejects),
// the player's get-out and eject with their fade-out activity, and the
// moves between seats.
#include <cmath>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Soldiers/activities.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// The radius within which the vehicle must stand on land to be left.
constexpr float SeatsBailOutLandRadius = 5.0f;
// Unloaded persons fan out aside by this and rise by it every three.
constexpr float SeatsUnloadSpacing = 0.7f;
// The speed below which a player may leave a stopping vehicle (squared).
constexpr float SeatsLeaveStoppedSpeed2 = 0.25f;
// The geography bits of water, and of the land that stands in it.
constexpr int SeatsWaterBit = 2, SeatsShoreBit = 4, SeatsLandBit = 8;

// The offset (aside, up, forward) of the n-th unloaded person.
Vector3P SeatsUnloadOffset(int n) {
  static const float aside[3] = {0.0f, SeatsUnloadSpacing, -SeatsUnloadSpacing};
  return Vector3P(aside[n % 3], SeatsUnloadSpacing * float(n / 3), 0.0f);
}

} // namespace

// ---- removals of a step -------------------------------------------------------------------

void Transport::SimulateCrewRemoval() {
  if (Time(Glob().time) > _crewBailOutTime && IsOnLand(GetPosition(), SeatsBailOutLandRadius)) {
    UnloadCargo();
    EjectUnit(GetDriver());
    EjectAliveGunner eject;
    ForEachTurret(eject);
  }
  if (!IsLocal() || !_transportType) return;
  if (_transportType->EjectDeadDriver()) RemoveDeadUnit(GetDriver());
  EjectDeadGunner dead;
  ForEachTurret(dead);
  if (_transportType->EjectDeadCargo()) RemoveDeadCargo();
}

bool Transport::UnloadCargo() {
  int handled = 0;
  // By index over the seats, which keep their number; each person is held
  // while its get-out may clear its seat.
  for (int i = 0; i < _manCargo.Size(); ++i) {
    Ref<Person> person = _manCargo[i].GetMan();
    if (!person || person->IsDestroyedAI()) continue;
    Ref<AIBrain> unit = person->GetBrain();
    if (!unit || unit->IsAnyPlayer() || !unit->IsAlive()) continue;
    EjectImmediately(unit, SeatsUnloadOffset(handled++));
    if (AIGroup *group = unit->GetGroup()) group->RemoveVehicle(this);
  }
  return handled > 0;
}

bool Transport::RemoveDeadCargo() {
  int handled = 0;
  for (int i = 0; i < _manCargo.Size(); ++i) {
    Ref<Person> person = _manCargo[i].GetMan();
    if (!person || !person->IsDestroyedAI()) continue;
    Ref<AIBrain> unit = person->GetBrain();
    if (!unit) continue;
    unit->ProcessGetOut(this, true, false, SeatsUnloadOffset(handled++), true);
  }
  return handled > 0;
}

void Transport::EjectCrew() {
  if (!_transportType) return;
  if (_transportType->EjectDeadDriver()) EjectPerson(GetDriver());
  EjectGunner gunners;
  ForEachTurret(gunners);
  if (!_transportType->EjectDeadCargo()) return;
  for (int i = 0; i < _manCargo.Size(); ++i) {
    Ref<Person> person = _manCargo[i].GetMan();
    if (person) EjectPerson(person);
  }
}

bool Transport::IsOnLand(const Vector3P &position, float radius) {
  const Landscape *land = GLandscape;
  if (!land) return true;
  const float g = land->GetInvLandGrid();
  const int xMin = int(std::floor((position.X() - radius) * g)), xMax = int(std::floor((position.X() + radius) * g));
  const int zMin = int(std::floor((position.Z() - radius) * g)), zMax = int(std::floor((position.Z() + radius) * g));
  for (int z = zMin; z <= zMax; ++z)
    for (int x = xMin; x <= xMax; ++x) {
      // The landscape's own query clamps squares outside the map.
      const int bits = land->GetGeography(x, z).bits;
      if (bits & SeatsWaterBit) return false;
      if ((bits & SeatsShoreBit) && !(bits & SeatsLandBit)) return false;
    }
  return true;
}

bool Transport::CanLeaveStopped() const {
  const Person *driver = GetDriver();
  const AIBrain *unit = driver ? driver->GetBrain() : nullptr;
  if (!unit) return true;
  if (!unit->IsPlayer()) {
    if (unit->GetState() == BrainStopped) return true;
    if (unit->GetState() == BrainStopping) return false;
  }
  return GetSpeed().SquareSize() < SeatsLeaveStoppedSpeed2;
}

// ---- the player's get-out -----------------------------------------------------------------

void Transport::GetOutAction(AIBrain *unit) { StartGetOutActivity(unit, false); }

void Transport::EjectAction(AIBrain *unit) {
  if (CanLeaveStopped()) StartGetOutActivity(unit, true);
  else EjectImmediately(unit, VZero);
}

void Transport::StartGetOutActivity(AIBrain *unit, bool eject) {
  for (const Ref<EntityActivity> &activity : _activities) {
    auto *getOut = dynamic_cast<ActivityGetOut *>(activity.GetRef());
    if (getOut && getOut->GetUnit() == unit) {
      getOut->SetEject(eject);
      return;
    }
  }
  Ref<ActivityGetOut> getOut = new ActivityGetOut(unit);
  getOut->SetEject(eject);
  _activities.Add(Ref<EntityActivity>(getOut.GetRef()));
}

// ---- moving between seats -----------------------------------------------------------------

namespace {

// The seat a person sits in or moves to: the driver's, a turret's or a
// cargo seat.
struct CrewSeat {
  enum Kind { None, Driver, Gunner, Cargo };
  Kind kind = None;
  TurretContext context;
  int cargo = -1;
};

bool SeatsIsPlayerPerson(const Person *person) {
  const AIBrain *unit = person ? person->GetBrain() : nullptr;
  return unit && unit->IsAnyPlayer();
}

// The index of the turret among the vehicle's turrets in walk order; -1
// when it has none.
class SeatsTurretIndexFunc : public ITurretFunc {
public:
  explicit SeatsTurretIndexFunc(const Turret *turret) : _turret(turret) {}
  bool operator()(EntityAI *, const TurretContext &context) override {
    if (!context._turret) return false;
    if (context._turret == _turret) return true;
    ++index;
    return false;
  }
  int index = 0;

private:
  const Turret *_turret;
};

} // namespace

bool Transport::CanChangePosition(const AIBrain *unit) const {
  if (!unit || !_transportType) return false;
  const AIBrain *commander = GetCommanderBrain();
  if (commander && commander != unit) {
    if (!GWorld || GWorld->GetMode() != 0 || !unit->IsPlayer()) return false;
    const Person *eff = GetEffCommander();
    const AIBrain *effUnit = eff ? eff->GetBrain() : nullptr;
    if (effUnit && !effUnit->IsAnyPlayer()) return false;
  }
  if (!_transportType->HideProxyInCombat()) return true;
  const Person *person = CastToPerson(unit->GetPerson());
  if (person && person == GetDriver()) return IsDriverHidden();
  TurretContext context;
  if (person && FindTurretByGunner(person, context) && context._turret)
    return context._turret->GetCrewHidden() > 0.1f || !context._turretType || !context._turretType->CanHideGunner();
  return unit->IsInCargo();
}

int Transport::GetTurretWalkIndex(const Turret *turret) const {
  SeatsTurretIndexFunc index(turret);
  ForEachTurret(index);
  return index.index;
}

void Transport::ChangePosition(int action, Person *person, Turret *turret, int cargoIndex) {
  if (!person || !_transportType) return;
  Ref<Person> mover = person;
  AIBrain *unit = person->GetBrain();
  // 1. Under another commanding unit only a player of a network game whose
  // effective commander is no AI moves.
  if (AIBrain *commander = GetCommanderBrain(); commander && commander != unit) {
    if (!GWorld || GWorld->GetMode() != 0 || !unit || !unit->IsPlayer()) return;
    const Person *eff = GetEffCommander();
    if (const AIBrain *effUnit = eff ? eff->GetBrain() : nullptr; effUnit && !effUnit->IsAnyPlayer()) return;
  }
  // 2. The source seat.
  CrewSeat source;
  if (person == GetDriver()) {
    source.kind = CrewSeat::Driver;
  } else if (FindTurretByGunner(person, source.context) && source.context._turret) {
    source.kind = CrewSeat::Gunner;
  } else {
    for (int i = 0; i < _manCargo.Size(); ++i)
      if (_manCargo[i].GetMan() == person) {
        source.kind = CrewSeat::Cargo;
        source.cargo = i;
      }
  }
  if (source.kind == CrewSeat::None) return;
  // 3. The target seat; a turret must be one of this vehicle's.
  CrewSeat target;
  switch (action) {
  case ATMoveToDriver:
  case ATMoveToPilot:
    target.kind = CrewSeat::Driver;
    break;
  case ATMoveToGunner:
    if (GetPrimaryGunnerTurret(target.context) && target.context._turret) target.kind = CrewSeat::Gunner;
    break;
  case ATMoveToCommander:
    if (GetPrimaryObserverTurret(target.context) && target.context._turret) target.kind = CrewSeat::Gunner;
    break;
  case ATMoveToCargo:
    if (cargoIndex >= 0 && cargoIndex < _manCargo.Size()) {
      target.kind = CrewSeat::Cargo;
      target.cargo = cargoIndex;
    }
    break;
  case ATMoveToTurret:
    if (turret && FindTurretByTurret(turret, target.context) && target.context._turret) target.kind = CrewSeat::Gunner;
    break;
  default:
    break;
  }
  if (target.kind == CrewSeat::None) return;
  const auto occupantOf = [this](const CrewSeat &seat) -> Person * {
    switch (seat.kind) {
    case CrewSeat::Driver: return GetDriver();
    case CrewSeat::Gunner: return seat.context._turret->GetGunner();
    case CrewSeat::Cargo: return _manCargo[seat.cargo].GetMan();
    default: return nullptr;
    }
  };
  Ref<Person> other = occupantOf(target);
  if (other == person) return;
  if (target.kind != CrewSeat::Cargo && SeatsIsPlayerPerson(other)) return;
  // 5. A person another machine owns: its owner makes the move.
  if (!person->IsLocal() || (other && !other->IsLocal())) {
    NetworkManager::GetInstance().AskForChangePosition(person, this, action, other, target.kind == CrewSeat::Cargo ? target.cargo : -1);
    return;
  }
  // 2. Leaving the driver seat or a turret.
  if (source.kind == CrewSeat::Driver) _moveMode = VMMFormation;
  if ((source.kind == CrewSeat::Driver || source.kind == CrewSeat::Gunner) && unit && unit == GetCommanderBrain())
    _manualFire = false;
  // 3. The swap.
  const auto seat = [this](const CrewSeat &where, Person *who) {
    switch (where.kind) {
    case CrewSeat::Driver: SetDriver(who); break;
    case CrewSeat::Gunner: where.context._turret->SetGunner(who); break;
    case CrewSeat::Cargo: SetCargoMan(where.cargo, who); break;
    default: break;
    }
  };
  seat(source, other);
  seat(target, person);
  if (target.kind == CrewSeat::Driver) _moveMode = VMMFormation;
  const auto settle = [this](Person *who, const CrewSeat &from, const CrewSeat &to) {
    if (!who) return;
    switch (to.kind) {
    case CrewSeat::Driver: who->SwitchAction(GetDriverAction()); break;
    case CrewSeat::Gunner: who->SwitchAction(to.context._turretType->GetGunnerAction()); break;
    case CrewSeat::Cargo: who->SwitchAction(GetCargoAction(to.cargo)); break;
    default: break;
    }
    AIBrain *brain = who->GetBrain();
    if (!brain) return;
    brain->UnassignVehicle();
    if (to.kind == CrewSeat::Cargo) brain->SetInCargo(true);
    else if (from.kind == CrewSeat::Cargo) brain->SetInCargo(false);
    switch (to.kind) {
    case CrewSeat::Driver: brain->AssignAsDriver(this); break;
    case CrewSeat::Gunner: {
      brain->AssignToTurret(this, GetTurretWalkIndex(to.context._turret));
      break;
    }
    case CrewSeat::Cargo: brain->AssignAsCargo(this, to.cargo); break;
    default: break;
    }
  };
  settle(person, source, target);
  settle(other, target, source);
  // 4. A camera on the mover follows into the new seat.
  if (!GWorld || !unit || GWorld->GetCameraOnBrain() != unit) return;
  GWorld->SwitchCameraTo(this, GWorld->GetCameraType(), false);
  if (auto *ui = dynamic_cast<InGameUI *>(GWorld->GetInGameUI())) ui->VehicleChanged(this);
  if (unit->IsPlayer() && target.kind == CrewSeat::Gunner && target.context._weapons) {
    WeaponsState &weapons = *target.context._weapons;
    const int current = weapons.GetCurrentWeapon();
    weapons.SelectWeapon(this, current >= 0 ? current : weapons.FirstWeapon(this));
  }
}
