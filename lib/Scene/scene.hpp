#pragma once
// The scene: the drawing state of the one world. It holds the camera, the
// terrain it draws (it owns the landscape), the main light and the point
// lights, the draw list of the frame, the levels of detail and their
// budget, the user's quality settings, the shadow support objects and the
// core models the whole engine uses (craters, blood, cloudlets, footsteps,
// light shapes, utility shapes). The world constructs it, gives it its
// landscape, drives it every frame and destroys it; the rest of the engine
// reaches it through GScene. The converter never builds one.
//
// The scene implements AbstractScene only so that tests can stand in for
// it; it has no other virtual operations.
#include <cstdint>
#include <memory>
#include <utility>

#include "El/Math/color.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Landscape/landSegmentBase.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/fogTable.hpp"
#include "lib/Scene/landShadowMap.hpp"
#include "lib/Scene/lightSun.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Scene/shadowCache.hpp"
#include "lib/Shape/shape.hpp"

class Landscape;
class Object;
class SelArrow;
class SceneSlotContext;
struct AreaBucket;
using AreaBucketList = AutoArray<AreaBucket *>;
class ParamClass;
class ParamFile;

// ---- parts of the scene the drawing fills in ----
class ObjectListFull;

// The transform an entry is drawn with; with cameraRelative set the matrix
// is given in the camera's frame (objects that move with the camera).
struct SortTransform {
  Matrix4P matrix = MIdentity;
  bool cameraRelative = false;
};

// Bone matrices of one model level, stamped with the global frame number
// they were stored in (-1: never).
struct CachedBoneMatrices {
  AutoArray<Matrix4P> matrices;
  int frameId = -1;
};

// One reused entry of the frame's draw list: the object, its model, the
// transform to draw with, its squared distance, the area it covers on the
// screen and the levels chosen for it and its shadows. Levels are signed
// bytes: -1 while not chosen, 127 for nothing.
class SortObject : public RefCount {
public:
  SortObject();
  ~SortObject() override;
  SortObject(const SortObject &) = delete;
  SortObject &operator=(const SortObject &) = delete;

  // Mainly at its source level: not reversing and under half way.
  bool IsMainlySource() const { return !_blendReverse && blendFactor < 0.5f; }
  // Whether other may join the instanced draw this entry opens, at the
  // given levels of the two.
  bool CanInstanceWith(const SortObject &other, int level, int otherLevel, const DrawParameters &dp) const;
  // The number of instances the entry draws.
  int InstanceCount() const { return _end - _beg; }
  // The entry's position in world space (a camera-relative transform is
  // taken through the camera's frame).
  Vector3P WorldPosition(const Camera &camera) const;

  // The object drawn (for an instance range its first object); for a proxy
  // also the root of the proxy tree and the object that carries it.
  Ref<Object> _object, _root, _parent;
  // An instance range: the land square's list (not counted: the landscape
  // keeps it while it draws) and the half-open index range; a single object
  // has no list, 0 and 1.
  ObjectListFull *_list = nullptr;
  int _beg = 0, _end = 1;
  // The object's model (not counted: the object keeps it alive).
  LODShape *shape = nullptr;
  SortTransform _transform;
  // The bone-matrix cache: one array per level of the entry's own object;
  // the next free proxy slot of this entry as an owner and the slot it holds
  // in its owner's arrays (-1 until assigned); per proxy slot one array per
  // level.
  AutoArray<CachedBoneMatrices> _boneMatrices;
  int _proxySlotCount = 0;
  int _proxySlot = -1;
  AutoArray<AutoArray<CachedBoneMatrices>> _proxyMatrices;
  int8_t _level = -1;
  int8_t _shadowLevelBuffer = -1;
  int8_t _shadowLevelVolume = -1;
  uint8_t _parentLevel = 0;
  // The blend's source and target levels (equal without a running blend).
  int8_t _srcLoaded = -1;
  int8_t _dstLoaded = -1;
  // Instance j of a range is drawn when bit (j mod 8) is set.
  uint8_t _instancePattern = 255;
  // The scene's frame counter when the entry was last filled.
  uint8_t _frameCounter = 0;
  bool _blendReverse = false;
  bool _reducedQuality = false;
  // Bit i: the shadow is wanted in cascade i of the shadow map.
  uint8_t _shadowCascades = 0;
  // The draw class (-3 .. 4) of the chosen level; -1 until chosen.
  int8_t _alphaClass = -1;
  // A level forced by the caller: -1 to choose by area, 127 for the shadow
  // only.
  int8_t _wantedLevel = -1;
  // The frustum planes still to test when drawing (63: all six).
  uint8_t _clipFlags = 63;
  // Below 0 when no blend runs.
  float blendFactor = -1;
  // The global frame number at which the entry was last filled.
  int _frameId = -1;
  float _radius = 0;
  float distance2 = 0;
  float coveredArea = 0;
  int _complexity = 0;
  // The representative area of the area bucket the entry falls into.
  float _areaBucket = 0;
  // The depth key the transparent and near orders sort by.
  float depthKey = 0;
};

