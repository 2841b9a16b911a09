// The head preview, the face and glasses choice and the voice choice with
// its preview word, pitch, mask and voice output.
#include "lib/Ui/profileIdentity.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/controlObjectContainer.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/sliders.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Ui/userProfile.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"

// Fills list boxes from classes of the global configuration, with the class name as a row's data,
// and reads the choice back through that data. Both displays load their resource in the
// constructor; the hooks that run during the load create the head, and the lists are filled
// afterwards. A selection goes to the head at once in the face display, while in the voice display
// it schedules a preview word that OnSimulate plays when due. The head registers with its model as
// a load handler and binds its animation to levels as they load. The flag below is global state
// that the voice display writes directly.
bool GVoiceThroughSpeakers = false;

namespace {

// The source position of the head's assertion lines.
constexpr const char *HeadSourceFile = "lib/Ui/uiArcade";
constexpr int HeadLineLevelLocked = 1123;

// From end to end the slider takes 20 line steps of 0.02 or 4 page steps of 0.1.
constexpr float VoicePitchMinimum = 0.8f, VoicePitchMaximum = 1.2f, VoicePitchLine = 0.02f, VoicePitchPage = 0.1f;

// Data() may be null, and building a std::string from null is undefined, so null becomes the empty
// text here.
std::string IdentityText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The cast gives null for a container of another kind, so callers test the list before they use
// it.
CListBoxContainer *IdentityList(IControl *control) {
  return dynamic_cast<CListBoxContainer *>(GetListBoxContainer(control));
}

// The string entry of a class of the global configuration; empty when
// missing.
RString IdentityConfigText(const ParamEntry &cls, const char *name) {
  // A class or an array under that name counts as missing, so callers need only handle an empty
  // text.
  ParamEntryPtr entry = cls.FindEntry(name);
  return entry && !entry->IsClass() && !entry->IsArray() ? ProfileEntryText(entry) : RString();
}

// An entry that is no class gives the empty pointer, so one test covers both cases and callers can
// walk the entries.
ParamEntryPtr IdentityConfigClass(const char *name) {
  ParamEntryPtr cls = Pars().FindEntry(name);
  return cls && cls->IsClass() ? cls : ParamEntryPtr();
}

// Adds a row of text "name" and data = the entry's class name.
void AddIdentityRow(CListBoxContainer &list, const ParamEntry &entry) {
  // The shown text may be empty or the same for two rows; the class name in the data is what
  // lookups and the getters rely on.
  const int row = list.AddString(IdentityConfigText(entry, "name"));
  list.SetData(row, RString(entry.GetName().Data()));
}

// The row whose data equals the text (exactly, or ignoring case); 0 when
// none does.
int FindIdentityRow(const CListBoxContainer &list, const RString &text, bool ignoreCase) {
  // The result does not tell a match on row 0 from no match. With rows A, B, C, the text "B" gives
  // 1 and an unknown "X" gives 0, so a stored name that has left the configuration turns into the
  // first row's choice.
  const std::string wanted = IdentityText(text);
  for (int i = 0; i < list.GetSize(); ++i) {
    const std::string data = IdentityText(list.GetData(i));
    if (ignoreCase ? stricmp(data.c_str(), wanted.c_str()) == 0 : data == wanted) return i;
  }
  return 0;
}

// The fallback covers a resource without the list, a list without a selection (a negative row) and
// a row past the end.
RString SelectedIdentityData(const CListBoxContainer *list, const RString &fallback) {
  if (!list) return fallback;
  const int row = list->GetCurSel();
  return row >= 0 && row < list->GetSize() ? list->GetData(row) : fallback;
}

} // namespace

// ---- the head ----

