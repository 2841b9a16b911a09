#pragma once
// A landscape with a multi-layer terrain field, surfaces that grow clutter,
// clutter types read from a configuration, and textures whose pixels the
// tests give: what the clutter tests of several files share.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Clutter/clutterPosMaps.hpp"
#include "lib/Clutter/clutterTypes.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/layerMasks.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Engine/pixelTexture.hpp"

namespace cluttertest {
// Textures by name that record nothing, code-made textures that draw their
// source, and surfaces the test adds.
class ClutterMapTextBank : public landtest::RecordingTextBank {
public:
  Ref<Texture> CreateTexture(ITextureSource *source) override { return Ref<Texture>(new TextureDummy(source)); }
  void AddSurface(SurfaceInfo *surface) { _surfaces.Add(surface); }
};

class ClutterMapEngine : public EngineDummy {
public:
  AbstractTextBank *TextBank() override { return &bank; }
  ClutterMapTextBank bank;
};

// A model of one triangle whose top is height above its base.
inline std::string UprightTriangle(float height) {
  p3dwriter::Level level = p3dwriter::Triangle();
  level.points[1].y = height;
  return p3dwriter::WriteFile("MLOD", {level});
}

// A multi-layer terrain material of `layers` layers whose generator 0 maps
// world metres to texture coordinates by 1/128 (or, without worldPos, takes
// the model's coordinates). Layer j's texture is "data\\l<j>_co.paa".
inline std::string FieldMaterialText(int layers, bool worldPos = true) {
  std::string text = "pixelShaderID=\"TerrainX\"; vertexShaderID=\"Terrain\";\n";
  text += std::string("class texGen0 { uvSource=\"") + (worldPos ? "WorldPos" : "Tex") +
          "\"; class uvTransform { aside[]={0.0078125,0,0}; up[]={0,0,0}; dir[]={0,0.0078125,0}; pos[]={0,0,0}; }; "
          "};\n";
  auto stage = [&text](int index, const std::string &texture) {
    text += "class stage" + std::to_string(index) + " { texture=\"" + texture + "\"; texGen=0; };\n";
  };
  stage(0, "data\\sat.paa");
  stage(1, "data\\mask.paa");
  stage(2, "data\\mid.paa");
  for (int j = 0; j < layers; ++j) {
    stage(3 + 2 * j, "data\\l" + std::to_string(j) + "_nopx.paa");
    stage(4 + 2 * j, "data\\l" + std::to_string(j) + "_co.paa");
  }
  return text;
}

inline std::string LayerTextureName(int layer) { return "data\\l" + std::to_string(layer) + "_co.paa"; }

class ClutterFieldTest : public ::testing::Test {
protected:
  ClutterFieldTest() {
    scope.Write("data\\tuft.p3d", UprightTriangle(0.6f));
    scope.Write("data\\moss.p3d", UprightTriangle(0.05f));
    land().SetWorldFileName(RString("worlds\\plain"));
  }
  ~ClutterFieldTest() override {
    // The maps reference the surfaces: they go first.
    if (scope.landscape) land().ResetClutterBindings();
  }
  Landscape &land() { return *scope.landscape; }
  ClutterMapTextBank &bank() { return scope.engine->bank; }

  // Types 0 "tuft" (0.6 m), 1 "moss" (0.05 m) and 2 "bare" (no model).
  void ReadClutterTypes() {
    const std::string text =
        "class W { class Clutter {\n"
        "  class Tuft { model = \"data\\tuft.p3d\"; swLighting = 0; scaleMin = 1; scaleMax = 1; affectedByWind = 1; };\n"
        "  class Moss { model = \"data\\moss.p3d\"; swLighting = 0; scaleMin = 1; scaleMax = 1; affectedByWind = 1; };\n"
        "  class Bare { model = \"\"; swLighting = 0; scaleMin = 1; scaleMax = 1; affectedByWind = 1; };\n"
        "}; };\n";
    ASSERT_EQ(clutterConfig.ParseText(text.c_str(), text.size(), "clutter.cpp"), LSOK);
    land().InitClutterTypes(*(clutterConfig >> "W"));
  }
  // A surface of the texture bank with rows {cumulative probability, name}.
  SurfaceInfo *Surface(const std::vector<std::pair<float, const char *>> &rows) {
    Ref<SurfaceInfo> surface = new SurfaceInfo();
    for (const auto &[probability, name] : rows) {
      SurfaceClutter row;
      row.probability = probability;
      row.name = RStringB(name);
      surface->_clutter.Add(row);
    }
    bank().AddSurface(surface);
    return surface;
  }
  // The field material of `layers` layers as texture index 1 on every square;
  // layer j's texture grows the clutter of surfaces[j].
  TexMaterial *Field(int layers, const std::vector<SurfaceInfo *> &surfaces = {}, bool worldPos = true) {
    const std::string name = worldPos ? "data\\field.qzmat" : "data\\flat.qzmat";
    scope.Write(name, FieldMaterialText(layers, worldPos));
    land().SetTexture(1, name.c_str(), 1);
    for (int z = 0; z < land().GetLandRange(); ++z)
      for (int x = 0; x < land().GetLandRange(); ++x) land().SetTextureIndex(x, z, 1);
    for (size_t j = 0; j < surfaces.size(); ++j)
      GlobLoadTexture(LayerTextureName(int(j)).c_str())->SetSurface(surfaces[j]);
    return land().GetTerrainMaterial(1);
  }
  static GroundClutterPosMapWithTex *MapOf(TexMaterial *material, int layer) {
    auto *maps = dynamic_cast<GroundClutterPosMaps *>(material->GetCustomData());
    return maps ? maps->Get(layer) : nullptr;
  }

  banktest::FrameLines lines;
  landtest::LandscapeScope<ClutterMapEngine> scope;
  ParamFile clutterConfig;
};

} // namespace cluttertest
