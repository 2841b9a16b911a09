// Flag types and flags: the factory's and creators' rows, the cloth
// rectangle from the fabric selection, the cloth made once the model is
// there and at every move, the bent fabric and its texture, and cloth
// parameters that make no cloth.
#include <gtest/gtest.h>

#include <string>

#include "lib/Engine/txtBank.hpp"
#include "lib/Shape/animationContext.hpp"
#include "tests/lib/Buildings/flagFixtures.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace flagtest {

using testsupport::ExpectNear;

// A level reference that is never loaded (and cannot be asked for).
class UnloadedLevelRef : public ShapeRef {
public:
  void Lock() override {}
  void Unlock() override {}
  bool IsLocked() const override { return false; }
  bool IsLoaded() const override { return false; }
  // Request answers false as well, so a caller that asks for the level and then checks it again
  // still finds it missing; the real reference has to be put back before anything can use the
  // level.
  bool Request(bool) override { return false; }
};

// Both references count the same object, so the flag outlives the local one. EXPECT does not stop
// the test: a class that is not a flag comes back as null and fails again at the caller's first
// use.
Ref<Flag> MakeFlag(const char *name) {
  Ref<Entity> made = CreateNonAIVehicle(name);
  Ref<Flag> flag = dynamic_cast<Flag *>(made.GetRef());
  EXPECT_NE(flag.GetRef(), nullptr) << name;
  return flag;
}

Matrix4P FlagFrame(float angle, const Vector3P &position) {
  Matrix4P m;
  m.SetRotationY(angle);
  m.SetPosition(position);
  return m;
}

TEST_F(FlagTest, TheRowsOfTheFactoryAndTheCreators) {
  // Three simulation names, "flag", "detector" and "detectorflag", lead to the same type class.
  // The two detector rows name neither a model nor a fabric and still receive the cloth parameters
  // from CfgCloth.
  for (const char *name : {"FlagCloth", "DetectorKind", "DetectorFlagKind"}) {
    Ref<EntityType> type = VehicleTypes().New(name);
    auto *flagType = dynamic_cast<FlagType *>(type.GetRef());
    ASSERT_NE(flagType, nullptr) << name;
    EXPECT_FALSE(flagType->IsAbstract());
    EXPECT_FALSE(flagType->NeedsSimulationSecond());
    EXPECT_FLOAT_EQ(flagType->GetClothParams().stretchCoef, 800);
    EXPECT_EQ(flagType->GetClothParams().colPoints, 6);
  }
  Ref<Flag> flag = MakeFlag("FlagCloth");
  EXPECT_TRUE(flag->IsKindOf(FlagClassToken));
  EXPECT_EQ(flag->GetSimulationPrecision(), 0.1f);
  // The start value may lie anywhere within one precision step before zero, so a range is tested
  // instead of a number.
  EXPECT_LE(flag->GetSimulationSkipped(), 0.0f);
  EXPECT_GE(flag->GetSimulationSkipped(), -0.1f);
  for (int level = 0; level < 3; ++level) EXPECT_EQ(flag->IsAnimated(level), 2);
  EXPECT_EQ(flag->GetCloth(), nullptr);
  EXPECT_EQ(flag->GetTexture(), nullptr);
}

TEST_F(FlagTest, TheClothRectangleComesFromTheFabricSelection) {
  Ref<EntityType> type = VehicleTypes().New("FlagCloth");
  auto *flagType = dynamic_cast<FlagType *>(type.GetRef());
  ASSERT_NE(flagType, nullptr);
  // Paired with the ShapeRelease below; the model, its level and the selection are used only
  // between the two calls.
  flagType->ShapeAddRef();
  LODShapeWithShadow *model = flagType->GetShape();
  ASSERT_NE(model, nullptr);
  const int selection = flagType->FabricSelection(0);
  ASSERT_GE(selection, 0);
  EXPECT_EQ(selection, model->FindNamedSel(0, "fabric"));
  flagType->InitClothRectangle();
  // The model's origin moved to its box's centre; the fabric keeps its
  // extent of 1.0 x 0.4 and begins at its first point.
  const Shape *level = model->LevelShape(0);
  const Vector3P first = level->Pos(level->NamedSel(selection).Vertices()[0]);
  const ClothParams &params = flagType->GetClothParams();
  // FlagModel writes the fabric's columns at x 0.2, 0.7 and 1.2 and its rows at y 0.5 and 0.9,
  // hence 1.2 - 0.2 = 1.0 and 0.9 - 0.5 = 0.4. Moving the origin shifts the offsets but not these
  // differences.
  EXPECT_NEAR(params.sizeX, 1.0f, 1e-5f);
  EXPECT_NEAR(params.sizeY, 0.4f, 1e-5f);
  EXPECT_NEAR(params.offsetX, first.X(), 1e-5f);
  EXPECT_NEAR(params.offsetY, first.Y(), 1e-5f);
  flagType->ShapeRelease();

  Ref<EntityType> bare = VehicleTypes().New("FlagBare");
  auto *bareType = dynamic_cast<FlagType *>(bare.GetRef());
  bareType->ShapeAddRef();
  EXPECT_EQ(bareType->FabricSelection(0), -1);
  bareType->InitClothRectangle();
  // Without the selection the rectangle is 0.5 x 0.5 at the origin, whatever the model's points
  // are.
  EXPECT_EQ(bareType->GetClothParams().offsetX, 0);
  EXPECT_EQ(bareType->GetClothParams().offsetY, 0);
  EXPECT_EQ(bareType->GetClothParams().sizeX, 0.5f);
  EXPECT_EQ(bareType->GetClothParams().sizeY, 0.5f);
  bareType->ShapeRelease();
}

