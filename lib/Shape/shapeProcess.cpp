// Level operations of the level builder: texture clamp flags, vertex
// duplication and splitting, merging levels, vertex order, face records,
// neighbour tables, phase insertion and the editable file's string readers.
#include "lib/Shape/shapeProcess.hpp"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/txtBank.hpp"

namespace {
// Goes to FailedCheck and FailedAssertion together with one of the Line constants below. These are
// labels for the report and do not follow the lines of this file.
constexpr const char *ProcessSource = "lib/Shape/Shape";
constexpr int LineStringEnd = 630;
constexpr int LineTextureFirst = 2594;
constexpr int LineTextureSecond = 2626;
constexpr int LinePhaseSize = 3130;
constexpr int LinePhaseCopy = 2712;
constexpr int LineFullFace = 2830;
// ComputeClampFlags sets ClampU or ClampV for each direction in which a texture stays inside 0..1,
// and ClampNone when neither applies.
constexpr uint32_t ClampU = 0x4000;
constexpr uint32_t ClampV = 0x8000;
constexpr uint32_t ClampNone = 0x2000;
constexpr float UVSlack = 1.0f / 128;
// Keeps bits 16 to 27 of a clip word. Two vertices whose clip words differ only in the low 16 or
// the top four bits count as equal when SortVertices compares them.
constexpr uint32_t ClipSortMask = 0x0FFF0000;
constexpr uint32_t NoNeighbours = 0x10000000;
constexpr int FixedTagBytes = 64;

// Compares pointers, not names, and returns the first match. Merge appends textures without
// looking for repeats, so a texture listed twice still resolves to one slot and its faces share
// one set of flags.
int TextureIndex(const RefArray<Texture> &textures, const Texture *texture) {
  for (int i = 0; i < textures.Size(); ++i)
    if (textures[i].GetRef() == texture) return i;
  return -1;
}

// A face copied into a Poly so that its indices can change.
Poly ToPoly(FaceView face) {
  Poly poly;
  poly.SetN(face.N());
  for (int i = 0; i < face.N(); ++i) poly.Set(i, face.GetVertex(i));
  return poly;
}

// order[i] names the old place of the element that ends up at i, so {2, 0, 1} turns a b c into c a
// b. Reading from a copy is needed because earlier writes would overwrite elements still to be
// moved.
template <class Array>
void Reorder(Array &array, const std::vector<int> &order) {
  Array copy(array);
  for (size_t i = 0; i < order.size(); ++i) array[int(i)] = copy[order[i]];
}
// The same for a condensed array, whose elements are written through Set. SortVertices expands the
// array before this and condenses it afterwards.
template <class Type>
void Reorder(CondensedArray<Type> &array, const std::vector<int> &order) {
  CondensedArray<Type> copy(array);
  for (size_t i = 0; i < order.size(); ++i) array.Set(int(i), copy[order[i]]);
}
} // namespace

// ---- clamp flags -----------------------------------------------------------------------

