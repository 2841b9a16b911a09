// The profile editor: its defaults, the profile file read and written,
// the sub-screens it opens and what it takes back from them, and the
// controller, audio and video sub-screens in their present form.
#include "lib/Ui/profileEditor.hpp"

#include "El/FileServer/fileServer.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/menuHelpers.hpp"
#include "lib/Ui/optionsMenus.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Ui/userProfile.hpp"
#include "lib/World/soundSystem.hpp"

namespace {

// The version the editor writes into the profile.
constexpr int32_t ProfileEditorVersion = 2;

// The display name of a scheme: "ControllerSchemes" >> scheme >> "name";
// empty when either is missing.
RString ControllerSchemeName(const RString &scheme) {
  // A missing name or one that is a class or an array also gives an empty text, so the scheme
  // field is blank rather than showing the internal name.
  ParamEntryPtr schemes = Pars().FindEntry("ControllerSchemes");
  if (!schemes || !schemes->IsClass()) return RString();
  ParamEntryPtr cls = schemes->FindEntry(scheme.Data() ? scheme.Data() : "");
  if (!cls || !cls->IsClass()) return RString();
  ParamEntryPtr name = cls->FindEntry("name");
  return name && !name->IsClass() && !name->IsArray() ? ProfileEntryText(name) : RString();
}

// The entry's value when the profile has it as a plain value.
ParamEntryPtr ProfileValue(const ParamEntry &cls, const char *name) {
  // A class or an array under the same name is treated like a missing entry.
  ParamEntryPtr entry = cls.FindEntry(name);
  return entry && !entry->IsClass() && !entry->IsArray() ? entry : ParamEntryPtr();
}

void ReadProfileText(const ParamEntry &cls, const char *name, RString &out) {
  // Without a plain value in the profile the target keeps what it had. LoadProfile depends on
  // this: the defaults set in the constructor survive for each key the file lacks.
  if (ParamEntryPtr entry = ProfileValue(cls, name)) out = ProfileEntryText(entry);
}
void ReadProfileFloat(const ParamEntry &cls, const char *name, float &out) {
  if (ParamEntryPtr entry = ProfileValue(cls, name)) out = entry->GetFloat();
}
void ReadProfileBool(const ParamEntry &cls, const char *name, bool &out) {
  if (ParamEntryPtr entry = ProfileValue(cls, name)) out = entry->GetBool();
}

} // namespace

// The scheme is "Default" unless the config names another under "defaultScheme". The other fields
// stay as the structure initialises them.
ControllerSettings DefaultControllerSettings() {
  ControllerSettings settings;
  settings.scheme = RString("Default");
  ParamEntryPtr schemes = Pars().FindEntry("ControllerSchemes");
  if (schemes && schemes->IsClass())
    if (ParamEntryPtr scheme = ProfileValue(*schemes, "defaultScheme")) settings.scheme = ProfileEntryText(scheme);
  return settings;
}

ControllerSettings &GControllerSettings() {
  // One shared object, created at the first call and not filled from DefaultControllerSettings.
  // The editor works on its own copy in _controller, while SaveControllerSettings writes this one.
  static ControllerSettings settings;
  return settings;
}

void ReadControllerSettings(const ParamEntry &profile, ControllerSettings &settings) {
  ReadProfileText(profile, "controller", settings.scheme);
  if (ParamEntryPtr sensitivity = ProfileValue(profile, "sensitivity")) {
    const RString text = ProfileEntryText(sensitivity);
    const int32_t value = GetSensitivityValue(text.Data() ? text.Data() : "");
    // A name that is none of the three keeps the value before.
    if (value >= 0 && value <= 2) settings.sensitivity = value;
  }
  ReadProfileBool(profile, "vibrations", settings.vibrations);
  // Emptied even when the profile has no "ControllerSchemes" class, so kinds from an earlier read
  // do not stay. The scheme, sensitivity and vibrations differ: they keep their values when
  // missing.
  settings.axisY.Clear();
  ParamEntryPtr schemes = profile.FindEntry("ControllerSchemes");
  if (schemes && schemes->IsClass()) {
    for (int i = 0; i < schemes->GetEntryCount(); ++i) {
      ParamEntryPtr entry = schemes->GetEntry(i);
      // Entries that are not arrays are no axis settings and are skipped.
      if (!entry || !entry->IsArray()) continue;
      VehicleAxisY axis;
      axis.name = RString(entry->GetName().Data());
      // An entry of fewer than two items gives the kind without inversion.
      axis.reverted = entry->GetSize() >= 2 && (*entry)[1].GetInt() != 0;
      // An array "Ground" of an empty text and 1 gives the kind "Ground" with the axis inverted;
      // with 0 as second item it is not inverted.
      settings.axisY.Add(axis);
    }
  }
}

