/*
 * Reads configuration entries under a visibility test that travels with the entry. ParamEntryCtx
 * passes its test into the lookups of the entry it wraps, and operator>> hands the same test to
 * its result, so a chain of lookups stays under it. ParamOwnerList is one such test: it compares
 * an entry's owner name with its own list. A failed operator>> or GetEntry gives the shared
 * context error entry, while the Find methods return what the wrapped entry answers.
 */
#include "El/ParamFile/paramEntryCtx.hpp"

#include <cstring>
#include <string>

#include "El/ParamFile/paramFileInternal.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"

using namespace paramfile;

namespace {
constexpr int CheckLineEntryNotFound = 1441;

ParamEntryPtr CtxErrorPtr() {
  ParamEntryCtxError &error = GParamEntryCtxError();
  return ParamEntryPtr(&error, &error);
}
} // namespace

ParamOwnerList::ParamOwnerList(std::initializer_list<const char *> owners) {
  for (const char *owner : owners) Add(RStringB(owner));
}

bool ParamOwnerList::Add(const RStringB &owner) {
  const std::string lower = AsciiLowerCopy(owner.Data() ? owner.Data() : "");
  if (Contains(lower.c_str())) return false;
  _owners.emplace_back(lower.c_str());
  return true;
}

bool ParamOwnerList::Contains(const char *owner) const {
  const std::string lower = AsciiLowerCopy(owner ? owner : "");
  for (const RStringB &listed : _owners)
    if (lower == (listed.Data() ? listed.Data() : "")) return true;
  return false;
}

bool ParamOwnerList::IsVisible(const ParamClass &parent, const ParamEntry &entry) const {
  if (strcmp(parent.GetOwnerName().Data(), entry.GetOwnerName().Data()) == 0) return true;
  return IsVisible(entry);
}

// An entry without an owner name is admitted. Otherwise the comparison is exact, so it relies on
// owner names being in lower case like the list.
bool ParamOwnerList::IsVisible(const ParamEntry &entry) const {
  RString owner = entry.GetOwnerName();
  if (owner.IsEmpty()) return true;
  for (const RStringB &admitted : _owners) {
    if (strcmp(admitted.Data(), owner.Data()) == 0) return true;
  }
  LogDebugLine("Access denied: %s (owner %s)", entry.GetContext().Data(), owner.Data());
  return false;
}

namespace {
bool Counted(const ParamClass &cls, const ParamEntry &entry, const IParamVisibleTest &test) {
  return !entry.IsClass() || test.IsVisible(cls, entry);
}
} // namespace

int ParamEntryCtx::GetEntryCount() const {
  const ParamClass *cls = _entry->GetClassInterface();
  if (!cls) return _entry->GetEntryCount();
  int count = 0;
  // The qualified call skips overrides such as that of ParamClassDecl, which would report an error
  // for an undefined class.
  for (int i = 0; i < cls->ParamClass::GetEntryCount(); ++i) {
    if (Counted(*cls, *cls->EntryAt(i), *_test)) ++count;
  }
  return count;
}

// The index counts only the admitted entries: with a value, a refused class and another value,
// index 1 gives the last.
ParamEntryCtx ParamEntryCtx::GetEntry(int index) const {
  if (const ParamClass *cls = _entry->GetClassInterface()) {
    int seen = 0;
    for (int i = 0; i < cls->ParamClass::GetEntryCount(); ++i) {
      if (!Counted(*cls, *cls->EntryAt(i), *_test)) continue;
      if (seen++ == index) return ParamEntryCtx(*_test, cls->GetEntry(i));
    }
  }
  Check(CheckLineEntryNotFound, "Entry not found");
  return ParamEntryCtx(*_test, CtxErrorPtr());
}

ParamEntryPtr ParamEntryCtx::FindEntry(const char *name) const { return _entry->FindEntry(name, *_test); }

ParamEntryPtr ParamEntryCtx::FindEntryNoInheritance(const char *name) const {
  return _entry->FindEntryNoInheritance(name, *_test);
}

ParamEntryCtx ParamEntryCtx::operator>>(const char *name) const {
  ParamEntryPtr found = FindEntry(name);
  if (found) return ParamEntryCtx(*_test, found);
  ShowErrorMessageLevel(3, "Cannot acces entry '%s'.", _entry->GetContext().Data());
  return ParamEntryCtx(*_test, CtxErrorPtr());
}
