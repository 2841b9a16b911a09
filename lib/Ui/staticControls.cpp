/*
 * Implements the text, picture and frame statics, a clock, a skewed static, an animated texture
 * and structured text controls. In CStatic the style type decides how _text is read: as a texture
 * name, as wrapped lines or as a single line. SetText refreshes what is derived from it (_picture
 * or _lineStarts), and the drawing, scrolling and readiness methods then read that state. Drawing
 * lays down the box first and the text over it. Structured text keeps a node tree instead, and the
 * class attributes have to be applied again each time that tree is replaced.
 */
#include "lib/Ui/staticControls.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "El/Common/clipboard.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/world.hpp"

namespace {
constexpr int32_t StKeyC = 46, StKeyInsert = 210, StKeyUp = 200, StKeyDown = 208;
constexpr int32_t StControlLeft = 29, StControlRight = 157;
// The preloaded textures of the box styles.
constexpr int StCornerTexture = 21, StBackgroundTexture = 22, StGroupBoxTexture = 24;
constexpr uint32_t StBackgroundSpec = 0x82108;

// Gives a null pointer when "CfgWrapperUI" or the named entry is absent or is not a class, so one
// test by the caller covers every case and its defaults stay in place.
ParamEntryPtr StWrapperClass(const char *name) {
  ParamEntryPtr wrapper = Pars().FindEntry("CfgWrapperUI");
  if (!wrapper || !wrapper->IsClass()) return ParamEntryPtr();
  ParamEntryPtr cls = wrapper->FindEntry(name);
  return cls && cls->IsClass() ? cls : ParamEntryPtr();
}

// The length of the first line of text: up to the first backslash-n.
size_t StLineLength(const char *text) {
  // The break is two characters in the text, a backslash and the letter n, not a newline byte. For
  // ab\ncd the result is 2.
  const char *cut = std::strstr(text, "\\n");
  return cut ? size_t(cut - text) : std::strlen(text);
}
} // namespace

// The font and the size have to be read before SetText at the end, because the multi-line style
// measures its characters with them while wrapping. Each key is optional, and an array where a
// single value is expected is ignored, which leaves the member's default.
CStatic::CStatic(ControlsContainer *parent, int32_t type, int32_t idc, const ParamEntry &cls)
    : Control(parent, type, cls) {
  _idc = idc;
  ControlReadColor(cls, "colorBackground", _colorBackground);
  ControlReadColor(cls, "colorText", _colorText);
  if (Ref<Font> font = ControlLoadFont(cls, "font")) _font = font;
  if (ParamEntryPtr size = ControlValueEntry(cls, "sizeEx"); size && !size->IsArray()) _sizeEx = size->GetFloat();
  // Of the styles, multi-line alone starts enabled.
  _enabled = GetStyleType() == StaticMultiLine;
  if (GetStyleType() == StaticMultiLine)
    if (ParamEntryPtr spacing = ControlValueEntry(cls, "lineSpacing"); spacing && !spacing->IsArray())
      _lineSpacing = spacing->GetFloat();
  LoadWrapperColors();
  if (ParamEntryPtr text = ControlValueEntry(cls, "text"); text && !text->IsArray()) SetText(text->GetValue());
}

// Fills the five shared colours that DrawBox uses for bevels and fills, and the opacity of the
// box. A colour missing from "Colors" keeps the value _wrapper had before.
void CStatic::LoadWrapperColors() {
  if (ParamEntryPtr colors = StWrapperClass("Colors")) {
    static const char *const names[] = {"color1", "color2", "color3", "color4", "color5"};
    for (int i = 0; i < 5; ++i) ControlReadColor(*colors, names[i], _wrapper[i]);
  }
  const char *boxClass = nullptr;
  switch (GetStyleType()) {
  case StaticTitleBar: boxClass = "TitleBar"; break;
  case StaticBackground: boxClass = "Background"; break;
  case StaticGroupBox: boxClass = "GroupBox"; break;
  case StaticGroupBox2: boxClass = "GroupBox2"; break;
  default: break;
  }
  // Set before the early return, so a style without a wrapper class, or a class without "alpha",
  // ends up with a factor of 1.
  _boxAlpha = 1;
  if (!boxClass) return;
  if (ParamEntryPtr box = StWrapperClass(boxClass))
    if (ParamEntryPtr alpha = ControlValueEntry(*box, "alpha"); alpha && !alpha->IsArray()) _boxAlpha = alpha->GetFloat();
}

void CStatic::SetFont(Font *font) { _font = font; }

TextDrawAttr CStatic::TextAttr(float size) const {
  TextDrawAttr attr;
  attr.size = size;
  attr.font = _font.GetRef();
  return attr;
}

// ---- the text ----

