// The group's creation (78) and update (79) messages: their formats and
// registration, the group's transfer into and out of them, its error
// against the last update sent, and the receiving machine's creation of a
// group. Everything received comes from a peer: a message of another data
// class is refused before any item is read, references that name nothing
// here read as none, and values that later index tables are checked.
#include "lib/AI/aiGroupMessages.hpp"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiMission.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiSync.hpp"
#include "lib/AI/aiWaypointMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/world.hpp"

namespace {

// The session state from which a received waypoint change first activates
// the old waypoint.
constexpr int32_t GrpMsgRunningState = 8;

// Returns the base type so that both data classes give a factory of the same signature for the
// registration below.
template <class Message>
std::unique_ptr<NetworkMessage> GrpMsgNew() {
  return std::make_unique<Message>();
}

// Adapts the return type: a function returning AIGroup * can't be passed where a pointer to one
// returning NetworkObject * is expected.
NetworkObject *GrpMsgCreate(NetworkMessageContext &context) { return CreateAIGroupFromMessage(context); }

// The lambda runs while the program's static objects are initialised, and the constant exists only
// to trigger it. Both messages share one format function, which tells them apart by the message
// class; only the creation message gets an object creator.
[[maybe_unused]] const bool GrpMsgRegistered = [] {
  RegisterNetworkMessageType(NMTCreateAIGroup, NMCCreate, GrpMsgNew<NetworkMessageCreateAIGroup>, CreateAIGroupFormat);
  RegisterNetworkMessageType(NMTUpdateAIGroup, NMCUpdateGeneric, GrpMsgNew<NetworkMessageUpdateAIGroup>,
                             CreateAIGroupFormat);
  RegisterNetworkObjectCreator(NMTCreateAIGroup, GrpMsgCreate);
  return true;
}();

// The context's message as the data class; else the check line is written
// and null answered.
template <class Message>
Message *GrpMsgAs(const NetworkMessageContext &context, const char *expression) {
  // The formats tie each item to a member of one data class, so the class has to be right before
  // an item is transferred. A context without a message fails here too, since a dynamic_cast of
  // null gives null.
  if (auto *message = dynamic_cast<Message *>(context.GetNetworkMessage())) return message;
  FailedAssertion(AIGroupMessageSource::File, AIGroupMessageSource::TransferLine, expression);
  return nullptr;
}

// A received value that indexes tables later: outside lo..hi the member
// keeps its value and the item is named in a log line.
void GrpMsgTakeInRange(const AIGroup &group, const char *item, int32_t received, int32_t lo, int32_t hi,
                       int &member) {
  // Both bounds are allowed values. A refused value doesn't fail the message: the remaining items
  // are still applied.
  if (received >= lo && received <= hi) {
    member = received;
    return;
  }
  LogReportLine("Group %s: received %s %d out of range, kept %d", group.GetDebugName().Data(), item, received,
                member);
}

// The current waypoint isn't a member of the group but variable 0 of its mission's state machine.
// The fallback of 0 equals what TransferMsg sends without a mission, so the two compare as equal.
int32_t GrpMsgCurrentWaypoint(const AIGroup &group) {
  const FSM *fsm = group.GetCurrentMission();
  return fsm ? fsm->GetVar(0) : 0;
}

float GrpMsgDiffers(bool differs, float weight) { return differs ? weight : 0.0f; }

} // namespace

// ---- formats ----

void NetworkMessageCreateAIGroup::CreateFormat(NetworkMessageFormat &format) {
  // Each item is added here with its type, its coding and its default, and BindMembers ties the
  // same name to a member. The names must agree in both places and in the Transfer and Read calls.
  format.Add("center", NDTRef, NCTNone, NetworkId{});
  format.Add("id", NDTInteger, NCTSmallUnsigned, int32_t(0));
  // The default names NMTWaypoint as the type of the nested messages; TransferMsg refuses an entry
  // of another type.
  format.Add("waypoints", NDTObjectArray, NCTNone, NetworkNestedMessage{NMTWaypoint, nullptr});
  format.Add("roleIndex", NDTInteger, NCTDefault, int32_t(-1));
}

