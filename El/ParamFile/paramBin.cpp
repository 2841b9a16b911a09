// Binary configuration files: writer (version 8) and reader (versions 2, 3,
// 4, 7 and 8), with bounds checks against the data present.

#include "El/ParamFile/paramBin.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <typeinfo>
#include <utility>

#include "El/ParamFile/paramClassSources.hpp"
#include "El/ParamFile/paramFileInternal.hpp"
#include "El/QStream/qbank.hpp"
#include "El/QStream/qstream.hpp"
#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Memory/smallObjectPool.hpp"
#include "Es/Platform/memoryObject.hpp"
#include "Es/Strings/crt.hpp"

namespace {

using paramfile::Check;
using paramfile::InternCache;

// Failed checks of the reader (source file El/ParamFile/paramFile).
constexpr int CheckLineFileStructure = 1694;
constexpr const char *FileStructureMessage = "FileStructure error";
constexpr int CheckLineUnknownEntryType = 1795;
constexpr const char *UnknownEntryTypeMessage = "Uknown entry type";
constexpr int CheckLineAccess = 1770;
constexpr const char *AccessMessage = "_access>PADefault";

constexpr const char *BadVersionMessage = "Bad version %d in ParamFile %s";
constexpr const char *OldFormatMessage = "Config %s uses old binary format %d - rekovelize";
constexpr const char *NotStreamedMessage = "Config %s may not be streamed, old version %d";
constexpr const char *UnknownValueTypeMessage = "Unknown value type %d";
constexpr const char *UnknownArrayTypeMessage = "Unknown array value type %d";
constexpr const char *NoSourceName = "No source";

// Entry record types.
enum : int { RecClass = 0, RecValue = 1, RecArray = 2, RecDecl = 3, RecDelete = 4 };
// Value and item subtypes.
enum : int { ValText = 0, ValFloat = 1, ValInt = 2, ValArray = 3, ValExpression = 4 };

RString SourceName(const IParamClassSource *source) {
  if (!source) return RString(NoSourceName);
  return source->GetOwnerName();
}

// ---- reading -----------------------------------------------------------------------------------

class BinReader {
public:
  // With a file, the values read take it as their file when they are made,
  // as a SetFile of the whole tree after the load would give them.
  BinReader(SerializeBinStream &f, ParamFileContext &context, ParamFile *file = nullptr)
      : _f(f), _in(*f.GetLoadStream()), _context(context), _size(_in.DataSize()), _file(file) {}

  bool Ok() const { return _f.GetError() == LSOK; }
  uint32_t Pos() const { return _in.TellG(); }
  uint32_t Size() const { return _size; }

  void Fail(const char *expected = "more data: the file ends early") {
    if (Ok()) {
      _context.Failed(Pos(), expected);
      _f.SetError(LSUnsupportedFormat);
    }
  }
  bool StructureError(const char *expected) {
    Check(CheckLineFileStructure, FileStructureMessage);
    Fail(expected);
    return false;
  }