namespace {

// The head's idle animation: the real-time animation looped over its cycle.
class HeadAnimationRT : public HeadAnimation {
public:
  explicit HeadAnimationRT(AnimationRT *animation) : _animation(animation) { _animation->SetLooped(true); }
  void Apply(SkinMatrices &matrices, float time, const Shape &level) override {
    _animation->Apply(matrices, time, 1.0f, level);
  }
  const AnimationRT *GetAnimationRT() const override { return _animation.GetRef(); }

private:
  Ref<AnimationRT> _animation;
};

// The level is checked against the range before LevelShape is asked, and a level that is not
// loaded answers false.
bool LevelHasSkeleton(LODShape *shape, int level) {
  Shape *loaded = shape && level >= 0 && level < shape->NLevels() ? shape->LevelShape(level) : nullptr;
  return loaded && loaded->IsSkinned();
}

bool ModelHasSkeleton(const LODShape *shape) { return shape && shape->_skeleton.GetRef() != nullptr; }

// Fractions of the 4-second turn, 0..4, of a clock time in milliseconds; in
// double, so that the phase holds after days of clock.
double MimicPhase(uint32_t time) {
  // The fraction of the turn is scaled to 4: 5000 ms is 1.25 turns, which leaves 0.25 and gives
  // 1.0. At 8000 ms the phase is back at 0.
  const double turns = double(time) / 4000.0;
  return 4.0 * (turns - std::floor(turns));
}

constexpr double HeadPi = 3.14159265358979323846;

} // namespace

// An empty pointer is allowed and clears the selection name. CHead calls this before it registers
// for load events, because OnLevelLoaded looks that name up.
void HeadPreviewLogic::SetMimics(const ParamEntryPtr &cls) {
  _selectionName = cls && cls->IsClass() ? IdentityConfigText(*cls, "boneHead") : RString();
  calls.push_back("mimics " + (cls ? IdentityText(RString(cls->GetName().Data())) : std::string()));
}
void HeadPreviewLogic::SetExpression(const RString &state) {
  _expression = state;
  calls.push_back("expression " + IdentityText(state));
}
void HeadPreviewLogic::Advance(float seconds) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", double(seconds));
  calls.push_back(std::string("advance ") + buffer);
}
void HeadPreviewLogic::BindLevel(LODShape *, int level) { calls.push_back("bind " + std::to_string(level)); }

// The last update starts at the current clock, so the first UpdateMimics advances by the time
// since creation and not by the whole clock.
CHead::CHead(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : ControlObject(parent, idc, cls), _faceType(IdentityConfigText(cls, "faceType")),
      _headLogic(std::make_unique<HeadPreviewLogic>()), _lastUpdate(Glob().uiTime) {
  ParamEntryPtr mimics = Pars().FindEntry("CfgMimics");
  _headLogic->SetMimics(mimics && mimics->IsClass() ? mimics->FindEntry("HeadPreview") : ParamEntryPtr());
  SetUpModel(cls);
}

void CHead::SetUpModel(const ParamEntry &cls) {
  LODShapeWithShadow *model = GetShape();
  if (model) model->_animationType = ModelHasSkeleton(model) ? 2 : 0;
  // The defaults come first: a class without "animation" keeps speed 1 and no animation, and
  // PrepareBones then uses identity matrices.
  _animSpeed = 1;
  _animation = nullptr;
  const RString animation = IdentityConfigText(cls, "animation");
  if (!animation.IsEmpty()) {
    // The speed is in cycles per second, as AnimationTime multiplies seconds by it: 0.5 makes one
    // cycle last two seconds.
    if (ParamEntryPtr speed = cls.FindEntry("animSpeed"); speed && !speed->IsClass() && !speed->IsArray())
      _animSpeed = speed->GetFloat();
    if (model) {
      // The key takes the model's skeleton as well as the file, so without a model no animation is
      // made even when the class names one.
      AnimationRTName key;
      key.name = CocAnimationFile(animation);
      key.skeleton = model->_skeleton;
      _animation = new HeadAnimationRT(new AnimationRT(key));
    }
  }
  _animStart = Glob().uiTime;
  // Registration comes last because ShapeLoaded binds levels to _animation, which has to be in
  // place before a load is reported.
  if (model) model->AddLoadHandler(this);
}

CHead::~CHead() {
  // A model that outlived the head would call it after it is gone.
  while (_models.Size() > 0) {
    // The last entry is read anew on each pass, since removing the handler may itself call
    // LODShapeUnloaded and shorten the list. If it does not, the next pass finds no handler and
    // deletes the entry, so the loop ends either way.
    LODShape *model = _models[_models.Size() - 1];
    if (model->HasLoadHandler(this)) model->RemoveLoadHandler(this);
    else _models.Delete(_models.Size() - 1);
  }
}

void CHead::SetFace(const RString &face) {
  _face = face;
  calls.push_back("face " + IdentityText(face));
}
void CHead::SetGlasses(const RString &glasses) {
  _glasses = glasses;
  calls.push_back("glasses " + IdentityText(glasses));
}
void CHead::AnimateHead() { calls.push_back("animate"); }
// The wave is read for its name alone and no reference is kept, so its lifetime stays with the
// caller. A null wave gives an empty name.
void CHead::AttachWave(AbstractWave *wave, float pitch) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", double(pitch));
  calls.push_back("speech " + (wave ? IdentityText(wave->Name()) : std::string()) + " " + buffer);
}

