// A clock of any time of year, time of day and year (NaN, infinities and
// negative values included) driven through the animate step of a watch on a
// loaded model: every window's v offset is one of 0.0, 0.1, .. 0.9.
#include <cmath>
#include <cstdint>
#include <string>

#include "El/QStream/dataFileNames.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Ui/animatedMapObjects.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Ui/mapObjectModels.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// The folder with the model the target writes, written once.
const testsupport::TempDir &FuzzWatchFolder() {
  static testsupport::TempDir folder;
  static const bool written = [] {
    folder.Write("data/gear.p3d", mapobjectmodels::GearModel());
    return true;
  }();
  (void)written;
  return folder;
}

// A watch on that model, made for each input and released after it with
// its model, so that every run ends holding what it began with.
Ref<Watch> FuzzMakeWatch(ParamFile &resource) {
  FuzzWorkingFolder working(FuzzWatchFolder().Path().string());
  const std::string models = mapobjectmodels::GearModelsConfig;
  if (Pars().ParseText(models.c_str(), models.size(), "config.cpp") != LSOK) __builtin_trap();
  const std::string text = "class RscWatch { model = \"data\\gear\"; position[] = {0, 0, 1};"
                           " selectionDate1 = \"date1\"; selectionDate2 = \"date2\"; selectionDay = \"day\"; };";
  if (resource.ParseText(text.c_str(), text.size(), "watch.cpp") != LSOK) __builtin_trap();
  Ref<Watch> made = new Watch(nullptr, -1, *(resource >> "RscWatch"), false);
  if (!made->GetShape() || !made->GetShape()->LevelShape(0)) __builtin_trap();
  return made;
}

// The v offset of the window's material; NaN without one.
float FuzzWindowOffset(const LODShape *shape, const char *selection) {
  const int section = mapobjectmodels::SectionOfSelection(shape, selection);
  const Shape *level = shape->LevelShape(0);
  const TexMaterial *material = section >= 0 ? level->GetSection(section).GetMaterial() : nullptr;
  const Matrix4P *uv = material ? material->GetUVTransform() : nullptr;
  return uv ? uv->Position().Y() : std::nanf("");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngine(0, [&] {
    // The released model leaves the bank's cache with it.
    modelcache::ModelCacheScope models;
    ParamFile resource;
    Ref<Watch> made = FuzzMakeWatch(resource);
    Watch &watch = *made;
    FuzzBytes in(data, size);
    const Clock previous = Glob().clock;
    const float timeOfDay = in.EdgeFloat(), timeOfYear = in.EdgeFloat();
    Glob().clock.SetTime(timeOfDay, timeOfYear, in.Int());
    LODShapeWithShadow *shape = watch.GetShape();
    {
      ShapeUsedLock lock(shape, 0);
      AnimationContextStorage storage;
      AnimationContext context(storage);
      context.Init(*lock.GetShape());
      watch.Animate(context, 0, false, nullptr, 0);
    }
    for (const char *selection : {"day", "date1", "date2"}) {
      const float v = FuzzWindowOffset(shape, selection);
      const float k = std::nearbyint(v * 10);
      if (!(k >= 0 && k <= 9 && std::fabs(v - 0.1f * k) < 1e-6f)) __builtin_trap();
    }
    Glob().clock = previous;
    made = nullptr;
    Pars().Clear();
  });
}
