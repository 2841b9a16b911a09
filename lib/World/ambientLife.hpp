#pragma once
// Ambient life and environment sounds: the environment measured around a
// position (rain, night, meadow, trees, hills, houses, wind, forest, dead
// bodies, sea), expressions over it that read only the variables they name,
// the areas that keep a budget of small creatures around the camera and the
// world's manager of them, the looping sound beds with their random
// one-shot sounds, and the search for the best places by an expression.
#include <cstdint>

#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entity.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "El/Math/math3dP.hpp"

// Set by the script command enableEnvironment to the negation of its
// operand; cleared at every mission start.
extern bool GDisableEnvironment;
// The cheat that multiplies every area's budget by ten.
extern bool GALotOfLife;

// The environment variables, in the order of the names expressions use.
namespace EnvVar {
enum : int { Rain, Night, Meadow, Trees, Hills, Houses, Windy, Forest, DeadBody, Sea, Count };
}
constexpr int NEnvVariables = EnvVar::Count;
// The names of the variables, indexed by EnvVar.
extern const RString EnvVariableNames[NEnvVariables];

// "Hills" from a terrain height: 0 below 160 m, 1 above 400 m, linear between.
float HillsFromHeight(float height);
// "Windy" from the wind vector: its length × 0.05, at most 1; 0 for a
// vector too short to measure.
float WindyFromWind(const Vector3P &wind);

// Computes the listed variables at the position into values (the others
// keep what they held). Without a landscape the landscape's variables are 0.
void EvaluateEnvVariables(float (&values)[NEnvVariables], const Vector3P &position, const int32_t *indices,
                          int count);

// An expression over the environment variables, compiled once.
class AmbientExpression {
public:
  // Compiles the text; false when it does not compile (it then evaluates
  // to 0). The context names the entry in the report "Bad expression in %s".
  bool Compile(const RString &text, const char *context);
  // The value over variables already computed; 0 for an empty program.
  float Evaluate(const float (&values)[NEnvVariables]) const;
  // Computes its own variables at the position, then the value.
  float EvaluateAt(const Vector3P &position) const;
  const AutoArray<int32_t> &GetUsed() const { return _code._inputsUsed; }
  bool IsValid() const { return _valid; }

private:
  ExpressionCode _code;
  bool _valid = false;
};

// The random draws of ambient life and environment sounds; the default
// forwards to the global generator, tests put a list of values in.
class AmbientRandom {
public:
  virtual ~AmbientRandom() = default;
  virtual float NextFloat() { return GRandGen.NextFloat(); }
  virtual float Gauss(float min, float mid, float max) { return GRandGen.Gauss(min, mid, max); }
};
AmbientRandom &GetAmbientRandom();
// Null puts the default back.
void SetAmbientRandom(AmbientRandom *random);

// Adds the indices to the set, skipping those it holds already.
void AddVariables(AutoArray<int32_t> &set, const AutoArray<int32_t> &indices);

// The chance that a creature at the horizontal distance from the area's
// centre leaves now, for an area of the radius whose creatures cost cost
// and exceed the budget by overBudget. Far creatures go first; 1 for all
// when the whole cost is over budget. A budget below 0 (excess above the
// cost) gives 1, no cost gives 0, and the answer is always within [0, 1].
float AmbientRemoveProbability(float overBudget, float cost, float distance, float radius);

// The weighted choice: r is drawn in [0, 1); every weight but the last is
// taken from it in turn and the first that brings it to 0 or below is
// chosen, else the last. -1 for no weights.
int ChooseWeighted(float r, const float *weights, int count);

// A place the best-places search found, with the expression's value there.
struct BestPlace {
  Vector3P position{0, 0, 0};
  float value = 0;
};

// The search limit: more samples than this answer false with a report.
constexpr double MaxBestPlaceSamples = 1000000.0;

// Draws (2 × radius / precision)² points in the square around the centre,
// keeps those inside the circle with the expression's value there, highest
// first. False for a radius or precision of 0 or less, a value that is not
// finite, a text that does not compile, or too many samples (reported).
bool SelectBestPlaces(AutoArray<BestPlace> &places, const Vector3P &centre, float radius, const RString &expression,
                      float precision);

