// The converter's main function: options, configurations, the walk, the
// textures copy and the shut-down.
#include "kovelize/converter.hpp"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/paramEvaluator.hpp"
#include "El/FileServer/fileServer.hpp"
#include "El/FileServer/fileServerST.hpp"
#include "El/Hooks/serviceHooks.hpp"
#include "El/ParamFile/paramBin.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/PreprocC/preprocC.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "El/QStream/qbank.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/console.hpp"
#include "Es/Framework/appInit.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "Es/Framework/vrnFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/folderListings.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Platform/process.hpp"
#include "Es/Strings/crt.hpp"
#include "kovelize/engineContent.hpp"
#include "kovelize/failureReasons.hpp"
#include "kovelize/makeFunctions.hpp"
#include "lib/World/glob.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Entities/vehicleTypes.hpp"

namespace {

constexpr const char *UsageText =
    "Usage:\nkovelize [options] source destination [wildcard]\n\nOptions:\n"
    "\t-textures=<folder> copy all used textures to folder\n"
    "\t-exclude=<file> file contains list of files to exclude\n"
    "\t-norecurse do not traverse any subdirectories\n"
    "\t-addon=<addon folder> config is loaded from this folder\n"
    "\t-binpath=<folder> placement of bin directory with the main config\n"
    "\t-QL1 output in format for QL1 (working just on *.wrp)\n"
    "\t-always kovelize even if not necessary based on timestamps\n"
    "\t-silent never display any message box, never wait for any user input\n"
    "\t-maxProcesses=<n> allow spawning max. n child processes for conversions\n"
    "\t-targetBonesInterval=<n> how many bones are allowed in one section when kovelizing p3d file (default: 55)\n"
    "\t-skeleton=<name> which skeleton should be used for rtm kovelization (default: VRN2_ManSkeleton)\n";
// After a command line it cannot use.
constexpr const char *UsageNotice = "\n\nkovelize -h explains every option.\n";
// After the usage text that -h and --help print: what each option does and
// its default.
constexpr const char *HelpNotice =
    "\n\n"
    "kovelize converts the files of the folder tree source into the tree destination (same\n"
    "names and folders; the two must differ, and destination may not lie inside source):\n"
    "editable or binary models (.p3d) into binary models, worlds (.wrp) into binary worlds,\n"
    "raw animations (.rtm) into converted animations. A file whose output is up to date is\n"
    "skipped. Configurations (config.cpp, else config.bin) found in the source tree are\n"
    "merged into the main configuration before anything is converted; nothing is written\n"
    "for them. Options that name a file or folder that is not there convert nothing.\n"
    "\n"
    "  wildcard                 convert only the files whose names match it (* and ?); all\n"
    "                           subfolders are still walked (default: *)\n"
    "  -textures=<folder>       read each folder's textures.lst (otherwise it is only named\n"
    "                           as found), make its .png/.tga pictures into .paa textures\n"
    "                           beside them through the make tool, copy every texture the\n"
    "                           outputs use into <folder> (a relative one is taken from the\n"
    "                           working folder), and write <output>.dep beside each output.\n"
    "                           Only these files let a later run find an output up to date:\n"
    "                           without -textures= every file is converted on every run\n"
    "                           (default: off)\n"
    "  -exclude=<file>          skip files and folders named in <file>, one name or path per\n"
    "                           line; \"name*\" matches names beginning with name; lines\n"
    "                           beginning with ';' are comments; the file must be there\n"
    "                           (default: none)\n"
    "  -norecurse               convert the files of source only, not of its subfolders\n"
    "  -addon=<folder>          merge the configurations of that folder tree into the main\n"
    "                           configuration (may be given several times); the folder\n"
    "                           must be there\n"
    "  -binpath=<folder>        the folder whose bin/config.cpp and bin/stringtable.csv are\n"
    "                           the main configuration and string table; the folder must be\n"
    "                           there (default: kovelize/)\n"
    "  -QL1                     write worlds in the old form, version 3, which holds one\n"
    "                           terrain vertex per land square: a world with a finer terrain\n"
    "                           fails (default: version 24)\n"
    "  -always                  convert every file and make every listed texture again, up\n"
    "                           to date or not (default: off)\n"
    "  -silent, -server         never show a message box for a configuration error\n"
    "  -maxProcesses=<n>        at most n make tool processes at once (default: 1)\n"
    "  -targetBonesInterval=<n> at most n bones (1 to 128) in one section of a skinned model\n"
    "                           (default: 55)\n"
    "  -skeleton=<name>         the class of CfgSkeletons that raw animations are converted\n"
    "                           with, looked up in the animation's model.cfg, else in the\n"
    "                           main configuration; an animation none of whose bones the\n"
    "                           skeleton knows is copied unchanged (default: VRN2_ManSkeleton)\n"
    "  -h, --help               print this text\n"
    "\n"
    "Standard output shows each file as it is converted and a closing count; standard error\n"
    "shows what went wrong, each failure with its file and why. The engine's own lines (what\n"
    "its readers say about a file, entries a configuration lacks) go to the debugger output:\n"
    "standard error, a file named by CT_DEBUG_OUTPUT, or nowhere with CT_DEBUG_OUTPUT=off.\n"
    "Exit code 0 when everything converted, 1 when anything failed or the command line was\n"
    "wrong.\n";
constexpr const char *UnknownArgumentText = "Unknown argument %s\n";
constexpr const char *OptionNamesNothingText = "Option %s names nothing\n";
constexpr const char *OptionFileUnreadableText = "Option %s: the file %s cannot be read: %s\n";
constexpr const char *OptionFolderMissingText = "Option %s: the folder %s not found\n";
constexpr const char *OptionNotAFolderText = "Option %s: %s is not a folder\n";
constexpr const char *OptionNotANumberText = "Option %s is not a number: 1 is used\n";
constexpr const char *SourceMissingText = "Source folder %s not found\n";
constexpr const char *SourceNotAFolderText = "Source %s is not a folder\n";
constexpr const char *DestinationInsideSourceText =
    "Destination %s is inside the source folder %s: its outputs would be converted again\n";
constexpr const char *NoFoldersText = "No source and destination folders given\n";
constexpr const char *NoDestinationText = "No destination folder given\n";
constexpr const char *TooManyArgumentsText =
    "Too many arguments: %s and what follows it (a source, a destination and a wildcard at most)\n";
constexpr const char *MainConfigMissingText = "Main configuration %s not found: converting without it\n";
constexpr const char *BonesOutOfRangeText = "Option %s: the number of bones must be 1 to %d\n";
constexpr const char *SameFoldersText = "Source and destination are the same folder: %s\n";
constexpr const char *NothingMatchesText = "No model, world, animation or textures.lst in %s matches %s\n";
constexpr const char *SummaryText = "%d converted, %d up to date, %d failed\n";
constexpr const char *ParseErrorText = "Error %d while parsing";
constexpr const char *ConfigErrorText = "Error in config %s";
constexpr const char *ConfigFailedText = "Reading of configuration %s failed: %s\n";
constexpr const char *TextureCopyFailedText = "Copy of texture %s to %s failed: %s\n";
constexpr const char *TextureUsedMissingText = "Texture %s used by %s not found\n";
constexpr const char *TextureMissingText = "Texture %s not found\n";
constexpr const char *MessageBoxTitle = "Kovelize";

ConverterContent GBaseContent;
ConverterContent *GContent = &GBaseContent;

std::string WithBackslash(const char *folder) {
  std::string path(folder);
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
  return path;
}

// Whether a file of the walk is a configuration to merge: "config.cpp", or
// "config.bin" where no text form stands beside it (the text form wins).
bool IsAddonConfig(const std::string &file, const std::string &name) {
  if (stricmp(name.c_str(), "config.cpp") == 0) return true;
  if (stricmp(name.c_str(), "config.bin") != 0) return false;
  return !Platform::PathExists(file.substr(0, file.size() - name.size()) + "config.cpp");
}

// A configuration that could not be read whole fails the run: its line
// names the file and why, and the conversions go on without what is missing.
void NoteConfigFailure(const std::string &file, const std::string &reason) {
  fprintf(stderr, ConfigFailedText, Platform::ToHostPath(file).c_str(), reason.c_str());
  NoteConversionFailure();
}

// A parser's error as the reason of a failure line: "File <name>, line 3:
// ..." says the file the line names already, so from "line" on.
std::string ConfigErrorReason(const char *message) {
  std::string text(message);
  const size_t line = text.find(", line ");
  if (text.rfind("File ", 0) == 0 && line != std::string::npos) text.erase(0, line + 2);
  return text;
}

// The first error a parser raised in the scope is the reason of the failure
// line, which stays on the console when the debugger output is off; empty
// when none said why.
std::string FirstErrorReason(const ErrorCapture &capture) {
  for (const ErrorInfo *info = capture.Records().First(); info; info = capture.Records().Next(info))
    if (const auto *message = dynamic_cast<const ErrorInfoMessage *>(info))
      return ConfigErrorReason(message->GetText().Data());
  return {};
}

void LoadAddonConfig(const std::string &file, const std::string &name, ConvertOptions &options) {
  if (!IsAddonConfig(file, name)) return;
  ParamFile config;
  bool isText = stricmp(name.c_str(), "config.cpp") == 0;
  bool failed = false;
  std::string parseReason;
  {
    ErrorCapture capture;
    int result = isText ? config.Parse(file.c_str()) : (ParamFileParseBin(config, file.c_str()) ? 0 : 1);
    if (result != 0) {
      LogReportLine(ParseErrorText, result);
      capture.Add(new ErrorInfo());
    }
    parseReason = FirstErrorReason(capture);
    bool first = true;
    while (ErrorInfo *info = capture.TakeNewest()) {
      if (first) {
        const std::string shown = Platform::ToHostPath(file);
        PrintFailureLine(ConfigErrorText, shown.c_str());
        if (!options._silent) ShowMessageBoxLine(MessageBoxTitle, FormatString(ConfigErrorText, shown.c_str()));
        first = false;
        failed = true;
      }
      delete info;
    }
  }
  if (failed) NoteConfigFailure(file, parseReason.empty() ? ReadFailureReason(file) : parseReason);
  GConverterPars().Update(config);
}

// A folder reached again through a link is left out silently: the
// conversion's walk of the same tree reports it.
void LoadConfigsFromFolder(ConvertOptions &options, const std::string &folder, FolderWalkPath &walk) {
  if (!walk.Enter(folder.c_str())) return;
  std::vector<Platform::FolderEntry> entries;
  std::string path = WithBackslash(folder.c_str());
  if (Platform::ListFolderNames(path, "*", entries)) {
    for (const Platform::FolderEntry &entry : entries) {
      if (entry.isFolder) {
        // A folder named like a configuration is no configuration; what it
        // holds is walked as any folder's.
        if (IsAddonConfig(path + entry.name, entry.name)) NoteConfigFailure(path + entry.name, NotRegularFileReason);
        LoadConfigsFromFolder(options, path + entry.name, walk);
      } else {
        LoadAddonConfig(path + entry.name, entry.name, options);
      }
    }
  }
  walk.Leave();
}

void LoadConfigsFromFolder(ConvertOptions &options, const std::string &folder) {
  FolderWalkPath walk;
  LoadConfigsFromFolder(options, folder, walk);
}

} // namespace

