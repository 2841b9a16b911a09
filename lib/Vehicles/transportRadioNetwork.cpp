// The network transfer of the orders given inside a crewed vehicle: the
// formats of the messages 49-57 and 170-172, their registration, and each
// order's transfer into and out of its message. Everything received comes
// from a peer: a message of another data class is refused before any item
// is read, references that name nothing read as no object, and values that
// the orders cannot use are refused when the order is spoken.
#include <memory>

#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportMessages.hpp"
#include "lib/Vehicles/transportRadio.hpp"
#include "lib/Vehicles/transportRadioMessages.hpp"

namespace {

// The accuracies a received target is added with when the receiver does
// not know it yet.
constexpr float VRNetTargetAccuracy = 4.0f;

// Factory handed to the registry as a plain function pointer; each instantiation makes one empty
// record of its class, which the returned pointer owns.
template <class Message>
std::unique_ptr<NetworkMessage> VRNetNew() {
  return std::make_unique<Message>();
}

// Format names the class whose static functions describe the layout. It defaults to the message
// itself and is given explicitly for messages that add no field. The unnamed number is part of the
// expected signature and is not used.
template <class Message, class Format = Message>
void VRNetDefine(int32_t, NetworkMessageFormat &format) {
  // The items have to exist before BindMembers attaches offsets to them by name, so this order
  // must stay.
  Format::CreateFormat(format);
  Format::BindMembers(format);
}

// The lambda runs while this source file's globals are initialised, and the bool exists only to
// trigger it. Globals of other source files may not be constructed yet at that point, so nothing
// here should depend on them.
[[maybe_unused]] const bool VRNetRegistered = [] {
  using MWT = NetworkMessageMessageWithTarget;
  // Number, factory and layout must belong to the same order; the compiler does not notice a
  // mix-up, as every factory and every layout function has the same signature.
  RegisterNetworkMessageType(NMTMsgVTarget, NMCCreate, VRNetNew<NetworkMessageMsgVTarget>,
                             VRNetDefine<NetworkMessageMsgVTarget, MWT>);
  RegisterNetworkMessageType(NMTMsgVFire, NMCCreate, VRNetNew<NetworkMessageMsgVFire>,
                             VRNetDefine<NetworkMessageMsgVFire, MWT>);
  RegisterNetworkMessageType(NMTMsgVWatchTgt, NMCCreate, VRNetNew<NetworkMessageMsgVWatchTgt>,
                             VRNetDefine<NetworkMessageMsgVWatchTgt, MWT>);
  RegisterNetworkMessageType(NMTMsgVMove, NMCCreate, VRNetNew<NetworkMessageMsgVMove>,
                             VRNetDefine<NetworkMessageMsgVMove>);
  // Uses the layout of the vehicle-only base, as this message has no item of its own.
  RegisterNetworkMessageType(NMTMsgVFormation, NMCCreate, VRNetNew<NetworkMessageMsgVFormation>,
                             VRNetDefine<NetworkMessageMsgVFormation, NetworkMessageVMessage>);
  RegisterNetworkMessageType(NMTMsgVSimpleCommand, NMCCreate, VRNetNew<NetworkMessageMsgVSimpleCommand>,
                             VRNetDefine<NetworkMessageMsgVSimpleCommand>);
  RegisterNetworkMessageType(NMTMsgVLoad, NMCCreate, VRNetNew<NetworkMessageMsgVLoad>,
                             VRNetDefine<NetworkMessageMsgVLoad>);
  RegisterNetworkMessageType(NMTMsgVAzimut, NMCCreate, VRNetNew<NetworkMessageMsgVAzimut>,
                             VRNetDefine<NetworkMessageMsgVAzimut>);
  // Takes the azimut layout; the member pointers bound there are valid for this class because it
  // derives from the azimut message.
  RegisterNetworkMessageType(NMTMsgVStopTurning, NMCCreate, VRNetNew<NetworkMessageMsgVStopTurning>,
                             VRNetDefine<NetworkMessageMsgVStopTurning, NetworkMessageMsgVAzimut>);
  RegisterNetworkMessageType(NMTMsgVFireFailed, NMCCreate, VRNetNew<NetworkMessageMsgVFireFailed>,
                             VRNetDefine<NetworkMessageMsgVFireFailed>);
  RegisterNetworkMessageType(NMTMsgVLoadMagazine, NMCCreate, VRNetNew<NetworkMessageMsgVLoadMagazine>,
                             VRNetDefine<NetworkMessageMsgVLoadMagazine>);
  RegisterNetworkMessageType(NMTMsgVWatchPos, NMCCreate, VRNetNew<NetworkMessageMsgVWatchPos>,
                             VRNetDefine<NetworkMessageMsgVWatchPos>);
  return true;
}();

// Whether the context's message is of the data class; else the check line
// is written and the transfer stops with a non-zero code.
template <class Message>
bool VRNetIsClass(const NetworkMessageContext &context, const char *expression) {
  // The cast also fails for a null message, so a context without one is refused in the same way. A
  // class derived from Message passes.
  if (dynamic_cast<Message *>(context.GetNetworkMessage())) return true;
  FailedAssertion(VehicleRadioNetSource::File, VehicleRadioNetSource::TransferLine, expression);
  return false;
}

// Moves the reference in the context's direction; a received one that
// names an object the cast refuses reads as none.
template <class Cast>
int32_t VRNetRef(NetworkMessageContext &context, const char *name, SoftLink<Object> &link, Cast cast) {
  // When sending, the link is turned into an id first; when receiving, an empty id is passed in
  // for the transfer to fill.
  NetworkId id = context.IsSending() ? TransportNetRefOf(link.GetLink()) : NetworkId{};
  const TMError e = context.Transfer(name, id);
  // Leaves before the link is touched, so a failed item keeps the reference the order had.
  if (TransferFailed(e)) return int32_t(e);
  // The link can hold any Object, so the cast is the place where the kind is enforced: an id that
  // names a person in the "vehicle" item gives an empty link, and the transfer still counts as
  // successful.
  if (!context.IsSending()) link = SoftLink<Object>(cast(TransportNetObjectOf(id)));
  return 0;
}

// Both casts take and return Object pointers, which lets the result go straight into a
// SoftLink<Object>. Null or an object of another kind gives null here.
Object *VRNetTransport(Object *object) { return dynamic_cast<Transport *>(object); }
Object *VRNetPerson(Object *object) { return CastToPerson(object); }

// Shared by all the formats so that the item has the same name, type and default in each of them.
void VRNetAddVehicle(NetworkMessageFormat &format) {
  format.Add("vehicle", NDTRef, NCTNone, NetworkId{});
}
// Adds the vehicle as well. A format that calls this must not also call VRNetAddVehicle, or
// "vehicle" would be added twice.
void VRNetAddReceiver(NetworkMessageFormat &format) {
  VRNetAddVehicle(format);
  format.Add("receiver", NDTRef, NCTNone, NetworkId{});
}

} // namespace

