// The contact solver on nine box-on-ground contacts (27 forces with
// friction), 10000 seeded problems: whole solves per second, beside
// LAPACK's sgetrf + sgetrs of the same 27 x 27 matrices (one factorization
// and solve per problem) and the kit's own LuFactor + LuSolve of them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "tests/lib/Vehicles/boxContactProblems.hpp"
#include "lib/Vehicles/dantzigAlgorithm.hpp"
#include "lib/Vehicles/denseMatrix.hpp"

extern "C" {
void sgetrf_(const int *m, const int *n, float *a, const int *lda, int *ipiv, int *info);
void sgetrs_(const char *trans, const int *n, const int *nrhs, const float *a, const int *lda, const int *ipiv,
             float *b, const int *ldb, int *info);
}

namespace {

constexpr int ProblemCount = 10000;
constexpr int N = boxcontact::Forces;

const std::vector<boxcontact::Problem> &Problems() {
  static const std::vector<boxcontact::Problem> problems = boxcontact::MakeProblems(ProblemCount, 2718);
  return problems;
}

// Builds one stored problem as the contact resolver would and sums what it
// applies.
class BenchSolver : public DantzigAlgorithm {
public:
  BenchSolver() { _bodies = 2; }
  ~BenchSolver() = default;
  void Use(const boxcontact::Problem &problem) {
    _problem = &problem;
    for (auto &contact : _directions)
      for (int d = 0; d < 3; ++d) contact[d] = boxcontact::Directions()[d];
  }
  bool Prepare(bool &nothingToDo) override {
    _n = N;
    _store = std::make_unique<AutoArray<ContactForce>>();
    _store->Realloc(N);
    for (unsigned i = 0; i < unsigned(N); ++i) {
      ContactForce record;
      record.kind = i % 3 == 0 ? ContactForce::Normal : ContactForce::Friction;
      record.dir = int(i % 3);
      record.index = record.column = i;
      record.contact = i / 3;
      record.mu = 0.4f;
      _store->Add(record);
    }
    if (!_b.Init(N)) return false;
    nothingToDo = true;
    for (int k = 0; k < boxcontact::Contacts; ++k) {
      ContactForce *r = &(*_store)[3 * k];
      r[0].sibling1 = &r[1];
      r[0].sibling2 = &r[2];
      r[1].sibling1 = &r[0];
      r[1].sibling2 = &r[2];
      r[2].sibling1 = &r[0];
      r[2].sibling2 = &r[1];
      const float *b = &_problem->b[3 * k];
      _b[unsigned(3 * k)] = b[0];
      _b[unsigned(3 * k + 1)] = b[1];
      _b[unsigned(3 * k + 2)] = b[2];
      if (b[0] < 0) nothingToDo = false;
      const float slide2 = b[1] * b[1] + b[2] * b[2];
      if (slide2 > 0.000001f) {
        const float inv = 1 / std::sqrt(slide2);
        r[1].slideDir = r[2].slideDir = Vector3P(b[1] * inv, b[2] * inv, 0);
      }
    }
    if (nothingToDo) return true;
    if (!_A.Init(N)) return false;
    std::memcpy(_A.Data(), _problem->a, sizeof _problem->a);
    if (!_A0.Assign(_A) || !_forces.Init(N) || !_accel.Init(N)) return false;
    _mappingToColumnID.Clear();
    _mappingToColumnID.Realloc(N);
    for (int i = 0; i < N; ++i) _mappingToColumnID.Add(&(*_store)[i]);
    return true;
  }
  void ApplyForces(FloatVector &forces) override {
    ++applied;
    for (unsigned i = 0; i < forces.Count(); ++i) sum += forces[i];
  }
  bool IsEnabled() const override { return true; }
  void DumpExtra(Platform::FileHandle) override {}
  Vector3P &GetDirection(unsigned contact, int dir) override { return _directions[contact][dir]; }

  int applied = 0;
  float sum = 0;

private:
  const boxcontact::Problem *_problem = nullptr;
  Vector3P _directions[boxcontact::Contacts][3];
};

void BM_ContactSolve(benchmark::State &state) {
  const auto &problems = Problems();
  int applied = 0;
  const unsigned refactorsBefore = LuRefactorCount();
  for (auto _ : state) {
    for (const boxcontact::Problem &problem : problems) {
      BenchSolver solver;
      solver.Use(problem);
      solver.Solve();
      applied += solver.applied;
      benchmark::DoNotOptimize(solver.sum);
    }
  }
  const double solves = double(state.iterations()) * ProblemCount;
  state.counters["applied"] = double(applied) / solves;
  state.counters["factorizations"] = double(LuRefactorCount() - refactorsBefore) / solves;
  state.SetItemsProcessed(int64_t(solves));
}

void BM_LapackFactorSolve(benchmark::State &state) {
  const auto &problems = Problems();
  // The matrices in LAPACK's column-major order, made before timing.
  std::vector<float> columnMajor(problems.size() * N * N);
  for (size_t p = 0; p < problems.size(); ++p)
    for (int r = 0; r < N; ++r)
      for (int c = 0; c < N; ++c) columnMajor[(p * N + size_t(c)) * N + size_t(r)] = problems[p].a[r][c];
  float a[N * N];
  float b[N];
  int pivots[N];
  const int n = N, one = 1;
  const char trans = 'N';
  for (auto _ : state) {
    for (size_t p = 0; p < problems.size(); ++p) {
      std::memcpy(a, &columnMajor[p * N * N], sizeof a);
      std::memcpy(b, problems[p].b, sizeof b);
      int info = 0;
      sgetrf_(&n, &n, a, &n, pivots, &info);
      sgetrs_(&trans, &n, &one, a, &n, pivots, b, &n, &info);
      benchmark::DoNotOptimize(b);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * ProblemCount);
}

void BM_KitFactorSolve(benchmark::State &state) {
  const auto &problems = Problems();
  DenseMatrix a(N, N);
  PivotVector pivots(N);
  DenseVector b(N);
  for (auto _ : state) {
    for (const boxcontact::Problem &problem : problems) {
      std::memcpy(a.RowData(0), problem.a, sizeof problem.a);
      std::memcpy(b.Data(), problem.b, sizeof problem.b);
      LuFactor(a, pivots);
      LuSolve(a, pivots, b, b);
      benchmark::DoNotOptimize(b.Data());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * ProblemCount);
}

} // namespace

BENCHMARK(BM_ContactSolve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LapackFactorSolve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitFactorSolve)->Unit(benchmark::kMillisecond);
