// The model side of an entity type: taking and giving back the model, the
// model's load handler that builds the model data (hit points, animations,
// animated textures, destruction animation) when the model loads and binds
// it level by level, and the preloading of the model and its proxies.
#include <cmath>
#include <cstring>

#include "El/Common/perfLog.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Objects/objectDestroyAnim.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/vehicleTypes.hpp"

namespace {

// The shape bank's load flags of a type's model: 2 shadow, 1 reversed.
uint32_t TypeModelFlags(bool shadow, bool reversed) { return (shadow ? 2u : 0u) | (reversed ? 1u : 0u); }

// A failed check is only reported: the caller goes on with the same state, so code after it must
// not rely on the condition.
void TypeAssertion(bool condition, const char *text) {
  if (!condition) LogReportLine("Assertion failed: %s", text);
}

} // namespace

// A load-handler call may come while the type holds no model (it let the
// model go, the model still exists): the model of the call stands in for
// the duration. A raw pointer, since the model may be in its destructor.
class EntityTypeHandlerCall {
public:
  // _modelInCall is set only while the type holds no model, since ModelInUse prefers _shape
  // anyway. The earlier value is kept so that a handler call made within another one restores the
  // outer call's model, not null.
  EntityTypeHandlerCall(EntityType &type, LODShape *model) : _type(type), _previous(type._modelInCall) {
    if (!type._shape) type._modelInCall = model;
  }
  ~EntityTypeHandlerCall() { _type._modelInCall = _previous; }
  EntityTypeHandlerCall(const EntityTypeHandlerCall &) = delete;
  EntityTypeHandlerCall &operator=(const EntityTypeHandlerCall &) = delete;

private:
  EntityType &_type;
  LODShape *_previous;
};

EntityAnimatedTexture::EntityAnimatedTexture() = default;
EntityAnimatedTexture::~EntityAnimatedTexture() = default;

// Takes the text after the last backslash, or the whole name if there is none: "data\flag" gives
// "Proxyflag". The name is searched straight away, so it must not be null; callers pass ""
// instead.
RString ProxyClassName(const char *proxyModelName) {
  const char *title = strrchr(proxyModelName, '\\');
  RString name("Proxy");
  return name + RString(title ? title + 1 : proxyModelName);
}

LODShapeWithShadow *EntityType::GetShape() const { return _shape; }

// Fits a plane through the three lowest geometry points. No geometry or no valid point gives the
// level plane at height 0; one or two points, or three in a line, give a level plane through the
// lowest.
Plane EntityType::MeasureGearContactPlane() const {
  const Plane level(Vector3P(0, 1, 0), 0.0f);
  const Shape *geometry = _shape ? _shape->GeometryLevel() : nullptr;
  if (!geometry) return level;
  // The three lowest points, lowest first.
  int lowest[3] = {-1, -1, -1};
  for (int i = 0; i < geometry->NVertex(); ++i) {
    if (!geometry->HasPos(i)) continue;
    const float y = geometry->Pos(i).Y();
    // Insertion into a sorted list of three: the slot moves down past empty entries and higher
    // points. With heights 3, 1, 2, 0 the list ends as 0, 1, 2 and the 3 drops out. The comparison
    // is strict, so of equal heights the earlier vertex stays first.
    int at = 3;
    while (at > 0 && (lowest[at - 1] < 0 || geometry->Pos(lowest[at - 1]).Y() > y)) --at;
    if (at >= 3) continue;
    for (int j = 2; j > at; --j) lowest[j] = lowest[j - 1];
    lowest[at] = i;
  }
  if (lowest[0] < 0) return level;
  const Vector3P a = geometry->Pos(lowest[0]);
  // An empty third slot means fewer than three points were found, so there is no triangle to take
  // a normal from.
  if (lowest[2] < 0) return Plane(Vector3P(0, 1, 0), a);
  const Vector3P b = geometry->Pos(lowest[1]), c = geometry->Pos(lowest[2]);
  Vector3P normal = (b - a).CrossProduct(c - a);
  const float size = normal.Size();
  // Points in a line span no plane: the level plane through the lowest.
  if (!(size > 1e-6f)) return Plane(Vector3P(0, 1, 0), a);
  normal = normal * (1.0f / size);
  // The sign of the cross product depends on the order of the three points, so the normal is
  // turned to point upwards.
  if (normal.Y() < 0) normal = -normal;
  return Plane(normal, a);
}

