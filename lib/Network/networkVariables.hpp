#pragma once
// Script values as the bytes that the variable messages carry: the archive
// version and the refusal message of their transfer, and the codec through
// which the messages' saved bodies read and write them. A nil value travels
// as no bytes. The publishing of object and group variables is defined here
// too (NetworkManager).
#include <cstdint>

#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/gameValue.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

// The archive version of script values sent over the network.
constexpr int32_t ScriptValueTransferVersion = 0x20001;
// Said when a value without data is asked to travel.
constexpr const char *UninitializedTransferMessage = "Transfer of uninitialized variables is not supported";

// The byte form of script values that the variable messages carry and that
// their saved bodies turn back into script values: Encode makes the bytes
// of a value, Decode the value of bytes; each answers false when it cannot
// (the value or the bytes are then not to be used).
class ScriptValueCodec {
public:
  virtual ~ScriptValueCodec() = default;
  [[nodiscard]] virtual bool Encode(const GameValue &value, AutoArray<uint8_t> &bytes) const = 0;
  [[nodiscard]] virtual bool Decode(const AutoArray<uint8_t> &bytes, GameValue &value) const = 0;
};
// The codec in use: the one installed, else the typed network form that the
// variable senders write (EncodeScriptValue, clientSenders.hpp) and the
// client reads (NetworkClientEndpoint::DecodeValue); objects and groups in
// it resolve through the network manager's client, and read as null when
// the manager has none.
const ScriptValueCodec &GetScriptValueCodec();
// Installs a codec (null: back to the typed network form); the codec
// installed before, which the caller restores when it is done.
const ScriptValueCodec *SetScriptValueCodec(const ScriptValueCodec *codec);
