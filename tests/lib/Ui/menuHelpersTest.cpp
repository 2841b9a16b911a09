// The order of save files by time, the handle flush of a folder walk, the
// sensitivity names and the continue box.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "El/QStream/fileFunctions.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Ui/menuHelpers.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// Each pair is compared on its own first, and the same five entries are then sorted, so both the
// sign and its use as an ordering are covered.
TEST(CompareFilesByTime, OlderFirstUnknownLastTiesByIndex) {
  testsupport::TempDir dir;
  // Times in 100-ns units since 1601: a day in 2020 and an hour later;
  // "none" has no file, "folder" is no file either.
  constexpr uint64_t Day = 132'223'104'000'000'000, Hour = 36'000'000'000;
  // The comparison takes indices into this array, so the order of the Add calls has to match the
  // enum below: the three files at 0 to 2, the missing one at 3 and the folder at 4.
  AutoArray<RString> paths;
  const struct {
    const char *name;
    uint64_t time;
  } files[] = {{"old", Day}, {"new", Day + Hour}, {"same", Day}};
  for (const auto &file : files) {
    const std::string path = dir.Write(file.name, "x");
    ASSERT_TRUE(Platform::SetFileWriteTime(path, file.time));
    paths.Add(RString(path.c_str()));
  }
  paths.Add(RString((dir / "none").c_str()));
  ASSERT_TRUE(Platform::CreateFolders(dir / "folder"));
  paths.Add(RString((dir / "folder").c_str()));
  enum { Old, New, Same, None, Folder };
  struct Case {
    int a, b, sign;
  };
  const Case cases[] = {
      {Old, New, -1}, {New, Old, 1},   {Old, Same, -1}, {Same, Old, 1}, {Old, Old, 0},
      {None, Old, 1}, {Old, None, -1}, {None, Folder, -1}, {Folder, None, 1},
  };
  for (const Case &c : cases) {
    const int result = CompareFilesByTime(c.a, c.b, paths);
    // Just the sign counts. A result of 5 becomes 1 - 0 = 1 and -5 becomes 0 - 1 = -1, so the
    // function is free to return other magnitudes.
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " against " << c.b;
  }
  std::vector<int> order{None, New, Folder, Same, Old};
  // std::sort does not keep equal elements in order, so the tie between Old and Same (index 0
  // before 2) comes out the same way only because the comparison itself falls back to the index.
  std::sort(order.begin(), order.end(), [&](int a, int b) { return CompareFilesByTime(a, b, paths) < 0; });
  EXPECT_EQ(order, (std::vector<int>{Old, Same, New, None, Folder}));
}

// Notes the names whose read handles are dropped.
class FlushRecorder : public QIFileServerFunctions {
public:
  // The recorder puts itself in place of the global file functions while it lives and hands the
  // previous ones back on destruction. Nested recorders therefore have to end in reverse order.
  FlushRecorder() : _previous(GFileFunctions) { GFileFunctions = this; }
  ~FlushRecorder() override { GFileFunctions = _previous; }
  bool FlushReadHandle(const char *name) override {
    flushed.emplace_back(name);
    return true;
  }
  std::vector<std::string> flushed;

private:
  QIFileServerFunctions *_previous;
};

TEST(FlushFileHandleCallback, DropsTheEntrysHandleAndGoesOn) {
  FlushRecorder recorder;
  Platform::FolderEntry entry;
  entry.name = "Alpha.cfg";
  // Folder and name are joined as they are, so the folder carries its own closing slash. False
  // lets the walk go on.
  EXPECT_FALSE(FlushFileHandleCallback(RString("users/Alpha/"), entry, nullptr));
  EXPECT_EQ(recorder.flushed, (std::vector<std::string>{"users/Alpha/Alpha.cfg"}));
}

TEST(GetSensitivityValue, NamesWithoutCase) {
  struct Case {
    const char *name;
    int32_t value;
  };
  const Case cases[] = {{"low", 0}, {"medium", 1}, {"HIGH", 2}, {"Extreme", INT32_MIN}, {"", INT32_MIN}};
  for (const Case &c : cases) EXPECT_EQ(GetSensitivityValue(c.name), c.value) << c.name;
}

class ContinueBox : public uitest::UiTest {};

TEST_F(ContinueBox, OneContinueButtonOfNoDisplay) {
  Config("class RscMsgBox { class Bottom {"
         " class B1 { type = 1; idc = 1; x = 0.3; y = 0.56; w = 0.15; h = 0.04; text = \"OK\"; };"
         " class B2 { type = 1; idc = 2; x = 0.55; y = 0.56; w = 0.15; h = 0.04; text = \"Cancel\"; }; }; };\n");
  GLanguage = "English";
  const std::string csv = "LANGUAGE,English\nSTR_DISP_CONTINUE,Continue\n";
  QIStrStream table(csv.data(), static_cast<uint32_t>(csv.size()));
  LoadIntoStringtable("Global", table, 0.0f, true, false);
  Ref<MsgBox> box = CreateContinueMsgBox(RString("Saved"));
  ASSERT_TRUE(box);
  EXPECT_EQ(box->GetIDD(), -1);
  EXPECT_EQ(box->flags, 1);
  EXPECT_STREQ(box->text.Data(), "Saved");
  // The string table's text replaces the "OK" that the class gives to button 1.
  EXPECT_STREQ(GetTextContainer(box->GetCtrl(1))->GetText().Data(), "Continue");
  EXPECT_TRUE(box->GetCtrl(1)->IsVisible());
  EXPECT_FALSE(box->GetCtrl(2)->IsVisible());
  // The loaded table is global and would otherwise be found by later tests.
  ClearStringtables();
}

} // namespace
