#pragma once
// The archive of object state. Every object that is saved (mission files,
// save games, script state) transfers itself member by member through one
// routine, SerializeClass::Serialize, that serves both directions: it names
// each member, gives the minimum archive version in which the member exists
// and, where it has one, its default.
//
// Layout in the database (a configuration file in text or binary form):
// - the root holds the integer "version" first, when the version is above 0;
// - bools and 8-bit integers are integers, floats floats, strings strings;
// - an enumeration is the string of its value's name ("ERROR" without one);
// - an object is a subclass named after the member;
// - an array of plain values is an array entry; an empty one writes nothing;
// - an array of objects is a subclass holding "items" and one subclass
//   "Item%d" per element; a subclass without "items" is read by position.
//
// Loading runs in passes: pass 1 reads every value; a second pass over the
// same code (to resolve references once all objects exist) reads no plain
// values. A missing member gives LSNoEntry and ArchiveErrorContext() names it.

#include <concepts>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "El/Enum/enumNames.hpp"
#include "El/ParamArchive/classDb.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/gameTime.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/softLinks.hpp"

class ParamArchive;
class Activity;

// Everything that can be archived.
class SerializeClass {
public:
  // True when the object holds its defaults and need not be written.
  virtual bool IsDefaultValue(ParamArchive &ar) const { return false; }
  [[nodiscard]] virtual LSError Serialize(ParamArchive &ar) = 0;
  // Sets the defaults when the object's subclass is missing on load.
  virtual void LoadDefaultValues(ParamArchive &ar) {}

protected:
  virtual ~SerializeClass() = default;
};

// The full context name of the member whose transfer failed last.
RString &ArchiveErrorContext();
// Logs "Error in statement: %s" as a report line.
void ReportFailedStatement(const char *statement);

// The game clock (ms) that saved times are relative to. The world installs
// it when its global record is made; until then the clock reads 0, which is
// what the record starts with.
using ArchiveClockFunction = int32_t (*)();
void SetArchiveClock(ArchiveClockFunction clock);
int32_t ArchiveClockNow();
// The time a saved relative time stands for: now + seconds x 1000,
// truncated to whole ms and clamped; not a number gives the earliest time.
Time ArchiveTimeFromSeconds(int32_t now, float seconds);

