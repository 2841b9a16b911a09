/*
 * Exercises file output and input from the stream level down to single page reads, checking
 * results against contents kept in memory. Output tests write through a stream, then read the
 * target back from disk, both before and after the close where that matters. Read tests open a
 * handle, ask for pages one by one and close it, since what is read ahead belongs to an open
 * handle. The global function table, the last error and the read error text are shared by the
 * whole process, so tests that change the table or the text put them back.
 */
#include "El/QStream/fileFunctions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "El/QStream/fileBuffer.hpp"
#include "Es/Platform/clocks.hpp"
#include "Es/Platform/errors.hpp"
#include "streamTestSupport.hpp"
#include "tests/support/tempDir.hpp"

using streamtest::LineCapture;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// The i / 97 term keeps the data from repeating every 256 bytes, as i * 13 alone would. Byte 0 is
// 0 and byte 256 is 3328 + 2, which leaves 2 in a char, so data taken from a wrong offset shows up
// in a comparison.
std::string Pattern(size_t size) {
  std::string data(size, 0);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(i * 13 + i / 97);
  return data;
}

// ---- output file stream --------------------------------------------------------

TEST(QOFStream, WritesThroughATemporaryFileRenamedOnClose) {
  TempDir dir;
  std::string target = dir.Write("out.bin", "old contents");
  QOFStream out(target.c_str());
  ASSERT_FALSE(out.Failed());
  std::string data = Pattern(200000);
  // 200000 bytes are three blocks of 65536 and 3392 more, enough to force writes to disk before
  // the close.
  out.Write(data.data(), 200000);
  // The flushed blocks went to the temporary file, not to the target.
  EXPECT_EQ(TempDir::Read(target), "old contents");
  int files = 0;
  for (const auto &entry : fs::directory_iterator(dir.Path())) {
    (void)entry;
    ++files;
  }
  // The target and the temporary file lie side by side in the same folder until the close.
  EXPECT_EQ(files, 2);
  out.Close();
  EXPECT_FALSE(out.Failed());
  EXPECT_TRUE(TempDir::Read(target) == data);
  // Only the target may remain, which tells a rename from a copy that leaves the temporary file
  // behind.
  files = 0;
  for (const auto &entry : fs::directory_iterator(dir.Path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST(QOFStream, AbortLeavesTheTargetAsItWas) {
  TempDir dir;
  std::string target = dir.Write("out.bin", "old contents");
  {
    // The inner scope ends the stream's life before the checks, so they also cover what its
    // destructor does after Abort.
    QOFStream out(target.c_str());
    out.Write(Pattern(100000).data(), 100000);
    out.Abort();
  }
  EXPECT_EQ(TempDir::Read(target), "old contents");
  // One entry is left in the folder, the target, so the temporary file is gone as well.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(QOFStream, DirectWritesFlush64KBAtATime) {
  TempDir dir;
  std::string target = dir / "out.bin";
  QOFStream out;
  // Set before Open, because the mode decides which file Open creates: here the target itself,
  // with no temporary file.
  out.SetDirect(true);
  out.Open(target.c_str());
  std::string data = Pattern(200000);
  out.Write(data.data(), 200000);
  // Three full blocks, 196608 bytes, are in the target already. The remaining 3392 stay in the
  // buffer until Close.
  EXPECT_EQ(fs::file_size(target), 3u * 65536u);
  out.Close();
  EXPECT_TRUE(TempDir::Read(target) == data);
}

TEST(QOFStream, SeeksInsideAndOutsideTheBuffer) {
  TempDir dir;
  // The second round opens over the 100003 bytes left by the first. If those stayed in place, the
  // seek to the end would land at 100003 and TellP would give 100006.
  for (bool direct : {false, true}) {
    SCOPED_TRACE(direct);
    std::string target = dir / "seek.bin";
    QOFStream out;
    out.SetDirect(direct);
    out.Open(target.c_str());
    std::string data(100000, '.');
    out.Write(data.data(), 100000); // 65536 flushed, 34464 buffered
    // The buffer begins at 65536, so this lands 4464 bytes into it and the text replaces bytes not
    // yet on disk.
    out.SeekP(70000);               // inside the buffer
    out.WriteText("IN");
    out.SeekP(10);                  // before the buffer: flush, file pointer moves
    out.WriteText("OUT");
    // The end is that of the whole file, not of the three bytes just buffered at offset 10.
    // Position 100000 plus the three letters of END gives the 100003 expected below.
    out.Seek(0, QSeekEnd);
    out.WriteText("END");
    EXPECT_EQ(out.TellP(), 100003u);
    out.Close();
    EXPECT_FALSE(out.Failed());
    std::string expected = data;
    expected.replace(70000, 2, "IN");
    expected.replace(10, 3, "OUT");
    expected += "END";
    EXPECT_TRUE(TempDir::Read(target) == expected);
  }
}

TEST(QOFStream, SlashesAndMixedCaseNamesReachTheSameFile) {
  TempDir dir;
  fs::create_directories(dir.Path() / "Out Folder");
  // The folder exists as "Out Folder", while this name spells it in lower case and uses forward
  // slashes. The existing folder has to be found, and the new file keeps the case given here.
  std::string name = dir.Path().string() + "/out folder/Result.txt";
  QOFStream out(name.c_str());
  out.WriteText("text\r\n");
  out.Close();
  EXPECT_FALSE(out.Failed());
  EXPECT_EQ(TempDir::Read(dir / "Out Folder/Result.txt"), "text\r\n");
}

TEST(QOFStream, FailedOpenSetsFlagAndError) {
  TempDir dir;
  for (bool direct : {false, true}) {
    QOFStream out;
    out.SetDirect(direct);
    out.Open((dir / "no folder/out.bin").c_str());
    EXPECT_TRUE(out.Failed());
    EXPECT_FALSE(out.IsOpen());
    EXPECT_EQ(out.GetError(), LSUnknownError); // error 3: path not found
    // Writing to and closing a stream that never opened must do nothing, and above all must not
    // create the folder that was absent.
    out.WriteText("goes nowhere");
    out.Close();
    EXPECT_FALSE(fs::exists(dir / "no folder"));
  }
}

TEST(QOFStream, OpenAppendWritesAtTheEnd) {
  TempDir dir;
  std::string target = dir.Write("log.txt", "first\r\n");
  QOFStream out;
  out.OpenAppend(target.c_str());
  // The position counts from where this stream began, so it is 0 although the file already holds 7
  // bytes.
  EXPECT_EQ(out.TellP(), 0u);
  out.WriteText("second\r\n");
  out.Close();
  EXPECT_EQ(TempDir::Read(target), "first\r\nsecond\r\n");
}

// ---- base functions and operations on names -----------------------------------------

TEST(FileFunctions, SizesAndTimesByName) {
  TempDir dir;
  std::string file = dir.Write("Sub Dir/Five.txt", "12345");
  std::string empty = dir.Write("empty.txt", "");
  // Sets the time 10 seconds after the time_t epoch, which FileTimeByName has to give back as
  // plain 10.
  ASSERT_TRUE(Platform::SetFileWriteTime(file, Platform::FileTimeFromTimeT(10)));
  EXPECT_EQ(FileSizeByName(file.c_str()), 5u);
  EXPECT_EQ(FileSizeByName(empty.c_str()), 0u);
  // A missing file gives the same 0 as an empty one. Callers that must tell them apart need
  // FileExists.
  EXPECT_EQ(FileSizeByName((dir / "missing").c_str()), 0u);
  EXPECT_EQ(FileTimeByName(file.c_str()), 10u);
  EXPECT_EQ(FileTimeByName((dir / "missing").c_str()), 0u);
  // Backslashes and a different case in both the folder and the file name must still lead to "Sub
  // Dir/Five.txt".
  std::string mixed = dir.Path().string() + "\\sub dir\\FIVE.TXT";
  EXPECT_TRUE(QIFStream::FileExists(mixed.c_str()));
  EXPECT_FALSE(QIFStream::FileExists((dir / "missing").c_str()));
}

TEST(FileFunctions, BaseHandles) {
  TempDir dir;
  std::string file = dir.Write("f.bin", Pattern(6000));
  QIFileServerFunctions *functions = DefaultFileFunctions();
  EXPECT_FALSE(functions->CheckReadHandle(0));
  EXPECT_FALSE(functions->CheckReadHandle(InvalidFileServerHandle));
  // Opening a missing file gives a handle that fails the check rather than throwing, and the
  // reason stays in the last error, so it must be read before another call replaces it.
  FileServerHandle missing = functions->OpenReadHandle((dir / "none").c_str());
  EXPECT_FALSE(functions->CheckReadHandle(missing));
  EXPECT_EQ(Platform::GetLastError(), Platform::ErrorFileNotFound);

  FileServerHandle handle = functions->OpenReadHandle(file.c_str());
  ASSERT_TRUE(functions->CheckReadHandle(handle));
  EXPECT_EQ(functions->GetFileSize(handle), 6000u);
  StreamBlock page;
  // Asks for a full page where only 6000 - 4096 = 1904 bytes remain. The block reports the shorter
  // length, and its buffer begins with the byte at the offset asked for.
  functions->ReadPage(page, handle, 4096, 4096);
  EXPECT_EQ(page.start, 4096);
  EXPECT_EQ(page.length, 6000u - 4096u);
  EXPECT_EQ(std::string(page.buffer->Data(), page.length), Pattern(6000).substr(4096));
  RString name;
  functions->GetReadHandleName(name, handle);
  // A handle does not lead back to its path, so the base functions make up a name from its number
  // in hexadecimal.
  EXPECT_STREQ(name, FormatString("Handle %x", static_cast<unsigned>(handle)));
  functions->CloseReadHandle(file.c_str(), handle);
}

// ---- pages read ahead by the base page reads ------------------------------------

constexpr uint32_t Page = 4096;

// The bytes a read of one page gives: what the file holds there.
void ExpectPage(const StreamBlock &block, const std::string &file, uint32_t offset, uint32_t size,
                const std::string &what) {
  // The offset is tested first because the unsigned subtraction would wrap past the end. In a file
  // of 163963 bytes, a page at 163840 gives 123 bytes and a page at 167936 gives none. A block
  // without bytes must still have a buffer.
  uint32_t expected = offset < file.size() ? std::min<uint32_t>(size, uint32_t(file.size()) - offset) : 0;
  EXPECT_EQ(block.start, int64_t(offset)) << what;
  ASSERT_EQ(block.length, expected) << what;
  ASSERT_TRUE(block.buffer);
  if (expected > 0) {
    EXPECT_TRUE(std::string(block.buffer->Data(), block.length) == file.substr(offset, expected)) << what;
  }
}

// The offsets and sizes of one reader's requests, page by page.
using Requests = std::vector<std::pair<uint32_t, uint32_t>>;
// One row of the table below. The name goes into the failure message, and the requests are made in
// this order on one handle.
struct PageRequests {
  const char *name;
  Requests requests;
};

// Takes the last page as included and cuts the request at the end of the file. With 163963 bytes,
// pages 39 to 41 give sizes 4096, 123 and 4096: a page wholly past the end is asked for in full,
// to see that it comes back empty.
std::vector<std::pair<uint32_t, uint32_t>> Sequential(uint32_t first, uint32_t last, uint32_t fileSize) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (uint32_t page = first; page <= last; ++page) {
    uint32_t offset = page * Page;
    out.emplace_back(offset, offset < fileSize ? std::min(Page, fileSize - offset) : Page);
  }
  return out;
}

// Appends the lists in argument order through a fold over the comma operator, which runs from left
// to right. The order is the point, since the jumps between the lists are what the cases test.
template <class... Parts>
std::vector<std::pair<uint32_t, uint32_t>> Join(const Parts &...parts) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  (out.insert(out.end(), parts.begin(), parts.end()), ...);
  return out;
}

TEST(FileFunctionsReadAhead, EveryPageHoldsTheBytesOfItsOwnRead) {
  TempDir dir;
  // Forty full pages and a last one of 123 bytes, so that reading ahead has to cope with a file
  // that ends inside a page.
  const uint32_t size = 40 * Page + 123;
  const std::string data = Pattern(size);
  const std::string path = dir.Write("pages.bin", data);
  // Reading in order gets pages read ahead, and the other rows then go back, jump, repeat or ask
  // for part of a page. A held page may serve a request only where it gives the same bytes as a
  // direct read. In the last row the page at 40 * Page is asked for in full and gives 123 bytes.
  const PageRequests cases[] = {
      {"whole file in order", Sequential(0, 40, size)},
      {"back to an earlier page", Join(Sequential(0, 9, size), Sequential(2, 12, size))},
      {"forward over held pages", Join(Sequential(0, 5, size), Sequential(25, 40, size))},
      {"the same page again", Join(Sequential(0, 6, size), Sequential(6, 8, size))},
      {"shorter than a page at the next place", Join(Sequential(0, 5, size), Requests{{6 * Page, 100}},
                                                      Sequential(7, 9, size))},
      {"inside a page", Join(Sequential(0, 5, size), Requests{{6 * Page + 10, 200}}, Sequential(6, 8, size))},
      {"past the end", Join(Sequential(30, 42, size))},
      {"the end in full pages", {{36 * Page, Page}, {37 * Page, Page}, {38 * Page, Page}, {39 * Page, Page},
                                 {40 * Page, Page}, {41 * Page, Page}}},
  };
  QIFileServerFunctions *functions = DefaultFileFunctions();
  for (const PageRequests &c : cases) {
    // A new handle for each case keeps pages held for one case from serving the next.
    FileServerHandle handle = functions->OpenReadHandle(path.c_str());
    ASSERT_TRUE(functions->CheckReadHandle(handle));
    for (auto [offset, length] : c.requests) {
      StreamBlock block;
      functions->ReadPage(block, handle, offset, length);
      ExpectPage(block, data, offset, length, std::string(c.name) + " at " + std::to_string(offset));
    }
    functions->CloseReadHandle(path.c_str(), handle);
  }
}

TEST(FileFunctionsReadAhead, FilesReadInTurnKeepTheirOwnPages) {
  TempDir dir;
  const int files = 10; // more than the files followed at once
  std::vector<std::string> data, paths;
  std::vector<FileServerHandle> handles;
  QIFileServerFunctions *functions = DefaultFileFunctions();
  for (int f = 0; f < files; ++f) {
    data.push_back(Pattern(30 * Page + 7 * f).substr(0));
    // Shifts the bytes by the file's index, so the same offset holds different bytes in each file
    // and a page handed out for the wrong file is noticed.
    for (char &c : data.back()) c = char(c + f);
    paths.push_back(dir.Write("turn" + std::to_string(f) + ".bin", data.back()));
    handles.push_back(functions->OpenReadHandle(paths.back().c_str()));
  }
  // Runs of pages, file after file: page by page among a few files, then runs
  // of eight pages among a few, then among all of them.
  const struct {
    // The first page, the pages in a run and the number of runs. The rows cover pages 0 to 5, then
    // 6 to 21, then 22 to 29, so each continues where the one before stopped. Files from index 3
    // on are first read at page 22.
    uint32_t first, run, runs;
    int files;
  } turns[] = {{0, 1, 6, 3}, {6, 8, 2, 3}, {22, 8, 1, files}};
  for (auto turn : turns) {
    // Steps by whole runs: the second row visits pages 6 and 14, reading eight from each in one
    // file before turning to the next.
    for (uint32_t page = turn.first; page < turn.first + turn.run * turn.runs; page += turn.run) {
      for (int f = 0; f < turn.files; ++f) {
        for (uint32_t p = page; p < page + turn.run; ++p) {
          StreamBlock block;
          functions->ReadPage(block, handles[f], p * Page, Page);
          ExpectPage(block, data[f], p * Page, Page, "file " + std::to_string(f) + " page " + std::to_string(p));
        }
      }
    }
  }
  for (int f = 0; f < files; ++f) functions->CloseReadHandle(paths[f].c_str(), handles[f]);
}

// Reads pages 0-3 in order, so that the pages after them are read ahead.
void ReadFirstPages(FileServerHandle handle) {
  // The block dies with each turn of the loop, so page buffers still alive afterwards are held by
  // the file functions, not by this reader. Page 4 is the first one not asked for, which the tests
  // below rely on.
  for (uint32_t page = 0; page < 4; ++page) {
    StreamBlock block;
    DefaultFileFunctions()->ReadPage(block, handle, page * Page, Page);
  }
}

TEST(FileFunctionsReadAhead, ANumberClosedAndOpenedAgainNeverSeesTheOldFilesPages) {
  TempDir dir;
  const std::string first = Pattern(20 * Page), second = std::string(20 * Page, 'x');
  const std::string firstPath = dir.Write("first.bin", first), secondPath = dir.Write("second.bin", second);
  QIFileServerFunctions *functions = DefaultFileFunctions();
  // Through the functions, the close drops the held pages itself. By the host, the number becomes
  // free without the functions being told, so their pages for it are out of date when it is used
  // again.
  enum Close { ThroughTheFunctions, ByTheHost };
  for (Close close : {ThroughTheFunctions, ByTheHost}) {
    // Counted anew in each round, as only the growth since this point tells whether pages are
    // held.
    const int32_t pagesBefore = QIStreamBufferPage::LiveCount();
    FileServerHandle old = functions->OpenReadHandle(firstPath.c_str());
    ReadFirstPages(old);
    EXPECT_GT(QIStreamBufferPage::LiveCount(), pagesBefore) << "pages are held";
    if (close == ThroughTheFunctions) {
      functions->CloseReadHandle(firstPath.c_str(), old);
      EXPECT_EQ(QIStreamBufferPage::LiveCount(), pagesBefore) << "closing gives them back";
    } else {
      Platform::CloseFile(functions->GetWin32Handle(old));
    }
    FileServerHandle handle = functions->OpenReadHandle(secondPath.c_str());
    // The test means something only if the number is the same. With another number, the old pages
    // could not be mistaken for the new file's.
    ASSERT_EQ(handle, old) << "the host gives the lowest free number";
    // The very place the old file's held pages begin, and on from there.
    for (uint32_t page = 4; page < 8; ++page) {
      StreamBlock block;
      // The second file holds nothing but 'x', so even one page left from the first file would
      // fail the comparison.
      functions->ReadPage(block, handle, page * Page, Page);
      ExpectPage(block, second, page * Page, Page, "close " + std::to_string(close) + " page " + std::to_string(page));
    }
    functions->CloseReadHandle(secondPath.c_str(), handle);
  }
}

TEST(FileFunctionsReadAhead, HeldPagesAreGivenBackWhenAFileMayBeWritten) {
  TempDir dir;
  const std::string before = Pattern(20 * Page), after = std::string(20 * Page, 'n');
  const std::string path = dir.Write("changed.bin", before);
  // The rows that open for writing use this file, not the one being read. Held pages are given
  // back all the same, whichever name is opened.
  const std::string other = dir / "other.bin";
  QIFileServerFunctions *functions = DefaultFileFunctions();
  // A plain function pointer takes only lambdas without captures, so both paths are passed as
  // arguments. The flag tells whether page 4 is still served from what was read before the change.
  struct Case {
    const char *name;
    void (*step)(const std::string &path, const std::string &other);
    bool held;
  };
  const Case cases[] = {
      // Nothing said: the page read ahead is served (what makes the rows below
      // show anything).
      {"nothing", [](const std::string &, const std::string &) {}, true},
      {"flush", [](const std::string &p, const std::string &) { GFileFunctions->FlushReadHandle(p.c_str()); }, false},
      {"open for writing",
       [](const std::string &, const std::string &o) { Platform::CloseFile(GFileFunctions->OpenWrite(o.c_str())); },
       false},
      {"open for appending",
       [](const std::string &, const std::string &o) { Platform::CloseFile(GFileFunctions->OpenAppend(o.c_str())); },
       false},
      {"output stream", [](const std::string &, const std::string &o) { QOFStream out(o.c_str()); out.Close(); },
       false},
  };
  for (const Case &c : cases) {
    // Puts back the first contents, which the round before overwrote, so that the pages read ahead
    // next are the old ones.
    dir.Write("changed.bin", before);
    FileServerHandle handle = functions->OpenReadHandle(path.c_str());
    ReadFirstPages(handle);
    // Changed in place behind the functions' back, then the step.
    dir.Write("changed.bin", after);
    c.step(path, other);
    StreamBlock block;
    // Page 4 was read ahead before the change. Old bytes here mean it was still held, new bytes
    // that it was read again.
    functions->ReadPage(block, handle, 4 * Page, Page);
    ExpectPage(block, c.held ? before : after, 4 * Page, Page, c.name);
    functions->CloseReadHandle(path.c_str(), handle);
  }
}

TEST(FileFunctionsReadAhead, ThreadsReadingFilesAtOnceGetTheirBytes) {
  TempDir dir;
  const int threads = 4;
  std::vector<std::string> data, paths;
  for (int t = 0; t < threads; ++t) {
    data.push_back(Pattern(64 * Page + 99 * t));
    // Each file is masked with its own value, 0, 37, 74 or 111, so bytes delivered to the wrong
    // thread differ from those expected.
    for (char &c : data.back()) c = char(c ^ (t * 37));
    paths.push_back(dir.Write("thread" + std::to_string(t) + ".bin", data.back()));
  }
  // Sized before the threads start and written at one index by each, so no lock is needed. The
  // threads only count, and the main thread does the checks.
  std::vector<int> wrong(threads, 0);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    // The index is captured by value because the loop goes on changing it. The rest is captured by
    // reference, which holds only because all threads are joined before these locals go away.
    workers.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        // A new buffer in each round opens the file again, so opening and closing also run against
        // the other threads' reads.
        Ref<FileBufferLoading> buffer = new FileBufferLoading(paths[t].c_str());
        Ref<QIStreamBuffer> current;
        for (uint32_t pos = 0; pos < data[t].size(); pos += Page) {
          StreamBlock block;
          buffer->FetchBlock(block, current, pos);
          // The length is compared first, so memcmp never runs over more bytes than the file has
          // at this place. In file 1 the last block has 99 bytes.
          if (block.length != std::min<size_t>(Page, data[t].size() - pos) ||
              std::memcmp(block.buffer->Data(), data[t].data() + pos, block.length) != 0)
            ++wrong[t];
        }
      }
    });
  }
  // After the joins the counts are final and can be read without a lock.
  for (std::thread &w : workers) w.join();
  for (int t = 0; t < threads; ++t) EXPECT_EQ(wrong[t], 0) << t;
}

