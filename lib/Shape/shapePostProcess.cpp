// Post-processing of a level read from an editable model: the two-sided
// foliage merge, proxies, shadow-volume closing, shadow-buffer textures,
// section building, bone sections and the level's warnings; and the
// model's convex components and centres once every level is in.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/modelConfig.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Shape/shapeProcess.hpp"
#include "lib/Shape/vertexDeclarations.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/txtBank.hpp"

namespace {

// The place names FailedAssertion is given. The line numbers are fixed constants, so they do not
// follow edits to this file.
constexpr const char *PostProcessSource = "lib/Shape/shapePostProcess";
constexpr int LineFacesInStep = 120;
constexpr int LineProxyWeights = 415;
constexpr int LineProxySelection = 410;

// Face flags read and written below. A face carrying one or more of the three bits in
// NoShadowVolume stays out of the closed shadow geometry; TwoSidedFront marks a face that has
// taken over its back side.
constexpr uint32_t ProxyFace = SectionFlags::IsHiddenProxy;
constexpr uint32_t HiddenFace = SectionFlags::IsHidden;
constexpr uint32_t NoShadowFace = 0x20;
constexpr uint32_t TwoSidedFront = 0x1000;
constexpr uint32_t NoShadowVolume = ProxyFace | HiddenFace | NoShadowFace;
constexpr int MaxProxyNameLength = 1024;

// Face records are reached by offset, not by index, so this walk gives the offset of face i as
// element i. The list ascends, which ComputeSelectionSections needs for its binary search. It is a
// snapshot: take it again once the face data has been replaced or reordered.
std::vector<int> OffsetsOfFaces(const FaceData &faces) {
  std::vector<int> out;
  out.reserve(size_t(faces.NFaces()));
  for (int o = faces.Begin(); o < faces.End(); o = faces.Next(o)) out.push_back(o);
  return out;
}

bool IsShadowVolumeResolution(float resolution) { return LevelCategory(resolution) == 2; }
// The bounds lie a thousandth outside 11000 and 11999, so both of those values pass despite the
// strict comparisons.
bool IsShadowBufferResolution(float resolution) { return resolution > 10999.999f && resolution < 11999.001f; }

// A selection's faces as a sorted list of face indices.
std::vector<int> SelectedFaces(const NamedSelection &sel) {
  std::vector<int> out;
  for (int i = 0; i < sel.Faces().Size(); ++i) out.push_back(sel.Faces()[i]);
  std::sort(out.begin(), out.end());
  return out;
}

// Indices are narrowed to short, so a face number has to fit 32767 to survive the copy.
void SetFaceList(WeightedSelection &faces, const std::vector<int> &list) {
  std::vector<short> indices(list.begin(), list.end());
  faces.Set(indices.data(), nullptr, int(indices.size()));
}

} // namespace

// ---- rebuilding from face records -------------------------------------------------------------

void Shape::RebuildFromFaceList(const AutoArray<FullFace> &faces, const AutoArray<RString> &selectionOfFace,
                                bool withSecondSet, bool exact) {
  // The UV ranges are copied before Clear and set again after it, so the coordinates added below
  // are packed over the same range as before. The second range is restored only when the second
  // set is wanted.
  UVCompression uv0 = _texCoord[0];
  UVCompression uv1 = _texCoord[1];
  VertexTable::Clear();
  _texCoord[0].Init(uv0.MinU(), uv0.MinV(), uv0.MaxU(), uv0.MaxV());
  if (withSecondSet) _texCoord[1].Init(uv1.MinU(), uv1.MinV(), uv1.MaxU(), uv1.MaxV());
  _vertexToPoint.Clear();
  _face.Clear();
  _faceProperties.Clear();
  _sections.Clear();
  _faceIndexToOffset.Free();
  _namedSel.Clear();
  VertexMergeParams merge;
  merge.posTolerance = exact ? -1 : 0.0001f;
  merge.normTolerance = exact ? -1 : 0.01f;
  RString runName;
  std::vector<short> runFaces;
  std::vector<short> runVertices;
  // Closes a run of consecutive faces with one selection name. A run without a name leaves no
  // selection but still empties the two lists. Names A, A, B, A give three selections, A{0,1},
  // B{2} and A{3}: a name that returns later is not joined to its first run.
  auto endRun = [&]() {
    if (runName.GetLength() > 0 && !runFaces.empty()) {
      NamedSelection sel(runName);
      // Corners shared by neighbouring faces put the same vertex in the list repeatedly;
      // std::unique drops adjacent repeats only, so the sort has to come first.
      std::sort(runVertices.begin(), runVertices.end());
      runVertices.erase(std::unique(runVertices.begin(), runVertices.end()), runVertices.end());
      sel.Vertices().Set(runVertices.data(), nullptr, int(runVertices.size()));
      sel.Faces().Set(runFaces.data(), nullptr, int(runFaces.size()));
      _namedSel.Add(sel);
    }
    runFaces.clear();
    runVertices.clear();
  };
  for (int f = 0; f < faces.Size(); ++f) {
    const FullFace &full = faces[f];
    // The name list may be shorter than the face list, or empty as MergeTwoSidedFaces passes it;
    // faces past its end count as unnamed.
    RString name = f < selectionOfFace.Size() ? selectionOfFace[f] : RString();
    if (!(name == runName)) {
      endRun();
      runName = name;
    }
    Poly poly;
    poly.SetN(full.nVertex);
    for (int i = 0; i < full.nVertex; ++i) {
      const FullFaceVertex &fv = full.vertices[i];
      VertexData data;
      data.pos = fv.pos;
      data.norm = fv.norm;
      data.clip = fv.clip;
      data.u = fv.u;
      data.v = fv.v;
      data.hasUV2 = withSecondSet;
      data.u2 = fv.u2;
      data.v2 = fv.v2;
      int v = AddVertex(data, merge);
      if (v < 0) v = 0;
      while (_vertexToPoint.Size() <= v) _vertexToPoint.Add(-1);
      // Where several corners end up in one vertex, the point of the last corner stays.
      _vertexToPoint[v] = fv.point;
      poly.Set(i, v);
      runVertices.push_back(short(v));
    }
    // The record index serves as the new face index because the face data was emptied above and
    // each record adds one face.
    runFaces.push_back(short(f));
    AddFace(poly, full.properties);
  }
  // The loop closes a run only when the name changes, so the last one is closed here.
  endRun();
}

