// A stand-in script debugger library for the tests: every operation reports
// itself to the program through IToApp, so the test reads the calls in order
// from the program's debug log. Built twice: once accepting the connection,
// once (CT_REFUSE_CONNECTION) refusing it.
#include <cstdio>

#include "El/Common/debugEngine.hpp"

namespace {
class RecordingEngine : public IDebugEngine {
public:
  explicit RecordingEngine(IToApp *toApp) : _toApp(toApp) {}
  void Unused() override { Say("Unused"); }
  void Startup() override { Say("Startup"); }
  void Shutdown() override { Say("Shutdown"); }
  int32_t ScriptLoaded(IDebugScript *, const char *fileName) override {
    char text[256];
    std::snprintf(text, sizeof(text), "ScriptLoaded %s", fileName);
    Say(text);
    return 1;
  }
  int32_t ScriptEntered(IDebugScript *) override {
    Say("ScriptEntered");
    return 2;
  }
  void ScriptTerminated(IDebugScript *) override { Say("ScriptTerminated"); }
  void BreakpointHit(IDebugScript *, int32_t id) override {
    char text[64];
    std::snprintf(text, sizeof(text), "BreakpointHit %d", static_cast<int>(id));
    Say(text);
  }
  void StepDone(IDebugScript *) override { Say("StepDone"); }
  void Reserved(int32_t value) override {
    char text[64];
    std::snprintf(text, sizeof(text), "Reserved %d", static_cast<int>(value));
    Say(text);
  }

private:
  void Say(const char *text) { _toApp->DebugMessage(text); }
  IToApp *_toApp;
};
} // namespace

extern "C" __attribute__((visibility("default"))) IDebugEngine *Connect(IToApp *toApp) {
#ifdef CT_REFUSE_CONNECTION
  (void)toApp;
  return nullptr;
#else
  static RecordingEngine engine(toApp);
  return &engine;
#endif
}
