#pragma once
// Models the tests write as editable files: boxes whose geometry levels
// hold them as convex components.
#include <cstdint>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"

namespace boxmodels {

// A box of half size h around centre c; with component, its faces and
// corners form the selection "Component01".
inline p3dwriter::Level Box(float h, float resolution, bool component = true, const Vector3P &c = Vector3P(0, 0, 0)) {
  p3dwriter::Level l;
  for (int i = 0; i < 8; ++i)
    l.points.push_back(p3dwriter::Point{c.X() + (i & 1 ? h : -h), c.Y() + (i & 2 ? h : -h), c.Z() + (i & 4 ? h : -h)});
  l.normals = {{0, 1, 0}};
  const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (const auto &q : quads)
    for (int t = 0; t < 2; ++t) {
      p3dwriter::Face f;
      f.corners = {{q[0], 0, 0, 0}, {q[1 + t], 0, 0, 0}, {q[2 + t], 0, 0, 0}};
      l.faces.push_back(f);
    }
  l.resolution = resolution;
  if (component)
    l.tags.push_back(p3dwriter::Selection("Component01", std::vector<uint8_t>(8, 1), std::vector<uint8_t>(12, 1)));
  return l;
}

inline Ref<LODShapeWithShadow> LoadModel(const std::vector<p3dwriter::Level> &levels) {
  const std::string bytes = p3dwriter::WriteFile("MLOD", levels);
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  return new LODShapeWithShadow(in, "box", false);
}

} // namespace boxmodels
