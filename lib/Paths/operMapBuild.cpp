// Building a full operative field: water from the terrain and the sea, then
// every obstacle of the square and its eight neighbours twice: a wide band
// around it (first pass) and its core (second pass), in each layer where
// the obstacle stands low enough to be in the way.
#include <algorithm>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "lib/Paths/operMap.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Shape/shape.hpp"

// The bottom of a component in the world: its four bottom corners (first
// to fourth: -x -z, -x +z, +x +z, +x -z of the model box, so that the sides
// face -aside, +direction, +aside and -direction in turn), the terrain
// under each and the height of the bottom's centre.
struct OperComponentFoot {
  // World space, in model box order. Entry c of terrain belongs to corners[c], so both arrays must
  // be filled and read with the same index.
  Vector3P corners[4];
  float terrain[4];
  // Height of the bottom's centre, one value for the whole component. Every reach test compares it
  // with the terrain, so a tilted component is judged by its middle and not by its lowest corner.
  float bottom;
};

namespace {

// Each corner goes through the object's transform on its own, so rotation, tilt and scale are all
// in the result. The terrain is then sampled at the moved x and z.
OperComponentFoot OperFootOf(const Landscape &landscape, const Object &object, const Vector3P &boxMin,
                         const Vector3P &boxMax) {
  OperComponentFoot foot;
  const Matrix4P &frame = object.Transform();
  const float xs[4] = {boxMin.X(), boxMin.X(), boxMax.X(), boxMax.X()};
  const float zs[4] = {boxMin.Z(), boxMax.Z(), boxMax.Z(), boxMin.Z()};
  for (int c = 0; c < 4; ++c) {
    foot.corners[c] = frame.FastTransform(Vector3P(xs[c], boxMin.Y(), zs[c]));
    foot.terrain[c] = landscape.SurfaceY(foot.corners[c].X(), foot.corners[c].Z());
  }
  const Vector3P centre((boxMin.X() + boxMax.X()) * 0.5f, boxMin.Y(), (boxMin.Z() + boxMax.Z()) * 0.5f);
  foot.bottom = frame.FastTransform(centre).Y();
  return foot;
}

bool IsTreeOrTent(const Object &object) {
  const uint8_t type = object.GetDestructType();
  return type == Object::DestructTree || type == Object::DestructTent;
}

ConvexComponents *OperGeometryComponents(const LODShape &shape) {
  return shape.GetConvexComponents(shape.FindGeometryLevel());
}

} // namespace

// Returns the number of cell writes made by the two passes, not the number of blocked cells: a
// cell raised from a band to a core counts twice, the two layers count separately, and water is
// not counted.
int OperFieldFull::Build(uint32_t buildFlags) {
  PROFILE_SCOPE(pthMF, "aiPath");
  // Cleared before the landscape check, so the early return also leaves the field marked as not
  // prepared.
  _prepared = false;
  _written = 0;
  // Reservations survive a rebuild; every other bit, including the house marks and both layers, is
  // wiped. The water step below ORs its value in, which gives a valid kind only because the old
  // kinds are gone by then.
  for (uint16_t &cell : _cells) cell &= OperReservedBit;
  Landscape *landscape = GLandscape;
  if (!landscape) return 0;
  const float cellSize = OperCellSize(*landscape);

  if (buildFlags & OperBuildWater) {
    const float below = landscape->GetSeaLevel() - OperBuild::WaterDepth;
    for (int j = 0; j < OperFieldCells; ++j) {
      // Heights are sampled at cell centres in world units: the first row of square _z has its
      // centre half a cell past _z * OperFieldCells cells.
      const float wz = (float(_z * OperFieldCells + j) + 0.5f) * cellSize;
      for (int i = 0; i < OperFieldCells; ++i) {
        const float wx = (float(_x * OperFieldCells + i) + 0.5f) * cellSize;
        if (landscape->SurfaceY(wx, wz) < below) _cells[OperCellIndex(i, j)] |= OperWaterCell;
      }
    }
  }

  // The pass loop is the outermost, so the bands of all nine squares are down before the first
  // core is drawn. Rasterize keeps the earlier kind on equal priority, so swapping the loops could
  // change which kind wins a tie.
  for (int pass = 0; pass < 2; ++pass) {
    // Neighbours are scanned because an object listed there can reach over the border. TakesPart
    // drops those that do not, and Rasterize clamps the rest to this square.
    for (int sx = _x - 1; sx <= _x + 1; ++sx) {
      for (int sz = _z - 1; sz <= _z + 1; ++sz) {
        if (!OperSquareInsideMap(*landscape, sx, sz)) continue;
        PROFILE_SCOPE(pthML, "aiPath");
        // The square's objects are held for this scan only.
        const ObjectListUsed list = landscape->UseObjects(sx, sz);
        for (int i = 0; i < list.Size(); ++i) {
          const Object *object = list[i];
          if (!object || !TakesPart(*landscape, *object, buildFlags)) continue;
          if (pass == 0) FirstPass(*landscape, *object);
          else SecondPass(*landscape, *object);
        }
      }
    }
  }
  return _written;
}

