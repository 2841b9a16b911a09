#pragma once
// The abstract render engine. Every subsystem that draws, asks for the
// screen size, loads textures or brackets work per frame goes through the
// one global engine GEngine. The class holds the settings shared by all
// render engines (brightness, field of view, the user-interface area, frame
// timing, on-screen messages) and gives a neutral default to nearly every
// operation, so that an engine that draws nothing implements only the pure
// ones. The 2D operations convert 2D-area pixels or units to screen pixels
// and reduce to three primitives: one textured rectangle, one line, one
// polygon.

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/vrnFrame.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

class ParamClass;
class ParamArchive;
class AbstractTextBank;
class Texture;
class Shape;
class VertexBuffer;
class ShapeSection;
class EngineShapeProperties;
class TexMaterial;
class AnimationContext;
class LightList;
struct MipmapState;
class TLMaterial;
class Font;
class FontWithSize;
struct TextDrawAttr;

// ---- 2D area records (points and rectangles: scalarHelpers.hpp) ----
struct Line2D {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
struct Line2DItem {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  PackedColor color0, color1;
};
// A texture's mipmap as the bank hands it out; a null texture draws untextured.
struct MipInfo {
  Texture *texture = nullptr;
  int32_t level = 0;
};
constexpr uint32_t Draw2DDefaultSpec = 0x8C108;

struct Draw2DPars {
  PackedColor colorTL{0xFF000000}, colorTR{0xFF000000}, colorBL{0xFF000000}, colorBR{0xFF000000};
  uint32_t spec = Draw2DDefaultSpec;
  MipInfo mip;
  float uBeg = 0, vBeg = 0, uEnd = 1, vEnd = 1;
  void Init() {
    spec = Draw2DDefaultSpec;
    uBeg = vBeg = 0;
    uEnd = vEnd = 1;
  }
  void SetColor(PackedColor c) { colorTL = colorTR = colorBL = colorBR = c; }
};
struct Draw2DParsExt {
  PackedColor colorTL{0xFF000000}, colorTR{0xFF000000}, colorBL{0xFF000000}, colorBR{0xFF000000};
  uint32_t spec = Draw2DDefaultSpec;
  MipInfo mip;
  float uTL = 0, vTL = 0, uTR = 1, vTR = 0, uBL = 0, vBL = 1, uBR = 1, vBR = 1;
  void Init() {
    spec = Draw2DDefaultSpec;
    uTL = 0, vTL = 0, uTR = 1, vTR = 0, uBL = 0, vBL = 1, uBR = 1, vBR = 1;
  }
  Draw2DParsExt() = default;
  explicit Draw2DParsExt(const Draw2DPars &p);
};
// The head of a Draw2DPars: four colours and the flags.
struct Draw2DColors {
  PackedColor colorTL{0xFF000000}, colorTR{0xFF000000}, colorBL{0xFF000000}, colorBR{0xFF000000};
  uint32_t spec = Draw2DDefaultSpec;
};
// A vertex handed to Draw3DTexturedPoly.
struct TLVertex2D {
  float x = 0, y = 0, z = 0.5f, rhw = 1.0f;
  PackedColor color{0xFF000000};
  float u = 0, v = 0;
};
struct Vertex2DPixel {
  float x = 0, y = 0, z = 0, w = 1, u = 0, v = 0;
  PackedColor color{0xFF000000};
};

// The drawing parameters the scene hands down with a draw; the default
// instance draws plainly. Word 0 holds four flag bytes: byte 1 marks a
// shadow pass (no wind bend, no terrain-fitted copies), byte 2 keeps hit
// marks from being drawn. Word 1 is the pass index.
struct DrawParameters {
  int32_t words[4] = {0, 0, 0, 0};
  bool IsShadowPass() const { return (uint32_t(words[0]) >> 8) & 0xFF; }
  bool SuppressesHitMarks() const { return (uint32_t(words[0]) >> 16) & 0xFF; }
  void SetShadowPass(bool on) { SetByte(1, on); }
  void SetSuppressHitMarks(bool on) { SetByte(2, on); }

private:
  void SetByte(int byte, bool on) {
    const uint32_t mask = 0xFFu << (8 * byte);
    words[0] = int32_t((uint32_t(words[0]) & ~mask) | (on ? 1u << (8 * byte) : 0u));
  }
};
extern const DrawParameters DefaultDrawParameters;

// One hit mark of an object: its position in model space and 1 / size^2.
struct EngineHitMark {
  Vector3P position;
  float invSize2;
};

class Object;
// One instance of an instanced draw (batches of objects, clutter, clouds):
// its transform, its colour (the alpha is the blend alpha), the light it
// gets (the ground-shadow or fog factor the engine takes with
// SetInstanceInfo), the object drawn and the object whose state is used
// (the same one for map objects; null for instances without an object),
// and whether the instance is drawn at reduced quality.
struct ObjectInstanceInfo {
  Matrix4P transform = MIdentity;
  Color color{1, 1, 1, 1};
  float shadowIntensity = 1.0f;
  Object *object = nullptr;
  Object *stateObject = nullptr;
  uint8_t reducedQuality = 0;
};

// Clip rectangles (screen pixels) and the unclipped 2D-area unit clip.
extern const Rect2D Rect2DClipUnlimited;
extern const Rect2D Rect2DClipPositive;
extern const Rect2D Rect2DClipArea;

// The seven view settings of the engine, copied as one unit.
struct EngineViewSettings {
  float fovLeft = 1.0f, fovTop = 0.75f;
  float uiTopLeftX = 0.075f, uiTopLeftY = 0.075f, uiBottomRightX = 0.925f, uiBottomRightY = 0.925f;
  bool tripleHead = false;
};
// A display mode: {0, 0, 0} stands for the window mode.
struct DisplayMode {
  int32_t width = 0, height = 0, bits = 0;
  bool operator==(const DisplayMode &) const = default;
};
struct ScreenEdges {
  float left, right, top, bottom;
};
// The screen's edges in 2D-area units.
ScreenEdges ScreenEdgesInArea(const EngineViewSettings &view);

// round(value) + 0.5 (ties to even).
float SnapToPixelCenter(float value);
Point2DFloat SnapToPixelCenter(Point2DFloat point);

// The desktop rectangle (32-bit edges).
struct DesktopRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// The values of the drawn world the engine asks for: the sea's waves, the
// camera, the terrain level range, the fade distances, the sea level, the
// sky colours and the satellite tile size. The default instance answers
// neutral values until a scene installs its own.
class EngineSceneProperties {
public:
  virtual ~EngineSceneProperties() = default;
  // The wave texture frame and the transforms of its three moving layers.
  virtual void GetSeaWaveMatrices(Matrix4P &frame, Matrix4P &layer0, Matrix4P &layer1, Matrix4P &layer2) const {}
  // The vertex wave scales in x and z and the wave amplitude.
  virtual void GetSeaWaveParams(float &xScale, float &zScale, float &amplitude) const {
    xScale = 0.02f, zScale = 0.02f, amplitude = 0.5f;
  }
  virtual const Vector3P *GetCameraPosition() const;
  virtual const Matrix4P *GetCameraProjection() const;
  // {level bias, last level, 0, 0} of the terrain.
  virtual void GetTerrainLodInfo(float (&info)[4]) const;
  // Four fade ranges: their ends, then their inverse widths 1 / (end - start).
  virtual void GetDistanceRanges(float (&record)[8]) const;
  virtual float GetSeaLevel() const { return 0.0f; }
  virtual void GetSkyColors(Color &a, Color &b) const { a = Color(), b = Color(); }
  // The side of a satellite texture tile, in land squares.
  virtual float GetSatelliteGrid() const { return 1.0f; }
};
EngineSceneProperties *DefaultEngineSceneProperties();

// The main light as the scene hands it to the engine before drawing: the
// ambient and diffuse colours objects are lit with and the strength of
// their shadows (0 none .. 1 full).
struct EngineMainLight {
  Color ambient{1, 1, 1, 1}, diffuse{1, 1, 1, 1};
  float shadowIntensity = 1.0f;
};

// One on-screen message.
struct EngineMessage {
  int32_t id = 0;
  int32_t sub = 0;
  uint32_t expiry = 0;
  RString text;
};

// The user-interface scale (key "IGUIScale").
extern float IGUIScale;
// The interface scales the options offer, smallest first, and the level of
// the default one for a screen height: 3 below 768, 2 below 1024, 1 below
// 1050, else 0.
inline constexpr float InterfaceScaleLevels[4] = {0.55f, 0.7f, 0.85f, 1.0f};
int DefaultInterfaceScaleLevel(int32_t height);
// The desktop's width / height, which the engine notes when it computes its
// default aspect in fullscreen mode; 0 until then.
extern float MonitorAspect;

// The game time in milliseconds: 0 until a world advances it.
int32_t GameTimeMs();

// A pixel visibility query of the engine: how many pixels of what was
// tested with it passed.
class EngineVisibilityQuery : public RefCount {
public:
  virtual int32_t VisiblePixels() const { return 0; }
};

class Engine : public FrameEngineHooks {
public:
  Engine();
  Engine(const Engine &) = delete;
  Engine &operator=(const Engine &) = delete;

