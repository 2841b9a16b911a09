#include "lib/Entities/weaponTypes.hpp"

#include <string>
#include <unordered_map>

#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"

template <class Type> struct ConfigTypeBank<Type>::Records {
  // Keyed by the name folded to lower case.
  std::unordered_map<std::string, Ref<Type>> byName;
};

template <class Type>
ConfigTypeBank<Type>::ConfigTypeBank(const char *rootName) : _rootName(rootName), _records(new Records) {}

template <class Type> ConfigTypeBank<Type>::~ConfigTypeBank() = default;

template <class Type> Ref<Type> ConfigTypeBank<Type>::New(const char *name) {
  ++_requests;
  if (!name || !*name) return Ref<Type>();
  std::string key = AsciiLowerCopy(name);
  auto found = _records->byName.find(key);
  if (found != _records->byName.end()) return found->second;
  ParamEntryPtr root = Pars().FindEntry(_rootName);
  if (!root || !root->IsClass()) return Ref<Type>();
  ParamEntryPtr cls = root->FindEntry(name);
  if (!cls || !cls->IsClass()) return Ref<Type>();
  Ref<Type> type(new Type(RString(cls->GetName().Data())));
  _records->byName.emplace(std::move(key), type);
  return type;
}

template <> Ref<MagazineType> ConfigTypeBank<MagazineType>::New(const char *name) {
  ++_requests;
  const char *text = name ? name : "";
  std::string key = AsciiLowerCopy(text);
  auto found = _records->byName.find(key);
  if (found != _records->byName.end()) return found->second;
  // Registered before it loads: a class whose ammunition leads back to the
  // same magazine finds it instead of loading it again without end.
  Ref<MagazineType> type(new MagazineType(RString(text)));
  _records->byName.emplace(std::move(key), type);
  type->Load(text);
  return type;
}

template <class Type> void ConfigTypeBank<Type>::Clear() {
  _records->byName.clear();
  _requests = 0;
}

template <class Type> int ConfigTypeBank<Type>::Size() const { return int(_records->byName.size()); }

template class ConfigTypeBank<WeaponType>;
template class ConfigTypeBank<MagazineType>;

WeaponTypeBank &WeaponTypes() {
  static WeaponTypeBank bank("CfgWeapons");
  return bank;
}

MagazineTypeBank &MagazineTypes() {
  static MagazineTypeBank bank("CfgMagazines");
  return bank;
}

void OpticsEffect::Load(const ParamEntry &cls) {
  ParamEntryPtr typeEntry = cls >> "type";
  type = typeEntry && !typeEntry->IsError() ? typeEntry->GetValue() : RString();
  ParamEntryPtr priorityEntry = cls >> "priority";
  priority = priorityEntry && !priorityEntry->IsError() ? priorityEntry->GetInt() : 0;
  params.Clear();
  if (ParamEntryPtr values = cls >> "params"; values && values->IsArray())
    for (int i = 0; i < values->GetSize(); ++i) params.Add((*values)[i].GetFloat());
}

AutoArray<OpticsEffect> LoadOpticsEffects(const ParamEntry *names) {
  AutoArray<OpticsEffect> effects;
  if (!names || !names->IsArray()) return effects;
  effects.Resize(names->GetSize());
  ParamEntryPtr root = Pars().FindEntry("CfgOpticsEffect");
  for (int i = 0; i < names->GetSize(); ++i) {
    if (!root || !root->IsClass()) continue;
    RStringB name = (*names)[i].GetValueRaw();
    ParamEntryPtr cls = root->FindEntry(name.Data() ? name.Data() : "");
    if (cls && cls->IsClass()) effects[i].Load(*cls);
  }
  return effects;
}