// Gives the position in the cycle, from 0 to below 1, and restarts the cycle as a side effect.
// With speed 0.5 and a start at 1000, a clock of 2500 gives 0.75; at 3000 the value reaches 1, the
// start moves to 3000 and 0 is returned. Time beyond the end of a cycle is dropped, not carried
// over.
float CHead::AnimationTime(int32_t now) {
  // Unsigned: a wrap of the 32-bit clock gives the true time.
  const float time = float(uint32_t(now) - uint32_t(_animStart)) * 0.001f * _animSpeed;
  if (time >= 1) {
    _animStart = now;
    return 0;
  }
  return time;
}

void CHead::PrepareBones(SkinMatrices &matrices, int level, int32_t now) {
  LODShapeWithShadow *model = GetShape();
  Shape *shape = model && level >= 0 && level < model->NLevels() ? model->LevelShape(level) : nullptr;
  // The level must be loaded by now. If it is not, the assertion is reported and the matrices stay
  // as the caller passed them.
  if (!shape) {
    FailedAssertion(HeadSourceFile, HeadLineLevelLocked, "_shape->IsLevelLocked(level)");
    return;
  }
  if (_animation) {
    _animation->Apply(matrices, AnimationTime(now), *shape);
    return;
  }
  // Without an animation each bone of the level's own sub-skeleton gets the identity, so the array
  // has the size the level needs and holds no stale matrices.
  matrices.Resize(shape->SubSkeleton().Size());
  for (int i = 0; i < matrices.Size(); ++i) matrices[i] = MIdentity;
}

void CHead::LODShapeLoaded(LODShape *shape) {
  // A model is listed once however often it is reported, which is why LODShapeUnloaded can stop
  // after deleting one entry.
  for (int i = 0; i < _models.Size(); ++i)
    if (_models[i] == shape) return;
  _models.Add(shape);
}

void CHead::LODShapeUnloaded(LODShape *shape) {
  for (int i = 0; i < _models.Size(); ++i)
    if (_models[i] == shape) {
      _models.Delete(i);
      return;
    }
}

void CHead::ShapeLoaded(LODShape *shape, int level) {
  // The same condition guards ReleaseLevel in ShapeUnloaded; change both together, or binds and
  // releases no longer pair up.
  if (_animation && LevelHasSkeleton(shape, level)) _animation->BindLevel(shape, level);
  OnLevelLoaded(shape, level);
}

// Runs for a head without an animation too. The selection index is overwritten on each call, so it
// belongs to the skinned model's level that was loaded last.
void CHead::OnLevelLoaded(LODShape *shape, int level) {
  if (!ModelHasSkeleton(shape) || !_headLogic) return;
  _headLogic->BindLevel(shape, level);
  const RString &name = _headLogic->GetSelectionName();
  _selectionIndex = shape->FindNamedSel(level, name.Data() ? name.Data() : "");
}

