#pragma once
// The mind of one AI unit, in the least form the rest of the engine reads:
// the vehicle the unit sits in. Weakly linkable (the interface's selection
// and teams hold units by weak links).
#include "Es/Types/lLinks.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Objects/object.hpp"

class AIBrain : public RemoveLLinks {
public:
  // The vehicle the unit sits in; null while it is on foot.
  Object *GetInVehicle() const { return _inVehicle.GetLink(); }
  void SetInVehicle(Object *vehicle) { _inVehicle = SoftLink<Object>(vehicle); }
  bool IsInVehicle() const { return _inVehicle.NotNull(); }

private:
  SoftLink<Object> _inVehicle;
};
