#pragma once
// The formats a server sends its clients. When a player joins, the server
// sends the format of every message type from 4 to NMTN - 1 as a message of
// type 1 whose items are messages of type 0 (name and specs of one item).
// The client keeps each received format in place of its own and binds the
// received items to the members of its own data classes by name; from then
// on it encodes and decodes the types from 4 on with the server's formats.
#include <cstdint>
#include <deque>
#include <memory>

#include "lib/Network/networkComponent.hpp"
#include "lib/Network/networkMessage.hpp"

// The data class of type 0: one item of a format.
class NetworkMessageMsgFormatItem : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTMsgFormatItem; }
  bool CanBeSaved() const override { return false; }
  size_t GetSize() const override { return sizeof(*this); }

  RString name;
  NetworkFormatSpecs specs;
};

// The data class of type 1: the format of the message type `index`.
class NetworkMessageMsgFormat : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);
  int32_t GetNMType() const override { return NMTMsgFormat; }
  bool CanBeSaved() const override { return false; }
  size_t GetSize() const override { return sizeof(*this); }

  int32_t index = -1;
  AutoArray<NetworkNestedMessage> items;
};

// Copies a whole format into the context's format message when sending, or
// out of it when receiving (the received items are unbound); 0. A context
// over another data class reports the check and transfers nothing.
int32_t TransferFormatMsg(NetworkMessageContext &context, NetworkMessageFormat &format);
// Copies one item's name and specs to or from a type-0 message.
int32_t TransferFormatItemMsg(NetworkMessageContext &context, NetworkFormatItem &item);

// The formats a client received from the server, element i for the type
// i + 4, and the binding of their items to the client's own data classes.
class NetworkReceivedFormats {
public:
  // `own` gives the client's own formats, bound to its data classes.
  explicit NetworkReceivedFormats(const NetworkComponent &own) : _own(own) {}

  // The client's format of a type: its own for 0 to 3, the received one for
  // 4 to NMTN - 1 once it has arrived; none otherwise.
  const NetworkMessageFormat *GetFormat(int32_t type) const;
  // Takes a received type-1 message: an index outside 4 to NMTN - 1 is
  // ignored; otherwise the format is stored and bound.
  void Receive(NetworkMessageMsgFormat &message);
  // Binds every received item whose name (without case) and data type
  // equal those of a bound item of the client's own format to the same
  // member. Type 3 binds nothing; a code outside the table reports the
  // check "Unknown message type".
  void BindReceivedFormat(NetworkMessageFormat &format, int32_t type) const;
  // Sets every member of the message bound in the client's own format to
  // its own default, so that a member the server's format lacks keeps it.
  // Nested messages are left alone; a generic or invalid item reports
  // "Bad data type %d".
  void InitMessageDefaults(NetworkMessage &message, int32_t type) const;
  // The number of elements (types 4 up to the highest received).
  int Size() const { return int(_formats.size()); }

private:
  struct Received {
    NetworkMessageFormat format;
    bool arrived = false;
  };
  const NetworkComponent &_own;
  std::deque<Received> _formats;
};

// The server's part of a player's set-up: the format of every type from 4
// to NMTN - 1 through the endpoint's immediate send, guaranteed. The number
// of formats handed over.
int SendFormatsToPlayer(NetworkComponent &server, int32_t player, int32_t time);
