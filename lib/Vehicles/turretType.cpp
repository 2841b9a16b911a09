/*
 * Turns a turret's config class into a tree of types and ties that tree to a vehicle model.
 * Construction reads the plain settings and builds nested turrets recursively, while names that
 * refer to the model are resolved later, in InitShape. InitShape must run before InitShapeLevel,
 * because it finds the animation indices and sizes the per-level proxy slots that the level pass
 * fills. The model passes handle the turret itself first and then its nested turrets. Later
 * queries combine the stored indices with the vehicle type's model in use, and fall back to -1 or
 * a zero vector when something is absent.
 */
#include "lib/Vehicles/turretType.hpp"

#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/proxyTypes.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Vehicles/vehicleConfig.hpp"
#include "lib/World/world.hpp"

using namespace vehcfg;

namespace {

// Squared lengths at or below the smallest normal float count as zero.
constexpr float TurretTinySquare = 1.1754944e-38f;
// The model flag of optics overlay models.
constexpr uint32_t OpticsModelFlag = 0x800000;

// The unit vector from b to a; +z when the points coincide (so no aim ever
// uses a zero direction).
Vector3P TurretPointDirection(const Vector3P &a, const Vector3P &b) {
  const Vector3P d = a - b;
  return d.SquareSize() > TurretTinySquare ? d.Normalized() : Vector3P(0, 0, 1);
}

// The animation holder the vehicle type binds its model's animations in:
// the model's own when it has one, else the type's.
const AnimationHolder &TurretAnimations(const EntityType &vehicleType, const LODShape *shape) {
  if (shape && shape->GetAnimationHolder()) return *shape->GetAnimationHolder();
  return vehicleType.GetAnimations();
}

// The index of a named animation; -1 (logged when a name was given) when
// the holder lacks it.
int TurretFindAnimation(const AnimationHolder &holder, const RString &name, const char *what, const ParamEntry &cls,
                        const LODShape *shape) {
  // An empty name means the turret has no such animation, so it gives -1 without a log line; only
  // a name that was given and not found is reported.
  if (name.IsEmpty()) return -1;
  const int index = holder.FindByName(name.Data());
  if (index < 0)
    LogDebugLine("Error: %s: Turret %s %s not found while initializing the model %s", cls.GetContext().Data(), what,
                 name.Data(), shape ? shape->GetName() : "");
  return index;
}

// A missing point comes back as the origin, which a caller cannot tell from a real point there.
// InitShape therefore asks HasMemoryPoint first where the difference matters, or treats results
// close to the origin as missing.
Vector3P TurretMemoryPoint(const LODShape *shape, const RString &name) {
  if (!shape || name.IsEmpty() || !shape->HasMemoryPoint(name.Data())) return Vector3P(0, 0, 0);
  return shape->MemoryPoint(name.Data());
}

// The index was found in the holder of the shape given to InitShape, but the holder here comes
// from the model in use, so the index is checked against its size before it is used.
int TurretAnimationBone(const EntityType &vehicleType, int animation, int level) {
  if (animation < 0) return -1;
  const AnimationHolder &holder = TurretAnimations(vehicleType, vehicleType.ModelInUse());
  return animation < holder.Size() ? holder[animation]->GetBone(level) : -1;
}

// The axis point is the animation's centre at the memory level. Without a model, a memory level or
// a valid animation the result is the zero vector.
Vector3P TurretAnimationAxis(const EntityType &vehicleType, int animation) {
  const LODShape *shape = vehicleType.ModelInUse();
  const int memory = shape ? shape->FindMemoryLevel() : -1;
  if (animation < 0 || memory < 0) return Vector3P(0, 0, 0);
  const AnimationHolder &holder = TurretAnimations(vehicleType, shape);
  return animation < holder.Size() ? holder[animation]->GetCenter(memory) : Vector3P(0, 0, 0);
}

} // namespace

