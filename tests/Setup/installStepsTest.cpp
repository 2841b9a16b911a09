// The install steps: registry, shortcuts, runtime installers, post-install
// programs, game registration and firewall entries, each called directly.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <sstream>

#include "El/WindowsFirewall/firewall.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Platform/registry.hpp"
#include "Es/Platform/shellLinks.hpp"
#include "Setup/builtInData.hpp"
#include "Setup/installSteps.hpp"
#include "Setup/setupLocalization.hpp"
#include "Setup/setupObject.hpp"
#include "tests/Setup/setupTestSupport.hpp"
#include "tests/support/debugCapture.hpp"

using namespace Setup;

namespace {

// Reads one string value below HKEY_LOCAL_MACHINE; the key comes without its root. A failed read
// is reported with EXPECT, since ASSERT cannot be used in a function that returns a value, so the
// caller still gets a string and the test runs on.
std::string ReadHklm(const std::string &key, const std::string &name) {
  std::string text;
  EXPECT_EQ(Platform::RegistryReadString("HKEY_LOCAL_MACHINE\\" + key, name, text), Platform::RegistryStatus::Ok)
      << key << " " << name;
  return text;
}

// The lines of the stand-ins' record, each split at its tabs.
std::vector<std::vector<std::string>> Record(const std::string &path) {
  std::vector<std::vector<std::string>> calls;
  // A record that was never written leaves the stream failed, the loop does not run and the list
  // is empty. The tests that expect no call rely on this.
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    std::string field;
    while (std::getline(split, field, '\t')) fields.push_back(field);
    // getline yields no field after a final tab: "a\tb\t" splits into "a" and "b". The empty last
    // field is put back here, so a call recorded with empty arguments keeps its full number of
    // fields.
    if (!line.empty() && line.back() == '\t') fields.push_back("");
    calls.push_back(fields);
  }
  return calls;
}

// Fixture shared by the tests below. The inherited temporary folder dir holds the install folder,
// the shell folders and the record file, and the inherited ui collects the message boxes. The
// helpers declare a setup from script text and look into its logs.
class SetupSteps : public setuptest::SetupWorld {
protected:
  // Parses script text into setup, with an "L:1" line put in front. ASSERT_TRUE leaves only this
  // helper when parsing fails; the test that called it goes on, so a failure here can bring later
  // ones with it.
  void Declare(SetupObject &setup, const std::string &script) {
    setup.payloadPath = dir / "none";
    setup.ReadSetupDatText("L:1\r\n" + script);
    ASSERT_TRUE(setup.ParseSetupDat());
  }
  void DeclareDefault(SetupObject &setup) {
    Declare(setup, testsupport::TempDir::Read(std::string(SETUP_DATA_DIR) + "/setup.dat"));
  }
  // The install folder "<tmp>/<name>/" (created).
  std::string InstallFolder(const std::string &name = "Plorvex") {
    // Existing folders are accepted, so a test may call this once per case and find the files of
    // the case before still in place. The result ends in "/", which the expected texts depend on
    // when they append a file name directly.
    std::filesystem::create_directories(dir / name);
    return dir / name + "/";
  }
  // Returns the log's own list, not a copy, so tests can clear it between two steps. The index is
  // not checked: the script must have declared that log, as each "U:" line does in the scripts
  // here.
  std::vector<std::string> &Entries(SetupObject &setup, size_t log = 0) { return setup.logs[log]->entries; }
  // Counts whole-text matches. "K:Software\\A" does not count an entry "K:Software\\A\\B", so an
  // expected 1 also rules out duplicates.
  size_t Count(const std::vector<std::string> &entries, const std::string &entry) {
    return size_t(std::count(entries.begin(), entries.end(), entry));
  }
  std::string recordPath() { return dir / "record.txt"; }
};

} // namespace

// ---- registry step -------------------------------------------------------------

