// The squad message (9), the squad page parser and the server's identity
// check: its states, its download threads and the bounds of what a joining
// player can make the server fetch. Downloads go through a fetcher that
// serves pages from memory and records what it was asked for.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "Es/Platform/files.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Network/customFiles.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkClient.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Network/squadCheck.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace squadchecktest {

// Serves pages by address; one fetch may be held until the test releases it.
class MemorySquadFetcher : public SquadFetcher {
public:
  // Records the request and reports failure, so no picture file is ever written. The check is
  // expected to finish with its squad all the same, since a missing picture does not cost the
  // player the squad.
  bool FetchToFile(const char *url, const char *fileName, const char *, int32_t maxBytes, uint32_t) override {
    std::lock_guard<std::mutex> lock(_mutex);
    fileFetches.push_back({url, fileName});
    fileMaxBytes = maxBytes;
    return false;
  }
  // Runs on the download thread, or on the test's own thread when the thread start is made to
  // fail. The request is recorded and `entered` is set before the wait, so a test can tell a fetch
  // that hangs from one that never began. An address without an entry in `pages` is a failed
  // download.
  bool FetchToMemory(const char *url, std::vector<char> &body, const char *, int32_t maxBytes, uint32_t) override {
    std::unique_lock<std::mutex> lock(_mutex);
    pageFetches.push_back(url);
    pageMaxBytes = maxBytes;
    entered = true;
    _changed.notify_all();
    // The wait gives up the mutex while it blocks, which lets WaitEntered, Release and Finished
    // take it meanwhile. With `hold` false the condition is true at once, so a download on the
    // test's own thread does not block itself.
    _changed.wait(lock, [&] { return !hold || released; });
    // Set before the page is looked up, so a fetch that fails for lack of a page counts as
    // finished too.
    finished = true;
    const auto page = pages.find(url);
    if (page == pages.end()) return false;
    body.assign(page->second.begin(), page->second.end());
    return true;
  }
  // Blocks until a fetch has begun. `entered` is not reset, so after the first fetch this returns
  // at once.
  void WaitEntered() {
    std::unique_lock<std::mutex> lock(_mutex);
    _changed.wait(lock, [&] { return entered; });
  }
  // Opens the gate for good: `released` stays true, so later fetches of the same fetcher pass even
  // with `hold` set.
  void Release() {
    std::lock_guard<std::mutex> lock(_mutex);
    released = true;
    _changed.notify_all();
  }
  bool Finished() {
    std::lock_guard<std::mutex> lock(_mutex);
    return finished;
  }

  // Tests fill `pages` and set `hold` without the mutex. That works because they do so before
  // making the check, whose constructor starts the page download; a change made while a download
  // thread runs would be a data race.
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

// Reports that the thread could not be started, which makes the check run the download on the
// calling thread. Tests that use it get their page inside the constructor and need no waiting.
bool FailThreadStart(MultiThread::ThreadBase &) { return false; }

constexpr const char *PageAddress = "http://h/a/squad.xml";

// A page with the squad's fields and the members given.
std::string SquadPage(const std::string &members) {
  // The members go in just before the closing tag. An empty string gives a well-formed page on
  // which no player can be found.
  return "<?xml version=\"1.0\"?><squad nick=\"TAG\"><name>Tag Squad</name><email>s@h</email>"
         "<web>http://h</web><picture>logo.paa</picture><title>Tag Title</title>" +
         members + "</squad>";
}
// Matches the identity made by Bob(): the id is equal and the nick "bob" differs from the name
// "Bob" in case alone. The name "Bob Smith" differs from Bob's own "Bob Full", so a test can see
// whether the page was applied.
const std::string BobMember = "<member id=\"123\" nick=\"bob\"><name>Bob Smith</name><email>b@h</email>"
                              "<icq>42</icq><remark>hi</remark></member>";

// Points the process-wide settings of the squad check at this test: the data folder, the temporary
// folder's name, the fetcher, the thread start and the download settings. Tests that derive from
// it rely on TearDown to put them back.
class SquadCheckTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Read before the variable is overwritten, as TearDown needs the value from before the test.
    _previousData = Env("XDG_DATA_HOME");
    ::setenv("XDG_DATA_HOME", dir.Path().string().c_str(), 1);
    SetNetworkTmpName("Tmp3");
    // The setter returns the fetcher that was installed before, which TearDown hands back.
    _previousFetcher = SetSquadFetcher(&fetcher);
    _previousSettings = GetSquadDownloadSettings();
  }
  // The fetcher is a member of the fixture, so the global pointer to it must be replaced before
  // the fixture goes. The checks are locals of the test bodies and are destroyed before this runs,
  // so their destructors have already waited for downloads that use the fetcher.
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
  // Copies the value, because the pointer from getenv may not survive a later setenv or unsetenv.
  // An unset variable gives nullopt and an empty one an empty string, so each can be restored as
  // it was.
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
    // Stays in force until TearDown, so a check made later in the same test downloads on its own
    // thread of call as well.
    SetSquadThreadStart(&FailThreadStart);
    Ref<SquadIdentity> squad = new SquadIdentity;
    squad->id = address;
    // `newSquad` decides whether a picture follows the page: with true a passing page leads to
    // StatePicture, with false the check is finished after the page.
    return std::make_unique<CheckSquadObject>(Bob(address), squad, newSquad, RString(), nullptr);
  }
  // Plays one frame for one check: it starts with the permission to send and drops what Update
  // leaves in it. Tests about several checks sharing a frame must call Update themselves. The
  // result is true once the check has finished.
  static bool Step(CheckSquadObject &check, NetworkServer *server = nullptr) {
    bool allowSend = true;
    return check.Update(allowSend, server);
  }
  static bool Step(CheckSquadObject &check, NetworkServer &server) { return Step(check, &server); }

  testsupport::TempDir dir;
  MemorySquadFetcher fetcher;

