#pragma once
// Weapon and magazine types by name, in the form the AI entity types hold
// them: one shared, counted record per class of "CfgWeapons" or
// "CfgMagazines", found again by name (ignoring case) for as long as the
// bank keeps it.
#include <memory>

#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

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

// A class of "CfgMagazines": its name.
class MagazineType : public RefCount {
public:
  explicit MagazineType(const RString &name) : _name(name) {}
  const RString &GetName() const { return _name; }

private:
  RString _name;
};

// The records of one configuration root by name. New gives the record of a
// name that has a class in the root (made on the first request), null for
// a name without one; Clear lets every record go.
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

using WeaponTypeBank = ConfigTypeBank<WeaponType>;
using MagazineTypeBank = ConfigTypeBank<MagazineType>;

// The one bank of each kind; built on first use.
WeaponTypeBank &WeaponTypes();
MagazineTypeBank &MagazineTypes();
