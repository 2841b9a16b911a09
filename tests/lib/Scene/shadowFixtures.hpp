#pragma once
// The set-up of the shadow tests: an engine that makes a counted vertex
// buffer of its own for every request and records what each buffer is
// told, an on-surface model of two triangles, and direct access to the land
// cache's segment size.
#include <string>
#include <vector>

#include "lib/Landscape/landCache.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

// Sets the land segment size that the views of the world would choose.
struct LandCacheTestAccess {
  static void SetSegmentSize(LandCache &cache, int size) {
    cache._landSegmentSize = size;
    cache._invLandSegmentSize = 1.0f / float(size);
  }
  static void SetWaterSegmentSize(LandCache &cache, int size) { cache._waterSegmentSize = size; }
  static void SetSatelliteSize(LandCache &cache, int size) { cache._satSegmentSize = size; }
  static void SetLodCount(LandCache &cache, int count) { cache._lodCount = count; }
  static void SetLimits(LandCache &cache, int land, int water) {
    cache._maxLandSegments = land;
    cache._maxWaterSegments = water;
  }
  // Marks the segments as lying in satellite tiles, with a table of one
  // row of materials whose first row is at square z = zOrigin.
  static void SetSatelliteTable(LandCache &cache, const RefArray<TexMaterial> &row, int zOrigin) {
    cache._segmentInSatTile = true;
    cache._satelliteMaterials = row;
    cache._satelliteRowLength = row.Size();
    cache._satelliteZOrigin = zOrigin;
  }
};

namespace shadowtest {

// A buffer that writes "detach" into the engine's record when its level
// lets go of it.
class RecordedBuffer : public VertexBuffer {
public:
  explicit RecordedBuffer(const enginetest::RecordingEngine &engine) : _engine(engine) {}
  void DetachLevel(Shape *) override { _engine.Record("DetachLevel"); }

private:
  const enginetest::RecordingEngine &_engine;
};

// The recording engine handing out a buffer of its own for each request.
class BufferEngine : public enginetest::RecordingEngine {
public:
  VertexBuffer *CreateVertexBuffer(const Shape &level, int kind, int dynamic) override {
    Record("CreateVertexBuffer", {double(kind), double(level.NVertex())});
    return new RecordedBuffer(*this);
  }
  // The kinds of the buffers made, in order.
  std::vector<int> Kinds() const {
    std::vector<int> kinds;
    for (const Call &call : CallsOf("CreateVertexBuffer")) kinds.push_back(int(call.args[0]));
    return kinds;
  }
};

// Surface mode of on-surface vertices and the model flag of on-surface
// levels.
constexpr uint32_t OnSurfaceClip = 0x100, OnSurfaceSpecial = 0x2, FittedSpecial = 0x4;

// A level of `quads` unit squares in a row along x on the ground (two
// triangles each), every vertex on the surface, one section.
inline Ref<Shape> GroundQuads(int quads) {
  Ref<Shape> level = new Shape;
  const int n = 2 * (quads + 1);
  [[maybe_unused]] bool sized = level->Resize(n);
  level->TexCoord(0).Init(0, 0, 1, 1);
  for (int i = 0; i < n; ++i) {
    level->SetPos(i) = Vector3P(float(i / 2), 0, float(i % 2));
    level->SetNormal(i, Vector3P(0, 1, 0));
    level->TexCoord(0).SetUV(i, float(i % 2), 0);
    level->SetClip(i, OnSurfaceClip);
  }
  for (int q = 0; q < quads; ++q) {
    level->AddFaceOnly(Poly{2 * q, 2 * q + 2, 2 * q + 1});
    level->AddFaceOnly(Poly{2 * q + 1, 2 * q + 2, 2 * q + 3});
  }
  level->SetSingleSection(SectionProperties());
  level->RecalculateFaceFlags();
  level->CalculateMinMax();
  return level;
}

// An unnamed model whose levels are ground quads (a count per level),
// flagged on-surface.
inline Ref<LODShapeWithShadow> OnSurfaceModel(const std::vector<int> &quadsPerLevel) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  float resolution = 1;
  for (int quads : quadsPerLevel) model->AddShape(GroundQuads(quads), resolution++);
  model->AddFlags(OnSurfaceSpecial);
  return model;
}

} // namespace shadowtest
