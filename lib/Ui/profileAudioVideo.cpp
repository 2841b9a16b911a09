// The profile editor's audio and video screens: the volumes, brightness,
// gamma and the subtitle and radio switches, applied live and put back on
// Cancel.
#include <cmath>

#include "El/Stringtable/stringtable.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/profileEditor.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/World/soundSystem.hpp"

namespace {

// Puts the volumes on one screen and brightness, gamma, subtitles and radio on another, passing a
// change on at once to the sound system, the engine or the global switches. Both screens run
// alike: the constructor keeps the opening values and loads the resource, during which
// OnCreateCtrl collects the control pointers, and then shows and applies the values. Button 2 puts
// the opening values back, while the default button leaves them alone. After an accepted close the
// parent reads the getters, which ask the controls and fall back to the opening value where a
// control is missing.
constexpr float ProfileBrightnessMin = 0.5f, ProfileBrightnessMax = 1.5f;
// Positions are -1 / gamma, so this range runs from gamma 0.5 (at -2) to gamma 2 (at -0.5), with
// gamma 1 at -1. It leaves out 0, which the way back, -1 / position, divides by.
constexpr float ProfileGammaPosMin = -2.0f, ProfileGammaPosMax = -0.5f;
constexpr float ProfileVideoLine = 0.05f, ProfileVideoPage = 0.25f;

CListBoxContainer *ProfileVideoList(IControl *control) {
  // Null for a missing control and for a list container of another kind, so each use of the result
  // checks it.
  return dynamic_cast<CListBoxContainer *>(GetListBoxContainer(control));
}

// The gamma slider works on -1 / gamma. A gamma that gives no number (a
// profile's "nan") stands for the engine's default, so that neither the
// slider nor the getter ever carries a NaN.
float GammaSliderPos(float gamma) {
  // Gamma 2 gives -0.5 and gamma 0.5 gives -2; a NaN passes through the division as a NaN and is
  // caught below.
  const float position = -1.0f / gamma;
  if (!std::isnan(position)) return position;
  return -1.0f / (GEngine ? GEngine->GetDefaultGamma() : 1.0f);
}

// An on/off list: row 0 off, row 1 on; a list without a selection is on.
bool ProfileSwitchOn(const CListBoxContainer *list, bool opening) {
  // The opening value counts only when the resource gave no list at all.
  return list ? list->GetCurSel() != 0 : opening;
}

// The order of the two strings fixes their meaning: ShowValues selects row 0 for off and row 1 for
// on, and OnLBSelChanged reads them the same way.
void FillProfileSwitch(CListBoxContainer *list, const char *offKey, const char *onKey) {
  if (!list) return;
  (void)list->AddString(LocalizeStringByName(offKey));
  (void)list->AddString(LocalizeStringByName(onKey));
}

} // namespace

// ---- audio ----

DisplayProfileAudio::DisplayProfileAudio(Display *, bool enableSimulation, float volumeCD, float volumeSpeech,
                                         float volumeFX)
    : _volumeCD(volumeCD), _volumeSpeech(volumeSpeech), _volumeFX(volumeFX) {
  // Loading comes first because it creates the controls; until OnCreateCtrl has run there are no
  // sliders to position.
  LoadDisplayResource("RscDisplayProfileAudio");
  SetIDD(IDD);
  // The caller can only switch simulation off; a resource that disables it stays disabled.
  SetEnableSimulation(GetEnableSimulation() && enableSimulation);
  if (_musicSlider) _musicSlider->SetThumbPos(volumeCD);
  if (_speechSlider) _speechSlider->SetThumbPos(volumeSpeech);
  if (_fxSlider) _fxSlider->SetThumbPos(volumeFX);
  if (!GSoundSystem) return;
  GSoundSystem->SetCDVolume(volumeCD);
  GSoundSystem->SetSpeechVolume(volumeSpeech);
  GSoundSystem->SetWaveVolume(volumeFX);
  // Called once after all three volumes are set, not after each one.
  GSoundSystem->AfterVolumeChange();
}

void DisplayProfileAudio::OnDestroy() {
  if (GSoundSystem) GSoundSystem->EndVolumeChanges();
  Display::OnDestroy();
}

