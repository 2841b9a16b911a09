// Merging one configuration tree into another, and linking a base by name.

#include "El/ParamFile/paramFile.hpp"
#include "El/ParamFile/paramClassSources.hpp"
#include "El/ParamFile/paramFileInternal.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"

#include <string>

using namespace paramfile;

namespace {

// The text is formatted in a local buffer of 255 characters plus the terminator and returned as a
// string of its own. The c_str() that callers take from it lasts only until the end of that
// statement.
std::string Printf255(const char *format, const char *a, const char *b = "", const char *c = "") {
  char buffer[256];
  CrtFormat(buffer, sizeof buffer, format, a, b, c);
  return buffer;
}

const char *RootName(const ParamClass &cls) {
  const ParamClass *root = &cls;
  while (root->GetParentPointer()) root = root->GetParentPointer();
  return root->GetName().Data();
}

// Counts direct children only. UpdateInternal subtracts the result from a class's lock count
// before deleting it, so that its own subclasses do not keep it alive.
int CountSubclasses(const ParamClass &cls) {
  int n = 0;
  for (int i = 0; i < cls.GetEntryCount(); ++i) {
    if (cls.EntryAt(i)->IsClass()) ++n;
  }
  return n;
}

// The file at the root of the tree a class belongs to (null for a tree
// without one): merged expressions are evaluated by it.
ParamFile *FileOfTree(ParamClass &cls) {
  ParamClass *root = &cls;
  while (root->GetParentPointer()) root = root->GetParentPointer();
  return root->GetFile();
}

// Gives 0 for a value, an array or a class that is only declared, so the caller needs no separate
// test for these.
int OwnEntryCount(const ParamEntry &e) {
  const ParamClass *cls = e.GetClassInterface();
  return cls && cls->IsDefined() ? cls->GetEntryCount() : 0;
}

} // namespace

// The change is noted before the merge starts, so a merge that is then refused counts too.
bool ParamClass::Update(const ParamClass &source, bool checkAccess, bool quiet) {
  // The file at the root of the tree counts the merge.
  ParamClass *root = this;
  while (root->_parent) root = root->_parent;
  if (ParamFile *file = root->GetFile()) file->NoteChanged();
  bool changed = false;
  return UpdateInternal(source, changed, checkAccess, quiet);
}

