#pragma once
// File buffers: the counted sources that input streams read from (a plain
// file read page by page, memory, a window of another buffer, LZSS-decoded
// data, a mapped file, the placeholder of a failed open), and the file
// input streams over them.

#include <cstdint>

#include "El/QStream/fileFunctions.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Containers/buffer.hpp"
#include "Es/Types/refCount.hpp"

class QFBank;

class IFileBuffer : public RefCount {
public:
  // In-memory buffers hand out at most this many bytes per block.
  static constexpr uint32_t MaxBlockSize = 65536;

  // True when the source has no usable data.
  virtual bool HasError() const = 0;
  // The whole data in memory, or null for sources that are not in memory.
  virtual const char *DataPointer() const = 0;
  virtual uint32_t DataSize() const = 0;
  // The block holding pos; current is dropped first. The base copies at most
  // 64 KB from DataPointer into a new buffer; past the end it gives an empty
  // block that starts at pos.
  virtual void FetchBlock(StreamBlock &out, Ref<QIStreamBuffer> &current, uint32_t pos);
  // True when the range can be read without waiting.
  virtual bool RequestRange(RequestableObject *requester, RequestContext *context, int priority,
                            uint32_t start, uint32_t size) {
    return true;
  }
  virtual void HintSequential(uint32_t start, uint32_t size) {}
  // Copies size bytes from pos through FetchBlock; returns the bytes copied.
  virtual uint32_t ReadAt(void *dst, uint32_t pos, uint32_t size);
  // Whether the buffer comes from the given archive.
  virtual bool BelongsTo(const QFBank *bank) const { return false; }
  // The read handle of the global file functions behind the buffer (0 for
  // every buffer but a page-read file).
  virtual FileServerHandle ReadHandle() const { return 0; }
  virtual bool IsComplete() const { return true; }
};

// Data held in memory.
class FileBufferMemory : public IFileBuffer {
public:
  FileBufferMemory() = default;
  // size bytes, left for the creator to fill (GetWritableData).
  explicit FileBufferMemory(int32_t size) : _data(size) {}

  bool HasError() const override { return false; }
  const char *DataPointer() const override { return _data.Data(); }
  uint32_t DataSize() const override { return static_cast<uint32_t>(_data.Size()); }
  char *GetWritableData() { return _data.Data(); }

protected:
  Buffer<char> _data;
};

// size bytes LZSS-decoded (unsigned checksum) from a stream; empty when
// decoding fails (the decoder has logged why).
class FileBufferUncompressed : public FileBufferMemory {
public:
  FileBufferUncompressed(int32_t size, QIStream &in);
};

// A part of a plain file read into memory at once: from offset, at most size
// bytes (a size of 0 reads nothing; an offset past the end gives an empty
// buffer).
class FileBufferLoaded : public FileBufferMemory {
public:
  FileBufferLoaded(const char *name, uint32_t offset = 0, uint32_t size = 0xFFFFFFFFu);
};

// Set by programs that use mapped files; mapping without it is reported.
extern bool GUseFileMapping;

// A file (part) mapped read-only into memory.
class FileBufferMapped : public IFileBuffer {
public:
  // Maps (offset, size) of a file the caller keeps open.
  FileBufferMapped(Platform::FileHandle file, int64_t offset, int64_t size);
  // Opens the file itself (directly, not through the global file functions).
  FileBufferMapped(const char *name, int64_t offset, int64_t size);
  ~FileBufferMapped() override;

  bool HasError() const override { return _view.data == nullptr; }
  const char *DataPointer() const override { return static_cast<const char *>(_view.data); }
  uint32_t DataSize() const override { return static_cast<uint32_t>(_view.size); }
  bool BelongsTo(const QFBank *bank) const override;

private:
  void Map(Platform::FileHandle file, int64_t offset, int64_t size);

  Platform::FileHandle _ownFile = Platform::InvalidFile;
  Platform::FileView _view;
};

// A plain file read page by page through the global file functions; holds
// its read handle for its whole life.
class FileBufferLoading : public IFileBuffer {
public:
  explicit FileBufferLoading(const char *name);
  ~FileBufferLoading() override;

  bool HasError() const override;
  // An error: page-read data is not in memory (logged, null).
  const char *DataPointer() const override;
  uint32_t DataSize() const override { return _size; }
  void FetchBlock(StreamBlock &out, Ref<QIStreamBuffer> &current, uint32_t pos) override;
  bool RequestRange(RequestableObject *requester, RequestContext *context, int priority,
                    uint32_t start, uint32_t size) override;
  void HintSequential(uint32_t start, uint32_t size) override;
  FileServerHandle ReadHandle() const override { return _handle; }
  const RString &GetName() const { return _name; }

private:
  RString _name;
  FileServerHandle _handle = 0;
  uint32_t _size = 0;
};

// A window [start, start + length) of another buffer.
class FileBufferSub : public IFileBuffer {
public:
  // start is limited to the inner size and length to what follows it.
  FileBufferSub(IFileBuffer *inner, uint32_t start, uint32_t length);

  bool HasError() const override { return _inner->HasError(); }
  const char *DataPointer() const override;
  uint32_t DataSize() const override { return _length; }
  void FetchBlock(StreamBlock &out, Ref<QIStreamBuffer> &current, uint32_t pos) override;
  bool RequestRange(RequestableObject *requester, RequestContext *context, int priority,
                    uint32_t start, uint32_t size) override;
  void HintSequential(uint32_t start, uint32_t size) override;
  bool BelongsTo(const QFBank *bank) const override { return _inner->BelongsTo(bank); }
  IFileBuffer *GetInner() const { return _inner; }
  uint32_t GetStart() const { return _start; }

private:
  Ref<IFileBuffer> _inner;
  uint32_t _start = 0;
  uint32_t _length = 0;
};

// The source of a failed open: no data.
class FileBufferError : public IFileBuffer {
public:
  bool HasError() const override { return true; }
  const char *DataPointer() const override { return nullptr; }
  uint32_t DataSize() const override { return 0; }
};

// ---- file input streams ------------------------------------------------------

// An input stream reading from a file buffer. Copies share the buffer and
// the source and read independently.
class QIStreamDataSource : public QIStream {
public:
  QIStreamDataSource() = default;
  QIStreamDataSource(const QIStreamDataSource &) = default;
  QIStreamDataSource &operator=(const QIStreamDataSource &) = default;
  ~QIStreamDataSource() override;

  void FetchBlock(StreamBlock &out, StreamBlock &current, uint32_t pos) override;
  bool RequestRange(RequestableObject *requester, RequestContext *context, int priority,
                    uint32_t start, uint32_t size) override;
  void HintSequential(uint32_t size) override;
  uint32_t DataSize() const override { return _source ? _source->DataSize() : 0; }

  // Opens a plain file: [start, start + size) of it, size at least the file
  // size meaning the rest. A failed open leaves the fail flag set and a
  // FileBufferError source; the error code is never touched.
  void Open(const char *name, uint32_t start = 0, uint32_t size = 0xFFFFFFFFu);
  // Reads from the given source from position 0; the fail flag is set when
  // the source has an error (or is null), cleared otherwise.
  void AttachSource(IFileBuffer *source);
  IFileBuffer *GetSource() const { return _source; }

protected:
  Ref<IFileBuffer> _source;
};

// The input file stream.
class QIFStream : public QIStreamDataSource {
public:
  QIFStream() = default;
  QIFStream(const QIFStream &) = default;
  QIFStream &operator=(const QIFStream &) = default;
  ~QIFStream() override;

  // Whether the global file functions can open the file for reading.
  static bool FileExists(const char *name);
};
