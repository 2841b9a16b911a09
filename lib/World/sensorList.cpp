#include "lib/World/sensorList.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "El/Common/perfLog.hpp"
#include "El/Common/timeManager.hpp"
#include "El/ParamArchive/paramArchiveMath.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {
// Source position of the matrix's assertions (the source lines are not
// known).
constexpr const char *SensorSource = "lib/sensorList";
constexpr const char *ScanTargetsExpression = "vehicle->GetType()->ScanTargets()";
constexpr const char *ScannedAsTargetExpression = "vehicle->GetType()->ScannedAsTarget()";

int32_t Now() { return Glob().time; }

int32_t ClampTime(int64_t ms) { return int32_t(std::clamp<int64_t>(ms, INT32_MIN + 1, INT32_MAX)); }

// The default "time" answer of the budget: what the open scope's category
// may still spend.
float BudgetTimeLeft(void *context) {
  return GGlobalBudget().GetRemaining(*static_cast<const BudgetScope *>(context));
}
SensorList::TimeLeftFunction GTimeLeft = nullptr;
void *GTimeLeftContext = nullptr;

Object *CameraObject() { return GWorld ? GWorld->GetCameraOn() : nullptr; }

// Two records with the same bits give the same change from any record.
bool SameRecord(const SensorPos &a, const SensorPos &b) { return std::memcmp(&a, &b, sizeof(SensorPos)) == 0; }

static_assert(sizeof(SensorPos) == 7 * sizeof(float), "a record compares as its bits");

// The next generation of a record; 0 stays the unknown one.
uint16_t NextGeneration(uint16_t gen) { return gen == UINT16_MAX ? 1 : uint16_t(gen + 1); }

// The squared distance of a pair from the sensor's and the target's
// records: one expression for the evaluation and for the cell's summary, so
// both give the same float from the same records.
[[gnu::always_inline]] inline float PairDistance2(const SensorPos &sensor, const SensorPos &target) {
  return (sensor.pos - target.pos).SquareSize();
}

} // namespace

// ---- cells ----

void SensorCell::SetLastVisible(int32_t ms) {
  lastVisible = int16_t(std::clamp<int32_t>(ms / 1000, NeverVisible, MaxVisible));
}

void SensorCell::SetVisibility(float v) {
  const float scaled = v * 255.0f;
  if (!(scaled > 0.0f)) {
    vis8 = 0;
    return;
  }
  vis8 = scaled >= 255.0f ? 255 : uint8_t(int(scaled));
}

int32_t SensorCell::LastVisibleTime() const {
  if (lastVisible <= NeverVisible) return NeverTime;
  const int64_t seen = int64_t(lastVisible) * 1000;
  if (time < NeverTime + 1000 || seen >= int64_t(time) - 1000) return Now();
  return int32_t(seen);
}

bool SensorCell::IsObsolete() const { return int64_t(lastVisible) * 1000 < int64_t(Now()) - ObsoleteMs; }

RString SensorCell::GetDebugText() const {
  const int64_t now = Now();
  return FormatString("%.2f (%.1fs, lv %.1fs, %.1fs)", GetVisibility(), double(now - time) * 0.001,
                      double(now - int64_t(lastVisible) * 1000) * 0.001, double(now - LastVisibleTime()) * 0.001);
}

SensorCell SensorCell::Missing(int32_t version) {
  SensorCell cell;
  cell.lastVisible = version < NeverDefaultVersion ? MaxVisible : NeverVisible;
  cell.time = Now();
  return cell;
}

namespace {
const char *const RowPosNames[4] = {"rowPosV0", "rowPosV1", "rowPosV2", "rowPosV3"};
const char *const ColPosNames[4] = {"colPosV0", "colPosV1", "colPosV2", "colPosV3"};
const Vector3P ZeroVector{0, 0, 0};
} // namespace

LSError SensorCell::Serialize(ParamArchive &ar) {
  // The 8- and 16-bit fields travel as ints and are clamped on load, so a
  // value of the archive outside their widths never wraps.
  const int32_t lastVisibleDefault = ar.GetArVersion() < NeverDefaultVersion ? MaxVisible : NeverVisible;
  int32_t lv = lastVisible, v8 = vis8;
  PAR_CHECK(ar.Serialize("lastVisible", lv, 1, lastVisibleDefault));
  PAR_CHECK(ar.Serialize("vis8", v8, 1, 0));
  PAR_CHECK(ar.Serialize("time", time, 1, Now()));
  PAR_CHECK(::Serialize(ar, "rowPos", rowPos.pos, 1, ZeroVector));
  PAR_CHECK(::Serialize(ar, "colPos", colPos.pos, 1, ZeroVector));
  for (int i = 0; i < 4; ++i) {
    PAR_CHECK(ar.Serialize(RowPosNames[i], rowPos.optional[i], 1, 0.0f));
    PAR_CHECK(ar.Serialize(ColPosNames[i], colPos.optional[i], 1, 0.0f));
  }
  if (ar.IsLoading()) {
    lastVisible = int16_t(std::clamp<int32_t>(lv, NeverVisible, MaxVisible));
    vis8 = uint8_t(std::clamp<int32_t>(v8, 0, 255));
  }
  return LSOK;
}

EntityAI *SensorCol::GetTarget() const { return CastToEntityAI(_vehicle.GetLink()); }

Person *SensorRow::GetSensor() const { return CastToPerson(_vehicle.GetLink()); }

LSError SensorCol::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.SerializeRef("Vehicle", _vehicle, 1));
  // A reference to an object that is no AI entity leaves the column free.
  if (ar.IsLoading() && _vehicle.NotNull() && !GetTarget()) _vehicle = SoftLink<Object>();
  return LSOK;
}

// ---- the entity side ----

void EntityAI::StoreVisibilityPos(SensorPos &record) const {
  record.pos = GetPosition();
  for (float &value : record.optional) value = 0.0f;
}

float EntityAI::GetVisibilityChange(const SensorPos &record) const {
  SensorPos now;
  StoreVisibilityPos(now);
  return now.ChangeFrom(record);
}

void Person::StoreVisibilityPos(SensorPos &record) const {
  EntityAI::StoreVisibilityPos(record);
  GetVisibilityPosture(record.optional[0], record.optional[1]);
}

// ---- rows and columns ----

SensorList::~SensorList() = default;

void SensorList::SetTimeLeftHook(TimeLeftFunction function, void *context) {
  GTimeLeft = function;
  GTimeLeftContext = context;
}

int SensorList::FindRow(const Object *object) const {
  for (int i = 0; i < _rows.Size(); ++i)
    if (static_cast<const Object *>(_rows[i].GetSensor()) == object) return i;
  return -1;
}

