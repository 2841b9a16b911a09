// The payload: trailer, volumes, file list, folder expansion, CRC list.
#include <fstream>

#include <gtest/gtest.h>

#include "Es/Platform/paths.hpp"
#include "Setup/builtInData.hpp"
#include "Setup/payload.hpp"
#include "Setup/setupLocalization.hpp"
#include "tests/Setup/setupTestSupport.hpp"
#include "tests/support/debugCapture.hpp"

using namespace Setup;

namespace {

// The tests build payload bytes by hand or with the library's own writers, feed them to the
// parsers and to SetupObject, and compare the resulting volumes, file items and CRCs. Most damaged
// input must give an empty result or a refusal rather than a partial one, and these cases pin down
// which.
class SetupPayload : public setuptest::SetupWorld {
protected:
  // A sparse file of size bytes whose last bytes are the trailer.
  std::string SparseWithTail(uint64_t size, const std::string &tail) {
    std::string path = dir / "big.bin";
    { std::ofstream(path, std::ios::binary); }
    // Growing the empty file leaves a gap that reads as zeros and, where the file system supports
    // holes, takes no disk space, so a 19 MB payload costs almost nothing.
    std::filesystem::resize_file(path, size);
    // Opening for both reading and writing keeps the file's length; an output-only stream would
    // truncate it to zero.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(std::streamoff(size - tail.size()));
    file.write(tail.data(), std::streamsize(tail.size()));
    return path;
  }
  static std::string U32(uint32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); }
};

} // namespace

TEST_F(SetupPayload, TrailerOfTheShippedLayoutGivesOneVolume) {
  std::string path = SparseWithTail(19347489, std::string("BANK\0", 5) + U32(1) + U32(17696784) + U32(13));
  SetupObject setup;
  // In place before the payload is read, so that the log line checked below is caught.
  testsupport::DebugCapture capture;
  setup.ReadPayloadVolumes(path);
  ASSERT_EQ(setup.volumes.entries.size(), 1u);
  // Starts are not stored but worked out backwards: the magic is at 19347489 - 17 = 19347472, and
  // taking off the size 17696784 gives 1650688.
  EXPECT_EQ(setup.volumes.entries[0].start, 1650688u);
  EXPECT_TRUE(setup.volumes.loaded);
  EXPECT_TRUE(capture.Has("setup01.bin start=1650688 size=17696784")) << capture.Text();
  setup.SelectVolume(1);
  EXPECT_EQ(setup.volumes.selectedStart, 1650688u);
  // Volume numbers start at 1. A number outside the range must clear the selection made above, not
  // leave volume 1 selected.
  for (int v : {0, -1, 2}) {
    setup.SelectVolume(v);
    EXPECT_EQ(setup.volumes.selectedStart, 0u);
    EXPECT_EQ(setup.volumes.selectedSize, 0u);
  }
}

TEST_F(SetupPayload, TwoVolumesEndAtTheMagic) {
  const uint32_t a = 100, b = 50;
  std::string file = std::string(400, 'x') + MakePayloadTrailer({a, b});
  uint64_t needed = 0;
  auto volumes = ParsePayloadTrailer(file, file.size(), needed);
  const uint32_t magic = 400;
  ASSERT_EQ(volumes.size(), 2u);
  // Volumes lie back to back and the last ends at the magic, so the second starts at 400 - 50 =
  // 350 and the first at 350 - 100 = 250.
  EXPECT_EQ(volumes[0].start, magic - b - a);
  EXPECT_EQ(volumes[1].start, magic - b);
  EXPECT_EQ(volumes[1].size, b);
  EXPECT_EQ(MakePayloadTrailer({a}).size(), 17u); // L = 13 plus the length itself
}

