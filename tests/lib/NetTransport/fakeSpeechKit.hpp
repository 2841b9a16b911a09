#pragma once
// A speech-recognition kit for tests: it takes images by their block tags
// (a network image framed by "XNNI" and "ENDV", a vocabulary image starting
// with "VCBI", a user image with "USRI"), notes every call, and answers
// scripted status flags and results. While it holds prepared images it
// reads their tags again at every feed, so an image freed or moved under it
// shows (as a failed check, or under AddressSanitizer as a bad read).
#include <cstdint>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "lib/NetTransport/speechRecognizer.hpp"

namespace speechtest {

inline bool StartsWithTag(const uint8_t *image, int32_t bytes, const char *tag) {
  return image && bytes >= 4 && std::memcmp(image, tag, 4) == 0;
}

// Image bytes as the fake kit takes them.
inline std::string NetworkImage(const std::string &body = "net") { return "XNNI" + body + "ENDV"; }
inline std::string VocabularyImage(const std::string &body = "words") { return "VCBI" + body; }
inline std::string UserImage(const std::string &body = "voice") { return "USRI" + body; }

class FakeSpeechKit : public SpeechKit {
public:
  int32_t PrepareNetwork(uint8_t *image, int32_t bytes) override {
    calls.push_back("network");
    const bool framed = StartsWithTag(image, bytes, "XNNI") && bytes >= 8 &&
                        std::memcmp(image + bytes - 4, "ENDV", 4) == 0;
    network = framed ? image : nullptr;
    return framed ? 0 : -1;
  }
  int32_t PrepareVocabulary(uint8_t *image, int32_t bytes) override {
    calls.push_back("vocabulary");
    vocabulary = StartsWithTag(image, bytes, "VCBI") ? image : nullptr;
    return vocabulary ? 0 : -1;
  }
  int32_t PrepareUser(uint8_t *image, int32_t bytes, const uint8_t *againstNetwork) override {
    calls.push_back("user");
    user = StartsWithTag(image, bytes, "USRI") && againstNetwork && againstNetwork == network ? image : nullptr;
    return user ? 0 : -1;
  }
  int32_t SelectVocabularies(uint8_t *forUser, uint8_t *const *vocabularies, int32_t count) override {
    calls.push_back("select");
    if (forUser != user || count != 1 || vocabularies[0] != vocabulary) return -1;
    return 0;
  }
  int32_t Feed(const int16_t *samples, int32_t count) override {
    calls.push_back("feed");
    fedCounts.push_back(count);
    if (samples && count > 0) firstSamples.push_back(samples[0]);
    return NextFlags();
  }
  int32_t Flush() override {
    calls.push_back("flush");
    return NextFlags();
  }
  int32_t Results(const int32_t *&ids, const float *&confidences, int32_t &count) override {
    calls.push_back("results");
    ids = resultIds.empty() ? nullptr : resultIds.data();
    confidences = resultConfidences.empty() ? nullptr : resultConfidences.data();
    count = resultCount ? *resultCount : int32_t(resultIds.size());
    return failResults ? -1 : 0;
  }

  // Whether the prepared images still carry their tags where the kit was
  // given them.
  bool ImagesIntact() const {
    return network && vocabulary && std::memcmp(network, "XNNI", 4) == 0 &&
           std::memcmp(vocabulary, "VCBI", 4) == 0 && (!user || std::memcmp(user, "USRI", 4) == 0);
  }

  std::vector<std::string> calls;
  std::vector<int32_t> fedCounts;
  std::vector<int16_t> firstSamples;
  // Flags answered by the next feeds and flushes (0 once used up).
  std::deque<int32_t> flags;
  std::vector<int32_t> resultIds;
  std::vector<float> resultConfidences;
  // The count answered; without one, the size of resultIds.
  std::optional<int32_t> resultCount;
  bool failResults = false;
  const uint8_t *network = nullptr, *vocabulary = nullptr, *user = nullptr;
  // False when a feed found an image changed under it.
  bool intactAtFeeds = true;

private:
  int32_t NextFlags() {
    if (!ImagesIntact()) intactAtFeeds = false;
    if (flags.empty()) return 0;
    const int32_t next = flags.front();
    flags.pop_front();
    return next;
  }
};

} // namespace speechtest
