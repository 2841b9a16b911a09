// Triggers over input of any shape: creation messages 68 and update
// messages 69 with every item from the input (any kinds, types, area
// extents, timeouts that are huge or not numbers, synchronisation ids of
// any size, texts, arrays and nested effects) received through the creation
// from a message and TransferMsg; and trigger archives with any keys and
// values loaded in both passes. Every trigger is then stepped ten times in
// a world with units, centres, target records and a group.
#include <cstdint>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Buildings/fsmEntity.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

class DetectorFuzzBytes : public FuzzBytes {
public:
  using FuzzBytes::FuzzBytes;
  // Messages, archives and unit positions all draw their floats from here, so a change to the 0.5f
  // shifts all three at once.
  float Float() { return SmallOrAnyFloat(0.5f); }
};

// Script texts: a few that run, and short texts without braces (so no loop
// can be written) from the input.
const char *const DetectorFuzzScripts[] = {"this", "true", "false", "count thisList > 0", "x = thisTrigger",
                                           "y = thisList", "1", "", "this && (count thisList < 3)", "["};
const char *const DetectorFuzzNames[] = {"", "$NONE$", "$stop$", "hello", "@data\\x.wss", "@..\\x", "rain",
                                         "NULL", "picture", "BLACK IN", "WEST D"};

// The list must not be empty, since the index is the pick modulo count. Picks below 200 take a
// listed text: with the ten scripts, pick 53 gives index 3, "count thisList > 0". Picks from 200
// to 255 spell out up to 11 characters from the input.
RString DetectorFuzzText(DetectorFuzzBytes &in, const char *const *list, size_t count) {
  const uint8_t pick = in.Byte();
  if (pick < 200) return RString(list[pick % count]);
  std::string text;
  const int n = in.Byte() % 12;
  for (int i = 0; i < n; ++i) {
    // 32 plus 0 to 89 stays within printable ASCII, from the space to 'y', so no zero byte can cut
    // the text short when c_str() is read below.
    char c = char(32 + in.Byte() % 90);
    if (c == '{' || c == '}') c = ' ';
    text += c;
  }
  return RString(text.c_str());
}

// The first byte picks the range and the next one the value: bytes 5 and 13 give 5 % 4 = 1 and 250
// + 3 = 253. The second range runs from 250 to 259 and so crosses 255, the largest value of a
// byte.
int32_t DetectorFuzzInt(DetectorFuzzBytes &in) {
  switch (in.Byte() % 4) {
  case 0: return int32_t(in.Byte() % 20);
  case 1: return int32_t(250 + in.Byte() % 10);
  case 2: return int32_t(int(in.Byte()) - 128);
  default: return in.Int();
  }
}

// T is deduced from the argument, so callers convert first, as in bool(in.Byte() & 1), to pass the
// type that the item has. The result is ignored so that one refused item does not stop the filling
// of the rest.
template <class T>
void DetectorFuzzSet(NetworkMessageContext &send, const RString &name, T value) {
  (void)send.Transfer(name.Data(), value);
}

