/*
 * Reads a configuration class into a colour table and shares the result between users of the same
 * class. New scans the bank's slots and makes a type where no live one matches. The bank does not
 * keep a type alive, so callers must hold the returned Ref.
 */
#include "lib/Smokes/cloudletType.hpp"

#include "lib/Engine/paramFileExt.hpp"

CloudletType::CloudletType(const ParamClassPtr &file, const ParamClass *cls)
    : _file(file), _class(cls), _table(new CloudletTTable) {
  // Without a class or a "Table" the row table still exists but is empty, which gives white.
  if (!cls) return;
  ParamEntryPtr table = *cls >> "Table";
  if (!table || !table->IsClass()) return;
  for (int i = 0; i < table->GetEntryCount(); ++i) {
    ParamEntryPtr row = table->GetEntry(i);
    if (!row || !row->IsClass()) continue;
    const float maxT = (row >> "maxT")->GetFloat();
    // Four items through the bounded item access: items the array lacks
    // read as 0.
    ParamEntryPtr items = row >> "color";
    float c[4] = {0, 0, 0, 0};
    if (items && items->IsArray())
      for (int k = 0; k < 4; ++k) c[k] = (*items)[k].GetFloat();
    _table->Add(maxT, Color(c[0], c[1], c[2], c[3]));
  }
}

CloudletType::~CloudletType() = default;

Ref<CloudletType> CloudletTypeBank::New(const ParamClassPtr &file, const ParamClass *cls) {
  int freeSlot = -1;
  for (int i = 0; i < _types.Size(); ++i) {
    CloudletType *type = _types[i].GetLink();
    if (!type) {
      if (freeSlot < 0) freeSlot = i;
      continue;
    }
    // Classes match by address, so two calls with a null class share one type.
    if (type->GetClass() == cls) return Ref<CloudletType>(type);
  }
  // The local Ref keeps the new type alive while the bank takes only a weak link.
  Ref<CloudletType> type = new CloudletType(file, cls);
  if (freeSlot >= 0) _types[freeSlot] = type.GetRef();
  else _types.Add(LLink<CloudletType>(type.GetRef()));
  return type;
}

CloudletTypeBank &CloudletTypes() {
  static CloudletTypeBank bank;
  return bank;
}

RString CloudletShapeName(const char *name) {
  if (!name) return RString();
  ParamEntryPtr shapes = Pars().FindEntry("CfgCloudletShapes");
  if (shapes && shapes->IsClass()) {
    ParamEntryPtr entry = shapes->FindEntry(name);
    if (entry && !entry->IsClass()) return entry->GetValue();
  }
  return RString(name);
}
