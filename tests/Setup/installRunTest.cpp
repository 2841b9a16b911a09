// The installer run as a process: a packed payload installed end to end by
// the unattended front end, failures before the install, a damaged entry
// rolled back, stop signals and a killed run, and the terminal front end
// driven inside tmux.
#include <algorithm>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "Es/Platform/registry.hpp"
#include "Es/Platform/sysSync.hpp"
#include <signal.h>
#include <unistd.h>
#include "Setup/payload.hpp"
#include "tests/Setup/setupTestSupport.hpp"
#include "tests/support/runProgram.hpp"

using namespace Setup;

namespace {

const char *const Script = "L:400000\r\nU:D:UnInstall.exe:Plorvex:Plorvex Uninstall\r\n"
                           "A:Plorvex\r\n"
                           "R:Software\\Tarvesk Interactive\\Plorvex\r\n"
                           "I:programfiles:Tarvesk Interactive\\Plorvex\r\n"
                           "Q:directx:no\r\nQ:openAL:no\r\nQ:welcome:yes\r\n"
                           "F:Plorvex.exe:Plorvex.exe\r\n"
                           "F:tools\\big.bin:tools\\big.bin\r\n"
                           "F:zolvatex\\Glimvar.cfg.gz:zolvatex\\Glimvar.cfg\r\n"
                           "F:makeRules.sh:makeRules.sh\r\n"
                           "Q:runapp:makeRules.sh\r\n"
                           "Q:registry:path:string:HKLM:SOFTWARE\\Kelmstor\\Plorvex:%(INSTALL_PATH)\\\r\n"
                           "Q:registry:exe:string:HKLM:SOFTWARE\\Kelmstor\\Plorvex:Plorvex.exe\r\n"
                           "Q:registry:configPath:string:HKLM:SOFTWARE\\Kelmstor\\Glimvane:"
                           "%(INSTALL_PATH)\\zolvatex\\Glimvar.cfg\r\n"
                           "O:+:D:Plorvex.exe|Open the tool\r\n";

class SetupRun : public setuptest::SetupWorld {
protected:
  void SetUp() override {
    SetupWorld::SetUp();
    std::string big;
    for (uint32_t i = 0; i < 300000; ++i) big += char((i * 2654435761u) >> 24);
    sources = {{"Plorvex.exe", "#!/bin/sh\necho tool\n"},
               {"tools/big.bin", big},
               {"zolvatex/Glimvar.cfg", "hints = 1;\n"},
               {"makeRules.sh", "#!/bin/sh\necho ran > ran.txt\n"}};
    for (const auto &[name, bytes] : sources) dir.Write("tree/" + name, bytes);
    dir.Write("data/info.txt", "Information");
    std::filesystem::create_directories(dir / "run");
    std::filesystem::create_directories(dir / "out");
  }
  // Packs the tree with the script; the last volume goes to setupNN.bin in
  // the run folder and the payload keeps the others.
  std::string Pack(const std::string &script, const std::string &name = "payload") {
    dir.Write("script.dat", script);
    auto run = testsupport::RunProgram(SETUP_PACK_PATH,
                                       {"-program", SETUP_PATH, "-files", dir / "tree", "-data", dir / "data",
                                        "-script", dir / "script.dat", "-out", dir / ("out/" + name), "-gz", "*.cfg",
                                        "-volume-size", "100000"},
                                       dir / "work");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string payload = testsupport::TempDir::Read(dir / ("out/" + name));
    uint64_t needed = 0;
    std::vector<PayloadVolume> volumes = ParsePayloadTrailer(payload, payload.size(), needed);
    EXPECT_GE(volumes.size(), 2u);
    if (volumes.size() < 2) return dir / ("out/" + name);
    const PayloadVolume last = volumes.back();
    char volumeName[32];
    std::snprintf(volumeName, sizeof volumeName, "run/setup%02d.bin", int(volumes.size()));
    dir.Write(volumeName, payload.substr(last.start, last.size));
    std::vector<uint32_t> sizes;
    for (const PayloadVolume &v : volumes) sizes.push_back(v.size);
    sizes.back() = 0;
    payload = payload.substr(0, last.start) + MakePayloadTrailer(sizes);
    const std::string path = dir.Write("out/" + name + ".split", payload);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }
  testsupport::RunResult Install(const std::string &payload, const std::string &responses = "") {
    dir.Write("responses.txt", responses);
    return testsupport::RunProgram(payload, {}, dir / "run",
                                   {{"CT_SETUP_UI", "unattended"}, {"CT_SETUP_RESPONSES", dir / "responses.txt"}});
  }
  std::string InstallFolder() { return dir / "programs/Tarvesk Interactive/Plorvex/"; }
  std::string Hklm(const std::string &key, const std::string &name) {
    std::string text;
    (void)Platform::RegistryReadString("HKEY_LOCAL_MACHINE\\" + key, name, text);
    return text;
  }

