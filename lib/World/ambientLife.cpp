// The environment variables, the removal chances, weighted choices and the
// best-places search; the areas, their manager and the environment sounds.
#include "lib/World/ambientLife.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Ui/input.hpp"
#include "lib/World/glob.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Scene/sceneInterface.hpp"

// While set, areas create no creatures, IsInside answers false for each creature and
// EnvSoundHeightFactor gives 0.
bool GDisableEnvironment = false;
// Multiplies the budget of each area by ten in SpawnUpTo; the cheat in AmbLifeManager::Simulate
// toggles it.
bool GALotOfLife = false;

// A compiled expression refers to its inputs by their place in this table, and
// EvaluateEnvVariables stores values by EnvVar index. The order here must therefore match EnvVar,
// or expressions would read the wrong variable.
const RString EnvVariableNames[NEnvVariables] = {RString("Rain"),   RString("Night"),  RString("Meadow"),
                                                 RString("Trees"),  RString("Hills"),  RString("Houses"),
                                                 RString("Windy"),  RString("Forest"), RString("DeadBody"),
                                                 RString("Sea")};

float HillsFromHeight(float height) {
  if (height < 160.0f) return 0.0f;
  if (height > 400.0f) return 1.0f;
  // Linear between the two limits: a height of 280 gives 120 / 240 = 0.5.
  return (height - 160.0f) * (1.0f / 240.0f);
}

float WindyFromWind(const Vector3P &wind) {
  const float size2 = wind.SquareSize();
  // Written as a negated comparison so that a wind that is not a number also gives 0. Above it the
  // value is a twentieth of the speed: 10 gives 0.5, and 20 or more gives 1.
  if (!(size2 > FLT_MIN)) return 0.0f;
  return std::min(std::sqrt(size2) * 0.05f, 1.0f);
}

namespace {

// The forest bit of the four squares around the position, interpolated.
float ForestAt(const Landscape &land, float x, float z) {
  // The half square shifts the grid so that a square's bit counts at its centre. A position 3.75
  // squares along x gives fx = 3.25, so square 3 weighs 0.75 and square 4 weighs 0.25.
  const float fx = x * land.GetInvLandGrid() - 0.5f, fz = z * land.GetInvLandGrid() - 0.5f;
  const int x0 = static_cast<int>(std::floor(fx)), z0 = static_cast<int>(std::floor(fz));
  const float tx = fx - x0, tz = fz - z0;
  const int last = land.GetLandRange() - 1;
  auto forest = [&](int sx, int sz) {
    // Squares beyond the border repeat the outermost one, so positions at or off the edge of the
    // map never index outside the grid.
    sx = std::clamp(sx, 0, last);
    sz = std::clamp(sz, 0, last);
    return (land.GetGeographyBits(sx, sz) & 8) ? 1.0f : 0.0f;
  };
  const float f0 = forest(x0, z0) * (1 - tx) + forest(x0 + 1, z0) * tx;
  const float f1 = forest(x0, z0 + 1) * (1 - tx) + forest(x0 + 1, z0 + 1) * tx;
  return f0 * (1 - tz) + f1 * tz;
}

// Dead bodies count within this distance.
constexpr float DeadBodyRange = 10.0f;

// 1 - 0.1 x the horizontal distance to the nearest dead person within 10 m
// (one without a brain, or whose brain is not alive, asleep or
// unconscious); 0 when there is none.
float DeadBodyAt(Landscape &land, const Vector3P &position) {
  int xMin, xMax, zMin, zMax;
  ObjRadiusRectangle(land, xMin, xMax, zMin, zMax, position, position, DeadBodyRange);
  // Squared distances are compared, and the root is taken once at the end. The comparison is
  // strict, so a body at exactly 10 m does not count; one at 4 m gives 0.6.
  float nearest2 = DeadBodyRange * DeadBodyRange;
  bool found = false;
  for (int x = xMin; x <= xMax; ++x)
    for (int z = zMin; z <= zMax; ++z) {
      const ObjectListUsed list = land.UseObjects(x, z);
      for (int i = 0; i < list.Size(); ++i) {
        const Person *person = CastToPerson(list[i]);
        if (!person) continue;
        const AIBrain *brain = person->GetBrain();
        if (brain && brain->IsNotDead()) continue;
        const float dx = person->Position().X() - position.X(), dz = person->Position().Z() - position.Z();
        const float distance2 = dx * dx + dz * dz;
        if (distance2 < nearest2) {
          nearest2 = distance2;
          found = true;
        }
      }
    }
  if (!found) return 0.0f;
  const float value = 1.0f - 0.1f * std::sqrt(nearest2);
  return value > 0.0f ? value : 0.0f;
}

} // namespace