// Drops a leading "ManAct", compared without regard to case, so "ManActCargo" and "manactCargo"
// both give "Cargo". Other names pass through unchanged, and a string without data is read as ""
// so that strnicmp never gets a null pointer.
RStringB CrewActionName(const RString &name) {
  const char *text = name.Data() ? name.Data() : "";
  if (strnicmp(text, "ManAct", 6) == 0) return RStringB(text + 6);
  return RStringB(text);
}

// An empty name gives a null reference, so a turret without optics needs no model. The flag is set
// only on a model with at least one level, since level 0 is locked just before.
Ref<LODShapeWithShadow> LoadOpticsModel(const RString &name) {
  if (name.IsEmpty()) return Ref<LODShapeWithShadow>();
  Ref<LODShapeWithShadow> model = GShapes().New(name.Data(), ShapeBank::LoadReversed);
  if (model && model->NLevels() > 0) {
    // The first level stays in memory from now on: the flag makes the
    // model's levels permanent.
    { ShapeUsedLock first(model, 0); }
    model->AddFlags(OpticsModelFlag);
  }
  return model;
}

// Fills points with one entry for each position vertex, then gives each direction vertex to the
// nearest position. Returns true only when directions were found but there was no position to
// attach them to; a missing shape or memory level gives false and an empty list.
bool CollectGetInPoints(AutoArray<GetInPoint> &points, const LODShape *shape, const char *positions,
                        const char *directions) {
  points.Clear();
  const int memory = shape ? shape->FindMemoryLevel() : -1;
  if (memory < 0) return false;
  // Vertex positions and selections are read through this lock, so it has to stay alive until the
  // matching is done.
  ShapeUsedLock level(shape, memory);
  if (!level) return false;
  // A null or empty selection name counts as not found, so callers may pass either.
  const int posSel = positions && *positions ? shape->FindNamedSel(memory, positions) : -1;
  if (posSel >= 0) {
    const WeightedSelection &vertices = level->NamedSel(posSel).Vertices();
    for (int i = 0; i < vertices.Size(); ++i)
      if (level->HasPos(vertices[i])) points.Add(GetInPoint{vertices[i], -1});
  }
  const int dirSel = directions && *directions ? shape->FindNamedSel(memory, directions) : -1;
  bool directionsWithoutPoint = false;
  if (dirSel >= 0) {
    const WeightedSelection &vertices = level->NamedSel(dirSel).Vertices();
    for (int i = 0; i < vertices.Size(); ++i) {
      const int vertex = vertices[i];
      if (!level->HasPos(vertex)) continue;
      if (points.Size() == 0) {
        directionsWithoutPoint = true;
        continue;
      }
      const Vector3P &at = level->Pos(vertex);
      // Squared distances are enough for picking the smallest. With positions at x = 0 and x = 4,
      // a direction vertex at x = 3 has squared distances 9 and 1 and goes to the second.
      int nearest = 0;
      float best = at.Distance2(level->Pos(points[0].pos));
      for (int p = 1; p < points.Size(); ++p) {
        const float d2 = at.Distance2(level->Pos(points[p].pos));
        // The strict comparison keeps the earlier position when two are equally near.
        if (d2 < best) {
          best = d2;
          nearest = p;
        }
      }
      // Several directions can share one nearest position, in which case the last one replaces the
      // others. Positions that no direction picks keep dir at -1.
      points[nearest].dir = vertex;
    }
  }
  return directionsWithoutPoint;
}

// ---- construction and configuration -------------------------------------------------

TurretType::TurretType() = default;

// The outermost turret counts as depth 1.
TurretType::TurretType(const ParamEntryPtr &cls) : TurretType(cls, 1) {}

TurretType::TurretType(const ParamEntryPtr &cls, int depth) { Build(cls, depth); }

TurretType::~TurretType() = default;

