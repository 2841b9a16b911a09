/*
 * Reads an airport's approach and taxi paths from a config class and derives the runway and
 * taxiway rectangles from them. Load fills the touchdown point, the direction and the taxi points
 * first and calls DeriveGeometry last, because that step projects the taxi points onto the runway
 * axis. GetQuads later widens the stored centre lines into corners, taking the axis afresh from
 * the direction. Both need a direction with a horizontal part, which Load ensures.
 */
#include "lib/World/airport.hpp"

#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/Landscape/landscape.hpp"

namespace {

// Taxi points further aside than this make a taxiway.
constexpr float TaxiwayAside = 5.0f;

float SurfaceHeight(float x, float z) { return GLandscape ? GLandscape->RoadSurfaceY(x, z) : 0.0f; }

// The pairs of a flat [x1, z1, x2, z2, ...] array as surface points.
void ReadPoints(const ParamEntry &cls, const char *name, AutoArray<Vector3P> &points) {
  points.Clear();
  const ParamEntryPtr entry = cls.FindEntry(name);
  if (!entry || !entry->IsArray()) return;
  const int pairs = entry->GetSize() / 2;
  for (int i = 0; i < pairs; ++i) {
    const float x = (*entry)[2 * i].GetFloat();
    const float z = (*entry)[2 * i + 1].GetFloat();
    points.Add(Vector3P(x, SurfaceHeight(x, z), z));
  }
}

} // namespace

void Airport::Load(const ParamEntry &cls) {
  side = 4;
  drawTaxiway = 1;
  ilsPosition = VZero;
  if (const ParamEntryPtr position = cls.FindEntry("ilsPosition"); position && position->GetSize() >= 2) {
    const float x = (*position)[0].GetFloat(), z = (*position)[1].GetFloat();
    ilsPosition = Vector3P(x, SurfaceHeight(x, z), z);
  }
  Vector3P direction = VZero;
  if (const ParamEntryPtr entry = cls.FindEntry("ilsDirection"); entry && entry->GetSize() >= 3)
    direction = Vector3P((*entry)[0].GetFloat(), (*entry)[1].GetFloat(), (*entry)[2].GetFloat());
  // The runway axis is the direction flattened: without a horizontal part
  // (or with a part that is not a number) every derived point would be
  // undefined.
  const float horizontal = direction.X() * direction.X() + direction.Z() * direction.Z();
  if (!(horizontal > 0.0f) || !std::isfinite(horizontal) || !std::isfinite(direction.Y())) {
    LogReportLine("%s: approach direction has no horizontal part, (0, 0, 1) taken",
                  cls.GetContext("ilsDirection").Data());
    ilsDirection = Vector3P(0, 0, 1);
  } else {
    ilsDirection = direction * (1.0f / direction.Size());
  }
  if (const ParamEntryPtr draw = cls.FindEntry("drawTaxiway")) drawTaxiway = draw->GetBool() ? 1 : 0;
  ReadPoints(cls, "ilsTaxiIn", taxiIn);
  ReadPoints(cls, "ilsTaxiOff", taxiOff);
  DeriveGeometry();
}

Vector3P Airport::Axis() const {
  Vector3P axis(-ilsDirection.X(), 0, -ilsDirection.Z());
  return axis * (1.0f / axis.Size());
}

Vector3P Airport::Perpendicular() const {
  const Vector3P axis = Axis();
  // A quarter turn in the ground plane: the axis (0, 0, 1) gives (-1, 0, 0). The length stays 1,
  // so offsets along it are in metres.
  return Vector3P(-axis.Z(), 0, axis.X());
}

void Airport::DeriveGeometry() {
  const Vector3P axis = Axis(), perp = Perpendicular();
  float lateral = 0, farthest = 0, nearest = 0;
  bool anyPoint = false, anyAside = false;
  auto visit = [&](const AutoArray<Vector3P> &points) {
    for (const Vector3P &point : points) {
      const Vector3P offset = point - ilsPosition;
      const float along = offset.DotProduct(axis);
      const float aside = offset.DotProduct(perp);
      // The sign is kept, so the taxiway falls on the side of the point that lies furthest aside.
      if (std::fabs(aside) > std::fabs(lateral)) lateral = aside;
      // The first point is taken even when it lies behind the touchdown point; comparing with the
      // initial 0 would lose it.
      if (!anyPoint || along > farthest) farthest = along;
      anyPoint = true;
      if (std::fabs(aside) > TaxiwayAside && (!anyAside || along < nearest)) {
        nearest = along;
        anyAside = true;
      }
    }
  };
  visit(taxiOff);
  visit(taxiIn);
  runwayStart = ilsPosition;
  runwayEnd = ilsPosition + axis * farthest;
  // A largest offset of 30 m gives a runway 24 m wide and a taxiway 6 m wide; from 50 m on the
  // caps of 40 and 10 hold.
  runwayWidth = std::fmin(0.8f * std::fabs(lateral), 40.0f);
  taxiwayWidth = std::fmin(0.2f * std::fabs(lateral), 10.0f);
  if (anyAside) {
    taxiwayStart = ilsPosition + axis * nearest + perp * lateral;
    taxiwayEnd = ilsPosition + axis * farthest + perp * lateral;
  } else {
    taxiwayStart = taxiwayEnd = VZero;
  }
}

void Airport::GetQuads(Vector3P (&runway)[4], Vector3P (&taxiway)[4]) const {
  const Vector3P axis = Axis(), perp = Perpendicular();
  const Vector3P halfRunway = perp * (runwayWidth * 0.5f);
  // The drawn runway reaches 20 m before the touchdown point and 50 m past the far end. Corners
  // come in pairs, start then end, and do not run around the outline.
  runway[0] = runwayStart - halfRunway - axis * 20.0f;
  runway[1] = runwayStart + halfRunway - axis * 20.0f;
  runway[2] = runwayEnd - halfRunway + axis * 50.0f;
  runway[3] = runwayEnd + halfRunway + axis * 50.0f;
  // DeriveGeometry leaves the exact zero point as its mark for no taxiway.
  const bool hasTaxiway = !(taxiwayStart.X() == 0 && taxiwayStart.Y() == 0 && taxiwayStart.Z() == 0);
  if (!hasTaxiway || !drawTaxiway) {
    for (Vector3P &corner : taxiway) corner = VZero;
    return;
  }
  const Vector3P halfTaxiway = perp * (taxiwayWidth * 0.5f);
  taxiway[0] = taxiwayStart - halfTaxiway;
  taxiway[1] = taxiwayStart + halfTaxiway;
  taxiway[2] = taxiwayEnd - halfTaxiway;
  taxiway[3] = taxiwayEnd + halfTaxiway;
}
