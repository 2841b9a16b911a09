#pragma once
// SAXParser: a small event-driven XML reader. It walks an input stream byte
// by byte and reports document start and end, start tags with attributes,
// end tags and character data to virtual callbacks; it builds no tree and
// validates nothing. Accepted: element names of letters, digits, '_', '-',
// '.' and ':'; quoted or alphanumeric attribute values; the entities amp,
// apos, quot, lt, gt and decimal character references. Everything between
// '<' plus a non-name character and the next '>' (declarations, comments,
// processing instructions) is skipped. Bytes 128-255 pass unchanged.

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

class QIStream;

struct XMLAttribute {
  RString name;
  RString value;
};

// Attributes of one start tag in document order; duplicates are kept.
class XMLAttributes : public AutoArray<XMLAttribute> {
public:
  int Add(const RString &name, const RString &value) {
    return AutoArray<XMLAttribute>::Add(XMLAttribute{name, value});
  }
  // The first attribute whose name equals name byte for byte, or null.
  const XMLAttribute *Find(const char *name) const;
};

class SAXParser {
public:
  SAXParser() = default;
  virtual ~SAXParser() = default;

  // True when the data ended (after OnEndDocument) or a callback set _stop;
  // false when the stream failed, or when the data ended inside an element
  // (a document that does not close is cut: UnclosedElement names the
  // innermost element left open, OnEndDocument is not called).
  bool Parse(QIStream &in);
  const RString &UnclosedElement() const { return _unclosed; }

  virtual void OnStartDocument() {}
  virtual void OnEndDocument() {}
  // attributes are valid only during the call.
  virtual void OnStartElement(RString name, XMLAttributes &attributes) {}
  virtual void OnEndElement(RString name) {}
  // Never called with an empty text.
  virtual void OnCharacters(RString chars) {}

protected:
  // Set by a callback to end parsing after the current token.
  bool _stop = false;
  // Character data: skip leading and drop trailing white space.
  bool _trimText = true;
  // Decode entities inside quoted attribute values.
  bool _attrEntities = true;
  // The configuration converter's form of the reader: a read error or an
  // empty attribute name ends parsing with false and no message, and the
  // unclosed-tag assertion names its own source line.
  bool _converterForm = false;

private:
  friend class SAXReader;
  RString _unclosed;
};
