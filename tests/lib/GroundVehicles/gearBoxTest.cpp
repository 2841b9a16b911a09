// The gearbox: ratios from the configuration with their reports, neutral,
// the requests and their delays, and the step's gear choice up, down, into
// reverse and out of neutral.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/GroundVehicles/gearBox.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace gearboxtest {

// Boxes loaded from a line of configuration text are driven by requests and steps while the global
// clock stands still, so due times can be checked to the millisecond. Gears are indexes into the
// ratio list: in the standard box 0 is reverse, 1 neutral and 2 to 4 go forward. A request records
// a wanted gear and a due time, and Change engages it once the clock gets there, so tests move
// Glob().time by hand between steps.
constexpr int32_t T = 50000;

class GearBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The clock is global, so it is put back in TearDown for the tests that follow.
    _savedTime = Glob().time;
    Glob().time = T;
  }
  void TearDown() override { Glob().time = _savedTime; }
  // A box of the "gearBox" array text.
  GearBox Loaded(const std::string &gears, float maxSpeed = 100) {
    const std::string text = "gearBox[] = {" + gears + "};";
    ParamFile file;
    EXPECT_EQ(file.ParseText(text.c_str(), text.size(), "gears.cpp"), LSOK);
    GearBox box;
    box.Load(file.FindEntry("gearBox"), maxSpeed);
    return box;
  }
  static std::vector<float> Ratios(const GearBox &box) { return {box.GetGears().begin(), box.GetGears().end()}; }
  // A standard box in the gear, nothing pending.
  GearBox InGear(int gear) {
    GearBox box = Loaded("-2, 0, 1, 2, 3");
    // A fresh box wants gear 1, so for a forward gear the upward request takes effect and for
    // reverse the downward one. With no delay the request is due at once, and the Change below
    // engages it.
    box.RequestUp(gear, 0);
    box.RequestDown(gear, 0);
    EXPECT_TRUE(box.Change(gear == 0 ? -1.0f : gear == 1 ? 0.0f : 30.0f * float(gear - 1), 1000));
    EXPECT_EQ(box.GetGear(), gear);
    return box;
  }
  banktest::FrameLines lines;

private:
  int32_t _savedTime = 0;
};

TEST_F(GearBoxTest, RatiosAreDividedByTheTopSpeedAndTheBoxStartsInNeutral) {
  struct Case {
    const char *gears;
    float maxSpeed;
    std::vector<float> ratios;
    const char *report;
    int gear;
  };
  // The ratios are compared for exact equality, so the expected values are products with the
  // rounded reciprocal; 3 * (1 / 100) and 3 / 100 need not round to the same float.
  const float hundredth = 1.0f / 100;
  // A single entry is replaced by a whole reverse, neutral, forward set, whereas a wrong order is
  // reported but kept, leaving no neutral to start in and so gear 0. A top speed of 0 scales by
  // 100, as 0.01 would, instead of dividing by zero.
  const Case cases[] = {
      {"-2, 0, 1, 2, 3", 100, {-2 * hundredth, 0, hundredth, 2 * hundredth, 3 * hundredth}, nullptr, 1},
      {"1", 100, {-hundredth, 0, hundredth}, "report: Invalid gearbox, only 1 entry, at least 3 expected", 1},
      {"-1, 2, 1", 100, {-hundredth, 2 * hundredth, hundredth},
       "report: Invalid gearbox, first entries need to be reverse, neutral, forward", 0},
      {"-2, 0, 1", 0, {-200, 0, 100}, nullptr, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.gears);
    // The cases share one line recorder, and the whole list is compared below, order included.
    lines.lines.clear();
    GearBox box = Loaded(c.gears, c.maxSpeed);
    EXPECT_EQ(Ratios(box), c.ratios);
    EXPECT_EQ(box.GetGear(), c.gear);
    EXPECT_EQ(box.GetGearWanted(), c.gear);
    std::vector<std::string> expected;
    if (c.report) expected.push_back(c.report);
    if (c.gear == 0) expected.push_back("error: lib/gearBox(68) : No neutral");
    EXPECT_EQ(lines.lines, expected);
  }
}

TEST_F(GearBoxTest, AtStandstillAFreshBoxStaysInNeutralWithNothingPending) {
  GearBox box = Loaded("-2, 0, 1, 2, 3");
  EXPECT_FALSE(box.Change(0.05f, 1));
  EXPECT_EQ(box.GetGear(), 1);
  EXPECT_EQ(box.GetGearWanted(), 1);
  // A change time of 0 stands for nothing pending.
  EXPECT_EQ(box.GetGearChangeTime(), 0);
}