// The held model comes first, then the model of the running handler call. Outside such a call a
// type without a model gets null, which callers must check.
LODShape *EntityType::ModelInUse() const { return _shape ? static_cast<LODShape *>(_shape.GetRef()) : _modelInCall; }

// ---- taking and giving back the model ------------------------------------------------

void EntityType::RegisterLoadHandler(LODShape *model) {
  if (model->HasLoadHandler(this)) return;
  if (_animated != 0) model->_animationType = _animated;
  _shapeWithHandler = LLink<LODShape>(model);
  model->AddLoadHandler(this);
}

// Only the step from 0 to 1 does any work. A named type takes its model from the shape bank, a
// type given its model directly registers with that one, and a type with neither builds its data
// at once through LODShapeLoaded(nullptr).
void EntityType::ShapeAddRef() {
  if (_shapeRef++ > 0) return;
  if (!_shapeName.IsEmpty()) {
    _shape = GShapes().New(_shapeName.Data(), TypeModelFlags(_shadow, _reversed));
    if (!_shape) return;
    // A type that does not want centering switches it off on the model itself, before the handler
    // is registered.
    if (!_autocenter && _shape->_autoCenter) {
      _shape->_autoCenter = false;
      _shape->AutoCenter(false);
    }
    RegisterLoadHandler(_shape);
  } else if (_shape) {
    RegisterLoadHandler(_shape);
  } else {
    LODShapeLoaded(nullptr);
  }
}

// Counterpart of ShapeAddRef: only the step from 1 to 0 lets the model go, and a call at 0 is
// ignored. Without a model there is nothing to report an unload later, so the teardown runs here
// directly.
void EntityType::ShapeRelease() {
  if (_shapeRef <= 0) return;
  if (--_shapeRef > 0) return;
  // With a model the handler stays registered: the model tells it when it
  // unloads.
  if (_shape) _shape.Free();
  else LODShapeUnloaded(nullptr);
}

// Replaces the model directly and rebuilds the model data at once, without waiting for a
// load-handler call.
void EntityType::SetShape(LODShapeWithShadow *shape) {
  if (_shapeRef != 0) LogDebugLine("Shape %s changed when used.", shape ? shape->GetName() : "");
  // Model data of the old model would be torn down when that model unloads.
  LODShape *old = _shapeWithHandler.GetLink();
  // The handler comes off the old model only if that is a different one, so setting the same model
  // again keeps its registration.
  if (old && old != shape && old->HasLoadHandler(this)) old->RemoveLoadHandler(this);
  _shape = shape;
  InitShape();
  // A count of at least one makes a later ShapeAddRef return early, so it does not load a model by
  // name over the one set here.
  if (_shapeRef < 1) _shapeRef = 1;
}

// ---- the load handler -------------------------------------------------------------------

void EntityType::LODShapeLoaded(LODShape *shape) {
  PROFILE_SCOPE(etLLo, "other");
  EntityTypeHandlerCall call(*this, shape);
  TypeAssertion(!_shape || _shape->RefCounter() > 0, "!_shape || _shape->RefCounter()>0");
  // The skeleton binding is held while the handler is registered.
  if (shape && !_boundSkeleton) _boundSkeleton = shape->GetSkeleton();
  InitShape();
  if (ModelInUse()) CheckSkeleton();
}

// Tears down in reverse: model data first, then the skeleton held since LODShapeLoaded is given
// back to the model, and last the link to the model is dropped.
void EntityType::LODShapeUnloaded(LODShape *shape) {
  EntityTypeHandlerCall call(*this, shape);
  DeinitShape();
  if (shape && _boundSkeleton) shape->ReleaseSkeleton(_boundSkeleton);
  _boundSkeleton = nullptr;
  _shapeWithHandler = LLink<LODShape>();
}

