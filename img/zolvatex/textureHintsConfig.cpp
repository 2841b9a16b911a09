// The hints configuration: its path from the registry, its check at start
// and the texture information list of the modelling tool.
#include <cstdio>
#include <cstring>

#include "El/ParamFile/paramBin.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Platform/console.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Platform/process.hpp"
#include "Es/Platform/registry.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/nameParts.hpp"
#include "img/zolvatex/pictureScriptTypes.hpp"
#include "img/zolvatex/textureHints.hpp"

namespace zolvatex {

namespace {

// The string table of the converter: messages of the configuration check.
constexpr int32_t IdsMissingRegistry = 1;
constexpr const char *IdsMissingRegistryText =
    "Missing registry entry %s.\nVerify application is installed correctly .";
constexpr int32_t IdsConfigNotFound = 61207;
constexpr const char *IdsConfigNotFoundText = "Config file %s not found.\nVerify config folder can be accessed.";
constexpr int32_t IdsNewerVersion = 61210;
constexpr const char *IdsNewerVersionText = "Newer version of %s is required by %s.";

const char *StringTableText(int32_t id) {
  switch (id) {
  case IdsMissingRegistry: return IdsMissingRegistryText;
  case IdsNewerVersion: return IdsNewerVersionText;
  default: return IdsConfigNotFoundText;
  }
}

// Registry strings are read into buffers of these sizes (terminator
// included); a longer value does not fit and counts as missing.
constexpr size_t ConfigPathBufferSize = 1024;
constexpr size_t TexInfoFolderBufferSize = 256;

bool ReadRegistryString(const char *key, const char *name, size_t bufferSize, std::string &text) {
  std::string value;
  if (Platform::RegistryReadString(key, name, value) != Platform::RegistryStatus::Ok) return false;
  // The terminator counts: with the 256-byte folder buffer a value of 255 characters passes and
  // one of 256 is rejected. The full stored length is tested, before the cut at a zero byte, and a
  // rejected value leaves text unchanged.
  if (value.size() + 1 > bufferSize) return false;
  // A string value ends at its first zero byte.
  text = value.substr(0, std::strlen(value.c_str()));
  return true;
}

// The program's file name, as the messages name it.
std::string ProgramFileName() {
  std::string module = Platform::ModulePath();
  if (module.empty()) {
    std::vector<std::string> args = Platform::CommandLineArguments();
    if (!args.empty()) module = args[0];
  }
  if (module.empty()) return "zolvatex";
  return TexturePathFileName(module.c_str());
}

// The time is the write time of the file last read and has meaning only while loaded is true.
// Records added by FindTexInfo sit in the same list as those from the file.
struct TexInfoState {
  std::vector<TexInfoRecord> list;
  bool loaded = false;
  uint64_t time = 0;
};
TexInfoState &TexInfo() {
  static TexInfoState state;
  return state;
}

} // namespace

std::optional<std::string> LoadTextureConfigPath() {
  std::string path;
  if (!ReadRegistryString(TextureConfigRegistryKey, TextureConfigRegistryValue, ConfigPathBufferSize, path))
    return std::nullopt;
  // An empty value counts as absent, so the caller reports a missing registry entry and does not
  // try to parse a nameless file.
  if (path.empty()) return std::nullopt;
  return path;
}

int32_t LoadTextureHintsConfig(std::string &pathText) {
  // Set before the first return, so the missing registry message can name the key; the other
  // messages name the path read below.
  pathText = TextureConfigRegistryText;
  std::optional<std::string> path = LoadTextureConfigPath();
  if (!path) return HintsConfigNoRegistry;
  pathText = *path;

  ParamFile config;
  // A file that parses but holds no entries counts as not found. This return and the one above
  // leave the hints list as it was.
  if (!ParamFileParseBinOrTxt(config, path->c_str()) || config.GetEntryCount() < 1) return HintsConfigNotFound;
  int32_t version = 0;
  ParamEntryPtr versionEntry = config.FindEntry("convertVersion");
  if (versionEntry && !versionEntry->IsClass() && !versionEntry->IsArray()) version = versionEntry->GetInt();
  // Expressions of the hint records see the picture and colour words; the
  // "__EVAL" texts of the file ran while it was parsed, without them.
  RegisterPictureScriptTypes();
  LoadTextureHintsList(config);
  // Tested after the load: a convertVersion of 9 gives HintsConfigNewer although the list is
  // already replaced, while 8 or a missing entry, taken as 0, passes.
  if (version > TextureConvertVersion) return HintsConfigNewer;
  return HintsConfigOk;
}

bool CheckTextureConfig() {
  std::string pathText;
  int32_t code = LoadTextureHintsConfig(pathText);
  if (code == HintsConfigOk) return true;
  int32_t id = IdsConfigNotFound;
  if (code == HintsConfigNoRegistry) id = IdsMissingRegistry;
  else if (code == HintsConfigNewer) id = IdsNewerVersion;
  std::string program = ProgramFileName();
  // Path first, program second, as the newer version text expects. The other two texts have a
  // single %s, and fprintf ignores the surplus argument.
  std::fprintf(stderr, StringTableText(id), pathText.c_str(), program.c_str());
  std::fprintf(stderr, "\n");
  if (code == HintsConfigNoRegistry) {
    // Which store was read, and the lines it lacks.
    const std::string store = Platform::RegistryLocation();
    const bool named = !Platform::EnvironmentValue("CT_REGISTRY").empty();
    std::fprintf(stderr, "The registry store %s (%s) %s these lines:\n[%s]\n%s=string:<the hints file>\n",
                 store.empty() ? "(none: neither CT_REGISTRY nor HOME is set)" : store.c_str(),
                 named ? "named by CT_REGISTRY" : "the default; CT_REGISTRY names another",
                 !store.empty() && Platform::FileExists(store) ? "needs" : "does not exist; it needs",
                 TextureConfigRegistryKey, TextureConfigRegistryValue);
  }
  std::fflush(stderr);
  return false;
}

// ---- texture information --------------------------------------------------

std::string FindTexInfoPath() {
  if (!Platform::RegistryKeyExists(TexInfoRegistryKey)) return std::string();
  std::string folder;
  // The key exists, but its value may be missing or too long; the folder is then empty and the
  // path becomes \TexInfo.bin. Only a missing key gives the empty path that stops LoadTexInfoList.
  if (!ReadRegistryString(TexInfoRegistryKey, TexInfoRegistryValue, TexInfoFolderBufferSize, folder)) folder.clear();
  return folder + "\\TexInfo.bin";
}

void LoadTexInfoList() {
  std::string path = FindTexInfoPath();
  if (path.empty()) return;
  Platform::FileInfo info;
  if (!Platform::GetFileInfo(path, info) || info.isFolder) return;
  TexInfoState &state = TexInfo();
  // A file that is not newer keeps the list, along with the records FindTexInfo added; a newer one
  // replaces them all.
  if (state.loaded && info.times.lastWrite <= state.time) return;

  Platform::FileHandle file = Platform::OpenRead(path);
  // The state is still untouched here, so a failed open keeps the old list and a later call tries
  // again.
  if (file == Platform::InvalidFile) return;
  state.loaded = true;
  state.time = info.times.lastWrite;
  state.list.clear();
  uint8_t record[TexInfoRecord::RecordSize];
  for (;;) {
    // A result other than 40 ends the loop: a file of 85 bytes gives two records and its last 5
    // bytes are dropped.
    int64_t got = Platform::ReadFile(file, record, sizeof(record));
    // A part record at the end is not a record.
    if (got != int64_t(sizeof(record))) break;
    TexInfoRecord r;
    size_t nameLength = 0;
    while (nameLength < TexInfoRecord::NameSize && record[nameLength] != 0) ++nameLength;
    r.name.assign(reinterpret_cast<const char *>(record), nameLength);
    r.unused16 = uint16_t(record[32] | (record[33] << 8));
    // The low byte comes first: 00 08 at offsets 34 and 35 gives 0x0800, a limit of 2048. The
    // field is signed, so FF FF reads as -1.
    r.sizeLimit = int16_t(uint16_t(record[34] | (record[35] << 8)));
    r.unused32 = uint32_t(record[36]) | (uint32_t(record[37]) << 8) | (uint32_t(record[38]) << 16) |
                 (uint32_t(record[39]) << 24);
    state.list.push_back(std::move(r));
  }
  Platform::CloseFile(file);
}

// Searches the list in memory without reading the file, so LoadTexInfoList must run first for
// stored limits to apply. Adding a record can move the vector's storage, so a returned reference
// holds only until the list next grows, reloads or is cleared.
TexInfoRecord &FindTexInfo(const char *name) {
  std::vector<TexInfoRecord> &list = TexInfo().list;
  for (TexInfoRecord &r : list)
    if (stricmp(r.name.c_str(), name) == 0) return r;
  TexInfoRecord r;
  r.name.assign(name, strnlen(name, TexInfoRecord::NameSize));
  r.sizeLimit = TexInfoDefaultSizeLimit;
  list.push_back(std::move(r));
  return list.back();
}

int32_t TexInfoSizeLimit(const char *path) {
  return FindTexInfo(FileNamePart(path)).sizeLimit;
}

const std::vector<TexInfoRecord> &TexInfoList() { return TexInfo().list; }

void ClearTexInfoList() {
  // The new state has loaded = false, which makes the next load skip the time comparison.
  TexInfo() = TexInfoState();
}

} // namespace zolvatex
