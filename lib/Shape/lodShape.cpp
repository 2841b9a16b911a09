// The model: its levels, their classification by resolution, the choice of
// the shadow level and the model-wide values derived from the levels.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "El/Common/timeManager.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/txtBank.hpp"

namespace {

// Missing text and text without a leading number both give 0, and "12abc" gives 12. The clamp
// matters where long is wider than int.
int PropertyInt(const RString &value) {
  if (!value.Data()) return 0;
  long v = std::strtol(value.Data(), nullptr, 10);
  return int(std::clamp<long>(v, INT32_MIN, INT32_MAX));
}

// Both ends are widened by 0.001 and exclusive. The shadow ranges still do not overlap: one ends
// at 10999.001, the next starts at 10999.999.
bool InRange(double r, double low, double high) { return r > low - 0.001 && r < high + 0.001; }

bool IsShadowVolumeRange(double r) { return InRange(r, 10000, 10999); }
bool IsShadowBufferRange(double r) { return InRange(r, 11000, 11999); }
bool IsInteriorShadowVolume(double r) {
  return ResolutionRelative(r, 1.8e16) || ResolutionRelative(r, 1.9e16) || ResolutionRelative(r, 2e16);
}

// The kind of a special resolution in the table's order; -1 for none.
int SpecialKindOf(double r) {
  if (ResolutionNear(r, 1e13, 1e10)) return SLGeometry;
  if (ResolutionNear(r, 1e15, 1e12)) return SLMemory;
  if (ResolutionNear(r, 2e15, 2e12)) return SLLandContact;
  if (ResolutionNear(r, 3e15, 3e12)) return SLRoadway;
  if (ResolutionRelative(r, 4e15)) return SLPaths;
  if (ResolutionRelative(r, 5e15)) return SLHitpoints;
  if (IsShadowVolumeRange(r)) return SLShadowVolume;
  if (IsShadowBufferRange(r)) return SLShadowBuffer;
  if (ResolutionRelative(r, 6e15)) return SLViewGeometry;
  if (ResolutionRelative(r, 7e15)) return SLFireGeometry;
  if (ResolutionRelative(r, 1.3e16)) return SLViewPilotGeometry;
  if (ResolutionRelative(r, 1.5e16)) return SLViewGunnerGeometry;
  if (ResolutionRelative(r, 8e15)) return SLViewCargoGeometry;
  if (ResolutionRelative(r, 2.1e16)) return SLWreck;
  return -1;
}

} // namespace

// The checks run in order and the first match wins. A resolution without a name is returned as a
// number, such as "2.5".
const char *LevelResolutionName(float resolution) {
  double r = resolution;
  if (ResolutionNear(r, 1e13, 1e10)) return "geometry";
  if (ResolutionNear(r, 1e15, 1e12)) return "memory";
  if (ResolutionNear(r, 2e15, 2e12)) return "landContact";
  if (ResolutionNear(r, 3e15, 3e12)) return "roadway";
  if (ResolutionRelative(r, 4e15)) return "paths";
  if (ResolutionRelative(r, 5e15)) return "hitpoints";
  if (ResolutionRelative(r, 6e15)) return "geometryView";
  if (ResolutionRelative(r, 7e15)) return "geometryFire";
  if (ResolutionRelative(r, 1.3e16)) return "geometryViewPilot";
  if (ResolutionRelative(r, 1.5e16)) return "geometryViewGunner";
  if (ResolutionRelative(r, 8e15)) return "geometryViewCargo";
  if (ResolutionRelative(r, 1000)) return "VIEW_GUNNER";
  if (ResolutionRelative(r, 1100)) return "VIEW_PILOT";
  if (ResolutionRelative(r, 1200)) return "VIEW_CARGO";
  if (ResolutionRelative(r, 2.1e16)) return "wreck";
  // The buffer is shared by all calls, so a numeric name lasts only until the next one is
  // formatted; copy it to keep it.
  static char buffer[64];
  CrtFormat(buffer, sizeof buffer, "%g", r);
  return buffer;
}

