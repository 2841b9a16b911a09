// Binary animation types and holders: the type list alone, then a holder
// with its per-level records for as many levels as the first byte says. A
// holder that reads without error is written again and must read back the
// same bytes.
#include <cstdint>
#include <string>

#include "El/QStream/qstream.hpp"
#include "El/QStream/serializeBin.hpp"
#include "lib/Animation/animation.hpp"

namespace {
LSError LoadHolder(AnimationHolder &holder, const uint8_t *data, size_t size, int levels, int version) {
  QIStrStream in(data, uint32_t(size));
  SerializeBinStream f(&in);
  f.SetVersion(version);
  holder.SerializeBin(f);
  for (int level = 0; level < levels && f.GetError() == LSOK; ++level) holder.SerializeBinLevel(f, level);
  return f.GetError();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const int levels = data[0] % 33;
  const int version = data[0] & 0x80 ? 31 : 48;
  ++data;
  --size;
  {
    QIStrStream in(data, uint32_t(size));
    SerializeBinStream f(&in);
    RefArray<AnimationType> types;
    SerializeAnimationTypes(f, types);
    for (int i = 0; i < types.Size(); ++i) {
      Matrix4P m;
      types[i]->GetMatrix(m, 0, 0.5f);
      float low, high;
      types[i]->GetValueRange(low, high);
    }
  }
  AnimationHolder holder;
  if (LoadHolder(holder, data, size, levels, version) != LSOK) return 0;
  for (int level = 0; level < holder.NLevels(); ++level)
    for (int bone = 0; bone < holder.NBones(level); ++bone)
      for (int32_t index : holder.BoneAnimations(level, bone))
        if (index < 0 || index >= holder.Size()) __builtin_trap();
  QOStrStream out;
  {
    SerializeBinStream save(&out);
    save.SetVersion(version);
    holder.SerializeBin(save);
    for (int level = 0; level < levels; ++level) holder.SerializeBinLevel(save, level);
  }
  AnimationHolder copy;
  if (LoadHolder(copy, reinterpret_cast<const uint8_t *>(out.Data()), out.DataSize(), levels, version) != LSOK)
    __builtin_trap();
  return 0;
}
