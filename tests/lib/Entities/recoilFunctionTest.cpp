// Recoil curves read from "CfgRecoils": the points of the triples, sampling,
// the segment search and descriptions before, inside and after the curve.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/recoilFunction.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"

namespace {

// Checks the recoil curve that is built from a flat list of triples and then asked for values and
// segments by time. A curve looks up its list by name while it is constructed, so the fixture
// parses this text before any curve is made. A triple holds a time step and two strengths, and the
// steps add up to the times of the points. Segment i runs from point i to point i + 1, and -1
// stands for the time before the first point.
const char *const RecoilConfig = R"(
class CfgRecoils {
  kick[] = {0, 0, 0, 0.05, 0.01, 0.02, 0.1, 0, 0};
  seven[] = {0.1, 1, 2, 0.2, 3, 4, 0.5};
  single[] = {0.3, 1, 2};
  mixed[] = {0.1, "2", {3}, 0.1, 1, 1};
  still[] = {0.1, 1, 2, 0, 3, 4};
};
)";

class RecoilFunctionTest : public ::testing::Test {
protected:
  void SetUp() override {
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(RecoilConfig, std::char_traits<char>::length(RecoilConfig), "config.cpp"), LSOK);
  }
  void TearDown() override { Pars().Clear(); }
  entitytest::EntityLines lines;
};

void ExpectRecoilPoint(const RecoilFunction &curve, int i, float time, float c1, float c2, float c3) {
  SCOPED_TRACE(i);
  ASSERT_LT(i, curve.NPoints());
  EXPECT_FLOAT_EQ(curve.GetPoint(i).time, time);
  EXPECT_FLOAT_EQ(curve.GetPoint(i).channel1, c1);
  EXPECT_FLOAT_EQ(curve.GetPoint(i).channel2, c2);
  EXPECT_FLOAT_EQ(curve.GetPoint(i).channel3, c3);
}

TEST_F(RecoilFunctionTest, TriplesBecomeCumulativePoints) {
  Ref<RecoilFunction> kick = new RecoilFunction("kick");
  EXPECT_EQ(kick->GetName(), RString("kick"));
  ASSERT_EQ(kick->NPoints(), 3);
  ExpectRecoilPoint(*kick, 0, 0, 0, 0, 0);
  // The triple (0.05, 0.01, 0.02) gives channel1 from its third number, channel3 from its second
  // and channel2 as -0.33 times channel1: -0.33 * 0.02 = -0.0066. The next step of 0.1 is added to
  // 0.05, so the last point lies at 0.15.
  ExpectRecoilPoint(*kick, 1, 0.05f, 0.02f, -0.0066f, 0.01f);
  ExpectRecoilPoint(*kick, 2, 0.15f, 0, 0, 0);

  // The seventh number starts a triple that never ends.
  RecoilFunction seven("seven");
  ASSERT_EQ(seven.NPoints(), 2);
  ExpectRecoilPoint(seven, 1, 0.3f, 4, -1.32f, 3);

  // Items that are no plain numbers read as the configuration reads them;
  // a nested array reads as 0.
  RecoilFunction mixed("mixed");
  ASSERT_EQ(mixed.NPoints(), 2);
  ExpectRecoilPoint(mixed, 0, 0.1f, 0, 0, 2);
  EXPECT_TRUE(lines.lines.empty());
}

TEST_F(RecoilFunctionTest, SamplingInterpolatesInsideTheSegmentOnly) {
  RecoilFunction kick("kick");
  float a, b, c;
  // Halfway through the first segment, 0.025 of 0.05, each channel has half of its value at point
  // 1, as point 0 is all zero.
  kick.Sample(0, 0.025f, a, b, c);
  EXPECT_FLOAT_EQ(a, 0.01f);
  EXPECT_FLOAT_EQ(b, -0.0033f);
  EXPECT_FLOAT_EQ(c, 0.005f);
  // The position is clamped to the segment.
  kick.Sample(0, 1.0f, a, b, c);
  EXPECT_FLOAT_EQ(a, 0.02f);
  // A segment of no length gives its first point, not a quotient of zeros.
  RecoilFunction still("still");
  ASSERT_EQ(still.NPoints(), 2);
  still.Sample(0, 0.1f, a, b, c);
  EXPECT_FLOAT_EQ(a, 2);
  EXPECT_FLOAT_EQ(c, 1);
  // Outside the points every channel is 0.
  for (int segment : {-1, 2, 3, 100}) {
    a = b = c = 5;
    kick.Sample(segment, 0.1f, a, b, c);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 0);
  }
}