bool CStatic::SetText(const RString &text) {
  _text = text;
  if (IsPictureStyle()) {
    AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
    // An empty text or a missing texture bank clears the picture, so the one of the previous text
    // does not stay on screen.
    _picture = bank && text.GetLength() > 0 ? bank->Load(NormalizeTextureName(text).Data()) : Ref<Texture>();
  } else if (GetStyleType() == StaticMultiLine) {
    FormatText();
    // A shorter text can have fewer lines than the old scroll position, so the position is pulled
    // back into 0 .. MaxScrollPos(). This has to follow FormatText, which sets the line count.
    _scrollPos = std::clamp(_scrollPos, 0.0f, MaxScrollPos());
  }
  return true;
}

bool CStatic::CanShowText(const RString &text) const {
  // Multi-line text wraps, and a style without text has nothing to fit, so both count as showable.
  if (!HasText() || GetStyleType() == StaticMultiLine) return true;
  const float width = GEngine ? GEngine->GetTextWidth(TextAttr(_sizeEx), text.Data() ? text.Data() : "") : 0;
  // 0.016 is twice the 0.008 margin DrawText keeps beside the text, so the text needs room for
  // both sides. Without an engine the width counts as 0 and the margin alone is compared.
  return width + 0.016f <= GetPosition().w;
}

float CStatic::GetTextWidth() const {
  const float width = GEngine ? GEngine->GetTextWidth(TextAttr(_sizeEx), _text.Data() ? _text.Data() : "") : 0;
  return width + 0.016f;
}

int CStatic::GetLineCount() const { return GetStyleType() == StaticMultiLine ? _lineStarts.Size() : 1; }

// The line runs from its start up to the start of the next one, or to the end of the text for the
// last. A backslash-n that ended the line is therefore still in the result, and DrawLines cuts it
// off before drawing. An index out of range, or another style, gives an empty string.
RString CStatic::GetLine(int index) const {
  if (GetStyleType() != StaticMultiLine || index < 0 || index >= _lineStarts.Size()) return RString();
  const int start = _lineStarts[index];
  const int end = index + 1 < _lineStarts.Size() ? _lineStarts[index + 1] : _text.GetLength();
  return _text.Substring(start, end);
}

// The furthest scroll position, in lines, rounded up so that the last line can come fully into
// view. With a height of 0.1 and a size of 0.04, 2.5 lines are visible; 10 lines then give
// ceil(7.5) = 8. Text that fits gives 0.
float CStatic::MaxScrollPos() const {
  const float visible = _sizeEx > 0 ? GetPosition().h / _sizeEx : 0.0f;
  return std::max(0.0f, std::ceil(float(GetLineCount()) - visible));
}

// Greedy wrapping: each pass of the outer loop records one line start and then measures character
// by character until a backslash-n, the width limit or the end. The text ab\ncd gives the starts 0
// and 4. An empty text gives no lines at all, and a backslash-n at the very end adds no empty line
// after it.
void CStatic::FormatText() {
  _lineStarts.Clear();
  const char *text = _text.Data() ? _text.Data() : "";
  const int length = _text.GetLength();
  const float limit = GetPosition().w - 0.016f;
  const TextDrawAttr attr = TextAttr(_sizeEx);
  int pos = 0;
  while (pos < length) {
    _lineStarts.Add(pos);
    float lineWidth = 0;
    // next starts as the end of the text, so leaving the inner loop without setting it, at the end
    // or at a zero byte, also finishes the outer loop.
    int spaces = 0, breakAt = pos, p = pos, next = length;
    while (p < length) {
      const unsigned char c = static_cast<unsigned char>(text[p]);
      if (c == 0) break;
      // Looking one byte ahead relies on the zero byte behind the text when the backslash is the
      // last character.
      if (c == '\\' && text[p + 1] == 'n') {
        next = p + 2;
        break;
      }
      const int at = p;
      char character[6] = {};
      int kept = 0;
      character[kept++] = char(c);
      ++p;
      // Blanks and control characters are the places to break. breakAt lies behind the blank, so
      // the blank stays at the end of its line and the next line starts with the word.
      if (c < 0x21) {
        ++spaces;
        breakAt = p;
      } else if (c & 0x80) {
        // A byte from 0x80 to 0xBF can only continue a UTF-8 character. Finding one here, where a
        // character should start, is reported, and the byte is then measured like a lead byte.
        if ((c & 0xc0) != 0xc0) FailedAssertion(StaticSource::File, StaticSource::LeadByteLine, StaticSource::LeadByte);
        // The continuation bytes; the zero byte ends the text.
        while (p < length && (static_cast<unsigned char>(text[p]) & 0xc0) == 0x80) {
          // At most five bytes are kept, so the sixth element of the buffer stays zero and ends
          // the string. Further continuation bytes are reported and skipped, but p still moves
          // past them, which keeps the next character aligned.
          if (kept < 5) character[kept++] = text[p];
          else FailedCheck(StaticSource::File, StaticSource::CharTooLongLine, StaticSource::CharTooLong);
          ++p;
        }
      }
      lineWidth += GEngine ? GEngine->GetTextWidth(attr, character) : 0.0f;
      if (lineWidth > limit) {
        // A line keeps at least one character.
        if (at == pos) next = p;
        else next = spaces > 0 ? breakAt : at;
        break;
      }
    }
    pos = next;
  }
}