// Keeps the arguments of each notification in order, one entry per call, so a test can see both
// how often it was told and with what.
class Requester : public RequestableObject {
public:
  void RequestDone(RequestContext *context, int result) override {
    contexts.push_back(context);
    results.push_back(result);
  }
  std::vector<RequestContext *> contexts;
  std::vector<int> results;
};

TEST(FileFunctions, PreloadNotifiesAtOnce) {
  Ref<Requester> requester = new Requester();
  RequestContext context;
  EXPECT_TRUE(DefaultFileFunctions()->Preload(requester, &context, 2, 0, 0, 1u << 30));
  // Checked straight after the call without any waiting, so the notification has to come from
  // inside Preload.
  ASSERT_EQ(requester->results.size(), 1u);
  EXPECT_EQ(requester->contexts[0], &context);
  EXPECT_EQ(requester->results[0], 0);
  // Without a requester there is no one to notify, and the call still succeeds.
  EXPECT_TRUE(DefaultFileFunctions()->Preload(nullptr, nullptr, 2, 0, 0, 10));
}

TEST(FileFunctions, DeleteDataFile) {
  TempDir dir;
  std::string file = dir.Write("ro.txt", "x");
  // Leaves the owner nothing but the right to read, since deleting has to work on read-only files
  // too.
  fs::permissions(file, fs::perms::owner_read, fs::perm_options::replace);
  EXPECT_TRUE(DeleteDataFile(file.c_str()));
  EXPECT_FALSE(fs::exists(file));
  // A missing file is a failure for DeleteDataFile but a success for DeleteDataFileIfExists, which
  // promises only that the file is gone.
  EXPECT_FALSE(DeleteDataFile(file.c_str()));
  EXPECT_TRUE(DeleteDataFileIfExists(file.c_str()));
  std::string other = dir.Write("other.txt", "y");
  EXPECT_TRUE(FileAccessible(other.c_str()));
  EXPECT_TRUE(DeleteDataFileIfExists(other.c_str()));
  EXPECT_FALSE(FileAccessible(other.c_str()));
}

