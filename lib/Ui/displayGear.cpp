#include "lib/Ui/displayGear.hpp"

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/AI/aiBrain.hpp"

DisplayGear::DisplayGear(AIBrain *unit, Object *target, const RString &resource)
    : _unit(unit), _target(target), _resource(resource) {
  if (resource.GetLength() == 0) return;
  // A configuration without the class leaves the display's defaults.
  ParamEntryPtr cls = Pars().FindEntry(resource.Data());
  if (cls && cls->IsClass()) LoadDisplayResource(cls.GetPointer());
}

DisplayGear::DisplayGear(bool enableSimulation, WeaponsInfo *info, FixedItemsPool *pool, AIBrain *unit,
                         bool closeButton, const RString &resource)
    : DisplayGear(unit, nullptr, resource) {
  _info = info, _pool = pool, _closeButton = closeButton;
  SetEnableSimulation(enableSimulation);
  if (GetIDD() < 0) SetIDD(IDD);
}

DisplayGear::~DisplayGear() = default;

AIBrain *DisplayGear::GetUnit() const { return _unit.GetLink(); }

bool DisplayGear::IsReady() const {
  ++_readyQueries;
  return true;
}

DisplayGearBody::DisplayGearBody(AIBrain *unit, Object *body) : DisplayGear(unit, body, GearDisplayResource) {}

DisplayGearSupply::DisplayGearSupply(AIBrain *unit, Object *supply, const RString &resource)
    : DisplayGear(unit, supply, resource) {}

Ref<DisplayGear> CreateDisplayGear(AIBrain *unit, const RString &resource) {
  return new DisplayGear(unit, nullptr, resource);
}