// The two build flags filter independently: an object that is both static and of vehicle type
// needs both of them set.
bool OperFieldFull::TakesPart(const Landscape &landscape, const Object &object, uint32_t buildFlags) const {
  const LODShape *shape = object.GetShape();
  if (!shape || !object.IsPathObstacle()) return false;
  if ((object.GetFlags() & Object::FlagStatic) && !(buildFlags & OperBuildStaticObjects)) return false;
  if (object.GetObjectType() == Object::TypeVehicle && !(buildFlags & OperBuildVehicles)) return false;
  // Its bounding circle must reach the square; a position that is not a
  // number reaches nothing.
  const float grid = landscape.GetLandGrid();
  const float radius = shape->_boundingSphere * object.Scale();
  const Vector3P &position = object.Position();
  const float x0 = float(_x) * grid, z0 = float(_z) * grid;
  // This compares the square around the circle, so it can let through a near miss at a corner.
  // With a 50 m square starting at 0, an object at (-3, -3) with radius 4 passes although the
  // corner is 4.24 m away; the clamping in Rasterize then leaves it without cells.
  return position.X() + radius >= x0 && position.X() - radius <= x0 + grid && position.Z() + radius >= z0 &&
         position.Z() - radius <= z0 + grid;
}

void OperFieldFull::RasterizeReaching(const Object &object, const Vector3P &boxMin, const Vector3P &boxMax,
                                      const float (&terrain)[4], float bottom, int kind, float margin,
                                      int layer, float clearance) {
  // The test bottom <= terrain + clearance, rearranged so that one limit serves both the corners
  // and the single cells. A bottom at 12 with a clearance of 2 gives 10: terrain at 10 or higher
  // is obstructed, while lower ground can be passed under.
  const float height = bottom - clearance;
  int reaching = 0;
  for (float t : terrain) reaching += t >= height;
  if (reaching == 0) return;
  // Where only some corners reach, only cells on high enough terrain.
  Rasterize(object, boxMin, boxMax, kind, margin, margin, layer, reaching < 4, height);
}

void OperFieldFull::FirstPass(const Landscape &landscape, const Object &object) {
  PROFILE_SCOPE(pthMO, "aiPath");
  // Light is tested first here, so a light tree gets the light band. SecondPass decides the other
  // way round and lets the tree or tent kind replace the light one.
  const int kind = object.IsLight()       ? OperKindLight
                   : IsTreeOrTent(object) ? OperKindDestructible
                                            : OperKindObstacle;
  const ConvexComponents *components = OperGeometryComponents(*object.GetShape());
  if (!components) return;
  // Taking the larger value keeps the soldier band at least one cell wide whatever the grid, so it
  // cannot fall between cell centres.
  const float soldierMargin = std::max(OperCellSize(landscape), OperBuild::SoldierBandMinimum);
  for (int c = 0; c < components->Size(); ++c) {
    PROFILE_SCOPE(pthMC, "aiPath");
    const ConvexComponent &component = *(*components)[c];
    const Vector3P &boxMin = component._minMax[0], &boxMax = component._minMax[1];
    const OperComponentFoot foot = OperFootOf(landscape, object, boxMin, boxMax);
    RasterizeReaching(object, boxMin, boxMax, foot.terrain, foot.bottom, kind, soldierMargin, OperLayerSoldier,
                      OperBuild::SoldierClearance);
    RasterizeReaching(object, boxMin, boxMax, foot.terrain, foot.bottom, kind, OperBuild::VehicleBand, OperLayerVehicle,
                      OperBuild::VehicleClearance);
  }
}