TEST(FileFunctions, CopyFile) {
  TempDir dir;
  std::string data = Pattern(9000);
  std::string source = dir.Write("Source.bin", data);
  std::string target = dir.Write("target.bin", "old");
  // The same file named in another case is left alone.
  std::string sameOtherCase = dir.Path().string() + "/SOURCE.BIN";
  // On a host that tells cases apart, a plain copy would create a second file under this name. The
  // two checks show that no such file appears and that the source keeps its contents.
  GFileFunctions->CopyFile(source.c_str(), sameOtherCase.c_str());
  EXPECT_TRUE(TempDir::Read(source) == data);
  EXPECT_FALSE(fs::exists(sameOtherCase));

  GFileFunctions->CopyFile(source.c_str(), target.c_str());
  EXPECT_TRUE(TempDir::Read(target) == data);
  // A missing source leaves the destination as it was.
  GFileFunctions->CopyFile((dir / "missing.bin").c_str(), target.c_str());
  EXPECT_TRUE(TempDir::Read(target) == data);
}

TEST(FileFunctions, ComparePrefixNoCase) {
  // The result is 0 for a match and 1 otherwise, with no ordering. A text shorter than the prefix
  // does not match, and an empty prefix matches anything. '[' and '{' are 0x20 apart like the two
  // cases of a letter, so folding must be limited to letters.
  struct { const char *text, *prefix; int expected; } cases[] = {
      {"Data\\X", "data\\", 0}, {"dat", "data", 1}, {"anything", "", 0},
      {"DATA", "data", 0},      {"dXta", "data", 1}, {"[", "{", 1},
  };
  for (auto c : cases) EXPECT_EQ(ComparePrefixNoCase(c.text, c.prefix), c.expected) << c.text << " " << c.prefix;
}

