// The ground contact of vehicles: which vertices of a vehicle's contact
// level lie under the terrain, the sea or the roadway of an object around
// it, and how deep; the cheaper form against one plane under the vehicle;
// the depth of one point under an object's roadway; and the choice of the
// contact level.
#include <algorithm>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Landscape/roadwayFaces.hpp"
#include "lib/Landscape/terrainSurface.hpp"
#include "lib/Objects/animatedLevel.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"

namespace GroundContactSource {
// The check of a contact level that is not in memory.
constexpr const char *File = "lib/landscape";
constexpr int WithShapeLine = 0;
constexpr const char *WithShapeMessage = "!withShape";
} // namespace GroundContactSource

namespace {

// A contact level whose up axis leans further than this (cosine) from the
// surface normal is replaced by the geometry level.
constexpr float LandContactMinCos = 0.86f;
// The flag of a roadway level whose faces only mark where the terrain
// counts.
constexpr uint32_t FlatRoadway = 0x100;
// Faces turned towards the world up by less than this never count.
constexpr float RoadwayMinUp = 0.1f;
// Faces of other roadway levels need a normal y at most this (normals point
// into the solid, so down for a face that carries).
constexpr float RoadwayMaxNormalY = -0.2f;
// A point may lie this far above a face, and this far (the reference point
// less than this) under a face of land or of water.
constexpr float RoadwayAboveLimit = -0.5f;
constexpr float RoadwayUnderLimit = 1.0f;
constexpr float RoadwayWaterUnderLimit = 3.0f;
// A flat roadway counts only where the terrain lies no more than this below
// the point.
constexpr float FlatRoadwayLowest = -1.0f;
// RoadwayDepth's answer without a roadway under the point.
constexpr float NoRoadway = -100.0f;
constexpr float NoSurface = -1000.0f;
// Roadway candidates this far (or more) under a point are dropped; without
// the land-contact-only switch already from the near limit.
constexpr float RoadwayFarLimit = -1.5f;
constexpr float RoadwayNearLimit = -0.15f;
// VehicleCollision asks for the surface this far above the lowest point.
constexpr float ReferenceRise = 1.0f;

// Slopes from a surface normal in world axes (either orientation); none for
// a normal nearly horizontal.
void SlopesFromNormal(const Vector3P &normal, float &slopeX, float &slopeZ) {
  if (std::fabs(normal.Y()) > 0.01f) {
    slopeX = -normal.X() / normal.Y();
    slopeZ = -normal.Z() / normal.Y();
  } else {
    slopeX = slopeZ = 0;
  }
}

bool IsWaterTexture(const Texture *texture, const Texture *seaTexture) {
  if (!texture) return false;
  if (texture == seaTexture) return true;
  const SurfaceInfo *surface = texture->GetSurface();
  return surface && surface->_isWater;
}

// The position of vertex i of a level after its animation.
Vector3P AnimatedVertex(const Shape &level, const AnimationContext &context, int i) {
  return context.AreVerticesCopied() && i < context.NPos() ? context.Pos(i) : level.Pos(i);
}

// The level a vehicle's contact queries use.
int AlternativeOr(const Object &vehicle, int chosen) {
  const LODShapeWithShadow *model = vehicle.GetShape();
  return vehicle.UseAlternativeGeometry() ? model->_special[SLWreck] : chosen;
}

// The best surface RoadwayDepthIn found: its height in the object's axes,
// and either the face's normal (object's axes) or the terrain's slopes
// (world axes) of a flat roadway.
struct RoadwaySurface {
  float y = NoSurface;
  Vector3P normal{0, -1, 0};
  bool terrain = false;
  float terrainDX = 0, terrainDZ = 0;
  Texture *texture = nullptr;
};

} // namespace

int &Landscape::GroundContactSquaresForTests() {
  static int squares = 0;
  return squares;
}