TEST_F(SetupSteps, RegistryStepWritesTheDefaultTableAndTheToolsFindTheirFiles) {
  SetupObject setup;
  DeclareDefault(setup);
  const std::string folder = InstallFolder();
  setup.installFolder = folder;
  setup.RegisterFileTypesAndUninstall();

  const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Plorvex";
  // The default script installs no uninstall program: the entry names none.
  std::string absent;
  // The read must fail, because UnInstall.exe is not yet in the install folder. The same value is
  // read again further down, once the file exists.
  EXPECT_NE(Platform::RegistryReadString("HKEY_LOCAL_MACHINE\\" + uninstall, "UninstallString", absent),
            Platform::RegistryStatus::Ok);
  EXPECT_EQ(ReadHklm(uninstall, "DisplayName"), "Plorvex Uninstall");
  EXPECT_NE(Platform::RegistryReadString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmstor\\Plorvex", "kovelize", absent),
            Platform::RegistryStatus::Ok);
  // The substr drops the final "/". "MAIN" is stored without a closing separator, while "path"
  // ends in a backslash, so a reader can append the program name to it directly.
  EXPECT_EQ(ReadHklm("Software\\Tarvesk Interactive\\Plorvex", "MAIN"), folder.substr(0, folder.size() - 1));
  EXPECT_EQ(ReadHklm("SOFTWARE\\Kelmstor\\Plorvex", "path"), folder.substr(0, folder.size() - 1) + "\\");
  EXPECT_EQ(ReadHklm("SOFTWARE\\Kelmstor\\Plorvex", "exe"), "Plorvex.exe");
  const std::string config = ReadHklm("SOFTWARE\\Kelmstor\\Glimvane", "configPath");
  EXPECT_EQ(config, folder.substr(0, folder.size() - 1) + "\\zolvatex\\Glimvar.cfg");

  // An uninstall program that is installed is named.
  dir.Write("Plorvex/UnInstall.exe", "uninstaller");
  // Running the step a second time on the same object also prepares the log check at the end: the
  // keys are written twice but must be recorded once.
  setup.RegisterFileTypesAndUninstall();
  EXPECT_EQ(ReadHklm(uninstall, "UninstallString"), folder + "UnInstall.exe");

  // The tools resolve the stored texts as host paths: the make tool is
  // "path" joined to "exe", the hints file is "configPath".
  dir.Write("Plorvex/Plorvex.exe", "tool");
  dir.Write("Plorvex/zolvatex/Glimvar.cfg", "hints");
  // The stored text mixes separators, as in "<tmp>/Plorvex\\Plorvex.exe". ResolvePath has to turn
  // it into the host form before it can name the file on disk.
  EXPECT_EQ(Platform::ResolvePath(ReadHklm("SOFTWARE\\Kelmstor\\Plorvex", "path") + "Plorvex.exe"),
            dir / "Plorvex/Plorvex.exe");
  EXPECT_EQ(Platform::ResolvePath(config), dir / "Plorvex/zolvatex/Glimvar.cfg");

  const auto &entries = Entries(setup);
  for (const char *key : {"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Plorvex",
                          "Software\\Tarvesk Interactive\\Plorvex", "SOFTWARE\\Kelmstor\\Plorvex",
                          "SOFTWARE\\Kelmstor\\Kovelize", "SOFTWARE\\Kelmstor\\Ostmirel", "SOFTWARE\\Kelmstor\\Glimvane"})
    EXPECT_EQ(Count(entries, std::string("K:") + key), 1u) << key;
}

// Covers the replacement of %(...) and the handling of a bare percent sign. Names and registry
// roots are matched without regard to case, and whatever cannot be resolved becomes empty text and
// not an error.
TEST_F(SetupSteps, ExpandSetupText) {
  SetupObject setup;
  setup.installFolder = "/opt/Tools/Plorvex/";
  // Gives the REG cases a value to find. A case such as "[%(REG:HKCU:Soft\\Key:value)]" names
  // root, key and value between colons and so becomes "[stored]".
  ASSERT_EQ(Platform::RegistryWriteString("HKEY_CURRENT_USER\\Soft\\Key", "value", "stored"),
            Platform::RegistryStatus::Ok);
  struct Case {
    const char *text, *expected;
  } cases[] = {
      {"%(INSTALL_PATH)\\", "/opt/Tools/Plorvex\\"},
      {"%(install_path)\\Kovelize", "/opt/Tools/Plorvex\\Kovelize"},
      {"100%%", "100%"},
      {"a%xb", "axb"},
      {"keep%(INSTALL_PATH", "keep"},
      {"[%(REG:HKCU:Soft\\Key:value)]", "[stored]"},
      {"[%(REG:hkcu:Soft\\Key:missing)]", "[]"},
      {"[%(REG:hkxx:Soft\\Key:value)]", "[]"},
      {"[%(REG:hkcu:no value name)]", "[]"},
      {"[%(OTHER)]", "[]"},
      {"%(REG:HKCU:Soft\\Key:value)%%", "stored%"},
      {"end%", "end"},
  };
  // Edge cases in the table: the install path loses its final "/", "%%" gives one percent sign, a
  // lone "%" vanishes but the character after it stays ("a%xb" gives "axb"), and an unclosed "%("
  // drops the rest of the text.
  for (const Case &c : cases) EXPECT_EQ(setup.ExpandSetupText(c.text), c.expected) << c.text;
  // An inserted value is not scanned again.
  ASSERT_EQ(Platform::RegistryWriteString("HKEY_CURRENT_USER\\Soft\\Key", "p", "%(INSTALL_PATH)"),
            Platform::RegistryStatus::Ok);
  // The stored data itself looks like a variable. Getting it back unchanged shows that expansion
  // is a single pass, so registry contents cannot pull in further values.
  EXPECT_EQ(setup.ExpandSetupText("%(REG:hkcu:Soft\\Key:p)"), "%(INSTALL_PATH)");
}

