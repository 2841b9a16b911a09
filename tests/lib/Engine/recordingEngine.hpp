/*
 * Stands in for a real renderer: code under test calls it through Engine, and a test then reads
 * what was asked. Operations go through Record, which counts them by name and, unless countOnly is
 * set, stores their numbers in order. Drawn primitives are also copied into typed lists with their
 * textures, clips and materials. Queries return public fields, so a test sets its answers before
 * running the code. Mesh drawing takes two steps, as SetupSection leaves the texture and lighting
 * that DrawSectionRange attaches to the vertices it copies. Textures come from the built-in
 * NamedTextBank.
 */
#pragma once
// An engine for tests: implements the operations without a default and
// records every primitive it receives: 2D rectangles and lines in screen
// pixels, polygons of 3D viewports and the quads of the shared one-face
// model in world space. The operations the scene asks are recorded too, with
// their arguments and in order, and their answers are fields the test sets;
// `countOnly` keeps only a count per operation (for benchmarks).
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lib/Engine/engine.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/tlMaterial.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Shape/shape.hpp"

namespace enginetest {

// A texture bank whose textures are the ones the test puts in by name;
// other names give none. Each texture is ready to draw unless `ready` says
// otherwise for its name.
class NamedTextBank : public AbstractTextBank {
public:
  // Members are destroyed in reverse order of declaration, so without this the ready and loads
  // maps would be gone before the textures are released.
  ~NamedTextBank() override { textures.clear(); }
  // Takes over the source and deletes it at once, so the caller must not use it afterwards. The
  // result is a null reference.
  Ref<Texture> CreateTexture(ITextureSource *source) override {
    delete source;
    return Ref<Texture>();
  }
  Ref<Texture> Load(const char *name) override {
    // Misses are counted as well as hits, so a test can see what was asked for and how often. A
    // null name counts as the empty one.
    ++loads[name ? name : ""];
    auto it = textures.find(name ? name : "");
    return it == textures.end() ? Ref<Texture>() : it->second;
  }
  // Grants exactly the levels asked for, with no loading or limiting.
  UseMipmapResult UseMipmap(Texture *, int level, int top, int) override { return {level, top}; }
  MipmapState GetMipmapState(Texture *texture) override { return {texture, 0}; }
  void Reset() override {}
  // Appends to the list without clearing it, so entries the caller already has stay.
  void ListTextures(RefArray<Texture> &out) override {
    for (auto &entry : textures) out.Add(entry.second);
  }
  void OnObjectRemoved(void *) override {}
  // Ready unless the test says otherwise for the texture's name.
  bool PrepareTexture(Texture *texture, int32_t, int32_t, int32_t) override {
    if (!texture) return false;
    // The lookup uses the texture's own name, which may differ from the key it was put under in
    // textures.
    auto it = ready.find(texture->GetName().Data() ? texture->GetName().Data() : "");
    return it == ready.end() || it->second;
  }

  // Keyed by the name passed to Load. The references keep the textures alive until the bank goes
  // or the test erases them.
  std::map<std::string, Ref<Texture>> textures;
  std::map<std::string, int> loads;
  std::map<std::string, bool> ready;
};

class RecordingEngine : public Engine {
public:
  // The typed call records copy rectangles, colours and vertices by value, since the caller's data
  // may be gone when the test looks. Textures and materials held as plain pointers are not kept
  // alive, so the test has to do that before it follows them.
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
    // A copy of the caller's whole array, so its size is the vertex count that was passed.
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
    // Index i means the same vertex in positions, normals and uvs, and the three have equal
    // length.
    std::vector<Vector3P> positions, normals;
    std::vector<std::pair<float, float>> uvs;
    Texture *texture;
    uint32_t sectionFlags;
    Color diffuse;
  };
  // One call of a scene operation: its name and its arguments as numbers.
  struct Call {
    std::string name;
    std::vector<double> args;
    // The comparison is exact. Float arguments are widened to double, so a recorded 0.1f does not
    // equal the double 0.1; an expected value has to be written as 0.1f too.
    bool operator==(const Call &other) const { return name == other.name && args == other.args; }
  };

