#pragma once
// Models of the level-of-detail tests: graphical levels of given face
// counts whose level references load only when the test lets them, and a
// vertex buffer that reports itself complete or not.
#include <gtest/gtest.h>

#include <vector>

#include "lib/Shape/shape.hpp"

namespace lodchoice {

// A level of n triangles on three vertices with one section.
inline Ref<Shape> Level(int faces) {
  Ref<Shape> level = new Shape;
  EXPECT_TRUE(level->Resize(3));
  level->SetPos(1) = Vector3P(1, 0, 0);
  level->SetPos(2) = Vector3P(0, 0, 1);
  for (int i = 0; i < faces; ++i) level->AddFaceOnly(Poly{0, 1, 2});
  level->SetSingleSection(SectionProperties());
  level->SetHints(0, 0);
  level->SetSpecial(0u);
  return level;
}

// A level reference whose loading the test controls; it holds the level
// only once loaded and counts the load requests.
class StreamRef : public ShapeRef {
public:
  StreamRef(int faces, bool loaded, bool loadSucceeds) : _faces(faces), _loadSucceeds(loadSucceeds) {
    _held = Level(1);
    if (loaded) SetShape(_held);
  }
  int NFaces() const override { return _faces; }
  void Lock() override {}
  void Unlock() override {}
  bool IsLocked() const override { return false; }
  bool IsLoaded() const override { return GetShape() != nullptr; }
  bool Request(bool) override {
    ++requests;
    if (_loadSucceeds) SetShape(_held);
    return IsLoaded();
  }
  Shape *Held() const { return _held; }
  int requests = 0;

private:
  int _faces;
  bool _loadSucceeds;
  Ref<Shape> _held;
};

// A model named "m" of graphical levels with the given face counts, all
// loaded unless listed in notLoaded. Objects may hold it (model); it goes
// with the last of them, unnamed so that it never waits in the shape bank.
struct Model {
  explicit Model(const std::vector<int> &faces, const std::vector<int> &notLoaded = {})
      : model(new LODShapeWithShadow), shape(*model) {
    shape.SetName(RString("m"));
    for (size_t i = 0; i < faces.size(); ++i) {
      bool loaded = true;
      for (int n : notLoaded) loaded = loaded && n != int(i);
      StreamRef *ref = new StreamRef(faces[i], loaded, true);
      refs.push_back(ref);
      shape._lods[i] = ref;
      shape._resolutions[i] = float(i + 1);
    }
    shape._nLods = int(faces.size());
    shape._nGraphical = int(faces.size());
    shape._minShadow = 0;
    shape._special[SLShadowVolume] = -1;
    shape._special[SLShadowBuffer] = -1;
  }
  ~Model() { shape.SetName(RString()); }
  Model(const Model &) = delete;
  Model &operator=(const Model &) = delete;
  Ref<LODShapeWithShadow> model;
  LODShape &shape;
  std::vector<Ref<StreamRef>> refs;
};

class VertexBufferOf : public VertexBuffer {
public:
  explicit VertexBufferOf(bool complete) : _complete(complete) {}
  bool IsComplete() const override { return _complete; }

private:
  bool _complete;
};

} // namespace lodchoice
