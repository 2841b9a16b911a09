// Laying a level on the terrain: its faces are cut along the cells of a
// terrain grid level and their diagonals, and its vertices moved onto the
// surface.
#include "lib/Shape/surfaceSplit.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "El/Common/perfLog.hpp"
#include "lib/Shape/shape.hpp"

namespace {
// Flags under this mask survive on a cut vertex only when both ends of the edge carry them, while
// the bits of the next constant are set regardless of the ends.
constexpr uint32_t InterpolatedClipMask = 0x0FFFFF00;
constexpr uint32_t InterpolatedClipBits = 0x3F;
constexpr float RectangleMargin = 0.1f;
// One over the square root of two, which gives the diagonal plane's normal unit length.
constexpr float Diagonal = 0.70710677f;

// Rounds to the nearest integer, ties to even, through the float mantissa
// (exact for |x| below 2^22).
int RoundToCell(float x) {
  // The added number is 1.5 * 2^23, where neighbouring floats lie 1 apart, so the addition itself
  // rounds. The low 23 bits then hold x + 0x400000: 2.6 gives 0x400003 and so 3.
  float shifted = x + 12582912.0f;
  uint32_t bits;
  std::memcpy(&bits, &shifted, sizeof bits);
  return int(bits & 0x7FFFFF) - 0x400000;
}

// Appends a polygon as one face, or as a fan of faces when it has more
// vertices than a face holds.
void AppendPiece(FaceData &out, const std::vector<int> &piece) {
  if (piece.size() < 3) return;
  size_t start = 1;
  while (start + 1 < piece.size()) {
    Poly poly;
    poly.Set(0, piece[0]);
    int n = 1;
    size_t i = start;
    for (; i < piece.size() && n < MaxFaceVertices; ++i) poly.Set(n++, piece[i]);
    poly.SetN(n);
    out.Add(poly);
    // The next face starts again at the last vertex used, so that both share an edge. With a limit
    // of 4, six vertices give 0 1 2 3 and 0 3 4 5.
    start = i - 1;
    if (i >= piece.size()) break;
  }
}
} // namespace

// Walks the edges in order and hands each crossing vertex to both parts, so they keep the winding
// and share the cut edge. face must not point into front or back, which are cleared before it is
// read; callers therefore copy a part out before cutting it again.
void SplitFaceByPlane(const int *face, int n, const Matrix4P &transform, Shape &level, std::vector<int> &front,
                      std::vector<int> &back, const Plane &plane, bool noMerge) {
  front.clear();
  back.clear();
  if (n < 3) return;
  int prev = face[n - 1];
  float dPrev = plane.Distance(transform.FastTransform(level.Pos(prev)));
  for (int i = 0; i < n; ++i) {
    int cur = face[i];
    float dCur = plane.Distance(transform.FastTransform(level.Pos(cur)));
    if ((dCur >= 0) != (dPrev >= 0)) {
      // The signs differ here, so the divisor is not zero. Distances 1 at cur and -3 at prev give
      // t = 0.25, a quarter of the way from cur to prev.
      float t = std::clamp(dCur / (dCur - dPrev), 0.0f, 1.0f);
      int made = level.AddInterpolatedVertex(cur, prev, t, noMerge);
      if (made >= 0) {
        front.push_back(made);
        back.push_back(made);
      }
    }
    (dCur >= 0 ? front : back).push_back(cur);
    prev = cur;
    dPrev = dCur;
  }
  if (front.size() < 3) front.clear();
  if (back.size() < 3) back.clear();
}