// ---- formats ----

void NetworkMessageVMessage::CreateFormat(NetworkMessageFormat &format) { VRNetAddVehicle(format); }
// The name must match the one in VRNetAddVehicle letter for letter, since the string is the only
// tie between item and field.
void NetworkMessageVMessage::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("vehicle", &NetworkMessageVMessage::vehicle);
}

void NetworkMessageMsgVFireFailed::CreateFormat(NetworkMessageFormat &format) {
  VRNetAddVehicle(format);
  format.Add("sender", NDTRef, NCTNone, NetworkId{});
}
// Each BindMembers starts with its base's, mirroring how CreateFormat starts with the shared
// items; leaving out the call would leave "vehicle" without a field.
void NetworkMessageMsgVFireFailed::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageVMessage::BindMembers(format);
  format.SetItemOffset("sender", &NetworkMessageMsgVFireFailed::sender);
}

void NetworkMessageMessageWithTarget::CreateFormat(NetworkMessageFormat &format) {
  VRNetAddReceiver(format);
  format.Add("target", NDTRef, NCTNone, NetworkId{});
}
// Binds "receiver" itself and goes to the vehicle base directly, because this class holds its own
// receiver field and is no NetworkMessageVReceiverBase.
void NetworkMessageMessageWithTarget::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageVMessage::BindMembers(format);
  format.SetItemOffset("receiver", &NetworkMessageMessageWithTarget::receiver);
  format.SetItemOffset("target", &NetworkMessageMessageWithTarget::target);
}

