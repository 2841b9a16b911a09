#pragma once
// The draw record of one clutter item, inline so that the draw jobs make a
// record per instance without a call; the sway and bend offsets of items
// that move stay out of line.
#include <algorithm>
#include <cstdint>

#include "lib/Shape/shape.hpp"
#include "lib/Clutter/clutterCache.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Scene/sceneInterface.hpp"

// The sideways offset (ox, oz) of the top of an item that moves: the sway
// in the wind the sources make, then the bend of what pushed it, each when
// the item's scale is above the type's start.
void ClutterMotionOffset(const ClutterInstance &item, const ClutterInfo &type, const ClutterWindSources &windSources,
                         int32_t now, float &ox, float &oz);

// ClutterInstance::MakeDrawInstance at the application time now (ms).
inline void MakeClutterDrawRecord(const ClutterInstance &item, ClutterDrawInstance &out, float fade,
                                  const ClutterInfo &type, const ClutterWindSources &windSources, float sunFactor,
                                  int32_t now) {
  const float s = item.scale;
  const Matrix3P &orientation = item.orientation;
  // The columns are kept in registers and written once.
  Vector3P aside, up, direction;
  if (s < type._swayScaleStart && s < type._bendScaleStart) {
    // Still: the stored orientation already follows the slope.
    aside = orientation.DirectionAside(), up = orientation.DirectionUp(), direction = orientation.Direction();
  } else {
    float ox = 0, oz = 0;
    ClutterMotionOffset(item, type, windSources, now, ox, oz);
    const Vector3P &a = orientation.DirectionAside(), &d = orientation.Direction();
    const float dX = item.slopeX, dZ = item.slopeZ;
    const float q = WindFastInvSqrt(ox * ox + oz * oz + 1);
    aside = Vector3P(a.X(), dX * a.X() + dZ * a.Z(), a.Z());
    up = Vector3P(s * (ox * q), s * (q * (1 + ox * dX + oz * dZ)), s * (oz * q));
    direction = Vector3P(d.X(), dX * d.X() + dZ * d.Z(), d.Z());
  }
  const Vector3P offset = type._shape ? type._shape->BoundingCenter() : VZero;
  // The orientation times the offset, column by column.
  const Vector3P where = item.position + (aside * offset.X() + up * offset.Y() + direction * offset.Z());
  out.transform = Matrix4P(Matrix3P(aside, up, direction), where);
  out.shadowIntensity = (GScene ? GScene->GetLandShadow(where) : 1.0f) * sunFactor;
  const Color &tint = item.tint;
  out.color = Color(tint.r, tint.g, tint.b, 1 - std::max(fade, 0.0f));
  out.object = type._object;
  out.stateObject = type._object;
}