// Advances the head by the time since the previous call, in a 4-second rhythm: the optional turn
// follows the phase, and a new expression is drawn as the phase passes its middle.
void CHead::UpdateMimics() {
  const uint32_t now = uint32_t(Glob().uiTime), last = uint32_t(_lastUpdate);
  const double phaseLast = MimicPhase(last), phaseNow = MimicPhase(now);
  if (_turn) {
    // The scale is read before the new orientation replaces the old one; without it the head would
    // fall back to its unscaled size. The phase times a quarter turn is the angle: phase 1 is 90
    // degrees, and phase 4 would be the full circle.
    const float scale = std::sqrt(Orientation().AverageSquaredScale());
    Matrix3P turn;
    turn.SetRotationY(float(phaseNow * HeadPi / 2));
    turn.SetUniformScale(scale);
    SetOrientation(turn);
  }
  // True for the one update that crosses the middle: from 1990 to 2010 ms the phase goes from 1.99
  // to 2.01. A long gap that also passes the end of the turn, such as 1900 to 4100 ms, gives 1.9
  // and 0.1 and draws nothing.
  if (phaseLast < 2 && phaseNow >= 2) {
    ParamEntryPtr mimics = Pars().FindEntry("CfgMimics");
    ParamEntryPtr states = mimics && mimics->IsClass() ? mimics->FindEntry("States") : ParamEntryPtr();
    const int count = states && states->IsClass() ? states->GetEntryCount() : 0;
    if (count > 0) {
      // With 5 states a draw of 0.5 gives index 2. The minimum keeps the index on the last state
      // should the product reach the count.
      const int i = std::min(count - 1, int(std::floor(GRandGen.NextFloat() * float(count))));
      if (ParamEntryPtr state = states->GetEntry(i)) _headLogic->SetExpression(RString(state->GetName().Data()));
    }
  }
  // Unsigned: a wrap of the 32-bit clock gives the true interval.
  _headLogic->Advance(float(now - last) / 1000.0f);
  // Stored at the end, since both the phase comparison and the interval above need the previous
  // time.
  _lastUpdate = int32_t(now);
}

void CHead::ShapeUnloaded(LODShape *shape, int level) {
  if (_animation && LevelHasSkeleton(shape, level)) _animation->ReleaseLevel(shape, level);
}

bool HasCustomFace(const RString &userName) {
  const std::string folder = IdentityText(GetUserDirectoryFor(userName));
  // An empty folder has to stop here, or the bare file names would be looked up relative to the
  // working directory. The names are appended without a separator, so the folder must end in one.
  if (folder.empty()) return false;
  return QIFStream::FileExists((folder + "face.paa").c_str()) || QIFStream::FileExists((folder + "face.jpg").c_str());
}

// ---- the face display ----

DisplayProfileFace::DisplayProfileFace(Display *, bool enableSimulation, const RString &face,
                                       const RString &glasses, const RString &userName)
    : _face(face), _glasses(glasses) {
  // The first class is a default for a resource without a head. This has to run before the load,
  // during which OnCreateObject puts the head's own type in its place.
  if (ParamEntryPtr faces = IdentityConfigClass("CfgFaces")) {
    for (int i = 0; i < faces->GetEntryCount(); ++i) {
      ParamEntryPtr entry = faces->GetEntry(i);
      if (entry && entry->IsClass()) {
        _faceType = RString(entry->GetName().Data());
        break;
      }
    }
  }
  LoadDisplayResource("RscDisplayProfileFace");
  // The argument can switch the simulation off but not on: what the resource has disabled stays
  // disabled.
  SetEnableSimulation(GetEnableSimulation() && enableSimulation);
  _faceList = IdentityList(GetCtrl(IDCFaces));
  _glassesList = IdentityList(GetCtrl(IDCGlasses));

  if (_faceList) {
    ParamEntryPtr faces = IdentityConfigClass("CfgFaces");
    ParamEntryPtr type = faces ? faces->FindEntry(_faceType.Data() ? _faceType.Data() : "") : ParamEntryPtr();
    if (type && type->IsClass()) {
      const bool custom = HasCustomFace(userName);
      for (int i = 0; i < type->GetEntryCount(); ++i) {
        ParamEntryPtr entry = type->GetEntry(i);
        // The mere presence of "disabled" hides a face, whatever its value.
        if (!entry || !entry->IsClass() || entry->FindEntry("disabled")) continue;
        // The "custom" face is offered when the user's folder holds a face picture, and left out
        // otherwise.
        if (stricmp(entry->GetName().Data(), "custom") == 0 && !custom) continue;
        AddIdentityRow(*_faceList, *entry);
      }
    }
    // Sorting moves rows, so it must come before the search; a row number found earlier could
    // point at another face.
    _faceList->SortItems();
    _faceList->SetCurSel(FindIdentityRow(*_faceList, _face, false), true);
  }
  if (_glassesList) {
    if (ParamEntryPtr glassesClass = IdentityConfigClass("CfgGlasses")) {
      for (int i = 0; i < glassesClass->GetEntryCount(); ++i) {
        ParamEntryPtr entry = glassesClass->GetEntry(i);
        if (!entry || !entry->IsClass()) continue;
        ParamEntryPtr scope = entry->FindEntry("scope");
        // Glasses are listed when their scope is exactly 2; a missing scope hides them. They keep
        // the order of the configuration, unlike the faces.
        if (scope && !scope->IsClass() && !scope->IsArray() && scope->GetInt() == 2)
          AddIdentityRow(*_glassesList, *entry);
      }
    }
    _glassesList->SetCurSel(FindIdentityRow(*_glassesList, _glasses, false), true);
  }
  if (_head) {
    _head->SetFace(face);
    _head->SetGlasses(glasses);
  }
}

