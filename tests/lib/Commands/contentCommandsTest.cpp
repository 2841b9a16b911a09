/*
 * Evaluates verifySignature and activateAddons as script text and checks their answers, log lines
 * and effects on the world. For signatures, each case builds its own game and user folders, lets
 * an external signing tool write key and signature files there, and then asks about a file by its
 * script name. NewFolders must run before any helper that writes or signs, since it sets the root
 * they use and the process's working folder. For addons, a world that records its calls stands in
 * for the real activation.
 */
#include "lib/Commands/contentCommands.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Es/Platform/files.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Ui/userFolderFixture.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// A world that records the addon activations it is asked for.
class AddonWorld : public gamevaluetest::ScriptWorld {
public:
  struct Call {
    std::vector<std::string> names;
    std::string worldName;
  };
  // Keeps the calls in order, so a test can see both what arrived and that a refused command never
  // got here. Null strings become empty ones, as std::string cannot be built from null.
  void ActivateAddons(const AutoArray<RString> &addons, const RString &worldName) override {
    Call call;
    for (int i = 0; i < addons.Size(); ++i) call.names.push_back(addons[i].Data() ? addons[i].Data() : "");
    call.worldName = worldName.Data() ? worldName.Data() : "";
    calls.push_back(call);
  }
  std::vector<Call> calls;
};

// Each test case gets a game folder (the working folder) and a user folder
// of its own below the test's temporary folder; keys and signatures come
// from the test-only signing tool.
class ContentCommandsTest : public commandtest::ScriptWorldTest<AddonWorld, gamevaluetest::ScriptNetwork> {
protected:
  // The working folder belongs to the whole process and NewFolders changes it, so the old one is
  // remembered for TearDown.
  void SetUp() override {
    InstallWorld(FlatLand(1, 2, 10.0f));
    StartScripts();
    previousFolder = Platform::CurrentFolder();
  }
  void TearDown() override {
    (void)Platform::SetCurrentFolder(previousFolder);
    // Ends the user folder setting while the temporary folder below it still exists; that folder
    // goes later, with the fixture's members.
    user.reset();
    ScriptWorldTest::TearDown();
  }

public:

