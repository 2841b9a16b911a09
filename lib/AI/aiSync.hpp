#pragma once
// One synchronisation of a mission: the groups whose waypoints wait for it
// and the triggers that hold it back while they block. Each group has a
// flag of its own: set while the group has not reached its synchronised
// waypoint yet, so it holds back the other groups.
#include "Es/Containers/array.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/AI/aiBrain.hpp"

class SyncRecord {
public:
  struct Sensor {
    SoftLink<Object> sensor;
    bool blocking = true;
  };

  AutoArray<PermanentLink<AIGroup>> &Groups() { return _groups; }
  const AutoArray<PermanentLink<AIGroup>> &Groups() const { return _groups; }
  const AutoArray<Sensor> &Sensors() const { return _sensors; }

  // A new group blocks until it reaches its waypoint.
  void AddGroup(AIGroup *group) {
    _groups.Add(PermanentLink<AIGroup>(group));
    _groupBlocking.Add(1);
  }
  // An undone synchronisation keeps its slot (ids stay valid) with both
  // lists empty.
  void ClearSensors() { _sensors.Clear(); }
  void ClearGroups() {
    _groups.Clear();
    _groupBlocking.Clear();
  }
  // The flag of the group's entry (true for an entry without one).
  bool IsGroupBlocking(int index) const {
    return index < 0 || index >= _groupBlocking.Size() || _groupBlocking[index] != 0;
  }
  // Sets the flag of every entry of the group; nothing when it is not
  // listed.
  void SetGroupBlocking(const AIGroup *group, bool blocking) {
    for (int i = 0; i < _groups.Size(); ++i) {
      if (_groups[i].GetLink() != group) continue;
      while (_groupBlocking.Size() <= i) _groupBlocking.Add(1);
      _groupBlocking[i] = blocking ? 1 : 0;
    }
  }
  // Whether the record holds back the group: another group that still has
  // units has its flag set, or a listed trigger blocks.
  bool IsBlockedFor(const AIGroup *group) const;
  // Adds the trigger as blocking; a trigger already listed blocks again.
  void AddSensor(Object *sensor) {
    if (Sensor *entry = Find(sensor)) {
      entry->blocking = true;
      return;
    }
    Sensor entry;
    entry.sensor = SoftLink<Object>(sensor);
    _sensors.Add(entry);
  }
  // Marks the trigger's entry blocking or satisfied; nothing when the
  // trigger is not listed.
  void SetSensorBlocking(const Object *sensor, bool blocking) {
    if (Sensor *entry = Find(sensor)) entry->blocking = blocking;
  }
  // Whether the trigger is listed and blocks; false when it is not listed.
  bool IsSensorBlocking(const Object *sensor) const {
    for (int i = 0; i < _sensors.Size(); ++i)
      if (_sensors[i].sensor.GetLink() == sensor) return _sensors[i].blocking;
    return false;
  }
  // Whether any listed trigger still blocks.
  bool IsBlocked() const {
    for (int i = 0; i < _sensors.Size(); ++i)
      if (_sensors[i].blocking && _sensors[i].sensor.NotNull()) return true;
    return false;
  }

private:
  Sensor *Find(const Object *sensor) {
    for (int i = 0; i < _sensors.Size(); ++i)
      if (_sensors[i].sensor.GetLink() == sensor) return &_sensors[i];
    return nullptr;
  }
  AutoArray<PermanentLink<AIGroup>> _groups;
  // One flag per entry of _groups (1 blocking).
  AutoArray<int> _groupBlocking;
  AutoArray<Sensor> _sensors;
};
