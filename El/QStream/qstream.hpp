#pragma once
// Input and output streams.
//
// An input stream reads from counted blocks of bytes that its source hands
// out on demand (FetchBlock); an output stream writes into a growable memory
// buffer that is kept (QOStrStream) or flushed to a file (QOFStream).
// Streams never throw: failures set flags and an LSError code that callers
// read after a batch of operations.

#include <cstdint>

#include "Es/Platform/files.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "streams assume a little-endian host");

// ---- load/save error codes -------------------------------------------------

enum LSError : int32_t {
  LSOK = 0,
  LSNoFile = 1,
  LSBadFile = 2,
  LSStructure = 3,
  LSUnsupportedFormat = 4,
  LSVersionTooNew = 5,
  LSVersionTooOld = 6,
  LSDiskFull = 7,
  LSAccessDenied = 8,
  LSDiskError = 9,
  LSNoEntry = 10,
  LSUnknownError = 12,
};

// The text of a code; an unknown code logs "El/QStream/qstream(...) : LSError"
// on the error line and gives "Unknown error".
const char *LSErrorText(int32_t error);
// Maps a system error code (Platform::GetLastError) onto a load/save code.
LSError LSErrorFromSystem(uint32_t systemError);

// ---- counted data blocks -----------------------------------------------------

// A counted block of stream data. Derived classes that wrap memory they do
// not own clear _buffer before this destructor runs.
class QIStreamBuffer : public RefCount {
public:
  QIStreamBuffer() = default;
  // Allocates size bytes (zero-filled).
  explicit QIStreamBuffer(int32_t size);
  ~QIStreamBuffer() override;
  QIStreamBuffer(const QIStreamBuffer &) = delete;
  QIStreamBuffer &operator=(const QIStreamBuffer &) = delete;

  char *Data() const { return _buffer; }
  int32_t Size() const { return _bufferSize; }
  // Nothing when the size is unchanged; otherwise new storage with the first
  // keep bytes copied (none for keep <= 0).
  void Resize(int32_t size, int32_t keep);
  // Larger storage keeping every byte held now, usually without copying; the
  // added bytes are left unset (the caller writes them before reading).
  // Nothing when size is not larger.
  void Grow(int32_t size);

protected:
  char *_buffer = nullptr;
  int32_t _bufferSize = 0;
};

// Memory owned by somebody else; freed by nobody here.
class QIStreamBufferTemp : public QIStreamBuffer {
public:
  QIStreamBufferTemp(const void *data, int32_t size);
  ~QIStreamBufferTemp() override;
};

// One page read from a file: GFileFunctions->GetPageSize() bytes from the
// general heap (size 0 when that fails).
class QIStreamBufferPage : public QIStreamBuffer {
public:
  QIStreamBufferPage();
  ~QIStreamBufferPage() override;
  // Pages alive now (statistics).
  static int32_t LiveCount();
};

// A block of stream data: [start, start + length) of the stream lies in
// buffer's first length bytes. start is negative only for a window block
// that begins before its window.
struct StreamBlock {
  Ref<QIStreamBuffer> buffer;
  int64_t start = 0;
  uint32_t length = 0;

  void Clear() {
    buffer.Free();
    start = 0;
    length = 0;
  }
};

// ---- file request callbacks -------------------------------------------------

// The caller's own object handed back with a request notice.
class RequestContext {
public:
  virtual ~RequestContext() = default;
};

// ---- input streams -----------------------------------------------------------

class RequestableObject;
class QOStream;
class QIStrStream;

// Where the next byte of a stream came from, for messages.
struct StreamSourcePosition {
  RString fileName;
  int line = 1;
};

class QIStream {
public:
  QIStream() = default;
  virtual ~QIStream();
  QIStream(const QIStream &) = default;
  QIStream &operator=(const QIStream &) = default;

  // The block that holds pos. The source may drop current.buffer first.
  virtual void FetchBlock(StreamBlock &out, StreamBlock &current, uint32_t pos) = 0;
  // Asks for a range to be made ready; true when it is ready now.
  virtual bool RequestRange(RequestableObject *requester, RequestContext *context, int priority,
                            uint32_t start, uint32_t size) = 0;
  // size bytes will be read sequentially from the read position.
  virtual void HintSequential(uint32_t size) {}
  virtual uint32_t DataSize() const = 0;
  virtual StreamSourcePosition SourcePosition() const;
  virtual void SetSourcePosition(const RString &fileName, int line) {}

