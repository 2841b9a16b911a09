// The user profile displays of the main menu: the login list of profiles
// with its deletion, the new-user display that creates or edits a
// profile's identity, the default name of a new profile and the credits.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "El/Common/gameDirs.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Mission/missingAddons.hpp"
#include "lib/Ui/controlObjectContainer.hpp"
#include "lib/Ui/displayMain.hpp"
#include "lib/Ui/editControl.hpp"
#include "lib/Ui/folderWalk.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/profileIdentity.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/userProfile.hpp"

namespace {

// The slider spans 0.4 around the 1.0 a new profile starts with: 20 line steps or 4 page steps
// from end to end.
constexpr float PitchMinimum = 0.8f, PitchMaximum = 1.2f, PitchLineStep = 0.02f, PitchPageStep = 0.1f;

// A null text becomes "", because building a std::string from a null pointer is undefined.
std::string UserText(const RString &text) { return text.Data() ? text.Data() : ""; }

// Null and empty texts count as equal here, since both pass through UserText.
bool SameText(const RString &a, const RString &b) { return stricmp(UserText(a).c_str(), UserText(b).c_str()) == 0; }

// Null when the control has no list box container or one of another class, so callers test the
// result before use.
CListBoxContainer *UserList(IControl *control) { return dynamic_cast<CListBoxContainer *>(GetListBoxContainer(control)); }

// A missing entry, a class and an array all give an empty text.
RString UserConfigText(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls.FindEntry(name);
  return entry && !entry->IsClass() && !entry->IsArray() ? RString(entry->GetValue()) : RString();
}

// Null when the configuration lacks the entry or it is no class; the loops that fill the lists
// then add no rows.
ParamEntryPtr UserConfigClass(const char *name) {
  ParamEntryPtr cls = Pars().FindEntry(name);
  return cls && cls->IsClass() ? cls : ParamEntryPtr();
}

void ShowText(IControl *control, const RString &text) {
  if (ITextContainer *container = GetTextContainer(control)) container->SetText(text);
}

// Adds a row of text "name" and data the entry's class name.
int AddClassRow(CListBoxContainer &list, const ParamEntry &entry) {
  // The row shows the readable name, while its data holds the class name that the selection
  // handlers pass on as face, glasses or speaker.
  const int row = list.AddString(UserConfigText(entry, "name"));
  list.SetData(row, RString(entry.GetName().Data()));
  return row;
}

// The folder of the user (with the trailing '\'; empty for none) compared
// with the current user's, ASCII case ignored.
bool IsCurrentUsersFolder(const RString &folder) { return SameText(folder, GetUserDirectory()); }

// The two-step close of the user displays: with the animated object the
// button starts its closing animation and the code waits; without it the
// display ends now. False when the display refused to close.
bool CloseWithAnimation(Display &display, int32_t idc, int32_t animationIdc, int32_t &pending) {
  // The CanDestroy overrides read the exit code to tell OK (1) from the other ways out, so the
  // code is set just for the question and then put back to -1. Left in place, it would make
  // OnCtrlClosed, which acts only on a negative code, skip the real exit.
  display.Exit(idc);
  const bool allowed = display.CanDestroy();
  display.Exit(-1);
  if (!allowed) return false;
  if (ControlObjectContainerAnim *animation = GetAnimatedObject(display, animationIdc)) {
    // Stored before the animation starts, because OnCtrlClosed takes the exit code from here once
    // the object has closed.
    pending = idc;
    animation->Close();
  } else {
    display.Exit(idc);
  }
  return true;
}

} // namespace

// Collects the existing profile names, then tries "PLAYER 1", "PLAYER 2" and so on, ignoring case.
// With "Player 1" and "PLAYER 3" present the answer is "PLAYER 2". The loop ends because a finite
// list of names can block only as many numbers.
RString DefaultPlayerName() {
  std::vector<RString> names;
  (void)ForEachUser(
      [](const RString &name, void *context) {
        static_cast<std::vector<RString> *>(context)->push_back(name);
        return false;
      },
      &names);
  for (int n = 1;; ++n) {
    const RString candidate(("PLAYER " + std::to_string(n)).c_str());
    bool taken = false;
    for (const RString &name : names) taken = taken || SameText(candidate, name);
    if (!taken) return candidate;
  }
}