// Reads one config class and then its nested turrets, each built through the constructor with a
// depth one higher. Lists are cleared first, so members absent from the class leave them empty.
void TurretType::Build(const ParamEntryPtr &cls, int depth) {
  // The entry is kept because InitShape and InitGetInPoints read model-related names from it
  // later. A default-constructed type has no entry, and those methods test for that.
  _entry = cls;
  Load(*cls);

  _turrets.Clear();
  if (ParamEntryPtr turrets = Member(*cls, "Turrets"); turrets && turrets->IsClass()) {
    for (int i = 0; i < turrets->GetEntryCount(); ++i) {
      ParamEntryPtr nested = turrets->GetEntry(i);
      // Entries that are not classes take no slot, so an index in _turrets can be lower than the
      // one in the config: class, value, class gives turrets 0 and 1. Turret paths use the
      // _turrets index.
      if (!nested || !nested->IsClass()) continue;
      // A turret at the maximum depth gets no children. The remaining siblings would be just as
      // deep, so the loop ends after one log line; the limit also bounds the recursion.
      if (depth >= MaxNestingDepth) {
        LogReportLine("Turrets nested deeper than %d levels are left out: %s", MaxNestingDepth,
                      turrets->GetContext().Data());
        break;
      }
      _turrets.Add(Ref<TurretType>(new TurretType(nested, depth + 1)));
    }
  }
  // Trims spare capacity, as the list is complete now.
  _turrets.Realloc(_turrets.Size());

  _weapons._weapons.Clear();
  if (ParamEntryPtr weapons = Member(*cls, "weapons"); weapons && weapons->IsArray()) {
    // Sizing the list up front keeps slot i matched to config entry i.
    _weapons._weapons.Resize(weapons->GetSize());
    for (int i = 0; i < weapons->GetSize(); ++i)
      _weapons._weapons[i] = WeaponTypes().New((*weapons)[i].GetValueRaw().Data());
  }
  _weapons._magazines.Clear();
  if (ParamEntryPtr magazines = Member(*cls, "magazines"); magazines && magazines->IsArray()) {
    _weapons._magazines.Resize(magazines->GetSize());
    for (int i = 0; i < magazines->GetSize(); ++i)
      _weapons._magazines[i] = MagazineTypes().New((*magazines)[i].GetValueRaw().Data());
  }

  _primaryGunner = Bool(*cls, "primaryGunner");
  _primaryObserver = Bool(*cls, "primaryObserver");
  _hasGunner = Bool(*cls, "hasGunner");
  _commanding = Float(*cls, "commanding");
}

