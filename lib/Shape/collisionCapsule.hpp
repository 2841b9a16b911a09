#pragma once
// A soldier's collision geometry follows his move: a move can name a
// collision model whose geometry level marks, by one-point named selections,
// where the points of the soldier's own geometry level go, and which of his
// geometry components exist. A CollisionCapsule holds what was read from
// such a model; applying it to an animation context moves the soldier's
// pattern vertices to those points and switches his components on or off.
// The patterns (vertex selection names, component numbers) come from the
// soldier's skeleton.
#include <vector>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/links.hpp"

class AnimationContext;
class Shape;

// Counted and weakly linked: the moves of men share one capsule per model.
class CollisionCapsule : public RemoveLinks {
public:
  explicit CollisionCapsule(const RString &modelName = RString()) : _modelName(modelName) {}

  // Reads the model once: a point per vertex pattern (the origin for a
  // pattern the model does not mark) and a flag per component pattern
  // (whether the model has a geometry component of that number). False,
  // with a warning, when the model has no geometry level.
  bool Load(const std::vector<RString> &vertexPatterns, const std::vector<int> &componentPatterns);
  // Moves the context's copy of every pattern vertex whose index is not -1
  // to its point, then enables or disables every listed component by the
  // model's flags. Only the entries that both the arrays and the capsule
  // hold are applied.
  void Apply(AnimationContext &context, const Shape &level, const AutoArray<int> &vertexIndices,
             const AutoArray<int> &componentIndices) const;

  bool IsLoaded() const { return _loaded; }
  const RString &GetModelName() const { return _modelName; }
  int NPoints() const { return _points.Size(); }
  const Vector3P &GetPoint(int i) const { return _points[i]; }
  int NComponentFlags() const { return _componentFlags.Size(); }
  bool GetComponentFlag(int i) const { return _componentFlags[i]; }

private:
  bool _loaded = false;
  AutoArray<bool> _componentFlags;
  AutoArray<Vector3P> _points;
  RString _modelName;
};
