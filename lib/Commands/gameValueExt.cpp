/*
 * Gives the game's script values their printed text, their equality and their way through an
 * archive, and wraps engine pointers into such values. Loading takes two passes over the same
 * value: plain data such as a side or a config path is read in the first, while links to objects,
 * groups, scripts and targets are resolved in the second. Objects and groups have a separate form
 * for network archives, which carries a network id in place of a saved reference. Displays and
 * controls have no saved form. Equality casts the other operand unchecked, so it must be called
 * only with data of the same class.
 */
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Objects/objectScriptValue.hpp"

#include <cstdio>

#include "El/Enum/enumNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Commands/gameConfigCommands.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/world.hpp"

namespace {

// The network form of archives: 2 in the upper 16 bits of the version.
bool IsNetworkArchive(const ParamArchive &ar) {
  // The lower 16 bits are ignored: 0x20005 masks to 0x20000 and counts as network, 0x10005 masks
  // to 0x10000 and does not.
  return (static_cast<uint32_t>(ar.GetArVersion()) & 0xFFFF0000u) == 0x20000u;
}

// The sides of the side table: 0 .. 9; 4 is the unknown side.
constexpr int32_t LastSideValue = 9;
constexpr int32_t UnknownSideValue = 4;

// Puts the archive in a pass for the guard's life; the pass it was in comes
// back on every path out, a failed read included.
class ArchivePassScope {
public:
  // The old pass is read in the initialiser list, before the body sets the new one; the other way
  // round the guard would restore its own pass.
  ArchivePassScope(ParamArchive &ar, int32_t pass) : _ar(ar), _pass(ar.GetPass()) { ar.SetPass(pass); }
  ~ArchivePassScope() { _ar.SetPass(_pass); }
  // A copy would set the pass back a second time, possibly after someone else had changed it.
  ArchivePassScope(const ArchivePassScope &) = delete;
  ArchivePassScope &operator=(const ArchivePassScope &) = delete;

private:
  // Held by reference, so the archive must outlive the guard.
  ParamArchive &_ar;
  int32_t _pass;
};

// The network id of "creator" and "id": written when saving, read in the
// second pass when loading (found set then). Plain values load in pass 1
// only, so the second pass reads them as pass 1.
LSError TransferNetworkId(ParamArchive &ar, NetworkId &id, bool &found) {
  // Cleared first, so that saving and the first loading pass return LSOK with found false, and the
  // caller then leaves its link alone.
  found = false;
  if (ar.IsSaving()) {
    PAR_CHECK_AS(ar.Serialize("creator", id.creator, 1), "ar.Serialize(\"creator\", id.creator, 1)");
    PAR_CHECK_AS(ar.Serialize("id", id.id, 1), "ar.Serialize(\"id\", id.id, 1)");
    return LSOK;
  }
  // In the first pass the object meant by the id may not be loaded yet, so nothing is read until
  // the second.
  if (ar.GetPass() != 2) return LSOK;
  ArchivePassScope firstPass(ar, 1);
  PAR_CHECK_AS(ar.Serialize("creator", id.creator, 1), "ar.Serialize(\"creator\", id.creator, 1)");
  PAR_CHECK_AS(ar.Serialize("id", id.id, 1), "ar.Serialize(\"id\", id.id, 1)");
  found = true;
  return LSOK;
}

// The network object of an id as a T, checked; null for none or another
// class.
template <class T> T *NetworkObjectAs(const NetworkId &id) {
  // The id 0:0 stands for no object and is answered without asking the network manager.
  if (id.creator == 0 && id.id == 0) return nullptr;
  // The cast is checked because the id comes from the archive: one that belongs to an object of
  // another class gives null, not a pointer of the wrong type.
  return dynamic_cast<T *>(NetworkManager::GetInstance().GetNetworkObject(id));
}

// The saved reference "value" of a group or a target: nothing for none,
// else the subclass in which the item saves its own reference (a failure
// there reported as "SaveRefT(value,arRef)").
template <class T> LSError SaveValueRef(ParamArchive &ar, T *saved) {
  // Writing nothing is how null is saved: on loading, the absent subclass makes LoadValueRef call
  // its reader with null, which empties the link.
  if (!saved) return LSOK;
  ParamArchive arRef;
  if (!ar.OpenSubclass("value", arRef, true)) {
    ar.OnError(ar.NoEntryError(), "value");
    return ar.NoEntryError();
  }
  const LSError result = saved->SaveRef(arRef);
  // Closed before the result is looked at, so a failed SaveRef does not leave the subclass open in
  // the parent archive.
  ar.CloseSubclass(arRef);
  if (result != LSOK) ReportFailedStatement("SaveRefT(value,arRef)");
  return result;
}

// Loads a saved reference "value" in the second pass: no subclass gives
// none, else read(subclass) resolves it.
template <class Read> LSError LoadValueRef(ParamArchive &ar, Read read) {
  // The first pass succeeds without touching the value, so the link keeps its earlier state until
  // the second.
  if (ar.GetPass() != 2) return LSOK;
  ParamArchive arRef;
  if (!ar.OpenSubclass("value", arRef)) return read(nullptr);
  // The reader gets a pointer to a local archive, which it may use only during the call.
  const LSError result = read(&arRef);
  ar.CloseSubclass(arRef);
  return result;
}

// The format must contain exactly one %d. The longest text made here, "Object Control #" with
// -2147483648, takes 27 characters and a terminator, well within the 64 bytes.
RString FormatNumbered(const char *format, int32_t value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, static_cast<int>(value));
  return RString(buffer);
}

} // namespace

