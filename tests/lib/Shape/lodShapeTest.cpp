// Models: special levels by resolution, filtering of levels, the shadow
// level, names, properties, level limits, load handlers and the engine's
// default instanced drawing of a level.
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "El/Common/timeManager.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/tlMaterial.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

using banktest::FrameLines;

namespace {

// A level of n triangles on three vertices, with one section when it has faces.
Ref<Shape> LodLevel(int faces) {
  // All triangles share the same three vertices, because only their number matters to the tests.
  // The single section is set after the faces are in, so that it can cover them.
  Ref<Shape> level = new Shape;
  EXPECT_TRUE(level->Resize(3));
  level->SetPos(1) = Vector3P(1, 0, 0);
  level->SetPos(2) = Vector3P(0, 0, 1);
  for (int i = 0; i < faces; ++i) level->AddFaceOnly(Poly{0, 1, 2});
  if (faces > 0) level->SetSingleSection(SectionProperties());
  return level;
}

// A model named "m" with one level per resolution.
struct LodModel {
  // Levels without an entry in faces get one triangle. The name is set first because messages
  // logged while levels are being added carry it.
  explicit LodModel(const std::vector<float> &resolutions, const std::vector<int> &faces = {}) {
    shape.SetName(RString("m"));
    for (size_t i = 0; i < resolutions.size(); ++i)
      shape.AddShape(LodLevel(i < faces.size() ? faces[i] : 1), resolutions[i]);
  }
  LODShape shape;
};

// A reference that answers from copies while its level is not in memory.
class UnloadedRef : public ShapeRef {
public:
  explicit UnloadedRef(int faces) : _faces(faces) {}
  int NFaces() const override { return _faces; }
  void Lock() override {}
  void Unlock() override {}
  bool IsLocked() const override { return false; }
  // Never loaded and never loadable, so anything a caller learns about the level must come from
  // the reference itself.
  bool IsLoaded() const override { return false; }
  bool Request(bool) override { return false; }

private:
  int _faces;
};

} // namespace

// ---- special levels ----------------------------------------------------------------------

TEST(LODShapeLevels, SpecialLevelsByResolution) {
  struct Case {
    const char *what;
    std::vector<float> resolutions;
    // The fields hold level indices, with -1 for a level that is absent, except visual and
    // shadowVolumeCount, which are counts. A lone geometry level also serves as view and fire
    // geometry, hence the three zeros of the first case.
    int visual, geometry, view, fire, shadowVolume, shadowVolumeCount;
    const char *logged; // null: nothing logged
  };
  const Case cases[] = {
      {"geometry only", {1e13f}, 0, 0, 0, 0, -1, 0, nullptr},
      {"two shadow volumes", {1, 10000, 10001}, 1, -1, -1, -1, 1, 2, nullptr},
      {"unknown special", {1, 12000}, 1, -1, -1, -1, -1, 0, "m: Unknown spec lod (12000)"},
      {"special of no kind", {1, 5000}, 1, -1, -1, -1, -1, 0, nullptr},
      {"view and fire geometry", {1, 1e13f, 6e15f, 7e15f}, 1, 1, 2, 3, -1, 0, nullptr},
  };
  for (const Case &c : cases) {
    // Has to exist before the model, because an unknown resolution is logged while its level is
    // being added.
    FrameLines frame;
    LodModel m(c.resolutions);
    const LODShape &s = m.shape;
    EXPECT_EQ(s.NVisualLevels(), c.visual) << c.what;
    EXPECT_EQ(s.FindGeometryLevel(), c.geometry) << c.what;
    EXPECT_EQ(s.FindViewGeometryLevel(), c.view) << c.what;
    EXPECT_EQ(s.FindFireGeometryLevel(), c.fire) << c.what;
    EXPECT_EQ(s.FindShadowVolume(), c.shadowVolume) << c.what;
    EXPECT_EQ(s.ShadowVolumeCount(), c.shadowVolumeCount) << c.what;
    if (c.logged) EXPECT_TRUE(frame.Has(c.logged)) << c.what;
    else EXPECT_FALSE(frame.Has("Unknown spec lod")) << c.what;
  }
}

