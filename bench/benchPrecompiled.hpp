#pragma once
// The headers that most of the engine's benchmarks include, compiled once
// into the precompiled header they share (ct_bench in cmake/Project.cmake).
// Each benchmark still includes what it uses itself.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"
