// Saved radio channels: archive text with any "audible", "actualMsg" and
// "messageQueue" contents ("items" counts, message "type" names the
// factory knows or not, missing members), loaded in both passes, then
// stepped once and saved again.
#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// The one message type the factory makes.
class FuzzRadioMessage : public RadioMessage {
public:
  static RadioMessage *Create() { return new FuzzRadioMessage(); }
  int GetType() const override { return 1; }
  const char *GetTypeName() const override { return "FuzzMessage"; }
  bool HasText() const override { return true; }
};

void RadioFuzzRun(ParamArchiveLoad &ar) {
  RadioChannel channel(RadioChannel::KindGroup, ParamEntryPtr());
  for (int pass = 1; pass <= 2; ++pass) {
    ar.SetPass(pass);
    if (channel.Serialize(ar) != LSOK) break;
  }
  for (int i = 0; i < channel.GetQueued().Size(); ++i)
    if (!channel.GetQueued()[i]) __builtin_trap();
  channel.Simulate(1.0f, nullptr);
  ParamArchiveSave save(1);
  (void)channel.Serialize(save);
  channel.CancelAll(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  RadioMessage::RegisterType("FuzzMessage", &FuzzRadioMessage::Create);
  Glob().time = 1000;
  QIStrStream in(reinterpret_cast<const char *>(data), static_cast<uint32_t>(size));
  ParamArchiveLoad ar(in);
  if (ar.IsLoaded()) RadioFuzzRun(ar);
  Glob().time = 0;
  GFrameFunctions = previousFrame;
  return 0;
}