  // ---- slots in order ----
  virtual void NotifyTextBank(int32_t a, int32_t b) {}
  virtual void OnMapHidden() {}
  virtual float GetMaxFrameTime() const;
  virtual float GetAvgFrameRefreshes() const;
  virtual int32_t GetMaxFrameRefreshes() const;
  virtual float GetTimeOverride() const { return -1.0f; }
  virtual void OnTimeJump() {}
  virtual bool IsVSync() const { return false; }
  virtual void FinishPendingWork() {}
  virtual float GetTimeMs() const { return float(GameTimeMs()); }
  virtual int32_t GetFramesAhead() const { return 1; }
  virtual int32_t GetFramesLatency() const { return 0; }
  virtual int32_t GetFramesLatency2() const { return 0; }
  virtual void ResetFrameHistory(uint32_t durationMs);
  virtual bool IsWBuffer() const { return false; }
  virtual bool CanWBuffer() const { return false; }
  virtual void SetWBuffer(bool on) {}
  virtual bool CanDrawShadows() const { return false; }
  virtual void SetFogOverride(bool on) {}
  virtual void SetDepthBias(float bias) {}
  // The draw flags of the transformed meshes that follow.
  virtual void SetDrawFlags(uint32_t flags) {}
  virtual void SetInstanceInfo(int32_t cb, const Color &color, float shadowIntensity, bool flag) {}
  virtual const Color &GetInstanceColor() const;
  virtual float GetInstanceShadowIntensity() const { return 1.0f; }
  // Loads the debug font (also the overlay's font) from CfgInGameUI, then
  // the texture bank's surfaces.
  virtual void InitFonts();
  ~Engine() override;
  virtual void EndInstances(int32_t cb) {}
  virtual int32_t GetDeviceLevel() const = 0;
  virtual void SetMaterialLights(int32_t cb, const TLMaterial &material) = 0;
  // The screen scale (what a point's size is measured against).
  virtual float GetShadowFactor() const { return 0.0015f; }
  // Whether the engine draws the sea with waves.
  virtual bool IsWaterWaves() const { return false; }
  // The weather's rain density (0 .. 1), given every frame.
  virtual void SetRain(float density) {}
  // The texture the rain is drawn with, given while the sky is drawn.
  virtual void SetRainTexture(Texture *texture) {}
  virtual bool GetWaterCollision() const { return false; }
  virtual bool IsVertexShaderSupported(int32_t vertexShader) const;
  // The engine's render bits for drawing with the material (ORed into a
  // level's material render bits; bit 0 asks the model for its tree-crown
  // box). An engine without rendering has none.
  virtual uint32_t GetMaterialRenderBits(const TexMaterial &) const { return 0; }
  virtual int32_t GetShadowLevels() const { return 7; }
  virtual void DrawWaterSegment() {}
  virtual void DrawLandSegment() {}
  virtual void DrawLandGrid() {}
  virtual int32_t StartFrame() { return 1; }
  virtual bool CanPreload() const { return true; }
  virtual void SetPassParams() {}
  virtual void BeginShadowPass() {}
  virtual void EndPass() {}
  virtual void SetSceneParams() {}
  virtual void FlushProgress() {}
  virtual void EndLandscapePass() {}
  virtual void PrepareShadows() {}
  virtual void PrepareControlObjectsDraw(float a, float b, float c, float d) = 0;
  virtual void UpdateModulateColor();
  // Prepares the frame's drawing: 0 when the engine cannot draw, 1 when it
  // is ready, 2 when it is ready after a device reset (the scene around the
  // camera is to be preloaded again).
  virtual int32_t InitDraw(bool sceneEnabled) {
    UpdateModulateColor();
    return 1;
  }
  // ---- frame presentation ----
  // Whether frames are presented in step with the display refresh; then the
  // frame step times frames by refresh intervals.
  virtual bool IsRefreshLocked() const { return false; }
  // Whether a frame is open (begun and not yet finished); the base engine
  // always answers yes.
  virtual bool IsInFrame() const { return true; }
  // The refresh intervals since the previous frame, the engine's total of
  // measured refreshes since the first frame, and the intervals from now to
  // the next refresh.
  virtual int32_t GetRefreshesSinceLastFrame() const { return 1; }
  virtual int32_t GetMeasuredRefreshCount() const { return 0; }
  virtual float GetRefreshesToNext() const { return 1.0f; }
  // The measured frame duration in seconds; 0 when the engine measures none.
  virtual float GetFrameDuration() const { return 0.0f; }
  // Whether the engine does not fill its waits with the world's work.
  virtual bool SkipsWaitingTime() const { return false; }
  // Resets the device (after a device loss). The device asks for it by
  // setting resetRequest to ResetRequestDevice; the frame step clears it.
  virtual void Reset(bool full, bool textures) {}
  static constexpr int32_t ResetRequestDevice = 7;
  int32_t resetRequest = 0;
  // The frame's calls when nothing is drawn, the clear of the back buffer,
  // the point before the drawing, the end of a frame drawn without
  // finishing and the switch to the next frame.
  virtual void NoDraw() {}
  virtual void Clear(const Color &color) {}
  virtual void BeforeDraw() {}
  // ---- the world's scene drawing ----
  // The depth-of-field focus: the distance in focus, the blur and whether
  // the engine chooses it itself.
  virtual void SetFocus(float distance, float blur, bool automatic) {}
  // Seconds the engine still waits for the graphics hardware.
  virtual float GetWaitTime() { return 0.0f; }
  // The scene's lights for a frame drawn without a landscape, with the
  // near and far factors of the light range.
  virtual void SetupSceneLights(float nearFactor, float farFactor) {}
  // The scene's 3D drawing has ended.
  virtual void OnSceneEnded() {}
  // The post-process pass with the simulated time; bit 0 of flags: the
  // view is from inside or from the first external camera.
  virtual void PostProcess(float deltaT, uint32_t flags) {}
  // The grey the landscape's drawing starts from, and its level (0..1).
  virtual void SetSceneGrey(const Color &color) {}
  virtual float GetSceneGreyLevel() const { return 0.5f; }
  // The 2D drawing after the scene: its state reset, then prepared.
  virtual void Reset2D() {}
  virtual void Prepare2D() {}
  virtual void NoFinishDraw() {}
  virtual void NextFrame(bool drawn) {}
  virtual void SetAperture(bool nightVision, float aperture, bool fixed) {}
  // The light of what the head-up display draws in 3D (cockpits,
  // instruments): the scene's lighting, or full light (false), which is
  // also where each HUD draw leaves it.
  virtual void SetHUDLighting(bool sceneLighting) {}
  // The end of the head-up display's drawing in a frame.
  virtual void EndHUDDraw() {}
  // Around a save of the game.
  virtual void BeginSaving() {}
  virtual void EndSaving() {}
  // A save of the game has finished (the autosave or a slot).
  virtual void OnSaveFinished() {}
  virtual void FinishDraw(bool a, bool b, RString scopeName) { FinishFrameStats(); }
  virtual void PrepareFrame() {}
  virtual void FinishFrameStats();
  virtual void InitProgressDraw() {}
  virtual bool IsFrameReady() const { return false; }
  virtual void ProgressDone() {}
  virtual float GetGpuWaitTime() const { return 0.0f; }
  virtual void FinishFrame() {}
  virtual bool CanDraw() const { return true; }
  virtual void SetLights(const Color &a, const Color &b) = 0;
  // Switches the screen to the display mode; answers success.
  virtual bool SetVideoMode(int32_t width, int32_t height, int32_t bpp) = 0;
  virtual void SetVideoFlag(int32_t flag, bool on) = 0;
  virtual void ApplyVideoMode(bool on) = 0;
  virtual RString GetDeviceName() const = 0;
  // The display modes and the refresh rates (Hz) the screen offers.
  virtual void ListResolutions(std::vector<DisplayMode> &out) = 0;
  virtual void ListRefreshRates(std::vector<int32_t> &out) = 0;
  virtual void SetGamma(float gamma) = 0;
  virtual float GetGamma() const = 0;
  virtual float GetDefaultGamma() const = 0;
  // The quality levels the video options offer (what they control inside
  // an engine is its own): level A, level B with its default, the video
  // memory, level K with its support mask (bit 1: value 2, bit 2: value 4)
  // and level D; then anisotropic filtering and the post-process effects.
  virtual void SetQualityLevelA(int32_t) {}
  virtual int32_t GetQualityLevelA() const { return 0; }
  virtual int32_t GetMaxQualityLevelA() const { return 2; }
  virtual void SetQualityLevelB(int32_t) {}
  virtual int32_t GetQualityLevelB() const { return 0; }
  virtual int32_t GetMaxQualityLevelB() const { return 2; }
  virtual int32_t GetDefaultQualityLevelB() const { return 1; }
  virtual int32_t GetFreeVideoMemoryMB() const { return 512; }
  virtual int32_t GetVideoMemoryMB() const { return 512; }
  virtual void SetVideoMemoryLevel(int32_t) {}
  virtual int32_t GetQualityLevelK() const { return 1; }
  virtual void SetQualityLevelK(int32_t) {}
  virtual int32_t GetQualityLevelKMask() const { return 1; }
  virtual void SetQualityLevelD(int32_t) {}
  virtual int32_t GetQualityLevelD() const { return 0; }
  virtual int32_t GetMaxQualityLevelD() const { return 0; }
  virtual void SetAnisotropyLevel(int32_t) {}
  virtual int32_t GetAnisotropyLevel() const { return 0; }
  virtual int32_t GetMaxAnisotropyLevel() const { return 0; }
  virtual void SetPostprocessLevel(int32_t) {}
  virtual int32_t GetPostprocessLevel() const { return 0; }
  // The overall quality on the 0 .. 1024 scale (256 a level): the
  // engine's default and current one, and applying a level.
  virtual int32_t GetDefaultOverallQuality() const { return 512; }
  virtual int32_t GetOverallQuality() const { return 512; }
  virtual void ApplyOverallQuality(int32_t level) {}
  // Whether the top shadow quality level is offered; the shadow settings
  // of the scene take effect.
  virtual bool SupportsTopShadowLevel() const { return false; }
  virtual void ApplyShadowSettings() {}
  // The refresh rate (0: the default one) and the window mode; each
  // answers success.
  virtual bool SetRefreshRate(int32_t rate) { return true; }
  virtual bool SetWindowed(bool windowed) { return true; }
  virtual void SaveConfig(ParamClass &cls);
  virtual void LoadConfig(const ParamClass &cls);
  virtual bool InitDefaultConfig(const ParamClass &cls);
  // The 3D (render) resolution: set, read (the screen's size and bits
  // here) and the ones offered (none here).
  virtual void SetResolution(int32_t width, int32_t height, int32_t bpp) {}
  virtual void GetResolution(int32_t &width, int32_t &height, int32_t &bpp) const;
  // The gamma range: min and max come in as the caller's limits and may be
  // narrowed; both 1 here.
  virtual float GetGammaRange(float &min, float &max) const;
  virtual void ListRenderResolutions(std::vector<DisplayMode> &out) {}
  virtual float GetBrightness() const { return _brightness; }
  void SetBrightness(float brightness) { _brightness = brightness; }
  virtual float GetDefaultBrightness() const { return 1.0f; }
  virtual float GetShadowFadeFactor() const { return 0.5f; }
  // Texture state, material and flags of a section for the primitives that
  // follow (PrepareSection hands them over).
  virtual void SetupSection(int32_t cb, const ShapeSection &section, const MipmapState &state, TexMaterial *material,
                            int32_t value, uint32_t specFlags, const TLMaterial &lighting, uint32_t callerFlags,
                            const EngineShapeProperties &properties) {}
  virtual void SetTexture(int32_t cb, const MipInfo &mip, const TLMaterial *material, uint32_t specFlags) = 0;
  virtual void FlushQueues() {}
  virtual bool IsAbleToDrawCheck() const { return false; }
  // The level preparation before a level is drawn: the general path, and
  // the sprite path for levels in the single-texture vertex layout.
  virtual void PrepareMesh(int32_t cb, const Shape &level) {}
  virtual void PrepareSpriteMesh(int32_t cb, const Shape &level) {}
  virtual void DrawParticle() {}
  // Draws the instances one after another: per instance its colour and
  // transform, then the level's visible sections in runs of equal
  // properties and bone window.
  virtual void DrawInstanced(int32_t cb, const Shape &level, const void *unused, const EngineShapeProperties &properties,
                             uint32_t specFlags, int32_t value, int32_t bias, const ObjectInstanceInfo *instances,
                             int count, float distance, const DrawParameters &pars);
  // Draws the shadow of each instance's object: the shadow volumes of one
  // model level for a batch of instances.
  virtual void DrawShadowInstanced(int32_t cb, int32_t a, int32_t b, const ObjectInstanceInfo *instances, int count,
                                   uint32_t flags);
  // Skinning of the draws that follow: mode 0 none, mode 4 skinned with the
  // bone matrices given; nothing here.
  virtual void SetSkinning(int32_t cb, int32_t mode, const Matrix4P *matrices, int count) {}
  // How far the shadow volumes drawn next reach; nothing here.
  virtual void SetShadowVolumeLength(int32_t cb, float length) {}
  // An object's hit marks over a level drawn with the transform, lit with
  // the object's ambient colour; nothing here.
  virtual void DrawHitMarks(int32_t cb, const Shape &level, const Matrix4P &transform, const EngineHitMark *marks,
                            int count, const Color &ambient) {}
  virtual void SetShadowAlpha(float) {}
  virtual void BeginShadowVolumes() {}
  virtual void EndShadowVolumes() {}
  virtual void BeginInstance(int32_t cb, const Matrix4P &transform, float distance, uint32_t specFlags, int32_t value,
                             const DrawParameters &pars) {}
  virtual int32_t GetVertexBufferState() const { return 0; }
  virtual bool BeginMeshLevel(int32_t cb, int32_t zero, const Shape &level, const EngineShapeProperties &properties,
                              uint32_t specFlags, int32_t value, int32_t bias) {
    return false;
  }
  virtual void EndMeshLevel(int32_t cb, const Shape &level) {}
  // A level drawn from its vertex buffer: the object's transform, a value,
  // the draw flags, its lights and the pass description first; then the
  // level with its animation context (null when the context holds no
  // geometry of its own), the section range, the flags, the lights and the
  // depth bias. BeginMesh refuses (false) when the level cannot be drawn;
  // EndMeshLevel ends an accepted one.
  virtual void SetupMesh(int32_t cb, const Matrix4P &matrix, float value, uint32_t drawFlags, const LightList &lights,
                         const DrawParameters &pars) {}
  virtual bool BeginMesh(int32_t cb, const Shape &level, const AnimationContext *context, int beg, int end,
                         uint32_t drawFlags, const LightList &lights, int32_t bias) {
    return true;
  }
  virtual bool IsHighQualityAvailable() const { return false; }
  virtual void SetShadowQuality(int32_t) {}
  virtual bool CanInstance() const { return false; }
  virtual void SetSkyParams() {}
  virtual void EndSky() {}
  virtual void ApplyVideoChanges() {}
  virtual void SetCameraFx() {}
  virtual void SetLandShadowParam1() {}
  virtual void SetLandShadowParam2() {}
  virtual void SetLandShadowParam3() {}
  virtual void SetDepthRange(float, float) {}
  virtual int32_t GetMaxLights() const { return 0; }
  // How many hit marks an object keeps and shows (0: none).
  virtual int32_t GetMaxHitMarks() const { return 0; }
  // Where an object's diagnostics go; nothing here.
  virtual void DrawDiagnostic(int32_t a, float b, int32_t c) {}
  // Draws the sections beg .. end - 1 of the level.
  virtual void DrawSectionRange(int32_t cb, const Shape &level, int beg, int end, int32_t bias, int32_t a, int32_t b,
                                const DrawParameters &pars) {}
  virtual void DrawSprite3D(const MipInfo &mip, PackedColor color, const Rect2D &rect) = 0;
  // Sets up the visibility test of a screen rectangle (centre and size in
  // whole pixels) for the sprites drawn next with the material that uses
  // the test; nothing here.
  virtual void TestVisibility(int32_t x, int32_t y, int32_t width, int32_t height) {}
  // A screen-aligned sprite at a screen position (x, y in pixels, depth)
  // with a size in pixels; nothing here.
  virtual void DrawSprite(const Vector3P &position, float sizeX, float sizeY, PackedColor color, Texture *texture,
                          TexMaterial *material, uint32_t flags) {}
  // Ends the sprites and the 2D drawing queued so far; nothing here.
  virtual void FlushSprites() {}
  // A quad in world space standing for a thin line element: from start to
  // end, side the half width across, normal its facing, with the
  // material, the flags and four values of the draw (bias, offset, far
  // distance and alpha); nothing here.
  struct LineQuad {
    Vector3P start, end, side, normal;
  };
  virtual void DrawLineQuad(const LineQuad &quad, TexMaterial *material, uint32_t flags, float bias, float offset,
                            float farDistance, float alpha) {}
  // Sets the device up for the 2D texts drawn next; nothing here.
  virtual void PrepareTextDrawing() {}
  // 2D: rectangles in 2D-area pixels, then in screen pixels.
  virtual void Draw2DNoTexture(const Draw2DColors &pars, const Rect2D &rect, const Rect2D &clip);
  virtual void Draw2DExt(const Draw2DParsExt &pars, const Rect2D &rect, const Rect2D &clip);
  virtual void Draw2D(const Draw2DPars &pars, const Rect2D &rect, const Rect2D &clip);
  virtual void Draw2DPixelNoTexture(const Draw2DColors &pars, const Rect2D &rect, const Rect2D &clip);
  virtual void Draw2DPixel(const Draw2DPars &pars, const Rect2D &rect, const Rect2D &clip);
  virtual void Draw2DPixelExt(const Draw2DParsExt &pars, const Rect2D &rect, const Rect2D &clip) = 0;
  // One rectangle over the whole screen in the colour.
  virtual void FadeScreen(PackedColor color, float alpha);
  virtual void FillScreen(PackedColor color);
  virtual void SetPolyTexture(const MipInfo &mip, uint32_t specFlags) = 0;
  virtual void BeginLines() = 0;
  virtual void DrawPolyPixels(const Vertex2DPixel *vertices, int n, const Rect2D &clip) = 0;
  virtual void DrawPolyPixels2(const Vertex2DPixel *vertices, int n, const Rect2D &clip) = 0;
  virtual void DrawPoly(const MipInfo &mip, const Vertex2DPixel *vertices, int n, const Rect2D &clip,
                        uint32_t specFlags);
  virtual void DrawPoly2(const MipInfo &mip, const Vertex2DPixel *vertices, int n, const Rect2D &clip,
                         uint32_t specFlags);
  // Lines: 2D-area units (DrawLineNoBegin, DrawLine2), 2D-area pixels
  // (DrawLineRelNoBegin, DrawLine, DrawLinesRel), screen pixels.
  virtual void DrawLineNoBegin(const Line2D &line, PackedColor c0, PackedColor c1, const Rect2D &clip);
  virtual void DrawLineRelNoBegin(const Line2D &line, PackedColor c0, PackedColor c1, const Rect2D &clip);
  virtual void DrawLinePixels(const Line2D &line, PackedColor c0, PackedColor c1, const Rect2D &clip) = 0;
  virtual void DrawLinesRel(const Line2DItem *lines, int count, const Rect2D &clip);
  virtual void DrawLinesPixels(const Line2DItem *lines, int count, const Rect2D &clip);
  virtual void DrawPolyList() = 0;
  virtual void DrawLine2(const Line2D &line, PackedColor c0, PackedColor c1, const Rect2D &clip);
  virtual void DrawLine(const Line2D &line, PackedColor c0, PackedColor c1, const Rect2D &clip);
  virtual void DrawLinePixelsBegin(const Line2D &line, PackedColor c0, PackedColor c1, const Rect2D &clip);
  virtual void DrawMeshRange() {}
  virtual void SetSpecialFlags(int32_t cb, uint32_t specFlags) = 0;
  virtual bool CanDrawSection(int32_t cb, const void *mesh, uint32_t specFlags) = 0;
  virtual void EndSection(int32_t cb, const void *mesh) = 0;
  virtual int32_t AcquireBuffer() { return 0; }
  virtual void ReleaseBuffer() {}
  virtual AbstractTextBank *TextBank() = 0;
  virtual void AddShadowCaster() {}
  // The buffer of kind (1, 3 or 5) for the level; null when none is made.
  virtual VertexBuffer *CreateVertexBuffer(const Shape &level, int kind, int dynamic) { return nullptr; }
  // Whether a buffer may be made now.
  virtual bool CanCreateVertexBuffer() const { return true; }
  // Brings an existing buffer up to date with its level.
  virtual void UpdateVertexBuffer(VertexBuffer *buffer, const Shape &level) {}
  virtual float GetZNear() const = 0;
  virtual float GetDepthOfField() const = 0;
  virtual int32_t GetRenderTarget() const = 0;
  virtual void SetBias(int32_t cb, int32_t bias) = 0;
  virtual void SetShadowDistance(float) {}
  virtual void ResetDevice() {}
  virtual int32_t SerializeGameState(ParamArchive &ar) { return 0; }
  virtual void SetLandShadow() {}
  virtual void SetWaterParams() {}
  // Post-process effects: the per-frame parameter sets 1 and 2 (single
  // values: the viewer's speed and fatigue), an effect of the name and
  // priority (its handle, -1 when none can be made), its parameters (false
  // when refused), enabling it, the commit of its settings and its end.
  // An engine without rendering makes none.
  virtual void SetPostEffectParam1(float value) {}
  virtual void DestroyPostEffect(int32_t handle) {}
  virtual int32_t CreatePostEffect(const RString &name, int32_t priority) { return -1; }
  virtual bool SetPostEffectParams(int32_t handle, const AutoArray<float> &params) { return false; }
  virtual void EnablePostEffect(int32_t handle, bool on) {}
  virtual void CommitPostEffect(int32_t handle) {}
  virtual void SetPostEffectParam2(float value) {}
  // The picture blurred for this frame by the strength (0: not at all)
  // with the two further figures of the blur.
  virtual void PostProcessBlur(float strength, float a, float b) {}
  // The player's own hit shown on the picture: {1, the hit's value}.
  virtual void HitEffect(const float (&values)[2]) {}
  virtual void SetEyeAccom(float) {}
  virtual void SetStencilMode(int32_t) {}
  virtual void SetDepthClear(bool) {}
  virtual bool IsDepthOfFieldOn() const = 0;
  virtual int32_t GetDeviceWidth() const = 0;
  virtual int32_t GetDeviceHeight() const = 0;
  virtual int32_t Width() const { return GetDeviceWidth(); }
  virtual int32_t Height() const { return GetDeviceHeight(); }
  virtual int32_t PixelSize() const = 0;
  virtual int32_t RefreshRate() const = 0;
  virtual bool IsWindowed() const = 0;
  virtual int32_t GetViewportLeft() const { return 0; }
  virtual int32_t GetViewportWidth() const { return GetDeviceWidth(); }
  virtual int32_t GetViewportTop() const { return 0; }
  virtual int32_t GetViewportHeight() const { return GetDeviceHeight(); }
  virtual void OnMissionStart() {}
  virtual void OnMissionEnd() {}
  // The camera jumped: what the engine carries from frame to frame (its
  // eye adaptation) starts anew.
  virtual void OnCameraCut() {}
  // The frame timing starts again after a mission start or a load (its
  // averages forget the loading frames); counted until the timing keeps
  // averages.
  virtual void RestartTiming() { ++_timingRestarts; }
  int GetTimingRestarts() const { return _timingRestarts; }
  // What the engine keeps for one mission is reset when a mission starts;
  // counted until it keeps such state.
  virtual void ResetMissionState() { ++_missionStateResets; }
  int GetMissionStateResets() const { return _missionStateResets; }
  // The mission's parameters of the picture (a name, two factors and a
  // switch): the engine takes them; recorded.
  virtual void SetMissionParameters(const RString &name, float factorA, float factorB, bool enabled) {
    ++_missionParameterSets;
    _missionParameterName = name;
  }
  int GetMissionParameterSets() const { return _missionParameterSets; }
  virtual void StartCBScope(int32_t count, int32_t flags) {}
  virtual void EndCBScope() {}
  virtual int32_t StartCB(int32_t task, int32_t index, int32_t reserved) { return 0; }
  // Ends one command buffer and submits it.
  virtual void StopCB(int32_t cb, int32_t index, const char *passName) {}
  // Start and finish recording command buffers around a pass.
  virtual void BeginCBRecording(int32_t buffers, int32_t jobs) {}
  virtual void EndCBRecording() {}
  // The most command buffers the engine records at once (one per thread
  // of a batch of micro jobs).
  virtual int32_t GetMaxCBCount() const { return 32; }
  // The draw mode of the following draws of a command buffer.
  virtual void SetObjectDrawMode(int32_t cb, int32_t mode) {}
  virtual bool IsInCBScope() const { return false; }
  virtual bool CanDrawControlObjects() const { return true; }
  virtual bool BeginInstancing() { return false; }
  virtual bool CanInstancePass() const { return true; }
  virtual void EndInstancing() {}
  // A polygon of ready-made vertices drawn into a 3D viewport (placed by the
  // render engine); nothing here.
  virtual void Draw3DTexturedPoly(void *viewport, const MipInfo &mip, const TLVertex2D *vertices, int count,
                                  const Rect2D &clip, uint32_t specFlags, const TLMaterial *material, int32_t extra) {}
  // Whether the engine draws the mouse cursor as a hardware cursor; then
  // the cursor picture goes to it at a pixel of the 2D area with its hot
  // spot (fractions of the picture) and tint.
  virtual bool IsCursorOwned() const { return false; }
  virtual void SetCursor(Texture *texture, int32_t x, int32_t y, float hotspotX, float hotspotY, PackedColor color) {}
  virtual void SetMousePos(int32_t, int32_t) {}
  virtual DesktopRect &GetDesktopRect(DesktopRect &rect) const;
  virtual bool CanCreateTexturesInBackground() const { return false; }

