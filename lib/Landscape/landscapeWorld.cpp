// The world configuration: what a world's class of "CfgWorlds" gives the
// landscape, and the reset to an empty flat terrain that a world file fills.
#include <cmath>
#include <numbers>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/materialEnums.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/cloudField.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/procTextures.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/world.hpp"

namespace {

// Names of models, textures and materials are lower-cased when they hold
// an upper-case ASCII letter.
RString LandscapeConfigName(const RString &name) {
  // A name without text goes back unchanged, so callers test Data() for null before passing it on.
  const char *text = name.Data();
  if (!text) return name;
  for (const char *c = text; *c; ++c)
    if (*c >= 'A' && *c <= 'Z') {
      RString lower(text);
      lower.Lower();
      return lower;
    }
  return name;
}

// Meant for keys a world class must have: there is no default here, unlike in
// LandscapeOptionalFloat.
RString LandscapeConfigString(const ParamEntry &cls, const char *key) { return (cls >> key)->GetValue(); }

float LandscapeConfigFloat(const ParamEntry &cls, const char *key) { return (cls >> key)->GetFloat(); }

// The value of an optional key, or the default when the class lacks it.
float LandscapeOptionalFloat(const ParamEntry &cls, const char *key, float defaultValue) {
  ParamEntryPtr entry = cls.FindEntry(key);
  return entry ? entry->GetFloat() : defaultValue;
}

// The Perlin noise of the terrain: 256 x 256 texels, 8 octaves, scales 256
// and values 0 .. 1.
constexpr int NoiseSize = 256, NoiseLevels = 8;
constexpr float NoiseScale = 256.0f, NoiseMin = 0.0f, NoiseMax = 1.0f;

} // namespace

