// The transfers of the custom file messages, the CRC of a file, the paths of
// a player's custom files, and the network component's sending of files,
// faces and sounds.
#include "lib/Network/customFiles.hpp"

#include <memory>
#include <string>
#include <vector>

#include "El/Common/crc32.hpp"
#include "El/Common/gameDirs.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkClient.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkComponent.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkUtilities.hpp"
#include "lib/Network/squadCheck.hpp"

namespace {

// An RString may hold no text at all, and std::string or an index into a null pointer would fail,
// so null reads as "". The pointer belongs to the RString: a temporary's text must be copied
// within the same expression, as the callers here do.
const char *CustomFileText(const RString &text) { return text.Data() ? text.Data() : ""; }

} // namespace

// ---- transfers ----

int32_t CustomFileInfo::TransferMsg(NetworkMessageContext &context) {
  if (!NetworkTransferData<NetworkMessageCustomFile>(context, SessionMessageCheckFile, SessionMessageCheckLine,
                                                     "dynamic_cast<NetworkMessageCustomFile *>(ctx.GetNetworkMessage())"))
    return TMBadMessage;
  if (const TMError e = context.Transfer("dst", dst); TransferFailed(e)) return e;
  // The item is a signed 32-bit integer while the record keeps the CRC unsigned, so the bits pass
  // through a signed copy. Only a receive writes it back.
  auto sentCrc = int32_t(crc);
  if (const TMError e = context.Transfer("crc", sentCrc); TransferFailed(e)) return e;
  if (!context.IsSending()) crc = uint32_t(sentCrc);
  if (const TMError e = context.Transfer("len", len); TransferFailed(e)) return e;
  return TMOK;
}

// The item fileList holds nested messages while the object holds plain records, so the transfer
// converts between the two by running each record's own TransferMsg on a nested context.
int32_t CustomFileListMessage::TransferMsg(NetworkMessageContext &context) {
  if (!NetworkTransferData<NetworkMessageCustomFileList>(
          context, SessionMessageCheckFile, SessionMessageCheckLine,
          "dynamic_cast<NetworkMessageCustomFileList *>(ctx.GetNetworkMessage())"))
    return TMBadMessage;
  if (const TMError e = context.Transfer("player", player); TransferFailed(e)) return e;
  if (const TMError e = context.Transfer("name", name); TransferFailed(e)) return e;
  AutoArray<NetworkNestedMessage> list;
  const NetworkMessageFormat *format = context.FormatOf(NMTCustomFile);
  // When sending, each nested message is filled first and the finished array moved last. A missing
  // format matters only inside the loop, so an empty list is still sent without one.
  if (context.IsSending()) {
    list.Resize(files.Size());
    for (int i = 0; i < files.Size(); ++i) {
      std::unique_ptr<NetworkMessage> nested = context.CreateMessageOf(NMTCustomFile);
      if (!nested || !format) return TMBadMessage;
      list[i].type = NMTCustomFile;
      list[i].message = std::move(nested);
      NetworkMessageContext inner = context.Nested(list[i].message.get(), format);
      if (const TMError e = TMError(files[i].TransferMsg(inner)); TransferFailed(e)) return e;
    }
    return context.Transfer("fileList", list);
  }
  // Any result but TMOK ends the receive before files is resized, so the former records stay,
  // though player and name may already be new.
  if (const TMError e = context.Transfer("fileList", list); e != TMOK) return e;
  files.Resize(list.Size());
  for (int i = 0; i < list.Size(); ++i) {
    // Resizing may leave old records in place and the transfer never touches src, so each one is
    // reset before it is filled. A failure further on leaves the list partly filled; it is
    // complete only after TMOK.
    files[i] = CustomFileInfo();
    if (!format || !list[i].message) return TMBadValue;
    NetworkMessageContext inner = context.Nested(list[i].message.get(), format);
    if (const TMError e = TMError(files[i].TransferMsg(inner)); TransferFailed(e)) return e;
  }
  return TMOK;
}

