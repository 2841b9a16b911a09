#pragma once
// Transfers of the math types through the archive of object state:
// - a vector is an array entry [x, y, z];
// - an orientation is a subclass with the vectors "dir", "up" and "aside";
// - a transform is a subclass with "pos", "dir", "up" and "aside";
// - a colour is an array entry [r, g, b, a].
// - an array of vectors (colours) is a subclass with "items" and one
//   "vector%d" ("color%d") per element.
// Each returns 0 or an error code and does nothing when the archive's
// version is below the minimum version. Loading reads in pass 1 only. A
// vector or colour entry shorter than the value sets only the components
// it stores; a missing or empty one gives LSNoEntry without a record and
// leaves the value. An orientation or transform is stored only when all its
// vectors were read; a missing subclass gives LSNoEntry recorded for its
// name. With a default, a value equal to it is not written and a missing
// entry loads it.
#include <cstdint>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"

[[nodiscard]] LSError Serialize(ParamArchive &ar, const char *name, Vector3P &value, int32_t minVersion);
[[nodiscard]] LSError Serialize(ParamArchive &ar, const char *name, Vector3P &value, int32_t minVersion,
                                const Vector3P &def);
[[nodiscard]] inline LSError SerializeVector3Def(ParamArchive &ar, const char *name, Vector3P &value,
                                                int32_t minVersion, const Vector3P &def) {
  return Serialize(ar, name, value, minVersion, def);
}
[[nodiscard]] LSError Serialize(ParamArchive &ar, const char *name, Matrix3P &value, int32_t minVersion);
[[nodiscard]] LSError Serialize(ParamArchive &ar, const char *name, Matrix3P &value, int32_t minVersion,
                                const Matrix3P &def);
[[nodiscard]] LSError Serialize(ParamArchive &ar, const char *name, Matrix4P &value, int32_t minVersion);
[[nodiscard]] LSError Serialize(ParamArchive &ar, const char *name, Color &value, int32_t minVersion);
[[nodiscard]] LSError Serialize(ParamArchive &ar, const char *name, Color &value, int32_t minVersion,
                                const Color &def);
[[nodiscard]] LSError Serialize(ParamArchive &ar, const char *name, AutoArray<Vector3P> &value, int32_t minVersion);
[[nodiscard]] LSError Serialize(ParamArchive &ar, const char *name, AutoArray<Color> &value, int32_t minVersion);