TEST_F(GearBoxTest, RollingOutOfNeutralOrForwardIntoReverseChangesAtOnce) {
  GearBox box = Loaded("-2, 0, 1, 2, 3");
  EXPECT_TRUE(box.Change(5, 1));
  EXPECT_EQ(box.GetGear(), 2);
  EXPECT_EQ(box.GetGearChangeTime(), T);
  // From first gear straight to reverse, without a step in neutral.
  EXPECT_TRUE(box.Change(-1, 1));
  EXPECT_EQ(box.GetGear(), 0);
}

TEST_F(GearBoxTest, AnOverloadedGearShiftsUpSoonerTheHeavierTheLoad) {
  GearBox box = InGear(2);
  // Loads 1.25 and 2.5: gear 3 after 0.5 s, then gear 4 after 1/7 s.
  EXPECT_FALSE(box.Change(125, 1));
  EXPECT_EQ(box.GetGearWanted(), 4);
  EXPECT_EQ(box.GetGearChangeTime(), T + 143);
  Glob().time = T + 142;
  // This step must not push the due time back, or the change one millisecond later would not
  // happen. The box then goes from 2 to 4 without engaging 3.
  EXPECT_FALSE(box.Change(125, 1));
  Glob().time = T + 143;
  EXPECT_TRUE(box.Change(125, 1));
  EXPECT_EQ(box.GetGear(), 4);
}

TEST_F(GearBoxTest, AnUnderloadedGearShiftsDownStepByStepButNotBelowTheFirst) {
  GearBox box = InGear(4);
  // A single step already lowers the wish from 4 to 2; the gear itself waits for the due time.
  EXPECT_FALSE(box.Change(10, 1));
  EXPECT_EQ(box.GetGearWanted(), 2);
  EXPECT_EQ(box.GetGearChangeTime(), T + 455);
  Glob().time = T + 455;
  EXPECT_TRUE(box.Change(10, 1));
  EXPECT_EQ(box.GetGear(), 2);
  // At a crawl the first forward gear stays.
  EXPECT_FALSE(box.Change(0.5f, 1));
  EXPECT_EQ(box.GetGearWanted(), 2);
}

TEST_F(GearBoxTest, ARequestBeyondTheWantedGearReplacesItAnotherOnlyBringsItsTimeForward) {
  GearBox box = Loaded("-2, 0, 1, 2, 3");
  box.RequestUp(9, 0);
  EXPECT_EQ(box.GetGearWanted(), 4) << "clamped to the top gear";

  GearBox up = Loaded("-2, 0, 1, 2, 3");
  up.RequestUp(3, 1);
  EXPECT_EQ(up.GetGearChangeTime(), T + 1000);
  // Gear 2 is not beyond the wanted 3, so the wish stays and just the earlier time, T + 200, is
  // taken. The next request would be due at T + 500, which is later, and changes nothing.
  up.RequestUp(2, 0.2f);
  EXPECT_EQ(up.GetGearWanted(), 3);
  EXPECT_EQ(up.GetGearChangeTime(), T + 200);
  up.RequestUp(2, 0.5f);
  EXPECT_EQ(up.GetGearChangeTime(), T + 200);

  GearBox down = Loaded("-2, 0, 1, 2, 3");
  down.RequestDown(0, 1);
  EXPECT_EQ(down.GetGearWanted(), 0);
  // Downwards the comparison is mirrored: gear 2 lies above the wanted 0, so again only the time
  // moves.
  down.RequestDown(2, 0.2f);
  EXPECT_EQ(down.GetGearWanted(), 0);
  EXPECT_EQ(down.GetGearChangeTime(), T + 200);
  down.RequestDown(-5, 0.1f);
  EXPECT_EQ(down.GetGearWanted(), 0) << "clamped to reverse";
  EXPECT_EQ(down.GetGearChangeTime(), T + 100);
}

TEST_F(GearBoxTest, NeutralIsImmediateAndOnlyOnce) {
  GearBox box = InGear(3);
  EXPECT_TRUE(box.Neutral());
  EXPECT_EQ(box.GetGear(), 1);
  EXPECT_FALSE(box.Neutral());
  // Nothing pending drives it out again at standstill.
  EXPECT_FALSE(box.Change(0, 1));
  EXPECT_EQ(box.GetGear(), 1);
}

TEST_F(GearBoxTest, ABoxWithoutRatiosDoesNothing) {
  // Not loaded, so there are no ratios to index: calls must return without touching any, and gear
  // and wanted gear stay 0.
  GearBox box;
  EXPECT_FALSE(box.Neutral());
  EXPECT_FALSE(box.Change(5, 1));
  box.RequestUp(3, 0);
  box.RequestDown(0, 0);
  EXPECT_EQ(box.GetGear(), 0);
  EXPECT_EQ(box.GetGearWanted(), 0);
  EXPECT_EQ(box.GetRatio(), 0.0f);
  EXPECT_TRUE(lines.lines.empty());
}

} // namespace gearboxtest