int Shape::AddInterpolatedVertex(int a, int b, float t, bool noMerge) {
  // Taken before AddVertex, which may append: an optional channel counts as present only if it had
  // one entry per vertex until now.
  int oldCount = NVertex();
  bool tangents = _tangents.Size() == oldCount && oldCount > 0;
  bool bytes = _vertexBytes.Size() == oldCount && oldCount > 0;
  VertexData data;
  data.pos = Pos(a) * (1 - t) + Pos(b) * t;
  Vector3P n = Normal(a) * (1 - t) + Normal(b) * t;
  // Blending two different unit normals gives a vector shorter than 1, so the length has to be
  // restored.
  n.Normalize();
  data.norm = n;
  data.u = U(a) * (1 - t) + U(b) * t;
  data.v = V(a) * (1 - t) + V(b) * t;
  data.clip = (Clip(a) & Clip(b) & InterpolatedClipMask) | InterpolatedClipBits;
  VertexMergeParams merge;
  merge.posTolerance = noMerge ? -1 : VertexMergeParams::WeldPositionTolerance;
  merge.normTolerance = noMerge ? -1 : VertexMergeParams::WeldNormalTolerance;
  int index = AddVertex(data, merge);
  if (index < 0) return -1;
  if (tangents) {
    TangentPair pair{Vector3Compressed(_tangents[a].u.Get() * (1 - t) + _tangents[b].u.Get() * t),
                     Vector3Compressed(_tangents[a].v.Get() * (1 - t) + _tangents[b].v.Get() * t)};
    // An appended vertex has the index just past the old entries and gets a new pair. When
    // AddVertex returns an existing vertex, that vertex's pair is overwritten with the blended
    // one.
    if (index == _tangents.Size()) _tangents.Add(pair);
    else if (index < _tangents.Size()) _tangents[index] = pair;
  }
  if (bytes) {
    // Rounded rather than truncated: 10 and 21 at t = 0.25 give 12.75, stored as 13.
    float value = std::nearbyint(float(_vertexBytes[a]) * (1 - t) + float(_vertexBytes[b]) * t);
    uint8_t byte = uint8_t(std::clamp(value, 0.0f, 255.0f));
    // Appended vertices get their byte too, so the channel keeps one entry
    // per vertex.
    if (index == _vertexBytes.Size()) _vertexBytes.Add(byte);
    else if (index < _vertexBytes.Size()) _vertexBytes[index] = byte;
  }
  return index;
}

