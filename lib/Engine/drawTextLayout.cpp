// Structured text processing: layout into lines of three alignment groups,
// drawing, measuring, plain text and the ready check.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/drawText.hpp"

namespace {

// Yields 0 when there is no engine, as does ScreenHeight, so callers test for zero before they
// divide by it.
float ScreenWidth() { return GEngine ? float(GEngine->Width()) : 0.0f; }
float ScreenHeight() { return GEngine ? float(GEngine->Height()) : 0.0f; }

// The cast is unchecked: index must be the one registered for Kind. The result is null when the
// attribute is not in force, which the Complete checks rely on.
template <class Kind> Kind *AttrAt(const NodeAttributes &attributes, int32_t index) {
  return static_cast<Kind *>(attributes.At(index));
}

// The attributes a text run needs; valid only when all are in force.
struct RunAttributes {
  AttrColor *color;
  AttrFont *font;
  AttrFloat *size;
  AttrAlign *align;
  AttrVAlign *valign;
  AttrBool *shadow;
  AttrFloat *shadowOffset;
  AttrColor *shadowColor;
  AttrBool *underline;
  explicit RunAttributes(const NodeAttributes &a)
      : color(AttrAt<AttrColor>(a, TextAttrColor)), font(AttrAt<AttrFont>(a, TextAttrFont)),
        size(AttrAt<AttrFloat>(a, TextAttrSize)), align(AttrAt<AttrAlign>(a, TextAttrAlign)),
        valign(AttrAt<AttrVAlign>(a, TextAttrVAlign)), shadow(AttrAt<AttrBool>(a, TextAttrShadow)),
        shadowOffset(AttrAt<AttrFloat>(a, TextAttrShadowOffset)),
        shadowColor(AttrAt<AttrColor>(a, TextAttrShadowColor)), underline(AttrAt<AttrBool>(a, TextAttrUnderline)) {}
  // Only the presence of the attributes is tested. Layout and Draw call this before any
  // dereference and skip the whole run when one is missing.
  bool Complete() const {
    return color && font && size && align && valign && shadow && shadowOffset && shadowColor && underline;
  }
};

// The attributes a picture needs (no font, no underline).
struct PictureAttributes {
  AttrImage *image;
  AttrColor *color;
  AttrFloat *size;
  AttrAlign *align;
  AttrVAlign *valign;
  AttrBool *shadow;
  AttrFloat *shadowOffset;
  AttrColor *shadowColor;
  explicit PictureAttributes(const NodeAttributes &a)
      : image(AttrAt<AttrImage>(a, TextAttrImage)), color(AttrAt<AttrColor>(a, TextAttrColor)),
        size(AttrAt<AttrFloat>(a, TextAttrSize)), align(AttrAt<AttrAlign>(a, TextAttrAlign)),
        valign(AttrAt<AttrVAlign>(a, TextAttrVAlign)), shadow(AttrAt<AttrBool>(a, TextAttrShadow)),
        shadowOffset(AttrAt<AttrFloat>(a, TextAttrShadowOffset)),
        shadowColor(AttrAt<AttrColor>(a, TextAttrShadowColor)) {}
  // Unlike the text version this also looks inside one attribute: a picture attribute without a
  // texture counts as incomplete, so later code can use the texture unchecked.
  bool Complete() const {
    return image && image->GetValue() && color && size && align && valign && shadow && shadowOffset && shadowColor;
  }
};

// Width in pixels of text[start, end) in the run's font.
float MeasurePiece(const char *text, int32_t start, int32_t end, Font *font, float pixelHeight) {
  if (!GEngine) return 0.0f;
  float screenHeight = ScreenHeight();
  TextDrawAttr attr;
  attr.font = font;
  // The engine takes the font size as a fraction of the screen height and gives the width as a
  // fraction of the screen width. A 27 pixel font on a 1080 pixel high screen is passed as 0.025.
  attr.size = screenHeight > 0 ? pixelHeight / screenHeight : 0.0f;
  // The piece lies inside a longer string, so it is copied to get a terminating zero of its own.
  std::string piece(text + start, size_t(end - start));
  return GEngine->GetTextWidth(attr, piece.c_str()) * ScreenWidth();
}

// The colour with its alpha byte scaled by alpha.
PackedColor ScaleAlpha(PackedColor color, float alpha) {
  uint32_t a = color.Value() >> 24;
  int scaled = RoundToInt(float(a) * alpha - 0.5f);
  // Without the clamp a value above 255 would lose its high bits in the shift and could come out
  // nearly transparent. Alpha 255 scaled by 2 stays at 255.
  scaled = std::clamp(scaled, 0, 255);
  return PackedColor((color.Value() & 0x00FFFFFFu) | uint32_t(scaled) << 24);
}

// Moves a coordinate to the middle between two whole pixels: 10.2 becomes 10.699, rounds to 11 and
// gives 10.5. The small subtraction keeps whole numbers off the rounding tie, so 10.0 gives 9.5.
// Snapping a snapped value again leaves it unchanged.
float SnapPixel(float v) { return float(RoundToInt(v - 0.001f + 0.5f)) - 0.5f; }

// u is the item's own height and rect.h that of the line, so small text beside large text can sit
// at the top, middle or bottom. With a line of 30 and an item of 20, VMiddle moves it down by 5.
float PlaceVertically(const Rect2D &rect, float u, VertAlign valign) {
  switch (valign) {
    case VMiddle: return rect.y + (rect.h - u) * 0.5f;
    case VBottom: return rect.y + rect.h - u;
    default: return rect.y;
  }
}

// Bytes of the UTF-8 character at text[pos] (at least 1, within end).
int32_t CharLength(const char *text, int32_t pos, int32_t end, int assertLine) {
  auto c = static_cast<unsigned char>(text[pos]);
  int32_t n = 1;
  if (c >= 128) {
    // A continuation byte cannot begin a character. It is reported and counted as one byte, so the
    // caller still moves forward.
    if ((c & 0xc0) != 0xc0) {
      FailedAssertion("Lib/drawText", assertLine, "(c & 0xc0) == 0xc0");
      return 1;
    }
    while (pos + n < end && (static_cast<unsigned char>(text[pos + n]) & 0xc0) == 0x80) n++;
  }
  return n;
}

// The item keeps the text and attributes itself, because a line is often drawn only after Layout
// has returned and the walk has moved on to other nodes. Spaces start out as break points, words
// do not.
TextLineItem MakeItem(IText *node, const RString &text, int32_t start, int32_t end, float width, bool space,
                      const NodeAttributes &attributes) {
  TextLineItem item;
  item.node = node;
  item.text = text;
  item.start = start;
  item.end = end;
  item.width = width;
  item.isSpace = space;
  item.breakable = space;
  item.attributes = attributes;
  return item;
}

}  // namespace

