// The file transfer and mission header messages (16, 20 to 23, 178): the
// formats, round trips through transfer, encoding, decoding and the
// transfer back, the cutting of a file into segments, and the assembly of
// received segments in a temporary folder made the working folder: order,
// repeats, letter case, the memory buffer, a failed write, the refusal of
// segments whose path or numbers a sender does not make, and the bound of
// the bytes incomplete files hold.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Es/Platform/files.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "tests/El/QStream/streamTestSupport.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace filetransfertest {

using transfertest::TransferFormatRow;

// Bytes of a file that differ at every position that matters: i * 7 + 1.
std::string FileTransferBytes(size_t size) {
  // The bytes run 1, 8, 15 and so on modulo 256, and since 7 is odd the run repeats only after 256
  // bytes. The segment length of 462 is no multiple of 256, so segments put in the wrong place
  // show up: byte 0 is 1, byte 462 is 163 and byte 924 is 69.
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = char(uint8_t(i * 7 + 1));
  return bytes;
}

// A segment as a sender makes it, with the data of the whole file given.
struct SegmentPlan {
  // The path is held as a std::string copy, so a plan stays readable after the callback that was
  // handed the segment has returned.
  std::string path;
  int32_t totSize, offset, totSegments, curSegment, length;
};

// Counts the opens for writing of the platform's file layer while it lives.
class CountFileWrites {
public:
  // Counting() takes the operations in force and wraps them before SetFileOperations installs the
  // result and hands back the previous set for the destructor. Only one counter may live at a
  // time: a second would take the first one's wrapper as its host, and the wrapper would then call
  // itself.
  CountFileWrites() : _previous(Platform::SetFileOperations(Counting())) {}
  ~CountFileWrites() { Platform::SetFileOperations(_previous); }
  // The count is static and outlives the object; the constructor does not reset it, so a test sets
  // it to zero itself before it counts.
  static int &Opens() {
    static int opens = 0;
    return opens;
  }

private:
  static Platform::FileOperations Counting() {
    Platform::FileOperations ops = Platform::CurrentFileOperations();
    // The lambda below captures nothing and reaches the wrapped function through this static. Its
    // initializer runs on the first call only, so the assignment that follows refreshes it for
    // each later counter.
    static auto host = ops.openWrite;
    host = ops.openWrite;
    ops.openWrite = [](const char *path, int flags, unsigned mode) {
      ++Opens();
      return host(path, flags, mode);
    };
    return ops;
  }
  Platform::FileOperations _previous;
};

// The temporary folder is the working folder while a test runs, so the relative paths in the
// segments land inside it. Each test gets its own fixture object, and with it an empty folder and
// an endpoint without incoming files.
class FileTransferTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The old folder is read before the change, because TearDown goes back to it. TearDown runs
    // before the members are destroyed, so the process has left the temporary folder by the time
    // its TempDir object ends.
    _previousFolder = Platform::CurrentFolder();
    ASSERT_TRUE(Platform::SetCurrentFolder(folder.Path().string()));
  }
  void TearDown() override { ASSERT_TRUE(Platform::SetCurrentFolder(_previousFolder)); }

  // The segment of a file of the bytes at the index, as the sender cuts it.
  void Fill(TransferFileMessage &segment, const std::string &path, const std::string &bytes, int32_t index) {
    // The division rounds up: 925 bytes give (925 + 461) / 462 = 3 segments. Index 2 then starts
    // at offset 924 and has min(462, 1) = 1 byte. The index must be below the segment count, or
    // the length could come out negative.
    const auto size = int32_t(bytes.size());
    segment.path = path.c_str();
    segment.totSize = size;
    segment.totSegments = (size + FileSegmentSize - 1) / FileSegmentSize;
    segment.curSegment = index;
    segment.offset = index * FileSegmentSize;
    const int32_t length = std::min(FileSegmentSize, size - segment.offset);
    // The array gets its length first, as memcpy writes straight into its storage.
    segment.data.Resize(length);
    std::memcpy(segment.data.Data(), bytes.data() + segment.offset, size_t(length));
  }
  // The tests read the result as 1 when this segment completed the file, -1 when the complete file
  // could not be written, and 0 otherwise. A 0 stands both for a segment that was taken and for
  // one that was dropped, so tests that care also look at the list of incoming files or at the
  // lines written.
  int Receive(const std::string &path, const std::string &bytes, int32_t index) {
    TransferFileMessage segment;
    Fill(segment, path, bytes, index);
    return endpoint.ReceiveFileSegment(segment);
  }
  // Every segment of the file handed over in order.
  std::vector<int> ReceiveWhole(const std::string &path, const std::string &bytes) {
    // One result is kept for each segment, and a failure does not stop the loop. Empty bytes make
    // a count of 0 and so an empty list.
    std::vector<int> results;
    const int32_t count = (int32_t(bytes.size()) + FileSegmentSize - 1) / FileSegmentSize;
    for (int32_t i = 0; i < count; ++i) results.push_back(Receive(path, bytes, i));
    return results;
  }
  // Whether a file of the data name exists, and its bytes.
  std::string Read(const std::string &hostName) { return testsupport::TempDir::Read(folder / hostName); }
  // Host names are written with forward slashes, while the segment paths use backslashes: what
  // arrives as out\f.bin is looked up as out/f.bin.
  bool Exists(const std::string &hostName) { return Platform::FileExists(folder / hostName); }

  testsupport::TempDir folder;
  transfertest::TransferEndpoint endpoint;

