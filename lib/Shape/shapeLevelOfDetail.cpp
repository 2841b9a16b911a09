// Choosing a model's level of detail by the faces it deserves on screen, and
// checking that a level's data, geometry and textures are present before it
// is drawn.
#include <cmath>

#include "El/Common/timeManager.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"

namespace {
// The frame budget categories the checks charge their loads to.
constexpr int LevelLoadingBudget = 4;
constexpr int GeometryLoadingBudget = 0;

// A section or stage without a texture counts as ready, so a null pointer never holds a level
// back.
bool TextureNotReady(const Texture *texture) { return texture && !texture->IsReady(); }

// Whether the level's data is in memory; with request a missing level is
// loaded now while the frame's level-loading budget lasts, and the time is
// charged to it.
bool LevelDataLoaded(ShapeRef *ref, bool request) {
  if (ref->IsLoaded()) return true;
  // The budget is tested before the load and not during it, so the last load of a frame may run
  // past what was left.
  if (!request || GGlobalBudget().GetAvailable(LevelLoadingBudget) <= 0) return false;
  BudgetScope scope(LevelLoadingBudget);
  return ref->Request(true);
}
} // namespace

// The answer latches: once every section has passed, _texturesReady is set and later calls return
// without walking the sections. A failed walk stores nothing and starts again from section 0 on
// the next call.
bool Shape::CheckTexturesReady() {
  if (_texturesReady) return true;
  for (int i = 0; i < _sections.Size(); ++i) {
    const ShapeSection &section = _sections[i];
    if (TextureNotReady(section.GetTexture())) return false;
    TexMaterial *material = section.GetMaterial();
    if (!material) continue;
    // The material must be loaded before its stage count and stage textures are read.
    if (!material->IsLoaded()) return false;
    const int stages = material->GetStageCount();
    for (int stage = 0; stage < stages; ++stage)
      if (TextureNotReady(material->GetStageTexture(stage))) return false;
  }
  _texturesReady = true;
  return true;
}

// Estimates the screen area a model covers from its bounding box and squared distance d2. The side
// is half the mean box extent, times scale: a 6 x 6 x 6 box at scale 1 gives side 3 and a = 9, so
// at d2 = 900 the result is one hundredth of g.
float LODShape::ProjectedArea(float screenArea, float projX, float projY, float d2, float scale) const {
  const float g = screenArea * projX * projY;
  const Vector3P size = _minMax[1] - _minMax[0];
  const float side = (size.X() + size.Y() + size.Z()) / 6.0f * scale;
  const float a = side * side;
  // Caps the result at 2g for a near model. The formula below gives the same 2g at a = 2 * d2, so
  // there is no jump, and d2 = 0 ends here before the division.
  if (a >= 2.0f * d2) return 2.0f * g;
  return g * a / d2;
}

