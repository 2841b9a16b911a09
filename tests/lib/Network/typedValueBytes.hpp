#pragma once
// The bytes of a script value in the typed network form the variable
// senders write (EncodeScriptValue), as the variable messages carry them.
#include <cstdint>

#include <gtest/gtest.h>

#include "El/Evaluator/gameValue.hpp"
#include "Es/Containers/array.hpp"
#include "lib/Network/clientSenders.hpp"

namespace networktest {

inline AutoArray<uint8_t> TypedValueBytes(const GameValue &value) {
  AutoArray<uint8_t> bytes;
  EXPECT_TRUE(EncodeScriptValue(value, bytes));
  return bytes;
}

} // namespace networktest
