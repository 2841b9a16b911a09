// Transfers of times, vectors, colours, orientations and arrays of vectors
// and colours through the archive, written and read back as text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamArchive/paramArchiveMath.hpp"
#include "El/QStream/qstream.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using testsupport::DebugCapture;

// The archive takes its clock as a plain function, which cannot carry state, so the current time
// sits in a global.
int32_t GTransferClockMs = 0;
int32_t TransferClock() { return GTransferClockMs; }

// Sets the archive clock for the test's lifetime.
class TransferClockScope {
public:
  // The time is set before the clock is installed. The destructor removes the clock rather than
  // restoring an earlier one, so these scopes must not be nested.
  explicit TransferClockScope(int32_t now) {
    GTransferClockMs = now;
    SetArchiveClock(&TransferClock);
  }
  ~TransferClockScope() { SetArchiveClock(nullptr); }
};

// Lets a test write its transfer as a lambda. The same lambda can serve saving and loading,
// because the archive decides the direction.
struct TransferProbe : SerializeClass {
  std::function<LSError(ParamArchive &)> transfer;
  LSError Serialize(ParamArchive &ar) override { return transfer(ar); }
};

// Runs the transfer on a saving archive of the given version and returns the text. The string is
// built from pointer and size, before the stream that holds the bytes goes away.
std::string SaveWith(int32_t version, const std::function<LSError(ParamArchive &)> &transfer) {
  ParamArchiveSave ar(version);
  TransferProbe probe;
  probe.transfer = transfer;
  EXPECT_EQ(probe.Serialize(ar), LSOK);
  QOStrStream out;
  EXPECT_TRUE(ar.SaveStream(out));
  return std::string(out.Data(), out.DataSize());
}

// Parses the text and hands back the code of the transfer instead of expecting success, so that
// tests can check failures. Text that does not parse fails here.
LSError LoadWith(const std::string &text, const std::function<LSError(ParamArchive &)> &transfer) {
  QIStrStream in(text.data(), uint32_t(text.size()));
  ParamArchiveLoad ar(in);
  EXPECT_TRUE(ar.IsLoaded()) << text;
  TransferProbe probe;
  probe.transfer = transfer;
  return probe.Serialize(ar);
}

TEST(ArchiveTimes, RelativeToTheClockWithClampsAndNaN) {
  std::string text;
  {
    TransferClockScope clock(10000);
    // Stored as seconds from the current clock: (12500 - 10000) / 1000 = 2.5.
    Time time(12500);
    text = SaveWith(1, [&](ParamArchive &ar) { return ar.SerializeTime("t", time, 1); });
    EXPECT_NE(text.find("t=2.5;"), std::string::npos) << text;
  }
  {
    TransferClockScope clock(50000);
    Time time;
    EXPECT_EQ(LoadWith(text, [&](ParamArchive &ar) { return ar.SerializeTime("t", time, 1); }), LSOK);
    // The same 2.5 seconds are added to the new clock, 50000 + 2500, so the distance to now
    // survives and not the absolute time.
    EXPECT_EQ(time.Ms(), 52500);
  }
  struct Case {
    const char *stored;
    int32_t now;
    int32_t expected;
  };
  // -3000000 s and 3000000 s are 3e9 ms in size, beyond int32_t, and go to the two limits. In the
  // third case the offset is small, but 2147483000 + 1000 exceeds 2147483647, so the sum must be
  // clamped too.
  const Case cases[] = {{"t=-3000000.0;", 1000, Time::EarliestMs},
                        {"t=3000000.0;", 1000, Time::NeverMs},
                        {"t=1.0;", 2147483000, Time::NeverMs}};
  for (const Case &c : cases) {
    TransferClockScope clock(c.now);
    Time time;
    const std::string stored = std::string("version=1;\r\n") + c.stored + "\r\n";
    EXPECT_EQ(LoadWith(stored, [&](ParamArchive &ar) { return ar.SerializeTime("t", time, 1); }), LSOK) << c.stored;
    EXPECT_EQ(time.Ms(), c.expected) << c.stored;
  }
  // A stored value that is not a number, and the infinities, through the
  // conversion the load uses.
  EXPECT_EQ(ArchiveTimeFromSeconds(1000, std::numeric_limits<float>::quiet_NaN()).Ms(), Time::EarliestMs);
  EXPECT_EQ(ArchiveTimeFromSeconds(1000, std::numeric_limits<float>::infinity()).Ms(), Time::NeverMs);
  EXPECT_EQ(ArchiveTimeFromSeconds(1000, -std::numeric_limits<float>::infinity()).Ms(), Time::EarliestMs);
  // A missing entry fails and leaves the time.
  Time kept(777);
  EXPECT_EQ(LoadWith("version=1;\r\n", [&](ParamArchive &ar) { return ar.SerializeTime("t", kept, 1); }), LSNoEntry);
  EXPECT_EQ(kept.Ms(), 777);
}

