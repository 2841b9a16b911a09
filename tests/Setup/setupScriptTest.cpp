// The setup script: reading, tokens and every command letter.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "Es/Platform/knownFolders.hpp"
#include "Es/Platform/registry.hpp"
#include "Setup/setupLocalization.hpp"
#include "Setup/setupObject.hpp"
#include "tests/Setup/setupTestSupport.hpp"

using namespace Setup;

namespace {

// Tests hand a script to Parse as text and then look at the lists and settings it left in the
// SetupObject, and at the message boxes recorded by the base fixture. The small text table written
// here serves the "$" references in the scripts.
class SetupScript : public setuptest::SetupWorld {
protected:
  void SetUp() override {
    // The base part goes first: it creates the "work" folder, makes it current and clears the
    // string tables, all of which the lines below rely on.
    SetupWorld::SetUp();
    dir.Write("work/setup.csv", "LANGUAGE,English\r\n"
                                "CAPTION,\"Run: now\"\r\n"
                                "LOOP,\"<$LOOP>\"\r\n");
    // The object is needed only for the call. The texts live on after it, since lookups take no
    // SetupObject.
    SetupObject unused;
    LoadSetupLocalization(unused);
  }
  // The project's own text table in place of the fixture's.
  void UseDefaultTexts() {
    // SetUp already wrote a file of this name, so without overwrite_existing the copy would throw.
    std::filesystem::copy_file(std::string(SETUP_DATA_DIR) + "/setup.csv", dir / "work/setup.csv",
                               std::filesystem::copy_options::overwrite_existing);
    // Cleared first so that no text of the fixture's table is left beside the new ones.
    ClearStringtables();
    SetupObject unused;
    LoadSetupLocalization(unused);
  }
  // A fresh setup object (no payload: the script is given as text) after
  // reading and parsing the script.
  std::unique_ptr<SetupObject> Parse(const std::string &script, bool debug = false, bool *parsed = nullptr) {
    // The object comes back even when parsing fails, so a test can see what was taken in before
    // the failure. The result itself goes to "parsed", which may be null.
    auto setup = std::make_unique<SetupObject>();
    setup->payloadPath = dir / "no-payload";
    // Set before parsing, because the folder and picture lines look for their files while the
    // script is parsed.
    setup->SetSourceFolder(dir / "work");
    setup->debugMode = debug;
    setup->ReadSetupDatText(script);
    bool ok = setup->ParseSetupDat();
    if (parsed) *parsed = ok;
    return setup;
  }
};

} // namespace

TEST_F(SetupScript, ReadingSplitsAtCrLfOnlyAndSkipsTheMark) {
  // Five lines remain once the empty one is dropped. The J line splits into "J", "x", "y" and "",
  // but its value is the whole rest of the line, colons included.
  auto setup = Parse("\xEF\xBB\xBFL:10\r\n\r\nG:a\nb\r\nJ:x:y:\r\n:skipped\r\nE:last");
  ASSERT_EQ(setup->lines.size(), 5u); // ":skipped" is kept as a line, and skipped when run
  EXPECT_EQ(setup->programGroup, "a\nb"); // an LF alone stays in the line
  EXPECT_EQ(setup->productSubFolder, "x:y:");
  ASSERT_EQ(setup->tokenLines[2].tokens.size(), 4u);
  EXPECT_EQ(setup->tokenLines[2].tokens[3], ""); // a final ':' gives an empty token
  EXPECT_TRUE(ui.boxes.empty());
  // Without a CR the whole script is one line. The size is still 10, as its digits end at the LF.
  auto lfOnly = Parse("L:10\nG:a");
  EXPECT_EQ(lfOnly->lines.size(), 1u);
  EXPECT_EQ(lfOnly->totalSize, 10);
}

TEST_F(SetupScript, LongLinesAreCutAtACharacter) {
  // "G:" and 996 letters make 998 bytes, and the two-byte character would bring the line to 1000.
  // The cut falls before it and does not split it.
  std::string group(996, 'g');
  auto setup = Parse("L:1\r\nG:" + group + "\xC3\xA9tail");
  EXPECT_EQ(setup->lines[1].size(), 998u);
  EXPECT_EQ(setup->programGroup, group); // the two-byte character did not fit
}

