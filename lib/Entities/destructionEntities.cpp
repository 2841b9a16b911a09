#include "lib/Entities/destructionEntities.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "El/Math/random.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "lib/AI/operCache.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/world.hpp"

namespace {

// The type of an internal entity class ("#..."), else the world's default
// entity type. The caller's temporary keeps it alive until the entity
// holds it.
Ref<EntityType> DestructionEntityType(const char *name) {
  if (Ref<EntityType> type = VehicleTypes().New(name)) return type;
  return GWorld ? GWorld->GetDefaultEntityType() : nullptr;
}

CreateObjectId NextDestructionEntityId() {
  return GLandscape ? GLandscape->NextVehicleCreateId() : CreateObjectId{};
}

} // namespace

void TimedEffect::StartAt(int32_t time) {
  constexpr int64_t Lead = 30000;
  if (int64_t(_nextTime) - int64_t(time) > Lead) _nextTime = time;
  Update();
}

DestructionFigures DestructionEffectFigures(float content, float size) {
  constexpr float MaxSize = 10.0f, MaxContent = 1000.0f;
  const float q = std::min(size, MaxSize);
  float x = std::min(content, MaxContent);
  if (!(x > 0)) x = GRandGen.NextFloat() * 100.0f - 80.0f;
  const float r2 = GRandGen.NextFloat();
  DestructionFigures f;
  if (x > 0) {
    f.fireIntensity = q * 0.3f + x * 0.005f;
    f.intensity = q * 0.6f + x * 0.005f;
    f.lifeTime = (r2 + 0.5f) * (q * 0.1f + x * 0.001f) * 60.0f;
  } else {
    f.fireIntensity = 0;
    f.intensity = q * 0.3f;
    f.lifeTime = (r2 + 0.5f) * q * 0.1f * 60.0f;
  }
  f.fireInterval = f.fireIntensity * 0.03f;
  f.interval = f.intensity * 0.03f;
  return f;
}

// ---- collapse ----------------------------------------------------------------------

void NetworkMessageCreateObjectDestructed::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageCreateVehicle::CreateFormat(format);
  format.Add("destroy", NDTRef, NCTNone, NetworkId{});
  format.Add("timeToLive", NDTFloat, NCTNone, DefaultTimeToLive);
}

void NetworkMessageCreateObjectDestructed::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageCreateVehicle::BindMembers(format);
  format.SetItemOffset("destroy", &NetworkMessageCreateObjectDestructed::destroy);
  format.SetItemOffset("timeToLive", &NetworkMessageCreateObjectDestructed::timeToLive);
}

ObjectDestructed::ObjectDestructed(LODShapeWithShadow *shape, EntityType *type)
    : Entity(shape, type ? type : DestructionEntityType("#objectdestructed").GetRef(), NextDestructionEntityId()) {}

ObjectDestructed::ObjectDestructed(Object *object, float duration) : ObjectDestructed() {
  _destroy = SoftLink<Object>(object);
  // An infinite speed completes the collapse in the first step.
  _speed = duration > 0 ? 1.0f / duration : std::numeric_limits<float>::infinity();
}

void ObjectDestructed::Simulate(float deltaT, SimulationImportance precision) {
  if (!IsInRangeOfCamera(FLT_MAX)) _anim = 1;
  Object *object = _destroy.GetLink();
  if (!object || !object->GetShape()) {
    SetDelete();
    return;
  }
  _anim += _speed * deltaT;
  // Not below 1 also catches a progress that is no number.
  if (!(_anim < 1)) {
    _anim = 1;
    SetDelete();
  }
  const float phase = 0.8f * _anim * _anim + 0.2f * _anim;
  // The phase never goes back.
  if (float(object->GetDestroyPhase()) * (1.0f / 255.0f) < phase) object->SetDestroyed(phase);
}

LSError ObjectDestructed::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Entity::Serialize(ar), ObjectDestructedSource::SaveBase);
  PAR_CHECK_AS(ar.SerializeRef("destroy", _destroy, 1), ObjectDestructedSource::SaveDestroy);
  PAR_CHECK_AS(ar.Serialize("anim", _anim, 1), ObjectDestructedSource::SaveAnim);
  PAR_CHECK_AS(ar.Serialize("destSpeed", _speed, 1), ObjectDestructedSource::SaveSpeed);
  if (ar.IsLoading()) {
    // A progress or speed that would never reach the end of the collapse.
    if (!std::isfinite(_anim)) _anim = 0;
    if (!(std::isfinite(_speed) && _speed > 0)) _speed = DefaultSpeed;
  }
  return LSOK;
}

