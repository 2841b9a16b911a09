// Polygon clipping over fuzzed vertices. The input gives the vertex count,
// each vertex's camera-space position (raw floats, NaN and infinities
// included) and its 32-bit clip flags, then polygons: a vertex count (up to
// 255, beyond what a clip buffer holds), the vertex indices, a clip mask and
// a split plane. Each polygon goes through every clip, split, test and
// terrain operation.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/polyClip.hpp"
#include "lib/Scene/transLight.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

// Reads the input front to back; past its end every read gives zeros.
class PolyFuzzInput {
public:
  PolyFuzzInput(const uint8_t *data, size_t size) : _data(data), _size(size) {}
  uint8_t Byte() { return _pos < _size ? _data[_pos++] : 0; }
  uint32_t Word() {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w |= uint32_t(Byte()) << (8 * i);
    return w;
  }
  float Float() {
    const uint32_t w = Word();
    float f;
    std::memcpy(&f, &w, 4);
    return f;
  }
  Vector3P Vector() {
    const float x = Float(), y = Float(), z = Float();
    return Vector3P(x, y, z);
  }
  bool AtEnd() const { return _pos >= _size; }

private:
  const uint8_t *_data;
  size_t _size, _pos = 0;
};

// A flat landscape and a camera at the origin looking along +z.
struct PolyFuzzWorld {
  PolyFuzzWorld() {
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}}, "sea_*");
    land = std::make_unique<Landscape>(nullptr, nullptr, true);
    camera.UpdateFrustum(nullptr);
  }
  std::unique_ptr<Landscape> land;
  Camera camera;
};

PolyFuzzWorld &SharedPolyFuzzWorld() {
  static PolyFuzzWorld world;
  return world;
}

// Bounds the work of one input.
constexpr int MaxTableVertices = 200000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  PolyFuzzInput in(data, size);
  // The wrong-winding check would write a line per polygon.
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  PolyFuzzWorld &world = SharedPolyFuzzWorld();
  const int n = 1 + in.Byte() % 64;
  TLVertexTable table;
  for (int i = 0; i < n; ++i) {
    const int v = table.AddVertex();
    table.SetPos(v) = in.Vector();
    table.SetClip(v, in.Word());
    TLVertex &vertex = table.SetVertex(v);
    vertex = TLVertex{0, 0, 0, 1, PackedColor(in.Word()), PackedColor(in.Word()), 0, 0, 1, 1};
  }
  while (!in.AtEnd() && table.NVertex() < MaxTableVertices) {
    const int count = in.Byte();
    std::vector<uint16_t> face(size_t(count) + 1);
    face[0] = uint16_t(count);
    for (int i = 0; i < count; ++i) face[size_t(i) + 1] = uint16_t(in.Byte() % n);
    const uint32_t mask = in.Byte() & 63;
    const Vector3P normal = in.Vector();
    const float d = in.Float();

    ClipPoly poly(FaceView(face.data()));
    ClipPoly byPlanes = poly, front, back;
    poly.Clip(table, world.camera, mask);
    byPlanes.ClipPlanes(table, world.camera, 63);
    byPlanes.Split(table, front, back, normal, d);
    const Vector3P point = in.Vector();
    Vector3P out;
    (void)front.InsideAlong(table.Positions(), normal, point);
    (void)back.DistanceAlong2(table.Positions(), normal, point, &out);
    (void)poly.InsideYZ(table.Positions(), point);
    poly.FollowSurface(table, world.camera, *world.land, 0.1f);
  }
  GFrameFunctions = previousFrame;
  return 0;
}