NETWORK_SESSION_TRANSFER(CustomFilesWanted, CustomFilesWantedMessage, NETWORK_CUSTOM_FILES_WANTED_ITEMS)
NETWORK_SESSION_TRANSFER(DeleteCustomFiles, DeleteCustomFilesMessage, NETWORK_DELETE_CUSTOM_FILES_ITEMS)

// ---- files ----

bool ReadFileCRC(const char *fileName, uint32_t &crc, uint64_t &bytesRead) {
  CRCCalculator calculator;
  bytesRead = 0;
  const Platform::FileHandle file = Platform::OpenRead(fileName ? fileName : "");
  if (file == Platform::InvalidFile) {
    // Adding no bytes returns the running value, whose inversion is the CRC. With nothing read
    // that is ~0xFFFFFFFF = 0.
    crc = ~calculator.Add(nullptr, 0);
    return false;
  }
  std::vector<unsigned char> block(FileCRCBlockSize);
  for (;;) {
    const int64_t read = Platform::ReadFile(file, block.data(), block.size());
    // A count of zero or less ends the loop and the result is still true, so a caller that needs
    // the whole file compares bytesRead with the size, as CachedMissionMatches does.
    if (read <= 0) break;
    (void)calculator.Add(block.data(), int32_t(read));
    bytesRead += uint64_t(read);
  }
  Platform::CloseFile(file);
  crc = ~calculator.Add(nullptr, 0);
  return true;
}

// The success flag is dropped here: 0 comes back for an empty file and for one that cannot be
// opened. ListWantedCustomFiles therefore tests for existence first.
uint32_t FileCRC(const char *fileName) {
  uint32_t crc = 0;
  uint64_t bytesRead = 0;
  (void)ReadFileCRC(fileName, crc, bytesRead);
  return crc;
}

// The closing backslash is relied upon: SendFace and SendSounds append names directly,
// CleanupCustomFiles cuts it off, and IsPlayerCustomFile needs it to end its prefix.
RString CustomFilesPlayerFolder(const RString &name) {
  const std::string folder = std::string("players\\") + CustomFileText(EncodeFileName(name)) + "\\";
  return RString(folder.c_str());
}

RString ResolveLocalPath(const RString &path) {
  const char *text = CustomFileText(path);
  if (text[0] != '$') return path;
  // The second character is skipped unseen, so "$\players\Bob\face.jpg" leaves
  // "players\Bob\face.jpg". A lone "$" leaves an empty rest instead of stepping past the
  // terminator.
  const char *rest = text[1] ? text + 2 : text + 1;
  char folder[1024];
  if (!GetLocalSettingsDir(folder, sizeof folder)) return RString(rest);
  const std::string resolved = std::string(folder) + "\\" + rest;
  return RString(resolved.c_str());
}

RString GetMissionsCacheDir() {
  char folder[1024];
  if (!GetLocalSettingsDir(folder, sizeof folder)) return RString("MPMissionsCache\\");
  std::string text = folder;
  if (text.empty() || text.back() != '\\') text += "\\";
  text += "MPMissionsCache\\";
  return RString(text.c_str());
}

namespace {

// Deletes the files below the folder (a host or data name ending without a
// separator) that none of the kept paths names.
void CleanupCustomFolder(const std::string &folder, const std::vector<std::string> &kept) {
  std::vector<Platform::FolderEntry> entries;
  // A folder that cannot be listed, such as that of a player without files, ends the walk with
  // nothing deleted.
  if (!Platform::ListFolderNames(folder, "*", entries)) return;
  for (const Platform::FolderEntry &entry : entries) {
    const std::string path = folder + "\\" + entry.name;
    // A link to a folder would lead the walk out of the player's folder:
    // it is handled as a file of its own.
    const bool link = Platform::IsSymbolicLink(path);
    if (entry.isFolder && !link) {
      CleanupCustomFolder(path, kept);
      continue;
    }
    bool keep = false;
    for (const std::string &name : kept) keep = keep || stricmp(name.c_str(), path.c_str()) == 0;
    if (keep) continue;
    // Changing the mode of a link would change its target's.
    if (!link) (void)Platform::MakeWritable(path);
    (void)Platform::DeleteFile(path);
  }
}

} // namespace

