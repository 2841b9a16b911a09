// The folder walk: subfolders first, then the files whose outputs are out of
// date, each converted by its extension.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "El/FileServer/fileServer.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/console.hpp"
#include "Es/Platform/debugOutput.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/nameParts.hpp"
#include "kovelize/converter.hpp"
#include "kovelize/failureReasons.hpp"
#include "kovelize/makeFunctions.hpp"

namespace {

constexpr const char *ConvertModelText = "Convert model %s -> %s\n";
constexpr const char *ModelTagText = "<model = \"%s\">\n";
constexpr const char *ModelFailedText = "Loading of model %s failed: %s\n";
constexpr const char *ModelWriteFailedText = "Writing of model %s failed: %s\n";
constexpr const char *ModelEndText = "</model>\n";
constexpr const char *ConvertWorldText = "Convert world %s -> %s\n";
constexpr const char *WorldTagText = "<world = \"%s\">\n";
constexpr const char *WorldFailedText = "Conversion of world %s failed: %s\n";
constexpr const char *WorldWriteFailedText = "Conversion of world %s failed: cannot write %s: %s\n";
constexpr const char *WorldOldFormText =
    "Conversion of world %s failed: the old form (-QL1) holds one terrain vertex per land square, and this "
    "world's terrain is finer\n";
constexpr const char *WorldEndText = "</world>\n";
constexpr const char *ConvertAnimText = "Convert animation %s -> %s\n";
constexpr const char *AnimTagText = "<anim = \"%s\">\n";
constexpr const char *AnimFailedText = "Writing of animation %s failed: cannot write %s: %s\n";
constexpr const char *AnimReadFailedText = "Reading of animation %s failed: %s\n";
constexpr const char *AnimUnreadableText = "Loading of animation %s failed\n";
constexpr const char *AnimEndText = "</anim>\n";
constexpr const char *TexturesListText = "Found %s, inserting textures not linked by .p3d-s...\n";
constexpr const char *FolderCycleText = "Folder %s is not followed: it leads to a folder the walk is already inside\n";
// A failed write whose cause the file layer did not see (a writer that
// refused its data has said why in the lines before).
constexpr const char *ReasonAbove = "see the messages above";

std::string WithBackslash(const char *folder) {
  std::string path(folder);
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
  return path;
}

// Paths the walk builds join the host folders of the command line with '\';
// they are shown the host's way.
std::string Shown(const std::string &path) { return Platform::ToHostPath(path); }

// The tags around a conversion frame the engine's lines about that file in
// the debugger output, where those lines go.
void Tag(const char *format, const std::string &path) {
  fflush(stderr);
  Platform::DebugOutput(FormatString(format, path.c_str()).Data());
}
void Tag(const char *text) { Platform::DebugOutput(text); }

std::string WriteReason(const std::string &target) {
  std::string reason = WriteFailureReason(target);
  return reason.empty() ? ReasonAbove : reason;
}

// Records every file opened for reading while it is the global file
// functions object: the opened ones and those that failed to open.
struct OpenedNames {
  std::vector<RString> opened;
  std::vector<RString> missing;
};

struct NoOpen {
  void operator()(const char *) {}
};

class ConvertTracker : public TrackFiles<NoOpen> {
public:
  explicit ConvertTracker(OpenedNames &names) : _names(names) {}
  FileServerHandle OpenReadHandle(const char *name) override {
    // A texture still being made is used only once its make has ended: the
    // output is converted from it, and its dependency file records it, as
    // the run leaves it.
    const int running = GMakeProcesses().Find(name);
    if (running >= 0) GMakeProcesses().WaitFor(running);
    FileServerHandle handle = GetPrevious()->OpenReadHandle(name);
    if (GetPrevious()->CheckReadHandle(handle)) _names.opened.emplace_back(name);
    else _names.missing.emplace_back(name);
    return handle;
  }

private:
  OpenedNames &_names;
};

void ConvertModel(ConvertOptions &options, const std::string &source, const std::string &destination) {
  printf(ConvertModelText, Shown(source).c_str(), Shown(destination).c_str());
  Platform::FlushStandardOutput();
  Tag(ModelTagText, Shown(source));
  ConverterContent *content = GetConverterContent();
  OpenedNames names;
  bool loaded;
  {
    ConvertTracker tracker(names);
    loaded = content->LoadModel(source.c_str(), options);
  }
  if (loaded) {
    ClearWriteFailure();
    CreatePathFolders(destination.c_str());
    if (!content->SaveModel(destination.c_str())) {
      fprintf(stderr, ModelWriteFailedText, Shown(destination).c_str(), WriteReason(destination).c_str());
      NoteConversionFailure();
    } else if (options._copyTextures)
      WriteDependencyFile(names.opened, options._texturesToCopy, destination.c_str(), names.missing,
                          source.c_str());
  } else {
    fprintf(stderr, ModelFailedText, Shown(source).c_str(), content->ModelLoadFailure(source.c_str()).c_str());
    NoteConversionFailure();
  }
  Tag(ModelEndText);
  content->ReleaseModel();
}

void ConvertWorld(ConvertOptions &options, const std::string &source, const std::string &destination) {
  printf(ConvertWorldText, Shown(source).c_str(), Shown(destination).c_str());
  Platform::FlushStandardOutput();
  Tag(WorldTagText, Shown(source));
  ClearWriteFailure();
  switch (GetConverterContent()->ConvertWorld(source.c_str(), destination.c_str(), options)) {
  case WorldConversion::Converted:
    if (options._copyTextures) WriteDependencyFile({}, options._texturesToCopy, destination.c_str(), {}, source.c_str());
    break;
  case WorldConversion::LoadFailed:
    fprintf(stderr, WorldFailedText, Shown(source).c_str(), ReadFailureReason(source).c_str());
    NoteConversionFailure();
    break;
  case WorldConversion::OldFormUnfit:
    fprintf(stderr, WorldOldFormText, Shown(source).c_str());
    NoteConversionFailure();
    break;
  case WorldConversion::SaveFailed:
    fprintf(stderr, WorldWriteFailedText, Shown(source).c_str(), Shown(destination).c_str(),
            WriteReason(destination).c_str());
    NoteConversionFailure();
    break;
  }
  Tag(WorldEndText);
}

// A file that is not a raw animation the skeleton knows is copied unchanged
// (through a temporary file, so a failed copy leaves nothing behind).
bool CopyUnchanged(QIFStreamB &in, const std::string &destination) {
  Platform::AtomicFileWriter out;
  if (!out.Open(destination)) return false;
  // A short last block sets the stream's fail flag as well as its end: the
  // copy is judged by the count of bytes copied, not by that flag.
  const uint32_t size = in.DataSize();
  uint32_t copied = 0;
  char buffer[4096];
  while (copied < size) {
    int want = static_cast<int>(std::min<uint32_t>(sizeof(buffer), size - copied));
    int n = in.Read(buffer, want);
    if (n <= 0 || !out.Write(buffer, static_cast<size_t>(n))) return false;
    copied += static_cast<uint32_t>(n);
  }
  return out.Commit();
}

void ConvertAnimation(ConvertOptions &options, const std::string &source, const std::string &destination) {
  printf(ConvertAnimText, Shown(source).c_str(), Shown(destination).c_str());
  Platform::FlushStandardOutput();
  Tag(AnimTagText, Shown(source));
  QIFStreamB in;
  in.AutoOpen(source.c_str());
  if (in.Failed()) {
    fprintf(stderr, AnimReadFailedText, Shown(source).c_str(), ReadFailureReason(source).c_str());
    NoteConversionFailure();
  } else if (in.DataSize() > 0) {
    ClearWriteFailure();
    CreatePathFolders(destination.c_str());
    OpenedNames names;
    AnimationConversion result;
    {
      ConvertTracker tracker(names);
      result = GetConverterContent()->ConvertAnimation(source.c_str(), destination.c_str(), options);
    }
    if (result == AnimationConversion::CopyUnchanged) {
      in.SeekG(0);
      if (!CopyUnchanged(in, destination)) result = AnimationConversion::Failed;
    }
    if (result == AnimationConversion::Unreadable) {
      fprintf(stderr, AnimUnreadableText, Shown(source).c_str());
      NoteConversionFailure();
    } else if (result == AnimationConversion::Failed) {
      fprintf(stderr, AnimFailedText, Shown(source).c_str(), Shown(destination).c_str(), WriteReason(destination).c_str());
      NoteConversionFailure();
    } else if (options._copyTextures) {
      // A copied file has its dependency file too (its source and the model
      // configurations that chose to copy it), so that it is not copied
      // again on every run.
      WriteDependencyFile(names.opened, options._texturesToCopy, destination.c_str(), names.missing,
                          source.c_str());
    }
  }
  Tag(AnimEndText);
}

// True when the list made a texture, false when all it names was up to
// date.
bool ConvertTexturesList(ConvertOptions &options, const std::string &listPath, const std::string &destination) {
  printf(TexturesListText, Shown(listPath).c_str());
  Platform::FlushStandardOutput();
  if (!options._copyTextures) return false;
  const int32_t makes = TextureMakesStarted();
  std::vector<RString> missing;
  ProcessTexturesList(options._texturesToCopy, listPath.c_str(), options._texturesFolder.Data(), &missing,
                      options._always);
  CreatePathFolders(destination.c_str());
  WriteDependencyFile({}, options._texturesToCopy, destination.c_str(), missing, listPath.c_str());
  return TextureMakesStarted() != makes;
}

} // namespace