// ---- two-sided faces -----------------------------------------------------------------------

void Shape::MergeTwoSidedFaces() {
  // The rebuild at the end clears the named selections and is given no names to make them from, so
  // a level that already has selections is left as it is.
  if (_namedSel.Size() > 0) return;
  if (NFaces() != _faceProperties.Size()) {
    FailedAssertion(PostProcessSource, LineFacesInStep, "_face.Size() == _faceProperties.Size()");
    return;
  }
  // The search for pairs is worth its cost only if at least one face has a lit-through material;
  // other levels return with their vertices and faces untouched.
  bool tree = false;
  for (int i = 0; i < _faceProperties.Size() && !tree; ++i) tree = IsLitThroughMaterial(_faceProperties[i].GetMaterial());
  if (!tree) return;
  AutoArray<FullFace> faces;
  MakeFullFaces(faces, HasUV2());
  int n = faces.Size();
  std::vector<bool> removed(static_cast<size_t>(n), false);
  // A squared distance, so points match when closer than 0.01. The grid below has cells 1/50 =
  // 0.02 wide, wider than that limit, so a matching point lies in the same cell or a direct
  // neighbour: 0.019 falls in cell 0 and 0.021 in cell 1. Raising this limit means widening the
  // cells too.
  constexpr float Near2 = 0.0001f;
  // Faces that could pair share a rounded corner position: a grid of cells
  // over the positions keeps the comparison off most pairs, and candidates
  // are still visited in face order, so the result is that of a full scan.
  std::unordered_map<int64_t, std::vector<int>> cells;
  // Far or invalid coordinates share the outer cells: more candidates, the
  // same comparisons.
  auto cell = [](float c) {
    // An invalid number fails v == v and goes to cell 0; the clamp keeps huge values within what
    // int64_t can hold, with room left for the neighbour step.
    double v = std::floor(double(c) * 50.0);
    return v == v ? int64_t(std::clamp(v, -1e15, 1e15)) : 0;
  };
  auto cellOf = [&cell](const Vector3P &p, int dx, int dy, int dz) {
    int64_t x = cell(p.X()) + dx, y = cell(p.Y()) + dy, z = cell(p.Z()) + dz;
    // The three cell numbers are mixed into one key, in unsigned arithmetic so that overflow
    // wraps. Different cells may share a key, which costs extra comparisons but changes no result,
    // since the real distances are tested later.
    return int64_t(uint64_t(x) * 73856093u ^ uint64_t(y) * 19349663u ^ uint64_t(z) * 83492791u);
  };
  for (int f = 0; f < n; ++f)
    for (int i = 0; i < faces[f].nVertex; ++i) {
      std::vector<int> &list = cells[cellOf(faces[f].vertices[i].pos, 0, 0, 0)];
      // Faces are entered in ascending order, so if f is already in this list it is the last
      // entry. Looking at the back alone keeps a face with two corners in one cell from being
      // listed twice.
      if (list.empty() || list.back() != f) list.push_back(f);
    }
  for (int f = 0; f < n; ++f) {
    // A face that was absorbed earlier cannot absorb others, and the surviving face of a pair has
    // to have a lit-through material.
    if (removed[size_t(f)] || !IsLitThroughMaterial(faces[f].properties.GetMaterial())) continue;
    const FullFace &a = faces[f];
    std::vector<int> candidates;
    for (int i = 0; i < a.nVertex; ++i)
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
          for (int dz = -1; dz <= 1; ++dz) {
            auto it = cells.find(cellOf(a.vertices[i].pos, dx, dy, dz));
            if (it == cells.end()) continue;
            for (int g : it->second)
              if (g > f) candidates.push_back(g);
          }
    // A face is found once for each nearby corner and cell, so the list is sorted back into face
    // order and stripped of repeats.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (int g : candidates) {
      if (removed[size_t(g)]) continue;
      const FullFace &b = faces[g];
      bool partner = false;
      // First test, for faces with equal properties: one pair of corners is enough if they
      // coincide, their normals point in opposite directions and both UV sets agree exactly.
      if (a.properties.IsEqual(b.properties)) {
        for (int i = 0; i < a.nVertex && !partner; ++i)
          for (int j = 0; j < b.nVertex && !partner; ++j) {
            const FullFaceVertex &va = a.vertices[i], &vb = b.vertices[j];
            partner = va.pos.Distance2(vb.pos) < Near2 && (-va.norm).Distance2(vb.norm) < Near2 && va.u == vb.u &&
                      va.v == vb.v && va.u2 == vb.u2 && va.v2 == vb.v2;
          }
      }
      if (!partner && a.nVertex == b.nVertex) {
        // Second test, on positions alone: the same outline wound the other way, tried from each
        // starting corner. With three corners and shift 0, a's corners 0, 1, 2 meet b's 0, 2, 1;
        // with shift 1 they meet 1, 0, 2.
        int m = a.nVertex;
        for (int shift = 0; shift < m && !partner; ++shift) {
          bool same = true;
          for (int i = 0; i < m && same; ++i)
            same = a.vertices[i].pos.Distance2(b.vertices[(shift + m - i) % m].pos) <= Near2;
          partner = same;
        }
      }
      if (partner) {
        // The face with the lower index stays and is flagged. The loop goes on after a match, so
        // one face can absorb several.
        removed[size_t(g)] = true;
        faces[f].properties.SetSpecial(faces[f].properties.Special() | TwoSidedFront);
      }
    }
  }
  AutoArray<FullFace> kept;
  for (int f = 0; f < n; ++f)
    if (!removed[size_t(f)]) kept.Add(faces[f]);
  AutoArray<RString> noSelections;
  // HasUV2() is evaluated here, before the rebuild empties the vertex table it describes. Vertices
  // used only by removed faces disappear, as the table is filled again from the kept faces.
  RebuildFromFaceList(kept, noSelections, HasUV2(), false);
  // The rebuild fills the vertex-to-point table only, so its inverse is made here. A point with
  // several vertices keeps the highest vertex index, and a point left without one gets -1.
  _pointToVertex.Clear();
  for (int v = 0; v < _vertexToPoint.Size(); ++v) {
    int p = _vertexToPoint[v];
    if (p < 0) continue;
    while (_pointToVertex.Size() <= p) _pointToVertex.Add(-1);
    _pointToVertex[p] = int16_t(v);
  }
}

