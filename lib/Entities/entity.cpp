/*
 * Builds an entity from its type, keeps its frame and cached inverse in step, and runs the
 * protocols by which it leaves a list. Deleting or moving out only sets state here and queues the
 * entity; OnMovedOut completes a move once the list has let go. The move-out state also steers the
 * spatial queries: a moved-in entity answers from its own frame and speed, any other through its
 * parent link. Frame setters change the base frame first, then mark the inverse stale, and the
 * next read recomputes it.
 */
#include "lib/Entities/entity.hpp"

#include "Es/Framework/appFrame.hpp"
#include "Es/Types/gameTime.hpp"
#include "lib/World/glob.hpp"

namespace {

// Only reports: if FailedAssertion returns, the caller carries on with its state change.
void EntityAssert(bool condition, int line, const char *expression) {
  if (!condition) FailedAssertion(EntitySource::File, line, expression);
}

} // namespace

// The static_cast relies on IsKindOf: a class may answer yes to EntityClassToken only if it
// derives from Entity.
Entity *AsEntity(Object *object) {
  return object && object->IsKindOf(EntityClassToken) ? static_cast<Entity *>(object) : nullptr;
}

const Entity *AsEntity(const Object *object) {
  return object && object->IsKindOf(EntityClassToken) ? static_cast<const Entity *>(object) : nullptr;
}

// ---- construction ----

Entity::Entity(LODShapeWithShadow *shape, EntityType *type, const CreateObjectId &id)
    : ObjectTyped(shape, type, id), _constantColor(1, 1, 1, 1) {
  _type = TypeVehicle;
  // Clears the static bit alone and keeps the other flags.
  _flags = uint8_t(_flags & ~FlagStatic);
  if (!type) {
    if (shape) LogDebugLine("No type, shape %s", shape->GetName());
    LogErrorLine("No type");
  }
  // Saturated: a clock near its end must not wrap the grace into the past.
  _disableDamageUntil = Time::Clamped(int64_t(Glob().time) + DamageGraceMs).Ms();
  // Set before the return for a missing type, so an entity with only a shape still has its
  // inertia.
  _invAngInertia = shape ? shape->_invInertia : M3Identity;
  // Without a type the per-type arrays stay empty: the entity then acts as
  // for a type with no animated textures, sources or hit points.
  if (!type) return;
  const int textures = type->GetAnimatedTextures().Size();
  _textureAnimationPhases.Resize(textures);
  for (int i = 0; i < textures; ++i) _textureAnimationPhases[i] = 0;
  _animationStates.Resize(type->GetPhaseSlotCount());
  const AnimationSourceArray &sources = type->GetAnimationSources();
  // Runs after the phase arrays are sized, because Init receives this entity. Virtual calls made
  // from there reach Entity's own versions, as derived parts are not yet constructed.
  for (int i = 0; i < sources.Size(); ++i)
    if (sources[i]) sources[i]->Init(this);
  // Only the first machine class starts by itself, in slot 0; FSMActionCreate fills further slots.
  if (type->GetStateMachines().Size() > 0) _fsmSlots.Add(new FSMEntity(type->GetStateMachines()[0]));
  const int hitPoints = type->GetHitPoints().Size();
  _hit.Resize(hitPoints);
  for (int i = 0; i < hitPoints; ++i) _hit[i] = 0;
  // Same size as _hit, so one hit point index serves both arrays.
  _hitEffects.Resize(hitPoints);
}

Entity::~Entity() {
  _attachedObjects.Clear();
  _activities.Clear();
  _animationStates.Clear();
  _textureAnimationPhases.Clear();
  // The slots are raw owning pointers, so clearing the array alone would not end the machines.
  for (FSMEntity *machine : _fsmSlots) FSMEntity::Dispose(machine);
  _fsmSlots.Clear();
  _hitEffects.Clear();
  _hit.Clear();
  // Gives the land squares back.
  _objectLists.SetRect(LandSquareRect{});
}

bool Entity::IsKindOf(const ObjectClassToken &token) const {
  return &token == &EntityClassToken || ObjectTyped::IsKindOf(token);
}

void Entity::GetFeedbackEffects(float (&effects)[5]) const {
  effects[0] = 0;
  effects[1] = 0;
  effects[2] = 0.3f;
  effects[3] = 0.3f;
  effects[4] = 0;
}

void Entity::SetSpeed(const Vector3P &speed) {
  _speed = speed;
  // The general inverse also undoes a scale in the orientation, which a transpose would not.
  _modelSpeed = Orientation().InverseGeneral() * speed;
}

// ---- hierarchy parent ----

bool Entity::HasHierParent() const { return GetHierParent() != nullptr; }

// Callers must hold the link locked, and HasHierParent comes through here too. The hierarchy
// queries below read the link directly and need no lock.
Object *Entity::GetHierParent() const {
  if (_hierParent.GetLockCount() <= 0)
    FailedAssertion(EntitySource::LinkFile, EntitySource::LinkLockedLine, EntitySource::LinkLockedExpression);
  return _hierParent.GetLink();
}

Matrix4P Entity::HierarchyTransform() const {
  const Object *parent = _hierParent.GetLink();
  if (!parent) {
    LogReportLine("%s: no _hierParent", GetDebugName().Data());
    return MIdentity;
  }
  // The parent's transform of this entity as a proxy child.
  return parent->GetTransform() * _transform;
}

Matrix4P Entity::GetTransform() const { return IsMovedIn() ? _transform : HierarchyTransform(); }