// Works in stages: drop what the previous world left, read the settings of cls, flatten the
// terrain, reset locations and object ids, then add the first objects and the clutter.
// CreateWeather must have run before, because LoadWeather calls through _weather without a test.
void Landscape::InitWorld(const ParamEntry &cls) {
  _staticEntities.ReleaseAll();
  ClearCaches();
  DestroyRoadNet();
  ReleaseObjectIndex();
  _binaryLoaded = false;
  // The lists are emptied but stay in the grid; a square without a list is skipped.
  for (int z = 0; z < _landRange; ++z)
    for (int x = 0; x < _landRange; ++x)
      if (ObjectListFull *list = _objects(x, z)) list->Clear();
  ProgressRefresh();

  LoadWeather(cls);
  const RString midDetail = LandscapeConfigString(cls, "midDetailTexture");
  const RString seaTexture = LandscapeConfigName(LandscapeConfigString(cls, "seaTexture"));
  const RString rainTexture = LandscapeConfigName((cls >> "Rain" >> "texture")->GetValue());
  const RString seaMaterial = LandscapeConfigName(LandscapeConfigString(cls, "seaMaterial"));
  const RString shoreMaterial = LandscapeConfigName(LandscapeConfigString(cls, "shoreMaterial"));
  const RString shoreFoamMaterial = LandscapeConfigName(LandscapeConfigString(cls, "shoreFoamMaterial"));
  const RString shoreWetMaterial = LandscapeConfigName(LandscapeConfigString(cls, "shoreWetMaterial"));
  // An empty name (a world without sea or shore materials) names no file:
  // the member stays null instead of a material read from a file without a
  // name.
  auto material = [](const RString &name) {
    return name.GetLength() > 0 ? GTexMaterialBank().New(name.Data()) : Ref<TexMaterial>();
  };
  _seaMaterial = material(seaMaterial);
  _shoreMaterial = material(shoreMaterial);
  _shoreFoamMaterial = material(shoreFoamMaterial);
  _shoreWetMaterial = material(shoreWetMaterial);
  // Not read from cls: it is reset to null so that the previous world's material does not stay.
  _baseTerrainMaterial = Ref<TexMaterial>();
  _seaTexture = GlobLoadTexture(seaTexture.Data() ? seaTexture.Data() : "");
  _midDetailTexture = GlobLoadTexture(midDetail.Data() ? midDetail.Data() : "");
  _rainTexture = GlobLoadTexture(rainTexture.Data() ? rainTexture.Data() : "");
  // Cleared first, so that without an engine or a texture bank the member is null rather than the
  // previous world's noise.
  _noiseTexture = Ref<Texture>();
  if (_engine)
    if (AbstractTextBank *bank = _engine->TextBank())
      _noiseTexture = bank->CreateTexture(
          CreatePerlinSource(NoiseSize, NoiseSize, NoiseLevels, NoiseScale, NoiseScale, NoiseMin, NoiseMax));
  ResetClutterPools();
  ProgressRefresh();

  InitClouds(cls);
  _clutterGrid = LandscapeConfigFloat(cls, "clutterGrid");
  _clutterDist = LandscapeConfigFloat(cls, "clutterDist");
  _noDetailDist = LandscapeConfigFloat(cls, "noDetailDist");
  _fullDetailDist = LandscapeConfigFloat(cls, "fullDetailDist");
  InitClutterTypes(cls);
  InitSky(cls);
  ProgressRefresh();

  _terrainMaterials.Clear();
  // Entry 0 is set again right after the clear, because the loop below points every square at
  // index 0.
  SetTexture(0, "", 0);
  for (int z = 0; z < _landRange; ++z)
    for (int x = 0; x < _landRange; ++x) _texIndex.Set(x, z, 0);
  // The heights must be zero before InitTerrainDerived runs, so that it works on the flat terrain
  // and not on the old one.
  for (float &height : _heights) height = 0.0f;
  InitTerrainDerived();
  ResetPrimaryTextureMapping();
  DestroyTerrainSynth();
  _staticEntities.Clear();
  _collectedWorldEntries.Clear();
  ClearObjectGrids();
  ProgressRefresh();

  InitWaterSurface();
  _streamValue = -1;
  _streamFlags = 0;
  _locations.Clear();
  _mountPeaks.Clear();
  InitLocations(cls);
  _objectId = ObjectId(-1);
  _objectIdPrimary = ObjectId(-1);
  ResetCaches(true);
  // Both keys are optional. Zeroing first keeps a world without them from inheriting the counts of
  // the world before it.
  _minTreesInForestSquare = 0;
  _minRocksInRockSquare = 0;
  if (ParamEntryPtr trees = cls.FindEntry("minTreesInForestSquare")) _minTreesInForestSquare = trees->GetInt();
  if (ParamEntryPtr rocks = cls.FindEntry("minRocksInRockSquare")) _minRocksInRockSquare = rocks->GetInt();
  ProgressRefresh();

  // The world's first vehicle, then the first entity of the first
  // non-empty list among the fast, slow, very slow and animal lists.
  if (World *world = GWorld) {
    if (world->Vehicles().Size() > 0) AddObject(world->Vehicles()[0]);
    const EntityListView lists[] = {world->FastVehicles(), world->SlowVehicles(), world->VerySlowVehicles(),
                                    world->Animals()};
    // One object at most comes from these lists. With no fast vehicles and three slow ones, the
    // first slow one is added and the very slow and animal lists are not looked at.
    for (const EntityListView &list : lists)
      if (list.Size() > 0) {
        AddObject(list[0]);
        break;
      }
  }
  InitClutter();
}