  int32_t width = 1024, height = 768;
  bool windowed = true;
  std::vector<Rect2DCall> rects;
  std::vector<LineCall> lines;
  std::vector<ViewportPolyCall> polys;
  std::vector<MeshCall> meshes;
  struct SpriteCall {
    Vector3P position;
    float sizeX, sizeY;
    PackedColor color;
    Texture *texture;
    TexMaterial *material;
    uint32_t flags;
  };
  std::vector<SpriteCall> sprites;
  struct LineQuadCall {
    LineQuad quad;
    TexMaterial *material;
    uint32_t flags;
    // In order: bias, offset, farDistance, alpha.
    float values[4];
  };
  std::vector<LineQuadCall> lineQuads;
  void DrawLineQuad(const LineQuad &quad, TexMaterial *material, uint32_t flags, float bias, float offset,
                    float farDistance, float alpha) override {
    // Kept in its own list and not passed to Record, so no entry for it appears in calls or
    // counts.
    lineQuads.push_back({quad, material, flags, {bias, offset, farDistance, alpha}});
  }
  int beginLines = 0;
  // The face data each DrawFacesTL was given.
  std::vector<const void *> facesTL;

  // ---- answers of the scene operations ----
  bool canDraw = true, canDrawFromVertexBuffer = false, canTransformInHardware = false;
  // beginMesh answers both BeginMeshLevel and BeginMesh, while beginMeshTL is for BeginMeshTL
  // alone. Setting one to false lets a test follow the path where a mesh is refused.
  bool beginMesh = true, beginMeshTL = true;
  bool drawsWaves = false, circularWaves = false;
  float circularScale = 1, circularOffset = 0;
  bool drawsShadowBuffers = false, canDrawShadowVolumes = false, shadowVolumeInOnePass = false;
  bool inCBScope = false;
  bool keepsOwnSkyLight = false, occlusionQuery = false;
  bool visibilityGroupDraws = true, visibilityGroupHidden = false;
  int32_t maxLights = 0, maxHitMarks = 0, deviceLevel = 512;
  // Independent of width and height: a test that changes the screen size has to set these as well
  // if the code under test reads the viewport.
  float viewportMinX = 0, viewportMaxX = 1024, viewportMinY = 0, viewportMaxY = 768;
  int32_t depthBiasCount = 0;
  // Offset 0 with scale 1 leaves a bias as it is.
  float depthBiasOffset = 0, depthBiasScale = 1;
  float shadowOffset = 0, surfaceOffset = 0;
  // The two depth-buffer capability answers.
  bool isWBuffer = false, canWBuffer = false;
  // CreateVertexBuffer hands this out (null: none is made).
  VertexBuffer *vertexBuffer = nullptr;
  // StartCB answers this command buffer.
  int32_t commandBuffer = 0;
  // The names StopCB was given, in order.
  std::vector<std::string> stopNames;
  // The transforms SetupMesh was given, in order.
  std::vector<Matrix4P> setupTransforms;
  NamedTextBank textBank;

  // ---- the record ----
  bool countOnly = false;
  // Mutable because const queries such as CanDraw are recorded too.
  mutable std::vector<Call> calls;
  mutable std::map<std::string, int> counts;
  // Counts the call and then stores it unless countOnly is set. The name is the key for counts and
  // CallsOf, and for some operations it differs from the method's name, so look up the string
  // passed here.
  void Record(const char *name, std::vector<double> args = {}) const {
    ++counts[name];
    // This switch stops the growth of calls; meshes, setupTransforms and clippedTexts obey it as
    // well. The other lists, such as rects, polys and sprites, still grow with each call.
    if (!countOnly) calls.push_back({name, std::move(args)});
  }
  // The calls of one operation, in order.
  std::vector<Call> CallsOf(const std::string &name) const {
    // Returns copies, so the result stays valid after ClearRecord. With countOnly it comes back
    // empty, and counts has to be read instead.
    std::vector<Call> out;
    for (const Call &c : calls)
      if (c.name == name) out.push_back(c);
    return out;
  }
  // Empties calls and counts alone. The typed lists, stopNames, setupTransforms and facesTL keep
  // their contents, so after a clear their indices no longer line up with CallsOf.
  void ClearRecord() {
    calls.clear();
    counts.clear();
  }

  // ---- the operations without a default ----
  int32_t GetDeviceLevel() const override {
    Record("GetDeviceLevel");
    return deviceLevel;
  }
  void SetMaterialLights(int32_t, const TLMaterial &) override {}
  void PrepareControlObjectsDraw(float, float, float, float) override {}
  void SetLights(const Color &a, const Color &b) override {
    // Eight numbers: red, green, blue and alpha of the first colour, then the same of the second.
    Record("SetLights", {a.r, a.g, a.b, a.a, b.r, b.g, b.b, b.a});
  }
  void SetVideoFlag(int32_t, bool) override {}
  void ApplyVideoMode(bool) override {}
  RString GetDeviceName() const override { return RString("recorder"); }