// ---- the layout context ----

void ProcessTextBuffer::AddItem(int group, const TextLineItem &item) {
  // widths[group] must stay the sum of the widths in groups[group]; whatever adds or removes items
  // updates both.
  groups[group].Add(item);
  widths[group] += item.width;
}

void ProcessTextBuffer::AddItem(int group, TextLineItem &&item) {
  widths[group] += item.width;
  groups[group].Add(std::move(item));
}

// Removes spaces at the end of a group. Left in place, they would push right-aligned text away
// from the edge and centred text off its middle.
void ProcessTextBuffer::TrimGroup(int group) {
  AutoArray<TextLineItem> &items = groups[group];
  while (items.Size() > 0 && items[items.Size() - 1].isSpace) {
    widths[group] -= items[items.Size() - 1].width;
    items.Delete(items.Size() - 1);
  }
}

void ProcessTextBuffer::TrimAll() {
  for (int g = 0; g < 3; g++) TrimGroup(g);
}

// Finishes the line in a fixed order: find its height, hand out its items, report the line, then
// move down and clear. The callbacks therefore still see the old lineTop, widths and groups. When
// a callback stops the walk, the line is left uncleared.
bool ProcessTextBuffer::EndLine(bool last) {
  float height = 0;
  for (const auto &items : groups)
    for (int i = 0; i < items.Size(); i++)
      height = std::max(height, items[i].node->GetHeight(items[i].text, size, items[i].attributes));
  // A line without items, as made by two breaks in a row, still takes up one base text height.
  if (height == 0) height = size;
  if (itemCallback) {
    // The centre group is centred in the gap between the left and right groups, not in the area.
    // With x 0, width 200 and group widths 40, 60 and 20 it starts at 80, so its middle is 110,
    // halfway between 40 and 180.
    const float starts[3] = {area.x + 1, area.x + (area.w + widths[0] - widths[1] - widths[2]) * 0.5f,
                             area.x + area.w - widths[2] - 1};
    for (int g = 0; g < 3; g++) {
      float x = starts[g];
      for (int i = 0; i < groups[g].Size(); i++) {
        const TextLineItem &item = groups[g][i];
        // Spaces only advance x and are never passed on, so an underline has gaps between words.
        if (!item.isSpace && itemCallback(item, Rect2D(x, lineTop, item.width, height), area, size, callbackData))
          return true;
        x += item.width;
      }
    }
  }
  // On the last line the callback still runs, but its answer no longer matters.
  if (lineCallback && lineCallback(*this, height, callbackData) && !last) return true;
  if (last) return false;
  lineTop += height;
  for (int g = 0; g < 3; g++) {
    widths[g] = 0;
    groups[g].Resize(0);  // keeps the storage for the next line
  }
  return false;
}

