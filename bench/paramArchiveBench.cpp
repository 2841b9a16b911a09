// Entry lookups in a 5000-entry class with and without the entry index,
// beside std::unordered_map over the same names; and saving and loading an
// archive of 100,000 members in text and binary form, in MB/s of the
// archive's bytes.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Platform/debugOutput.hpp"

namespace {

// Times two unrelated things with shared helpers. The lookup cases take one list from Names() and
// walk it in the same stride, so they differ only in the container searched. The archive cases
// send a Big through its own Serialize, which serves both saving and loading, and SaveBig also
// makes the bytes that the load case reads back. There range(0) picks the format: 0 is text, any
// other value binary.
void Quiet(const char *) {}

constexpr int EntryCount = 5000;

std::vector<std::string> Names() {
  std::vector<std::string> names;
  // Spellings alternate in case, but the number keeps each name distinct even when case is
  // ignored: 0 gives "mEMBER_0", 1 gives "Member_7919". The largest product, 4999 * 7919 =
  // 39,587,081, fits an int.
  for (int i = 0; i < EntryCount; ++i) names.push_back((i % 2 ? "Member_" : "mEMBER_") + std::to_string(i * 7919));
  return names;
}

void FillClass(ParamFile &file, const std::vector<std::string> &names) {
  for (size_t i = 0; i < names.size(); ++i) file.Add(RStringB(names[i].c_str()), int32_t(i));
}

void BM_FindEntryLinear(benchmark::State &state) {
  Platform::SetDebugOutputCapture(Quiet);
  std::vector<std::string> names = Names();
  ParamFile file;
  FillClass(file, names);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(file.FindEntry(names[i].c_str()));
    // 97 shares no factor with 5000, so the walk 0, 97, 194, ... reaches every name once in 5000
    // lookups before it repeats, and does not follow insertion order.
    i = (i + 97) % names.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindEntryLinear);

void BM_FindEntryIndexed(benchmark::State &state) {
  Platform::SetDebugOutputCapture(Quiet);
  std::vector<std::string> names = Names();
  ParamFile file;
  FillClass(file, names);
  // Called after the class is filled and before the loop, so its cost stays out of the lookup
  // time.
  file.OptimizeFind();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(file.FindEntry(names[i].c_str()));
    i = (i + 97) % names.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindEntryIndexed);

void BM_UnorderedMap(benchmark::State &state) {
  std::vector<std::string> names = Names();
  std::unordered_map<std::string, int> map;
  for (size_t i = 0; i < names.size(); ++i) map.emplace(names[i], int(i));
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(names[i]));
    i = (i + 97) % names.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMap);

constexpr int MemberCount = 100000;

struct Item : SerializeClass {
  int32_t id = 0;
  float weight = 0;
  RString label;
  LSError Serialize(ParamArchive &ar) override {
    PAR_CHECK(ar.Serialize("id", id, 1));
    PAR_CHECK(ar.Serialize("weight", weight, 1));
    PAR_CHECK(ar.Serialize("label", label, 1));
    return LSOK;
  }
};

// 100,000 members: 33,333 elements of three members each, and "items".
struct Big : SerializeClass {
  AutoArray<Item> items;
  Big() {
    items.Resize(MemberCount / 3);
    for (int i = 0; i < items.Size(); ++i) {
      items[i].id = i;
      items[i].weight = float(i) * 0.5f;
      items[i].label = "element";
    }
  }
  LSError Serialize(ParamArchive &ar) override { return ar.SerializeArray("items", items, 1); }
};

// An empty string means that serializing or writing failed; callers test for it.
std::string SaveBig(Big &big, bool binary) {
  ParamArchiveSave ar(1);
  if (big.Serialize(ar) != LSOK) return std::string();
  QOStrStream out;
  if (!ar.SaveStream(out, binary)) return std::string();
  // The explicit size keeps zero bytes in binary output from ending the string early.
  return std::string(out.Data(), out.DataSize());
}

void BM_ArchiveSave(benchmark::State &state) {
  Platform::SetDebugOutputCapture(Quiet);
  const bool binary = state.range(0) != 0;
  Big big;
  size_t bytes = 0;
  for (auto _ : state) {
    std::string data = SaveBig(big, binary);
    if (data.empty()) state.SkipWithError("save failed");
    bytes = data.size();
  }
  // Each format is rated by its own byte count, so the text and binary rates compare bytes, not
  // members, per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetLabel(binary ? "binary" : "text");
}
BENCHMARK(BM_ArchiveSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ArchiveLoad(benchmark::State &state) {
  Platform::SetDebugOutputCapture(Quiet);
  const bool binary = state.range(0) != 0;
  Big big;
  const std::string data = SaveBig(big, binary);
  for (auto _ : state) {
    QIStrStream in(data.data(), static_cast<uint32_t>(data.size()));
    ParamArchiveLoad ar(in, nullptr, binary);
    // The constructor fills all 33,333 elements before Serialize runs, so that fill and the
    // teardown are part of each timed pass.
    Big loaded;
    if (!ar.IsLoaded() || loaded.Serialize(ar) != LSOK) state.SkipWithError("load failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
  state.SetLabel(binary ? "binary" : "text");
}
BENCHMARK(BM_ArchiveLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
