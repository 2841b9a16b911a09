#pragma once
// The set-up of the profile editor and identity display tests: faces
// "Face1", "Face2" (disabled), "custom" and "Face3" (shown as "A face" so
// that it sorts first), glasses of scopes 2, 1 and 2, the voice types
// "Male01" and "Male02", the preview word "hello" with the voices' folders,
// the masks "Normal" and "Robot" and the schemes "Std" (the default) and
// "Alt"; the displays' resources with every control (and the head); a
// recording sound system with a sound scene, a network manager that
// records the voice masks, and an application clock the test moves. The
// player "alpha", the engine and the reported lines are the difficulty
// fixture's.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/Network/networkManager.hpp"
#include "lib/Ui/profileEditor.hpp"
#include "lib/Ui/profileIdentity.hpp"
#include "lib/World/soundScene.hpp"
#include "tests/lib/Ui/optionsDifficultyFixture.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace profiletest {

using cutscenetest::Str;
using difficultytest::Ctrl;
using difficultytest::Resource;

inline const char *const IdentityClasses = R"(
class CfgFaces { class Man {
  class Face1 { name = "B face"; }; class Face2 { name = "0 hidden"; disabled = 0; };
  class custom { name = "C custom"; }; class Face3 { name = "A face"; }; }; };
class CfgGlasses { class None { name = "None"; scope = 2; }; class Hidden { name = "Hidden"; scope = 1; };
  class Round { name = "Round"; scope = 2; }; };
class CfgVoiceTypes { class Male01 { name = "First"; voices[] = {"Voice1"}; };
  class Male02 { name = "Second"; voices[] = {"Voice2"}; }; };
class CfgVoice { preview = "hello"; class Voice1 { directories[] = {"m01\", "m01s\"}; };
  class Voice2 { directories[] = {"\sounds\v\"}; }; };
class CfgVoiceMask { class Normal { name = "Plain"; }; class Robot { name = "Metal"; }; };
class ControllerSchemes { defaultScheme = "Std"; class Std { name = "Standard"; }; class Alt { name = "Alternative"; }; };
)";

inline std::string HeadObject(int idc) {
  return "class objects { class Head { type = 80; idc = " + std::to_string(idc) + "; faceType = \"Man\"; }; };";
}

// The audio screen's three sliders and its default button, the video
// screen's two sliders and two lists.
inline std::string ProfileSettingsClasses() {
  auto display = [](const char *name, int idd, const std::string &controls) {
    return std::string("class ") + name + " { idd = " + std::to_string(idd) + "; class controls { " + controls +
           " }; };\n";
  };
  return display("RscDisplayProfileAudio", 80, Ctrl(103, 3) + Ctrl(106, 3) + Ctrl(109, 3) + Ctrl(110, 1)) +
         display("RscDisplayProfileVideo", 81, Ctrl(101, 3) + Ctrl(104, 3) + Ctrl(107, 5) + Ctrl(108, 5));
}

inline std::string ProfileConfig() {
  auto display = [](const char *name, int idd, const std::string &controls, int head) {
    return std::string("class ") + name + " { idd = " + std::to_string(idd) + "; class controls { " + controls +
           " }; " + HeadObject(head) + " };\n";
  };
  const std::string editor = Ctrl(109, 0) + Ctrl(110, 13);
  const std::string voice = Ctrl(101, 5) + Ctrl(104, 3) + Ctrl(105, 5) + Ctrl(106, 5);
  return std::string(cutscenetest::CutsceneConfig) + IdentityClasses +
         display("RscDisplayEditProfile", 75, editor, 108) + display("RscDisplayEditProfileInGame", 75, editor, 108) +
         display("RscDisplayProfileFace", 77, Ctrl(101, 5) + Ctrl(102, 5), 103) +
         display("RscDisplayProfileVoice", 78, voice, 107) + display("RscDisplayVoiceMask", 78, voice, 107) +
         ProfileSettingsClasses();
}

// Records the voice masks handed to the network; answers the voice output
// flag and the online state the test sets.
class VoiceNetwork : public NetworkManager {
public:
  VoiceNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~VoiceNetwork() override { NetworkManager::SetInstance(_previous); }
  void SetVoiceMask(const RString &name) override { masks.push_back(Str(name)); }
  // This engine has no online service; tests may pretend one.
  bool IsOnline() const override { return online; }
  std::vector<std::string> masks;
  bool online = false;

private:
  NetworkManager *_previous;
};

// The reported lines with an application clock the test sets.
class ClockLines : public banktest::FrameLines {
public:
  int32_t AppTimeMs() override { return now; }
  int32_t now = 1000;
};

class ProfileTest : public difficultytest::DifficultyTest {
protected:
  void SetUp() override {
    DifficultyTest::SetUp();
    UseGlobal(ProfileConfig());
    GlobalStrings("STR_XBOX_VOICE_COMMUNICATOR,STR_XBOX_VOICE_COMMUNICATOR\n"
                  "STR_XBOX_VOICE_SPEAKERS,STR_XBOX_VOICE_SPEAKERS\n");
    _previousSoundScene = GSoundScene;
    scene = std::make_unique<SoundScene>();
    GSoundScene = scene.get();
    _previousSpeakers = GVoiceThroughSpeakers;
    GVoiceThroughSpeakers = false;
    _previousSingleVoice = Glob().config.singleVoice;
    Glob().config.singleVoice = false;
  }
  void TearDown() override {
    editor = Ref<DisplayEditProfile>();
    face = Ref<DisplayProfileFace>();
    voice = Ref<DisplayProfileVoice>();
    Glob().config.singleVoice = _previousSingleVoice;
    GVoiceThroughSpeakers = _previousSpeakers;
    GSoundScene = _previousSoundScene;
    scene.reset();
    DifficultyTest::TearDown();
  }
  DisplayEditProfile &Editor(bool inGame = false) {
    editor = new DisplayEditProfile(nullptr, RString("alpha"), inGame);
    return *editor;
  }
  DisplayProfileFace &Face(const char *faceClass, const char *glasses) {
    face = new DisplayProfileFace(nullptr, true, RString(faceClass), RString(glasses), RString("alpha"));
    return *face;
  }
  DisplayProfileVoice &Voice(const char *speaker = "male02", float pitch = 1.1f, const char *mask = "Robot",
                             bool speakers = false) {
    voice = new DisplayProfileVoice(nullptr, true, RString(speaker), pitch, RString(mask), speakers,
                                    "RscDisplayProfileVoice", RString("Face1"), RString("None"));
    return *voice;
  }
  // The saved profile parsed.
  std::unique_ptr<ParamFile> Saved() const {
    auto file = std::make_unique<ParamFile>();
    const std::string text = ProfileText();
    EXPECT_EQ(file->ParseText(text.c_str(), text.size(), "alpha.cfg"), LSOK) << text;
    return file;
  }
  static std::string Head(const CHead *head) {
    std::string text;
    for (const std::string &call : head ? head->calls : std::vector<std::string>{"<no head>"})
      if (call != "animate") text += (text.empty() ? "" : "; ") + call;
    return text;
  }

  ClockLines clock;
  RecordingSoundScope sound;
  VoiceNetwork network;
  std::unique_ptr<SoundScene> scene;
  Ref<DisplayEditProfile> editor;
  Ref<DisplayProfileFace> face;
  Ref<DisplayProfileVoice> voice;

private:
  SoundScene *_previousSoundScene = nullptr;
  bool _previousSpeakers = false, _previousSingleVoice = false;
};

} // namespace profiletest
