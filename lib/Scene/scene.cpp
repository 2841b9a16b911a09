/*
 * Sets up and tears down the drawing state, loads the shared core models and turns the terrain's
 * shadow map into a light factor. The constructor applies the settings before it computes the fog,
 * while core models wait until SetLandscape first receives a landscape. The landscape is owned
 * from that call on and is deleted on replacement or in the destructor. Shadow data made on the
 * landscape lives in the shadow cache and the land shadow map, which FlushShadows empties
 * together.
 */
#include "lib/Scene/scene.hpp"

#include <xmmintrin.h>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Entities/objectClasses.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/loadSprite.hpp"
#include "lib/Scene/sceneSlots.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/material.hpp"
#include "lib/World/world.hpp"

namespace {
// Indexed by CoreModel, so the order must follow that enum exactly; a swapped pair would load one
// model in the other's place.
const char *const CoreModelKeys[NCoreModels] = {
    "cobraLight",     "sphereLight",     "halfLight",      "marker",        "craterShell",
    "craterBullet",   "slopBlood",       "cloudletBasic",  "cloudletFire",  "cloudletFireD",
    "cloudletWater",  "cloudletMissile", "footStepL",      "footStepR",     "forceArrowModel",
    "sphereModel",    "halfSpaceModel",  "rectangleModel", "paperCarModel",
};
// Kept out of the table because this shape has no CoreModel slot: LoadCoreData wraps it in
// _collisionObject instead.
constexpr const char *CollisionShapeKey = "collisionShape";
// Load flags of the core models.
constexpr uint32_t DecalLoadFlags = 32, FootStepLoadFlags = 32, PaperCarLoadFlags = 3;

// The model name a core data key gives; empty for a missing key (the shape
// bank reports the empty name).
RString CoreModelName(const char *key) {
  // Each lookup is checked before the next one uses it, so a missing class, a missing key, a
  // nested class or an error entry all end in the empty name.
  ParamEntryPtr cls = Pars() >> "CfgCoreData";
  if (!cls || !cls->IsClass()) return RString();
  ParamEntryPtr entry = cls >> key;
  if (!entry || entry->IsClass() || entry->IsError()) return RString();
  return entry->GetValue();
}

// A default RString may hold no characters at all, hence the replacement of null data by "" before
// the shape bank sees it.
Ref<LODShapeWithShadow> LoadCoreModel(const char *key, uint32_t flags) {
  RString name = CoreModelName(key);
  return GShapes().New(name.Data() ? name.Data() : "", flags);
}
} // namespace

const char *CoreModelKey(CoreModel model) { return CoreModelKeys[model]; }

Scene::Scene()
    : _camera(std::make_unique<Camera>()), _mainLight(std::make_unique<LightSun>()), _fogDistance(GViewDistance),
      _landShadowMap(std::make_unique<LandscapeShadowMap>()), _engineProperties(std::make_unique<EngineProperties>(*this)) {
  // Without an engine the three screen sizes stay 0.
  if (GEngine) {
    _screenWidth = float(GEngine->Width());
    _screenHeight = float(GEngine->Height());
    _screenArea = _screenWidth * _screenHeight;
  }
  ParamFile profile, config;
  (void)ParseUserParams(profile);
  (void)ParseGameConfig(config);
  ApplyDefaultSettings(profile);
  // Must come last, because the fog ranges depend on the view distance that the settings have just
  // fixed.
  UpdateFog();
}

Scene::~Scene() {
  // The profile is read again before the settings are added, so its other entries are written back
  // with them. When it cannot be parsed, nothing is saved.
  ParamFile profile;
  if (ParseUserParams(profile)) {
    SaveSettings(profile);
    if (profile.SaveToOwnName() != LSOK) LogReportLine("Cannot save the user profile %s", profile.GetName().Data());
  }
  _lightsPrimary.Clear();
  _lightsSecondary.Clear();
  _mainLight.reset();
  _camera.reset();
  _skyTexture = Ref<Texture>();
  _skyTextureR = Ref<Texture>();
  // Nothing of the shadows may outlive the landscape they were made on.
  FlushShadows();
  // FlushShadows above calls into _landShadowMap, so that map may be released only further down.
  // Deleting a null landscape is harmless.
  delete _landscape;
  _landscape = nullptr;
  GLandscape = nullptr;
  _sunQuery = Ref<EngineVisibilityQuery>();
  _engineProperties.reset();
  _landShadowMap.reset();
  _shadowCache.Clear();
  // Objects that outlive the scene must not keep pointing to its entries.
  ClearFrameLists();
  _collisionObject = Ref<Object>();
  _lightsNone.Clear();
  _activeLightsPrimary.Clear();
  _activeLightsSecondary.Clear();
  _lightGrid.Clear();
  _lineShape = Ref<LODShapeWithShadow>();
  for (int i = NCoreModels - 1; i >= 0; --i) _coreModels[i] = Ref<LODShapeWithShadow>();
  // The world's pointer must not outlive the scene.
  if (GScene == this) GScene = nullptr;
}

