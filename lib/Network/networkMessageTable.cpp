// The message table: every message type with a data class, the message
// class its format is defined for and the class whose DefineMessageFormat
// fills it. The formats are filled once, in type order, on first use.
#include <deque>
#include <unordered_map>

#include "Es/Framework/appFrame.hpp"

#include "lib/Buildings/detector.hpp"
#include "lib/Buildings/dynSoundSource.hpp"
#include "lib/Buildings/flagCarrier.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/fireplace.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Mission/arcadeTemplate.hpp"
#include "lib/Mission/markerMessages.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/unitRequestMessages.hpp"
#include "lib/Network/networkVariables.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectMessages.hpp"
#include "lib/Paths/path.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Shots/shotMessages.hpp"
#include "lib/Smokes/crater.hpp"

namespace {

struct NetworkMessageTypeRow {
  int32_t type;
  int32_t messageClass;
  std::unique_ptr<NetworkMessage> (*create)();
  void (*define)(int32_t messageClass, NetworkMessageFormat &format);
};

template <class Message>
std::unique_ptr<NetworkMessage> NewNetworkMessage() {
  return std::make_unique<Message>();
}

template <class Format>
void DefineFormatOf(int32_t, NetworkMessageFormat &format) {
  Format::CreateFormat(format);
  Format::BindMembers(format);
}

const NetworkMessageTypeRow NetworkMessageTypes[] = {
    {NMTCreateObject, NMCCreate, NewNetworkMessage<NetworkMessageCreateObject>, Object::DefineMessageFormat},
    {NMTUpdateObject, NMCUpdateGeneric, NewNetworkMessage<NetworkMessageUpdateObject>, Object::DefineMessageFormat},
    {NMTUpdateDamageObject, NMCUpdateDamage, NewNetworkMessage<NetworkMessageUpdateDamageObject>,
     Object::DefineMessageFormat},
    {NMTCreateVehicle, NMCCreate, NewNetworkMessage<NetworkMessageCreateVehicle>, Entity::DefineMessageFormat},
    {NMTUpdateVehicle, NMCUpdateGeneric, NewNetworkMessage<NetworkMessageUpdateVehicle>, Entity::DefineMessageFormat},
    {NMTUpdatePositionVehicle, NMCUpdatePosition, NewNetworkMessage<NetworkMessageUpdatePositionVehicle>,
     Entity::DefineMessageFormat},
    {NMTUpdateDamageVehicle, NMCUpdateDamage, NewNetworkMessage<NetworkMessageUpdateDamageVehicle>,
     Entity::DefineMessageFormat},
    {NMTUpdateVehicleAI, NMCUpdateGeneric, NewNetworkMessage<NetworkMessageUpdateVehicleAI>,
     EntityAI::DefineMessageFormat},
    {NMTUpdateVehicleAIFull, NMCUpdateGeneric, NewNetworkMessage<NetworkMessageUpdateVehicleAIFull>,
     EntityAIFull::DefineMessageFormat},
    {NMTUpdateVehicleBrain, NMCUpdateGeneric, NewNetworkMessage<NetworkMessageUpdateVehicleBrain>,
     Person::DefineMessageFormat},
    {NMTMagazine, NMCCreate, NewNetworkMessage<NetworkMessageMagazine>, Magazine::DefineMessageFormat},
    {NMTUpdateDamageVehicleAI, NMCUpdateDamage, NewNetworkMessage<NetworkMessageUpdateDamageVehicleAI>,
     EntityAI::DefineMessageFormat},
    {NMTUpdateFireplace, NMCUpdateGeneric, NewNetworkMessage<NetworkMessageUpdateFireplace>,
     Fireplace::DefineMessageFormat},
    {NMTUpdateFlag, NMCUpdateGeneric, NewNetworkMessage<NetworkMessageUpdateFlag>, FlagCarrier::DefineMessageFormat},
    {NMTCreateDynSoundSource, NMCCreate, NewNetworkMessage<NetworkMessageCreateDynSoundSource>,
     DynSoundSource::DefineMessageFormat},
    {NMTCreateDetector, NMCCreate, NewNetworkMessage<NetworkMessageCreateDetector>, Detector::DefineMessageFormat},
    {NMTUpdateDetector, NMCUpdateGeneric, NewNetworkMessage<NetworkMessageUpdateDetector>,
     Detector::DefineMessageFormat},
    {NMTUpdateEntityAIWeapons, NMCCreate, NewNetworkMessage<NetworkMessageUpdateEntityAIWeapons>,
     NetworkMessageUpdateEntityAIWeapons::DefineMessageFormat},
    {NMTUpdateSupply, NMCCreate, NewNetworkMessage<NetworkMessageUpdateSupply>,
     NetworkMessageUpdateSupply::DefineMessageFormat},
    {NMTEffects, NMCCreate, NewNetworkMessage<NetworkMessageEffects>, ArcadeEffects::DefineMessageFormat},
    {NMTPathPoint, NMCCreate, NewNetworkMessage<NetworkMessagePathPoint>, NetworkMessagePathPoint::DefineMessageFormat},
    {NMTCreateShot, NMCCreate, NewNetworkMessage<NetworkMessageCreateShot>, Shot::DefineMessageFormat},
    {NMTUpdateShot, NMCUpdateGeneric, NewNetworkMessage<NetworkMessageUpdateShot>, Shot::DefineMessageFormat},
    {NMTUpdateMine, NMCUpdateGeneric, NewNetworkMessage<NetworkMessageUpdateMine>, Mine::DefineMessageFormat},
    {NMTCreateCrater, NMCCreate, NewNetworkMessage<NetworkMessageCreateCrater>, Crater::DefineMessageFormat},
    {NMTCreateCraterOnVehicle, NMCCreate, NewNetworkMessage<NetworkMessageCreateCraterOnVehicle>,
     CraterOnVehicle::DefineMessageFormat},
    {NMTCreateObjectDestructed, NMCCreate, NewNetworkMessage<NetworkMessageCreateObjectDestructed>,
     ObjectDestructed::DefineMessageFormat},
    {NMTCreateDestructionEffects, NMCCreate, NewNetworkMessage<NetworkMessageCreateDestructionEffects>,
     DestructionEffects::DefineMessageFormat},
    {NMTMarker, NMCCreate, NewNetworkMessage<NetworkMessageMarker>, DefineFormatOf<NetworkMessageMarker>},
    {NMTMarkerCreate, NMCCreate, NewNetworkMessage<NetworkMessageMarkerCreate>,
     DefineFormatOf<NetworkMessageMarkerCreate>},
    {NMTMarkerDelete, NMCCreate, NewNetworkMessage<NetworkMessageMarkerDelete>,
     DefineFormatOf<NetworkMessageMarkerDelete>},
    {NMTVehicleInit, NMCCreate, NewNetworkMessage<NetworkMessageVehicleInit>, NetworkMessageVehicleInit::DefineMessageFormat},
    {NMTAskForJoinUnits, NMCCreate, NewNetworkMessage<NetworkMessageAskForJoinUnits>,
     AskForJoinUnitsMessage::DefineMessageFormat},
    {NMTAskForCreateUnit, NMCCreate, NewNetworkMessage<NetworkMessageAskForCreateUnit>,
     AskForCreateUnitMessage::DefineMessageFormat},
    {NMTObjectSetVariable, NMCCreate, NewNetworkMessage<NetworkMessageObjectSetVariable>,
     DefineFormatOf<NetworkMessageSetVariable>},
    {NMTGroupSetVariable, NMCCreate, NewNetworkMessage<NetworkMessageGroupSetVariable>,
     DefineFormatOf<NetworkMessageSetVariable>},
};

// The rows registered from above this folder, kept for the life of the
// program (the registry points at them).
std::deque<NetworkMessageTypeRow> &RegisteredRows() {
  static std::deque<NetworkMessageTypeRow> rows;
  return rows;
}

// The format of every message type, one slot per type code, and the row
// that gives the type its data class (null for a type without one).
struct NetworkMessageRegistry {
  const NetworkMessageTypeRow *rows[NMTN] = {};
  NetworkMessageFormat formats[NMTN];
  int withFormat = 0;
  bool filled = false;

