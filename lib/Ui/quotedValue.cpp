/*
 * Finds a key's quoted value near the start of a stream: one read fills a buffer, a search that
 * ignores case finds the key, and an equals sign and an opening quote must follow, with spaces or
 * tabs allowed before each.
 */
#include "lib/Ui/quotedValue.hpp"

#include <cctype>
#include <string>

#include "El/QStream/qstream.hpp"

namespace {
constexpr size_t QuotedValueReadLimit = 4096;
constexpr size_t QuotedValueLengthLimit = 1023;

bool QuotedKeyAt(const std::string &text, size_t at, const char *key, size_t keyLength) {
  if (at + keyLength > text.size()) return false;
  for (size_t i = 0; i < keyLength; ++i)
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != std::tolower(static_cast<unsigned char>(key[i])))
      return false;
  return true;
}

size_t SkipQuotedSpaces(const std::string &text, size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  return at;
}
} // namespace

std::optional<RString> FindQuotedValue(QIStream &in, const char *key, size_t keyLength) {
  if (!key || keyLength == 0) return std::nullopt;
  std::string text(QuotedValueReadLimit, '\0');
  const int read = in.Read(text.data(), int(QuotedValueReadLimit));
  // Cut to the bytes read; a failed or empty read leaves no text and so no value.
  text.resize(read > 0 ? size_t(read) : 0);
  size_t at = 0;
  while (at < text.size() && !QuotedKeyAt(text, at, key, keyLength)) ++at;
  if (at >= text.size()) return std::nullopt;
  at = SkipQuotedSpaces(text, at + keyLength);
  // The first occurrence of the key decides; no later one is tried.
  if (at >= text.size() || text[at] != '=') return std::nullopt;
  at = SkipQuotedSpaces(text, at + 1);
  if (at >= text.size() || text[at] != '"') return std::nullopt;
  const size_t start = at + 1;
  size_t end = start;
  while (end < text.size() && text[end] != '"' && end - start < QuotedValueLengthLimit) ++end;
  // An empty pair of quotes gives an empty string, not none. Without a closing quote the value
  // ends with the text or at the length limit.
  return RString(text.substr(start, end - start).c_str());
}