TEST_F(SetupScript, CommentsAndUnrecognisedLines) {
  struct Row {
    const char *line;
    // Two slashes do not make a comment by themselves: "//:/" passes silently while "// word" is
    // reported. A command word is not judged by its first letter only, or "Zebra:1" would be no
    // different from a real command.
    bool warns;
  } rows[] = {{"//:/", false}, {"; note", false}, {":x:y", false}, {"// word", true}, {"Zebra:1", true},
              {"/", true},     {"1:2:3", true}};
  for (const Row &row : rows) {
    // The recorder is shared by the rows, so boxes of the row before must go or the count is
    // wrong.
    ui.boxes.clear();
    // The size line comes first because a script without a total size fails to parse.
    Parse(std::string("L:1\r\n") + row.line, true);
    ASSERT_EQ(ui.boxes.size(), row.warns ? 1u : 0u) << row.line;
    if (row.warns) {
      EXPECT_EQ(ui.boxes[0].text,
                std::string("Warning: The following setup.dat line was not recognized as command\n\n") + row.line);
    }
  }
  ui.boxes.clear();
  Parse("L:1\r\nZebra:1");
  EXPECT_TRUE(ui.boxes.empty()); // only in debug mode
}

TEST_F(SetupScript, TotalSizeAndParseFailures) {
  struct Row {
    const char *script;
    bool parses;
    // The prefix chooses the base: "0x100" is 256 and "010" is octal, so 8. A missing, zero or
    // unreadable size fails. "C:a:b" lacks a field and fails after the size was read, so the total
    // stays 5, and the last row shows that the size line need not come first.
    int64_t total;
  } rows[] = {{"L:0x100", true, 256}, {"L:010", true, 8},   {"L:abc", false, 0}, {"G:x", false, 0},
              {"L:0", false, 0},      {"L:5\r\nC:a:b", false, 5}, {"C:a:b:c\r\nL:5", true, 5}};
  for (const Row &row : rows) {
    bool parsed = false;
    auto setup = Parse(row.script, false, &parsed);
    EXPECT_EQ(parsed, row.parses) << row.script;
    EXPECT_EQ(setup->totalSize, row.total) << row.script;
  }
}

TEST_F(SetupScript, OptionsAndTheirValueRules) {
  using Check = std::function<void(const SetupObject &)>;
  // Each check gets a fresh object, so an option that was not recognised shows its default. The
  // yes and no values are looked for as lower-case pieces of the text: "show it yes" turns the
  // page on and "cannot" counts as "no", while "YES" and "NO" change nothing. Option names, by
  // contrast, match in either case.
  struct Row {
    const char *line;
    Check check;
  } rows[] = {
      {"q:FORCEINSTALL:Silent", [](const SetupObject &s) { EXPECT_EQ(s.forceInstall, 2); }},
      {"Q:forceinstall:maybe", [](const SetupObject &s) { EXPECT_EQ(s.forceInstall, 0); }},
      {"Q:directx:no", [](const SetupObject &s) { EXPECT_EQ(s.directXMode, 2); }},
      {"Q:openAL:no", [](const SetupObject &s) { EXPECT_EQ(s.openAL, 0); }},
      {"Q:info:show it yes", [](const SetupObject &s) { EXPECT_EQ(s.infoPage, 1); }},
      {"Q:info:YES", [](const SetupObject &s) { EXPECT_EQ(s.infoPage, 0); }},
      {"Q:allusers:cannot", [](const SetupObject &s) { EXPECT_EQ(s.showAllUsersChoice, 0); }},
      {"Q:allusers:NO", [](const SetupObject &s) { EXPECT_EQ(s.showAllUsersChoice, 1); }},
      {"Q:harddest:yes", [](const SetupObject &s) { EXPECT_EQ(s.fixedFolder, 1); }},
      {"Q:testVolumeLabel:no", [](const SetupObject &s) { EXPECT_EQ(s.testVolumeLabel, 0); }},
      {"Q:unknown:yes", [](const SetupObject &s) { EXPECT_EQ(s.welcomePage, 1); }},
      {"Q:registry:path:string:HKLM:Software\\Vendor\\Tool:C:\\Tools\\",
       [](const SetupObject &s) {
         // The assertion guards the index below. It leaves only this lambda, and the other rows
         // still run.
         ASSERT_EQ(s.registryValues.size(), 1u);
         EXPECT_EQ(s.registryValues[0].root, RegistryRoot::LocalMachine);
         EXPECT_EQ(s.registryValues[0].keyPath, "Software\\Vendor\\Tool");
         EXPECT_EQ(s.registryValues[0].valueName, "path");
         // The data is the rest of the line after the key, so the colon of "C:" does not split it.
         EXPECT_EQ(s.registryValues[0].data, "C:\\Tools\\");
       }},
      {"Q:registry:n:String:hkcu:K:d", [](const SetupObject &s) {
         ASSERT_EQ(s.registryValues.size(), 1u);
         EXPECT_EQ(s.registryValues[0].root, RegistryRoot::CurrentUser);
       }},
      {"Q:registry:n:number:HKLM:K:1", [](const SetupObject &s) { EXPECT_TRUE(s.registryValues.empty()); }},
      {"Q:registry:n:string:HKXX:K:1", [](const SetupObject &s) { EXPECT_TRUE(s.registryValues.empty()); }},
      {"Q:runapp:tool.sh.gz:-x", [](const SetupObject &s) {
         // The option does two things: it adds the program to the files to install, with ".gz"
         // dropped from the target, and it queues a command made of that target and the arguments.
         ASSERT_EQ(s.files.size(), 1u);
         EXPECT_EQ(s.files[0]->source, "tool.sh.gz");
         EXPECT_EQ(s.files[0]->target, "tool.sh");
         EXPECT_TRUE(s.files[0]->logNames.empty());
         EXPECT_EQ(s.postInstallPrograms, std::vector<std::string>{"tool.sh -x"});
       }},
  };
  for (const Row &row : rows) {
    // The checks are lambdas that do not know their row, so the trace names the script line in a
    // failure.
    SCOPED_TRACE(row.line);
    row.check(*Parse(std::string("L:1\r\n") + row.line));
  }
}

