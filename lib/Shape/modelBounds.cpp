// Model-wide geometry: the bounding box and centring, radius, mass and
// inertia, armour, the tree crown, rigid transforms, the ground analyses
// of convex components, and the model's level queries.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Animation/rtAnimation.hpp"

namespace {
// The source name and line number that CalculateMass hands to FailedCheck. They are fixed values
// and do not follow the position of the call in this file.
constexpr const char *BoundsSource = "lib/Shape/Shape";
constexpr int LineMass = 6610;
// The smallest normalised float. AutoCenter compares a squared length with it to tell a real shift
// from none.
constexpr float SmallestPositive = 1.17549435e-38f;
// AutoCenter needs both this hint and KeepVertical on level 0 before it leaves the height of the
// model alone.
constexpr uint32_t OnSurface = 0x100;
constexpr uint32_t KeepVertical = 0x2;
constexpr float DefaultArmor = 200;
// The two constants are equal by value but unrelated: this one is compared with the kind a caller
// passes, the next with the model's _shadowSource.
constexpr int ShadowKindVolume = 3;
constexpr int ShadowSourceNone = 3;

// The face's plane normal y, from the level's planes when they exist.
float NormalY(const Shape &level, int faceIndex) {
  // The size test covers a level without planes as well as one with fewer planes than faces; for
  // such a face the plane is computed from its vertices.
  if (faceIndex < level.Planes().Size()) return level.GetPlane(faceIndex).Normal().Y();
  return FacePlane(level.Face(level.FaceOffset(faceIndex)), level).Normal().Y();
}
} // namespace

// ---- helpers ---------------------------------------------------------------------------

Shape *LODShape::LoadedShape(int level) const {
  // Out of range levels give null, so the result of a level search that found nothing, a negative
  // index, can be passed straight in.
  if (level < 0 || level >= _nLods) return nullptr;
  ShapeRef *ref = _lods[level];
  return ref && ref->IsLoaded() ? ref->GetShape() : nullptr;
}

// Unlike LoadedShape, this does not ask IsLoaded(). A negative entry in _special means that the
// model has no such level and gives null.
Shape *LODShape::SpecialShape(SpecialLevel kind) const {
  int level = _special[kind];
  return level >= 0 && level < _nLods && _lods[level] ? _lods[level]->GetShape() : nullptr;
}

// ---- bounds and centring ---------------------------------------------------------------

void LODShape::RecalculateBounds(bool recalculateLevels) {
  // The box starts inverted so that the first level replaces both corners. If no level is loaded
  // it stays inverted, and its midpoint is still zero.
  _minMax[0] = Vector3P(1e10f, 1e10f, 1e10f);
  _minMax[1] = Vector3P(-1e10f, -1e10f, -1e10f);
  for (int i = 0; i < _nLods; ++i) {
    Shape *shape = LoadedShape(i);
    if (!shape) continue;
    if (recalculateLevels) shape->CalculateMinMax();
    _minMax[0].MinWith(shape->MinBox());
    _minMax[1].MaxWith(shape->MaxBox());
  }
  AutoCenter(true);
}

