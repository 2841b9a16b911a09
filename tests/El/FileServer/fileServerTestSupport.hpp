#pragma once
// A file server whose file reads can be counted or made to fail, whose
// preload requests are recorded.

#include <atomic>
#include <string>
#include <vector>

#include "El/FileServer/fileServerST.hpp"
#include "Es/Platform/errors.hpp"

namespace fstest {

class TestServer : public FileServerST {
public:
  struct Preloaded {
    std::string name;
    int priority;
    uint32_t start, size;
  };

  // Without a preload list unless asked for, so that no "preload.ini"
  // handle of the working folder joins the handle cache.
  explicit TestServer(bool readPreloadList = false) : _readPreloadList(readPreloadList) {}

  void LoadPreloadList() override {
    if (_readPreloadList) FileServerST::LoadPreloadList();
  }
  bool PreloadFile(int priority, const RString &name, uint32_t start, uint32_t size) override {
    preloaded.push_back({name.Data(), priority, start, size});
    return FileServerST::PreloadFile(priority, name, start, size);
  }

  std::atomic<int> reads{0};
  // A system error code every read fails with (0: reads succeed).
  std::atomic<uint32_t> failWith{0};
  std::vector<Preloaded> preloaded;

protected:
  int64_t ReadFromFile(Platform::FileHandle file, void *data, size_t size, uint64_t offset) override {
    ++reads;
    if (uint32_t error = failWith.load()) {
      Platform::SetLastError(error);
      return -1;
    }
    return FileServerST::ReadFromFile(file, data, size, offset);
  }
  int64_t ReadFromFileScattered(Platform::FileHandle file, const Platform::ReadSpan *spans, size_t count,
                                uint64_t offset) override {
    ++reads;
    if (uint32_t error = failWith.load()) {
      Platform::SetLastError(error);
      return -1;
    }
    return FileServerST::ReadFromFileScattered(file, spans, count, offset);
  }

private:
  bool _readPreloadList;
};

} // namespace fstest
