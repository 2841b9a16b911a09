// Drawing a level in engine calls: the vertex-buffer path, the choice of
// the software path, sections that are skipped, the depth bias, the
// context handed on; and the level's texture preparation, requests and
// usage hints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/materialEnums.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/stubTexture.hpp"
#include "lib/Scene/scene.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"
#include "tests/lib/Scene/tlFixtures.hpp"

namespace shapeDrawTest {

using DrawCall = enginetest::RecordingEngine::Call;

// The frame lines with the markers opened and closed.
class MarkerLines : public banktest::FrameLines {
public:
  // Only the name and the colour reach the recorded line, the colour as eight upper-case hex
  // digits, which gives lines such as "begin cuDrw FFFF8080". Markers land in the same list as the
  // other frame lines, so a test sees their order too.
  int32_t BeginEvent(uint32_t color, const char *name) override {
    char text[64];
    std::snprintf(text, sizeof text, "begin %s %08X", name, color);
    lines.push_back(text);
    return 0;
  }
  int32_t EndEvent() override {
    lines.push_back("end");
    return 0;
  }
};

// Adds nothing to its base. The tests need only a buffer that is not null, because the recording
// engine's own switch decides whether it can be drawn.
class PlainBuffer : public VertexBuffer {};

// A material of its own name read from a text naming the pixel shader.
Ref<TexMaterial> MaterialWithShader(int32_t shader) {
  // The shader number is part of the name, so materials for two different shaders never share a
  // key.
  const std::string name = "data\\shader" + std::to_string(shader) + ".qzmat";
  Ref<TexMaterial> m = new TexMaterial(TexMaterialKey(RStringB(name.c_str())));
  std::string text = "PixelShaderID=\"";
  // The text carries the enum's name rather than its number, so the reader has to translate it
  // back. PassesWithACountSkipThroughShaderSections asserts that this round trip gives the number
  // it began with.
  text += GetEnumName(GetEnumNames(PixelShaderID()), shader).Data();
  text += "\";";
  m->ReloadFromText(text.c_str(), int(text.size()));
  return m;
}

// A level of one triangle per section, with the section flags and
// materials given.
Ref<Shape> LevelOfSections(const std::vector<uint32_t> &flags, const std::vector<TexMaterial *> &materials = {}) {
  std::vector<Vector3P> positions;
  for (size_t i = 0; i < flags.size(); ++i) {
    // Section i lies at depth 5 + i, so section 3 is at z = 8, well between the near plane at 1
    // and the far plane at 100 of the fixture's camera.
    const float z = 5 + float(i);
    positions.insert(positions.end(), {Vector3P(0, 0, z), Vector3P(0, 1, z), Vector3P(1, 0, z)});
  }
  Ref<Shape> level = tltest::MakeTLLevel(positions);
  // MakeTLLevel has already put one face over the vertices. It must go first, or the face ranges
  // of the sections below would not begin with their own triangles.
  level->ClearFaces();
  for (size_t i = 0; i < flags.size(); ++i) {
    // Section i owns the vertices 3i to 3i + 2, so section 2 gets 6, 7 and 8.
    const int v = int(3 * i);
    const int beg = level->AddFaceOnly(Poly{v, v + 1, v + 2});
    SectionProperties properties;
    properties.SetSpecial(flags[i]);
    // The list of materials may be shorter than the list of flags, or empty. Sections past its end
    // are left without a material being set.
    if (i < materials.size()) properties.SetMaterial(materials[i]);
    // The section runs from the face just added to the present end of the faces, so it spans
    // exactly that one face. Adding the section before its face, or after the next one, would
    // break this.
    level->AddSection(ShapeSection(properties, beg, level->Faces().End()));
  }
  return level;
}

class ShapeDrawTest : public ::testing::Test {
protected:
  // Setting up the scope hands the engine to the camera, so whatever that records is dropped and a
  // test starts from an empty record.
  ShapeDrawTest() { scope.engine.ClearRecord(); }
  void Draw(const Shape &level, uint32_t clipFlags, uint32_t drawFlags, const AnimationContext *context = nullptr,
            const DrawParameters &pars = DefaultDrawParameters) {
    // The leading -1 and the 0.5 are there to be recognised again: both come back as the first
    // arguments of the recorded SetupMesh call.
    level.Draw(-1, context, Color(1, 1, 1, 1), 0, 0, LightList(), clipFlags, drawFlags, MIdentity, 0.5f, pars);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    // Queries of the device level are left out, so the expected lists do not depend on how often
    // drawing asks for it.
    for (const DrawCall &c : scope.engine.calls)
      if (c.name != "GetDeviceLevel") out.push_back(c.name);
    return out;
  }
  // A level with a vertex buffer the engine can draw.
  Ref<Shape> BufferLevel(const std::vector<uint32_t> &flags, const std::vector<TexMaterial *> &materials = {}) {
    Ref<Shape> level = LevelOfSections(flags, materials);
    level->SetVertexBuffer(new PlainBuffer);
    // This switch belongs to the engine and not to the level, so it also governs other levels
    // drawn later in the same test.
    scope.engine.canDrawFromVertexBuffer = true;
    return level;
  }

