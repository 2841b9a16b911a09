#pragma once
// A landscape for the land segment tests: the recording engine as GEngine
// (its vertex buffers are one dummy buffer), a scene double as GScene,
// heights and terrain materials the test gives, and textures that record
// the mipmap measure asked of them and whether they take requests.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landSegment.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/materialEnums.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Scene/shadowFixtures.hpp"

namespace segmenttest {

// A texture that may refuse mipmap requests ahead of drawing.
class SegmentTexture : public landtest::RecordingTexture {
public:
  explicit SegmentTexture(const char *name, bool inUse = true) : RecordingTexture(name), inUse(inUse) {}
  bool IsInUse() const override { return inUse; }
  bool inUse;
};

// A generator of the source with the transform diag(scale, scale, scale).
inline TexGenInfo SegmentGenerator(int32_t source, float scale = 1.0f) {
  TexGenInfo gen;
  gen._uvSource = source;
  Matrix4P m = MIdentity;
  m.SetOrientation(Matrix3P(Vector3P(scale, 0, 0), Vector3P(0, scale, 0), Vector3P(0, 0, scale)));
  gen._uvTransform = m;
  return gen;
}

// A loaded terrain material (vertex shader "Terrain") whose stage i shows
// textures[i] through generator generators[i] (the first set by default).
// A named one is found again by the material bank, so its derived variants
// are shared as those of a material file are.
inline Ref<TexMaterial> SegmentMaterial(const std::vector<Texture *> &textures,
                                        const std::vector<TexGenInfo> &generators = {}, const char *name = nullptr) {
  Ref<TexMaterial> material(name ? new TexMaterial(TexMaterialKey(RStringB(name)), nullptr) : new TexMaterial());
  material->SetShaders(PSNormal, VSTerrain);
  const int n = int(textures.size());
  for (int i = 0; i < n && i < TexMaterial::MaxStages; ++i) {
    const int gen = std::min(i, TexMaterial::MaxTexGens - 1);
    TexStageInfo stage;
    stage._tex = textures[size_t(i)];
    stage._texGen = gen;
    material->SetStage(i, stage);
    material->SetTexGen(gen, i < int(generators.size()) ? generators[size_t(i)] : SegmentGenerator(UVTex));
  }
  material->SetTexGenCount(std::min(n, int(TexMaterial::MaxTexGens)));
  material->SetLastStage(std::max(n - 1, 0));
  return material;
}

class SegmentWorld {
public:
  SegmentWorld() : _previousScene(GScene), _previousLandscape(GLandscape) {
    buffer = new VertexBuffer;
    scope.engine->vertexBuffer = buffer;
    GScene = &scene;
  }
  ~SegmentWorld() {
    GScene = _previousScene;
    GLandscape = _previousLandscape;
  }
  SegmentWorld(const SegmentWorld &) = delete;
  SegmentWorld &operator=(const SegmentWorld &) = delete;

  Landscape &land() { return *scope.landscape; }
  enginetest::RecordingEngine &engine() { return *scope.engine; }
  LandCache &cache() { return *land().GetLandCache(); }

  // land x land squares of grid metres over terrain x terrain vertices,
  // heights from height(x, z), the land cache's segments of segmentSize.
  void Make(int landRange, int terrainRange, float grid, const std::function<float(int, int)> &height,
            int segmentSize = 4) {
    ASSERT_TRUE(land().SetDimensions(landRange, landRange, terrainRange, terrainRange, grid));
    for (int z = 0; z < terrainRange; ++z)
      for (int x = 0; x < terrainRange; ++x) land().SetHeight(x, z, height(x, z));
    LandCacheTestAccess::SetSegmentSize(cache(), segmentSize);
    GLandscape = &land();
  }
  // Makes the material index of every square.
  void PaintAll(TexMaterial *material) {
    RefArray<TexMaterial> &materials = LandscapeTestAccess::Materials(land());
    const int index = materials.Add(Ref<TexMaterial>(material));
    for (int z = 0; z < land().GetLandRange(); ++z)
      for (int x = 0; x < land().GetLandRange(); ++x) LandscapeTestAccess::SetTexIndex(land(), x, z, index);
  }
  void Paint(int x, int z, TexMaterial *material) {
    RefArray<TexMaterial> &materials = LandscapeTestAccess::Materials(land());
    LandscapeTestAccess::SetTexIndex(land(), x, z, materials.Add(Ref<TexMaterial>(material)));
  }
  // A texture kept for the test's lifetime.
  SegmentTexture *Texture(const std::string &name, bool inUse = true) {
    textures.push_back(Ref<::Texture>(new SegmentTexture(name.c_str(), inUse)));
    return static_cast<SegmentTexture *>(textures.back().GetRef());
  }

  banktest::FrameLines lines;
  landtest::LandscapeScope<enginetest::RecordingEngine> scope;
  SceneDouble scene;
  Ref<VertexBuffer> buffer;
  std::vector<Ref<::Texture>> textures;

private:
  AbstractScene *_previousScene;
  Landscape *_previousLandscape;
};

} // namespace segmenttest
