// Dependency files, the textures copy, make processes and the textures list,
// with the converter and a logging make tool started as programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Es/Platform/registry.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

namespace {

namespace fs = std::filesystem;

// Number of times part occurs in text.
class KovelizeMake : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("CT_REGISTRY", (_dir / "registry.txt").c_str(), 1);
    setenv("FAKE_MAKE_LOG", (_dir / "make.log").c_str(), 1);
    unsetenv("FAKE_MAKE_EXIT");
  }
  void TearDown() override {
    unsetenv("CT_REGISTRY");
    unsetenv("FAKE_MAKE_LOG");
    unsetenv("FAKE_MAKE_EXIT");
  }
  // Points the make tool's registry values at a program of the build.
  void RegisterTool(const std::string &program) {
    fs::path p(program);
    ASSERT_EQ(Platform::RegistryWriteString("HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Plorvex", "path",
                                            p.parent_path().string() + "/"),
              Platform::RegistryStatus::Ok);
    ASSERT_EQ(Platform::RegistryWriteString("HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Plorvex", "exe",
                                            p.filename().string()),
              Platform::RegistryStatus::Ok);
  }
  testsupport::RunResult Host(const std::vector<std::string> &args) {
    return testsupport::RunProgram(KOVELIZE_HOST_PATH, args, _dir.Path().string());
  }
  void Touch(const std::string &name, int secondsAhead) {
    fs::last_write_time(_dir / name, fs::file_time_type::clock::now() + std::chrono::seconds(secondsAhead));
  }
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    std::istringstream in(testsupport::TempDir::Read(_dir / "make.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  testsupport::TempDir _dir;
};

TEST_F(KovelizeMake, DependencyFileDecidesWhatIsConvertedAgain) {
  RegisterTool(FAKE_MAKE_PATH);
  _dir.Write("src/a.p3d", "open src\\model.cfg\nopen src\\missing.cfg\ntexture data\\tex.paa\ntexture #proc\n");
  _dir.Write("src/model.cfg", "cfg");
  _dir.Write("data/tex.paa", "texture");
  auto first = Host({"-textures=T", "src", "dst"});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(testsupport::TempDir::Read(_dir / "dst/a.p3d.dep"),
            "+src\\a.p3d\n+src\\model.cfg\n+data\\tex.paa\n-src\\missing.cfg\ndata\\tex.paa\n");
  // The texture in use was copied into the textures folder by the make tool.
  EXPECT_EQ(testsupport::TempDir::Read(_dir / "T/data/tex.paa"), "made from data\\tex.paa\n");

  auto second = Host({"-textures=T", "src", "dst"});
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(testsupport::CountOccurrences(second.out, "Convert model"), 0u) << second.out;

  auto always = Host({"-textures=T", "-always", "src", "dst"});
  EXPECT_EQ(testsupport::CountOccurrences(always.out, "Convert model"), 1u);

  Touch("src/model.cfg", 100);
  EXPECT_EQ(testsupport::CountOccurrences(Host({"-textures=T", "src", "dst"}).out, "Convert model"), 1u);
  Touch("src/model.cfg", -100);
  EXPECT_EQ(testsupport::CountOccurrences(Host({"-textures=T", "src", "dst"}).out, "Convert model"), 0u);

  _dir.Write("src/missing.cfg", "now here");
  EXPECT_EQ(testsupport::CountOccurrences(Host({"-textures=T", "src", "dst"}).out, "Convert model"), 1u);

  // Without the option there is no dependency check to pass: every run
  // converts again only when no dependency file stands beside the output.
  fs::remove(_dir / "dst/a.p3d.dep");
  EXPECT_EQ(testsupport::CountOccurrences(Host({"src", "dst"}).out, "Convert model"), 1u);
  EXPECT_FALSE(fs::exists(_dir / "dst/a.p3d.dep"));
}

TEST_F(KovelizeMake, TheInstallersFolderTextWithABackslashFindsTheTool) {
  // The installer writes "path" as the install folder and a backslash.
  fs::path p(FAKE_MAKE_PATH);
  ASSERT_EQ(Platform::RegistryWriteString("HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Plorvex", "path",
                                          p.parent_path().string() + "\\"),
            Platform::RegistryStatus::Ok);
  ASSERT_EQ(Platform::RegistryWriteString("HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Plorvex", "exe",
                                          p.filename().string()),
            Platform::RegistryStatus::Ok);
  _dir.Write("src/a.p3d", "texture data\\tex.paa\n");
  _dir.Write("data/tex.paa", "texture");
  auto run = Host({"-textures=T", "src", "dst"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(testsupport::TempDir::Read(_dir / "T/data/tex.paa"), "made from data\\tex.paa\n");
}

// The makes of a textures list run up to the limit at once (a model's own
// load waits for the textures it uses; the copies are left out here by the
// exclude list).
TEST_F(KovelizeMake, MakesRunUpToTheLimitWithTheToolsArguments) {
  RegisterTool(FAKE_MAKE_PATH);
  std::string list;
  for (int i = 0; i < 6; ++i) {
    _dir.Write("data/t" + std::to_string(i) + ".tga", "picture");
    list += "data\\t" + std::to_string(i) + ".tga\n";
  }
  _dir.Write("src/textures.lst", list);
  _dir.Write("noCopies.txt", "data*\n");
  auto result = Host({"-maxProcesses=2", "-textures=T", "-exclude=noCopies.txt", "src", "dst"});
  EXPECT_EQ(result.exitCode, 0) << result.err;

  std::vector<std::string> lines = LogLines();
  ASSERT_EQ(lines.size(), 12u);
  std::vector<std::pair<long long, int>> events; // time, +1 start / -1 end
  std::string cwd = fs::canonical(_dir.Path()).string();
  // Makes that run at once may log their starts in either order: each
  // texture's make is found by its arguments.
  std::vector<int> startsOf(6, 0);
  for (const std::string &line : lines) {
    std::istringstream in(line);
    std::string kind;
    long long ms;
    in >> kind >> ms;
    if (kind == "start") {
      int matched = 0;
      for (int i = 0; i < 6; ++i) {
        std::string expected = "[-C] [" + cwd + "] [data\\t" + std::to_string(i) + ".tga] [data\\t" +
                               std::to_string(i) + ".paa]";
        if (line.find(expected) != std::string::npos) ++startsOf[size_t(i)], ++matched;
      }
      EXPECT_EQ(matched, 1) << line;
    }
    events.emplace_back(ms, kind == "start" ? 1 : -1);
  }
  EXPECT_EQ(startsOf, std::vector<int>(6, 1));
  std::stable_sort(events.begin(), events.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first || (a.first == b.first && a.second < b.second); });
  int running = 0, most = 0;
  for (const auto &event : events) most = std::max(most, running += event.second);
  EXPECT_LE(most, 2);
  EXPECT_EQ(most, 2);
  // The converter waited for the last make: every output is there.
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(fs::exists(_dir / ("data/t" + std::to_string(i) + ".paa"))) << i;

  // Made textures are current: a second run starts no make; with -always
  // each is made once more.
  fs::remove(_dir / "make.log");
  Host({"-textures=T", "-exclude=noCopies.txt", "src", "dst"});
  EXPECT_TRUE(LogLines().empty());
  Host({"-always", "-textures=T", "-exclude=noCopies.txt", "src", "dst"});
  EXPECT_EQ(LogLines().size(), 12u);
}

TEST_F(KovelizeMake, FailuresOfTheMakeToolEndTheRunWithFailure) {
  _dir.Write("data/t.tga", "picture");
  _dir.Write("src/a.p3d", "texture data\\t.tga\n");
  auto noKey = Host({"src", "dst"});
  EXPECT_NE(noKey.err.find("Cannot read registry HKEY_LOCAL_MACHINE/Software\\Kelmstor\\Plorvex"), std::string::npos)
      << noKey.err;
  EXPECT_EQ(noKey.exitCode, 1);

  RegisterTool(FAKE_MAKE_PATH);
  setenv("FAKE_MAKE_EXIT", "3", 1);
  auto failing = Host({"-always", "src", "dst"});
  EXPECT_NE(failing.err.find("Make of data\\t.paa failed (exit code 3)"), std::string::npos) << failing.err;
  EXPECT_EQ(failing.exitCode, 1);

  fs::remove(_dir / "data/t.paa");
  RegisterTool((_dir.Path() / "no-such-tool").string());
  auto missing = Host({"-always", "src", "dst"});
  EXPECT_NE(missing.err.find("Error: 2 Cannot run no-such-tool\n"), std::string::npos) << missing.err;
  EXPECT_EQ(missing.exitCode, 1);
}

TEST_F(KovelizeMake, NamesLeadingOutsideTheWorkingFolderAreRefused) {
  RegisterTool(FAKE_MAKE_PATH);
  _dir.Write("src/a.p3d", "texture ..\\outside.tga\ntexture /etc\\x.tga\ntexture c:\\x.tga\n");
  auto result = Host({"-textures=T", "src", "dst"});
  EXPECT_EQ(testsupport::CountOccurrences(result.err, "refused: it leads outside the working folder"), 3u) << result.err;
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(result.exitCode, 1);
  // A dependency file edited to name a texture outside is not copied there.
  _dir.Write("dst/a.p3d.dep", "+src\\a.p3d\n*..\\escape.paa\n");
  _dir.Write("src/a.p3d", "");
  // Older than the output, whatever second the first run wrote it in: the
  // dependency file is what decides.
  Touch("src/a.p3d", -100);
  auto edited = Host({"-textures=T", "src", "dst"});
  EXPECT_NE(edited.err.find("..\\escape.paa refused"), std::string::npos) << edited.err;
  EXPECT_FALSE(fs::exists(_dir.Path() / "escape.paa"));
}

TEST_F(KovelizeMake, TexturesListQueuesItsTextures) {
  RegisterTool(FAKE_MAKE_PATH);
  _dir.Write("src/textures.lst", "Data\\Extra.paa\n\ndata\\pic.tga");
  _dir.Write("src/other.lst", "data\\ignored.paa\n");
  _dir.Write("data/extra.paa", "x");
  _dir.Write("data/pic.tga", "p");
  auto result = Host({"-textures=T", "src", "dst"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("Found src/textures.lst, inserting textures not linked by .p3d-s...\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(testsupport::CountOccurrences(result.out, "Found"), 1u);
  // The closing count gives the textures one by one: the picture made into
  // its texture, and both textures copied.
  EXPECT_NE(result.out.find("3 converted, 0 up to date, 0 failed\n"), std::string::npos) << result.out;
  EXPECT_TRUE(fs::exists(_dir / "data/pic.paa"));
  EXPECT_TRUE(fs::exists(_dir / "T/data/extra.paa"));
  EXPECT_TRUE(fs::exists(_dir / "T/data/pic.paa"));
  EXPECT_FALSE(fs::exists(_dir / "T/data/ignored.paa"));
}

// Every texture copy the summary counts as failed has its line with the
// texture and why.
TEST_F(KovelizeMake, EachFailedTextureCopyHasItsLine) {
  _dir.Write("src/textures.lst", "data\\a.paa\ndata\\b.paa\ndata\\c.paa\n");
  for (const char *name : {"data/a.paa", "data/b.paa", "data/c.paa"}) _dir.Write(name, "x");
  struct Case {
    bool registered;
    std::string reason;
  } cases[] = {{false, "the make tool is not registered"}, {true, "exit code 3"}};
  for (const Case &c : cases) {
    fs::remove_all(_dir / "T");
    if (c.registered) RegisterTool(FAKE_MAKE_PATH);
    setenv("FAKE_MAKE_EXIT", "3", 1);
    auto result = Host({"-textures=T", "src", "dst"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.out.find(", 3 failed\n"), std::string::npos) << result.out;
    for (const char *name : {"a", "b", "c"}) {
      const std::string texture = std::string("data\\") + name + ".paa";
      size_t lines = 0;
      std::istringstream err(result.err);
      for (std::string line; std::getline(err, line);)
        if (line.find(texture) != std::string::npos && line.find(c.reason) != std::string::npos &&
            line.find("failed") != std::string::npos)
          ++lines;
      EXPECT_EQ(lines, 1u) << texture << "\n" << result.err;
    }
  }
}

// What a texture copy says when it cannot be made: the registry store and
// the lines it lacks once, the make tool's path and why it cannot run, and
// the file that uses a texture that is nowhere.
TEST_F(KovelizeMake, TextureFailuresSayWhyOnceAndNameWhatUsesThem) {
  _dir.Write("src/textures.lst", "data\\a.paa\ndata\\b.paa\n");
  for (const char *name : {"data/a.paa", "data/b.paa"}) _dir.Write(name, "x");
  auto unregistered = Host({"-textures=T", "src", "dst"});
  EXPECT_EQ(unregistered.exitCode, 1);
  EXPECT_EQ(testsupport::CountOccurrences(unregistered.err, "Cannot read registry "), 1u) << unregistered.err;
  EXPECT_NE(unregistered.err.find("The registry store " + (_dir / "registry.txt") +
                                  " (named by CT_REGISTRY) does not exist; it needs these lines:\n"
                                  "[HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Plorvex]\npath=string:"),
            std::string::npos)
      << unregistered.err;
  EXPECT_EQ(testsupport::CountOccurrences(unregistered.err, "HKEY_LOCAL_MACHINE"), 2u) << unregistered.err;

  ASSERT_EQ(Platform::RegistryWriteString("HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Plorvex", "path",
                                          _dir.Path().string() + "/nowhere/"),
            Platform::RegistryStatus::Ok);
  ASSERT_EQ(Platform::RegistryWriteString("HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Plorvex", "exe", "maketool"),
            Platform::RegistryStatus::Ok);
  auto wrongPath = Host({"-textures=T", "src", "dst"});
  EXPECT_EQ(wrongPath.exitCode, 1);
  EXPECT_NE(wrongPath.err.find("failed: the make tool " + _dir.Path().string() + "/nowhere/maketool cannot be run: "
                               "not found\n"),
            std::string::npos)
      << wrongPath.err;

  RegisterTool(FAKE_MAKE_PATH);
  _dir.Write("src/models/m.p3d", "texture data\\ghost_co.paa\n");
  auto ghost = Host({"-textures=T", "src", "dst"});
  EXPECT_EQ(ghost.exitCode, 1);
  EXPECT_NE(ghost.err.find("Texture data\\ghost_co.paa used by src/models/m.p3d not found\n"), std::string::npos)
      << ghost.err;
  EXPECT_EQ(LogLines().size(), 4u) << "the two listed textures are copied, the missing one is not tried";
}

// A textures list is read on every run, but makes and copies only what is
// out of date and leaves its dependency file alone when nothing changed;
// -always makes and copies everything it lists again. A listed name that is
// no file is reported as listed and recorded as missing.
TEST_F(KovelizeMake, TexturesListMakesOnlyWhatIsOutOfDateUnlessAlways) {
  RegisterTool(FAKE_MAKE_PATH);
  _dir.Write("src/textures.lst", "data\\pic.tga\ndata\\nothere.png\n");
  _dir.Write("data/pic.tga", "p");
  auto missing = Host({"-textures=T", "src", "dst"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("Texture data\\nothere.png listed in src/textures.lst not found\n"), std::string::npos)
      << missing.err;
  // The picture made into its texture and that texture copied; the missing
  // one failed.
  EXPECT_NE(missing.out.find("2 converted, 0 up to date, 1 failed\n"), std::string::npos) << missing.out;
  const std::string dependencies = testsupport::TempDir::Read(_dir / "dst/textures.lst.dep");
  EXPECT_NE(dependencies.find("-data\\nothere.png\n"), std::string::npos) << dependencies;
  EXPECT_EQ(dependencies.find("nothere.paa"), std::string::npos) << dependencies;
  EXPECT_NE(dependencies.find("data\\pic.paa\n"), std::string::npos) << dependencies;

  _dir.Write("src/textures.lst", "data\\pic.tga\n");
  EXPECT_EQ(Host({"-textures=T", "src", "dst"}).exitCode, 0);
  Touch("dst/textures.lst.dep", -100);
  const auto written = fs::last_write_time(_dir / "dst/textures.lst.dep");
  fs::remove(_dir / "make.log");
  auto again = Host({"-textures=T", "src", "dst"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_NE(again.out.find("0 converted, 1 up to date, 0 failed\n"), std::string::npos) << again.out;
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(fs::last_write_time(_dir / "dst/textures.lst.dep"), written);

  auto always = Host({"-textures=T", "-always", "src", "dst"});
  EXPECT_EQ(always.exitCode, 0) << always.err;
  std::string log;
  for (const std::string &line : LogLines()) log += line + "\n";
  // Made from the picture, then copied into the textures folder.
  EXPECT_EQ(testsupport::CountOccurrences(log, "start"), 2u) << log;
  EXPECT_NE(log.find("[data\\pic.tga] [data\\pic.paa]"), std::string::npos) << log;
  // The textures folder of the command line, taken from the working folder.
  EXPECT_NE(log.find("[data\\pic.paa] [" + _dir.Path().string() + "/T\\data\\pic.paa]"), std::string::npos)
      << log;
}

// Textures a list makes are made before any model that uses them is
// converted, so the models' dependency files are true of the tree as the run
// leaves it: the next run over the unchanged tree converts nothing, also
// after a picture changed.
TEST_F(KovelizeMake, ASecondRunAfterATexturesListMadeTexturesConvertsNothing) {
  RegisterTool(FAKE_MAKE_PATH);
  _dir.Write("src/textures.lst", "data\\wood_co.png\n");
  _dir.Write("data/wood_co.png", "picture");
  for (const char *model : {"src/a models/one.p3d", "src/b/two.p3d", "src/three.p3d"})
    _dir.Write(model, "open data\\wood_co.paa\ntexture data\\wood_co.paa\n");
  auto first = Host({"-textures=T", "src", "dst"});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(testsupport::CountOccurrences(first.out, "Convert model"), 3u) << first.out;
  const std::string dependencies = testsupport::TempDir::Read(_dir / "dst/b/two.p3d.dep");
  EXPECT_EQ(dependencies.find("-data\\wood_co.paa"), std::string::npos) << dependencies;
  // A temporary that a killed run left beside an output goes, although the
  // output itself is up to date. No process has this id: it is above the
  // largest the host gives.
  _dir.Write("dst/b/two.p3d.~tmp4999999-0", "left behind");
  auto second = Host({"-textures=T", "src", "dst"});
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(testsupport::CountOccurrences(second.out, "Convert "), 0u) << second.out;
  EXPECT_FALSE(fs::exists(_dir / "dst/b/two.p3d.~tmp4999999-0"));

  // The picture is newer than its texture and older than the outputs: the
  // texture is made again, and the models that use it are converted in the
  // same run, not one run later.
  Touch("data/wood_co.paa", -100);
  Touch("data/wood_co.png", -60);
  for (const char *output : {"dst/a models/one.p3d", "dst/b/two.p3d", "dst/three.p3d"}) Touch(output, -50);
  auto changed = Host({"-textures=T", "src", "dst"});
  EXPECT_EQ(changed.exitCode, 0) << changed.err;
  EXPECT_EQ(testsupport::CountOccurrences(changed.out, "Convert model"), 3u) << changed.out;
  auto idle = Host({"-textures=T", "src", "dst"});
  EXPECT_EQ(testsupport::CountOccurrences(idle.out, "Convert "), 0u) << idle.out;
}

// Ctrl-C (or a kill) while an output is being written leaves no temporary
// beside it, and the converter ends as the signal ends a program.
TEST_F(KovelizeMake, AnInterruptInTheMiddleOfAWriteLeavesNoTemporary) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    fs::remove_all(_dir / "dst");
    _dir.Write("src/a.p3d", "hold\n");
    const std::string folder = _dir.Path().string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::chdir(folder.c_str()) != 0) ::_exit(120);
      // Standard output and error are not looked at here.
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::signal(signal, SIG_DFL);
      ::execl(KOVELIZE_HOST_PATH, KOVELIZE_HOST_PATH, "src", "dst", static_cast<char *>(nullptr));
      ::_exit(121);
    }
    auto temporaries = [this] {
      size_t n = 0;
      if (fs::exists(_dir / "dst"))
        for (const auto &entry : fs::directory_iterator(_dir / "dst"))
          n += entry.path().filename().string().find(".~tmp") != std::string::npos;
      return n;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (temporaries() == 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(temporaries(), 1u) << "the write has begun";
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(temporaries(), 0u);
    EXPECT_FALSE(fs::exists(_dir / "dst/a.p3d"));
  }
}

TEST(MakeTool, CopiesAndRefusesPicturesWithoutTheConverter) {
  testsupport::TempDir dir;
  dir.Write("data/a.paa", "texture bytes");
  dir.Write("data/p.tga", "picture");
  std::string folder = dir.Path().string();
  auto copy = testsupport::RunProgram(MAKETOOL_PATH, {"-C", folder, "data\\a.paa", "T\\data\\a.paa"}, "/");
  EXPECT_EQ(copy.exitCode, 0) << copy.err;
  EXPECT_EQ(testsupport::TempDir::Read(dir / "T/data/a.paa"), "texture bytes");

  auto missing = testsupport::RunProgram(MAKETOOL_PATH, {"-C", folder, "data\\none.paa", "T\\none.paa"}, "/");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_FALSE(fs::exists(dir / "T/none.paa"));
  // A copy that cannot be written says why.
  auto blocked = testsupport::RunProgram(MAKETOOL_PATH, {"-C", folder, "data\\a.paa", "data\\p.tga\\a.paa"}, "/");
  EXPECT_EQ(blocked.exitCode, 1);
  EXPECT_NE(blocked.err.find("maketool: cannot copy data\\a.paa to data\\p.tga\\a.paa: "), std::string::npos)
      << blocked.err;

  // Whether the texture converter is built or not, a picture that is no
  // valid picture never leaves a texture behind.
  auto picture = testsupport::RunProgram(MAKETOOL_PATH, {"-C", folder, "data\\p.tga", "data\\p.paa"}, "/");
  EXPECT_EQ(picture.exitCode, 1);
  EXPECT_FALSE(fs::exists(dir / "data/p.paa"));
  EXPECT_NE(picture.err.find("maketool: "), std::string::npos);

  EXPECT_EQ(testsupport::RunProgram(MAKETOOL_PATH, {"data\\a.paa"}, folder).exitCode, 1);
}

} // namespace

// FNV-1a over every file of a folder (names relative, sorted) and their bytes.
uint64_t TreeDigest(const fs::path &root, uint64_t hash = 14695981039346656037ull) {
  auto add = [&hash](const std::string &bytes) {
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    hash = (hash ^ 0xFF) * 1099511628211ull;
  };
  std::vector<std::string> names;
  for (const auto &entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) names.push_back(fs::relative(entry.path(), root).generic_string());
  std::sort(names.begin(), names.end());
  for (const std::string &name : names) {
    add(name);
    add(testsupport::TempDir::Read((root / name).string()));
  }
  return hash;
}

// A fixed tree converted, then converted again with nothing to do: the outputs,
// dependency files, copied textures and console lines of both runs match
// digests recorded from an earlier build, so a faster walk or file server
// changes no byte of what the converter writes.
TEST_F(KovelizeMake, FixedTreeConvertsToTheRecordedOutputs) {
  RegisterTool(FAKE_MAKE_PATH);
  _dir.Write("src/a.p3d", "open src\\model.cfg\nopen src\\missing.cfg\ntexture data\\tex.paa\n");
  _dir.Write("src/model.cfg", "cfg");
  _dir.Write("src/Sub Folder/B.p3d", "open src\\Sub Folder\\part.cfg\ntexture #proc\n");
  _dir.Write("src/Sub Folder/part.cfg", "part");
  _dir.Write("src/Sub Folder/deeper/c.p3d", "");
  _dir.Write("src/walk.rtm", std::string("\x01\x02 not a raw animation \x00\xff", 26));
  _dir.Write("src/notes.txt", "ignored");
  _dir.Write("src/other.lst", "data\\ignored.paa\n");
  _dir.Write("src/textures.lst", "data\\Extra.paa\n");
  _dir.Write("data/tex.paa", "texture");
  _dir.Write("data/extra.paa", "x");

  auto first = Host({"-textures=T", "src", "dst"});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  // The second run converts nothing again (the textures list is read, and
  // finds everything it lists up to date).
  auto second = Host({"-textures=T", "src", "dst"});
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(testsupport::CountOccurrences(second.out, "Convert "), 0u) << second.out;
  EXPECT_NE(second.out.find("0 converted, 5 up to date, 0 failed\n"), std::string::npos) << second.out;

  uint64_t outputs = TreeDigest(_dir.Path() / "dst", TreeDigest(_dir.Path() / "T"));
  uint64_t console = TreeDigest(_dir.Path() / "data");
  for (const auto *run : {&first, &second})
    for (unsigned char c : run->out) console = (console ^ c) * 1099511628211ull;
  EXPECT_EQ(outputs, 0x44711c7956213bcfull) << std::hex << outputs << "\n" << first.out;
  EXPECT_EQ(console, 0x63f70bf518baa7daull) << std::hex << console << "\n" << first.out << second.out;
}