void NetworkMessageCreateAIGroup::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageCreateAIGroup;
  format.SetItemOffset("center", &M::center);
  format.SetItemOffset("id", &M::id);
  format.SetItemOffset("waypoints", &M::waypoints);
  format.SetItemOffset("roleIndex", &M::roleIndex);
}

// Besides the default, each item names how a difference is measured and its weight. CalculateError
// repeats these rules by hand, so an item added or reweighted here needs the same change there.
void NetworkMessageUpdateAIGroup::CreateFormat(NetworkMessageFormat &format) {
  using namespace NetworkErrorType;
  format.Add("mainSubgroup", NDTRef, NCTNone, NetworkId{}, NotEqual, RefError);
  format.Add("leader", NDTRef, NCTNone, NetworkId{}, NotEqual, RefError);
  format.Add("semaphore", NDTInteger, NCTSmallUnsigned, int32_t(AI::SemaphoreYellow), NotEqual, StateError);
  format.Add("combatModeMinor", NDTInteger, NCTSmallUnsigned, int32_t(CMSafe), NotEqual, StateError);
  format.Add("enemiesDetected", NDTInteger, NCTSmallUnsigned, int32_t(0), AbsDif, CountError);
  format.Add("unknownsDetected", NDTInteger, NCTSmallUnsigned, int32_t(0), AbsDif, CountError);
  format.Add("forceCourage", NDTFloat, NCTFloatM1ToP1, -1.0f, AbsDif, CourageError);
  format.Add("courage", NDTFloat, NCTFloat0To1, 1.0f, AbsDif, CourageError);
  format.Add("flee", NDTBool, NCTNone, false, NotEqual, StateError);
  format.Add("waypointIndex", NDTInteger, NCTSmallUnsigned, int32_t(0), NotEqual, StateError);
  format.Add("attackEnabled", NDTBool, NCTNone, true, NotEqual, StateError);
}

void NetworkMessageUpdateAIGroup::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageUpdateAIGroup;
  format.SetItemOffset("mainSubgroup", &M::mainSubgroup);
  format.SetItemOffset("leader", &M::leader);
  format.SetItemOffset("semaphore", &M::semaphore);
  format.SetItemOffset("combatModeMinor", &M::combatModeMinor);
  format.SetItemOffset("enemiesDetected", &M::enemiesDetected);
  format.SetItemOffset("unknownsDetected", &M::unknownsDetected);
  format.SetItemOffset("forceCourage", &M::forceCourage);
  format.SetItemOffset("courage", &M::courage);
  format.SetItemOffset("flee", &M::flee);
  format.SetItemOffset("waypointIndex", &M::waypointIndex);
  format.SetItemOffset("attackEnabled", &M::attackEnabled);
}

void CreateAIGroupFormat(int32_t messageClass, NetworkMessageFormat &format) {
  // The base object's items come first in both messages; the objectCreator and objectId that a
  // receiver's creation reads are among them. A class other than these two gets the base items
  // alone.
  NetworkMessageNetworkObject::CreateFormat(format);
  NetworkMessageNetworkObject::BindMembers(format);
  if (messageClass == NMCCreate) {
    NetworkMessageCreateAIGroup::CreateFormat(format);
    NetworkMessageCreateAIGroup::BindMembers(format);
  } else if (messageClass == NMCUpdateGeneric) {
    NetworkMessageUpdateAIGroup::CreateFormat(format);
    NetworkMessageUpdateAIGroup::BindMembers(format);
  }
}

// ---- the group ----

int32_t AIGroup::GetNMType(int32_t messageClass) const {
  switch (messageClass) {
  case NMCCreate: return NMTCreateAIGroup;
  case NMCUpdateGeneric: return NMTUpdateAIGroup;
  // Only creation and the generic update have a message of the group's own.
  default: return -1;
  }
}