// ---- the login display ----

DisplayLogin::DisplayLogin() : MenuChildDisplay("RscDisplayLogin", false, Unloaded{}) {
  // The resource is loaded here and not in the base constructor, where virtual calls would not yet
  // reach this class's OnCreateCtrl, which sets _users.
  LoadDisplayResource(GetResource().Data());
  // The delete button may come after the list in the resource.
  if (_users) OnLBSelChanged(GetCtrl(IdcUsers), _users->GetCurSel());
}

Control *DisplayLogin::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *made = Display::OnCreateCtrl(type, idc, cls);
  if (idc != IdcUsers) return made;
  _users = UserList(made);
  if (!_users) return made;
  (void)ForEachUser(
      [](const RString &name, void *context) {
        static_cast<CListBoxContainer *>(context)->AddString(name);
        return false;
      },
      _users);
  // Sorting comes before selecting, since it moves rows and a row number chosen earlier could then
  // mean another user.
  _users->SortItems();
  _users->SetCurSel(0, true);
  // Row 0 stays selected when no row carries the current player's name.
  for (int i = 0; i < _users->GetSize(); ++i)
    if (_users->GetText(i) == GPlayerName) _users->SetCurSel(i, true);
  return made;
}

// Empty when there is no list or its selection lies outside the rows; callers take that as nothing
// selected.
RString DisplayLogin::SelectedUser() const {
  if (!_users) return RString();
  const int row = _users->GetCurSel();
  return row >= 0 && row < _users->GetSize() ? _users->GetText(row) : RString();
}

// An empty folder answers false too, so a user without a folder can't be deleted.
bool DisplayLogin::IsOtherUsersFolder(const RString &folder) {
  return !folder.IsEmpty() && !IsCurrentUsersFolder(folder);
}

void DisplayLogin::OnButtonClicked(int32_t idc) {
  switch (idc) {
  case 1:
  case 2:
    (void)CloseWithAnimation(*this, idc, IdcAnimation, _pendingExit);
    break;
  case IdcNew:
  case IdcEdit:
    // A negative code means no exit is under way; a later click does not replace one already set.
    // New and edit leave at once, without the closing animation.
    if (GetExitCode() < 0) Exit(idc);
    break;
  case IdcDelete: {
    // Only asks. The deletion follows in OnChildDestroyed when the box closes with code 1.
    CreateQuestionBox(LocalizeStringByName("STR_SURE"), ConfirmDeleteIDD);
    break;
  }
  default:
    Display::OnButtonClicked(idc);
    break;
  }
}

// Only OK needs a selected user; other exit codes pass once the base class agrees.
// CloseWithAnimation calls this with the code set provisionally, so a refusal leaves the display
// open under the message box.
bool DisplayLogin::CanDestroy() {
  if (!Display::CanDestroy()) return false;
  if (GetExitCode() != 1) return true;
  if (_users && _users->GetSize() > 0 && _users->GetCurSel() >= 0) return true;
  CreateMsgBox(1, LocalizeStringByName("STR_MSG_PLAYERNAME_EMPTY"), -1, false);
  return false;
}

// The row argument is not used: the state comes from the list's own selection, which lets the
// constructor call this as well. While the controls are still being created the button may not
// exist, and nothing happens.
void DisplayLogin::OnLBSelChanged(IControl *control, int32_t row) {
  if (!control || control->GetIDC() != IdcUsers) return;
  auto *button = dynamic_cast<Control *>(GetCtrl(IdcDelete));
  if (!button) return;
  const RString user = SelectedUser();
  button->EnableCtrl(!user.IsEmpty() && IsOtherUsersFolder(GetUserDirectoryFor(user)));
}

bool DisplayLogin::DeleteSelectedUser() {
  const RString user = SelectedUser();
  if (user.IsEmpty()) return false;
  // A user without a folder answers an empty path, which would name the
  // working folder: nothing is deleted then, nor the current user's.
  const RString folder = GetUserDirectoryFor(user);
  if (!IsOtherUsersFolder(folder)) return false;
  // The row goes only after the folder has been deleted, so a failed deletion leaves the user in
  // the list. _users can't be null here, because SelectedUser gave a name.
  if (!DeleteDirectory(folder, true)) return false;
  _users->DeleteString(_users->GetCurSel());
  _users->SetCurSel(0, true);
  return true;
}

