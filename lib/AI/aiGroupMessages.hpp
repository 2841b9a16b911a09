#pragma once
// The network messages of a group: its creation on the other machines (78:
// its centre, number, waypoints and player role) and its update (79: main
// subgroup, leader, fire discipline, behaviour, detection counts, courage,
// flight, current waypoint and attack permission), with their formats and
// error weights, and the receiving machine's maker of a group from 78.
#include <cstddef>
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/networkObject.hpp"

class AIGroup;

namespace AIGroupMessageSource {
// Source position of the checks that a message is of the expected data
// class, and of the check that an updated group has a mission.
constexpr const char *File = "lib/AI/aiGroupMessages";
constexpr int TransferLine = 0;
constexpr const char *CreateExpression = "dynamic_cast<NetworkMessageCreateAIGroup *>(ctx.GetNetworkMessage())";
constexpr const char *UpdateExpression = "dynamic_cast<NetworkMessageUpdateAIGroup *>(ctx.GetNetworkMessage())";
constexpr const char *CurrentExpression = "GetCurrent()";
} // namespace AIGroupMessageSource

// The creation of a group (78).
class NetworkMessageCreateAIGroup : public NetworkMessageNetworkObject {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTCreateAIGroup; }
  size_t GetSize() const override { return sizeof(NetworkMessageCreateAIGroup); }

  NetworkId center;
  int32_t id = 0;
  AutoArray<NetworkNestedMessage> waypoints;
  int32_t roleIndex = -1;
};

// The update of a group (79).
class NetworkMessageUpdateAIGroup : public NetworkMessageNetworkObject {
public:
  // Error weights of the items.
  static constexpr float RefError = 10000.0f, StateError = 100.0f, CountError = 0.1f, CourageError = 100.0f;

  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  size_t GetSize() const override { return sizeof(NetworkMessageUpdateAIGroup); }
  bool CanBeSaved() const override { return false; }

  NetworkId mainSubgroup;
  NetworkId leader;
  int32_t semaphore = 0;
  int32_t combatModeMinor = 0;
  int32_t enemiesDetected = 0;
  int32_t unknownsDetected = 0;
  float forceCourage = 0;
  float courage = 0;
  bool flee = false;
  int32_t waypointIndex = 0;
  bool attackEnabled = false;
};

// The group's format of a message class: the object items, then the items
// of the creation or of the update.
void CreateAIGroupFormat(int32_t messageClass, NetworkMessageFormat &format);

// The receiving machine's group of a creation message: added to the centre
// the message names under its number, with the sender's network id, not
// local, its waypoints and role read and the waypoint mission started. Null
// (nothing made) for a message of another class or a centre that is none
// or unknown.
AIGroup *CreateAIGroupFromMessage(NetworkMessageContext &context);
