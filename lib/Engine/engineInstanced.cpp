// The engine's default instanced drawing: instances drawn one after another
// through the per-instance and per-section operations of the engine.
#include <algorithm>

#include "El/Common/perfLog.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/tlMaterial.hpp"
#include "lib/Engine/txtBank.hpp"

// DrawInstanced sets up and draws its sections with these defaults and hands the caller's own
// parameters to BeginInstance alone.
const DrawParameters DefaultDrawParameters{};

namespace {
constexpr uint32_t SkippedSections = SectionFlags::IsHidden | SectionFlags::IsHiddenProxy;
constexpr uint32_t InstanceMarkerColor = 0xffff8080;
} // namespace

// Binds the state of one section: picks the mip level, merges material and lighting, adds flags,
// then passes it all to SetupSection. GEngine is used unchecked, so it must be set.
void PrepareSection(const ShapeSection &section, int32_t cb, const TLMaterial &lighting, int32_t value,
                    uint32_t specFlags, const EngineShapeProperties &properties, const DrawParameters &pars) {
  MipmapState state;
  if (AbstractTextBank *bank = GEngine->TextBank()) {
    Texture *texture = section.GetTexture();
    // With this flag, level 0 is requested for the main texture and each material stage. Other
    // textured sections take the level the bank decides.
    if (section.Special() & SectionFlags::NoMipmapBias) {
      if (texture) bank->UseMipmap(texture, 0, 0, 100);
      if (TexMaterial *material = section.GetMaterial()) {
        for (int i = 0; i < TexMaterial::MaxStages; ++i)
          if (Texture *stage = material->GetStageTexture(i)) bank->UseMipmap(stage, 0, 0, 100);
      }
      state.texture = texture;
      state.level = 0;
    } else if (texture) {
      state = bank->GetMipmapState(texture);
    }
  } else {
    state.texture = section.GetTexture();
  }
  // Starts as a copy, so a section without a material still gets the plain lighting.
  TLMaterial combined = lighting;
  TexMaterial *material = section.GetMaterial();
  if (material) material->CombineLighting(combined, lighting);
  uint32_t sectionFlags = section.Special();
  if (pars.words[2] > 0) sectionFlags |= 0x110;
  if (material) sectionFlags |= specFlags & 0x1000;
  GEngine->SetupSection(cb, section, state, material, value, sectionFlags, combined, specFlags, properties);
}

void Engine::DrawInstanced(int32_t cb, const Shape &level, const void *, const EngineShapeProperties &properties,
                           uint32_t specFlags, int32_t value, int32_t bias, const ObjectInstanceInfo *instances,
                           int count, float distance, const DrawParameters &pars) {
  TLMaterial white;
  white.Init();
  TLMaterial::InitFromColor(white, Color(1, 1, 1, 1));
  // Draws sections [beg, end) with state set up once, from section beg, so a range may hold only
  // sections that count as the same draw.
  auto closeRange = [&](int beg, int end) {
    const ShapeSection &first = level.GetSection(beg);
    PrepareSection(first, cb, white, 0, specFlags, properties, DefaultDrawParameters);
    // Two flag bits give a bias of 0, 5, 10 or 15, and the larger of that and the caller's wins:
    // bits of 2 with a bias of 4 give 10.
    int32_t rangeBias = std::max(bias, int32_t(5 * ((first.Special() >> 26) & 3)));
    DrawSectionRange(cb, level, beg, end, rangeBias, 0, 0, DefaultDrawParameters);
  };
  for (int k = 0; k < count; ++k) {
    const ObjectInstanceInfo &instance = instances[k];
    PROFILE_SCOPE(inst, "drw");
    BeginEvent(InstanceMarkerColor, "inst");
    SetInstanceInfo(cb, instance.color, instance.shadowIntensity, true);
    Matrix4P transform = instance.transform;
    BeginInstance(cb, transform, distance, specFlags, value, pars);
    // On false the sections and EndMeshLevel are skipped, but the event is still closed below.
    if (BeginMeshLevel(cb, 0, level, properties, specFlags, value, bias)) {
      int open = -1; // first section of the open range
      for (int i = 0; i < level.NSections(); ++i) {
        const ShapeSection &section = level.GetSection(i);
        if (section.Special() & SkippedSections) {
          if (open >= 0) closeRange(open, i);
          open = -1;
          continue;
        }
        // An open range includes section i - 1, so comparing neighbours is enough. Sections A A
        // hidden A B are drawn as [0, 2), [3, 4) and [4, 5).
        if (open >= 0 && !level.GetSection(i - 1).IsSameDraw(section)) {
          closeRange(open, i);
          open = -1;
        }
        if (open < 0) open = i;
      }
      if (open >= 0) closeRange(open, level.NSections());
      EndMeshLevel(cb, level);
    }
    EndEvent();
  }
  // Puts back white and intensity 1, so later draws don't inherit the values of the last instance.
  SetInstanceInfo(cb, Color(1, 1, 1, 1), 1.0f, true);
}

void Engine::DrawShadowInstanced(int32_t cb, int32_t a, int32_t b, const ObjectInstanceInfo *instances, int count,
                                 uint32_t flags) {
  for (int k = 0; k < count; ++k) {
    Matrix4P transform = instances[k].transform;
    GetShapeSceneFunctions()->DrawObjectShadow(cb, instances[k].object, a, b, transform, flags);
  }
}
