#pragma once
// The scene as the landscape and the world objects see it: the operations
// they call on the one scene of the world. The world's scene implements it;
// where no scene is ever made (the converter) GScene stays null and every
// caller skips the call.
#include <cstdint>
#include <utility>

#include "El/Math/color.hpp"
#include "Es/Containers/array.hpp"
#include "El/Math/math3dP.hpp"

class Camera;
class Light;
class LightList;
class LODShape;
class LODShapeWithShadow;
class PackedColor;
class SortObject;
struct FontID;
struct GridRect;
class Object;
class Entity;
class ObjectListFull;

// The land squares the camera sees, one span of squares per row, the rows
// ordered from the camera outwards. A row is a line of constant z (its span
// runs along x) when rowsAlongZ, else a line of constant x.
struct SquareSpans {
  // Per row in walking order: the first square and the end square
  // (exclusive) of the row.
  AutoArray<std::pair<int32_t, int32_t>> spans;
  // The row of the first span; the row after the last one in the walking
  // direction (firstRow - 1 - (count - 1) when walking downwards); the
  // smallest row covered.
  int32_t firstRow = 0, endRow = 0, lowestRow = 0;
  // +1 or -1: the direction in which the rows move away from the camera.
  int8_t rowStep = 1;
  bool rowsAlongZ = true;
  int Capacity() const { return spans.MaxSize(); }
};


// The lists of draw-preparation items one preload pass collects: the world
// makes them, the scene fills and processes them, and the pass clears them.
struct ScenePreloadLists {
  static constexpr int Count = 12;
  AutoArray<SortObject *> lists[Count];
  int cursors[Count] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  void Clear() {
    for (int i = 0; i < Count; ++i) lists[i].Clear(), cursors[i] = -1;
  }
};

class AbstractScene {
public:
  AbstractScene() = default;
  AbstractScene(const AbstractScene &) = delete;
  AbstractScene &operator=(const AbstractScene &) = delete;
  virtual ~AbstractScene() = default;

  // ---- shadows ----
  // Clears the cache of terrain-fitted levels, then empties the landscape
  // shadow map.
  virtual void FlushShadows() = 0;
  // Drops the terrain-fitted copies of the object's levels and frees its
  // block of them; the object calls it when it goes.
  virtual void ForgetShadows(Object *object) {}

  // The light factor of the terrain's shadow at a world position (1 in full
  // light).
  virtual float GetLandShadow(const Vector3P &position) const { return 1.0f; }

  // ---- quality ----
  // The user's scene complexity (the budget of drawn faces).
  virtual float GetSceneComplexity() const { return 300000.0f; }
  // The user's shadow quality ("shadowQuality"); 0 or less also removes
  // the footstep marks at once.
  virtual int GetShadowQuality() const { return 1; }
  // The user's shading quality ("shadingQuality").
  virtual int GetShadingQuality() const { return 7; }
  // The quality settings as the option screens write them; the world's
  // scene derives what follows from each. Nothing is stored here.
  virtual void SetSceneComplexity(float complexity) {}
  virtual void SetShadingQuality(float quality) {}
  virtual void SetShadowQuality(int quality) {}
  virtual void SetViewDistance(float distance) { _viewDistance = distance; }
  virtual void SetTerrainGrid(float grid) { _terrainGrid = grid; }
  // The finest terrain grid (m) the current view distance allows.
  virtual float GetNecessaryTerrainGrid() const { return 0.5f; }
  // The settings as an overall quality on the 0 .. 1024 scale (256 a
  // level), and the preset of such a level applied to them.
  virtual int GetRequiredDeviceLevel() const { return 512; }
  virtual void SetQualityPreset(int deviceLevel) {}

  // ---- frame ----
  // The number of the frame being drawn; the scene counts its frames.
  virtual int32_t GetFrameNumber() const { return 0; }

  // ---- camera and main light (placing the sky) ----
  // The scene's current camera; null while there is none.
  virtual Camera *GetCamera() const { return nullptr; }
  // The camera jumped (a script camera moved far at once): whatever follows
  // the camera from frame to frame starts again. Nothing is kept yet.
  virtual void OnCameraCut() {}
  // Empties the lists collected for drawing (the frame's draw lists, then
  // the light lists); the world's Clear asks it.
  virtual void ClearDrawLists() {}
  // The user's view distance, in metres (see the view settings below).
  virtual float GetViewDistance() const { return _viewDistance; }
  virtual Vector3P GetCameraPosition() const = 0;
  // The screen's area in pixels (width x height).
  virtual float GetScreenArea() const = 0;
  // The camera's two projection factors (horizontal, vertical).
  virtual float GetProjectionFactorX() const = 0;
  virtual float GetProjectionFactorY() const = 0;
  // The camera's near clipping distance, in metres.
  virtual float GetCameraNear() const { return 1.0f; }
  // The screen's width in pixels: what one unit of a projected coordinate
  // covers, with the camera's projection factor.
  virtual float GetScreenWidth() const { return 0.0f; }
  // The main light's direction, from the sun towards the scene.
  virtual Vector3P GetMainLightDirection() const = 0;
  // The orientation of the star field.
  virtual Matrix3P GetStarsOrientation() const = 0;
  // The main light's diffuse colour as the lighting update last set it.
  virtual Color GetMainLightDiffuse() const = 0;
  // Unit directions towards the sun and towards the moon.
  virtual Vector3P GetSunDirection() const = 0;
  virtual Vector3P GetMoonDirection() const = 0;

