/*
 * Parses and builds the payload's binary formats and answers the setup object's questions about
 * what the payload holds. The parsers work on bytes in memory; ReadPayloadTrailer feeds one of
 * them the end of the file, and ReadPayloadVolumes keeps the result, from which SelectVolume picks
 * a range. The built-in file list is parsed on first need into fileList, which the volume lookups
 * and CollectFiles share. The data bank is unpacked into the temporary folder, so LoadDataBank has
 * to run before ReadCrcList can find an unpacked setup.crc there.
 */
#include "Setup/payload.hpp"
#include "El/Common/crc32.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Strings/crt.hpp"
#include "Setup/builtInData.hpp"
#include "Setup/installSteps.hpp"
#include "Setup/setupText.hpp"
#include <algorithm>
#include <cstring>

namespace Setup {

namespace {

// Copies byte by byte because the fields may lie at unaligned offsets. The caller must have
// checked that four bytes are there.
uint32_t GetU32(const char *p) {
  uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}
void PutU32(std::string &out, uint32_t value) { out.append(reinterpret_cast<const char *>(&value), 4); }

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the payload formats are little-endian");

} // namespace

// The last four bytes hold L, the length of what stands before them, so the trailer is found from
// the end backwards. With two volumes of 100 and 50 bytes in a file of 1000, L is 17, the magic
// lies at 979 and the volumes start at 829 and 929.
std::vector<PayloadVolume> ParsePayloadTrailer(std::string_view tail, uint64_t fileSize, uint64_t &tailNeeded) {
  tailNeeded = 0;
  std::vector<PayloadVolume> volumes;
  if (fileSize < 4 || tail.size() < 4 || tail.size() > fileSize) return volumes;
  const uint64_t length = GetU32(tail.data() + tail.size() - 4);
  if (length < 9 || (length - 9) % 4 != 0 || length + 4 > fileSize) return volumes;
  const uint64_t count = (length - 9) / 4;
  if (count > MaxPayloadVolumes) return volumes;
  // The count is bounded by now, so a damaged length can make the caller read at most 13 + 4 *
  // 65536 bytes.
  if (tail.size() < length + 4) {
    tailNeeded = length + 4;
    return volumes;
  }
  const char *trailer = tail.data() + tail.size() - 4 - length;
  if (std::memcmp(trailer, "BANK", 4) != 0) return volumes;
  if (GetU32(trailer + 5) != count) return volumes;
  const uint64_t magicOffset = fileSize - length - 4;
  uint64_t sum = 0;
  for (uint64_t i = 0; i < count; ++i) sum += GetU32(trailer + 9 + 4 * i);
  // Keeps the subtraction in the loop below from wrapping. The sum itself cannot overflow: 65536
  // sizes of 32 bits stay below 2^48.
  if (sum > magicOffset) return volumes;
  volumes.resize(count);
  uint64_t pos = magicOffset;
  // The volumes stand back to back and end where the magic begins, so the starts are worked out
  // from the last volume to the first.
  for (uint64_t i = count; i-- > 0;) {
    uint32_t size = GetU32(trailer + 9 + 4 * i);
    pos -= size;
    // Offsets past 4 GiB do not fit the table's fields: no volumes then.
    if (pos > 0xFFFFFFFFu) return {};
    volumes[i] = {uint32_t(pos), size};
  }
  return volumes;
}

// An empty list still gives 13 bytes, with n = 0 and L = 9; ReadPayloadTrailer compares against
// exactly these.
std::string MakePayloadTrailer(const std::vector<uint32_t> &sizes) {
  std::string out("BANK", 4);
  out += '\0';
  PutU32(out, uint32_t(sizes.size()));
  for (uint32_t size : sizes) PutU32(out, size);
  PutU32(out, uint32_t(9 + 4 * sizes.size()));
  return out;
}

bool ParseFileList(std::string_view data, std::vector<FileListEntry> &list) {
  list.clear();
  if (data.size() < 4) return false;
  uint32_t count = GetU32(data.data());
  size_t pos = 4;
  // Every record takes at least 6 bytes: bound the count before reserving.
  if (count > (data.size() - 4) / 6) return false;
  list.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    size_t end = data.find('\0', pos);
    // Five bytes must follow the name's zero: four of size and one of volume. One bad record
    // discards the records read before it too.
    if (end == std::string_view::npos || data.size() - end - 1 < 5) {
      list.clear();
      return false;
    }
    FileListEntry entry;
    entry.name.assign(data.substr(pos, end - pos));
    entry.size = GetU32(data.data() + end + 1);
    // The byte is signed, so 0xFF reads as -1.
    entry.volume = static_cast<int8_t>(data[end + 5]);
    list.push_back(std::move(entry));
    pos = end + 6;
  }
  return true;
}