TEST_F(SetupPayload, TrailersThatDoNotFitGiveNoVolumes) {
  const std::string body(64, 'x');
  // Each row breaks one rule. A count of 2 needs length 17, not 13. With the magic at offset 64, a
  // size of 65 would start before the file. In the overflow row, 0xFFFFFFF0 + 0x20 wraps to 0x10
  // in 32 bits and would seem to fit, so the sum needs more than 32 bits.
  struct Row {
    const char *what;
    std::string file;
  } rows[] = {
      {"length past the file", body + U32(1000)},
      {"lower-case magic", body + std::string("bank\0", 5) + U32(1) + U32(10) + U32(13)},
      {"count not matching the length", body + std::string("BANK\0", 5) + U32(2) + U32(10) + U32(13)},
      {"length not 9 + 4n", body + std::string("BANK\0", 5) + U32(1) + U32(10) + U32(12)},
      {"sizes past the magic", body + std::string("BANK\0", 5) + U32(1) + U32(65) + U32(13)},
      {"sizes overflowing", body + std::string("BANK\0", 5) + U32(2) + U32(0xFFFFFFF0u) + U32(0x20) + U32(17)},
      {"too short", "ab"},
  };
  // Every row goes through the parser in memory and again through the reader that works from a
  // file, as both must refuse it.
  for (const Row &row : rows) {
    uint64_t needed = 0;
    EXPECT_TRUE(ParsePayloadTrailer(row.file, row.file.size(), needed).empty()) << row.what;
    std::string path = dir.Write("p.bin", row.file);
    SetupObject setup;
    setup.ReadPayloadVolumes(path);
    EXPECT_TRUE(setup.volumes.entries.empty()) << row.what;
    // The flag says that the payload was looked at, not that volumes were found.
    EXPECT_TRUE(setup.volumes.loaded);
  }
}

TEST_F(SetupPayload, FileListMapsNamesToVolumesAndExpandsFolders) {
  std::vector<FileListEntry> list = {{"A\\b.txt.gz", 7, 1}, {"A\\sub\\c.txt", 3, 2}, {"Other\\d", 1, 1}, {"lone", 1, 0}};
  SetupObject setup;
  setup.payloadPath = WritePayload({{"SETUP_FILE_LIST", MakeFileList(list)}});
  // Lookup ignores case, and a name that is not listed gives -1.
  EXPECT_EQ(setup.FindFileVolume("a\\SUB\\c.txt"), 2);
  EXPECT_EQ(setup.FindFileVolume("missing"), -1);
  EXPECT_TRUE(setup.AnyFileInVolumes());
  std::vector<std::string> logs = {"x.log"};
  size_t index = 0;
  // Expanding folder A takes the entries below it at any depth and leaves out the other two. The
  // index is passed by reference and goes from 0 to 2, the number of items made.
  ASSERT_TRUE(setup.CollectFiles(&logs, "", "A", dir / "X", nullptr, index));
  ASSERT_EQ(index, 2u);
  // The source keeps .gz because it must name the stored entry, while the target loses it because
  // the installed file is unpacked.
  EXPECT_EQ(setup.files[0]->source, "A\\b.txt.gz");
  EXPECT_EQ(Platform::ToHostPath(setup.files[0]->target), dir / "X/b.txt");
  EXPECT_EQ(setup.files[0]->size, 7u);
  EXPECT_EQ(setup.files[1]->volume, 2);
  EXPECT_EQ(setup.files[1]->logNames, logs);
}

TEST_F(SetupPayload, FileListNamesThatLeaveTheFolderMakeNoItem) {
  // The first name climbs out of the folder and the last has an empty part between two
  // backslashes. The good one sits between them, so stopping at the first bad name from either end
  // would lose it.
  std::vector<FileListEntry> list = {{"A\\..\\..\\evil", 1, 1}, {"A\\ok", 1, 1}, {"A\\\\double", 1, 1}};
  SetupObject setup;
  setup.payloadPath = WritePayload({{"SETUP_FILE_LIST", MakeFileList(list)}});
  size_t index = 0;
  // The call reports failure and still keeps the good item.
  EXPECT_FALSE(setup.CollectFiles(nullptr, "", "A", dir / "X", nullptr, index));
  ASSERT_EQ(setup.files.size(), 1u);
  EXPECT_EQ(setup.files[0]->source, "A\\ok");
}

TEST_F(SetupPayload, DamagedFileListIsEmpty) {
  std::vector<FileListEntry> list;
  // A leading number of 1000 is followed by four bytes only. The next case ends in the middle of
  // its first entry, and even then nothing may be left in the list.
  EXPECT_FALSE(ParseFileList(U32(1000) + "name", list));
  EXPECT_FALSE(ParseFileList(U32(2) + std::string("a\0", 2) + U32(1) + "\x01", list));
  EXPECT_TRUE(list.empty());
  ASSERT_TRUE(ParseFileList(MakeFileList({{"n", 5, -1}}), list));
  EXPECT_EQ(list[0].volume, -1);
}