// Objects of a land square's list drawn as one entry: the list, the
// half-open index range, and the bounding sphere of the range.
struct InstanceRange {
  ObjectListFull *list = nullptr;
  int beg = 0, end = 0;
  Vector3P center{0, 0, 0};
  float radius = 0;
};

// The twelve lists of entries that the passes walk, refilled every frame,
// and the engine's visibility-group handles of four of the passes.
struct DrawPassLists {
  enum List {
    NearOpaque,        // class -3 near, no blend running
    NearOpaqueBlend,   // class -3 near, blending
    Opaque,            // other opaque, no blend running
    OpaqueBlend,       // other opaque, blending
    NearAlphaTested,   // classes -2 and 0 near
    FarAlphaTested,    // class 0 far
    OnSurface,         // class 1
    Transparent,       // class 2, back to front
    NearPass,          // class 3
    InterfacePass,     // class 4
    ShadowBuffer,      // shadows drawn into the shadow map
    ShadowVolume,      // computed shadow volumes
    Count
  };
  struct VisibilityGroup {
    int32_t words[2] = {0, 0};
  };
  AutoArray<Ref<SortObject>> lists[Count];
  // Lists 1 and 2, list 5, the near pass and the interface pass.
  VisibilityGroup groups[4];

  AutoArray<Ref<SortObject>> &operator[](int list) { return lists[list]; }
  const AutoArray<Ref<SortObject>> &operator[](int list) const { return lists[list]; }
};

// How the alpha of an instance follows its entry's blend: opaque (1), the
// source level's alpha min(1, 1.6 x (1 - blendFactor)) or the target
// level's min(1, 1.6 x blendFactor).
enum BlendAlphaOrigin { BlendAlphaOpaque = 0, BlendAlphaSource = 1, BlendAlphaTarget = 2 };

// The levels a draw entry takes in a frame and what happened to its blend:
// start (a blend begins: its factor starts at 0), drop (the running blend
// ends: factor -1), reverse (the running blend turns back). source and
// target are equal without a blend; -1 when nothing is drawable.
struct LevelBlendChoice {
  int source = -1;
  int target = -1;
  bool start = false;
  bool drop = false;
  bool reverse = false;
};

// Chooses the material levels of a model level for drawing. A negative level
// or 127 is reported as a bad level, a level without a shape as a failed
// assertion; no material here has levels to change, so the answer is
// always false (nothing changed).
bool SelectMaterialLods(int level, LODShape *model);
// One diagnostic text shown in the scene, at a world position: its colour,
// its size factor and its reach (it is queued only within twice this many
// metres; when drawn, a reach below the number of texts counted so far names
// the earlier placed text it follows).
struct DiagText {
  Vector3P position{0, 0, 0};
  RString text{};
  Color colour{1, 1, 1, 1};
  float sizeFactor = 1;
  int reach = 0;
};
// The order of diagnostic texts by their distance from a point: -1 when a
// is nearer, +1 when b is, 0 on a tie.
struct CompareByDistanceFrom {
  Vector3P point;
  int operator()(const DiagText &a, const DiagText &b) const {
    const float d = a.position.Distance2(point) - b.position.Distance2(point);
    return d > 0 ? 1 : d < 0 ? -1 : 0;
  }
};
class Scene;
// The scene's answers to the render engine's scene queries: the camera
// from its scene, everything else from the global landscape (neutral
// answers while none exists).
class EngineProperties : public EngineSceneProperties {
public:
  explicit EngineProperties(const Scene &scene) : _scene(scene) {}
  void GetSeaWaveMatrices(Matrix4P &frame, Matrix4P &layer0, Matrix4P &layer1, Matrix4P &layer2) const override;
  void GetSeaWaveParams(float &xScale, float &zScale, float &amplitude) const override;
  const Vector3P *GetCameraPosition() const override;
  const Matrix4P *GetCameraProjection() const override;
  void GetTerrainLodInfo(float (&info)[4]) const override;
  // Pair 0 fades clutter from 0.2 c to 0.6 c, pair 1 objects from
  // max(400, 0.2 D) to D, pair 2 clutter from 0.3 c to c (c the clutter
  // distance, D GViewDistance2); pair 3 is (0, 0).
  void GetDistanceRanges(float (&record)[8]) const override;
  // The plain sea level, without waves.
  float GetSeaLevel() const override;
  // The landscape's sky colours for the height of the main light's sun.
  void GetSkyColors(Color &a, Color &b) const override;
  float GetSatelliteGrid() const override;

private:
  const Scene &_scene;
};

// The core models of "CfgCoreData", in the order the scene keeps them.
enum CoreModel {
  CMCobraLight,
  CMSphereLight,
  CMHalfLight,
  CMMarker,
  CMCraterShell,
  CMCraterBullet,
  CMSlopBlood,
  CMCloudletBasic,
  CMCloudletFire,
  CMCloudletFireD,
  CMCloudletWater,
  CMCloudletMissile,
  CMFootStepL,
  CMFootStepR,
  CMForceArrowModel,
  CMSphereModel,
  CMHalfSpaceModel,
  CMRectangleModel,
  CMPaperCarModel,
  NCoreModels
};
// The key of each core model in "CfgCoreData".
const char *CoreModelKey(CoreModel model);