void Shape::ComputeClampFlags() {
  // One flag per texture, not per face: a single face that leaves 0..1 in u takes ClampU away from
  // every record this method fills in for that texture.
  std::vector<bool> uOut(size_t(_textures.Size()), false), vOut(size_t(_textures.Size()), false);
  int index = 0;
  // Faces are walked by offset while their records are numbered from 0, so index has to advance
  // together with o.
  for (int o = _face.Begin(); o < _face.End(); o = _face.Next(o), ++index) {
    if (index >= _faceProperties.Size()) break;
    const SectionProperties &record = _faceProperties[index];
    // A record that already has a clamp bit is left as it is, and its face does not influence the
    // other faces of the same texture.
    if (record.Special() & SectionFlags::ClampMask) continue;
    if (!record.GetTexture()) continue;
    int t = TextureIndex(_textures, record.GetTexture());
    if (t < 0) {
      FailedCheck(ProcessSource, LineTextureFirst, "Texture?");
      continue;
    }
    FaceView face = _face[o];
    if (face.N() == 0) continue;
    float minU = U(face.GetVertex(0)), maxU = minU, minV = V(face.GetVertex(0)), maxV = minV;
    for (int i = 1; i < face.N(); ++i) {
      float u = U(face.GetVertex(i)), v = V(face.GetVertex(i));
      minU = std::min(minU, u), maxU = std::max(maxU, u);
      minV = std::min(minV, v), maxV = std::max(maxV, v);
    }
    if (minU < -UVSlack || maxU > 1 + UVSlack) uOut[size_t(t)] = true;
    if (minV < -UVSlack || maxV > 1 + UVSlack) vOut[size_t(t)] = true;
  }
  // The flags can be given out only after every face has been measured, since even the last face
  // may mark a texture as leaving the range.
  for (int i = 0; i < _faceProperties.Size(); ++i) {
    SectionProperties &record = _faceProperties[i];
    if (record.Special() & SectionFlags::ClampMask) continue;
    if (!record.GetTexture()) {
      record.SetSpecial(record.Special() | ClampNone);
      continue;
    }
    int t = TextureIndex(_textures, record.GetTexture());
    if (t < 0) {
      FailedCheck(ProcessSource, LineTextureSecond, "Texture?");
      continue;
    }
    uint32_t flags = 0;
    if (!uOut[size_t(t)]) flags |= ClampU;
    if (!vOut[size_t(t)]) flags |= ClampV;
    // A texture that stays inside in u only gives 0x4000, inside in both gives 0xC000, and outside
    // in both gives ClampNone, 0x2000.
    record.SetSpecial(record.Special() | (flags ? flags : ClampNone));
  }
}

// ---- duplicating and splitting vertices ------------------------------------------------

int Shape::DuplicateVertex(int vertex) {
  // Appends a copy of the vertex and returns its index, or -1 when the level takes no more.
  // AddVertexAppend stores the basic data, the packed values are then overwritten with exact
  // copies, and CopyVertexAttributes extends the selections, the point table and the phases.
  VertexData data;
  data.pos = Pos(vertex);
  data.norm = Normal(vertex);
  data.clip = Clip(vertex);
  data.u = U(vertex);
  data.v = V(vertex);
  // The second set may hold fewer pairs than there are vertices, so it is read only when this
  // vertex has a pair in it.
  bool secondSet = HasUV2() && vertex < _texCoord[1].Pairs().Size();
  data.hasUV2 = secondSet;
  if (secondSet) {
    data.u2 = U(vertex, 1);
    data.v2 = V(vertex, 1);
  }
  // Taken before the append, so that the bone references can be compared with the count they had
  // to match until now.
  int oldCount = NVertex();
  // Past the limit the append writes the assertion line and adds nothing.
  int index = AddVertexAppend(data);
  if (index < 0) return -1;
  // The packed forms are copied as they are, so nothing is re-quantised.
  _norm.Set(index, _norm[vertex]);
  _texCoord[0].Pairs().Set(index, _texCoord[0].Pairs()[vertex]);
  if (secondSet) _texCoord[1].Pairs().Set(index, _texCoord[1].Pairs()[vertex]);
  // Adds an entry only if the array had one per vertex and has not grown yet; an empty array stays
  // empty. The temporary keeps Add from receiving a reference into the array it may be about to
  // move.
  if (_vertexBoneRef.Size() == oldCount) _vertexBoneRef.Add(VertexBoneRef(_vertexBoneRef[vertex]));
  CopyVertexAttributes(vertex, index);
  return index;
}

