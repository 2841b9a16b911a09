/*
 * Forwards texture requests to the engine's bank, looked up on each call.
 */
#include "lib/textBank.hpp"

Ref<Texture> GlobLoadTexture(const RStringB &name) {
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  if (!bank) return nullptr;
  return bank->Load(name);
}