TEST(FileServerGameFunctions, ReportReadError) {
  // Makes the text visible in the output by putting a word before the key it is asked for. It
  // stays installed for the whole process until replaced.
  SetReadErrorTextSource([](const char *key) { return RString("Damaged: ", key); });
  {
    LineCapture capture;
    GFileServerFunctions->ReportReadError(0xDEAD, "a.bin", true); // a code without a text
    // The code is printed in lower-case hexadecimal without a prefix. The flag passed as true adds
    // the second line, which shows the text to the user.
    std::vector<std::string> expected = {"report: Error dead reading file 'a.bin'",
                                         "errorMessage: Damaged: STR_DAMAGED_DISC"};
    EXPECT_EQ(capture.lines, expected);
  }
  {
    LineCapture capture;
    GFileServerFunctions->ReportReadError(0xDEAD, "a.bin", false);
    std::vector<std::string> expected = {"report: Error dead reading file 'a.bin'"};
    EXPECT_EQ(capture.lines, expected);
  }
  {
    LineCapture capture;
    // 32 prints as 20 in hexadecimal. The platform has a text for this code, so a log line follows
    // the report.
    GFileServerFunctions->ReportReadError(32, "b.bin", false);
    ASSERT_EQ(capture.lines.size(), 2u);
    EXPECT_EQ(capture.lines[0], "report: Error 20 reading file 'b.bin'");
    EXPECT_EQ(capture.lines[1], "log:   " + Platform::ErrorText(32));
  }
  // With no source installed, the key itself serves as the text.
  SetReadErrorTextSource(nullptr);
  EXPECT_STREQ(GFileServerFunctions->ReadErrorText(), "STR_DAMAGED_DISC");
}