  // A 4-byte integer or float; a short read leaves 0 and fails the file.
  // A value whole inside the block at hand is taken inline; the rest goes
  // the full way.
  template <class T> [[gnu::always_inline]] bool ReadValue(T &value) {
    static_assert(sizeof(T) == 4);
    uint32_t available = 0;
    const char *from = _in.RestOfBlock(available);
    if (Ok() && available >= sizeof(value)) {
      std::memcpy(&value, from, sizeof(value));
      _in.SkipInBlock(sizeof(value));
      return true;
    }
    return ReadValueFull(value);
  }
  // A value across blocks (or a failed file): read as Read gives it.
  template <class T> [[gnu::noinline]] bool ReadValueFull(T &value) {
    value = 0;
    if (!Ok()) return false;
    if (_in.Read(&value, sizeof(value)) != static_cast<int>(sizeof(value))) {
      value = 0;
      Fail();
      return false;
    }
    return true;
  }
  [[gnu::always_inline]] bool ReadInt(int32_t &value) { return ReadValue(value); }
  [[gnu::always_inline]] bool ReadFloat(float &value) { return ReadValue(value); }
  // A type byte; the end of the data reads as 255.
  int ReadType() {
    int c = _in.GetChar();
    return c < 0 ? 255 : c;
  }
  // The interned text of a zero-terminated string, or null when the file
  // failed. The text stays valid until the next text is read.
  // The common case, a short text that ends inside the block at hand and
  // is held by the cache, is taken inline (it changes nothing but the read
  // position); every other case goes the full way from the start.
  [[gnu::always_inline]] const RStringB *ReadStringRef() {
    uint32_t available = 0;
    const char *from = _in.RestOfBlock(available);
    if (Ok() && available >= 32) {
      // The terminator within the next 32 bytes, found 16 at a time.
      const __m128i none = _mm_setzero_si128();
      const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
      unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, none)));
      if (zeros == 0) {
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 16));
        zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, none))) << 16;
      }
      if ((zeros & 1) == 0 && zeros != 0) {
        const uint32_t length = static_cast<uint32_t>(__builtin_ctz(zeros));
        if (const RStringB *held = _interned.Held(from, length)) {
          _in.SkipInBlock(length + 1);
          return held;
        }
      }
    }
    return ReadStringRefFull();
  }
  [[gnu::noinline]] const RStringB *ReadStringRefFull() {
    if (!Ok()) return nullptr;
    // A text that ends inside the block at hand is taken from there, as
    // SerializeBinStream::TakeText would take it.
    const StreamBlock &block = _in.CurrentBlock();
    const uint32_t offset = _in.TellG() - static_cast<uint32_t>(block.start);
    if (offset < block.length) {
      const char *from = block.buffer->Data() + offset;
      const uint32_t left = block.length - offset;
      // Most names and texts end within 16 bytes: one compare of 16 bytes
      // finds the terminator there, where 16 bytes of the block are left.
      if (left >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        const unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
        if (zeros != 0) {
          const uint32_t length = static_cast<uint32_t>(__builtin_ctz(zeros));
          _in.SkipInBlock(length + 1);
          return &_interned.InternTerminatedRef(from, length);
        }
      }
      if (const void *zero = std::memchr(from, 0, left)) {
        const size_t length = static_cast<size_t>(static_cast<const char *>(zero) - from);
        _in.SkipInBlock(static_cast<uint32_t>(length + 1));
        return &_interned.InternTerminatedRef(from, length);
      }
    }
    uint32_t length;
    if (const char *inPlace = _f.TakeText(length)) return &_interned.InternTerminatedRef(inPlace, length);
    _f.Transfer(_scratch);
    return Ok() ? &_scratch : nullptr;
  }
  bool ReadString(RStringB &text) {
    const RStringB *read = ReadStringRef();
    if (!read) return false;
    text = *read;
    return true;
  }
  bool ReadCompressed(uint32_t &value) {
    if (!Ok()) return false;
    // A count below 128 is one byte, taken inline where the block holds it.
    uint32_t available = 0;
    const char *from = _in.RestOfBlock(available);
    if (available > 0) {
      const unsigned char byte = static_cast<unsigned char>(*from);
      if (byte < 0x80) {
        value = byte;
        _in.SkipInBlock(1);
        return true;
      }
    }
    if (!ParamBinReadCompressed(_in, value)) return StructureError("a compressed number of at most 5 bytes");
    return true;
  }
  // A count of things that each take at least one byte before rangeEnd.
  bool ReadCount(uint32_t &count, uint32_t rangeEnd) {
    count = 0;
    if (_context.version >= 4) {
      if (!ReadCompressed(count)) return false;
    } else {
      int32_t n;
      if (!ReadInt(n)) return false;
      if (n < 0) return StructureError("a count of 0 or more");
      count = static_cast<uint32_t>(n);
    }
    uint32_t pos = Pos();
    if (pos > rangeEnd || count > rangeEnd - pos) return StructureError("a count that the rest of the data can hold");
    return true;
  }
  // A name or a text payload: inline from version 8, an index into the
  // string table before. Null when the file failed; the text stays valid
  // until the next text is read (the table grows only by a read text).
  [[gnu::always_inline]] const RStringB *ReadTextRef() {
    if (_context.version >= 8) return ReadStringRef();
    return ReadTableTextRef();
  }
  // ReadTextRef before version 8.
  [[gnu::noinline]] const RStringB *ReadTableTextRef() {
    uint32_t index;
    if (_context.version >= 3) {
      if (!ReadCompressed(index)) return nullptr;
    } else {
      int32_t n;
      if (!ReadInt(n)) return nullptr;
      if (n < 0) {
        StructureError("a string index of 0 or more");
        return nullptr;
      }
      index = static_cast<uint32_t>(n);
    }
    std::vector<RStringB> &table = _context.strings;
    if (index < table.size()) return &table[index];
    if (_context.version < 5 && index == table.size()) {
      const RStringB *read = ReadStringRef();
      if (!read) return nullptr;
      table.push_back(*read);
      return &table.back();
    }
    StructureError("a string index inside the string table");
    return nullptr;
  }
  bool ReadText(RStringB &text) {
    const RStringB *read = ReadTextRef();
    if (!read) return false;
    text = *read;
    return true;
  }

  bool ReadBody(ParamClass &cls, uint32_t rangeEnd, int depth, bool root);
  bool ReadItems(ParamRawArray &array, uint32_t rangeEnd, int depth);

private:
  bool ReadValue(ParamClass &cls);
  // AddEntry as the behaviour asks now: without refusing repeated names the
  // entry is appended, mostly without a call.
  static void AddTo(ParamClass &cls, ParamEntry *entry) {
    if (GetParamFileBehaviour().refuseDuplicateEntries) cls.AddEntry(entry);
    else cls.AppendEntry(entry);
  }

  // A subclass whose body is read after the records of its parent.
  struct Body {
    ParamClass *cls;
    int index;
    uint32_t offset;
  };
  // The bodies still to read of every class being read, outermost first
  // (one allocation for the whole file instead of one per class).
  std::vector<Body> _bodies;

  // Names and texts repeat throughout a file: the last of each kind is
  // taken again without a lookup in the bank.
  InternCache _interned;
  // A text read without the cache (one that runs past the block at hand).
  RStringB _scratch;
  SerializeBinStream &_f;
  QIStream &_in;
  ParamFileContext &_context;
  uint32_t _size;
  ParamFile *_file;
};

bool BinReader::ReadItems(ParamRawArray &array, uint32_t rangeEnd, int depth) {
  if (depth > ParamMaxNestingDepth) return StructureError("arrays and classes nested less deeply");
  uint32_t count;
  if (!ReadCount(count, rangeEnd)) return false;
  ParamItemArray &items = array.Items();
  items.Reserve(static_cast<int>(count), static_cast<int>(count));
  // Append, without the capacity check where the reserve made room.
  auto append = [&items, &array](IParamArrayValue *item) {
    if (items.Size() < items.MaxSize()) items.AddFast(Ref<IParamArrayValue>(item));
    else array.Append(item);
  };
  for (uint32_t i = 0; i < count; ++i) {
    int type = ReadType();
    const RStringB *text;
    switch (type) {
    case ValFloat: {
      float value;
      if (!ReadFloat(value)) return false;
      append(new ParamArrayValueFloat(value));
      break;
    }
    case ValInt: {
      int32_t value;
      if (!ReadInt(value)) return false;
      append(new ParamArrayValueInt(value));
      break;
    }
    case ValArray: {
      auto *nested = new ParamArrayValueArray;
      append(nested);
      if (!ReadItems(*nested, rangeEnd, depth + 1)) return false;
      break;
    }
    case ValExpression: {
      if (!(text = ReadTextRef())) return false;
      auto *item = new ParamArrayValueExpression(*text);
      item->ParamRawValueExpression::SetFile(_file);
      append(item);
      break;
    }
    default: {
      if (type != ValText) LogErrorLine(UnknownArrayTypeMessage, type);
      if (!(text = ReadTextRef())) return false;
      auto *item = new ParamArrayValueText(*text);
      item->ParamRawValue::SetFile(_file);
      append(item);
      break;
    }
    }
  }
  return true;
}

