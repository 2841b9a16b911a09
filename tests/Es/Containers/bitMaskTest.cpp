/*
 * Drives a BitMask, which keeps int32 numbers as bits in 32-bit words spanning a window from a
 * first number up to an end that is not included. WindowOf and Members read a mask back through
 * its public calls, so the tests compare both the span of the storage and the numbers in it. Fixed
 * cases pin down when the window grows, slides, shrinks or stays, and a long random run compares
 * the mask with a std::set after each step.
 */
#include "Es/Containers/bitMask.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

struct Window {
  int32_t first, end;
  bool operator==(const Window &) const = default;
};

Window WindowOf(const BitMask &mask) {
  Window w{};
  mask.GetWindow(w.first, w.end);
  return w;
}

// NextSet searches strictly after its argument, so passing in the last hit moves the walk on and
// the numbers come out ascending. A mask without bits gives NoNumber at once and an empty vector.
std::vector<int32_t> Members(const BitMask &mask) {
  std::vector<int32_t> out;
  for (int32_t b = mask.FirstSet(); b != BitMask::NoNumber; b = mask.NextSet(b)) out.push_back(b);
  return out;
}

struct EdgeCase {
  const char *name;
  std::function<void(BitMask &)> run;
  Window window;
  std::vector<int32_t> members;
};

TEST(BitMask, EdgeCasesOfTheWindow) {
  BitMask empty;
  // A number lives in the word that starts at the multiple of 32 at or below it, also for
  // negatives: -5 gives -32, -40 gives -64. Sliding keeps the word count and drops an end word
  // only when it has no bits; 33 sits in the upper word of {0, 64}, so that window stays. With no
  // bits left, two words anchored at 100 run from 96 to 160.
  const std::vector<EdgeCase> cases = {
      {"set below zero on empty", [](BitMask &m) { m.Set(-5); }, {-32, 0}, {-5}},
      {"set above window", [](BitMask &m) { m.Set(3); m.Set(100); }, {0, 128}, {3, 100}},
      {"set below window", [](BitMask &m) { m.Set(3); m.Set(-40); }, {-64, 32}, {-40, 3}},
      {"set range on empty", [](BitMask &m) { m.SetRange(10, 100, true); }, {0, 128}, {}},
      {"and with empty clears", [&](BitMask &m) { m.Set(7); m.And(empty); }, {0, 0}, {}},
      {"slide lower keeps word with 33", [](BitMask &m) { m.Set(0); m.Set(33); m.Reset(0); m.Slide(false, BitMask::NoNumber); }, {0, 64}, {33}},
      {"slide lower drops upper word", [](BitMask &m) { m.Set(0); m.Set(33); m.Reset(33); m.Set(20); m.Reset(0); m.Slide(false, BitMask::NoNumber); }, {-32, 32}, {20}},
      {"slide higher drops lower word", [](BitMask &m) { m.Set(0); m.Set(40); m.Reset(0); m.Slide(true, BitMask::NoNumber); }, {32, 96}, {40}},
      {"compact", [](BitMask &m) { m.Set(0); m.Set(70); m.Set(75); m.Reset(0); m.Compact(); }, {64, 96}, {70, 75}},
      {"compact without bits clears", [](BitMask &m) { m.Set(0); m.Reset(0); m.Compact(); }, {0, 0}, {}},
      {"reset never grows", [](BitMask &m) { m.Set(1); m.Reset(500); }, {0, 32}, {1}},
      {"slide re-anchors an empty window", [](BitMask &m) { m.Set(0); m.Set(40); m.Reset(0); m.Reset(40); m.Slide(true, 100); }, {96, 160}, {}},
      {"clear keep words at anchor", [](BitMask &m) { m.Set(0); m.Set(40); m.ClearKeepWords(true, 130); }, {128, 192}, {}},
  };
  for (const EdgeCase &c : cases) {
    SCOPED_TRACE(c.name);
    BitMask m;
    c.run(m);
    EXPECT_EQ(WindowOf(m), c.window);
    EXPECT_EQ(m.WordCount() * 32, c.window.end - c.window.first);
    // The numbers 10 to 109 are built in a loop; the member list in this case's table row is not
    // read.
    if (std::string(c.name) == "set range on empty") {
      std::vector<int32_t> expected;
      for (int b = 10; b < 110; ++b) expected.push_back(b);
      EXPECT_EQ(Members(m), expected);
    } else {
      EXPECT_EQ(Members(m), c.members);
    }
  }
}

TEST(BitMask, SearchesWithoutSetBitsGiveNoNumber) {
  BitMask m;
  EXPECT_EQ(m.LastSet(), BitMask::NoNumber);
  EXPECT_EQ(m.FirstSet(), BitMask::NoNumber);
  EXPECT_EQ(m.NextSet(-100), BitMask::NoNumber);
  // Set followed by Reset leaves a word without bits, so the searches now scan storage and must
  // still find nothing.
  m.Set(5);
  m.Reset(5);
  EXPECT_EQ(m.NextSet(-100), BitMask::NoNumber);
  EXPECT_EQ(m.LastSet(), BitMask::NoNumber);
  m.Set(-5);
  EXPECT_EQ(m.FirstSet(), -5);
  EXPECT_EQ(m.NextSet(-1000), -5); // below the window starts at its first bit
  EXPECT_EQ(m.NextSet(-5), BitMask::NoNumber);
}