// ---- file tracker ------------------------------------------------------------------

struct RecordOpen {
  // Keeps a reference, so copies of this object write to the same list, and the list has to
  // outlive the tracker.
  explicit RecordOpen(std::vector<std::string> &names) : names(names) {}
  void operator()(const char *name) { names.emplace_back(name); }
  std::vector<std::string> &names;
};

TEST(TrackFiles, RecordsOpensWhileInstalledAndRestores) {
  TempDir dir;
  std::string a = dir.Write("a.txt", "aaa");
  std::string b = dir.Write("b.txt", "bbbb");
  QIFileServerFunctions *before = GFileFunctions;
  std::vector<std::string> outer, inner;
  {
    // Installing happens in the constructor and restoring in the destructor, so trackers must end
    // in the reverse order of their creation, as scopes ensure.
    TrackFiles<RecordOpen> tracker(outer);
    EXPECT_EQ(GFileFunctions, &tracker);
    EXPECT_EQ(tracker.GetPrevious(), before);
    QIFStream in;
    in.Open(a.c_str());
    EXPECT_EQ(in.GetChar(), 'a'); // page reads go through to the previous functions
    {
      TrackFiles<RecordOpen> nested(inner);
      // The inner tracker records the name and passes the call on to the outer one, which records
      // it too.
      EXPECT_EQ(FileSizeByName(b.c_str()), 4u);
    }
    EXPECT_EQ(GFileFunctions, &tracker);
    EXPECT_TRUE(QIFStream::FileExists(b.c_str()));
  }
  EXPECT_EQ(GFileFunctions, before);
  // One "a" from the stream, one "b" through the nested tracker and one from FileExists. The inner
  // list has only the call made while it was installed.
  EXPECT_EQ(outer, (std::vector<std::string>{a, b, b}));
  EXPECT_EQ(inner, (std::vector<std::string>{b}));
  QIFStream after;
  // Opened after the tracker is gone, so the list must not grow.
  after.Open(a.c_str());
  EXPECT_EQ(outer.size(), 3u);
}

} // namespace
