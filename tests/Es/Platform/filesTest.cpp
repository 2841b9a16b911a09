#include "Es/Platform/clocks.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/liveTemporaries.hpp"
#include "Es/Platform/paths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/tempDir.hpp"

namespace fs = std::filesystem;
using namespace Platform;

namespace {

// Runs a test body with the working folder set to a temporary folder.
class WorkingFolder {
public:
  explicit WorkingFolder(const fs::path &folder) : _previous(fs::current_path()) { fs::current_path(folder); }
  ~WorkingFolder() { fs::current_path(_previous); }

private:
  fs::path _previous;
};

std::string ReadAll(std::string_view name) {
  FileHandle f = OpenRead(name);
  if (f == InvalidFile) return "<missing>";
  std::string text(4096, '\0');
  int64_t n = ReadFile(f, text.data(), text.size());
  CloseFile(f);
  text.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return text;
}

std::vector<std::string> Names(const std::vector<FolderEntry> &entries) {
  std::vector<std::string> names;
  for (const FolderEntry &e : entries) names.push_back(e.name + (e.isFolder ? "/" : ""));
  return names;
}

} // namespace

TEST(Paths, HostFormOfNames) {
  struct Case {
    const char *name;
    const char *host;
  } cases[] = {
      {"data\\tank.p3d", "data/tank.p3d"},
      {"\\data\\tank.p3d", "data/tank.p3d"},         // from the working folder
      {"\\\\data\\x", "data/x"},                      // several leading backslashes
      {"/opt/My Tools\\Bin\\x.exe", "/opt/My Tools/Bin/x.exe"}, // host path keeps '/'
      {"a\\\\b//c\\", "a/b/c"},
      {"/", "/"},
      {"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(ToHostPath(c.name), c.host) << c.name;
}

TEST(Paths, AbsoluteAndCanonicalForms) {
  testsupport::TempDir dir;
  dir.Write("real/file.txt", "x");
  fs::create_directory_symlink(dir.Path() / "real", dir.Path() / "link");
  WorkingFolder in(dir.Path());
  const std::string base = CurrentFolder();
  struct Case {
    const char *path;
    std::string absolute;
  } cases[] = {
      {"a/b", base + "/a/b"},          {"./a/../b", base + "/b"},  {"/x/./y/../z", "/x/z"},
      {"/..", "/"},                    {"a//b/", base + "/a/b"},   {"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(AbsoluteHostPath(c.path), c.absolute) << c.path;
  // Links of the part that exists are resolved; a missing rest is kept.
  EXPECT_EQ(CanonicalHostPath("link/file.txt"), CanonicalHostPath("real/file.txt"));
  EXPECT_EQ(CanonicalHostPath("link/new/x"), CanonicalHostPath("real") + "/new/x");
}

TEST(Paths, InsideAHostFolderComparesWholeComponents) {
  struct Case {
    const char *path, *folder;
    bool inside;
  } cases[] = {
      {"/a/b", "/a/b", true},  {"/a/b/c", "/a/b", true},  {"/a/b/c", "/a/b/", true}, {"/a/bc", "/a/b", false},
      {"/a", "/a/b", false},   {"/x/y", "/", true},        {"/a/b", "", false},
  };
  for (const Case &c : cases) EXPECT_EQ(IsInsideHostFolder(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST(Files, TwoNamesOfOneFolderHaveOneIdentity) {
  testsupport::TempDir dir;
  dir.Write("real/file.txt", "x");
  dir.Write("other/file.txt", "x");
  fs::create_directory_symlink(dir.Path() / "real", dir.Path() / "link");
  FileInfo real, link, other;
  ASSERT_TRUE(GetFileInfo((dir.Path() / "real").string(), real));
  ASSERT_TRUE(GetFileInfo((dir.Path() / "link").string(), link));
  ASSERT_TRUE(GetFileInfo((dir.Path() / "other").string(), other));
  EXPECT_EQ(link.device, real.device);
  EXPECT_EQ(link.index, real.index);
  EXPECT_NE(other.index, real.index);
}

TEST(Paths, SameSeparatedNameTakesBothSeparatorsAlike) {
  struct Case {
    const char *a, *b;
    bool same;
  } cases[] = {
      {"src/a\\b.p3d", "src\\a\\b.p3d", true},
      {"src/a/b.p3d", "src/a/b.p3d", true},
      {"", "", true},
      {"src\\a", "src\\A", false}, // case counts
      {"src\\ab", "src\\a", false},
      {"src\\a", "srcXa", false},   // only a separator stands for a separator
  };
  for (const Case &c : cases) {
    EXPECT_EQ(SameSeparatedName(c.a, c.b), c.same) << c.a << " " << c.b;
    EXPECT_EQ(SameSeparatedName(c.b, c.a), c.same) << c.b << " " << c.a;
  }
}

TEST(Paths, WildcardFilters) {
  struct Case {
    const char *pattern, *name;
    bool match;
  } cases[] = {
      {"*.p3d", "Tank.P3D", true}, {"*.p3d", "tank.p3d.bak", false}, {"*.*", "noextension", true},
      {"*", "x", true},            {"t?nk.*", "TANK.paa", true},      {"t?nk.*", "tnk.paa", false},
      {"*a*b", "xxaxxb", true},    {"*a*b", "xxaxxbc", false},        {"", "anything", true},
      {"*.bin", "*a.bin", true}, // a host name may hold a star; the filter still takes it
  };
  for (const Case &c : cases) EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(Paths, CompareNoCaseFoldsAsciiLettersOnly) {
  EXPECT_EQ(CompareNoCase("Data\\X", "data\\x"), 0);
  EXPECT_NE(CompareNoCase("\xC4", "\xE4"), 0); // Latin-1 letters do not fold
  EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
  EXPECT_LT(CompareNoCase("ab", "ABC"), 0);
  // '_' lies between the upper- and lower-case letters; letters fold to lower
  // case, so it sorts before every letter (as the C run-time's stricmp does).
  EXPECT_LT(CompareNoCase("_", "B"), 0);
}

TEST(Files, DataNameMatchesFileOfAnyCase) {
  testsupport::TempDir dir;
  dir.Write("Data/Tank.P3D", "tank");
  WorkingFolder wf(dir.Path());
  EXPECT_EQ(ReadAll("data\\tank.p3d"), "tank");
  EXPECT_EQ(ReadAll("\\DATA\\TANK.p3d"), "tank"); // leading '\' = from the working folder
  EXPECT_EQ(ResolvePath("data\\tank.p3d"), "Data/Tank.P3D");
}

TEST(Files, HostPathWithSpacesAndMixedCaseFolders) {
  testsupport::TempDir dir;
  dir.Write("My Data/Sub Folder/Read Me.TXT", "hello");
  std::string name = dir.Path().string() + "\\my data\\SUB FOLDER/read me.txt";
  EXPECT_EQ(ReadAll(name), "hello");
  FileInfo info;
  ASSERT_TRUE(GetFileInfo(dir.Path().string() + "/MY DATA", info));
  EXPECT_TRUE(info.isFolder);
}

TEST(Files, AmbiguousMatchTakesFirstInByteOrder) {
  testsupport::TempDir dir;
  dir.Write("x/a.txt", "lower");
  dir.Write("x/A.TXT", "upper");
  dir.Write("x/A.txt", "mixed");
  std::string host = ResolvePath(dir.Path().string() + "/X/a.Txt");
  EXPECT_EQ(HostFileName(host), "A.TXT");
  EXPECT_EQ(ReadAll(dir.Path().string() + "/x/a.txt"), "lower"); // exists as written
}

TEST(Files, NewFileGoesIntoExistingFolderOfOtherCase) {
  testsupport::TempDir dir;
  fs::create_directories(dir.Path() / "Out Put");
  WorkingFolder wf(dir.Path());
  FileHandle f = OpenWrite("OUT PUT\\New.bin");
  ASSERT_NE(f, InvalidFile);
  ASSERT_TRUE(WriteFile(f, "abc", 3));
  CloseFile(f);
  EXPECT_EQ(testsupport::TempDir::Read((dir.Path() / "Out Put" / "New.bin").string()), "abc");
  // Writing again through another case overwrites the same file.
  f = OpenWrite("out put\\NEW.BIN");
  ASSERT_NE(f, InvalidFile);
  CloseFile(f);
  EXPECT_EQ(fs::file_size(dir.Path() / "Out Put" / "New.bin"), 0u);
}

TEST(Files, AppendKeepsContentAndReadAtReadsAtOffset) {
  testsupport::TempDir dir;
  std::string name = dir / "log.txt";
  FileHandle f = OpenAppend(name);
  ASSERT_NE(f, InvalidFile);
  WriteFile(f, "one ", 4);
  CloseFile(f);
  f = OpenAppend(name);
  WriteFile(f, "two", 3);
  CloseFile(f);
  f = OpenRead(name);
  char buffer[16] = {};
  EXPECT_EQ(ReadFileAt(f, buffer, sizeof buffer, 4), 3);
  EXPECT_STREQ(buffer, "two");
  uint64_t size = 0;
  EXPECT_TRUE(GetFileSize(f, size));
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(SeekFile(f, -3, SeekOrigin::End), 4);
  CloseFile(f);
}

TEST(Files, OpenForReadingGivesTheSizeAndReadsToTheEnd) {
  testsupport::TempDir dir;
  std::string name = dir.Write("Some Folder/Data.bin", std::string(5000, 'x') + "end");
  uint64_t size = 0;
  FileHandle f = OpenRead(dir / "some folder/DATA.bin", size);
  ASSERT_NE(f, InvalidFile);
  EXPECT_EQ(size, 5003u);
  // Reads of the file opened without blocking are whole reads.
  std::string content(8192, '\0');
  EXPECT_EQ(ReadFile(f, content.data(), content.size()), 5003);
  EXPECT_EQ(content.substr(5000, 3), "end");
  EXPECT_EQ(ReadFile(f, content.data(), content.size()), 0);
  CloseFile(f);
  size = 7;
  EXPECT_EQ(OpenRead(dir / "missing.bin", size), InvalidFile);
  EXPECT_EQ(size, 7u); // untouched by a failed open
}

TEST(Files, ScatteredReadFillsSpansInOrder) {
  testsupport::TempDir dir;
  std::string content(70000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 251);
  std::string name = dir.Write("scatter.bin", content);
  FileHandle f = OpenRead(name);
  ASSERT_NE(f, InvalidFile);
  struct Case {
    const char *what;
    std::vector<size_t> sizes;
    uint64_t offset;
  } cases[] = {
      {"three spans", {100, 4096, 7}, 5},
      {"an empty span between", {10, 0, 10}, 0},
      {"past the end", {4096, 4096}, content.size() - 5000},
      {"more spans than one call takes", std::vector<size_t>(100, 300), 1},
      {"wholly past the end", {16}, content.size()},
  };
  for (const Case &c : cases) {
    std::vector<std::string> buffers;
    std::vector<ReadSpan> spans;
    for (size_t size : c.sizes) buffers.emplace_back(size, '?');
    for (auto &buffer : buffers) spans.push_back({buffer.data(), buffer.size()});
    size_t asked = 0;
    for (size_t size : c.sizes) asked += size;
    const size_t expected = std::min<size_t>(asked, content.size() - c.offset);
    EXPECT_EQ(ReadFileAtScattered(f, spans.data(), spans.size(), c.offset), int64_t(expected)) << c.what;
    std::string joined;
    for (const auto &buffer : buffers) joined += buffer;
    EXPECT_EQ(joined.substr(0, expected), content.substr(c.offset, expected)) << c.what;
    EXPECT_EQ(joined.substr(expected), std::string(asked - expected, '?')) << c.what;
  }
  CloseFile(f);
  ReadSpan span{nullptr, 0};
  EXPECT_EQ(ReadFileAtScattered(InvalidFile, &span, 1, 0), -1);
}

TEST(Files, MappedViewsAtAnyOffset) {
  testsupport::TempDir dir;
  std::string content(10000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
  std::string name = dir.Write("big.bin", content);
  FileHandle f = OpenRead(name);
  ASSERT_NE(f, InvalidFile);
  FileView view;
  ASSERT_TRUE(MapFileView(f, 5001, 4999, view));
  EXPECT_EQ(std::string(static_cast<const char *>(view.data), view.size), content.substr(5001));
  UnmapFileView(view);
  EXPECT_EQ(view.data, nullptr);
  EXPECT_FALSE(MapFileView(f, 5001, 5000, view)); // past the end
  EXPECT_FALSE(MapFileView(f, 0, 0, view));
  EXPECT_EQ(view.data, nullptr);
  CloseFile(f);
}

TEST(Files, HandleIsNeverZeroEvenWithStandardInputClosed) {
  testsupport::TempDir dir;
  std::string name = dir.Write("x.txt", "x");
  int savedInput = ::dup(0);
  ASSERT_GE(savedInput, 0);
  ::close(0);
  FileHandle f = OpenRead(name);
  ::dup2(savedInput, 0);
  ::close(savedInput);
  EXPECT_GT(f, 2);
  CloseFile(f);
}

TEST(Files, ListingIsSortedIgnoringCaseAndFiltered) {
  testsupport::TempDir dir;
  for (const char *n : {"b.txt", "A.txt", "c.TXT", "a2.txt", "_x.txt", "skip.bin"}) dir.Write(std::string("d/") + n, n);
  fs::create_directories(dir.Path() / "d" / "B Folder.txt");
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(ListFolder(dir.Path().string() + "/D", "*.TXT", entries));
  // ' ' sorts before '.', '.' before '2', and '_' before the letters folded to lower case.
  std::vector<std::string> expected = {"_x.txt", "A.txt", "a2.txt", "B Folder.txt/", "b.txt", "c.TXT"};
  EXPECT_EQ(Names(entries), expected);

  ASSERT_TRUE(ListMatching(dir.Path().string() + "\\d\\*.bin", entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].size, 8u);
  EXPECT_FALSE(entries[0].isFolder);
}

// The listing without status gives the same names and kinds as the full one,
// links followed (a dangling link is a file), with no sizes or times.
TEST(Files, ListingOfNamesMatchesTheFullListing) {
  testsupport::TempDir dir;
  dir.Write("d/file.txt", "abc");
  fs::create_directories(dir.Path() / "d" / "Sub");
  fs::create_symlink(dir.Path() / "d" / "Sub", dir.Path() / "d" / "link to sub");
  fs::create_symlink(dir.Path() / "d" / "none", dir.Path() / "d" / "dangling");
  std::vector<FolderEntry> full, names;
  ASSERT_TRUE(ListFolder(dir.Path().string() + "/d", "*", full));
  ASSERT_TRUE(ListFolderNames(dir.Path().string() + "/d", "*", names));
  EXPECT_EQ(Names(names), Names(full));
  EXPECT_EQ(Names(names), (std::vector<std::string>{"dangling", "file.txt", "link to sub/", "Sub/"}));
  for (const FolderEntry &entry : names) {
    EXPECT_EQ(entry.size, 0u) << entry.name;
    EXPECT_EQ(entry.times.lastWrite, 0u) << entry.name;
  }
  EXPECT_FALSE(ListFolderNames(dir.Path().string() + "/none", "*", names));
}

TEST(Files, ListingOfDataFolderRelativeToWorkingFolder) {
  testsupport::TempDir dir;
  dir.Write("Addons/Zeta.pbo", "");
  dir.Write("Addons/alpha.pbo", "");
  WorkingFolder wf(dir.Path());
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(ListMatching("\\addons\\*.pbo", entries));
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"alpha.pbo", "Zeta.pbo"}));
  ASSERT_TRUE(ListMatching("*", entries));
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"Addons/"}));
}

TEST(Files, FailuresSetSystemErrorCodes) {
  testsupport::TempDir dir;
  dir.Write("f/file.txt", "x");
  dir.Write("full/inner.txt", "x");
  std::string base = dir.Path().string();
  ASSERT_EQ(::mkfifo((base + "/f/pipe").c_str(), 0600), 0);
  std::vector<FolderEntry> entries;
  struct Case {
    const char *what;
    std::function<bool()> call;
    uint32_t code;
  } cases[] = {
      {"open missing file", [&] { return OpenRead(base + "/f/missing.txt") != InvalidFile; }, ErrorFileNotFound},
      {"open in missing folder", [&] { return OpenRead(base + "/none/x.txt") != InvalidFile; }, ErrorPathNotFound},
      {"open below a file", [&] { return OpenRead(base + "/f/file.txt/x") != InvalidFile; }, ErrorPathNotFound},
      {"open a folder", [&] { return OpenRead(base + "/F") != InvalidFile; }, ErrorAccessDenied},
      // A FIFO with no writer would block an ordinary open for ever.
      {"open a FIFO", [&] { return OpenRead(base + "/f/pipe") != InvalidFile; }, ErrorAccessDenied},
      {"open a device", [&] { return OpenRead("/dev/zero") != InvalidFile; }, ErrorAccessDenied},
      {"open a FIFO, with size", [&] {
         uint64_t size = 0;
         return OpenRead(base + "/f/pipe", size) != InvalidFile;
       }, ErrorAccessDenied},
      {"write in missing folder", [&] { return OpenWrite(base + "/none/x.txt") != InvalidFile; }, ErrorPathNotFound},
      {"create existing folder", [&] { return CreateFolder(base + "/F"); }, ErrorAlreadyExists},
      {"create folder, parent missing", [&] { return CreateFolder(base + "/a/b"); }, ErrorPathNotFound},
      {"list missing folder", [&] { return ListFolder(base + "/none", "*", entries); }, ErrorPathNotFound},
      {"delete full folder", [&] { return DeleteFolder(base + "/full"); }, ErrorDirNotEmpty},
      {"delete missing file", [&] { return DeleteFile(base + "/f/none"); }, ErrorFileNotFound},
      {"info of missing file", [&] { return PathExists(base + "/f/none"); }, ErrorFileNotFound},
      {"copy onto existing", [&] { return CopyFile(base + "/f/file.txt", base + "/full/inner.txt", true); },
       ErrorFileExists},
  };
  for (const Case &c : cases) {
    SetLastError(12345);
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(GetLastError(), c.code) << c.what;
  }
  EXPECT_EQ(testsupport::TempDir::Read(base + "/full/inner.txt"), "x");
}

// A table whose every operation fails, one chosen at a time.
namespace faults {
const char *GFailing = "";
bool Now(const char *operation) { return std::string(GFailing) == operation; }
int OpenWrite(const char *path, int flags, unsigned mode) {
  return Now("openWrite") ? (errno = ENOSPC, -1) : HostFileOperations().openWrite(path, flags, mode);
}
long Write(int file, const void *data, size_t size) {
  return Now("write") ? (errno = ENOSPC, -1) : HostFileOperations().write(file, data, size);
}
int Flush(int file) { return Now("flush") ? (errno = ENOSPC, -1) : HostFileOperations().flush(file); }
int Rename(const char *from, const char *to) {
  return Now("rename") ? (errno = EROFS, -1) : HostFileOperations().rename(from, to);
}
int Remove(const char *path) { return Now("remove") ? (errno = EROFS, -1) : HostFileOperations().remove(path); }
} // namespace faults

TEST(Files, EveryWriteOperationCanFailThroughTheTable) {
  testsupport::TempDir dir;
  std::string target = dir.Write("t.bin", "old");
  FileOperations previous =
      SetFileOperations({faults::OpenWrite, faults::Write, faults::Flush, faults::Rename, faults::Remove});
  struct Case {
    const char *operation;
    std::function<bool()> call;
    uint32_t code;
  } cases[] = {
      {"openWrite", [&] { return WriteFileAtomic(target, "new", 3); }, ErrorHandleDiskFull},
      {"write", [&] { return WriteFileAtomic(target, "new", 3); }, ErrorHandleDiskFull},
      {"flush", [&] { return WriteFileAtomic(target, "new", 3); }, ErrorHandleDiskFull},
      {"rename", [&] { return WriteFileAtomic(target, "new", 3); }, ErrorWriteProtect},
      {"rename", [&] { return RenameFile(target, dir / "u.bin"); }, ErrorWriteProtect},
      {"remove", [&] { return DeleteFile(target); }, ErrorWriteProtect},
      {"openWrite", [&] { return OpenWrite(dir / "plain.bin") != InvalidFile; }, ErrorHandleDiskFull},
  };
  for (const Case &c : cases) {
    faults::GFailing = c.operation;
    EXPECT_FALSE(c.call()) << c.operation;
    EXPECT_EQ(GetLastError(), c.code) << c.operation;
    EXPECT_EQ(testsupport::TempDir::Read(target), "old") << c.operation;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1) << c.operation;
  }
  faults::GFailing = "";
  EXPECT_TRUE(WriteFileAtomic(target, "new", 3));
  EXPECT_EQ(testsupport::TempDir::Read(target), "new");
  SetFileOperations(previous);
}

TEST(Errors, HostErrorsMapOntoSystemCodes) {
  struct Case {
    int err;
    uint32_t code;
  } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EACCES, 5}, {EPERM, 5}, {ENOSPC, 39}, {EEXIST, 80}, {ENOTEMPTY, 145}};
  for (const Case &c : cases) EXPECT_EQ(ErrorFromErrno(c.err), c.code) << c.err;
  EXPECT_EQ(ErrorText(ErrorFileNotFound), "The system cannot find the file specified.");
  EXPECT_EQ(ErrorText(999999), "");
}

