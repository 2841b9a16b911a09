/*
 * Factorizes a matrix into triangular factors in its own storage and solves linear systems with
 * them. LuFactor drives the work, picking a pivot with MaxAbsIndex, exchanging rows and passing
 * the remaining block to RankOneUpdate. LuSolve then needs that matrix and its pivots unchanged,
 * and runs the two triangular solves in order. Results are written through views into shared
 * storage, so every holder of it sees them.
 */
#include "lib/GroundVehicles/denseMatrix.hpp"

#include <cmath>

void DenseCopy(const DenseMatrix &dst, const DenseMatrix &src) {
  for (int r = 0; r < src.Rows(); ++r) {
    const float *from = src.RowData(r);
    float *to = dst.RowData(r);
    for (int c = 0; c < src.Columns(); ++c) to[c] = from[c];
  }
}

int MaxAbsIndex(const StridedView<float> &view) {
  int best = 0;
  // Starting below zero lets an all-zero view select index 0. An empty view also returns 0, and a
  // NaN never wins the comparison.
  float bestValue = -1.0f;
  for (int i = 0, n = view.Length(); i < n; ++i) {
    const float value = std::fabs(view[i]);
    if (value > bestValue) {
      bestValue = value;
      best = i;
    }
  }
  return best;
}

namespace {

// A[r][c] += (x[r] * factor) * y[c]; the rows of a row-major view are
// contiguous, so the inner loop runs along them.
void RankOneRows(const DenseMatrix &a, const StridedView<float> &x, float factor, const StridedView<float> &y) {
  const int columns = a.Columns();
  const float *yData = &y[0];
  const ptrdiff_t yStride = y.Stride();
  for (int r = 0; r < a.Rows(); ++r) {
    const float xr = x[r] * factor;
    float *row = a.RowData(r);
    if (yStride == 1) {
      for (int c = 0; c < columns; ++c) row[c] += xr * yData[c];
    } else {
      for (int c = 0; c < columns; ++c) row[c] += xr * yData[c * yStride];
    }
  }
}

} // namespace

void RankOneUpdate(const DenseMatrix &a, const ScaledView<float> &x, const StridedView<float> &y) {
  // RankOneRows takes the address of y[0], so empty blocks must stop here.
  if (a.Rows() == 0 || a.Columns() == 0) return;
  RankOneRows(a, x.View(), x.Factor(), y);
}

void RankOneUpdate(const DenseMatrix &a, const StridedView<float> &x, const StridedView<float> &y) {
  if (a.Rows() == 0 || a.Columns() == 0) return;
  RankOneRows(a, x, 1.0f, y);
}

float DenseDot(const StridedView<float> &a, const StridedView<float> &b) {
  float sum = 0.0f;
  for (int i = 0, n = a.Length(); i < n; ++i) sum += a[i] * b[i];
  return sum;
}

void TriSolveUnitLower(const BandView &lower, const DenseVector &x) {
  float *v = x.Data();
  for (int r = 0; r < lower.Rows(); ++r) {
    const int begin = lower.RowBegin(r);
    // Stopping before the diagonal keeps U's entries out of the sum when both factors share one
    // matrix.
    const int end = lower.RowEnd(r) < r ? lower.RowEnd(r) : r;
    const float *row = lower.Matrix().RowData(r);
    float sum = 0.0f;
    for (int k = begin; k < end; ++k) sum += row[k] * v[k];
    v[r] -= sum;
  }
}

void TriSolveUpper(const BandView &upper, const DenseVector &x) {
  float *v = x.Data();
  // Bottom up, since row r needs the unknowns after it already solved.
  for (int r = upper.Rows() - 1; r >= 0; --r) {
    const int begin = upper.RowBegin(r) > r + 1 ? upper.RowBegin(r) : r + 1;
    const int end = upper.RowEnd(r);
    const float *row = upper.Matrix().RowData(r);
    float sum = 0.0f;
    for (int k = begin; k < end; ++k) sum += row[k] * v[k];
    v[r] = (v[r] - sum) / row[r];
  }
}

int LuFactor(const DenseMatrix &a, const PivotVector &pivots) {
  const int m = a.Rows();
  const int n = a.Columns();
  const int steps = (m - 1 < n - 1 ? m - 1 : n - 1);
  int info = 0;
  int i = 0;
  for (; i < steps; ++i) {
    // The search starts at row i, so its result is relative: index 2 at i = 1 means row 3, stored
    // as 4.
    const int p = i + MaxAbsIndex(a.Column(i, i));
    pivots[i] = p + 1;
    if (a(p, i) == 0.0f) {
      info = i + 1;
      break;
    }
    // Whole rows move, including multipliers already stored on the left, so LuSolve can apply all
    // exchanges before substituting.
    if (p != i) DenseSwap(a.Row(i), a.Row(p));
    if (i < m - 1) DenseScale(a.Column(i, i + 1), 1.0f / a(i, i));
    if (i < steps) {
      RankOneUpdate(a.Sub(i + 1, i + 1, m - i - 1, n - i - 1), ScaledView<float>(a.Column(i, i + 1), -1.0f),
                    a.Row(i, i + 1));
    }
  }
  if (i >= 0 && i < pivots.Length()) pivots[i] = i + 1;
  return info;
}

void LuSolve(const DenseMatrix &lu, const PivotVector &pivots, const DenseVector &b, const DenseVector &x) {
  if (x.Data() != b.Data()) DenseCopy(x.View(), b.View());
  float *v = x.Data();
  // Exchanges are replayed in factorization order: pivots 3, 3, 3 turn (1, 2, 3) into (3, 2, 1),
  // then (3, 1, 2).
  for (int i = 0; i < pivots.Length(); ++i) {
    const int p = pivots[i] - 1;
    if (p >= 0 && p != i) {
      const float t = v[i];
      v[i] = v[p];
      v[p] = t;
    }
  }
  TriSolveUnitLower(lu.StrictlyLower(), x);
  TriSolveUpper(lu.Upper(), x);
}

bool Solve2x2(float *rows, int stride, float *rhs) {
  float *r0 = rows;
  float *r1 = rows + stride;
  float b0 = rhs[0];
  float b1 = rhs[1];
  const bool swap = std::fabs(r1[0]) > std::fabs(r0[0]);
  if (swap) {
    float *t = r0;
    r0 = r1;
    r1 = t;
    const float tb = b0;
    b0 = b1;
    b1 = tb;
  }
  // The larger first entry is here, so zero means both are zero.
  if (r0[0] == 0.0f) return false;
  // Eliminate the first unknown from the other row.
  const float factor = r1[0] / r0[0];
  r1[1] -= factor * r0[1];
  b1 -= factor * b0;
  r1[0] = 0.0f;
  if (r1[1] == 0.0f) return false;
  // Rows (1, 2) and (4, 2) with rhs (5, 8) swap, giving factor 0.25, x1 = 3 / 1.5 = 2 and x0 = (8
  // - 4) / 4 = 1.
  const float x1 = b1 / r1[1];
  const float x0 = (b0 - r0[1] * x1) / r0[0];
  rhs[0] = x0;
  rhs[1] = x1;
  return true;
}
