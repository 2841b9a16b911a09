#pragma once
// Visibility-checked access: a reference to an entry read under a
// visibility test, and the test that admits the classes of a list of
// owners.

#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Strings/rString.hpp"

// Admits entries whose owner is in the list, has no name, or is the owner
// of the enclosing class; others are logged "Access denied: %s (owner %s)".
// The list holds its names in lower case (ASCII), each once.
class ParamOwnerList : public IParamVisibleTest {
public:
  ParamOwnerList() = default;
  ParamOwnerList(std::initializer_list<const char *> owners);
  // Adds the name in lower case; a name already listed changes nothing.
  // Answers whether it was added.
  bool Add(const RStringB &owner);
  bool Contains(const char *owner) const;
  int Size() const { return int(_owners.size()); }
  void Clear() { _owners.clear(); }
  // The admitted owners, in the order they were added.
  const std::vector<RStringB> &Owners() const { return _owners; }
  bool IsVisible(const ParamClass &parent, const ParamEntry &entry) const override;
  bool IsVisible(const ParamEntry &entry) const override;

private:
  std::vector<RStringB> _owners;
};

// {test, entry}: every lookup through it runs under the test.
class ParamEntryCtx {
public:
  // test must outlive the reference.
  ParamEntryCtx(const IParamVisibleTest &test, const ParamEntryPtr &entry) : _test(&test), _entry(entry) {}

  // Own entries that are no class or a class the test admits.
  int GetEntryCount() const;
  // The n-th of them; none: the check "Entry not found" and the context
  // error entry.
  ParamEntryCtx GetEntry(int index) const;
  ParamEntryPtr FindEntry(const char *name) const;
  ParamEntryPtr FindEntryNoInheritance(const char *name) const;
  RString GetContext(const char *member = nullptr) const { return _entry->GetContext(member); }
  // Not found: the error "Cannot acces entry '%s'." and the context error entry.
  ParamEntryCtx operator>>(const char *name) const;

  const ParamEntryPtr &GetEntry() const { return _entry; }
  ParamEntry *operator->() const { return _entry.GetPointer(); }
  bool IsError() const { return _entry->IsError(); }

private:
  const IParamVisibleTest *_test;
  ParamEntryPtr _entry;
};