  // ---- the video settings: stored, their setters recorded ----
  bool SetVideoMode(int32_t w, int32_t h, int32_t bits) override {
    // Recorded as SwitchResolution. The width and height fields stay as they were, so code that
    // reads the device size afterwards sees the old one.
    Record("SwitchResolution", {double(w), double(h), double(bits)});
    return true;
  }
  bool SetWindowed(bool on) override {
    Record("SetWindowed", {on ? 1.0 : 0.0});
    // Stored so that IsWindowed agrees with the last request.
    windowed = on;
    return true;
  }
  bool SetRefreshRate(int32_t rate) override {
    Record("SetRefreshRate", {double(rate)});
    refreshRate = rate;
    return true;
  }
  int32_t RefreshRate() const override { return refreshRate; }
  // Each list asked is counted by its name.
  void ListResolutions(std::vector<DisplayMode> &out) override {
    Record("ListResolutions");
    // Replaces whatever the caller's list held, unlike ListTextures of the bank, which adds to it.
    out = displayModes;
  }
  void ListRefreshRates(std::vector<int32_t> &out) override {
    Record("ListRefreshRates");
    out = refreshRates;
  }
  void ListRenderResolutions(std::vector<DisplayMode> &out) override {
    Record("ListRenderResolutions");
    out = renderResolutions;
  }
  void SetResolution(int32_t w, int32_t h, int32_t bits) override {
    // Recorded as SetRenderResolution, which keeps it apart from the SwitchResolution entry of
    // SetVideoMode.
    Record("SetRenderResolution", {double(w), double(h), double(bits)});
  }
  void SetGamma(float value) override {
    Record("SetGamma", {value});
    gamma = value;
  }
  float GetGamma() const override { return gamma; }
  float GetDefaultGamma() const override { return defaultGamma; }
  // Narrows the range to gammaMin .. gammaMax when narrowGamma is set, else
  // leaves the caller's limits.
  float GetGammaRange(float &min, float &max) const override {
    // The comma joins both assignments into one statement, so the condition covers min and max
    // alike.
    if (narrowGamma) min = gammaMin, max = gammaMax;
    return 1.0f;
  }
  // The comma puts the record and the store into one statement. Nothing limits the value to the
  // maximum, so a request of 5 with maxLevelA at 2 is recorded and read back as 5. The setters
  // below for B, K, D, anisotropy and postprocess work the same way.
  void SetQualityLevelA(int32_t v) override { Record("SetQualityLevelA", {double(v)}), levelA = v; }
  int32_t GetQualityLevelA() const override { return levelA; }
  int32_t GetMaxQualityLevelA() const override { return maxLevelA; }
  void SetQualityLevelB(int32_t v) override { Record("SetQualityLevelB", {double(v)}), levelB = v; }
  int32_t GetQualityLevelB() const override { return levelB; }
  int32_t GetMaxQualityLevelB() const override { return maxLevelB; }
  void SetQualityLevelK(int32_t v) override { Record("SetQualityLevelK", {double(v)}), levelK = v; }
  int32_t GetQualityLevelK() const override { return levelK; }
  int32_t GetQualityLevelKMask() const override { return levelKMask; }
  void SetQualityLevelD(int32_t v) override { Record("SetQualityLevelD", {double(v)}), levelD = v; }
  int32_t GetQualityLevelD() const override { return levelD; }
  int32_t GetMaxQualityLevelD() const override { return maxLevelD; }
  void SetAnisotropyLevel(int32_t v) override { Record("SetAnisotropyLevel", {double(v)}), anisotropy = v; }
  int32_t GetAnisotropyLevel() const override { return anisotropy; }
  int32_t GetMaxAnisotropyLevel() const override { return maxAnisotropy; }
  void SetPostprocessLevel(int32_t v) override { Record("SetPostprocessLevel", {double(v)}), postprocess = v; }
  int32_t GetPostprocessLevel() const override { return postprocess; }
  int32_t GetOverallQuality() const override { return overallQuality; }
  // The request is recorded but overallQuality is not changed, so GetOverallQuality goes on
  // returning what the test set.
  void ApplyOverallQuality(int32_t level) override { Record("ApplyOverallQuality", {double(level)}); }
  bool SupportsTopShadowLevel() const override { return topShadowLevel; }
  void ApplyShadowSettings() override { Record("ApplyShadowSettings"); }
  void SetWBuffer(bool on) override {
    Record("SetWBuffer", {on ? 1.0 : 0.0});
    // The state follows the request even while canWBuffer is false; a caller that ought to ask
    // CanWBuffer first is not stopped here.
    isWBuffer = on;
  }
  std::vector<DisplayMode> displayModes, renderResolutions;
  std::vector<int32_t> refreshRates;
  int32_t refreshRate = 60;
  float gamma = 1, defaultGamma = 1, gammaMin = 0.5f, gammaMax = 2.3f;
  bool narrowGamma = false, topShadowLevel = false;
  // The getters return these as they are. The maxima are answers for the caller and set no limit
  // on the stored levels.
  int32_t levelA = 0, maxLevelA = 2, levelB = 0, maxLevelB = 2, levelK = 1, levelKMask = 1, levelD = 0,
          maxLevelD = 0, anisotropy = 0, maxAnisotropy = 0, postprocess = 0, overallQuality = 512;
  void SetTexture(int32_t, const MipInfo &, const TLMaterial *, uint32_t) override {}
  void DrawSprite3D(const MipInfo &, PackedColor, const Rect2D &) override {}
  void Draw2DPixelExt(const Draw2DParsExt &pars, const Rect2D &rect, const Rect2D &clip) override {
    // Goes to rects alone, so its number of calls is rects.size() and not an entry in counts.
    rects.push_back({pars, rect, clip});
  }
  void SetPolyTexture(const MipInfo &, uint32_t) override {}
  void BeginLines() override { ++beginLines; }
  void DrawPolyPixels(const Vertex2DPixel *, int, const Rect2D &) override {}
  void DrawPolyPixels2(const Vertex2DPixel *, int, const Rect2D &) override {}
  // Each 2D polygon: its vertex count and its first vertex's packed colour.
  void DrawPoly(const MipInfo &mip, const Vertex2DPixel *vertices, int n, const Rect2D &clip,
                uint32_t specFlags) override {
    // The check on n keeps an empty polygon from reading a first vertex; it is recorded with
    // colour 0.
    Record("DrawPoly", {double(n), n > 0 ? double(vertices[0].color.Value()) : 0.0});
    // The base class still runs its own drawing after the record is made, so whatever it calls in
    // turn on this object is met by the overrides here.
    Engine::DrawPoly(mip, vertices, n, clip, specFlags);
  }
  void DrawLinePixels(const Line2D &line, PackedColor c0, PackedColor c1, const Rect2D &clip) override {
    lines.push_back({line, c0, c1, clip});
  }
  // The texts drawn at a 2D-area position inside a clip rectangle (2D-area
  // units), with their colours (counted only with countOnly); then drawn as
  // the engine draws them.
  struct ClippedTextCall {
    float x, y;
    Rect2D clip;
    PackedColor color;
    std::string text;
  };
  std::vector<ClippedTextCall> clippedTexts;
  void DrawTextClipped(float x, float y, const Rect2D &clip, const TextDrawAttr &attr, const char *text) override {
    // Bypasses Record: with countOnly there is a count and no entry, without it an entry in
    // clippedTexts and no count. A null text is stored as an empty string but handed on to the
    // base class unchanged.
    if (countOnly) ++counts["DrawTextClipped"];
    else clippedTexts.push_back({x, y, clip, attr.color, text ? text : ""});
    Engine::DrawTextClipped(x, y, clip, attr, text);
  }
  void DrawPolyList() override {}
  void Draw3DTexturedPoly(void *, const MipInfo &mip, const TLVertex2D *vertices, int count, const Rect2D &clip,
                          uint32_t spec, const TLMaterial *material, int32_t extra) override {
    // The vertex range is copied, but material stays the caller's pointer.
    polys.push_back({std::vector<TLVertex2D>(vertices, vertices + count), mip, clip, spec, material, extra});
  }
  void SetupSection(int32_t, const ShapeSection &, const MipmapState &state, TexMaterial *, int32_t,
                    uint32_t sectionFlags, const TLMaterial &lighting, uint32_t, const EngineShapeProperties &) override {
    // Starts a new call with empty vertex lists and keeps the texture, flags and diffuse colour
    // for the draws that follow. It must come before DrawSectionRange, or those draws carry the
    // values of the previous section.
    setup = {{}, {}, {}, state.texture, sectionFlags, lighting.diffuse};
  }
  void DrawSectionRange(int32_t cb, const Shape &level, int beg, int end, int32_t bias, int32_t, int32_t,
                        const DrawParameters &) override {
    Record("DrawSection", {double(cb), double(beg), double(end), double(bias)});
    // Leaves before the vertices are copied, so a benchmark pays for the count and not for the
    // mesh.
    if (countOnly) return;
    // A copy, so that several ranges drawn after one SetupSection each start with the same texture
    // and lighting and with empty lists.
    MeshCall call = setup;
    // A streamed level drawn from its buffer may have no vertices in memory.
    for (int i = 0; level.IsGeometryLoaded() && i < level.NVertex(); ++i) {
      // The whole level is copied, whatever beg and end say. Drawing sections 1 to 2 of a
      // 100-vertex level yields 100 positions, and the range itself is found in the DrawSection
      // entry.
      call.positions.push_back(level.Pos(i));
      call.normals.push_back(level.Normal(i));
      call.uvs.push_back({level.U(i), level.V(i)});
    }
    meshes.push_back(call);
  }
  void SetSpecialFlags(int32_t, uint32_t) override {}
  // Answers yes for any section, so a caller is not kept from drawing by this check.
  bool CanDrawSection(int32_t, const void *, uint32_t) override { return true; }
  void EndSection(int32_t, const void *) override {}
  // Points into this object, so it must not be used after the engine is destroyed.
  AbstractTextBank *TextBank() override { return &textBank; }
  float GetZNear() const override { return 0.1f; }
  float GetDepthOfField() const override { return 0; }
  int32_t GetRenderTarget() const override { return 0; }
  void SetBias(int32_t, int32_t) override {}
  bool IsDepthOfFieldOn() const override { return false; }
  // The device size is the public width and height, which a test can change at any time.
  int32_t GetDeviceWidth() const override { return width; }
  int32_t GetDeviceHeight() const override { return height; }
  int32_t PixelSize() const override { return 32; }
  bool IsWindowed() const override { return windowed; }