  MarkerLines lines;
  tltest::TLScope scope;
};

TEST_F(ShapeDrawTest, ALevelWithoutSectionsAsksTheEngineNothing) {
  Ref<Shape> level = new Shape;
  level->SetVertexBuffer(new PlainBuffer);
  // The buffer and the engine would both allow drawing, so the empty record can only come from the
  // missing sections. The raw record is checked here, without leaving out the device level
  // queries.
  scope.engine.canDrawFromVertexBuffer = true;
  Draw(*level, 0, 0);
  EXPECT_TRUE(scope.engine.calls.empty());
}

TEST_F(ShapeDrawTest, TheVertexBufferPathInOrder) {
  Ref<Shape> level = BufferLevel({0, 0});
  // The draw flag 0x04000000 stands for a depth bias of 5, which reappears as the 5 in BeginMesh
  // and in both DrawSection calls.
  Draw(*level, 0, 0x04000000);
  // Section ranges are half open: BeginMesh gets 0 to 2 for the whole level, and the sections
  // follow as 0 to 1 and 1 to 2. The last argument of BeginMesh is 0 because no animated context
  // is handed on.
  const std::vector<DrawCall> expected = {{"CanDrawFromVertexBuffer", {}},
                                          {"SetupMesh", {-1, 0.5, double(0x04000000)}},
                                          {"BeginMesh", {-1, 0, 2, double(0x04000000), 5, 0}},
                                          {"DrawSection", {-1, 0, 1, 5}},
                                          {"DrawSection", {-1, 1, 2, 5}},
                                          {"EndMesh", {-1}}};
  std::vector<DrawCall> calls;
  for (const DrawCall &c : scope.engine.calls)
    if (c.name != "GetDeviceLevel") calls.push_back(c);
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(lines.lines, (std::vector<std::string>{"begin cuDrw FFFF8080", "end"}));
}

TEST_F(ShapeDrawTest, ARefusedBeginMeshEndsTheDraw) {
  Ref<Shape> level = BufferLevel({0});
  // After a refusal neither DrawSection nor EndMesh may follow, since EndMesh pairs only with an
  // accepted BeginMesh. The empty frame lines show that the marker is not opened before the engine
  // has accepted.
  scope.engine.beginMesh = false;
  Draw(*level, 0, 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"CanDrawFromVertexBuffer", "SetupMesh", "BeginMesh"}));
  EXPECT_TRUE(lines.lines.empty());
}

TEST_F(ShapeDrawTest, WhenTheSoftwarePathIsTaken) {
  struct Case {
    uint32_t faceClip, clipFlags, drawFlags;
    bool fromBuffer;
  };
  // Clip flag 0x40 alone forces the software path, and so does draw flag 0x2, except when the
  // level's own flags say OnSurface. The last row differs from the third and fourth only in that
  // flag.
  const Case cases[] = {
      {0, 0, 0, true},
      {0, 0x40, 0, false},
      {0, 0, 0x2, false},
      {TLClip::UnderSurface, 0, 0x2, false},
      {TLClip::OnSurface, 0, 0x2, true},
  };
  for (const Case &c : cases) {
    scope.engine.ClearRecord();
    Ref<Shape> level = BufferLevel({0});
    level->SetClipFlags(c.faceClip);
    // MakeTLLevel computed the face-flag hints from the earlier clip flags, so they have to be
    // computed again after the change or the draw would see the old ones.
    level->RecalculateFaceFlags();
    Draw(*level, c.clipFlags, c.drawFlags);
    // SetupMesh stands for the vertex-buffer path as a whole: one call means the path was taken,
    // none means the draw went through software.
    EXPECT_EQ(scope.engine.counts["SetupMesh"], c.fromBuffer ? 1 : 0) << c.clipFlags << " " << c.drawFlags;
  }
}