// Clips each face to the optional rectangle, given in land squares as x0, z0, x1, z1, then cuts it
// into rows, cells and the two triangles of each cell. The cuts append vertices to this level
// while its old faces are still being walked, so new faces and sections gather in local lists that
// replace the members only after the loop.
void Shape::SurfaceSplit(const TerrainSurface &land, const Matrix4P &transform, float offset, float heightScale,
                         const int32_t *rectangle, bool noMerge, int gridLevel) {
  static PerfCounter counter("shSuS", "other", &GTimingCounters());
  ProfileScope scope(&counter, counter.IsEnabled());
  // The limit of 16 keeps the shift by 16 - gridLevel below from going negative.
  gridLevel = std::clamp(gridLevel, 0, 16);
  const float g = land.GridStep();
  const float c = g * float(1 << gridLevel);
  // The inverse of the cell size c: a grid step of 10 at level 3 gives c = 80 and ic = 8192 /
  // 65536 / 10 = 0.0125.
  const float ic = (float(1 << (16 - gridLevel)) / 65536.0f) * (1.0f / g);
  // Selections and point tables are not kept up to date through the cuts, so they are dropped
  // first.
  _namedSel.Clear();
  _pointToVertex.Clear();
  _vertexToPoint.Clear();
  Matrix4P inverse;
  inverse.SetInverseGeneral(transform);

  FaceData out;
  out.Reserve((3 * NFaces() + 16) * 10);
  AutoArray<ShapeSection> sections;
  std::vector<int> work, front, back, rest, row, cell;

  for (int s = 0; s < _sections.Size(); ++s) {
    const ShapeSection source = _sections[s];
    ShapeSection section(source.Properties(), out.End(), out.End());
    section.boneStart = source.boneStart;
    section.boneCount = source.boneCount;
    section.bone = source.bone;
    for (int o = source.beg; o < source.end; o = _face.Next(o)) {
      FaceView face = _face[o];
      work.assign(size_t(face.N()), 0);
      for (int i = 0; i < face.N(); ++i) work[size_t(i)] = face.GetVertex(i);
      if (work.size() < 3) continue;
      float xMin = 0, xMax = 0, zMin = 0, zMax = 0;
      for (size_t i = 0; i < work.size(); ++i) {
        Vector3P p = transform.FastTransform(Pos(work[i]));
        if (i == 0) {
          xMin = xMax = p.X();
          zMin = zMax = p.Z();
        }
        xMin = std::min(xMin, p.X()), xMax = std::max(xMax, p.X());
        zMin = std::min(zMin, p.Z()), zMax = std::max(zMax, p.Z());
      }
      // Subtracting a half before rounding to nearest finds the cell: 2.3 becomes 1.8 and gives
      // cell 2. A whole number is a tie and goes to the even side, so 3.0 gives 2 and 4.0 gives 4.
      // The range comes from the unclipped face and so also covers what clipping leaves.
      int cx0 = RoundToCell(xMin * ic - 0.5f), cx1 = RoundToCell(xMax * ic - 0.5f);
      int cz0 = RoundToCell(zMin * ic - 0.5f), cz1 = RoundToCell(zMax * ic - 0.5f);
      if (rectangle) {
        float x0 = float(rectangle[0]) * g - RectangleMargin, x1 = float(rectangle[2]) * g + RectangleMargin;
        float z0 = float(rectangle[1]) * g - RectangleMargin, z1 = float(rectangle[3]) * g + RectangleMargin;
        if (xMin >= x1 || xMax <= x0 || zMin >= z1 || zMax <= z0) continue;
        // Cuts by one side of the rectangle and goes on with the front part; the four plane
        // normals point inwards. A side that the face's extent does not cross needs no cut.
        auto keep = [&](bool needed, const Plane &plane) {
          if (!needed || work.empty()) return;
          SplitFaceByPlane(work.data(), int(work.size()), transform, *this, front, back, plane, noMerge);
          work = front;
        };
        keep(xMin < x0, Plane(Vector3P(1, 0, 0), Vector3P(x0, 0, 0)));
        keep(xMax > x1, Plane(Vector3P(-1, 0, 0), Vector3P(x1, 0, 0)));
        keep(zMin < z0, Plane(Vector3P(0, 0, 1), Vector3P(0, 0, z0)));
        keep(zMax > z1, Plane(Vector3P(0, 0, -1), Vector3P(0, 0, z1)));
        if (work.size() < 3) continue;
      }
      rest = work;
      for (int r = cz0; r <= cz1 && rest.size() >= 3; ++r) {
        if (r < cz1) {
          Plane rowEnd(Vector3P(0, 0, -1), Vector3P(0, 0, float(r + 1) * c));
          SplitFaceByPlane(rest.data(), int(rest.size()), transform, *this, row, back, rowEnd, noMerge);
          // What lies beyond this row's far edge is carried to the next row. The last row takes
          // the remainder uncut, so no piece is lost to rounding at the border; the columns below
          // work the same way.
          rest = back;
        } else {
          row = rest;
          rest.clear();
        }
        for (int k = cx0; k <= cx1 && row.size() >= 3; ++k) {
          if (k < cx1) {
            Plane columnEnd(Vector3P(-1, 0, 0), Vector3P(float(k + 1) * c, 0, 0));
            SplitFaceByPlane(row.data(), int(row.size()), transform, *this, cell, back, columnEnd, noMerge);
            row = back;
          } else {
            cell = row;
            row.clear();
          }
          if (cell.size() < 3) continue;
          // Runs through ((k+1)c, rc) and (kc, (r+1)c), the diagonal on which the terrain
          // interpolates its height. Each piece then lies over one terrain triangle, and moving
          // its corners is enough to lay it flat on the surface.
          Plane diagonal(Vector3P(-Diagonal, 0, -Diagonal), Vector3P(float(k + 1) * c, 0, float(r) * c));
          std::vector<int> first, second;
          SplitFaceByPlane(cell.data(), int(cell.size()), transform, *this, first, second, diagonal, noMerge);
          AppendPiece(out, first);
          AppendPiece(out, second);
        }
      }
    }
    section.end = out.End();
    // A section whose faces were all clipped away is dropped.
    if (section.beg < section.end) sections.Add(section);
  }

  if (sections.Size() > 0 && NVertex() > 0) {
    // Vertices move only after the last cut, because the height formula uses the model-space y,
    // and a cut through vertices already moved would blend the new heights.
    for (int v = 0; v < NVertex(); ++v) {
      float y = Pos(v).Y();
      Vector3P world = transform.FastTransform(Pos(v));
      // World x and z stay as they are and only the height is replaced: terrain 50, offset 0.5 and
      // y = 2 with a scale of 1 give 52.5. A scale of 0 flattens the level onto the offset
      // surface.
      float h = land.SurfaceYAtLevel(world.X(), world.Z(), gridLevel) + offset + heightScale * y;
      SetPos(v) = inverse.FastTransform(Vector3P(world.X(), h, world.Z()));
    }
  }
  _face = out;
  _sections = sections;
  // The face-offset table describes the old faces.
  _faceIndexToOffset = nullptr;
  // Clears bits 8 to 11 of the clip flags.
  AndClipFlags(0xFFFFF0FF);
  if (NVertex() > 0) _clip.Condense();
}