TEST(ArchiveTimes, ShortTimeAndVersionGate) {
  std::string text;
  {
    TransferClockScope clock(4000);
    int16_t seconds = 10;
    text = SaveWith(1, [&](ParamArchive &ar) { return ar.SerializeShortTime("s", seconds, 1); });
    // Whole seconds relative to the clock: 10 - 4 = 6 is stored, and loading at 5 s gives 6 + 5 =
    // 11.
    EXPECT_NE(text.find("s=6;"), std::string::npos) << text;
  }
  {
    TransferClockScope clock(5000);
    int16_t seconds = 0;
    EXPECT_EQ(LoadWith(text, [&](ParamArchive &ar) { return ar.SerializeShortTime("s", seconds, 1); }), LSOK);
    EXPECT_EQ(seconds, 11);
    EXPECT_EQ(LoadWith("version=1;\r\ns=1e9;\r\n",
                       [&](ParamArchive &ar) { return ar.SerializeShortTime("s", seconds, 1); }),
              LSOK);
    // 1e9 seconds don't fit into 16 bits, so the result stops at the largest int16_t instead of
    // wrapping.
    EXPECT_EQ(seconds, 32767);
  }
  // Version 0 under minimum version 1: nothing happens, the value stays.
  Time time(5);
  Vector3P vector(1, 2, 3);
  // The text has no version entry and reads as version 0. Both values are present, which shows
  // that the version gate comes before the lookup.
  EXPECT_EQ(LoadWith("t=9.0;\r\nv[]={7,8,9};\r\n",
                     [&](ParamArchive &ar) {
                       // PAR_CHECK returns early on an error, so the vector is reached only
                       // because a skipped time counts as LSOK.
                       PAR_CHECK(ar.SerializeTime("t", time, 1));
                       return Serialize(ar, "v", vector, 1);
                     }),
            LSOK);
  EXPECT_EQ(time.Ms(), 5);
  EXPECT_EQ(vector, Vector3P(1, 2, 3));
}

TEST(ArchiveVectors, ColoursShortEntriesAndMissingOnes) {
  Color colour(0, 0, 0, 0);
  EXPECT_EQ(LoadWith("version=1;\r\nc[]={0.1,0.2,0.3,0.4};\r\n",
                     [&](ParamArchive &ar) { return Serialize(ar, "c", colour, 1); }),
            LSOK);
  // The four stored numbers are taken in the order r, g, b, a.
  EXPECT_FLOAT_EQ(colour.r, 0.1f);
  EXPECT_FLOAT_EQ(colour.g, 0.2f);
  EXPECT_FLOAT_EQ(colour.b, 0.3f);
  EXPECT_FLOAT_EQ(colour.a, 0.4f);

  // Missing: 10, unchanged, and no error recorded.
  ArchiveErrorContext() = RString();
  EXPECT_EQ(LoadWith("version=1;\r\n", [&](ParamArchive &ar) { return Serialize(ar, "c", colour, 1); }), LSNoEntry);
  EXPECT_FLOAT_EQ(colour.a, 0.4f);
  // The error context is global and was emptied above, so any text in it now would come from this
  // load.
  EXPECT_STREQ(ArchiveErrorContext().Data(), "");

  // A short entry sets the components it stores; the rest keep theirs.
  Vector3P vector(5, 6, 7);
  EXPECT_EQ(LoadWith("version=1;\r\nv[]={1,2};\r\n", [&](ParamArchive &ar) { return Serialize(ar, "v", vector, 1); }),
            LSOK);
  EXPECT_EQ(vector, Vector3P(1, 2, 7));
  EXPECT_EQ(LoadWith("version=1;\r\nc[]={0.9};\r\n", [&](ParamArchive &ar) { return Serialize(ar, "c", colour, 1); }),
            LSOK);
  EXPECT_FLOAT_EQ(colour.r, 0.9f);
  // The green value comes from the first load of this test; the one-element entry replaced just
  // the red.
  EXPECT_FLOAT_EQ(colour.g, 0.2f);
}

TEST(ArchiveVectors, EmptyFloatArrayWritesNothing) {
  AutoArray<float> values;
  const std::string text = SaveWith(1, [&](ParamArchive &ar) { return ar.SerializeArray("f", values, 1); });
  EXPECT_EQ(text.find("f[]"), std::string::npos) << text;
  // Puts an element in so that the load has something to clear. A missing float array means an
  // empty one and gives LSOK, unlike a missing time or colour.
  values.Add(3.0f);
  EXPECT_EQ(LoadWith(text, [&](ParamArchive &ar) { return ar.SerializeArray("f", values, 1); }), LSOK);
  EXPECT_EQ(values.Size(), 0);
}

