/*
 * Makes the marks that hits leave, steps and saves them, and carries them between machines. A
 * local crater is built in full by its constructor; a received one starts from the creator
 * constructor's defaults, and CreateFromMessage then overwrites them and runs InitEffects again.
 * Sending goes through TransferMsg and reading through CreateFromMessage, except for the three
 * vehicle items, which TransferMsg handles both ways. The item names in CreateFormat, BindMembers
 * and the transfers must agree. A mark on a vehicle gets its world transform from UpdatePosition,
 * which needs the size and the attachment set first.
 */
#include "lib/Smokes/crater.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Es/Framework/appFrame.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessage.hpp"

const ObjectClassToken CraterClassToken{"Crater"};
const ObjectClassToken CraterOnVehicleClassToken{"CraterOnVehicle"};

namespace {

constexpr float CraterFadeIn = 0.1f;
constexpr float CraterFadeOutPart = 0.6f;

// Phase per second for one pass over the life: 20 gives 0.05. Zero or a negative time would divide
// by zero or run backwards, so it takes the instant speed.
float CraterAnimationSpeed(float timeToLive) {
  return timeToLive > 0 ? 1.0f / timeToLive : Smoke::InstantAnimationSpeed;
}

EffectValueContext CraterUnsetValues() { return EffectValueContext(0, std::numeric_limits<float>::quiet_NaN()); }

} // namespace

// ---- the messages ----

void NetworkMessageCreateCrater::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageCreateVehicle::CreateFormat(format);
  // Keep these defaults equal to the message class's member initialisers, as they are now: 20, 1,
  // empty, 0 and 1.
  format.Add("timeToLive", NDTFloat, NCTNone, 20.0f);
  format.Add("size", NDTFloat, NCTNone, 1.0f);
  format.Add("effectsType", NDTString, NCTNone, RString());
  format.Add("effectsTimeToLive", NDTFloat, NCTNone, 0.0f);
  format.Add("alpha", NDTFloat, NCTNone, 1.0f);
}

void NetworkMessageCreateCrater::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageCreateVehicle::BindMembers(format);
  format.SetItemOffset("timeToLive", &NetworkMessageCreateCrater::timeToLive);
  format.SetItemOffset("size", &NetworkMessageCreateCrater::size);
  format.SetItemOffset("effectsType", &NetworkMessageCreateCrater::effectsType);
  format.SetItemOffset("effectsTimeToLive", &NetworkMessageCreateCrater::effectsTimeToLive);
  format.SetItemOffset("alpha", &NetworkMessageCreateCrater::alpha);
}

void NetworkMessageCreateCraterOnVehicle::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageCreateCrater::CreateFormat(format);
  // The vehicle goes as a network id, because a pointer means nothing on another machine.
  format.Add("vehicle", NDTRef, NCTNone, NetworkId{});
  format.Add("pos", NDTVector, NCTNone, Vector3P(0, 0, 0));
  format.Add("dir", NDTVector, NCTNone, Vector3P(0, 1, 0));
}

void NetworkMessageCreateCraterOnVehicle::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageCreateCrater::BindMembers(format);
  format.SetItemOffset("vehicle", &NetworkMessageCreateCraterOnVehicle::vehicle);
  format.SetItemOffset("pos", &NetworkMessageCreateCraterOnVehicle::pos);
  format.SetItemOffset("dir", &NetworkMessageCreateCraterOnVehicle::dir);
}

// ---- the crater ----

Crater::Crater(EntityType *type)
    : Crater(MIdentity, nullptr, type, RString(), CraterUnsetValues(), 0.1f, 20.0f, 1.0f) {}

Crater::Crater(const Matrix4P &transform, LODShapeWithShadow *shape, EntityType *type, const RString &effectsType,
               const EffectValueContext &values, float effectsTimeToLive, float timeToLive, float size)
    : Smoke(shape, type, timeToLive, timeToLive) {
  SetTransform(transform);
  InitEffects(effectsType, values, effectsTimeToLive, timeToLive, size);
}

