#include "ostmirel/paramFileXml.hpp"

#include <cstdio>
#include <cstring>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/rString.hpp"

namespace {

constexpr const char *XmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr const char *XmlFileComment = "QVX Config File";
constexpr const char *XmlRootElement = "config";
constexpr const char *XmlRootType = "root";
constexpr const char *XmlLineEnd = "\r\n";
// Arrays with more items than this put every item on its own line.
constexpr int XmlInlineItems = 4;
// Longer value texts stand on a line of their own.
constexpr int XmlInlineText = 40;

constexpr const char *MsgNoEntryStarted = "No entry started, %s";
constexpr const char *MsgAlreadyClass = "%s already used a as class";
constexpr const char *MsgNotMatching = "Entry %s not matching %s";
constexpr const char *MsgNoParentClass = "Cannot create a parent class for %s";
constexpr const char *MsgNoClass = "Cannot create a class %s";
constexpr const char *MsgTooDeep = "Entry %s nested deeper than %d levels, skipped";

} // namespace

// ---- writer ------------------------------------------------------------------------

void XmlConfigWriter::Indent() {
  if (!_atLineStart) return;
  for (int i = 0; i < _level; ++i) _out.Write("  ", 2);
  _atLineStart = false;
}

void XmlConfigWriter::LineEnd() {
  if (_atLineStart) return;
  _out.WriteText(XmlLineEnd);
  _atLineStart = true;
}

namespace {

// The length of the well-formed UTF-8 sequence at p (a byte of 0x80 or
// more), 0 when the bytes there are no such sequence: a stray continuation
// byte, a sequence cut short, an overlong form, a surrogate or a code above
// U+10FFFF.
int Utf8SequenceLength(const unsigned char *p) {
  const unsigned char c = p[0];
  int length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (length == 0) return 0;
  unsigned char low = 0x80, high = 0xBF;
  if (c == 0xE0) low = 0xA0;
  if (c == 0xED) high = 0x9F;
  if (c == 0xF0) low = 0x90;
  if (c == 0xF4) high = 0x8F;
  if (p[1] < low || p[1] > high) return 0;
  for (int i = 2; i < length; ++i)
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  return length;
}

} // namespace

void XmlConfigWriter::Escaped(const char *text, bool attribute) {
  const char *run = text;
  for (const char *p = text;; ++p) {
    const char *entity = nullptr;
    char reference[8];
    switch (*p) {
    case '&': entity = "&amp;"; break;
    case '<': entity = "&lt;"; break;
    case '>': entity = "&gt;"; break;
    case '"': entity = attribute ? "&quot;" : nullptr; break;
    case 0: break;
    default: {
      const auto byte = static_cast<unsigned char>(*p);
      if (byte < 0x80) continue;
      // UTF-8 text passes unchanged. Any other byte stands for the character
      // of its value (as in Latin-1) and is written as a reference to it,
      // which the reader turns back into the same byte.
      const int length = Utf8SequenceLength(reinterpret_cast<const unsigned char *>(p));
      if (length > 0) {
        p += length - 1;
        continue;
      }
      std::snprintf(reference, sizeof reference, "&#%u;", unsigned(byte));
      entity = reference;
      break;
    }
    }
    if (!*p || entity) {
      _out.Write(run, static_cast<uint32_t>(p - run));
      if (!*p) return;
      _out.WriteText(entity);
      run = p + 1;
    }
  }
}

void XmlConfigWriter::OpenTag(const char *name, const Attribute *attributes, int count) {
  Indent();
  _out.Put('<');
  _out.WriteText(name);
  for (int i = 0; i < count; ++i) {
    _out.Put(' ');
    _out.WriteText(attributes[i].name);
    _out.WriteText("=\"");
    Escaped(attributes[i].value, true);
    _out.Put('"');
  }
  _out.Put('>');
  ++_level;
}

void XmlConfigWriter::CloseTag(const char *name, bool lineEnd) {
  --_level;
  Indent();
  _out.WriteText("</");
  _out.WriteText(name);
  _out.Put('>');
  if (lineEnd) LineEnd();
}

void XmlConfigWriter::Text(const char *text) {
  bool wasAtLineStart = _atLineStart;
  Indent();
  Escaped(text, false);
  if (wasAtLineStart) LineEnd();
}

