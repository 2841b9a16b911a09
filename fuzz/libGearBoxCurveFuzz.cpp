// Gearboxes and steering curves from configuration text: an arbitrary
// "gearBox" array loaded with a top speed from the input's tail, then 100
// gear choices with speeds and shift limits from the tail at rising world
// times, neutral and requests; an arbitrary "inputTurnCurve" entry loaded as
// a curve family and evaluated over a grid and at values from the tail.
#include <cstdint>
#include <cstring>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "lib/GroundVehicles/curveTables.hpp"
#include "lib/GroundVehicles/gearBox.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  ParamFile file;
  if (file.ParseText(reinterpret_cast<const char *>(data), size, "config.cpp") == LSOK) {
    FuzzBytes bytes(data + (size > 64 ? size - 64 : 0), size > 64 ? 64 : size);
    Glob().time = bytes.Int();

    GearBox box;
    box.Load(file.FindEntry("gearBox"), bytes.SmallOrAnyFloat(2.0f));
    for (int i = 0; i < 100; ++i) {
      Glob().time = int32_t(uint32_t(Glob().time) + bytes.Byte() * 7u);
      (void)box.Change(bytes.SmallOrAnyFloat(0.5f), bytes.SmallOrAnyFloat(0.02f));
      const uint8_t kind = bytes.Byte();
      if (kind % 16 == 0) (void)box.Neutral();
      if (kind % 16 == 1) box.RequestUp(int(bytes.Byte()) - 8, bytes.SmallOrAnyFloat(0.01f));
      if (kind % 16 == 2) box.RequestDown(int(bytes.Byte()) - 8, bytes.SmallOrAnyFloat(0.01f));
      (void)box.GetRatio();
    }

    ConfigCurve3D curve;
    if (ParamEntryPtr entry = file.FindEntry("inputTurnCurve")) (void)curve.Load(*entry);
    float sum = 0;
    for (int a = -4; a <= 40; ++a)
      for (int b = -2; b <= 2; ++b) sum += curve.Evaluate(float(a) * 1.5f, float(b) * 0.5f);
    for (int i = 0; i < 8; ++i) sum += curve.Evaluate(bytes.AnyFloat(), bytes.AnyFloat());
    volatile float sink = sum;
    (void)sink;
  }
  GFrameFunctions = previousFrame;
  return 0;
}
