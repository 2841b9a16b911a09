// The formats and transfers of the mission vote, team switch, arbitration
// and damage request messages. Every value received comes from a peer: a
// data object of another class is refused after the check line with
// nothing moved, and a vote progress pairs each mission with a count.
#include "lib/Network/voteSwitchMessages.hpp"

#include <algorithm>

#include "Es/Framework/appFrame.hpp"
#include "lib/Network/sessionMessages.hpp"

namespace {

// The data object of the context when it is of the class Data; otherwise
// the check line naming the class, and null.
template <class Data>
Data *VoteSwitchData(NetworkMessageContext &context, const char *expression) {
  return NetworkTransferData<Data>(context, SessionMessageCheckFile, SessionMessageCheckLine, expression);
}

// Expands to a statement that can leave the enclosing function, so it needs a parameter named
// context there and takes no semicolon. The typed pointer is only tested: the moves that follow
// address the items by name through the context.
#define VOTE_SWITCH_CHECK(Data)                                                                              \
  if (!VoteSwitchData<Data>(context, "dynamic_cast<" #Data " *>(ctx.GetNetworkMessage())")) return TMBadMessage;

// Moves one member by the given operation of the context; a failed move
// ends the transfer with its status.
#define VOTE_SWITCH_MOVE(operation, name, member)                                                            \
  if (const TMError e = context.operation(name, member); TransferFailed(e)) return e;

// The five items every team switch type begins with.
template <class Message>
int32_t TransferTeamSwitchItems(NetworkMessageContext &context, Message &message) {
  // Each error variable lives inside its own if, so the moves can be repeated in one function
  // without clashing names. A status that TransferFailed does not count as a failure is dropped,
  // so the result is TMOK or a failure and callers need only compare with TMOK. Members moved
  // before a failure are not restored.
  VOTE_SWITCH_MOVE(Transfer, "player", message.player)
  VOTE_SWITCH_MOVE(TransferRef, "from", message.from)
  VOTE_SWITCH_MOVE(TransferRef, "to", message.to)
  VOTE_SWITCH_MOVE(TransferRef, "killer", message.killer)
  VOTE_SWITCH_MOVE(Transfer, "respawn", message.respawn)
  return TMOK;
}

} // namespace

// ---- formats ----

void NetworkMessageVoteMission::CreateFormat(NetworkMessageFormat &format) {
  // The item names tie the format, the member binding and the transfer together: a name changed
  // here must change in BindMembers and TransferMsg too.
  format.Add("name", NDTString, NCTNone, RString());
  format.Add("diff", NDTString, NCTNone, RString());
}

void NetworkMessageVoteMission::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("name", &NetworkMessageVoteMission::name);
  format.SetItemOffset("diff", &NetworkMessageVoteMission::diff);
}

void NetworkMessageVotingMissionProgress::CreateFormat(NetworkMessageFormat &format) {
  // Missions and counts are independent array items, so the format does not force equal lengths;
  // VotingMissionProgressMessage::TransferMsg settles that on receipt.
  format.Add("missions", NDTLocalizedStringArray, NCTNone, AutoArray<LocalizedString>());
  format.Add("missionVotes", NDTIntArray, NCTSmallUnsigned, AutoArray<int>());
  format.Add("diff", NDTString, NCTNone, RString());
}

void NetworkMessageVotingMissionProgress::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageVotingMissionProgress;
  format.SetItemOffset("missions", &M::missions);
  format.SetItemOffset("missionVotes", &M::missionVotes);
  format.SetItemOffset("diff", &M::diff);
}

// Being static, this is not chosen by the object's type: NetworkMessageAskForTeamSwitch declares
// none and gets this one by inheritance, while the other two team switch classes hide it and call
// it by its qualified name.
void NetworkMessageTeamSwitchItems::CreateFormat(NetworkMessageFormat &format) {
  format.Add("player", NDTInteger, NCTNone, int32_t(0));
  format.Add("from", NDTRef, NCTNone, NetworkId{});
  format.Add("to", NDTRef, NCTNone, NetworkId{});
  format.Add("killer", NDTRef, NCTNone, NetworkId{});
  format.Add("respawn", NDTBool, NCTNone, false);
}

void NetworkMessageTeamSwitchItems::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageTeamSwitchItems;
  // The pointers name members of the shared base, so one binding serves the classes derived from
  // it.
  format.SetItemOffset("player", &M::player);
  format.SetItemOffset("from", &M::from);
  format.SetItemOffset("to", &M::to);
  format.SetItemOffset("killer", &M::killer);
  format.SetItemOffset("respawn", &M::respawn);
}

void NetworkMessageTeamSwitchResult::CreateFormat(NetworkMessageFormat &format) {
  // The qualified name is needed because this class's own CreateFormat hides the inherited one: an
  // unqualified call would recurse without end.
  NetworkMessageTeamSwitchItems::CreateFormat(format);
  format.Add("result", NDTBool, NCTNone, true);
}

void NetworkMessageTeamSwitchResult::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageTeamSwitchItems::BindMembers(format);
  format.SetItemOffset("result", &NetworkMessageTeamSwitchResult::result);
}

void NetworkMessageFinishTeamSwitch::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageTeamSwitchItems::CreateFormat(format);
  format.Add("fromGroup", NDTRef, NCTNone, NetworkId{});
  format.Add("fromLeader", NDTRef, NCTNone, NetworkId{});
}

