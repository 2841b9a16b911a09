/*
 * Solves for contact forces by driving one variable at a time until its acceleration vanishes, in
 * the manner of Dantzig's pivoting for complementarity problems. Variables lie sorted into seven
 * consecutive sets whose ends are in _bounds; the matrix, the vectors and the record indices are
 * permuted together when a variable changes set. Solve prepares the problem, clamps a first
 * normal, repeats DriveNext, then recomputes and applies the forces. The factorization of the
 * clamped block sits in one process-wide cache, and _factorizationValid tells whether it still
 * matches, so a change to that block has to clear the flag.
 */
#include "lib/GroundVehicles/dantzigAlgorithm.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Es/Framework/appFrame.hpp"
#include "Es/Memory/memFunctions.hpp"
#include "Es/Platform/console.hpp"
#include "lib/GroundVehicles/denseMatrix.hpp"

namespace {

// Source positions of the solver's check lines.
constexpr const char *SolverSource = "lib/GroundVehicles/dantzigAlgorithm";
constexpr int SolverSingularLine = 612;
constexpr int SolverDriveLimitLine = 640;
constexpr int SolverMainThreadLine = 588;

// x k lying within [-0.00001, 0.00001]: the smallness test of the solver.
inline bool SolverIsSmall(float x, float k) {
  // k sets the scale: with k = 0.01, values up to 0.001 in size count as small.
  const float v = x * k;
  return v >= -0.00001f && v <= 0.00001f;
}

// Null stands for a zero count as well as a failed allocation, so the Init methods deal with zero
// before calling this.
float *NewSolverFloats(size_t count) {
  if (count == 0) return nullptr;
  float *data = static_cast<float *>(GMemFunctions->New(count * sizeof(float)));
  if (data) std::memset(data, 0, count * sizeof(float));
  return data;
}

} // namespace

// ---- FloatVector ---------------------------------------------------------

bool FloatVector::Init(unsigned count) {
  // Freed first, so a failed allocation leaves an empty vector and not the old contents.
  Free();
  if (count == 0) return true;
  _data = NewSolverFloats(count);
  if (!_data) return false;
  _count = count;
  return true;
}

void FloatVector::Free() {
  if (_data) GMemFunctions->Delete(_data);
  _data = nullptr;
  _count = 0;
}

bool FloatVector::Assign(const FloatVector &v) {
  // Init frees this vector's memory, so a self-assignment would copy from freed memory.
  if (&v == this) return true;
  if (!Init(v._count)) return false;
  if (_count) std::memcpy(_data, v._data, _count * sizeof(float));
  return true;
}

void FloatVector::Negate(unsigned count) {
  for (unsigned i = 0; i < count; ++i) _data[i] = -_data[i];
}

// Takes entry i out, closes the gap and puts it at j: a b c d with i = 0 and j = 2 becomes b c a
// d. The shifted ranges overlap, hence memmove.
void RotateVectorDown(FloatVector &v, unsigned i, unsigned j) {
  if (j <= i) return;
  float *d = v.Data();
  const float moved = d[i];
  std::memmove(d + i, d + i + 1, (j - i) * sizeof(float));
  d[j] = moved;
}

// The reverse of RotateVectorDown: a b c d with i = 2 and j = 0 becomes c a b d.
void RotateVectorUp(FloatVector &v, unsigned i, unsigned j) {
  if (i <= j) return;
  float *d = v.Data();
  const float moved = d[i];
  std::memmove(d + j + 1, d + j, (i - j) * sizeof(float));
  d[j] = moved;
}

// ---- SquareMatrix --------------------------------------------------------

bool SquareMatrix::Init(unsigned dimension) {
  Free();
  if (dimension == 0) return true;
  // Widened before multiplying, so a large dimension does not wrap around in unsigned arithmetic.
  _data = NewSolverFloats(size_t(dimension) * dimension);
  if (!_data) return false;
  _dimension = dimension;
  return true;
}

void SquareMatrix::Free() {
  if (_data) GMemFunctions->Delete(_data);
  _data = nullptr;
  _dimension = 0;
}

bool SquareMatrix::Assign(const SquareMatrix &other) {
  if (&other == this) return true;
  if (other._dimension != _dimension && !Init(other._dimension)) return false;
  if (_dimension) std::memcpy(_data, other._data, size_t(_dimension) * _dimension * sizeof(float));
  return true;
}

// Exchanging rows and columns alike renumbers two variables and leaves the equations the same.
void SquareMatrix::SwapRowsCols(unsigned i, unsigned j) {
  if (i == j) return;
  float *ri = Row(i);
  float *rj = Row(j);
  for (unsigned k = 0; k < _dimension; ++k) {
    const float t = ri[k];
    ri[k] = rj[k];
    rj[k] = t;
  }
  for (unsigned r = 0; r < _dimension; ++r) {
    float *row = Row(r);
    const float t = row[i];
    row[i] = row[j];
    row[j] = t;
  }
}

// The matrix counterpart of RotateVectorDown. MoveToSet applies both with the same range, which
// keeps rows, columns and vector entries on the same variable.
void SquareMatrix::MoveRowColForward(unsigned i, unsigned j) {
  if (j <= i) return;
  const size_t rowBytes = size_t(_dimension) * sizeof(float);
  // One row of room on the stack for the common sizes, else the heap.
  float local[64];
  float *moved = _dimension <= 64 ? local : NewSolverFloats(_dimension);
  if (!moved) return;
  std::memcpy(moved, Row(i), rowBytes);
  std::memmove(Row(i), Row(i + 1), rowBytes * (j - i));
  std::memcpy(Row(j), moved, rowBytes);
  if (moved != local) GMemFunctions->Delete(moved);
  for (unsigned r = 0; r < _dimension; ++r) {
    float *row = Row(r);
    const float t = row[i];
    std::memmove(row + i, row + i + 1, (j - i) * sizeof(float));
    row[j] = t;
  }
}