TEST_F(SetupScript, InstallFolderLines) {
  setenv("SETUP_TEST_ROOT", "/opt/root", 1);
  std::string programs;
  // Asked from the platform and not spelled out, so the expected path follows the folder setting
  // of the fixture.
  ASSERT_TRUE(Platform::GetProgramFilesFolder(programs, false));
  // The variable is expanded, a colon inside the path is kept, and the colons at the end are
  // dropped.
  EXPECT_EQ(Parse("L:1\r\nI:N:%SETUP_TEST_ROOT%\\a:b\\c:::")->installFolder, "/opt/root\\a:b\\c");
  EXPECT_EQ(Parse("L:1\r\nI:programs:Vendor\\Tool\\")->installFolder, programs + "\\Vendor\\Tool");
  EXPECT_EQ(Parse("L:1\r\nI:tmp:x")->installFolder, dir / "tmp" + "\\x");
  EXPECT_EQ(Parse("L:1\r\nI:documents:Games")->installFolder, dir / "home" + "\\My Documents\\Games");
  // Both values have to be in the store before the lines that name them are parsed.
  ASSERT_EQ(Platform::RegistryWriteString("HKEY_LOCAL_MACHINE\\Software\\Vendor", "Folder", "/srv/tool"),
            Platform::RegistryStatus::Ok);
  ASSERT_EQ(Platform::RegistryWriteString("HKEY_LOCAL_MACHINE\\Software\\Vendor", "Relative", "tool"),
            Platform::RegistryStatus::Ok);
  // Here the registry value is found, so it replaces "C:\x" as the base and "sub" is added to it.
  EXPECT_EQ(Parse("L:1\r\nI:N:C:\\x:Software\\Vendor:Folder:sub\\")->installFolder, "/srv/tool\\sub");
  EXPECT_TRUE(ui.boxes.empty());
  // The refusals below are compared with the project's own message, which the fixture's small
  // table does not have.
  UseDefaultTexts();
  // An unknown kind, or a folder that is not absolute, fails the script:
  // nothing may land in the folder setup was started from, and every path
  // written to the registry is absolute.
  const char *refused[] = {"I:programfines:Tarvesk Interactive\\Plorvex", "I:other:%HOME%\\",
                           "I:N:C:\\x:Software\\Vendor:Missing:sub", "I:N:relative:x",
                           "I:N:C:\\x:Software\\Vendor:Relative:sub"};
  for (const char *line : refused) {
    SCOPED_TRACE(line);
    ui.boxes.clear();
    bool parsed = true;
    Parse(std::string("L:1\r\n") + line, false, &parsed);
    EXPECT_FALSE(parsed);
    ASSERT_EQ(ui.boxes.size(), 1u);
    // rfind from position 0 tests the beginning only, since the rest of the message varies with
    // the line.
    EXPECT_EQ(ui.boxes[0].text.rfind("The setup script names no valid install folder:\n", 0), 0u) << ui.boxes[0].text;
  }
  // SetupWorld does not save this variable, so the test removes it itself.
  unsetenv("SETUP_TEST_ROOT");
}