void XmlConfigWriter::Comment(const char *text) {
  Indent();
  _out.WriteText("<!-- ");
  _out.WriteText(text);
  _out.WriteText(" -->");
  LineEnd();
}

void XmlConfigWriter::Raw(const char *text) {
  _out.WriteText(text);
  _atLineStart = false;
}

void WriteXmlArrayItem(XmlConfigWriter &writer, const IParamArrayValue &item, bool lineEnd) {
  if (!item.IsArrayValue()) {
    writer.OpenTag("item");
    writer.Text(item.GetValueRaw().Data());
    writer.CloseTag("item", lineEnd);
    return;
  }
  static const XmlConfigWriter::Attribute arrayType[] = {{"type", "array"}};
  writer.OpenTag("item", arrayType, 1);
  int count = item.GetItemCount();
  bool many = count > XmlInlineItems;
  if (many) writer.LineEnd();
  for (int i = 0; i < count; ++i) {
    const IParamArrayValue *sub = item[i];
    if (!sub) continue;
    if (many && sub->IsArrayValue()) writer.LineEnd();
    WriteXmlArrayItem(writer, *sub, many);
  }
  writer.CloseTag("item", lineEnd);
}

void WriteXmlArrayItems(XmlConfigWriter &writer, const ParamEntry &array, bool lineEnds) {
  for (int i = 0; i < array.GetSize(); ++i) WriteXmlArrayItem(writer, array[i], lineEnds);
}

void WriteXmlClass(XmlConfigWriter &writer, const ParamClass &cls, const char *name) {
  bool named = name && *name;
  if (named) {
    const ParamClass *base = cls.GetBasePointer();
    // An empty class without a base says that it is a class: an element
    // with neither attributes nor content is an empty value.
    XmlConfigWriter::Attribute attributes[] = {{"base", base ? base->GetName().Data() : ""}};
    if (!base && cls.GetEntryCount() == 0) attributes[0] = {"type", "class"};
    writer.OpenTag(name, attributes, base || cls.GetEntryCount() == 0 ? 1 : 0);
    writer.LineEnd();
  }
  for (int i = 0; i < cls.GetEntryCount(); ++i) {
    ParamEntryPtr entry = cls.GetEntry(i);
    if (!entry) continue;
    const char *entryName = entry->GetName().Data();
    if (entry->IsDelete() || (entry->IsClass() && !entry->IsDefined())) {
      const XmlConfigWriter::Attribute kind[] = {{"type", entry->IsDelete() ? "delete" : "extern"}};
      writer.OpenTag(entryName, kind, 1);
      writer.CloseTag(entryName, true);
    } else if (const ParamClass *sub = entry->GetClassInterface()) {
      WriteXmlClass(writer, *sub, entryName);
    } else if (entry->IsArray()) {
      static const XmlConfigWriter::Attribute arrayType[] = {{"type", "array"}};
      writer.OpenTag(entryName, arrayType, 1);
      bool many = entry->GetSize() > XmlInlineItems;
      if (many) writer.LineEnd();
      WriteXmlArrayItems(writer, *entry, many);
      writer.CloseTag(entryName, true);
    } else {
      RStringB text = entry->GetValueRaw();
      writer.OpenTag(entryName);
      if (text.GetLength() > XmlInlineText) writer.LineEnd();
      writer.Text(text.Data());
      writer.CloseTag(entryName, true);
    }
  }
  if (named) writer.CloseTag(name, true);
}

namespace {

// Names as the XML reader and every other XML reader take them: a letter or
// '_' first, then letters, digits, '_', '-' and '.'.
bool IsXmlName(const char *name) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!letter(name[0])) return false;
  for (const char *p = name + 1; *p; ++p) {
    if (!letter(*p) && !(*p >= '0' && *p <= '9') && *p != '-' && *p != '.') return false;
  }
  return true;
}

// The first control character that XML has no form for (every one below
// 0x20 but tab, line feed and carriage return), 0 when the text has none.
unsigned char UnfitControl(const char *text) {
  for (const char *p = text; *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return c;
  }
  return 0;
}

unsigned char UnfitControl(const IParamArrayValue &item) {
  if (!item.IsArrayValue()) return UnfitControl(item.GetValueRaw().Data());
  for (int i = 0; i < item.GetItemCount(); ++i)
    if (const IParamArrayValue *sub = item[i])
      if (unsigned char c = UnfitControl(*sub)) return c;
  return 0;
}

