#pragma once
// Script variables of objects and groups sent to the other machines: the
// transfer of a script value into bytes (the archive of object state in its
// network version) and back, and the two messages that carry a variable of
// an object (221) or of a group (225): the owner by its network id, the
// variable's name and the value's bytes (none for nil).
#include <cstdint>

#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/gameValue.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Network/networkObject.hpp"

// The archive version of script values sent over the network.
constexpr int32_t ScriptValueTransferVersion = 0x20001;
// Said when a value without data is asked to travel.
constexpr const char *UninitializedTransferMessage = "Transfer of uninitialized variables is not supported";

// Writes the value through a saving archive of the network version (binary
// database) into bytes; the archive's params are the evaluator. A value
// without data is refused with the message above; false as well when the
// value's own transfer fails (it is reported there) or the database cannot
// be written. The bytes are left empty on failure.
[[nodiscard]] bool TransferScriptValueToBytes(const GameValue &value, GameState *state, AutoArray<int> &bytes);
// Reads such bytes back in both passes; false, with a nil value, when they
// do not hold a value.
[[nodiscard]] bool TransferScriptValueFromBytes(const AutoArray<int> &bytes, GameState *state, GameValue &value);

// The data of the variable messages: the owner, the name and the bytes.
class NetworkMessageSetVariable : public NetworkMessage {
public:
  static void CreateFormat(NetworkMessageFormat &format);
  static void BindMembers(NetworkMessageFormat &format);

  NetworkId owner;
  RString name;
  // One element per byte of the transferred value (0 .. 255).
  AutoArray<int> value;

public:
  size_t GetSize() const override { return sizeof(*this); }
};

// One data class per message type, each answering its own type.
template <int32_t Type>
class NetworkMessageSetVariableOf : public NetworkMessageSetVariable {
public:
  int32_t GetNMType() const override { return Type; }
  size_t GetSize() const override { return sizeof(NetworkMessageSetVariableOf); }
};
using NetworkMessageObjectSetVariable = NetworkMessageSetVariableOf<NMTObjectSetVariable>;
using NetworkMessageGroupSetVariable = NetworkMessageSetVariableOf<NMTGroupSetVariable>;

// The object a published variable is sent as: the message type (221 for an
// object, 225 for a group), the owner's network id, the name and the bytes.
class SetVariableMessage : public NetworkSimpleObject {
public:
  SetVariableMessage(int32_t type, const NetworkId &owner, const RString &name, const AutoArray<int> &bytes)
      : _type(type), _owner(owner), _name(name), _bytes(bytes) {}
  int32_t GetNMType(int32_t) const override { return _type; }
  // Sending only: the three items into the message.
  int32_t TransferMsg(NetworkMessageContext &context) override;

private:
  int32_t _type;
  NetworkId _owner;
  RString _name;
  AutoArray<int> _bytes;
};
