// The linear complementarity solver, through a subclass that builds a given
// problem (three records per contact, A and A0, b) and records what
// ApplyForces receives.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Es/Platform/files.hpp"
#include "lib/GroundVehicles/dantzigAlgorithm.hpp"
#include "lib/GroundVehicles/denseMatrix.hpp"
#include "tests/lib/GroundVehicles/boxContactProblems.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"

namespace dantzigtest {

// A problem of m contacts: b and A by build-time column, mu per contact.
struct Problem {
  // Left implicit so that the tables and tests can write a problem as nested braces. The size of
  // rhs must be a multiple of three, and a matrix that isn't empty must have as many rows and
  // columns as rhs has entries.
  Problem(std::vector<float> rhs, std::vector<std::vector<float>> matrix = {})
      : b(std::move(rhs)), a(std::move(matrix)) {}
  std::vector<float> b;
  std::vector<std::vector<float>> a;  // empty: the identity
  // Prepare copies this one value into each record. With a normal force of 1 the friction may
  // reach 0.4.
  float mu = 0.4f;
  bool failPrepare = false;
};

// The solver reorders its variables while it works, so results reach ApplyForces by position. The
// class stores the build-time column with each result, which lets a test ask for a force without
// knowing the final order.
class TestSolver : public DantzigAlgorithm {
public:
  explicit TestSolver(Problem problem) : _problem(std::move(problem)) {
    _bodies = 2;
    const unsigned m = unsigned(_problem.b.size() / 3);
    for (unsigned k = 0; k < m; ++k) {
      // Normal first, then the two tangents. They are set up here and not in Prepare, and the
      // solver may change them through GetDirection.
      _directions.push_back({Vector3P(0, 1, 0), Vector3P(1, 0, 0), Vector3P(0, 0, 1)});
    }
  }
  ~TestSolver() = default;

  // Fills what the solver works on: the records, b, A, A0, the zero-filled work vectors and the
  // position-to-record mapping. Tests that drive single steps call it directly, before they touch
  // _bounds or swap variables.
  bool Prepare(bool &nothingToDo) override {
    ++prepareCalls;
    if (_problem.failPrepare) return false;
    const unsigned n = unsigned(_problem.b.size());
    _n = n;
    _store = std::make_unique<AutoArray<ContactForce>>();
    _store->Realloc(int(n));
    for (unsigned i = 0; i < n; ++i) {
      ContactForce record;
      // Entry i belongs to contact i / 3 and direction i % 3: entry 4 is the first tangent of
      // contact 1.
      record.kind = i % 3 == 0 ? ContactForce::Normal : ContactForce::Friction;
      record.dir = int(i % 3);
      // Both start as i, but index follows the record's present position while column keeps the
      // place in the given problem.
      record.index = record.column = i;
      record.contact = i / 3;
      record.mu = _problem.mu;
      _store->Add(record);
    }
    // A second pass, because the siblings are raw pointers into the store: adding further records
    // could move the ones already linked.
    for (unsigned k = 0; k < n / 3; ++k) {
      ContactForce *r = &(*_store)[int(3 * k)];
      r[0].sibling1 = &r[1];
      r[0].sibling2 = &r[2];
      r[1].sibling1 = &r[0];
      r[1].sibling2 = &r[2];
      r[2].sibling1 = &r[0];
      r[2].sibling2 = &r[1];
      const float t1 = _problem.b[3 * k + 1], t2 = _problem.b[3 * k + 2];
      // The limit is on the squared length, so a tangential part shorter than about 0.001 sets no
      // slide direction and avoids a division by almost zero. For b = (-1, -3, 0) the size is 3
      // and the direction (-1, 0, 0), in tangent coordinates rather than world axes.
      if (t1 * t1 + t2 * t2 > 0.000001f) {
        const float size = std::sqrt(t1 * t1 + t2 * t2);
        r[1].slideDir = r[2].slideDir = Vector3P(t1 / size, t2 / size, 0);
      }
    }
    if (!_b.Init(n)) return false;
    // Just the normal entries count: b = (0.5, 1, 0) has a tangential part but no negative normal,
    // so there is nothing to do.
    nothingToDo = true;
    for (unsigned i = 0; i < n; ++i) {
      _b[i] = _problem.b[i];
      if (i % 3 == 0 && _b[i] < 0) nothingToDo = false;
    }
    if (!_A.Init(n)) return false;
    for (unsigned r = 0; r < n; ++r)
      for (unsigned c = 0; c < n; ++c)
        _A(r, c) = _problem.a.empty() ? (r == c ? 1.0f : 0.0f) : _problem.a[r][c];
    // A0 starts as a copy of A. ApplyForces reads it at the end to let a test recompute the
    // accelerations.
    if (!_A0.Assign(_A) || !_forces.Init(n) || !_accel.Init(n)) return false;
    _mappingToColumnID.Clear();
    // The mapping holds pointers into _store, so the store must stay in place as long as the
    // mapping is used.
    for (unsigned i = 0; i < n; ++i) _mappingToColumnID.Add(&(*_store)[int(i)]);
    if (onPrepared) onPrepared(*this);
    return true;
  }
  // Keeps copies of the forces, the record states and the final problem, so the checks after Solve
  // don't depend on the solver's own buffers.
  void ApplyForces(FloatVector &forces) override {
    ++applyCalls;
    applied.assign(forces.Data(), forces.Data() + forces.Count());
    for (unsigned i = 0; i < forces.Count(); ++i) {
      const ContactForce &r = Record(i);
      appliedRecords.push_back({r.kind, r.dir, r.column, r.coupled, SetOf(i)});
    }
    // The first tangent is enough to see whether a contact's friction basis was reversed.
    for (const auto &d : _directions) appliedDirections.push_back(d[1]);
    // The problem as it stands at the end (friction bases rotated), by
    // build-time column.
    finalA0.assign(_n, std::vector<float>(_n));
    finalB.assign(_n, 0.0f);
    for (unsigned r = 0; r < _n; ++r) {
      // b is ordered by position and has to be mapped back through the record, while A0 is read
      // directly by build-time column.
      finalB[Record(r).column] = _b[r];
      for (unsigned c = 0; c < _n; ++c) finalA0[r][c] = _A0(r, c);
    }
  }
  bool IsEnabled() const override { return true; }
  void DumpExtra(Platform::FileHandle) override {}
  // Returns a reference, so a change the solver makes to a friction basis lands in _directions and
  // shows up in appliedDirections.
  Vector3P &GetDirection(unsigned contact, int dir) override { return _directions[contact][size_t(dir)]; }

