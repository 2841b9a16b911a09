#pragma once
// SerializeBinStream: the object one transfer routine per type talks to when
// it loads or saves a binary file. The same routine runs in both directions:
// every operation reads when the stream was built over an input stream and
// writes when it was built over an output stream. Values travel in their
// little-endian in-memory form. Problems set an LSError code that the
// routine and its caller look at afterwards; nothing throws.
//
// Compressed arrays (TransferBinary with compressed = true): below 1024 bytes
// the raw bytes; otherwise an LZO1X stream (LZO mode) or an LZSS block with
// its checksum. The array size is known to both sides and never stored.

#include <cstdint>
#include <memory>
#include <type_traits>

#include "El/QStream/qstream.hpp"
#include "Es/Strings/rString.hpp"

class SerializeBinStream {
public:
  // Arrays below this size are never compressed.
  static constexpr int32_t CompressThreshold = 1024;

  // Loading from in (not owned).
  explicit SerializeBinStream(QIStream *in);
  // Saving to out (not owned).
  explicit SerializeBinStream(QOStream *out);
  ~SerializeBinStream();
  SerializeBinStream(const SerializeBinStream &) = delete;
  SerializeBinStream &operator=(const SerializeBinStream &) = delete;

  bool IsLoading() const { return _in != nullptr; }
  bool IsSaving() const { return _in == nullptr; }
  QIStream *GetLoadStream() const { return _in; }
  QOStream *GetSaveStream() const { return _out; }

  // Positions. The wrong-direction calls log a check line and do nothing.
  uint32_t TellG();
  uint32_t TellP();
  void SeekG(uint32_t pos);
  void SeekP(uint32_t pos);
  void HintSequential(uint32_t size);
  // Loading: the bytes between the read position and the end of the data
  // (0 when saving); readers check counts against it before allocating.
  uint32_t LoadBytesLeft() const;

  // Loading: reads the stored version and answers min <= version <= max.
  // Saving: writes max and answers true. The version is kept either way.
  bool Version(int32_t min, int32_t max);

  // n bytes in either direction, compressed or raw.
  void TransferBinary(void *data, int32_t n, bool compressed = false);
  // Saving only: the bytes of a sized block (anything with Data() and Size()).
  template <class Block>
  void TransferBuffer(const Block &block, bool compressed) {
    if (!IsSaving()) return;
    int32_t n = static_cast<int32_t>(block.Size() * sizeof(*block.Data()));
    if (compressed) SaveCompressed(block.Data(), n);
    else if (n > 0) _out->Write(block.Data(), static_cast<uint32_t>(n));
  }
  // Loading only: passes over an array of n bytes.
  void SkipCompressed(int32_t n, bool compressed);

  // Plain values (integers, floats, plain structs) in their memory form.
  template <class Type>
  requires std::is_trivially_copyable_v<Type> && (!std::is_pointer_v<Type>)
  void Transfer(Type &value) {
    TransferBinary(&value, static_cast<int32_t>(sizeof(Type)), false);
  }
  // Zero-terminated texts.
  void Transfer(RString &text);
  void Transfer(RStringB &text);
  // Loading only: the zero-terminated text at the read position when it ends
  // inside the block at hand, read in place: its bytes (valid until the next
  // read) and length, the position moved past its terminator. Null when it
  // does not (the position is then where it was).
  const char *TakeText(uint32_t &length);

  // Saving: writes -1 as a 32-bit placeholder and returns where it lies.
  uint32_t WritePlaceholder();
  // Saving: writes value at pos and returns to the current write position.
  void PatchInt(uint32_t pos, int32_t value);
  // Saving: writes the current write position at pos.
  void PatchOffset(uint32_t pos);

  // The compressed forms directly.
  void SaveCompressed(const void *data, int32_t n);
  // Saving: starts compressing the n bytes at data on another processor, so
  // that a later SaveCompressed of the same block (which must not change
  // meanwhile) writes the result made ahead. A file's arrays are independent,
  // so they compress at once into the bytes a serial save writes. Does
  // nothing where SaveCompressed would not compress, or with one processor.
  void CompressAhead(const void *data, int32_t n);
  // How many processors compress ahead at once: 0 (the default) for those
  // the process may run on; 1 compresses every array when it is written.
  static void SetCompressAheadProcessors(int n);
  // Whether arrays are being compressed ahead (CompressAhead took one).
  bool CompressesAhead() const { return _ahead != nullptr; }
  // Saving, for a first pass over data that is then saved again: from now
  // on every array this stream would compress is copied and starts
  // compressing on another processor, and nothing of it is written (the
  // stream's own bytes are to be thrown away). Does nothing with one
  // processor.
  void RecordCompressionAhead();
  // Saving: takes the arrays another stream recorded (RecordCompressionAhead)
  // so that this stream's compressions, made in the same order of the same
  // bytes, write the results made ahead: the bytes a serial save writes. An
  // array that differs from the one recorded in its place is compressed
  // here, and so is every later one. A stream that compresses ahead already
  // (CompressAhead) takes nothing.
  void TakeCompressionAhead(SerializeBinStream &recorded);
  void LoadCompressed(void *data, int32_t n);

  LSError GetError() const { return _error; }
  void SetError(LSError error) { _error = error; }
  int32_t GetVersion() const { return _version; }
  void SetVersion(int32_t version) { _version = version; }
  bool IsUsingLZO() const { return _useLzo; }
  void UseLZO(bool use = true) { _useLzo = use; }

private:
  QIStream *_in = nullptr;
  QOStream *_out = nullptr;
  LSError _error = LSOK;
  [[maybe_unused]] int32_t _reserved = 0; // kept by the format of the object, unused
  int32_t _version = -1;
  bool _useLzo = false;
  struct CompressionAhead;
  std::unique_ptr<CompressionAhead> _ahead;
};
