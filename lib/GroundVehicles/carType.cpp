/*
 * Holds what cars of one type share and prices squares, turns and obstacles for the path finder.
 * Load reads the handling values and makes a first estimate of the turn cells while no model is
 * known. InitShape then resets everything that depends on the model and sizes the per-level lists,
 * so it must run before InitShapeLevel, which measures the land-contact and geometry levels and
 * refines the turn cells. The cost methods work on the low 16 bits of a square's description and
 * the constant tables below, and answer Impassable where a car cannot go.
 */
#include "lib/GroundVehicles/carType.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "El/Math/scalarHelpers.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/proxyObjectTyped.hpp"
#include "lib/Landscape/geography.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/GroundVehicles/car.hpp"
#include "lib/Vehicles/vehicleConfig.hpp"
#include "lib/World/glob.hpp"

namespace {

// The turn cost table's corner values, one every 16 steps.
constexpr int TurnTableStep = 16;
// The segments grow steeper, so one large turn costs far more than several small ones: 16 steps
// cost 0.5, 64 steps 10.
constexpr float TurnTablePoints[] = {0.0f, 0.5f,    1.0f,  5.0f,    10.0f, 15.0f,    20.0f, 25.0f, 30.0f,
                                     39.375f, 50.0f, 61.875f, 75.0f, 89.375f, 105.0f, 121.875f, 140.0f};
static_assert(sizeof(TurnTablePoints) / sizeof(float) == 17, "17 corner points");

// Interpolates linearly between the corners. Entry 40 lies in cell 2 at 8/16, so it is 1 + (5 - 1)
// x 0.5 = 3. The cell is held at 15 so that entry 256 is the end of the last segment and no corner
// past the seventeenth is read.
constexpr std::array<float, CarType::TurnTableSize> BuildTurnTable() {
  std::array<float, CarType::TurnTableSize> table{};
  for (int i = 0; i < CarType::TurnTableSize; ++i) {
    const int cell = std::min(i / TurnTableStep, 15);
    const float t = float(i - cell * TurnTableStep) / float(TurnTableStep);
    table[size_t(i)] = TurnTablePoints[cell] + (TurnTablePoints[cell + 1] - TurnTablePoints[cell]) * t;
  }
  return table;
}

constexpr std::array<float, CarType::TurnTableSize> TurnTableValues = BuildTurnTable();
static_assert(TurnTableValues.size() == 257, "one entry per turn of 0 to 256 steps");
static_assert(TurnTableValues[0] == 0.0f && TurnTableValues[40] == 3.0f && TurnTableValues[256] == 140.0f,
              "the table passes through its corner points");

// A negative turn costs this share.
constexpr float LeftTurnShare = 0.8f;

// The slope factors of the gradient classes 0..5 (6 and 7 are impassable).
constexpr float GradientFactors[6] = {1.0f, 1.02f, 1.05f, 1.1f, 2.0f, 3.0f};
constexpr float OffRoadDensityFactors[4] = {1.0f, 1.2f, 1.5f, 2.0f};
constexpr float RoadDensityFactors[4] = {1.0f, 1.1f, 1.2f, 1.4f};
// Indexed by the road mode less 2, held within the table: modes up to 3 halve the cost of a road,
// 4 leaves it and 5 raises it.
constexpr float RoadModeFactors[4] = {0.5f, 0.5f, 1.0f, 1.2f};

constexpr float X = CarType::Impassable;
// The obstacle-kind costs of the twelve kinds: in modes 2 and 5, and in
// every other mode.
constexpr float ObstacleCostsCareful[12] = {1, 1, 3, 3, X, X, 0.5f, 2, 10, X, X, 0.5f};
// Differs from the careful row in kinds 7 and 8 alone, which cost 1 and 1.5 here instead of 2 and
// 10.
constexpr float ObstacleCostsPlain[12] = {1, 1, 3, 3, X, X, 0.5f, 1, 1.5f, X, X, 0.5f};
// Kind 8 is open only to models at least this heavy.
constexpr float HeavyObstacleMass = 3000.0f;

// The first turn cells estimate and the refined one use these shares.
constexpr float LoadTurnFactor = 0.64f;
constexpr float LevelTurnFactor = 0.8f;

// The rocket proxies are those whose model is named exactly so.
constexpr const char *ScudProxyName = "scud";

using CarFunc = MembFunc0<Car, float, Object, AnimatedMemberFunc0>;

// The upper 16 bits are dropped before the square is decoded.
SquareGeography Square(uint32_t geography) { return SquareGeography(uint16_t(geography & 0xFFFFu)); }

const char *Text(const RString &text) { return text.Data() ? text.Data() : ""; }

// A rocket model of the class's key; none for an empty name or a model the
// bank cannot give.
Ref<LODShapeWithShadow> RocketModel(const RString &name) {
  if (name.IsEmpty()) return Ref<LODShapeWithShadow>();
  const RString file = NormalizeModelName(name);
  Ref<LODShapeWithShadow> model = GShapes().New(Text(file));
  if (model) model->RecalculateBounds(false);
  return model;
}

} // namespace

