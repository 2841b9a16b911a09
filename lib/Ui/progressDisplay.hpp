#pragma once
// Loading screens: displays without a parent that the world's progress
// reporting (and a display's busy indicator) updates and draws while the
// normal frame loop does not run. Their controls by idc: 101 and 102 the
// texts, 103 the busy animation (a progress bar or an animated texture),
// 104 the progress of the work (a progress bar) and 56 the briefing of the
// mission screen (an HTML control).
//
// Every screen also writes its calls to one record, so that tests see the
// screens that code made and used inside.
#include <cstdint>
#include <string>
#include <vector>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Ui/uiDisplays.hpp"

constexpr const char *ProgressDisplayResource = "RscDisplayNotFreeze";

class ProgressDisplay : public Display, public IProgressDisplay {
public:
  // The screen of the resource class, looked up in the current mission's
  // configuration, then in the global one (a missing class leaves it
  // without controls); the cursor off and control 101 showing the title.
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
  // The busy animation of control 103 at the time: a progress bar runs a
  // triangle wave from 0 up to 1 in 3 s and back in the next 3 s, an
  // animated texture one cycle every 3 s. Control 104 shows current of
  // total, hidden for total 0.
  void Update(int32_t timeMs, int32_t current, int32_t total) override;
  virtual void SetFade(float fade);
  // Drawn over the scene (the head-up display draws a loading screen or a
  // wait display so); recorded.
  void OnDraw(EntityAI *vehicle, float alpha) override;

protected:
  // The screen of a derived class, which loads its own resource.
  ProgressDisplay(const RString &resource, const RString &title, bool loadResource);
  // The cursor off; controls 101 and 102, when they hold text, show the
  // texts.
  void ShowTexts(const RString &text, const RString &text2);

private:
  RString _resource;
  RString _title;
};

// The loading screen of a world: a variant of "RscDisplayLoading" >>
// "Variants" chosen at random, every variant once before any repeats, a
// new one every 10 s of application time.
class ProgressDisplayLoadIsland : public ProgressDisplay {
public:
  ProgressDisplayLoadIsland(const RString &text, const RString &text2);
  // The next variant once the switch time is reached, then the screen's
  // update.
  void Update(int32_t timeMs, int32_t current, int32_t total) override;
  const AutoArray<RString> &GetVariants() const { return _variants; }
  // The variant shown; empty for none.
  const RString &GetVariant() const { return _variant; }

private:
  void NextVariant();

  AutoArray<RString> _variants;
  AutoArray<int> _pendingVariants;
  uint32_t _nextSwitch = 0;
  RString _text, _text2;
  RString _variant;
};

// The loading screen of a mission ("RscDisplayLoadMission"): the sections
// of the mission's briefing in control 56 ("__PLAN", the plan prepared for
// the player's side, and "__BRIEFING", the side's main section), one after
// another every 10 s of application time.
class ProgressDisplayLoadMission : public ProgressDisplay {
public:
  ProgressDisplayLoadMission(const RString &briefingFile, const RString &text, const RString &text2);
  void Update(int32_t timeMs, int32_t current, int32_t total) override;
  const AutoArray<RString> &GetSections() const { return _sections; }
  CHTML *GetBriefing() const { return _briefing.GetRef(); }
  // A briefing control without a section to show: the screen is not used.
  bool IsEmptyBriefing() const { return _briefing && _sections.Size() == 0; }

private:
  void NextSection();

  AutoArray<RString> _sections;
  int _nextSection = 0;
  Ref<CHTML> _briefing;
  uint32_t _nextSwitch = 0;
};

// The plain loading screen of the class (see ProgressDisplay).
Ref<ProgressDisplay> CreateProgressDisplay(const RString &text, const RString &resource);
// The busy screen "RscDisplayNotFreeze".
Ref<ProgressDisplay> CreateNotFreezeDisplay(const RString &text);
// The world's loading screen, recorded as "loading island <text>|<text2>".
Ref<ProgressDisplay> CreateLoadIslandDisplay(const RString &text, const RString &text2);
// The mission's loading screen, recorded as "loading mission
// <briefing>|<text>|<text2>"; none when its briefing control has nothing to
// show (the screen is released with all it holds).
Ref<ProgressDisplay> CreateLoadMissionDisplay(const RString &briefingFile, const RString &text, const RString &text2);

// The source of the variant choice, a number in [0, 1): the global
// generator unless a test installs its own. Answers the one before.
using LoadingRandomSource = float (*)();
LoadingRandomSource SetLoadingRandomSource(LoadingRandomSource source);

// The calls of every progress display, in order: "create <resource>
// <title>", "attach <title>", "detach <title>", "update <title> <time>
// <current> <total>", "fade <title> <fade>", "draw <title> <alpha>".
std::vector<std::string> &ProgressDisplayRecord();
