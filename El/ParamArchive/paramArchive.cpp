// The archive of object state: transfers of members in both directions.
#include "El/ParamArchive/paramArchive.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"

namespace {
// Moves object state between memory and the entries of a class database, using the same calls to
// save and to load. The saving and loading archives set the entry, version, direction and pass; an
// object's Serialize then transfers its members by name. A member above the archive's version is
// skipped, otherwise it is added to or looked up in the current entry. Nested objects run on a
// sub-archive opened by OpenSubclass and ended by CloseSubclass. Overloads with a default turn a
// missing entry into that default. One error context and one clock are shared by all archives.
constexpr const char *ArchiveSourceName = "El/ParamArchive/paramArchive";
// Printed by GetEntryCount as if it were a source line. It is a constant, so the logged text stays
// the same when code above it moves.
constexpr int ArchiveLineNoEntryCount = 59;
constexpr const char *NoEntryCountMessage = "No entry count available when saving";
constexpr const char *UndefinedEnumText = "ERROR";

using EntryHolder = std::unique_ptr<ClassEntry>;
} // namespace

// One string for all archives, built on the first call. It is not cleared when a transfer
// succeeds, so it means something only right after a failure.
RString &ArchiveErrorContext() {
  static RString context;
  return context;
}

void ReportFailedStatement(const char *statement) { LogReportLine("Error in statement: %s", statement); }

namespace {
ArchiveClockFunction GArchiveClock = nullptr;
} // namespace

void SetArchiveClock(ArchiveClockFunction clock) { GArchiveClock = clock; }

int32_t ArchiveClockNow() { return GArchiveClock ? GArchiveClock() : 0; }

ParamArchive::~ParamArchive() { delete _entry; }

// The code is ignored; only the place is recorded. Without an entry there are no enclosing classes
// to name, so the bare member name is kept.
void ParamArchive::OnError(LSError, const char *name) const {
  ArchiveErrorContext() = _entry ? _entry->GetContext(name) : RString(name);
}

void ParamArchive::CancelError() const { ArchiveErrorContext() = RString(); }

// ---- plain values ------------------------------------------------------------------------------

template <class T, class Read> LSError ParamArchive::LoadValue(const char *name, T &value, Read read) {
  // Later passes return success without touching the value, so what pass 1 read stays in place.
  if (_pass != 1) return LSOK;
  EntryHolder entry(_entry ? _entry->FindEntry(name) : nullptr);
  if (!entry) {
    // Under a default the missing entry is expected, so the context is not built. The code is
    // still returned, because WithDefault recognizes the case by it.
    if (!_missingTakesDefault) OnError(NoEntryError(), name);
    return NoEntryError();
  }
  // A class where a value belongs is a fault of the file, not a value.
  if (entry->IsClass()) {
    // Reported even when a default is in force: WithDefault replaces only the no-entry code, so a
    // class under the member's name is not hidden by the default.
    OnError(LSStructure, name);
    return LSStructure;
  }
  value = read(*entry);
  return LSOK;
}

LSError ParamArchive::Serialize(const char *name, bool &value, int32_t minVersion) {
  // The version test comes before the direction test, so saving and loading at one version skip
  // the same members. An archive whose version is still -1 skips even members with minimum version
  // 0 and returns success.
  if (_version < minVersion) return LSOK;
  if (_saving) {
    _entry->Add(name, int32_t(value ? 1 : 0));
    return LSOK;
  }
  // Saving writes 0 or 1, but any nonzero number loads as true.
  return LoadValue(name, value, [](const ClassEntry &e) { return e.GetInt() != 0; });
}

LSError ParamArchive::Serialize(const char *name, int8_t &value, int32_t minVersion) {
  if (_version < minVersion) return LSOK;
  if (_saving) {
    _entry->Add(name, int32_t(value));
    return LSOK;
  }
  // Keeps the low 8 bits, which restores the sign: -1 is saved as -1, masked to 255 and cast back
  // to -1. A stored 255 also loads as -1.
  return LoadValue(name, value, [](const ClassEntry &e) { return static_cast<int8_t>(e.GetInt() & 0xFF); });
}