  // ---- lights ----
  // Each puts the light into the first free slot of its list, or appends it.
  virtual void AddLightPrimary(Light *light) = 0;
  virtual void AddLightSecondary(Light *light) = 0;
  // Registers a light in both lists.
  void AddLight(Light *light) {
    AddLightPrimary(light);
    AddLightSecondary(light);
  }
  // The model of the flares of the lights the world objects make (street
  // lamps); null while the scene has none.
  virtual LODShapeWithShadow *GetFlareModel() const { return nullptr; }
  // The model of the craters hits leave on the ground.
  virtual LODShapeWithShadow *GetCraterModel() const { return nullptr; }
  // The models of the left and the right footstep marks ("footStepL",
  // "footStepR"); null while the scene has none.
  virtual LODShapeWithShadow *GetFootStepModel(bool left) const { return nullptr; }
  // How visible the lights' glows and flares are this frame (0 none, 1
  // full); lights draw nothing below 0.01.
  virtual float GetLightFlareVisibility() const { return 1.0f; }
  // The factor of the glow sizes of lights that draw their own glow.
  virtual float GetGlowScale() const { return 1.0f; }
  // Draws a reflector's flare: its model (may be null), colour, world
  // position, size and flare flag.
  virtual void DrawLightFlare(LODShapeWithShadow *model, const Color &colour, const Vector3P &position, float size,
                              bool flag) {}
  // Draws the glow of a visible light: its model (may be null), colour,
  // world transform and size.
  virtual void DrawLightGlow(LODShapeWithShadow *model, const Color &colour, const Matrix4P &transform, float size) {}
  // Puts an object into this frame's draw list.
  virtual void AddDrawObject(Object *object) {}
  // Files the object into this frame's draw list at the level with the
  // clip flags, with its own transform (the list keeps it for the frame);
  // null when it is not drawn.
  virtual SortObject *AddObjectForDrawing(Object *object, int level, int clipFlags, bool castShadows) {
    return nullptr;
  }
  // Puts a proxy of a parent object into this frame's draw list at the
  // level and world transform (the draw list keeps the proxy for the
  // frame); its entry, or null when it is not drawn.
  virtual SortObject *AddProxyForDrawing(Object *proxy, Object *parent, int level, int parentLevel, int clipFlags,
                                         float distance2, const Matrix4P &transform, Object *root) {
    return nullptr;
  }
  // The sprite models of the cloudlets of the core data: "cloudletBasic",
  // "cloudletWater" and "cloudletFire"; null while the scene has none.
  virtual LODShapeWithShadow *GetCloudletBasicModel() const { return nullptr; }
  virtual LODShapeWithShadow *GetCloudletWaterModel() const { return nullptr; }
  virtual LODShapeWithShadow *GetCloudletFireModel() const { return nullptr; }

  // The cells of size cellSize the camera can see up to the distance; an
  // empty rectangle without a camera.
  virtual void GetViewRectangle(GridRect &out, float distance, float cellSize) const;
  // The lights of the light-grid cell holding (x, z); null when there are
  // none.
  virtual const LightList *GetLightsAt(float x, float z) const { return nullptr; }
  // The factor by which the scene's level-of-detail choice scales the
  // areas of models.
  virtual float GetLodFactor() const { return 1.0f; }

  // ---- fog ----
  // Recomputes the fog and the visible distance (GVisibleDistance).
  virtual void UpdateFog() {}
  // The distance at which the object fog hides everything, in metres.
  virtual float GetObjectFogEnd() const = 0;
  // The weather's fog distances of the land and of objects, in metres.
  virtual void SetFog(float fogDistance, float objectFogDistance) = 0;
  // The object fog (0 clear to 255 full) at the squared distance from the
  // camera; a scene without fog answers 0.
  virtual int GetFogValue(float distance2) const { return 0; }
  // How far the main light has turned into night (0 or below by day), and
  // its ambient colour beside its diffuse one: the AI's senses judge the
  // darkness by them. A scene without a main light answers day and black.
  virtual float GetMainLightNight() const { return 0.0f; }
  virtual Color GetMainLightAmbient() const { return Color(0, 0, 0, 0); }
  // How strongly the sun's glare floods the screen this frame (0 none).
  virtual float GetFlashValue() const { return 0.0f; }

  // ---- levels of detail ----
  // The level of the model needed at the squared distance from the camera:
  // a level index, 127 when nothing is drawn, negative when none is ready.
  virtual int ObjectLevel(const LODShape *model, float distance2) const { return 127; }

