// Skeleton classes through the text parser into skeleton sources: every
// class of "CfgSkeletons" is read (inheritance, bone pairs, the hierarchy),
// and a skeleton built on it looks up each of its bones.
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Animation/rtAnimation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  ParamFile cfg;
  if (cfg.ParseText(reinterpret_cast<const char *>(data), size, "model.cfg") != LSOK) return 0;
  ParamEntryPtr skeletons = cfg.FindEntry("CfgSkeletons");
  if (!skeletons || !skeletons->IsClass()) return 0;
  for (int i = 0; i < skeletons->GetEntryCount(); ++i) {
    ParamEntryPtr cls = skeletons->GetEntry(i);
    if (!cls || !cls->IsClass() || cls->GetName().GetLength() == 0 || cls->GetName().Data()[0] == '$') continue;
    Ref<SkeletonSource> source = new SkeletonSource(skeletons.GetPointer(), cls->GetName());
    for (int b = 0; b < source->NBones(); ++b) {
      const int parent = source->GetParent(b);
      if (parent >= b) __builtin_trap(); // parents precede their children
    }
  }
  return 0;
}