void CleanupCustomFiles(const RString &name, const AutoArray<CustomFileInfo> &files) {
  std::string folder = CustomFileText(ResolveLocalPath(RString((std::string("$\\") +
                                                                CustomFileText(CustomFilesPlayerFolder(name)))
                                                                   .c_str())));
  // CleanupCustomFolder puts its own backslash before each name, so the closing one goes;
  // otherwise no path built there would equal a kept one. The string cannot be empty, as the
  // player folder ends in a backslash.
  folder.pop_back();
  // Destinations are resolved the same way as the folder, so both begin with the same text. An
  // empty list keeps nothing and so clears the folder's files.
  std::vector<std::string> kept;
  for (const CustomFileInfo &file : files) kept.emplace_back(CustomFileText(ResolveLocalPath(file.dst)));
  CleanupCustomFolder(folder, kept);
}

bool IsPlayerCustomFile(const RString &dst, const RString &name) {
  const std::string path = CustomFileText(dst);
  if (path.size() < 3 || path[0] != '$' || (path[1] != '\\' && path[1] != '/')) return false;
  // The prefix test below compares text only: "$\players\Bob\..\Eve\face.jpg" would pass it, so
  // ".." components must be refused first.
  if (!IsAcceptedTransferPath(path.c_str())) return false;
  const std::string folder = std::string("$\\") + CustomFileText(CustomFilesPlayerFolder(name));
  const std::string resolvedFolder = CustomFileText(ResolveLocalPath(RString(folder.c_str())));
  const std::string resolved = CustomFileText(ResolveLocalPath(dst));
  // The path must be longer than the folder, so the folder itself does not count. Because the
  // prefix ends in a backslash, "players\Bobby\face.jpg" fails against "players\Bob\" at the
  // character after "Bob".
  return resolved.size() > resolvedFolder.size() &&
         strnicmp(resolved.c_str(), resolvedFolder.c_str(), resolvedFolder.size()) == 0;
}

// Indices are appended and the array is not cleared, so the caller passes an empty one.
void ListWantedCustomFiles(const RString &name, const AutoArray<CustomFileInfo> &files, AutoArray<int> &wanted) {
  for (int i = 0; i < files.Size(); ++i) {
    const CustomFileInfo &file = files[i];
    if (!IsPlayerCustomFile(file.dst, name)) continue;
    const std::string path = CustomFileText(ResolveLocalPath(file.dst));
    // The tests run from cheap to costly: the file is read for its CRC only when it exists and its
    // length agrees.
    if (!Platform::FileExists(path) || QueryFileSize(path.c_str()) != file.len || FileCRC(path.c_str()) != file.crc)
      wanted.Add(i);
  }
}

bool CachedMissionMatches(const char *fileName, int32_t sizeLow, int32_t sizeHigh, int32_t crc) {
  if (sizeHigh != 0) return false;
  Platform::FileInfo info;
  if (!Platform::GetFileInfo(fileName ? fileName : "", info) || !info.isRegular) return false;
  // The low half is taken as unsigned, so a negative sizeLow stands for 2 GB or more: -2147483648
  // means 2147483648 bytes.
  if (info.size != uint64_t(uint32_t(sizeLow))) return false;
  uint32_t fileCrc = 0;
  uint64_t total = 0;
  if (!ReadFileCRC(fileName, fileCrc, total)) return false;
  // Comparing the bytes read with the size also turns down a read that stopped early or a file
  // that changed its length meanwhile.
  return total == info.size && fileCrc == uint32_t(crc);
}

