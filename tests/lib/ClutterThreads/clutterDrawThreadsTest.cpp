// The clutter draw jobs on worker threads: one and three workers record the
// same draws, each into the command buffer of the worker that ran the job.
// Built as a program of its own so that the thread sanitizer build runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <map>
#include <vector>

#include "El/Multicore/jobs.hpp"
#include "tests/lib/Clutter/clutterDrawFixtures.hpp"

namespace clutter_draw_threads_test {

using clutterdrawtest::ClutterBatch;
using clutterdrawtest::ClutterDrawTest;
using clutterdrawtest::ClutterWorkers;

class ClutterDrawThreadsTest : public ClutterDrawTest {};

// Items of both types over squares 0 .. 2 x 0 .. 1 ahead of the camera.
std::vector<std::pair<int, ClutterInstance>> SpreadItems() {
  std::vector<std::pair<int, ClutterInstance>> items;
  for (int i = 0; i < 400; ++i) {
    const float x = 20 + float(i % 20) * 5.5f, z = 15 + float(i / 20) * 4.1f;
    ClutterInstance item = ClutterDrawTest::Item(Vector3P(x, 0, z));
    item.random[3] = uint8_t(i * 37 % 256);
    items.push_back({i % 3 == 0 ? 1 : 0, item});
  }
  return items;
}

TEST_F(ClutterDrawThreadsTest, OneAndThreeWorkersRecordTheSameDraws) {
  FillGrid(0, 0, 3, 2, SpreadItems());
  Prepared(100);
  scene.rectangle = GridRect{0, 0, 2, 1};
  engine().maxBuffers = 3;
  std::map<int, std::vector<ClutterBatch>> runs[2];
  const int workerCounts[2] = {1, 3};
  for (int run = 0; run < 2; ++run) {
    ClutterWorkers workers(workerCounts[run]);
    ASSERT_EQ(GetJobManager().MicroJobThreadCount(), workerCounts[run]);
    batches.byJob.clear();
    engine().buffers.clear();
    land().DrawClutter(scene, FLT_MAX);
    runs[run] = batches.byJob;
    EXPECT_EQ(engine().recordings.back(), std::make_pair(std::min(workerCounts[run] + 1, 3), 6));
    ASSERT_EQ(engine().buffers.size(), 6u);
    for (const auto &[job, buffer] : engine().buffers) {
      EXPECT_GE(buffer.worker, 0);
      EXPECT_LE(buffer.worker, workerCounts[run]);
      EXPECT_EQ(buffer.label, "grass");
    }
    // Each batch went into the buffer of the worker that ran its job.
    for (const auto &[job, list] : runs[run])
      for (const ClutterBatch &batch : list) EXPECT_EQ(batch.worker, engine().buffers.at(job).worker);
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  int drawn = 0;
  for (const auto &[job, list] : runs[0]) {
    const std::vector<ClutterBatch> &other = runs[1].at(job);
    ASSERT_EQ(list.size(), other.size()) << job;
    for (size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].object, other[i].object);
      EXPECT_EQ(list[i].level, other[i].level);
      EXPECT_EQ(list[i].distance2, other[i].distance2);
      ASSERT_EQ(list[i].count, other[i].count);
      for (int k = 0; k < list[i].count; ++k) {
        EXPECT_EQ(list[i].records[size_t(k)].transform.Position(), other[i].records[size_t(k)].transform.Position());
        EXPECT_EQ(list[i].records[size_t(k)].color.a, other[i].records[size_t(k)].color.a);
      }
      drawn += list[i].count;
    }
  }
  EXPECT_GT(drawn, 100);
}

} // namespace clutter_draw_threads_test
