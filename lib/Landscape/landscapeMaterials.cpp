// Terrain materials of the landscape: the material file of each texture
// index, the outside-terrain material, the material of a land square, the
// satellite tiling and the satellite materials of segments, the model-space
// materials of segment meshes, and the environment weights of squares.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "El/Math/scalarHelpers.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/nameParts.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/materialEnums.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landSegment.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Engine/txtBank.hpp"

namespace {

// Source positions of the terrain material checks.
namespace TerrainMaterialSource {
constexpr const char *File = "lib/landscape";
constexpr int LineTextureExtension = 1480;
constexpr int LineTextureMajor = 1496;
constexpr int LineSatelliteRow = 3872;
constexpr int LineSatelliteColumn = 3876;
constexpr int LineConvertType = 4128;
constexpr int LineConvertUnknown = 4133;
constexpr int LineEnvType = 4211;
} // namespace TerrainMaterialSource

constexpr const char *ReexportText = "zqmpas no longer expected on terrain - reexport %s";
constexpr const char *BadTextureIndexText = "Bad terrain texture index %d in %s";

// The usage hint of every texture of a terrain material.
constexpr int32_t TerrainTextureUsage = 1;
// The procedural texture of the outside terrain's mask stage.
constexpr const char *OutsideMaskTexture = "#(argb,1,1,1)color(0,0,0,1)";
// The preloaded core texture that stands in for a missing mid-detail texture.
constexpr int MidDetailFallbackTexture = 1;
// The stages of a TerrainX material that hold its layer pairs (i - 1, i).
constexpr int FirstLayerPairStage = 4, LastLayerPairStage = 14;

const char *TerrainWorldFileText(const RString &name) { return name.Data() ? name.Data() : ""; }

// A string value of the world class, lower-cased.
std::string LowerWorldConfigValue(const ParamEntryPtr &entry) {
  const RString value = entry->GetValue();
  return AsciiLowerCopy(value.Data() ? value.Data() : "");
}

// Every texture of the material's stages gets the terrain usage hint.
void SetTerrainTextureUsage(TexMaterial &material) {
  for (int i = 0; i < TexMaterial::MaxStages; ++i)
    if (Texture *texture = material.GetStageTexture(i)) texture->SetUsageHint(TerrainTextureUsage);
}

// A terrain material read from a world: loaded, shadowed by the land, with
// the world's mid-detail texture.
void PrepareTerrainMaterial(TexMaterial &material, Texture *midDetail) {
  if (!material.IsLoaded()) material.Load();
  material.SetRenderFlag(RFLandShadow, true);
  material.SetStageTexture(Landscape::TerrainMidDetailStage,
                           midDetail ? midDetail : PreloadedTextures::Get(MidDetailFallbackTexture));
  SetTerrainTextureUsage(material);
}

// The squares z0, z0 + 1, ... of the column x = 0 whose materials share the
// stage-0 texture of square z0's material; 1 when square z0 has none, 0 when
// z0 lies beyond the map.
int SatelliteRun(const Landscape &landscape, int z0) {
  if (z0 >= landscape.GetLandRange()) return 0;
  TexMaterial *start = landscape.GetMaterial(z0, 0);
  if (!start) return 1;
  Texture *texture = start->GetStageTexture(0);
  int run = 1;
  for (int z = z0 + 1; z < landscape.GetLandRange(); ++z) {
    TexMaterial *material = landscape.GetMaterial(z, 0);
    if (!material || material->GetStageTexture(0) != texture) break;
    ++run;
  }
  return run;
}

// Merges the TerrainX material from into the merged material into: layer
// pairs that into lacks are taken from from, and the render flags add up.
void MergeSatelliteMaterial(TexMaterial &into, TexMaterial &from) {
  for (int i = FirstLayerPairStage; i <= LastLayerPairStage; i += 2) {
    if (into.GetStageTexture(i - 1)) continue;
    into.SetStage(i - 1, from.GetStage(i - 1));
    into.SetStage(i, from.GetStage(i));
    if (into.GetLastStage() < i) into.SetLastStage(i);
  }
  into.AddRenderFlags(from.GetRenderFlags());
}

// The slot of a square whose texture index has no slot (yet).
const Ref<TexMaterial> &NoTerrainMaterial() {
  static const Ref<TexMaterial> none;
  return none;
}

} // namespace

// ---- material files of texture indices ----

