// The scene's point lights: the two registries lights join when they come
// to life, the per-frame choice of the lights that matter for the camera,
// the grid of 50 m cells whose lists light the objects at night, and the
// light lists each object is drawn with. Also the view rectangle of grid
// cells and the immediate draw of one object.
#include <algorithm>
#include <cmath>
#include <utility>

#include "El/Common/perfLog.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Containers/quickSort.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectLight.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/World/world.hpp"

namespace {
// Source position of the light grid's assertions.
constexpr const char *SceneLightsFile = "lib/Scene/sceneLights";
constexpr int LineGridWidth = 1046, LineGridDepth = 1047;

// Primary lights farther than the visible distance plus this are not drawn.
constexpr float PrimaryLightMargin = 500.0f;
// A secondary light counts when its perceived brightness over its squared
// distance exceeds this.
constexpr float SecondaryLightThreshold = 0.0001f;
// A cell list has room for this many lights when it is made.
constexpr int CellListCapacity = 8;
// The selection around a point: lights whose brightness is below this part
// of the (near-corrected) squared distance are skipped; a light nearer than
// ten times the radius is measured from the sphere's surface.
constexpr float InfluenceThreshold = 0.02f;
constexpr float NearTestFactor = 0.01f;
// Object flags: take the whole secondary list; take no lights.
constexpr uint32_t FlagAllLights = 0x80000000u, FlagNoLights = 0x40u;

// A light with what the influence order compares.
struct RankedLight {
  Ref<Light> light;
  float importance, distance2;
};

int FloorToCell(float v) { return RoundToInt(v - 0.5f); }
int CeilToCell(float v) { return RoundToInt(v + 0.5f); }

// Puts a weak link to the light into the first slot whose light is gone,
// else appends one.
void RegisterLight(AutoArray<LLink<Light>> &registry, Light *light) {
  for (LLink<Light> &link : registry) {
    if (link.IsNull()) {
      link = light;
      return;
    }
  }
  registry.Add(LLink<Light>(light));
}

void FillList(LightList &list, const Light *const *lights, int count) {
  list.Resize(0);
  for (int i = 0; i < count; ++i) list.Add(Ref<Light>(const_cast<Light *>(lights[i])));
}
} // namespace

// ---- registries ----

void Scene::AddLightPrimary(Light *light) { RegisterLight(_lightsPrimary, light); }
void Scene::AddLightSecondary(Light *light) { RegisterLight(_lightsSecondary, light); }

void Scene::ClearLights() {
  _lightsPrimary.Clear();
  _lightsSecondary.Clear();
}

// ---- per-frame selection ----

void Scene::SelectActiveLights(const AutoArray<LLink<Light>> &registry, LightList &active, bool primary) {
  active.Resize(0);
  const Vector3P camera = _camera->Position();
  const float reach = GVisibleDistance + PrimaryLightMargin;
  const float *sensitivity = GEngine ? GEngine->GetLightSensitivity() : nullptr;
  const float unit[3] = {1, 1, 1};
  for (const LLink<Light> &link : registry) {
    Light *light = link.GetLink();
    if (!light || !light->IsOn()) continue;
    const float d2 = light->GetPosition().Distance2(camera);
    if (d2 > reach * reach) continue;
    if (primary) {
      light->Draw(Camera::ClipAll, false);
    } else {
      const float perceived = light->GetImportanceWeighted(sensitivity ? sensitivity : unit);
      if (!(perceived > SecondaryLightThreshold * d2)) continue;
    }
    active.Add(Ref<Light>(light));
  }
  // Highest importance over squared distance first.
  QuickSortUnstable(active.Data(), active.Size(), [&camera](const Ref<Light> &a, const Ref<Light> &b) {
    const float da = a->GetPosition().Distance2(camera), db = b->GetPosition().Distance2(camera);
    const float ia = a->GetImportance() * db, ib = b->GetImportance() * da;
    return ia > ib ? -1 : ia < ib ? 1 : 0;
  });
  if (active.Size() > MaxActiveLights) active.Resize(MaxActiveLights);
}

void Scene::SelectPrimaryLights() { SelectActiveLights(_lightsPrimary, _activeLightsPrimary, true); }
void Scene::SelectSecondaryLights() { SelectActiveLights(_lightsSecondary, _activeLightsSecondary, false); }

// ---- light grid ----