private:
  std::string _previousFolder;
};

// ---- formats ----

TEST_F(FileTransferTest, SegmentFormatsAreOneFormatUnderThreeCodes) {
  const NetworkValue empty = RString();
  const std::vector<TransferFormatRow> segment = {
      {"path", NDTString, NCTNone, empty},
      {"data", NDTRawData, NCTNone, AutoArray<uint8_t>()},
      {"totSize", NDTInteger, NCTSmallUnsigned, int32_t(0)},
      {"offset", NDTInteger, NCTSmallUnsigned, int32_t(0)},
      {"totSegments", NDTInteger, NCTSmallUnsigned, int32_t(1)},
      {"curSegment", NDTInteger, NCTSmallUnsigned, int32_t(0)},
  };
  // The three codes share one list of items, so only the type code tells their messages apart. The
  // default of totSegments is 1, unlike the other integers, which start at 0.
  for (const int32_t code : {20, 22, 23}) {
    transfertest::ExpectCreateFormat(code, segment);
    EXPECT_FALSE(CreateNetworkMessage(code)->CanBeSaved());
  }
  EXPECT_EQ(TransferFileMessage().GetNMType(NMCCreate), 20);
  EXPECT_EQ(TransferMissionFileMessage().GetNMType(NMCCreate), 22);
  EXPECT_EQ(TransferFileToServerMessage().GetNMType(NMCCreate), 23);
  transfertest::ExpectCreateFormat(21, {{"valid", NDTBool, NCTNone, false}});
  const AutoArray<NetworkRecord16> records;
  transfertest::ExpectCreateFormat(178, {{"board", NDTInteger, NCTDefault, int32_t(0)},
                                         {"stats", NDTRecord16Array, NCTNone, records},
                                         {"boardTotal", NDTInteger, NCTDefault, int32_t(0)},
                                         {"statsTotal", NDTRecord16Array, NCTNone, records}});
}

