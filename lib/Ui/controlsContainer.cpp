// The controls container: its lists, focus moves, exit protocol, drawing,
// drag and drop, key hints, display events, interface sounds and cursor.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "El/Stringtable/stringtable.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/contextMenu.hpp"
#include "lib/Ui/controlFactory.hpp"
#include "lib/Ui/controlObject.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/staticControls.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/soundSystem.hpp"
#include "lib/World/world.hpp"

// ---- references ----

ControlRef::ControlRef(int kind, Control *control) : _kind(control ? kind : KindNone), _control(control) {}

// Keeps the object itself rather than its control interface, since the interface is asked for anew
// on each Get. A null object gives an empty reference of kind KindNone.
ControlRef::ControlRef(ControlObject *object) : _kind(object ? KindObject : KindNone), _object(object) {}

// The link is resolved on every call, so callers test the result for null instead of keeping the
// pointer. The cast back to ControlObject relies on KindObject being set by the constructor that
// takes a ControlObject.
IControl *ControlRef::Get() const {
  switch (_kind) {
  case KindBackground:
  case KindControl:
    return _control.GetLink();
  case KindObject:
    if (Object *object = _object.GetLink()) return static_cast<ControlObject *>(object)->GetInterface();
    return nullptr;
  default:
    return nullptr;
  }
}

// ---- display events ----

const EnumNameEntry DisplayEventNames[] = {
    {DELoad, "Load"},
    {DEUnload, "Unload"},
    {DEChildDestroyed, "ChildDestroyed"},
    {DEKeyDown, "KeyDown"},
    {DEKeyUp, "KeyUp"},
    {DEChar, "Char"},
    {DEMouseButtonDown, "MouseButtonDown"},
    {DEMouseButtonUp, "MouseButtonUp"},
    {DEMouseMoving, "MouseMoving"},
    {DEMouseHolding, "MouseHolding"},
    {DEMouseZChanged, "MouseZChanged"},
    {-1, ""},
};

int32_t FindDisplayEvent(const char *name) { return FindEventIndex(DisplayEventNames, name); }

// Entry i names the configuration array that LoadSounds reads into _sounds[i], so the order here
// decides which sound each index plays. A key added or moved must keep in step with UISoundCount
// and the sound indices.
const char *const UISoundKeys[UISoundCount] = {
    "soundOK",
    "soundFail",
    "soundCancel",
    "soundChangeFocus",
    "soundChangeFocusFailed",
    "soundWhiteProcessed",
    "soundBlackProcessed",
    "soundXProcessed",
    "soundYProcessed",
    "soundStartProcessed",
    "soundLeftTriggerProcessed",
    "soundRightTriggerProcessed",
    "soundLeft",
    "soundRight",
    "soundUp",
    "soundDown",
};

// ---- construction ----

ControlsContainer::ControlsContainer() {
  Init();
  SetCursor("Arrow");
  // OnDraw shows no tooltip until uiTime has reached this value, so a new container stays without
  // one for the first 1200 units of uiTime.
  _tooltipDue = Glob().uiTime + 1200;
}

ControlsContainer::~ControlsContainer() {
  // Controls that scripts still hold outlive their container: they forget it.
  for (int i = 0; i < _controlsBackground.Size(); ++i)
    if (_controlsBackground[i]) _controlsBackground[i]->SetParent(nullptr);
  for (int i = 0; i < _objects.Size(); ++i)
    if (_objects[i]) _objects[i]->SetParent(nullptr);
  for (int i = 0; i < _controls.Size(); ++i)
    if (_controls[i]) _controls[i]->SetParent(nullptr);
}

namespace {
// Gives the entry when it is a single value, and null when it is missing, a class or an array.
// Callers can then treat a key of the wrong form like an absent one.
ParamEntryPtr CtrValue(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls.FindEntry(name);
  return entry && !entry->IsClass() && !entry->IsArray() ? entry : ParamEntryPtr();
}
// Takes a pointer so that lookups can be chained: a missing outer class is passed on as null and
// the inner lookup gives null too.
ParamEntryPtr CtrClass(const ParamEntry *cls, const char *name) {
  if (!cls || !cls->IsClass()) return ParamEntryPtr();
  ParamEntryPtr entry = cls->FindEntry(name);
  return entry && entry->IsClass() ? entry : ParamEntryPtr();
}
} // namespace

// Every key is optional. One that is missing or has the wrong form leaves its member as it was,
// and without the DragAndDropFont class nothing is touched.
void ControlsContainer::ReadDragSettings() {
  ParamEntryPtr ui = CtrClass(&Pars(), "CfgInGameUI");
  ParamEntryPtr drag = CtrClass(ui.GetPointer(), "DragAndDropFont");
  if (!drag) return;
  if (ParamEntryPtr font = CtrValue(*drag, "font"); font && GEngine) {
    const FontID id = GetFontID(font->GetValue().Data());
    _dragFont = GEngine->LoadFont(id.name, id.languageId);
  }
  if (ParamEntryPtr size = CtrValue(*drag, "size")) _dragSize = size->GetFloat();
  // The colours are looked up directly because CtrValue rejects arrays, which is the form a colour
  // must have here.
  ParamEntryPtr enabled = drag->FindEntry("colorEnabled"), disabled = drag->FindEntry("colorDisabled");
  if (enabled && enabled->IsArray()) _dragColorEnabled = GetPackedColor(*enabled);
  if (disabled && disabled->IsArray()) _dragColorDisabled = GetPackedColor(*disabled);
  if (ParamEntryPtr hide = CtrValue(*drag, "hideCursor")) _hideCursorWhileDragging = hide->GetBool();
}

