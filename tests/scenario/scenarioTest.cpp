// The scenario run: two sides stepped by the world's own frame step for
// ten simulated minutes, what the run shows at its end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "lib/AI/aiBrain.hpp"
#include "lib/World/world.hpp"
#include "tests/scenario/scenarioScene.hpp"

namespace scenario {
namespace {

bool Finite(const Vector3P &v) { return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()); }
bool InsideLandscape(const Vector3P &v) {
  const float size = Layout::LandSquares * Layout::SquareSize;
  return v.X() >= 0 && v.X() <= size && v.Z() >= 0 && v.Z() <= size;
}

TEST(Scenario, TenMinutesOfBothSidesStayOnTheLandscape) {
  Scene scene;
  ASSERT_TRUE(scene.Start()) << (scene.Failures().empty() ? "" : scene.Failures()[0]);
  scene.RunToMinute(Minutes);
  ASSERT_EQ(scene.Minutes().size(), size_t(Minutes));
  for (size_t m = 0; m < scene.Minutes().size(); ++m) {
    const MinuteRecord &record = scene.Minutes()[m];
    SCOPED_TRACE(m + 1);
    std::printf("minute %zu: A (%.1f %.1f %.1f) B (%.1f %.1f %.1f) below %.2f\n", m + 1, record.leaderA.X(),
                record.leaderA.Y(), record.leaderA.Z(), record.leaderB.X(), record.leaderB.Y(), record.leaderB.Z(),
                record.deepestBelowGround);
    for (const Vector3P &at : {record.leaderA, record.leaderB}) {
      EXPECT_TRUE(Finite(at));
      EXPECT_TRUE(InsideLandscape(at));
    }
    EXPECT_LE(record.deepestBelowGround, 0.5f);
  }
  std::printf("waypoint of A: %d\n", scene.GroupA()->GetCurrentWaypoint());
}

} // namespace
} // namespace scenario
