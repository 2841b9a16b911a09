#pragma once
// The linear complementarity solver of contact problems: n impulses f, the
// n x n matrix A of velocity changes per unit impulse, the right-hand side
// b and the accelerations a = A f + b, with normals f >= 0, a >= 0,
// f a = 0 and the two friction forces of a contact inside the circular
// cone |(f1, f2)| <= mu f_normal. A pivoting method after Dantzig keeps the
// variables in seven contiguous index sets and drives one unprocessed
// variable at a time; friction cones are handled by rotating a contact's
// tangent pair and coupling the sliding one to its normal. The clamped
// block is solved with one process-wide cached LU factorization, so one
// solve runs at a time, on the main thread.
#include <cstdint>
#include <memory>
#include <string>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Platform/files.hpp"

// ---- work types of the solver (shared with the path finder) -------------

// A float vector owned through the global memory functions.
class FloatVector {
public:
  FloatVector() = default;
  FloatVector(const FloatVector &) = delete;
  FloatVector &operator=(const FloatVector &) = delete;
  ~FloatVector() { Free(); }
  // Frees the old data and allocates count zeros; false when the allocation
  // fails (then the vector is empty).
  bool Init(unsigned count);
  void Free();
  // Reallocates to v's count and copies v.
  bool Assign(const FloatVector &v);
  // Negates the first count entries.
  void Negate(unsigned count);
  unsigned Count() const { return _count; }
  float *Data() { return _data; }
  const float *Data() const { return _data; }
  float &operator[](unsigned i) { return _data[i]; }
  float operator[](unsigned i) const { return _data[i]; }

private:
  float *_data = nullptr;
  unsigned _count = 0;
};

// Entry i moves to j (i < j); entries i+1 .. j move down one.
void RotateVectorDown(FloatVector &v, unsigned i, unsigned j);
// Entry i moves to j (i > j); entries j .. i-1 move up one.
void RotateVectorUp(FloatVector &v, unsigned i, unsigned j);

// A row-major float square matrix owned through the global memory
// functions.
class SquareMatrix {
public:
  SquareMatrix() = default;
  SquareMatrix(const SquareMatrix &) = delete;
  SquareMatrix &operator=(const SquareMatrix &) = delete;
  ~SquareMatrix() { Free(); }
  // Frees the old data and allocates dimension x dimension zeros; false
  // when the allocation fails.
  bool Init(unsigned dimension);
  void Free();
  // Copies other, reallocating first when the dimensions differ.
  bool Assign(const SquareMatrix &other);
  unsigned Dimension() const { return _dimension; }
  float *Data() { return _data; }
  const float *Data() const { return _data; }
  float *Row(unsigned r) { return _data + size_t(r) * _dimension; }
  const float *Row(unsigned r) const { return _data + size_t(r) * _dimension; }
  float &operator()(unsigned r, unsigned c) { return _data[size_t(r) * _dimension + c]; }
  float operator()(unsigned r, unsigned c) const { return _data[size_t(r) * _dimension + c]; }

  // Swaps rows i and j, then columns i and j.
  void SwapRowsCols(unsigned i, unsigned j);
  // i < j: row i moves to j and rows i+1 .. j up one; the same for columns.
  void MoveRowColForward(unsigned i, unsigned j);
  // i > j: row i moves to j and rows j .. i-1 down one; the same for columns.
  void MoveRowColBack(unsigned i, unsigned j);
  // v[r] = A[r][c] for r < count.
  void GetColumn(FloatVector &v, unsigned c, unsigned count) const;
  // Column i += x column j (all rows).
  void AddScaledColumn(unsigned i, unsigned j, float x);
  // With R = [[c, s], [s, -c]]: columns i and j become (c col i + s col j,
  // s col i - c col j), then rows i and j the same way.
  void Rotate2(unsigned i, unsigned j, float c, float s);
  // Sum over k < count of A[r][k] v[k], four at a time, then the rest.
  float RowDot(unsigned r, const FloatVector &v, unsigned count) const;
  // Sum over from <= k < to of A[r][k] v[k].
  float RowDotRange(unsigned r, const FloatVector &v, unsigned from, unsigned to) const;
  // out[r] = RowDot(r, v, count) for first <= r <= last (none when last < first).
  void MulRows(FloatVector &out, const FloatVector &v, unsigned count, int first, int last) const;

private:
  float *_data = nullptr;
  unsigned _dimension = 0;
};

// ---- the solver ----------------------------------------------------------

// One force of the problem; the subclass creates them zero-filled.
struct ContactForce {
  enum Kind : int { Normal = 1, Friction = 2 };
  int kind = 0;
  // 0 normal, 1 first tangent, 2 second tangent.
  int dir = 0;
  // Current position, kept equal to the record's place in the mapping.
  unsigned index = 0;
  // Build-time position, the column in A0.
  unsigned column = 0;
  unsigned contact = 0;
  // Not selected while postponeStamp >= the epoch.
  unsigned postponeStamp = 0;
  // The change stamp of the last set change.
  unsigned setStamp = 0;
  // Normal: the first friction record; friction: the normal.
  ContactForce *sibling1 = nullptr;
  // Normal: the second friction record; friction: the other friction record.
  ContactForce *sibling2 = nullptr;
  // 0, or the dir of the contact's sliding friction record (on all three).
  int coupled = 0;
  // Friction: unit sliding direction in the tangent plane (x along
  // direction 1, y along direction 2, z 0); zero when not sliding.
  Vector3P slideDir{0, 0, 0};
  float mu = 0;
  // Set while the record is re-driven from the postponed list.
  int redrive = 0;
};

