// A 20 MiB file (20,971,520 bytes) assembled from its 45,393 segments,
// received in order by an endpoint and written into a temporary folder, in
// segments per second. Beside it, in the same run: one memcpy of each
// segment's bytes into a 20 MiB buffer and one write of the buffer to a
// file of the same folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkComponent.hpp"
#include "tests/support/tempDir.hpp"

namespace {

constexpr int32_t FsbFileSize = 20 * 1024 * 1024;
constexpr int32_t FsbSegments = (FsbFileSize + FileSegmentSize - 1) / FileSegmentSize;

// The segments of the file as a sender cuts it, made once.
struct FsbSegmentSet {
  FsbSegmentSet() {
    segments.reserve(FsbSegments);
    for (int32_t i = 0; i < FsbSegments; ++i) {
      auto segment = std::make_unique<TransferFileMessage>();
      segment->path = "assembled.bin";
      segment->totSize = FsbFileSize;
      segment->totSegments = FsbSegments;
      segment->curSegment = i;
      segment->offset = i * FileSegmentSize;
      const int32_t length = std::min(FileSegmentSize, FsbFileSize - segment->offset);
      segment->data.Resize(length);
      for (int32_t k = 0; k < length; ++k) segment->data[k] = uint8_t(segment->offset + k);
      segments.push_back(std::move(segment));
    }
  }
  testsupport::TempDir folder;
  std::vector<std::unique_ptr<TransferFileMessage>> segments;
};

FsbSegmentSet &FsbSet() {
  static FsbSegmentSet set;
  return set;
}

// Runs the body with the set's folder as the working folder.
template <class Body>
void FsbInFolder(Body body) {
  const std::string previous = Platform::CurrentFolder();
  if (!Platform::SetCurrentFolder(FsbSet().folder.Path().string())) std::abort();
  body();
  if (!Platform::SetCurrentFolder(previous)) std::abort();
}

void BM_AssembleSegments(benchmark::State &state) {
  FsbSegmentSet &set = FsbSet();
  FsbInFolder([&] {
    for (auto _ : state) {
      NetworkComponent endpoint;
      int last = 0;
      for (const auto &segment : set.segments) last = endpoint.ReceiveFileSegment(*segment);
      if (last != 1) state.SkipWithError("the file was not stored");
      benchmark::DoNotOptimize(last);
    }
  });
  state.SetItemsProcessed(state.iterations() * FsbSegments);
}
BENCHMARK(BM_AssembleSegments)->Unit(benchmark::kMillisecond);

void BM_CopyAndWriteBaseline(benchmark::State &state) {
  FsbSegmentSet &set = FsbSet();
  FsbInFolder([&] {
    for (auto _ : state) {
      std::unique_ptr<uint8_t[]> buffer(new uint8_t[FsbFileSize]);
      for (const auto &segment : set.segments)
        std::memcpy(buffer.get() + segment->offset, segment->data.Data(), size_t(segment->data.Size()));
      QOFStream out;
      out.Open("copied.bin");
      out.Write(buffer.get(), uint32_t(FsbFileSize));
      out.Close();
      if (out.Failed()) state.SkipWithError("the file was not written");
      benchmark::ClobberMemory();
    }
  });
  state.SetItemsProcessed(state.iterations() * FsbSegments);
}
BENCHMARK(BM_CopyAndWriteBaseline)->Unit(benchmark::kMillisecond);

} // namespace
