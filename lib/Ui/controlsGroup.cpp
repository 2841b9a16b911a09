/*
 * Hosts child controls in a scrollable area and passes focus, keys and mouse input on to them.
 * Children come from the resource class or from AddChild; a Draw animates them, lays the bars out
 * anew and paints the children through a clipped viewport whose offset undoes ToContent. Left
 * presses and mouse moves try the bars first, then become a child index, kept so that later events
 * reach the same child. Since that shared state is indices and not pointers, code that has run a
 * child's handler asks StillAt before it goes on with the child.
 */
#include "lib/Ui/controlsGroup.hpp"

#include <algorithm>
#include <cfloat>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/uiDisplays.hpp"

namespace {

// The nesting of the groups being loaded now (main thread only).
int GGroupLoadDepth = 0;

// Raises the depth for as long as it lives, so the count is restored on whichever way the loading
// scope is left.
struct GroupLoadLevel {
  GroupLoadLevel() { ++GGroupLoadDepth; }
  ~GroupLoadLevel() { --GGroupLoadDepth; }
  // A copy would lower the count a second time for a single raise.
  GroupLoadLevel(const GroupLoadLevel &) = delete;
  GroupLoadLevel &operator=(const GroupLoadLevel &) = delete;
};

// The keys that move the focus to the next child, and to the previous one:
// arrows, page keys and the pad's directions (0x50000 + the pad key).
constexpr int32_t GroupNextKeys[] = {0xCD, 0xD0, 0xD1, 0x50005, 0x50007, 0x5000D, 0x50010, 0x50015};
constexpr int32_t GroupPreviousKeys[] = {0xC8, 0xC9, 0xCB, 0x50004, 0x50006, 0x50011, 0x50014};
constexpr int32_t GroupTabKey = 0x0F;

template <size_t N> bool GroupKeyIn(const int32_t (&keys)[N], int32_t key) {
  return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

} // namespace

int ControlsFocusStep(int32_t key) {
  if (key == GroupTabKey) {
    // The key code carries no modifiers, so they are read from the input as they stand during this
    // call.
    const Input::Modifiers mods = GInput().GetModifiers();
    if (mods.alt) return 0;
    return mods.shift ? -1 : 1;
  }
  if (GroupKeyIn(GroupNextKeys, key)) return 1;
  if (GroupKeyIn(GroupPreviousKeys, key)) return -1;
  return 0;
}

int CControlsGroup::LoadingDepth() { return GGroupLoadDepth; }

CControlsGroup::CControlsGroup(int32_t idc) : Control(CTControlsGroup, idc) {
  // The arguments are textured, horizontal and the texture class: plain bars here, since there is
  // no class to read.
  _vScrollBar.Init(false, false, nullptr);
  _hScrollBar.Init(false, true, nullptr);
}

CControlsGroup::CControlsGroup(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : Control(parent, CTControlsGroup, cls) {
  // The base constructor is not passed the idc, so it is set here, before the children are built.
  _idc = idc;
  constexpr int32_t TexturedBars = 0x10;
  ParamEntryPtr barTextures = ControlClassEntry(cls, "ScrollBar");
  const bool textured = (GetStyle() & TexturedBars) != 0;
  _vScrollBar.Init(textured, false, barTextures.GetPointer());
  _hScrollBar.Init(textured, true, barTextures.GetPointer());
  if (ParamEntryPtr controls = ControlClassEntry(cls, "Controls")) {
    // Covers just the loading of the children. A group among them runs this same constructor, so
    // its own children load at depth 2 when this group loads at depth 1.
    GroupLoadLevel level;
    for (int i = 0; i < controls->GetEntryCount(); ++i) {
      ParamEntryPtr child = controls->GetEntry(i);
      if (child && child->IsClass()) LoadChild(*child);
    }
  }
  // No child has been given the focus by the lines above, so GetFocused() normally answers the
  // group itself, whose CanBeDefault() holds when some visible, enabled child can be default.
  if (_defaultChild >= 0) {
    const IControl *focused = GetFocused();
    if (focused && focused->CanBeDefault()) SetFocusedChild(_defaultChild, true);
  }
  if (ParamEntryPtr vertical = ControlClassEntry(cls, "VScrollbar")) {
    PackedColor color = PackedColor(0xFFFFFFFFu);
    // Without a readable "color" the bar keeps the colour it has from Init.
    if (ListReadColor(*vertical, "color", color)) _vScrollBar.SetColor(color);
    // Only the width counts here: UpdateScrollBars reads it back and works out the position and
    // height itself.
    _vScrollBar.SetRect(0, 0, ControlReadFloat(*vertical, "width", 0), 0);
    // A class or an array of this name counts as false, so GetBool() is asked only of a plain
    // value.
    ParamEntryPtr rewind = vertical->FindEntry("autoScrollRewind");
    _vScrollBar.SetAutoScroll(ControlReadFloat(*vertical, "autoScrollSpeed", -1),
                              ControlReadFloat(*vertical, "autoScrollDelay", 5),
                              rewind && !rewind->IsClass() && !rewind->IsArray() && rewind->GetBool());
  }
  if (ParamEntryPtr horizontal = ControlClassEntry(cls, "HScrollbar")) {
    PackedColor color = PackedColor(0xFFFFFFFFu);
    if (ListReadColor(*horizontal, "color", color)) _hScrollBar.SetColor(color);
    _hScrollBar.SetRect(0, 0, 0, ControlReadFloat(*horizontal, "height", 0));
  }
  // Automatic scroll belongs to the vertical bar alone; no keys for it are read from "HScrollbar".
  _hScrollBar.SetAutoScrollSpeed(-1);
  _hScrollBar.SetAutoScrollDelay(0);
  _hScrollBar.SetAutoScrollRewind(false);
  _hScrollBar.EnableAutoScroll(false);
  // Gives input that comes before the first Draw a layout to work with. It must follow the reading
  // of the bar sizes, which it uses.
  UpdateScrollBars();
}

CControlsGroup::~CControlsGroup() {
  // A child held by another Ref can outlive the group, so its parent is cleared.
  for (int i = 0; i < _children.Size(); ++i)
    if (_children[i]) _children[i]->SetParent(nullptr);
}

// ---- children ----

void CControlsGroup::LoadChild(const ParamEntry &cls) {
  // The container builds the child, so a display that overrides OnCreateCtrl can supply its own
  // control types inside groups too.
  ControlsContainer *container = GetParent();
  if (!container) return;
  ParamEntryPtr type = cls.FindEntry("type"), idc = cls.FindEntry("idc");
  // A missing "type" or "idc" is passed as 0.
  Control *made = container->OnCreateCtrl(type ? type->GetInt() : 0, idc ? idc->GetInt() : 0, cls);
  if (!made) return;
  const int index = AddChild(made);
  // The last child with a default wins: if children 1 and 3 both have one, _defaultChild ends as
  // 3.
  if (made->GetDefault()) _defaultChild = index;
}

// The Ref shares ownership of the control. Neither the bars nor the focus change here; the next
// Draw brings the new child into the layout.
int CControlsGroup::AddChild(Control *control) {
  _children.Add(Ref<Control>(control));
  return _children.Size() - 1;
}

Control *CControlsGroup::GetChild(int index) const { return ChildOrNull(index); }

// The remembered indices may be -1 or lie past the end after a handler changed the list, so child
// lookups by such an index come through here.
Control *CControlsGroup::ChildOrNull(int index) const {
  return index >= 0 && index < _children.Size() ? _children[index].GetRef() : nullptr;
}

// A null child answers false even where the index holds none either. The comparison is by address,
// so callers keep a Ref on the child: a freed address could be taken by a new control.
bool CControlsGroup::StillAt(int index, const Control *child) const {
  return child && ChildOrNull(index) == child;
}

// With the group at x 0.2 and the horizontal bar at 0.1, the point x 0.5 becomes 0.5 - 0.2 + 0.1 =
// 0.4. A hidden bar adds 0, whatever position it was left at.
void CControlsGroup::ToContent(float x, float y, float &cx, float &cy) const {
  const Rect &at = GetPosition();
  cx = x - at.x + (_hScrollBar.IsShown() ? _hScrollBar.GetPos() : 0.0f);
  cy = y - at.y + (_vScrollBar.IsShown() ? _vScrollBar.GetPos() : 0.0f);
}

// The zone has only a left edge: for a group at x 0.1 with width 0.5 and a bar 0.02 wide it begins
// at 0.58, at any height. Callers that need the bar itself ask its IsInside as well.
bool CControlsGroup::InVScrollZone(float x, float) const {
  const Rect &at = GetPosition();
  return _vScrollBar.IsShown() && x >= at.x + at.w - _vScrollBar.GetW();
}

bool CControlsGroup::InHScrollZone(float, float y) const {
  const Rect &at = GetPosition();
  return _hScrollBar.IsShown() && y >= at.y + at.h - _hScrollBar.GetH();
}

// The search mirrors Draw: the focused child is painted last and so is tried first, and among the
// others a later child lies over an earlier one, hence the loop from the end.
int CControlsGroup::HitTest(float cx, float cy) const {
  auto usable = [&](int i) {
    const Control *child = ChildOrNull(i);
    return child && child->IsVisible() && child->IsEnabled() && child->IsInside(cx, cy);
  };
  if (usable(_focusedChild)) return _focusedChild;
  for (int i = _children.Size() - 1; i >= 0; --i)
    if (i != _focusedChild && usable(i)) return i;
  return -1;
}

void CControlsGroup::UpdateScrollBars() {
  // The opposite extremes let the first child set all four edges. Hidden children are measured
  // too, so showing or hiding one does not move the bars.
  float minX = FLT_MAX, minY = FLT_MAX, maxX = -FLT_MAX, maxY = -FLT_MAX;
  bool any = false;
  for (int i = 0; i < _children.Size(); ++i) {
    const Control *child = _children[i].GetRef();
    if (!child) continue;
    const Rect &c = child->GetPosition();
    minX = std::min(minX, c.x), minY = std::min(minY, c.y);
    maxX = std::max(maxX, c.x + c.w), maxY = std::max(maxY, c.y + c.h);
    any = true;
  }
  // The leading margin is repeated after the last child.
  const float contentW = any ? maxX + minX : 0.0f, contentH = any ? maxY + minY : 0.0f;
  const Rect &at = GetPosition();
  // Both answers are needed before either layout, because each page is shortened by the other bar.
  // Children from y 0.02 to 0.98 give contentH 1.0, so a group 0.4 high shows the vertical bar.
  const bool vertical = at.h < contentH, horizontal = at.w < contentW;
  if (vertical) {
    const float width = _vScrollBar.GetW();
    // The page is the height left for content: 0.4 with a horizontal bar 0.02 high gives 0.38, and
    // so steps of 0.038 and 0.304.
    const float page = at.h - (horizontal ? _hScrollBar.GetH() : 0.0f);
    _vScrollBar.SetRect(at.x + at.w - width, at.y, width, page);
    _vScrollBar.SetRange(0, std::max(contentH, page), page);
    _vScrollBar.SetSteps(0.1f * page, 0.8f * page);
  }
  _vScrollBar.SetShown(vertical);
  if (horizontal) {
    const float height = _hScrollBar.GetH();
    const float page = at.w - (vertical ? _vScrollBar.GetW() : 0.0f);
    _hScrollBar.SetRect(at.x, at.y + at.h - height, page, height);
    _hScrollBar.SetRange(0, std::max(contentW, page), page);
    _hScrollBar.SetSteps(0.1f * page, 0.8f * page);
  }
  _hScrollBar.SetShown(horizontal);
}

// ---- drawing ----

void CControlsGroup::SetScale(float scale) {
  // The children keep a scale of their own, so the new one has to be handed to each.
  Control::SetScale(scale);
  for (int i = 0; i < _children.Size(); ++i)
    if (_children[i]) _children[i]->SetScale(scale);
}

void CControlsGroup::Draw(UIViewport *viewport, float alpha) {
  // Animations run before the layout because they may move or resize children, and the bars, the
  // offset and the clip must fit this frame's positions.
  for (int i = 0; i < _children.Size(); ++i)
    if (_children[i]) _children[i]->UpdateAnimations();
  UpdateScrollBars();
  const Rect &at = GetPosition();
  // The offset turns content points back into screen points. With the group at y 0.1 and the bar
  // at 0.3 it is -0.2, so content y 0.5 is drawn at 0.3, which ToContent maps to 0.5 again.
  Point2DFloat offset(at.x, at.y);
  Rect2D clip(at.x, at.y, at.w, at.h);
  // The bars go to the outer viewport, so they neither scroll nor get clipped with the content.
  if (_vScrollBar.IsShown()) {
    _vScrollBar.Draw(viewport, alpha, false);
    clip.w -= _vScrollBar.GetW();
    offset.y -= _vScrollBar.GetPos();
  }
  if (_hScrollBar.IsShown()) {
    _hScrollBar.Draw(viewport, alpha, false);
    clip.h -= _hScrollBar.GetH();
    offset.x -= _hScrollBar.GetPos();
  }
  UIViewport *content = viewport ? viewport->CreateClipped(offset, clip) : nullptr;
  // A canvas that cannot make children has nowhere to place the content.
  if (!content) return;
  // The automatic scroll fades the content only; the bars above were drawn with the plain alpha.
  const float fade = alpha * _vScrollBar.GetAutoScrollAlpha();
  // Each child is held while it draws: a "Draw" handler may change the group.
  auto drawChild = [&](Control *child) {
    if (!child || !child->IsVisible()) return;
    Ref<Control> hold(child);
    child->Draw(content, fade * child->GetAlpha());
  };
  // The focused child is picked once, before any handler runs. If a handler moved the focus
  // midway, a fresh lookup could draw one child twice and leave out another.
  const Ref<Control> focused(ChildOrNull(_focusedChild));
  for (int i = 0; i < _children.Size(); ++i)
    if (_children[i].GetRef() != focused.GetRef()) drawChild(_children[i]);
  drawChild(focused);
  // A content viewport exists only when viewport is not null, so the call needs no test of its
  // own.
  viewport->DeleteClipped(content);
}

// ---- state answers ----

bool CControlsGroup::IsEnabled() const {
  // The answer comes from the children, not from a flag of the group: one visible, enabled child
  // is enough, and an empty group counts as disabled.
  for (int i = 0; i < _children.Size(); ++i) {
    const Control *child = _children[i].GetRef();
    if (child && child->IsVisible() && child->IsEnabled()) return true;
  }
  return false;
}

// One child must meet all three conditions; a hidden child that could be default does not count.
bool CControlsGroup::CanBeDefault() const {
  for (int i = 0; i < _children.Size(); ++i) {
    const Control *child = _children[i].GetRef();
    if (child && child->IsVisible() && child->IsEnabled() && child->CanBeDefault()) return true;
  }
  return false;
}

// The call goes down through nested groups to the innermost focused control. This form also resets
// an index past the end, which the const form merely treats as none.
IControl *CControlsGroup::GetFocused() {
  if (_focusedChild >= _children.Size()) _focusedChild = -1;
  if (Control *child = ChildOrNull(_focusedChild)) return child->GetFocused();
  return this;
}

const IControl *CControlsGroup::GetFocused() const {
  if (const Control *child = ChildOrNull(_focusedChild)) return child->GetFocused();
  return this;
}

// With no default child the answer is null, whereas GetFocused falls back to the group itself.
IControl *CControlsGroup::GetDefault() {
  if (_defaultChild >= _children.Size()) _defaultChild = -1;
  if (Control *child = ChildOrNull(_defaultChild)) return child->GetDefault();
  return nullptr;
}

const IControl *CControlsGroup::GetDefault() const {
  if (const Control *child = ChildOrNull(_defaultChild)) return child->GetDefault();
  return nullptr;
}

// A focused child may reach beyond the group's rectangle; its extended area still counts as the
// group, so the mouse can be used there.
bool CControlsGroup::IsInside(float x, float y) const {
  if (Control::IsInside(x, y)) return true;
  if (const Control *child = ChildOrNull(_focusedChild)) {
    float cx, cy;
    ToContent(x, y, cx, cy);
    return child->IsInsideExtended(cx, cy);
  }
  return false;
}

// Answers the direct child even when that is a group itself, and this group where no child is hit.
IControl *CControlsGroup::GetCtrlAt(float x, float y) {
  float cx, cy;
  ToContent(x, y, cx, cy);
  if (Control *child = ChildOrNull(HitTest(cx, cy))) return child;
  return this;
}

// The group comes first, then the children in order, each searched to its depth; of several
// controls with the same idc the first one met is answered.
IControl *CControlsGroup::GetCtrl(int32_t idc) {
  if (idc == GetIDC()) return this;
  for (int i = 0; i < _children.Size(); ++i)
    if (_children[i])
      if (IControl *found = _children[i]->GetCtrl(idc)) return found;
  return nullptr;
}

// A shortcut of the group itself goes before those of its children.
IControl *CControlsGroup::GetShortcutCtrl(int32_t key) {
  if (IControl *own = Control::GetShortcutCtrl(key)) return own;
  for (int i = 0; i < _children.Size(); ++i)
    if (_children[i])
      if (IControl *found = _children[i]->GetShortcutCtrl(key)) return found;
  return nullptr;
}

// The child is found by the content point but is handed the original one, unlike in the mouse
// events.
void CControlsGroup::DrawTooltip(float x, float y) {
  float cx, cy;
  ToContent(x, y, cx, cy);
  if (Control *child = ChildOrNull(HitTest(cx, cy))) child->DrawTooltip(x, y);
}

// ---- focus ----

void CControlsGroup::SetFocusedChild(int index, bool asDefault) {
  // KillFocus of the group leaves _focusedChild as it is, so a matching index does not prove that
  // the child holds the focus. It is given the focus again only when it says it has none.
  if (index == _focusedChild) {
    Control *child = ChildOrNull(index);
    if (!child || child->IsFocused()) return;
    Ref<Control> hold(child);
    child->OnEvent(CESetFocus);
    // The handler may have removed or moved the child; the container must not be told of a focus
    // on a child that has left its place.
    if (!StillAt(index, child)) return;
    child->SetFocus(0, asDefault);
    if (ControlsContainer *container = GetParent()) container->OnCtrlFocused(child);
    return;
  }
  // The old child gives up the focus before the new one hears of it, so a refusal can still stop
  // the change with nothing to undo.
  if (Control *old = ChildOrNull(_focusedChild)) {
    Ref<Control> hold(old);
    if (!old->KillFocus()) return;
  }
  if (Control *child = ChildOrNull(index)) {
    Ref<Control> hold(child);
    child->OnEvent(CESetFocus);
    if (StillAt(index, child)) {
      child->SetFocus(0, asDefault);
      if (ControlsContainer *container = GetParent()) container->OnCtrlFocused(child);
    }
  }
  // Stored last, so the handlers above still see the old index. The size is read after them
  // because they may have shortened the list; an index past the end becomes -1, and -1 stays -1.
  _focusedChild = index < _children.Size() ? index : -1;
}

bool CControlsGroup::FocusNextChild() {
  // Without a focused child the search starts at 0, with child 2 focused at 3. True means that a
  // candidate was found, even if the old child then refuses to let go.
  for (int i = std::max(_focusedChild + 1, 0); i < _children.Size(); ++i) {
    const Control *child = _children[i].GetRef();
    if (child && child->IsVisible() && child->IsEnabled()) {
      SetFocusedChild(i, false);
      return true;
    }
  }
  // At the last child the answer is false, so the container can move the focus on past the group.
  return false;
}

bool CControlsGroup::FocusPreviousChild() {
  // With five children and no focus the search starts at 4, with child 2 focused at 1. With child
  // 0 focused it starts at -1, so the loop does not run and the answer is false.
  const int from = _focusedChild < 0 ? _children.Size() - 1 : std::min(_focusedChild, _children.Size()) - 1;
  for (int i = from; i >= 0; --i) {
    const Control *child = _children[i].GetRef();
    if (child && child->IsVisible() && child->IsEnabled()) {
      SetFocusedChild(i, false);
      return true;
    }
  }
  return false;
}

void CControlsGroup::DelayAutoScroll() { _vScrollBar.RestartAutoScroll(); }

bool CControlsGroup::SetFocus(int kind, bool asDefault) {
  Control::SetFocus(kind, asDefault);
  if (_children.Size() == 0) return false;
  // Automatic scroll rests while the group has the focus; KillFocus turns it on again.
  _vScrollBar.EnableAutoScroll(false);
  DelayAutoScroll();
  // A child that already has the index is kept without asking whether it is eligible. Otherwise
  // kind becomes 2, so the check below sees only kinds that are really unknown.
  if (kind == 0) {
    if (ChildOrNull(_focusedChild)) return true;
    kind = 2;
  }
  if (kind != 1 && kind != 2) {
    FailedCheck(UiControlsSource::File, UiControlsSource::FocusLine, UiControlsSource::FocusAction);
    return false;
  }
  auto eligible = [&](int i) {
    const Control *child = _children[i].GetRef();
    return child && child->IsVisible() && child->IsEnabled() && (!asDefault || child->CanBeDefault());
  };
  int found = -1;
  // Both loops stop at their first hit. With children 0 to 2 eligible except the last, kind 1
  // finds 1 and kind 2 finds 0.
  if (kind == 1) {
    for (int i = _children.Size() - 1; i >= 0 && found < 0; --i)
      if (eligible(i)) found = i;
  } else {
    for (int i = 0; i < _children.Size() && found < 0; ++i)
      if (eligible(i)) found = i;
  }
  // When nothing is eligible, found is -1: a child that had the focus is asked to give it up, and
  // the answer is false.
  SetFocusedChild(found, asDefault);
  return found >= 0;
}

bool CControlsGroup::KillFocus() {
  // A scroll that is already on is left alone. This happens before the base class is asked, so it
  // does not depend on its answer.
  if (!_vScrollBar.IsAutoScrollOn()) _vScrollBar.EnableAutoScroll(true);
  return Control::KillFocus();
}

bool CControlsGroup::FocusCtrl(int32_t idc) {
  for (int i = 0; i < _children.Size(); ++i) {
    Control *child = _children[i].GetRef();
    // The nested FocusCtrl sets the focus inside the child before this group takes it up, so focus
    // is built from the inside out.
    if (!child || (child->GetIDC() != idc && !child->FocusCtrl(idc))) continue;
    // The first match decides: if it is hidden or disabled, later children with the same idc are
    // not tried.
    if (!child->IsVisible() || !child->IsEnabled()) return false;
    SetFocusedChild(i, false);
    return true;
  }
  return false;
}

// The same search by address, which tells apart controls that share an idc.
bool CControlsGroup::FocusCtrl(IControl *control) {
  for (int i = 0; i < _children.Size(); ++i) {
    Control *child = _children[i].GetRef();
    if (!child || (child != control && !child->FocusCtrl(control))) continue;
    if (!child->IsVisible() || !child->IsEnabled()) return false;
    SetFocusedChild(i, false);
    return true;
  }
  return false;
}

// ---- keys ----

bool CControlsGroup::OnKeyDown(int32_t key) {
  if (_children.Size() == 0) return false;
  // The focused child has the first claim on a key. The index is copied because the handler may
  // change _focusedChild, and the event's own answer is ignored.
  if (Control *child = ChildOrNull(_focusedChild)) {
    Ref<Control> hold(child);
    const int index = _focusedChild;
    const Input::Modifiers mods = GInput().GetModifiers();
    (void)child->OnEvent(CEKeyDown, float(key), mods.shift, mods.ctrl, mods.alt);
    if (StillAt(index, child) && child->OnKeyDown(key)) return true;
  }
  // Reached only when the child did not use the key. Key 0xD0, unused by child 0, moves the focus
  // to child 1 if that is visible and enabled.
  const int step = ControlsFocusStep(key);
  if (step > 0) return FocusNextChild();
  if (step < 0) return FocusPreviousChild();
  return false;
}

// The common path of key release and character input: the event comes first, then the child's own
// method, whose answer is the result. Without a focused child the input counts as unused.
template <class Operation>
bool CControlsGroup::ToFocusedChild(ControlEvent event, float value, Operation operation) {
  Control *child = ChildOrNull(_focusedChild);
  if (!child) return false;
  Ref<Control> hold(child);
  const int index = _focusedChild;
  // Only a key release passes the modifiers on; the character events carry the value alone.
  if (event == CEKeyUp) {
    const Input::Modifiers mods = GInput().GetModifiers();
    (void)child->OnEvent(event, value, mods.shift, mods.ctrl, mods.alt);
  } else {
    child->OnEvent(event, value);
  }
  return StillAt(index, child) && operation(*child);
}

bool CControlsGroup::OnKeyUp(int32_t key) {
  return ToFocusedChild(CEKeyUp, float(key), [&](Control &child) { return child.OnKeyUp(key); });
}

// The event takes the character as a float, which holds Unicode values up to 0x10FFFF exactly;
// repeat and flags reach only the child's method.
bool CControlsGroup::OnChar(uint32_t character, uint32_t repeat, uint32_t flags) {
  return ToFocusedChild(CEChar, float(character),
                        [&](Control &child) { return child.OnChar(character, repeat, flags); });
}

bool CControlsGroup::OnIMEChar(uint32_t character, uint32_t repeat, uint32_t flags) {
  return ToFocusedChild(CEIMEChar, float(character),
                        [&](Control &child) { return child.OnIMEChar(character, repeat, flags); });
}

bool CControlsGroup::OnIMEComposition(uint32_t character, uint32_t flags) {
  return ToFocusedChild(CEIMEComposition, float(character),
                        [&](Control &child) { return child.OnIMEComposition(character, flags); });
}

// ---- mouse ----

void CControlsGroup::ButtonToChild(int index, ControlEvent event, float button, float x, float y,
                                   void (IControl::*operation)(float, float)) {
  // An index of -1 simply does nothing, so callers can pass a remembered index without a test.
  Control *child = ChildOrNull(index);
  if (!child) return;
  Ref<Control> hold(child);
  float cx, cy;
  // Converted once, before the event, so the handler and the operation get the same point even if
  // the handler scrolls the group.
  ToContent(x, y, cx, cy);
  const Input::Modifiers mods = GInput().GetModifiers();
  child->OnEvent(event, button, cx, cy, mods.shift, mods.ctrl, mods.alt);
  if (StillAt(index, child)) (child->*operation)(cx, cy);
}

ScrollBar *CControlsGroup::ActiveBar() {
  for (ScrollBar *bar : {&_vScrollBar, &_hScrollBar})
    if (bar->IsShown() && (bar->IsDragging() || bar->IsPressedMin() || bar->IsPressedMax())) return bar;
  return nullptr;
}

void CControlsGroup::OnLButtonDown(float x, float y) {
  DelayAutoScroll();
  // The whole zone swallows the press, also beside the bar, so it cannot reach a child scrolled
  // beneath it.
  if (InVScrollZone(x, y)) {
    if (_vScrollBar.IsInside(x, y)) _vScrollBar.OnLButtonDown(x, y);
    return;
  }
  if (InHScrollZone(x, y)) {
    if (_hScrollBar.IsInside(x, y)) _hScrollBar.OnLButtonDown(x, y);
    return;
  }
  float cx, cy;
  ToContent(x, y, cx, cy);
  // Remembered for the release and the click. A press on no child stores -1, which makes both do
  // nothing.
  const int index = _leftButtonChild = HitTest(cx, cy);
  Control *child = ChildOrNull(index);
  if (!child) return;
  Ref<Control> hold(child);
  // The focus moves before the press is delivered, and its handlers may remove the child, hence
  // the test that follows. A refused focus change does not stop the press.
  SetFocusedChild(index, false);
  if (StillAt(index, child)) ButtonToChild(index, CEMouseButtonDown, 0, x, y, &IControl::OnLButtonDown);
}

void CControlsGroup::OnLButtonUp(float x, float y) {
  // The bar in use gets the release wherever the mouse is. Unlike ActiveBar this does not ask
  // whether it is shown, so a bar hidden during a drag still ends it.
  for (ScrollBar *bar : {&_vScrollBar, &_hScrollBar})
    if (bar->IsDragging() || bar->IsPressedMin() || bar->IsPressedMax()) {
      bar->OnLButtonUp(x, y);
      return;
    }
  if (InVScrollZone(x, y) || InHScrollZone(x, y)) return;
  // The release goes to the child that took the press, not to the one now under the mouse.
  ButtonToChild(_leftButtonChild, CEMouseButtonUp, 0, x, y, &IControl::OnLButtonUp);
}

void CControlsGroup::OnLButtonClick(float x, float y) {
  ButtonToChild(_leftButtonChild, CEMouseButtonClick, 0, x, y, &IControl::OnLButtonClick);
}

void CControlsGroup::OnLButtonDblClick(float x, float y) {
  float cx, cy;
  ToContent(x, y, cx, cy);
  const int hit = HitTest(cx, cy);
  // A double click counts only on the child of the previous press. After a press on child 2, one
  // on child 3 reaches child 3 as a plain press.
  const bool same = hit == _leftButtonChild;
  _leftButtonChild = hit;
  if (same)
    ButtonToChild(hit, CEMouseButtonDblClick, 0, x, y, &IControl::OnLButtonDblClick);
  else
    ButtonToChild(hit, CEMouseButtonDown, 0, x, y, &IControl::OnLButtonDown);
}

// A right press neither moves the focus nor tests the bars.
void CControlsGroup::OnRButtonDown(float x, float y) {
  float cx, cy;
  ToContent(x, y, cx, cy);
  _rightButtonChild = HitTest(cx, cy);
  ButtonToChild(_rightButtonChild, CEMouseButtonDown, 1, x, y, &IControl::OnRButtonDown);
}

void CControlsGroup::OnRButtonUp(float x, float y) {
  const int index = _rightButtonChild;
  // Cleared before the event, so the handler already finds no right button child.
  _rightButtonChild = -1;
  ButtonToChild(index, CEMouseButtonUp, 1, x, y, &IControl::OnRButtonUp);
}

// Finds a child only between the right press and its release, since OnRButtonUp clears the index;
// the left index stays set after its release.
void CControlsGroup::OnRButtonClick(float x, float y) {
  ButtonToChild(_rightButtonChild, CEMouseButtonClick, 1, x, y, &IControl::OnRButtonClick);
}

void CControlsGroup::RouteMouse(float x, float y, bool active, bool hold) {
  // A bar being dragged or pressed takes the moves wherever the mouse goes, so no child sees them.
  if (ScrollBar *bar = ActiveBar()) {
    bar->OnMouseMove(x, y);
    return;
  }
  if (InVScrollZone(x, y) || InHScrollZone(x, y)) return;
  float cx, cy;
  ToContent(x, y, cx, cy);
  // over is false for the last call a child gets as the mouse leaves it.
  auto move = [&](int index, bool over, bool holding) {
    Control *child = ChildOrNull(index);
    if (!child) return;
    Ref<Control> held(child);
    child->OnEvent(holding ? CEMouseHolding : CEMouseMoving, cx, cy, over);
    if (!StillAt(index, child)) return;
    if (holding)
      child->OnMouseHold(cx, cy, over);
    else
      child->OnMouseMove(cx, cy, over);
  };
  // The mouse has left the group: the hovered child is told once and then forgotten.
  if (!active) {
    move(_hoveredChild, false, hold);
    _hoveredChild = -1;
    return;
  }
  const Input &input = GInput();
  int target;
  // While a button is held the child that took its press stays the target, so a drag goes on after
  // the mouse has left that child.
  if (input.GetMouseButtonState(0).held)
    target = _leftButtonChild;
  else if (input.GetMouseButtonState(1).held)
    target = _rightButtonChild;
  else
    target = HitTest(cx, cy);
  if (ChildOrNull(target) == nullptr) target = -1;
  // The old child hears that the mouse left before the new one gets its first call. With 1 hovered
  // and 3 the target, child 1 gets over false, child 3 over true, and 3 is stored.
  if (_hoveredChild != target) move(_hoveredChild, false, false);
  move(target, true, hold);
  _hoveredChild = target;
}

void CControlsGroup::OnMouseMove(float x, float y, bool active) { RouteMouse(x, y, active, false); }

void CControlsGroup::OnMouseHold(float x, float y, bool active) { RouteMouse(x, y, active, true); }

void CControlsGroup::OnMouseZChanged(float dz) {
  // The wheel goes to the child last hovered, not to the focused one, and does not move the
  // group's own bars here.
  Control *child = ChildOrNull(_hoveredChild);
  if (!child) return;
  Ref<Control> hold(child);
  const int index = _hoveredChild;
  child->OnEvent(CEMouseZChanged, dz);
  if (StillAt(index, child)) child->OnMouseZChanged(dz);
}
