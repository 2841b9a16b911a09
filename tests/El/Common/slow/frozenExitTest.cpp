// The watchdog's last resort takes 30 s of silence, so it has a program of its own.
#include <gtest/gtest.h>

#include "tests/El/Common/childPrograms.hpp"

namespace {

TEST(FreezeWatchdogSlow, ThirtySecondsOfSilenceEndTheProcessWithCodeOne) {
  testsupport::TempDir dir;
  crashtest::CrashProbe probe(dir);
  testsupport::RunResult run = probe.Run({"freeze", "45000", "1500"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.debug.find("Frozen - exiting\n"), std::string::npos) << run.debug;
}

} // namespace