std::string MakeFileList(const std::vector<FileListEntry> &list) {
  std::string out;
  PutU32(out, uint32_t(list.size()));
  for (const FileListEntry &entry : list) {
    out += entry.name;
    out += '\0';
    PutU32(out, entry.size);
    out += static_cast<char>(entry.volume);
  }
  return out;
}

// The line "my file.txt 0x1A" gives the name "my file.txt" and the CRC 26. A line with no space
// left after trimming, such as an empty one, gives no entry.
std::vector<CrcFile> ParseCrcList(std::string_view text) {
  std::vector<CrcFile> list;
  size_t pos = 0;
  while (pos < text.size()) {
    // A line is read up to 1023 bytes; a longer one continues as the next.
    size_t newline = text.find('\n', pos);
    size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
    if (end - pos > 1023) end = pos + 1023;
    std::string_view line = text.substr(pos, end - pos);
    pos = end;
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    // A CRC never holds a blank, a name may: the name ends at the line's
    // last blank (after trailing blanks and a carriage return are dropped),
    // and loses the blanks that stood before the CRC.
    std::string_view trimmed = line;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t' || trimmed.back() == '\r'))
      trimmed.remove_suffix(1);
    size_t space = trimmed.rfind(' ');
    if (space == std::string_view::npos) continue;
    std::string_view name = trimmed.substr(0, space);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    CrcFile entry;
    entry.name.assign(name);
    std::string_view value = trimmed.substr(space + 1);
    size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t')) ++i;
    if (i + 1 < value.size() && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X')) i += 2;
    uint32_t crc = 0;
    // Stops at the first character that is no hex digit, and a value without digits gives 0.
    // Beyond eight digits the early ones are shifted out: "123456789" becomes 0x23456789.
    for (; i < value.size(); ++i) {
      char c = value[i];
      int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) break;
      crc = (crc << 4) | uint32_t(digit);
    }
    entry.crc = crc;
    list.push_back(std::move(entry));
  }
  return list;
}

uint32_t FileCrc(const void *data, size_t size) {
  CRCCalculator calculator;
  calculator.Reset();
  const char *bytes = static_cast<const char *>(data);
  uint32_t crc = 0xFFFFFFFFu;
  while (size > 0) {
    // Add is given a 32-bit signed length, so larger data goes in pieces of at most 1 GiB, with
    // the calculator carrying its state between them.
    int32_t part = int32_t(std::min<size_t>(size, 1u << 30));
    crc = calculator.Add(bytes, part);
    bytes += part;
    size -= size_t(part);
  }
  // The running value is inverted at the end; for empty input that turns the initial all ones into
  // 0.
  return ~crc;
}

// ---- a payload file's trailer ------------------------------------------------------

std::vector<PayloadVolume> ReadPayloadTrailer(std::string_view payloadFile, bool *hasTrailer) {
  std::vector<PayloadVolume> volumes;
  if (hasTrailer) *hasTrailer = false;
  Platform::FileHandle file = Platform::OpenRead(payloadFile);
  if (file == Platform::InvalidFile) return volumes;
  uint64_t size = 0;
  if (Platform::GetFileSize(file, size) && size >= 4) {
    // The last 4096 bytes hold a trailer of up to 1020 volumes, so a second read is needed only
    // for longer ones. A smaller file is read whole, which keeps the offset from going below zero.
    std::string tail(size_t(std::min<uint64_t>(size, 4096)), '\0');
    uint64_t needed = 0;
    if (Platform::ReadFileAt(file, tail.data(), tail.size(), size - tail.size()) == int64_t(tail.size())) {
      volumes = ParsePayloadTrailer(tail, size, needed);
      // The parser has checked that this many bytes fit in the file, so size - needed cannot wrap.
      if (needed) {
        tail.assign(size_t(needed), '\0');
        if (Platform::ReadFileAt(file, tail.data(), tail.size(), size - needed) == int64_t(needed))
          volumes = ParsePayloadTrailer(tail, size, needed);
      }
      if (hasTrailer) {
        // An empty trailer yields no volumes, just as a missing one does, so only its bytes can
        // tell the two apart.
        static const std::string EmptyTrailer = MakePayloadTrailer({});
        *hasTrailer = !volumes.empty() ||
                      (tail.size() >= EmptyTrailer.size() &&
                       tail.compare(tail.size() - EmptyTrailer.size(), EmptyTrailer.size(), EmptyTrailer) == 0);
      }
    }
  }
  Platform::CloseFile(file);
  return volumes;
}

