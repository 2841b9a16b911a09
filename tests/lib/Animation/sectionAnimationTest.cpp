// Section animation on a level of three sections with a selection covering
// the first and the last: hiding, animated texture frames, binding counts,
// the configuration hint and texture-coordinate offsets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Animation/animation.hpp"
#include "lib/Animation/sectionAnimation.hpp"
#include "lib/Engine/txtBank.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

using banktest::DummyEngineScope;
using banktest::FrameLines;

namespace {

constexpr uint32_t Hidden = 0x400000;
// None of the words has the Hidden bit, and the first and third set the bit next to it, so a mask
// that is off by one position would show up. The third word is 0xbf00ff after masking.
const uint32_t SectionFlagWords[3] = {0x1u | 0x800000u, 0x20u, 0xff00ffu & ~Hidden};

// An animated texture group of n frames loaded from the bank.
struct FrameGroup {
  FrameGroup(AbstractTextBank *bank, const char *stem, int n) : group(new AnimatedTexture(bank)) {
    for (int i = 0; i < n; ++i) {
      frames.push_back(bank->Load(("data\\" + std::string(stem) + "." + std::to_string(i) + ".paa").c_str()));
      group->Add(frames.back().GetRef());
    }
  }
  // The textures can be held elsewhere as well, so their link to the animation is cleared before
  // the group goes.
  ~FrameGroup() {
    for (auto &f : frames) f->SetAnimation(nullptr);
  }
  Texture *operator[](int i) const { return frames[size_t(i)].GetRef(); }
  Ref<AnimatedTexture> group;
  std::vector<Ref<Texture>> frames;
};

// A model of one level: three one-triangle sections (a 4-frame texture and
// a material on the first, nothing on the second, a 3-frame texture on the
// third), the selection "lid" (listed in the configuration) covering
// sections 0 and 2, and "bare" (not listed) covering section 1.
struct SectionRig {
  explicit SectionRig(int32_t kind = AnimTypeSkeletal, AbstractTextBank *bank = nullptr)
      : four(bank ? bank : scope.Bank(), "four", 4), three(bank ? bank : scope.Bank(), "three", 3),
        context(storage) {
    model.SetName(RString("data\\my-model (v2).p3d"));
    model._animationType = kind;
    Ref<Shape> level = new Shape;
    // Three points are enough, as all the triangles use points 0, 1 and 2. Each section spans 8
    // units for its one triangle, so the last runs from 16 to 24.
    EXPECT_TRUE(level->Resize(3));
    for (int i = 0; i < 3; ++i) level->AddFaceOnly(Poly{0, 1, 2});
    material = new TexMaterial(TexMaterialKey(RStringB("lid")), nullptr);
    for (int i = 0; i < 3; ++i) {
      SectionProperties p;
      p.SetSpecial(SectionFlagWords[i]);
      if (i == 0) {
        p.SetTexture(four[0]);
        p.SetMaterial(material);
      }
      if (i == 2) p.SetTexture(three[0]);
      level->AddSection(ShapeSection(p, 8 * i, 8 * (i + 1)));
    }
    // lid must be added first, because the tests expect it at selection index 0.
    AddSelection(*level, "lid", {0, 2}, true);
    AddSelection(*level, "bare", {1}, false);
    model.AddShape(level, 1);
  }
  // listed decides whether InitLevel stays quiet or prints the hint about the configuration.
  static void AddSelection(Shape &level, const char *name, const std::vector<int> &sections, bool listed) {
    NamedSelection sel{RString(name)};
    sel.Sections().Init(sections.data(), int(sections.size()));
    sel.SetNeedsSections(listed);
    level.AddNamedSel(sel);
  }
  const Shape &Level() const { return *model.LevelShape(0); }

  // Members are built in this order and destroyed in reverse. The scope comes first since the
  // frame groups may take its bank, and storage stands before the context that is built on it.
  DummyEngineScope scope;
  FrameGroup four, three;
  Ref<TexMaterial> material;
  LODShape model;
  AnimationContextStorage storage;
  AnimationContext context;
};

} // namespace

