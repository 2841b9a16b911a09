#pragma once
// The messages with which players vote for the next mission (181) and see
// how the vote stands (182), switch from one unit to another during a game
// (217 to 219), ask for the arbitration of the session (214), and ask the
// owner of an object to apply damage another machine computed (177).
//
// Every type is a data class bound to its format (all of message class
// create, none weighed by the update error) and a message object that
// transfers itself into it. A transfer into a data object of another class
// writes the check line of its own class and moves nothing.
#include <cstdint>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkMessage.hpp"

// Said when a received mission vote pairs a different number of missions
// and vote counts: both arrays are cut to the shorter length.
constexpr const char *VotingProgressLengthsFormat =
    "VotingMissionProgress: %d missions with %d vote counts, both cut to %d";

// ---- data classes ----

// 181: "name" (the mission) and "diff" (the difficulty).
class NetworkMessageVoteMission : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTVoteMission; }
  size_t GetSize() const override { return sizeof(*this); }

  RString name;
  RString diff;
};

// 182: "missions", "missionVotes" (small unsigned) and "diff".
class NetworkMessageVotingMissionProgress : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTVotingMissionProgress; }
  size_t GetSize() const override { return sizeof(*this); }

  AutoArray<LocalizedString> missions;
  AutoArray<int> missionVotes;
  RString diff;
};

// The five items the team switch types begin with: "player", "from", "to",
// "killer" and "respawn". Not a type of its own: the three types derive
// from it side by side, so that none passes for another.
class NetworkMessageTeamSwitchItems : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);

  int32_t player = 0;
  NetworkId from;
  NetworkId to;
  NetworkId killer;
  bool respawn = false;
};

// 217: the five team switch items.
class NetworkMessageAskForTeamSwitch : public NetworkMessageTeamSwitchItems {
public:
  int32_t GetNMType() const override { return NMTAskForTeamSwitch; }
  size_t GetSize() const override { return sizeof(*this); }
};

// 218: the five, then "result" (true: the switch is granted).
class NetworkMessageTeamSwitchResult : public NetworkMessageTeamSwitchItems {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTTeamSwitchResult; }
  size_t GetSize() const override { return sizeof(*this); }

  bool result = true;
};

// 219: the five, then "fromGroup" and "fromLeader".
class NetworkMessageFinishTeamSwitch : public NetworkMessageTeamSwitchItems {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTFinishTeamSwitch; }
  size_t GetSize() const override { return sizeof(*this); }

  NetworkId fromGroup;
  NetworkId fromLeader;
};

// 214: "sessionNonce", all 64 bits raw.
class NetworkMessageAskForArbitration : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTAskForArbitration; }
  size_t GetSize() const override { return sizeof(*this); }

  int64_t sessionNonce = 0;
};

// 177: "who", "owner", "ammo" (through the string table), "damage" and
// "hits".
class NetworkMessageAskForApplyDoDamage : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTAskForApplyDoDamage; }
  size_t GetSize() const override { return sizeof(*this); }

  NetworkId who;
  NetworkId owner;
  RString ammo;
  float damage = 0;
  AutoArray<float> hits;
};

// ---- message objects ----
// References travel as network ids: an object without one goes as no
// object, and a received id that names nothing, or an object of another
// class, reads as null.

// A player's vote: the mission and the difficulty's name.
#define VOTE_MISSION_MEMBERS(M)                                                                              \
  M(RString, name)                                                                                           \
  M(RString, diff)
NETWORK_MESSAGE_OBJECT_FILLED(VoteMission, VoteMissionMessage, VOTE_MISSION_MEMBERS)

// How the mission vote stands: the missions that have votes, the number of
// votes of each (paired by index) and the difficulty's name. A received
// message whose two arrays differ in length keeps the shorter length of
// both, so that every mission has its count.
#define VOTING_MISSION_PROGRESS_MEMBERS(M)                                                                   \
  M(AutoArray<LocalizedString>, missions)                                                                    \
  M(AutoArray<int>, missionVotes)                                                                            \
  M(RString, diff)
NETWORK_MESSAGE_OBJECT_FILLED(VotingMissionProgress, VotingMissionProgressMessage, VOTING_MISSION_PROGRESS_MEMBERS)

// A team switch: the player who switches, the person left and the one
// taken, the killer (null for none), and whether it happens as a respawn.
#define TEAM_SWITCH_MEMBERS(M)                                                                               \
  M(int32_t, player)                                                                                         \
  M(PermanentLink<Person>, from)                                                                             \
  M(PermanentLink<Person>, to)                                                                               \
  M(PermanentLink<EntityAI>, killer)                                                                         \
  M(bool, respawn)
NETWORK_MESSAGE_OBJECT_FILLED(AskForTeamSwitch, AskForTeamSwitchMessage, TEAM_SWITCH_MEMBERS)

// The answer to a team switch request; the switch is granted unless the
// sender says otherwise.
class TeamSwitchResultMessage : public NetworkMessageObject {
public:
  static constexpr int32_t Type = NMTTeamSwitchResult;
  int32_t GetNMType(int32_t) const override { return Type; }
  int32_t TransferMsg(NetworkMessageContext &context) override;
  TEAM_SWITCH_MEMBERS(NETWORK_MESSAGE_OBJECT_MEMBER)
  bool result = true;
};

// A team switch carried out, with the group of the person left and that
// group's leader.
#define FINISH_TEAM_SWITCH_MEMBERS(M)                                                                        \
  TEAM_SWITCH_MEMBERS(M)                                                                                     \
  M(PermanentLink<AIGroup>, fromGroup)                                                                       \
  M(LLink<AIBrain>, fromLeader)
NETWORK_MESSAGE_OBJECT_FILLED(FinishTeamSwitch, FinishTeamSwitchMessage, FINISH_TEAM_SWITCH_MEMBERS)

// A request for the arbitration of the session by its 64-bit number.
// Nothing in the system sends or handles it.
#define ASK_FOR_ARBITRATION_MEMBERS(M) M(int64_t, sessionNonce)
NETWORK_MESSAGE_OBJECT_FILLED(AskForArbitration, AskForArbitrationMessage, ASK_FOR_ARBITRATION_MEMBERS)

// Damage computed here for the owner of the damaged object to apply: the
// object, the entity that caused it, the ammunition type's name, the
// overall damage and the damage of each hit point.
#define ASK_FOR_APPLY_DO_DAMAGE_MEMBERS(M)                                                                   \
  M(SoftLink<Object>, who)                                                                                   \
  M(PermanentLink<EntityAI>, owner)                                                                          \
  M(RString, ammo)                                                                                           \
  M(float, damage)                                                                                           \
  M(AutoArray<float>, hits)
NETWORK_MESSAGE_OBJECT_FILLED(AskForApplyDoDamage, AskForApplyDoDamageMessage, ASK_FOR_APPLY_DO_DAMAGE_MEMBERS)
