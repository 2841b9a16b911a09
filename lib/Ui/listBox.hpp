#pragma once
// The list box (type 5): a vertical list of rows, each an optional picture
// and a text, with a scroll bar shown when the rows do not fit, selection
// by keys, mouse and typing, an optional multi-selection (style bit 0x20),
// the start of a drag and an automatic scroll while it has no focus.
//
// Style bits: 0-3 the text alignment (0 left, 1 right, 2 centre), 0x10 the
// textured look, 0x20 multi-selection.
#include <cstdint>

#include "Es/Types/refCount.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/scrollBar.hpp"
#include "lib/Ui/uiControls.hpp"

class CListBox : public Control, public CListBoxContainer {
public:
  static constexpr int32_t MultiSelection = ListStyleMultiSelection;
  static constexpr int32_t StyleTextured = 0x10;
  using Item = CListBoxItem;

  // A list made in code: no font, rows and text size 0, a plain scroll bar
  // (textured with style bit 0x10) without automatic scroll.
  CListBox(int32_t type, int32_t idc, int32_t style = 0);
  // The resource form (type 5): the control keys, the list items' keys and
  // "font", "sizeEx", "rowHeight", the selection and picture colours,
  // "colorFocused", "widthScrollBar", the class "ScrollBar", the required
  // "autoScrollSpeed", "autoScrollDelay", "autoScrollRewind" and
  // "maxHistoryDelay".
  CListBox(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
      : CListBox(parent, CTListBox, idc, cls) {}
  ~CListBox() override;

  // ---- the control's slots ----
  // Stores the rectangle, recomputes the visible rows and the scroll bar's
  // steps (1 and max(visible rows - 1, 1)).
  void SetPos(float x, float y, float w, float h) override;
  void Draw(UIViewport *viewport, float alpha) override;
  // Called after a notified selection change; nothing here.
  virtual void SelectionHook(int index) {}
  // Draws one row: selected means shown selected with the selection shown.
  virtual void DrawItem(UIViewport *viewport, float alpha, int row, bool selected, float top, const Rect &rect);

  // ---- the interface ----
  // The font setters leave the row height as it is.
  void SetFont(Font *font) override;
  void SetFontHeight(float height) override;
  void SetForegroundColor(PackedColor color) override { _color = color; }
  void SetTextColor(PackedColor color) override { _textColor = color; }
  void SetActiveColor(PackedColor color) override { _selectColor = color; }
  bool SetFocus(int direction = 0, bool vertical = false) override;
  bool KillFocus() override;
  bool OnKeyDown(int32_t key) override;
  bool OnKeyUp(int32_t key) override;
  bool OnChar(uint32_t character, uint32_t repeat, uint32_t flags) override;
  void OnLButtonDown(float x, float y) override;
  void OnLButtonUp(float x, float y) override;
  void OnLButtonDblClick(float x, float y) override;
  void OnMouseMove(float x, float y, bool active = true) override;
  void OnMouseHold(float x, float y, bool active = true) override;
  void OnMouseZChanged(float dz) override { ScrollWheel(dz); }

  // ---- the list items' slots ----
  void SelectAtPos(float x, float y, bool sendEvent) override;
  // Clamps the index to the items, scrolls it into view and, notified,
  // fires "LBSelChanged", runs SelectionHook and tells the display.
  void SetCurSel(int index, bool sendEvent) override;
  void SetCurSel(int index) { SetCurSel(index, true); }
  float GetPageRows() const override { return _visibleRows; }
  bool IsExpanded() const override { return IsFocused(); }

  // The row height: the larger of the height and the text size.
  void SetRowHeight(float height);
  float GetRowHeight() const { return _rowHeight; }
  float GetVisibleRows() const { return _visibleRows; }
  float GetSizeEx() const { return _sizeEx; }
  Font *GetFont() const { return _font.GetRef(); }
  float GetWidthScrollBar() const { return _widthScrollBar; }
  PackedColor GetColorPicture() const { return _colorPicture; }
  PackedColor GetColorPictureSelect() const { return _colorPictureSelect; }
  PackedColor GetColorFocused() const { return _colorFocused; }
  bool GetTypeAhead() const { return _typeAhead; }
  void SetTypeAhead(bool on) { _typeAhead = on; }
  int GetDragRow() const { return _dragRow; }
  ScrollBar &GetScrollBar() { return _scrollBar; }
  const ScrollBar &GetScrollBar() const { return _scrollBar; }

  // The script-facing forms of the items.
  int Size() const { return GetSize(); }
  void Delete(int index) { DeleteString(index); }

protected:
  // The resource form for a list of another type.
  CListBox(ControlsContainer *parent, int32_t type, int32_t idc, const ParamEntry &cls);
  // The row offset under the point: (y - control y) / (row height x scale).
  float RowOffset(float y) const;
  bool RowOffsetVisible(float r) const { return r >= 0 && r < _visibleRows; }
  void SetDragRow(int row) { _dragRow = row; }
  // A row's text in the list's font, aligned by the style between textX
  // and the right edge of the row area, moved right by offset and clipped
  // from textX to the row area's right edge.
  void DrawRowText(UIViewport *viewport, const RString &text, PackedColor color, float textX, float top,
                   const Rect &rect, float offset);
  // A row's selection bar when it is shown selected (pulsing while the
  // list has the focus); answers the row's text colour, alpha applied.
  PackedColor DrawRowSelection(UIViewport *viewport, float alpha, int row, bool selected, float top,
                               const Rect &rect);
  // The rows the list draws and scrolls: its items.
  virtual int DrawnRows() const { return GetSize(); }
  // Draws row i of the rows drawn; rows is the row area, less the scroll
  // bar while it is shown.
  virtual void DrawRow(UIViewport *viewport, float alpha, int row, bool selected, float top, const Rect &rows,
                       bool barShown) {
    DrawItem(viewport, alpha, row, selected, top, rows);
  }
  // After the rows: the focus frame of a multi-selection list on its
  // current row (of rowCount rows), the scroll bar (whose position becomes
  // the top row) and the frame.
  void DrawListFrame(UIViewport *viewport, float alpha, const Rect &rows, int rowCount, bool barShown);

private:
  // Up and Down on a multi-selection list, after the cursor moved.
  void MultiSelectMoved();
  // Whether the row area shows the scroll bar for the current items.
  bool ScrollBarWanted() const;

  Ref<Font> _font;
  float _sizeEx = 0;
  float _rowHeight = 0;
  float _visibleRows = 0;
  bool _typeAhead = true;
  ScrollBar _scrollBar;
  float _widthScrollBar = 0.02f;
  PackedColor _colorPicture{0xFFFFFFFFu};
  PackedColor _colorPictureSelect{0xFFFFFFFFu};
  PackedColor _colorFocused{0};
  Ref<Texture> _lineTexture;
  int _dragRow = -1;
  float _dragX = 0, _dragY = 0;
};
