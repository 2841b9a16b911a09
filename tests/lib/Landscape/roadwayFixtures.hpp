#pragma once
// Models whose roadway level the tests build face by face.
#include <vector>

#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Objects/shapeBank.hpp"

namespace roadtest {

// One roadway face: its corners (wound clockwise seen from above, as the
// point test accepts them) and what its section carries.
struct RoadFace {
  std::vector<Vector3P> corners;
  Texture *texture = nullptr;
  TexMaterial *material = nullptr;
};

// A model of bounding radius `radius` whose only level is a roadway level
// of these faces, one section per face; flat sets the level flag 0x100.
inline Ref<LODShapeWithShadow> RoadwayModel(const std::vector<RoadFace> &faces, float radius, bool flat = false) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->SetName("roadway");
  Ref<Shape> level = new Shape();
  size_t vertices = 0;
  for (const RoadFace &face : faces) vertices += face.corners.size();
  EXPECT_TRUE(level->Resize(int(vertices)));
  FaceData data;
  AutoArray<ShapeSection> sections;
  int vertex = 0;
  for (const RoadFace &face : faces) {
    std::vector<uint16_t> words{uint16_t(face.corners.size())};
    for (const Vector3P &corner : face.corners) {
      level->SetPos(vertex) = corner;
      words.push_back(uint16_t(vertex++));
    }
    const int beg = data.Size();
    data.AppendRaw(words.data(), int(words.size() * 2), 1);
    SectionProperties properties;
    properties.SetTexture(face.texture);
    properties.SetMaterial(face.material);
    sections.Add(ShapeSection(properties, beg, data.Size()));
  }
  level->SetFaces(data, sections);
  level->CalculateMinMax();
  if (flat) level->SetSpecial(level->Special() | 0x100);
  const int index = model->AddShape(level, 0);
  model->_special[SLRoadway] = int8_t(index);
  model->_boundingSphere = radius;
  return model;
}

// A level square face of half side h at height y around the model origin.
inline RoadFace Square(float h, float y, Texture *texture = nullptr, TexMaterial *material = nullptr) {
  return RoadFace{{Vector3P(-h, y, -h), Vector3P(-h, y, h), Vector3P(h, y, h), Vector3P(h, y, -h)}, texture, material};
}

} // namespace roadtest
