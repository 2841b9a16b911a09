// The network messages of entities: their types and formats, the transfer
// of each message class, the errors against a message, the precision class
// of position updates and the creation of a remote entity from a message.
#include <cmath>
#include <xmmintrin.h>

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/paths.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

// ---- data classes ----

void NetworkMessageCreateVehicle::CreateFormat(NetworkMessageFormat &format) {
  // The base items come first. The names are the link between this list, BindMembers and the
  // Transfer and Read calls, so a renamed item must be renamed in all of them.
  NetworkMessageNetworkObject::CreateFormat(format);
  format.Add("list", NDTInteger, NCTSmallUnsigned, int32_t(0));
  format.Add("type", NDTString, NCTDefault, RString());
  format.Add("shape", NDTString, NCTNone, RString());
  format.Add("position", NDTVector, NCTNone, VZero);
  format.Add("orientation", NDTMatrix, NCTNone, M3Identity);
  format.Add("name", NDTString, NCTNone, RString());
  // The default -1 stands for no index: CreateFromMessage enters only values from 0 up in the
  // vehicle table.
  format.Add("idVehicle", NDTInteger, NCTDefault, int32_t(-1));
  format.Add("hierParent", NDTRef, NCTNone, NetworkId{});
}

void NetworkMessageCreateVehicle::BindMembers(NetworkMessageFormat &format) {
  // Ties each named item to the member that holds its value. DefineMessageFormat calls
  // CreateFormat first, so the names exist by then.
  NetworkMessageNetworkObject::BindMembers(format);
  format.SetItemOffset("list", &NetworkMessageCreateVehicle::list);
  format.SetItemOffset("type", &NetworkMessageCreateVehicle::type);
  format.SetItemOffset("shape", &NetworkMessageCreateVehicle::shape);
  format.SetItemOffset("position", &NetworkMessageCreateVehicle::position);
  format.SetItemOffset("orientation", &NetworkMessageCreateVehicle::orientation);
  format.SetItemOffset("name", &NetworkMessageCreateVehicle::name);
  format.SetItemOffset("idVehicle", &NetworkMessageCreateVehicle::idVehicle);
  format.SetItemOffset("hierParent", &NetworkMessageCreateVehicle::hierParent);
}

void NetworkMessageUpdateVehicle::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageUpdateObject::CreateFormat(format);
  format.Add("targetSide", NDTInteger, NCTSmallUnsigned, int32_t(1), NetworkErrorType::NotEqual, 10000.0f);
  // The factor 10 is the one CalculateError applies to the animation phases; keep the two equal.
  format.Add("animations", NDTFloatArray, NCTNone, AutoArray<float>(), NetworkErrorType::AbsDif, 10.0f);
}

void NetworkMessageUpdateVehicle::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageUpdateObject::BindMembers(format);
  format.SetItemOffset("targetSide", &NetworkMessageUpdateVehicle::targetSide);
  format.SetItemOffset("animations", &NetworkMessageUpdateVehicle::animations);
}

void NetworkMessageUpdatePositionVehicle::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageNetworkObject::CreateFormat(format);
  // The error kinds and factors here mirror CalculateError: position and orientation count by
  // their difference, the speeds by their difference times the age of the message.
  format.Add("position", NDTVector, NCTNone, VZero, NetworkErrorType::AbsDif, 1.0f);
  format.Add("orientation", NDTMatrix, NCTMatrixOrientation, M3Identity, NetworkErrorType::AbsDif, 1.0f);
  format.Add("speed", NDTVector, NCTNone, VZero, NetworkErrorType::AbsDifOverTime, 1.0f);
  format.Add("angVelocity", NDTVector, NCTNone, VZero, NetworkErrorType::AbsDifOverTime, 1.0f);
  // The default is also the highest value TransferMsg accepts for this item.
  format.Add("prec", NDTInteger, NCTSmallUnsigned, int32_t(Entity::PrecisionUnknown), NetworkErrorType::NotEqual,
             10.0f);
}