// One method serves both directions: Transfer writes the value when sending and fills it when
// receiving. The first failing item ends the transfer, and members already filled keep their new
// values.
int32_t AIGroup::TransferMsg(NetworkMessageContext &context) {
  if (const int32_t e = NetworkObject::TransferMsg(context); TransferFailed(e)) return e;
  const bool sending = context.IsSending();
  NetworkManager &network = NetworkManager::GetInstance();

  if (context.GetClass() == NMCCreate) {
    if (!GrpMsgAs<NetworkMessageCreateAIGroup>(context, AIGroupMessageSource::CreateExpression)) return TMBadMessage;
    // A receiver's creation reads the centre and the number itself.
    if (sending) {
      NetworkId centerId = NetworkSentRefId(GetCenter());
      // An id with creator 0 is replaced by the empty id, the form that CreateAIGroupFromMessage
      // compares with to recognise a missing centre.
      if (centerId.creator == 0) centerId = NetworkId{};
      if (const TMError e = context.Transfer("center", centerId); TransferFailed(e)) return e;
      if (const TMError e = context.Transfer("id", _id); TransferFailed(e)) return e;
    }
    AutoArray<NetworkNestedMessage> waypoints;
    if (sending) {
      const NetworkMessageFormat *format = GetNetworkMessageFormat(NMTWaypoint);
      for (int i = 0; i < _waypoints.Size(); ++i) {
        NetworkNestedMessage nested;
        nested.type = NMTWaypoint;
        nested.message = CreateNetworkMessage(NMTWaypoint);
        if (!format || !nested.message) return TMBadMessage;
        // Each waypoint is written through a context of its own into a separate message, always as
        // a creation. It inherits the outer context's initial update flag, and the receiving side
        // does the same so that both treat it alike.
        NetworkMessageContext inner(nested.message.get(), format, NMCCreate, true);
        inner.SetInitialUpdate(context.IsInitialUpdate());
        if (const int32_t e = _waypoints[i].TransferMsg(inner); TransferFailed(e)) return e;
        waypoints.Add(nested);
      }
      if (const TMError e = context.Transfer("waypoints", waypoints); TransferFailed(e)) return e;
    } else {
      if (const TMError e = context.Transfer("waypoints", waypoints); TransferFailed(e)) return e;
      const NetworkMessageFormat *format = GetNetworkMessageFormat(NMTWaypoint);
      // The table takes the received size at once, replacing whatever number of waypoints the
      // group had, because each waypoint is then filled in place.
      _waypoints.Resize(waypoints.Size());
      for (int i = 0; i < waypoints.Size(); ++i) {
        const NetworkNestedMessage &nested = waypoints[i];
        if (nested.type != NMTWaypoint || !nested.message || !format) return TMBadValue;
        NetworkMessageContext inner(nested.message.get(), format, NMCCreate, false);
        inner.SetInitialUpdate(context.IsInitialUpdate());
        if (const int32_t e = _waypoints[i].TransferMsg(inner); TransferFailed(e)) return e;
      }
      // The group takes part in every synchronisation its waypoints name;
      // an index from a peer outside the table's range is skipped.
      for (int i = 0; i < _waypoints.Size(); ++i) {
        const AutoArray<int> &ids = _waypoints[i].synchronizations;
        for (int k = 0; k < ids.Size(); ++k) {
          const int id = ids[k];
          // The bound is inclusive: MaxSynchronizationId itself is accepted. The test must stay
          // ahead of GrowSynchronization, which would otherwise be handed a peer's number
          // unchecked.
          if (id < 0 || id > World::MaxSynchronizationId) {
            LogReportLine("Group %s: waypoint %d synchronisation %d out of range, skipped", GetDebugName().Data(),
                          i + 1, id);
            continue;
          }
          if (SyncRecord *record = GWorld ? GWorld->GrowSynchronization(id) : nullptr) record->AddGroup(this);
        }
      }
    }
    if (const TMError e = context.Transfer("roleIndex", _state._roleIndex); TransferFailed(e)) return e;
    return TMOK;
  }

  // Other message classes carry nothing of the group's own, so the base transfer above was all of
  // the work.
  if (context.GetClass() != NMCUpdateGeneric) return TMOK;
  if (!GrpMsgAs<NetworkMessageUpdateAIGroup>(context, AIGroupMessageSource::UpdateExpression)) return TMBadMessage;
  if (sending) {
    const AISubgroup *main = GetMainSubgroup();
    NetworkId mainId = main ? main->GetNetworkId() : NetworkId{};
    const AIBrain *leader = Leader();
    NetworkId leaderId = leader ? leader->GetAINetworkId() : NetworkId{};
    // Without a mission the failed check is reported, but the update still goes out, with waypoint
    // 0.
    int32_t waypoint = 0;
    if (const FSM *fsm = GetCurrentMission()) waypoint = fsm->GetVar(0);
    else FailedAssertion(AIGroupMessageSource::File, AIGroupMessageSource::TransferLine,
                         AIGroupMessageSource::CurrentExpression);
    if (const TMError e = context.Transfer("mainSubgroup", mainId); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("leader", leaderId); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("semaphore", _semaphore); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("combatModeMinor", _combatModeMinor); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("enemiesDetected", _state._enemiesDetected); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("unknownsDetected", _state._unknownsDetected); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("forceCourage", _state._forceCourage); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("courage", _state._courage); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("flee", _state._flee); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("attackEnabled", _attackEnabled); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("waypointIndex", waypoint); TransferFailed(e)) return e;
    return TMOK;
  }

  // Applying an update.
  NetworkId mainId;
  if (const TMError e = context.Transfer("mainSubgroup", mainId); TransferFailed(e)) return e;
  // The cast turns an id that names some other kind of object into null, which is then handled
  // like an id that names nothing.
  AISubgroup *main = mainId == NetworkId{} ? nullptr : dynamic_cast<AISubgroup *>(network.GetNetworkObject(mainId));
  // The main subgroup is replaced only by one that already belongs to this group. For an empty,
  // unknown or foreign reference the present one stays and only a warning is written, so an update
  // can't leave the group without a main subgroup it had.
  if (main != GetMainSubgroup()) {
    if (GetMainSubgroup()) LogReportLine("Warning: main subgroup changed");
    if (!main) LogReportLine("Warning: no main subgroup");
    else if (main->GetGroup() == this) _mainSubgroup = main;
    else LogReportLine("Warning: main subgroup not from this group");
  }

  NetworkId leaderId;
  if (const TMError e = context.Transfer("leader", leaderId); TransferFailed(e)) return e;
  AIBrain *leader = leaderId == NetworkId{} ? nullptr : network.GetNetworkBrain(leaderId);
  // The leader follows the same rule as the main subgroup. It is assigned directly, not through
  // SetLeader, so no courage is recalculated and no commands are cleared here; the courage arrives
  // as an item of its own further down.
  if (AIBrain *old = Leader(); leader != old) {
    const NetworkId oldId = old ? old->GetAINetworkId() : NetworkId{};
    const NetworkId newId = leader ? leader->GetAINetworkId() : NetworkId{};
    LogReportLine("Group update arrived - leader changed from %s (%d:%d) to %s (%d:%d)",
                  old ? old->GetDebugName().Data() : "<null>", oldId.creator, oldId.id,
                  leader ? leader->GetDebugName().Data() : "<null>", newId.creator, newId.id);
    if (!leader) LogReportLine("Warning: no group leader");
    else if (leader->GetGroup() == this) _leader = leader;
    else LogReportLine("Warning: leader not from this group");
  }

  // These two are read into locals so that the members change only after the range check; the
  // items after them go straight into the members.
  int32_t semaphore = 0, combatModeMinor = 0;
  if (const TMError e = context.Transfer("semaphore", semaphore); TransferFailed(e)) return e;
  GrpMsgTakeInRange(*this, "semaphore", semaphore, AI::SemaphoreBlue, AI::SemaphoreRed, _semaphore);
  if (const TMError e = context.Transfer("combatModeMinor", combatModeMinor); TransferFailed(e)) return e;
  GrpMsgTakeInRange(*this, "combatModeMinor", combatModeMinor, CMCareless, CMStealth, _combatModeMinor);
  if (const TMError e = context.Transfer("enemiesDetected", _state._enemiesDetected); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("unknownsDetected", _state._unknownsDetected); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("forceCourage", _state._forceCourage); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("courage", _state._courage); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("flee", _state._flee); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("attackEnabled", _attackEnabled); TransferFailed(e)) return e;

  int32_t waypoint = 0;
  if (const TMError e = context.Transfer("waypointIndex", waypoint); TransferFailed(e)) return e;
  // An initial update only places the group at the sender's waypoint. Activation needs both a
  // later update and a client state of at least 8: in state 7 the index changes without it.
  const bool activate = !context.IsInitialUpdate() && network.GetClientState() >= GrpMsgRunningState;
  // This is the last step, so the leader, the modes and the attack flag of the same update are
  // already in place when the waypoint changes.
  SetCurrentWaypoint(waypoint, activate);
  return TMOK;
}

