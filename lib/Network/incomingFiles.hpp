#pragma once
// The files a network endpoint is receiving in segments: one entry per
// destination path, with a flag per segment, the bytes of the whole file
// and the count of bytes received. Every number of a segment comes from a
// peer: the checks below bound what an entry may hold before anything is
// allocated.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"

// The largest number of data bytes one segment carries.
constexpr int32_t FileSegmentSize = 462;

// The largest file a peer may send, in bytes. A received size above it (or
// one that reads as negative) drops the segment: the whole file is held in
// memory until its last segment arrives.
constexpr int64_t IncomingFileSizeCap = int64_t(512) << 20;
// The bytes the incomplete files of one endpoint may hold together. A file
// whose segments never all arrive stays in the list; without a bound a peer
// could open paths until memory runs out. A new file beyond it is dropped.
constexpr int64_t IncomingFilesByteCap = int64_t(1) << 30;

// Said when a received segment is dropped: the path, then the reason.
constexpr const char *FileSegmentDroppedFormat = "File segment of %s dropped: %s";

// Whether a peer's destination path may be stored: "." (the memory buffer),
// a relative path without a drive or ':' anywhere, without a leading
// separator and without a ".." component, or "$\" or "#\" followed by such
// a path. A receiver that resolves "$" and "#" checks the path as received,
// before it resolves it.
bool IsAcceptedTransferPath(const char *path);

// Where a transfer path lies on this machine: "$" into the local settings
// folder (ResolveLocalPath), "#" into the session's temporary folder
// followed by the path after the mark; other paths unchanged.
RString ExpandTransferPath(const RString &path);

// The process-wide buffer that a complete file sent to the path "." is kept
// in (the last such file).
AutoArray<uint8_t> &NetworkMemoryFileBuffer();

// One file being received.
struct IncomingFile {
  RString path;
  std::vector<bool> received;
  std::unique_ptr<uint8_t[]> data;
  int32_t totSize = 0;
  int32_t segmentsReceived = 0;
  int32_t bytesReceived = 0;
};

// The files an endpoint is receiving, in the order their first segments
// came, and the bytes they hold together.
class IncomingFileList {
public:
  // The entry of the path (compared with case); null when there is none.
  IncomingFile *Find(const char *path);
  // A new entry of the path for a file of the size and number of segments;
  // null when the bytes cannot be had.
  IncomingFile *Add(const RString &path, int32_t totSize, int32_t totSegments);
  // Removes the entry (one of this list's).
  void Remove(const IncomingFile *file);
  int Size() const { return int(_files.size()); }
  // The entry whose first segment came last; null when the list is empty.
  const IncomingFile *Last() const { return _files.empty() ? nullptr : _files.back().get(); }
  // The bytes all entries hold.
  int64_t HeldBytes() const { return _held; }
  // The bound of HeldBytes for a new entry; IncomingFilesByteCap unless a
  // test lowers it.
  int64_t GetByteCap() const { return _cap; }
  void SetByteCap(int64_t cap) { _cap = cap; }

private:
  std::vector<std::unique_ptr<IncomingFile>> _files;
  int64_t _held = 0;
  int64_t _cap = IncomingFilesByteCap;
};