void EntityType::ShapeLoaded(LODShape *shape, int level) {
  EntityTypeHandlerCall call(*this, shape);
  TypeAssertion(!_shape || _shape->RefCounter() > 0, "!_shape || _shape->RefCounter()>0");
  // A registered model must be the one that reports the level; without a registration it must be
  // the held one. Both checks only log, and the level is set up either way.
  if (LODShape *withHandler = _shapeWithHandler.GetLink()) {
    TypeAssertion(withHandler->RefCounter() > 0, "_shapeWithHandler->RefCounter()>0");
    TypeAssertion(shape == withHandler, "shape==_shapeWithHandler");
  } else {
    TypeAssertion(shape == _shape.GetRef(), "shape==_shape");
  }
  InitShapeLevel(level);
}

void EntityType::ShapeUnloaded(LODShape *shape, int level) {
  EntityTypeHandlerCall call(*this, shape);
  DeinitShapeLevel(level);
}

// Reads the untyped pointer as an array of count ProxyObject entries. The loop goes on after one
// that is not ready, so a single call requests the models of all of them; the result is true only
// when each was ready.
bool EntityType::PrepareProxiesForDrawing(LODShape *shape, int level, const void *proxies, int count, bool wait) {
  const ProxyObject *list = static_cast<const ProxyObject *>(proxies);
  bool ready = true;
  for (int i = 0; i < count; ++i)
    if (!PreloadProxyModel(100, list[i])) ready = false;
  return ready;
}

// ---- model data -------------------------------------------------------------------------

void EntityType::InitShape() {
  _scope = 2;
  LODShape *model = ModelInUse();
  ResetProxyObjects(model);
  _hitPoints.Clear();
  _animSources.Clear();
  _nUserSources = 0;
  // Built afresh when the model data is rebuilt for another model.
  _animatedTextures.Clear();
  _animations.Clear();
  _destroyAnim.Free();
  _woundInfo.Free();
  // An animation holder on the model itself takes precedence: the type's "Animations" entry is
  // then not loaded, and the animation sources are set up from the model's holder.
  AnimationHolder *ownHolder = model ? model->GetAnimationHolder() : nullptr;
  if (HasParamEntry()) {
    // The wound info must be loaded before LoadHitPoints below, which uses it to set up the wound
    // textures of each hit point.
    if (ParamEntryPtr damage = _par->FindEntry("Damage"); damage && model) {
      _woundInfo = new WoundInfo;
      _woundInfo->Load(*damage);
    }
    if (ParamEntryPtr textures = _par->FindEntry("animateTextures"); textures && textures->IsArray()) {
      // The array holds pairs of selection name and period; a last name without a period is
      // ignored. A period of 0.5 gives speed 2, and a period of zero or less gives speed 0.
      for (int i = 0; i + 1 < textures->GetSize(); i += 2) {
        float period = (*textures)[i + 1].GetFloat();
        Ref<EntityAnimatedTexture> texture = new EntityAnimatedTexture;
        texture->texture.SetSelection((*textures)[i].GetValueRaw().Data(), "");
        texture->speed = period > 0 ? 1.0f / period : 0.0f;
        _animatedTextures.Add(texture);
      }
    }
    if (ParamEntryPtr animations = _par->FindEntry("Animations"); animations && model && !ownHolder)
      _animations.LoadAnimations(model, *animations);
    // Runs after LoadAnimations, so that the sources are set up from a filled _animations when the
    // model has no holder of its own.
    _animSources.Init(*this, ownHolder ? *ownHolder : _animations);
    if (ParamEntryPtr destruction = _par->FindEntry("destruction"); destruction && model)
      _destroyAnim = new ObjectDestroyAnim(model, *destruction);
    LoadHitPoints(model);
  } else if (ownHolder) {
    _animSources.Init(*this, *ownHolder);
  }
  // Stays -1 unless the model has a memory level and the type a "bounding" entry; the entry's text
  // is then looked up as a selection in that level.
  _boundingSelection = -1;
  if (model && HasParamEntry() && model->FindMemoryLevel() >= 0)
    if (ParamEntryPtr bounding = _par->FindEntry("bounding"))
      _boundingSelection = model->FindNamedSel(model->FindMemoryLevel(), bounding->GetValue().Data());
}