  // ---- the frame operations ----
  int32_t InitDraw(bool sceneEnabled) override {
    Record("InitDraw", {double(sceneEnabled)});
    // With initDrawAnswers holding 0 and 2, successive calls return 0, 2, 1, 1. The answers are
    // used up, so a test that runs twice has to fill them again.
    return initDrawAnswers.empty() ? 1 : TakeFront(initDrawAnswers);
  }
  bool IsRefreshLocked() const override { return refreshLocked; }
  int32_t GetRefreshesSinceLastFrame() const override { return refreshesSinceLastFrame; }
  int32_t GetMeasuredRefreshCount() const override { return measuredRefreshCount; }
  float GetRefreshesToNext() const override { return refreshesToNext; }
  float GetFrameDuration() const override { return frameDuration; }
  bool SkipsWaitingTime() const override { return skipsWaitingTime; }
  void Reset(bool full, bool textures) override { Record("Reset", {double(full), double(textures)}); }
  void NoDraw() override { Record("NoDraw"); }
  // The colour is left out of the record; a test can see that a clear happened and when, but not
  // with what.
  void Clear(const Color &) override { Record("Clear"); }
  void BeforeDraw() override { Record("BeforeDraw"); }
  void NoFinishDraw() override { Record("NoFinishDraw"); }
  // The two flags are stored as 0 or 1, and the string is dropped.
  void FinishDraw(bool a, bool b, RString) override { Record("FinishDraw", {double(a), double(b)}); }
  void NextFrame(bool drawn) override { Record("NextFrame", {double(drawn)}); }
  void SetAperture(bool nightVision, float aperture, bool fixed) override {
    Record("SetAperture", {double(nightVision), double(aperture), double(fixed)});
  }
  void BeginSaving() override { Record("BeginSaving"); }
  void EndSaving() override { Record("EndSaving"); }
  void ResetFrameHistory(uint32_t durationMs) override {
    Record("ResetFrameHistory", {double(durationMs)});
    // The base class keeps the frame history, so it has to do the reset as well; recording alone
    // would leave the old frames in place.
    Engine::ResetFrameHistory(durationMs);
  }
  // InitDraw answers these in turn, then 1.
  std::vector<int32_t> initDrawAnswers;
  bool refreshLocked = false, skipsWaitingTime = false;
  int32_t refreshesSinceLastFrame = 1, measuredRefreshCount = 0;
  float refreshesToNext = 1.0f, frameDuration = 0.0f;
  // Removes and returns the first value. The list must not be empty, which InitDraw checks before
  // calling.
  static int32_t TakeFront(std::vector<int32_t> &values) {
    const int32_t v = values.front();
    values.erase(values.begin());
    return v;
  }