int SensorList::FindCol(const Object *object) const {
  for (int i = 0; i < _cols.Size(); ++i)
    if (static_cast<const Object *>(_cols[i].GetTarget()) == object) return i;
  return -1;
}

SensorRowID SensorList::AddSensor(Person *person) {
  if (!person) return -1;
  const EntityAIType *type = person->GetAIType();
  if (type && !type->ScanTargets()) FailedAssertion(SensorSource, 0, ScanTargetsExpression);
  const AIBrain *brain = person->GetBrain();
  if (!brain || brain->GetLifeState() == LifeDead) {
    LogDebugLine("Add dead sensor %s", person->GetDebugName().Data());
    return -1;
  }
  if (person->IsDestroyed()) {
    LogDebugLine("Add destroyed sensor %s", person->GetDebugName().Data());
    return -1;
  }
  int row = FindRow(nullptr);
  if (row < 0) {
    row = _rows.Add(SensorRow());
  } else if (_rows[row]._info.Size() > 0) {
    ClearRow(row);
  }
  SensorRow &entry = _rows[row];
  entry._info.Resize(_cols.Size());
  entry._hotStale = true;
  entry._vehicle = SoftLink<Object>(person);
  person->SetSensorRowID(row);
  return row;
}

SensorColID SensorList::AddTarget(EntityAI *entity) {
  if (!entity) return -1;
  // An entity that holds its column already keeps it.
  const int own = entity->GetSensorColID();
  if (own >= 0 && own < _cols.Size() && _cols[own]._vehicle.GetLink() == entity) return own;
  const EntityAIType *type = entity->GetAIType();
  if (type && !type->ScannedAsTarget()) FailedAssertion(SensorSource, 0, ScannedAsTargetExpression);
  if (!entity->IsInLandscape()) LogErrorLine("BUG: Adding in-vehicle target.");
  int col = FindCol(nullptr);
  if (col < 0) {
    col = _cols.Add(SensorCol());
    for (SensorRow &row : _rows)
      if (row._vehicle.NotNull() && row._info.Size() < col + 1) row._info.Resize(col + 1);
  }
  for (SensorRow &row : _rows)
    if (row._vehicle.NotNull() && col < row._info.Size()) {
      row._info[col] = SensorCell();
      if (col < row._hotTime.Size()) {
        row._hotTime[col] = SensorCell::NeverTime;
        row._hotGens[col] = 0;
      }
    }
  _cols[col]._vehicle = SoftLink<Object>(entity);
  entity->SetSensorColID(col);
  return col;
}

void SensorList::RemoveSensor(Person *person) {
  if (!person) return;
  const int row = person->GetSensorRowID();
  if (row < 0) return;
  // An id that names another person's row (the person's id outlived the
  // matrix it came from) clears nothing of that row.
  if (row < _rows.Size() && _rows[row]._vehicle.NotNull() && _rows[row].GetSensor() != person) {
    person->SetSensorRowID(-1);
    return;
  }
  ClearRow(row);
  person->SetSensorRowID(-1);
}

void SensorList::RemoveTarget(EntityAI *entity) {
  if (!entity) return;
  const int col = entity->GetSensorColID();
  if (col < 0) return;
  if (col < _cols.Size() && _cols[col]._vehicle.NotNull() && _cols[col].GetTarget() != entity) {
    entity->SetSensorColID(-1);
    return;
  }
  ClearCol(col);
  entity->SetSensorColID(-1);
}

void SensorList::ClearRow(int row) {
  if (row < 0 || row >= _rows.Size()) return;
  SensorRow &entry = _rows[row];
  if (Person *person = entry.GetSensor()) person->SetSensorRowID(-1);
  entry._info.Clear();
  entry._hotStale = true;
  entry._vehicle = SoftLink<Object>();
}

void SensorList::ClearCol(int col) {
  if (col < 0 || col >= _cols.Size()) return;
  SensorCol &entry = _cols[col];
  if (EntityAI *target = entry.GetTarget()) target->SetSensorColID(-1);
  entry._vehicle = SoftLink<Object>();
}

void SensorList::Clear() {
  _rows.Clear();
  _cols.Clear();
  _lastUpdateCellRow = 0;
  _lastUpdateCellCol = 0;
}

// ---- evaluation ----

// What one evaluation needs of the sensor side of a pair: the entity that
// senses (the vehicle the unit sits in, else its person), its commander
// brain, group and centre, and its record now. The update gathers it once
// per row it walks.
struct SensorList::SensorFacts {
  EntityAI *vehicle = nullptr;
  const AIBrain *brain = nullptr;
  const AIGroup *group = nullptr;
  const AICenter *center = nullptr;
  const EntityAIType *type = nullptr;
  bool onCamera = false, laserScanner = false;
  // The view distance squared and the infrared scan range.
  float viewRange2 = 0, irRange = 0;
  mutable int armed = -1;
  SensorPos record;
  void Gather(EntityAI *entity) {
    vehicle = entity;
    brain = entity->CommanderUnit();
    group = brain ? brain->GetGroup() : nullptr;
    center = group ? group->GetCenter() : nullptr;
    type = entity->GetAIType();
    onCamera = brain && brain->GetVehicle() == CameraObject();
    laserScanner = type && type->GetFlag(EntityAIType::FlagLaserScanner);
    viewRange2 = GViewDistance * GViewDistance;
    const float range = type ? std::max(GViewDistance, type->GetIRScanRange()) : GViewDistance;
    irRange = range * range;
    armed = -1;
    entity->StoreVisibilityPos(record);
  }
  bool Armed() const {
    if (armed < 0) armed = vehicle->HasWeapons() ? 1 : 0;
    return armed != 0;
  }
};

// The same of the target side: its brain, group, centre, side, the size
// its cost starts from and its record now.
struct SensorList::TargetFacts {
  EntityAI *target = nullptr;
  const AIBrain *brain = nullptr;
  const AIGroup *group = nullptr;
  const AICenter *center = nullptr;
  bool laserTarget = false, irTarget = false, alive = false;
  int side = 0;
  float base = 2.0f;
  mutable int armed = -1;
  SensorPos record;
  void Gather(EntityAI *entity) {
    target = entity;
    brain = entity->CommanderUnit();
    group = brain ? brain->GetGroup() : nullptr;
    center = group ? group->GetCenter() : nullptr;
    const EntityAIType *type = entity->GetAIType();
    laserTarget = type && type->GetFlag(EntityAIType::FlagLaserTarget);
    irTarget = type && type->GetFlag(EntityAIType::FlagIrTarget);
    alive = brain && brain->IsAlive();
    side = entity->GetTargetSide();
    base = std::max(entity->VisibleSize(), 2.0f);
    armed = -1;
    entity->StoreVisibilityPos(record);
  }
  bool Armed() const {
    if (armed < 0) armed = target->HasWeapons() ? 1 : 0;
    return armed != 0;
  }
};

