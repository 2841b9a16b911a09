// The audio options screen: the sound system's volumes and switches and
// the single-voice option as option items, OK, Cancel, Default and the
// restart check of the switches.
#include "El/Stringtable/stringtable.hpp"
#include "lib/Ui/optionsDisplays.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundSystem.hpp"

namespace {

namespace AudioIdc {
// These numbers key the option tables below and the lookups in _items. Each volume's text control
// is numbered one below its slider, as 101 for 102.
constexpr int32_t CDVolume = 102, CDVolumeText = 101, WaveVolume = 104, WaveVolumeText = 103, SpeechVolume = 106,
                  SpeechVolumeText = 105;
constexpr int32_t SwitchA = 108, SwitchB = 109, SingleVoice = 110;
} // namespace AudioIdc

// ---- the volumes: 0 without a sound system, each write followed by
// AfterVolumeChange ----
template <float (SoundSystem::*Get)() const> float AudioVolumeGet() { return GSoundSystem ? (GSoundSystem->*Get)() : 0; }
// The setter is a template argument, so each instance is a plain function whose address fits in
// the slider table.
template <void (SoundSystem::*Set)(float)> void AudioVolumeSet(float volume) {
  if (!GSoundSystem) return;
  (GSoundSystem->*Set)(volume);
  GSoundSystem->AfterVolumeChange();
}
// Without a sound system it returns false and leaves out untouched. The comma makes the result
// true after the assignment, so a default volume of 0 still counts as a default.
template <float (SoundSystem::*Default)() const> bool AudioVolumeDefault(float &out) {
  return GSoundSystem && (out = (GSoundSystem->*Default)(), true);
}

// A row ties a slider and its text to the read, write and default functions of one volume. All
// three must name the same volume, or Cancel and Default would act on another one.
const OptionSliderItem AudioSliderTable[] = {
    {AudioIdc::CDVolume, AudioIdc::CDVolumeText, "%.1f", 0, 10, 0.1f, 1.0f, AudioVolumeGet<&SoundSystem::GetCDVolume>,
     AudioVolumeSet<&SoundSystem::SetCDVolume>, AudioVolumeDefault<&SoundSystem::GetDefaultCDVolume>, nullptr,
     nullptr},
    {AudioIdc::WaveVolume, AudioIdc::WaveVolumeText, "%.1f", 0, 10, 0.1f, 1.0f,
     AudioVolumeGet<&SoundSystem::GetWaveVolume>, AudioVolumeSet<&SoundSystem::SetWaveVolume>,
     AudioVolumeDefault<&SoundSystem::GetDefaultWaveVolume>, nullptr, nullptr},
    {AudioIdc::SpeechVolume, AudioIdc::SpeechVolumeText, "%.1f", 0, 10, 0.1f, 1.0f,
     AudioVolumeGet<&SoundSystem::GetSpeechVolume>, AudioVolumeSet<&SoundSystem::SetSpeechVolume>,
     AudioVolumeDefault<&SoundSystem::GetDefaultSpeechVolume>, nullptr, nullptr},
};

// ---- the on/off lists: level 0 on (value 1), level 1 off (value 0) ----
int AudioTwoLevels() { return 2; }
// Level and value run opposite ways: level 0, the first entry, stores 1 and level 1 stores 0. The
// text functions must keep the same order.
OptionValue AudioOnOffValue(int level) { return OptionValue::Int(level == 0 ? 1 : 0); }
RString AudioSwitchText(int level) { return LocalizeStringByName(level == 0 ? "STR_ENABLED" : "STR_DISABLED"); }

// The switches: off without a sound system; "on" is offered only when the
// sound system takes the switch's write of on.
template <bool (SoundSystem::*Get)() const> OptionValue AudioSwitchGet() {
  return OptionValue::Int(GSoundSystem && (GSoundSystem->*Get)() ? 1 : 0);
}
template <bool (SoundSystem::*Set)(bool)> void AudioSwitchSet(const OptionValue &value) {
  // The setter's answer is dropped, so a refused write goes unreported here; reading the switch
  // again gives the state that holds.
  if (GSoundSystem) (void)(GSoundSystem->*Set)(value.i != 0);
}
template <bool (SoundSystem::*Default)() const> bool AudioSwitchDefault(OptionValue &out) {
  return GSoundSystem && (out = OptionValue::Int((GSoundSystem->*Default)() ? 1 : 0), true);
}
template <bool (SoundSystem::*Set)(bool)> bool AudioSwitchOffered(const OptionValue &value) {
  // Off is accepted without asking the sound system. For on, the setter is really called with true
  // and its answer decides, so this is a write and not a mere query.
  return value.i == 0 || (GSoundSystem && (GSoundSystem->*Set)(true));
}

// The single-voice option of the game configuration.
OptionValue AudioSingleVoiceGet() { return OptionValue::Int(Glob().config.singleVoice ? 1 : 0); }
// Writes straight into the game configuration, so OnCancel has to put the old value back.
void AudioSingleVoiceSet(const OptionValue &value) { Glob().config.singleVoice = value.i != 0; }
// Needs no sound system and always has a default, the value 0, which shows as STR_ALL_VOICES.
bool AudioSingleVoiceDefault(OptionValue &out) { return out = OptionValue::Int(0), true; }
RString AudioSingleVoiceText(int level) {
  return LocalizeStringByName(level == 0 ? "STR_SINGLE_VOICE" : "STR_ALL_VOICES");
}

// The single-voice row has no offered check, as neither of its levels depends on the sound system.
const OptionListItem AudioListTable[] = {
    {AudioIdc::SwitchA, OptionValueType::Bool, AudioSwitchGet<&SoundSystem::GetSwitchA>,
     AudioSwitchSet<&SoundSystem::SetSwitchA>, AudioSwitchDefault<&SoundSystem::GetDefaultSwitchA>, AudioTwoLevels,
     AudioOnOffValue, AudioSwitchText, AudioSwitchOffered<&SoundSystem::SetSwitchA>},
    {AudioIdc::SwitchB, OptionValueType::Bool, AudioSwitchGet<&SoundSystem::GetSwitchB>,
     AudioSwitchSet<&SoundSystem::SetSwitchB>, AudioSwitchDefault<&SoundSystem::GetDefaultSwitchB>, AudioTwoLevels,
     AudioOnOffValue, AudioSwitchText, AudioSwitchOffered<&SoundSystem::SetSwitchB>},
    {AudioIdc::SingleVoice, OptionValueType::Bool, AudioSingleVoiceGet, AudioSingleVoiceSet, AudioSingleVoiceDefault,
     AudioTwoLevels, AudioOnOffValue, AudioSingleVoiceText, nullptr},
};

// OnCancel and OnDefault walk these two lists, not the tables. A new volume or switch must be
// added here as well, or neither button would reach it.
constexpr int32_t AudioVolumeIdcs[] = {AudioIdc::CDVolume, AudioIdc::WaveVolume, AudioIdc::SpeechVolume};
constexpr int32_t AudioSwitchIdcs[] = {AudioIdc::SwitchA, AudioIdc::SwitchB};

// Whether the switch differs from its state at opening and cannot change
// while the program runs.
bool AudioSwitchNeedsRestart(const OptionItems &items, int32_t idc, bool live) {
  const OptionValue *kept = items.KeptValue(idc);
  const OptionListItem *item = items.FindList(idc);
  // Compares with the value kept at opening, not with the last change: kept 1 and now 0 asks for a
  // restart, and going back to 1 withdraws it. An unknown item or one that can change live never
  // asks.
  return kept && item && item->get().i != kept->i && !live;
}

} // namespace