void WriteControllerSettings(ParamEntry &profile, const ControllerSettings &settings) {
  profile.Add(RStringB("controller"), settings.scheme);
  // Saved as a name, not as the number; ReadControllerSettings turns the name back into 0 to 2.
  profile.Add(RStringB("sensitivity"), FindSensitivityName(settings.sensitivity));
  profile.Add(RStringB("vibrations"), int32_t(settings.vibrations ? 1 : 0));
  if (ParamClassPtr schemes = profile.AddClass(RStringB("ControllerSchemes"))) {
    for (int i = 0; i < settings.axisY.Size(); ++i) {
      const VehicleAxisY &axis = settings.axisY[i];
      ParamEntryPtr entry = schemes->AddArray(RStringB(axis.name.Data() ? axis.name.Data() : ""));
      if (!entry) continue;
      // Fills the first place, which the reader ignores, so that the flag lands at index 1 where
      // ReadControllerSettings looks for it.
      entry->AddValue(RString(""));
      entry->AddValue(int32_t(axis.reverted ? 1 : 0));
    }
  }
}

void SaveControllerSettings() {
  ParamFile profile;
  // The existing profile is read first and the settings are added to it, so its other keys are
  // written back too. If it cannot be parsed, nothing is saved.
  if (!ParseUserParams(profile)) return;
  WriteControllerSettings(profile, GControllerSettings());
  if (profile.SaveToOwnName() != LSOK) LogReportLine("Cannot save the user profile %s", GetCurrentUserParamsPath().Data());
}

// ---- the editor ----

DisplayEditProfile::DisplayEditProfile(Display *, const RString &name, bool inGame)
    : _name(name), _face("Default"), _glasses("None"), _speaker(GetDefaultSpeaker()),
      _mask(FirstConfigEntryName("CfgVoiceMask", false)), _controller(DefaultControllerSettings()),
      _inGame(inGame) {
  // Without a sound system the volumes stay at 1.
  if (GSoundSystem) {
    // Defaults must be in place before LoadProfile, which overwrites only what the profile
    // contains.
    _volumeCD = GSoundSystem->GetDefaultCDVolume();
    _volumeSpeech = GSoundSystem->GetDefaultSpeechVolume();
    _volumeFX = GSoundSystem->GetDefaultWaveVolume();
  }
  if (GEngine) {
    _brightness = GEngine->GetDefaultBrightness();
    _gamma = GEngine->GetDefaultGamma();
  }
  // The loaded values are applied before the screen is built, so the game already uses them when
  // the editor appears.
  LoadProfile();
  ApplySettings();
  if (_inGame) {
    LoadDisplayResource("RscDisplayEditProfileInGame");
    // The sub-screens inherit this: OnButtonClicked passes the editor's simulation flag to each
    // one it opens.
    SetEnableSimulation(false);
  } else {
    LoadDisplayResource("RscDisplayEditProfile");
  }
  // The head and the texts exist only once the resource is loaded, so they are filled afterwards;
  // a resource without them leaves the pointers null.
  if (_head) {
    _head->SetFace(_face);
    _head->SetGlasses(_glasses);
  }
  if (_nameText) _nameText->SetText(_name);
  ShowSchemeName();
}

DisplayEditProfile::~DisplayEditProfile() = default;

Control *DisplayEditProfile::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  if (idc == IDCName) _nameText = GetTextContainer(control);
  // Accepted only as a structured text control; with any other kind the pointer is null and
  // ShowSchemeName does nothing.
  if (idc == IDCScheme) _schemeText = GetStructuredTextControl(control) ? GetTextContainer(control) : nullptr;
  return control;
}

ControlObject *DisplayEditProfile::OnCreateObject(int32_t type, int32_t idc, const ParamEntry &cls) {
  if (idc != IDCHead) return Display::OnCreateObject(type, idc, cls);
  // Only the head is made here, and other objects are left to the base class. The editor keeps a
  // reference in _head to animate it and to change its face and glasses later.
  _head = new CHead(this, idc, cls);
  return _head.GetRef();
}