// ---- shadow volumes ------------------------------------------------------------------------

void Shape::CheckShadowVolume(bool unshare, const char *modelName) {
  // Closes the volume by joining the two faces at each matched edge with a pair of thin triangles,
  // the fins. Faces are first gathered as triangles, then their edges are matched by opposite
  // direction, and last the face list is written again with the fins in place. Problems are logged
  // and the work goes on with what remains usable.
  for (int s = 0; s < _namedSel.Size(); ++s)
    if (_namedSel[s].NeedsSections())
      LogReportLine("Warning: %s: Selection %s needs a section. The shadow volume may not work well.", modelName,
                    _namedSel[s].GetName().Data());
  // A second UV set that covers the vertices is dropped with a warning.
  if (HasUV2() && _texCoord[1].Pairs().Size() == NVertex()) {
    LogReportLine("Warning: %s: Shadow volume LOD contains 2nd UV set.", modelName);
    _texCoord[1].Pairs().Clear();
  }
  // A fin has area only if the two faces at an edge can move apart, which takes separate vertices
  // on each side. If the splitting fails, the faces stay as they are, without fins.
  if (unshare && !SplitSharedVertices()) return;
  std::vector<int> offsets = OffsetsOfFaces(_face);
  int n = int(offsets.size());
  // Separate vertices of neighbouring faces have different indices, so edges are matched through
  // the points they came from. Without a point for each vertex the vertex indices themselves are
  // compared.
  bool byPoint = _vertexToPoint.Size() == NVertex();
  auto pointOf = [&](int v) { return byPoint ? int(_vertexToPoint[v]) : v; };
  // Edge e runs from v[e] to v[(e + 1) % 3], and closed[e] tells that it already has its fins.
  struct Triangle {
    int v[3];
    Vector3P normal;
    bool closed[3] = {false, false, false};
  };
  std::vector<int> triangleOf(static_cast<size_t>(n), -1);
  std::vector<Triangle> triangles;
  std::vector<int> faceOfTriangle;
  bool nonProxyReported = false;
  for (int f = 0; f < n; ++f) {
    uint32_t special = f < _faceProperties.Size() ? _faceProperties[f].Special() : 0;
    FaceView face = _face[offsets[size_t(f)]];
    // Flagged faces give no edges, so a neighbour that relied on one of them is reported as open
    // below. They still stay in the rebuilt face list.
    if (special & NoShadowVolume) {
      if ((special & NoShadowFace) && !(special & ProxyFace) && !nonProxyReported) {
        LogReportLine("Warning: %s: Some non proxy polygons doesn't have the 'Enable shadow' checked. The geometry "
                      "might not be closed therefore.",
                      modelName);
        nonProxyReported = true;
      }
      continue;
    }
    // Polygons with another corner count are passed over for closing but kept in the level.
    if (face.N() != 3) {
      LogReportLine("Error: %s: Shadow polygon doesn't have 3 vertices - it has not been considered.", modelName);
      continue;
    }
    Triangle t;
    for (int i = 0; i < 3; ++i) t.v[i] = face.GetVertex(i);
    const Vector3P &a = Pos(t.v[0]), &b = Pos(t.v[1]), &c = Pos(t.v[2]);
    // This is a warning only: the triangle still takes part in the matching.
    if (a == b || b == c || a == c)
      LogReportLine("Warning: %s: Degenerated triangle found on source triangles (%d,%d,%d)", modelName,
                    pointOf(t.v[0]), pointOf(t.v[1]), pointOf(t.v[2]));
    t.normal = FaceNormal(face, *this);
    triangleOf[size_t(f)] = int(triangles.size());
    triangles.push_back(t);
    faceOfTriangle.push_back(f);
  }
  // Edges by their (from, to) points, each list in triangle order.
  std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> edges;
  for (int t = 0; t < int(triangles.size()); ++t)
    for (int e = 0; e < 3; ++e)
      edges[{pointOf(triangles[size_t(t)].v[e]), pointOf(triangles[size_t(t)].v[(e + 1) % 3])}].push_back({t, e});
  std::vector<std::vector<Poly>> fins(static_cast<size_t>(n));
  for (int t = 0; t < int(triangles.size()); ++t) {
    for (int e = 0; e < 3; ++e) {
      Triangle &tri = triangles[size_t(t)];
      if (tri.closed[e]) continue;
      int vE = tri.v[e], vD = tri.v[(e + 1) % 3];
      int best = -1, bestEdge = -1;
      float bestDot = -3.4028235e38f;
      // Neighbours wound the same way run along their common edge in opposite directions, so the
      // partner of E to D is looked up as D to E.
      auto it = edges.find({pointOf(vD), pointOf(vE)});
      if (it != edges.end())
        for (auto [o, oe] : it->second) {
          float dot = triangles[size_t(o)].normal.DotProduct(tri.normal);
          // Where several faces meet at the edge, the one whose normal is closest to this face's
          // wins; on a tie the first in triangle order stays.
          if (dot > bestDot) best = o, bestEdge = oe, bestDot = dot;
        }
      if (best < 0) {
        if (byPoint)
          LogReportLine("Error: %s: Opposite edge to P(%d, %d) was not found - shadow geometry is not closed.",
                        modelName, pointOf(vE), pointOf(vD));
        else
          LogReportLine("Error: %s: Opposite edge to V(%d, %d) was not found - shadow geometry is not closed.",
                        modelName, vE, vD);
        continue;
      }
      Triangle &other = triangles[size_t(best)];
      // Take triangle {0,1,2} and partner {3,4,5}, with 3 at the place of 1 and 4 at the place of
      // 0. Edge 0 gives E = 0, D = 1, B = 3, C = 4, and the fins (0,4,1) and (3,1,4). Both have
      // zero area while the vertices coincide and together fill the gap once the faces are moved
      // apart.
      int vB = other.v[bestEdge], vC = other.v[(bestEdge + 1) % 3];
      // Marking both sides keeps the partner from adding the same fins again when its own turn
      // comes.
      tri.closed[e] = true;
      other.closed[bestEdge] = true;
      fins[size_t(faceOfTriangle[size_t(t)])].push_back(Poly{vE, vC, vD});
      fins[size_t(faceOfTriangle[size_t(best)])].push_back(Poly{vB, vD, vC});
    }
  }
  // Each face followed by its fins; selections keep their faces' fins.
  FaceData rebuilt;
  AutoArray<SectionProperties> properties;
  std::vector<int> newIndex(static_cast<size_t>(n));
  std::vector<int> finCount(static_cast<size_t>(n));
  // Fins do not take over the texture, material or flags of their face. The same record stands in
  // for a face that has no properties of its own.
  SectionProperties finProperties;
  finProperties.Clear();
  finProperties.SetMaterial(nullptr);
  for (int f = 0; f < n; ++f) {
    // A face moves up by the fins written before it: if face 0 has three fins, face 1 becomes face
    // 4. A closed tetrahedron has 6 edges with two fins each, so its 4 faces become 16.
    newIndex[size_t(f)] = rebuilt.NFaces();
    rebuilt.Add(_face[offsets[size_t(f)]]);
    properties.Add(f < _faceProperties.Size() ? _faceProperties[f] : finProperties);
    for (const Poly &fin : fins[size_t(f)]) {
      rebuilt.Add(fin);
      properties.Add(finProperties);
    }
    finCount[size_t(f)] = int(fins[size_t(f)].size());
  }
  _face = rebuilt;
  _faceProperties = properties;
  // The cached offsets describe the old face list, so they are dropped.
  _faceIndexToOffset.Free();
  for (int s = 0; s < _namedSel.Size(); ++s) {
    // Each old face is replaced by its new index and those of its fins, which follow it directly;
    // k = 0 is the face itself. The vertex lists need no change here because fins use existing
    // vertices.
    std::vector<int> list;
    for (int face : SelectedFaces(_namedSel[s]))
      if (face >= 0 && face < n)
        for (int k = 0; k <= finCount[size_t(face)]; ++k) list.push_back(newIndex[size_t(face)] + k);
    SetFaceList(_namedSel[s].Faces(), list);
  }
}

