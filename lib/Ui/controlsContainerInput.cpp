// The container's input processing: the control under the cursor, the
// frame step that turns the frame's mouse input into control operations
// and events, and the delivery of keys, characters and IME input.
//
// Handlers of the events fired here may close the screen, remove controls
// or drop the last reference to the container. The container is held for
// the whole of a frame step or key delivery when a counted owner holds it,
// the references (pressed, rightPressed, mouseOver, focused) are resolved
// again at each step, and each control is held while its event runs.
#include <cmath>
#include <functional>

#include "lib/Ui/controlObject.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"

namespace {

// Holds the container while it processes input, when a counted owner holds
// it (a display); a container nobody counts is left as it is.
class CtrInputHold {
public:
  explicit CtrInputHold(ControlsContainer *container) {
    const auto *counted = dynamic_cast<const RefCount *>(container);
    if (counted && counted->RefCounter() > 0) _hold = counted;
  }

private:
  Ref<const RefCount> _hold;
};

constexpr int32_t CtrPad(int32_t index) { return InputPadBase + index; }
// Start is the one late key: the focused control gets it after the
// shortcuts.
constexpr int32_t CtrLateKey = InputPadBase + PadStart;

// The sound that follows a handled key; UISoundCount for none.
UISound CtrHandledKeySound(int32_t key) {
  switch (key) {
  case CtrPad(PadX):
    return UISoundXProcessed;
  case CtrPad(PadY):
    return UISoundYProcessed;
  case CtrPad(PadStart):
    return UISoundStartProcessed;
  case CtrPad(PadBlack):
    return UISoundBlackProcessed;
  case CtrPad(PadWhite):
    return UISoundWhiteProcessed;
  case CtrPad(PadLeftTrigger):
    return UISoundLeftTriggerProcessed;
  case CtrPad(PadRightTrigger):
    return UISoundRightTriggerProcessed;
  case CtrPad(PadUp):
  case CtrPad(PadLeftThumbYUp):
    return UISoundUp;
  case CtrPad(PadDown):
  case CtrPad(PadLeftThumbYDown):
    return UISoundDown;
  case CtrPad(PadLeft):
  case CtrPad(PadLeftThumbXLeft):
    return UISoundLeft;
  case CtrPad(PadRight):
  case CtrPad(PadLeftThumbXRight):
    return UISoundRight;
  default:
    return UISoundCount;
  }
}

// Keyboard scan codes the container acts on.
constexpr int32_t CtrKeyEscape = 1, CtrKeyTab = 15, CtrKeyReturn = 28, CtrKeySpace = 57, CtrKeyPadEnter = 156;
constexpr int32_t CtrKeyUp = 200, CtrKeyPageUp = 201, CtrKeyLeft = 203, CtrKeyRight = 205, CtrKeyDown = 208,
                  CtrKeyPageDown = 209;

bool CtrIsDefaultKey(int32_t key) {
  return key == CtrKeyReturn || key == CtrKeySpace || key == CtrKeyPadEnter || key == CtrPad(PadA) ||
         key == CtrPad(PadStart);
}

bool CtrUsable(const IControl *control, float x, float y) {
  return control && control->IsVisible() && control->IsEnabled() && control->IsInside(x, y);
}
bool CtrGrabbable(const IControl *control, float x, float y) {
  return control && control->IsVisible() && control->IsMoving() && control->IsInside(x, y);
}

} // namespace

// ---- the control under the cursor ----