void NetworkMessageMsgVMove::CreateFormat(NetworkMessageFormat &format) {
  VRNetAddVehicle(format);
  // The vector is sent without compression, and the default is the zero vector, as in the record
  // and in the order.
  format.Add("destination", NDTVector, NCTNone, VZero);
}
void NetworkMessageMsgVMove::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageVMessage::BindMembers(format);
  format.SetItemOffset("destination", &NetworkMessageMsgVMove::destination);
}

void NetworkMessageVReceiverBase::CreateFormat(NetworkMessageFormat &format) { VRNetAddReceiver(format); }
void NetworkMessageVReceiverBase::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageVMessage::BindMembers(format);
  format.SetItemOffset("receiver", &NetworkMessageVReceiverBase::receiver);
}

void NetworkMessageMsgVSimpleCommand::CreateFormat(NetworkMessageFormat &format) {
  VRNetAddReceiver(format);
  // The small-unsigned coding suits the command numbers, which run from 0 to 15 in SimpleCommand.
  format.Add("cmd", NDTInteger, NCTSmallUnsigned, int32_t(0));
}
void NetworkMessageMsgVSimpleCommand::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageVReceiverBase::BindMembers(format);
  format.SetItemOffset("cmd", &NetworkMessageMsgVSimpleCommand::cmd);
}

void NetworkMessageMsgVLoad::CreateFormat(NetworkMessageFormat &format) {
  VRNetAddReceiver(format);
  // Uses the default integer coding and not the small-unsigned one of "cmd", so the two items are
  // not coded alike though both are integers.
  format.Add("weapon", NDTInteger, NCTDefault, int32_t(0));
}
void NetworkMessageMsgVLoad::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageVReceiverBase::BindMembers(format);
  format.SetItemOffset("weapon", &NetworkMessageMsgVLoad::weapon);
}

void NetworkMessageMsgVAzimut::CreateFormat(NetworkMessageFormat &format) {
  VRNetAddVehicle(format);
  // The heading travels as an uncompressed float in radians, the unit the order holds.
  format.Add("azimut", NDTFloat, NCTNone, 0.0f);
}
void NetworkMessageMsgVAzimut::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageVMessage::BindMembers(format);
  format.SetItemOffset("azimut", &NetworkMessageMsgVAzimut::azimut);
}

// Gives six items in all, two of them from VRNetAddReceiver. Here "weapon" is a string, while the
// load order has an integer item of that name; the formats are separate, so the names do not
// clash.
void NetworkMessageMsgVLoadMagazine::CreateFormat(NetworkMessageFormat &format) {
  VRNetAddReceiver(format);
  format.Add("magazineCreator", NDTInteger, NCTSmallUnsigned, int32_t(0));
  format.Add("magazineId", NDTInteger, NCTDefault, int32_t(0));
  format.Add("weapon", NDTString, NCTNone, RString());
  format.Add("muzzle", NDTString, NCTNone, RString());
}
// Binds all six items, the first two through the receiver base. A new item needs a line here, one
// in CreateFormat and one in the order's TransferMsg.
void NetworkMessageMsgVLoadMagazine::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageMsgVLoadMagazine;
  NetworkMessageVReceiverBase::BindMembers(format);
  format.SetItemOffset("magazineCreator", &M::magazineCreator);
  format.SetItemOffset("magazineId", &M::magazineId);
  format.SetItemOffset("weapon", &M::weapon);
  format.SetItemOffset("muzzle", &M::muzzle);
}

// The position is an item of its own name, not the "destination" of the move order, though both
// are plain vectors.
void NetworkMessageMsgVWatchPos::CreateFormat(NetworkMessageFormat &format) {
  VRNetAddReceiver(format);
  format.Add("position", NDTVector, NCTNone, VZero);
}
void NetworkMessageMsgVWatchPos::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageVReceiverBase::BindMembers(format);
  format.SetItemOffset("position", &NetworkMessageMsgVWatchPos::position);
}

// ---- the shared parts of the transfers ----

