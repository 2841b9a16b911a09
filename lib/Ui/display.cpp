// Displays: loading from resource classes, the chain of child displays and
// message boxes as the world drives it, and the busy indicator.
#include <cmath>
#include <cstring>
#include <utility>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/controlObject.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/progressDisplay.hpp"
#include "lib/Ui/savedGames.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

// The indicator, the box and the child go in this order while the display's own members still
// exist for their destructors to reach.
Display::~Display() {
  HideBusyIndicator();
  _msgBox = Ref<MsgBox>();
  SetChild(nullptr);
}

// The new child is referenced before the old one is released, so setting the child that is already
// there cannot destroy it. The link changes before the release too: code run by the old child's
// destructor sees the new chain. Null just removes the child.
void Display::SetChild(Display *child) {
  if (child) child->AddRef();
  Display *previous = _child;
  _child = child;
  if (previous) previous->Release();
}

void Display::CreateMsgBox(int32_t flags, RString text, int32_t idd, bool structuredText, const MsgBoxButton *button1,
                           const MsgBoxButton *button2) {
  _msgBox = new MsgBox(this, flags, text, idd, structuredText, button1, button2);
}

// Null, or a container that is not a MsgBox, clears the box, since the cast then gives null.
void Display::SetMsgBox(ControlsContainer *box) { _msgBox = dynamic_cast<MsgBox *>(box); }

// A result other than 0 and 11 raises the user file error for this kind of save before it is
// returned. Without a world the load counts as NoSaveResult.
int Display::LoadGameOrReport(int kind) {
  // The result a cancelled load gives, which needs no notice.
  constexpr int CancelledLoad = 11;
  const int result = GWorld ? GWorld->LoadGameType(kind, false) : World::NoSaveResult;
  if (result == 0 || result == CancelledLoad) return result;
  const RString folder = GetSaveDirectory(), file = GetSaveFileName(kind);
  (void)CreateUserFileErrorMsg(*this, UserFileInfo{folder, file, folder + file}, true);
  return result;
}

const Display *Display::GetTop() const {
  const Display *top = this;
  while (const auto *child = dynamic_cast<const Display *>(top->GetChild())) top = child;
  return top;
}

// Only the top display decides: its open box stops the simulation whatever its own flag says.
bool Display::IsSimulationEnabled() const {
  const Display *top = GetTop();
  return !top->GetMsgBox() && top->GetEnableSimulation();
}

// Unlike DrawHUD this neither asks GetDrawUnderChild nor draws message boxes; the cursor comes
// last so that it lies over the displays.
void Display::DrawChain(float alpha) {
  // Each display is held while it draws: a draw may close its child.
  for (Ref<Display> display(this); display; display = dynamic_cast<Display *>(display->GetChild()))
    display->OnDraw(nullptr, alpha);
  DrawMouseCursor();
}

// ---- loading ----

namespace {

// A plain value entry of the class (not a class or an array); null for none.
ParamEntryPtr DisplayValueEntry(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls.FindEntry(name);
  return entry && !entry->IsClass() && !entry->IsArray() ? entry : ParamEntryPtr();
}

} // namespace

// Hints are added to those already held, so loading twice would list them twice. A hint without a
// plain text value stays empty.
void ControlsContainer::LoadKeyHints(const ParamEntry &cls) {
  ParamEntryPtr hints = cls.FindEntry("KeyHints");
  if (!hints || !hints->IsClass()) return;
  for (int i = 0; i < hints->GetEntryCount(); ++i) {
    ParamEntryPtr member = hints->GetEntry(i);
    if (!member || !member->IsClass()) continue;
    KeyHint hint;
    hint.key = ControlReportedInt(*member, "key");
    if (ParamEntryPtr text = member >> "hint"; text && !text->IsClass() && !text->IsArray()) hint.hint = text->GetValue();
    _keyHints.Add(hint);
  }
}