// ---- sections ------------------------------------------------------------------------------

void Shape::BuildSectionsFromFaces() {
  // A section is a range of face offsets, from beg up to but not including end, over faces with
  // equal properties. If such faces already lie together the ranges are simply recorded; otherwise
  // the faces are reordered and the selections renumbered to match.
  std::vector<int> offsets = OffsetsOfFaces(_face);
  int n = int(offsets.size());
  while (_faceProperties.Size() < n) _faceProperties.Add(SectionProperties());
  // Flag 0x20000 counts only in a level where some face has 0x100. Elsewhere it is cleared, so
  // that it neither splits sections nor forces the general path.
  bool any100 = false;
  for (int f = 0; f < n; ++f) any100 = any100 || (_faceProperties[f].Special() & 0x100);
  if (!any100)
    for (int f = 0; f < n; ++f) _faceProperties[f].SetSpecial(_faceProperties[f].Special() & ~0x20000u);
  // A selection that needs sections must be made of whole sections, so its borders cut sections as
  // a change of properties does.
  std::vector<int> following;
  for (int s = 0; s < _namedSel.Size(); ++s)
    if (_namedSel[s].NeedsSections()) following.push_back(s);

  _sections.Clear();
  _faceIndexToOffset.Free();
  InvalidateSections();
  // Fast path: consecutive runs, when no run repeats an earlier one.
  if (following.empty()) {
    bool fast = true;
    for (int f = 0; f < n && fast; ++f) {
      const SectionProperties &p = _faceProperties[f];
      // Faces with 0x20000 need the ordering of the general path.
      if (p.Special() & 0x20000) fast = false;
      else if (f > 0 && p.IsEqual(_faceProperties[f - 1])) continue;
      else
        for (int s = 0; s < _sections.Size() && fast; ++s) fast = !_sections[s].IsEqual(p);
      if (!fast) break;
      int end = f + 1;
      while (end < n && _faceProperties[end].IsEqual(p)) ++end;
      _sections.Add(ShapeSection(p, offsets[size_t(f)], end < n ? offsets[size_t(end)] : _face.End()));
    }
    // The faces have not moved, so the face lists of the selections still hold.
    if (fast) return;
    _sections.Clear();
  }
  // General path: pieces of consecutive faces with equal properties and
  // equal membership in the selections that follow sections.
  std::vector<std::vector<bool>> member(following.size(), std::vector<bool>(size_t(n), false));
  for (size_t k = 0; k < following.size(); ++k)
    for (int face : SelectedFaces(_namedSel[following[k]]))
      if (face >= 0 && face < n) member[k][size_t(face)] = true;
  // Faces with equal properties get one class number, found by comparing with the first face of
  // each class. From here on, equality of properties is a comparison of two integers.
  std::vector<int> classOf(static_cast<size_t>(n));
  std::vector<int> classFirst;
  for (int f = 0; f < n; ++f) {
    int c = -1;
    for (size_t k = 0; k < classFirst.size() && c < 0; ++k)
      if (_faceProperties[classFirst[k]].IsEqual(_faceProperties[f])) c = int(k);
    if (c < 0) c = int(classFirst.size()), classFirst.push_back(f);
    classOf[size_t(f)] = c;
  }
  auto membership = [&](int f) {
    std::vector<bool> m;
    for (auto &list : member) m.push_back(list[size_t(f)]);
    return m;
  };
  // A run of faces that moves as a unit. The faces inside it keep their order.
  struct Piece {
    int begin, end; // face indices
    int cls;
    std::vector<bool> member;
  };
  std::vector<Piece> pieces;
  for (int f = 0; f < n;) {
    int end = f + 1;
    std::vector<bool> m = membership(f);
    while (end < n && classOf[size_t(end)] == classOf[size_t(f)] && membership(end) == m) ++end;
    pieces.push_back(Piece{f, end, classOf[size_t(f)], m});
    f = end;
  }
  auto compare = [&](const Piece &l, const Piece &r) {
    // The order of CompareFaceRecords counts only between properties that really differ. Equal
    // ones are grouped by membership, so that pieces which can share a section come together, and
    // the original position decides the rest.
    FaceSortRecord a{&_faceProperties[l.begin], 0, l.begin}, b{&_faceProperties[r.begin], 0, r.begin};
    int c = CompareFaceRecords(a, b);
    if (c != 0 && !_faceProperties[l.begin].IsEqual(_faceProperties[r.begin])) return c < 0;
    if (l.member != r.member) return l.member < r.member;
    return l.begin < r.begin;
  };
  std::vector<Piece> ordered, last;
  // Pieces with 0x20000 go behind the others in their original order.
  for (const Piece &p : pieces) ((_faceProperties[p.begin].Special() & 0x20000) ? last : ordered).push_back(p);
  std::stable_sort(ordered.begin(), ordered.end(), compare);
  ordered.insert(ordered.end(), last.begin(), last.end());
  if (any100) {
    for (size_t i = 0; i < ordered.size();) {
      // Among those, neighbouring pieces without 0x100 are sorted, while a piece with 0x100 stays
      // where it is and nothing is moved across it. For X, Y, B, Z with only B carrying 0x100, X
      // and Y may swap but Z stays after B.
      auto drawLast = [&](size_t k) { return (_faceProperties[ordered[k].begin].Special() & 0x20100) == 0x20000; };
      if (!drawLast(i)) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < ordered.size() && drawLast(j)) ++j;
      std::stable_sort(ordered.begin() + long(i), ordered.begin() + long(j), compare);
      i = j;
    }
  }
  // Renumber the faces in piece order.
  FaceData faces;
  faces.Reserve(_face.Size());
  AutoArray<SectionProperties> properties;
  std::vector<int> newIndex(static_cast<size_t>(n));
  for (size_t i = 0; i < ordered.size(); ++i) {
    const Piece &p = ordered[i];
    int begin = faces.End();
    for (int f = p.begin; f < p.end; ++f) {
      newIndex[size_t(f)] = faces.NFaces();
      faces.Add(_face[offsets[size_t(f)]]);
      properties.Add(_faceProperties[f]);
    }
    // Neighbouring pieces of one class and membership extend the last section instead of opening a
    // new one. If A sorts before B, the faces A, B, A become A, A, B with two sections, and the
    // old indices 0, 1, 2 become 0, 2, 1.
    bool join = i > 0 && ordered[i - 1].cls == p.cls && ordered[i - 1].member == p.member;
    if (join) _sections[_sections.Size() - 1].end = faces.End();
    else _sections.Add(ShapeSection(_faceProperties[p.begin], begin, faces.End()));
  }
  _face = faces;
  _faceProperties = properties;
  // Reordering can turn an ascending face list into a mixed one, so each list is sorted again
  // after the renumbering.
  for (int s = 0; s < _namedSel.Size(); ++s) {
    std::vector<int> list;
    for (int face : SelectedFaces(_namedSel[s]))
      if (face >= 0 && face < n) list.push_back(newIndex[size_t(face)]);
    std::sort(list.begin(), list.end());
    SetFaceList(_namedSel[s].Faces(), list);
  }
}

