// The custom file messages (226 to 229): their formats and round trips,
// and the CRC and size of a file as the file lists carry them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Common/crc32.hpp"
#include "lib/Network/customFiles.hpp"
#include "lib/Network/networkUtilities.hpp"
#include "tests/El/QStream/streamTestSupport.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace customfilestest {

using namespace transfertest;

// CRC-32/BZIP2 one bit at a time: polynomial 0x04C11DB7, most significant
// bit first, start 0xFFFFFFFF, the result inverted.
uint32_t BitwiseBzip2(const std::string &bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    // The register shifts left, so a byte enters at the top: the start value and '1' (0x31) give
    // 0xCEFFFFFF.
    crc ^= uint32_t(uint8_t(c)) << 24;
    // The top bit is tested before the shift drops it. From 0xCEFFFFFF it is set, so the first
    // step gives 0x9DFFFFFE ^ 0x04C11DB7 = 0x993EE249.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  // Empty input skips the loop and yields 0.
  return ~crc;
}

TEST(CustomFilesTest, FileCRCAndSize) {
  testsupport::TempDir dir;
  const std::string check = dir.Write("check.txt", "123456789");
  EXPECT_EQ(FileCRC(check.c_str()), 0xFC891918u);
  // The bitwise version is pinned to the same known value first, so it can serve as an independent
  // reference for the large file below.
  EXPECT_EQ(BitwiseBzip2("123456789"), 0xFC891918u);

  // 200 KB cross three block edges; the blocks must not show in the CRC.
  std::string big(200 * 1024, '\0');
  // The factor 131 alone would repeat every 256 bytes and make aligned blocks identical; the i /
  // 977 term shifts the pattern, so a skipped or doubled block alters the CRC.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char((i * 131 + i / 977) & 0xFF);
  const std::string bigFile = dir.Write("big.bin", big);
  CRCCalculator onePass;
  // Add returns the register before the final inversion, so the inversion is done here.
  const uint32_t expected = ~onePass.Add(big.data(), int32_t(big.size()));
  EXPECT_EQ(FileCRC(bigFile.c_str()), expected);
  EXPECT_EQ(BitwiseBzip2(big), expected);

  EXPECT_EQ(QueryFileSize(bigFile.c_str()), int32_t(big.size()));
  // A missing file reports the largest int32_t as its size, not zero or a negative number.
  EXPECT_EQ(QueryFileSize((dir / "missing.bin").c_str()), 2147483647);
}

TEST(CustomFilesTest, Formats) {
  ExpectCreateFormat(NMTCustomFile, {{"dst", NDTString, NCTNone, RString()},
                                     {"crc", NDTInteger, NCTNone, int32_t(0)},
                                     {"len", NDTInteger, NCTNone, int32_t(0)}});
  // The nested default value does not say which message the array holds, so the extra check
  // compares the nested type.
  ExpectCreateFormat(NMTCustomFileList,
                     {{"player", NDTInteger, NCTNone, int32_t(0)},
                      {"name", NDTString, NCTNone, RString()},
                      {"fileList", NDTObjectArray, NCTNone, NetworkNestedMessage{}}},
                     [](const NetworkFormatItem &item) { EXPECT_EQ(item.nestedType, NMTCustomFile); });
  ExpectCreateFormat(NMTCustomFilesWanted, {{"player", NDTInteger, NCTNone, int32_t(0)},
                                            {"filesWanted", NDTIntArray, NCTSmallUnsigned, AutoArray<int>()}});
  ExpectCreateFormat(NMTDeleteCustomFiles, {{"list", NDTStringArray, NCTNone, AutoArray<RString>()}});
}