void ControlsContainer::LoadEventHandlers(const ParamEntry &cls) {
  for (int event = 0; event < DisplayEventCount; ++event) {
    const RString key = RString("on") + DisplayEventNames[event].name;
    ParamEntryPtr entry = DisplayValueEntry(cls, key.Data());
    if (entry) GetEventHandlers(DisplayEvent(event)).Set(entry->GetValue());
  }
}

void Display::SetTimedText(const RString &text, int32_t durationMs) {
  _timedText = text;
  _timedTextEnd = Glob().uiTime + durationMs;
}

void Display::LoadDisplayResource(const ParamEntry *cls) {
  if (cls && cls->IsClass()) LoadFromClass(*cls);
}

// Looks the class up at the root of the configuration; when it is no class nothing is loaded, so
// the display gets no controls and no DELoad event.
void Display::LoadDisplayResource(const char *name) {
  ParamEntryPtr cls = Pars() >> name;
  if (cls && cls->IsClass()) LoadFromClass(*cls);
}

// The handlers are read before the controls and DELoad is raised at the very end, so a load
// handler finds the controls built and the focus placed.
void Display::LoadFromClass(const ParamEntry &cls) {
  SetIDD(ControlReportedInt(cls, "idd"));
  SetClassName(cls.GetName());
  LoadKeyHints(cls);
  LoadSounds(cls);
  if (ParamEntryPtr flag = DisplayValueEntry(cls, "enableSimulation")) SetEnableSimulation(flag->GetBool());
  if (ParamEntryPtr flag = DisplayValueEntry(cls, "enableDisplay")) SetEnableDisplay(flag->GetBool());
  LoadEventHandlers(cls);
  LoadSection(cls, "controls");
  LoadSection(cls, "objects");
  LoadSection(cls, "controlsBackground");
  NextCtrl();
  IControl *focused = GetFocused();
  IControl *defaultCtrl = GetDefault();
  // NextCtrl has given a first focus; the default control takes it over only when the focused one
  // could itself be the default. A control whose CanBeDefault is false keeps the focus.
  if (defaultCtrl && focused && focused->CanBeDefault()) {
    const ControlIndex at = IndexOf(defaultCtrl);
    if (at.list != 0) SetFocusTo(at, 2, false);
  }
  if (!GetFocused()) UpdateKeyHints();
  OnEvent(DELoad);
}

// A section is either an array of names looked up in the display's class or a class whose members
// are the controls. Both forms hand a finder to the same load step.
void Display::LoadSection(const ParamEntry &cls, const char *section) {
  ParamEntryPtr entry = cls.FindEntry(section);
  if (!entry) return;
  const bool objects = std::strcmp(section, "objects") == 0;
  const bool background = std::strcmp(section, "controlsBackground") == 0;
  // One control class, found by the lookup; only the controls section
  // collects the errors of a control into one report.
  auto load = [&](auto &&find) {
    auto build = [&]() {
      ParamEntryPtr control = find();
      if (!control) return;
      const int32_t type = ControlReportedInt(*control, "type");
      const int32_t idc = ControlReportedInt(*control, "idc");
      IControl *built = nullptr;
      if (objects) {
        if (ControlObject *object = OnCreateObject(type, idc, *control)) {
          AddObject(object);
          built = object->GetInterface();
        }
      } else if (Control *made = OnCreateCtrl(type, idc, *control)) {
        if (background)
          AddBackgroundControl(made);
        else
          AddControl(made);
        built = made;
      }
      if (built && built->GetDefault()) SetDefault(built->GetDefault());
      return;
    };
    if (objects || background) return build();
    bool failed;
    {
      ErrorCapture capture;
      build();
      failed = !capture.IsEmpty();
    }
    if (failed) LogErrorLine("Error loading control %s", find.context().Data());
  };
  if (entry->IsArray()) {
    // The names are looked up in the display's class (a missing one is
    // reported). Loading stays flat: a name of the display itself loads one
    // control and ends.
    for (int i = 0; i < entry->GetSize(); ++i) {
      const RString name = (*entry)[i].GetValueRaw();
      struct {
        const ParamEntry &cls;
        const RString &name;
        ParamEntryPtr operator()() const { return cls >> name.Data(); }
        RString context() const { return cls.GetContext(name.Data()); }
      } find{cls, name};
      load(find);
    }
    return;
  }
  if (!entry->IsClass()) return;
  for (int i = 0; i < entry->GetEntryCount(); ++i) {
    ParamEntryPtr member = entry->GetEntry(i);
    if (!member || !member->IsClass()) continue;
    const char *name = member->GetName().Data();
    // The type is tested first, so a member that lacks both entries is reported for its type only.
    const char *missing = !member->FindEntry("type") ? "type" : !member->FindEntry("idc") ? "idc" : nullptr;
    if (missing) {
      LogReportLine("Warning: no %s entry inside class %s/%s/%s ", missing, cls.GetName().Data(), section, name);
      continue;
    }
    struct {
      ParamEntryPtr member;
      ParamEntryPtr operator()() const { return member; }
      RString context() const { return member->GetContext(); }
    } find{member};
    load(find);
  }
}

