#pragma once
// Doors of buildings: crewed vehicles without a crew of their own, animated
// through their model's skeleton, that start at rest and cost nothing until
// something moves them. Their type is a crewed type that is never a sensor,
// a target or an order target.
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"

extern const ObjectClassToken DoorClassToken;

class DoorType : public TransportType {
public:
  explicit DoorType(const ParamEntryPtr &cls) : TransportType(cls) {}
  // The crewed type's keys; the model is always animated through its
  // skeleton (animation mode 2), whatever "animated" says.
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  bool IsDoorType() const override { return true; }
  // A door type is made into entities.
  bool IsAbstract() const override { return false; }
  bool ScanTargets() const override { return false; }
  bool ScannedAsTarget() const override { return false; }
  bool IsShownInActions() const override { return false; }
};

class Door : public Transport {
public:
  // Both simulation steps 0.5 s, a random simulation time, at rest.
  Door(DoorType *type, Person *driver, bool fullCreate = true);

  size_t GetClassSize() const override { return sizeof(Door); }
  // A door swings on its hinges: motion steps apply a tenth of the
  // impulses it gathers.
  float GetImpulseCoefficient() const override { return ImpulseCoefficient; }
  bool IsKindOf(const ObjectClassToken &token) const override;
  // The crewed vehicle's keys; a failure is logged as the base statement's.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // Never dead, overturned or running its engine; at rest until woken, and
  // back to rest once still long enough.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // A driving unit that stops renews the get-in wait and moves on.
  void AIDriver(float deltaT) override;
  void ManualDriver(float deltaT) override {}
  void ManualDriverAlt(float deltaT) override {}
  void RemoteDriver(float deltaT) override {}
  // Create 65, update 236, position 237, damage 121; others as the crewed
  // vehicle's.
  int32_t GetNMType(int32_t messageClass) const override;
  // The crewed vehicle's transfer and error, each checking that the update
  // and position messages are the door's (transportNetwork.cpp).
  int32_t TransferMsg(NetworkMessageContext &context) override;
  float CalculateError(NetworkMessageContext &context) override;

  // The step length of both simulation steps (s).
  static constexpr float StepSeconds = 0.5f;
  static constexpr float ImpulseCoefficient = 0.1f;
};
