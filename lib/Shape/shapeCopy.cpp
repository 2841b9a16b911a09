// Model copy: a model of its own made from a shared one, with every level
// copied into memory and every value that loading derived.
#include "lib/Shape/shape.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Objects/shapeBank.hpp"

// Builds an independent model from an existing one, either on construction or by assignment over a
// model that already holds data. Both routes end in CopyFrom, which takes the levels first, then
// the level count and model-wide values, then bounds and inertia, and last the convex components
// and masses. The flags choose what is duplicated, and Assign turns them all on. The order
// matters, because the mass step looks up the geometry level among the levels copied before it.
LODShape::LODShape(const LODShape &src, bool copyA, bool copyLevels, bool copyB, bool copyC) : LODShape() {
  CopyFrom(src, copyA, copyLevels, copyB, copyC);
}

// Everything held here is dropped before src is read, so src must be a different object from this
// one.
void LODShape::Assign(const LODShape &src) {
  ReleaseLevels();
  for (Ref<ShapeRef> &ref : _lods) ref.Free();
  Reset();
  CopyFrom(src, true, true, true, true);
}

void LODShape::CopyFrom(const LODShape &src, bool copyA, bool copyLevels, bool copyB, bool copyC) {
  // 1. levels, each copied while its reference (and a streamed geometry)
  // is locked
  if (copyLevels) {
    // A slot whose source reference is null ends up empty but still gets its resolution, so level
    // indices mean the same in both models.
    for (int i = 0; i < src._nLods; ++i) {
      _lods[i].Free();
      _resolutions[i] = src._resolutions[i];
      ShapeRef *ref = src._lods[i];
      if (!ref) continue;
      ref->Lock();
      Shape *level = ref->GetShape();
      bool streamed = level && level->HasLoadSource();
      if (streamed) GShapes().LockGeometry(level);
      if (level) _lods[i] = new ShapeRefPermanent(new Shape(*level, copyA, copyB, copyC));
      // The locks are undone in reverse order, after the copy constructor has finished reading the
      // level.
      if (streamed) GShapes().UnlockGeometry(level);
      ref->Unlock();
    }
  }
  // 2. the level count and the model-wide values
  _nLods = src._nLods;
  // Loading state is not taken over from src: these three marks start as false in the copy.
  _loading = false;
  _isBinary = false;
  _streaming = false;
  _autoCenter = src._autoCenter;
  _lockAutoCenter = src._lockAutoCenter;
  _canOcclude = src._canOcclude;
  _canBeOccluded = src._canBeOccluded;
  _forceNotAlpha = src._forceNotAlpha;
  _mapType = src._mapType;
  _shadowSource = src._shadowSource;
  _preferShadowVolume = src._preferShadowVolume;
  _levelBlending = src._levelBlending;
  _animationType = src._animationType;
  _skeletonSource = src._skeletonSource;
  _skeleton = src._skeleton;
  _skeletonBindCount = src._skeletonBindCount;
  _isThroughShader = src._isThroughShader;
  _aimingCenter = src._aimingCenter;
  _geometryCenter = src._geometryCenter;
  _centerOfMass = src._centerOfMass;
  _color = src._color;
  _colorTop = src._colorTop;
  _viewDensity = src._viewDensity;
  _properties = src._properties;
  _specialFlags = src._specialFlags;
  _andHints = src._andHints;
  _orHints = src._orHints;
  for (int k = 0; k < NSpecialLevels; ++k) _special[k] = src._special[k];
  _shadowVolumeCount = src._shadowVolumeCount;
  _shadowBufferCount = src._shadowBufferCount;
  _minShadow = src._minShadow;
  _visualShadow = src._visualShadow;
  _nGraphical = src._nGraphical;
  _shadowOffset = src._shadowOffset;
  _className = src._className;
  _damageName = src._damageName;
  _removedSelections = src._removedSelections;
  _configDeclaresSkeleton = src._configDeclaresSkeleton;
  _occluderEdges = src._occluderEdges;
  // 3. a copy has no name of its own
  _name = RString();
  // 4. bounds, centres and inertia
  _minMax[0] = src._minMax[0];
  _minMax[1] = src._minMax[1];
  _boundingCenter = src._boundingCenter;
  _centerAtLoad = src._centerAtLoad;
  _boundingSphere = src._boundingSphere;
  _geometrySphere = src._geometrySphere;
  _inertia = src._inertia;
  _invInertia = src._invInertia;
  _mass = src._mass;
  _invMass = src._invMass;
  CopyArmor(src);
  if (src._treeCrown) {
    // The array is owned through a unique_ptr, so both vectors are copied into an array of this
    // model's own.
    _treeCrown = std::make_unique<Vector3P[]>(2);
    _treeCrown[0] = src._treeCrown[0];
    _treeCrown[1] = src._treeCrown[1];
  }
  // 5. components and masses
  auto copyOf = [](const ConvexComponents *c) {
    // A missing set becomes an empty object, so the three component members are non-null whichever
    // branch runs.
    Ref<ConvexComponents> copy(c ? new ConvexComponents(*c) : new ConvexComponents);
    return copy;
  };
  if (copyA) {
    _geomComponents = copyOf(src._geomComponents);
    _fireComponents = copyOf(src._fireComponents);
    _viewComponents = copyOf(src._viewComponents);
    int geometry = FindGeometryLevel();
    // Masses are kept only beside a geometry level this copy really holds; if its slot is empty,
    // as in a new model made with copyLevels false, the array is cleared.
    if (src._massArray.Size() > 0 && geometry >= 0 && _lods[geometry]) _massArray = src._massArray;
    else _massArray.Clear();
    _pointMasses = src._pointMasses;
  } else {
    _geomComponents = new ConvexComponents;
    _fireComponents = new ConvexComponents;
    _viewComponents = new ConvexComponents;
    _massArray.Clear();
    _pointMasses.Clear();
  }
  // 6. the remaining marks
  _frequent = src._frequent;
  _loadFlags = src._loadFlags;
}