// ---- drawing ----

void CStatic::Draw(UIViewport *viewport, float alpha) {
  if (!viewport) return;
  if (IsPictureStyle()) {
    DrawPicture(viewport, alpha);
    return;
  }
  if (GetStyleType() == StaticFrame) {
    DrawFrame(viewport, alpha);
    return;
  }
  DrawBox(viewport, alpha);
  if (!HasText()) return;
  const Rect &at = GetPosition();
  const float scale = GetScale();
  const Rect2D clip(at.x, at.y, at.w * scale, at.h * scale);
  const float textHeight = _sizeEx * scale;
  if (GetStyleType() == StaticMultiLine) {
    DrawLines(viewport, alpha);
  } else if (const int align = GetStyle() & 0x0F; align == 4 || align == 8 || align == 12) {
    DrawText(viewport, _text.Data(), at.x + (at.w - textHeight) * 0.5f, at.y, alpha, clip);
  } else {
    DrawText(viewport, _text.Data(), at.x, at.y + (at.h * scale - textHeight) * 0.5f, alpha, clip);
  }
}

void CStatic::DrawBox(UIViewport *viewport, float alpha) {
  const Rect2D pixels = ControlPixelRect(*this);
  const float x = pixels.x, y = pixels.y, w = pixels.w, h = pixels.h;
  const PackedColor bg = _colorBackground.ModAlpha(alpha), t = _colorText.ModAlpha(alpha);
  PackedColor c[5];
  // The opacity of the wrapper class dims these five colours only; the control's own background
  // and text colours follow alpha alone.
  for (int i = 0; i < 5; ++i) c[i] = _wrapper[i].ModAlpha(alpha * _boxAlpha);
  switch (GetStyleType()) {
  // Two bevels with opposite shading: the outer one has c[3] on top and c[1] below, the inner one
  // c[1] at the top and left and c[3] at the bottom and right.
  case StaticTitleBar:
    ControlQuad(viewport, Rect2D(x + 5, y + 1, w - 10, h - 2), c[2]);
    ControlLine(viewport, x + 5, y, x + w - 5, y, c[3]);
    ControlLine(viewport, x + w - 8, y + 5, x + 7, y + 5, c[1]);
    ControlLine(viewport, x + 7, y + 5, x + 7, y + h - 6, c[1]);
    ControlLine(viewport, x + 7, y + h - 6, x + w - 7, y + h - 6, c[3]);
    ControlLine(viewport, x + w - 8, y + h - 6, x + w - 8, y + 5, c[3]);
    ControlLine(viewport, x + 5, y + h - 1, x + w - 5, y + h - 1, c[1]);
    break;
  case StaticBackground: {
    Texture *texture = PreloadedTextures::Get(StBackgroundTexture);
    Draw2DParsExt pars;
    pars.mip.texture = texture;
    pars.spec = StBackgroundSpec;
    pars.colorTL = pars.colorTR = pars.colorBL = pars.colorBR = bg;
    const float tw = texture && texture->Width(0) > 0 ? float(texture->Width(0)) : 0.0f;
    const float th = texture && texture->Height(0) > 0 ? float(texture->Height(0)) : 0.0f;
    // Texture coordinates that map one texel to one pixel: a box 256 pixels wide with a texture of
    // 128 gives u = 2. When the size is unknown, 1 stretches the texture once over the box.
    const float u = tw > 0 ? w / tw : 1.0f, v = th > 0 ? h / th : 1.0f;
    pars.uTL = 0, pars.vTL = 0, pars.uTR = u, pars.vTR = 0, pars.uBL = 0, pars.vBL = v, pars.uBR = u, pars.vBR = v;
    const Rect2D rect(x, y, w, h);
    viewport->DrawPictureExt(pars, rect, rect);
    // Indexes into c for six nested one-pixel rings, outermost first. light serves the left and
    // top sides, dark the right and bottom. The two add up to 4 at each step, so the outer ring
    // pairs c[4] with c[0] and the middle two use c[2] all round.
    static const int light[6] = {4, 3, 2, 2, 1, 0}, dark[6] = {0, 1, 2, 2, 3, 4};
    for (int k = 0; k < 6; ++k) {
      const float f = float(k);
      ControlLine(viewport, x + f, y + h - 1 - f, x + f, y + f, c[light[k]]);
      ControlLine(viewport, x + f, y + f, x + w - 1 - f, y + f, c[light[k]]);
      ControlLine(viewport, x + f, y + h - 1 - f, x + w - f, y + h - 1 - f, c[dark[k]]);
      ControlLine(viewport, x + w - 1 - f, y + h - 1 - f, x + w - 1 - f, y + f, c[dark[k]]);
    }
    break;
  }
  case StaticGroupBox:
  case StaticGroupBox2:
    if (GetStyleType() == StaticGroupBox) ControlQuad(viewport, Rect2D(x + 1, y + 1, w - 2, h - 2), c[2]);
    else ControlQuad(viewport, Rect2D(x + 1, y + 1, w - 2, h - 2), bg, PreloadedTextures::Get(StGroupBoxTexture));
    ControlLine(viewport, x, y + h - 1, x, y, c[1]);
    ControlLine(viewport, x, y, x + w - 1, y, c[1]);
    ControlLine(viewport, x, y + h - 1, x + w, y + h - 1, c[3]);
    ControlLine(viewport, x + w - 1, y + h - 1, x + w - 1, y, c[3]);
    break;
  case StaticHUDBackground:
    // The corner-element frame drawn as one textured quad over the area.
    ControlQuad(viewport, Rect2D(x, y, w, h), bg, PreloadedTextures::Get(StCornerTexture));
    break;
  case StaticRectangle: ControlOutline(viewport, x, y, w, h, t); break;
  case StaticLine: ControlLine(viewport, x, y, x + w, y + h, t); break;
  default:
    // The top byte of a packed colour is its alpha; a fully transparent background needs no quad.
    if ((bg.Value() >> 24) > 0) ControlQuad(viewport, Rect2D(x, y, w, h), bg);
    break;
  }
}