void TurretType::Load(const ParamEntry &cls) {
  // Elevation and turn limits are given in degrees in the config and kept in radians, so a maxElev
  // of 90 is stored as about 1.571.
  _minElev = Float(cls, "minElev") * DegToRad;
  _maxElev = Float(cls, "maxElev") * DegToRad;
  _minTurn = Float(cls, "minTurn") * DegToRad;
  _maxTurn = Float(cls, "maxTurn") * DegToRad;
  // The two rotation speeds are stored as read, without the degree conversion used for the angles
  // around them.
  _maxHorizontalRotSpeed = Float(cls, "maxHorizontalRotSpeed");
  _maxVerticalRotSpeed = Float(cls, "maxVerticalRotSpeed");
  // The starting angles may be left out of the config and are then 0.
  _initElev = OptionalFloat(cls, "initElev", 0) * DegToRad;
  _initTurn = OptionalFloat(cls, "initTurn", 0) * DegToRad;
  _servoSound = SoundPars();
  (void)LoadSoundPars(_servoSound, *(cls >> "soundServo"));
  _animSourceBody = Text(cls, "animationSourceBody");
  _animSourceGun = Text(cls, "animationSourceGun");
  _animSourceHatch = Text(cls, "animationSourceHatch");
  _proxyType = Int(cls, "proxyType");
  _proxyIndex = Int(cls, "proxyIndex");
  _lockWhenDriverOut = Bool(cls, "lockWhenDriverOut");
  _lockWhenVehicleSpeed = Float(cls, "lockWhenVehicleSpeed");
  _gunnerName = Text(cls, "gunnerName");
  // Action names are stored without the "ManAct" prefix, so comparisons must use the short form.
  _gunnerAction = CrewActionName(Text(cls, "gunnerAction"));
  _gunnerInAction = CrewActionName(Text(cls, "gunnerInAction"));
  _gunnerGetInAction = CrewActionName(Text(cls, "gunnerGetInAction"));
  _gunnerGetOutAction = CrewActionName(Text(cls, "gunnerGetOutAction"));
  // A class without this colour gets a default-constructed PackedColor; the out colour below works
  // the same way.
  ParamEntryPtr color = Member(cls, "gunnerOpticsColor");
  _gunnerOpticsColor = color ? GetPackedColor(*color) : PackedColor();
  ParamEntryPtr outColor = Member(cls, "gunnerOutOpticsColor");
  _gunnerOutOpticsColor = outColor ? GetPackedColor(*outColor) : PackedColor();
  _viewGunner.Load(*(cls >> "ViewGunner"));
  _viewOptics.Load(*(cls >> "ViewOptics"));
  _startEngine = Bool(cls, "startEngine");
  _outGunnerMayFire = Bool(cls, "outGunnerMayFire");
  _gunnerOutFireAlsoInInternalCamera = Bool(cls, "gunnerOutFireAlsoInInternalCamera");
  _inGunnerMayFire = Bool(cls, "inGunnerMayFire");
  _gunnerFireAlsoInInternalCamera = Bool(cls, "gunnerFireAlsoInInternalCamera");
  _gunnerForceOptics = Bool(cls, "gunnerForceOptics");
  _gunnerOpticsShowCursor = Bool(cls, "gunnerOpticsShowCursor");
  _gunnerOutForceOptics = Bool(cls, "gunnerOutForceOptics");
  _gunnerOutOpticsShowCursor = Bool(cls, "gunnerOutOpticsShowCursor");
  _castGunnerShadow = Bool(cls, "castGunnerShadow");
  _viewGunnerShadow = Bool(cls, "viewGunnerShadow");
  _viewGunnerShadowDiff = Float(cls, "viewGunnerShadowDiff");
  _viewGunnerShadowAmb = Float(cls, "viewGunnerShadowAmb");
  _ejectDeadGunner = Bool(cls, "ejectDeadGunner");
  _hideWeaponsGunner = Bool(cls, "hideWeaponsGunner");
  _forceHideGunner = Bool(cls, "forceHideGunner");
  _canHideGunner = Bool(cls, "canHideGunner");
  _viewGunnerInExternal = Bool(cls, "viewGunnerInExternal");
  _gunnerUsesPilotView = Bool(cls, "gunnerUsesPilotView");
  _gunnerCompartments = Int(cls, "gunnerCompartments");
  // When the config names no level, -1 is stored, which is not a valid level index.
  _lodTurnedIn = OptionalInt(cls, "LODTurnedIn", -1);
  _lodTurnedOut = OptionalInt(cls, "LODTurnedOut", -1);
  _stabilizedInAxes = Int(cls, "stabilizedInAxes");
  _gunnerOpticsEffect = LoadOpticsEffects(Member(cls, "gunnerOpticsEffect").GetPointer());
  _gunnerOutOpticsEffect = LoadOpticsEffects(Member(cls, "gunnerOutOpticsEffect").GetPointer());
}

// ---- the model pass ---------------------------------------------------------------------