// Sums how far the group has moved away from the values in the context's message, each difference
// times its weight. Without an update message to compare with, only the base object's error is
// returned.
float AIGroup::CalculateError(NetworkMessageContext &context) {
  float error = NetworkObject::CalculateError(context);
  const auto *message = dynamic_cast<const NetworkMessageUpdateAIGroup *>(context.GetNetworkMessage());
  if (!message) return error;
  using M = NetworkMessageUpdateAIGroup;
  // Without a main subgroup or leader, a message that names one differs.
  const AISubgroup *main = GetMainSubgroup();
  // With a main subgroup the ids are compared directly. Without one, a message whose creator is 0
  // matches and adds nothing. The leader below is treated the same way.
  error += GrpMsgDiffers(main ? main->GetNetworkId() != message->mainSubgroup : message->mainSubgroup.creator != 0,
                         M::RefError);
  const AIBrain *leader = Leader();
  error += GrpMsgDiffers(leader ? leader->GetAINetworkId() != message->leader : message->leader.creator != 0,
                         M::RefError);
  error += GrpMsgDiffers(_semaphore != message->semaphore, M::StateError);
  error += GrpMsgDiffers(_combatModeMinor != message->combatModeMinor, M::StateError);
  // The counts are widened to 64 bits before the subtraction, so even opposite extremes of a
  // 32-bit count can't overflow. With 5 enemies now and 2 in the message, the term is 3 times
  // CountError.
  error += M::CountError * float(std::llabs(int64_t(_state._enemiesDetected) - int64_t(message->enemiesDetected)));
  error += M::CountError * float(std::llabs(int64_t(_state._unknownsDetected) - int64_t(message->unknownsDetected)));
  // Courage differences count in proportion: a forced courage of -1 against 0.5 in the message
  // adds 1.5 times CourageError.
  error += M::CourageError * std::fabs(_state._forceCourage - message->forceCourage);
  error += M::CourageError * std::fabs(_state._courage - message->courage);
  error += GrpMsgDiffers(_state._flee != message->flee, M::StateError);
  error += GrpMsgDiffers(GrpMsgCurrentWaypoint(*this) != message->waypointIndex, M::StateError);
  error += GrpMsgDiffers(_attackEnabled != message->attackEnabled, M::StateError);
  return error;
}

