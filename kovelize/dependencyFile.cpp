// Dependency files beside converted outputs, and the textures list.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "El/QStream/fileFunctions.hpp"
#include "El/QStream/qbank.hpp"
#include "El/QStream/qbankList.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/gccRestrictWarning.hpp"
#include "Es/Strings/nameParts.hpp"
#include "kovelize/converter.hpp"
#include "kovelize/failureReasons.hpp"
#include "kovelize/makeFunctions.hpp"

namespace {

constexpr size_t NameLimit = 511;
constexpr const char *RefusedDependencyText = "Name %s refused: it leads outside the working folder (in %s)";
constexpr const char *DependencyWriteFailedText = "Writing of dependency file %s failed: %s\n";
constexpr const char *ListedTextureMissingText = "Texture %s listed in %s not found\n";

std::string Cut(std::string text) {
  if (text.size() > NameLimit) text.resize(NameLimit);
  return text;
}

std::string DependencyName(const char *output) { return Cut(Cut(output) + ".dep"); }

bool Qualifies(const char *name) { return name && name[0] && name[0] != '#'; }

// Dependency files and texture lists are small; a larger one is no such file.
constexpr uint64_t TextSizeLimit = 64u << 20;

// Reads the whole file, from an archive that holds its name, else from the
// disk; false when it cannot be opened. A file on disk is read once and
// whole (one open, one read, no status): the file server's handles and pages
// would cost more than the file, and a no-op run reads one per output. A
// folder, when given, is where a name that is an entry of it is looked up.
bool ReadText(const char *name, std::string &text, const Platform::OpenFolder *folder = nullptr) {
  if (!GUseFileBanks || !FindBankByPrefix(name))
    return folder ? Platform::ReadSmallFile(*folder, name, text, TextSizeLimit)
                  : Platform::ReadSmallFile(name, text, TextSizeLimit);
  QIFStreamB in;
  in.AutoOpen(name);
  if (in.Failed()) return false;
  text.clear();
  char buffer[4096];
  int n;
  while ((n = in.Read(buffer, sizeof(buffer))) > 0) text.append(buffer, static_cast<size_t>(n));
  return true;
}

// Splits into lines of at most 1023 characters (longer lines are cut); CR LF
// and LF both end a line; the last line counts without a line end.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 1023) line.resize(1023);
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

} // namespace

void AddTextureCopy(std::vector<TextureCopyItem> &list, const RString &name, int32_t time, const char *usedBy) {
  for (const TextureCopyItem &item : list)
    if (strcmp(item.name.Data(), name.Data()) == 0) return;
  list.push_back(TextureCopyItem{name, time, usedBy ? RString(usedBy) : RString()});
}

bool IsFileNotOlder(uint32_t time, const char *file) { return QIFStreamB::TimeStamp(file) >= time; }

namespace {

// QIFStreamB::TimeStamp of a name that no archive holds, its status looked up
// in the folder when it is an entry of it.
uint32_t TimeStampIn(const char *name, const Platform::OpenFolder *folder) {
  if (!folder || (GUseFileBanks && FindBankByPrefix(name))) return QIFStreamB::TimeStamp(name);
  return GFileFunctions->GetFileTimeInFolder(name, *folder);
}

} // namespace

namespace {

// What one dependency file has asked for, since a file names the same
// material and textures many times: a line's name met again within the same
// check has the same answer (it passed the name check, and its time, the
// source's own for the source) without the file layer's lookups. A name is
// kept as a view of the file's text, which outlives the check; the names of
// texture copies are kept apart, as their times are asked as they are.
class AskedNames {
public:
  AskedNames() { _names.reserve(16); }
  bool Find(std::string_view name, uint64_t &time) const {
    for (const auto &[asked, askedTime] : _names)
      if (asked == name) {
        time = askedTime;
        return true;
      }
    return false;
  }
  void Add(std::string_view name, uint64_t time) { _names.emplace_back(name, time); }
  uint64_t CopyTime(const std::string &copy) {
    for (const auto &[asked, time] : _copies)
      if (asked == copy) return time;
    const uint64_t time = QIFStreamB::TimeStamp(copy.c_str());
    _copies.emplace_back(copy, time);
    return time;
  }

private:
  std::vector<std::pair<std::string_view, uint64_t>> _names;
  std::vector<std::pair<std::string, uint64_t>> _copies;
};

} // namespace

uint64_t CheckedNameTimes::TimeStamp(const std::string &name) {
  auto it = _times.find(name);
  if (it == _times.end()) it = _times.emplace(name, QIFStreamB::TimeStamp(name.c_str())).first;
  return it->second;
}

