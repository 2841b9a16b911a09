#include "Es/Platform/debugOutput.hpp"

#include <gtest/gtest.h>
#include <cstdlib>

#include "tests/support/tempDir.hpp"

TEST(DebugOutput, AppendsToTheFileNamedByTheEnvironment) {
  testsupport::TempDir dir;
  std::string sink = dir / "debug.log";
  setenv("CT_DEBUG_OUTPUT", sink.c_str(), 1);
  Platform::DebugOutput("one\n");
  Platform::DebugOutput("two\n");
  unsetenv("CT_DEBUG_OUTPUT");
  Platform::DebugOutput("lost\n");
  EXPECT_EQ(testsupport::TempDir::Read(sink), "one\ntwo\n");
}

// Without the variable the lines go to standard error, so a user sees them;
// "off" silences them; developer lines stay off a release build's console.
TEST(DebugOutput, StandardErrorByDefaultAndOffOnRequest) {
  unsetenv("CT_DEBUG_OUTPUT");
  testing::internal::CaptureStderr();
  Platform::DebugOutput("seen\n");
  Platform::DeveloperOutput("for developers\n");
  std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("seen\n"), std::string::npos);
#ifdef NDEBUG
  EXPECT_EQ(shown.find("for developers"), std::string::npos);
#endif

  setenv("CT_DEBUG_OUTPUT", "off", 1);
  testing::internal::CaptureStderr();
  Platform::DebugOutput("hidden\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  unsetenv("CT_DEBUG_OUTPUT");
}

TEST(DebugOutput, DeveloperLinesReachAFile) {
  testsupport::TempDir dir;
  std::string sink = dir / "debug.log";
  setenv("CT_DEBUG_OUTPUT", sink.c_str(), 1);
  Platform::DeveloperOutput("statistics\n");
  unsetenv("CT_DEBUG_OUTPUT");
  EXPECT_EQ(testsupport::TempDir::Read(sink), "statistics\n");
}