int32_t RadioMessageVehicle::TransferVehicle(NetworkMessageContext &context) {
  // One call serves both directions; on receiving, anything but a Transport leaves the order
  // without a vehicle.
  return VRNetRef(context, "vehicle", _vehicle, VRNetTransport);
}

// Stops at the first item that fails and returns its code. The vehicle may then already be
// replaced while the receiver is still the old one, so a non-zero result means the order is only
// partly filled.
int32_t RadioMessageVReceiver::TransferReceiver(NetworkMessageContext &context) {
  if (const int32_t e = TransferVehicle(context)) return e;
  return VRNetRef(context, "receiver", _receiver, VRNetPerson);
}

// Sends the entity behind the target record, as the record itself belongs to a brain on this
// machine. On receiving, the entity is turned back into a record of the receiver's brain. The
// receiver therefore has to be transferred before the target: GetTo is asked for that brain
// further down.
int32_t RadioMessageWithTarget::TransferWithTarget(NetworkMessageContext &context) {
  if (const int32_t e = TransferVehicle(context)) return e;
  if (const int32_t e = VRNetRef(context, "receiver", _receiver, VRNetPerson)) return e;
  if (context.IsSending()) {
    const Target *target = GetTarget();
    // An order without a target still sends the item, as a reference made from null, so the
    // message always has its three items.
    NetworkId id = TransportNetRefOf(target ? target->GetEntity() : nullptr);
    return TransferItemCode(context, "target", id);
  }
  NetworkId id;
  if (const int32_t e = TransferItemCode(context, "target", id)) return e;
  // Clears the old target before the lookups, so the early return below leaves the order without
  // one and not with a stale record.
  _target = nullptr;
  Object *object = TransportNetObjectOf(id);
  AIBrain *brain = GetTo();
  // An unknown entity or a receiver without a brain is no transfer error: the order arrives with
  // no target, and its sentence then says "unknown".
  if (!object || !brain) return 0;
  // An existing record is preferred, so what the brain already knows of the entity is kept. Only
  // without one is a record added, with accuracy 4 for both values.
  Target *record = brain->FindTarget(object);
  if (!record) record = brain->AddTarget(object, VRNetTargetAccuracy, VRNetTargetAccuracy, 0.0f);
  // For a brain that is not a local AI the record's position is set to where the object is now,
  // whether the record was found or just added. A local AI's record keeps its own position, so an
  // order does not correct what that AI believes. Records that are not TargetNormal are left
  // alone.
  if (record && !brain->IsAILocal())
    if (auto *normal = dynamic_cast<TargetNormal *>(record)) normal->position = object->GetPosition();
  _target = record;
  return 0;
}

// ---- each order's transfer ----

int32_t RadioMessageVMove::TransferMsg(NetworkMessageContext &context) {
  // The class check comes before the first item, so a refused message changes nothing in the
  // order.
  if (!VRNetIsClass<NetworkMessageMsgVMove>(context, VehicleRadioNetSource::MoveExpression)) return TMBadMessage;
  if (const int32_t e = TransferVehicle(context)) return e;
  return TransferItemCode(context, "destination", _destination);
}

// The three target orders differ only in the class they demand; their items all go through
// TransferWithTarget.
int32_t RadioMessageVFire::TransferMsg(NetworkMessageContext &context) {
  if (!VRNetIsClass<NetworkMessageMsgVFire>(context, VehicleRadioNetSource::FireExpression)) return TMBadMessage;
  return TransferWithTarget(context);
}

int32_t RadioMessageVTarget::TransferMsg(NetworkMessageContext &context) {
  if (!VRNetIsClass<NetworkMessageMsgVTarget>(context, VehicleRadioNetSource::TargetExpression))
    return TMBadMessage;
  return TransferWithTarget(context);
}

int32_t RadioMessageVWatchTgt::TransferMsg(NetworkMessageContext &context) {
  if (!VRNetIsClass<NetworkMessageMsgVWatchTgt>(context, VehicleRadioNetSource::WatchTargetExpression))
    return TMBadMessage;
  return TransferWithTarget(context);
}

// The position is read straight into the order, and no check of its value is made here.
int32_t RadioMessageVWatchPos::TransferMsg(NetworkMessageContext &context) {
  if (!VRNetIsClass<NetworkMessageMsgVWatchPos>(context, VehicleRadioNetSource::WatchPosExpression))
    return TMBadMessage;
  if (const int32_t e = TransferReceiver(context)) return e;
  return TransferItemCode(context, "position", _position);
}

