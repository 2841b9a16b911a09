// The formats of the waypoint messages (80, 201-203), their registration,
// the waypoint record's transfer into and out of its message, and the maker
// of the change messages the network manager sends. Everything received
// comes from a peer: a message of another data class is refused before any
// item is read, and a group id that names nothing reads as no group.
#include "lib/AI/aiWaypointMessages.hpp"

#include <memory>

#include "Es/Framework/appFrame.hpp"
#include "lib/Network/networkManager.hpp"

// The manager names the three change messages by constants of its own, while registration below
// uses the NMT values. These checks stop the build if the two sets drift apart, since a change
// would otherwise go out under a number registered for something else.
static_assert(NetworkManager::WaypointCreateMessage == NMTWaypointCreate);
static_assert(NetworkManager::WaypointUpdateMessage == NMTWaypointUpdate);
static_assert(NetworkManager::WaypointDeleteMessage == NMTWaypointDelete);

namespace {

// Gives each message class a maker of one common signature, so that registration can take it as a
// plain function. The new message is owned by whoever calls the maker.
template <class Message>
std::unique_ptr<NetworkMessage> WpMsgNew() {
  return std::make_unique<Message>();
}

// The items have to be added before they are bound, because BindMembers refers to them by the
// names CreateFormat has added. The type number is ignored: the template argument already settles
// the format.
template <class Format>
void WpMsgDefine(int32_t, NetworkMessageFormat &format) {
  Format::CreateFormat(format);
  Format::BindMembers(format);
}

// The change message object of a waypoint change, for the manager to send.
std::unique_ptr<NetworkSimpleObject> WpMsgMakeChange(int32_t type, AIGroup *group, int index,
                                                     const AIWaypoint *waypoint) {
  // The waypoint is copied by the constructor, so the caller's pointer needs to live only for this
  // call. Ownership of the new object passes to the caller.
  return std::make_unique<WaypointChangeMessage>(type, group, index, waypoint);
}

// The constant exists only to get the lambda run during static initialization; nothing reads its
// value. The order against other source files' initializers is not fixed, so nothing in here may
// count on their dynamically initialized objects being ready.
[[maybe_unused]] const bool WpMsgRegistered = [] {
  RegisterNetworkMessageType(NMTWaypoint, NMCCreate, WpMsgNew<NetworkMessageWaypoint>,
                             WpMsgDefine<NetworkMessageWaypoint>);
  // Create, update and delete differ in message class and type number but share one format, so a
  // new item in NetworkMessageWaypointChange reaches all three.
  RegisterNetworkMessageType(NMTWaypointCreate, NMCCreate, WpMsgNew<NetworkMessageWaypointCreate>,
                             WpMsgDefine<NetworkMessageWaypointChange>);
  RegisterNetworkMessageType(NMTWaypointUpdate, NMCCreate, WpMsgNew<NetworkMessageWaypointUpdate>,
                             WpMsgDefine<NetworkMessageWaypointChange>);
  RegisterNetworkMessageType(NMTWaypointDelete, NMCCreate, WpMsgNew<NetworkMessageWaypointDelete>,
                             WpMsgDefine<NetworkMessageWaypointChange>);
  NetworkManager::SetWaypointMessageMaker(WpMsgMakeChange);
  return true;
}();

} // namespace

// ---- formats ----

