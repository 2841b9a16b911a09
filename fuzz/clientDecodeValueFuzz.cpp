// The client's reading of the network form of script values on random
// input: raw bytes; a known or random type name under a length that is
// right, short, long or huge, followed by random value bytes; and the
// encoded form of an array with random bytes changed or cut off. Nothing
// crashes, no buffer is sized from a length beyond the input, and a failed
// read leaves the value as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/gameValue.hpp"
#include "El/QStream/qstream.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "lib/Network/clientSenders.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"

namespace {

const char *const CdvTypeNames[] = {"SCALAR", "BOOL", "STRING", "OBJECT", "GROUP", "ARRAY",
                                     "CODE",   "ANY",  "NOTHING", "SIDE",  "scalar", "TEXT"};

void CdvPutUint32(std::vector<uint8_t> &bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
}

// The encoded form of an array of a number, a string and a nested array.
std::vector<uint8_t> CdvEncodedArray() {
  GameArrayType inner;
  inner.Add(GameValue(true));
  GameArrayType items;
  items.Add(GameValue(2.0f));
  items.Add(GameValue("x"));
  items.Add(GameValue(inner));
  QOStrStream out;
  if (!EncodeScriptValue(GameValue(items), out)) return {};
  return std::vector<uint8_t>(out.Data(), out.Data() + out.DataSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The frame that takes the report lines, made once.
  static servertest::ServerClock clock;
  static const std::vector<uint8_t> array = CdvEncodedArray();
  static NetworkComponent client;
  clock.errors.clear();
  FuzzBytes in(data, size);
  std::vector<uint8_t> bytes;
  switch (in.Byte() % 3) {
  case 0: bytes.assign(data, data + size); break;
  case 1: {
    const uint8_t pick = in.Byte();
    std::string name;
    if (pick % 4 == 3)
      for (int n = in.Byte() % 12; n > 0; --n) name.push_back(char(in.Byte()));
    else
      name = CdvTypeNames[pick % (sizeof CdvTypeNames / sizeof CdvTypeNames[0])];
    uint32_t length = uint32_t(name.size());
    switch (in.Byte() % 4) {
    case 1: length = length ? length - 1 : 0; break;
    case 2: length += in.Byte(); break;
    case 3: length = uint32_t(in.Int()); break;
    default: break;
    }
    CdvPutUint32(bytes, length);
    bytes.insert(bytes.end(), name.begin(), name.end());
    while (in.More()) bytes.push_back(in.Byte());
    break;
  }
  default: {
    bytes = array;
    if (bytes.empty()) break;
    for (int n = in.Byte() % 8; n > 0; --n) bytes[size_t(uint32_t(in.Int())) % bytes.size()] = in.Byte();
    bytes.resize(size_t(in.Byte()) % (bytes.size() + 1) + (in.Byte() % 2 ? 0 : bytes.size()) / 2);
    if (bytes.size() > array.size()) bytes.resize(array.size());
    break;
  }
  }
  GameValue value(42.0f);
  QIStrStream stream(bytes.data(), uint32_t(bytes.size()));
  if (!NetworkClientEndpoint::DecodeValue(stream, value, client)) {
    // A failed read keeps the value it was given.
    if (value.GetType() != GameScalar || value.GetData()->GetScalar() != 42.0f) std::abort();
  }
  return 0;
}