Crater::~Crater() {
  // A destroyed crater still in a list would leave its neighbours pointing at freed memory.
  if (IsLinked()) Unlink();
}

void Crater::InitEffects(const RString &effectsType, const EffectValueContext &values, float effectsTimeToLive,
                         float timeToLive, float size) {
  // Kept before the early return, so a crater without effects still saves, sends and reports these
  // figures.
  _effectsType = effectsType;
  _effectsTimeToLive = effectsTimeToLive;
  _size = size;
  // A time to live of 20 gives a fade out of 12.
  SetFadeInOut(CraterFadeIn, CraterFadeOutPart * timeToLive);
  if (effectsType.IsEmpty()) return;
  // The second term matters only for tiny sizes: size 1 gives 1.8, while size 0 with an effects
  // time to live of 5 gives min(5, 0.1) x 0.001 = 0.0001 instead of 0.
  const float interval = std::max(1.8f * size, std::min(effectsTimeToLive, 0.1f) * 0.001f);
  _effects.Init(effectsType, this, values, 60.0f * size, interval, 30.0f * size, 0.9f * size, effectsTimeToLive);
}

bool Crater::IsKindOf(const ObjectClassToken &token) const {
  return &token == &CraterClassToken || Entity::IsKindOf(token);
}

void Crater::Simulate(float deltaT, SimulationImportance precision) {
  if (precision > 1) SetDelete();
  (void)_effects.Simulate(deltaT, precision);
  Smoke::Simulate(deltaT, precision);
}

LSError Crater::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Smoke::Serialize(ar), CraterSaveText::Base);
  PAR_CHECK_AS(ar.Serialize("effectsType", _effectsType, 1, RString()), CraterSaveText::EffectsType);
  PAR_CHECK_AS(ar.Serialize("effectsTimeToLive", _effectsTimeToLive, 1), CraterSaveText::EffectsTimeToLive);
  PAR_CHECK_AS(ar.Serialize("size", _size, 1), CraterSaveText::Size);
  // The effects load their own saved state, with no call of InitEffects here.
  PAR_CHECK_AS(ar.SerializeObject("effects", _effects, 1), CraterSaveText::Effects);
  return LSOK;
}

const ImpactMark &Crater::Mark() const {
  // The one stored mark is refilled on each call, so a reference from an earlier call shows the
  // new figures too; copy it to keep a snapshot.
  _mark.effects = _effectsType;
  _mark.effectsTimeToLive = _effectsTimeToLive;
  _mark.timeToLive = _timeToLive;
  _mark.size = _size;
  _mark.alpha = _alpha;
  return _mark;
}

int32_t Crater::GetNMType(int32_t messageClass) const {
  switch (messageClass) {
  case NMCCreate: return NMTCreateCrater;
  case NMCUpdatePosition: return Entity::GetNMType(messageClass);
  default: return -1;
  }
}

void Crater::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  if (messageClass != NMCCreate) {
    Entity::DefineMessageFormat(messageClass, format);
    return;
  }
  // The items must exist in the format before BindMembers can give them offsets.
  NetworkMessageCreateCrater::CreateFormat(format);
  NetworkMessageCreateCrater::BindMembers(format);
}

int32_t Crater::TransferCraterItems(NetworkMessageContext &context) {
  // Transfer takes its argument by reference and may write to it, so it works on copies and the
  // crater's members stay as they are.
  float timeToLive = _timeToLive, size = _size, effectsTimeToLive = _effectsTimeToLive, alpha = _alpha;
  RString effectsType = _effectsType;
  if (const TMError e = context.Transfer("timeToLive", timeToLive); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("size", size); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("effectsType", effectsType); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("effectsTimeToLive", effectsTimeToLive); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("alpha", alpha); TransferFailed(e)) return e;
  return TMOK;
}