namespace {
// The parent is cleared before the list lets go, because a control that is also held elsewhere
// lives on and would otherwise keep pointing at this container.
template <class List> void CtrReleaseList(List &list) {
  for (int i = 0; i < list.Size(); ++i)
    if (list[i]) list[i]->SetParent(nullptr);
  list.Clear();
}
} // namespace

// Brings the container back to an empty, open state. An exit code of -1 means that no exit has
// been asked for; IsDone and OnDraw test its sign.
void ControlsContainer::Init() {
  _drawUnderChild = _displayMoving = false;
  _idd = _exitCode = -1;
  CtrReleaseList(_controlsBackground);
  CtrReleaseList(_objects);
  CtrReleaseList(_controls);
  _lastCursorX = GInput().cursorX, _lastCursorY = GInput().cursorY;
  _clickPending = false;
  _focused.Clear(), _pressed.Clear(), _rightPressed.Clear(), _defaultCtrl.Clear(), _mouseOver.Clear();
  EndDrag();
  ReadDragSettings();
}

// A null is stored as an empty slot, here and in the two methods below. That is why code walking
// the lists tests each element before using it.
void ControlsContainer::AddBackgroundControl(Control *control) {
  if (control) control->SetParent(this);
  _controlsBackground.Add(control);
}

void ControlsContainer::AddObject(ControlObject *object) {
  if (object) object->SetParent(this);
  _objects.Add(object);
}

void ControlsContainer::AddControl(Control *control) {
  if (control) control->SetParent(this);
  _controls.Add(control);
}

// Does nothing for a control that is not directly in one of the three lists. The control is still
// in its list while the focus moves on, because that step starts from its place.
void ControlsContainer::RemoveControl(IControl *control) {
  const ControlIndex at = IndexOf(control);
  if (at.list == 0) return;
  // Held until it is out of the list and the references are settled.
  Ref<IControl> hold(control);
  OnCtrlDestroyed(control);
  // Moving the focus runs handlers that may add or remove controls, so the earlier index can be
  // stale. If a handler has already removed this control, there is nothing left to delete.
  const ControlIndex now = IndexOf(control);
  if (now.list == 0) return;
  control->SetParent(nullptr);
  if (now.list == 1) _controlsBackground.Delete(now.index);
  if (now.list == 2) _objects.Delete(now.index);
  if (now.list == 3) _controls.Delete(now.index);
}

// Orders the objects by rising depth. DrawObjects walks the result from the end, so far objects
// come first, and GetCtrlAt from the start, so the nearest hit wins. Empty slots count as depth 0.
void ControlsContainer::SortObjects() {
  if (_objects.Size() < 2) return;
  // The copies hold references, so no object is released while the slots of _objects are
  // overwritten one after another.
  std::vector<Ref<ControlObject>> sorted;
  for (int i = 0; i < _objects.Size(); ++i) sorted.push_back(_objects[i]);
  std::stable_sort(sorted.begin(), sorted.end(), [](const Ref<ControlObject> &a, const Ref<ControlObject> &b) {
    const float da = a ? a->GetDepth() : 0, db = b ? b->GetDepth() : 0;
    if (da != db) return da < db;
    // Equal depths keep one order from frame to frame: by address.
    return std::less<const ControlObject *>()(a.GetRef(), b.GetRef());
  });
  for (int i = 0; i < int(sorted.size()); ++i) _objects[i] = sorted[i];
}

// The default factory. A display overrides it when it needs a control of its own or wants to keep
// a pointer to one, as DisplayConfigureControllers does.
Control *ControlsContainer::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  return CreateControlOfType(this, type, idc, cls);
}

ControlObject *ControlsContainer::OnCreateObject(int32_t type, int32_t idc, const ParamEntry &cls) {
  return CreateObjectOfType(this, type, idc, cls);
}

// ---- places in the lists ----

int ControlsContainer::ListSize(int list) const {
  // The list numbers used throughout are 1 for the background, 2 for the objects and 3 for the
  // controls. Any other number has size 0, so the range checks in ControlAt and RefAt also turn
  // away the "no place" index.
  switch (list) {
  case 1:
    return _controlsBackground.Size();
  case 2:
    return _objects.Size();
  case 3:
    return _controls.Size();
  default:
    return 0;
  }
}

// Gives null for an index out of range and for an empty slot. For an object it gives the object's
// control interface, which is the pointer that IndexOf compares with.
IControl *ControlsContainer::ControlAt(const ControlIndex &index) const {
  if (index.index < 0 || index.index >= ListSize(index.list)) return nullptr;
  if (index.list == 1) return _controlsBackground[index.index];
  if (index.list == 3) return _controls[index.index];
  ControlObject *object = _objects[index.index];
  return object ? object->GetInterface() : nullptr;
}

// Works like ControlAt but keeps the kind of list, which OnDraw later needs to draw the focused
// control in the right layer.
ControlRef ControlsContainer::RefAt(const ControlIndex &index) const {
  if (index.index < 0 || index.index >= ListSize(index.list)) return ControlRef();
  if (index.list == 1) return ControlRef(ControlRef::KindBackground, _controlsBackground[index.index]);
  if (index.list == 3) return ControlRef(ControlRef::KindControl, _controls[index.index]);
  return ControlRef(_objects[index.index].GetRef());
}