// ---- text runs ----

bool TextASCII::Layout(ProcessTextBuffer &context, const NodeAttributes &attributes) {
  // Without a formatter the text is used as it stands, so even "%%" remains two characters.
  RString text = context.formatter ? FormatTextParameters(_text, context.formatter) : _text;
  RunAttributes a(attributes);
  if (text.GetLength() == 0 || !a.Complete()) return false;
  // One pixel is kept free at each side, matching the offsets in EndLine and the 2 added in
  // GetTextWidthPixels.
  float max = context.area.w - 2;
  // With no usable width the whole walk ends, not just this run.
  if (max <= 0) return true;
  const char *t = text.Data();
  const int32_t length = text.GetLength();
  const int group = std::clamp(int(a.align->GetValue()), 0, 2);
  Font *font = a.font->GetValue();
  // The size attribute is a factor on the base size: 1.5 with a base of 20 pixels gives 30.
  const float pixelHeight = a.size->GetValue() * context.size;
  auto measure = [&](int32_t from, int32_t to) { return MeasurePiece(t, from, to, font, pixelHeight); };

  int32_t pos = 0;
  // Each round takes one run of spaces and then one word, or the part of a word that fits. Bytes
  // up to 32 count as spaces; the unsigned cast keeps UTF-8 bytes of 128 and above among the word
  // characters.
  while (pos < length) {
    const int32_t roundStart = pos;
    int32_t start = pos;
    while (pos < length && static_cast<unsigned char>(t[pos]) <= 32) pos++;
    if (pos > start) {
      float w = measure(start, pos);
      // Spaces that do not fit end the line and are dropped, so the next line does not begin with
      // them.
      if (context.TotalWidth() + w > max) {
        context.TrimAll();
        if (context.EndLine()) return true;
      } else {
        context.AddItem(group, MakeItem(this, text, start, pos, w, true, attributes));
      }
    }
    start = pos;
    while (pos < length && static_cast<unsigned char>(t[pos]) > 32) pos++;
    if (pos > start) {
      float c = measure(start, pos);
      bool split = false;
      if (context.TotalWidth() + c > max) {
        // Trailing spaces of the other groups give way first. If that frees enough room, the word
        // stays on this line.
        for (int g = 0; g < 3; g++)
          if (g != group) context.TrimGroup(g);
        float room = max - context.TotalWidth();
        if (c > room) {
          AutoArray<TextLineItem> &items = context.groups[group];
          int tailStart = 0;
          // Finds the last place where the line may break. Items after it are glued to the new
          // word, such as "foo" followed by "bar" from another run with a different font.
          for (int i = items.Size() - 1; i >= 0; i--)
            if (items[i].breakable) {
              tailStart = i + 1;
              break;
            }
          float f = c;
          for (int i = tailStart; i < items.Size(); i++) f += items[i].width;
          // With max 98 and items of 30, a space of 5 and "foo" of 25, a "bar" of 40 makes 100 and
          // does not fit. "foo" and "bar" together need 65, so both move to the next line.
          if (f <= max) {
            // The word and its pieces from earlier runs start the new line together.
            alignas(TextLineItem) unsigned char storage[32 * sizeof(TextLineItem)];
            AutoArray<TextLineItem, MemAllocSA> tail{MemAllocSA(storage, sizeof(storage))};
            // The tail has to leave the group before EndLine, which would otherwise draw it on the
            // old line and then clear it.
            for (int i = tailStart; i < items.Size(); i++) {
              tail.Add(std::move(items[i]));
              context.widths[group] -= items[i].width;
            }
            items.Resize(tailStart);
            // The space in front of the removed tail is now the last item, so it is trimmed here.
            context.TrimGroup(group);
            if (context.EndLine()) return true;
            for (int i = 0; i < tail.Size(); i++) context.AddItem(group, std::move(tail[i]));
          } else {
            // Split at character boundaries: as many as fit the room; on an
            // empty line a first character wider than the line stands alone.
            int32_t taken = start;
            float takenWidth = 0;
            for (;;) {
              while (taken < pos - 1) {
                // Steps by whole characters so that a multi-byte character is never cut in two.
                int32_t next = taken + CharLength(t, taken, pos, taken == start ? 978 : 995);
                if (next >= pos) break;
                // Measures from the start of the word each time, so the width belongs to the whole
                // piece and is not a sum of single characters.
                float w = measure(start, next);
                if (w > room) break;
                taken = next;
                takenWidth = w;
              }
              if (taken > start) break;
              // Taking one character even when it is too wide guarantees progress; another new
              // line would offer no more room.
              if (context.IsLineEmpty()) {
                taken = start + CharLength(t, start, pos, 978);
                takenWidth = measure(start, taken);
                break;
              }
              // Nothing fits behind the line's content: start a new line.
              context.TrimAll();
              if (context.EndLine()) return true;
              room = max;
            }
            // The rest of the word becomes the word of the next round. Ten characters of 10 pixels
            // with max 35 give lines of 3, 3 and 3, and the last character stays on an open line.
            pos = taken;
            c = takenWidth;
            split = true;
          }
        }
      }
      context.AddItem(group, MakeItem(this, text, start, pos, c, false, attributes));
      if (split) {
        context.TrimAll();
        if (context.EndLine()) return true;
      }
    }
    // Guards against a round that consumes nothing; returning true ends the walk instead of
    // looping forever.
    if (pos <= roundStart) {
      LogErrorLine("TextASCII.Process infinite loop for %s at %d", t, pos);
      return true;
    }
  }
  return false;
}