TEST(LODShapeLevels, GeometryPropertiesChooseViewAndFireGeometry) {
  LodModel m({1, 1e13f, 6e15f});
  m.shape.LevelShape(1)->SetNamedProperty("viewgeometry", "1");
  m.shape.LevelShape(1)->SetNamedProperty("firegeometry", "0");
  // The special levels were worked out when the levels were added, before these properties
  // existed, so they must be worked out again.
  m.shape.UpdateSpecialLevels();
  EXPECT_EQ(m.shape.FindViewGeometryLevel(), 1);
  // Without a fire geometry level the view geometry level serves.
  EXPECT_EQ(m.shape.FindFireGeometryLevel(), 2);
  // Geometry-like levels carry the collision flags.
  EXPECT_EQ(m.shape.LevelShape(1)->Special() & 0x280100u, 0x280100u);
}

// Four levels go in and one stays. The level with clip flags 0x2000 and the one with the "notl"
// property are dropped with a message, the 20500 one silently, while clip flags 0x1000 do no harm.
TEST(LODShapeLevels, FinishLevelsDropsLevelsThatMustNotBeKept) {
  FrameLines frame;
  LodModel m({1, 2, 20500, 3});
  m.shape.LevelShape(0)->ClipFlags().SetCondensed(0x1000, 3);
  // The face flags are derived from the clip flags of the vertices, so they are refreshed after
  // each change.
  m.shape.LevelShape(0)->RecalculateFaceFlags();
  m.shape.LevelShape(1)->ClipFlags().SetCondensed(0x2000, 3);
  m.shape.LevelShape(1)->RecalculateFaceFlags();
  m.shape.LevelShape(3)->SetNamedProperty("notl", "1");
  // Adding the 20500 level reported it as unknown; dropping it says nothing.
  frame.lines.clear();
  m.shape.FinishLevels();
  ASSERT_EQ(m.shape.NLevels(), 1);
  EXPECT_EQ(m.shape.Resolution(0), 1.0f);
  EXPECT_TRUE(frame.Has("VDecal  m: 1 (2.000000)"));
  // The message gives the index the level had before anything was dropped, 3, although only one
  // level remains.
  EXPECT_TRUE(frame.Has("TL dropped m: 3 (3.000000)"));
  EXPECT_EQ(frame.lines.size(), 2u);
  // The slots freed by dropping are cleared and do not keep stale references.
  EXPECT_EQ(m.shape.LevelRef(1), nullptr);
}

// Visual levels can cast a shadow only if one of them is simple enough: 3000 and 1500 faces give
// level 1, while 2500 faces alone switch shadows off with a message. A "lodnoshadow" property on
// the last level has the same effect, but without that message.
TEST(LODShapeLevels, ShadowLevel) {
  struct Case {
    const char *what;
    std::vector<int> faces;
    int noShadowLevel; // level with "lodnoshadow" 1, -1 for none
    int expected;      // -1: the level count
    bool tooDetailed;
  };
  const Case cases[] = {
      {"three visual levels", {3000, 1500, 800}, -1, 2, false},
      {"two detailed levels", {3000, 1500}, -1, 1, false},
      {"lodnoshadow on the last", {3000, 1500}, 1, -1, false},
      {"too detailed", {2500}, -1, -1, true},
      {"simple level", {10}, -1, 0, false},
  };
  for (const Case &c : cases) {
    FrameLines frame;
    std::vector<float> resolutions;
    for (size_t i = 0; i < c.faces.size(); ++i) resolutions.push_back(float(i + 1));
    LodModel m(resolutions, c.faces);
    if (c.noShadowLevel >= 0) m.shape.LevelShape(c.noShadowLevel)->SetNamedProperty("lodnoshadow", "1");
    m.shape.FinishLevels();
    // A minimum equal to the level count means that no level casts. It is read after FinishLevels,
    // since that call may drop levels.
    int expected = c.expected < 0 ? m.shape.NLevels() : c.expected;
    EXPECT_EQ(m.shape.GetMinShadow(), expected) << c.what;
    // Comparing with the flag checks both ways: the message must appear in the one case and be
    // absent from the others.
    EXPECT_EQ(frame.Has("Too detailed shadow lod in m (0:1.000000 : 2500) - shadows disabled"), c.tooDetailed)
        << c.what;
  }
}

TEST(LODShapeLevels, AThirtyThirdLevelIsRefused) {
  LODShape shape;
  // AddShape returns the index of the new level, so the resolutions, added in rising order, must
  // come back as 0, 1, 2 and so on.
  for (int i = 0; i < MaxLODLevels; ++i) ASSERT_EQ(shape.AddShape(LodLevel(1), float(i + 1)), i);
  Ref<Shape> extra = LodLevel(1);
  EXPECT_EQ(shape.AddShape(extra, 100), -1);
  EXPECT_EQ(shape.NLevels(), MaxLODLevels);
  // A refused shape is left untouched: it did not get a level reference that would tie it to the
  // model.
  EXPECT_EQ(extra->GetShapeRefIfAny(), nullptr);
}

