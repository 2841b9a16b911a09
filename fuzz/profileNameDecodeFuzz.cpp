// Decodes arbitrary bytes as an encoded profile folder name, and checks that
// encoding any name gives a safe folder name that decodes back to the name's
// encoded part.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "El/Common/gameDirs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  text = text.c_str(); // names end at their first zero byte
  RString decoded = DecodeFileName(RString(text.c_str()));
  if (std::strlen(decoded.Data()) > 259) std::abort();

  RString encoded = EncodeFileName(RString(text.c_str()));
  std::string folder = encoded.Data();
  if (folder.size() > 259) std::abort();
  if (folder.find_first_of("/\\.:") != std::string::npos) std::abort();
  std::string back = DecodeFileName(encoded).Data();
  if (text.compare(0, back.size(), back) != 0) std::abort();
  return 0;
}
