#include "Setup/builtInData.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/knownFolders.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Platform/process.hpp"
#include "Es/Platform/registry.hpp"
#include "Es/Strings/crt.hpp"
#include "Setup/installSteps.hpp"
#include "Setup/setupObject.hpp"
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace Setup {

namespace {

// Bytes the bank reader reads in place; the owner keeps them alive.
class FileBufferFromMemory : public IFileBuffer {
public:
  FileBufferFromMemory(const char *data, uint32_t size) : _data(data), _size(size) {}
  bool HasError() const override { return false; }
  const char *DataPointer() const override { return _data; }
  uint32_t DataSize() const override { return _size; }

private:
  const char *_data;
  uint32_t _size;
};

template <class T> bool Get(const ByteReader &read, uint64_t offset, T &value) {
  return read(offset, &value, sizeof(T));
}

// The resources of one file: its section's bank and the entries read so far.
struct ResourceFile {
  bool hasBank = false;
  std::string bank;
  std::map<std::string, std::unique_ptr<std::string>> resources; // upper-case name
};

std::mutex GResourceLock;
std::map<std::string, std::unique_ptr<ResourceFile>> &ResourceFiles() {
  static std::map<std::string, std::unique_ptr<ResourceFile>> files;
  return files;
}

ResourceFile &OpenResourceFile(const std::string &path) {
  auto &files = ResourceFiles();
  auto found = files.find(path);
  if (found != files.end()) return *found->second;
  auto file = std::make_unique<ResourceFile>();
  Platform::FileHandle handle = Platform::OpenRead(path);
  uint64_t size = 0;
  if (handle != Platform::InvalidFile && Platform::GetFileSize(handle, size)) {
    ByteReader read = [&](uint64_t offset, void *data, size_t length) {
      return offset <= size && length <= size - offset &&
             Platform::ReadFileAt(handle, data, length, offset) == int64_t(length);
    };
    uint64_t offset = 0, length = 0;
    if (FindElfSection(read, size, ResourceSectionName, offset, length) && length <= 0x7FFFFFFFu) {
      file->bank.assign(size_t(length), '\0');
      file->hasBank = read(offset, file->bank.data(), size_t(length));
      if (!file->hasBank) file->bank.clear();
    }
  }
  if (handle != Platform::InvalidFile) Platform::CloseFile(handle);
  return *files.emplace(path, std::move(file)).first->second;
}

// One entry of bank bytes, or false.
bool ReadBankEntry(const std::string &bank, const std::string &name, std::string &bytes) {
  QFBank reader; // holds the only reference to the buffer
  if (!reader.OpenBuffer(new FileBufferFromMemory(bank.data(), uint32_t(bank.size()))) || !reader.Load())
    return false;
  const BankEntryInfo &entry = reader.FindEntry(name.c_str());
  if (entry.IsNull()) return false;
  bool whole = false;
  {
    QIFStreamB in;
    in.OpenFromBank(&reader, name.c_str());
    if (!in.Failed()) {
      bytes.assign(in.DataSize(), '\0');
      whole = in.Read(bytes.data(), int(bytes.size())) == int(bytes.size());
    }
  }
  reader.Unload();
  return whole;
}

} // namespace

bool FindElfSection(const ByteReader &read, uint64_t fileSize, std::string_view name, uint64_t &offset,
                    uint64_t &size) {
  unsigned char ident[16];
  if (fileSize < 64 || !read(0, ident, sizeof ident)) return false;
  if (std::memcmp(ident, "\x7f" "ELF", 4) != 0 || ident[4] != 2 /*64-bit*/ || ident[5] != 1 /*LE*/) return false;
  uint64_t sectionTable = 0;
  uint16_t entrySize = 0, count = 0, namesIndex = 0;
  if (!Get(read, 0x28, sectionTable) || !Get(read, 0x3A, entrySize) || !Get(read, 0x3C, count) ||
      !Get(read, 0x3E, namesIndex))
    return false;
  if (entrySize < 64 || count == 0 || namesIndex >= count) return false;
  if (sectionTable > fileSize || uint64_t(entrySize) * count > fileSize - sectionTable) return false;
  auto sectionRange = [&](uint16_t index, uint32_t &nameOffset, uint64_t &start, uint64_t &length) {
    uint64_t header = sectionTable + uint64_t(index) * entrySize;
    uint32_t type = 0;
    if (!Get(read, header, nameOffset) || !Get(read, header + 4, type) || !Get(read, header + 0x18, start) ||
        !Get(read, header + 0x20, length))
      return false;
    if (type == 8 /*no bits in the file*/) length = 0;
    return start <= fileSize && length <= fileSize - start;
  };
  uint32_t unused = 0;
  uint64_t namesStart = 0, namesSize = 0;
  if (!sectionRange(namesIndex, unused, namesStart, namesSize)) return false;
  for (uint16_t i = 0; i < count; ++i) {
    uint32_t nameOffset = 0;
    uint64_t start = 0, length = 0;
    if (!sectionRange(i, nameOffset, start, length)) continue;
    if (nameOffset >= namesSize || namesSize - nameOffset < name.size() + 1) continue;
    std::string found(name.size() + 1, '\0');
    if (!read(namesStart + nameOffset, found.data(), found.size())) continue;
    if (std::string_view(found.data(), name.size()) == name && found[name.size()] == '\0') {
      offset = start;
      size = length;
      return true;
    }
  }
  return false;
}

const std::string *LoadBuiltInResource(const SetupObject &setup, std::string_view name) {
  std::string key(name);
  for (char &c : key) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  std::string path = setup.payloadPath.empty() ? Platform::ModulePath() : setup.payloadPath;
  std::lock_guard<std::mutex> lock(GResourceLock);
  ResourceFile &file = OpenResourceFile(path);
  auto found = file.resources.find(key);
  if (found != file.resources.end()) return found->second.get();
  if (!file.hasBank) return nullptr;
  auto bytes = std::make_unique<std::string>();
  if (!ReadBankEntry(file.bank, key, *bytes)) return nullptr;
  return file.resources.emplace(key, std::move(bytes)).first->second.get();
}

bool HasBuiltInResources(const SetupObject &setup) {
  const std::string path = setup.payloadPath.empty() ? Platform::ModulePath() : setup.payloadPath;
  std::lock_guard<std::mutex> lock(GResourceLock);
  return OpenResourceFile(path).hasBank;
}

void ForgetBuiltInResources() {
  std::lock_guard<std::mutex> lock(GResourceLock);
  ResourceFiles().clear();
}

std::string GetInstallerTempFolder(std::string_view productName) {
  std::string temp;
  if (!Platform::GetTemporaryFolder(temp) || temp.empty()) return std::string();
  std::string name(productName);
  // ':' becomes a blank; so do separators, so that a product name from the
  // script never names a folder outside the temporary folder.
  for (char &c : name)
    if (c == ':' || c == '/' || c == '\\') c = ' ';
  if (temp.back() != '/') temp += '/';
  return temp + name + " - Installer";
}

bool IsSafePayloadName(std::string_view name) {
  if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  size_t start = 0;
  for (;;) {
    size_t end = name.find_first_of("\\/", start);
    std::string_view part = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (part.find(':') != std::string_view::npos) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

std::string JoinInsideFolder(std::string_view folder, std::string_view name) {
  if (folder.empty() || !IsSafePayloadName(name)) return std::string();
  std::string joined = std::string(folder) + "\\" + std::string(name);
  std::string base = Platform::AbsoluteHostPath(Platform::ToHostPath(folder));
  std::string full = Platform::AbsoluteHostPath(Platform::ToHostPath(joined));
  if (base.empty() || full == base || !Platform::IsInsideHostFolder(full, base)) return std::string();
  return joined;
}

void MakeFolderPath(std::string_view path) {
  for (size_t pos = path.find_first_of("\\/"); pos != std::string_view::npos; pos = path.find_first_of("\\/", pos + 1))
    if (pos > 0) Platform::CreateFolder(path.substr(0, pos));
}

void ExtractBankBytes(const std::string &bank, const std::string &folder) {
  QFBank reader; // holds the only reference to the buffer
  if (!reader.OpenBuffer(new FileBufferFromMemory(bank.data(), uint32_t(bank.size()))) || !reader.Load()) return;
  struct Context {
    QFBank *bank;
    const std::string *folder;
  } context{&reader, &folder};
  reader.ForEachEntry(
      [](const BankEntryInfo &entry, const QFBank::EntryTable &, void *data) {
        auto &ctx = *static_cast<Context *>(data);
        const char *name = entry.name.Data();
        std::string target = JoinInsideFolder(*ctx.folder, name);
        if (target.empty()) {
          LogDebugLine("Setup: bank entry %s leaves its folder, skipped", name);
          return;
        }
        size_t last = target.find_last_of("\\/");
        std::string parent = target.substr(0, last);
        if (parent.size() > ctx.folder->size()) {
          MakeFolderPath(parent + "\\");
        }
        QIFStreamB in;
        in.OpenFromBank(ctx.bank, name);
        QOFStream out;
        out.Open(target.c_str());
        in.CopyTo(out);
        out.Close();
        if (out.Failed()) LogDebugLine("Setup: cannot write %s", target.c_str());
      },
      &context);
  reader.Unload();
}

bool ExtractBuiltInBank(SetupObject &setup, std::string_view resourceName) {
  std::string folder = GetInstallerTempFolder(setup.productName);
  const std::string *bank = LoadBuiltInResource(setup, resourceName);
  if (!bank) return true;
  if (folder.empty()) return false;
  if (!Platform::CreatePrivateFolder(folder)) {
    LogDebugLine("Setup: the temporary folder %s is not this user's own, refused", folder.c_str());
    return false;
  }
  ExtractBankBytes(*bank, folder);
  return true;
}

bool FileReadable(std::string_view path) {
  Platform::FileHandle file = Platform::OpenRead(path);
  if (file == Platform::InvalidFile) return false;
  Platform::CloseFile(file);
  return true;
}

std::string ReadTextFileInto(std::string_view path) {
  std::string text;
  Platform::FileHandle file = Platform::OpenRead(path);
  if (file == Platform::InvalidFile) return text;
  uint64_t size = 0;
  if (Platform::GetFileSize(file, size) && size <= 0x7FFFFFFFu) {
    text.assign(size_t(size), '\0');
    int64_t got = Platform::ReadFile(file, text.data(), text.size());
    text.resize(got < 0 ? 0 : size_t(got));
    // The text ends at its first zero byte, as a C string would.
    text.resize(std::strlen(text.c_str()));
  }
  Platform::CloseFile(file);
  return text;
}

namespace {

// Whether the folder may be written, or made and then written: a folder that
// is missing is judged by the nearest folder above it that exists. Nothing
// is made, so a run that ends before it installs leaves nothing behind.
// refused gets the folder (or the file in its place) that decides a no.
bool FolderWritableOrCreatable(std::string folder, std::string &refused) {
  while (!folder.empty() && !Platform::FolderExists(folder)) {
    if (Platform::PathExists(folder)) {
      refused = folder; // a file has the name
      return false;
    }
    const std::string parent = Platform::HostParentFolder(folder);
    if (parent == folder) break;
    folder = parent;
  }
  refused = folder;
  return !folder.empty() && Platform::IsReadWriteAccessible(folder);
}

} // namespace

bool HasInstallRights(std::string *refused) {
  std::string refusedPath;
  bool granted = false;
  std::string programFiles;
  if (!Platform::GetProgramFilesFolder(programFiles, false)) {
    refusedPath = "%ProgramFiles%";
  } else if (FolderWritableOrCreatable(programFiles, refusedPath)) {
    const std::string store = Platform::RegistryLocation();
    if (store.empty()) {
      refusedPath = "CT_REGISTRY";
    } else if (Platform::FileExists(store)) {
      refusedPath = store;
      granted = Platform::IsReadWriteAccessible(store);
    } else {
      granted = FolderWritableOrCreatable(Platform::HostParentFolder(store), refusedPath);
    }
  }
  if (!granted && refused) *refused = refusedPath;
  return granted;
}

RegistryStoreTrace NoteRegistryStore() {
  RegistryStoreTrace trace;
  trace.store = Platform::RegistryLocation();
  if (trace.store.empty()) return trace;
  trace.existed = Platform::PathExists(trace.store);
  for (std::string folder = Platform::HostParentFolder(trace.store);
       !folder.empty() && !Platform::PathExists(folder); folder = Platform::HostParentFolder(folder)) {
    trace.missingFolders.push_back(folder);
    if (Platform::HostParentFolder(folder) == folder) break;
  }
  return trace;
}

void RemoveUnusedRegistryStore(const RegistryStoreTrace &trace) {
  if (trace.store.empty() || trace.existed) return;
  std::string text;
  if (Platform::FileExists(trace.store)) {
    if (!Platform::ReadWholeFile(trace.store, text, 1u << 24)) return;
    Platform::RegistryData data;
    data.Parse(text);
    // A store that still holds a key keeps what it holds.
    if (!(data == Platform::RegistryData())) return;
    Platform::DeleteFile(trace.store);
  }
  for (const std::string &folder : trace.missingFolders) RemoveEmptyFolder(folder);
}

} // namespace Setup