TEST(SectionAnimation, HideAndUnhideTouchOnlyTheHiddenBitOfTheContextCopy) {
  SectionRig rig;
  AnimationSection lid;
  lid.SetSelection("LID", "");
  lid.InitLevel(&rig.model, 0, "lid", "");
  ASSERT_EQ(lid.GetSelection(0), 0);

  // The context gets a copy of all three sections, although the selection covers two of them. The
  // flags are changed in that copy, and the shared level keeps its own.
  lid.Hide(rig.context, &rig.model, 0);
  ASSERT_EQ(rig.context.NSections(), 3);
  EXPECT_EQ(rig.context.Section(0).Special(), SectionFlagWords[0] | Hidden);
  EXPECT_EQ(rig.context.Section(1).Special(), SectionFlagWords[1]);
  EXPECT_EQ(rig.context.Section(2).Special(), SectionFlagWords[2] | Hidden);
  lid.Unhide(rig.context, &rig.model, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rig.context.Section(i).Special(), SectionFlagWords[i]) << i;
    EXPECT_EQ(rig.Level().GetSection(i).Special(), SectionFlagWords[i]) << "shared level " << i;
  }
  EXPECT_STREQ(lid.GetSelectionNames()[0].Data(), "lid");
  EXPECT_EQ(lid.GetTexture(&rig.model), rig.four[0]);
  EXPECT_EQ(lid.GetMaterial(&rig.model), rig.material.GetRef());

  Ref<TexMaterial> other = new TexMaterial;
  lid.SetMaterial(rig.context, &rig.model, 0, other);
  // A null texture is a value like another: it clears the texture in the context and does not mean
  // "leave as it is".
  lid.SetTexture(rig.context, &rig.model, 0, nullptr);
  EXPECT_EQ(rig.context.Section(2).GetMaterial(), other.GetRef());
  EXPECT_EQ(rig.context.Section(0).GetTexture(), nullptr);
  EXPECT_EQ(rig.Level().GetSection(0).GetTexture(), rig.four[0]);
  EXPECT_EQ(rig.Level().GetSection(2).GetMaterial(), nullptr);
}

TEST(SectionAnimation, AnimatedTextureFramesAndPhases) {
  SectionRig rig;
  AnimationAnimatedTexture lid;
  lid.SetSelection("lid", "");
  lid.InitLevel(&rig.model, 0);
  ASSERT_EQ(lid.GetLevelTextures(0).Size(), 2);

  // The frame is the phase times the frame count, rounded down and kept within the group: 0.999 *
  // 4 = 3.996 gives 3, and 0.5 * 3 = 1.5 gives 1. Phase 1.0 would give frame 4 of 4, so it is held
  // at 3.
  struct Case {
    float phase;
    int frameOfFour, frameOfThree;
  } cases[] = {{0.999f, 3, 2}, {1.0f, 3, 2}, {0.0f, 0, 0}, {0.5f, 2, 1}, {-3.0f, 0, 0}, {7.0f, 3, 2}};
  for (const Case &c : cases) {
    lid.SetTexturePhase(rig.context, &rig.model, 0, c.phase);
    EXPECT_EQ(rig.context.Section(0).GetTexture(), rig.four[c.frameOfFour]) << c.phase;
    EXPECT_EQ(rig.context.Section(2).GetTexture(), rig.three[c.frameOfThree]) << c.phase;
  }

  lid.SetTextureFrame(rig.context, &rig.model, 0, 1);
  lid.SetTextureFrame(rig.context, &rig.model, 0, 3); // only the 4-frame texture has it
  EXPECT_EQ(rig.context.Section(0).GetTexture(), rig.four[3]);
  EXPECT_EQ(rig.context.Section(2).GetTexture(), rig.three[1]);
  // Unlike a phase, a frame number out of range is not clamped: 5 and -1 leave both sections as
  // they were.
  lid.SetTextureFrame(rig.context, &rig.model, 0, 5);
  lid.SetTextureFrame(rig.context, &rig.model, 0, -1);
  EXPECT_EQ(rig.context.Section(0).GetTexture(), rig.four[3]);
  EXPECT_EQ(rig.context.Section(2).GetTexture(), rig.three[1]);
  EXPECT_EQ(rig.Level().GetSection(0).GetTexture(), rig.four[0]);

  lid.DeinitLevel(&rig.model, 0);
  EXPECT_EQ(lid.GetLevelTextures(0).Size(), 0);
}

