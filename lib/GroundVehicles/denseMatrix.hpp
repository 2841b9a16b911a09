#pragma once
// A small dense linear algebra kit over shared, reference-counted storage:
// vectors and row-major matrices, views that select a part of them without
// copying (sub-matrix, row, column, band and triangle, strided and scaled
// vectors), the operations an LU factorization with partial pivoting needs,
// the factorization itself and its solve. Single-threaded; storage is
// allocated only when a vector or matrix is created.
#include <cstddef>
#include <cstdint>
#include <new>

#include "Es/Memory/memFunctions.hpp"

// Zero-filled elements behind a reference count, from the global memory
// functions; the last holder frees them.
template <class Type> class DenseStorage {
public:
  DenseStorage() = default;
  // count zero elements with one reference; empty when the allocation fails.
  explicit DenseStorage(size_t count) {
    if (count == 0) return;
    void *block = GMemFunctions->New(sizeof(Header) + count * sizeof(Type));
    if (!block) return;
    _header = static_cast<Header *>(block);
    _header->refs = 1;
    Type *data = Data();
    for (size_t i = 0; i < count; ++i) data[i] = Type(0);
  }
  DenseStorage(const DenseStorage &other) : _header(other._header) {
    if (_header) ++_header->refs;
  }
  DenseStorage &operator=(const DenseStorage &other) {
    if (other._header) ++other._header->refs;
    Release();
    _header = other._header;
    return *this;
  }
  ~DenseStorage() { Release(); }

  bool IsNull() const { return _header == nullptr; }
  Type *Data() const { return _header ? reinterpret_cast<Type *>(_header + 1) : nullptr; }
  int RefCount() const { return _header ? _header->refs : 0; }

private:
  // Sized so that the elements after it keep their alignment.
  struct alignas(8) Header {
    int32_t refs;
  };
  void Release() {
    if (_header && --_header->refs == 0) GMemFunctions->Delete(_header);
    _header = nullptr;
  }
  Header *_header = nullptr;
};

// A strided run of elements in shared storage: start, stride and count.
template <class Type> class StridedView {
public:
  StridedView() = default;
  StridedView(const DenseStorage<Type> &storage, size_t start, ptrdiff_t stride, int count)
      : _storage(storage), _start(storage.Data() + start), _stride(stride), _count(count) {}
  int Length() const { return _count; }
  ptrdiff_t Stride() const { return _stride; }
  Type &operator[](int i) const { return _start[i * _stride]; }

private:
  DenseStorage<Type> _storage;
  Type *_start = nullptr;
  ptrdiff_t _stride = 1;
  int _count = 0;
};

// A vector view whose elements read multiplied by a factor.
template <class Type> class ScaledView {
public:
  ScaledView(const StridedView<Type> &view, Type factor) : _view(view), _factor(factor) {}
  int Length() const { return _view.Length(); }
  Type operator[](int i) const { return _view[i] * _factor; }
  const StridedView<Type> &View() const { return _view; }
  Type Factor() const { return _factor; }

private:
  StridedView<Type> _view;
  Type _factor;
};

// A vector in shared storage with an element offset (a view of a longer
// vector starts at the offset). Copying shares the storage.
template <class Type> class DenseArray {
public:
  DenseArray() = default;
  // length zero elements, reference count 1.
  explicit DenseArray(int length) : _storage(size_t(length > 0 ? length : 0)), _length(length > 0 ? length : 0) {}
  // The elements from offset on, sharing the storage.
  DenseArray Tail(int offset) const {
    DenseArray tail(*this);
    tail._offset += offset;
    tail._length -= offset;
    return tail;
  }
  // False only when construction could not allocate.
  bool IsValid() const { return _length == 0 || !_storage.IsNull(); }
  int Length() const { return _length; }
  Type *Data() const { return _storage.Data() + _offset; }
  Type &operator[](int i) const { return Data()[i]; }
  StridedView<Type> View() const { return StridedView<Type>(_storage, _offset, 1, _length); }
  // count elements from start, stride apart.
  StridedView<Type> Strided(int start, ptrdiff_t stride, int count) const {
    return StridedView<Type>(_storage, _offset + start, stride, count);
  }
  int RefCount() const { return _storage.RefCount(); }

private:
  DenseStorage<Type> _storage;
  size_t _offset = 0;
  int _length = 0;
};

using DenseVector = DenseArray<float>;
// 1-based row numbers of the pivots of a factorization.
using PivotVector = DenseArray<int>;

class BandView;

// A row-major float matrix in shared storage: the leading dimension is the
// storage's row stride, the offsets place the view's first element.
class DenseMatrix {
public:
  DenseMatrix() = default;
  // rows x columns zeros, leading dimension = columns.
  DenseMatrix(int rows, int columns)
      : _storage(size_t(rows > 0 && columns > 0 ? rows * columns : 0)), _leading(columns), _rows(rows),
        _columns(columns) {}
  bool IsValid() const { return _rows == 0 || _columns == 0 || !_storage.IsNull(); }
  int Rows() const { return _rows; }
  int Columns() const { return _columns; }
  int Leading() const { return _leading; }
  int RefCount() const { return _storage.RefCount(); }
  float &operator()(int r, int c) const { return RowData(r)[c]; }
  // The first element of row r of the view.
  float *RowData(int r) const {
    return _storage.Data() + size_t(_rowOffset + r) * size_t(_leading) + size_t(_columnOffset);
  }