// A linear search by address over the elements of the lists themselves. A control nested inside a
// group is not found by it, and the result then has list 0.
ControlIndex ControlsContainer::IndexOf(const IControl *control) const {
  if (!control) return ControlIndex();
  for (int list = 1; list <= 3; ++list)
    for (int i = 0; i < ListSize(list); ++i)
      if (ControlAt(ControlIndex{list, i}) == control) return ControlIndex{list, i};
  return ControlIndex();
}

// A null or a control that is not directly in a list gives an empty reference, so SetMouseOver and
// SetDefault called with one clear what was stored.
ControlRef ControlsContainer::RefTo(IControl *control) const { return RefAt(IndexOf(control)); }

void ControlsContainer::SetMouseOver(IControl *control) { _mouseOver = RefTo(control); }

// ---- lookup ----

IControl *ControlsContainer::FirstAnswer(IControl *(*ask)(IControl &control, int32_t value), int32_t value) const {
  // The lists are asked in the order background, objects, controls, and the first answer that is
  // not null ends the search. With two controls answering to the same idc, the one in the
  // background wins.
  for (int list = 1; list <= 3; ++list) {
    for (int i = 0; i < ListSize(list); ++i) {
      IControl *control = ControlAt(ControlIndex{list, i});
      if (IControl *found = control ? ask(*control, value) : nullptr) return found;
    }
  }
  return nullptr;
}

// Each control answers for itself and may return a control other than itself. The lambda captures
// nothing, which lets it convert to the plain function pointer FirstAnswer takes; the idc travels
// as the separate value.
IControl *ControlsContainer::GetCtrl(int32_t idc) const {
  return FirstAnswer([](IControl &control, int32_t idc) { return control.GetCtrl(idc); }, idc);
}

// Searches the layers in the reverse of their drawing order, so what lies on top is hit first.
// Within a list the first hit wins, which favours the context menu inserted at place 0. Hidden and
// disabled controls let the point through to what is below.
IControl *ControlsContainer::GetCtrlAt(float x, float y) {
  auto hit = [x, y](IControl *control) {
    return control && control->IsVisible() && control->IsEnabled() && control->IsInside(x, y);
  };
  for (int i = 0; i < _controls.Size(); ++i)
    if (hit(_controls[i])) return _controls[i]->GetCtrlAt(x, y);
  // Depths may have changed since the last draw, so the objects are sorted again before the
  // nearest one is looked for.
  if (_objects.Size() > 0) SortObjects();
  for (int i = 0; i < _objects.Size(); ++i) {
    IControl *control = _objects[i] ? _objects[i]->GetInterface() : nullptr;
    if (hit(control)) return control->GetCtrlAt(x, y);
  }
  for (int i = 0; i < _controlsBackground.Size(); ++i)
    if (hit(_controlsBackground[i])) return _controlsBackground[i]->GetCtrlAt(x, y);
  return nullptr;
}

IControl *ControlsContainer::FindShortcutCtrl(int32_t key) const {
  return FirstAnswer([](IControl &control, int32_t key) { return control.GetShortcutCtrl(key); }, key);
}

// _focused refers to an element of the lists; that element is then asked which control has the
// focus inside it. The result can therefore be one that IndexOf does not find. GetDefault works
// the same way.
IControl *ControlsContainer::GetFocused() const {
  IControl *focused = _focused.Get();
  return focused ? focused->GetFocused() : nullptr;
}

IControl *ControlsContainer::GetDefault() const {
  IControl *control = _defaultCtrl.Get();
  return control ? control->GetDefault() : nullptr;
}

void ControlsContainer::SetDefault(IControl *control) { _defaultCtrl = RefTo(control); }

void ControlsContainer::MoveAll(float dx, float dy) {
  for (int list = 1; list <= 3; ++list)
    for (int i = 0; i < ListSize(list); ++i)
      if (IControl *control = ControlAt(ControlIndex{list, i})) control->Move(dx, dy);
}

// IsReadyToDraw stands to the left of the &&, so each control is asked even after an earlier one
// has said no. Swapping the operands would skip the rest.
bool ControlsContainer::AreAllReady() const {
  bool ready = true;
  for (int list = 1; list <= 3; ++list)
    for (int i = 0; i < ListSize(list); ++i)
      if (IControl *control = ControlAt(ControlIndex{list, i})) ready = control->IsReadyToDraw() && ready;
  return ready;
}

// ---- focus ----

bool ControlsContainer::SetFocusTo(const ControlIndex &index, int direction, bool vertical) {
  // Both controls are held because the focus handlers called below may remove either of them from
  // the container.
  Ref<IControl> current(GetFocused());
  Ref<IControl> next(ControlAt(index));
  if (next) {
    // Compares the inner focused controls, so asking for the focus where it already rests succeeds
    // without firing any handler. A hidden or disabled target is refused before the old control is
    // disturbed.
    if (next->GetFocused() == current.GetRef()) return true;
    if (!next->IsVisible() || !next->IsEnabled()) return false;
  }
  // The control losing the focus may refuse. This comes before the new one is told anything, so a
  // refusal leaves the focus where it was.
  if (current && !current->KillFocus()) return false;
  if (next) {
    next->OnEvent(CESetFocus);
    next->SetFocus(direction, vertical);
    OnCtrlFocused(next);
  }
  // The handlers above may have moved the control: its place is found
  // again.
  _focused = next ? RefTo(next) : ControlRef();
  // Must follow the assignment of _focused, since the hints are taken from the control that
  // GetFocused reports.
  UpdateKeyHints();
  return true;
}