// ---- names and values --------------------------------------------------------------------

TEST(LODShapeNames, ResolutionNames) {
  struct Case {
    float resolution;
    const char *name;
  };
  const Case cases[] = {
      {1000, "VIEW_GUNNER"}, {1100, "VIEW_PILOT"}, {1.0005e13f, "geometry"}, {1e15f, "memory"},
      {2.1e16f, "wreck"},    {12345, "12345"},     {0.5f, "0.5"},           {6e15f, "geometryView"},
  };
  // Named resolutions match with some slack, so 1.0005e13 is still geometry. A value without a
  // name is printed as a plain number, without trailing zeros.
  for (const Case &c : cases) EXPECT_STREQ(LevelResolutionName(c.resolution), c.name) << c.resolution;
  EXPECT_EQ(LevelCategory(500), 0);
  EXPECT_EQ(LevelCategory(1e13f), 3);
  // 10500 and 11500 fall into different categories, so there is a boundary somewhere between them.
  EXPECT_EQ(LevelCategory(10500), 2);
  EXPECT_EQ(LevelCategory(1.9e16f), 2);
  EXPECT_EQ(LevelCategory(11500), 1);
  EXPECT_EQ(LevelCategory(2.1e16f), 0);
}

TEST(LODShapeNames, LevelNameOfAShadowVolumeLevel) {
  // The second level gets 5 faces so that its count cannot be mistaken for the 1 of the other
  // level or for the 1 after the bar.
  LodModel m({1, 10000}, {1, 5});
  EXPECT_STREQ(m.shape.LevelName(1), "m SV 5|1");
  EXPECT_STREQ(m.shape.LevelName(0), "m 1|1");
  // The new reference reports the same 5 faces but has no shape in memory. The name keeps the face
  // count and loses the part after the bar.
  m.shape._lods[1] = new UnloadedRef(5);
  EXPECT_STREQ(m.shape.LevelName(1), "m SV 5");
}

TEST(LODShapeNames, FindLevelByResolutionWithinOnePercent) {
  LodModel m({1, 10, 1e13f});
  struct Case {
    float resolution;
    int level;
  };
  // The slack is relative to the resolution: 10.05 is half a percent from 10 and matches, 10.2 is
  // two percent off and does not. In the same way 1.005e13 matches even though it differs by 5e10.
  const Case cases[] = {{10.05f, 1}, {10.2f, -1}, {1.005e13f, 2}, {1.02e13f, -1}, {1, 0}};
  for (const Case &c : cases) EXPECT_EQ(m.shape.FindLevelByResolution(c.resolution), c.level) << c.resolution;
}

TEST(LODShapeNames, PropertiesComeFromTheGeometryLevel) {
  FrameLines frame;
  LODShape empty;
  empty.SetName(RString("m"));
  EXPECT_TRUE(empty.GetProperty(RString("class")).IsEmpty());
  EXPECT_TRUE(frame.Has("m: No geometry and no visual shape"));
  LodModel m({1, 1e13f});
  m.shape.LevelShape(0)->SetNamedProperty("class", "visual");
  // The geometry level lacks the property, and the value on the visual level is not used in its
  // place.
  EXPECT_TRUE(m.shape.GetProperty(RString("class")).IsEmpty());
  m.shape.LevelShape(1)->SetNamedProperty("class", "house");
  // Upper and lower case make no difference to the lookup: the name was stored as "class".
  EXPECT_STREQ(m.shape.GetProperty(RString("Class")).Data(), "house");
}

// The expected offsets follow one percent of the diagonal with an upper limit of 0.1. A diagonal
// of 12 would give 0.12 but gets 0.1, and 6.25 gives 0.0625, of which 0.06 is kept.
TEST(LODShapeNames, DefaultShadowOffsetFromTheBoxDiagonal) {
  struct Case {
    float diagonal;
    float offset;
  };
  const Case cases[] = {{2, 0.02f}, {12, 0.1f}, {6.25f, 0.06f}};
  for (const Case &c : cases) {
    LODShape shape;
    shape._minMax[1] = Vector3P(c.diagonal, 0, 0);
    // Filled with a value no case expects, so the result checked below must have been written by
    // the call.
    shape._shadowOffset = FLT_MAX;
    shape.DefaultShadowOffset();
    EXPECT_NEAR(shape.GetShadowOffset(), c.offset, 1e-6f) << c.diagonal;
  }
}

