// Text utilities, the picture gradient and the frame's whole-character cut.
#include <string>

#include <gtest/gtest.h>

#include "Setup/setupFrame.hpp"
#include "Setup/setupText.hpp"
#include "tests/support/debugCapture.hpp"

using namespace Setup;

// The results are all turned into strings so that one table can hold them. An inserted value is
// not searched again: "v%1" put in for "%1" keeps its own "%1". A start position of -1, or one at
// the end of the text, finds nothing.
TEST(SetupText, UtilitiesOnTheirExamples) {
  struct Row {
    std::string got, expected;
  } rows[] = {
      {FormatText1("%1 and %1", "v%1"), "v%1 and v%1"},
      {FormatText1("no value", "x"), "no value"},
      {FormatText2("50%2 %x %1", "A", "B"), "50B %x A"},
      {FormatText2("end %", "A", "B"), "end %"},
      {StripGzExtension("data\\a.tar.GZ"), "data\\a.tar"},
      {StripGzExtension("a.gz.txt"), "a.gz.txt"},
      {StripGzExtension("noextension"), "noextension"},
      {std::to_string(FindOneOfFrom("abc", "c", 3)), "-1"},
      {std::to_string(FindOneOfFrom("abc", "c", -1)), "-1"},
      {std::to_string(FindOneOfFrom("a:b;c", ";:", 2)), "3"},
      {std::to_string(GetBomLength("\xEF\xBB\xBFtext")), "3"},
      {std::to_string(GetBomLength("\xFF\xFE")), "0"}, // too short to hold one
      {std::to_string(GetBomLength("\xFE\xFFx")), "2"},
      {TextSkippingBom("\xEF\xBB\xBFtext"), "text"},
      {TextSkippingBom(nullptr), ""},
      {std::string(GetFileNamePart("C:file.txt")), "file.txt"},
      {std::string(GetFileNamePart("file.txt")), "file.txt"},
      {std::string(GetFileNamePart("a\\b/c.txt")), "c.txt"},
      {std::string(GetFileNamePart("")), ""},
      {AddTrailingBackslash("a/"), "a/"},
      {AddTrailingBackslash("a"), "a\\"},
      {RemoveTrailingBackslash("ab\\"), "ab\\"}, // shorter than 4 characters
      {RemoveTrailingBackslash("abcd\\"), "abcd"},
  };
  for (const Row &row : rows) EXPECT_EQ(row.got, row.expected);
}

TEST(SetupText, SplitAtColonNeedsAColon) {
  std::string head = "h", tail = "t";
  EXPECT_FALSE(SplitAtColon("none", head, tail));
  // Without a colon the outputs keep what the caller had in them.
  EXPECT_EQ(head, "h");
  // Only the first colon splits, so the head is empty and the later colon stays in the tail.
  ASSERT_TRUE(SplitAtColon(":x:", head, tail));
  EXPECT_EQ(head, "");
  EXPECT_EQ(tail, "x:");
}

TEST(SetupText, VerticalGradientBlendsTopToBottomInsideTheClip) {
  PixelPicture picture(8, 512);
  // The blend still runs over the full 512 rows, so row 499 comes close to the bottom colour
  // without reaching it.
  picture.clipBottom = 500; // the last rows are not visible
  FillVerticalGradient(picture, {0, 0, 4, 512});
  EXPECT_EQ(picture.At(0, 0), 0xFF0000u);  // the top colour
  EXPECT_EQ(picture.At(4, 0), 0xFF0000u);  // one pixel wider
  EXPECT_EQ(picture.At(5, 0), 0u);         // outside the rectangle
  EXPECT_EQ(picture.At(0, 499) & 0xFFFF, 0u);
  EXPECT_LT(picture.At(0, 499) >> 16, 0x30u); // near the bottom colour 0x24
  // Blue is the high byte of a pixel. Starting at its largest value lets row 0 pass, and equal
  // neighbours are allowed because the blend may move in bands.
  uint32_t previous = 0xFF;
  for (int y = 0; y < 500; y += 25) {
    uint32_t blue = picture.At(0, y) >> 16;
    EXPECT_LE(blue, previous) << y;
    previous = blue;
  }
}

TEST(SetupFrame, LongLinesAreCutAtAWholeCharacter) {
  testsupport::DebugCapture capture;
  SetupFrameFunctions frame;
  // The handler is global, so the old one is kept and put back before the local frame goes away.
  AppFrameFunctions *previous = GFrameFunctions;
  GFrameFunctions = &frame;
  std::string twoByte;
  // 300 characters of two bytes make 600 bytes, more than one log line holds.
  for (int i = 0; i < 300; ++i) twoByte += "\xC3\xA9";
  LogDebugLine("%s", twoByte.c_str());
  std::string longText = capture.Text();
  // Cleared so that the second text is seen by itself.
  capture.Clear();
  LogDebugLine("%s", twoByte.substr(0, 200).c_str());
  std::string shortText = capture.Text();
  // Put back before the checks, so a failure cannot leave the global pointing at this frame.
  GFrameFunctions = previous;
  // 510 is an even number of bytes, so no character is halved. A cut line loses its line end,
  // while the short one below keeps it.
  EXPECT_EQ(longText, twoByte.substr(0, 510)); // 255 characters, no line end
  EXPECT_EQ(shortText, twoByte.substr(0, 200) + "\n");
}
