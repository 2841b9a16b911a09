// Entity state machines: a "CfgFSMs" class whose states, links, functions
// (names with any prefixes, script texts), parameters, thresholds and
// targets come from the input, loaded into a type through an entity type's
// "fsm" list and stepped 50 times in the slots of an entity (the functions
// create and delete machines of the slots as they run).
#include <cstdint>
#include <string>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "lib/Buildings/fsmEntity.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// Turns the input bytes into the text of two state machine classes and an entity class that lists
// them, parses that text as the global configuration, then runs the machines on one entity. One
// byte reader serves both stages: the text builders draw from it first, and the stepping loop goes
// on from where they stopped. The global type tables and configuration are cleared at the end, so
// the next input starts without this one's classes.
class MachineFuzzBytes : public FuzzBytes {
public:
  using FuzzBytes::FuzzBytes;
  // N is deduced from the table, so a table can grow without a change here.
  template <size_t N>
  const char *Pick(const char *const (&words)[N]) {
    return words[Byte() % N];
  }
};

// Machine writes at most S0 to S3, so "Nowhere" and the empty name match no state class, and "S3"
// exists only when four states are written.
const char *const StateNames[] = {"S0", "S1", "s2", "S3", "Nowhere", ""};
const char *const Prefixes[] = {"", "1-", " 1 - ", "0-", "--", "1", "\t1-\n", "9-"};
const char *const Functions[] = {"true",       "false",      "const",        "fsmFinished", "nothing",
                                 "createFSM",  "deleteFSM",  "CREATEfsm",    "unknown",     "",
                                 "script: 1",  "SCRIPT: _this", "script: \"text\"", "script: true", "script:"};
const char *const Numbers[] = {"0", "1", "2", "0.5", "2.5", "-1", "-0.5", "1e9", "-1e9", "3", "0.49", "7"};

std::string Number(MachineFuzzBytes &in) { return in.Pick(Numbers); }

// Zero to three numbers, with a comma before all but the first: bytes 2, 0, 4 give "0,2.5". A
// count of zero leaves an empty array in the config.
std::string NumberList(MachineFuzzBytes &in) {
  std::string list;
  const int count = in.Byte() % 4;
  for (int i = 0; i < count; ++i) list += (i ? "," : "") + Number(in);
  return list;
}

std::string Thresholds(MachineFuzzBytes &in) {
  std::string list;
  const int count = in.Byte() % 4;
  for (int i = 0; i < count; ++i) {
    if (i) list += ",";
    switch (in.Byte() % 4) {
    case 0: list += Number(in); break;
    case 1: list += "{" + Number(in) + "," + Number(in) + "}"; break;
    // Remainders 2 and 3 both land here, so triples come up as often as plain numbers and pairs
    // together.
    default: list += "{" + Number(in) + "," + Number(in) + "," + Number(in) + "}"; break;
    }
  }
  return list;
}

// Bytes 3 and 5 give "0-createFSM".
std::string Function(MachineFuzzBytes &in) {
  std::string text = in.Pick(Prefixes);
  text += in.Pick(Functions);
  return text;
}

std::string FsmActionText(MachineFuzzBytes &in, const char *name) {
  return std::string("class ") + name + " { function = \"" + Function(in) + "\"; parameters[] = {" +
         NumberList(in) + "}; thresholds[] = {" + Thresholds(in) + "}; };\n";
}

std::string Machine(MachineFuzzBytes &in, const char *name) {
  std::string text = std::string("class ") + name + " { initState = \"" + in.Pick(StateNames) +
                     "\"; finalStates[] = {\"" + in.Pick(StateNames) + "\"}; class States {\n";
  // Zero states is allowed, which leaves initState naming a state that does not exist.
  const int states = in.Byte() % 5;
  for (int s = 0; s < states; ++s) {
    text += "class S" + std::to_string(s) + " { name = \"n\"; " + FsmActionText(in, "Init") + "class Links {\n";
    const int links = in.Byte() % 4;
    for (int l = 0; l < links; ++l) {
      text += "class L" + std::to_string(l) + " { priority = " + Number(in) + "; to = \"" + in.Pick(StateNames) +
              "\"; class condition { function = \"" + Function(in) + "\"; parameters[] = {" + NumberList(in) +
              "}; threshold = " + Number(in) + "; }; " + FsmActionText(in, "action") + "};\n";
    }
    // Closes Links, then the state.
    text += "}; };\n";
  }
  return text + "}; };\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  MachineFuzzBytes in(data, size);
  // "Missing" has no class in CfgFSMs, so the list always holds one name that cannot be found.
  const std::string config = "class CfgFSMs {\n" + Machine(in, "First") + Machine(in, "Second") +
                             "};\nclass CfgNonAIVehicles { class Holder { simulation = \"mark\"; "
                             "fsm[] = {\"First\", \"Second\", \"Missing\"}; }; };\n";
  if (Pars().ParseText(config.c_str(), config.size(), "config.cpp") == LSOK) {
    VehicleTypes().Init();
    Ref<EntityType> type = VehicleTypes().New("Holder");
    if (type) {
      Ref<Entity> entity = new Entity(nullptr, type, CreateObjectId{});
      // "createFSM" may grow the slots to millions (slot numbers reach
      // 4194303): the first 64 slots and the last one are stepped.
      constexpr int SteppedSlots = 64;
      // The slot count is read again on each pass because a running machine can change it.
      for (int step = 0; step < 50; ++step)
        for (int slot = 0; slot < entity->GetFSMSlotCount(); ++slot) {
          // With 1000 slots, this steps 0 to 63 and then 999. With 65, slot 64 is already the last
          // and needs no jump.
          if (slot == SteppedSlots && entity->GetFSMSlotCount() > SteppedSlots + 1)
            slot = entity->GetFSMSlotCount() - 1;
          FSMEntity *machine = entity->GetFSMSlot(slot);
          if (!machine) continue;
          if (in.Byte() % 8 == 0) machine->Refresh(entity.GetRef());
          else (void)machine->Update(entity.GetRef());
        }
    }
  }
  // The entity and type references have gone out of scope by now, and these calls also run when
  // parsing failed.
  VehicleTypes().Clear();
  FSMEntityTypes().Clear();
  Pars().Clear();
  // The frame is a local object, so the global pointer must stop referring to it before the
  // return.
  GFrameFunctions = previousFrame;
  return 0;
}
