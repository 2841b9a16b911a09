#pragma once
// The suppression sources that fire has left on a piece of ground: up to 32
// entries, each naming the shooter, where it fired from and along which
// direction, how strong the fire was and its priority (strength times the
// range left when it was recorded). Suppression fields keep one list each;
// road elements keep one each, made on their first suppression. A unit
// rates the sources through its suppression weights.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "lib/Objects/objectId.hpp"

class AIBrain;
class Object;

// Source position and text of the assertion on a source without an id (the
// source line is not known).
namespace SupressIdListSource {
constexpr const char *File = "lib/AI/suppressMap";
constexpr int NullSourceLine = 0;
constexpr const char *NullSourceExpression = "!sourceId.IsNull()";
} // namespace SupressIdListSource

// How much the fire of each shooter weighs for one unit: pairs of the
// shooter's id and its weight; a shooter with several pairs is rated by the
// first, one without any by 0.
class SuppressWeights {
public:
  static constexpr int InlinePairs = 256;
  // The unit's own vehicle, a known enemy and any other known unit.
  static constexpr float OwnWeight = 1e-7f, EnemyWeight = 1000.0f, OtherWeight = 1e-6f;
  struct Pair {
    int32_t id = 0;
    float weight = 0;
  };

  // The weights of the unit: its own vehicle, then every known combat unit
  // of its group's targets by side and by how recently it was seen.
  void Build(const AIBrain *brain);
  void Clear() { _pairs.Resize(0); }
  void Add(ObjectId id, float weight) { _pairs.Add(Pair{id.Encode(), weight}); }
  // The weight of the first pair of the id; 0 when none.
  float Get(ObjectId id) const;
  int Size() const { return _pairs.Size(); }
  const Pair &operator[](int i) const { return _pairs[i]; }

private:
  AutoArray<Pair, MemAllocLocal<Pair, InlinePairs>> _pairs;
};

// The share of a source's value left after age seconds: 1 for 5 s, then
// falling by 0.018 a second to 0.01 at 60 s, and 0.01 from then on.
float SuppressAgeFactor(float age);

// One recorded source.
struct SuppressSource {
  static constexpr int32_t StateInUse = 2;

  int32_t state = 0;
  ObjectId sourceId;
  Vector3P position{0, 0, 0};
  Vector3P direction{0, 0, 0};
  // Application time in ms of the last add or refresh.
  int32_t time = 0;
  float strength = 0;
  // strength * the range left at the record.
  float priority = 0;

  bool InUse() const { return state == StateInUse && !sourceId.IsNull(); }
  // The age factor at the application time now.
  float AgeFactor(int32_t now) const { return SuppressAgeFactor(float(now - time) * 0.001f); }
  // The shooter's weight for the unit times the strength and the age
  // factor.
  float GetValue(const SuppressWeights &weights, int32_t now) const;
};

class SupressIdList {
public:
  static constexpr int MaxSources = 32;
  // Directions within 15 degrees and positions within 3 cells are one
  // burst of fire.
  static constexpr float SameDirection = 0.9659258f;
  static constexpr float SameCells = 3.0f;

  virtual ~SupressIdList() = default;
  // Entry k goes to a new source; a list that marks cells clears its bit.
  virtual void OnSlotReused(int k) {}

  // Records the suppression the shooter causes from its position along the
  // direction with the strength a and the range left b: refreshes a
  // matching entry (same shooter and strength, direction and position
  // close), else takes the entry of lowest rated priority below a * b (an
  // empty or spent one at once). Answers the index; -1 when the shooter has
  // no id (reported as a failed assertion), when every entry outweighs the
  // source, or when the range is spent and nothing matches.
  int AddSource(const Object *shooter, const Vector3P &position, const Vector3P &direction, float strength,
                float range);
  // The sum of the values of the entries in use.
  float GetTotal(const SuppressWeights &weights) const;

  const SuppressSource &Source(int i) const { return _sources[i]; }
  SuppressSource &Source(int i) { return _sources[i]; }
  // The entries in use.
  int CountInUse() const;

private:
  SuppressSource _sources[MaxSources];
};
