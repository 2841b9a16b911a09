// The update of a person (93) as a peer may send it: the message an owner
// sends, then its plain items (the player id among them) set from the
// input, received by persons without a brain, with a brain outside any
// group, and with a brain in a group of subgroups holding commands with
// and without network ids; then both errors and a send.
#include <cstdint>
#include <memory>

#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

class PersonMessagesFuzzType : public EntityAIType {
public:
  // Built from an empty config entry, so these two fields are set by hand instead of read from a
  // class.
  PersonMessagesFuzzType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

// Every plain item of the message from the input.
void PersonMessagesFuzzFill(FuzzBytes &in, NetworkMessageContext &send) {
  const NetworkMessageFormat &format = *send.GetFormat();
  for (int i = 0; i < format.Size(); ++i) {
    const NetworkFormatItem &item = format[i];
    // Each item costs one input byte even when it is skipped. An even byte leaves the value the
    // owner wrote, so a message can mix sound and fuzzed items.
    if (!(in.Byte() & 1)) continue;
    const char *name = item.name.Data();
    switch (item.type) {
    case NDTBool: {
      bool v = in.Byte() & 1;
      (void)send.Transfer(name, v);
      break;
    }
    case NDTInteger: {
      // A lead byte below 128 gives a small number from -2 to 9 (a next byte of 14 gives 14 % 12 -
      // 2 = 0); any other takes a whole integer from the input.
      int32_t v = in.Byte() < 128 ? int32_t(in.Byte() % 12) - 2 : in.Int();
      (void)send.Transfer(name, v);
      break;
    }
    case NDTFloat: {
      float v = in.SmallOrAnyFloat(0.125f);
      (void)send.Transfer(name, v);
      break;
    }
    case NDTRef: {
      NetworkId v{in.Int(), in.Int()};
      (void)send.Transfer(name, v);
      break;
    }
    case NDTFloatArray: {
      AutoArray<float> v;
      for (int n = in.Byte() % 6; n > 0; --n) v.Add(in.SmallOrAnyFloat(0.125f));
      (void)send.Transfer(name, v);
      break;
    }
    default: break;
    }
  }
}

void PersonMessagesFuzzRun(FuzzBytes &in) {
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    // Static, so one type is made on the first run and shared by the later ones, while the world
    // and persons are new each time.
    static Ref<PersonMessagesFuzzType> type = new PersonMessagesFuzzType();
    Ref<Person> owner = new Person(nullptr, type, CreateObjectId{});
    // Index 0 stays without a brain, 1 gets one outside any group, and 2 supplies the unit that
    // joins the group below.
    Ref<Person> persons[3] = {new Person(nullptr, type, CreateObjectId{}),
                              new Person(nullptr, type, CreateObjectId{}),
                              new Person(nullptr, type, CreateObjectId{})};
    persons[1]->CreateUnit();
    Ref<AIUnit> grouped = persons[2]->CreateUnit();
    Ref<AIGroup> group = new AIGroup();
    Ref<AISubgroup> subgroups[2] = {new AISubgroup, new AISubgroup};
    // Adds none, only subgroups[0], or subgroups[1] and then subgroups[0].
    for (int i = in.Byte() % 3; i > 0; --i) group->AddSubgroup(subgroups[i - 1]);
    // Odd i sends Move to subgroups[1], even i sends Wait to subgroups[0]; a count of 3 gives
    // Move, Wait, Move. The receiving subgroup need not have been added to the group.
    for (int i = in.Byte() % 4; i > 0; --i) {
      Command command;
      command._message = i % 2 ? Command::Move : Command::Wait;
      subgroups[i % 2]->ReceiveCommand(command);
      if ((in.Byte() & 1) && subgroups[i % 2]->GetCommand())
        subgroups[i % 2]->GetCommand()->SetNetworkId(NetworkId{in.Int(), in.Int()});
    }
    group->AddUnit(grouped);
    if (in.Byte() & 1) world.SetRealPlayer(owner);

    const NetworkMessageFormat *format = GetNetworkMessageFormat(NMTUpdateVehicleBrain);
    // Persons are not reset between rounds, so a later message can reach one already changed by an
    // earlier message or marked as remote.
    for (int round = 0; round < 4 && in.More(); ++round) {
      std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTUpdateVehicleBrain);
      NetworkMessageContext send(message.get(), format, NMCUpdateGeneric, true);
      (void)owner->TransferMsg(send);
      // Runs after the owner's transfer into the same message; in the other order the owner's
      // values would overwrite the fuzzed ones.
      PersonMessagesFuzzFill(in, send);
      Person &to = *persons[in.Byte() % 3];
      if (in.Byte() % 4 == 0) to.SetRemotePlayer(1);
      NetworkMessageContext receive(message.get(), format, NMCUpdateGeneric, false);
      (void)to.TransferMsg(receive);
      (void)to.CalculateError(receive);
      (void)message->CalculateError(*message);
      // The reply gets a message of its own, so the received one is not written over.
      std::unique_ptr<NetworkMessage> back = CreateNetworkMessage(NMTUpdateVehicleBrain);
      NetworkMessageContext again(back.get(), format, NMCUpdateGeneric, true);
      (void)to.TransferMsg(again);
      (void)to.GetPersonName();
    }
    world.SetRealPlayer(nullptr);
    group->RemoveUnit(grouped);
    owner->CleanUp();
    for (Ref<Person> &person : persons) person->CleanUp();
  }
  // Restored after the inner block ends, so the references held there are released while GWorld
  // still points at this world.
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  Glob().time = 200000;
  FuzzBytes in(data, size);
  PersonMessagesFuzzRun(in);
  GFrameFunctions = previousFrame;
  return 0;
}
