/*
 * Gives each order a plain record whose fields a transfer reads or fills by item name.
 * CreateFormat adds the named items with their type, compression and default; BindMembers then
 * ties each name to a field, so the two must list the same items. A subclass extends its base's
 * list: the vehicle first, then a receiver where the order has one, then the order's own values.
 * Classes that add no field inherit both static functions and differ only in their C++ type and
 * the number from GetNMType, which are what tell such orders apart.
 */
#pragma once
// The message data classes of the orders given inside a crewed vehicle
// (49-57, 170-172): plain records of references, numbers, vectors and
// names. They never take part in update-error weighting: every item has
// error type 0 and both error computations answer 0.
#include <cstdint>

#include "lib/Network/networkMessage.hpp"

namespace VehicleRadioNetSource {
// Source position of the checks that a received message is of the
// order's data class.
constexpr const char *File = "Lib/transportRadio";
// Every order reports this same line, so the expression text is what shows which order refused a
// message.
constexpr int TransferLine = 0;
// These texts are only written to the check report and nothing compiles them, so renaming a
// message class leaves its text stale unless it is changed here as well.
constexpr const char *MoveExpression = "dynamic_cast<NetworkMessageMsgVMove *>(ctx.GetNetworkMessage())";
constexpr const char *FireExpression = "dynamic_cast<NetworkMessageMsgVFire *>(ctx.GetNetworkMessage())";
constexpr const char *FormationExpression = "dynamic_cast<NetworkMessageMsgVFormation *>(ctx.GetNetworkMessage())";
constexpr const char *SimpleCommandExpression =
    "dynamic_cast<NetworkMessageMsgVSimpleCommand *>(ctx.GetNetworkMessage())";
constexpr const char *TargetExpression = "dynamic_cast<NetworkMessageMsgVTarget *>(ctx.GetNetworkMessage())";
constexpr const char *LoadExpression = "dynamic_cast<NetworkMessageMsgVLoad *>(ctx.GetNetworkMessage())";
constexpr const char *AzimutExpression = "dynamic_cast<NetworkMessageMsgVAzimut *>(ctx.GetNetworkMessage())";
constexpr const char *StopTurningExpression =
    "dynamic_cast<NetworkMessageMsgVStopTurning *>(ctx.GetNetworkMessage())";
constexpr const char *FireFailedExpression = "dynamic_cast<NetworkMessageMsgVFireFailed *>(ctx.GetNetworkMessage())";
constexpr const char *LoadMagazineExpression =
    "dynamic_cast<NetworkMessageMsgVLoadMagazine *>(ctx.GetNetworkMessage())";
constexpr const char *WatchTargetExpression = "dynamic_cast<NetworkMessageMsgVWatchTgt *>(ctx.GetNetworkMessage())";
constexpr const char *WatchPosExpression = "dynamic_cast<NetworkMessageMsgVWatchPos *>(ctx.GetNetworkMessage())";
} // namespace VehicleRadioNetSource

// Every order names its vehicle.
class NetworkMessageVMessage : public NetworkMessage {
public:
  // "vehicle".
  static void CreateFormat(NetworkMessageFormat &format);
  // Subclasses call this first and then bind their own items, so an item added to this base
  // reaches all orders through one place.
  static void BindMembers(NetworkMessageFormat &format);
  // Repeated in each subclass because sizeof(*this) is fixed by the class it is written in; an
  // inherited override would answer with the size of the base.
  size_t GetSize() const override { return sizeof(*this); }

  // A network reference and not a pointer, since a pointer means nothing on another machine.
  NetworkId vehicle;
};

// Carries a sender where the orders carry a receiver: an order's sender is found from the
// vehicle's commander, but this report comes from a crew member whom the vehicle alone does not
// identify.
class NetworkMessageMsgVFireFailed : public NetworkMessageVMessage {
public:
  // "vehicle", "sender".
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  size_t GetSize() const override { return sizeof(*this); }

  NetworkId sender;
  int32_t GetNMType() const override { return NMTMsgVFireFailed; }
};

// Declares a receiver of its own and does not derive from NetworkMessageVReceiverBase, so a change
// to that base does not reach the fire, target and watch-target orders.
class NetworkMessageMessageWithTarget : public NetworkMessageVMessage {
public:
  // "vehicle", "receiver", "target".
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  size_t GetSize() const override { return sizeof(*this); }