TEST(SectionAnimation, BindingCountsNestAndUnbalancedUseIsAsserted) {
  SectionRig rig;
  AnimationSection lid;
  lid.SetSelection("lid", "");
  FrameLines lines;
  lid.InitLevel(&rig.model, 0, "lid", "");
  lid.InitLevel(&rig.model, 0, "lid", "");
  // The count goes from 2 to 1, but the selection index is reset by this first DeinitLevel
  // already.
  lid.DeinitLevel(&rig.model, 0);
  EXPECT_EQ(lid.GetInitCount(0), 1);
  EXPECT_EQ(lid.GetSelection(0), -1);
  EXPECT_TRUE(lines.lines.empty());

  // The count goes from 1 to 0 and then to -1, where the assertion reports. Its text is collected
  // in lines and the test goes on.
  lid.DeinitLevel(&rig.model, 0);
  lid.DeinitLevel(&rig.model, 0);
  EXPECT_EQ(lid.GetInitCount(0), -1);
  EXPECT_TRUE(lines.Has("--_initCount[level]>=0"));
  lid.Hide(rig.context, &rig.model, 0);
  EXPECT_TRUE(lines.Has("_initCount[level]>0"));
  // Hide gave up before touching the context, so no copy of the sections was made.
  EXPECT_FALSE(rig.context.AreSectionsCopied());

  AnimationSectionBase plain;
  EXPECT_EQ(plain.GetSelectionNames(), nullptr);
  EXPECT_TRUE(lines.Has("No def"));
  // Both names empty bind nothing.
  plain.InitLevel(&rig.model, 0, "", "");
  EXPECT_EQ(plain.GetSelection(0), -1);
}

TEST(SectionAnimation, UnlistedSelectionPrintsTheConfigurationEntry) {
  SectionRig rig;
  AnimationSection bare;
  FrameLines lines;
  bare.InitLevel(&rig.model, 0, "bare", "");
  const std::vector<std::string> expected = {"report: Selection missing in CfgModels", "report:   class my_model__v2_",
                                             "report:     \"bare\","};
  EXPECT_EQ(lines.lines, expected);

  lines.lines.clear();
  AnimationSection lid;
  lid.InitLevel(&rig.model, 0, "lid", "");
  EXPECT_TRUE(lines.lines.empty());

  struct Case {
    const char *name, *title;
  } cases[] = {{"data\\my-model (v2).p3d", "my_model__v2_"},
               {"a/b/plain", "plain"},
               {"x.y.z", "x"},
               {"", ""}};
  // The directory is dropped, the rest is cut at the first dot, and characters that cannot stand
  // in a class name become underscores. In "my-model (v2)" the space and the opening parenthesis
  // give the double underscore.
  for (const Case &c : cases) EXPECT_STREQ(SectionsClassName(c.name).Data(), c.title) << c.name;
}

TEST(SectionAnimation, UVOffsetMaterialsOnSkeletalModels) {
  SectionRig rig;
  AnimationUV uv;
  uv.SetSelection("LID");
  uv.InitLevel(&rig.model, 0);
  ASSERT_EQ(uv.GetSelection(0), 0);
  // InitLevel puts new materials into the shared level itself. Section 0 had the material "lid"
  // and gets one named after it; section 2 had none and gets the default one.
  TexMaterial *first = rig.Level().GetSection(0).GetMaterial();
  TexMaterial *last = rig.Level().GetSection(2).GetMaterial();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(last, nullptr);
  EXPECT_STREQ(first->GetName().Data(), "$lid_UVChange");
  EXPECT_STREQ(last->GetName().Data(), "$Default_UVChange");
  EXPECT_EQ(rig.Level().GetSection(1).GetMaterial(), nullptr);

  // No context is passed: the offset goes into the materials of the level, into both the direction
  // and the position of the transform, while aside and up stay as in the identity.
  uv.UVOffset(&rig.model, 0.25f, 0.5f, 0);
  for (TexMaterial *material : {first, last}) {
    const Matrix4P *m = material->GetUVTransform();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Direction(), Vector3P(0.25f, 0.5f, 0));
    EXPECT_EQ(m->Position(), Vector3P(0.25f, 0.5f, 0));
    EXPECT_EQ(m->DirectionAside(), Vector3P(1, 0, 0));
    EXPECT_EQ(m->DirectionUp(), Vector3P(0, 1, 0));
  }
}