Matrix4P Entity::GetInvTransform() const {
  Matrix4P inverse;
  if (IsMovedIn()) {
    GetInvTransform(inverse);
    return inverse;
  }
  // Not cached: the parent can move without marking this entity's inverse stale.
  inverse.SetInverseGeneral(HierarchyTransform());
  return inverse;
}

// A moved-out entity answers with its parent's position, without its own offset. With an
// unrotated, unscaled parent at (100, 0, 0) and an own offset of (1, 2, 0), this gives (100, 0,
// 0), while GetTransform is positioned at (101, 2, 0).
Vector3P Entity::GetWorldPosition() const {
  if (IsMovedIn()) return _transform.Position();
  if (const Object *parent = _hierParent.GetLink()) return parent->GetWorldPosition();
  LogReportLine("%s: no _hierParent", GetDebugName().Data());
  return VZero;
}

Vector3P Entity::GetSpeedVector() const {
  if (IsMovedIn()) return _speed;
  if (const Object *parent = _hierParent.GetLink()) return parent->GetSpeedVector();
  LogReportLine("%s: no _hierParent", GetDebugName().Data());
  return VZero;
}

// ---- the cached inverse ----

void Entity::GetInvTransform(Matrix4P &out) const {
  if (_invTransformDirty) {
    _invTransformDirty = false;
    // The qualified call computes from the frame; an unqualified one would come back to this
    // override.
    FrameBase::GetInvTransform(_invTransform);
  }
  out = _invTransform;
}

void Entity::UpdateInvTransform() { FrameBase::GetInvTransform(_invTransform); }

void Entity::SetTransform(const Matrix4P &transform) {
  ObjectTyped::SetTransform(transform);
  // Must follow the base call: marking also notifies the list, which should find the new frame.
  MarkInvTransformDirty();
}

void Entity::SetTransformGeneral(const Matrix4P &transform) {
  ObjectTyped::SetTransformGeneral(transform);
  MarkInvTransformDirty();
}

void Entity::SetTransformCheckOrthogonal(const Matrix4P &transform) {
  ObjectTyped::SetTransformCheckOrthogonal(transform);
  MarkInvTransformDirty();
}

void Entity::SetOrient(const Vector3P &direction, const Vector3P &up) {
  ObjectTyped::SetOrient(direction, up);
  MarkInvTransformDirty();
}

void Entity::SetOrientation(const Matrix3P &orientation) {
  ObjectTyped::SetOrientation(orientation);
  MarkInvTransformDirty();
}

void Entity::SetOrientationGeneral(const Matrix3P &orientation) {
  ObjectTyped::SetOrientationGeneral(orientation);
  MarkInvTransformDirty();
}

// ---- deletion ----

void Entity::SetDelete() {
  if (_delete) return;
  // Runs before the flag is set, so a controller told of the deletion still sees IsDeleted false.
  // Calling MarkForDelete directly skips this notice.
  OnDelete();
  MarkForDelete();
}

void Entity::MarkForDelete() {
  if (_delete) return;
  _delete = true;
  // An entity in no list is only flagged; nothing is queued.
  if (_list) _list->AddToMoveOutOrDelete(this);
}

void Entity::OnDelete() {
  // _ambient may be null or a counted object that is no controller; the cast then gives null and
  // nobody is told.
  if (auto *controller = dynamic_cast<AmbientController *>(_ambient.GetRef())) controller->OnEntityDeleted(this);
}

// ---- moving out ----

void Entity::MoveOut(Object *parent) {
  EntityAssert(_moveOutState == MOIn, EntitySource::MoveOutLine, EntitySource::MoveOutExpression);
  if (!_list) {
    // In no list there is nothing to queue in: the list's own check, and
    // nothing changes (MoveOutDirect serves such entities).
    FailedAssertion(EntityListSource::File, EntityListSource::QueueListedLine, EntityListSource::ListedExpression);
    return;
  }
  // From here IsMovedIn is false, so transform, position and speed already come from the parent
  // although the entity is still listed.
  _moveOutState = MOMovingOut;
  _hierParent = SoftLink<Object>(parent);
  _list->AddToMoveOutOrDelete(this);
}

void Entity::OnMovedOut() {
  EntityAssert(GetList() == nullptr, EntitySource::OnMovedOutLine, EntitySource::NotListedExpression);
  _moveOutState = MOMovedOut;
}

void Entity::MoveOutDirect(Object *parent) {
  EntityAssert(GetList() == nullptr, EntitySource::MoveOutDirectLine, EntitySource::NotListedExpression);
  EntityAssert(_moveOutState == MOIn, EntitySource::MoveOutDirectLine, EntitySource::MoveOutExpression);
  _moveOutState = MOMovedOut;
  _hierParent = SoftLink<Object>(parent);
}

void Entity::CancelMoveOut() {
  EntityAssert(_moveOutState == MOMovingOut, EntitySource::CancelMoveOutLine, EntitySource::MovingOutExpression);
  // The parent link stays set, but the spatial queries ignore it while the state is MOIn.
  _moveOutState = MOIn;
}

void Entity::MoveIn() {
  // Accepts only a completed move; one still queued is undone by CancelMoveOut. Joining a list
  // again is left to the caller.
  EntityAssert(_moveOutState == MOMovedOut, EntitySource::MoveInLine, EntitySource::MovedOutExpression);
  _moveOutState = MOIn;
}