// ---- display event handlers by name ----

void ControlsContainer::SetEventHandler(const char *name, const RString &code) {
  const int32_t event = FindDisplayEvent(name);
  if (event >= 0) _events[event].Set(code);
}

int32_t ControlsContainer::AddEventHandler(const char *name, const RString &code) {
  const int32_t event = FindDisplayEvent(name);
  return event >= 0 ? _events[event].Add(code) : -1;
}

void ControlsContainer::RemoveEventHandler(const char *name, int32_t id) {
  const int32_t event = FindDisplayEvent(name);
  if (event >= 0) _events[event].Remove(id);
}

void ControlsContainer::RemoveAllEventHandlers(const char *name) {
  const int32_t event = FindDisplayEvent(name);
  if (event >= 0) _events[event].Clear();
}

// ---- the chain ----

Display *Display::ParentOf(const Display *display) {
  // The search starts at this display, so asking for this one itself, the root, runs to the end of
  // the chain and gives null; SimulateHUD tells the root by that.
  for (Display *at = this; at;) {
    Display *child = dynamic_cast<Display *>(at->GetChild());
    if (child == display) return at;
    at = child;
  }
  return nullptr;
}

// The result is a bare pointer kept alive by the two references filled in here, so the caller must
// hold both until its last use of it.
ControlsContainer *Display::Front(Ref<Display> &top, Ref<MsgBox> &box) {
  top = GetTop();
  box = top->_msgBox;
  if (box) return box.GetRef();
  return top.GetRef();
}

void Display::SimulateHUD(EntityAI *vehicle) {
  // Handlers of the events below may close any display of the chain: the
  // displays and the box in use are held until their step is over.
  Ref<Display> p(GetTop());
  // An open box takes the whole step: the display under it is not simulated in this call, even
  // when the box closes in it.
  if (Ref<MsgBox> box = p->_msgBox) {
    box->OnSimulate(vehicle);
    if (box->IsDone()) {
      // The box is removed before the event and the callback, so either may open a new box without
      // it being destroyed here. The local reference keeps the old one alive for the event.
      const int32_t idd = box->GetIDD(), exitCode = box->GetExitCode();
      p->DestroyMsgBox();
      p->OnEvent(DEChildDestroyed, box.GetRef(), exitCode);
      p->OnChildDestroyed(idd, exitCode);
    }
  } else {
    p->OnSimulate(vehicle);
  }
  // Closing climbs the chain in one call. With A, B and C open and C done, B is told first; if
  // that leaves B without a child and B is done as well, A is told next. A new child or box ends
  // the climb.
  while (p && !p->_msgBox && !p->GetChild() && p->IsDone()) {
    Ref<Display> parent(ParentOf(p));
    if (!parent) {
      // No parent means the root or a display a handler has already unlinked; only the root
      // reports its closing.
      if (p.GetRef() == this) OnRootClosed(GetExitCode());
      return;
    }
    const int32_t idd = p->GetIDD(), exitCode = p->GetExitCode();
    parent->OnEvent(DEChildDestroyed, p.GetRef(), exitCode);
    parent->OnChildDestroyed(idd, exitCode);
    p = parent;
  }
}