// For example, 500 gives 0, 11000 gives 1, 10500 gives 2 and 1e13 gives 3. Interior shadow volumes
// have no special kind, so the default branch picks them out and gives them 2 as well.
int LevelCategory(float resolution) {
  double r = resolution;
  if (r <= 900) return 0;
  switch (SpecialKindOf(r)) {
  case SLGeometry:
  case SLViewGeometry:
  case SLFireGeometry:
  case SLViewPilotGeometry:
  case SLViewCargoGeometry:
  case SLViewGunnerGeometry:
  case SLMemory:
  case SLLandContact:
  case SLRoadway:
  case SLPaths:
  case SLHitpoints:
    return 3;
  case SLShadowVolume:
    return 2;
  case SLShadowBuffer:
    return 1;
  default:
    return IsInteriorShadowVolume(r) ? 2 : 0;
  }
}

// ---- construction ------------------------------------------------------------------------

LODShape::LODShape() { Reset(); }

// The levels go first, because that step calls the registered handlers, and the animation holder
// is one of them after SetAnimations; it must still exist then. The loop then frees all slots,
// including those SetLevelShape may have filled beyond the level count.
LODShape::~LODShape() {
  ReleaseLevels();
  _animations.reset();
  for (int i = MaxLODLevels - 1; i >= 0; --i) _lods[i].Free();
  if (IsLinked()) Unlink();
}

// Clears the level count but not the slots; freeing levels and telling handlers is the work of
// ReleaseLevels.
void LODShape::Reset() {
  _autoCenter = true;
  _lockAutoCenter = false;
  _canOcclude = _canBeOccluded = false;
  _forceNotAlpha = false;
  _shadowSource = 0;
  _preferShadowVolume = true;
  _levelBlending = false;
  _skeletonSource.Free();
  _isThroughShader = false;
  _specialFlags = _andHints = _orHints = 0;
  _nLods = 0;
  _loading = false;
  _loadFlags = 0;
  _minMax[0] = _minMax[1] = _boundingCenter = _geometryCenter = _aimingCenter = _centerOfMass = Vector3P(0, 0, 0);
  _boundingSphere = _geometrySphere = 0;
  // -1 marks a kind the model does not have; 0 would mean the first level.
  for (int8_t &s : _special) s = -1;
  _shadowVolumeCount = _shadowBufferCount = 0;
  _visualShadow = false;
  _frequent = false;
  _invInertia = M3Identity;
  _inertia = M3Identity;
  _mass = 0;
  // A large finite number stands for the inverse of zero mass, as it does for zero armor in
  // SetArmor.
  _invMass = 1e10f;
  _geomComponents = new ConvexComponents;
  _viewComponents = new ConvexComponents;
  _fireComponents = new ConvexComponents;
  _massArray.Clear();
  _pointMasses.Clear();
  _viewDensity = -100;
  _streaming = false;
  _minShadow = 0;
  _nGraphical = 0;
  _color = _colorTop = PackedColor(0xff000000);
  _mapType = 22;
}

// Levels that are not loaded add nothing, so the sum of a streamed model changes as its levels
// come and go.
double LODShape::GetMemoryUsed() const {
  double total = 0;
  for (int i = 0; i < _nLods; ++i)
    if (_lods[i] && _lods[i]->IsLoaded() && _lods[i]->GetShape()) total += _lods[i]->GetShape()->GetMemoryUsed();
  return total;
}

// The crown is expected to be computed beforehand. If it was not, the check is reported and the
// const_cast lets this const getter compute it now.
void LODShape::GetTreeCrown(Vector3P (&box)[2]) const {
  if (!_treeCrown) {
    constexpr int LineNoTreeCrown = 9406;
    FailedCheck(ShapeSource::File, LineNoTreeCrown, "Tree crown?");
    const_cast<LODShape *>(this)->CalculateTreeCrown();
  }
  box[0] = _treeCrown[0];
  box[1] = _treeCrown[1];
}

// The inverse and the natural logarithm are kept beside the armor and must change with it: 100
// gives 0.01 and about 4.605. Values up to 1e-10, zero and negative ones included, take fixed
// substitutes instead of a division by zero or an invalid logarithm.
void LODShape::SetArmor(float armor) {
  _armor = armor;
  if (armor > 1e-10f) {
    _invArmor = 1.0f / armor;
    _logArmor = std::log(armor);
  } else {
    _invArmor = 1e10f;
    _logArmor = 25;
  }
}

