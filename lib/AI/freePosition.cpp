#include "lib/AI/freePosition.hpp"

namespace {
constinit FreePositionFinder GFinder = nullptr;
} // namespace

bool FindFreePosition(Vector3P &position) { return GFinder ? GFinder(position) : true; }

FreePositionFinder SetFreePositionFinder(FreePositionFinder finder) {
  FreePositionFinder previous = GFinder;
  GFinder = finder;
  return previous;
}
