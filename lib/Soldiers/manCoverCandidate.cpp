// The man's test of a cover candidate found by his unit's cover search:
// the probes that confirm walls and edges, the walk along an obstacle to
// its right or left corner, the corner's class by its height, and the free
// area of the cover frame.
#include <algorithm>
#include <cmath>

#include "El/Math/math3dP.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Soldiers/man.hpp"

namespace {

// Probe heights over the ground of the two edge types.
constexpr float CandEdgeMiddleHeight = 1.2f;
constexpr float CandEdgeLowHeight = 0.6f;
// The corner probes run this high over the ground.
constexpr float CandCornerProbeHeight = 0.2f;
// The outward diagonal of a box corner; a corner whose diagonal points
// more than this towards the danger faces it and is not taken.
constexpr float CandDiagonal = 0.70710677f;
constexpr float CandFacingLimit = 0.5f;

// Directions in the hit object's own frame, by the corner index.
const Vector3P CandRightCornerAxes[4] = {Vector3P(0, 0, -1), Vector3P(-1, 0, 0), Vector3P(1, 0, 0),
                                         Vector3P(0, 0, 1)};
const Vector3P CandLeftCornerAxes[4] = {Vector3P(1, 0, 0), Vector3P(0, 0, -1), Vector3P(0, 0, 1),
                                        Vector3P(-1, 0, 0)};

bool CandIsCorner(int type) { return type >= CoverRightCornerHigh && type <= CoverLeftCornerLow; }

// The height over the ground a man takes cover at, by the corner type.
float CandCornerCoverHeight(int type) {
  switch (type) {
  case CoverRightCornerHigh:
  case CoverLeftCornerHigh: return 1.6f;
  case CoverRightCornerMiddle:
  case CoverLeftCornerMiddle: return 1.0f;
  default: return 0.3f;
  }
}

// The nearest hit of a probe: among the records of a geometry level that
// lie on the object itself (not on one of its proxies, whose component
// numbers belong to another model), the one entered first; null for none.
const CollisionInfo *CandNearestHit(const CollisionBuffer &hits) {
  const CollisionInfo *nearest = nullptr;
  for (int i = 0; i < hits.Size(); ++i) {
    const CollisionInfo &hit = hits[i];
    if (hit.geomLevel < 0 || hit.hierLevel > 0 || !hit.object) continue;
    if (!nearest || hit.under < nearest->under) nearest = &hit;
  }
  return nearest;
}

// A segment probe against the objects around, the man left out.
const CollisionInfo *CandProbe(Landscape &land, CollisionBuffer &hits, const Object *man, const Vector3P &from,
                               const Vector3P &direction, float length) {
  hits.Clear();
  land.ObjectCollision(hits, man, nullptr, from, from + direction * length, 0, IntersectGeom, IntersectNone);
  return CandNearestHit(hits);
}

// The convex component a hit names; null when the object's geometry level
// has no such component.
const ConvexComponent *CandHitComponent(const CollisionInfo &hit) {
  const LODShape *shape = hit.object ? hit.object->GetShape() : nullptr;
  const ConvexComponents *components = shape ? shape->GetConvexComponents(hit.geomLevel) : nullptr;
  if (!components || hit.component < 0 || hit.component >= components->Size()) return nullptr;
  return (*components)[hit.component].GetRef();
}

// The right-most and left-most top corner of a component's box that does
// not face the danger, as sideways offsets in the candidate's frame.
struct CandCorners {
  bool any = false;
  int right = -1, left = -1;
  float rightX = 0, leftX = 0;
  Vector3P local[4];
};

CandCorners CandTopCorners(const ConvexComponent &component, const Matrix4P &toFrame) {
  CandCorners corners;
  const Vector3P &lo = component._minMax[0], &hi = component._minMax[1];
  for (int k = 0; k < 4; ++k) {
    const bool maxX = (k & 2) != 0, maxZ = (k & 1) != 0;
    corners.local[k] = Vector3P(maxX ? hi.X() : lo.X(), hi.Y(), maxZ ? hi.Z() : lo.Z());
    const Vector3P diagonal(maxX ? CandDiagonal : -CandDiagonal, 0, maxZ ? CandDiagonal : -CandDiagonal);
    if (toFrame.Rotate(diagonal).Z() > CandFacingLimit) continue;
    const float x = toFrame.FastTransform(corners.local[k]).X();
    if (!corners.any || x > corners.rightX) corners.right = k, corners.rightX = x;
    if (!corners.any || x < corners.leftX) corners.left = k, corners.leftX = x;
    corners.any = true;
  }
  return corners;
}

} // namespace

bool Man::IsCoverSearchPending() const {
  AIBrain *brain = GetBrain();
  const AIUnit *unit = brain ? brain->GetUnit() : nullptr;
  return unit && unit->IsCoverSearchPending();
}

