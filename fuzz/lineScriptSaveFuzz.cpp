// Saved line scripts: an archive of any classes and values (the first byte
// picks the text or the binary database form) loaded in both passes, then
// stepped once.
#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "fuzz/lineScriptFuzzSetup.hpp"
#include "lib/World/glob.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  LineScriptFuzzScope scope;
  GameState &state = LineScriptFuzzState();
  scope.GetWorld().GetMissionNamespace()->Clear();
  Ref<GameDataNamespace> previousNamespace = state.SetCurrentNamespace(scope.GetWorld().GetMissionNamespace());
  const int32_t previousTime = Glob().time;
  Glob().time = 1000;
  {
    const bool binary = data[0] & 1;
    QIStrStream in(data + 1, static_cast<uint32_t>(size - 1));
    ParamArchiveLoad ar(in, &state, binary);
    if (ar.IsLoaded()) {
      Ref<Script> script = new Script(state);
      if (script->Serialize(ar) == LSOK) {
        ar.SetPass(2);
        if (script->Serialize(ar) == LSOK) {
          Glob().time = 5000;
          (void)script->Simulate();
        }
      }
    }
  }
  Glob().time = previousTime;
  state.SetCurrentNamespace(previousNamespace);
  return 0;
}
