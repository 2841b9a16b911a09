#pragma once
// Mounted volumes and free space: the host's stand-ins for drive roots with
// their volume labels and for the free-space query of a drive.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

struct MountedVolume {
  std::string root;  // the mount point, ending in '/'
  std::string label; // from the by-label links of its device; empty when none
};
// The mounted file systems in mount order.
std::vector<MountedVolume> MountedVolumes();

// The bytes free for the caller on the file system that holds the folder,
// measured at the folder's nearest existing parent. A drive root "X:" or
// "X:\" stands for "/". False when nothing of the path exists.
[[nodiscard]] bool FreeBytesOfFolder(std::string_view folder, uint64_t &freeBytes);

} // namespace Platform