void InitConverterConfig(const std::string &binPath) {
  static bool done = false;
  if (done) return;
  done = true;
  TheFileServer().Start();
  TheFileServer().LoadPreloadList();
  std::string bin = binPath + "bin\\";
  // A missing main configuration leaves it empty; a broken one keeps what
  // was read before the error, which the parser has reported with its place.
  std::string mainConfig = bin + "config.cpp";
  // Without it every class the conversions read is missing: said once,
  // with the place it was looked for.
  if (!Platform::FileExists(mainConfig))
    fprintf(stderr, MainConfigMissingText, Platform::ToHostPath(mainConfig).c_str());
  else {
    ErrorCapture capture;
    if (GConverterPars().Parse(mainConfig.c_str()) != LSOK) {
      const std::string shown = Platform::ToHostPath(mainConfig);
      PrintFailureLine(ConfigErrorText, shown.c_str());
      const std::string reason = FirstErrorReason(capture);
      if (!reason.empty()) fprintf(stderr, ConfigFailedText, shown.c_str(), reason.c_str());
    }
  }
  // Entity types are found in the main configuration's vehicle classes;
  // merged addon classes change those classes in place.
  VehicleTypes().Init();
  GLanguage = "English";
  // The string table is optional: without one, "$STR" keys stay as written,
  // and the engine's fixed texts, which a converter never shows, stay
  // unregistered without a word on the console.
  SetGlobalStringTableOptional(true);
  static_cast<void>(LoadStringtable("Global", (bin + "stringtable.csv").c_str(), 0.0f, false));
  AppInitFunctions::RunAll();
}