TEST_F(SetupSteps, FileTypesWriteThreeClassKeysOnlyForEntriesWithAColon) {
  SetupObject setup;
  Declare(setup, "U:D:UnInstall.exe:Plorvex:Plorvex Uninstall\r\nA:Plorvex\r\nR:Software\\Maker\r\n"
                 "Q:filetype:nothing here\r\n");
  setup.installFolder = InstallFolder();
  setup.RegisterFileTypesAndUninstall();
  const std::vector<std::string> before = Entries(setup);
  // "nothing here" has no colon after it, so the step must skip it and neither create a class key
  // nor log a "C" entry.
  EXPECT_FALSE(Platform::RegistryKeyExists("HKEY_CLASSES_ROOT\\nothing here"));
  for (const auto &e : before) EXPECT_NE(e[0], 'C') << e;

  // The parts are extension, class name, program relative to the install folder, and icon number.
  // Here ".pqx" points to "PqxFile", whose command runs bin\\tool.exe and whose icon is
  // "bin\\tool.exe,1".
  setup.fileTypes = {".pqx:PqxFile:bin\\tool.exe:1"};
  setup.RegisterFileTypesAndUninstall();
  std::string text;
  // An empty value name reads the default value of the key, which is where Windows looks for the
  // class of an extension.
  ASSERT_EQ(Platform::RegistryReadString("HKEY_CLASSES_ROOT\\.pqx", "", text), Platform::RegistryStatus::Ok);
  EXPECT_EQ(text, "PqxFile");
  ASSERT_EQ(Platform::RegistryReadString("HKEY_CLASSES_ROOT\\PqxFile\\shell\\open\\command", "", text),
            Platform::RegistryStatus::Ok);
  // Both the program and "%1" stand in quotes, so an install folder or a document path with blanks
  // stays one argument.
  EXPECT_EQ(text, "\"" + setup.installFolder + "bin\\tool.exe\" \"%1\"");
  ASSERT_EQ(Platform::RegistryReadString("HKEY_CLASSES_ROOT\\PqxFile\\DefaultIcon", "", text),
            Platform::RegistryStatus::Ok);
  EXPECT_EQ(text, setup.installFolder + "bin\\tool.exe,1");
  std::vector<std::string> classes;
  for (const auto &e : Entries(setup))
    if (e[0] == 'C') classes.push_back(e);
  // The vectors are compared in order, so the test fixes the sequence extension, open command,
  // icon as well as the number of entries.
  EXPECT_EQ(classes, (std::vector<std::string>{"C:.pqx", "C:PqxFile\\shell\\open\\command", "C:PqxFile\\DefaultIcon"}));
}

// Two "U:" lines give two logs, and both must receive the entries. The root decides the form: a
// value under HKCU is logged as "U:key:value", one under HKLM as "K:key" without the value name,
// and one under HKCR is written but not logged.
TEST_F(SetupSteps, RegistryValuesAreRecordedByRootInEveryLogOnce) {
  SetupObject setup;
  Declare(setup, "U:D:A.exe:KeyA:First\r\nU:D:B.exe:KeyB:Second\r\nR:Software\\Maker\r\n"
                 "Q:registry:v:string:HKCR:Classy:data\r\n"
                 "Q:registry:u:string:HKCU:Software\\User:user\r\n"
                 "Q:registry:m:string:HKLM:Software\\Machine:machine\r\n");
  // Stops the test before the loop below reaches for a second log that is not there.
  ASSERT_EQ(setup.logs.size(), 2u);
  setup.installFolder = InstallFolder();
  setup.RegisterFileTypesAndUninstall();
  std::string text;
  EXPECT_EQ(Platform::RegistryReadString("HKEY_CLASSES_ROOT\\Classy", "v", text), Platform::RegistryStatus::Ok);
  EXPECT_EQ(text, "data");
  for (size_t log = 0; log < 2; ++log) {
    const auto &entries = Entries(setup, log);
    EXPECT_EQ(Count(entries, "U:Software\\User:u"), 1u);
    EXPECT_EQ(Count(entries, "K:Software\\Machine"), 1u);
    for (const auto &e : entries) EXPECT_EQ(e.find("Classy"), std::string::npos) << e;
  }
}

// ---- shortcuts -------------------------------------------------------------------

