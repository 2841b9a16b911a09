// One quoted value read out of a text without parsing it.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "El/QStream/qstream.hpp"
#include "lib/Ui/quotedValue.hpp"

namespace {

std::string QuotedOf(const std::string &text, const char *key) {
  QIStrStream in(text.data(), uint32_t(text.size()));
  const std::optional<RString> value = FindQuotedValue(in, key, std::strlen(key));
  // The marker keeps a key with no value apart from one whose value was found but is empty.
  return value ? std::string(value->Data()) : "<null>";
}

TEST(QuotedValue, FindsTheFirstValueOfTheKeyWithinItsBounds) {
  struct Case {
    std::string text;
    const char *key;
    std::string value;
  };
  const std::string longValue(2000, 'v');
  // The key starts at offset 4980 and its closing quote ends the text at 4999 bytes, so nothing of
  // it is missing. The null expected for it pins a limit on how far the search looks.
  std::string farKey(5000 - 20, ' ');
  farKey += "briefingName=\"late\"";
  // The key matches without case, needs the equals sign and the opening quote, and an unclosed
  // value runs to the end of the text.
  const Case cases[] = {
      {"briefingName = \"Op Dawn\"", "BRIEFINGNAME", "Op Dawn"},
      {"x=1;\nbriefingName=\"A\"; briefingName=\"B\"", "briefingName", "A"},
      {"briefingName \"Op Dawn\"", "briefingName", "<null>"},
      {"briefingName = Op", "briefingName", "<null>"},
      {"nothing here", "briefingName", "<null>"},
      {"briefingName = \"" + longValue + "\"", "briefingName", longValue.substr(0, 1023)},
      {"briefingName = \"unclosed", "briefingName", "unclosed"},
      {"briefingName", "briefingName", "<null>"},
      {farKey, "briefingName", "<null>"},
  };
  for (const Case &c : cases) EXPECT_EQ(QuotedOf(c.text, c.key), c.value) << c.text.substr(0, 40);
}

} // namespace
