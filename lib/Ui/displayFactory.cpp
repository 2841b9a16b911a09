/*
 * Keeps one table for the whole program from display names to the functions that make them.
 * MakeDisplay looks a name up and calls its maker, or falls back to a RecordingDisplay. That
 * display's handlers turn their arguments into a line of text and pass it to Record, which keeps a
 * bounded log; its key and character handlers answer false, so the input counts as not taken.
 */
#include "lib/Ui/displayFactory.hpp"

#include "lib/Ui/briefingDisplays.hpp"

#include <cstdio>
#include <map>
#include <utility>

namespace {
// Built on first use, so makers registered before main find it; the
// displays of this library are installed with it, so no program can lose
// them to the linker.
std::map<std::string, DisplayMaker> &Makers() {
  static std::map<std::string, DisplayMaker> makers = {
      {"DisplayMainMap", [](const DisplayArguments &) { return CreateDisplayMainMap(); }},
  };
  return makers;
}

// Puts a space before each number, so {65, 1, 0} gives " 65 1 0" and follows the call's name
// directly.
std::string Numbers(std::initializer_list<int64_t> values) {
  std::string text;
  for (int64_t value : values) text += " " + std::to_string(value);
  return text;
}
} // namespace

DisplayMaker RegisterDisplayMaker(const char *name, DisplayMaker maker) {
  std::map<std::string, DisplayMaker> &makers = Makers();
  auto found = makers.find(name);
  // Moved out before the entry is overwritten or erased, so the caller can register it again
  // later.
  DisplayMaker previous = found != makers.end() ? std::move(found->second) : DisplayMaker();
  if (maker) makers[name] = std::move(maker);
  else if (found != makers.end()) makers.erase(found);
  return previous;
}

Ref<Display> MakeDisplay(const char *name, const DisplayArguments &arguments) {
  const std::map<std::string, DisplayMaker> &makers = Makers();
  auto found = makers.find(name);
  if (found != makers.end()) return found->second(arguments);
  return Ref<Display>(new RecordingDisplay(name, arguments));
}

bool RecordingDisplay::DoKeyDown(int32_t key) {
  Record("keyDown" + Numbers({key}));
  return false;
}

bool RecordingDisplay::DoKeyUp(int32_t key) {
  Record("keyUp" + Numbers({key}));
  return false;
}

bool RecordingDisplay::DoChar(uint32_t character, uint32_t repeat, uint32_t flags) {
  Record("char" + Numbers({character, repeat, flags}));
  return false;
}

bool RecordingDisplay::DoIMEChar(uint32_t character, uint32_t repeat, uint32_t flags) {
  Record("imeChar" + Numbers({character, repeat, flags}));
  return false;
}

bool RecordingDisplay::DoIMEComposition(uint32_t character, uint32_t flags) {
  Record("imeComposition" + Numbers({character, flags}));
  return false;
}

void RecordingDisplay::OnDraw(EntityAI *vehicle, float alpha) {
  char text[48];
  std::snprintf(text, sizeof text, vehicle ? "draw vehicle %g" : "draw %g", double(alpha));
  Record(text);
}

void RecordingDisplay::Record(std::string call) {
  // Makes room before the append: with 256 calls kept, 256 - 256 + 1 = 1 old call goes and the
  // size is 256 again.
  if (_calls.size() >= KeptCalls) _calls.erase(_calls.begin(), _calls.begin() + (_calls.size() - KeptCalls + 1));
  _calls.push_back(std::move(call));
}