void DisplayLogin::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  Display::OnChildDestroyed(idd, exitCode);
  if (idd == ConfirmDeleteIDD && exitCode == 1) (void)DeleteSelectedUser();
}

void DisplayLogin::OnCtrlClosed(int32_t idc) {
  // The second half of CloseWithAnimation: the stored code becomes the exit code, unless another
  // exit has been set meanwhile.
  if (idc == IdcAnimation && _pendingExit >= 0 && GetExitCode() < 0) Exit(_pendingExit);
}

// ---- the new-user display ----

namespace {

// The identity entries of the profile's class "Identity" that it has.
void ReadProfileIdentity(const ParamEntry &identity, RString &face, RString &glasses, RString &speaker, float &pitch,
                         RString &squad) {
  // Entries that are missing, or are classes or arrays, leave the caller's values alone, so what
  // was set beforehand serves as the default.
  const std::pair<const char *, RString *> texts[] = {
      {"face", &face}, {"glasses", &glasses}, {"speaker", &speaker}, {"squad", &squad}};
  for (const auto &[key, value] : texts)
    if (ParamEntryPtr entry = identity.FindEntry(key); entry && !entry->IsClass() && !entry->IsArray())
      *value = RString(entry->GetValue());
  if (ParamEntryPtr entry = identity.FindEntry("pitch"); entry && !entry->IsClass() && !entry->IsArray())
    pitch = entry->GetFloat();
}

} // namespace

// The order matters. The identity is settled first because OnCreateCtrl puts it into the controls
// while the resource loads. The head and the list of faces are filled afterwards, when both
// controls exist and the face type is final.
DisplayNewUser::DisplayNewUser(const RString &name, bool editMode)
    : MenuChildDisplay("RscDisplayNewUser", false, Unloaded{}), _editMode(editMode) {
  if (_editMode) {
    _name = name;
    // The active identity is the starting point, and whatever the named profile's own "Identity"
    // class holds replaces it. The squad has no such global and comes from the profile alone.
    _face = GIdentityFace, _glasses = GIdentityGlasses, _speaker = GIdentitySpeaker, _pitch = GIdentityPitch;
    ParamFile profile;
    if (ParseUserParamsOf(profile, _name))
      if (ParamEntryPtr identity = profile.FindEntry("Identity"); identity && identity->IsClass())
        ReadProfileIdentity(*identity, _face, _glasses, _speaker, _pitch, _squad);
  } else {
    _name = DefaultPlayerName();
    _face = "Default", _glasses = "None", _speaker = GetDefaultSpeaker(), _pitch = 1.0f;
  }
  // A fallback for a resource without a head; OnCreateObject replaces it with the head's own face
  // type.
  _faceType = FirstConfigEntryName("CfgFaces", true);
  LoadDisplayResource(GetResource().Data());
  if (_head) {
    _head->SetFace(_face);
    _head->SetGlasses(_glasses);
  }
  if (_faces) {
    ParamEntryPtr faces = UserConfigClass("CfgFaces");
    ParamEntryPtr type = faces ? faces->FindEntry(UserText(_faceType).c_str()) : ParamEntryPtr();
    if (type && !type->IsClass()) type = ParamEntryPtr();
    int selected = 0;
    // Skipped entries make row numbers differ from entry numbers, so the selection uses the row
    // AddClassRow returns. If the second of three faces is disabled, the third is entry 2 but row
    // 1.
    for (int i = 0; type && i < type->GetEntryCount(); ++i) {
      ParamEntryPtr entry = type->GetEntry(i);
      if (!entry || !entry->IsClass()) continue;
      if (ParamEntryPtr disabled = entry->FindEntry("disabled");
          disabled && !disabled->IsClass() && !disabled->IsArray() && disabled->GetBool())
        continue;
      // The custom face is offered only if this profile has one.
      if (stricmp(entry->GetName().Data(), "custom") == 0 && !HasCustomFace(_name)) continue;
      const int row = AddClassRow(*_faces, *entry);
      // Faces and glasses must match the stored name in exact case, while voices match in any
      // case. Without a match the first row is selected.
      if (UserText(_face) == entry->GetName().Data()) selected = row;
    }
    if (_faces->GetSize() > 0) _faces->SetCurSel(selected, true);
  }
  // The squad field and the control beside it are not offered.
  for (int idc : {IdcSquad, IdcSquad + 1})
    if (IControl *control = GetCtrl(idc)) control->ShowCtrl(false);
}