int Landscape::ChooseContactLevel(const Matrix4P &frame, const LODShape *model, bool allowLandContact) const {
  if (!model) return -1;
  const int geometry = model->_special[SLGeometry];
  const int landContact = model->_special[SLLandContact];
  if (!allowLandContact || landContact < 0) return geometry;
  const Vector3P &at = frame.Position();
  float dX = 0, dZ = 0;
  const float ground = SurfaceYExt(at.X(), at.Z(), &dX, &dZ);
  Vector3P normal(-dX, 1, -dZ);
  if (GetSeaLevelMax() > ground && GetSeaLevel(at.X(), at.Z()) > ground) normal = Vector3P(0, 1, 0);
  const Vector3P up = frame.DirectionUp();
  const float lengths = normal.Size() * up.Size();
  const float cosine = lengths > 0 ? normal.DotProduct(up) / lengths : 0.0f;
  return cosine < LandContactMinCos ? geometry : landContact;
}

int Landscape::GroundCollision(GroundContactArray &result, Object *vehicle, const Matrix4P &frame, float offset,
                               float roughness, bool allowLandContact, bool landContactOnly) {
  PROFILE_SCOPE(cLGnd, "coll");
  LODShapeWithShadow *model = vehicle ? vehicle->GetShape() : nullptr;
  if (!model) return 0;
  const int levelIndex = AlternativeOr(*vehicle, landContactOnly ? model->_special[SLLandContact]
                                                                 : ChooseContactLevel(frame, model, allowLandContact));
  if (levelIndex < 0 || levelIndex >= model->NLevels()) return 0;
  ShapeUsedLock lock(model, levelIndex);
  const Shape *level = lock.GetShape();
  if (!level) {
    FailedCheck(GroundContactSource::File, GroundContactSource::WithShapeLine, GroundContactSource::WithShapeMessage);
    return 0;
  }
  const int vertices = level->NVertex();
  if (vertices == 0) return 0;
  const AnimatedLevelScope animated(vehicle, level, levelIndex, 0);
  const AnimationContext &context = animated.Context();
  const int first = result.Size();

  // The terrain and the sea under every vertex. A vertex gives at most two
  // records, so room for all of them is made once and the records are
  // appended without a capacity test. The loop is a function of its own,
  // with the frame copied: its values stay in registers instead of being
  // read again after every record written.
  const float seaMax = GetSeaLevelMax();
  const int copied = context.AreVerticesCopied() ? context.NPos() : 0;
  if (result.MaxSize() < first + 2 * vertices) result.Realloc(first + 2 * vertices);
  auto terrainContacts = [this, &result, &context, level, copied, vertices, seaMax, offset, roughness,
                          levelIndex](const Matrix4P toWorld) __attribute__((noinline)) {
    for (int i = 0; i < vertices; ++i) {
      const Vector3P p = toWorld.FastTransform(i < copied ? context.Pos(i) : level->Pos(i));
      float dX = 0, dZ = 0, bump = 0;
      Texture *texture = nullptr;
      const float ground = roughness > 0 ? SurfaceYRough(p.X(), p.Z(), dX, dZ, texture, roughness, bump)
                                         : SurfaceYExtInline(p.X(), p.Z(), &dX, &dZ, &texture);
      if (seaMax > ground) {
        const float wave = GetSeaLevel(p.X(), p.Z());
        const float waterDepth = offset + wave - p.Y();
        if (waterDepth > 0)
          result.AddFast(GroundContactInfo{texture, nullptr, Vector3P(p.X(), wave, p.Z()), waterDepth, 0, 0, i,
                                           levelIndex, 1});
      }
      const float depth = ground + offset - p.Y() + bump;
      if (depth > 0) result.AddFast(GroundContactInfo{texture, nullptr, p, depth, dX, dZ, i, levelIndex, 0});
    }
  };
  terrainContacts(frame);

  // The roadways of the objects around. Records [first, m) are this call's
  // terrain and water records, those from m on its roadway records; the
  // caller's earlier records are left alone.
  const Vector3P &framePos = frame.Position();
  const float radius = vehicle->GetRadius();
  int xMin, xMax, zMin, zMax;
  ObjRadiusRectangle(*this, xMin, xMax, zMin, zMax, framePos, framePos, radius);
  int m = result.Size();
  const Vector3P reference = model->_centerOfMass;
  Texture *seaTexture = GetSeaTexture();
  for (int z = zMin; z <= zMax; ++z)
    for (int x = xMin; x <= xMax; ++x) {
      if (!HasRoadwayObjects(x, z)) continue;
      ++GroundContactSquaresForTests();
      const ObjectListUsed list = UseObjects(x, z, UseObjectsLoad);
      for (int o = 0; o < list.Size(); ++o) {
        Object *object = list[o];
        if (!object || object == vehicle || !ObjectHasRoadway(object) || !object->TakesPartInGeometryTests())
          continue;
        const float reach = object->GetRadius() + radius;
        if ((object->GetPosition() - framePos).SquareSize() > reach * reach) continue;
        LODShapeWithShadow *objectModel = object->GetShape();
        const int roadwayIndex = objectModel->_special[SLRoadway];
        ShapeUsedLock roadwayLock(objectModel, roadwayIndex);
        if (!roadwayLock) continue;
        const AnimatedLevelScope roadway(object, roadwayLock.GetShape(), roadwayIndex, 0);
        const Matrix4P toObject = object->GetInvTransform() * frame;
        const Vector3P lowered(0, offset, 0);
        const Vector3P objectReference = toObject.FastTransform(reference) - lowered;
        for (int i = 0; i < vertices; ++i) {
          const Vector3P vertex = AnimatedVertex(*level, context, i);
          const Vector3P q = toObject.FastTransform(vertex) - lowered;
          float dX = 0, dZ = 0;
          Texture *texture = nullptr;
          const float depth = RoadwayDepth(object, roadway.Context(), q, landContactOnly ? q : objectReference,
                                           roughness, dX, dZ, texture);
          if (depth <= RoadwayFarLimit || (!landContactOnly && depth < RoadwayNearLimit)) continue;
          GroundContactInfo candidate;
          candidate.texture = texture;
          candidate.roadwayObject = object;
          candidate.pos = frame.FastTransform(vertex);
          candidate.depth = depth;
          candidate.dX = dX;
          candidate.dZ = dZ;
          candidate.vertex = i;
          candidate.level = levelIndex;
          candidate.water = IsWaterTexture(texture, seaTexture) ? 1 : 0;
          if (candidate.water) {
            result.Add(candidate);
            continue;
          }
          // Against the terrain under the same vertex: the roadway gains
          // half the roughness.
          bool dropped = false;
          for (int j = first; j < m; ++j) {
            const GroundContactInfo &terrain = result[j];
            if (terrain.vertex != i || terrain.water) continue;
            if (roughness * 0.5f + depth >= terrain.depth) {
              result.Delete(j);
              --m, --j;
            } else {
              dropped = true;
              break;
            }
          }
          // Against the roadways already found under it: the deeper stays.
          bool append = !dropped;
          for (int j = m; j < result.Size(); ++j) {
            const GroundContactInfo &other = result[j];
            if (other.vertex != i) continue;
            if (depth >= other.depth) {
              result.Delete(j);
              --j;
            } else {
              append = false;
            }
          }
          if (append) result.Add(candidate);
        }
      }
    }
  return vertices;
}

