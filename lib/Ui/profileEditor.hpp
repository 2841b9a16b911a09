#pragma once
// The profile editor ("RscDisplayEditProfile", in a mission
// "RscDisplayEditProfileInGame"; idd 75): the identity, controller, audio
// and video settings of one named player, loaded from the player's profile
// file when it opens and written back whenever a sub-screen is accepted and
// when it closes. Also the controller settings of a profile and the
// controller, audio and video sub-screens (idds 79-81) in the form the
// editor needs of them: they hand back the values they were given, or what
// was set on them.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Ui/profileIdentity.hpp"
#include "lib/Ui/uiDisplays.hpp"

class CListBoxContainer;
class CSliderContainer;
class ITextContainer;

// The Y-axis choice for one vehicle kind.
struct VehicleAxisY {
  RString name;
  bool reverted = false;
};

// The controller choices of a profile.
struct ControllerSettings {
  RString scheme;
  AutoArray<VehicleAxisY> axisY;
  int32_t sensitivity = 1;
  bool vibrations = true;
};

// The defaults: the "defaultScheme" of "ControllerSchemes" (else
// "Default"), no Y-axis overrides, sensitivity 1, vibrations on.
ControllerSettings DefaultControllerSettings();
// The controller settings of the input layer, the ones the game uses; the
// defaults (scheme empty) until a profile or the controllers display sets
// them.
ControllerSettings &GControllerSettings();
// Reads "controller", "sensitivity" (a name that is none of the known
// ones keeps the value before), "vibrations" and the arrays of the class
// "ControllerSchemes" (name, then the inverted flag as the second item)
// from a profile; missing entries keep the values before, the custom list
// is replaced.
void ReadControllerSettings(const ParamEntry &profile, ControllerSettings &settings);
// Writes the same entries into a profile: each custom entry as an array of
// an empty text and its flag (0 or 1) in the class "ControllerSchemes",
// made when absent.
void WriteControllerSettings(ParamEntry &profile, const ControllerSettings &settings);
// The global controller settings into the current player's profile, saved
// under its own name; nothing when the profile does not parse.
void SaveControllerSettings();

// The controller choices ("ControllerSchemes", "ControllerTypes"; idd
// 79): scheme stepping (223, 224), the vehicle kind (list 101), the
// controller type (list 102), the Y axis (225), force feedback (226) and
// sensitivity (list 105), with the button labels 200-222 showing what each
// controller button does under the choice. It edits its own copy of the
// settings; the opener reads them back.
class DisplayProfileController : public Display {
public:
  static constexpr int32_t IDD = 79;
  static constexpr int32_t IDCKinds = 101, IDCTypes = 102, IDCScheme = 104, IDCSensitivity = 105, IDCNext = 223,
                           IDCPrevious = 224, IDCAxisY = 225, IDCVibrations = 226;
  DisplayProfileController(Display *parent, bool enableSimulation, const ControllerSettings &settings);
  ControllerSettings &GetSettings() { return _settings; }
  const RString &GetControllerType() const { return _controllerType; }

  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnSimulate(EntityAI *vehicle) override;
  void OnButtonClicked(int32_t idc) override;
  void OnLBSelChanged(IControl *control, int32_t row) override;

private:
  struct NamedClass {
    RString name, text;
  };
  void LoadLists();
  void ReloadLayout();
  void FillTypeList();
  void FillKindList(const RString &kind);
  RString SelectedKind() const;
  void LoadAxisY();
  void StoreAxisY();
  void ShowSchemeName();
  void UpdateButtons();
  void UpdateKeyHelp();
  void StepScheme(int step);

  CListBoxContainer *_kindList = nullptr, *_typeList = nullptr, *_sensitivityList = nullptr;
  ITextContainer *_schemeText = nullptr;
  AutoArray<NamedClass> _schemes, _types;
  ControllerSettings _settings;
  bool _axisYCurrent = false;
  RString _controllerType;
  int32_t _typeListState = 0;
};

// The profile's volumes ("RscDisplayProfileAudio"): sliders 103, 106 and
// 109 for music, speech and effects. The sound system follows each move at
// once; Cancel puts the opening volumes back, and closing ends the volume
// changes. Without a sound system nothing is called and the sliders show
// the opening values.
class DisplayProfileAudio : public Display {
public:
  static constexpr int32_t IDD = 80;
  static constexpr int32_t IDCMusic = 103, IDCSpeech = 106, IDCEffects = 109, IDCDefault = 110;
  DisplayProfileAudio(Display *parent, bool enableSimulation, float volumeCD, float volumeSpeech, float volumeFX);

