#pragma once
// One running turret of a crewed vehicle, in the least form the vehicle
// needs: built from its turret type and the vehicle with one nested turret
// per nested type, holding its gunner, lock, assigned unit and hatch state.
// Saved with its vehicle as a subclass that holds nothing of its own yet.
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/zoom.hpp"

class EntityAIFull;
class Person;
class TurretType;

class Turret : public RemoveLLinks, public SerializeClass {
public:
  // The empty turret a load makes before it reads one: no owner, no nested
  // turrets, every state zero.
  Turret() = default;
  // The hatch starts closed (1) when the owner's type hides its crew in
  // combat and the turret type can hide its gunner, else open (0); the
  // zoom starts from the type's optics view.
  Turret(const TurretType &type, EntityAIFull *owner);
  ~Turret() override;
  Turret(const Turret &) = delete;
  Turret &operator=(const Turret &) = delete;

  [[nodiscard]] LSError Serialize(ParamArchive &ar) override { return LSOK; }

  EntityAIFull *GetOwner() const { return _owner; }
  const RefArray<Turret> &GetTurrets() const { return _turrets; }
  Person *GetGunner() const;
  void SetGunner(Person *gunner);
  bool IsLocked() const { return _locked; }
  void SetLocked(bool locked) { _locked = locked; }
  AIBrain *GetGunnerAssigned() const { return _gunnerAssigned.GetLink(); }
  void SetGunnerAssigned(AIBrain *unit) { _gunnerAssigned = unit; }
  float GetCrewHidden() const { return _crewHidden; }
  float GetCrewHiddenWanted() const { return _crewHiddenWanted; }
  const Zoom &GetZoom() const { return _zoom; }

private:
  bool _locked = false;
  EntityAIFull *_owner = nullptr;
  RefArray<Turret> _turrets;
  Ref<Object> _gunner;
  LLink<AIBrain> _gunnerAssigned;
  Zoom _zoom;
  float _crewHidden = 0.0f, _crewHiddenWanted = 0.0f;
};