void TurretType::InitShape(LODShape *shape, EntityType &vehicleType) {
  // The empty class only gives the reference something to bind to when the type has no entry.
  // Config reads in this method stay behind the configured test, so nothing is looked up in it.
  static const ParamClass NoClass;
  const ParamEntry &cls = _entry ? *_entry : static_cast<const ParamEntry &>(NoClass);
  const bool configured = _entry.GetPointer() != nullptr;

  _weapons._fireAnim.SetSelection(configured ? Text(cls, "selectionFireAnim").Data() : "", "");

  const AnimationHolder &holder = TurretAnimations(vehicleType, shape);
  // These indices belong to the holder chosen above and have to be found again whenever a
  // different shape is bound.
  _bodyAnim = configured ? TurretFindAnimation(holder, Text(cls, "body"), "body", cls, shape) : -1;
  _gunAnim = configured ? TurretFindAnimation(holder, Text(cls, "gun"), "gun", cls, shape) : -1;

  const RString gunBeg = configured ? Text(cls, "gunBeg") : RString();
  const RString gunEnd = configured ? Text(cls, "gunEnd") : RString();
  if (shape && !gunBeg.IsEmpty() && shape->HasMemoryPoint(gunBeg.Data())) {
    const Vector3P beg = TurretMemoryPoint(shape, gunBeg), end = TurretMemoryPoint(shape, gunEnd);
    // The gun position is the midpoint and the direction runs from gunEnd towards gunBeg. With
    // gunBeg (0, 2, 3) and gunEnd (0, 2, 1) the position is (0, 2, 2) and the direction (0, 0, 1).
    _gunPos = (beg + end) * 0.5f;
    _gunDir = TurretPointDirection(beg, end);
  } else {
    _gunPos = Vector3P(0, 0, 0);
    _gunDir = Vector3P(0, 0, 1);
  }
  _gunDirInit = _gunDir;

  _gunEffectPos = configured ? TurretMemoryPoint(shape, Text(cls, "memoryPointGun")) : Vector3P(0, 0, 0);
  // A missing point reads as the origin, so a point less than about 0.32 from it (square root of
  // 0.1) is taken as undefined and the gun position is used.
  if (_gunEffectPos.SquareSize() < 0.1f) _gunEffectPos = _gunPos;

  // Machine gun and missiles start out with the gun's position and direction. The missile values
  // are replaced only when both missile points exist, and _missilePointsDefined records that case.
  _machineGunPos = _gunPos;
  _machineGunDir = _gunDir;
  _missilePos = _gunPos;
  _missileDir = _gunDir;
  _missilePointsDefined = false;
  const RString missileBeg = configured ? Text(cls, "missileBeg") : RString();
  const RString missileEnd = configured ? Text(cls, "missileEnd") : RString();
  if (shape && !missileBeg.IsEmpty() && !missileEnd.IsEmpty() && shape->HasMemoryPoint(missileBeg.Data()) &&
      shape->HasMemoryPoint(missileEnd.Data())) {
    const Vector3P beg = TurretMemoryPoint(shape, missileBeg), end = TurretMemoryPoint(shape, missileEnd);
    _missilePos = (beg + end) * 0.5f;
    _missileDir = TurretPointDirection(beg, end);
    _missilePointsDefined = true;
  }

  // The neutral elevation is the angle of the gun direction above the horizontal XZ plane. For (0,
  // 0.6, 0.8), h is 0.8 and atan2(0.6, 0.8) gives about 0.64 rad. A vertical direction has h = 0,
  // which atan2 handles where a division would not.
  const float h2 = _gunDir.X() * _gunDir.X() + _gunDir.Z() * _gunDir.Z();
  const float h = h2 > TurretTinySquare ? std::sqrt(h2) : 0.0f;
  _neutralXRot = std::atan2(_gunDir.Y(), h);
  _neutralYRot = 0;

  // Clearing before resizing discards transforms of an earlier shape. There is one slot per level,
  // and InitShapeLevel skips levels outside this range.
  _proxyTransforms.Clear();
  _proxyTransforms.Resize(shape ? shape->NLevels() : 0);

  _gunnerOpticsModel = configured ? LoadOpticsModel(Text(cls, "gunnerOpticsModel")) : Ref<LODShapeWithShadow>();
  _gunnerOutOpticsModel = configured ? LoadOpticsModel(Text(cls, "gunnerOutOpticsModel")) : Ref<LODShapeWithShadow>();

  if (configured) {
    // The turret's hit points are added to the vehicle type's own list, so the vehicle type is
    // changed here. They are added before the two lookups below so that those can find them.
    if (ParamEntryPtr hitPoints = cls.FindEntry("HitPoints"); hitPoints && hitPoints->IsClass()) {
      for (int i = 0; i < hitPoints->GetEntryCount(); ++i)
        if (ParamEntryPtr point = hitPoints->GetEntry(i); point && point->IsClass())
          vehicleType.AddHitPoint(point, vehicleType.GetArmor());
      vehicleType.CompactHitPoints();
    }
    _hitTurret = vehicleType.FindHitPoint("HitTurret");
    _hitGun = vehicleType.FindHitPoint("HitGun");
  }

  InitGetInPoints(shape, vehicleType);

  // Nested turrets bind to the same shape and add their hit points to the same vehicle type.
  for (const Ref<TurretType> &nested : _turrets) nested->InitShape(shape, vehicleType);
}

