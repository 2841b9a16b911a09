// maketool: the make tool the folder converter starts for textures.
//   maketool -C <folder> <source> <destination>
// In <folder>, a ".tga" or ".png" source with a ".paa" destination is
// converted by running zolvatex (the program beside this one); any other pair
// is copied. The destination is produced under a temporary name and renamed
// (by the copy, or by zolvatex itself), so a failed make never leaves a file
// that looks current. Exit code 0 on success, 1 on failure.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Es/Platform/files.hpp"
#include "Es/Platform/liveTemporaries.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Platform/console.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/process.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/nameParts.hpp"

namespace {

const char *const UsageText =
    "Usage: maketool -C <folder> <source> <destination>\n"
    "  Makes <destination> from <source>, both names inside <folder> (the\n"
    "  destination may also be an absolute path): a \".tga\" or \".png\" source\n"
    "  with a \".paa\" destination is converted by the zolvatex program beside\n"
    "  this one; any other pair is copied. The destination is replaced only when\n"
    "  the whole file was made. Exit code 0 on success, 1 on failure.\n"
    "  -h, --help  prints this text\n";

// Why the last file operation failed, in the words the converter uses.
std::string LastReason() {
  const uint32_t code = Platform::GetLastError();
  switch (code) {
  case Platform::ErrorFileNotFound:
  case Platform::ErrorPathNotFound: return "not found";
  case Platform::ErrorAccessDenied: return "permission denied";
  case Platform::ErrorDiskFull:
  case Platform::ErrorHandleDiskFull: return "disk full";
  default: return Platform::ErrorText(code);
  }
}

int Usage() {
  fputs(UsageText, stderr);
  return 1;
}

} // namespace

int main(int argc, char **argv) {
  Platform::SetCommandLine(argc, argv);
  Platform::CheckStandardOutputAtExit();
  // Ctrl-C or a kill leaves no half-written temporary beside the destination.
  Platform::RemoveTemporariesOnInterrupt();
  if (argc == 2 && Platform::IsHelpArgument(argv[1])) {
    fputs(UsageText, stdout);
    return 0;
  }
  if (argc != 5 || strcmp(argv[1], "-C") != 0) return Usage();
  if (!Platform::SetCurrentFolder(argv[2])) {
    fprintf(stderr, "maketool: cannot enter %s\n", argv[2]);
    return 1;
  }
  std::string source = argv[3];
  std::string destination = argv[4];
  // The source is a data name and stays inside the folder. The destination
  // may be a host path (a textures folder given on the converter's command
  // line) but never climbs out with "..".
  if (!Platform::IsSafeDataName(source.c_str()) || Platform::HasParentComponent(destination)) {
    fprintf(stderr, "maketool: %s to %s refused: a name leads outside %s\n", source.c_str(), destination.c_str(),
            argv[2]);
    return 1;
  }
  if (!Platform::FileExists(source)) {
    fprintf(stderr, "maketool: missing source %s\n", source.c_str());
    return 1;
  }
  std::string host = Platform::ResolvePath(destination);
  std::string parent = Platform::HostParentFolder(host);
  if (!parent.empty()) Platform::CreateFolders(parent);

  const char *from = FileExtension(source.c_str());
  bool convert = (stricmp(from, ".tga") == 0 || stricmp(from, ".png") == 0) &&
                 stricmp(FileExtension(destination.c_str()), ".paa") == 0;
  if (!convert) {
    if (!Platform::CopyFile(source, destination, false)) {
      fprintf(stderr, "maketool: cannot copy %s to %s: %s\n", source.c_str(), destination.c_str(),
              LastReason().c_str());
      return 1;
    }
    return 0;
  }
  std::string converter = Platform::ModuleFolder() + "/zolvatex";
  if (!Platform::FileExists(converter)) {
    fprintf(stderr, "maketool: the texture converter %s is missing\n", converter.c_str());
    return 1;
  }
  // The converter writes its output under a temporary name of its own and
  // renames it on success, and it prints the names it is given: it gets the
  // destination as the converter was asked for it.
  Platform::Process child;
  if (!Platform::SpawnProcess(converter, {source, destination}, child)) {
    fprintf(stderr, "maketool: cannot run %s\n", converter.c_str());
    return 1;
  }
  uint32_t exitCode = 1;
  if (Platform::WaitProcess(child, Platform::WaitInfinite, exitCode) != Platform::WaitResult::Exited ||
      exitCode != 0 || !Platform::FileExists(host)) {
    fprintf(stderr, "maketool: converting %s failed\n", source.c_str());
    return 1;
  }
  return 0;
}