LSError ParamArchive::Serialize(const char *name, uint8_t &value, int32_t minVersion) {
  if (_version < minVersion) return LSOK;
  if (_saving) {
    _entry->Add(name, int32_t(value));
    return LSOK;
  }
  // Out-of-range numbers wrap instead of failing: a stored 300 loads as 44.
  return LoadValue(name, value, [](const ClassEntry &e) { return static_cast<uint8_t>(e.GetInt() & 0xFF); });
}

LSError ParamArchive::Serialize(const char *name, int32_t &value, int32_t minVersion) {
  if (_version < minVersion) return LSOK;
  if (_saving) {
    _entry->Add(name, value);
    return LSOK;
  }
  return LoadValue(name, value, [](const ClassEntry &e) { return e.GetInt(); });
}

LSError ParamArchive::Serialize(const char *name, float &value, int32_t minVersion) {
  if (_version < minVersion) return LSOK;
  if (_saving) {
    _entry->Add(name, value);
    return LSOK;
  }
  return LoadValue(name, value, [](const ClassEntry &e) { return e.GetFloat(); });
}

LSError ParamArchive::Serialize(const char *name, RString &value, int32_t minVersion) {
  if (_version < minVersion) return LSOK;
  if (_saving) {
    _entry->Add(name, value);
    return LSOK;
  }
  return LoadValue(name, value, [](const ClassEntry &e) { return e.GetString(); });
}

// Wraps a transfer that has no default. The flag it sets is read in LoadValue, so transfer must
// run on this same archive; a sub-archive has its own flag, which SetupSubArchive does not pass
// on.
template <class T, class Transfer>
LSError ParamArchive::WithDefault(const char *name, T &value, int32_t minVersion, const T &def, Transfer transfer) {
  if (_version < minVersion) {
    // The member did not exist in such an archive. With version 5, minimum 7 and default 3, pass 1
    // loads 3; later passes leave the value alone.
    if (!_saving && _pass == 1) value = def;
    return LSOK;
  }
  // Leaving the entry out is lossless only while the loading code uses the same default. If a
  // default changes, archives saved earlier load the new one for members left out.
  if (_saving && value == def) return LSOK;
  const bool outer = _missingTakesDefault;
  _missingTakesDefault = true;
  LSError result = transfer();
  // Puts back the earlier state rather than false, so a call nested in another transfer with a
  // default does not switch the outer one's flag off.
  _missingTakesDefault = outer;
  // The database hook chooses the no-entry code. The second test keeps a successful load from
  // being overwritten by the default should that code equal LSOK.
  if (!_saving && result == NoEntryError() && result != LSOK) {
    value = def;
    CancelError();
    return LSOK;
  }
  return result;
}

// The inner call has three arguments and so picks the overload without a default; passing def on
// would recurse without end.
LSError ParamArchive::Serialize(const char *name, bool &value, int32_t minVersion, bool def) {
  return WithDefault(name, value, minVersion, def, [&] { return Serialize(name, value, minVersion); });
}
LSError ParamArchive::Serialize(const char *name, int8_t &value, int32_t minVersion, int8_t def) {
  return WithDefault(name, value, minVersion, def, [&] { return Serialize(name, value, minVersion); });
}
LSError ParamArchive::Serialize(const char *name, uint8_t &value, int32_t minVersion, uint8_t def) {
  return WithDefault(name, value, minVersion, def, [&] { return Serialize(name, value, minVersion); });
}
LSError ParamArchive::Serialize(const char *name, int32_t &value, int32_t minVersion, int32_t def) {
  return WithDefault(name, value, minVersion, def, [&] { return Serialize(name, value, minVersion); });
}
// The comparison is exact. A value that is not a number never equals the default and is written,
// while -0.0 equals a default of 0.0, is left out and loads as 0.0.
LSError ParamArchive::Serialize(const char *name, float &value, int32_t minVersion, float def) {
  return WithDefault(name, value, minVersion, def, [&] { return Serialize(name, value, minVersion); });
}
// The same steps as WithDefault, written out because the test for the default is strcmp on the
// text instead of the == operator.
LSError ParamArchive::Serialize(const char *name, RString &value, int32_t minVersion, const RString &def) {
  if (_version < minVersion) {
    if (!_saving && _pass == 1) value = def;
    return LSOK;
  }
  if (_saving && strcmp(value.Data(), def.Data()) == 0) return LSOK;
  const bool outer = _missingTakesDefault;
  _missingTakesDefault = true;
  LSError result = Serialize(name, value, minVersion);
  _missingTakesDefault = outer;
  if (!_saving && result == NoEntryError() && result != LSOK) {
    value = def;
    CancelError();
    return LSOK;
  }
  return result;
}