namespace {

bool ReadExcludeFile(ConvertOptions &options, const char *file) {
  Platform::FileHandle in = Platform::OpenRead(file);
  if (in == Platform::InvalidFile) return false;
  std::string text;
  char buffer[4096];
  int64_t n;
  while ((n = Platform::ReadFile(in, buffer, sizeof(buffer))) > 0) text.append(buffer, static_cast<size_t>(n));
  Platform::CloseFile(in);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 1023) line.resize(1023);
    if (line.empty() || line[0] == ';') continue;
    strlwr(line.data());
    options._exclude.emplace_back(line.c_str());
  }
  return true;
}

// Whether the file or folder an option names is there: a typo would else
// convert what was to be excluded, or with the wrong configuration. False
// (with the reason on standard error) when it is not.
bool CheckOptionTarget(const char *argument) {
  const char *rest;
  enum class Wants { File, Folder } wants;
  if ((rest = MatchOptionPrefix(argument, "-exclude="))) wants = Wants::File;
  else if ((rest = MatchOptionPrefix(argument, "-addon=")) || (rest = MatchOptionPrefix(argument, "-binpath=")))
    wants = Wants::Folder;
  else return true;
  // An empty value would walk the whole working folder, or read nothing.
  if (!*rest) {
    fprintf(stderr, OptionNamesNothingText, argument);
    return false;
  }
  const std::string shown = Platform::ToHostPath(rest);
  if (wants == Wants::File) {
    Platform::FileHandle in = Platform::OpenRead(rest);
    if (in != Platform::InvalidFile && Platform::FileExists(rest)) {
      Platform::CloseFile(in);
      return true;
    }
    if (in != Platform::InvalidFile) Platform::CloseFile(in);
    fprintf(stderr, OptionFileUnreadableText, argument, shown.c_str(), ReadFailureReason(rest).c_str());
    return false;
  }
  if (Platform::FolderExists(rest)) return true;
  fprintf(stderr, Platform::PathExists(rest) ? OptionNotAFolderText : OptionFolderMissingText, argument,
          shown.c_str());
  return false;
}