  std::vector<std::pair<std::string, std::string>> sources;
};

} // namespace

TEST_F(SetupRun, PackedPayloadInstallsEndToEnd) {
  const std::string payload = Pack(Script);
  auto run = Install(payload);
  ASSERT_EQ(run.exitCode, 0) << run.err << run.debug;
  for (const auto &[name, bytes] : sources) {
    if (name == "makeRules.sh") continue;
    EXPECT_TRUE(testsupport::TempDir::Read(InstallFolder() + name) == bytes) << name;
  }
  EXPECT_NE(std::filesystem::status(InstallFolder() + "Plorvex.exe").permissions() & std::filesystem::perms::owner_exec,
            std::filesystem::perms::none);
  EXPECT_EQ(testsupport::TempDir::Read(InstallFolder() + "ran.txt"), "ran\n");
  EXPECT_FALSE(std::filesystem::exists(InstallFolder() + "makeRules.sh"));
  EXPECT_EQ(Hklm("SOFTWARE\\Kelmstor\\Plorvex", "path"), dir / "programs\\Tarvesk Interactive\\Plorvex\\");
  EXPECT_EQ(Hklm("SOFTWARE\\Kelmstor\\Plorvex", "exe"), "Plorvex.exe");
  EXPECT_EQ(Hklm("SOFTWARE\\Kelmstor\\Glimvane", "configPath"),
            dir / "programs\\Tarvesk Interactive\\Plorvex\\zolvatex\\Glimvar.cfg");
  EXPECT_TRUE(std::filesystem::exists(InstallFolder() + "UnInstall.log"));
  EXPECT_FALSE(std::filesystem::exists(dir / "tmp/Plorvex - Installer"));
  // The ticked result line is recorded, not opened, by an unattended run.
  EXPECT_NE(run.err.find("Open: " + (dir / "programs/Tarvesk Interactive/Plorvex/Plorvex.exe")),
            std::string::npos)
      << run.err;

  // Installed already: the silent mode skips the question and the wizard.
  const std::string silent = Pack(std::string(Script) + "Q:forceinstall:silent\r\n", "silent");
  std::filesystem::remove(InstallFolder() + "tools/big.bin");
  run = Install(silent);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("already installed"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::exists(InstallFolder() + "tools/big.bin"));
}