void Scene::SetLandscape(Engine *engine, Landscape *landscape, const char *skyTexture, const char *skyTextureR) {
  // Passing the current landscape again must not delete it; the call then only refreshes the
  // weather. Any other pointer, null included, ends the old one.
  if (landscape != _landscape) {
    delete _landscape;
    _landscape = landscape;
  }
  if (landscape) {
    landscape->SimulateWeather(0);
    ProgressRefresh();
    // The crater shell stands for the whole set: LoadCoreData fills it first, so a later landscape
    // finds it present and skips the loading.
    if (!_coreModels[CMCraterShell]) LoadCoreData();
  } else {
    AbstractTextBank *bank = engine ? engine->TextBank() : nullptr;
    // A missing engine, text bank or name, or an empty name, gives a null texture, and a null
    // first texture makes both sky colours white.
    auto load = [bank](const char *name) {
      return bank && name && *name ? bank->Load(name) : Ref<Texture>();
    };
    _skyTexture = load(skyTexture);
    _skyTextureR = load(skyTextureR);
    if (_skyTexture) {
      _skyColorA = _skyTexture->GetColorAt(1, 1, 0);
      _skyColorB = _skyTexture->GetColorAt(1, 0, 0);
    } else {
      _skyColorA = _skyColorB = Color(1, 1, 1, 1);
    }
  }
  ProgressRefresh();
}

void Scene::PrepareDecal(LODShapeWithShadow *model) {
  model->AddFlags(DecalFlags);
  // A decal lies on other faces: it neither hides nor is hidden.
  model->_canOcclude = false;
  model->_canBeOccluded = false;
  // The flag is set on each level separately, with the level held by the lock while it is changed;
  // a level that the lock cannot provide is passed over.
  for (int i = 0; i < model->NLevels(); ++i) {
    ShapeUsedLock level(model, i);
    if (level) level->AddFlags(DecalLevelFlag);
  }
}

void Scene::PrepareLightShape(LODShapeWithShadow *model, float colour) {
  // Level 0 is fetched below without a lock, so the levels are made permanent first.
  model->MakeLevelsPermanent(false);
  if (model->NLevels() <= 0) return;
  model->AddFlags(LightShapeFlags);
  Shape *level = model->LevelShape(0);
  if (!level) return;
  // With black ambient and diffuse, only the emissive part gives colour, so the shape shows the
  // same grey or white whatever light falls on it. Only level 0 receives the material.
  Ref<TexMaterial> material = new TexMaterial();
  material->SetMainLight(LightShapeMainLight);
  material->SetEmmisive(Color(colour, colour, colour, 1));
  material->SetAmbient(Color(0, 0, 0, 1));
  material->SetDiffuse(Color(0, 0, 0, 1));
  level->SetMaterialAll(material);
}