void CStatic::DrawPicture(UIViewport *viewport, float alpha) {
  Texture *picture = _picture.GetRef();
  if (!picture) return;
  const float W = ControlWidth2D(), H = ControlHeight2D();
  const Rect &at = GetPosition();
  const float scale = GetScale();
  float x = at.x, y = at.y, w = at.w * scale, h = at.h * scale;
  if (GetStyle() & StaticKeepAspect) {
    const int32_t pw = picture->Width(0), ph = picture->Height(0);
    // A picture without texels has no aspect to keep and draws nothing.
    if (pw <= 0 || ph <= 0) return;
    // Screen pixels per texel in each direction; the larger one belongs to the side with room to
    // spare, which is shrunk and centred. A picture of 100 x 100 in an area of 400 x 200 pixels
    // gives 4 and 2, so the width is halved and a quarter of it is left free on each side.
    const float rW = W * w / float(pw), rH = H * h / float(ph);
    if (rW > rH) {
      const float shrunk = w * rH / rW;
      x += (w - shrunk) * 0.5f, w = shrunk;
    } else if (rW > 0 || rH > 0) {
      const float shrunk = rH > 0 ? h * rW / rH : 0.0f;
      y += (h - shrunk) * 0.5f, h = shrunk;
    }
  }
  // The edges are rounded, not the size, so two pictures that share an edge in UI units also meet
  // on the same pixel.
  const float x0 = ControlRound(W * x), y0 = ControlRound(H * y), x1 = ControlRound(W * (x + w)), y1 = ControlRound(H * (y + h));
  ControlQuad(viewport, Rect2D(x0, y0, x1 - x0, y1 - y0), _colorText.ModAlpha(alpha), picture);
}

// Draws a frame whose top line runs through the middle of the caption's height and is interrupted
// where the caption stands. The caption is placed in UI units and the lines in pixels, hence the
// factors W and H.
void CStatic::DrawFrame(UIViewport *viewport, float alpha) {
  const float W = ControlWidth2D(), H = ControlHeight2D();
  const Rect &at = GetPosition();
  const float scale = GetScale();
  const Rect2D pixels = ControlPixelRect(*this);
  const float x = pixels.x, y = pixels.y, w = pixels.w, h = pixels.h;
  const PackedColor t = _colorText.ModAlpha(alpha);
  if (HasText()) {
    const float textHeight = _sizeEx * scale, m = 0.01f * scale;
    TextDrawAttr attr = TextAttr(textHeight);
    attr.color = t;
    const char *text = _text.Data();
    const float tw = viewport->GetTextWidth(attr, text);
    // The caption needs the margin m on both sides. If it does not fit, it is left out entirely
    // and the plain outline below is drawn.
    if (at.w * scale >= 2 * m + tw) {
      viewport->DrawText(Point2DFloat(at.x + m, at.y), Rect2D(at.x, at.y, at.w * scale, at.h * scale), attr, t, text);
      const float yl = y + textHeight * H * 0.5f;
      ControlLine(viewport, x, yl, x + W * m, yl, t);
      ControlLine(viewport, x + W * (m + tw), yl, x + w - 1, yl, t);
      ControlLine(viewport, x, yl, x, y + h - 1, t);
      ControlLine(viewport, x + w - 1, yl, x + w - 1, y + h - 1, t);
      ControlLine(viewport, x, y + h - 1, x + w, y + h - 1, t);
      return;
    }
  }
  ControlOutline(viewport, x, y, w, h, t);
}