TEST_F(SetupPayload, CrcListLinesAndMatching) {
  // The line without a CRC is dropped, so six lines give five entries. Values are hexadecimal with
  // or without 0x, in either case, and end at the first other character: "10" is 16 and "12zz" is
  // 0x12.
  auto crcs = ParseCrcList("file.dat 1a2B3c4D\nnameonly\na b.dat 10\nx 0xff\ny   12zz\nDATA.PAK.gz 5\n");
  ASSERT_EQ(crcs.size(), 5u);
  EXPECT_EQ(crcs[0].crc, 0x1A2B3C4Du);
  // The name runs to the last blank: blanks inside a name are kept.
  EXPECT_EQ(crcs[1].name, "a b.dat");
  EXPECT_EQ(crcs[1].crc, 0x10u);
  EXPECT_EQ(crcs[2].crc, 0xFFu);
  EXPECT_EQ(crcs[3].name, "y");
  EXPECT_EQ(crcs[3].crc, 0x12u);
  // Lines as the packer writes them, with blanks in folder and file names,
  // and with a carriage return or a blank after the CRC.
  const struct {
    const char *line, *name;
    uint32_t crc;
  } lines[] = {
      {"extra\\notes 2.txt 96da59cf", "extra\\notes 2.txt", 0x96da59cfu},
      {"my folder\\a  b.cfg 0x12\r", "my folder\\a  b.cfg", 0x12u},
      {"plain.bin 7 ", "plain.bin", 0x7u},
      {"spaced   0xA", "spaced", 0xAu},
  };
  for (const auto &c : lines) {
    auto parsed = ParseCrcList(c.line);
    ASSERT_EQ(parsed.size(), 1u) << c.line;
    EXPECT_EQ(parsed[0].name, c.name) << c.line;
    EXPECT_EQ(parsed[0].crc, c.crc) << c.line;
  }
  // This is the check value of CRC-32/BZIP2, which takes the most significant bit first. The
  // reflected CRC-32 of zlib gives 0xCBF43926 for the same digits, so it cannot be swapped in.
  EXPECT_EQ(FileCrc("123456789", 9), 0xFC891918u);
  EXPECT_EQ(FileCrc("", 0), 0u);

  SetupObject setup;
  for (const char *source : {"data.pak", "data.pak", "file.dat.gz"}) {
    setup.files.push_back(std::make_unique<SetupFileItem>());
    setup.files.back()->source = source;
  }
  setup.crcList = crcs;
  // Matching ignores case and a .gz ending on either side: data.pak finds DATA.PAK.gz, and
  // file.dat.gz finds file.dat.
  setup.ApplyCrcList(0, setup.files.size());
  EXPECT_EQ(setup.files[0]->hasCrc, 1);
  EXPECT_EQ(setup.files[0]->expectedCrc, 5u);
  EXPECT_EQ(setup.files[1]->hasCrc, 0); // only the first of two equal names
  EXPECT_EQ(setup.files[2]->expectedCrc, 0x1A2B3C4Du);
}

TEST_F(SetupPayload, DataTextComesFromTheResourceThenTheTemporaryFolderThenThePath) {
  SetupObject setup;
  setup.productName = "P";
  // The UTF-8 byte order mark must not reach the caller. The literal is split because the f of
  // "from" is a hex digit and would otherwise be read as part of the last escape.
  setup.payloadPath = WritePayload({{"INFO.TXT", "\xEF\xBB\xBF" "from resource"},
                                    {"SETUP_3RD_PARTY_AND_DATA", setuptest::MakeBank({{"banked.txt", "from bank"}})}});
  std::string plain = dir.Write("work/plain.txt", "from path");
  EXPECT_EQ(setup.GetDataText("info.txt", false), "from resource");
  EXPECT_EQ(setup.GetDataText("banked.txt", false), "from bank");
  EXPECT_EQ(setup.GetDataText(plain, false), "from path");
  EXPECT_TRUE(ui.boxes.empty());
  // With the flag true, a missing text gives an empty string, one message box and an internal
  // error as the result. The three lookups before it showed no box.
  EXPECT_EQ(setup.GetDataText("absent.txt", true), "");
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(setup.result, ResultInternalError);
}