// Writes just the elements of values that indices names and leaves the rest as they were, so a
// caller that may read others must clear the array first. Without a landscape or a scene the
// variables that depend on it are 0.
void EvaluateEnvVariables(float (&values)[NEnvVariables], const Vector3P &position, const int32_t *indices,
                          int count) {
  Landscape *land = GLandscape;
  // The four environment types come from one read of the squares around,
  // made when the first of them is asked for.
  float env[4] = {};
  bool envRead = false;
  const auto envWeight = [&](int type) {
    if (!land) return 0.0f;
    if (!envRead) {
      land->GetEnvWeights(position, env);
      envRead = true;
    }
    return env[type];
  };
  for (int i = 0; i < count; ++i) {
    const int index = indices[i];
    float value = 0.0f;
    switch (index) {
    case EnvVar::Rain: value = land ? land->GetRainDensity() : 0.0f; break;
    case EnvVar::Night: value = GScene ? GScene->GetMainLightNight() : 0.0f; break;
    case EnvVar::Meadow: value = envWeight(2); break;
    case EnvVar::Trees: value = envWeight(1); break;
    case EnvVar::Hills: value = land ? HillsFromHeight(land->SurfaceY(position.X(), position.Z())) : 0.0f; break;
    case EnvVar::Houses: value = envWeight(3); break;
    case EnvVar::Windy: value = land ? WindyFromWind(land->GetWind()) : 0.0f; break;
    case EnvVar::Forest: value = land && land->GetLandRange() > 0 ? ForestAt(*land, position.X(), position.Z()) : 0.0f; break;
    case EnvVar::DeadBody: value = land ? DeadBodyAt(*land, position) : 0.0f; break;
    case EnvVar::Sea: value = envWeight(0); break;
    // Continues the loop, not the switch, so an unknown index never reaches the write into values
    // below.
    default: continue;
    }
    values[index] = value;
  }
}

bool AmbientExpression::Compile(const RString &text, const char *context) {
  _valid = _code.Compile(text, EnvVariableNames, NEnvVariables);
  if (!_valid) {
    // A failed compile also drops the list of used inputs. AddVariables then collects nothing from
    // this expression, and Evaluate returns 0 for it.
    _code.Clear();
    _code._inputsUsed.Clear();
    LogReportLine("Bad expression in %s", context ? context : "");
  }
  return _valid;
}

float AmbientExpression::Evaluate(const float (&values)[NEnvVariables]) const {
  if (!_valid) return 0.0f;
  float result = 0.0f;
  _code.Evaluate(result, values, NEnvVariables);
  return result;
}

float AmbientExpression::EvaluateAt(const Vector3P &position) const {
  float values[NEnvVariables] = {};
  // Only the variables the expression uses are computed, which spares the object search for
  // DeadBody and the terrain reads when they are not needed.
  EvaluateEnvVariables(values, position, GetUsed().Data(), GetUsed().Size());
  return Evaluate(values);
}

namespace {
AmbientRandom GDefaultAmbientRandom;
AmbientRandom *GAmbientRandom = &GDefaultAmbientRandom;
} // namespace

AmbientRandom &GetAmbientRandom() { return *GAmbientRandom; }
// The generator is held by pointer and not owned, so it must outlive its use here; null brings
// back the default one.
void SetAmbientRandom(AmbientRandom *random) { GAmbientRandom = random ? random : &GDefaultAmbientRandom; }

// Adds the indices not yet in the set, keeping their order. Several expressions can then share one
// EvaluateEnvVariables call that computes each variable once.
void AddVariables(AutoArray<int32_t> &set, const AutoArray<int32_t> &indices) {
  for (int i = 0; i < indices.Size(); ++i) {
    bool present = false;
    for (int j = 0; j < set.Size() && !present; ++j) present = set[j] == indices[i];
    if (!present) set.Add(indices[i]);
  }
}