void Landscape::SetTexture(int index, const char *name, int major) {
  // A square keeps its texture index in 16 bits: larger indices could never
  // be used, and a negative one names no slot.
  if (index < 0 || index > MaxTextureIndex) {
    LogErrorLine(BadTextureIndexText, index, TerrainWorldFileText(_worldFileName));
    return;
  }
  if (index == 0) {
    if (_terrainMaterials.Size() == 0) _terrainMaterials.Resize(1);
    return;
  }
  // The name is kept in 512 bytes, lower-cased.
  std::string_view given(name ? name : "");
  const std::string lower = AsciiLowerCopy(given.substr(0, std::min<size_t>(given.size(), 511)));
  bool materialFile = false;
  if (!lower.empty()) {
    const char *ext = FileExtension(lower.c_str());
    if (!*ext) {
      if (_terrainMaterials.Size() <= index) _terrainMaterials.Resize(index + 1);
      _terrainMaterials[index] = Ref<TexMaterial>();
      return;
    }
    materialFile = std::strcmp(ext, ".qzmat") == 0;
    if (!materialFile && std::strcmp(ext, ".zqmpas") != 0)
      FailedAssertion(TerrainMaterialSource::File, TerrainMaterialSource::LineTextureExtension,
                      "!strcmp(ext,\".zqmpas\")");
  }
  if (_terrainMaterials.Size() <= index) _terrainMaterials.Resize(index + 1);
  Ref<TexMaterial> material;
  if (materialFile && AcceptDataFileName(lower.c_str())) material = GTexMaterialBank().New(lower.c_str());
  if (material) {
    if (major < 0) FailedAssertion(TerrainMaterialSource::File, TerrainMaterialSource::LineTextureMajor, "major>=0");
    PrepareTerrainMaterial(*material, _midDetailTexture);
    _terrainMaterials[index] = material;
    return;
  }
  _terrainMaterials[index] = Ref<TexMaterial>();
  LogReportLine(ReexportText, TerrainWorldFileText(_worldFileName));
}

void Landscape::ChangeTexture(int index, const char *name, int major) {
  SetTexture(index, name, major);
  if (index <= 0 || index >= _terrainMaterials.Size()) return;
  TexMaterial *material = _terrainMaterials[index];
  if (!material) return;
  // The mid-detail stage is one of the stages.
  for (int i = 0; i < TexMaterial::MaxStages; ++i)
    if (Texture *texture = material->GetStageTexture(i)) texture->Reload();
}

// ---- the outside terrain ----

Ref<TexMaterial> Landscape::CreateOutsideTerrainMaterial(const ParamEntry &cls, TexMaterial *templ,
                                                         bool &enableTerrainSynth) {
  ParamEntryPtr outside = cls.FindEntry("OutsideTerrain");
  if (!outside || !outside->IsClass()) return Ref<TexMaterial>();
  enableTerrainSynth = (outside >> "enableTerrainSynth")->GetBool();
  const std::string satellite = LowerWorldConfigValue(outside >> "satellite");
  const std::string layerNopx = LowerWorldConfigValue(cls >> "Layers" >> "Layer0" >> "nopx");
  const std::string layerTexture = LowerWorldConfigValue(cls >> "Layers" >> "Layer0" >> "texture");

  Ref<TexMaterial> material(new TexMaterial());
  material->SetShaders(PSTerrainX, VSTerrain);
  material->SetFogMode(FM_Fog);
  material->SetRenderFlag(RFLandShadow, true);

  // Names that lead outside the data give no texture. The satellite picture
  // may have to be made into a texture first: the program's texture-name
  // hook does that.
  auto accepted = [](const std::string &name) { return name.empty() || AcceptDataFileName(name.c_str()); };
  auto loadLayer = [&accepted](const std::string &name) {
    return accepted(name) ? GlobLoadTexture(name.c_str()) : Ref<Texture>();
  };
  const Ref<Texture> satelliteTexture =
      accepted(satellite) ? TexMaterial::LoadStageTexture(satellite.c_str()) : Ref<Texture>();
  Texture *midDetail = _midDetailTexture ? _midDetailTexture.GetRef() : PreloadedTextures::Get(MidDetailFallbackTexture);
  auto setStage = [&material](int stage, Texture *texture, int32_t filter, int32_t texGen) {
    TexStageInfo info;
    info._tex = texture;
    info._filter = filter;
    info._texGen = texGen;
    material->SetStage(stage, info);
  };
  setStage(0, satelliteTexture, TFAnizotropic, 3);
  setStage(1, GlobLoadTexture(OutsideMaskTexture), TFPoint, 4);
  setStage(2, midDetail, TFAnizotropic, 0);
  setStage(3, loadLayer(layerNopx), TFAnizotropic, 1);
  setStage(4, loadLayer(layerTexture), TFAnizotropic, 2);
  material->SetLastStage(4);

  // Without a material on square (0, 0) the new material keeps its own
  // colours and plain transforms.
  if (templ && !templ->IsLoaded()) templ->Load();
  if (templ) {
    material->SetAmbient(templ->GetAmbient());
    material->SetDiffuse(templ->GetDiffuse());
    material->SetForcedDiffuse(templ->GetForcedDiffuse());
    material->SetSpecular(templ->GetSpecular());
    material->SetSpecularPower(templ->GetSpecularPower());
  }
  auto generator = [templ](int32_t source, int index) {
    TexGenInfo info;
    info._uvSource = source;
    info._uvTransform = templ ? templ->GetTexGen(index)._uvTransform : MIdentity;
    return info;
  };
  const TexGenInfo layers = generator(UVTex, 1), world = generator(UVWorldPos, 3);
  material->SetTexGen(0, generator(UVTex, 0));
  material->SetTexGen(1, layers);
  material->SetTexGen(2, layers);
  material->SetTexGen(3, world);
  material->SetTexGen(4, world);
  material->SetTexGenCount(5);

  SetTerrainTextureUsage(*material);
  return material;
}