// ---- times of the game clock -------------------------------------------------------------------

LSError ParamArchive::SerializeTime(const char *name, Time &value, int32_t minVersion) {
  // Storing the distance to now lets a moment survive a different clock on load: 12500 ms saved at
  // 10000 is written as 2.5, and loading it when the clock reads 400 gives 2900 ms.
  if (_version < minVersion) return LSOK;
  const int32_t now = ArchiveClockNow();
  if (_saving) {
    // Formed in double, so whole milliseconds give the nearest float.
    float seconds = float(double(int64_t(value.Ms()) - int64_t(now)) * 0.001);
    return Serialize(name, seconds, minVersion);
  }
  // Needed although the inner transfer checks the pass too: that one would return success with
  // seconds still 0, and the time would be set to now.
  if (_pass != 1) return LSOK;
  float seconds = 0;
  if (LSError result = Serialize(name, seconds, minVersion); result != LSOK) return result;
  value = ArchiveTimeFromSeconds(now, seconds);
  return LSOK;
}

Time ArchiveTimeFromSeconds(int32_t now, float seconds) {
  // A stored value that is not a number stands for no time at all; the
  // infinities and huge values end at the bounds of a time.
  if (std::isnan(seconds)) return Time(Time::EarliestMs);
  // With now 10000, -2.5 seconds gives 7500 ms. The sum is formed in double and compared with the
  // bounds before the cast, because converting a double outside the int32 range is undefined.
  const double ms = double(now) + std::trunc(double(seconds * 1000.0f));
  if (ms >= double(Time::NeverMs)) return Time::Never();
  if (ms <= double(Time::EarliestMs)) return Time(Time::EarliestMs);
  return Time(int32_t(ms));
}

LSError ParamArchive::SerializeShortTime(const char *name, int16_t &value, int32_t minVersion) {
  if (_version < minVersion) return LSOK;
  if (_saving) {
    // The widest short time, 32767 s, is 32767000 ms and fits an int32.
    Time time(int32_t(value) * 1000);
    return SerializeTime(name, time, minVersion);
  }
  if (_pass != 1) return LSOK;
  Time time;
  if (LSError result = SerializeTime(name, time, minVersion); result != LSOK) return result;
  // Division drops the part of a second, so a round trip may lose one: 100 s saved at clock 30500
  // is written as 69.5, and at clock 400 it loads as 69900 ms, which is 69 s. The clamp comes
  // before the cast to 16 bits, which would otherwise wrap.
  const int32_t seconds = time.Ms() / 1000;
  value = int16_t(std::clamp(seconds, -32767, 32767));
  return LSOK;
}

// def is compared and assigned as an absolute time; it is not shifted by the clock as a stored
// value is.
LSError ParamArchive::SerializeTime(const char *name, Time &value, int32_t minVersion, Time def) {
  return WithDefault(name, value, minVersion, def, [&] { return SerializeTime(name, value, minVersion); });
}

// ---- enumerations ------------------------------------------------------------------------------

LSError ParamArchive::SerializeEnum(const char *name, int32_t &value, int32_t minVersion,
                                    const EnumNameEntry *names) {
  if (_version < minVersion) return LSOK;
  if (_saving) {
    int rows = 0;
    const EnumNameEntry *found = nullptr;
    // The first row with the value wins when several names share it. The loop runs on to the end,
    // so rows holds the table's length for the log line. A null table has no rows and saves the
    // undefined text.
    for (const EnumNameEntry *row = names; row && !row->name.IsEmpty(); ++row, ++rows) {
      if (!found && row->value == value) found = row;
    }
    RString text;
    if (found) {
      text = RString(found->name.Data());
    } else {
      LogReportLine("Saving undefined enum value %d / %d, context %s", value, rows,
                    _entry->GetContext(name).Data());
      text = RString(UndefinedEnumText);
    }
    return Serialize(name, text, minVersion);
  }
  if (_pass != 1) return LSOK;
  RString text;
  LSError result = Serialize(name, text, minVersion);
  if (result != LSOK) return result;
  int32_t found = GetEnumValue(names, text.Data());
  // The failure is only logged and the call succeeds, so one unknown name does not stop the whole
  // load.
  if (found == EnumValueNotFound) {
    OnError(NoEntryError(), name);
    LogReportLine("%s: Unknown enum value %s", ArchiveErrorContext().Data(), text.Data());
  }
  value = found;
  return LSOK;
}