void NetworkMessageWaypoint::CreateFormat(NetworkMessageFormat &format) {
  // Each item name is repeated as text in BindMembers and in WaypointInfo::TransferMsg. A renamed
  // or added item has to be changed in all three places, with exactly the same spelling.
  format.Add("position", NDTVector, NCTNone, Vector3P(0, 0, 0));
  format.Add("placement", NDTFloat, NCTNone, 0.0f);
  format.Add("completitionRadius", NDTFloat, NCTNone, 0.0f);
  // Integer items whose default is -1 use NCTDefault; those with defaults from 0 up use
  // NCTSmallUnsigned. An item that is to start carrying negative values should not keep the
  // unsigned kind.
  format.Add("id", NDTInteger, NCTDefault, int32_t(-1));
  format.Add("idObject", NDTInteger, NCTDefault, int32_t(-1));
  format.Add("housePos", NDTInteger, NCTDefault, int32_t(-1));
  format.Add("type", NDTInteger, NCTSmallUnsigned, int32_t(1));
  format.Add("combatMode", NDTInteger, NCTDefault, int32_t(-1));
  format.Add("formation", NDTInteger, NCTDefault, int32_t(-1));
  format.Add("speed", NDTInteger, NCTSmallUnsigned, int32_t(0));
  format.Add("combat", NDTInteger, NCTSmallUnsigned, int32_t(0));
  format.Add("timeoutMin", NDTFloat, NCTNone, 0.0f);
  format.Add("timeoutMid", NDTFloat, NCTNone, 0.0f);
  format.Add("timeoutMax", NDTFloat, NCTNone, 0.0f);
  format.Add("description", NDTString, NCTNone, RString());
  // The default is the statement "true" and not empty text, so a condition left at its default
  // holds.
  format.Add("expCond", NDTString, NCTNone, RString("true"));
  format.Add("expActiv", NDTString, NCTNone, RString());
  format.Add("script", NDTString, NCTNone, RString());
  format.Add("showWP", NDTInteger, NCTSmallUnsigned, int32_t(1));
  format.Add("synchronizations", NDTIntArray, NCTSmallUnsigned, AutoArray<int>());
  format.Add("effects", NDTObject, NCTNone, NetworkNestedMessage{NMTEffects, nullptr});
}

void NetworkMessageWaypoint::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageWaypoint;
  // Binding goes by name, so the order of these lines need not follow CreateFormat, but each item
  // added there needs its field here.
  format.SetItemOffset("position", &M::position);
  format.SetItemOffset("placement", &M::placement);
  format.SetItemOffset("completitionRadius", &M::completitionRadius);
  format.SetItemOffset("id", &M::id);
  format.SetItemOffset("idObject", &M::idObject);
  format.SetItemOffset("housePos", &M::housePos);
  format.SetItemOffset("type", &M::type);
  format.SetItemOffset("combatMode", &M::combatMode);
  format.SetItemOffset("formation", &M::formation);
  format.SetItemOffset("speed", &M::speed);
  format.SetItemOffset("combat", &M::combat);
  format.SetItemOffset("timeoutMin", &M::timeoutMin);
  format.SetItemOffset("timeoutMid", &M::timeoutMid);
  format.SetItemOffset("timeoutMax", &M::timeoutMax);
  format.SetItemOffset("description", &M::description);
  format.SetItemOffset("expCond", &M::expCond);
  format.SetItemOffset("expActiv", &M::expActiv);
  format.SetItemOffset("script", &M::script);
  format.SetItemOffset("showWP", &M::showWP);
  format.SetItemOffset("synchronizations", &M::synchronizations);
  format.SetItemOffset("effects", &M::effects);
}

void NetworkMessageWaypointChange::CreateFormat(NetworkMessageFormat &format) {
  format.Add("group", NDTRef, NCTNone, NetworkId{});
  format.Add("index", NDTInteger, NCTSmallUnsigned, int32_t(0));
  // The waypoint travels as a nested message of its own type, so its layout is kept in
  // NetworkMessageWaypoint alone.
  format.Add("waypoint", NDTObject, NCTNone, NetworkNestedMessage{NMTWaypoint, nullptr});
}

void NetworkMessageWaypointChange::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("group", &NetworkMessageWaypointChange::group);
  format.SetItemOffset("index", &NetworkMessageWaypointChange::index);
  format.SetItemOffset("waypoint", &NetworkMessageWaypointChange::waypoint);
}

// ---- transfers ----