  // ---- what the scene asks of the engine ----
  // The scene reaches these besides the slots above: CanDraw, IsInCBScope,
  // GetMaxLights, GetMaxHitMarks, GetDeviceLevel, CreateVertexBuffer,
  // IsWaterWaves (whether the sea is drawn with waves), CanDrawShadows
  // (whether computed shadow volumes can be drawn), BeginMeshLevel and
  // EndMeshLevel (a shape's sections drawn in a pass), Width and Height (the
  // screen size in pixels).
  // The shadow detail of the quality settings (0 .. 3) and the moment the
  // settings take effect; nothing here.
  virtual void SetShadowLevel(int32_t level) {}
  // The draw mode of the shadow volumes a command buffer draws next; nothing
  // here.
  virtual void SetShadowDrawMode(int32_t cb, int32_t mode) {}
  // The pass mode of the object passes: on while a pass draws the objects
  // the engine groups by visibility; nothing here.
  virtual void SetPassMode(bool on) {}
  virtual void ApplySettings() {}
  // Whether the level is drawn from its vertex buffer.
  virtual bool CanDrawFromVertexBuffer(const Shape &level) const { return false; }
  // Whether levels are transformed in hardware.
  virtual bool CanTransformInHardware() const { return false; }
  // The software path: a table of transformed vertices, its faces, its end.
  virtual bool BeginMeshTL(int32_t cb, const void *vertexTable, uint32_t flags) { return true; }
  virtual void DrawFacesTL(const void *faces, int beginOffset, int endOffset) {}
  virtual void EndMeshTL(int32_t cb, const void *vertexTable) {}
  // Depth-bias steps of a command buffer and their adjustment.
  virtual int32_t GetDepthBiasCount(int32_t cb) const { return 0; }
  virtual void GetDepthBiasAdjust(int32_t cb, float &offset, float &scale) const { offset = 0, scale = 1; }
  // Whether waves run in circles around the map centre (given the water
  // segment size); when true, scale and offset are written.
  virtual bool GetCircularWaves(float segmentSize, float &scale, float &offset) const { return false; }
  // The water grid of the segment drawn next into the command buffer:
  // countX x countZ vertices, row after row (z outer), each four floats:
  // the terrain height under the water, the sea's texture coordinates u and
  // v, and 1. Nothing here.
  virtual void SetWaterGrid(int32_t cb, const float *grid, int countX, int countZ) {}
  // Whether shadow maps are drawn.
  virtual bool DrawsShadowBuffers() const { return false; }
  // Whether both sides of a shadow volume are drawn in one pass.
  virtual bool DrawsShadowVolumeInOnePass() const { return false; }
  // Visibility groups: whether to draw the group; its end; whether it is
  // hidden.
  virtual bool BeginVisibilityGroup(int32_t handle, int32_t mode) { return true; }
  virtual void EndVisibilityGroup(int32_t handle) {}
  virtual bool IsVisibilityGroupHidden(int32_t handle, int32_t mode) const { return false; }