void Scene::BuildLightGrid() {
  static PerfCounter profile("selLi", "scene", &GTimingCounters());
  ProfileScope scope(&profile, profile.IsEnabled());
  if (_activeLightsSecondary.Size() == 0 || _mainLight->NightFactor() < NightFactorLights) {
    _lightGrid.Clear();
    _lightGridRect = GridRect();
    return;
  }
  GridRect rect;
  GetViewRectangle(rect, std::min(_objectFogEnd, GObjectViewDistance), LightGridCell);
  const int width = rect.x1 - rect.x0 + 1, depth = rect.z1 - rect.z0 + 1;
  if (width <= 0) FailedAssertion(SceneLightsFile, LineGridWidth, "dx > 0");
  if (depth <= 0) FailedAssertion(SceneLightsFile, LineGridDepth, "dz > 0");
  if (width <= 0 || depth <= 0) {
    // Without cells a lookup would index outside the grid: no grid, as by
    // day.
    _lightGrid.Clear();
    _lightGridRect = GridRect();
    return;
  }
  _lightGridRect = rect;
  _lightGrid.Resize(width * depth);
  // The positions and importances of the active lights, asked once for all
  // cells.
  AutoArray<ActiveLightCache, MemAllocLocal<ActiveLightCache, MaxActiveLights>> cache;
  cache.Realloc(_activeLightsSecondary.Size());
  for (const Ref<Light> &light : _activeLightsSecondary)
    cache.Add(ActiveLightCache{light->GetPosition(), light->GetImportance()});
  int index = 0;
  for (int j = 0; j < depth; ++j) {
    for (int i = 0; i < width; ++i, ++index) {
      Ref<GridItemLightList> &cell = _lightGrid[index];
      if (!cell) {
        cell = new GridItemLightList;
        cell->Realloc(CellListCapacity);
      }
      cell->Resize(0);
      const float x = float(rect.x0 + i) * LightGridCell + LightGridCell * 0.5f;
      const float z = float(rect.z0 + j) * LightGridCell + LightGridCell * 0.5f;
      const float y = _landscape ? _landscape->SurfaceY(x, z) : 0.0f;
      SelectLightsOf(Vector3P(x, y, z), LightCellRadius, *cell, cache.Data());
    }
  }
}

const LightList *Scene::GetLightsAt(float x, float z) const {
  if (_lightGrid.Size() == 0) return &_lightsNone;
  return _lightGrid[LightGridIndex(x, z)].GetRef();
}

// ---- glow shapes ----

void Scene::AddLightShape(LODShapeWithShadow *shape, const Color &colour, const Matrix4P &transform, float scale,
                          bool faceCamera) {
  Ref<ObjectLight> object = new ObjectLight(shape, CreateObjectId{-1, ObjectId()});
  Color tint = colour;
  tint.a = _mainLight->NightFactor();
  object->SetConstantColor(UnpackColor(PackedColor(tint)));
  object->SetTransform(transform);
  const Vector3P center = shape ? shape->BoundingCenter() : VZero;
  const Vector3P position = transform.FastTransform(center * scale);
  if (faceCamera) object->SetOrient((position - _camera->Position()).Normalized(), VUp);
  if (object->Scale() > 0) {
    Matrix3P orientation = object->Orientation();
    orientation *= scale / object->Scale();
    object->SetOrientation(orientation);
  }
  object->SetPosition(position);
  AddObjectForDrawing(object, 0, Camera::ClipAll, false);
}

void Scene::AddDrawObject(Object *object) { AddObjectForDrawing(object, 0, Camera::ClipAll, false); }

// ---- light lists of objects ----

LightList &Scene::SelectLights(const Vector3P &position, float radius, LightList &out) const {
  return SelectLightsOf(position, radius, out, nullptr);
}

LightList &Scene::SelectLightsOf(const Vector3P &position, float radius, LightList &out,
                                 const ActiveLightCache *cache) const {
  const float r2 = radius * radius;
  const int n = _activeLightsSecondary.Size();
  for (int i = 0; i < n; ++i) {
    const Ref<Light> &light = _activeLightsSecondary[i];
    const float d2 = (cache ? cache[i].position : light->GetPosition()).Distance2(position);
    float x = d2;
    if (d2 * NearTestFactor < r2) {
      const float e = std::max(0.0f, std::sqrt(d2) - radius);
      x = e * e;
    }
    const float importance = cache ? cache[i].importance : light->GetImportance();
    if (InfluenceThreshold * x > importance) continue;
    if (light->IsOutsideBeam(position, radius)) continue;
    out.Add(light);
  }
  const int count = out.Size();
  if (count >= 2) {
    // The order of Light::CompareForSphere, with each light's sort
    // importance and squared distance from the reference point taken once.
    const Vector3P from = Light::SphereReference(position, radius, _camera->Position());
    AutoArray<RankedLight, MemAllocLocal<RankedLight, 64>> ranked;
    ranked.Realloc(count);
    for (Ref<Light> &light : out) {
      const float importance = light->GetSortImportance(), distance2 = light->GetPosition().Distance2(from);
      ranked.Add(RankedLight{std::move(light), importance, distance2});
    }
    QuickSortUnstable(ranked.Data(), count, [](const RankedLight &a, const RankedLight &b) {
      const float d = a.importance * b.distance2 - b.importance * a.distance2;
      return d > 0 ? -1 : d < 0 ? 1 : 0;
    });
    const int maxLights = GEngine ? GEngine->GetMaxLights() : 0;
    const int kept = std::max(0, std::min(count, maxLights));
    for (int i = 0; i < kept; ++i) out[i] = std::move(ranked[i].light);
    out.Resize(kept);
  }
  return out;
}

