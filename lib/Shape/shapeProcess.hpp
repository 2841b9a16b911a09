#pragma once
// Records the level builder makes from a level's faces, and the two
// string readers of the editable model file.
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "lib/Shape/shape.hpp"

class QIStream;

// One vertex of a self-contained face record.
struct FullFaceVertex {
  Vector3P pos{0, 0, 0};
  Vector3P norm{0, 0, 0};
  float u = 0, v = 0;
  float u2 = 0, v2 = 0;
  uint32_t clip = 0;
  int16_t point = 0;
  int16_t vertex = 0;
};

// A face with its properties and its vertices copied out of the level.
struct FullFace {
  SectionProperties properties;
  FullFaceVertex vertices[MaxFaceVertices];
  int nVertex = 0;
};

// The vertices before and after a vertex around a face that uses it, each
// with a value taken from a per-vertex source array.
struct NeighbourRecord {
  int16_t next = -1;
  Vector3P nextValue{0, 0, 0};
  int16_t prev = -1;
  Vector3P prevValue{0, 0, 0};
};

// Reverses the winding: a triangle swaps its first two vertices, a quad
// its first two and its last two; longer faces are reversed.
void ReverseFace(Poly &face);

// Reads one tag (selection) name and the length after it; false (name
// cleared) at the end of the data or on a read error.
[[nodiscard]] bool ReadTagName(QIStream &in, RString &name, int32_t &length);
// Reads a zero-terminated string of at most 4095 characters; false when the
// data ended before the terminator (the string keeps what was read).
bool ReadString(QIStream &in, RString &out);

// The longest tag name kept and the longest string kept.
constexpr int MaxTagNameLength = 1024;
constexpr int MaxStringLength = 4095;