TEST_F(FlagTest, TheClothIsMadeOnceTheModelIsLoadedAndAgainAtEveryMove) {
  Ref<Flag> flag = MakeFlag("FlagCloth");
  LODShapeWithShadow *model = flag->GetShape();
  ASSERT_NE(model, nullptr);
  const Matrix4P frame = FlagFrame(0.4f, Vector3P(3, 2, 1));
  // This reference keeps the real level alive while the stub sits in its place in the model.
  Ref<ShapeRef> loaded = model->_lods[0];
  model->_lods[0] = new UnloadedLevelRef;
  // False means "not yet, ask again". True means there is nothing left to wait for, which does not
  // promise a cloth: the bare flag below gets true and a null cloth.
  EXPECT_FALSE(flag->EnsureCloth(frame));
  EXPECT_EQ(flag->GetCloth(), nullptr);
  model->_lods[0] = loaded;
  EXPECT_TRUE(flag->EnsureCloth(frame));
  ASSERT_NE(flag->GetCloth(), nullptr);
  // Columns come from colPoints and rows from rowPoints. Point takes the column first, so the
  // corner opposite (0, 0) is (5, 3).
  EXPECT_EQ(flag->GetCloth()->Columns(), 6);
  EXPECT_EQ(flag->GetCloth()->Rows(), 4);
  EXPECT_EQ(flag->GetTransform().Position(), frame.Position());
  const ClothParams &params = flag->GetFlagType()->GetClothParams();
  // Cloth points are kept in world space: the rectangle's corner, at z = 0 in the model, is
  // carried there by the frame.
  ExpectNear(flag->GetCloth()->Point(0, 0).position, frame.FastTransform(Vector3P(params.offsetX, params.offsetY, 0)));

  // Waved for a while, then moved: a new cloth at rest on the new frame.
  for (int i = 0; i < 10; ++i) flag->SimulateCloth(frame, 0.1f, 0);
  const Vector3P waved = flag->GetCloth()->Point(5, 3).position;
  flag->Move(frame);
  ExpectNear(flag->GetCloth()->Point(5, 3).position,
             frame.FastTransform(Vector3P(params.offsetX + params.sizeX, params.offsetY + params.sizeY, 0)));
  EXPECT_NE(flag->GetCloth()->Point(5, 3).position, waved);
  EXPECT_EQ(flag->GetCloth()->Point(5, 3).velocity, VZero);
  EXPECT_TRUE(flag->EnsureCloth(frame));
  // This has to be asked before the bare flag is made, because that flag logs the very same
  // assertion and the captured lines add up over the test.
  EXPECT_FALSE(lines.Has("Assertion failed '_cloth'"));

  // No fabric, no cloth: the flag is drawn undeformed.
  Ref<Flag> bare = MakeFlag("FlagBare");
  EXPECT_TRUE(bare->EnsureCloth(frame));
  EXPECT_EQ(bare->GetCloth(), nullptr);
  EXPECT_TRUE(lines.Has("Assertion failed '_cloth'"));
}