TEST_F(ShapeDrawTest, HiddenSectionsAndTheSectionBias) {
  // Draw bias 5; sections: bias 0, hidden, hidden proxy, bias 15.
  Ref<Shape> level =
      BufferLevel({0, SectionFlags::IsHidden, SectionFlags::IsHiddenProxy | 0x0C000000, 0x0C000000});
  Draw(*level, 0, 0x04000000);
  const auto draws = scope.engine.CallsOf("DrawSection");
  ASSERT_EQ(draws.size(), 2u);
  // The section without a bias takes the draw's 5.
  EXPECT_EQ(draws[0].args, (std::vector<double>{-1, 0, 1, 5}));
  // The section's 15 is used as it is and not added to the draw's 5. Its range is still 3 to 4, so
  // skipped sections keep their numbers.
  EXPECT_EQ(draws[1].args, (std::vector<double>{-1, 3, 4, 15}));
}

TEST_F(ShapeDrawTest, PassesWithACountSkipThroughShaderSections) {
  // The list of materials holds bare pointers and the reference in the loop ends with each pass,
  // so this list keeps the materials alive until the level is built and drawn.
  std::vector<Ref<TexMaterial>> kept;
  std::vector<TexMaterial *> materials;
  std::vector<uint32_t> flags;
  // The order matters to the checks below: the six shaders to be skipped come first, which leaves
  // grass at section 6 and the plain normal shader at section 7.
  const int32_t shaders[] = {PSNormalMapThrough, PSNormalMapSpecularThrough, PSNormalMapThroughSimple,
                             PSNormalMapSpecularThroughSimple, PSTree, PSTreePRT, PSGrass, PSNormal};
  for (int32_t shader : shaders) {
    Ref<TexMaterial> m = MaterialWithShader(shader);
    ASSERT_EQ(m->GetPixelShaderID(0), shader);
    kept.push_back(m);
    materials.push_back(m);
    // Every section gets the same flags, so the shader is the only thing that can make the draw
    // treat them differently.
    flags.push_back(0x1000);
  }
  Ref<Shape> level = BufferLevel(flags, materials);
  DrawParameters pars;
  pars.words[0] = 1;
  Draw(*level, 0, 0, nullptr, pars);
  const auto draws = scope.engine.CallsOf("DrawSection");
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].args[1], 6); // the grass shader
  EXPECT_EQ(draws[1].args[1], 7);
  scope.engine.ClearRecord();
  // The same level with the default parameters draws all eight sections, which shows that the
  // skipping comes from the count and not from the materials.
  Draw(*level, 0, 0);
  EXPECT_EQ(scope.engine.CallsOf("DrawSection").size(), std::size(shaders));
}

TEST_F(ShapeDrawTest, TheContextGoesToTheEngineOnlyWithBothGeometryFlags) {
  Ref<Shape> level = BufferLevel({0});
  // The context works on this storage, so the storage is declared first and outlives it.
  AnimationContextStorage storage;
  AnimationContext context(storage);
  context.Init(*level);
  Draw(*level, 0, 0, &context);
  // Until this copy the context is initialised but has no geometry of its own, and the engine is
  // told 0. Afterwards the same context and level give 1.
  context.CopyVertices(*level);
  Draw(*level, 0, 0, &context);
  const auto begins = scope.engine.CallsOf("BeginMesh");
  ASSERT_EQ(begins.size(), 2u);
  EXPECT_EQ(begins[0].args.back(), 0);
  EXPECT_EQ(begins[1].args.back(), 1);
}

// The software path of Shape::Draw draws with the world's scene.
class ShapeDrawSceneTest : public ::testing::Test {
protected:
  ShapeDrawSceneTest() : _previousScene(GScene) {
    // The scene is created in the body, when the engine scope and the frame lines already exist.
    scene = std::make_unique<Scene>();
    GScene = scene.get();
  }
  // The body of the destructor runs before the members are destroyed, so GScene no longer points
  // at the test's scene when that scene is deleted.
  ~ShapeDrawSceneTest() override { GScene = _previousScene; }
  enginetest::RecordingEngine &Engine() { return *scope.engine; }

  scenetest::SceneScope scope;
  banktest::FrameLines lines;
  std::unique_ptr<Scene> scene;

private:
  AbstractScene *_previousScene;
};

