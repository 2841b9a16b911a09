#include "El/Common/cliques.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Groups = std::vector<std::vector<int>>;

ConnectivityMatrix Matrix(int n, const std::vector<std::pair<int, int>> &links, bool diagonal = true) {
  ConnectivityMatrix m(n);
  for (int i = 0; i < n && diagonal; ++i) m.Set(i, i, 1);
  for (auto [a, b] : links) {
    m.Set(a, b, 1);
    m.Set(b, a, 1);
  }
  return m;
}

Groups Cliques(const ConnectivityMatrix &m) {
  CliqueGroups groups;
  m.FindCliques(groups);
  Groups out;
  for (int g = 0; g < groups.Size(); ++g) out.emplace_back(groups[g].Data(), groups[g].Data() + groups[g].Size());
  return out;
}

TEST(Cliques, CoverTable) {
  struct Case {
    const char *name;
    ConnectivityMatrix matrix;
    Groups expected;
  };
  const std::vector<Case> cases = {
      {"all connected", Matrix(4, {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}), {{0, 1, 2, 3}}},
      {"diagonal only", Matrix(3, {}), {{0}, {1}, {2}}},
      {"chain keeps one group per clique", Matrix(3, {{0, 1}, {1, 2}}), {{0, 1}, {1, 2}}},
      {"no participants", ConnectivityMatrix(0), {}},
      // 0 and 2 have identical rows, 1 differs only on its own diagonal: the
      // group lists class by class, the class of 0 (0, 2) before that of 1.
      {"identical rows listed by class", [] {
         ConnectivityMatrix m(3);
         for (int i = 0; i < 3; ++i)
           for (int j = 0; j < 3; ++j) m.Set(i, j, 1);
         m.Set(1, 1, 0); // only participant 1's row differs
         return m;
       }(), {{0, 2, 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Cliques(c.matrix), c.expected);
  }
}

TEST(Cliques, IdenticalRowsShareGroupsWhateverTheByteBetweenThem) {
  // Participants 0 and 1 have identical rows, including the bytes that say
  // whether they reach each other (here: they do not).
  ConnectivityMatrix m(3);
  const uint8_t rows[3][3] = {{0, 0, 1}, {0, 0, 1}, {1, 1, 1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.Set(i, j, rows[i][j]);
  EXPECT_EQ(Cliques(m), (Groups{{0, 1, 2}}));
}

} // namespace
