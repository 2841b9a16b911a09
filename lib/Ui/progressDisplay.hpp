#pragma once
// The progress display screen, in its least form: a display made from a
// resource class ("RscDisplayNotFreeze" by default) with a title text, which
// a progress attaches, updates with its elapsed time and work, fades in and
// releases. Every display writes its calls to one record, so that tests see
// the screens that code made and used inside.
#include <cstdint>
#include <string>
#include <vector>

#include "Es/Strings/rString.hpp"
#include "lib/Ui/uiDisplays.hpp"

constexpr const char *ProgressDisplayResource = "RscDisplayNotFreeze";

// What the world and a display ask of a loading screen: its update with the
// elapsed time and work, its drawing, and its count.
class IProgressDisplay {
public:
  virtual ~IProgressDisplay() = default;
  virtual void Update(int32_t elapsedMs, int32_t position, int32_t total) = 0;
  virtual void Draw(float alpha) = 0;
  virtual int32_t AddRef() const = 0;
  virtual int32_t Release() const = 0;
};

class ProgressDisplay : public Display, public IProgressDisplay {
public:
  ProgressDisplay(const RString &resource, const RString &title);
  int32_t AddRef() const override { return Display::AddRef(); }
  int32_t Release() const override { return Display::Release(); }
  // The screen's chain drawn with no vehicle.
  void Draw(float alpha) override { DrawHUD(nullptr, alpha); }

  const RString &GetResource() const { return _resource; }
  const RString &GetTitle() const { return _title; }

  // A progress takes the display and lets it go.
  virtual void Attach();
  virtual void Detach();
  // The time since the progress started (ms) and its work done and total.
  void Update(int32_t elapsedMs, int32_t position, int32_t total) override;
  virtual void SetFade(float fade);
  // Drawn over the scene (the head-up display draws a loading screen or a
  // wait display so); recorded.
  void OnDraw(EntityAI *vehicle, float alpha) override;

private:
  RString _resource;
  RString _title;
};

// The loading screen of a mission start: the mission's save folder (empty
// for the plain screen), the text and the date text. Made by the two
// creators below, each recorded as "loading mission <folder>|<text>|<date>"
// and "loading plain <text>|<date>".
class LoadingDisplay : public ProgressDisplay {
public:
  LoadingDisplay(const RString &folder, const RString &text, const RString &date);
  const RString &GetFolder() const { return _folder; }
  const RString &GetDate() const { return _date; }

private:
  RString _folder, _date;
};
Ref<ProgressDisplay> CreateMissionLoadingDisplay(const RString &folder, const RString &text, const RString &date);
Ref<ProgressDisplay> CreatePlainLoadingDisplay(const RString &text, const RString &date);

// The calls of every progress display, in order: "create <resource>
// <title>", "attach <title>", "detach <title>", "update <title> <elapsed>
// <position> <total>", "fade <title> <fade>", "draw <title> <alpha>".
std::vector<std::string> &ProgressDisplayRecord();