// Expects newVertex to be appended already, with the phases not yet extended. Selections, point
// table and phases are each brought up to cover it.
void Shape::CopyVertexAttributes(int oldVertex, int newVertex) {
  for (int s = 0; s < _namedSel.Size(); ++s) {
    WeightedSelection &sel = _namedSel[s].Vertices();
    int at = -1;
    for (int i = 0; i < sel.Size(); ++i)
      if (sel[i] == oldVertex) {
        at = i;
        break;
      }
    if (at < 0) continue;
    // The new list is built outside the selection because Set replaces the storage that Data
    // points into. The copy goes at the end with the weight of the original, so indices and
    // weights still pair by position.
    std::vector<short> indices(sel.Indices().Data(), sel.Indices().Data() + sel.Size());
    indices.push_back(short(newVertex));
    if (sel.HasWeights()) {
      std::vector<uint8_t> weights(sel.Weights().Data(), sel.Weights().Data() + sel.Size());
      weights.push_back(sel.Weight(at));
      sel.Set(indices.data(), weights.data(), int(indices.size()));
    } else {
      sel.Set(indices.data(), nullptr, int(indices.size()));
    }
  }
  // An empty table means the level keeps no points, and it stays empty. A short one is padded with
  // -1: with 8 entries and newVertex 10, entries 8 and 9 become -1 and entry 10 takes the point of
  // the old vertex.
  if (_vertexToPoint.Size() > 0) {
    int16_t point = oldVertex < _vertexToPoint.Size() ? _vertexToPoint[oldVertex] : int16_t(-1);
    while (_vertexToPoint.Size() < newVertex) _vertexToPoint.Add(-1);
    if (_vertexToPoint.Size() == newVertex) _vertexToPoint.Add(point);
    else _vertexToPoint[newVertex] = point;
  }
  for (int p = 0; p < _phases.Size(); ++p) {
    AutoArray<Vector3P> &positions = _phases[p].positions;
    // A phase must hold exactly one position for each vertex before the new one, otherwise the
    // added position would land at the wrong index. A phase that does not is reported and left
    // alone.
    if (positions.Size() != newVertex) {
      FailedAssertion(ProcessSource, LinePhaseCopy, "animationPhase.Size() == newVI");
      continue;
    }
    positions.Add(Vector3P(positions[oldVertex]));
  }
}

bool Shape::SplitSharedVertices() {
  // Gives each face corner a vertex of its own. The first corner to use a vertex keeps it and
  // later ones get a duplicate: with six vertices, faces 0 1 2 3 and 0 3 4 5 become 0 1 2 3 and 6
  // 7 4 5.
  std::vector<bool> used(size_t(NVertex()), false);
  FaceData faces;
  faces.Reserve(_face.Size());
  bool complete = true;
  for (int o = _face.Begin(); o < _face.End(); o = _face.Next(o)) {
    Poly poly = ToPoly(_face[o]);
    for (int i = 0; i < poly.N() && complete; ++i) {
      int v = poly.GetVertex(i);
      if (v >= int(used.size())) used.resize(size_t(v) + 1, false);
      if (!used[size_t(v)]) {
        used[size_t(v)] = true;
        continue;
      }
      int copy = DuplicateVertex(v);
      if (copy < 0) {
        // Once a duplicate is refused, the remaining corners keep their shared vertices. The loop
        // still copies every remaining face, so the level loses none and the caller learns of the
        // shortage from the false result.
        complete = false;
        break;
      }
      poly.Set(i, copy);
    }
    faces.Add(poly);
  }
  // Replaced only after the walk, which reads the old list by offset. The order of the faces and
  // the vertex count of each are unchanged.
  _face = faces;
  return complete;
}

// ---- merging levels --------------------------------------------------------------------

