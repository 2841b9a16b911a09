#pragma once
// Structured text: the rich text of the user interface. A tree of sections,
// text runs, line breaks and inline pictures over the hierarchy walker, each
// carrying attributes such as font, size, colour, alignment, shadow and
// underline. Texts come from a small markup (elements "t", "br" and "img"),
// from plain strings split at the two characters backslash-n, or are built in
// code. They are laid out into lines of three alignment groups and drawn,
// measured, flattened into plain text or checked for unloaded resources.
#include <cstdint>

#include "El/HierWalker/hierWalker.hpp"
#include "El/Math/color.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/Xml/xml.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Engine/uiViewport.hpp"

// ---- registries and attribute indices ----

extern NodeTypeRegistry GTextNodeTypes;
extern AttributeTypeRegistry GTextAttrTypes;
// Empty: every attribute in force comes from the nodes of the tree.
extern NodeAttributes GTextDefaultAttributes;

// The value of each attribute name in GTextAttrTypes (-1 before registration).
extern int32_t TextAttrSize, TextAttrAlign, TextAttrVAlign, TextAttrColor, TextAttrFont, TextAttrImage,
    TextAttrShadow, TextAttrShadowOffset, TextAttrShadowColor, TextAttrUnderline;

// Registers the node and attribute types (a start-up function of priority 4).
void RegisterStructuredText();

// ---- attribute kinds of text ----

enum HorizAlign : int32_t { HLeft = 0, HCenter = 1, HRight = 2 };
enum VertAlign : int32_t { VTop = 0, VMiddle = 1, VBottom = 2 };

class AttrAlign : public IAttribute {
public:
  void SetFromString(RString value) override;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  bool IsEqual(const IAttribute *other) const override;
  HorizAlign GetValue() const { return _value; }
  static IAttribute *Create() { return new AttrAlign; }

private:
  HorizAlign _value = HLeft;
};

class AttrVAlign : public IAttribute {
public:
  void SetFromString(RString value) override;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  bool IsEqual(const IAttribute *other) const override;
  VertAlign GetValue() const { return _value; }
  static IAttribute *Create() { return new AttrVAlign; }

private:
  VertAlign _value = VTop;
};

// A packed ARGB colour from "#rrggbb" or "#aarrggbb".
class AttrColor : public IAttribute {
public:
  void SetFromString(RString value) override;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  bool IsEqual(const IAttribute *other) const override;
  PackedColor GetValue() const { return _value; }
  void SetValue(PackedColor value) { _value = value; }
  static IAttribute *Create() { return new AttrColor; }

private:
  PackedColor _value{0xFFFFFFFF};
};

class AttrFont : public IAttribute {
public:
  void SetFromString(RString value) override;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  bool IsEqual(const IAttribute *other) const override;
  Font *GetValue() const { return _value.GetRef(); }
  void SetValue(Font *value) { _value = value; }
  static IAttribute *Create() { return new AttrFont; }

private:
  Ref<Font> _value;
};

class AttrImage : public IAttribute {
public:
  void SetFromString(RString value) override;
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  bool IsEqual(const IAttribute *other) const override;
  Texture *GetValue() const { return _value.GetRef(); }
  void SetValue(Texture *value) { _value = value; }
  static IAttribute *Create() { return new AttrImage; }

private:
  Ref<Texture> _value;
};

// ---- processing contexts ----

// Expands one '%' parameter: given the position after the '%', returns the
// expansion and advances the position past the parameter's own characters.
class StructuredTextFormatter {
public:
  virtual RString Expand(const char *&pos) = 0;

protected:
  ~StructuredTextFormatter() = default;
};

class ProcessTextContext {
public:
  virtual ~ProcessTextContext() = default;
  // 0 layout, 1 plain text, 2 ready check.
  virtual int GetType() const = 0;
};

class IText;

// One piece of a text run, or one picture, on the line being built.
struct TextLineItem {
  IText *node = nullptr;
  RString text;
  int32_t start = 0, end = 0;
  float width = 0;
  bool isSpace = false;
  bool breakable = false;
  NodeAttributes attributes;
};

class ProcessTextBuffer;
using TextItemCallback = bool (*)(const TextLineItem &item, const Rect2D &rect, const Rect2D &area, float size,
                                  void *data);
using TextLineCallback = bool (*)(ProcessTextBuffer &context, float lineHeight, void *data);

// The layout context: flows leaves into lines of three alignment groups.
class ProcessTextBuffer : public ProcessTextContext {
public:
  int GetType() const override { return 0; }

  Rect2D area;
  float size = 0;
  TextItemCallback itemCallback = nullptr;
  TextLineCallback lineCallback = nullptr;
  void *callbackData = nullptr;
  StructuredTextFormatter *formatter = nullptr;
  float lineTop = 0;
  float widths[3] = {0, 0, 0};
  AutoArray<TextLineItem> groups[3];

  float TotalWidth() const { return widths[0] + widths[1] + widths[2]; }
  bool IsLineEmpty() const { return groups[0].Size() + groups[1].Size() + groups[2].Size() == 0; }
  void AddItem(int group, const TextLineItem &item);
  void AddItem(int group, TextLineItem &&item);
  void TrimGroup(int group);
  void TrimAll();
  // True stops the walk. last: the final line after the walk (no advance).
  bool EndLine(bool last = false);
};

