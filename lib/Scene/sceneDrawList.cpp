// The scene's draw list: the reused entries of the objects, proxies,
// instance ranges and simple objects to draw this frame.
#include <cmath>

#include <algorithm>

#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/World/world.hpp"

namespace {
namespace DrawListSource {
// The failure reports carry these constants rather than __FILE__ and __LINE__, so moving a check
// does not change what it reports.
constexpr const char *File = "Lib/scene";
constexpr int CoveredAreaLine = 3904;
constexpr const char *CoveredAreaExpression = "sObj->coveredArea>=0";
constexpr int ProxyEntryLine = 3781;
constexpr const char *ProxyEntryExpression = "!isProxy || !sObj";
constexpr int ShadowPossibleLine = 4012;
constexpr const char *ShadowPossibleExpression = "!shadowPossible";
} // namespace DrawListSource

// Near objects are measured to their aiming position within 200 m.
constexpr float AimingDistanceLimit2 = 40000.0f;
// The instance patterns of an object that fades out, thinnest first.
constexpr uint8_t FadePatterns[7] = {1, 17, 21, 85, 87, 119, 127};
// Binary 1111: bit i stands for shadow cascade i, the same bit DrawShadowMapCascade tests.
constexpr int AllShadowCascades = 15;

int CurrentFrameNumber() { return GWorld ? GWorld->GetFrameNumber() : 0; }

// The matrix in world space.
Matrix4P WorldMatrix(const Camera &camera, const SortTransform &transform) {
  return transform.cameraRelative ? camera.Transform() * transform.matrix : transform.matrix;
}
} // namespace

int32_t Scene::GetFrameNumber() const { return CurrentFrameNumber(); }

SortObject::SortObject() = default;
SortObject::~SortObject() = default;

// Converts only the position, where WorldMatrix converts the whole matrix; both must treat
// cameraRelative alike.
Vector3P SortObject::WorldPosition(const Camera &camera) const {
  const Vector3P &p = _transform.matrix.Position();
  return _transform.cameraRelative ? camera.Transform().FastTransform(p) : p;
}

// The draw list holds a reference to the new entry, so the raw pointer returned stays valid while
// the list keeps it. Levels start at -1, which means not chosen yet.
SortObject *Scene::NewSortObject(Object *object, LODShape *shape, float radius) {
  SortObject *entry = new SortObject;
  entry->_object = object;
  entry->shape = shape;
  entry->_radius = radius;
  entry->blendFactor = -1;
  entry->_srcLoaded = entry->_dstLoaded = -1;
  entry->_wantedLevel = -1;
  entry->_blendReverse = false;
  entry->_proxySlotCount = 0;
  entry->_proxySlot = -1;
  // Not filled in this frame yet.
  entry->_frameCounter = uint8_t(_frameCounter - 1);
  _drawObjects.Add(Ref<SortObject>(entry));
  return entry;
}

