#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"
#include "Es/Strings/gccRestrictWarning.hpp"

namespace {

// A set with its own storage.
struct LocalSet {
  std::vector<PerfCounterSlot> slots;
  std::vector<PerfEvent> events;
  PerfCounters set;
  LocalSet(bool timing, int capacity, int eventCapacity = 0)
      : slots(Init(capacity)), events(size_t(eventCapacity)),
        set(timing, capacity, slots.data(), eventCapacity, events.empty() ? nullptr : events.data()) {}
  static std::vector<PerfCounterSlot> Init(int n) {
    std::vector<PerfCounterSlot> s(static_cast<size_t>(n));
    for (PerfCounterSlot &slot : s) slot.Init();
    return s;
  }
};

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

const std::string Separator(93, '-');

TEST(PerfCounters, FullSetReportsEveryFurtherName) {
  testsupport::DebugCapture capture;
  LocalSet s(true, 450);
  CT_GCC12_RESTRICT_OFF
  for (int i = 0; i < 450; ++i) ASSERT_EQ(s.set.New(("c" + std::to_string(i)).c_str(), "*", 1), i);
  CT_GCC12_RESTRICT_ON
  EXPECT_TRUE(capture.Text().empty());
  EXPECT_EQ(s.set.New("c17", "*", 1), 17);  // known names still resolve
  EXPECT_EQ(s.set.New("extra451", "*", 1), -1);
  EXPECT_EQ(capture.Text(), "No more counters enabled 451/450, extra451 ignored\n");
  capture.Clear();
  PerfCounter late("extra452", "*", &s.set);
  EXPECT_EQ(capture.Text(), "No more counters enabled 452/450, extra452 ignored\n");
  EXPECT_FALSE(late.IsEnabled());
  capture.Clear();
  late.Add(5);  // retries, and reports again
  EXPECT_EQ(capture.Text(), "No more counters enabled 453/450, extra452 ignored\n");
  EXPECT_EQ(late.GetLastValue(), 0);
  EXPECT_EQ(s.set.GetCount(), 450);
}

// Sets a counter profile for one test.
struct CounterProfileScope {
  explicit CounterProfileScope(const PerfCounterProfile &profile) { SetPerfCounterProfile(profile); }
  ~CounterProfileScope() { SetPerfCounterProfile(PerfCounterProfile()); }
};

TEST(PerfCounters, GrowableProfileRegistersPastTheFixedSlots) {
  testsupport::DebugCapture capture;
  CounterProfileScope profile({.growableSlots = true, .newSlotLastActive = 10000});
  PerfCounters &set = GTimingCounters();
  int before = set.GetCount();
  ASSERT_LE(before, 450);
  int last = -1;
  for (int i = before; i < 451; ++i) last = set.New(("grow" + std::to_string(i)).c_str(), "*", 1);
  EXPECT_EQ(last, 450);
  for (int i = 451; i < 1000; ++i) ASSERT_EQ(set.New(("grow" + std::to_string(i)).c_str(), "*", 1), i);
  EXPECT_EQ(capture.Text(), "");
  EXPECT_EQ(set.GetCount(), 1000);
  EXPECT_EQ(set.Slot(450).lastActive, 10000u);
  EXPECT_STREQ(set.Slot(450).name, "grow450");
  // Slots registered before the growth kept their names and indices.
  EXPECT_EQ(set.Find(("grow" + std::to_string(before)).c_str()), before);
  EXPECT_EQ(set.New("grow999", "*", 1), 999);
  // A counter of a grown slot records.
  PerfCounter late("grow999", "*", &set);
  EXPECT_TRUE(late.IsEnabled());
}

TEST(PerfCounters, RegistrationRules) {
  LocalSet s(true, 10);
  const char *longName = "abcdefghijklmnopqrstuvwxyz0123456789";  // 36 characters
  int first = s.set.New(longName, "category-too-long-here", 1);
  EXPECT_STREQ(s.set.Slot(first).name, std::string(longName, 31).c_str());
  EXPECT_STREQ(s.set.Slot(first).category, "category-too-lo");
  EXPECT_EQ(s.set.Find(longName), -1);
  EXPECT_EQ(s.set.New(longName, "", 1), first + 1);  // a fresh slot each time
  EXPECT_EQ(s.set.Find("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), -1);

  PerfCounter star("star", "*", &s.set);
  PerfCounter starAi("starAi", "*ai", &s.set);
  PerfCounter ai("aiCount", "ai", &s.set);
  PerfCounter none("none", "", &s.set);
  PerfCounter land("land", "land", &s.set);
  EXPECT_TRUE(star.IsEnabled());
  EXPECT_TRUE(starAi.IsEnabled());
  EXPECT_FALSE(ai.IsEnabled());
  EXPECT_FALSE(none.IsEnabled());
  s.set.EnableCategory("ai", true);
  EXPECT_TRUE(ai.IsEnabled());
  EXPECT_TRUE(none.IsEnabled());  // empty categories follow every text
  EXPECT_FALSE(land.IsEnabled());
  s.set.EnableCategory("ai", false);
  EXPECT_FALSE(starAi.IsEnabled());

  // A disabled set refuses names and reads 0.
  star.Add(3);
  EXPECT_EQ(star.GetLastValue(), 3);
  s.set.Close();
  EXPECT_EQ(s.set.New("late", "*", 1), -1);
  EXPECT_EQ(star.GetLastValue(), 0);
  star.Add(1);
  EXPECT_FALSE(star.IsEnabled());
}

TEST(FormatCounterValue, SixCharacterColumns) {
  const std::pair<int, const char *> cases[] = {
      {0, "     0"},      {99999, " 99999"},  {100000, "  100k"}, {999999, "1e+03k"},
      {1000000, "    1M"}, {2500000, "  2.5M"}, {-5, "    -5"},   {123456, "  123k"},
  };
  for (const auto &[value, text] : cases) {
    char out[7];
    FormatCounterValue(out, value);
    EXPECT_STREQ(out, text) << value;
  }
}

TEST(PerfCounters, LogHasHeaderAfterThreeSkippedFrames) {
  testsupport::TempDir dir;
  std::string path = dir / "timing.spf";
  {
    LocalSet s(true, 8, 16);
    PerfCounter a("alpha", "*", &s.set);
    PerfCounter b("bravoLongName", "*", &s.set);
    PerfCounter hidden("hidden", "*", &s.set);
    PerfCounter noScale("noScale", "*", &s.set);
    s.set.Hide("hidden");
    s.set.SetScale("noScale", 0);
    s.set.SetScale("alpha", 10);
    s.set.Enable(true);
    s.set.OpenLog(path.c_str());
    for (int frame = 0; frame < 4 + 32; ++frame) {
      a.Add(125);
      b.Add(frame);
      hidden.Add(7);
      noScale.Add(9);
      s.set.Frame(frame == 3 ? 1500.0f : 25.0f, 0.04f, 10);
    }
    s.set.Close();
  }
  std::vector<std::string> lines = Lines(testsupport::TempDir::Read(path));
  ASSERT_GE(lines.size(), 5u);
  // Frames 0..2 are skipped; frame 3 writes the header, separator and data.
  EXPECT_EQ(lines[0], "   fps  wset Alloc NFree alphabravoLnoScal");
  EXPECT_EQ(lines[1], Separator);
  EXPECT_EQ(lines[2].substr(0, 6), "999.00");
  EXPECT_EQ(lines[2].substr(12), "     1     1    12     3");  // 125/10, frame 3
  EXPECT_EQ(lines[3].substr(0, 6), " 25.00");
  EXPECT_EQ(lines[3].substr(24), "    12     4");
  // 32 data lines later the header repeats (before the 32nd data line).
  EXPECT_EQ(lines[2 + 31], lines[0]);
  EXPECT_EQ(lines[2 + 32].substr(24), "    12    34");
  // Close writes a header and a last line with frame rate 0.
  EXPECT_EQ(lines[lines.size() - 2], lines[0]);
  EXPECT_EQ(lines.back().substr(0, 6), "  0.00");
  EXPECT_EQ(lines.size(), 2u + 31u + 1u + 2u + 2u);
}

TEST(PerfCounters, OpenPerfLogsWritesTimingInWorkingFolder) {
  testsupport::TempDir dir;
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  PerfCounters &timing = GTimingCounters();
  timing.Enable(true);
  GEventCounters().Enable(true);
  OpenPerfLogs();
  for (int i = 0; i < 4; ++i) {
    timing.Frame(30.0f, 0.03f, 10);
    GEventCounters().Frame(30.0f, 0.03f, 10);
  }
  ClosePerfLogs();
  timing.Enable(false);
  GEventCounters().Enable(false);
  std::filesystem::current_path(previous);
  std::vector<std::string> lines = Lines(testsupport::TempDir::Read(dir / "timing.spf"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, 24), "   fps  wset Alloc NFree");
  EXPECT_EQ(lines[1], Separator);
  EXPECT_EQ(lines[2].substr(0, 6), " 30.00");
  std::vector<std::string> events = Lines(testsupport::TempDir::Read(dir / "events.spf"));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].substr(0, 42), "   fps  wset Alloc NFree mSize tHeap tGRAM");
}

TEST(PerfCounters, SmoothedWorstAndHistory) {
  LocalSet s(false, 4);
  PerfCounter c("c", "", &s.set);
  for (int frame = 1; frame <= 10; ++frame) {
    c.Add(frame);
    if (frame < 10) {
      s.set.Frame(30, 0.01f, 10);
      EXPECT_EQ(s.set.GetAverage(c.Index()), 0) << frame;
    }
  }
  s.set.Frame(30, 0.01f, 10);
  EXPECT_EQ(s.set.GetAverage(c.Index()), 6);  // 5.5 rounds to even
  EXPECT_EQ(s.set.GetLastRaw(c.Index()), 10);
  EXPECT_EQ(s.set.Slot(c.Index()).valueHistory[15], 10);
  EXPECT_EQ(s.set.Slot(c.Index()).valueHistory[6], 1);

  // Worst frame: a longer frame replaces the snapshot.
  c.Add(40);
  s.set.Frame(30, 0.5f, 10);
  EXPECT_EQ(s.set.GetWorstValue(c.Index()), 40);
  EXPECT_EQ(s.set.WorstFrameTime(), 0.5f);
  for (int i = 0; i < 200; ++i) {
    c.Add(1);
    s.set.Frame(30, 0.01f, 10);
  }
  EXPECT_EQ(s.set.GetWorstValue(c.Index()), 40);
  c.Add(2);
  s.set.Frame(30, 0.01f, 10);  // the 201st frame retakes the snapshot
  EXPECT_EQ(s.set.GetWorstValue(c.Index()), 2);
  EXPECT_EQ(s.set.WorstFrameTime(), 0.01f);
}

TEST(PerfCounters, RankedLists) {
  testsupport::DebugCapture capture;
  LocalSet s(true, 4);
  PerfCounter small("small", "", &s.set);
  PerfCounter big("bigCounter", "", &s.set);
  s.set.PrintTopFrames(5, true);
  EXPECT_TRUE(capture.Text().empty());
  small.Add(10);
  big.Add(300);
  big.Add(300);
  s.set.Frame(30, 0.01f, 1);
  s.set.PrintTopFrames(5, false);  // output is off
  EXPECT_TRUE(capture.Text().empty());
  s.set.PrintTopFrames(5, true);
  EXPECT_EQ(capture.Text(),
            "bigCou small\n"
            "   600    10\n"
            "     2     1\n"
            "bigCou small\n"
            "   600    10\n"
            "     2     1\n");
  capture.Clear();
  s.set.Enable(true);
  big.Add(5);
  s.set.PrintCurrent(1);
  EXPECT_EQ(capture.Text(), "bigCou\n     5\n     1\n");
}

void ScopeOnThisThread(PerfCounter *counter) { ProfileScope scope(counter, counter->IsEnabled()); }

TEST(ProfileScope, RecordsOnTheMainThreadOnly) {
  PerfCounters &timing = GTimingCounters();
  EXPECT_GT(GetPerfTimeScale(), 0);
  static PerfCounter counter("scopeTest", "*", &timing, GetPerfTimeScale());
  ASSERT_TRUE(counter.IsEnabled());
  timing.Frame(30, 0.01f, 10);  // start from an empty event list
  std::thread other(ScopeOnThisThread, &counter);
  other.join();
  timing.Frame(30, 0.01f, 10);
  EXPECT_EQ(timing.GetLastCount(counter.Index()), 0);
  {
    ProfileScope scope(&counter, counter.IsEnabled());
    EXPECT_TRUE(scope.IsActive());
    ProfileScope off(&counter, false);
    EXPECT_FALSE(off.IsActive());
  }
  timing.Frame(30, 0.01f, 10);
  EXPECT_EQ(timing.GetLastCount(counter.Index()), 1);
  EXPECT_GE(timing.GetLastRaw(counter.Index()), 0);
}

} // namespace