namespace {
// Builds a shortcut item as the script parser would fill it for these tests: source carries the
// title shown to the user and target the program relative to the install folder.
std::unique_ptr<SetupFileItem> Shortcut(const std::string &title, const std::string &target,
                                        const std::string &arguments = "") {
  std::vector<std::string> logs{"UnInstall.log"};
  auto item = std::make_unique<SetupFileItem>(&logs);
  item->source = title;
  item->target = target;
  item->arguments = arguments;
  return item;
}
} // namespace

TEST_F(SetupSteps, ProgramMenuShortcutsAreValidDesktopEntriesRecordedInTheLog) {
  SetupObject setup;
  Declare(setup, "U:D:UnInstall.exe:Plorvex:Plorvex Uninstall\r\nG:Tarvesk Interactive\\Tools\\Plorvex\r\n");
  // The blank in the folder name is deliberate: it makes the quotes around the Exec program
  // necessary, and the validator run at the end would notice broken quoting.
  setup.installFolder = InstallFolder("Install Folder");
  setup.menuShortcuts.push_back(Shortcut("A: B", "Plorvex.exe"));
  setup.menuShortcuts.push_back(Shortcut("Tool", "bin\\tool.exe", "-x \"two words\" 50%"));
  setup.CreateShortcut();

  const std::string groupFolder = dir / "shell/programs/Tarvesk Interactive/Tools/Plorvex";
  // The colon of the title "A: B" becomes a blank in the file name, which leaves two blanks in a
  // row. The Name line inside the file keeps the title as given.
  const std::string first = groupFolder + "/A  B.desktop";
  ASSERT_TRUE(std::filesystem::exists(first));
  const std::string text = testsupport::TempDir::Read(first);
  EXPECT_NE(text.find("Type=Application\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Name=A: B\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Exec=\"" + dir / "Install Folder/Plorvex.exe\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Path=" + dir / "Install Folder\n"), std::string::npos) << text;

  const std::string second = testsupport::TempDir::Read(groupFolder + "/Tool.desktop");
  // The working folder is the one that holds the target, here "bin", and not the install folder
  // itself.
  EXPECT_NE(second.find("Path=" + dir / "Install Folder/bin\n"), std::string::npos) << second;
  // A percent sign introduces a field code in the Exec line of a desktop entry, so a literal one
  // has to be doubled: "50%" is written as "50%%". The quotes around the two words are passed
  // through.
  EXPECT_NE(second.find(" -x \"two words\" 50%%\n"), std::string::npos) << second;

  const auto &entries = Entries(setup);
  // Logged paths keep the shell folder as given and join the group parts with backslashes, unlike
  // the host paths used above to open the files.
  const std::string base = dir / "shell/programs\\Tarvesk Interactive\\Tools\\Plorvex\\";
  EXPECT_EQ(Count(entries, "F:" + base + "A  B.desktop"), 1u);
  EXPECT_EQ(Count(entries, "D:" + base.substr(0, base.size() - 1)), 1u);
  // A group of several levels needs a "D:" entry for its parent folders too, not just for the
  // innermost one.
  EXPECT_EQ(Count(entries, "D:" + dir / "shell/programs\\Tarvesk Interactive"), 1u);

  for (const std::string &file : {first, groupFolder + "/Tool.desktop"}) {
    // The path has blanks, hence the single quotes. Error output is merged into the pipe so that a
    // failure shows its reason. The desktop-file-validate program must be installed, otherwise the
    // shell's exit status makes the check fail.
    const std::string command = "desktop-file-validate '" + file + "' 2>&1";
    std::string output;
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    while (fgets(buffer, sizeof(buffer), pipe)) output += buffer;
    // pclose waits for the validator and returns its status, so it must follow the loop that reads
    // the output to its end.
    EXPECT_EQ(pclose(pipe), 0) << output;
    EXPECT_EQ(output.find("error"), std::string::npos) << output;
  }
}

TEST_F(SetupSteps, AllUsersUsesTheCommonMenuButTheUsersSendTo) {
  SetupObject setup;
  Declare(setup, "U:D:UnInstall.exe:Plorvex:Plorvex Uninstall\r\nG:Group\r\n");
  setup.installFolder = InstallFolder();
  setup.allUsers = 1;
  setup.menuShortcuts.push_back(Shortcut("Menu", "Plorvex.exe"));
  setup.sendToShortcuts.push_back(Shortcut("Send", "Plorvex.exe"));
  setup.desktopShortcuts.push_back(Shortcut("Desk", "Plorvex.exe"));
  setup.CreateShortcut();
  setup.CreateSendToShortcuts();
  setup.CreateDesktopShortcuts();
  EXPECT_TRUE(std::filesystem::exists(dir / "shell/common/Group/Menu.desktop"));
  // Only the program menu moves to the common folder. The user's own programs folder must not even
  // be created, while Send To and the desktop keep using the locations checked below.
  EXPECT_FALSE(std::filesystem::exists(dir / "shell/programs"));
  EXPECT_TRUE(std::filesystem::exists(dir / "shell/sendto/Send.desktop"));
  EXPECT_TRUE(std::filesystem::exists(dir / "shell/desktop/Desk.desktop"));
}

