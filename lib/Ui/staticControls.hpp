#pragma once
// The static controls: CStatic (type 0) shows a label, a wrapped
// scrollable text, a picture or one of the decorative boxes drawn in the
// interface colours of "CfgWrapperUI", chosen by its style. Only the
// multi-line static takes keys (scrolling and copying).
//
// Style: the low nibble is the alignment, the next nibble the style type,
// higher bits are flags.
#include <cstdint>

#include "El/Math/color.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/World/glob.hpp"

class Font;
class INode;
class Texture;
struct Rect2D;

// The style types of a static.
enum StaticStyleType : int32_t {
  StaticText = 0x00,
  StaticMultiLine = 0x10,
  StaticTitleBar = 0x20,
  StaticPicture = 0x30,
  StaticFrame = 0x40,
  StaticBackground = 0x50,
  StaticGroupBox = 0x60,
  StaticGroupBox2 = 0x70,
  StaticHUDBackground = 0x80,
  StaticPicture2 = 0x90,
  StaticRectangle = 0xA0,
  StaticLine = 0xB0,
};
// The flags of a static's style.
constexpr int32_t StaticShadow = 0x100;
constexpr int32_t StaticNoFocusFrame = 0x200;
constexpr int32_t StaticKeepAspect = 0x800;

// The source position of the static's reports.
namespace StaticSource {
constexpr const char *File = "Lib/Ui/uiControls";
constexpr int LeadByteLine = 1027;
constexpr int CharTooLongLine = 1037;
constexpr const char *LeadByte = "(c & 0xc0) == 0xc0";
constexpr const char *CharTooLong = "Character too long";
} // namespace StaticSource

class CStatic : public Control, public CTextContainer {
public:
  // Built from the resource class: "colorBackground", "colorText", "font",
  // "sizeEx", "text", and "lineSpacing" for the multi-line style.
  CStatic(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) : CStatic(parent, CTStatic, idc, cls) {}
  // The same for a control of another type built on a static (the map).
  CStatic(ControlsContainer *parent, int32_t type, int32_t idc, const ParamEntry &cls);

  // ---- the static's own slots ----
  // Draws the text at (x, y) in the alignment, with its shadow for flag
  // 0x100; alpha multiplies the text colour's alpha.
  virtual void DrawText(UIViewport *viewport, const char *text, float x, float y, float alpha, const Rect2D &clip);
  virtual bool HasText() const { return _text.GetLength() > 0; }

  void Draw(UIViewport *viewport, float alpha) override;
  void SetFont(Font *font) override;
  void SetFontHeight(float height) override { _sizeEx = height; }
  void SetBackgroundColor(PackedColor color) override { _colorBackground = color; }
  bool OnKeyDown(int32_t key) override;
  bool OnKeyUp(int32_t key) override;
  bool IsReadyToDraw() const override;

  // ---- the text ----
  Control *GetControl() override { return this; }
  // Stores the text; a picture style loads the picture it names, the
  // multi-line style wraps it again and clamps the scroll position.
  bool SetText(const RString &text) override;
  PackedColor GetTextColor() const override { return _colorText; }
  void SetTextColor(PackedColor color) override { _colorText = color; }
  // False only for a single-line static with text whose width at sizeEx
  // plus the margins exceeds w.
  bool CanShowText(const RString &text) const override;

  // color1..color5 and the box alpha of the style type.
  void LoadWrapperColors();
  // Rebuilds the line starts of the multi-line style.
  void FormatText();
  int GetLineCount() const;
  // The text of the line (with its trailing spaces); empty outside the
  // lines or for another style.
  RString GetLine(int index) const;
  // The lines times sizeEx (line spacing left out).
  float GetTextHeight() const { return float(GetLineCount()) * _sizeEx; }
  float GetTextWidth() const;

  int32_t GetStyleType() const { return GetStyle() & 0xF0; }
  const AutoArray<int> &GetLineStarts() const { return _lineStarts; }
  float GetScrollPos() const { return _scrollPos; }
  float GetLineSpacing() const { return _lineSpacing; }
  float GetBoxAlpha() const { return _boxAlpha; }
  float GetSizeEx() const { return _sizeEx; }
  Font *GetFont() const { return _font.GetRef(); }
  Texture *GetPicture() const { return _picture.GetRef(); }
  // The picture a picture style draws; null clears it. The text stays.
  void SetTexture(Texture *texture) { _picture = texture; }
  PackedColor GetBackgroundColor() const { return _colorBackground; }
  PackedColor GetWrapperColor(int index) const { return _wrapper[index]; }

protected:
  bool IsPictureStyle() const { return GetStyleType() == StaticPicture || GetStyleType() == StaticPicture2; }
  // The text parameters at the size.
  TextDrawAttr TextAttr(float size) const;
  // Whether the font is ready at sizeEx.
  bool IsFontReady() const;

private:
  void DrawBox(UIViewport *viewport, float alpha);
  void DrawPicture(UIViewport *viewport, float alpha);
  void DrawFrame(UIViewport *viewport, float alpha);
  void DrawLines(UIViewport *viewport, float alpha);
  float MaxScrollPos() const;

  PackedColor _colorBackground{0u};
  PackedColor _colorText{0xFFFFFFFFu};
  Ref<Font> _font;
  float _sizeEx = 0;
  Ref<Texture> _picture;
  PackedColor _wrapper[5] = {};
  float _boxAlpha = 1;
  AutoArray<int> _lineStarts;
  float _scrollPos = 0;
  float _lineSpacing = 1;
};

