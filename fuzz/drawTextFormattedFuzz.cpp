// Formatted structured text over arbitrary formats: the first byte chooses
// whether literal pieces are parsed as markup (bit 0) and how many argument
// nodes there are (bits 1-3, at most four; the third one holds no node);
// the rest is the format. Every child of the root is an argument node or a
// literal piece of the kind the flag asks for, and no more arguments are
// linked than the format has placeholders.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Es/Platform/debugOutput.hpp"
#include "tests/lib/Engine/textFakes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool quiet = (Platform::SetDebugOutputCapture([](const char *) {}), true);
  (void)quiet;
  if (size < 1) return 0;
  texttest::EnsureTextTypes();
  const bool structured = (data[0] & 1) != 0;
  const int count = (data[0] >> 1) % 5;
  Ref<INode> held[4] = {CreateTextASCII(nullptr, "a"), CreateTextImage(nullptr), nullptr,
                        CreateTextStructured(nullptr, "<t>d</t>")};
  INode *arguments[4] = {held[0], held[1], held[2], held[3]};
  const std::string format(reinterpret_cast<const char *>(data + 1), size - 1);

  Ref<NodeStructured> root = CreateTextFormatted(format.c_str(), arguments, count, structured);
  size_t percents = 0;
  for (char c : format) percents += c == '%';
  size_t linked = 0;
  for (int i = 0; i < root->NChildren(); ++i) {
    const INode *child = root->GetChild(i);
    bool argument = false;
    for (int a = 0; a < count; ++a) argument = argument || (arguments[a] && child == arguments[a]);
    if (argument) {
      ++linked;
      continue;
    }
    const std::string kind = child->GetTypeName();
    if (kind != (structured ? "NodeStructured" : "TextASCII")) std::abort();
  }
  if (linked > percents) std::abort();
  return 0;
}
