#pragma once
// The set-up shared by the fuzz targets of the engine: a quiet frame, the
// engine double and the game clock at a fixed time, all put back after the
// run. FuzzWithEngineConfigText adds a configuration text parsed as
// "config.cpp" before the run and cleared after it (the run does not run when
// the text does not parse); FuzzWithEngineConfig hands the run the input as
// fuzz bytes, FuzzWithEngineConfigArchive as a loaded archive.
#include <cstddef>
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

// Runs run() with the quiet frame, the engine double and the game clock at
// time. The engine is made once per target and kept: the textures of every
// run stay in its bank.
template <class Run>
int FuzzWithEngine(int32_t time, Run run) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  static EngineDummy *engine = new EngineDummy();
  Engine *previousEngine = GEngine;
  GEngine = engine;
  const int32_t previousTime = Glob().time;
  Glob().time = time;
  run();
  Glob().time = previousTime;
  GEngine = previousEngine;
  GFrameFunctions = previousFrame;
  return 0;
}

// FuzzWithEngine with config parsed into the global configuration; run()
// runs only when it parses.
template <size_t N, class Run>
int FuzzWithEngineConfigText(const char (&config)[N], int32_t time, Run run) {
  return FuzzWithEngine(time, [&] {
    Pars().Clear();
    if (Pars().ParseText(config, N - 1, "config.cpp") == LSOK) run();
    Pars().Clear();
  });
}

// Runs run(archive) when the input loads as an archive text.
template <class Run>
void FuzzLoadArchive(const uint8_t *data, size_t size, Run run) {
  QIStrStream in(reinterpret_cast<const char *>(data), static_cast<uint32_t>(size));
  ParamArchiveLoad ar(in);
  if (ar.IsLoaded()) run(ar);
}

template <size_t N, class Run>
int FuzzWithEngineConfig(const char (&config)[N], int32_t time, const uint8_t *data, size_t size, Run run) {
  return FuzzWithEngineConfigText(config, time, [&] {
    FuzzBytes in(data, size);
    run(in);
  });
}

template <size_t N, class Run>
int FuzzWithEngineConfigArchive(const char (&config)[N], int32_t time, const uint8_t *data, size_t size, Run run) {
  return FuzzWithEngineConfigText(config, time, [&] { FuzzLoadArchive(data, size, run); });
}

// A vector of three fuzz floats: small steps mostly, any bit pattern sometimes.
inline Vector3P FuzzSmallOrAnyVector(FuzzBytes &in, float step) {
  const float x = in.SmallOrAnyFloat(step), y = in.SmallOrAnyFloat(step);
  return Vector3P(x, y, in.SmallOrAnyFloat(step));
}