TEST_F(FileTransferTest, MissionHeaderFormatHoldsItsFiftyOneItemsInOrder) {
  const NetworkValue text = RString(), none = LocalizedString(RString(), 0), no = false;
  std::vector<TransferFormatRow> rows = {
      {"gameType", NDTString, NCTNone, text},
      {"island", NDTString, NCTNone, text},
      {"name", NDTLocalizedString, NCTNone, none},
      {"description", NDTLocalizedString, NCTNone, none},
      {"fileName", NDTString, NCTNone, text},
      {"fileDir", NDTString, NCTNone, text},
      {"fileSizeL", NDTInteger, NCTNone, int32_t(0)},
      {"fileSizeH", NDTInteger, NCTNone, int32_t(0)},
      {"fileCRC", NDTInteger, NCTNone, int32_t(0)},
      {"respawn", NDTInteger, NCTSmallUnsigned, int32_t(1)},
      {"respawnDelay", NDTFloat, NCTNone, 0.0f},
      {"respawnVehicleDelay", NDTFloat, NCTNone, -1.0f},
      {"teamSwitchEnabled", NDTBool, NCTNone, no},
      {"diffName", NDTString, NCTNone, text},
      {"disabledAI", NDTBool, NCTNone, no},
      {"enableAIDisable", NDTBool, NCTNone, true},
      {"aiKills", NDTBool, NCTNone, no},
      {"updateOnly", NDTBool, NCTNone, no},
      {"hasMissionParams", NDTBool, NCTNone, no},
      {"noCopy", NDTBool, NCTNone, no},
  };
  // The difficulty flags differ in nothing but their names, so their rows are made in a loop.
  // Their order still counts, as the rows are compared with the format in sequence.
  for (const char *flag :
       {"diffArmor", "diffFriendlyTag", "diffEnemyTag", "diffHUD", "diffHUDPerm", "diffHUDWp", "diffHUDWpPerm",
        "diffHUDGroupInfo", "diffAutoSpot", "diffMap", "diffWeaponCursor", "diffAutoGuideAT", "diffClockIndicator",
        "diff3rdPersonView", "diffTracers", "diffUltraAI", "diffAutoAim", "diffUnlimitedSaves", "diffDeathMessages",
        "diffNetStats", "diffVonID"})
    rows.push_back({flag, NDTBool, NCTNone, no});
  const std::vector<TransferFormatRow> tail = {
      {"addOns", NDTStringArray, NCTNone, AutoArray<RString>()},
      {"estimatedEndTime", NDTTime, NCTNone, Time(-2147483647)},
      {"titleParam1", NDTLocalizedString, NCTNone, none},
      {"valuesParam1", NDTFloatArray, NCTNone, AutoArray<float>()},
      {"textsParam1", NDTLocalizedStringArray, NCTNone, AutoArray<LocalizedString>()},
      {"defValueParam1", NDTFloat, NCTNone, 0.0f},
      {"titleParam2", NDTLocalizedString, NCTNone, none},
      {"valuesParam2", NDTFloatArray, NCTNone, AutoArray<float>()},
      {"textsParam2", NDTLocalizedStringArray, NCTNone, AutoArray<LocalizedString>()},
      {"defValueParam2", NDTFloat, NCTNone, 0.0f},
  };
  rows.insert(rows.end(), tail.begin(), tail.end());
  // This checks the table of the test itself before the format is compared with it: 20 rows at the
  // start, 21 flags and 10 in the tail make 51.
  ASSERT_EQ(rows.size(), 51u);
  transfertest::ExpectCreateFormat(16, rows);
}

TEST_F(FileTransferTest, MissionHeaderWithoutItemsReadsAsTheDefaults) {
  // A header whose items the sender's format does not have: the data
  // object keeps the defaults, which the header object takes.
  const std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTMissionHeader);
  // Both the format and the raw message are empty, so decoding finds no item to read and still has
  // to succeed.
  NetworkMessageFormat noItems;
  NetworkMessageRaw raw;
  ASSERT_TRUE(endpoint.DecodeMessage(*message, raw, noItems, NMTMissionHeader));
  // The header is given values that differ from the defaults first. If the transfer skipped the
  // absent items, the 7, the false and the old name would remain and the checks below would fail.
  MissionHeader header;
  header.respawn = 7;
  header.enableAIDisable = false;
  header.name = LocalizedString("old", 1);
  ASSERT_EQ(transfertest::TransferReceive(endpoint, header, *message), TMOK);
  EXPECT_EQ(header.respawn, 1);
  EXPECT_EQ(header.respawnVehicleDelay, -1.0f);
  EXPECT_TRUE(header.enableAIDisable);
  EXPECT_EQ(header.estimatedEndTime.Ms(), -2147483647);
  EXPECT_EQ(header.respawnDelay, 0.0f);
  EXPECT_FALSE(header.diffVonID);
  EXPECT_FALSE(header.noCopy);
  // Data() may be null for an empty string, and EXPECT_STREQ treats null and "" as different, so
  // null is mapped to "" before the comparison.
  EXPECT_STREQ(header.name.text.Data() ? header.name.text.Data() : "", "");
  EXPECT_EQ(header.name.kind, 0);
  EXPECT_EQ(header.description.kind, 0);
  EXPECT_EQ(header.addOns.Size(), 0);
  EXPECT_EQ(header.textsParam2.Size(), 0);
}

// ---- round trips ----

