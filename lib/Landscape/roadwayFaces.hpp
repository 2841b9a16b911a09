#pragma once
// The faces of an object's roadway level as the roadway queries walk them:
// the positions an animation left in its context, and the visit of the
// faces of every section with their planes.
#include <algorithm>

#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"

// The positions of an animated level: a copy of the context's positions
// when the animation moved vertices, else the level's own.
class AnimatedPositions {
public:
  AnimatedPositions(const Shape &level, const AnimationContext &context) : _positions(&level) {
    if (!context.AreVerticesCopied()) return;
    const int n = std::min(level.NVertex(), context.NPos());
    if (!_copy.Resize(n)) return;
    for (int i = 0; i < n; ++i) _copy.SetPos(i) = context.Pos(i);
    _positions = &_copy;
  }
  AnimatedPositions(const AnimatedPositions &) = delete;
  AnimatedPositions &operator=(const AnimatedPositions &) = delete;

  const VertexTable &Get() const { return *_positions; }
  // Whether the positions are the animation's, not the level's.
  bool Moved() const { return _positions == &_copy; }

private:
  VertexTable _copy;
  const VertexTable *_positions;
};

// Visits the faces of the level's sections in order: visit(face, plane,
// section) answers true to stop (and the walk answers true). The planes are
// the level's when levelPlanes is set and it has them, else computed from
// the positions.
template <class Visit>
bool ForEachRoadwayFace(const Shape &level, const VertexTable &positions, bool levelPlanes, Visit &&visit) {
  const FaceData &faces = level.Faces();
  const bool planes = levelPlanes && level.ArePlanesValid();
  int cursor = faces.Begin(), index = 0;
  for (int s = 0; s < level.NSections(); ++s) {
    const ShapeSection &section = level.GetSection(s);
    if (section.beg < cursor) cursor = faces.Begin(), index = 0;
    while (cursor < section.beg && cursor < faces.End()) cursor = faces.Next(cursor), ++index;
    for (; cursor < section.end && cursor < faces.End(); cursor = faces.Next(cursor), ++index) {
      const FaceView face = faces[cursor];
      const Plane plane =
          planes && index < level.Planes().Size() ? level.GetPlane(index) : FacePlane(face, positions);
      if (visit(face, plane, section)) return true;
    }
  }
  return false;
}
