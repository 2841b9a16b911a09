/*
 * Supplies input streams with bytes from memory, mapped views, pages read on demand or a window
 * onto another buffer. A reader asks FetchBlock for the block around a position and gets a buffer
 * with its start and length; a block that does not contain the position means that there is
 * nothing more to read. QIStreamDataSource passes these requests to the buffer it holds, which
 * Open creates and AttachSource takes from the caller.
 */
#include "El/QStream/fileBuffer.hpp"

#include <algorithm>
#include <cstring>

#include "El/QStream/ssCompress.hpp"
#include "El/QStream/streamCodecSource.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/errors.hpp"

namespace {
// Source positions of the checks of this file.
constexpr const char *QStreamSourceFile = "El/QStream/qstream";
constexpr int CannotReturnDataLine = 1137;
constexpr const char *FileMappingSourceFile = "El/QStream/fileMapping";
constexpr int MappingConstructLine = 41;
constexpr int MappingMapLine = 58;
} // namespace

bool GUseFileMapping = false;

// ---- base operations -------------------------------------------------------------

void IFileBuffer::FetchBlock(StreamBlock &out, Ref<QIStreamBuffer> &current, uint32_t pos) {
  // The caller's reference to its old block is dropped before a new one is allocated.
  current.Free();
  uint32_t size = DataSize();
  const char *data = DataPointer();
  // The block starts exactly at pos and is a copy, so it stays valid without the source. A null
  // data pointer is treated like a position past the end.
  if (pos < size && data) {
    uint32_t n = std::min(size - pos, MaxBlockSize);
    Ref<QIStreamBuffer> buffer = new QIStreamBuffer(static_cast<int32_t>(n));
    std::memcpy(buffer->Data(), data + pos, n);
    out.buffer = buffer;
    out.start = pos;
    out.length = n;
  } else {
    out.buffer = new QIStreamBuffer();
    out.start = pos;
    out.length = 0;
  }
}

uint32_t IFileBuffer::ReadAt(void *dst, uint32_t pos, uint32_t size) {
  char *out = static_cast<char *>(dst);
  uint32_t copied = 0;
  Ref<QIStreamBuffer> current;
  while (copied < size) {
    StreamBlock block;
    FetchBlock(block, current, pos);
    int64_t end = block.start + block.length;
    // Ends the loop at the end of the data as well as on a failed fetch; the caller sees either as
    // a count smaller than size.
    if (!block.buffer || pos < block.start || pos >= end) break;
    uint32_t n = static_cast<uint32_t>(std::min<int64_t>(size - copied, end - pos));
    // A block may begin before pos. With pos 5000 and a block from 4096 to 8192, copying starts
    // 904 bytes into the block and takes at most 3192.
    std::memcpy(out + copied, block.buffer->Data() + (pos - block.start), n);
    copied += n;
    pos += n;
    current = block.buffer;
  }
  return copied;
}

// ---- memory buffers ---------------------------------------------------------------

FileBufferUncompressed::FileBufferUncompressed(int32_t size, QIStream &in) : FileBufferMemory(size) {
  if (size <= 0) return;
  LzssRing ring;
  bool ok;
  {
    QIStreamCodecSource source(in);
    ok = LzssDecodeStream(ring, _data.Data(), size, source, LzssChecksum::Unsigned);
  }
  // A failed decode drops the partly filled data, so nobody reads half-decoded bytes.
  if (!ok) _data.Delete();
}

FileBufferLoaded::FileBufferLoaded(const char *name, uint32_t offset, uint32_t size) {
  FileServerHandle handle = GFileFunctions->OpenReadHandle(name);
  if (!GFileFunctions->CheckReadHandle(handle)) return;
  Platform::FileHandle file = GFileFunctions->GetWin32Handle(handle);
  uint64_t fileSize = 0;
  if (Platform::GetFileSize(file, fileSize) && fileSize != 0 && fileSize < 0xFFFFFFFFull) {
    // An offset at or past the end leaves nothing to read (no wrapped size).
    uint32_t available = offset < fileSize ? static_cast<uint32_t>(fileSize) - offset : 0;
    // A request past the end is shortened, not refused: 500 bytes at offset 900 of a 1000-byte
    // file become 100.
    size = std::min(size, available);
    if (size > 0x7FFFFFFFu) size = 0; // more than a buffer can hold
    if (size > 0) {
      _data.Init(static_cast<int32_t>(size));
      int64_t read = Platform::ReadFileAt(file, _data.Data(), size, offset);
      // A short read counts as a failure too, because the size was already cut to what the file
      // holds.
      if (read != static_cast<int64_t>(size)) {
        _data.Delete();
        ShowWarningMessage("File '%s' read error %x", name, Platform::GetLastError());
      }
    }
  }
  GFileFunctions->CloseReadHandle(name, handle);
}