TEST_F(ShapeDrawSceneTest, AnUnlockedStreamedLevelReportsAndWithoutGeometryDrawsNothing) {
  Ref<Shape> level = LevelOfSections({0, 0});
  // A load source makes the level a streamed one, and nothing in this test locks it, which is the
  // state the assertion reports.
  level->SetLoadSource(std::make_unique<ShapeLoadSource>());
  ASSERT_FALSE(level->IsGeometryLocked());
  level->Draw(-1, nullptr, Color(1, 1, 1, 1), 0, 0, LightList(), 0x3F, 0, MIdentity, 0, DefaultDrawParameters);
  // The report does not stop the draw: with the geometry still loaded, one mesh is begun and both
  // sections are drawn.
  EXPECT_EQ(lines.Count("error: lib/Scene/shapeDraw(96) : Assertion failed 'IsLoadLocked()'"), 1);
  EXPECT_EQ(Engine().counts["BeginMeshTL"], 1);
  EXPECT_EQ(Engine().counts["DrawFacesTL"], 2);

  // This empties the engine's record but not the frame lines, so the number of reports goes on
  // from 1 to 2 while the engine's counts start again.
  Engine().ClearRecord();
  level->UnloadGeometry();
  ASSERT_FALSE(level->IsGeometryLoaded());
  level->Draw(-1, nullptr, Color(1, 1, 1, 1), 0, 0, LightList(), 0x3F, 0, MIdentity, 0, DefaultDrawParameters);
  EXPECT_EQ(lines.Count("error: lib/Scene/shapeDraw(96) : Assertion failed 'IsLoadLocked()'"), 2);
  EXPECT_EQ(Engine().counts["BeginMeshTL"], 0);
  EXPECT_EQ(Engine().counts["DrawFacesTL"], 0);
}

// ---- textures --------------------------------------------------------------------------------

class ShapeTexturesTest : public ::testing::Test {
protected:
  Ref<Texture> Load(const char *name, float loaded) {
    Ref<Texture> t = engine.Bank()->Load(name);
    t->SetLoadedMeasure(loaded);
    return t;
  }
  Ref<Shape> LevelWith(Texture *texture, float area, TexMaterial *material = nullptr) {
    Ref<Shape> level = new Shape;
    SectionProperties properties;
    properties.SetTexture(texture);
    properties.SetMaterial(material);
    // The second texture coordinate set gets twice the area of the first, so a test can tell which
    // set a request was based on: an area of 2 gives 2 and 4.
    properties.SetAreaOTex(0, area);
    properties.SetAreaOTex(1, 2 * area);
    // The section has an empty face range, as the texture calls need only its properties.
    level->AddSection(ShapeSection(properties, 0, 0));
    return level;
  }
  banktest::FrameLines lines;
  banktest::DummyEngineScope engine;
};

TEST_F(ShapeTexturesTest, ReadyTexturesAnswerZeroAndAMissingOneLowersTheQuality) {
  Ref<Texture> texture = Load("data\\a.paa", 1000);
  Ref<Shape> level = LevelWith(texture, 2);
  // Starting at 0 shows that the call itself writes the 1 expected for a level whose textures are
  // ready.
  float quality = 0;
  EXPECT_EQ(level->PrepareTextures(100, nullptr, false, &quality), 0);
  EXPECT_EQ(quality, 1);
  EXPECT_EQ(level->PrepareTextures(4000000, nullptr, false, &quality), 1);
  EXPECT_LT(quality, 1);
  EXPECT_FALSE(lines.Has("Assertion failed"));
}

TEST_F(ShapeTexturesTest, WithAnimationsEveryFrameCounts) {
  Ref<Texture> first = Load("data\\a.paa", 1000);
  Ref<Texture> second = Load("data\\b.paa", 0);
  Ref<Texture> third = Load("data\\c.paa", 0);
  // The level refers only to the first frame, which is loaded. Counting the animation reaches the
  // other two, which have nothing loaded, and the answer rises from 0 to 2.
  Ref<AnimatedTexture> animation = new AnimatedTexture(engine.Bank());
  animation->Add(first);
  animation->Add(second);
  animation->Add(third);
  Ref<Shape> level = LevelWith(first, 2);
  EXPECT_EQ(level->PrepareTextures(100, nullptr, false, nullptr), 0);
  EXPECT_EQ(level->PrepareTextures(100, nullptr, true, nullptr), 2);
}