namespace {

// The sections whose faces lie in the selection.
void ComputeSelectionSections(Shape &level, NamedSelection &sel) {
  // Testing the first face of a section is enough, because BuildSectionsFromFaces never mixes
  // members and non-members of a selection that needs sections. The result is a list of section
  // numbers, so it has to be computed after the last step that splits or reorders sections.
  std::vector<int> offsets = OffsetsOfFaces(level.Faces());
  std::vector<bool> in(offsets.size(), false);
  for (int face : SelectedFaces(sel))
    if (face >= 0 && face < int(offsets.size())) in[size_t(face)] = true;
  std::vector<int> sections;
  for (int s = 0; s < level.NSections(); ++s) {
    const ShapeSection &sec = level.GetSection(s);
    // Finds the first face at or after the section's start; an empty section has no face before
    // its end and is passed over.
    auto first = std::lower_bound(offsets.begin(), offsets.end(), sec.beg);
    if (first != offsets.end() && *first < sec.end && in[size_t(first - offsets.begin())]) sections.push_back(s);
  }
  sel.Sections().Init(sections.data(), int(sections.size()));
}

// The proxy transform from a triangle: the corner opposite the longest side
// is the position; the shorter side leaving it the direction, the longer
// one the up vector.
Matrix4P ProxyTransform(const Vector3P &p0, const Vector3P &p1, const Vector3P &p2) {
  const Vector3P p[3] = {p0, p1, p2};
  // side[i] is the squared length of the side opposite corner i; squares are enough for comparing.
  // For (0,0,0), (0,0,1), (0,2,0) the values are 5, 4, 1, so corner 0 is the position, (0,0,1) the
  // direction and (0,2,0) the up vector. When the two sides are equally long, the corner order
  // decides.
  float side[3] = {p[1].Distance2(p[2]), p[0].Distance2(p[2]), p[0].Distance2(p[1])};
  int origin = 0;
  for (int i = 1; i < 3; ++i)
    if (side[i] > side[origin]) origin = i;
  Vector3P a = p[(origin + 1) % 3] - p[origin], b = p[(origin + 2) % 3] - p[origin];
  Vector3P dir = a.SquareSize() <= b.SquareSize() ? a : b;
  Vector3P up = a.SquareSize() <= b.SquareSize() ? b : a;
  Matrix4P m = MIdentity;
  m.SetDirectionAndUp(dir, up);
  m.SetPosition(p[origin]);
  return m;
}

// The prefix is matched with its exact case, and a selection without a name is not a proxy.
bool IsProxyName(const RString &name) { return name.Data() && strncmp(name.Data(), "proxy:", 6) == 0; }

} // namespace