// ---- OBJECT ----

Object *GameDataObject::GetObject() const {
  // This link is locked explicitly, so it must be locked around the read. The lock ends before the
  // return and does not hold the object for the caller.
  _value.Lock();
  Object *object = _value.GetLink();
  _value.Unlock();
  return object;
}

RString GameDataObject::GetText() const {
  const Object *object = GetObject();
  return object ? object->GetDebugName() : RString("<NULL-object>");
}

// Compares the objects, not the links, so two values whose links are both empty are equal here.
bool GameDataObject::IsEqualTo(const GameData *data) const {
  return GetObject() == static_cast<const GameDataObject *>(data)->GetObject();
}

LSError GameDataObject::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(GameData::Serialize(ar), "base::Serialize(ar)");
  if (IsNetworkArchive(ar)) {
    Object *object = ar.IsSaving() ? GetObject() : nullptr;
    // A null object sends the default id, so both numbers are written in either case and the
    // receiver finds the same layout.
    NetworkId id = object ? object->GetNetworkId() : NetworkId{};
    bool found = false;
    if (const LSError result = TransferNetworkId(ar, id, found); result != LSOK) return result;
    // Reached only in the second loading pass. An id that resolves to nothing empties the link and
    // is not an error.
    if (found) _value = SoftLink<Object, SoftLinkLocking::Explicit>(NetworkObjectAs<Object>(id));
    return LSOK;
  }
  // Saving reads the link and therefore needs the lock; it is released right after the call,
  // before the result is examined, so that a failure leaves no lock behind.
  if (ar.IsSaving()) _value.Lock();
  const LSError result = ar.SerializeRef("value", _value, 1);
  if (ar.IsSaving()) _value.Unlock();
  if (result != LSOK) ReportFailedStatement("ar.SerializeRef(\"value\", _value, 1)");
  return result;
}

// ---- GROUP ----

RString GameDataGroup::GetText() const {
  const AIGroup *group = GetGroup();
  return group ? group->GetDebugName() : RString("<NULL-group>");
}

bool GameDataGroup::IsEqualTo(const GameData *data) const {
  return GetGroup() == static_cast<const GameDataGroup *>(data)->GetGroup();
}

LSError GameDataGroup::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(GameData::Serialize(ar), "base::Serialize(ar)");
  // Tested before the version number below, because a network version such as 0x20000 would also
  // pass as an ordinary version of 1 or more.
  if (IsNetworkArchive(ar)) {
    AIGroup *group = ar.IsSaving() ? GetGroup() : nullptr;
    NetworkId id = group ? group->GetNetworkId() : NetworkId{};
    bool found = false;
    if (const LSError result = TransferNetworkId(ar, id, found); result != LSOK) return result;
    if (found) _value = NetworkObjectAs<AIGroup>(id);
    return LSOK;
  }
  // Older archives hold no group reference: the call succeeds and the link stays as it was.
  if (ar.GetArVersion() < 1) return LSOK;
  const LSError result = ar.IsSaving() ? SaveValueRef(ar, GetGroup()) : LoadValueRef(ar, [&](ParamArchive *arRef) {
    // Runs only in the second pass. Without a subclass the saved group was null, so the link is
    // emptied.
    _value = arRef ? AIGroup::LoadRef(*arRef) : nullptr;
    return LSOK;
  });
  if (result != LSOK) ReportFailedStatement("ar.SerializeRef(\"value\", _value, 1)");
  return result;
}