// The number from GetType decides the downcast, so each context class must return the number that
// belongs to it.
bool TextASCII::Process(AttributeContext &context, void *data) {
  auto *processing = static_cast<ProcessTextContext *>(data);
  switch (processing->GetType()) {
    case 0: return Layout(*static_cast<ProcessTextBuffer *>(processing), context.Top());
    case 1: {
      auto *plain = static_cast<PlainTextContext *>(processing);
      plain->result = plain->result + (plain->formatter ? FormatTextParameters(_text, plain->formatter) : _text);
      return false;
    }
    case 2: {
      auto *ready = static_cast<ReadyToDrawContext *>(processing);
      const NodeAttributes &attributes = context.Top();
      auto *font = AttrAt<AttrFont>(attributes, TextAttrFont);
      auto *size = AttrAt<AttrFloat>(attributes, TextAttrSize);
      // Layout skips a run without these attributes too, so it does not hold up readiness.
      if (!font || !size) return false;
      if (!font->GetValue()) {
        LogReportLine("Missing font");
        ready->ready = false;
        return false;
      }
      // Here size is a fraction of the screen height, while the layout context holds pixels. 1080
      // times 0.02 times a factor of 1.5 gives 32.4 pixels.
      float height = ScreenHeight() * ready->size * size->GetValue();
      FontWithSize *variant = font->GetValue()->SelectSizeTight(height);
      if (!variant) {
        LogReportLine("Font %s, size %.0f not found", font->GetValue()->GetName().Data(), height);
        ready->ready = false;
      } else if (!variant->IsReady()) {
        ready->ready = false;
      }
      // The walk goes on even after something was found not ready, so the remaining nodes are
      // checked as well.
      return false;
    }
    default: FailedCheck("Lib/drawText", 1097, "Unknown context type"); return false;
  }
}

