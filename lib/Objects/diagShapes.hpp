#pragma once
// Shapes that debugging views put into the scene for one frame: markers
// (the scene's marker model at a tenth of its size) and coloured lines,
// listed as diagnostic objects. Colours are packed ARGB, each channel taken
// as a fraction of 255 (UnpackColor). Nothing is added without a scene.
#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"

namespace DiagShapes {
// Scale of the marker model at every marked point.
constexpr float MarkerScale = 0.1f;

// A marker at the position.
void AddMarker(const Vector3P &position, PackedColor color);
// A line between two points.
void AddLine(const Vector3P &from, const Vector3P &to, PackedColor color);
// The closed outline through the points.
void AddPolygon(const Vector3P *points, int count, PackedColor color);
// The box between the corners min and max placed by the transform: a
// marker at each of its 8 corners and its 12 edges.
void AddBox(const Matrix4P &transform, const Vector3P &min, const Vector3P &max, PackedColor color);
// The box of the centre and three half-axes (any orientation).
void AddOrientedBox(const Vector3P &center, const Vector3P &axisX, const Vector3P &axisY, const Vector3P &axisZ,
                    PackedColor color);
// An arrow from one point to another: its shaft and two head strokes.
void AddArrow(const Vector3P &from, const Vector3P &to, PackedColor color);
} // namespace DiagShapes