bool MatchExcludePattern(const char *pattern, const char *text) {
  if (strcmp(pattern, "*") == 0) return true;
  if (stricmp(pattern, text) == 0) return true;
  const char *star = strchr(pattern, '*');
  if (star && star[1] == 0) {
    size_t n = static_cast<size_t>(star - pattern);
    return strlen(text) >= n && strnicmp(text, pattern, static_cast<int>(n)) == 0;
  }
  return false;
}

bool IsExcluded(const ConvertOptions &options, const char *name, const char *path) {
  for (const RString &pattern : options._exclude) {
    if (MatchExcludePattern(pattern.Data(), name)) return true;
    if (MatchExcludePattern(pattern.Data(), path)) return true;
  }
  return false;
}

void CreatePathFolders(const char *path) {
  std::string_view text(path);
  size_t nameStart = FileNameStart(text);
  if (nameStart <= 1) return;
  if (!Platform::CreateFolders(text.substr(0, nameStart - 1))) NoteFolderFailure(Platform::GetLastError());
}

bool FolderWalkPath::Enter(const char *folder) {
  Platform::FileInfo info;
  // A folder whose identity cannot be read is walked as it is.
  if (!Platform::GetFileInfo(folder, info)) {
    _folders.push_back(Identity{});
    return true;
  }
  const Identity identity{info.device, info.index};
  if (identity != Identity{} && std::find(_folders.begin(), _folders.end(), identity) != _folders.end()) return false;
  _folders.push_back(identity);
  return true;
}