// The spans only view the tables, which last as long as the program.
std::span<const OptionListItem> AudioListItems() { return AudioListTable; }
std::span<const OptionSliderItem> AudioSliderItems() { return AudioSliderTable; }

DisplayOptionsAudio::DisplayOptionsAudio(Display *parent, bool enableSimulation)
    : OptionsDisplay(AudioListTable, AudioSliderTable, {}, enableSimulation) {
  (void)parent;
  LoadOptions("RscDisplayOptionsAudio");
}

void DisplayOptionsAudio::OnSliderPosChanged(IControl *control, float position) {
  // Events from controls that are not sliders are dropped before their number is looked up.
  if (control && GetSliderContainer(control)) (void)_items.OnSliderPosChanged(control->GetIDC(), position);
}

void DisplayOptionsAudio::OnButtonClicked(int32_t idc) { RouteButton(idc, IDCDefault); }

// Writes no option values itself; it only closes the volume changes and checks the switches.
void DisplayOptionsAudio::OnOK() {
  if (GSoundSystem) GSoundSystem->EndVolumeChanges();
  CheckRestart();
  // A negative code means that no exit is set yet, so a code set earlier is not overwritten.
  if (GetExitCode() < 0) Exit(1);
}

void DisplayOptionsAudio::OnCancel() {
  // Volumes and switches can be put back only through the sound system. The single-voice option
  // lies outside this test because it lives in the game configuration.
  if (GSoundSystem) {
    for (int32_t idc : AudioVolumeIdcs) _items.RestoreValue(idc);
    for (int32_t idc : AudioSwitchIdcs) _items.RestoreValue(idc);
  }
  _items.RestoreValue(AudioIdc::SingleVoice);
  // Comes after the restores, so that the volumes are back before the changes are ended.
  if (GSoundSystem) GSoundSystem->EndVolumeChanges();
  if (GetExitCode() < 0) Exit(2);
}

// Sets the defaults but leaves the screen open, so OnCancel can still return to the values kept at
// opening.
void DisplayOptionsAudio::OnDefault() {
  for (int32_t idc : AudioVolumeIdcs) {
    _items.SetDefault(idc);
    // The option is changed in code and not by the user's hand, so the control has to be refreshed
    // to show it.
    if (const OptionSliderItem *slider = _items.FindSlider(idc)) RefreshSlider(*this, *slider);
  }
  for (int32_t idc : AudioSwitchIdcs) {
    _items.SetDefault(idc);
    // The lookup is used without a null test, which holds only while every number in
    // AudioSwitchIdcs has a row in AudioListTable.
    FillList(*this, *_items.FindList(idc), true);
  }
  _items.SetDefault(AudioIdc::SingleVoice);
  FillList(*this, *_items.FindList(AudioIdc::SingleVoice), true);
  CheckRestart();
}

// Called by both OnDefault and OnOK. Both switches are tested first, so a change of the two
// together brings one message.
void DisplayOptionsAudio::CheckRestart() {
  if (!GSoundSystem) return;
  const bool needB = AudioSwitchNeedsRestart(_items, AudioIdc::SwitchB, GSoundSystem->CanChangeSwitchBLive());
  const bool needA = AudioSwitchNeedsRestart(_items, AudioIdc::SwitchA, GSoundSystem->CanChangeSwitchALive());
  if (needA || needB) ShowRestartNeeded();
}

// The new display is handed over in a Ref, so the caller shares its ownership from the start.
Ref<Display> CreateDisplayOptionsAudio(Display *parent, bool enableSimulation) {
  return Ref<Display>(new DisplayOptionsAudio(parent, enableSimulation));
}
