// Tangent pairs of a level's vertices, texel areas of its sections and the
// table of texture areas the level can draw.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Shape/tangentFrame.hpp"
#include "lib/Engine/textureSource.hpp"
#include "lib/Engine/txtBank.hpp"

namespace {
constexpr const char *AreaSource = "lib/Shape/Shape";
constexpr int LineSectionsExist = 5668;
constexpr int LineUVSource = 5844;
constexpr uint32_t NoTangentSpace = 0x10000000;
// The share of a section's area whose texel ratio the section takes.
constexpr float AreaShare = 0.3f;
constexpr float TooVariedFactor = 4.0f;

// The precisions (tangent, bitangent) of the normal map of a material.
void NormalMapPrecision(TexMaterial *material, int &s, int &t) {
  // Eight bits each is the answer whenever stage 1 has no texture or its format is not listed
  // below.
  s = t = 8;
  if (!material || material->GetStageCount() <= 1) return;
  Texture *texture = material->GetStageTexture(1);
  if (!texture) return;
  switch (texture->GetFormat()) {
  case PacRGB565:
  case PacDXT1:
  case PacDXT2:
  case PacDXT3:
    s = 5, t = 6;
    break;
  case PacARGB1555:
    s = t = 5;
    break;
  case PacARGB4444:
    s = t = 4;
    break;
  case PacDXT4:
  case PacDXT5:
    s = 8, t = 6;
    break;
  default:
    break;
  }
}

// The texture the texel area of a stage is measured against in messages.
Texture *StageTexture(const ShapeSection &section, int stage) {
  // The section's own texture stands for stage 0. Otherwise the first material stage fed by the
  // wanted coordinate set is taken, passing over textures whose name starts with '#'.
  if (stage == 0 && section.GetTexture()) return section.GetTexture();
  TexMaterial *material = section.GetMaterial();
  if (!material) return nullptr;
  int wanted = stage == 0 ? UVTex : UVTex1;
  for (int j = 0; j < material->GetStageCount() && j < TexMaterial::MaxStages; ++j) {
    const TexStageInfo &info = material->GetStage(j);
    Texture *texture = info._tex;
    if (!texture) continue;
    if (material->GetTexGen(info._texGen)._uvSource != wanted) continue;
    const char *name = texture->GetName().Data();
    if (name && name[0] == '#') continue;
    return texture;
  }
  return nullptr;
}
} // namespace

// ---- texture-area table ----------------------------------------------------------------

void TextureAreaTable::Add(Texture *texture, float value, uint8_t flag) {
  for (int i = 0; i < _entries.Size(); ++i) {
    Entry &e = _entries[i];
    if (e.texture.GetRef() != texture) continue;
    // A texture has one entry, which keeps the largest value any use of it asked for. A flag once
    // set is not cleared by a later use with flag 0.
    e.value = std::max(e.value, value);
    if (flag) e.flag = flag;
    return;
  }
  _entries.Add(Entry{Ref<Texture>(texture), value, flag});
}

void TextureAreaTable::Compact() { _entries.Realloc(_entries.Size()); }

void TextureAreaTable::Clear() {
  _entries.Clear();
  // A cleared table stays invalid until its builder calls SetValid, so a half-filled one is not
  // taken for finished.
  _valid = false;
}

float TextureAreaTable::Find(const Texture *texture) const {
  for (int i = 0; i < _entries.Size(); ++i)
    if (_entries[i].texture.GetRef() == texture) return _entries[i].value;
  // An unknown texture and one stored with the value 0 give the same answer.
  return 0;
}

// ---- tangent space ---------------------------------------------------------------------

