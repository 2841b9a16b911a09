// Recoil curves: a "CfgRecoils" array of any length whose items are floats,
// integers, texts or nested arrays, built from the input bytes, read by
// name (and a missing name), then the segment, samples, segment checks,
// descriptions and the finished test at times from the remaining bytes
// (any float, infinities and NaN included).
#include <cstdint>
#include <cstdio>
#include <string>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/recoilFunction.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

class RecoilFuzzBytes : public FuzzBytes {
public:
  using FuzzBytes::FuzzBytes;
  // A time that mostly lies near the curve's points.
  float Time() {
    const uint8_t kind = Byte();
    if (kind < 200) return float(int(Byte()) - 32) / 64.0f;
    return AnyFloat();
  }
};

std::string RecoilFuzzItem(RecoilFuzzBytes &in, int depth) {
  char buffer[64];
  switch (in.Byte() % 5) {
  case 0: std::snprintf(buffer, sizeof buffer, "%d", int(in.Byte()) - 128); return buffer;
  case 1: std::snprintf(buffer, sizeof buffer, "%.9g", double(in.AnyFloat())); return buffer;
  case 2: {
    std::string text = "\"";
    const int length = in.Byte() % 8;
    for (int i = 0; i < length; ++i) {
      const char c = char(' ' + in.Byte() % 90);
      if (c != '"' && c != '\\') text += c;
    }
    return text + "\"";
  }
  case 3: {
    if (depth > 2) return "0";
    std::string nested = "{";
    const int n = in.Byte() % 4;
    for (int i = 0; i < n; ++i) nested += (i ? ", " : "") + RecoilFuzzItem(in, depth + 1);
    return nested + "}";
  }
  default: std::snprintf(buffer, sizeof buffer, "%d.%02d", in.Byte() % 4, in.Byte() % 100); return buffer;
  }
}

void ExerciseRecoilCurve(const RecoilFunction &curve, RecoilFuzzBytes &in) {
  (void)curve.GetName();
  for (int step = 0; step < 64 && in.More(); ++step) {
    const float t = in.Time();
    const int segment = curve.GetSegment(t);
    if (segment < -1 || segment >= curve.NPoints()) __builtin_trap();
    float a, b, c;
    curve.Sample(segment, t, a, b, c);
    curve.Sample(int(in.Byte()) - 4, t, a, b, c);
    (void)curve.IsSegmentDone(segment, t);
    (void)curve.IsSegmentDone(int(in.Byte()) - 4, t);
    RecoilSegment description;
    (void)curve.GetSegmentDescription(t, description);
    (void)curve.IsFinished(t);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  RecoilFuzzBytes in(data, size);
  std::string config = "class CfgRecoils {\n  curve[] = {";
  const int count = in.Byte() % 40;
  for (int i = 0; i < count; ++i) config += (i ? ", " : "") + RecoilFuzzItem(in, 0);
  config += "};\n  plain = 3;\n};\n";
  if (Pars().ParseText(config.c_str(), config.size(), "config.cpp") == LSOK) {
    for (const char *name : {"curve", "plain", "missing"}) {
      Ref<RecoilFunction> curve = new RecoilFunction(name);
      ExerciseRecoilCurve(*curve, in);
    }
  }
  Pars().Clear();
  GFrameFunctions = previousFrame;
  return 0;
}