  // The rows x columns block starting at (row, column), sharing the storage.
  DenseMatrix Sub(int row, int column, int rows, int columns) const {
    DenseMatrix view(*this);
    view._rowOffset += row;
    view._columnOffset += column;
    view._rows = rows;
    view._columns = columns;
    return view;
  }
  // Row r from column 'from' to the end of the row.
  StridedView<float> Row(int r, int from = 0) const {
    return StridedView<float>(_storage, Offset(r, from), 1, _columns - from);
  }
  // Column c from row 'from' to the last row.
  StridedView<float> Column(int c, int from = 0) const {
    return StridedView<float>(_storage, Offset(from, c), _leading, _rows - from);
  }
  // The band of lower bandwidth lower and upper bandwidth upper.
  BandView Band(int lower, int upper) const;
  // The triangles of a square view, as bands.
  BandView Upper() const;
  BandView Lower() const;
  BandView StrictlyLower() const;
  BandView StrictlyUpper() const;

private:
  size_t Offset(int r, int c) const {
    return size_t(_rowOffset + r) * size_t(_leading) + size_t(_columnOffset + c);
  }
  DenseStorage<float> _storage;
  int _leading = 0;
  int _rowOffset = 0;
  int _columnOffset = 0;
  int _rows = 0;
  int _columns = 0;
};

// A matrix view restricted to a band around the diagonal: row r covers the
// columns from max(r - lower, 0) to min(r + upper + 1, columns) - 1 (none
// when that range is empty). Walked by rows or by columns.
class BandView {
public:
  BandView(const DenseMatrix &matrix, int lower, int upper) : _matrix(matrix), _lower(lower), _upper(upper) {}
  const DenseMatrix &Matrix() const { return _matrix; }
  int Rows() const { return _matrix.Rows(); }
  int Columns() const { return _matrix.Columns(); }
  int RowBegin(int r) const { return r - _lower > 0 ? r - _lower : 0; }
  int RowEnd(int r) const {
    const int end = r + _upper + 1 < _matrix.Columns() ? r + _upper + 1 : _matrix.Columns();
    return end > RowBegin(r) ? end : RowBegin(r);
  }
  int RowLength(int r) const { return RowEnd(r) - RowBegin(r); }
  int ColumnBegin(int c) const { return c - _upper > 0 ? c - _upper : 0; }
  int ColumnEnd(int c) const {
    const int end = c + _lower + 1 < _matrix.Rows() ? c + _lower + 1 : _matrix.Rows();
    return end > ColumnBegin(c) ? end : ColumnBegin(c);
  }
  // The band's part of row r, from its first column.
  StridedView<float> Row(int r) const { return _matrix.Sub(r, RowBegin(r), 1, RowLength(r)).Row(0); }
  // The band's part of column c, from its first row.
  StridedView<float> Column(int c) const {
    return _matrix.Sub(ColumnBegin(c), c, ColumnEnd(c) - ColumnBegin(c), 1).Column(0);
  }

private:
  DenseMatrix _matrix;
  int _lower;
  int _upper;
};

inline BandView DenseMatrix::Band(int lower, int upper) const { return BandView(*this, lower, upper); }
inline BandView DenseMatrix::Upper() const { return Band(0, _rows - 1); }
inline BandView DenseMatrix::Lower() const { return Band(_rows - 1, 0); }
inline BandView DenseMatrix::StrictlyLower() const { return Band(_rows - 1, -1); }
inline BandView DenseMatrix::StrictlyUpper() const { return Band(-1, _rows - 1); }

// ---- element-wise operations (in index order) ----------------------------
template <class Dst, class Src> void DenseCopy(const Dst &dst, const Src &src) {
  for (int i = 0, n = src.Length(); i < n; ++i) dst[i] = src[i];
}
// Copies a whole matrix view of equal shape.
void DenseCopy(const DenseMatrix &dst, const DenseMatrix &src);
// Exchanges the elements of two views of equal length pairwise.
template <class View> void DenseSwap(const View &a, const View &b) {
  for (int i = 0, n = a.Length(); i < n; ++i) {
    auto t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}
template <class View> void DenseScale(const View &view, float x) {
  for (int i = 0, n = view.Length(); i < n; ++i) view[i] = x * view[i];
}
// The position of the largest absolute value; the first of equal maxima.
int MaxAbsIndex(const StridedView<float> &view);
// A[r][c] += x[r] * y[c] over the view.
void RankOneUpdate(const DenseMatrix &a, const ScaledView<float> &x, const StridedView<float> &y);
void RankOneUpdate(const DenseMatrix &a, const StridedView<float> &x, const StridedView<float> &y);
float DenseDot(const StridedView<float> &a, const StridedView<float> &b);
// Forward substitution in place; the diagonal taken as 1.
void TriSolveUnitLower(const BandView &lower, const DenseVector &x);
// Backward substitution in place.
void TriSolveUpper(const BandView &upper, const DenseVector &x);

// Factorizes a in place (L below the diagonal with unit diagonal implied,
// U on and above it) with partial pivoting; pivots receives 1-based rows.
// 0, or the 1-based column of the first exactly zero pivot (the last
// diagonal element is not tested).
int LuFactor(const DenseMatrix &a, const PivotVector &pivots);
// Solves lu x = b with the pivots of LuFactor; x and b may be the same.
// Pivots past a zero pivot (left 0 by LuFactor) exchange nothing.
void LuSolve(const DenseMatrix &lu, const PivotVector &pivots, const DenseVector &b, const DenseVector &x);

// Solves in place the 2 x 2 system of the first two entries of two rows
// stride apart for the two entries of rhs, eliminating with the row whose
// first entry has the larger magnitude (the first on ties). The rows are
// overwritten: callers pass a copy. False, with rhs left alone, when a
// pivot is exactly zero.
bool Solve2x2(float *rows, int stride, float *rhs);