bool Man::GetCoverPose(CoverVars &cover, const OperCoverPoint &candidate, const Vector3P &danger) {
  Landscape *land = GLandscape;
  if (!land) return false;
  const Vector3P &p = candidate._pos;
  const float h = candidate._heading;
  const Vector3P d(std::sin(h), 0, std::cos(h));

  // 1. the horizontal direction towards the danger; a danger far above or
  // below, or at the candidate itself, gives none
  Vector3P v = (danger - p).Normalized();
  if (std::fabs(v.Y()) > 0.8f) return false;
  v[1] = 0;
  if (!(v.SquareSize() > 0)) return false;
  const Vector3P u = v.Normalized();

  // 2. the candidate's frame G, facing the danger from just behind p
  const float y0 = land->RoadSurfaceYPos(p);
  const Vector3P base(p.X() - 0.1f * d.X(), y0, p.Z() - 0.1f * d.Z());
  Matrix4P frame;
  frame.SetDirectionAndUp(u, VUp);
  frame.SetPosition(base);
  const Matrix4P toFrame = frame.InverseRotation();

  // 3. the type, the position and the aside axis of the cover
  cover._type = CoverNone;
  Vector3P aside(std::cos(h), 0, -std::sin(h));
  CollisionBuffer hits;
  const int guessed = candidate._type;
  if (guessed == CoverWall) {
    cover._type = CoverWall;
    cover._pos = p;
  } else if (guessed == CoverEdgeMiddle || guessed == CoverEdgeLow) {
    // The obstacle must block low and leave the view free above it.
    const float e = guessed == CoverEdgeMiddle ? CandEdgeMiddleHeight : CandEdgeLowHeight;
    const Vector3P low(base.X(), y0 + e - 0.15f, base.Z());
    const Vector3P high(base.X(), y0 + e + 0.25f, base.Z());
    if (CandProbe(*land, hits, this, low, u, 3) && !CandProbe(*land, hits, this, high, u, 5)) {
      cover._type = guessed;
      cover._pos = p;
    }
  } else if (guessed >= CoverNone && guessed <= CoverLeftCornerLow) {
    Vector3P rightBase = base, leftBase = base;
    float rightBest = 0, leftBest = 0;
    for (int step = 0;; ++step) {
      // Each accepted corner lies further out, but thin objects can make
      // the steps tiny: the walk has a limit of its own.
      if (step >= CoverCornerWalkSteps) {
        cover._type = CoverNone;
        break;
      }
      bool right = true;
      if (rightBest >= 2) {
        if (leftBest <= -1) {
          cover._type = CoverNone;
          break;
        }
        right = false;
      }
      Vector3P &pass = right ? rightBase : leftBase;
      const Vector3P from(pass.X(), y0 + CandCornerProbeHeight, pass.Z());
      const CollisionInfo *hit = CandProbe(*land, hits, this, from, u, step == 0 ? 2.0f : 5.0f);
      // Without a hit (or with one naming a component the object does not
      // have) the last accepted corner stands.
      const ConvexComponent *component = hit ? CandHitComponent(*hit) : nullptr;
      if (!component) break;
      const Matrix4P &objectFrame = hit->object->Transform();
      const CandCorners corners = CandTopCorners(*component, toFrame * objectFrame);
      int k;
      if (right) {
        if (!corners.any || corners.rightX >= 2) {
          rightBest = 4;
          continue;
        }
        if (!(corners.rightX > rightBest)) {
          cover._type = CoverNone;
          break;
        }
        rightBest = corners.rightX;
        k = corners.right;
        cover._type = CoverRightCornerHigh;
        aside = objectFrame.Rotate(CandRightCornerAxes[k]);
      } else {
        if (!corners.any || corners.leftX <= -1) {
          leftBest = -2;
          continue;
        }
        if (!(corners.leftX < leftBest)) {
          cover._type = CoverNone;
          break;
        }
        leftBest = corners.leftX;
        k = corners.left;
        cover._type = CoverLeftCornerHigh;
        aside = objectFrame.Rotate(CandLeftCornerAxes[k]);
      }
      cover._pos = objectFrame.FastTransform(corners.local[k]);
      // The corner's class by its height over the ground.
      const float z = cover._pos.Y() - y0;
      if (z > 1.8f) {
      } else if (z > 1.2f) {
        cover._type += 1;
      } else if (z > 0.4f) {
        cover._type += 2;
      } else {
        cover._type = CoverNone;
        break;
      }
      cover._pos[1] = y0 + CandCornerCoverHeight(cover._type);
      // The next probe starts beside this corner and a metre back.
      const Vector3P next = cover._pos + frame.DirectionAside() * (right ? 0.2f : -0.15f) - frame.Direction();
      pass = Vector3P(next.X(), pass.Y(), next.Z());
    }
  }

  // 4.
  if (cover._type == CoverNone) return false;

  // 5. the cover frame F
  Matrix4P coverFrame;
  coverFrame.SetUpAndAside(VUp, aside);
  coverFrame.SetPosition(Vector3P(cover._pos.X(), y0, cover._pos.Z()));

  // 6. the free box in F
  Vector3P box[2] = {Vector3P(-3, -0.5f, -3), Vector3P(3, 2, 0)};
  land->ShrinkFreeBox(box, this, coverFrame, false, CandIsCorner(cover._type) ? -0.1f : -0.5f);
  const float n = box[0].X(), o = box[1].X(), q = box[1].Z();
  float back = box[0].Z();
  if (n >= o || back >= q || n >= 0 || o < 0) return false;

  // 7. a box ending in front of the frame moves the cover back
  if (q < -0.1f) {
    const float r = -0.1f - q;
    const Vector3P shift = coverFrame.Direction() * -r;
    cover._pos += shift;
    coverFrame.SetPosition(coverFrame.Position() + shift);
    back += r;
  }

  // 8.
  cover._areaFreeLeft = -n;
  cover._areaFreeRight = o;
  cover._areaFreeBack = -back;

  // 9. room for the man within the borders of the type
  const float border = GetCoverOffsets(cover._type).border;
  const float side = std::max(border, 0.3f);
  if (!(n + side <= o - side && back + side <= -std::max(border, 0.5f))) return false;
  cover._coverPos = coverFrame;
  return true;
}