void DisplayEditProfile::OnSimulate(EntityAI *vehicle) {
  if (_head) _head->AnimateHead();
  Display::OnSimulate(vehicle);
}

void DisplayEditProfile::OnButtonClicked(int32_t idc) {
  const bool simulation = GetEnableSimulation();
  switch (idc) {
  // Both buttons save the profile and differ only in the exit code. A sub-screen's changes reach
  // the editor's fields only when accepted, so what is saved here never includes a cancelled one.
  case 1:
  case 2:
    (void)SaveProfile(_name);
    // A failed save does not keep the editor open, and an exit code set earlier is not replaced.
    if (GetExitCode() < 0) Exit(idc);
    return;
  // Each sub-screen gets the editor's current values as its opening values and does not write to
  // the editor's fields itself; OnChildDestroyed fetches the result.
  case IDCFace: SetChild(new DisplayProfileFace(this, simulation, _face, _glasses, _name)); return;
  case IDCVoice:
  // Voice and mask share one screen class and one set of values; only the resource differs.
  case IDCVoiceMask:
    SetChild(new DisplayProfileVoice(this, simulation, _speaker, _pitch, _mask, GVoiceThroughSpeakers,
                                     idc == IDCVoice ? "RscDisplayProfileVoice" : "RscDisplayVoiceMask", _face,
                                     _glasses));
    return;
  case IDCController: SetChild(new DisplayProfileController(this, simulation, _controller)); return;
  case IDCAudio:
    SetChild(new DisplayProfileAudio(this, simulation, _volumeCD, _volumeSpeech, _volumeFX));
    return;
  case IDCVideo:
    SetChild(new DisplayProfileVideo(this, simulation, _brightness, _gamma, _showTitles, _showRadio));
    return;
  case IDCCredits:
    // In a running game the credits button does nothing.
    if (!_inGame) PlayCreditsCutscene(this);
    return;
  default: Display::OnButtonClicked(idc); return;
  }
}

void DisplayEditProfile::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  // The child still exists at this point, so its getters can be asked; this has to happen before
  // the base class is told of its end.
  ControlsContainer *child = GetChild();
  // Only a sub-screen closed with 1 hands over its values. For any other code the editor's fields
  // and the saved profile stay as they were.
  if (exitCode == 1) {
    // The child's number and its actual type must both match before it is read, so another screen
    // with the same number is left alone.
    if (auto *face = idd == DisplayProfileFace::IDD ? dynamic_cast<DisplayProfileFace *>(child) : nullptr) {
      _face = face->GetFace();
      _glasses = face->GetGlasses();
      (void)SaveProfile(_name);
      // The preview head was made with the old face and glasses and has to be given the new ones.
      if (_head) {
        _head->SetFace(_face);
        _head->SetGlasses(_glasses);
      }
    } else if (auto *voice = idd == DisplayProfileVoice::IDD ? dynamic_cast<DisplayProfileVoice *>(child) : nullptr) {
      _speaker = voice->GetSpeaker();
      _pitch = voice->GetPitch();
      _mask = voice->GetMask();
      // The new mask also goes to the network manager at once, not only into the profile.
      NetworkManager::GetInstance().SetVoiceMask(_mask);
      (void)SaveProfile(_name);
    } else if (auto *controller =
                   idd == DisplayProfileController::IDD ? dynamic_cast<DisplayProfileController *>(child) : nullptr) {
      // The whole settings object is taken over, scheme, sensitivity, vibrations and axes
      // together, so the scheme text has to be refreshed as well.
      _controller = controller->GetSettings();
      ShowSchemeName();
      (void)SaveProfile(_name);
    } else if (auto *audio = idd == DisplayProfileAudio::IDD ? dynamic_cast<DisplayProfileAudio *>(child) : nullptr) {
      // The audio and video screens have already applied their values while open, so they only
      // need to be remembered and saved here.
      _volumeCD = audio->GetVolumeCD();
      _volumeSpeech = audio->GetVolumeSpeech();
      _volumeFX = audio->GetVolumeFX();
      (void)SaveProfile(_name);
    } else if (auto *video = idd == DisplayProfileVideo::IDD ? dynamic_cast<DisplayProfileVideo *>(child) : nullptr) {
      _brightness = video->GetBrightness();
      _gamma = video->GetGamma();
      _showTitles = video->GetShowTitles();
      _showRadio = video->GetShowRadio();
      (void)SaveProfile(_name);
    }
  }
  // Done for every exit code, since the credits have to be ended however they were left.
  if (idd == IDDIntro) EndCreditsCutscene(exitCode);
  Display::OnChildDestroyed(idd, exitCode);
}