void CStatic::DrawLines(UIViewport *viewport, float alpha) {
  const Rect &at = GetPosition();
  const float scale = GetScale();
  const Rect2D clip(at.x, at.y, at.w * scale, at.h * scale);
  if (IsFocused() && !(GetStyle() & StaticNoFocusFrame)) {
    const Rect2D pixels = ControlPixelRect(*this);
    ControlOutline(viewport, pixels.x, pixels.y, pixels.w, pixels.h, _colorText.ModAlpha(alpha));
  }
  const float lineHeight = _sizeEx * scale * _lineSpacing;
  const int count = _lineStarts.Size();
  const float first = std::floor(_scrollPos);
  // Written as a negation so that a scroll position that is not a number also returns here, before
  // it is converted to an index.
  if (!(first < float(count))) return;
  int i = int(first);
  float lineY = at.y - (_scrollPos - first) * lineHeight;
  const float bottom = at.y + at.h * scale;
  for (; i < count; ++i) {
    const RString line = GetLine(i);
    const char *chars = line.Data() ? line.Data() : "";
    const RString shown = line.Substring(0, int(StLineLength(chars)));
    DrawText(viewport, shown.Data() ? shown.Data() : "", at.x, lineY, alpha, clip);
    lineY += lineHeight;
    // A line height of 0 would never reach the bottom, so the loop then stops after one line.
    if (lineY >= bottom || !(lineHeight > 0)) break;
  }
}

// Takes the corner where the text would start and shifts it along the text's direction by the
// alignment, with a margin of 0.008 at the edge it is aligned to. For a width of 0.2 in a control
// 0.5 wide at scale 1, centring adds 0.15 and right alignment 0.292.
void CStatic::DrawText(UIViewport *viewport, const char *text, float x, float y, float alpha, const Rect2D &clip) {
  if (!text) text = "";
  const float scale = GetScale();
  const Rect &at = GetPosition();
  const float th = _sizeEx * scale;
  const TextDrawAttr attr = TextAttr(th);
  const float width = viewport->GetTextWidth(attr, text);
  float tx = x, ty = y;
  const int align = GetStyle() & 0x0F;
  switch (align) {
  case 1: tx = x + at.w * scale - width - 0.008f * scale; break;
  case 2: tx = x + (at.w * scale - width) * 0.5f; break;
  case 4: ty = y + at.h * scale - width - 0.008f * scale; break;
  case 8: ty = y + 0.008f * scale; break;
  case 12: ty = y + (at.h * scale - width) * 0.5f; break;
  default: tx = x + 0.008f * scale; break;
  }
  const bool vertical = align == 4 || align == 8 || align == 12;
  auto put = [&](float px, float py, PackedColor color) {
    if (vertical) {
      // Runs down the screen; a character's up points to the left.
      viewport->DrawText(Point2DFloat(px, py), Point2DFloat(0, 1), Point2DFloat(-1, 0), th, attr.font, color, text,
                         0);
    } else {
      viewport->DrawText(Point2DFloat(px, py), clip, attr, color, text);
    }
  };
  // The shadow goes first so that the text covers it. Its offset grows with the text height and
  // its opacity follows alpha.
  if (GetStyle() & StaticShadow) put(tx + 0.075f * th, ty + 0.1f * th, PackedColor(Color(0, 0, 0, alpha)));
  put(tx, ty, _colorText.ModAlpha(alpha));
}

// ---- keys ----