private:
  std::optional<std::string> _previousData;
  SquadFetcher *_previousFetcher = nullptr;
  SquadDownloadSettings _previousSettings;
};

// ---- the message ----

TEST(SquadMessageTest, FormatAndRoundTripOfTheSevenTexts) {
  // The rows are compared in the order of the message's fields, so reordering the names here means
  // a different format.
  std::vector<transfertest::TransferFormatRow> rows;
  for (const char *name : {"id", "nick", "name", "email", "web", "picture", "title"})
    rows.push_back({name, NDTString, NCTNone, RString()});
  transfertest::ExpectCreateFormat(NMTSquad, rows);

  SquadIdentity sent, got;
  EXPECT_EQ(sent.GetNMType(NMCCreate), 9);
  // The seven texts all differ, so two fields swapped in the transfer would show up in the
  // comparison below.
  sent.id = "http://h/s.xml";
  sent.nick = "TAG";
  sent.name = "Tag Squad";
  sent.email = "s@h";
  sent.web = "http://h";
  sent.picture = "logo.paa";
  sent.title = "Title";
  transfertest::TransferEndpoint endpoint;
  transfertest::TransferRoundTrip(endpoint, sent, got);
  // The pointers to members have one common type, which lets a single loop compare every text of
  // the two objects.
  for (auto member : {&SquadMessage::id, &SquadMessage::nick, &SquadMessage::name, &SquadMessage::email,
                      &SquadMessage::web, &SquadMessage::picture, &SquadMessage::title})
    EXPECT_STREQ((got.*member).Data(), (sent.*member).Data());
}

TEST(SquadMessageTest, PicturePathTakesOnlyPlainNames) {
  // An empty result means the name was refused. Both parts are tested, since the nick becomes a
  // folder and the picture a file name: "a/b" or "." as nick is refused just like ".." or "c:y" as
  // picture.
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
  // `fullname` is the player's name after the check. It stays "Bob Full" where no member matched,
  // but the row with the member left open ends as "Open": the text was taken over before the page
  // turned out to be incomplete, and the check fails all the same.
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
    // Passing false leaves out the picture, so the first step handles the page and the second
    // already reports the end, for passing and failing pages alike.
    std::unique_ptr<CheckSquadObject> check = SyncCheck(PageAddress, false);
    // Taken before the step, because a failing check lets go of its squad. The reference also
    // keeps the object alive for the field comparisons below.
    Ref<SquadIdentity> squad = check->GetSquad();
    // The step that reads the page returns false even though nothing is left to do; the end is
    // reported by the step after it.
    EXPECT_FALSE(Step(*check));
    EXPECT_EQ(check->GetSquad() != nullptr, c.passes);
    // `squad` is the member of the identity that others see. It is filled in when the page
    // confirms the player, and a failed check also clears `squadId`, so no unconfirmed squad
    // remains on the identity.
    EXPECT_EQ(check->squad.GetRef() != nullptr, c.passes);
    // Data() may be null for an empty string, and EXPECT_STREQ tells null from "", so null is
    // turned into "" first.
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
  // Eve's member stands before Bob's and holds <name>, <title> and <picture>, which are also tags
  // of the squad itself. A parser that looked at tag names without regard to the enclosing member
  // would overwrite the squad's texts here.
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
  // Expanded, "b" would be 6 * 16 = 96 characters and the name over 192. Left as written,
  // "&b;&b;&e;" has 9. The bound of 16 below is reached by a single expanded "a", so even a
  // partial expansion fails the test.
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
  // A null address marks a picture that must be refused. The good rows show that the address is
  // cut after the last "/" or "\" of the page's address and keeps that separator; "squad.xml" has
  // none, so the bare picture name is left.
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
    // These addresses have no http scheme, so the constructor downloads nothing and the page
    // buffer is free for the test to fill.
    std::unique_ptr<CheckSquadObject> check = SyncCheck(c.id);
    const std::string page = "<squad nick=\"" + std::string(c.nick) + "\"><picture>" + c.picture + "</picture>" +
                             BobMember + "</squad>";
    check->Page().assign(page.begin(), page.end());
    // Parsing succeeds for the refused pictures too: a bad picture or nick costs the squad its
    // picture, not the player the squad.
    ASSERT_TRUE(check->ParseSquadPage());
    // The parser empties the buffer, so the raw page is not kept for the rest of the check.
    EXPECT_TRUE(check->Page().empty());
    if (!c.address) {
      EXPECT_EQ(check->GetPictureAddress().GetLength(), 0);
      EXPECT_EQ(check->GetPicturePath().GetLength(), 0);
      continue;
    }
    EXPECT_STREQ(check->GetPictureAddress().Data(), c.address);
    // The folder part comes from the system with its own separators and the rest is joined with
    // "\", so the expected path mixes both.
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
  // HOME is saved and restored here by hand, as the fixture looks after XDG_DATA_HOME alone.
  const std::optional<std::string> home = Env("HOME");
  ::unsetenv("HOME");
  banktest::FrameLines lines;
  // With neither variable set there is no data folder, and the temporary folder falls back to its
  // bare name, relative to the working directory.
  EXPECT_STREQ(GetNetworkTmpDir().Data(), "Tmp3");
  if (home) ::setenv("HOME", home->c_str(), 1);
}

// ---- the states ----

