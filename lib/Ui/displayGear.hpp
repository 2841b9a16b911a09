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
class FixedItemsPool;
class WeaponsInfo;

// The resource class the gear displays are made from.
constexpr const char *GearDisplayResource = "RscDisplayGear";

class DisplayGear : public Display {
public:
  // The display of the unit over the object (null: the unit's own gear),
  // with the settings of the resource class when the configuration has it.
  DisplayGear(AIBrain *unit, Object *target, const RString &resource);
  // The briefing's gear display (idd 106): the briefing's weapons
  // information and pool edited for the unit, with the briefing's
  // simulation flag and a close button when asked for.
  DisplayGear(bool enableSimulation, WeaponsInfo *info, FixedItemsPool *pool, AIBrain *unit, bool closeButton,
              const RString &resource);
  ~DisplayGear() override;
  static constexpr int32_t IDD = 106;

  WeaponsInfo *GetWeaponsInfo() const { return _info; }
  FixedItemsPool *GetPool() const { return _pool; }
  bool HasCloseButton() const { return _closeButton; }
  // Rebuilds the lists from the weapons information (counted).
  void Refresh() override { ++_refreshes; }
  int32_t GetRefreshes() const { return _refreshes; }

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
  WeaponsInfo *_info = nullptr;
  FixedItemsPool *_pool = nullptr;
  bool _closeButton = false;
  int32_t _refreshes = 0;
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
