/*
 * Turns a byte stream into parser callbacks in a single forward pass, stepping back at most one
 * byte at a time. Run looks at the first byte of each token and passes the work to ReadCharacters
 * or ReadStartTag, or handles an end tag itself. The helpers put back the byte that ended their
 * token, so the next one starts on it. SAXReader holds the state of one parse, while the options,
 * the _stop flag and the unclosed name live in the SAXParser.
 */
#include "El/Xml/xml.hpp"

#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/globalAlive.hpp"
#include "Es/Strings/crt.hpp"

namespace {

constexpr const char *XmlSourceFile = "xml";
constexpr int XmlTagCloseLine = 263;
constexpr int XmlTagCloseLineConverter = 238;
constexpr const char *XmlTagCloseExpression = "c == '>'";
constexpr const char *XmlReadError = "XML parsing error: cannot read the source file";
constexpr const char *XmlEmptyAttributeName = "XML parsing error: empty attribute name";
constexpr const char *XmlUnknownEntity = "Unknown entity: '%s'";

bool IsAlnum(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Characters that may start an element name. XML also lets a name begin with
// '_' or ':'; digits are taken as the reader always did.
bool IsNameStart(int c) { return IsAlnum(c) || c == '_' || c == ':'; }

bool IsNameChar(int c) { return IsAlnum(c) || c == '_' || c == '-' || c == '.' || c == ':'; }

// Covers all control bytes as well as the space. The end marker -1 is not white, so loops that
// skip white space stop at the end of the data.
bool IsWhite(int c) { return c >= 0 && c <= 32; }

} // namespace

const XMLAttribute *XMLAttributes::Find(const char *name) const {
  for (const XMLAttribute &a : *this) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

// One parse over one stream.
class SAXReader {
public:
  SAXReader(SAXParser &parser, QIStream &in) : _p(parser), _in(in) {}

  bool Run();

private:
  int Get() { return _in.GetChar(); }
  // Steps back by seeking, so the stream has to support SeekG. The position stays put at the
  // start, at the end or after a failure.
  void Unget() {
    if (_in.TellG() > 0 && !_in.AtEnd() && !_in.Failed()) _in.SeekG(_in.TellG() - 1);
  }
  int Peek() {
    int c = Get();
    if (c >= 0) Unget();
    return c;
  }
  void SkipWhite() {
    int c;
    do {
      c = Get();
    } while (c >= 0 && IsWhite(c));
    if (c >= 0) Unget();
  }
  // False when the data ends before the '>'.
  bool SkipPastClose() {
    int c;
    do {
      c = Get();
    } while (c >= 0 && c != '>');
    return c == '>';
  }

  RString ReadName();
  char ReadEntity();
  RString ReadAttrValue();
  RString ReadCharacters();
  // False when the converter's form ends parsing.
  bool ReadStartTag();

  SAXParser &_p;
  QIStream &_in;
  // The elements open, outermost first: an end tag closes the innermost
  // (names are not matched).
  std::vector<RString> _open;
};

RString SAXReader::ReadName() {
  std::string name;
  int c;
  while ((c = Get()) >= 0 && IsNameChar(c)) name += static_cast<char>(c);
  if (c >= 0) Unget();
  return RString(name.c_str());
}

// Called with the '&' already consumed; reads through the ';'. For "&#65;" the text is "#65",
// which gives 65, 'A'. Named entities match in any letter case, and an unknown one is logged and
// becomes '?' without ending the parse.
char SAXReader::ReadEntity() {
  std::string text;
  int c;
  while ((c = Get()) >= 0 && c != ';') text += static_cast<char>(c);
  if (!text.empty() && text[0] == '#') {
    return static_cast<char>(CrtStrtol(text.c_str() + 1, nullptr, 10) & 0xFF);
  }
  const char *name = text.c_str();
  if (stricmp(name, "amp") == 0) return '&';
  if (stricmp(name, "apos") == 0) return '\'';
  if (stricmp(name, "quot") == 0) return '"';
  if (stricmp(name, "lt") == 0) return '<';
  if (stricmp(name, "gt") == 0) return '>';
  LogErrorLine(XmlUnknownEntity, name);
  return '?';
}

RString SAXReader::ReadAttrValue() {
  SkipWhite();
  int c = Get();
  // An attribute without '=' gets an empty value. The byte goes back because it may begin the next
  // attribute: in <a b c="1"> it is the 'c'.
  if (c != '=') {
    if (c >= 0) Unget();
    return RString();
  }
  SkipWhite();
  int q = Get();
  std::string value;
  if (q == '"' || q == '\'') {
    // Only the quote that opened the value closes it, so the other kind is ordinary text inside.
    while ((c = Get()) >= 0 && c != q) {
      if (c == '&' && _p._attrEntities) {
        value += ReadEntity();
      } else {
        value += static_cast<char>(c);
      }
    }
  } else if (IsAlnum(q)) {
    value += static_cast<char>(q);
    while ((c = Get()) >= 0 && IsAlnum(c)) value += static_cast<char>(c);
    if (c >= 0) Unget();
  } else if (q >= 0) {
    Unget();
  }
  return RString(value.c_str());
}

RString SAXReader::ReadCharacters() {
  if (_p._trimText) SkipWhite();
  std::string text;
  text.reserve(64);
  int c;
  while ((c = Get()) >= 0) {
    if (c == '<') {
      Unget();
      break;
    }
    // Dropping CR makes CRLF and LF line ends read alike.
    if (c == 13) continue;
    // A line end replaces the spaces before it with one space, and adds none to an empty text.
    // Spaces after it are kept: "ab", two spaces, LF, one space, "cd" gives "ab", two spaces,
    // "cd".
    if (c == 10) {
      while (!text.empty() && text.back() == ' ') text.pop_back();
      if (!text.empty()) text += ' ';
    } else if (IsWhite(c)) {
      text += ' ';
    } else if (c == '&') {
      text += ReadEntity();
    } else {
      text += static_cast<char>(c);
    }
  }
  if (_p._trimText) {
    while (!text.empty() && IsWhite(static_cast<unsigned char>(text.back()))) text.pop_back();
  }
  return RString(text.c_str());
}

// Leaves the closing '>' for Run to skip. If the data ends inside the tag, the element is still
// reported and pushed, so Run then finds it unclosed.
bool SAXReader::ReadStartTag() {
  RString name = ReadName();
  XMLAttributes attributes;
  SkipWhite();
  int c = Peek();
  while (c != '>' && c != '/' && c != -1) {
    std::string attrName;
    int b;
    while ((b = Get()) >= 0 && !IsWhite(b) && b != '=') attrName += static_cast<char>(b);
    if (b >= 0) Unget();
    if (!attrName.empty()) {
      RString value = ReadAttrValue();
      attributes.Add(RString(attrName.c_str()), value);
    } else {
      // The name is empty when '=' stands where a name should begin, as in <a ="1">.
      if (_p._converterForm) return false;
      LogReportLine("%s", XmlEmptyAttributeName);
      LogReportLine("  <%s", name.Data());
      for (const XMLAttribute &a : attributes) {
        LogReportLine("    %s = \"%s\"", a.name.Data(), a.value.Data());
      }
      // The value is read only to be discarded; without this the loop would meet the same '='
      // forever.
      ReadAttrValue();
    }
    SkipWhite();
    c = Peek();
  }
  _p.OnStartElement(name, attributes);
  // For <a/> both callbacks run back to back, even if the first sets _stop, and the name never
  // enters _open.
  if (c == '/') {
    _p.OnEndElement(name);
    Get();
    c = Peek();
  } else {
    _open.push_back(name);
  }
  if (c != '>') {
    FailedAssertion(XmlSourceFile, _p._converterForm ? XmlTagCloseLineConverter : XmlTagCloseLine,
                    XmlTagCloseExpression);
  }
  return true;
}

bool SAXReader::Run() {
  // Cleared here so that a parser can be used again; a _stop set before Parse has no effect.
  _p._stop = false;
  _p._unclosed = RString();
  _p.OnStartDocument();
  if (_p._stop) return true;
  for (;;) {
    GlobalAlive();
    int c = Get();
    if (c < 0) {
      // A failed stream is checked first: a read error must not pass for the
      // end of the document.
      if (_in.Failed()) {
        if (!_p._converterForm) LogReportLine("%s", XmlReadError);
        return false;
      }
      // For <a><b></b> only "a" is still open here, so it becomes the unclosed name.
      if (!_open.empty()) {
        _p._unclosed = _open.back();
        return false;
      }
      _p.OnEndDocument();
      return true;
    }
    if (c != '<') {
      Unget();
      RString text = ReadCharacters();
      if (!text.IsEmpty()) _p.OnCharacters(text);
    } else {
      int d = Get();
      if (d == '/') {
        RString name = ReadName();
        // Reported even when no element is open, so handlers can receive an end without a matching
        // start.
        _p.OnEndElement(name);
        // An end tag the data ends inside closes nothing.
        if (SkipPastClose() && !_open.empty()) _open.pop_back();
      } else if (d >= 0 && IsNameStart(d)) {
        // The first byte belongs to the name, which ReadName reads from its beginning.
        Unget();
        if (!ReadStartTag()) return false;
        (void)SkipPastClose();
      } else if (d >= 0) {
        (void)SkipPastClose();
      }
    }
    if (_p._stop) return true;
  }
}

bool SAXParser::Parse(QIStream &in) {
  SAXReader reader(*this, in);
  return reader.Run();
}