// The default covers a missing entry only. A name that is present but unknown still loads as
// EnumValueNotFound, not as def.
LSError ParamArchive::SerializeEnum(const char *name, int32_t &value, int32_t minVersion,
                                    const EnumNameEntry *names, int32_t def) {
  return WithDefault(name, value, minVersion, def, [&] { return SerializeEnum(name, value, minVersion, names); });
}

// ---- objects -----------------------------------------------------------------------------------

void ParamArchive::SetupSubArchive(ClassEntry *entry, ParamArchive &sub) const {
  // Frees what sub held before, so entry must not be the one sub already owns. Version, direction,
  // pass and parameters are copied once; a later SetPass on this archive does not reach sub.
  delete sub._entry;
  sub._entry = entry;
  sub._version = _version;
  sub._saving = _saving;
  sub._pass = _pass;
  sub._params = _params;
}

bool ParamArchive::OpenSubclass(const char *name, ParamArchive &sub, bool guaranteedUnique) {
  ClassEntry *entry = nullptr;
  if (_entry) entry = _saving ? _entry->AddClass(name, guaranteedUnique) : _entry->FindEntry(name);
  // Runs even when no entry was found: sub then has the right settings and a null entry, which its
  // destructor may delete.
  SetupSubArchive(entry, sub);
  return entry != nullptr;
}

void ParamArchive::CloseSubclass(ParamArchive &sub) {
  // Compacting must come before the delete. If an error path skips this call, sub's destructor
  // still frees the entry but does not compact it.
  CompactIfSaving(sub._entry);
  delete sub._entry;
  sub._entry = nullptr;
}

LSError ParamArchive::SerializeObjectAt(SerializeClass &object, ClassEntry *entry) {
  // Takes ownership of entry. A null one fails without an error context, since there is no member
  // name to report here.
  if (!entry) return NoEntryError();
  ParamArchive sub;
  SetupSubArchive(entry, sub);
  LSError result = object.Serialize(sub);
  CloseSubclass(sub);
  return result;
}

LSError ParamArchive::SerializeObject(const char *name, SerializeClass &object, int32_t minVersion,
                                      bool guaranteedUnique) {
  if (_version < minVersion) return LSOK;
  ParamArchive sub;
  if (!OpenSubclass(name, sub, guaranteedUnique)) {
    OnError(NoEntryError(), name);
    return NoEntryError();
  }
  // Runs in each pass, so nested objects are visited again in pass 2 even though their plain
  // values are not read again.
  LSError result = object.Serialize(sub);
  CloseSubclass(sub);
  return result;
}

LSError ParamArchive::SerializeDef(const char *name, SerializeClass &object, int32_t minVersion) {
  if (_version < minVersion) return LSOK;
  if (_saving && object.IsDefaultValue(*this)) return LSOK;
  ParamArchive sub;
  if (!OpenSubclass(name, sub)) {
    if (_saving) {
      OnError(NoEntryError(), name);
      return NoEntryError();
    }
    // Reached in every loading pass while the subclass is missing, so LoadDefaultValues must bear
    // being called more than once on an object.
    object.LoadDefaultValues(*this);
    return LSOK;
  }
  LSError result = object.Serialize(sub);
  CloseSubclass(sub);
  return result;
}

// ---- arrays of plain values --------------------------------------------------------------------