bool ControlsContainer::FocusCtrl(int32_t idc) {
  for (int list = 1; list <= 3; ++list) {
    for (int i = 0; i < ListSize(list); ++i) {
      IControl *control = ControlAt(ControlIndex{list, i});
      // A control matches by its own idc or by passing the focus on to something inside it. In the
      // second case the outer control still has to take the container's focus. The first match
      // decides: if SetFocusTo refuses, no further control is tried.
      if (control && (control->GetIDC() == idc || control->FocusCtrl(idc)))
        return SetFocusTo(ControlIndex{list, i}, 0, false);
    }
  }
  return false;
}

bool ControlsContainer::FocusCtrl(IControl *control) {
  const ControlIndex at = IndexOf(control);
  return at.list != 0 && SetFocusTo(at, 0, false);
}

ControlIndex ControlsContainer::StepNext(const ControlIndex &from) const {
  if (from.list >= 1 && from.index + 1 < ListSize(from.list)) return ControlIndex{from.list, from.index + 1};
  // The first element of the next non-empty list, around the end.
  const int start = from.list >= 1 ? from.list : 0;
  for (int step = 1; step <= 3; ++step) {
    // After the last element of list 3 this gives (3 + 1 - 1) % 3 + 1 = 1. Step 3 comes back to
    // the starting list, so a lone non-empty list wraps to its own first element. From no place,
    // start is 0 and list 1 is tried first.
    const int list = (start + step - 1) % 3 + 1;
    if (ListSize(list) > 0) return ControlIndex{list, 0};
  }
  return ControlIndex();
}

ControlIndex ControlsContainer::StepPrev(const ControlIndex &from) const {
  if (from.list >= 1 && from.index >= 1) return ControlIndex{from.list, from.index - 1};
  // The last element of the previous non-empty list, around the start.
  const int start = from.list >= 1 ? from.list : 1;
  for (int step = 1; step <= 3; ++step) {
    // The + 5 keeps the operand of % positive. From the start of list 1 the first try is (1 - 1 +
    // 5) % 3 + 1 = 3, and from list 3 it is (3 - 1 + 5) % 3 + 1 = 2. From no place, the search
    // begins with list 3.
    const int list = (start - step + 5) % 3 + 1;
    if (ListSize(list) > 0) return ControlIndex{list, ListSize(list) - 1};
  }
  return ControlIndex();
}

// Moves the focus to the nearest visible, enabled control before or after the given place. The
// leaving control, which OnCtrlDestroyed passes while it is still in its list, is passed over.
bool ControlsContainer::CycleFocus(bool forwards, ControlIndex at, const IControl *leaving) {
  const int count = ListSize(1) + ListSize(2) + ListSize(3);
  if (count == 0) return false;
  const int direction = forwards ? 2 : 1;
  // Empty slots are counted too, so count steps visit each slot once and end at the starting
  // place. A lone focusable control thus finds itself again, and the loop ends even when nothing
  // can take the focus.
  for (int step = 0; step < count; ++step) {
    at = forwards ? StepNext(at) : StepPrev(at);
    IControl *control = ControlAt(at);
    if (control && control != leaving && control->IsVisible() && control->IsEnabled())
      return SetFocusTo(at, direction, false);
  }
  // No control can take the focus, so it is given up altogether, unless the current control
  // refuses. The caller gets false either way.
  SetFocusTo(ControlIndex(), direction, false);
  return false;
}

// Without a focus the index has no place, so NextCtrl starts at the first element of the lists and
// PrevCtrl at the last one.
bool ControlsContainer::NextCtrl() { return CycleFocus(true, IndexOf(_focused.Get()), nullptr); }
bool ControlsContainer::PrevCtrl() { return CycleFocus(false, IndexOf(_focused.Get()), nullptr); }

// Rows are the stretches between CTLineBreak controls, and the list is treated as a ring. With A,
// B, break, C, D, break at 0 to 5, down from B finds the break at 2 and searches C and D; down
// from D finds the break at 5 and wraps to A and B; up from C searches B and then A.
bool ControlsContainer::FocusRow(bool down) {
  const ControlIndex focus = IndexOf(_focused.Get());
  // The objects have no line breaks, so there, and without a focus, moving by rows becomes plain
  // stepping.
  if (focus.list != 1 && focus.list != 3) return down ? NextCtrl() : PrevCtrl();
  const RefArray<Control> &list = focus.list == 1 ? _controlsBackground : _controls;
  const int n = list.Size();
  auto isBreak = [&list](int i) { return list[i] && list[i]->GetType() == CTLineBreak; };
  // In C++ the remainder of a negative number is negative or zero, so n is added before the second
  // %. For n = 6, -1 becomes (-1 + 6) % 6 = 5.
  auto wrap = [n](int i) { return (i % n + n) % n; };
  const int step = down ? 1 : -1;
  // The line break that ends the focused row (down) or begins it (up).
  int lineBreak = -1;
  for (int i = wrap(focus.index + step), guard = 0; guard < n && i != focus.index; i = wrap(i + step), ++guard) {
    if (isBreak(i)) {
      lineBreak = i;
      break;
    }
  }
  if (lineBreak < 0) return down ? NextCtrl() : PrevCtrl();
  // Up: the row before is the one that ends at the break that begins ours.
  const int first = wrap(lineBreak + step);
  // The element after the break is the focused control itself, so the list has a single row and
  // going down steps to the next control instead.
  if (down && first == focus.index) return NextCtrl();
  const Control *focused = list[focus.index];
  const float centre = focused->GetPosition().x + focused->GetPosition().w * 0.5f;
  // The last element the walk may look at: one step further would be the focused control again.
  const int stop = wrap(focus.index - step);
  int best = -1;
  float bestDistance = 0;
  for (int i = first, guard = 0; guard < n; i = wrap(i + step), ++guard) {
    if (i == focus.index || isBreak(i)) break;
    const Control *control = list[i];
    if (control && control->IsVisible() && control->IsEnabled()) {
      const Control::Rect &r = control->GetPosition();
      // The horizontal gap between the focused control's centre and this control, 0 when the
      // centre lies within its width. With the centre at 0.5, a control from 0.1 to 0.3 is 0.2
      // away and one starting at 0.6 is 0.1 away, so the second is taken. On a tie the first one
      // met stays.
      const float distance = centre < r.x ? r.x - centre : centre > r.x + r.w ? centre - r.x - r.w : 0;
      if (best < 0 || distance < bestDistance) best = i, bestDistance = distance;
    }
    if (i == stop) break;
  }
  // The row is empty or nothing in it can take the focus, so the move falls back to plain stepping
  // rather than trying a further row.
  if (best < 0) return down ? NextCtrl() : PrevCtrl();
  return SetFocusTo(ControlIndex{focus.list, best}, down ? 2 : 1, true);
}