// Copies the derived values too, which saves computing the logarithm again.
void LODShape::CopyArmor(const LODShape &src) {
  _armor = src._armor;
  _invArmor = src._invArmor;
  _logArmor = src._logArmor;
}

// ---- levels ------------------------------------------------------------------------------

int LODShape::AddShape(Shape *shape, float resolution) {
  // Face indices and level indices are small: a model holds at most 32
  // levels, and a 33rd is refused without touching the model.
  if (_nLods >= MaxLODLevels) return -1;
  int index = _nLods;
  _lods[index] = new ShapeRefPermanent(shape);
  _resolutions[index] = resolution;
  // The count must grow before the update, which scans only the levels below it.
  ++_nLods;
  UpdateSpecialLevels();
  return index;
}

// Replaces the slot alone: the level count, the resolution and the special level indices stay as
// they were.
void LODShape::SetLevelShape(int level, Shape *shape) {
  if (level < 0 || level >= MaxLODLevels) return;
  _lods[level] = new ShapeRefPermanent(shape);
}

// Relies on levels sorted by rising resolution. With 1, 2, 1000, 10000, 10010 and 1e13, the
// graphical count is 2, the shadow volumes start at level 3 with a count of 2, and the geometry is
// level 5.
void LODShape::FindSpecialLevels() {
  for (int8_t &s : _special) s = -1;
  _shadowVolumeCount = _shadowBufferCount = 0;
  _nGraphical = _nLods;
  for (int i = 0; i < _nLods; ++i) {
    double r = _resolutions[i];
    if (r <= 900) continue;
    if (i < _nGraphical) _nGraphical = i;
    int kind = SpecialKindOf(r);
    if (kind == SLShadowVolume || kind == SLShadowBuffer) {
      // Shadow kinds keep their first level and a count, so their levels must be adjacent for the
      // pair to describe them. For the other kinds the last match wins.
      if (_special[kind] < 0) _special[kind] = int8_t(i);
      ++(kind == SLShadowVolume ? _shadowVolumeCount : _shadowBufferCount);
    } else if (kind >= 0) {
      _special[kind] = int8_t(i);
    } else if (r >= 10000 && !IsInteriorShadowVolume(r)) {
      LogReportLine("%s: Unknown spec lod (%g)", GetName(), r);
    }
  }
}

// Visual levels cast the shadow when there is no shadow volume, or when the geometry level's
// "shadow" property is "hybrid". Needs the special levels, the graphical count and the lowest
// shadow level to be up to date.
void LODShape::UpdateVisualShadowFlag() {
  _visualShadow = false;
  if (_specialFlags & 0x2) return;
  // No visual level is left that may cast a shadow.
  if (_minShadow >= _nGraphical) return;
  int geometry = FindGeometryLevel();
  bool hybrid = false;
  if (geometry >= 0) {
    ShapeUsedLock lock(this, geometry);
    hybrid = lock && lock->GetNamedProperty("shadow") == "hybrid";
  }
  if (FindShadowVolume() < 0 || hybrid) _visualShadow = true;
}

// Must run again whenever levels are added, dropped or moved, since it stores indices.
void LODShape::UpdateSpecialLevels() {
  FindSpecialLevels();
  UpdateVisualShadowFlag();
  for (SpecialLevel kind : {SLGeometry, SLViewGeometry, SLFireGeometry}) {
    int level = _special[kind];
    if (level >= 0 && LevelShape(level)) LevelShape(level)->AddFlags(0x280100);
  }
  // The order of these two fallbacks matters: fire geometry takes the view level after that one
  // may itself have fallen back. With only a geometry at level 5, both become 5.
  if (_special[SLViewGeometry] < 0) _special[SLViewGeometry] = _special[SLGeometry];
  if (_special[SLFireGeometry] < 0) _special[SLFireGeometry] = _special[SLViewGeometry];
  int geometry = _special[SLGeometry];
  if (geometry >= 0) {
    ShapeUsedLock lock(this, geometry);
    if (lock) {
      // A positive property on the geometry level overrides even a dedicated fire or view level.
      if (PropertyInt(lock->GetNamedProperty("firegeometry")) > 0) _special[SLFireGeometry] = int8_t(geometry);
      if (PropertyInt(lock->GetNamedProperty("viewgeometry")) > 0) _special[SLViewGeometry] = int8_t(geometry);
    }
  }
}

