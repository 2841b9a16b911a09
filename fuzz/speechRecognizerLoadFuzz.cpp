// Arbitrary bytes as the three files of a recogniser set, loaded through the
// fake kit's tag checks and then fed with scripted kit answers: no crash, the
// images are either the whole files or empty as the state says, and the
// recognised id is -1 or the first one the kit gave.
//
// Input: a byte whose low three bits say which of the network, vocabulary and
// user files exist; for each of them a 16-bit length (most significant byte
// first) and that many bytes; then pairs of status flags and result lists
// until the input ends.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/NetTransport/speechRecognizer.hpp"
#include "tests/lib/NetTransport/fakeSpeechKit.hpp"
#include "tests/support/tempDir.hpp"

namespace {

const testsupport::TempDir &SpeechFuzzFolder() {
  static testsupport::TempDir folder;
  return folder;
}

std::string SpeechFuzzImageText(const AutoArray<uint8_t> &image) {
  return std::string(reinterpret_cast<const char *>(image.Data()), size_t(image.Size()));
}

void SpeechFuzzRun(const uint8_t *data, size_t size) {
  const testsupport::TempDir &folder = SpeechFuzzFolder();
  FuzzBytes in(data, size);
  const uint8_t present = in.Byte();
  const char *extensions[3] = {".vnn", ".xvocab", ".usr"};
  std::string contents[3];
  for (int i = 0; i < 3; ++i) {
    const size_t length = size_t(in.Byte()) << 8 | in.Byte();
    for (size_t n = 0; n < length && in.More(); ++n) contents[i] += char(in.Byte());
    const std::string path = folder / (std::string("set") + extensions[i]);
    std::remove(path.c_str());
    if (present & (1 << i)) folder.Write(std::string("set") + extensions[i], contents[i]);
  }

  speechtest::FakeSpeechKit kit;
  SpeechRecognizer recognizer(kit);
  const bool loaded = recognizer.Load((folder / "set").c_str());
  const int32_t state = recognizer.GetState();
  if (loaded != (state != SpeechRecognizer::Empty)) std::abort();
  const bool hasUser = state == SpeechRecognizer::Ready;
  if (SpeechFuzzImageText(recognizer.GetNetworkImage()) != (loaded ? contents[0] : "")) std::abort();
  if (SpeechFuzzImageText(recognizer.GetVocabularyImage()) != (loaded ? contents[1] : "")) std::abort();
  if (SpeechFuzzImageText(recognizer.GetUserImage()) != (hasUser ? contents[2] : "")) std::abort();
  if (!recognizer.SetListeningForTests()) return;

  int16_t samples[640] = {};
  while (in.More()) {
    kit.flags = {int32_t(in.Byte()) - 16};
    const int32_t entries = in.Byte() % 4;
    kit.resultIds.clear();
    kit.resultConfidences.clear();
    for (int32_t i = 0; i < entries; ++i) {
      kit.resultIds.push_back(in.Int());
      kit.resultConfidences.push_back(in.EdgeFloat());
    }
    // A negative count now and then; never more entries than there are.
    if (in.Byte() % 8 == 0) kit.resultCount = -int32_t(in.Byte());
    else kit.resultCount.reset();
    int32_t result = 0;
    const bool fed = recognizer.Process(samples, int32_t(in.Byte()) * 10, result);
    if (!fed && recognizer.GetState() != SpeechRecognizer::Empty) std::abort();
    if (result != -1 && (kit.resultIds.empty() || result != kit.resultIds[0])) std::abort();
    if (!kit.intactAtFeeds) std::abort();
    if (recognizer.GetState() == SpeechRecognizer::Delivered) recognizer.SetListeningForTests();
    if (recognizer.GetState() == SpeechRecognizer::Empty) break;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithQuietFrame(0, [&] { SpeechFuzzRun(data, size); });
}