// ---- the setup object's payload operations ------------------------------------

void SetupObject::ReadPayloadVolumes(std::string_view payloadFile) {
  volumes.entries = ReadPayloadTrailer(payloadFile, &volumes.trailerFound);
  for (size_t i = 0; i < volumes.entries.size(); ++i)
    LogDeveloperLine("setup%02d.bin start=%u size=%u", int(i + 1), volumes.entries[i].start, volumes.entries[i].size);
  // Set even when no volume was found; trailerFound holds that difference.
  volumes.loaded = true;
}

// Volumes are numbered from 1, so 2 selects entries[1]. Zero, a negative number or one past the
// end selects an empty range.
void SetupObject::SelectVolume(int volume) {
  if (volume >= 1 && size_t(volume) <= volumes.entries.size()) {
    volumes.selectedStart = volumes.entries[volume - 1].start;
    volumes.selectedSize = volumes.entries[volume - 1].size;
  } else {
    volumes.selectedStart = 0;
    volumes.selectedSize = 0;
  }
}

// A missing resource leaves the flag unset and is looked up again on the next call. A damaged one
// counts as loaded with an empty list, so it is reported once.
void SetupObject::LoadFileList() {
  if (fileListLoaded) return;
  const std::string *data = LoadBuiltInResource(*this, "SETUP_FILE_LIST");
  if (!data) return;
  if (!ParseFileList(*data, fileList)) LogDebugLine("SETUP_FILE_LIST is damaged");
  fileListLoaded = true;
}

// Case is ignored and the first match wins; -1 means the name is not listed or there is no list.
int SetupObject::FindFileVolume(std::string_view name) {
  LoadFileList();
  if (!fileListLoaded) return -1;
  for (const FileListEntry &entry : fileList)
    if (Platform::CompareNoCase(entry.name, name) == 0) return entry.volume;
  return -1;
}

bool SetupObject::AnyFileInVolumes() {
  LoadFileList();
  return std::any_of(fileList.begin(), fileList.end(), [](const FileListEntry &e) { return e.volume > 0; });
}