  void SolverHook(Hook point) override {
    if (point == Hook::AfterDrive) {
      ++drives;
      // The flag latches: one bad drive keeps it false to the end. The last bound must equal _n,
      // or some positions would belong to no set.
      partitionHeld = partitionHeld && CheckPartition() && _bounds[6] == _n;
      // Each swap must update the record's index too, so position and index have to agree after
      // each drive.
      for (unsigned i = 0; i < _n; ++i) partitionHeld = partitionHeld && Record(i).index == i;
      if (afterDrive) afterDrive(*this);
    } else if (beforeFinish) {
      beforeFinish(*this);
    }
  }

  // A copy by value, so a state taken after one drive isn't altered by later ones. The field order
  // matters, since the states are built from brace lists.
  struct RecordState {
    int kind;
    int dir;
    unsigned column;
    int coupled;
    unsigned set;
  };

  // The forces by build-time column.
  float AppliedByColumn(unsigned column) const {
    for (size_t i = 0; i < appliedRecords.size(); ++i)
      if (appliedRecords[i].column == column) return applied[i];
    // NaN fails a nearness check, so a missing column can't pass for a zero force.
    return NAN;
  }
  // Gives null for an unknown column or before ApplyForces has run; the tests dereference the
  // result after checking that forces were applied.
  const RecordState *AppliedRecord(unsigned column) const {
    for (const RecordState &r : appliedRecords)
      if (r.column == column) return &r;
    return nullptr;
  }

  // Access for the hooks.
  using DantzigAlgorithm::Failure;
  using DantzigAlgorithm::_A;
  using DantzigAlgorithm::_bounds;
  using DantzigAlgorithm::_driveLimitOverride;
  using DantzigAlgorithm::_factorizationValid;
  using DantzigAlgorithm::_failure;
  using DantzigAlgorithm::_forces;
  using DantzigAlgorithm::_n;
  using DantzigAlgorithm::ComputeDirection;
  using DantzigAlgorithm::FinishAndApply;
  using DantzigAlgorithm::InitWork;
  using DantzigAlgorithm::MoveToSet;
  using DantzigAlgorithm::Record;
  using DantzigAlgorithm::SwapVariables;
  // Output vectors for tests that call ComputeDirection themselves; they must first be given the
  // problem's size with Init.
  FloatVector &Df() { return _scratchDf; }
  FloatVector &Da() { return _scratchDa; }

