// Random script values (nested arrays, strings with zero bytes, nil values,
// objects and groups with and without network ids, numbers of any bit
// pattern) written by EncodeScriptValue: no crash; a value that encodes
// begins with its type name's length and name, and one that does not
// writes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "El/Evaluator/gameValue.hpp"
#include "El/QStream/qstream.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Network/clientSenders.hpp"
#include "lib/Objects/object.hpp"

namespace {
GameValue FuzzValue(FuzzBytes &in, int depth, Object *object, AIGroup *group) {
  switch (in.Byte() % 9) {
  case 0: return GameValue(in.AnyFloat());
  case 1: return GameValue(bool(in.Byte() & 1));
  case 2: {
    std::string text;
    for (int n = in.Byte() % 16; n > 0; --n) text.push_back(char(in.Byte()));
    // The text ends at a zero byte, as a script string does.
    return GameValue(RString(text.c_str()));
  }
  case 3: return GameValue(new GameDataObject(in.Byte() & 1 ? object : nullptr));
  case 4: return GameValue(new GameDataGroup(in.Byte() & 1 ? group : nullptr));
  case 5: return GameValue(new GameDataNil(GameScalar));
  case 6: return GameValue();
  case 7: return GameValue(new GameDataNil(GameScalar | GameString));
  default: {
    GameArrayType items;
    if (depth < 4)
      for (int n = in.Byte() % 5; n > 0; --n) items.Add(FuzzValue(in, depth + 1, object, group));
    return GameValue(items);
  }
  }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzBytes in(data, size);
  Ref<Object> object = new Object(nullptr, CreateObjectId{});
  Ref<AIGroup> group = new AIGroup(true);
  if (in.Byte() & 1) object->SetNetworkId({in.Int(), in.Int()});
  if (in.Byte() & 1) group->SetNetworkId({in.Int(), in.Int()});
  const GameValue value = FuzzValue(in, 0, object, group);
  QOStrStream out;
  const bool encoded = EncodeScriptValue(value, out);
  if (!value.GetData() || !value.GetType().IsSimple()) {
    if (encoded || out.DataSize() != 0) std::abort();
    return 0;
  }
  if (encoded) {
    const char *name = value.GetType().GetSingle()->_name.Data();
    const uint32_t length = uint32_t(name ? std::strlen(name) : 0);
    if (out.DataSize() < 4 + length) std::abort();
    uint32_t written = 0;
    std::memcpy(&written, out.Data(), 4);
    if (written != length || std::memcmp(out.Data() + 4, name, length) != 0) std::abort();
  } else if (out.DataSize() != 0) {
    std::abort();
  }
  return 0;
}
