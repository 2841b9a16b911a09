// The scene's draw list for a frame: the land squares around the camera
// from near to far, with squares and objects behind the horizon built on
// the way dropped or kept for their shadows, far groups of small objects
// handed to instanced drawing, the objects always considered, the
// cloudlets, and the 3D compass and watch.
#include <algorithm>
#include <cmath>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/horizonBuffer.hpp"
#include "lib/World/world.hpp"

namespace {

namespace PrepareSource {
constexpr int StepLine = 3702;
constexpr const char *StepExpression = "step*(end-beg)>=0";
constexpr int SquareLine = 3731;
constexpr const char *SquareExpression = "InRange(x,z)";
} // namespace PrepareSource

constexpr uint32_t PrepareMarkerColor = 0xFFFF8080;
// Six low bits set. PrepareDraw also uses this value as a verdict: a square whose clip still
// equals it has its static objects skipped, while entities and always considered objects are
// passed on with it.
constexpr int AllClipFlags = 63;
// Squares further than this hand small objects to instanced drawing.
constexpr float InstancingDistance = 200.0f;
// The cosine of 1 degree: an occluder must stand upright within it.
constexpr float UprightCosine = 0.9998477f;
// The cloudlet limits: hard, soft, and the excess over the hard limit
// that is tolerated.
constexpr int CloudletHardLimit = 10000, CloudletSoftLimit = 9000, CloudletTolerance = 100;

// Under the default rounding mode halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
int NearestInt(float v) { return static_cast<int>(std::nearbyintf(v)); }

// The world box of the object (its model box moved by its frame).
void WorldBox(const Object &object, Vector3P &minCorner, Vector3P &maxCorner) {
  Vector3P box[2];
  object.GetBoundingBox(box);
  const Matrix4P frame = object.GetTransform();
  // The box starts inside out so that the first corner replaces both limits on each axis.
  minCorner = Vector3P(FLT_MAX, FLT_MAX, FLT_MAX);
  maxCorner = Vector3P(-FLT_MAX, -FLT_MAX, -FLT_MAX);
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i pick which of the two model corners supplies X, Y and Z; i = 5 takes
    // box[1].X, box[0].Y and box[1].Z. All eight are moved because a rotated box can have its
    // world extremes at any of them.
    const Vector3P corner = frame.FastTransform(Vector3P(box[i & 1].X(), box[(i >> 1) & 1].Y(), box[(i >> 2) & 1].Z()));
    for (int c = 0; c < 3; ++c) {
      minCorner[c] = std::min(minCorner[c], corner[c]);
      maxCorner[c] = std::max(maxCorner[c], corner[c]);
    }
  }
}

// The up direction is normalized first so that a scaled frame is judged by its tilt alone. An
// upside-down object gives a negative product and fails.
bool IsUpright(const Object &object) {
  return object.GetTransform().DirectionUp().Normalized().DotProduct(VUp) > UprightCosine;
}

} // namespace

// The square locks of one preparation: every list locked on the way is
// given back when the preparation ends, whichever way the walk left it.
class PreparationLocks {
public:
  // The counter is held by reference and must outlive this object.
  explicit PreparationLocks(int &held) : _held(held) {}
  ~PreparationLocks() {
    // Subtracts just the locks taken here instead of zeroing the counter, so locks counted by
    // another holder stay counted.
    _held -= int(_locks.size());
    _locks.clear();
  }
  // A copy would take the same locks off the counter a second time.
  PreparationLocks(const PreparationLocks &) = delete;
  PreparationLocks &operator=(const PreparationLocks &) = delete;
  // The returned reference points into the vector, and a later Lock that makes the vector grow
  // would leave it dangling. The walk reserves room beforehand and uses each reference only within
  // its own square.
  ObjectListUsed &Lock(Landscape &land, int x, int z) {
    _locks.push_back(land.UseObjects(x, z));
    ++_held;
    return _locks.back();
  }
  void Reserve(size_t count) { _locks.reserve(count); }

private:
  int &_held;
  std::vector<ObjectListUsed> _locks;
};