bool ControlsContainer::FocusDown() { return FocusRow(true); }
bool ControlsContainer::FocusUp() { return FocusRow(false); }

// ---- the exit protocol ----

void ControlsContainer::OnButtonClicked(int32_t idc) {
  // These two buttons end the container with their own idc as the exit code. Once an exit code is
  // set, a further click does not replace it.
  if ((idc == 1 || idc == 2) && _exitCode < 0) Exit(idc);
}

void ControlsContainer::CreateQuestionBox(const RString &text, int32_t idd) {
  const MsgBoxButton yes{LocalizeStringByName("STR_DISP_XBOX_HINT_YES"), MsgBoxButton::PadKeyA};
  const MsgBoxButton no{LocalizeStringByName("STR_DISP_XBOX_HINT_NO"), MsgBoxButton::PadKeyB};
  CreateMsgBox(3, text, idd, false, &yes, &no);
}

bool ControlsContainer::CanDestroy() {
  for (int list = 1; list <= 3; ++list) {
    for (int i = 0; i < ListSize(list); ++i) {
      Ref<IControl> control(ControlAt(ControlIndex{list, i}));
      if (!control) continue;
      // The script handlers are asked before the control itself, and either can veto the exit; the
      // remaining controls are then not asked. The reference keeps the control alive should a
      // handler remove it.
      if (!control->OnCanDestroyEvent(_exitCode) || !control->CanDestroy(_exitCode)) return false;
    }
  }
  return true;
}

// The display's own Unload event comes first, before any control has been told to end, so its
// handlers still find the controls in use. Each control then gets its event before its OnDestroy.
void ControlsContainer::OnDestroy() {
  OnEvent(DEUnload, float(_exitCode));
  for (int list = 1; list <= 3; ++list) {
    for (int i = 0; i < ListSize(list); ++i) {
      Ref<IControl> control(ControlAt(ControlIndex{list, i}));
      if (!control) continue;
      control->OnEvent(CEDestroy, float(_exitCode));
      control->OnDestroy(_exitCode);
    }
  }
  _destroyed = true;
}

// Polled to carry out an exit asked for by Exit: a negative code means the container stays open,
// otherwise CanDestroy is asked and OnDestroy runs. The _destroyed flag keeps later calls from
// running OnDestroy twice.
bool ControlsContainer::IsDone() {
  if (_exitCode < 0) return false;
  if (_destroyed) return true;
  if (!CanDestroy()) {
    // A veto cancels the request. Back at -1 the container draws again and accepts a new exit, for
    // example from the next button click.
    _exitCode = -1;
    return false;
  }
  OnDestroy();
  return true;
}

// The focus is left out on purpose of this list: OnCtrlDestroyed has to pass it on to another
// control, not merely drop it.
void ControlsContainer::ClearReferences(const IControl *control) {
  for (ControlRef *ref : {&_pressed, &_rightPressed, &_defaultCtrl, &_mouseOver})
    if (ref->Is(control)) ref->Clear();
}

void ControlsContainer::OnCtrlDestroyed(IControl *control) {
  if (!control) return;
  if (_focused.Is(control)) {
    // The focus moves on from the leaving control's place; the control
    // itself, still in its list, never gets it back.
    const ControlIndex at = IndexOf(control);
    // Cleared before the search, so SetFocusTo sees no current control. The leaving one is not
    // asked by KillFocus and cannot hold up its own removal.
    _focused.Clear();
    CycleFocus(true, at, control);
  }
  ClearReferences(control);
}

void ControlsContainer::OnControllerRemoved() {
  if (GWorld) GWorld->CreateControllerRemovedMessage();
}

RString ControlsContainer::GetKeyHint(int32_t key) const {
  for (int i = 0; i < _keyHints.Size(); ++i)
    if (_keyHints[i].key == key) return _keyHints[i].hint;
  return RString("");
}

// ---- drag and drop ----

