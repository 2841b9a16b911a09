#pragma once
// Grid controls that show a list of texts in rows and columns, in reading
// order: CToolBox (type 6) chooses exactly one item, like a row of radio
// buttons; CCheckBoxes (type 7) checks and unchecks each item on its own.
// Both fire their control event on every choice ("ToolBoxSelChanged" with
// [control, index], "CheckBoxesSelChanged" with [control, index, state])
// and tell the owning container.
//
// The grid cell of item i is column i mod columns, row i / columns; items
// beyond rows * columns are not shown. A grid without rows or columns
// draws nothing and takes no mouse press.
#include <cstdint>

#include "El/Math/color.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Ui/uiControls.hpp"

class CToolBox : public Control {
public:
  // The control keys, then "strings" (one item each), "rows", "columns",
  // "colorText", "color", "colorTextSelect", "colorSelect",
  // "colorTextDisable", "colorDisable", "font", "sizeEx" and
  // "coloSelectedBg"; the first item is current, none without items.
  CToolBox(ControlsContainer *parent, int32_t idc, const ParamEntry &cls, int32_t type = CTToolBox);
  ~CToolBox() override;

  // The tool box: whether the index is the current item.
  virtual bool IsSelected(int index) const { return index == _current; }
  // The tool box selects: the index, clamped to the items, becomes current
  // and the change is reported, also when current stays the same.
  virtual void ChooseItem(int index);

  // The current cell's fill, then the texts clipped to their cells.
  void Draw(UIViewport *viewport, float alpha) override;
  // Up and Left choose the previous item, Right and Down the next one.
  bool OnKeyDown(int32_t key) override;
  // A press on a cell that holds an item chooses it.
  void OnLButtonDown(float x, float y) override;
  void SetFont(Font *font) override;
  void SetFontHeight(float height) override { _sizeEx = height; }

  int GetCount() const { return _strings.Size(); }
  const RString &GetString(int index) const { return _strings[index]; }
  int GetCurrent() const { return _current; }
  int GetRows() const { return _rows; }
  int GetColumns() const { return _columns; }

protected:
  // The index raised to 0 and lowered to the last item (-1 without items).
  int ClampIndex(int index) const;

  int _current = -1;

private:
  struct Cell {
    float x, y, w, h;
  };
  // The cell of the item in UI units (the control's scale applied).
  Cell CellOf(int index) const;
  bool HasGrid() const { return _rows > 0 && _columns > 0; }

  AutoArray<RString> _strings;
  int _rows = 0, _columns = 0;
  PackedColor _colorText{0u}, _color{0u}, _colorTextSelect{0u}, _colorSelect{0u};
  PackedColor _colorTextDisable{0u}, _colorDisable{0u}, _coloSelectedBg{0u};
  Ref<Font> _font;
  float _sizeEx = 0;
};

class CCheckBoxes : public CToolBox {
public:
  // The tool box's keys; nothing checked.
  CCheckBoxes(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);

  // Item i is on when bit (i mod 32) of the mask is set: items 32 apart
  // share a state.
  bool IsSelected(int index) const override;
  // Toggles the item's bit; the index, clamped to the items, becomes
  // current, and the change is reported with the new state (1 on). A
  // negative index toggles the first item's bit.
  void ChooseItem(int index) override;
  // Space toggles the current item; the arrows move current in reading
  // order without toggling or an event.
  bool OnKeyDown(int32_t key) override;

  uint32_t GetChecked() const { return _checked; }

private:
  uint32_t _checked = 0;
};