int32_t WaypointInfo::TransferMsg(NetworkMessageContext &context) {
  using namespace AIWaypointMessageSource;
  if (!NetworkContextHolds<NetworkMessageWaypoint>(context, File, TransferLine, WaypointExpression))
    return TMBadMessage;
  // The same calls serve both directions: Transfer writes the field out when sending and fills it
  // when receiving. The first failure ends the transfer with its error, and fields already
  // received by then keep their new values.
  if (const TMError e = context.Transfer("position", position); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("placement", placement); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("completitionRadius", completitionRadius); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("id", id); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("idObject", idObject); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("housePos", housePos); TransferFailed(e)) return e;
  // The enumerations index the AI's tables: a peer's value out of range
  // takes the item's default.
  if (const TMError e = TransferEnumItem(context, "type", type, 0, NTypes - 1, TypeMove); TransferFailed(e)) return e;
  // The lower bound is also the fallback here: a received mode below SemaphoreNoChange or above
  // SemaphoreRed becomes SemaphoreNoChange. The formation follows the same pattern, up to
  // NFormations - 1.
  if (const TMError e = TransferEnumItem(context, "combatMode", combatMode, AI::SemaphoreNoChange, AI::SemaphoreRed,
                                         AI::SemaphoreNoChange);
      TransferFailed(e))
    return e;
  if (const TMError e = TransferEnumItem(context, "formation", formation, AI::FormNoChange, AI::NFormations - 1,
                                         AI::FormNoChange);
      TransferFailed(e))
    return e;
  // Speed runs from 0 to 3 and combat from 0 to 5, both falling back to 0: a received speed of 4
  // becomes 0, while a combat of 4 is kept.
  if (const TMError e = TransferEnumItem(context, "speed", speed, 0, 3, 0); TransferFailed(e)) return e;
  if (const TMError e = TransferEnumItem(context, "combat", combat, 0, 5, 0); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("timeoutMin", timeoutMin); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("timeoutMid", timeoutMid); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("timeoutMax", timeoutMax); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("description", description); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("expCond", expCond); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("expActiv", expActiv); TransferFailed(e)) return e;
  // The session trusts its server with mission code: a peer's statements
  // are compiled into the mission's namespace as the mission's own, and run
  // when the AI evaluates the waypoint.
  if (!context.IsSending()) CompileStatements();
  if (const TMError e = context.Transfer("script", script); TransferFailed(e)) return e;
  // Three values are accepted, 0 to 2. The fallback is 1, the same as the format's default, so a
  // received 3 becomes 1.
  if (const TMError e = TransferEnumItem(context, "showWP", showWP, 0, 2, 1); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("synchronizations", synchronizations); TransferFailed(e)) return e;
  NetworkNestedMessage nested;
  // The order depends on the direction. Receiving, the nested message has to be fetched before
  // TransferEffectsMsg can read the effects from it; sending, TransferEffectsMsg fills it first
  // and only then is it handed to the context. With one fixed order, one direction would work on
  // an empty nested message.
  if (!context.IsSending())
    if (const TMError e = context.Transfer("effects", nested); TransferFailed(e)) return e;
  if (const int32_t e = TransferEffectsMsg(nested, effects, context); TransferFailed(e)) return e;
  if (context.IsSending())
    if (const TMError e = context.Transfer("effects", nested); TransferFailed(e)) return e;
  return TMOK;
}

WaypointChangeMessage::WaypointChangeMessage(int32_t type, AIGroup *group, int index, const AIWaypoint *waypoint)
    : _type(type), _group(group), _index(index) {
  // Without a waypoint the record keeps its default values, and the message still carries them as
  // its waypoint item.
  if (waypoint) _waypoint = *waypoint;
}

int32_t WaypointChangeMessage::TransferMsg(NetworkMessageContext &context) {
  if (!NetworkContextHolds<NetworkMessageWaypointChange>(context, AIWaypointMessageSource::File,
                                                         AIWaypointMessageSource::TransferLine,
                                                         AIWaypointMessageSource::ChangeExpression))
    return TMBadMessage;
  // The group crosses the network as an id, not a pointer. When receiving, the id starts empty and
  // is filled by the transfer below.
  NetworkId groupId = context.IsSending() ? NetworkSentRefId(_group.GetLink()) : NetworkId{};
  if (const TMError e = context.Transfer("group", groupId); TransferFailed(e)) return e;
  if (!context.IsSending()) {
    // One class stands for create, update and delete, so a received object learns which change it
    // is from the type of the message that brought it.
    _type = context.GetNetworkMessage()->GetNMType();
    // The group among the receiving endpoint's objects; a context without
    // an endpoint reads the manager's.
    NetworkObject *named = groupId.creator == 0       ? nullptr
                           : context.GetComponent() ? context.FindObject(groupId)
                                                    : NetworkManager::GetInstance().GetNetworkObject(groupId);
    // The id may also name an object that is not a group. The cast turns that into null, just as
    // for an id with creator 0 or one that is not found, so users of the group have to expect
    // null.
    _group = dynamic_cast<AIGroup *>(named);
  }
  if (const TMError e = context.Transfer("index", _index); TransferFailed(e)) return e;
  // The inner context goes through WaypointInfo::TransferMsg, so its message class check and its
  // limits on the enumerations hold for a waypoint inside a change too. Its result becomes the
  // result of the whole transfer.
  return context.TransferNested("waypoint", NMTWaypoint,
                                [this](NetworkMessageContext &inner) { return _waypoint.TransferMsg(inner); });
}