// Judged by the text of the whole run, not by the piece on the line, so items of spaces also count
// towards the line height.
float TextASCII::GetHeight(const RString &text, float size, const NodeAttributes &attributes) const {
  auto *sizeAttr = AttrAt<AttrFloat>(attributes, TextAttrSize);
  if (text.GetLength() == 0 || !sizeAttr) return 0;
  return sizeAttr->GetValue() * size;
}

void TextASCII::Draw(UIViewport &viewport, const Rect2D &rect, const RString &text, int32_t start, int32_t end,
                     float size, const Rect2D &area, const NodeAttributes &attributes, float alpha, bool unclipped) {
  RunAttributes a(attributes);
  // start and end are byte offsets into the expanded text; a range outside it draws nothing.
  if (!a.Complete() || start < 0 || end > text.GetLength() || start > end) return;
  std::string piece(text.Data() + start, size_t(end - start));
  const float u = a.size->GetValue() * size;
  const float x = SnapPixel(rect.x);
  const float y = SnapPixel(PlaceVertically(rect, u, a.valign->GetValue()));
  const PackedColor color = ScaleAlpha(a.color->GetValue(), alpha);
  TextDrawAttr attr;
  attr.font = a.font->GetValue();
  attr.size = ScreenHeight() > 0 ? u / ScreenHeight() : 0.0f;
  // The shadow is drawn first so that the text covers it.
  if (a.shadow->GetValue()) {
    const PackedColor shadow = ScaleAlpha(a.shadowColor->GetValue(), alpha);
    // The shadow is moved by at least one pixel, so it stays visible under small text. A height of
    // 20 and an offset of 0.1 give 1.5 across and 2 down; a height of 10 and 0.05 give 1 and 1.
    const float dx = std::max(1.0f, 0.75f * u * a.shadowOffset->GetValue());
    const float dy = std::max(1.0f, u * a.shadowOffset->GetValue());
    viewport.DrawText(Point2DFloat(x + dx, y + dy), area, attr, shadow, piece.c_str());
    if (a.underline->GetValue())
      viewport.DrawLine(Point2DFloat(x + dx, y + u + dy), Point2DFloat(x + dx + rect.w, y + u + dy), shadow, shadow,
                        1.0f);
  }
  if (unclipped) viewport.DrawTextUnclipped(Point2DFloat(x, y), area, attr, color, piece.c_str());
  else viewport.DrawText(Point2DFloat(x, y), area, attr, color, piece.c_str());
  if (a.underline->GetValue()) {
    Point2DFloat from(x, y + u), to(x + rect.w, y + u);
    if (unclipped) viewport.DrawLineUnclipped(from, to, color, color, 1.0f);
    else viewport.DrawLine(from, to, color, color, 1.0f);
  }
}