// Tests first, writes later: each rejection returns null before an entry is created or changed.
// Distance, size and clipping decide whether the object takes part; then the entry is reused or
// created and filled. For a proxy, shadowBits are the cascades to use; for other objects any
// non-zero value merely allows shadows.
SortObject *Scene::AddSortObject(Object *object, int level, int clipFlags, bool isProxy, float proxyDistance2,
                                 const SortTransform &transform, int shadowBits, const InstanceRange *range) {
  LODShape *shape = object->GetShape();
  if (!shape) return nullptr;
  const Matrix4P world = WorldMatrix(*_camera, transform);
  const Vector3P position = world.Position();
  const float farVisibility = object->GetFarVisibility();

  float d2;
  if (isProxy) {
    d2 = proxyDistance2;
  } else {
    d2 = (position - _camera->Position()).SquareSize();
    // Beyond the object view distance an object survives only with a positive far visibility, and
    // then only up to GVisibleDistance.
    if (d2 > GObjectViewDistance * GObjectViewDistance &&
        (d2 > GVisibleDistance * GVisibleDistance || farVisibility <= 0))
      return nullptr;
    if (d2 < AimingDistanceLimit2 && object->UseAimingDistance()) {
      Vector3P aim;
      object->AimingPositionDefault(aim);
      d2 = (aim - _camera->Position()).SquareSize();
    }
  }

  const float radius = object->Scale() * shape->_boundingSphere;
  const float pixels = _camera->ProjectionScaleX() * _camera->ProjectionScaleY() * _screenArea;
  const float density = object->AdjustLodDensity(GetLodDensity(d2));
  // The area on screen falls with the squared distance, so comparing density * d2 with visibleArea
  // asks whether visibleArea / d2 is below the density, without dividing by d2.
  const float visibleArea = object->GetVisualSize2() * pixels;

  uint8_t pattern = 255;
  if (farVisibility <= 0) {
    // The second term makes the view distance a limit as well, and the density cancels out. With a
    // view distance of 1000, an object that does not fade is dropped beyond about 714 (1000 /
    // 1.4); a fading one starts to thin at about 510 and is gone beyond about 794, unless its
    // visible area ends it sooner.
    const float limit = std::min(visibleArea, GObjectViewDistance * GObjectViewDistance * density / 1.96f);
    if (!object->FadesByInstances()) {
      if (density * d2 > limit) return nullptr;
    } else {
      const float low = 0.81f * density * d2, high = 1.96f * density * d2;
      if (limit < low) return nullptr;
      if (limit < high) {
        // Maps the fade band to the seven patterns, each with one more bit set than the last. With
        // density 1 and d2 100 the band is 81 to 196; a limit of 138.5 lies halfway, gives 2.9995,
        // rounds to 3 and picks pattern 85, four bits of eight. At or above the upper end all
        // eight bits stay set.
        const int k = int(std::nearbyint((limit - low) / (high - low) * 6.999f - 0.5f));
        pattern = FadePatterns[std::clamp(k, 0, 6)];
      }
    }
  }

  SortObject *sObj = object->GetSortObject();
  // A second request in the same frame gets the entry as first filled, and its level, flags and
  // transform are ignored. Objects without far visibility are filled again instead.
  if (sObj && sObj->_frameCounter == _frameCounter && farVisibility > 0) return sObj;

  // Clipping and the shadow cascades.
  bool clipped = false;
  int bits = 0;
  // The object the camera is linked to skips clipping and gets all four cascades, even when the
  // caller asked for no shadows.
  if (GWorld && GWorld->GetCameraLinkedObject() == object) {
    bits = AllShadowCascades;
  } else {
    // A range is tested by the sphere around all its instances, since the box of its first object
    // would not cover the others.
    if (range) {
      clipped = (clipFlags & Camera::ClipAll) && _camera->IsClipped(range->center, range->radius) != 0;
    } else {
      Vector3P box[2];
      object->GetBoundingBox(box);
      clipped = _camera->IsBoxClipped(world, box[0], box[1], Camera::ClipAll) != 0;
    }
    if (isProxy) {
      bits = shadowBits;
    } else if (shadowBits) {
      const uint32_t flags = shape->GetSpecial();
      if (!ShadowClipped(GShadowDistance, position, d2, radius, flags)) {
        bits = 1;
        if (GEngine && GEngine->DrawsShadowBuffers()) {
          float distance = GShadowDistance;
          // Each cascade reaches a third as far as the one before. With a shadow distance of 270
          // the tests use 270, 90, 30 and 10; passing only the first two gives bits 3. The first
          // failure ends the search, so the set bits run from bit 0 without gaps.
          for (int i = 1; i <= 3; ++i) {
            distance /= 3;
            if (ShadowClipped(distance, position, d2, radius, flags)) break;
            bits |= 1 << i;
          }
        }
      }
    }
    // An object outside the view stays when its shadow may still fall into it; its visible level
    // then becomes NoLevel below.
    if (clipped && !bits) return nullptr;
  }

  if (isProxy && sObj) FailedAssertion(DrawListSource::File, DrawListSource::ProxyEntryLine,
                                       DrawListSource::ProxyEntryExpression);
  if (!sObj) {
    sObj = NewSortObject(object, shape, radius);
    // A proxy's entry is not stored in its object, so only the draw list holds it and the next
    // request does not find it here.
    if (!isProxy) object->SetSortObject(sObj);
  }
  // The object keeps its model alive; an entry reused after the model
  // changed must not keep the old one.
  sObj->shape = shape;
  sObj->_radius = radius;
  sObj->_reducedQuality = false;

  // The range is half open, [beg, end). A single object is stored as 0 to 1 with no list.
  if (range) {
    sObj->_list = range->list;
    sObj->_beg = range->beg;
    sObj->_end = range->end;
  } else {
    sObj->_list = nullptr;
    sObj->_beg = 0;
    sObj->_end = 1;
  }
  sObj->_instancePattern = pattern;

  int wanted = clipped ? Object::NoLevel : level;
  // A negative level leaves the choice to the object. A level designated by the object also
  // switches its shadows off.
  if (wanted < 0) {
    const int designated = object->GetDesignatedLevel();
    if (designated >= 0) {
      wanted = designated;
      bits = 0;
    }
  }
  sObj->_wantedLevel = int8_t(wanted);

  if (isProxy) {
    sObj->_level = int8_t(level);
    sObj->_shadowLevelBuffer = sObj->_shadowLevelVolume = -1;
    sObj->_shadowCascades = uint8_t(bits);
    sObj->_transform = transform;
  } else {
    sObj->_root.Free();
    sObj->_parent.Free();
    sObj->_level = -1;
    // Large near objects are measured nearer than their centre.
    if (d2 < 100.0f * radius * radius) {
      // Up to four radii the whole radius is taken off, then less and less until nothing is taken
      // off at ten. With radius 10, distance 30 becomes 20 and 70 becomes 65; at 40 both branches
      // give 30, so there is no jump.
      float d = std::sqrt(d2);
      if (d < 4.0f * radius) {
        d = std::max(d - radius, 0.0f);
      } else {
        const float q = (d / radius - 4.0f) / 6.0f;
        d -= radius * (1.0f - q);
      }
      d2 = d * d;
    }
    // The step above can reach zero when the camera is inside the radius; the near distance is the
    // lower bound.
    d2 = std::max(d2, _camera->Near() * _camera->Near());
    // The factor 4 ends shadows at half the distance the object's size would allow. With
    // visibleArea 400 and density 1, the object itself passes up to 20 but its shadow only up to
    // 10.
    if (!bits || GetLodDensity(d2) * 4.0f * d2 > visibleArea) {
      sObj->_shadowLevelBuffer = sObj->_shadowLevelVolume = Object::NoLevel;
      sObj->_shadowCascades = 0;
    } else {
      sObj->_shadowLevelBuffer = sObj->_shadowLevelVolume = -1;
      sObj->_shadowCascades = uint8_t(bits);
    }
    sObj->_transform = transform;
  }

  sObj->distance2 = d2;
  sObj->_alphaClass = -1;
  if ((wanted == Object::NoLevel && sObj->_shadowLevelBuffer == Object::NoLevel) || object->IsHiddenForDrawing()) {
    sObj->coveredArea = 0;
  } else {
    sObj->coveredArea = shape->ProjectedArea(_screenArea, _camera->ProjectionScaleX(), _camera->ProjectionScaleY(),
                                             d2, object->Scale()) *
                        object->GetCoverageFactor();
    // Written as a negation so that a NaN area is reported too, not just a negative one.
    if (!(sObj->coveredArea >= 0))
      FailedAssertion(DrawListSource::File, DrawListSource::CoveredAreaLine, DrawListSource::CoveredAreaExpression);
  }
  sObj->_complexity = 0;
  sObj->_clipFlags = uint8_t(clipFlags);
  sObj->_frameCounter = _frameCounter;
  sObj->_frameId = CurrentFrameNumber();
  return sObj;
}

