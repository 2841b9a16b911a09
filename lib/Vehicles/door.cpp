// The door type and the door entity, with their rows in the vehicle type
// factory and the entity creator.
#include "lib/Vehicles/door.hpp"

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/World/glob.hpp"

// Kind tests compare the address of this object, not its text, so a second token with the same
// name would not match.
const ObjectClassToken DoorClassToken{"Door"};

namespace {

// The lambda runs during static initialisation for its side effect only; the flag just gives it
// something to initialise. The two inner lambdas run later, when a type or an entity is asked for.
[[maybe_unused]] const bool DoorRegistered = [] {
  RegisterTypeConstructor(TypeClassSlot::Door, [](const ParamEntryPtr &cls) -> EntityType * { return new DoorType(cls); });
  RegisterEntityCreator(EntityCreatorSlot::Door, [](EntityType *type, bool fullCreate) -> Ref<Object> {
    // A type of another class casts to null and yields an empty reference, so the constructor
    // below gets a real DoorType.
    auto *door = dynamic_cast<DoorType *>(type);
    return door ? Ref<Object>(new Door(door, nullptr, fullCreate)) : Ref<Object>();
  });
  return true;
}();

// The unit state of a unit that stops for others to get in.
constexpr int DoorUnitStopping = 7;

} // namespace

void DoorType::Load(const ParamEntryPtr &cls, const char *shapeName) {
  TransportType::Load(cls, shapeName);
  // Set after the base has read its keys, so that the value read there cannot win.
  _animated = 2;
}

Door::Door(DoorType *type, Person *driver, bool fullCreate) : Transport(type, driver, fullCreate) {
  SetSimulationSteps(StepSeconds, StepSeconds);
  RandomizeSimulationTime();
  SetStopped(true);
}

bool Door::IsKindOf(const ObjectClassToken &token) const { return &token == &DoorClassToken || Transport::IsKindOf(token); }

LSError Door::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Transport::Serialize(ar), "base::Serialize(ar)");
  return LSOK;
}

void Door::Simulate(float deltaT, SimulationImportance precision) {
  PROFILE_SCOPE(simDr, "sim");
  // Both flags are cleared before the base step, which therefore runs on a door that is neither
  // dead nor overturned.
  SetDead(false);
  SetUpsideDown(false);
  Transport::Simulate(deltaT, precision);
  // Cleared after the base step, so the engine is off whatever that step did with it.
  _engineOff = true;
  if (!IsStopped() && !IsStandingStill(uint32_t(Glob().time))) CheckFreeze();
  SimulateFlag(deltaT, precision);
}

void Door::AIDriver(float deltaT) {
  Person *driver = GetDriver();
  AIBrain *unit = driver ? driver->GetBrain() : nullptr;
  // Without a driver, a brain or the stopping state, the get-in wait is not renewed.
  if (!unit || unit->GetState() != DoorUnitStopping) return;
  UpdateGetInTimeout();
  unit->UpdateMoveState();
}

int32_t Door::GetNMType(int32_t messageClass) const {
  switch (messageClass) {
  case -1: return 65;
  case 0: return 236;
  case 1: return 237;
  case 2: return 121;
  default: return Transport::GetNMType(messageClass);
  }
}