void Shape::Merge(const Shape &src, const Matrix4P &m) {
  UVCompression &uv = _texCoord[0];
  const UVCompression &srcUV = src._texCoord[0];
  // The range has to cover the coordinates of both levels before any vertex of src is added. An
  // empty level takes the range of src alone, because its own describes no vertices and could only
  // widen the result.
  if (NVertex() > 0) {
    uv.SetRange(std::min(uv.MinU(), srcUV.MinU()), std::min(uv.MinV(), srcUV.MinV()),
                std::max(uv.MaxU(), srcUV.MaxU()), std::max(uv.MaxV(), srcUV.MaxV()));
  } else {
    uv.SetRange(srcUV.MinU(), srcUV.MinV(), srcUV.MaxU(), srcUV.MaxV());
  }
  // Maps a vertex of src to its index here. AddVertex is given tolerances for joining vertices, so
  // its results cannot be assumed to run on from the old count, and a vertex it refuses stays
  // negative.
  std::vector<int> remap(size_t(src.NVertex()), -1);
  VertexMergeParams merge;
  merge.posTolerance = 0.0001f;
  merge.normTolerance = 0.01f;
  for (int i = 0; i < src.NVertex(); ++i) {
    VertexData data;
    data.pos = m.FastTransform(src.Pos(i));
    // A normal is a direction, so it takes the orientation only; the translation in m must not
    // move it.
    data.norm = m.Orientation() * src.Normal(i);
    data.clip = src.Clip(i);
    data.u = src.U(i);
    data.v = src.V(i);
    int index = AddVertex(data, merge);
    remap[size_t(i)] = index;
    // Point numbers of src mean nothing in this level, so the entry is marked as having no point.
    if (index >= 0 && index < _vertexToPoint.Size()) _vertexToPoint[index] = -1;
  }
  bool selections = _namedSel.Size() > 0 || src._namedSel.Size() > 0;
  // Section bounds are offsets into the face data. Faces are appended in the order of the
  // sections, so a section moves by the old end: 40..80 with an old end of 200 becomes 240..280.
  int oldEnd = _face.End();
  for (int s = 0; s < src.NSections(); ++s) {
    const ShapeSection &section = src.GetSection(s);
    int begin = _face.End();
    for (int o = section.beg; o < section.end; o = src._face.Next(o)) {
      Poly poly = ToPoly(src._face[o]);
      for (int i = 0; i < poly.N(); ++i) {
        int v = poly.GetVertex(i);
        // A corner whose vertex was refused falls back to vertex 0. The index stays valid, and the
        // face keeps its vertex count, on which the offsets of the faces after it depend.
        poly.Set(i, v < int(remap.size()) && remap[size_t(v)] >= 0 ? remap[size_t(v)] : 0);
      }
      _face.Add(poly);
    }
    if (selections) {
      ShapeSection moved(section);
      moved.beg = section.beg + oldEnd;
      moved.end = section.end + oldEnd;
      // With named selections on either side each section is added as a whole and never joined to
      // the one before it.
      AddSection(moved);
    } else if (_sections.Size() > 0 && _sections[_sections.Size() - 1].Properties().IsEqual(section.Properties()) &&
               _sections[_sections.Size() - 1].end == begin) {
      // Extends the last section instead of adding another. This needs equal properties and no
      // gap: the last section must end exactly where the new faces begin, or it would take in
      // faces that belong elsewhere.
      _sections[_sections.Size() - 1].end = _face.End();
      InvalidateSections();
    } else {
      _sections.Add(ShapeSection(section.Properties(), begin, _face.End()));
      InvalidateSections();
    }
  }
  CondenseVertexArrays();
  for (int i = 0; i < src._textures.Size(); ++i) _textures.Add(src._textures[i]);
  _special |= src._special;
}

// Counterpart of the Expand calls in SortVertices. Both callers run it once they have finished
// writing vertices.
void Shape::CondenseVertexArrays() {
  _clip.Condense();
  _norm.Condense();
  _texCoord[0].Pairs().Condense();
  _texCoord[1].Pairs().Condense();
}

// ---- vertex order ----------------------------------------------------------------------