TEST_F(FileTransferTest, MissionHeaderRoundTripsEveryMember) {
  // The values set here differ from the defaults of the format, so a member that is not carried
  // shows up as its default on the other side.
  MissionHeaderMessage sent;
  sent.gameType = "CTF";
  sent.island = "Plains";
  sent.name = LocalizedString("STR_HILL", 1);
  sent.description = LocalizedString("Take the hill", 0);
  sent.fileName = "hill";
  sent.fileDir = "mp";
  sent.fileSizeL = 123456;
  sent.fileSizeH = 2;
  // The top bit is set, which makes the value negative as an int32_t. It shows that all 32 bits
  // get through, not just the range of a small unsigned number.
  sent.fileCRC = int32_t(0xDEADBEEF);
  sent.respawn = 3;
  sent.respawnDelay = 12.5f;
  sent.respawnVehicleDelay = 30;
  sent.teamSwitchEnabled = true;
  sent.diffName = "veteran";
  sent.disabledAI = true;
  sent.enableAIDisable = false;
  sent.aiKills = true;
  sent.updateOnly = true;
  sent.hasMissionParams = true;
  sent.noCopy = true;
  // Only three of the difficulty flags are set. The others must arrive false, so a flag read from
  // its neighbour's place is noticed: diffNetStats, checked below, stands directly before
  // diffVonID.
  sent.diffHUD = true;
  sent.diffTracers = true;
  sent.diffVonID = true;
  sent.addOns.Add("base");
  sent.addOns.Add("extra");
  sent.estimatedEndTime = Time(3600000);
  sent.titleParam1 = LocalizedString("Time", 0);
  sent.titleParam2 = LocalizedString("STR_WEATHER", 1);
  // Every element depends on its index and its list: index 2 gives 20 and "2" for the first
  // parameter, 1.5 and "STR_W2" for the second. The text kinds differ as well, 0 against 1, so
  // mixed lists or a wrong order would be seen.
  for (int i = 0; i < 3; ++i) {
    sent.valuesParam1.Add(float(i * 10));
    sent.textsParam1.Add(LocalizedString(RString(std::to_string(i).c_str()), 0));
    sent.valuesParam2.Add(float(i) - 0.5f);
    sent.textsParam2.Add(LocalizedString(RString(("STR_W" + std::to_string(i)).c_str()), 1));
  }
  sent.defValueParam1 = 10;
  sent.defValueParam2 = 0.5f;
  MissionHeader got;
  transfertest::TransferRoundTrip(endpoint, sent, got);
  EXPECT_STREQ(got.gameType.Data(), "CTF");
  EXPECT_STREQ(got.island.Data(), "Plains");
  EXPECT_STREQ(got.name.text.Data(), "STR_HILL");
  EXPECT_EQ(got.name.kind, 1);
  EXPECT_STREQ(got.description.text.Data(), "Take the hill");
  EXPECT_STREQ(got.fileName.Data(), "hill");
  EXPECT_STREQ(got.fileDir.Data(), "mp");
  EXPECT_EQ(got.fileSizeL, 123456);
  EXPECT_EQ(got.fileSizeH, 2);
  EXPECT_EQ(got.fileCRC, int32_t(0xDEADBEEF));
  EXPECT_EQ(got.respawn, 3);
  EXPECT_EQ(got.respawnDelay, 12.5f);
  EXPECT_EQ(got.respawnVehicleDelay, 30.0f);
  EXPECT_TRUE(got.teamSwitchEnabled && got.disabledAI && got.aiKills && got.updateOnly && got.hasMissionParams &&
              got.noCopy);
  EXPECT_FALSE(got.enableAIDisable);
  EXPECT_STREQ(got.diffName.Data(), "veteran");
  EXPECT_TRUE(got.diffHUD && got.diffTracers && got.diffVonID);
  EXPECT_FALSE(got.diffArmor || got.diffMap || got.diffNetStats);
  ASSERT_EQ(got.addOns.Size(), 2);
  EXPECT_STREQ(got.addOns[1].Data(), "extra");
  EXPECT_EQ(got.estimatedEndTime.Ms(), 3600000);
  EXPECT_STREQ(got.titleParam1.text.Data(), "Time");
  EXPECT_EQ(got.titleParam2.kind, 1);
  ASSERT_EQ(got.valuesParam1.Size(), 3);
  ASSERT_EQ(got.textsParam2.Size(), 3);
  EXPECT_EQ(got.valuesParam1[2], 20.0f);
  EXPECT_EQ(got.valuesParam2[0], -0.5f);
  EXPECT_STREQ(got.textsParam1[1].text.Data(), "1");
  EXPECT_STREQ(got.textsParam2[2].text.Data(), "STR_W2");
  EXPECT_EQ(got.textsParam2[2].kind, 1);
  EXPECT_EQ(got.defValueParam1, 10.0f);
  EXPECT_EQ(got.defValueParam2, 0.5f);
  // The header object sends as the message it derives from.
  EXPECT_EQ(got.GetNMType(NMCCreate), NMTMissionHeader);
  // The second trip goes the other way, from the header object into a plain message, so sending
  // from the derived class is covered too.
  MissionHeaderMessage back;
  transfertest::TransferRoundTrip(endpoint, got, back);
  EXPECT_STREQ(back.island.Data(), "Plains");
  EXPECT_EQ(back.textsParam1.Size(), 3);
}