float SensorPos::ChangeFrom(const SensorPos &stored) const {
  // Most entities stand still between evaluations: no root then.
  const float moved2 = (pos - stored.pos).SquareSize();
  float change = moved2 > 0.0f ? std::sqrt(moved2) : 0.0f;
  for (int i = 0; i < 4; ++i) change += std::fabs(optional[i] - stored.optional[i]);
  return change;
}

[[gnu::always_inline]] inline float SensorList::BaseCost(const SensorFacts &s, const TargetFacts &t, float &direct,
                                                        BaseCostFacts &facts) {
  direct = 1.0f;
  facts = BaseCostFacts();
  if (!s.group) {
    facts.whole = true;
    return NeverCost;
  }
  const float base = t.base;
  const AICenter *sensorCenter = s.center;
  float cost = base;
  if (!t.brain) {
    if (t.laserTarget) cost = sensorCenter && sensorCenter->IsEnemy(t.side) ? 2.0f : 100.0f;
  } else if (t.group) {
    if (t.center == sensorCenter) {
      if (sensorCenter && sensorCenter->IsEnemy(t.side)) {
        facts.closeEnemy = true;
      } else if (t.group != s.group && !s.onCamera) {
        // Friendly units of other groups are always fully seen.
        facts.whole = true;
        return NeverCost;
      } else if (t.alive && !s.onCamera) {
        // Living members of the own group are not reported as seen.
        direct = 0.0f;
        facts.whole = true;
        return NeverCost;
      } else {
        cost = 2.0f * base;
      }
    } else {
      const bool civilianSensor = sensorCenter && sensorCenter->GetSide() == EntityAI::SideCivilian;
      const bool civilianTarget = t.center && t.center->GetSide() == EntityAI::SideCivilian;
      facts.sensorArmed = civilianSensor;
      if ((civilianSensor && !s.Armed()) || (civilianTarget && !t.Armed()))
        cost = 10.0f * base;
      else
        facts.closeEnemy = sensorCenter && sensorCenter->IsEnemy(t.side);
    }
  }
  return cost;
}

[[gnu::always_inline]] inline float SensorList::DistanceCost(float cost, bool closeEnemy, float distance2) {
  if (distance2 > 40000.0f) {
    cost *= 2.0f;
    if (distance2 > 360000.0f) cost *= 2.0f;
  }
  if (distance2 < 2500.0f && closeEnemy) cost *= 0.25f;
  return cost;
}

[[gnu::always_inline]] inline float SensorList::Cost(const SensorFacts &s, const TargetFacts &t, float distance2,
                                                    float &direct) {
  BaseCostFacts facts;
  const float cost = BaseCost(s, t, direct, facts);
  return facts.whole ? cost : DistanceCost(cost, facts.closeEnemy, distance2);
}

float SensorList::VisibilityUpdateCost(EntityAI *sensor, EntityAI *target, float &direct) {
  direct = 1.0f;
  if (!sensor || !target) return NeverCost;
  SensorFacts s;
  s.Gather(sensor);
  TargetFacts t;
  t.Gather(target);
  return Cost(s, t, (s.record.pos - t.record.pos).SquareSize(), direct);
}

bool SensorList::SensorFor(int row, SensorFacts &facts) const {
  Person *sensor = _rows[row].GetSensor();
  if (!sensor) return false;
  const AIBrain *brain = sensor->CommanderUnit();
  if (!brain) return false;
  EntityAI *vehicle = CastToEntityAI(brain->GetVehicle());
  facts.Gather(vehicle ? vehicle : sensor);
  return true;
}

int SensorList::Evaluate(SensorCell &cell, const SensorFacts &s, const TargetFacts &t, bool force, int32_t now) {
  if (s.vehicle == t.target) {
    cell.vis8 = 255;
    cell.SetLastVisible(now);
    cell.rowPos = s.record;
    cell.colPos = t.record;
    cell.time = now;
    return 0;
  }
  const float range2 = (t.laserTarget && s.laserScanner) || t.irTarget ? s.irRange : s.viewRange2;
  const float distance2 = PairDistance2(s.record, t.record);
  if (!(distance2 < range2)) {
    cell.vis8 = 0;
    cell.rowPos = s.record;
    cell.colPos = t.record;
    cell.time = now;
    return 0;
  }
  float direct = 1.0f;
  const float cost = Cost(s, t, distance2, direct);
  if (cost > NoTestCost) {
    cell.SetVisibility(direct);
    cell.rowPos = s.record;
    cell.colPos = t.record;
    cell.time = ClampTime(int64_t(now) - 30000);
    if (direct > SeenLimit) cell.SetLastVisible(now);
    return 0;
  }
  if (!force) {
    // The change since the records: movement and posture of both, and a
    // tenth per second of age.
    const float age = float(int64_t(now) - cell.time) * 0.001f;
    float change = 0.1f * age;
    if (change < cost) change += s.record.ChangeFrom(cell.rowPos);
    if (change < cost) change += t.record.ChangeFrom(cell.colPos);
    if (change < cost) return 0;
  }
  if (!GLandscape) return 0;
  const float v = GLandscape->VisibleFromObject(s.vehicle, t.target, 1.0f, 1);
  cell.SetVisibility(v);
  cell.rowPos = s.record;
  cell.colPos = t.record;
  cell.time = now;
  if (v > SeenLimit) cell.SetLastVisible(now);
  return 1;
}

// What the update keeps of a column during one call: whether it holds a
// link, whether its target was gathered, its record's generation and the
// target's change from that record (what a cell whose summary names the
// generation adds for the target's position, without reading the cell);
// the key of the sensors its base cost in the lanes holds for (the same
// group, centre and camera), bound to one row when it asked whether that
// row's sensor is armed; and its target.
struct SensorList::WalkColumn {
  int8_t linked = 0, gathered = 0;
  uint16_t gen = 0;
  float change = 0;
  uint32_t baseKey = 0;
  int baseRow = -1;
  const EntityAI *target = nullptr;
};

// The columns' facts that the decision of a row reads, one lane per column,
// padded to whole groups of lanes: the squared range the row's sensor
// measures the target to (its infrared range or the view distance); the
// base cost, not a number where no cell of the column can be quiet (no
// target gathered, a base cost that settles the pair without a test or that
// the distance may raise above the cost of a test, or a target whose change
// from its record is not 0); the factor of a pair inside 50 m (a quarter for
// a near enemy, else 1); and the record's generation in the high 16 bits (0
// when not gathered).
struct SensorList::WalkLanes {
  AutoArray<float> range2, base, nearFactor;
  AutoArray<uint32_t> colGen;
  void Size(int lanes) {
    for (AutoArray<float> *a : {&range2, &base, &nearFactor}) a->Resize(lanes);
    for (float &v : range2) v = 0.0f;
    for (float &v : base) v = std::numeric_limits<float>::quiet_NaN();
    for (float &v : nearFactor) v = 1.0f;
    colGen.Resize(lanes);
    for (uint32_t &v : colGen) v = 0;
  }
};