void Shape::GenerateTangentSpace(const LODShape *model, int level) {
  int n = NVertex();
  // This pair is perpendicular to the default normal (0, 1, 0) below, so vertices that no triangle
  // reaches still end up with a consistent frame.
  const TangentPair defaults{Vector3Compressed(Vector3P(0, 0, 1)), Vector3Compressed(Vector3P(1, 0, 0))};
  _tangents.Resize(n);
  for (int i = 0; i < n; ++i) _tangents[i] = defaults;
  const Vector3Compressed defaultNormal(Vector3P(0, 1, 0));
  std::vector<Vector3Compressed> normals(static_cast<size_t>(n), defaultNormal);
  std::vector<bool> reached(static_cast<size_t>(n), false);
  // Takes over a vertex's stored normal on first use. Vertices that are never asked for keep the
  // default, and the write-back at the end puts that default in place of their stored normal.
  auto workingNormal = [&](int v) -> const Vector3Compressed & {
    if (!reached[size_t(v)]) {
      reached[size_t(v)] = true;
      normals[size_t(v)] = _norm[v];
    }
    return normals[size_t(v)];
  };
  for (int s = 0; s < _sections.Size(); ++s) {
    const ShapeSection &section = _sections[s];
    if (section.Special() & NoTangentSpace) continue;
    int precisionS = 8, precisionT = 8;
    NormalMapPrecision(section.GetMaterial(), precisionS, precisionT);
    for (int o = section.beg; o < section.end; o = _face.Next(o)) {
      FaceView face = _face[o];
      int nv = face.N();
      if (nv < 3) continue;
      bool repeated = false;
      // A face that names the same vertex twice in a row, the last and first included, is skipped
      // whole, as it would yield triangles without area.
      for (int i = 0; i < nv; ++i)
        if (face.GetVertex(i) == face.GetVertex((i + 1) % nv)) repeated = true;
      if (repeated) continue;
      // The face is treated as a fan around its first vertex: a quad gives the corners 0 1 2 and 0
      // 2 3.
      for (int k = 1; k + 1 < nv; ++k) {
        int corners[3] = {face.GetVertex(0), face.GetVertex(k), face.GetVertex(k + 1)};
        bool ok = true;
        for (int c = 0; c < 3; ++c) {
          int v0 = corners[c], v1 = corners[(c + 1) % 3], v2 = corners[(c + 2) % 3];
          TangentPair &pair = _tangents[v0];
          // Frames are not averaged: a vertex shared by several triangles keeps the last one
          // written. The &= does not short-circuit, so all three corners are computed even after
          // one has failed.
          ok &= CalculateCornerTangentFrame(workingNormal(v0), Pos(v0), Pos(v1), Pos(v2), {U(v0), V(v0)},
                                            {U(v1), V(v1)}, {U(v2), V(v2)}, pair.u, pair.v, precisionS, precisionT);
        }
        if (ok) continue;
        const char *modelName = model ? model->GetName() : "";
        const char *levelName = model && level >= 0 && level < model->NLevels()
                                    ? LevelResolutionName(model->Resolution(level))
                                    : "";
        // With a point table the message names points instead of vertices; a vertex beyond the
        // table is named by its own index.
        if (_pointToVertex.Size() > 0) {
          int p[3];
          for (int c = 0; c < 3; ++c)
            p[c] = corners[c] < _vertexToPoint.Size() ? _vertexToPoint[corners[c]] : corners[c];
          LogReportLine("Warning: %s:%s Error while trying to generate ST for points: %d, %d, %d", modelName,
                        levelName, p[0], p[1], p[2]);
        } else {
          LogReportLine("Warning: %s:%s Error while trying to generate ST for vertices: %d, %d, %d", modelName,
                        levelName, corners[0], corners[1], corners[2]);
        }
      }
    }
  }
  // Written back only after the loop, for every vertex, so this replaces normals as well as adding
  // tangents.
  for (int i = 0; i < n; ++i) _norm.Set(i, normals[size_t(i)]);
  _norm.Condense();
}

// ---- texel areas -----------------------------------------------------------------------

void Shape::CalculateTexelAreas() {
  if (NFaces() != 0 && NSections() == 0)
    FailedAssertion(AreaSource, LineSectionsExist, "NFaces()==0 || NSections()>0");
  int stages = NTexCoordSets();
  for (int s = 0; s < _sections.Size(); ++s) {
    ShapeSection &section = _sections[s];
    for (int stage = 0; stage < stages; ++stage) {
      struct Pair {
        float ratio, area;
      };
      // Each pair holds a ratio of surface area to UV area and the total surface with that ratio.
      // Sorted from the largest ratio down, the first one at which the summed area reaches the
      // share is chosen: ratios 20, 4, 1 with areas 1, 3, 6 have a threshold of 3, reach 4 at the
      // second pair and choose 4.
      std::vector<Pair> pairs;
      // Where each ratio's pair lies, by the ratio's bits (0 and -0 alike, as
      // they compare equal; a NaN equals nothing and gets a pair of its own).
      std::unordered_map<uint32_t, size_t> pairOfRatio;
      float total = 0;
      for (int o = section.beg; o < section.end; o = _face.Next(o)) {
        FaceView face = _face[o];
        if (face.N() <= 2) {
          LogReportLine("Degenerate face - %d vertices", face.N());
          continue;
        }
        float area = FaceArea(face, *this);
        float uvArea = FaceUVArea(face, *this, stage);
        // A face without UV area counts with ratio 1, which avoids a division by zero.
        float ratio = uvArea > 0 ? area / uvArea : 1.0f;
        total += area;
        if (std::isnan(ratio)) {
          pairs.push_back(Pair{ratio, area});
          continue;
        }
        const uint32_t key = ratio == 0 ? 0u : std::bit_cast<uint32_t>(ratio);
        auto [at, added] = pairOfRatio.try_emplace(key, pairs.size());
        if (added) pairs.push_back(Pair{ratio, area});
        else pairs[at->second].area += area;
      }
      // With no usable face the section keeps the area value it had for this stage.
      if (pairs.empty()) continue;
      std::stable_sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) { return a.ratio > b.ratio; });
      // The largest ratio stays chosen if the sum never passes the test, as happens when the total
      // is NaN.
      float chosen = pairs.front().ratio, sum = 0;
      for (const Pair &p : pairs) {
        sum += p.area;
        if (sum >= AreaShare * total) {
          chosen = p.ratio;
          break;
        }
      }
      section.SetAreaOTex(stage, chosen);
      float largest = pairs.front().ratio, smallest = pairs.back().ratio;
      // Reports only when the largest ratio exceeds four times the chosen one: 20 against 4 does,
      // since 16 < 20. The negated form also skips NaN values.
      if (!(TooVariedFactor * chosen < largest)) continue;
      Texture *texture = StageTexture(section, stage);
      if (!texture) continue;
      int w = texture->Width(0), h = texture->Height(0);
      if (w <= 0 || h <= 0) continue;
      // Multiplied as floats, so large textures cannot overflow an int. A ratio divided by this
      // count is the surface per texel and its root the texel's edge: ratio 4 on 512 x 512 gives
      // 2/512, about 0.0039.
      float texels = float(w) * float(h);
      RString context;
      ReportStack().Join(context);
      LogReportLine("%s: UV mapping too varied on %s, stage %d: texel size used %g, max %g, min %g",
                    context.Data() ? context.Data() : "", texture->GetName().Data(), stage,
                    double(std::sqrt(chosen / texels)), double(std::sqrt(largest / texels)),
                    double(std::sqrt(smallest / texels)));
    }
  }
}