// Runs a transfer; a failure logs the statement's text and returns its code
// from the enclosing function.
#define PAR_CHECK(statement)                                                                                 \
  do {                                                                                                       \
    LSError parCheckResult = (statement);                                                                    \
    if (parCheckResult != LSOK) {                                                                            \
      ReportFailedStatement(#statement);                                                                     \
      return parCheckResult;                                                                                 \
    }                                                                                                        \
  } while (0)

// The same with the statement's text given: where the text a failure
// reports is fixed and differs from the code that runs.
#define PAR_CHECK_AS(statement, text)                                                                        \
  do {                                                                                                       \
    LSError parCheckResult = (statement);                                                                    \
    if (parCheckResult != LSOK) {                                                                            \
      ReportFailedStatement(text);                                                                           \
      return parCheckResult;                                                                                 \
    }                                                                                                        \
  } while (0)

class ParamArchive {
public:
  ParamArchive() = default;
  ParamArchive(const ParamArchive &) = delete;
  ParamArchive &operator=(const ParamArchive &) = delete;
  virtual ~ParamArchive();

  int32_t GetArVersion() const { return _version; }
  bool IsSaving() const { return _saving; }
  bool IsLoading() const { return !_saving; }
  int32_t GetPass() const { return _pass; }
  void SetPass(int32_t pass) { _pass = pass; }
  void *GetParams() const { return _params; }
  // The parameters the members' transfers read (the evaluator for script
  // values); the caller puts the old ones back.
  void SetParams(void *params) { _params = params; }
  ClassEntry *GetEntry() const { return _entry; }

  // ---- plain values ----
  [[nodiscard]] LSError Serialize(const char *name, bool &value, int32_t minVersion);
  [[nodiscard]] LSError Serialize(const char *name, int8_t &value, int32_t minVersion);
  [[nodiscard]] LSError Serialize(const char *name, uint8_t &value, int32_t minVersion);
  [[nodiscard]] LSError Serialize(const char *name, int32_t &value, int32_t minVersion);
  [[nodiscard]] LSError Serialize(const char *name, float &value, int32_t minVersion);
  [[nodiscard]] LSError Serialize(const char *name, RString &value, int32_t minVersion);
  [[nodiscard]] LSError Serialize(const char *name, bool &value, int32_t minVersion, bool def);
  [[nodiscard]] LSError Serialize(const char *name, int8_t &value, int32_t minVersion, int8_t def);
  [[nodiscard]] LSError Serialize(const char *name, uint8_t &value, int32_t minVersion, uint8_t def);
  [[nodiscard]] LSError Serialize(const char *name, int32_t &value, int32_t minVersion, int32_t def);
  [[nodiscard]] LSError Serialize(const char *name, float &value, int32_t minVersion, float def);
  [[nodiscard]] LSError Serialize(const char *name, RString &value, int32_t minVersion, const RString &def);
  // A string with a default: not written when equal to it (letter case
  // counts); a missing entry (or an archive older than minVersion) loads
  // the default.
  [[nodiscard]] LSError SerializeStringDef(const char *name, RString &value, int32_t minVersion, const RString &def) {
    return Serialize(name, value, minVersion, def);
  }
  // A float with an integer or a real default, under the same rules.
  template <class D>
    requires std::is_same_v<D, int> || std::is_same_v<D, double>
  [[nodiscard]] LSError SerializeFloatDef(const char *name, float &value, int32_t minVersion, D def) {
    return Serialize(name, value, minVersion, static_cast<float>(def));
  }
  // The static id of a map object, default -1 (no object).
  [[nodiscard]] LSError SerializeVisitorId(const char *name, int32_t &value, int32_t minVersion) {
    return Serialize(name, value, minVersion, int32_t(-1));
  }
  // An object identity (a type with Serialize(ar, name, minVersion, def)),
  // default the empty identity.
  template <class Id>
    requires requires(Id &id, ParamArchive &ar) {
      { id.Serialize(ar, "", 0, Id()) } -> std::same_as<LSError>;
    }
  [[nodiscard]] LSError SerializeObjectIdDef(const char *name, Id &value, int32_t minVersion) {
    return value.Serialize(*this, name, minVersion, Id());
  }

  // ---- times of the game clock ----
  // An absolute time saved as float seconds relative to the clock now (the
  // difference formed in 64 bits); loading (pass 1) gives now plus the
  // seconds, truncated to whole ms and clamped to the range of a time (a
  // value that is not a number loads as the earliest time). A missing entry
  // fails and leaves the time.
  [[nodiscard]] LSError SerializeTime(const char *name, Time &value, int32_t minVersion);
  // A short time (a moment of the clock in whole seconds, -32767..32767)
  // saved as a time: float seconds relative to now; loading gives the whole
  // seconds of the loaded time, clamped.
  [[nodiscard]] LSError SerializeShortTime(const char *name, int16_t &value, int32_t minVersion);
  // With a default (an absolute time): not written when equal to it; a
  // missing entry (or an archive older than minVersion) loads it.
  [[nodiscard]] LSError SerializeTime(const char *name, Time &value, int32_t minVersion, Time def);

  // ---- enumerations ----
  // The name table ends at the first row whose name is empty. An unknown
  // name loads as EnumValueNotFound with success: code that indexes by the
  // value checks its range.
  [[nodiscard]] LSError SerializeEnum(const char *name, int32_t &value, int32_t minVersion,
                                      const EnumNameEntry *names);
  template <class E>
    requires std::is_enum_v<E>
  [[nodiscard]] LSError SerializeEnum(const char *name, E &value, int32_t minVersion, const EnumNameEntry *names) {
    int32_t v = static_cast<int32_t>(value);
    LSError result = SerializeEnum(name, v, minVersion, names);
    value = static_cast<E>(v);
    return result;
  }
  // With a default: not written when equal to it; a missing member loads it.
  [[nodiscard]] LSError SerializeEnum(const char *name, int32_t &value, int32_t minVersion,
                                      const EnumNameEntry *names, int32_t def);
  template <class E>
    requires std::is_enum_v<E>
  [[nodiscard]] LSError SerializeEnum(const char *name, E &value, int32_t minVersion, const EnumNameEntry *names,
                                      E def) {
    int32_t v = static_cast<int32_t>(value);
    LSError result = SerializeEnum(name, v, minVersion, names, static_cast<int32_t>(def));
    value = static_cast<E>(v);
    return result;
  }

  // Enumerations whose module declares their name table as an overload
  // EnumNamesOf(E) beside them: without a default (a missing entry fails)
  // and with one.
  template <class E>
    requires std::is_enum_v<E> && requires(E e) {
      { EnumNamesOf(e) } -> std::convertible_to<const EnumNameEntry *>;
    }
  [[nodiscard]] LSError SerializeEnumOf(const char *name, E &value, int32_t minVersion) {
    return SerializeEnum(name, value, minVersion, EnumNamesOf(E{}));
  }
  template <class E>
    requires std::is_enum_v<E> && requires(E e) {
      { EnumNamesOf(e) } -> std::convertible_to<const EnumNameEntry *>;
    }
  [[nodiscard]] LSError SerializeEnumDef(const char *name, E &value, int32_t minVersion, E def) {
    return SerializeEnum(name, value, minVersion, EnumNamesOf(E{}), def);
  }

  // ---- objects ----
  [[nodiscard]] LSError SerializeObject(const char *name, SerializeClass &object, int32_t minVersion,
                                        bool guaranteedUnique = false);
  // The same with the member's name held as a string (a null one names the
  // empty member), as the saved members of network messages keep theirs.
  [[nodiscard]] LSError SerializeNamedObject(const RString &name, SerializeClass &object, int32_t minVersion) {
    return SerializeObject(name.Data(), object, minVersion);
  }
  // Not written while the object holds its defaults; a missing subclass
  // loads them (LoadDefaultValues).
  [[nodiscard]] LSError SerializeDef(const char *name, SerializeClass &object, int32_t minVersion);

  // A reference to an activity, saved as its type name (activityTypes.hpp).
  // Saving a null link writes nothing; loading acts in pass 2 only, and a
  // missing subclass loads a null link.
  [[nodiscard]] LSError SerializeActivityRef(const char *name, LLink<Activity> &link, int32_t minVersion);

  // ---- arrays ----
  [[nodiscard]] LSError SerializeArray(const char *name, AutoArray<int32_t> &value, int32_t minVersion);
  [[nodiscard]] LSError SerializeArray(const char *name, AutoArray<float> &value, int32_t minVersion);
  [[nodiscard]] LSError SerializeArray(const char *name, AutoArray<RString> &value, int32_t minVersion);
  // Strings: one array entry (none for an empty array); loading without
  // the entry empties the array. Only a failing save returns an error.
  [[nodiscard]] LSError SerializeStringArray(const char *name, AutoArray<RString> &value, int32_t minVersion) {
    return SerializeArray(name, value, minVersion);
  }
  template <class T, class Allocator>
    requires std::is_base_of_v<SerializeClass, T>
  [[nodiscard]] LSError SerializeArray(const char *name, AutoArray<T, Allocator> &value, int32_t minVersion);

  // References to objects that exist apart from the archive (T::LoadRef
  // finds the object a subclass names). One reference is a subclass filled
  // by the object: saving a null one writes nothing; loading finds the
  // object again in every pass (null when the subclass is missing or names
  // nothing) and lets it load its state. A class with T::CreateObject
  // instead is made by the archive: in the first pass from its subclass
  // (null when missing or when it cannot be made); later passes transfer
  // the object made then.
  template <class T>
  [[nodiscard]] LSError Serialize(const char *name, Ref<T> &value, int32_t minVersion);
  // An array of them: "items" and one "Item%d" per entry. Saving an empty
  // array writes nothing; loading without the subclass empties it in pass
  // 1. Pass 1 sizes the array from "items", which must not exceed the
  // subclass's entries (a count below 0 or above them fails with the
  // no-entry error on the first missing "Item%d" and empties the array);
  // later passes visit the entries present.
  template <class T, class Allocator>
  [[nodiscard]] LSError Serialize(const char *name, RefArray<T, Allocator> &value, int32_t minVersion);
  // An array of records held by value that transfer themselves with a
  // member Serialize (ParamArchive &): "items" and one "Item%d" per
  // element; saving an empty array writes nothing. Pass 1 reallocates the
  // array once to exactly the count of "items", every element made anew
  // from its defaults (a count below 0 or above the subclass's entries fails
  // with the no-entry error on the first missing "Item%d", without sizing
  // the array), or, without "items", takes the subclass's entries, read by
  // position. Later passes walk the elements by name (or by position
  // without "items"). A missing subclass empties the array in pass 1.
  template <class T, class Allocator>
    requires requires(T &item, ParamArchive &ar) {
      { item.Serialize(ar) } -> std::same_as<LSError>;
    }
  [[nodiscard]] LSError SerializeArrayOfClasses(const char *name, AutoArray<T, Allocator> &value, int32_t minVersion);
  // One such record in the subclass of the name (made unique when saving);
  // a missing subclass gives the no-entry error named
  // "<this class>.<name>".
  template <class T>
    requires requires(T &item, ParamArchive &ar) {
      { item.Serialize(ar) } -> std::same_as<LSError>;
    }
  [[nodiscard]] LSError SerializeItem(const char *name, T &value, int32_t minVersion);
  // One such record on a subclass entry of this class (owned from now on;
  // released unread below minVersion).
  template <class T>
    requires requires(T &item, ParamArchive &ar) {
      { item.Serialize(ar) } -> std::same_as<LSError>;
    }
  [[nodiscard]] LSError SerializeItem(ClassEntry *entry, T &value, int32_t minVersion);

  // Soft links to world objects, which are only named, never loaded here:
  // a subclass of the member holding what the target's SaveRef writes (its
  // identity). Saving wants a locked link (an unlocked one is reported) and
  // writes nothing without a live target. Loading acts in pass 2, once
  // every object exists, and reads the subclass as in pass 1: T::LoadRefLink
  // makes the link from it (an identity of a static map object gives a link
  // that resolves through the landscape), and the link holds the object
  // when it is a T. A missing subclass gives a null link.
  template <class T, SoftLinkLocking L>
  [[nodiscard]] LSError SerializeRef(const char *name, SoftLink<T, L> &link, int32_t minVersion);
  template <class T> [[nodiscard]] LSError SerializeRef(const char *name, Ref<T> &value, int32_t minVersion) {
    return SerializeLinkRef<T>(name, value, value.GetRef(), minVersion);
  }
  // The same for objects that are never unloaded, held by a permanent link,
  // and for weakly linked objects.
  template <class T> [[nodiscard]] LSError SerializeRef(const char *name, PermanentLink<T> &link, int32_t minVersion) {
    return SerializeLinkRef<T>(name, link, link.GetLink(), minVersion);
  }
  template <class T, class Traits>
  [[nodiscard]] LSError SerializeRef(const char *name, LLink<T, Traits> &link, int32_t minVersion) {
    return SerializeLinkRef<T>(name, link, link.GetLink(), minVersion);
  }
  // An array of them: "items" and one "Item%d" per entry (empty for a null
  // link). An empty array writes nothing; loading without the subclass
  // empties it. The count must not exceed the subclass's entries.
  template <class T, SoftLinkLocking L, class Allocator>
  [[nodiscard]] LSError SerializeRefs(const char *name, AutoArray<SoftLink<T, L>, Allocator> &links,
                                      int32_t minVersion) {
    return SerializeLinkRefs<T>(name, links, minVersion);
  }
  template <class T, class Traits, class Allocator>
  [[nodiscard]] LSError SerializeRefs(const char *name, AutoArray<LLink<T, Traits>, Allocator> &links,
                                      int32_t minVersion) {
    return SerializeLinkRefs<T>(name, links, minVersion);
  }
  // The same for counted references to world objects that are only named
  // (placed objects a holder keeps alive).
  template <class T, class Allocator>
  [[nodiscard]] LSError SerializeRefs(const char *name, RefArray<T, Allocator> &refs, int32_t minVersion) {
    return SerializeLinkRefs<T>(name, refs, minVersion);
  }

  // A hash table of named items (each a SerializeClass with GetKey) as a
  // subclass with "items", "slots" (bucket count, default 0) and one "Item%d"
  // per item in bucket order. Pass 2 checks the count and transfers the
  // existing items again.
  template <class Map>
  [[nodiscard]] LSError SerializeVariables(const char *name, Map &table, int32_t minVersion);

  // ---- structure ----
  // Makes sub on the member's subclass (added when saving, found when
  // loading); false when there is none.
  bool OpenSubclass(const char *name, ParamArchive &sub, bool guaranteedUnique = false);
  void CloseSubclass(ParamArchive &sub);
  // sub works on entry (owned by sub) with this archive's settings.
  void SetupSubArchive(ClassEntry *entry, ParamArchive &sub) const;
  // The array member: added when saving, found when loading. Owned by the caller.
  ClassEntry *OpenArray(const char *name);
  void CompactIfSaving(ClassEntry *entry) const {
    if (_saving && entry) entry->Compact();
  }
  bool HasMember(const char *name) const;
  int GetEntryCount() const;

  // ---- errors ----
  // ArchiveErrorContext() becomes the member's full context name.
  void OnError(LSError code, const char *name) const;
  void CancelError() const;
  LSError NoEntryError() const { return GClassDbFunctions->GetNoEntryError(); }

protected:
  // A loaded array count that its subclass arCls cannot hold: the no-entry
  // error on the first "Item%d" that arCls lacks, with the statement
  // reported.
  LSError FailOnFirstMissingItem(ParamArchive &arCls, const char *statement) const {
    char buffer[32];
    for (int i = 0;; ++i) {
      std::snprintf(buffer, sizeof buffer, "Item%d", i);
      if (!arCls.HasMember(buffer)) break;
    }
    arCls.OnError(NoEntryError(), buffer);
    ReportFailedStatement(statement);
    return NoEntryError();
  }

  // The reference transfers above over any link to a T: saving writes the
  // target's reference, loading (pass 2) assigns the object it names.
  template <class T, class Link> LSError SerializeLinkRef(const char *name, Link &link, T *target, int32_t minVersion);
  template <class T, class Links> LSError SerializeLinkRefs(const char *name, Links &links, int32_t minVersion);
  // Loads of plain values act in pass 1 only; LSOK when skipped.
  template <class T, class Read> LSError LoadValue(const char *name, T &value, Read read);
  template <class T, class Transfer>
  LSError WithDefault(const char *name, T &value, int32_t minVersion, const T &def, Transfer transfer);
  LSError SerializeObjectAt(SerializeClass &object, ClassEntry *entry);

  ClassEntry *_entry = nullptr;
  int32_t _version = -1;
  int32_t _pass = 0;
  void *_params = nullptr;
  bool _saving = false;
  // Set while a transfer with a default loads: a missing member then takes
  // the default, so its error context (a walk up the classes) is not built.
  bool _missingTakesDefault = false;
};

// Saves an archive: the database comes from the hook.
class ParamArchiveSave : public ParamArchive {
public:
  explicit ParamArchiveSave(int32_t version, void *params = nullptr);
  ~ParamArchiveSave() override;

  [[nodiscard]] bool Save(const char *name, bool binary = false, bool extra = false);
  [[nodiscard]] bool SaveStream(QOStream &out, bool binary = false);
  // Reads an existing file into the database first, so the save extends it.
  [[nodiscard]] bool LoadBase(const char *name, bool binary = false, bool extra = false,
                              IParamClassSource *owner = nullptr, GameVarSpace *parserParam = nullptr);
  [[nodiscard]] bool LoadBaseStream(QIStream &in, bool binary = false, IParamClassSource *owner = nullptr,
                                    GameVarSpace *parserParam = nullptr);

private:
  void WriteVersion();
  Ref<ClassDb> _db;
  bool _saved = false;
};

// Loads an archive: pass 1, not saving.
class ParamArchiveLoad : public ParamArchive {
public:
  explicit ParamArchiveLoad(void *params = nullptr);
  ParamArchiveLoad(const char *name, void *params = nullptr, bool binary = false,
                   IParamClassSource *owner = nullptr, GameVarSpace *parserParam = nullptr);
  ParamArchiveLoad(QIStream &in, void *params = nullptr, bool binary = false, IParamClassSource *owner = nullptr,
                   GameVarSpace *parserParam = nullptr);
  // Shares the database of another loading archive.
  explicit ParamArchiveLoad(const ParamArchiveLoad &other, void *params = nullptr);
  ~ParamArchiveLoad() override;

  // True when loaded; the version is the root's "version" (0 when missing).
  // A second load starts over in a new database.
  [[nodiscard]] bool Load(const char *name, bool binary = false, bool extra = false,
                          IParamClassSource *owner = nullptr, GameVarSpace *parserParam = nullptr);
  [[nodiscard]] bool LoadStream(QIStream &in, bool binary = false, IParamClassSource *owner = nullptr,
                                GameVarSpace *parserParam = nullptr);
  bool IsLoaded() const { return _loaded; }
  void Unload();

private:
  void Start();
  bool Finish(bool ok);
  Ref<ClassDb> _db;
  bool _loaded = false;
};

// Loads from an entry handed to it (pass 1).
class ParamArchiveLoadEntry : public ParamArchive {
public:
  // Takes ownership of entry.
  explicit ParamArchiveLoadEntry(ClassEntry *entry, void *params = nullptr);
  // Over a configuration entry.
  explicit ParamArchiveLoadEntry(const ParamEntryPtr &entry, void *params = nullptr);
  bool IsLoaded() const { return _loaded; }

private:
  bool _loaded = false;
};

// ---- arrays of objects ------------------------------------------------------------

namespace paramarchive {
// "Item%d"
inline void ItemName(char (&buffer)[32], int index) { std::snprintf(buffer, sizeof buffer, "Item%d", index); }
} // namespace paramarchive

template <class T, class Allocator>
  requires std::is_base_of_v<SerializeClass, T>
LSError ParamArchive::SerializeArray(const char *name, AutoArray<T, Allocator> &value, int32_t minVersion) {
  if (_version < minVersion) return LSOK;
  char itemName[32];
  if (_saving) {
    if (value.Size() == 0) return LSOK;
    ParamArchive sub;
    if (!OpenSubclass(name, sub)) {
      OnError(NoEntryError(), name);
      return NoEntryError();
    }
    int32_t count = value.Size();
    PAR_CHECK(sub.Serialize("items", count, 0));
    for (int i = 0; i < value.Size(); ++i) {
      paramarchive::ItemName(itemName, i);
      PAR_CHECK(sub.SerializeObject(itemName, value[i], 0, true));
    }
    CloseSubclass(sub);
    return LSOK;
  }
  ParamArchive sub;
  if (!OpenSubclass(name, sub)) {
    if (_pass != 1 && value.Size() > 0) {
      OnError(NoEntryError(), name);
      return NoEntryError();
    }
    value.Clear();
    return LSOK;
  }
  const bool byName = sub.HasMember("items");
  if (_pass == 1) {
    int32_t count = 0;
    if (byName) {
      PAR_CHECK(sub.Serialize("items", count, 0));
      // Elements are subclasses of this class: a count above its entries
      // names subclasses that cannot all exist. It fails at the first
      // missing one without allocating for the count.
      const int entries = sub.GetEntryCount();
      if (count < 0) count = 0;
      if (count > entries) {
        for (int i = 0; i <= entries; ++i) {
          paramarchive::ItemName(itemName, i);
          if (!sub.HasMember(itemName)) {
            sub.OnError(NoEntryError(), itemName);
            ReportFailedStatement("ar.SerializeObject(buf,item,minVersion)");
            return NoEntryError();
          }
        }
      }
    } else {
      CancelError();
      count = sub.GetEntryCount();
    }
    value.Resize(0);
    value.Resize(count);
  }
  for (int i = 0; i < value.Size(); ++i) {
    LSError result;
    if (byName) {
      paramarchive::ItemName(itemName, i);
      result = sub.SerializeObject(itemName, value[i], 0);
    } else {
      result = sub.SerializeObjectAt(value[i], sub._entry->GetEntry(i));
    }
    if (result != LSOK) {
      ReportFailedStatement("ar.SerializeObject(buf,item,minVersion)");
      return result;
    }
  }
  return LSOK;
}

// ---- references to objects ------------------------------------------------------

template <class T>
LSError ParamArchive::Serialize(const char *name, Ref<T> &value, int32_t minVersion) {
  if (_version < minVersion) return LSOK;
  ParamArchive arRef;
  if (_saving) {
    if (!value) return LSOK;
    if (!OpenSubclass(name, arRef, true)) {
      OnError(NoEntryError(), name);
      return NoEntryError();
    }
  } else if (!OpenSubclass(name, arRef)) {
    if constexpr (requires { T::CreateObject(arRef); }) {
      if (_pass != 1) return LSOK;
    }
    value = nullptr;
    return LSOK;
  } else if constexpr (requires { T::CreateObject(arRef); }) {
    // Objects the archive makes: made in the first pass, the later passes
    // transfer the one made then.
    if (_pass == 1) value = T::CreateObject(arRef);
    if (!value) return LSOK;
  } else {
    value = T::LoadRef(arRef);
    if (!value) return LSOK;
  }
  LSError result = value->Serialize(arRef);
  CloseSubclass(arRef);
  if (result != LSOK) ReportFailedStatement("value->Serialize(arRef)");
  return result;
}

template <class T, class Allocator>
LSError ParamArchive::Serialize(const char *name, RefArray<T, Allocator> &value, int32_t minVersion) {
  if (_version < minVersion) return LSOK;
  if (_saving && value.Size() == 0) return LSOK;
  ParamArchive arCls;
  if (!OpenSubclass(name, arCls)) {
    if (_saving) {
      OnError(NoEntryError(), name);
      return NoEntryError();
    }
    if (_pass == 1) value.Clear();
    return LSOK;
  }
  int32_t n = value.Size();
  if (_saving || _pass == 1) {
    PAR_CHECK(arCls.Serialize("items", n, minVersion));
    if (!_saving) {
      // A count from outside data beyond the subclass's entries cannot be
      // right: it fails on the first missing element and leaves the array
      // empty, never sized to it.
      if (n < 0 || n > arCls.GetEntryCount()) {
        value.Clear();
        return FailOnFirstMissingItem(arCls, "arCls.Serialize(\"items\", n, minVersion)");
      }
      value.Clear();
      value.Resize(n);
    }
  }
  char buffer[32];
  for (int i = 0; i < value.Size(); ++i) {
    if (!_saving && _pass != 1 && !value[i]) continue;
    paramarchive::ItemName(buffer, i);
    PAR_CHECK(arCls.Serialize(buffer, value[i], minVersion));
  }
  CloseSubclass(arCls);
  return LSOK;
}

template <class T>
  requires requires(T &item, ParamArchive &ar) {
    { item.Serialize(ar) } -> std::same_as<LSError>;
  }
LSError ParamArchive::SerializeItem(const char *name, T &value, int32_t minVersion) {
  if (_version < minVersion) return LSOK;
  ParamArchive arItem;
  if (!OpenSubclass(name, arItem, _saving)) {
    OnError(NoEntryError(), name);
    return NoEntryError();
  }
  const LSError result = value.Serialize(arItem);
  CloseSubclass(arItem);
  if (result != LSOK) ReportFailedStatement("valueI.Serialize(arItem)");
  return result;
}

template <class T>
  requires requires(T &item, ParamArchive &ar) {
    { item.Serialize(ar) } -> std::same_as<LSError>;
  }
LSError ParamArchive::SerializeItem(ClassEntry *entry, T &value, int32_t minVersion) {
  if (_version < minVersion) {
    delete entry;
    return LSOK;
  }
  if (!entry) return NoEntryError();
  ParamArchive arItem;
  SetupSubArchive(entry, arItem);
  const LSError result = value.Serialize(arItem);
  CloseSubclass(arItem);
  if (result != LSOK) ReportFailedStatement("valueI.Serialize(arItem)");
  return result;
}

template <class T, class Allocator>
  requires requires(T &item, ParamArchive &ar) {
    { item.Serialize(ar) } -> std::same_as<LSError>;
  }
LSError ParamArchive::SerializeArrayOfClasses(const char *name, AutoArray<T, Allocator> &value, int32_t minVersion) {
  if (_version < minVersion) return LSOK;
  if (_saving && value.Size() == 0) return LSOK;
  ParamArchive arCls;
  if (!OpenSubclass(name, arCls)) {
    if (_saving || (_pass != 1 && value.Size() > 0)) {
      OnError(NoEntryError(), name);
      return NoEntryError();
    }
    if (_pass == 1) value.Clear();
    return LSOK;
  }
  const bool byName = _saving || arCls.HasMember("items");
  char buffer[32];
  int32_t n = value.Size();
  if (_saving || _pass == 1) {
    if (byName) {
      PAR_CHECK_AS(arCls.Serialize("items", n, minVersion), "arCls.Serialize(\"items\", n, minVersion)");
    } else {
      CancelError();
      n = arCls.GetEntryCount();
    }
    if (!_saving) {
      // Every element is a subclass of arCls: a count below 0 or above its
      // entries names subclasses that cannot all exist. It fails on the
      // first missing one before the array is sized.
      if (n < 0 || n > arCls.GetEntryCount())
        return FailOnFirstMissingItem(arCls, "arCls.SerializeItem(buffer,value[i],minVersion)");
      value.Clear();
      value.Realloc(n);
      value.Resize(n);
    }
  }
  for (int i = 0; i < value.Size(); ++i) {
    if (byName) {
      paramarchive::ItemName(buffer, i);
      PAR_CHECK_AS(arCls.SerializeItem(buffer, value[i], minVersion),
                   "arCls.SerializeItem(buffer,value[i],minVersion)");
    } else {
      PAR_CHECK_AS(arCls.SerializeItem(arCls._entry->GetEntry(i), value[i], minVersion),
                   "arCls.SerializeItem(entry,value[i],minVersion)");
    }
  }
  CloseSubclass(arCls);
  return LSOK;
}

// ---- references to world objects by identity -----------------------------------------------

namespace paramarchive {
// The object a reference subclass names, as a T; null when it names none.
template <class T> T *LoadNamedRef(ParamArchive &arRef) {
  auto *object = T::LoadRef(arRef);
  if constexpr (std::is_same_v<std::remove_cvref_t<decltype(*object)>, T>) {
    return object;
  } else {
    return dynamic_cast<T *>(object);
  }
}
// The object a link or a counted reference points to.
template <class Link> auto *LinkTarget(const Link &link) { return link.GetLink(); }
template <class T> T *LinkTarget(const Ref<T> &ref) { return ref.GetRef(); }
} // namespace paramarchive

template <class T, SoftLinkLocking L>
LSError ParamArchive::SerializeRef(const char *name, SoftLink<T, L> &link, int32_t minVersion) {
  if (_version < minVersion) return LSOK;
  ParamArchive arRef;
  if (_saving) {
    T *target = link.GetLockedLink();
    if (!target) return LSOK;
    if (!OpenSubclass(name, arRef, true)) {
      OnError(NoEntryError(), name);
      return NoEntryError();
    }
    PAR_CHECK_AS(target->SaveRef(arRef), "SaveRefT(value,arRef)");
    CloseSubclass(arRef);
    return LSOK;
  }
  if (_pass != 2) return LSOK;
  if (!OpenSubclass(name, arRef)) {
    link = SoftLink<T, L>();
    return LSOK;
  }
  // The identity is a plain value: read as in the first pass.
  arRef.SetPass(1);
  LSError result = LSOK;
  auto loaded = T::LoadRefLink(arRef, result);
  CloseSubclass(arRef);
  if (result != LSOK) {
    ReportFailedStatement("LoadRefT(value, arRef)");
    return result;
  }
  if constexpr (std::is_same_v<decltype(loaded), SoftLink<T, L>>) {
    link = loaded;
  } else {
    link = SoftLink<T, L>(dynamic_cast<T *>(loaded.GetLink()));
  }
  return LSOK;
}

template <class T, class Link>
LSError ParamArchive::SerializeLinkRef(const char *name, Link &value, T *target, int32_t minVersion) {
  if (_version < minVersion) return LSOK;
  ParamArchive arRef;
  if (_saving) {
    if (!target) return LSOK;
    if (!OpenSubclass(name, arRef, true)) {
      OnError(NoEntryError(), name);
      return NoEntryError();
    }
    PAR_CHECK_AS(target->SaveRef(arRef), "SaveRefT(value,arRef)");
    CloseSubclass(arRef);
    return LSOK;
  }
  if (_pass != 2) return LSOK;
  if (!OpenSubclass(name, arRef)) {
    value = nullptr;
    return LSOK;
  }
  value = paramarchive::LoadNamedRef<T>(arRef);
  CloseSubclass(arRef);
  return LSOK;
}

template <class T, class Links>
LSError ParamArchive::SerializeLinkRefs(const char *name, Links &links, int32_t minVersion) {
  if (_version < minVersion) return LSOK;
  if (!_saving && _pass != 2) return LSOK;
  if (_saving && links.Size() == 0) return LSOK;
  ParamArchive arCls;
  if (!OpenSubclass(name, arCls)) {
    if (_saving) {
      OnError(NoEntryError(), name);
      return NoEntryError();
    }
    links.Clear();
    return LSOK;
  }
  int32_t n = links.Size();
  if (_saving) {
    PAR_CHECK_AS(arCls.Serialize("items", n, minVersion), "arCls.Serialize(\"items\", n, minVersion)");
  } else {
    // Plain values are read in pass 1 only: the count is read as there.
    arCls.SetPass(1);
    LSError result = arCls.Serialize("items", n, minVersion);
    arCls.SetPass(_pass);
    // Every entry is a subclass of this class: a count above its entries
    // cannot be right (and is not allocated).
    if (result == LSOK && (n < 0 || n > arCls.GetEntryCount())) {
      arCls.OnError(LSStructure, "items");
      result = LSStructure;
    }
    if (result != LSOK) {
      ReportFailedStatement("arCls.Serialize(\"items\", n, minVersion)");
      return result;
    }
    links.Clear();
    links.Resize(n);
  }
  char buffer[32];
  for (int i = 0; i < n; ++i) {
    paramarchive::ItemName(buffer, i);
    ParamArchive arRef;
    if (_saving) {
      if (!arCls.OpenSubclass(buffer, arRef, true)) {
        arCls.OnError(NoEntryError(), buffer);
        ReportFailedStatement("SaveRefT(value,arRef)");
        return NoEntryError();
      }
      if (T *target = paramarchive::LinkTarget(links[i])) PAR_CHECK_AS(target->SaveRef(arRef), "SaveRefT(value,arRef)");
      arCls.CloseSubclass(arRef);
    } else if (arCls.OpenSubclass(buffer, arRef)) {
      links[i] = paramarchive::LoadNamedRef<T>(arRef);
      arCls.CloseSubclass(arRef);
    }
  }
  CloseSubclass(arCls);
  return LSOK;
}

// ---- hash tables of named items ---------------------------------------------------

namespace paramarchive {
// The most buckets a loaded variable space takes ("slots" of a save).
constexpr int32_t MaxVariableSlots = 1 << 20;
// The bucket count a map of `buckets` buckets grows to for n items: none
// while every bucket holds 16 on average, else b = buckets + 1 doubled
// while b x 32 - 16 < n, and 2b - 1.
inline int32_t VariableBucketsFor(int32_t buckets, int32_t n) {
  if (int64_t(buckets) * 16 >= n) return buckets;
  int64_t b = int64_t(buckets) + 1;
  while (b * 32 - 16 < n) b *= 2;
  return int32_t(2 * b - 1);
}
} // namespace paramarchive

template <class Map>
LSError ParamArchive::SerializeVariables(const char *name, Map &table, int32_t minVersion) {
  if (_version < minVersion) return LSOK;
  ParamArchive arCls;
  if (!OpenSubclass(name, arCls)) {
    OnError(NoEntryError(), name);
    return NoEntryError();
  }
  char itemName[32];
  // Transfers the existing items in iteration order (bucket by bucket).
  auto transferAll = [&]() -> LSError {
    int index = 0;
    for (int b = 0; b < table.NTables(); ++b) {
      auto *bucket = table.GetTable(b);
      if (!bucket) break;
      for (int i = 0; i < bucket->Size(); ++i) {
        paramarchive::ItemName(itemName, index++);
        ParamArchive arItem;
        // Item names are unique by construction: saving need not look for
        // an existing class of the name.
        if (!arCls.OpenSubclass(itemName, arItem, true)) {
          arCls.OnError(NoEntryError(), itemName);
          return NoEntryError();
        }
        LSError result = (*bucket)[i].Serialize(arItem);
        arCls.CloseSubclass(arItem);
        if (result != LSOK) {
          ReportFailedStatement("item.Serialize(arItem)");
          return result;
        }
      }
    }
    return LSOK;
  };
  if (_saving) {
    int32_t nn = table.NItems();
    PAR_CHECK_AS(arCls.Serialize("items", nn, minVersion), "arCls.Serialize(\"items\", nn, minVersion)");
    if (nn >= 1) {
      int32_t n = table.GetTable(0) ? table.NTables() : 0;
      PAR_CHECK_AS(arCls.Serialize("slots", n, minVersion, 0), "arCls.Serialize(\"slots\", n, minVersion, 0)");
      if (n >= 1) {
        if (LSError result = transferAll(); result != LSOK) return result;
      }
    }
    CloseSubclass(arCls);
    return LSOK;
  }
  int32_t nn = 0;
  if (_pass == 1) {
    table.Clear(true);
    PAR_CHECK_AS(arCls.Serialize("items", nn, minVersion), "arCls.Serialize(\"items\", nn, minVersion)");
    int32_t nTables = 0;
    PAR_CHECK_AS(arCls.Serialize("slots", nTables, minVersion, 0),
                 "arCls.Serialize(\"slots\", nTables, minVersion, 0)");
    // The counts come from outside data. The items are subclasses of this
    // class, so its entry count bounds them; the bucket count is kept
    // exactly (the second pass walks the map in the saved order), up to a
    // size no real space reaches.
    if (nn < 0 || nn > arCls.GetEntryCount()) {
      arCls.OnError(NoEntryError(), "items");
      ReportFailedStatement("arCls.Serialize(\"items\", nn, minVersion)");
      return NoEntryError();
    }
    if (nTables > paramarchive::MaxVariableSlots) {
      arCls.OnError(LSStructure, "slots");
      ReportFailedStatement("arCls.Serialize(\"slots\", nTables, minVersion, 0)");
      return LSStructure;
    }
    if (nTables >= 1) {
      table.Rehash(nTables);
    } else {
      const int32_t buckets = paramarchive::VariableBucketsFor(table.NTables(), nn);
      if (buckets != table.NTables()) table.Rehash(buckets);
    }
    for (int i = 0; i < nn; ++i) {
      paramarchive::ItemName(itemName, i);
      ParamArchive arItem;
      if (!arCls.OpenSubclass(itemName, arItem)) {
        arCls.OnError(NoEntryError(), itemName);
        return NoEntryError();
      }
      std::remove_cvref_t<decltype(Map::Null())> item;
      LSError result = item.Serialize(arItem);
      arCls.CloseSubclass(arItem);
      if (result != LSOK) {
        ReportFailedStatement("item.Serialize(arItem)");
        return result;
      }
      table.Add(item);
    }
    CloseSubclass(arCls);
    return LSOK;
  }
  // Plain values are not read after pass 1: read the count as there.
  arCls.SetPass(1);
  LSError countResult = arCls.Serialize("items", nn, minVersion);
  arCls.SetPass(_pass);
  PAR_CHECK_AS(countResult, "arCls.Serialize(\"items\", nn, minVersion)");
  if (nn != table.NItems()) {
    OnError(LSStructure, name);
    LogReportLine("%s: Item count not matching: %d!=%d", ArchiveErrorContext().Data(), nn, table.NItems());
    return LSStructure;
  }
  if (nn >= 1) {
    if (LSError result = transferAll(); result != LSOK) return result;
  }
  CloseSubclass(arCls);
  return LSOK;
}