SortObject *Scene::AddObjectForDrawing(Object *object, int level, int clipFlags, bool castShadows) {
  return AddObjectForDrawing(object, level, clipFlags, castShadows, SortTransform{object->Transform(), false});
}

SortObject *Scene::AddObjectForDrawing(Object *object, int level, int clipFlags, bool castShadows,
                                       const SortTransform &transform) {
  return AddSortObject(object, level, clipFlags, false, 0, transform, castShadows ? AllShadowCascades : 0, nullptr);
}

SortObject *Scene::AddProxyForDrawing(Object *proxy, Object *parent, int level, int parentLevel, int clipFlags,
                                      float distance2, const Matrix4P &transform, Object *root) {
  // The parent must be added before its proxies: its entry supplies their cascades, and without
  // one they get none.
  const SortObject *parentEntry = parent ? parent->GetSortObject() : nullptr;
  const int bits = parentEntry ? parentEntry->_shadowCascades : 0;
  SortObject *sObj = AddSortObject(proxy, level, clipFlags, true, distance2, SortTransform{transform, false}, bits,
                                   nullptr);
  if (!sObj) return nullptr;
  sObj->_list = nullptr;
  sObj->_beg = 0;
  sObj->_end = 1;
  sObj->_root = root;
  sObj->_parent = parent;
  sObj->_parentLevel = uint8_t(parentLevel);
  // A proxy of class 2 keeps it; any other takes the class of its parent. So class 0 on a parent
  // of class 2 becomes 2, and class 2 on a parent of class 0 stays 2.
  int drawClass = proxy->PassNum(level);
  if (drawClass != 2 && parent && parent != proxy) drawClass = parent->PassNum(parentLevel);
  sObj->_alphaClass = int8_t(drawClass);
  return sObj;
}