bool BinReader::ReadValue(ParamClass &cls) {
  int subtype = ReadType();
  const RStringB *name = ReadTextRef();
  if (!name) return false;
  ParamEntry *entry = nullptr;
  switch (subtype) {
  case ValFloat: {
    float value;
    if (!ReadFloat(value)) return false;
    entry = new ParamValueFloat(*name, value);
    break;
  }
  case ValInt: {
    int32_t value;
    if (!ReadInt(value)) return false;
    entry = new ParamValueInt(*name, value);
    break;
  }
  case ValExpression: {
    // The name is held: reading the text may take the name's place.
    RStringB held(*name);
    const RStringB *text = ReadTextRef();
    if (!text) return false;
    auto *value = new ParamValueExpression(held, *text);
    value->ParamRawValueExpression::SetFile(_file);
    entry = value;
    break;
  }
  default: {
    if (subtype != ValText) LogErrorLine(UnknownValueTypeMessage, subtype);
    RStringB held(*name);
    const RStringB *text = ReadTextRef();
    if (!text) return false;
    auto *value = new ParamValueText(held, *text);
    value->ParamRawValue::SetFile(_file);
    entry = value;
    break;
  }
  }
  // Only a name beginning with 'a' or 'A' can be "access".
  const char *nameText = entry->GetName().Data();
  bool access = (nameText[0] | 0x20) == 'a' && stricmp(nameText, "access") == 0;
  int32_t mode = access ? entry->GetIntValue() : 0;
  AddTo(cls, entry);
  if (access) {
    if (mode < 0) Check(CheckLineAccess, AccessMessage);
    cls.SetAccessMode(mode);
  }
  return true;
}

bool BinReader::ReadBody(ParamClass &cls, uint32_t rangeEnd, int depth, bool root) {
  if (depth > ParamMaxNestingDepth) return StructureError("arrays and classes nested less deeply");
  const int32_t version = _context.version;
  if (version < 7) {
    RStringB own;
    if (!ReadText(own)) return false;
    // The root keeps the name of the file it was read from.
    if (!root) cls.SetName(own);
  }
  cls.SetSource(_context.source.GetRef(), false);

  // Linking the base reads no text of this reader.
  const RStringB *baseName = version >= 7 ? ReadTextRef() : ReadStringRef();
  if (!baseName) return false;
  if (!baseName->IsEmpty()) cls.SetBaseByName(baseName->Data());

  uint32_t count;
  if (!ReadCount(count, rangeEnd)) return false;
  // Every record takes a byte at least, so the count is bounded by the data.
  cls.ReserveEntries(static_cast<int>(count));
  // Defined subclasses, their positions and body offsets (version 7 on):
  // this body's part of the reader's stack of them, from first on.
  const size_t first = _bodies.size();
  struct BodiesOfThisClass {
    std::vector<Body> &stack;
    size_t first;
    ~BodiesOfThisClass() { stack.resize(first); }
    size_t size() const { return stack.size() - first; }
    Body &operator[](size_t i) { return stack[first + i]; }
    void push_back(const Body &body) { stack.push_back(body); }
  } bodies{_bodies, first};

  for (uint32_t i = 0; i < count; ++i) {
    int type = ReadType();
    switch (type) {
    case RecClass: {
      if (version < 7) {
        auto *sub = new ParamClass;
        sub->SetParent(&cls);
        uint32_t offset = Pos();
        bool ok = ReadBody(*sub, rangeEnd, depth + 1, false);
        sub->SetSourcePosition(static_cast<int32_t>(offset), static_cast<int32_t>(Pos() - offset));
        AddTo(cls, sub);
        if (!ok) return false;
        break;
      }
      const RStringB *name = ReadTextRef();
      int32_t offset;
      if (!name || !ReadInt(offset)) return false;
      auto *sub = new ParamClass(*name);
      sub->SetParent(&cls);
      int before = cls.ParamClass::GetEntryCount();
      AddTo(cls, sub);
      // A class that refuses repeated names destroys the entry.
      if (cls.ParamClass::GetEntryCount() > before) bodies.push_back(Body{sub, before, static_cast<uint32_t>(offset)});
      break;
    }
    case RecValue:
      if (!ReadValue(cls)) return false;
      break;
    case RecArray: {
      const RStringB *name = ReadTextRef();
      if (!name) return false;
      auto *array = new ParamArray(*name);
      bool ok = ReadItems(*array, rangeEnd, depth + 1);
      AddTo(cls, array);
      if (!ok) return false;
      break;
    }
    case RecDecl:
    case RecDelete: {
      const RStringB *name = ReadTextRef();
      if (!name) return false;
      ParamClass *entry = type == RecDecl ? static_cast<ParamClass *>(new ParamClassDecl(*name))
                                          : static_cast<ParamClass *>(new ParamClassDelete(*name));
      entry->SetParent(&cls);
      AddTo(cls, entry);
      break;
    }
    default:
      Check(CheckLineUnknownEntryType, UnknownEntryTypeMessage);
      break;
    }
    if (!Ok()) return false;
  }

  if (version >= 5) {
    int32_t endValue;
    if (!ReadInt(endValue)) return false;
    uint32_t pos = Pos();
    if (pos > rangeEnd || endValue < 0) return StructureError("the end offset of the class inside the data");
    uint32_t end = static_cast<uint32_t>(endValue);
    if (end < pos || end > rangeEnd) return StructureError("the end offset of the class inside the data");
    // Bodies lie after the records, in entry order, each before the next.
    uint32_t previous = pos;
    for (size_t i = 0; i < bodies.size(); ++i) {
      uint32_t offset = bodies[i].offset;
      if (offset < previous || (i > 0 && offset == previous) || offset >= end)
        return StructureError("class body offsets in entry order after the records");
      previous = offset;
    }
    // A source that can read bodies again leaves them in the file until
    // they are touched.
    const bool streaming = !_context.noStreaming && _context.source && _context.source->CanUnload();
    for (size_t i = 0; i < bodies.size(); ++i) {
      ParamClass *sub = bodies[i].cls;
      uint32_t offset = bodies[i].offset;
      uint32_t bodyEnd = i + 1 < bodies.size() ? bodies[i + 1].offset : end;
      if (streaming) {
        cls.SetPlaceholderAt(bodies[i].index, static_cast<int32_t>(offset), static_cast<int32_t>(bodyEnd - offset));
        continue;
      }
      _in.SeekG(offset);
      bool ok = ReadBody(*sub, bodyEnd, depth + 1, false);
      sub->SetSourcePosition(static_cast<int32_t>(offset), static_cast<int32_t>(Pos() - offset));
      if (!ok) return false;
      if (Pos() > bodyEnd) return StructureError("a class body that ends where the next one begins");
    }
    _in.SeekG(end);
  } else if (Pos() > rangeEnd) {
    return StructureError("the records to end inside the data");
  }

  cls.ResolveAccess();
  return Ok();
}