  // ---- the scene operations ----
  bool CanDraw() const override {
    Record("CanDraw");
    return canDraw;
  }
  bool CanDrawFromVertexBuffer(const Shape &) const override {
    Record("CanDrawFromVertexBuffer");
    // The answer is the same for every shape, as the shape is neither looked at nor recorded.
    return canDrawFromVertexBuffer;
  }
  bool CanTransformInHardware() const override {
    Record("CanTransformInHardware");
    return canTransformInHardware;
  }
  bool BeginMeshLevel(int32_t cb, int32_t, const Shape &, const EngineShapeProperties &, uint32_t specFlags,
                      int32_t value, int32_t bias) override {
    Record("BeginMeshLevel", {double(cb), double(specFlags), double(value), double(bias)});
    return beginMesh;
  }
  // Recorded as EndMesh, which pairs with the BeginMeshLevel entry, while EndMeshTL below has a
  // name of its own.
  void EndMeshLevel(int32_t cb, const Shape &) override { Record("EndMesh", {double(cb)}); }
  // The level preparations, with the level's vertex count.
  void PrepareMesh(int32_t cb, const Shape &level) override {
    Record("PrepareMesh", {double(cb), double(level.NVertex())});
  }
  void PrepareSpriteMesh(int32_t cb, const Shape &level) override {
    Record("PrepareSpriteMesh", {double(cb), double(level.NVertex())});
  }
  bool BeginMeshTL(int32_t cb, const void *, uint32_t flags) override {
    Record("BeginMeshTL", {double(cb), double(flags)});
    return beginMeshTL;
  }
  void DrawFacesTL(const void *faces, int beginOffset, int endOffset) override {
    Record("DrawFacesTL", {double(beginOffset), double(endOffset)});
    // The call entry holds the offsets and this list the pointer, because arguments are stored as
    // numbers. The pointer is kept even with countOnly.
    facesTL.push_back(faces);
  }
  void SetDrawFlags(uint32_t flags) override { Record("SetDrawFlags", {double(flags)}); }
  void SetDepthBias(float bias) override { Record("SetDepthBias", {bias}); }
  void SetupMesh(int32_t cb, const Matrix4P &matrix, float value, uint32_t drawFlags, const LightList &,
                 const DrawParameters &) override {
    Record("SetupMesh", {double(cb), value, double(drawFlags)});
    // The matrix is not among the recorded numbers. Entry n of this list belongs to the nth
    // SetupMesh call, as long as ClearRecord and countOnly were not used in between.
    if (!countOnly) setupTransforms.push_back(matrix);
  }
  // BeginMesh records the context it was handed as 1 (one) or 0 (none).
  bool BeginMesh(int32_t cb, const Shape &, const AnimationContext *context, int beg, int end, uint32_t drawFlags,
                 const LightList &, int32_t bias) override {
    Record("BeginMesh", {double(cb), double(beg), double(end), double(drawFlags), double(bias), context ? 1.0 : 0.0});
    return beginMesh;
  }
  void EndMeshTL(int32_t cb, const void *) override { Record("EndMeshTL", {double(cb)}); }
  void SetWaterGrid(int32_t cb, const float *grid, int countX, int countZ) override {
    std::vector<double> args{double(cb), double(countX), double(countZ)};
    // Each cell has four floats, so a 2 by 3 grid gives the 3 leading numbers and 24 values, 27 in
    // all. A null grid leaves just the leading three. The caller's array must really hold that
    // many.
    for (int i = 0; grid && i < 4 * countX * countZ; ++i) args.push_back(grid[i]);
    Record("SetWaterGrid", std::move(args));
  }
  int32_t StartCB(int32_t task, int32_t index, int32_t reserved) override {
    Record("StartCB", {double(task), double(index), double(reserved)});
    // Returns the same number for each call, so a test that needs to tell two command buffers
    // apart has to change commandBuffer in between.
    return commandBuffer;
  }
  void StopCB(int32_t cb, int32_t index, const char *passName) override {
    Record("StopCB", {double(cb), double(index)});
    // A null pass name is stored as (null), which keeps it distinct from an empty one.
    stopNames.push_back(passName ? passName : "(null)");
  }
  void SetInstanceInfo(int32_t cb, const Color &color, float shadow, bool flag) override {
    // Seven numbers: the buffer, the colour's four parts, the shadow value and the flag as 0 or 1.
    Record("SetInstanceInfo", {double(cb), color.r, color.g, color.b, color.a, shadow, flag ? 1.0 : 0.0});
  }
  bool IsWaterWaves() const override {
    // Recorded as DrawsWaves, not under the method's name.
    Record("DrawsWaves");
    return drawsWaves;
  }
  bool GetCircularWaves(float segmentSize, float &scale, float &offset) const override {
    Record("GetCircularWaves", {segmentSize});
    // With circular waves off the caller's scale and offset are left untouched, so they must not
    // be used after a false answer.
    if (!circularWaves) return false;
    scale = circularScale;
    offset = circularOffset;
    return true;
  }
  bool DrawsShadowBuffers() const override {
    Record("DrawsShadowBuffers");
    return drawsShadowBuffers;
  }
  bool CanDrawShadows() const override {
    // Recorded as CanDrawShadowVolumes, after the field that answers it.
    Record("CanDrawShadowVolumes");
    return canDrawShadowVolumes;
  }
  bool DrawsShadowVolumeInOnePass() const override {
    Record("DrawsShadowVolumeInOnePass");
    return shadowVolumeInOnePass;
  }
  bool IsInCBScope() const override {
    Record("IsInCBScope");
    return inCBScope;
  }
  bool BeginVisibilityGroup(int32_t handle, int32_t mode) override {
    Record("BeginVisibilityGroup", {double(handle), double(mode)});
    // The answer does not depend on handle or mode. To hide one group and draw another, a test has
    // to change the field between the calls.
    return visibilityGroupDraws;
  }
  void EndVisibilityGroup(int32_t handle) override { Record("EndVisibilityGroup", {double(handle)}); }
  bool IsVisibilityGroupHidden(int32_t handle, int32_t mode) const override {
    Record("IsVisibilityGroupHidden", {double(handle), double(mode)});
    return visibilityGroupHidden;
  }
  int32_t GetMaxLights() const override {
    Record("GetMaxLights");
    return maxLights;
  }
  int32_t GetMaxHitMarks() const override {
    Record("GetMaxHitMarks");
    return maxHitMarks;
  }
  // The four viewport limits are answered without a record, so reading them does not disturb the
  // order of calls a test compares. The same holds for the shadow and surface offsets below.
  float ViewportMinX() const override { return viewportMinX; }
  float ViewportMaxX() const override { return viewportMaxX; }
  float ViewportMinY() const override { return viewportMinY; }
  float ViewportMaxY() const override { return viewportMaxY; }
  int32_t GetDepthBiasCount(int32_t cb) const override {
    Record("GetDepthBiasCount", {double(cb)});
    return depthBiasCount;
  }
  void GetDepthBiasAdjust(int32_t cb, float &offset, float &scale) const override {
    Record("GetDepthBiasAdjust", {double(cb)});
    // Both outputs are written on every call, so the caller need not set them beforehand.
    offset = depthBiasOffset;
    scale = depthBiasScale;
  }
  float GetShadowOffset() const override { return shadowOffset; }
  float GetSurfaceOffset() const override { return surfaceOffset; }
  void UpdateVertexBuffer(VertexBuffer *, const Shape &) override { Record("UpdateVertexBuffer"); }
  VertexBuffer *CreateVertexBuffer(const Shape &, int kind, int dynamic) override {
    Record("CreateVertexBuffer", {double(kind), double(dynamic)});
    // Hands out the same pointer each time and does not create anything; this class does not
    // delete it either. The default null lets a test follow the path where no buffer could be
    // made.
    return vertexBuffer;
  }
  void TestVisibility(int32_t x, int32_t y, int32_t w, int32_t h) override {
    Record("TestVisibility", {double(x), double(y), double(w), double(h)});
  }
  void DrawSprite(const Vector3P &position, float sizeX, float sizeY, PackedColor color, Texture *texture,
                  TexMaterial *material, uint32_t flags) override {
    // The position, sizes, colour and flags become numbers here, and the list below adds the
    // texture and material pointers. A double holds a 32-bit packed colour exactly, so it can be
    // compared for equality.
    Record("DrawSprite", {position.X(), position.Y(), position.Z(), sizeX, sizeY, double(color.Value()),
                          double(flags)});
    sprites.push_back({position, sizeX, sizeY, color, texture, material, flags});
  }
  void FlushSprites() override { Record("FlushSprites"); }
  void PrepareTextDrawing() override { Record("PrepareTextDrawing"); }
  // The font and size of texts drawn without a font of their own.
  void SetDefaultText(Font *font, float size) {
    // Sets the base class's own fields directly. The font is a plain pointer here, so the caller
    // should keep it alive while texts are drawn.
    _defaultFont = font;
    _defaultTextSize = size;
  }
  void SetShadowLevel(int32_t level) override { Record("SetShadowLevel", {double(level)}); }
  void ApplySettings() override { Record("ApplySettings"); }
  void ProjectionChanged(int32_t index) override { Record("ProjectionChanged", {double(index)}); }
  // ---- what the landscape's drawing sets ----
  void SetPassState(int32_t state) override { Record("SetPassState", {double(state)}); }
  void SetDepthPrime(bool on) override { Record("SetDepthPrime", {on ? 1.0 : 0.0}); }
  bool KeepsOwnSkyLight() const override {
    Record("KeepsOwnSkyLight");
    return keepsOwnSkyLight;
  }
  void SetSkyLightTerm(float term) override { Record("SetSkyLightTerm", {term}); }
  void EndOpaquePhase() override { Record("EndOpaquePhase"); }
  bool QueryOcclusion(int32_t kind) override {
    Record("QueryOcclusion", {double(kind)});
    // One answer serves every kind of query; the kind is found in the recorded call.
    return occlusionQuery;
  }
  void BeginSingleThreadBatch() override { Record("BeginSingleThreadBatch"); }
  void EndSingleThreadBatch() override { Record("EndSingleThreadBatch"); }
  void SetNearDetailDistance(float distance) override { Record("SetNearDetailDistance", {distance}); }
  void SetWaterDrawParams(float seaLevel, float a, float b, float c, float d, int32_t countX, int32_t countZ,
                          float cellSize) override {
    Record("SetWaterDrawParams", {seaLevel, a, b, c, d, double(countX), double(countZ), cellSize});
  }
  void SetLandShadowGrid(int32_t cb, const float *grid, int32_t side, float landGrid) override {
    std::vector<double> args{double(cb), double(side), landGrid};
    // The grid is square: with side 4 the entry has 3 leading numbers and 16 values, 19 in all. A
    // null grid adds none.
    for (int i = 0; grid && i < side * side; ++i) args.push_back(grid[i]);
    Record("SetLandShadowGrid", std::move(args));
  }
  void SetTerrainFog(int32_t cb, float a, float b) override { Record("SetTerrainFog", {double(cb), a, b}); }
  void SetSegmentInside(int32_t cb, bool inside) override {
    Record("SetSegmentInside", {double(cb), inside ? 1.0 : 0.0});
  }
  void BeginShadowCascade(float nearest, int32_t index, float farSplit, bool first) override {
    // Arguments keep the order of the parameters, with first as 1 or 0, so a test can follow the
    // splits from one cascade to the next and check that each begin has its end.
    Record("BeginShadowCascade", {nearest, double(index), farSplit, first ? 1.0 : 0.0});
  }
  void EndShadowCascade(float nearSplit, float farSplit, bool first, bool last) override {
    Record("EndShadowCascade", {nearSplit, farSplit, first ? 1.0 : 0.0, last ? 1.0 : 0.0});
  }
  void NoShadowMap() override { Record("NoShadowMap"); }
  bool IsWBuffer() const override { return isWBuffer; }
  bool CanWBuffer() const override { return canWBuffer; }