TEST(ArchiveVectors, VectorArraysCountTheirElements) {
  AutoArray<Vector3P> vectors;
  vectors.Add(Vector3P(1, 0, 0));
  vectors.Add(Vector3P(0, 2, 0));
  vectors.Add(Vector3P(0, 0, 3));
  const std::string text = SaveWith(1, [&](ParamArchive &ar) { return Serialize(ar, "list", vectors, 1); });
  // The array is saved as a class with a count and one numbered entry per vector.
  for (const char *key : {"items=3;", "vector0[]", "vector1[]", "vector2[]"})
    EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
  AutoArray<Vector3P> loaded;
  EXPECT_EQ(LoadWith(text, [&](ParamArchive &ar) { return Serialize(ar, "list", loaded, 1); }), LSOK);
  ASSERT_EQ(loaded.Size(), 3);
  EXPECT_EQ(loaded[2], Vector3P(0, 0, 3));

  // A count above the elements fails at the first missing one, before any
  // allocation for the count.
  struct Case {
    const char *items;
    const char *missing;
  };
  // The text holds vector0 and vector1, so each of these counts must fail at vector2. The negative
  // count is no exception: it does not pass for an empty array.
  const Case cases[] = {{"5", "vector2"}, {"-1", "vector2"}, {"3", "vector2"}};
  for (const Case &c : cases) {
    DebugCapture log;
    ArchiveErrorContext() = RString();
    const std::string bad = std::string("version=1;\r\nclass list\r\n{\r\nitems=") + c.items +
                            ";\r\nvector0[]={1,1,1};\r\nvector1[]={2,2,2};\r\n};\r\n";
    AutoArray<Vector3P> out;
    EXPECT_EQ(LoadWith(bad, [&](ParamArchive &ar) { return Serialize(ar, "list", out, 1); }), LSNoEntry) << c.items;
    EXPECT_NE(std::string(ArchiveErrorContext().Data()).find(c.missing), std::string::npos)
        << c.items << ": " << ArchiveErrorContext().Data();
    // The log has to contain this expression character for character, so renaming a variable in
    // that call changes the text expected here.
    EXPECT_TRUE(log.Has("Serialize(arCls, buffer, value[i], minVersion)")) << log.Text();
  }
  AutoArray<Color> colours;
  colours.Add(Color(1, 0, 0, 1));
  const std::string colourText = SaveWith(1, [&](ParamArchive &ar) { return Serialize(ar, "cl", colours, 1); });
  // Arrays of colours use their own prefix for the numbered entries, so the two kinds are not
  // interchangeable in the text.
  EXPECT_NE(colourText.find("color0[]"), std::string::npos) << colourText;
}

TEST(ArchiveObjects, ANamedObjectTransfersUnderItsStringName) {
  float value = 2.5f;
  // Returns a transfer for a given name and version. Both are captured by copy because they are
  // parameters that end when this lambda returns, whereas value is captured by reference so that
  // loads reach the test's variable.
  auto member = [&](const RString &name, int32_t minVersion) {
    return [&, name, minVersion](ParamArchive &ar) {
      TransferProbe inner;
      inner.transfer = [&](ParamArchive &sub) { return sub.Serialize("value", value, 1); };
      return ar.SerializeNamedObject(name, inner, minVersion);
    };
  };
  const std::string text = SaveWith(1, member(RString("payload"), 1));
  EXPECT_NE(text.find("class payload"), std::string::npos) << text;
  // Cleared so that the 2.5 checked below can only come from the load.
  value = 0;
  EXPECT_EQ(LoadWith(text, member(RString("payload"), 1)), LSOK) << text;
  EXPECT_FLOAT_EQ(value, 2.5f);

  // A member the archive lacks (a null name is the empty member's) gives
  // the no-entry code and leaves the object; below its version nothing is
  // transferred.
  struct Case {
    const char *what;
    RString name;
    int32_t minVersion;
    LSError result;
  };
  // The text is of version 1. The last case names a member that is missing as well, yet gives
  // LSOK, because its minimum version 2 is tested before the name is looked up.
  const Case cases[] = {{"another name", RString("other"), 1, LSNoEntry},
                        {"a null name", RString(), 1, LSNoEntry},
                        {"a newer member", RString("other"), 2, LSOK}};
  for (const Case &c : cases) {
    DebugCapture log;
    // A marker different from the stored 2.5, so an unwanted transfer would show.
    value = 7;
    EXPECT_EQ(LoadWith(text, member(c.name, c.minVersion)), c.result) << c.what;
    EXPECT_FLOAT_EQ(value, 7.0f) << c.what;
  }
}

TEST(ArchiveVectors, TransformWithoutUpStaysAsItWas) {
  DebugCapture log;
  Matrix4P transform = MIdentity;
  transform.SetPosition(Vector3P(4, 5, 6));
  // Three of the four vectors are present and up is missing. The position (1, 1, 1) differs from
  // the one set above, so a partial load would be noticed.
  const std::string text = "version=1;\r\nclass m\r\n{\r\npos[]={1,1,1};\r\ndir[]={0,0,1};\r\naside[]={1,0,0};\r\n};\r\n";
  EXPECT_EQ(LoadWith(text, [&](ParamArchive &ar) { return Serialize(ar, "m", transform, 1); }), LSNoEntry);
  EXPECT_TRUE(log.Has("Serialize(arSubcls, \"up\", up, minVersion)")) << log.Text();
  // The stored position was readable but must not have been applied: the transform changes as a
  // whole or not at all.
  EXPECT_EQ(transform.Position(), Vector3P(4, 5, 6));
  EXPECT_EQ(transform.Orientation().DirectionUp(), MIdentity.Orientation().DirectionUp());
}

} // namespace
