#pragma once
// The software transform and lighting of a level: its vertices taken into
// camera space, given frustum outcodes, lit per vertex, projected to the
// screen and handed to the engine as one vertex table. Polygon clipping
// (polyClip.hpp) appends the vertices it makes to the same table.
//
// A table lives for one draw, on the main thread only: its three arrays
// start on the shared scratch blocks (1024 vertices each) when they fit and
// are free, else on the heap.
#include <cstddef>
#include <cstdint>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Memory/memFunctions.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/sceneGlobals.hpp"

class AnimationContext;
class Camera;
class LightSun;
class Scene;
class Shape;
class TLMaterial;
class FogTable;

// Bits of a vertex's 32-bit clip flags.
namespace TLClip {
constexpr uint32_t Near = 0x01, Far = 0x02, Left = 0x04, Right = 0x08, Top = 0x10, Bottom = 0x20;
// The frustum outcodes.
constexpr uint32_t Outcodes = 0x3F;
// The level's own bits, which pass through clipping unchanged (the surface
// mode 0xF00 and the transform modes 0x3000 among them).
constexpr uint32_t PassThrough = 0x0FFFFF00;
constexpr uint32_t SurfaceMask = 0xF00;
constexpr uint32_t OnSurface = 0x100, UnderSurface = 0x200, AboveSurface = 0x400;
constexpr uint32_t TransformMask = 0x3000;
constexpr uint32_t TransformCameraAligned = 0x1000, TransformUpright = 0x2000;
} // namespace TLClip

// Bits of the level's face flags and of the lighting material's flags that
// the lighting tests.
namespace TLLighting {
constexpr uint32_t LightingBits = 0xFC000;
constexpr uint32_t ModeMask = 0xF0000;
constexpr uint32_t ModeGlow = 0x80000;
// Draw flags.
constexpr uint32_t DrawShadow = 0x40;
constexpr uint32_t DrawGlowAddHalf = 0x40000000;
// Material flags.
constexpr uint32_t MaterialBlack = 0x1;
constexpr uint32_t MaterialBlackAtNight = 0x80000000;
constexpr uint32_t MaterialConstantAlpha = 0x200000;
constexpr uint32_t MaterialFogAlpha = 0x80000;
} // namespace TLLighting

// Where the transform and lighting reports come from.
namespace TLSource {
constexpr const char *File = "Lib/transLight";
constexpr int LineObsolete = 243;
} // namespace TLSource

// One transformed vertex: screen position, depth and 1/z; two packed
// colours; two texture-coordinate pairs. Left uninitialised when made.
struct TLVertex {
  float x, y, z, rhw;
  PackedColor diffuse, specular;
  float u0, v0, u1, v1;
};
static_assert(sizeof(TLVertex) == 40, "1024 vertices fill the 40960-byte block");

// The camera's screen mapping: screen x = w x sx + ox and y = w y sy + oy,
// depth = w zs + zo, with w = 1 / z of a camera-space point.
struct ScreenProjection {
  float sx, sy, ox, oy, zs, zo;
  static ScreenProjection Of(const Camera &camera);
};

// The outcodes of a camera-space point against the near and far distances
// and the side planes x = +-z, y = +-z.
uint32_t ClipFlags(const Vector3P &point, float nearDistance, float farDistance);
uint32_t ClipFlags(const Vector3P &point, const Camera &camera);
// The screen point of a camera-space point; returns w = 1 / z.
float ProjectPoint(const ScreenProjection &projection, const Vector3P &point, Vector3P &screen);
// Clamps x into [xMin, xMax], then y into [yMin, yMax].
void ClampPoint2D(float &x, float &y, float xMin, float xMax, float yMin, float yMax);

// An array allocator over one of the shared scratch blocks: the block when
// the request fits and the block is free, else the global heap.
template <int Block>
class TLScratchAlloc {
public:
  static constexpr int MinGrow = 1;
  static constexpr bool CanTakeOver = false;

  void *Alloc(size_t &bytes) {
    if (void *block = TLScratch().Take(Block, bytes)) return block;
    return GMemFunctions->New(bytes);
  }
  void Free(void *mem) {
    if (!TLScratch().Give(Block, mem)) GMemFunctions->Delete(mem);
  }
  bool Resize(void *mem, size_t bytes) {
    if (TLScratch().Owns(Block, mem)) return bytes <= TLScratchBlocks::Sizes[Block];
    return GMemFunctions->TryResize(mem, bytes);
  }
};