void NetworkMessageUpdatePositionVehicle::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageNetworkObject::BindMembers(format);
  format.SetItemOffset("position", &NetworkMessageUpdatePositionVehicle::position);
  format.SetItemOffset("orientation", &NetworkMessageUpdatePositionVehicle::orientation);
  format.SetItemOffset("speed", &NetworkMessageUpdatePositionVehicle::speed);
  format.SetItemOffset("angVelocity", &NetworkMessageUpdatePositionVehicle::angVelocity);
  format.SetItemOffset("prec", &NetworkMessageUpdatePositionVehicle::prec);
}

void NetworkMessageUpdateDamageVehicle::CreateFormat(NetworkMessageFormat &format) {
  NetworkMessageUpdateDamageObject::CreateFormat(format);
  // The factor 10000 is repeated in CalculateError, so damage outweighs a difference of the same
  // size in position by far.
  format.Add("hit", NDTFloatArray, NCTFloat0To1, AutoArray<float>(), NetworkErrorType::AbsDif, 10000.0f);
}

void NetworkMessageUpdateDamageVehicle::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageUpdateDamageObject::BindMembers(format);
  format.SetItemOffset("hit", &NetworkMessageUpdateDamageVehicle::hit);
}

// ---- helpers ----

namespace {

bool EntityNetworkFinite(const Matrix3P &m) {
  // The three axes together hold all nine elements, so one bad element is enough to fail.
  return m.DirectionAside().IsFinite() && m.DirectionUp().IsFinite() && m.Direction().IsFinite();
}

// Whether the first count values are finite.
bool EntityNetworkFinite(const AutoArray<float> &values, int count) {
  // count must not exceed the size of the array. The callers pass the smaller of the two array
  // sizes, and values past it are neither checked nor used.
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

// The sum of the squared differences of the matrix from the identity.
float EntityNetworkIdentityDistance2(const Matrix3P &m) {
  // For a pure turn by an angle a the sum is 4 * (1 - cos a): about 0.01 at 4 degrees and 4 at 90
  // degrees.
  float sum = 0.0f;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const float d = m.Get(r, c) - (r == c ? 1.0f : 0.0f);
      sum += d * d;
    }
  return sum;
}

// Reports the message-class assertion of the entity transfer.
void EntityNetworkWrongMessage(int line, const char *expression) {
  // Only reports; the callers themselves then return TMBadMessage or a null entity.
  FailedAssertion(EntityMessageSource::File, line, expression);
}

} // namespace

// ---- the entity's side ----

int32_t Entity::GetNMType(int32_t messageClass) const {
  // The type returned here, the format built by DefineMessageFormat and the class TransferMsg
  // casts to must agree for each message class. Classes not listed go to the base.
  switch (messageClass) {
  case NMCCreate: return NMTCreateVehicle;
  case NMCUpdateGeneric: return NMTUpdateVehicle;
  case NMCUpdatePosition: return NMTUpdatePositionVehicle;
  case NMCUpdateDamage: return NMTUpdateDamageVehicle;
  default: return NetworkObject::GetNMType(messageClass);
  }
}

void Entity::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  switch (messageClass) {
  case NMCCreate:
    // The items are created before they are bound, in this case and in the three below.
    NetworkMessageCreateVehicle::CreateFormat(format);
    NetworkMessageCreateVehicle::BindMembers(format);
    break;
  case NMCUpdateGeneric:
    NetworkMessageUpdateVehicle::CreateFormat(format);
    NetworkMessageUpdateVehicle::BindMembers(format);
    break;
  case NMCUpdatePosition:
    NetworkMessageUpdatePositionVehicle::CreateFormat(format);
    NetworkMessageUpdatePositionVehicle::BindMembers(format);
    break;
  case NMCUpdateDamage:
    NetworkMessageUpdateDamageVehicle::CreateFormat(format);
    NetworkMessageUpdateDamageVehicle::BindMembers(format);
    break;
  default: Object::DefineMessageFormat(messageClass, format); break;
  }
}