class Scene : public AbstractScene {
public:
  // Special flags the core models get.
  static constexpr uint32_t DecalFlags = 0x28C132, DecalLevelFlag = 256;
  static constexpr uint32_t CloudletFlags = 0x28C130;
  static constexpr uint32_t LightShapeFlags = 0x8028C930;
  static constexpr uint32_t FootStepFlags = 0x280132;
  static constexpr uint32_t UtilityFlags = 0x280100;
  static constexpr uint32_t LineShapeFlags = 0x40000800;
  // The main-light kind of the light shapes' material.
  static constexpr int32_t LightShapeMainLight = 2;

  // Builds the camera, the main light, the shadow map and the engine
  // properties, applies the settings of the configuration, the engine's
  // device level and the user's profile, then updates the fog.
  Scene();
  // Writes the settings into an existing profile, then frees everything
  // (the landscape too, clearing GLandscape).
  ~Scene() override;
  Scene(const Scene &) = delete;
  Scene &operator=(const Scene &) = delete;

  // Takes the landscape (destroying the one it had when it differs). With a
  // landscape the weather is brought up to date and the core models are
  // loaded the first time; without one the sky textures are loaded and the
  // sky colours taken from the first.
  void SetLandscape(Engine *engine, Landscape *landscape, const char *skyTexture, const char *skyTextureR);
  // Writes the five quality settings into the profile.
  void SaveSettings(ParamClass &profile) const;
  // Hands the landscape and the scene to the shadow map's update.
  void UpdateLandShadowMap(const GridRect &rect, bool force);

  // ---- the landscape shadow map ----
  // The map's value at a land-grid point (clamped into the covered
  // rectangle); 0 when the map is empty.
  float GetLandShadowDepth(int x, int z) const { return _landShadowMap->Depth(x, z); }
  // Bilinear value at fractional land-grid coordinates; 0 when empty.
  float InterpolateLandShadowDepth(float gx, float gz) const { return _landShadowMap->InterpolateDepth(gx, gz); }
  // The light factor of the terrain's shadow at a world position, 0.2 ..
  // 1: the depth, lowered by the height above the ground where positive,
  // from 0 (full light) to a fifth of the terrain grid (darkest).
  float GetLandShadow(const Vector3P &position) const override;
  // Cancels the map's job and empties the map.
  void ResetLandShadow() { _landShadowMap->Reset(); }

  // ---- camera and quality settings ----
  void SetCamera(const Camera &camera) { *_camera = camera; }
  // Defaults of "CfgDefaultSettings", the preset of the engine's device
  // level, then the profile's values (a missing key keeps the preset's).
  void ApplyDefaultSettings(const ParamFile &profile);
  // Applies the preset of the device level (256 a step, -1 .. 3).
  void SetQualityPreset(int deviceLevel) override;
  void SetViewDistance(float distance) override;
  // Kept within 0.5 .. 100.
  void SetTerrainGrid(float grid) override;
  // The grid, then the view distance (so its grid warning sees the new
  // grid).
  void SetViewSettings(float viewDistance, float terrainGrid) override;
  // A value that is not finite or not above 0 keeps the current one.
  void SetSceneComplexity(float complexity) override;
  void SetShadingQuality(float quality) override;
  void SetShadowQuality(int quality) override;

  // ---- densities and size tests ----
  void CalculateLodDensities();
  // The density factor at the squared distance, blended between near
  // (20 m), mid (200 m) and far (350 m).
  float GetLodDensity(float distance2) const;
  // The finest terrain grid the view distance allows, in metres.
  float GetNecessaryTerrainGrid() const override;
  // The device level the current settings need (256 a preset step).
  int GetRequiredDeviceLevel() const override;
  bool IsVisibleBySize(float distance2, float area) const;
  bool IsLargeOnScreen(const Object *object, const Vector3P &position) const;
  float GetSmallDetailLimit() const { return 0.01f / _lodFactor; }
  // Recomputes the camera frustum and takes the engine's screen size.
  void UpdateScreen();

  // ---- lighting and shadows (sceneLighting.cpp) ----
  // The main light's colours from the landscape's lighting for the sun's
  // height and cloud cover (the sun factor scales the cover), and the two
  // sky colours handed to the engine: the scene's sky colours, tinted under
  // the water surface of the water landscape (null: no tint), times the
  // light colour.
  void UpdateLighting(float sunFactor, Landscape *waterLandscape);
  // Hands the main light's ambient and diffuse colours and the shadow
  // intensity to the engine before the world draws.
  void SetEngineLighting();
  // How strong shadows are: 0 when sun and moon light the scene equally, up
  // to 1; by day at most 1 - the night factor.
  float GetShadowIntensity() const;
  // Whether the shadows are strong enough to draw (12/255 or more).
  bool ShadowsVisible() const;
  // The point where the ray from `from` along the light's shadow direction
  // meets the terrain, when it does so within maxDistance; false for a light
  // from below and without a landscape.
  bool ProjectToGround(const Vector3P &from, Vector3P &hit, const LightSun &light, float maxDistance) const;
  // How far the shadow of a box (model bounding box, min and max corner)
  // placed by the frame reaches along the main light's shadow direction
  // until the terrain stops it, at least the given length; 0 for a light
  // from below.
  float GetShadowVolumeLength(const Vector3P (&box)[2], const Matrix4P &frame, float length) const;

