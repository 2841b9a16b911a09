/*
 * Builds a tangent and bitangent for a triangle corner from its positions and texture coordinates,
 * and a diagonal pair around a direction. CalculateCornerTangentFrame solves for the mapping's
 * directions, makes them orthogonal around the normal, tilts the normal by one step of the normal
 * map and makes them orthogonal again around the result. Normals must have unit length, since
 * Reject does not divide by it.
 */
#include "lib/Shape/tangentFrame.hpp"

#include <cmath>
#include <cstdint>

namespace {
constexpr float SmallestNormal = 1.1754944e-38f;

Vector3P Reject(const Vector3P &v, const Vector3P &n) { return v - n * n.DotProduct(v); }

// The orthogonal pair symmetric about the bisector of t and b in the plane
// of n, the first on the side of t; false when the bisector runs along n
// and checkLength is set.
bool OrthogonalPair(const Vector3P &n, const Vector3P &t, const Vector3P &b, bool checkLength, Vector3P &t1,
                    Vector3P &b1) {
  Vector3P h = Reject((t + b) * 0.5f, n);
  if (checkLength && h.SquareSize() < SmallestNormal) return false;
  Vector3P hn = h.Normalized();
  Vector3P d = n.CrossProduct(hn);
  // hn + d and hn - d lie 45 degrees either side of the bisector; the sign decides which is nearer
  // t, so a mirrored mapping keeps its handedness.
  if (d.DotProduct(t) > 0) {
    t1 = (hn + d).Normalized();
    b1 = (hn - d).Normalized();
  } else {
    t1 = (hn - d).Normalized();
    b1 = (hn + d).Normalized();
  }
  return true;
}

// The step between two values of a channel: 8 bits give 1/255, 5 bits 1/31.
float PrecisionStep(int bits) { return 1.0f / float((uint64_t(1) << (unsigned(bits) & 31u)) - 1u); }
} // namespace

bool CalculateCornerTangentFrame(const Vector3Compressed &normal, const Vector3P &p0, const Vector3P &p1,
                                 const Vector3P &p2, TexCoordPair t0, TexCoordPair t1, TexCoordPair t2,
                                 Vector3Compressed &tangent, Vector3Compressed &bitangent, int tangentBits,
                                 int bitangentBits) {
  float du1 = t1.u - t0.u, dv1 = t1.v - t0.v, du2 = t2.u - t0.u, dv2 = t2.v - t0.v;
  Vector3P e1 = p1 - p0, e2 = p2 - p0;
  float det = dv1 * du2 - du1 * dv2;
  Vector3P n = normal.Get();
  if (std::fabs(det) < 1e-8f) {
    // Without a usable mapping the x axis is projected into the normal's plane, or the y axis when
    // the normal runs along x.
    Vector3P t = Reject(Vector3P(1, 0, 0), n);
    if (t.SquareSize() >= SmallestNormal) t = t.Normalized();
    else t = Reject(Vector3P(0, 1, 0), n).Normalized();
    tangent.Set(t);
    bitangent.Set(n.CrossProduct(t));
    return false;
  }
  // Multiplying by det instead of dividing is enough, since only its sign survives the
  // normalization.
  Vector3P t = ((e2 * dv1 - e1 * dv2) * det).Normalized();
  Vector3P b = ((e1 * du2 - e2 * du1) * det).Normalized();
  Vector3P tFirst, bFirst;
  if (!OrthogonalPair(n, t, b, true, tFirst, bFirst)) return false;
  float o = PrecisionStep(tangentBits), p = PrecisionStep(bitangentBits);
  // The root keeps the tilted normal at unit length. With one bit per channel both steps are 1 and
  // the root of -1 is NaN, which the test below replaces.
  Vector3P tilted = n * std::sqrt(1 - o * o - p * p) + tFirst * o + bFirst * p;
  if (!std::isfinite(tilted.X()) || !std::isfinite(tilted.Y()) || !std::isfinite(tilted.Z()))
    tilted = Vector3P(0, 1, 0);
  Vector3P tSecond, bSecond;
  OrthogonalPair(tilted, tFirst, bFirst, false, tSecond, bSecond);
  tangent.Set(tSecond);
  bitangent.Set(bSecond);
  return true;
}

void DiagonalPairAroundNormal(const Vector3P &v, const Vector3P &n, Vector3P &a, Vector3P &b) {
  Vector3P p = Reject(v, n).Normalized();
  Vector3P w = p.CrossProduct(n);
  // p and w are perpendicular unit vectors, so their sum has length 1.414 and the factor brings it
  // back to 1.
  a = (p + w) * 0.70710677f;
  b = (p - w) * 0.70710677f;
}