// The counterpart of RotateVectorUp: variable i goes to j, and j to i - 1 move up by one.
void SquareMatrix::MoveRowColBack(unsigned i, unsigned j) {
  if (i <= j) return;
  const size_t rowBytes = size_t(_dimension) * sizeof(float);
  float local[64];
  float *moved = _dimension <= 64 ? local : NewSolverFloats(_dimension);
  if (!moved) return;
  std::memcpy(moved, Row(i), rowBytes);
  std::memmove(Row(j + 1), Row(j), rowBytes * (i - j));
  std::memcpy(Row(j), moved, rowBytes);
  if (moved != local) GMemFunctions->Delete(moved);
  for (unsigned r = 0; r < _dimension; ++r) {
    float *row = Row(r);
    const float t = row[i];
    std::memmove(row + j + 1, row + j, (i - j) * sizeof(float));
    row[j] = t;
  }
}

void SquareMatrix::GetColumn(FloatVector &v, unsigned c, unsigned count) const {
  for (unsigned r = 0; r < count; ++r) v[r] = (*this)(r, c);
}

void SquareMatrix::AddScaledColumn(unsigned i, unsigned j, float x) {
  for (unsigned r = 0; r < _dimension; ++r) {
    float *row = Row(r);
    row[i] += x * row[j];
  }
}

// Applies the reflection (c, s; s, -c) to the columns and then to the rows. With c * c + s * s = 1
// it is its own inverse and keeps lengths: c = 0.6, s = 0.8 turns the pair 3, 4 into 5, 0.
void SquareMatrix::Rotate2(unsigned i, unsigned j, float c, float s) {
  for (unsigned r = 0; r < _dimension; ++r) {
    float *row = Row(r);
    const float xi = row[i];
    const float xj = row[j];
    row[i] = c * xi + s * xj;
    row[j] = s * xi - c * xj;
  }
  float *ri = Row(i);
  float *rj = Row(j);
  for (unsigned k = 0; k < _dimension; ++k) {
    const float xi = ri[k];
    const float xj = rj[k];
    ri[k] = c * xi + s * xj;
    rj[k] = s * xi - c * xj;
  }
}

float SquareMatrix::RowDot(unsigned r, const FloatVector &v, unsigned count) const {
  const float *row = Row(r);
  const float *x = v.Data();
  float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  unsigned k = 0;
  // Four separate sums, joined at the end. The order of the additions affects rounding, so the
  // last digits can differ from RowDotRange over the same entries.
  for (; k + 4 <= count; k += 4) {
    s0 += row[k] * x[k];
    s1 += row[k + 1] * x[k + 1];
    s2 += row[k + 2] * x[k + 2];
    s3 += row[k + 3] * x[k + 3];
  }
  float sum = (s0 + s1) + (s2 + s3);
  for (; k < count; ++k) sum += row[k] * x[k];
  return sum;
}

float SquareMatrix::RowDotRange(unsigned r, const FloatVector &v, unsigned from, unsigned to) const {
  const float *row = Row(r);
  float sum = 0;
  for (unsigned k = from; k < to; ++k) sum += row[k] * v[k];
  return sum;
}

// last is inclusive and signed, so an empty range can be given as last = first - 1, even for first
// = 0.
void SquareMatrix::MulRows(FloatVector &out, const FloatVector &v, unsigned count, int first, int last) const {
  for (int r = first; r <= last; ++r) out[unsigned(r)] = RowDot(unsigned(r), v, count);
}

// ---- helpers -------------------------------------------------------------

float MinNonNegative(float x, float y) {
  // A negative value stands for "no limit": (-1, 0.5) gives 0.5 and (0.3, -1) gives 0.3. A tie
  // gives y, and so do two negative values. The result is one of the arguments unchanged, so
  // callers may compare it with == to learn which one won.
  if (x >= 0 && (y < 0 || x < y)) return x;
  return y;
}

// Puts the smallest non-negative root in r1 and the other in r2; -1 in both means no real root.
// For 1, 1, -2 the roots -2 and 1 come back as r1 = 1, r2 = -2.
void SolveQuadratic(float a, float b, float c, float &r1, float &r2) {
  if (a == 0) {
    r1 = -c / b;
    r2 = -1;
    return;
  }
  const float d = b * b - 4 * a * c;
  if (d < 0) {
    r1 = r2 = -1;
    return;
  }
  const float root = std::sqrt(d);
  r1 = (-b - root) / (2 * a);
  r2 = (root - b) / (2 * a);
  if (MinNonNegative(r1, r2) != r1) {
    const float t = r1;
    r1 = r2;
    r2 = t;
  }
}

// ---- the factorization cache ----------------------------------------------

namespace {

// One factorized clamped block: the solver runs on the main thread only,
// one solve at a time, so one cache serves the process.
struct FactorizationCache {
  DenseMatrix lu;
  PivotVector pivots;
  DenseVector work;
  unsigned dimension = 0;
  bool present = false;
  // Counts factorizations over the whole process; LuReleaseCached does not reset it.
  unsigned refactors = 0;
};

FactorizationCache &SolverCache() {
  static FactorizationCache cache;
  return cache;
}

} // namespace

// Factorizes the leading m x m block, keeps the factors for LuSolveCached and replaces x, the
// right-hand side, by the solution. Returns 0 on success, -1 when memory runs out, else the code
// of LuFactor; x is untouched unless the result is 0.
int LuFactorSolve(unsigned m, unsigned stride, const float *data, float *x) {
  FactorizationCache &cache = SolverCache();
  LuReleaseCached();
  DenseMatrix lu{int(m), int(m)};
  PivotVector pivots{int(m)};
  DenseVector work{int(m)};
  if (!lu.IsValid() || !pivots.IsValid() || !work.IsValid()) return -1;
  // The rows lie stride entries apart, as the block is the corner of a larger matrix.
  for (unsigned r = 0; r < m; ++r) std::memcpy(lu.RowData(int(r)), data + size_t(r) * stride, m * sizeof(float));
  ++cache.refactors;
  const int info = LuFactor(lu, pivots);
  cache.lu = lu;
  cache.pivots = pivots;
  cache.work = work;
  cache.dimension = m;
  cache.present = true;
  if (info != 0) return info;
  std::memcpy(work.Data(), x, m * sizeof(float));
  LuSolve(lu, pivots, work, work);
  std::memcpy(x, work.Data(), m * sizeof(float));
  return 0;
}