void Entity::GetNetworkPlacement(Vector3P &position, Matrix3P &orientation) const {
  // An attached entity is described by its stored attachment values, not by its world position.
  // TransferMsg writes them back to the same two fields, so both peers must agree on whether it is
  // attached.
  if (IsAttached()) {
    orientation = _attachedTrans;
    position = _attachedOffset;
    return;
  }
  const float scale = Scale();
  // A scale of 1.0005 counts as unscaled and 1.5 as scaled; a negative scale does not count as
  // scaled.
  const bool scaled = !(std::fabs(scale - 1.0f) <= 0.001f) && !(scale < 0.0f);
  // For a scaled static entity the identity means "keep your orientation": the receiver sees a
  // near-identity matrix and calls Move with the position alone.
  orientation = GetStatic() && scaled ? M3Identity : Orientation();
  // The offset is taken off here and added again by the receiver in TransferMsg, so both sides
  // must compute it alike.
  position = Position() - GetNetworkPositionOffset();
}

int32_t Entity::TransferMsg(NetworkMessageContext &context) {
  // The base transfers its items first, and its failure ends the transfer before any field of this
  // class is touched.
  if (const int32_t e = Object::TransferMsg(context); TransferFailed(e)) return e;
  NetworkMessage *message = context.GetNetworkMessage();
  // The same Transfer calls serve both directions: a sender fills the locals beforehand, a
  // receiver gets them overwritten and copies them to the fields only after the checks.
  const bool sending = context.IsSending();
  switch (context.GetClass()) {
  case NMCCreate: {
    if (!dynamic_cast<NetworkMessageCreateVehicle *>(message)) {
      EntityNetworkWrongMessage(EntityMessageSource::CreateLine, EntityMessageSource::CreateExpression);
      return TMBadMessage;
    }
    // A creation message is read by CreateFromMessage; the list kind, name
    // and vehicle index are the caller's.
    if (!sending) return TMOK;
    // An entity without a type sends empty names.
    RString type = _heldType ? _heldType->GetName() : RString();
    RString shape = _heldType ? _heldType->GetShapeName() : RString();
    // The plain world transform is sent, without the network offset; CreateFromMessage likewise
    // uses it unchanged.
    Vector3P position = Position();
    Matrix3P orientation = Orientation();
    const Object *parent = _hierParent.GetLink();
    // A parent that is absent or already gone is sent as a default id.
    NetworkId hierParent = parent ? parent->GetNetworkId() : NetworkId{};
    if (const TMError e = context.Transfer("type", type); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("shape", shape); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("position", position); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("orientation", orientation); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("hierParent", hierParent); TransferFailed(e)) return e;
    return TMOK;
  }
  case NMCUpdateGeneric: {
    if (!dynamic_cast<NetworkMessageUpdateVehicle *>(message)) {
      EntityNetworkWrongMessage(EntityMessageSource::UpdateLine, EntityMessageSource::UpdateExpression);
      return TMBadMessage;
    }
    int32_t targetSide = _targetSide;
    AutoArray<float> animations;
    // The phases are sent without names, by index alone, so the order of the animation states must
    // be the same on both peers.
    if (sending)
      for (int i = 0; i < _animationStates.Size(); ++i) animations.Add(_animationStates[i]._phaseWanted);
    if (const TMError e = context.Transfer("targetSide", targetSide); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("animations", animations); TransferFailed(e)) return e;
    if (sending) return TMOK;
    // A message with 3 phases for 5 states sets the first 3 and leaves the others; surplus phases
    // are ignored.
    const int count = std::min(animations.Size(), _animationStates.Size());
    // Checked before _targetSide is stored, so a bad phase refuses the whole update and not just a
    // part of it.
    if (!EntityNetworkFinite(animations, count)) return TMBadValue;
    _targetSide = targetSide;
    for (int i = 0; i < count; ++i) {
      // The received value is the phase to reach, not the present one; OnAnimationStarted is
      // called for each state once its target is stored.
      _animationStates[i]._phaseWanted = animations[i];
      OnAnimationStarted();
    }
    return TMOK;
  }
  case NMCUpdatePosition: {
    if (!dynamic_cast<NetworkMessageUpdatePositionVehicle *>(message)) {
      EntityNetworkWrongMessage(EntityMessageSource::PositionLine, EntityMessageSource::PositionExpression);
      return TMBadMessage;
    }
    Vector3P position;
    Matrix3P orientation;
    // On the receiving side these values are only placeholders that the transfers below replace.
    GetNetworkPlacement(position, orientation);
    Vector3P speed = _speed, angVelocity = _angVelocity;
    int32_t prec = _prec;
    if (const TMError e = context.Transfer("position", position); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("orientation", orientation); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("speed", speed); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("angVelocity", angVelocity); TransferFailed(e)) return e;
    if (const TMError e = context.Transfer("prec", prec); TransferFailed(e)) return e;
    if (sending) return TMOK;
    // Everything is checked before anything changes: a peer's transform,
    // speeds or class the entity cannot take leave it as it was.
    if (prec < 0 || prec > PrecisionUnknown) return TMBadValue;
    // An entity that is not moved in takes only the precision class. The placement and speeds of
    // the message are dropped, which is why they are checked only after this branch.
    if (!IsMovedIn()) {
      SetPrec(uint8_t(prec));
      return TMOK;
    }
    if (!position.IsFinite() || !EntityNetworkFinite(orientation) || !speed.IsFinite() || !angVelocity.IsFinite())
      return TMBadValue;
    // An attached entity keeps the received values relative to its attachment and is not moved
    // here.
    if (IsAttached()) {
      _attachedTrans = orientation;
      _attachedOffset = position;
    } else if (GetStatic() && EntityNetworkIdentityDistance2(orientation) <= 0.010000001f) {
      Move(position + GetNetworkPositionOffset());
    } else {
      Move(Matrix4P(orientation, position + GetNetworkPositionOffset()));
    }
    SetSpeed(speed);
    _angVelocity = angVelocity;
    if (_shape) {
      // Read after the move, so the tensors belong to the new orientation. The message carries the
      // angular velocity, and the momentum is derived from it; a stale momentum would undo the
      // received spin at the next update from it.
      const Matrix3P r = Orientation();
      const Matrix3P rt = r.Transposed();
      _invAngInertia = r * _shape->_invInertia * rt;
      _angMomentum = (r * _shape->_inertia * rt) * _angVelocity;
    }
    SetPrec(uint8_t(prec));
    return TMOK;
  }
  case NMCUpdateDamage: {
    if (!dynamic_cast<NetworkMessageUpdateDamageVehicle *>(message)) {
      EntityNetworkWrongMessage(EntityMessageSource::DamageLine, EntityMessageSource::DamageExpression);
      return TMBadMessage;
    }
    AutoArray<float> hit;
    // The receiver starts with an empty array and learns the number of parts from the message.
    if (sending) hit = _hit;
    if (const TMError e = context.Transfer("hit", hit); TransferFailed(e)) return e;
    if (sending) return TMOK;
    const int count = std::min(hit.Size(), _hit.Size());
    // One value that is not finite among those to be used refuses them all, before a single part
    // is changed.
    if (!EntityNetworkFinite(hit, count)) return TMBadValue;
    const bool notify = NetworkManager::GetInstance().GetClientState() == 10;
    // Goes through SetHitPartDamage instead of writing _hit, and passes no object as the first
    // argument. Parts beyond the shorter array keep their damage.
    for (int i = 0; i < count; ++i) SetHitPartDamage(nullptr, i, hit[i], notify);
    return TMOK;
  }
  default: return TMOK;
  }
}