// ---- SIDE ----

RString GameDataSide::GetText() const {
  // A number without a name in the table gives empty text, not an error.
  const RStringB &name = GetEnumName(SideNames, _value);
  return name.GetLength() > 0 ? RString(name.Data()) : RString();
}

bool GameDataSide::IsEqualTo(const GameData *data) const {
  return _value == static_cast<const GameDataSide *>(data)->_value;
}

LSError GameDataSide::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(GameData::Serialize(ar), "base::Serialize(ar)");
  // The side travels by its name in SideNames. After loading, a value such as -1 or 12 is replaced
  // by 4, while 0 to 9 stay as read.
  PAR_CHECK_AS(ar.SerializeEnum("value", _value, 1, SideNames), "ar.SerializeEnum(\"value\", _value, 1)");
  // The name comes from a save or a peer, and commands index side tables by
  // the number: a name outside the table (reported by the archive) loads
  // as the unknown side.
  if (ar.IsLoading() && (_value < 0 || _value > LastSideValue)) _value = UnknownSideValue;
  return LSOK;
}

// ---- TEXT ----

RString GameDataText::GetText() const { return _value ? GetPlainText(_value.GetRef(), nullptr) : RString(); }

bool GameDataText::IsEqualTo(const GameData *data) const {
  const INode *other = static_cast<const GameDataText *>(data)->GetNode();
  // Two empty texts are equal, and an empty one never equals a node. After this line both nodes
  // exist, so IsEqual is not called with null.
  if (!_value || !other) return !_value && !other;
  return _value->IsEqual(other);
}

LSError GameDataText::Serialize(ParamArchive &ar) {
  PAR_CHECK(GameData::Serialize(ar));
  PAR_CHECK(SerializeStructuredText("value", _value, ar));
  return LSOK;
}

// ---- SCRIPT ----

RString GameDataScript::GetText() const {
  const ScriptVM *vm = GetScript();
  return vm ? vm->GetDisplayName() : RString("<NULL-script>");
}

bool GameDataScript::IsEqualTo(const GameData *data) const {
  return GetScript() == static_cast<const GameDataScript *>(data)->GetScript();
}

LSError GameDataScript::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(GameData::Serialize(ar), "base::Serialize(ar)");
  if (ar.IsSaving()) {
    // A script is saved as the number the world knows it by, not as a reference; without a world
    // the number is -1.
    int32_t id = GWorld ? GWorld->FindScriptVM(GetScript()) : -1;
    PAR_CHECK_AS(ar.Serialize("value", id, 1), "ar.Serialize(\"value\", id, 1)");
    return LSOK;
  }
  if (ar.GetPass() != 2) return LSOK;
  int32_t id = -1;
  {
    // The inner block ends the guard before the world is asked, so the archive is already back in
    // its second pass by then.
    ArchivePassScope firstPass(ar, 1);
    // The default of -1 applies when the archive has no such entry.
    PAR_CHECK_AS(ar.Serialize("value", id, 1, -1), "ar.Serialize(\"value\", id, 1, -1)");
  }
  // Looked up in the second pass, so the world's scripts must have been loaded by then for the
  // number to find its script.
  _value = GWorld ? GWorld->GetScriptVM(id) : nullptr;
  return LSOK;
}

// ---- DISPLAY ----

RString GameDataDisplay::GetText() const {
  const Display *display = GetDisplay();
  return display ? FormatNumbered("Display #%d", display->GetIDD()) : RString("No display");
}

bool GameDataDisplay::IsEqualTo(const GameData *data) const {
  return GetDisplay() == static_cast<const GameDataDisplay *>(data)->GetDisplay();
}

LSError GameDataDisplay::Serialize(ParamArchive &ar) {
  // An empty display is saved silently; a live one is reported, and saving still goes on with the
  // base data alone. Loading reads no display either, so the link is left as it was.
  if (ar.IsSaving() && GetDisplay()) {
    FailedCheck(GameStateExtSource::File, GameStateExtSource::DisplaySerializeLine,
                GameStateExtSource::DisplaySerializeMessage);
  }
  return GameData::Serialize(ar);
}

// ---- CONTROL ----

