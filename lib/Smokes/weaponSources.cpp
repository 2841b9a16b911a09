#include "lib/Smokes/weaponSources.hpp"

#include "lib/Engine/paramFileExt.hpp"

void WeaponCloudsSource::Load(const ParamEntryPtr &cls) {
  const ParamClass *source = cls && cls->IsClass() ? cls->GetClassInterface() : nullptr;
  if (source) {
    ParamEntryPtr interval = source->FindEntry("interval");
    if (interval && !interval->IsClass()) _interval = interval->GetFloat();
  }
  // The type shares the file the configuration classes come from.
  _cloudletType = CloudletTypes().New(ParamClassPtr(&Pars()), source);
}