// Solves with whatever block was factorized last, so callers check _factorizationValid first. With
// an empty cache x stays as it is.
void LuSolveCached(float *x) {
  FactorizationCache &cache = SolverCache();
  if (!cache.present) return;
  const unsigned m = cache.dimension;
  std::memcpy(cache.work.Data(), x, m * sizeof(float));
  LuSolve(cache.lu, cache.pivots, cache.work, cache.work);
  std::memcpy(x, cache.work.Data(), m * sizeof(float));
}

void LuReleaseCached() {
  FactorizationCache &cache = SolverCache();
  cache.lu = DenseMatrix();
  cache.pivots = PivotVector();
  cache.work = DenseVector();
  cache.dimension = 0;
  cache.present = false;
}

unsigned LuRefactorCount() { return SolverCache().refactors; }

// ---- the solver ------------------------------------------------------------

namespace {

// The environment is read once, at the first use; SetDumpFolder then overwrites the value.
std::string &DumpFolderSetting() {
  static std::string folder = Platform::EnvironmentValue("CT_SOLVER_DUMP_FOLDER");
  return folder;
}

void Normalize2(float &x, float &y) {
  const float size = std::sqrt(x * x + y * y);
  if (size > 0) {
    x /= size;
    y /= size;
  }
}

} // namespace

void DantzigAlgorithm::SetDumpFolder(const std::string &folder) { DumpFolderSetting() = folder; }
const std::string &DantzigAlgorithm::DumpFolder() { return DumpFolderSetting(); }

void DantzigAlgorithm::Reset() {
  _store.reset();
  _mappingToColumnID.Clear();
  _postponed.Clear();
  LuReleaseCached();
}

void DantzigAlgorithm::Fail(Failure failure) {
  // The first failure is kept, as later ones may merely follow from it.
  if (_failure == Failure::None) _failure = failure;
}

// Returns false when Prepare fails or the work vectors can't be allocated. A singular problem or a
// reached drive limit still returns true: FinishAndApply reports it and applies no forces.
bool DantzigAlgorithm::Solve() {
  if (!CheckMainThread()) FailedCheck(SolverSource, SolverMainThreadLine, "Contact problem solved outside the main thread");
  Reset();
  bool nothingToDo = false;
  if (!Prepare(nothingToDo)) return false;
  if (!nothingToDo) {
    _factorizationValid = false;
    _epoch = 1;
    _stamp = 1;
    _drives = 0;
    _failure = Failure::None;
    if (!InitWork()) return false;
    // False without a failure means that no normal has a clearly negative start acceleration, so
    // there is nothing to apply.
    if (!InitialPivot()) {
      if (_failure != Failure::None) FinishAndApply();
      return true;
    }
    while (_failure == Failure::None && DriveNext()) {
    }
    FinishAndApply();
  }
  Reset();
  return true;
}

void DantzigAlgorithm::FinishAndApply() {
  if (_failure == Failure::None) {
    SolverHook(Hook::BeforeFinish);
    FinishForces();
  }
  if (_failure == Failure::None) {
    // One infinite or undefined force rejects the whole solution before it reaches ApplyForces.
    for (unsigned i = 0; i < _n; ++i) {
      if (!std::isfinite(_forces[i])) {
        Fail(Failure::Singular);
        break;
      }
    }
  }
  switch (_failure) {
  case Failure::None:
    ApplyForces(_forces);
    break;
  case Failure::Singular:
    FailedCheck(SolverSource, SolverSingularLine, "Singular contact problem");
    break;
  case Failure::DriveLimit:
    FailedCheck(SolverSource, SolverDriveLimitLine, "Drive limit reached");
    break;
  }
}

bool DantzigAlgorithm::InitWork() {
  // Kept buffers still hold old values. Drive clears _df and _da before each direction, and
  // ComputeDirection writes _w before reading it.
  if (_df.Count() == _n && _da.Count() == _n && _w.Count() == _n) return true;
  return _df.Init(_n) && _da.Init(_n) && _w.Init(_n);
}

// Set s holds the positions from _bounds[s - 1] up to but excluding _bounds[s]; set 6 takes the
// rest. Set 0 is clamped (acceleration held at zero), 1 separating normals, 2 sliding friction
// tied to its normal, 3 driven variables, 4 waiting ones, 5 friction of separating normals, 6 the
// idle partner of a sliding friction. With bounds 1, 1, 1, 1, n, n position 0 is in set 0 and
// position 1 in set 4, since empty sets are passed over. from plays no part in the result.
unsigned DantzigAlgorithm::SetOf(unsigned position, unsigned from) const {
  (void)from;
  unsigned s = 0;
  while (s < 6 && position >= _bounds[s]) ++s;
  return s;
}

// Clamps the normal with the most negative _b and leaves all other variables waiting in set 4.
bool DantzigAlgorithm::InitialPivot() {
  if (_n == 0) return false;
  int best = -1;
  float bestB = 0;
  for (unsigned i = 0; i < _n; ++i) {
    if (Record(i).kind != ContactForce::Normal) continue;
    if (_b[i] < bestB) {
      bestB = _b[i];
      best = int(i);
    }
  }
  if (best < 0 || bestB >= -0.00001f) return false;
  SwapVariables(0, unsigned(best));
  _bounds[0] = _bounds[1] = _bounds[2] = _bounds[3] = 1;
  _bounds[4] = _bounds[5] = _bounds[6] = _n;
  _accel[0] = 0;
  if (_A(0, 0) == 0) {
    Fail(Failure::Singular);
    return false;
  }
  // Cancels the start acceleration: _b = -10 and a diagonal of 2 give the force 5, as 2 * 5 - 10 =
  // 0.
  _forces[0] = -_b[0] / _A(0, 0);
  return true;
}