const char *const CarType::WheelHitNames[WheelCount] = {"HitLFWheel", "HitRFWheel", "HitLF2Wheel", "HitRF2Wheel",
                                                        "HitLMWheel", "HitRMWheel", "HitLBWheel",  "HitRBWheel"};

CarType::CarType(const ParamEntryPtr &cls) : TankOrCarType(cls) {}

CarType::~CarType() {
  _scudModel.Free();
  _scudModelFire.Free();
  _dampers.Clear();
}

const std::array<float, CarType::TurnTableSize> &CarType::TurnCostTable() { return TurnTableValues; }

// Turns beyond 256 steps all cost the last entry, 140.
float CarType::TurnTable(int64_t index) {
  return TurnTableValues[size_t(std::clamp<int64_t>(index, 0, TurnTableSize - 1))];
}

float CarType::LandGrid() { return GLandscape ? GLandscape->GetLandGrid() : Landscape::DefaultLandGrid; }

// A grid of 50 with coefficient 3 and factor 0.64 gives 50 / 32 x 3 x 0.64 = 3 cells.
int CarType::TurnCells(float grid, float turnCoef, float factor) {
  const float cells = grid * (1.0f / 32.0f) * turnCoef * factor;
  // Kept within the range before rounding, so that no value (nor a NaN)
  // reaches the conversion outside it.
  if (!(cells >= float(MinTurnCells))) return MinTurnCells;
  if (cells >= float(MaxTurnCells)) return MaxTurnCells;
  return std::clamp(RoundToInt(cells), MinTurnCells, MaxTurnCells);
}

void CarType::Load(const ParamEntryPtr &clsPtr, const char *shapeName) {
  TankOrCarType::Load(clsPtr, shapeName);
  const ParamEntry &cls = *clsPtr;
  _wheelCircumference = vehcfg::Float(cls, "wheelCircumference");
  _turnCoef = vehcfg::Float(cls, "turnCoef");
  _terrainCoef = vehcfg::Float(cls, "terrainCoef");
  // The distance from the centre of mass to the rear contact is not known yet, so it is left out
  // here; the land-contact level replaces this value.
  _turnCells = TurnCells(LandGrid(), _turnCoef, LoadTurnFactor);
  const float size = vehcfg::Float(cls, "damperSize");
  const float force = vehcfg::Float(cls, "damperForce");
  const float damping = vehcfg::Float(cls, "damperDamping");
  _dampers.SetParameters(size, force, damping);
  _waterSpeedFactor = vehcfg::OptionalFloat(cls, "waterSpeedFactor", 0.2f);
  FinishLoad(clsPtr);
}

