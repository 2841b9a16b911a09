#pragma once
// The service record of the map display: the player's rank, assignment,
// number in group and time in combat, and a table of his kills by side
// and kind, read from the campaign statistics each time it is drawn.
#include <cstdint>

#include "El/Math/color.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Ui/uiControls.hpp"

class Font;
class ParamEntry;

class CWarrant : public Control {
public:
  static constexpr int32_t Type = 99;
  // The control part, the font of "font", the text size "sizeEx" and the
  // colour "color".
  CWarrant(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  ~CWarrant() override;
  // The text lines from the top, then the kills table below "Kills:"
  // with its grid in the text colour (the colour's alpha times alpha).
  void Draw(UIViewport *viewport, float alpha) override;
  float GetSize() const { return _size; }
  PackedColor GetColor() const { return _color; }

private:
  Ref<Font> _font;
  float _size = 0;
  PackedColor _color{0xFFFFFFFFu};
};
