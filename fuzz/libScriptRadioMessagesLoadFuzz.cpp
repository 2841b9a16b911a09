// Saved radio messages that scripts make (the join report and the radio
// text) with any "type", "wave", "ttl", "senderName" and "From", "To" or
// "sender" references, in either database form (the first byte chooses),
// loaded in both passes into each of the two classes and through the
// factory; each loaded message then prepares its sentence, answers its
// queries and is saved again in both forms.
#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

void ScriptRadioFuzzUse(RadioMessage &message) {
  RadioSentence sentence;
  (void)message.PrepareSentence(sentence);
  (void)message.CanBeSpoken();
  (void)message.GetTimeToLive();
  (void)message.GetDebugText();
  (void)message.GetWave();
  (void)message.GetSenderName();
  for (const bool binary : {false, true}) {
    ParamArchiveSave save(1);
    (void)message.Serialize(save);
    QOStrStream out;
    (void)save.SaveStream(out, binary);
  }
}

void ScriptRadioFuzzLoad(ParamArchiveLoad &ar, RadioMessage &message) {
  FuzzLoadBothPasses(ar, message);
  ScriptRadioFuzzUse(message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  World *previousWorld = GWorld;
  World world;
  GWorld = &world;
  Glob().time = 1000;
  const bool binary = (data[0] & 1) != 0;
  const char *body = reinterpret_cast<const char *>(data + 1);
  const uint32_t length = static_cast<uint32_t>(size - 1);
  {
    QIStrStream in(body, length);
    ParamArchiveLoad ar(in, nullptr, binary);
    if (ar.IsLoaded()) {
      Ref<RadioMessageJoinDone> join = new RadioMessageJoinDone();
      ScriptRadioFuzzLoad(ar, *join);
      Ref<RadioMessageText> text = new RadioMessageText();
      ScriptRadioFuzzLoad(ar, *text);
      ar.SetPass(1);
      Ref<RadioMessage> made = RadioMessage::CreateObject(ar);
      if (made) ScriptRadioFuzzLoad(ar, *made);
    }
  }
  Glob().time = 0;
  GWorld = previousWorld;
  GFrameFunctions = previousFrame;
  return 0;
}