TEST_F(SetupSteps, ShortcutEdgeCases) {
  SetupObject setup;
  Declare(setup, "U:D:UnInstall.exe:Plorvex:Plorvex Uninstall\r\nG:Group\r\n");
  setup.installFolder = InstallFolder();
  // A link that cannot be written is a false result and leaves no file.
  EXPECT_FALSE(Platform::WriteShellLink(dir / "no folder/x.desktop", dir / "t", "T", ""));
  // Writing a link must not create the missing parent folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(dir / "no folder"));
  // An empty list creates nothing, not even the group folder.
  setup.CreateShortcut();
  EXPECT_FALSE(std::filesystem::exists(dir / "shell/programs/Group"));
  // Titles and targets never lead outside their folders.
  setup.menuShortcuts.push_back(Shortcut("..", "Plorvex.exe"));
  setup.menuShortcuts.push_back(Shortcut("Escape", "..\\..\\outside.exe"));
  setup.CreateShortcut();
  // A title of ".." resolved before the suffix is added would turn "programs/Group/.." into
  // "programs" and so produce "shell/programs.desktop", outside the group.
  EXPECT_FALSE(std::filesystem::exists(dir / "shell/programs.desktop"));
  EXPECT_FALSE(std::filesystem::exists(dir / "shell/programs/Group/Escape.desktop"));
  // A missing parent of the shell folder stops the operation.
  setenv("CT_PROGRAMS_FOLDER", (dir.Write("plain file", "") + "/programs").c_str(), 1);
  // The programs folder now lies below a plain file, where no directory can be created. The list
  // is emptied first so that only the new item takes part.
  setup.menuShortcuts.clear();
  setup.menuShortcuts.push_back(Shortcut("Menu", "Plorvex.exe"));
  // Remembers where this run starts in the log, so the loop looks only at what the failing call
  // adds: no "F" entry may claim a file that was not written.
  const size_t before = Entries(setup).size();
  setup.CreateShortcut();
  for (size_t i = before; i < Entries(setup).size(); ++i) EXPECT_NE(Entries(setup)[i][0], 'F');
}

// ---- DirectX -----------------------------------------------------------------------

TEST_F(SetupSteps, DirectXResultCodes) {
  struct Case {
    const char *library; // "" : no library file
    bool inTemporaryFolder;
    int before, after;
    bool called;
  } cases[] = {
      {"exports=DirectXSetupA\nDirectXSetupA=1\n", false, 0, -1, true},
      {"exports=DirectXSetupA\nDirectXSetupA=1\n", true, 3, 3, true},
      {"exports=DirectXSetupA\nDirectXSetupA=0\n", false, 0, 0, true},
      {"exports=DirectXSetupA\nDirectXSetupA=-5\n", true, 0, -2, true},
      {"exports=DirectXSetupGetVersion\nDirectXSetupA=1\n", false, 0, -2, false},
      {"", false, 0, -2, false},
  };
  // In the table, a return of 1 turns result 0 into -1 but leaves an earlier 3 alone, 0 changes
  // nothing, and a negative return gives -2. A missing library or missing export also gives -2,
  // without any call being recorded.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.library);
    std::filesystem::remove_all(dir / "source");
    std::filesystem::remove(recordPath());
    SetupObject setup;
    setup.productName = "Plorvex";
    setup.payloadPath = dir / "none";
    setup.SetSourceFolder(dir / "source");
    setup.result = c.before;
    const std::string temp = GetInstallerTempFolder(setup.productName);
    // Cases that place the library in the temporary folder would otherwise leave it behind, and
    // the later case with no library would find it there.
    std::filesystem::remove_all(temp);
    if (*c.library) {
      if (c.inTemporaryFolder) {
        std::filesystem::create_directories(temp + "/DirectX");
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before InstallDirectX looks at it.
        std::ofstream(temp + "/DirectX/dsetup.dll") << c.library;
      } else {
        dir.Write("source/DirectX/dsetup.dll", c.library);
      }
    }
    setup.InstallDirectX();
    EXPECT_EQ(setup.result, c.after);
    const auto calls = Record(recordPath());
    if (c.called) {
      ASSERT_EQ(calls.size(), 1u);
      // The folder passed on is the one below the source folder even when the library itself was
      // found in the temporary folder.
      EXPECT_EQ(calls[0], (std::vector<std::string>{"DirectXSetupA", "0", setup.sourceFolder + "DirectX", "0x10018"}));
    } else {
      EXPECT_TRUE(calls.empty());
    }
  }
}