  // ---- flares (sceneFlare.cpp) ----
  // Draws the flare of a light at a world position (for the sun, a point
  // one unit from the camera towards it): the sixteen sprites of the lens
  // flare, or the single glare sprite, faded towards the screen edges; with
  // the occlusion test the engine tests the flare's screen spot. Answers how
  // bright the flare was (0 for a light behind the camera).
  float DrawFlare(const Color &color, const Vector3P &position, bool lensFlare, bool occlusionTest);

  // ---- AbstractScene ----
  // The world's frame number; 0 without a world.
  int32_t GetFrameNumber() const override;
  void FlushShadows() override;
  void ForgetShadows(Object *object) override { _shadowCache.ForgetObject(object); }
  Vector3P GetCameraPosition() const override { return _camera->Position(); }
  float GetScreenArea() const override { return _screenArea; }
  float GetProjectionFactorX() const override { return _camera->ProjectionScaleX(); }
  float GetProjectionFactorY() const override { return _camera->ProjectionScaleY(); }
  float GetCameraNear() const override { return _camera->Near(); }
  Vector3P GetMainLightDirection() const override { return _mainLight->LightDirection(); }
  Matrix3P GetStarsOrientation() const override { return _mainLight->SkyOrientation(); }
  Color GetMainLightDiffuse() const override { return _mainLight->GetDiffuse(); }
  Vector3P GetSunDirection() const override { return -_mainLight->SunDirection(); }
  Vector3P GetMoonDirection() const override { return -_mainLight->MoonDirection(); }
  // Puts a weak link to the light into the first slot of the registry whose
  // light is gone, or appends one.
  void AddLightPrimary(Light *light) override;
  void AddLightSecondary(Light *light) override;
  // A visible light's glow: its model drawn by AddLightShape, facing the
  // camera.
  void DrawLightGlow(LODShapeWithShadow *model, const Color &colour, const Matrix4P &transform, float size) override {
    AddLightShape(model, colour, transform, size, true);
  }
  // Into the draw list at level 0, clipped against everything, without
  // shadows.
  void AddDrawObject(Object *object) override;
  // The object fog range, both fog tables and GVisibleDistance from the
  // view distance and the weather's fog distances.
  void UpdateFog() override;
  float GetObjectFogEnd() const override { return _objectFogEnd; }
  // Stores the land's fog distance; a new object fog distance is taken only
  // when it moves by 3 m or more, and then the world recomputes its
  // distance limits (which updates the fog).
  void SetFog(float fogDistance, float objectFogDistance) override;
  // The object fog table's entry at the squared distance: the distance x
  // the table's scale, rounded down and held in 0..255.
  int GetFogValue(float distance2) const override;
  float GetMainLightNight() const override { return _mainLight->NightFactor(); }
  Color GetMainLightAmbient() const override { return _mainLight->GetAmbient(); }
  int ObjectLevel(const LODShape *model, float distance2) const override;
  bool IsVertexBufferReady(const LODShape *model, int level) override;
  bool AreTexturesReady(const LODShape *model, int level, float distance2) override;
  // Ready when the object draws no proxies (CanDrawProxies); else every
  // proxy with a model has its level for the squared distance ready (a
  // level not ready yet is asked for within the frame budget).
  bool AreProxiesReady(const Object *object, const LODShape *model, int level, float distance2) override;
  // The shadow level the model takes at the squared distance (a shadow-
  // buffer level when the engine draws shadow buffers, else a shadow-volume
  // level) has its data and geometry, and every terrain-fitted copy of the
  // model in the shadow cache is usable. Ready when no level casts there.
  bool IsShadowReady(const LODShape *model, float distance2) override;