  NetworkId receiver;
  // Names the entity aimed at, not the sender's target record; the receiving side looks up or
  // makes a record for it.
  NetworkId target;
};

// This class and the two below share one layout. Their separate types let a transfer refuse, say,
// a fire message offered to a target order.
class NetworkMessageMsgVTarget : public NetworkMessageMessageWithTarget {
public:
  size_t GetSize() const override { return sizeof(*this); }
  int32_t GetNMType() const override { return NMTMsgVTarget; }
};
class NetworkMessageMsgVFire : public NetworkMessageMessageWithTarget {
public:
  size_t GetSize() const override { return sizeof(*this); }
  int32_t GetNMType() const override { return NMTMsgVFire; }
};
class NetworkMessageMsgVWatchTgt : public NetworkMessageMessageWithTarget {
public:
  size_t GetSize() const override { return sizeof(*this); }
  int32_t GetNMType() const override { return NMTMsgVWatchTgt; }
};

class NetworkMessageMsgVMove : public NetworkMessageVMessage {
public:
  // "vehicle", "destination".
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  size_t GetSize() const override { return sizeof(*this); }

  // In-class defaults such as this one match those given in CreateFormat, so a new record starts
  // with the same values.
  Vector3P destination{0, 0, 0};
  int32_t GetNMType() const override { return NMTMsgVMove; }
};

// The vehicle is the whole content; the formation order itself has no value to send.
class NetworkMessageMsgVFormation : public NetworkMessageVMessage {
public:
  size_t GetSize() const override { return sizeof(*this); }
  int32_t GetNMType() const override { return NMTMsgVFormation; }
};

// The orders addressed to one crew member.
class NetworkMessageVReceiverBase : public NetworkMessageVMessage {
public:
  // "vehicle", "receiver".
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  size_t GetSize() const override { return sizeof(*this); }

  NetworkId receiver;
};

class NetworkMessageMsgVSimpleCommand : public NetworkMessageVReceiverBase {
public:
  // "vehicle", "receiver", "cmd".
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  size_t GetSize() const override { return sizeof(*this); }

  // The SimpleCommand value as a plain number, for example 7 for SCFire. Inserting a command in
  // the middle of that enum changes what the later numbers mean to a peer.
  int32_t cmd = 0;
  int32_t GetNMType() const override { return NMTMsgVSimpleCommand; }
};

class NetworkMessageMsgVLoad : public NetworkMessageVReceiverBase {
public:
  // "vehicle", "receiver", "weapon".
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  size_t GetSize() const override { return sizeof(*this); }

  // An index here, unlike the weapon of the load-magazine message, which is a name.
  int32_t weapon = 0;
  int32_t GetNMType() const override { return NMTMsgVLoad; }
};

class NetworkMessageMsgVAzimut : public NetworkMessageVMessage {
public:
  // "vehicle", "azimut".
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  size_t GetSize() const override { return sizeof(*this); }

  float azimut = 0.0f;
  int32_t GetNMType() const override { return NMTMsgVAzimut; }
};

// Derives from the azimut message, so a dynamic_cast to NetworkMessageMsgVAzimut accepts it too,
// while the opposite cast fails.
class NetworkMessageMsgVStopTurning : public NetworkMessageMsgVAzimut {
public:
  size_t GetSize() const override { return sizeof(*this); }
  int32_t GetNMType() const override { return NMTMsgVStopTurning; }
};

class NetworkMessageMsgVLoadMagazine : public NetworkMessageVReceiverBase {
public:
  // "vehicle", "receiver", "magazineCreator", "magazineId", "weapon",
  // "muzzle".
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  size_t GetSize() const override { return sizeof(*this); }

  // Creator and id together identify the magazine, so both have to travel.
  int32_t magazineCreator = 0;
  int32_t magazineId = 0;
  RString weapon;
  RString muzzle;
  int32_t GetNMType() const override { return NMTMsgVLoadMagazine; }
};

class NetworkMessageMsgVWatchPos : public NetworkMessageVReceiverBase {
public:
  // "vehicle", "receiver", "position".
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  size_t GetSize() const override { return sizeof(*this); }

  Vector3P position{0, 0, 0};
  int32_t GetNMType() const override { return NMTMsgVWatchPos; }
};