// Ctrl-C, kill and a closed terminal cancel an install wherever it stands,
// as the Cancel button does: the files, the folders the run made, the
// registry keys and the private temporary folder go, the run says so and
// exits with 1. The test hook holds the run at each point until the signal.
TEST_F(SetupRun, StopSignalsRollTheInstallBack) {
  const std::string payload = Pack(Script);
  ASSERT_TRUE(Platform::RegistryWriteString("HKEY_CURRENT_USER\\Software\\Other", "kept", "yes") ==
              Platform::RegistryStatus::Ok);
  const std::string registryBefore = testsupport::TempDir::Read(dir / "registry.txt");
  dir.Write("responses.txt", "");
  const std::string marker = dir / "paused";
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const char *point : {"before-copy", "copying", "after-copy", "registering"}) {
      SCOPED_TRACE(std::string(point) + " " + std::to_string(signal));
      std::filesystem::remove(marker);
      auto run = testsupport::RunProgramWithSignal(payload, {}, dir / "run",
                                                   {{"CT_SETUP_UI", "unattended"},
                                                    {"CT_SETUP_RESPONSES", dir / "responses.txt"},
                                                    {"CT_SETUP_TEST_PAUSE", std::string(point) + ":" + marker}},
                                                   marker, signal);
      EXPECT_TRUE(std::filesystem::exists(marker)) << run.err;
      EXPECT_EQ(run.exitCode, 1) << run.err << run.debug;
      EXPECT_EQ(testsupport::CountOccurrences(run.err, "Setup canceled.\nNothing was installed."), 1u) << run.err;
      EXPECT_NE(run.debug.find(" received, the installation is cancelled"), std::string::npos) << run.debug;
      EXPECT_FALSE(std::filesystem::exists(dir / "programs"));
      EXPECT_FALSE(std::filesystem::exists(dir / "run/ran.txt"));
      EXPECT_FALSE(std::filesystem::exists(dir / "tmp/Plorvex - Installer"));
      EXPECT_EQ(testsupport::TempDir::Read(dir / "registry.txt"), registryBefore);
    }
  }
}

// A run killed with SIGKILL undoes nothing, but the install log it keeps
// while it runs tells what it made: removing the log's files and then its
// folders (as the README's commands do) leaves nothing behind. A cancelled
// run after it puts that log back, and the next full run's log keeps its
// folder lines, so the same commands then remove that install too.
TEST_F(SetupRun, KilledRunLeavesALogTheNextRunKeeps) {
  const std::string payload = Pack(Script);
  dir.Write("responses.txt", "");
  const std::string marker = dir / "paused";
  auto pausedAt = [&](const char *point) {
    std::filesystem::remove(marker);
    return testsupport::Environment{{"CT_SETUP_UI", "unattended"},
                                    {"CT_SETUP_RESPONSES", dir / "responses.txt"},
                                    {"CT_SETUP_TEST_PAUSE", std::string(point) + ":" + marker}};
  };
  const std::string log = InstallFolder() + "UnInstall.log";
  auto uninstall = [&](const std::string &logText) {
    std::vector<std::string> files = {InstallFolder() + "ran.txt"}; // the post-install script's own output
    std::vector<std::string> folders;
    std::istringstream lines(logText);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::replace(line.begin(), line.end(), '\\', '/');
      if (line.rfind("F:", 0) == 0) files.push_back(line.substr(2));
      if (line.rfind("D:", 0) == 0) folders.push_back(line.substr(2));
    }
    for (const std::string &file : files) std::filesystem::remove(file);
    std::sort(folders.rbegin(), folders.rend());
    for (const std::string &folder : folders) {
      std::error_code ignored;
      std::filesystem::remove(folder, ignored);
    }
  };

  auto run = testsupport::RunProgramWithSignal(payload, {}, dir / "run", pausedAt("copying"), marker, SIGKILL);
  ASSERT_EQ(run.exitCode, 128 + SIGKILL) << run.err;
  const std::string killedLog = testsupport::TempDir::Read(log);
  EXPECT_GE(testsupport::CountOccurrences(killedLog, "\nD:"), 3u) << killedLog;
  EXPECT_NE(killedLog.find("UnInstall.log\r\n"), std::string::npos) << killedLog;

  run = testsupport::RunProgramWithSignal(payload, {}, dir / "run", pausedAt("after-copy"), marker, SIGINT);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(testsupport::TempDir::Read(log), killedLog);
  EXPECT_FALSE(std::filesystem::exists(InstallFolder() + "tools/big.bin"));

  run = Install(payload);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string fullLog = testsupport::TempDir::Read(log);
  uninstall(fullLog);
  EXPECT_FALSE(std::filesystem::exists(dir / "programs")) << fullLog << killedLog;

  run = testsupport::RunProgramWithSignal(payload, {}, dir / "run", pausedAt("after-copy"), marker, SIGKILL);
  ASSERT_EQ(run.exitCode, 128 + SIGKILL) << run.err;
  uninstall(testsupport::TempDir::Read(log));
  EXPECT_FALSE(std::filesystem::exists(dir / "programs"));
}