// Builds the receiving machine's copy of a group. The centre, the number and the network id are
// read directly from the message, because the group must be added to its centre before TransferMsg
// can fill in the rest. Null is answered when one of these can't be read, the centre isn't known
// here or the centre refuses the group.
AIGroup *CreateAIGroupFromMessage(NetworkMessageContext &context) {
  if (!GrpMsgAs<NetworkMessageCreateAIGroup>(context, AIGroupMessageSource::CreateExpression)) return nullptr;
  NetworkManager &network = NetworkManager::GetInstance();
  NetworkId centerId;
  if (TransferFailed(context.Read("center", centerId))) return nullptr;
  AICenter *center = centerId == NetworkId{} ? nullptr : network.GetNetworkCenter(centerId);
  if (!center) return nullptr;
  int32_t id = 0;
  NetworkId networkId;
  // All reads that can refuse the message stand before the group is created, so nothing has to be
  // undone when one fails.
  if (TransferFailed(context.Read("id", id)) || TransferFailed(context.Read("objectCreator", networkId.creator)) ||
      TransferFailed(context.Read("objectId", networkId.id)))
    return nullptr;

  Ref<AIGroup> group = new AIGroup(false);
  if (!center->AddGroup(group, id)) return nullptr;
  // The id is set before RegisterObject, which is given nothing but the group. Marking the group
  // as not local also means that LeaveCenter does nothing on this machine; only LeaveCenterAlways
  // takes it out of its centre.
  group->SetNetworkId(networkId);
  group->SetLocal(false);
  network.RegisterObject(group);
  // Items read before a failing one keep their values; the group stays.
  (void)group->TransferMsg(context);
  // The mission is set after the transfer, when the waypoints from the message are already in the
  // group.
  group->SetMission(Mission(Mission::Arcade));
  // The local Ref ends with this return, so the caller gets a plain pointer that doesn't keep the
  // group alive.
  return group.GetRef();
}
