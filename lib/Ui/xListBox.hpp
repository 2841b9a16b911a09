#pragma once
// The console-style list box (type 42): a one-line selector that shows the
// current item between two arrows and steps through the items by the arrow
// keys, the game pad and clicks on the arrows. Style bit 0x400 puts the
// arrows left and right (else above and below); 0x10 gives the textured
// look; bits 0-3 align the text (1 right, 2 centre, else left). A selector
// with fewer than two items is disabled, so it cannot take the focus.
#include <cstdint>

#include "Es/Types/refCount.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/uiControls.hpp"

class CXListBox : public Control, public CListBoxContainer {
public:
  static constexpr int32_t StyleHorizontal = 0x400;
  static constexpr int32_t StyleTextured = 0x10;

  // The control keys, the list items' keys, "font", "sizeEx", "cycle"
  // (default false), the pictures "arrowEmpty", "arrowFull" and "border",
  // "colorActive" and "colorDisabled".
  CXListBox(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  ~CXListBox() override;

  // ---- the control's slots ----
  void Draw(UIViewport *viewport, float alpha) override;
  void SetFont(Font *font) override { _font = font; }
  void SetFontHeight(float height) override { _sizeEx = height; }
  void SetForegroundColor(PackedColor color) override { _color = color; }
  void SetTextColor(PackedColor color) override { _textColor = color; }
  void SetActiveColor(PackedColor color) override { _selectColor = color; }
  // Steps by the arrow keys of the orientation; false for other keys (and
  // on a read-only selector).
  bool OnKeyDown(int32_t key) override;
  // Releases the arrow of the key.
  bool OnKeyUp(int32_t key) override;
  // Steps by the arrow under the pointer.
  void OnLButtonDown(float x, float y) override;
  void OnLButtonUp(float x, float y) override { _pressedPrev = _pressedNext = false; }
  void OnLButtonDblClick(float x, float y) override;

  // ---- the list items' slots ----
  void SelectAtPos(float x, float y, bool sendEvent) override {}
  // Clamps the index to the items; a change fires "LBSelChanged" (when
  // notified) and tells the display. Nothing on a read-only selector.
  void SetCurSel(int index, bool sendEvent) override;
  void ClearItems() override;
  int AddString(const RString &text) override;
  void InsertString(int index, const RString &text) override;
  void DeleteString(int index) override;
  float GetPageRows() const override { return 1; }
  bool IsExpanded() const override { return IsFocused(); }

  // The previous and the next item (wrapping round with cycle); the arrow
  // shows pressed and the select sound plays even at an end.
  void Previous();
  void Next();

  bool IsHorizontal() const { return (GetStyle() & StyleHorizontal) != 0; }
  bool GetCycle() const { return _cycle; }
  void SetCycle(bool cycle) { _cycle = cycle; }
  bool IsPressedPrev() const { return _pressedPrev; }
  bool IsPressedNext() const { return _pressedNext; }
  PackedColor GetColorActive() const { return _colorActive; }
  PackedColor GetColorDisabled() const { return _colorDisabled; }
  Font *GetFont() const { return _font.GetRef(); }
  float GetSizeEx() const { return _sizeEx; }

private:
  Ref<Font> _font;
  float _sizeEx = 0;
  bool _pressedPrev = false;
  bool _pressedNext = false;
  bool _cycle = false;
  Ref<Texture> _arrowEmptyTexture, _arrowFullTexture, _borderTexture;
  PackedColor _colorActive{0};
  PackedColor _colorDisabled{0};
};
