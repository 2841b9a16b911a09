// The XML reader over arbitrary bytes. The first byte picks the options
// (trimming, entities in attributes, the converter's form); the rest is the
// document. Every parse must end, never hand an empty text to OnCharacters,
// and never report an element name holding a byte outside the name set.
#include <cstdint>
#include <cstdlib>

#include "El/QStream/qstream.hpp"
#include "El/Xml/xml.hpp"
#include "Es/Platform/debugOutput.hpp"

namespace {

bool NameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == ':';
}

void CheckName(const RString &name) {
  for (const char *p = name.Data(); *p; ++p) {
    if (!NameByte(*p)) abort();
  }
}

class Checker : public SAXParser {
public:
  explicit Checker(uint8_t options) {
    _trimText = options & 1;
    _attrEntities = options & 2;
    _converterForm = options & 4;
  }
  void OnStartElement(RString name, XMLAttributes &attributes) override {
    CheckName(name);
    for (const XMLAttribute &a : attributes) {
      if (a.name.IsEmpty()) abort();
    }
  }
  void OnEndElement(RString name) override { CheckName(name); }
  void OnCharacters(RString chars) override {
    if (chars.IsEmpty()) abort();
  }
};

void Discard(const char *) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Platform::SetDebugOutputCapture(Discard);
  if (size < 1) return 0;
  Checker parser(data[0]);
  QIStrStream in(data + 1, static_cast<uint32_t>(size - 1));
  parser.Parse(in);
  return 0;
}