TEST(Errors, LastErrorTextFallsBackWithoutAnErrorOrItsText) {
  struct Case {
    uint32_t code;
    const char *text;
  } cases[] = {{ErrorHandleDiskFull, "The disk is full."}, {ErrorSuccess, "fallback"}, {999999, "fallback"}};
  for (const Case &c : cases) {
    SetLastError(c.code);
    EXPECT_EQ(LastErrorText("fallback"), c.text) << c.code;
  }
  SetLastError(ErrorSuccess);
}

TEST(Errors, LastErrorIsKeptPerThread) {
  SetLastError(ErrorAccessDenied);
  uint32_t seen = 1;
  std::thread other([&] {
    seen = GetLastError();
    SetLastError(ErrorFileNotFound);
  });
  other.join();
  EXPECT_EQ(seen, ErrorSuccess);
  EXPECT_EQ(GetLastError(), ErrorAccessDenied);
}

TEST(Files, AtomicWriterReplacesTargetOnlyOnCommit) {
  testsupport::TempDir dir;
  std::string target = dir.Write("Out/Model.p3d", "old");
  {
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(dir.Path().string() + "/out/model.P3D"));
    EXPECT_EQ(writer.TargetPath(), target);
    ASSERT_TRUE(writer.Write("new, longer", 11));
    EXPECT_EQ(testsupport::TempDir::Read(target), "old"); // readers still see the old file
    // No commit: the run failed.
  }
  EXPECT_EQ(testsupport::TempDir::Read(target), "old");
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(ListFolder(dir.Path().string() + "/Out", "*", entries));
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"Model.p3d"})); // no temporary file left

  ASSERT_TRUE(WriteFileAtomic(target, "new", 3));
  EXPECT_EQ(testsupport::TempDir::Read(target), "new");
  ASSERT_TRUE(ListFolder(dir.Path().string() + "/Out", "*", entries));
  EXPECT_EQ(entries.size(), 1u);
  EXPECT_FALSE(WriteFileAtomic(dir.Path().string() + "/missing/x.bin", "x", 1));
  EXPECT_EQ(GetLastError(), ErrorPathNotFound);
}