TEST_F(SetupRun, CorruptedEntryIsACrcErrorAndIsRolledBack) {
  std::string payload = testsupport::TempDir::Read(Pack(Script));
  ASSERT_TRUE(Platform::RegistryWriteString("HKEY_CURRENT_USER\\Software\\Other", "kept", "yes") ==
              Platform::RegistryStatus::Ok);
  const std::string registryBefore = testsupport::TempDir::Read(dir / "registry.txt");
  // Program Files existed, empty, before the install: the rollback keeps it.
  std::filesystem::create_directories(dir / "programs");
  const size_t at = payload.find("echo tool");
  ASSERT_NE(at, std::string::npos);
  payload[at] = 'E';
  const std::string damaged = dir.Write("out/damaged", payload);
  std::filesystem::permissions(damaged, std::filesystem::perms::owner_all);
  auto run = Install(damaged);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("CRC"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Setup encountered an error."), std::string::npos) << run.err;
  std::vector<std::string> left;
  if (std::filesystem::exists(dir / "programs"))
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir / "programs"))
      if (entry.is_regular_file()) left.push_back(entry.path().string());
  EXPECT_TRUE(left.empty()) << left.front();
  EXPECT_EQ(testsupport::TempDir::Read(dir / "registry.txt"), registryBefore);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "programs"));
  EXPECT_FALSE(std::filesystem::exists(dir / "programs/Tarvesk Interactive"));
}

// A run makes no folder it does not use, and a failed one removes what it
// made: the Program Files folder, the registry store's folders and store,
// the install folder. A successful install elsewhere makes no Program Files.
TEST_F(SetupRun, RunsLeaveNoFolderTheyDoNotUse) {
  std::string payload = testsupport::TempDir::Read(Pack(Script));
  const size_t at = payload.find("echo tool");
  ASSERT_NE(at, std::string::npos);
  payload[at] = 'E';
  const std::string damaged = dir.Write("out/damaged", payload);
  std::filesystem::permissions(damaged, std::filesystem::perms::owner_all);
  const testsupport::Environment unmade = {{"CT_SETUP_UI", "unattended"},
                                           {"CT_SETUP_RESPONSES", dir / "responses.txt"},
                                           {"CT_PROGRAM_FILES", dir / "home/.local/opt"},
                                           {"CT_REGISTRY", dir / "home/.config/content-tools/registry.txt"}};
  auto left = [&] {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir / "home"))
      names.push_back(entry.path().string().substr((dir / "home").size()));
    std::sort(names.begin(), names.end());
    return names;
  };
  struct Case {
    const char *what;
    std::string payload;
    std::string responses;
    int exitCode;
    std::vector<std::string> left;
  } cases[] = {
      {"rolled back", damaged, "", 1, {}},
      {"refused folder", damaged, "folder=/proc/none/x\n", 1, {}},
      {"elsewhere", Pack(Script, "good"), "folder=" + (dir / "elsewhere") + "\n", 0,
       {"/.config", "/.config/content-tools", "/.config/content-tools/registry.txt"}},
  };
  for (const Case &c : cases) {
    std::filesystem::remove_all(dir / "home");
    std::filesystem::create_directories(dir / "home");
    dir.Write("responses.txt", c.responses);
    auto run = testsupport::RunProgram(c.payload, {}, dir / "run", unmade);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.err;
    EXPECT_EQ(left(), c.left) << c.what;
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "elsewhere/Plorvex.exe"));
}

