// The preload list "preload.ini" and the parsing of its lines.

#include <gtest/gtest.h>

#include <string>

#include "El/FileServer/preloadList.hpp"
#include "El/QStream/qbankList.hpp"
#include "fileServerTestSupport.hpp"
#include "tests/El/QStream/bankTestSupport.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"

using fstest::TestServer;
using testsupport::DebugCapture;

namespace {

// Checks the path from a line of text to a preload request: first the parser and the name check
// alone, then whole lists read by a server. A line has the form name:start:size. The list tests
// write their files first, because a server reads its list once, at Start or at the first open.
// TestServer records each PreloadFile call in preloaded, and that record shows which lines were
// accepted, in what order and with what limits. The list's name is relative, so those tests run
// inside a temporary working folder.
TEST(PreloadLineTest, FieldsOfALine) {
  struct Case {
    const char *line;
    bool ok;
    const char *name;
    uint32_t start, size;
  };
  // Numbers are hexadecimal, with or without 0x: 1A gives 26 and 4000 gives 16384. A start too
  // large for 32 bits is held at 0xFFFFFFFF, and a size of -1 gives that same value. Text after a
  // third colon is ignored, while an empty name, a missing field or a start that is no number
  // fails the line.
  const Case cases[] = {
      {"f.bin:0:4000", true, "f.bin", 0, 0x4000},
      {"data\\Sub Dir\\x.p3d:1A:ff", true, "data\\Sub Dir\\x.p3d", 0x1A, 0xFF},
      {"f.bin: 0x10 :  -1", false, "", 0, 0}, // the literal ':' must follow the number
      {"f.bin: 0x10: -1", true, "f.bin", 0x10, 0xFFFFFFFF},
      {"f.bin:123456789ab:1", true, "f.bin", 0xFFFFFFFF, 1},
      {"f.bin:0:4000:extra", true, "f.bin", 0, 0x4000},
      {"no colons at all", false, "", 0, 0},
      {"f.bin:10", false, "", 0, 0},
      {"f.bin:zz:10", false, "", 0, 0},
      {":0:10", false, "", 0, 0},
      {"f.bin:0:", false, "", 0, 0},
  };
  for (const Case &c : cases) {
    RString name;
    // No case expects 7, so a parser that reports success without setting both numbers is noticed.
    uint32_t start = 7, size = 7;
    bool ok = ParsePreloadLine(c.line, name, start, size);
    EXPECT_EQ(ok, c.ok) << c.line;
    // The outputs are compared only for accepted lines; what a refused line leaves in them is not
    // checked.
    if (ok && c.ok) {
      EXPECT_STREQ(name.Data(), c.name) << c.line;
      EXPECT_EQ(start, c.start) << c.line;
      EXPECT_EQ(size, c.size) << c.line;
    }
  }
}

TEST(PreloadLineTest, NamesStayInsideTheWorkingFolder) {
  EXPECT_TRUE(IsPreloadNameInside("f.bin"));
  EXPECT_TRUE(IsPreloadNameInside("\\data\\f.bin"));
  // Two dots count only as a whole path part; within a longer name they are ordinary characters.
  EXPECT_TRUE(IsPreloadNameInside("a..b\\..c"));
  // A leading slash is refused, whereas the leading backslash above is accepted.
  EXPECT_FALSE(IsPreloadNameInside("/etc/passwd"));
  EXPECT_FALSE(IsPreloadNameInside("..\\f.bin"));
  EXPECT_FALSE(IsPreloadNameInside("data/../../f.bin"));
}

// Runs the test body in a temporary working folder.
class PreloadListTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Saved before the change, because TearDown runs even when the assertion below fails and needs
    // a folder to return to.
    _previous = Platform::CurrentFolder();
    ASSERT_TRUE(Platform::SetCurrentFolder(dir.Path().string()));
  }
  // The working folder belongs to the whole process. It is put back here, before the fixture's
  // members, the temporary folder among them, are destroyed.
  void TearDown() override { Platform::SetCurrentFolder(_previous); }

  testsupport::TempDir dir;

private:
  std::string _previous;
};

TEST_F(PreloadListTest, OneValidEntryAmongSkippedLinesGetsPriority100) {
  dir.Write("f.bin", std::string(0x5000, 'f'));
  // The comment, the empty line and the line without colons are passed over; only the last line
  // makes a request.
  dir.Write("preload.ini", "# files opened at start\r\n\r\nno colons here\r\nf.bin:0:4000\r\n");
  TestServer server(true);
  server.Start();
  ASSERT_EQ(server.preloaded.size(), 1u);
  EXPECT_EQ(server.preloaded[0].name, "f.bin");
  EXPECT_EQ(server.preloaded[0].priority, 100);
  EXPECT_EQ(server.preloaded[0].start, 0u);
  // The file has 0x5000 bytes, so the listed 0x4000 fits and is not cut.
  EXPECT_EQ(server.preloaded[0].size, 0x4000u);
  // The listed file is open, unused, in the handle cache.
  ReadHandleInfo *handle = server.GetHandleCache().OpenOrFind(server, RString("F.BIN"), true);
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(handle->IsValid());
  server.GetHandleCache().CloseByName(handle);

  // The list is read once per server.
  server.Start();
  server.LoadPreloadList();
  EXPECT_EQ(server.preloaded.size(), 1u);
}