// ---- pictures ----

bool TextImage::Process(AttributeContext &context, void *data) {
  auto *processing = static_cast<ProcessTextContext *>(data);
  const NodeAttributes &attributes = context.Top();
  switch (processing->GetType()) {
    case 0: {
      auto &buffer = *static_cast<ProcessTextBuffer *>(processing);
      PictureAttributes a(attributes);
      if (!a.Complete()) return false;
      Texture *texture = a.image->GetValue();
      const float max = buffer.area.w - 2;
      const float u = a.size->GetValue() * buffer.size;
      // The height follows the text size and the width keeps the proportions of the texture: 256
      // by 128 at a height of 30 becomes 60 wide. A texture height of 0 gives width 0 instead of a
      // division by zero.
      const float width = texture->Height(0) > 0 ? float(texture->Width(0)) * u / float(texture->Height(0)) : 0.0f;
      const int group = std::clamp(int(a.align->GetValue()), 0, 2);
      // The line is ended early only if it holds something.
      if (buffer.TotalWidth() + width > max && !buffer.IsLineEmpty()) {
        buffer.TrimAll();
        if (buffer.EndLine()) return true;
      }
      AutoArray<TextLineItem> &items = buffer.groups[group];
      if (items.Size() > 0) items[items.Size() - 1].breakable = true;
      TextLineItem item = MakeItem(this, RString(), 0, 1, width, false, attributes);
      // As a break point, the picture stays behind when a word directly after it has to move to
      // the next line.
      item.breakable = true;
      // An over-wide picture ends the line again: an empty line comes first.
      if (buffer.TotalWidth() + width > max) {
        buffer.TrimAll();
        if (buffer.EndLine()) return true;
      }
      buffer.AddItem(group, std::move(item));
      return false;
    }
    case 1: return false;
    case 2: {
      auto &ready = *static_cast<ReadyToDrawContext *>(processing);
      auto *image = AttrAt<AttrImage>(attributes, TextAttrImage);
      Texture *texture = image ? image->GetValue() : nullptr;
      // A picture without a texture is not drawn, so there is nothing to wait for.
      if (!texture) return false;
      if (!texture->IsReady()) {
        ready.ready = false;
        return false;
      }
      AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
      // Ready means that level 0, the one whose size the layout uses, is in use. Draw itself
      // accepts whatever level is in use.
      if (bank && bank->UseMipmap(texture, 1, 0, 100).levelInUse != 0) ready.ready = false;
      return false;
    }
    default: FailedCheck("Lib/drawText", 1299, "Unknown context type"); return false;
  }
}

float TextImage::GetHeight(const RString &, float size, const NodeAttributes &attributes) const {
  auto *image = AttrAt<AttrImage>(attributes, TextAttrImage);
  auto *sizeAttr = AttrAt<AttrFloat>(attributes, TextAttrSize);
  if (!image || !image->GetValue() || !sizeAttr) return 0;
  return sizeAttr->GetValue() * size;
}

void TextImage::Draw(UIViewport &viewport, const Rect2D &rect, const RString &, int32_t, int32_t, float size,
                     const Rect2D &area, const NodeAttributes &attributes, float alpha, bool unclipped) {
  PictureAttributes a(attributes);
  if (!a.Complete()) return;
  const float u = a.size->GetValue() * size;
  // The width comes from the layout, but the height is the picture's own, since the line may be
  // taller.
  const Rect2D picture(rect.x, PlaceVertically(rect, u, a.valign->GetValue()), rect.w, u);
  Texture *texture = a.image->GetValue();
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  MipInfo mip{texture, bank ? bank->UseMipmap(texture, 0, 0, 100).levelInUse : 0};
  auto draw = [&](const Rect2D &r, PackedColor c) {
    // The same colour at all four corners tints the picture evenly; the shadow is the same picture
    // in the shadow colour.
    const Word4 corners(c.Value(), c.Value(), c.Value(), c.Value());
    if (unclipped) viewport.DrawPictureUnclipped(r, area, mip, corners);
    else viewport.DrawPicture(r, area, mip, corners);
  };
  if (a.shadow->GetValue()) {
    const float offset = a.shadowOffset->GetValue();
    draw(Rect2D(picture.x + 0.75f * u * offset, picture.y + u * offset, picture.w, picture.h),
         ScaleAlpha(a.shadowColor->GetValue(), alpha));
  }
  draw(picture, ScaleAlpha(a.color->GetValue(), alpha));
}