bool IsOutputUpToDate(std::vector<TextureCopyItem> &list, uint32_t sourceTime, const char *output,
                      const char *texturesFolder, const char *sourceName, const Platform::OpenFolder *outputFolder,
                      CheckedNameTimes *names) {
  uint64_t outputTime = TimeStampIn(output, outputFolder);
  if (uint64_t(sourceTime) > outputTime) return false;
  std::string text;
  if (!ReadText(DependencyName(output).c_str(), text, outputFolder)) return false;
  bool haveFolder = texturesFolder && texturesFolder[0];
  AskedNames asked;
  std::string name;
  // The lines as Lines() gives them, taken in place.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > 1023) line = line.substr(0, 1023);
    if (line.empty() || line[0] == ';') continue;
    char prefix = 0;
    if (line[0] == '+' || line[0] == '*' || line[0] == '-') {
      prefix = line[0];
      line.remove_prefix(1);
    }
    uint64_t t;
    if (!asked.Find(line, t)) {
      name.assign(line);
      // Names come from the file: none is looked at before it is known to
      // stay under the working folder. A refused name makes the output out
      // of date, so the conversion writes a sound dependency file again.
      if (!IsSafeDataName(name.c_str())) {
        PrintFailureLine(RefusedDependencyText, name.c_str(), DependencyName(output).c_str());
        return false;
      }
      // The source's own time is known, whichever separators either name
      // was written with (a tree converted whole and later folder by
      // folder); an archive that holds the name would answer for it instead
      // of the disk, so then it is asked.
      const bool isSource =
          sourceName && Platform::SameSeparatedName(name, sourceName) && !FindBankByPrefix(name.c_str());
      t = isSource ? sourceTime : names ? names->TimeStamp(name) : QIFStreamB::TimeStamp(name.c_str());
      asked.Add(line, t);
    }
    if ((prefix == '*' || prefix == 0) && haveFolder) {
      name.assign(line);
      std::string copy = Cut(std::string(texturesFolder) + name);
      uint64_t copyTime = names ? names->TimeStamp(copy) : asked.CopyTime(copy);
      if (copyTime == 0 || copyTime < t) {
        AddTextureCopy(list, RString(name.c_str()), static_cast<int32_t>(t), sourceName ? sourceName : output);
        if (prefix == '*') return false;
      }
    }
    if (prefix == 0) continue;
    if (prefix == '-') {
      if (t != 0) return false;
    } else if (t == 0 || t > outputTime) {
      return false;
    }
  }
  return true;
}

void WriteDependencyFile(const std::vector<RString> &opened, std::vector<TextureCopyItem> &list,
                         const char *output, const std::vector<RString> &missing, const char *usedBy) {
  std::string text;
  CT_GCC12_RESTRICT_OFF
  for (const RString &name : opened) text += "+" + std::string(name.Data()) + "\n";
  // A name looked for in vain and opened later in the same load (a texture
  // that its make produced in between) was found: the output was converted
  // from it, and a "-" line would call the output out of date at once.
  for (const RString &name : missing) {
    const bool openedLater = std::any_of(opened.begin(), opened.end(),
                                         [&name](const RString &found) { return strcmp(found.Data(), name.Data()) == 0; });
    if (!openedLater) text += "-" + std::string(name.Data()) + "\n";
  }
  CT_GCC12_RESTRICT_ON
  std::vector<UsedFile> used;
  GetConverterContent()->ListUsedFiles(used);
  for (const UsedFile &file : used) {
    if (!Qualifies(file.name.Data())) continue;
    AddTextureCopy(list, file.name, file.time, usedBy ? usedBy : output);
    text += std::string(file.name.Data()) + "\n";
  }
  // A file that already says the same is left as it is. Otherwise it is
  // written under a temporary name and renamed, so a failed write leaves no
  // dependency file that could pass an old output as current.
  std::string name = DependencyName(output);
  std::string old;
  if (ReadText(name.c_str(), old) && old == text) return;
  ClearWriteFailure();
  // Its folders are those of the output, made here again so that a failure
  // to make them is the reason given.
  CreatePathFolders(name.c_str());
  if (!Platform::WriteFileAtomic(name, text.data(), text.size())) {
    std::string reason = WriteFailureReason(name);
    if (reason.empty()) reason = Platform::ErrorText(Platform::GetLastError());
    fprintf(stderr, DependencyWriteFailedText, Platform::ToHostPath(name).c_str(), reason.c_str());
    NoteConversionFailure();
  }
}

bool ProcessTexturesList(std::vector<TextureCopyItem> &list, const char *listFile, const char *texturesFolder,
                         std::vector<RString> *missing, bool always) {
  std::string text;
  if (!ReadText(listFile, text)) return false;
  for (std::string line : Lines(text)) {
    if (line.empty()) continue;
    AsciiLower(line);
    if (!IsSafeDataName(line.c_str())) {
      PrintFailureLine("Texture name %s refused: it leads outside the working folder", line.c_str());
      NoteConversionFailure();
      continue;
    }
    RString name = MakeTextureFromSource(line.c_str());
    if (name.IsEmpty()) continue;
    // A listed name of which neither the file nor the texture made from it
    // exists (in an archive or on the disk) is reported by the name the list
    // gives, and the dependency file records that name as missing.
    if (line[0] != '#' && QIFStreamB::TimeStamp(line.c_str()) == 0 && QIFStreamB::TimeStamp(name.Data()) == 0) {
      fprintf(stderr, ListedTextureMissingText, line.c_str(), Platform::ToHostPath(listFile).c_str());
      NoteTextureFailure();
      if (missing) missing->emplace_back(line.c_str());
      continue;
    }
    if (stricmp(FileExtension(line.c_str()), ".qzmat") == 0) GetConverterContent()->LoadTexture(line.c_str());
    int32_t t = GetConverterContent()->LoadTexture(name.Data());
    if (texturesFolder && texturesFolder[0]) {
      std::string copy = Cut(std::string(texturesFolder) + name.Data());
      uint32_t copyTime = QIFStreamB::TimeStamp(copy.c_str());
      if (always || copyTime == 0 || copyTime < static_cast<uint32_t>(t)) AddTextureCopy(list, name, t, listFile);
    }
  }
  return true;
}