void Display::DrawHUD(EntityAI *vehicle, float alpha) {
  Ref<Display> display(this);
  while (Ref<Display> child = dynamic_cast<Display *>(display->GetChild())) {
    if (display->GetDrawUnderChild()) display->OnDraw(vehicle, alpha);
    display = child;
  }
  display->OnDraw(vehicle, alpha);
  // The box is read after the display has drawn, so one opened or closed by that draw is
  // respected. Exactly one cursor is drawn, by the box if there is one.
  Ref<MsgBox> box = display->_msgBox;
  if (box) box->OnDraw(vehicle, alpha);
  if (box)
    box->DrawCursor();
  else
    display->DrawCursor();
}

bool Display::DoKeyDown(int32_t key) {
  Ref<Display> top;
  Ref<MsgBox> box;
  ControlsContainer *front = Front(top, box);
  // Escape always reaches the container: no display handler can swallow it.
  if (key != 1 && front->OnKeyEvent(DEKeyDown, key)) return true;
  return front->OnKeyDown(key);
}

bool Display::DoKeyUp(int32_t key) {
  Ref<Display> top;
  Ref<MsgBox> box;
  ControlsContainer *front = Front(top, box);
  if (key != 1 && front->OnKeyEvent(DEKeyUp, key)) return true;
  return front->OnKeyUp(key);
}

// Codes below 32, such as 13 for a carriage return, are refused. The handlers' answer to DEChar is
// not used, so unlike a key a character still reaches the container.
bool Display::DoChar(uint32_t character, uint32_t repeat, uint32_t flags) {
  if (character < 32) return false;
  Ref<Display> top;
  Ref<MsgBox> box;
  ControlsContainer *front = Front(top, box);
  front->OnEvent(DEChar, float(character));
  return front->OnChar(character, repeat, flags);
}

bool Display::DoIMEChar(uint32_t character, uint32_t repeat, uint32_t flags) {
  Ref<Display> top;
  Ref<MsgBox> box;
  return Front(top, box)->OnIMEChar(character, repeat, flags);
}

bool Display::DoIMEComposition(uint32_t character, uint32_t flags) {
  Ref<Display> top;
  Ref<MsgBox> box;
  return Front(top, box)->OnIMEComposition(character, flags);
}

// Offered from this display down the chain until one accepts it, unlike keys, which go to the
// front only. Message boxes are not asked.
bool Display::DoTextCommand(const RString &text) {
  for (Ref<Display> display(this); display; display = dynamic_cast<Display *>(display->GetChild()))
    if (display->OnTextCommand(text)) return true;
  return false;
}

void Display::OnDraw(EntityAI *vehicle, float alpha) {
  ControlsContainer::OnDraw(vehicle, alpha);
  // The unsigned difference survives the wrap of the millisecond clock. Due at 1000, a clock of
  // 999 gives 0xFFFFFFFF and nothing is drawn; 1000 gives 0 and the indicator shows.
  if (_busyIndicator && uint32_t(GetAppTimeMs()) - _busyDue < 0x80000000u) _busyIndicator->Draw(alpha);
}

void Display::OnSimulate(EntityAI *vehicle) {
  if (_busyIndicator) _busyIndicator->Update(GetAppTimeMs(), 0, 0);
  ControlsContainer::OnSimulate(vehicle);
}

// ---- the busy indicator ----

Ref<IProgressDisplay> Display::CreateBusyIndicator(const RString &text) {
  return Ref<IProgressDisplay>(CreateNotFreezeDisplay(text));
}

void Display::ShowBusyIndicator(const RString &text, int32_t delayMs) {
  _busyIndicator = CreateBusyIndicator(text);
  _busyDue = uint32_t(GetAppTimeMs()) + uint32_t(delayMs);
}

void Display::HideBusyIndicator() {
  // The indicator goes after the link is cleared: its destruction cannot
  // reach a display that still points at it.
  Ref<IProgressDisplay> indicator = std::move(_busyIndicator);
}