// The folder as an absolute host path, for comparing two folders.
std::string AbsoluteFolder(const char *folder) {
  return Platform::CanonicalHostPath(Platform::ResolvePath(folder));
}

// The options in the order they are tested; each matches whatever follows
// its name.
constexpr const char *OptionNames[] = {"-textures=", "-server",   "-silent", "-norecurse",
                                       "-addon=",    "-exclude=", "-QL1",    "-always",
                                       "-binpath=",  "-targetBonesInterval=", "-maxProcesses=", "-skeleton="};

bool IsKnownOption(const char *argument) {
  for (const char *option : OptionNames)
    if (MatchOptionPrefix(argument, option)) return true;
  return false;
}

// The bones per section of "-targetBonesInterval=": false when the text is
// no number in the range. Bone windows hold at most 128 bones: sub-skeleton
// indices must stay below 255, the "no bone" index.
bool ParseBonesInterval(const char *text, int32_t &bones) {
  char *end = nullptr;
  long value = strtol(text, &end, 10);
  if (end == text || *end != 0 || value < 1 || value > MaxBonesPerSection) return false;
  bones = static_cast<int32_t>(value);
  return true;
}

} // namespace

// The engine's global configuration: the engine reads fonts and surfaces from
// it, model configurations and skeletons its "CfgModels" and "CfgSkeletons".
ParamFile &GConverterPars() { return Pars(); }

