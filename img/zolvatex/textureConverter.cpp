// The zolvatex program: command line, configuration check, the one-file and
// the folder mode, and the per-picture conversion with its messages.
#include "img/zolvatex/textureConverter.hpp"

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/PreprocC/preprocC.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/clocks.hpp"
#include "Es/Platform/files.hpp"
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
    "\n";

constexpr const char *ErrorLoading = "Loading of img failed";
constexpr const char *ErrorNotPowerOf2 = "Img is not of power of 2 size";
constexpr const char *ErrorSaving = "Img saving failed (%s)";

struct ProgramState {
  int32_t sizeOption = -1; // -1: no limit
  bool failed = true;      // cleared when the chosen mode succeeds
  int32_t failedFiles = 0; // folder mode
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

void PrintUsage(int argc, const char *const *argv) {
  std::printf("Arguments used:\n");
  for (int i = 1; i < argc; ++i) std::printf("'%s'\n", argv[i]);
  std::printf("%s", UsageText);
  std::fflush(stdout);
}

bool IsPictureExtension(const char *ext) {
  return stricmp(ext, ".gif") == 0 || stricmp(ext, ".tga") == 0 || stricmp(ext, ".png") == 0 ||
         stricmp(ext, ".paa") == 0 || stricmp(ext, ".pac") == 0;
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
  std::printf("Error (%s) %s->%s\n", error, source, destination);
  std::fflush(stdout);
}

int32_t ConvertPicture(const char *destination, const char *source, int32_t limit) {
  std::printf("%s->%s\n", source, destination);
  std::fflush(stdout);
  std::string error;
  Picture picture;
  PictureResult loaded = picture.Load(source, 0);
  if (!loaded.Ok() || (!picture.HasPixels() && !picture.HasIndices())) {
    // Why the picture was refused is the user's to see.
    if (!loaded.Reason().empty()) LogDebugLine("%s: %s", source, loaded.Reason().c_str());
    error = ErrorLoading;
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

  size_t lastStart = FileNameStart(path);
  const bool pattern = path.find_first_of("?*", lastStart) != std::string::npos;
  if (!pattern) {
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
    path += "*.*";
    lastStart = path.size() - 3;
  }
  std::string prefix = path.substr(0, lastStart);

  // A source that is neither a file nor a folder, or a pattern that matches
  // nothing, converts nothing: that is a failure, not an empty success.
  std::vector<Platform::FolderEntry> entries;
  if (!Platform::ListMatching(path, entries) || (pattern && entries.empty())) {
    std::printf("Nothing matches %s\n", source);
    std::fflush(stdout);
    return -1;
  }
  std::printf("Scanning folder %s\n", source);
  std::fflush(stdout);
  for (const Platform::FolderEntry &entry : entries) {
    if (entry.name == "." || entry.name == "..") continue;
    std::string entryPath = prefix + entry.name;
    if (entry.isFolder && ConvertFolderOrFile(entryPath.c_str()) != 0) ++State().failedFiles;
    size_t dot = ExtensionStart(entry.name);
    const char *ext = entry.name.c_str() + dot;
    if (dot == entry.name.size() || !IsPictureExtension(ext)) continue;
    std::string target = prefix + entry.name.substr(0, dot) + TargetExtension(ext);
    // A failed file is reported; the scan goes on and the run ends failed.
    if (ConvertPicture(target.c_str(), entryPath.c_str(), State().sizeOption) != 0) ++State().failedFiles;
  }
  return 0;
}

int RunZolvatex(int argc, const char *const *argv) {
  InitTextureConverter();
  ProgramState &state = State();
  state = ProgramState();

  const char *source = nullptr;
  const char *destination = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    // Host paths begin with '/', so '/' introduces only the option itself.
    bool option = arg[0] == '-' || (arg[0] == '/' && strnicmp(arg + 1, "size=", 5) == 0);
    if (option) {
      if (strnicmp(arg + 1, "size=", 5) != 0) {
        PrintUsage(argc, argv);
        return 1;
      }
      state.sizeOption = ReadDecimal(arg + 6);
      continue;
    }
    if (!source) source = arg;
    else if (!destination) destination = arg;
    else {
      PrintUsage(argc, argv);
      return 1;
    }
  }
  if (!source) {
    PrintUsage(argc, argv);
    return 1;
  }

  if (!CheckTextureConfig()) return 1;
  LoadTexInfoList();

  int32_t result = destination ? ConvertTextureTimed(destination, source, state.sizeOption)
                               : ConvertFolderOrFile(source);
  std::fflush(stdout);
  if (result != 0 || state.failedFiles != 0) return 1;
  state.failed = false;
  return 0;
}

} // namespace zolvatex