namespace {

template <class T, class Read>
LSError SerializePlainArray(ParamArchive &ar, ClassEntry *current, const char *name, AutoArray<T> &value,
                            int32_t minVersion, Read read) {
  if (ar.GetArVersion() < minVersion) return LSOK;
  if (ar.IsSaving()) {
    // An empty array leaves no entry, and loading clears the array when the entry is missing, so
    // the two agree. Unlike a missing plain value, this is no error.
    if (value.Size() == 0) return LSOK;
    EntryHolder array(current->AddArray(name));
    if (!array) {
      ar.OnError(ar.NoEntryError(), name);
      return ar.NoEntryError();
    }
    array->ReserveValues(value.Size());
    for (const T &item : value) array->AddValue(item);
    return LSOK;
  }
  if (ar.GetPass() != 1) return LSOK;
  EntryHolder array(current->FindEntry(name));
  if (!array) {
    value.Clear();
    return LSOK;
  }
  // The values are there: the size is bounded by the data read.
  const int size = array->GetSize();
  value.Resize(0);
  value.Resize(size);
  for (int i = 0; i < size; ++i) {
    std::unique_ptr<ClassArrayItem> item(array->GetArrayItem(i));
    // An element that cannot be fetched becomes a zero or an empty string, so later elements keep
    // their index.
    value[i] = item ? read(*item) : T();
  }
  return LSOK;
}

} // namespace

LSError ParamArchive::SerializeArray(const char *name, AutoArray<int32_t> &value, int32_t minVersion) {
  return SerializePlainArray(*this, _entry, name, value, minVersion,
                             [](const ClassArrayItem &item) { return item.GetInt(); });
}
LSError ParamArchive::SerializeArray(const char *name, AutoArray<float> &value, int32_t minVersion) {
  return SerializePlainArray(*this, _entry, name, value, minVersion,
                             [](const ClassArrayItem &item) { return item.GetFloat(); });
}
LSError ParamArchive::SerializeArray(const char *name, AutoArray<RString> &value, int32_t minVersion) {
  return SerializePlainArray(*this, _entry, name, value, minVersion,
                             [](const ClassArrayItem &item) { return item.GetString(); });
}

// ---- structure ---------------------------------------------------------------------------------

ClassEntry *ParamArchive::OpenArray(const char *name) {
  if (!_entry) return nullptr;
  return _saving ? _entry->AddArray(name) : _entry->FindEntry(name);
}

bool ParamArchive::HasMember(const char *name) const {
  // Lets code that chooses its layout by a member's presence take the named form when saving,
  // before the member has been written.
  if (_saving) return true;
  EntryHolder entry(_entry ? _entry->FindEntry(name) : nullptr);
  return entry != nullptr;
}

int ParamArchive::GetEntryCount() const {
  if (_saving) {
    LogErrorLine("%s(%d) : %s", ArchiveSourceName, ArchiveLineNoEntryCount, NoEntryCountMessage);
    return 0;
  }
  return _entry ? _entry->GetEntryCount() : 0;
}

// ---- whole archives ------------------------------------------------------------------------------

ParamArchiveSave::ParamArchiveSave(int32_t version, void *params) {
  // The order matters: the root entry comes from the database, and WriteVersion needs both the
  // entry and the version.
  _db = GClassDbFunctions->CreateClassDb();
  _entry = _db->CreateRootEntry();
  _version = version;
  _saving = true;
  _pass = 0;
  _params = params;
  WriteVersion();
}

ParamArchiveSave::~ParamArchiveSave() {
  if (!_saved) LogDebugLine("Warning: Archive not saved");
  // The entry locks a class of the database: it goes first.
  delete _entry;
  _entry = nullptr;
}

void ParamArchiveSave::WriteVersion() {
  // A version of 0 or less is left out, and loading reads a missing one as 0.
  if (_version > 0) _entry->Add("version", _version);
}

bool ParamArchiveSave::Save(const char *name, bool binary, bool extra) {
  if (_saved) LogDebugLine("Warning: Archive saved twice");
  // Holds the result of the latest attempt: a failed second save sets it back to false, and the
  // destructor then warns.
  _saved = _db->Save(name, binary, extra);
  return _saved;
}

bool ParamArchiveSave::SaveStream(QOStream &out, bool binary) {
  if (_saved) LogDebugLine("Warning: Archive saved twice");
  _saved = _db->Save(out, binary, false);
  return _saved;
}