std::string ConverterContent::ModelLoadFailure(const char *source) { return ReadFailureReason(source); }

int32_t ConverterContent::LoadTexture(const char *name) {
  // Procedural textures are no files.
  int32_t time = name[0] == '#' ? 0 : static_cast<int32_t>(QIFStreamB::TimeStamp(name));
  for (const UsedFile &file : _textures)
    if (strcmp(file.name.Data(), name) == 0) return file.time;
  _textures.push_back(UsedFile{RString(name), time});
  return time;
}

void ConverterContent::ListUsedFiles(std::vector<UsedFile> &files) {
  files.insert(files.end(), _textures.begin(), _textures.end());
}

void ConverterContent::TrimCaches() { _textures.clear(); }

ConverterContent *GetConverterContent() { return GContent; }
void SetConverterContent(ConverterContent *content) { GContent = content ? content : &GBaseContent; }

void InstallConverterHooks() {
  // Configurations evaluate their expressions, enum constants and __EXEC
  // statements on the script evaluator; "$STR" values and the evaluator's
  // messages come from the string tables; class checksums are CRCs.
  GParamEvaluatorFunctions = GameStateEvaluatorHook();
  GParamLocalizeFunctions = StringtableLocalizeHook();
  GEvaluatorLocalizeFunctions = StringtableLocalizeHook();
  GParamPreprocessorFunctions = CPreprocessorHook();
  GStringtablePreprocessorFunctions = CPreprocessorHook();
  GParamSumCalculatorFunctions = CRCSumCalculatorHook();
}

void PrintUsage(std::FILE *to, bool help) {
  fputs(UsageText, to);
  fputs(help ? HelpNotice : UsageNotice, to);
  fflush(to);
}

const char *MatchOptionPrefix(const char *argument, const char *option) {
  size_t n = strlen(option);
  if (strnicmp(argument, option, static_cast<int>(n)) != 0) return nullptr;
  if (strlen(argument) < n) return nullptr;
  return argument + n;
}