// Gives the chance to remove a creature, rising from the centre to the radius. With r the share of
// the cost that is over budget, the exponent 2 / r - 2 makes the mean chance over an evenly filled
// disc equal to r. A cost of 10 with 5 over budget gives r = 0.5 and exponent 2, so a creature at
// half the radius has 0.25 and one at the edge has 1.
float AmbientRemoveProbability(float overBudget, float cost, float distance, float radius) {
  if (!(overBudget > 0.0f) || !(cost > 0.0f)) return 0.0f;
  const float r = overBudget / cost;
  if (r < 0.001f) return 0.0f;
  const float exponent = 2.0f / r - 2.0f;
  // Here the whole cost or more is over budget, so every creature goes, whatever its distance.
  if (!(exponent > 0.0f)) return 1.0f;
  const float q = radius > 0.0f ? std::min(distance / radius, 1.0f) : 1.0f;
  const float p = std::pow(q, exponent);
  return std::isfinite(p) ? std::clamp(p, 0.0f, 1.0f) : 0.0f;
}

// Walks down the weights until r is used up: with weights 0.2, 0.3 and 0.5, r = 0.4 leaves 0.2,
// then -0.1, and picks index 1. The last weight is never read, as that choice takes whatever
// remains; -1 means there was nothing to choose from.
int ChooseWeighted(float r, const float *weights, int count) {
  if (count <= 0) return -1;
  for (int i = 0; i < count - 1; ++i) {
    r -= weights[i];
    if (r <= 0.0f) return i;
  }
  return count - 1;
}

bool SelectBestPlaces(AutoArray<BestPlace> &places, const Vector3P &centre, float radius, const RString &expression,
                      float precision) {
  AmbientRandom &random = GetAmbientRandom();
  // Cleared before the checks, so each failed call leaves an empty list instead of earlier
  // results.
  places.Clear();
  if (!std::isfinite(radius) || !std::isfinite(precision) || !std::isfinite(centre.X()) || !std::isfinite(centre.Z())) return false;
  if (radius <= 0.0f || precision <= 0.0f) return false;
  const double side = 2.0 * double(radius) / double(precision);
  // One sample for each precision-sized cell of the square around the circle: radius 100 and
  // precision 50 give 4 x 4 = 16. It is worked out in double and limited before the conversion to
  // int, which could not hold a huge count.
  const double samples = std::round(side * side);
  if (!(samples <= MaxBestPlaceSamples)) {
    LogReportLine("selectBestPlaces: %.0f samples asked, at most %.0f are drawn", samples, MaxBestPlaceSamples);
    return false;
  }
  AmbientExpression expr;
  if (!expr.Compile(expression, "selectBestPlaces")) return false;
  const int n = static_cast<int>(samples);
  const float radius2 = radius * radius;
  for (int i = 0; i < n; ++i) {
    const float dx = radius * (2.0f * random.NextFloat() - 1.0f);
    const float dz = radius * (2.0f * random.NextFloat() - 1.0f);
    // Points in the corners of the square are dropped and not drawn again, so the list holds about
    // pi / 4 of the samples, and may be empty even on success.
    if (dx * dx + dz * dz >= radius2) continue;
    BestPlace place;
    place.position = Vector3P(centre.X() + dx, 0.0f, centre.Z() + dz);
    place.value = expr.EvaluateAt(place.position);
    places.Add(place);
  }
  // Best value first; the stable sort keeps places of equal value in the order they were drawn.
  std::stable_sort(places.Data(), places.Data() + places.Size(),
                   [](const BestPlace &a, const BestPlace &b) { return a.value > b.value; });
  return true;
}

// ---- areas ----

namespace {
constexpr const char *NameStatement = "ar.Serialize(\"name\", _name, 1)";
constexpr float TwoPi = 6.2831855f;

float HorizontalDistance(const Vector3P &a, const Vector3P &b) {
  const float dx = a.X() - b.X(), dz = a.Z() - b.Z();
  return std::sqrt(dx * dx + dz * dz);
}

RString EntryText(const ParamEntry &cls, const char *name) {
  const ParamEntryPtr entry = cls.FindEntry(name);
  return entry ? entry->GetValue() : RString();
}
} // namespace