IControl *GameDataControl::GetControl() const {
  // The 2D control wins when both links are live; a 3D control object is represented by its
  // interface, so callers handle both kinds alike.
  if (Control *control = _control.GetLink()) return control;
  if (ControlObject *object = _object.GetLink()) return object->GetInterface();
  return nullptr;
}

GameData *GameDataControl::Clone() const {
  // The copy is made from whichever link is still live, in the same order as GetControl. When the
  // control is gone, the clone is an empty value.
  if (Control *control = _control.GetLink()) return new GameDataControl(control);
  // The object link is locked while the value holds it; the read checks it.
  if (ControlObject *object = _object.GetLockedLink()) return new GameDataControl(object);
  return new GameDataControl();
}

RString GameDataControl::GetText() const {
  if (const Control *control = _control.GetLink()) return FormatNumbered("Control #%d", control->GetIDC());
  if (const ControlObject *object = _object.GetLink()) return FormatNumbered("Object Control #%d", object->GetInterface()->GetIDC());
  return RString("No control");
}

bool GameDataControl::IsEqualTo(const GameData *data) const {
  // Both kinds are compared through their common interface, so two values for the same control are
  // equal and so are two empty ones.
  return GetControl() == static_cast<const GameDataControl *>(data)->GetControl();
}

LSError GameDataControl::Serialize(ParamArchive &ar) {
  PAR_CHECK(GameData::Serialize(ar));
  // Only a live control is reported, and the result is still LSOK, so one control variable does
  // not make the whole save fail.
  if (ar.IsSaving() && GetControl()) {
    FailedCheck(GameStateExtSource::File, GameStateExtSource::ControlSerializeLine,
                GameStateExtSource::ControlSerializeMessage);
  }
  return LSOK;
}

// ---- CONFIG ----

RString GameDataConfig::GetText() const {
  RString text;
  // The names are joined from the root down: the path config.cpp, CfgVehicles, Car prints as
  // config.cpp/CfgVehicles/Car, and an empty path as empty text.
  for (int i = 0; i < _value.path.Size(); ++i) {
    if (i > 0) text = text + RString("/");
    text = text + _value.path[i];
  }
  return text;
}

bool GameDataConfig::IsEqualTo(const GameData *data) const {
  const AutoArray<RString> &own = _value.path;
  const AutoArray<RString> &other = static_cast<const GameDataConfig *>(data)->_value.path;
  // Must come before the loop, which uses the same index in both paths.
  if (other.Size() != own.Size()) return false;
  for (int i = 0; i < own.Size(); ++i) {
    // Names are compared without regard to case, so CfgVehicles equals cfgvehicles, and a null
    // name counts as empty. The entries themselves are not compared.
    if (stricmp(own[i].Data() ? own[i].Data() : "", other[i].Data() ? other[i].Data() : "") != 0) return false;
  }
  return true;
}

LSError GameDataConfig::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(GameData::Serialize(ar), "base::Serialize(ar)");
  // Only the names are stored; the entry points into the loaded configuration and has to be found
  // again after loading.
  PAR_CHECK_AS(ar.SerializeArray("path", _value.path, 1), "ar.SerializeArray(\"path\", _value.path, 1)");
  if (ar.IsSaving()) return LSOK;
  // Dropped before the early return, so that a value with an empty path cannot keep an entry from
  // before the load.
  _value.entry = ParamEntryPtr();
  if (_value.path.Size() == 0) return LSOK;
  ParamFile &root = Pars();
  // A different configuration is reported but does not stop the load: the names are still looked
  // up in the present one.
  if (!CheckCompatibleConfigs(_value.path[0].Data(), root.GetName().Data())) {
    FailedAssertion(GameStateExtSource::File, GameStateExtSource::CompatibleConfigsLine,
                    GameStateExtSource::CompatibleConfigsExpression);
  }
  // The path comes from a saved game: each name is looked up as ">>" looks
  // it up, but nothing is looked up inside a value entry (which would be
  // reported) and an empty name finds nothing.
  ParamEntryPtr entry(&root, &root);
  // Starts at 1 because path[0] is the name of the file itself, which the root already stands for;
  // a path of one name gives the root. A name that is not found makes the entry null and ends the
  // loop, so the value never ends up at a parent of what was saved.
  for (int i = 1; i < _value.path.Size() && entry; ++i) {
    const char *name = _value.path[i].Data();
    if (!entry->IsClass() || !name || !*name) {
      entry = ParamEntryPtr();
      break;
    }
    entry = FindConfigMember(*entry, name);
  }
  _value.entry = entry;
  return LSOK;
}

