#pragma once
// The globals a simulated object's step reads, installed while a benchmark
// runs: a quiet frame, the engine double and a world (BenchGlobalsScope),
// with a small flat landscape (BenchWorldScope). The previous globals come
// back when the scope ends.
#include <cstring>
#include <memory>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

// The frame, engine and world globals; given a configuration text, the
// global configuration is cleared and parsed from it, and cleared again at
// the end.
class BenchGlobalsScope {
public:
  explicit BenchGlobalsScope(const char *config = nullptr)
      : _previousFrame(GFrameFunctions), _previousWorld(GWorld), _previousEngine(GEngine),
        _ownsConfig(config != nullptr) {
    GFrameFunctions = &_frame;
    GEngine = &_engine;
    GWorld = &_world;
    if (_ownsConfig) {
      Pars().Clear();
      (void)Pars().ParseText(config, std::strlen(config), "config.cpp");
    }
  }
  ~BenchGlobalsScope() {
    if (_ownsConfig) Pars().Clear();
    GWorld = _previousWorld;
    GEngine = _previousEngine;
    GFrameFunctions = _previousFrame;
  }
  BenchGlobalsScope(const BenchGlobalsScope &) = delete;
  BenchGlobalsScope &operator=(const BenchGlobalsScope &) = delete;

  World &GetWorld() { return _world; }

private:
  QuietFrame _frame;
  EngineDummy _engine;
  World _world;
  AppFrameFunctions *_previousFrame;
  World *_previousWorld;
  Engine *_previousEngine;
  bool _ownsConfig;
};

class BenchWorldScope {
public:
  BenchWorldScope() : _previousLandscape(GLandscape) {
    _land = std::make_unique<Landscape>(GEngine, &_globals.GetWorld(), true);
    (void)_land->SetDimensions(8, 8, 8, 8, Landscape::DefaultLandGrid);
    GLandscape = _land.get();
  }
  ~BenchWorldScope() {
    GLandscape = _previousLandscape;
    _land.reset();
  }
  BenchWorldScope(const BenchWorldScope &) = delete;
  BenchWorldScope &operator=(const BenchWorldScope &) = delete;

private:
  BenchGlobalsScope _globals;
  std::unique_ptr<Landscape> _land;
  Landscape *_previousLandscape;
};