class PlainTextContext : public ProcessTextContext {
public:
  int GetType() const override { return 1; }
  RString result;
  StructuredTextFormatter *formatter = nullptr;
};

class ReadyToDrawContext : public ProcessTextContext {
public:
  int GetType() const override { return 2; }
  bool ready = true;
  float size = 0;
};

// ---- nodes ----

// Base of the leaves; leaves refuse children.
class IText : public INode {
public:
  virtual void Draw(UIViewport &viewport, const Rect2D &rect, const RString &text, int32_t start, int32_t end,
                    float size, const Rect2D &area, const NodeAttributes &attributes, float alpha,
                    bool unclipped) = 0;
  virtual float GetHeight(const RString &text, float size, const NodeAttributes &attributes) const = 0;
};

class TextASCII : public IText {
public:
  const char *GetTypeName() const override { return "TextASCII"; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar, const NodeTypeRegistry &types,
                                  const AttributeTypeRegistry &attrTypes) override;
  bool IsEqual(const INode *other) const override;
  bool Process(AttributeContext &context, void *data) override;
  void Draw(UIViewport &viewport, const Rect2D &rect, const RString &text, int32_t start, int32_t end, float size,
            const Rect2D &area, const NodeAttributes &attributes, float alpha, bool unclipped) override;
  float GetHeight(const RString &text, float size, const NodeAttributes &attributes) const override;
  const RString &GetText() const { return _text; }
  void SetText(RString text) { _text = text; }
  static INode *Create() { return new TextASCII; }

private:
  bool Layout(ProcessTextBuffer &context, const NodeAttributes &attributes);
  RString _text;
};

class TextImage : public IText {
public:
  const char *GetTypeName() const override { return "TextImage"; }
  bool Process(AttributeContext &context, void *data) override;
  void Draw(UIViewport &viewport, const Rect2D &rect, const RString &text, int32_t start, int32_t end, float size,
            const Rect2D &area, const NodeAttributes &attributes, float alpha, bool unclipped) override;
  float GetHeight(const RString &text, float size, const NodeAttributes &attributes) const override;
  static INode *Create() { return new TextImage; }
};

class TextBreak : public IText {
public:
  const char *GetTypeName() const override { return "TextBreak"; }
  bool Process(AttributeContext &context, void *data) override;
  void Draw(UIViewport &, const Rect2D &, const RString &, int32_t, int32_t, float, const Rect2D &,
            const NodeAttributes &, float, bool) override {}
  float GetHeight(const RString &, float, const NodeAttributes &) const override { return 0; }
  static INode *Create() { return new TextBreak; }
};

// ---- markup ----

class TextParser : public SAXParser {
public:
  explicit TextParser(INode *root);
  void OnStartElement(RString name, XMLAttributes &attributes) override;
  void OnEndElement(RString name) override;
  void OnCharacters(RString chars) override;

private:
  AutoArray<INode *> _stack;
  bool _reportedTooDeep = false;
};

// ---- building ----

// Each makes the node and adds it to parent when given; null when the parent
// refuses it.
NodeStructured *CreateTextStructured(INode *parent, RString markup);
NodeStructured *CreateTextPlainLines(INode *parent, RString text);
TextASCII *CreateTextASCII(INode *parent, RString text);
TextImage *CreateTextImage(INode *parent);
TextBreak *CreateTextBreak(INode *parent);

// A new free root built from a format with numbered placeholders %1 ..
// %count naming the argument nodes. "%%" gives one '%'; a '%' before
// anything but a digit is dropped. A '%' with digits names argument n (the
// whole run of digits is read): outside 1..count the placeholder is
// dropped; otherwise the literal text pending before it becomes a child,
// even when empty (a plain run, or with structured the text parsed as
// markup into a section of its own), and then the argument's node, when it
// has one. Literal text left at the end becomes a child the same way. The
// argument nodes are shared, not copied; the pending text has no limit.
NodeStructured *CreateTextFormatted(const char *format, INode *const *arguments, int count, bool structured);

void SetTextAttribute(INode *node, const char *name, RString value);
void SetTextAttributeColor(INode *node, PackedColor color);
void SetTextAttributeShadowColor(INode *node, PackedColor color);
void SetTextAttributeFont(INode *node, Font *font);
void SetTextAttributeImage(INode *node, Texture *texture);

[[nodiscard]] LSError SerializeStructuredText(const char *name, Ref<INode> &node, ParamArchive &ar);

// ---- layout, drawing, measuring ----

void DrawStructuredTextPixels(UIViewport &viewport, INode *node, const Rect2D &area, float size, float alpha,
                              StructuredTextFormatter *formatter, bool unclipped);
// rect in 2D-area units, size as a fraction of the screen height.
void DrawStructuredText(UIViewport &viewport, INode *node, const Rect2D &rect, float size, float alpha,
                        StructuredTextFormatter *formatter, bool unclipped);
float GetTextHeightPixels(INode *node, const Rect2D &area, float size, StructuredTextFormatter *formatter);
float GetTextHeight(INode *node, const Rect2D &rect, float size, StructuredTextFormatter *formatter);
float GetTextWidthPixels(INode *node, float size, StructuredTextFormatter *formatter);
float GetTextWidth(INode *node, float size, StructuredTextFormatter *formatter);
bool IsTextReadyToDraw(INode *node, float size);
RString GetPlainText(INode *node, StructuredTextFormatter *formatter);
RString FormatTextParameters(RString text, StructuredTextFormatter *formatter);