void CarType::InitShape() {
  // Emptied before the base class runs: a damper added through CreateAnimationSource from then on
  // is kept, and a repeated init does not pile them up.
  _dampers.Clear();
  TankOrCarType::InitShape();
  LODShape *model = ModelInUse();
  // A type without a config entry reads from this empty class, so the lookups below need no test
  // of their own. It is static because cls refers to it.
  static const ParamClass NoClass;
  const ParamEntry &cls = HasParamEntry() ? *_par : static_cast<const ParamEntry &>(NoClass);

  LoadPlateInfos(_plates);

  _hitRGlass = FindHitPoint("HitRGlass");
  _hitLGlass = FindHitPoint("HitLGlass");
  _hitBody = FindHitPoint("HitBody");
  _hitFuel = FindHitPoint("HitFuel");
  // The simulation takes a negative index as a part the model does not have, and so as one that
  // cannot be destroyed.
  for (int i = 0; i < WheelCount; ++i) _hitWheels[i] = FindHitPoint(WheelHitNames[i]);

  InitWounds(_woundsHalf, model, cls, "dammageHalf");
  InitWounds(_woundsFull, model, cls, "dammageFull");

  _scudModel.Free();
  _scudModelFire.Free();
  _scudModel = RocketModel(vehcfg::Text(cls, "scudModel"));
  // The second rocket model is looked up only when the first was found; alone it stays empty.
  if (_scudModel) _scudModelFire = RocketModel(vehcfg::Text(cls, "scudModelFire"));

  _scudProxies.Clear();
  // One list for each level, none without a model. InitShapeLevel relies on this size before it
  // writes.
  _scudProxies.Resize(model ? model->NLevels() : 0);
  _landContactPoints = 0;
  _geometryHalfHeight = 0.0f;
  _geometryHalfDiagonal = 0.0f;
  _invRearDistance = 1.0f;
}

void CarType::DeinitShape() {
  _scudModel.Free();
  _scudModelFire.Free();
  _dampers.Clear();
  TransportType::DeinitShape();
}

// Levels may arrive one by one, so each part below acts only on the level it belongs to and leaves
// the results of the others alone.
void CarType::InitShapeLevel(int level) {
  TankOrCarType::InitShapeLevel(level);
  LODShape *model = ModelInUse();
  if (!model || level < 0 || level >= model->NLevels()) return;
  const int landContact = model->SpecialIndex(SLLandContact);
  const int geometry = model->SpecialIndex(SLGeometry);
  if (landContact < 0 && level == geometry)
    LogReportLine("Landcontact missing in %s:%s", Text(GetName()), model->GetName());
  InitWheeledLevel(level, _woundsHalf, _woundsFull, _plates, _dampers);
  if (level == landContact) {
    // The vertices are read under the lock. When it cannot be had, the defaults from InitShape
    // stay.
    if (ShapeUsedLock lock(model, level); lock) {
      _landContactPoints = lock->NVertex();
      Vector3P box[2];
      lock->GetBoundingBox(box, false);
      const float centre = model->CenterOfMass().Z();
      _frontDistance = box[1].Z() - centre;
      // A level that reaches no point behind the centre of mass has no rear
      // distance: the default stays, and the turn cells follow from it.
      const float rear = box[0].Z() - centre;
      // Stored as an inverse because it is used as a factor: a rear contact 2.5 behind the centre
      // of mass gives 0.4.
      _invRearDistance = rear < 0.0f ? -1.0f / rear : 1.0f;
    }
    // A longer rear means fewer cells. With the inverse 0.4, a grid of 50 and coefficient 4 this
    // is 20 / 32 x 4 x 0.8 = 2.
    _turnCells = TurnCells(_invRearDistance * LandGrid(), _turnCoef, LevelTurnFactor);
  }

  if (level == geometry) {
    if (ShapeUsedLock lock(model, level); lock) {
      Vector3P box[2];
      lock->GetBoundingBox(box, false);
      _geometryHalfHeight = 0.5f * (box[1].Y() - box[0].Y());
      _geometryHalfDiagonal = 0.5f * (box[1] - box[0]).Size();
    }
  }

  if (level < _scudProxies.Size()) {
    // Holds indices into the proxies of this level, not the proxies themselves. It is emptied
    // first, so loading a level twice does not list them twice.
    AutoArray<int> &proxies = _scudProxies[level];
    proxies.Clear();
    const ProxyObjectTypedBuffer *entries = GetProxyObjects();
    const int count = entries ? entries->Count(level) : 0;
    for (int i = 0; i < count; ++i) {
      const ProxyObjectTyped *entry = entries->Get(level, i);
      if (entry && strcmp(Text(entry->name), ScudProxyName) == 0) proxies.Add(i);
    }
  }
}

