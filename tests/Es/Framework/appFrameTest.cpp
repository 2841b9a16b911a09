/*
 * Runs the free logging and message functions against the default frame or against small frame
 * objects that record what reaches them. Tests that need a recording frame put it in
 * GFrameFunctions through FrameScope, call the free functions and compare the recorded text,
 * handles and times; others read the text back from a DebugCapture. The frame pointer is shared by
 * the whole process, so a swapped frame must be replaced before the object it points to dies.
 */
#include "Es/Framework/appFrame.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/debugCapture.hpp"

namespace {

// The caught debugger output cut into lines, each keeping its newline; text
// after the last newline is a line of its own.
std::vector<std::string> SplitLines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Empty text gives no lines at all, while "a\nb" gives "a\n" and then "b".
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // npos has to be caught before the 1 is added: npos + 1 wraps to 0, which would send start
    // back to the beginning and loop forever.
    end = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// Installs a frame object for one test and restores the previous one.
class FrameScope {
public:
  // The old pointer is read in the initializer, before the body overwrites it. The frame is not
  // owned, so it must be declared before the scope and outlive it.
  explicit FrameScope(AppFrameFunctions *frame) : _previous(GFrameFunctions) { GFrameFunctions = frame; }
  ~FrameScope() { GFrameFunctions = _previous; }

private:
  AppFrameFunctions *_previous;
};

// Records every diagnostic line and hands out handles as an engine would.
class DiagFrame : public AppFrameFunctions {
public:
  struct Shown {
    // The address is kept, not the value, so a test can tell which element of its handle array was
    // used.
    int32_t *handle;
    int32_t kind, timeMs;
    std::string text;
  };
  std::vector<Shown> shown;
  void DiagText(int32_t &handle, int32_t kind, int32_t timeMs, const char *text) override {
    shown.push_back({&handle, kind, timeMs, text});
  }
  std::string timedText;
  int32_t timedMs = 0;
  void ShowMessage(int32_t timeMs, const char *text) override {
    timedMs = timeMs;
    timedText = text;
  }
};

} // namespace

TEST(AppFrame, LogLineAppendsNewlineUpTo510Characters) {
  testsupport::DebugCapture capture;
  struct Case { size_t length; std::string expected; };
  // Text and newline share 511 characters: 510 and the newline just fit, at 511 the newline is
  // dropped, and 600 is cut to 511.
  for (const Case &c : {Case{0, "\n"}, Case{510, std::string(510, 'x') + "\n"},
                        Case{511, std::string(511, 'x')}, Case{600, std::string(511, 'x')}}) {
    capture.Clear();
    std::string text(c.length, 'x');
    LogDebugLine("%s", text.c_str());
    std::vector<std::string> lines = SplitLines(capture.Text());
    ASSERT_EQ(lines.size(), 1u) << c.length;
    EXPECT_EQ(lines[0], c.expected) << c.length;
  }
}

TEST(AppFrame, EveryLineKindGoesThroughLogLine) {
  struct Recorder : AppFrameFunctions {
    std::vector<std::string> lines;
    // Only LogLine is overridden, so a kind of line that the base class sent any other way would
    // be missing from the list.
    void LogLine(const char *format, va_list argptr) override {
      char buffer[64];
      vsnprintf(buffer, sizeof(buffer), format, argptr);
      lines.push_back(buffer);
    }
  } recorder;
  FrameScope scope(&recorder);
  LogDebugLine("d%d", 1);
  LogReportLine("r%d", 2);
  LogErrorLine("e%d", 3);
  LogListLine("l%d", 4);
  ShowErrorMessage("m%d", 5);
  ShowErrorMessageLevel(3, "v%d", 6);
  ShowWarningMessage("w%s", "7");
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"d1", "r2", "e3", "l4", "m5", "v6", "w7"}));
}

// A developer line is formatted, ended with a newline and handed to the
// developer output, which a capture takes even where the sink is off.
TEST(AppFrame, DeveloperLineReachesACaptureWhenTheSinkIsOff) {
  setenv("CT_DEBUG_OUTPUT", "off", 1);
  testsupport::DebugCapture capture;
  LogDeveloperLine("count %d of %s", 3, "names");
  EXPECT_EQ(capture.Text(), "count 3 of names\n");
  unsetenv("CT_DEBUG_OUTPUT");
}

TEST(AppFrame, AssertionAndCheckLines) {
  testsupport::DebugCapture capture;
  // The assertion form adds the words and quotes around the condition; the check form prints its
  // text as given.
  FailedAssertion("Es/Containers/array", 844, "index < _n");
  FailedCheck("El/QStream/ssCompress", 120, "Bad checksum");
  std::vector<std::string> lines = SplitLines(capture.Text());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Es/Containers/array(844) : Assertion failed 'index < _n'\n");
  EXPECT_EQ(lines[1], "El/QStream/ssCompress(120) : Bad checksum\n");
}