  // ---- lights (sceneLights.cpp) ----
  // At most this many lights stay active in each selection.
  static constexpr int MaxActiveLights = 32;
  // The light grid's cell size, and the radius that reaches every point of
  // a cell from its centre (half its diagonal).
  static constexpr float LightGridCell = 50.0f;
  static constexpr float LightCellRadius = 35.355339f;
  // Below this night factor it is day: no light grid, no point lights.
  static constexpr float NightFactorLights = 0.01f;
  // Empties and frees both registries.
  void ClearLights();
  // The lights of the registry that are on and within GVisibleDistance +
  // 500 m of the camera, each asked to draw its glow or flare, ranked by
  // importance over squared distance and cut to MaxActiveLights.
  void SelectPrimaryLights();
  // The same over the secondary registry, without glow shapes, for lights
  // whose perceived brightness over squared distance exceeds 0.0001.
  void SelectSecondaryLights();
  // At night, the lights of every 50 m cell of the view rectangle for the
  // object distance; empty by day or without secondary lights.
  void BuildLightGrid();
  // The list of the grid cell holding (x, z); the empty list without a
  // grid; null when the cell has no list.
  const LightList *GetLightsAt(float x, float z) const override;
  // Draws a light's glow model for this frame: an ObjectLight on the shape
  // tinted by the colour (alpha: the night factor), placed by the transform
  // and scale, facing away from the camera when asked.
  void AddLightShape(LODShapeWithShadow *shape, const Color &colour, const Matrix4P &transform, float scale,
                     bool faceCamera);
  // The active secondary lights that reach the sphere, strongest first, at
  // most the engine's limit per object.
  LightList &SelectLights(const Vector3P &position, float radius, LightList &out) const;
  // The lights an object at the position is drawn with.
  const LightList &GetObjectLights(const Vector3P &position, const Object *object, int level, LightList &out) const;
  void SetActiveLightsPrimary(const Light *const *lights, int count);
  void SetActiveLightsSecondary(const Light *const *lights, int count);
  // Empties the active lists and every cell's list, keeping their storage.
  void ClearLightLists();
  // The order of two positions by the light lists of their cells: 0 for one
  // cell, else by the lists' lengths, then light by light.
  int CompareByLights(const Vector3P &a, const Vector3P &b) const;
  const AutoArray<LLink<Light>> &PrimaryLightRegistry() const { return _lightsPrimary; }
  const AutoArray<LLink<Light>> &SecondaryLightRegistry() const { return _lightsSecondary; }
  const AutoArray<Ref<GridItemLightList>> &LightGrid() const { return _lightGrid; }

  // ---- view grid (sceneLights.cpp) ----
  // The cells of size cellSize the camera can see up to the distance.
  void GetViewRectangle(GridRect &out, float distance, float cellSize) const override;

  // ---- visible land squares (sceneVisibleSquares.cpp) ----
  // The land squares (squareSize metres, squareCount a side) the camera
  // can see up to the distance: the view pyramid seen from above, grown by
  // at least two squares, one span per row from the camera outwards, within
  // the land. bounds receives the rectangle of squares around the pyramid,
  // limited to the camera's position plus and minus the distance. False
  // (no span) when no row of the land is covered.
  bool CalculateVisibleSquares(float distance, float squareSize, int squareCount, SquareSpans &out,
                               GridRect &bounds) const;
  bool GetVisibleSquares(float distance, float squareSize, int squareCount, SquareSpans &out,
                         GridRect &bounds) const override {
    return CalculateVisibleSquares(distance, squareSize, squareCount, out, bounds);
  }
  // The index in the light grid of the cell holding (x, z), clamped into
  // the grid.
  int LightGridIndex(float x, float z) const;
  // Draws the object at once with its own transform, at level 0.
  void DrawObjectNow(Object *object);
  const Matrix4P &GetCameraViewTransform() const { return _camera->ScaledInvTransform(); }
  const Matrix3P &GetCameraInverseOrientation() const { return _camera->ScaledInvTransform().Orientation(); }
  const Matrix4P &GetCameraInverseTransform() const { return _camera->InvScaledTransform(); }

  // ---- flare visibility (sceneFlare.cpp) ----
  // Draws the flares of the sun and of the active primary lights that shine
  // into the camera; answers how much they dazzle (0 without a landscape).
  float DrawFlares();
  // The engine's query of how many pixels of the sun were visible.
  void SetSunQuery(EngineVisibilityQuery *query) { _sunQuery = query; }

  // ---- level of detail (sceneLevels.cpp) ----
  // The graphical level the model deserves at squared distance d2 and
  // scale: the level, 127 when the model has no graphical level, -1 when
  // the level is not ready yet (it is asked for within the frame budget).
  int LevelFromDistance(LODShape *model, float d2, float scale) const;
  // The source and target levels of the entry for this frame, for the
  // wanted level (near: distance2 < 40000, which lets the model's last
  // level stand in when nothing else is drawable). Without a running blend
  // a level change starts a blend when the model allows it and the old
  // level is still drawable, else both levels jump to the new one. A
  // running blend turns back when it is under half way and the wanted
  // level is drawable instead of the target; it is dropped when its source
  // or target stops being drawable.
  LevelBlendChoice ChooseBlendLevels(const SortObject &entry, int wanted, bool near);
  // The same for objects lying on the terrain: levels come from
  // LODShape::UseNearestLoadedLevel with the object's shadow cache.
  LevelBlendChoice ChooseOnSurfaceBlendLevels(const SortObject &entry, int wanted, bool near);

  // ---- the draw list (sceneDrawList.cpp) ----
  // Files the object into the draw list, reusing its entry: the distance,
  // size and frustum culls, the shadow cascades, the wanted level and the
  // covered area. Null when the object is not drawn this frame.
  SortObject *AddSortObject(Object *object, int level, int clipFlags, bool isProxy, float proxyDistance2,
                            const SortTransform &transform, int shadowBits, const InstanceRange *range);
  // With the object's own transform; shadow bits 15 when shadows are
  // wanted, else 0.
  SortObject *AddObjectForDrawing(Object *object, int level, int clipFlags, bool castShadows) override;
  SortObject *AddObjectForDrawing(Object *object, int level, int clipFlags, bool castShadows,
                                  const SortTransform &transform);
  // A proxy of a parent object: a new entry every frame, with the parent
  // entry's shadow cascades and the parent's draw class where it rules.
  SortObject *AddProxyForDrawing(Object *proxy, Object *parent, int level, int parentLevel, int clipFlags,
                                 float distance2, const Matrix4P &transform, Object *root) override;
  // The objects of a land square's range as one entry (or one by one when
  // the first object must be drawn alone); shadowPossible must be false.
  void AddObjectRangeForDrawing(const InstanceRange &range, int clipFlags, bool shadowPossible);
  // An object without level choice and without shadows.
  SortObject *AddSimpleObjectForDrawing(Object *object);
  const AutoArray<Ref<SortObject>> &DrawObjects() const { return _drawObjects; }

