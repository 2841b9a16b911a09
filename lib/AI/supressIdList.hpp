#pragma once
// The suppression sources that fire has left on a piece of ground: up to 32
// entries, each naming the shooter, where it fired from and along which
// direction, how strong the fire was and its weight (strength times the
// range left when it was recorded). Road elements keep one each, made on
// their first suppression.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "lib/Objects/objectId.hpp"

class Object;

// Source position and text of the assertion on a source without an id (the
// source line is not known).
namespace SupressIdListSource {
constexpr const char *File = "lib/AI/suppressMap";
constexpr int NullSourceLine = 0;
constexpr const char *NullSourceExpression = "!sourceId.IsNull()";
} // namespace SupressIdListSource

// One recorded source.
struct SuppressSource {
  static constexpr int32_t StateInUse = 2;

  int32_t state = 0;
  ObjectId sourceId;
  Vector3P position{0, 0, 0};
  Vector3P direction{0, 0, 0};
  // Application time in ms of the record.
  int32_t time = 0;
  float strength = 0;
  // strength * the range left at the record.
  float priority = 0;

  bool InUse() const { return state == StateInUse && !sourceId.IsNull(); }
};

class SupressIdList {
public:
  static constexpr int MaxSources = 32;

  virtual ~SupressIdList() = default;

  // Records the suppression the shooter causes from its position along the
  // direction with the strength and the range left; answers the entry's
  // index, or -1 when the shooter has no id (reported as a failed
  // assertion) or every entry is taken.
  int AddSource(const Object *shooter, const Vector3P &position, const Vector3P &direction, float strength,
                float range);

  const SuppressSource &Source(int i) const { return _sources[i]; }
  // The entries in use.
  int CountInUse() const;

private:
  SuppressSource _sources[MaxSources];
};