TEST(SectionAnimation, UVOffsetOnShadowAndSoftwareModels) {
  {
    SectionRig rig;
    // These two lines make level 0 the shadow volume of the model. Binding then warns and leaves
    // the material alone.
    rig.model._special[SLShadowVolume] = 0;
    rig.model._shadowVolumeCount = 1;
    AnimationUV uv;
    uv.SetSelection("lid");
    FrameLines lines;
    uv.InitLevel(&rig.model, 0);
    EXPECT_TRUE(lines.Has("Warning: Shadow volume 'data\\my-model (v2).p3d' has got irrelevant selection 'lid'"));
    EXPECT_EQ(rig.Level().GetSection(0).GetMaterial(), rig.material.GetRef());
  }
  // On a software model, texture coordinates are stored in place of new materials, so the section
  // keeps its own material.
  SectionRig rig(AnimTypeSoftware);
  AnimationUV uv;
  uv.SetSelection("lid");
  uv.InitLevel(&rig.model, 0);
  // Two triangles: three coordinates each.
  EXPECT_EQ(uv.GetU(0).Size(), 6);
  EXPECT_EQ(uv.GetV(0).Size(), 6);
  EXPECT_EQ(rig.Level().GetSection(0).GetMaterial(), rig.material.GetRef());
  FrameLines lines;
  uv.UVOffset(&rig.model, 0.25f, 0.5f, 0);
  EXPECT_TRUE(lines.Has("AnimTypeSoftware unexpected in AnimationUV::UVOffset"));
  uv.Restore(&rig.model, 0);
  EXPECT_TRUE(lines.Has("AnimTypeSoftware unexpected in AnimationUV::Restore"));
  uv.DeinitLevel(&rig.model, 0);
  EXPECT_EQ(uv.GetU(0).Size(), 0);
  // Here the selection index outlasts DeinitLevel, unlike in AnimationSection above; the stored
  // coordinates are what is released.
  EXPECT_EQ(uv.GetSelection(0), 0);
}

TEST(SectionAnimation, LoadedFramesStandInForFramesNotLoadedYet) {
  // Declared before the rig, so that it is destroyed after the textures loaded through it.
  banktest::ReadyFramesBank bank;
  SectionRig rig(AnimTypeSkeletal, &bank);
  AnimationAnimatedTexture lid;
  lid.SetSelection("lid", "");
  lid.InitLevel(&rig.model, 0);

  bank.ready = {rig.four[2]};
  EXPECT_FALSE(lid.AreFramesReady(&rig.model, 0, 2));
  bank.ready = {rig.four[2], rig.three[2]};
  EXPECT_TRUE(lid.AreFramesReady(&rig.model, 0, 2));
  // Only the 4-frame texture has frame 3, and it is not loaded.
  EXPECT_FALSE(lid.AreFramesReady(&rig.model, 0, 3));
  // Neither texture has a frame 9, so there is nothing to wait for.
  EXPECT_TRUE(lid.AreFramesReady(&rig.model, 0, 9));

  // Frame 1 is asked for, but frame 2 is the one loaded and stands in for it. Once nothing is
  // loaded, the same call sets frame 1 itself.
  lid.SetTextureFrameLoaded(rig.context, &rig.model, 0, 1);
  EXPECT_EQ(rig.context.Section(0).GetTexture(), rig.four[2]);
  EXPECT_EQ(rig.context.Section(2).GetTexture(), rig.three[2]);
  bank.ready.clear();
  lid.SetTextureFrameLoaded(rig.context, &rig.model, 0, 1);
  EXPECT_EQ(rig.context.Section(0).GetTexture(), rig.four[1]);
  EXPECT_EQ(rig.context.Section(2).GetTexture(), rig.three[1]);

  // Every frame of both animated textures is asked for; none has data yet.
  EXPECT_FALSE(lid.PrepareFramesAnyLevel(&rig.model, 1.0f));
  for (auto *group : {&rig.four, &rig.three})
    for (auto &frame : group->frames) frame->SetLoadedMeasure(10);
  EXPECT_TRUE(lid.PrepareFrames(&rig.model, 0, 1.0f));
  // A single frame without data, in one of the two textures, is enough to make the answer false.
  rig.three.frames[1]->SetLoadedMeasure(0);
  EXPECT_FALSE(lid.PrepareFrames(&rig.model, 0, 1.0f));
  lid.DeinitLevel(&rig.model, 0);
  // No textures are bound any more, so nothing is left to prepare and the answer is true.
  EXPECT_TRUE(lid.PrepareFramesAnyLevel(&rig.model, 1.0f));
}