int32_t Crater::TransferMsg(NetworkMessageContext &context) {
  if (context.GetClass() != NMCCreate) return Entity::TransferMsg(context);
  if (!dynamic_cast<NetworkMessageCreateCrater *>(context.GetNetworkMessage()))
    FailedAssertion(CraterSource::File, CraterSource::CreateLine, CraterSource::CreateExpression);
  // A creation message is read by CreateFromMessage.
  if (!context.IsSending()) return TMOK;
  if (const int32_t e = Entity::TransferMsg(context); TransferFailed(e)) return e;
  return TransferCraterItems(context);
}

Ref<Entity> Crater::CreateFromMessage(NetworkMessageContext &context) {
  // The local Ref holds the new entity, so each return of nullptr below lets go of it, half filled
  // or not.
  Ref<Entity> entity = Entity::CreateFromMessage(context);
  auto *crater = dynamic_cast<Crater *>(entity.GetRef());
  if (!crater) return nullptr;
  float timeToLive = 0, size = 0, effectsTimeToLive = 0, alpha = 0;
  RString effectsType;
  if (TransferFailed(context.Read("timeToLive", timeToLive)) || TransferFailed(context.Read("size", size)) ||
      TransferFailed(context.Read("effectsType", effectsType)) ||
      TransferFailed(context.Read("effectsTimeToLive", effectsTimeToLive)) ||
      TransferFailed(context.Read("alpha", alpha)))
    return nullptr;
  // The figures come from a peer: ones that are not numbers would spread
  // through the fade, the transform and the effect factors.
  if (!std::isfinite(timeToLive) || !std::isfinite(size) || !std::isfinite(effectsTimeToLive) ||
      !std::isfinite(alpha))
    return nullptr;
  crater->_timeToLive = timeToLive;
  // The creator constructor assumed a life of 20; a received 5 needs a speed of 0.2.
  crater->_animationSpeed = CraterAnimationSpeed(timeToLive);
  crater->_alpha = alpha;
  // This also sets _size, which the placement of a mark on a vehicle scales by, so it must come
  // before that mark's TransferMsg below.
  crater->InitEffects(effectsType, CraterUnsetValues(), effectsTimeToLive, timeToLive, size);
  if (crater->IsKindOf(CraterOnVehicleClassToken)) {
    auto *mark = dynamic_cast<CraterOnVehicle *>(crater);
    if (!mark || TransferFailed(mark->TransferMsg(context))) return nullptr;
    if (!mark->GetModelPosition().IsFinite()) return nullptr;
  }
  return entity;
}

// ---- the crater on a vehicle ----

Vector3P CraterOnVehicle::UsableDirection(const Vector3P &direction) {
  // The negated comparison also rejects a length that is NaN. A usable direction comes back
  // unchanged, not normalised: (0, 0, 5) stays (0, 0, 5).
  if (!direction.IsFinite() || !(direction.Size() >= MinDirection)) return DefaultDirection();
  return direction;
}

CraterOnVehicle::CraterOnVehicle(EntityType *type)
    : Crater(type), AttachedOnVehicle(*this, nullptr, Vector3P(0, 0, 0), DefaultDirection()) {}

CraterOnVehicle::CraterOnVehicle(LODShapeWithShadow *shape, EntityType *type, const RString &effectsType,
                                 const EffectValueContext &values, float effectsTimeToLive, float timeToLive,
                                 float size, Object *vehicle, const Vector3P &position, const Vector3P &direction)
    : Crater(MIdentity, shape, type, effectsType, values, effectsTimeToLive, timeToLive, size),
      AttachedOnVehicle(*this, vehicle, position, UsableDirection(direction)) {
  // Both bases are complete here, so the vehicle, the placement and the size can be read. Without
  // a vehicle the crater stays at the identity transform.
  CraterOnVehicle::UpdatePosition();
}

bool CraterOnVehicle::IsKindOf(const ObjectClassToken &token) const {
  return &token == &CraterOnVehicleClassToken || Crater::IsKindOf(token);
}