// The word holding INT32_MAX starts at 2147483616 and would end at 2147483648, one more than
// int32_t can hold, so a call that needs it must leave the mask as it was. The range of 40 from
// INT32_MAX - 40 ends at 2147483646, inside that word, and is refused as a whole: its lower part
// is not written either.
TEST(BitMask, WindowOutsideThe32BitRangeChangesNothing) {
  struct Case {
    const char *name;
    std::function<void(BitMask &)> run;
  };
  const std::vector<Case> cases = {
      {"set at the largest number", [](BitMask &m) { m.Set(INT32_MAX); }},
      {"set just below it", [](BitMask &m) { m.Set(INT32_MAX - 5); }},
      {"range that wraps", [](BitMask &m) { m.SetRange(INT32_MAX - 10, 100, true); }},
      {"range to the top", [](BitMask &m) { m.SetRange(INT32_MAX - 40, 40, true); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    BitMask m;
    m.Set(3);
    c.run(m);
    EXPECT_EQ(WindowOf(m), (Window{0, 32}));
    EXPECT_EQ(Members(m), std::vector<int32_t>{3});
  }
  // The lowest numbers are representable.
  BitMask low;
  low.Set(INT32_MIN);
  EXPECT_EQ(WindowOf(low), (Window{INT32_MIN, INT32_MIN + 32}));
  EXPECT_EQ(low.FirstSet(), INT32_MIN);
  EXPECT_EQ(low.LastSet(), INT32_MIN);
  // A slide that would carry the window past the top stays put.
  BitMask top;
  top.Set(INT32_MAX - 100);
  top.Slide(true, BitMask::NoNumber);
  top.Slide(false, INT32_MAX);
  EXPECT_EQ(Members(top), std::vector<int32_t>{INT32_MAX - 100});
}

TEST(BitMask, CopiesAreIndependent) {
  BitMaskMTS a;
  // Covers -70 to 69, several words on both sides of zero. Reset(0) then separates the counts, 140
  // against 139.
  a.SetRange(-70, 140, true);
  BitMaskMTS b(a);
  a.Reset(0);
  EXPECT_TRUE(b.Get(0));
  EXPECT_EQ(b.CountSet(), 140);
  BitMask c;
  c = a;
  EXPECT_EQ(c.CountSet(), 139);
  EXPECT_EQ(WindowOf(c), WindowOf(a));
}

// A random sequence of every operation, checked against a std::set model.
TEST(BitMask, RandomOperationsMatchASetModel) {
  std::mt19937 rng(12345);
  auto number = [&] { return int32_t(rng() % 600) - 300; };
  BitMask mask, other;
  std::set<int32_t> model, otherModel;
  for (int step = 0; step < 20000; ++step) {
    SCOPED_TRACE(step);
    int32_t b = number();
    switch (rng() % 14) {
    case 0: case 1: case 2:
      mask.Set(b); model.insert(b);
      break;
    case 3:
      mask.Reset(b); model.erase(b);
      break;
    case 4: {
      // Counts run from -10 to 139. Zero and negative counts leave the model alone, so the mask
      // must ignore them too.
      int32_t n = int32_t(rng() % 150) - 10;
      bool value = rng() % 2;
      mask.SetRange(b, n, value);
      for (int32_t i = 0; i < n; ++i) value ? (void)model.insert(b + i) : (void)model.erase(b + i);
      break;
    }
    case 5:
      other.Set(b); otherModel.insert(b);
      other.Reset(number()); // the model below is rebuilt from the mask's members
      {
        std::vector<int32_t> members = Members(other);
        otherModel = std::set<int32_t>(members.begin(), members.end());
      }
      break;
    case 6:
      mask.Or(other); model.insert(otherModel.begin(), otherModel.end());
      break;
    case 7:
      mask.Xor(other);
      for (int32_t x : otherModel) model.count(x) ? (void)model.erase(x) : (void)model.insert(x);
      break;
    case 8:
      mask.AndNot(other);
      for (int32_t x : otherModel) model.erase(x);
      break;
    case 9: {
      mask.And(other);
      std::set<int32_t> kept;
      for (int32_t x : model) if (otherModel.count(x)) kept.insert(x);
      model = kept;
      break;
    }
    case 10:
      // Compact and Slide may change only the window, not the members, so the model has no
      // matching step.
      mask.Compact();
      break;
    case 11:
      mask.Slide(rng() % 2, rng() % 2 ? b : BitMask::NoNumber);
      break;
    case 12:
      if (rng() % 20 == 0) { mask.ClearKeepWords(rng() % 2, b); model.clear(); }
      break;
    case 13:
      if (rng() % 30 == 0) { other.Clear(); otherModel.clear(); }
      break;
    }
    Window w = WindowOf(mask);
    ASSERT_EQ(int64_t(w.end) - w.first, int64_t(mask.WordCount()) * 32);
    ASSERT_EQ(w.first % 32, 0);
    // std::set iterates in ascending order, so this checks the order of the search as well as the
    // members.
    ASSERT_EQ(Members(mask), std::vector<int32_t>(model.begin(), model.end()));
    ASSERT_EQ(mask.CountSet(), int(model.size()));
    ASSERT_EQ(mask.LastSet(), model.empty() ? BitMask::NoNumber : *model.rbegin());
  }
}

} // namespace