// Makes an entity of the type at the position (written back with where it
// was put) and puts it into the world, as script creation does; null when
// nothing was made. The layer that owns entity creation installs it at
// start-up; without one no creature is made. Answers the one before.
using AmbientCreatureCreator = Ref<Entity> (*)(const RString &typeName, Vector3P &position);
AmbientCreatureCreator SetAmbientCreatureCreator(AmbientCreatureCreator creator);

// An area of ambient life around a centre: its slots in this order.
class IAmbLifeArea {
public:
  // Fills the area at once.
  virtual void Reset(const Vector3P &centre) = 0;
  // Gives back the creature's cost.
  virtual void OnEntityRemoved(const Vector3P &centre, const Entity *creature) = 0;
  // Whether a creature may stay.
  virtual bool IsInside(const Vector3P &centre, const Entity *creature) const = 0;
  // The chance that a creature should leave now.
  virtual float GetRemoveProbability(const Vector3P &centre, const Entity *creature) const = 0;
  virtual void Simulate(const Vector3P &centre, float deltaT) = 0;
  // A query no area answers: an empty reference.
  virtual Ref<RefCount> GetEmptyQuery() const { return Ref<RefCount>(); }
  virtual ~IAmbLifeArea() = default;
  virtual RString GetName() const = 0;
  [[nodiscard]] virtual LSError Serialize(ParamArchive &ar) = 0;
};

// One kind of creature of an area: its type, its cost and how likely it is.
struct AmbLifeSpecies {
  Ref<EntityType> _type;
  float _cost = 0;
  AmbientExpression _probability;
};

// An area built from one class of a world's "Ambient": it keeps the cost of
// its creatures within a budget evaluated around the centre. Creatures hold
// a counted reference to it, so it outlives a manager that lets it go.
class AmbLifeArea : public RefCount, public IAmbLifeArea, public AmbientController {
public:
  explicit AmbLifeArea(const ParamEntry &cls);

  void Reset(const Vector3P &centre) override;
  void OnEntityRemoved(const Vector3P &centre, const Entity *creature) override;
  bool IsInside(const Vector3P &centre, const Entity *creature) const override;
  float GetRemoveProbability(const Vector3P &centre, const Entity *creature) const override;
  void Simulate(const Vector3P &centre, float deltaT) override;
  RString GetName() const override { return _name; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // An entity of the area going away gives back its cost; the entity's step
  // keeps it while it is inside the area around the camera.
  void OnEntityDeleted(Entity *entity) override { OnEntityRemoved(_lastCentre, entity); }
  bool KeepAlive(Entity *entity, const Vector3P &cameraPosition) override { return IsInside(cameraPosition, entity); }

  // Creates creatures while the budget exceeds the cost, at most maxCount
  // of them (at the edge or anywhere on the disc).
  void SpawnUpTo(const Vector3P &centre, bool atEdge, int maxCount);
  // Creates one creature; false when none was made.
  bool CreateOne(const Vector3P &centre, bool atEdge, float budget);
  // The index of the species for the draw r over the variables at the centre.
  int ChooseSpecies(float r, const Vector3P &centre) const;

  float GetRadius() const { return _radius; }
  float GetCost() const { return _cost; }
  float GetOverBudget() const { return _overBudget; }
  int GetPendingSpecies() const { return _pendingSpecies; }
  const AutoArray<AmbLifeSpecies> &GetSpecies() const { return _species; }
  const AutoArray<int32_t> &GetVariables() const { return _variables; }
  // For tests of the removal chance.
  void SetCosts(float cost, float overBudget) { _cost = cost, _overBudget = overBudget; }

protected:
  // Whether the type's model can be drawn at the distance (requesting it).
  virtual bool IsModelReady(EntityType &type, float distance);
  // Creates the entity at the position through the installed creator.
  virtual Ref<Entity> CreateCreature(const RString &typeName, Vector3P &position);

private:
  RString _name;
  float _radius = 0;
  float _cost = 0;
  AmbientExpression _costExpr;
  AutoArray<AmbLifeSpecies> _species;
  AutoArray<int32_t> _variables;
  int _pendingSpecies = -1;
  float _overBudget = 0;
  float _spawnTimer = 0;
  Vector3P _lastCentre{0, 0, 0};
};

// The ambient life of a world: its slots in this order.
class IAmbLifeManager {
public:
  virtual void Init(const ParamEntry &ambient) = 0;
  virtual void Clear() = 0;
  virtual void Reset(const Vector3P &centre) = 0;
  virtual void Simulate(const Vector3P &centre, float deltaT) = 0;
  virtual AmbLifeArea *FindArea(const char *name) const = 0;
  virtual ~IAmbLifeManager() = default;
};

// The world's ambient life: the areas of the world's "Ambient" class.
class AmbLifeManager : public IAmbLifeManager {
public:
  // Clears, then makes an area of every subclass without a "position".
  void Init(const ParamEntry &ambient) override;
  // Releases every area (the creatures keep theirs alive).
  void Clear() override;
  // Fills every area around the centre.
  void Reset(const Vector3P &centre) override;
  // The cheat of index 1 flips GALotOfLife with a message; then every
  // area's step.
  void Simulate(const Vector3P &centre, float deltaT) override;
  // The first area of the name (without case); null when none.
  AmbLifeArea *FindArea(const char *name) const override;