  // ---- what the landscape's drawing sets (nothing here) ----
  // The pass state: 3 while the terrain is drawn, 0 for the objects, the
  // shore and the water.
  virtual void SetPassState(int32_t state) {}
  // The depth-prime switch: on while only depth is laid down first.
  virtual void SetDepthPrime(bool on) {}
  // Whether the engine computes the sky light term itself (base false);
  // else the landscape gives it.
  virtual bool KeepsOwnSkyLight() const { return false; }
  virtual void SetSkyLightTerm(float term) {}
  // Closes the opaque phase of the frame.
  virtual void EndOpaquePhase() {}
  // The occlusion query of a kind (2: the area of the ground clutter);
  // false when it fails, as it does here.
  virtual bool QueryOcclusion(int32_t kind) { return false; }
  // A batch of draws the engine records on one thread.
  virtual void BeginSingleThreadBatch() {}
  virtual void EndSingleThreadBatch() {}
  // The distance within which the terrain is drawn with its near detail.
  virtual void SetNearDetailDistance(float distance) {}
  // The water drawing: the sea level, four wave depth values, the vertices
  // of a water segment's grid in x and z and the cell size in metres.
  virtual void SetWaterDrawParams(float seaLevel, float a, float b, float c, float d, int32_t countX,
                                  int32_t countZ, float cellSize) {}
  // The terrain's shadow factors at the side x side land-grid corners of
  // the segment drawn next, row after row (z outer), with the land grid.
  virtual void SetLandShadowGrid(int32_t cb, const float *grid, int32_t side, float landGrid) {}
  // The terrain fog term of the segment drawn next.
  virtual void SetTerrainFog(int32_t cb, float a, float b) {}
  // Whether the segment drawn next lies inside the rectangle being drawn.
  virtual void SetSegmentInside(int32_t cb, bool inside) {}
  // The cascades of the shadow map: begun with the nearest depth of the
  // casters, the index, the far split and whether it is the first one;
  // ended with the near and far split and whether it was the first and the
  // last one. NoShadowMap: no shadow map is drawn this frame.
  virtual void BeginShadowCascade(float nearest, int32_t index, float farSplit, bool first) {}
  virtual void EndShadowCascade(float nearSplit, float farSplit, bool first, bool last) {}
  virtual void NoShadowMap() {}
  // The limits projected vertices are clamped into: the screen.
  virtual float ViewportMinX() const { return 0.0f; }
  virtual float ViewportMaxX() const { return float(Width()); }
  virtual float ViewportMinY() const { return 0.0f; }
  virtual float ViewportMaxY() const { return float(Height()); }
  // Height offsets of shadows and of other surface faces drawn on the ground.
  virtual float GetShadowOffset() const { return 0.0f; }
  virtual float GetSurfaceOffset() const { return 0.0f; }
  // Told when a camera recomputed its projection; nothing here.
  virtual void ProjectionChanged(int32_t index) {}