AmbLifeArea::AmbLifeArea(const ParamEntry &cls) : _name(cls.GetName().Data()) {
  if (const ParamEntryPtr radius = cls.FindEntry("radius")) _radius = radius->GetFloat();
  _costExpr.Compile(EntryText(cls, "cost"), cls.GetContext("cost").Data());
  AddVariables(_variables, _costExpr.GetUsed());
  const ParamEntryPtr species = cls.FindEntry("Species");
  if (!species || !species->IsClass()) return;
  for (int i = 0; i < species->GetEntryCount(); ++i) {
    const ParamEntryPtr entry = species->GetEntry(i);
    if (!entry || !entry->IsClass()) continue;
    // The species is added before its type is known to exist. One without a type keeps its place
    // and its share of the probability, and CreateOne gives up the attempt when it is chosen.
    AmbLifeSpecies &item = _species[_species.Add(AmbLifeSpecies())];
    const RString name(entry->GetName().Data());
    item._type = VehicleTypes().New(name.Data());
    if (!item._type) LogReportLine("%s: Cannot create ambient entity type %s", entry->GetContext().Data(), name.Data());
    if (const ParamEntryPtr cost = entry->FindEntry("cost")) item._cost = cost->GetFloat();
    item._probability.Compile(EntryText(*entry, "probability"), entry->GetContext("probability").Data());
    AddVariables(_variables, item._probability.GetUsed());
  }
}

// Works as ChooseWeighted does, but evaluates each probability only when the walk reaches it, with
// all variables taken at the centre. The last species takes the remainder, so its own probability
// is not evaluated.
int AmbLifeArea::ChooseSpecies(float r, const Vector3P &centre) const {
  const int count = _species.Size();
  if (count == 0) return -1;
  float values[NEnvVariables] = {};
  EvaluateEnvVariables(values, centre, _variables.Data(), _variables.Size());
  for (int i = 0; i < count - 1; ++i) {
    r -= _species[i]._probability.Evaluate(values);
    if (r <= 0.0f) return i;
  }
  return count - 1;
}

bool AmbLifeArea::IsModelReady(EntityType &type, float distance) { return type.PreloadShape(10, distance * distance); }

namespace {
constinit AmbientCreatureCreator GAmbientCreatureCreator = nullptr;
} // namespace

AmbientCreatureCreator SetAmbientCreatureCreator(AmbientCreatureCreator creator) {
  // The swap hands back the previous creator, so a caller can put it back later.
  std::swap(GAmbientCreatureCreator, creator);
  return creator;
}

Ref<Entity> AmbLifeArea::CreateCreature(const RString &typeName, Vector3P &position) {
  return GAmbientCreatureCreator ? GAmbientCreatureCreator(typeName, position) : Ref<Entity>();
}

// Tries to add one creature within the budget. The chosen species stays pending while the budget
// is too small or its model is not ready, so the next call tries the same one; choosing afresh
// would favour cheap species and those already loaded. The cost is charged only once the creature
// exists.
bool AmbLifeArea::CreateOne(const Vector3P &centre, bool atEdge, float budget) {
  if (GDisableEnvironment) return false;
  AmbientRandom &random = GetAmbientRandom();
  if (_pendingSpecies < 0) {
    if (_species.Size() == 0) return false;
    _pendingSpecies = ChooseSpecies(random.NextFloat(), centre);
  }
  AmbLifeSpecies &species = _species[_pendingSpecies];
  if (species._cost + _cost > budget) return false;
  if (!species._type) {
    _pendingSpecies = -1;
    return false;
  }
  // The root spreads creatures evenly by area: a draw of 0.25 gives half the radius, and that
  // inner circle holds a quarter of the disc.
  const float d = atEdge ? _radius : std::sqrt(random.NextFloat()) * _radius;
  if (!IsModelReady(*species._type, d)) return false;
  // The choice is used up from here on, even if the creature then cannot be made.
  _pendingSpecies = -1;
  const float a = random.NextFloat() * TwoPi;
  Vector3P position(centre.X() + std::sin(a) * d, 0.0f, centre.Z() + std::cos(a) * d);
  if (GLandscape) position[1] = GLandscape->SurfaceYAboveWaterExt(position.X(), position.Z());
  const Ref<Entity> entity = CreateCreature(species._type->GetName(), position);
  if (!entity) return false;
  _lastCentre = centre;
  entity->SetAmbient(this, centre);
  _cost += species._cost;
  return true;
}

