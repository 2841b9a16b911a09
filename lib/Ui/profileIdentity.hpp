#pragma once
// The player's look and voice: the head preview object, the face and
// glasses choice ("RscDisplayProfileFace", idd 77) and the voice, pitch,
// mask and voice output choice (idd 78, with its audible preview). Both
// displays hand their results back through their getters only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/controlObject.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/soundSystem.hpp"

class CListBoxContainer;
class CSliderContainer;

// Whether voice over the network is played through the speakers (true) or
// a headset (false).
extern bool GVoiceThroughSpeakers;

// The idle animation of a head: bound to each level of the head's model
// that carries a skeleton while the level is loaded, and applied to the
// level's bone matrices at a time 0..1 of its cycle.
class HeadAnimation : public RefCount {
public:
  ~HeadAnimation() override = default;
  virtual void BindLevel(LODShape *shape, int level) {}
  virtual void ReleaseLevel(LODShape *shape, int level) {}
  virtual void Apply(SkinMatrices &matrices, float time, const Shape &level) = 0;
  // The real-time animation played; null for none.
  virtual const AnimationRT *GetAnimationRT() const { return nullptr; }
};

// The head logic of the 3D head: the facial expression, the advance of its
// blinking and lips, and its binding to the loaded levels of the head's
// model. It is set up from a class of "CfgMimics" ("HeadPreview"), whose
// "boneHead" names the model's head selection. This least form keeps the
// expression and records the rest in calls ("mimics <class>", "expression
// <state>", "advance <seconds>", "bind <level>"); the soldier head's own
// logic lives above the interface and is not drawn here.
class HeadPreviewLogic {
public:
  virtual ~HeadPreviewLogic() = default;
  virtual void SetMimics(const ParamEntryPtr &cls);
  virtual void SetExpression(const RString &state);
  virtual void Advance(float seconds);
  virtual void BindLevel(LODShape *shape, int level);
  // The name of the head's selection in the model; empty for none.
  const RString &GetSelectionName() const { return _selectionName; }
  const RString &GetExpression() const { return _expression; }

  std::vector<std::string> calls;

private:
  RString _selectionName, _expression;
};

// The 3D head of the profile displays: a 3D control object that shows a
// face and glasses and plays its idle animation, "animSpeed" cycles per
// second. It hears of its models' levels as a load handler, and leaves
// every model it is registered with when destroyed. The face, glasses,
// mimic steps and spoken previews are also recorded in calls ("face X",
// "glasses X", "animate", "speech <wave name> <pitch>"), and its head
// logic records its own, since the head model's face and mimics are not
// drawn here; its face type is the string "faceType" of its resource
// class.
class CHead : public ControlObject, public LODShapeLoadHandler {
public:
  // Reads "faceType", and "animSpeed" when the class has "animation"
  // (loaded on the model's skeleton); marks the model's animation kind
  // (2 with a skeleton, else 0) and registers with it. The last update is
  // the global clock (Glob().uiTime) now.
  CHead(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  ~CHead() override;

  // One frame of the mimics at the global clock: the head turns once every
  // 4 s about its vertical axis (while the turn flag is set, its scale
  // kept), takes a random state of "CfgMimics" >> "States" at each half
  // turn, and its face state advances by the time since the last update
  // (the clock's difference taken as unsigned, so that a wrap gives the
  // true interval).
  void UpdateMimics();
  // A loaded level of a model with a skeleton binds the head logic to it
  // and keeps the index of its selection named by the head bone.
  void OnLevelLoaded(LODShape *shape, int level);
  bool GetTurn() const { return _turn; }
  void SetTurn(bool turn) { _turn = turn; }
  int32_t GetLastUpdate() const { return _lastUpdate; }
  void SetLastUpdate(int32_t time) { _lastUpdate = time; }
  int32_t GetSelectionIndex() const { return _selectionIndex; }
  HeadPreviewLogic &GetHeadLogic() { return *_headLogic; }

  void SetFace(const RString &face);
  void SetGlasses(const RString &glasses);
  const RString &GetFace() const { return _face; }
  const RString &GetGlasses() const { return _glasses; }
  // One mimic step.
  void AnimateHead();
  // Lip movement along the wave played at the pitch.
  void AttachWave(AbstractWave *wave, float pitch);
  const RString &GetFaceType() const { return _faceType; }

  // The time in the animation cycle at now (ms): (now - start) x 0.001 x
  // speed; at 1 or more the cycle starts again at now with time 0.
  float AnimationTime(int32_t now);
  // The bone matrices of a loaded level before its skeleton is drawn: the
  // animation at its time, or the identity for every bone without one.
  void PrepareBones(SkinMatrices &matrices, int level, int32_t now);
  HeadAnimation *GetAnimation() const { return _animation.GetRef(); }
  void SetAnimation(HeadAnimation *animation) { _animation = animation; }
  float GetAnimationSpeed() const { return _animSpeed; }
  void SetAnimationStart(int32_t start) { _animStart = start; }
  // The models the head is registered with as a load handler.
  const AutoArray<LODShape *> &GetRegisteredModels() const { return _models; }

  // A model took or dropped the head as a load handler.
  void LODShapeLoaded(LODShape *shape) override;
  void LODShapeUnloaded(LODShape *shape) override;
  // A level with a skeleton binds (releases) the animation.
  void ShapeLoaded(LODShape *shape, int level) override;
  void ShapeUnloaded(LODShape *shape, int level) override;

  std::vector<std::string> calls;

protected:
  // The steps on the object's model: its animation kind, the idle
  // animation of the class and the load handler.
  void SetUpModel(const ParamEntry &cls);

private:
  RString _faceType, _face, _glasses;
  std::unique_ptr<HeadPreviewLogic> _headLogic;
  int32_t _selectionIndex = -1;
  int32_t _lastUpdate = 0;
  bool _turn = true;
  Ref<HeadAnimation> _animation;
  float _animSpeed = 1;
  int32_t _animStart = 0;
  AutoArray<LODShape *> _models;
};

// The preview word ("CfgVoice" >> "preview") spoken by the first voice of
// the speaker's type, from the voice's folder ("CfgVoice" >> voice >>
// "directories", item 1 with the single-voice option, else item 0): a
// folder with a leading backslash is taken from the game's root, any other
// below "voice\". It plays once as a 2D sound at volume 1 and the pitch,
// into the slot, is marked as a spoken word and moves the head's lips (the
// head may be null). An empty word, an empty "voices" array or a folder
// array without the item plays nothing.
void PlayVoicePreviewWord(const RString &speaker, float pitch, WaveRef &slot, CHead *head);

// Whether a custom face picture ("face.paa", else "face.jpg") is in the
// player's folder.
bool HasCustomFace(const RString &userName);

class DisplayProfileFace : public Display {
public:
  static constexpr int32_t IDD = 77;
  static constexpr int32_t IDCFaces = 101, IDCGlasses = 102, IDCHead = 103;