void OperFieldFull::SecondPass(const Landscape &landscape, const Object &object) {
  const LODShape &shape = *object.GetShape();
  if (object.GetObjectType() == Object::Network) {
    const Shape *geometry = shape.GeometryLevel();
    // A network object that does have geometry leaves this branch and is handled by its components
    // like any other object.
    if (!geometry || (geometry->NVertex() == 0 && geometry->NFaces() == 0)) {
      // No geometry to go by: the whole bounding box, both layers.
      Rasterize(object, shape.MinBox(), shape.MaxBox(), OperKindRoadArea, 0, 0, OperLayerSoldier, false, 0);
      Rasterize(object, shape.MinBox(), shape.MaxBox(), OperKindRoadArea, 0, 0, OperLayerVehicle, false, 0);
      return;
    }
  }
  // The kind is chosen once for the object; in the loop a component with a very high top replaces
  // it with the plain obstacle core.
  int kind = object.IsLight() ? OperKindLightCore : OperKindObstacleCore;
  if (IsTreeOrTent(object))
    kind = object.GetMass() < 200.0f ? OperKindDestructibleLight : OperKindDestructibleHeavy;
  // This penalty belongs to the whole object and is the same for its components, while the
  // thinness penalty is worked out for each one.
  const float sizePenalty = OperSizePenalty(object.GetGeometryRadiusXZ());
  const ConvexComponents *components = OperGeometryComponents(shape);
  if (!components) return;
  const Vector3P &up = object.Transform().DirectionUp();
  // Compares squares to avoid a root: the horizontal part of the up axis may be at most five times
  // the vertical part, since 0.04 is 1/25. An up axis of (0.6, 0.8, 0) gives 0.0144 against 0.64
  // and passes; one pointing down fails on the first test.
  const bool upright = up.Y() > 0 && (up.X() * up.X() + up.Z() * up.Z()) * 0.04f <= up.Y() * up.Y();
  for (int c = 0; c < components->Size(); ++c) {
    PROFILE_SCOPE(pthMC, "aiPath");
    const ConvexComponent &component = *(*components)[c];
    const Vector3P &boxMin = component._minMax[0], &boxMax = component._minMax[1];
    const OperComponentFoot foot = OperFootOf(landscape, object, boxMin, boxMax);
    const bool unbounded = boxMax.Y() > OperBuild::UnboundedTop;
    const int componentKind = unbounded ? int(OperKindObstacleCore) : kind;
    const float vehicleMargin = unbounded ? OperBuild::SoldierCore : OperBuild::VehicleCore;
    // The soldier core is written before the cover checks, because the continue below ends the
    // work on this component and would otherwise lose it.
    RasterizeReaching(object, boxMin, boxMax, foot.terrain, foot.bottom, componentKind, OperBuild::SoldierCore, OperLayerSoldier,
                      OperBuild::SoldierClearance);

    // A component a soldier can take cover at; one too thin and small for
    // cover does not hold vehicles up either.
    const float ground = foot.bottom - OperBuild::CoverGroundTolerance;
    const bool tall = boxMax.Y() - boxMin.Y() > OperBuild::MinCoverHeight;
    const bool givesCover =
        (upright && tall && foot.terrain[0] >= ground) || foot.terrain[1] >= ground || foot.terrain[2] >= ground;
    if (givesCover) {
      const float thinness =
          OperThinnessPenalty(std::max(boxMax.X() - boxMin.X(), boxMax.Z() - boxMin.Z()));
      if (thinness + sizePenalty >= OperBuild::NoCoverPenalty) continue;
      AddComponentCovers(object, foot, boxMax.Y() - boxMin.Y(), OperCoverPenalty(thinness, sizePenalty));
    }
    RasterizeReaching(object, boxMin, boxMax, foot.terrain, foot.bottom, componentKind, vehicleMargin, OperLayerVehicle,
                      OperBuild::VehicleClearance);
  }
}

