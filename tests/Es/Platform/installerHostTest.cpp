// The host services an installer asks for: known folders, "%NAME%"
// expansion, the user's language, private folders and exclusive creation.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "Es/Platform/files.hpp"
#include "Es/Platform/knownFolders.hpp"
#include "Es/Platform/userLanguage.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// Sets an environment variable for the scope of the object.
class ScopedSetting {
public:
  // A null value removes the variable for the scope. Whether it existed is kept apart from its
  // text, since a variable set to empty text differs from one that is not set.
  ScopedSetting(const char *name, const char *value) : _name(name) {
    const char *old = std::getenv(name);
    _had = old != nullptr;
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    if (old) _old = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  // Settings of one name can nest, as objects of a scope are destroyed in reverse order:
  // noPrograms below puts the test's CT_PROGRAM_FILES back before programs restores the earlier
  // one.
  ~ScopedSetting() {
    if (_had) setenv(_name.c_str(), _old.c_str(), 1);
    else unsetenv(_name.c_str());
  }

private:
  std::string _name, _old;
  bool _had = false;
};

} // namespace

TEST(InstallerHost, KnownFoldersAndEnvironmentReferences) {
  testsupport::TempDir dir;
  ScopedSetting programs("CT_PROGRAM_FILES", (dir / "programs").c_str());
  // The slash at the end must not survive: the %TEMP%/a row expects a single slash between tmp and
  // a.
  ScopedSetting temp("TMPDIR", (dir / "tmp/").c_str());
  ScopedSetting home("HOME", (dir / "home").c_str());
  ScopedSetting other("SOME_SETTING", "value");
  ScopedSetting missing("NO_SUCH_SETTING_HERE", nullptr);
  std::string path;
  ASSERT_TRUE(Platform::GetProgramFilesFolder(path, true));
  EXPECT_EQ(path, dir / "programs");
  EXPECT_TRUE(std::filesystem::is_directory(path));
  // An unknown name keeps its percent signs and scanning goes on behind it, so the fifth text
  // still turns SOME_SETTING into value.
  struct Row {
    const char *text;
    std::string expected;
  } rows[] = {
      {"%ProgramFiles%\\x", dir / "programs" + "\\x"},
      {"%TEMP%/a", dir / "tmp" + "/a"},
      {"%userprofile%", dir / "home"},
      {"a%SOME_SETTING%b", "avalueb"},
      {"%NO_SUCH_SETTING_HERE%\\%SOME_SETTING%", "%NO_SUCH_SETTING_HERE%\\value"},
      {"50% off", "50% off"},
      {"%%", "%%"},
  };
  for (const Row &row : rows) EXPECT_EQ(Platform::ExpandEnvironmentText(row.text), row.expected) << row.text;
  ScopedSetting noPrograms("CT_PROGRAM_FILES", nullptr);
  ASSERT_TRUE(Platform::GetProgramFilesFolder(path, false));
  EXPECT_EQ(path, dir / "home" + "/.local/opt");
}

TEST(InstallerHost, UserLanguageFromTheLocaleSettings) {
  ScopedSetting all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr), lang("LANG", nullptr);
  // LC_ALL goes before LC_MESSAGES, and that before LANG, so cs_CZ with pl_PL gives 5, not 21. An
  // empty setting counts as none, which lets the fifth row reach de. C and fi_FI fall back to
  // English.
  struct Row {
    const char *all, *messages, *lang;
    uint32_t expected;
  } rows[] = {
      {nullptr, nullptr, nullptr, Platform::LanguageEnglish},
      {nullptr, nullptr, "pl_PL.UTF-8", 21},
      {nullptr, "cs_CZ", "pl_PL", 5},
      {"ru_RU.UTF-8", "cs_CZ", "pl_PL", 25},
      {"", nullptr, "de", 7},
      {nullptr, nullptr, "es@variant", 10},
      {nullptr, nullptr, "C", Platform::LanguageEnglish},
      {nullptr, nullptr, "fi_FI", Platform::LanguageEnglish},
  };
  for (const Row &row : rows) {
    ScopedSetting a("LC_ALL", row.all), m("LC_MESSAGES", row.messages), l("LANG", row.lang);
    EXPECT_EQ(Platform::UserPrimaryLanguage(), row.expected) << (row.lang ? row.lang : "-");
  }
}

TEST(InstallerHost, PrivateFolderRefusesLinksAndOtherOwners) {
  testsupport::TempDir dir;
  const std::string folder = dir / "private";
  ASSERT_TRUE(Platform::CreatePrivateFolder(folder));
  EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  std::filesystem::permissions(folder, std::filesystem::perms::all);
  ASSERT_TRUE(Platform::CreatePrivateFolder(folder)); // an own folder is tightened
  EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  // The link leads to a folder that is accepted under its own name, so the link itself is the
  // reason for the refusal.
  std::filesystem::create_directory_symlink(folder, dir / "link");
  EXPECT_FALSE(Platform::CreatePrivateFolder(dir / "link"));
  dir.Write("file", "x");
  EXPECT_FALSE(Platform::CreatePrivateFolder(dir / "file"));
  // Giving a folder to another user needs root rights, so this case is left out for other users.
  if (geteuid() == 0) {
    std::filesystem::create_directory(dir / "theirs");
    ASSERT_EQ(chown((dir / "theirs").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(Platform::CreatePrivateFolder(dir / "theirs"));
  }
}

TEST(InstallerHost, ExclusiveCreationNeverFollowsALink) {
  testsupport::TempDir dir;
  std::string victim = dir.Write("victim", "keep");
  // An open that followed the link could succeed and empty victim, hence the check of its text as
  // well.
  std::filesystem::create_symlink(victim, dir / "link");
  EXPECT_EQ(Platform::OpenWriteExclusive(dir / "link"), Platform::InvalidFile);
  EXPECT_EQ(testsupport::TempDir::Read(victim), "keep");
  Platform::FileHandle file = Platform::OpenWriteExclusive(dir / "new");
  ASSERT_NE(file, Platform::InvalidFile);
  Platform::CloseFile(file);
  EXPECT_EQ(Platform::OpenWriteExclusive(dir / "new"), Platform::InvalidFile);
  std::string program = dir.Write("program", "#!/bin/sh\n");
  ASSERT_TRUE(Platform::MakeExecutable(program));
  // Root passes an X_OK check only when some execute bit is set, so the check means something
  // under root too.
  EXPECT_EQ(access(program.c_str(), X_OK), 0);
}
