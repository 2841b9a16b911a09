#include "El/QStream/fileBuffer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "El/QStream/ssCompress.hpp"
#include "streamTestSupport.hpp"
#include "tests/support/tempDir.hpp"

using streamtest::LineCapture;
using testsupport::TempDir;

namespace {

std::string Pattern(size_t size) {
  std::string data(size, 0);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 31 + i / 251);
  return data;
}

std::string ReadRest(QIStream &in) {
  std::string out;
  char buffer[1000];
  for (;;) {
    int n = in.Read(buffer, sizeof buffer);
    out.append(buffer, static_cast<size_t>(n));
    if (n < static_cast<int>(sizeof buffer)) break;
  }
  return out;
}

// Base file functions that record the ranges asked for.
class RecordingFunctions : public QIFileServerFunctions {
public:
  RecordingFunctions() : _previous(GFileFunctions) { GFileFunctions = this; }
  ~RecordingFunctions() override { GFileFunctions = _previous; }
  bool Preload(RequestableObject *requester, RequestContext *context, int priority, FileServerHandle handle,
               uint32_t start, uint32_t size) override {
    requests.emplace_back(start, size);
    priorities.push_back(priority);
    return QIFileServerFunctions::Preload(requester, context, priority, handle, start, size);
  }
  void ReadPage(StreamBlock &out, FileServerHandle handle, uint32_t offset, uint32_t size) override {
    pages.emplace_back(offset, size);
    QIFileServerFunctions::ReadPage(out, handle, offset, size);
  }
  std::vector<std::pair<uint32_t, uint32_t>> requests, pages;
  std::vector<int> priorities;

private:
  QIFileServerFunctions *_previous;
};

TEST(FileBufferLoading, PagesOfAFile) {
  TempDir dir;
  std::string data = Pattern(5000);
  std::string path = dir.Write("Data Folder/File.bin", data);
  Ref<FileBufferLoading> buffer = new FileBufferLoading(path.c_str());
  ASSERT_FALSE(buffer->HasError());
  EXPECT_EQ(buffer->DataSize(), 5000u);
  EXPECT_NE(buffer->ReadHandle(), 0u);

  Ref<QIStreamBuffer> current;
  StreamBlock block;
  buffer->FetchBlock(block, current, 4500);
  EXPECT_EQ(block.start, 4096);
  EXPECT_EQ(block.length, 904u);
  EXPECT_EQ(std::string(block.buffer->Data(), 904), data.substr(4096));
  buffer->FetchBlock(block, current, 5000); // the last page, without a byte at 5000
  EXPECT_LE(block.start + block.length, 5000);
  buffer->FetchBlock(block, current, 7000);
  EXPECT_EQ(block.start, 4096);
  EXPECT_EQ(block.length, 904u);

  std::string copy(5000, 0);
  EXPECT_EQ(buffer->ReadAt(copy.data(), 0, 6000), 5000u);
  EXPECT_TRUE(copy == data);
}

TEST(FileBufferLoading, NamesOfOtherCaseAndMissingFiles) {
  TempDir dir;
  dir.Write("Data Folder/File.bin", "abc");
  std::string mixed = dir.Path().string() + "/data folder\\FILE.BIN";
  Ref<FileBufferLoading> found = new FileBufferLoading(mixed.c_str());
  EXPECT_FALSE(found->HasError());
  EXPECT_EQ(found->DataSize(), 3u);
  Ref<FileBufferLoading> missing = new FileBufferLoading((dir / "none.bin").c_str());
  EXPECT_TRUE(missing->HasError());
  EXPECT_EQ(missing->DataSize(), 0u);
}

TEST(FileBufferLoading, DataPointerIsReported) {
  TempDir dir;
  std::string path = dir.Write("f.bin", "abc");
  Ref<FileBufferLoading> buffer = new FileBufferLoading(path.c_str());
  LineCapture capture;
  EXPECT_EQ(buffer->DataPointer(), nullptr);
  ASSERT_EQ(capture.lines.size(), 1u);
  EXPECT_EQ(capture.lines[0], "error: El/QStream/qstream(1137) : Cannot return data");
}