// ---- the level's post-processing ---------------------------------------------------------

bool LODShape::PostProcessLevel(Shape *shape, int index, float resolution, const ModelConfig *config,
                                const ShapeLoadParams &params, int specialFlags) {
  const char *resolutionText = LevelResolutionName(resolution);
  // An empty level is only logged, and the first level may be empty without a message.
  if (resolution < 900 && shape->NVertex() == 0 && index != 0)
    LogDebugLine("Error: Empty LOD (%s) detected in shape %s", resolutionText, GetName());
  // The merge comes first because it renumbers faces and vertices, and it acts only while the
  // level has no selections.
  shape->MergeTwoSidedFaces();
  if (config && config->GetModelClass()) shape->LoadSections(*config->GetModelClass(), config->GetModelsClass().GetPointer());

  // Proxies, first pass: mark their faces.
  for (int s = 0; s < shape->NNamedSel(); ++s) {
    // Marking comes before the shadow volume is closed and the sections are built, since both read
    // these flags. A proxy with several faces is reported but still has them marked; one without
    // exactly three vertices is left unmarked.
    NamedSelection &sel = shape->NamedSel(s);
    if (!IsProxyName(sel.GetName())) continue;
    if (sel.Vertices().Size() != 3) {
      LogReportLine("%s:%s: Bad proxy object definition %s", GetName(), resolutionText, sel.GetName().Data());
      continue;
    }
    if (sel.Faces().Size() != 1)
      LogReportLine("%s: Proxy object should be single face %s", GetName(), sel.GetName().Data());
    for (int i = 0; i < sel.Faces().Size(); ++i) {
      int face = sel.Faces()[i];
      if (face < 0 || face >= shape->FaceProperties().Size()) continue;
      SectionProperties &p = shape->EditFaceProperties()[face];
      p.SetSpecial((p.Special() | ProxyFace) & ~HiddenFace);
    }
  }
  bool shadowVolume = IsShadowVolumeResolution(resolution);
  AutoArray<SectionProperties> &faceProperties = shape->EditFaceProperties();
  if (shadowVolume) {
    // The volume is closed while the proxy and hidden flags are still there to keep faces out.
    // Only then are the properties stripped, for the fins as well, which leaves few differences to
    // split sections.
    shape->CheckShadowVolume(true, GetName());
    for (int f = 0; f < faceProperties.Size(); ++f) {
      faceProperties[f].SetTexture(nullptr);
      faceProperties[f].SetMaterial(nullptr);
      faceProperties[f].SetSpecial(faceProperties[f].Special() & 0x10000020);
    }
  }
  if (IsShadowBufferResolution(resolution)) {
    for (int f = 0; f < faceProperties.Size(); ++f) {
      SectionProperties &p = faceProperties[f];
      Texture *texture = p.GetTexture();
      // A texture matters to the shadow buffer only where it lets light through. Such a face keeps
      // it and gets 0x200; the others lose their texture, so that they can share sections.
      bool keep = texture && (texture->IsTransparent() || texture->IsAlpha());
      if (!keep) p.SetTexture(nullptr);
      p.SetMaterial(nullptr);
      p.SetSpecial(keep ? (p.Special() & 0x10000020) | 0x200 : p.Special() & 0x10000220);
    }
  }
  // Sections, and the materials the texture table assigns.
  shape->BuildSectionsFromFaces();
  for (int s = 0; s < shape->NSections(); ++s) {
    ShapeSection &sec = shape->GetSection(s);
    // A material set on the section itself has priority. If the table has none for the texture,
    // the section stays without one.
    if (sec.GetMaterial() || !sec.GetTexture()) continue;
    Ref<TexMaterial> material = GTexMaterialBank().FindForTexture(sec.GetTexture());
    if (material) sec.SetMaterial(material);
  }
  shape->CalculateMaterialSettings();
  bool ok = true;
  // A failed split does not stop the processing; it is only passed on in the return value.
  if (_skeleton) ok = shape->SplitSectionsByBones(_skeleton, shadowVolume, params.bonesPerSection);
  // This waits for the bone split, which may change the section list that these numbers refer to.
  for (int s = 0; s < shape->NNamedSel(); ++s) {
    NamedSelection &sel = shape->NamedSel(s);
    if (sel.NeedsSections() && sel.Faces().Size() > 0) ComputeSelectionSections(*shape, sel);
  }
  bool declarationChosen = false;
  if (shadowVolume) {
    Texture *none = nullptr;
    shape->SetMaterialAndTextureAll(GlobPreloadedMaterial(0), none);
    declarationChosen = false;
  }
  if (!declarationChosen) {
    shape->CalculateVertexDeclaration();
    // The chosen declaration tells which vertex data the level must supply: tangents are generated
    // when it asks for them, while a missing second UV set can only be reported.
    uint32_t components = VertexDeclarationComponents[shape->GetVertexDeclaration()];
    if (components & VertexComponentTangent) shape->GenerateTangentSpace(this, index);
    if ((components & VertexComponentTex1) && shape->TexCoord(1).Pairs().Size() != shape->NVertex())
      LogReportLine("Warning: %s:%s: 2nd UV set needed, but not defined", GetName(), resolutionText);
  }

  // Proxies, second pass: the proxy objects.
  bool anySelection = shape->NNamedSel() > 0;
  // The second pass needs the final sections and bone references, hence its place after those
  // steps.
  for (int s = 0; s < shape->NNamedSel(); ++s) {
    const NamedSelection &sel = shape->NamedSel(s);
    if (!IsProxyName(sel.GetName())) continue;
    if (sel.Vertices().Size() != 3) {
      LogReportLine("%s:%s: Bad proxy object definition %s", GetName(), resolutionText, sel.GetName().Data());
      continue;
    }
    // FaceOffset reads a table that the section building has dropped, so it is made before the
    // lookup.
    shape->BuildFaceOffsets();
    int sectionOfFace = -1;
    for (int i = 0; i < sel.Faces().Size(); ++i) {
      int offset = shape->FaceOffset(sel.Faces()[i]);
      for (int k = 0; k < shape->NSections(); ++k) {
        ShapeSection &sec = shape->GetSection(k);
        if (offset >= sec.beg && offset < sec.end) {
          // The section holding the proxy's face loses its texture. Its number is kept only for a
          // single-face proxy; otherwise the proxy's section remains -1.
          sec.SetTexture(nullptr);
          if (sel.Faces().Size() == 1) sectionOfFace = k;
        }
      }
    }
    // The text after "proxy:" is cut at its last dot: "proxy:lamp.002" gives the name "lamp" and
    // the id 2. Without a dot the id stays -1. The length limit is applied first, so a dot beyond
    // it is not seen.
    std::string name(sel.GetName().Data() + 6);
    if (name.size() > MaxProxyNameLength) name.resize(MaxProxyNameLength);
    Ref<ProxyObject> proxy = new ProxyObject;
    size_t dot = name.rfind('.');
    proxy->id = -1;
    if (dot != std::string::npos) {
      proxy->id = atoi(name.c_str() + dot + 1);
      name.resize(dot);
    }
    proxy->name = RString(name.c_str());
    proxy->transform = ProxyTransform(shape->Pos(sel.Vertices()[0]), shape->Pos(sel.Vertices()[1]),
                                      shape->Pos(sel.Vertices()[2]));
    proxy->invTransform = proxy->transform.InverseGeneral();
    proxy->bone = -1;
    // The proxy follows the bone of its first vertex. The vertex stores an index into the level's
    // sub-skeleton, which is translated to a bone of the whole skeleton; with no skeleton, no bone
    // or index 255 the result stays -1.
    if (_skeleton && shape->BoneRefs().Size() > sel.Vertices()[0]) {
      const VertexBoneRef &ref = shape->BoneRefs()[sel.Vertices()[0]];
      if (ref.count > 1) FailedAssertion(PostProcessSource, LineProxyWeights, "wg.Size()==1");
      if (ref.count >= 1 && ref.bones[0].index != 255 && ref.bones[0].index < shape->SubSkeleton().Size())
        proxy->bone = shape->SubSkeleton()[ref.bones[0].index];
    }
    proxy->section = sectionOfFace;
    proxy->index = s;
    shape->AddProxy(proxy);
  }
  if (!anySelection) {
    if (shape->NFaces() > 0 && shape->NSections() == 0)
      FailedAssertion(PostProcessSource, LineProxySelection, "NFaces()==0 || NSections()>0");
    // Sorting can change section numbers, which the selections and proxies hold, so it is done
    // only in a level without selections.
    shape->SortSections();
  }
  if (specialFlags & 2) {
    // With this flag the texel areas are fixed at 1 instead of being measured. The second set is
    // filled only if it has a UV pair for each vertex.
    int sets = shape->TexCoord(1).Pairs().Size() == shape->NVertex() && shape->NVertex() > 0 ? 2 : 1;
    for (int s = 0; s < shape->NSections(); ++s)
      for (int k = 0; k < sets; ++k) shape->GetSection(s).SetAreaOTex(k, 1);
  } else {
    shape->CalculateTexelAreas();
  }
  if (shape->HasLoadWarnings()) LogReportLine("Warnings in %s:%s", GetName(), resolutionText);
  shape->CalculateMinMax();
  return ok;
}

