// Wound textures on a level of 40 sections: WoundTextureSelections::Apply
// of 3 texture selections of 4 sections each and 1 material selection of 4
// sections (every texture and material ready for the distance asked), in
// applications per second, beside copying the level's sections into a
// fresh context and setting the same 12 textures and 4 materials by index.
#include <benchmark/benchmark.h>

#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/woundInfo.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

constexpr int WoundSections = 40;
constexpr float WoundDistance2 = 100.0f;

// Section s carries texture "t<s % 10>"; t0, t1, t2 are wounded (sections
// 0, 10, 20, 30 each), and the sections 5, 15, 25, 35 carry material m.
struct WoundBenchRig {
  WoundBenchRig() {
    previousFrame = GFrameFunctions;
    GFrameFunctions = &quiet;
    previousEngine = GEngine;
    GEngine = &engine;
    material = GTexMaterialBank().New("m");
    Ref<Shape> level = new Shape;
    (void)level->Resize(3);
    for (int i = 0; i < WoundSections; ++i) level->AddFaceOnly(Poly{0, 1, 2});
    for (int i = 0; i < WoundSections; ++i) {
      SectionProperties p;
      p.SetTexture(GlobLoadTexture(("t" + std::to_string(i % 10) + ".pac").c_str()));
      if (i % 10 == 5) p.SetMaterial(material);
      p.SetAreaOTex(0, 1.0f);
      p.SetAreaOTex(1, 1.0f);
      level->AddSection(ShapeSection(p, 8 * i, 8 * (i + 1)));
    }
    model.AddShape(level, 1);
    const std::string text =
        R"(class Damage { tex[] = {"t0", "w0", "t1", "w1", "t2", "w2"}; mat[] = {"m", "md", "mx"}; };)";
    ParamFile file;
    (void)file.ParseText(text.c_str(), text.size(), "wounds.cpp");
    info = new WoundInfo;
    info->Load(*(file >> "Damage"));
    for (int i = 0; i < info->GetTextures().Size(); ++i) info->GetTextures()[i].wound1->SetLoadedMeasure(1e9f);
    selections.Init(&model, info, RString());
    selections.InitLevel(&model, 0);
    for (int i = 0; i < 3; ++i) wounds[i] = info->GetTextures()[i].wound1;
    damaged = info->GetMaterials()[0].wound1;
  }
  ~WoundBenchRig() {
    selections.ClearLevels();
    info.Free();
    wounds[0].Free();
    wounds[1].Free();
    wounds[2].Free();
    damaged.Free();
    material.Free();
    GEngine = previousEngine;
    GFrameFunctions = previousFrame;
  }

  QuietFrame quiet;
  AppFrameFunctions *previousFrame = nullptr;
  EngineDummy engine;
  Engine *previousEngine = nullptr;
  Ref<TexMaterial> material;
  LODShape model;
  Ref<WoundInfo> info;
  WoundTextureSelections selections;
  Ref<Texture> wounds[3];
  Ref<TexMaterial> damaged;
};

void BM_WoundApply(benchmark::State &state) {
  WoundBenchRig rig;
  ShapeUsedLock lock(&rig.model, 0);
  for (auto _ : state) {
    AnimationContextStorage storage;
    AnimationContext context(storage);
    rig.selections.Apply(context, &rig.model, 0, 1, WoundDistance2);
    benchmark::DoNotOptimize(context.Section(0).GetTexture());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PlainSectionCopyAndSet(benchmark::State &state) {
  WoundBenchRig rig;
  ShapeUsedLock lock(&rig.model, 0);
  const Shape &level = *lock.GetShape();
  for (auto _ : state) {
    AnimationContextStorage storage;
    AnimationContext context(storage);
    context.CopySections(level);
    for (int t = 0; t < 3; ++t)
      for (int k = 0; k < 4; ++k) context.Section(t + 10 * k).SetTexture(rig.wounds[t]);
    for (int k = 0; k < 4; ++k) context.Section(5 + 10 * k).SetMaterial(rig.damaged);
    benchmark::DoNotOptimize(context.Section(0).GetTexture());
  }
  state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_WoundApply);
BENCHMARK(BM_PlainSectionCopyAndSet);