ControlRef ControlsContainer::FindMouseCtrl(float x, float y) const {
  IControl *focused = _focused.Get();
  const int focusedKind = _focused.GetKind();
  // Rules 1-3 on the controls, 5-7 on the background: the focused control,
  // then the topmost usable one, then a grabbable one.
  auto search = [&](const RefArray<Control> &list, int kind) -> ControlRef {
    if (focusedKind == kind && CtrUsable(focused, x, y)) return _focused;
    for (int i = list.Size() - 1; i >= 0; --i)
      if (list[i] != focused && CtrUsable(list[i], x, y)) return ControlRef(kind, list[i]);
    for (int i = list.Size() - 1; i >= 0; --i)
      if (CtrGrabbable(list[i], x, y)) return ControlRef(kind, list[i]);
    return ControlRef();
  };
  if (ControlRef found = search(_controls, ControlRef::KindControl); found.Get()) return found;
  for (int i = 0; i < _objects.Size(); ++i) {
    ControlObject *object = _objects[i];
    if (object && CtrUsable(object->GetInterface(), x, y)) return ControlRef(object);
  }
  return search(_controlsBackground, ControlRef::KindBackground);
}

// ---- the frame step ----

void ControlsContainer::OnSimulate(EntityAI *) {
  CtrInputHold hold(this);
  Input &input = GInput();
  // Asked only so that the input layer notes the queries.
  (void)input.GetActionAxis(UAAimRight, UAAimLeft);
  (void)input.GetActionAxis(UAAimUp, UAAimDown);
  if (_exitCode >= 0) return;
  SortObjects();
  FireTimers();
  const float x = (input.cursorX + 1) * 0.5f, y = (input.cursorY + 1) * 0.5f;
  const ControlRef under = FindMouseCtrl(x, y);

  // The left button: the frame's presses and releases replayed in an order
  // that agrees with the button's state now; only the frame's last press
  // can become a double click.
  const MouseButtonState &left = input.GetMouseButtonState(0);
  const int n = left.presses, m = left.releases;
  auto pairs = [&](int count, bool lastIsLast) {
    for (int i = 0; i < count; ++i) {
      LeftPress(under, x, y, lastIsLast && i == count - 1);
      LeftRelease(under, x, y);
    }
  };
  if (left.held) {
    if (m >= n && n >= 1) {
      LeftRelease(under, x, y);
      pairs(n - 1, false);
      LeftPress(under, x, y, true);
    } else {
      pairs(m, n <= m);
      if (n > m) LeftPress(under, x, y, true);
    }
  } else if (n < m) {
    LeftRelease(under, x, y);
    pairs(n, true);
  } else {
    pairs(m, n <= m);
    if (n > m) LeftPress(under, x, y, true);
  }

  DeferredClick(x, y);
  RightButton(under, x, y);
  MouseMoves(under, x, y);
  _lastCursorX = input.cursorX, _lastCursorY = input.cursorY;
}

void ControlsContainer::FireTimers() {
  const int32_t now = Glob().uiTime;
  auto fire = [now](IControl *control) {
    if (!control || now < control->GetTimerDue()) return;
    Ref<IControl> held(control);
    held->OnEvent(CETimer);
    held->StopTimer();
  };
  for (int i = 0; i < _controlsBackground.Size(); ++i) fire(_controlsBackground[i]);
  for (int i = 0; i < _objects.Size(); ++i)
    if (ControlObject *object = _objects[i]) fire(object->GetInterface());
  for (int i = 0; i < _controls.Size(); ++i) fire(_controls[i]);
}

void ControlsContainer::LeftPress(const ControlRef &under, float x, float y, bool isLast) {
  const Input::Modifiers keys = GInput().GetModifiers();
  OnEvent(DEMouseButtonDown, 0, x, y, keys.shift, keys.ctrl, keys.alt);
  // A control a handler took out of the lists is under the cursor no more.
  Ref<IControl> control(under.Get());
  if (control && control->GetParent() != this) control = Ref<IControl>();
  if (control && control->IsEnabled()) {
    SetFocusTo(IndexOf(control), 0, false);
    if (_clickPending && GInput().GetMouseButtonState(0).doubleClick && isLast && _pressed.Is(control)) {
      control->OnEvent(CEMouseButtonDblClick, 0, x, y, keys.shift, keys.ctrl, keys.alt);
      control->OnLButtonDblClick(x, y);
      _clickPending = false;
    } else {
      control->OnEvent(CEMouseButtonDown, 0, x, y, keys.shift, keys.ctrl, keys.alt);
      control->OnLButtonDown(x, y);
      _clickPending = true;
      _pressX = x, _pressY = y;
    }
  } else if (control && control->IsMoving()) {
    // A disabled title bar: the screen follows the mouse until the release.
    _displayMoving = true;
  }
  _pressed = RefTo(control);
}

