/*
 * Drives the converter's frame and application info, mostly through the free functions that
 * callers use. InstallConverterFrame swaps the process-wide frame pointer and returns the previous
 * one, which the tests that install it put back. Message text is read from a DebugCapture or from
 * captured stderr, errors are also counted in an ErrorCapture, and diagnostics reach a
 * FrameEngineHooks object only while one is set.
 */
#include "Es/Framework/vrnFrame.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Es/Framework/appInfo.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

// Installs the converter frame for one test and catches its debugger output.
class ConverterFrameScope {
public:
  ConverterFrameScope() : _previousFrame(InstallConverterFrame()) {}
  ~ConverterFrameScope() { GFrameFunctions = _previousFrame; }
  std::string Text() const { return _capture.Text(); }

private:
  // Declared first: catches from before the frame is installed until after
  // the previous one is back.
  testsupport::DebugCapture _capture;
  AppFrameFunctions *_previousFrame;
};

class FakeEngine : public FrameEngineHooks {
public:
  std::vector<std::string> texts;
  int32_t nextId = 7;
  int32_t ShowMessage(int32_t id, int32_t, int32_t, const char *text) override {
    texts.push_back(text);
    // A negative id asks for a new handle and a known one comes back unchanged, so nextId shows
    // how many new messages were opened.
    return id < 0 ? nextId++ : id;
  }
  // 11 and 12 differ from the frame's own answer of 0, which proves that the engine was asked.
  int32_t BeginEvent(uint32_t, const char *) override { return 11; }
  int32_t EndEvent() override { return 12; }
};

} // namespace

// Every engine line goes to the debugger output alone: a user who sends it
// elsewhere (or nowhere) keeps a console of the program's own lines.
TEST(VRNFrame, EngineLinesGoToTheDebuggerOutputOnly) {
  ConverterFrameScope scope;
  testing::internal::CaptureStderr();
  LogDebugLine("debug %d", 1);
  LogReportLine("report %d", 2);
  LogErrorLine("error %d", 3);
  ShowWarningMessage("warning %d", 4);
  LogListLine("list %d", 5);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "");
  EXPECT_EQ(scope.Text(), "debug 1\nreport 2\nerror 3\nwarning 4\nlist 5\n");
}

// With the debugger output on the console (its default), the engine's lines
// appear there once.
TEST(VRNFrame, ReportLinesReachTheConsoleOnceWhenTheDebuggerOutputIsTheConsole) {
  // ConverterFrameScope is not used here because its DebugCapture would take the lines before they
  // reach stderr.
  AppFrameFunctions *previous = InstallConverterFrame();
  // The value is copied because changing the environment can invalidate the pointer from getenv.
  // wasSet is kept apart from it, since a variable set to empty text differs from an unset one.
  std::string saved = std::getenv("CT_DEBUG_OUTPUT") ? std::getenv("CT_DEBUG_OUTPUT") : "";
  bool wasSet = std::getenv("CT_DEBUG_OUTPUT") != nullptr;
  unsetenv("CT_DEBUG_OUTPUT");
  testing::internal::CaptureStderr();
  LogDebugLine("debug %d", 1);
  LogReportLine("report %d", 2);
  LogErrorLine("error %d", 3);
  std::string err = testing::internal::GetCapturedStderr();
  if (wasSet) setenv("CT_DEBUG_OUTPUT", saved.c_str(), 1);
  GFrameFunctions = previous;
  EXPECT_EQ(err, "debug 1\nreport 2\nerror 3\n");
}

TEST(VRNFrame, ErrorMessagesAreCountedInTheCaptureScope) {
  ConverterFrameScope scope;
  testing::internal::CaptureStderr();
  {
    ErrorCapture capture;
    ShowErrorMessage("bad %s", "value");
    ShowErrorMessageLevel(1, "worse");
    ShowWarningMessage("only a warning");
    int count = 0;
    // Each record taken belongs to the caller, and null ends the loop. The warning is not
    // recorded, which leaves 2.
    while (ErrorInfo *info = capture.TakeNewest()) {
      delete info;
      ++count;
    }
    EXPECT_EQ(count, 2);
  }
  // Without a scope nothing is recorded and nothing fails.
  ShowErrorMessage("outside");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(scope.Text(), "bad value\nworse\nonly a warning\noutside\n");
}