// Undoes InitShape when the model goes, with _scope back at 1. Hit points and wound info are left
// in place here; the next InitShape clears them.
void EntityType::DeinitShape() {
  _scope = 1;
  _animations.Clear();
  _animSources.Clear();
  _nUserSources = 0;
  _animatedTextures.Clear();
  _proxyObjects.Free();
  _destroyAnim.Free();
  _boundingSelection = -1;
}

namespace {

// The selection (in the hit-points level), armor (the entry's times the
// armor given), pass-through, material and convex components of a hit
// point's class.
void ReadHitPointEntry(HitPoint &point, const ParamEntryPtr &entry, LODShape *model, float armor) {
  // Without a model, or without the level concerned, the index is -1: the selection then stays -1
  // and no convex components are gathered, but the armor values are still read.
  const int hitLevel = model ? model->SpecialIndex(SLHitpoints) : -1;
  const int geometryLevel = model ? model->FindGeometryLevel() : -1;
  const ConvexComponents *components = geometryLevel >= 0 ? model->GetConvexComponents(geometryLevel) : nullptr;
  RString selection = MemberText(entry, "name");
  point.selection = hitLevel >= 0 ? model->FindNamedSel(hitLevel, selection.Data()) : -1;
  // The entry's armor is a factor: 0.5 with a given armor of 200 makes 100 and an inverse of 0.01.
  // Zero armor gets an infinite inverse instead of a division by zero.
  point.armor = MemberFloat(entry, "armor") * armor;
  point.invArmor = point.armor != 0 ? 1.0f / point.armor : INFINITY;
  point.passThrough = MemberFloat(entry, "passThrough");
  point.material = MemberInt(entry, "material");
  if (ParamEntryPtr component = entry->FindEntry("convexComponent"); component && components) {
    RString wanted = component->GetValue();
    // The comparison ignores case and the loop does not stop at a match, so components that share
    // the name are all added.
    for (int c = 0; c < components->Size(); ++c)
      if (stricmp((*components)[c]->_name.Data() ? (*components)[c]->_name.Data() : "", wanted.Data()) == 0)
        point.convexComponents.Add(c);
  }
}

} // namespace

// Makes one hit point for each class in "HitPoints", including those that come from base classes;
// entries that are not classes are passed over. InitShape has emptied the list before.
void EntityType::LoadHitPoints(LODShape *model) {
  ParamEntryPtr points = _par->FindEntry("HitPoints");
  if (!points || !points->IsClass()) return;
  AutoArray<ParamEntryPtr> all;
  CollectEntriesWithBases(*points, all);
  AutoArray<ParamEntryPtr> entries;
  for (const ParamEntryPtr &entry : all)
    if (entry->IsClass()) entries.Add(entry);
  // Names are gathered before any expression is compiled, so "depends" may refer to a hit point
  // further down. "Total" takes index 0, which is why hit point i has the name at i + 1.
  AutoArray<RString> names;
  names.Add("Total");
  for (int i = 0; i < entries.Size(); ++i) names.Add(RString(entries[i]->GetName().Data()));
  _hitPoints.Realloc(entries.Size());
  for (int i = 0; i < entries.Size(); ++i) {
    const ParamEntryPtr &entry = entries[i];
    HitPoint &point = _hitPoints[_hitPoints.Add(HitPoint())];
    point.name = names[i + 1];
    ReadHitPointEntry(point, entry, model, GetArmor());
    if (ParamEntryPtr depends = entry->FindEntry("depends")) {
      RString text = depends->GetValue();
      // A dependency that does not compile is logged and leaves hasDependency false; the hit point
      // itself stays in the list.
      point.hasDependency = point.dependency.Compile(text, names.Data(), names.Size());
      if (!point.hasDependency) LogReportLine("Error compiling '%s' in '%s'", text.Data(), point.name.Data());
    }
    LoadDestructionEffects(*entry, point.destructionEffects);
    // The wound textures of the selection "visual" names; none without it.
    if (_woundInfo && model)
      if (ParamEntryPtr visual = entry->FindEntry("visual"))
        point.woundTextures.Init(model, _woundInfo, visual->GetValue());
  }
  _hitPoints.Realloc(_hitPoints.Size());
}

