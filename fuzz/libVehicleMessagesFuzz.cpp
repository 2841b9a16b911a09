// Pairs of ground vehicle and airplane messages as peers may send them: the
// updates 97 and 103 and the position update 104, mixed with messages of
// the other classes of their chains (94, 92, 67) and of no chain (167),
// with members of any value (extreme integers, infinities, NaN), arrays of
// any length and nested messages present on either side; both errors
// measured with any elapsed time, both ways, then the messages destroyed.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/fuzzBytes.hpp"
#include "lib/Vehicles/vehicleMessages.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// Favours 0 to 3, so that both messages often hold equal values. Picks from 160 to 199 give the
// extremes, odd the minimum and even the maximum: 161 yields INT32_MIN.
int32_t VehicleMessagesFuzzInt(FuzzBytes &in) {
  const uint8_t pick = in.Byte();
  if (pick < 160) return int32_t(pick % 4);
  if (pick < 200) return pick & 1 ? INT32_MIN : INT32_MAX;
  return in.Int();
}

float VehicleMessagesFuzzFloat(FuzzBytes &in) { return in.SmallOrAnyFloat(0.25f); }

// x and y are read in a statement of their own because the evaluation order of call arguments is
// unspecified; otherwise one input could give different vectors.
Vector3P VehicleMessagesFuzzVector(FuzzBytes &in) {
  const float x = VehicleMessagesFuzzFloat(in), y = VehicleMessagesFuzzFloat(in);
  return Vector3P(x, y, VehicleMessagesFuzzFloat(in));
}

// Few distinct ids, so the two sides often agree: bytes 10 and 6 give {1, 2}.
NetworkId VehicleMessagesFuzzId(FuzzBytes &in) {
  if (in.Byte() < 200) return NetworkId{1, int32_t(in.Byte() % 4)};
  const int32_t creator = in.Int();
  return NetworkId{creator, in.Int()};
}

// Separate tests rather than an else chain: a message derived from several of these classes is
// filled by every branch that matches. The order of reads decides what each input byte means, so
// moving a branch changes what existing inputs test.
void VehicleMessagesFuzzFill(FuzzBytes &in, NetworkMessage &message) {
  if (auto *v = dynamic_cast<NetworkMessageUpdateVehicle *>(&message)) {
    v->targetSide = VehicleMessagesFuzzInt(in);
    // Each side draws its own length from 0 to 5, so the arrays compared may differ in size.
    for (int i = in.Byte() % 6; i > 0; --i) v->animations.Add(VehicleMessagesFuzzFloat(in));
  }
  if (auto *ai = dynamic_cast<NetworkMessageUpdateVehicleAI *>(&message)) {
    ai->pilotLight = in.Byte() & 1;
    if (in.Byte() & 1) ai->supply.message = std::make_shared<NetworkMessage>();
  }
  if (auto *full = dynamic_cast<NetworkMessageUpdateVehicleAIFull *>(&message)) {
    full->fireTarget = VehicleMessagesFuzzId(in);
    // Drawn separately for each message, so the nested weapons may be present on one side only.
    if (in.Byte() % 4 == 0) full->weapons.message = CreateNetworkMessage(NMTUpdateEntityAIWeapons);
  }
  if (auto *t = dynamic_cast<NetworkMessageUpdateTransport *>(&message)) {
    t->driver = VehicleMessagesFuzzId(in);
    for (int i = in.Byte() % 6; i > 0; --i) t->manCargo.Add(VehicleMessagesFuzzId(in));
    for (int i = in.Byte() % 6; i > 0; --i) t->cargoLocked.Add(in.Byte() & 1);
    t->lock = VehicleMessagesFuzzInt(in);
    t->driverHiddenWanted = VehicleMessagesFuzzFloat(in);
    t->fuel = VehicleMessagesFuzzFloat(in);
    t->respawnDelay = VehicleMessagesFuzzFloat(in);
    t->respawnCount = VehicleMessagesFuzzInt(in);
  }
  if (auto *c = dynamic_cast<NetworkMessageUpdateTankOrCar *>(&message)) c->pilotBrake = in.Byte() & 1;
  if (auto *a = dynamic_cast<NetworkMessageUpdateAirplane *>(&message)) {
    a->pilotFlaps = VehicleMessagesFuzzInt(in);
    a->gearDamage = in.Byte() & 1;
    a->pilotGear = in.Byte() & 1;
    a->vtolMode = in.Byte() & 1;
    a->planeState = VehicleMessagesFuzzInt(in);
    a->stopMode = VehicleMessagesFuzzInt(in);
    a->stopResult = VehicleMessagesFuzzInt(in);
    a->stopPosition = VehicleMessagesFuzzVector(in);
  }
  if (auto *p = dynamic_cast<NetworkMessageUpdatePositionVehicle *>(&message)) {
    p->position = VehicleMessagesFuzzVector(in);
    p->speed = VehicleMessagesFuzzVector(in);
    p->angVelocity = VehicleMessagesFuzzVector(in);
    p->prec = VehicleMessagesFuzzInt(in);
  }
  if (auto *pa = dynamic_cast<NetworkMessageUpdatePositionAirplane *>(&message)) {
    // Pointers let one loop fill the seven controls in the order listed.
    float *controls[] = {&pa->thrustWanted,  &pa->thrustVectorWanted, &pa->elevatorWanted, &pa->rudderWanted,
                         &pa->aileronWanted, &pa->pilotBrake,         &pa->pilotSpeed};
    for (float *control : controls) *control = VehicleMessagesFuzzFloat(in);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  // The draws below take a byte modulo 7, so that divisor must change together with this table.
  static constexpr int32_t Types[] = {NMTUpdateTankOrCar, NMTUpdateAirplane,      NMTUpdatePositionAirplane,
                                      NMTUpdateTransport, NMTUpdateVehicleAIFull, NMTUpdatePositionVehicle,
                                      NMTUpdateEntityAIWeapons};
  FuzzBytes in(data, size);
  for (int round = 0; round < 8 && in.More(); ++round) {
    std::unique_ptr<NetworkMessage> a = CreateNetworkMessage(Types[in.Byte() % 7]);
    // Mostly a pair of one class, sometimes of two.
    std::unique_ptr<NetworkMessage> b = CreateNetworkMessage(Types[in.Byte() % 7]);
    // Every type in the table has to be creatable; a null here is a failure, not a round to skip.
    if (!a || !b) std::abort();
    VehicleMessagesFuzzFill(in, *a);
    VehicleMessagesFuzzFill(in, *b);
    // An odd byte takes any float, NaN and negatives included; otherwise the time lies between 0
    // and 2.55, a byte of 150 giving 1.5.
    const float dt = in.Byte() & 1 ? in.AnyFloat() : float(in.Byte()) * 0.01f;
    // Both directions are measured because the messages may be of different classes, and either
    // must cope with the other. The volatile sink keeps the results in use.
    volatile float sink = a->CalculateError(*b) + b->CalculateError(*a);
    sink = sink + a->CalculateErrorDt(*b, dt) + b->CalculateErrorDt(*a, dt);
    (void)sink;
    // The reported size must at least cover the base class, and the type must read -1 whatever
    // number the message was created from.
    if (a->GetSize() < sizeof(NetworkMessage) || a->GetNMType() != -1) std::abort();
  }
  // Both messages of a round are destroyed at the end of that round, so the quiet frame is still
  // installed while their destructors run.
  GFrameFunctions = previousFrame;
  return 0;
}