// ---- writing -----------------------------------------------------------------------------------

// The whole output of the tree is gathered in chunks of the writer's own and
// goes to the stream when the writer ends, in order: the stream receives the
// same bytes, and every placeholder is patched in the chunks instead of by
// seeking back in the stream. Nothing else writes to the stream while the
// writer holds bytes (the magic is written before the first byte is held,
// the variables after the writer has handed everything over).
class BinWriter {
public:
  explicit BinWriter(SerializeBinStream &f) : _f(f), _out(*f.GetSaveStream()), _canHandOn(_out.CanRewrite()) {}
  ~BinWriter() {
    Flush();
    for (char *chunk : _chunks) ::operator delete(chunk);
  }
  BinWriter(const BinWriter &) = delete;
  BinWriter &operator=(const BinWriter &) = delete;

  void WriteInt(int32_t value) { EmitFixed<sizeof(value)>(&value); }
  void WriteFloat(float value) { EmitFixed<sizeof(value)>(&value); }
  void WriteByte(int value) {
    if (_at == _chunkEnd) NextChunk();
    *_at++ = static_cast<char>(value);
    ++_held;
  }
  void WriteString(const RStringB &text) {
    const char *data = text.Data();
    Emit(data, static_cast<uint32_t>(std::strlen(data)) + 1);
  }
  // The start of an entry's record: its kind and its name.
  void WriteHead(int record, const RStringB &name) {
    WriteByte(record);
    WriteString(name);
  }
  // The start of a value's record: the value record, its kind and its name.
  void WriteValueHead(int kind, const RStringB &name) {
    WriteByte(RecValue);
    WriteHead(kind, name);
  }
  // The form of ParamBinWriteCompressed.
  void WriteCount(int count) {
    uint32_t value = static_cast<uint32_t>(count);
    char bytes[5];
    uint32_t n = 0;
    do {
      uint8_t byte = value & 0x7F;
      value >>= 7;
      if (value) byte |= 0x80;
      bytes[n++] = static_cast<char>(byte);
    } while (value);
    Emit(bytes, n);
  }
  // The stream position of the next byte written.
  uint32_t Position() const { return _held ? _start + _held : _out.TellP(); }
  // Writes -1 where the offset will go, as SerializeBinStream does; returns
  // its position.
  uint32_t WritePlaceholder() {
    const uint32_t pos = Position();
    WriteInt(-1);
    if (_canHandOn) CountPending(pos, +1);
    return pos;
  }
  // The placeholder at the position takes the position of the next byte.
  void PatchOffset(uint32_t placeholder) {
    const int32_t value = static_cast<int32_t>(Position());
    if (_canHandOn && _held && placeholder >= _sessionStart) {
      CountPending(placeholder, -1);
      if (placeholder < _start) {
        PatchHandedOn(placeholder, value);
        return;
      }
    }
    if (_held && placeholder >= _start && _held >= sizeof(value) && placeholder - _start <= _held - sizeof(value)) {
      const char *bytes = reinterpret_cast<const char *>(&value);
      uint32_t offset = placeholder - _start;
      if (offset % ChunkSize <= ChunkSize - sizeof(value)) {
        std::memcpy(_chunks[offset / ChunkSize] + offset % ChunkSize, bytes, sizeof(value));
        return;
      }
      // The four bytes lie in two chunks.
      for (uint32_t i = 0; i < sizeof(value); ++i, ++offset) _chunks[offset / ChunkSize][offset % ChunkSize] = bytes[i];
      return;
    }
    // A placeholder the stream holds already.
    Flush();
    _f.PatchOffset(placeholder);
  }
  // Hands every byte held to the stream, in order, and writes again the
  // chunks handed on before that were patched since.
  void Flush() {
    for (size_t i = 0; _held > 0; ++i) {
      const uint32_t n = std::min(_held, ChunkSize);
      _out.Write(_chunks[i], n);
      _held -= n;
    }
    _used = 0;
    _at = _chunkEnd = nullptr;
    while (!_handedOn.empty()) Release(_handedOn.size() - 1);
    _pending.clear();
  }

