/*
 * Drives the speech recogniser through its states with a fake kit that returns scripted flags and
 * results. Loading reads a network, a vocabulary and optional user data from files sharing a base
 * name and ends in Loaded or, with user data, in Ready. Only then can the recogniser listen, and
 * Process hands samples to the kit until speech ends or results are delivered. A failed load or a
 * kit error leads back to Empty with all images released.
 */
#include "lib/NetTransport/speechRecognizer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/lib/NetTransport/fakeSpeechKit.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using speechtest::FakeSpeechKit;

// Built from pointer and length, so zero bytes within an image are kept and it can be compared
// with the file's contents.
std::string SpeechImageBytes(const AutoArray<uint8_t> &image) {
  return std::string(reinterpret_cast<const char *>(image.Data()), size_t(image.Size()));
}

// A recogniser over the fake kit and a folder for its files "cmd.*".
class SpeechRecognizerTest : public ::testing::Test {
protected:
  // Writes the files given; an absent one is not written.
  void WriteSet(std::optional<std::string> network, std::optional<std::string> vocabulary,
                std::optional<std::string> user) {
    // A file left out is not deleted either: one written by an earlier call in the same test stays
    // in the folder.
    if (network) dir.Write("cmd.vnn", *network);
    if (vocabulary) dir.Write("cmd.xvocab", *vocabulary);
    if (user) dir.Write("cmd.usr", *user);
  }
  std::string Base() const { return dir / "cmd"; }
  // A complete set loaded, in state 3.
  void LoadListening() {
    // The user image is needed here, since listening is refused in Loaded.
    WriteSet(speechtest::NetworkImage(), speechtest::VocabularyImage(), speechtest::UserImage());
    ASSERT_TRUE(recognizer.Load(Base().c_str()));
    ASSERT_TRUE(recognizer.SetListeningForTests());
    // Forgets the calls made while loading, so a test sees only those of its own steps.
    kit.calls.clear();
  }
  void ExpectEmpty() const {
    EXPECT_EQ(recognizer.GetState(), SpeechRecognizer::Empty);
    EXPECT_EQ(recognizer.GetNetworkImage().Size(), 0);
    EXPECT_EQ(recognizer.GetVocabularyImage().Size(), 0);
    EXPECT_EQ(recognizer.GetUserImage().Size(), 0);
    EXPECT_TRUE(recognizer.GetName().IsEmpty());
  }

  testsupport::TempDir dir;
  // Declared before the recogniser, which works on this very object: the kit exists first and is
  // destroyed after it, and a test can script it at any time.
  FakeSpeechKit kit;
  SpeechRecognizer recognizer{kit};
  // 640 samples of 16 bits are the 1280 bytes that the tests pass to Process.
  std::vector<int16_t> samples = std::vector<int16_t>(640, 7);
};

TEST_F(SpeechRecognizerTest, LoadTakesTheFilesThatAreThereAndTheKitAccepts) {
  const std::string net = speechtest::NetworkImage(), vocab = speechtest::VocabularyImage(),
                    user = speechtest::UserImage();
  struct Case {
    const char *what;
    std::optional<std::string> network, vocabulary, user;
    bool loaded;
    int32_t state;
  };
  // Network and vocabulary must both be present and accepted. User data may be missing or refused:
  // the load still succeeds, but stops at Loaded instead of Ready.
  const Case cases[] = {
    {"no user file", net, vocab, std::nullopt, true, SpeechRecognizer::Loaded},
    {"all three", net, vocab, user, true, SpeechRecognizer::Ready},
    {"user image refused", net, vocab, "XXXXvoice", true, SpeechRecognizer::Loaded},
    {"no vocabulary", net, std::nullopt, user, false, SpeechRecognizer::Empty},
    {"no network", std::nullopt, vocab, user, false, SpeechRecognizer::Empty},
    {"network without its end tag", "XNNInet", vocab, user, false, SpeechRecognizer::Empty},
    {"vocabulary refused", net, "VCB", user, false, SpeechRecognizer::Empty},
    {"empty network file", "", vocab, user, false, SpeechRecognizer::Empty},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for each case, so that a file from the case before cannot stand in for an absent
    // one.
    testsupport::TempDir folder;
    if (c.network) folder.Write("cmd.vnn", *c.network);
    if (c.vocabulary) folder.Write("cmd.xvocab", *c.vocabulary);
    if (c.user) folder.Write("cmd.usr", *c.user);
    FakeSpeechKit caseKit;
    SpeechRecognizer caseRecognizer(caseKit);
    EXPECT_EQ(caseRecognizer.Load((folder / "cmd").c_str()), c.loaded);
    EXPECT_EQ(caseRecognizer.GetState(), c.state);
    // A failure drops the images that had been read well, too: with the vocabulary missing, the
    // network image is empty again.
    if (!c.loaded) {
      EXPECT_EQ(caseRecognizer.GetNetworkImage().Size(), 0);
      EXPECT_EQ(caseRecognizer.GetVocabularyImage().Size(), 0);
      EXPECT_EQ(caseRecognizer.GetUserImage().Size(), 0);
      // Needed because the checks below read the optional network and vocabulary, which may hold
      // no value in a failing case.
      continue;
    }
    EXPECT_EQ(SpeechImageBytes(caseRecognizer.GetNetworkImage()), *c.network);
    EXPECT_EQ(SpeechImageBytes(caseRecognizer.GetVocabularyImage()), *c.vocabulary);
    // A refused user image is not kept, so the expected text is empty although the file was there.
    EXPECT_EQ(SpeechImageBytes(caseRecognizer.GetUserImage()), c.state == SpeechRecognizer::Ready ? *c.user : "");
  }
}