// The process-wide factorization cache: the last factorized clamped block.
// Factorizes the leading m x m block of row-major data (rows stride apart)
// into the cache, then solves x (m entries) in place. The result of the
// factorization: 0, or the column of a zero pivot (x is then left alone).
int LuFactorSolve(unsigned m, unsigned stride, const float *data, float *x);
// Solves the first (cached dimension) entries of x with the cached
// factorization; nothing when none is cached.
void LuSolveCached(float *x);
// Releases the cached matrix and pivots.
void LuReleaseCached();
// How many factorizations were made into the cache since the program
// started (tests and benchmarks read it).
unsigned LuRefactorCount();

// The smaller non-negative value of the two: x when x >= 0 and (y < 0 or
// x < y), otherwise y (ties and two negative values give y).
float MinNonNegative(float x, float y);
// The roots of a x^2 + b x + c = 0, the smaller non-negative one first;
// -c / b and -1 for a = 0; both -1 for a negative discriminant.
void SolveQuadratic(float a, float b, float c, float &r1, float &r2);

// The abstract solver: a subclass builds the problem in Prepare and
// applies the solved forces in ApplyForces. Stack objects of one step: no
// virtual destructor, never deleted through this class.
class DantzigAlgorithm {
public:
  DantzigAlgorithm() = default;
  DantzigAlgorithm(const DantzigAlgorithm &) = delete;
  DantzigAlgorithm &operator=(const DantzigAlgorithm &) = delete;

  // The whole solve; false only when Prepare failed. A singular clamped
  // block or a solve that reaches the drive limit applies nothing.
  bool Solve();
  // Frees the records and the mapping and releases the cached factorization.
  void Reset();
  // Writes the state to "RestResolver.ser" in the diagnostics folder, when
  // one is configured and the file does not exist yet.
  void DumpState();
  bool CheckPartition() const;
  bool IsLastClampedIndependent();

  // The diagnostics folder of DumpState: empty (the default, unless the
  // environment variable CT_SOLVER_DUMP_FOLDER names one) turns the dump off.
  static void SetDumpFolder(const std::string &folder);
  static const std::string &DumpFolder();

  virtual bool Prepare(bool &nothingToDo) = 0;
  virtual void ApplyForces(FloatVector &forces) = 0;
  virtual bool IsEnabled() const = 0;
  virtual void DumpExtra(Platform::FileHandle file) = 0;
  virtual Vector3P &GetDirection(unsigned contact, int dir) = 0;

protected:
  ~DantzigAlgorithm() { Reset(); }

  // The points at which HookPoint is called; empty in the subclasses of
  // the engine.
  enum class Hook { AfterDrive, BeforeFinish };
  virtual void SolverHook(Hook point) {}

  enum class Failure { None, Singular, DriveLimit };

  bool InitialPivot();
  bool DriveNext();
  bool Drive(unsigned d, bool main);
  void ComputeDirection(FloatVector &df, FloatVector &da, bool increase);
  void MaxStep(const FloatVector &df, const FloatVector &da, float &step, unsigned &j) const;
  float FrictionConeStep(const ContactForce &normal, const FloatVector &df) const;
  bool DriverReached(ContactForce &r, bool coneLimited);
  void BlockerReached(ContactForce &r, ContactForce &p);
  void PostponeBlocker(ContactForce &p);
  void ReleaseDriver(ContactForce &r);
  void ChangeSet(unsigned position, unsigned target, unsigned from);
  void MoveToSet(unsigned p, unsigned target, unsigned from);
  void SwapVariables(unsigned i, unsigned j);
  void RestoreColumn(unsigned p);
  void RotateFrictionBasis(ContactForce &r, float c, float s);
  void FinishForces();
  // Ends the solve after the pivoting: the forces finished and applied, or
  // the failure reported and nothing applied.
  void FinishAndApply();

  // The set of a position (searched from set 0; from is the caller's hint).
  unsigned SetOf(unsigned position, unsigned from = 0) const;
  ContactForce &Record(unsigned position) const { return *_mappingToColumnID[int(position)]; }
  // Friction sliding without rotation: r to set 2 coupled to its normal,
  // its other friction record parked.
  void Couple(ContactForce &r);
  void Fail(Failure failure);
  // Sizes the direction vectors to n; false when they cannot be allocated.
  bool InitWork();

  unsigned _n = 0;
  unsigned _bodies = 0;
  unsigned _bounds[7] = {0, 0, 0, 0, 0, 0, 0};
  unsigned _stamp = 0;
  unsigned _epoch = 0;
  SquareMatrix _A;
  SquareMatrix _A0;
  FloatVector _b;
  FloatVector _forces;
  FloatVector _accel;
  AutoArray<ContactForce *> _mappingToColumnID;
  std::unique_ptr<AutoArray<ContactForce>> _store;
  AutoArray<ContactForce *> _postponed;
  bool _factorizationValid = false;

  // Calls of Drive in this solve and their limit (10 n + 10 unless a test
  // sets _driveLimitOverride >= 0).
  unsigned _drives = 0;
  int _driveLimitOverride = -1;
  Failure _failure = Failure::None;

private:
  FloatVector _df;
  FloatVector _da;
  FloatVector _w;
};
