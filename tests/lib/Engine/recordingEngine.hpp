#pragma once
// An engine for tests: implements the operations without a default and
// records every primitive it receives: 2D rectangles and lines in screen
// pixels, polygons of 3D viewports and the quads of the shared one-face
// model in world space.
#include <vector>

#include "lib/Engine/engine.hpp"
#include "lib/Engine/tlMaterial.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Shape/shape.hpp"

namespace enginetest {

class RecordingEngine : public Engine {
public:
  struct Rect2DCall {
    Draw2DParsExt pars;
    Rect2D rect, clip;
  };
  struct LineCall {
    Line2D line;
    PackedColor c0, c1;
    Rect2D clip;
  };
  struct ViewportPolyCall {
    std::vector<TLVertex2D> vertices;
    MipInfo mip;
    Rect2D clip;
    uint32_t spec;
    const TLMaterial *material;
    int32_t extra;
  };
  // A level drawn through the mesh operations: its vertices at the time,
  // with the texture and lighting its section was set up with.
  struct MeshCall {
    std::vector<Vector3P> positions, normals;
    std::vector<std::pair<float, float>> uvs;
    Texture *texture;
    uint32_t sectionFlags;
    Color diffuse;
  };

  int32_t width = 1024, height = 768;
  bool windowed = true;
  std::vector<Rect2DCall> rects;
  std::vector<LineCall> lines;
  std::vector<ViewportPolyCall> polys;
  std::vector<MeshCall> meshes;
  int beginLines = 0;

  int32_t GetDeviceLevel() const override { return 0; }
  void SetMaterialLights(int32_t, const TLMaterial &) override {}
  void PrepareControlObjectsDraw(float, float, float, float) override {}
  void SetLights(const Color &, const Color &) override {}
  bool SetVideoMode(int32_t, int32_t, int32_t) override { return true; }
  void SetVideoFlag(int32_t, bool) override {}
  void ApplyVideoMode(bool) override {}
  RString GetDeviceName() const override { return RString("recorder"); }
  void ListResolutions(std::vector<int32_t> &) override {}
  void ListRefreshRates(std::vector<int32_t> &) override {}
  void SetGamma(float) override {}
  float GetGamma() const override { return 1; }
  float GetDefaultGamma() const override { return 1; }
  void SetTexture(int32_t, const MipInfo &, const TLMaterial *, uint32_t) override {}
  void DrawSprite3D(const MipInfo &, PackedColor, const Rect2D &) override {}
  void Draw2DPixelExt(const Draw2DParsExt &pars, const Rect2D &rect, const Rect2D &clip) override {
    rects.push_back({pars, rect, clip});
  }
  void SetPolyTexture(const MipInfo &, uint32_t) override {}
  void BeginLines() override { ++beginLines; }
  void DrawPolyPixels(const Vertex2DPixel *, int, const Rect2D &) override {}
  void DrawPolyPixels2(const Vertex2DPixel *, int, const Rect2D &) override {}
  void DrawLinePixels(const Line2D &line, PackedColor c0, PackedColor c1, const Rect2D &clip) override {
    lines.push_back({line, c0, c1, clip});
  }
  void DrawPolyList() override {}
  void Draw3DTexturedPoly(void *, const MipInfo &mip, const TLVertex2D *vertices, int count, const Rect2D &clip,
                          uint32_t spec, const TLMaterial *material, int32_t extra) override {
    polys.push_back({std::vector<TLVertex2D>(vertices, vertices + count), mip, clip, spec, material, extra});
  }
  bool BeginMeshLevel(int32_t, int32_t, const Shape &, const EngineShapeProperties &, uint32_t, int32_t,
                      int32_t) override {
    return true;
  }
  void SetupSection(int32_t, const ShapeSection &, const MipmapState &state, TexMaterial *, int32_t,
                    uint32_t sectionFlags, const TLMaterial &lighting, uint32_t, const EngineShapeProperties &) override {
    setup = {{}, {}, {}, state.texture, sectionFlags, lighting.diffuse};
  }
  void DrawSectionRange(int32_t, const Shape &level, int, int, int32_t, int32_t, int32_t,
                        const DrawParameters &) override {
    MeshCall call = setup;
    for (int i = 0; i < level.NVertex(); ++i) {
      call.positions.push_back(level.Pos(i));
      call.normals.push_back(level.Normal(i));
      call.uvs.push_back({level.U(i), level.V(i)});
    }
    meshes.push_back(call);
  }
  void SetSpecialFlags(int32_t, uint32_t) override {}
  bool CanDrawSection(int32_t, const void *, uint32_t) override { return true; }
  void EndSection(int32_t, const void *) override {}
  AbstractTextBank *TextBank() override { return nullptr; }
  float GetZNear() const override { return 0.1f; }
  float GetDepthOfField() const override { return 0; }
  int32_t GetRenderTarget() const override { return 0; }
  void SetBias(int32_t, int32_t) override {}
  bool IsDepthOfFieldOn() const override { return false; }
  int32_t GetDeviceWidth() const override { return width; }
  int32_t GetDeviceHeight() const override { return height; }
  int32_t PixelSize() const override { return 32; }
  int32_t RefreshRate() const override { return 60; }
  bool IsWindowed() const override { return windowed; }

private:
  MeshCall setup{};
};

} // namespace enginetest