// The bank and volume lines are for the installer's developers: a release
// build keeps them off standard error, and a debugger output file gets them.
TEST_F(SetupRun, DeveloperLinesStayOffTheConsole) {
  const std::string payload = Pack(Script);
  dir.Write("responses.txt", "");
  auto run = testsupport::RunProgram(payload, {}, dir / "run",
                                     {{"CT_SETUP_UI", "unattended"},
                                      {"CT_SETUP_RESPONSES", dir / "responses.txt"},
                                      {"CT_DEBUG_OUTPUT", ""}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
#ifdef NDEBUG
  for (const char *line : {"Load bank", "Unload bank", "start=", "Setup: Plorvex into", "no UninstallString"})
    EXPECT_EQ(run.err.find(line), std::string::npos) << line << "\n" << run.err;
#endif
  std::filesystem::remove_all(dir / "programs");
  std::filesystem::remove(dir / "registry.txt");
  run = Install(payload);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.debug.find("Load bank " + payload), std::string::npos) << run.debug;
}

// Scripts that reach outside the payload or name no usable install folder
// fail before anything is installed.
TEST_F(SetupRun, ScriptsThatReachOutsideFailAndLeaveNothing) {
  dir.Write("secret.txt", "host file");
  std::string unknownKind = Script;
  unknownKind.replace(unknownKind.find("I:programfiles:"), 15, "I:programfines:");
  const std::string outside = std::string(Script) + "F:..\\secret.txt:secret.txt\r\n";
  struct Case {
    const char *name, *message;
    std::string script;
  } cases[] = {
      {"source outside the payload", "File not found:\n..\\secret.txt", outside},
      {"unknown install folder kind", "The setup script names no valid install folder:", unknownKind},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // setup-pack refuses such scripts itself: the payload is made by hand.
    const std::string payload = WritePayload(
        {{"SETUP.DAT", c.script},
         {"SETUP.CSV", testsupport::TempDir::Read(std::string(SETUP_DATA_DIR) + "/setup.csv")}});
    dir.Write("responses.txt", "");
    auto run = testsupport::RunProgram(SETUP_PATH, {payload}, dir / "run",
                                       {{"CT_SETUP_UI", "unattended"}, {"CT_SETUP_RESPONSES", dir / "responses.txt"}});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "programs/Tarvesk Interactive"));
    EXPECT_FALSE(std::filesystem::exists(dir / "run/Plorvex.exe"));
    EXPECT_FALSE(std::filesystem::exists(dir / "run/Tarvesk Interactive"));
    EXPECT_FALSE(std::filesystem::exists(dir / "tmp/Plorvex - Installer"));
    EXPECT_FALSE(Platform::RegistryKeyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Kelmstor\\Plorvex"));
  }
}

// Settings that name nothing usable stop the run before anything is done:
// a response file that cannot be read would install with answers the user
// did not give, an unknown front end is named with the choices.
TEST_F(SetupRun, SettingsThatNameNothingStopTheRun) {
  const std::string payload = Pack(Script);
  struct Case {
    testsupport::Environment environment;
    std::string message;
  } cases[] = {
      {{{"CT_SETUP_UI", "unattended"}, {"CT_SETUP_RESPONSES", "/nonexistent/resp.txt"}},
       "setup: the response file /nonexistent/resp.txt (CT_SETUP_RESPONSES) cannot be read: "},
      {{{"CT_SETUP_UI", "unattended"}, {"CT_SETUP_RESPONSES", dir / "run"}},
       "setup: the response file " + (dir / "run") + " (CT_SETUP_RESPONSES) cannot be read: "},
      {{{"CT_SETUP_UI", "Bogus"}}, "setup: CT_SETUP_UI=Bogus names no front end: terminal or unattended\n"},
  };
  for (const Case &c : cases) {
    auto run = testsupport::RunProgram(payload, {}, dir / "run", c.environment);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err.find(c.message), 0u) << run.err;
    EXPECT_NE(run.err.find("Nothing was installed.\n"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "programs"));
    EXPECT_FALSE(std::filesystem::exists(dir / "tmp/Plorvex - Installer"));
    EXPECT_FALSE(std::filesystem::exists(dir / "registry.txt"));
  }
}