void Shape::SortVertices() {
  // Orders the vertices by masked clip flags, then by point, and applies the same permutation to
  // everything that is stored per vertex or refers to a vertex. A new per-vertex array has to be
  // added here too, or its entries would belong to the wrong vertices after a sort.
  int n = NVertex();
  // Without an entry in the point table a vertex uses its own index as point.
  struct Key {
    int vertex;
    int point;
    uint32_t clip;
  };
  std::vector<Key> keys(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    keys[size_t(i)] = Key{i, i < _vertexToPoint.Size() ? _vertexToPoint[i] : i, Clip(i) & ClipSortMask};
  // Equal keys keep their order, so the result does not depend on the sort.
  std::stable_sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
    if (a.clip != b.clip) return a.clip < b.clip;
    return a.point < b.point;
  });
  // Two directions of one permutation. If the sorted keys name vertices 2, 0, 1, then order is {2,
  // 0, 1} and oldToNew is {1, 2, 0}. Arrays of values are moved with order; lists that hold vertex
  // numbers are translated with oldToNew.
  std::vector<int> order(static_cast<size_t>(n)), oldToNew(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    order[size_t(i)] = keys[size_t(i)].vertex;
    oldToNew[size_t(keys[size_t(i)].vertex)] = i;
  }
  std::vector<Vector3P> pos(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) pos[size_t(i)] = Pos(order[size_t(i)]);
  for (int i = 0; i < n; ++i) SetPos(i) = pos[size_t(i)];
  _clip.Expand();
  _norm.Expand();
  Reorder(_clip, order);
  Reorder(_norm, order);
  for (UVCompression &set : _texCoord) {
    // A set without one pair per vertex, such as an empty second set, cannot follow the
    // permutation and is passed over.
    if (set.Pairs().Size() != n) continue;
    set.Pairs().Expand();
    Reorder(set.Pairs(), order);
  }
  if (_vertexToPoint.Size() == n) Reorder(_vertexToPoint, order);
  // The other per-vertex arrays follow their vertices too.
  if (_tangents.Size() == n) Reorder(_tangents, order);
  if (_vertexBoneRef.Size() == n) Reorder(_vertexBoneRef, order);
  if (_vertexBytes.Size() == n) Reorder(_vertexBytes, order);
  if (_extraVectors.Size() == n) Reorder(_extraVectors, order);
  CondenseVertexArrays();
  for (int p = 0; p < _phases.Size(); ++p) {
    AutoArray<Vector3P> &positions = _phases[p].positions;
    if (positions.Size() != n) {
      FailedAssertion(ProcessSource, LinePhaseSize, "_vertexToPoint.Size() == animationPhase.Size()");
      continue;
    }
    Reorder(positions, order);
  }
  // This table is indexed by point, so its entries stay in place and only the vertex numbers in
  // them change. Values outside 0..n-1, such as -1, are kept.
  for (int i = 0; i < _pointToVertex.Size(); ++i) {
    int v = _pointToVertex[i];
    if (v >= 0 && v < n) _pointToVertex[i] = int16_t(oldToNew[size_t(v)]);
  }
  FaceData faces;
  faces.Reserve(_face.Size());
  for (int o = _face.Begin(); o < _face.End(); o = _face.Next(o)) {
    Poly poly = ToPoly(_face[o]);
    for (int i = 0; i < poly.N(); ++i)
      if (poly.GetVertex(i) < n) poly.Set(i, oldToNew[size_t(poly.GetVertex(i))]);
    faces.Add(poly);
  }
  _face = faces;
  for (int s = 0; s < _namedSel.Size(); ++s) {
    WeightedSelection &sel = _namedSel[s].Vertices();
    // Entries keep their places and only their numbers change, so each weight still belongs to the
    // same vertex. The weights are copied out first because Set replaces the storage they are in.
    std::vector<short> indices(size_t(sel.Size()));
    for (int i = 0; i < sel.Size(); ++i)
      indices[size_t(i)] = sel[i] >= 0 && sel[i] < n ? short(oldToNew[size_t(sel[i])]) : sel[i];
    std::vector<uint8_t> weights;
    if (sel.HasWeights()) weights.assign(sel.Weights().Data(), sel.Weights().Data() + sel.Size());
    sel.Set(indices.data(), sel.HasWeights() ? weights.data() : nullptr, int(indices.size()));
  }
}

