// Skeletal animations: converting a 100-phase, 200-bone raw animation (read,
// relative transforms, encoding, the LZO1X-999 write of the converted form),
// beside lzo1x_999_compress alone on the same transform bytes; reading the
// converted form back and decoding every transform.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <lzo/lzo1x.h>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "El/QStream/serializeBin.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "tests/support/rtmWriter.hpp"

namespace {

// Times both directions of the animation format: raw file to converted bytes, and converted bytes
// back to decoded transforms. TheCorpus() builds the skeleton once and writes one raw animation to
// disk, which LoadRaw turns into a new AnimationRT on each call and Save serializes into a string.
// The LZO benchmark compresses the same transforms by itself, which shows how much of the
// conversion is compression. Each animation from LoadRaw is removed from GAnimationRTCache() by
// its caller once it has been used.
constexpr int Bones = 200;
constexpr int Phases = 100;

// Gives the skeleton pairs, the raw file's name list and the bones of each phase one spelling, b0
// to b199, so that all three refer to the same bones.
std::string BoneName(int i) {
  std::string name(1, 'b');
  name.append(std::to_string(i));
  return name;
}

struct Corpus {
  Corpus() {
    std::string pairs;
    for (int i = 0; i < Bones; ++i) {
      if (i) pairs.append(", ");
      // A chain of ten-bone limbs, so the relative transforms have parents.
      pairs.append("\"").append(BoneName(i)).append("\", \"").append(i % 10 ? BoneName(i - 1) : "").append("\"");
    }
    const std::string text = "class CfgSkeletons { class Bench { skeletonInherit = \"\"; isDiscrete = 0; "
                             "skeletonBones[] = {" + pairs + "}; }; };";
    static_cast<void>(cfg.ParseText(text.c_str(), text.size(), "model.cfg"));
    skeleton = new Skeleton("Bench", (cfg >> "CfgSkeletons").GetPointer());
    testsupport::RtmFile raw;
    for (int i = 0; i < Bones; ++i) raw.boneNames.push_back(BoneName(i));
    for (int p = 0; p < Phases; ++p) {
      testsupport::RtmPhase phase;
      phase.time = float(p) / float(Phases);
      for (int i = 0; i < Bones; ++i) {
        // A turn about the Y axis that differs between neighbouring bones and between phases. For
        // phase 50 and bone 20 the angle is 0.01 * 70 = 0.7 rad and the position is (0.2, 1, 5).
        const float a = 0.01f * float(p + i), c = std::cos(a), s = std::sin(a);
        phase.bones.push_back({BoneName(i), {c, 0, -s, 0, 1, 0, s, 0, c, 0.01f * float(i), 1.0f, 0.1f * float(p)}});
      }
      raw.phases.push_back(phase);
    }
    // "RTM_0101" with more than three phases loads the rest from its file.
    rawPath = "animation-bench-input.rtm";
    QOFStream out;
    out.SetDirect(true);
    out.Open(rawPath.c_str());
    const std::string bytes = testsupport::WriteRtm(raw);
    out.Write(bytes.data(), uint32_t(bytes.size()));
    // The file has to be complete before LoadRaw reads it through the same relative path.
    out.Close();
  }
  ParamFile cfg;
  Ref<Skeleton> skeleton;
  std::string rawPath;
};

Corpus &TheCorpus() {
  static Corpus corpus;
  return corpus;
}

Ref<AnimationRT> LoadRaw() {
  AnimationRTName name;
  name.name = TheCorpus().rawPath.c_str();
  name.skeleton = TheCorpus().skeleton;
  name.reversed = true;
  Ref<AnimationRT> animation = new AnimationRT(name);
  // Done here so that callers can go straight on to reading phases or serializing.
  animation->LockData(true);
  return animation;
}

std::string Save(AnimationRT &animation) {
  QOStrStream out;
  SerializeBinStream f(&out);
  animation.SerializeBin(TheCorpus().skeleton, f);
  // Copies the bytes, since out ends with this function. The explicit size keeps zero bytes inside
  // the data.
  return std::string(out.Data(), out.DataSize());
}

void BM_ConvertRawAnimation(benchmark::State &state) {
  for (auto _ : state) {
    Ref<AnimationRT> animation = LoadRaw();
    benchmark::DoNotOptimize(Save(*animation));
    GAnimationRTCache().Remove(animation);
  }
  state.counters["phases/s"] = benchmark::Counter(double(state.iterations()) * Phases, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertRawAnimation)->Unit(benchmark::kMillisecond);

void BM_Lzo999AloneOnTheTransforms(benchmark::State &state) {
  Ref<AnimationRT> animation = LoadRaw();
  std::vector<std::vector<uint8_t>> phases;
  for (int p = 0; p < animation->GetLoadedPhaseCount(); ++p) {
    const auto &phase = animation->GetPhase(p);
    const auto *bytes = reinterpret_cast<const uint8_t *>(phase.data());
    // The bytes are copied out, so the animation can be dropped before timing starts. Each phase
    // stays a separate block and is compressed separately.
    phases.emplace_back(bytes, bytes + phase.size() * sizeof(BoneTransformCompressed));
  }
  GAnimationRTCache().Remove(animation);
  // LZO requires this call before any other use of the library.
  static_cast<void>(lzo_init());
  // Allocated once, outside the timed loop. The output has 200 * 14 * 2 + 64 = 5664 bytes; LZO can
  // make incompressible input slightly larger, so this must stay above the size of a phase and
  // grow with it.
  std::vector<uint8_t> work(LZO1X_999_MEM_COMPRESS), packed(Bones * 14 * 2 + 64);
  for (auto _ : state) {
    for (const auto &phase : phases) {
      lzo_uint packedSize = packed.size();
      lzo1x_999_compress(phase.data(), phase.size(), packed.data(), &packedSize, work.data());
      benchmark::DoNotOptimize(packedSize);
    }
  }
  state.counters["phases/s"] = benchmark::Counter(double(state.iterations()) * Phases, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Lzo999AloneOnTheTransforms)->Unit(benchmark::kMillisecond);

void BM_ReadConvertedAndDecode(benchmark::State &state) {
  Ref<AnimationRT> source = LoadRaw();
  std::string converted = Save(*source);
  GAnimationRTCache().Remove(source);
  converted[25] = 1; // every phase read with the file
  int64_t transforms = 0;
  for (auto _ : state) {
    QIStrStream in(converted.data(), uint32_t(converted.size()));
    // The braces matter: with parentheses this line would declare a function instead of an object.
    // A new animation per iteration makes every pass load from the bytes again.
    AnimationRT animation{AnimationRTName()};
    if (!animation.LoadBinary(TheCorpus().skeleton, in)) state.SkipWithError("load failed");
    for (int p = 0; p < animation.GetLoadedPhaseCount(); ++p)
      for (const BoneTransformCompressed &t : animation.GetPhase(p)) {
        benchmark::DoNotOptimize(t.Decode());
        ++transforms;
      }
  }
  // transforms is a total over all iterations, so the plain rate flag fits. With all 100 phases of
  // 200 bones loaded, each iteration adds 20,000.
  state.counters["transforms/s"] = benchmark::Counter(double(transforms), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadConvertedAndDecode)->Unit(benchmark::kMillisecond);

} // namespace
