#pragma once
// The installer's built-in data: resources are one stored bank in the ELF
// section ".setupres" of the payload file (the command line's, else the
// program's own file). They are read as data, never loaded as code. Also the
// installer's temporary folder, the unpacking of data banks into it, and
// small file helpers.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Setup {

class SetupObject;

// Name of the section that holds the resource bank.
constexpr const char *ResourceSectionName = ".setupres";

// Reads size bytes at an offset of a file; false when they are not all there.
using ByteReader = std::function<bool(uint64_t offset, void *data, size_t size)>;

// Finds a section of a 64-bit little-endian ELF file of fileSize bytes by
// name. Every header, offset and size is checked against the file; false
// when the file is no such image or has no such section.
[[nodiscard]] bool FindElfSection(const ByteReader &read, uint64_t fileSize, std::string_view name,
                                  uint64_t &offset, uint64_t &size);

// The bytes of a built-in resource (name upper-cased), valid for the rest of
// the process, or null. With a payload path set, only that file is searched.
const std::string *LoadBuiltInResource(const SetupObject &setup, std::string_view name);
// True when the payload file (the command line's, else the program's own)
// carries the resource section at all.
bool HasBuiltInResources(const SetupObject &setup);
// Forgets the resources read so far (tests change payload files).
void ForgetBuiltInResources();

// <temporary folder>/<product name with ':', '/' and '\' as blanks> - Installer; empty
// when the temporary folder is unknown.
std::string GetInstallerTempFolder(std::string_view productName);

// A name from a payload or script that stays inside its folder: not empty,
// not absolute, no drive prefix, no empty, "." or ".." component.
bool IsSafePayloadName(std::string_view name);
// folder + '\' + name when the name is safe and the joined path stays inside
// the folder; empty otherwise.
std::string JoinInsideFolder(std::string_view folder, std::string_view name);

// Unpacks every entry of a bank resource into the installer's temporary
// folder (made private to this user). False when that folder is refused; an
// entry whose name would leave the folder is skipped with a debug line.
bool ExtractBuiltInBank(SetupObject &setup, std::string_view resourceName);
// The same for bank bytes in memory into a folder (the folder must exist).
void ExtractBankBytes(const std::string &bank, const std::string &folder);

// True when the file can be opened for reading (it is closed again at once).
bool FileReadable(std::string_view path);
// The whole file as text; empty when it cannot be read.
std::string ReadTextFileInto(std::string_view path);
// Creates every folder named by a prefix of the path that ends before a '\'.
void MakeFolderPath(std::string_view path);
// True when Program Files and the registry store can be written (or, when
// missing, made where they belong); nothing is made. When false, refused
// (if given) names the folder or file that cannot be written.
bool HasInstallRights(std::string *refused = nullptr);

// The registry store as a run found it, so that a run that fails leaves no
// store and no folder that it made for one.
struct RegistryStoreTrace {
  std::string store;                       // host path; empty without a store
  bool existed = false;
  std::vector<std::string> missingFolders; // above the store, deepest first
};
RegistryStoreTrace NoteRegistryStore();
// Removes the store the run made when it holds no key, and the folders made
// for it when they are empty; a store that was there before stays.
void RemoveUnusedRegistryStore(const RegistryStoreTrace &trace);

} // namespace Setup
