#pragma once
// Writes editable model files byte by byte from the file layout's tables,
// for the reader's tests, benchmarks and fuzz seeds. It shares no code with
// the reader: every field is written here as the layout gives it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace p3dwriter {

struct Bytes {
  std::string b;
  void I32(int32_t v) { b.append(reinterpret_cast<const char *>(&v), 4); }
  void U32(uint32_t v) { b.append(reinterpret_cast<const char *>(&v), 4); }
  void F32(float v) { b.append(reinterpret_cast<const char *>(&v), 4); }
  void Text(const std::string &t) { b += t; }
  void Asciiz(const std::string &t) { b += t, b.push_back('\0'); }
  void Fixed(const std::string &t, size_t n) {
    std::string f = t.substr(0, n);
    f.resize(n, '\0');
    b += f;
  }
};

struct Point {
  float x = 0, y = 0, z = 0;
  uint32_t flags = 0;
};
struct Normal {
  float x = 0, y = 1, z = 0;
};
struct Corner {
  int32_t point = 0, normal = 0;
  float u = 0, v = 0;
};
struct Face {
  std::vector<Corner> corners;
  uint32_t flags = 0;
  std::string texture, material;
  int32_t countOverride = -1; // a corner count written instead of the real one
};
struct Tag {
  std::string name;
  std::string data;
};

struct Level {
  std::string magic = "P3DM";
  int32_t version = 0x100;
  std::vector<Point> points;
  std::vector<Normal> normals;
  std::vector<Face> faces;
  std::vector<Tag> tags;
  bool endOfFile = true;
  bool hasResolution = true;
  float resolution = 0;
  // Counts written in place of the real ones (-1: the real one).
  int64_t pointCount = -1, faceCount = -1;
};

// The tag name: a fixed 64-byte field, or byte 1 and an asciiz name.
inline void TagName(Bytes &out, const std::string &name, bool longForm) {
  if (longForm) {
    out.b.push_back('\1');
    out.Asciiz(name);
  } else {
    out.Fixed(name, 64);
  }
}

inline std::string WriteLevel(const Level &level) {
  Bytes out;
  int32_t np = level.pointCount >= 0 ? int32_t(level.pointCount) : int32_t(level.points.size());
  int32_t nf = level.faceCount >= 0 ? int32_t(level.faceCount) : int32_t(level.faces.size());
  bool sp3d = level.magic == "SP3D";
  out.Text(level.magic);
  if (!sp3d) {
    out.I32(28);
    out.I32(level.version);
  }
  out.I32(np);
  out.I32(int32_t(level.normals.size()));
  out.I32(nf);
  if (!sp3d) out.I32(0);
  for (const Point &p : level.points) {
    out.F32(p.x), out.F32(p.y), out.F32(p.z);
    if (!sp3d) out.U32(p.flags);
  }
  for (const Normal &n : level.normals) out.F32(n.x), out.F32(n.y), out.F32(n.z);
  for (const Face &f : level.faces) {
    if (level.magic != "P3DM") out.Fixed(f.texture, 32);
    out.I32(f.countOverride >= 0 ? f.countOverride : int32_t(f.corners.size()));
    for (size_t c = 0; c < 4; ++c) {
      Corner k = c < f.corners.size() ? f.corners[c] : Corner{};
      out.I32(k.point), out.I32(k.normal), out.F32(k.u), out.F32(k.v);
    }
    if (!sp3d) out.U32(f.flags);
    if (level.magic == "P3DM") out.Asciiz(f.texture), out.Asciiz(f.material);
  }
  out.Text("TAGG");
  bool longForm = false;
  for (const Tag &t : level.tags) {
    TagName(out, t.name, longForm);
    longForm = !longForm; // both name forms appear
    out.I32(int32_t(t.data.size()));
    out.Text(t.data);
  }
  if (level.endOfFile) {
    TagName(out, "#EndOfFile#", false);
    out.I32(0);
  }
  if (level.hasResolution) out.F32(level.resolution);
  return out.b;
}

