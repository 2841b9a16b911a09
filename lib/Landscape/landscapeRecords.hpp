#pragma once
// The object records of a binary world file's object lists: int32 id, int32
// model index, the transform as 12 floats and, from version 14, the int32
// load flags. Shared by the readers of a square's records.
#include <bit>
#include <cstdint>
#include <cstring>

#include "El/Math/math3dP.hpp"
#include "El/QStream/qstream.hpp"
#include "El/QStream/serializeBin.hpp"

// Records of files below this version carry no load flags; they load with
// StreamedDefaultLoadFlags.
constexpr int StreamedLoadFlagsVersion = 14;
constexpr int32_t StreamedDefaultLoadFlags = 2;

// The stored form of a transform in world files: the orientation columns
// aside, up and direction, then the position, 12 floats.
inline Matrix4P StoredTransform(const float *m) {
  Matrix4P transform;
  transform.SetDirectionAside(Vector3P(m[0], m[1], m[2]));
  transform.SetDirectionUp(Vector3P(m[3], m[4], m[5]));
  transform.SetDirection(Vector3P(m[6], m[7], m[8]));
  transform.SetPosition(Vector3P(m[9], m[10], m[11]));
  return transform;
}

inline void StoreTransform(const Matrix4P &transform, float *m) {
  int k = 0;
  for (const Vector3P *v : {&transform.DirectionAside(), &transform.DirectionUp(), &transform.Direction(),
                            &transform.Position()})
    for (int c = 0; c < 3; ++c) m[k++] = (*v)[c];
}

// One stored object record.
struct StreamedRecord {
  int32_t id = 0;
  int32_t model = 0;
  float matrix[12] = {};
  int32_t flags = StreamedDefaultLoadFlags;
};

// The bytes asked for, or the stream's error set (the record ended early).
inline bool StreamedRead(QIStream &in, SerializeBinStream &f, void *data, int size) {
  if (in.Read(data, size) == size) return true;
  if (f.GetError() == LSOK) f.SetError(LSUnsupportedFormat);
  return false;
}

// The rest of a record after its id (model index, transform and, from
// version 14, the load flags) in one read; false when the data ended.
inline bool StreamedReadRest(QIStream &in, SerializeBinStream &f, StreamedRecord &record, int version) {
  constexpr int WithFlags = int(sizeof(int32_t) + sizeof(record.matrix) + sizeof(int32_t));
  static_assert(std::endian::native == std::endian::little);
  char bytes[WithFlags];
  const int size = version >= StreamedLoadFlagsVersion ? WithFlags : WithFlags - int(sizeof(int32_t));
  if (!StreamedRead(in, f, bytes, size)) return false;
  std::memcpy(&record.model, bytes, sizeof record.model);
  std::memcpy(record.matrix, bytes + sizeof record.model, sizeof record.matrix);
  record.flags = StreamedDefaultLoadFlags;
  if (size == WithFlags) std::memcpy(&record.flags, bytes + sizeof record.model + sizeof record.matrix, sizeof record.flags);
  return true;
}

