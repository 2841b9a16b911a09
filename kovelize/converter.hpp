#pragma once
// The folder converter: its options, the main function, the folder walk, the
// dependency files and the textures list.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "Es/Platform/files.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Shape/shapeLoadParams.hpp"

class ParamFile;
// The one global configuration: main, addon and source-tree configurations
// merged into one tree.
ParamFile &GConverterPars();
// Points the hooks of the configuration, evaluator and string-table
// libraries at their working implementations (the main function does it
// before any configuration is read).
void InstallConverterHooks();
// The converter's start-up, once per run: the file server, the main
// configuration and string table of the folder binPath + "bin\\", then every
// registered start-up function.
void InitConverterConfig(const std::string &binPath);

struct TextureCopyItem {
  RString name;
  int32_t time = 0;
  // The file that first asked for it (a model, a world, a textures list),
  // named when the texture cannot be found.
  RString usedBy;
};

// What a run did, for its closing line: the files converted, found up to
// date and failed, and how many files of a kind the walk converts matched the
// wildcard.
struct ConvertTally {
  int32_t converted = 0;
  int32_t upToDate = 0;
  int32_t failed = 0;
  int32_t matched = 0;
};

struct ConvertOptions {
  std::vector<RString> _exclude;
  RString _wildcard = "*";
  std::vector<TextureCopyItem> _texturesToCopy;
  bool _copyTextures = false;
  bool _silent = false;
  bool _always = false;
  RString _texturesFolder;
  bool _oldWorldFormat = false;
  bool _noRecurse = false;
  ShapeLoadParams _loadParams;
  RString _skeleton = "VRN2_ManSkeleton";
  ConvertTally _tally;
};

// A file a converted output uses besides those opened while it loaded
// (textures, materials, surface descriptions), with its time stamp.
struct UsedFile {
  RString name;
  int32_t time = 0;
};

// Unreadable: a raw animation that could not be read whole, or whose model
// configuration could not be read; nothing was written.
enum class AnimationConversion { Converted, CopyUnchanged, Failed, Unreadable };
// OldFormUnfit: the old form ("-QL1") was asked for a world whose terrain
// has more than one vertex per land square, which that form cannot hold;
// nothing was written.
enum class WorldConversion { Converted, LoadFailed, SaveFailed, OldFormUnfit };

// The line that names a model configuration a conversion needed and could
// not read, and why.
inline constexpr const char *UnreadableConfigText = "Model configuration %s could not be read: %s\n";

// The file kinds plug in here. The base converts no models and no worlds:
// they fail to load; raw animations are converted, and its texture list
// only records what was loaded since the last trim.
class ConverterContent {
public:
  virtual ~ConverterContent() = default;
  // Loads an editable model; false when it failed.
  virtual bool LoadModel(const char *source, const ConvertOptions &options) { return false; }
  // Why the last LoadModel of source failed, for its failure line.
  virtual std::string ModelLoadFailure(const char *source);
  // Saves the loaded model in the binary form, through a temporary file
  // renamed on success (a failed save leaves no output that looks current);
  // false when it failed.
  virtual bool SaveModel(const char *destination) { return false; }
  virtual void ReleaseModel() {}
  // Loads and saves a world (creating the folders of the destination once
  // it has loaded); on a failure nothing was written.
  virtual WorldConversion ConvertWorld(const char *source, const char *destination, const ConvertOptions &options) {
    return WorldConversion::LoadFailed;
  }
  // Converts a raw animation whose bones the skeleton of "-skeleton=" knows
  // (the skeleton classes come from the source's model configuration);
  // CopyUnchanged for any other file, Failed when the output could not be
  // written (nothing is left under the destination name then), Unreadable
  // for a raw animation that cannot be converted from what could be read.
  virtual AnimationConversion ConvertAnimation(const char *source, const char *destination,
                                               const ConvertOptions &options);
  // Loads a texture (or material) into the banks; its time stamp.
  virtual int32_t LoadTexture(const char *name);
  // Textures, materials and surface descriptions in use, in bank order.
  virtual void ListUsedFiles(std::vector<UsedFile> &files);
  // Releases what no longer is referenced.
  virtual void TrimCaches();

private:
  std::vector<UsedFile> _textures;
};

ConverterContent *GetConverterContent();
// Null puts the base content back.
void SetConverterContent(ConverterContent *content);

// ---- main ---------------------------------------------------------------------
int RunConverter(int argc, const char *const *argv);
// The usage text; with help, followed by what each option does (for -h),
// else by a pointer to -h (after a command line that cannot be used).
void PrintUsage(std::FILE *to, bool help);
// The text after the option when the argument begins with it (letters
// compared without case), else null.
const char *MatchOptionPrefix(const char *argument, const char *option);

// ---- folder walk ------------------------------------------------------------------
// The folders on the way down a walk, by their host identity (device and
// index): a symbolic link may lead back to a folder the walk is inside of
// ("." or ".."), and following it would walk the tree again and again, or
// never end. A link to any other folder is walked like the folder itself.
class FolderWalkPath {
public:
  // False when the folder is one the walk is already inside of: it is not
  // entered. Else it is entered until the matching Leave.
  bool Enter(const char *folder);
  void Leave();

private:
  struct Identity {
    uint64_t device = 0;
    uint64_t index = 0;
    bool operator==(const Identity &) const = default;
  };
  std::vector<Identity> _folders;
};

void ConvertFolder(ConvertOptions &options, const char *source, const char *destination);
bool IsExcluded(const ConvertOptions &options, const char *name, const char *path);
bool MatchExcludePattern(const char *pattern, const char *text);
// Creates every folder of the path; the last component is the file name.
void CreatePathFolders(const char *path);

// ---- dependency files ----------------------------------------------------------------
void AddTextureCopy(std::vector<TextureCopyItem> &list, const RString &name, int32_t time,
                    const char *usedBy = nullptr);
// sourceName, when given, is the file whose time sourceTime is (read just
// before from disk): a listed name equal to it takes that time instead of a
// second read of the same status. outputFolder, when given, is the output's
// folder held open: the output and its dependency file are looked up in it
// (the same answers, one name resolved instead of the whole path).
// The times of the names the dependency files of one folder's outputs give,
// asked once while the walk checks that folder: nothing is written between
// those checks, and the files name the same materials, textures and missing
// configurations again and again.
class CheckedNameTimes {
public:
  // QIFStreamB::TimeStamp of the name, asked once.
  uint64_t TimeStamp(const std::string &name);

private:
  std::unordered_map<std::string, uint64_t> _times;
};
// names, when given, answers the times of the names the file gives and of
// their texture copies (the source's own time aside).
bool IsOutputUpToDate(std::vector<TextureCopyItem> &list, uint32_t sourceTime, const char *output,
                      const char *texturesFolder, const char *sourceName = nullptr,
                      const Platform::OpenFolder *outputFolder = nullptr, CheckedNameTimes *names = nullptr);
// usedBy names the file the output was converted from, for the copy list.
void WriteDependencyFile(const std::vector<RString> &opened, std::vector<TextureCopyItem> &list,
                         const char *output, const std::vector<RString> &missing, const char *usedBy = nullptr);
// Listed names that name no file are reported with the list's name, count
// as failures and are added to missing (as listed); with always, every
// listed texture is queued for the copy whatever the time of its copy.
bool ProcessTexturesList(std::vector<TextureCopyItem> &list, const char *listFile, const char *texturesFolder,
                         std::vector<RString> *missing = nullptr, bool always = false);
bool IsFileNotOlder(uint32_t time, const char *file);