int Landscape::VehicleCollision(GroundContactArray &result, Object *vehicle, const Matrix4P &frame, float offset,
                                float roughness, bool allowLandContact) {
  PROFILE_SCOPE(cLGnd, "coll");
  LODShapeWithShadow *model = vehicle ? vehicle->GetShape() : nullptr;
  if (!model) return 0;
  const int levelIndex = AlternativeOr(*vehicle, ChooseContactLevel(frame, model, allowLandContact));
  if (levelIndex < 0 || levelIndex >= model->NLevels()) return 0;
  ShapeUsedLock lock(model, levelIndex);
  const Shape *level = lock.GetShape();
  if (!level) return 0;
  const int vertices = level->NVertex();
  if (vertices == 0) return 0;
  const AnimatedLevelScope animated(vehicle, level, levelIndex, 0);
  const AnimationContext &context = animated.Context();

  // The surface under the lowest point below the centre of mass.
  const Vector3P &com = model->_centerOfMass;
  Vector3P reference = frame.FastTransform(Vector3P(com.X(), offset + context.MinBox().Y(), com.Z()));
  reference[1] += ReferenceRise;
  float dX = 0, dZ = 0;
  Texture *texture = nullptr;
  Object *roadwayObject = nullptr;
  const float surface = RoadSurfaceYPos(reference, &dX, &dZ, &texture, UseObjectsLoad, &roadwayObject, vehicle);
  const Vector3P normal = Vector3P(-dX, 1, -dZ).Normalized();
  const Vector3P onPlane(reference.X(), surface + offset, reference.Z());
  const SurfaceInfo *surfaceInfo = texture ? texture->GetSurface() : nullptr;

  const float seaMax = GetSeaLevelMax();
  for (int i = 0; i < vertices; ++i) {
    const Vector3P p = frame.FastTransform(AnimatedVertex(*level, context, i));
    if (p.Y() < seaMax) {
      const float wave = GetSeaLevel(p.X(), p.Z());
      if (wave > p.Y()) {
        GroundContactInfo &info = result.Append();
        info.texture = texture;
        info.pos = Vector3P(p.X(), wave, p.Z());
        info.depth = wave - p.Y();
        info.vertex = i;
        info.level = levelIndex;
        info.water = 1;
      }
    }
    float depth = normal.DotProduct(onPlane - p);
    if (surfaceInfo) depth += ValueNoise(p.X(), p.Z(), roughness) * surfaceInfo->_roughness;
    if (depth > 0) {
      GroundContactInfo &info = result.Append();
      info.texture = texture;
      info.roadwayObject = roadwayObject;
      info.pos = p;
      info.depth = depth;
      info.dX = dX;
      info.dZ = dZ;
      info.vertex = i;
      info.level = levelIndex;
    }
  }
  return vertices;
}

