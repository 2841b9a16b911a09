// The squad message (9), the squad page parser and the server's identity
// check: its states, its download threads and the bounds of what a joining
// player can make the server fetch. Downloads go through a fetcher that
// serves pages from memory and records what it was asked for.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib/Network/messageObjects.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Network/squadCheck.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace squadchecktest {

// Serves pages by address; one fetch may be held until the test releases it.
class MemorySquadFetcher : public SquadFetcher {
public:
  bool FetchToFile(const char *url, const char *fileName, const char *, int32_t maxBytes, uint32_t) override {
    std::lock_guard<std::mutex> lock(_mutex);
    fileFetches.push_back({url, fileName});
    fileMaxBytes = maxBytes;
    return false;
  }
  bool FetchToMemory(const char *url, std::vector<char> &body, const char *, int32_t maxBytes, uint32_t) override {
    std::unique_lock<std::mutex> lock(_mutex);
    pageFetches.push_back(url);
    pageMaxBytes = maxBytes;
    entered = true;
    _changed.notify_all();
    _changed.wait(lock, [&] { return !hold || released; });
    finished = true;
    const auto page = pages.find(url);
    if (page == pages.end()) return false;
    body.assign(page->second.begin(), page->second.end());
    return true;
  }
  void WaitEntered() {
    std::unique_lock<std::mutex> lock(_mutex);
    _changed.wait(lock, [&] { return entered; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(_mutex);
    released = true;
    _changed.notify_all();
  }
  bool Finished() {
    std::lock_guard<std::mutex> lock(_mutex);
    return finished;
  }

  std::map<std::string, std::string> pages;
  std::vector<std::string> pageFetches;
  std::vector<std::pair<std::string, std::string>> fileFetches;
  int32_t pageMaxBytes = 0, fileMaxBytes = 0;
  bool hold = false;

private:
  std::mutex _mutex;
  std::condition_variable _changed;
  bool entered = false, released = false, finished = false;
};

bool FailThreadStart(MultiThread::ThreadBase &) { return false; }

constexpr const char *PageAddress = "http://h/a/squad.xml";

// A page with the squad's fields and the members given.
std::string SquadPage(const std::string &members) {
  return "<?xml version=\"1.0\"?><squad nick=\"TAG\"><name>Tag Squad</name><email>s@h</email>"
         "<web>http://h</web><picture>logo.paa</picture><title>Tag Title</title>" +
         members + "</squad>";
}
const std::string BobMember = "<member id=\"123\" nick=\"bob\"><name>Bob Smith</name><email>b@h</email>"
                              "<icq>42</icq><remark>hi</remark></member>";

class SquadCheckTest : public ::testing::Test {
protected:
  void SetUp() override {
    _previousData = Env("XDG_DATA_HOME");
    ::setenv("XDG_DATA_HOME", dir.Path().string().c_str(), 1);
    SetNetworkTmpName("Tmp3");
    _previousFetcher = SetSquadFetcher(&fetcher);
    _previousSettings = GetSquadDownloadSettings();
  }
  void TearDown() override {
    SetSquadDownloadSettings(_previousSettings);
    SetSquadThreadStart(nullptr);
    SetSquadFetcher(_previousFetcher);
    SetNetworkTmpName(RString());
    if (_previousData)
      ::setenv("XDG_DATA_HOME", _previousData->c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
  }
  static std::optional<std::string> Env(const char *name) {
    const char *value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }

  // The identity of "Bob" with id "123", naming the squad page.
  static PlayerIdentity Bob(const char *squadAddress) {
    PlayerIdentity identity;
    identity.id = "123";
    identity.name = "Bob";
    identity.fullname = "Bob Full";
    identity.squadId = squadAddress;
    return identity;
  }
  // A check of a new squad for the address, downloading on this thread.
  std::unique_ptr<CheckSquadObject> SyncCheck(const char *address, bool newSquad = true) {
    SetSquadThreadStart(&FailThreadStart);
    Ref<SquadIdentity> squad = new SquadIdentity;
    squad->id = address;
    return std::make_unique<CheckSquadObject>(Bob(address), squad, newSquad, RString(), nullptr);
  }
  static bool Step(CheckSquadObject &check) {
    bool allowSend = true;
    return check.Update(allowSend, nullptr);
  }

  testsupport::TempDir dir;
  MemorySquadFetcher fetcher;

private:
  std::optional<std::string> _previousData;
  SquadFetcher *_previousFetcher = nullptr;
  SquadDownloadSettings _previousSettings;
};

// ---- the message ----

TEST(SquadMessageTest, FormatAndRoundTripOfTheSevenTexts) {
  std::vector<transfertest::TransferFormatRow> rows;
  for (const char *name : {"id", "nick", "name", "email", "web", "picture", "title"})
    rows.push_back({name, NDTString, NCTNone, RString()});
  transfertest::ExpectCreateFormat(NMTSquad, rows);

  SquadIdentity sent, got;
  EXPECT_EQ(sent.GetNMType(NMCCreate), 9);
  sent.id = "http://h/s.xml";
  sent.nick = "TAG";
  sent.name = "Tag Squad";
  sent.email = "s@h";
  sent.web = "http://h";
  sent.picture = "logo.paa";
  sent.title = "Title";
  transfertest::TransferEndpoint endpoint;
  transfertest::TransferRoundTrip(endpoint, sent, got);
  for (auto member : {&SquadMessage::id, &SquadMessage::nick, &SquadMessage::name, &SquadMessage::email,
                      &SquadMessage::web, &SquadMessage::picture, &SquadMessage::title})
    EXPECT_STREQ((got.*member).Data(), (sent.*member).Data());
}

TEST(SquadMessageTest, PicturePathTakesOnlyPlainNames) {
  EXPECT_STREQ(SquadPicturePath("tag", "logo.paa").Data(), "\\squads\\tag\\logo.paa");
  for (const auto &[nick, picture] : std::vector<std::pair<const char *, const char *>>{
           {"tag", ".."}, {"tag", "x\\y"}, {"tag", "c:y"}, {"tag", "x/y"}, {"a/b", "logo.paa"}, {"", "logo.paa"},
           {".", "logo.paa"}, {"tag", ""}}) {
    SCOPED_TRACE(std::string(nick) + " " + picture);
    EXPECT_EQ(SquadPicturePath(nick, picture).GetLength(), 0);
  }
}

// ---- the page ----

TEST_F(SquadCheckTest, PageTable) {
  const struct {
    const char *name;
    std::string page;
    bool passes;
    const char *fullname;
  } cases[] = {
      {"matching member", SquadPage(BobMember), true, "Bob Smith"},
      {"nick case ignored", SquadPage("<member id=\"123\" nick=\"BOB\"><name>B</name></member>"), true, "B"},
      {"id case counts", SquadPage("<member id=\"ABC\" nick=\"bob\"/>"), false, "Bob Full"},
      {"member left open", "<squad nick=\"TAG\"><member id=\"123\" nick=\"bob\"><name>Open</name>", false,
       "Open"},
      {"first member only",
       SquadPage(BobMember + "<member id=\"123\" nick=\"bob\"><name>Second</name></member>"), true,
       "Bob Smith"},
      {"no member for the player", SquadPage("<member id=\"9\" nick=\"bob\"><name>X</name></member>"), false,
       "Bob Full"},
      {"other nick", SquadPage("<member id=\"123\" nick=\"eve\"/>"), false, "Bob Full"},
      {"empty page", "", false, "Bob Full"},
      {"not well-formed", "<squad nick=\"TAG\"><member id=\"123\" nick=\"bob", false, "Bob Full"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    fetcher.pages[PageAddress] = c.page;
    std::unique_ptr<CheckSquadObject> check = SyncCheck(PageAddress, false);
    Ref<SquadIdentity> squad = check->GetSquad();
    EXPECT_FALSE(Step(*check));
    EXPECT_EQ(check->GetSquad() != nullptr, c.passes);
    EXPECT_EQ(check->squad.GetRef() != nullptr, c.passes);
    EXPECT_STREQ(check->squadId.Data() ? check->squadId.Data() : "", c.passes ? PageAddress : "");
    EXPECT_STREQ(check->fullname.Data(), c.fullname);
    EXPECT_TRUE(Step(*check));
    if (c.passes && std::string(c.name) == "matching member") {
      EXPECT_STREQ(check->email.Data(), "b@h");
      EXPECT_STREQ(check->icq.Data(), "42");
      EXPECT_STREQ(check->remark.Data(), "hi");
      EXPECT_STREQ(squad->nick.Data(), "TAG");
      EXPECT_STREQ(squad->name.Data(), "Tag Squad");
      EXPECT_STREQ(squad->email.Data(), "s@h");
      EXPECT_STREQ(squad->web.Data(), "http://h");
      EXPECT_STREQ(squad->picture.Data(), "logo.paa");
      EXPECT_STREQ(squad->title.Data(), "Tag Title");
    }
  }
}

// Text inside another player's member changes neither squad nor player.
TEST_F(SquadCheckTest, OtherMembersChangeNothing) {
  fetcher.pages[PageAddress] =
      SquadPage("<member id=\"7\" nick=\"eve\"><name>Eve</name><title>X</title><picture>p</picture></member>" +
                BobMember);
  std::unique_ptr<CheckSquadObject> check = SyncCheck(PageAddress, false);
  Ref<SquadIdentity> squad = check->GetSquad();
  Step(*check);
  EXPECT_STREQ(squad->name.Data(), "Tag Squad");
  EXPECT_STREQ(squad->title.Data(), "Tag Title");
  EXPECT_STREQ(squad->picture.Data(), "logo.paa");
  EXPECT_STREQ(check->fullname.Data(), "Bob Smith");
}

// A page declaring entities gets them neither expanded nor read from
// elsewhere: the text stays as small as the page.
TEST_F(SquadCheckTest, DeclaredEntitiesAreNotExpanded) {
  const std::string page = "<!DOCTYPE squad [<!ENTITY a \"aaaaaaaaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">"
                           "<!ENTITY e SYSTEM \"file:///etc/hostname\">]>" +
                           SquadPage("<member id=\"123\" nick=\"bob\"><name>&b;&b;&e;</name></member>");
  fetcher.pages[PageAddress] = page;
  std::unique_ptr<CheckSquadObject> check = SyncCheck(PageAddress, false);
  banktest::FrameLines lines;
  Step(*check);
  EXPECT_LT(check->fullname.GetLength(), 16);
}

// ---- the picture ----

TEST_F(SquadCheckTest, PictureAddressAndPath) {
  const struct {
    const char *id, *picture, *nick, *address;
  } cases[] = {
      {"a/b/squad.xml", "logo.paa", "TAG", "a/b/logo.paa"},
      {"a\\b\\s.xml", "logo.paa", "TAG", "a\\b\\logo.paa"},
      {"squad.xml", "logo.paa", "TAG", "logo.paa"},
      {"a/b/squad.xml", "..", "TAG", nullptr},
      {"a/b/squad.xml", "x\\y", "TAG", nullptr},
      {"a/b/squad.xml", "c:y", "TAG", nullptr},
      {"a/b/squad.xml", "logo.paa", "a/b", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.picture + " " + c.nick);
    std::unique_ptr<CheckSquadObject> check = SyncCheck(c.id);
    const std::string page = "<squad nick=\"" + std::string(c.nick) + "\"><picture>" + c.picture + "</picture>" +
                             BobMember + "</squad>";
    check->Page().assign(page.begin(), page.end());
    ASSERT_TRUE(check->ParseSquadPage());
    EXPECT_TRUE(check->Page().empty());
    if (!c.address) {
      EXPECT_EQ(check->GetPictureAddress().GetLength(), 0);
      EXPECT_EQ(check->GetPicturePath().GetLength(), 0);
      continue;
    }
    EXPECT_STREQ(check->GetPictureAddress().Data(), c.address);
    const std::string path = std::string(GetNetworkTmpDir().Data()) + "\\squads\\" + c.nick + "\\" + c.picture;
    EXPECT_STREQ(check->GetPicturePath().Data(), path.c_str());
  }
  // A squad the session knew already gets no picture.
  std::unique_ptr<CheckSquadObject> known = SyncCheck("a/b/squad.xml", false);
  const std::string page = SquadPage(BobMember);
  known->Page().assign(page.begin(), page.end());
  ASSERT_TRUE(known->ParseSquadPage());
  EXPECT_EQ(known->GetPictureAddress().GetLength(), 0);
  // Addresses that are not http(s) were never fetched.
  EXPECT_TRUE(fetcher.pageFetches.empty());
}

TEST_F(SquadCheckTest, NetworkTmpDir) {
  EXPECT_EQ(std::string(GetNetworkTmpDir().Data()), (dir.Path() / "Yorv 2").string() + "\\Tmp3");
  ::unsetenv("XDG_DATA_HOME");
  const std::optional<std::string> home = Env("HOME");
  ::unsetenv("HOME");
  banktest::FrameLines lines;
  EXPECT_STREQ(GetNetworkTmpDir().Data(), "Tmp3");
  if (home) ::setenv("HOME", home->c_str(), 1);
}

// ---- the states ----

TEST_F(SquadCheckTest, StatesOfTheCheck) {
  {
    banktest::FrameLines lines;
    CheckSquadObject none(Bob(""), nullptr, false, RString(), nullptr);
    EXPECT_TRUE(lines.Has("CheckSquadObject constructor: Bob Full"));
    EXPECT_TRUE(Step(none));
    EXPECT_EQ(none.ActiveJob(), nullptr);
  }
  EXPECT_TRUE(fetcher.pageFetches.empty());

  fetcher.pages[PageAddress] = SquadPage(BobMember);
  std::unique_ptr<CheckSquadObject> check = SyncCheck(PageAddress);
  EXPECT_FALSE(Step(*check));
  EXPECT_EQ(check->GetState(), CheckSquadObject::StatePicture);
  ASSERT_EQ(fetcher.fileFetches.size(), 1u);
  EXPECT_EQ(fetcher.fileFetches[0].first, "http://h/a/logo.paa");
  EXPECT_EQ(fetcher.fileFetches[0].second, std::string(check->GetPicturePath().Data()));
  EXPECT_EQ(fetcher.pageMaxBytes, SquadPageMaxBytes);
  EXPECT_EQ(fetcher.fileMaxBytes, SquadPictureMaxBytes);
  EXPECT_TRUE(Step(*check));
  EXPECT_EQ(check->GetState(), CheckSquadObject::StateFinished);
  EXPECT_EQ(check->squad.GetRef(), check->GetSquad());

  fetcher.pages[PageAddress] = SquadPage("");
  std::unique_ptr<CheckSquadObject> failing = SyncCheck(PageAddress);
  EXPECT_FALSE(Step(*failing));
  EXPECT_EQ(failing->GetSquad(), nullptr);
  EXPECT_EQ(failing->squadId.GetLength(), 0);
  EXPECT_EQ(failing->GetState(), CheckSquadObject::StateFinished);
  EXPECT_EQ(fetcher.fileFetches.size(), 1u);
}

// ---- the threads ----

TEST_F(SquadCheckTest, ThreadIsPolledAndJoined) {
  fetcher.pages[PageAddress] = SquadPage(BobMember);
  fetcher.hold = true;
  Ref<SquadIdentity> squad = new SquadIdentity;
  auto check = std::make_unique<CheckSquadObject>(Bob(PageAddress), squad, false, RString(), nullptr);
  ASSERT_NE(check->ActiveJob(), nullptr);
  EXPECT_EQ(check->PageDownload().runnable.GetStackSize(), 65536);
  EXPECT_EQ(check->PageDownload().runnable.GetPriority(), 2);
  fetcher.WaitEntered();
  EXPECT_FALSE(Step(*check));
  EXPECT_FALSE(Step(*check));
  EXPECT_EQ(check->GetState(), CheckSquadObject::StatePage);
  EXPECT_STREQ(check->fullname.Data(), "Bob Full");
  fetcher.Release();
  ASSERT_TRUE(check->ActiveJob()->Join());
  EXPECT_FALSE(Step(*check));
  EXPECT_EQ(check->GetState(), CheckSquadObject::StateFinished);
  EXPECT_STREQ(check->fullname.Data(), "Bob Smith");
}

TEST_F(SquadCheckTest, DestructorWaitsForTheDownload) {
  fetcher.hold = true;
  Ref<SquadIdentity> squad = new SquadIdentity;
  auto check = std::make_unique<CheckSquadObject>(Bob(PageAddress), squad, false, RString(), nullptr);
  fetcher.WaitEntered();
  std::thread releaser([&] { fetcher.Release(); });
  check.reset();
  EXPECT_TRUE(fetcher.Finished());
  releaser.join();
}

TEST_F(SquadCheckTest, FailedThreadStartRunsTheDownloadHere) {
  fetcher.pages[PageAddress] = SquadPage(BobMember);
  std::unique_ptr<CheckSquadObject> check = SyncCheck(PageAddress, false);
  EXPECT_EQ(fetcher.pageFetches.size(), 1u);
  EXPECT_EQ(check->ActiveJob(), nullptr);
  EXPECT_FALSE(Step(*check));
  EXPECT_EQ(check->GetState(), CheckSquadObject::StateFinished);
  EXPECT_NE(check->GetSquad(), nullptr);
}

// ---- the limits ----

TEST_F(SquadCheckTest, OnlyHttpAddressesAreFetched) {
  const struct {
    const char *address;
    bool fetched;
  } cases[] = {{"file:///var/x", false}, {"ftp://h/x", false}, {"HTTP://h/s.xml", true},
               {"https://h/s.xml", true}, {"httpx://h", false}, {"", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.address);
    fetcher.pageFetches.clear();
    fetcher.pages[c.address] = SquadPage(BobMember);
    std::unique_ptr<CheckSquadObject> check = SyncCheck(c.address, false);
    Step(*check);
    EXPECT_EQ(fetcher.pageFetches.size(), c.fetched ? 1u : 0u);
    EXPECT_EQ(check->GetSquad() != nullptr, c.fetched);
  }
}

TEST_F(SquadCheckTest, DownloadsOffFetchNothing) {
  SetSquadDownloadSettings({false, SquadDownloadTimeLimitMs});
  fetcher.pages[PageAddress] = SquadPage(BobMember);
  std::unique_ptr<CheckSquadObject> check = SyncCheck(PageAddress);
  EXPECT_FALSE(Step(*check));
  EXPECT_TRUE(fetcher.pageFetches.empty());
  EXPECT_EQ(check->GetSquad(), nullptr);
  EXPECT_EQ(check->squadId.GetLength(), 0);
  EXPECT_TRUE(Step(*check));
}

TEST_F(SquadCheckTest, OversizedPageFails) {
  std::string page = SquadPage(BobMember);
  page.resize(2 * 1024 * 1024, ' ');
  fetcher.pages[PageAddress] = page;
  std::unique_ptr<CheckSquadObject> check = SyncCheck(PageAddress, false);
  Step(*check);
  EXPECT_EQ(check->GetSquad(), nullptr);
}

// With no time left, a download still running counts as failed; its late
// page is never read, and the destructor still waits for its thread.
TEST_F(SquadCheckTest, StalledDownloadFailsAtTheTimeLimit) {
  SetSquadDownloadSettings({true, 0});
  fetcher.pages[PageAddress] = SquadPage(BobMember);
  fetcher.hold = true;
  Ref<SquadIdentity> squad = new SquadIdentity;
  auto check = std::make_unique<CheckSquadObject>(Bob(PageAddress), squad, false, RString(), nullptr);
  fetcher.WaitEntered();
  EXPECT_FALSE(Step(*check));
  EXPECT_EQ(check->GetSquad(), nullptr);
  EXPECT_EQ(check->squadId.GetLength(), 0);
  EXPECT_TRUE(Step(*check));
  fetcher.Release();
  check.reset();
  EXPECT_TRUE(fetcher.Finished());
}

} // namespace squadchecktest