  void WriteItems(const ParamRawArray &array);
  void WriteBody(const ParamClass &cls);

private:
  // The bytes go into the chunk at hand when they fit, else over as many
  // chunks as they need.
  [[gnu::always_inline]] void Emit(const void *data, uint32_t n) {
    if (static_cast<size_t>(_chunkEnd - _at) >= n) {
      std::memcpy(_at, data, n);
      _at += n;
      _held += n;
      return;
    }
    EmitOver(data, n);
  }
  // A record of known size: the copy is of a constant length.
  template <uint32_t N> [[gnu::always_inline]] void EmitFixed(const void *data) { Emit(data, N); }
  [[gnu::noinline]] void EmitOver(const void *data, uint32_t n) {
    const char *from = static_cast<const char *>(data);
    while (n > 0) {
      if (_at == _chunkEnd) NextChunk();
      const uint32_t take = std::min(n, static_cast<uint32_t>(_chunkEnd - _at));
      std::memcpy(_at, from, take);
      _at += take;
      _held += take;
      from += take;
      n -= take;
    }
  }
  // Moves on to the next chunk (made when it does not exist yet); the first
  // byte held takes the stream's position.
  [[gnu::noinline]] void NextChunk() {
    if (_held == 0) {
      _start = _sessionStart = _out.TellP();
      _firstHeld = 0;
    }
    if (_used == HeldChunks && _canHandOn) HandOnOldest();
    if (_used == _chunks.size()) {
      // A plain request, not one aligned to the chunk's size: the heap
      // serves an aligned one by taking twice the size and giving back the
      // rest, and the headers it writes there make it fault in a fresh
      // large page for each chunk beside the chunk's own. Plain chunks lie
      // side by side where the heap was prepared for a large task; the
      // large pages inside one are asked for all the same.
      char *chunk = static_cast<char *>(::operator new(ChunkSize));
      Platform::AdviseLargePages(chunk, ChunkSize);
      _chunks.push_back(chunk);
    }
    _at = _chunks[_used++];
    _chunkEnd = _at + ChunkSize;
  }

  // A large file is not held whole: once HeldChunks chunks are full, the
  // oldest goes to the stream. Most placeholders are patched soon after
  // they are written, while their bytes are held; a chunk handed on with
  // placeholders still open (those of the outermost classes) is kept, its
  // patches go into it, and it is written again once its last one came
  // (or at the end). Chunks are numbered from the first byte held
  // (_sessionStart); _firstHeld is the number of _chunks[0].
  void HandOnOldest() {
    char *oldest = _chunks.front();
    _out.Write(oldest, ChunkSize);
    _chunks.erase(_chunks.begin());
    --_used;
    const size_t number = _firstHeld++;
    if (number < _pending.size() && _pending[number] > 0) _handedOn.push_back(HandedOn{number, oldest, false});
    else _chunks.push_back(oldest);
    _start += ChunkSize;
    _held -= ChunkSize;
  }
  // Counts a placeholder opened (+1) or patched (-1) in the chunks that hold
  // its bytes.
  void CountPending(uint32_t placeholder, int change) {
    const size_t first = (placeholder - _sessionStart) / ChunkSize;
    const size_t last = (placeholder + sizeof(int32_t) - 1 - _sessionStart) / ChunkSize;
    if (last >= _pending.size()) _pending.resize(last + 1, 0);
    for (size_t n = first; n <= last; ++n) _pending[n] = uint32_t(int64_t(_pending[n]) + change);
  }
  // A placeholder in bytes handed on: patched in the chunks kept for it
  // (or held), and a kept chunk without open placeholders is written again
  // and reused.
  void PatchHandedOn(uint32_t placeholder, int32_t value) {
    const char *bytes = reinterpret_cast<const char *>(&value);
    for (uint32_t i = 0; i < sizeof(value); ++i) {
      const uint32_t offset = placeholder + i - _sessionStart;
      const size_t number = offset / ChunkSize;
      if (number >= _firstHeld) {
        _chunks[number - _firstHeld][offset % ChunkSize] = bytes[i];
        continue;
      }
      for (HandedOn &chunk : _handedOn)
        if (chunk.number == number) {
          chunk.bytes[offset % ChunkSize] = bytes[i];
          chunk.patched = true;
        }
    }
    for (size_t i = _handedOn.size(); i-- > 0;)
      if (_pending[_handedOn[i].number] == 0) Release(i);
  }
  // Writes a kept chunk again when it was patched, and keeps it for reuse.
  void Release(size_t index) {
    const HandedOn chunk = _handedOn[index];
    _handedOn.erase(_handedOn.begin() + static_cast<std::ptrdiff_t>(index));
    if (chunk.patched) {
      const uint32_t end = _out.TellP();
      _out.SeekP(_sessionStart + static_cast<uint32_t>(chunk.number) * ChunkSize);
      _out.Write(chunk.bytes, ChunkSize);
      _out.SeekP(end);
    }
    _chunks.push_back(chunk.bytes);
  }

  static constexpr uint32_t ChunkSize = 2u << 20;
  // Full chunks held at most before the oldest is handed on.
  static constexpr size_t HeldChunks = 2;
  // The subclasses still to write of every class being written, outermost
  // first (one allocation for the whole file instead of one per class).
  std::vector<std::pair<const ParamClass *, uint32_t>> _bodies;
  SerializeBinStream &_f;
  QOStream &_out;
  // Chunks made so far; the first _used hold the bytes, ChunkSize each but
  // the last.
  std::vector<char *> _chunks;
  size_t _used = 0;
  char *_at = nullptr;
  char *_chunkEnd = nullptr;
  // Bytes held, and the stream position of the first of them.
  uint32_t _held = 0;
  uint32_t _start = 0;
  // Whether chunks may be handed on before their placeholders are patched
  // (the stream can write them again); see HandOnOldest.
  const bool _canHandOn;
  uint32_t _sessionStart = 0;
  size_t _firstHeld = 0;
  // Open placeholders by chunk number.
  std::vector<uint32_t> _pending;
  struct HandedOn {
    size_t number;
    char *bytes;
    bool patched;
  };
  std::vector<HandedOn> _handedOn;
};

