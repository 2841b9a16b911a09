#include "Es/Framework/freezeWatchdog.hpp"

#include <gtest/gtest.h>

#include "tests/support/debugCapture.hpp"

namespace {

// The watchdog object is built here with a given command line and tracer
// state; it is never installed as the process's watchdog.
TEST(FreezeWatchdogSwitches, Table) {
  struct Case {
    const char *commandLine;
    bool tracer;
    bool running;
    bool debugger; // as the watchdog then sees it
  } cases[] = {
      {"prog", false, true, false},
      {"prog -nofreezecheck", false, false, false},
      {"prog /NOFREEZECHECK", false, false, false},
      {"prog \"-NoFreezeCheck\" data", false, false, false},
      {"prog -nofreezecheckx", false, true, false},
      {"prog nofreezecheck", false, true, false},
      {"prog", true, false, true},
      {"prog -freezecheck", true, true, true},
      {"prog -hidedebugger", true, true, false},
      {"prog -hidedebugger -nofreezecheck", true, false, false},
      {"prog -freezecheck -nofreezecheck", false, false, false},
  };
  for (const Case &c : cases) {
    FreezeWatchdog watchdog(c.commandLine, c.tracer);
    EXPECT_EQ(watchdog.Running(), c.running) << c.commandLine << " tracer " << c.tracer;
    EXPECT_EQ(watchdog.DebuggerPresent(), c.debugger) << c.commandLine << " tracer " << c.tracer;
  }
}

TEST(FreezeWatchdogSwitches, DebuggerSessionIsLogged) {
  testsupport::DebugCapture capture;
  {
    FreezeWatchdog watchdog("prog", true);
    EXPECT_TRUE(capture.Has("Starting debugger session\n"));
    watchdog.ForgetDebugger();
    EXPECT_FALSE(watchdog.DebuggerPresent());
    EXPECT_FALSE(watchdog.Running()); // the debugger already turned the check off
  }
  EXPECT_FALSE(capture.Has("Closing debugger session"));
}

TEST(FreezeWatchdogState, SuspendAndResumeCountActivity) {
  FreezeWatchdog watchdog("prog", false);
  EXPECT_FALSE(watchdog.IsSuspended());
  watchdog.Suspend();
  EXPECT_TRUE(watchdog.IsSuspended());
  watchdog.Resume();
  EXPECT_FALSE(watchdog.IsSuspended());
  FreezeWatchdog off("prog -nofreezecheck", false);
  off.Suspend();
  EXPECT_FALSE(off.IsSuspended()); // no thread state, nothing counted
}

// The watching thread starts only when watching becomes active; a watchdog
// that never watched has no thread to join when it is destroyed.
TEST(FreezeWatchdogState, ThreadStartsWhenWatchingFirstBecomesActive) {
  FreezeWatchdogThread never;
  never.AddActive(-1);
  never.AddActive(1);
  EXPECT_FALSE(never.ThreadStarted());

  FreezeWatchdogThread watching;
  EXPECT_FALSE(watching.ThreadStarted());
  watching.AddActive(1);
  EXPECT_TRUE(watching.ThreadStarted());
  watching.AddActive(-1);
  watching.AddActive(1);
  EXPECT_TRUE(watching.ThreadStarted());
}

} // namespace
