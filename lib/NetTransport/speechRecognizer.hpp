#pragma once
// Voice commands: the glue around a speech-recognition kit. A recogniser set
// is three files beside each other, name + ".vnn" (the network), ".xvocab"
// (the vocabulary) and ".usr" (the user data); each is read whole into an
// image the kit then works on in place, so an image keeps its one buffer
// while the kit may use it. Captured 16-bit samples are fed to the kit, which
// answers status flags and, once results are ready, a list of command ids
// with confidences; the first id is taken when its confidence is above 20.
#include <cstdint>
#include <string>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

// The calls of a speech-recognition kit the glue needs. Each answers a
// negative value on failure.
class SpeechKit {
public:
  // Status flags of Feed and Flush.
  static constexpr int32_t ResultsReady = 1;
  static constexpr int32_t EndOfSpeech = 4;

  virtual ~SpeechKit() = default;
  // Makes the images ready for use in place.
  virtual int32_t PrepareNetwork(uint8_t *image, int32_t bytes) = 0;
  virtual int32_t PrepareVocabulary(uint8_t *image, int32_t bytes) = 0;
  virtual int32_t PrepareUser(uint8_t *user, int32_t bytes, const uint8_t *network) = 0;
  // The vocabularies the user's speech is matched against.
  virtual int32_t SelectVocabularies(uint8_t *user, uint8_t *const *vocabularies, int32_t count) = 0;
  // Takes samples and answers the status flags; Flush feeds none.
  virtual int32_t Feed(const int16_t *samples, int32_t count) = 0;
  virtual int32_t Flush() = 0;
  // The result list: count entries of ids and confidences, owned by the kit.
  virtual int32_t Results(const int32_t *&ids, const float *&confidences, int32_t &count) = 0;
};

// The kit of this build: none is present, every call fails.
SpeechKit &AbsentSpeechKit();

class SpeechRecognizer {
public:
  enum State : int32_t { Empty = 0, Loaded = 1, Ready = 2, Listening = 3, EndOfSpeech = 4, Delivered = 5 };

  // The kit outlives the recogniser.
  explicit SpeechRecognizer(SpeechKit &kit = AbsentSpeechKit());
  ~SpeechRecognizer();
  SpeechRecognizer(const SpeechRecognizer &) = delete;
  SpeechRecognizer &operator=(const SpeechRecognizer &) = delete;

  // Loads the set: the vocabulary and the network must be there and taken by
  // the kit (state 1, else empty and false); the user data is tried next
  // (state 2 when it is taken), its lack does not fail the load.
  bool Load(const char *name);
  // Reads the user data of the loaded set; on failure back to state 1.
  bool LoadUser();
  // Feeds byteCount bytes of 16-bit samples while listening, flushes once
  // the kit saw the end of speech; result is the recognised id or -1. False
  // (and everything unloaded) when the kit fails.
  bool Process(const int16_t *samples, int32_t byteCount, int32_t &result);
  // Drops the user data (state 1); false when nothing is loaded.
  bool Reset();
  void Unload();

  // Puts a ready recogniser (or one that delivered its result) into the
  // listening state; nothing of the program does so yet, tests do.
  bool SetListeningForTests();

  int32_t GetState() const { return _state; }
  const RString &GetName() const { return _name; }
  const AutoArray<uint8_t> &GetNetworkImage() const { return _network; }
  const AutoArray<uint8_t> &GetVocabularyImage() const { return _vocabulary; }
  const AutoArray<uint8_t> &GetUserImage() const { return _user; }

private:
  // Says why the set did not load and leaves the recogniser empty; false.
  bool FailLoad(const char *reason, const std::string &path);

  SpeechKit &_kit;
  RString _name;
  int32_t _state = Empty;
  AutoArray<uint8_t> _network;
  AutoArray<uint8_t> _vocabulary;
  AutoArray<uint8_t> _user;
};