void ControlsContainer::OnLBDrag(int32_t idc, CListBox *list, int32_t row) {
  // The source and the rows are replaced before the row is checked, so a missing list or an
  // invalid row leaves an empty set and nothing of an earlier drag.
  _dragSource = idc;
  _dragRows.Clear();
  if (!list || !list->InList(row)) return;
  const bool multi = (list->GetStyle() & CListBox::MultiSelection) != 0;
  // Dragging one of the selected rows takes the whole selection along, in list order. Dragging a
  // row outside the selection, or in a list without multiple selection, takes that row alone.
  if (multi && list->IsItemSelected(row)) {
    for (int i = 0; i < list->GetSize(); ++i)
      if (list->IsItemSelected(i)) _dragRows.Add(list->GetItem(i));
  } else {
    _dragRows.Add(list->GetItem(row));
  }
}

// ---- context menu ----

void ControlsContainer::CreateContextMenu(float x, float y, int32_t idc, const ParamEntry &cls,
                                          const GameValue &value) {
  // Any open menu goes first, so this method leaves at most one menu in the container.
  DestroyContextMenu();
  Ref<CContextMenu> menu = new CContextMenu(this, idc, cls);
  // The display may refuse the menu. It is not in a list yet, so cutting its link to the parent is
  // all there is to undo. Layout waits until after this call and so sees what the handler has done
  // to the menu.
  if (!OnContextMenuCreate(menu, x, y, idc, value)) {
    menu->SetParent(nullptr);
    return;
  }
  menu->Layout(x, y);
  menu->SetParent(this);
  // Place 0 makes GetCtrlAt find the menu before the other controls. It moves them all up by one,
  // which spoils any ControlIndex kept from before but not a ControlRef, which holds no position.
  _controls.Insert(0, menu.GetRef());
  SetFocusTo(ControlIndex{3, 0}, 2, false);
}

void ControlsContainer::DestroyContextMenu() {
  for (int i = 0; i < _controls.Size(); ++i) {
    if (_controls[i] && _controls[i]->GetType() == CTContextMenu) {
      RemoveControl(_controls[i]);
      // The removal has changed the list and may have run focus handlers, so the walk must not go
      // on.
      return;
    }
  }
}

// ---- key hints ----

void ControlsContainer::UpdateKeyHints() {
  // The step of 2 visits lists 1 and 3 and leaves out the objects.
  for (int list = 1; list <= 3; list += 2) {
    for (int i = 0; i < ListSize(list); ++i) {
      Ref<IControl> control(ControlAt(ControlIndex{list, i}));
      auto *desc = dynamic_cast<CXKeyDesc *>(control.GetRef());
      if (!desc || desc->GetType() != CTXKeyDesc) continue;
      IControl *focused = GetFocused();
      // The focused control's own hint takes precedence and is passed on with true. An empty one,
      // or no focus at all, falls back to the container's hint with false.
      const RString hint = focused ? focused->GetKeyHint(desc->GetKey()) : RString();
      if (hint.GetLength() > 0)
        desc->SetHint(hint, true);
      else
        desc->SetHint(GetKeyHint(desc->GetKey()), false);
    }
  }
}

// ---- display events ----

namespace {
// Builds the argument array for the handlers: the display comes first, then the event's own values
// in the order given. The extra 1 in the size is for the display.
GameArrayType CtrArgs(ControlsContainer *display, std::initializer_list<GameValue> values) {
  GameArrayType array;
  array.Realloc(int(values.size()) + 1);
  array.Add(DisplayScriptValue(display));
  for (const GameValue &value : values) array.Add(value);
  return array;
}
bool CtrFire(const EventHandlers &list, GameArrayType arguments) {
  if (list.Size() == 0) return false;
  return RunEventHandlers(list, GameValue(arguments), HandlerRun::FirstTrue);
}
} // namespace

// This and the overloads below look for handlers before building the arguments, so an event nobody
// listens to costs no script array.
void ControlsContainer::OnEvent(DisplayEvent event) {
  if (_events[event].Size() > 0) CtrFire(_events[event], CtrArgs(this, {}));
}
void ControlsContainer::OnEvent(DisplayEvent event, float value) {
  if (_events[event].Size() > 0) CtrFire(_events[event], CtrArgs(this, {GameValue(value)}));
}
void ControlsContainer::OnEvent(DisplayEvent event, ControlsContainer *child, int32_t exitCode) {
  if (_events[event].Size() > 0)
    CtrFire(_events[event], CtrArgs(this, {DisplayScriptValue(child), GameValue(float(exitCode))}));
}
// The one overload that returns the handlers' result, so the caller can learn whether a handler
// took the key. Without handlers the answer is false.
bool ControlsContainer::OnEvent(DisplayEvent event, float key, bool shift, bool ctrl, bool alt) {
  if (_events[event].Size() == 0) return false;
  return CtrFire(_events[event], CtrArgs(this, {GameValue(key), GameValue(shift), GameValue(ctrl), GameValue(alt)}));
}
void ControlsContainer::OnEvent(DisplayEvent event, float button, float x, float y, bool shift, bool ctrl, bool alt) {
  if (_events[event].Size() > 0)
    CtrFire(_events[event], CtrArgs(this, {GameValue(button), GameValue(x), GameValue(y), GameValue(shift),
                                           GameValue(ctrl), GameValue(alt)}));
}
void ControlsContainer::OnEvent(DisplayEvent event, float dx, float dy) {
  if (_events[event].Size() > 0) CtrFire(_events[event], CtrArgs(this, {GameValue(dx), GameValue(dy)}));
}

