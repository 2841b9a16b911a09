#pragma once
// Models for the binary-form, streaming and copy tests: levels of a given
// face count made of triangle strips, written to and read from memory.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/QStream/serializeBin.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/support/tempDir.hpp"

namespace shapetest {

using testsupport::TempDir;

struct LevelSpec {
  float resolution;
  int faces;
};

// A strip of faces triangles over faces + 2 vertices (none without faces),
// one section, a selection of the first three vertices and first face.
inline Ref<Shape> MakeLevel(int faces, float scale = 1) {
  Ref<Shape> level = new Shape;
  int n = faces > 0 ? faces + 2 : 0;
  EXPECT_TRUE(level->Resize(n));
  level->TexCoord(0).Init(0, 0, 1, 1);
  for (int i = 0; i < n; ++i) {
    level->SetPos(i) = Vector3P(scale * float(i / 2), scale * float(i % 2), scale * 0.5f * float(i % 3));
    level->SetNormal(i, Vector3P(0, 1, 0));
    level->TexCoord(0).SetUV(i, float(i % 5) / 4.0f, float(i % 2));
  }
  for (int f = 0; f < faces; ++f) level->AddFaceOnly(Poly{f, f + 1, f + 2});
  if (faces > 0) {
    level->SetSingleSection(SectionProperties());
    NamedSelection sel(RString("component01"));
    short vertices[3] = {0, 1, 2};
    short face[1] = {0};
    sel.Vertices().Set(vertices, nullptr, 3);
    sel.Faces().Set(face, nullptr, 1);
    level->AddNamedSel(sel);
  }
  // The hint words of the clip flags, as every loader leaves them (a table
  // that never computed them claims every land-contact bit).
  level->RecalculateFaceFlags();
  level->CalculateMinMax();
  return level;
}

// A model named "m" with the levels.
inline Ref<LODShape> MakeModel(const std::vector<LevelSpec> &levels) {
  Ref<LODShape> m = new LODShape;
  m->SetName(RString("m"));
  for (const LevelSpec &l : levels) m->AddShape(MakeLevel(l.faces), l.resolution);
  m->_minMax[0] = Vector3P(0, 0, 0);
  m->_minMax[1] = Vector3P(1, 1, 1);
  m->_boundingCenter = Vector3P(0.5f, 0.5f, 0.5f);
  m->_boundingSphere = 2;
  m->_geometrySphere = 1;
  return m;
}

inline std::string Save(LODShape &m) {
  QOStrStream out;
  EXPECT_EQ(m.SaveBinary(out), LSOK);
  return std::string(out.Data(), out.DataSize());
}

// The model read from the bytes; null when the reader refused them.
inline Ref<LODShape> Load(const std::string &bytes, const char *name = "m") {
  Ref<LODShape> m = new LODShape;
  m->SetName(RString(name));
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  SerializeBinStream f(&in);
  m->SerializeBin(f);
  if (f.GetError() != LSOK) return Ref<LODShape>();
  return m;
}

// The names in a host folder, sorted.
inline std::vector<std::string> ListFolder(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace shapetest