// ---- mapped files -----------------------------------------------------------------

FileBufferMapped::FileBufferMapped(Platform::FileHandle file, int64_t offset, int64_t size) {
  if (!GUseFileMapping) FailedAssertion(FileMappingSourceFile, MappingConstructLine, "GUseFileMapping");
  if (size <= 0) return;
  Map(file, offset, size);
}

FileBufferMapped::FileBufferMapped(const char *name, int64_t offset, int64_t size) {
  if (!GUseFileMapping) FailedAssertion(FileMappingSourceFile, MappingConstructLine, "GUseFileMapping");
  if (size <= 0) return;
  _ownFile = Platform::OpenRead(name);
  if (_ownFile == Platform::InvalidFile) return;
  Map(_ownFile, offset, size);
}

FileBufferMapped::~FileBufferMapped() {
  Platform::UnmapFileView(_view);
  // Only a file opened by name is closed here. The constructor that takes a handle leaves _ownFile
  // invalid, and that handle stays with the caller.
  if (_ownFile != Platform::InvalidFile) Platform::CloseFile(_ownFile);
}

void FileBufferMapped::Map(Platform::FileHandle file, int64_t offset, int64_t size) {
  if (!GUseFileMapping) FailedAssertion(FileMappingSourceFile, MappingMapLine, "GUseFileMapping");
  uint64_t fileSize = 0;
  if (!Platform::GetFileSize(file, fileSize)) return;
  int64_t total = static_cast<int64_t>(std::min<uint64_t>(fileSize, 0xFFFFFFFFull));
  // The offset is limited first, so that total - offset cannot be negative. Offset 1200 in a
  // 1000-byte file becomes 1000 and leaves size 0.
  offset = std::clamp<int64_t>(offset, 0, total);
  size = std::clamp<int64_t>(size, 0, total - offset);
  if (size == 0) return; // nothing to map: an empty buffer
  if (!Platform::MapFileView(file, static_cast<uint64_t>(offset), static_cast<size_t>(size), _view)) {
    LogDebugLine("Error %x", Platform::GetLastError());
    // Resets the view after a failure, so the destructor does not unmap something half set up.
    _view = Platform::FileView();
  }
}

bool FileBufferMapped::BelongsTo(const QFBank *bank) const {
  return GBankFunctions->BufferFromBank(bank, this);
}

// ---- page-read files ----------------------------------------------------------------

FileBufferLoading::FileBufferLoading(const char *name) : _name(name) {
  FileServerHandle handle = GFileFunctions->OpenReadHandle(name);
  if (GFileFunctions->CheckReadHandle(handle)) {
    _handle = handle;
    _size = GFileFunctions->GetFileSize(handle);
  }
}

FileBufferLoading::~FileBufferLoading() {
  if (GFileFunctions->CheckReadHandle(_handle)) GFileFunctions->CloseReadHandle(_name, _handle);
}

bool FileBufferLoading::HasError() const { return !GFileFunctions->CheckReadHandle(_handle); }

// The file is never held in one piece, so there is no pointer to give. FetchBlock is overridden
// for the same reason, as the base version copies from this pointer.
const char *FileBufferLoading::DataPointer() const {
  FailedCheck(QStreamSourceFile, CannotReturnDataLine, "Cannot return data");
  return nullptr;
}

void FileBufferLoading::FetchBlock(StreamBlock &out, Ref<QIStreamBuffer> &current, uint32_t pos) {
  current.Free();
  uint32_t pageSize = static_cast<uint32_t>(GFileFunctions->GetPageSize());
  // The mask needs a page size that is a power of two. With 4096-byte pages and a file of 10100
  // bytes, pos 10000 gives the page at 8192 with 1908 bytes. A pos past the end gives that last
  // page too, so callers must check that the block contains their position.
  uint32_t start = std::min(_size, pos) & ~(pageSize - 1);
  if (start < _size) {
    GFileFunctions->ReadPage(out, _handle, start, std::min(_size - start, pageSize));
  } else {
    out.buffer = new QIStreamBuffer();
    out.start = start;
    out.length = 0;
  }
}

bool FileBufferLoading::RequestRange(RequestableObject *requester, RequestContext *context, int priority,
                                     uint32_t start, uint32_t size) {
  // start is limited before size, otherwise _size - start could wrap.
  start = std::min(start, _size);
  size = std::min(size, _size - start);
  return GFileFunctions->Preload(requester, context, priority, _handle, start, size);
}

