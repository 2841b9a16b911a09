// Several threads reading many files through one file server at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "El/QStream/fileBuffer.hpp"
#include "fileServerTestSupport.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// Installs a server as the global file functions while it lives.
class InstallFunctions {
public:
  explicit InstallFunctions(QIFileServerFunctions *functions) : _previous(GFileFunctions) {
    GFileFunctions = functions;
  }
  ~InstallFunctions() { GFileFunctions = _previous; }

private:
  QIFileServerFunctions *_previous;
};

TEST(FileServerStressTest, EightThreadsReadTwoHundredFiles) {
  const int fileCount = 200;
  const int threadCount = 8;
  testsupport::TempDir dir;
  std::vector<std::string> names, contents;
  std::mt19937 random(12345);
  for (int i = 0; i < fileCount; ++i) {
    // Sizes around page boundaries and some empty files.
    size_t size = (i % 10 == 0) ? 0 : random() % (5 * 4096 + 1);
    if (i % 7 == 0) size = 4096 * (1 + i % 3);
    std::string data(size, '\0');
    for (auto &c : data) c = static_cast<char>(random());
    contents.push_back(data);
    names.push_back(dir.Write("Folder " + std::to_string(i % 5) + "/file" + std::to_string(i) + ".bin", data));
  }

  fstest::TestServer server;
  // A small cache, so that pages are dropped while other threads read.
  server.SetCacheLimit(64 * 1024);
  InstallFunctions install(&server);

  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t) {
    threads.emplace_back([&, t] {
      std::vector<int> order(fileCount);
      for (int i = 0; i < fileCount; ++i) order[i] = i;
      std::shuffle(order.begin(), order.end(), std::mt19937(t));
      for (int i : order) {
        QIFStream in;
        in.Open(names[i].c_str());
        std::string read(contents[i].size() + 10, '\0');
        int got = in.Read(read.data(), static_cast<int>(read.size()));
        read.resize(got < 0 ? 0 : size_t(got));
        if (read != contents[i]) ++mismatches;
        // Every few files, a reader flushes or updates the server as well.
        if (i % 50 == t) server.Update();
      }
    });
  }
  for (auto &thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);

  server.Clear();
  EXPECT_EQ(server.CachedPageCount(), 0);
  EXPECT_EQ(server.GetHandleCache().Count(), 0);
}

} // namespace
