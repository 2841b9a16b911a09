#pragma once
// The globals a simulated object's step reads, installed while a benchmark
// runs: a quiet frame, the engine double, a world and a small flat
// landscape. The previous globals come back when the scope ends.
#include <memory>

#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

class BenchWorldScope {
public:
  BenchWorldScope()
      : _previousFrame(GFrameFunctions), _previousWorld(GWorld), _previousLandscape(GLandscape),
        _previousEngine(GEngine) {
    GFrameFunctions = &_frame;
    GEngine = &_engine;
    GWorld = &_world;
    _land = std::make_unique<Landscape>(GEngine, &_world, true);
    (void)_land->SetDimensions(8, 8, 8, 8, Landscape::DefaultLandGrid);
    GLandscape = _land.get();
  }
  ~BenchWorldScope() {
    GLandscape = _previousLandscape;
    _land.reset();
    GWorld = _previousWorld;
    GEngine = _previousEngine;
    GFrameFunctions = _previousFrame;
  }
  BenchWorldScope(const BenchWorldScope &) = delete;
  BenchWorldScope &operator=(const BenchWorldScope &) = delete;

private:
  QuietFrame _frame;
  EngineDummy _engine;
  World _world;
  std::unique_ptr<Landscape> _land;
  AppFrameFunctions *_previousFrame;
  World *_previousWorld;
  Landscape *_previousLandscape;
  Engine *_previousEngine;
};