// Picks the waiting variable that breaks its condition most and drives it, normals before
// friction. False ends the solver's loop: nothing is left worth driving, a friction limit is
// reached, or a failure is set.
bool DantzigAlgorithm::DriveNext() {
  if (_failure != Failure::None) return false;
  const unsigned m = _bounds[0];
  float bestNormal = 0;
  int normalAt = -1;
  float bestFriction = 0;
  int frictionAt = -1;
  for (unsigned i = _bounds[3]; i < _bounds[4]; ++i) {
    const ContactForce &r = Record(i);
    // Postponed variables sit out until the epoch has moved past their stamp, which happens after
    // forces have changed.
    if (r.postponeStamp >= _epoch) continue;
    // Summing over the clamped set is enough: the force of a sliding friction is already folded
    // into the column of its normal.
    const float g = _A.RowDot(i, _forces, m) + _b[i];
    if (r.kind == ContactForce::Normal) {
      if (g < 0 && g < bestNormal) {
        bestNormal = g;
        normalAt = int(i);
      }
      continue;
    }
    const ContactForce &s = *r.sibling2;
    const ContactForce &normal = *r.sibling1;
    // When both frictions of a contact wait, only the one at the lower position is considered; it
    // stands for the pair with the combined acceleration.
    if (!(s.index > i || s.index < _bounds[3])) continue;
    // Friction can act only while its normal is clamped and pressing.
    if (!(normal.index < _bounds[0] && _forces[normal.index] > 0)) continue;
    float g2 = g * g;
    if (s.index >= _bounds[3] && s.index < _bounds[4]) {
      const float gs = _A.RowDot(s.index, _forces, m) + _b[s.index];
      g2 += gs * gs;
    }
    if (std::fabs(g2) > bestFriction) {
      bestFriction = g2;
      frictionAt = int(i);
    }
  }
  const float gs = std::sqrt(bestFriction);
  const bool normalDriven = normalAt >= 0 && bestNormal * 0.1f < -0.00001f;
  unsigned d;
  if (normalDriven) {
    d = unsigned(normalAt);
    _accel[d] = bestNormal;
  } else {
    // Friction below 0.001 is left alone, while a normal is driven from an acceleration below
    // -0.0001.
    if (SolverIsSmall(gs, 0.01f) || frictionAt < 0) return false;
    // Bounds the friction work: with _n = 10 no friction is driven once the epoch exceeds 15.
    // Normals are not held back by this test or the next.
    if (_epoch > (3 * _n) / 2) return false;
    if (int(_bounds[0]) >= 6 * int(_bodies) - 6) return false;
    d = unsigned(frictionAt);
    ContactForce &r = Record(d);
    ContactForce &s = *r.sibling2;
    // While both frictions wait, their axes may be turned freely. The recorded slideDir is tried
    // first and kept if at least 0.4 of the pair's acceleration falls on the driven axis.
    if (s.index >= _bounds[3] && s.index < _bounds[4]) {
      bool done = false;
      if (r.slideDir.X() != 0 || r.slideDir.Y() != 0 || r.slideDir.Z() != 0) {
        const float c = r.dir == 1 ? r.slideDir.X() : r.slideDir.Y();
        const float sn = r.dir == 1 ? r.slideDir.Y() : r.slideDir.X();
        RotateFrictionBasis(r, c, sn);
        d = r.index;
        _accel[d] = _A.RowDot(d, _forces, m) + _b[d];
        done = std::fabs(_accel[d] / gs) >= 0.4f;
      }
      if (!done) {
        float u = _A.RowDot(s.index, _forces, m) + _b[s.index];
        float v = _A.RowDot(r.index, _forces, m) + _b[r.index];
        // Turning the axes onto the acceleration itself puts all of it on the driven friction: 3
        // and 4 become 5 and 0.
        Normalize2(v, u);
        RotateFrictionBasis(r, v, u);
        d = r.index;
        _accel[d] = _A.RowDot(d, _forces, m) + _b[d];
      }
    } else {
      _accel[d] = _A.RowDot(d, _forces, m) + _b[d];
    }
  }
  _forces[d] = 0;
  _postponed.Clear();
  if (Drive(d, true)) {
    SolverHook(Hook::AfterDrive);
    // The size is read anew each round because re-driving one record can postpone others. The
    // redrive mark keeps the record out of the cone test and stops its normal from dragging it to
    // another set.
    for (int k = 0; k < _postponed.Size() && _failure == Failure::None; ++k) {
      ContactForce &p = *_postponed[k];
      p.redrive = 1;
      Drive(p.index, false);
      p.redrive = 0;
      SolverHook(Hook::AfterDrive);
    }
  }
  return _failure == Failure::None;
}

