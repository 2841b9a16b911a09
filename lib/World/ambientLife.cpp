// The environment variables and the calculations of ambient life that need
// no world: removal chances, weighted choices and the best-places search.
#include "lib/World/ambientLife.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/sceneInterface.hpp"

bool GDisableEnvironment = false;
bool GALotOfLife = false;

const RString EnvVariableNames[NEnvVariables] = {RString("Rain"),   RString("Night"),  RString("Meadow"),
                                                 RString("Trees"),  RString("Hills"),  RString("Houses"),
                                                 RString("Windy"),  RString("Forest"), RString("DeadBody"),
                                                 RString("Sea")};

float HillsFromHeight(float height) {
  if (height < 160.0f) return 0.0f;
  if (height > 400.0f) return 1.0f;
  return (height - 160.0f) * (1.0f / 240.0f);
}

float WindyFromWind(const Vector3P &wind) {
  const float size2 = wind.SquareSize();
  if (!(size2 > FLT_MIN)) return 0.0f;
  return std::min(std::sqrt(size2) * 0.05f, 1.0f);
}

namespace {

// The forest bit of the four squares around the position, interpolated.
float ForestAt(const Landscape &land, float x, float z) {
  const float fx = x * land.GetInvLandGrid() - 0.5f, fz = z * land.GetInvLandGrid() - 0.5f;
  const int x0 = static_cast<int>(std::floor(fx)), z0 = static_cast<int>(std::floor(fz));
  const float tx = fx - x0, tz = fz - z0;
  const int last = land.GetLandRange() - 1;
  auto forest = [&](int sx, int sz) {
    sx = std::clamp(sx, 0, last);
    sz = std::clamp(sz, 0, last);
    return (land.GetGeographyBits(sx, sz) & 8) ? 1.0f : 0.0f;
  };
  const float f0 = forest(x0, z0) * (1 - tx) + forest(x0 + 1, z0) * tx;
  const float f1 = forest(x0, z0 + 1) * (1 - tx) + forest(x0 + 1, z0 + 1) * tx;
  return f0 * (1 - tz) + f1 * tz;
}

} // namespace

void EvaluateEnvVariables(float (&values)[NEnvVariables], const Vector3P &position, const int32_t *indices,
                          int count) {
  const Landscape *land = GLandscape;
  for (int i = 0; i < count; ++i) {
    const int index = indices[i];
    float value = 0.0f;
    switch (index) {
    case EnvVar::Rain: value = land ? land->GetRainDensity() : 0.0f; break;
    case EnvVar::Night: value = GScene ? GScene->GetMainLightNight() : 0.0f; break;
    case EnvVar::Meadow: value = land ? land->GetEnvWeight(position, 2) : 0.0f; break;
    case EnvVar::Trees: value = land ? land->GetEnvWeight(position, 1) : 0.0f; break;
    case EnvVar::Hills: value = land ? HillsFromHeight(land->SurfaceY(position.X(), position.Z())) : 0.0f; break;
    case EnvVar::Houses: value = land ? land->GetEnvWeight(position, 3) : 0.0f; break;
    case EnvVar::Windy: value = land ? WindyFromWind(land->GetWind()) : 0.0f; break;
    case EnvVar::Forest: value = land && land->GetLandRange() > 0 ? ForestAt(*land, position.X(), position.Z()) : 0.0f; break;
    // The search of the objects around for the dead is not made here yet.
    case EnvVar::DeadBody: value = 0.0f; break;
    case EnvVar::Sea: value = land ? land->GetEnvWeight(position, 0) : 0.0f; break;
    default: continue;
    }
    values[index] = value;
  }
}

bool AmbientExpression::Compile(const RString &text, const char *context) {
  _valid = _code.Compile(text, EnvVariableNames, NEnvVariables);
  if (!_valid) {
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
  EvaluateEnvVariables(values, position, GetUsed().Data(), GetUsed().Size());
  return Evaluate(values);
}

void AddVariables(AutoArray<int32_t> &set, const AutoArray<int32_t> &indices) {
  for (int i = 0; i < indices.Size(); ++i) {
    bool present = false;
    for (int j = 0; j < set.Size() && !present; ++j) present = set[j] == indices[i];
    if (!present) set.Add(indices[i]);
  }
}

float AmbientRemoveProbability(float overBudget, float cost, float distance, float radius) {
  if (!(overBudget > 0.0f) || !(cost > 0.0f)) return 0.0f;
  const float r = overBudget / cost;
  if (r < 0.001f) return 0.0f;
  const float exponent = 2.0f / r - 2.0f;
  if (!(exponent > 0.0f)) return 1.0f;
  const float q = radius > 0.0f ? std::min(distance / radius, 1.0f) : 1.0f;
  const float p = std::pow(q, exponent);
  return std::isfinite(p) ? std::clamp(p, 0.0f, 1.0f) : 0.0f;
}

int ChooseWeighted(float r, const float *weights, int count) {
  if (count <= 0) return -1;
  for (int i = 0; i < count - 1; ++i) {
    r -= weights[i];
    if (r <= 0.0f) return i;
  }
  return count - 1;
}

bool SelectBestPlaces(AutoArray<BestPlace> &places, const Vector3P &centre, float radius, const RString &expression,
                      float precision, RandomGenerator &random) {
  places.Clear();
  if (!std::isfinite(radius) || !std::isfinite(precision) || !std::isfinite(centre.X()) || !std::isfinite(centre.Z())) return false;
  if (radius <= 0.0f || precision <= 0.0f) return false;
  const double side = 2.0 * double(radius) / double(precision);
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
    if (dx * dx + dz * dz >= radius2) continue;
    BestPlace place;
    place.position = Vector3P(centre.X() + dx, 0.0f, centre.Z() + dz);
    place.value = expr.EvaluateAt(place.position);
    places.Add(place);
  }
  std::stable_sort(places.Data(), places.Data() + places.Size(),
                   [](const BestPlace &a, const BestPlace &b) { return a.value > b.value; });
  return true;
}