// The path comes without its extension: ".pbo" is added for the check only, and the bank is opened
// by the bare path. True says that the file matched the header.
bool NetworkClientEndpoint::UseCachedMission(const RString &path, const MissionHeader &header) {
  const std::string file = std::string(CustomFileText(path)) + ".pbo";
  if (!CachedMissionMatches(file.c_str(), header.fileSizeL, header.fileSizeH, header.fileCRC)) return false;
  (void)OpenCurrentMPMissionBank(path, header.island);
  return true;
}

// ---- sending files ----

void NetworkComponent::PrepareFileSegments(FileSegmentList &segments, const RString &destination,
                                           const char *source) {
  // Clearing first means a source that yields no segments leaves an empty list, not the previous
  // file's.
  segments.clear();
  (void)CutFileIntoSegments(source, destination, [&segments](TransferFileMessage &segment) {
    // CutFileIntoSegments reuses one message object for all segments, so each one kept in the list
    // needs an object of its own.
    auto copy = std::make_unique<TransferFileMessage>();
    copy->path = segment.path;
    copy->data = segment.data;
    copy->totSize = segment.totSize;
    copy->offset = segment.offset;
    copy->totSegments = segment.totSegments;
    copy->curSegment = segment.curSegment;
    segments.push_back(std::move(copy));
  });
}

// Nothing is sent for a file that is empty, too large or cannot be opened. The receiver writes a
// file only once all its segments are in, hence the guaranteed sending.
void NetworkComponent::SendFile(int32_t to, const RString &destination, const char *source) {
  (void)CutFileIntoSegments(source, destination, [this, to](TransferFileMessage &segment) {
    (void)SendObjectMessage(to, &segment, NMFGuaranteed);
  });
}

void NetworkComponent::SendOrCopyFile(int32_t to, const RString &destination, const char *source) {
  if (IsBotClient(to)) {
    // A bot client gets a direct copy instead of segments, so the "$" that a receiver would expand
    // is resolved here.
    const RString target = ResolveLocalPath(destination);
    const std::string path = CustomFileText(target);
    const size_t folderEnd = path.find_last_of("\\/");
    // The target's folders must exist before the copy; a bare file name has none to create.
    if (folderEnd != std::string::npos) Platform::CreateFolders(path.substr(0, folderEnd));
    (void)Platform::CopyFile(source, path, false);
    return;
  }
  SendFile(to, destination, source);
}

void NetworkComponent::SendFace(int32_t to, const RString &name) {
  const std::string folder = CustomFileText(CustomFilesPlayerFolder(name));
  const std::string sourceFolder = std::string(CustomFileText(GetNetworkTmpDir())) + "\\" + folder;
  for (const char *face : CustomFaceNames) {
    const std::string source = sourceFolder + face;
    if (!Platform::FileExists(source)) continue;
    SendOrCopyFile(to, RString((std::string("$\\") + folder + face).c_str()), source.c_str());
    // Only the first face found goes out: with both files present, face.paa is sent and face.jpg
    // is not.
    return;
  }
}

void NetworkComponent::SendSounds(int32_t to, const RString &name) {
  const std::string folder = std::string(CustomFileText(CustomFilesPlayerFolder(name))) + "sound\\";
  const std::string sourceFolder = std::string(CustomFileText(GetNetworkTmpDir())) + "\\" + folder;
  std::vector<Platform::FolderEntry> entries;
  if (!Platform::ListFolderNames(sourceFolder, "*.*", entries)) return;
  for (const Platform::FolderEntry &entry : entries) {
    if (entry.isFolder || !IsPlainName(entry.name.c_str())) continue;
    // The same relative folder serves both ends: it is read below the temporary folder and named
    // below "$\" for the receiver, which is the form IsPlayerCustomFile accepts.
    SendOrCopyFile(to, RString((std::string("$\\") + folder + entry.name).c_str()),
                   (sourceFolder + entry.name).c_str());
  }
}

void NetworkManager::SendFile(const RString &destination, const char *source) {
  // Without a client component the call does nothing, and the caller is not told.
  if (NetworkComponent *client = GetClient()) client->SendFile(1, destination, source);
}
