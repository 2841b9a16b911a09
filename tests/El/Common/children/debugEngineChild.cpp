// A program the script-debugger tests run as a child: it builds the debugger
// hook that loads "ZQDebugEngine", drives a fake script through every
// operation and prints what the script saw.
#include <cstdio>

#include "El/Common/debugEngine.hpp"
#include "Es/Platform/process.hpp"

namespace {
class FakeScript : public IDebugScript {
public:
  void AttachScript() override { attached = true; }
  void EnterScript() override { entered = true; }
  void RunScript(bool run) override { running = run; }
  bool IsAttached() const override { return attached; }
  bool IsEntered() const override { return entered; }
  bool attached = false, entered = false, running = false;
};
} // namespace

int main(int argc, char **argv) {
  Platform::SetCommandLine(argc, argv);
  ZQDebugEngineFunctions hook;
  InstallDebugEngineFunctions(&hook);
  FakeScript script;
  DebugEngineFunctions *h = GDebugEngineFunctions;
  h->Startup();
  h->Shutdown();
  h->ScriptLoaded(&script, "first.zxs");
  h->ScriptEntered(&script);
  h->ScriptTerminated(&script);
  h->BreakpointHit(&script, 7);
  h->StepDone(&script);
  h->Reserved(3);
  static_cast<IToApp &>(hook).DebugMessage("100% done %s %d");
  std::printf("loaded=%d connected=%d attached=%d entered=%d running=%d\n", hook.LibraryLoaded() ? 1 : 0,
              hook.Connected() ? 1 : 0, script.attached ? 1 : 0, script.entered ? 1 : 0, script.running ? 1 : 0);
  InstallDebugEngineFunctions(nullptr);
  return 0;
}