// Moves the vertices by -offset and adds offset to _boundingCenter, so Pos + _boundingCenter stays
// the uncentred position. A box from (0,0,0) to (2,4,2) gives the offset (1,2,1) and becomes
// (-1,-2,-1) to (1,2,1).
void LODShape::AutoCenter(bool recalculateRadius) {
  Vector3P offset(0, 0, 0);
  // A locked model keeps a zero offset and skips the early return, so the steps below run without
  // moving anything.
  if (!_lockAutoCenter) {
    if (_autoCenter && _nLods > 0) {
      offset = (_minMax[0] + _minMax[1]) * 0.5f;
      Shape *first = LoadedShape(0);
      if (first && (first->GetAndHints() & OnSurface) && (first->Special() & KeepVertical))
        offset = Vector3P(offset.X(), 0, offset.Z());
    } else {
      // With centring off, this undoes the shift made so far: _boundingCenter comes back to zero
      // and the vertices to their uncentred places.
      offset = -_boundingCenter;
    }
    // The limit is on the squared length, so shifts shorter than 0.00001 count as none. A sphere
    // of zero has not been computed yet, and then the full path runs.
    if (offset.SquareSize() < 1e-10f && _boundingSphere > 0) {
      if (recalculateRadius) CalculateRadius();
      else _boundingSphere += offset.Size();
      return;
    }
  }
  _boundingCenter = _boundingCenter + offset;
  _minMax[0] = _minMax[0] - offset;
  _minMax[1] = _minMax[1] - offset;
  _aimingCenter = _aimingCenter - offset;
  for (int i = 0; i < _nLods; ++i) {
    if (!LoadedShape(i)) continue;
    ShiftLevelVertices(i, offset);
    ShiftLevelBounds(i, offset);
  }
  // Without a new measurement the sphere grows by the length of the shift. A point at distance r
  // from the old origin is at most r + |offset| from the new one, so the sphere still encloses the
  // model.
  if (recalculateRadius) CalculateRadius();
  else if (offset.SquareSize() > SmallestPositive) _boundingSphere += offset.Size();
  // The component sets were derived from the old coordinates and are marked invalid; the tree
  // crown is a plain box and can simply be moved along.
  if (!(offset == Vector3P(0, 0, 0))) {
    for (ConvexComponents *c : {_geomComponents.GetRef(), _viewComponents.GetRef(), _fireComponents.GetRef(),
                                _viewPilotComponents.GetRef(), _viewGunnerComponents.GetRef()})
      if (c) c->SetValid(false);
    if (_treeCrown) {
      _treeCrown[0] = _treeCrown[0] - offset;
      _treeCrown[1] = _treeCrown[1] - offset;
    }
  }
  // A translation changes a plane's distance but not its normal. The limit is a squared length, so
  // planes are recomputed for shifts longer than 0.1.
  if (offset.SquareSize() > 0.01f) {
    for (int i = 0; i < _nLods; ++i)
      if (Shape *shape = LoadedShape(i)) shape->CalculatePlanes(false);
  }
}

// Measures from the origin, not from the middle of the box, so the vertices must already be
// shifted. Animation phases count too, because a pose may reach further than the rest position.
void LODShape::CalculateRadius() {
  float r2 = 0;
  for (int i = 0; i < _nLods; ++i) {
    Shape *shape = LoadedShape(i);
    if (!shape) continue;
    for (int v = 0; v < shape->NVertex(); ++v) r2 = std::max(r2, shape->Pos(v).SquareSize());
    for (const AnimationPhase &phase : shape->Phases())
      for (const Vector3P &p : phase.positions) r2 = std::max(r2, p.SquareSize());
  }
  _boundingSphere = std::sqrt(r2);
}

void LODShape::ShiftLevelVertices(int level, const Vector3P &offset) {
  Shape *shape = LoadedShape(level);
  if (!shape) return;
  for (int v = 0; v < shape->NVertex(); ++v) shape->SetPos(v) = shape->Pos(v) - offset;
  // The phases hold absolute positions, so they must move with the vertices or an animated level
  // would jump by the offset.
  for (AnimationPhase &phase : shape->Phases())
    for (Vector3P &p : phase.positions) p = p - offset;
}

// Goes with ShiftLevelVertices: the level's box, sphere centre and proxies must follow its
// vertices. The radius stays, as a translation does not change it.
void LODShape::ShiftLevelBounds(int level, const Vector3P &offset) {
  Shape *shape = LoadedShape(level);
  if (!shape) return;
  shape->SetBox(shape->MinBox() - offset, shape->MaxBox() - offset);
  shape->SetBoundingSphere(shape->BoundingCenter() - offset, shape->BoundingSphere());
  for (int i = 0; i < shape->Proxies().Size(); ++i) {
    ProxyObject *proxy = shape->Proxies()[i];
    proxy->transform.SetPosition(proxy->transform.Position() - offset);
    // The stored inverse depends on the position and would otherwise still lead to the old place.
    proxy->invTransform = proxy->transform.InverseGeneral();
  }
}

// ---- mass, armour, tree crown ----------------------------------------------------------