DisplayProfileFace::~DisplayProfileFace() = default;

// The reference kept here lets the display reach the head later; other objects go to the base
// class. The head's face type replaces the default even when its class has no "faceType".
ControlObject *DisplayProfileFace::OnCreateObject(int32_t type, int32_t idc, const ParamEntry &cls) {
  if (idc != IDCHead) return Display::OnCreateObject(type, idc, cls);
  _head = new CHead(this, idc, cls);
  _faceType = _head->GetFaceType();
  return _head.GetRef();
}

void DisplayProfileFace::OnSimulate(EntityAI *vehicle) {
  if (_head) _head->AnimateHead();
  Display::OnSimulate(vehicle);
}

// The row argument is not used. The getters ask the list for its current selection, so the list
// must have updated it before it sends this event.
void DisplayProfileFace::OnLBSelChanged(IControl *control, int32_t row) {
  if (!control || !_head) return;
  if (control->GetIDC() == IDCFaces) _head->SetFace(GetFace());
  else if (control->GetIDC() == IDCGlasses) _head->SetGlasses(GetGlasses());
}

RString DisplayProfileFace::GetFace() const { return SelectedIdentityData(_faceList, _face); }
RString DisplayProfileFace::GetGlasses() const { return SelectedIdentityData(_glassesList, _glasses); }

// ---- the voice display ----

bool VoiceOutputRule() {
  // False in one case: online without the network's voice output flag. The display then disables
  // the output list and shows the speakers row.
  NetworkManager &network = NetworkManager::GetInstance();
  return network.GetVoiceOutputFlag() || !network.IsOnline();
}

DisplayProfileVoice::DisplayProfileVoice(Display *, bool enableSimulation, const RString &speaker, float pitch,
                                         const RString &mask, bool speakersFlag, const char *resource,
                                         const RString &face, const RString &glasses)
    : _speaker(speaker), _pitch(pitch), _mask(mask), _speakersAtOpen(speakersFlag),
      _outputRuleAtOpen(VoiceOutputRule()) {
  // OnCreateCtrl and OnCreateObject fill the list, slider and head pointers during this load. A
  // resource may lack some of them, hence the test before each block below.
  LoadDisplayResource(resource);
  SetEnableSimulation(GetEnableSimulation() && enableSimulation);
  if (_speakerList) {
    if (ParamEntryPtr types = IdentityConfigClass("CfgVoiceTypes"))
      for (int i = 0; i < types->GetEntryCount(); ++i) {
        ParamEntryPtr entry = types->GetEntry(i);
        if (entry && entry->IsClass()) AddIdentityRow(*_speakerList, *entry);
      }
    // Speakers are matched ignoring case, while faces, glasses and the stored mask have to match
    // exactly.
    _speakerList->SetCurSel(FindIdentityRow(*_speakerList, _speaker, true), true);
  }
  if (_pitchSlider) {
    _pitchSlider->SetRange(VoicePitchMinimum, VoicePitchMaximum);
    _pitchSlider->SetSpeed(VoicePitchLine, VoicePitchPage, 0);
    _pitchSlider->SetThumbPos(pitch);
  }
  if (_maskList) {
    if (ParamEntryPtr masks = IdentityConfigClass("CfgVoiceMask"))
      for (int i = 0; i < masks->GetEntryCount(); ++i)
        if (ParamEntryPtr entry = masks->GetEntry(i)) {
          // Entries that are no classes get a row too, with an empty text; their name in the data
          // still lets them be found and returned.
          const int row = _maskList->AddString(entry->IsClass() ? IdentityConfigText(*entry, "name") : RString());
          _maskList->SetData(row, RString(entry->GetName().Data()));
        }
    _maskList->SetCurSel(FindIdentityRow(*_maskList, _mask, false), false);
  }
  if (_outputList) {
    // The order of these two rows matters: the code below selects and interprets them by row
    // number, 0 for the communicator and 1 for the speakers.
    _outputList->SetValue(_outputList->AddString(LocalizeStringByName("STR_XBOX_VOICE_COMMUNICATOR")), 0);
    _outputList->SetValue(_outputList->AddString(LocalizeStringByName("STR_XBOX_VOICE_SPEAKERS")), 1);
    _outputList->SetCurSel(speakersFlag ? 1 : 0, false);
  }
  if (_head) {
    _head->SetFace(face);
    _head->SetGlasses(glasses);
  }
  // Makes the word due at the first OnSimulate. It comes last so that it overrides any delay set
  // while the rows were being selected.
  _previewPending = true;
  _previewTime = GetAppTimeMs();
}