// The key travels as a float like other script numbers. A float holds whole numbers up to 16777216
// exactly, so a pad code such as 0x50008 (327688) arrives unchanged.
bool ControlsContainer::OnKeyEvent(DisplayEvent event, int32_t key) {
  const Input &input = GInput();
  return OnEvent(event, float(key), input.IsShiftHeld(), input.IsCtrlHeld(), input.IsAltHeld());
}

// ---- drawing ----

void ControlsContainer::DrawControl(Control *control, UIViewport *viewport, float alpha) {
  // UpdateAnimations comes before the visibility test, so a hidden control's animation also runs
  // on and can bring it into view in the same frame. The opacities multiply: a control at 0.5 in a
  // container at 0.5 is drawn at 0.25.
  Ref<Control> hold(control);
  control->UpdateAnimations();
  if (control->IsVisible()) control->Draw(viewport, alpha * control->GetAlpha());
}

void ControlsContainer::OnDraw(EntityAI *, float alpha) {
  if (_exitCode >= 0) return;
  for (int i = 0; i < _objects.Size(); ++i)
    if (Ref<ControlObject> object = _objects[i]) object->UpdateUI();
  // Sorted after every object has been updated, because UpdateUI may change the depths.
  SortObjects();
  UIViewport *viewport = _controlsBackground.Size() > 0 || _controls.Size() > 0 ? GetUIViewport2D() : nullptr;
  // The focused 2D control is drawn last in its list, on top of the others.
  Ref<Control> focused(_focused.GetControl());
  const int focusedKind = focused ? _focused.GetKind() : ControlRef::KindNone;
  for (int i = 0; i < _controlsBackground.Size(); ++i)
    if (Control *control = _controlsBackground[i]; control && control != focused)
      DrawControl(control, viewport, alpha);
  if (focused && focusedKind == ControlRef::KindBackground) DrawControl(focused, viewport, alpha);
  // The objects lie between the two 2D layers: above the background, even when a background
  // control has the focus, and below the controls.
  if (_objects.Size() > 0) DrawObjects(alpha);
  for (int i = 0; i < _controls.Size(); ++i)
    if (Control *control = _controls[i]; control && control != focused) DrawControl(control, viewport, alpha);
  if (focused && focusedKind == ControlRef::KindControl) DrawControl(focused, viewport, alpha);
  if (IsDragging()) DrawDragText();
  // The tooltip once the mouse has rested over a control since the last
  // frame step.
  if (GetChild() || GetMsgBoxContainer() || Glob().uiTime < _tooltipDue) return;
  Ref<IControl> over(_mouseOver.Get());
  if (!over || GInput().cursorX != _lastCursorX || GInput().cursorY != _lastCursorY) return;
  // The cursor runs from -1 to 1 and drawing uses 0 to 1, so -0.5 becomes (-0.5 + 1) * 0.5 = 0.25.
  // The other uses of the cursor position here convert it in the same way.
  over->DrawTooltip((GInput().cursorX + 1) * 0.5f, (GInput().cursorY + 1) * 0.5f);
}

void ControlsContainer::DrawObjects(float alpha) {
  if (!GEngine || !GEngine->CanDrawControlObjects()) return;
  GEngine->PrepareControlObjectsDraw(1, 0, 0, 1);
  // Far to near.
  for (int i = _objects.Size() - 1; i >= 0; --i) {
    // Drawing an object may shorten the list, so the index is checked again before each access.
    if (i >= _objects.Size()) continue;
    Ref<ControlObject> object = _objects[i];
    if (!object) continue;
    IControl *control = object->GetInterface();
    // An object that is not ready is skipped this frame unless its GetWaitForLoad is set; then it
    // is drawn without asking about readiness.
    if (!control->IsVisible() || (!object->GetWaitForLoad() && !control->IsReadyToDraw())) continue;
    object->DrawUI(alpha * control->GetAlpha());
  }
}

void ControlsContainer::DrawDragText() {
  if (!GEngine) return;
  const float x = (GInput().cursorX + 1) * 0.5f, y = (GInput().cursorY + 1) * 0.5f;
  Ref<IControl> target(GetCtrlAt(x, y));
  // The display is asked first. The control under the cursor gets its event only when the display
  // has not accepted the rows. The answer chooses between the two text colours.
  bool accepted = OnLBDragging(target, x, y);
  if (!accepted && target) accepted = target->OnLBDragEvent(CELBDragging, x, y, _dragSource, _dragRows);
  // The handlers above may have ended the drag, and then there would be no first row to read.
  if (!IsDragging()) return;
  RString text = _dragRows[0].text;
  if (_dragRows.Size() > 1) text = text + ", ...";
  TextDrawAttr attr;
  attr.font = _dragFont;
  attr.size = _dragSize;
  attr.color = accepted ? _dragColorEnabled : _dragColorDisabled;
  // Moving up by half the text size centres the line vertically on the cursor.
  GEngine->DrawText(x, y - _dragSize * 0.5f, attr, text.Data() ? text.Data() : "");
}

// ---- sounds ----