TEST_F(SquadCheckTest, StatesOfTheCheck) {
  {
    // Made before the check, because the line looked for is written by the constructor.
    banktest::FrameLines lines;
    CheckSquadObject none(Bob(""), nullptr, false, RString(), nullptr);
    EXPECT_TRUE(lines.Has("CheckSquadObject constructor: Bob Full"));
    // Without a squad address there is nothing to wait for, so the very first step reports the
    // end.
    EXPECT_TRUE(Step(none));
    EXPECT_EQ(none.ActiveJob(), nullptr);
  }
  EXPECT_TRUE(fetcher.pageFetches.empty());

  fetcher.pages[PageAddress] = SquadPage(BobMember);
  std::unique_ptr<CheckSquadObject> check = SyncCheck(PageAddress);
  // One step does two things here: it reads the page and starts the picture. As the thread start
  // fails, the picture's fetch is over before Step returns, which is why the request can be
  // examined right away although the state is still StatePicture.
  EXPECT_FALSE(Step(*check));
  EXPECT_EQ(check->GetState(), CheckSquadObject::StatePicture);
  ASSERT_EQ(fetcher.fileFetches.size(), 1u);
  EXPECT_EQ(fetcher.fileFetches[0].first, "http://h/a/logo.paa");
  EXPECT_EQ(fetcher.fileFetches[0].second, std::string(check->GetPicturePath().Data()));
  EXPECT_EQ(fetcher.pageMaxBytes, SquadPageMaxBytes);
  EXPECT_EQ(fetcher.fileMaxBytes, SquadPictureMaxBytes);
  // The fetcher answered the picture with false, yet the check finishes and, as the lines below
  // show, publishes the squad.
  EXPECT_TRUE(Step(*check));
  EXPECT_EQ(check->GetState(), CheckSquadObject::StateFinished);
  EXPECT_EQ(check->squad.GetRef(), check->GetSquad());

  // The page is well-formed but lists no member, so the check goes straight to StateFinished. The
  // count of file fetches stays at 1, the one from the check above: no picture is fetched for a
  // squad that was not confirmed.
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
  // The thread start is left alone in this test, so the constructor starts a real thread and
  // ActiveJob has something to return.
  auto check = std::make_unique<CheckSquadObject>(Bob(PageAddress), squad, false, RString(), nullptr);
  ASSERT_NE(check->ActiveJob(), nullptr);
  EXPECT_EQ(check->PageDownload().runnable.GetStackSize(), 65536);
  EXPECT_EQ(check->PageDownload().runnable.GetPriority(), 2);
  // Without this the steps below could run before the thread has reached the fetcher, and the test
  // would not show that polling a running download leaves the state alone.
  fetcher.WaitEntered();
  EXPECT_FALSE(Step(*check));
  EXPECT_FALSE(Step(*check));
  EXPECT_EQ(check->GetState(), CheckSquadObject::StatePage);
  // The page is applied by a step after the download has ended, not by the download thread, so the
  // identity is unchanged until then.
  EXPECT_STREQ(check->fullname.Data(), "Bob Full");
  fetcher.Release();
  // Joining makes the next step certain to find the download complete. Without it the step could
  // come too early and leave the check in StatePage.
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
  // The release has to come from another thread, because reset() blocks this one until the
  // download ends. Whether it comes before or after the destructor begins to wait does not matter:
  // `released` stays set.
  std::thread releaser([&] { fetcher.Release(); });
  check.reset();
  // Holds if the destructor really waited. Had it returned early, the thread could still be inside
  // the fetcher, working on a check that no longer exists.
  EXPECT_TRUE(fetcher.Finished());
  // A std::thread that is still joinable when destroyed ends the program, so it must be joined
  // here.
  releaser.join();
}

TEST_F(SquadCheckTest, FailedThreadStartRunsTheDownloadHere) {
  fetcher.pages[PageAddress] = SquadPage(BobMember);
  std::unique_ptr<CheckSquadObject> check = SyncCheck(PageAddress, false);
  // Counted before any step: the fallback download has taken place in the constructor, and no job
  // remains to be polled. The first step then reads the page as it would after a thread.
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
    // A page is stored under the refused addresses as well. If one of them were fetched after all,
    // the download would succeed and the squad would be confirmed, so both expectations below
    // would notice.
    fetcher.pages[c.address] = SquadPage(BobMember);
    std::unique_ptr<CheckSquadObject> check = SyncCheck(c.address, false);
    Step(*check);
    EXPECT_EQ(fetcher.pageFetches.size(), c.fetched ? 1u : 0u);
    EXPECT_EQ(check->GetSquad() != nullptr, c.fetched);
  }
}

TEST_F(SquadCheckTest, DownloadsOffFetchNothing) {
  // The first value switches downloads off and the second keeps the usual time limit, so the
  // switch alone is what this test changes.
  SetSquadDownloadSettings({false, SquadDownloadTimeLimitMs});
  fetcher.pages[PageAddress] = SquadPage(BobMember);
  std::unique_ptr<CheckSquadObject> check = SyncCheck(PageAddress);
  EXPECT_FALSE(Step(*check));
  EXPECT_TRUE(fetcher.pageFetches.empty());
  // Downloads being off counts as a failed page, not as a confirmed one: the player may stay but
  // loses the squad and its address.
  EXPECT_EQ(check->GetSquad(), nullptr);
  EXPECT_EQ(check->squadId.GetLength(), 0);
  EXPECT_TRUE(Step(*check));
}

TEST_F(SquadCheckTest, OversizedPageFails) {
  std::string page = SquadPage(BobMember);
  // The padding is white space after the closing tag, which XML allows, so the size is the one
  // reason to refuse this page. The fetcher ignores the limit it is given and delivers the whole
  // text; the check has to measure what it received.
  page.resize(2 * 1024 * 1024, ' ');
  fetcher.pages[PageAddress] = page;
  std::unique_ptr<CheckSquadObject> check = SyncCheck(PageAddress, false);
  Step(*check);
  EXPECT_EQ(check->GetSquad(), nullptr);
}

