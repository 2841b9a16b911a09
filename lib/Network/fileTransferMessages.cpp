// The formats and transfers of the file transfer and mission header
// messages, the cutting of a file into segments, and the assembly of
// received segments into files. Every item of a received segment comes
// from a peer: its path and numbers are checked before anything is stored.
#include "lib/Network/fileTransferMessages.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "El/FileServer/fileServer.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Network/customFiles.hpp"
#include "lib/Network/networkComponent.hpp"
#include "lib/Network/squadCheck.hpp"

namespace {

#define FILE_TRANSFER_CHECK(Data)                                                                                \
  if (!NetworkTransferData<Data>(context, SessionMessageCheckFile, SessionMessageCheckLine,                      \
                                 "dynamic_cast<" #Data " *>(ctx.GetNetworkMessage())"))                          \
    return TMBadMessage;

#define FILE_TRANSFER_MOVE_ITEM(MemberType, name, ...)                                                           \
  if (const TMError e = context.Transfer(#name, name); TransferFailed(e)) return e;

bool FileTransferSeparator(char c) { return c == '\\' || c == '/'; }

// A relative path: not empty, no ':', no leading separator, no ".."
// component.
bool FileTransferRelativePath(std::string_view path) {
  if (path.empty() || FileTransferSeparator(path.front())) return false;
  if (path.find(':') != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !FileTransferSeparator(path[end])) ++end;
    if (path.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// The number of segments of a file of the size.
int64_t FileTransferSegmentCount(int64_t size) { return (size + FileSegmentSize - 1) / FileSegmentSize; }

} // namespace

// ---- transfers ----

int32_t TransferFileMessage::TransferMsg(NetworkMessageContext &context) {
  FILE_TRANSFER_CHECK(NetworkMessageTransferFile)
  NETWORK_TRANSFER_FILE_ITEMS(FILE_TRANSFER_MOVE_ITEM)
  return TMOK;
}

int32_t AskMissionFileMessage::TransferMsg(NetworkMessageContext &context) {
  FILE_TRANSFER_CHECK(NetworkMessageAskMissionFile)
  NETWORK_ASK_MISSION_FILE_ITEMS(FILE_TRANSFER_MOVE_ITEM)
  return TMOK;
}

int32_t MissionHeaderMessage::TransferMsg(NetworkMessageContext &context) {
  FILE_TRANSFER_CHECK(NetworkMessageMissionHeader)
  NETWORK_MISSION_HEADER_ITEMS(FILE_TRANSFER_MOVE_ITEM)
  return TMOK;
}

#undef FILE_TRANSFER_CHECK
#undef FILE_TRANSFER_MOVE_ITEM

// ---- cutting ----

int32_t CutFileIntoSegments(const char *source, const RString &destination,
                            const std::function<void(TransferFileMessage &segment)> &send) {
  uint64_t size = 0;
  const Platform::FileHandle file = Platform::OpenRead(source ? source : "", size);
  if (file == Platform::InvalidFile) return 0;
  int32_t sent = 0;
  if (size > 0 && int64_t(size) <= IncomingFileSizeCap) {
    const auto totSize = int32_t(size);
    const auto totSegments = int32_t(FileTransferSegmentCount(totSize));
    TransferFileMessage segment;
    segment.path = destination;
    segment.totSize = totSize;
    segment.totSegments = totSegments;
    for (int32_t i = 0; i < totSegments; ++i) {
      const int32_t offset = i * FileSegmentSize;
      const int32_t length = std::min(FileSegmentSize, totSize - offset);
      segment.data.Resize(length);
      if (Platform::ReadFileAt(file, segment.data.Data(), size_t(length), uint64_t(offset)) != length) break;
      segment.offset = offset;
      segment.curSegment = i;
      send(segment);
      ++sent;
    }
  }
  Platform::CloseFile(file);
  return sent;
}

// ---- received paths ----

bool IsAcceptedTransferPath(const char *path) {
  if (!path) return false;
  const std::string_view text(path);
  if (text == ".") return true;
  if (!text.empty() && (text.front() == '$' || text.front() == '#')) {
    // The receiver resolves the mark to a folder: only a separator and a
    // relative path may follow it.
    return text.size() > 1 && FileTransferSeparator(text[1]) && FileTransferRelativePath(text.substr(2));
  }
  return FileTransferRelativePath(text);
}

RString ExpandTransferPath(const RString &path) {
  const char *text = path.Data() ? path.Data() : "";
  if (text[0] == '$') return ResolveLocalPath(path);
  if (text[0] != '#') return path;
  const RString folder = GetNetworkTmpDir();
  return RString((std::string(folder.Data() ? folder.Data() : "") + (text + 1)).c_str());
}

AutoArray<uint8_t> &NetworkMemoryFileBuffer() {
  static AutoArray<uint8_t> buffer;
  return buffer;
}

// ---- the incoming files ----

IncomingFile *IncomingFileList::Find(const char *path) {
  for (const std::unique_ptr<IncomingFile> &file : _files)
    if (std::strcmp(file->path.Data() ? file->path.Data() : "", path ? path : "") == 0) return file.get();
  return nullptr;
}

IncomingFile *IncomingFileList::Add(const RString &path, int32_t totSize, int32_t totSegments) {
  auto file = std::unique_ptr<IncomingFile>(new (std::nothrow) IncomingFile());
  if (!file) return nullptr;
  file->data.reset(new (std::nothrow) uint8_t[size_t(totSize) + 1]);
  if (!file->data) return nullptr;
  file->path = path;
  file->received.assign(size_t(totSegments), false);
  file->totSize = totSize;
  _held += totSize;
  _files.push_back(std::move(file));
  return _files.back().get();
}

void IncomingFileList::Remove(const IncomingFile *file) {
  const auto at = std::find_if(_files.begin(), _files.end(),
                               [file](const std::unique_ptr<IncomingFile> &entry) { return entry.get() == file; });
  if (at == _files.end()) return;
  _held -= (*at)->totSize;
  _files.erase(at);
}

namespace {

// Why a segment cannot be stored as its numbers stand; null when it can.
// An existing entry of the path is the file's first segment's word on the
// size.
const char *FileSegmentRefusal(const TransferFileMessage &segment, const IncomingFile *file) {
  const int64_t totSize = segment.totSize;
  if (totSize < 0 || totSize > IncomingFileSizeCap) return "size out of range";
  if (segment.totSegments != FileTransferSegmentCount(totSize)) return "wrong number of segments";
  if (segment.curSegment < 0 || segment.curSegment >= segment.totSegments) return "segment out of range";
  const int64_t offset = int64_t(FileSegmentSize) * segment.curSegment;
  if (segment.offset != offset) return "wrong offset";
  if (segment.data.Size() != std::min<int64_t>(FileSegmentSize, totSize - offset)) return "wrong length";
  if (file && file->totSize != segment.totSize) return "size differs from the file's";
  return nullptr;
}

} // namespace

int NetworkComponent::ReceiveFileSegment(const TransferFileMessage &segment) {
  const char *path = segment.path.Data() ? segment.path.Data() : "";
  if (!IsAcceptedTransferPath(path)) {
    LogErrorLine(FileSegmentDroppedFormat, path, "path not accepted");
    return 0;
  }
  IncomingFile *file = _incomingFiles.Find(path);
  if (const char *refusal = FileSegmentRefusal(segment, file)) {
    LogErrorLine(FileSegmentDroppedFormat, path, refusal);
    return 0;
  }
  if (!file) {
    if (_incomingFiles.HeldBytes() + segment.totSize > _incomingFiles.GetByteCap()) {
      LogErrorLine(FileSegmentDroppedFormat, path, "too many bytes of incomplete files");
      return 0;
    }
    file = _incomingFiles.Add(segment.path, segment.totSize, segment.totSegments);
    if (!file) {
      LogErrorLine(FileSegmentDroppedFormat, path, "out of memory");
      return 0;
    }
  }
  // A segment received again is neither copied nor counted again.
  if (!file->received[size_t(segment.curSegment)]) {
    file->received[size_t(segment.curSegment)] = true;
    if (segment.data.Size() > 0)
      std::memcpy(file->data.get() + segment.offset, segment.data.Data(), size_t(segment.data.Size()));
    file->bytesReceived += segment.data.Size();
    ++file->segmentsReceived;
  }
  if (file->segmentsReceived < int32_t(file->received.size())) return 0;

  if (std::strcmp(path, ".") == 0) {
    AutoArray<uint8_t> &buffer = NetworkMemoryFileBuffer();
    buffer.Resize(file->totSize);
    if (file->totSize > 0) std::memcpy(buffer.Data(), file->data.get(), size_t(file->totSize));
    _incomingFiles.Remove(file);
    return 1;
  }
  // The folder marks are resolved only now, after the path as received was
  // checked: "#" is the session's temporary folder, not a folder of the
  // current one.
  const RString target = ExpandTransferPath(segment.path);
  CreatePath(target);
  QOFStream out;
  out.Open(target.Data());
  out.Write(file->data.get(), uint32_t(file->totSize));
  out.Close();
  const bool written = !out.Failed();
  _incomingFiles.Remove(file);
  return written ? 1 : -1;
}
