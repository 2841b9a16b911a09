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
  // Empty classes with and without a base, a base declared only as extern,
  // deletes at two depths and an empty value: all of it reads back.
  ParseText(original,
            "a_b = 3; f = 0.25; s = \"x < y && z > w\"; q = \"say \"\"hi\"\"\"; none = \"\";\n"
            "class Base_1 { k = 1; };\nclass Declared;\ndelete Gone;\n"
            "class Outer { class Inner: Base_1 { arr[] = {1, {2, {3, \"x\"}, {}}, \"four\", \"\"}; e[] = {}; };\n"
            "  class Empty {}; class Derived: Empty {}; class FromDeclared: Declared {}; delete Old; class Later; };\n");
  std::string xml = WriteXml(original);
  ParamFile back;
  std::string tree = LoadXml(back, xml);
  EXPECT_EQ(tree, TreeText(original)) << xml;
  for (const char *line : {"class /Outer/Inner : Base_1\n", "class /Outer/Empty : \n", "class /Outer/Derived : Empty\n",
                           "class /Outer/FromDeclared : Declared\n", "delete /Gone\n", "delete /Outer/Old\n",
                           "class /Declared;\n", "class /Outer/Later;\n", "/none = \n", "/Outer/Inner/arr[3] = \n"}) {
    EXPECT_NE(tree.find(line), std::string::npos) << line << tree;
  }
  // Every value comes back as a string.
  ParamEntryPtr f = back.FindEntry("f");
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->IsTextValue());
  EXPECT_EQ(capture.Text(), "");
}

// One document element holds the file; a general XML reader sees the tree.
TEST(ConfigXml, OneDocumentElement) {
  ParamFile original;
  ParseText(original, "x = 1;\nclass A {};\nclass B: A { y[] = {1}; };\ndelete C;\n");
  std::string xml = WriteXml(original);
  EXPECT_EQ(xml.substr(xml.find("-->\r\n") + 5),
            "<config type=\"root\">\r\n"
            "  <x>1</x>\r\n"
            "  <A type=\"class\">\r\n"
            "  </A>\r\n"
            "  <B base=\"A\">\r\n"
            "    <y type=\"array\"><item>1</item></y>\r\n"
            "  </B>\r\n"
            "  <C type=\"delete\"></C>\r\n"
            "</config>\r\n");
}

// Names that are no XML element names cannot be written: the write is
// refused with the name and where it stands, and nothing is written.
TEST(ConfigXml, NamesTheXmlFormCannotHoldAreRefused) {
  InitConfigConverter();
  ParamFile config;
  config.SetName("cfg");
  ParamClassPtr outer = config.AddClass("Outer");
  outer->Add("fine_name", 1);
  EXPECT_EQ(XmlFormRefusal(config), "");
  outer->Add("9lives", 1);
  EXPECT_NE(XmlFormRefusal(config).find("'9lives'"), std::string::npos) << XmlFormRefusal(config);
  TempDir dir;
  std::string target = dir.Write("out.xml", "old");
  EXPECT_FALSE(SaveConfigXml(config, target.c_str()));
  EXPECT_EQ(TempDir::Read(target), "old");
}

TEST(ConfigXml, WhatTheXmlFormLoses) {
  ParamFile back;
  // Leading and trailing white space of a value is lost, a line break inside
  // it becomes one space; an element with nothing in it is an empty value,
  // one with only a base an empty class.
  std::string tree = LoadXml(back,
                             "<?xml version=\"1.0\"?>\r\n"
                             "<v>  two\r\nlines  </v>\r\n<nothing></nothing>\r\n<b base=\"\"></b>\r\n"
                             "<c base=\"b\"/>\r\n");
  EXPECT_EQ(tree, "/v = two lines\n/nothing = \nclass /b : \nclass /c : b\n");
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
      {"<a/>text", "/a = \n", "No entry started, text\n"},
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