// A payload cut short (a download that stopped) has lost the trailer that
// locates its volumes: it is named as cut short, nothing is installed.
TEST_F(SetupRun, CutPayloadIsSaidToBeCutShort) {
  const std::string whole = testsupport::TempDir::Read(Pack(Script));
  const std::string cut = dir.Write("out/cut", whole.substr(0, whole.size() - 1000));
  std::filesystem::permissions(cut, std::filesystem::perms::owner_all);
  auto run = Install(cut);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(testsupport::CountOccurrences(run.err, "The installation data of " + cut + " is cut short or damaged."), 1u)
      << run.err;
  EXPECT_EQ(run.err.find("setup01.bin"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "programs"));
}

TEST_F(SetupRun, FailuresBeforeTheInstallExitWithOne) {
  std::filesystem::copy_file(std::string(SETUP_DATA_DIR) + "/setup.csv", dir / "run/setup.csv");
  const std::string withScript = WritePayload({{"SETUP.DAT", "L:1\r\nA:P\r\nR:Software\\Maker\\P"}}, "with");
  const std::string withoutScript = WritePayload({}, "without");
  ASSERT_EQ(Platform::RegistryCreateKey("HKEY_LOCAL_MACHINE\\Software\\Maker\\P"), Platform::RegistryStatus::Ok);
  struct Case {
    const char *name;
    std::string payload;
    testsupport::Environment environment;
    std::vector<std::string> boxes;
  } cases[] = {
      {"no write rights", withScript, {{"CT_PROGRAM_FILES", "/dev/null/programs"}},
       {"P Setup: You don't have access rights to install the application.\n"
        "Setup has no write access to /dev/null\n",
        "Setup encountered an error.\nNothing was installed."}},
      {"no write rights to the store", withScript, {{"CT_REGISTRY", dir / "run/setup.csv/registry.txt"}},
       {"P Setup: You don't have access rights to install the application.\n"
        "Setup has no write access to " + (dir / "run/setup.csv") + "\n"}},
      {"installed, answered No", withScript, {{"CT_SETUP_RESPONSES", dir.Write("no.txt", "answer.SETUP_STR_ALREADY_INSTALLED=no\n")}},
       {"P already installed. Would you like to reinstall the application?", "Setup canceled."}},
      {"no script",
       withoutScript,
       {},
       {"Application Setup: File read error:\n" + (dir / "run/setup.dat"), "Application cannot be installed."}},
  };
  for (Case &c : cases) {
    c.environment.push_back({"CT_SETUP_UI", "unattended"});
    auto run = testsupport::RunProgram(SETUP_PATH, {c.payload}, dir / "run", c.environment);
    EXPECT_EQ(run.exitCode, 1) << c.name << run.err;
    size_t from = 0;
    for (const std::string &box : c.boxes) {
      const size_t found = run.err.find(box, from);
      EXPECT_NE(found, std::string::npos) << c.name << ": " << box << "\n" << run.err;
      if (found != std::string::npos) from = found + box.size();
    }
  }
}

// A terminal multiplexer session of its own (its own server socket: a
// server already running would start the session with that server's
// environment instead of the test's) that runs a command; it ends with the
// object, also when an expectation fails.
class TmuxSession {
public:
  TmuxSession(const std::string &name, const std::string &folder, const std::string &command)
      : _name(name), _folder(folder) {
    started = Tmux({"new-session", "-d", "-s", _name, "-x", "160", "-y", "50", command}).exitCode == 0;
  }
  ~TmuxSession() { Tmux({"kill-server"}); }
  std::string Screen() { return Tmux({"capture-pane", "-p", "-t", _name}).out; }
  bool WaitFor(const std::string &text) {
    for (int i = 0; i < 300; ++i) {
      if (Screen().find(text) != std::string::npos) return true;
      Platform::Sleep(50);
    }
    return false;
  }
  void Keys(const std::vector<std::string> &keys) {
    std::vector<std::string> args = {"send-keys", "-t", _name};
    args.insert(args.end(), keys.begin(), keys.end());
    Tmux(args);
  }
  bool started = false;

private:
  testsupport::RunResult Tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"-L", _name});
    return testsupport::RunProgram("/usr/bin/tmux", args, _folder);
  }
  std::string _name, _folder;
};