// Finds the optics points and the gunner's get-in points in the memory level. Whatever is missing,
// _getInPoints holds at least one entry afterwards.
void TurretType::InitGetInPoints(LODShape *shape, const EntityType &vehicleType) {
  _getInPoints.Clear();
  // Reset before any early way out, so indices from an earlier shape cannot survive.
  _gunnerOpticsPoint = _gunnerOutOpticsPoint = -1;
  const int memory = shape ? shape->FindMemoryLevel() : -1;
  if (memory >= 0 && _entry) {
    ShapeUsedLock level(shape, memory);
    if (level) {
      const ParamEntry &cls = *_entry;
      const RString optics = Text(cls, "memoryPointGunnerOptics");
      const RString outOptics = Text(cls, "memoryPointGunnerOutOptics");
      _gunnerOpticsPoint = optics.IsEmpty() ? -1 : shape->PointIndex(memory, optics.Data());
      _gunnerOutOpticsPoint = outOptics.IsEmpty() ? -1 : shape->PointIndex(memory, outOptics.Data());
      const RString positions = Text(cls, "memoryPointsGetInGunner");
      const RString directions = Text(cls, "memoryPointsGetInGunnerDir");
      (void)CollectGetInPoints(_getInPoints, shape, positions.Data(), directions.Data());
      if (_getInPoints.Size() == 0)
        LogDebugLine("No get in gunner point in %s (%s)", shape->GetName(), vehicleType.GetName().Data());
      for (const GetInPoint &point : _getInPoints)
        if (point.dir < 0) LogDebugLine("In Vehicle: %s missing gunner get in direction point", shape->GetName());
    }
  }
  // The placeholder entry keeps the list non-empty. Its pos of -1 is no vertex, so users have to
  // test it before reading a position.
  if (_getInPoints.Size() == 0) _getInPoints.Add(GetInPoint{-1, -1});
  _getInPoints.Realloc(_getInPoints.Size());
}

// Releases what depends on the model, here and in nested turrets. The get-in list is truly empty
// after this, without the placeholder that InitGetInPoints leaves.
void TurretType::DeinitShape(LODShape *shape, EntityType &vehicleType) {
  _gunnerOpticsModel.Free();
  _gunnerOutOpticsModel.Free();
  _getInPoints.Clear();
  _gunnerOpticsEffect.Clear();
  _gunnerOutOpticsEffect.Clear();
  for (const Ref<TurretType> &nested : _turrets) nested->DeinitShape(shape, vehicleType);
}

