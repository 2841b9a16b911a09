// Each replaceable file operation made to fail in turn while a program
// replaces an existing output: the old output stays byte for byte, no
// temporary file is left, and the failure is reported. The programs are run
// with the platform layer's fault hook (CT_FAULT_INJECT); the dependency
// file writer is driven in-process through the operations table.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include "kovelize/converter.hpp"
#include "kovelize/failureReasons.hpp"
#include "kovelize/makeFunctions.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

constexpr const char *OldTarget = "old target bytes";

// The names in folder other than the expected ones: temporaries left behind.
std::vector<std::string> Leftovers(const std::string &folder, const std::vector<std::string> &expected) {
  std::vector<std::string> extra;
  for (const auto &entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    bool known = false;
    for (const std::string &e : expected) known = known || e == name;
    if (!known) extra.push_back(name);
  }
  return extra;
}

// A 4x4 32-bit picture in the simplest TGA form we write ourselves.
std::string SmallTga() {
  std::string tga(18, '\0');
  tga[2] = 2;  // uncompressed true colour
  tga[12] = 4; // width
  tga[14] = 4; // height
  tga[16] = 32;
  tga[17] = 8;
  for (int i = 0; i < 64; ++i) tga.push_back(static_cast<char>(i * 3));
  return tga;
}

struct Program {
  const char *name;
  std::function<void(const TempDir &)> prepare;
  const char *path;
  std::vector<std::string> args;
  const char *target; // inside work/
  std::vector<std::string> files; // every name work/ holds after a clean run
  const char *failure;            // what the program says when the save fails
};

const Program Programs[] = {
    {"ostmirel -bin", [](const TempDir &dir) { dir.Write("work/a.cpp", "class A { x = 2; };\n"); }, OSTMIREL_PATH,
     {"-bin", "-dst", "a.bin", "a.cpp"}, "a.bin", {"a.cpp", "a.bin"}, "Error writing file 'a.bin'"},
    {"zolvatex",
     [](const TempDir &dir) {
       dir.Write("work/pic.tga", SmallTga());
       std::string hints = dir.Write("hints.cfg", "convertVersion = 8;\nclass textureHints {\n"
                                                  "  class Item0 { name = \"*\"; format = \"ARGB8888\"; };\n};\n");
       dir.Write("registry.txt", "[HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Glimvane]\nconfigPath=string:" + hints + "\n");
     },
     ZOLVATEX_PATH, {"pic.tga", "pic.paa"}, "pic.paa", {"pic.tga", "pic.paa"}, "Error (Img saving failed"},
};

testsupport::RunResult RunWithFault(const TempDir &dir, const Program &program, const std::string &fault) {
  testsupport::Environment env{{"CT_REGISTRY", dir / "registry.txt"}};
  if (!fault.empty()) env.emplace_back("CT_FAULT_INJECT", fault);
  return testsupport::RunProgram(program.path, program.args, dir / "work", env);
}

TEST(FileFaults, ProgramsKeepTheOldTargetWhenAFileOperationFails) {
  for (const Program &program : Programs) {
    for (const char *fault : {"openWrite:1", "write:1", "flush:1", "rename:1"}) {
      SCOPED_TRACE(std::string(program.name) + " with " + fault);
      TempDir dir;
      program.prepare(dir);
      std::string target = dir.Write(std::string("work/") + program.target, OldTarget);
      testsupport::RunResult r = RunWithFault(dir, program, fault);
      EXPECT_EQ(r.exitCode, 1) << r.err;
      // Each program reports the failed save in its own words.
      EXPECT_NE((r.out + r.err).find(program.failure), std::string::npos) << r.out << r.err;
      EXPECT_EQ(TempDir::Read(target), OldTarget);
      EXPECT_EQ(Leftovers(dir / "work", program.files), std::vector<std::string>{});
    }
  }
}

TEST(FileFaults, ATemporaryThatCouldNotBeRemovedGoesWithTheNextRun) {
  for (const Program &program : Programs) {
    SCOPED_TRACE(program.name);
    TempDir dir;
    program.prepare(dir);
    std::string target = dir.Write(std::string("work/") + program.target, OldTarget);
    // The write fails and so does the removal of the temporary file.
    testsupport::RunResult r = RunWithFault(dir, program, "write:1,remove:1");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(TempDir::Read(target), OldTarget);
    EXPECT_EQ(Leftovers(dir / "work", program.files).size(), 1u);
    // Its process is gone: the next writer of the target removes it.
    r = RunWithFault(dir, program, "");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(TempDir::Read(target), OldTarget);
    EXPECT_EQ(Leftovers(dir / "work", program.files), std::vector<std::string>{});
  }
}

// ---- the dependency file, through the operations table -------------------

const char *GFailing = "";
bool Failing(const char *operation) { return std::string(GFailing) == operation; }
int OpenWriteFault(const char *path, int flags, unsigned mode) {
  if (Failing("openWrite")) return errno = ENOSPC, -1;
  return Platform::HostFileOperations().openWrite(path, flags, mode);
}
long WriteFault(int file, const void *data, size_t size) {
  if (Failing("write")) return errno = ENOSPC, -1;
  return Platform::HostFileOperations().write(file, data, size);
}
int FlushFault(int file) {
  if (Failing("flush")) return errno = ENOSPC, -1;
  return Platform::HostFileOperations().flush(file);
}
int RenameFault(const char *from, const char *to) {
  if (Failing("rename")) return errno = EROFS, -1;
  return Platform::HostFileOperations().rename(from, to);
}

TEST(FileFaults, ADependencyFileWriteThatFailsKeepsTheOldFileAndIsReported) {
  TempDir dir;
  std::string folder = Platform::CurrentFolder();
  ASSERT_TRUE(Platform::SetCurrentFolder(dir.Path().string()));
  dir.Write("out/a.p3d", "output");
  std::string dependency = dir.Write("out/a.p3d.dep", OldTarget);
  Platform::FileOperations previous =
      Platform::SetFileOperations({OpenWriteFault, WriteFault, FlushFault, RenameFault,
                                   Platform::HostFileOperations().remove});
  // The converter watches the operations in place, to say why a write failed.
  std::optional<WriteFailureWatch> watch(std::in_place);
  for (const char *operation : {"openWrite", "write", "flush", "rename"}) {
    SCOPED_TRACE(operation);
    GFailing = operation;
    ResetConversionFailures();
    std::vector<TextureCopyItem> list;
    testing::internal::CaptureStderr();
    WriteDependencyFile({RString("src\\a.p3d")}, list, "out\\a.p3d", {});
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ConversionFailureCount(), 1);
    EXPECT_NE(err.find(std::string("Writing of dependency file out/a.p3d.dep failed: ") + (std::string(operation) == "rename" ? "read-only file system" : "disk full")), std::string::npos) << err;
    EXPECT_EQ(TempDir::Read(dependency), OldTarget);
    EXPECT_EQ(Leftovers(dir / "out", {"a.p3d", "a.p3d.dep"}), std::vector<std::string>{});
  }
  watch.reset();
  GFailing = "";
  ResetConversionFailures();
  std::vector<TextureCopyItem> list;
  WriteDependencyFile({RString("src\\a.p3d")}, list, "out\\a.p3d", {});
  EXPECT_EQ(ConversionFailureCount(), 0);
  EXPECT_EQ(TempDir::Read(dependency), "+src\\a.p3d\n");
  Platform::SetFileOperations(previous);
  Platform::SetCurrentFolder(folder);
}

} // namespace