// Merges the source into this class, base first and then entry by entry, calling itself for
// subclasses. True means that the entries handled equal the entries now held and no base change
// was refused. False is not always a failure: merging {a} into {a, b} handles 1 of 2 entries and
// returns false with a merged. The flag changed is set by delete entries, here or deeper, and not
// by additions.
bool ParamClass::UpdateInternal(const ParamClass &source, bool &changed, bool checkAccess, bool quiet) {
  // Both trees are merged whole: streamed classes are loaded first.
  LoadAllPlaceholders();
  source.LoadAllPlaceholders();
  // A class that merged content cannot be read again from its source.
  if (_source && _source->CanUnload()) {
    if (ParamUnloadLink::IsLinked()) {
      if (ParamFile *file = UnloadFile()) file->RemoveFromUnloadList(this);
      else ParamUnloadLink::Unlink();
    }
    _source = new ParamClassOwnerIndirectNoUnload(_source.GetRef());
  }
  // 1. A read-only class refuses the whole merge.
  if (checkAccess && _access >= PAReadOnly) {
    // A source without entries is refused silently, as it had nothing to write.
    if (source._entries.Size() > 0)
      AccessReport(Printf255("** Update **, by %s", source.GetContext().Data()).c_str());
    return false;
  }
  const int32_t access = checkAccess ? _access : PAReadWrite;

  // 2. The base class.
  bool baseInOrder = true;
  if (source._base) {
    const char *baseName = source._base->GetName().Data();
    ParamEntryPtr found;
    if (_parent) {
      found = _parent->Find(baseName, true, true);
      // A class may be named like its base. In "class D : B { class S : S {}; }" the search from D
      // finds the inner S itself, so it is repeated in B and then in the scope around D.
      if (found && found.GetPointer() == this) {
        found = ParamEntryPtr();
        if (_parent->_base) found = _parent->_base->Find(baseName, true, true);
        if (!found && _parent->_parent) found = _parent->_parent->Find(baseName, true, true);
      }
    }
    // A class without a parent has nowhere to search and ends here whenever the source has a base.
    // No entry has been touched yet.
    if (!found || !found->IsClass()) {
      LogReportLine("Error updating '%s' by '%s', base '%s'", GetContext().Data(),
                    source.GetContext().Data(), baseName);
      ShowErrorMessage("%s: Cannot find base class '%s'", GetContext().Data(), baseName);
      return false;
    }
    ParamClass *newBase = found->GetClassInterface();
    if (newBase != _base) {
      const char *oldName = _base ? _base->GetName().Data() : "";
      if (!quiet)
        LogReportLine("Updating base class %s->%s, by %s", oldName, newBase->GetName().Data(),
                      source.GetContext().Data());
      if (_access >= PAAddOnly) {
        AccessReport(Printf255("** Update base %s->%s **, by %s", oldName, newBase->GetName().Data(),
                               source.GetContext().Data())
                         .c_str());
        // A refused base does not stop the merge. The entries still follow, and only the result
        // turns false.
        baseInOrder = false;
      } else {
        SetBase(newBase);
      }
    }
  } else if (_base) {
    // A source without a base takes the base away: merging "class X {}" into "class X : Y {}"
    // leaves X with none.
    const char *oldName = _base->GetName().Data();
    if (!quiet) LogReportLine("Updating base class %s->%s, by %s", oldName, "", source.GetContext().Data());
    if (_access >= PAAddOnly) {
      AccessReport(
          Printf255("** Update base %s-><null> **, by %s", oldName, source.GetContext().Data()).c_str());
      baseInOrder = false;
    } else {
      SetBase(nullptr);
    }
  }

  // 3. The entries.
  int processed = 0;
  for (int s = 0; s < source._entries.Size(); ++s) {
    ParamEntry *e = source._entries[s];
    const char *name = e->GetName().Data();
    // Looked up anew for each source entry, since earlier passes may have added or removed
    // entries.
    int index = FindIndex(name);
    ParamEntry *f = index >= 0 ? _entries[index] : nullptr;

    if (e->IsDelete()) {
      if (!f) continue;
      // A refused delete ends the merge, but entries merged before it stay.
      if (access >= PAAddOnly) {
        AccessReport((std::string("**Update** entry") + f->GetName().Data()).c_str());
        Compact();
        return false;
      }
      ParamClass *fc = f->GetClassInterface();
      // Locks beyond those of the subclasses mean outside use. With 2 subclasses, 3 locks keep the
      // class and 2 let it go.
      if (fc && fc->GetLockCount() - CountSubclasses(*fc) > 0) {
        LogReportLine("Cannot delete class %s, it is referenced somewhere (used as a base class probably).",
                      f->GetName().Data());
      } else {
        RemoveEntryAt(index);
      }
      DisableStreaming(false);
      // The caller receives this as childChanged and then does not replace its class's recorded
      // source.
      changed = true;
      continue;
    }

    if (e->IsClass()) {
      const ParamClass *ec = e->GetClassInterface();
      if (!e->IsDefined()) {
        // A declaration whose name can already be found adds nothing and is not counted as
        // handled.
        if (Find(name, false, true)) continue;
        LogDebugLine("Note: '%s' is declared, but definition was not found. Creating empty class (source: %s)",
                     name, RootName(source));
        auto *cls = new ParamClass(e->GetName());
        cls->CopySource(*e);
        cls->SetParent(this);
        AddEntry(cls, true);
        ++processed;
        continue;
      }
      ParamClass *cls = nullptr;
      bool isNew = false;
      // Stays -1 unless both sides already hold entries. Only then does the choice of source wait
      // for the result of the merge.
      int earlierCount = -1;
      if (!f) {
        cls = new ParamClass(e->GetName());
        cls->CopySource(*e);
        AddEntry(cls, true);
        isNew = true;
      } else if (!f->IsClass()) {
        LogErrorLine("Cannot update non class from class %s", e->GetContext().Data());
        Compact();
        return false;
      } else {
        cls = f->GetClassInterface();
        if (!f->IsDefined()) {
          LogReportLine("Cannot update undefined class %s", f->GetName().Data());
          // A declaration that is still locked is kept and filled in place, because deleting it
          // would leave its users with a dangling pointer.
          if (cls->GetLockCount() == 0 && !f->IsDelete()) {
            // A declaration cannot hold entries: a defined class takes its
            // place, so that the merged entries are kept and written.
            auto *defined = new ParamClass(f->GetName());
            defined->SetParent(this);
            _entries[index] = defined;
            delete f;
            cls = defined;
          }
          cls->CopySource(*e);
        } else if (cls->GetEntryCount() == 0) {
          cls->CopySource(*e);
        } else if (OwnEntryCount(*e) > 0) {
          earlierCount = cls->GetEntryCount();
        }
      }
      // Must come before the recursive call, which looks for the base through _parent.
      cls->SetParent(this);
      bool childChanged = false;
      // A class just created passes isNew as quiet, so setting its first base is not logged.
      bool done = cls->UpdateInternal(*ec, childChanged, checkAccess, isNew);
      if (childChanged) changed = true;
      if (done) {
        ++processed;
        // The new source is recorded only if it covered the whole class. For {a, b} merged with
        // {a, b} it is taken over; with {a} the earlier one stays.
        if (earlierCount >= 0 && !childChanged) cls->CopySource(*e);
      }
      continue;
    }

    if (e->IsArray()) {
      const auto *ea = dynamic_cast<const ParamArray *>(e);
      ParamArray *array = nullptr;
      if (!f) {
        array = new ParamArray(e->GetName());
        AddEntry(array, true);
      } else if (!f->IsArray()) {
        LogReportLine("%s: Cannot update non array from array", source.GetContext(f->GetName().Data()).Data());
        Compact();
        return false;
      } else if (access >= PAAddOnly) {
        AccessReport((std::string("**Update** entry") + f->GetName().Data()).c_str());
        Compact();
        return false;
      } else {
        array = static_cast<ParamArray *>(f);
      }
      if (ea) array->ShareItems(*ea, FileOfTree(*this));
      ++processed;
      continue;
    }

    // A value.
    if (access >= PAAddOnly) {
      AccessReport(f ? (std::string("**Update** entry") + f->GetName().Data()).c_str() : "**Update**");
      // A refused value is passed over and the merge goes on, while a refused array ends it.
      continue;
    }
    // The old value goes first, so the name never has two entries.
    if (f) RemoveEntryAt(index);
    ParamEntry *copy = e->Clone();
    if (copy) {
      copy->SetFile(FileOfTree(*this));
      AddEntry(copy, true);
    }
    ++processed;
  }

  // 4.
  Compact();
  return processed == _entries.Size() && baseInOrder;
}