void FileBufferLoading::HintSequential(uint32_t start, uint32_t size) {
  start = std::min(start, _size);
  size = std::min(size, _size - start);
  uint32_t chunk = static_cast<uint32_t>(GFileFunctions->GetPageSize());
  // A page size of 0 would stay 0 when doubled, and the loop below would not end.
  if (chunk == 0) return;
  while (chunk < 32768) chunk *= 2;
  // Doubling keeps the chunk a multiple of the page size. With 4096-byte pages, 100000 bytes are
  // asked for as three chunks of 32768 and a rest of 1696.
  while (size >= chunk) {
    GFileFunctions->Preload(nullptr, nullptr, 1, _handle, start, chunk);
    start += chunk;
    size -= chunk;
  }
  if (size > 0) GFileFunctions->Preload(nullptr, nullptr, 1, _handle, start, size);
}

// ---- windows --------------------------------------------------------------------------

FileBufferSub::FileBufferSub(IFileBuffer *inner, uint32_t start, uint32_t length) : _inner(inner) {
  uint32_t innerSize = inner->DataSize();
  // The window is cut to the inner buffer once, here, so the other methods can add _start without
  // leaving it. Start 800 and length 500 on 1000 bytes give a window of 200.
  _start = std::min(start, innerSize);
  _length = std::min(innerSize - _start, length);
}

const char *FileBufferSub::DataPointer() const {
  const char *data = _inner->DataPointer();
  return data ? data + _start : nullptr;
}

void FileBufferSub::FetchBlock(StreamBlock &out, Ref<QIStreamBuffer> &current, uint32_t pos) {
  StreamBlock inner;
  _inner->FetchBlock(inner, current, std::min(pos, _length) + _start);
  out.buffer = std::move(inner.buffer);
  // The inner block may begin before the window and run past its end. For a window of 1000 bytes
  // at 5000 and an inner block from 4096 to 8192, the block starts 904 bytes before the window and
  // its length is cut to 1904, so it ends exactly at window position 1000.
  out.start = inner.start - _start;
  int64_t windowLeft = static_cast<int64_t>(_start) + _length - inner.start;
  out.length = static_cast<uint32_t>(std::clamp<int64_t>(windowLeft, 0, inner.length));
}

bool FileBufferSub::RequestRange(RequestableObject *requester, RequestContext *context, int priority,
                                 uint32_t start, uint32_t size) {
  start = std::min(start, _length);
  size = std::min(size, _length - start);
  return _inner->RequestRange(requester, context, priority, start + _start, size);
}

void FileBufferSub::HintSequential(uint32_t start, uint32_t size) {
  start = std::min(start, _length);
  size = std::min(size, _length - start);
  _inner->HintSequential(start + _start, size);
}

// ---- file input streams -------------------------------------------------------------

QIStreamDataSource::~QIStreamDataSource() {
  _block.Clear();
  _source.Free();
}

void QIStreamDataSource::FetchBlock(StreamBlock &out, StreamBlock &current, uint32_t pos) {
  if (!_source) {
    current.buffer.Free();
    out.Clear();
    out.start = pos;
    return;
  }
  _source->FetchBlock(out, current.buffer, pos);
}

bool QIStreamDataSource::RequestRange(RequestableObject *requester, RequestContext *context, int priority,
                                      uint32_t start, uint32_t size) {
  // Without a source there is nothing to wait for, so the answer is true; false would make a
  // caller such as HashStep come back again and again.
  return _source ? _source->RequestRange(requester, context, priority, start, size) : true;
}

void QIStreamDataSource::HintSequential(uint32_t size) {
  if (_source) _source->HintSequential(TellG(), size);
}

void QIStreamDataSource::Open(const char *name, uint32_t start, uint32_t size) {
  _fail = true;
  // The block and the read position belong to the former source and must go, or the stream would
  // still serve its bytes.
  _block.Clear();
  _readFromBuf = 0;
  Ref<FileBufferLoading> loading = new FileBufferLoading(name);
  if (loading->HasError()) {
    // Even after a failure the stream holds a source, so later calls need no special case; _fail
    // stays true.
    _source = new FileBufferError();
    return;
  }
  // A window is added only when less than the whole file is wanted.
  if (start > 0 || size < loading->DataSize()) _source = new FileBufferSub(loading, start, size);
  else _source = loading.GetRef();
  _fail = false;
}

void QIStreamDataSource::AttachSource(IFileBuffer *source) {
  _block.Clear();
  _readFromBuf = 0;
  _source = source;
  _fail = !source || source->HasError();
}

QIFStream::~QIFStream() = default;

// Tests by opening the file for reading, so one that exists but cannot be opened counts as
// missing.
bool QIFStream::FileExists(const char *name) {
  FileServerHandle handle = GFileFunctions->OpenReadHandle(name);
  if (!GFileFunctions->CheckReadHandle(handle)) return false;
  GFileFunctions->CloseReadHandle(name, handle);
  return true;
}
