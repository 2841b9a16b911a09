// The 3D control objects with controls on their surface: the areas, the
// cursor mapped into area coordinates, focus and input routing, drawing
// through a 3D viewport per area, and the opening animation.
#include "lib/Ui/controlObjectContainer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/controlsGroup.hpp"
#include "lib/Ui/input.hpp"
#include "lib/World/glob.hpp"

// ---- the control face ----

class ControlObjectContainer::SurfaceInterface : public ControlObject::Interface {
public:
  // The owner is kept a second time with its derived type, since the base face knows it as a plain
  // ControlObject.
  SurfaceInterface(ControlObjectContainer *owner, int32_t idc)
      : Interface(owner, ControlObjectContainer::TypeNumber, idc), _container(owner) {}

  bool IsEnabled() const override { return _container->SurfaceIsEnabled(); }
  bool CanBeDefault() const override { return _container->SurfaceCanBeDefault(); }
  // The non-const question may clear a pair that no longer names a control; the const one passes
  // false and leaves the state as it is.
  IControl *GetFocused() override { return _container->SurfaceGetFocused(true); }
  const IControl *GetFocused() const override { return _container->SurfaceGetFocused(false); }
  IControl *GetDefault() override { return _container->SurfaceGetDefault(true); }
  const IControl *GetDefault() const override { return _container->SurfaceGetDefault(false); }
  // The base is told first, but the answer comes from the surface: it is false when no surface
  // control can take the focus.
  bool SetFocus(int kind, bool asDefault) override {
    IControl::SetFocus(kind, asDefault);
    return _container->SurfaceSetFocus(kind, asDefault);
  }
  bool FocusCtrl(int32_t idc) override {
    // A control matches by its own number or when it finds the number among its children, in which
    // case FocusCtrl has already moved the focus inside it.
    return _container->SurfaceFocusCtrl([idc](Control &c) { return c.GetIDC() == idc || c.FocusCtrl(idc); });
  }
  bool FocusCtrl(IControl *control) override {
    return _container->SurfaceFocusCtrl([control](Control &c) { return &c == control || c.FocusCtrl(control); });
  }
  IControl *GetCtrl(int32_t idc) override {
    if (idc == GetIDC()) return this;
    return _container->SurfaceGetCtrl(idc);
  }
  IControl *GetCtrlAt(float x, float y) override {
    IControl *found = _container->SurfaceGetCtrlAt(x, y);
    // Where no surface control lies under the cursor the object itself answers, so the result is
    // not null.
    return found ? found : this;
  }
  void DrawTooltip(float x, float y) override {
    // The control is found through its area, but its tooltip is drawn at the UI point, not at area
    // coordinates.
    if (Control *control = _container->GetAreaControl(_container->FindControlAt(x, y)))
      control->DrawTooltip(x, y);
    else
      IControl::DrawTooltip(x, y);
  }
  IControl *GetShortcutCtrl(int32_t key) override {
    // The object's own shortcut wins over those of its surface controls.
    if (IControl *own = IControl::GetShortcutCtrl(key)) return own;
    return _container->SurfaceGetShortcutCtrl(key);
  }
  bool OnKeyDown(int32_t key) override { return _container->SurfaceKeyDown(key); }
  bool OnKeyUp(int32_t key) override {
    // Key releases and characters go to the focused surface control; with none focused they count
    // as not handled.
    return _container->ToFocusedControl(CEKeyUp, float(key), [&](Control &c) { return c.OnKeyUp(key); });
  }
  bool OnChar(uint32_t character, uint32_t repeat, uint32_t flags) override {
    return _container->ToFocusedControl(CEChar, float(character),
                                        [&](Control &c) { return c.OnChar(character, repeat, flags); });
  }
  bool OnIMEChar(uint32_t character, uint32_t repeat, uint32_t flags) override {
    return _container->ToFocusedControl(CEIMEChar, float(character),
                                        [&](Control &c) { return c.OnIMEChar(character, repeat, flags); });
  }
  bool OnIMEComposition(uint32_t character, uint32_t flags) override {
    return _container->ToFocusedControl(CEIMEComposition, float(character),
                                        [&](Control &c) { return c.OnIMEComposition(character, flags); });
  }
  void OnLButtonDown(float x, float y) override { _container->SurfaceLButtonDown(x, y); }
  void OnLButtonUp(float x, float y) override { _container->SurfaceLButtonUp(x, y); }
  void OnLButtonClick(float x, float y) override { _container->SurfaceLButtonClick(x, y); }
  void OnLButtonDblClick(float x, float y) override { _container->SurfaceLButtonDblClick(x, y); }
  void OnRButtonDown(float x, float y) override { _container->SurfaceRButtonDown(x, y); }
  void OnRButtonUp(float x, float y) override { _container->SurfaceRButtonUp(x, y); }
  void OnRButtonClick(float x, float y) override { _container->SurfaceRButtonClick(x, y); }
  void OnMouseMove(float x, float y, bool active) override { _container->SurfaceMouse(x, y, active, false); }
  void OnMouseHold(float x, float y, bool active) override { _container->SurfaceMouse(x, y, active, true); }
  void OnMouseZChanged(float dz) override { _container->SurfaceMouseZChanged(dz); }

private:
  ControlObjectContainer *_container;
};

