/*
 * Reads a recogniser set from disk into memory images, hands them to a speech kit and follows the
 * kit's status flags through a small set of states. Load reaches Loaded once the kit has taken the
 * network and the vocabulary, then lets LoadUser try for Ready. Process works only in Listening
 * and EndOfSpeech; it ends in Delivered when results arrive and in Empty when the kit fails. The
 * kit is given raw pointers into the images, so the state is lowered before an image is cleared.
 */
#include "lib/NetTransport/speechRecognizer.hpp"

#include <cstdint>
#include <limits>
#include <string>

#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"

namespace {

// The kit of a build without one.
class AbsentKit final : public SpeechKit {
public:
  int32_t PrepareNetwork(uint8_t *, int32_t) override { return -1; }
  int32_t PrepareVocabulary(uint8_t *, int32_t) override { return -1; }
  int32_t PrepareUser(uint8_t *, int32_t, const uint8_t *) override { return -1; }
  int32_t SelectVocabularies(uint8_t *, uint8_t *const *, int32_t) override { return -1; }
  int32_t Feed(const int16_t *, int32_t) override { return -1; }
  int32_t Flush() override { return -1; }
  int32_t Results(const int32_t *&ids, const float *&confidences, int32_t &count) override {
    ids = nullptr;
    confidences = nullptr;
    count = 0;
    return -1;
  }
};

// Reads the whole file (from the stream's position to its end) into image,
// allocated once at its final size. False (and the image empty) when the
// file cannot be read.
bool ReadSpeechImage(const std::string &path, AutoArray<uint8_t> &image) {
  image.Clear();
  QIFStreamB in;
  in.AutoOpen(path.c_str());
  if (in.Failed()) return false;
  const uint32_t size = in.DataSize(), position = in.TellG();
  // The position is compared first because the subtraction is unsigned and would wrap. The second
  // test keeps the length within int32_t, which the array size and Read work with.
  if (position > size || size - position > uint32_t(std::numeric_limits<int32_t>::max())) return false;
  const int32_t bytes = int32_t(size - position);
  image.Realloc(bytes);
  image.Resize(bytes);
  // With nothing left to read, Read is skipped and 0 equals 0, so an empty file counts as read and
  // gives an empty image.
  const int32_t read = bytes > 0 ? in.Read(image.Data(), bytes) : 0;
  if (in.Failed() || read != bytes) {
    image.Clear();
    return false;
  }
  return true;
}

} // namespace

SpeechKit &AbsentSpeechKit() {
  static AbsentKit kit;
  return kit;
}

SpeechRecognizer::SpeechRecognizer(SpeechKit &kit) : _kit(kit) {}

SpeechRecognizer::~SpeechRecognizer() { Unload(); }

bool SpeechRecognizer::Load(const char *name) {
  Unload();
  _name = RString(name);
  const std::string base = _name.Data();
  const std::string vocabularyPath = base + ".xvocab", networkPath = base + ".vnn";
  if (!ReadSpeechImage(vocabularyPath, _vocabulary)) return FailLoad("cannot read", vocabularyPath);
  if (!ReadSpeechImage(networkPath, _network)) return FailLoad("cannot read", networkPath);
  // The kit is called only after both files were read, so a missing file leaves it untouched.
  if (_kit.PrepareNetwork(_network.Data(), _network.Size()) < 0) return FailLoad("the kit refused", networkPath);
  if (_kit.PrepareVocabulary(_vocabulary.Data(), _vocabulary.Size()) < 0) {
    return FailLoad("the kit refused", vocabularyPath);
  }
  // The state must be set before LoadUser, which turns back at once in Empty. Its answer is
  // dropped because a set without user data is still loaded.
  _state = Loaded;
  LoadUser();
  return true;
}

bool SpeechRecognizer::FailLoad(const char *reason, const std::string &path) {
  LogDebugLine("Speech recognition: %s \"%s\"", reason, path.c_str());
  Unload();
  return false;
}

bool SpeechRecognizer::LoadUser() {
  if (_state == Empty) return false;
  // The kit may be using the user image it has: it is dropped before the
  // file is read again into a new one.
  if (_state > Loaded) Reset();
  const std::string userPath = std::string(_name.Data()) + ".usr";
  if (!ReadSpeechImage(userPath, _user)) {
    Reset();
    return false;
  }
  uint8_t *vocabularies[1] = {_vocabulary.Data()};
  // The vocabularies are selected only once the user image was accepted; a refusal by either call
  // goes back to Loaded.
  if (_kit.PrepareUser(_user.Data(), _user.Size(), _network.Data()) < 0 ||
      _kit.SelectVocabularies(_user.Data(), vocabularies, 1) < 0) {
    LogDebugLine("Speech recognition: the kit refused \"%s\"", userPath.c_str());
    Reset();
    return false;
  }
  _state = Ready;
  return true;
}

bool SpeechRecognizer::Process(const int16_t *samples, int32_t byteCount, int32_t &result) {
  result = -1;
  // In the other states the samples are ignored, which counts as success with result -1.
  if (_state != Listening && _state != EndOfSpeech) return true;
  int32_t flags;
  if (_state == Listening) {
    // Bytes become samples: 1280 bytes are 640 samples, an odd last byte is dropped and a negative
    // count feeds none.
    flags = _kit.Feed(samples, byteCount > 0 ? byteCount / 2 : 0);
    // The sign is tested before the bits, since a failure of -1 has every bit set and would pass
    // for the end of speech.
    if (flags >= 0 && (flags & SpeechKit::EndOfSpeech)) _state = EndOfSpeech;
  } else {
    flags = _kit.Flush();
  }
  const int32_t *ids = nullptr;
  const float *confidences = nullptr;
  int32_t count = 0;
  if (flags >= 0 && (flags & SpeechKit::ResultsReady)) {
    if (_kit.Results(ids, confidences, count) < 0) flags = -1;
  }
  if (flags < 0) {
    Reset();
    Unload();
    return false;
  }
  if (!(flags & SpeechKit::ResultsReady)) return true;
  LogDebugLine("Speech recognition results:");
  // A list without entries to read (a negative count or missing arrays) is
  // taken as no result.
  if (count > 0 && ids && confidences) {
    for (int32_t i = 0; i < count; ++i) LogDebugLine("Confidence of %d: %.2f", ids[i], double(confidences[i]));
    // Only the first entry can be chosen and the limit itself is excluded: 20.0 leaves -1, 20.5
    // gives the id.
    if (confidences[0] > 20.0f) result = ids[0];
  }
  // Set even when no id was confident enough, so further calls do nothing until the recogniser
  // listens again.
  _state = Delivered;
  return true;
}

bool SpeechRecognizer::Reset() {
  if (_state == Empty) return false;
  _state = Loaded;
  _user.Clear();
  return true;
}

void SpeechRecognizer::Unload() {
  // Also works from Empty, so Load and FailLoad can call it in whatever state they are.
  if (_state > Loaded) Reset();
  _name = RString();
  _state = Empty;
  _network.Clear();
  _vocabulary.Clear();
  _user.Clear();
}

bool SpeechRecognizer::SetListeningForTests() {
  if (_state != Ready && _state != Delivered) return false;
  _state = Listening;
  return true;
}
