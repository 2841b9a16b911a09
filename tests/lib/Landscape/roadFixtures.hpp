#pragma once
// Road pieces for the road network tests: road models built in code and
// registered in the shape bank under their names (so a loaded network
// finds them again), and a small landscape on which the tests place them.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lib/Shape/shape.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"

namespace roadtest {

// A named memory point of a road model, with its vertex clip flags.
struct RoadMemoryPoint {
  const char *name;
  Vector3P position;
  uint32_t clip = 0;
};

// The memory points of a straight piece along z: begin at -length / 2,
// end at +length / 2, each pair across the width.
inline std::vector<RoadMemoryPoint> StraightPoints(float width, float length) {
  const float w = width * 0.5f, l = length * 0.5f;
  return {{"LB", Vector3P(-w, 0, -l)}, {"PB", Vector3P(w, 0, -l)}, {"LE", Vector3P(-w, 0, l)}, {"PE", Vector3P(w, 0, l)}};
}

// The memory points of a crossroads: a straight piece along z and sides
// along x.
inline std::vector<RoadMemoryPoint> CrossPoints(float size) {
  std::vector<RoadMemoryPoint> points = StraightPoints(size * 0.5f, size);
  const float s = size * 0.5f, w = size * 0.25f;
  points.push_back({"LD", Vector3P(-s, 0, -w)});
  points.push_back({"LH", Vector3P(-s, 0, w)});
  points.push_back({"PD", Vector3P(s, 0, -w)});
  points.push_back({"PH", Vector3P(s, 0, w)});
  return points;
}

// What a road model holds.
struct RoadModelSpec {
  float width = 6, length = 10;
  bool roadway = true;
  // The roadway follows the terrain (its level flag 0x100).
  bool roadwayOnSurface = true;
  bool memory = true;
  // A geometry level with one face (a bridge's deck).
  bool geometry = false;
  std::vector<RoadMemoryPoint> points; // empty: StraightPoints(width, length)
  Vector3P boundingCenter{0, 0, 0};
};

// A level of the points, with one face through faceVertices when given.
inline Ref<Shape> RoadLevel(const std::vector<Vector3P> &points, const std::vector<int> &faceVertices) {
  Ref<Shape> level = new Shape;
  [[maybe_unused]] bool sized = level->Resize(int(points.size()));
  level->TexCoord(0).Init(0, 0, 1, 1);
  for (int i = 0; i < int(points.size()); ++i) {
    level->SetPos(i) = points[size_t(i)];
    level->SetNormal(i, Vector3P(0, 1, 0));
    level->TexCoord(0).SetUV(i, 0, 0);
    level->SetClip(i, 0);
  }
  if (!faceVertices.empty()) {
    Poly face;
    face.SetN(int(faceVertices.size()));
    for (int i = 0; i < int(faceVertices.size()); ++i) face.Set(i, faceVertices[size_t(i)]);
    level->AddFaceOnly(face);
    level->SetSingleSection(SectionProperties());
    level->RecalculateFaceFlags();
    level->CreatePlanes();
  }
  level->CalculateMinMax();
  return level;
}

// The road model of the name, registered in the shape bank (so that a
// later ShapeBank::New of the name finds it while the caller holds it).
inline Ref<LODShapeWithShadow> RoadModel(const char *name, const RoadModelSpec &spec = {}) {
  Ref<LODShapeWithShadow> model = GShapes().New(name, ShapeBank::LoadNoBankMark);
  const float w = spec.width * 0.5f, l = spec.length * 0.5f;
  // The deck: a rectangle over the piece, wound clockwise seen from above.
  const std::vector<Vector3P> deck = {Vector3P(-w, 0, -l), Vector3P(-w, 0, l), Vector3P(w, 0, l), Vector3P(w, 0, -l)};
  model->AddShape(RoadLevel(deck, {0, 1, 2, 3}), 1.0f);
  if (spec.roadway) {
    Ref<Shape> roadway = RoadLevel(deck, {0, 1, 2, 3});
    if (spec.roadwayOnSurface) roadway->SetSpecial(roadway->Special() | 0x100);
    model->AddShape(roadway, 3e15f);
  }
  if (spec.memory) {
    const std::vector<RoadMemoryPoint> points = spec.points.empty() ? StraightPoints(spec.width, spec.length) : spec.points;
    std::vector<Vector3P> positions;
    for (const RoadMemoryPoint &p : points) positions.push_back(p.position);
    Ref<Shape> memory = RoadLevel(positions, {});
    for (int i = 0; i < int(points.size()); ++i) {
      memory->SetClip(i, points[size_t(i)].clip);
      NamedSelection selection{RString(points[size_t(i)].name)};
      const short vertex = short(i);
      selection.Vertices().Set(&vertex, nullptr, 1);
      memory->AddNamedSel(selection);
    }
    model->AddShape(memory, 1e15f);
  }
  if (spec.geometry) model->AddShape(RoadLevel(deck, {0, 1, 2, 3}), 1e13f);
  model->_boundingSphere = std::sqrt(w * w + l * l);
  model->_boundingCenter = spec.boundingCenter;
  return model;
}

// A landscape of range x range squares of 50 m, flat at the height, as
// GLandscape, with the lines written while it lives.
class RoadScope {
public:
  explicit RoadScope(int range = 8, float height = 0) : squares(range) {
    for (int z = 0; z < range; ++z)
      for (int x = 0; x < range; ++x) squares.land->SetHeight(x, z, height);
  }
  ~RoadScope() { RoadNet::ForceSaveVersionForTests(0); }
  RoadScope(const RoadScope &) = delete;
  RoadScope &operator=(const RoadScope &) = delete;

  Landscape &Land() { return *squares.land; }

  // A road piece of the model at the position, turned by heading radians
  // about the vertical, filed in its square with the next static id there.
  Object *Place(LODShapeWithShadow *model, const Vector3P &position, float heading = 0) {
    Matrix4P transform = MIdentity;
    transform.SetDirectionAside(Vector3P(std::cos(heading), 0, -std::sin(heading)));
    transform.SetDirectionUp(Vector3P(0, 1, 0));
    transform.SetDirection(Vector3P(std::sin(heading), 0, std::cos(heading)));
    transform.SetPosition(position);
    const float grid = Land().GetLandGrid();
    const int range = Land().GetLandRange();
    const int x = std::clamp(int(std::floor(position.X() / grid)), 0, range - 1);
    const int z = std::clamp(int(std::floor(position.Z() / grid)), 0, range - 1);
    const int index = _nextIndex[{x, z}]++;
    Ref<Object> object = new objlisttest::TestObject(model, ObjectId::Static(x, z, index), Object::Network);
    object->SetTransform(transform);
    Land().AddObjectToSquare(object, x, z);
    return object;
  }

  // The landscape's network built anew from the placed pieces.
  RoadNet &Build() {
    Land().BuildRoadNet();
    return *Land().GetRoadNet();
  }

  // Every element of the network, squares x outer, z inner.
  static std::vector<RoadLink *> Elements(const RoadNet &net) {
    std::vector<RoadLink *> all;
    for (int x = 0; x < net.GetRange(); ++x)
      for (int z = 0; z < net.GetRange(); ++z)
        if (const RoadList *list = net.GetList(x, z))
          for (int i = 0; i < list->Size(); ++i) all.push_back((*list)[i]);
    return all;
  }

  banktest::FrameLines lines;
  objlisttest::SquareListScope<> squares;

private:
  std::map<std::pair<int, int>, int> _nextIndex;
};

} // namespace roadtest
