#include "El/Common/gameDirs.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

namespace fs = std::filesystem;

// Points HOME and the XDG folders at a temporary folder, with the user Alpha.
class UserFolders : public ::testing::Test {
protected:
  void SetUp() override {
    Set("HOME", _home.Path().string());
    Set("XDG_DOCUMENTS_DIR", _home / "docs");
    Set("XDG_DATA_HOME", _home / "data");
    Set("XDG_CONFIG_HOME", _home / "config");
    Set("CT_USER_NAME", "Alpha");
  }
  void TearDown() override {
    for (const auto &[name, value] : _saved) {
      if (value.second)
        ::setenv(name.c_str(), value.first.c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  void Set(const std::string &name, const std::string &value) {
    if (!_saved.count(name)) {
      const char *old = std::getenv(name.c_str());
      _saved[name] = {old ? old : "", old != nullptr};
    }
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void Unset(const std::string &name) {
    Set(name, "");
    ::unsetenv(name.c_str());
  }
  std::string Docs() const { return _home / "docs"; }

  testsupport::TempDir _home;
  std::map<std::string, std::pair<std::string, bool>> _saved;
};

TEST(FileNameEncoding, EncodeAndDecodeTable) {
  struct Case {
    std::string name, encoded;
  };
  const std::vector<Case> cases = {
      {"Alpha Two", "Alpha%20Two"},
      {"100%", "100%%"},
      {"a.b", "a%2eb"},
      {"x\xE9y", "x%e9y"},
      {"a/b\\c:d", "a%2fb%5cc%3ad"},
      {"@!#$&'()+,-=[]^_{}~", "@!#$&'()+,-=[]^_{}~"},
      {std::string(258, 'k') + " ", std::string(258, 'k')},
      {std::string(257, 'k') + "%", std::string(257, 'k') + "%%"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.encoded);
    EXPECT_EQ(std::string(EncodeFileName(c.name.c_str()).Data()), c.encoded);
    if (c.name.size() < 258) {
      EXPECT_EQ(std::string(DecodeFileName(c.encoded.c_str()).Data()), c.name);
    }
  }
  EXPECT_EQ(std::string(EncodeFileName(std::string(300, 'z').c_str()).Data()), std::string(259, 'z'));
  EXPECT_EQ(std::string(DecodeFileName(std::string(300, 'z').c_str()).Data()), std::string(259, 'z'));
  // Forms the encoder never writes are copied as they stand.
  EXPECT_EQ(std::string(DecodeFileName("a%4").Data()), "a%4");
  EXPECT_EQ(std::string(DecodeFileName("a%4G%").Data()), "a%4G%");
  EXPECT_EQ(std::string(DecodeFileName("%41").Data()), "A");
  EXPECT_EQ(std::string(DecodeFileName("%4A").Data()), "%4A"); // upper-case digits are not the encoder's
}

TEST_F(UserFolders, ProfileFoldersOfTheDefaultAndOtherUsers) {
  EXPECT_EQ(std::string(GetMyDocumentsDir().Data()), Docs() + "/");
  EXPECT_TRUE(fs::is_directory(Docs())); // made when missing
  EXPECT_EQ(std::string(GetDefaultUserName().Data()), "Alpha");
  EXPECT_EQ(std::string(GetUserDir("alpha").Data()), Docs() + "/QVX Core Engine");
  EXPECT_EQ(std::string(GetUserDir("Bravo").Data()), Docs() + "/QVX Core Engine Other Profiles/Bravo");
  EXPECT_EQ(std::string(GetUserDir("../up").Data()), Docs() + "/QVX Core Engine Other Profiles/%2e%2e%2fup");
  EXPECT_EQ(std::string(GetCurrentUserDir().Data()), Docs() + "/QVX Core Engine");
  EXPECT_FALSE(fs::exists(Docs() + "/QVX Core Engine"));
}

TEST_F(UserFolders, DocumentsFromTheUserFolderListAndTheHomeFallback) {
  Unset("XDG_DOCUMENTS_DIR");
  _home.Write("config/user-dirs.dirs", "# list\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOCUMENTS_DIR=\"$HOME/My Papers\"\n");
  EXPECT_EQ(std::string(GetMyDocumentsDir().Data()), (_home / "My Papers") + "/");
  fs::remove(_home / "config/user-dirs.dirs");
  EXPECT_EQ(std::string(GetMyDocumentsDir().Data()), (_home / "Documents") + "/");
}

TEST_F(UserFolders, WithoutTheSettingTheNameComesFromThePasswordDatabase) {
  Unset("CT_USER_NAME");
  EXPECT_FALSE(GetDefaultUserName().IsEmpty()); // the password database's name
}

TEST_F(UserFolders, NoDocumentsFolderReportsAndGivesEmpty) {
  Unset("XDG_DOCUMENTS_DIR");
  Unset("XDG_CONFIG_HOME");
  Unset("XDG_DATA_HOME");
  Unset("HOME");
  testsupport::DebugCapture capture;
  EXPECT_TRUE(GetUserDir("Bravo").IsEmpty());
  EXPECT_TRUE(GetCurrentUserDir().IsEmpty());
  bool called = false;
  EXPECT_FALSE(ForEachUser([](const RString &, void *c) { return *static_cast<bool *>(c) = true; }, &called));
  EXPECT_FALSE(called);
  EXPECT_TRUE(capture.Has("gameDirs(193) : Cannot access My Documents"));
  char buffer[260];
  EXPECT_FALSE(GetLocalSettingsDir(buffer, sizeof(buffer)));
  EXPECT_TRUE(capture.Has("gameDirs(211) : Cannot access Local settings Application data"));
}

std::vector<std::string> Users() {
  std::vector<std::string> names;
  ForEachUser(
      [](const RString &name, void *context) {
        static_cast<std::vector<std::string> *>(context)->push_back(name.Data());
        return false;
      },
      &names);
  return names;
}

TEST_F(UserFolders, ForEachUserListsDefaultThenOthersSkippingDotFolders) {
  std::string others = Docs() + "/QVX Core Engine Other Profiles";
  fs::create_directories(others + "/Charlie%20Three");
  fs::create_directories(others + "/bravo");
  fs::create_directories(others + "/.hidden");
  _home.Write("docs/QVX Core Engine Other Profiles/plainfile", "x");
  // Without the default profile folder only the other profiles are listed.
  EXPECT_EQ(Users(), (std::vector<std::string>{"bravo", "Charlie Three"}));
  fs::create_directories(Docs() + "/QVX Core Engine");
  EXPECT_EQ(Users(), (std::vector<std::string>{"Alpha", "bravo", "Charlie Three"}));
  // Stops at the first true.
  std::string seen;
  EXPECT_TRUE(ForEachUser(
      [](const RString &name, void *context) {
        *static_cast<std::string *>(context) += name.Data();
        return std::string(name.Data()) == "bravo";
      },
      &seen));
  EXPECT_EQ(seen, "Alphabravo");
}

TEST_F(UserFolders, LocalSettingsFolderIsNamedButNotMade) {
  char buffer[300];
  ASSERT_TRUE(GetLocalSettingsDir(buffer, sizeof(buffer)));
  EXPECT_EQ(std::string(buffer), (_home / "data") + "/Yorv 2");
  EXPECT_TRUE(fs::is_directory(_home / "data"));
  EXPECT_FALSE(fs::exists(_home / "data/Yorv 2"));
  char tiny[8];
  EXPECT_FALSE(GetLocalSettingsDir(tiny, sizeof(tiny)));
  Unset("XDG_DATA_HOME");
  ASSERT_TRUE(GetLocalSettingsDir(buffer, sizeof(buffer)));
  EXPECT_EQ(std::string(buffer), (_home / ".local/share") + "/Yorv 2");
}

} // namespace