void BinWriter::WriteItems(const ParamRawArray &array) {
  WriteCount(array.Size());
  for (int i = 0; i < array.Size(); ++i) {
    const IParamArrayValue *item = array.Item(i);
    if (item->IsArrayValue()) {
      WriteByte(ValArray);
      // Items of the array item type itself take a plain cast; other types
      // ask the run-time.
      const ParamRawArray *nested = typeid(*item) == typeid(ParamArrayValueArray)
                                        ? static_cast<const ParamArrayValueArray *>(item)
                                        : dynamic_cast<const ParamRawArray *>(item);
      if (nested) WriteItems(*nested);
      else WriteCount(0);
    } else if (item->IsExpression()) {
      WriteByte(ValExpression);
      WriteString(item->GetValueRaw());
    } else if (item->IsFloatValue()) {
      WriteByte(ValFloat);
      WriteFloat(item->GetFloat());
    } else if (item->IsIntValue()) {
      WriteByte(ValInt);
      WriteInt(item->GetInt());
    } else {
      WriteByte(ValText);
      WriteString(item->GetValueRaw());
    }
  }
}

void BinWriter::WriteBody(const ParamClass &cls) {
  cls.LoadAllPlaceholders();
  const ParamClass *base = cls.GetBasePointer();
  WriteString(base ? base->GetName() : RStringB());
  const int count = cls.ParamClass::GetEntryCount();
  WriteCount(count);

  // This body's subclasses and their placeholders: its part of the
  // writer's stack of them, from first on.
  const size_t first = _bodies.size();
  for (int i = 0; i < count; ++i) {
    const ParamEntry *entry = cls.EntryAt(i);
    // The tree's own class and value types are known by their type alone,
    // without asking the entry its kind; any other type (a type derived
    // from them included) answers the queries below.
    const std::type_info &type = typeid(*entry);
    if (&type == &typeid(ParamValueText)) {
      WriteValueHead(ValText, entry->GetName());
      WriteString(static_cast<const ParamValueText *>(entry)->ParamRawValue::GetValueRaw());
      continue;
    }
    if (&type == &typeid(ParamValueInt)) {
      WriteValueHead(ValInt, entry->GetName());
      WriteInt(static_cast<const ParamValueInt *>(entry)->ParamRawValueInt::GetInt());
      continue;
    }
    if (&type == &typeid(ParamValueFloat)) {
      WriteValueHead(ValFloat, entry->GetName());
      WriteFloat(static_cast<const ParamValueFloat *>(entry)->ParamRawValueFloat::GetFloat());
      continue;
    }
    if (&type == &typeid(ParamClass)) {
      WriteHead(RecClass, entry->GetName());
      _bodies.emplace_back(static_cast<const ParamClass *>(entry), WritePlaceholder());
      continue;
    }
    if (entry->IsClass()) {
      if (entry->IsDelete()) {
        WriteHead(RecDelete, entry->GetName());
      } else if (!entry->IsDefined()) {
        WriteHead(RecDecl, entry->GetName());
      } else {
        WriteHead(RecClass, entry->GetName());
        _bodies.emplace_back(entry->GetClassInterface(), WritePlaceholder());
      }
    } else if (entry->IsArray()) {
      WriteHead(RecArray, entry->GetName());
      const ParamRawArray *array = typeid(*entry) == typeid(ParamArray)
                                       ? static_cast<const ParamArray *>(entry)
                                       : dynamic_cast<const ParamRawArray *>(entry);
      if (array) WriteItems(*array);
      else WriteCount(0);
    } else {
      if (entry->IsExpression()) {
        WriteValueHead(ValExpression, entry->GetName());
        WriteString(entry->GetValueRaw());
      } else if (entry->IsFloatValue()) {
        WriteValueHead(ValFloat, entry->GetName());
        WriteFloat(entry->GetFloat());
      } else if (entry->IsIntValue()) {
        WriteValueHead(ValInt, entry->GetName());
        WriteInt(entry->GetInt());
      } else {
        WriteValueHead(ValText, entry->GetName());
        WriteString(entry->GetValueRaw());
      }
    }
  }
  uint32_t endPlaceholder = WritePlaceholder();
  // The bodies written below use the stack beyond this body's part and
  // leave it as they found it.
  const size_t end = _bodies.size();
  for (size_t i = first; i < end; ++i) {
    const auto [sub, placeholder] = _bodies[i];
    PatchOffset(placeholder);
    WriteBody(*sub);
  }
  _bodies.resize(first);
  PatchOffset(endPlaceholder);
}

void ReadWholeFile(ParamFile &file, SerializeBinStream &f, IParamClassSource *source, ParamFileContext &context,
                   ParamFile *setFile);

// Loads from an opened stream; the file is already cleared and named.
LSError LoadOpened(ParamFile &file, QIStream &in, IParamClassSource *source, GameVarSpace *parentVars,
                   GameDataNamespace *globals, ParamFileContext *givenContext) {
  ParamFileContext local;
  ParamFileContext &context = givenContext ? *givenContext : local;
  // Only a source that reads bodies again streams them.
  context.noStreaming = !(source && source->CanUnload());
  in.SeekG(0);
  SerializeBinStream f(&in);
  // The values of a file that held no entries take the file as they are
  // read, which spares a walk of the whole tree; a file that held entries
  // is walked after the load.
  const bool setWhileReading = file.ParamClass::GetEntryCount() == 0;
  ReadWholeFile(file, f, source, context, setWhileReading ? &file : nullptr);
  if (f.GetError() != LSOK) {
    // The values of a failed load are left without a file.
    if (setWhileReading) file.SetFile(nullptr);
    return f.GetError();
  }
  if (context.source) {
    context.source->SetBinaryContext(context);
    file.SetFileSource(context.source.GetRef());
  }
  if (!setWhileReading) file.SetFile(&file);
  Evaluator *evaluator = file.CreateEvaluatorIfNone(parentVars, globals);
  // Old versions hold a variables section only when data is left.
  if (evaluator && (context.version >= 7 || in.TellG() < in.DataSize())) {
    // A file cut before or inside its variables section is damaged, not
    // shorter: the section holds at least its count.
    const uint32_t left = in.TellG() < in.DataSize() ? in.DataSize() - in.TellG() : 0;
    if (left < uint32_t(sizeof(int32_t))) return LSStructure;
    evaluator->LoadVariables(f);
    if (f.GetError() == LSOK && in.Failed()) return LSStructure;
  }
  return f.GetError();
}

} // namespace