int32_t ObjectDestructed::GetNMType(int32_t messageClass) const {
  switch (messageClass) {
  case NMCCreate: return NMTCreateObjectDestructed;
  case NMCUpdateDamage: return -1;
  default: return Entity::GetNMType(messageClass);
  }
}

void ObjectDestructed::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  if (messageClass != NMCCreate) {
    Entity::DefineMessageFormat(messageClass, format);
    return;
  }
  NetworkMessageCreateObjectDestructed::CreateFormat(format);
  NetworkMessageCreateObjectDestructed::BindMembers(format);
}

int32_t ObjectDestructed::TransferMsg(NetworkMessageContext &context) {
  if (context.GetClass() != NMCCreate) return Entity::TransferMsg(context);
  if (!dynamic_cast<NetworkMessageCreateObjectDestructed *>(context.GetNetworkMessage()))
    FailedAssertion(ObjectDestructedSource::File, ObjectDestructedSource::CreateLine,
                    ObjectDestructedSource::CreateExpression);
  // A creation message is read by CreateFromMessage.
  if (!context.IsSending()) return TMOK;
  if (const int32_t e = Entity::TransferMsg(context); TransferFailed(e)) return e;
  const Object *object = _destroy.GetLink();
  NetworkId destroy = object ? object->GetNetworkId() : NetworkId{};
  float timeToLive = 1.0f / _speed;
  if (const TMError e = context.Transfer("destroy", destroy); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("timeToLive", timeToLive); TransferFailed(e)) return e;
  return TMOK;
}

Ref<Entity> ObjectDestructed::CreateFromMessage(NetworkMessageContext &context) {
  Ref<Entity> entity = Entity::CreateFromMessage(context);
  auto *collapse = dynamic_cast<ObjectDestructed *>(entity.GetRef());
  if (!collapse) {
    if (entity) entity->SetDelete();
    return nullptr;
  }
  NetworkId destroy;
  float timeToLive = NetworkMessageCreateObjectDestructed::DefaultTimeToLive;
  if (TransferFailed(context.Read("destroy", destroy)) || TransferFailed(context.Read("timeToLive", timeToLive))) {
    // The world already lists the entity: it goes at its next step.
    collapse->SetDelete();
    return nullptr;
  }
  collapse->_destroy =
      SoftLink<Object>(destroy == NetworkId{} ? nullptr : NetworkManager::GetInstance().GetObject(destroy));
  // A peer's time that would never end the collapse, or end it in a NaN
  // step, takes the default.
  if (!(std::isfinite(timeToLive) && timeToLive > 0))
    timeToLive = NetworkMessageCreateObjectDestructed::DefaultTimeToLive;
  collapse->_speed = 1.0f / timeToLive;
  return entity;
}

// ---- burning effects ---------------------------------------------------------------

DestructionEffects::DestructionEffects()
    : Entity(nullptr, DestructionEntityType("#destructioneffects").GetRef(), NextDestructionEntityId()) {}

DestructionEffects::DestructionEffects(const AutoArray<DestructionEffectRecord> &effects, EntityAI *killer,
                                       Object *object, const DestructionFigures &figures, bool finish,
                                       const Vector3P &modelPoint)
    : DestructionEffects() {
  _effects = effects;
  _killer = SoftLink<Object>(killer);
  _object = SoftLink<Object>(object);
  _figures = figures;
  _modelPoint = modelPoint;
  _finish = finish;
}

// ---- ruins ------------------------------------------------------------------------

void DestructionEffects::AddRuin(const RString &model) {
  RuinEntry entry;
  entry.model = NormalizeModelName(model);
  _ruins.Add(std::move(entry));
}