TEST(CustomFilesTest, FileListRoundTripLeavesSourcesEmpty) {
  TransferEndpoint endpoint;
  CustomFileListMessage sent;
  sent.player = 7;
  sent.name = "Bob";
  // The values sit at the edges: CRCs with the top bit set must survive a field declared as a
  // signed integer, and the lengths run from 0 to the int32_t maximum.
  const struct {
    const char *dst;
    uint32_t crc;
    int32_t len;
  } files[] = {{"$\\players\\Bob\\face.paa", 0xFC891918u, 463},
               {"$\\players\\Bob\\sound\\a.wss", 1, 0},
               {"$\\squads\\TAG\\logo.paa", 0x80000000u, 2147483647}};
  for (const auto &file : files) {
    CustomFileInfo info;
    // The source path is filled in so that its empty value after the round trip shows that it is
    // not sent.
    info.src = "server\\source";
    info.dst = file.dst;
    info.crc = file.crc;
    info.len = file.len;
    sent.files.Add(info);
  }
  CustomFileListMessage received;
  // Five old entries must shrink to the three received; leftovers would show in the size.
  received.files.Resize(5);
  TransferRoundTrip(endpoint, sent, received);
  EXPECT_EQ(received.player, 7);
  EXPECT_STREQ(received.name.Data(), "Bob");
  // ASSERT, because the loop below indexes three entries.
  ASSERT_EQ(received.files.Size(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(received.files[i].dst.Data(), files[i].dst);
    EXPECT_EQ(received.files[i].crc, files[i].crc);
    EXPECT_EQ(received.files[i].len, files[i].len);
    EXPECT_EQ(received.files[i].src.GetLength(), 0);
  }

  // An empty list comes back empty.
  CustomFileListMessage none, emptied;
  emptied.files.Resize(2);
  TransferRoundTrip(endpoint, none, emptied);
  EXPECT_EQ(emptied.files.Size(), 0);
}

TEST(CustomFilesTest, WantedAndDeleteRoundTrip) {
  TransferEndpoint endpoint;
  CustomFilesWantedMessage wanted, wantedBack;
  wanted.player = 300;
  // The indices are unsorted and include 0 and 129, so the check covers order as well as values
  // too large for seven bits.
  for (const int index : {2, 0, 129}) wanted.filesWanted.Add(index);
  TransferRoundTrip(endpoint, wanted, wantedBack);
  EXPECT_EQ(wantedBack.player, 300);
  ASSERT_EQ(wantedBack.filesWanted.Size(), 3);
  EXPECT_EQ(wantedBack.filesWanted[0], 2);
  EXPECT_EQ(wantedBack.filesWanted[2], 129);

  DeleteCustomFilesMessage names, namesBack;
  names.list.Add("Ann");
  // The name comes back character for character, dots and backslash included; the transfer does
  // not rewrite it.
  names.list.Add("..\\x");
  TransferRoundTrip(endpoint, names, namesBack);
  ASSERT_EQ(namesBack.list.Size(), 2);
  EXPECT_STREQ(namesBack.list[1].Data(), "..\\x");
}

// A transfer into a data object of another class writes the check line and
// moves nothing.
TEST(CustomFilesTest, TransferChecksTheDataClass) {
  TransferEndpoint endpoint;
  CustomFileListMessage list;
  list.player = 4;
  // This class has a player field too, so the mismatch must be caught by the class itself, not by
  // a missing field.
  NetworkMessageCustomFilesWanted other;
  other.player = 9;
  // The capture must exist before the transfer, or the line would be missed.
  streamtest::LineCapture lines;
  EXPECT_EQ(TransferReceive(endpoint, list, other), TMBadMessage);
  // The receiving message keeps its 4; a 9 here would mean that fields were copied before the
  // class check.
  EXPECT_EQ(list.player, 4);
  // The whole line is compared, including the position and the text of the condition, so rewording
  // the condition in the check changes the expected string.
  EXPECT_EQ(lines.lines, std::vector<std::string>{"error: lib/network/network(1683) : Assertion failed "
                                                  "'dynamic_cast<NetworkMessageCustomFileList *>(ctx.GetNetworkMessage())'"});
}

} // namespace customfilestest
