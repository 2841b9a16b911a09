#pragma once
// The controls group (type 15): a rectangle holding child controls in a
// content area that may be larger than itself. A vertical and a horizontal
// scroll bar scroll the content, the children are clipped to the group, and
// focus, keys and mouse input are routed to the right child in content
// coordinates. To its container the group is one control.
//
// Content coordinates: a point (x, y) reaches a child as (x - group x, plus
// the horizontal scroll position while that bar is shown; y - group y, plus
// the vertical scroll position while that bar is shown).
//
// Child handlers run inside the group's routing and may hide children or
// change the group: every step looks its child up again after an event (a
// child no longer at its index counts as none) and holds the child whose
// event runs.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Ui/scrollBar.hpp"
#include "lib/Ui/uiControls.hpp"

// The focus step a key asks of a set of controls: 1 for the next control,
// -1 for the previous one, 0 for none. Arrows, page keys and the pad's
// directions step; Tab steps forward, back with shift, not at all with alt.
int ControlsFocusStep(int32_t key);

class CControlsGroup : public Control {
public:
  // Groups within groups deeper than this are not created: a resource class
  // that reaches itself through its base classes would recurse without end.
  static constexpr int MaxNesting = 32;

  // A group made in code at (0, 0, 0, 0) without children.
  explicit CControlsGroup(int32_t idc);
  // The class form: the control keys, the children of "Controls" one by one
  // (the default child focused when the group's focus can be default), the
  // bars from "VScrollbar" and "HScrollbar" (textured with the "ScrollBar"
  // class's textures for style bit 0x10), then the bar layout.
  CControlsGroup(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  ~CControlsGroup() override;

  // How deep the group being loaded now is nested (0 outside any load).
  static int LoadingDepth();

  // ---- the group's own operations ----
  // Creates the child of the class ("type", "idc") through the container's
  // factory and appends it; the default child when it has a default. A
  // class the factory builds nothing for is skipped.
  void LoadChild(const ParamEntry &cls);
  // Appends the control; its index.
  int AddChild(Control *control);
  int ChildCount() const { return _children.Size(); }
  Control *GetChild(int index) const;
  // Moves the focus to the child (-1: none); a refused KillFocus of the old
  // child changes nothing.
  void SetFocusedChild(int index, bool asDefault);
  // The next (previous) visible and enabled child gets the focus; no wrap.
  bool FocusNextChild();
  bool FocusPreviousChild();
  // Lays the bars out for the children's content area.
  void UpdateScrollBars();

  int GetFocusedIndex() const { return _focusedChild; }
  int GetDefaultIndex() const { return _defaultChild; }
  int GetLeftButtonIndex() const { return _leftButtonChild; }
  int GetRightButtonIndex() const { return _rightButtonChild; }
  int GetHoveredIndex() const { return _hoveredChild; }
  // The vertical bar carries the group's automatic scroll.
  ScrollBar &GetVScrollBar() { return _vScrollBar; }
  ScrollBar &GetHScrollBar() { return _hScrollBar; }
  // The point in content coordinates.
  void ToContent(float x, float y, float &cx, float &cy) const;

  // ---- the replaced slots ----
  void SetScale(float scale) override;
  void Draw(UIViewport *viewport, float alpha) override;
  bool IsEnabled() const override;
  bool CanBeDefault() const override;
  IControl *GetFocused() override;
  const IControl *GetFocused() const override;
  // Kind 0: the focused child, else as 2; 1: the last eligible child; 2:
  // the first; asDefault skips children that cannot be default. Another
  // kind reports "Focus Action" and answers false.
  bool SetFocus(int kind = 0, bool asDefault = false) override;
  bool KillFocus() override;
  bool FocusCtrl(IControl *control) override;
  bool FocusCtrl(int32_t idc) override;
  IControl *GetDefault() override;
  const IControl *GetDefault() const override;
  bool IsInside(float x, float y) const override;
  IControl *GetCtrlAt(float x, float y) override;
  IControl *GetCtrl(int32_t idc) override;
  bool OnKeyDown(int32_t key) override;
  bool OnKeyUp(int32_t key) override;
  bool OnChar(uint32_t character, uint32_t repeat, uint32_t flags) override;
  bool OnIMEChar(uint32_t character, uint32_t repeat, uint32_t flags) override;
  bool OnIMEComposition(uint32_t character, uint32_t flags) override;
  void OnLButtonDown(float x, float y) override;
  void OnLButtonUp(float x, float y) override;
  void OnLButtonClick(float x, float y) override;
  void OnLButtonDblClick(float x, float y) override;
  void OnRButtonDown(float x, float y) override;
  void OnRButtonUp(float x, float y) override;
  void OnRButtonClick(float x, float y) override;
  void OnMouseMove(float x, float y, bool active = true) override;
  void OnMouseHold(float x, float y, bool active = true) override;
  void OnMouseZChanged(float dz) override;
  void DrawTooltip(float x, float y) override;
  IControl *GetShortcutCtrl(int32_t key) override;

private:
  // The child at the index; null for -1 or an index past the end.
  Control *ChildOrNull(int index) const;
  // Whether the child is still the one at the index.
  bool StillAt(int index, const Control *child) const;
  // The child under the content point: the focused one first, then the
  // rest from the last; visible and enabled only. -1 for none.
  int HitTest(float cx, float cy) const;
  // Whether the point lies in the zone of a shown bar.
  bool InVScrollZone(float x, float y) const;
  bool InHScrollZone(float x, float y) const;
  // A shown bar that is being dragged or has an arrow pressed.
  ScrollBar *ActiveBar();
  // The next automatic-scroll step after the delay from now.
  void DelayAutoScroll();
  // A mouse move or hold (hold: the target's event is "MouseHolding").
  void RouteMouse(float x, float y, bool active, bool hold);
  // Fires the mouse button event at the child of the index, then runs the
  // operation on it while it is still there; both in content coordinates.
  void ButtonToChild(int index, ControlEvent event, float button, float x, float y,
                     void (IControl::*operation)(float, float));
  // Fires the character event and runs the operation on the focused child.
  template <class Operation> bool ToFocusedChild(ControlEvent event, float value, Operation operation);

  AutoArray<Ref<Control>> _children;
  int _focusedChild = -1, _defaultChild = -1;
  int _leftButtonChild = -1, _rightButtonChild = -1, _hoveredChild = -1;
  ScrollBar _vScrollBar, _hScrollBar;
};