void DisplayEditProfile::ShowSchemeName() {
  if (_schemeText) _schemeText->SetText(ControllerSchemeName(_controller.scheme));
}

void DisplayEditProfile::LoadProfile() {
  ParamFile file;
  // A profile that cannot be parsed leaves all the defaults from the constructor.
  if (!ParseUserParamsOf(file, _name)) return;
  ParamEntryPtr identity = file.FindEntry("Identity");
  // Without the "Identity" class only the face, glasses, speaker, pitch and mask keep their
  // defaults; the settings below are still read.
  if (identity && identity->IsClass()) {
    ReadProfileText(*identity, "face", _face);
    ReadProfileText(*identity, "glasses", _glasses);
    ReadProfileText(*identity, "speaker", _speaker);
    ReadProfileFloat(*identity, "pitch", _pitch);
    ReadProfileText(*identity, "mask", _mask);
  }
  ReadControllerSettings(file, _controller);
  ReadProfileFloat(file, "volumeCD", _volumeCD);
  ReadProfileFloat(file, "volumeSpeech", _volumeSpeech);
  ReadProfileFloat(file, "volumeFX", _volumeFX);
  ReadProfileFloat(file, "brightness", _brightness);
  ReadProfileFloat(file, "gamma", _gamma);
  ReadProfileBool(file, "showTitles", _showTitles);
  ReadProfileBool(file, "showRadio", _showRadio);
}

// Brings engine, switches and sound system in line with the fields. Only the constructor calls it,
// after LoadProfile; later changes are applied by the sub-screens themselves.
void DisplayEditProfile::ApplySettings() {
  if (GEngine) {
    GEngine->SetBrightness(_brightness);
    GEngine->SetGamma(_gamma);
  }
  GShowTitles = _showTitles;
  GShowRadio = _showRadio;
  if (GSoundSystem) {
    GSoundSystem->SetCDVolume(_volumeCD);
    GSoundSystem->SetSpeechVolume(_volumeSpeech);
    GSoundSystem->SetWaveVolume(_volumeFX);
  }
}

bool DisplayEditProfile::SaveProfile(const RString &name) {
  const RString path = GetUserParamsPath(name);
  // An empty path means there is nowhere to write, and the save fails without a log line.
  if (path.IsEmpty()) return false;
  CreatePath(path);
  ApplyUserProfile();
  ParamFile file;
  // A failed parse is accepted only when there is no file yet, which is how a new profile comes
  // into being. With an existing file the save is given up and the file left as it is.
  if (!ParseUserParamsOf(file, name) && QIFStream::FileExists(path.Data())) {
    // Writing only this editor's keys would lose every other owner's.
    LogReportLine("User profile was not parsed! File name '%s'.", path.Data());
    return false;
  }
  // From here on keys are added to the parsed content, so whatever else the profile held is
  // written back with them.
  file.Add(RStringB("version"), ProfileEditorVersion);
  ParamClassPtr identity = file.AddClass(RStringB("Identity"));
  // If the class cannot be had, the identity is left out but the remaining settings are still
  // saved.
  if (identity) {
    identity->Add(RStringB("face"), _face);
    identity->Add(RStringB("glasses"), _glasses);
    identity->Add(RStringB("speaker"), _speaker);
    identity->Add(RStringB("pitch"), _pitch);
    identity->Add(RStringB("mask"), _mask);
  }
  WriteControllerSettings(file, _controller);
  file.Add(RStringB("volumeCD"), _volumeCD);
  file.Add(RStringB("volumeSpeech"), _volumeSpeech);
  file.Add(RStringB("volumeFX"), _volumeFX);
  file.Add(RStringB("brightness"), _brightness);
  file.Add(RStringB("gamma"), _gamma);
  // Switches are written as 1 or 0, and ReadProfileBool turns them back when the profile is
  // loaded.
  file.Add(RStringB("showTitles"), int32_t(_showTitles ? 1 : 0));
  file.Add(RStringB("showRadio"), int32_t(_showRadio ? 1 : 0));
  if (file.Save(path.Data()) == LSOK) return true;
  LogReportLine("Cannot save the user profile %s", path.Data());
  return false;
}