void CarType::DeinitShapeLevel(int level) {
  DeinitWheeledLevel(level, _woundsHalf, _woundsFull, _plates);
  TankOrCarType::DeinitShapeLevel(level);
}

// Returns a reference, so the empty answer has to be a static list that outlives the call.
const AutoArray<int> &CarType::GetScudProxies(int level) const {
  static const AutoArray<int> None;
  return level >= 0 && level < _scudProxies.Size() ? _scudProxies[level] : None;
}

// Wheel and launcher sources read their phase from the car through a member function. Each request
// for a damper adds another one to the set, so asking twice gives two. A null name matches none of
// these and goes on to the base class as it came.
Ref<AnimationSource> CarType::CreateAnimationSource(const AnimationType *animation, const char *source) {
  const char *name = source ? source : "";
  if (stricmp(name, "wheel") == 0)
    return AnimationSourceMemberFunc::Create(std::make_unique<CarFunc>(&Car::GetWheelPhase));
  if (stricmp(name, "damper") == 0) return _dampers.AddDamper().GetRef();
  if (stricmp(name, "scudlaunch") == 0)
    return AnimationSourceMemberFunc::Create(std::make_unique<CarFunc>(&Car::GetScudLaunchPhase));
  return TransportType::CreateAnimationSource(animation, source);
}

// ---- path costs ----

float CarType::GetBaseCost(uint32_t geography, bool operative, bool withGradient) const {
  const SquareGeography square = Square(geography);
  float cost = 2.0f * GetInvMaxSpeed();
  // A road keeps a partly flooded square dry unless operative is set. Deep water returns at once,
  // without the blocked, cover and slope tests; shallower water replaces the speed-based cost and
  // goes through them.
  if (square.PartWater() != 0 && (!square.Road() || operative)) {
    if (square.FullWater() >= 2 || operative) return CanFloat() ? 0.5f : Impassable;
    cost = CanFloat() ? 1.0f / 6.0f : 2.0f;
  }
  if (square.Blocked()) return Impassable;
  cost *= DensityCostFactors[square.Cover()];
  if (withGradient) {
    const int gradient = square.Gradient();
    // Must come before the lookup, as the table ends at class 5.
    if (gradient >= 6) return Impassable;
    cost *= GradientFactors[gradient];
  }
  return cost;
}

// Uphill and downhill cost the same. The steps are those of GradientFactors, chosen by the slope
// itself: -0.3 costs 2.
float CarType::GetGradientPenalty(float gradient) const {
  const float g = std::fabs(gradient);
  if (g >= 0.6f) return Impassable;
  if (g >= 0.4f) return 3.0f;
  if (g >= 0.25f) return 2.0f;
  if (g >= 0.15f) return 1.1f;
  if (g >= 0.1f) return 1.05f;
  if (g >= 0.05f) return 1.02f;
  return 1.0f;
}

