// The converter's helpers in process: option and exclude matching, data-name
// checks, the base make interface and the up-to-date check.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <utility>

#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Platform/files.hpp"
#include "kovelize/converter.hpp"
#include "kovelize/makeFunctions.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

namespace fs = std::filesystem;

TEST(KovelizeHelpers, OptionPrefixMatchesWithoutCaseAndReturnsTheRest) {
  EXPECT_STREQ(MatchOptionPrefix("-TEXTURES=x\\y", "-textures="), "x\\y");
  EXPECT_STREQ(MatchOptionPrefix("-silentish", "-silent"), "ish");
  EXPECT_EQ(MatchOptionPrefix("-sil", "-silent"), nullptr);
  EXPECT_EQ(MatchOptionPrefix("-always", "-addon="), nullptr);
}

TEST(KovelizeHelpers, ExcludePatterns) {
  struct Case {
    const char *pattern, *text;
    bool match;
  } cases[] = {
      {"*", "anything", true},        {"data", "DATA", true},          {"data*", "DataSet", true},
      {"data*", "dat", false},        {"da*ta", "da*ta", true},        {"da*ta", "daXta", false},
      {"data", "database", false},    {"src\\sub*", "SRC\\Sub\\x", true},
  };
  for (const Case &c : cases) EXPECT_EQ(MatchExcludePattern(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
}

TEST(KovelizeHelpers, DataNamesStayUnderTheWorkingFolder) {
  struct Case {
    const char *name;
    bool safe;
  } cases[] = {
      {"data\\tex.paa", true},  {"\\data\\tex.paa", true}, {"a..b\\c.paa", true},   {"..\\x.paa", false},
      {"data\\..\\..\\x", false}, {"data/../x", false},     {"/etc/passwd", false},  {"c:\\x.paa", false},
      {"\\\\server\\x", false}, {"..", false},
  };
  for (const Case &c : cases) EXPECT_EQ(IsSafeDataName(c.name), c.safe) << c.name;
}

TEST(KovelizeHelpers, BaseMakeInterfaceReportsThatNoMakeIsAvailable) {
  FileMakeFunctions base;
  testsupport::DebugCapture capture;
  Platform::Process process;
  EXPECT_EQ(base.Make("data\\a.tga", "data\\a.paa", "kovelize", &process), -1);
  EXPECT_NE(capture.Text().find("Make not available (requested by 'data\\a.tga')"), std::string::npos) << capture.Text();
  EXPECT_FALSE(process.IsValid());
}

TEST(KovelizeHelpers, ProcessLimitBelowOneIsOne) {
  MakeProcessList list;
  for (int limit : {0, -5}) {
    list.SetLimit(limit);
    EXPECT_EQ(list.Limit(), 1);
  }
  list.SetLimit(4);
  EXPECT_EQ(list.Limit(), 4);
}

class UpToDate : public ::testing::Test {
protected:
  void SetUp() override {
    _previous = fs::current_path();
    fs::current_path(_dir.Path());
    _dir.Write("out.bin", "o");
    _dir.Write("in.cfg", "i");
    _dir.Write("tex.paa", "t");
    SetAge("out.bin", -50);
    SetAge("in.cfg", -100);
    SetAge("tex.paa", -100);
  }
  void TearDown() override { fs::current_path(_previous); }
  void SetAge(const std::string &name, int seconds) {
    fs::last_write_time(_dir / name, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
  }
  uint32_t OldSource() const { return 1; }
  testsupport::TempDir _dir;
  fs::path _previous;
  std::vector<TextureCopyItem> _list;
};

TEST_F(UpToDate, LinesOfTheDependencyFile) {
  struct Case {
    const char *dep;
    bool upToDate;
    size_t queued;
  } cases[] = {
      {"+in.cfg\n", true, 0},
      {"; comment\n\n+in.cfg\r\n", true, 0},
      {"+gone.cfg\n", false, 0},      // an input that has gone
      {"-in.cfg\n", false, 0},        // a missing input that now exists
      {"-still-missing.cfg\n", true, 0},
      {"tex.paa\n+in.cfg\n", true, 1}, // a stale copy is queued, the output stays current
      {"*tex.paa\n+in.cfg\n", false, 1},
  };
  for (const Case &c : cases) {
    _list.clear();
    _dir.Write("out.bin.dep", c.dep);
    EXPECT_EQ(IsOutputUpToDate(_list, OldSource(), "out.bin", "T\\"), c.upToDate) << c.dep;
    EXPECT_EQ(_list.size(), c.queued) << c.dep;
  }
  // No textures folder: texture lines queue nothing.
  _list.clear();
  _dir.Write("out.bin.dep", "tex.paa\n");
  EXPECT_TRUE(IsOutputUpToDate(_list, OldSource(), "out.bin", ""));
  EXPECT_TRUE(_list.empty());
}

TEST_F(UpToDate, SourceNewerOrNoDependencyFileMeansConvert) {
  _dir.Write("out.bin.dep", "+in.cfg\n");
  EXPECT_FALSE(IsOutputUpToDate(_list, 0xFFFFFFF0u, "out.bin", ""));
  fs::remove(_dir / "out.bin.dep");
  EXPECT_FALSE(IsOutputUpToDate(_list, OldSource(), "out.bin", ""));
  EXPECT_FALSE(IsOutputUpToDate(_list, OldSource(), "missing.bin", ""));
}

// The dependency file is read whole whatever its size: a line past the first
// read's room still decides. An empty one lists nothing to wait for; one that
// is no regular file (a folder, a FIFO) is no dependency file, and is refused
// without blocking.
TEST_F(UpToDate, TheWholeDependencyFileDecidesAndOnlyARegularFileCounts) {
  std::string comments;
  while (comments.size() < 20000) comments += "; a comment line that only fills the file\n";
  struct Case {
    std::string dep;
    bool upToDate;
  } cases[] = {
      {"", true},
      {comments + "+in.cfg\n", true},
      {comments + "+gone.cfg\n", false},
      {"+in.cfg\n" + comments + "-in.cfg\n", false},
  };
  for (const Case &c : cases) {
    _dir.Write("out.bin.dep", c.dep);
    EXPECT_EQ(IsOutputUpToDate(_list, OldSource(), "out.bin", ""), c.upToDate) << c.dep.size();
  }
  fs::remove(_dir / "out.bin.dep");
  fs::create_directory(_dir / "out.bin.dep");
  EXPECT_FALSE(IsOutputUpToDate(_list, OldSource(), "out.bin", ""));
  fs::remove(_dir / "out.bin.dep");
  ASSERT_EQ(::mkfifo((_dir / "out.bin.dep").c_str(), 0600), 0);
  EXPECT_FALSE(IsOutputUpToDate(_list, OldSource(), "out.bin", ""));
}

TEST_F(UpToDate, TheSourceListedTakesTheTimeTheWalkRead) {
  // The walk read the source's time; the listed source is judged by that
  // time, any other listed name by its own status.
  const uint32_t newer = 0xFFFFFFF0u;
  struct Case {
    const char *dep;
    const char *sourceName;
    uint32_t sourceTime;
    bool upToDate;
  } cases[] = {
      {"+src.p3d\n", "src.p3d", OldSource(), true},  // not on disk: no status was read
      {"+src.p3d\n", nullptr, OldSource(), false},   // without the name it is looked up, and missing
      {"+in.cfg\n", "src.p3d", OldSource(), true},
      {"+src.p3d\n+gone.cfg\n", "src.p3d", OldSource(), false},
      {"-src.p3d\n", "src.p3d", OldSource(), false}, // a "missing" input that exists
      // Written by a run over the whole tree, read by a run over a folder of
      // it: the same name with other separators.
      {"+src\\a\\s.p3d\n", "src/a\\s.p3d", OldSource(), true},
      {"+src/a/s.p3d\n", "src\\a\\s.p3d", OldSource(), true},
      {"+src\\a\\t.p3d\n", "src/a\\s.p3d", OldSource(), false}, // another name: looked up, missing
  };
  for (const Case &c : cases) {
    _dir.Write("out.bin.dep", c.dep);
    EXPECT_EQ(IsOutputUpToDate(_list, c.sourceTime, "out.bin", "", c.sourceName), c.upToDate) << c.dep;
  }
  // A source newer than the output is out of date before any line is read.
  _dir.Write("out.bin.dep", "+src.p3d\n");
  EXPECT_FALSE(IsOutputUpToDate(_list, newer, "out.bin", "", "src.p3d"));
}

// The checks of one folder's outputs ask each listed name once: each
// decision (and texture queued) is that of the check on its own, though the
// same names come again, and a name that is one output's source is looked
// up for another's.
TEST_F(UpToDate, NamesAskedOnceForAFolderDecideAsEachCheckAlone) {
  struct Case {
    const char *dep;
    const char *sourceName;
    bool upToDate;
  } cases[] = {
      {"+in.cfg\n-missing.cfg\n+src.p3d\n", "src.p3d", true},
      {"+src.p3d\n+in.cfg\n", "other.p3d", false},
      {"-missing.cfg\n+in.cfg\n+in.cfg\n", "other.p3d", true},
      {"tex.paa\n-in.cfg\n", nullptr, false},
      {"tex.paa\n+in.cfg\n", nullptr, true},
      {"+gone.cfg\n", "src.p3d", false},
      {"+src.p3d\n-missing.cfg\n", "src.p3d", true},
  };
  CheckedNameTimes names;
  for (const Case &c : cases) {
    _dir.Write("out.bin.dep", c.dep);
    _list.clear();
    EXPECT_EQ(IsOutputUpToDate(_list, OldSource(), "out.bin", "T\\", c.sourceName), c.upToDate) << c.dep;
    const size_t queued = _list.size();
    _list.clear();
    EXPECT_EQ(IsOutputUpToDate(_list, OldSource(), "out.bin", "T\\", c.sourceName, nullptr, &names), c.upToDate)
        << c.dep;
    EXPECT_EQ(_list.size(), queued) << c.dep;
  }
}

// The walk checks a folder's outputs through the folder held open: every
// decision (and every texture queued) is the one of the check by full
// names, for each dependency file and after each change to the output and
// its dependency file while the folder is held; so is the check through the
// folder only named (as the walk takes a folder of few files).
TEST_F(UpToDate, AnOutputFolderHeldOpenDecidesAsTheFullNames) {
  _dir.Write("o/out.bin", "o");
  SetAge("o/out.bin", -50);
  Platform::OpenFolder folder("o");
  ASSERT_TRUE(folder.IsOpen());
  Platform::OpenFolder named("o", false);
  ASSERT_FALSE(named.IsOpen());
  ASSERT_TRUE(named.HasEntries());
  struct Case {
    const char *dep;
    bool upToDate;
  } cases[] = {
      {"+in.cfg\n", true},        {"+gone.cfg\n", false},     {"-in.cfg\n", false},
      {"tex.paa\n+in.cfg\n", true}, {"*tex.paa\n", false},      {"", true},
      {"+o\\out.bin\n", true},     {"+..\\x.cfg\n", false},
  };
  auto decide = [&](const char *output, const Platform::OpenFolder *in) {
    _list.clear();
    const bool upToDate = IsOutputUpToDate(_list, OldSource(), output, "T\\", nullptr, in);
    return std::make_pair(upToDate, _list.size());
  };
  auto same = [&](const char *output, const char *when) {
    const auto full = decide(output, nullptr);
    EXPECT_EQ(decide(output, &folder), full) << when << " " << output;
    EXPECT_EQ(decide(output, &named), full) << when << " named " << output;
    return full.first;
  };
  for (const Case &c : cases) {
    _dir.Write("o/out.bin.dep", c.dep);
    EXPECT_EQ(same("o\\out.bin", c.dep), c.upToDate) << c.dep;
    EXPECT_EQ(same("o/out.bin", c.dep), c.upToDate) << c.dep;
  }
  _dir.Write("o/out.bin.dep", "+in.cfg\n");
  // The output newer, then older than an input.
  SetAge("in.cfg", -10);
  EXPECT_FALSE(same("o\\out.bin", "input newer"));
  SetAge("in.cfg", -100);
  EXPECT_TRUE(same("o\\out.bin", "input older"));
  // An output and dependency file found in another case only.
  fs::rename(_dir.Path() / "o/out.bin", _dir.Path() / "o/OUT.bin");
  fs::rename(_dir.Path() / "o/out.bin.dep", _dir.Path() / "o/OUT.bin.dep");
  EXPECT_TRUE(same("o\\out.bin", "other case"));
  fs::rename(_dir.Path() / "o/OUT.bin", _dir.Path() / "o/out.bin");
  fs::rename(_dir.Path() / "o/OUT.bin.dep", _dir.Path() / "o/out.bin.dep");
  // The dependency file removed, the output removed, the output a folder.
  fs::remove(_dir.Path() / "o/out.bin.dep");
  EXPECT_FALSE(same("o\\out.bin", "no dependency file"));
  _dir.Write("o/out.bin.dep", "+in.cfg\n");
  fs::remove(_dir.Path() / "o/out.bin");
  EXPECT_FALSE(same("o\\out.bin", "no output"));
  fs::create_directory(_dir.Path() / "o/out.bin");
  EXPECT_FALSE(same("o\\out.bin", "output a folder"));
  // A name outside the folder goes by its full name.
  _dir.Write("out.bin.dep", "+in.cfg\n");
  EXPECT_TRUE(same("out.bin", "outside"));
}

TEST(KovelizeHelpers, CopyListKeepsTheFirstTimeOfAName) {
  std::vector<TextureCopyItem> list;
  AddTextureCopy(list, "a.paa", 5);
  AddTextureCopy(list, "b.paa", 6);
  AddTextureCopy(list, "a.paa", 9);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].time, 5);
}

} // namespace

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/userConfig.hpp"