float Entity::CalculateError(NetworkMessageContext &context) {
  // Sums up how far the given message is from the present state, starting with the share of the
  // base. A message of an unexpected class adds nothing here and is not reported, unlike in
  // TransferMsg.
  float error = Object::CalculateError(context);
  const NetworkMessage *message = context.GetNetworkMessage();
  switch (context.GetClass()) {
  case NMCUpdateGeneric:
    if (const auto *update = dynamic_cast<const NetworkMessageUpdateVehicle *>(message)) {
      AutoArray<float> phases;
      // Collected in the same order as for sending, so that equal indices are compared.
      for (int i = 0; i < _animationStates.Size(); ++i) phases.Add(_animationStates[i]._phaseWanted);
      error += 10.0f * NetworkArrayDifference(phases, update->animations);
    }
    break;
  case NMCUpdatePosition:
    if (const auto *update = dynamic_cast<const NetworkMessageUpdatePositionVehicle *>(message)) {
      // The placement counts only for entities that are moved in and not static; the precision
      // class below is compared in any case.
      if (IsMovedIn() && !GetStatic()) {
        Vector3P position;
        Matrix3P orientation;
        GetNetworkPlacement(position, orientation);
        // The message's time comes from its sender: any 32-bit value.
        const float age = float(int64_t(Glob().time) - int64_t(context.GetMsgTime())) * 0.001f;
        error += (update->position - position).Size();
        // Two axes are enough: in an orthonormal matrix the third follows from them.
        error += (update->orientation.DirectionUp() - orientation.DirectionUp()).Size();
        error += (update->orientation.Direction() - orientation.Direction()).Size();
        error += (update->speed - _speed).Size() * age;
        error += (update->angVelocity - _angVelocity).Size() * age;
      }
      // A changed precision class weighs as much as a position error of 10.
      if (update->prec != _prec) error += 10.0f;
    }
    break;
  case NMCUpdateDamage:
    if (const auto *update = dynamic_cast<const NetworkMessageUpdateDamageVehicle *>(message))
      error += 10000.0f * NetworkArrayDifference(_hit, update->hit);
    break;
  default: break;
  }
  return error;
}

