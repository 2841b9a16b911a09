// The XML form in-process: writing, reading back, and the reader's handling
// of documents it did not write.
#include <gtest/gtest.h>

#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "ostmirel/configConverter.hpp"
#include "ostmirel/paramFileXml.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"
#include "treeText.hpp"

namespace {

using ostmirel_test::TreeText;
using testsupport::TempDir;

using testsupport::DebugCapture;

void ParseText(ParamFile &file, const std::string &text) {
  InitConfigConverter();
  ASSERT_EQ(file.ParseText(text.data(), text.size(), "test.cpp"), 0);
}

std::string WriteXml(const ParamFile &file) {
  QOStrStream out;
  WriteConfigXml(file, out);
  return std::string(out.Data() ? out.Data() : "", out.DataSize());
}

// Reads an XML document from a file in a fresh folder.
std::string LoadXml(ParamFile &into, const std::string &xml, bool expectXml = true) {
  TempDir dir;
  std::string path = dir.Write("in.xml", xml);
  EXPECT_EQ(LoadConfigXml(into, path.c_str()), expectXml);
  return TreeText(into);
}

TEST(ConfigXml, RoundTripKeepsTreeAsStrings) {
  DebugCapture capture;
  ParamFile original;
  ParseText(original,
            "a_b = 3; f = 0.25; s = \"x < y && z > w\"; q = \"say \"\"hi\"\"\";\n"
            "class Base_1 { k = 1; };\n"
            "class Outer { class Inner: Base_1 { arr[] = {1, {2, {3, \"x\"}, {}}, \"four\"}; e[] = {}; };\n"
            "  class Empty {}; };\n");
  std::string xml = WriteXml(original);
  ParamFile back;
  std::string tree = LoadXml(back, xml);
  // An empty class is an element without attributes or content, which
  // creates nothing when read.
  std::string expected = TreeText(original);
  const std::string empty = "class /Outer/Empty : \n";
  ASSERT_NE(expected.find(empty), std::string::npos);
  expected.erase(expected.find(empty), empty.size());
  EXPECT_EQ(tree, expected);
  EXPECT_NE(tree.find("class /Outer/Inner : Base_1"), std::string::npos) << tree;
  // Every value comes back as a string.
  ParamEntryPtr f = back.FindEntry("f");
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->IsTextValue());
  EXPECT_EQ(capture.Text(), "");
}

TEST(ConfigXml, WhatTheXmlFormLoses) {
  ParamFile back;
  // Leading and trailing white space of a value is lost, a line break inside
  // it becomes one space; an element with nothing in it creates nothing, one
  // with only a base creates an empty class.
  std::string tree = LoadXml(back,
                             "<?xml version=\"1.0\"?>\r\n"
                             "<v>  two\r\nlines  </v>\r\n<nothing></nothing>\r\n<b base=\"\"></b>\r\n"
                             "<c base=\"b\"/>\r\n");
  EXPECT_EQ(tree, "/v = two lines\nclass /b : \nclass /c : b\n");
}

TEST(ConfigXml, DocumentWithoutDeclarationKeepsFirstElement) {
  ParamFile back;
  EXPECT_EQ(LoadXml(back, "<first>1</first><second>2</second>"), "/first = 1\n/second = 2\n");
}

TEST(ConfigXml, NotXmlUnlessFirstByteIsLessThan) {
  ParamFile a, b;
  LoadXml(a, " <x>1</x>", false);
  LoadXml(b, "", false);
  TempDir dir;
  EXPECT_FALSE(LoadConfigXml(a, (dir / "missing.xml").c_str()));
}

TEST(ConfigXml, ReaderMessages) {
  struct Case {
    const char *xml;
    const char *tree;
    const char *log;
  } cases[] = {
      {"<a><b></c></a>", "class /a : \n", "Entry c not matching b\nEntry a not matching b\n"},
      {"<a/>text", "", "No entry started, text\n"},
      {"<a><b><c>1</c>2</b></a>", "class /a : \nclass /a/b : \n/a/b/c = 1\n",
       "b already used a as class\n"},
      {"<v>1</v><v><w>2</w></v>", "/v = 2\n", "Cannot create a class v\n"},
      {"<v>1</v><v><w>2</w></v>", "/v = 2\n", "Entry w not matching v\n"},
  };
  for (const Case &c : cases) {
    DebugCapture capture;
    ParamFile back;
    std::string tree = LoadXml(back, c.xml);
    EXPECT_EQ(tree, c.tree) << c.xml;
    EXPECT_NE(capture.Text().find(c.log), std::string::npos) << c.xml << "\n" << capture.Text();
  }
}

TEST(ConfigXml, DeepNestingIsBounded) {
  DebugCapture capture;
  std::string xml;
  const int depth = 20000;
  for (int i = 0; i < depth; ++i) xml += "<n type=\"array\">";
  xml += "<item>1</item>";
  for (int i = 0; i < depth; ++i) xml += "</n>";
  xml += "<after>2</after>";
  ParamFile back;
  std::string tree = LoadXml(back, xml);
  EXPECT_NE(tree.find("/after = 2\n"), std::string::npos) << "parsing goes on after the skipped part";
  EXPECT_NE(capture.Text().find("Entry n nested deeper than 256 levels, skipped\n"), std::string::npos);
  QOStrStream out;
  WriteConfigXml(back, out);
  EXPECT_GT(out.DataSize(), 0u);
}

TEST(ConfigXml, WriterEscapesAttributesAndText) {
  QOStrStream out;
  XmlConfigWriter writer(out);
  XmlConfigWriter::Attribute attrs[] = {{"base", "a\"<&>"}};
  writer.OpenTag("x", attrs, 1);
  writer.Text("\"<&>\"");
  writer.CloseTag("x", true);
  EXPECT_EQ(std::string(out.Data(), out.DataSize()),
            "<x base=\"a&quot;&lt;&amp;&gt;\">\"&lt;&amp;&gt;\"</x>\r\n");
}

} // namespace