// ---- face records and neighbours -------------------------------------------------------

void Shape::MakeFullFaces(AutoArray<FullFace> &out, bool withSecondSet) const {
  // Each record is filled completely apart from vertex slots past nVertex, so out may be reused
  // from an earlier call.
  out.Resize(NFaces());
  int index = 0;
  for (int o = _face.Begin(); o < _face.End(); o = _face.Next(o), ++index) {
    FullFace &full = out[index];
    full.properties = index < _faceProperties.Size() ? _faceProperties[index] : SectionProperties();
    if (index >= _faceProperties.Size()) full.properties.Clear();
    FaceView face = _face[o];
    full.nVertex = face.N();
    // The record has a fixed array of MaxFaceVertices entries. A longer face is reported and cut
    // to that many, which keeps the loop below inside the array.
    if (full.nVertex > MaxFaceVertices) {
      FailedAssertion(ProcessSource, LineFullFace, "fif._nVertex <= maxFaceVertices");
      full.nVertex = MaxFaceVertices;
    }
    for (int i = 0; i < full.nVertex; ++i) {
      int v = face.GetVertex(i);
      FullFaceVertex &fv = full.vertices[i];
      fv.pos = Pos(v);
      fv.norm = Normal(v);
      fv.u = U(v);
      fv.v = V(v);
      bool second = withSecondSet && v < _texCoord[1].Pairs().Size();
      fv.u2 = second ? U(v, 1) : 0;
      fv.v2 = second ? V(v, 1) : 0;
      fv.clip = Clip(v);
      // With no point table, or a vertex past its end, the vertex number stands in for the point.
      fv.point = _vertexToPoint.Size() > 0 && v < _vertexToPoint.Size() ? _vertexToPoint[v] : int16_t(v);
      fv.vertex = int16_t(v);
    }
  }
}

// Fills one record per entry of source. Positions of the level decide whether a corner is usable,
// while the stored values come from source, which may hold something else per vertex. When several
// faces use a vertex, the last usable one wins.
void Shape::BuildNeighbours(const AutoArray<Vector3P> &source, AutoArray<NeighbourRecord> &out, const LODShape *model,
                            float resolution) const {
  out.Resize(source.Size());
  for (int i = 0; i < out.Size(); ++i) out[i] = NeighbourRecord();
  if (!(_special & NoNeighbours)) {
    for (int s = 0; s < _sections.Size(); ++s) {
      for (int o = _sections[s].beg; o < _sections[s].end; o = _face.Next(o)) {
        FaceView face = _face[o];
        int n = face.N();
        for (int j = 0; j < n; ++j) {
          // The modulo wraps around the face: in a quad, corner 0 has corner 1 as next and corner
          // 3 as previous. Adding n before subtracting keeps the operand from going negative.
          int v = face.GetVertex(j), next = face.GetVertex((j + 1) % n), prev = face.GetVertex((j + n - 1) % n);
          if (v >= out.Size() || next >= source.Size() || prev >= source.Size()) continue;
          const Vector3P &pv = Pos(v), &pn = Pos(next), &pp = Pos(prev);
          // Coinciding positions give no direction between neighbours. The corner is skipped
          // without marking the vertex, so another face can still supply a usable pair.
          if (pv == pn || pv == pp || pn == pp) continue;
          out[v] = NeighbourRecord{int16_t(next), source[next], int16_t(prev), source[prev]};
        }
      }
    }
  }
  bool degenerate = false;
  for (int i = 0; i < out.Size(); ++i) {
    if (out[i].next >= 0 && out[i].prev >= 0) continue;
    // A vertex with no usable corner, or used by no face at all, gets index 0 on both sides, so
    // readers never meet -1. The warning comes once per call, however many vertices are affected.
    out[i].next = out[i].prev = 0;
    degenerate = true;
  }
  if (degenerate)
    LogReportLine("Warning: Degenerated faces found in model %s:%s ", model ? model->GetName() : "",
                  LevelResolutionName(resolution));
}

