// Line-script text of any bytes read into records and labels, then stepped
// by the game time (with and without a time step of its own), with its line
// budget, jumps, waits and suspensions taken as they come. (Exit is left
// out: it lifts the line budget, so an exit label that jumps back to
// itself runs for ever, as the script asks.)
#include <cstdint>

#include "El/QStream/qstream.hpp"
#include "fuzz/lineScriptFuzzSetup.hpp"
#include "lib/World/glob.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  LineScriptFuzzScope scope;
  GameState &state = LineScriptFuzzState();
  scope.GetWorld().GetMissionNamespace()->Clear();
  const int32_t previousTime = Glob().time;
  Glob().time = 0;
  {
    Ref<Script> script = new Script(state);
    QIStrStream in(data, static_cast<uint32_t>(size));
    script->Load(in);
    script->RunScript(true);
    for (int step = 0; step < 4; ++step) {
      Glob().time += 700;
      if (script->Simulate()) break;
      (void)script->SimulateDelta(0.4f);
    }
  }
  Glob().time = previousTime;
  return 0;
}