// ---- load handlers -----------------------------------------------------------------------

namespace {
// Keeps the notices as text in order of arrival, so that one comparison covers both their number
// and their sequence.
struct LodCountingHandler : LODShapeLoadHandler {
  std::vector<std::string> calls;
  void LODShapeLoaded(LODShape *) override { calls.push_back("model+"); }
  void LODShapeUnloaded(LODShape *) override { calls.push_back("model-"); }
  void ShapeLoaded(LODShape *, int level) override { calls.push_back("level+" + std::to_string(level)); }
  void ShapeUnloaded(LODShape *, int level) override { calls.push_back("level-" + std::to_string(level)); }
};
} // namespace

TEST(LODShapeHandlers, RegistrationHearsOfEveryLoadedLevel) {
  FrameLines frame;
  // Declared outside the block because the model calls it from its destructor; the handler has to
  // outlive the model.
  LodCountingHandler handler;
  {
    LodModel m({1, 1e13f});
    m.shape.AddLoadHandler(&handler);
    EXPECT_EQ(handler._registeredCount, 1);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"model+", "level+0", "level+1"}));
    handler.calls.clear();
  }
  // The model's destruction tells the handler and unregisters it.
  EXPECT_EQ(handler.calls, (std::vector<std::string>{"level-0", "level-1", "model-"}));
  EXPECT_EQ(handler._registeredCount, 0);
  LODShape other;
  // The handler is no longer registered anywhere, so removing it is reported as an error and
  // changes nothing.
  other.RemoveLoadHandler(&handler);
  EXPECT_TRUE(frame.Has("Handler not present"));
}

// ---- instanced drawing -------------------------------------------------------------------

namespace {

// Takes the calls that the inherited DrawInstanced makes and stores their arguments instead of
// drawing. The tests can then check how sections were grouped and which state was set for them.
class InstancingEngine : public enginetest::RecordingEngine {
public:
  struct Range {
    int beg, end, bias;
  };
  std::vector<Range> ranges;
  std::vector<std::pair<Color, float>> instanceInfo;
  std::vector<uint32_t> setupFlags;
  int instances = 0, meshLevels = 0;

  void SetInstanceInfo(int32_t, const Color &color, float shadowIntensity, bool) override {
    instanceInfo.emplace_back(color, shadowIntensity);
  }
  void BeginInstance(int32_t, const Matrix4P &, float, uint32_t, int32_t, const DrawParameters &) override {
    ++instances;
  }
  bool BeginMeshLevel(int32_t, int32_t, const Shape &, const EngineShapeProperties &, uint32_t, int32_t,
                      int32_t) override {
    // Reports the level as begun, so that its sections go on to be set up and drawn.
    return true;
  }
  // Counted at the end, so a level that was begun but not closed would be missing from the total.
  void EndMeshLevel(int32_t, const Shape &) override { ++meshLevels; }
  void SetupSection(int32_t, const ShapeSection &section, const MipmapState &, TexMaterial *, int32_t, uint32_t flags,
                    const TLMaterial &, uint32_t, const EngineShapeProperties &) override {
    setupFlags.push_back(flags);
    (void)section;
  }
  void DrawSectionRange(int32_t, const Shape &, int beg, int end, int32_t bias, int32_t, int32_t,
                        const DrawParameters &) override {
    ranges.push_back({beg, end, bias});
  }
};

// Replaces the global engine for one test and puts the former one back, even if an ASSERT leaves
// early. Declare the engine before the scope, so that it is destroyed after the global has let go
// of it.
struct LodEngineScope {
  explicit LodEngineScope(Engine *engine) : previous(GEngine) { GEngine = engine; }
  ~LodEngineScope() { GEngine = previous; }
  Engine *previous;
};

Ref<Shape> SectionedLevel(const std::vector<uint32_t> &flags) {
  Ref<Shape> level = LodLevel(int(flags.size()));
  // LodLevel came with one section over all faces. The level starts afresh so that the sections
  // added below are the only ones and begin at index 0.
  level->ClearFaces();
  for (int i = 0; i < int(flags.size()); ++i) level->AddFaceOnly(Poly{0, 1, 2});
  for (int i = 0; i < int(flags.size()); ++i) {
    SectionProperties p;
    p.SetSpecial(flags[size_t(i)]);
    // Each section covers one triangle, which takes 8 units of offset, so section 2 runs from 16
    // to 24.
    level->AddSection(ShapeSection(p, 8 * i, 8 * (i + 1)));
  }
  return level;
}

} // namespace