bool DestructionEffects::CreateRuins(bool &finished, bool preload) {
  constexpr int ShapePreloadPriority = 1000;
  constexpr float VerySlowStep = 10.0f;
  constexpr float RebuildRadius = 50.0f;
  Object *destroyed = _object.GetLink();
  VehicleTypeBank &bank = VehicleTypes();
  bool result = true;
  for (RuinEntry &entry : _ruins) {
    if (entry.model.IsEmpty()) continue;
    finished = false;
    // Without the destroyed object there is nowhere to put the ruin.
    if (!destroyed || !GWorld) {
      entry.model = RString();
      continue;
    }
    if (preload && !bank.RequestShape(entry.model.Data())) {
      result = false;
      continue;
    }
    Ref<EntityType> type = bank.FindShape(entry.model.Data());
    if (!type) {
      LogReportLine("Failed ruin creation: no type for %s", entry.model.Data());
      entry.model = RString();
      continue;
    }
    if (preload && !type->PreloadShape(ShapePreloadPriority)) {
      result = false;
      continue;
    }
    Ref<Entity> ruin = GWorld->NewVehicleWithID(type->GetName().Data());
    if (!ruin) {
      LogReportLine("Failed ruin creation: type %s", type->GetName().Data());
      entry.model = RString();
      continue;
    }
    // The ruin's model origin goes where the destroyed model's was.
    const Matrix4P &frame = destroyed->Transform();
    Vector3P origin = destroyed->Position();
    if (const LODShapeWithShadow *shape = destroyed->GetShape()) origin = frame.FastTransform(-shape->BoundingCenter());
    Vector3P position = origin;
    if (const LODShapeWithShadow *shape = ruin->GetShape()) position = origin + frame.Rotate(shape->BoundingCenter());
    Matrix4P placed;
    placed.SetOrientation(frame.Orientation());
    placed.SetPosition(position);
    ruin->SetTransform(placed);
    ruin->SetDestructType(Object::DestructNo);
    if (ruin->GetSimulationPrecision() > VerySlowStep)
      GWorld->VerySlowVehicles().Add(ruin);
    else
      GWorld->SlowVehicles().Add(ruin);
    entry.model = RString();
    entry.ruin = SoftLink<Object>(ruin.GetRef());
  }
  if (!result) return false;
  if (_ruinsAreaMarked) return true;
  _ruinsAreaMarked = true;

  // The AI's map is rebuilt around the object while it stands and around
  // the ruins.
  bool any = false;
  Vector3P low, high;
  auto cover = [&](const Vector3P &p) {
    if (!any) {
      low = high = p;
      any = true;
      return;
    }
    low = Vector3P(std::min(low.X(), p.X()), std::min(low.Y(), p.Y()), std::min(low.Z(), p.Z()));
    high = Vector3P(std::max(high.X(), p.X()), std::max(high.Y(), p.Y()), std::max(high.Z(), p.Z()));
  };
  if (destroyed && !destroyed->IsDestroyedTreeOrTent() && (destroyed->GetFlags() & Object::FlagStatic))
    cover(destroyed->Position());
  for (const RuinEntry &entry : _ruins)
    if (const Object *ruin = entry.ruin.GetLink()) cover(ruin->Position());
  OperCache *cache = GLandscape && any ? GLandscape->GetOperCache() : nullptr;
  if (!cache) return true;
  int xMin, xMax, zMin, zMax, xMin2, xMax2, zMin2, zMax2;
  PosRadiusRectangle(*GLandscape, xMin, xMax, zMin, zMax, low, RebuildRadius);
  PosRadiusRectangle(*GLandscape, xMin2, xMax2, zMin2, zMax2, high, RebuildRadius);
  xMax = std::max(xMax, xMax2);
  zMax = std::max(zMax, zMax2);
  xMin = std::min(xMin, xMin2);
  zMin = std::min(zMin, zMin2);
  for (int z = zMin; z <= zMax; ++z)
    for (int x = xMin; x <= xMax; ++x)
      if (OperField *field = cache->FindField(x, z)) cache->RemoveField(field);
  return true;
}

// ---- smoke -------------------------------------------------------------------------

SmokeSourceOnVehicle::SmokeSourceOnVehicle(const ParamEntryPtr &cloudlet, float size1, float size2,
                                           EntityAI *killer, Object *vehicle, const Vector3P &modelPoint)
    : Entity(nullptr, DestructionEntityType("#smokesource").GetRef(), NextDestructionEntityId()), _cloudlet(cloudlet),
      _size1(size1), _size2(size2), _killer(killer), _vehicle(vehicle), _modelPoint(modelPoint) {}

void SmokeSourceOnVehicle::SetTiming(float interval, float timeA, float timeB) {
  _interval = interval;
  _timeA = timeA;
  _timeB = timeB;
}

Ref<Object> CreateObjectDestructed(EntityType *type, bool) {
  return Ref<Object>(new ObjectDestructed(type ? type->GetShape() : nullptr, type));
}

Ref<Object> CreateDestructionEffects(EntityType *, bool) { return Ref<Object>(new DestructionEffects()); }