// ---- materials of squares ----

const Ref<TexMaterial> &Landscape::GetMaterial(int z, int x) const {
  if (x < 0 || x > _landRangeMask || z < 0 || z > _landRangeMask) return _baseTerrainMaterial;
  const int index = _texIndex(x, z);
  return index < _terrainMaterials.Size() ? _terrainMaterials[index] : NoTerrainMaterial();
}

void Landscape::SetTextureIndex(int x, int z, int id) {
  if (id >= 0 && id < _terrainMaterials.Size() && _terrainMaterials[id]) {
    _texIndex.Set(x, z, static_cast<uint16_t>(id));
    return;
  }
  LogReportLine("Bad Texture on (%d,%d) ID %d", x, z, id);
}

void Landscape::InitBaseTerrainMaterial() {
  if (!_baseTerrainMaterial) _baseTerrainMaterial = GetMaterial(0, 0);
}

int Landscape::DetectSatelliteSegment(int &offset) const {
  offset = 0;
  TexMaterial *first = GetMaterial(0, 0);
  if (!first || !IsSatelliteTerrainShader(first->GetPixelShaderID())) return 1;
  const int a = SatelliteRun(*this, 0);
  const int b = SatelliteRun(*this, a);
  const int size = std::max(a, b);
  offset = a % size;
  return size;
}

// ---- environment weights ----

void Landscape::GetEnvWeights(const Vector3P &position, float (&weights)[4]) const {
  const float fx = position.X() / _landGrid - 0.5f;
  const float fz = position.Z() / _landGrid - 0.5f;
  const int ix = RoundToInt(fx - 0.5f), iz = RoundToInt(fz - 0.5f);
  const float u = fx - static_cast<float>(ix), v = fz - static_cast<float>(iz);
  auto environment = [this](int x, int z) -> int {
    // Beyond the map: the nearest edge square without types 1 and 3.
    if (x < 0 || x > _landRangeMask || z < 0 || z > _landRangeMask)
      return _environment(std::clamp(x, 0, _landRangeMask), std::clamp(z, 0, _landRangeMask)) & ~0xCC;
    return _environment(x, z);
  };
  const int e00 = environment(ix, iz), e10 = environment(ix + 1, iz);
  const int e01 = environment(ix, iz + 1), e11 = environment(ix + 1, iz + 1);
  for (int type = 0; type < 4; ++type) {
    const int shift = 2 * type;
    const float w00 = static_cast<float>((e00 >> shift) & 3) / 3.0f, w10 = static_cast<float>((e10 >> shift) & 3) / 3.0f;
    const float w01 = static_cast<float>((e01 >> shift) & 3) / 3.0f, w11 = static_cast<float>((e11 >> shift) & 3) / 3.0f;
    weights[type] = w00 * (1 - u) * (1 - v) + w01 * (1 - u) * v + w10 * u * (1 - v) + w11 * u * v;
  }
}

