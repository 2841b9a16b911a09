#pragma once
// Weapon and magazine types by name: one shared, counted record per class of
// "CfgWeapons" or "CfgMagazines", found again by name (ignoring case) for as
// long as the bank keeps it.
#include <memory>

#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"

// The records of one configuration root by name. New gives the record of a
// name: found, else created, registered and loaded (Load reports what the
// class lacks, also when the root has no class of the name); Clear lets
// every record go.
template <class Type> class ConfigTypeBank {
public:
  explicit ConfigTypeBank(const char *rootName);
  ~ConfigTypeBank();
  ConfigTypeBank(const ConfigTypeBank &) = delete;
  ConfigTypeBank &operator=(const ConfigTypeBank &) = delete;

  Ref<Type> New(const char *name);
  // New for a name whose class the root has; null for any other name,
  // which leaves no record in the bank.
  Ref<Type> NewConfigured(const char *name);
  void Clear();
  // Records the bank holds, and the requests New has answered.
  int Size() const;
  int Requests() const { return _requests; }
  // "CfgWeapons" or "CfgMagazines".
  const char *GetRootName() const { return _rootName; }

private:
  struct Records;
  const char *_rootName;
  std::unique_ptr<Records> _records;
  int _requests = 0;
};

using WeaponTypeBank = ConfigTypeBank<WeaponType>;
using MagazineTypeBank = ConfigTypeBank<MagazineType>;

// The one bank of each kind; built on first use.
WeaponTypeBank &WeaponTypes();
MagazineTypeBank &MagazineTypes();