  // Copies up to n bytes; returns the count copied. Running out of data sets
  // the end flag, and the fail flag as well when some bytes were copied.
  int Read(void *dst, int n);
  // Fetches the block of the read position; false (and the end flag) when it
  // holds no byte there.
  bool Refill();
  // The next byte (0..255) or -1.
  int GetChar() {
    if (_readFromBuf >= _block.length && !Refill()) return -1;
    return static_cast<unsigned char>(_block.buffer->Data()[_readFromBuf++]);
  }
  // Clamps to DataSize. Inside the current block only the offset moves;
  // elsewhere both flags are cleared and the next read fetches.
  void SeekG(uint32_t pos);
  uint32_t TellG() const { return static_cast<uint32_t>(_block.start) + _readFromBuf; }
  // Passes over n bytes of the current block (at most what is left of it),
  // as n calls of GetChar would.
  void SkipInBlock(uint32_t n) { _readFromBuf += n; }
  // The unread bytes of the current block, with their count in available;
  // null and 0 when the block is used up. (A block with bytes always has
  // its buffer, as GetChar relies on.)
  const char *RestOfBlock(uint32_t &available) const {
    available = 0;
    if (_readFromBuf >= _block.length) return nullptr;
    available = _block.length - _readFromBuf;
    return _block.buffer->Data() + _readFromBuf;
  }
  // Goes back over the byte the last GetChar read from the current block
  // (not at the block's start), so that it reads again.
  void UngetInBlock() {
    NoteReadHighWater();
    --_readFromBuf;
  }
  bool Failed() const { return _fail; }
  bool AtEnd() const { return _eof; }
  LSError GetError() const { return _error; }

  // One text line into buffer (size >= 1, at most size - 1 bytes stored);
  // LF, CR and CR LF end a line and are not stored. False when the data
  // ended before a terminator. A longer line is cut and its rest skipped.
  bool ReadLine(char *buffer, int size);
  // Consumes up to and including the end of the line; false when the data
  // ends before LF or CR.
  bool SkipLine();
  // Copies the rest of this stream to out in chunks of 4096 bytes until the
  // end or fail flag is set.
  void CopyTo(QOStream &out);

  // The current block (for views that share it).
  const StreamBlock &CurrentBlock() const { return _block; }

protected:
  friend class QIStreamCodecSource;
  friend QIStream *ReadUnicodeText(QIStream &in, QIStrStream *target);

  // Takes the block of the read position as current; false when it has no
  // byte there.
  bool FetchCurrent();
  // Keeps the read position before a step back: the furthest position the
  // stream has been read to is the larger of it and TellG.
  void NoteReadHighWater() {
    if (TellG() > _readHighWater) _readHighWater = TellG();
  }

  StreamBlock _block;
  uint32_t _readFromBuf = 0;
  uint32_t _readHighWater = 0; // see NoteReadHighWater
  bool _fail = false;
  bool _eof = false;
  LSError _error = LSOK;
};

// Reads memory: one block holds all data.
class QIStrStream : public QIStream {
public:
  QIStrStream() = default;
  QIStrStream(const void *data, uint32_t size) { Init(data, size); }

  void FetchBlock(StreamBlock &out, StreamBlock &current, uint32_t pos) override;
  bool RequestRange(RequestableObject *, RequestContext *, int, uint32_t, uint32_t) override {
    return true;
  }
  uint32_t DataSize() const override { return _block.length; }

  // Wraps caller-owned bytes (they must outlive the stream's use); flags and
  // error are left as they are.
  void Init(const void *data, uint32_t size);
  // Shares the buffer of an output stream: [0, its total size).
  void InitFromOutput(const QOStream &out);
  // Shares a buffer: its first size bytes (flags and error are left as they
  // are).
  void InitShared(QIStreamBuffer *buffer, uint32_t size);
};

// A line-counting view of preprocessed text, read sequentially: the line
// number grows once the byte after an LF has been fetched. The whole text is
// one block; the line ends are counted when the position is asked for, up to
// the furthest byte read (the line number a view of one block per line gives,
// where reading the byte after an LF fetches the next line).
class QIPreprocessedStream : public QIStream {
public:
  // Takes ownership of the inner stream (may be null).
  QIPreprocessedStream(QIStrStream *inner, const RString &fileName = RString());
  ~QIPreprocessedStream() override;
  QIPreprocessedStream(const QIPreprocessedStream &) = delete;
  QIPreprocessedStream &operator=(const QIPreprocessedStream &) = delete;

  void FetchBlock(StreamBlock &out, StreamBlock &current, uint32_t pos) override;
  bool RequestRange(RequestableObject *requester, RequestContext *context, int priority,
                    uint32_t start, uint32_t size) override;
  uint32_t DataSize() const override;
  StreamSourcePosition SourcePosition() const override;
  void SetSourcePosition(const RString &fileName, int line) override;

private:
  // Adds the LFs before the byte before the furthest one read (or tried at
  // the end) that are not counted yet.
  void CountLines() const;

  QIStrStream *_inner = nullptr;
  StreamBlock _innerBlock;
  RString _fileName;
  mutable int _line = 1;
  mutable uint32_t _counted = 0; // the LFs before this offset are counted
  uint32_t _fetchedTo = 0;       // one past the furthest position fetched
};