std::string FindUnfitName(const ParamClass &cls) {
  for (int i = 0; i < cls.GetEntryCount(); ++i) {
    ParamEntryPtr entry = cls.GetEntry(i);
    if (!entry) continue;
    if (!IsXmlName(entry->GetName().Data())) {
      return std::string("the XML form cannot hold the name '") + entry->GetName().Data() + "' (" +
             entry->GetContext().Data() + "): an element name begins with a letter or '_'";
    }
    if (entry->IsDelete() || !entry->IsDefined()) continue;
    if (const ParamClass *sub = entry->GetClassInterface()) {
      std::string found = FindUnfitName(*sub);
      if (!found.empty()) return found;
      continue;
    }
    unsigned char control = 0;
    if (entry->IsArray()) {
      for (int k = 0; k < entry->GetSize() && !control; ++k) control = UnfitControl((*entry)[k]);
    } else {
      control = UnfitControl(entry->GetValueRaw().Data());
    }
    if (control) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", unsigned(control));
      return std::string("the XML form cannot hold the control character ") + code + " (" +
             entry->GetContext().Data() + "): XML has no form for it";
    }
  }
  return std::string();
}

} // namespace

std::string XmlFormRefusal(const ParamClass &config) { return FindUnfitName(config); }

void WriteConfigXml(const ParamFile &config, QOStream &out) {
  XmlConfigWriter writer(out);
  writer.Raw(XmlDeclaration);
  writer.LineEnd();
  writer.Comment(XmlFileComment);
  // XML has one document element: the file's entries stand in it.
  const XmlConfigWriter::Attribute root[] = {{"type", XmlRootType}};
  writer.OpenTag(XmlRootElement, root, 1);
  writer.LineEnd();
  WriteXmlClass(writer, config, "");
  writer.CloseTag(XmlRootElement, true);
}

bool SaveConfigXml(const ParamFile &config, const char *path) {
  if (!XmlFormRefusal(config).empty()) return false;
  // Written under a temporary name and renamed on success, so a failed write
  // never leaves a partial file (in-place conversion included).
  QOFStream out;
  out.SetTargetLinks(Platform::TargetLinks::Follow);
  out.Open(path);
  if (out.Failed()) {
    out.Abort();
    return false;
  }
  WriteConfigXml(config, out);
  out.Close();
  return !out.Failed();
}

// ---- reader ------------------------------------------------------------------------

class ParamFileParser::Context : public RefCount {
public:
  RString name;
  // The document element <config type="root">: the file itself.
  bool root = false;
  // The class made for this element (none until needed).
  ParamClassPtr cls;
  // type="array" inside a class.
  ParamEntryPtr array;
  // type="array" inside an array.
  Ref<IParamArrayValue> nested;
  // A plain element inside an array.
  bool valueItem = false;
  // Text or a child element was seen, or the element made its entry at the
  // start ("delete", "extern"): without any of these it is an empty value.
  bool filled = false;
};

ParamFileParser::ParamFileParser(ParamClass &target) : _target(target) {
  _trimText = true;
  _converterForm = true;
}

ParamFileParser::~ParamFileParser() = default;

ParamClass *ParamFileParser::ClassOf(int index) {
  Context &ctx = *_stack[index];
  if (ctx.root) return &_target;
  if (ctx.cls) return ctx.cls.GetPointer();
  ParamClass *parent = OwnerOf(index);
  if (!parent) {
    LogReportLine(MsgNoParentClass, ctx.name.Data());
    return nullptr;
  }
  ParamClassPtr cls = parent->AddClass(RStringB(ctx.name));
  if (!cls) {
    LogReportLine(MsgNoClass, ctx.name.Data());
    return nullptr;
  }
  ctx.cls = cls;
  return ctx.cls.GetPointer();
}

ParamClass *ParamFileParser::OwnerOf(int index) { return index == 0 ? &_target : ClassOf(index - 1); }

