// Destruction classes from configuration text: the class "Destroy" (its
// "animations" of any elements, names, probabilities and times) becomes the
// destruction animation of a skinned model; every variant choice and time
// over random values must stay inside the list.
#include <cstdint>
#include <cstring>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Objects/objectDestroyAnim.hpp"

namespace {
class DestroyAnimFrame : public AppFrameFunctions {};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static DestroyAnimFrame quiet;
  GFrameFunctions = &quiet;
  if (size < 4) return 0;
  float random;
  std::memcpy(&random, data, 4);
  data += 4;
  size -= 4;
  ParamFile cfg;
  if (cfg.ParseText(reinterpret_cast<const char *>(data), size, "destroy.cfg") != LSOK) return 0;
  ParamEntryPtr cls = cfg.FindEntry("Destroy");
  if (!cls || !cls->IsClass()) return 0;
  Ref<LODShape> model = new LODShape;
  model->SetName(RString("fuzz"));
  model->_skeleton = new Skeleton;
  Ref<ObjectDestroyAnim> destroy = new ObjectDestroyAnim(model, *cls);
  const int n = destroy->NVariants();
  const float randoms[] = {random, 0.0f, 0.5f, 1.0f, 2.0f, -1.0f};
  for (float r : randoms) {
    const int chosen = destroy->SelectVariant(r);
    if (n == 0 ? chosen != -1 : (chosen < 0 || chosen >= n)) __builtin_trap();
    const float time = destroy->GetTime(r);
    if (n > 0 && !(time == destroy->GetVariant(chosen).time || time != time)) __builtin_trap();
  }
  return 0;
}