TEST_F(RecoilFunctionTest, SegmentsAndDescriptionsAlongTheCurve) {
  RecoilFunction kick("kick");
  const float sum1 = 0.02f - 0.0066f + 0.01f;
  struct Case {
    float t;
    int segment;
    bool onCurve, done;
    RecoilSegment description;
  };
  // Times from the last point on stay in segment 2, which has no next point and counts as done.
  // Its description still changes: 0.25 lies within the 0.2 that follow 0.15, while 0.45 lies past
  // them and gets the length 1000.
  const Case cases[] = {
      {-0.01f, -1, false, true, {0, 1000, 0, 0}},
      {0.0f, 0, true, false, {0, 0.05f, 0, sum1}},
      {0.02f, 0, true, false, {0, 0.05f, 0, sum1}},
      {0.05f, 1, true, false, {0.05f, 0.1f, sum1, 0}},
      {0.149f, 1, true, false, {0.05f, 0.1f, sum1, 0}},
      {0.15f, 2, true, true, {0.15f, 0.2f, 0, 0}},
      {0.25f, 2, true, true, {0.15f, 0.2f, 0, 0}},
      {0.45f, 2, true, true, {0.15f, 1000, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(kick.GetSegment(c.t), c.segment);
    EXPECT_EQ(kick.IsSegmentDone(c.segment, c.t), c.done);
    RecoilSegment d;
    EXPECT_EQ(kick.GetSegmentDescription(c.t, d), c.onCurve);
    EXPECT_FLOAT_EQ(d.start, c.description.start);
    EXPECT_FLOAT_EQ(d.duration, c.description.duration);
    EXPECT_FLOAT_EQ(d.startSum, c.description.startSum);
    EXPECT_FLOAT_EQ(d.endSum, c.description.endSum);
    EXPECT_EQ(kick.IsFinished(c.t), c.t >= 0.15f);
  }
  // A segment is done once its next point is reached.
  EXPECT_TRUE(kick.IsSegmentDone(0, 0.05f));
  EXPECT_FALSE(kick.IsSegmentDone(1, 0.1f));
}

TEST_F(RecoilFunctionTest, TheFadeAfterALastPointWithASum) {
  RecoilFunction seven("seven");
  const float last = 4 - 1.32f + 3;
  RecoilSegment d;
  EXPECT_TRUE(seven.GetSegmentDescription(0.3f + 0.1f, d));
  EXPECT_FLOAT_EQ(d.start, 0.3f);
  EXPECT_FLOAT_EQ(d.duration, 0.2f);
  EXPECT_FLOAT_EQ(d.startSum, last);
  EXPECT_FLOAT_EQ(d.endSum, 0);
  EXPECT_TRUE(seven.GetSegmentDescription(0.3f + 0.3f, d));
  EXPECT_FLOAT_EQ(d.duration, 1000);
  EXPECT_FLOAT_EQ(d.startSum, 0);
}

TEST_F(RecoilFunctionTest, CurvesWithoutPoints) {
  RecoilFunction single("single");
  EXPECT_EQ(single.NPoints(), 1);
  // A curve of one point counts as finished even at -10, well before the point's own time of 0.3.
  EXPECT_TRUE(single.IsFinished(-10));

  RecoilFunction missing("missing");
  EXPECT_EQ(missing.NPoints(), 0);
  EXPECT_TRUE(lines.Has("No entry '"));
  EXPECT_TRUE(lines.Has("missing'."));
  EXPECT_TRUE(missing.IsFinished(0));

  lines.lines.clear();
  RecoilFunction unnamed;
  RecoilFunction empty("");
  for (const RecoilFunction *curve : {&unnamed, &empty}) {
    EXPECT_EQ(curve->NPoints(), 0);
    EXPECT_TRUE(curve->GetName().IsEmpty());
    EXPECT_EQ(curve->GetSegment(1), -1);
    RecoilSegment d;
    EXPECT_FALSE(curve->GetSegmentDescription(1, d));
    EXPECT_FLOAT_EQ(d.duration, 1000);
  }
  EXPECT_TRUE(lines.lines.empty());
}

// The plain walk the four-point search must agree with.
int PlainRecoilSegment(const RecoilFunction &curve, float t) {
  // Gives the last point not later than t, or -1 before the first. On a tie the later point wins:
  // with times 0.1, 0.2, 0.3, 0.3 and 0.4, t = 0.3 stops at point 4 and gives 3.
  for (int i = 0; i < curve.NPoints(); ++i)
    if (curve.GetPoint(i).time > t) return i - 1;
  return curve.NPoints() - 1;
}

TEST_F(RecoilFunctionTest, TheFourPointSearchAgreesWithThePlainOne) {
  for (int n = 1; n <= 9; ++n) {
    std::string text = "class CfgRecoils { c[] = {";
    // Steps of 0.1, with one repeated time to catch ties.
    for (int i = 0; i < n; ++i) text += std::string(i ? ", " : "") + (i == 3 ? "0" : "0.1") + ", 1, 1";
    text += "}; };";
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
    RecoilFunction curve("c");
    ASSERT_EQ(curve.NPoints(), n);
    std::vector<float> times;
    for (int i = 0; i < n; ++i) {
      // Read back from the curve, the time is the summed float itself, so one of the three samples
      // falls exactly on the point, where a search with >= in place of > would differ.
      const float at = curve.GetPoint(i).time;
      times.insert(times.end(), {at - 0.05f, at, at + 0.05f});
    }
    for (float t : times) {
      SCOPED_TRACE(testing::Message() << n << " points, t " << t);
      EXPECT_EQ(curve.GetSegment(t), PlainRecoilSegment(curve, t));
    }
  }
}

} // namespace