void NetworkMessageFinishTeamSwitch::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageTeamSwitchItems::BindMembers(format);
  format.SetItemOffset("fromGroup", &NetworkMessageFinishTeamSwitch::fromGroup);
  format.SetItemOffset("fromLeader", &NetworkMessageFinishTeamSwitch::fromLeader);
}

void NetworkMessageAskForArbitration::CreateFormat(NetworkMessageFormat &format) {
  // The default is written as an int64_t to have the type of the bound member; a plain 0 would be
  // an int.
  format.Add("sessionNonce", NDTInt64, NCTNone, int64_t(0));
}

void NetworkMessageAskForArbitration::BindMembers(NetworkMessageFormat &format) {
  format.SetItemOffset("sessionNonce", &NetworkMessageAskForArbitration::sessionNonce);
}

void NetworkMessageAskForApplyDoDamage::CreateFormat(NetworkMessageFormat &format) {
  format.Add("who", NDTRef, NCTNone, NetworkId{});
  format.Add("owner", NDTRef, NCTNone, NetworkId{});
  // The other string items in these formats use NCTNone; this one differs because the ammunition
  // name goes through the string table.
  format.Add("ammo", NDTString, NCTDefault, RString());
  format.Add("damage", NDTFloat, NCTNone, 0.0f);
  format.Add("hits", NDTFloatArray, NCTNone, AutoArray<float>());
}

void NetworkMessageAskForApplyDoDamage::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageAskForApplyDoDamage;
  format.SetItemOffset("who", &M::who);
  format.SetItemOffset("owner", &M::owner);
  format.SetItemOffset("ammo", &M::ammo);
  format.SetItemOffset("damage", &M::damage);
  format.SetItemOffset("hits", &M::hits);
}

// ---- transfers ----

int32_t VoteMissionMessage::TransferMsg(NetworkMessageContext &context) {
  VOTE_SWITCH_CHECK(NetworkMessageVoteMission)
  VOTE_SWITCH_MOVE(Transfer, "name", name)
  VOTE_SWITCH_MOVE(Transfer, "diff", diff)
  return TMOK;
}

int32_t VotingMissionProgressMessage::TransferMsg(NetworkMessageContext &context) {
  VOTE_SWITCH_CHECK(NetworkMessageVotingMissionProgress)
  VOTE_SWITCH_MOVE(Transfer, "missions", missions)
  VOTE_SWITCH_MOVE(Transfer, "missionVotes", missionVotes)
  // The receiver pairs the two arrays by index: a peer's message with
  // fewer counts than missions (or the other way) is cut to the shorter.
  if (!context.IsSending() && missions.Size() != missionVotes.Size()) {
    // With 5 missions and 3 counts the length is 3: the last two missions go and the counts stay
    // as they are. A sending context skips this, so a sender's own lists are not altered.
    const int length = std::min(missions.Size(), missionVotes.Size());
    // Logged before the resizing, because both sizes are read from the arrays and would afterwards
    // show the cut length twice.
    LogErrorLine(VotingProgressLengthsFormat, missions.Size(), missionVotes.Size(), length);
    missions.Resize(length);
    missionVotes.Resize(length);
  }
  // Moved after the cut, so a failure here still leaves the two arrays matched.
  VOTE_SWITCH_MOVE(Transfer, "diff", diff)
  return TMOK;
}

int32_t AskForTeamSwitchMessage::TransferMsg(NetworkMessageContext &context) {
  VOTE_SWITCH_CHECK(NetworkMessageAskForTeamSwitch)
  return TransferTeamSwitchItems(context, *this);
}

int32_t TeamSwitchResultMessage::TransferMsg(NetworkMessageContext &context) {
  VOTE_SWITCH_CHECK(NetworkMessageTeamSwitchResult)
  if (const int32_t e = TransferTeamSwitchItems(context, *this); e != TMOK) return e;
  VOTE_SWITCH_MOVE(Transfer, "result", result)
  return TMOK;
}

int32_t FinishTeamSwitchMessage::TransferMsg(NetworkMessageContext &context) {
  // Tests for the exact finish class, not the shared base, since the two items after the common
  // five exist only there.
  VOTE_SWITCH_CHECK(NetworkMessageFinishTeamSwitch)
  if (const int32_t e = TransferTeamSwitchItems(context, *this); e != TMOK) return e;
  VOTE_SWITCH_MOVE(TransferRef, "fromGroup", fromGroup)
  VOTE_SWITCH_MOVE(TransferRef, "fromLeader", fromLeader)
  return TMOK;
}

int32_t AskForArbitrationMessage::TransferMsg(NetworkMessageContext &context) {
  VOTE_SWITCH_CHECK(NetworkMessageAskForArbitration)
  VOTE_SWITCH_MOVE(Transfer, "sessionNonce", sessionNonce)
  return TMOK;
}

int32_t AskForApplyDoDamageMessage::TransferMsg(NetworkMessageContext &context) {
  // The damaged object is held by a SoftLink and so needs TransferSoftRef, while the owner is a
  // PermanentLink and goes through TransferRef; the format describes both as plain NDTRef items.
  VOTE_SWITCH_CHECK(NetworkMessageAskForApplyDoDamage)
  VOTE_SWITCH_MOVE(TransferSoftRef, "who", who)
  VOTE_SWITCH_MOVE(TransferRef, "owner", owner)
  VOTE_SWITCH_MOVE(Transfer, "ammo", ammo)
  VOTE_SWITCH_MOVE(Transfer, "damage", damage)
  VOTE_SWITCH_MOVE(Transfer, "hits", hits)
  return TMOK;
}

#undef VOTE_SWITCH_CHECK
#undef VOTE_SWITCH_MOVE