namespace {

// The highest roadway surface of the object (its level animated in context)
// over point, with reference no deeper under it than the face allows; the
// proxies of the level are searched too. toWorld takes the object's axes to
// the world.
void RoadwayDepthIn(const Landscape &land, Object *object, const AnimationContext &context, const Vector3P &point,
                    const Vector3P &reference, const Matrix4P &toWorld, RoadwaySurface &best) {
  LODShapeWithShadow *model = object ? object->GetShape() : nullptr;
  if (!model) return;
  const int index = model->_special[SLRoadway];
  if (index < 0 || index >= model->NLevels()) return;
  ShapeUsedLock lock(model, index);
  const Shape *level = lock.GetShape();
  if (!level) return;
  const AnimatedPositions positions(*level, context);
  Matrix4P fromWorld;
  fromWorld.SetInverseGeneral(toWorld);
  // The world's up direction in the object's axes.
  const Vector3P up = fromWorld.Rotate(Vector3P(0, 1, 0)).Normalized();
  Texture *seaTexture = land.GetSeaTexture();

  if ((level->Special() & FlatRoadway) != 0) {
    // The faces only say where the roadway lies; its height is the
    // terrain's under the point.
    const Vector3P world = toWorld.FastTransform(point);
    ForEachRoadwayFace(*level, positions.Get(), !positions.Moved(),
                       [&](FaceView face, const Plane &plane, const ShapeSection &section) {
                         if (up.DotProduct(plane.Normal()) > -RoadwayMinUp) return false;
                         if (!face.InsideXZ(positions.Get(), plane, point)) return false;
                         float dX = 0, dZ = 0;
                         Texture *texture = nullptr;
                         const float depth = land.SurfaceYExt(world.X(), world.Z(), &dX, &dZ, &texture) - world.Y();
                         if (depth < FlatRoadwayLowest) return false;
                         const float y = point.Y() + depth;
                         if (best.y > NoSurface && y >= best.y) return false;
                         best.y = y;
                         best.terrain = true;
                         best.terrainDX = dX, best.terrainDZ = dZ;
                         best.texture = texture;
                         return false;
                       });
  } else {
    ForEachRoadwayFace(*level, positions.Get(), !positions.Moved(),
                       [&](FaceView face, const Plane &plane, const ShapeSection &section) {
                         const Vector3P &normal = plane.Normal();
                         if (normal.Y() > RoadwayMaxNormalY || up.DotProduct(normal) > -RoadwayMinUp) return false;
                         const float under = plane.Distance(point);
                         if (under <= RoadwayAboveLimit) return false;
                         const float limit = IsWaterTexture(section.GetTexture(), seaTexture) ? RoadwayWaterUnderLimit
                                                                                             : RoadwayUnderLimit;
                         if (under > limit || plane.Distance(reference) >= limit) return false;
                         float y = 0;
                         if (!face.InsideXZ(positions.Get(), plane, point, &y)) return false;
                         if (y <= best.y) return false;
                         best.y = y;
                         best.normal = normal;
                         best.terrain = false;
                         best.texture = section.GetTexture();
                         return false;
                       });
  }

  // The proxies that carry a roadway of their own.
  const int proxies = object->GetProxyCount(index);
  for (int i = 0; i < proxies; ++i) {
    Ref<LODShapeWithShadow> proxyModel;
    Shape *proxyLevel = nullptr;
    Matrix4P proxyFrame;
    Object *proxy = object->GetProxy(proxyModel, proxyLevel, index, proxyFrame, MIdentity, i);
    LODShapeWithShadow *proxyShape = proxy ? proxy->GetShape() : nullptr;
    if (!proxyShape) continue;
    const int proxyIndex = proxyShape->_special[SLRoadway];
    if (proxyIndex < 0 || proxyIndex >= proxyShape->NLevels()) continue;
    ShapeUsedLock proxyLock(proxyShape, proxyIndex);
    if (!proxyLock) continue;
    Matrix4P inverse;
    inverse.SetInverseGeneral(proxyFrame);
    const Vector3P q = inverse.FastTransform(point);
    const Shape &box = *proxyLock.GetShape();
    if (q.X() < box.MinBox().X() || q.X() > box.MaxBox().X() || q.Z() < box.MinBox().Z() || q.Z() > box.MaxBox().Z())
      continue;
    const AnimatedLevelScope animated(proxy, &box, proxyIndex, 0);
    RoadwaySurface inner;
    RoadwayDepthIn(land, proxy, animated.Context(), q, inverse.FastTransform(reference), toWorld * proxyFrame, inner);
    if (inner.y <= NoSurface) continue;
    const Vector3P hit = proxyFrame.FastTransform(Vector3P(q.X(), inner.y, q.Z()));
    if (hit.Y() <= best.y) continue;
    best.y = hit.Y();
    best.terrain = inner.terrain;
    best.terrainDX = inner.terrainDX, best.terrainDZ = inner.terrainDZ;
    best.normal = proxyFrame.Rotate(inner.normal);
    best.texture = inner.texture;
  }
}

} // namespace

float Landscape::RoadwayDepth(Object *object, const AnimationContext &context, const Vector3P &point,
                              const Vector3P &reference, float /*roughness*/, float &slopeX, float &slopeZ,
                              Texture *&texture) {
  if (!object) return NoRoadway;
  RoadwaySurface best;
  RoadwayDepthIn(*this, object, context, point, reference, object->Transform(), best);
  if (best.y <= NoSurface) return NoRoadway;
  if (best.terrain) {
    slopeX = best.terrainDX, slopeZ = best.terrainDZ;
  } else {
    SlopesFromNormal(object->Transform().Rotate(best.normal), slopeX, slopeZ);
  }
  texture = best.texture;
  return best.y - point.Y();
}