void PlayUISound(const SoundPars &pars) {
  // Without a name or a sound scene no wave is opened, but the scene and the sound system are
  // still brought up to date below.
  if (pars.name.GetLength() > 0 && GSoundScene) {
    Ref<AbstractWave> wave = GSoundScene->OpenAndPlayOnce2D(pars.name.Data(), pars.vol, pars.freq, false);
    if (wave) {
      // An interface sound: played once, also while the scene stands.
      constexpr int InterfaceSoundKind = 2;
      wave->SetKind(InterfaceSoundKind);
      wave->Repeat(1);
      wave->SetPlayWhilePaused(true);
      GSoundScene->AddSound(wave);
    }
  }
  // Advances the scene by no time and commits at once, so the new sound need not wait for the next
  // regular sound update. The second argument is true while the world's last simulation was not
  // enabled.
  if (GSoundScene) GSoundScene->AdvanceAll(0, GWorld ? !GWorld->GetLastSimulationEnabled() : false, false);
  if (GSoundSystem) GSoundSystem->Commit();
}

void ControlsContainer::LoadSounds(const ParamEntry &cls) {
  ParamEntryPtr defaults = CtrClass(&Pars(), "DefaultSounds");
  auto read = [&cls, &defaults](const char *key, SoundPars &pars) {
    ParamEntryPtr entry = cls.FindEntry(key);
    // The default is chosen key by key. A key that is present but is not an array blocks the
    // default and leaves the sound as it was.
    if (!entry && defaults) entry = defaults->FindEntry(key);
    if (entry && entry->IsArray()) (void)LoadSoundPars(pars, *entry);
  };
  for (int i = 0; i < UISoundCount; ++i) read(UISoundKeys[i], _sounds[i]);
  if (!GWorld) return;
  // The opening sound is not one of UISoundKeys: it is read into a local, played once here and not
  // kept.
  SoundPars open;
  read("soundOpen", open);
  if (open.name.GetLength() > 0) PlayUISound(open);
}

// ---- cursor ----

void ControlsContainer::SetCursor(const char *name) {
  if (!name || !*name) {
    if (_cursorName.GetLength() == 0) return;
    _cursorName = RString("");
    _cursorTexture = Ref<Texture>();
    _cursorColor = PackedColor(0);
    _hotspotX = _hotspotY = 0;
    return;
  }
  // The same name in other letter case is the same cursor, so calling this repeatedly does not
  // load the texture again.
  if (_cursorName.GetLength() > 0 && stricmp(_cursorName.Data(), name) == 0) return;
  // Stored before the class is looked up, so asking again for a name without a class stops at the
  // comparison above. The missing texture then keeps DrawCursor from drawing.
  _cursorName = name;
  ParamEntryPtr cls = Pars() >> "CfgWrapperUI" >> "Cursors" >> name;
  // A missing class is reported once; its keys are not asked for then.
  if (!cls || !cls->IsClass()) {
    _cursorTexture = Ref<Texture>();
    return;
  }
  const RString texture = (cls >> "texture")->GetValue();
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  _cursorTexture = bank && texture.GetLength() > 0 ? bank->Load(NormalizeTextureName(texture).Data()) : Ref<Texture>();
  _hotspotX = (cls >> "hotspotX")->GetFloat();
  _hotspotY = (cls >> "hotspotY")->GetFloat();
  _cursorWidth = (cls >> "width")->GetFloat();
  _cursorHeight = (cls >> "height")->GetFloat();
  ParamEntryPtr color = cls >> "color";
  // Without a colour array the texture is drawn in opaque white, that is, unchanged.
  _cursorColor = color && color->IsArray() ? GetPackedColor(*color) : PackedColor(0xFFFFFFFFu);
}

void ControlsContainer::DrawCursor() {
  if ((_hideCursorWhileDragging && IsDragging()) || !_cursorTexture || !GEngine) return;
  const float x = (GInput().cursorX + 1) * 0.5f, y = (GInput().cursorY + 1) * 0.5f;
  // The sizes are given for a screen of 800 by 600 and scale with the real one: a width of 32 is
  // 0.04 of the screen, or 64 pixels at a width of 1600.
  const float w = _cursorWidth / 800, h = _cursorHeight / 600;
  const float W = float(GEngine->Width2D()), H = float(GEngine->Height2D());
  // With an owned cursor the engine gets the pixel position and the hotspot and does the drawing
  // itself. The position is checked first because converting a float that is not finite to an
  // integer is undefined.
  if (GEngine->IsCursorOwned()) {
    const float px = std::round(W * x), py = std::round(H * y);
    if (!std::isfinite(px) || !std::isfinite(py)) return;
    GEngine->SetCursor(_cursorTexture, int32_t(px), int32_t(py), _hotspotX, _hotspotY, _cursorColor);
    return;
  }
  // The hotspot is a fraction of the cursor's size. With hotspotX 0.5, w 0.04 and x 0.5 on a width
  // of 1600, left is 1600 * (0.5 - 0.02) = 768, so the 64 pixels are centred on 800.
  const float left = std::round(W * (x - _hotspotX * w)), top = std::round(H * (y - _hotspotY * h));
  const float width = std::round(W * w), height = std::round(H * h);
  // Sizes come from the configuration: a value that is not a number of
  // pixels draws no cursor.
  for (float value : {left, top, width, height})
    if (!std::isfinite(value) || std::fabs(value) > 1.0e9f) return;
  Draw2DPars pars;
  pars.SetColor(_cursorColor);
  AbstractTextBank *bank = GEngine->TextBank();
  pars.mip = MipInfo{_cursorTexture, bank ? bank->UseMipmap(_cursorTexture, 0, 0, 100).levelInUse : 0};
  // The second rectangle is far larger than any screen, so the cursor is not clipped to a control
  // or viewport.
  GEngine->Draw2D(pars, Rect2D(left, top, width, height), Rect2D(-1000000, -1000000, 2000000, 2000000));
}
