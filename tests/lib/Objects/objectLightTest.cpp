// A lamp object: its constant colour tints the emissive colour of the first
// section's material while a level is animated skinned, and the colour
// comes back bit for bit afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "lib/Objects/objectLight.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Shape/shapeFixtures.hpp"

namespace objectlighttest {

// A one-level model whose level has two sections with the given materials
// (either may be null), or no section at all.
Ref<LODShapeWithShadow> LampModel(TexMaterial *first, TexMaterial *second, bool sections = true) {
  Ref<Shape> level = shapetest::MakeLevel(2);
  AutoArray<ShapeSection> list;
  if (sections) {
    const FaceData faces = level->Faces();
    const int middle = faces.Next(faces.Begin());
    SectionProperties a, b;
    a.SetMaterial(first);
    b.SetMaterial(second);
    list.Add(ShapeSection(a, faces.Begin(), middle));
    list.Add(ShapeSection(b, middle, faces.End()));
    level->SetFaces(faces, list);
  } else {
    level->ClearFaces();
  }
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->AddShape(level, 1);
  return model;
}

bool SameBits(const Color &a, const Color &b) { return std::memcmp(&a, &b, sizeof(Color)) == 0; }

TEST(ObjectLight, HalvesTheLodDensityUpToOne) {
  Ref<ObjectLight> lamp = new ObjectLight(LampModel(nullptr, nullptr), CreateObjectId{-1, ObjectId()});
  EXPECT_FLOAT_EQ(lamp->AdjustLodDensity(1.6f), 0.8f);
  EXPECT_FLOAT_EQ(lamp->AdjustLodDensity(3), 1);
}

TEST(ObjectLight, SkinnedAnimationTintsTheFirstMaterialAndRestoresIt) {
  Ref<TexMaterial> first = new TexMaterial(), second = new TexMaterial();
  const Color emissive(0.3f, 0.7f, 0.11f, 0.9f), other(0.5f, 0.5f, 0.5f, 1);
  first->SetEmmisive(emissive);
  second->SetEmmisive(other);
  Ref<ObjectLight> lamp = new ObjectLight(LampModel(first, second), CreateObjectId{-1, ObjectId()});
  lamp->SetConstantColor(Color(0.5f, 2, 0.1f, 1));
  AnimationContextStorage storage;
  AnimationContext context(storage);

  lamp->Animate(context, 0, false, nullptr, 0);
  EXPECT_TRUE(SameBits(first->GetEmmisive(), emissive));

  lamp->Animate(context, 0, true, nullptr, 0);
  const Color tinted = first->GetEmmisive();
  EXPECT_FLOAT_EQ(tinted.r, 0.15f);
  EXPECT_FLOAT_EQ(tinted.g, 1.4f);
  EXPECT_FLOAT_EQ(tinted.b, 0.011f);
  EXPECT_FLOAT_EQ(tinted.a, 0.9f);
  EXPECT_TRUE(SameBits(second->GetEmmisive(), other));

  lamp->Deanimate(0, false);
  EXPECT_TRUE(SameBits(first->GetEmmisive(), tinted));
  lamp->Deanimate(0, true);
  EXPECT_TRUE(SameBits(first->GetEmmisive(), emissive));
}

TEST(ObjectLight, ALevelWithoutAFirstMaterialIsLeftAlone) {
  Ref<TexMaterial> second = new TexMaterial();
  const Color other(0.5f, 0.25f, 0.5f, 1);
  second->SetEmmisive(other);
  for (bool sections : {true, false}) {
    Ref<ObjectLight> lamp = new ObjectLight(LampModel(nullptr, second, sections), CreateObjectId{-1, ObjectId()});
    lamp->SetConstantColor(Color(0, 0, 0, 0));
    AnimationContextStorage storage;
  AnimationContext context(storage);
    lamp->Animate(context, 0, true, nullptr, 0);
    lamp->Deanimate(0, true);
    EXPECT_TRUE(SameBits(second->GetEmmisive(), other)) << sections;
    // A level beyond the model's is ignored too.
    lamp->Animate(context, 3, true, nullptr, 0);
  }
}

} // namespace objectlighttest