// Prepares one level: the fire animation, the gunner's proxy transform and, for the memory level,
// a check of the turret hierarchy against the skeleton.
void TurretType::InitShapeLevel(LODShape *shape, int level, EntityType &vehicleType) {
  if (shape) _weapons._fireAnim.InitLevel(shape, level);
  if (level >= 0 && level < _proxyTransforms.Size()) {
    GunnerProxyTransform &slot = _proxyTransforms[level];
    // The slot is reset first, so a level without a matching proxy does not keep an old transform.
    slot = GunnerProxyTransform();
    const ProxyObjectTypedBuffer *proxies = vehicleType.GetProxyObjects();
    const int count = proxies ? proxies->Count(level) : 0;
    for (int i = 0; i < count; ++i) {
      const ProxyObjectTyped *entry = proxies->Get(level, i);
      const Object *object = entry ? entry->obj.GetRef() : nullptr;
      // The cast filters out proxies that are not crew places; an entry without an object is
      // skipped as well.
      const auto *crewType = object ? dynamic_cast<const ProxyCrewType *>(object->GetType()) : nullptr;
      if (!crewType) continue;
      // Proxy ids count from 1, so zero or a negative id is logged and passed over while the
      // search goes on.
      if (entry->id <= 0) {
        LogErrorLine("Bad cargo proxy index");
        continue;
      }
      if (crewType->GetCrewPosition() != _proxyType || entry->id != _proxyIndex) continue;
      Matrix4P moved = entry->transform;
      if (const LODShapeWithShadow *model = object->GetShape()) {
        Matrix4P shift;
        // Moves by the negated bounding centre, to account for the model's centre offset. Without
        // a model, the proxy's transform is used as it is.
        shift.SetTranslation(-model->BoundingCenter());
        moved = entry->transform * shift;
      }
      Matrix4P scale;
      // Flipping X and Z together is a half turn about the vertical axis: (1, 2, 3) becomes (-1,
      // 2, -3). As two axes change sign, it does not mirror the shape.
      scale.SetScale(-1, 1, -1);
      slot.transform = moved * scale;
      slot.proxy = entry->obj;
      // The first proxy with the right crew position and index wins.
      break;
    }
  }

  // This block only logs a mismatch and changes nothing. Each nested turret's body bone should be
  // a direct child of this turret's body bone: if this one is bone 3, the nested bone's parent
  // must be 3. Turrets without a body bone are not checked.
  if (shape && level == shape->FindMemoryLevel()) {
    const int bodyBone = GetBodyBone(vehicleType, level);
    if (bodyBone >= 0) {
      Skeleton *skeleton = shape->GetSkeleton();
      const SkeletonSource *source = skeleton ? skeleton->GetSource() : nullptr;
      for (const Ref<TurretType> &nested : _turrets) {
        const int bone = nested->GetBodyBone(vehicleType, level);
        if (bone < 0) continue;
        const int parent = source && bone < source->NBones() ? source->GetParent(bone) : -1;
        if (parent != bodyBone)
          LogDebugLine("Type %s, model %s - structure of turrets in config does not match the skeleton",
                       vehicleType.GetName().Data(), shape->GetName());
      }
      // Pairs with GetSkeleton above, so a new exit from this block must release the skeleton too.
      if (skeleton) shape->ReleaseSkeleton(skeleton);
    }
  }

  for (const Ref<TurretType> &nested : _turrets) nested->InitShapeLevel(shape, level, vehicleType);
}

void TurretType::DeinitShapeLevel(LODShape *shape, int level, EntityType &vehicleType) {
  if (shape) _weapons._fireAnim.DeinitLevel(shape, level);
  if (level >= 0 && level < _proxyTransforms.Size()) _proxyTransforms[level] = GunnerProxyTransform();
  for (const Ref<TurretType> &nested : _turrets) nested->DeinitShapeLevel(shape, level, vehicleType);
}

// ---- paths and walks ----------------------------------------------------------------------

const TurretType *TurretType::GetByPath(const int *path, int count) const {
  // Each path element picks a nested turret of the type reached so far: {1, 0} is the first child
  // of this turret's second child. A count of 0 returns this type itself, and any index out of
  // range gives null.
  const TurretType *type = this;
  for (int i = 0; i < count; ++i) {
    const int index = path[i];
    if (index < 0 || index >= type->_turrets.Size()) {
      LogDebugLine("Invalid turret path");
      return nullptr;
    }
    type = type->_turrets[index];
  }
  return type;
}