bool CStatic::OnKeyDown(int32_t key) {
  switch (key) {
  case StKeyC:
  case StKeyInsert:
    // Without a Ctrl key nothing is copied, yet the key still counts as handled. The copy is the
    // whole stored text, including any backslash-n and the lines scrolled out of view.
    if (GInput().GetKeyState(StControlLeft) > 0 || GInput().GetKeyState(StControlRight) > 0) {
      const char *text = _text.Data() ? _text.Data() : "";
      CopyToClipboard(text, _text.GetLength());
    }
    return true;
  case StKeyUp:
    // With fewer than two lines the arrow key is reported as not handled. OnKeyUp makes the same
    // distinction, so a press and its release get the same answer.
    if (GetLineCount() < 2) return false;
    _scrollPos = std::max(_scrollPos - 1, 0.0f);
    return true;
  case StKeyDown:
    if (GetLineCount() < 2) return false;
    _scrollPos = std::min(_scrollPos + 1, MaxScrollPos());
    return true;
  default: return false;
  }
}

bool CStatic::OnKeyUp(int32_t key) {
  switch (key) {
  case StKeyC:
  case StKeyInsert: return true;
  case StKeyUp:
  case StKeyDown: return GetLineCount() > 1;
  default: return false;
  }
}

// ---- readiness ----

bool CStatic::IsFontReady() const {
  Font *font = _font.GetRef();
  if (!font) return true;
  FontWithSize *set = font->SelectSizeTight(_sizeEx * ControlHeight2D());
  return !set || set->IsReady();
}

// Checks only what the style's drawing needs: a picture its own texture, a frame the font of its
// caption, and the others the preloaded texture of their box, if any, and then the font.
bool CStatic::IsReadyToDraw() const {
  if (IsPictureStyle()) return ControlTextureLoaded(_picture.GetRef());
  if (GetStyleType() == StaticFrame) return !HasText() || IsFontReady();
  int preloaded = -1;
  switch (GetStyleType()) {
  case StaticBackground: preloaded = StBackgroundTexture; break;
  case StaticGroupBox2: preloaded = StGroupBoxTexture; break;
  case StaticHUDBackground: preloaded = StCornerTexture; break;
  default: break;
  }
  if (preloaded >= 0 && !ControlTextureLoaded(PreloadedTextures::Get(preloaded))) return false;
  return !HasText() || IsFontReady();
}

// ---- the clock ----

namespace {
// The start of the clock: the year, its fraction (day 120) and the hours.
constexpr int ClockStartYear = 1985;
// 120 / 365 = 0.32876712.
constexpr float ClockStartYearFraction = 0.32876712f;
constexpr float ClockStartHours = 10;
} // namespace

CStaticTime::CStaticTime(ControlsContainer *parent, int32_t idc, const ParamEntry &cls, bool blinking)
    : CStatic(parent, idc, cls), _blinking(blinking) {
  _clock.SetTime(ClockStartHours * OneHour, ClockStartYearFraction, ClockStartYear);
}

// Splits a fraction of a day into clock parts; whole days are dropped, so 3.75 gives 18:00:00. A
// value that is not finite gives the default parts.
CStaticTime::Parts CStaticTime::SplitTime(float dayFraction) {
  Parts parts;
  if (!std::isfinite(dayFraction)) return parts;
  const float d = dayFraction - std::floor(dayFraction);
  const float hours = std::floor(d * 24);
  const float frac = d * 24 - hours;
  const float minutes = std::floor(frac * 60);
  const float frac2 = frac * 60 - minutes;
  parts.hours = std::clamp(int(hours), 0, 23);
  parts.minutes = std::clamp(int(minutes), 0, 59);
  // Rounding can bring the seconds up to 60, so the clamp lets 60 through and the next two lines
  // carry it over. 10:59:60 becomes 11:00:00, and past 23 the hours wrap to 0.
  parts.seconds = std::clamp(int(std::floor(frac2 * 60)), 0, 60);
  if (parts.seconds > 59) parts.seconds -= 60, ++parts.minutes;
  if (parts.minutes >= 60) parts.minutes -= 60, parts.hours = (parts.hours + 1) % 24;
  return parts;
}