// ---- OpenAL and post-install programs --------------------------------------------------

namespace {
// A shell script that records its arguments, one a line, and exits with code.
std::string Stub(const testsupport::TempDir &dir, const std::string &name, int code, const std::string &record) {
  // The first redirection replaces an older record and the second appends, so the record holds one
  // run: the script's path, its arguments one a line, then the working folder. Quoting "$@" keeps
  // an argument with blanks on one line.
  std::string path = dir.Write(name, "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record +
                                         "'\npwd >> '" + record + "'\nexit " + std::to_string(code) + "\n");
  // A newly written file has no execute permission, and the script could not be started without
  // it.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}
} // namespace

TEST_F(SetupSteps, OpenALMessagesAndArguments) {
  struct Case {
    int code; // -1: no program
    const char *text;
  } cases[] = {
      {0, nullptr},
      {7, "Unable to install OpenAL.\nReturned value was: 7"},
      {1, "!!! MISSING STRING"},
      {2, "!!! MISSING STRING"},
      {-1, "Unable to install OpenAL.\nFile or path is not found."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    ui.boxes.clear();
    std::filesystem::remove_all(dir / "source");
    SetupObject setup;
    setup.payloadPath = dir / "none";
    setup.SetSourceFolder(dir / "source");
    std::filesystem::create_directories(dir / "source");
    const std::string seen = dir / "seen.txt";
    std::string program;
    if (c.code >= 0) program = Stub(dir, "source/OpenALwEAX.exe", c.code, seen);
    // LoadSetupLocalization needs the table in the work folder, so the copy must come first.
    // Overwriting is allowed because each case repeats it in the same folder.
    std::filesystem::copy_file(std::string(SETUP_DATA_DIR) + "/setup.csv", dir / "work/setup.csv",
                               std::filesystem::copy_options::overwrite_existing);
    LoadSetupLocalization(setup);
    setup.result = 0;
    setup.InstallOpenAL();
    // A failed OpenAL install is reported as a warning box only; the result of the whole setup
    // stays 0 for each exit code in the table.
    EXPECT_EQ(setup.result, 0);
    if (!c.text) {
      EXPECT_TRUE(ui.boxes.empty());
    } else {
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].text, c.text);
      // The mask keeps the icon bits of the message box style, so the buttons may change without
      // breaking the check.
      EXPECT_EQ(ui.boxes[0].style & 0xF0, uint32_t(MessageIconWarning));
    }
    if (c.code >= 0) {
      std::string args = testsupport::TempDir::Read(seen);
      // Cuts off the last line, the working folder. For "p\n/s\n/r\n/w\n", 11 characters, the
      // search starts at index 9, before the final newline, finds the one at 7 and keeps
      // "p\n/s\n/r\n".
      EXPECT_EQ(args.substr(0, args.rfind('\n', args.size() - 2) + 1),
                Platform::ResolvePath(setup.sourceFolder + "OpenALwEAX.exe") + "\n/s\n/r\n");
    }
  }
}