// Every name the file system takes can be a target: the temporary beside it
// keeps within the name limit however long the target's name is.
TEST(Files, AtomicWriterWritesTargetsNamedUpToTheNameLimit) {
  testsupport::TempDir dir;
  for (size_t length : {5u, 200u, 240u, 244u, 250u, 255u}) {
    const std::string name = std::string(length - 4, 'n') + ".paa";
    const std::string target = dir.Path().string() + "/" + name;
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(target)) << length << " " << ErrorText(GetLastError());
    EXPECT_LE(fs::path(writer.TemporaryPath()).filename().string().size(), 255u);
    ASSERT_TRUE(writer.Write("data", 4));
    ASSERT_TRUE(writer.Commit()) << length;
    EXPECT_EQ(testsupport::TempDir::Read(target), "data") << length;
  }
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(ListFolder(dir.Path().string(), "*", entries));
  EXPECT_EQ(entries.size(), 6u); // the targets, no temporary
}

// Temporaries whose process has gone are removed from a folder before the
// first write into it, and on request, whichever target they were for; a
// live process's temporary and names of other patterns stay.
TEST(Files, StaleTemporariesOfEndedProcessesAreRemoved) {
  testsupport::TempDir dir;
  const std::string live = "b.paa.~tmp" + std::to_string(::getppid()) + "-0";
  // No process has this id: it is above the largest the host gives.
  for (const char *name : {"sub/a.p3d.~tmp4999999-0", "sub/other.~tmp4999999-12"}) dir.Write(name, "left");
  for (const std::string &name : {"sub/" + live, std::string("sub/keep.~tmp4999999-x"), std::string("sub/keep.~tmp")})
    dir.Write(name, "kept");
  RemoveStaleTemporariesIn(dir.Path().string() + "/sub");
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(ListFolder(dir.Path().string() + "/sub", "*", entries));
  std::vector<std::string> expected{live, "keep.~tmp", "keep.~tmp4999999-x"};
  std::sort(expected.begin(), expected.end(), [](const std::string &a, const std::string &b) {
    return CompareNoCase(a, b) < 0;
  });
  EXPECT_EQ(Names(entries), expected);

  dir.Write("other/c.bin.~tmp4999999-3", "left");
  ASSERT_TRUE(WriteFileAtomic(dir.Path().string() + "/other/d.bin", "x", 1));
  EXPECT_FALSE(fs::exists(dir / "other/c.bin.~tmp4999999-3"));
}