TEST_F(SetupScript, FileSourcesThatLeaveThePayloadFailTheScript) {
  UseDefaultTexts();
  // Both separators count, and so does the net effect of a path: "a\..\..\b" goes down one folder
  // and up two, ending one above the payload. A program to run is held to the same rule, as it is
  // added to the files too.
  const char *refused[] = {"F:..\\..\\..\\etc\\hostname:x", "X:/etc/hostname:x", "F:a\\..\\..\\b:x",
                           "Q:runapp:..\\run.sh", "F:\\etc\\hostname:x"};
  for (const char *line : refused) {
    SCOPED_TRACE(line);
    ui.boxes.clear();
    bool parsed = true;
    auto setup = Parse(std::string("L:1\r\n") + line, false, &parsed);
    EXPECT_FALSE(parsed);
    // The refused source must not be left in the list, where a later step could pick it up.
    EXPECT_TRUE(setup->files.empty());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.rfind("File not found:\n", 0), 0u) << ui.boxes[0].text;
  }
  bool parsed = false;
  auto setup = Parse("L:1\r\nF:sub dir\\a file.txt:x\r\nQ:runapp:run.sh", false, &parsed);
  EXPECT_TRUE(parsed);
  // One file comes from the F line and one from the program to run.
  EXPECT_EQ(setup->files.size(), 2u);
}

TEST_F(SetupScript, LogsFilesFoldersAndShortcuts) {
  // The folder commands walk this tree. The hidden folder must be passed over, or the file count
  // below would be eight.
  dir.Write("work/src/a.txt", "a");
  dir.Write("work/src/sub/b.dat.gz", "b");
  dir.Write("work/src/.hidden/c", "c");
  // The order of the lines matters. The first "U:N" meets an empty stack and does nothing, while
  // the second takes ".cfg.log" off it, so the files named after it are logged in the two
  // remaining logs.
  auto setup = Parse("L:1\r\n"
                     "U:N\r\n"
                     "U:D:Remove.exe:Key:Display: name\r\n"
                     "U:x:Remove:Key2:Other\r\n"
                     "U:x:.cfg:Key3:Third\r\n"
                     "U:N\r\n"
                     "A:Product\r\n"
                     "F:one.txt:dest\\one.txt\r\n"
                     "X:two.txt:two.txt\r\n"
                     "DN:src:out\r\n"
                     "Dn:src:logged\r\n"
                     "S:$CAPTION:bin\\tool\r\n"
                     "SAD:Caption:-a:bin\\tool\r\n"
                     "ST:Send:bin\\tool\r\n"
                     "U:S:folder\r\n"
                     "U:F:file\r\n"
                     "U:P:Plain\r\n"
                     "E:1\r\nE:2\r\nE:3\r\nE:4\r\nE:5\r\nO:6\r\nO:7\r\nW:8\r\nW:9\r\nW:10\r\nE:11\r\n");
  ASSERT_EQ(setup->logs.size(), 3u);
  // The extension is replaced by ".log". A leading dot starts the name and not an extension, so
  // ".cfg" becomes ".cfg.log".
  EXPECT_EQ(setup->logs[0]->name, "Remove.log");
  EXPECT_EQ(setup->logs[0]->relativeCommand, 1);
  EXPECT_EQ(setup->logs[0]->displayName, "Display: name");
  EXPECT_EQ(setup->logs[1]->name, "Remove.log");
  EXPECT_EQ(setup->logs[2]->name, ".cfg.log");
  // Taking a name off the stack does not remove the log: three logs exist, but two names are left.
  // Equal names are kept twice.
  EXPECT_EQ(setup->logStack, (std::vector<std::string>{"Remove.log", "Remove.log"}));
  EXPECT_EQ(setup->defaultLogs, setup->logStack);
  // A "P" text that itself starts with 'P' also records the install folder.
  EXPECT_EQ(setup->logs[0]->entries, (std::vector<std::string>{"P:Plain", "P:M:" + setup->installFolder}));

  // One F file, one X file and two from each of the folder lines.
  ASSERT_EQ(setup->files.size(), 6u);
  EXPECT_EQ(setup->files[0]->logNames, setup->logStack);
  EXPECT_TRUE(setup->files[1]->logNames.empty());
  EXPECT_EQ(setup->files[2]->source, "src\\a.txt");
  EXPECT_TRUE(setup->files[2]->logNames.empty()); // "DN"
  // The path below the source folder is kept under the target, and ".gz" is dropped from the
  // target name only.
  EXPECT_EQ(setup->files[3]->target, "out\\sub\\b.dat");
  EXPECT_EQ(setup->files[4]->source, "src\\a.txt");
  EXPECT_EQ(setup->files[4]->logNames, setup->logStack); // "Dn" is an ordinary "D"

  ASSERT_EQ(setup->menuShortcuts.size(), 1u);
  // The reference is expanded after the line was split, so the colon in "Run: now" does not cut
  // the caption.
  EXPECT_EQ(setup->menuShortcuts[0]->source, "Run: now");
  ASSERT_EQ(setup->desktopShortcuts.size(), 1u);
  EXPECT_EQ(setup->desktopShortcuts[0]->arguments, "-a");
  EXPECT_EQ(setup->desktopShortcuts[0]->target, "bin\\tool");
  EXPECT_EQ(setup->sendToShortcuts.size(), 1u);
  // The folder and file to remove at the end have lists of their own and add nothing to the
  // entries of the log checked above.
  EXPECT_EQ(setup->endRemoveFolders, std::vector<std::string>{"folder"});
  EXPECT_EQ(setup->endDeleteFiles, std::vector<std::string>{"file"});
  // Eleven result lines are given and ten are kept. The one too many, "E:11", is dropped and the
  // earlier ones stay.
  ASSERT_EQ(setup->resultLines.size(), 10u);
  EXPECT_EQ(setup->resultLines.back(), "W:10");
}