// ---- breaks ----

bool TextBreak::Process(AttributeContext &context, void *data) {
  auto *processing = static_cast<ProcessTextContext *>(data);
  switch (processing->GetType()) {
    case 0: {
      auto &buffer = *static_cast<ProcessTextBuffer *>(processing);
      // Trimming comes first because EndLine places the groups by their widths.
      buffer.TrimAll();
      return buffer.EndLine();
    }
    // A break adds nothing to plain text: "ab", a break and "cd" give "abcd".
    case 1:
    case 2: return false;
    default: FailedCheck("Lib/drawText", 1422, "Unknown context type"); return false;
  }
}

// ---- walks ----

namespace {

// node must not be null; the callers check this. The walk ends lines only on overflow or at a
// break, so the last line is finished here. It is not trimmed, so its trailing spaces count in the
// measured width.
void RunLayout(ProcessTextBuffer &buffer, INode *node) {
  AttributeContext context(GTextDefaultAttributes);
  bool stopped = node->Walk(context, &buffer);
  if (!stopped && !buffer.IsLineEmpty()) buffer.EndLine(true);
}

// Lives on the stack of DrawStructuredTextPixels and reaches the callbacks as callbackData; they
// run only during RunLayout.
struct DrawData {
  UIViewport *viewport;
  float alpha;
  bool unclipped;
  float bottom;
};

bool DrawItem(const TextLineItem &item, const Rect2D &rect, const Rect2D &area, float size, void *data) {
  auto *d = static_cast<DrawData *>(data);
  item.node->Draw(*d->viewport, rect, item.text, item.start, item.end, size, area, item.attributes, d->alpha,
                  d->unclipped);
  return false;
}

// Stops once the line just drawn reaches the bottom. With an area from 100 to 150 and lines of 20,
// the lines at 100, 120 and 140 are drawn; the last one sticks out below, and no fourth is laid
// out.
bool StopAtBottom(ProcessTextBuffer &context, float lineHeight, void *data) {
  return static_cast<DrawData *>(data)->bottom <= context.lineTop + lineHeight;
}

Rect2D SnapArea(const Rect2D &area) {
  return Rect2D(SnapPixel(area.x), SnapPixel(area.y), float(RoundToInt(area.w)), area.h);
}

}  // namespace

// Area and size are in pixels. Drawing happens during the layout, each line as it is finished, so
// no list of lines is kept.
void DrawStructuredTextPixels(UIViewport &viewport, INode *node, const Rect2D &area, float size, float alpha,
                              StructuredTextFormatter *formatter, bool unclipped) {
  if (!node) return;
  ProcessTextBuffer buffer;
  buffer.area = SnapArea(area);
  buffer.size = size;
  buffer.formatter = formatter;
  buffer.lineTop = area.y;
  DrawData data{&viewport, alpha, unclipped, buffer.area.y + buffer.area.h};
  buffer.itemCallback = &DrawItem;
  buffer.lineCallback = &StopAtBottom;
  buffer.callbackData = &data;
  RunLayout(buffer, node);
}

void DrawStructuredText(UIViewport &viewport, INode *node, const Rect2D &rect, float size, float alpha,
                        StructuredTextFormatter *formatter, bool unclipped) {
  if (!GEngine) return;
  DrawStructuredTextPixels(viewport, node, GEngine->Convert2DRect(rect), size * ScreenHeight(), alpha, formatter,
                           unclipped);
}

