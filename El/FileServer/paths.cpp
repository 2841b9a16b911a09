// Creating files and the folders of a path, and file-time conversions.

#include <string>

#include "El/FileServer/fileServerST.hpp"
#include "Es/Platform/clocks.hpp"
#include "Es/Platform/errors.hpp"

Platform::FileHandle FileServerST::CreateFileHandle(const char *name, uint32_t access, uint32_t shareMode,
                                                    const void *security, uint32_t disposition,
                                                    uint32_t flags, Platform::FileHandle templateFile) {
  // The host has no share modes, security attributes or unbuffered handles;
  // the platform layer resolves the name (case, separators) itself.
  if (access == FileAccess::GenericRead && disposition == FileAccess::OpenExisting)
    return Platform::OpenRead(name);
  if (access == FileAccess::GenericWrite && disposition == FileAccess::CreateAlways)
    return Platform::OpenWrite(name);
  Platform::SetLastError(Platform::ErrorInvalidParameter);
  return Platform::InvalidFile;
}

Platform::FileHandle FileServer::OpenFileForReading(const char *name, uint32_t shareMode, uint32_t flags,
                                                  uint64_t &size) {
  size = 0;
  Platform::FileHandle file = CreateFileHandle(name, FileAccess::GenericRead, shareMode, nullptr,
                                               FileAccess::OpenExisting, flags, Platform::InvalidFile);
  if (file != Platform::InvalidFile && !Platform::GetFileSize(file, size)) size = 0;
  return file;
}

Platform::FileHandle FileServerST::OpenFileForReading(const char *name, uint32_t, uint32_t, uint64_t &size) {
  // As CreateFileHandle: the host has no share modes or unbuffered handles.
  size = 0;
  return Platform::OpenRead(name, size);
}

Platform::FileHandle FileServerST::OpenWrite(const char *name) {
  return CreateFileHandle(name, FileAccess::GenericWrite, 0, nullptr, FileAccess::CreateAlways,
                          FileAccess::AttributeNormal, Platform::InvalidFile);
}

void CreatePath(const RString &path) {
  std::string text(path.Data());
  auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
  size_t i = 0;
  size_t colon = text.find(':');
  if (colon != std::string::npos) i = colon + 1;
  while (i < text.size() && isSeparator(text[i])) ++i;
  for (; i < text.size(); ++i) {
    // Existing folders fail harmlessly; a folder that cannot be made makes
    // the later file creation fail.
    if (isSeparator(text[i])) Platform::CreateFolder(std::string_view(text).substr(0, i));
  }
}

uint32_t FileTimeToSeconds(uint64_t fileTime) {
  return static_cast<uint32_t>(Platform::TimeTFromFileTime(fileTime));
}