void CraterOnVehicle::UpdatePosition() {
  const Object *vehicle = GetVehicle();
  if (!vehicle) return;
  const Matrix4P transform = vehicle->GetTransform();
  const Vector3P normal = transform.Rotate(GetModelDirection());
  const Vector3P &up = transform.Orientation().DirectionUp();
  Matrix3P orientation;
  // A direction parallel to its up hint leaves the roll undefined, so the hint changes near the
  // vehicle's up. On an upright vehicle a side hit with normal (1, 0, 0) has product 0 and keeps
  // its normal; a roof hit with (0, 1, 0) has product 1 and takes the vehicle's up, with its
  // forward direction as the hint.
  if (std::fabs(normal.DotProduct(up)) < 0.9f)
    orientation.SetDirectionAndUp(normal, up);
  else
    orientation.SetDirectionAndUp(up, transform.Orientation().Direction());
  orientation.SetUniformScale(_size);
  Matrix4P placed;
  placed.SetOrientation(orientation);
  placed.SetPosition(transform.FastTransform(GetModelPosition()));
  SetTransform(placed);
}

LSError CraterOnVehicle::Serialize(ParamArchive &ar) {
  // A loaded direction of zero length keeps this one.
  if (ar.IsLoading() && ar.GetPass() == 1) SetModelPlacement(GetModelPosition(), DefaultDirection());
  PAR_CHECK_AS(AttachedOnVehicle::Serialize(ar), CraterSaveText::Attachment);
  PAR_CHECK_AS(Crater::Serialize(ar), CraterSaveText::Crater);
  // Placement needs the vehicle and position of the attachment and the size of the crater, so it
  // waits until both have been read.
  if (ar.IsLoading() && ar.GetPass() == 2) UpdatePosition();
  return LSOK;
}

int32_t CraterOnVehicle::GetNMType(int32_t messageClass) const {
  return messageClass == NMCCreate ? NMTCreateCraterOnVehicle : Crater::GetNMType(messageClass);
}

void CraterOnVehicle::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  if (messageClass != NMCCreate) {
    Entity::DefineMessageFormat(messageClass, format);
    return;
  }
  NetworkMessageCreateCraterOnVehicle::CreateFormat(format);
  NetworkMessageCreateCraterOnVehicle::BindMembers(format);
}

int32_t CraterOnVehicle::TransferMsg(NetworkMessageContext &context) {
  if (context.GetClass() != NMCCreate) return Crater::TransferMsg(context);
  if (!dynamic_cast<NetworkMessageCreateCraterOnVehicle *>(context.GetNetworkMessage()))
    FailedAssertion(CraterSource::File, CraterSource::CreateOnVehicleLine, CraterSource::CreateOnVehicleExpression);
  const bool sending = context.IsSending();
  // When receiving, CreateFromMessage has already read the crater's own items and calls this for
  // the rest.
  if (sending)
    if (const int32_t e = Crater::TransferMsg(context); TransferFailed(e)) return e;
  const Object *vehicle = GetVehicle();
  // Without a vehicle the default id is sent, which the receiving side turns back into a null
  // vehicle.
  NetworkId id = vehicle ? vehicle->GetNetworkId() : NetworkId{};
  Vector3P pos = GetModelPosition(), dir = GetModelDirection();
  if (const TMError e = context.Transfer("vehicle", id); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("pos", pos); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("dir", dir); TransferFailed(e)) return e;
  if (sending) return TMOK;
  // A peer's placement must be usable; a direction too short to have one
  // takes the default.
  if (!pos.IsFinite() || !dir.IsFinite()) return TMBadMessage;
  // UpdatePosition reads the vehicle and the placement, so both are set first.
  SetVehicle(id == NetworkId{} ? nullptr : NetworkManager::GetInstance().GetObject(id));
  SetModelPlacement(pos, UsableDirection(dir));
  UpdatePosition();
  return TMOK;
}
