#include "lib/Mission/missingAddons.hpp"

#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"

RString MissingAddonsText() { return RString(); }

namespace {
bool ListHolds(const AutoArray<RString> &list, const RString &name) {
  for (int i = 0; i < list.Size(); ++i)
    if (stricmp(list[i].Data() ? list[i].Data() : "", name.Data() ? name.Data() : "") == 0) return true;
  return false;
}
} // namespace

void CheckMissingAddOns(const AutoArray<RString> &required, AutoArray<RString> &missing) {
  ParamEntryPtr patches = Pars().FindEntry("CfgPatches");
  const bool havePatches = patches && patches->IsClass();
  for (int i = 0; i < required.Size(); ++i) {
    const RString &name = required[i];
    ParamEntryPtr patch =
        havePatches && name.Data() && *name.Data() ? patches->FindEntry(name.Data()) : ParamEntryPtr();
    if (patch && patch->IsClass()) continue;
    if (!ListHolds(missing, name)) missing.Add(name);
  }
}
