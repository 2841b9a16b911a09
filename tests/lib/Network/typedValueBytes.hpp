#pragma once
// The bytes of a script value in the typed network form the variable
// senders write (EncodeScriptValue), as the variable messages carry them.
#include <cstdint>

#include <gtest/gtest.h>

#include "El/Evaluator/gameValue.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Containers/array.hpp"
#include "lib/Network/clientSenders.hpp"

namespace networktest {

inline AutoArray<uint8_t> TypedValueBytes(const GameValue &value) {
  QOStrStream out;
  EXPECT_TRUE(EncodeScriptValue(value, out));
  AutoArray<uint8_t> bytes;
  for (uint32_t i = 0; i < out.DataSize(); ++i) bytes.Add(uint8_t(out.Data()[i]));
  return bytes;
}

} // namespace networktest