TEST(AppFrame, BaseFrameNeutralAnswers) {
  AppFrameFunctions *frame = DefaultFrameFunctions();
  EXPECT_EQ(frame->AppTimeMs(), 0);
  EXPECT_EQ(frame->CommandLine().GetRef(), nullptr);
  EXPECT_EQ(frame->BeginEvent(0xFFC000C0u, "mtWai"), 0);
  EXPECT_EQ(frame->EndEvent(), 0);
  EXPECT_TRUE(frame->CheckMainThread());
  uint32_t id = 12345;
  // An arbitrary id is accepted, so the base frame does not compare it with the calling thread.
  EXPECT_TRUE(frame->CheckSameThread(id));
  EXPECT_EQ(GetAppTimeMs(), 0);
}

TEST(AppFrame, TimedAndDiagMessagesAreFormattedAndCut) {
  DiagFrame frame;
  FrameScope scope(&frame);
  std::string longText(700, 'y');
  // "t=" counts toward the limit: of the 702 formatted characters 511 stay, which leaves 509 of
  // the 'y'.
  ShowTimedMessage(1500, "t=%s", longText.c_str());
  EXPECT_EQ(frame.timedMs, 1500);
  EXPECT_EQ(frame.timedText.size(), 511u);
  int32_t handle = -1;
  ShowDiagMessage(handle, 0, 200, "%d%%", 50);
  ASSERT_EQ(frame.shown.size(), 1u);
  EXPECT_EQ(frame.shown[0].text, "50%");
  EXPECT_EQ(frame.shown[0].handle, &handle);
}

// Lines take handles from the front, but the final line goes to the last handle, so with 5 handles
// two lines use 0 and 4. Once the front handles are used up, the last one is shared by the
// remaining lines.
TEST(AppFrame, ShowDiagMessageLines) {
  struct Case {
    const char *name;
    std::string text;
    int handles;
    // (handle index, text) of each line shown, in order
    std::vector<std::pair<int, std::string>> expected;
  };
  // Without white space the cut falls at 80 characters: 200 becomes 80, 80 and 40.
  std::string noSpace200(200, 'a');
  // The space at index 85 is too late to help, so the cut falls at 80 and the rest, 5 + 1 + 14
  // characters, keeps its space.
  std::string space85 = std::string(85, 'b') + " " + std::string(14, 'c');
  // Here the space at index 50 is within reach: the line ends there and the space itself is
  // dropped.
  std::string wrapped = std::string(50, 'd') + " " + std::string(50, 'e');
  std::vector<Case> cases = {
      {"short text on the last handle", "abc", 20, {{19, "abc"}}},
      {"two lines", "one\ntwo", 5, {{0, "one"}, {4, "two"}}},
      {"no white space", noSpace200, 5,
       {{0, std::string(80, 'a')}, {1, std::string(80, 'a')}, {4, std::string(40, 'a')}}},
      {"space beyond 79", space85, 3, {{0, std::string(80, 'b')}, {2, std::string(5, 'b') + " " + std::string(14, 'c')}}},
      {"cut at white space", wrapped, 3, {{0, std::string(50, 'd')}, {2, std::string(50, 'e')}}},
      {"one handle", "a\nb\nc", 1, {{0, "a"}, {0, "b"}, {0, "c"}}},
      {"empty rest after newline", "x\n", 2, {{0, "x"}, {1, ""}}},
      {"percent is text", "100% done", 1, {{0, "100% done"}}},
      {"handles run out", "1\n2\n3\n4", 2, {{0, "1"}, {1, "2"}, {1, "3"}, {1, "4"}}},
  };
  for (const Case &c : cases) {
    DiagFrame frame;
    FrameScope scope(&frame);
    std::vector<int32_t> handles(c.handles, -1);
    ShowDiagMessageLines(3000, c.text.c_str(), handles.data(), c.handles);
    // A wrong count ends the test here, before the loop indexes shown.
    ASSERT_EQ(frame.shown.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(frame.shown[i].handle, &handles[c.expected[i].first]) << c.name << " line " << i;
      EXPECT_EQ(frame.shown[i].text, c.expected[i].second) << c.name << " line " << i;
      EXPECT_EQ(frame.shown[i].kind, 0);
      EXPECT_EQ(frame.shown[i].timeMs, 3000);
    }
  }
}

TEST(AppFrame, MicrosecondClock) {
  InitClockFrequency();
  // The monotonic clock counts nanoseconds: 1,000,000,000 fits 32 bits.
  EXPECT_EQ(GetClockFrequency(), 1000000000);
  using namespace std::chrono;
  // The two readings bracket the tested clock. All are whole microseconds, so equal values are
  // possible and the comparisons must allow them.
  uint64_t before = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
  uint64_t us = GetClockUs();
  uint64_t after = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
  EXPECT_LE(before, us);
  EXPECT_LE(us, after);
}

TEST(AppFrameFormatting, ExponentsHaveThreeDigitsAsTheSystemPrintsThem) {
  testsupport::DebugCapture capture;
  // The C library's own printf gives "1e+10" here, so the expected text shows that the log widens
  // the exponent to three digits.
  LogDebugLine("Warning: rounding float value %g", 1e10);
  EXPECT_EQ(capture.Text(), "Warning: rounding float value 1e+010\n");
}
