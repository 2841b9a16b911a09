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

#include "El/Math/color.hpp"
#include "Es/Containers/array.hpp"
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
class ParamClass;
class ParamFile;

// ---- parts of the scene the drawing fills in ----
// One reused entry of the frame's draw list.
class SortObject : public RefCount {
public:
  // Mainly at its source level: not reversing and under half way.
  bool IsMainlySource() const { return !_blendReverse && blendFactor < 0.5f; }
  // Whether other may join the instanced draw this entry opens, at the
  // given levels of the two.
  bool CanInstanceWith(const SortObject &other, int level, int otherLevel, const DrawParameters &dp) const;

  Object *_object = nullptr;
  LODShape *shape = nullptr;
  // The blend's source and target levels (equal without a running blend).
  int _srcLoaded = -1;
  int _dstLoaded = -1;
  bool _blendReverse = false;
  // Below 0 when no blend runs.
  float blendFactor = -1;
  float distance2 = 0;
};

// Chooses the material levels of a model level for drawing. A negative level
// or 127 is reported as a bad level, a level without a shape as a failed
// assertion; no material here has levels to change, so the answer is
// always false (nothing changed).
bool SelectMaterialLods(int level, LODShape *model);
// One diagnostic text shown in the scene.
struct DiagText {};
// The scene's answers to the render engine's scene queries.
class EngineProperties : public EngineSceneProperties {};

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
  float GetLandShadow(const Vector3P &position) const;
  // Cancels the map's job and empties the map.
  void ResetLandShadow() { _landShadowMap->Reset(); }

  // ---- camera and quality settings ----
  void SetCamera(const Camera &camera) { *_camera = camera; }
  // Defaults of "CfgDefaultSettings", the preset of the engine's device
  // level, then the profile's values (a missing key keeps the preset's).
  void ApplyDefaultSettings(const ParamFile &profile);
  // Applies the preset of the device level (256 a step, -1 .. 3).
  void SetQualityPreset(int deviceLevel);
  void SetViewDistance(float distance);
  // Kept within 0.5 .. 100.
  void SetTerrainGrid(float grid);
  // A value that is not finite or not above 0 keeps the current one.
  void SetSceneComplexity(float complexity);
  void SetShadingQuality(float quality);
  void SetShadowQuality(int quality);

  // ---- densities and size tests ----
  void CalculateLodDensities();
  // The density factor at the squared distance, blended between near
  // (20 m), mid (200 m) and far (350 m).
  float GetLodDensity(float distance2) const;
  // The finest terrain grid the view distance allows, in metres.
  float GetNecessaryTerrainGrid() const;
  // The device level the current settings need (256 a preset step).
  int GetRequiredDeviceLevel() const;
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
  void AddLightPrimary(LightPoint *light) override {}
  void AddLightSecondary(LightPoint *light) override {}
  // The object fog range, both fog tables and GVisibleDistance from the
  // view distance and the weather's fog distances.
  void UpdateFog() override;
  float GetObjectFogEnd() const override { return _objectFogEnd; }
  // Stores the land's fog distance; a new object fog distance is taken only
  // when it moves by 3 m or more, and then the world recomputes its
  // distance limits (which updates the fog).
  void SetFog(float fogDistance, float objectFogDistance) override;
  int ObjectLevel(const LODShape *model, float distance2) const override;
  bool IsVertexBufferReady(const LODShape *model, int level) override;
  bool AreTexturesReady(const LODShape *model, int level, float distance2) override;

  // ---- level of detail (sceneLevels.cpp) ----
  // The graphical level the model deserves at squared distance d2 and
  // scale: the level, 127 when the model has no graphical level, -1 when
  // the level is not ready yet (it is asked for within the frame budget).
  int LevelFromDistance(LODShape *model, float d2, float scale) const;

  // ---- accessors ----
  Camera *GetCamera() const { return _camera.get(); }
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
  float GetLodFactor() const { return _lodFactor; }
  void SetLodFactor(float factor) { _lodFactor = factor; }
  float GetAreaFactor() const { return _areaFactor; }
  float GetSceneComplexity() const { return _sceneComplexity; }
  float GetLodDensityNear() const { return _lodDensityNear; }
  float GetLodDensityMid() const { return _lodDensityMid; }
  float GetLodDensityFar() const { return _lodDensityFar; }
  int GetShadingQuality() const { return _shadingQuality; }
  int GetShadowQuality() const { return _shadowQuality; }
  float GetScreenWidth() const { return _screenWidth; }
  float GetScreenHeight() const { return _screenHeight; }
  uint8_t GetFrameCounter() const { return _frameCounter; }
  float GetTerrainGrid() const { return _terrainGrid; }
  float GetViewDistance() const { return _viewDistance; }
  float GetDefaultVisibility() const { return _defaultVisibility; }
  float GetDefaultTerrainGrid() const { return _defaultTerrainGrid; }
  ShadowCache &GetShadowCache() { return _shadowCache; }
  LandscapeShadowMap *GetLandShadowMap() const { return _landShadowMap.get(); }
  EngineProperties *GetEngineProperties() const { return _engineProperties.get(); }
  AutoArray<Ref<Object>> &TempObjects() { return _tempObjects; }
  AutoArray<Ref<Object>> &DiagObjects() { return _diagObjects; }

private:
  void LoadCoreData();
  void PrepareDecal(LODShapeWithShadow *model);
  void PrepareLightShape(LODShapeWithShadow *model, float colour);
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
  uint8_t _frameCounter = 0;
  AutoArray<Ref<Object>> _tempObjects;
  AutoArray<Ref<Object>> _diagObjects;
  AutoArray<DiagText> _diagTexts;
  ShadowCache _shadowCache;
  Landscape *_landscape = nullptr; // owned
  std::unique_ptr<LandscapeShadowMap> _landShadowMap;
  std::unique_ptr<EngineProperties> _engineProperties;
  Ref<RefCount> _sunQuery;
  int _shadowQuality = 3;
  float _terrainGrid = 12.5f;
  float _viewDistance = 900.0f;
  float _defaultVisibility = 900.0f;
  float _defaultTerrainGrid = 12.5f;
};
