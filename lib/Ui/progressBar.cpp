// The progress bar: its keys and its drawing.
#include "El/QStream/dataFileNames.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/uiDisplays.hpp"

CProgressBar::CProgressBar(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : Control(parent, CTProgress, cls) {
  _idc = idc;
  ControlReadColor(cls, "colorBar", _colorBar);
  const RString texture = ControlReadText(cls, "texture");
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  // Without an engine, a text bank or a texture name the texture stays null, and Draw passes that
  // null on with the bar's colour.
  if (bank && texture.GetLength() > 0) _texture = bank->Load(NormalizeTextureName(texture).Data());
  ControlReadColor(cls, "colorFrame", _colorFrame);
}

CProgressBar::~CProgressBar() = default;

void CProgressBar::Draw(UIViewport *viewport, float alpha) {
  // A position at or below the minimum, or above the maximum, draws nothing, not even the frame.
  // Passing the test also proves the maximum greater than the minimum, so the division below never
  // meets zero.
  if (!viewport || !(_minimum < _position && _position <= _maximum)) return;
  const float fraction = (_position - _minimum) / (_maximum - _minimum);
  const float W = ControlWidth2D(), H = ControlHeight2D();
  const Rect &at = GetPosition();
  const float scale = GetScale();
  const float x0 = ControlRound(W * at.x), y0 = ControlRound(H * at.y);
  // Both widths round the same product, so they agree at fraction 1. With a full width of 200 and
  // a fraction of 0.25 the bar is 50 wide and the texture's right edge stands at u 0.25.
  const float fullW = ControlRound(W * at.w * scale), barW = ControlRound(W * at.w * scale * fraction);
  const float barH = ControlRound(H * at.h * scale);
  const PackedColor bar = _colorBar.ModAlpha(alpha);
  const Rect2D rect(x0, y0, barW, barH);
  Draw2DParsExt pars;
  pars.mip.texture = _texture.GetRef();
  pars.colorTL = pars.colorTR = pars.colorBL = pars.colorBR = bar;
  // The texture is revealed as the bar grows, not squeezed into it.
  pars.uTR = pars.uBR = fullW > 0 ? barW / fullW : 0;
  viewport->DrawPictureExt(pars, rect, rect);
  // A frame colour with zero alpha means no frame.
  if ((_colorFrame.Value() >> 24) == 0) return;
  ControlOutline(viewport, x0, y0, fullW, barH, _colorFrame.ModAlpha(alpha));
}