// Visits this type before its children, in list order, and stops as soon as func returns true; the
// result tells whether that happened. The path passed to func holds the child indices leading to
// the visited type.
bool TurretType::ForEach(const EntityAIType &vehicleType, TurretPath &path, ITurretTypeFunc &func) const {
  if (func(vehicleType, *this, path)) return true;
  for (int i = 0; i < _turrets.Size(); ++i) {
    path.Add(i);
    const bool stopped = _turrets[i]->ForEach(vehicleType, path, func);
    // The index is removed even when the walk was stopped, so the caller gets its path back
    // unchanged. A func that needs the path of its match has to copy it during the call.
    path.RemoveLast();
    if (stopped) return true;
  }
  return false;
}

// ---- model queries ------------------------------------------------------------------------

int TurretType::GetBodyBone(const EntityType &vehicleType, int level) const {
  return TurretAnimationBone(vehicleType, _bodyAnim, level);
}

int TurretType::GetGunBone(const EntityType &vehicleType, int level) const {
  return TurretAnimationBone(vehicleType, _gunAnim, level);
}

Vector3P TurretType::GetBodyAxis(const EntityType &vehicleType) const {
  return TurretAnimationAxis(vehicleType, _bodyAnim);
}

Vector3P TurretType::GetGunAxis(const EntityType &vehicleType) const {
  return TurretAnimationAxis(vehicleType, _gunAnim);
}

// With both animations, X and Z come from the body axis and the height from the gun axis: body (0,
// 1, 2) and gun (0.5, 2, 3) give (0, 2, 2). With one animation its axis is used alone, and with
// none the result is zero.
Vector3P TurretType::GetAimCenter(const EntityType &vehicleType) const {
  if (_bodyAnim < 0 && _gunAnim < 0) return Vector3P(0, 0, 0);
  if (_bodyAnim < 0) return GetGunAxis(vehicleType);
  if (_gunAnim < 0) return GetBodyAxis(vehicleType);
  const Vector3P body = GetBodyAxis(vehicleType), gun = GetGunAxis(vehicleType);
  return Vector3P(body.X(), gun.Y(), body.Z());
}

void TurretType::SetProxyTransform(int level, const GunnerProxyTransform &proxy) {
  if (level < 0) return;
  // Unlike InitShapeLevel, this grows the list to reach the level. Growing may move the elements,
  // so references from GetProxyTransform should not be held across this call.
  if (level >= _proxyTransforms.Size()) _proxyTransforms.Resize(level + 1);
  _proxyTransforms[level] = proxy;
}

const GunnerProxyTransform &TurretType::GetProxyTransform(int level) const {
  static const GunnerProxyTransform none;
  // An unknown level yields a shared default transform, so the returned reference is valid for any
  // argument.
  return level >= 0 && level < _proxyTransforms.Size() ? _proxyTransforms[level] : none;
}

// ---- fire permissions ---------------------------------------------------------------------

bool TurretType::GunnerMayFire(const Object *person, bool mayFire, bool alsoInInternalCamera) const {
  // The mayFire flag is required for everyone. The camera condition then holds back only the
  // person the player is controlling, when the blended camera type is 0 and alsoInInternalCamera
  // is off; a null person or a missing world skips it.
  if (!mayFire) return false;
  if (GWorld && person && GWorld->GetPlayerOn() == person && GWorld->IsPlayerControl() &&
      GWorld->GetCameraTypeBlended() == 0 && !alsoInInternalCamera)
    return false;
  return true;
}

// The turned-in and turned-out variants share the same test and differ only in the pair of config
// flags they pass.
bool TurretType::GunnerMayFireIn(const Object *person) const {
  return GunnerMayFire(person, _inGunnerMayFire, _gunnerFireAlsoInInternalCamera);
}

bool TurretType::GunnerMayFireOut(const Object *person) const {
  return GunnerMayFire(person, _outGunnerMayFire, _gunnerOutFireAlsoInInternalCamera);
}