// ---- TARGET ----

RString GameDataTarget::GetText() const {
  const Target *target = GetTarget();
  return target ? target->GetDebugName() : RString("<NULL-target>");
}

bool GameDataTarget::IsEqualTo(const GameData *data) const {
  return GetTarget() == static_cast<const GameDataTarget *>(data)->GetTarget();
}

LSError GameDataTarget::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(GameData::Serialize(ar), "base::Serialize(ar)");
  // As with groups, an older archive has no reference to read or write, and the link is left
  // alone.
  if (ar.GetArVersion() < 1) return LSOK;
  const LSError result = ar.IsSaving() ? SaveValueRef(ar, GetTarget()) : LoadValueRef(ar, [&](ParamArchive *arRef) {
    Target *target = nullptr;
    if (arRef) {
      // The subclass is an archive of its own, so its pass is set here, separately from that of
      // the parent, to let ReadRef read its plain values.
      ArchivePassScope firstPass(*arRef, 1);
      // A failure leaves the lambda before the link is assigned; LoadValueRef still closes the
      // subclass and passes the error on.
      PAR_CHECK_AS(Target::ReadRef(*arRef, target), "LoadRefT(value, arRef)");
    }
    _value = target;
    return LSOK;
  });
  if (result != LSOK) ReportFailedStatement("ar.SerializeRef(\"value\", _value, 1)");
  return result;
}

// ---- values ----

namespace {
// Every game value makes sure the global evaluator knows the game's types.
GameData *WithGlobalTypes(GameData *data) {
  // Returns its argument so that the registration fits into the constructors' initialiser lists,
  // where the base value is made. It runs for every value, which relies on repeated registration
  // doing nothing.
  AddGameStateExtTypesToGlobalState();
  return data;
}
} // namespace

GameValueExt::GameValueExt(Object *object) : GameValue(WithGlobalTypes(new GameDataObject(object))) {}
GameValue ObjectScriptValue(Object *object) { return GameValueExt(object); }
GameValue GroupScriptValue(AIGroup *group) { return GameValueExt(group); }
GameValueExt::GameValueExt(AIGroup *group) : GameValue(WithGlobalTypes(new GameDataGroup(group))) {}
GameValueExt::GameValueExt(int32_t side) : GameValue(WithGlobalTypes(new GameDataSide(side))) {}
GameValueExt::GameValueExt(Display *display) : GameValue(WithGlobalTypes(new GameDataDisplay(display))) {}
GameValueExt::GameValueExt(Control *control) : GameValue(WithGlobalTypes(new GameDataControl(control))) {}
// Shares its data class with the 2D control constructor above; the pointer type decides which of
// the two links is filled.
GameValueExt::GameValueExt(ControlObject *object) : GameValue(WithGlobalTypes(new GameDataControl(object))) {}

// The interface's script values (lib/Ui/uiControls.hpp).
GameValue ControlScriptValue(Control *control) { return GameValueExt(control); }
GameValue ControlObjectScriptValue(ControlObject *object) { return GameValueExt(object); }
// A container that is not a Display, or a null one, gives a display value with an empty link,
// which prints as "No display".
GameValue DisplayScriptValue(ControlsContainer *container) { return GameValueExt(dynamic_cast<Display *>(container)); }
GameValueExt::GameValueExt(Target *target) : GameValue(WithGlobalTypes(new GameDataTarget(target))) {}
GameValueExt::GameValueExt(ScriptVM *vm) : GameValue(WithGlobalTypes(new GameDataScript(vm))) {}
GameValueExt::GameValueExt(INode *node) : GameValue(WithGlobalTypes(new GameDataText(node))) {}
GameValueExt::GameValueExt(const GameConfigValue &value) : GameValue(WithGlobalTypes(new GameDataConfig(value))) {}

GameValue CreateGameSide(int32_t side) { return GameValueExt(side); }
GameValue CreateGameControl(Control *control) { return GameValueExt(control); }
GameValue CreateGameControlObject(ControlObject *object) { return GameValueExt(object); }
// Makes the same value as ObjectScriptValue; both go through the Object constructor and so
// register the types as well.
GameValue CreateGameObject(Object *object) { return GameValueExt(object); }