bool ParamArchiveSave::LoadBase(const char *name, bool binary, bool extra, IParamClassSource *owner,
                                GameVarSpace *parserParam) {
  bool ok = _db->Load(name, binary, extra, owner, parserParam);
  // Added again after the load, whether or not it succeeded, because the file just read may bring
  // a version of its own.
  WriteVersion();
  return ok;
}

bool ParamArchiveSave::LoadBaseStream(QIStream &in, bool binary, IParamClassSource *owner,
                                      GameVarSpace *parserParam) {
  bool ok = _db->Load(in, binary, false, owner, parserParam);
  WriteVersion();
  return ok;
}

ParamArchiveLoad::ParamArchiveLoad(void *params) {
  _params = params;
  Start();
}

// The load result is dropped here, so the caller must ask IsLoaded().
ParamArchiveLoad::ParamArchiveLoad(const char *name, void *params, bool binary, IParamClassSource *owner,
                                   GameVarSpace *parserParam)
    : ParamArchiveLoad(params) {
  (void)Load(name, binary, false, owner, parserParam);
}

ParamArchiveLoad::ParamArchiveLoad(QIStream &in, void *params, bool binary, IParamClassSource *owner,
                                   GameVarSpace *parserParam)
    : ParamArchiveLoad(params) {
  (void)LoadStream(in, binary, owner, parserParam);
}

// The database is shared but the root entry is made anew, because each archive deletes its own
// entry. Unloading one archive therefore leaves the other's entry in place.
ParamArchiveLoad::ParamArchiveLoad(const ParamArchiveLoad &other, void *params) {
  _params = params;
  _db = other._db;
  _pass = 1;
  _saving = false;
  _version = other._version;
  if (_db) {
    _entry = _db->CreateRootEntry();
    _loaded = other._loaded;
  }
}

ParamArchiveLoad::~ParamArchiveLoad() { Unload(); }

void ParamArchiveLoad::Start() {
  // Makes only what is missing, so a first Load uses the database and root entry that the
  // constructor made.
  if (!_db) _db = GClassDbFunctions->CreateClassDb();
  if (!_entry) _entry = _db->CreateRootEntry();
  _pass = 1;
  _saving = false;
}

bool ParamArchiveLoad::Finish(bool ok) {
  // A failed load leaves the version and the loaded flag as they were; on a new archive the
  // version stays -1.
  if (!ok) return false;
  std::unique_ptr<ClassEntry> version(_entry->FindEntry("version"));
  _version = version ? version->GetInt() : 0;
  _loaded = true;
  return true;
}

bool ParamArchiveLoad::Load(const char *name, bool binary, bool extra, IParamClassSource *owner,
                            GameVarSpace *parserParam) {
  if (_loaded) Unload();
  Start();
  return Finish(_db->Load(name, binary, extra, owner, parserParam));
}

bool ParamArchiveLoad::LoadStream(QIStream &in, bool binary, IParamClassSource *owner,
                                  GameVarSpace *parserParam) {
  if (_loaded) Unload();
  Start();
  return Finish(_db->Load(in, binary, false, owner, parserParam));
}

void ParamArchiveLoad::Unload() {
  // The entry goes before the database reference, as in ParamArchiveSave. Both are nulled, so the
  // destructor can run this again after an explicit Unload.
  delete _entry;
  _entry = nullptr;
  _db.Free();
  _loaded = false;
}

ParamArchiveLoadEntry::ParamArchiveLoadEntry(ClassEntry *entry, void *params) {
  _entry = entry;
  _params = params;
  _pass = 1;
  _saving = false;
  // The version is looked up in the given entry itself, not in an enclosing root. A null entry
  // gives version 0 and an archive that is not loaded.
  std::unique_ptr<ClassEntry> version(entry ? entry->FindEntry("version") : nullptr);
  _version = version ? version->GetInt() : 0;
  _loaded = entry != nullptr;
}

// The new wrapper entry passes to the archive, whose base destructor deletes it.
ParamArchiveLoadEntry::ParamArchiveLoadEntry(const ParamEntryPtr &entry, void *params)
    : ParamArchiveLoadEntry(entry ? new ParamClassEntry(entry) : nullptr, params) {}