// When the input starts with a UTF-16 byte-order mark (FF FE or FE FF), its
// text converted to UTF-8 without the mark: in target when given, else in a
// new QIStrStream the caller deletes. With a UTF-8 mark (EF BB BF): the
// input itself, positioned after the mark. Otherwise the input at 0.
QIStream *ReadUnicodeText(QIStream &in, QIStrStream *target = nullptr);

// ---- output streams ----------------------------------------------------------

enum QSeekOrigin : int { QSeekBeg = 0, QSeekCur = 1, QSeekEnd = 2 };

class QOStream {
public:
  static constexpr int32_t InitialBufferSize = 65536;

  QOStream();
  virtual ~QOStream();
  QOStream(const QOStream &) = delete;
  QOStream &operator=(const QOStream &) = delete;

  virtual void Close() {}
  virtual bool Failed() const { return false; }
  virtual LSError GetError() const { return LSOK; }
  // Marks the stream failed by its writer (a source it copies went wrong);
  // the first code is kept. Base: nothing.
  virtual void SetFailed(LSError error) {}
  // Makes room for writing: memory streams grow to capacity, file streams
  // flush (and ignore the capacity).
  virtual void MakeRoom(int32_t capacity) = 0;
  virtual void SeekP(uint32_t pos) = 0;
  // Whether bytes already handed on can be written again at their position
  // (SeekP back, then Write): a memory stream or a file, not a pipe.
  virtual bool CanRewrite() const { return true; }

  // Returns the new write position.
  uint32_t Write(const void *data, uint32_t n);
  void Put(char c);
  void WriteText(const char *text);
  uint32_t TellP() const { return _bufferStart + _bufferOffset; }
  void Seek(int32_t offset, QSeekOrigin origin);
  void ReleaseBuffer() { _buffer.Free(); }

  // The high-water mark of the write position.
  uint32_t GetTotalSize() const { return _totalSize; }
  QIStreamBuffer *GetBuffer() const { return _buffer; }

protected:
  void ResetCounters() { _bufferOffset = _bufferUsed = _bufferStart = _totalSize = 0; }
  // Zeroes the buffer's bytes that a seek past the end skipped (between the
  // high-water mark and the write position), so they read as zero once
  // written data follows them.
  void ZeroSkipped();

  Ref<QIStreamBuffer> _buffer;
  uint32_t _bufferOffset = 0; // write offset inside the buffer
  uint32_t _bufferUsed = 0;   // high-water mark of _bufferOffset
  uint32_t _bufferStart = 0;  // stream offset of the buffer's first byte
  uint32_t _totalSize = 0;    // high-water mark of the write position
};

// Output into memory.
class QOStrStream : public QOStream {
public:
  void MakeRoom(int32_t capacity) override;
  void SeekP(uint32_t pos) override;

  bool Failed() const override { return _fail; }
  LSError GetError() const override { return _error; }
  void SetFailed(LSError error) override;

  // The bytes written: [Data(), Data() + DataSize()).
  const char *Data() const { return _buffer ? _buffer->Data() : nullptr; }
  uint32_t DataSize() const { return _totalSize; }

private:
  bool _fail = false;
  LSError _error = LSOK;
};

// Output into a file. By default the file is written under a temporary name
// beside the target and renamed over it when Close succeeds, so a failed or
// aborted write never leaves a partial file under the target name.
// SetDirect(true) before Open writes the named file itself. A target name
// that is a symbolic link is replaced by the new file, as a file of a tree the
// program owns must be; SetTargetLinks(Follow) before Open writes through the
// link instead, as a target the user named must be (Platform::TargetLinks).
class QOFStream : public QOStream {
public:
  QOFStream() = default;
  explicit QOFStream(const char *name) { Open(name); }
  ~QOFStream() override;

  void SetDirect(bool direct) { _direct = direct; }
  void SetTargetLinks(Platform::TargetLinks links) { _links = links; }

  // Creates or truncates the file ('/' in the name becomes '\').
  void Open(const char *name);
  // Writes at the end of the file, creating it when missing; positions count
  // from where appending began. Always writes the file itself.
  void OpenAppend(const char *name);
  // Flushes and closes; for a temporary file, renames it over the target
  // unless the stream has failed.
  void Close() override;
  // Closes and drops whatever was written: the target is left as it was
  // (for a direct or appending stream the bytes already flushed stay).
  void Abort();
  void Flush() { MakeRoom(0); }
  bool Failed() const override { return _fail; }
  LSError GetError() const override { return _error; }
  void SetFailed(LSError error) override;
  bool IsOpen() const { return _file != Platform::InvalidFile; }

  void MakeRoom(int32_t capacity) override;
  void SeekP(uint32_t pos) override;
  bool CanRewrite() const override;

private:
  void SetFailFromSystem();
  void CloseFile(bool commit);

  Platform::FileHandle _file = Platform::InvalidFile;
  bool _fail = false;
  LSError _error = LSOK;
  bool _direct = false;
  Platform::TargetLinks _links = Platform::TargetLinks::Replace;
  Platform::AtomicFileWriter *_atomic = nullptr;
};