// Searches [first, end), clipped to the existing levels, for the face count nearest to wanted. An
// empty range gives -1. When no level is within the tolerance the answer is end - 1, whose slot is
// not checked, so callers must cope with an empty one.
int LODShape::FindLevelByFaces(float wanted, float tolerance, int first, int end) const {
  if (first < 0) first = 0;
  if (end > _nLods) end = _nLods;
  if (first >= end) return -1;
  if (!_lods[first]) return first;
  const int firstFaces = _lods[first]->NFaces();
  if (wanted >= float(firstFaces)) return first;
  const int w = int(std::lround(wanted));
  // The tolerance is the first distance to beat. With wanted 500 and tolerance 200 it becomes 201;
  // levels of 1000, 600, 450 and 100 faces differ by 500, 100, 50 and 400, so the third is chosen.
  int best = int(std::lround(tolerance + 0.5f));
  int answer = end - 1;
  for (int i = first; i < end; ++i) {
    if (!_lods[i]) continue;
    const int d = std::abs(w - (i == first ? firstFaces : _lods[i]->NFaces()));
    // With <= a tie goes to the later level, and a difference equal to the rounded tolerance still
    // counts.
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

// Source 0 leaves the switch and shares the graphical levels below; 1 takes the first shadow
// buffer level whatever the wanted count; 2 searches the shadow buffer levels by faces; 3 casts
// nothing. A result of -1 means no shadow level.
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
  // A graphical level below _minShadow is raised to it, while -1 passes through unchanged.
  return level >= 0 && level < _minShadow ? _minShadow : level;
}

int LODShape::ShadowLevelForArea(float wanted, float tolerance) const {
  // Before an engine exists the model is treated as drawn without shadow buffers.
  return ShadowLevelForArea(wanted, tolerance, GEngine && GEngine->DrawsShadowBuffers());
}

int LODShape::ShadowVolumeLevelForArea(float wanted, float tolerance) const {
  const int first = _special[SLShadowVolume];
  if (first < 0 || _shadowVolumeCount <= 0) return -1;
  return FindLevelByFaces(wanted, tolerance, first, first + _shadowVolumeCount);
}

namespace {
// The geometry step of the readiness check for a level whose data is in
// memory.
bool LevelGeometryPresent(LODShape &model, ShapeRef *ref, Shape *shape, int level, bool request) {
  // A complete vertex buffer is enough by itself, so the geometry need not be in memory. Failing
  // that, the budget test comes before the test for loaded geometry, and a level that could use a
  // buffer is refused once the geometry budget is spent.
  if (shape->GetVertexBuffer() && shape->GetVertexBuffer()->IsComplete()) return true;
  // Usage mode 1 keeps the geometry for its buffers: no need to ask.
  if (model._vertexBufferUsage != 1 && model.CanUseVertexBuffer(ref, level) &&
      GGlobalBudget().GetAvailable(GeometryLoadingBudget) <= 0)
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
} // namespace

// Unlike CheckLevelLoaded this ignores textures, so a level can pass here and still fail there.
bool LODShape::CheckLevelGeometryLoaded(int level, bool request) {
  if (!IsLevelIndex(level) || !_lods[level]) return false;
  ShapeRef *ref = _lods[level];
  if (!LevelDataLoaded(ref, request)) return false;
  Shape *shape = ref->GetShape();
  return shape && LevelGeometryPresent(*this, ref, shape, level, request);
}

bool LODShape::CheckLevelLoaded(int level, bool request) {
  if (!IsLevelIndex(level) || !_lods[level]) return false;
  ShapeRef *ref = _lods[level];
  if (!LevelDataLoaded(ref, request)) return false;
  Shape *shape = ref->GetShape();
  // The order matters: geometry is examined only for a shape in memory, and textures only once the
  // geometry is present.
  return shape && LevelGeometryPresent(*this, ref, shape, level, request) && shape->CheckTexturesReady();
}

int LODShape::GetLevelFaces(int level) const {
  if (!IsLevelIndex(level) || !_lods[level]) return 0;
  return _lods[level]->NFaces();
}

namespace {
// A level drawable now: its data and its geometry are in memory.
bool LevelUsable(const LODShape &model, int level) {
  if (!model.IsLevelIndex(level)) return false;
  const ShapeRef *ref = model.LevelRef(level);
  if (!ref || !ref->IsLoaded()) return false;
  const Shape *shape = ref->GetShape();
  return shape && shape->IsGeometryLoaded();
}

// Keeps the chosen level's geometry in memory for this frame.
void TouchLevel(const LODShape &model, int level) {
  if (!model.IsLevelIndex(level)) return;
  Shape *shape = model.LevelShape(level);
  if (!shape || shape->IsGeometryLoaded() || !shape->HasLoadSource()) return;
  GShapes().LockGeometry(shape);
  GShapes().UnlockGeometry(shape);
}
} // namespace

// Returns the level itself if it can be made ready, else a usable neighbour. A level outside
// [first, end) comes back untouched, so -1 stays -1. Substitutes are not requested from disk; only
// the wanted level is.
int LODShape::UseLoadedLevel(int level, bool orLast, int first, int end) {
  if (level < first || level >= end) return level;
  if (CheckLevelLoaded(level, true)) return level;
  if (end - first > 1) {
    const int wanted = GetLevelFacesChecked(level);
    int candidate = -1;
    int score = 0;
    if (level - 1 >= first && LevelUsable(*this, level - 1)) {
      candidate = level - 1;
      score = std::abs(GetLevelFaces(level - 1) - wanted);
    }
    for (int i = level + 1; i < end; ++i) {
      if (LevelUsable(*this, i)) {
        const int d = std::abs(GetLevelFaces(i) - wanted);
        // The strict comparison lets level - 1 win a tie. With 500 faces wanted, 800 before and
        // 300 after differ by 300 and 200, so the later level is taken.
        if (candidate < 0 || d < score) {
          candidate = i;
          score = d;
        }
      }
      // With level - 1 usable only level + 1 is compared with it; otherwise the walk ends at the
      // first usable later level.
      if (candidate >= 0) break;
    }
    if (candidate >= 0) {
      TouchLevel(*this, candidate);
      return candidate;
    }
  }
  return orLast ? end - 1 : -1;
}

// Like UseLoadedLevel, but also weighs how far the textures have arrived. A level with full
// textures wins, then the best partly textured one, then end - 1 or -1 as orLast says. A level
// equal to last is returned without any check.
int LODShape::UseLevel(int level, bool orLast, int first, int end, float distance2, int last) {
  if (level < first || level >= end || level == last) return level;
  const float textureDistance = 2.0f * (distance2 + 1.0f);
  int partial = -1;
  float partialValue = 0;
  if (CheckLevelLoaded(level, true)) {
    float quality = 1;
    if (LevelShape(level)->PrepareTextures(textureDistance, nullptr, false, &quality) == 0) return level;
    partial = level;
    partialValue = quality;
  }
  if (end - first > 1) {
    // The level in last is kept when it is still complete, without requesting a load, before any
    // other substitute is considered.
    if (last >= first && last < end && CheckLevelLoaded(last, false)) return last;
    const int wanted = GetLevelFacesChecked(level);
    int full = -1;
    int fullScore = 0;
    // The quality a level reports once its textures were asked for; -1 when
    // it is not usable.
    auto examine = [&](int i) -> float {
      if (!LevelUsable(*this, i)) return -1;
      float quality = 1;
      LevelShape(i)->PrepareTextures(textureDistance, nullptr, false, &quality);
      return quality;
    };
    if (level - 1 >= first) {
      const float q = examine(level - 1);
      if (q >= 1) {
        full = level - 1;
        fullScore = std::abs(GetLevelFaces(level - 1) - wanted);
      } else if (q >= 0 && q > partialValue) {
        partial = level - 1;
        partialValue = q;
      }
    }
    for (int i = level + 1; i < end; ++i) {
      const int faces = GetLevelFaces(i);
      const int d = std::abs(faces - wanted);
      // Once a fully textured level is known, one that is no nearer in faces cannot improve on it,
      // and its textures are not asked for.
      if (full >= 0 && d >= fullScore) break;
      const float q = examine(i);
      if (q >= 1) {
        full = i;
        fullScore = d;
      } else if (q >= 0) {
        const float ratio = wanted > 0 ? float(faces) / float(wanted) : 1.0f;
        // Discounts a partly textured level by its share of the wanted faces. Quality 0.5 with 250
        // of 500 faces gives 0.5 * (0.8 * 0.5 + 0.2) = 0.3, so it loses to a level already held at
        // 0.4.
        const float value = q * (0.8f * ratio + 0.2f);
        if (value > partialValue) {
          partial = i;
          partialValue = value;
        }
      }
      if (full >= 0) break;
    }
    if (full >= 0) {
      TouchLevel(*this, full);
      return full;
    }
  }
  if (partial >= 0) {
    TouchLevel(*this, partial);
    return partial;
  }
  return orLast ? end - 1 : -1;
}

int LODShape::UseLevel(int level, float distance2, bool orLast, int last) {
  // A negative level is drawn as level 0, so a failed choice does not hide the model here.
  return UseLevel(level < 0 ? 0 : level, orLast, 0, _nGraphical, distance2, last);
}

int LODShape::UseShadowBufferLevel(int level, bool orLast) {
  int first = 0;
  int end = _nGraphical;
  // The range must match the one ShadowLevelForArea chose from: graphical levels for source 0,
  // shadow buffer levels otherwise. A level outside it is logged and returned as it came.
  if (_shadowSource != 0 && _special[SLShadowBuffer] >= 0) {
    first = _special[SLShadowBuffer];
    end = first + _shadowBufferCount;
  }
  if (level >= first && level < end) return UseLoadedLevel(level, orLast, first, end);
  if (level >= 0 && level != NoLevel) {
    const float resolution = IsLevelIndex(level) ? _resolutions[level] : 0.0f;
    LogDebugLine("Error: %s : %f SB shadow lod expected in this level", GetName(), double(resolution));
  }
  return level;
}

int LODShape::UseNearestLoadedLevel(int level, bool orLast) {
  if (level < 0 || level >= _nGraphical) return level;
  if (CheckLevelGeometryLoaded(level, true)) return level;
  const int wanted = GetLevelFaces(level);
  int best = -1;
  int bestScore = 0;
  for (int i = 0; i < _nGraphical; ++i) {
    // Looks through all graphical levels and not just the neighbours, but without requesting
    // loads. On equal distance the lower index stays.
    if (i == level || !CheckLevelGeometryLoaded(i, false)) continue;
    const int d = std::abs(GetLevelFaces(i) - wanted);
    if (best < 0 || d < bestScore) {
      best = i;
      bestScore = d;
    }
  }
  if (best >= 0) {
    TouchLevel(*this, best);
    return best;
  }
  return orLast ? _nGraphical - 1 : -1;
}

int LODShape::UseShadowVolumeLevel(int level) {
  const int first = _special[SLShadowVolume];
  if (!_preferShadowVolume || first < 0) return level;
  // Passing false for orLast means that no usable volume gives -1 and not an unready level.
  return UseLoadedLevel(level, false, first, first + _shadowVolumeCount);
}

// Needs only a shape in memory, not geometry or textures. Later levels are searched to the end
// before earlier ones, so nearest is by direction first: asked for 2 with 1 and 5 ready, it
// returns 5.
int LODShape::FindNearestReadyLevel(int level) const {
  if (!IsLevelIndex(level)) return -1;
  auto ready = [this](int i) { return _lods[i] && _lods[i]->GetShape(); };
  if (ready(level)) return level;
  for (int i = level + 1; i < _nLods; ++i)
    if (ready(i)) return i;
  for (int i = level - 1; i >= 0; --i)
    if (ready(i)) return i;
  return -1;
}
