#include "ostmirel/paramFileXml.hpp"

#include <cstring>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"

namespace {

constexpr const char *XmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr const char *XmlFileComment = "QVX Config File";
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

void XmlConfigWriter::Escaped(const char *text, bool attribute) {
  const char *run = text;
  for (const char *p = text;; ++p) {
    const char *entity = nullptr;
    switch (*p) {
    case '&': entity = "&amp;"; break;
    case '<': entity = "&lt;"; break;
    case '>': entity = "&gt;"; break;
    case '"': entity = attribute ? "&quot;" : nullptr; break;
    case 0: break;
    default: continue;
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
    XmlConfigWriter::Attribute attributes[] = {{"base", base ? base->GetName().Data() : ""}};
    writer.OpenTag(name, attributes, base ? 1 : 0);
    writer.LineEnd();
  }
  for (int i = 0; i < cls.GetEntryCount(); ++i) {
    ParamEntryPtr entry = cls.GetEntry(i);
    if (!entry) continue;
    const char *entryName = entry->GetName().Data();
    if (const ParamClass *sub = entry->GetClassInterface()) {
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

void WriteConfigXml(const ParamFile &config, QOStream &out) {
  XmlConfigWriter writer(out);
  writer.Raw(XmlDeclaration);
  writer.LineEnd();
  writer.Comment(XmlFileComment);
  WriteXmlClass(writer, config, "");
}

bool SaveConfigXml(const ParamFile &config, const char *path) {
  // Written under a temporary name and renamed on success, so a failed write
  // never leaves a partial file (in-place conversion included).
  QOFStream out(path);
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
  // The class made for this element (none until needed).
  ParamClassPtr cls;
  // type="array" inside a class.
  ParamEntryPtr array;
  // type="array" inside an array.
  Ref<IParamArrayValue> nested;
  // A plain element inside an array.
  bool valueItem = false;
};

ParamFileParser::ParamFileParser(ParamClass &target) : _target(target) {
  _trimText = true;
  _converterForm = true;
}

ParamFileParser::~ParamFileParser() = default;

ParamClass *ParamFileParser::ClassOf(int index) {
  Context &ctx = *_stack[index];
  if (ctx.cls) return ctx.cls.GetPointer();
  ParamClass *parent = index == 0 ? &_target : ClassOf(index - 1);
  if (!parent) {
    LogDebugLine(MsgNoParentClass, ctx.name.Data());
    return nullptr;
  }
  ParamClassPtr cls = parent->AddClass(RStringB(ctx.name));
  if (!cls) {
    LogDebugLine(MsgNoClass, ctx.name.Data());
    return nullptr;
  }
  ctx.cls = cls;
  return ctx.cls.GetPointer();
}

void ParamFileParser::OnStartElement(RString name, XMLAttributes &attributes) {
  // Nesting is bounded as in the text form, so that hostile input cannot
  // build a tree too deep to walk; the deeper part is skipped whole.
  if (_skipDepth > 0 || _stack.Size() >= ParamMaxNestingDepth) {
    if (_skipDepth++ == 0) LogDebugLine(MsgTooDeep, name.Data(), ParamMaxNestingDepth);
    return;
  }
  const XMLAttribute *type = attributes.Find("type");
  bool isArray = type && strcmp(type->value.Data(), "array") == 0;
  Ref<Context> ctx(new Context);
  ctx->name = name;
  int top = _stack.Size() - 1;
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
  } else if (!type) {
    if (const XMLAttribute *base = attributes.Find("base")) {
      ctx->cls = cls->AddClass(RStringB(name));
      if (ctx->cls) ctx->cls->SetBaseByName(base->value.Data());
      else LogDebugLine(MsgNoClass, name.Data());
    }
  }
}

void ParamFileParser::OnCharacters(RString chars) {
  if (_skipDepth > 0) return;
  int top = _stack.Size() - 1;
  if (top < 0) {
    LogDebugLine(MsgNoEntryStarted, chars.Data());
    return;
  }
  Context &cur = *_stack[top];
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
    if (cur.cls) LogDebugLine(MsgAlreadyClass, cur.name.Data());
    if (ParamClass *cls = top > 0 ? ClassOf(top - 1) : &_target) cls->Add(RStringB(cur.name), chars);
  }
}

void ParamFileParser::OnEndElement(RString name) {
  if (_skipDepth > 0) {
    --_skipDepth;
    return;
  }
  int top = _stack.Size() - 1;
  if (top < 0) {
    LogDebugLine(MsgNotMatching, name.Data(), "");
    return;
  }
  if (!(name == _stack[top]->name)) {
    LogDebugLine(MsgNotMatching, name.Data(), _stack[top]->name.Data());
    return;
  }
  _stack.Delete(top);
}

bool LoadConfigXml(ParamFile &config, const char *path) {
  QIFStream in;
  in.Open(path);
  if (in.Failed() || in.DataSize() == 0) return false;
  if (in.GetChar() != '<') return false;
  // The reader starts at the first '<' again, so that a document beginning
  // with an element (no declaration) keeps that element.
  in.SeekG(0);
  ParamFileParser parser(config);
  return parser.Parse(in);
}
