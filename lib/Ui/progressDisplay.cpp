/*
 * Builds the loading screens, animates them on each update and writes their calls to one shared
 * record. The base screen turns an update into a busy animation and a progress position. The world
 * and mission screens load their own resources, then show their texts. Both keep a switch time
 * against the application clock and test it at the start of an update, so a change of variant or
 * briefing section comes before the base update touches the controls. Without updates they do not
 * switch. The creators at the end record the request first, then make the screen.
 */
#include "lib/Ui/progressDisplay.hpp"

#include <cmath>
#include <cstdio>

#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/briefing.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/staticControls.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int32_t LoadingText1IDC = 101, LoadingText2IDC = 102, LoadingBusyIDC = 103, LoadingProgressIDC = 104;
constexpr int32_t LoadingBriefingIDC = 56;
// The time between two variants or briefing sections (ms).
constexpr uint32_t LoadingSwitchMs = 10000;
// The period of the busy animation's rise (ms).
constexpr float LoadingBusyMs = 3000;

// Joins the call, a space, the title and the rest, which brings its own leading space. A null
// title is written as empty, because a std::string may not be given a null pointer.
void ProgressNote(const char *what, const RString &title, const char *rest = "") {
  std::string line(what);
  line += ' ';
  line += title.Data() ? title.Data() : "";
  line += rest;
  ProgressDisplayRecord().push_back(line);
}

const char *ProgressText(const RString &text) { return text.Data() ? text.Data() : ""; }

float LoadingGlobalRandom() { return GRandGen.NextFloat(); }
LoadingRandomSource GLoadingRandom = LoadingGlobalRandom;

// Whether the application time has reached the switch time (the clock may
// wrap).
bool LoadingSwitchDue(uint32_t due) { return uint32_t(GetAppTimeMs()) - due < 0x80000000u; }
// The sum may wrap with the clock. For a switch time of 100 after the wrap, a clock of 0xFFFFFFF0
// gives the difference 0xFFFFFF8C, in the upper half, so LoadingSwitchDue answers no; at clock 100
// the difference is 0 and the switch is due.
uint32_t LoadingNextSwitch() { return uint32_t(GetAppTimeMs()) + LoadingSwitchMs; }

// A missing control, or one that holds no text, is passed over, so a resource may leave out either
// text.
void LoadingSetText(ControlsContainer &screen, int32_t idc, const RString &text) {
  if (IControl *control = screen.GetCtrl(idc))
    if (ITextContainer *holder = GetTextContainer(control)) holder->SetText(text);
}

} // namespace

std::vector<std::string> &ProgressDisplayRecord() {
  // Built at the first call, so the record is ready however early a screen writes to it.
  static std::vector<std::string> record;
  return record;
}

LoadingRandomSource SetLoadingRandomSource(LoadingRandomSource source) {
  const LoadingRandomSource previous = GLoadingRandom;
  // Null puts the global generator back, so the source can be called without a test.
  GLoadingRandom = source ? source : LoadingGlobalRandom;
  return previous;
}

// ---- the plain screen ----

ProgressDisplay::ProgressDisplay(const RString &resource, const RString &title, bool loadResource)
    : _resource(resource), _title(title) {
  std::string line("create ");
  line += ProgressText(resource);
  ProgressNote(line.c_str(), title);
  // A derived screen leaves here with its creation already recorded. It sets the cursor and the
  // texts itself through ShowTexts, once its own controls are loaded.
  if (!loadResource) return;
  if (ParamEntryPtr cls = FindMissionOrGlobalClass(resource.Data())) LoadFromClass(*cls);
  SetCursor(nullptr);
  LoadingSetText(*this, LoadingText1IDC, title);
}

ProgressDisplay::ProgressDisplay(const RString &resource, const RString &title)
    : ProgressDisplay(resource, title, true) {}

void ProgressDisplay::ShowTexts(const RString &text, const RString &text2) {
  SetCursor(nullptr);
  LoadingSetText(*this, LoadingText1IDC, text);
  LoadingSetText(*this, LoadingText2IDC, text2);
}

void ProgressDisplay::Attach() { ProgressNote("attach", _title); }
void ProgressDisplay::Detach() { ProgressNote("detach", _title); }