namespace {

TEST(KovelizeHelpers, UserConfigurationIsReadFromTheWorkingFolder) {
  testsupport::TempDir dir;
  fs::path previous = fs::current_path();
  fs::current_path(dir.Path());
  ParamFile config;
  EXPECT_EQ(ParseGameConfig(config), 0); // a missing file leaves it empty
  EXPECT_EQ(config.GetEntryCount(), 0);
  dir.Write("Quillomere.cfg", "difficulty = 2;\n");
  EXPECT_EQ(ParseGameConfig(config), 0);
  EXPECT_EQ(config.GetEntryCount(), 1);
  fs::current_path(previous);
}

// The hooks the converter installs, restored afterwards for the other tests.
class KovelizeHooks : public ::testing::Test {
protected:
  void TearDown() override {
    GParamEvaluatorFunctions = _evaluator;
    GParamLocalizeFunctions = _localize;
    GEvaluatorLocalizeFunctions = _evaluatorLocalize;
    GParamPreprocessorFunctions = _preprocessor;
    GStringtablePreprocessorFunctions = _stringtablePreprocessor;
    GParamSumCalculatorFunctions = _sum;
    UnloadStringtable("Global");
  }
  EvaluatorFunctions *_evaluator = GParamEvaluatorFunctions;
  LocalizeStringFunctions *_localize = GParamLocalizeFunctions;
  LocalizeStringFunctions *_evaluatorLocalize = GEvaluatorLocalizeFunctions;
  PreprocessorFunctions *_preprocessor = GParamPreprocessorFunctions;
  PreprocessorFunctions *_stringtablePreprocessor = GStringtablePreprocessorFunctions;
  SumCalculatorFunctions *_sum = GParamSumCalculatorFunctions;
};

TEST_F(KovelizeHooks, ConfigurationValuesEvaluateAndLocalise) {
  InstallConverterHooks();
  GLanguage = "English";
  const std::string csv = "LANGUAGE,English\nSTR_GREETING,Hello World\n";
  QIStrStream table(csv.data(), static_cast<uint32_t>(csv.size()));
  LoadIntoStringtable("Global", table, 0.0f, true, false);

  const std::string text = "enum { Small, Medium, Large };\n"
                           "x = __EVAL(1+2); size = Large; greeting = $STR_GREETING;\n";
  ParamFile file;
  ASSERT_EQ(file.ParseText(text.data(), text.size(), "config.cpp"), 0);
  EXPECT_EQ((file >> "x")->GetInt(), 3);
  EXPECT_EQ((file >> "size")->GetInt(), 2);
  EXPECT_STREQ((file >> "greeting")->GetValue().Data(), "Hello World");
}

// Class checksums are CRC-32 with the parameters of the BZIP2 variant: the
// standard check value of "123456789" is 0xFC891918.
TEST_F(KovelizeHooks, ChecksumsAreCrcs) {
  InstallConverterHooks();
  SumCalculator *sum = GParamSumCalculatorFunctions->CreateSumCalculator();
  sum->Reset();
  sum->Add("123456789", 9);
  EXPECT_EQ(sum->GetResult(), 0xFC891918u);
  delete sum;
}

} // namespace
