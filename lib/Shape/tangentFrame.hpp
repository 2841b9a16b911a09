#pragma once
// The tangent frame of one corner of a textured triangle (the directions of
// growing u and v, made orthogonal in the plane of the normal and tilted by
// the precision of the normal map), and a pair of directions at +-45 degrees
// around a direction within the plane of a normal.
#include "El/Math/math3dP.hpp"
#include "lib/Shape/vertex.hpp"

struct TexCoordPair {
  float u = 0, v = 0;
};

// True when the frame came from the mapping; false for a degenerate mapping
// (a fallback frame is written) or when the mapped directions run along the
// normal (nothing is written). tangentBits and bitangentBits are the
// precisions of the normal map's channels.
bool CalculateCornerTangentFrame(const Vector3Compressed &normal, const Vector3P &p0, const Vector3P &p1,
                                 const Vector3P &p2, TexCoordPair t0, TexCoordPair t1, TexCoordPair t2,
                                 Vector3Compressed &tangent, Vector3Compressed &bitangent, int tangentBits,
                                 int bitangentBits);

// a and b: the direction v projected into the plane of the unit normal n,
// turned by +45 and -45 degrees; both zero when v runs along n.
void DiagonalPairAroundNormal(const Vector3P &v, const Vector3P &n, Vector3P &a, Vector3P &b);
