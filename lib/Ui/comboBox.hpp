#pragma once
// The combo box (type 4): a framed box showing the selected item's picture
// and text with an arrow at its right end, and a drop-down list that opens
// below the box (or above it when it does not fit below but fits above).
// The open list has a highlighted row, smooth scrolling by fractions of a
// row, a scroll bar when the items do not fit, and is drawn without the
// viewport's clip so that it lies over other controls. Rows are chosen by
// the mouse (on release), the keys, the wheel and the game pad.
//
// The items, the selection, the top row, the colours and the select sound
// are the list items container's.
#include <cstdint>

#include "Es/Types/refCount.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/scrollBar.hpp"
#include "lib/Ui/uiControls.hpp"

class Font;
class Texture;

class CCombo : public Control, public CListBoxContainer {
public:
  // The resource form: the control keys, the list items' keys and the
  // class "ScrollBar", "wholeHeight", "colorBackground",
  // "colorSelectBackground" (default "colorText"), "font", "sizeEx",
  // "soundExpand", "soundCollapse", "maxHistoryDelay", "arrowEmpty" and
  // "arrowFull". Closed, opening downward.
  CCombo(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  ~CCombo() override;

  // ---- the control's slots ----
  // Stores the rectangle and recomputes the visible rows and the scroll
  // bar's steps (1 and max(1, visible rows - 1)).
  void SetPos(float x, float y, float w, float h) override;
  void Draw(UIViewport *viewport, float alpha) override;
  // Inside the box or inside the open list.
  bool IsInside(float x, float y) const override;
  // Inside the open list (left and top edges included); false when closed.
  bool IsInsideExtended(float x, float y) const override;
  void OnLButtonDown(float x, float y) override;
  void OnLButtonUp(float x, float y) override;
  void OnMouseMove(float x, float y, bool active = true) override;
  void OnMouseHold(float x, float y, bool active = true) override;
  void OnMouseZChanged(float dz) override;
  bool OnKeyDown(int32_t key) override;
  bool OnKeyUp(int32_t key) override;
  bool OnChar(uint32_t character, uint32_t repeat, uint32_t flags) override;
  // Closes the list without a sound, then the base's.
  bool KillFocus() override;
  // None of the setters recomputes the visible rows.
  void SetFont(Font *font) override;
  void SetFontHeight(float height) override { _sizeEx = height; }
  void SetBackgroundColor(PackedColor color) override { _bgColor = color; }
  void SetForegroundColor(PackedColor color) override { _color = color; }
  void SetTextColor(PackedColor color) override { _textColor = color; }
  void SetActiveColor(PackedColor color) override { _selectColor = color; }

  // ---- the list items' slots ----
  // Clamps the index to the items (-1 with none), highlights and shows it
  // and, notified, fires "LBSelChanged", runs SelectionHook and tells the
  // display; then keeps the top row within the items.
  void SetCurSel(int index, bool sendEvent) override;
  // The row of the open list under the point becomes the selection, with
  // the select sound.
  void SelectAtPos(float x, float y, bool sendEvent) override;
  // Off closes; on opens a closed list that has room, keeping the
  // direction, and shows the highlighted row. No sound either way.
  void SetExpanded(bool open) override;
  bool IsExpanded() const override { return _expanded; }
  float GetPageRows() const override { return _visibleRows; }
  // Removing the items closes the list.
  void ClearItems() override;
  void Clear() override;
  void DeleteString(int index) override;
  // Called after a notified selection change; nothing here.
  virtual void SelectionHook(int index) {}

  // ---- state and the open list's geometry (UI units) ----
  float GetWholeHeight() const { return _wholeHeight; }
  float GetSizeEx() const { return _sizeEx; }
  float GetVisibleRows() const { return _visibleRows; }
  int GetHighlightedRow() const { return _highlighted; }
  bool IsOpeningUpward() const { return _upward; }
  bool IsScrollingUp() const { return _scrollingUp; }
  bool IsScrollingDown() const { return _scrollingDown; }
  PackedColor GetBackgroundColor() const { return _bgColor; }
  Font *GetFont() const { return _font.GetRef(); }
  const SoundPars &GetSoundExpand() const { return _soundExpand; }
  const SoundPars &GetSoundCollapse() const { return _soundCollapse; }
  // min((whole height - h) x scale, items x row height).
  float GetListHeight() const;
  // Below the box, or above it when opening upward.
  float GetListTop() const;
  // The box's width or the widest text plus its margins (and the scroll
  // bar's width when the items do not fit), whichever is larger.
  float GetListWidth() const;
  ScrollBar &GetScrollBar() { return _scrollBar; }
  const ScrollBar &GetScrollBar() const { return _scrollBar; }

private:
  float RowHeight() const { return _sizeEx * GetScale(); }
  bool HasRoom() const { return _visibleRows > 0; }
  bool ScrollBarWanted() const { return float(GetSize()) > _visibleRows; }
  // Scrolls so that the highlighted row is among the visible rows.
  void ShowHighlighted();
  // Opens (with the direction kept) or closes, with the sound.
  void Open();
  void Close();
  // Whether the list, opened now, would pass the bottom of the 2D area
  // but fit above the box.
  bool WouldOpenUpward() const;
  // The row offset of the point below the box's bottom edge (the downward
  // layout, whichever way the list opened).
  float RowBelowBox(float y) const;
  // Selects the row at the offset when it is a visible one, with the
  // select sound.
  void SelectVisibleRow(float row);
  // The drag-scrolling and highlighting of OnMouseMove and OnMouseHold.
  void TrackPointer(float x, float y);
  // A step of drag-scrolling; false when the pointer is not beyond the
  // list's edge that can still scroll.
  bool DragScroll(float y);
  // The key moves the selection by the step, with the select sound,
  // unless the left mouse button is held.
  void MoveSelection(int step);
  bool IsComboKey(int32_t key) const;
  void DrawOpenList(UIViewport *viewport, float alpha);

  float _wholeHeight = 0;
  PackedColor _bgColor{0};
  Ref<Font> _font;
  float _sizeEx = 0;
  float _visibleRows = 0;
  bool _expanded = false;
  bool _upward = false;
  bool _scrollingUp = false;
  bool _scrollingDown = false;
  int32_t _scrollTime = 0;
  int _highlighted = -1;
  ScrollBar _scrollBar;
  SoundPars _soundExpand;
  SoundPars _soundCollapse;
  Ref<Texture> _arrowEmpty;
  Ref<Texture> _arrowFull;
};
