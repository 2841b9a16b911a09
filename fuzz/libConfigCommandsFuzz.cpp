// Configuration text (classes, bases, nested arrays) parsed as the global
// configuration, then every entry that ">>" reaches from "configFile" (up to
// a bound) read with "getText", "getArray", "select" and "inheritsFrom", and
// its CONFIG value saved and loaded again in both passes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Commands/gameConfigCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// Bounds two things in RunConfigFuzz: the entries visited and the length of the pending stack. A
// root with 600 plain members leaves 512 waiting, and the walk ends after the root and 511 of
// those.
constexpr size_t ConfigFuzzMaxValues = 512;

// Each step needs the one before, so a refused save or load simply ends the round trip. The false
// given to SaveStream and to ParamArchiveLoad must agree, since it picks the form of the stream.
void SaveAndLoadConfigValue(GameState &state, GameValue &value) {
  ParamArchiveSave save(1, &state);
  if (value.Serialize(save) != LSOK) return;
  QOStrStream out;
  if (!save.SaveStream(out, false)) return;
  QIStrStream in(out.Data(), static_cast<uint32_t>(out.DataSize()));
  ParamArchiveLoad load(in, &state, false);
  if (!load.IsLoaded()) return;
  GameValue loaded;
  if (loaded.Serialize(load) != LSOK) return;
  // The second pass runs on the same archive and the same object as the first, and only once that
  // has succeeded.
  load.SetPass(2);
  (void)loaded.Serialize(load);
  (void)loaded.GetText();
  (void)loaded.IsEqualTo(value);
}

// An explicit stack walks the classes depth first, so deeply nested text costs heap and not call
// depth.
void RunConfigFuzz(GameState &state) {
  std::vector<GameValue> pending{ConfigGetRoot(&state)};
  size_t visited = 0;
  while (!pending.empty() && visited < ConfigFuzzMaxValues) {
    // Copied before pop_back destroys the stack's element; the copy also keeps the data behind
    // config alive when push_back moves the vector.
    GameValue value = pending.back();
    pending.pop_back();
    ++visited;
    (void)ConfigGetText(&state, value).GetString();
    (void)ConfigGetArray(&state, value).GetText();
    (void)ConfigGetBase(&state, value).GetText();
    (void)ConfigSelect(&state, value, GameValue(0.0f)).GetText();
    SaveAndLoadConfigValue(state, value);
    const auto *config = static_cast<const GameDataConfig *>(value.GetData());
    const ParamEntryPtr &entry = config->GetEntry();
    if (!entry || !entry->IsClass()) continue;
    const int count = entry->GetEntryCount();
    for (int i = 0; i < count && pending.size() < ConfigFuzzMaxValues; ++i) {
      const ParamEntryPtr member = entry->GetEntry(i);
      if (!member) continue;
      pending.push_back(ConfigGetEntry(&state, value, GameValue(member->GetName().GetString())));
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  static GameState *state = [] {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    auto *s = new GameState;
    RegisterGameStateExtTypes(*s);
    return s;
  }();
  // The configuration is global, so it is emptied on both sides of the input, even when parsing
  // fails.
  Pars().Clear();
  if (Pars().ParseText(reinterpret_cast<const char *>(data), size, "fuzz.cpp") == LSOK) RunConfigFuzz(*state);
  Pars().Clear();
  GFrameFunctions = previousFrame;
  return 0;
}