void OperFieldFull::AddComponentCovers(const Object &object, const OperComponentFoot &foot, float height,
                                       int penalty) {
  const Landscape *landscape = GLandscape;
  if (!landscape) return;
  const Matrix4P &frame = object.Transform();
  const Vector3P &aside = frame.DirectionAside(), &direction = frame.Direction();
  // The top corners: the bottom corners raised to the box top.
  const Vector3P up = frame.DirectionUp() * height;
  Vector3P top[4];
  for (int c = 0; c < 4; ++c) top[c] = foot.corners[c] + up;
  // Zero points along +z and a quarter turn along +x. OperHeadingDirection in the cover code
  // reverses this with sine and cosine, so both must keep the same convention.
  const float yaw = std::atan2(direction.X(), direction.Z());
  constexpr float HalfPi = 1.5707964f, Pi = 3.1415927f;
  // In each of these four calls the corner pair, the normal and the heading describe the same
  // side. At yaw 0 the first side faces -x, which is both -aside and a heading of minus a quarter
  // turn.
  AddEdgeCovers(top[0], top[1], foot.terrain[0], foot.terrain[1], -aside, yaw - HalfPi, penalty);
  AddEdgeCovers(top[1], top[2], foot.terrain[1], foot.terrain[2], direction, yaw, penalty);
  AddEdgeCovers(top[2], top[3], foot.terrain[2], foot.terrain[3], aside, yaw + HalfPi, penalty);
  AddEdgeCovers(top[3], top[0], foot.terrain[3], foot.terrain[0], -direction, yaw + Pi, penalty);

  // Each corner along its own outward diagonal: (-x, -z), (-x, +z),
  // (+x, +z), (+x, -z) of the model box.
  const float reach = OperCellSize(*landscape) * 0.70710677f;
  const Vector3P offsets[4] = {-(direction + aside), direction - aside, direction + aside, aside - direction};
  const float headings[4] = {yaw - 2.3561945f, yaw - 0.7853982f, yaw + 0.7853982f, yaw + 2.3561945f};
  struct Level {
    float height;
    int type;
  };
  // Ordered from high to low because the loop stops at the first level that fits under the top.
  // When none fits, the type stays CoverNone and AddCornerCover drops the corner.
  static constexpr Level Levels[] = {
      {1.6f, CoverLeftCornerHigh}, {1.0f, CoverLeftCornerMiddle}, {0.3f, CoverLeftCornerLow}};
  for (int c = 0; c < 4; ++c) {
    int type = CoverNone;
    Vector3P corner = top[c];
    for (const Level &level : Levels) {
      if (foot.terrain[c] + level.height < top[c].Y() - OperBuild::CoverGroundTolerance) {
        type = level.type;
        corner = Vector3P(top[c].X(), foot.terrain[c] + level.height, top[c].Z());
        break;
      }
    }
    AddCornerCover(type, corner, foot.terrain[c], offsets[c] * reach, headings[c], penalty);
  }
}

