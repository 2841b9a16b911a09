// The XML reader of configuration trees over arbitrary documents: whatever
// the nesting, mismatched tags or attributes, building the tree must stay
// inside it, and the tree must write back as XML and as text.
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Platform/debugOutput.hpp"
#include "ostmirel/configConverter.hpp"
#include "ostmirel/paramFileXml.hpp"

namespace {
void Discard(const char *) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Platform::SetDebugOutputCapture(Discard);
  InitConfigConverter();
  ParamFile config;
  {
    ParamFileParser parser(config);
    QIStrStream in(data, static_cast<uint32_t>(size));
    parser.Parse(in);
  }
  QOStrStream xml;
  WriteConfigXml(config, xml);
  QOStrStream text;
  config.SaveStream(text);
  return 0;
}