void ControlsContainer::LeftRelease(const ControlRef &under, float x, float y) {
  const Input::Modifiers keys = GInput().GetModifiers();
  OnEvent(DEMouseButtonUp, 0, x, y, keys.shift, keys.ctrl, keys.alt);
  Ref<IControl> pressed(_pressed.Get());
  if (pressed && pressed->IsEnabled()) {
    if (_dragSource >= 0) {
      Ref<IControl> target(under.Get());
      if (!target || !target->OnLBDragEvent(CELBDrop, x, y, _dragSource, _dragRows)) OnLBDrop(target, x, y);
      EndDrag();
      _pressed.Clear();
    } else {
      pressed->OnEvent(CEMouseButtonUp, 0, x, y, keys.shift, keys.ctrl, keys.alt);
      pressed->OnLButtonUp(x, y);
    }
  }
  // With a pending click the pressed control stays for the double click and
  // the deferred click. A release after the double-click time keeps it too:
  // the click then comes on the next frame step.
  if (!_clickPending) _pressed.Clear();
  _displayMoving = false;
}

void ControlsContainer::DeferredClick(float x, float y) {
  if (!_clickPending) return;
  Ref<IControl> pressed(_pressed.Get());
  if (!pressed) return;
  const Input &input = GInput();
  const MouseButtonState &left = input.GetMouseButtonState(0);
  // Unsigned: a wrap of the 32-bit clock gives the true small difference.
  const uint32_t sincePress = input.inputTime - left.lastPressTime;
  const bool waiting =
      sincePress < input.doubleClickTime && std::fabs(x - _pressX) <= 0.01f && std::fabs(y - _pressY) <= 0.01f;
  if (waiting) return;
  if (pressed->IsEnabled()) {
    const Input::Modifiers keys = GInput().GetModifiers();
    pressed->OnEvent(CEMouseButtonClick, 0, x, y, keys.shift, keys.ctrl, keys.alt);
    pressed->OnLButtonClick(x, y);
  }
  _clickPending = false;
  if (!GInput().GetMouseButtonState(0).held) _pressed.Clear();
}

void ControlsContainer::RightButton(const ControlRef &under, float x, float y) {
  Input &input = GInput();
  // Asked only so that the input layer notes the query.
  (void)input.GetMouseButton(1);
  const Input::Modifiers keys = GInput().GetModifiers();
  if (input.GetMouseButtonState(1).presses > 0) {
    OnEvent(DEMouseButtonDown, 1, x, y, keys.shift, keys.ctrl, keys.alt);
    Ref<IControl> control(under.Get());
    if (!_rightPressed.Get() && control && control->IsEnabled() && control->GetParent() == this) {
      control->OnEvent(CEMouseButtonDown, 1, x, y, keys.shift, keys.ctrl, keys.alt);
      control->OnRButtonDown(x, y);
      _rightPressed = RefTo(control);
      _rightClickArmed = true;
    }
  }
  if (input.GetMouseButtonState(1).releases > 0) {
    OnEvent(DEMouseButtonUp, 1, x, y, keys.shift, keys.ctrl, keys.alt);
    if (Ref<IControl> pressed(_rightPressed.Get()); pressed) {
      if (_rightClickArmed) {
        pressed->OnEvent(CEMouseButtonClick, 1, x, y, keys.shift, keys.ctrl, keys.alt);
        pressed->OnRButtonClick(x, y);
      }
      pressed->OnEvent(CEMouseButtonUp, 1, x, y, keys.shift, keys.ctrl, keys.alt);
      pressed->OnRButtonUp(x, y);
      _rightPressed.Clear();
    }
  }
  // The game does not act on the right button while a control holds it.
  if (_rightPressed.Get()) input.MarkKeyUsed(InputMouseButtonBase + 1);
}