// With the vehicle transferred nothing is left to do; the order has no value of its own.
int32_t RadioMessageVFormation::TransferMsg(NetworkMessageContext &context) {
  if (!VRNetIsClass<NetworkMessageMsgVFormation>(context, VehicleRadioNetSource::FormationExpression))
    return TMBadMessage;
  return TransferVehicle(context);
}

int32_t RadioMessageVSimpleCommand::TransferMsg(NetworkMessageContext &context) {
  if (!VRNetIsClass<NetworkMessageMsgVSimpleCommand>(context, VehicleRadioNetSource::SimpleCommandExpression))
    return TMBadMessage;
  if (const int32_t e = TransferReceiver(context)) return e;
  // Any number a peer sends is kept; a command outside the table does
  // nothing when spoken but report itself.
  int32_t cmd = int32_t(_cmd);
  // TransferItemCode works on an int32_t, so the enum goes through a local. It starts with the
  // current command, which is what gets sent; on a failed receive _cmd stays as it was.
  if (const int32_t e = TransferItemCode(context, "cmd", cmd)) return e;
  // SimpleCommand has int32_t as its fixed underlying type, so the cast is well defined for any
  // number: a received 40 is stored as 40 although the table ends at 15.
  _cmd = SimpleCommand(cmd);
  return 0;
}

// The weapon number is stored as received; its range is not looked at during the transfer.
int32_t RadioMessageVLoad::TransferMsg(NetworkMessageContext &context) {
  if (!VRNetIsClass<NetworkMessageMsgVLoad>(context, VehicleRadioNetSource::LoadExpression)) return TMBadMessage;
  if (const int32_t e = TransferReceiver(context)) return e;
  return TransferItemCode(context, "weapon", _weapon);
}

// Creator, id, weapon and muzzle form one choice. A failure between them leaves, for example, a
// new id with the old weapon name, which is why the returned code must be heeded.
int32_t RadioMessageVLoadMagazine::TransferMsg(NetworkMessageContext &context) {
  if (!VRNetIsClass<NetworkMessageMsgVLoadMagazine>(context, VehicleRadioNetSource::LoadMagazineExpression))
    return TMBadMessage;
  if (const int32_t e = TransferReceiver(context)) return e;
  if (const int32_t e = TransferItemCode(context, "magazineCreator", _magazineCreator)) return e;
  if (const int32_t e = TransferItemCode(context, "magazineId", _magazineId)) return e;
  if (const int32_t e = TransferItemCode(context, "weapon", _weapon)) return e;
  return TransferItemCode(context, "muzzle", _muzzle);
}

// Writes the heading as it comes, without bringing it into a range of one turn.
int32_t RadioMessageVAzimut::TransferMsg(NetworkMessageContext &context) {
  if (!VRNetIsClass<NetworkMessageMsgVAzimut>(context, VehicleRadioNetSource::AzimutExpression))
    return TMBadMessage;
  if (const int32_t e = TransferVehicle(context)) return e;
  return TransferItemCode(context, "azimut", _azimut);
}

// Overrides the inherited transfer although the items are the same, because the class check
// differs: a plain azimut message is refused here, while the azimut order's own check would let it
// pass.
int32_t RadioMessageVStopTurning::TransferMsg(NetworkMessageContext &context) {
  if (!VRNetIsClass<NetworkMessageMsgVStopTurning>(context, VehicleRadioNetSource::StopTurningExpression))
    return TMBadMessage;
  if (const int32_t e = TransferVehicle(context)) return e;
  return TransferItemCode(context, "azimut", _azimut);
}

// The sender goes through the same person cast as a receiver, so an id naming something else
// leaves the report without a sender.
int32_t RadioMessageVFireFailed::TransferMsg(NetworkMessageContext &context) {
  if (!VRNetIsClass<NetworkMessageMsgVFireFailed>(context, VehicleRadioNetSource::FireFailedExpression))
    return TMBadMessage;
  if (const int32_t e = TransferVehicle(context)) return e;
  return VRNetRef(context, "sender", _sender, VRNetPerson);
}
