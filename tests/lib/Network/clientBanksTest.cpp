/*
 * Runs a client on real banks, keys and signature files in a temporary folder and reads its
 * replies from its own message queue. The fixture builds two banks, signs the first with an
 * external tool and feeds the client the matching key; a test then feeds a list of files and an
 * ask, and looks for answers and for reports of unsigned items. The mission tests feed file
 * segments the same way and watch the client's state and the global bank list. The current folder,
 * GFileBanks and GWorld belong to the whole process, so changes to them have to be undone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "El/QStream/qbankList.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include "lib/Network/customFiles.hpp"
#include "lib/World/world.hpp"
#include "tests/El/QStream/bankTestSupport.hpp"
#include "tests/lib/Network/clientMessagesFixture.hpp"
#include "tests/support/runProgram.hpp"

namespace {

using namespace clientmsgtest;

// ---- data signatures ----

// Two banks in a working folder of their own, the first signed with a key
// the server accepts, and the tool that signs them.
class ClientSignaturesTest : public ClientMessagesTest {
protected:
  // The folder is switched first because the bank and key loads below use bare file names. The
  // loading order matters too: starting from an empty bank list, alpha is item 0 and beta item 1
  // in the checks, and additional files count from 2.
  void SetUp() override {
    ClientMessagesTest::SetUp();
    _previousFolder = Platform::CurrentFolder();
    ASSERT_TRUE(Platform::SetCurrentFolder(work.Path().string()));
    ASSERT_EQ(GFileBanks.Size(), 0);
    for (const char *name : {"alpha", "beta"}) {
      work.Write(std::string(name) + ".pbo", banktest::BuildBank({}, {banktest::Stored("f.txt", "data")}));
      ASSERT_FALSE(GFileBanks.Load("", "sigtest\\", name, false).IsEmpty());
    }
    Tool({"key", "seed:1:1024", "k1", "k1.zqkey"});
    // The signature lies beside the bank, under the file's name with the key name and .zqsign
    // added. Beta gets none here.
    Tool({"sign", "seed:1:1024", "k1", "alpha.pbo", "alpha.pbo.k1.zqsign"});
    DataSignatureKey key;
    ASSERT_TRUE(key.Load("k1.zqkey"));
    AcceptedKeyMessage accepted(&key);
    Feed(NMTAcceptedKey, accepted);
    ASSERT_EQ(client->GetAcceptedKeys().Size(), 1);
  }
  // gtest calls this even when an ASSERT stopped SetUp. The banks go before the folder is left,
  // and work is destroyed later still, with the fixture.
  void TearDown() override {
    GFileBanks.ClearBanks();
    Platform::SetCurrentFolder(_previousFolder);
    ClientMessagesTest::TearDown();
  }
  // An ASSERT returns from this method only, so the caller runs on after a failed tool, with the
  // failure recorded.
  void Tool(const std::vector<std::string> &args) {
    testsupport::RunResult run = testsupport::RunProgram(CT_SIGN_TOOL, args, work.Path().string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  // The list goes first, since the ask is answered over the banks and the listed files together.
  // An index of -1 checks every item, the other values used here pick one.
  void Ask(int32_t index, const std::vector<const char *> &files, int32_t level = 0) {
    AutoArray<RString> list;
    for (const char *file : files) list.Add(RString(file));
    AdditionalSignedFilesMessage signedFiles(&list);
    Feed(NMTAdditionalSignedFiles, signedFiles);
    DataSignatureAskMessage ask;
    ask.index = index;
    ask.level = level;
    Feed(NMTDataSignatureAsk, ask);
  }
  // The tests expect kind 0 from a full check and kind 2 from a spot check, so the two do not get
  // mixed up.
  std::vector<std::string> Hacked(int32_t kind) const {
    std::vector<std::string> names;
    for (const NetworkMessageHackedData *hacked : Sent<NetworkMessageHackedData>(NMTHackedData))
      if (hacked->type == kind) names.push_back(Text(hacked->filename));
    return names;
  }

  testsupport::TempDir work;

private:
  std::string _previousFolder;
};

TEST_F(ClientSignaturesTest, TheFullCheckAnswersEverySignedBankAndReportsTheOthers) {
  work.Write("extra.bin", "extra data");
  Tool({"sign", "seed:1:1024", "k1", "extra.bin", "extra.bin.k1.zqsign"});
  // Three items: alpha.pbo is 0, beta.pbo 1 and extra.bin 2. An unsigned item keeps its place in
  // the count, which is why the second answer carries index 2.
  Ask(-1, {"extra.bin"});
  const auto answers = Sent<NetworkMessageDataSignatureAnswer>(NMTDataSignatureAnswer);
  ASSERT_EQ(answers.size(), 2u) << "the signed file is answered too";
  EXPECT_EQ(Text(answers[0]->filename), "alpha.pbo");
  EXPECT_EQ(Text(answers[0]->keyName), "k1");
  EXPECT_EQ(answers[0]->hash.Size(), 20);
  EXPECT_EQ(Text(answers[1]->filename), "extra.bin");
  EXPECT_EQ(answers[1]->index, 2);
  EXPECT_EQ(Text(answers[1]->keyName), "k1");
  EXPECT_GT(answers[1]->signature.Size(), 0);
  EXPECT_EQ(answers[1]->hash.Size(), 20);
  EXPECT_EQ(Hacked(0), std::vector<std::string>{"beta.pbo"});
  ASSERT_FALSE(clock.warnings.empty());
  EXPECT_NE(clock.warnings.back().find("\"beta.pbo\""), std::string::npos) << clock.warnings.back();
}

TEST_F(ClientSignaturesTest, MoreThanSixMissingNamesEndWithAnEllipsis) {
  // Files that do not exist have no signature.
  Ask(-1, {"f1", "f2", "f3", "f4", "f5", "f6", "f7"});
  // Beta and the seven files make eight reports. Only the warning is cut short, after six names,
  // so f5 is the last one in it.
  EXPECT_EQ(Hacked(0).size(), 8u);
  ASSERT_FALSE(clock.warnings.empty());
  const std::string &warning = clock.warnings.back();
  EXPECT_NE(warning.find("\"beta.pbo\", \"f1\", \"f2\", \"f3\", \"f4\", \"f5\", ..."), std::string::npos) << warning;
  EXPECT_EQ(warning.find("f6"), std::string::npos);
}

TEST_F(ClientSignaturesTest, ASignedFileIsAnsweredWithItsKeySignatureAndHash) {
  work.Write("extra.bin", "extra data");
  work.Write("plain.bin", "plain data");
  Tool({"sign", "seed:1:1024", "k1", "extra.bin", "extra.bin.k1.zqsign"});
  // False means that no answer was queued. A queued answer gives true even when its hash is
  // missing, as further down.
  EXPECT_FALSE(client->DataSignatureAnswer(4, RString("plain.bin"), 0));
  EXPECT_TRUE(Sent<NetworkMessageDataSignatureAnswer>(NMTDataSignatureAnswer).empty()) << "no signature";

  EXPECT_TRUE(client->DataSignatureAnswer(5, RString("extra.bin"), 0));
  auto answers = Sent<NetworkMessageDataSignatureAnswer>(NMTDataSignatureAnswer);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]->index, 5);
  EXPECT_EQ(Text(answers[0]->filename), "extra.bin");
  EXPECT_EQ(Text(answers[0]->keyName), "k1");
  EXPECT_EQ(answers[0]->keyContent.Size(), client->GetAcceptedKeys()[0].key.Size());
  EXPECT_GT(answers[0]->signature.Size(), 0);
  EXPECT_EQ(answers[0]->hash.Size(), 20);
  EXPECT_FALSE(Reported("DataSignatures::GetHash(answer._hash, answer._filename)"));

  // The signature stays, the file is gone: its hash cannot be had, which is
  // reported, and the answer goes all the same.
  client->GetMessageQueue().Clear();
  std::filesystem::remove(work.Path() / "extra.bin");
  EXPECT_TRUE(client->DataSignatureAnswer(6, RString("extra.bin"), 0));
  EXPECT_TRUE(Reported("DataSignatures::GetHash(answer._hash, answer._filename)"));
  // Filled anew, because the old pointers led to messages that the queue no longer holds.
  answers = Sent<NetworkMessageDataSignatureAnswer>(NMTDataSignatureAnswer);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]->index, 6);
  EXPECT_EQ(answers[0]->hash.Size(), 0);
}

TEST_F(ClientSignaturesTest, ASpotCheckTakesTheIndexModuloTheItems) {
  // Index 9 over two banks and two files: item 1, the unsigned bank.
  Ask(9, {"f1", "f2"});
  EXPECT_EQ(Hacked(2), std::vector<std::string>{"beta.pbo"});
  EXPECT_TRUE(Sent<NetworkMessageDataSignatureAnswer>(NMTDataSignatureAnswer).empty());
  // Index 8: item 0, the signed bank, answered under the asked index.
  client->GetMessageQueue().Clear();
  // The list sent here replaces the first one. Were it added instead, there would be six items and
  // 8 % 6 = 2 would pick f1.
  Ask(8, {"f1", "f2"});
  const auto answers = Sent<NetworkMessageDataSignatureAnswer>(NMTDataSignatureAnswer);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]->index, 8);
  EXPECT_TRUE(Hacked(2).empty());
}

// A world that records which data-signature items it was told were checked.
class SignatureCheckWorld : public World {
public:
  void DataSignatureChecked(int32_t index) override { checked.push_back(index); }
  // Kept as a list, so that a check told twice would show.
  std::vector<int32_t> checked;
};

TEST_F(ClientSignaturesTest, TheWorldIsToldOfPassedChecksFromLevelOne) {
  work.Write("extra.bin", "extra data");
  Tool({"sign", "seed:1:1024", "k1", "extra.bin", "extra.bin.k1.zqsign"});
  struct Case {
    const char *what;
    bool betaSigned;
    int32_t index, level;
    std::vector<const char *> files;
    std::vector<int32_t> told;
  };
  // The world hears -1 for a full check and the item number for a spot check. With two banks and
  // one file, index 7 is 7 % 3 = 1, index 6 is item 0, and index 2 is the file, whose passing is
  // not told. Index 5 without files is 5 % 2 = 1, the unsigned beta. Level 0 tells nothing, and
  // one unsigned or missing item silences a full check.
  const Case cases[] = {
      {"a full check with everything signed", true, -1, 1, {"extra.bin"}, {-1}},
      {"the same below level 1", true, -1, 0, {"extra.bin"}, {}},
      {"a full check with an unsigned bank", false, -1, 2, {"extra.bin"}, {}},
      {"a full check with a missing file", true, -1, 1, {"missing.bin"}, {}},
      {"a spot check of the second bank, told its index", true, 7, 1, {"extra.bin"}, {1}},
      {"a spot check of the first bank below level 1", true, 6, 0, {"extra.bin"}, {}},
      {"a spot check of an unsigned bank", false, 5, 1, {}, {}},
      {"a spot check of a signed file", true, 2, 1, {"extra.bin"}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The signature file stays on disk from row to row, so each row sets its own state. Removing a
    // file that is not there is no error.
    if (c.betaSigned) Tool({"sign", "seed:1:1024", "k1", "beta.pbo", "beta.pbo.k1.zqsign"});
    else std::filesystem::remove(work.Path() / "beta.pbo.k1.zqsign");
    SignatureCheckWorld world;
    World *previous = GWorld;
    // world lives for one pass of the loop, so the global pointer has to be put back before the
    // pass ends.
    GWorld = &world;
    client->GetMessageQueue().Clear();
    Ask(c.index, c.files, c.level);
    GWorld = previous;
    EXPECT_EQ(world.checked, c.told);
  }
}

} // namespace

namespace {

using namespace clientmsgtest;

// ---- the mission file ----

TEST_F(ClientSignaturesTest, TheMissionFileBecomesTheCurrentMissionBank) {
  MissionHeaderMessage header;
  header.island = "island1";
  Feed(NMTMissionHeader, header);
  ASSERT_FALSE(client->IsMissionFileValid());
  // The content is sized so that the bank needs exactly two segments of 462 bytes. The asserts
  // below catch a change in the bank layout that would break this.
  const std::string bank = banktest::BuildBank({}, {banktest::Stored("mission.sqm", std::string(600, 'm'))});
  ASSERT_GT(bank.size(), 462u);
  ASSERT_LE(bank.size(), 924u);
  // Adds to the message's data without clearing it, so each use needs a fresh message. Segment 1
  // starts at 462 and stops at the size of the bank, not at 924.
  auto fill = [&bank](TransferMissionFileMessage &part, int index) {
    part.path = "$\\MPMissionsCache\\m.island1.pbo";
    part.totSize = int32_t(bank.size());
    part.totSegments = 2;
    part.curSegment = index;
    part.offset = 462 * index;
    const size_t end = std::min(bank.size(), size_t(462 * (index + 1)));
    for (size_t i = size_t(462 * index); i < end; ++i) part.data.Add(uint8_t(bank[i]));
  };
  TransferMissionFileMessage first, second;
  fill(first, 0), fill(second, 1);
  Feed(NMTTransferMissionFile, first);
  // Counted after the first segment, so that the new bank can only come from the second, which
  // completes the file.
  const int before = GFileBanks.Size();
  Feed(NMTTransferMissionFile, second);
  ASSERT_EQ(GFileBanks.Size(), before + 1);
  EXPECT_EQ(Text(GFileBanks[GFileBanks.Size() - 1].GetPrefix()), "mpmissions\\__cur_mp.island1\\");
  EXPECT_TRUE(client->IsMissionFileValid());
  // A new segment first closes the current mission's bank.
  TransferMissionFileMessage again;
  fill(again, 0);
  Feed(NMTTransferMissionFile, again);
  // One segment of two does not complete the file, so no bank takes the place of the closed one.
  EXPECT_EQ(GFileBanks.Size(), before);
}

TEST_F(ClientSignaturesTest, AMissionFileThatCannotBeWrittenLeavesTheSession) {
  // A folder stands where the file is to be written: the local application
  // folder's missions cache, which the receiver resolves "$" to.
  ASSERT_TRUE(std::filesystem::create_directories(
      Platform::ToHostPath(ResolveLocalPath(RString("$\\MPMissionsCache\\bad.pbo")).Data())));
  TransferMissionFileMessage part;
  part.path = "$\\MPMissionsCache\\bad.pbo";
  part.totSize = 3;
  // A single segment completes the file, so this one message already leads to the write that
  // fails.
  part.totSegments = 1;
  part.data.Add('a'), part.data.Add('b'), part.data.Add('c');
  Feed(NMTTransferMissionFile, part);
  // The failed write ends the session: both states drop to none, and the newest chat line names
  // the file by the path as sent, with "$" unresolved.
  EXPECT_EQ(client->GetClientState(), NCSNone);
  EXPECT_EQ(client->GetServerState(), NSSNone);
  ASSERT_GT(GChatList().Size(), 0);
  EXPECT_NE(Text(GChatList()[0]._text).find(" - $\\MPMissionsCache\\bad.pbo"), std::string::npos)
      << Text(GChatList()[0]._text);
  EXPECT_FALSE(client->IsMissionFileValid());
}

} // namespace
