// Structured text: node and attribute kinds, registration, the markup parser,
// the building helpers and the archive form of the text nodes.
#include "lib/Engine/drawText.hpp"

#include <cstdint>
#include <string>

#include <cstring>

#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/appInit.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"

// The parser, the building helpers and the archive functions below share these registries. They
// are defined above the registration object of this unit, so they are constructed before it.
NodeTypeRegistry GTextNodeTypes;
AttributeTypeRegistry GTextAttrTypes;
NodeAttributes GTextDefaultAttributes;

// Filled with what Register returns; -1 until RegisterStructuredText has run.
int32_t TextAttrSize = -1, TextAttrAlign = -1, TextAttrVAlign = -1, TextAttrColor = -1, TextAttrFont = -1,
        TextAttrImage = -1, TextAttrShadow = -1, TextAttrShadowOffset = -1, TextAttrShadowColor = -1,
        TextAttrUnderline = -1;

// Ties each name to a Create function. The typed setters near the end of this unit repeat some
// attribute names as literals and cast to the class registered here, so a name or its class must
// change in both places. Close follows the last Register call.
void RegisterStructuredText() {
  GTextNodeTypes.Register("NodeStructured", &NodeStructured::Create);
  GTextNodeTypes.Register("TextASCII", &TextASCII::Create);
  GTextNodeTypes.Register("TextImage", &TextImage::Create);
  GTextNodeTypes.Register("TextBreak", &TextBreak::Create);
  TextAttrSize = GTextAttrTypes.Register("size", &AttrFloat::Create);
  TextAttrAlign = GTextAttrTypes.Register("align", &AttrAlign::Create);
  TextAttrVAlign = GTextAttrTypes.Register("valign", &AttrVAlign::Create);
  TextAttrColor = GTextAttrTypes.Register("color", &AttrColor::Create);
  TextAttrFont = GTextAttrTypes.Register("font", &AttrFont::Create);
  TextAttrImage = GTextAttrTypes.Register("image", &AttrImage::Create);
  TextAttrShadow = GTextAttrTypes.Register("shadow", &AttrBool::Create);
  TextAttrShadowOffset = GTextAttrTypes.Register("shadowOffset", &AttrFloat::Create);
  TextAttrShadowColor = GTextAttrTypes.Register("shadowColor", &AttrColor::Create);
  TextAttrUnderline = GTextAttrTypes.Register("underline", &AttrBool::Create);
  GTextAttrTypes.Close();
}

static AppInitRegistration GRegisterStructuredText(4, &RegisterStructuredText);

// ---- attribute kinds ----

static const EnumNameEntry HorizAlignNames[] = {{HLeft, "Left"}, {HCenter, "Center"}, {HRight, "Right"}, {-1, ""}};
static const EnumNameEntry VertAlignNames[] = {{VTop, "Top"}, {VMiddle, "Middle"}, {VBottom, "Bottom"}, {-1, ""}};

// Letter case is ignored, so "RIGHT" gives HRight. The last branch serves both "left" and unknown
// words: the value is HLeft either way, and only an unknown word reports the assertion.
void AttrAlign::SetFromString(RString value) {
  const char *text = value.Data();
  if (stricmp(text, "right") == 0) {
    _value = HRight;
  } else if (stricmp(text, "center") == 0) {
    _value = HCenter;
  } else {
    _value = HLeft;
    if (stricmp(text, "left") != 0) FailedAssertion("Lib/drawText", 98, "stricmp(value, \"left\") == 0");
  }
}

LSError AttrAlign::Serialize(ParamArchive &ar) {
  // Loading reads the value in pass 1 alone; any other pass returns success and leaves it
  // untouched.
  if (ar.IsLoading() && ar.GetPass() != 1) return LSOK;
  PAR_CHECK(ar.SerializeEnum("value", _value, 1, HorizAlignNames, HLeft));
  return LSOK;
}

// The cast is unchecked here, as in the other attribute comparisons: the caller must pass an
// attribute of the same class.
bool AttrAlign::IsEqual(const IAttribute *other) const {
  return _value == static_cast<const AttrAlign *>(other)->_value;
}

void AttrVAlign::SetFromString(RString value) {
  const char *text = value.Data();
  if (stricmp(text, "bottom") == 0) {
    _value = VBottom;
  } else if (stricmp(text, "middle") == 0) {
    _value = VMiddle;
  } else {
    // Set before the word is checked, so an unknown one such as "centre" still ends as VTop.
    _value = VTop;
    if (stricmp(text, "top") != 0) FailedAssertion("Lib/drawText", 137, "stricmp(value, \"top\") == 0");
  }
}