void LODShape::CalculateMass() {
  Shape *geometry = LoadedShape(FindGeometryLevel());
  if (!geometry) return;
  const AutoArray<int16_t> &pointToVertex = geometry->PointToVertex();
  // Masses belong to points, and several points may map to one vertex. Without a map each vertex
  // is its own point.
  int points = pointToVertex.Size() > 0 ? pointToVertex.Size() : geometry->NVertex();
  // On a mismatch the method returns before it writes anything, so the earlier mass values stay in
  // force.
  if (points != _massArray.Size()) {
    LogReportLine("CalculateMass %s", GetName());
    FailedCheck(BoundsSource, LineMass, "Cannot recalculate mass");
    return;
  }
  auto position = [&](int i) {
    int v = pointToVertex.Size() > 0 ? pointToVertex[i] : i;
    // A point without a valid vertex is placed at the origin, and its mass still counts.
    return v >= 0 && v < geometry->NVertex() ? geometry->Pos(v) : Vector3P(0, 0, 0);
  };
  float mass = 0;
  Vector3P weighted(0, 0, 0);
  for (int i = 0; i < points; ++i) {
    mass += _massArray[i];
    weighted = weighted + position(i) * _massArray[i];
  }
  Vector3P center = mass > 0 ? weighted * (1.0f / mass) : Vector3P(0, 0, 0);
  Matrix3P inertia = M3Zero;
  for (int i = 0; i < points; ++i) {
    Vector3P r = position(i) - center;
    Matrix3P cross;
    cross.SetCrossProductMatrix(r);
    // The inertia of a point is -m times the squared cross product matrix of r. For m = 2 and r =
    // (1,0,0) the square is diag(0,-1,-1), which gives diag(0,2,2): nothing about X, 2 about Y and
    // Z.
    Matrix3P term = cross * cross;
    term *= -_massArray[i];
    inertia = inertia + term;
  }
  _centerOfMass = center;
  if (mass > 0) {
    _inertia = inertia;
    _invInertia = inertia.InverseGeneral();
    _invMass = 1.0f / mass;
  } else {
    // A massless model gets identity matrices and an inverse mass of 1 instead of a division by
    // zero, while _mass keeps the actual sum.
    _inertia = _invInertia = M3Identity;
    _invMass = 1;
  }
  _mass = mass;
  // The input is used up here: the masses move to _pointMasses, and _massArray must be filled
  // again before another calculation, including one asked for through Transform.
  _pointMasses = _massArray;
  _massArray.Clear();
}

void LODShape::CalculateArmor() {
  RString text = GetProperty(RString("armor"));
  // An absent or empty property gives the default; text that does not begin with a number gives 0,
  // as strtod does.
  SetArmor(text.Data() && *text.Data() ? float(std::strtod(text.Data(), nullptr)) : DefaultArmor);
}

// Picks the most specific box available: the union of the view components that have a surface,
// else the box of the view geometry level, else that of the whole model.
void LODShape::CalculateTreeCrown() {
  Vector3P box[2] = {_minMax[0], _minMax[1]};
  int view = FindViewGeometryLevel();
  if (view >= 0) {
    bool any = false;
    ConvexComponents *components = _viewComponents;
    for (int k = 0; components && k < components->Size(); ++k) {
      const ConvexComponent *c = (*components)[k];
      if (!c || !c->_surface) continue;
      if (!any) {
        box[0] = c->_minMax[0];
        box[1] = c->_minMax[1];
        any = true;
      } else {
        box[0].MinWith(c->_minMax[0]);
        box[1].MaxWith(c->_minMax[1]);
      }
    }
    Shape *shape = LoadedShape(view);
    if (!any && shape) {
      box[0] = shape->MinBox();
      box[1] = shape->MaxBox();
    }
  }
  _treeCrown.reset(new Vector3P[2]{box[0], box[1]});
}

// ---- transform -------------------------------------------------------------------------

void LODShape::Transform(const Matrix4P &m, bool recalculateMass) {
  for (int i = 0; i < _nLods; ++i) {
    Shape *shape = LoadedShape(i);
    if (!shape) continue;
    // Adding _boundingCenter first makes the matrix act on uncentred coordinates, about the
    // model's own origin rather than the middle of its box.
    for (int v = 0; v < shape->NVertex(); ++v) shape->SetPos(v) = m.FastTransform(shape->Pos(v) + _boundingCenter);
    for (AnimationPhase &phase : shape->Phases())
      for (Vector3P &p : phase.positions) p = m.FastTransform(p + _boundingCenter);
    shape->CalculatePlanes(true);
    shape->CalculateTexelAreas();
  }
  // The positions are now uncentred, so the centre must be zero before RecalculateBounds;
  // AutoCenter adds its offset to this value, and the old centre would count twice.
  _boundingCenter = Vector3P(0, 0, 0);
  RecalculateBounds(true);
  if (recalculateMass) CalculateMass();
}

