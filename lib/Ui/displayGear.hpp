#pragma once
// The gear displays, in the least form the soldiers need: the screen on
// which a unit sorts his own weapons and magazines, those of a dead man's
// body or those of a supply. Each display knows the unit, the object whose
// gear it shows (none for the unit's own) and the resource class it was
// made from, and answers whether its controls are ready; the lists and
// controls come with the user interface subsystem.

#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Ui/uiDisplays.hpp"

class AIBrain;

// The resource class the gear displays are made from.
constexpr const char *GearDisplayResource = "RscDisplayGear";

class DisplayGear : public Display {
public:
  // The display of the unit over the object (null: the unit's own gear),
  // with the settings of the resource class when the configuration has it.
  DisplayGear(AIBrain *unit, Object *target, const RString &resource);
  ~DisplayGear() override;

  AIBrain *GetUnit() const;
  Object *GetTarget() const { return _target.GetLink(); }
  // The resource class the display was asked to be made from.
  const RString &GetResource() const { return _resource; }

  // Whether the display's controls are loaded; asking starts loading what
  // is missing. Nothing is streamed here, so it is ready; the questions are
  // counted.
  bool IsReady() const override;
  int32_t GetReadyQueries() const { return _readyQueries; }

private:
  LLink<AIBrain> _unit;
  SoftLink<Object> _target;
  RString _resource;
  mutable int32_t _readyQueries = 0;
};

// The gear of a dead man's body, for the unit that takes from it.
class DisplayGearBody : public DisplayGear {
public:
  DisplayGearBody(AIBrain *unit, Object *body);
};

// The gear of a supply (a box, a vehicle's cargo), for the unit.
class DisplayGearSupply : public DisplayGear {
public:
  DisplayGearSupply(AIBrain *unit, Object *supply, const RString &resource);
};

// The unit's own gear display from the resource class.
Ref<DisplayGear> CreateDisplayGear(AIBrain *unit, const RString &resource);
