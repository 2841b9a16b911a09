/*
 * Reads the kernel's mount table and gives each entry its volume label, and measures free space
 * through statvfs. Labels and mounts meet on the resolved device path: both sides go through
 * realpath, so different links to one device compare equal. Nothing is cached; each call reads the
 * system afresh.
 */
#include "Es/Platform/volumes.hpp"

#include <cstdlib>
#include <map>

#include <dirent.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "Es/Platform/errors.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"

namespace Platform {

namespace {

// "\040" and friends of the mount table back to their bytes.
std::string UnescapeMountField(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // Three digits after the backslash form one byte: "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a
    // blank. A backslash not followed by a digit 0 to 7 is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '7') {
      out += char((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Device path -> label, from the by-label links.
std::map<std::string, std::string> LabelsByDevice() {
  std::map<std::string, std::string> labels;
  const char *folder = "/dev/disk/by-label";
  DIR *dir = ::opendir(folder);
  if (!dir) return labels;
  while (const dirent *entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // With a null buffer realpath allocates the result, which has to be freed here. A link that
    // does not resolve is skipped.
    char *target = ::realpath((std::string(folder) + "/" + name).c_str(), nullptr);
    if (!target) continue;
    labels[target] = UnescapeMountField(name);
    std::free(target);
  }
  ::closedir(dir);
  return labels;
}

} // namespace

std::vector<MountedVolume> MountedVolumes() {
  std::vector<MountedVolume> volumes;
  std::string table;
  if (!ReadWholeFile("/proc/self/mounts", table, 1u << 22)) return volumes;
  const std::map<std::string, std::string> labels = LabelsByDevice();
  size_t start = 0;
  while (start < table.size()) {
    size_t end = table.find('\n', start);
    if (end == std::string::npos) end = table.size();
    const std::string_view line(table.data() + start, end - start);
    start = end + 1;
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    const size_t blank2 = line.find(' ', blank + 1);
    // The line is split at its blanks before the fields are unescaped, since an unescaped path may
    // itself contain blanks.
    const std::string device = UnescapeMountField(line.substr(0, blank));
    std::string root = UnescapeMountField(line.substr(blank + 1, blank2 - blank - 1));
    if (root.empty()) continue;
    if (root.back() != '/') root += '/';
    std::string label;
    // A device that does not resolve still gives a volume, with an empty label.
    if (char *resolved = ::realpath(device.c_str(), nullptr)) {
      auto found = labels.find(resolved);
      if (found != labels.end()) label = found->second;
      std::free(resolved);
    }
    volumes.push_back({root, label});
  }
  return volumes;
}

bool FreeBytesOfFolder(std::string_view folder, uint64_t &freeBytes) {
  freeBytes = 0;
  std::string path;
  const bool driveRoot = folder.size() >= 2 && folder[1] == ':' &&
                         ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z')) &&
                         (folder.size() == 2 || (folder.size() == 3 && (folder[2] == '\\' || folder[2] == '/')));
  path = driveRoot ? std::string("/") : AbsoluteHostPath(ToHostPath(folder));
  if (path.empty()) {
    SetLastError(3);
    return false;
  }
  // Climbs one folder at a time until statvfs answers, so a folder yet to be created is measured
  // where it would be made. The test for "/" ends the climb.
  for (;;) {
    struct statvfs info {};
    if (PathExists(path) && ::statvfs(path.c_str(), &info) == 0) {
      // f_bavail counts blocks of f_frsize bytes; both are widened first so that the product is
      // formed in 64 bits.
      freeBytes = uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
      return true;
    }
    if (path == "/" || HostParentFolder(path).empty()) {
      SetLastError(3);
      return false;
    }
    path = HostParentFolder(path);
  }
}

} // namespace Platform
