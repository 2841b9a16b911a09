// The video options screen: the video settings' items bound to the
// screen's controls, the follow-ups of a choice, OK, Cancel and Default.
#include <cmath>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/optionsDisplays.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Ui/videoSettings.hpp"

namespace {

// The lists in the order they are filled, refreshed and written back.
constexpr int32_t VideoOptionLists[] = {
    VideoIdc::SceneComplexity, VideoIdc::QualityLevelA,  VideoIdc::QualityLevelB,   VideoIdc::ShadingQuality,
    VideoIdc::ShadowQuality,   VideoIdc::TerrainGrid,    VideoIdc::DisplayModeList, VideoIdc::RefreshRate,
    VideoIdc::QualityLevelK,   VideoIdc::QualityLevelD,  VideoIdc::Anisotropy,      VideoIdc::Postprocess,
    VideoIdc::Aspect,          VideoIdc::InterfaceScale, VideoIdc::RenderResolution};
// Sliders have a table of their own because RefreshAll finds and redraws them through other calls
// than the lists. The overall quality is in neither table, so a walk over both passes it by and
// the handlers refill it separately.
constexpr int32_t VideoOptionSliders[] = {VideoIdc::Gamma, VideoIdc::Brightness, VideoIdc::ViewDistance};

CListBoxContainer *VideoOptionList(const ControlsContainer &screen, int32_t idc) {
  // The result is null both for a missing control and for one that is no CListBoxContainer, so
  // callers test a single pointer.
  IControl *control = screen.GetCtrl(idc);
  return control ? dynamic_cast<CListBoxContainer *>(GetListBoxContainer(control)) : nullptr;
}

// The interface scale kept for the restart check and for Cancel: the one
// at opening when it is a scale the screen offers a range for.
float VideoScaleAtOpen(float scale) { return scale > 0.5f && scale <= 1.0f ? scale : 0.85f; }

// The parsed profile is dropped on return; only the success of the parse counts, as the condition
// in ReapplyAspect.
bool VideoProfileReadable() {
  ParamFile profile;
  return ParseUserParams(profile);
}

} // namespace

DisplayOptionsVideo::DisplayOptionsVideo(Display *parent, bool enableSimulation)
    : OptionsDisplay(VideoListItems(), VideoSliderItems(), VideoToggleItems(), enableSimulation) {
  (void)parent;
  LoadOptions("RscDisplayOptionsVideo");
  // OnOK compares the final aspect and scale with these two records, and OnCancel writes the scale
  // back. An opening scale of 0.5 lies just outside the accepted range and is recorded as 0.85.
  if (GEngine) _aspectAtOpen = GEngine->GetViewSettings();
  _scaleAtOpen = VideoScaleAtOpen(IGUIScale);
}

// An idc without a list item is passed over. A silent refill raises no selection event, which
// matters for pairs such as QualityLevelA and QualityLevelB: each refills the other, and events
// would send them round in a circle.
void DisplayOptionsVideo::RefillList(int32_t idc, bool silent) {
  if (const OptionListItem *item = _items.FindList(idc)) FillList(*this, *item, silent);
}

void DisplayOptionsVideo::ReapplyAspect() {
  if (GEngine && VideoProfileReadable()) ApplyAspect(GEngine->GetViewSettings());
}

void DisplayOptionsVideo::SelectScaleForHeight() {
  CListBoxContainer *list = VideoOptionList(*this, VideoIdc::InterfaceScale);
  // A list of three rows or fewer keeps the selection it has.
  if (!list || list->GetSize() <= 3) return;
  const int32_t height = GEngine ? GEngine->Height() : 0;
  // The row is selected with the event, so it passes through OnLBSelChanged like a user's choice:
  // the item takes the row, then FollowSelection refills the scale list and reapplies the aspect.
  list->SetCurSel(DefaultInterfaceScaleLevel(height), true);
}

void DisplayOptionsVideo::OnLBSelChanged(IControl *control, int32_t row) {
  if (row < 0 || !control || !GetListBoxContainer(control)) return;
  const int32_t idc = control->GetIDC();
  // The overall quality is no setting of its own: its follow-up applies
  // the presets.
  if (idc != VideoIdc::OverallQuality) (void)_items.OnLBSelChanged(idc, row);
  // The item has taken the new row by now, so the follow-ups refill from the new value. The
  // overall quality is refilled last because a follow-up can itself change settings.
  FollowSelection(idc);
  RefillList(VideoIdc::OverallQuality, true);
}

void DisplayOptionsVideo::FollowSelection(int32_t idc) {
  switch (idc) {
  case VideoIdc::DisplayModeList:
    // The rates are marked stale before the refill below, which needs those of the new mode.
    MarkRefreshRatesStale();
    RefillList(VideoIdc::RefreshRate, true);
    SelectScaleForHeight();
    RefillList(VideoIdc::InterfaceScale, true);
    RefillList(VideoIdc::RenderResolution, true);
    ReapplyAspect();
    break;
  // Each of these pairs limits the other.
  case VideoIdc::QualityLevelA:
    RefillList(VideoIdc::QualityLevelB, true);
    break;
  case VideoIdc::QualityLevelB:
    RefillList(VideoIdc::QualityLevelA, true);
    break;
  case VideoIdc::QualityLevelK:
    RefillList(VideoIdc::QualityLevelD, true);
    break;
  case VideoIdc::QualityLevelD:
    RefillList(VideoIdc::QualityLevelK, true);
    break;
  case VideoIdc::OverallQuality:
    if (CListBoxContainer *list = VideoOptionList(*this, idc)) {
      // The row counts the quality in steps of 256: row 0 gives 0 and row 2 gives 512, the value
      // OnDefault falls back on without an engine. With no row selected, no preset is applied.
      const int32_t row = list->GetCurSel();
      if (row >= 0) SetOverallQuality(row * 256);
    }
    break;
  case VideoIdc::Aspect:
  case VideoIdc::InterfaceScale:
    RefillList(VideoIdc::InterfaceScale, true);
    ReapplyAspect();
    break;
  default:
    break;
  }
}