TEST_F(SetupSteps, PostInstallProgramsRunInTheInstallFolderAndAreDeleted) {
  SetupObject setup;
  setup.installFolder = InstallFolder("with blanks here");
  const std::string seen = dir / "seen.txt";
  Stub(dir, "escape.sh", 0, seen);
  // This script and the one above write to different records, so an unwanted run of escape.sh can
  // be told apart from the expected run.
  Stub(dir, "with blanks here/second.sh", 0, dir / "second.txt");
  // A program that cannot start is skipped, one outside the folder never runs.
  setup.postInstallPrograms = {"missing.sh -a", "second.sh one \"two three\" 4\\\"5", "../escape.sh"};
  // The first call only starts the thread and returns false, meaning not finished. The wait that
  // follows is needed before the record can be read.
  EXPECT_FALSE(setup.StartPostInstallPrograms());
  setup.WaitPostInstallPrograms();
  const std::string args = testsupport::TempDir::Read(dir / "second.txt");
  // The escaped quote in 4\"5 reaches the program as a plain quote, and the quoted words arrive as
  // one argument. The last line is the working folder, which must be the install folder.
  EXPECT_EQ(args, dir / "with blanks here/second.sh" + "\none\ntwo three\n4\"5\n" + dir / "with blanks here" + "\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "with blanks here/second.sh"));
  EXPECT_FALSE(std::filesystem::exists(seen));
  // The script outside the install folder is neither run nor deleted, so the path check covers the
  // cleanup as well.
  EXPECT_TRUE(std::filesystem::exists(dir / "escape.sh"));
}

TEST_F(SetupSteps, PostInstallPollingFinishesOnTheSecondCallAfterTheThreadEnds) {
  SetupObject setup;
  setup.installFolder = InstallFolder();
  EXPECT_FALSE(setup.StartPostInstallPrograms());
  // Wait for the empty run to clear its flag, then the next poll consumes it.
  bool done = false;
  // Polls as the setup does, but gives up after 1000 rounds of 5 ms, about five seconds of sleep,
  // so a thread that never ends fails the test instead of hanging it.
  for (int i = 0; i < 1000 && !done; ++i) {
    done = setup.StartPostInstallPrograms();
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(done);
  EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SetupSteps, AThreadThatCannotStartDoesNotKeepTheStepWaiting) {
  SetupObject setup;
  setup.installFolder = InstallFolder();
  // Replaces the function that starts the thread with one that reports failure. It must be put
  // back before the first ASSERT, which could leave the test early and hand the replacement to
  // later tests.
  ThreadStarter previous = SetPostInstallThreadStarter([](MultiThread::ThreadBase &) { return false; });
  EXPECT_FALSE(setup.StartPostInstallPrograms());
  SetPostInstallThreadStarter(previous);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, "Cannot create Thread.");
  EXPECT_EQ(ui.boxes[0].style & 0xF0, uint32_t(MessageIconError));
  // The failed start must not leave the step marked as running: the next poll already reports it
  // as finished, and the user has seen one box.
  EXPECT_TRUE(setup.StartPostInstallPrograms());
}

// ---- Game Explorer ----------------------------------------------------------------------

TEST_F(SetupSteps, GameExplorerRegistersTasksAndLogsAZeroPaddedGuid) {
  SetupObject setup;
  Declare(setup, "U:D:UnInstall.exe:Plorvex:Plorvex Uninstall\r\nA:Plorvex\r\n"
                 "Q:gameexplorer:game.bin\r\nQ:geplaytask:Play:Plorvex.exe:-fast\r\n"
                 "Q:geplaytask:no colon\r\nQ:geplaytask:Edit:bin\\edit.exe\r\n"
                 "Q:gesupporttask:Help:help.html\r\n");
  const std::string folder = InstallFolder();
  setup.installFolder = folder;
  dir.Write("Plorvex/GameuxInstallHelper.dll",
            "exports=AddToGameExplorerA,CreateTaskA,RemoveFromGameExplorer,RemoveTasks\n"
            "AddToGameExplorerA=0\nguid={0000F1A0-000B-0C0D-0102-030405060708}\n");
  for (uint8_t allUsers : {0, 1}) {
    // Removing the record lets each pass count only its own four calls: one registration and three
    // tasks.
    std::filesystem::remove(recordPath());
    setup.allUsers = allUsers;
    setup.RegisterGameExplorer();
    EXPECT_EQ(setup.result, 0);
    const std::string scope = allUsers ? "3" : "2";
    const std::string guid = "{0000F1A0-000B-0C0D-0102-030405060708}";
    const auto calls = Record(recordPath());
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"AddToGameExplorerA", folder + "game.bin", folder, scope, guid}));
    EXPECT_EQ(calls[1], (std::vector<std::string>{"CreateTaskA", scope, guid, "0", "0", "Play", folder + "Plorvex.exe",
                                                  "-fast"}));
    // The task number is the position in the script's list. The entry without a colon is skipped
    // but still uses up number 1, so "Edit" gets 2. A task with no arguments passes an empty text.
    EXPECT_EQ(calls[2], (std::vector<std::string>{"CreateTaskA", scope, guid, "0", "2", "Edit",
                                                  folder + "bin\\edit.exe", ""}));
    EXPECT_EQ(calls[3], (std::vector<std::string>{"CreateTaskA", scope, guid, "1", "0", "Help", folder + "help.html", ""}));
    // Holds in the second pass too: registering again for the other scope must not add the same
    // "G:" entry twice.
    EXPECT_EQ(Count(Entries(setup), "G:" + guid + ":" + folder + "GameuxInstallHelper.dll"), 1u);
  }
}

TEST_F(SetupSteps, GameExplorerFailuresGiveResultThreeAndNoEntry) {
  struct Case {
    const char *library; // null: no file
    const char *definition;
    int result;
  } cases[] = {
      {nullptr, "game.bin", 3},
      {"exports=AddToGameExplorerA\n", "game.bin", 3},
      {"exports=CreateTaskA\n", "game.bin", 3},
      {"exports=AddToGameExplorerA,CreateTaskA\nAddToGameExplorerA=0x80004005\n", "game.bin", 3},
      {"exports=AddToGameExplorerA,CreateTaskA\n", "", 0},
  };
  // A missing library, either export missing, or a failing registration call gives result 3. An
  // empty definition means there is nothing to register, so the result stays 0 even with a library
  // in place.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.library ? c.library : "none");
    SetupObject setup;
    Declare(setup, "U:D:UnInstall.exe:Plorvex:Plorvex Uninstall\r\nA:Plorvex\r\n");
    setup.installFolder = InstallFolder();
    // The install folder outlives the loop pass, so the previous case's library has to go before
    // the case without one is tried.
    std::filesystem::remove(dir / "Plorvex/GameuxInstallHelper.dll");
    if (c.library) dir.Write("Plorvex/GameuxInstallHelper.dll", c.library);
    setup.gameExplorer = c.definition;
    setup.RegisterGameExplorer();
    EXPECT_EQ(setup.result, c.result);
    for (const auto &e : Entries(setup)) EXPECT_NE(e[0], 'G') << e;
  }
}