void AmbLifeArea::SpawnUpTo(const Vector3P &centre, bool atEdge, int maxCount) {
  float budget = _costExpr.EvaluateAt(centre);
  if (GALotOfLife) budget *= 10.0f;
  // Taken before spawning and kept for GetRemoveProbability, which uses it until the next round.
  _overBudget = _cost > budget ? _cost - budget : 0.0f;
  // The first failed attempt ends the round, so a model that is still loading is not asked for
  // again until the next one.
  for (int made = 0; made < maxCount && budget > _cost; ++made)
    if (!CreateOne(centre, atEdge, budget)) break;
}

void AmbLifeArea::Reset(const Vector3P &centre) {
  _lastCentre = centre;
  // Fills the whole disc at once, limited by the budget and the first failed attempt. Simulate
  // instead adds a few creatures at the edge.
  SpawnUpTo(centre, false, INT32_MAX);
  _spawnTimer = 0;
}

void AmbLifeArea::Simulate(const Vector3P &centre, float deltaT) {
  _lastCentre = centre;
  _spawnTimer += deltaT;
  if (_spawnTimer > 0.1f) {
    // Set to zero, not reduced by 0.1, so a long step still leads to a single round of at most
    // three creatures.
    _spawnTimer = 0;
    SpawnUpTo(centre, true, 3);
  }
}

bool AmbLifeArea::IsInside(const Vector3P &centre, const Entity *creature) const {
  if (GDisableEnvironment || !creature) return false;
  // The limit lies a tenth beyond the radius, so a creature made right at the edge does not count
  // as outside at once. For a radius of 50 it is about 55.
  return HorizontalDistance(creature->GetPosition(), centre) < 1.1f * _radius;
}

float AmbLifeArea::GetRemoveProbability(const Vector3P &centre, const Entity *creature) const {
  if (!creature) return 0.0f;
  return AmbientRemoveProbability(_overBudget, _cost, HorizontalDistance(creature->GetPosition(), centre), _radius);
}

// Gives back the cost that CreateOne charged, so that the area can spawn again. The species is
// found by its type object; a null creature or a type of no species here gives back 1.
void AmbLifeArea::OnEntityRemoved(const Vector3P &centre, const Entity *creature) {
  const EntityType *type = creature ? creature->GetType() : nullptr;
  float cost = 1.0f;
  for (int i = 0; i < _species.Size(); ++i)
    if (type && _species[i]._type.GetRef() == type) {
      cost = _species[i]._cost;
      break;
    }
  _cost -= cost;
}

LSError AmbLifeArea::Serialize(ParamArchive &ar) {
  // Only the name is stored; the species, expressions and costs of the area are not part of the
  // save.
  const LSError err = ar.Serialize("name", _name, 1);
  if (err != LSOK) {
    ReportFailedStatement(NameStatement);
    return err;
  }
  return LSOK;
}

// ---- the manager ----

void AmbLifeManager::Init(const ParamEntry &ambient) {
  ++_inits;
  _areas.Clear();
  for (int i = 0; i < ambient.GetEntryCount(); ++i) {
    const ParamEntryPtr entry = ambient.GetEntry(i);
    // Only classes without a "position" entry become areas.
    if (!entry || !entry->IsClass() || entry->FindEntry("position")) continue;
    _areas.Add(Ref<AmbLifeArea>(new AmbLifeArea(*entry)));
  }
}

void AmbLifeManager::Clear() {
  ++_clears;
  _areas.Clear();
}

void AmbLifeManager::Reset(const Vector3P &centre) {
  ++_resets;
  _lastReset = centre;
  for (int i = 0; i < _areas.Size(); ++i) _areas[i]->Reset(centre);
}

void AmbLifeManager::Simulate(const Vector3P &centre, float deltaT) {
  if (GInput().GetCheat(1, true)) {
    // Switched before the areas run, so a round spawned in this same call already uses the new
    // budget.
    GALotOfLife = !GALotOfLife;
    if (GEngine) GEngine->ShowMessageF(500, "A lot of life %s", GALotOfLife ? "On" : "Off");
  }
  for (int i = 0; i < _areas.Size(); ++i) _areas[i]->Simulate(centre, deltaT);
}

AmbLifeArea *AmbLifeManager::FindArea(const char *name) const {
  for (int i = 0; i < _areas.Size(); ++i)
    if (_areas[i]->GetName().Data() && strcmpi(_areas[i]->GetName().Data(), name ? name : "") == 0)
      return _areas[i].GetRef();
  return nullptr;
}

