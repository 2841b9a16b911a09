#include "lib/Entities/weaponTypes.hpp"

#include <string>
#include <type_traits>
#include <unordered_map>

#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/weaponsState.hpp"

template <class Type> struct ConfigTypeBank<Type>::Records {
  // Keyed by the name folded to lower case.
  std::unordered_map<std::string, Ref<Type>> byName;
};

template <class Type>
ConfigTypeBank<Type>::ConfigTypeBank(const char *rootName) : _rootName(rootName), _records(new Records) {}

template <class Type> ConfigTypeBank<Type>::~ConfigTypeBank() = default;

template <class Type> Ref<Type> ConfigTypeBank<Type>::New(const char *name) {
  ++_requests;
  const char *text = name ? name : "";
  // No weapon has an empty name (a magazine of one still loads and reports).
  if (std::is_same_v<Type, WeaponType> && !*text) return Ref<Type>();
  std::string key = AsciiLowerCopy(text);
  auto found = _records->byName.find(key);
  if (found != _records->byName.end()) return found->second;
  // Registered before it loads: a class whose parts lead back to the same
  // name finds it instead of loading it again without end.
  Ref<Type> type(new Type(RString(text)));
  _records->byName.emplace(std::move(key), type);
  type->Load(text);
  return type;
}

template <class Type> Ref<Type> ConfigTypeBank<Type>::NewConfigured(const char *name) {
  const std::string key = AsciiLowerCopy(name ? name : "");
  const bool known = _records->byName.count(key) != 0;
  Ref<Type> type = New(name);
  if (type && HasConfigClass(type->GetParClass())) return type;
  // A name no class carries (a peer may send any) leaves no record behind.
  if (!known) _records->byName.erase(key);
  return Ref<Type>();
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