// A clock: a static that draws the time of its clock as hours, minutes and
// smaller seconds; the colon may blink.
class CStaticTime : public CStatic {
public:
  struct Parts {
    int hours = 0, minutes = 0, seconds = 0;
  };
  // The clock starts at day 120 of 1985, 10:00 (the year fraction
  // 0.32876712 plus ten hours); with blinking the colon blinks.
  CStaticTime(ControlsContainer *parent, int32_t idc, const ParamEntry &cls, bool blinking = false);
  // The time of day (a fraction of a day) as hours 0..23, minutes and
  // seconds: only the fraction of the day counts, and a value that is not
  // finite shows 0:00:00.
  static Parts SplitTime(float dayFraction);

  bool HasText() const override { return GetStyleType() != StaticMultiLine; }
  // Ignores the text and draws the clock's time.
  void DrawText(UIViewport *viewport, const char *text, float x, float y, float alpha, const Rect2D &clip) override;

  Clock &GetClock() { return _clock; }
  const Clock &GetClock() const { return _clock; }
  void SetBlinking(bool blinking) { _blinking = blinking; }
  bool IsBlinking() const { return _blinking; }

private:
  Clock _clock;
  bool _blinking = false;
};

// An obsolete skewed static (type 10): four corner points; it reports every
// frame that it is obsolete and draws nothing.
class CSkewStatic : public Control {
public:
  struct Corner {
    float x = 0, y = 0, alpha = 0;
  };
  // "TL", "TR", "BL", "BR" ({x, y, alpha} each) and "color".
  CSkewStatic(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  void Draw(UIViewport *viewport, float alpha) override;
  // Moves the rectangle and the four corners.
  void Move(float dx, float dy) override;
  const Corner &GetCorner(int index) const { return _corners[index]; }
  PackedColor GetColor() const { return _color; }

private:
  Corner _corners[4];
  PackedColor _color{0xFFFFFFFFu};
};
namespace StaticSource {
constexpr int ObsoleteLine = 1612;
constexpr const char *Obsolete = "Obsolete";
} // namespace StaticSource

// An animated texture (type 45): the frame of its phase (0..1, set by its
// display) drawn untinted over its rectangle.
class CAnimatedTexture : public Control {
public:
  // "texture": the animation's name.
  CAnimatedTexture(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  void Draw(UIViewport *viewport, float alpha) override;
  // Clamped to 0..1 (a phase that is not a number gives 0).
  void SetPhase(float phase) { _phase = phase >= 1 ? 1.0f : phase > 0 ? phase : 0.0f; }
  float GetPhase() const { return _phase; }
  // The frame the phase shows; -1 without frames.
  int GetFrame() const;
  void SetTexture(AnimatedTexture *texture) { _texture = texture; }

private:
  Ref<AnimatedTexture> _texture;
  float _phase = 0;
};

// A structured text control (type 13): markup text drawn inside its
// rectangle less the side margins.
class CStructuredText : public Control, public ITextContainer {
public:
  // "text" (markup), "size", "colorBackground" and the "Attributes" class
  // (attributes of the whole text).
  CStructuredText(ControlsContainer *parent, int32_t idc, const ParamEntry &cls, int32_t type = CTStructuredText);
  ~CStructuredText() override;

  void Draw(UIViewport *viewport, float alpha) override;
  void SetFont(Font *font) override;
  void SetTextColor(PackedColor color) override;
  void SetBackgroundColor(PackedColor color) override { _colorBackground = color; }
  // Asks the text at the control's height h as the size.
  bool IsReadyToDraw() const override;

  Control *GetControl() override { return this; }
  // The plain text of the markup.
  RString GetText() const override;
  // Parses the text as markup.
  bool SetText(const RString &text) override;
  // Shows the node itself, with the class's attributes (a script's TEXT
  // value shares it).
  void SetStructuredText(INode *node);
  PackedColor GetTextColor() const override { return PackedColor(0xFFFFFFFFu); }

  // The height the text needs laid out in the width w - 0.016 at the size.
  float GetTextHeight() const;
  INode *GetNode() const { return _node.GetRef(); }
  float GetSize() const { return _size; }

private:
  void ApplyAttributes();

  Ref<INode> _node;
  float _size = 0;
  PackedColor _colorBackground{0u};
  AutoArray<RString> _attributeNames, _attributeValues;
};

// A key description (type 40): structured text for a key code ("key"),
// shown only on the top screen: while its display has no child display
// and no message box, is the world's user dialog or there is none, and for
// a keyboard key, or a controller button (device 5 in bits 16-23) while
// the key lock lets buttons show.
class CXKeyDesc : public CStructuredText {
public:
  CXKeyDesc(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);

  void Draw(UIViewport *viewport, float alpha) override;
  // Whether the conditions above let it draw now.
  bool IsShown() const;
  int32_t GetKey() const { return _key; }
  // The hint for the key becomes the text (markup); fromControl tells
  // whether the focused control gave it.
  void SetHint(const RString &hint, bool fromControl);
  const RString &GetHint() const { return _hint; }
  bool IsHintFromControl() const { return _hintFromControl; }

private:
  int32_t _key = 0;
  RString _hint;
  bool _hintFromControl = false;
};