void Scene::AddObjectRangeForDrawing(const InstanceRange &range, int clipFlags, bool shadowPossible) {
  if (shadowPossible)
    FailedAssertion(DrawListSource::File, DrawListSource::ShadowPossibleLine, DrawListSource::ShadowPossibleExpression);
  // Also rejects an empty range, so reading the first object below stays within the list.
  if (!range.list || range.beg < 0 || range.end > range.list->Size() || range.beg >= range.end) return;
  Object *first = (*range.list)[range.beg];
  if (first->MustBeDrawnAlone()) {
    for (int i = range.beg; i < range.end; ++i) AddObjectForDrawing((*range.list)[i], -1, clipFlags, false);
    return;
  }
  // One entry stands for the whole range, and the first object decides distance, size and density
  // for all. Level 255 is not negative, so no designated level is asked for; stored in an int8_t
  // it becomes -1.
  AddSortObject(first, 255, clipFlags, false, 0, SortTransform{first->Transform(), false}, 0, &range);
}

SortObject *Scene::AddSimpleObjectForDrawing(Object *object) {
  LODShape *shape = object->GetShape();
  if (!shape) return nullptr;
  const float radius = shape->_boundingSphere * object->Scale();
  const Vector3P position = object->Position();
  if (_camera->IsClipped(position, radius) != 0) return nullptr;
  Matrix4P toCamera;
  _camera->GetInvTransform(toCamera);
  // Measured along the view direction, not as a distance, so objects behind the camera go as well.
  if (toCamera.FastTransform(position).Z() < object->GetNearFactor() * _camera->Near()) return nullptr;
  const float d2 = (position - _camera->Position()).SquareSize();
  const float size = _camera->ProjectionScaleX() * _screenWidth * radius;
  // Drops the object once size / distance is below 2: with size 200 that is beyond 100.
  if (4.0f * d2 > size * size) return nullptr;

  SortObject *sObj = object->GetSortObject();
  if (!sObj) {
    sObj = NewSortObject(object, shape, radius);
    object->SetSortObject(sObj);
  }
  sObj->shape = shape;
  sObj->_radius = radius;
  sObj->_reducedQuality = false;
  // If level 0 is not loaded the entry is still filled and returned, but with NoLevel, so passes
  // that filter by level skip it.
  const bool loaded = shape->CheckLevelLoaded(0, true);
  sObj->_level = loaded ? -1 : Object::NoLevel;
  sObj->_wantedLevel = loaded ? 0 : Object::NoLevel;
  sObj->_shadowLevelBuffer = sObj->_shadowLevelVolume = Object::NoLevel;
  sObj->_shadowCascades = 0;
  sObj->_list = nullptr;
  sObj->_beg = 0;
  sObj->_end = 1;
  sObj->_instancePattern = 255;
  sObj->_root.Free();
  sObj->_parent.Free();
  sObj->_transform = SortTransform{object->Transform(), false};
  sObj->distance2 = d2;
  sObj->_alphaClass = 2;
  sObj->coveredArea = 0;
  sObj->_complexity = 0;
  sObj->_clipFlags = Camera::ClipAll;
  sObj->_frameCounter = _frameCounter;
  sObj->_frameId = CurrentFrameNumber();
  return sObj;
}