TEST(FileBufferLoading, SequentialHintsGoOutInLargeChunks) {
  TempDir dir;
  std::string path = dir.Write("big.bin", Pattern(200000));
  RecordingFunctions record;
  Ref<FileBufferLoading> buffer = new FileBufferLoading(path.c_str());
  buffer->HintSequential(0, 100000);
  std::vector<std::pair<uint32_t, uint32_t>> expected = {{0, 32768}, {32768, 32768}, {65536, 32768}, {98304, 1696}};
  EXPECT_EQ(record.requests, expected);
  EXPECT_EQ(record.priorities, std::vector<int>(4, 1));
  record.requests.clear();
  buffer->HintSequential(199000, 5000); // clipped to the file
  expected = {{199000, 1000}};
  EXPECT_EQ(record.requests, expected);
  record.requests.clear();
  EXPECT_TRUE(buffer->RequestRange(nullptr, nullptr, 0, 300000, 10));
  expected = {{200000, 0}};
  EXPECT_EQ(record.requests, expected);
}

TEST(FileBufferSub, WindowOverMemory) {
  Ref<FileBufferMemory> memory = new FileBufferMemory(120);
  for (int i = 0; i < 120; ++i) memory->GetWritableData()[i] = static_cast<char>(i);
  Ref<FileBufferSub> window = new FileBufferSub(memory, 100, 50);
  EXPECT_EQ(window->DataSize(), 20u);
  EXPECT_EQ(window->DataPointer()[0], 100);
  Ref<QIStreamBuffer> current;
  StreamBlock block;
  window->FetchBlock(block, current, 30); // inner position 120: nothing
  EXPECT_EQ(block.length, 0u);
  window->FetchBlock(block, current, 5);
  EXPECT_EQ(block.start, 5);
  EXPECT_EQ(block.length, 15u);
  EXPECT_EQ(block.buffer->Data()[0], 105);

  Ref<FileBufferSub> beyond = new FileBufferSub(memory, 500, 10);
  EXPECT_EQ(beyond->DataSize(), 0u);
}

TEST(FileBufferSub, WindowStartingInsideAPage) {
  TempDir dir;
  std::string data = Pattern(9000);
  std::string path = dir.Write("f.bin", data);
  QIFStream in;
  in.Open(path.c_str(), 5000, 3000);
  ASSERT_FALSE(in.Failed());
  EXPECT_EQ(in.DataSize(), 3000u);

  Ref<QIStreamBuffer> current;
  StreamBlock block;
  in.GetSource()->FetchBlock(block, current, 0);
  EXPECT_EQ(block.start, 4096 - 5000);
  EXPECT_EQ(block.length, 3904u); // the page from -904, cut at the window's end 3000

  EXPECT_EQ(in.GetChar(), static_cast<unsigned char>(data[5000]));
  in.SeekG(0);
  EXPECT_TRUE(ReadRest(in) == data.substr(5000, 3000));
  EXPECT_TRUE(in.AtEnd());
}

TEST(QIFStream, OpenReadsWholeFilesAndFailsOnMissingOnes) {
  TempDir dir;
  std::string data = Pattern(70000);
  std::string path = dir.Write("f.bin", data);
  QIFStream in;
  in.Open(path.c_str());
  ASSERT_FALSE(in.Failed());
  EXPECT_EQ(in.DataSize(), 70000u);
  EXPECT_TRUE(ReadRest(in) == data);
  EXPECT_TRUE(in.AtEnd());
  EXPECT_FALSE(in.Failed()); // the last full read ended exactly at the end

  QIFStream missing;
  missing.Open((dir / "missing.bin").c_str());
  EXPECT_TRUE(missing.Failed());
  EXPECT_EQ(missing.DataSize(), 0u);
  EXPECT_EQ(missing.GetChar(), -1);
  EXPECT_TRUE(missing.GetSource()->HasError());
}

TEST(QIFStream, CopiesReadIndependently) {
  TempDir dir;
  std::string data = Pattern(10000);
  std::string path = dir.Write("f.bin", data);
  QIFStream in;
  in.Open(path.c_str());
  in.SeekG(4000);
  QIFStream copy(in);
  EXPECT_EQ(in.GetChar(), static_cast<unsigned char>(data[4000]));
  EXPECT_EQ(in.GetChar(), static_cast<unsigned char>(data[4001]));
  EXPECT_EQ(copy.GetChar(), static_cast<unsigned char>(data[4000]));
  copy.SeekG(9999);
  EXPECT_EQ(copy.GetChar(), static_cast<unsigned char>(data[9999]));
  EXPECT_EQ(in.GetChar(), static_cast<unsigned char>(data[4002]));
}

