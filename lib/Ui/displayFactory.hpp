#pragma once
// The displays the world asks for by name: by class ("DisplayMain",
// "DisplayMainMap", the message boxes, ...) or by resource class
// ("RscMiniMap"). The subsystem that owns a display registers how it is
// made; a name nobody registered gives a RecordingDisplay, which answers as
// the base display does and writes down what it was asked.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Ui/uiDisplays.hpp"

// What a display is made with besides its name: the user-file notice that
// "UserFileErrorMsg" shows (folder, file name, message) and its flag byte;
// empty for the others.
struct DisplayArguments {
  RString folder, file, message;
  uint8_t flag = 0;
};

using DisplayMaker = std::function<Ref<Display>(const DisplayArguments &arguments)>;

// Installs the maker of the name (compared exactly) and answers the one it
// replaces (empty when none); an empty maker removes the name's maker.
DisplayMaker RegisterDisplayMaker(const char *name, DisplayMaker maker);
// A new display of the name from its maker, else a RecordingDisplay.
Ref<Display> MakeDisplay(const char *name, const DisplayArguments &arguments = DisplayArguments());

// The display of a name no maker is registered for. Its calls, in order:
// "keyDown <key>", "keyUp <key>", "char <c> <repeat> <flags>",
// "imeChar <c> <repeat> <flags>", "imeComposition <c> <flags>",
// "mapHidden", "mapShown", "simulate" ("simulate vehicle" with a vehicle),
// "refresh", "draw <alpha>" (alpha as %g; "draw vehicle
// <alpha>" when drawn for a vehicle), "cursor". Only the latest KeptCalls
// calls are kept: a display asked every frame of a long game would
// otherwise grow without end.
class RecordingDisplay : public Display {
public:
  static constexpr size_t KeptCalls = 256;
  RecordingDisplay(const char *name, const DisplayArguments &arguments) : _name(name), _arguments(arguments) {}
  const RString &GetName() const { return _name; }
  const DisplayArguments &GetArguments() const { return _arguments; }
  const std::vector<std::string> &Calls() const { return _calls; }

  bool DoKeyDown(int32_t key) override;
  bool DoKeyUp(int32_t key) override;
  bool DoChar(uint32_t character, uint32_t repeat, uint32_t flags) override;
  bool DoIMEChar(uint32_t character, uint32_t repeat, uint32_t flags) override;
  bool DoIMEComposition(uint32_t character, uint32_t flags) override;
  void OnMapHidden() override { Record("mapHidden"); }
  void OnMapShown() override { Record("mapShown"); }
  void OnSimulate(EntityAI *vehicle) override { Record(vehicle ? "simulate vehicle" : "simulate"); }
  void Refresh() override { Record("refresh"); }
  void OnDraw(EntityAI *vehicle, float alpha) override;
  void DrawMouseCursor() override { Record("cursor"); }

private:
  // Appends the call, dropping the oldest once KeptCalls are kept.
  void Record(std::string call);

  RString _name;
  DisplayArguments _arguments;
  std::vector<std::string> _calls;
};