void Shape::BuildTextureAreas(TextureAreaTable &table) {
  // The values come from the sections' stored areas, so CalculateTexelAreas has to run first for
  // them to be current.
  table.Clear();
  for (int s = 0; s < _sections.Size(); ++s) {
    const ShapeSection &section = _sections[s];
    if (section.GetTexture()) table.Add(section.GetTexture(), section.GetAreaOTex(0), 0);
    TexMaterial *material = section.GetMaterial();
    if (!material) continue;
    int last = std::min(material->GetLastStage(), TexMaterial::MaxStages - 1);
    for (int j = 0; j <= last; ++j) {
      const TexStageInfo &stage = material->GetStage(j);
      Texture *texture = stage._tex;
      if (!texture) continue;
      const TexGenInfo &gen = material->GetTexGen(stage._texGen);
      const Matrix4P &m = gen._uvTransform;
      // How much the transform enlarges UV area: a scale of 2 both ways gives 4, so the texture
      // repeats four times as often and each repeat covers a quarter of the surface.
      float d = std::fabs(m.Get(0, 0) * m.Get(1, 1) - m.Get(0, 1) * m.Get(1, 0));
      float value = 0;
      switch (gen._uvSource) {
      case UVNone:
        // The largest float wins over other finite values when Add merges the uses of a texture.
        value = std::numeric_limits<float>::max();
        break;
      case UVTex:
      case UVTexWaterAnim:
      case UVTexShoreAnim:
        value = section.GetAreaOTex(0) / d;
        break;
      case UVTex1:
        value = section.GetAreaOTex(1) / d;
        break;
      case UVPos:
      case UVWorldPos:
        // The determinant scales volume, and the power 2/3 turns that into area: a uniform scale
        // of 2 gives 8, then 4, and a value of 0.25.
        value = 1.0f / std::pow(std::fabs(m.Orientation().Determinant()), 2.0f / 3.0f);
        break;
      default:
        FailedCheck(AreaSource, LineUVSource, "UVSource not implemented");
        value = 0;
        break;
      }
      uint8_t flag = j != 0 && !texture->QueryFlag(0) ? 1 : 0;
      table.Add(texture, value, flag);
    }
  }
  table.Compact();
  // Set last, because Clear at the start marked the table invalid.
  table.SetValid(true);
}

bool Shape::CheckTextureAreas() {
  if (!_textureAreaTable.IsValid()) return false;
  TextureAreaTable fresh;
  // Rebuilds the table from the current sections and compares entry by entry. Position matters, so
  // the same textures met in another order count as a difference; the flags are not compared.
  BuildTextureAreas(fresh);
  if (fresh.Size() != _textureAreaTable.Size()) return false;
  for (int i = 0; i < fresh.Size(); ++i) {
    if (fresh[i].texture.GetRef() != _textureAreaTable[i].texture.GetRef()) return false;
    // From about 0.001 upwards neighbouring floats lie further apart than this tolerance, so
    // finite values there must match exactly.
    if (std::fabs(fresh[i].value - _textureAreaTable[i].value) > 1e-10f) return false;
  }
  return true;
}
