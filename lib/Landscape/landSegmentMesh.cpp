// The terrain mesh of a land segment: one level of detail of a block of land
// squares as a triangle mesh of the height grid (or of the synthesized
// heights beyond the map), with skirts along the border, one section per
// land square, a reduced set in which neighbouring squares of one material
// are joined, shore sections near sea level, and per vertex the heights of
// the two coarser levels and the grass height.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <cmath>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Landscape/landCache.hpp"
#include "lib/Landscape/landSegment.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/terrainSynth.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/materialEnums.hpp"
#include "lib/Shape/shape.hpp"

namespace {

// Source positions of the builder's checks.
namespace LandSegmentSource {
constexpr const char *File = "lib/landscape";
constexpr int LineEvenX = 2213;
constexpr int LineEvenZ = 2214;
} // namespace LandSegmentSource

// Border vertices are pushed outwards by this much, so that neighbouring
// segments overlap instead of leaving hairline gaps.
constexpr float BorderPush = 0.0001f;
// How far the skirt copies lie below their vertices.
constexpr float SkirtDepth = 2.0f;
// A cell whose lowest corner lies below ShoreHigh and whose highest above
// ShoreLow is also drawn as shore.
constexpr float ShoreHigh = 3.75f, ShoreLow = -3.25f;
// The section flags of terrain and of shore sections; the level's flags.
constexpr uint32_t TerrainSectionFlags = 0x2002190, ShoreSectionFlags = 0x2190, SegmentLevelFlags = 0x3f;
constexpr uint32_t AllClipFlags = 0x3f;
// The synthesized patch is aligned to tiles of this many vertices.
constexpr int PatchAlign = 16;

int FloorTo(int v, int a) { return v >= 0 ? v / a * a : -((-v + a - 1) / a * a); }
int CeilTo(int v, int a) { return -FloorTo(-v, a); }

// The heights of the vertices a segment reads, from the height grid or from
// a patch of synthesized heights.
class SegmentHeights {
public:
  SegmentHeights(const Landscape &land, int x0, int z0, int x1, int z1) : _land(land) {
    const TerrainSynth *synth = land.GetTerrainSynth();
    const int mask = land.GetTerrainRangeMask();
    if (!synth || (x0 >= 0 && z0 >= 0 && x1 <= mask && z1 <= mask)) return;
    // Level heights read corners up to four vertices beyond a vertex and
    // normals one vertex on each side.
    _px = FloorTo(x0 - 1, PatchAlign);
    _pz = FloorTo(z0 - 1, PatchAlign);
    _width = CeilTo(x1 + 5, PatchAlign) - _px;
    const int depth = CeilTo(z1 + 5, PatchAlign) - _pz;
    _patch.resize(size_t(_width) * size_t(depth));
    PROFILE_SCOPE(otPat, "land");
    if (profileScope_otPat.IsActive())
      profileScope_otPat.SetName(FormatString("%d,%d..%d,%d", _px, _pz, _px + _width, _pz + depth));
    if (!synth->GetRect(_patch.data(), _px, _pz, _width, depth, 1)) {
      for (int z = 0; z < depth; ++z)
        for (int x = 0; x < _width; ++x) _patch[size_t(z * _width + x)] = synth->GetHeight(_px + x, _pz + z);
    }
  }

  // The heights of vertex (x, z) at levels 0 .. 2, levels below first
  // taking the height of level first.
  void LevelHeights(int x, int z, int first, float out[3]) const {
    if (_patch.empty())
      _land.VertexLevelHeights(x, z, first, out);
    else
      VertexLevelHeights(_patch.data(), _width, x - _px, z - _pz, first, out);
  }
  void Normal(Vector3P &normal, int x, int z) const {
    if (_patch.empty()) {
      _land.VertexNormal(normal, x, z);
      return;
    }
    const float left = At(x - 1, z), right = At(x + 1, z), back = At(x, z - 1), front = At(x, z + 1);
    normal = Vector3P(right - left, -_land.GetTerrainGrid(), front - back).Normalized();
  }

private:
  float At(int x, int z) const { return _patch[size_t((z - _pz) * _width + (x - _px))]; }

