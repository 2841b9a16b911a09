// Materials: 1,000 generated ".qzmat" files loaded through the material
// bank (its unused cache flushed between rounds), then every material's
// binary record written and read back, in materials/s; and the bank's
// lookup of a material in use, in ns per lookup.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/QStream/serializeBin.hpp"
#include "Es/Platform/files.hpp"
#include "bench/benchSmoke.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Engine/engDummy.hpp"
#include "tests/support/tempDir.hpp"

namespace {

constexpr int FileCount = benchsmoke::Size(1000, 50);

// The constructor writes the files under the temporary folder and then makes that folder current,
// so the relative names in `names` lead to them. `dir` has to live as long as the names are used.
struct Corpus {
  testsupport::TempDir dir;
  std::vector<RStringB> names;
  Corpus() {
    (void)Platform::CreateFolders(dir.Path().string() + "/data/x");
    char name[64], text[512];
    for (int i = 0; i < FileCount; ++i) {
      std::snprintf(name, sizeof name, "data\\m%04d.qzmat", i);
      names.emplace_back(name);
      // The index varies the text, so no two files hold the same material: file 7 gets a first
      // diffuse value of 1.5 (7 % 3 = 1) and specularPower 7. The returned length leaves out the
      // terminating zero, so the zero isn't written to disk.
      int length = std::snprintf(text, sizeof text,
                                 "diffuse[]={%d.5,0.5,0.5,1}; specularPower=%d;\n"
                                 "pixelShaderID=\"NormalMap\"; vertexShaderID=\"NormalMap\";\n"
                                 "renderFlags[]={\"NoZWrite\"};\n"
                                 "class texGen0 {}; class texGen1 { uvSource=\"Tex1\"; };\n"
                                 "class stage1 { texture=\"#(argb,8,8,3)color(0.5,0.5,1,1)\"; texGen=1; };\n"
                                 "class stage3 { texture=\"#(argb,8,8,3)color(1,1,1,1)\"; filter=\"Trilinear\"; };\n",
                                 i % 3, i);
      std::snprintf(name, sizeof name, "/data/m%04d.qzmat", i);
      if (!Platform::WriteFileAtomic(dir.Path().string() + name, text, size_t(length))) std::abort();
    }
    (void)Platform::SetCurrentFolder(dir.Path().string());
  }
};

Corpus &TheCorpus() {
  static Corpus corpus;
  return corpus;
}

void BM_MaterialLoadAndRecords(benchmark::State &state) {
  // Taken before the loop, so writing the files on first use is not timed.
  Corpus &corpus = TheCorpus();
  EngineDummy engine;
  GEngine = &engine;
  int64_t checksum = 0;
  for (auto _ : state) {
    std::vector<Ref<TexMaterial>> materials;
    materials.reserve(FileCount);
    for (const RStringB &name : corpus.names) materials.push_back(GTexMaterialBank().New(TexMaterialKey(name)));
    for (Ref<TexMaterial> &material : materials) {
      QOStrStream out;
      {
        // The inner scope ends the save stream before the bytes of `out` are read back.
        SerializeBinStream save(&out);
        (void)material->SerializeBin(save);
      }
      QIStrStream in(out.Data(), out.DataSize());
      SerializeBinStream load(&in);
      TexMaterial copy(TexMaterialKey(RStringB("$copy")), load);
      // Uses values from the copy that was read back, so the loading has a visible result.
      checksum += copy.GetLastStage() + int64_t(copy.GetSpecularPower());
    }
    // Order matters: these references keep the materials in use, so they must go before the flush.
    // Otherwise the next round would find the materials in the bank and load no files.
    materials.clear();
    GTexMaterialBank().FlushUnused();
  }
  benchmark::DoNotOptimize(checksum);
  state.SetItemsProcessed(state.iterations() * FileCount);
  GTexMaterialBank().FlushUnused();
  // The engine is a local object, so the global pointer is cleared before it goes out of scope.
  GEngine = nullptr;
}
BENCHMARK(BM_MaterialLoadAndRecords)->Unit(benchmark::kMillisecond);

void BM_MaterialBankLookup(benchmark::State &state) {
  Corpus &corpus = TheCorpus();
  EngineDummy engine;
  GEngine = &engine;
  {
    // Holds a reference to every material for the whole loop, so letting `found` go never drops
    // the last one and each lookup meets a material in use. The block releases them before the
    // flush below.
    std::vector<Ref<TexMaterial>> live;
    for (const RStringB &name : corpus.names) live.push_back(GTexMaterialBank().New(TexMaterialKey(name)));
    // A name from the middle of the set: with 1000 files, number 500.
    TexMaterialKey key(corpus.names[FileCount / 2]);
    for (auto _ : state) {
      Ref<TexMaterial> found = GTexMaterialBank().New(key);
      benchmark::DoNotOptimize(found.GetRef());
    }
  }
  GTexMaterialBank().FlushUnused();
  GEngine = nullptr;
}
BENCHMARK(BM_MaterialBankLookup);

} // namespace