// Ignores the text it is given and draws the time of _clock as hours, colon, minutes and smaller
// seconds. All widths are measured first, because the alignment needs the total before the first
// piece is placed.
void CStaticTime::DrawText(UIViewport *viewport, const char *, float x, float y, float alpha, const Rect2D &clip) {
  const Parts parts = SplitTime(_clock.GetTimeOfDay());
  // A blinking colon is hidden on odd seconds, but its width stays in the layout, so the minutes
  // and seconds do not jump.
  const bool colon = !_blinking || parts.seconds % 2 == 0;
  char hours[16], minutes[16], seconds[16];
  // The space flag puts a blank before the number: 7 gives one blank and the digit, 12 one blank
  // and both digits.
  std::snprintf(hours, sizeof hours, "% 2d", parts.hours);
  std::snprintf(minutes, sizeof minutes, "%02d", parts.minutes);
  std::snprintf(seconds, sizeof seconds, "%02d", parts.seconds);
  const float s = GetSizeEx(), small = 0.75f * s;
  const TextDrawAttr big = TextAttr(s), little = TextAttr(small);
  const float wHours = viewport->GetTextWidth(big, hours), wColon = viewport->GetTextWidth(big, ":");
  const float wMinutes = viewport->GetTextWidth(big, minutes), wSeconds = viewport->GetTextWidth(little, seconds);
  const float halfSpace = 0.5f * viewport->GetTextWidth(little, " ");
  const float total = wHours + wColon + wMinutes + wSeconds + halfSpace;
  const Rect &at = GetPosition();
  float x0;
  switch (GetStyle() & 0x03) {
  case 1: x0 = at.x + at.w - total - 0.008f; break;
  case 2: x0 = at.x + (at.w - total) * 0.5f; break;
  default: x0 = at.x + 0.008f; break;
  }
  auto put = [&](float dx, float dy, PackedColor color) {
    viewport->DrawText(Point2DFloat(x0 + dx, y + dy), clip, big, color, hours);
    if (colon) viewport->DrawText(Point2DFloat(x0 + wHours + dx, y + dy), clip, big, color, ":");
    viewport->DrawText(Point2DFloat(x0 + wHours + wColon + dx, y + dy), clip, big, color, minutes);
    viewport->DrawText(Point2DFloat(x0 + wHours + wColon + wMinutes + halfSpace + dx, y + 0.2f * s + dy), clip,
                       little, color, seconds);
  };
  if (GetStyle() & StaticShadow) put(0.075f * s, 0.1f * s, PackedColor(Color(0, 0, 0, alpha)));
  put(0, 0, GetTextColor().ModAlpha(alpha));
}

// ---- the skewed static ----