  // ---- diagnostic objects and texts (sceneDiag.cpp) ----
  // Markers of the debugging aids, kept for one frame. The diagnostic
  // objects list refuses a new object while it holds more than this many.
  static constexpr int MaxDiagObjects = 100000;
  // A new selection arrow on the core model "forceArrowModel"; null with
  // the report "Too many diagnostics objects" while the list is full.
  Ref<SelArrow> NewSelArrow();
  // Draws the object at once (drawNow), else lists it for the next frame
  // preparation, which adds it to the draw list; a full list drops it with
  // the report of NewSelArrow.
  void AddDiagObject(Object *object, bool drawNow) override;
  LODShapeWithShadow *GetMarkerModel() const override { return _coreModels[CMMarker]; }
  // The reflector flare of the world's lamps: the core model "cobraLight".
  LODShapeWithShadow *GetFlareModel() const override { return _coreModels[CMCobraLight]; }
  LODShapeWithShadow *GetCraterModel() const override { return _coreModels[CMCraterShell]; }
  LODShapeWithShadow *GetFootStepModel(bool left) const override {
    return _coreModels[left ? CMFootStepL : CMFootStepR];
  }
  LODShapeWithShadow *GetCloudletBasicModel() const override { return _coreModels[CMCloudletBasic]; }
  LODShapeWithShadow *GetCloudletWaterModel() const override { return _coreModels[CMCloudletWater]; }
  LODShapeWithShadow *GetCloudletFireModel() const override { return _coreModels[CMCloudletFire]; }
  // Queues a text at a world position for this frame: not without a camera,
  // never at a position that is not finite (which is logged), and only
  // within min(GVisibleDistance, maxDistance, 2 x reach) of the camera.
  void DrawDiagText(RString text, const Vector3P &position, int reach, float sizeFactor, const Color &colour,
                    float maxDistance);
  // Draws the queued texts over the picture, nearest first placed, at most
  // 99 of them counted, each with a black shadow, then empties the queue.
  void DrawDiagTexts();
  // Empties the frame's lists: every draw-list entry's object forgets its
  // entry, and the draw list, the temporary and diagnostic objects and the
  // diagnostic texts go with their storage.
  void ClearFrameLists();
  void ClearDrawLists() override {
    ClearFrameLists();
    ClearLightLists();
  }
  const AutoArray<DiagText> &DiagTexts() const { return _diagTexts; }

  // ---- pass lists and sort orders (scenePassLists.cpp) ----
  // The orders the pass lists are sorted in.
  enum PassOrder { OrderBlend, OrderBackToFront, OrderPass3, OrderClass1, OrderShadowBuffer, OrderShadowVolume };
  // Copies the entries of every bucket of the list into target: each entry
  // takes the bucket's levels and draw class and loses its reduced quality.
  void TransferBuckets(const AreaBucketList &buckets, AutoArray<Ref<SortObject>> &target);
  // The same, entries without a running blend to steadyTarget, the others
  // to blendingTarget.
  void TransferBucketsSplit(const AreaBucketList &buckets, AutoArray<Ref<SortObject>> &steadyTarget,
                            AutoArray<Ref<SortObject>> &blendingTarget);
  // The depth key of every entry: the camera-space depth of its centre of
  // mass (or position), pulled forward by a tenth of its radius.
  void ComputeDepthKeys(AutoArray<Ref<SortObject>> &list) const;
  // The same; entries whose first special level is drawn with a sky or
  // water material sort as if the visible distance further away.
  void ComputeDepthKeysTransparent(AutoArray<Ref<SortObject>> &list) const;
  static void SortPassList(AutoArray<Ref<SortObject>> &list, PassOrder order);
  // By model (descending identity), level, then bucket index descending.
  static void SortBuckets(AreaBucketList &buckets);
  // Draw the sorted near-pass and interface-pass lists.
  void DrawPass3(const Ref<SortObject> *list, int count, int mode, bool flag);
  void DrawPass4(const Ref<SortObject> *list, int count, int mode, bool flag);
  // The nearest depth along the main light's shadow direction of the
  // entries of the shadow-map list that take part in the cascade; the
  // largest float when none does.
  float CascadeNearestDepth(const DrawPassLists &passes, int cascade) const;
  // Whether the shadow of an object (position, squared distance, radius,
  // model flags) cannot be seen within the shadow distance a.
  bool ShadowClipped(float a, const Vector3P &position, float distance2, float radius, uint32_t modelFlags) const;
  // Empties all twelve lists, then the temporary objects.
  void ClearPassLists(DrawPassLists &passes);