  DisplayProfileFace(Display *parent, bool enableSimulation, const RString &face, const RString &glasses,
                     const RString &userName);
  ~DisplayProfileFace() override;

  ControlObject *OnCreateObject(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnSimulate(EntityAI *vehicle) override;
  void OnLBSelChanged(IControl *control, int32_t row) override;

  // The class of the selected row; the value opened with when there is no
  // list or no selection.
  RString GetFace() const;
  RString GetGlasses() const;
  CHead *GetHead() const { return _head.GetRef(); }
  const RString &GetFaceType() const { return _faceType; }

private:
  CListBoxContainer *_faceList = nullptr;
  CListBoxContainer *_glassesList = nullptr;
  RString _face, _glasses;
  Ref<CHead> _head;
  RString _faceType;
};

// The voice display's output rule: the manager's voice output flag, or no
// online service (there is none in this engine).
bool VoiceOutputRule();

class DisplayProfileVoice : public Display {
public:
  static constexpr int32_t IDD = 78;
  static constexpr int32_t IDCSpeakers = 101, IDCPitch = 104, IDCMasks = 105, IDCOutput = 106, IDCHead = 107,
                           IDCDefault = 108;
  // A change of voice or pitch is heard this long after the last change.
  static constexpr int32_t PreviewDelayMs = 200;

  DisplayProfileVoice(Display *parent, bool enableSimulation, const RString &speaker, float pitch,
                      const RString &mask, bool speakersFlag, const char *resource, const RString &face,
                      const RString &glasses);
  ~DisplayProfileVoice() override;

  Control *OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) override;
  ControlObject *OnCreateObject(int32_t type, int32_t idc, const ParamEntry &cls) override;
  void OnSimulate(EntityAI *vehicle) override;
  void OnButtonClicked(int32_t idc) override;
  void OnLBSelChanged(IControl *control, int32_t row) override;
  void OnSliderPosChanged(IControl *control, float position) override;

  RString GetSpeaker() const;
  float GetPitch() const;
  RString GetMask() const;
  CHead *GetHead() const { return _head.GetRef(); }
  AbstractWave *GetPreview() const { return _preview.GetRef(); }
  bool IsPreviewPending() const { return _previewPending; }

  // Plays the preview word of the speaker at the pitch
  // (PlayVoicePreviewWord).
  void PlayVoicePreview(const RString &speaker, float pitch);

private:
  void SchedulePreview(int32_t delayMs);

  CListBoxContainer *_speakerList = nullptr;
  CSliderContainer *_pitchSlider = nullptr;
  CListBoxContainer *_maskList = nullptr;
  CListBoxContainer *_outputList = nullptr;
  RString _speaker;
  float _pitch;
  RString _mask;
  bool _speakersAtOpen;
  bool _outputRuleAtOpen;
  bool _previewPending = false;
  int32_t _previewTime = 0;
  WaveRef _preview;
  Ref<CHead> _head;
};
