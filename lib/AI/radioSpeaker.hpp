#pragma once
// The voices units speak with: a basic speaker maps the words of a sentence
// to sound files through a voice protocol class of the main configuration
// and its folders of word files (the second one while the audio options'
// GSecondVoiceFolder is on), shared by every unit of the same voice; a
// speaker is such a voice at a unit's pitch. Beside them the pick of one
// sound from an array of "CfgVoice".
#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/World/soundSystem.hpp"

class Object;

class BasicSpeaker : public RefCount {
public:
  // From a voice class of "CfgVoice": "protocol", and one folder per string
  // of "directories" (one beginning with a backslash without it, any other
  // under "voice\").
  explicit BasicSpeaker(const ParamEntry &voice);
  ~BasicSpeaker() override = default;

  const RString &GetProtocol() const { return _protocol; }
  const AutoArray<RString> &GetDirectories() const { return _directories; }
  // The file a word plays ("" when there is none, after "Protocol %s:
  // Missing word %s" for a word the protocol lacks): a word beginning with
  // a backslash names its file; any other is looked up in the protocol's
  // "Words". Names that would leave the game's folders count as missing.
  RString WordFile(const RString &word) const;
  // Starts the word: at the sender (volume 0.5 of the radio's, heard to
  // 60 m, handed to the sender as its speaking wave) or, without one, over
  // the radio; repeated 1000 times with loop. Null for no wave.
  Ref<AbstractWave> Say(Object *sender, const RString &word, float pitch, bool loop) const;

private:
  RString _protocol;
  AutoArray<RString> _directories;
};

// A voice at a pitch.
class Speaker {
public:
  Ref<BasicSpeaker> _speaker;
  float _pitch = 1.0f;

  Speaker() = default;
  Speaker(BasicSpeaker *speaker, float pitch) : _speaker(speaker), _pitch(pitch) {}
  // The voice class of "CfgVoice" at the pitch; without that class the
  // record has no voice.
  static Speaker OfVoice(const RString &voiceName, float pitch);
  bool IsValid() const { return _speaker.NotNull(); }
  // The word at the speaker's pitch, once.
  Ref<AbstractWave> Say(Object *sender, const RString &word) const {
    return _speaker ? _speaker->Say(sender, word, _pitch, false) : Ref<AbstractWave>();
  }
  // The word at pitch 1 (noise and microphone sounds).
  Ref<AbstractWave> SayEffect(Object *sender, const RString &word, bool loop) const {
    return _speaker ? _speaker->Say(sender, word, 1.0f, loop) : Ref<AbstractWave>();
  }
};

// One element of the array "CfgVoice" >> name, chosen with the random value
// r in [0, 1): index r x n - 0.5 rounded (halves to even) and kept within
// the array; "" when the entry is missing, no array or empty.
RString PickVoiceSoundAt(const char *name, float r);
// The same with a value of the global random generator.
RString PickVoiceSound(const char *name);