// Adds a hit point from a class outside "HitPoints" and returns its index. Only the basic values
// are read, not dependency, effects or wound textures. InitShape empties the list, so added points
// must be added again after a rebuild.
int EntityType::AddHitPoint(const ParamEntryPtr &cls, float armor) {
  HitPoint point;
  point.name = RString(cls->GetName().Data());
  ReadHitPointEntry(point, cls, ModelInUse(), armor);
  return _hitPoints.Add(std::move(point));
}

// The name serves both as the hit point's name and as the selection looked up in the hit-points
// level. The armor is taken as given, not as a factor.
int EntityType::AddHitPoint(const char *name, float armor) {
  LODShape *model = ModelInUse();
  const int hitLevel = model ? model->SpecialIndex(SLHitpoints) : -1;
  HitPoint point;
  point.name = RString(name ? name : "");
  point.selection = hitLevel >= 0 ? model->FindNamedSel(hitLevel, point.name.Data()) : -1;
  point.armor = armor;
  point.invArmor = armor != 0 ? 1.0f / armor : INFINITY;
  return _hitPoints.Add(std::move(point));
}

// For types with _animated equal to 2, a model whose skeleton is missing or has no bones gets
// animation type 0.
void EntityType::CheckSkeleton() {
  LODShape *model = ModelInUse();
  if (_animated != 2 || !model) return;
  Skeleton *skeleton = model->GetSkeleton();
  const bool empty = !skeleton || skeleton->NBones() == 0;
  // GetSkeleton hands out a hold that must be given back. The bones are counted before this, and
  // the type's own hold in _boundSkeleton is separate and stays.
  if (skeleton) model->ReleaseSkeleton(skeleton);
  if (!empty) return;
  LogDebugLine("Empty or no skeleton detected in %s", _name.Data());
  model->_animationType = 0;
}

// ---- per level --------------------------------------------------------------------------

void EntityType::InitShapeLevel(int level) {
  TypeAssertion(!_shape || _shape->RefCounter() > 0, "!_shape || _shape->RefCounter()>0");
  InitLevelProxyObjects(level);
  LODShape *model = ModelInUse();
  if (!model) return;
  for (int i = 0; i < _animatedTextures.Size(); ++i) _animatedTextures[i]->texture.InitLevel(model, level);
  // With a holder on the model, the type's own _animations were never loaded, so there is nothing
  // to bind. DeinitShapeLevel tests the same condition, and the two must stay alike.
  if (model->_skeleton && !model->GetAnimationHolder()) _animations.InitLevel(model, level);
  if (_woundInfo && !_woundInfo->IsEmpty())
    for (int i = 0; i < _hitPoints.Size(); ++i)
      if (_hitPoints[i].woundTextures.HasDefinition()) _hitPoints[i].woundTextures.InitLevel(model, level);
}

void EntityType::DeinitShapeLevel(int level) {
  TypeAssertion(!_shape || _shape->RefCounter() > 0, "!_shape || _shape->RefCounter()>0");
  LODShape *model = ModelInUse();
  if (model) {
    for (int i = 0; i < _animatedTextures.Size(); ++i) _animatedTextures[i]->texture.DeinitLevel(model, level);
    if (model->_skeleton && !model->GetAnimationHolder()) _animations.DeinitLevel(model, level);
  }
  // Needs no model, so the level's proxy objects are released even when ModelInUse gives null.
  DeinitLevelProxyObjects(level);
  if (model && _woundInfo && !_woundInfo->IsEmpty())
    for (int i = 0; i < _hitPoints.Size(); ++i)
      if (_hitPoints[i].woundTextures.HasDefinition()) _hitPoints[i].woundTextures.DeinitLevel(model, level);
}

// ---- preloading -------------------------------------------------------------------------