  // ---- settings and non-virtual operations ----
  void SetLightColors(const Color &a, const Color &b);
  void SetModulateColor(bool on, float intensity, uint8_t mode);
  bool IsModulateOn() const { return _modulateOn; }
  // The four multipliers (red, green, blue, alpha) lighting colours are
  // scaled by before use.
  const Color &GetModulateColor() const { return _modulateColor; }
  // How sensitive the eye is to light of each channel (red, green, blue);
  // 1 each until a renderer sets them.
  const float *GetLightSensitivity() const { return _lightSensitivity; }
  void SetLightSensitivity(float red, float green, float blue) {
    _lightSensitivity[0] = red, _lightSensitivity[1] = green, _lightSensitivity[2] = blue;
  }
  void SetSceneProperties(EngineSceneProperties *properties) { _sceneProperties = properties; }
  EngineSceneProperties *GetSceneProperties() const { return _sceneProperties; }
  // The main light the scene set for the objects drawn next.
  const EngineMainLight &GetMainLight() const { return _mainLight; }
  void SetMainLight(const EngineMainLight &light) { _mainLight = light; }
  // The two sky colours as SetLightColors stored them.
  const Color &GetLightColorA() const { return _lightColorA; }
  const Color &GetLightColorB() const { return _lightColorB; }
  EngineViewSettings GetViewSettings() const;
  void SetViewSettings(const EngineViewSettings &view);
  // The point the request lists of the world preloading start from; set at
  // start-up.
  const Vector3P &GetDefaultPoint() const { return _defaultPoint; }
  void SetDefaultPoint(const Vector3P &point) { _defaultPoint = point; }