CSkewStatic::CSkewStatic(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : Control(parent, 10, cls) {
  _idc = idc;
  static const char *const names[] = {"TL", "TR", "BL", "BR"};
  for (int i = 0; i < 4; ++i) {
    ParamEntryPtr corner = cls.FindEntry(names[i]);
    if (!corner || !corner->IsClass()) continue;
    if (ParamEntryPtr v = ControlValueEntry(*corner, "x"); v && !v->IsArray()) _corners[i].x = v->GetFloat();
    if (ParamEntryPtr v = ControlValueEntry(*corner, "y"); v && !v->IsArray()) _corners[i].y = v->GetFloat();
    if (ParamEntryPtr v = ControlValueEntry(*corner, "alpha"); v && !v->IsArray()) _corners[i].alpha = v->GetFloat();
  }
  ControlReadColor(cls, "color", _color);
}

// Draws nothing; it only reports that this control is obsolete.
void CSkewStatic::Draw(UIViewport *, float) {
  FailedCheck(StaticSource::File, StaticSource::ObsoleteLine, StaticSource::Obsolete);
}

void CSkewStatic::Move(float dx, float dy) {
  Control::Move(dx, dy);
  // The corners hold positions of their own, apart from the base rectangle, so they have to be
  // moved by the same amount.
  for (Corner &corner : _corners) corner.x += dx, corner.y += dy;
}

// ---- the animated texture ----

CAnimatedTexture::CAnimatedTexture(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : Control(parent, 45, cls) {
  _idc = idc;
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  if (ParamEntryPtr name = ControlValueEntry(cls, "texture"); name && !name->IsArray() && bank)
    _texture = bank->LoadAnimated(NormalizeTextureName(name->GetValue()).Data());
}

// Maps the phase 0 .. 1 to the nearest frame and wraps the end round to the first. With 4 frames,
// 0.6 gives 2, while 0.9 rounds to 4 and so becomes 0. The result is -1 without a texture or
// frames, and Draw relies on that before it uses _texture.
int CAnimatedTexture::GetFrame() const {
  const int count = _texture ? _texture->Size() : 0;
  if (count <= 0) return -1;
  const float phase = std::isfinite(_phase) ? std::clamp(_phase, 0.0f, 1.0f) : 0.0f;
  const int frame = RoundToInt(float(count) * phase);
  return frame >= count ? 0 : frame;
}

void CAnimatedTexture::Draw(UIViewport *viewport, float) {
  const int frame = GetFrame();
  if (!viewport || frame < 0) return;
  ControlQuad(viewport, ControlPixelRect(*this), PackedColor(0xFFFFFFFFu), _texture->Get(frame));
}

// ---- structured text ----

CStructuredText::CStructuredText(ControlsContainer *parent, int32_t idc, const ParamEntry &cls, int32_t type)
    : Control(parent, type, cls) {
  _idc = idc;
  if (ParamEntryPtr size = ControlValueEntry(cls, "size"); size && !size->IsArray()) _size = size->GetFloat();
  ControlReadColor(cls, "colorBackground", _colorBackground);
  if (ParamEntryPtr attributes = cls.FindEntry("Attributes"); attributes && attributes->IsClass())
    for (int i = 0; i < attributes->GetEntryCount(); ++i) {
      // Plain values only are kept, as pairs at the same index of the two lists. They have to be
      // collected before SetText below, which applies them to the new tree.
      ParamEntryPtr entry = attributes->GetEntry(i);
      if (!entry || entry->IsClass() || entry->IsArray()) continue;
      _attributeNames.Add(RString(entry->GetName().Data()));
      _attributeValues.Add(entry->GetValue());
    }
  RString text;
  if (ParamEntryPtr entry = ControlValueEntry(cls, "text"); entry && !entry->IsArray()) text = entry->GetValue();
  SetText(text);
}

CStructuredText::~CStructuredText() = default;

void CStructuredText::ApplyAttributes() {
  if (!_node) return;
  for (int i = 0; i < _attributeNames.Size(); ++i)
    SetTextAttribute(_node.GetRef(), _attributeNames[i].Data(), _attributeValues[i]);
}

bool CStructuredText::SetText(const RString &text) {
  _node = CreateTextStructured(nullptr, text);
  ApplyAttributes();
  return true;
}

// Takes a tree that is already built, in place of parsing a text; the class attributes are applied
// to it as well. A null node leaves the control empty, which the other methods check for.
void CStructuredText::SetStructuredText(INode *node) {
  _node = node;
  ApplyAttributes();
}

RString CStructuredText::GetText() const { return _node ? GetPlainText(_node.GetRef(), nullptr) : RString(); }

// Changes the current tree only. A tree made by a later SetText starts again from the attributes
// of the class; the same holds for SetTextColor.
void CStructuredText::SetFont(Font *font) {
  if (_node) SetTextAttributeFont(_node.GetRef(), font);
}

void CStructuredText::SetTextColor(PackedColor color) {
  if (_node) SetTextAttributeColor(_node.GetRef(), color);
}

bool CStructuredText::IsReadyToDraw() const {
  return !_node || IsTextReadyToDraw(_node.GetRef(), GetPosition().h);
}

float CStructuredText::GetTextHeight() const {
  if (!_node) return 0;
  const Rect &at = GetPosition();
  // Measures with the width less 0.016, the same two margins Draw leaves, so the lines break alike
  // at scale 1. The leading colons are needed because the method's own name hides the global
  // function.
  return ::GetTextHeight(_node.GetRef(), Rect2D(at.x, at.y, at.w - 0.016f, at.h), _size, nullptr);
}

void CStructuredText::Draw(UIViewport *viewport, float alpha) {
  if (!viewport) return;
  const PackedColor bg = _colorBackground.ModAlpha(alpha);
  if ((bg.Value() >> 24) > 0) ControlQuad(viewport, ControlPixelRect(*this), bg);
  if (!_node) return;
  const Rect &at = GetPosition();
  const float scale = GetScale();
  DrawStructuredText(*viewport, _node.GetRef(),
                     Rect2D(at.x + 0.008f * scale, at.y, at.w * scale - 0.016f * scale, at.h), _size * scale, alpha,
                     nullptr, false);
}

CXKeyDesc::CXKeyDesc(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : CStructuredText(parent, idc, cls, CTXKeyDesc) {
  if (ParamEntryPtr key = ControlValueEntry(cls, "key"); key && !key->IsArray()) _key = key->GetInt();
}

// The hint is hidden while the parent has a child display or a message box, or while the user
// dialog is a display other than the parent. After that the device part of the key decides.
bool CXKeyDesc::IsShown() const {
  ControlsContainer *parent = GetParent();
  if (parent && (parent->GetChild() || parent->GetMsgBoxContainer())) return false;
  if (const Display *dialog = GWorld ? GWorld->GetUserDialog() : nullptr;
      dialog && static_cast<const ControlsContainer *>(dialog) != parent)
    return false;
  // Bits 16 to 23 of the key are the device. 0x50003 gives 5, which shows only while
  // CheckDifficultyKeyLock() holds; 0x10003 gives 1, which never shows.
  const int32_t device = (_key >> 16) & 0xff;
  return device == 0 || (device == 5 && CheckDifficultyKeyLock());
}

void CXKeyDesc::Draw(UIViewport *viewport, float alpha) {
  if (IsShown()) CStructuredText::Draw(viewport, alpha);
}

// Remembers the hint and whether it came from a control, then rebuilds the tree through SetText,
// which also applies the class attributes again.
void CXKeyDesc::SetHint(const RString &hint, bool fromControl) {
  _hint = hint, _hintFromControl = fromControl;
  SetText(hint);
}