  const Landscape &_land;
  std::vector<float> _patch;
  int _px = 0, _pz = 0, _width = 0;
};

// One grid vertex of the mesh before it is added.
struct SegmentVertex {
  VertexData data;
  Vector3P tangentU, tangentV;
  Vector3P morph; // heights at levels 1 and 2, grass height
};

int AddSegmentVertex(Shape &mesh, const SegmentVertex &v) {
  VertexExtras extras;
  extras.tangentU = v.tangentU;
  extras.tangentV = v.tangentV;
  extras.extra = &v.morph;
  return mesh.AddVertexFull(v.data, extras);
}

// Faces laid out as the face data holds them: a count, then the vertex
// indices; offsets are in bytes.
class SegmentFaceWords {
public:
  void Reserve(size_t words) { _words.reserve(words); }
  int End() const { return int(2 * _words.size()); }
  int Count() const { return _count; }
  void Triangle(int a, int b, int c) {
    _words.push_back(3);
    _words.push_back(uint16_t(a));
    _words.push_back(uint16_t(b));
    _words.push_back(uint16_t(c));
    ++_count;
  }
  void Quad(int a, int b, int c, int d) {
    _words.push_back(4);
    _words.push_back(uint16_t(a));
    _words.push_back(uint16_t(b));
    _words.push_back(uint16_t(c));
    _words.push_back(uint16_t(d));
    ++_count;
  }
  void Append(const SegmentFaceWords &other) {
    _words.insert(_words.end(), other._words.begin(), other._words.end());
    _count += other._count;
  }
  void CopyTo(FaceData &faces) const {
    faces.Reserve(End());
    faces.AppendRaw(_words.data(), End(), _count);
  }

private:
  std::vector<uint16_t> _words;
  int _count = 0;
};

// Pixel shaders above this one are the layered satellite terrain shaders.
constexpr int32_t LastPlainTerrainShader = 103;
static_assert(PSTerrainX == LastPlainTerrainShader + 1);

// In a satellite tile, the terrain sections [0, count) whose material uses a
// satellite shader and shows the tile's satellite picture (the stage-0
// texture of the segment's satellite material) draw with that material: it
// is the squares' layers merged for this segment and already converted to
// the segment's coordinates. Other sections keep their model-space
// variants.
void UseSegmentSatelliteMaterial(Shape &mesh, int count, TexMaterial *satellite) {
  if (!satellite) return;
  Texture *picture = satellite->GetStageTexture(0);
  if (!picture) return;
  for (int i = 0; i < count && i < mesh.NSections(); ++i) {
    ShapeSection &section = mesh.GetSection(i);
    TexMaterial *material = section.GetMaterial();
    if (!material || material == satellite || material->GetPixelShaderID() <= LastPlainTerrainShader) continue;
    if (material->GetStageTexture(0) == picture) section.SetMaterial(satellite);
  }
}

} // namespace

LandSegment::Level::Level() = default;
LandSegment::Level::~Level() = default;

LandSegment::LandSegment(const SegmentRect &rect, float landGrid)
    : LandSegmentBase(rect),
      _centre(static_cast<float>(rect.xBeg + rect.xEnd) * landGrid / 2, 0,
              static_cast<float>(rect.zBeg + rect.zEnd) * landGrid / 2) {}

LandSegment::~LandSegment() = default;