  // 2D area (screen pixels, rounded once).
  int32_t Width2D() const;
  int32_t Height2D() const;
  int32_t Left2D() const;
  int32_t Top2D() const;
  Point2DFloat OffsetPoint2D(Point2DFloat p) const;
  Point2DFloat Convert2DPoint(Point2DFloat p) const;
  Point2DFloat UnoffsetPoint2D(Point2DFloat p) const;
  Point2DFloat ScreenToArea2DPoint(Point2DFloat p) const;
  Rect2D OffsetRect2D(const Rect2D &r) const;
  Rect2D Convert2DRect(const Rect2D &r) const;
  Rect2D UnoffsetRect2D(const Rect2D &r) const;
  Rect2D ScreenToArea2DRect(const Rect2D &r) const;
  Line2D OffsetLine2D(const Line2D &l) const;
  Line2D Convert2DLine(const Line2D &l) const;
  Line2D UnoffsetLine2D(const Line2D &l) const;
  Line2D ScreenToArea2DLine(const Line2D &l) const;
  // A solid or textured rectangle of one colour in screen pixels.
  void FillRectPixels(const MipInfo &mip, PackedColor color, const Rect2D &rect, const Rect2D &clip);

  // Frame statistics.
  float GetAvgFrameDuration(int n) const;
  uint32_t GetMaxFrameDuration(int n) const;
  uint32_t GetLastFrameDuration() const { return _lastFrameDuration; }
  const uint32_t *FrameDurations() const { return _frameDurations; }
  const uint32_t *FrameTris() const { return _frameTris; }

