#pragma once
// Clique cover of a connectivity matrix: groups participants into cliques
// (groups in which every two members are connected). Participants with
// identical rows are merged first, so the search runs on the distinct rows
// only; such participants always end up in the same groups.
#include <cstdint>
#include <vector>

#include "Es/Containers/array.hpp"

using CliqueGroup = AutoArray<int>;
using CliqueGroups = AutoArray<CliqueGroup>;

// n participants and n x n bytes in row order: [i * n + j] non-zero means i
// and j are connected.
class ConnectivityMatrix {
public:
  ConnectivityMatrix() = default;
  explicit ConnectivityMatrix(int n) : _n(n), _cells(size_t(n) * size_t(n), 0) {}

  int Size() const { return _n; }
  uint8_t Get(int i, int j) const { return _cells[size_t(i) * size_t(_n) + size_t(j)]; }
  void Set(int i, int j, uint8_t value) { _cells[size_t(i) * size_t(_n) + size_t(j)] = value; }
  const uint8_t *Row(int i) const { return _cells.data() + size_t(i) * size_t(_n); }

  // Every group is listed once, in the order of the distinct rows it was
  // grown from; a group lists the participants of its first class (by first
  // participant), ascending, then those of the next class, and so on.
  void FindCliques(CliqueGroups &groups) const;

private:
  int32_t _n = 0;
  std::vector<uint8_t> _cells;
};

// The matrix with participants of identical rows merged into one class.
class ReducedConnectivity {
public:
  explicit ReducedConnectivity(const ConnectivityMatrix &matrix);

  void FindCliques(CliqueGroups &groups) const;

private:
  struct DistinctRow {
    int count;
    int first;
  };
  bool Connected(int a, int b) const { return _table[size_t(a) * size_t(_u) + size_t(b)] != 0; }

  AutoArray<DistinctRow> _rows;
  AutoArray<int> _class;
  int _u = 0;
  std::vector<uint8_t> _table;
  int _n = 0;
};
