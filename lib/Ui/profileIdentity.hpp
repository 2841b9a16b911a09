#pragma once
// The player's look and voice: the head preview object, the face and
// glasses choice ("RscDisplayProfileFace", idd 77) and the voice, pitch,
// mask and voice output choice (idd 78, with its audible preview). Both
// displays hand their results back through their getters only.
#include <cstdint>
#include <string>
#include <vector>

#include "lib/Ui/controlObject.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/soundSystem.hpp"

class CListBoxContainer;
class CSliderContainer;

// Whether voice over the network is played through the speakers (true) or
// a headset (false).
extern bool GVoiceThroughSpeakers;

// The 3D head of the profile displays. This form records what it is asked:
// the face, the glasses, each animation step and each spoken preview with
// its pitch; its face type is the string "faceType" of its resource class.
class CHead : public ControlObject {
public:
  CHead(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);

  void SetFace(const RString &face);
  void SetGlasses(const RString &glasses);
  // One animation step.
  void AnimateHead();
  // Lip movement along the wave played at the pitch.
  void AttachWave(AbstractWave *wave, float pitch);
  const RString &GetFaceType() const { return _faceType; }

  // What was asked, oldest first: "face X", "glasses X", "animate",
  // "speech <wave name> <pitch>".
  std::vector<std::string> calls;

private:
  RString _faceType;
};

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

  // Plays the preview word of the speaker at the pitch (see the .cpp).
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