// The section flagged 0x400000 is hidden and splits the four sections into the runs 0 to 2 and 3
// to 4, with the end excluded. Two instances therefore give four ranges.
TEST(DrawInstanced, EachInstanceDrawsTheRunsAroundHiddenSections) {
  InstancingEngine engine;
  LodEngineScope scope(&engine);
  Ref<Shape> level = SectionedLevel({0, 0, 0x400000, 0});
  ObjectInstanceInfo instances[2];
  instances[0].color = Color(1, 0, 0, 1);
  instances[0].shadowIntensity = 0.5f;
  instances[1].color = Color(0, 1, 0, 1);
  EngineShapeProperties props;
  engine.DrawInstanced(0, *level, nullptr, props, 0, 0, 3, instances, 2, 10.0f, DefaultDrawParameters);
  EXPECT_EQ(engine.instances, 2);
  EXPECT_EQ(engine.meshLevels, 2);
  ASSERT_EQ(engine.ranges.size(), 4u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(engine.ranges[size_t(2 * k)].beg, 0);
    EXPECT_EQ(engine.ranges[size_t(2 * k)].end, 2);
    EXPECT_EQ(engine.ranges[size_t(2 * k + 1)].beg, 3);
    EXPECT_EQ(engine.ranges[size_t(2 * k + 1)].end, 4);
    EXPECT_EQ(engine.ranges[size_t(2 * k)].bias, 3);
  }
  // State is set up once for each run. Once for each visible section would have made six.
  EXPECT_EQ(engine.setupFlags.size(), 4u);
  // Two entries belong to the instances. The third comes after them and sets colour and shadow
  // intensity back to 1, so that later drawing does not inherit the last instance's values.
  ASSERT_EQ(engine.instanceInfo.size(), 3u);
  EXPECT_EQ(engine.instanceInfo[0].first.r, 1.0f);
  EXPECT_EQ(engine.instanceInfo[0].second, 0.5f);
  const auto &reset = engine.instanceInfo.back();
  EXPECT_EQ(reset.first.r, 1.0f);
  EXPECT_EQ(reset.first.g, 1.0f);
  EXPECT_EQ(reset.first.b, 1.0f);
  EXPECT_EQ(reset.first.a, 1.0f);
  EXPECT_EQ(reset.second, 1.0f);
}

// The flags 2u << 26 raise the bias of their sections to at least 10: 3 becomes 10, while 12 is
// already higher and stays.
TEST(DrawInstanced, RangeBiasFollowsTheSectionFlags) {
  struct Case {
    int32_t bias;
    int32_t expected;
  };
  const Case cases[] = {{3, 10}, {12, 12}};
  for (const Case &c : cases) {
    InstancingEngine engine;
    LodEngineScope scope(&engine);
    // The two flagged sections are drawn as one run. The plain third one forms a second run, which
    // keeps the bias of the call.
    Ref<Shape> level = SectionedLevel({2u << 26, 2u << 26, 0});
    ObjectInstanceInfo instance;
    EngineShapeProperties props;
    engine.DrawInstanced(0, *level, nullptr, props, 0, 0, c.bias, &instance, 1, 1.0f, DefaultDrawParameters);
    ASSERT_EQ(engine.ranges.size(), 2u);
    EXPECT_EQ(engine.ranges[0].end, 2);
    EXPECT_EQ(engine.ranges[0].bias, c.expected) << c.bias;
    EXPECT_EQ(engine.ranges[1].bias, c.bias);
  }
}

