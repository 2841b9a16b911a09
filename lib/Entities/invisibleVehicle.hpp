#pragma once
// The invisible vehicle: a person without a body, so that AI and scripts
// have a unit at a place (simulation "invisible" in CfgVehicles). It has its
// own AI unit, does not simulate, cannot act or take a crew place, and its
// only drawing is a diagnostic marker.
#include "lib/Entities/entityAI.hpp"

namespace InvisibleVehicleSource {
// Source positions of the checks on what the vehicle cannot do.
constexpr const char *File = "Lib/invisibleVeh";
constexpr int CrewLine = 74;
constexpr const char *CrewMessage = "InvisibleVehicle cannot be used as a vehicle crew";
constexpr int ActionLine = 80;
constexpr const char *ActionMessage = "InvisibleVehicle cannot perform actions";
} // namespace InvisibleVehicleSource

class InvisibleVehicleType : public EntityAIType {
public:
  using EntityAIType::EntityAIType;
  bool IsAbstract() const override { return false; }
  bool IsPerson() const override { return true; }
  // The AI type's model data only when the type has a model; without one
  // nothing is built.
  void InitShape() override;
  size_t GetMemorySize() const override { return sizeof(*this); }
};

class InvisibleVehicle : public Person {
public:
  // The person part fully created, with a new AI unit of its own.
  explicit InvisibleVehicle(EntityAIType *type);
  size_t GetClassSize() const override { return sizeof(InvisibleVehicle); }

  bool HasNoShape() const override { return true; }
  // A yellow marker at the vehicle's position, scaled by 3, in the scene's
  // diagnostic list.
  void DrawDiags() override;
  // Nothing moves.
  void Simulate(float deltaT, SimulationImportance precision) override {}
  float CommanderValue() const override { return 0.0f; }
  bool CommanderTest() const override { return true; }
  // It takes no crew place and performs no action: a get-in activity or a
  // user action's activity is reported as a failed check, and the action
  // gets no context.
  void StartGetInActivity(EntityAI *vehicle, int position, Turret *turret, int cargoIndex) override;
  ActionContextBase *StartUIActionActivity(const UIAction &action) override;
};

// The marker's colour.
constexpr PackedColor InvisibleMarkerColor(0xFFFFFF00);