// Every item of the message's format from the input; the effects as a
// nested message with its own items, or none.
void DetectorFuzzFill(DetectorFuzzBytes &in, NetworkMessageContext &send, int depth = 0) {
  // The format drives the loop, and the input is consumed in the order of its items. Reordering
  // the format therefore changes what a stored input means.
  const NetworkMessageFormat &format = *send.GetFormat();
  for (int i = 0; i < format.Size(); ++i) {
    const NetworkFormatItem &item = format[i];
    const RString &name = item.name;
    // This item is matched by name ahead of the switch, because the general string case would give
    // it a text that names no configured class. Both names must match the config text in the entry
    // function; "Spinner" is there with another simulation, so creation also meets a class that is
    // not a detector.
    if (name == RString("type")) {
      DetectorFuzzSet(send, name, RString(in.Byte() % 8 ? "EmptyDetector" : "Spinner"));
      continue;
    }
    switch (item.type) {
    case NDTBool: DetectorFuzzSet(send, name, bool(in.Byte() & 1)); break;
    case NDTInteger: DetectorFuzzSet(send, name, DetectorFuzzInt(in)); break;
    case NDTFloat: DetectorFuzzSet(send, name, in.Float()); break;
    case NDTString:
      // These four items get script texts, the other strings get names. A new item that holds a
      // script has to be added here to receive expressions.
      if (name == RString("expCond") || name == RString("expActiv") || name == RString("expDesactiv") ||
          name == RString("condition"))
        DetectorFuzzSet(send, name, DetectorFuzzText(in, DetectorFuzzScripts, std::size(DetectorFuzzScripts)));
      else
        DetectorFuzzSet(send, name, DetectorFuzzText(in, DetectorFuzzNames, std::size(DetectorFuzzNames)));
      break;
    case NDTIntArray: {
      AutoArray<int> values;
      const int n = in.Byte() % 8;
      for (int k = 0; k < n; ++k) values.Add(DetectorFuzzInt(in));
      DetectorFuzzSet(send, name, values);
      break;
    }
    case NDTFloatArray: {
      AutoArray<float> values;
      const int n = in.Byte() % 8;
      for (int k = 0; k < n; ++k) values.Add(in.Float());
      DetectorFuzzSet(send, name, values);
      break;
    }
    case NDTVector: DetectorFuzzSet(send, name, Vector3P(in.Float(), in.Float(), in.Float())); break;
    case NDTMatrix: break;
    case NDTRef: DetectorFuzzSet(send, name, NetworkId{in.Int(), in.Int()}); break;
    case NDTObject: {
      // Objects are nested one level deep only: at depth 1 the item stays unset, which ends the
      // recursion, and no byte is consumed for it. At depth 0 one byte value in four leaves it out
      // as well.
      if (depth > 0 || in.Byte() % 4 == 0) break;
      // The nested message is built and filled by the format of this type, while the type number
      // sent with it is replaced by a raw byte for one selector value in eight. The number can
      // then disagree with the contents.
      const int32_t type = in.Byte() % 8 ? NMTEffects : NMTCreateVehicle;
      NetworkNestedMessage nested;
      nested.type = in.Byte() % 8 ? type : int32_t(in.Byte());
      nested.message = CreateNetworkMessage(type);
      if (nested.message) {
        // The inner context works on a message that nested keeps, so the items have to be written
        // before nested is handed to the outer context below.
        NetworkMessageContext inner(nested.message.get(), GetNetworkMessageFormat(type), NMCCreate, true);
        DetectorFuzzFill(in, inner, depth + 1);
      }
      DetectorFuzzSet(send, name, nested);
      break;
    }
    case NDTStringArray:
    case NDTObjectArray:
    case NDTObjectOrNull:
    case NDTRefArray:
    case NDTBoolArray: break;
    // The item kinds the messages here do not carry are left at their defaults.
    default: break;
    }
  }
}

// Each key is written as a plain "key=value;" entry except "synchronizations", which the archive
// builder recognises by its spelling and writes as an array.
const char *const DetectorFuzzKeys[] = {
    "a",         "b",          "sinAngle",      "cosAngle",       "rectangular",    "activationBy",
    "activationType", "repeating", "timeoutMin", "timeoutMid",    "timeoutMax",     "interruptable",
    "action",    "assignedStatic", "assignedVehicle", "text",     "expCond",        "expActiv",
    "expDesactiv", "synchronizations", "countdown", "active",     "activeCountdown"};

// The result can stand directly to the right of an equals sign, as texts bring their own quotes. A
// selector byte of 27 gives case 7, the quoted GROUP; remainders 8 and 9 both give a plain 0.
std::string DetectorFuzzValue(DetectorFuzzBytes &in) {
  switch (in.Byte() % 10) {
  case 0: return std::to_string(DetectorFuzzInt(in));
  // std::to_string writes fixed notation with six decimals, so 0.0000001 becomes 0.000000.
  // Exponent notation comes from the two 1e30 cases instead.
  case 1: return std::to_string(in.Float());
  // A text spelled from the input may hold a quote character (code 34), which can end the value
  // early and leave the remainder to be read as archive text.
  case 2: return "\"" + std::string(DetectorFuzzText(in, DetectorFuzzNames, std::size(DetectorFuzzNames)).Data()) + "\"";
  case 3: return "\"" + std::string(DetectorFuzzText(in, DetectorFuzzScripts, std::size(DetectorFuzzScripts)).Data()) + "\"";
  case 4: return "1e30";
  case 5: return "-1e30";
  case 6: return "\"EAST SEIZED\"";
  case 7: return "\"GROUP\"";
  default: return "0";
  }
}