// The wide search reads the array as plain floats, 12 for four viewers; padding in the vector
// would shift the lanes.
static_assert(sizeof(Vector3P) == 3 * sizeof(float), "viewer positions are packed floats");

// NearestViewerDistance2 four viewers at a time: their three loads are
// regrouped into x, y and z lanes. The minimum of the lanes equals the
// running minimum of one viewer after the other: sums of squares are never
// -0, and a NaN distance is skipped by both, as "distance2 < d2" is.
float Entity::NearestViewerDistance2Wide(const Vector3P &position, const Vector3P *positions, int count) {
  // Unaligned loads are used below, so the array needs no 16-byte alignment. With no viewers the
  // start value 1e20 is returned.
  const float *p = reinterpret_cast<const float *>(positions);
  const __m128 px = _mm_set1_ps(position.X()), py = _mm_set1_ps(position.Y()), pz = _mm_set1_ps(position.Z());
  __m128 nearest = _mm_set1_ps(1e20f);
  int i = 0;
  // Takes only whole groups of four: with 7 viewers it runs once and the last loop handles the
  // remaining 3.
  for (; i + 4 <= count; i += 4, p += 12) {
    // a = x0 y0 z0 x1, b = y1 z1 x2 y2, c = z2 x3 y3 z3.
    const __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4), c = _mm_loadu_ps(p + 8);
    // Each shuffle takes its two low lanes from the first operand and its two high lanes from the
    // second, with the indices written from the highest lane down. A dot marks a lane that is not
    // used later.
    const __m128 x01 = _mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 0, 3, 0));  // x0 x1
    const __m128 x23 = _mm_shuffle_ps(b, c, _MM_SHUFFLE(0, 1, 0, 2));  // x2 . x3 .
    const __m128 x = _mm_shuffle_ps(x01, x23, _MM_SHUFFLE(2, 0, 1, 0)); // x0 x1 x2 x3
    const __m128 y01 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 0, 1));  // y0 . y1 .
    const __m128 y23 = _mm_shuffle_ps(b, c, _MM_SHUFFLE(0, 2, 0, 3));  // y2 . y3 .
    const __m128 y = _mm_shuffle_ps(y01, y23, _MM_SHUFFLE(2, 0, 2, 0)); // y0 y1 y2 y3
    const __m128 z01 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 1, 0, 2));  // z0 . z1 .
    const __m128 z23 = _mm_shuffle_ps(c, c, _MM_SHUFFLE(0, 3, 0, 0));  // z2 . z3 .
    const __m128 z = _mm_shuffle_ps(z01, z23, _MM_SHUFFLE(2, 0, 2, 0)); // z0 z1 z2 z3
    const __m128 dx = _mm_sub_ps(px, x), dy = _mm_sub_ps(py, y), dz = _mm_sub_ps(pz, z);
    // The order of float additions affects the last bit, so regrouping these sums can change a
    // distance slightly.
    const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dy, dy), _mm_mul_ps(dz, dz)), _mm_mul_ps(dx, dx));
    // d2 where it is smaller, else the lane's minimum so far.
    nearest = _mm_min_ps(d2, nearest);
  }
  // Folds four lanes into one by swapping halves, then neighbours: 9 4 7 1 becomes 7 1 7 1 and
  // then 1 1 1 1, so the lowest lane holds the minimum.
  nearest = _mm_min_ps(nearest, _mm_shuffle_ps(nearest, nearest, _MM_SHUFFLE(1, 0, 3, 2)));
  nearest = _mm_min_ps(nearest, _mm_shuffle_ps(nearest, nearest, _MM_SHUFFLE(2, 3, 0, 1)));
  float d2 = _mm_cvtss_f32(nearest);
  // Continues from the minimum found so far with the viewers left over, at most three.
  for (; i < count; ++i) {
    const float distance2 = position.Distance2(positions[i]);
    if (distance2 < d2) d2 = distance2;
  }
  return d2;
}