// With no time left, a download still running counts as failed; its late
// page is never read, and the destructor still waits for its thread.
TEST_F(SquadCheckTest, StalledDownloadFailsAtTheTimeLimit) {
  // With a limit of 0 ms the time is already up at the first poll, so the test needs no sleeping.
  SetSquadDownloadSettings({true, 0});
  fetcher.pages[PageAddress] = SquadPage(BobMember);
  fetcher.hold = true;
  Ref<SquadIdentity> squad = new SquadIdentity;
  auto check = std::make_unique<CheckSquadObject>(Bob(PageAddress), squad, false, RString(), nullptr);
  fetcher.WaitEntered();
  EXPECT_FALSE(Step(*check));
  EXPECT_EQ(check->GetSquad(), nullptr);
  EXPECT_EQ(check->squadId.GetLength(), 0);
  // The check reports its end while the thread is still held in the fetcher, so a stalled address
  // does not keep the player waiting.
  EXPECT_TRUE(Step(*check));
  // Must come before reset(): the destructor waits for the thread, and with the fetch still held
  // it would wait forever.
  fetcher.Release();
  check.reset();
  EXPECT_TRUE(fetcher.Finished());
}

// ---- custom files ----

struct ServerSend {
  // The order of the fields matters, as the sends are recorded by listing their values in braces.
  int32_t to, type, flags;
  // The reference keeps the message alive after the send, so tests can look into it later.
  Ref<NetworkMessage> message;
};

// A server whose players, bandwidth estimate, clock and frame time the test
// sets, and which records what it sends.
class CustomFilesServer : public NetworkServer {
public:
  // Every message object is made and recorded, whether or not the server
  // has a record of its player.
  int32_t SendObjectMessage(int32_t to, NetworkSimpleObject *object, int32_t flags) override {
    // The qualified call goes past NetworkServer's own version to the one of NetworkComponent. The
    // message it makes comes back through SendNetworkMessage below, where it is recorded.
    return NetworkComponent::SendObjectMessage(to, object, flags);
  }
  int32_t SendNetworkMessage(int32_t to, NetworkMessage *message, int32_t type, int32_t flags) override {
    sends.push_back({to, type, flags, Ref<NetworkMessage>(message)});
    return 1;
  }
  int32_t GetBandwidthEstimate(int32_t) const override { return estimate; }
  // The clock stands still unless a test moves it, so pacing can be tested without real time
  // passing.
  uint32_t GetTickCount() const override { return now; }
  float GetAverageFrameDuration() const override { return frameMs; }
  void AddPlayer(int32_t player, const char *name) {
    PlayerIdentity identity;
    identity.player = player;
    identity.name = name;
    _identities.Add(identity);
  }
  void RemovePlayer(int32_t player) {
    // Delete moves the following entries down, so the index steps back to look at the one that
    // took the deleted place.
    for (int i = 0; i < _identities.Size(); ++i)
      if (_identities[i].player == player) _identities.Delete(i--);
  }
  std::vector<ServerSend> SentOf(int32_t type) const {
    std::vector<ServerSend> found;
    for (const ServerSend &send : sends)
      if (send.type == type) found.push_back(send);
    return found;
  }

  std::vector<ServerSend> sends;
  // With the frame time of 33 ms below and the usual share of 0.75, this estimate allows 48
  // segments per step. Tests that need slow sending lower it.
  int32_t estimate = 1000000;
  uint32_t now = 1000;
  float frameMs = 33.0f;
};

class CustomFileSendingTest : public SquadCheckTest {
protected:
  // A file of the session's temporary folder (the name with '/').
  std::string TmpFile(const std::string &name, const std::string &content) {
    // The folder name matches the "Tmp3" given in SetUp and the path GetNetworkTmpDir() returns; a
    // change to one needs the other.
    return dir.Write("Yorv 2/Tmp3/" + name, content);
  }
  // The bytes of a file by a data name of the system ("\" separators).
  static std::string ReadData(const RString &name) {
    // A file that cannot be read within 1 MiB is reported as a failure and gives an empty string,
    // so the caller can go on comparing.
    std::string bytes;
    EXPECT_TRUE(Platform::ReadWholeFile(name.Data(), bytes, 1 << 20)) << name.Data();
    return bytes;
  }
  // A file below the local application folder, where "$\" leads.
  std::string LocalPath(const std::string &name) { return dir / ("Yorv 2/" + name); }
  // Bob (player 9, "custom" face) checked without squad page, so that the
  // custom files go out as the check is made.
  std::unique_ptr<CheckSquadObject> CheckOf(PlayerIdentity identity, NetworkServer *server) {
    // The empty squad address and the null squad skip the page, so the constructor collects the
    // files at once and, given a server, also offers them to the players.
    identity.player = 9;
    return std::make_unique<CheckSquadObject>(identity, nullptr, false, RString(), server);
  }
  static PlayerIdentity CustomBob() {
    PlayerIdentity identity = Bob("");
    identity.face = "custom";
    return identity;
  }
  static std::vector<std::string> Destinations(const CheckSquadObject &check) {
    std::vector<std::string> names;
    // The order is kept, because a receiver asks for files by their index in this list.
    for (const CustomFileInfo &file : check.GetCustomFiles()) names.emplace_back(file.dst.Data());
    return names;
  }
  static AutoArray<int> Indices(std::initializer_list<int> values) {
    AutoArray<int> list;
    for (const int value : values) list.Add(value);
    return list;
  }
  // The segments the server sent, as (to, totSize, curSegment).
  static std::vector<std::tuple<int32_t, int32_t, int32_t>> Segments(const CustomFilesServer &server) {
    std::vector<std::tuple<int32_t, int32_t, int32_t>> found;
    for (const ServerSend &send : server.SentOf(NMTTransferFile)) {
      // The cast to a reference throws if the message is of another class, so a wrong type ends
      // the test instead of being misread.
      const auto &segment = dynamic_cast<const NetworkMessageTransferFile &>(*send.message);
      EXPECT_EQ(send.flags, NMFGuaranteed);
      found.emplace_back(send.to, segment.totSize, segment.curSegment);
    }
    return found;
  }
  // The two numbers of a progress command: the sum of segments, the sum sent.
  static std::pair<int32_t, int32_t> Progress(const ServerSend &send) {
    const auto &command = dynamic_cast<const NetworkMessageNetworkCommand &>(*send.message);
    EXPECT_EQ(command.type, CustomFilesProgressCommand);
    EXPECT_EQ(command.content.Size(), 8);
    int32_t numbers[2] = {};
    // Copied only when the size is right, so a command that is too short is reported above and
    // gives {0, 0} instead of a read past its end.
    if (command.content.Size() == 8) std::memcpy(numbers, command.content.Data(), 8);
    return {numbers[0], numbers[1]};
  }
};

