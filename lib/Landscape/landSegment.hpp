#pragma once
// A land segment: the drawable terrain of a square block of land squares.
// For each of three levels of detail it holds a triangle mesh of the terrain
// grid (with vertical skirts along the block's border and shore sections
// near sea level) and a mesh of the flat road pieces in and around the
// block; both are stored relative to the segment's centre. Two texture
// usages say which squares use which textures.
#include "El/Math/math3dP.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Landscape/landSegmentBase.hpp"
#include "lib/Landscape/textureUsage.hpp"

class Landscape;
class Shape;

class LandSegment : public LandSegmentBase {
public:
  static constexpr int LevelCount = 3;
  // The vertex buffer kind of the terrain and road meshes.
  static constexpr int MeshBufferKind = 6;
  // The grass height (metres) a mesh vertex carries for the clutter height
  // under it: a small negative height where there is none.
  static float VertexGrass(float clutterHeight) { return clutterHeight > 0 ? clutterHeight : -0.1f; }
  // The section ranges of a terrain mesh, by the drawing pass that uses
  // them.
  enum SectionPair {
    PairTerrain,    // the terrain sections
    PairReduced,    // the reduced set for far, depth-only and shadow passes
    PairShore,      // the shore sections
    PairShoreFoam,  // the same faces with the shore foam material
    PairShoreWet,   // the same faces with the wet shore material
    PairUnused,     // never set by the builder
    SectionPairCount
  };
  // Sections [beg, end); both -1 while not set.
  struct SectionRange {
    int beg = -1, end = -1;
    bool IsEmpty() const { return beg >= end; }
  };
  struct Level {
    Level();
    ~Level();
    Level(const Level &) = delete;
    Level &operator=(const Level &) = delete;
    Ref<Shape> mesh;
    SectionRange pairs[SectionPairCount];
    Ref<Shape> roads;
    bool roadsBuilt = false;
  };

  // A segment of the rectangle with squares of landGrid metres, held by the
  // cache.
  LandSegment(const SegmentRect &rect, float landGrid);
  ~LandSegment() override;

  // (x, 0, z) in metres at the middle of the rectangle: the origin of the
  // meshes.
  const Vector3P &GetCentre() const { return _centre; }
  Level &GetLevel(int lod) { return _levels[lod]; }
  const Level &GetLevel(int lod) const { return _levels[lod]; }
  TextureUsage &GroundUsage() { return _groundUsage; }
  const TextureUsage &GroundUsage() const { return _groundUsage; }
  TextureUsage &RoadUsage() { return _roadUsage; }
  const TextureUsage &RoadUsage() const { return _roadUsage; }
  bool IsHeldByCache() const { return _heldByCache; }
  void SetHeldByCache(bool held) { _heldByCache = held; }

  // Fills usage (reset to the segment's rectangle by the caller) with the
  // textures of every square's terrain material and their densities on the
  // ground.
  void CollectTextureUsage(TextureUsage &usage, const Landscape &landscape) const;

  // Converts the section materials of one level of a segment mesh, whose
  // vertices are stored relative to origin, into their model-space variants,
  // from section firstSection on. Terrain materials (vertex shader
  // "Terrain") of the default type are replaced; any other material is
  // reported and kept.
  static void ConvertMaterials(Shape &level, const Vector3P &origin, int firstSection = 0);

private:
  Vector3P _centre;
  Level _levels[LevelCount];
  TextureUsage _groundUsage, _roadUsage;
  bool _heldByCache = true;
};