// Moves one variable step by step. The main drive raises or lowers the force until the
// acceleration is zero; a re-drive brings a leftover force back to zero. Each pass finds a
// direction, the longest step allowed and the variable that blocks it, moves that one to another
// set and goes on.
bool DantzigAlgorithm::Drive(unsigned d, bool main) {
  // Re-drives count as well; four variables allow 50 drives in one solve.
  const unsigned limitCount =
      _driveLimitOverride >= 0 ? unsigned(_driveLimitOverride) : 10 * _n + 10;
  if (_drives >= limitCount) {
    Fail(Failure::DriveLimit);
    return false;
  }
  ++_drives;
  ++_stamp;
  ContactForce &r = Record(d);
  // The variable lands at the last position of set 3, where the loop below and ComputeDirection
  // expect it.
  ChangeSet(d, 3, main ? 4 : 0);
  ContactForce *lastBlocker = nullptr;
  for (;;) {
    // The driver has left the driving set (a postponed driver may still
    // share it while another record is re-driven).
    if (SetOf(r.index) != 3) {
      // A force that has changed gives postponed variables another chance.
      if (_forces[r.index] != 0) ++_epoch;
      return true;
    }
    unsigned i = _bounds[3] - 1;
    std::memset(_df.Data(), 0, _n * sizeof(float));
    std::memset(_da.Data(), 0, _n * sizeof(float));
    const bool increase = main ? _accel[i] < 0 : _forces[i] < 0;
    ComputeDirection(_df, _da, increase);
    if (_failure != Failure::None) return false;
    bool coneLimited = false;
    float limit;
    if (main) {
      // The acceleration hardly answers to the force, so this variable depends on the clamped ones
      // and adding it would make their block singular. If it has no force yet, it goes back to
      // waiting, and its remaining acceleration is taken out of _b so that it counts as zero.
      if (SolverIsSmall(_da[i], 0.001f)) {
        if (_forces[i] == 0) {
          ChangeSet(r.index, 4, 3);
          r.postponeStamp = _epoch;
          i = r.index;
          _b[i] -= _accel[i];
          _accel[i] = 0;
          return true;
        }
        ++_stamp;
        // With a force already built up, the last blocker gives up its clamped place and the
        // driver takes it, which avoids clamping two dependent variables together.
        if (lastBlocker && lastBlocker->index < _bounds[0]) {
          if (lastBlocker->kind == ContactForce::Normal) {
            ChangeSet(lastBlocker->index, 1, 0);
          } else {
            Couple(*lastBlocker);
          }
          i = r.index;
          _b[i] -= _accel[i];
          _accel[i] = 0;
          ChangeSet(r.index, 0, 3);
          ++_epoch;
          return true;
        }
      }
      if (r.kind == ContactForce::Friction) {
        // The step that brings the acceleration to zero: -6 changing by 2 per unit takes 3. A
        // friction may first meet its cone, and coneLimited records which of the two came first.
        limit = -_accel[i] / _da[i];
        if (limit < 0) limit = -1;
        const float cone = FrictionConeStep(*r.sibling1, _df);
        limit = MinNonNegative(limit, cone);
        coneLimited = limit == cone;
      } else {
        limit = _da[i] > 0 ? -_accel[i] / _da[i] : -1;
      }
    } else {
      // The driver's force changes by one per unit of step, so its size is the distance to zero.
      limit = std::fabs(_forces[i]);
    }
    float step = -1;
    unsigned j = _n + 1;
    MaxStep(_df, _da, step, j);
    // Nothing bounds the movement. The driver is put on the list to be brought back to zero force,
    // and is skipped for this epoch and the next.
    if (step < 0 && limit < 0) {
      r.postponeStamp = _epoch + 1;
      _postponed.Add(&r);
      return true;
    }
    const float t = MinNonNegative(limit, step);
    // An exact comparison works because MinNonNegative returns one of its arguments; a tie with a
    // blocker counts as arrival.
    const bool arrived = t == limit;
    if (t != 0) {
      // Real progress gets a new stamp; a zero step keeps the old one, which the blocker test
      // below relies on.
      ++_stamp;
      // Only what can change is updated: forces of the clamped set, accelerations of the
      // separating one, both for sliding friction and the driver.
      for (unsigned k = 0; k < _bounds[0]; ++k) _forces[k] += t * _df[k];
      for (unsigned k = _bounds[0]; k < _bounds[1]; ++k) _accel[k] += t * _da[k];
      for (unsigned k = _bounds[1]; k < _bounds[2]; ++k) {
        _forces[k] += t * _df[k];
        _accel[k] += t * _da[k];
      }
      _forces[i] += t * _df[i];
      _accel[i] += t * _da[i];
    }
    if (arrived) {
      if (main) return DriverReached(r, coneLimited);
      _forces[i] = 0;
      ReleaseDriver(r);
      return true;
    }
    ContactForce &p = Record(j);
    // The blocker has changed set since the last progress and blocks again at once. Moving it back
    // could repeat forever, so it is postponed.
    if (t == 0 && p.setStamp == _stamp) {
      PostponeBlocker(p);
    } else {
      BlockerReached(r, p);
    }
    lastBlocker = &p;
  }
}

// Gives the change of all forces (df) and accelerations (da) per unit of driver force. Clamped
// forces answer so that their accelerations stay zero. With a clamped diagonal of 2, coupling 1
// and driver diagonal 2, raising the driver changes the clamped force by -0.5 and the driver's
// acceleration by 2 - 0.5 = 1.5.
void DantzigAlgorithm::ComputeDirection(FloatVector &df, FloatVector &da, bool increase) {
  const unsigned d = _bounds[3] - 1;
  const unsigned m = _bounds[0];
  _A.GetColumn(df, d, _bounds[3]);
  if (increase) df.Negate(_bounds[3]);
  // Saves the driver's own effect on each acceleration, as the solve below overwrites the start of
  // df.
  for (unsigned r = 0; r < _bounds[3]; ++r) _w[r] = -df[r];
  if (m == 1) {
    if (_A(0, 0) == 0) {
      Fail(Failure::Singular);
      return;
    }
    df[0] /= _A(0, 0);
  } else if (m == 2) {
    float rows[4] = {_A(0, 0), _A(0, 1), _A(1, 0), _A(1, 1)};
    if (!Solve2x2(rows, 2, df.Data())) {
      Fail(Failure::Singular);
      return;
    }
  } else if (m >= 3) {
    // Blocks of one or two are solved directly and don't touch the cache; larger ones are
    // factorized again only after a change.
    if (_factorizationValid) {
      LuSolveCached(df.Data());
    } else {
      if (LuFactorSolve(m, _n, _A.Data(), df.Data()) != 0) {
        Fail(Failure::Singular);
        return;
      }
      _factorizationValid = true;
    }
  }
  _A.MulRows(da, df, m, int(m), int(_bounds[2]) - 1);
  for (unsigned r = m; r < _bounds[2]; ++r) da[r] += _w[r];
  da[d] = _A.RowDot(d, df, m) + _w[d];
  df[d] = increase ? 1.0f : -1.0f;
  // A sliding friction follows its normal: its force changes by mu times the change of the normal
  // force.
  for (unsigned k = 0; k < m; ++k) {
    const ContactForce &normal = Record(k);
    if (normal.kind != ContactForce::Normal || !normal.coupled) continue;
    const ContactForce &friction = normal.coupled == 1 ? *normal.sibling1 : *normal.sibling2;
    df[friction.index] = df[k] * normal.mu;
  }
}

