// Received file segments as peers may send them, fed to an endpoint's
// assembly in a folder of the target's own (made anew for every input,
// below a folder that holds nothing else). Each segment takes its path from
// six fixed names or a fuzzed text, and its numbers and data from the
// input: mostly numbers a sender makes for a small file, sometimes any.
// The "$" and "#" paths resolve into the local settings folder, which the
// target puts below the working folder too. Every open for writing must lie
// below the working folder (no ".."), the folder above it must hold the
// working folder alone, and the bytes of the incomplete files must stay
// under the endpoint's (lowered) bound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Es/Platform/files.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkComponent.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// The bound of the bytes incomplete files hold, lowered so that the run
// stays small.
constexpr int64_t FileSegmentsFuzzCap = int64_t(1) << 20;

const char *const FileSegmentsFuzzPaths[] = {".", "a.bin", "dir\\b.bin", "$\\p\\c.bin", "#\\t.bin", "A.BIN"};

std::string &FileSegmentsFuzzFolder() {
  static std::string folder;
  return folder;
}

// Every open for writing lies below the working folder.
int FileSegmentsFuzzOpen(const char *hostPath, int flags, unsigned mode) {
  const std::string &folder = FileSegmentsFuzzFolder();
  const std::string path = hostPath[0] == '/' ? std::string(hostPath) : folder + "/" + hostPath;
  if (path.compare(0, folder.size() + 1, folder + "/") != 0 || path.find("/../") != std::string::npos)
    __builtin_trap();
  return Platform::HostFileOperations().openWrite(hostPath, flags, mode);
}

std::string FileSegmentsFuzzText(FuzzBytes &in) {
  const size_t length = in.Byte() % 24;
  std::string text;
  for (size_t i = 0; i < length && in.More(); ++i) text += char(in.Byte());
  return text.substr(0, text.find('\0'));
}

void FileSegmentsFuzzRun(const uint8_t *data, size_t size) {
  FuzzBytes in(data, size);
  NetworkComponent endpoint;
  endpoint.GetIncomingFiles().SetByteCap(FileSegmentsFuzzCap);
  for (int round = 0; round < 64 && in.More(); ++round) {
    TransferFileMessage segment;
    const uint8_t pick = in.Byte();
    segment.path = pick % 8 < 6 ? RString(FileSegmentsFuzzPaths[pick % 8]) : RString(FileSegmentsFuzzText(in).c_str());
    int32_t length = 0;
    if (in.Byte() % 4 != 0) {
      // A small file as a sender cuts it.
      const int32_t total = int32_t(in.Byte()) * 8 + in.Byte() % 8;
      const int32_t count = (total + FileSegmentSize - 1) / FileSegmentSize;
      segment.totSize = total;
      segment.totSegments = count;
      segment.curSegment = count > 0 ? in.Byte() % count : 0;
      segment.offset = segment.curSegment * FileSegmentSize;
      length = std::min(FileSegmentSize, total - segment.offset);
    } else {
      segment.totSize = in.Int();
      segment.offset = in.Int();
      segment.totSegments = in.Int();
      segment.curSegment = in.Int();
      length = in.Byte() * 2;
    }
    if (length < 0) length = 0;
    segment.data.Resize(length);
    for (int32_t i = 0; i < length; ++i) segment.data[i] = in.Byte();
    const int result = endpoint.ReceiveFileSegment(segment);
    if (result < -1 || result > 1) __builtin_trap();
    if (endpoint.GetIncomingFiles().HeldBytes() > FileSegmentsFuzzCap) __builtin_trap();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  testsupport::TempDir outer;
  const std::string work = outer / "work";
  if (!Platform::CreateFolder(work)) __builtin_trap();
  FileSegmentsFuzzFolder() = work;
  const char *dataHome = std::getenv("XDG_DATA_HOME");
  const bool hadDataHome = dataHome != nullptr;
  const std::string previousData = dataHome ? dataHome : "";
  ::setenv("XDG_DATA_HOME", (work + "/data").c_str(), 1);
  Platform::FileOperations checked = Platform::CurrentFileOperations();
  checked.openWrite = FileSegmentsFuzzOpen;
  const Platform::FileOperations previous = Platform::SetFileOperations(checked);
  {
    FuzzWorkingFolder working(work);
    FuzzWithQuietFrame(0, [&] { FileSegmentsFuzzRun(data, size); });
  }
  Platform::SetFileOperations(previous);
  if (hadDataHome)
    ::setenv("XDG_DATA_HOME", previousData.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
  std::vector<Platform::FolderEntry> entries;
  if (!Platform::ListFolder(outer.Path().string(), "*", entries)) __builtin_trap();
  if (entries.size() != 1 || entries[0].name != "work") __builtin_trap();
  return 0;
}