  int GetAreaCount() const { return _areas.Size(); }
  AmbLifeArea *GetArea(int i) const { return _areas[i].GetRef(); }
  // Counts of the calls, read by the world's tests.
  int GetResets() const { return _resets; }
  const Vector3P &GetLastReset() const { return _lastReset; }
  int GetClears() const { return _clears; }
  int GetInits() const { return _inits; }

private:
  AutoArray<Ref<AmbLifeArea>> _areas;
  int _clears = 0;
  int _inits = 0;
  int _resets = 0;
  Vector3P _lastReset{0, 0, 0};
};

// A one-shot sound an environment sound plays now and then.
struct EnvRandomSound {
  SoundPars _sound;
  float _probability = 0, _minDelay = 0, _midDelay = 0, _maxDelay = 0;
};

// A looping sound bed with the expression of its volume.
struct EnvSoundEntry {
  SoundPars _sound;
  AmbientExpression _volume;
  int32_t _nextRandom = 0;
  AutoArray<EnvRandomSound> _randomSounds;
  void Load(const ParamEntry &cls);
};

// The environment sounds of a place: its slots in this order.
class IEnvSoundManager {
public:
  // Computes the variables at the centre; the number of entries.
  virtual int UpdateVariables(const Vector3P &centre) = 0;
  // The volume of the entry (below the number of entries) over the last
  // variables, and the entry.
  virtual const EnvSoundEntry &EvaluateVolume(int index, float &volume) const = 0;
  // The random sound of the entry whose time has come; false when none.
  virtual bool GetRandomSound(int index, SoundPars &pars) = 0;
  virtual ~IEnvSoundManager() = default;
};

// The environment sounds of a world's "EnvSounds" class.
class EnvSoundManager : public IEnvSoundManager {
public:
  EnvSoundManager() = default;
  explicit EnvSoundManager(const ParamEntry &envSounds);
  int UpdateVariables(const Vector3P &centre) override;
  const EnvSoundEntry &EvaluateVolume(int index, float &volume) const override;
  bool GetRandomSound(int index, SoundPars &pars) override;

  int GetEntryCount() const { return _entries.Size(); }
  EnvSoundEntry &GetEntry(int i) { return _entries[i]; }
  const AutoArray<int32_t> &GetVariables() const { return _variables; }

private:
  AutoArray<int32_t> _variables;
  AutoArray<EnvSoundEntry> _entries;
  float _values[NEnvVariables] = {};
};

// The height factor of the environment sounds: 1 − 0.01 × the height above
// the ground, within [0, 1]; 0 while the environment is disabled.
float EnvSoundHeightFactor(float heightAboveGround);