TEST(VRNFrame, DiagnosticsNeedAnEngine) {
  ConverterFrameScope scope;
  VRNFrameFunctions *frame = ConverterFrame();
  int32_t handle = -1;
  ShowDiagMessage(handle, 0, 100, "no engine");
  // With no engine the message is dropped and the handle keeps its value.
  EXPECT_EQ(handle, -1);
  EXPECT_EQ(frame->BeginEvent(0xFFC000C0u, "mtWai"), 0);

  FakeEngine engine;
  frame->SetEngine(&engine);
  ShowDiagMessage(handle, 0, 100, "first");
  // The engine's answer is written back to the handle: -1 became 7, and the next call passes 7 and
  // keeps it.
  EXPECT_EQ(handle, 7);
  ShowDiagMessage(handle, 0, 100, "%s", "again");
  EXPECT_EQ(handle, 7);
  ShowTimedMessage(100, "timed");
  ShowTimedMessage(100, "timed again");
  // "first" took 7 and "timed" took 8; "timed again" reused 8, so the next free id is 9.
  EXPECT_EQ(engine.nextId, 9); // the timed messages share the frame's own handle
  EXPECT_EQ(frame->BeginEvent(0, "x"), 11);
  EXPECT_EQ(frame->EndEvent(), 12);
  // The engine is a local object, so the frame must let go of it before the test ends.
  frame->SetEngine(nullptr);
  EXPECT_EQ(engine.texts, (std::vector<std::string>{"first", "again", "timed", "timed again"}));
}

TEST(VRNFrame, ThreadChecks) {
  ConverterFrameScope scope;
  EXPECT_TRUE(CheckMainThread());
  uint32_t owner = 0;
  // An owner of 0 means none yet: the first check stores the calling thread's id and succeeds.
  EXPECT_TRUE(CheckSameThread(owner));
  EXPECT_NE(owner, 0u);
  // Both start as true, so the expectations below fail unless the thread really stores false.
  bool otherMain = true, otherSame = true;
  std::thread([&] {
    otherMain = CheckMainThread();
    otherSame = CheckSameThread(owner);
  }).join();
  EXPECT_FALSE(otherMain);
  EXPECT_FALSE(otherSame);
  // The failed check from the other thread did not take over the ownership.
  EXPECT_TRUE(CheckSameThread(owner));
}

TEST(VRNFrame, TimeAndCommandLine) {
  // A fresh frame is used because the first time request on it must answer 0.
  VRNFrameFunctions frame;
  EXPECT_EQ(frame.AppTimeMs(), 0);
  EXPECT_GE(frame.AppTimeMs(), 0);
  // Arguments are joined with single spaces; one that contains a space or is empty is put in
  // quotes, so it stays recognizable.
  const char *argv[] = {"kovelize", "-silent", "my folder", ""};
  frame.SetCommandLine(4, argv);
  EXPECT_STREQ(frame.CommandLine().Data(), "kovelize -silent \"my folder\" \"\"");
}

TEST(AppInfo, BaseAndConverterAnswers) {
  ApplicationInfoFunctions *previous = InstallConverterAppInfo();
  ApplicationInfoFunctions *info = GApplicationInfoFunctions;
  EXPECT_NE(info, previous);
  EXPECT_EQ(info->GetAppCode(), 0);
  EXPECT_STREQ(info->GetVersionText(), "0.00");
  EXPECT_EQ(info->GetBuildNumber(), 0);
  EXPECT_EQ(info->GetInstanceHandle(), nullptr);
  EXPECT_TRUE(info->WriteReportInfo(Platform::InvalidFile));
  GApplicationInfoFunctions = previous;
  EXPECT_STREQ(GetProfileFolderName().Data(), "QVX Core Engine");
  EXPECT_STREQ(GetOtherProfilesFolderName().Data(), "QVX Core Engine Other Profiles");
  // Comparing the references, not the text, shows that equal RStringB texts share one stored
  // string.
  EXPECT_EQ(GetProfileFolderName().GetRef(), RStringB("QVX Core Engine").GetRef());
}