// Runs the same layout without an item callback, so nothing is drawn. It does not stop at the
// bottom of the area, so the result can exceed area.h; a null node or empty text gives 0.
float GetTextHeightPixels(INode *node, const Rect2D &area, float size, StructuredTextFormatter *formatter) {
  if (!node) return 0;
  float total = 0;
  ProcessTextBuffer buffer;
  buffer.area = area;
  buffer.size = size;
  buffer.formatter = formatter;
  buffer.lineTop = area.y;
  buffer.callbackData = &total;
  buffer.lineCallback = [](ProcessTextBuffer &, float lineHeight, void *data) {
    *static_cast<float *>(data) += lineHeight;
    return false;
  };
  RunLayout(buffer, node);
  return total;
}

float GetTextHeight(INode *node, const Rect2D &rect, float size, StructuredTextFormatter *formatter) {
  if (!GEngine || ScreenHeight() <= 0) return 0;
  Rect2D area = GEngine->Convert2DRect(rect);
  area.x = SnapPixel(area.x);
  area.y = SnapPixel(area.y);
  return GetTextHeightPixels(node, area, size * ScreenHeight(), formatter) / ScreenHeight();
}

// The area is so wide that in practice only break nodes end a line, and the widest line counts.
float GetTextWidthPixels(INode *node, float size, StructuredTextFormatter *formatter) {
  if (!node) return 0;
  float widest = 0;
  ProcessTextBuffer buffer;
  buffer.area = Rect2D(0, 0, 1000000, 1000000);
  buffer.size = size;
  buffer.formatter = formatter;
  buffer.callbackData = &widest;
  buffer.lineCallback = [](ProcessTextBuffer &context, float, void *data) {
    float &w = *static_cast<float *>(data);
    // The groups share one line, so their widths add up. The extra 2 is the side margin: text of
    // 98 gives 100, and an area of that width leaves 98 for the text, which then fits.
    w = std::max(w, context.TotalWidth() + 2);
    return false;
  };
  RunLayout(buffer, node);
  return widest;
}

float GetTextWidth(INode *node, float size, StructuredTextFormatter *formatter) {
  // Also covers a missing engine, and avoids dividing by zero below.
  if (ScreenWidth() <= 0) return 0;
  return GetTextWidthPixels(node, size * ScreenHeight(), formatter) / ScreenWidth();
}

bool IsTextReadyToDraw(INode *node, float size) {
  // Nothing to draw counts as ready. The size is a fraction of the screen height.
  if (!node) return true;
  ReadyToDrawContext ready;
  ready.size = size;
  AttributeContext context(GTextDefaultAttributes);
  node->Walk(context, &ready);
  return ready.ready;
}

RString GetPlainText(INode *node, StructuredTextFormatter *formatter) {
  if (!node) return RString();
  PlainTextContext plain;
  plain.formatter = formatter;
  AttributeContext context(GTextDefaultAttributes);
  node->Walk(context, &plain);
  return plain.result;
}

// Expansions are appended without being scanned again, so a '%' inside one stays as it is.
RString FormatTextParameters(RString text, StructuredTextFormatter *formatter) {
  std::string result;
  const char *p = text.Data();
  while (const char *percent = strchr(p, '%')) {
    result.append(p, size_t(percent - p));
    if (percent[1] == '%') {
      result += '%';
      // Skips both signs; otherwise the second one would be read as the start of a parameter.
      p = percent + 2;
    } else if (formatter) {
      p = percent + 1;
      // Expand moves p past the parameter; characters it does not consume are copied as ordinary
      // text. A '%' at the very end hands it the terminating zero, which it must not step over.
      RString expansion = formatter->Expand(p);
      result += expansion.Data();
    } else {
      // Without a formatter a single '%' is kept, so "50%" comes out unchanged.
      result += '%';
      p = percent + 1;
    }
  }
  result += p;
  return RString(result.c_str());
}