// ---- low-level transfers ---------------------------------------------------------------------

void ParamBinWriteCompressed(QOStream &out, uint32_t value) {
  do {
    uint8_t byte = value & 0x7F;
    value >>= 7;
    if (value) byte |= 0x80;
    out.Put(static_cast<char>(byte));
  } while (value);
}

bool ParamBinReadCompressed(QIStream &in, uint32_t &value) {
  value = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    int c = in.GetChar();
    if (c < 0) return false;
    uint64_t part = static_cast<uint64_t>(c & 0x7F) << shift;
    if ((static_cast<uint64_t>(value) | part) > 0x7FFFFFFFu) return false;
    value |= static_cast<uint32_t>(part);
    if (!(c & 0x80)) return true;
  }
  return false;
}

bool CheckConfigMagic(SerializeBinStream &f) {
  if (!f.Version(ParamBinMagic, ParamBinMagic)) {
    if (f.IsLoading()) f.SetError(ParamBinNotBinary);
    return false;
  }
  return true;
}

bool ReadConfigVersion(SerializeBinStream &f, ParamFileContext &context) {
  QIStream &in = *f.GetLoadStream();
  const uint32_t size = in.DataSize();
  int32_t version = 0;
  if (in.Read(&version, sizeof(version)) != 4) {
    context.Failed(in.TellG(), "the version number: the file ends early");
    f.SetError(LSUnsupportedFormat);
    return false;
  }
  if (version == 0 && in.Read(&version, sizeof(version)) != 4) {
    context.Failed(in.TellG(), "the version number: the file ends early");
    f.SetError(LSUnsupportedFormat);
    return false;
  }
  const char *sourceName = nullptr;
  RString name = SourceName(context.source.GetRef());
  sourceName = name.Data();
  if (version != 2 && version != 3 && version != 4 && version != 7 && version != 8) {
    ShowWarningMessage(BadVersionMessage, version, sourceName);
    context.Failed(in.TellG() - 4, "version 2, 3, 4, 7 or 8");
    f.SetError(LSStructure);
    return false;
  }
  context.version = version;
  f.SetVersion(version);
  if (version < 8) LogDebugLine(OldFormatMessage, sourceName, version);
  context.variablesOffset = -1;
  context.strings.clear();
  if (version < 6) return true;

  int32_t tableOffset = -1;
  if (version == 7 && in.Read(&tableOffset, sizeof(tableOffset)) != 4) {
    context.Failed(in.TellG(), "the string table offset: the file ends early");
    f.SetError(LSUnsupportedFormat);
    return false;
  }
  int32_t variables = -1;
  if (in.Read(&variables, sizeof(variables)) != 4) {
    context.Failed(in.TellG(), "the variables offset: the file ends early");
    f.SetError(LSUnsupportedFormat);
    return false;
  }
  const uint32_t headerEnd = in.TellG();
  if (variables < static_cast<int32_t>(headerEnd) || static_cast<uint32_t>(variables) > size) {
    FailedCheck(paramfile::ParamFileSourceName, CheckLineFileStructure, FileStructureMessage);
    context.Failed(headerEnd - 4, "a variables offset inside the file");
    f.SetError(LSUnsupportedFormat);
    return false;
  }
  context.variablesOffset = variables;
  if (version == 7) {
    if (tableOffset < static_cast<int32_t>(headerEnd) || static_cast<uint32_t>(tableOffset) >= size) {
      FailedCheck(paramfile::ParamFileSourceName, CheckLineFileStructure, FileStructureMessage);
      context.Failed(headerEnd - 8, "a string table offset inside the file");
      f.SetError(LSUnsupportedFormat);
      return false;
    }
    in.SeekG(static_cast<uint32_t>(tableOffset));
    int32_t count = 0;
    if (in.Read(&count, sizeof(count)) != 4 || count < 0 ||
        static_cast<uint32_t>(count) > size - in.TellG()) {
      FailedCheck(paramfile::ParamFileSourceName, CheckLineFileStructure, FileStructureMessage);
      context.Failed(uint32_t(tableOffset), "a string count that the rest of the file can hold");
      f.SetError(LSUnsupportedFormat);
      return false;
    }
    context.strings.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      RStringB text;
      f.Transfer(text);
      if (f.GetError() != LSOK) return false;
      context.strings.push_back(text);
    }
    in.SeekG(headerEnd);
  }
  return true;
}

// ---- whole files --------------------------------------------------------------------------------

namespace {

// The loading half of ParamFileSerializeBin; with setFile, the values read
// take that file as they are made (see BinReader).
void ReadWholeFile(ParamFile &file, SerializeBinStream &f, IParamClassSource *source, ParamFileContext &context,
                   ParamFile *setFile) {
  context.source = source;
  if (!CheckConfigMagic(f)) {
    // A stream too short for the magic is not a configuration either.
    f.SetError(ParamBinNotBinary);
    return;
  }
  if (!ReadConfigVersion(f, context)) return;
  if (context.version < 5 && context.source && context.source->CanUnload()) {
    LogReportLine(NotStreamedMessage, context.source->GetOwnerName().Data(), context.version);
    context.source = new ParamClassOwnerIndirectNoUnload(context.source.GetRef());
  }
  BinReader reader(f, context, setFile);
  // The entries of one file are made together and mostly go together.
  SmallObjectPool::BulkScope bulk;
  reader.ReadBody(file, reader.Size(), 0, true);
  if (f.GetError() != LSOK) return;
  if (context.version >= 7) f.SeekG(static_cast<uint32_t>(context.variablesOffset));
}

} // namespace