  // Messages: (id, sub) identifies one; id < 0 asks for a new id.
  int32_t ShowMessage(int32_t id, int32_t sub, int32_t durationMs, const char *text) override;
  int32_t ShowMessageText(int32_t durationMs, const char *text);
  int32_t ShowMessageF(int32_t durationMs, const char *format, ...) ES_PRINTF_FORMAT(3, 4);
  const std::vector<EngineMessage> &Messages() const { return _messages; }
  int32_t BeginEvent(uint32_t color, const char *name) override { return 0; }
  int32_t EndEvent() override { return 0; }

  // A byte count as "%d B", "%.1f KB", ... in 20 bytes (at most 19 characters).
  static void FormatByteSize(uint32_t bytes, char (&buffer)[20]);

  // ---- text (screen pixels unless said otherwise) ----
  // The height to draw attr's size with (null without heights); exact when
  // it is drawn unscaled, else the scales sy, sx of the cells.
  FontWithSize *SelectFontHeight(const TextDrawAttr &attr, const char *text, bool &exact, float &sy, float &sx);
  void DrawTextPixels(float x, float y, const Rect2D &clip, const TextDrawAttr &attr, const char *text);
  // Width of a UTF-8 text in 2D-area units (times the screen width gives pixels).
  virtual float GetTextWidth(const TextDrawAttr &attr, const char *text);
  // Position and clip in 2D-area units.
  virtual void DrawTextClipped(float x, float y, const Rect2D &clip, const TextDrawAttr &attr, const char *text);
  virtual void DrawText(float x, float y, const TextDrawAttr &attr, const char *text);
  void DrawTextPixelsNoClip(float x, float y, const TextDrawAttr &attr, const char *text);
  void DrawTextPixelsColor(float x, float y, float size, Font *font, PackedColor color, const char *text);
  // Whether texts in the font can be drawn now: it has glyph pages and the
  // page holding its glyph of "0" is loaded.
  virtual bool IsFontReady(Font *font);
  void DrawTextSizedObsolete(float x, float y, float sizeH, float sizeW, const Rect2D &clip, const TextDrawAttr &attr,
                             const char *text);
  void DrawTextSizedObsolete(float x, float y, float sizeH, float sizeW, const TextDrawAttr &attr, const char *text);
  // Formatted forms: at most 2047 characters.
  void DrawTextF(float x, float y, float size, Font *font, PackedColor color, const char *format, ...)
      ES_PRINTF_FORMAT(7, 8);
  void DrawTextAttrF(float x, float y, const TextDrawAttr &attr, const char *format, ...) ES_PRINTF_FORMAT(5, 6);
  void DrawTextClippedF(float x, float y, const Rect2D &clip, const TextDrawAttr &attr, const char *format, ...)
      ES_PRINTF_FORMAT(6, 7);
  void DrawTextPixelsF(float x, float y, const TextDrawAttr &attr, const char *format, ...) ES_PRINTF_FORMAT(5, 6);
  void DrawTextPixelsColorF(float x, float y, float size, Font *font, PackedColor color, const char *format, ...)
      ES_PRINTF_FORMAT(7, 8);
  float GetTextWidthF(float size, Font *font, const char *format, ...) ES_PRINTF_FORMAT(4, 5);
  void DrawTextClippedColorF(float x, float y, const Rect2D &clip, float size, Font *font, PackedColor color,
                             const char *format, ...) ES_PRINTF_FORMAT(8, 9);
  void DrawTextSizedObsoleteF(float x, float y, float sizeH, float sizeW, const TextDrawAttr &attr, const char *format,
                              ...) ES_PRINTF_FORMAT(7, 8);

  // ---- text and quads in the world ----
  // A text drawn with the font's height nearest 48 pixels: its cells run
  // from position along right, which spans one such height of advance, and
  // down, which spans one full height. Glyphs are clipped to [clipBeg,
  // clipEnd] along the line, in lengths of right: a glyph wholly outside is
  // skipped but advances, one partly outside is cut with its texture.
  void DrawText3D(int32_t cb, const Vector3P &position, const Vector3P &right, const Vector3P &down, Font *font,
                  PackedColor color, uint32_t specFlags, const char *text, float clipBeg, float clipEnd);
  void DrawText3DF(int32_t cb, const Vector3P &position, const Vector3P &right, const Vector3P &down, Font *font,
                   PackedColor color, uint32_t specFlags, float clipBeg, float clipEnd, const char *format, ...)
      ES_PRINTF_FORMAT(11, 12);
  // The length DrawText3D gives the text: right times the summed advances
  // over the height nearest 48 pixels.
  Vector3P GetText3DSize(const Vector3P &right, Font *font, const char *text);
  Vector3P GetText3DSizeF(const Vector3P &right, Font *font, const char *format, ...) ES_PRINTF_FORMAT(4, 5);
  // Draws nothing.
  void DrawText3DClipped(int32_t cb, const Vector3P &position, const Vector3P &right, const Vector3P &down, Font *font,
                         float size, const char *text, float clipX1, float clipY1, float clipX2, float clipY2,
                         float factor);
  // One textured quad with the corners position, + right, + right + down
  // and + down, drawn through the engine's shared one-face model; its normal
  // is right x down, the texture coordinates run from (u0, v0) at position
  // to (u1, v1) at the opposite corner.
  void Draw3D(int32_t cb, const Vector3P &position, const Vector3P &right, const Vector3P &down, Texture *texture,
              PackedColor color, uint32_t specFlags, float u0, float v0, float u1, float v1);

  // ---- statistics overlay ----
  // The overlay (when statistics are shown), the low-frame-rate box and the
  // on-screen messages; a render engine calls it once per frame.
  void DrawStats();
  // Restarts the statistics at a mission start.
  void ResetStats();
  void SetShowStats(int32_t level) { _showStats = level; }