float Landscape::GetEnvWeight(const Vector3P &position, int type) const {
  if (type < 0 || type > 3) {
    // Reported for each of the four squares read.
    for (int square = 0; square < 4; ++square)
      FailedCheck(TerrainMaterialSource::File, TerrainMaterialSource::LineEnvType, "Bad EnvType");
    return 0.0f;
  }
  float weights[4];
  GetEnvWeights(position, weights);
  return weights[type];
}

// ---- satellite materials of segments ----

TexMaterial *LandCache::GetSatelliteMaterial(int column, int row) const {
  if (column < 0 || column >= _satelliteRowLength || row < 0) return nullptr;
  const int index = row * _satelliteRowLength + column;
  return index < _satelliteMaterials.Size() ? _satelliteMaterials[index].GetRef() : nullptr;
}

void LandCache::BuildSatelliteMaterials(const Landscape &landscape, int segmentSize, int segmentAlign) {
  _satelliteMaterials.Clear();
  _satelliteRowLength = 0;
  _satelliteZOrigin = 0;
  if (segmentSize <= 0) return;
  const int s = segmentSize;
  const int range = landscape.GetLandRange(), mask = landscape.GetLandRangeMask();
  const float grid = landscape.GetLandGrid();
  const int r0 = segmentAlign > 0 ? segmentAlign - s : segmentAlign;
  const int columns = (s + range - 1) / s;
  const int rows = (s + range - r0 - 1) / s;
  _satelliteMaterials.Resize(columns * rows);
  _satelliteRowLength = columns;
  _satelliteZOrigin = r0;
  TexMaterialBank &bank = GTexMaterialBank();
  for (int z = r0, row = 0; z < range; z += s, ++row) {
    if (RoundToSegment(z, s, segmentAlign) != z)
      FailedAssertion(TerrainMaterialSource::File, TerrainMaterialSource::LineSatelliteRow,
                      "RoundToSegment(z,_landSegmentSize,_landSegmentAlign)==z");
    for (int x = 0, column = 0; x < range; x += s, ++column) {
      if (RoundToSegment(x, s, 0) != x)
        FailedAssertion(TerrainMaterialSource::File, TerrainMaterialSource::LineSatelliteColumn,
                        "RoundToSegment(x,_landSegmentSize,0)==x");
      const Vector3P centre(static_cast<float>(2 * x + s) * grid / 2, 0, static_cast<float>(2 * z + s) * grid / 2);
      Ref<TexMaterialType> type(new TexMaterialTypeSimpleTerrain(GetTexMaterialTypeNormal(), centre));
      Ref<TexMaterial> merged;
      const bool outside = x < 0 || z < 0 || x + s - 1 > mask || z + s - 1 > mask;
      if (outside) {
        if (TexMaterial *base = landscape.GetBaseTerrainMaterial()) merged = bank.NewDerived(base, type);
      } else {
        for (int zz = z; zz < z + s; ++zz)
          for (int xx = x; xx < x + s; ++xx) {
            TexMaterial *material = landscape.GetMaterial(zz, xx);
            if (!material || material->GetPixelShaderID() != PSTerrainX) continue;
            if (!merged)
              merged = bank.NewDerived(material, type);
            else
              MergeSatelliteMaterial(*merged, *material);
          }
      }
      _satelliteMaterials[row * columns + column] = merged;
    }
  }
}

// ---- model-space materials of segment meshes ----

void LandSegment::ConvertMaterials(Shape &level, const Vector3P &origin, int firstSection) {
  Ref<TexMaterialType> type(new TexMaterialTypeModelSpace(GetTexMaterialTypeNormal(), origin));
  TexMaterialBank &bank = GTexMaterialBank();
  for (int i = std::max(firstSection, 0); i < level.NSections(); ++i) {
    ShapeSection &section = level.GetSection(i);
    TexMaterial *material = section.GetMaterial();
    if (!material) continue;
    if (material->GetVertexShaderID() != VSTerrain) {
      FailedCheck(TerrainMaterialSource::File, TerrainMaterialSource::LineConvertUnknown, "Unknown terrain material");
      continue;
    }
    if (material->GetType() != GetTexMaterialTypeNormal())
      FailedAssertion(TerrainMaterialSource::File, TerrainMaterialSource::LineConvertType,
                      "mat->GetName()._type==TexMaterialName::_defaultType");
    Ref<TexMaterial> converted = bank.NewDerived(material, type);
    section.SetMaterial(converted);
  }
}