// Drops unwanted levels, closes the gaps and picks the first level allowed to cast shadows. A
// streamed model skips all this and only has its special levels classified. The classification
// comes last because dropping levels shifts the indices.
void LODShape::FinishLevels() {
  if (!_streaming) {
    int kept = 0;
    for (int i = 0; i < _nLods; ++i) {
      float r = _resolutions[i];
      Shape *shape = LevelShape(i);
      bool drop = false;
      if (!_lods[i]) {
        drop = true;
      } else if (i > 0 && shape && (shape->GetAndHints() & SectionFlags::DecalMask) && shape->NVertex() >= 1) {
        LogReportLine("VDecal  %s: %d (%f)", GetName(), i, double(r));
        drop = true;
      } else if (shape && PropertyInt(shape->GetNamedProperty("notl")) >= 1) {
        LogReportLine("TL dropped %s: %d (%f)", GetName(), i, double(r));
        drop = true;
      } else if (r >= 20000 && r < 20999) {
        drop = true;
      }
      if (drop) continue;
      if (kept != i) {
        // The target index is never above the source, so no unread level is overwritten. If level
        // 1 of four is dropped, 2 moves to 1 and 3 to 2.
        _lods[kept] = _lods[i];
        _resolutions[kept] = r;
      }
      ++kept;
    }
    // The slots past the kept ones still refer to levels that were moved or dropped; freeing them
    // lets go of those references.
    for (int i = kept; i < _nLods; ++i) _lods[i].Free();
    _nLods = kept;
    auto isVisual = [&](int k) { return _resolutions[k] < 900; };
    // Finds the first visual level with fewer than 1024 faces: 5000, 1500 and 800 faces give level
    // 2.
    int k = 0;
    while (k < _nLods && isVisual(k) && _lods[k]->NFaces() >= 1024) ++k;
    // When every visual level is too detailed, the last of them is taken: 5000 and 1500 faces give
    // level 1.
    if (k > 0 && (k == _nLods || !isVisual(k))) --k;
    _minShadow = k;
    // The start moves past each marked level, so an unmarked level before a marked one is skipped
    // too. If the last visual level is marked, the start becomes the level count, which means no
    // shadow level.
    for (int j = _minShadow; j < _nLods; ++j) {
      if (_resolutions[j] > 900) continue;
      Shape *shape = LevelShape(j);
      if (shape && PropertyInt(shape->GetNamedProperty("lodnoshadow")) >= 1) {
        bool last = j + 1 == _nLods || _resolutions[j + 1] > 900;
        _minShadow = last ? _nLods : j + 1;
      }
    }
    // The fallback above can leave a level of 1024 faces or more. Up to 1999 it is accepted; from
    // 2000 visual shadows are turned off.
    if (_minShadow < _nLods && _lods[_minShadow] && _lods[_minShadow]->NFaces() >= 2000) {
      LogReportLine("Too detailed shadow lod in %s (%d:%f : %d) - shadows disabled", GetName(), _minShadow,
                    double(_resolutions[_minShadow]), _lods[_minShadow]->NFaces());
      _minShadow = _nLods;
    }
  }
  UpdateSpecialLevels();
}

// Swaps a streamed reference for a permanent one. A level without a managed interface needs no
// work and counts as success. On failure the old reference stays in its slot.
bool LODShape::MakeLevelPermanent(int level, bool keepGeometryStreamed) {
  ShapeRef *ref = LevelRef(level);
  if (!ref || !ref->GetManagedInterface()) return true;
  // The lock brings the shape in, and the counted reference keeps it alive after the unlock.
  ref->Lock();
  Ref<Shape> shape = ref->GetShape();
  ref->Unlock();
  // A damaged record or geometry leaves nothing that could be held.
  if (!shape) return false;
  if (!keepGeometryStreamed && !shape->LoadGeometry()) return false;
  // Must come before the slot is overwritten, as that can destroy the old reference. When the
  // geometry stays streamed, only the reference is taken out and the shape keeps its load source.
  GetShapeSceneFunctions()->TakeFromReleasable(keepGeometryStreamed ? nullptr : shape.GetRef(), ref);
  if (!keepGeometryStreamed) shape->DetachLoadSource();
  _lods[level] = new ShapeRefPermanent(shape);
  return true;
}

