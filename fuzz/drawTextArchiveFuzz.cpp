// A structured text loaded from an archive of arbitrary bytes (text form), in
// both loading passes. Damaged counts must fail without huge allocations.
#include <cstdint>

#include "El/QStream/qstream.hpp"
#include "Es/Platform/debugOutput.hpp"
#include "tests/lib/Engine/textFakes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool quiet = (Platform::SetDebugOutputCapture([](const char *) {}), true);
  (void)quiet;
  texttest::EnsureTextTypes();
  texttest::EngineScope scope;
  QIStrStream in(reinterpret_cast<const char *>(data), static_cast<uint32_t>(size));
  ParamArchiveLoad ar(in);
  if (!ar.IsLoaded()) return 0;
  Ref<INode> node;
  if (SerializeStructuredText("text", node, ar) != LSOK) return 0;
  ParamArchiveLoad second(ar);
  second.SetPass(2);
  (void)SerializeStructuredText("text", node, second);
  if (node.NotNull()) (void)node->IsEqual(node);
  return 0;
}
