// The zolvatex program: command line, configuration check, the one-file and
// the folder mode, and the per-picture conversion with its messages.
#include "img/zolvatex/textureConverter.hpp"

#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/PreprocC/preprocC.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/console.hpp"
#include "Es/Platform/clocks.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/process.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/nameParts.hpp"
#include "img/zolvatex/picture.hpp"
#include "img/zolvatex/scriptSetup.hpp"
#include "img/zolvatex/textureHints.hpp"

namespace zolvatex {

namespace {

constexpr const char *UsageText =
    "Usage:\tzolvatex [options] <source> [<destination>]\n"
    "\n"
    "Options:\n\t-size=<n>\n"
    "\t    Halve the picture until neither side is larger than n, a whole number\n"
    "\t    (n of 1 or less: no limit; anything else is refused). Without -size=\n"
    "\t    nothing limits the size: a 2048 x 2048 picture stays 2048 x 2048. With\n"
    "\t    -size= and a destination (or one source file), the limit of the\n"
    "\t    destination's texture information record applies as well when it is\n"
    "\t    smaller (1024 unless TexInfo.bin says otherwise).\n"
    "\t-h, --help\n"
    "\t    Print this text and convert nothing.\n"
    "\n"
    "<source> is a picture (.png, .tga, .jpg, .dds) or a texture (.paa, .pac). It is\n"
    "converted to <destination>, or without one to a texture beside it: .paa from\n"
    "PNG, TGA and .paa, .pac from the others. The hints file chooses the texture\n"
    "format by the destination's name.\n"
    "<source> may also be a folder: every picture of its tree whose texture beside\n"
    "it is missing or older is converted; textures are not converted again. A\n"
    "pattern (folder/*.png) converts the matching pictures of that folder and walks\n"
    "only into the subfolders whose names match the pattern too (folder/* walks\n"
    "into every one). A summary line ends the run.\n"
    "Exit code 0 when everything was converted, else 1.\n"
    "\n";

constexpr const char *ErrorLoading = "Loading of img failed";
constexpr const char *ErrorLoadingBecause = "Loading of img failed: %s";
constexpr const char *ErrorNotPowerOf2 = "Img is not of power of 2 size";
constexpr const char *ErrorSaving = "Img saving failed (%s)";
constexpr const char *LinkedFolderText =
    "Folder %s is not followed: it is a link, and a folder run writes only inside its own tree\n";

struct ProgramState {
  int32_t sizeOption = -1; // -1: no limit
  bool failed = true;      // cleared when the chosen mode succeeds
  int32_t failedFiles = 0; // folder mode
  // Folder mode: pictures converted, found up to date, and skipped because
  // no reader takes them.
  int32_t converted = 0;
  int32_t upToDate = 0;
  int32_t skipped = 0;
};
ProgramState &State() {
  static ProgramState state;
  return state;
}

// Decimal integer as the C run-time reads it: optional blanks and sign, then
// the leading digits; no digits give 0. Clamped to 32 bits.
int32_t ReadDecimal(const char *text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return int32_t(value);
}

// Whether the text is one decimal integer as ReadDecimal reads it, with
// nothing after its digits: "-size=abc" or "-size=2k" is a typing error, not
// "no limit".
bool IsWholeDecimal(const char *text) {
  while (*text == ' ' || *text == '\t') ++text;
  if (*text == '+' || *text == '-') ++text;
  if (*text < '0' || *text > '9') return false;
  while (*text >= '0' && *text <= '9') ++text;
  return *text == '\0';
}

// A faulty command line: why, then the arguments and the usage, on standard
// error.
void PrintUsage(int argc, const char *const *argv, const char *reason, const char *argument = "") {
  Platform::FlushStandardOutput();
  std::fprintf(stderr, reason, argument);
  std::fprintf(stderr, "Arguments used:\n");
  for (int i = 1; i < argc; ++i) std::fprintf(stderr, "'%s'\n", argv[i]);
  std::fprintf(stderr, "%s", UsageText);
  std::fflush(stderr);
}

// Whether the two names are one file (also through links or another case).
bool IsSameFile(const char *a, const char *b) {
  Platform::FileInfo first, second;
  if (!Platform::GetFileInfo(a, first) || !Platform::GetFileInfo(b, second)) return false;
  return first.device == second.device && first.index == second.index && first.index != 0;
}

// What a folder run does with a file, by its extension.
enum class FolderFileKind { Picture, Unread, Other };

FolderFileKind KindOf(const char *ext) {
  // The pictures the readers take; textures (".paa", ".pac") are what a
  // folder run makes, so they are never converted again there.
  for (const char *picture : {".png", ".tga", ".jpg", ".dds"}) {
    if (stricmp(ext, picture) == 0) return FolderFileKind::Picture;
  }
  if (stricmp(ext, ".gif") == 0) return FolderFileKind::Unread;
  return FolderFileKind::Other;
}

// Whether the texture exists and was written no earlier than its picture.
bool TextureUpToDate(const std::string &texture, const Platform::FolderEntry &picture) {
  Platform::FileInfo info;
  return Platform::GetFileInfo(texture, info) && !info.isFolder && info.times.lastWrite >= picture.times.lastWrite;
}

// The folder a folder run converts: the source, or the folder of its
// pattern (the working folder for a bare pattern).
std::string FolderOfRun(const std::string &source) {
  const size_t lastStart = FileNameStart(source);
  if (source.find_first_of("?*", lastStart) == std::string::npos) return source;
  return lastStart == 0 ? std::string(".") : source.substr(0, lastStart);
}

// ".paa" for the sources that hold colours and alpha, ".pac" for the rest.
const char *TargetExtension(const char *ext) {
  if (stricmp(ext, ".png") == 0 || stricmp(ext, ".tga") == 0 || stricmp(ext, ".paa") == 0) return ".paa";
  return ".pac";
}

std::string TargetPath(const std::string &source) {
  size_t dot = ExtensionStart(source);
  return source.substr(0, dot) + TargetExtension(source.c_str() + dot);
}

void LogPerformanceCounters() {
  PerfCounters &counters = GTimingCounters();
  int count = counters.GetCount();
  for (int i = 0; i < count; ++i) {
    int value = counters.GetValue(i);
    if (value == 0) continue;
    LogDebugLine("%s: %d", counters.Slot(i).name, value);
  }
}

} // namespace

void InitTextureConverter() {
  // The texture hints are read with the engine's text rules, except that a
  // class keeps the first of two entries of one name.
  ParamFileBehaviour behaviour;
  behaviour.refuseDuplicateEntries = true;
  SetParamFileBehaviour(behaviour);
  GParamPreprocessorFunctions = CPreprocessorHook();
  InitTextureConverterScripts();
}

int32_t FailedFileCount() { return State().failedFiles; }

void ReportConversionError(const char *error, const char *source, const char *destination) {
  Platform::FlushStandardOutput();
  std::fprintf(stderr, "Error (%s) %s->%s\n", error, source, destination);
  std::fflush(stderr);
}

int32_t ConvertPicture(const char *destination, const char *source, int32_t limit) {
  std::printf("%s->%s\n", source, destination);
  Platform::FlushStandardOutput();
  std::string error;
  Picture picture;
  PictureResult loaded = picture.Load(source, 0);
  if (!loaded.Ok() || (!picture.HasPixels() && !picture.HasIndices())) {
    // Why the picture was refused is the user's to see.
    if (!loaded.Reason().empty()) {
      char text[1024];
      std::snprintf(text, sizeof(text), ErrorLoadingBecause, loaded.Reason().c_str());
      error = text;
    } else {
      error = ErrorLoading;
    }
  } else if (!IsPowerOfTwo(picture.Width()) || !IsPowerOfTwo(picture.Height())) {
    error = ErrorNotPowerOf2;
  } else {
    if (limit > 1) {
      while (picture.Width() > limit || picture.Height() > limit) {
        if (!picture.HalveBox()) break;
      }
    }
    // The picture is wholly in memory and the file is written under a
    // temporary name, so the destination may be the source itself.
    PictureResult saved = picture.Save(destination, nullptr);
    if (saved.IsFailed()) {
      char text[1024];
      std::snprintf(text, sizeof(text), ErrorSaving, saved.Reason().c_str());
      error = text;
    }
  }
  if (!error.empty()) {
    ReportConversionError(error.c_str(), source, destination);
    return -1;
  }
  return 0;
}

int32_t ConvertTextureTimed(const char *destination, const char *source, int32_t sizeOption) {
  GTimingCounters().Enable(true);
  uint64_t start = Platform::MonotonicMilliseconds();
  int32_t infoLimit = TexInfoSizeLimit(destination);
  if (infoLimit == 0) infoLimit = -1;
  int32_t limit = infoLimit < sizeOption ? infoLimit : sizeOption;
  int32_t result = ConvertPicture(destination, source, limit);
  LogDeveloperLine("time %d ms", int32_t(Platform::MonotonicMilliseconds() - start));
  LogPerformanceCounters();
  return result;
}

int32_t ConvertFolderOrFile(const char *source) {
  std::string path = source;
  if (Platform::FileExists(path)) {
    int32_t result = ConvertTextureTimed(TargetPath(path).c_str(), source, State().sizeOption);
    if (result != 0) ++State().failedFiles;
    return result;
  }

  // Host paths: the parts this program adds are joined with '/'.
  size_t lastStart = FileNameStart(path);
  const bool pattern = path.find_first_of("?*", lastStart) != std::string::npos;
  if (!pattern) {
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '/';
    path += "*.*";
    lastStart = path.size() - 3;
  }
  std::string prefix = path.substr(0, lastStart);

  // A source that is neither a file nor a folder, or a pattern that matches
  // nothing, converts nothing: that is a failure, not an empty success.
  std::vector<Platform::FolderEntry> entries;
  if (!Platform::ListMatching(path, entries) || (pattern && entries.empty())) {
    Platform::FlushStandardOutput();
    std::fprintf(stderr, "Nothing matches %s\n", source);
    std::fflush(stderr);
    return -1;
  }
  ProgramState &state = State();
  std::printf("Scanning folder %s\n", source);
  Platform::FlushStandardOutput();
  for (const Platform::FolderEntry &entry : entries) {
    if (entry.name == "." || entry.name == "..") continue;
    std::string entryPath = prefix + entry.name;
    if (entry.isFolder) {
      // Its textures would be written wherever the link leads, outside the
      // tree the run owns.
      if (Platform::IsSymbolicLink(entryPath)) {
        Platform::FlushStandardOutput();
        std::fprintf(stderr, LinkedFolderText, entryPath.c_str());
        std::fflush(stderr);
        continue;
      }
      if (ConvertFolderOrFile(entryPath.c_str()) != 0) ++state.failedFiles;
      continue;
    }
    size_t dot = ExtensionStart(entry.name);
    const char *ext = entry.name.c_str() + dot;
    if (dot == entry.name.size()) continue;
    FolderFileKind kind = KindOf(ext);
    if (kind == FolderFileKind::Other) continue;
    if (kind == FolderFileKind::Unread) {
      std::printf("%s skipped: no reader for this kind of picture\n", entryPath.c_str());
      ++state.skipped;
      continue;
    }
    std::string target = prefix + entry.name.substr(0, dot) + TargetExtension(ext);
    if (TextureUpToDate(target, entry)) {
      std::printf("%s->%s up to date\n", entryPath.c_str(), target.c_str());
      ++state.upToDate;
      continue;
    }
    // A failed file is reported; the scan goes on and the run ends failed.
    if (ConvertPicture(target.c_str(), entryPath.c_str(), state.sizeOption) != 0) ++state.failedFiles;
    else ++state.converted;
  }
  Platform::FlushStandardOutput();
  return 0;
}

int RunZolvatex(int argc, const char *const *argv) {
  InitTextureConverter();
  ProgramState &state = State();
  state = ProgramState();

  for (int i = 1; i < argc; ++i) {
    if (Platform::IsHelpArgument(argv[i])) {
      std::printf("%s", UsageText);
      Platform::FlushStandardOutput();
      return 0;
    }
  }

  const char *source = nullptr;
  const char *destination = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    // Host paths begin with '/', so '/' introduces only the option itself.
    bool option = arg[0] == '-' || (arg[0] == '/' && strnicmp(arg + 1, "size=", 5) == 0);
    if (option) {
      if (stricmp(arg + 1, "size") == 0) {
        PrintUsage(argc, argv, "Option %s needs a value: -size=<n>\n", arg);
        return 1;
      }
      if (strnicmp(arg + 1, "size=", 5) != 0) {
        PrintUsage(argc, argv, "Unknown option %s\n", arg);
        return 1;
      }
      if (!IsWholeDecimal(arg + 6)) {
        PrintUsage(argc, argv, "Option %s: the size must be a whole number\n", arg);
        return 1;
      }
      state.sizeOption = ReadDecimal(arg + 6);
      continue;
    }
    if (!source) source = arg;
    else if (!destination) destination = arg;
    else {
      PrintUsage(argc, argv, "Too many arguments: %s (a source and a destination at most)\n", arg);
      return 1;
    }
  }
  if (!source) {
    PrintUsage(argc, argv, "No source given\n");
    return 1;
  }
  // A destination that names the source again would replace the source by
  // its own conversion: taken for a slip of the command line.
  if (destination && IsSameFile(source, destination)) {
    PrintUsage(argc, argv, "The destination %s is the source: name another file\n", destination);
    return 1;
  }

  if (!CheckTextureConfig()) return 1;
  LoadTexInfoList();

  const bool folderRun = !destination && !Platform::FileExists(source);
  // A folder run writes its textures into a tree it owns: no link below the
  // folder it was given is followed (that folder may be a link itself).
  std::optional<Platform::OwnedTree> tree;
  if (folderRun) tree.emplace(FolderOfRun(source));
  int32_t result = destination ? ConvertTextureTimed(destination, source, state.sizeOption)
                               : ConvertFolderOrFile(source);
  if (folderRun && result == 0) {
    std::printf("Converted %d, up to date %d, failed %d", state.converted, state.upToDate, state.failedFiles);
    if (state.skipped > 0) std::printf(", skipped %d", state.skipped);
    std::printf("\n");
  }
  Platform::FlushStandardOutput();
  if (result != 0 || state.failedFiles != 0) return 1;
  state.failed = false;
  return 0;
}

} // namespace zolvatex
