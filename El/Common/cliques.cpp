/*
 * Covers a connectivity matrix with cliques in two stages. The constructor gives each participant
 * a class of identical rows and builds a small table between classes; FindCliques then grows one
 * group from each class, drops repeats and expands classes back into participants.
 */
#include "El/Common/cliques.hpp"

#include <algorithm>
#include <cstring>

ReducedConnectivity::ReducedConnectivity(const ConnectivityMatrix &matrix) : _n(matrix.Size()) {
  _class.Resize(_n);
  for (int i = 0; i < _n; ++i) {
    int found = -1;
    for (int r = 0; r < _rows.Size(); ++r) {
      // Rows are compared byte by byte, so two rows that differ only in which non-zero value they
      // hold stay in separate classes.
      if (std::memcmp(matrix.Row(_rows[r].first), matrix.Row(i), size_t(_n)) == 0) {
        found = r;
        break;
      }
    }
    if (found >= 0) {
      _rows[found].count++;
      _class[i] = found;
    } else {
      _class[i] = _rows.Add(DistinctRow{1, i});
    }
  }
  _u = _rows.Size();
  _table.assign(size_t(_u) * size_t(_u), 0);
  for (int a = 0; a < _u; ++a) {
    _table[size_t(a) * size_t(_u) + size_t(a)] = 1;
    for (int b = a + 1; b < _u; ++b) {
      uint8_t value = matrix.Get(_rows[a].first, _rows[b].first);
      _table[size_t(a) * size_t(_u) + size_t(b)] = value;
      _table[size_t(b) * size_t(_u) + size_t(a)] = value;
    }
  }
}

void ReducedConnectivity::FindCliques(CliqueGroups &groups) const {
  std::vector<std::vector<int>> kept;
  for (int p = 0; p < _u; ++p) {
    // Greedy growth from p: with three classes linked 0-1 and 1-2, the seeds 0, 1 and 2 give
    // {0,1}, {0,1} and {1,2}. Sorting makes the second equal to the first, so two groups remain.
    std::vector<int> group{p};
    for (int q = 0; q < _u; ++q) {
      if (q == p) continue;
      bool all = std::all_of(group.begin(), group.end(), [&](int m) { return Connected(q, m); });
      if (all) group.push_back(q);
    }
    std::sort(group.begin(), group.end());
    if (std::find(kept.begin(), kept.end(), group) == kept.end()) kept.push_back(std::move(group));
  }
  groups.Clear();
  for (const std::vector<int> &members : kept) {
    CliqueGroup &out = groups[groups.Add(CliqueGroup())];
    for (int m : members)
      for (int k = 0; k < _n; ++k)
        if (_class[k] == m) out.Add(k);
  }
}

void ConnectivityMatrix::FindCliques(CliqueGroups &groups) const {
  ReducedConnectivity reduced(*this);
  reduced.FindCliques(groups);
}