// The terminal front end inside a terminal multiplexer: welcome, folder and
// progress pages, then the result dialog.
TEST_F(SetupRun, TerminalFrontEndInstallsInsideTmux) {
  if (!std::filesystem::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
  const std::string payload = Pack(Script);
  TmuxSession session("setup-test-" + std::to_string(::getpid()), dir / "run",
                      "cd '" + (dir / "run") + "' && CT_SETUP_UI=terminal '" + payload + "'; echo EXIT=$?; sleep 60");
  ASSERT_TRUE(session.started);
  EXPECT_TRUE(session.WaitFor("n) Next")) << session.Screen();
  EXPECT_TRUE(session.WaitFor("This program will install")) << session.Screen();
  session.Keys({"n", "Enter"});
  EXPECT_TRUE(session.WaitFor("e) field:")) << session.Screen();
  session.Keys({"n", "Enter"});
  EXPECT_TRUE(session.WaitFor("Setup is complete.")) << session.Screen();
  session.Keys({"1", "Enter"}); // untick the result line: nothing is opened
  EXPECT_TRUE(session.WaitFor("1) [ ] Open the tool")) << session.Screen();
  session.Keys({"n", "Enter"});
  EXPECT_TRUE(session.WaitFor("EXIT=0")) << session.Screen();
  EXPECT_TRUE(testsupport::TempDir::Read(InstallFolder() + "tools/big.bin") == sources[1].second);
}

// Ctrl-C on a page that waits for a key cancels the install without a
// question, as a stop signal does anywhere else.
TEST_F(SetupRun, CtrlCInTheTerminalCancels) {
  if (!std::filesystem::exists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
  const std::string payload = Pack(Script);
  TmuxSession session("setup-test-c-" + std::to_string(::getpid()), dir / "run",
                      "cd '" + (dir / "run") + "' && CT_SETUP_UI=terminal '" + payload + "'; echo EXIT=$?; sleep 60");
  ASSERT_TRUE(session.started);
  EXPECT_TRUE(session.WaitFor("This program will install")) << session.Screen();
  session.Keys({"n", "Enter"});
  EXPECT_TRUE(session.WaitFor("e) field:")) << session.Screen();
  session.Keys({"C-c"});
  EXPECT_TRUE(session.WaitFor("EXIT=1")) << session.Screen();
  EXPECT_NE(session.Screen().find("Nothing was installed."), std::string::npos) << session.Screen();
  EXPECT_FALSE(std::filesystem::exists(dir / "programs"));
  EXPECT_FALSE(std::filesystem::exists(dir / "tmp/Plorvex - Installer"));
}

// Blanks in folder and file names: setup.crc names them, and every file
// arrives byte for byte.
TEST_F(SetupRun, NamesWithBlanksPackAndInstall) {
  const std::vector<std::pair<std::string, std::string>> spaced = {{"extra/notes", "notes\n"},
                                                                   {"extra/notes 2.txt", "other notes\n"},
                                                                   {"extra files/notes 2.txt", "second notes\n"},
                                                                   {"my folder/a  b.cfg", "two blanks\n"},
                                                                   {"my folder/deeper one/c d", "deeper\n"}};
  for (const auto &[name, bytes] : spaced) dir.Write("tree/" + name, bytes);
  const std::string payload = Pack(std::string(Script) + "D:extra:extra\r\nF:extra files\\notes 2.txt:extra files\\notes 2.txt\r\n"
                                                         "D:my folder:my folder\r\n");
  auto run = Install(payload);
  ASSERT_EQ(run.exitCode, 0) << run.err << run.debug;
  for (const auto &[name, bytes] : spaced) EXPECT_EQ(testsupport::TempDir::Read(InstallFolder() + name), bytes) << name;
  EXPECT_TRUE(testsupport::TempDir::Read(InstallFolder() + "tools/big.bin") == sources[1].second);
}

// An unattended run that cannot go on past the folder page, or whose copy
// cannot write, ends at once: exit 1, its reason shown once, nothing left
// behind.
TEST_F(SetupRun, UnattendedInstallThatCannotGoOnEndsAtOnce) {
  dir.Write("blocker", "a file where a folder should be");
  std::string tooLarge = Script;
  tooLarge.replace(tooLarge.find("L:400000"), 8, "L:0x4000000000000000");
  struct Case {
    const char *name;
    std::string script, responses, message;
  } cases[] = {
      {"no room", tooLarge, "", "Not enough space to install Plorvex."},
      {"folder cannot be made", Script, "folder=" + (dir / "blocker/Plorvex") + "\n", "Cannot create the folder:"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto run = Install(Pack(c.script), c.responses);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(testsupport::CountOccurrences(run.err, c.message), 1u) << run.err;
    EXPECT_LT(run.err.size(), 2000u) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "tmp/Plorvex - Installer"));
    EXPECT_FALSE(std::filesystem::exists(InstallFolder()));
    EXPECT_FALSE(std::filesystem::exists(dir / "blocker/Plorvex"));
  }
}

// The folder an answer chose is the one the install uses and reports; an
// answer that no page asks for is reported, not dropped.
TEST_F(SetupRun, AnswersAreUsedOrReported) {
  const std::string chosen = dir / "chosen/Plorvex";
  auto run = Install(Pack(Script), "folder=" + chosen + "\nlicence=disagree\n");
  ASSERT_EQ(run.exitCode, 0) << run.err << run.debug;
  EXPECT_TRUE(testsupport::TempDir::Read(chosen + "/tools/big.bin") == sources[1].second);
  EXPECT_NE(run.debug.find("Setup: Plorvex into " + chosen), std::string::npos) << run.debug;
  EXPECT_EQ(run.debug.find("Setup: Plorvex into " + (dir / "programs")), std::string::npos) << run.debug;
  EXPECT_EQ(testsupport::CountOccurrences(run.err, "The answer licence=disagree was not used"), 1u) << run.err;
  EXPECT_EQ(run.err.find("folder="), std::string::npos) << run.err;

  // Keys that no page or box asks for are reported the same way, also in a
  // run that a missing answer makes fail (a misspelt licence answer).
  dir.Write("data/data/license", "terms");
  run = Install(Pack(std::string(Script) + "Q:license:yes\r\n", "licensed"),
                "license=agree\nbogus=1\nanswer.SETUP_STR_NO_SUCH_TEXT=yes\nanswer.SETUP_STR_ALREADY_INSTALLED=yes\n"
                "results=+\ndiscwait=5\n");
  for (const char *answer : {"license=agree", "bogus=1", "answer.setup_str_no_such_text=yes"})
    EXPECT_EQ(testsupport::CountOccurrences(run.err, std::string("The answer ") + answer +
                                                         " was not used: no page of this installation asks for it."),
              1u)
        << answer << "\n" << run.err;
  for (const char *answer : {"answer.setup_str_already_installed", "results=", "discwait="})
    EXPECT_EQ(run.err.find(std::string("The answer ") + answer), std::string::npos) << run.err;
}

// A run killed from outside leaves its private folder behind: the next run
// takes nothing from it (a stale licence text would add a licence page that
// an unattended run declines).
TEST_F(SetupRun, LeftoversOfAKilledRunAreNotTakenForThePayload) {
  const std::string payload = Pack(std::string(Script) + "Q:license:yes\r\n");
  dir.Write("tmp/Plorvex - Installer/data/license", "stale terms");
  dir.Write("tmp/Plorvex - Installer/setup.crc", "Plorvex.exe 1\n");
  auto run = Install(payload);
  EXPECT_EQ(run.exitCode, 0) << run.err << run.debug;
  EXPECT_TRUE(testsupport::TempDir::Read(InstallFolder() + "Plorvex.exe") == sources[0].second);
  EXPECT_FALSE(std::filesystem::exists(dir / "tmp/Plorvex - Installer"));
}