DisplayNewUser::~DisplayNewUser() {
  // The sound is stopped before the reference is dropped, so the preview does not outlast the
  // display.
  if (AbstractWave *wave = _preview.GetRef()) wave->Stop();
  _preview.Free();
}

Control *DisplayNewUser::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *made = Display::OnCreateCtrl(type, idc, cls);
  if (!made) return made;
  switch (idc) {
  case IdcTitle:
    ShowText(made, LocalizeStringByName(_editMode ? "STR_NEWUSER_TITLE2" : "STR_NEWUSER_TITLE1"));
    break;
  case IdcPlayerId:
    // This application has no player identifier.
    ShowText(made, FormatLocalizedWithText("STR_PLAYER_ID", RString()));
    break;
  case IdcName: {
    auto *edit = dynamic_cast<CEditContainer *>(GetEditContainer(made));
    if (!edit) break;
    edit->SetMaxLength(SameText(GLanguage, RString("Korean")) ? MaxNameLengthKorean : MaxNameLength);
    edit->SetText(_name);
    // The active profile keeps its name.
    made->EnableCtrl(!IsCurrentUsersFolder(GetUserDirectoryFor(_name)));
    break;
  }
  case IdcFaces:
    // Only remembered here: the rows depend on the face type, which the head may still change, so
    // the constructor adds them after loading.
    _faces = UserList(made);
    break;
  case IdcGlasses:
    if (CListBoxContainer *list = UserList(made)) {
      int selected = 0;
      ParamEntryPtr glasses = UserConfigClass("CfgGlasses");
      for (int i = 0; glasses && i < glasses->GetEntryCount(); ++i) {
        ParamEntryPtr entry = glasses->GetEntry(i);
        if (!entry || !entry->IsClass()) continue;
        ParamEntryPtr scope = entry->FindEntry("scope");
        // Only a scope of exactly 2 is listed; an entry without a usable scope is left out.
        if (!scope || scope->IsClass() || scope->IsArray() || scope->GetInt() != 2) continue;
        const int row = AddClassRow(*list, *entry);
        if (UserText(_glasses) == entry->GetName().Data()) selected = row;
      }
      if (list->GetSize() > 0) list->SetCurSel(selected, false);
    }
    break;
  case IdcVoices:
    if (CListBoxContainer *list = UserList(made)) {
      int selected = 0;
      ParamEntryPtr voices = UserConfigClass("CfgVoiceTypes");
      for (int i = 0; voices && i < voices->GetEntryCount(); ++i) {
        ParamEntryPtr entry = voices->GetEntry(i);
        if (!entry || !entry->IsClass()) continue;
        const int row = AddClassRow(*list, *entry);
        if (SameText(_speaker, RString(entry->GetName().Data()))) selected = row;
      }
      if (list->GetSize() > 0) list->SetCurSel(selected, false);
    }
    break;
  case IdcPitch:
    if (CSliderContainer *slider = GetSliderContainer(made)) {
      slider->SetRange(PitchMinimum, PitchMaximum);
      // The slider's own step grid is passed back, so only the line and page steps change.
      slider->SetSpeed(PitchLineStep, PitchPageStep, slider->GetStepGrid());
      slider->SetThumbPos(_pitch);
    }
    break;
  case IdcSquad:
    ShowText(made, _squad);
    break;
  default:
    break;
  }
  return made;
}

ControlObject *DisplayNewUser::OnCreateObject(int32_t type, int32_t idc, const ParamEntry &cls) {
  if (idc != IdcHead) return Display::OnCreateObject(type, idc, cls);
  // _head keeps its own reference for the face, glasses, mimics and voice preview; it stays null
  // if the resource has no such object, hence the tests before its use.
  _head = new CHead(this, idc, cls);
  _faceType = _head->GetFaceType();
  return _head.GetRef();
}

