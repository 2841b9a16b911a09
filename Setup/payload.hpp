#pragma once
// The installer's payload formats: the "BANK" trailer that ends the payload
// file, the built-in file list, the CRC list "setup.crc" and the file CRC.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Setup/setupObject.hpp"

namespace Setup {

// Longest trailer read: the volume count is bounded before anything is
// allocated.
constexpr uint32_t MaxPayloadVolumes = 65536;

// The volumes of a payload file of fileSize bytes from its last bytes (tail
// holds the file's last tail.size() bytes). The trailer counts only when its
// magic is exactly "BANK", its length L = 9 + 4n, L + 4 <= fileSize and the
// sizes sum to at most the magic's offset; otherwise no volumes. tailNeeded
// is set to the bytes the trailer needs when tail is too short (0 otherwise).
std::vector<PayloadVolume> ParsePayloadTrailer(std::string_view tail, uint64_t fileSize, uint64_t &tailNeeded);

// The trailer bytes for volume sizes: "BANK", 0, n, the sizes, L.
std::string MakePayloadTrailer(const std::vector<uint32_t> &sizes);

// The volumes of the payload file's trailer; none when the file has none or
// cannot be read. hasTrailer (when given) tells whether the file ends in a
// trailer at all, an empty one (the volumes are files of their own) included.
std::vector<PayloadVolume> ReadPayloadTrailer(std::string_view payloadFile, bool *hasTrailer = nullptr);

// SETUP_FILE_LIST: u32 count, then per record name\0, u32 size, s8 volume.
// Reads within the data only; false (list empty) when a record runs past it.
[[nodiscard]] bool ParseFileList(std::string_view data, std::vector<FileListEntry> &list);
std::string MakeFileList(const std::vector<FileListEntry> &list);

// setup.crc: "name crc" lines (hex, optional "0x"). The name ends at the
// line's last blank, so names may hold blanks.
std::vector<CrcFile> ParseCrcList(std::string_view text);

// CRC-32/BZIP2 of bytes.
uint32_t FileCrc(const void *data, size_t size);

} // namespace Setup
