#include "lib/World/sensorList.hpp"

#include "lib/Objects/object.hpp"

void SensorList::AddTarget(Object *target) {
  if (!target) return;
  _added.Add(target);
  if (!IsTarget(target)) _targets.Add(SoftLink<Object>(target));
}

void SensorList::RemoveTarget(Object *target) {
  if (!target) return;
  _removedTargets.Add(target);
  for (int i = 0; i < _targets.Size(); ++i)
    if (_targets[i].GetLink() == target) {
      _targets.Delete(i);
      return;
    }
}

void SensorList::RemoveSensor(Object *sensor) {
  if (sensor) _removedSensors.Add(sensor);
}

bool SensorList::IsTarget(const Object *target) const {
  for (const SoftLink<Object> &link : _targets)
    if (link.GetLink() == target) return true;
  return false;
}