  // ---- viewport drawing helpers ----
  // A picture in four mirrored quarters, keeping its pixel size as on a
  // 1600 x 1200 area; rectangle and clip in 2D-area pixels.
  void DrawMirroredPicture(Texture *texture, PackedColor color, const Rect2D &rect, const Rect2D &clip);
  void DrawMirroredPictureScreen(Texture *texture, PackedColor color, const Rect2D &rect, const Rect2D &clip);
  void DrawPicture3D(void *viewport, const Draw2DPars &pars, const Rect2D &rect, const Rect2D &clip, int32_t extra);
  void DrawMirroredPicture3D(void *viewport, Texture *texture, PackedColor color, const Rect2D &rect,
                             const Rect2D &clip, int32_t extra);
  void DrawThickLine3D(void *viewport, const Line2D &line, PackedColor c0, PackedColor c1, const Rect2D &clip,
                       float width, uint32_t flags, int32_t extra);
  void DrawThickLines3D(void *viewport, const Line2DItem *lines, int count, const Rect2D &clip, float width,
                        uint32_t flags, int32_t extra);
  // Text in a 3D viewport: axis-aligned at (x, y) in the size of attr, or
  // along any directions, where right and down span one font height (the
  // height nearest 48 pixels).
  void DrawText3DViewport(void *viewport, float x, float y, const TextDrawAttr &attr, const char *text,
                          const Rect2D &clip, int32_t extra);
  void DrawText3DDir(void *viewport, float x, float y, Point2DFloat right, Point2DFloat down, const TextDrawAttr &attr,
                     const char *text, const Rect2D &clip, int32_t extra);

  // The family of that name (lower-cased, cut at 255 characters), loaded on
  // first use and kept for the engine's life.
  virtual Ref<Font> LoadFont(const RString &name, int32_t langID);
  Font *GetDebugFont() const { return _debugFont.GetRef(); }
  // The font and the 2D text size (a fraction of the 2D area's height) of
  // texts drawn without a font of their own; none and 0 here.
  Font *GetDefaultFont() const { return _defaultFont.GetRef(); }
  float GetDefaultTextSize() const { return _defaultTextSize; }
  Font *GetOverlayFont() const { return _overlayFont.GetRef(); }
  float GetOverlayFontSize() const { return _overlayFontSize; }

  float FovLeft() const { return _fovLeft; }
  float FovTop() const { return _fovTop; }
  bool TripleHead() const { return _tripleHead; }
  // The mouse cursor on the screen: 0 .. 1 across from the left and down
  // from the top (the centre until the input moves it).
  float GetCursorX() const { return _cursorX; }
  float GetCursorY() const { return _cursorY; }
  void SetCursorPosition(float x, float y) {
    _cursorX = x;
    _cursorY = y;
  }
  // Added to screen pixels outside window mode to reach the system
  // cursor's pixels; 0, 0 until set.
  int32_t GetScreenOffsetX() const { return _screenOffsetX; }
  int32_t GetScreenOffsetY() const { return _screenOffsetY; }
  void SetScreenOffset(int32_t x, int32_t y) {
    _screenOffsetX = x;
    _screenOffsetY = y;
  }

protected:
  // Releases the font cache, the debug, overlay and default fonts; an
  // engine calls it before its texture bank goes.
  void ReleaseFonts();

  Color _lightColorA{1, 1, 1, 1}, _lightColorB{1, 1, 1, 1};
  Color _modulateColor{1, 1, 1, 1};
  float _brightness = 1.0f;
  float _lightSensitivity[3] = {1.0f, 1.0f, 1.0f};
  Color _unusedColorA{1, 1, 1, 1}, _unusedColorB{1, 1, 1, 1};
  float _unusedFactor = 1.0f;
  Color _modulateBase{1, 1, 1, 1};
  float _modulateIntensity = 1.0f;
  uint8_t _modulateMode = 0;
  bool _modulateOn = false;
  int32_t _showStats = 0;
  float _fovLeft = 1.0f, _fovTop = 0.75f;
  float _uiTopLeftX = 0.075f, _uiTopLeftY = 0.075f, _uiBottomRightX = 0.925f, _uiBottomRightY = 0.925f;
  bool _tripleHead = false;
  float _cursorX = 0.5f, _cursorY = 0.5f;
  int32_t _screenOffsetX = 0, _screenOffsetY = 0;
  AutoArray<Ref<Font>> _fonts;
  Ref<Font> _debugFont;
  PackedColor _debugFontColor{0xFF000000};
  float _debugFontSize = 0.021f;
  std::vector<EngineMessage> _messages;
  EngineSceneProperties *_sceneProperties;
  EngineMainLight _mainLight;
  Vector3P _defaultPoint = VZero;
  Ref<Font> _overlayFont;
  float _overlayFontSize = 0.021f;
  Ref<Font> _defaultFont;
  float _defaultTextSize = 0.0f;
  // The one-face model Draw3D draws every quad with; made on first use.
  Ref<Shape> _quad3D;

  // Frame timing.
  static constexpr int FrameHistory = 16;
  uint32_t _frameStart = 0;
  uint32_t _lastFrameDuration = 70;
  uint32_t _statsStart = 0;
  uint32_t _frameDurations[FrameHistory];
  uint32_t _frameTris[FrameHistory];
  int32_t _nextMessageId = 0;
  int _timingRestarts = 0;
  int _missionStateResets = 0;
  int _missionParameterSets = 0;
  RString _missionParameterName;
};

// The game side of the statistics overlay: whether the low-frame-rate box
// may be shown, and what happens when it is.
class FrameStatsHooks {
public:
  virtual ~FrameStatsHooks() = default;
  // Base: false (no game to check).
  virtual bool CheckLowFpsDetection() { return false; }
  // Base: nothing.
  virtual void OnLowFps(float minimumRate, float averageRate) {}
};
// The program's hooks (the base ones until a program installs its own).
extern FrameStatsHooks *GFrameStatsHooks;

// Low-frame-rate detection level 0..3 ("None", "Minimal", "Relaxed", "Strict").
int32_t LowFpsDetectionLevel();
void SetLowFpsDetectionLevel(int32_t level);
const char *LowFpsDetectionName(int32_t level);

// Pending presses of a key (scan code 0..255; the count the global input
// object reads and feeds), saturating at -128..127; cleared on request.
// Other codes have no count. Nothing feeds presses here except AddKeyPresses.
int8_t GetKeyPressCount(int32_t key, bool clear);
void AddKeyPresses(int32_t key, int32_t count);
// The key that steps the low-frame-rate detection level.
constexpr int32_t LowFpsLevelKey = 8;

// The current engine; null until a program creates one.
extern Engine *GEngine;
// Whether the engine is recording a command buffer now (never without one).
inline bool EngineInCBScope() { return GEngine && GEngine->IsInCBScope(); }

// Readies a section for drawing: the texture state from the engine's bank,
// the section's material combined with the lighting material, then the
// engine's SetupSection.
void PrepareSection(const ShapeSection &section, int32_t cb, const TLMaterial &lighting, int32_t value,
                    uint32_t specFlags, const EngineShapeProperties &properties, const DrawParameters &pars);