namespace {
// Four lanes of the row's decision.
typedef float Lanes4F __attribute__((vector_size(16)));
typedef int32_t Lanes4I __attribute__((vector_size(16)));
typedef uint32_t Lanes4U __attribute__((vector_size(16)));
static_assert(SensorHotLanes == 4, "the decision takes four lanes at a time");

template <class V, class T> V LoadLanes(const T *p) {
  V v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
Lanes4F Broadcast(float v) { return Lanes4F{v, v, v, v}; }
Lanes4I Broadcast(int32_t v) { return Lanes4I{v, v, v, v}; }
Lanes4U Broadcast(uint32_t v) { return Lanes4U{v, v, v, v}; }
// Per lane: a where the mask is set, else b.
Lanes4F Select(Lanes4I mask, Lanes4F a, Lanes4F b) {
  return (Lanes4F)((mask & (Lanes4I)a) | (~mask & (Lanes4I)b));
}
// Asks the budget once for each quiet cell of the run that starts at quiet
// (it ends at a clear entry; the entries are 0 or all bits set, and at least
// three entries follow the clear one), at most limit times; the cells
// answered. Stops at the first answer without time left, which is not
// counted. The run's length is found first, four entries at a time, unless
// the caller knows it (known >= 0: the run ends there), so the asking loop
// does nothing but ask.
[[gnu::noinline]] int AskQuietRun(const int32_t *quiet, int64_t known, int64_t limit,
                                  SensorList::TimeLeftFunction timeLeft, void *context, bool &budgetOut) {
  int64_t run = 0;
  if (known >= 0) {
    run = std::min(known, limit);
  } else {
    for (; run + 4 <= limit; run += 4) {
      uint64_t low, high;
      std::memcpy(&low, quiet + run, sizeof low);
      std::memcpy(&high, quiet + run + 2, sizeof high);
      if ((low & high) != ~uint64_t(0)) break;
    }
    while (run < limit && quiet[run]) ++run;
  }
  // Eight answers a step while eight remain, then four, then one at a time.
  int64_t asked = 0;
  for (; asked + 8 <= run; asked += 8) {
    if (!(timeLeft(context) > 0.0f)) return budgetOut = true, int(asked);
    if (!(timeLeft(context) > 0.0f)) return budgetOut = true, int(asked + 1);
    if (!(timeLeft(context) > 0.0f)) return budgetOut = true, int(asked + 2);
    if (!(timeLeft(context) > 0.0f)) return budgetOut = true, int(asked + 3);
    if (!(timeLeft(context) > 0.0f)) return budgetOut = true, int(asked + 4);
    if (!(timeLeft(context) > 0.0f)) return budgetOut = true, int(asked + 5);
    if (!(timeLeft(context) > 0.0f)) return budgetOut = true, int(asked + 6);
    if (!(timeLeft(context) > 0.0f)) return budgetOut = true, int(asked + 7);
  }
  for (; asked + 4 <= run; asked += 4) {
    if (!(timeLeft(context) > 0.0f)) return budgetOut = true, int(asked);
    if (!(timeLeft(context) > 0.0f)) return budgetOut = true, int(asked + 1);
    if (!(timeLeft(context) > 0.0f)) return budgetOut = true, int(asked + 2);
    if (!(timeLeft(context) > 0.0f)) return budgetOut = true, int(asked + 3);
  }
  for (; asked < run; ++asked)
    if (!(timeLeft(context) > 0.0f)) return budgetOut = true, int(asked);
  return int(asked);
}
} // namespace

bool SensorList::MarkQuiet(const WalkLanes &lanes, const SensorRow &entry, uint32_t rowGen, int32_t now, int known,
                           int32_t *quiet) {
  // The same checks and arithmetic as Evaluate without force up to its
  // return for a change below the cost, lane by lane, with the cell's time
  // and squared distance from its summary: where the generations match, the
  // cell's records are the sensor's and the target's records now, so the
  // summary's distance is the one Evaluate works out. What a lane of a
  // column cannot pass (no target, a base cost that settles the pair, one
  // the distance could raise above a test's, or a target that changed from
  // its record) is a base cost that is not a number, which fails every
  // comparison. The caller leaves a row whose sensor changed from its
  // record unmarked, so the sensor's and the target's change add 0. The
  // check that the sensor is not the target itself is left to the caller.
  const Lanes4F one = Broadcast(1.0f), two = Broadcast(2.0f);
  const Lanes4F far1 = Broadcast(40000.0f), far2 = Broadcast(360000.0f), near = Broadcast(2500.0f);
  const Lanes4F perMs = Broadcast(0.001f), perSecond = Broadcast(0.1f);
  const Lanes4U rowGen4 = Broadcast(rowGen);
  const Lanes4I now4 = Broadcast(now);
  // The times whose age in ms is a 32-bit difference (its float is then
  // that of the 64-bit difference); an age outside is left to Evaluate.
  // With now behind 0 the test is the opposite one.
  const bool nowAhead = now >= 0;
  const Lanes4I timeBound = Broadcast(int32_t(nowAhead ? int64_t(now) + INT32_MIN : int64_t(now) - INT32_MIN));
  const Lanes4I timeFlip = Broadcast(int32_t(nowAhead ? 0 : -1));
  const int32_t *hotTime = entry._hotTime.Data();
  const uint32_t *hotGens = entry._hotGens.Data();
  const float *hotDistance2 = entry._hotDistance2.Data();
  const float *range2 = lanes.range2.Data(), *baseCost = lanes.base.Data(), *nearFactor = lanes.nearFactor.Data();
  const uint32_t *colGen = lanes.colGen.Data();
  // Whether every cell is marked: the groups before the last one, then the
  // last one with its lanes past the cells taken as marked.
  Lanes4I all = Broadcast(int32_t(-1)), last = all;
  for (int c = 0; c < known; c += SensorHotLanes) {
    all &= last;
    const Lanes4F distance2 = LoadLanes<Lanes4F>(hotDistance2 + c);
    Lanes4I ok = distance2 < LoadLanes<Lanes4F>(range2 + c);
    ok &= (Lanes4I)(LoadLanes<Lanes4U>(hotGens + c) == (rowGen4 | LoadLanes<Lanes4U>(colGen + c)));
    // The distance's factors as one power of two: 2 beyond 200 m, 2 x 2
    // beyond 600 m, inside 50 m the column's (a quarter for a near enemy,
    // else 1), else 1. Multiplying by it gives the float of multiplying by
    // each factor in turn.
    const Lanes4I beyond1 = distance2 > far1, beyond2 = distance2 > far2, inside = distance2 < near;
    const Lanes4F far = one + (Lanes4F)(beyond1 & (Lanes4I)one) + (Lanes4F)(beyond2 & (Lanes4I)two);
    const Lanes4F factor = Select(inside, LoadLanes<Lanes4F>(nearFactor + c), far);
    // At most 4 x a base cost of a quarter of a test's at most: never above
    // the cost of a test.
    const Lanes4F cost = LoadLanes<Lanes4F>(baseCost + c) * factor;
    const Lanes4I time = LoadLanes<Lanes4I>(hotTime + c);
    ok &= (time > timeBound) ^ timeFlip;
    const Lanes4I elapsed = (Lanes4I)((Lanes4U)now4 - (Lanes4U)time);
    const Lanes4F age = __builtin_convertvector(elapsed, Lanes4F) * perMs;
    const Lanes4F change = perSecond * age;
    ok &= change < cost;
    std::memcpy(quiet + c, &ok, sizeof ok);
    last = ok;
  }
  const int tail = known % SensorHotLanes;
  for (int l = tail == 0 ? SensorHotLanes : tail; l < SensorHotLanes; ++l) last[l] = -1;
  all &= last;
  uint64_t low, high;
  std::memcpy(&low, &all, sizeof low);
  std::memcpy(&high, reinterpret_cast<const char *>(&all) + sizeof low, sizeof high);
  return (low & high) == ~uint64_t(0);
}

int SensorList::UpdateCell(int row, int col, bool force) {
  if (row < 0 || row >= _rows.Size() || col < 0 || col >= _cols.Size()) return 0;
  if (col >= _rows[row]._info.Size()) return 0;
  EntityAI *target = _cols[col].GetTarget();
  if (!target) return 0;
  SensorFacts s;
  if (!SensorFor(row, s)) return 0;
  TargetFacts t;
  t.Gather(target);
  SyncRowRecord(row, s.record);
  SyncColRecord(col, t.record);
  const int tests = Evaluate(_rows[row]._info[col], s, t, force, Now());
  RefreshHot(row, col);
  return tests;
}

void SensorList::MeetColumn(int col, int8_t &linked, int8_t &gathered, uint16_t &gen, float &change,
                            TargetFacts &facts) {
  if (linked == 0) linked = _cols[col]._vehicle.IsNull() ? -1 : 1;
  if (linked < 0 || gathered != 0) return;
  EntityAI *target = _cols[col].GetTarget();
  gathered = target ? 1 : -1;
  if (!target) return;
  facts.Gather(target);
  SyncColRecord(col, facts.record);
  gen = _cols[col]._hotGen;
  change = facts.record.ChangeFrom(_cols[col]._hotRecord);
}

void SensorList::SyncRowRecord(int row, const SensorPos &record) {
  SensorRow &entry = _rows[row];
  if (entry._hotGen != 0 && SameRecord(entry._hotRecord, record)) return;
  entry._hotRecord = record;
  entry._hotGen = NextGeneration(entry._hotGen);
  // Generations wrapped: a summary could name the new one by chance.
  if (entry._hotGen == 1) entry._hotStale = true;
}

void SensorList::SyncColRecord(int col, const SensorPos &record) {
  SensorCol &entry = _cols[col];
  if (entry._hotGen != 0 && SameRecord(entry._hotRecord, record)) return;
  entry._hotRecord = record;
  entry._hotGen = NextGeneration(entry._hotGen);
  if (entry._hotGen == 1)
    for (SensorRow &r : _rows)
      if (col < r._hotGens.Size()) r._hotGens[col] &= 0xFFFFu;
}

void SensorList::PrepareHot(SensorRow &row) {
  if (row._hotStale) {
    row._hotTime.Clear();
    row._hotGens.Clear();
    row._hotDistance2.Clear();
    row._hotStale = false;
  }
  // Whole groups of lanes; the cells never become fewer while the row is
  // not stale, and new lanes start unknown.
  const int lanes = (row._info.Size() + SensorHotLanes - 1) / SensorHotLanes * SensorHotLanes;
  const int had = row._hotTime.Size();
  if (had >= lanes) return;
  row._hotTime.Resize(lanes);
  row._hotGens.Resize(lanes);
  row._hotDistance2.Resize(lanes);
  for (int c = had; c < lanes; ++c) {
    row._hotTime[c] = SensorCell::NeverTime;
    row._hotGens[c] = 0;
    row._hotDistance2[c] = 0.0f;
  }
}

void SensorList::RefreshHot(int row, int col) {
  SensorRow &entry = _rows[row];
  if (entry._hotStale || col >= entry._hotTime.Size() || col >= entry._info.Size()) return;
  const SensorCell &cell = entry._info[col];
  entry._hotTime[col] = cell.time;
  const uint32_t rowGen = SameRecord(cell.rowPos, entry._hotRecord) ? entry._hotGen : 0;
  const uint32_t colGen = SameRecord(cell.colPos, _cols[col]._hotRecord) ? _cols[col]._hotGen : 0;
  entry._hotGens[col] = rowGen | colGen << 16;
  // Read only while both generations match, that is while the records are
  // the ones it comes from.
  entry._hotDistance2[col] = PairDistance2(cell.rowPos, cell.colPos);
}

float SensorList::GetVisibility(Person *sensor, EntityAI *target, float maxAge) {
  if (!sensor || !target) return 0.0f;
  if (sensor->GetSensorRowID() < 0 && AddSensor(sensor) < 0) return 0.0f;
  if (target->GetSensorColID() < 0) AddTarget(target);
  const int row = sensor->GetSensorRowID();
  const int col = target->GetSensorColID();
  if (row >= _rows.Size()) {
    LogErrorLine("%s: bad sensor row %d (>=%d)", sensor->GetDebugName().Data(), row, _rows.Size());
    return 0.0f;
  }
  if (row < 0 || col < 0) return 0.0f;
  if (col >= _rows[row]._info.Size()) {
    LogErrorLine("%s: bad sensor col %d (>=%d)", target->GetDebugName().Data(), col, _rows[row]._info.Size());
    return 0.0f;
  }
  if (maxAge < FLT_MAX) {
    const SensorCell &cell = _rows[row]._info[col];
    if (cell.time == SensorCell::NeverTime || float(int64_t(Now()) - cell.time) * 0.001f > maxAge)
      UpdateCell(row, col, true);
  }
  return _rows[row]._info[col].GetVisibility();
}

int32_t SensorList::GetLastVisibleTime(const Person *sensor, const EntityAI *target) const {
  if (!sensor || !target) return Now();
  const int row = sensor->GetSensorRowID();
  const int col = target->GetSensorColID();
  if (row < 0 || col < 0 || row >= _rows.Size() || col >= _rows[row]._info.Size()) return Now();
  return _rows[row]._info[col].LastVisibleTime();
}

bool SensorList::RowReady(int row) {
  Person *sensor = _rows[row].GetSensor();
  if (!sensor) return false;
  const AIBrain *brain = sensor->CommanderUnit();
  if (!brain) {
    LogErrorLine("No unit sensor row %s", sensor->GetDebugName().Data());
    ClearRow(row);
    return false;
  }
  if (brain->IsInCargo()) {
    ClearRow(row);
    return false;
  }
  return true;
}

int SensorList::UpdateCellChecked(int row, int col) {
  if (row < 0 || row >= _rows.Size() || col < 0 || col >= _cols.Size()) return 0;
  if (_rows[row]._vehicle.IsNull() || _cols[col]._vehicle.IsNull()) return 0;
  if (!RowReady(row)) return 0;
  return UpdateCell(row, col, false);
}

int SensorList::UpdateRow(int row) {
  if (row < 0 || row >= _rows.Size() || !RowReady(row)) return 0;
  int tests = 0;
  for (int col = 0; col < _cols.Size(); ++col) tests += UpdateCell(row, col, false);
  return tests;
}

int SensorList::UpdateCol(int col) {
  int tests = 0;
  for (int row = 0; row < _rows.Size(); ++row) tests += UpdateCell(row, col, false);
  return tests;
}

int SensorList::UpdateAll() {
  ++_fullUpdates;
  Cleanup();
  int tests = 0;
  for (int row = 0; row < _rows.Size(); ++row)
    if (_rows[row]._vehicle.NotNull()) tests += UpdateRow(row);
  for (int col = 0; col < _cols.Size(); ++col)
    if (_cols[col]._vehicle.NotNull()) tests += UpdateCol(col);
  return tests;
}

void SensorList::Cleanup() {
  for (int col = 0; col < _cols.Size(); ++col) {
    // Each target is read in turn: start fetching one a few columns ahead.
    if (col + 4 < _cols.Size()) __builtin_prefetch(_cols[col + 4]._vehicle.GetLink());
    const EntityAI *target = _cols[col].GetTarget();
    if (target && !target->IsInLandscape()) {
      LogDebugLine("Removing in-vehicle target %s", target->GetDebugName().Data());
      ClearCol(col);
    }
  }
  for (int row = 0; row < _rows.Size(); ++row) {
    if (row + 4 < _rows.Size()) __builtin_prefetch(_rows[row + 4]._vehicle.GetLink());
    const Person *sensor = _rows[row].GetSensor();
    if (sensor && sensor->IsDestroyed() && !sensor->CommanderUnit()) {
      const RString name = sensor->GetDebugName();
      ClearRow(row);
      LogDebugLine("Removing dead sensor %s", name.Data());
    }
  }
}

void SensorList::Update() {
  PROFILE_SCOPE(visUA, "ai");
  if (profileScope_visUA.IsActive())
    profileScope_visUA.SetName(FormatString("~~ %.2f ms", GGlobalBudget().GetAvailable(BudgetCategory) * 1000.0f));
  Cleanup();
  {
    // The walk's time is charged to the visibility category when no outer
    // scope takes it.
    BudgetScope scope(BudgetCategory);
    // The walk neither adds nor frees rows or columns.
    const int rowCount = _rows.Size(), colCount = _cols.Size();
    const int64_t cells = int64_t(rowCount) * colCount;
    if (_lastUpdateCellRow < 0 || _lastUpdateCellCol < 0) _lastUpdateCellRow = _lastUpdateCellCol = 0;
    // What UpdateCellChecked asks of a row's sensor and a column's target
    // is gathered once per row walked and once per column met in this call:
    // the entities do not change while the matrix updates.
    const int32_t now = Now();
    int factsRow = -1;
    bool rowReady = false;
    SensorFacts sensor;
    AutoArray<TargetFacts> targets;
    // Whether each row and column holds a link, read once per row walked
    // and once per column met: Cleanup ran, and the walk frees no column
    // (a row it clears is no longer ready).
    int linkRow = -1;
    bool rowLinked = false;
    // Of each column in this call: its link, whether its target was
    // gathered, its record's generation, and the change of the target from
    // that record: what a cell whose summary names the generation adds for
    // the target's position without reading the cell. The same of the row
    // being walked, with its cell count.
    AutoArray<WalkColumn> walk;
    walk.Resize(colCount);
    const int laneCount = (colCount + SensorHotLanes - 1) / SensorHotLanes * SensorHotLanes;
    WalkLanes lanes;
    float rowChange = 0;
    // The sensor facts the columns' ranges in the lanes were filled for.
    int rangeKeyed = 0;
    bool rangeLaserScanner = false;
    float rangeView2 = 0, rangeIr = 0;
    uint16_t rowGen = 0;
    int infoSize = 0;
    // Which cells of the row being walked Evaluate would leave as they are,
    // worked out for the whole row when the walk reaches it, without calls:
    // only queries, and evaluating one cell changes no other cell. The entry
    // past the columns is always clear, so a run of quiet cells ends there.
    AutoArray<int32_t> quiet;
    bool columnsMet = false;
    // When every cell of the row before the columns' end was marked quiet,
    // a run of quiet cells ends at the row's own column (rowBreak, when it
    // follows the run's start) or at the cells' end (-1: not known, read the
    // marks).
    bool rowAllQuiet = false;
    int rowBreak = -1, rowKnown = 0;
    // Whether each gathered target holds the id of the one column it is in,
    // so the column of the row's own sensing entity is found by its id.
    bool columnsById = true;
    // The key of the sensors the columns' base costs hold for: it changes
    // with the group, centre or camera of the row's sensor. The key the
    // lanes were last filled for, and how many columns are bound to a row.
    uint32_t sensorKey = 0, lanesKey = 0;
    const AIGroup *keyGroup = nullptr;
    const AICenter *keyCenter = nullptr;
    bool keyOnCamera = false;
    int boundColumns = 0;
    // The cursor lives in locals during the walk and is stored after it,
    // and the "time left" hook is read once (it is set between updates).
    int cursorRow = _lastUpdateCellRow, cursorCol = _lastUpdateCellCol;
    const TimeLeftFunction timeLeft = GTimeLeft;
    void *const timeLeftContext = GTimeLeftContext;
    for (int64_t i = 0; i < cells; ++i) {
      const float left = timeLeft ? timeLeft(timeLeftContext) : BudgetTimeLeft(&scope);
      if (!(left > 0.0f)) break;
      if (cursorCol >= colCount) {
        ++cursorRow;
        cursorCol = 0;
      }
      if (cursorRow >= rowCount) cursorRow = cursorCol = 0;
      const int row = cursorRow, col = cursorCol++;
      if (row != linkRow) {
        linkRow = row;
        rowLinked = _rows[row]._vehicle.NotNull();
      }
      if (!rowLinked) continue;
      WalkColumn &w = walk[col];
      if (w.linked == 0) w.linked = _cols[col]._vehicle.IsNull() ? -1 : 1;
      if (w.linked < 0) continue;
      if (row != factsRow) {
        factsRow = row;
        // The walk reaches the next row's sensor after this row's cells:
        // start fetching it now.
        if (row + 1 < rowCount) __builtin_prefetch(_rows[row + 1]._vehicle.GetLink());
        rowReady = RowReady(row) && SensorFor(row, sensor);
        if (rowReady) {
          SyncRowRecord(row, sensor.record);
          SensorRow &entry = _rows[row];
          PrepareHot(entry);
          rowChange = sensor.record.ChangeFrom(entry._hotRecord);
          rowGen = entry._hotGen;
          infoSize = entry._info.Size();
          if (!columnsMet) {
            // Every column's link and target, as the walk would meet them.
            columnsMet = true;
            targets.Resize(colCount);
            // Three entries past the clear one after the columns: the run's
            // length is read four entries at a time.
            quiet.Resize(laneCount + SensorHotLanes);
            lanes.Size(laneCount);
            for (int c = 0; c < colCount; ++c) {
              // The targets are met one after the other: start fetching
              // one a few columns ahead.
              if (c + 4 < colCount) __builtin_prefetch(_cols[c + 4]._vehicle.GetLink());
              WalkColumn &column = walk[c];
              MeetColumn(c, column.linked, column.gathered, column.gen, column.change, targets[c]);
              column.target = targets[c].target;
              if (column.gathered <= 0) continue;
              const TargetFacts &t = targets[c];
              lanes.colGen[c] = uint32_t(column.gen) << 16;
              if (t.target->GetSensorColID() != c) columnsById = false;
            }
          }
          if (sensorKey == 0 || sensor.group != keyGroup || sensor.center != keyCenter ||
              sensor.onCamera != keyOnCamera) {
            ++sensorKey;
            keyGroup = sensor.group;
            keyCenter = sensor.center;
            keyOnCamera = sensor.onCamera;
          }
          if (lanesKey != sensorKey || boundColumns > 0) {
            // The base costs of this row's key: only queries of the two
            // sides, so working them out for every column changes nothing.
            boundColumns = 0;
            for (int c = 0; c < colCount; ++c) {
              WalkColumn &column = walk[c];
              if (column.gathered <= 0) continue;
              if (column.baseKey != sensorKey || (column.baseRow >= 0 && column.baseRow != row)) {
                float direct = 1.0f;
                BaseCostFacts facts;
                const float base = BaseCost(sensor, targets[c], direct, facts);
                // A cost the distance's factors (4 at most) could raise above
                // a test's is left to Evaluate, and so is a column whose
                // target changed from its record (the change is 0 when the
                // record is the target's now, or not a number).
                const bool evaluated = facts.whole || !(base * 4.0f <= NoTestCost) || !(column.change == 0.0f);
                lanes.base[c] = evaluated ? std::numeric_limits<float>::quiet_NaN() : base;
                lanes.nearFactor[c] = facts.closeEnemy ? 0.25f : 1.0f;
                column.baseKey = sensorKey;
                column.baseRow = facts.sensorArmed ? row : -1;
              }
              if (column.baseRow >= 0) ++boundColumns;
            }
            lanesKey = sensorKey;
          }
          const int known = std::min(infoSize, colCount);
          rowKnown = known;
          if (rangeKeyed == 0 || sensor.laserScanner != rangeLaserScanner ||
              std::memcmp(&sensor.viewRange2, &rangeView2, sizeof rangeView2) != 0 ||
              std::memcmp(&sensor.irRange, &rangeIr, sizeof rangeIr) != 0) {
            // The squared range of each column for this row's sensor, as
            // Evaluate chooses it.
            rangeKeyed = 1;
            rangeLaserScanner = sensor.laserScanner;
            rangeView2 = sensor.viewRange2;
            rangeIr = sensor.irRange;
            for (int c = 0; c < colCount; ++c) {
              if (walk[c].gathered <= 0) continue;
              const TargetFacts &t = targets[c];
              lanes.range2[c] = (t.laserTarget && sensor.laserScanner) || t.irTarget ? sensor.irRange : sensor.viewRange2;
            }
          }
          // A sensor that changed from its record (a change that is not 0
          // is not a number) leaves every cell of the row to Evaluate.
          rowAllQuiet = false;
          rowBreak = -1;
          if (rowChange == 0.0f)
            rowAllQuiet = MarkQuiet(lanes, entry, rowGen, now, known, quiet.Data());
          else
            for (int c = 0; c < known; ++c) quiet[c] = 0;
          // The next row's summaries are read when the walk has asked for
          // this row's cells: start fetching them now.
          if (row + 1 < rowCount) {
            const SensorRow &next = _rows[row + 1];
            constexpr int perLine = 64 / int(sizeof(int32_t));
            for (int c = 0; c < next._hotTime.Size(); c += perLine) {
              __builtin_prefetch(next._hotTime.Data() + c);
              __builtin_prefetch(next._hotGens.Data() + c);
              __builtin_prefetch(next._hotDistance2.Data() + c);
            }
          }
          for (int c = known; c < quiet.Size(); ++c) quiet[c] = 0;
          // A sensor sitting in a target is evaluated, never quiet.
          if (columnsById) {
            const int own = sensor.vehicle->GetSensorColID();
            if (own >= 0 && own < colCount && walk[own].target == sensor.vehicle) {
              quiet[own] = 0;
              rowBreak = own;
            }
          } else {
            for (int c = 0; c < colCount; ++c)
              if (walk[c].target == sensor.vehicle) {
                quiet[c] = 0;
                rowAllQuiet = false;
              }
          }
        }
      }
      if (!rowReady || col >= infoSize) continue;
      if (w.gathered > 0) {
        if (quiet[col]) {
          // The quiet cells that follow in the row need only their budget
          // answer, asked as the walk would ask it, one per cell.
          bool budgetOut = false;
          const int runEnd = rowBreak >= cursorCol && rowBreak < rowKnown ? rowBreak : rowKnown;
          const int asked = AskQuietRun(quiet.Data() + cursorCol, rowAllQuiet ? runEnd - cursorCol : -1, cells - 1 - i,
                                        timeLeft ? timeLeft : BudgetTimeLeft,
                                        timeLeft ? timeLeftContext : static_cast<void *>(&scope), budgetOut);
          cursorCol += asked;
          i += asked;
          if (budgetOut) break;
          continue;
        }
        Evaluate(_rows[row]._info[col], sensor, targets[col], false, now);
        RefreshHot(row, col);
      }
    }
    _lastUpdateCellRow = cursorRow;
    _lastUpdateCellCol = cursorCol;
  }
  GGlobalBudget().LimitReserve(BudgetCategory, 0.0f);
}

RString SensorList::GetCellDebugText(const Person *sensor, const EntityAI *target) const {
  const int row = sensor ? sensor->GetSensorRowID() : -1;
  if (row < 0 || row >= _rows.Size()) return "No row";
  const int col = target ? target->GetSensorColID() : -1;
  if (col < 0 || col >= _rows[row]._info.Size()) return "No col";
  return FormatString("Cell %d,%d: ", row, col) + _rows[row]._info[col].GetDebugText();
}

// ---- save format ----

namespace {
// A row's "Vis": "items" (the row's cell count) and one "Item%d" per cell
// that is not obsolete. On load the row gets exactly one cell per column:
// cells beyond the columns are cut, missing ones are new cells, and items
// the archive lacks within its count load as a missing cell.
LSError SerializeCells(ParamArchive &ar, AutoArray<SensorCell> &cells, int columns) {
  char itemName[32];
  if (ar.IsSaving()) {
    if (cells.Size() == 0) return LSOK;
    ParamArchive sub;
    if (!ar.OpenSubclass("Vis", sub)) {
      ar.OnError(ar.NoEntryError(), "Vis");
      return ar.NoEntryError();
    }
    int32_t count = cells.Size();
    PAR_CHECK(sub.Serialize("items", count, 1));
    for (int i = 0; i < cells.Size(); ++i) {
      if (cells[i].IsObsolete()) continue;
      paramarchive::ItemName(itemName, i);
      ParamArchive item;
      if (!sub.OpenSubclass(itemName, item, true)) {
        sub.OnError(sub.NoEntryError(), itemName);
        return sub.NoEntryError();
      }
      const LSError result = cells[i].Serialize(item);
      sub.CloseSubclass(item);
      if (result != LSOK) return result;
    }
    ar.CloseSubclass(sub);
    return LSOK;
  }
  if (ar.GetPass() != 1) return LSOK;
  cells.Clear();
  cells.Resize(columns);
  ParamArchive sub;
  if (!ar.OpenSubclass("Vis", sub)) return LSOK;
  int32_t count = 0;
  if (sub.Serialize("items", count, 1, 0) != LSOK) count = 0;
  count = std::clamp(count, 0, columns);
  const SensorCell missing = SensorCell::Missing(ar.GetArVersion());
  for (int i = 0; i < count; ++i) {
    paramarchive::ItemName(itemName, i);
    ParamArchive item;
    if (!sub.OpenSubclass(itemName, item)) {
      sub.CancelError();
      cells[i] = missing;
      continue;
    }
    const LSError result = cells[i].Serialize(item);
    sub.CloseSubclass(item);
    if (result != LSOK) return result;
  }
  ar.CloseSubclass(sub);
  return LSOK;
}

// A row: "Vehicle" and "Vis". A free row that was saved without cells
// (rows get cells when a sensor takes them) loads without cells, so that
// it saves again as it was.
LSError SerializeRow(ParamArchive &ar, SensorRow &row, int columns) {
  PAR_CHECK(ar.SerializeRef("Vehicle", row._vehicle, 1));
  if (ar.IsLoading() && row._vehicle.NotNull() && !row.GetSensor()) row._vehicle = SoftLink<Object>();
  if (ar.IsLoading()) row._hotStale = true;
  const bool freeWithoutCells = ar.IsLoading() && !ar.HasMember("Vehicle") && !ar.HasMember("Vis");
  return SerializeCells(ar, row._info, freeWithoutCells ? 0 : columns);
}

// "Rows": "items" and one "Item%d" per row. An empty array writes nothing;
// a missing class empties it; a count above the class's entries fails.
LSError SerializeRows(ParamArchive &ar, AutoArray<SensorRow> &rows, int columns) {
  char itemName[32];
  if (ar.IsSaving() && rows.Size() == 0) return LSOK;
  ParamArchive sub;
  if (!ar.OpenSubclass("Rows", sub)) {
    if (ar.IsSaving()) {
      ar.OnError(ar.NoEntryError(), "Rows");
      return ar.NoEntryError();
    }
    if (ar.GetPass() == 1) rows.Clear();
    return LSOK;
  }
  if (ar.IsSaving() || ar.GetPass() == 1) {
    int32_t count = rows.Size();
    PAR_CHECK(sub.Serialize("items", count, 1));
    if (ar.IsLoading()) {
      if (count < 0 || count > sub.GetEntryCount()) {
        sub.OnError(sub.NoEntryError(), "items");
        return sub.NoEntryError();
      }
      rows.Clear();
      rows.Resize(count);
      // Every row has its cells before any is read, so a load that fails
      // part way leaves a matrix with one cell per column in every row.
      for (int i = 0; i < rows.Size(); ++i) {
        rows[i]._info.Resize(columns);
        rows[i]._hotStale = true;
      }
    }
  }
  for (int i = 0; i < rows.Size(); ++i) {
    paramarchive::ItemName(itemName, i);
    ParamArchive item;
    if (!sub.OpenSubclass(itemName, item, ar.IsSaving())) {
      if (ar.IsSaving()) {
        sub.OnError(sub.NoEntryError(), itemName);
        return sub.NoEntryError();
      }
      // A row the archive lacks is a free row with its cells.
      sub.CancelError();
      if (ar.GetPass() == 1) {
        rows[i]._info.Clear();
        rows[i]._info.Resize(columns);
        rows[i]._hotStale = true;
      }
      continue;
    }
    const LSError result = SerializeRow(item, rows[i], columns);
    sub.CloseSubclass(item);
    if (result != LSOK) return result;
  }
  ar.CloseSubclass(sub);
  return LSOK;
}
} // namespace

LSError SensorList::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.SerializeArrayOfClasses("Cols", _cols, 1));
  // The targets take their columns again once the links are resolved: an
  // entity's own saved id is dropped while the matrix is not loaded yet.
  if (ar.IsLoading() && ar.GetPass() == 2)
    for (int i = 0; i < _cols.Size(); ++i)
      if (EntityAI *target = _cols[i].GetTarget()) target->SetSensorColID(i);
  PAR_CHECK(SerializeRows(ar, _rows, _cols.Size()));
  PAR_CHECK(ar.Serialize("lastUpdateCellRow", _lastUpdateCellRow, 1, 0));
  PAR_CHECK(ar.Serialize("lastUpdateCellCol", _lastUpdateCellCol, 1, 0));
  return LSOK;
}