void DantzigAlgorithm::MaxStep(const FloatVector &df, const FloatVector &da, float &step, unsigned &j) const {
  auto consider = [&](float s, unsigned i) {
    // Takes a step only if it is non-negative and shorter than the best so far, so the first of
    // equal blockers is kept.
    if (MinNonNegative(s, step) != step) {
      step = s;
      j = i;
    }
  };
  for (unsigned i = 0; i < _bounds[0]; ++i) {
    const ContactForce &r = Record(i);
    if (r.kind == ContactForce::Friction) {
      consider(FrictionConeStep(*r.sibling1, df), i);
    } else if (df[i] < 0) {
      // A falling normal blocks where its force reaches zero: force 5 falling by 0.5 takes 10.
      // Clamping at zero stops a slightly wrong sign from rounding from reading as "no limit".
      consider(_forces[i] == 0 ? 0.0f : std::fmax(0.0f, -_forces[i] / df[i]), i);
    }
  }
  for (unsigned i = _bounds[0]; i < _bounds[1]; ++i) {
    if (da[i] < 0 && !SolverIsSmall(da[i], 0.01f)) consider(_accel[i] == 0 ? 0.0f : std::fmax(0.0f, -_accel[i] / da[i]), i);
  }
  for (unsigned i = _bounds[1]; i < _bounds[2]; ++i) {
    // Sliding ends where the acceleration against the friction rises to zero.
    if (da[i] > 0 && !SolverIsSmall(da[i], 0.01f)) consider(std::fmax(0.0f, -_accel[i] / da[i]), i);
  }
}

// The step at which the friction force of a contact reaches mu times its normal force, found by
// squaring both sides into a quadratic. With mu 0.5, a constant normal force 10 and a friction of
// 3 growing by 1 the roots are 2 and -8, so the answer is 2. Negative means the cone is not
// reached; records being re-driven count as zero.
float DantzigAlgorithm::FrictionConeStep(const ContactForce &normal, const FloatVector &df) const {
  const float mu2 = normal.mu * normal.mu;
  const ContactForce *frictions[2] = {normal.sibling1, normal.sibling2};
  float sumDf2 = 0, sumFdf = 0, sumF2 = 0;
  for (const ContactForce *f : frictions) {
    if (f->redrive) continue;
    const float fv = _forces[f->index];
    const float dv = df[f->index];
    sumDf2 += dv * dv;
    sumFdf += fv * dv;
    sumF2 += fv * fv;
  }
  float fN = 0, dfN = 0;
  if (!normal.redrive) {
    fN = _forces[normal.index];
    dfN = df[normal.index];
  }
  const float a2 = sumDf2 - mu2 * dfN * dfN;
  const float a1 = 2 * sumFdf - 2 * mu2 * fN * dfN;
  const float a0 = sumF2 - mu2 * fN * fN;
  float r1, r2;
  SolveQuadratic(a2, a1, a0, r1, r2);
  float result = r1;
  // A root this near to zero can mean that the force starts on the cone. A probe a quarter of the
  // way to the next root shows where it heads: if that point lies inside, the second root is the
  // real limit.
  if (r1 >= 0 && SolverIsSmall(r1, 0.0001f)) {
    const float other = r2 < 0 ? 1.0f : r2;
    const float alpha = r1 + (other - r1) * 0.25f;
    float num = 0;
    for (const ContactForce *f : frictions) {
      if (f->redrive) continue;
      const float v = _forces[f->index] + alpha * df[f->index];
      num += v * v;
    }
    const float den = (fN + alpha * dfN) * (fN + alpha * dfN);
    if (num / den <= mu2) result = r2;
  } else if (a0 > 0) {
    // Already outside the cone, so no movement is allowed.
    result = 0;
  }
  return result;
}

// Makes p slide: its force is from now on mu times the normal force, and its partner goes idle in
// set 6. The shared coupled value is p's dir, which tells the normal which friction follows it.
void DantzigAlgorithm::Couple(ContactForce &p) {
  ContactForce &normal = *p.sibling1;
  ContactForce &s = *p.sibling2;
  p.coupled = s.coupled = normal.coupled = p.dir;
  ChangeSet(p.index, 2, 0);
  ChangeSet(s.index, 6, 0);
  // Folds the friction's effect into the column of the normal, so the clamped block needs no
  // column for p. The positions are read after both moves, since those can shift all three
  // records.
  _A.AddScaledColumn(normal.index, p.index, normal.mu);
  _factorizationValid = false;
}

bool DantzigAlgorithm::DriverReached(ContactForce &r, bool coneLimited) {
  if (_forces[r.index] != 0) ++_epoch;
  if (r.kind == ContactForce::Normal) {
    _accel[r.index] = 0;
    ChangeSet(r.index, 0, 3);
    return true;
  }
  ContactForce &normal = *r.sibling1;
  ContactForce &s = *r.sibling2;
  if (normal.index < _bounds[0]) {
    if (coneLimited) {
      float c = _forces[r.index];
      // Turns the axes so that the whole friction force lies on r; forces 3 and 4 become 5 and 0,
      // and the partner can go idle.
      float sn = _forces[s.index];
      Normalize2(c, sn);
      RotateFrictionBasis(r, c, sn);
      Couple(r);
      _forces[s.index] = 0;
      // The partner's acceleration is rebuilt from the clamped forces, which now include the
      // folded friction, and from those of the driving set.
      _accel[s.index] = _A.RowDot(s.index, _forces, _bounds[0]) +
                        _A.RowDotRange(s.index, _forces, _bounds[2], _bounds[3]) + _b[s.index];
      return true;
    }
    _accel[r.index] = 0;
    ChangeSet(r.index, 0, 3);
    return true;
  }
  // Without a clamped normal the friction cannot hold, so it drops its force and waits with its
  // normal.
  _forces[r.index] = 0;
  const bool separating = normal.index >= _bounds[0] && normal.index < _bounds[1];
  ChangeSet(r.index, separating ? 5 : 4, 3);
  return true;
}

void DantzigAlgorithm::BlockerReached(ContactForce &r, ContactForce &p) {
  (void)r;
  // A clamped normal whose force ran out starts to separate; a separating one whose acceleration
  // ran out becomes clamped.
  if (p.kind == ContactForce::Normal) {
    _accel[p.index] = 0;
    _forces[p.index] = 0;
    const unsigned cur = SetOf(p.index);
    ChangeSet(p.index, cur == 0 ? 1 : 0, cur);
    return;
  }
  ContactForce &normal = *p.sibling1;
  ContactForce &s = *p.sibling2;
  const unsigned cur = SetOf(p.index);
  if (cur == 0) {
    float c = _forces[p.index];
    float sn = _forces[s.index];
    Normalize2(c, sn);
    RotateFrictionBasis(p, c, sn);
    Couple(p);
    _accel[p.index] = 0;
    _forces[s.index] = 0;
  } else if (cur == 2) {
    // The fold has to be undone before p enters the clamped block, or its force would count twice:
    // in its own column and in that of the normal.
    RestoreColumn(normal.index);
    p.coupled = s.coupled = normal.coupled = 0;
    ChangeSet(p.index, 0, 2);
    _accel[p.index] = 0;
    // Sliding stops right at the cone, so p starts as a clamped friction with the full mu times
    // normal force.
    _forces[p.index] = _forces[normal.index] * normal.mu;
    _forces[s.index] = 0;
    ChangeSet(s.index, 4, 6);
  }
}

