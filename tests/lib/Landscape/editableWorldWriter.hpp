#pragma once
// Writes editable world files of every version ("2WVR" to "8WVR") for
// tests: the header, heights, texture indices, textures and object records
// as each version lays them out, with the end record.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "El/Math/math3dP.hpp"

namespace editworld {

struct Texture {
  std::string name; // empty: an entry of length 0 (a zero field below version 6)
  int32_t major = 0; // versions 7 and 8
};

struct Record {
  Matrix4P transform = MIdentity; // versions 3 to 8
  int32_t id = 0;                 // versions 4 to 8
  std::string name;
  // Version 2: position in land squares, height above the terrain, heading.
  float x = 0, height = 0, z = 0, heading = 0;
};

struct World {
  int version = 8;
  // Versions 2 to 4 write landX and landZ as their only ranges.
  int32_t landX = 4, landZ = 4, terrainX = 4, terrainZ = 4;
  float grid = 50;
  // terrainZ rows of terrainX values: metres in version 8, else the stored
  // int16 steps of 4.5 cm. Missing values are 0.
  std::vector<float> heights;
  // landZ rows of landX indices; missing values are 0.
  std::vector<uint16_t> texIndex;
  // Versions 6 to 8 write these with their count; older ones 512 fields of
  // 32 bytes, the first ones from these.
  std::vector<Texture> textures;
  std::vector<Record> records;
  // Left off: the list then ends with the data.
  bool endRecord = true;

  std::string Bytes() const {
    std::string out;
    auto raw = [&out](const void *data, size_t size) { out.append(static_cast<const char *>(data), size); };
    auto i32 = [&raw](int32_t v) { raw(&v, sizeof v); };
    auto f32 = [&raw](float v) { raw(&v, sizeof v); };
    // A zero-padded field; a name of the field's size has no zero.
    auto field = [&out](const std::string &name, size_t size) {
      std::string bytes = name.substr(0, std::min(name.size(), size));
      bytes.resize(size, '\0');
      out += bytes;
    };
    out += char('0' + version);
    out += "WVR";
    const int tx = version >= 5 ? terrainX : landX, tz = version >= 5 ? terrainZ : landZ;
    i32(landX);
    i32(landZ);
    if (version >= 5) {
      i32(terrainX);
      i32(terrainZ);
      f32(grid);
    }
    for (int i = 0; i < tx * tz; ++i) {
      const float h = i < int(heights.size()) ? heights[size_t(i)] : 0.0f;
      if (version == 8) {
        f32(h);
      } else {
        const int16_t steps = int16_t(h);
        raw(&steps, sizeof steps);
      }
    }
    for (int i = 0; i < landX * landZ; ++i) {
      const uint16_t index = i < int(texIndex.size()) ? texIndex[size_t(i)] : 0;
      raw(&index, sizeof index);
    }
    if (version >= 6) {
      i32(int32_t(textures.size()));
      for (const Texture &t : textures) {
        i32(int32_t(t.name.size()));
        if (t.name.empty()) continue;
        out += t.name;
        if (version >= 7) i32(t.major);
      }
    } else {
      for (size_t i = 0; i < 512; ++i) field(i < textures.size() ? textures[i].name : "", 32);
    }
    auto matrix = [&f32](const Matrix4P &m) {
      for (const Vector3P *v : {&m.DirectionAside(), &m.DirectionUp(), &m.Direction(), &m.Position()})
        for (int i = 0; i < 3; ++i) f32((*v)[i]);
    };
    auto record = [&](const Record &r) {
      if (version == 2) {
        f32(r.x);
        f32(r.height);
        f32(r.z);
        f32(r.heading);
        field(r.name, 48);
      } else if (version == 3) {
        matrix(r.transform);
        field(r.name, 80);
      } else if (version <= 5) {
        matrix(r.transform);
        i32(r.id);
        field(r.name, 76);
      } else {
        matrix(r.transform);
        i32(r.id);
        i32(int32_t(r.name.size()));
        out += r.name;
      }
    };
    for (const Record &r : records) record(r);
    if (endRecord) {
      Record end;
      end.transform.SetDirectionAside(VZero);
      end.transform.SetDirectionUp(VZero);
      end.transform.SetDirection(VZero);
      end.transform.SetPosition(VZero);
      record(end);
    }
    return out;
  }
};

// A transform: identity orientation at a position.
inline Matrix4P At(float x, float y, float z) {
  Matrix4P m = MIdentity;
  m.SetPosition(Vector3P(x, y, z));
  return m;
}

} // namespace editworld