namespace {

// The points of an area: the selection name and the corner's suffix.
RString CocCornerName(const RString &selection, const char *suffix) { return selection + RString(suffix); }

// Accepts null, so callers can pass an area slot without testing it first.
bool CocUsable(const Control *control) { return control && control->IsVisible() && control->IsEnabled(); }

} // namespace

// ---- construction ----

ControlObjectContainer::ControlObjectContainer(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : ControlObjectContainer(parent, idc, cls, std::make_unique<SurfaceInterface>(this, idc)) {}

ControlObjectContainer::ControlObjectContainer(ControlsContainer *parent, int32_t idc, const ParamEntry &cls,
                                               std::unique_ptr<Interface> face)
    : ControlObjectWithZoom(parent, idc, cls, true, std::move(face)) {
  // The areas need the model and the parent container, both of which the base constructor has set
  // up by now.
  LoadAreas(cls);
  if (GetAreaControl(_default)) {
    // With nothing focused yet, GetFocused answers the face itself, and its CanBeDefault is true
    // when some usable surface control can be the default. The class's default control then takes
    // the focus.
    const IControl *focused = Face().GetFocused();
    if (focused && focused->CanBeDefault()) SetFocusedControl(_default, true);
  }
  SetPosition(RestingPosition());
}

// Other references may keep a surface control alive after the object is gone, so its parent link
// is cleared before the areas drop theirs.
ControlObjectContainer::~ControlObjectContainer() {
  for (int a = 0; a < _areas.Size(); ++a)
    for (int i = 0; i < _areas[a].controls.Size(); ++i)
      if (_areas[a].controls[i]) _areas[a].controls[i]->SetParent(nullptr);
}

void ControlObjectContainer::LoadAreas(const ParamEntry &cls) {
  ParamEntryPtr areas = ControlClassEntry(cls, "Areas");
  if (!areas) return;
  LODShapeWithShadow *model = GetShape();
  ControlsContainer *container = Face().GetParent();
  for (int i = 0; i < areas->GetEntryCount(); ++i) {
    ParamEntryPtr entry = areas->GetEntry(i);
    if (!entry || !entry->IsClass()) continue;
    ParamEntryPtr selection = entry->FindEntry("selection");
    // An entry without a plain selection value makes no area, so area indices count the accepted
    // entries and can differ from the entry's place in the class.
    if (!selection || selection->IsClass() || selection->IsArray()) continue;
    const RString name = selection->GetValue();
    auto corner = [&](const char *suffix) {
      // Without a model the corners are zero, which gives the area edges of no length and keeps
      // the cursor from hitting it.
      return model ? model->MemoryPoint(CocCornerName(name, suffix).Data()) : Vector3P(0, 0, 0);
    };
    const int index = AddArea(name, corner(" TL"), corner(" TR"), corner(" BL"));
    ParamEntryPtr controls = ControlClassEntry(*entry, "Controls");
    // The area stays in the list even when it gets no controls.
    if (!controls || !container) continue;
    for (int c = 0; c < controls->GetEntryCount(); ++c) {
      ParamEntryPtr child = controls->GetEntry(c);
      if (!child || !child->IsClass()) continue;
      ParamEntryPtr type = child->FindEntry("type"), childIdc = child->FindEntry("idc");
      // A missing type or idc is passed as 0. A control the container declines to build is skipped
      // and leaves no gap in the area's list.
      Control *made =
          container->OnCreateCtrl(type ? type->GetInt() : 0, childIdc ? childIdc->GetInt() : 0, *child);
      if (!made) continue;
      const int at = AddAreaControl(index, made);
      // A later control marked as default replaces an earlier one, so the last in class order
      // wins.
      if (made->GetDefault()) _default = Pair{index, at};
    }
  }
}

int ControlObjectContainer::AddArea(const RString &selection, const Vector3P &topLeft, const Vector3P &topRight,
                                    const Vector3P &bottomLeft) {
  // The area keeps one corner and two edge vectors rather than three points: corners at x = 1 and
  // x = 3 give a right edge of length 2.
  Area area;
  area.selection = selection;
  area.topLeft = topLeft;
  area.right = topRight - topLeft;
  area.down = bottomLeft - topLeft;
  _areas.Add(area);
  return _areas.Size() - 1;
}

int ControlObjectContainer::AddAreaControl(int area, Control *control) {
  // The area holds a counted reference. The area index must be one that AddArea answered.
  _areas[area].controls.Add(Ref<Control>(control));
  return _areas[area].controls.Size() - 1;
}

// ---- area coordinates ----

void ControlObjectContainer::CameraCorners(const Area &area, Vector3P &t, Vector3P &r, Vector3P &dn) const {
  const Matrix4P &frame = Transform();
  // The corner is a point and takes the object's translation; the edges are directions and must
  // not.
  t = frame.FastTransform(area.topLeft);
  r = frame.Rotate(area.right);
  dn = frame.Rotate(area.down);
}

// Maps a UI point to the area plane. u runs 0..1 along the top edge, and v is measured in units of
// three quarters of the width, so an area 2 wide and 3 high has units of 1.5 and vmax = 2. The
// results are not clamped: a point beside the area gives values outside 0..1 and 0..vmax.
bool ControlObjectContainer::AreaCoordinates(int area, float x, float y, float &u, float &v, float &vmax) const {
  // Cleared first, so callers that ignore a false answer still read zeros.
  u = v = vmax = 0;
  if (area < 0 || area >= _areas.Size()) return false;
  // The depth of 1 is arbitrary: the point merely gives the ray's direction, and its distance s is
  // not needed.
  const Vector3P p = ScreenToCamera(x, y, 1);
  Vector3P t, r, dn;
  CameraCorners(_areas[area], t, r, dn);
  const float rightLength = r.SizeFast();
  const float downLength = dn.SizeFast();
  // Written as negated comparisons so that a NaN length is rejected together with zero.
  if (!(rightLength > 0) || !(downLength > 0)) return false;
  const Vector3P d = dn.Normalized() * (0.75f * rightLength);
  vmax = downLength / d.SizeFast();
  // s p = t + u r + v d, solved as the linear system u r + v d - s p = -t
  // by Cramer's rule; a ray parallel to the area meets it nowhere.
  const Vector3P minusP = -p, minusT = -t;
  const float det = r.DotProduct(d.CrossProduct(minusP));
  // The determinant grows with the three lengths, so it is compared with their product; the test
  // then does not depend on the size of the area.
  const float scale = rightLength * d.SizeFast() * p.SizeFast();
  if (!(std::fabs(det) > 1e-6f * scale)) return false;
  // With t = (0, 0, 1), r = (1, 0, 0), d = (0, -0.75, 0) and p = (0.5, -0.375, 1) the determinant
  // is 0.75 and both numerators are 0.375, so u = v = 0.5, the middle of the first unit.
  u = minusT.DotProduct(d.CrossProduct(minusP)) / det;
  v = r.DotProduct(minusT.CrossProduct(minusP)) / det;
  return true;
}

// Areas and controls are tried in list order and the first hit wins, without regard to depth. An
// area that is hit but has no control at that spot does not stop the search.
ControlObjectContainer::Pair ControlObjectContainer::FindControlAt(float x, float y) const {
  for (int a = 0; a < _areas.Size(); ++a) {
    float u, v, vmax;
    if (!AreaCoordinates(a, x, y, u, v, vmax)) continue;
    if (u < 0 || u > 1 || v < 0 || v > vmax) continue;
    const Area &area = _areas[a];
    for (int i = 0; i < area.controls.Size(); ++i) {
      const Control *control = area.controls[i].GetRef();
      // Hidden and disabled controls are passed over, so one behind them in the list can still be
      // hit.
      if (CocUsable(control) && control->IsInside(u, v)) return Pair{a, i};
    }
  }
  return Pair{};
}

// The range checks let callers pass an empty or outdated pair and simply get null.
Control *ControlObjectContainer::GetAreaControl(const Pair &pair) const {
  if (pair.area < 0 || pair.area >= _areas.Size()) return nullptr;
  const Area &area = _areas[pair.area];
  if (pair.control < 0 || pair.control >= area.controls.Size()) return nullptr;
  return area.controls[pair.control].GetRef();
}

// ---- focus ----

void ControlObjectContainer::SetFocusedControl(const Pair &pair, bool asDefault) {
  // Focusing the same control again raises no events.
  if (pair == _focused) return;
  if (Control *old = GetAreaControl(_focused)) {
    Ref<Control> hold(old);
    // The old control can refuse to give up the focus, and then nothing changes. The reference
    // keeps it alive while its handlers run.
    if (!old->KillFocus()) return;
  }
  if (Control *control = GetAreaControl(pair)) {
    Ref<Control> hold(control);
    // The new control is told before _focused changes, so a handler that asks the object for its
    // focus during these calls still gets the former control.
    control->OnEvent(CESetFocus);
    control->SetFocus(0, asDefault);
    if (ControlsContainer *container = Face().GetParent()) container->OnCtrlFocused(control);
  }
  // A pair that names no control ends here too: the old control is told and the object is left
  // without a focused one.
  _focused = pair;
}

// Steps forward without wrapping. With two controls in area 0 and the focus on the second, the
// search starts at index 2, leaves area 0 at once and goes on at the first control of area 1. Past
// the last usable control it answers false.
bool ControlObjectContainer::FocusNextControl() {
  int area = _focused.area;
  int from = _focused.control + 1;
  // Without a valid focus the search begins at the very first control.
  if (area < 0 || area >= _areas.Size()) area = 0, from = 0;
  if (from < 0) from = 0;
  for (int a = area; a < _areas.Size(); ++a, from = 0)
    for (int i = from; i < _areas[a].controls.Size(); ++i)
      if (CocUsable(_areas[a].controls[i])) {
        SetFocusedControl(Pair{a, i}, false);
        return true;
      }
  return false;
}

// The mirror of FocusNextControl: steps back without wrapping and starts at the last control when
// nothing is focused.
bool ControlObjectContainer::FocusPreviousControl() {
  int area = _focused.area;
  if (area < 0 || area >= _areas.Size()) area = _areas.Size() - 1;
  if (area < 0) return false;
  const int count = _areas[area].controls.Size();
  // With the focus on the first control of an area this gives -1, so the inner loop is empty and
  // the search goes on at the end of the area before.
  int from = _focused.area == area && _focused.control >= 0 && _focused.control < count ? _focused.control - 1
                                                                                          : count - 1;
  for (int a = area; a >= 0; --a) {
    if (a != area) from = _areas[a].controls.Size() - 1;
    for (int i = from; i >= 0; --i)
      if (CocUsable(_areas[a].controls[i])) {
        SetFocusedControl(Pair{a, i}, false);
        return true;
      }
  }
  return false;
}

// Kind 0 keeps the control that already has the focus and otherwise acts as kind 2. Kind 1
// searches from the last control backward, kind 2 from the first forward. Another kind, or a
// search without result, clears the focus.
bool ControlObjectContainer::SurfaceSetFocus(int kind, bool asDefault) {
  if (kind == 0) {
    if (GetAreaControl(_focused)) return true;
    kind = 2;
  }
  // When the focus is taken as default, a control that cannot be the default is passed over.
  auto eligible = [&](const Control *c) { return CocUsable(c) && (!asDefault || c->CanBeDefault()); };
  if (kind == 1) {
    for (int a = _areas.Size() - 1; a >= 0; --a)
      for (int i = _areas[a].controls.Size() - 1; i >= 0; --i)
        if (eligible(_areas[a].controls[i])) {
          SetFocusedControl(Pair{a, i}, asDefault);
          return true;
        }
  } else if (kind == 2) {
    for (int a = 0; a < _areas.Size(); ++a)
      for (int i = 0; i < _areas[a].controls.Size(); ++i)
        if (eligible(_areas[a].controls[i])) {
          SetFocusedControl(Pair{a, i}, asDefault);
          return true;
        }
  }
  // The old control is not told.
  _focused = Pair{};
  return false;
}

// The first matching control decides. If it is hidden or disabled the answer is false and later
// matches are not tried.
template <class Match> bool ControlObjectContainer::SurfaceFocusCtrl(Match match) {
  for (int a = 0; a < _areas.Size(); ++a)
    for (int i = 0; i < _areas[a].controls.Size(); ++i) {
      Control *control = _areas[a].controls[i].GetRef();
      if (!control || !match(*control)) continue;
      if (!CocUsable(control)) return false;
      SetFocusedControl(Pair{a, i}, false);
      return true;
    }
  return false;
}

// ---- state answers ----

bool ControlObjectContainer::AnyUsableControl(bool canBeDefault) const {
  // The face's enabled and can-be-default answers both rest on this, so an object whose areas hold
  // no usable control reports itself disabled.
  for (int a = 0; a < _areas.Size(); ++a)
    for (int i = 0; i < _areas[a].controls.Size(); ++i) {
      const Control *control = _areas[a].controls[i].GetRef();
      if (CocUsable(control) && (!canBeDefault || control->CanBeDefault())) return true;
    }
  return false;
}

bool ControlObjectContainer::SurfaceIsEnabled() const { return AnyUsableControl(false); }

bool ControlObjectContainer::SurfaceCanBeDefault() const { return AnyUsableControl(true); }

IControl *ControlObjectContainer::SurfaceGetFocused(bool reset) {
  // The control is asked in turn, so a control with children can answer the one focused inside it.
  if (Control *control = GetAreaControl(_focused)) return control->GetFocused();
  if (reset) _focused = Pair{};
  return &Face();
}

IControl *ControlObjectContainer::SurfaceGetDefault(bool reset) {
  if (Control *control = GetAreaControl(_default)) return control->GetDefault();
  if (reset) _default = Pair{};
  // Unlike the focus question, which falls back to the face, no default control means null.
  return nullptr;
}

// Asks the controls in list order until one answers. Hidden and disabled controls are asked as
// well, so finding a control by its number does not depend on its state.
template <class Ask> IControl *ControlObjectContainer::FirstAnswer(Ask ask) {
  for (int a = 0; a < _areas.Size(); ++a)
    for (int i = 0; i < _areas[a].controls.Size(); ++i)
      if (Control *control = _areas[a].controls[i].GetRef())
        if (IControl *found = ask(*control)) return found;
  return nullptr;
}

IControl *ControlObjectContainer::SurfaceGetCtrl(int32_t idc) {
  return FirstAnswer([idc](Control &control) { return control.GetCtrl(idc); });
}

IControl *ControlObjectContainer::SurfaceGetCtrlAt(float x, float y) { return GetAreaControl(FindControlAt(x, y)); }

IControl *ControlObjectContainer::SurfaceGetShortcutCtrl(int32_t key) {
  return FirstAnswer([key](Control &control) { return control.GetShortcutCtrl(key); });
}

// ---- keys ----

bool ControlObjectContainer::SurfaceKeyDown(int32_t key) {
  // The focused control gets the key first, as an event and then as an operation. The event's
  // result does not stop the key, but an operation that handles it keeps the focus from stepping.
  if (Control *control = GetAreaControl(_focused)) {
    Ref<Control> hold(control);
    const Input::Modifiers mods = GInput().GetModifiers();
    (void)control->OnEvent(CEKeyDown, float(key), mods.shift, mods.ctrl, mods.alt);
    if (control->OnKeyDown(key)) return true;
  }
  // A positive step goes forward and a negative one back. At either end the step answers false, so
  // the key counts as not handled.
  const int step = ControlsFocusStep(key);
  if (step > 0) return FocusNextControl();
  if (step < 0) return FocusPreviousControl();
  return false;
}

// Sends the event first and then the operation, whose answer becomes the result. Key releases
// carry the modifier state; the character events carry just the value.
template <class Operation>
bool ControlObjectContainer::ToFocusedControl(ControlEvent event, float value, Operation operation) {
  Control *control = GetAreaControl(_focused);
  if (!control) return false;
  // An event handler may drop the control from its area, so the reference keeps it alive for the
  // operation.
  Ref<Control> hold(control);
  if (event == CEKeyUp) {
    const Input::Modifiers mods = GInput().GetModifiers();
    (void)control->OnEvent(event, value, mods.shift, mods.ctrl, mods.alt);
  } else {
    control->OnEvent(event, value);
  }
  return operation(*control);
}

// ---- mouse ----

void ControlObjectContainer::ButtonToControl(const Pair &pair, ControlEvent event, float button, float x, float y,
                                             void (IControl::*operation)(float, float)) {
  Control *control = GetAreaControl(pair);
  if (!control) return;
  Ref<Control> hold(control);
  // The point is converted in the area of the given pair even when the cursor has left it, so a
  // control that was pressed still hears of the release, with coordinates outside its area. If the
  // conversion fails, u and v are 0 and the control is told all the same.
  float u, v, vmax;
  (void)AreaCoordinates(pair.area, x, y, u, v, vmax);
  const Input::Modifiers mods = GInput().GetModifiers();
  control->OnEvent(event, button, u, v, mods.shift, mods.ctrl, mods.alt);
  (control->*operation)(u, v);
}

void ControlObjectContainer::SurfaceLButtonDown(float x, float y) {
  // The pair is remembered because the release, the click and the moves while the button is held
  // go to the control that was pressed, wherever the cursor is by then.
  _leftButton = FindControlAt(x, y);
  if (!GetAreaControl(_leftButton)) {
    // A press beside the controls starts the drag of the object itself.
    OnLButtonDown(x, y);
    return;
  }
  // The focus moves before the press is delivered.
  SetFocusedControl(_leftButton, false);
  ButtonToControl(_leftButton, CEMouseButtonDown, 0, x, y, &IControl::OnLButtonDown);
}

void ControlObjectContainer::SurfaceLButtonUp(float x, float y) {
  // The place of the press decides, not the cursor, so a drag of the object ends even when the
  // button is released over a control. The pair is kept for the click and double click, which read
  // it.
  if (!GetAreaControl(_leftButton)) {
    OnLButtonUp(x, y);
    return;
  }
  ButtonToControl(_leftButton, CEMouseButtonUp, 0, x, y, &IControl::OnLButtonUp);
}

void ControlObjectContainer::SurfaceLButtonClick(float x, float y) {
  ButtonToControl(_leftButton, CEMouseButtonClick, 0, x, y, &IControl::OnLButtonClick);
}

void ControlObjectContainer::SurfaceLButtonDblClick(float x, float y) {
  const Pair hit = FindControlAt(x, y);
  if (!GetAreaControl(hit)) {
    // The object gets the double click when both presses missed the controls. If the earlier press
    // was on a control, this one is dropped and just clears the pair.
    if (!GetAreaControl(_leftButton)) OnLButtonDblClick(x, y);
    _leftButton = hit;
    return;
  }
  // Two quick presses on different controls are no double click: the second control gets an
  // ordinary press.
  if (!(hit == _leftButton)) {
    _leftButton = hit;
    ButtonToControl(hit, CEMouseButtonDown, 0, x, y, &IControl::OnLButtonDown);
  } else {
    ButtonToControl(hit, CEMouseButtonDblClick, 0, x, y, &IControl::OnLButtonDblClick);
  }
}

void ControlObjectContainer::SurfaceRButtonDown(float x, float y) {
  _rightButton = FindControlAt(x, y);
  ButtonToControl(_rightButton, CEMouseButtonDown, 1, x, y, &IControl::OnRButtonDown);
}

void ControlObjectContainer::SurfaceRButtonUp(float x, float y) {
  // Copied first, because the remembered pair is cleared before the control's handlers run.
  const Pair pair = _rightButton;
  _rightButton = Pair{};
  ButtonToControl(pair, CEMouseButtonUp, 1, x, y, &IControl::OnRButtonUp);
}

void ControlObjectContainer::SurfaceRButtonClick(float x, float y) {
  ButtonToControl(_rightButton, CEMouseButtonClick, 1, x, y, &IControl::OnRButtonClick);
}

// Routes a move or a hold to one target and tells the control left behind that the cursor is gone.
// The target, not the hit test alone, becomes the hovered pair.
void ControlObjectContainer::SurfaceMouse(float x, float y, bool active, bool hold) {
  // A move (or hold) to the pair's control in its own area's coordinates.
  auto move = [&](const Pair &pair, bool over, bool holding) {
    Control *control = GetAreaControl(pair);
    if (!control) return;
    Ref<Control> held(control);
    float u, v, vmax;
    (void)AreaCoordinates(pair.area, x, y, u, v, vmax);
    control->OnEvent(holding ? CEMouseHolding : CEMouseMoving, u, v, over);
    if (holding)
      control->OnMouseHold(u, v, over);
    else
      control->OnMouseMove(u, v, over);
  };
  // The cursor is no longer on the object: the hovered control gets one last move marked as not
  // over it, or the object gets the move if there was none.
  if (!active) {
    if (!GetAreaControl(_hovered))
      OnMouseMove(x, y, false);
    else
      move(_hovered, false, false);
    _hovered = Pair{};
    return;
  }
  const Input &input = GInput();
  Pair target;
  // While a button is held its pressed control stays the target even if the cursor leaves it. If
  // the press hit no control the target is empty, so the moves reach the object and its drag goes
  // on across the controls. The left button goes before the right.
  if (input.GetMouseButtonState(0).held)
    target = _leftButton;
  else if (input.GetMouseButtonState(1).held)
    target = _rightButton;
  else
    target = FindControlAt(x, y);
  // The control that loses the cursor gets a plain move, also when the current call is a hold.
  if (GetAreaControl(_hovered) && !(_hovered == target)) move(_hovered, false, false);
  if (!GetAreaControl(target))
    OnMouseMove(x, y, true);
  else
    move(target, true, hold);
  _hovered = target;
}

void ControlObjectContainer::SurfaceMouseZChanged(float dz) {
  // The wheel goes to the control of the last mouse move; the cursor position is not tested again.
  Control *control = GetAreaControl(_hovered);
  if (!control) return;
  Ref<Control> hold(control);
  control->OnEvent(CEMouseZChanged, dz);
  control->OnMouseZChanged(dz);
}

// ---- drawing ----

namespace {

// The lights the surface controls are drawn with: the scene's active
// primary lights; none without a scene.
const LightList &CocSceneLights() {
  // Static, so the reference handed out stays valid when there is no scene.
  static const LightList none{};
  if (const auto *scene = dynamic_cast<const Scene *>(GScene)) return scene->ActiveLightsPrimary();
  return none;
}

} // namespace

void ControlObjectContainer::DrawUI(float alpha) {
  // The animation may tell the display the object closed, and the display
  // may let the object go.
  Ref<ControlObjectContainer> hold(this);
  // The model is drawn first, so the controls come on top of its surface.
  ControlObjectWithZoom::DrawUI(alpha);
  LODShapeWithShadow *model = GetShape();
  if (!model) return;
  // The area corners are named points of the memory level, so without that level there is nowhere
  // to put the controls.
  const int memory = model->FindMemoryLevel();
  if (memory < 0) {
    LogDebugLine("Error: Memory level in object %s doesn't exist", model->GetName());
    return;
  }
  AnimationContextStorage storage;
  AnimationContext context(storage);
  ShapeUsedLock lock(model, memory);
  Shape *level = lock.GetShape();
  if (level) context.InitComponents(*level, nullptr, true);
  // The memory level gets the same animation as the visible model, so that the areas follow moving
  // parts such as an opening lid. The Deanimate call at the end belongs to this one.
  Animate(context, memory, false, nullptr, 0);
  auto point = [&](const RString &selection, const char *suffix) {
    if (!level) return Vector3P(0, 0, 0);
    const int index = model->PointIndex(memory, CocCornerName(selection, suffix).Data());
    if (index < 0) return Vector3P(0, 0, 0);
    // Animated positions are taken when the animation has copied the vertices, else those stored
    // in the level. A name the level lacks gives the zero point.
    if (context.AreVerticesCopied() && index < context.NPos()) return context.Pos(index);
    return index < level->NVertex() ? level->Pos(index) : Vector3P(0, 0, 0);
  };
  for (int a = 0; a < _areas.Size(); ++a) {
    Area &area = _areas[a];
    const Vector3P tl = point(area.selection, " TL");
    // The stored area is refreshed with the animated corners at each draw, so the cursor tests
    // until the next draw use the surface as it was last drawn.
    area.topLeft = tl;
    area.right = point(area.selection, " TR") - tl;
    area.down = point(area.selection, " BL") - tl;
    Vector3P t, r, dn;
    CameraCorners(area, t, r, dn);
    Viewport3D viewport(-1, t, r, dn, nullptr, 1.0f, 0);
    const LightList &lights = CocSceneLights();
    // The viewport gets its own shared copy of the light list rather than a reference to the
    // scene's.
    viewport.SetLights(std::make_shared<const LightList>(lights), lights.Size());
    for (int i = 0; i < area.controls.Size(); ++i) {
      Control *control = area.controls[i].GetRef();
      if (!control) continue;
      // The control's own code runs below, so a reference keeps it alive even if that code removes
      // it from the area.
      Ref<Control> hold(control);
      // Runs for hidden controls too, ahead of the visibility test.
      control->UpdateAnimations();
      // The two fades multiply: an object at 0.5 with a control at 0.8 draws the control at 0.4.
      if (control->IsVisible()) control->Draw(&viewport, alpha * control->GetAlpha());
    }
  }
  Deanimate(memory, false);
}

// ---- the animated variant ----

RString CocAnimationFile(const RString &name) {
  const char *text = name.Data();
  // Both kinds of slash end a folder name; the later of the two counts.
  const char *slash = std::max(strrchr(text, '\\'), strrchr(text, '/'));
  const char *dot = strrchr(text, '.');
  // A dot counts as an extension only behind the last slash: "open.rtm" is kept, while
  // "data.v1\open" becomes "data.v1\open.rtm".
  if (dot && (!slash || dot > slash)) return name;
  return name + RString(".rtm");
}

namespace {

// The clock reading the given seconds ago (to the nearest ms), wrapping
// like the 32-bit clock.
int32_t CocStartFor(float seconds) {
  // At clock 1000, 0.25 seconds gives 750. At clock 100 the result wraps to -150, and the unsigned
  // difference in Animate still yields 250 ms.
  return int32_t(uint32_t(Glob().uiTime) - uint32_t(std::lround(seconds * 1000.0f)));
}

} // namespace

ControlObjectContainerAnim::ControlObjectContainerAnim(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : ControlObjectContainer(parent, idc, cls) {
  LODShapeWithShadow *model = GetShape();
  if (model) model->AutoCenter(false);
  _animSpeed = ControlReadFloat(cls, "animSpeed", _animSpeed);
  // Seconds for the full run: a speed of 2 gives 0.5. A speed of zero or less gives 0 and makes
  // Open and Close finish at once.
  _duration = _animSpeed > 0 ? 1.0f / _animSpeed : 0.0f;
  const RString name = ControlReadText(cls, "animation");
  if (!name.IsEmpty() && model) {
    // The animation is looked up by file and skeleton together, which is why it needs a model.
    AnimationRTName key;
    key.name = CocAnimationFile(name);
    key.skeleton = model->_skeleton;
    _animation = new AnimationRT(key);
  }
  if (ParamEntryPtr entry = ControlValueEntry(cls, "autoZoom"); entry && !entry->IsArray())
    _autoZoom = entry->GetBool();
  // This has to come after the speed, the duration and autoZoom are read, because Open uses all
  // three.
  ParamEntryPtr autoOpen = ControlValueEntry(cls, "autoOpen");
  if (autoOpen && !autoOpen->IsArray() && autoOpen->GetBool()) {
    _phase = 0;
    Open();
  } else {
    // The class's starting phase counts only when the object does not open by itself.
    _phase = ControlReadFloat(cls, "animPhase", 0);
  }
  if (model) model->AddLoadHandler(this);
}

ControlObjectContainerAnim::~ControlObjectContainerAnim() {
  // Undoes the registration of the constructor; the model comes from the shape bank and may
  // outlive the object, and must not keep a pointer to it.
  if (LODShapeWithShadow *model = GetShape()) model->RemoveLoadHandler(this);
}

void ControlObjectContainerAnim::Open() {
  if (_opening) return;
  _closing = false;
  if (_animSpeed > 0) {
    _opening = true;
    // The start is set back by the part already played, so opening again halfway through a close
    // goes on without a jump: at phase 0.25 with a duration of 2 it lies 0.5 seconds ago.
    _animStart = CocStartFor(_phase * _duration);
  } else {
    // No speed: the animation would never end.
    _opening = false;
    _phase = 1;
  }
  if (_autoZoom) StartZoom(true);
}

void ControlObjectContainerAnim::Close() {
  if (_closing) return;
  _opening = false;
  if (_animSpeed > 0) {
    _closing = true;
    // The phase runs down here, so the part already played is 1 - phase: at 0.75 with a duration
    // of 2 the start lies 0.5 seconds ago, and Animate computes 1 - 0.5 * 0.5 = 0.75.
    _animStart = CocStartFor((1 - _phase) * _duration);
  } else {
    Closed();
  }
  if (_autoZoom) StartZoom(false);
}

void ControlObjectContainerAnim::Closed() {
  // The state is settled before the container hears of it, since the container may let the object
  // go in that call.
  _closing = false;
  _phase = 0;
  if (ControlsContainer *container = Face().GetParent()) container->OnCtrlClosed(Face().GetIDC());
}

void ControlObjectContainerAnim::Animate(AnimationContext &context, int level, bool skinned, Object *parent,
                                         float distance2) {
  // Unsigned: a wrap of the 32-bit interface clock gives the true time.
  const float elapsed = float(uint32_t(Glob().uiTime) - uint32_t(_animStart)) * 0.001f;
  // The phase is computed from the clock and not added up, so several calls in one frame, for
  // different levels, do not speed up the animation.
  if (_opening) {
    _phase = elapsed * _animSpeed;
    // Clamped so that a late frame does not run past the last pose; from then on the phase rests
    // at 1.
    if (_phase >= 1) _phase = 1, _opening = false;
  } else if (_closing) {
    _phase = 1 - elapsed * _animSpeed;
    // Closed sets the phase to 0, which also takes care of a value below it.
    if (_phase <= 0) Closed();
  }
  // Applied at rest as well, so the object keeps its open, closed or starting pose between runs.
  if (_animation && GetShape()) _animation->ApplyToVertices(context, GetShape(), level, _phase);
}

ControlObjectContainerAnim *GetAnimatedObject(const ControlsContainer &container, int32_t idc) {
  IControl *control = container.GetCtrl(idc);
  // Null when the container has no such control or when it is not an animated object.
  return control ? dynamic_cast<ControlObjectContainerAnim *>(control->GetControlObject()) : nullptr;
}