void ControlsContainer::MouseMoves(const ControlRef &under, float x, float y) {
  Input &input = GInput();
  ControlRef targetRef;
  if (_pressed.Get())
    targetRef = _pressed;
  else if (_rightPressed.Get())
    targetRef = _rightPressed;
  else if (IControl *control = under.Get(); control && control->IsEnabled() && control->GetParent() == this)
    targetRef = under;
  Ref<IControl> target(targetRef.Get());
  const float dx = input.mouseRight - input.mouseLeft, dy = input.mouseDown - input.mouseUp;
  const bool moved = input.cursorX != _lastCursorX || input.cursorY != _lastCursorY;
  if (moved && _displayMoving)
    MoveAll((input.cursorX - _lastCursorX) * 0.5f, (input.cursorY - _lastCursorY) * 0.5f);
  OnEvent(moved ? DEMouseMoving : DEMouseHolding, dx, dy);
  // The control the mouse was over before hears that it is left.
  if (Ref<IControl> over(_mouseOver.Get()); over && over.GetRef() != target.GetRef()) {
    over->OnEvent(CEMouseMoving, x, y, false);
    over->OnMouseMove(x, y, false);
  }
  if (target) {
    target->OnEvent(moved ? CEMouseMoving : CEMouseHolding, x, y, true);
    if (moved)
      target->OnMouseMove(x, y, true);
    else
      target->OnMouseHold(x, y, true);
  }
  if (moved) {
    // A right press followed by a move is no click.
    _rightClickArmed = false;
    _tooltipDue = Glob().uiTime + 1200;
  }
  _mouseOver = targetRef.Get() ? targetRef : ControlRef();

  if (const float dz = input.mouseWheel; dz != 0) {
    OnEvent(DEMouseZChanged, dz);
    if (Ref<IControl> over(_mouseOver.Get()); over) {
      over->OnEvent(CEMouseZChanged, dz);
      over->OnMouseZChanged(dz);
      // Consumed: the game does not see it.
      input.mouseWheel = 0;
    }
  }
}

// ---- keys ----

IControl *ControlsContainer::UsableDefault() const {
  IControl *control = GetDefault();
  return control && control->IsVisible() && control->IsEnabled() ? control : nullptr;
}

bool ControlsContainer::OnKeyDown(int32_t key) {
  CtrInputHold hold(this);
  const bool allowed = CanProcessKeys();
  const Input::Modifiers keys = GInput().GetModifiers();
  const bool late = key == CtrLateKey;
  bool handled = false;
  if (!late && allowed) {
    if (Ref<IControl> focused(GetFocused()); focused) {
      handled = focused->OnEvent(CEKeyDown, float(key), keys.shift, keys.ctrl, keys.alt);
      if (!handled) handled = focused->OnKeyDown(key);
    }
  }
  if (!handled) {
    if (Ref<IControl> shortcut(FindShortcutCtrl(key)); shortcut) handled = shortcut->OnShortcutDown();
  }
  if (!handled && late) {
    if (!allowed) return false;
    if (Ref<IControl> focused(GetFocused()); focused) {
      (void)focused->OnEvent(CEKeyDown, float(key), keys.shift, keys.ctrl, keys.alt);
      handled = focused->OnKeyDown(key);
    }
  }
  if (handled) {
    if (const UISound sound = CtrHandledKeySound(key); sound != UISoundCount) PlayUISound(_sounds[sound]);
    return true;
  }
  if (!allowed) return false;
  return OwnKeyDown(key, keys.alt);
}