TEST_F(CustomFileSendingTest, CollectingTable) {
  // The rows show the rules of choice: the face counts only when it is "custom" in any case,
  // face.paa is preferred to face.jpg, the squad picture comes first, and sounds follow sorted by
  // name without those of subfolders.
  const struct {
    const char *face;
    std::vector<std::string> present;
    const char *squadPicture;
    std::vector<std::string> offered;
  } cases[] = {
      {"CUSTOM", {"players/Bob/face.paa", "players/Bob/face.jpg"}, nullptr, {"$\\players\\Bob\\face.paa"}},
      {"custom", {"players/Bob/face.jpg"}, nullptr, {"$\\players\\Bob\\face.jpg"}},
      {"default", {"players/Bob/face.paa"}, nullptr, {}},
      {"custom",
       {"players/Bob/face.paa", "squads/TAG/logo.paa"},
       "logo.paa",
       {"$\\squads\\TAG\\logo.paa", "$\\players\\Bob\\face.paa"}},
      {"default",
       {"players/Bob/sound/b.wss", "players/Bob/sound/a.ogg", "players/Bob/sound/sub/c.wss"},
       nullptr,
       {"$\\players\\Bob\\sound\\a.ogg", "$\\players\\Bob\\sound\\b.wss"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.face + std::string(" ") + std::to_string(c.offered.size()));
    // Each row gets a data folder of its own, so files of an earlier row cannot be offered in a
    // later one. TearDown restores the variable.
    testsupport::TempDir data;
    ::setenv("XDG_DATA_HOME", data.Path().string().c_str(), 1);
    for (const std::string &name : c.present) data.Write("Yorv 2/Tmp3/" + name, "bytes of " + name);
    PlayerIdentity identity = Bob("");
    identity.face = c.face;
    if (c.squadPicture) {
      identity.squad = new SquadIdentity;
      identity.squad->nick = "TAG";
      identity.squad->picture = c.squadPicture;
    }
    // Collecting needs no server, so null is enough to test the list alone.
    const std::unique_ptr<CheckSquadObject> check = CheckOf(identity, nullptr);
    EXPECT_EQ(Destinations(*check), c.offered);
    for (const CustomFileInfo &file : check->GetCustomFiles()) {
      const std::string bytes = ReadData(file.src);
      // The length and the checksum describe the source in the temporary folder, while `dst` names
      // the place on the receiver's side, with "$\" in front.
      EXPECT_EQ(file.len, int32_t(bytes.size()));
      EXPECT_EQ(file.crc, FileCRC(file.src.Data()));
    }
  }
}

TEST_F(CustomFileSendingTest, NothingToOfferFinishesAtOnce) {
  CustomFilesServer server;
  server.AddPlayer(5, "Ann");
  const std::unique_ptr<CheckSquadObject> check = CheckOf(CustomBob(), &server);
  EXPECT_EQ(check->GetState(), CheckSquadObject::StateFinished);
  bool allowSend = true;
  // Called directly although the check is already finished: with an empty list it reports the end
  // again and sends nothing, not even an empty list to player 5.
  EXPECT_TRUE(check->SendCustomFiles(allowSend, &server));
  EXPECT_TRUE(server.sends.empty());
}

// The encoded name keeps every file below "players\": ".", "\", "/" and ":"
// are escaped.
TEST_F(CustomFileSendingTest, PlayerNameCannotLeaveThePlayersFolder) {
  // The name "..\..\x" written out: each "." becomes "%2e" and each "\" becomes "%5c", while "x"
  // stays. The result is a single folder name with no separator in it.
  TmpFile("players/%2e%2e%5c%2e%2e%5cx/face.paa", "face");
  TmpFile("players/%2e%2e%5c%2e%2e%5cx/sound/s.wss", "sound");
  TmpFile("x/face.paa", "outside");
  PlayerIdentity identity = CustomBob();
  identity.name = "..\\..\\x";
  const std::unique_ptr<CheckSquadObject> check = CheckOf(identity, nullptr);
  EXPECT_EQ(Destinations(*check), (std::vector<std::string>{"$\\players\\%2e%2e%5c%2e%2e%5cx\\face.paa",
                                                            "$\\players\\%2e%2e%5c%2e%2e%5cx\\sound\\s.wss"}));
  ASSERT_EQ(check->GetCustomFiles().Size(), 2);
  EXPECT_EQ(ReadData(check->GetCustomFiles()[0].src), "face");
}

TEST_F(CustomFileSendingTest, SendCustomFilesCopiesForTheLocalPlayerAndListsForTheOthers) {
  TmpFile("players/Bob/face.paa", std::string(300, 'f'));
  TmpFile("players/Bob/sound/a.wss", "sound");
  // A sound from an earlier session that the player no longer has. It must be gone afterwards, so
  // the local sound folder is emptied before the new copies go in.
  dir.Write("Yorv 2/players/Bob/sound/old.wss", "stale copy");
  CustomFilesServer server;
  // Player 2 is the local one and gets copies on disk. Players 5 and 6 become receivers and get
  // the list by message.
  for (const int32_t player : {2, 5, 6}) server.AddPlayer(player, "other");
  banktest::FrameLines lines;
  const std::unique_ptr<CheckSquadObject> check = CheckOf(CustomBob(), &server);

  EXPECT_EQ(check->GetState(), CheckSquadObject::StateCustomFiles);
  EXPECT_TRUE(lines.Has("CheckSquadObject: SendingCustomFiles (Bob Full)"));
  EXPECT_EQ(testsupport::TempDir::Read(LocalPath("players/Bob/face.paa")), std::string(300, 'f'));
  EXPECT_EQ(testsupport::TempDir::Read(LocalPath("players/Bob/sound/a.wss")), "sound");
  EXPECT_FALSE(Platform::PathExists(LocalPath("players/Bob/sound/old.wss")));

  ASSERT_EQ(check->GetReceivers().Size(), 2);
  for (int i = 0; i < 2; ++i) {
    const CustomFileReceiver &receiver = check->GetReceivers()[i];
    EXPECT_EQ(receiver.player, 5 + i);
    EXPECT_EQ(receiver.state, CustomFileReceiver::StateWaiting);
    // The value before the receiver has answered. OnFilesWanted replaces it with the number of
    // segments of the files really wanted.
    EXPECT_EQ(receiver.total, 200);
    EXPECT_EQ(receiver.sent, 0);
  }
  const std::vector<ServerSend> lists = server.SentOf(NMTCustomFileList);
  ASSERT_EQ(lists.size(), 2u);
  // The two lists are everything that was sent: no file data goes out before a receiver has asked
  // for it, and player 2 gets no message.
  EXPECT_EQ(server.sends.size(), 2u);
  for (size_t i = 0; i < lists.size(); ++i) {
    EXPECT_EQ(lists[i].to, int32_t(5 + i));
    EXPECT_EQ(lists[i].flags, NMFGuaranteed);
    CustomFileListMessage received;
    // Reads the message back with the server's format, as a receiving client would, so the test
    // covers the transfer of the list and not just the object that was sent.
    NetworkMessageContext context(lists[i].message, server.GetFormat(NMTCustomFileList), NMCCreate, false);
    context.SetComponent(&server);
    ASSERT_EQ(received.TransferMsg(context), TMOK);
    EXPECT_EQ(received.player, 9);
    EXPECT_STREQ(received.name.Data(), "Bob");
    ASSERT_EQ(received.files.Size(), 2);
    EXPECT_STREQ(received.files[0].dst.Data(), "$\\players\\Bob\\face.paa");
    EXPECT_EQ(received.files[0].len, 300);
    EXPECT_EQ(received.files[0].crc, check->GetCustomFiles()[0].crc);
    EXPECT_STREQ(received.files[1].dst.Data(), "$\\players\\Bob\\sound\\a.wss");
    EXPECT_EQ(received.files[1].len, 5);
  }
}

TEST_F(CustomFileSendingTest, WantedListsAreCleaned) {
  // A segment carries up to 462 bytes, so 1000 bytes make 3 segments (462 + 462 + 76) and the 462
  // bytes of the sound make 1. The totals in the table are sums of these.
  TmpFile("players/Bob/face.paa", std::string(1000, 'f'));
  TmpFile("players/Bob/sound/a.wss", std::string(462, 's'));
  CustomFilesServer server;
  server.AddPlayer(5, "Ann");
  const std::unique_ptr<CheckSquadObject> check = CheckOf(CustomBob(), &server);
  // An index outside the list is dropped, as is a repeated one, and the order of first mention is
  // kept: {1, 0, 1} becomes {1, 0} with 1 + 3 = 4 segments. An empty list means the receiver has
  // everything, so it is done.
  const struct {
    std::initializer_list<int> wanted;
    std::vector<int> kept;
    int32_t state, total;
  } cases[] = {
      {{0, 7}, {0}, CustomFileReceiver::StateSending, 3},
      {{1, 0, 1}, {1, 0}, CustomFileReceiver::StateSending, 4},
      {{-1, 1, 1, 1, 1}, {1}, CustomFileReceiver::StateSending, 1},
      {{}, {}, CustomFileReceiver::StateDone, 0},
  };
  for (const auto &c : cases) {
    // The same receiver answers again in every row, so each call must replace the earlier list,
    // total and state instead of adding to them.
    check->OnFilesWanted(5, Indices(c.wanted));
    const CustomFileReceiver &receiver = check->GetReceivers()[0];
    EXPECT_EQ(std::vector<int>(receiver.wanted.begin(), receiver.wanted.end()), c.kept);
    EXPECT_EQ(receiver.state, c.state);
    EXPECT_EQ(receiver.total, c.total);
    EXPECT_EQ(receiver.sent, 0);
  }
  // An unknown receiver changes nothing.
  check->OnFilesWanted(77, Indices({0}));
  EXPECT_EQ(check->GetReceivers().Size(), 1);
  EXPECT_EQ(check->GetReceivers()[0].state, CustomFileReceiver::StateDone);

  // The empty list ended the only receiver: the next step finishes the check
  // without any progress for it.
  server.sends.clear();
  EXPECT_TRUE(Step(*check, server));
  EXPECT_TRUE(server.sends.empty());
}

TEST(CustomFilesPaceTest, SegmentsAndDelay) {
  // The rows fit a cost of 512 per segment: 10000 * 0.75 = 7500 per second, so one segment takes
  // about 68 ms; 1000000 * 0.75 over 33 ms is 24750, enough for 48. The other rows show the
  // bounds: at least one segment per step, and a delay from 1 to 1000 ms.
  const struct {
    int32_t estimate;
    double share, frameMs;
    int32_t segments, delay;
  } cases[] = {
      {10000, 0.75, 20, 1, 68},
      {1000000, 0.75, 33, 48, 33},
      {1000000, 0.33, 33, 21, 33},
      {100, 0.75, 20, 1, 1000},
      {1000000, 0.75, 0, 1, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.estimate);
    const CustomFilesPace pace = CustomFilesPaceOf(c.estimate, c.share, c.frameMs);
    EXPECT_EQ(pace.segments, c.segments);
    EXPECT_EQ(pace.delayMs, c.delay);
  }
}

// Files of 462 and 463 bytes go out as 1 + 2 segments in order, paced by the
// estimate, with the progress after every step that sent; a receiver that
// leaves is done with everything counted as sent.
TEST_F(CustomFileSendingTest, SendingStepsPacedWithProgress) {
  TmpFile("players/Bob/face.paa", std::string(462, 'f'));
  TmpFile("players/Bob/sound/a.wss", std::string(463, 's'));
  CustomFilesServer server;
  server.AddPlayer(5, "Ann");
  server.AddPlayer(6, "Cid");
  server.estimate = 10000; // one segment per step, 68 ms apart
  server.frameMs = 20.0f;
  const std::unique_ptr<CheckSquadObject> check = CheckOf(CustomBob(), &server);
  // Player 5 wants 1 + 2 = 3 segments and player 6 wants 2. The sum of 5 is the first number of
  // every progress command below.
  check->OnFilesWanted(5, Indices({0, 1}));
  check->OnFilesWanted(6, Indices({1}));
  // Drops the file lists, so that what is recorded from here on is segments and progress commands.
  server.sends.clear();

  std::vector<std::pair<int32_t, int32_t>> progress;
  // The limit of 20 steps keeps a check that never finishes from hanging the test.
  for (int step = 0; step < 20 && check->GetState() != CheckSquadObject::StateFinished; ++step) {
    const size_t before = server.sends.size();
    // Traced: at 1000 both receivers get a segment and are next due at 1068. The step at 1040
    // sends nothing. At 1080 player 6 has gone and player 5 gets its second segment, and at 1160
    // its last.
    if (step == 2) server.RemovePlayer(6);
    const bool finished = Step(*check, server);
    EXPECT_EQ(finished, check->GetState() == CheckSquadObject::StateFinished);
    // The difference is taken as a signed number, so the comparison still holds when the 32-bit
    // clock wraps around.
    for (const CustomFileReceiver &receiver : check->GetReceivers())
      if (receiver.state == CustomFileReceiver::StateSending) EXPECT_GE(int32_t(receiver.nextTime - server.now), 0);
    const bool sentSegment = server.sends.size() > before;
    if (sentSegment) {
      // The progress comes after the segments of the step, so it counts them already, and it goes
      // to player 9, whose files are being handed out.
      ASSERT_EQ(server.sends.back().type, NMTNetworkCommand);
      EXPECT_EQ(server.sends.back().to, 9);
      progress.push_back(Progress(server.sends.back()));
    }
    server.now += 40;
  }
  EXPECT_EQ(check->GetState(), CheckSquadObject::StateFinished);
  EXPECT_EQ(Segments(server), (std::vector<std::tuple<int32_t, int32_t, int32_t>>{
                                  {5, 462, 0}, {6, 463, 0}, {5, 463, 0}, {5, 463, 1}}));
  ASSERT_FALSE(progress.empty());
  // Player 6 left after its first segment: its two segments count as sent.
  EXPECT_EQ(progress.front(), std::make_pair(5, 2));
  // The last command must show everything as sent. This works only because the segments of the
  // player who left are counted too; otherwise the sum would stop at 4 of 5.
  EXPECT_EQ(progress.back(), std::make_pair(5, 5));
  EXPECT_EQ(check->GetReceivers()[1].sent, check->GetReceivers()[1].total);
  // The segments of the shared file were cut once and kept.
  EXPECT_EQ(check->GetFileSegments(1).size(), 2u);
}

// Loading or playing a mission leaves the files a third of the estimate.
TEST_F(CustomFileSendingTest, LoadingSessionTakesAThird) {
  // 60 segments are more than a step may send, so the count below shows the pace and not the end
  // of the file.
  TmpFile("players/Bob/face.paa", std::string(462 * 60, 'f'));
  // The counts are those of the pace table for an estimate of 1000000 and 33 ms: 48 at a share of
  // 0.75 and 21 at 0.33. State 4 still gets the larger share; 5 gets the smaller.
  for (const auto &[state, segments] : {std::pair{-1, 48}, std::pair{4, 48}, std::pair{5, 21}}) {
    CustomFilesServer server;
    server.AddPlayer(5, "Ann");
    server.SetOwnClientServerState(state);
    const std::unique_ptr<CheckSquadObject> check = CheckOf(CustomBob(), &server);
    check->OnFilesWanted(5, Indices({0}));
    EXPECT_FALSE(Step(*check, server));
    EXPECT_EQ(Segments(server).size(), size_t(segments)) << state;
  }
}

// Only one check sends in a frame: the first with a receiver being sent to.
TEST_F(CustomFileSendingTest, AllowSendGoesToTheFirstSendingCheck) {
  TmpFile("players/Bob/face.paa", std::string(462 * 4, 'f'));
  CustomFilesServer server;
  server.AddPlayer(5, "Ann");
  const std::unique_ptr<CheckSquadObject> first = CheckOf(CustomBob(), &server);
  const std::unique_ptr<CheckSquadObject> second = CheckOf(CustomBob(), &server);
  // The first check's receiver has not answered yet and is still waiting, so the first check must
  // leave the permission to send to the second.
  second->OnFilesWanted(5, Indices({0}));
  auto frame = [&] {
    server.sends.clear();
    // One flag goes through both checks in order, as in a frame of the server. The check that
    // sends clears it for those after it.
    bool allowSend = true;
    (void)first->Update(allowSend, &server);
    (void)second->Update(allowSend, &server);
    EXPECT_FALSE(allowSend);
    return Segments(server).size();
  };
  EXPECT_GT(frame(), 0u);
  const int32_t secondSent = second->GetReceivers()[0].sent;

  first->OnFilesWanted(5, Indices({0}));
  // Moves the clock by the longest delay the pace can give, so that no receiver is held back by
  // its time and the order of the checks alone decides who sends.
  server.now += 1000;
  EXPECT_GT(frame(), 0u);
  EXPECT_GT(first->GetReceivers()[0].sent, 0);
  EXPECT_EQ(second->GetReceivers()[0].sent, secondSent);
}

TEST_F(CustomFileSendingTest, UnreadableOrEmptyWantedFileIsDoneAtOnce) {
  TmpFile("players/Bob/sound/empty.wss", "");
  TmpFile("players/Bob/sound/gone.wss", "will be removed");
  CustomFilesServer server;
  server.AddPlayer(5, "Ann");
  const std::unique_ptr<CheckSquadObject> check = CheckOf(CustomBob(), &server);
  // Sounds are sorted by name, so index 0 is the empty file and index 1 the one removed next.
  ASSERT_EQ(check->GetCustomFiles().Size(), 2);
  // Removed after the list was made, so the file is offered with its length and checksum but
  // cannot be read when it is wanted.
  ASSERT_TRUE(Platform::DeleteFile(check->GetCustomFiles()[1].src.Data()));
  check->OnFilesWanted(5, Indices({0, 1}));
  server.sends.clear();
  // Neither file yields a segment, so one step ends the receiver and the check. As nothing was
  // sent, there is no progress command either.
  EXPECT_TRUE(Step(*check, server));
  EXPECT_TRUE(server.sends.empty());
  EXPECT_EQ(check->GetReceivers()[0].state, CustomFileReceiver::StateDone);
  EXPECT_EQ(check->GetReceivers()[0].sent, check->GetReceivers()[0].total);
}

TEST_F(CustomFileSendingTest, SendFaceAndSounds) {
  TmpFile("players/Ann/face.jpg", std::string(500, 'j'));
  TmpFile("players/Ann/sound/a.wss", "a");
  TmpFile("players/Ann/sound/b.wss", "bb");
  CustomFilesServer server;
  // For the local player 2 the files are copied into the local folder and no message is made. No
  // check is involved: the files are found by the player's name.
  server.SendFace(2, "Ann");
  server.SendSounds(2, "Ann");
  EXPECT_TRUE(server.sends.empty());
  EXPECT_EQ(testsupport::TempDir::Read(LocalPath("players/Ann/face.jpg")), std::string(500, 'j'));
  EXPECT_EQ(testsupport::TempDir::Read(LocalPath("players/Ann/sound/b.wss")), "bb");

  server.SendFace(5, "Ann");
  server.SendSounds(5, "Ann");
  std::vector<std::string> paths;
  for (const ServerSend &send : server.SentOf(NMTTransferFile))
    paths.emplace_back(dynamic_cast<const NetworkMessageTransferFile &>(*send.message).path.Data());
  // The face of 500 bytes takes two segments (462 + 38), so its path appears twice; the two sounds
  // take one each.
  EXPECT_EQ(paths, (std::vector<std::string>{"$\\players\\Ann\\face.jpg", "$\\players\\Ann\\face.jpg",
                                             "$\\players\\Ann\\sound\\a.wss", "$\\players\\Ann\\sound\\b.wss"}));
  EXPECT_EQ(Segments(server).size(), 4u);
}

TEST_F(CustomFileSendingTest, ManagerSendsFilesThroughItsClient) {
  const std::string source = TmpFile("mission.pbo", std::string(600, 'm'));
  NetworkManager manager;
  // Without a client the call must do nothing. The list compared at the end has the segments of
  // the second call alone.
  manager.SendFile("$\\x", source.c_str());

  class RecordingClient : public NetworkClient {
  public:
    int32_t SendNetworkMessage(int32_t to, NetworkMessage *, int32_t type, int32_t) override {
      sent.emplace_back(to, type);
      return 1;
    }
    std::vector<std::pair<int32_t, int32_t>> sent;
  };
  auto client = std::make_unique<RecordingClient>();
  // The manager takes ownership in SetClient, so the plain pointer is fetched before the move. It
  // may be used until the client is replaced below.
  RecordingClient *recording = client.get();
  manager.SetClient(std::move(client));
  manager.SendFile("$\\x", source.c_str());
  // 600 bytes make two segments (462 + 138), both sent through the client's overridden method.
  EXPECT_EQ(recording->sent, (std::vector<std::pair<int32_t, int32_t>>{{1, NMTTransferFile}, {1, NMTTransferFile}}));
  manager.SetClient(nullptr);
}

TEST_F(CustomFileSendingTest, ResolveLocalPath) {
  // A leading "$\" stands for the local application folder. A path without it is returned
  // unchanged.
  EXPECT_EQ(std::string(ResolveLocalPath("$\\players\\a.paa").Data()), (dir.Path() / "Yorv 2").string() + "\\players\\a.paa");
  EXPECT_STREQ(ResolveLocalPath("plain\\a.paa").Data(), "plain\\a.paa");
  ::unsetenv("XDG_DATA_HOME");
  const std::optional<std::string> home = Env("HOME");
  ::unsetenv("HOME");
  // With no folder to put in its place, "$\" is simply removed and the rest stays a relative path.
  EXPECT_STREQ(ResolveLocalPath("$\\players\\a.paa").Data(), "players\\a.paa");
  if (home) ::setenv("HOME", home->c_str(), 1);
}

} // namespace squadchecktest
