// The dense matrix kit: views, the LU factorization with partial pivoting
// and its solve, checked by hand values and against LAPACK's sgetrf and
// sgetrs (column-major, so the tests hand it the transposed storage).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "lib/GroundVehicles/denseMatrix.hpp"
#include "tests/lib/Vehicles/countingAllocator.hpp"

extern "C" {
// Small hand-worked matrices and vectors, built by MatrixOf and VectorOf, go through the kit and
// are compared with known results, and the final test sets the same random systems before the kit
// and LAPACK. LuFactor overwrites its matrix with the factors and fills the pivots, and LuSolve
// needs both, so the factorization has to run first. Views share the storage of the matrix they
// come from, so a write through one shows in the others.
void sgetrf_(const int *m, const int *n, float *a, const int *lda, int *ipiv, int *info);
void sgetrs_(const char *trans, const int *n, const int *nrhs, const float *a, const int *lda, const int *ipiv,
             float *b, const int *ldb, int *info);
}

namespace densetest {

// The width is taken from the first row, so there must be at least one row and no later row may be
// longer than it.
DenseMatrix MatrixOf(const std::vector<std::vector<float>> &rows) {
  DenseMatrix m(int(rows.size()), int(rows[0].size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) m(int(r), int(c)) = rows[r][c];
  return m;
}

DenseVector VectorOf(const std::vector<float> &values) {
  DenseVector v(int(values.size()));
  for (size_t i = 0; i < values.size(); ++i) v[int(i)] = values[i];
  return v;
}

// |-3| and |3| tie, and the lower index, counted from 0, must win. LAPACK's own search also takes
// the first of equal maxima, so exact pivot comparison with it relies on the same tie rule.
TEST(DenseMatrixTest, MaxAbsIndexKeepsTheFirstOfEqualMaxima) {
  DenseVector v = VectorOf({1, -3, 3});
  EXPECT_EQ(MaxAbsIndex(v.View()), 1);
}

struct FactorCase {
  std::vector<std::vector<float>> a;
  int info;
  std::vector<int> pivots;  // the leading pivots to compare
  std::vector<float> b;     // empty: no solve
  std::vector<float> x;
  float tolerance;
};

TEST(DenseMatrixTest, LuFactorAndSolveTable) {
  // Pivots and info count from 1. In the second case row 3 comes up first, then column 2 holds
  // only zeros from the diagonal down, so info is 2. In the third, the swap puts 2, 4 on top and
  // leaves 2 - 0.5 x 4 = 0 last, yet info stays 0.
  const FactorCase cases[] = {
      {{{0, 1}, {1, 0}}, 0, {2, 2}, {5, 7}, {7, 5}, 1e-6f},
      {{{0, 0, 1}, {0, 0, 2}, {1, 2, 3}}, 2, {3, 2}, {}, {}, 0},
      // The last diagonal element is not tested.
      {{{1, 2}, {2, 4}}, 0, {2, 2}, {}, {}, 0},
      {{{4}}, 0, {1}, {2}, {0.5f}, 1e-6f},
      {{{2, 1, 1}, {4, 3, 3}, {8, 7, 9}}, 0, {3}, {7, 19, 49}, {1, 2, 3}, 1e-5f},
  };
  for (const FactorCase &c : cases) {
    SCOPED_TRACE(c.a.size());
    DenseMatrix a = MatrixOf(c.a);
    PivotVector pivots(int(c.a.size()));
    EXPECT_EQ(LuFactor(a, pivots), c.info);
    // The list of pivots may be shorter than the matrix: the 3 x 3 case with a solve names just
    // its first one.
    for (size_t i = 0; i < c.pivots.size(); ++i) EXPECT_EQ(pivots[int(i)], c.pivots[i]) << i;
    if (c.b.empty()) continue;
    DenseVector x(int(c.b.size()));
    LuSolve(a, pivots, VectorOf(c.b), x);
    for (size_t i = 0; i < c.x.size(); ++i) EXPECT_NEAR(x[int(i)], c.x[i], c.tolerance) << i;
  }
}

TEST(DenseMatrixTest, TriangleViewsHaveTheRowLengthsOfTheirBands) {
  DenseMatrix m(3, 3);
  const BandView lower = m.StrictlyLower();
  const BandView upper = m.Upper();
  const int lowerLengths[] = {0, 1, 2};
  const int upperLengths[] = {3, 2, 1};
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(lower.RowLength(r), lowerLengths[r]) << r;
    EXPECT_EQ(lower.Row(r).Length(), lowerLengths[r]) << r;
    EXPECT_EQ(upper.RowLength(r), upperLengths[r]) << r;
  }
  // Walked by columns: column 0 of the upper triangle holds one element,
  // column 2 three; the strictly lower column 2 none.
  EXPECT_EQ(upper.Column(0).Length(), 1);
  EXPECT_EQ(upper.Column(2).Length(), 3);
  EXPECT_EQ(lower.Column(0).Length(), 2);
  EXPECT_EQ(lower.Column(2).Length(), 0);
}

TEST(DenseMatrixTest, ViewsShareTheStorageAndTheLastOneFreesIt) {
  crewtest::CountingAllocator counter;
  // Declared outside the block so that it outlives both the parent and the sub view.
  StridedView<float> column;
  {
    DenseMatrix parent(3, 3);
    // The same number is expected at the end, so taking sub, row and column views must not
    // allocate.
    EXPECT_EQ(counter.count.load(), 1);
    DenseMatrix sub = parent.Sub(1, 1, 2, 2);
    sub(0, 1) = 5;  // parent (1, 2)
    EXPECT_EQ(parent(1, 2), 5);
    parent(2, 2) = 3;
    DenseScale(sub.Row(1), 2);  // parent row 2, columns 1 and 2
    EXPECT_EQ(parent(2, 2), 6);
    column = parent.Column(2);
    // Parent, sub and column hold the storage; the row view passed to DenseScale was a temporary
    // and has let go.
    EXPECT_EQ(parent.RefCount(), 3);
    EXPECT_EQ(column[1], 5);
  }
  // The column view alone keeps the storage alive.
  EXPECT_EQ(column[2], 6);
  column = StridedView<float>();
  EXPECT_EQ(counter.count.load(), 1);
}

TEST(DenseMatrixTest, ScaledViewReadsScaledAndRankOneUpdateUsesIt) {
  DenseMatrix a(2, 2);
  DenseVector x = VectorOf({1, 2});
  DenseVector y = VectorOf({3, 4});
  // The matrix starts at zero, so element (1, 1) becomes 0 + (-1 x 2) x 4 = -8. The factor belongs
  // to the view alone: x keeps its values, which the dot product 1 x 3 + 2 x 4 = 11 confirms.
  RankOneUpdate(a, ScaledView<float>(x.View(), -1), y.View());
  EXPECT_EQ(a(0, 0), -3);
  EXPECT_EQ(a(1, 1), -8);
  EXPECT_EQ(DenseDot(x.View(), y.View()), 11);
}

TEST(DenseMatrixTest, Solve2x2PivotsOnTheLargerFirstEntry) {
  float rows[4] = {1, 2, 3, 4};
  float rhs[2] = {5, 6};
  // The solution replaces the right side. With 3 as the pivot, the other row becomes (2 - 4/3) y =
  // 5 - 2, so y = 4.5 and x = (6 - 4 x 4.5) / 3 = -4.
  ASSERT_TRUE(Solve2x2(rows, 2, rhs));
  EXPECT_NEAR(rhs[0], -4, 1e-5f);
  EXPECT_NEAR(rhs[1], 4.5f, 1e-5f);
  float singular[4] = {1, 1, 1, 1};
  float rhs2[2] = {1, 2};
  EXPECT_FALSE(Solve2x2(singular, 2, rhs2));
  // On failure the first right-side value is still the caller's.
  EXPECT_EQ(rhs2[0], 1);
}

// 200 seeded random matrices of sizes 1 to 27 against LAPACK.
TEST(DenseMatrixTest, AgreesWithLapackOnRandomMatrices) {
  std::mt19937 random(2024);
  std::uniform_real_distribution<float> entry(-1, 1);
  std::uniform_int_distribution<int> size(1, 27);
  for (int test = 0; test < 200; ++test) {
    const int n = size(random);
    SCOPED_TRACE(test);
    DenseMatrix a(n, n);
    std::vector<float> columnMajor(static_cast<size_t>(n) * n);
    std::vector<float> b(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) columnMajor[size_t(c) * n + r] = a(r, c) = entry(random);
    for (float &v : b) v = entry(random);

    PivotVector pivots(n);
    const int info = LuFactor(a, pivots);
    std::vector<int> ipiv(static_cast<size_t>(n));
    int lapackInfo = 0;
    sgetrf_(&n, &n, columnMajor.data(), &n, ipiv.data(), &lapackInfo);
    ASSERT_EQ(info, lapackInfo);
    // Taken after sgetrf has overwritten the array, so the tolerance follows the largest factor
    // element, not the largest input. Pivots are compared exactly, since one different row choice
    // would make the factors incomparable.
    float scale = 0;
    for (float v : columnMajor) scale = std::fmax(scale, std::fabs(v));
    for (int r = 0; r < n; ++r) {
      EXPECT_EQ(pivots[r], ipiv[size_t(r)]) << r;
      for (int c = 0; c < n; ++c) ASSERT_NEAR(a(r, c), columnMajor[size_t(c) * n + r], 1e-4f * scale) << r << "," << c;
    }

    DenseVector x(n);
    // Has to come before sgetrs, which replaces b with its own solution; from then on b is the
    // reference and also gives xScale.
    LuSolve(a, pivots, VectorOf(b), x);
    const char trans = 'N';
    const int one = 1;
    sgetrs_(&trans, &n, &one, columnMajor.data(), &n, ipiv.data(), b.data(), &n, &lapackInfo);
    float xScale = 0;
    for (float v : b) xScale = std::fmax(xScale, std::fabs(v));
    for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], b[size_t(i)], 1e-4f * std::fmax(1.0f, xScale)) << i;
  }
}

} // namespace densetest