// "MLOD" with a version, "NLOD", or "" for a single level without header.
inline std::string WriteFile(const std::string &container, const std::vector<Level> &levels, int32_t version = 257) {
  Bytes out;
  if (container == "MLOD") out.Text("MLOD"), out.I32(version), out.I32(int32_t(levels.size()));
  else if (container == "NLOD") out.Text("NLOD"), out.I32(int32_t(levels.size()));
  for (const Level &l : levels) out.Text(WriteLevel(l));
  return out.b;
}

// ---- tag data ----
inline Tag Selection(const std::string &name, const std::vector<uint8_t> &pointBytes,
                     const std::vector<uint8_t> &faceBytes) {
  std::string data(pointBytes.begin(), pointBytes.end());
  data.append(faceBytes.begin(), faceBytes.end());
  return Tag{name, data};
}
inline Tag Property(const std::string &name, const std::string &value) {
  Bytes d;
  d.Fixed(name, 64), d.Fixed(value, 64);
  return Tag{"#Property#", d.b};
}
inline Tag Mass(const std::vector<float> &masses) {
  Bytes d;
  for (float m : masses) d.F32(m);
  return Tag{"#Mass#", d.b};
}
// Pairs per face per corner in file order.
inline Tag UVSet(int32_t index, const std::vector<std::pair<float, float>> &pairs) {
  Bytes d;
  d.I32(index);
  for (auto [u, v] : pairs) d.F32(u), d.F32(v);
  return Tag{"#UVSet#", d.b};
}
inline Tag Animation(float time, const std::vector<Point> &positions) {
  Bytes d;
  d.F32(time);
  for (const Point &p : positions) d.F32(p.x), d.F32(p.y), d.F32(p.z);
  return Tag{"#Animation#", d.b};
}
inline Tag MaterialIndex(uint32_t a, uint32_t d_, uint32_t s, uint32_t e) {
  Bytes d;
  d.U32(a), d.U32(d_), d.U32(s), d.U32(e);
  return Tag{"#MaterialIndex#", d.b};
}

// ---- shapes ----
// A triangle over points 0, 1, 2 with one normal.
inline Level Triangle(const std::string &texture = "", const std::string &material = "") {
  Level l;
  l.points = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  l.normals = {{0, 1, 0}};
  l.faces = {Face{{{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 0, 1}}, 0, texture, material}};
  return l;
}
// The four faces of a closed tetrahedron over points 0 to 3, each corner
// with normal 0 and no texture coordinates.
inline std::vector<Face> TetrahedronFaces() {
  auto tri = [](int a, int b, int c) {
    Face f;
    f.corners = {{a, 0, 0, 0}, {b, 0, 0, 0}, {c, 0, 0, 0}};
    return f;
  };
  return {tri(0, 1, 2), tri(0, 3, 1), tri(0, 2, 3), tri(1, 3, 2)};
}
// A grid of w x h quads, each with its own corners (corners shared between
// quads merge in the reader).
inline Level Grid(int w, int h, const std::string &magic = "P3DM") {
  Level l;
  l.magic = magic;
  l.normals = {{0, 1, 0}};
  for (int y = 0; y <= h; ++y)
    for (int x = 0; x <= w; ++x) l.points.push_back(Point{float(x), 0, float(y), 0});
  auto at = [w](int x, int y) { return int32_t(y * (w + 1) + x); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Face f;
      f.corners = {{at(x, y), 0, float(x) / float(w), float(y) / float(h)},
                   {at(x + 1, y), 0, float(x + 1) / float(w), float(y) / float(h)},
                   {at(x + 1, y + 1), 0, float(x + 1) / float(w), float(y + 1) / float(h)},
                   {at(x, y + 1), 0, float(x) / float(w), float(y + 1) / float(h)}};
      l.faces.push_back(f);
    }
  return l;
}

} // namespace p3dwriter