// ---- ground analyses -------------------------------------------------------------------

void LODShape::AcceptComponents(Shape &level, ConvexComponents &components, AutoArray<int> &accepted,
                                AutoArray<bool> &extended, AutoArray<AutoArray<int>> &bottomFaces) const {
  // Face lookups below go through the offsets and Contains takes the planes, so both must exist
  // before the loops.
  level.BuildFaceOffsets();
  level.EnsurePlanes();
  // Height zero of the uncentred model, in centred coordinates: a centre at Y = 2 puts the ground
  // at -2.
  const float ground = -_boundingCenter.Y();
  int n = components.Size();
  extended.Resize(n);
  bottomFaces.Resize(n);
  std::vector<std::vector<int>> topFaces(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    extended[k] = false;
    bottomFaces[k].Clear();
    const ConvexComponent *c = components[k];
    if (!c) continue;
    for (int f : c->_faces) {
      if (f < 0 || f >= level.NFaces()) continue;
      float y = NormalY(level, f);
      // Nearly vertical faces are neither top nor bottom and play no part.
      if (std::fabs(y) < 0.001f) continue;
      if (y < 0) {
        bottomFaces[k].Add(f);
        continue;
      }
      FaceView face = level.Face(level.FaceOffset(f));
      // One vertex at or above the ground is enough to keep a top face; those wholly below it do
      // not stand in the way of acceptance.
      for (int i = 0; i < face.N(); ++i)
        if (level.Pos(face.GetVertex(i)).Y() >= ground) {
          topFaces[size_t(k)].push_back(f);
          break;
        }
    }
  }
  std::vector<int> remaining;
  for (int k = 0; k < n; ++k)
    if (components[k]) remaining.push_back(k);
  bool progress = true;
  // Accepting one component can make others acceptable, so passes repeat until one adds nothing.
  // If A has no top faces, B's lie in A and C's lie in B, the order C, B, A takes three passes: A,
  // then B, then C.
  while (progress && !remaining.empty()) {
    progress = false;
    for (size_t r = 0; r < remaining.size();) {
      int k = remaining[r];
      bool accept = topFaces[size_t(k)].empty();
      if (!accept) {
        // A single accepted component must contain every vertex of these top faces; two that cover
        // them jointly do not count.
        for (int a : accepted) {
          bool holds = true;
          for (int f : topFaces[size_t(k)]) {
            FaceView face = level.Face(level.FaceOffset(f));
            for (int i = 0; i < face.N() && holds; ++i)
              holds = components[a]->Contains(level.Planes(), level.Pos(face.GetVertex(i)));
            if (!holds) break;
          }
          if (holds) {
            accept = true;
            extended[k] = true;
            break;
          }
        }
      }
      if (!accept) {
        ++r;
        continue;
      }
      accepted.Add(k);
      // Erasing moves the next candidate into place r, so r advances only on a refusal.
      remaining.erase(remaining.begin() + std::ptrdiff_t(r));
      progress = true;
    }
  }
}

void LODShape::FindOccluderEdges(int level, ConvexComponents *components) {
  Shape *shape = LoadedShape(level);
  _occluderEdges.Clear();
  if (shape && components) {
    AutoArray<int> accepted;
    AutoArray<bool> extended;
    AutoArray<AutoArray<int>> bottom;
    AcceptComponents(*shape, *components, accepted, extended, bottom);
    std::vector<std::pair<int, int>> edges;
    for (int k : accepted) {
      for (int f : bottom[k]) {
        FaceView face = shape->Face(shape->FaceOffset(f));
        for (int i = 0; i < face.N(); ++i) {
          int a = face.GetVertex(i), b = face.GetVertex((i + 1) % face.N());
          // The smaller index comes first, so an edge shared by two faces, met as (7,3) and (3,7),
          // is stored once.
          std::pair<int, int> edge(std::min(a, b), std::max(a, b));
          if (std::find(edges.begin(), edges.end(), edge) == edges.end()) edges.push_back(edge);
        }
      }
    }
    const float c = _boundingCenter.Y();
    std::vector<std::pair<float, std::pair<int, int>>> weighted;
    for (const auto &edge : edges) {
      const Vector3P &a = shape->Pos(edge.first), &b = shape->Pos(edge.second);
      float dx = a.X() - b.X(), dz = a.Z() - b.Z();
      // Mean height above ground times squared horizontal length. Ends at heights 2 and 4 with dx
      // = 3 and dz = 4 give 3 * 25 = 75; an edge lying on the ground or standing upright gives 0
      // and is dropped.
      float weight = ((a.Y() + c) + (b.Y() + c)) / 2 * (dx * dx + dz * dz);
      if (weight > 1) weighted.emplace_back(weight, edge);
    }
    // Heaviest edges come first, and the stable sort keeps equal ones in the order they were
    // found.
    std::stable_sort(weighted.begin(), weighted.end(),
                     [](const auto &l, const auto &r) { return l.first > r.first; });
    for (const auto &w : weighted) _occluderEdges.Add(std::pair<int32_t, int32_t>(w.second.first, w.second.second));
  }
  // This also applies when the level or its components are missing; the flag is cleared here but
  // never set.
  if (_occluderEdges.Size() == 0) _canOcclude = false;
}

