#include "El/Common/debugEngine.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/debugCapture.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using testsupport::TempDir;

class FakeScript : public IDebugScript {
public:
  void AttachScript() override { attached = true; }
  void EnterScript() override { entered = true; }
  void RunScript(bool run) override { running = run; }
  bool IsAttached() const override { return attached; }
  bool IsEntered() const override { return entered; }
  bool attached = false, entered = false, running = false;
};

TEST(DebugEngineFunctions, BaseHookAttachesEntersAndStartsTheScriptAtOnce) {
  DebugEngineFunctions hook;
  FakeScript script;
  hook.ScriptLoaded(&script, "a.zxs");
  EXPECT_TRUE(script.IsAttached());
  EXPECT_FALSE(script.IsEntered());
  hook.ScriptEntered(&script);
  EXPECT_TRUE(script.IsEntered());
  EXPECT_TRUE(script.running);
  hook.ScriptTerminated(&script);
  hook.BreakpointHit(&script, 1);
  hook.StepDone(&script);
}

TEST(DebugEngineFunctions, MessagesWithPercentSignsAreWrittenUnchanged) {
  testsupport::DebugCapture capture;
  ZQDebugEngineFunctions hook; // no library beside the test program
  EXPECT_FALSE(hook.Connected());
  static_cast<IToApp &>(hook).DebugMessage("50% of %s done %d");
  EXPECT_TRUE(capture.Has("50% of %s done %d\n")) << capture.Text();
}

// The child program copied into a folder of its own, optionally with a
// debugger library beside it.
struct EngineChild {
  explicit EngineChild(const TempDir &dir, const char *library) {
    folder = dir / "program";
    std::filesystem::create_directories(folder);
    program = folder + "/engineprobe";
    std::filesystem::copy_file(CT_DEBUG_ENGINE_CHILD, program);
    if (library) std::filesystem::copy_file(library, folder + "/libZQDebugEngine.so");
  }
  testsupport::RunResult Run(const std::string &workingFolder, const testsupport::Environment &env = {}) const {
    return testsupport::RunProgram(program, {}, workingFolder, env);
  }
  std::string folder, program;
};

TEST(ZQDebugEngineFunctions, WithoutALibraryTheBaseBehaviourStays) {
  TempDir dir;
  EngineChild child(dir, nullptr);
  testsupport::RunResult run = child.Run(child.folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "loaded=0 connected=0 attached=1 entered=1 running=1\n");
  EXPECT_NE(run.debug.find("100% done %s %d\n"), std::string::npos);
}

TEST(ZQDebugEngineFunctions, LibraryBesideTheProgramReceivesEveryCallInSlotOrder) {
  TempDir dir;
  EngineChild child(dir, CT_TEST_DEBUG_ENGINE);
  testsupport::RunResult run = child.Run(child.folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The debugger decides: the hook itself attaches nothing.
  EXPECT_EQ(run.out, "loaded=1 connected=1 attached=0 entered=0 running=0\n");
  EXPECT_EQ(run.debug,
            "Startup\nShutdown\nScriptLoaded first.zxs\nScriptEntered\nScriptTerminated\nBreakpointHit 7\n"
            "StepDone\nReserved 3\n100% done %s %d\n");
}

TEST(ZQDebugEngineFunctions, RefusedConnectionBehavesLikeNoLibraryButStaysLoaded) {
  TempDir dir;
  EngineChild child(dir, CT_TEST_DEBUG_ENGINE_REFUSE);
  testsupport::RunResult run = child.Run(child.folder);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "loaded=1 connected=0 attached=1 entered=1 running=1\n");
}

TEST(ZQDebugEngineFunctions, LibraryInTheWorkingFolderOrOnTheSearchPathIsNeverLoaded) {
  TempDir dir;
  EngineChild child(dir, nullptr);
  std::string elsewhere = dir / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  std::filesystem::copy_file(CT_TEST_DEBUG_ENGINE, elsewhere + "/libZQDebugEngine.so");
  testsupport::RunResult run = child.Run(elsewhere, {{"LD_LIBRARY_PATH", elsewhere}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "loaded=0 connected=0 attached=1 entered=1 running=1\n");
}

} // namespace
