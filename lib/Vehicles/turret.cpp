#include "lib/Vehicles/turret.hpp"

#include "lib/Entities/entityAI.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turretType.hpp"

Turret::Turret(const TurretType &type, EntityAIFull *owner) : _owner(owner) {
  const auto *ownerType = owner ? dynamic_cast<const TransportType *>(owner->GetAIType()) : nullptr;
  const bool hidden = ownerType && ownerType->HideProxyInCombat() && type.CanHideGunner();
  _crewHidden = _crewHiddenWanted = hidden ? 1.0f : 0.0f;
  _zoom.Init(type.GetViewOptics());
  const RefArray<TurretType> &nested = type.GetTurrets();
  for (int i = 0; i < nested.Size(); ++i) _turrets.Add(Ref<Turret>(new Turret(*nested[i], owner)));
}

Turret::~Turret() {
  _turrets.Clear();
  _gunner = nullptr;
}

Person *Turret::GetGunner() const { return CastToPerson(_gunner.GetRef()); }
void Turret::SetGunner(Person *gunner) { _gunner = gunner; }