// Takes the files from the built-in list when it has entries, otherwise by walking the source
// folder. The index is shared through the recursion and advances with each insertion, so new items
// stay in the order found, ahead of what stood at that position. The result is false when a name
// was refused, but the remaining files are still collected.
bool SetupObject::CollectFiles(const std::vector<std::string> *logNames, std::string_view sourceRoot,
                               std::string_view prefix, std::string_view destinationBase, const CdRom *disc,
                               size_t &index) {
  LoadFileList();
  bool allSafe = true;
  if (!fileList.empty()) {
    for (const FileListEntry &entry : fileList) {
      if (entry.name.size() < prefix.size() ||
          Platform::CompareNoCase(std::string_view(entry.name).substr(0, prefix.size()), prefix) != 0)
        continue;
      std::string_view rest = std::string_view(entry.name).substr(prefix.size());
      // The separators are dropped for the check only. The target needs them: prefix "data" and
      // entry "data\a.txt" leave "\a.txt", which is appended directly to the destination.
      std::string_view relative = rest;
      while (!relative.empty() && (relative.front() == '\\' || relative.front() == '/')) relative.remove_prefix(1);
      if (!IsSafePayloadName(entry.name) || !IsSafePayloadName(relative)) {
        LogDebugLine("Setup: file list name %s leaves its folder, skipped", entry.name.c_str());
        allSafe = false;
        continue;
      }
      auto item = std::make_unique<SetupFileItem>(logNames);
      item->source = entry.name;
      item->target = StripGzExtension(std::string(destinationBase) + std::string(rest));
      item->disc = disc;
      item->volume = entry.volume;
      item->size = entry.size;
      files.insert(files.begin() + std::ptrdiff_t(index++), std::move(item));
    }
    return allSafe;
  }
  if (!prefix.empty() && !IsSafePayloadName(prefix)) {
    LogDebugLine("Setup: folder %.*s leaves the source folder, skipped", int(prefix.size()), prefix.data());
    return false;
  }
  std::vector<Platform::FolderEntry> entries;
  std::string folder = std::string(sourceRoot) + std::string(prefix);
  // A folder that cannot be listed adds nothing and does not count as unsafe.
  if (!Platform::ListFolder(folder, "*.*", entries)) return true;
  for (const Platform::FolderEntry &entry : entries) {
    std::string source = prefix.empty() ? entry.name : std::string(prefix) + "\\" + entry.name;
    std::string destination = std::string(destinationBase) + "\\" + entry.name;
    if (entry.isFolder) {
      // Besides dot folders this skips "." and "..", which would otherwise make the recursion go
      // round or climb out.
      if (entry.name.empty() || entry.name[0] == '.') continue;
      // The call stands before the && so that it still runs after an earlier folder was refused.
      allSafe = CollectFiles(logNames, sourceRoot, source, destination, disc, index) && allSafe;
      continue;
    }
    auto item = std::make_unique<SetupFileItem>(logNames);
    item->source = source;
    item->target = std::string(destinationBase) + "\\" + StripGzExtension(entry.name);
    item->disc = disc;
    files.insert(files.begin() + std::ptrdiff_t(index++), std::move(item));
  }
  return allSafe;
}

// Looks in the built-in resources first, then in the unpacked data bank, then for the file by its
// plain name. A failed unpacking is not final, since the last place is still tried. An empty
// result can mean a missing text or an empty one.
std::string SetupObject::GetDataText(std::string_view name, bool reportMissing) {
  if (const std::string *resource = LoadBuiltInResource(*this, name)) return TextSkippingBom(resource->c_str());
  LoadDataBank();
  std::string extracted = JoinInsideFolder(GetInstallerTempFolder(productName), name);
  if (!extracted.empty() && FileReadable(extracted)) return TextSkippingBom(ReadTextFileInto(extracted).c_str());
  if (RequireFile(name, reportMissing)) return TextSkippingBom(ReadTextFileInto(name).c_str());
  return std::string();
}

bool SetupObject::LoadDataBank() {
  if (dataBankLoaded) return true;
  // The first unpacking of a run starts from an empty private folder: what
  // a run that was killed left there is never taken for this payload's data.
  const std::string folder = GetInstallerTempFolder(productName);
  if (!folder.empty() && Platform::FolderExists(folder) && Platform::CreatePrivateFolder(folder))
    DeleteFolderTree(folder, false);
  if (!ExtractBuiltInBank(*this, "SETUP_3RD_PARTY_AND_DATA")) return false;
  // Set only after success, so a failed unpacking is tried again by the next call, which empties
  // the folder first.
  dataBankLoaded = 1;
  return true;
}

bool SetupObject::LoadDirectXBank() { return ExtractBuiltInBank(*this, "DIRECTX_INSTALLER"); }

// An unpacked setup.crc wins over the one in the source folder; with neither, the list stays
// empty. The source folder is joined without a separator, so sourceFolder must already end in one.
void SetupObject::ReadCrcList() {
  crcList.clear();
  std::string text;
  std::string inTemp = GetInstallerTempFolder(productName);
  if (!inTemp.empty() && Platform::FileExists(inTemp + "\\setup.crc")) text = ReadTextFileInto(inTemp + "\\setup.crc");
  else if (Platform::FileExists(sourceFolder + "setup.crc")) text = ReadTextFileInto(sourceFolder + "setup.crc");
  else return;
  crcList = ParseCrcList(text);
}

} // namespace Setup