void DisplayNewUser::OnSimulate(EntityAI *vehicle) {
  if (_head) _head->UpdateMimics();
  Display::OnSimulate(vehicle);
  // A finished sound is released before the check for a waiting preview, so the next one can start
  // in the same step. While a sound is still playing, the waiting preview is held back.
  if (AbstractWave *wave = _preview.GetRef(); wave && wave->IsFinished()) {
    wave->Stop();
    _preview.Free();
  }
  if (!_preview && _previewPending && uint32_t(GetAppTimeMs()) >= _previewTime) {
    PlayVoicePreview(_previewSpeaker, _previewPitch);
    _previewPending = false;
  }
}

void DisplayNewUser::PlayVoicePreview(const RString &speaker, float pitch) {
  PlayVoicePreviewWord(speaker, pitch, _preview, _head.GetRef());
}

void DisplayNewUser::OnButtonClicked(int32_t idc) {
  if (idc != 1 && idc != 2) {
    Display::OnButtonClicked(idc);
    return;
  }
  if (!CloseWithAnimation(*this, idc, IdcAnimation, _pendingExit)) return;
  // With an animation running, the head is hidden at once instead of staying visible until the
  // display ends.
  if (_pendingExit >= 0 && _head) _head->GetInterface()->ShowCtrl(false);
}

// For OK the name must not be empty and must not belong to another profile; other exit codes skip
// these checks.
bool DisplayNewUser::CanDestroy() {
  if (!Display::CanDestroy()) return false;
  if (GetExitCode() != 1) return true;
  ITextContainer *edit = GetEditContainer(GetCtrl(IdcName));
  const RString name = edit ? edit->GetText() : RString();
  if (name.IsEmpty()) {
    CreateMsgBox(1, LocalizeStringByName("STR_MSG_PLAYERNAME_EMPTY"), -1, false);
    return false;
  }
  // Must come before the folder test: an edited profile's own folder exists, so keeping the name,
  // or changing only its case, would otherwise be refused.
  if (_editMode && SameText(name, _name)) return true;
  const RString folder = GetUserDir(name);
  if (!folder.IsEmpty() && Platform::PathExists(UserText(folder))) {
    CreateMsgBox(1, LocalizeStringByName("STR_MSG_PLAYER_EXIST"), -1, false);
    return false;
  }
  return true;
}

// A new request overwrites the waiting one and restarts the delay. With changes at 1000 and 1100
// ms only the second is heard, no earlier than 1100 + PreviewDelayMs, so dragging the slider does
// not play a sound per movement.
void DisplayNewUser::SchedulePreview(const RString &speaker, float pitch) {
  _previewSpeaker = speaker;
  _previewPitch = pitch;
  _previewPending = true;
  _previewTime = uint32_t(GetAppTimeMs()) + uint32_t(PreviewDelayMs);
}

void DisplayNewUser::OnLBSelChanged(IControl *control, int32_t row) {
  if (!control) return;
  CListBoxContainer *list = UserList(control);
  // A row outside the list gives empty data, which is still passed on to the head or the preview.
  const RString data = list && row >= 0 && row < list->GetSize() ? list->GetData(row) : RString();
  switch (control->GetIDC()) {
  case IdcVoices: {
    CSliderContainer *slider = GetSliderContainer(GetCtrl(IdcPitch));
    // The slider may not exist yet when the voices list reports a selection; the profile's pitch
    // then stands in.
    SchedulePreview(data, slider ? slider->GetThumbPos() : _pitch);
    break;
  }
  case IdcFaces:
    if (_head) _head->SetFace(data);
    break;
  case IdcGlasses:
    if (_head) _head->SetGlasses(data);
    break;
  default:
    break;
  }
}

void DisplayNewUser::OnSliderPosChanged(IControl *control, float position) {
  if (!control || control->GetIDC() != IdcPitch) return;
  CListBoxContainer *voices = UserList(GetCtrl(IdcVoices));
  const int row = voices ? voices->GetCurSel() : -1;
  // Without a selected voice there is nothing to play, so the move schedules no preview.
  if (row < 0 || row >= voices->GetSize()) return;
  SchedulePreview(voices->GetData(row), position);
}

void DisplayNewUser::OnCtrlClosed(int32_t idc) {
  if (idc == IdcAnimation && _pendingExit >= 0 && GetExitCode() < 0) Exit(_pendingExit);
}

DisplayCredits::~DisplayCredits() = default;
