#pragma once
// Frees the models a test let go. A named model whose last reference goes
// is kept in the shape bank's cache of unused models, which the bank empties
// on demand or when the program flushes its model caches, never by itself
// at exit: a test that ends with models in the cache leaks them when it runs
// alone, and leaves them to the tests after it otherwise.
#include "lib/Objects/shapeBank.hpp"

namespace modelcache {

// Empties the cache when it goes. Declared before the members (or locals)
// that hold models, so that it goes after them, and after the engine scope
// the models were drawn with, so that it goes before it.
class ModelCacheScope {
public:
  ModelCacheScope() = default;
  ~ModelCacheScope() { GShapes().ClearCache(); }
  ModelCacheScope(const ModelCacheScope &) = delete;
  ModelCacheScope &operator=(const ModelCacheScope &) = delete;
};

} // namespace modelcache