// A trigger's archive with some of its keys, any values, and maybe the
// classes of the effects, the group and the variables.
std::string DetectorFuzzArchive(DetectorFuzzBytes &in) {
  // This head is the same for each archive, so the variation begins with the trigger's own keys.
  std::string text = "version=1;\nclass Transform { pos[]={100,0,100}; dir[]={0,0,1}; up[]={0,1,0}; "
                     "aside[]={1,0,0}; };\noid=0;\ntype=\"\";\nshape=\"\";\n";
  for (const char *key : DetectorFuzzKeys) {
    // One byte value in eight drops the key, so loading also meets missing entries.
    if (in.Byte() % 8 == 0) continue;
    if (std::string(key) == "synchronizations") {
      text += "synchronizations[]={";
      const int n = in.Byte() % 5;
      // The comma goes before each element but the first: values 3 and 255 give
      // "synchronizations[]={3,255};", and a count of 0 gives an empty array.
      for (int k = 0; k < n; ++k) text += (k ? "," : "") + std::to_string(DetectorFuzzInt(in));
      text += "};\n";
      continue;
    }
    text += std::string(key) + "=" + DetectorFuzzValue(in) + ";\n";
  }
  if (in.Byte() % 4) {
    text += "class Effects { sound=" + DetectorFuzzValue(in) + "; titleType=" + DetectorFuzzValue(in) +
            "; titleEffect=" + DetectorFuzzValue(in) + "; condition=" + DetectorFuzzValue(in) + "; };\n";
  }
  if (in.Byte() % 2) text += "class assignedGroup { side=" + DetectorFuzzValue(in) + "; id=" + DetectorFuzzValue(in) + "; };\n";
  // The count is 0 to 2 but no elements are written after it, so a loader that trusts "items"
  // looks for entries that are absent.
  if (in.Byte() % 2) text += "class Variables { items=" + std::to_string(in.Byte() % 3) + "; };\n";
  return text;
}

} // namespace

// An AI type with a threat, so that the "SEIZED" activations weigh sides (a
// type's own threat stays zero until its weapons are valued).
class DetectorFuzzThreatType : public EntityAITypePlain {
public:
  DetectorFuzzThreatType() : EntityAITypePlain(ParamEntryPtr()) {}
  Vector3P GetThreat(float distance2, float weight) const override { return Vector3P(1, 2, 3); }
};

