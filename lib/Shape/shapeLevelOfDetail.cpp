// Choosing a model's level of detail by the faces it deserves on screen, and
// checking that a level's data, geometry and textures are present before it
// is drawn.
#include <cmath>

#include "El/Common/timeManager.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"

namespace {
// The frame budget categories the checks charge their loads to.
constexpr int LevelLoadingBudget = 4;
constexpr int GeometryLoadingBudget = 0;

bool TextureNotReady(const Texture *texture) { return texture && !texture->IsReady(); }
} // namespace

bool Shape::CheckTexturesReady() {
  if (_texturesReady) return true;
  for (int i = 0; i < _sections.Size(); ++i) {
    const ShapeSection &section = _sections[i];
    if (TextureNotReady(section.GetTexture())) return false;
    TexMaterial *material = section.GetMaterial();
    if (!material) continue;
    if (!material->IsLoaded()) return false;
    const int stages = material->GetStageCount();
    for (int stage = 0; stage < stages; ++stage)
      if (TextureNotReady(material->GetStageTexture(stage))) return false;
  }
  _texturesReady = true;
  return true;
}

float LODShape::ProjectedArea(float screenArea, float projX, float projY, float d2, float scale) const {
  const float g = screenArea * projX * projY;
  const Vector3P size = _minMax[1] - _minMax[0];
  const float side = (size.X() + size.Y() + size.Z()) / 6.0f * scale;
  const float a = side * side;
  if (a >= 2.0f * d2) return 2.0f * g;
  return g * a / d2;
}

int LODShape::FindLevelByFaces(float wanted, float tolerance, int first, int end) const {
  if (first < 0) first = 0;
  if (end > _nLods) end = _nLods;
  if (first >= end) return -1;
  if (!_lods[first] || wanted >= float(_lods[first]->NFaces())) return first;
  const int w = int(std::lround(wanted));
  int best = int(std::lround(tolerance + 0.5f));
  int answer = end - 1;
  for (int i = first; i < end; ++i) {
    if (!_lods[i]) continue;
    const int d = std::abs(w - _lods[i]->NFaces());
    if (d <= best) {
      best = d;
      answer = i;
    }
  }
  return answer;
}

int LODShape::LevelForArea(float wanted, float tolerance) const {
  return FindLevelByFaces(wanted, tolerance, 0, _nGraphical);
}

int LODShape::ShadowLevelForArea(float wanted, float tolerance, bool shadowBuffers) const {
  if (shadowBuffers) {
    const int first = _special[SLShadowBuffer];
    switch (_shadowSource) {
    case 0: break;
    case 1: return _shadowBufferCount > 0 ? first : -1;
    case 2: return first >= 0 ? FindLevelByFaces(wanted, tolerance, first, first + _shadowBufferCount) : -1;
    case 3: return -1;
    default: LogDebugLine("Error: Unknown shadow buffer source"); return -1;
    }
  }
  if (_minShadow >= _nGraphical) return -1;
  const int level = LevelForArea(wanted, tolerance);
  return level >= 0 && level < _minShadow ? _minShadow : level;
}

int LODShape::ShadowVolumeLevelForArea(float wanted, float tolerance) const {
  const int first = _special[SLShadowVolume];
  if (first < 0 || _shadowVolumeCount <= 0) return -1;
  return FindLevelByFaces(wanted, tolerance, first, first + _shadowVolumeCount);
}

bool LODShape::CheckLevelGeometryLoaded(int level, bool request) {
  if (!IsLevelIndex(level) || !_lods[level]) return false;
  ShapeRef *ref = _lods[level];
  Shape *shape = ref->GetShape();
  if (!shape) return false;
  if (shape->GetVertexBuffer() && shape->GetVertexBuffer()->IsComplete()) return true;
  if (CanUseVertexBuffer(ref, level) && GGlobalBudget().GetAvailable(GeometryLoadingBudget) <= 0 &&
      _vertexBufferUsage != 1)
    return false;
  if (shape->IsGeometryLoaded()) return true;
  if (!request || !shape->LoadGeometry()) return false;
  if (shape->HasLoadSource()) {
    // Placed at once in the bank's list of geometries it may release.
    GShapes().LockGeometry(shape);
    GShapes().UnlockGeometry(shape);
  }
  return true;
}

bool LODShape::CheckLevelLoaded(int level, bool request) {
  if (!IsLevelIndex(level) || !_lods[level]) return false;
  ShapeRef *ref = _lods[level];
  bool loaded = ref->IsLoaded();
  if (!loaded && request && GGlobalBudget().GetAvailable(LevelLoadingBudget) > 0) {
    BudgetScope scope(LevelLoadingBudget);
    loaded = ref->Request(true);
  }
  if (!loaded || !ref->GetShape()) return false;
  if (!CheckLevelGeometryLoaded(level, request)) return false;
  return ref->GetShape()->CheckTexturesReady();
}