Ref<LandSegment> Landscape::BuildSegment(const SegmentRect &rect, LandSegment *segment, int lod) {
  PROFILE_SCOPE(lGenS, "land");
  Ref<LandSegment> result(segment ? segment : new LandSegment(rect, _landGrid));
  const int slot = std::clamp(lod, 0, LandSegment::LevelCount - 1);
  LandSegment::Level &level = result->GetLevel(slot);
  // A fresh mesh: draw jobs that still hold the old level's buffer keep it.
  level.mesh = new Shape;
  for (LandSegment::SectionRange &pair : level.pairs) pair = LandSegment::SectionRange{};
  Shape &mesh = *level.mesh;
  const Vector3P centre = result->GetCentre();

  const bool inside =
      rect.xBeg >= 0 && rect.zBeg >= 0 && rect.xEnd - 1 <= _landRangeMask && rect.zEnd - 1 <= _landRangeMask;

  // The segment material of the far mode.
  const LandCache *cache = _landCache;
  const bool inSatTile = cache && cache->IsSegmentInSatTile();
  Ref<TexMaterial> segmentMaterial;
  if (inSatTile) {
    const int size = cache->GetSegmentSize();
    if (inside) {
      segmentMaterial = cache->GetSatelliteMaterial(rect.xBeg / size, (rect.zBeg - cache->GetSatelliteZOrigin()) / size);
    } else if (_baseTerrainMaterial) {
      Ref<TexMaterialType> type(new TexMaterialTypeSimpleTerrain(GetTexMaterialTypeNormal(), centre));
      segmentMaterial = GTexMaterialBank().NewDerived(_baseTerrainMaterial, type);
    }
  }

  // The level: beyond the terrain subdivision only whole satellite tiles.
  const int sub = _terrainRangeLog - _landRangeLog;
  bool far = false;
  if (lod > sub) {
    const int cellsPerSquare = 1 << (lod - sub);
    if (inSatTile && cache->GetSegmentSize() % cellsPerSquare == 0)
      far = true;
    else
      lod = sub;
  }
  const int step = 1 << lod;
  const int heightLevel = std::min(lod, 2);

  // The rectangle in terrain vertices.
  const SegmentRect sd{rect.xBeg << sub, rect.zBeg << sub, rect.xEnd << sub, rect.zEnd << sub};
  if (((sd.xBeg + sd.xEnd) & 1) != 0)
    FailedAssertion(LandSegmentSource::File, LandSegmentSource::LineEvenX, "((rectSD.xBeg+rectSD.xEnd)&1)==0");
  if (((sd.zBeg + sd.zEnd) & 1) != 0)
    FailedAssertion(LandSegmentSource::File, LandSegmentSource::LineEvenZ, "((rectSD.zBeg+rectSD.zEnd)&1)==0");
  const int nx = (sd.xEnd - sd.xBeg) / step + 1, nz = (sd.zEnd - sd.zBeg) / step + 1;
  if (nx < 2 || nz < 2) return result;

  // ---- vertices ----
  const SegmentHeights heights(*this, sd.xBeg, sd.zBeg, sd.xEnd, sd.zEnd);
  const float squaresPerVertex = 1.0f / static_cast<float>(1 << sub);
  const float centreU = static_cast<float>(rect.xBeg + rect.xEnd) * 0.5f;
  const float centreV = static_cast<float>(rect.zBeg + rect.zEnd) * 0.5f;
  mesh.TexCoord(0).Init(static_cast<float>(rect.xBeg) - centreU, static_cast<float>(rect.zBeg) - centreV,
                        static_cast<float>(rect.xEnd) - centreU, static_cast<float>(rect.zEnd) - centreV);
  const int borderCount = 2 * (nx - 1) + 2 * (nz - 1);
  const int vertexCount = nx * nz + borderCount;
  mesh.Reserve(vertexCount);
  mesh.Tangents().Realloc(vertexCount);
  mesh.ExtraVectors().Realloc(vertexCount);
  SegmentVertex v;
  for (int j = 0; j < nz; ++j) {
    const int z = sd.zBeg + j * step;
    for (int i = 0; i < nx; ++i) {
      const int x = sd.xBeg + i * step;
      float level3[3];
      heights.LevelHeights(x, z, heightLevel, level3);
      Vector3P normal;
      heights.Normal(normal, x, z);
      float px = static_cast<float>(x) * _terrainGrid - centre.X();
      float pz = static_cast<float>(z) * _terrainGrid - centre.Z();
      if (i == 0) px -= BorderPush;
      if (i == nx - 1) px += BorderPush;
      if (j == 0) pz -= BorderPush;
      if (j == nz - 1) pz += BorderPush;
      v.data.pos = Vector3P(px, level3[heightLevel], pz);
      v.data.norm = normal;
      v.data.clip = AllClipFlags;
      v.data.u = static_cast<float>(x) * squaresPerVertex - centreU;
      v.data.v = static_cast<float>(z) * squaresPerVertex - centreV;
      // The tangent frame follows the u direction (1, 0, 1) on the surface.
      Vector3P along = Vector3P(1, 0, 1) - normal * normal.DotProduct(Vector3P(1, 0, 1));
      v.tangentU = along.Normalized();
      v.tangentV = normal.CrossProduct(v.tangentU);
      const float grass = LandSegment::VertexGrass(static_cast<float>(GetGrass(x, z)) * GrassUnit);
      v.morph = Vector3P(level3[1], level3[2], grass);
      AddSegmentVertex(mesh, v);
    }
  }
  // The skirt copies of the border vertices, made when first needed: they
  // share the normal, coordinates and tangents of their vertex.
  std::vector<int> skirt(size_t(nx) * size_t(nz), -1);
  auto lowered = [&](int i, int j) {
    const int vertex = j * nx + i;
    int &index = skirt[size_t(vertex)];
    if (index < 0) {
      SegmentVertex copy;
      copy.data.pos = mesh.Pos(vertex) - Vector3P(0, SkirtDepth, 0);
      copy.data.norm = mesh.Normal(vertex);
      copy.data.clip = mesh.Clip(vertex);
      copy.data.u = mesh.U(vertex);
      copy.data.v = mesh.V(vertex);
      copy.tangentU = mesh.Tangents()[vertex].u.Get();
      copy.tangentV = mesh.Tangents()[vertex].v.Get();
      const Vector3P &morph = mesh.ExtraVectors()[vertex];
      copy.morph = Vector3P(morph.X() - SkirtDepth, morph.Y() - SkirtDepth, morph.Z());
      index = AddSegmentVertex(mesh, copy);
    }
    return index;
  };
  auto at = [nx](int i, int j) { return j * nx + i; };

  // ---- faces and sections ----
  // A material cell is a land square, or in the far mode one mesh cell.
  const int cellsPerMaterial = far ? 1 : (1 << sub) / step;
  const int materialsX = (nx - 1) / cellsPerMaterial, materialsZ = (nz - 1) / cellsPerMaterial;
  const float squareArea = _landGrid * _landGrid;
  SegmentFaceWords faces, shoreFaces;
  faces.Reserve(size_t(8 * (nx - 1) * (nz - 1) + 5 * borderCount));
  AutoArray<ShapeSection> sections;
  sections.Realloc(materialsX * materialsZ + 3);
  for (int mj = 0; mj < materialsZ; ++mj) {
    for (int mi = 0; mi < materialsX; ++mi) {
      const int beg = faces.End();
      for (int cj = 0; cj < cellsPerMaterial; ++cj) {
        const int j = mj * cellsPerMaterial + cj;
        for (int ci = 0; ci < cellsPerMaterial; ++ci) {
          const int i = mi * cellsPerMaterial + ci;
          const int v00 = at(i, j), v10 = at(i + 1, j), v01 = at(i, j + 1), v11 = at(i + 1, j + 1);
          faces.Triangle(v00, v10, v01);
          faces.Triangle(v01, v10, v11);
          const float h[4] = {mesh.Pos(v00).Y(), mesh.Pos(v10).Y(), mesh.Pos(v01).Y(), mesh.Pos(v11).Y()};
          const float lo = *std::min_element(h, h + 4), hi = *std::max_element(h, h + 4);
          if (lo < ShoreHigh && hi > ShoreLow) {
            shoreFaces.Triangle(v00, v10, v01);
            shoreFaces.Triangle(v01, v10, v11);
          }
          // Skirts on the cell's border edges, each a quad down to the
          // lowered copies.
          auto quad = [&](int ai, int aj, int bi, int bj) {
            faces.Quad(at(ai, aj), at(bi, bj), lowered(bi, bj), lowered(ai, aj));
          };
          if (j == 0) quad(i, j, i + 1, j);
          if (j == nz - 2) quad(i + 1, j + 1, i, j + 1);
          if (i == 0) quad(i, j + 1, i, j);
          if (i == nx - 2) quad(i + 1, j, i + 1, j + 1);
        }
      }
      TexMaterial *material;
      if (far) {
        material = segmentMaterial;
      } else {
        // The square of this material cell.
        const int sx = rect.xBeg + mi, sz = rect.zBeg + mj;
        material = GetMaterial(sz, sx);
      }
      SectionProperties properties;
      properties.SetMaterial(material);
      properties.SetAreaOTex(0, squareArea);
      properties.SetSpecial(TerrainSectionFlags);
      sections.Add(ShapeSection(properties, beg, faces.End()));
    }
  }
  const int terrainSections = sections.Size();
  level.pairs[LandSegment::PairTerrain] = {0, terrainSections};
  // Shore faces follow the terrain faces.
  const int shoreBeg = faces.End();
  if (!far) faces.Append(shoreFaces);
  const int shoreEnd = faces.End();
  FaceData faceData;
  faces.CopyTo(faceData);
  mesh.SetFaces(std::move(faceData), std::move(sections));

  if (!far) {
    // The squares' materials in the segment's coordinates. Satellite
    // materials are derived for the segment already, so they are put in
    // afterwards and never converted a second time.
    LandSegment::ConvertMaterials(mesh, centre);
    if (inSatTile) UseSegmentSatelliteMaterial(mesh, terrainSections, segmentMaterial);
    const int reduced = mesh.AppendReducedSections(0, terrainSections);
    level.pairs[LandSegment::PairReduced] = {terrainSections, terrainSections + reduced};
    // The shore faces, once with each of the three shore materials.
    TexMaterial *const shoreMaterials[3] = {_shoreMaterial, _shoreFoamMaterial, _shoreWetMaterial};
    const int shoreSections = mesh.NSections();
    for (int k = 0; k < 3; ++k) {
      const int first = mesh.NSections();
      if (shoreEnd > shoreBeg) {
        SectionProperties properties;
        properties.SetTexture(_seaTexture);
        properties.SetMaterial(shoreMaterials[k]);
        properties.SetAreaOTex(0, squareArea);
        properties.SetSpecial(ShoreSectionFlags);
        mesh.AddSection(ShapeSection(properties, shoreBeg, shoreEnd));
      }
      level.pairs[LandSegment::PairShore + k] = {first, mesh.NSections()};
    }
    LandSegment::ConvertMaterials(mesh, centre, shoreSections);
  }

  mesh.Compact();
  mesh.AddLevelFlags(SegmentLevelFlags);
  TextureUsage &usage = result->GroundUsage();
  if (usage.NEntries() == 0) {
    usage.Reset(result->GetRect());
    result->CollectTextureUsage(usage, *this);
  }
  mesh.BuildTextureAreas(mesh.TextureAreas());
  mesh.CalculateMinMax();
  mesh.ConvertToVertexBuffer(LandSegment::MeshBufferKind, nullptr, -1);
  return result;
}