// ---- firewall ------------------------------------------------------------------------------

TEST_F(SetupSteps, FirewallEntries) {
  SetupObject setup;
  Declare(setup, "U:D:UnInstall.exe:Plorvex:Plorvex Uninstall\r\nA:Plorvex\r\n");
  const std::string folder = InstallFolder();
  setup.installFolder = folder;
  // Each entry is a display name and a program relative to the install folder. Only the first is
  // usable; the others have an empty name, no colon, or a path that leaves the install folder.
  setup.firewallEntries = {"Tool:bin\\tool", ":bin\\nameless", "no colon", "Out:..\\outside"};
  {
    testsupport::DebugCapture capture;
    const int com = Firewall::ComInitializeCount();
    setup.AddFirewallEntries();
    // The count must return to its starting value: each successful COM initialization in the step
    // has to be matched by a release, on the failing entries as well.
    EXPECT_EQ(Firewall::ComInitializeCount(), com);
    EXPECT_NE(capture.Text().find("Authorized application " + folder + "bin\\tool is now enabled in the firewall.\n"),
              std::string::npos)
        << capture.Text();
    EXPECT_NE(capture.Text().find("SysAllocString failed: 0x8007000e"), std::string::npos) << capture.Text();
  }
  EXPECT_EQ(Count(Entries(setup), "W:" + folder + "bin\\tool"), 1u);
  // Comparing the whole text of the file proves that the three unusable entries added nothing.
  EXPECT_EQ(testsupport::TempDir::Read(dir / "firewall.txt"), "1\t" + folder + "bin\\tool\tTool\n");

  // Already enabled: true and "W" again, nothing added.
  Entries(setup).clear();
  // Same program under a new name. The existing entry wins, so the file keeps "Tool", yet the
  // program is logged again after the log was cleared.
  setup.firewallEntries = {"Renamed:bin\\tool"};
  setup.AddFirewallEntries();
  EXPECT_EQ(Count(Entries(setup), "W:" + folder + "bin\\tool"), 1u);
  EXPECT_EQ(testsupport::TempDir::Read(dir / "firewall.txt"), "1\t" + folder + "bin\\tool\tTool\n");
}

TEST_F(SetupSteps, FirewallWithCOMInAnotherModelOrNoManager) {
  SetupObject setup;
  Declare(setup, "U:D:UnInstall.exe:Plorvex:Plorvex Uninstall\r\nA:Plorvex\r\n");
  const std::string folder = InstallFolder();
  setup.installFolder = folder;
  setup.firewallEntries = {"One:one", "Two:two"};

  // COM is already initialized in a different model here. The step must carry on with it and add
  // its entries, but must not release an initialization it did not make, so the count stays the
  // same.
  Firewall::SetComOtherApartmentModel(true);
  const int com = Firewall::ComInitializeCount();
  setup.AddFirewallEntries();
  Firewall::SetComOtherApartmentModel(false);
  EXPECT_EQ(Firewall::ComInitializeCount(), com);
  EXPECT_EQ(Count(Entries(setup), "W:" + folder + "one"), 1u);

  Entries(setup).clear();
  setup.firewallEntries = {"Three:three", "Four:four"};
  testsupport::DebugCapture capture;
  Firewall::SetFirewallManagerMissing(true);
  setup.AddFirewallEntries();
  // The switch is global state, so it is turned back before the checks to keep later tests
  // unaffected.
  Firewall::SetFirewallManagerMissing(false);
  const std::string log = capture.Text();
  size_t count = 0;
  // Counts the message by searching on from one character past the last hit. Two hits for two
  // entries show that the first failure does not stop the second attempt.
  for (size_t pos = log.find("CoCreateInstance failed: 0x80040154"); pos != std::string::npos;
       pos = log.find("CoCreateInstance failed: 0x80040154", pos + 1))
    ++count;
  EXPECT_EQ(count, 2u) << log;
  // A program the firewall did not accept must not be logged, so no "W:" entry may appear.
  EXPECT_TRUE(Entries(setup).empty());
}