TEST_F(FileTransferTest, SegmentsAndTheMissionFileAnswerRoundTrip) {
  TransferMissionFileMessage sent;
  // Index 2 of a 925 byte file is the short last segment, a single byte at offset 924. Its value
  // is 924 * 7 + 1 = 6469, which is 69 as a byte.
  Fill(sent, "mpmissions\\m.pbo", FileTransferBytes(925), 2);
  TransferMissionFileMessage got;
  transfertest::TransferRoundTrip(endpoint, sent, got);
  EXPECT_STREQ(got.path.Data(), "mpmissions\\m.pbo");
  EXPECT_EQ(got.totSize, 925);
  EXPECT_EQ(got.offset, 924);
  EXPECT_EQ(got.totSegments, 3);
  EXPECT_EQ(got.curSegment, 2);
  ASSERT_EQ(got.data.Size(), 1);
  EXPECT_EQ(got.data[0], uint8_t(924 * 7 + 1));

  // The default is false, as the last check confirms, so a true on the receiving side must have
  // come through the transfer.
  AskMissionFileMessage ask;
  ask.valid = true;
  AskMissionFileMessage answer;
  transfertest::TransferRoundTrip(endpoint, ask, answer);
  EXPECT_TRUE(answer.valid);
  EXPECT_FALSE(AskMissionFileMessage().valid);
}

TEST_F(FileTransferTest, StatsWriteRoundTripsTwoRecordsInEachArray) {
  // This test fills the data object directly and passes it through TransferWire, so it covers
  // encoding and decoding without a message object on either side.
  const std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(NMTAskForStatsWrite);
  auto &stats = dynamic_cast<NetworkMessageAskForStatsWrite &>(*message);
  stats.board = -3;
  stats.boardTotal = 70000;
  for (int r = 0; r < 2; ++r) {
    NetworkRecord16 record, total;
    // The records hold 0 to 15 and 16 to 31, the totals 255 down to 240 and 239 down to 224. No
    // two records share a byte, so a swap of records or of the two arrays would fail the
    // comparison.
    for (int b = 0; b < 16; ++b) {
      record.bytes[b] = uint8_t(r * 16 + b);
      total.bytes[b] = uint8_t(255 - r * 16 - b);
    }
    stats.stats.Add(record);
    stats.statsTotal.Add(total);
  }
  const std::unique_ptr<NetworkMessage> received = transfertest::TransferWire(endpoint, stats, NMTAskForStatsWrite);
  ASSERT_NE(received, nullptr);
  const auto &got = dynamic_cast<const NetworkMessageAskForStatsWrite &>(*received);
  EXPECT_EQ(got.board, -3);
  EXPECT_EQ(got.boardTotal, 70000);
  ASSERT_EQ(got.stats.Size(), 2);
  ASSERT_EQ(got.statsTotal.Size(), 2);
  EXPECT_EQ(std::memcmp(got.stats[1].bytes, stats.stats[1].bytes, 16), 0);
  EXPECT_EQ(std::memcmp(got.statsTotal[0].bytes, stats.statsTotal[0].bytes, 16), 0);
}