  // ---- post-process effects: handles from nextPostEffect up, -1 for the
  // name in refusePostEffect; parameters fail for failPostEffectParams.
  // Each call is recorded with its numbers, and the created names in order.
  void SetPostEffectParam1(float value) override { Record("SetPostEffectParam1", {value}); }
  void SetPostEffectParam2(float value) override { Record("SetPostEffectParam2", {value}); }
  int32_t CreatePostEffect(const RString &name, int32_t priority) override {
    // The name is stored before the answer is worked out, so refused effects are listed too. A
    // null name becomes an empty string.
    createdPostEffects.push_back(name.Data() ? name.Data() : "");
    // A refusal does not use up a handle: creating a, bad and b with bad refused returns 1, -1 and
    // 2.
    const int32_t handle = refusePostEffect == createdPostEffects.back() ? -1 : nextPostEffect++;
    Record("CreatePostEffect", {double(priority), double(handle)});
    return handle;
  }
  bool SetPostEffectParams(int32_t handle, const AutoArray<float> &params) override {
    std::vector<double> args{double(handle)};
    for (int i = 0; i < params.Size(); ++i) args.push_back(params[i]);
    // The handle comes first and the parameters follow, so the entry is one longer than the array.
    // The call is recorded before it can be answered with a failure.
    Record("SetPostEffectParams", std::move(args));
    return handle != failPostEffectParams;
  }
  void EnablePostEffect(int32_t handle, bool on) override { Record("EnablePostEffect", {double(handle), on ? 1.0 : 0.0}); }
  void CommitPostEffect(int32_t handle) override { Record("CommitPostEffect", {double(handle)}); }
  void DestroyPostEffect(int32_t handle) override { Record("DestroyPostEffect", {double(handle)}); }
  void PostProcessBlur(float strength, float a, float b) override { Record("PostProcessBlur", {strength, a, b}); }
  // The parameter is a reference to an array of exactly two floats, so both reads stay within it.
  void HitEffect(const float (&values)[2]) override { Record("HitEffect", {values[0], values[1]}); }
  std::vector<std::string> createdPostEffects;
  std::string refusePostEffect;
  // Handles count up from 1 and a refusal is -1, so the default of -2 matches neither and no
  // parameters fail until a test picks a handle.
  int32_t nextPostEffect = 1, failPostEffectParams = -2;

private:
  // The section state waiting for its draws. The braces zero it, so a draw before any SetupSection
  // records a null texture and no flags.
  MeshCall setup{};
};

} // namespace enginetest