void FolderWalkPath::Leave() { _folders.pop_back(); }

namespace {

// With "-textures=" the tree is walked twice: first for its textures lists,
// whose makes have all ended before the second walk converts the models,
// worlds and animations. A model then loads the textures as the run leaves
// them, and its dependency file says so: a second run over the unchanged
// tree finds everything up to date.
enum class WalkPhase { TexturesLists, Outputs };

void ConvertFolderBelow(ConvertOptions &options, const char *source, const char *destination, FolderWalkPath &path,
                        WalkPhase phase);

} // namespace

void ConvertFolder(ConvertOptions &options, const char *source, const char *destination) {
  if (options._copyTextures) {
    FolderWalkPath lists;
    ConvertFolderBelow(options, source, destination, lists, WalkPhase::TexturesLists);
    GMakeProcesses().WaitForAll();
  }
  FolderWalkPath path;
  ConvertFolderBelow(options, source, destination, path, WalkPhase::Outputs);
}

namespace {

void ConvertFolderBelow(ConvertOptions &options, const char *source, const char *destination, FolderWalkPath &path,
                        WalkPhase phase) {
  if (!path.Enter(source)) {
    // Said once, by the walk that converts.
    if (phase == WalkPhase::Outputs) fprintf(stderr, FolderCycleText, Shown(source).c_str());
    return;
  }
  std::string sourcePath = WithBackslash(source);
  std::string destinationPath = WithBackslash(destination);
  // Temporaries that an earlier run killed in the middle of a write left
  // beside its outputs go, also where every output is up to date.
  if (phase == WalkPhase::Outputs) Platform::RemoveStaleTemporariesIn(destination);
  // One listing serves the subfolders and the files (filtered by the
  // wildcard as a listing by it would be); only the files checked below have
  // their status read.
  std::vector<Platform::FolderEntry> entries;
  const bool listed = Platform::ListFolderNames(sourcePath, "*", entries);
  if (!options._noRecurse && listed) {
    for (const Platform::FolderEntry &entry : entries) {
      if (!entry.isFolder) continue;
      std::string full = sourcePath + entry.name;
      if (IsExcluded(options, AsciiLowerCopy(entry.name).c_str(), full.c_str())) continue;
      ConvertFolderBelow(options, full.c_str(), (destinationPath + entry.name).c_str(), path, phase);
    }
  }
  // Only files of a kind the walk converts are checked: the up-to-date check
  // of any other file would cost its system calls for nothing.
  std::string listPath = sourcePath + "textures.lst";
  enum class Kind { Other, Model, World, Animation, TexturesList };
  auto kindOf = [&listPath](const std::string &sourceFile) {
    const char *ext = FileExtension(sourceFile.c_str());
    if (stricmp(ext, ".p3d") == 0) return Kind::Model;
    if (stricmp(ext, ".wrp") == 0) return Kind::World;
    if (stricmp(ext, ".rtm") == 0) return Kind::Animation;
    if (stricmp(ext, ".lst") == 0 && stricmp(sourceFile.c_str(), listPath.c_str()) == 0) return Kind::TexturesList;
    return Kind::Other;
  };
  std::vector<std::pair<std::string, std::string>> jobs;
  // The folders of the sources and outputs are held open while their files
  // are checked (nothing is written before the jobs run): each status and
  // dependency file is looked up by its one name in them.
  std::optional<Platform::OpenFolder> sourceFolder, outputFolder;
  CheckedNameTimes checkedNames;
  // A folder of few files is only named: opening and closing it would cost
  // more than the shorter lookups save.
  constexpr size_t FilesWorthOpening = 16;
  size_t files = 0;
  for (const Platform::FolderEntry &entry : entries) files += entry.isFolder ? 0 : 1;
  const bool openFolders = files >= FilesWorthOpening;
  if (listed) {
    for (const Platform::FolderEntry &entry : entries) {
      if (entry.isFolder || !Platform::MatchWildcard(options._wildcard.Data(), entry.name)) continue;
      std::string sourceFile = sourcePath + entry.name;
      const Kind kind = kindOf(sourceFile);
      if (kind == Kind::Other) continue;
      const bool listsFirst = options._copyTextures;
      if ((phase == WalkPhase::TexturesLists) != (listsFirst && kind == Kind::TexturesList)) continue;
      ++options._tally.matched;
      std::string destinationFile = destinationPath + entry.name;
      if (IsExcluded(options, AsciiLowerCopy(entry.name).c_str(), sourceFile.c_str())) continue;
      if (!options._always) {
        if (!sourceFolder) {
          sourceFolder.emplace(sourcePath, openFolders);
          outputFolder.emplace(destinationPath, openFolders);
        }
        Platform::FileInfo source;
        const bool found = Platform::GetFileInfo(*sourceFolder, sourceFile, source);
        uint64_t sourceTime = found ? source.times.lastWrite : 0;
        if (IsOutputUpToDate(options._texturesToCopy, FileTimeToSeconds(sourceTime), destinationFile.c_str(),
                             options._texturesFolder.Data(), found ? sourceFile.c_str() : nullptr,
                             &*outputFolder, &checkedNames)) {
          ++options._tally.upToDate;
          continue;
        }
      }
      jobs.emplace_back(sourceFile, destinationFile);
    }
  }
  sourceFolder.reset();
  outputFolder.reset();
  for (const auto &[sourceFile, destinationFile] : jobs) {
    // A texture that fails counts by itself, not as a failure of the file
    // whose conversion asked for it.
    const int32_t failures = ConversionFailureCount() - TextureFailureCount();
    bool converted = true;
    switch (kindOf(sourceFile)) {
    case Kind::Model: ConvertModel(options, sourceFile, destinationFile); break;
    case Kind::World: ConvertWorld(options, sourceFile, destinationFile); break;
    case Kind::Animation: ConvertAnimation(options, sourceFile, destinationFile); break;
    // The list has no output of its own and is read on every run: the
    // textures it makes count, each by itself; it counts as up to date
    // when it made none.
    case Kind::TexturesList: converted = ConvertTexturesList(options, listPath, destinationFile); break;
    case Kind::Other: break;
    }
    GetConverterContent()->TrimCaches();
    // Without "-textures=" a list is found and not read: the closing count
    // leaves it out.
    if (kindOf(sourceFile) == Kind::TexturesList && !options._copyTextures) continue;
    if (ConversionFailureCount() - TextureFailureCount() != failures) ++options._tally.failed;
    else if (kindOf(sourceFile) == Kind::TexturesList && converted) continue;
    else if (converted) ++options._tally.converted;
    else ++options._tally.upToDate;
  }
  path.Leave();
}

} // namespace