void DisplayOptionsVideo::OnSliderPosChanged(IControl *control, float position) {
  if (!control || !GetSliderContainer(control)) return;
  const int32_t idc = control->GetIDC();
  (void)_items.OnSliderPosChanged(idc, position);
  // A new view distance may rule out the chosen terrain grid: the nearest
  // one still offered is applied through the list's event.
  if (idc == VideoIdc::ViewDistance) RefillList(VideoIdc::TerrainGrid, false);
  RefillList(VideoIdc::OverallQuality, true);
}

void DisplayOptionsVideo::OnButtonClicked(int32_t idc) {
  if (idc == VideoIdc::WBuffer)
    if (IControl *control = GetCtrl(idc); control && GetTextContainer(control)) (void)_items.OnButtonClicked(idc);
  RouteButton(idc, IDCDefault);
  RefillList(VideoIdc::OverallQuality, true);
}

void DisplayOptionsVideo::SetOverallQuality(int32_t quality) {
  ApplyOverallQualityPreset(quality);
  // The preset changes settings behind the controls, so the lists, the sliders and the toggle are
  // all shown anew. The refills are silent, so showing a value does not apply it again.
  RefreshAll();
  RefillList(VideoIdc::OverallQuality, true);
}

void DisplayOptionsVideo::RefreshAll() {
  for (int32_t idc : VideoOptionLists) RefillList(idc, true);
  for (int32_t idc : VideoOptionSliders)
    if (const OptionSliderItem *slider = _items.FindSlider(idc)) RefreshSlider(*this, *slider);
  if (const OptionToggleItem *toggle = _items.FindToggle(VideoIdc::WBuffer)) RefreshToggle(*this, *toggle);
}

void DisplayOptionsVideo::OnOK() {
  ParamFile profile;
  // The existing profile is read first and SaveConfig writes into it. If it cannot be parsed
  // nothing is saved, but the restart check and the exit below still run.
  if (ParseUserParams(profile) && GEngine) {
    GEngine->SaveConfig(profile);
    (void)profile.SaveToOwnName();
  }
  const EngineViewSettings now = GEngine ? GEngine->GetViewSettings() : EngineViewSettings();
  // The scale is compared with a tolerance because it is a float: going from 0.85 to 0.7 asks for
  // a restart, a rounding difference below 0.001 does not.
  if (std::fabs(_scaleAtOpen - IGUIScale) > 0.001f || now.fovLeft != _aspectAtOpen.fovLeft ||
      now.fovTop != _aspectAtOpen.fovTop)
    ShowRestartNeeded();
  // An exit code of 0 or more is already decided and stays as it is.
  if (GetExitCode() < 0) Exit(1);
}

void DisplayOptionsVideo::OnCancel() {
  for (int32_t idc : VideoOptionLists) _items.RestoreValue(idc);
  for (int32_t idc : VideoOptionSliders) _items.RestoreValue(idc);
  _items.RestoreValue(VideoIdc::WBuffer);
  // The scale is put back before ReapplyAspect, so that the aspect is applied with the restored
  // scale in place.
  IGUIScale = _scaleAtOpen;
  ReapplyAspect();
  if (GetExitCode() < 0) Exit(2);
}

void DisplayOptionsVideo::OnDefault() {
  _items.SetDefault(VideoIdc::Gamma);
  _items.SetDefault(VideoIdc::Brightness);
  _items.SetDefault(VideoIdc::WBuffer);
  for (int32_t idc : {VideoIdc::Gamma, VideoIdc::Brightness})
    if (const OptionSliderItem *slider = _items.FindSlider(idc)) RefreshSlider(*this, *slider);
  SelectScaleForHeight();

  const bool windowed = GEngine && GEngine->IsWindowed();
  float ratio = 0;
  // A window is judged by its own shape, so 1280 by 720 gives about 1.78, while full screen takes
  // MonitorAspect. A height of 0 gives ratio 0 instead of a division by zero, and the engine's
  // current settings are then applied again.
  if (windowed) ratio = GEngine->Height() > 0 ? float(GEngine->Width()) / float(GEngine->Height()) : 0.0f;
  else ratio = MonitorAspect;
  if (ratio > 0) ApplyAspect(BuildAspect(ratio, false));
  else if (GEngine) ApplyAspect(GEngine->GetViewSettings());
  if (windowed) {
    // The presets are built again around the new record, and Cancel keeps
    // the aspect Default chose.
    ClearAspectPresets();
    _items.SetKeptValue(VideoIdc::Aspect, VideoListItem(VideoIdc::Aspect).get());
  }
  RefillList(VideoIdc::Aspect, true);
  _items.SetDefault(VideoIdc::QualityLevelB);
  // The preset comes last because SetOverallQuality also refreshes the controls, which then show
  // the defaults set above.
  SetOverallQuality(GEngine ? GEngine->GetDefaultOverallQuality() : 512);
}

Ref<Display> CreateDisplayOptionsVideo(Display *parent, bool enableSimulation) {
  return Ref<Display>(new DisplayOptionsVideo(parent, enableSimulation));
}