TEST_F(SetupScript, ProductLineFillsTheTitleAndPicturesGetThresholds) {
  auto setup = Parse("L:1000\r\nA:Tools: X\r\nP:a.bmp:1\r\nP:b.bmp:1\r\nP:c.bmp:2\r\nU:P:Pword\r\n");
  EXPECT_EQ(setup->productName, "Tools: X");
  EXPECT_EQ(setup->applicationTitle, "Tools: X Setup");
  // A product name holding "%0", given again and again, would double the
  // title with every line: it stops at a bound.
  std::string doubling = "L:1\r\n";
  // Each line puts two "%0" in place of one, so 64 lines without a bound would ask for 2^64 of
  // them.
  for (int i = 0; i < 64; ++i) doubling += "A:%0%0\r\n";
  EXPECT_LE(Parse(doubling)->applicationTitle.size(), SetupObject::MaxTitleBytes);
  ASSERT_EQ(setup->pictures.size(), 3u);
  // A picture starts after the share of those before it. The weights 1, 1 and 2 add up to 4, so
  // with a total of 1000 the starts are 0/4, 1/4 and 2/4 of it: 0, 250 and 500.
  EXPECT_EQ(setup->pictures[0]->threshold, 0u);
  EXPECT_EQ(setup->pictures[1]->threshold, 250u);
  EXPECT_EQ(setup->pictures[2]->threshold, 500u);
  dir.Write("work/a.bmp", "picture");
  // This file does exist, so the empty bitmapFile below comes from the path being refused and not
  // from a missing file.
  dir.Write("outside.bmp", "picture");
  auto none = Parse("L:1000\r\nP:a.bmp:zero\r\nP:b.bmp:0\r\nP:..\\outside.bmp:0\r\n");
  EXPECT_EQ(none->pictures[0]->bitmapFile, none->pictures[0]->path);
  EXPECT_EQ(none->pictures[1]->bitmapFile, ""); // no such file
  EXPECT_EQ(none->pictures[2]->bitmapFile, ""); // never looked for outside
  // All three weights count as 0 here, so their sum cannot serve as a divisor and the threshold
  // has to be 0.
  EXPECT_EQ(none->pictures[1]->threshold, 0u);
  // A negative total size shows every picture from the start.
  auto negative = Parse("L:-0x100\r\nP:a.bmp:1\r\nP:b.bmp:1\r\n");
  ASSERT_EQ(negative->pictures.size(), 2u);
  EXPECT_EQ(negative->pictures[1]->threshold, 0u);
  auto loop = Parse("L:1\r\nG:$LOOP");
  // The text of LOOP contains itself, so parsing has to stop at a limit. Only the opening part is
  // compared.
  EXPECT_EQ(loop->programGroup.substr(0, 16), std::string(16, '<'));
}

TEST_F(SetupScript, FolderNamesThatLeaveTheSourceFolderFailTheParse) {
  bool parsed = true;
  // Two steps up from "work" leave the temporary folder, so the walk must be refused before it
  // lists anything there.
  Parse("L:1\r\nD:..\\..:out", false, &parsed);
  EXPECT_FALSE(parsed);
}