void LODShape::ExtendBelowGround(int level, ConvexComponents *components) {
  Shape *shape = LoadedShape(level);
  if (!shape || !components) return;
  AutoArray<int> accepted;
  AutoArray<bool> extended;
  AutoArray<AutoArray<int>> bottom;
  AcceptComponents(*shape, *components, accepted, extended, bottom);
  // Half a unit under the ground: with the centre at Y = 2 this is -2.5.
  const float below = -_boundingCenter.Y() - 0.5f;
  for (int k : accepted) {
    // Components accepted for having no top faces above ground stay as they are; the ones resting
    // on another component are stretched.
    if (!extended[k]) continue;
    ConvexComponent *c = (*components)[k];
    LogReportLine("%s: extending %s below ground", GetName(), c->_name.Data() ? c->_name.Data() : "");
    for (int f : bottom[k]) {
      FaceView face = shape->Face(shape->FaceOffset(f));
      for (int i = 0; i < face.N(); ++i) {
        Vector3P &p = shape->SetPos(face.GetVertex(i));
        p = Vector3P(p.X(), below, p.Z());
      }
    }
    // The component's own data was derived from the vertices just moved.
    c->Recompute(*shape);
  }
}

bool LODShape::IsInsideGeometry(const Vector3P &point) {
  ConvexComponents *components = _geomComponents;
  if (!components || components->Size() == 0) return false;
  Shape *geometry = LoadedShape(FindGeometryLevel());
  if (!geometry) return false;
  // Planes are built on demand, which is why this query is not const. The point must be in centred
  // coordinates, as no centre is added.
  if (!geometry->ArePlanesValid()) {
    geometry->CreatePlanes();
    geometry->CalculatePlanes(true);
  }
  components->Prepare(*geometry);
  for (int k = 0; k < components->Size(); ++k)
    if ((*components)[k] && (*components)[k]->Contains(geometry->Planes(), point)) return true;
  return false;
}

// ---- level queries ---------------------------------------------------------------------

namespace {
bool ShadowBuffersAvailable() { return GEngine && GEngine->CanDrawShadows(); }
} // namespace

// The checks run in order of strength: without shadow buffers the model's own flag decides, then a
// source of none refuses, then a volume takes over its own kind, and the preference comes last.
bool LODShape::UseVisualShadow(int kind) const {
  if (!ShadowBuffersAvailable()) return _visualShadow;
  if (_shadowSource == ShadowSourceNone) return false;
  if (_shadowVolumeCount > 0 && kind == ShadowKindVolume) return false;
  return !_preferShadowVolume;
}

// A volume level is required in any case. Without shadow buffers it is used for every kind; with
// them, kinds other than the volume kind follow the model's preference.
bool LODShape::UseShadowVolume(int kind) const {
  if (FindShadowVolume() < 0) return false;
  if (!ShadowBuffersAvailable()) return true;
  if (kind == ShadowKindVolume) return true;
  return _preferShadowVolume;
}

const char *LODShape::LevelNameOf(const Shape *shape) const {
  for (int i = 0; i < _nLods; ++i) {
    const Shape *held = _lods[i] ? _lods[i]->GetShape() : nullptr;
    // A null shape matches an empty slot, so the first such level gives the name.
    if (!_lods[i] ? shape == nullptr : held == shape) return LevelResolutionName(_resolutions[i]);
  }
  return "Error";
}

bool LODShape::IsSkeletonDiscrete() const { return _skeletonSource ? _skeletonSource->IsDiscrete() : true; }