void ProgressDisplay::Update(int32_t timeMs, int32_t current, int32_t total) {
  char rest[48];
  std::snprintf(rest, sizeof rest, " %d %d %d", int(timeMs), int(current), int(total));
  ProgressNote("update", _title, rest);
  // The time in busy periods: the whole part counts rises and falls, the fraction is the place
  // within one.
  const float e = float(timeMs) / LoadingBusyMs;
  if (IControl *busy = GetCtrl(LoadingBusyIDC)) {
    if (auto *bar = dynamic_cast<CProgressBar *>(busy)) {
      // A triangle wave: up from 0 to 1 in one period, back in the next.
      const float f = 2 * (e / 2 - std::floor(e / 2));
      bar->SetRange(0, 1);
      // f runs from 0 to just under 2. At 4500 ms e is 1.5 and f is 1.5, so the bar stands at 0.5
      // on its way down.
      bar->SetPos(f <= 1 ? f : 2 - f);
    } else if (auto *animation = dynamic_cast<CAnimatedTexture *>(busy)) {
      // Only the fraction counts, so the phase jumps back to 0 at each full period: 4500 ms gives
      // 0.5, 6000 ms gives 0.
      animation->SetPhase(e - std::floor(e));
    }
  }
  // The cast of a null control is null too, so a missing control and one of another type are both
  // skipped.
  if (auto *progress = dynamic_cast<CProgressBar *>(GetCtrl(LoadingProgressIDC))) {
    progress->ShowCtrl(total != 0);
    // A total of 0 would make an empty range; the hidden bar keeps its former range and position
    // instead.
    if (total != 0) {
      progress->SetRange(0, float(total));
      progress->SetPos(float(current));
    }
  }
}

void ProgressDisplay::OnDraw(EntityAI *vehicle, float alpha) {
  char rest[32];
  std::snprintf(rest, sizeof rest, " %g", double(alpha));
  ProgressNote("draw", _title, rest);
  Display::OnDraw(vehicle, alpha);
}

void ProgressDisplay::SetFade(float fade) {
  char rest[32];
  std::snprintf(rest, sizeof rest, " %g", double(fade));
  ProgressNote("fade", _title, rest);
}

// ---- the world's screen ----

ProgressDisplayLoadIsland::ProgressDisplayLoadIsland(const RString &text, const RString &text2)
    : ProgressDisplay(RString("RscDisplayLoading"), text, false), _text(text), _text2(text2) {
  // Only members that are classes count as variants. A missing class on the way leaves the list
  // empty, and the screen then has no variant.
  if (ParamEntryPtr loading = Pars().FindEntry("RscDisplayLoading"); loading && loading->IsClass())
    if (ParamEntryPtr variants = loading->FindEntry("Variants"); variants && variants->IsClass())
      for (int i = 0; i < variants->GetEntryCount(); ++i)
        if (ParamEntryPtr member = variants->GetEntry(i); member && member->IsClass())
          _variants.Add(RString(member->GetName().Data()));
  NextVariant();
}

void ProgressDisplayLoadIsland::NextVariant() {
  // Set before the early return, so that a screen without variants also waits the full interval
  // before it tries again. Counting from now means a long gap between updates brings one switch,
  // not several.
  _nextSwitch = LoadingNextSwitch();
  if (_variants.Size() == 0) return;
  // Holds the indexes not yet shown in this round. It is refilled only when empty, so a new round
  // may open with the variant that closed the last one.
  if (_pendingVariants.Size() == 0)
    for (int i = 0; i < _variants.Size(); ++i) _pendingVariants.Add(i);
  const float r = GLoadingRandom();
  // Maps the random number to equal shares of the pending list. With three pending, 0.5 gives 1.5
  // - 0.5 = 1 and 0.9 gives 2.2, rounded to 2. At the ends of the range rounding may step outside
  // the list, which the two clamps catch.
  int c = RoundToInt(r * float(_pendingVariants.Size()) - 0.5f);
  if (c < 0) c = 0;
  if (c >= _pendingVariants.Size()) c = _pendingVariants.Size() - 1;
  _variant = _variants[_pendingVariants[c]];
  Init();
  ParamEntryPtr cls = Pars() >> "RscDisplayLoading";
  if (cls) cls = cls >> "Variants";
  if (cls) cls = cls >> _variant.Data();
  if (cls && cls->IsClass()) LoadFromClass(*cls);
  // Each variant brings its own controls, so the kept texts must be put into them again.
  ShowTexts(_text, _text2);
  // Removed by its place in the pending list, not by the variant's index; c must still be the
  // place chosen above.
  _pendingVariants.Delete(c);
}

