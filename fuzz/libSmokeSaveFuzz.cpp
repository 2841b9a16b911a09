// Saved state of smokes and slops: an archive (text, or binary where any
// float value, NaN and infinities among them, survives) with any keys and
// values, loaded in both passes into a smoke on an animated quad model and
// into a slop, each then stepped and animated once.
#include <cstdint>
#include <vector>

#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/saveFuzzWorld.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Smokes/smoke.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// A quad level whose only section shows a four-frame animated texture.
Ref<LODShapeWithShadow> SmokeFuzzModel(AbstractTextBank *bank, Ref<AnimatedTexture> &group,
                                       std::vector<Ref<Texture>> &frames) {
  Ref<Shape> level = new Shape;
  if (!level->Resize(4)) return nullptr;
  // The corners come out as (0,0), (0,1), (1,0) and (1,1) for i = 0 to 3, so the two faces below
  // share the edge from 1 to 2 and cover the unit square.
  for (int i = 0; i < 4; ++i) level->SetPos(i) = Vector3P(float(i / 2), float(i % 2), 0);
  level->AddFaceOnly(Poly{0, 1, 2});
  level->AddFaceOnly(Poly{1, 3, 2});
  SectionProperties section;
  group = new AnimatedTexture(bank);
  for (int i = 0; i < 4; ++i) {
    const char *names[4] = {"data\\fuzzpuff.0.paa", "data\\fuzzpuff.1.paa", "data\\fuzzpuff.2.paa",
                            "data\\fuzzpuff.3.paa"};
    Ref<Texture> frame = bank->Load(names[i]);
    // A frame that does not load is left out, so the group may hold fewer than four frames, and
    // with none at all the section keeps no texture.
    if (!frame) continue;
    frames.push_back(frame);
    group->Add(frame.GetRef());
  }
  if (!frames.empty()) section.SetTexture(frames[0]);
  section.SetSpecial(Smoke::AnimatedTextureFlag);
  level->SetSingleSection(section);
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->AddShape(level, 1);
  return model;
}

// The first step and the animation run on the values just loaded. The fade is asked for only
// afterwards, so the last step, 0.2 into a fade of 0.5, runs with it under way.
void StepAndAnimate(Smoke &smoke) {
  smoke.Simulate(0.2f, 0);
  AnimationContextStorage storage;
  AnimationContext context(storage);
  smoke.Animate(context, 0, false, nullptr, 0);
  smoke.FadeOutWithin(0.5f);
  smoke.Simulate(0.2f, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The first byte picks the archive format, so an empty input has nothing to read. One byte alone
  // gives an empty archive.
  if (size == 0) return 0;
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  Engine *previousEngine = GEngine;
  EngineDummy engine;
  GEngine = &engine;
  Glob().time = 0;
  {
    const bool binary = data[0] & 1;
    std::vector<uint8_t> bytes(data + 1, data + size);
    QIStrStream in(reinterpret_cast<const char *>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    ParamArchiveLoad ar(in, nullptr, binary);
    if (ar.IsLoaded()) {
      Ref<savefuzz::FuzzEntityType> type = new savefuzz::FuzzEntityType("FuzzSmoke");
      Ref<AnimatedTexture> group;
      std::vector<Ref<Texture>> frames;
      Ref<LODShapeWithShadow> model = SmokeFuzzModel(engine.TextBank(), group, frames);
      Ref<Smoke> smoke = new Smoke(model, type, 0.5f, 0);
      // Smoke and slop load from the same archive under different names, so one input can carry
      // state for both.
      FuzzLoadBothPasses(ar, *smoke, "smoke");
      StepAndAnimate(*smoke);
      Ref<Slop> slop = new Slop(model, type, MIdentity, 180, 1);
      FuzzLoadBothPasses(ar, *slop, "slop");
      StepAndAnimate(*slop);
      // The group is local to this block, so its frames are unlinked from it while it still
      // exists.
      for (Ref<Texture> &f : frames) f->SetAnimation(nullptr);
    }
  }
  // The engine is put back only after the block above has released the models, textures and
  // smokes, which therefore go while the dummy engine is still the current one.
  GEngine = previousEngine;
  GFrameFunctions = previousFrame;
  return 0;
}
