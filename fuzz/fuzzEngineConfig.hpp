#pragma once
// The set-up shared by the fuzz targets that read a vehicle's network
// messages: a quiet frame, the engine double, the game clock at a fixed
// time and the target's configuration text parsed, all put back after the
// run. The run gets the input as fuzz bytes; it does not run when the text
// does not parse.
#include <cstddef>
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

template <size_t N, class Run>
int FuzzWithEngineConfig(const char (&config)[N], int32_t time, const uint8_t *data, size_t size, Run run) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  static EngineDummy *engine = new EngineDummy();
  Engine *previousEngine = GEngine;
  GEngine = engine;
  Glob().time = time;
  Pars().Clear();
  if (Pars().ParseText(config, N - 1, "config.cpp") == LSOK) {
    FuzzBytes in(data, size);
    run(in);
  }
  Pars().Clear();
  GEngine = previousEngine;
  GFrameFunctions = previousFrame;
  return 0;
}

// A vector of three fuzz floats: small steps mostly, any bit pattern sometimes.
inline Vector3P FuzzSmallOrAnyVector(FuzzBytes &in, float step) {
  const float x = in.SmallOrAnyFloat(step), y = in.SmallOrAnyFloat(step);
  return Vector3P(x, y, in.SmallOrAnyFloat(step));
}