  // ---- preloading ----
  // Whether a level of the model has what drawing it needs: its vertex
  // buffer, its textures at the squared distance, the levels of the
  // object's proxies at the squared distance; and the model's shadow data at
  // the squared distance. Each asks for what is missing. Ready without
  // drawing.
  virtual bool IsVertexBufferReady(const LODShape *model, int level) { return true; }
  virtual bool AreTexturesReady(const LODShape *model, int level, float distance2) { return true; }
  virtual bool AreProxiesReady(const Object *object, const LODShape *model, int level, float distance2) {
    return true;
  }
  virtual bool IsShadowReady(const LODShape *model, float distance2) { return true; }

  // ---- debugging aids ----
  // The core model that marks places for the debugging aids; null while
  // the scene has none.
  virtual LODShapeWithShadow *GetMarkerModel() const { return nullptr; }
  // Draws the object at once (drawNow), else lists it among the frame's
  // diagnostic objects; nothing without a scene that draws.
  virtual void AddDiagObject(Object *object, bool drawNow) {}

  // ---- texts on models ----
  // Draws a text on one plate of an object at the frame: the plate's centre
  // and unit normal in model space and the text's height.
  virtual void DrawPlateText(const Matrix4P &frame, const Vector3P &center, const Vector3P &normal, float size,
                             PackedColor color, const FontID &font, const char *text) {}

  // ---- scene preparation (the world's walk of the land squares) ----
  // The marks of a prepared entry: drawn, or only casting its shadow.
  static constexpr int NotShadowOnly = -1, ShadowOnly = 127;
  // A new preparation starts.
  virtual void BeginPreparation() {}
  // ---- drawing the frame (the world's draw step) ----
  // A frame's drawing starts.
  virtual void BeginDrawFrame() {}
  // Fills the draw lists for the simulated time (drawing without a
  // landscape).
  virtual void FillDrawLists(float deltaT) {}
  // The opaque, alpha and shadow passes, then the ones that remain.
  virtual void DrawPasses() {}
  virtual void DrawRemainingPasses() {}
  // The draw lists are done with.
  virtual void FinishDrawLists() {}
  // What the last pass reported (the world keeps it).
  virtual int GetLastPassResult() const { return 0; }
  // The frame's drawing finishes; a frame not drawn ends.
  virtual void FinishDraw() {}
  virtual void EndOfFrame() {}
  // Fills the preload pass's lists from the prepared scene and asks for
  // what they need; nothing here.
  virtual void ProcessPreloadLists(ScenePreloadLists &lists) {}
  // The scene's near-detail count (an integer setting; 0: none).
  virtual int GetNearDetailCount() const { return 0; }
  // The land squares (squareSize metres, squareCount a side) the view
  // reaches up to the distance, one span per line from the camera outwards,
  // and the rectangle around them; false (no span) when none is seen.
  virtual bool GetVisibleSquares(float distance, float squareSize, int squareCount, SquareSpans &out,
                                 GridRect &bounds) const {
    return false;
  }
  // The least size (m) an object must have to be seen at the distance.
  virtual float GetVisibleSizeLimit(float distance) const { return 0.0f; }
  // Whether an occluder at the squared distance is worth raising the
  // horizon with.
  virtual bool IsOccluderAccepted(const Object *object, float distance2) const { return true; }
  // The prepared entries: an object with its mark and the frustum planes
  // still to test (63: all), the camera's own object with its transform
  // relative to the camera and level, a HUD object with its transform, the
  // objects [begin, end) of a square's list drawn instanced, a cloudlet.
  virtual void AddPreparedObject(Object *object, int shadowMark, int clipFlags) { AddDrawObject(object); }
  virtual void AddCameraObject(Object *object, const Matrix4P &transform, int level) { AddDrawObject(object); }
  virtual void AddHUDObject(Object *object, const Matrix4P &transform) { AddDrawObject(object); }
  virtual void AddInstancedGroup(const ObjectListFull &list, int begin, int end, int clipFlags) {}
  virtual void AddCloudlet(Entity *cloudlet) {}

  // ---- view settings ----
  // The user's view distance and terrain grid ("viewDistance" and
  // "terrainGrid" of the profile), which every game but a network one
  // uses, and the network game's ("CfgDefaultSettings" >>
  // "defaultVisibility" and "defaultTerrainGrid"), in metres. The world
  // reads them here; a world without a scene uses the start values.
  static constexpr float StartViewDistance = 900.0f, StartTerrainGrid = 12.5f;
  float GetTerrainGrid() const { return _terrainGrid; }
  float GetDefaultVisibility() const { return _defaultVisibility; }
  float GetDefaultTerrainGrid() const { return _defaultTerrainGrid; }
  // Sets the user's two settings; the world's scene keeps the grid within
  // its limits and updates what follows them.
  virtual void SetViewSettings(float viewDistance, float terrainGrid) {
    _viewDistance = viewDistance;
    _terrainGrid = terrainGrid;
  }

protected:
  float _viewDistance = StartViewDistance;
  float _terrainGrid = StartTerrainGrid;
  float _defaultVisibility = StartViewDistance;
  float _defaultTerrainGrid = StartTerrainGrid;
};

// The scene of the world; null while there is none.
extern AbstractScene *GScene;