// One failing level does not stop the others. The model then still counts as streaming, so a later
// call tries again, and levels already converted return at once.
bool LODShape::MakeLevelsPermanent(bool keepGeometryStreamed) {
  if (!_streaming) return true;
  bool all = true;
  for (int i = 0; i < _nLods; ++i)
    if (!MakeLevelPermanent(i, keepGeometryStreamed)) all = false;
  _streaming = !all;
  return all;
}

// The levels are made permanent first, so the flags go to shapes the model itself holds. This
// loads all the geometry of a streamed model.
void LODShape::SetFlags(uint32_t flags) {
  MakeLevelsPermanent(false);
  _specialFlags = flags;
  for (int i = 0; i < _nLods; ++i)
    if (Shape *s = LevelShape(i)) s->SetSpecial(flags);
}

void LODShape::AddFlags(uint32_t flags) {
  MakeLevelsPermanent(false);
  _specialFlags |= flags;
  for (int i = 0; i < _nLods; ++i)
    if (Shape *s = LevelShape(i)) s->AddFlags(flags);
}

// Keeps only the bits set in the argument; to clear a bit, pass its complement.
void LODShape::AndFlags(uint32_t flags) {
  MakeLevelsPermanent(false);
  _specialFlags &= flags;
  for (int i = 0; i < _nLods; ++i)
    if (Shape *s = LevelShape(i)) s->AndFlags(flags);
}

void LODShape::ClearCanInstance() {
  MakeLevelsPermanent(false);
  for (int i = 0; i < _nLods; ++i)
    if (Shape *s = LevelShape(i)) s->ClearCanInstance();
}

// ---- properties and names ----------------------------------------------------------------

RString LODShape::GetProperty(const RString &name) const {
  // The geometry level decides alone when it exists: a property found only on level 0 is then not
  // seen.
  int geometry = FindGeometryLevel();
  const char *key = name.Data() ? name.Data() : "";
  if (geometry >= 0 && LevelShape(geometry)) return LevelShape(geometry)->GetNamedProperty(key);
  if (_nLods > 0 && LevelShape(0)) return LevelShape(0)->GetNamedProperty(key);
  LogReportLine("%s: No geometry and no visual shape", GetName());
  return RString();
}

RString LODShape::GetPropertyText(const char *name) const {
  int geometry = FindGeometryLevel();
  if (geometry >= 0 && LevelShape(geometry)) return LevelShape(geometry)->GetNamedProperty(name);
  if (_nLods > 0 && LevelShape(0)) return LevelShape(0)->GetNamedProperty(name);
  FailedCheck(ShapeSource::File, ShapeSource::LinePropertyNoShape, "No geometry and no shape");
  return RString();
}

// The caller's value is left alone when there is no geometry level or the property is empty, so it
// serves as the default.
void LODShape::SetShadowOffset(float &value) const {
  int geometry = FindGeometryLevel();
  if (geometry < 0 || !LevelShape(geometry)) return;
  const RString &text = LevelShape(geometry)->GetNamedProperty("shadowoffset");
  if (text.GetLength() > 0) value = float(std::strtod(text.Data(), nullptr));
}

void LODShape::DefaultShadowOffset() {
  if (_shadowOffset != UnsetShadowOffset) return;
  float d = _minMax[1].Distance(_minMax[0]);
  if (d < 2.5f) _shadowOffset = 0.02f;
  else if (d > 10.0f) _shadowOffset = 0.1f;
  else _shadowOffset = 0.02f + (d - 2.5f) * 0.08f / 7.5f;
}

// The result sits in one static buffer, so two names in the same message would both show the later
// one. The section count is added only for a loaded level, which keeps the call from loading
// anything.
const char *LODShape::LevelName(int level) const {
  static char buffer[512];
  const char *kind = IsShadowVolumeLevel(level) ? "SV " : level < _nGraphical ? "" : "S ";
  ShapeRef *ref = LevelRef(level);
  int faces = ref ? ref->NFaces() : 0;
  if (ref && ref->IsLoaded() && ref->GetShape())
    CrtFormat(buffer, sizeof buffer, "%s %s%d|%d", GetName(), kind, faces, ref->GetShape()->NSections());
  else CrtFormat(buffer, sizeof buffer, "%s %s%d", GetName(), kind, faces);
  return buffer;
}