void World::PrepareDraw(Object *inside, bool grow, float distance) {
  FrameMarker marker(PrepareMarkerColor, "wPrep");
  PROFILE_SCOPE(wPrep, "draw");
  // Reset before the camera test, so a call that returns early leaves zeroed counts and not those
  // of the frame before.
  _prepareDrawStats = PrepareDrawStats();
  Camera *camera = GScene ? GScene->GetCamera() : nullptr;
  if (!camera) return;
  AbstractScene &scene = *GScene;
  scene.BeginPreparation();
  const Vector3P cameraPosition = camera->Position();

  if (GLandscape) {
    Landscape &land = *GLandscape;
    const float grid = land.GetLandGrid();
    const int range = land.GetLandRange();

    // 1. Distances.
    const float shadowNear = GShadowDistance;
    // With a shadow distance of 50 and a grid of 50, nearRange is 100 and shadowRange below
    // becomes 100 + 100 + 50 = 250.
    const float nearRange = std::max(100.0f, shadowNear);
    float objectDistance = std::min(scene.GetViewDistance(), GObjectViewDistance);
    if (scene.GetNearDetailCount() > 0) objectDistance = std::max(objectDistance, nearRange + shadowNear);
    const float shadowRange = nearRange + 2 * grid + shadowNear;

    // 2. The squares the view reaches and the locked region.
    SquareSpans spans;
    GridRect bounds;
    // When nothing is seen the walk gets zero lines, but the locked region is still stepped and
    // the always considered objects are still added.
    const bool seen = scene.GetVisibleSquares(objectDistance, grid, range, spans, bounds);
    // The bounds are inclusive and are cut to the map here; LandSquareRect has exclusive ends,
    // hence the + 1 when the frustum is built.
    bounds.x0 = std::max(bounds.x0, 0), bounds.z0 = std::max(bounds.z0, 0);
    bounds.x1 = std::min(bounds.x1, range - 1), bounds.z1 = std::min(bounds.z1, range - 1);
    // A camera outside the map is given the nearest edge square, so the region always has a valid
    // square to start from.
    const int cameraX = std::clamp(int(std::floor(cameraPosition.X() / grid)), 0, range - 1);
    const int cameraZ = std::clamp(int(std::floor(cameraPosition.Z() / grid)), 0, range - 1);
    const LandSquareRect frustum{bounds.x0, bounds.x1 + 1, bounds.z0, bounds.z1 + 1};
    LockedLandRegion &region = GetLockedLandRegion();
    if (!grow) {
      region.SetRect(frustum);
    } else {
      // A growing region restarts from the camera's single square once the camera has left it, and
      // otherwise widens only after its present squares are loaded.
      const LandSquareRect requested = region.GetRect();
      if (cameraX < requested.xBeg || cameraX >= requested.xEnd || cameraZ < requested.zBeg ||
          cameraZ >= requested.zEnd) {
        region.SetRect(LandSquareRect{cameraX, cameraX + 1, cameraZ, cameraZ + 1});
      } else if (region.IsLoaded()) {
        const int side = std::min(requested.xEnd - requested.xBeg, requested.zEnd - requested.zBeg);
        // The number of rings around the camera square that the shorter side covers. A side of 5
        // gives 2, so this call may ask for at most 3, which is a rectangle 7 squares wide before
        // the frustum cuts it.
        const int kept = std::max(0, (side - 1) / 2);
        const int wanted = std::min(NearestInt(distance / grid + 0.5f), kept + 1);
        // A region that already covers the wanted distance is left as it is, so this branch does
        // not shrink it.
        if (wanted > kept)
          region.SetRect(LandSquareRect{std::max(cameraX - wanted, frustum.xBeg), std::min(cameraX + wanted + 1, frustum.xEnd),
                                        std::max(cameraZ - wanted, frustum.zBeg), std::min(cameraZ + wanted + 1, frustum.zEnd)});
      }
    }
    region.Step();

    // 3. The camera's object readies itself; the horizon starts.
    if (inside) inside->PrepareForDrawing();
    // The buffer is filled during the walk by occluders and terrain edges, and each test sees only
    // what was added before it. This is why the walk must run from near to far.
    HorizonBuffer horizon;
    horizon.SetCamera(cameraPosition, camera->Transform().Direction(), camera->Left(), camera->Top());

    // 4. The walk, line by line from the camera outwards.
    PreparationLocks locks(_preparationLocks);
    const int lines = seen ? spans.spans.Size() : 0;
    size_t squares = 0;
    // A span whose end lies before its start counts as zero, since a negative value cast to size_t
    // would become huge.
    for (int line = 0; line < lines; ++line) squares += size_t(std::max(0, spans.spans[line].second - spans.spans[line].first));
    locks.Reserve(squares);
    if (lines > 1 && spans.rowStep * (spans.endRow - spans.firstRow) < 0)
      FailedAssertion(WorldSource::File, PrepareSource::StepLine, PrepareSource::StepExpression);
    const int cameraType = GetCameraTypeBlended();
    std::vector<Vector3P> terrainLine;
    for (int line = 0; line < lines; ++line) {
      const int row = spans.firstRow + line * spans.rowStep;
      const auto [first, end] = spans.spans[line];
      for (int minor = first; minor < end; ++minor) {
        const int x = spans.rowsAlongZ ? minor : row, z = spans.rowsAlongZ ? row : minor;
        if (x < 0 || z < 0 || x >= range || z >= range) {
          FailedAssertion(WorldSource::File, PrepareSource::SquareLine, PrepareSource::SquareExpression);
          continue;
        }
        const Vector3P centre((float(x) + 0.5f) * grid, cameraPosition.Y(), (float(z) + 0.5f) * grid);
        const float squareDistance = centre.DistanceXZ(cameraPosition);
        // Edge squares of the map are exempt from the distance cut below, so their entities are
        // considered however far away they are.
        const bool border = x == 0 || z == 0 || x == range - 1 || z == range - 1;
        if (squareDistance > objectDistance + grid && !border) continue;
        const ObjectListUsed &list = locks.Lock(land, x, z);
        if (list.IsNull() || list.Size() == 0) continue;
        const ObjectListFull &objects = *list.GetList();
        ++_prepareDrawStats.squares;

        int clip = AllClipFlags;
        bool shadowOnly = false;
        const float sizeLimit = scene.GetVisibleSizeLimit(squareDistance);
        // The square test is worth making only if the list holds a static object and its largest
        // one reaches the visible size; otherwise clip keeps the value that skips the statics.
        if (objects.GetNonStaticCount() < objects.Size() && objects.GetMaxDrawSize() >= sizeLimit) {
          uint32_t crossed = 0;
          // The sphere is enlarged by nearRange so that squares just outside the view still pass.
          // A nonzero result rejects the square; otherwise the crossed planes become its clip
          // flags.
          const uint32_t outside =
              camera->IsClipped(objects.GetBSphereCenter(), objects.GetBSphereRadius() + nearRange, &crossed);
          if (!outside) clip = int(crossed);
        }
        if (clip != AllClipFlags && _horizonTests && horizon.IsSquareHidden(objects.GetBMin(), objects.GetBMax())) {
          // A hidden square within shadowRange stays in the list for its shadows, while a farther
          // one is dropped by restoring the rejecting value.
          if (squareDistance <= shadowRange) shadowOnly = true;
          else clip = AllClipFlags;
        }
        const int mark = shadowOnly ? AbstractScene::ShadowOnly : AbstractScene::NotShadowOnly;
        // AddInstancedGroup receives no shadow mark, so instancing waits until the square is
        // beyond the shadow range as well.
        const bool instancing = squareDistance > InstancingDistance && squareDistance > shadowRange;

        // The groups of decreasing size.
        int groupsEnd = 0;
        // Computed even for a rejected square, because the entities behind the groups are still
        // visited from this index.
        for (int g = 0; g < objects.NGroups(); ++g) groupsEnd = std::max(groupsEnd, objects.GetGroup(g).end);
        if (clip != AllClipFlags) {
          int begin = 0;
          for (int g = 0; g < objects.NGroups(); ++g) {
            const ObjectListGroup &group = objects.GetGroup(g);
            // Sizes decrease from group to group, so the first one below the limit ends the
            // search.
            if (group.maxDrawSize < sizeLimit) break;
            for (int i = begin; i < group.end && i < objects.Size(); ++i) {
              Object *object = objects[i];
              ++_prepareDrawStats.objects;
              if (!object || object->IsHiddenForDrawing()) continue;
              const Vector3P *points = nullptr;
              const std::pair<int32_t, int32_t> *edges = nullptr;
              int pointCount = 0, edgeCount = 0;
              const bool occluder = object->GetOccluderGeometry(points, pointCount, edges, edgeCount);
              if (instancing && !occluder && object->AllowsGroupInstancing()) {
                // Hands over the rest of the group from i. In a group covering 4 to 11 whose first
                // suitable object is 6, objects 4 and 5 were added singly and 6 to 11 go together;
                // the break then moves on to the next group.
                scene.AddInstancedGroup(objects, i, std::min(group.end, objects.Size()), clip);
                break;
              }
              if (occluder && !shadowOnly && _horizonTests && IsUpright(*object) &&
                  scene.IsOccluderAccepted(object, object->GetPosition().Distance2(cameraPosition)))
                horizon.AddOccluder(object->GetTransform(), points, pointCount, edges, edgeCount);
              scene.AddPreparedObject(object, mark, clip);
            }
            // Groups lie back to back: ends of 4 and 9 mean indices 0 to 3 and 4 to 8.
            begin = group.end;
          }
        }

        // The objects after the groups: statics follow the square, the
        // entities are taken whatever it says.
        for (int i = groupsEnd; i < objects.Size(); ++i) {
          Object *object = objects[i];
          ++_prepareDrawStats.objects;
          if (!object || object->IsHiddenForDrawing()) continue;
          int objectClip = AllClipFlags, objectMark = AbstractScene::NotShadowOnly;
          if (object->GetStatic()) {
            if (clip == AllClipFlags) continue;
            objectClip = clip, objectMark = mark;
          }
          // The object the camera sits in is handed over before the horizon test, so it cannot be
          // dropped as hidden.
          if (object == inside) {
            scene.AddCameraObject(object, _cameraToObject, object->GetCameraViewLevel(cameraType));
            continue;
          }
          // Objects already marked for shadows only need no test, as their square was found
          // hidden.
          if (objectMark == AbstractScene::NotShadowOnly && _horizonTests) {
            Vector3P minCorner, maxCorner;
            WorldBox(*object, minCorner, maxCorner);
            if (horizon.IsObjectHidden(*object, minCorner, maxCorner, objectClip)) {
              if (object->GetPosition().Distance(cameraPosition) > shadowRange) continue;
              objectMark = AbstractScene::ShadowOnly;
            }
          }
          scene.AddPreparedObject(object, objectMark, objectClip);
        }
      }

      // After the first, third, fifth ... line the terrain edge beyond it
      // raises the horizon and the row closes.
      if (line % 2 != 0) continue;
      // The far edge of the row as seen from the camera: row 7 ends at 8 * grid when walking up
      // and at 7 * grid when walking down.
      const float edge = float(spans.rowStep > 0 ? row + 1 : row) * grid;
      const float cameraMajor = spans.rowsAlongZ ? cameraPosition.Z() : cameraPosition.X();
      if (_horizonTests && std::abs(edge - cameraMajor) <= GObjectViewDistance && end > first) {
        const float terrainGrid = land.GetTerrainGrid();
        const int ratio = std::max(1, NearestInt(grid / terrainGrid));
        const int major = (spans.rowStep > 0 ? row + 1 : row) * ratio;
        terrainLine.clear();
        // The end point is included to close the last square: squares 2 to 4 at ratio 4 give
        // points 8 to 20, 13 in all.
        for (int t = first * ratio; t <= end * ratio; ++t) {
          const int tx = spans.rowsAlongZ ? t : major, tz = spans.rowsAlongZ ? major : t;
          const float height = land.GetHeight(tx, tz);
          terrainLine.push_back(horizon.ToHorizon(Vector3P(float(tx) * terrainGrid, height, float(tz) * terrainGrid)));
        }
        horizon.AddTerrainLine(terrainLine.data(), int(terrainLine.size()));
      }
      // The row is closed even when its edge was too far away or its span empty and no terrain
      // line was added.
      if (_horizonTests) horizon.NextRow();
    }

    // 5. The objects always considered.
    const float reach = grid + GVisibleDistance;
    RefArray<Object> &considered = land.AlwaysConsidered();
    for (int i = 0; i < considered.Size(); ++i) {
      Object *object = considered[i];
      if (!object || object->GetPosition().Distance(cameraPosition) > reach) continue;
      scene.AddPreparedObject(object, AbstractScene::NotShadowOnly, AllClipFlags);
    }
  }

  // 6. The cloudlets, oldest first, within their limits.
  {
    PROFILE_SCOPE(clPrp, "draw");
    FrameMarker cloudlets(0, "clPrp");
    int count = _cloudlets.Size();
    // A count of 10100 is still tolerated, while 10101 removes the first 101 and leaves 10000.
    if (count > CloudletHardLimit && count - CloudletHardLimit > CloudletTolerance) {
      // Runs downwards so that a deletion does not shift the entries still to be deleted.
      for (int i = count - CloudletHardLimit - 1; i >= 0; --i) _cloudlets.Delete(i);
      count = _cloudlets.Size();
    }
    if (count > CloudletSoftLimit) {
      const float fade = 0.5f - 0.5f * float(count - CloudletSoftLimit) / 10000.0f / 9000.0f;
      // With 9500 cloudlets the first 500 are told to fade; they are still added to the scene
      // below.
      for (int i = 0; i < count - CloudletSoftLimit; ++i)
        if (auto *cloudlet = dynamic_cast<Entity *>(_cloudlets[i].GetRef())) cloudlet->FadeOutWithin(fade);
    }
    for (int i = 0; i < count; ++i)
      if (auto *cloudlet = dynamic_cast<Entity *>(_cloudlets[i].GetRef())) scene.AddCloudlet(cloudlet);
  }

  // 7. The 3D compass and watch.
  if (IsUserInputEnabled()) {
    if (IsCompassShown() && _compass) scene.AddHUDObject(_compass, _compass->GetTransform());
    if (IsWatchShown() && _watch) scene.AddHUDObject(_watch, _watch->GetTransform());
  }
}
