// Parses arbitrary bytes as a registry store file. Whatever was accepted must
// write back into a file that parses cleanly into the same store.
#include "Es/Platform/registry.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Platform::RegistryData store;
  store.Parse(std::string_view(reinterpret_cast<const char *>(data), size));
  std::string text = store.Serialize();
  Platform::RegistryData again;
  if (again.Parse(text) != 0) std::abort();
  if (again.Serialize() != text) std::abort();
  return 0;
}