// The run sets up config and globals, builds a world of three centres and six units, lets the
// input make or change triggers, steps them and tears everything down. The fuzzer calls this many
// times in one process, so state left behind would make a result depend on earlier inputs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  // Set on the first call and left in place for the later ones; the teardown does not reset it.
  if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  const char config[] = "class CfgNonAIVehicles { class EmptyDetector { scope = 2; simulation = \"detector\"; };"
                        " class Spinner { scope = 2; simulation = \"animator\"; }; };";
  // The length leaves out the terminating zero of the array. The vehicle types have to be set up
  // before a message or CreateNonAIVehicle names one of the two classes.
  if (Pars().ParseText(config, sizeof config - 1, "config.cpp") == LSOK) VehicleTypes().Init();
  Glob().time = 0;
  {
    // The enclosing block ends the life of the world, centres, units and brains before the type
    // tables, config and shapes are cleared further down.
    World world;
    GWorld = &world;
    Ref<EntityAIType> type = new DetectorFuzzThreatType;
    Ref<AICenter> centers[3] = {new AICenter(0), new AICenter(1), new AICenter(2)};
    for (int side = 0; side < 3; ++side) world.SetCenter(side, centers[side]);
    centers[0]->SetFriendship(1, 0);
    Ref<AIGroup> group = new AIGroup;
    centers[1]->AddGroup(group, 1);
    std::vector<Ref<AIBrain>> brains;
    DetectorFuzzBytes in(data, size);
    // The three remainders spread the units differently. Unit 4, for example, has side 0, is a
    // target of centre 1 and stays out of the group, while units 1, 3 and 5 join it. Unit 3 has
    // side 3, for which no centre was set.
    for (int i = 0; i < 6; ++i) {
      Ref<EntityAI> unit = new EntityAI(nullptr, type, CreateObjectId{});
      unit->SetSide(i % 4);
      unit->SetPosition(Vector3P(in.Float() * 10, 0, in.Float() * 10));
      world.Vehicles().Add(unit);
      world.VehiclesMap().Add(SoftLink<Object>(unit));
      AITargetInfo info;
      info.idExact = SoftLink<Object>(unit);
      info.side = i % 4;
      info.type = type;
      info.position = unit->GetPosition();
      centers[i % 3]->Targets().Add(info);
      Ref<AIBrain> brain = new AIBrain;
      brain->SetPerson(unit);
      // Brains of even units join no group, so this vector holds a reference to them for the whole
      // run.
      brains.push_back(brain);
      if (i % 2) group->AddUnit(brain);
    }
    // Index 1 is the first odd unit, so the leader is already a member of the group.
    group->SetLeader(brains[1]);

    RefArray<Entity> triggers;
    // Each round reads at least the selector byte, so the loop ends with the input even if no
    // trigger gets made. Updates do not count towards the limit of six.
    while (in.More() && triggers.Size() < 6) {
      switch (in.Byte() % 3) {
      case 0: {
        std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTCreateDetector);
        const NetworkMessageFormat *format = GetNetworkMessageFormat(NMTCreateDetector);
        // The last argument tells the direction: true writes items into the message, false reads
        // them back. Both contexts use the same message, which lives until the end of the case.
        NetworkMessageContext send(message.get(), format, NMCCreate, true);
        DetectorFuzzFill(in, send);
        NetworkMessageContext receive(message.get(), format, NMCCreate, false);
        if (Ref<Entity> made = Detector::CreateObject(receive)) triggers.Add(made.GetRef());
        break;
      }
      case 1: {
        // With no trigger yet there is nothing to update, and the modulo below would divide by
        // zero.
        if (triggers.Size() == 0) break;
        Entity *target = triggers[in.Byte() % triggers.Size()];
        std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTUpdateDetector);
        const NetworkMessageFormat *format = GetNetworkMessageFormat(NMTUpdateDetector);
        NetworkMessageContext send(message.get(), format, NMCUpdateGeneric, true);
        DetectorFuzzFill(in, send);
        NetworkMessageContext receive(message.get(), format, NMCUpdateGeneric, false);
        (void)target->TransferMsg(receive);
        break;
      }
      default: {
        const std::string text = DetectorFuzzArchive(in);
        Ref<Entity> made = CreateNonAIVehicle("EmptyDetector");
        if (!made) break;
        QIStrStream stream(text.data(), static_cast<uint32_t>(text.size()));
        ParamArchiveLoad ar(stream);
        // The second pass runs only if the archive parsed and the first pass succeeded. The
        // trigger is kept either way, so one that stopped halfway through loading is stepped too.
        if (ar.IsLoaded() && made->Serialize(ar) == LSOK) {
          ar.SetPass(2);
          (void)made->Serialize(ar);
        }
        triggers.Add(made.GetRef());
        break;
      }
      }
    }
    for (int step = 0; step < 10; ++step) {
      // The clock moves by 500 for each step of 0.5f, so ten steps add 5000 to the time and
      // simulate 5 in total. Change both numbers together.
      Glob().time += 500;
      for (int i = 0; i < triggers.Size(); ++i) triggers[i]->Simulate(0.5f, 0);
    }
    // Removal and the clearing of the lists come while GWorld still points at the world, so code
    // that runs on release can reach it.
    for (int i = 0; i < triggers.Size(); ++i) triggers[i]->Remove();
    triggers.Clear();
    world.Vehicles().Clear();
    world.Animals().Clear();
    world.SlowVehicles().Clear();
    world.VerySlowVehicles().Clear();
    world.FastVehicles().Clear();
    world.Entities().Clear();
    world.Cloudlets().Clear();
    // Scripts such as "x = thisTrigger" can leave variables that refer to a trigger, so they are
    // dropped before the world goes.
    world.GetMissionNamespace()->Clear();
    GWorld = nullptr;
  }
  GetDefaultNamespace()->Clear();
  VehicleTypes().Clear();
  FSMEntityTypes().Clear();
  Pars().Clear();
  GShapes().ClearCache();
  Glob().time = 0;
  // The frame is a local object, so the global pointer must be put back before the return.
  GFrameFunctions = previousFrame;
  return 0;
}
