#pragma once
// The user's default language as a primary language id (the low 10 bits of a
// language identifier), taken from LC_ALL, else LC_MESSAGES, else LANG: the
// letters before '_', '.' or '@' name it ("de_DE.UTF-8" is German).
#include <cstdint>

namespace Platform {

constexpr uint32_t LanguageEnglish = 9;

// cs 5, de 7, es 10, fr 12, it 16, pl 21, ru 25; anything else is English.
uint32_t UserPrimaryLanguage();

} // namespace Platform
