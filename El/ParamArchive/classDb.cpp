// The class database over a configuration file.
#include "El/ParamArchive/classDb.hpp"

#include "El/ParamFile/paramBin.hpp"

namespace {
constinit ParamClassDbFunctions GParamClassDbFunctions;
} // namespace

// Both objects are constant-initialized, so a static constructor in another source file already
// finds the pointer set, whatever the initialization order.
constinit ClassDbFunctions *GClassDbFunctions = &GParamClassDbFunctions;

// ---- nodes -------------------------------------------------------------------------------

int ParamClassEntry::GetEntryCount() const { return _entry->GetEntryCount(); }

ClassEntry *ParamClassEntry::GetEntry(int index) const {
  if (index < 0 || index >= _entry->GetEntryCount()) return nullptr;
  return new ParamClassEntry(_entry->GetEntry(index));
}

ClassEntry *ParamClassEntry::FindEntry(const char *name) const {
  // A value or array has no members to search, so it answers null before the lookup.
  if (!_entry->IsClass()) return nullptr;
  ParamEntryPtr found = _entry->FindEntry(name);
  if (!found) return nullptr;
  return new ParamClassEntry(found);
}

ClassArrayItem *ParamClassEntry::GetArrayItem(int index) const {
  if (index < 0 || index >= _entry->GetSize()) return nullptr;
  return new ParamClassArrayItem(_entry, (*_entry)[index]);
}

ClassEntry *ParamClassEntry::AddArray(const char *name) {
  ParamEntryPtr array = _entry->AddArray(RStringB(name));
  if (!array) return nullptr;
  return new ParamClassEntry(array);
}

ClassEntry *ParamClassEntry::AddClass(const char *name, bool guaranteedUnique) {
  ParamClassPtr cls = _entry->AddClass(RStringB(name), guaranteedUnique);
  if (!cls) return nullptr;
  // A class is both the entry the node stands for and the class to keep locked, hence the same
  // pointer twice.
  return new ParamClassEntry(ParamEntryPtr(cls.GetPointer(), cls.GetPointer()));
}

// ---- the database ----------------------------------------------------------------------------

ClassEntry *ParamClassDb::CreateRootEntry() { return new ParamClassEntry(ParamEntryPtr(&_file, &_file)); }

namespace {

// Archives look members up by name, arrays of objects one "Item%d" after
// another: classes with many entries get the entry index.
constexpr int IndexedEntryCount = 32;

// Visits the whole tree, parents first. A class with 32 entries gets an index and one with 31 does
// not, but the subclasses of both are still visited.
void IndexLargeClasses(ParamClass &cls, int depth = 0) {
  // Bounds the recursion: the root is depth 0, and classes nested deeper than the limit are left
  // without an index.
  if (depth > ParamMaxNestingDepth) return;
  // The qualified call bypasses virtual dispatch, so an override in a derived class is not
  // consulted.
  const int count = cls.ParamClass::GetEntryCount();
  if (count >= IndexedEntryCount) cls.OptimizeFind();
  for (int i = 0; i < count; ++i) {
    if (ParamClass *sub = cls.EntryAt(i)->GetClassInterface()) IndexLargeClasses(*sub, depth + 1);
  }
}

// The load is an argument of this call, so it has finished before the body runs; after a failed
// load the tree is not walked and false is passed on.
bool Indexed(ParamFile &file, bool ok) {
  if (ok) IndexLargeClasses(file);
  return ok;
}

} // namespace

bool ParamClassDb::Load(QIStream &in, bool binary, bool, IParamClassSource *owner, GameVarSpace *parserParam) {
  if (binary) return Indexed(_file, ParamFileLoadBinFromStream(_file, in, owner, parserParam) == LSOK);
  (void)_file.ParseStream(in, owner, parserParam);
  // For text from a stream the answer comes from the stream's state, while the overload taking a
  // name uses the result of Parse.
  return Indexed(_file, !in.Failed());
}

bool ParamClassDb::Load(const char *name, bool binary, bool, IParamClassSource *owner, GameVarSpace *parserParam) {
  if (binary) return Indexed(_file, ParamFileParseBin(_file, name, owner, parserParam));
  return Indexed(_file, _file.Parse(name, owner, parserParam) == LSOK);
}

bool ParamClassDb::Save(QOStream &out, bool binary, bool) {
  if (binary) return ParamFileSaveBin(_file, out);
  _file.SaveStream(out, "\r\n");
  return true;
}

bool ParamClassDb::Save(const char *name, bool binary, bool) {
  if (binary) return ParamFileSaveBin(_file, name);
  return _file.Save(name) == LSOK;
}