void ParamFileParser::OnStartElement(RString name, XMLAttributes &attributes) {
  // Nesting is bounded as in the text form, so that hostile input cannot
  // build a tree too deep to walk; the deeper part is skipped whole.
  if (_skipDepth > 0 || _stack.Size() >= ParamMaxNestingDepth) {
    if (_skipDepth++ == 0) LogReportLine(MsgTooDeep, name.Data(), ParamMaxNestingDepth);
    return;
  }
  const XMLAttribute *type = attributes.Find("type");
  const char *typeName = type ? type->value.Data() : "";
  bool isArray = type && strcmp(typeName, "array") == 0;
  Ref<Context> ctx(new Context);
  ctx->name = name;
  int top = _stack.Size() - 1;
  if (top >= 0) _stack[top]->filled = true;
  if (top < 0 && strcmp(typeName, XmlRootType) == 0) {
    ctx->root = true;
    _stack.Add(ctx);
    return;
  }
  if (top >= 0 && _stack[top]->array) {
    if (isArray) ctx->nested = Ref<IParamArrayValue>(_stack[top]->array->AddArrayValue());
    else ctx->valueItem = true;
    _stack.Add(ctx);
    return;
  }
  if (top >= 0 && _stack[top]->nested) {
    if (isArray) ctx->nested = Ref<IParamArrayValue>(_stack[top]->nested->AddArrayValue());
    else ctx->valueItem = true;
    _stack.Add(ctx);
    return;
  }
  ParamClass *cls = top >= 0 ? ClassOf(top) : &_target;
  if (!cls) return;
  _stack.Add(ctx);
  if (isArray) {
    ctx->array = cls->AddArray(RStringB(name));
  } else if (strcmp(typeName, "delete") == 0) {
    auto *entry = new ParamClassDelete(RStringB(name));
    entry->SetParent(cls);
    cls->AddEntry(entry);
    ctx->filled = true;
  } else if (strcmp(typeName, "extern") == 0) {
    cls->AddClass(RStringB(name), false, true);
    ctx->filled = true;
  } else if (!type || strcmp(typeName, "class") == 0) {
    const XMLAttribute *base = attributes.Find("base");
    if (base || type) {
      ctx->cls = cls->AddClass(RStringB(name));
      if (!ctx->cls) LogReportLine(MsgNoClass, name.Data());
      else if (base) ctx->cls->SetBaseByName(base->value.Data());
    }
  }
}

void ParamFileParser::OnCharacters(RString chars) {
  if (_skipDepth > 0) return;
  int top = _stack.Size() - 1;
  if (top < 0 || _stack[top]->root) {
    LogReportLine(MsgNoEntryStarted, chars.Data());
    return;
  }
  Context &cur = *_stack[top];
  cur.filled = true;
  // A top-level element is an entry of the target class itself: the writer
  // puts the root's values there, so they must read back.
  Context *outer = top > 0 ? _stack[top - 1].GetRef() : nullptr;
  if (outer && outer->array && cur.valueItem) {
    outer->array->AddValue(chars);
  } else if (outer && outer->nested && cur.valueItem) {
    outer->nested->AddValue(chars);
  } else if (cur.nested) {
    cur.nested->AddValue(chars);
  } else {
    if (cur.cls) LogReportLine(MsgAlreadyClass, cur.name.Data());
    if (ParamClass *cls = OwnerOf(top)) cls->Add(RStringB(cur.name), chars);
  }
}

void ParamFileParser::OnEndElement(RString name) {
  if (_skipDepth > 0) {
    --_skipDepth;
    return;
  }
  int top = _stack.Size() - 1;
  if (top < 0) {
    LogReportLine(MsgNotMatching, name.Data(), "");
    return;
  }
  Context &cur = *_stack[top];
  if (!(name == cur.name)) {
    LogReportLine(MsgNotMatching, name.Data(), cur.name.Data());
    return;
  }
  // An element that held nothing and made nothing is an empty value (or an
  // empty item of the array around it).
  if (!cur.filled && !cur.root && !cur.cls && !cur.array && !cur.nested) OnCharacters(RString(""));
  _stack.Delete(top);
}

bool LoadConfigXml(ParamFile &config, const char *path, std::string *fault) {
  QIFStream in;
  in.Open(path);
  if (in.Failed() || in.DataSize() == 0) return false;
  if (in.GetChar() != '<') return false;
  // The reader starts at the first '<' again, so that a document beginning
  // with an element (no declaration) keeps that element.
  in.SeekG(0);
  ParamFileParser parser(config);
  if (parser.Parse(in)) return true;
  if (fault && parser.UnclosedElement().GetLength() > 0)
    *fault = std::string("the XML document ends inside element <") + parser.UnclosedElement().Data() + ">";
  return false;
}
