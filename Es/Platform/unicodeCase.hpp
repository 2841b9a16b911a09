#pragma once
// Unicode upper-casing of UTF-8 text, in place of the host's national
// language services: each character is mapped with the C library's wide
// upper-casing under a "C.UTF-8" locale object of its own, so the result
// does not depend on the process locale.

#include <cstddef>
#include <string>

namespace Platform {

// The text with every character upper-cased (characters without a single
// upper-case form, such as U+00DF, stay). Bytes that do not form a valid
// UTF-8 character are kept as they are.
std::string UpperCaseUtf8(const char *text, size_t bytes);

} // namespace Platform
