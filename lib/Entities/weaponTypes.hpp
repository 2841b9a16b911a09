#pragma once
// Weapon and magazine types by name, in the form the AI entity types hold
// them: one shared, counted record per class of "CfgWeapons" or
// "CfgMagazines", found again by name (ignoring case) for as long as the
// bank keeps it. Magazine types are loaded by the bank (magazineType.hpp).
#include <memory>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Entities/magazineType.hpp"

// A post-process effect of an optics view: a class of "CfgOpticsEffect".
struct OpticsEffect {
  RString type;
  int priority = 0;
  AutoArray<float> params;
  // "type", "priority" and "params" (a missing key is reported and reads
  // as empty or 0).
  void Load(const ParamEntry &cls);
};
// One effect per name of the array (none when it is not an array): a name
// that "CfgOpticsEffect" has as a class loads its element, any other name
// leaves its element empty.
AutoArray<OpticsEffect> LoadOpticsEffects(const ParamEntry *names);

// A class of "CfgWeapons": its name and the range it reaches (0 until the
// weapon's modes are read).
class WeaponType : public RefCount {
public:
  explicit WeaponType(const RString &name) : _name(name) {}
  const RString &GetName() const { return _name; }
  float GetMaxRange() const { return _maxRange; }

private:
  RString _name;
  float _maxRange = 0.0f;
};

// The records of one configuration root by name. New gives the record of a
// name that has a class in the root (made on the first request), null for
// a name without one (the magazine bank loads every name, below); Clear
// lets every record go.
template <class Type> class ConfigTypeBank {
public:
  explicit ConfigTypeBank(const char *rootName);
  ~ConfigTypeBank();
  ConfigTypeBank(const ConfigTypeBank &) = delete;
  ConfigTypeBank &operator=(const ConfigTypeBank &) = delete;

  Ref<Type> New(const char *name);
  void Clear();
  // Records the bank holds, and the requests New has answered.
  int Size() const;
  int Requests() const { return _requests; }

private:
  struct Records;
  const char *_rootName;
  std::unique_ptr<Records> _records;
  int _requests = 0;
};

// The magazine bank gives the type of any name: found, else created, loaded
// (MagazineType::Load, which reports what the class lacks) and registered.
template <> Ref<MagazineType> ConfigTypeBank<MagazineType>::New(const char *name);

using WeaponTypeBank = ConfigTypeBank<WeaponType>;
using MagazineTypeBank = ConfigTypeBank<MagazineType>;

// The one bank of each kind; built on first use.
WeaponTypeBank &WeaponTypes();
MagazineTypeBank &MagazineTypes();