  // Fresh game and user folders for the next case.
  void NewFolders(const std::string &name) {
    root = dir.Path() / name;
    std::filesystem::create_directories(root / "game" / "Keys");
    // The old scope has to end first. Assigning directly would build the new scope before
    // destroying the old one, and the two would overlap.
    user.reset();
    user = std::make_unique<uitest::UserFolderScope>((root / "docs").string());
    std::filesystem::create_directories(*user / "Keys");
    ASSERT_TRUE(Platform::SetCurrentFolder((root / "game").string()));
  }
  // Runs the signing tool in the game folder.
  void Tool(const std::vector<std::string> &args) {
    // The tool runs with the game folder as its working folder, so the relative paths given to Key
    // and Sign start there. A failed run ends this helper but not the calling test.
    testsupport::RunResult run = testsupport::RunProgram(CT_SIGN_TOOL, args, (root / "game").string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  // A key file of the key source under the game folder (path with '/').
  void Key(const std::string &source, const std::string &name, const std::string &path) {
    Tool({"key", source, name, path});
  }
  void Sign(const std::string &source, const std::string &name, const std::string &file, const std::string &path) {
    Tool({"sign", source, name, file, path});
  }
  // A file under the game folder (path with '/').
  void Write(const std::string &path, const std::string &content) {
    // The writer takes paths relative to the temporary folder, so the root is made relative first:
    // in "case3", "data/f.bin" becomes "case3/game/data/f.bin".
    dir.Write((root.lexically_relative(dir.Path()) / "game" / path).string(), content);
  }
  // The command's answer and its log lines.
  bool Verify(const std::string &name, std::vector<std::string> &log) {
    // Collects the frame's output while it is in scope, so it must exist before the command runs.
    // Lines are appended to the caller's log, which is not emptied here.
    banktest::FrameLines lines;
    const bool result = Run("verifySignature \"" + name + "\"").GetBool();
    // Keeps the command's own lines and cuts the five characters of "log: ". A detail line has a
    // second space after that, so its entry still starts with one, as in " - signature found".
    for (const std::string &line : lines.lines)
      if (line.rfind("log: verifySignature", 0) == 0 || line.rfind("log:  - ", 0) == 0) log.push_back(line.substr(5));
    return result;
  }

  testsupport::TempDir dir;
  std::filesystem::path root;
  std::string previousFolder;
  std::unique_ptr<uitest::UserFolderScope> user;
};

// The same source gives the same key in separate runs of the tool. That is why a file signed in
// one run can be confirmed with a key file made in another.
const char *const K1 = "seed:1:1024";

TEST_F(ContentCommandsTest, VerifySignatureChecksTheFileWithTheAcceptedKeys) {
  using Setup = std::function<void(ContentCommandsTest &)>;
  struct Case {
    const char *what;
    Setup setup;
    std::string file;
    bool result;
    std::vector<std::string> log;
  };
  // The pieces of the expected logs. After the line with the key count comes either notFound as
  // the end, or found followed by the outcome of the check.
  const std::string found = " - signature found - key k1)";
  const std::string notFound = " - false - signature not found)";
  const std::string confirmed = " - true - signature confirmed";
  // Captures nothing and takes the fixture as an argument, so it serves both as a step inside
  // other setups and as a complete setup for the case without keys.
  auto signedFile = [](ContentCommandsTest &t) {
    t.Write("data/f.bin", std::string(3000, 'd'));
    t.Sign(K1, "k1", "data/f.bin", "data/f.bin.k1.zqsign");
  };
  // A signature file whose key has an empty name and no key data.
  std::string emptyKeySignature("\0", 1);
  // The lengths are spelled out because a string built from a bare literal stops at the first zero
  // byte: "\4\0\0\0" would give one byte instead of four. The whole signature is 1 + 4 + 4 + 4 =
  // 13 bytes.
  emptyKeySignature += std::string("\0\0\0\0", 4) + std::string("\4\0\0\0", 4) + "abcd";
  const Case cases[] = {
      {"key in the game folder",
       [&](ContentCommandsTest &t) {
         signedFile(t);
         t.Key(K1, "k1", "Keys/k1.zqkey");
       },
       "data\\f.bin", true, {"verifySignature for data\\f.bin (1 accepted keys)", found, confirmed}},
      {"key in the user folder",
       [&](ContentCommandsTest &t) {
         signedFile(t);
         t.Key(K1, "k1", *t.user / "Keys/k1.zqkey");
       },
       "data\\f.bin", true, {"verifySignature for data\\f.bin (1 accepted keys)", found, confirmed}},
      {"keys in both folders",
       [&](ContentCommandsTest &t) {
         signedFile(t);
         // Keys of both folders are counted together, and the one that fits may be in either: here
         // the game folder holds an unrelated key.
         t.Key("seed:2:1024", "k2", "Keys/k2.zqkey");
         t.Key(K1, "k1", *t.user / "Keys/k1.zqkey");
       },
       "data\\f.bin", true, {"verifySignature for data\\f.bin (2 accepted keys)", found, confirmed}},
      {"no key files", signedFile, "data\\f.bin", false, {"verifySignature for data\\f.bin (0 accepted keys)", notFound}},
      {"file changed after signing",
       [&](ContentCommandsTest &t) {
         signedFile(t);
         t.Key(K1, "k1", "Keys/k1.zqkey");
         // The new content has the same size, 2999 + 1 = 3000 bytes, and differs in the last byte
         // alone. Neither the length nor the start of the file gives the change away.
         t.Write("data/f.bin", std::string(2999, 'd') + "e");
       },
       "data\\f.bin", false,
       {"verifySignature for data\\f.bin (1 accepted keys)", found, " - false - signature not confirmed"}},
      {"signed by another key of the same name",
       [&](ContentCommandsTest &t) {
         t.Write("data/f.bin", "payload");
         // The signature names "k1" but was made with other key data. The answer is "not found"
         // rather than "not confirmed", so an accepted key is matched by more than its name.
         t.Sign("seed:2:1024", "k1", "data/f.bin", "data/f.bin.k1.zqsign");
         t.Key(K1, "k1", "Keys/k1.zqkey");
       },
       "data\\f.bin", false, {"verifySignature for data\\f.bin (1 accepted keys)", notFound}},
      {"first signature by an unknown key, second by k1",
       [&](ContentCommandsTest &t) {
         t.Write("data/f.bin", "payload");
         // A signature by a key that is not accepted must not end the search, as the second one is
         // good.
         t.Sign("seed:3:1024", "k9", "data/f.bin", "data/f.bin.a.zqsign");
         t.Sign(K1, "k1", "data/f.bin", "data/f.bin.b.zqsign");
         t.Key(K1, "k1", "Keys/k1.zqkey");
       },
       "data\\f.bin", true, {"verifySignature for data\\f.bin (1 accepted keys)", found, confirmed}},
      {"name without a folder",
       [&](ContentCommandsTest &t) {
         t.Write("g.bin", "in the game folder");
         t.Sign(K1, "k1", "g.bin", "g.bin.k1.zqsign");
         t.Key(K1, "k1", "Keys/k1.zqkey");
       },
       "g.bin", true, {"verifySignature for g.bin (1 accepted keys)", found, confirmed}},
      {"data file missing",
       [&](ContentCommandsTest &t) {
         signedFile(t);
         t.Key(K1, "k1", "Keys/k1.zqkey");
         // The signature file stays behind. It is found and matched to its key first, and the
         // check fails afterwards, when the data cannot be hashed.
         std::filesystem::remove(t.root / "game" / "data" / "f.bin");
       },
       "data\\f.bin", false, {"verifySignature for data\\f.bin (1 accepted keys)", found, " - false - get hash failed)"}},
      {"unreadable key file beside k1",
       [&](ContentCommandsTest &t) {
         signedFile(t);
         // A key file that cannot be read still counts in the logged number, hence 2, but does not
         // keep k1 from being used.
         t.Write("Keys/bad.zqkey", "x");
         t.Key(K1, "k1", "Keys/k1.zqkey");
       },
       "data\\f.bin", true, {"verifySignature for data\\f.bin (2 accepted keys)", found, confirmed}},
      {"signature without key data against an unreadable key file",
       [&](ContentCommandsTest &t) {
         t.Write("data/f.bin", "payload");
         t.Write("data/f.bin.e.zqsign", emptyKeySignature);
         // The unreadable key file counts as one accepted key, yet it must not match a signature
         // that has no key name or data either.
         t.Write("Keys/bad.zqkey", "x");
       },
       "data\\f.bin", false, {"verifySignature for data\\f.bin (1 accepted keys)", notFound}},
      // Each of these names leads to a file that is signed by k1.
      {"parent folder",
       [&](ContentCommandsTest &t) {
         t.Write("../f.bin", "outside");
         t.Sign(K1, "k1", "../f.bin", "../f.bin.k1.zqsign");
         t.Key(K1, "k1", "Keys/k1.zqkey");
       },
       "..\\f.bin", false, {"verifySignature for ..\\f.bin (1 accepted keys)", notFound}},
      {"inner parent folder",
       [&](ContentCommandsTest &t) {
         // The name resolves to the same signed file that the first case confirms, so the refusal
         // comes from the ".." in the name and not from the file.
         signedFile(t);
         t.Key(K1, "k1", "Keys/k1.zqkey");
       },
       "data\\..\\data\\f.bin", false, {"verifySignature for data\\..\\data\\f.bin (1 accepted keys)", notFound}},
      {"leading separator",
       [&](ContentCommandsTest &t) {
         signedFile(t);
         t.Key(K1, "k1", "Keys/k1.zqkey");
       },
       "\\data\\f.bin", false, {"verifySignature for \\data\\f.bin (1 accepted keys)", notFound}},
      {"drive", [&](ContentCommandsTest &t) { t.Key(K1, "k1", "Keys/k1.zqkey"); }, "c:\\f.bin", false,
       {"verifySignature for c:\\f.bin (1 accepted keys)", notFound}},
  };
  int index = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A numbered folder for each case keeps keys and signatures of earlier cases out of the count.
    NewFolders("case" + std::to_string(index++));
    c.setup(*this);
    std::vector<std::string> log;
    EXPECT_EQ(Verify(c.file, log), c.result);
    EXPECT_EQ(log, c.log);
    // A negative answer is an ordinary result for the script and raises no evaluation error.
    EXPECT_EQ(Error(), EvalOK);
  }
}

TEST_F(ContentCommandsTest, AKeyAddedBetweenCallsCountsAtOnce) {
  NewFolders("added");
  Write("f.bin", "payload");
  Sign(K1, "k1", "f.bin", "f.bin.k1.zqsign");
  std::vector<std::string> log;
  // This first call would fill any store of keys kept between calls. The second must still see the
  // file added in between.
  EXPECT_FALSE(Verify("f.bin", log));
  Key(K1, "k1", "Keys/k1.zqkey");
  EXPECT_TRUE(Verify("f.bin", log));
}

TEST_F(ContentCommandsTest, KeyMadeByAnOutsideToolVerifies) {
  if (!std::filesystem::exists("/usr/bin/openssl")) GTEST_SKIP() << "openssl is not installed";
  NewFolders("outside");
  const std::string game = (root / "game").string();
  // Makes a 2048-bit RSA key in the traditional PKCS#1 form. The next run turns it from PEM into
  // DER, the form handed to the signing tool below.
  ASSERT_EQ(testsupport::RunProgram("/usr/bin/openssl", {"genrsa", "-traditional", "-out", "k.pem", "2048"}, game).exitCode, 0);
  ASSERT_EQ(testsupport::RunProgram("/usr/bin/openssl",
                                    {"rsa", "-in", "k.pem", "-outform", "DER", "-traditional", "-out", "k.der"}, game)
                .exitCode,
            0);
  Write("data/f.bin", std::string(5000, 'z'));
  Sign("der:k.der", "outside", "data/f.bin", "data/f.bin.o.zqsign");
  Key("der:k.der", "outside", "Keys/outside.zqkey");
  std::vector<std::string> log;
  EXPECT_TRUE(Verify("data\\f.bin", log));
  // The second entry follows the line with the key count. Using at() makes a missing line an
  // exception instead of a read past the end.
  EXPECT_EQ(log.at(1), " - signature found - key outside)");
}

TEST_F(ContentCommandsTest, ActivateAddonsHandsTheNamesAndTheWorldToTheWorld) {
  struct Case {
    const char *text;
    const char *worldName;
    std::string error;
    int calls;
    std::vector<std::string> names;
    std::string passedWorld;
  };
  // The elements are checked before anything is handed over: the number between two names gives a
  // type error and no call, not even for "A". An empty list and an empty world name are still
  // passed on.
  const Case cases[] = {
      {"activateAddons [\"A\"]", "testWorld", "", 1, {"A"}, "testWorld"},
      {"activateAddons []", "testWorld", "", 1, {}, "testWorld"},
      {"activateAddons [\"A\", 5, \"B\"]", "testWorld", TypeError(GameScalar, GameString), 0, {}, ""},
      {"activateAddons [\"A\", \"B\"]", "", "", 1, {"A", "B"}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    world.calls.clear();
    world.SetCurrentWorldName(RString(c.worldName));
    EXPECT_EQ(ErrorOf(c.text), c.error);
    ASSERT_EQ(static_cast<int>(world.calls.size()), c.calls);
    // A refused command leaves no recorded call, so there is no element 0 to look at.
    if (c.calls == 0) continue;
    EXPECT_EQ(world.calls[0].names, c.names);
    EXPECT_EQ(world.calls[0].worldName, c.passedWorld);
  }
}

} // namespace
