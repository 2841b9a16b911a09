#include "lib/Ui/uiDisplays.hpp"

#include "lib/Ui/controlObject.hpp"

ControlsContainer::ControlsContainer() = default;

ControlsContainer::~ControlsContainer() = default;

void ControlsContainer::AddBackgroundControl(Control *control) { _controlsBackground.Add(control); }

void ControlsContainer::AddObject(ControlObject *object) { _objects.Add(object); }

void ControlsContainer::AddControl(Control *control) { _controls.Add(control); }

IControl *ControlsContainer::GetCtrl(int32_t idc) const {
  for (int i = 0; i < _controlsBackground.Size(); ++i) {
    if (_controlsBackground[i] && _controlsBackground[i]->GetIDC() == idc) return _controlsBackground[i];
  }
  for (int i = 0; i < _objects.Size(); ++i) {
    if (_objects[i] && _objects[i]->GetInterface()->GetIDC() == idc) return _objects[i]->GetInterface();
  }
  for (int i = 0; i < _controls.Size(); ++i) {
    if (_controls[i] && _controls[i]->GetIDC() == idc) return _controls[i];
  }
  return nullptr;
}

Display::~Display() {
  SetChild(nullptr);
  delete _msgBox;
}

void Display::SetChild(Display *child) {
  if (child) child->AddRef();
  if (_child) _child->Release();
  _child = child;
}

void Display::DrawChain(float alpha) {
  // Each display is held while it draws: a draw may close its child.
  for (Ref<Display> display(this); display; display = dynamic_cast<Display *>(display->GetChild()))
    display->OnDraw(nullptr, alpha);
  DrawMouseCursor();
}

void Display::CreateMsgBox(int32_t flags, RString text, int32_t idd, bool structuredText, const MsgBoxButton *,
                           const MsgBoxButton *) {
  delete _msgBox;
  _msgBox = new MsgBox{flags, text, idd, structuredText};
}

int32_t GTeamSwitchDisplayCount = 0;
int32_t GOpenInteractiveDisplays = 0;

const Display *Display::GetTop() const {
  const Display *top = this;
  while (const auto *child = dynamic_cast<const Display *>(top->GetChild())) top = child;
  return top;
}

bool Display::IsSimulationEnabled() const {
  const Display *top = GetTop();
  return !top->GetMsgBox() && top->GetEnableSimulation();
}