// What the lighting reads of the scene: its camera, main light, constant
// colour, object fog and the engine's colour scale and screen width.
struct TLLightingScene {
  const Camera *camera = nullptr;
  LightSun *mainLight = nullptr;
  Color constantColor{1, 1, 1, 1};
  Color colorScale{1, 1, 1, 1};
  float screenWidth = 0;
  const FogTable *objectFog = nullptr;

  // The scene's values, with the global engine's scale and width.
  static TLLightingScene Of(const Scene &scene);
  // The object fog (0 clear .. 255 hidden) at the squared distance; none
  // without a table.
  int FogAt(float distance2) const;
};

class TLVertexTable {
public:
  TLVertexTable() = default;
  // Fills the table from the level (see Init).
  TLVertexTable(const Camera &camera, const AnimationContext *context, const Shape &level, const Matrix4P &matrix);
  TLVertexTable(const TLVertexTable &) = delete;
  TLVertexTable &operator=(const TLVertexTable &) = delete;

  // Copies the level's face-flag OR and AND and its clip flags, and takes
  // every position (the context's animated ones when it holds them) into
  // camera space by the matrix. The obsolete transform modes 0x1000
  // (aligned with the camera) and 0x2000 (upright) report "Obsolete" each
  // time and still transform.
  void Init(const Camera &camera, const AnimationContext *context, const Shape &level, const Matrix4P &matrix);

  int NVertex() const { return _vert.Size(); }
  // Appends one uninitialised entry to each array; returns its index.
  int AddVertex();
  // A new vertex at t a + (1 - t) b: position, both texture pairs and the
  // colours (channel by channel) interpolated; clip flags
  // flags(a) & flags(b) & PassThrough.
  int AddLerpVertex(int a, int b, float t);
  // The same with the outcodes of the new position added.
  int AddClipVertex(int a, int b, float t, const Camera &camera);

  // Recomputes the outcodes of the planes in mask that each vertex's
  // stored flags still allow; returns their OR and sets andFlags to their
  // AND (non-zero: the whole level lies outside one plane). Mask 0 clears
  // every outcode and answers 0.
  uint32_t DoClipping(const Camera &camera, uint32_t mask, uint32_t &andFlags);
  // Lights the level's vertices: glow lighting when every face is in the
  // glow mode, else material lighting by the main light and the lights.
  // invObject is the inverse of the object's transform.
  void DoLighting(const TLLightingScene &scene, const Color &color, const Matrix4P &invObject,
                  const LightList &lights, const Shape &level, uint32_t drawFlags);
  // Projects every vertex to the screen for the global engine; with
  // outcode bits in clipFlags a vertex that has outcodes gets (0.5, 0.5,
  // 1, 1), as it is clipped away later.
  void DoPerspective(const Camera &camera, uint32_t clipFlags);

  // ---- access ----
  uint32_t OrFlags() const { return _orFlags; }
  uint32_t AndFlags() const { return _andFlags; }
  const Vector3P &Pos(int i) const { return _pos[i]; }
  Vector3P &SetPos(int i) { return _pos[i]; }
  const Vector3P *Positions() const { return _pos.Data(); }
  const TLVertex &Vertex(int i) const { return _vert[i]; }
  TLVertex &SetVertex(int i) { return _vert[i]; }
  uint32_t Clip(int i) const { return _clip[i]; }
  void SetClip(int i, uint32_t flags) { _clip[i] = flags; }

private:
  // Material lighting of vertices [start, end).
  void LightMaterial(const TLLightingScene &scene, const TLMaterial &material, const Matrix4P &invObject,
                     const LightList &lights, const Shape &level, int start, int end);
  void LightGlow(const TLLightingScene &scene, const Shape &level, uint32_t drawFlags, int start, int end);

  uint32_t _orFlags = TLClip::PassThrough;
  uint32_t _andFlags = 0;
  AutoArray<Vector3P, TLScratchAlloc<0>> _pos;
  AutoArray<TLVertex, TLScratchAlloc<1>> _vert;
  AutoArray<uint32_t, TLScratchAlloc<2>> _clip;
};