void ProgressDisplayLoadIsland::Update(int32_t timeMs, int32_t current, int32_t total) {
  if (LoadingSwitchDue(_nextSwitch)) NextVariant();
  ProgressDisplay::Update(timeMs, current, total);
}

// ---- the mission's screen ----

namespace {
// The side whose briefing the mission screen shows: in a network game the
// local player's as the session knows it (4 when it knows none), else the
// side of the mission's player.
int32_t LoadingPlayerSide() {
  const NetworkManager &network = NetworkManager::GetInstance();
  if (!network.GetClient()) return GPlayerSide;
  const NetworkManager::PlayerInfo *info = network.FindPlayerInfo(network.GetPlayer());
  return info ? info->side : 4;
}
} // namespace

ProgressDisplayLoadMission::ProgressDisplayLoadMission(const RString &briefingFile, const RString &text,
                                                       const RString &text2)
    : ProgressDisplay(RString("RscDisplayLoadMission"), text, false) {
  LoadDisplayResource("RscDisplayLoadMission");
  ShowTexts(text, text2);
  if (IControl *control = GetCtrl(LoadingBriefingIDC)) {
    control->EnableCtrl(false);
    // A control of another type leaves the briefing null. The screen is then still used, only
    // without sections, since IsEmptyBriefing needs a briefing control.
    _briefing = dynamic_cast<CHTML *>(control);
  }
  if (_briefing) {
    (void)_briefing->Load(briefingFile);
    const int32_t side = LoadingPlayerSide();
    // Added first, so the plan is the section the screen opens with when the briefing has one.
    if (_briefing->FindSection("Plan") >= 0) {
      PrepareBriefingPlan(*_briefing, side);
      _sections.Add(RString("__PLAN"));
    }
    if (const int main = FindBriefingMainSection(*_briefing, side); main >= 0) {
      // FindBriefingMainSection answers with an index, while NextSection switches by name; the
      // added name joins the two.
      _briefing->AddName(main, RString("__BRIEFING"));
      _sections.Add(RString("__BRIEFING"));
    }
  }
  _nextSection = 0;
  // Without a briefing control this only starts the switch time. A briefing without sections skips
  // it, as CreateLoadMissionDisplay drops that screen.
  if (!_briefing || _sections.Size() > 0) NextSection();
}

void ProgressDisplayLoadMission::NextSection() {
  if (_briefing && _sections.Size() > 0) {
    // The index is left one past the section shown. With two sections it reaches 2 after the
    // second and returns to 0 here.
    if (_nextSection >= _sections.Size()) _nextSection = 0;
    (void)_briefing->SwitchSection(_sections[_nextSection].Data());
    ++_nextSection;
  }
  _nextSwitch = LoadingNextSwitch();
}

void ProgressDisplayLoadMission::Update(int32_t timeMs, int32_t current, int32_t total) {
  if (LoadingSwitchDue(_nextSwitch)) NextSection();
  ProgressDisplay::Update(timeMs, current, total);
}

// ---- the creators ----

Ref<ProgressDisplay> CreateProgressDisplay(const RString &text, const RString &resource) {
  // The constructor takes the resource first, the reverse of this function's order; both are
  // strings, so a swap would still compile.
  return new ProgressDisplay(resource, text);
}

Ref<ProgressDisplay> CreateNotFreezeDisplay(const RString &text) {
  return CreateProgressDisplay(text, RString(ProgressDisplayResource));
}

Ref<ProgressDisplay> CreateLoadIslandDisplay(const RString &text, const RString &text2) {
  ProgressDisplayRecord().push_back(std::string("loading island ") + ProgressText(text) + "|" + ProgressText(text2));
  return new ProgressDisplayLoadIsland(text, text2);
}

Ref<ProgressDisplay> CreateLoadMissionDisplay(const RString &briefingFile, const RString &text, const RString &text2) {
  // Recorded before the screen exists, so the line stays even when the screen is dropped below.
  ProgressDisplayRecord().push_back(std::string("loading mission ") + ProgressText(briefingFile) + "|" +
                                    ProgressText(text) + "|" + ProgressText(text2));
  // The briefing's sections are known only after construction, so the screen must be built before
  // it can be refused.
  Ref<ProgressDisplayLoadMission> screen(new ProgressDisplayLoadMission(briefingFile, text, text2));
  // A briefing with nothing to show drops the screen: the reference goes,
  // and the screen with its controls and its briefing with it.
  if (screen->IsEmptyBriefing()) return Ref<ProgressDisplay>();
  return Ref<ProgressDisplay>(screen);
}
