#pragma once
// A land segment: the drawable terrain of a square block of land squares.
#include "El/Math/math3dP.hpp"

class Shape;

class LandSegment {
public:
  // Converts the section materials of one level of a segment mesh, whose
  // vertices are stored relative to origin, into their model-space variants.
  // Terrain materials (vertex shader "Terrain") of the default type are
  // replaced; any other material is reported and kept.
  static void ConvertMaterials(Shape &level, const Vector3P &origin);
};
