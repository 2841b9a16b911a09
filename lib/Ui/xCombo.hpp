#pragma once
// The console-style combo (type 44), driven by keys and pad buttons: Right
// opens its list (a rectangle of its own, class "List"), Up and Down move
// a list cursor, Right or pad A commits the cursor row as the selection and
// Left closes without a change. An optional title box (class "Title") is
// drawn beside it; the selected text and the cursor row pulse between two
// colours. Style bits 0-3 align the texts (1 right, 2 centre), 0x10 gives
// the textured look.
#include <cstdint>

#include "Es/Types/refCount.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/scrollBar.hpp"
#include "lib/Ui/uiControls.hpp"

class CXCombo : public Control, public CListBoxContainer {
public:
  static constexpr int32_t StyleTextured = 0x10;

  CXCombo(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  ~CXCombo() override;

  // ---- the control's slots ----
  void Draw(UIViewport *viewport, float alpha) override;
  bool OnKeyDown(int32_t key) override;
  // Closes the list without a sound.
  bool KillFocus() override;
  // The pad A button's hint while open is the select text.
  RString GetKeyHint(int32_t key) const override;
  void SetFont(Font *font) override { _font = font; }
  void SetFontHeight(float height) override { _sizeEx = height; }
  void SetBackgroundColor(PackedColor color) override { _titleBackground = color; }
  void SetForegroundColor(PackedColor color) override { _color = color; }
  void SetTextColor(PackedColor color) override { _textColor = color; }
  void SetActiveColor(PackedColor color) override { _selectColor = color; }

  // ---- the list items' slots ----
  void SelectAtPos(float x, float y, bool sendEvent) override {}
  // Clamps to the items; the same selection tells the display it is
  // unchanged, a new one fires "LBSelChanged" (notified). Nothing on a
  // read-only combo.
  void SetCurSel(int index, bool sendEvent) override;
  // The cursor stays on its item.
  void InsertString(int index, const RString &text) override;
  // Removing the last item moves the cursor to the new last one.
  void DeleteString(int index) override;
  float GetPageRows() const override { return _visibleRows; }
  void SetComboText(const RString &text) override;
  // Opening puts the cursor on the selection, without a sound.
  void SetExpanded(bool open) override;
  bool IsExpanded() const override { return _open; }

  // Only while open: the cursor moves to the clamped index and into view,
  // firing "LBListSelChanged".
  void SetListCursor(int index);
  // One row up or down; the select sound plays even at an end.
  void CursorUp();
  void CursorDown();

  int GetListCursor() const { return _cursor; }
  bool HasTitle() const { return _hasTitle; }
  const RString &GetTitleText() const { return _titleText; }
  int32_t GetArrowFlashEnd() const { return _arrowFlashEnd; }
  // The pulse 0..1 of the blinking colours at the interface time.
  float PulseFactor() const;
  ScrollBar &GetScrollBar() { return _scrollBar; }

private:
  // The parent display shows the key hints anew.
  void RefreshKeyHints();
  // One row: in the box (inList false) or of the open list.
  void DrawRow(UIViewport *viewport, float alpha, int index, bool marked, float y, float height, float textSize,
               const Rect &clip, bool inList);

  Ref<Font> _font;
  float _sizeEx = 0;
  float _listX = 0, _listY = 0, _listW = 0, _listH = 0;
  PackedColor _listSelectColor2{0}, _listBackground{0}, _listSelectBackground{0}, _listSelectBackground2{0};
  PackedColor _listBorder{0};
  float _listSizeEx = 0, _listRowHeight = 0;
  float _titleX = 0, _titleY = 0, _titleW = 0, _titleH = 0;
  RString _titleText;
  Ref<Font> _titleFont;
  float _titleSize = 0;
  PackedColor _titleColor{0}, _titleSelect{0}, _titleBackground{0}, _titleSelectBackground{0}, _titleBorder{0};
  PackedColor _titleSelectBorder{0}, _titleDisabled{0}, _titleDisabledBackground{0}, _titleDisabledBorder{0};
  PackedColor _boxText{0}, _boxSelect{0}, _boxDisabled{0}, _boxBorder{0}, _boxSelectBorder{0};
  PackedColor _boxDisabledBorder{0};
  float _visibleRows = 0;
  bool _open = false;
  bool _hasTitle = false;
  int _cursor = 0;
  ScrollBar _scrollBar;
  SoundPars _soundExpand, _soundCollapse;
  int32_t _arrowFlashEnd = 0;
  Ref<Texture> _line, _thumb, _arrowEmpty, _arrowFull, _boxLeft, _boxRight, _boxHorz;
};