// Sends a blocker that would cycle back to waiting. A normal drops its force at once; a friction
// keeps its own and joins the list, so that a later re-drive brings it to zero while the other
// forces adjust.
void DantzigAlgorithm::PostponeBlocker(ContactForce &p) {
  if (p.kind == ContactForce::Normal) {
    _accel[p.index] = 0;
    _forces[p.index] = 0;
    ChangeSet(p.index, 4, 0);
    return;
  }
  ContactForce &normal = *p.sibling1;
  ContactForce &s = *p.sibling2;
  if (SetOf(p.index) >= 2) {
    RestoreColumn(normal.index);
    p.coupled = s.coupled = normal.coupled = 0;
    _forces[p.index] = _forces[normal.index] * p.mu;
    _forces[s.index] = 0;
  }
  ChangeSet(s.index, 4, 0);
  ChangeSet(p.index, 4, 0);
  _postponed.Add(&p);
}

void DantzigAlgorithm::ReleaseDriver(ContactForce &r) {
  unsigned target = 4;
  if (r.kind == ContactForce::Friction) {
    const ContactForce &normal = *r.sibling1;
    if (normal.index >= _bounds[0] && normal.index < _bounds[1]) target = 5;
  }
  ChangeSet(r.index, target, 3);
}

// Moves a record to another set along with what depends on it. A normal leaving the clamped set
// ends its coupling and strips its frictions of force; one leaving the separating set puts them
// back to waiting.
void DantzigAlgorithm::ChangeSet(unsigned position, unsigned target, unsigned from) {
  ContactForce &r = Record(position);
  const unsigned cur = SetOf(position, from);
  if (cur == target) return;
  if (r.kind == ContactForce::Normal && (cur == 0 || cur == 1)) {
    if (cur == 0 && r.coupled) {
      RestoreColumn(r.index);
      r.coupled = r.sibling1->coupled = r.sibling2->coupled = 0;
    }
    ContactForce *frictions[2] = {r.sibling1, r.sibling2};
    for (ContactForce *f : frictions) {
      if (f->redrive) continue;
      if (cur == 0) {
        _forces[f->index] = 0;
        if (target == 1) ChangeSet(f->index, 5, 0);
        else if (target == 4) ChangeSet(f->index, 4, 0);
      } else {
        ChangeSet(f->index, 4, 0);
      }
    }
  }
  // Moving the frictions may have shifted r, so its index is read again in place of position.
  MoveToSet(r.index, target, cur);
  r.setStamp = _stamp;
}

void DantzigAlgorithm::MoveToSet(unsigned p, unsigned target, unsigned from) {
  const unsigned cur = SetOf(p, from);
  if (cur == target) return;
  // Entering or leaving set 0 changes the clamped block.
  if (cur == 0 || target == 0) _factorizationValid = false;
  if (target == cur + 1) {
    // Neighbouring sets need one swap: the variable goes to the edge of its set and the bound
    // steps over it.
    SwapVariables(p, _bounds[cur] - 1);
    _bounds[cur]--;
  } else if (target + 1 == cur) {
    SwapVariables(p, _bounds[target]);
    _bounds[target]++;
  } else if (target > cur) {
    // For a set further off, the variables in between move down by one and so do the bounds. With
    // bounds 3, 5, 6, moving position 1 from set 0 to set 2 puts it at 5 and leaves bounds 2, 4,
    // 6.
    const unsigned e = _bounds[target] - 1;
    if (e > p) {
      RotateVectorDown(_b, p, e);
      RotateVectorDown(_forces, p, e);
      RotateVectorDown(_accel, p, e);
      _A.MoveRowColForward(p, e);
      ContactForce *moved = _mappingToColumnID[int(p)];
      for (unsigned k = p; k < e; ++k) _mappingToColumnID[int(k)] = _mappingToColumnID[int(k + 1)];
      _mappingToColumnID[int(e)] = moved;
    }
    for (unsigned k = cur; k < target; ++k) _bounds[k]--;
    for (unsigned k = p; k <= e; ++k) _mappingToColumnID[int(k)]->index = k;
  } else {
    // The mirror case: the variable goes right behind the target set, and the bounds from there up
    // to its old set grow by one.
    const unsigned e = _bounds[target];
    if (p > e) {
      RotateVectorUp(_b, p, e);
      RotateVectorUp(_forces, p, e);
      RotateVectorUp(_accel, p, e);
      _A.MoveRowColBack(p, e);
      ContactForce *moved = _mappingToColumnID[int(p)];
      for (unsigned k = p; k > e; --k) _mappingToColumnID[int(k)] = _mappingToColumnID[int(k - 1)];
      _mappingToColumnID[int(e)] = moved;
    }
    for (unsigned k = target; k < cur; ++k) _bounds[k]++;
    for (unsigned k = e; k <= p; ++k) _mappingToColumnID[int(k)]->index = k;
  }
}

// The matrix, the three vectors, the mapping and the stored indices describe the same order and
// have to change together. _A0 stays in its own order, reached through each record's column.
void DantzigAlgorithm::SwapVariables(unsigned i, unsigned j) {
  if (i == j) return;
  _A.SwapRowsCols(i, j);
  std::swap(_b[i], _b[j]);
  std::swap(_forces[i], _forces[j]);
  std::swap(_accel[i], _accel[j]);
  std::swap(_mappingToColumnID[int(i)], _mappingToColumnID[int(j)]);
  _mappingToColumnID[int(i)]->index = i;
  _mappingToColumnID[int(j)]->index = j;
}