  // ---- batched and instanced drawing (sceneDrawBatch.cpp) ----
  // At most this many instances go into one instanced call.
  static constexpr int MaxInstancesPerCall = 512;
  // Draws the entries first .. last (inclusive) of a pass's list at the
  // level in instanced calls of at most 512 instances, into the context: the
  // records take their alpha from alphaOrigin (a BlendAlphaOrigin) and the
  // ground shadow at their position; with a light grid the records are
  // grouped by the lights of their cells (sorted first when sortByLights),
  // one call per group. drawn is set when a call was made.
  void DrawInstanced(int32_t context, const Ref<SortObject> *list, int first, int last, bool sortByLights, int level,
                     bool *drawn, int alphaOrigin, const DrawParameters &dp);
  // The shadow volumes of the entries first .. last at the level, drawn by
  // the first entry's object in one call (one record per entry).
  void DrawShadowVolumesInstanced(int32_t context, const Ref<SortObject> *list, int first, int last, int level);

  // ---- object draw passes (sceneDrawPasses.cpp) ----
  // The near opaque lists (1 and 2) with the pass mode on, unless their
  // visibility group is hidden.
  void DrawOpaquePass(DrawPassLists &passes);
  // The other opaque lists and the far alpha-tested one (3, 4 and 6), then
  // the near alpha-tested list (5) with the pass mode on unless its group
  // is hidden.
  void DrawMainPass(DrawPassLists &passes);
  // A visibility-measuring pass in the mode: the groups of lists 1 and 2 and
  // of list 5 where their begin answers draw, the computed shadow volumes
  // when asked, then the near and the interface pass.
  void DrawQueryPass(DrawPassLists &passes, bool shadowVolumes, int mode);
  // The transparent list back to front between two sprite flushes; only
  // the nearest quality-limited entries (20, 40 or 60 by the shading
  // quality) keep full quality.
  void DrawTransparentPass(DrawPassLists &passes);
  // The entries lying on the ground surface, with the surface levels.
  void DrawOnSurfacePass(DrawPassLists &passes);
  // The shadow-map entries that take part in the cascade (0 .. 3).
  void DrawShadowMapCascade(DrawPassLists &passes, int cascade);
  // The computed shadow volumes of list 12, instanced where entries of one
  // model and level follow each other, when the engine can draw them.
  void DrawComputedShadowVolumes(DrawPassLists &passes);
  // The near pass: its depth range and near clip distances around
  // DrawPass3, then (when asked) the shadow volumes of its entries. An
  // empty list draws nothing and resets the pass's visibility group.
  void DrawNearPass(DrawPassLists &passes, int mode, bool shadowVolumes);
  // The interface pass: its depth range, clip distances and narrow
  // perspective around DrawPass4; the camera is given back after it.
  void DrawInterfacePass(DrawPassLists &passes, int mode);
  // The two passes in the drawing mode with the pass mode on.
  void DrawNearObjects(DrawPassLists &passes);
  void DrawInterfaceObjects(DrawPassLists &passes);
  // The near objects, the interface objects, then the diagnostic texts.
  void DrawOverlays(DrawPassLists &passes);
  // Walks one of the twelve lists with the visible batch builder in the
  // mode.
  void DrawList(DrawPassLists &passes, int list, int mode);
  // The draw parameters of a pass in the mode: byte 1 marks a pass that is
  // not the drawing mode, byte 2 is set in the drawing mode (and in mode 1
  // with shadowBuffers when the engine draws shadow buffers).
  static DrawParameters PassDrawParameters(int mode, bool shadowBuffers, int passIndex);

  // ---- frame preparation (scenePrepare.cpp) ----
  // Drops the entries not renewed this frame, steps their blends, chooses
  // levels within the complexity budget and fills and sorts the pass lists.
  void PrepareDraw(DrawPassLists &passes, float blendStep);
  // Groups entries of the draw list into the slots of a group.
  void SplitIntoSlots(SceneSlotContext &slots, int group, Ref<SortObject> *entries, int count);
  // Chooses the levels of every bucket within the scene's complexity, sets
  // the LOD factor and adds the proxies of the entries that have them.
  void BalanceComplexity(DrawPassLists &passes, SceneSlotContext &slots);
  const int *GetComplexityHistory() const { return _complexityHistory; }