TEST_F(FileTransferTest, TransferIntoAnotherDataClassWritesTheCheckAndMovesNothing) {
  // The capture has to exist before the transfer that writes the check line. The 5 in totSize is a
  // marker: it must still be there after the refusal.
  streamtest::LineCapture lines;
  const std::unique_ptr<NetworkMessage> ask = CreateNetworkMessage(NMTAskMissionFile);
  TransferFileMessage segment;
  segment.totSize = 5;
  NetworkMessageContext context = transfertest::TransferContext(endpoint, ask.get(), NMTAskMissionFile, false);
  EXPECT_EQ(segment.TransferMsg(context), TMBadMessage);
  EXPECT_EQ(segment.totSize, 5);
  ASSERT_FALSE(lines.lines.empty());
  EXPECT_NE(lines.lines.back().find("dynamic_cast<NetworkMessageTransferFile *>(ctx.GetNetworkMessage())"),
            std::string::npos);
  // The segment object takes the data class of 23 as its own.
  const std::unique_ptr<NetworkMessage> toServer = CreateNetworkMessage(NMTTransferFileToServer);
  // The cast to a reference throws if the data class of 23 is not also a
  // NetworkMessageTransferFile, so this line tests that relation before the transfer relies on it.
  dynamic_cast<NetworkMessageTransferFile &>(*toServer).totSize = 9;
  EXPECT_EQ(transfertest::TransferReceive(endpoint, segment, *toServer), TMOK);
  EXPECT_EQ(segment.totSize, 9);
}

// ---- cutting ----

TEST_F(FileTransferTest, CuttingGivesSegmentsOfAtMost462Bytes) {
  // The sizes lie at the edges of the rounding: 924 is exactly two full segments, 925 adds a third
  // of one byte, 1 is a lone short segment, and 0 makes no segment at all.
  const struct {
    size_t size;
    std::vector<std::pair<int32_t, int32_t>> segments; // offset, length
  } cases[] = {
      {924, {{0, 462}, {462, 462}}},
      {925, {{0, 462}, {462, 462}, {924, 1}}},
      {1, {{0, 1}}},
      {0, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.size);
    const std::string bytes = FileTransferBytes(c.size);
    folder.Write("source.bin", bytes);
    std::vector<SegmentPlan> got;
    std::string joined;
    // The callback copies what it needs from the segment. Joining the data in the order of the
    // calls also proves that the segments come in file order and together give the source back.
    const int32_t count = CutFileIntoSegments("source.bin", "$\\dest\\f.bin", [&](TransferFileMessage &segment) {
      got.push_back({segment.path.Data(), segment.totSize, segment.offset, segment.totSegments, segment.curSegment,
                     segment.data.Size()});
      joined.append(reinterpret_cast<const char *>(segment.data.Data()), size_t(segment.data.Size()));
    });
    EXPECT_EQ(count, int32_t(c.segments.size()));
    ASSERT_EQ(got.size(), c.segments.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].path, "$\\dest\\f.bin");
      EXPECT_EQ(got[i].totSize, int32_t(c.size));
      EXPECT_EQ(got[i].totSegments, int32_t(c.segments.size()));
      EXPECT_EQ(got[i].curSegment, int32_t(i));
      EXPECT_EQ(got[i].offset, c.segments[i].first);
      EXPECT_EQ(got[i].length, c.segments[i].second);
    }
    EXPECT_EQ(joined, bytes);
  }
  // A missing source returns 0 without a call, just as an empty file does, so the count alone does
  // not tell the two apart.
  int calls = 0;
  EXPECT_EQ(CutFileIntoSegments("missing.bin", "x", [&](TransferFileMessage &) { ++calls; }), 0);
  EXPECT_EQ(calls, 0);
}

// ---- assembly ----

TEST_F(FileTransferTest, SegmentsOutOfOrderAndRepeatedAssembleOnce) {
  const std::string bytes = FileTransferBytes(925);
  CountFileWrites writes;
  // The counter keeps its value between tests, so it starts from zero here. The object above must
  // stay alive until the count is read.
  CountFileWrites::Opens() = 0;
  std::vector<int> results;
  // The last segment brings 1 byte and the first 462, which makes the 463 bytes expected below;
  // the second copy of segment 0 adds nothing. The file does not exist until segment 1 fills the
  // gap, and is then written with a single open.
  for (const int32_t index : {2, 0, 0}) results.push_back(Receive("out\\f.bin", bytes, index));
  ASSERT_EQ(endpoint.GetIncomingFiles().Size(), 1);
  const IncomingFile *entry = endpoint.GetIncomingFiles().Find("out\\f.bin");
  ASSERT_NE(entry, nullptr);
  // The repeated segment counts once.
  EXPECT_EQ(entry->bytesReceived, 463);
  EXPECT_FALSE(Exists("out/f.bin"));
  results.push_back(Receive("out\\f.bin", bytes, 1));
  EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 1}));
  EXPECT_EQ(Read("out/f.bin"), bytes);
  EXPECT_EQ(CountFileWrites::Opens(), 1);
  EXPECT_EQ(endpoint.GetIncomingFiles().Size(), 0);
  EXPECT_EQ(endpoint.GetIncomingFiles().HeldBytes(), 0);
}

