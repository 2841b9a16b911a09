#pragma once
// The set-up of the transform-and-light and clipping tests: a recording
// engine of 1024 x 768 as GEngine, a camera at the origin looking along +z
// (left = top = 1, near 1, far 100) and levels made of given vertices.
#include <vector>

#include "Es/Types/refCount.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/transLight.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

namespace tltest {

// One vertex of a test level.
struct LevelVertex {
  Vector3P pos;
  uint32_t clip = TLClip::Outcodes;
  Vector3P normal{0, 1, 0};
  float u = 0, v = 0;
};

// A level of the vertices with one face over all of them; its face-flag
// hints are computed from the clip flags.
inline Ref<Shape> MakeTLLevel(const std::vector<LevelVertex> &vertices) {
  Ref<Shape> level = new Shape;
  const int n = int(vertices.size());
  EXPECT_TRUE(level->Resize(n));
  level->TexCoord(0).Init(0, 0, 1, 1);
  Poly face;
  for (int i = 0; i < n; ++i) {
    level->SetPos(i) = vertices[size_t(i)].pos;
    level->SetNormal(i, vertices[size_t(i)].normal);
    level->SetClip(i, vertices[size_t(i)].clip);
    level->TexCoord(0).SetUV(i, vertices[size_t(i)].u, vertices[size_t(i)].v);
    if (i < MaxFaceVertices) face.Set(i, i);
  }
  face.SetN(n < MaxFaceVertices ? n : MaxFaceVertices);
  if (n >= 3) level->AddFaceOnly(face);
  level->RecalculateFaceFlags();
  return level;
}

// A level of the positions, all with the same clip flags.
inline Ref<Shape> MakeTLLevel(const std::vector<Vector3P> &positions, uint32_t clip = TLClip::Outcodes) {
  std::vector<LevelVertex> vertices;
  for (const Vector3P &p : positions) vertices.push_back(LevelVertex{p, clip});
  return MakeTLLevel(vertices);
}

class TLScope {
public:
  TLScope() : _previous(GEngine) {
    GEngine = &engine;
    camera.UpdateFrustum(&engine);
  }
  ~TLScope() { GEngine = _previous; }
  TLScope(const TLScope &) = delete;
  TLScope &operator=(const TLScope &) = delete;

  enginetest::RecordingEngine engine;
  Camera camera;

private:
  Engine *_previous;
};

} // namespace tltest
