// Turns arbitrary description markup into HTML with the core command set
// registered, so command and type links are looked up.
#include <cstddef>
#include <cstdint>
#include <string>

#include "El/Evaluator/commandDocs.hpp"
#include "El/Evaluator/coreCommands.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static GameState *state = [] {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    return new GameState;
  }();
  std::string text(reinterpret_cast<const char *>(data), size);
  RString html = DescriptionToHtml(*state, text.c_str());
  (void)html;
  return 0;
}