TEST_F(FileTransferTest, PathsThatDifferInCaseAssembleSeparately) {
  // 500 bytes make two segments, 462 and 38, so both files are incomplete at the same time under
  // paths that differ only in the case of one letter.
  const std::string upper = FileTransferBytes(500), lower(500, 'x');
  EXPECT_EQ(Receive("a\\F.bin", upper, 0), 0);
  EXPECT_EQ(Receive("a\\f.bin", lower, 0), 0);
  EXPECT_EQ(endpoint.GetIncomingFiles().Size(), 2);
  EXPECT_EQ(Receive("a\\F.bin", upper, 1), 1);
  // The first file is read before the second is completed. On a file system that ignores case,
  // both names mean one file, and the second write would replace these bytes.
  EXPECT_EQ(Read("a/F.bin"), upper);
  EXPECT_EQ(Receive("a\\f.bin", lower, 1), 1);
  EXPECT_EQ(endpoint.GetIncomingFiles().Size(), 0);
}

TEST_F(FileTransferTest, TheDotPathKeepsTheFileInTheMemoryBuffer) {
  const std::string bytes = FileTransferBytes(700);
  EXPECT_EQ(ReceiveWhole(".", bytes), (std::vector<int>{0, 1}));
  const AutoArray<uint8_t> &buffer = NetworkMemoryFileBuffer();
  ASSERT_EQ(buffer.Size(), 700);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(buffer.Data()), 700), bytes);
  // The listing shows that nothing was written to the working folder: the bytes went to the buffer
  // and to no file.
  std::vector<Platform::FolderEntry> entries;
  ASSERT_TRUE(Platform::ListFolder(folder.Path().string(), "*", entries));
  EXPECT_TRUE(entries.empty());
}

TEST_F(FileTransferTest, AFileWhoseFolderCannotBeMadeGivesMinusOne) {
  // A plain file takes the name the folder would need. Ten bytes make one segment, so the only
  // result is the -1 of the failed write. The entry is removed all the same, and the blocking file
  // keeps its contents.
  folder.Write("blocker", "a file where a folder should be");
  EXPECT_EQ(ReceiveWhole("blocker\\x.bin", FileTransferBytes(10)), (std::vector<int>{-1}));
  EXPECT_EQ(endpoint.GetIncomingFiles().Size(), 0);
  EXPECT_EQ(Read("blocker"), "a file where a folder should be");
}