  int prepareCalls = 0;
  int applyCalls = 0;
  int drives = 0;
  bool partitionHeld = true;
  std::vector<float> applied;
  std::vector<RecordState> appliedRecords;
  std::vector<Vector3P> appliedDirections;
  std::vector<std::vector<float>> finalA0;
  std::vector<float> finalB;
  std::function<void(TestSolver &)> onPrepared;
  std::function<void(TestSolver &)> afterDrive;
  std::function<void(TestSolver &)> beforeFinish;

private:
  Problem _problem;
  std::vector<std::vector<Vector3P>> _directions;
  FloatVector _scratchDf;
  FloatVector _scratchDa;
};

std::vector<std::vector<float>> Identity(unsigned n) {
  std::vector<std::vector<float>> a(n, std::vector<float>(n, 0.0f));
  for (unsigned i = 0; i < n; ++i) a[i][i] = 1;
  return a;
}

// Two contacts whose normals couple through A.
std::vector<std::vector<float>> CoupledNormals() {
  // The normals are columns 0 and 3 and form the block [[2, 1], [1, 2]]. With b = -2 for both, 2f
  // + f = 2 gives each a force of 2/3.
  auto a = Identity(6);
  a[0][0] = a[3][3] = 2;
  a[0][3] = a[3][0] = 1;
  return a;
}

// A negative value loses to one that isn't negative, whichever is smaller; a negative result comes
// back when both are negative.
TEST(DantzigAlgorithmTest, HelperFunctions) {
  EXPECT_EQ(MinNonNegative(-1, 3), 3);
  EXPECT_EQ(MinNonNegative(2, 2), 2);
  EXPECT_EQ(MinNonNegative(-1, -2), -2);
  struct QuadraticCase {
    float a, b, c, r1, r2;
  };
  // A linear equation: 2x - 4 = 0 gives 2, with -1 in place of the second root. Then no real root,
  // giving -1 twice, and x * x = 0.16, with the larger root first.
  const QuadraticCase cases[] = {{0, 2, -4, 2, -1}, {1, 0, 1, -1, -1}, {1, 0, -0.16f, 0.4f, -0.4f}};
  for (const QuadraticCase &q : cases) {
    float r1, r2;
    SolveQuadratic(q.a, q.b, q.c, r1, r2);
    EXPECT_NEAR(r1, q.r1, 1e-6f) << q.a << " " << q.b << " " << q.c;
    EXPECT_NEAR(r2, q.r2, 1e-6f) << q.a << " " << q.b << " " << q.c;
  }
}

TEST(DantzigAlgorithmTest, SquareMatrixMovesAndRotations) {
  SquareMatrix m;
  ASSERT_TRUE(m.Init(3));
  for (unsigned i = 0; i < 9; ++i) m.Data()[i] = float(i);
  // Row and column 0 go to index 2 and the ones between move up by one, so the new order is 1, 2,
  // 0. The first entry is then the old (1, 1), which is 4.
  m.MoveRowColForward(0, 2);
  const float forward[9] = {4, 5, 3, 7, 8, 6, 1, 2, 0};
  for (unsigned i = 0; i < 9; ++i) EXPECT_EQ(m.Data()[i], forward[i]) << i;
  m.MoveRowColBack(2, 0);
  for (unsigned i = 0; i < 9; ++i) EXPECT_EQ(m.Data()[i], float(i)) << i;

  // (c, s) = (-1, 0) negates row and column 1; (1, 1) keeps its sign.
  m.Rotate2(1, 2, -1, 0);
  // Entry 4 lies on both the row and the column and is negated twice, so it keeps its sign. Axis 2
  // isn't negated, as it would be by a half turn.
  const float rotated[9] = {0, -1, 2, -3, 4, -5, 6, -7, 8};
  for (unsigned i = 0; i < 9; ++i) EXPECT_EQ(m.Data()[i], rotated[i]) << i;

  FloatVector v;
  ASSERT_TRUE(v.Init(5));
  for (unsigned i = 0; i < 5; ++i) v[i] = float(i);
  // Element 1 travels to index 3 while 2 and 3 close the gap; elements 0 and 4 lie outside the
  // range and stay. RotateVectorUp with the ends exchanged undoes it.
  RotateVectorDown(v, 1, 3);
  const float down[5] = {0, 2, 3, 1, 4};
  for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(v[i], down[i]) << i;
  RotateVectorUp(v, 3, 1);
  for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(v[i], float(i)) << i;

  SquareMatrix copy;
  ASSERT_TRUE(copy.Assign(m));
  EXPECT_EQ(copy.Dimension(), 3u);
  EXPECT_EQ(copy(2, 1), -7);
}

struct SolveCase {
  const char *name;
  Problem problem;
  int applyCalls;
  std::vector<float> forcesByColumn;  // checked when applied
};

// In the sliding case stopping the slide would take 3, but the cone allows 0.4 * 1. In the last
// case the first normal gets 2 / 2 = 1, which adds 1 * 1 to the second one's -1 and leaves 0, so
// the second needs no force.
TEST(DantzigAlgorithmTest, SolvesTable) {
  const SolveCase cases[] = {
      {"one normal", {{-2, 0, 0}, {{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, 1, {1, 0, 0}},
      {"nothing approaches", {{0.5f, 1, 0}}, 0, {}},
      {"sliding", {{-1, -3, 0}}, 1, {1, 0.4f, 0}},
      {"static", {{-1, -0.2f, 0}}, 1, {1, -0.2f, 0}},
      {"coupled normals", {{-2, 0, 0, -2, 0, 0}, CoupledNormals()}, 1, {0.6666667f, 0, 0, 0.6666667f, 0, 0}},
      {"second normal unforced", {{-2, 0, 0, -1, 0, 0}, CoupledNormals()}, 1, {1, 0, 0, 0, 0, 0}},
  };
  for (const SolveCase &c : cases) {
    SCOPED_TRACE(c.name);
    TestSolver solver(c.problem);
    EXPECT_TRUE(solver.Solve());
    EXPECT_EQ(solver.applyCalls, c.applyCalls);
    EXPECT_TRUE(solver.partitionHeld);
    // Without ApplyForces there are no recorded forces to compare.
    if (!solver.applyCalls) continue;
    for (unsigned col = 0; col < c.forcesByColumn.size(); ++col)
      EXPECT_NEAR(solver.AppliedByColumn(col), c.forcesByColumn[col], 1e-6f) << col;
  }
}

TEST(DantzigAlgorithmTest, SlidingFrictionReachesTheConeAndParksItsPartner) {
  TestSolver solver({{-1, -3, 0}});
  std::vector<TestSolver::RecordState> afterFirstDrive;
  solver.afterDrive = [&](TestSolver &s) {
    // Later drives move the records on, so just the state after the first one is examined.
    if (s.drives != 1) return;
    for (unsigned i = 0; i < s._n; ++i) {
      const ContactForce &r = s.Record(i);
      afterFirstDrive.push_back({r.kind, r.dir, r.column, r.coupled, 0});
    }
    EXPECT_EQ(s.Record(1).column, 1u);
    EXPECT_EQ(s._bounds[1], 1u);  // set 2 = position 1
    EXPECT_EQ(s._bounds[2], 2u);
    EXPECT_EQ(s._bounds[5], 2u);  // set 6 = position 2
  };
  ASSERT_TRUE(solver.Solve());
  // Also proves that the hook ran, since the checks inside it would otherwise be skipped
  // unnoticed.
  ASSERT_EQ(afterFirstDrive.size(), 3u);
  for (const auto &r : afterFirstDrive) EXPECT_EQ(r.coupled, 1) << r.column;
  ASSERT_EQ(solver.applyCalls, 1);
  EXPECT_EQ(solver.AppliedRecord(1)->set, 2u);
  EXPECT_EQ(solver.AppliedRecord(2)->set, 6u);
  EXPECT_NEAR(solver.AppliedByColumn(1), 0.4f * solver.AppliedByColumn(0), 1e-6f);
  // Rotated by (-1, 0) twice: the first tangent is back as built.
  EXPECT_EQ(solver.appliedDirections[0].X(), 1);
}

TEST(DantzigAlgorithmTest, StaticFrictionStaysInsideTheCone) {
  TestSolver solver({{-1, -0.2f, 0}});
  ASSERT_TRUE(solver.Solve());
  ASSERT_EQ(solver.applyCalls, 1);
  // The needed 0.2 is below the limit of 0.4 * 1, so the tangent ends in the clamped set 0 rather
  // than in the sliding set 2.
  EXPECT_EQ(solver.AppliedRecord(1)->set, 0u);
  EXPECT_EQ(solver.AppliedRecord(2)->set, 4u);
  EXPECT_EQ(solver.AppliedByColumn(2), 0);
  // The first tangent was reversed: the friction along the built tangent
  // (1, 0, 0) is 0.2 against the sliding residual -0.2.
  const Vector3P t1 = solver.appliedDirections[0];
  EXPECT_EQ(t1.X(), -1);
  EXPECT_NEAR(solver.AppliedByColumn(1) * t1.X(), 0.2f, 1e-6f);
}

// Seeded boxes falling and sliding onto the ground on nine contacts: every
// solution keeps the normals complementary and the friction in its cone,
// and a sliding friction opposes the slide.
TEST(DantzigAlgorithmTest, BoxOnGroundSolutionsAreComplementary) {
  const auto problems = boxcontact::MakeProblems(40, 99);
  int sliding = 0;
  for (size_t p = 0; p < problems.size(); ++p) {
    SCOPED_TRACE(p);
    const boxcontact::Problem &problem = problems[p];
    std::vector<float> b(problem.b, problem.b + boxcontact::Forces);
    std::vector<std::vector<float>> a(boxcontact::Forces);
    for (int r = 0; r < boxcontact::Forces; ++r) a[size_t(r)].assign(problem.a[r], problem.a[r] + boxcontact::Forces);
    TestSolver solver(Problem(b, a));
    ASSERT_TRUE(solver.Solve());
    ASSERT_EQ(solver.applyCalls, 1);
    EXPECT_TRUE(solver.partitionHeld);
    const unsigned n = boxcontact::Forces;
    std::vector<float> f(n), accel(n);
    for (unsigned c = 0; c < n; ++c) f[c] = solver.AppliedByColumn(c);
    // Recomputes b + A0 * f from the final, rotated problem, so the check doesn't rely on
    // accelerations the solver kept.
    for (unsigned r = 0; r < n; ++r) {
      accel[r] = solver.finalB[r];
      for (unsigned c = 0; c < n; ++c) accel[r] += solver.finalA0[r][c] * f[c];
    }
    for (unsigned k = 0; k < n / 3; ++k) {
      // A contact either pushes or separates: neither value may be negative and their product must
      // vanish. The tolerances leave room for float rounding.
      const float fn = f[3 * k], an = accel[3 * k];
      EXPECT_GE(fn, -1e-4f) << k;
      EXPECT_GE(an, -2e-3f) << k;
      EXPECT_LE(std::fabs(fn * an), 2e-3f) << k;
      const float ft = std::sqrt(f[3 * k + 1] * f[3 * k + 1] + f[3 * k + 2] * f[3 * k + 2]);
      EXPECT_LE(ft, 0.4f * fn + 1e-4f) << k;
      const TestSolver::RecordState *first = solver.AppliedRecord(3 * k + 1);
      const TestSolver::RecordState *second = solver.AppliedRecord(3 * k + 2);
      for (const TestSolver::RecordState *r : {first, second}) {
        // Set 2 holds the sliding frictions. Their force must not point along the remaining
        // acceleration, so the product may not be positive.
        if (r->set != 2) continue;
        ++sliding;
        EXPECT_LE(f[r->column] * accel[r->column], 1e-4f) << k;
      }
    }
  }
  // Without a sliding friction in the batch, the check on its direction would never have run.
  EXPECT_GT(sliding, 0);
}

TEST(DantzigAlgorithmTest, FailedPrepareCallsNothingElse) {
  // The negative normal gives the solver work to do, so zero drives can be put down to the failed
  // Prepare.
  Problem problem({-1, 0, 0});
  problem.failPrepare = true;
  TestSolver solver(problem);
  EXPECT_FALSE(solver.Solve());
  EXPECT_EQ(solver.prepareCalls, 1);
  EXPECT_EQ(solver.applyCalls, 0);
  EXPECT_EQ(solver.drives, 0);
}

int CountOf(const std::string &text, const std::string &line) {
  int count = 0;
  // Counts occurrences anywhere in the text, not whole lines, which lets the tests ignore what
  // surrounds a message.
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++count;
  return count;
}

TEST(DantzigAlgorithmTest, SingularClampedBlockAppliesNothing) {
  // Two normals with equal columns, clamped together before the forces are
  // finished: the factorization leaves a zero last pivot.
  auto a = Identity(6);
  a[0][0] = a[0][3] = a[3][0] = a[3][3] = 1;
  TestSolver solver({{-2, 0, 0, -1, 0, 0}, a});
  solver.beforeFinish = [](TestSolver &s) {
    // Brings the second normal from position 3 next to the first, since a set is a contiguous run
    // of positions.
    s.SwapVariables(1, 3);
    // Set 0 now covers positions 0 and 1, and sets 1 to 3 are empty.
    s._bounds[0] = s._bounds[1] = s._bounds[2] = s._bounds[3] = 2;
    // Writing _bounds directly doesn't go through MoveToSet, so the factorization must be marked
    // stale by hand.
    s._factorizationValid = false;
  };
  testsupport::DebugCapture capture;
  // Solve still returns true; the skipped ApplyForces and the message are what show the failure.
  EXPECT_TRUE(solver.Solve());
  EXPECT_EQ(solver.applyCalls, 0);
  EXPECT_EQ(CountOf(capture.Text(), "Singular contact problem"), 1) << capture.Text();
}

TEST(DantzigAlgorithmTest, SingularTwoByTwoDirectionAppliesNothing) {
  auto a = Identity(6);
  a[0][0] = a[0][3] = a[3][0] = a[3][3] = 1;
  TestSolver solver({{-2, 0, 0, -1, 0, 0}, a});
  bool nothingToDo = false;
  ASSERT_TRUE(solver.Prepare(nothingToDo));
  ASSERT_TRUE(solver.InitWork());
  ASSERT_TRUE(solver.Df().Init(6));
  ASSERT_TRUE(solver.Da().Init(6));
  // Both normals clamped, a friction record driving.
  solver.SwapVariables(1, 3);
  solver._bounds[0] = solver._bounds[1] = solver._bounds[2] = 2;
  // Set 3 is the driving record alone, here position 2; the other three positions go to set 4.
  solver._bounds[3] = 3;
  solver._bounds[4] = solver._bounds[5] = solver._bounds[6] = 6;
  testsupport::DebugCapture capture;
  solver.ComputeDirection(solver.Df(), solver.Da(), true);
  EXPECT_EQ(solver._failure, TestSolver::Failure::Singular);
  // The failure stays set after ComputeDirection, and finishing then applies nothing and doesn't
  // report it a second time.
  solver.FinishAndApply();
  EXPECT_EQ(solver.applyCalls, 0);
  EXPECT_EQ(CountOf(capture.Text(), "Singular contact problem"), 1) << capture.Text();
  solver.Reset();
}

TEST(DantzigAlgorithmTest, DriveLimitEndsTheSolve) {
  TestSolver solver({{-2, 0, 0, -2, 0, 0}, CoupledNormals()});
  // Zero counts as a real limit, so a problem that otherwise solves is given up.
  solver._driveLimitOverride = 0;
  testsupport::DebugCapture capture;
  EXPECT_TRUE(solver.Solve());
  EXPECT_EQ(solver.applyCalls, 0);
  EXPECT_EQ(CountOf(capture.Text(), "Drive limit reached"), 1) << capture.Text();
}

// Three clamped normals of three contacts and a fourth normal driving.
Problem ThreeClamped() {
  // The clamped normals, columns 0, 3 and 6, form a block with determinant 0.6875, so it can be
  // factorized. The driving normal, column 9, couples with column 0 alone.
  auto a = Identity(12);
  a[0][3] = a[3][0] = 0.5f;
  a[3][6] = a[6][3] = 0.25f;
  a[9][0] = a[0][9] = 0.5f;
  return {{-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0}, a};
}

// Needs a freshly prepared solver, because the swaps count on the normals standing at 0, 3, 6 and
// 9. Afterwards positions 0 to 2 are clamped, position 3 drives and the remaining eight are in set
// 4.
void ClampThreeNormals(TestSolver &s) {
  s.SwapVariables(1, 3);
  s.SwapVariables(2, 6);
  s.SwapVariables(3, 9);
  s._bounds[0] = s._bounds[1] = s._bounds[2] = 3;
  s._bounds[3] = 4;
  s._bounds[4] = s._bounds[5] = s._bounds[6] = 12;
  s._factorizationValid = false;
  ASSERT_TRUE(s.InitWork());
  ASSERT_TRUE(s.Df().Init(12));
  ASSERT_TRUE(s.Da().Init(12));
}

TEST(DantzigAlgorithmTest, CacheFactorizesOncePerClampedSet) {
  TestSolver solver(ThreeClamped());
  bool nothingToDo = false;
  ASSERT_TRUE(solver.Prepare(nothingToDo));
  ClampThreeNormals(solver);
  // The counter runs on across solvers, so the test compares differences and not absolute values.
  const unsigned before = LuRefactorCount();
  solver.ComputeDirection(solver.Df(), solver.Da(), true);
  const std::vector<float> first(solver.Df().Data(), solver.Df().Data() + 12);
  solver.ComputeDirection(solver.Df(), solver.Da(), true);
  EXPECT_EQ(LuRefactorCount(), before + 1);
  // Exact equality is right here: the same factors and the same right-hand side must repeat the
  // result bit for bit.
  for (unsigned i = 0; i < 12; ++i) EXPECT_EQ(solver.Df()[i], first[i]) << i;
  // The clamped set changes: position 2 leaves set 0.
  solver.MoveToSet(2, 1, 0);
  // The move back restores the same bounds, yet the factorization stays invalid and the next call
  // factorizes again.
  solver.MoveToSet(2, 0, 1);
  EXPECT_FALSE(solver._factorizationValid);
  solver.ComputeDirection(solver.Df(), solver.Da(), true);
  EXPECT_EQ(LuRefactorCount(), before + 2);

  // Reset releases the cache: a cached solve leaves x alone.
  solver.Reset();
  float x[3] = {1, 2, 3};
  LuSolveCached(x);
  EXPECT_EQ(x[0], 1);
  EXPECT_EQ(x[2], 3);
}

// One clamped variable with a diagonal of 1 is independent. With two equal columns in the clamped
// block, the second adds nothing to the first.
TEST(DantzigAlgorithmTest, LastClampedIndependence) {
  {
    TestSolver solver({{-1, 0, 0}});
    bool nothingToDo = false;
    ASSERT_TRUE(solver.Prepare(nothingToDo));
    solver._bounds[0] = 1;
    EXPECT_TRUE(solver.IsLastClampedIndependent());
  }
  auto a = Identity(6);
  a[0][0] = a[0][3] = a[3][0] = a[3][3] = 1;
  TestSolver solver({{-1, 0, 0, -1, 0, 0}, a});
  bool nothingToDo = false;
  ASSERT_TRUE(solver.Prepare(nothingToDo));
  solver.SwapVariables(1, 3);
  solver._bounds[0] = 2;
  EXPECT_FALSE(solver.IsLastClampedIndependent());
  solver.Reset();
}

TEST(DantzigAlgorithmTest, DumpWritesOnceIntoTheConfiguredFolder) {
  testsupport::TempDir dir;
  // The folder is shared by all solvers, so it is put back at the end for the tests that follow.
  const std::string saved = DantzigAlgorithm::DumpFolder();
  TestSolver solver({{-1, 0, 0}});
  bool nothingToDo = false;
  ASSERT_TRUE(solver.Prepare(nothingToDo));
  solver._forces[0] = 1;

  DantzigAlgorithm::SetDumpFolder("");
  solver.DumpState();
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

  DantzigAlgorithm::SetDumpFolder(dir.Path().string());
  solver.DumpState();
  const std::string file = dir / "RestResolver.ser";
  // First the build-time columns in position order, then the forces with eight decimals, each list
  // led by its count.
  EXPECT_EQ(testsupport::TempDir::Read(file),
            "_cMappingToColumnID: 3\n0\n1\n2\n_cForces: 3\n1.00000000\n0.00000000\n0.00000000\n");
  // A changed force would show up if the second call wrote again. The first DumpState, which left
  // the folder empty, didn't use up the single dump.
  solver._forces[0] = 2;
  solver.DumpState();
  EXPECT_EQ(testsupport::TempDir::Read(file).find("2.0"), std::string::npos);
  DantzigAlgorithm::SetDumpFolder(saved);
  solver.Reset();
}

} // namespace dantzigtest