int Entity::UpdatePrecisionClass(const Vector3P *positions, int count) {
  const bool local = IsLocal();
  // A remote entity keeps the class its last position message gave it; only while that is unknown
  // is one computed here.
  if (!local && _prec != PrecisionUnknown) return _prec;
  const int maxPrecision = GetMaxUpdatePrecision(), minPrecision = GetMinUpdatePrecision();
  // Returns early on an empty range, which also keeps the lower bound of the later clamp from
  // exceeding the upper one.
  if (minPrecision >= maxPrecision) return maxPrecision;
  // The qualified call takes the radius of the base class even where a derived class overrides it.
  return PrecisionClassAt(local, minPrecision, maxPrecision, Position(), Object::GetRadius(), positions, count);
}

int Entity::PrecisionClassAt(bool local, int minPrecision, int maxPrecision, const Vector3P &position, float radius,
                             const Vector3P *positions, int count) {
  const int precision = PrecisionClassFor(minPrecision, maxPrecision, position, radius, positions, count);
  // Only a local entity stores the result. For a remote one it is a stopgap, so _prec stays
  // unknown until a message sets it.
  if (local) SetPrec(uint8_t(precision));
  return precision;
}

int Entity::PrecisionClassFor(int minPrecision, int maxPrecision, const Vector3P &position, float radius,
                              const Vector3P *positions, int count) {
  const float d2 = SurfaceDistance2(NearestViewerDistance2(position, positions, count), radius);
  // The object view distance the world derives from its view distance.
  return std::clamp(PrecisionClassLimits(GObjectViewDistance).ClassOf(d2), minPrecision, maxPrecision);
}