TEST_F(FlagTest, ClothParametersThatCannotBeSteppedMakeNoCloth) {
  // The rows are a step of zero, a step that is text, a single column, and a grid of 100000 x
  // 100000 = 10,000,000,000 points, more than a 32-bit int can count.
  const char *const cases[] = {
      "stepSize = 0; stretchCoef = 800; fricCoef = 2; windCoef = 1; gravCoef = 1; rowPoints = 4; colPoints = 6;",
      "stepSize = \"fast\"; stretchCoef = 800; fricCoef = 2; windCoef = 1; gravCoef = 1; rowPoints = 4; colPoints = 6;",
      "stepSize = 0.01; stretchCoef = 800; fricCoef = 2; windCoef = 1; gravCoef = 1; rowPoints = 4; colPoints = 1;",
      "stepSize = 0.01; stretchCoef = 800; fricCoef = 2; windCoef = 1; gravCoef = 1; rowPoints = 100000; colPoints = 100000;",
  };
  for (const char *cloth : cases) {
    SCOPED_TRACE(cloth);
    UseFlagConfig(cloth);
    Ref<Flag> flag = MakeFlag("FlagCloth");
    EXPECT_TRUE(flag->EnsureCloth(MIdentity));
    EXPECT_EQ(flag->GetCloth(), nullptr);
    // Stepping a flag that has no cloth must be harmless and must not make one.
    flag->SimulateCloth(MIdentity, 0.1f, 0);
    EXPECT_EQ(flag->GetCloth(), nullptr);
    // The flag lets go of its model before the cache is cleared, so that the next row starts with
    // a new type and a newly loaded model.
    flag.Free();
    GShapes().ClearCache();
  }
}

TEST_F(FlagTest, AnimateBendsTheFabricToTheClothAndPutsTheTextureOnIt) {
  Ref<Flag> flag = MakeFlag("FlagCloth");
  const Matrix4P frame = FlagFrame(0.7f, Vector3P(10, 3, -4));
  ASSERT_TRUE(flag->EnsureCloth(frame));
  // A cloth at rest lies exactly where the model has the fabric, so without this waving the
  // position check below would pass even if Animate did nothing.
  for (int i = 0; i < 20; ++i) flag->SimulateCloth(frame, 0.05f, 0);
  Ref<Texture> red = GlobLoadTexture("data\\red.paa");
  ASSERT_NE(red.GetRef(), nullptr);
  flag->SetTexture(red);
  EXPECT_EQ(flag->GetTexture(), red.GetRef());

  LODShapeWithShadow *model = flag->GetShape();
  // The lock keeps the level in place for as long as the reference to it, and both contexts below,
  // are in use.
  ShapeUsedLock lock(model, 0);
  const Shape &level = *lock.GetShape();
  AnimationContextStorage storage;
  AnimationContext context(storage);
  context.Init(level);
  flag->Animate(context, 0, false, nullptr, 0);
  // Animate writes to the context's own copy of the vertices; the shared level keeps its rest
  // positions, which the loops below read as their reference.
  ASSERT_TRUE(context.AreVerticesCopied());
  const ClothParams &params = flag->GetFlagType()->GetClothParams();
  const ClothGrid &cloth = *flag->GetCloth();
  const int selection = flag->GetFlagType()->FabricSelection(0);
  const WeightedSelection &fabric = level.NamedSel(selection).Vertices();
  ASSERT_GT(fabric.Size(), 0);
  const Matrix4P inverse = flag->GetInvTransform();
  for (int i = 0; i < fabric.Size(); ++i) {
    const int v = fabric[i];
    // A point's place in the rectangle as fractions from 0 to 1: the middle column, 0.5 from the
    // first in a width of 1.0, gives u = 0.5.
    const float u = (level.Pos(v).X() - params.offsetX) / params.sizeX;
    const float w = (level.Pos(v).Y() - params.offsetY) / params.sizeY;
    ExpectNear(context.Pos(v), inverse.FastTransform(cloth.PositionAt(u, w)), 1e-4f);
    // The cloth is in world space and the context in model space, hence the inverse. Normals are
    // directions, so they are only rotated; the flag's position must not enter.
    ExpectNear(context.Normal(v), inverse.Rotate(cloth.NormalAt(u, w)), 0.02f);
  }
  // The pole's triangle stays where the model has it.
  for (int v = 0; v < level.NVertex(); ++v) {
    bool inFabric = false;
    for (int i = 0; i < fabric.Size(); ++i) inFabric |= fabric[i] == v;
    if (!inFabric) {
      EXPECT_EQ(context.Pos(v), level.Pos(v)) << v;
    }
  }
  // The fabric's sections show the texture.
  ASSERT_TRUE(context.AreSectionsCopied());
  const Buffer<int> &sections = level.NamedSel(selection).Sections();
  ASSERT_GT(sections.Size(), 0);
  for (int i = 0; i < sections.Size(); ++i) EXPECT_EQ(context.Section(sections[i]).GetTexture(), red.GetRef());

  // A flag without a cloth only gets its texture.
  Ref<Flag> still = MakeFlag("FlagCloth");
  still->SetTexture(red);
  AnimationContextStorage stillStorage;
  AnimationContext stillContext(stillStorage);
  stillContext.Init(level);
  still->Animate(stillContext, 0, false, nullptr, 0);
  EXPECT_FALSE(stillContext.AreVerticesCopied());
  ASSERT_TRUE(stillContext.AreSectionsCopied());
  EXPECT_EQ(stillContext.Section(sections[0]).GetTexture(), red.GetRef());
}

} // namespace flagtest