// Fills each of the CloudCount slots from the entry with the same index, so the "clouds" array
// needs at least CloudCount names.
void Landscape::InitClouds(const ParamEntry &cls) {
  // Clouds placed for the previous models are placed again for the new ones.
  if (_cloudField) _cloudField->Reset();
  ParamEntryPtr clouds = cls >> "clouds";
  for (int i = 0; i < CloudCount; ++i) {
    const RString name = LandscapeConfigName((*clouds)[i].GetValueInterned());
    Ref<LODShapeWithShadow> shape = GShapes().New(name.Data() ? name.Data() : "", 0);
    shape->AddFlags(CloudModelFlags);
    // A model without levels skips the material setup but still gets its cloud object below.
    if (shape->NLevels() > 0) {
      ShapeUsedLock level(shape, 0);
      if (Shape *level0 = level.GetShape()) {
        level0->SetSpecial(CloudLevelFlags);
        Ref<TexMaterial> material = new TexMaterial();
        // Swaps the pixel shader alone: the new material's own vertex shader is passed back in
        // unchanged.
        material->SetShaders(PSCloud, material->GetVertexShaderID());
        material->SetDiffuse(Color(0, 0, 0, 1));
        material->SetFogMode(FM_Alpha);
        level0->SetMaterialAll(material);
        // Both recalculations come after the special flags and the material are set, so that they
        // see the level's final state.
        level0->RecalculateFaceFlags();
        shape->CalculateLevelHints();
      }
    }
    _cloudObjects[i] = new ObjectPlain(shape, CreateObjectId{-1, ObjectId(-1)});
  }
}

// Reads the global "CfgSurfaces" and not the world's class, so the water surface does not depend
// on the world being loaded.
void Landscape::InitWaterSurface() {
  ParamEntryPtr water = Pars() >> "CfgSurfaces" >> "Water";
  _waterSurface._filesPattern = RStringB((water >> "files")->GetValue());
  _waterSurface._roughness = (water >> "rough")->GetFloat();
  _waterSurface._dust = (water >> "dust")->GetFloat();
  _waterSurface._soundEnviron = RStringB((water >> "soundEnviron")->GetValue());
}

// Adds to _locations without clearing it; InitWorld has emptied it just before. A world without a
// "Names" class leaves here and has no locations.
void Landscape::InitLocations(const ParamEntry &cls) {
  ParamEntryPtr names = cls.FindEntry("Names");
  if (!names || !names->IsClass()) return;
  const int n = names->GetEntryCount();
  for (int j = 0; j < n; ++j) {
    ParamEntryPtr entry = names->GetEntry(j);
    // Entries that are not classes are skipped, yet they still count in n and j and so shift the
    // importance computed below.
    if (!entry || !entry->IsClass()) continue;
    ParamEntryPtr position = entry >> "position";
    // The array holds x and z, not x and y; the height of the location is set to 0.
    const float x = (*position)[0].GetFloat();
    const float z = (*position)[1].GetFloat();
    ParamEntryPtr typeEntry = entry->FindEntry("type");
    const RString typeName = typeEntry ? typeEntry->GetValue() : RString("Name");
    Ref<LocationType> type = GLocationTypes().New(typeName.Data() ? typeName.Data() : "");
    const float a = LandscapeOptionalFloat(*entry, "radiusA", 0.0f);
    const float b = LandscapeOptionalFloat(*entry, "radiusB", 0.0f);
    float degrees = LandscapeOptionalFloat(*entry, "angle", 0.0f);
    // Wraps the angle into one turn from 0 up to 360, negative values included: for -90 the floor
    // is -1, giving 270; for 450 it is 1, giving 90.
    degrees -= std::floor(degrees / 360.0f) * 360.0f;
    const float radians = degrees * (std::numbers::pi_v<float> / 180.0f);
    Ref<Location> location = new Location(type, Vector3P(x, 0, z), a, b, radians);
    location->_text = (entry >> "name")->GetValue();
    // Earlier entries of one type rank higher. With n = 4 the bonus runs 1, 0.75, 0.5, 0.25, so it
    // is above 0 and at most 1.
    location->_importance = type->GetImportance() + static_cast<float>(n - j) / static_cast<float>(n);
    _locations.AddLocation(location);
  }
  // Done once, after the last location is in, because it concerns the whole list.
  RebuildLocationDistances();
}
