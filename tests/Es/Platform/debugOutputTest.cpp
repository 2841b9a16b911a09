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

// Whether a developer line is worth making follows where DeveloperOutput
// would put it: a capture function or a file takes it, "off" drops it, and
// standard error takes it only in a build with assertions.
TEST(DebugOutput, DeveloperOutputWantedFollowsTheSink) {
  struct Case {
    const char *setting; // null: unset
    bool wanted;
  };
#ifdef NDEBUG
  constexpr bool onStandardError = false;
#else
  constexpr bool onStandardError = true;
#endif
  const Case cases[] = {{nullptr, onStandardError}, {"", onStandardError}, {"off", false}, {"debug.log", true}};
  for (const Case &c : cases) {
    if (c.setting) setenv("CT_DEBUG_OUTPUT", c.setting, 1);
    else unsetenv("CT_DEBUG_OUTPUT");
    EXPECT_EQ(Platform::DeveloperOutputWanted(), c.wanted) << (c.setting ? c.setting : "(unset)");
  }
  setenv("CT_DEBUG_OUTPUT", "off", 1);
  Platform::DebugOutputCapture previous = Platform::SetDebugOutputCapture([](const char *) {});
  EXPECT_TRUE(Platform::DeveloperOutputWanted()) << "a capture function takes every line";
  Platform::SetDebugOutputCapture(previous);
  unsetenv("CT_DEBUG_OUTPUT");
}