void ParamFileSerializeBin(ParamFile &file, SerializeBinStream &f, IParamClassSource *source,
                           ParamFileContext &context) {
  if (f.IsSaving()) {
    context.version = ParamBinVersion;
    context.strings.clear();
    BinWriter writer(f);
    CheckConfigMagic(f);
    writer.WriteInt(0);
    writer.WriteInt(ParamBinVersion);
    f.SetVersion(ParamBinVersion);
    uint32_t variables = writer.WritePlaceholder();
    writer.WriteBody(file);
    writer.PatchOffset(variables);
    return;
  }
  ReadWholeFile(file, f, source, context, nullptr);
}

bool ParamFileSaveBin(const ParamFile &file, QOStream &out) {
  SerializeBinStream f(&out);
  ParamFileContext context;
  // The transfer runs in both directions; saving leaves the tree unchanged.
  ParamFileSerializeBin(const_cast<ParamFile &>(file), f, nullptr, context);
  if (Evaluator *evaluator = file.GetEvaluator()) {
    evaluator->SaveVariables(f);
  } else {
    Evaluator *temporary = GParamEvaluatorFunctions->CreateEvaluator(nullptr, nullptr, true);
    if (temporary) {
      temporary->SaveVariables(f);
      delete temporary;
    }
  }
  return f.GetError() == LSOK && !out.Failed();
}

bool ParamFileSaveBin(const ParamFile &file, const char *name) {
  QOFStream out(name);
  if (out.Failed()) return false;
  bool ok = ParamFileSaveBin(file, out);
  if (!ok) {
    out.Abort();
    return false;
  }
  out.Close();
  return !out.Failed();
}

LSError ParamFileLoadBinFromStream(ParamFile &file, QIStream &in, IParamClassSource *source,
                               GameVarSpace *parentVars, GameDataNamespace *globals,
                               ParamFileContext *context) {
  return LoadOpened(file, in, source, parentVars, globals, context);
}

bool ParamFileParseBinStream(ParamFile &file, QIStream &in, IParamClassSource *source,
                             GameVarSpace *parentVars, GameDataNamespace *globals) {
  return ParamFileLoadBinFromStream(file, in, source, parentVars, globals) == 0;
}

LSError ParamFileLoadBin(ParamFile &file, const char *name, IParamClassSource *source,
                     GameVarSpace *parentVars, GameDataNamespace *globals,
                     ParamFileContext *context) {
  file.Clear();
  file.SetName(RStringB(name ? name : ""));
  if (!name || !QIFStreamB::FileExist(name)) return ParamBinFileMissing;
  QIFStreamB in;
  in.AutoOpen(name);
  if (in.Failed()) return in.GetError() != LSOK ? in.GetError() : LSBadFile;
  return LoadOpened(file, in, source, parentVars, globals, context);
}

bool ParamFileParseBin(ParamFile &file, const char *name, IParamClassSource *source,
                       GameVarSpace *parentVars, GameDataNamespace *globals) {
  return ParamFileLoadBin(file, name, source, parentVars, globals) == 0;
}

LSError ParamFileLoadBinFromBank(ParamFile &file, QFBank &bank, const char *name,
                             GameVarSpace *parentVars, GameDataNamespace *globals) {
  file.Clear();
  file.SetName(RStringB(name ? name : ""));
  if (!name) return ParamBinBankEntryMissing;
  QIFStreamB in;
  in.OpenFromBank(&bank, name);
  if (in.Failed() || in.DataSize() == 0) return ParamBinBankEntryMissing;
  Ref<IParamClassSource> source(new ParamClassOwnerNoUnload(RString(name)));
  return LoadOpened(file, in, source.GetRef(), parentVars, globals, nullptr);
}

bool ParamFileParseBinFromBank(ParamFile &file, QFBank &bank, const char *name,
                               GameVarSpace *parentVars, GameDataNamespace *globals) {
  return ParamFileLoadBinFromBank(file, bank, name, parentVars, globals) == 0;
}

bool ParamFileParseBinOrTxt(ParamFile &file, const char *name, IParamClassSource *source,
                            GameVarSpace *parentVars, GameDataNamespace *globals) {
  LSError result = ParamFileLoadBin(file, name, source, parentVars, globals);
  if (result == LSOK) return true;
  if (result != ParamBinNotBinary) return false;
  file.Clear();
  return file.Parse(name, source, parentVars, globals) == 0;
}

bool ParamFile::ParseBinOrTxtFromBank(QFBank &bank, const char *name, GameVarSpace *parentVars,
                                      GameDataNamespace *globals) {
  LSError result = ParamFileLoadBinFromBank(*this, bank, name, parentVars, globals);
  if (result == LSOK) return true;
  if (result != ParamBinNotBinary) return false;
  Clear();
  return ParseFromBank(bank, name, parentVars, globals) == LSOK;
}

// ---- single class bodies ------------------------------------------------------------------

LSError ParamBinLoadClassBody(ParamClass &cls, SerializeBinStream &f, ParamFileContext &context,
                          uint32_t offset, uint32_t end) {
  QIStream &in = *f.GetLoadStream();
  const uint32_t size = in.DataSize();
  if (end == 0 || end > size) end = size;
  BinReader reader(f, context);
  if (offset >= end) {
    reader.StructureError("a class body offset inside the data");
    return f.GetError();
  }
  in.SeekG(offset);
  SmallObjectPool::BulkScope bulk;
  reader.ReadBody(cls, end, 0, false);
  if (f.GetError() == LSOK) cls.SetSourcePosition(static_cast<int32_t>(offset),
                                               static_cast<int32_t>(in.TellG() - offset));
  return f.GetError();
}

bool ParamBinReadBaseName(SerializeBinStream &f, uint32_t offset, RStringB &baseName) {
  QIStream &in = *f.GetLoadStream();
  if (offset >= in.DataSize()) return false;
  in.SeekG(offset);
  f.Transfer(baseName);
  return f.GetError() == LSOK;
}
