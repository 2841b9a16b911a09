/*
 * Runs narrow and wide text through one clipboard whose content lasts between calls, so each test
 * first copies its own starting text. The tests then bring about the awkward states: another
 * format held, a non-text item, a clipboard already open and a file path that cannot be written.
 */
#include "El/Common/clipboard.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Es/Platform/clipboard.hpp"
#include "tests/support/tempDir.hpp"

namespace {

std::string Paste() {
  RString text;
  PasteFromClipboard(text);
  return text.Data();
}

TEST(Clipboard, CopiesExactlyTheGivenLength) {
  const char text[] = "HelloWorld";
  EXPECT_TRUE(CopyToClipboard(text, 5));
  EXPECT_EQ(Paste(), "Hello");
  // Length 0 is a successful copy that replaces the earlier text with nothing.
  EXPECT_TRUE(CopyToClipboard(text, 0));
  EXPECT_EQ(Paste(), "");
}

TEST(Clipboard, WideTextRoundTripsAndFormatsDoNotMix) {
  const std::u16string wide = u"gr\u00fc\u00dfe \u4e16\u754c";
  EXPECT_TRUE(CopyToClipboardW(wide.c_str(), int(wide.size())));
  std::u16string back;
  PasteFromClipboardW(back);
  EXPECT_EQ(back, wide);
  EXPECT_EQ(Paste(), ""); // no narrow text held
  EXPECT_TRUE(CopyToClipboard("narrow", 6));
  PasteFromClipboardW(back);
  EXPECT_TRUE(back.empty());
}

TEST(Clipboard, NonTextItemPastesAsEmpty) {
  EXPECT_TRUE(CopyToClipboard("before", 6));
  Platform::PutNonTextOnClipboard();
  EXPECT_EQ(Paste(), "");
}

TEST(Clipboard, PasteWhileHeldElsewhereGivesEmptyAndCopyFails) {
  EXPECT_TRUE(CopyToClipboard("kept", 4));
  ASSERT_TRUE(Platform::OpenClipboard());
  EXPECT_FALSE(CopyToClipboard("other", 5));
  EXPECT_EQ(Paste(), "");
  ASSERT_TRUE(Platform::CloseClipboard());
  // The refused copy left the held text as it was.
  EXPECT_EQ(Paste(), "kept");
}

TEST(Clipboard, SaveTextAndCopyAppendsAndStillCopiesWithoutAFile) {
  testsupport::TempDir dir;
  std::string file = dir / "notes.txt";
  EXPECT_TRUE(SaveTextAndCopy("one|ignored", 3, file.c_str()));
  // The file grows with each call, while the clipboard holds only the latest text; length 3 cuts
  // the first one to "one".
  EXPECT_TRUE(SaveTextAndCopy("two", 3, file.c_str()));
  EXPECT_EQ(testsupport::TempDir::Read(file), "onetwo");
  EXPECT_EQ(Paste(), "two");
  // A folder where the file should be: nothing written, the copy is made.
  std::filesystem::create_directories(dir / "blocked");
  EXPECT_TRUE(SaveTextAndCopy("three", 5, (dir / "blocked").c_str()));
  EXPECT_EQ(Paste(), "three");
}

} // namespace