Control *DisplayProfileAudio::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  switch (idc) {
  case IDCMusic: _musicSlider = GetSliderContainer(control); break;
  case IDCSpeech: _speechSlider = GetSliderContainer(control); break;
  case IDCEffects: _fxSlider = GetSliderContainer(control); break;
  default: break;
  }
  return control;
}

// Reads the volumes back from the sound system, so the sliders show what it holds even where that
// differs from the position asked for.
void DisplayProfileAudio::ShowVolumes() {
  if (!GSoundSystem) return;
  if (_musicSlider) _musicSlider->SetThumbPos(GSoundSystem->GetCDVolume());
  if (_speechSlider) _speechSlider->SetThumbPos(GSoundSystem->GetSpeechVolume());
  if (_fxSlider) _fxSlider->SetThumbPos(GSoundSystem->GetWaveVolume());
}

void DisplayProfileAudio::OnSliderPosChanged(IControl *control, float position) {
  if (!control || !GSoundSystem) return;
  switch (control->GetIDC()) {
  case IDCMusic: GSoundSystem->SetCDVolume(position); break;
  case IDCSpeech: GSoundSystem->SetSpeechVolume(position); break;
  case IDCEffects: GSoundSystem->SetWaveVolume(position); break;
  // A slider that is none of the three leaves before the sound system is told of a change.
  default: return;
  }
  GSoundSystem->AfterVolumeChange();
  ShowVolumes();
}

void DisplayProfileAudio::OnButtonClicked(int32_t idc) {
  switch (idc) {
  case 2:
    if (GSoundSystem) {
      GSoundSystem->SetCDVolume(_volumeCD);
      GSoundSystem->SetSpeechVolume(_volumeSpeech);
      GSoundSystem->SetWaveVolume(_volumeFX);
    }
    // An exit code that is already set is kept.
    if (GetExitCode() < 0) Exit(2);
    return;
  // The screen stays open and the opening values are not touched, so a Cancel after this still
  // returns to the volumes it was opened with.
  case IDCDefault:
    if (!GSoundSystem) return;
    GSoundSystem->SetCDVolume(GSoundSystem->GetDefaultCDVolume());
    GSoundSystem->SetSpeechVolume(GSoundSystem->GetDefaultSpeechVolume());
    GSoundSystem->SetWaveVolume(GSoundSystem->GetDefaultWaveVolume());
    GSoundSystem->AfterVolumeChange();
    ShowVolumes();
    return;
  default: Display::OnButtonClicked(idc); return;
  }
}

// The getters read the sliders, not the sound system. DisplayEditProfile calls them while the
// closed screen still exists and only for exit code 1.
float DisplayProfileAudio::GetVolumeCD() const { return _musicSlider ? _musicSlider->GetThumbPos() : _volumeCD; }
float DisplayProfileAudio::GetVolumeSpeech() const {
  return _speechSlider ? _speechSlider->GetThumbPos() : _volumeSpeech;
}
float DisplayProfileAudio::GetVolumeFX() const { return _fxSlider ? _fxSlider->GetThumbPos() : _volumeFX; }

// ---- video ----

DisplayProfileVideo::DisplayProfileVideo(Display *, bool enableSimulation, float brightness, float gamma,
                                         bool showTitles, bool showRadio)
    : _brightness(brightness), _gamma(gamma), _showTitles(showTitles), _showRadio(showRadio) {
  LoadDisplayResource("RscDisplayProfileVideo");
  SetIDD(IDD);
  SetEnableSimulation(GetEnableSimulation() && enableSimulation);
  // The range is set before ShowValues places the thumb, so the position is given in the slider's
  // final scale.
  if (_brightnessSlider) {
    _brightnessSlider->SetRange(ProfileBrightnessMin, ProfileBrightnessMax);
    _brightnessSlider->SetSpeed(ProfileVideoLine, ProfileVideoPage, 0);
  }
  if (_gammaSlider) {
    _gammaSlider->SetRange(ProfileGammaPosMin, ProfileGammaPosMax);
    _gammaSlider->SetSpeed(ProfileVideoLine, ProfileVideoPage, 0);
  }
  // The rows must exist before ShowValues selects one of them.
  FillProfileSwitch(_titlesList, "STR_OPT_SUBTITLES_DISABLED", "STR_OPT_SUBTITLES_ENABLED");
  FillProfileSwitch(_radioList, "STR_OPT_RADIO_DISABLED", "STR_OPT_RADIO_ENABLED");
  ShowValues(brightness, gamma, showTitles, showRadio);
  if (GEngine) {
    GEngine->SetBrightness(brightness);
    GEngine->SetGamma(gamma);
  }
  GShowTitles = showTitles;
  GShowRadio = showRadio;
}