TEST(DrawInstanced, PrepareSectionAddsTheFlagsOfItsParameters) {
  InstancingEngine engine;
  LodEngineScope scope(&engine);
  Ref<TexMaterial> material = new TexMaterial();
  ShapeSection plain(SectionProperties(), 0, 8), withMaterial(SectionProperties(), 0, 8);
  plain.SetSpecial(0x4);
  withMaterial.SetSpecial(0x4);
  withMaterial.SetMaterial(material);
  TLMaterial white;
  white.Init();
  TLMaterial::InitFromColor(white, Color(1, 1, 1, 1));
  EngineShapeProperties props;
  DrawParameters shadowed;
  // A nonzero third word adds 0x110 to the section's own 0x4, which gives the 0x114 expected last.
  shadowed.words[2] = 1;
  // The extra flags 0x1000 reach the engine only for a section with a material, so this call
  // yields 0x4 and the next one 0x1004.
  PrepareSection(plain, 0, white, 0, 0x1000, props, DefaultDrawParameters);
  PrepareSection(withMaterial, 0, white, 0, 0x1000, props, DefaultDrawParameters);
  PrepareSection(plain, 0, white, 0, 0, props, shadowed);
  EXPECT_EQ(engine.setupFlags, (std::vector<uint32_t>{0x4, 0x1004, 0x114}));
}

namespace {
struct ShapeSceneDouble : ShapeSceneFunctions {
  int created = 0;
  bool loaded = true;
  bool CreateVertexBuffer(LODShape &shape, int level) override {
    ++created;
    // Attaching a buffer is what makes a second request for the same level find one and create
    // nothing.
    shape.LevelShape(level)->SetVertexBuffer(new VertexBuffer);
    return true;
  }
  bool IsLevelLoaded(LODShape &, int) override { return loaded; }
};
struct SceneScope {
  explicit SceneScope(ShapeSceneFunctions *scene) { SetShapeSceneFunctions(scene); }
  // Goes back to null and not to the scene set before, so these scopes must not be nested.
  ~SceneScope() { SetShapeSceneFunctions(nullptr); }
};
} // namespace

TEST(LODShapeScene, VertexBuffersAndShadowVolumesGoThroughTheScene) {
  ShapeSceneDouble scene;
  SceneScope scope(&scene);
  GGlobalBudget().NewFrame(0.1f);
  // Creating buffers depends on time being left in the frame, so this is checked before relying on
  // it.
  ASSERT_GT(GGlobalBudget().GetAvailable(0), 0.0f);
  LodModel m({1, 10000});
  EXPECT_TRUE(m.shape.PrepareVertexBuffer(0));
  EXPECT_TRUE(m.shape.PrepareVertexBuffer(0));
  // Two calls but one buffer: the second call found the buffer of the first.
  EXPECT_EQ(scene.created, 1);
  scene.loaded = false;
  // While the scene reports the level as not loaded, the answer is false and no buffer is made.
  EXPECT_FALSE(m.shape.PrepareShadowVolume());
  scene.loaded = true;
  EXPECT_TRUE(m.shape.PrepareShadowVolume());
  // The total is one buffer for the visual level and one for the shadow volume.
  EXPECT_EQ(scene.created, 2);
  LodModel noShadow({1});
  // A model without a shadow volume has nothing to prepare and counts as ready.
  EXPECT_TRUE(noShadow.shape.PrepareShadowVolume());
}

namespace {
// Records which object each shadow was drawn for and the x position of its transform, enough to
// tell the instances apart.
struct ShadowScene : ShapeSceneFunctions {
  std::vector<std::pair<void *, float>> shadows;
  void DrawObjectShadow(int32_t, void *object, int, int, const Matrix4P &transform, uint32_t) override {
    shadows.emplace_back(object, transform.Position().X());
  }
};
} // namespace

TEST(DrawInstanced, ShadowsAreDrawnPerInstanceObject) {
  InstancingEngine engine;
  LodEngineScope scope(&engine);
  ShadowScene scene;
  SceneScope sceneScope(&scene);
  // The two integers only lend their addresses as distinct identities. The casts below are valid
  // only as long as nothing reads an Object through them.
  int a = 0, b = 0;
  ObjectInstanceInfo instances[2];
  instances[0].object = reinterpret_cast<Object *>(&a); // only compared
  instances[0].transform.SetPosition(Vector3P(3, 0, 0));
  instances[1].object = reinterpret_cast<Object *>(&b);
  engine.DrawShadowInstanced(0, 1, 2, instances, 2, 0);
  // Each instance leads to its own call into the scene, in array order and with its own transform,
  // rather than one call for the whole group.
  ASSERT_EQ(scene.shadows.size(), 2u);
  EXPECT_EQ(scene.shadows[0].first, &a);
  EXPECT_EQ(scene.shadows[0].second, 3.0f);
  EXPECT_EQ(scene.shadows[1].first, &b);
}