// Undoes the fold made by Couple by copying the column from _A0, with rows looked up through the
// records because _A has been permuted since.
void DantzigAlgorithm::RestoreColumn(unsigned p) {
  const unsigned column = Record(p).column;
  for (unsigned i = 0; i < _n; ++i) _A(i, p) = _A0(Record(i).column, column);
  _factorizationValid = false;
}

// Turns the two friction axes of a contact by the reflection of Rotate2, which needs c * c + s * s
// = 1. It leaves _factorizationValid alone: callers turn either a waiting pair, outside the
// clamped block, or call Couple next, which clears the flag.
void DantzigAlgorithm::RotateFrictionBasis(ContactForce &r, float c, float s) {
  ContactForce &other = *r.sibling2;
  _A.Rotate2(r.index, other.index, c, s);
  // _A0 is turned as well, or RestoreColumn would bring back a column for the old axes.
  _A0.Rotate2(r.column, other.column, c, s);
  FloatVector *vectors[3] = {&_b, &_forces, &_accel};
  for (FloatVector *v : vectors) {
    const float xr = (*v)[r.index];
    const float xs = (*v)[other.index];
    (*v)[r.index] = c * xr + s * xs;
    (*v)[other.index] = s * xr - c * xs;
  }
  Vector3P &tr = GetDirection(r.contact, r.dir);
  Vector3P &ts = GetDirection(other.contact, other.dir);
  const Vector3P oldR = tr;
  const Vector3P oldS = ts;
  tr = oldR * c + oldS * s;
  ts = oldR * s - oldS * c;
  const float xr = r.slideDir[r.dir - 1];
  const float xs = r.slideDir[other.dir - 1];
  r.slideDir[r.dir - 1] = c * xr + s * xs;
  r.slideDir[other.dir - 1] = s * xr - c * xs;
  other.slideDir = r.slideDir;
}

// Solves the clamped forces anew from _b, which drops the rounding error gathered over many steps.
void DantzigAlgorithm::FinishForces() {
  const unsigned m = _bounds[0];
  if (m == 0) return;
  for (unsigned k = 0; k < m; ++k) _forces[k] = -_b[k];
  if (_factorizationValid) {
    LuSolveCached(_forces.Data());
  } else if (LuFactorSolve(m, _n, _A.Data(), _forces.Data()) != 0) {
    Fail(Failure::Singular);
    return;
  }
  // Sliding friction keeps its direction and gets its size from the new normal force: -4.9 with mu
  // 0.5 and normal force 10 becomes -5.
  for (unsigned k = _bounds[1]; k < _bounds[2]; ++k) {
    const ContactForce &r = Record(k);
    const float f = _forces[k];
    const float sign = f > 0 ? 1.0f : f < 0 ? -1.0f : 0.0f;
    _forces[k] = sign * _forces[r.sibling1->index] * r.mu;
  }
}

// Checks the rules between sets without changing anything: a clamped friction needs a clamped
// normal, a sliding one also needs its partner in set 6, and no friction may stand in set 1.
bool DantzigAlgorithm::CheckPartition() const {
  for (unsigned i = 0; i < _n; ++i) {
    const ContactForce &r = Record(i);
    const unsigned set = SetOf(i);
    if (r.kind == ContactForce::Normal) {
      if (set == 0) {
        if (_forces[i] < -0.00001f) return false;
        if (r.coupled) {
          const ContactForce &f = r.coupled == 1 ? *r.sibling1 : *r.sibling2;
          if (SetOf(f.index) != 2) return false;
        }
      }
      continue;
    }
    const ContactForce &normal = *r.sibling1;
    const ContactForce &other = *r.sibling2;
    if (set == 0) {
      if (SetOf(normal.index) != 0) return false;
      const unsigned otherSet = SetOf(other.index);
      if (otherSet != 0 && otherSet < 3) return false;
    }
    if (set == 1) return false;
    if (set == 2) {
      if (!r.coupled || SetOf(normal.index) != 0 || SetOf(other.index) != 6) return false;
    }
  }
  return true;
}

// Tests whether the last clamped variable adds anything to those before it, by solving for its
// column with the leading block. For rows 2, 1 and 1, 2 the rest is 2 - 0.5 = 1.5, independent;
// for rows 2, 2 and 2, 2 it is 0, dependent.
bool DantzigAlgorithm::IsLastClampedIndependent() {
  const unsigned m = _bounds[0];
  if (m <= 1) return true;
  FloatVector x;
  if (!x.Init(m - 1)) return true;
  _A.GetColumn(x, m - 1, m - 1);
  // The cache now holds the leading block, not the clamped one.
  _factorizationValid = false;
  if (LuFactorSolve(m - 1, _n, _A.Data(), x.Data()) != 0) return false;
  const float dot = _A.RowDot(m - 1, x, m - 1);
  const float diff = _A(m - 1, m - 1) - dot;
  return !(diff >= -0.00001f && diff <= 0.00001f);
}

void DantzigAlgorithm::DumpState() {
  const std::string &folder = DumpFolder();
  if (folder.empty()) return;
  std::string name = folder;
  if (name.back() != '/' && name.back() != '\\') name += '/';
  name += "RestResolver.ser";
  const Platform::FileHandle file = Platform::OpenWriteExclusive(name);
  if (file == Platform::InvalidFile) return;
  // DumpExtra writes to the file before the mapping and the forces, which are gathered in text and
  // written in one go.
  DumpExtra(file);
  std::string text;
  char line[64];
  std::snprintf(line, sizeof line, "_cMappingToColumnID: %u\n", unsigned(_mappingToColumnID.Size()));
  text += line;
  for (int i = 0; i < _mappingToColumnID.Size(); ++i) {
    std::snprintf(line, sizeof line, "%u\n", _mappingToColumnID[i]->column);
    text += line;
  }
  std::snprintf(line, sizeof line, "_cForces: %u\n", _forces.Count());
  text += line;
  for (unsigned i = 0; i < _forces.Count(); ++i) {
    // Even the largest float, with 39 digits before the point, fits into the 64 characters of
    // line.
    std::snprintf(line, sizeof line, "%10.8lf\n", double(_forces[i]));
    text += line;
  }
  (void)Platform::WriteFile(file, text.data(), text.size());
  Platform::CloseFile(file);
}
