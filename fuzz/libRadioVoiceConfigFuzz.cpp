// Configuration text with "RadioChannels", "CfgVoice" (voices, "directories"
// of any length) and protocol classes whose "Words" are arrays of any
// length and kind: every channel kind is built from its class, the voices
// of "voices" are made, and each says the words of "CfgVoice" >>
// "fuzzWords" and a few fixed ones with and without the second folder,
// over a recording back end.
#include <cstdint>
#include <memory>

#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace {

void SayAll(const BasicSpeaker &voice, const ParamEntryPtr &words) {
  static const char *const fixed[] = {"", "\\", "\\..\\x", "word", "..", "c:", "\\a\\b"};
  for (const char *word : fixed) (void)voice.Say(nullptr, word, 1.0f, true);
  if (!words || !words->IsArray()) return;
  for (int i = 0; i < words->GetSize() && i < 64; ++i)
    if ((*words)[i].IsTextValue()) (void)voice.Say(nullptr, RString((*words)[i].GetValueRaw().Data()), 1.0f, false);
}

void VoiceFuzzRun() {
  ParamEntryPtr channels = Pars().FindEntry("RadioChannels");
  for (int kind = 0; kind <= RadioChannel::KindDirect; ++kind) {
    ParamEntryPtr cls = channels && channels->IsClass() ? channels->FindEntry(RadioChannel::ClassName(kind))
                                                        : ParamEntryPtr();
    RadioChannel channel(kind, cls);
    (void)PickVoiceSound(channel.GetMicOuts().Data() ? channel.GetMicOuts().Data() : "");
  }
  ParamEntryPtr voices = Pars().FindEntry("CfgVoice");
  if (!voices || !voices->IsClass()) return;
  ParamEntryPtr names = voices->FindEntry("voices");
  ParamEntryPtr words = voices->FindEntry("fuzzWords");
  if (!names || !names->IsArray()) return;
  for (int i = 0; i < names->GetSize() && i < 16; ++i) {
    if (!(*names)[i].IsTextValue()) continue;
    const RStringB name = (*names)[i].GetValueRaw();
    ParamEntryPtr voice = name.Data() && *name.Data() ? voices->FindEntry(name.Data()) : ParamEntryPtr();
    if (!voice || !voice->IsClass()) continue;
    Ref<BasicSpeaker> speaker = new BasicSpeaker(*voice);
    for (const bool second : {false, true}) {
      GSecondVoiceFolder = second;
      SayAll(*speaker, words);
    }
    GSecondVoiceFolder = false;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  Pars().Clear();
  if (Pars().ParseText(reinterpret_cast<const char *>(data), size, "config.cpp") == LSOK) {
    auto system = std::make_unique<RecordingSoundSystem>();
    SoundSystem *previousSystem = GSoundSystem;
    GSoundSystem = system.get();
    {
      SoundScene scene;
      SoundScene *previousScene = GSoundScene;
      GSoundScene = &scene;
      VoiceFuzzRun();
      GSoundScene = previousScene;
    }
    GSoundSystem = previousSystem;
  }
  Pars().Clear();
  GFrameFunctions = previousFrame;
  return 0;
}
