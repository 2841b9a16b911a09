#pragma once
// The engine's most included headers, compiled once into the precompiled
// header of the engine library in the sanitizer builds (lib/CMakeLists.txt).
// There each unity batch parsed them again under the sanitizers'
// instrumentation, about a seventh of the library's compile. The plain build
// does without it, so a source that forgets an include still fails there.
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "El/Common/perfLog.hpp"
#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
