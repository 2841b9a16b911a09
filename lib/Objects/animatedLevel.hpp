#pragma once
// One level of an object animated for the object while the scope lives,
// the animation undone when it ends.
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Objects/object.hpp"

class AnimatedLevelScope {
public:
  // Nothing is animated without an object or a level.
  AnimatedLevelScope(Object *object, const Shape *level, int index, float distance2)
      : _context(_storage), _object(level ? object : nullptr), _index(index) {
    if (!_object) return;
    _context.Init(*level);
    _object->Animate(_context, _index, false, nullptr, distance2);
  }
  ~AnimatedLevelScope() {
    if (_object) _object->Deanimate(_index, false);
  }
  AnimatedLevelScope(const AnimatedLevelScope &) = delete;
  AnimatedLevelScope &operator=(const AnimatedLevelScope &) = delete;

  const AnimationContext &Context() const { return _context; }

private:
  AnimationContextStorage _storage;
  AnimationContext _context;
  Object *_object;
  int _index;
};