// ---- phases ----------------------------------------------------------------------------

void Shape::AddPhase(const AnimationPhase &phase) {
  // Keeps the phases sorted by time and puts an equal time after those already there: adding 0.5
  // to 0, 0.5, 1 inserts at index 2.
  int at = 0;
  while (at < _phases.Size() && _phases[at].time <= phase.time) ++at;
  _phases.Insert(at, phase);
}

// ---- faces -----------------------------------------------------------------------------

void ReverseFace(Poly &face) {
  // The swaps give the reversed cycle with another starting corner: a b c becomes b a c, and a b c
  // d becomes b a d c, which is d c b a started at b.
  int n = face.N();
  if (n == 3) {
    int a = face.GetVertex(0);
    face.Set(0, face.GetVertex(1));
    face.Set(1, a);
  } else if (n == 4) {
    int a = face.GetVertex(0), c = face.GetVertex(2);
    face.Set(0, face.GetVertex(1));
    face.Set(1, a);
    face.Set(2, face.GetVertex(3));
    face.Set(3, c);
  } else {
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
      int a = face.GetVertex(i);
      face.Set(i, face.GetVertex(j));
      face.Set(j, a);
    }
  }
}

// ---- strings of the editable file ------------------------------------------------------

bool ReadTagName(QIStream &in, RString &name, int32_t &length) {
  // The first byte selects the form. A 1 announces a zero-terminated name of free length; any
  // other value is already the first character of a fixed field of 64 bytes.
  int first = in.GetChar();
  if (first < 0) {
    name = RString();
    return false;
  }
  std::string text;
  if (first == 1) {
    for (;;) {
      int c = in.GetChar();
      if (c < 0) {
        name = RString();
        return false;
      }
      if (c == 0) break;
      // Characters past the limit are dropped but still consumed, because the length is read from
      // right after the terminator.
      if (int(text.size()) < MaxTagNameLength) text.push_back(char(c));
      else LogReportLine("Too long tag (selection) name %s", text.c_str());
    }
  } else {
    char field[FixedTagBytes];
    field[0] = char(first);
    if (in.Read(field + 1, FixedTagBytes - 1) != FixedTagBytes - 1) {
      name = RString();
      return false;
    }
    // A name that fills all 64 bytes has no terminator, so the search for its end must be bounded
    // by the field.
    text.assign(field, strnlen(field, FixedTagBytes));
  }
  unsigned char bytes[4];
  if (in.Read(bytes, 4) != 4 || in.Failed()) {
    name = RString();
    return false;
  }
  // Assembled byte by byte, lowest first, so the result does not depend on the byte order of the
  // machine: 10 01 00 00 in hex gives 272. The casts keep a high top byte from being shifted into
  // the sign of an int. On failure length is left untouched.
  length = int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
  name = RString(text.c_str());
  return true;
}

bool ReadString(QIStream &in, RString &out) {
  std::string text;
  bool reported = false;
  for (;;) {
    int c = in.GetChar();
    if (c < 0) {
      FailedCheck(ProcessSource, LineStringEnd, "File read error");
      out = RString(text.c_str());
      return false;
    }
    if (c == 0) break;
    // An overlong string is read through to its terminator, so the stream ends up at the next item
    // and the call still returns true. The overflow is logged once per string.
    if (int(text.size()) < MaxStringLength) {
      text.push_back(char(c));
    } else if (!reported) {
      LogReportLine("String overflow: %s", text.c_str());
      reported = true;
    }
  }
  out = RString(text.c_str());
  return true;
}