bool EntityType::PreloadProxyModel(int priority, const ProxyObject &proxy) {
  const char *name = proxy.name.Data() ? proxy.name.Data() : "";
  if (Ref<EntityType> type = VehicleTypes().New(ProxyClassName(name).Data(), "")) return type->PreloadShape(priority);
  Ref<LODShapeWithShadow> out;
  return GShapes().Preload(priority, NormalizeModelName(RString(name)).Data(), 2, out);
}

bool EntityType::InitLevelProxies(int priority, LODShape *model, int level) {
  Shape *shape = model && level >= 0 && level < model->NLevels() ? model->LevelShape(level) : nullptr;
  // A level that does not exist or has no shape has no proxies to wait for, so it counts as ready.
  if (!shape) return true;
  bool ready = true;
  const RefArray<ProxyObject> &proxies = shape->Proxies();
  for (int i = 0; i < proxies.Size(); ++i)
    if (proxies[i] && !PreloadProxyModel(priority, *proxies[i])) ready = false;
  return ready;
}

// Returns true when nothing is left to wait for, which does not promise a model: it stays null for
// a type without a model name. A type in use answers at once with the model it holds.
bool EntityType::PreloadModel(int priority, Ref<LODShapeWithShadow> &model) {
  if (_shapeRef > 0) {
    model = _shape;
    return true;
  }
  if (_shapeName.IsEmpty()) return true;
  if (!GShapes().Preload(priority, _shapeName.Data(), TypeModelFlags(_shadow, _reversed), model)) return false;
  // A model whose proxies lead back to this type is already being asked for.
  if (!model || _preloadingProxies) return true;
  _preloadingProxies = true;
  bool ready = true;
  for (int level = 0; level < model->NLevels(); ++level) {
    ShapeRef *ref = model->LevelRef(level);
    // Only levels already loaded are searched for proxies; the others are skipped, not requested.
    // One level that is not ready does not stop the requests for the rest.
    if (ref && ref->IsLoaded() && !InitLevelProxies(priority, model, level)) ready = false;
  }
  _preloadingProxies = false;
  return ready;
}

bool EntityType::PreloadShape(int priority) {
  Ref<LODShapeWithShadow> model;
  return PreloadModel(priority, model);
}

// Goes further than the overload without a distance: the level shown at this distance, with its
// textures, must be ready too.
bool EntityType::PreloadShape(int priority, float distance2) {
  Ref<LODShapeWithShadow> model;
  if (!PreloadModel(priority, model)) return false;
  if (!model) return true;
  return PreloadLevelWithTextures(model, distance2, true);
}

// No level to show at this distance, or no scene, counts as ready. Otherwise the level is
// requested, and false means that the caller should ask again later.
bool EntityType::PreloadLevelWithTextures(LODShape *model, float distance2, bool withTextures) {
  const int level = GScene ? GScene->ObjectLevel(model, distance2) : Object::NoLevel;
  if (level == Object::NoLevel) return true;
  if (level < 0 || level >= model->NLevels()) return false;
  ShapeRef *ref = model->LevelRef(level);
  if (!ref || !ref->Request(false)) return false;
  if (!withTextures) return true;
  // The lock keeps the level in use while its textures are prepared; a result of 0 from
  // PrepareTextures counts as ready.
  ShapeUsedLock lock(model, level);
  return lock && lock->PrepareTextures(distance2) == 0;
}

// Works on the objects built for the level's proxies; a proxy without an object or model is
// skipped and does not hold up the result.
bool EntityType::PreloadProxies(int level, float distance2, float scale, bool withTextures) const {
  bool ready = true;
  for (int i = 0; i < GetProxyCount(level); ++i) {
    const Object *object = GetProxy(level, i);
    LODShape *model = object ? object->GetShape() : nullptr;
    if (!model) continue;
    // A bigger object shows the detail of a nearer one.
    const float proxyScale = object->Scale() * scale;
    // The distance is squared, so the scale is squared as well: with a scale of 2, a squared
    // distance of 400 becomes 100, meaning 20 counts as 10. A scale of zero or less leaves the
    // distance unchanged.
    const float proxyDistance2 = proxyScale > 0 ? distance2 / (proxyScale * proxyScale) : distance2;
    if (!PreloadLevelWithTextures(model, proxyDistance2, withTextures)) ready = false;
  }
  return ready;
}