// The bottom rectangle, widened in model space and then transformed, is a parallelogram on the
// ground. It is convex, so each row of cells meets it in a single span, which is filled from left
// to right.
int OperFieldFull::Rasterize(const Object &object, const Vector3P &boxMin, const Vector3P &boxMax, int kind,
                             float marginX, float marginZ, int layer, bool heightTest, float height) {
  PROFILE_SCOPE(pthMR, "aiPath");
  const Landscape *landscape = GLandscape;
  if (!landscape) return 0;
  // The corners in cells of this square: global cell units less the
  // square's first cell.
  const float cellsPerMetre = OperFieldCells * landscape->GetInvLandGrid();
  const float originX = float(_x) * OperFieldCells, originZ = float(_z) * OperFieldCells;
  const float x0 = boxMin.X() - marginX, x1 = boxMax.X() + marginX;
  const float z0 = boxMin.Z() - marginZ, z1 = boxMax.Z() + marginZ;
  const float xs[4] = {x0, x0, x1, x1};
  const float zs[4] = {z0, z1, z1, z0};
  float px[4], pz[4];
  const Matrix4P &frame = object.Transform();
  for (int c = 0; c < 4; ++c) {
    const Vector3P world = frame.FastTransform(Vector3P(xs[c], boxMin.Y(), zs[c]));
    px[c] = world.X() * cellsPerMetre - originX;
    pz[c] = world.Z() * cellsPerMetre - originZ;
    if (std::isnan(px[c]) || std::isnan(pz[c])) return 0;
  }
  const float zLow = std::min({pz[0], pz[1], pz[2], pz[3]}), zHigh = std::max({pz[0], pz[1], pz[2], pz[3]});
  // Rows whose centre the quadrilateral covers, clamped to the square in
  // float before they become numbers.
  constexpr float LastCell = float(OperFieldCells - 1);
  // A shape from 2.3 to 4.6 gives ceil(1.8) = 2 and floor(4.1) = 4, so rows 2 to 4 with centres
  // 2.5 to 4.5 are taken. A shape wholly outside gives first > last and returns.
  const float rowFirst = std::max(std::ceil(zLow - 0.5f), 0.0f);
  const float rowLast = std::min(std::floor(zHigh - 0.5f), LastCell);
  if (!(rowFirst <= rowLast)) return 0;

  const int shift = layer == OperLayerSoldier ? OperSoldierShift : 0;
  // Masks the kind bits of one layer, so the write below keeps the other layer and the remaining
  // bits. The kind must fit in OperKindMask, or it would spill into neighbouring bits.
  const uint16_t layerMask = uint16_t(OperKindMask << shift);
  const int priority = OperCellKindPriority(kind);
  const float cellSize = OperCellSize(*landscape);
  int written = 0;
  for (int j = int(rowFirst); j <= int(rowLast); ++j) {
    const float zc = float(j) + 0.5f;
    // The leftmost and rightmost crossing of the row centre with the edges;
    // an edge along the row gives both its ends.
    float left = HUGE_VALF, right = -HUGE_VALF;
    for (int e = 0; e < 4; ++e) {
      const int f = (e + 1) & 3;
      // Both ends are inclusive, so a corner lying exactly on the row centre is found by both of
      // its edges. That does no harm, as only the smallest and largest crossing are kept.
      if (!(zc >= std::min(pz[e], pz[f]) && zc <= std::max(pz[e], pz[f]))) continue;
      float a = px[e], b = px[f];
      if (pz[e] != pz[f]) {
        const float t = (zc - pz[e]) / (pz[f] - pz[e]);
        a = b = px[e] + t * (px[f] - px[e]);
      }
      for (float crossing : {a, b}) {
        if (std::isnan(crossing)) continue;
        left = std::min(left, crossing);
        right = std::max(right, crossing);
      }
    }
    const float columnFirst = std::max(std::ceil(left - 0.5f), 0.0f);
    const float columnLast = std::min(std::floor(right - 0.5f), LastCell);
    // A row without any crossing still has left at plus and right at minus infinity, and is
    // skipped here before the conversion to int.
    if (!(columnFirst <= columnLast)) continue;
    const float wz = (originZ + zc) * cellSize;
    for (int i = int(columnFirst); i <= int(columnLast); ++i) {
      uint16_t &cell = _cells[OperCellIndex(i, j)];
      // A kind replaces only one of strictly lower priority, so a band drawn later cannot wipe out
      // a core, and drawing the same shape again writes nothing.
      if (OperCellKindPriority((cell & layerMask) >> shift) >= priority) continue;
      if (heightTest && landscape->SurfaceY((originX + float(i) + 0.5f) * cellSize, wz) < height) continue;
      cell = uint16_t((cell & ~layerMask) | (kind << shift));
      ++written;
    }
  }
  _written += written;
  return written;
}

bool OperTakesAsObstacle(const Object &object) {
  const LODShape *shape = object.GetShape();
  if (!shape || shape->FindGeometryLevel() < 0) return false;
  // Persons and shots are refused even when their shape has a geometry level.
  return !object.IsKindOf(PersonClassToken) && !object.IsKindOf(ShotClassToken);
}
