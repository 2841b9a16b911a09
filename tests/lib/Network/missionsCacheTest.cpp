/*
 * Checks the client's two stores on disk: the cache of mission files and the folder of custom
 * files kept for a player. The tests write host files below the temporary data home of the
 * fixture, then call the cache functions directly or feed the client the matching message. Results
 * are read back from the global bank list, the client's message queue and the file system. In the
 * last test a server and two clients share one cache folder, so a file received by the first
 * client is found by the second.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "El/Common/crc32.hpp"
#include "El/QStream/qbankList.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/networkUtilities.hpp"
#include "tests/lib/Network/clientMessagesFixture.hpp"

namespace {

using clientmsgtest::ClientMessagesTest;
using clientmsgtest::Text;
using clientmsgtest::WriteHostFile;

// The sum comes from the same CRCCalculator class for files and headers, and covers the bytes
// without a terminating zero.
uint32_t Crc(const std::string &bytes) {
  CRCCalculator calculator;
  return calculator.CRC(bytes.data(), int32_t(bytes.size()));
}

// Compares the whole prefix without regard to case, so the caller has to pass the trailing
// backslash too.
bool BankMounted(const char *prefix) {
  for (int i = 0; i < GFileBanks.Size(); ++i)
    if (stricmp(Text(GFileBanks[i].GetPrefix()).c_str(), prefix) == 0) return true;
  return false;
}

class MissionsCacheTest : public ClientMessagesTest {
protected:
  // GFileBanks is global, so a mission bank mounted by one test would still be found by
  // BankMounted in the next. It is unloaded before the base class takes its own state down.
  void TearDown() override {
    UnloadBanksByPrefix(CurrentMPMissionPrefix);
    ClientMessagesTest::TearDown();
  }
  std::filesystem::path AppFolder() const { return clock.dataHome.Path() / "Yorv 2"; }
  // A custom file entry of the player's folder "x" (or of another path).
  static CustomFileInfo Entry(const std::string &dst, const std::string &bytes) {
    CustomFileInfo file;
    file.dst = RString(dst.c_str());
    // Length and checksum describe the bytes passed in, not a file on disk. A test gets a mismatch
    // by listing other bytes than it wrote.
    file.len = int32_t(bytes.size());
    file.crc = Crc(bytes);
    return file;
  }
};

TEST_F(MissionsCacheTest, ACachedMissionIsUsedOnlyWithItsSizeAndCrc) {
  const std::string bytes = "cached mission bytes";
  const std::filesystem::path cache = AppFolder() / "MPMissionsCache";
  WriteHostFile((cache / "m1.World.pbo").string(), bytes);
  // The path is given without an extension, while the file on disk is m1.World.pbo.
  const RString path((Text(GetMissionsCacheDir()) + "m1.World").c_str());
  // Each rejected row differs from the matching one in a single value. With sizeH 1 the low word
  // still equals the 20 bytes on disk, so comparing only sizeL would wrongly accept the file. The
  // matching row has to stay last: nothing in the loop unloads its bank, and the other rows expect
  // none.
  struct Case {
    const char *name;
    int32_t sizeL, sizeH;
    uint32_t crc;
    const char *file;
    bool used;
  } cases[] = {
      {"wrong crc", int32_t(bytes.size()), 0, Crc(bytes) ^ 1, "m1.World", false},
      {"wrong size", int32_t(bytes.size()) + 1, 0, Crc(bytes), "m1.World", false},
      {"4 GiB or more", int32_t(bytes.size()), 1, Crc(bytes), "m1.World", false},
      {"missing", int32_t(bytes.size()), 0, Crc(bytes), "m2.World", false},
      {"matching", int32_t(bytes.size()), 0, Crc(bytes), "m1.World", true},
  };
  for (const Case &c : cases) {
    MissionHeader header;
    header.island = "World";
    header.fileSizeL = c.sizeL;
    header.fileSizeH = c.sizeH;
    header.fileCRC = int32_t(c.crc);
    clock.errors.clear();
    EXPECT_EQ(client->UseCachedMission(RString((Text(GetMissionsCacheDir()) + c.file).c_str()), header), c.used)
        << c.name;
    EXPECT_EQ(BankMounted("mpmissions\\__cur_mp.world\\"), c.used) << c.name;
    // A file that is missing or does not match is an ordinary outcome and must not report an
    // error.
    EXPECT_TRUE(clock.errors.empty()) << c.name;
  }
  // One changed byte of the same size.
  std::string changed = bytes;
  // Turns the 'h' of "cached" into 'H'. The length stays 20, so only the checksum can tell the
  // files apart, and it must be taken from the present content although the same path was accepted
  // a moment ago.
  changed[3] ^= 0x20;
  WriteHostFile((cache / "m1.World.pbo").string(), changed);
  MissionHeader header;
  header.fileSizeL = int32_t(bytes.size());
  header.fileCRC = int32_t(Crc(bytes));
  EXPECT_FALSE(client->UseCachedMission(path, header));
}

// Only the leading "$" stands for the application folder; an empty text and a plain name come back
// unchanged.
TEST_F(MissionsCacheTest, CustomPathsExpandToTheApplicationFolder) {
  const std::string app = AppFolder().string();
  EXPECT_EQ(Text(ResolveLocalPath(RString("$\\players\\x\\face.paa"))), app + "\\players\\x\\face.paa");
  EXPECT_EQ(Text(ResolveLocalPath(RString(""))), "");
  EXPECT_EQ(Text(ResolveLocalPath(RString("abc"))), "abc");
  EXPECT_EQ(Text(GetMissionsCacheDir()), app + "\\MPMissionsCache\\");
  // An empty XDG_DATA_HOME and a relative HOME give no usable data folder. The paths then become
  // relative, with the "$\" removed instead of left in the name, and the error is logged.
  env.Set("XDG_DATA_HOME", "");
  env.Set("HOME", "relative");
  clock.errors.clear();
  EXPECT_EQ(Text(ResolveLocalPath(RString("$\\players\\x\\face.paa"))), "players\\x\\face.paa");
  EXPECT_EQ(Text(GetMissionsCacheDir()), "MPMissionsCache\\");
  bool reported = false;
  for (const std::string &line : clock.errors)
    reported = reported || line.find("Cannot access Local settings Application data") != std::string::npos;
  EXPECT_TRUE(reported);
}

TEST_F(MissionsCacheTest, TheFilesOfAListThatAreMissingOrDifferAreWantedAndNothingOutsideIsRead) {
  const std::filesystem::path folder = AppFolder() / "players" / "x";
  WriteHostFile((folder / "size.paa").string(), "abc");
  WriteHostFile((folder / "crc.paa").string(), "abcd");
  WriteHostFile((folder / "sound" / "same.ogg").string(), "same");
  WriteHostFile((AppFolder() / "players" / "secret.txt").string(), "secret");
  CustomFileListMessage list;
  list.player = 9;
  list.name = "x";
  // Entries 0 to 2 are wanted: no file, 3 bytes against 4, and equal length with another checksum.
  // Entry 3 matches. Entries 4 to 6 lead out of the folder of "x", so they are left out although
  // their files are missing or differ; asking for secret.txt would show that it had been compared.
  list.files.Add(Entry("$\\players\\x\\missing.paa", "m"));
  list.files.Add(Entry("$\\players\\x\\size.paa", "abcd"));
  list.files.Add(Entry("$\\players\\x\\crc.paa", "abce"));
  list.files.Add(Entry("$\\players\\x\\sound\\same.ogg", "same"));
  list.files.Add(Entry("$\\players\\..\\x", "x"));
  list.files.Add(Entry("$\\players\\x\\..\\secret.txt", "other"));
  list.files.Add(Entry("$\\players\\y\\face.paa", "y"));
  AutoArray<int> wanted;
  ListWantedCustomFiles(RString("x"), list.files, wanted);
  EXPECT_EQ(std::vector<int>(wanted.begin(), wanted.end()), (std::vector<int>{0, 1, 2}));

  Feed(NMTCustomFileList, list);
  // The answer carries indices into the received list, not paths, so both sides depend on the
  // order of that list.
  const auto answers = Sent<NetworkMessageCustomFilesWanted>(NMTCustomFilesWanted);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]->player, 9);
  EXPECT_EQ(std::vector<int>(answers[0]->filesWanted.begin(), answers[0]->filesWanted.end()),
            (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(client->GetMessageQueue().Size(), 1) << "guaranteed";
  // The handler then leaves only the listed files; the file outside stays.
  EXPECT_TRUE(std::filesystem::exists(folder / "sound" / "same.ogg"));
  EXPECT_TRUE(std::filesystem::exists(AppFolder() / "players" / "secret.txt"));
}

TEST_F(MissionsCacheTest, UnlistedFilesAreDeletedAtEveryDepthAndLinksAreNeverFollowed) {
  const std::filesystem::path folder = AppFolder() / "players" / "x";
  const std::filesystem::path outside = clock.dataHome.Path() / "outside";
  WriteHostFile((folder / "face.paa").string(), "f");
  WriteHostFile((folder / "old.paa").string(), "o");
  WriteHostFile((folder / "sound" / "keep.ogg").string(), "k");
  WriteHostFile((folder / "sound" / "drop.ogg").string(), "d");
  WriteHostFile((folder / "sound" / "locked.ogg").string(), "l");
  // A file without write permission must be deleted like the others.
  std::filesystem::permissions(folder / "sound" / "locked.ogg", std::filesystem::perms::owner_read);
  WriteHostFile((outside / "target.txt").string(), "t");
  // Both links lie inside the cleaned folder and point out of it. The links themselves have to go,
  // while target.txt must keep its place and its permissions.
  std::filesystem::create_directory_symlink(outside, folder / "linked");
  std::filesystem::create_symlink(outside / "target.txt", folder / "file.lnk");
  AutoArray<CustomFileInfo> files;
  // The list says FACE.paa and the disk has face.paa: names are matched without regard to case,
  // otherwise a listed file would be deleted.
  files.Add(Entry("$\\players\\x\\FACE.paa", "f"));
  files.Add(Entry("$\\players\\x\\sound\\keep.ogg", "k"));
  CleanupCustomFiles(RString("x"), files);
  EXPECT_TRUE(std::filesystem::exists(folder / "face.paa"));
  EXPECT_TRUE(std::filesystem::exists(folder / "sound" / "keep.ogg"));
  EXPECT_FALSE(std::filesystem::exists(folder / "old.paa"));
  EXPECT_FALSE(std::filesystem::exists(folder / "sound" / "drop.ogg"));
  EXPECT_FALSE(std::filesystem::exists(folder / "sound" / "locked.ogg"));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "sound"));
  EXPECT_FALSE(std::filesystem::is_symlink(folder / "linked"));
  EXPECT_FALSE(std::filesystem::is_symlink(folder / "file.lnk"));
  EXPECT_TRUE(std::filesystem::exists(outside / "target.txt"));
  EXPECT_EQ(std::filesystem::status(outside / "target.txt").permissions() & std::filesystem::perms::owner_write,
            std::filesystem::perms::owner_write);
}

// The mission file goes from a server's segments into the client's cache;
// a later session with the same mission finds it there.
TEST_F(MissionsCacheTest, AReceivedMissionFileIsCachedAndUsedInTheNextSession) {
  testsupport::TempDir source;
  std::string bytes;
  // 1000 bytes do not fit one segment; the count of 3 below makes the client join several messages
  // into one file.
  for (int i = 0; i < 1000; ++i) bytes += char('a' + i % 26);
  const std::string file = source.Write("mission.pbo", bytes);
  NetworkServer server(nullptr, RString("t"), RString(), 32, 0);
  NetworkPlayerInfo *info = server.AddPlayerInfo(5, false, RString("P5"));
  // No handshake takes place here, so the player's progress is set by hand before the file is
  // sent.
  info->clientState = NCSRoleAssigned;
  info->paramsFileValid = true;
  auto header = std::make_unique<MissionHeader>();
  header->island = "World";
  header->fileName = "m1.World";
  header->fileSizeL = int32_t(bytes.size());
  header->fileCRC = int32_t(Crc(bytes));
  server.SetMissionHeader(std::move(header));
  server.SetMissionFile(RString(file.c_str()));
  // Drops what the setup queued, so that the queue shows the work of SendMissionFile.
  server.GetPlayerInfo(5)->_messageQueue.Clear();
  server.SendMissionFile(5);
  int segments = 0;
  for (const NetworkQueuedMessage &m : server.GetPlayerInfo(5)->_messageQueue) {
    if (m.type != NMTTransferMissionFile) continue;
    ++segments;
    client->HandleMessage(1, m.message.GetRef(), m.type);
  }
  EXPECT_EQ(segments, 3);
  const std::filesystem::path cached = AppFolder() / "MPMissionsCache" / "m1.World.pbo";
  ASSERT_TRUE(std::filesystem::exists(cached));
  EXPECT_EQ(testsupport::TempDir::Read(cached.string()), bytes);
  EXPECT_TRUE(client->IsMissionFileValid());

  // The next session: the header names the same file, the cache has it.
  UnloadBanksByPrefix(CurrentMPMissionPrefix);
  // A new endpoint knows nothing of the first transfer; only the file on disk connects the two
  // sessions. The bank was unloaded just before, so finding it mounted later proves that this
  // client mounted it.
  NetworkClientEndpoint next(nullptr, 0);
  // The formats must arrive first, because the messages built below are filled through
  // next.GetFormat.
  ASSERT_EQ(clienttest::ReceiveServerFormats(next), NMTN - 4);
  MissionHeaderMessage announced;
  announced.island = "World";
  announced.fileDir = "$\\tmp\\";
  announced.fileName = "m1.World";
  announced.fileSizeL = int32_t(bytes.size());
  announced.fileCRC = int32_t(Crc(bytes));
  std::unique_ptr<NetworkMessage> message = next.CreateMessage(NMTMissionHeader);
  NetworkMessageContext ctx(message.get(), next.GetFormat(NMTMissionHeader), NMCCreate, true);
  ASSERT_FALSE(TransferFailed(announced.TransferMsg(ctx)));
  next.HandleMessage(1, message.get(), NMTMissionHeader);
  EXPECT_TRUE(next.IsMissionFileValid());
  EXPECT_TRUE(BankMounted("mpmissions\\__cur_mp.world\\"));
  MissionParamsMessage params;
  std::unique_ptr<NetworkMessage> paramsMessage = next.CreateMessage(NMTMissionParams);
  NetworkMessageContext paramsCtx(paramsMessage.get(), next.GetFormat(NMTMissionParams), NMCCreate, true);
  ASSERT_FALSE(TransferFailed(params.TransferMsg(paramsCtx)));
  next.HandleMessage(1, paramsMessage.get(), NMTMissionParams);
  // Points into a message owned by the queue of next, so that queue must not be cleared while ask
  // is in use.
  const NetworkMessageAskMissionFile *ask = nullptr;
  for (const NetworkQueuedMessage &m : next.GetMessageQueue())
    if (m.type == NMTAskMissionFile) ask = static_cast<const NetworkMessageAskMissionFile *>(m.message.GetRef());
  ASSERT_NE(ask, nullptr);
  EXPECT_TRUE(ask->valid);

  // The server, told so, sends the player no segment.
  server.GetPlayerInfo(5)->clientState = NCSRoleAssigned;
  // Clearing the flag makes sure that it is the client's answer which stops the transfer. The
  // state is set back as well, so the server starts from the same point as in the first session.
  server.GetPlayerInfo(5)->missionFileValid = false;
  server.HandleMessage(5, const_cast<NetworkMessageAskMissionFile *>(ask), NMTAskMissionFile);
  server.GetPlayerInfo(5)->_messageQueue.Clear();
  server.SendMissionFile(5);
  for (const NetworkQueuedMessage &m : server.GetPlayerInfo(5)->_messageQueue) EXPECT_NE(m.type, NMTTransferMissionFile);
  // Skipping the segments still has to move the player on, just as a finished transfer would.
  EXPECT_EQ(server.GetPlayerState(5), NCSMissionReceived);
}

} // namespace