TEST_F(SpeechRecognizerTest, FailedLoadsSayWhichFile) {
  testsupport::DebugCapture capture;
  WriteSet(speechtest::NetworkImage(), std::nullopt, std::nullopt);
  EXPECT_FALSE(recognizer.Load(Base().c_str()));
  EXPECT_TRUE(capture.Has("Speech recognition: cannot read \"" + Base() + ".xvocab\"")) << capture.Text();
  // Now both files can be read, so the only cause of failure left is the kit's refusal of the
  // network.
  WriteSet("bad", speechtest::VocabularyImage(), std::nullopt);
  EXPECT_FALSE(recognizer.Load(Base().c_str()));
  EXPECT_TRUE(capture.Has("Speech recognition: the kit refused \"" + Base() + ".vnn\"")) << capture.Text();
}

TEST_F(SpeechRecognizerTest, WithoutAKitNothingLoads) {
  // The set is complete, so the load can fail only for want of a kit.
  WriteSet(speechtest::NetworkImage(), speechtest::VocabularyImage(), speechtest::UserImage());
  SpeechRecognizer absent;
  EXPECT_FALSE(absent.Load(Base().c_str()));
  EXPECT_EQ(absent.GetState(), SpeechRecognizer::Empty);
  EXPECT_EQ(absent.GetNetworkImage().Size(), 0);
}

TEST_F(SpeechRecognizerTest, TheKitWorksOnTheImagesWhereTheyWereRead) {
  LoadListening();
  // The kit keeps pointers into the recogniser's own arrays. Moving or reallocating an image after
  // it was handed over would leave the kit with a stale address.
  EXPECT_EQ(kit.network, recognizer.GetNetworkImage().Data());
  EXPECT_EQ(kit.vocabulary, recognizer.GetVocabularyImage().Data());
  EXPECT_EQ(kit.user, recognizer.GetUserImage().Data());
  int32_t result = 0;
  kit.flags = {0, SpeechKit::EndOfSpeech, 0};
  // The second call reports the end of speech, so the images have to stay in place across both
  // feeding and what follows it.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(recognizer.Process(samples.data(), 1280, result));
  EXPECT_TRUE(kit.intactAtFeeds);
  EXPECT_EQ(kit.network, recognizer.GetNetworkImage().Data());
  // Reading the user data again gives the kit the new image against the
  // same network.
  dir.Write("cmd.usr", speechtest::UserImage("another voice"));
  EXPECT_TRUE(recognizer.LoadUser());
  EXPECT_EQ(kit.user, recognizer.GetUserImage().Data());
  EXPECT_EQ(SpeechImageBytes(recognizer.GetUserImage()), speechtest::UserImage("another voice"));
}

TEST_F(SpeechRecognizerTest, ProcessFeedsOnlyWhileListeningAndFlushesAfterTheEndOfSpeech) {
  WriteSet(speechtest::NetworkImage(), speechtest::VocabularyImage(), speechtest::UserImage());
  ASSERT_TRUE(recognizer.Load(Base().c_str()));
  kit.calls.clear();
  // Starts at a value that is not an answer, to show that Process writes -1 even when it feeds
  // nothing.
  int32_t result = 5;
  EXPECT_TRUE(recognizer.Process(samples.data(), 1280, result));
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(kit.calls.empty());

  ASSERT_TRUE(recognizer.SetListeningForTests());
  samples[0] = 123;
  kit.flags = {0, SpeechKit::EndOfSpeech};
  // The length is in bytes: 1281 / 2 gives 640 whole samples, and the odd byte is left out.
  EXPECT_TRUE(recognizer.Process(samples.data(), 1281, result));
  EXPECT_EQ(recognizer.GetState(), SpeechRecognizer::Listening);
  EXPECT_TRUE(recognizer.Process(samples.data(), 1280, result));
  EXPECT_EQ(recognizer.GetState(), SpeechRecognizer::EndOfSpeech);
  EXPECT_EQ(kit.fedCounts, (std::vector<int32_t>{640, 640}));
  EXPECT_EQ(kit.firstSamples, (std::vector<int16_t>{123, 123}));
  // After the end of speech the samples passed in are not fed; the kit is flushed instead, and
  // without results the answer stays -1.
  EXPECT_TRUE(recognizer.Process(samples.data(), 1280, result));
  EXPECT_EQ(kit.calls, (std::vector<std::string>{"feed", "feed", "flush"}));
  EXPECT_EQ(result, -1);
}