// Apart from the cloudlets, the loaded models are used without a null test, so the shape bank has
// to return a model even for an empty name.
void Scene::LoadCoreData() {
  for (CoreModel decal : {CMCraterShell, CMCraterBullet, CMSlopBlood}) {
    _coreModels[decal] = LoadCoreModel(CoreModelKeys[decal], DecalLoadFlags);
    PrepareDecal(_coreModels[decal]);
  }
  ProgressRefresh();
  for (CoreModel cloudlet : {CMCloudletBasic, CMCloudletFire, CMCloudletFireD, CMCloudletWater, CMCloudletMissile}) {
    RString name = CoreModelName(CoreModelKeys[cloudlet]);
    // The sprite loader fills the slot itself and reports success; the flags are added only then,
    // since a failed load may leave no model to flag.
    if (LoadSprite(_coreModels[cloudlet], name.Data() ? name.Data() : "", SpriteLoadFlags))
      _coreModels[cloudlet]->AddFlags(CloudletFlags);
  }
  // Emissive strength per model: 0.005 is almost black, 1.0 is full white.
  const struct {
    CoreModel model;
    float colour;
  } lights[] = {{CMCobraLight, 0.005f}, {CMSphereLight, 1.0f}, {CMHalfLight, 0.005f}, {CMMarker, 1.0f}};
  for (const auto &light : lights) {
    _coreModels[light.model] = LoadCoreModel(CoreModelKeys[light.model], 0);
    PrepareLightShape(_coreModels[light.model], light.colour);
  }
  ProgressRefresh();
  for (CoreModel step : {CMFootStepL, CMFootStepR}) {
    _coreModels[step] = LoadCoreModel(CoreModelKeys[step], FootStepLoadFlags);
    _coreModels[step]->AddFlags(FootStepFlags);
  }
  _coreModels[CMPaperCarModel] = LoadCoreModel(CoreModelKeys[CMPaperCarModel], PaperCarLoadFlags);
  for (CoreModel utility : {CMHalfSpaceModel, CMForceArrowModel, CMSphereModel, CMRectangleModel}) {
    _coreModels[utility] = LoadCoreModel(CoreModelKeys[utility], 0);
    _coreModels[utility]->AddFlags(UtilityFlags);
  }
  Ref<LODShapeWithShadow> collision = LoadCoreModel(CollisionShapeKey, 0);
  collision->AddFlags(UtilityFlags);
  _collisionObject = new ObjectColored(collision, CreateObjectId{-1, ObjectId()});
  // The line shape is generated by ObjectLine and needs no key in the configuration.
  _lineShape = ObjectLine::CreateShape();
  _lineShape->AddFlags(LineShapeFlags);
  ProgressRefresh();
}

// Changes only the class in memory; the destructor writes the file afterwards.
void Scene::SaveSettings(ParamClass &profile) const {
  profile.Add(RStringB("sceneComplexity"), _sceneComplexity);
  profile.Add(RStringB("shadingQuality"), int32_t(_shadingQuality));
  profile.Add(RStringB("shadowQuality"), int32_t(_shadowQuality));
  profile.Add(RStringB("viewDistance"), _viewDistance);
  profile.Add(RStringB("terrainGrid"), _terrainGrid);
}

void Scene::UpdateLandShadowMap(const GridRect &rect, bool force) {
  _landShadowMap->Update(_landscape, this, rect, force);
}

// Example with a terrain grid of 50, where full darkness is reached at depth 10: a map value of 8
// at a point 3 above the ground gives depth 5 and light 1 - 0.5 x 0.8 = 0.6. Depth 15 gives -0.2,
// which is raised to 0.2.
float Scene::GetLandShadow(const Vector3P &position) const {
  if (!_landscape) return 1.0f;
  const float grid = _landscape->GetLandGrid();
  // A value of 0 or less means no shadow here. It skips the height correction, so a point below
  // the ground stays fully lit instead of gaining depth.
  const float v = InterpolateLandShadowDepth(position.X() / grid, position.Z() / grid);
  // Things above the ground are less shaded.
  const float depth = v > 0 ? v - (position.Y() - _landscape->SurfaceY(position.X(), position.Z())) : v;
  // InterpolateClamped(depth, 0, 0.2 T, 1, 0.2) without branches (the
  // instanced drawing asks once per instance, at places that follow no
  // pattern): the line of its middle part, clamped to [0.2, 1]. At
  // depth = 0.2 T the line gives 1 + (0.2 - 1), which rounds below 0.2 and
  // is clamped to it, so the ends are met exactly as there.
  const float line = 1.0f + depth / (0.2f * _landscape->GetTerrainGrid()) * (0.2f - 1.0f);
  // The operand order matters: for a NaN line the minimum returns its second operand, 1, so the
  // result is full light and not NaN.
  return _mm_cvtss_f32(_mm_max_ss(_mm_min_ss(_mm_set_ss(line), _mm_set_ss(1.0f)), _mm_set_ss(0.2f)));
}

// Until the next UpdateLandShadowMap the empty map reads as 0, so GetLandShadow answers 1
// everywhere.
void Scene::FlushShadows() {
  _shadowCache.Clear();
  _landShadowMap->Reset();
}

void Scene::UpdateWorldDistances() {
  if (GWorld) GWorld->UpdateDistanceLimits();
}