TEST_F(PreloadListTest, SizesAreLimitedAndMissingOrEscapingEntriesSkipped) {
  dir.Write("small.bin", std::string(100, 's'));
  dir.Write("data/Second File.bin", std::string(10, 'x'));
  // The last line has no line end and must still be read.
  dir.Write("preload.ini",
            "missing.bin:0:10\n"
            "../outside.bin:0:10\n"
            "small.bin:0:4000\n"
            "data\\second file.bin:2:3");
  TestServer server(true);
  server.Start();
  ASSERT_EQ(server.preloaded.size(), 2u);
  EXPECT_EQ(server.preloaded[0].name, "small.bin");
  EXPECT_EQ(server.preloaded[0].priority, 100);
  // The listed 0x4000 is cut to the 100 bytes the file has.
  EXPECT_EQ(server.preloaded[0].size, 100u);
  // The name is passed on as listed, though the file on disk is spelled with capitals.
  EXPECT_EQ(server.preloaded[1].name, "data\\second file.bin");
  // Skipped lines use up no priority: this is the fourth line but the second request, so it gets
  // 101.
  EXPECT_EQ(server.preloaded[1].priority, 101);
  EXPECT_EQ(server.preloaded[1].start, 2u);
  EXPECT_EQ(server.preloaded[1].size, 3u);
}

TEST_F(PreloadListTest, EntryLargerThanTheCacheLimitEndsTheList) {
  dir.Write("a.bin", std::string(10, 'a'));
  dir.Write("big.bin", std::string(8192, 'b'));
  dir.Write("c.bin", std::string(10, 'c'));
  dir.Write("preload.ini", "a.bin:0:10\nbig.bin:0:2000\nc.bin:0:10\n");
  TestServer server(true);
  // Set before Start, which reads the list. The second entry's 0x2000, or 8192 bytes, exceeds this
  // limit and ends the list, so c.bin is not requested although its 10 bytes would fit.
  server.SetCacheLimit(4096);
  DebugCapture output;
  server.Start();
  ASSERT_EQ(server.preloaded.size(), 1u);
  EXPECT_EQ(server.preloaded[0].name, "a.bin");
  EXPECT_NE(output.Text().find("Max. preload capacity reached"), std::string::npos);
}

TEST_F(PreloadListTest, MissingListIsNoErrorAndTheFirstReadTriggersIt) {
  std::string path = dir.Write("g.bin", "g");
  TestServer server(true);
  DebugCapture output;
  // Start is not called; this open makes the server look for its list.
  FileServerHandle handle = server.OpenReadHandle(path.c_str());
  EXPECT_TRUE(server.CheckReadHandle(handle));
  EXPECT_TRUE(server.preloaded.empty());
  // The list's own name is cached as an invalid handle.
  ReadHandleInfo *list = server.GetHandleCache().OpenOrFind(server, RString("preload.ini"), true);
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(list->IsValid());
  EXPECT_EQ(output.Text().find("Error"), std::string::npos) << output.Text();
  server.CloseReadHandle(path.c_str(), handle);
}

TEST_F(PreloadListTest, ListAndSizesComeFromALoadedBank) {
  // The bank's prefix makes its entries reachable as lists\preload.ini and lists\p.bin, while
  // plain.bin lies in the folder outside the bank.
  dir.Write("lists.pbo",
            banktest::BuildBank({{"prefix", "lists"}},
                                {banktest::Stored("preload.ini", "lists\\p.bin:0:4000\r\nplain.bin:0:4\r\n"),
                                 banktest::Stored("p.bin", std::string(10, 'p'))}));
  dir.Write("plain.bin", std::string(100, 'q'));
  bool useBanks = GUseFileBanks;
  GUseFileBanks = true;
  std::string folder = dir.Path().string() + "/";
  EXPECT_FALSE(GFileBanks.Load(folder.c_str(), "", "lists", false).IsEmpty());
  {
    // The list is processed by a direct call, so this server needs no list of its own. The inner
    // block destroys it before the banks are cleared.
    TestServer server;
    server.ProcessPreloadList("lists\\preload.ini");
    ASSERT_EQ(server.preloaded.size(), 2u);
    // The bank entry's size limits the listed one.
    EXPECT_EQ(server.preloaded[0].name, "lists\\p.bin");
    EXPECT_EQ(server.preloaded[0].size, 10u);
    EXPECT_EQ(server.preloaded[1].name, "plain.bin");
    // The file has 100 bytes, so the listed 4 stand.
    EXPECT_EQ(server.preloaded[1].size, 4u);
  }
  // The banks and the switch are global, so both are reset for the tests that follow.
  GFileBanks.ClearBanks();
  GUseFileBanks = useBanks;
}

} // namespace