TEST_F(ShapeTexturesTest, RequestsAskForTheAreaAndTheBestMipmapsFlagAsksForNone) {
  Ref<Texture> texture = Load("data\\a.paa", 0);
  Ref<Shape> level = LevelWith(texture, 2);
  // The request with the flag comes first and asks for 1. The 200 that follows, area 2 times 100,
  // can therefore only come from the second call.
  level->RequestTextures(100, nullptr, 0x800000, true);
  EXPECT_FLOAT_EQ(texture->NeededMeasure(), 1);
  level->RequestTextures(100, nullptr, 0, true);
  EXPECT_FLOAT_EQ(texture->NeededMeasure(), 200);
}

TEST_F(ShapeTexturesTest, RequestsOfStagesByScaleAndSource) {
  Ref<Texture> plain = Load("data\\plain.paa", 0);
  Ref<Texture> second = Load("data\\second.paa", 0);
  Ref<Texture> whole = Load("data\\whole.paa", 0);
  Ref<TexMaterial> material = new TexMaterial;
  TexGenInfo scaled;
  scaled._uvSource = UVTex;
  scaled._uvTransform.SetDirectionAside(Vector3P(3, 0, 0));
  // The copy keeps the scale of 3 and changes only the coordinate set, so any difference between
  // the first two stages comes from the areas 2 and 4.
  TexGenInfo secondSet = scaled;
  secondSet._uvSource = UVTex1;
  TexGenInfo none;
  none._uvSource = UVNone;
  material->SetTexGen(0, scaled);
  material->SetTexGen(1, secondSet);
  material->SetTexGen(2, none);
  material->SetTexGenCount(3);
  const Texture *textures[] = {plain, second, whole};
  for (int stage = 0; stage < 3; ++stage) {
    TexStageInfo info;
    info._tex = const_cast<Texture *>(textures[stage]);
    info._texGen = stage;
    // Stages count from 1 here while the texture generators count from 0, so stage 1 uses
    // generator 0 and stage 3 uses the one without a source.
    material->SetStage(stage + 1, info);
  }
  material->SetLastStage(3);
  // The section has no texture of its own, so every request comes from the stages of the material.
  Ref<Shape> level = LevelWith(nullptr, 2, material);
  level->RequestTextures(10, nullptr, 0, true);
  EXPECT_FLOAT_EQ(plain->NeededMeasure(), 1);
  level->RequestTextures(10, nullptr, 0, false);
  // Area, argument and scale are multiplied: 2 * 10 * 3 = 60 for the first set and 4 * 10 * 3 =
  // 120 for the second. A stage without a coordinate source has no area to go by and is queued
  // instead.
  EXPECT_FLOAT_EQ(plain->NeededMeasure(), 2 * 10 * 3);
  EXPECT_FLOAT_EQ(second->NeededMeasure(), 4 * 10 * 3);
  EXPECT_TRUE(whole->IsQueued());
}

TEST_F(ShapeTexturesTest, UsageHintsByShader) {
  // Fixed answers fill in the rest of the texture interface, and only the usage hint is kept for
  // the test to read.
  struct HintTexture : texturetest::StubTexture {
    int32_t AreaOfLevel(int) override { return 1; }
    int32_t Width(int) override { return 1; }
    int32_t Height(int) override { return 1; }
    PacFormat GetFormat() override { return PacFormat(0); }
    TexType GetTextureType() override { return TexType(0); }
    int GetSourceClass() override { return 0; }
    void SetUsageHint(int32_t h) override { hint = h; }
    int32_t hint = 0;
  };
  struct Case {
    int32_t shader, hint;
  };
  const Case cases[] = {{PSNormalMapThrough, 100}, {PSNormalMapSpecularThrough, 100}, {PSNormalMapThroughSimple, 100},
                        {PSNormalMapSpecularThroughSimple, 100}, {PSTree, 100}, {PSTreePRT, 100},
                        {PSGrass, 200}, {PSNormalMap, 0}};
  for (const Case &c : cases) {
    // Two separate textures show that the hint reaches both the section's own texture and the one
    // in the material's stage.
    Ref<HintTexture> own = new HintTexture, stage = new HintTexture;
    Ref<TexMaterial> material = MaterialWithShader(c.shader);
    TexStageInfo info;
    info._tex = stage.GetRef();
    material->SetStage(1, info);
    material->SetLastStage(1);
    Ref<Shape> level = LevelWith(own, 1, material);
    level->SetTextureUsageByShader();
    EXPECT_EQ(own->hint, c.hint) << c.shader;
    EXPECT_EQ(stage->hint, c.hint) << c.shader;
  }
}

} // namespace shapeDrawTest
