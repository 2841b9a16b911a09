// Network messages of objects and entities as a peer may send them: a
// message of one of the object and entity types with every item set from
// the input (list kinds, type and model names, ids, arrays of any length,
// floats that are not finite), received by the creation from a message and
// by the transfers and errors of entities with 0 to 8 hit points and
// phases and of a plain object, in its own class or another.
#include <cstdint>
#include <memory>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

class MessageFuzzBytes : public FuzzBytes {
public:
  using FuzzBytes::FuzzBytes;
  float Float() { return SmallOrAnyFloat(0.0625f); }
  Vector3P Vector() { return Vector3P(Float(), Float(), Float()); }
};

const char *const FuzzNames[] = {"Spinner", "Box",     "",          "truck1", "..\\x.p3d", "data\\..\\x",
                                 "/x.p3d",  "c:\\x",  "\\data\\x", "Nowhere", "data\\box"};

RString FuzzName(MessageFuzzBytes &in) {
  const uint8_t pick = in.Byte();
  if (pick < 200) return RString(FuzzNames[pick % std::size(FuzzNames)]);
  std::string text;
  const int n = in.Byte() % 12;
  for (int i = 0; i < n; ++i) text += char(in.Byte() | 1);
  return RString(text.c_str());
}

template <class T>
void FuzzSet(NetworkMessageContext &send, const RString &name, T value) {
  (void)send.Transfer(name.Data(), value);
}

// Every item of the message's format from the input.
void FuzzFill(MessageFuzzBytes &in, NetworkMessageContext &send) {
  const NetworkMessageFormat &format = *send.GetFormat();
  for (int i = 0; i < format.Size(); ++i) {
    const NetworkFormatItem &item = format[i];
    switch (item.type) {
    case NDTBool: FuzzSet(send, item.name, bool(in.Byte() & 1)); break;
    case NDTInteger: FuzzSet(send, item.name, in.Byte() % 2 ? int32_t(int(in.Byte()) - 8) : in.Int()); break;
    case NDTFloat: FuzzSet(send, item.name, in.Float()); break;
    case NDTString: FuzzSet(send, item.name, FuzzName(in)); break;
    case NDTIntArray: {
      AutoArray<int> values;
      const int n = in.Byte() % 16;
      for (int k = 0; k < n; ++k) values.Add(in.Int());
      FuzzSet(send, item.name, values);
      break;
    }
    case NDTFloatArray: {
      AutoArray<float> values;
      const int n = in.Byte() % 16;
      for (int k = 0; k < n; ++k) values.Add(in.Float());
      FuzzSet(send, item.name, values);
      break;
    }
    case NDTVector: FuzzSet(send, item.name, in.Vector()); break;
    case NDTMatrix: {
      Matrix3P m = M3Identity;
      if (in.Byte() % 2) m = Matrix3P(in.Vector(), in.Vector(), in.Vector());
      FuzzSet(send, item.name, m);
      break;
    }
    case NDTObject:
    case NDTStringArray:
    case NDTObjectArray:
    case NDTObjectOrNull:
    case NDTRefArray:
    case NDTBoolArray: break;
    case NDTRef: FuzzSet(send, item.name, NetworkId{in.Int(), in.Int()}); break;
    // The item kinds the messages here do not carry are left at their defaults.
    default: break;
    }
  }
}

// A type with the phases and hit points the input asks for.
class FuzzEntityType : public EntityType {
public:
  FuzzEntityType(int phases, int hits) {
    _shapeRef = 1;
    _scope = 1;
    _nUserSources = phases;
    for (int i = 0; i < hits; ++i) {
      HitPoint point;
      point.name = RString("part");
      _hitPoints.Add(point);
    }
  }
  bool IsAbstract() const override { return false; }
};

Ref<Object> FuzzCreateThing(EntityType *type, bool) {
  auto *aiType = dynamic_cast<EntityAIType *>(type);
  if (!aiType) return nullptr;
  return Ref<Object>(new EntityAI(nullptr, aiType, CreateObjectId{}));
}

const int32_t FuzzTypes[] = {NMTCreateObject,          NMTUpdateObject,       NMTCreateVehicle, NMTUpdateVehicle,
                             NMTUpdatePositionVehicle, NMTUpdateDamageObject, NMTUpdateDamageVehicle};

NetworkMessageClass FuzzClassOf(int32_t type) {
  switch (type) {
  case NMTCreateObject:
  case NMTCreateVehicle: return NMCCreate;
  case NMTUpdatePositionVehicle: return NMCUpdatePosition;
  case NMTUpdateDamageObject:
  case NMTUpdateDamageVehicle: return NMCUpdateDamage;
  default: return NMCUpdateGeneric;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  const char config[] = "class CfgVehicles { class Box { scope = 2; simulation = \"thing\"; }; };"
                        "class CfgNonAIVehicles { class Spinner { simulation = \"animator\"; }; };";
  if (Pars().ParseText(config, sizeof config - 1, "config.cpp") == LSOK) VehicleTypes().Init();
  RegisterEntityCreator(EntityCreatorSlot::Thing, FuzzCreateThing);
  World *previousWorld = GWorld;
  {
    World world;
    GWorld = &world;
    MessageFuzzBytes in(data, size);
    const int32_t type = FuzzTypes[in.Byte() % std::size(FuzzTypes)];
    std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(type);
    const NetworkMessageFormat *format = GetNetworkMessageFormat(type);
    const NetworkMessageClass own = FuzzClassOf(type);
    NetworkMessageContext send(message.get(), format, own, true);
    FuzzFill(in, send);
    message->time = in.Int();

    // Received in its own class or, as a peer may, in another.
    const uint8_t classPick = in.Byte();
    const NetworkMessageClass cls = classPick < 192 ? own : NetworkMessageClass(int(classPick % 4) - 1);
    NetworkMessageContext receive(message.get(), format, cls, false);
    if (cls == NMCCreate) {
      Ref<Entity> created = Entity::CreateFromMessage(receive);
      (void)Object::CreateObjectFromMessage(receive);
      if (created) (void)created->TransferMsg(receive);
    }
    Ref<FuzzEntityType> entityType = new FuzzEntityType(in.Byte() % 9, in.Byte() % 9);
    for (int local = 0; local < 2; ++local) {
      Ref<Entity> entity = new Entity(nullptr, entityType, CreateObjectId{});
      entity->SetLocal(local != 0);
      (void)entity->TransferMsg(receive);
      (void)entity->CalculateError(receive);
      const Vector3P viewer = in.Vector();
      (void)entity->UpdatePrecisionClass(&viewer, 1);
      NetworkMessageContext sendBack(message.get(), format, cls, true);
      (void)entity->TransferMsg(sendBack);
    }
    Object plain(nullptr, CreateObjectId{});
    (void)plain.TransferMsg(receive);
    (void)plain.CalculateError(receive);

    // Against a fresh message of the same type.
    std::unique_ptr<NetworkMessage> older = CreateNetworkMessage(type);
    (void)message->CalculateError(*older);
    (void)message->CalculateErrorDt(*older, 0.5f);
    world.Vehicles().Clear();
    world.Animals().Clear();
    world.SlowVehicles().Clear();
    world.VerySlowVehicles().Clear();
    world.Cloudlets().Clear();
    world.FastVehicles().Clear();
  }
  GWorld = previousWorld;
  RegisterEntityCreator(EntityCreatorSlot::Thing, nullptr);
  VehicleTypes().Clear();
  Pars().Clear();
  GShapes().ClearCache();
  GFrameFunctions = previousFrame;
  return 0;
}