bool ControlsContainer::OwnKeyDown(int32_t key, bool alt) {
  if (key == CtrKeyEscape || key == CtrPad(PadB) || key == CtrPad(PadBack)) {
    PlayUISound(_sounds[UISoundCancel]);
    OnButtonClicked(2);
    return true;
  }
  if (key == CtrKeyTab) {
    if (alt) return false;
    PlayUISound(_sounds[UISoundChangeFocus]);
    if (GInput().IsShiftHeld())
      PrevCtrl();
    else
      NextCtrl();
    return true;
  }
  if (CtrIsDefaultKey(key)) {
    Ref<IControl> control(UsableDefault());
    if (!control) return false;
    (void)control->OnEvent(CEKeyDown, float(key), GInput().IsShiftHeld(), GInput().IsCtrlHeld(), alt);
    return control->OnKeyDown(key);
  }
  bool moved;
  switch (key) {
  case CtrKeyUp:
  case CtrPad(PadUp):
  case CtrPad(PadLeftThumbYUp):
    moved = FocusUp();
    break;
  case CtrKeyPageUp:
  case CtrKeyLeft:
  case CtrPad(PadLeft):
  case CtrPad(PadLeftThumbXLeft):
    moved = PrevCtrl();
    break;
  case CtrKeyRight:
  case CtrKeyPageDown:
  case CtrPad(PadRight):
  case CtrPad(PadLeftThumbXRight):
    moved = NextCtrl();
    break;
  case CtrKeyDown:
  case CtrPad(PadDown):
  case CtrPad(PadLeftThumbYDown):
    moved = FocusDown();
    break;
  default:
    return false;
  }
  PlayUISound(_sounds[moved ? UISoundChangeFocus : UISoundChangeFocusFailed]);
  return moved;
}

bool ControlsContainer::OnKeyUp(int32_t key) {
  CtrInputHold hold(this);
  const bool allowed = CanProcessKeys();
  const Input::Modifiers keys = GInput().GetModifiers();
  const bool late = key == CtrLateKey;
  auto focusedUp = [&]() {
    Ref<IControl> focused(GetFocused());
    if (!focused) return false;
    (void)focused->OnEvent(CEKeyUp, float(key), keys.shift, keys.ctrl, keys.alt);
    return focused->OnKeyUp(key);
  };
  if (!late && allowed && focusedUp()) return true;
  if (Ref<IControl> shortcut(FindShortcutCtrl(key)); shortcut && shortcut->OnShortcutUp()) return true;
  if (late) {
    if (!allowed) return false;
    if (focusedUp()) return true;
  }
  if (!allowed || !CtrIsDefaultKey(key)) return false;
  Ref<IControl> control(UsableDefault());
  if (!control) return false;
  (void)control->OnEvent(CEKeyUp, float(key), keys.shift, keys.ctrl, keys.alt);
  return control->OnKeyUp(key);
}

// ---- characters ----

bool ControlsContainer::OnChar(uint32_t character, uint32_t repeat, uint32_t flags) {
  Ref<IControl> focused(GetFocused());
  if (!focused) return false;
  focused->OnEvent(CEChar, float(character));
  return focused->OnChar(character, repeat, flags);
}

bool ControlsContainer::OnIMEChar(uint32_t character, uint32_t repeat, uint32_t flags) {
  Ref<IControl> focused(GetFocused());
  if (!focused) return false;
  focused->OnEvent(CEIMEChar, float(character));
  return focused->OnIMEChar(character, repeat, flags);
}

bool ControlsContainer::OnIMEComposition(uint32_t character, uint32_t flags) {
  Ref<IControl> focused(GetFocused());
  if (!focused) return false;
  focused->OnEvent(CEIMEComposition, float(character));
  return focused->OnIMEComposition(character, flags);
}
