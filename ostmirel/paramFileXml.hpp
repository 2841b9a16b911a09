#pragma once
// The XML form of configuration files. One root element <config type="root">
// holds the entries of the file. Classes become elements holding their
// entries (a derived class carries base="...", an empty class without a base
// type="class"), "delete X;" becomes <X type="delete"> and "class X;"
// <X type="extern">, arrays become elements with type="array" holding "item"
// elements, and values become elements holding their text. Read back, every
// value and array item is a string. Files with several top-level elements
// and no root element read as well: each element is an entry of the file.

#include <string>

#include "El/Xml/xml.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"

class ParamClass;
class ParamEntry;
class ParamFile;
class IParamArrayValue;
class QOStream;

// Writes the XML layout: indentation of two spaces per open element, CR LF
// line ends, a line end only where the last thing written was not one.
class XmlConfigWriter {
public:
  struct Attribute {
    const char *name;
    const char *value;
  };

  explicit XmlConfigWriter(QOStream &out) : _out(out) {}

  void OpenTag(const char *name, const Attribute *attributes = nullptr, int count = 0);
  void CloseTag(const char *name, bool lineEnd);
  void Text(const char *text);
  void Comment(const char *text);
  // Written as it stands (the declaration).
  void Raw(const char *text);
  void LineEnd();

private:
  void Indent();
  void Escaped(const char *text, bool attribute);

  QOStream &_out;
  int _level = 0;
  bool _atLineStart = true;
};

// Why the XML form cannot hold the configuration (a name that is no XML
// element name), or empty when it can.
std::string XmlFormRefusal(const ParamClass &config);
// False when the file cannot be written or the XML form cannot hold the
// configuration (the target is then left as it was).
[[nodiscard]] bool SaveConfigXml(const ParamFile &config, const char *path);
void WriteConfigXml(const ParamFile &config, QOStream &out);
// With an empty name no element is written for the class itself.
void WriteXmlClass(XmlConfigWriter &writer, const ParamClass &cls, const char *name);
void WriteXmlArrayItems(XmlConfigWriter &writer, const ParamEntry &array, bool lineEnds);
void WriteXmlArrayItem(XmlConfigWriter &writer, const IParamArrayValue &item, bool lineEnd);

// Rebuilds a class tree from SAX events. Every message goes to the frame's
// log line; parsing goes on after each.
class ParamFileParser : public SAXParser {
public:
  explicit ParamFileParser(ParamClass &target);
  ~ParamFileParser() override;

  void OnStartElement(RString name, XMLAttributes &attributes) override;
  void OnEndElement(RString name) override;
  void OnCharacters(RString chars) override;

  class Context;

private:
  // The class of the open element at index, created on demand; null when it
  // cannot be made.
  ParamClass *ClassOf(int index);
  // The class an element at index belongs to: that of the element around
  // it, or the file's for a top-level element.
  ParamClass *OwnerOf(int index);

  ParamClass &_target;
  AutoArray<Ref<Context>> _stack;
  // Elements open below the deepest level kept.
  int _skipDepth = 0;
};

// False when the file cannot be opened, is empty, or does not begin with
// '<'; otherwise the SAX reader's result. A document that ends inside an
// element is cut: false, with fault (when given) saying so.
[[nodiscard]] bool LoadConfigXml(ParamFile &config, const char *path, std::string *fault = nullptr);