// ---- finding levels ----------------------------------------------------------------------

int LODShape::FindLevel(float resolution, bool skipDecals) const {
  // Takes the last visual level not above the asked resolution: with 1, 3 and 6, asking for 4
  // gives level 1. A value below the first level still gives level 0.
  if (resolution < 900) {
    int n = 0;
    for (int i = 1; i < _nGraphical; ++i) {
      if (_resolutions[i] > resolution) break;
      n = i;
    }
    // Steps back over decal levels to a finer one. Level 0 is accepted whatever its hints.
    if (skipDecals) {
      while (n > 0) {
        Shape *s = LevelShape(n);
        if (!s || !(s->GetAndHints() & SectionFlags::DecalMask)) break;
        --n;
      }
    }
    return _nLods > 0 ? n : -1;
  }
  // Special resolutions take the nearest level, the earlier one on a tie. The nearest may still be
  // far away, so a caller who needs a true match uses FindLevelByResolution.
  int best = -1;
  float bestDistance = 0;
  for (int i = 0; i < _nLods; ++i) {
    float d = std::fabs(_resolutions[i] - resolution);
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  return best;
}

int LODShape::FindLevelByResolution(float resolution) const {
  int n = FindLevel(resolution, false);
  return IsResolution(n, resolution) ? n : -1;
}

// Accepts one percent either way, ends excluded: 100 matches between 99 and 101. Zero and negative
// values match nothing.
bool LODShape::IsResolution(int level, float value) const {
  if (level < 0 || level >= _nLods) return false;
  double r = _resolutions[level];
  return 0.99 * value < r && r < 1.01 * value;
}

// The first test uses the run of adjacent shadow volumes; interior ones lie outside it and are
// known by resolution.
bool LODShape::IsShadowVolumeLevel(int level) const {
  int sv = FindShadowVolume();
  if (sv >= 0 && level >= sv && level < sv + _shadowVolumeCount) return true;
  return level >= _nGraphical && level < _nLods && IsInteriorShadowVolume(_resolutions[level]);
}

// Returns 255, not -1, when no level fits; the count is 0 then.
int LODShape::CountLevelsInRange(int &count, float low, float high) const {
  count = 0;
  int first = 255;
  for (int i = 0; i < _nLods; ++i) {
    if (InRange(_resolutions[i], low, high)) {
      if (count++ == 0) first = i;
    }
  }
  return first;
}

// Fallbacks can make several kinds share a level, so the order decides: geometry wins over fire,
// and fire over view.
ConvexComponents *LODShape::GetConvexComponents(int level) const {
  // Absent kinds are stored as -1, so a negative level would otherwise match one of them.
  if (level < 0) return nullptr;
  if (level == _special[SLGeometry]) return _geomComponents;
  if (level == _special[SLFireGeometry]) return _fireComponents;
  if (level == _special[SLViewGeometry]) return _viewComponents;
  if (level == _special[SLViewPilotGeometry]) return _viewPilotComponents;
  if (level == _special[SLViewGunnerGeometry]) return _viewGunnerComponents;
  if (level == _special[SLViewCargoGeometry]) return _viewCargoComponents;
  return nullptr;
}

// Paths, hitpoints, shadow and wreck levels do not count as special here.
bool LODShape::IsSpecialShape(const Shape *shape) const {
  if (!shape) return false;
  for (SpecialLevel kind : {SLMemory, SLGeometry, SLFireGeometry, SLViewGeometry, SLViewPilotGeometry,
                            SLViewGunnerGeometry, SLViewCargoGeometry, SLLandContact, SLRoadway}) {
    int level = _special[kind];
    if (level >= 0 && LevelShape(level) == shape) return true;
  }
  return false;
}

bool LODShape::IsInteriorViewLevel(int level) const {
  if (level == 127 || level < _nGraphical || level >= _nLods) return false;
  float r = _resolutions[level];
  return std::fabs(r - 1000) < 1 || std::fabs(r - 1100) < 1.1f || std::fabs(r - 1200) < 1.2f;
}

// Each level is locked in turn, and the search ends at the first one with two phases.
bool LODShape::HasAnimationPhases() const {
  for (int i = 0; i < _nLods; ++i) {
    ShapeUsedLock lock(this, i);
    if (lock && lock->NPhases() >= 2) return true;
  }
  return false;
}

Texture *LODShape::FindTexture(const char *name) const {
  for (int i = 0; i < _nLods; ++i) {
    ShapeUsedLock lock(this, i);
    if (!lock) continue;
    if (Texture *t = lock->FindTexture(name)) return t;
  }
  return nullptr;
}

// ---- drawing preparation -----------------------------------------------------------------

bool LODShape::PrepareVertexBuffer(int level) {
  ShapeUsedLock lock(this, level);
  Shape *shape = lock.GetShape();
  // An existing buffer is success, a level without a shape is failure.
  if (!shape || shape->GetVertexBuffer()) return shape != nullptr;
  // With no budget left nothing is created, and a later call can succeed.
  if (GGlobalBudget().GetAvailable(0) <= 0) return false;
  return GetShapeSceneFunctions()->CreateVertexBuffer(*this, level);
}

bool LODShape::PrepareShadowVolume() {
  int sv = FindShadowVolume();
  // Having no shadow volume is success, as there is nothing to wait for.
  if (sv < 0) return true;
  // A level not loaded yet ends the call before PrepareVertexBuffer locks it.
  if (!GetShapeSceneFunctions()->IsLevelLoaded(*this, sv)) return false;
  return PrepareVertexBuffer(sv);
}

void LODShape::CalculateLevelHints() {
  // The starting values are neutral: all ones for the AND, zero for the OR. If no level can be
  // locked, they are stored as they are.
  uint32_t andHints = ~0u, orHints = 0;
  for (int i = 0; i < _nLods; ++i) {
    ShapeUsedLock lock(this, i);
    if (!lock) continue;
    andHints &= lock->GetAndHints();
    orHints |= lock->GetOrHints();
  }
  _andHints = andHints;
  _orHints = orHints;
  if (_nLods > 0 && LevelShape(0)) {
    _color = LevelShape(0)->GetColor();
    _colorTop = LevelShape(0)->GetColorTop();
  }
  // The density follows the alpha in the color's top byte: 0 gives 0, and 85 gives c = 0.5 and
  // about -4.16. From 169 up, c is no longer above 0.01 and -10 is used, which keeps zero and
  // negative values out of the logarithm.
  float a = float(_color.Value() >> 24);
  float c = 1.0f - (a / 255.0f) * 1.5f;
  _viewDensity = c > 0.01f ? 6.0f * std::log(c) : -10.0f;
}

void LODShape::SortAllSections() {
  for (int i = 0; i < _nLods; ++i)
    if (Shape *s = LevelShape(i)) s->SortSections();
}

// ---- load handlers -----------------------------------------------------------------------

void LODShape::ReleaseLevels() {
  // Handlers may drop references to the model while they are told; a model
  // still referenced is held for the duration.
  bool hold = RefCounter() > 0;
  // An unreferenced model, as in the destructor, is not held: the matching Release would bring the
  // count back to zero and start a second deletion.
  if (hold) AddRef();
  // Handlers are told while the levels are still in place, first of each loaded level and then of
  // the whole model.
  for (int h = 0; h < _loadHandlers.Size(); ++h) {
    LODShapeLoadHandler *handler = _loadHandlers[h];
    for (int i = 0; i < _nLods; ++i)
      if (_lods[i] && _lods[i]->IsLoaded()) handler->ShapeUnloaded(this, i);
    handler->LODShapeUnloaded(this);
    --handler->_registeredCount;
  }
  _loadHandlers.Clear();
  for (int i = 0; i < _nLods; ++i) {
    // A streamed level is taken from the releasable ones before its reference is freed.
    if (_streaming && _lods[i]) GetShapeSceneFunctions()->TakeFromReleasable(_lods[i]->GetShape(), _lods[i]);
    _lods[i].Free();
  }
  // Cleared only now, since the loops above run up to this count.
  _nLods = 0;
  if (hold) Release();
}