DisplayProfileVoice::~DisplayProfileVoice() {
  // The wave is stopped before the slot is freed, as the slot is the display's way to reach it.
  if (AbstractWave *wave = _preview.GetRef()) wave->Stop();
  _preview.Free();
}

Control *DisplayProfileVoice::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  switch (idc) {
  case IDCSpeakers: _speakerList = IdentityList(control); break;
  case IDCPitch: _pitchSlider = GetSliderContainer(control); break;
  case IDCMasks: _maskList = IdentityList(control); break;
  case IDCOutput: _outputList = IdentityList(control); break;
  default: break;
  }
  return control;
}

ControlObject *DisplayProfileVoice::OnCreateObject(int32_t type, int32_t idc, const ParamEntry &cls) {
  if (idc != IDCHead) return Display::OnCreateObject(type, idc, cls);
  _head = new CHead(this, idc, cls);
  return _head.GetRef();
}

// Each call replaces the due time, so a quick run of slider moves leads to one word after the last
// move, not to one per move.
void DisplayProfileVoice::SchedulePreview(int32_t delayMs) {
  _previewPending = true;
  _previewTime = GetAppTimeMs() + delayMs;
}

void DisplayProfileVoice::OnLBSelChanged(IControl *control, int32_t row) {
  if (!control) return;
  // A row of 0 or below clears the flag if the rule holds. With the rule false the flag is set
  // whatever the row, so row 0 while online without the network flag still means speakers.
  if (control->GetIDC() == IDCSpeakers) SchedulePreview(PreviewDelayMs);
  else if (control->GetIDC() == IDCOutput) GVoiceThroughSpeakers = !(row <= 0 && VoiceOutputRule());
}

void DisplayProfileVoice::OnSliderPosChanged(IControl *control, float) {
  if (control && control->GetIDC() == IDCPitch) SchedulePreview(PreviewDelayMs);
}

void DisplayProfileVoice::OnButtonClicked(int32_t idc) {
  if (idc == 2) {
    // Cancel restores the opening flag if the rule is the same as then. If the player has gone
    // online or offline in between and the rule changed with it, the flag stays as it is.
    if (VoiceOutputRule() == _outputRuleAtOpen) GVoiceThroughSpeakers = _speakersAtOpen;
    Display::OnButtonClicked(idc);
    return;
  }
  if (idc != IDCDefault) {
    Display::OnButtonClicked(idc);
    return;
  }
  if (_speakerList) _speakerList->SetCurSel(FindIdentityRow(*_speakerList, GetDefaultSpeaker(), true), true);
  if (_pitchSlider) {
    _pitchSlider->SetThumbPos(1.0f);
    // The handler is called by hand, so the reset schedules a preview without relying on
    // SetThumbPos to report the move.
    OnSliderPosChanged(GetCtrl(IDCPitch), 1.0f);
  }
  if (_maskList)
    _maskList->SetCurSel(FindIdentityRow(*_maskList, FirstConfigEntryName("CfgVoiceMask", false), true), true);
  if (_outputList) {
    NetworkManager &network = NetworkManager::GetInstance();
    // This is the negation of VoiceOutputRule: speakers when online without the flag, the
    // communicator in all other cases.
    GVoiceThroughSpeakers = !network.GetVoiceOutputFlag() && network.IsOnline();
    _outputList->SetCurSel(GVoiceThroughSpeakers ? 1 : 0, true);
  }
}