TEST_F(FileTransferTest, SegmentsASenderDoesNotMakeAreDropped) {
  const std::string bytes = FileTransferBytes(925);
  struct Case {
    const char *what;
    std::function<void(TransferFileMessage &)> change;
  };
  const auto path = [](const char *text) { return [text](TransferFileMessage &s) { s.path = text; }; };
  // Each change starts from segment 1 of a 925 byte file, which is valid with offset 462, length
  // 462 and 3 segments, and breaks one rule. In "hash up" the path goes down one folder and up
  // two. "short middle" fails because only the last segment may be shorter than 462 bytes.
  const Case cases[] = {
      {"up", path("..\\x")},
      {"drive", path("c:\\x")},
      {"root", path("\\x")},
      {"slash", path("/x")},
      {"dollar up", path("$\\..\\x")},
      {"hash up", path("#\\a\\..\\..\\x")},
      {"dollar without separator", path("$x")},
      {"empty", path("")},
      {"negative size", [](TransferFileMessage &s) { s.totSize = -1; }},
      {"600 MiB",
       [](TransferFileMessage &s) {
         // The segment count is adjusted to 1361788 to fit the size, so the size alone is at
         // fault. 600 MiB is still below the 1 GiB of IncomingFilesByteCap, so this refusal is not
         // due to that bound.
         s.totSize = 600 << 20;
         s.totSegments = ((600 << 20) + 461) / 462;
       }},
      {"five segments", [](TransferFileMessage &s) { s.totSegments = 5; }},
      {"offset 400", [](TransferFileMessage &s) { s.offset = 400; }},
      {"short middle", [](TransferFileMessage &s) { s.data.Resize(300); }},
      {"segment 3 of 3",
       [](TransferFileMessage &s) {
         // The valid indexes of three segments are 0 to 2. The offset of 1386 agrees with index 3
         // and the data is empty, so the index being equal to the count is what is tested.
         s.curSegment = 3;
         s.offset = 3 * 462;
         s.data.Resize(0);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new capture for every case lets the check below demand exactly one line for each dropped
    // segment.
    streamtest::LineCapture lines;
    TransferFileMessage segment;
    Fill(segment, "in\\x", bytes, 1);
    c.change(segment);
    EXPECT_EQ(endpoint.ReceiveFileSegment(segment), 0);
    EXPECT_EQ(endpoint.GetIncomingFiles().Size(), 0);
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_NE(lines.lines[0].find("dropped"), std::string::npos);
  }
  std::vector<Platform::FolderEntry> entries;
  ASSERT_TRUE(Platform::ListFolder(folder.Path().string(), "*", entries));
  EXPECT_TRUE(entries.empty());
  // The paths a receiver accepts.
  for (const char *accepted : {".", "a.bin", "a\\b\\c.bin", "$\\players\\f.paa", "#\\x", "a\\..b\\c", "a/b"})
    EXPECT_TRUE(IsAcceptedTransferPath(accepted)) << accepted;
}

TEST_F(FileTransferTest, ASegmentNamingAFileOfAnotherSizeIsDropped) {
  // Segment 1 of both files is 462 bytes at offset 462 and valid by itself. Only the total size
  // and the segment count, 2 against 3, disagree with the entry that is already open. The entry
  // must survive the drop and still complete.
  const std::string bytes = FileTransferBytes(925), other = FileTransferBytes(924);
  EXPECT_EQ(Receive("f.bin", bytes, 0), 0);
  streamtest::LineCapture lines;
  EXPECT_EQ(Receive("f.bin", other, 1), 0);
  EXPECT_EQ(lines.lines.size(), 1u);
  const IncomingFile *entry = endpoint.GetIncomingFiles().Find("f.bin");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->segmentsReceived, 1);
  EXPECT_EQ(Receive("f.bin", bytes, 1), 0);
  EXPECT_EQ(Receive("f.bin", bytes, 2), 1);
  EXPECT_EQ(Read("f.bin"), bytes);
}

TEST_F(FileTransferTest, ANewFileBeyondTheBoundOfIncompleteFilesIsDropped) {
  EXPECT_EQ(IncomingFilesByteCap, int64_t(1) << 30);
  // A lowered bound, with incomplete files holding ten bytes less.
  IncomingFileList &files = endpoint.GetIncomingFiles();
  // An incomplete file counts with its whole size from its first segment on, not with the bytes
  // received: two files of 2000 hold 4000 after 462 bytes each. A third of 925 would make 4925 and
  // exceed 4010.
  files.SetByteCap(4010);
  const std::string first = FileTransferBytes(2000), second = FileTransferBytes(2000);
  EXPECT_EQ(Receive("first.bin", first, 0), 0);
  EXPECT_EQ(Receive("second.bin", second, 0), 0);
  EXPECT_EQ(files.HeldBytes(), 4000);
  {
    streamtest::LineCapture lines;
    EXPECT_EQ(Receive("third.bin", FileTransferBytes(925), 0), 0);
    EXPECT_EQ(lines.lines.size(), 1u);
    EXPECT_EQ(files.Size(), 2);
  }
  // The files already open still assemble, and free their bytes.
  std::vector<int> results;
  // 2000 bytes are five segments, the last of 152 bytes, and the first was handed over above.
  // Completing the file brings the held bytes down to 2000, so the 925 refused before now fit.
  for (int32_t i = 1; i < 5; ++i) results.push_back(Receive("first.bin", first, i));
  EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 1}));
  EXPECT_EQ(files.HeldBytes(), 2000);
  EXPECT_EQ(ReceiveWhole("third.bin", FileTransferBytes(925)), (std::vector<int>{0, 0, 1}));
}

} // namespace filetransfertest
