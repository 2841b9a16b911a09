#pragma once
// An airport of the world: its instrument landing approach (touchdown
// point and approach direction), the taxi-in and taxi-off paths, the side
// that holds it, and the runway and taxiway geometry derived from them,
// which the AI pilots follow and the map draws.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"

struct Airport {
  // Touchdown point on the surface, and the approach direction (unit).
  Vector3P ilsPosition = VZero;
  Vector3P ilsDirection{0, 0, 1};
  AutoArray<Vector3P> taxiIn;
  AutoArray<Vector3P> taxiOff;
  Vector3P runwayStart = VZero;
  Vector3P runwayEnd = VZero;
  // Zero when no taxi point lies more than 5 m aside of the runway.
  Vector3P taxiwayStart = VZero;
  Vector3P taxiwayEnd = VZero;
  float runwayWidth = 0;
  float taxiwayWidth = 0;
  int32_t drawTaxiway = 1;
  // 4: held by no side.
  int32_t side = 4;

  // Reads "ilsPosition" [x, z], "ilsDirection" [x, y, z], "drawTaxiway"
  // and the flat [x1, z1, x2, z2, ...] arrays "ilsTaxiIn" and "ilsTaxiOff"
  // (an odd last number is ignored); heights come from the surface under
  // each point. The side becomes 4. A direction with no horizontal part is
  // reported and taken as (0, 0, 1).
  void Load(const ParamEntry &cls);

  // The approach turned back and flattened: along the runway from the
  // touchdown point; and its horizontal perpendicular.
  Vector3P Axis() const;
  Vector3P Perpendicular() const;
  // Runway and taxiway corners as the map draws them; the taxiway's are
  // zero without a taxiway or with "drawTaxiway" off.
  void GetQuads(Vector3P (&runway)[4], Vector3P (&taxiway)[4]) const;

private:
  void DeriveGeometry();
};