// ---- convex components -------------------------------------------------------------------

namespace {

// The level's shape when its vertices are in memory: components are made
// from the positions, which a level streamed in without them lacks.
Shape *LevelWithGeometry(const LODShape &model, int level) {
  Shape *shape = level >= 0 ? model.LevelShape(level) : nullptr;
  return shape && shape->IsGeometryLoaded() ? shape : nullptr;
}

// Turns the level's component selections into convex components. Without loaded vertices it
// returns early and the set is not marked valid; a loaded level with no components gives a valid,
// empty set.
void ExtractComponents(LODShape &model, ConvexComponents &set, int level) {
  Shape *shape = LevelWithGeometry(model, level);
  if (!shape) return;
  shape->CalculateMinMax();
  shape->BuildFaceOffsets();
  for (int s = 0; s < shape->NNamedSel(); ++s) {
    const NamedSelection &sel = shape->NamedSel(s);
    const char *name = sel.GetName().Data() ? sel.GetName().Data() : "";
    // The prefix is matched in any case, and the digits after it give the number: "Component07"
    // becomes 7.
    if (strnicmp(name, "component", 9) != 0) continue;
    int faces = sel.Faces().Size();
    // A closed solid has at least four faces. Selections with one to three are reported, and those
    // with none are passed over silently.
    if (faces > 3) {
      Ref<ConvexComponent> c = new ConvexComponent;
      c->_name = sel.GetName();
      c->_number = atoi(name + 9);
      c->_vertices = sel.Vertices().Indices();
      c->_faces.Realloc(faces);
      for (int i = 0; i < faces; ++i) c->_faces.Add(sel.Faces()[i]);
      c->Recompute(*shape);
      set.Add(c);
      if (model._isBinary && !model._keepComponentSelections) {
        model._removedSelections.Add(sel.GetName());
        // Removal moves the next selection into this place, so the index steps back to avoid
        // skipping it. The name was recorded before, while sel still referred to the selection.
        shape->RemoveNamedSel(s--);
      }
    } else if (faces > 0) {
      LogReportLine("Strange convex component %s in %s:%s", model.GetName(), name,
                    LevelResolutionName(model.Resolution(level)));
    }
  }
  model._removedSelections.Realloc(model._removedSelections.Size());
  set.SetValid(true);
}

} // namespace