void DisplayProfileVoice::OnSimulate(EntityAI *vehicle) {
  Display::OnSimulate(vehicle);
  const bool rule = VoiceOutputRule();
  if (IControl *output = GetCtrl(IDCOutput)) output->EnableCtrl(rule);
  // The row is set anew on each simulation step, so the list follows a flag or a network state
  // that changes while the display is open.
  if (_outputList) _outputList->SetCurSel(GVoiceThroughSpeakers || !rule ? 1 : 0, true);
  // A finished wave has to leave the slot, because the next preview starts only when the slot is
  // empty. A word still playing is therefore heard to its end before a new one begins.
  if (AbstractWave *wave = _preview.GetRef(); wave && wave->IsFinished()) {
    wave->Stop();
    _preview.Free();
  }
  if (!_preview && _previewPending && GetAppTimeMs() >= _previewTime) {
    PlayVoicePreview(GetSpeaker(), GetPitch());
    // Cleared even if nothing could be played; otherwise a speaker without a usable voice would be
    // tried again on every step.
    _previewPending = false;
  }
  if (_head) _head->AnimateHead();
}

RString DisplayProfileVoice::GetSpeaker() const { return SelectedIdentityData(_speakerList, _speaker); }
RString DisplayProfileVoice::GetMask() const { return SelectedIdentityData(_maskList, _mask); }
// Before or without a slider, the pitch passed to the constructor is the answer.
float DisplayProfileVoice::GetPitch() const { return _pitchSlider ? _pitchSlider->GetThumbPos() : _pitch; }

void DisplayProfileVoice::PlayVoicePreview(const RString &speaker, float pitch) {
  PlayVoicePreviewWord(speaker, pitch, _preview, _head.GetRef());
}

// Follows the configuration from the speaker's type to the first of its "voices", then to that
// voice's "directories" and a file. A missing link on the way returns early and leaves the slot
// and its wave untouched.
void PlayVoicePreviewWord(const RString &speaker, float pitch, WaveRef &slot, CHead *head) {
  ParamEntryPtr voiceClass = IdentityConfigClass("CfgVoice");
  if (!voiceClass) return;
  const std::string word = IdentityText(IdentityConfigText(*voiceClass, "preview"));
  if (word.empty()) return;
  ParamEntryPtr types = IdentityConfigClass("CfgVoiceTypes");
  ParamEntryPtr type = types ? types->FindEntry(speaker.Data() ? speaker.Data() : "") : ParamEntryPtr();
  ParamEntryPtr voices = type && type->IsClass() ? type->FindEntry("voices") : ParamEntryPtr();
  if (!voices || !voices->IsArray() || voices->GetSize() < 1) return;
  const std::string voice = IdentityText((*voices)[0].GetValueRaw());
  ParamEntryPtr voiceEntry = voiceClass->FindEntry(voice.c_str());
  ParamEntryPtr dirs = voiceEntry && voiceEntry->IsClass() ? voiceEntry->FindEntry("directories") : ParamEntryPtr();
  // With singleVoice set the second directory is used, so the array then needs at least two items.
  const int item = Glob().config.singleVoice ? 1 : 0;
  // An array without the item plays nothing rather than read past it.
  if (!dirs || !dirs->IsArray() || dirs->GetSize() <= item) return;
  const std::string dir = IdentityText((*dirs)[item].GetValueRaw());
  // A leading backslash marks a path that does not start in the voice folder. With the word "hi",
  // the directory "x\" gives "voice\x\hi.wss" and "\snd\x\" gives "snd\x\hi.wss". The word is
  // appended directly, so the directory must end in a backslash.
  const std::string folder = !dir.empty() && dir[0] == '\\' ? dir.substr(1) : "voice\\" + dir;
  const std::string file = folder + word + ".wss";
  Ref<AbstractWave> wave = GSoundScene ? GSoundScene->OpenAndPlayOnce2D(file.c_str(), 1.0f, pitch, false)
                                       : Ref<AbstractWave>();
  // Assigned before the null test, so a file that fails to open, or a missing sound scene, passes
  // null to the slot instead of leaving the former wave there.
  SoundScene::AssignWave(slot, wave.GetRef());
  if (!wave) return;
  wave->SetSpeechKind(0);
  wave->SetSpeechSetting(1.0f);
  if (head) head->AttachWave(wave.GetRef(), pitch);
}
