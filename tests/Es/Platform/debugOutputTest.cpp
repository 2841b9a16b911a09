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