// ---- environment sounds ----

void EnvSoundEntry::Load(const ParamEntry &cls) {
  if (const ParamEntryPtr sound = cls.FindEntry("sound")) LoadSoundPars(_sound, *sound);
  _volume.Compile(EntryText(cls, "volume"), cls.GetContext("volume").Data());
  const ParamEntryPtr random = cls.FindEntry("random");
  if (!random) return;
  // The delay is drawn in seconds and the clock counts milliseconds, so a draw of 14 adds 14000.
  // The first random sound thus waits and does not play right after loading.
  _nextRandom = Glob().time + static_cast<int32_t>(std::lround(GetAmbientRandom().Gauss(8, 14, 20) * 1000.0f));
  if (!random->IsArray()) return;
  for (int i = 0; i < random->GetSize(); ++i) {
    const RString name((*random)[i].GetValueRaw().Data());
    const ParamEntryPtr member = name.Data() ? cls.FindEntry(name.Data()) : ParamEntryPtr();
    // A name without a matching array still adds an entry, which keeps its default values and its
    // place in the choice.
    EnvRandomSound &sound = _randomSounds[_randomSounds.Add(EnvRandomSound())];
    if (!member || !member->IsArray()) continue;
    LoadSoundPars(sound._sound, *member);
    // Only an array of exactly eight values carries the probability and the three delays, in its
    // last four places; any other length keeps the defaults.
    if (member->GetSize() == 8) {
      sound._probability = (*member)[4].GetFloat();
      sound._minDelay = (*member)[5].GetFloat();
      sound._midDelay = (*member)[6].GetFloat();
      sound._maxDelay = (*member)[7].GetFloat();
    }
  }
}

EnvSoundManager::EnvSoundManager(const ParamEntry &envSounds) {
  for (int i = 0; i < envSounds.GetEntryCount(); ++i) {
    const ParamEntryPtr entry = envSounds.GetEntry(i);
    if (!entry || !entry->IsClass() || !entry->FindEntry("volume")) continue;
    EnvSoundEntry &item = _entries[_entries.Add(EnvSoundEntry())];
    item.Load(*entry);
    AddVariables(_variables, item._volume.GetUsed());
  }
}

// Must run before EvaluateVolume, which reads the values stored here. One call serves all entries,
// since the constructor merged the variables of their volume expressions.
int EnvSoundManager::UpdateVariables(const Vector3P &centre) {
  EvaluateEnvVariables(_values, centre, _variables.Data(), _variables.Size());
  return _entries.Size();
}

const EnvSoundEntry &EnvSoundManager::EvaluateVolume(int index, float &volume) const {
  // The index is not checked here; it must lie below the count that UpdateVariables returns.
  const EnvSoundEntry &entry = _entries[index];
  volume = entry._volume.Evaluate(_values);
  return entry;
}

bool EnvSoundManager::GetRandomSound(int index, SoundPars &pars) {
  if (index < 0 || index >= _entries.Size()) return false;
  EnvSoundEntry &entry = _entries[index];
  const int count = entry._randomSounds.Size();
  // Before the time is reached nothing is drawn from the generator, and pars stays as the caller
  // left it.
  if (count == 0 || Glob().time <= entry._nextRandom) return false;
  AmbientRandom &random = GetAmbientRandom();
  float r = random.NextFloat();
  int chosen = count - 1;
  for (int i = 0; i < count - 1; ++i) {
    r -= entry._randomSounds[i]._probability;
    if (r <= 0.0f) {
      chosen = i;
      break;
    }
  }
  const EnvRandomSound &sound = entry._randomSounds[chosen];
  // The wait until the next sound comes from the delays of the sound just chosen, in seconds
  // turned into milliseconds.
  entry._nextRandom =
      Glob().time + static_cast<int32_t>(std::lround(random.Gauss(sound._minDelay, sound._midDelay, sound._maxDelay) * 1000.0f));
  pars = sound._sound;
  return true;
}

float EnvSoundHeightFactor(float heightAboveGround) {
  if (GDisableEnvironment) return 0.0f;
  // Falls by a hundredth per metre: 25 m gives 0.75 and 100 m or more gives 0. Below the ground
  // the clamp holds it at 1, and a height that is not finite gives 0.
  const float f = 1.0f - 0.01f * heightAboveGround;
  return std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
}
