/*
 * Feeds short documents from memory to a SAX parser subclass that turns its callbacks into
 * strings, then compares the whole list, so the order and number of events are checked along with
 * their content. Parse covers documents that must be accepted and uses default settings. Tests
 * that expect failure, change a setting or stop early make their own recorder and go through
 * ParseText. Where a test checks reports, the capture object must exist before parsing starts, and
 * its text is compared exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Xml/xml.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using testsupport::DebugCapture;

// Records every event as one text.
class Recorder : public SAXParser {
public:
  std::vector<std::string> events;
  // Null means the parse is never stopped from the callback.
  const char *stopAt = nullptr;

  void SetTrim(bool trim) { _trimText = trim; }
  void SetAttrEntities(bool on) { _attrEntities = on; }
  void SetConverterForm(bool on) { _converterForm = on; }

  void OnStartDocument() override { events.push_back("doc"); }
  void OnEndDocument() override { events.push_back("/doc"); }
  // Writes no closing bracket and no quotes, so <a x="1"> becomes "<a x=1" and a value holding a
  // blank reads like two words.
  void OnStartElement(RString name, XMLAttributes &attributes) override {
    std::string e = std::string("<") + name.Data();
    for (const XMLAttribute &a : attributes) e += std::string(" ") + a.name.Data() + "=" + a.value.Data();
    events.push_back(e);
    // The event is stored before the flag is raised, so the stopping element is the last entry in
    // the list.
    if (stopAt && name == stopAt) _stop = true;
  }
  void OnEndElement(RString name) override { events.push_back(std::string("</") + name.Data()); }
  void OnCharacters(RString chars) override { events.push_back(std::string("'") + chars.Data() + "'"); }
};

using Events = std::vector<std::string>;

bool ParseText(Recorder &r, const std::string &text) {
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  return r.Parse(in);
}

// The success check is not fatal, so the events come back for comparison even when parsing fails.
Events Parse(const std::string &text) {
  Recorder r;
  EXPECT_TRUE(ParseText(r, text));
  return r.events;
}

TEST(SAXParser, ElementsAttributesAndText) {
  EXPECT_EQ(Parse("<a x=\"1\" y='2'>hi</a>"),
            (Events{"doc", "<a x=1 y=2", "'hi'", "</a", "/doc"}));
  // An empty element gives the same start and end events as a written pair, with or without a
  // blank before the slash.
  EXPECT_EQ(Parse("<br/>"), (Events{"doc", "<br", "</br", "/doc"}));
  EXPECT_EQ(Parse("<br />tail"), (Events{"doc", "<br", "</br", "'tail'", "/doc"}));
  EXPECT_EQ(Parse(""), (Events{"doc", "/doc"}));
  // Unquoted alphanumeric values, a value-less attribute, duplicates kept.
  EXPECT_EQ(Parse("<a v=abc9 w = \"x y\" v=2></a>"), (Events{"doc", "<a v=abc9 w=x y v=2", "</a", "/doc"}));
  // Bytes above 127 pass unchanged.
  EXPECT_EQ(Parse("<a t='\xE9'>\xC9t\xE9</a>"), (Events{"doc", "<a t=\xE9", "'\xC9t\xE9'", "</a", "/doc"}));
}

TEST(SAXParser, AttributeFindIsCaseSensitive) {
  XMLAttributes attrs;
  attrs.Add("type", "array");
  attrs.Add("Type", "other");
  // Add keeps duplicates, and Find must return the earlier "array" rather than this one.
  attrs.Add("type", "second");
  ASSERT_NE(attrs.Find("Type"), nullptr);
  EXPECT_STREQ(attrs.Find("Type")->value.Data(), "other");
  EXPECT_STREQ(attrs.Find("type")->value.Data(), "array");
  EXPECT_EQ(attrs.Find("TYPE"), nullptr);
}

TEST(SAXParser, NamesTakeUnderscoreHyphenDotColon) {
  EXPECT_EQ(Parse("<max_speed>5</max_speed>"), (Events{"doc", "<max_speed", "'5'", "</max_speed", "/doc"}));
  EXPECT_EQ(Parse("<my-tag a.b='1'/><x:y.z/>"),
            (Events{"doc", "<my-tag a.b=1", "</my-tag", "<x:y.z", "</x:y.z", "/doc"}));
  EXPECT_EQ(Parse("<_hidden>t</_hidden>"), (Events{"doc", "<_hidden", "'t'", "</_hidden", "/doc"}));
}

TEST(SAXParser, CharacterDataWhiteSpace) {
  const std::string text = "<a>  one  \r\ntwo  </a>";
  // The blanks before the line break and the break itself shrink to one space, while the blanks at
  // both ends go.
  EXPECT_EQ(Parse(text), (Events{"doc", "<a", "'one two'", "</a", "/doc"}));
  Recorder raw;
  raw.SetTrim(false);
  EXPECT_TRUE(ParseText(raw, text));
  // Without trimming only the outer blanks come back; those before the line break are still
  // dropped.
  EXPECT_EQ(raw.events, (Events{"doc", "<a", "'  one two  '", "</a", "/doc"}));
  // Spaces at the start of the next line are kept.
  EXPECT_EQ(Parse("<a>one\n  two</a>"), (Events{"doc", "<a", "'one   two'", "</a", "/doc"}));
  // Tabs become spaces; white space alone between tags gives no text.
  EXPECT_EQ(Parse("<a>\n  <b>x\ty</b>\n</a>"), (Events{"doc", "<a", "<b", "'x y'", "</b", "</a", "/doc"}));
}

TEST(SAXParser, Entities) {
  // Captured text accumulates over the whole test, so the empty check must come before the unknown
  // entity is parsed.
  DebugCapture capture;
  EXPECT_EQ(Parse("<a>&AMP;&amp;&#65;&lt;&gt;&apos;&quot;</a>"),
            (Events{"doc", "<a", "'&&A<>'\"'", "</a", "/doc"}));
  EXPECT_TRUE(capture.Text().empty());
  // Character references keep the low 8 bits.
  EXPECT_EQ(Parse("<a>&#321;</a>"), (Events{"doc", "<a", "'A'", "</a", "/doc"}));
  // An unknown entity is replaced by one '?' and parsing goes on. For the reference above, 321 is
  // 256 + 65, which leaves 65, 'A'.
  EXPECT_EQ(Parse("<a>x&foo;y</a>"), (Events{"doc", "<a", "'x?y'", "</a", "/doc"}));
  EXPECT_EQ(capture.Text(), "Unknown entity: 'foo'\n");
}

TEST(SAXParser, EntitiesInAttributeValues) {
  const std::string text = "<a v=\"say &quot;hi&quot; &amp; go\"/>";
  EXPECT_EQ(Parse(text), (Events{"doc", "<a v=say \"hi\" & go", "</a", "/doc"}));
  Recorder literal;
  // With the setting off, the value reaches the callback with its entity text untouched.
  literal.SetAttrEntities(false);
  EXPECT_TRUE(ParseText(literal, "<a v=\"&amp;x\"/>"));
  EXPECT_EQ(literal.events, (Events{"doc", "<a v=&amp;x", "</a", "/doc"}));
}

TEST(SAXParser, SkippedConstructs) {
  // The line breaks between the skipped parts are white space alone, so they add no text events.
  EXPECT_EQ(Parse("<?xml version=\"1.0\"?>\r\n<!-- note -->\r\n<a/>"),
            (Events{"doc", "<a", "</a", "/doc"}));
  // A comment ends at its first '>'; the rest is character data.
  EXPECT_EQ(Parse("<!-- a > b --><c/>"), (Events{"doc", "'b -->'", "<c", "</c", "/doc"}));
}

TEST(SAXParser, MalformedStartTags) {
  DebugCapture capture;
  // The nameless attribute is dropped with its value and reading goes on at y. The report lists
  // only x, since y has not been read at that point.
  EXPECT_EQ(Parse("<a x='1' ='2' y='3'>t</a>"), (Events{"doc", "<a x=1 y=3", "'t'", "</a", "/doc"}));
  EXPECT_EQ(capture.Text(),
            "XML parsing error: empty attribute name\n  <a\n    x = \"1\"\n");
  // Without this the next comparison would also see the first report.
  capture.Clear();
  // After the slash the element counts as closed even though '>' does not follow. The stray "b" is
  // skipped, and 't' arrives as text outside the element.
  EXPECT_EQ(Parse("<a/ b>t"), (Events{"doc", "<a", "</a", "'t'", "/doc"}));
  EXPECT_EQ(capture.Text(), "xml(263) : Assertion failed 'c == '>''\n");
  // Mismatched end tags are passed on as they come.
  EXPECT_EQ(Parse("<a><b></c></a>"), (Events{"doc", "<a", "<b", "</c", "</a", "/doc"}));
}

TEST(SAXParser, ConverterFormStopsOnEmptyAttributeName) {
  DebugCapture capture;
  Recorder r;
  r.SetConverterForm(true);
  EXPECT_FALSE(ParseText(r, "<a ='2'>t</a>"));
  // The element's start event is never sent, because the parse ends while its attributes are still
  // being read.
  EXPECT_EQ(r.events, (Events{"doc"}));
  EXPECT_TRUE(capture.Text().empty());
  Recorder s;
  s.SetConverterForm(true);
  EXPECT_TRUE(ParseText(s, "<a/ b>"));
  EXPECT_EQ(capture.Text(), "xml(238) : Assertion failed 'c == '>''\n");
}

TEST(SAXParser, StopFromCallback) {
  Recorder r;
  r.stopAt = "b";
  // A requested stop counts as success, yet neither the open elements nor the document get an end
  // event.
  EXPECT_TRUE(ParseText(r, "<a><b>x</b></a>"));
  EXPECT_EQ(r.events, (Events{"doc", "<a", "<b"}));
}

// A document whose data ends inside an element is cut: no end of document,
// false, and the innermost element left open is named.
TEST(SAXParser, ADocumentThatDoesNotCloseIsAnError) {
  // The texts break off after a complete child, in character data, in a tag name, after an
  // attribute and inside an end tag. An end tag lacking its '>' does not close its element, so
  // "</x" still leaves x open.
  struct Case {
    const char *text, *unclosed;
  } cases[] = {
      {"<config type=\"root\"><A><x>1</x></A>", "config"},
      {"<config><A><x>1", "x"},
      {"<config><A><x>1</x></A><B", "B"},
      {"<config><A><x>1</x></A><B a='1'", "B"},
      {"<config><A/><x>1</x", "x"},
      {"<config><A/></config", "config"},
      {"<?xml version=\"1.0\"?><config>", "config"},
  };
  for (const Case &c : cases) {
    DebugCapture capture;
    // Both forms must agree here, unlike in their handling of an empty attribute name.
    for (bool converter : {false, true}) {
      Recorder r;
      r.SetConverterForm(converter);
      EXPECT_FALSE(ParseText(r, c.text)) << c.text;
      EXPECT_STREQ(r.UnclosedElement().Data(), c.unclosed) << c.text;
      EXPECT_NE(r.events.back(), "/doc") << c.text;
    }
  }
  // Closed, the same parser reads a document again and names nothing.
  Recorder r;
  // This failure leaves "a" open on purpose, so the next parse shows that the parser resets its
  // state. Events of both runs pile up in the recorder and are not compared.
  EXPECT_FALSE(ParseText(r, "<a>"));
  EXPECT_TRUE(ParseText(r, "<a><b/>t</a>"));
  EXPECT_EQ(r.UnclosedElement().GetLength(), 0);
}

TEST(SAXParser, UnreadableSourceIsAnError) {
  DebugCapture capture;
  Recorder r;
  QIFStream in;
  in.Open("/nonexistent-folder-for-xml-test/none.xml");
  EXPECT_FALSE(r.Parse(in));
  // The start of the document is announced before the source proves unreadable, and no end
  // follows.
  EXPECT_EQ(r.events, (Events{"doc"}));
  EXPECT_EQ(capture.Text(), "XML parsing error: cannot read the source file\n");
}

TEST(SAXParser, LongItemsAcrossBlocks) {
  // Text, names and values far longer than any local buffer.
  std::string name(600, 'n');
  std::string value(5000, 'v');
  std::string text(70000, 't');
  Events e = Parse("<" + name + " k='" + value + "'>" + text + "</" + name + ">");
  // Fatal, because the lines below index into the list. Five events also mean that the 70000
  // characters came as a single text event.
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[1], "<" + name + " k=" + value);
  EXPECT_EQ(e[2], "'" + text + "'");
}

} // namespace