// Turns are paid off gradually while the car drives. With 8 turn cells, pending 30 and a new turn
// of 20, 8 steps are paid as T(30) - T(22) = 0.25. The remaining 22 + 20 = 42 exceeds 32 by 10,
// which costs T(42) - T(32) = 2.5, so the call returns 2.75 and leaves 32 pending.
float CarType::GetTurnCost(int turn, int &pending, bool final) const {
  // In 64 bits neither the sum nor the change of sign can overflow, even for the lowest int.
  const int64_t a = turn;
  int64_t p = pending;
  // A final turn is a left one by its own sign, any other by the sum of
  // the turn and what was pending.
  const bool left = final ? a < 0 : a + p < 0;
  float cost = 0.0f;
  if (final) {
    // Pays for what is left after the turn: pending 20 and a final turn of -30 leave 10, which
    // costs 0.3125, times 0.8 because the turn goes left.
    cost = TurnTable(a + p < 0 ? -(a + p) : a + p);
    p = 0;
  } else {
    // The pending turn is paid off by up to the turn cells when the new
    // turn goes its way (or is none).
    if (p * a >= 0 && p != 0) {
      const int64_t old = p < 0 ? -p : p;
      const int64_t k = std::min<int64_t>(old, _turnCells);
      p += p > 0 ? -k : k;
      cost = TurnTable(old) - TurnTable(old - k);
    }
    p += a;
    const int64_t size = p < 0 ? -p : p;
    if (size > PendingTurnLimit) {
      const int64_t excess = size - PendingTurnLimit;
      p = p < 0 ? -PendingTurnLimit : PendingTurnLimit;
      cost += TurnTable(PendingTurnLimit + excess) - TurnTable(PendingTurnLimit);
    }
  }
  pending = int(p);
  return left ? cost * LeftTurnShare : cost;
}

float CarType::GetStepCost(uint32_t change, float &extra) const {
  // The pending turn travels as a float; anything but a number within a
  // turn's range counts as none.
  const float value = extra;
  // A NaN fails both comparisons and so also counts as 0.
  const int pending = value >= -float(TurnTableSize) && value <= float(TurnTableSize) ? RoundToInt(value) : 0;
  int p = pending;
  // The unsigned change is read as a signed number, so 0xFFFFFFFF is a turn of -1.
  const float cost = GetTurnCost(int32_t(change), p, false);
  extra = float(p);
  return cost;
}

// The mode matters on roads alone: cover 1 in mode 5 costs 1.1 x 1.2 = 1.32, while off the road
// the same cover costs 1.2 in every mode.
float CarType::GetFieldCost(uint32_t geography, int level) const {
  const SquareGeography square = Square(geography);
  if (!square.Road()) return OffRoadDensityFactors[square.Cover()];
  return RoadDensityFactors[square.Cover()] * RoadModeFactors[std::clamp(level - 2, 0, 3)];
}

FieldFactors CarType::GetFieldKindFactors(int kind, int level) const {
  // Also keeps the kind within the twelve entries of the cost tables.
  if (kind < 0 || kind >= 12) return FieldFactors(Impassable, Impassable);
  // Comes before the tables, which close kind 4 to cars that cannot float.
  if (kind == 4 && CanFloat()) return FieldFactors(2.0f, 1.0f);
  if (kind == 8) {
    const LODShape *model = ModelInUse();
    // Without a model the weight is unknown, and the kind counts as closed.
    if (!model || model->_mass < HeavyObstacleMass) return FieldFactors(Impassable, Impassable);
  }
  const float cost = level == 2 || level == 5 ? ObstacleCostsCareful[kind] : ObstacleCostsPlain[kind];
  return FieldFactors(cost, cost);
}

// Time at top speed, scaled by the road cover factors even off the road and the same in every
// mode. At top speed 20 and cover 2, 100 metres give 1.2 x 0.05 x 100 = 6.
float CarType::GetCostEstimate(uint32_t geography, float distance, int level) const {
  return RoadDensityFactors[Square(geography).Cover()] * GetInvMaxSpeed() * distance;
}