const LightList &Scene::GetObjectLights(const Vector3P &position, const Object *object, int level,
                                        LightList &out) const {
  const uint32_t flags = object->GetObjectSpecialFlags() | object->GetSpecialFlags();
  if (flags & FlagAllLights) return _activeLightsSecondary;
  if (_mainLight->NightFactor() < NightFactorLights) return _lightsNone;
  if (object->SelectOwnLights()) return SelectLights(position, LightCellRadius, out);
  if (flags & FlagNoLights) return _lightsNone;
  const LightList *cell = GetLightsAt(position.X(), position.Z());
  return cell ? *cell : _lightsNone;
}

void Scene::SetActiveLightsPrimary(const Light *const *lights, int count) {
  FillList(_activeLightsPrimary, lights, count);
}
void Scene::SetActiveLightsSecondary(const Light *const *lights, int count) {
  FillList(_activeLightsSecondary, lights, count);
}

void Scene::ClearLightLists() {
  _activeLightsPrimary.Resize(0);
  _activeLightsSecondary.Resize(0);
  for (Ref<GridItemLightList> &cell : _lightGrid)
    if (cell) cell->Resize(0);
}

int Scene::CompareByLights(const Vector3P &a, const Vector3P &b) const {
  if (_lightGrid.Size() == 0) return 0;
  const int ca = LightGridIndex(a.X(), a.Z()), cb = LightGridIndex(b.X(), b.Z());
  if (ca == cb) return 0;
  const LightList *la = _lightGrid[ca].GetRef(), *lb = _lightGrid[cb].GetRef();
  const int na = la ? la->Size() : 0, nb = lb ? lb->Size() : 0;
  if (na != nb) return na < nb ? -1 : 1;
  for (int i = 0; i < na; ++i) {
    const Light *x = (*la)[i].GetRef(), *y = (*lb)[i].GetRef();
    if (x != y) return std::less<const Light *>()(x, y) ? -1 : 1;
  }
  return 0;
}

// ---- view grid ----

void Scene::GetViewRectangle(GridRect &out, float distance, float cellSize) const {
  const Camera &camera = *_camera;
  const Vector3P &p = camera.Position();
  const Vector3P x = camera.Orientation().DirectionAside() * (camera.Left() * distance);
  const Vector3P y = camera.Orientation().DirectionUp() * (camera.Top() * distance);
  const Vector3P v = p + camera.Orientation().Direction() * distance;
  const Vector3P points[6] = {p, v, v + x + y, v + x - y, v - x + y, v - x - y};
  float minX = p.X(), maxX = p.X(), minZ = p.Z(), maxZ = p.Z();
  for (const Vector3P &q : points) {
    minX = std::min(minX, q.X()), maxX = std::max(maxX, q.X());
    minZ = std::min(minZ, q.Z()), maxZ = std::max(maxZ, q.Z());
  }
  out.x0 = std::max(FloorToCell(minX / cellSize) - 1, FloorToCell((p.X() - distance) / cellSize));
  out.z0 = std::max(FloorToCell(minZ / cellSize) - 1, FloorToCell((p.Z() - distance) / cellSize));
  out.x1 = std::min(CeilToCell(maxX / cellSize) + 1, CeilToCell((p.X() + distance) / cellSize));
  out.z1 = std::min(CeilToCell(maxZ / cellSize) + 1, CeilToCell((p.Z() + distance) / cellSize));
}

int Scene::LightGridIndex(float x, float z) const {
  const GridRect &r = _lightGridRect;
  const int cx = std::min(std::max(FloorToCell(x * 0.02f), r.x0), r.x1);
  const int cz = std::min(std::max(FloorToCell(z * 0.02f), r.z0), r.z1);
  return (r.x1 - r.x0 + 1) * (cz - r.z0) + (cx - r.x0);
}

void Scene::DrawObjectNow(Object *object) {
  const Matrix4P transform = object->Transform();
  const float distance2 = transform.Position().Distance2(_camera->Position());
  object->Draw(-1, 0, 63, DefaultDrawParameters, ObjectDrawInfo(), distance2, transform, nullptr);
}