LSError AttrVAlign::Serialize(ParamArchive &ar) {
  if (ar.IsLoading() && ar.GetPass() != 1) return LSOK;
  PAR_CHECK(ar.SerializeEnum("value", _value, 1, VertAlignNames, VTop));
  return LSOK;
}

bool AttrVAlign::IsEqual(const IAttribute *other) const {
  return _value == static_cast<const AttrVAlign *>(other)->_value;
}

void AttrColor::SetFromString(RString value) {
  const char *text = value.Data();
  // Opaque white stands unless the whole text proves well formed, so each early return below
  // leaves a defined colour.
  _value = PackedColor(0xFFFFFFFF);
  if (text[0] != '#') {
    LogReportLine("Wrong color format %s", text);
    return;
  }
  uint32_t read = 0;
  for (const char *p = text + 1; *p; p++) {
    int digit;
    if (*p >= '0' && *p <= '9') digit = *p - '0';
    else if (*p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
    else if (*p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
    else {
      LogReportLine("Wrong color format %s", text);
      return;
    }
    // Each digit shifts the earlier ones up by four bits. Too many digits wrap harmlessly in the
    // unsigned value, as the length test below then rejects the text.
    read = read * 16 + uint32_t(digit);
  }
  size_t length = strlen(text);
  // The length counts the '#'. Six digits get full alpha, so "#FF8000" becomes 0xFFFF8000; eight
  // digits bring their own alpha first, so "#80FF0000" stays 0x80FF0000.
  if (length == 7) _value = PackedColor(read | 0xFF000000u);
  else if (length == 9) _value = PackedColor(read);
  else LogReportLine("Wrong color format size %s", text);
}

LSError AttrColor::Serialize(ParamArchive &ar) {
  if (ar.IsLoading() && ar.GetPass() != 1) return LSOK;
  // The colour passes through the archive as a signed int; the casts there and back keep all 32
  // bits, including a high alpha.
  int32_t value = static_cast<int32_t>(_value.Value());
  PAR_CHECK(ar.Serialize("value", (int &)value, 1));
  if (ar.IsLoading()) _value = PackedColor(static_cast<uint32_t>(value));
  return LSOK;
}

bool AttrColor::IsEqual(const IAttribute *other) const {
  return _value.Value() == static_cast<const AttrColor *>(other)->_value.Value();
}

static Ref<Font> LoadFontByName(const RString &name, int32_t langID) {
  // Without an engine no font can be loaded, so the attribute holds null, which the archive and
  // comparison code accept.
  if (!GEngine) return nullptr;
  return GEngine->LoadFont(name, langID);
}

void AttrFont::SetFromString(RString value) {
  FontID id = GetFontID(value.Data());
  _value = LoadFontByName(id.name, id.languageId);
}

LSError AttrFont::Serialize(ParamArchive &ar) {
  if (ar.IsSaving()) {
    // The font is stored as its name and language, and loading looks it up again from the two. A
    // null font is stored as an empty name, which loads back as null.
    RString name = _value.NotNull() ? _value->GetName() : RString();
    int32_t langID = _value.NotNull() ? _value->GetLangID() : 0;
    PAR_CHECK(ar.Serialize("name", name, 1, RString()));
    PAR_CHECK(ar.Serialize("langID", langID, 1, 0));
    return LSOK;
  }
  if (ar.GetPass() != 1) return LSOK;
  RString name;
  int32_t langID = 0;
  PAR_CHECK(ar.Serialize("name", name, 1, RString()));
  PAR_CHECK(ar.Serialize("langID", langID, 1, 0));
  _value = name.GetLength() > 0 ? LoadFontByName(name, langID) : Ref<Font>();
  return LSOK;
}

bool AttrFont::IsEqual(const IAttribute *other) const {
  const Font *a = _value.GetRef(), *b = static_cast<const AttrFont *>(other)->_value.GetRef();
  // Two missing fonts are equal, a missing and a present one are not; past this line both pointers
  // can be followed.
  if (!a || !b) return !a && !b;
  return stricmp(a->GetName().Data(), b->GetName().Data()) == 0 && a->GetLangID() == b->GetLangID();
}

static Ref<Texture> LoadPicture(RString name) {
  name.Lower();
  if (name.GetLength() == 0) return nullptr;
  Ref<Texture> texture = GlobLoadTexture(name.Data());
  if (texture.NotNull()) texture->SetUsageHint(3);
  return texture;
}

// Script text goes through FindPicture first. Serialize skips that step, because it stored the
// name of the loaded texture itself.
void AttrImage::SetFromString(RString value) { _value = LoadPicture(FindPicture(value)); }

LSError AttrImage::Serialize(ParamArchive &ar) {
  if (ar.IsSaving()) {
    RString value = _value.NotNull() ? RString(_value->GetName().Data()) : RString();
    PAR_CHECK(ar.Serialize("value", value, 1, RString()));
    return LSOK;
  }
  if (ar.GetPass() != 1) return LSOK;
  RString value;
  PAR_CHECK(ar.Serialize("value", value, 1, RString()));
  _value = LoadPicture(value);
  return LSOK;
}

bool AttrImage::IsEqual(const IAttribute *other) const {
  const Texture *a = _value.GetRef(), *b = static_cast<const AttrImage *>(other)->_value.GetRef();
  if (!a || !b) return !a && !b;
  return stricmp(a->GetName().Data(), b->GetName().Data()) == 0;
}

// ---- nodes ----

LSError TextASCII::Serialize(ParamArchive &ar, const NodeTypeRegistry &types, const AttributeTypeRegistry &attrTypes) {
  PAR_CHECK(IText::Serialize(ar, types, attrTypes));
  PAR_CHECK(ar.Serialize("text", _text, 1, RString()));
  return LSOK;
}

// The base comparison comes first, so the cast is reached only once it has agreed.
bool TextASCII::IsEqual(const INode *other) const {
  return INode::IsEqual(other) && _text == static_cast<const TextASCII *>(other)->_text;
}

// ---- markup ----

// Sections nest at most this deep: layout, drawing and release walk the tree
// recursively, so markup from a mission could otherwise overflow the stack.
// Deeper elements are skipped with their contents.
constexpr int MaxTextNesting = 256;

// The stack holds raw pointers: the caller must keep root alive while parsing, and nodes below it
// are kept by their parents.
TextParser::TextParser(INode *root) {
  _trimText = false;
  _attrEntities = true;
  _stack.Add(root);
}

void TextParser::OnStartElement(RString name, XMLAttributes &attributes) {
  if (_stack.Size() == 0) return;
  INode *parent = _stack[_stack.Size() - 1];
  // A null entry marks a skipped element. Its children push null as well, so every start still has
  // one entry for its end to pop, and the whole subtree is dropped.
  if (!parent) {
    _stack.Add(nullptr);
    return;
  }
  // The root takes the first entry, so 256 open elements make a size of 257 and the next one is
  // refused. The flag limits the report to one per parser.
  if (_stack.Size() > MaxTextNesting) {
    if (!_reportedTooDeep) LogReportLine("Text sections nested more than %d deep", MaxTextNesting);
    _reportedTooDeep = true;
    _stack.Add(nullptr);
    return;
  }
  Ref<INode> node;
  if (strcmp(name.Data(), "img") == 0) {
    node = new TextImage;
  } else if (strcmp(name.Data(), "br") == 0) {
    Ref<INode> lineBreak = new TextBreak;
    if (!parent->AddChild(lineBreak)) LogReportLine("Cannot add line break");
    // The break is already in the tree; null on the stack discards anything written inside the
    // element.
    _stack.Add(nullptr);
    return;
  } else if (strcmp(name.Data(), "t") == 0) {
    node = new NodeStructured;
  } else {
    LogReportLine("Wrong text element '%s'", name.Data());
    _stack.Add(nullptr);
    return;
  }
  if (!parent->AddChild(node)) {
    LogReportLine("Cannot add text section '%s'", name.Data());
    _stack.Add(nullptr);
    return;
  }
  for (int i = 0; i < attributes.Size(); i++)
    SetTextAttribute(node, attributes[i].name.Data(), attributes[i].value);
  _stack.Add(node.GetRef());
}

void TextParser::OnEndElement(RString name) {
  // The name is not compared, as each start pushed exactly one entry. Should the root itself be
  // popped, the empty-stack tests ignore the rest of the input.
  if (_stack.Size() > 0) _stack.Delete(_stack.Size() - 1);
}

void TextParser::OnCharacters(RString chars) {
  if (_stack.Size() == 0) return;
  INode *top = _stack[_stack.Size() - 1];
  if (!top) return;
  Ref<TextASCII> run = new TextASCII;
  if (top->AddChild(run)) run->SetText(chars);
  else LogReportLine("Cannot add text '%s'", chars.Data());
}

// ---- building ----

// Adds a new node to parent; null (and the node freed) when refused.
template <class Node> static Node *AddNew(INode *parent) {
  // Count 0 until a parent or the caller holds it.
  Node *node = new Node;
  // Without a parent the node is returned unowned, and the caller has to take hold of it.
  if (parent && !parent->AddChild(node)) {
    delete node;
    return nullptr;
  }
  return node;
}

// Returns null only when the parent refuses the section. The parse result is ignored, so nodes
// built before an error in the markup remain.
NodeStructured *CreateTextStructured(INode *parent, RString markup) {
  NodeStructured *section = AddNew<NodeStructured>(parent);
  if (!section || markup.GetLength() == 0) return section;
  TextParser parser(section);
  QIStrStream in(markup.Data(), static_cast<uint32_t>(markup.GetLength()));
  (void)parser.Parse(in);
  return section;
}

// Takes the text literally, so tags in it are shown and not parsed.
NodeStructured *CreateTextPlainLines(INode *parent, RString text) {
  NodeStructured *section = AddNew<NodeStructured>(parent);
  if (!section || text.GetLength() == 0) return section;
  const char *p = text.Data();
  for (;;) {
    // Searches for the two characters backslash and n, not for a newline. "one\ntwo" gives a run
    // "one", a break and a run "two"; a text that ends in the pair gets an empty last run.
    const char *split = strstr(p, "\\n");
    if (!split) {
      CreateTextASCII(section, RString(p));
      break;
    }
    RString piece;
    piece.SetPart(p, int(split - p));
    CreateTextASCII(section, piece);
    CreateTextBreak(section);
    p = split + 2;
  }
  return section;
}

TextASCII *CreateTextASCII(INode *parent, RString text) {
  TextASCII *run = AddNew<TextASCII>(parent);
  if (run) run->SetText(text);
  return run;
}

TextImage *CreateTextImage(INode *parent) { return AddNew<TextImage>(parent); }

// Replaces %1, %2 and so on by the argument nodes. "Hit %1 at %2!" gives the root five children:
// "Hit ", the first argument, " at ", the second argument and "!". The root has no parent, so the
// caller must take it over.
NodeStructured *CreateTextFormatted(const char *format, INode *const *arguments, int count, bool structured) {
  NodeStructured *root = CreateTextStructured(nullptr, RString());
  std::string pending;
  // Each stretch of text is parsed on its own, so an element opened before an argument cannot
  // enclose it.
  const auto flush = [&] {
    if (structured) CreateTextStructured(root, RString(pending.c_str()));
    else CreateTextASCII(root, RString(pending.c_str()));
    pending.clear();
  };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (const char *p = format ? format : ""; *p;) {
    if (*p != '%') {
      pending += *p++;
      continue;
    }
    ++p;
    if (*p == '%') {
      pending += '%';
      ++p;
      continue;
    }
    // A lone percent sign vanishes and the character after it is kept: "50% off" becomes "50 off".
    if (!digit(*p)) continue;
    // Once the number passes the count it names nothing: it stops growing
    // (so no run of digits overflows), and the rest of the run is read.
    int64_t n = 0;
    for (; digit(*p); ++p)
      if (n <= count) n = n * 10 + (*p - '0');
    // All digits belong to the number: with two arguments "%10" names nothing, rather than the
    // first one followed by a 0. The text around a dropped marker stays one stretch.
    if (n < 1 || n > count) continue;
    // The text before the marker must enter the root first to keep the order. It does so even when
    // empty, so "%1%2" puts an empty node before each argument.
    flush();
    if (INode *argument = arguments[n - 1]) root->AddChild(argument);
  }
  if (!pending.empty()) flush();
  return root;
}
TextBreak *CreateTextBreak(INode *parent) { return AddNew<TextBreak>(parent); }

void SetTextAttribute(INode *node, const char *name, RString value) { node->SetAttribute(name, value, GTextAttrTypes); }

// Sets the packed value directly, without the text form. The name must be registered with
// AttrColor for the cast to hold; when Get answers null, nothing changes.
static void SetColorAttribute(INode *node, const char *name, PackedColor color) {
  if (auto *attribute = static_cast<AttrColor *>(node->Attributes().Get(name, GTextAttrTypes)))
    attribute->SetValue(color);
}

void SetTextAttributeColor(INode *node, PackedColor color) { SetColorAttribute(node, "color", color); }
void SetTextAttributeShadowColor(INode *node, PackedColor color) { SetColorAttribute(node, "shadowColor", color); }

void SetTextAttributeFont(INode *node, Font *font) {
  if (auto *attribute = static_cast<AttrFont *>(node->Attributes().Get("font", GTextAttrTypes)))
    attribute->SetValue(font);
}

void SetTextAttributeImage(INode *node, Texture *texture) {
  if (auto *attribute = static_cast<AttrImage *>(node->Attributes().Get("image", GTextAttrTypes)))
    attribute->SetValue(texture);
}

// Passes the registries filled at startup, so RegisterStructuredText must have run before text is
// saved or loaded.
LSError SerializeStructuredText(const char *name, Ref<INode> &node, ParamArchive &ar) {
  return SerializeNode(name, node, ar, GTextNodeTypes, GTextAttrTypes);
}
