/*
 * Walks the locale variables in order of precedence, cuts the first non-empty value down to its
 * language code and looks that code up in a small table.
 */
#include "Es/Platform/userLanguage.hpp"
#include <cstdlib>
#include <cstring>
#include <string>

namespace Platform {

uint32_t UserPrimaryLanguage() {
  const char *value = nullptr;
  for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    value = std::getenv(name);
    // A variable set to an empty text counts as unset.
    if (value && *value) break;
    value = nullptr;
  }
  if (!value) return LanguageEnglish;
  std::string code(value, std::strcspn(value, "_.@"));
  static const struct {
    const char *code;
    uint32_t id;
  } Languages[] = {{"cs", 5}, {"de", 7}, {"es", 10}, {"fr", 12}, {"it", 16}, {"pl", 21}, {"ru", 25}};
  for (const auto &language : Languages)
    if (code == language.code) return language.id;
  return LanguageEnglish;
}

} // namespace Platform
