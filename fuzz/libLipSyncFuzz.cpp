// A lip file of arbitrary bytes beside a sound, loaded through the head's
// lip attachment, then its value asked at 200 times from 0 to 10 s with the
// time scales 0.5, 1 and 2. The only file is the one the target writes.
#include <cstdint>
#include <string>

#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Soldiers/head.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/World/recordingSound.hpp"
#include "tests/support/tempDir.hpp"

namespace {

testsupport::TempDir &LipFuzzFolder() {
  static testsupport::TempDir folder;
  return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  {
    FuzzWorkingFolder folder(LipFuzzFolder().Path().string());
    LipFuzzFolder().Write("speech.lip", std::string(reinterpret_cast<const char *>(data), size));
    static const HeadType type;
    static Head head(type, nullptr, "");
    RecordingWave wave("speech.wss");
    for (float scale : {0.5f, 1.0f, 2.0f}) {
      head.AttachLipSync(&wave, scale);
      if (!head._lipData) __builtin_trap();
      LipSyncData &lip = *head._lipData;
      for (int i = 0; i < 200; ++i) {
        lip._elapsed = 10.0f * float(i) / 199.0f;
        (void)lip.GetValue();
      }
    }
  }
  GFrameFunctions = previousFrame;
  return 0;
}