  // Takes the row unless its type has one already; false when the type is
  // outside the table or taken.
  bool Take(const NetworkMessageTypeRow &row) {
    if (row.type < 0 || row.type >= NMTN) {
      LogErrorLine("Message type %d outside the message table", int(row.type));
      return false;
    }
    if (rows[row.type]) return false;
    rows[row.type] = &row;
    return true;
  }
  void Fill(int32_t type) {
    const NetworkMessageTypeRow *row = rows[type];
    if (!row) return;
    row->define(row->messageClass, formats[type]);
    ++withFormat;
  }
};

NetworkMessageRegistry &Registry() {
  static NetworkMessageRegistry registry;
  return registry;
}

} // namespace

void RegisterNetworkMessageType(int32_t type, int32_t messageClass, std::unique_ptr<NetworkMessage> (*create)(),
                                void (*define)(int32_t messageClass, NetworkMessageFormat &format)) {
  RegisteredRows().push_back({type, messageClass, create, define});
  // A type registered after the fill joins the filled table.
  NetworkMessageRegistry &registry = Registry();
  if (registry.filled && registry.Take(RegisteredRows().back())) registry.Fill(type);
}

int InitMsgFormats() {
  NetworkMessageRegistry &registry = Registry();
  if (registry.filled) return registry.withFormat;
  registry.filled = true;
  for (const NetworkMessageTypeRow &row : NetworkMessageTypes) registry.Take(row);
  for (const NetworkMessageTypeRow &row : RegisteredRows()) registry.Take(row);
  int32_t curMsgFormat = 0;
  for (; curMsgFormat < NMTN; ++curMsgFormat) registry.Fill(curMsgFormat);
  if (curMsgFormat != NMTN) FailedAssertion(NetworkFormatsCheckFile, NetworkFormatsCheckLine, "curMsgFormat == NMTN");
  return registry.withFormat;
}

const NetworkMessageFormat *GetNetworkMessageFormat(int32_t type) {
  InitMsgFormats();
  if (type < 0 || type >= NMTN) return nullptr;
  const NetworkMessageRegistry &registry = Registry();
  return registry.rows[type] ? &registry.formats[type] : nullptr;
}

std::unique_ptr<NetworkMessage> CreateNetworkMessage(int32_t type) {
  InitMsgFormats();
  if (type < 0 || type >= NMTN) return nullptr;
  const NetworkMessageRegistry &registry = Registry();
  const NetworkMessageTypeRow *row = registry.rows[type];
  if (!row) return nullptr;
  std::unique_ptr<NetworkMessage> message = row->create();
  if (message) registry.formats[type].ApplyDefaults(*message);
  return message;
}

namespace {
std::unordered_map<int32_t, NetworkObjectCreator> &ObjectCreators() {
  static std::unordered_map<int32_t, NetworkObjectCreator> creators;
  return creators;
}
} // namespace

void RegisterNetworkObjectCreator(int32_t type, NetworkObjectCreator create) {
  if (create) ObjectCreators().emplace(type, create);
}

NetworkObject *CreateNetworkObjectFromMessage(int32_t type, NetworkMessageContext &context) {
  const auto found = ObjectCreators().find(type);
  return found == ObjectCreators().end() ? nullptr : found->second(context);
}