int RunConverter(int argc, const char *const *argv) {
  if (argc < 2) {
    fputs(NoFoldersText, stderr);
    PrintUsage(stderr, false);
    return 1;
  }
  // The command line is checked whole before anything is read or written:
  // help answers at once, an unknown option or a wrong count converts
  // nothing.
  int firstPositional = 1;
  while (firstPositional < argc && argv[firstPositional][0] == '-') ++firstPositional;
  bool commandLineOk = true;
  for (int i = 1; i < firstPositional; ++i) {
    if (Platform::IsHelpArgument(argv[i])) {
      PrintUsage(stdout, true);
      return 0;
    }
  }
  for (int i = 1; i < firstPositional; ++i) {
    const char *rest;
    int32_t bones;
    if (!IsKnownOption(argv[i])) {
      fprintf(stderr, UnknownArgumentText, argv[i]);
      commandLineOk = false;
    } else if ((rest = MatchOptionPrefix(argv[i], "-targetBonesInterval=")) && !ParseBonesInterval(rest, bones)) {
      fprintf(stderr, BonesOutOfRangeText, argv[i], MaxBonesPerSection);
      commandLineOk = false;
    }
  }
  const int remaining = argc - firstPositional;
  // Each command line it cannot use says why before the usage.
  if (commandLineOk && remaining < 2) fputs(remaining == 0 ? NoFoldersText : NoDestinationText, stderr);
  if (commandLineOk && remaining > 3) fprintf(stderr, TooManyArgumentsText, argv[firstPositional + 3]);
  if (!commandLineOk || (remaining != 2 && remaining != 3)) {
    PrintUsage(stderr, false);
    return 1;
  }
  const char *source = argv[firstPositional];
  const char *destination = argv[firstPositional + 1];
  // The walk asks after many names that must not exist (the missing names of
  // dependency files), mostly in the same few folders: their listings are
  // read once for the run.
  Platform::KeptFolderListings keptListings;
  // A source that does not exist would convert nothing and look like
  // success; a destination equal to the source would overwrite the sources.
  if (!Platform::FolderExists(source)) {
    fprintf(stderr, Platform::PathExists(source) ? SourceNotAFolderText : SourceMissingText,
            Platform::ToHostPath(source).c_str());
    PrintUsage(stderr, false);
    return 1;
  }
  const std::string sourceFolder = AbsoluteFolder(source);
  const std::string destinationFolder = AbsoluteFolder(destination);
  if (sourceFolder == destinationFolder) {
    fprintf(stderr, SameFoldersText, Platform::ToHostPath(source).c_str());
    PrintUsage(stderr, false);
    return 1;
  }
  // The walk would meet the outputs as sources and convert them into the
  // destination again, deeper on every run.
  if (Platform::IsInsideHostFolder(destinationFolder, sourceFolder)) {
    fprintf(stderr, DestinationInsideSourceText, Platform::ToHostPath(destination).c_str(),
            Platform::ToHostPath(source).c_str());
    PrintUsage(stderr, false);
    return 1;
  }
  // A bin path option counts wherever it stands (the pre-scan below).
  bool optionsNameWhatIsThere = true;
  for (int i = 1; i < argc; ++i)
    if (i < firstPositional || MatchOptionPrefix(argv[i], "-binpath="))
      optionsNameWhatIsThere &= CheckOptionTarget(argv[i]);
  if (!optionsNameWhatIsThere) {
    PrintUsage(stderr, false);
    return 1;
  }

  std::string binPath = "kovelize\\";
  for (int i = 1; i < argc; ++i)
    if (const char *rest = MatchOptionPrefix(argv[i], "-binpath=")) binPath = WithBackslash(rest);
  // The converter's objects are filed by the world files' own rules: primary
  // objects must carry static ids.
  GAppModeFlag = 0;
  InstallMakeFunctions();
  InstallConverterHooks();
  ResetConversionFailures();
  // Every failed write is seen, so that its conversion can say why.
  WriteFailureWatch watch;
  InitConverterConfig(binPath);

  ConvertOptions options;
  for (int arg = 1; arg < firstPositional; ++arg) {
    const char *a = argv[arg];
    const char *rest;
    if ((rest = MatchOptionPrefix(a, "-textures="))) {
      // The folder is the user's choice, not a name from data: a relative
      // one (also with "..") is taken from the working folder, as an
      // absolute one would be written, so the make tool gets a host path.
      const std::string folder = *rest && !Platform::IsHostAbsolute(rest)
                                     ? Platform::AbsoluteHostPath(Platform::ToHostPath(rest))
                                     : std::string(rest);
      options._texturesFolder = WithBackslash(folder.c_str()).c_str();
      options._copyTextures = true;
    } else if (MatchOptionPrefix(a, "-server") || MatchOptionPrefix(a, "-silent")) {
      options._silent = true;
    } else if (MatchOptionPrefix(a, "-norecurse")) {
      options._noRecurse = true;
    } else if ((rest = MatchOptionPrefix(a, "-addon="))) {
      LoadConfigsFromFolder(options, rest);
    } else if ((rest = MatchOptionPrefix(a, "-exclude="))) {
      // Checked readable with the command line; a file that has gone since
      // fails the run.
      if (!ReadExcludeFile(options, rest)) {
        fprintf(stderr, OptionFileUnreadableText, a, Platform::ToHostPath(rest).c_str(), ReadFailureReason(rest).c_str());
        NoteConversionFailure();
      }
    } else if (MatchOptionPrefix(a, "-QL1")) {
      options._oldWorldFormat = true;
    } else if (MatchOptionPrefix(a, "-always")) {
      options._always = true;
    } else if (MatchOptionPrefix(a, "-binpath=")) {
    } else if ((rest = MatchOptionPrefix(a, "-targetBonesInterval="))) {
      static_cast<void>(ParseBonesInterval(rest, options._loadParams.bonesPerSection));
    } else if ((rest = MatchOptionPrefix(a, "-maxProcesses="))) {
      char *end = nullptr;
      long limit = strtol(rest, &end, 10);
      if (end == rest || *end != 0) fprintf(stderr, OptionNotANumberText, a);
      GMakeProcesses().SetLimit(static_cast<int32_t>(limit));
    } else if ((rest = MatchOptionPrefix(a, "-skeleton="))) {
      options._skeleton = rest;
    }
  }
  const bool wildcardGiven = remaining == 3;
  if (wildcardGiven) options._wildcard = argv[firstPositional + 2];
  SetAlwaysMakeTextures(options._always);

  LoadConfigsFromFolder(options, source);
  // Configurations that could not be read count as failures of the run.
  options._tally.failed += ConversionFailureCount();
  CreateEngine();
  // The destination and the textures folder are the converter's own trees:
  // a link below their roots is replaced, never followed (the folders named
  // on the command line may be links).
  Platform::OwnedTree destinationTree(destination);
  std::optional<Platform::OwnedTree> texturesTree;
  if (options._copyTextures) texturesTree.emplace(options._texturesFolder.Data());
  ConvertFolder(options, source, destination);
  const int32_t failuresOfTheWalk = ConversionFailureCount() - TextureFailureCount();

  if (options._copyTextures) {
    for (const TextureCopyItem &item : options._texturesToCopy) {
      if (item.name[0] == '#') continue;
      // Copies are written only inside the textures folder.
      if (!IsSafeDataName(item.name.Data())) {
        PrintFailureLine("Texture name %s refused: it leads outside the working folder", item.name.Data());
        NoteConversionFailure();
        continue;
      }
      std::string target = std::string(options._texturesFolder.Data()) + item.name.Data();
      if (!options._always && IsFileNotOlder(static_cast<uint32_t>(item.time), target.c_str()) &&
          QIFStreamB::TimeStamp(target.c_str()) != 0)
        continue;
      if (IsExcluded(options, item.name.Data(), item.name.Data())) continue;
      // The make tool could only say that its source is missing: the file
      // that uses the texture is what the user looks at.
      if (QIFStreamB::TimeStamp(item.name.Data()) == 0 && !Platform::PathExists(item.name.Data()) &&
          GMakeProcesses().Find(item.name.Data()) < 0) {
        if (item.usedBy.IsEmpty()) fprintf(stderr, TextureMissingText, item.name.Data());
        else fprintf(stderr, TextureUsedMissingText, item.name.Data(), Platform::ToHostPath(item.usedBy.Data()).c_str());
        NoteTextureFailure();
        continue;
      }
      if (MakeTextureCopy(item.name.Data(), target.c_str()) < 0) {
        fprintf(stderr, TextureCopyFailedText, item.name.Data(), Platform::ToHostPath(target).c_str(),
                LastMakeFailure().c_str());
        NoteTextureFailure();
      }
    }
  }

  // Every make must have ended before the exit code can tell whether all
  // outputs were produced.
  GMakeProcesses().WaitForAll();
  // Failures after the walk count as well; textures count one by one, made,
  // copied or failed, whichever file of the walk asked for them.
  options._tally.failed += ConversionFailureCount() - TextureFailureCount() - failuresOfTheWalk;
  options._tally.failed += TextureFailureCount();
  options._tally.converted += TexturesMadeCount();
  printf(SummaryText, options._tally.converted, options._tally.upToDate, options._tally.failed);
  Platform::FlushStandardOutput();
  const bool nothingMatched = wildcardGiven && options._tally.matched == 0;
  if (nothingMatched)
    fprintf(stderr, NothingMatchesText, Platform::ToHostPath(source).c_str(), options._wildcard.Data());
  GetConverterContent()->TrimCaches();
  DestroyEngine();
  // The cleared types let go of their models only now, after the model bank
  // was emptied: flush it once more so that those models do not outlive it.
  VehicleTypes().Clear();
  FlushModelCaches();
  if (GFileServer) GFileServer->Clear();
  GConverterPars().Clear();
  return ConversionFailureCount() > 0 || nothingMatched ? 1 : 0;
}