Ref<Entity> Entity::CreateFromMessage(NetworkMessageContext &context) {
  // Runs in a fixed order: read and check the required items, create the entity, place it, enter
  // it in a list, then apply the optional items. A failure before the creation leaves the world
  // unchanged.
  if (!dynamic_cast<NetworkMessageCreateVehicle *>(context.GetNetworkMessage())) {
    EntityNetworkWrongMessage(EntityMessageSource::CreateFromMessageLine, EntityMessageSource::CreateExpression);
    return nullptr;
  }
  World *world = GWorld;
  if (!world) return nullptr;
  int32_t list = 0;
  RString type, shape;
  Vector3P position = VZero;
  Matrix3P orientation = M3Identity;
  // These five items are required and one failed read creates nothing. The index, name and network
  // id are read later and may be absent.
  if (TransferFailed(context.Read("list", list)) || TransferFailed(context.Read("type", type)) ||
      TransferFailed(context.Read("shape", shape)) || TransferFailed(context.Read("position", position)) ||
      TransferFailed(context.Read("orientation", orientation)))
    return nullptr;
  // A peer's transform must be usable and its model name must stay a data
  // name under the working folder.
  if (!position.IsFinite() || !EntityNetworkFinite(orientation)) {
    LogErrorLine("Network creation of %s refused: transform not finite", type.Data());
    return nullptr;
  }
  if (!Platform::IsSafeDataName(shape.Data())) {
    LogErrorLine("Network creation of %s refused: shape %s", type.Data(), shape.Data());
    return nullptr;
  }
  // A list kind the world does not have makes nothing (checked before the
  // entity takes an object id).
  if (list < 0 || list > 6) {
    LogReportLine("Bad list type");
    return nullptr;
  }

  Ref<Entity> entity = world->NewNonAIVehicleWithID(type.Data(), shape.Data());
  if (!entity) return nullptr;
  const Matrix4P transform(orientation, position);
  // The transform is in place before OnInitEvent, so the init handler already finds the entity at
  // its final position.
  entity->SetTransform(transform);
  entity->Move(transform);
  entity->OnInitEvent();
  if (entity->GetObjectType() == Primary) entity->SetObjectType(TypeVehicle);

  // The range check above leaves 0 to 6, so the default case stands for 6 alone.
  switch (list) {
  case 0: world->AddVehicle(entity); break;
  case 1: world->Animals().Add(entity); break;
  case 2:
    // Despite this report the entity is kept and inserted in the same way as in the default case.
    LogReportLine("Network building creation not supported.");
    world->InsertEntity(entity);
    break;
  case 3: world->AddCloudlet(entity); break;
  case 4:
    world->FastVehicles().Add(entity);
    // The creation message has no speed item, so this tests the speed the entity has after its
    // creation and init event.
    if (entity->GetSpeed().Size() >= 330.0f) world->AddSupersonicObject(entity);
    break;
  case 5:
    world->AddOutVehicle(entity);
    // Called after the entity is in the out list, so a handler finds it there.
    entity->OnMovedOut();
    break;
  default: world->InsertEntity(entity); break;
  }

  int32_t idVehicle = -1;
  // A failed read is treated as no index and does not undo the creation.
  if (TransferFailed(context.Read("idVehicle", idVehicle))) idVehicle = -1;
  if (idVehicle > MaxNetworkVehicleId) {
    // The table is grown to hold the index: a peer's large index would
    // allocate without bound.
    LogErrorLine("Network vehicle index %d of %s out of range", idVehicle, entity->GetDebugName().Data());
    // The entity itself stays in the world; it is just not entered in the index table.
    idVehicle = -1;
  }
  if (idVehicle >= 0) {
    AutoArray<SoftLink<Object>> &byId = world->VehiclesMap();
    // The table only grows: index 5 in a table of 3 makes it 6 long. A slot already in use is
    // overwritten below.
    if (byId.Size() <= idVehicle) byId.Resize(idVehicle + 1);
    // Only AI entities are entered; for another kind the slot is left as it was and the mismatch
    // is logged.
    if (EntityAI *ai = DynCastEntityAI(entity))
      byId[idVehicle] = ai;
    else
      LogReportLine("NonAI vehicle where AI expected - %s", entity->GetDebugName().Data());
  }

  RString name;
  // Without a name the entity gets no mission variable. Otherwise the name is set on the entity
  // and the variable of that name refers to it.
  if (!TransferFailed(context.Read("name", name)) && !name.IsEmpty()) {
    entity->SetVarName(name);
    world->SetMissionObjectVariable(name, entity);
  }

  NetworkId id;
  // The id is set only if both halves were read, so a half-filled id never reaches the entity.
  if (!TransferFailed(context.Read("objectCreator", id.creator)) &&
      !TransferFailed(context.Read("objectId", id.id)))
    entity->SetNetworkId(id);
  // From here on the entity counts as remote: UpdatePrecisionClass then trusts a received class,
  // and AddImpulseNetAware passes impulses on through the network manager.
  entity->SetLocal(false);

  // A consistency check that a transport also uses a transport update message; after the report
  // the entity is still returned.
  if (entity->IsKindOf(TransportClassToken) && !IsUpdateTransport(entity->GetNMType(NMCUpdateGeneric)))
    FailedAssertion(EntityMessageSource::File, EntityMessageSource::TransportLine,
                    EntityMessageSource::TransportExpression);
  return entity;
}