TEST_F(SpeechRecognizerTest, OnlyTheFirstResultAboveTwentyIsRecognised) {
  struct Case {
    const char *what;
    std::vector<int32_t> ids;
    std::vector<float> confidences;
    std::optional<int32_t> count;
    int32_t result;
  };
  // The confidence has to be above 20, not equal to it, and only the first entry is looked at, so
  // 90 in second place changes nothing. The last two cases give a count that does not match the
  // arrays; both must read as no result.
  const Case cases[] = {
    {"exactly twenty", {12}, {20.0f}, std::nullopt, -1},
    {"above twenty", {12}, {20.5f}, std::nullopt, 12},
    {"a later entry does not count", {12, 13}, {3.0f, 90.0f}, std::nullopt, -1},
    {"no entries", {}, {}, std::nullopt, -1},
    {"a negative count", {12}, {90.0f}, -3, -1},
    {"no arrays with a count", {}, {}, 2, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FakeSpeechKit caseKit;
    SpeechRecognizer caseRecognizer(caseKit);
    WriteSet(speechtest::NetworkImage(), speechtest::VocabularyImage(), speechtest::UserImage());
    ASSERT_TRUE(caseRecognizer.Load(Base().c_str()));
    ASSERT_TRUE(caseRecognizer.SetListeningForTests());
    caseKit.flags = {SpeechKit::ResultsReady};
    caseKit.resultIds = c.ids;
    caseKit.resultConfidences = c.confidences;
    caseKit.resultCount = c.count;
    int32_t result = 0;
    EXPECT_TRUE(caseRecognizer.Process(samples.data(), 1280, result));
    EXPECT_EQ(result, c.result);
    // The state moves on even when nothing was recognised, so a result of -1 also ends the
    // listening.
    EXPECT_EQ(caseRecognizer.GetState(), SpeechRecognizer::Delivered);
    // Delivered: nothing more is fed.
    EXPECT_TRUE(caseRecognizer.Process(samples.data(), 1280, result));
    EXPECT_EQ(caseKit.fedCounts.size(), 1u);
  }
}

TEST_F(SpeechRecognizerTest, ResultsAreLoggedInOrder) {
  LoadListening();
  testsupport::DebugCapture capture;
  // Both flags come from a single feed; the end of speech must not keep the results from being
  // read.
  kit.flags = {SpeechKit::ResultsReady | SpeechKit::EndOfSpeech};
  kit.resultIds = {12, 13};
  kit.resultConfidences = {20.5f, 3.0f};
  int32_t result = 0;
  EXPECT_TRUE(recognizer.Process(samples.data(), 1280, result));
  EXPECT_EQ(result, 12);
  const std::string text = capture.Text();
  const size_t header = text.find("Speech recognition results:"), first = text.find("Confidence of 12: 20.50"),
               second = text.find("Confidence of 13: 3.00");
  // Presence is asserted before the order is compared: npos is the largest size_t, so a missing
  // second line would otherwise pass as coming after the first.
  ASSERT_NE(header, std::string::npos) << text;
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_LT(header, first);
  EXPECT_LT(first, second);
}

TEST_F(SpeechRecognizerTest, AKitFailureUnloadsEverything) {
  struct Case {
    const char *what;
    int32_t flags;
    bool failResults;
  };
  const Case cases[] = {
    {"feeding fails", -1, false},
    {"reading the results fails", SpeechKit::ResultsReady, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Assigned in place, so the recogniser keeps the same kit while its scripted flags and failure
    // are cleared. The second case loads into a recogniser that the first one emptied, which shows
    // that it can be used again after a failure.
    kit = FakeSpeechKit();
    LoadListening();
    // A negative value from the feed means failure; it must not be taken for a set of flags,
    // though all its bits are set.
    kit.flags = {c.flags};
    kit.failResults = c.failResults;
    int32_t result = 0;
    EXPECT_FALSE(recognizer.Process(samples.data(), 1280, result));
    EXPECT_EQ(result, -1);
    ExpectEmpty();
  }
}

TEST_F(SpeechRecognizerTest, ResetDropsTheUserDataAndUnloadEverything) {
  // With nothing loaded there is no user data to drop and no network to read new data against, so
  // both calls report failure.
  EXPECT_FALSE(recognizer.Reset());
  EXPECT_FALSE(recognizer.LoadUser());
  WriteSet(speechtest::NetworkImage(), speechtest::VocabularyImage(), speechtest::UserImage());
  ASSERT_TRUE(recognizer.Load(Base().c_str()));
  ASSERT_EQ(recognizer.GetState(), SpeechRecognizer::Ready);
  // Reset steps back from Ready to Loaded: the user image goes and the network stays, so listening
  // is refused until user data is loaded again.
  EXPECT_TRUE(recognizer.Reset());
  EXPECT_EQ(recognizer.GetState(), SpeechRecognizer::Loaded);
  EXPECT_EQ(recognizer.GetUserImage().Size(), 0);
  EXPECT_GT(recognizer.GetNetworkImage().Size(), 0);
  EXPECT_FALSE(recognizer.SetListeningForTests());
  recognizer.Unload();
  ExpectEmpty();
}

} // namespace