// Looks among the parent's entries, then in the parent's base, then in the scope around the
// parent. An empty name or a failed search clears the base.
void ParamClass::SetBaseByName(const char *name) {
  if (!name || !*name) {
    SetBase(nullptr);
    return;
  }
  ParamClass *parent = _parent;
  ParamEntryPtr found;
  if (parent) {
    int index = parent->FindIndex(name);
    // Whether the entry found comes before this class, or this class is no
    // entry of the parent. Searched from the entry found on, since a base
    // is mostly a sibling shortly before; only then the part up to it.
    bool before = false;
    if (index >= 0) {
      const int count = parent->_entries.Size();
      // With entries [A, B, C], C naming A starts at index 1 and meets itself at 2, so A comes
      // before it. C naming C meets itself only in the second scan, at j = index, so the search
      // moves outward.
      int i = index + 1;
      while (i < count && parent->_entries[i] != this) ++i;
      before = i < count;
      if (!before) {
        int j = 0;
        while (j <= index && parent->_entries[j] != this) ++j;
        before = j > index;
      }
    }
    if (before) {
      parent->LoadClassAt(index);
      // The slot is read only after loading, which may have put another object there.
      ParamEntry *entry = parent->_entries[index];
      SetBase(entry->GetClassInterface());
      return;
    }
    if (parent->_base) found = parent->_base->Find(name, true, true);
    if (!found && parent->_parent) found = parent->_parent->Find(name, true, true);
  }
  if (!found) {
    LogReportLine("Cannot find base %s for %s", name, GetContext().Data());
    SetBase(nullptr);
    return;
  }
  SetBase(found->GetClassInterface());
}