// An interrupt in the middle of a write removes its temporary and ends the
// process as the signal would; a program that handles the signal itself
// keeps its handler.
TEST(Files, AnInterruptRemovesTheTemporaryOfAWriteInProgress) {
  testsupport::TempDir dir;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const std::string target = dir.Path().string() + "/out" + std::to_string(signal) + ".paa";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RemoveTemporariesOnInterrupt();
      AtomicFileWriter writer;
      if (!writer.Open(target) || !writer.Write("part", 4)) ::_exit(3);
      ::raise(signal);
      ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << " " << status;
    std::vector<FolderEntry> entries;
    ASSERT_TRUE(ListFolder(dir.Path().string(), "*", entries));
    EXPECT_TRUE(entries.empty()) << signal << " " << (entries.empty() ? "" : entries[0].name);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGINT, SIG_IGN);
    RemoveTemporariesOnInterrupt();
    ::raise(SIGINT);
    ::_exit(5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status;
}

// An interrupt that arrives after a temporary is created and before it is
// noted waits until it is noted, and then removes it.
TEST(Files, AnInterruptBetweenCreatingAndNotingATemporaryStillRemovesIt) {
  testsupport::TempDir dir;
  const std::string temporary = dir.Path().string() + "/out.paa.~tmp1-1";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RemoveTemporariesOnInterrupt();
    {
      InterruptsDeferred deferred;
      const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      if (file < 0) ::_exit(3);
      ::raise(SIGTERM);
      NoteLiveTemporary(temporary.c_str());
    }
    ::_exit(4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_FALSE(fs::exists(temporary));
}

// A target that is no regular file is written in place: a rename over it
// would replace the pipe or device, and its own write errors must show.
TEST(Files, AtomicWriterWritesDevicesAndPipesInPlace) {
  testsupport::TempDir dir;
  std::string pipe = dir.Path().string() + "/pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(WriteFileAtomic(pipe, "x", 1)) << "nobody reads the pipe: no wait, a failure";
  int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(WriteFileAtomic(pipe, "data", 4));
  char got[8] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 4);
  EXPECT_EQ(std::string(got, 4), "data");
  ::close(reader);
  struct stat st;
  ASSERT_EQ(::stat(pipe.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(ListFolder(dir.Path().string(), "*", entries));
  EXPECT_EQ(entries.size(), 1u) << "no temporary file beside it";

  // A device that refuses the write: the failure and its reason reach the caller.
  if (::stat("/dev/full", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/full";
  AtomicFileWriter writer;
  ASSERT_TRUE(writer.Open("/dev/full"));
  EXPECT_TRUE(writer.WritesInPlace());
  EXPECT_FALSE(writer.Write("x", 1));
  EXPECT_EQ(GetLastError(), ErrorHandleDiskFull);
  EXPECT_FALSE(writer.Commit());
  ASSERT_EQ(::stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A target the user named is written through its links: the links stay, the
// file they lead to gets the new bytes (created when missing), and no
// temporary is left anywhere.
TEST(Files, AtomicWriterFollowsLinksOfNamedTargets) {
  struct Case {
    const char *what;
    std::vector<std::pair<std::string, std::string>> links; // name -> link text
    const char *written;                                      // the file that must hold the bytes
  };
  const Case cases[] = {
      {"link to a file", {{"link.txt", "real.txt"}}, "real.txt"},
      {"link to a link", {{"link.txt", "middle.txt"}, {"middle.txt", "real.txt"}}, "real.txt"},
      {"dangling link", {{"link.txt", "sub/new.txt"}}, "sub/new.txt"},
      {"link into another folder", {{"link.txt", "../other/real.txt"}}, "../other/real.txt"},
  };
  for (const Case &c : cases) {
    testsupport::TempDir dir;
    std::string folder = dir / "here";
    dir.Write("here/real.txt", "old");
    dir.Write("other/real.txt", "old");
    fs::create_directories(folder + "/sub");
    for (const auto &[name, text] : c.links) fs::create_symlink(text, folder + "/" + name);
    ASSERT_TRUE(WriteFileAtomic(folder + "/link.txt", "new", 3, TargetLinks::Follow)) << c.what;
    EXPECT_EQ(testsupport::TempDir::Read(folder + "/" + c.written), "new") << c.what;
    for (const auto &[name, text] : c.links) {
      EXPECT_TRUE(fs::is_symlink(folder + "/" + name)) << c.what << ": " << name << " stays a link";
      EXPECT_EQ(fs::read_symlink(folder + "/" + name).string(), text) << c.what;
    }
    for (const char *sub : {"here", "here/sub", "other"})
      for (const auto &entry : fs::directory_iterator(dir / sub))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
            << c.what << ": " << entry.path() << " left behind";
  }

  // A link that leads in a circle fails with the host's reason; nothing is written.
  testsupport::TempDir dir;
  fs::create_symlink("b", dir / "a");
  fs::create_symlink("a", dir / "b");
  EXPECT_FALSE(WriteFileAtomic(dir / "a", "x", 1, TargetLinks::Follow));
  EXPECT_TRUE(fs::is_symlink(dir / "a"));
}

// What is no regular file, reached by name or through a link, is written in
// place; a name of one of the process's descriptors writes to that descriptor.
TEST(Files, AtomicWriterWritesSpecialTargetsInPlace) {
  testsupport::TempDir dir;
  std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("pipe", dir / "to-pipe");
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(WriteFileAtomic(dir / "to-pipe", "piped", 5, TargetLinks::Follow));
  char got[16] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 5);
  EXPECT_EQ(std::string(got, 5), "piped");
  ::close(reader);
  EXPECT_TRUE(fs::is_symlink(dir / "to-pipe"));
  EXPECT_TRUE(fs::is_fifo(fifo));

  // A device through a link: the device takes the bytes and stays a device.
  fs::create_symlink("/dev/null", dir / "to-null");
  AtomicFileWriter device;
  ASSERT_TRUE(device.Open(dir / "to-null", TargetLinks::Follow));
  EXPECT_TRUE(device.WritesInPlace());
  EXPECT_EQ(device.TargetPath(), "/dev/null");
  ASSERT_TRUE(device.Write("x", 1));
  EXPECT_TRUE(device.Commit());
  EXPECT_TRUE(fs::is_symlink(dir / "to-null"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  // The process's own descriptor, by each of its names, also through a link.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string number = std::to_string(ends[1]);
  fs::create_symlink("/proc/self/fd/" + number, dir / "to-descriptor");
  for (const std::string &name : {"/proc/self/fd/" + number, "/dev/fd/" + number,
                                  "/proc/" + std::to_string(::getpid()) + "/fd/" + number, dir / "to-descriptor"}) {
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(name, TargetLinks::Follow)) << name;
    EXPECT_TRUE(writer.WritesInPlace()) << name;
    ASSERT_TRUE(writer.Write("fd", 2)) << name;
    EXPECT_TRUE(writer.Commit()) << name;
    char two[2] = {};
    EXPECT_EQ(::read(ends[0], two, 2), 2) << name;
    EXPECT_EQ(std::string(two, 2), "fd") << name;
  }
  ::close(ends[0]);
  ::close(ends[1]);
  EXPECT_TRUE(fs::is_symlink(dir / "to-descriptor"));
  // A descriptor that is not open names nothing.
  EXPECT_FALSE(WriteFileAtomic("/proc/self/fd/" + number, "x", 1, TargetLinks::Follow));
}

// Inside a tree the program owns, a link in the way is replaced by the new
// file and never followed: neither the file it names nor a device it leads to
// is touched.
TEST(Files, AtomicWriterReplacesLinksInsideOwnTree) {
  testsupport::TempDir dir;
  std::string outside = dir.Write("outside.txt", "keep");
  fs::create_directories(dir / "tree");
  fs::create_symlink(outside, dir / "tree/file.txt");
  fs::create_symlink("/dev/null", dir / "tree/device.txt");
  fs::create_symlink(dir / "nothere.txt", dir / "tree/dangling.txt");
  for (const char *name : {"tree/file.txt", "tree/device.txt", "tree/dangling.txt"}) {
    ASSERT_TRUE(WriteFileAtomic(dir / name, "new", 3)) << name;
    EXPECT_FALSE(fs::is_symlink(dir / name)) << name;
    EXPECT_EQ(testsupport::TempDir::Read(dir / name), "new") << name;
  }
  std::string source = dir.Write("source.txt", "copied");
  fs::create_symlink(outside, dir / "tree/link-copy.txt");
  ASSERT_TRUE(CopyFile(source, dir / "tree/link-copy.txt", false));
  EXPECT_FALSE(fs::is_symlink(dir / "tree/link-copy.txt"));
  EXPECT_EQ(testsupport::TempDir::Read(dir / "tree/link-copy.txt"), "copied");
  EXPECT_EQ(testsupport::TempDir::Read(outside), "keep");
  EXPECT_FALSE(fs::exists(dir / "nothere.txt"));
}

// Below the root of an owned tree no link on the way is followed, whichever
// write makes the file or folder: a link where a folder should be becomes a
// real folder, and what it named is left alone. The root may be a link.
TEST(Files, OwnedTreeFollowsNoLinkBelowItsRoot) {
  struct LinkCase {
    const char *what;
    const char *text; // the link tree/m holds
  } links[] = {
      {"a folder link", "../outside"},
      {"a link to a link", "../hop"},
      {"a dangling link", "../nothere"},
      {"a link to a folder inside the tree", "n"},
  };
  struct Writer {
    const char *what;
    std::function<bool(const std::string &path, const std::string &source)> write;
    bool makesFolder;
  } writers[] = {
      {"WriteFileAtomic", [](const std::string &p, const std::string &) { return WriteFileAtomic(p, "new", 3); }, false},
      {"WriteFileAtomic following links",
       [](const std::string &p, const std::string &) { return WriteFileAtomic(p, "new", 3, TargetLinks::Follow); },
       false},
      {"CopyFile", [](const std::string &p, const std::string &s) { return CopyFile(s, p, false); }, false},
      {"OpenWriteReplacingLink",
       [](const std::string &p, const std::string &) {
         FileHandle f = OpenWriteReplacingLink(p);
         return f != InvalidFile && WriteFile(f, "new", 3) && CloseFile(f);
       },
       false},
      {"CreateFolders", [](const std::string &p, const std::string &) { return CreateFolders(p); }, true},
      {"CreateFolder", [](const std::string &p, const std::string &) { return CreateFolder(p); }, true},
  };
  for (bool rootIsALink : {false, true}) {
    for (const LinkCase &link : links) {
      for (const Writer &writer : writers) {
        const std::string what = std::string(link.what) + ", " + writer.what + (rootIsALink ? ", root a link" : "");
        testsupport::TempDir dir;
        dir.Write("outside/keep.txt", "keep");
        dir.Write("real/n/keep.txt", "keep");
        const std::string source = dir.Write("source.txt", "new");
        fs::create_directory_symlink("outside", dir / "hop");
        fs::create_directory_symlink(link.text, dir / "real/m");
        if (rootIsALink) fs::create_directory_symlink("real", dir / "tree");
        const std::string root = dir / (rootIsALink ? "tree" : "real");
        OwnedTree tree(root);
        // Folders are made one level below m, files in m.
        const std::string target = root + (writer.makesFolder ? "/m/made" : "/m/file.txt");
        ASSERT_TRUE(writer.write(target, source)) << what << ": " << ErrorText(GetLastError());
        EXPECT_FALSE(fs::is_symlink(dir / "real/m")) << what;
        EXPECT_TRUE(fs::is_directory(dir / "real/m")) << what;
        if (writer.makesFolder) {
          EXPECT_TRUE(fs::is_directory(dir / "real/m/made")) << what;
        } else {
          EXPECT_EQ(testsupport::TempDir::Read(dir / "real/m/file.txt"), "new") << what;
        }
        for (const char *folder : {"outside", "real/n"}) {
          std::vector<std::string> names;
          for (const auto &entry : fs::directory_iterator(dir / folder)) names.push_back(entry.path().filename());
          EXPECT_EQ(names, std::vector<std::string>{"keep.txt"}) << what << ": " << folder;
        }
        EXPECT_TRUE(fs::is_symlink(dir / "hop")) << what;
        EXPECT_FALSE(fs::exists(dir / "nothere")) << what;
        EXPECT_TRUE(!rootIsALink || fs::is_symlink(dir / "tree")) << what;
      }
    }
  }
}

// Deeper in an owned tree each folder on the way is checked, a link under a
// file's own name is replaced whatever the write asks for, and outside the
// tree (or once it is let go) links are followed as before.
TEST(Files, OwnedTreeChecksEveryFolderAndEndsWithTheTree) {
  testsupport::TempDir dir;
  dir.Write("outside/keep.txt", "keep");
  fs::create_directories(dir / "tree/a/b");
  fs::create_directory_symlink(dir / "outside", dir / "tree/a/b/c");
  fs::create_symlink(dir / "outside/keep.txt", dir / "tree/a/name.txt");
  fs::create_directories(dir / "user");
  fs::create_directory_symlink(dir / "outside", dir / "user/link");
  {
    OwnedTree tree(dir / "tree");
    EXPECT_TRUE(CreateFolders(dir / "tree/a/b/c/d/e"));
    EXPECT_TRUE(fs::is_directory(dir / "tree/a/b/c/d/e"));
    EXPECT_FALSE(fs::is_symlink(dir / "tree/a/b/c"));
    ASSERT_TRUE(WriteFileAtomic(dir / "tree/a/name.txt", "new", 3, TargetLinks::Follow));
    EXPECT_FALSE(fs::is_symlink(dir / "tree/a/name.txt"));
    // A missing folder is not made by a file's write, and a file where a
    // folder should be stays a file.
    EXPECT_FALSE(WriteFileAtomic(dir / "tree/missing/x.txt", "x", 1));
    EXPECT_EQ(GetLastError(), ErrorPathNotFound);
    EXPECT_FALSE(CreateFolders(dir / "tree/a/name.txt"));
    EXPECT_EQ(GetLastError(), ErrorAlreadyExists);
    EXPECT_FALSE(WriteFileAtomic(dir / "tree/a/name.txt/x", "x", 1));
    // A name that climbs out of the checked folders is refused.
    EXPECT_FALSE(WriteFileAtomic(dir / "tree/a/b/c/../../../../outside/up.txt", "x", 1));
    EXPECT_EQ(GetLastError(), ErrorAccessDenied);
    // A path outside the tree writes through its links.
    ASSERT_TRUE(WriteFileAtomic(dir / "user/link/through.txt", "x", 1));
  }
  EXPECT_EQ(testsupport::TempDir::Read(dir / "outside/keep.txt"), "keep");
  EXPECT_EQ(testsupport::TempDir::Read(dir / "outside/through.txt"), "x");
  EXPECT_FALSE(fs::exists(dir / "outside/d"));
  EXPECT_FALSE(fs::exists(dir / "outside/up.txt"));
  // Let go, the tree is written as any folder.
  fs::create_directory_symlink(dir / "outside", dir / "tree/later");
  ASSERT_TRUE(WriteFileAtomic(dir / "tree/later/after.txt", "x", 1));
  EXPECT_EQ(testsupport::TempDir::Read(dir / "outside/after.txt"), "x");
}

TEST(Files, TimesAndCopies) {
  testsupport::TempDir dir;
  std::string source = dir.Write("src.bin", "12345");
  uint64_t stamp = FileTimeFromTimeT(1000000000) + 1234500; // with a fraction of a second
  ASSERT_TRUE(SetFileWriteTime(source, stamp));
  FileInfo info;
  ASSERT_TRUE(GetFileInfo(source, info));
  EXPECT_EQ(info.size, 5u);
  EXPECT_EQ(info.times.lastWrite, stamp);
  EXPECT_EQ(TimeTFromFileTime(info.times.lastWrite), 1000000000u);

  ASSERT_TRUE(CopyFile(source, dir / "copy.bin", false));
  EXPECT_EQ(testsupport::TempDir::Read(dir / "copy.bin"), "12345");
  FileHandle f = OpenRead(dir / "copy.bin");
  FileTimes times;
  ASSERT_TRUE(GetFileTimes(f, times));
  CloseFile(f);
  EXPECT_EQ(times.lastWrite, stamp);
}

TEST(Files, ReadOnlyFilesCanBeMadeWritableAndDeleted) {
  testsupport::TempDir dir;
  std::string name = dir.Write("ro.txt", "x");
  fs::permissions(name, fs::perms::owner_read);
  FileInfo info;
  ASSERT_TRUE(GetFileInfo(name, info));
  EXPECT_TRUE(info.readOnly);
  if (::geteuid() != 0) {
    EXPECT_FALSE(IsReadWriteAccessible(name));
  }
  ASSERT_TRUE(MakeWritable(name));
  EXPECT_TRUE(IsReadWriteAccessible(name));
  EXPECT_TRUE(DeleteFile(name));
  EXPECT_FALSE(FileExists(name));
}

TEST(Files, FoldersAndRenames) {
  testsupport::TempDir dir;
  std::string base = dir.Path().string();
  ASSERT_TRUE(CreateFolders(base + "\\New Folder\\Deeper\\Deepest"));
  EXPECT_TRUE(CreateFolders(base + "/new folder/DEEPER")); // exists already
  EXPECT_TRUE(FolderExists(base + "/New Folder/Deeper/Deepest"));
  dir.Write("New Folder/a.txt", "a");
  dir.Write("New Folder/b.txt", "b");
  ASSERT_TRUE(RenameFile(base + "/new folder/A.TXT", base + "/NEW FOLDER/b.txt")); // replaces b
  EXPECT_EQ(testsupport::TempDir::Read(base + "/New Folder/b.txt"), "a");
  EXPECT_FALSE(FileExists(base + "/New Folder/a.txt"));
  EXPECT_FALSE(RenameFile(base + "/New Folder/b.txt", base + "/none/b.txt"));
  EXPECT_EQ(GetLastError(), ErrorPathNotFound);
}

TEST(Files, CurrentFolderFollowsSetCurrentFolder) {
  testsupport::TempDir dir;
  fs::create_directories(dir.Path() / "Work Dir");
  fs::path previous = fs::current_path();
  ASSERT_TRUE(SetCurrentFolder(dir.Path().string() + "/work dir"));
  EXPECT_EQ(fs::path(CurrentFolder()), fs::canonical(dir.Path() / "Work Dir"));
  fs::current_path(previous);
  EXPECT_FALSE(SetCurrentFolder(dir.Path().string() + "/none"));
  EXPECT_EQ(GetLastError(), ErrorPathNotFound);
}

TEST(Paths, ParentComponentsAreFoundInEitherSeparator) {
  struct Case {
    const char *name;
    bool parent;
  } cases[] = {
      {"..", true},          {"..\\x", true},   {"a/../b", true}, {"a\\b\\..", true},
      {"a..b\\c", false},    {"...\\x", false}, {".\\x", false},  {"a\\.. b", false},
      {"", false},           {"data\\tank.p3d", false},
  };
  for (const Case &c : cases) EXPECT_EQ(Platform::HasParentComponent(c.name), c.parent) << c.name;
}

// A whole small file is read by data name, within its size bound; what is no
// regular file (a folder, a FIFO, one with a writer and data waiting too) is
// refused without blocking. ReadSmallFile, which reads without the status
// when one read holds the file, gives the same answers, on both sides of its
// one read's room (16 KB).
// Names looked up in an open folder answer as the same names looked up in
// full, whatever the name (an entry as written, another case, a deeper or
// outside name, a folder, a FIFO, one that only looks like an entry) and
// after each kind of change to the files while the folder is held open; so
// do names in a folder only named.
TEST(Files, NamesInAnOpenFolderAnswerAsTheFullNames) {
  testsupport::TempDir dir;
  dir.Write("Data/four.txt", "abcd");
  dir.Write("Data/Mixed.TXT", "mixed");
  dir.Write("Data/sub/inner.txt", "inner");
  dir.Write("Data/a/b.txt", "deeper");
  dir.Write("Data/a\\b.txt", "a backslash in the host name");
  dir.Write("Other/four.txt", "other");
  dir.Write("Atad/four.txt", "a folder name as long as the open one");
  ASSERT_EQ(::mkfifo((dir / "Data/pipe").c_str(), 0600), 0);
  WorkingFolder working(dir.Path());
  const char *names[] = {"Data/four.txt", "Data\\four.txt", "\\Data\\four.txt", "data\\FOUR.txt",
                         "Data/mixed.txt", "Data/none.txt", "Data/sub", "Data/sub/inner.txt",
                         "Data\\a\\b.txt", "Data/pipe", "Other/four.txt", "Atad/four.txt", "Data/.", "Data/..",
                         "Data/./four.txt", "Data", ""};
  auto compare = [&](const OpenFolder &folder, const char *when) {
    for (const char *name : names) {
      FileInfo full, in;
      const bool fullOk = GetFileInfo(name, full);
      const uint32_t fullError = GetLastError();
      const bool inOk = GetFileInfo(folder, name, in);
      EXPECT_EQ(inOk, fullOk) << when << " " << name;
      EXPECT_EQ(GetLastError(), fullError) << when << " " << name;
      if (inOk && fullOk) {
        EXPECT_EQ(in.isFolder, full.isFolder) << when << " " << name;
        EXPECT_EQ(in.size, full.size) << when << " " << name;
        EXPECT_EQ(in.times.lastWrite, full.times.lastWrite) << when << " " << name;
        EXPECT_EQ(in.index, full.index) << when << " " << name;
      }
      std::string fullText = "old", inText = "old";
      const bool fullRead = ReadSmallFile(name, fullText, 1u << 20);
      const uint32_t fullReadError = GetLastError();
      EXPECT_EQ(ReadSmallFile(folder, name, inText, 1u << 20), fullRead) << when << " " << name;
      EXPECT_EQ(GetLastError(), fullReadError) << when << " " << name;
      EXPECT_EQ(inText, fullText) << when << " " << name;
    }
  };
  OpenFolder data("Data"), dataWithSeparator("Data\\"), otherCase("data"), none("None"), working0("");
  OpenFolder named("Data", false), namedNone("None", false);
  EXPECT_FALSE(named.IsOpen());
  EXPECT_TRUE(named.HasEntries());
  EXPECT_EQ(named.EntryOf("Data/four.txt"), "Data/four.txt");
  EXPECT_TRUE(data.IsOpen());
  EXPECT_TRUE(dataWithSeparator.IsOpen());
  EXPECT_FALSE(otherCase.IsOpen()); // opened only as written
  EXPECT_FALSE(none.IsOpen());
  EXPECT_EQ(data.EntryOf("Data/four.txt"), "four.txt");
  EXPECT_EQ(data.EntryOf("Data/sub/inner.txt"), "");
  EXPECT_EQ(data.EntryOf("Database/four.txt"), "");
  for (const OpenFolder *folder : {&data, &dataWithSeparator, &otherCase, &none, &working0, &named, &namedNone})
    compare(*folder, "as made");
  // Each kind of change while the folder is held: a file rewritten with a
  // new time and size, removed, made a folder, present in another case only,
  // and a file made where none was.
  dir.Write("Data/four.txt", "abcdefgh");
  fs::last_write_time(dir.Path() / "Data/four.txt", fs::file_time_type::clock::now() - std::chrono::hours(5));
  compare(data, "rewritten");
  compare(named, "rewritten, named");
  fs::remove(dir.Path() / "Data/four.txt");
  compare(data, "removed");
  compare(named, "removed, named");
  fs::create_directory(dir.Path() / "Data/four.txt");
  compare(data, "made a folder");
  compare(named, "made a folder, named");
  fs::remove(dir.Path() / "Data/four.txt");
  dir.Write("Data/FOUR.TXT", "case");
  compare(data, "another case");
  compare(named, "another case, named");
  dir.Write("Data/none.txt", "now here");
  compare(data, "made");
  compare(named, "made, named");
}

TEST(Files, ReadWholeFileWithinItsBound) {
  testsupport::TempDir dir;
  dir.Write("Data/four.txt", "abcd");
  dir.Write("Data/empty.txt", "");
  std::string justUnder(16383, 'u'), full(16384, 'f'), large(40000, 'l');
  large[39999] = 'z';
  dir.Write("Data/under.txt", justUnder);
  dir.Write("Data/full.txt", full);
  dir.Write("Data/large.txt", large);
  ASSERT_EQ(::mkfifo((dir / "Data/pipe").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((dir / "Data/written").c_str(), 0600), 0);
  // Both ends held here: the FIFO has a writer, and data waits in it.
  const int writer = ::open((dir / "Data/written").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "abcd", 4), 4);
  WorkingFolder working(dir.Path());
  struct Case {
    const char *name;
    uint64_t maxSize;
    bool ok;
    std::string text;
  };
  const Case cases[] = {
      {"data\\FOUR.txt", 4, true, "abcd"}, // data name, other case, exactly at the bound
      {"Data/four.txt", 3, false, ""},     // over the bound
      {"Data/empty.txt", 0, true, ""},
      {"Data/empty.txt", 100, true, ""},
      {"Data/none.txt", 100, false, ""},
      {"Data", 100, false, ""},
      {"Data/pipe", 100, false, ""},
      {"Data/written", 100, false, ""},
      {"Data/under.txt", 1u << 20, true, justUnder},
      {"Data/full.txt", 1u << 20, true, full},
      {"Data/large.txt", 1u << 20, true, large},
      {"Data/large.txt", 39999, false, ""},
      {"Data/large.txt", 40000, true, large},
      {"Data/under.txt", ~uint64_t(0), true, justUnder},
  };
  using Reader = bool (*)(std::string_view, std::string &, uint64_t);
  const std::pair<const char *, Reader> readers[] = {{"ReadWholeFile", &ReadWholeFile},
                                                     {"ReadSmallFile", &ReadSmallFile}};
  for (const auto &[readerName, read] : readers) {
    for (const Case &c : cases) {
      std::string text = "old";
      EXPECT_EQ(read(c.name, text, c.maxSize), c.ok) << readerName << " " << c.name << " " << c.maxSize;
      if (c.ok) {
        EXPECT_TRUE(text == c.text) << readerName << " " << c.name << " " << text.size();
      }
    }
  }
  // The data waits in the FIFO still: neither reader took it.
  char waiting[8];
  EXPECT_EQ(::read(writer, waiting, sizeof(waiting)), 4);
  ::close(writer);
}