// Makes the component sets of the special levels, then the centres. Levels that are the same share
// one set, which saves work and is also needed: the first extraction may remove the selections,
// and a second one over the same level would find none.
void LODShape::BuildComponents() {
  int geometry = _special[SLGeometry];
  int fire = _special[SLFireGeometry];
  int view = _special[SLViewGeometry];
  _geomComponents = new ConvexComponents;
  ExtractComponents(*this, *_geomComponents, geometry);
  // Only the geometry set is prepared here, and only with vertices in memory.
  if (Shape *g = LevelWithGeometry(*this, geometry)) _geomComponents->Prepare(*g);
  if (fire >= 0 && fire == geometry) {
    _fireComponents = _geomComponents;
  } else {
    _fireComponents = new ConvexComponents;
    ExtractComponents(*this, *_fireComponents, fire);
  }
  if (view >= 0 && view == geometry) {
    _viewComponents = _geomComponents;
  } else if (view >= 0 && view == fire) {
    _viewComponents = _fireComponents;
  } else {
    _viewComponents = new ConvexComponents;
    ExtractComponents(*this, *_viewComponents, view);
  }
  // This asks for the level only, not for loaded vertices, since the bounding box is all it uses.
  // Corners (0,0,0) and (2,4,4) give the centre (1,2,2) and, from the diagonal of 6, the radius 3.
  // Without a geometry level the values of the whole model stand in.
  if (Shape *g = geometry >= 0 ? LevelShape(geometry) : nullptr) {
    Vector3P box[2];
    g->GetBoundingBox(box, false);
    _geometryCenter = (box[0] + box[1]) * 0.5f;
    _geometrySphere = box[0].Distance(box[1]) * 0.5f;
    _aimingCenter = _geometryCenter;
  } else {
    _geometrySphere = _boundingSphere;
    _geometryCenter = _aimingCenter = _boundingCenter;
  }
  // The memory point replaces the aiming centre alone, so it has to be read after both branches
  // above have set their default.
  if (HasMemoryPoint("zamerny")) _aimingCenter = MemoryPoint("zamerny");
  struct {
    SpecialLevel kind;
    Ref<ConvexComponents> *set;
  } further[] = {{SLViewPilotGeometry, &_viewPilotComponents},
                 {SLViewGunnerGeometry, &_viewGunnerComponents},
                 {SLViewCargoGeometry, &_viewCargoComponents}};
  // These three sets are built separately and are not shared with the ones above.
  for (auto &f : further) {
    *f.set = new ConvexComponents;
    ExtractComponents(*this, **f.set, _special[f.kind]);
  }
}

// Lists the fire geometry components that have at least one vertex in common with the named
// selection, in ascending order. The output is cleared first, so a missing level, set or selection
// gives an empty list.
void LODShape::FindComponentsOfSelection(AutoArray<int> &out, const char *name) const {
  out.Clear();
  int level = _special[SLFireGeometry];
  Shape *shape = level >= 0 ? LevelShape(level) : nullptr;
  if (!shape || !_fireComponents) return;
  int s = shape->FindNamedSel(name);
  if (s < 0) return;
  const WeightedSelection &sel = shape->NamedSel(s).Vertices();
  for (int c = 0; c < _fireComponents->Size(); ++c) {
    const ConvexComponent *component = (*_fireComponents)[c];
    if (!component) continue;
    bool overlap = false;
    // Vertex indices can be compared directly because the component and the selection come from
    // the same level. The search stops at the first common vertex.
    for (int i = 0; i < component->_vertices.Size() && !overlap; ++i)
      for (int k = 0; k < sel.Size() && !overlap; ++k) overlap = component->_vertices[i] == sel[k];
    if (overlap) out.Add(c);
  }
}
