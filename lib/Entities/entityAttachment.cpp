// Attaching one entity to another and following the parent each step.
#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/entity.hpp"

void Entity::AttachTo(Object *object, const Vector3P &offset, int memPointIndex) {
  Entity *target = AsEntity(object);
  if (object && !target)
    LogReportLine("Object %s: Cannot attach to %s - entity needed", GetDebugName().Data(),
                  object->GetDebugName().Data());
  // No cycles: this entity must not be among the target's ancestors, or
  // every world transform along the chain would recurse without end. The
  // refusal leaves the current attachment as it is.
  for (const Entity *ancestor = target; ancestor; ancestor = ancestor->GetAttachedTo())
    if (ancestor == this) {
      LogReportLine("Object %s: Cannot attach to %s - it is attached to the object", GetDebugName().Data(),
                    object->GetDebugName().Data());
      return;
    }
  if (IsAttached()) Detach();
  if (!target) return;
  _attachedTo = SoftLink<Entity>(target);
  _attachedMemPointIndex = memPointIndex;
  _attachedOffset = offset;
  _attachedTrans = M3Identity;
  target->AddAttachment(this);
}

void Entity::Detach() {
  Entity *parent = _attachedTo.GetLink();
  if (!parent) return;
  parent->RemoveAttachment(this);
  _attachedTo = SoftLink<Entity>();
}

void Entity::AddAttachment(Entity *entity) {
  if (entity) _attachedObjects.Add(SoftLink<Entity>(entity));
}

void Entity::RemoveAttachment(Entity *entity) {
  for (int i = 0; i < _attachedObjects.Size(); ++i)
    if (_attachedObjects[i].GetLink() == entity) {
      _attachedObjects.Delete(i);
      return;
    }
  LogReportLine("[Error] Attachment not found!");
}

void Entity::SetRelativeOrientation(const Matrix3P &orientation) {
  Entity *parent = _attachedTo.GetLink();
  if (!parent) {
    SetOrientation(orientation);
    return;
  }
  _attachedTrans = orientation;
  SetOrientation(parent->GetTransform().Orientation() * orientation);
}

void Entity::SimulateAttached(float deltaT) {
  Entity *parent = _attachedTo.GetLink();
  if (!parent) return;
  const Matrix4P parentTransform = parent->GetTransform();
  Vector3P offset = _attachedOffset;
  const LODShape *parentModel = parent->GetShape();
  if (_attachedMemPointIndex >= 0 && parentModel && parentModel->FindMemoryLevel() >= 0) {
    Vector3P point;
    parent->AnimatePoint(point, parentModel->FindMemoryLevel(), _attachedMemPointIndex);
    offset += point;
  }
  Matrix4P transform;
  transform.SetOrientation(parentTransform.Orientation() * _attachedTrans);
  transform.SetPosition(parentTransform.FastTransform(offset));
  SetTransform(transform);
  // Each step may change the list; the links are copied first.
  const AutoArray<SoftLink<Entity>> attached = _attachedObjects;
  // Only the children whose parent this is follow it: a list that names
  // another's child (as a loaded one may) cannot lead round in a circle.
  for (int i = 0; i < attached.Size(); ++i) {
    Entity *child = attached[i].GetLink();
    if (child && child->_attachedTo.GetLink() == this) child->SimulateAttached(deltaT);
  }
  SetSpeed(parent->GetSpeed());
}
