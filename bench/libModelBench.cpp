// The binary model form: loading a model whose levels are all permanent and
// saving it, in MB/s of file, beside liblzo2 alone on the same arrays (a raw
// read plus lzo1x_decompress_safe; lzo1x_999_compress).
#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <cstring>
#include <string>
#include <vector>

#include "El/QStream/lzoCompress.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Shape/shape.hpp"

namespace {

constexpr int Faces = 20000;

// A strip of triangles with varied positions, normals and coordinates.
Ref<Shape> MakeLevel(int faces) {
  Ref<Shape> level = new Shape;
  // Face f uses vertices f, f + 1 and f + 2, so the last face needs vertex faces + 1; 90 faces
  // take 92 vertices.
  int n = faces + 2;
  (void)level->Resize(n);
  level->TexCoord(0).Init(0, 0, 1, 1);
  for (int i = 0; i < n; ++i) {
    // Integer division gives each pair of vertices one x, while y alternates between 0 and 1.
    // Vertex 5 gets x 0.02, y 1 and z 0.003, as 5 * 7919 leaves 3 modulo 101.
    float x = float(i / 2) * 0.01f, y = float(i % 2), z = float((i * 7919) % 101) * 0.001f;
    level->SetPos(i) = Vector3P(x, y, z);
    // The middle component is 1, so the vector never has zero length when it is normalized.
    level->SetNormal(i, Vector3P(z, 1, x).Normalized());
    // Both coordinates run from 0 to 1 inclusive, the span given to Init; the periods 97 and 13
    // differ, so pairs repeat only after 1261 vertices.
    level->TexCoord(0).SetUV(i, float(i % 97) / 96.0f, float(i % 13) / 12.0f);
  }
  for (int f = 0; f < faces; ++f) level->AddFaceOnly(Poly{f, f + 1, f + 2});
  level->SetSingleSection(SectionProperties());
  level->CalculateMinMax();
  return level;
}

// Geometry and memory levels and one graphical level: all permanent.
struct Corpus {
  Corpus() {
    Ref<LODShape> m = new LODShape;
    m->SetName(RString("bench"));
    m->AddShape(MakeLevel(90), 1);
    m->AddShape(MakeLevel(Faces), 1e13f);
    m->AddShape(MakeLevel(Faces / 2), 1e15f);
    model = m;
    QOStrStream out;
    (void)model->SaveBinary(out);
    // Copies the bytes, since `out` ends with the constructor.
    file.assign(out.Data(), out.DataSize());
    // The level arrays the file compresses.
    for (int l = 0; l < model->NLevels(); ++l) {
      const Shape *s = model->LevelShape(l);
      // Appends to both lists together, so packedArrays[i] is the packed form of arrays[i]; the
      // decompression loop relies on that to size its output.
      auto add = [&](const void *p, size_t n) {
        std::vector<uint8_t> raw(static_cast<const uint8_t *>(p), static_cast<const uint8_t *>(p) + n);
        std::vector<uint8_t> packed;
        (void)LzoCompress(raw.data(), raw.size(), packed);
        arrays.push_back(raw);
        packedArrays.push_back(packed);
      };
      add(s->Positions().Data(), size_t(s->Positions().Size()) * sizeof(Vector3P));
      // Normals and coordinate pairs are taken as 4 bytes an element, so 20,002 normals make
      // 80,008 bytes.
      add(s->Normals().RawData(), size_t(s->Normals().Size()) * 4);
      add(s->TexCoord(0).Pairs().RawData(), size_t(s->TexCoord(0).Pairs().Size()) * 4);
    }
  }
  Ref<LODShape> model;
  std::string file;
  std::vector<std::vector<uint8_t>> arrays, packedArrays;
};

const Corpus &Data() {
  // Built once on first use and then shared read-only; callers fetch it before their loop to keep
  // the building out of the timing.
  static Corpus corpus;
  return corpus;
}

void BM_BinaryModelLoad(benchmark::State &state) {
  const Corpus &c = Data();
  for (auto _ : state) {
    // A new model each round, released at the end of the body, so its destruction is timed with
    // the load.
    Ref<LODShape> m = new LODShape;
    QIStrStream in(c.file.data(), uint32_t(c.file.size()));
    // A streaming model would not have all its levels loaded, and its time could not stand beside
    // the full decompression, so it counts as an error too.
    if (!m->LoadBinaryFile(in) || m->IsStreaming()) state.SkipWithError("load failed or streamed");
    benchmark::DoNotOptimize(m.GetRef());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.file.size()));
}
BENCHMARK(BM_BinaryModelLoad)->Unit(benchmark::kMillisecond);

void BM_RawReadAndLzoDecompressSafe(benchmark::State &state) {
  const Corpus &c = Data();
  static_cast<void>(lzo_init());
  std::vector<std::vector<uint8_t>> memory;
  // Output buffers get the unpacked sizes and are allocated before the loop, so only copying and
  // decompression are timed.
  for (const auto &a : c.arrays) memory.emplace_back(a.size());
  std::vector<char> copy(c.file.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), c.file.data(), c.file.size());
    for (size_t i = 0; i < c.packedArrays.size(); ++i) {
      // Goes in as the room available and comes back as the length written, so it is set afresh
      // for every call.
      lzo_uint length = memory[i].size();
      int rc = lzo1x_decompress_safe(c.packedArrays[i].data(), c.packedArrays[i].size(), memory[i].data(), &length,
                                     nullptr);
      benchmark::DoNotOptimize(rc);
    }
  }
  // Counts the file size, not the array sizes, so the MB/s compares directly with the model load.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.file.size()));
}
BENCHMARK(BM_RawReadAndLzoDecompressSafe)->Unit(benchmark::kMillisecond);

void BM_BinaryModelSave(benchmark::State &state) {
  const Corpus &c = Data();
  for (auto _ : state) {
    QOStrStream out;
    if (c.model->SaveBinary(out) != LSOK) state.SkipWithError("save failed");
    benchmark::DoNotOptimize(out.Data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.file.size()));
}
BENCHMARK(BM_BinaryModelSave)->Unit(benchmark::kMillisecond);

void BM_Lzo999AloneOnTheArrays(benchmark::State &state) {
  const Corpus &c = Data();
  static_cast<void>(lzo_init());
  // Scratch memory the compressor requires, allocated once and reused for every array.
  std::vector<uint8_t> work(LZO1X_999_MEM_COMPRESS);
  for (auto _ : state) {
    for (const auto &a : c.arrays) {
      // Data that does not compress can grow, so the buffer is sized by the bound and not by the
      // input; its allocation is part of the timed work.
      std::vector<uint8_t> packed(LzoCompressBound(a.size()));
      lzo_uint packedSize = packed.size();
      lzo1x_999_compress(a.data(), a.size(), packed.data(), &packedSize, work.data());
      benchmark::DoNotOptimize(packedSize);
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(c.file.size()));
}
BENCHMARK(BM_Lzo999AloneOnTheArrays)->Unit(benchmark::kMillisecond);

} // namespace