// Moves the controls only; engine and global switches are set by the callers. Gamma arrives as a
// plain gamma and is turned into a slider position here.
void DisplayProfileVideo::ShowValues(float brightness, float gamma, bool showTitles, bool showRadio) {
  if (_brightnessSlider) _brightnessSlider->SetThumbPos(brightness);
  if (_gammaSlider) _gammaSlider->SetThumbPos(GammaSliderPos(gamma));
  if (_titlesList) _titlesList->SetCurSel(showTitles ? 1 : 0, true);
  if (_radioList) _radioList->SetCurSel(showRadio ? 1 : 0, true);
}

Control *DisplayProfileVideo::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  switch (idc) {
  case IDCBrightness: _brightnessSlider = GetSliderContainer(control); break;
  case IDCGamma: _gammaSlider = GetSliderContainer(control); break;
  case IDCTitles: _titlesList = ProfileVideoList(control); break;
  case IDCRadio: _radioList = ProfileVideoList(control); break;
  default: break;
  }
  return control;
}

void DisplayProfileVideo::OnSliderPosChanged(IControl *control, float position) {
  if (!control || !GEngine) return;
  // Brightness is used as it is, but a gamma position has to be turned back: -0.5 sets gamma 2.
  if (control->GetIDC() == IDCBrightness) GEngine->SetBrightness(position);
  else if (control->GetIDC() == IDCGamma) GEngine->SetGamma(-1.0f / position);
}

void DisplayProfileVideo::OnLBSelChanged(IControl *control, int32_t row) {
  if (!control) return;
  // Any row but 0 means on, the same rule ProfileSwitchOn uses when the choice is read at the end.
  if (control->GetIDC() == IDCTitles) GShowTitles = row != 0;
  else if (control->GetIDC() == IDCRadio) GShowRadio = row != 0;
}

void DisplayProfileVideo::OnButtonClicked(int32_t idc) {
  switch (idc) {
  case 2:
    if (GEngine) {
      GEngine->SetBrightness(_brightness);
      GEngine->SetGamma(_gamma);
    }
    GShowTitles = _showTitles;
    GShowRadio = _showRadio;
    if (GetExitCode() < 0) Exit(2);
    return;
  case IDCDefault:
    if (GEngine) {
      GEngine->SetBrightness(GEngine->GetDefaultBrightness());
      GEngine->SetGamma(GEngine->GetDefaultGamma());
    }
    // Subtitles and radio have no configured default to ask for; the reset turns both on.
    GShowTitles = true;
    GShowRadio = true;
    // The values are read back from the engine after the reset. Without an engine there are no
    // defaults, so the sliders return to the opening values.
    if (GEngine) ShowValues(GEngine->GetBrightness(), GEngine->GetGamma(), true, true);
    else ShowValues(_brightness, _gamma, true, true);
    return;
  default: Display::OnButtonClicked(idc); return;
  }
}

float DisplayProfileVideo::GetBrightness() const {
  return _brightnessSlider ? _brightnessSlider->GetThumbPos() : _brightness;
}
// The inverse of GammaSliderPos: a thumb at -0.8 gives gamma 1.25.
float DisplayProfileVideo::GetGamma() const { return _gammaSlider ? -1.0f / _gammaSlider->GetThumbPos() : _gamma; }
bool DisplayProfileVideo::GetShowTitles() const { return ProfileSwitchOn(_titlesList, _showTitles); }
bool DisplayProfileVideo::GetShowRadio() const { return ProfileSwitchOn(_radioList, _showRadio); }