TEST(FileBufferLoaded, PartsOfAFile) {
  TempDir dir;
  std::string data = Pattern(100);
  std::string path = dir.Write("f.bin", data);
  struct Case { uint32_t offset, size; std::string expected; } cases[] = {
      {0, 0xFFFFFFFFu, data},
      {10, 20, data.substr(10, 20)},
      {90, 50, data.substr(90)},
      {100, 10, ""},
      {150, 10, ""},          // past the end: empty, not a wrapped size
      {0xFFFFFFF0u, 0xFFFFFFFFu, ""},
  };
  LineCapture capture;
  for (const Case &c : cases) {
    Ref<FileBufferLoaded> buffer = new FileBufferLoaded(path.c_str(), c.offset, c.size);
    SCOPED_TRACE(c.offset);
    EXPECT_FALSE(buffer->HasError());
    ASSERT_EQ(buffer->DataSize(), c.expected.size());
    if (!c.expected.empty()) { EXPECT_EQ(std::string(buffer->DataPointer(), buffer->DataSize()), c.expected); }
  }
  EXPECT_TRUE(capture.lines.empty());
  Ref<FileBufferLoaded> missing = new FileBufferLoaded((dir / "none").c_str());
  EXPECT_EQ(missing->DataSize(), 0u);
}

TEST(FileBufferMapped, RangeIsClippedToTheFile) {
  TempDir dir;
  std::string path = dir.Write("four.bin", "wxyz");
  bool saved = GUseFileMapping;
  GUseFileMapping = true;
  {
    Ref<FileBufferMapped> mapped = new FileBufferMapped(path.c_str(), -5, 10);
    ASSERT_FALSE(mapped->HasError());
    EXPECT_EQ(mapped->DataSize(), 4u);
    EXPECT_EQ(std::string(mapped->DataPointer(), 4), "wxyz");
    Ref<FileBufferMapped> tail = new FileBufferMapped(path.c_str(), 2, 100);
    EXPECT_EQ(std::string(tail->DataPointer(), tail->DataSize()), "yz");
    Ref<FileBufferMapped> none = new FileBufferMapped(path.c_str(), 0, 0);
    EXPECT_TRUE(none->HasError());
    EXPECT_FALSE(mapped->BelongsTo(nullptr));
  }
  GUseFileMapping = false;
  LineCapture capture;
  Ref<FileBufferMapped> unasked = new FileBufferMapped(path.c_str(), 0, 4);
  EXPECT_FALSE(unasked->HasError());
  ASSERT_FALSE(capture.lines.empty());
  EXPECT_NE(capture.lines[0].find("El/QStream/fileMapping("), std::string::npos);
  EXPECT_NE(capture.lines[0].find(") : Assertion failed 'GUseFileMapping'"), std::string::npos);
  GUseFileMapping = saved;
}

TEST(FileBufferUncompressed, DecodesFromAStreamAndLeavesItAfterTheData) {
  std::string plain = Pattern(3000) + std::string(3000, 'a');
  std::vector<uint8_t> packed = LzssEncodeBlock(plain.data(), plain.size());
  std::string bytes(packed.begin(), packed.end());
  bytes += "TAIL";
  QIStrStream in(bytes.data(), static_cast<uint32_t>(bytes.size()));
  Ref<FileBufferUncompressed> buffer = new FileBufferUncompressed(static_cast<int32_t>(plain.size()), in);
  ASSERT_EQ(buffer->DataSize(), plain.size());
  EXPECT_TRUE(std::string(buffer->DataPointer(), plain.size()) == plain);
  EXPECT_EQ(in.TellG(), packed.size());
  char tail[4];
  EXPECT_EQ(in.Read(tail, 4), 4);
  EXPECT_EQ(std::string(tail, 4), "TAIL");

  bytes[bytes.size() - 6] ^= 0x55; // damage the checksum
  QIStrStream damaged(bytes.data(), static_cast<uint32_t>(bytes.size()));
  LineCapture capture;
  Ref<FileBufferUncompressed> bad = new FileBufferUncompressed(static_cast<int32_t>(plain.size()), damaged);
  EXPECT_EQ(bad->DataSize(), 0u);
  EXPECT_EQ(bad->DataPointer(), nullptr);
}

TEST(QIStreamDataSource, AttachSourceReadsAMemoryBufferInBlocks) {
  std::string data = Pattern(150000);
  Ref<FileBufferMemory> memory = new FileBufferMemory(150000);
  std::copy(data.begin(), data.end(), memory->GetWritableData());
  QIStreamDataSource in;
  in.AttachSource(memory);
  EXPECT_FALSE(in.Failed());
  EXPECT_TRUE(ReadRest(in) == data);
  QIStreamDataSource none;
  none.AttachSource(new FileBufferError());
  EXPECT_TRUE(none.Failed());
}

} // namespace
