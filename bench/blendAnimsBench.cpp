// Bone weight lists: BlendAnimSelections::AddWeighted of two sorted lists
// of 60 bones (half of them shared), in merges per second, beside
// std::merge of the same two sorted arrays into a third, and beside the
// floor: the walk the list must make, on plain arrays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "lib/Soldiers/blendAnims.hpp"

namespace {

constexpr int Bones = 60;

// This list holds the even bones 0..118, the other the bones 60..179 of
// every second step, so that half of the other's bones are shared.
void MakeLists(BlendAnimSelections &self, BlendAnimSelections &other) {
  for (int i = 0; i < Bones; ++i) self.Add(BlendAnimInfo{2 * i, 1});
  for (int i = 0; i < Bones; ++i) other.Add(BlendAnimInfo{i < Bones / 2 ? 2 * i + 60 : 2 * i + 61, 0.5f});
}

void BM_AddWeighted(benchmark::State &state) {
  BlendAnimSelections self, other;
  MakeLists(self, other);
  BlendAnimSelections work;
  work.Realloc(2 * Bones);
  for (auto _ : state) {
    work.Resize(Bones);
    std::copy(self.begin(), self.end(), work.begin());
    work.AddWeighted(other, 0.5f);
    benchmark::DoNotOptimize(work.Data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_AddWeighted);

// The floor: the walk the list must make (over this list as it grows,
// appending what it lacks) on plain arrays with room for every append.
void BM_RequiredWalk(benchmark::State &state) {
  BlendAnimSelections self, other;
  MakeLists(self, other);
  std::vector<BlendAnimInfo> b(other.begin(), other.end()), work(2 * Bones);
  for (auto _ : state) {
    std::copy(self.begin(), self.end(), work.begin());
    int n = Bones, i = 0, j = 0;
    const int m = static_cast<int>(b.size());
    while (i < m && j < n) {
      if (b[size_t(i)].bone == work[size_t(j)].bone) {
        work[size_t(j)].weight += 0.5f * b[size_t(i)].weight;
        ++i;
        ++j;
      } else if (b[size_t(i)].bone < work[size_t(j)].bone) {
        work[size_t(n++)] = BlendAnimInfo{b[size_t(i)].bone, 0.5f * b[size_t(i)].weight};
        ++i;
      } else {
        ++j;
      }
    }
    for (; i < m; ++i) work[size_t(n++)] = BlendAnimInfo{b[size_t(i)].bone, 0.5f * b[size_t(i)].weight};
    benchmark::DoNotOptimize(work.data());
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_RequiredWalk);

// The peer: the same arrays merged into a third, the copy of the first
// list included as in the loop above.
void BM_StdMerge(benchmark::State &state) {
  BlendAnimSelections self, other;
  MakeLists(self, other);
  std::vector<BlendAnimInfo> a(self.begin(), self.end()), b(other.begin(), other.end()), out(2 * Bones);
  std::vector<BlendAnimInfo> copy(Bones);
  for (auto _ : state) {
    std::copy(a.begin(), a.end(), copy.begin());
    std::merge(copy.begin(), copy.end(), b.begin(), b.end(), out.begin(),
               [](const BlendAnimInfo &x, const BlendAnimInfo &y) { return x.bone < y.bone; });
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_StdMerge);

} // namespace