  // ---- accessors ----
  Camera *GetCamera() const override { return _camera.get(); }
  LightSun *MainLight() const { return _mainLight.get(); }
  Landscape *GetLandscape() const { return _landscape; }
  LODShapeWithShadow *GetCoreModel(CoreModel model) const { return _coreModels[model]; }
  LODShapeWithShadow *GetLineShape() const { return _lineShape; }
  Object *GetCollisionObject() const { return _collisionObject; }
  Texture *GetSkyTexture() const { return _skyTexture; }
  Texture *GetSkyTextureR() const { return _skyTextureR; }
  const Color &GetSkyColorA() const { return _skyColorA; }
  const Color &GetSkyColorB() const { return _skyColorB; }
  void SetSkyColors(const Color &a, const Color &b) { _skyColorA = a, _skyColorB = b; }
  const Color &GetConstantColor() const { return _constantColor; }
  void SetConstantColor(const Color &color) { _constantColor = color; }
  const LightList &LightsNone() const { return _lightsNone; }
  const LightList &ActiveLightsPrimary() const { return _activeLightsPrimary; }
  const LightList &ActiveLightsSecondary() const { return _activeLightsSecondary; }
  const GridRect &LightGridRect() const { return _lightGridRect; }
  float GetFogDistance() const { return _fogDistance; }
  float GetObjectFogDistance() const { return _objectFogDistance; }
  float GetObjectFogStart() const { return _objectFogStart; }
  const FogTable &GetObjectFogTable() const { return _objectFogTable; }
  const FogTable &GetLandFogTable() const { return _landFogTable; }
  float GetLodFactor() const override { return _lodFactor; }
  void SetLodFactor(float factor) { _lodFactor = factor; }
  float GetAreaFactor() const { return _areaFactor; }
  float GetSceneComplexity() const override { return _sceneComplexity; }
  float GetLodDensityNear() const { return _lodDensityNear; }
  float GetLodDensityMid() const { return _lodDensityMid; }
  float GetLodDensityFar() const { return _lodDensityFar; }
  int GetShadingQuality() const override { return _shadingQuality; }
  int GetShadowQuality() const override { return _shadowQuality; }
  float GetScreenWidth() const override { return _screenWidth; }
  float GetScreenHeight() const { return _screenHeight; }
  uint8_t GetFrameCounter() const { return _frameCounter; }
  ShadowCache &GetShadowCache() { return _shadowCache; }
  LandscapeShadowMap *GetLandShadowMap() const { return _landShadowMap.get(); }
  EngineProperties *GetEngineProperties() const { return _engineProperties.get(); }
  AutoArray<Ref<Object>> &TempObjects() { return _tempObjects; }
  AutoArray<Ref<Object>> &DiagObjects() { return _diagObjects; }

private:
  // Draws a sorted list of the near or interface pass.
  void DrawPassList(const Ref<SortObject> *list, int count, int mode, bool flag, int passIndex, const char *label);
  // A new entry of the draw list for the object.
  SortObject *NewSortObject(Object *object, LODShape *shape, float radius);
  void LoadCoreData();
  void PrepareDecal(LODShapeWithShadow *model);
  void PrepareLightShape(LODShapeWithShadow *model, float colour);
  // Selects a registry's lights into the active list (see
  // SelectPrimaryLights).
  void SelectActiveLights(const AutoArray<LLink<Light>> &registry, LightList &active, bool primary);
  // The position and importance of an active secondary light, taken once
  // for a whole light grid.
  struct ActiveLightCache {
    Vector3P position;
    float importance;
  };
  // SelectLights with the active secondary lights' values given, one per
  // light (null: each light is asked).
  LightList &SelectLightsOf(const Vector3P &position, float radius, LightList &out,
                            const ActiveLightCache *cache) const;
  // Asks the world to recompute its view distances.
  static void UpdateWorldDistances();

  Color _constantColor{1, 1, 1, 1};
  Color _skyColorA{1, 1, 1, 1}, _skyColorB{1, 1, 1, 1};
  Ref<Texture> _skyTexture, _skyTextureR;
  Ref<LODShapeWithShadow> _coreModels[NCoreModels];
  Ref<LODShapeWithShadow> _lineShape;
  std::unique_ptr<Camera> _camera;
  std::unique_ptr<LightSun> _mainLight;
  AutoArray<LLink<Light>> _lightsPrimary, _lightsSecondary;
  AutoArray<Ref<GridItemLightList>> _lightGrid;
  LightList _lightsNone;
  GridRect _lightGridRect;
  LightList _activeLightsPrimary, _activeLightsSecondary;
  Ref<Object> _collisionObject;
  FogTable _objectFogTable, _landFogTable;
  float _fogDistance;
  float _objectFogDistance = 900.0f;
  float _objectFogEnd = 900.0f, _objectFogStart = 0.0f;
  float _lodFactor = 0.1f;
  float _areaFactor = 1.0f;
  float _sceneComplexity = 300000.0f;
  float _lodDensityNear = 1.0f, _lodDensityMid = 2.0f, _lodDensityFar = 4.0f;
  int _shadingQuality = 7;
  float _screenWidth = 0, _screenHeight = 0, _screenArea = 0;
  int _complexityHistory[4] = {};
  AutoArray<Ref<SortObject>> _drawObjects;
  // The grouping of the frame preparation, kept for its storage.
  std::unique_ptr<SceneSlotContext> _slotContext;
  uint8_t _frameCounter = 0;
  AutoArray<Ref<Object>> _tempObjects;
  AutoArray<Ref<Object>> _diagObjects;
  AutoArray<DiagText> _diagTexts;
  ShadowCache _shadowCache;
  Landscape *_landscape = nullptr; // owned
  std::unique_ptr<LandscapeShadowMap> _landShadowMap;
  std::unique_ptr<EngineProperties> _engineProperties;
  Ref<EngineVisibilityQuery> _sunQuery;
  int _shadowQuality = 3;
};