  void OnDestroy() override;
  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnButtonClicked(int32_t idc) override;
  void OnSliderPosChanged(IControl *control, float position) override;

  // The slider's position, or the opening value without the slider.
  float GetVolumeCD() const;
  float GetVolumeSpeech() const;
  float GetVolumeFX() const;

private:
  // The sliders from the sound system's current volumes.
  void ShowVolumes();

  CSliderContainer *_musicSlider = nullptr, *_speechSlider = nullptr, *_fxSlider = nullptr;
  float _volumeCD, _volumeSpeech, _volumeFX;
};

// The profile's picture settings ("RscDisplayProfileVideo"): brightness
// slider 101, gamma slider 104 (on -1 / gamma, so -2 .. -0.5 is gamma
// 0.5 .. 2), the subtitles and radio lists 107 and 108 (row 1 on). The
// engine and the game follow each change at once; Cancel puts the opening
// values back.
class DisplayProfileVideo : public Display {
public:
  static constexpr int32_t IDD = 81;
  static constexpr int32_t IDCBrightness = 101, IDCGamma = 104, IDCTitles = 107, IDCRadio = 108, IDCDefault = 109;
  DisplayProfileVideo(Display *parent, bool enableSimulation, float brightness, float gamma, bool showTitles,
                      bool showRadio);

  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnButtonClicked(int32_t idc) override;
  void OnLBSelChanged(IControl *control, int32_t row) override;
  void OnSliderPosChanged(IControl *control, float position) override;

  // The controls' values, or the opening values without them; a list
  // without a selection answers true.
  float GetBrightness() const;
  float GetGamma() const;
  bool GetShowTitles() const;
  bool GetShowRadio() const;

private:
  // Sets the sliders and selects the lists' rows (firing their events).
  void ShowValues(float brightness, float gamma, bool showTitles, bool showRadio);

  CSliderContainer *_brightnessSlider = nullptr, *_gammaSlider = nullptr;
  CListBoxContainer *_titlesList = nullptr, *_radioList = nullptr;
  float _brightness, _gamma;
  bool _showTitles, _showRadio;
};

class DisplayEditProfile : public Display {
public:
  static constexpr int32_t IDD = 75;
  static constexpr int32_t IDCFace = 102, IDCVoice = 103, IDCController = 104, IDCAudio = 105, IDCVideo = 106,
                           IDCHead = 108, IDCName = 109, IDCScheme = 110, IDCVoiceMask = 112, IDCCredits = 114;
  // The credits' intro display.
  static constexpr int32_t IDDIntro = 47;

  DisplayEditProfile(Display *parent, const RString &name, bool inGame);
  ~DisplayEditProfile() override;

  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  ControlObject *OnCreateObject(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnSimulate(EntityAI *vehicle) override;
  void OnButtonClicked(int32_t idc) override;
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override;

  // Writes the edited values into the profile file of the name, keeping
  // every key of other owners. A file that exists but does not parse is
  // left as it is (nothing is saved then, and false is answered).
  bool SaveProfile(const RString &name);
  // Fills the members from the profile file; nothing changes without one.
  void LoadProfile();
  // Gives the audio and video values to the running game.
  void ApplySettings();

  const RString &GetName() const { return _name; }
  const RString &GetFace() const { return _face; }
  const RString &GetGlasses() const { return _glasses; }
  const RString &GetSpeaker() const { return _speaker; }
  float GetPitch() const { return _pitch; }
  const RString &GetMask() const { return _mask; }
  const ControllerSettings &GetController() const { return _controller; }
  float GetVolumeCD() const { return _volumeCD; }
  float GetVolumeSpeech() const { return _volumeSpeech; }
  float GetVolumeFX() const { return _volumeFX; }
  float GetBrightness() const { return _brightness; }
  float GetGamma() const { return _gamma; }
  bool GetShowTitles() const { return _showTitles; }
  bool GetShowRadio() const { return _showRadio; }
  bool IsInGame() const { return _inGame; }
  CHead *GetHead() const { return _head.GetRef(); }

private:
  void ShowSchemeName();

  RString _name;
  RString _face, _glasses, _speaker;
  float _pitch = 1.0f;
  RString _mask;
  ControllerSettings _controller;
  float _volumeCD = 1.0f, _volumeSpeech = 1.0f, _volumeFX = 1.0f;
  float _brightness = 1.0f, _gamma = 1.0f;
  bool _showTitles = true, _showRadio = true;
  bool _inGame;
  Ref<CHead> _head;
  ITextContainer *_nameText = nullptr;
  ITextContainer *_schemeText = nullptr;
};
