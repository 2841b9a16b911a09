// Wound textures: configuration text holding one "Damage" entry (a class
// or an array, items of any kind) loaded as a wound definition, then the
// selections of a fixed two-level model built with and without a selection
// name, applied at damage levels 0 to 3 and released, level by level.
#include <cstdint>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/woundInfo.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// Level 0: sections with a, b, a + material m, c; selection "hit" holds
// sections 2, 0, 7 (7 is past the sections). Level 1: b and c, selection
// "rest" holds section 1.
void AddWoundFuzzLevel(LODShape &model, const char *const *textures, int count, const char *selection,
                       const int *sections, int selected, TexMaterial *material, float resolution) {
  Ref<Shape> level = new Shape;
  (void)level->Resize(3);
  for (int i = 0; i < count; ++i) level->AddFaceOnly(Poly{0, 1, 2});
  for (int i = 0; i < count; ++i) {
    SectionProperties p;
    p.SetTexture(GlobLoadTexture(textures[i]));
    if (material && i == 2) p.SetMaterial(material);
    level->AddSection(ShapeSection(p, 8 * i, 8 * (i + 1)));
  }
  NamedSelection sel{RString(selection)};
  sel.Sections().Init(sections, selected);
  sel.SetNeedsSections(true);
  level->AddNamedSel(sel);
  model.AddShape(level, resolution);
}

void RunWoundFuzz(WoundInfo *info, LODShape &model, const RString &selection, const RString &alt) {
  WoundTextureSelections selections;
  selections.Init(&model, info, selection, alt);
  for (int level = 0; level < model.NLevels(); ++level) {
    selections.InitLevel(&model, level);
    ShapeUsedLock lock(&model, level);
    for (int damage = 0; damage <= 3; ++damage) {
      AnimationContextStorage storage;
      AnimationContext context(storage);
      selections.Apply(context, &model, level, damage, damage % 2 ? -1.0f : 100.0f);
      selections.ApplyWithOverride(context, &model, level, damage, GlobLoadTexture("a.pac"), GlobLoadTexture("r.pac"),
                                   -1.0f);
    }
    selections.DeinitLevel(&model, level);
  }
  selections.ClearLevels();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  Engine *previousEngine = GEngine;
  {
    EngineDummy engine;
    GEngine = &engine;
    {
      ParamFile file;
      if (file.ParseText(reinterpret_cast<const char *>(data), size, "wounds.cpp") == LSOK) {
        if (ParamEntryPtr damage = file.FindEntry("Damage")) {
          Ref<WoundInfo> info = new WoundInfo;
          info->Load(*damage);
          Ref<TexMaterial> material = GTexMaterialBank().New("m");
          LODShape model;
          const char *first[] = {"a.pac", "b.pac", "a.pac", "c.pac"};
          const int hit[] = {2, 0, 7};
          AddWoundFuzzLevel(model, first, 4, "hit", hit, 3, material, 1);
          const char *second[] = {"b.pac", "c.pac"};
          const int rest[] = {1};
          AddWoundFuzzLevel(model, second, 2, "rest", rest, 1, nullptr, 2);
          RunWoundFuzz(info, model, RString(), RString());
          RunWoundFuzz(info, model, RString("hit"), RString("rest"));
        }
      }
    }
    GTexMaterialBank().FlushUnused();
    GEngine = previousEngine;
  }
  GFrameFunctions = previousFrame;
  return 0;
}
