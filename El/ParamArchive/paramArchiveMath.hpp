#pragma once
// Transfers of the math types through the archive of object state:
// - a vector is an array entry [x, y, z];
// - an orientation is a subclass with the vectors "dir", "up" and "aside";
// - a transform is a subclass with "pos", "dir", "up" and "aside";
// - a colour is an array entry [r, g, b, a].
// Each returns 0 or an error code and does nothing when the archive's
// version is below the minimum version. Loading reads in pass 1 only and
// stores a value only when all its parts were read: a missing or short
// vector gives LSNoEntry, a missing subclass LSNoEntry recorded for its
// name, and the value stays as it was. With a default, a value equal to it
// is not written and a missing entry loads it.
#include <cstdint>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"

[[nodiscard]] LSError Serialize(ParamArchive &ar, const char *name, Vector3P &value, int32_t minVersion);
[[nodiscard]] LSError Serialize(ParamArchive &ar, const char *name, Vector3P &value, int32_t minVersion,
                                const Vector3P &def);
[[nodiscard]] LSError Serialize(ParamArchive &ar, const char *name, Matrix3P &value, int32_t minVersion);
[[nodiscard]] LSError Serialize(ParamArchive &ar, const char *name, Matrix3P &value, int32_t minVersion,
                                const Matrix3P &def);
[[nodiscard]] LSError Serialize(ParamArchive &ar, const char *name, Matrix4P &value, int32_t minVersion);
[[nodiscard]] LSError Serialize(ParamArchive &ar, const char *name, Color &value, int32_t minVersion);
[[nodiscard]] LSError Serialize(ParamArchive &ar, const char *name, Color &value, int32_t minVersion,
                                const Color &def);
