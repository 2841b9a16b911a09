#pragma once
// The world's sensor matrix in its least form: which entities are targets
// (columns) and which were removed as targets or as sensors (rows). The
// visibility cells themselves are not kept yet; the calls are recorded in
// order so that the world's list operations can be followed.
#include "Es/Containers/array.hpp"
#include "Es/Types/softLinks.hpp"

class Object;

class SensorList {
public:
  SensorList() = default;
  SensorList(const SensorList &) = delete;
  SensorList &operator=(const SensorList &) = delete;

  // A new column for the target; one already there changes nothing.
  void AddTarget(Object *target);
  // The target's column goes.
  void RemoveTarget(Object *target);
  // The sensor's row goes.
  void RemoveSensor(Object *sensor);

  bool IsTarget(const Object *target) const;
  const AutoArray<Object *> &AddedTargets() const { return _added; }
  const AutoArray<Object *> &RemovedTargets() const { return _removedTargets; }
  const AutoArray<Object *> &RemovedSensors() const { return _removedSensors; }

private:
  AutoArray<SoftLink<Object>> _targets;
  // Every call, by the object's address (never dereferenced).
  AutoArray<Object *> _added, _removedTargets, _removedSensors;
};
