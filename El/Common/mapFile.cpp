/*
 * Reads a linker map file into a table of symbols sorted by segment and address, answers lookups
 * over it, makes decorated names readable and recovers call stacks from memory. PrepareLoad
 * settles the name and reserves memory; Load puts the text there and Parse builds the rows behind
 * it. ProgramMapFileSymbols does this once for the running program, then shifts the rows to where
 * the code really lies. WalkStack takes its code range and function starts from such a table, and
 * OptimizeCallStack thins out the frames it found. The program's table, the bound undecorating
 * function and the static name buffers are shared by all callers.
 */
#include "El/Common/mapFile.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <cxxabi.h>
#include <cstdlib>
#include <limits>

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/crashSignals.hpp"
#include "Es/Platform/debugOutput.hpp"
#include "Es/Platform/process.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/nameParts.hpp"

MapFileSymbols GMapFileSymbols;

// ---- loading --------------------------------------------------------------------

namespace {
// The largest map file read: far above any program's, and a bound on what an
// outside file makes us allocate.
constexpr uint64_t MaxMapFileSize = 256u * 1024 * 1024;
// Lines are read in pieces of at most this many characters.
constexpr size_t MaxLineLength = 1023;

// The entries differ in the spaces before the last column alone. A line is compared as a whole,
// ignoring case, so each spacing needs its own entry.
const char *const MapHeaders[] = {
    "  Address         Publics by Value              Rva+Base     Lib:Object",
    "  Address         Publics by Value              Rva+Base      Lib:Object",
    "  Address         Publics by Value              Rva+Base       Lib:Object",
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// A hexadecimal number; digits beyond 64 bits are read and dropped.
uint64_t ReadHex(const char *&p, const char *end) {
  // Each digit pushes the earlier ones up by four bits, so a 17-digit number keeps its last 16
  // digits. With no digit at p the result is 0 and p stays where it is.
  uint64_t value = 0;
  while (p < end && HexDigit(*p) >= 0) value = (value << 4) | static_cast<uint64_t>(HexDigit(*p++));
  return value;
}
void SkipSpace(const char *&p, const char *end) {
  while (p < end && IsSpace(*p)) ++p;
}

// Calls row(segment, offset, address, name, nameLength) for every row of the
// table in map-file text, in file order.
template <class RowFunction> void ForEachMapRow(const char *text, size_t size, RowFunction row) {
  // Lines up to and including the header are skipped. After it the rest of the text is searched
  // for rows, and lines of another shape are passed over one by one.
  bool inTable = false;
  size_t pos = 0;
  while (pos < size) {
    // One line (or a piece of at most MaxLineLength characters), CR dropped.
    size_t start = pos;
    size_t end = start;
    while (end < size && text[end] != '\n' && end - start < MaxLineLength) ++end;
    // The line feed is stepped over when one ended the piece. A longer line goes on in the next
    // round, where its next piece is judged as a line of its own. Either way pos advances, so the
    // loop ends.
    pos = end < size && text[end] == '\n' ? end + 1 : end;
    char line[MaxLineLength + 1];
    size_t length = 0;
    for (size_t i = start; i < end; ++i)
      if (text[i] != '\r') line[length++] = text[i];
    // stricmp needs the terminator; the array has one character more than the longest piece for
    // it.
    line[length] = 0;
    if (!inTable) {
      for (const char *header : MapHeaders)
        if (stricmp(line, header) == 0) inTable = true;
      continue;
    }
    if (!std::memchr(line, ':', length)) continue;
    const char *p = line;
    const char *lineEnd = line + length;
    SkipSpace(p, lineEnd);
    // Traced for " 0001:00000010 _main 00401010 f a.obj": segment 1, offset 0x10, name "_main",
    // address 0x401010; whatever follows the address is ignored.
    if (p >= lineEnd || *p < '0' || *p > '9') continue;
    uint64_t segment = ReadHex(p, lineEnd);
    // The number is read as hexadecimal, so "1F" is 31, the last one accepted. The limit matches
    // the entries of _segmentIndex.
    if (segment < 1 || segment > 31) continue;
    if (p < lineEnd && *p == ':') ++p;
    SkipSpace(p, lineEnd);
    uint64_t offset = ReadHex(p, lineEnd);
    SkipSpace(p, lineEnd);
    const char *name = p;
    while (p < lineEnd && !IsSpace(*p)) ++p;
    // Only the kept length is cut: p already stands behind the whole name, so the address after a
    // long name is still found.
    size_t nameLength = std::min(static_cast<size_t>(p - name), MapFileSymbols::MaxNameLength);
    SkipSpace(p, lineEnd);
    uint64_t address = ReadHex(p, lineEnd);
    if (nameLength == 0) continue;
    row(segment, offset, address, name, nameLength);
  }
}

constexpr size_t RowAlignment = alignof(MapSymbol);
// Rounds up to the next multiple: with an alignment of 8, 17 becomes 24 and 24 stays 24.
size_t AlignRow(size_t at) { return (at + RowAlignment - 1) / RowAlignment * RowAlignment; }
// A table from n characters of text takes n for the text, at most n / 6 + 1
// rows ("1:0 a" and its line end is the shortest row, 24 bytes a row: 4n + 24)
// and at most n for the names (each is shorter than its row): 6n + 24, and
// the alignment of the rows.
static_assert(sizeof(MapSymbol) == 24);
constexpr size_t TableSlack = 64;
// One n more than the table's 6n, plus a fixed part, so a file may grow somewhat between
// PrepareLoad and Load. For 100 bytes this reserves 4803, and TextRoomIn then allows (4803 - 64) /
// 6 = 789 bytes of text.
size_t ReservedBytesFor(size_t textSize) { return 7 * (textSize + 1) + 4096; }
// Inverts the 6n + 24 bound: the slack covers the 24 bytes and the alignment, so text of this
// length leaves room for its own rows and names. The reserved size must be at least TableSlack,
// which ReservedBytesFor ensures.
size_t TextRoomIn(size_t reserved) { return (reserved - TableSlack) / 6; }
} // namespace

// Forgets the rows but keeps the file name, the prepared and loaded flags and _reservedUsed. The
// last matters because Load has the text at the front of the reserved memory while Parse, which
// calls this, still reads it.
void MapFileSymbols::Clear() {
  _count = 0;
  _rowsAt = 0;
  _namesAt = 0;
  _readable.clear();
  _readableStart.clear();
  for (int &entry : _segmentIndex) entry = 0;
}

// Hands out the next aligned piece of the reserved memory: with 1001 bytes used, the block starts
// at 1008. Base() switches to the heap once _reserved is null, so the caller must work out its
// offsets after this call, as Parse does.
char *MapFileSymbols::TakeStorage(size_t bytes) {
  size_t at = AlignRow(_reservedUsed);
  if (_reserved && at + bytes <= _reservedSize) {
    _reservedUsed = at + bytes;
    return _reserved + at;
  }
  // Out of reserved memory: the table moves to the heap.
  _reserved = nullptr;
  _reservedSize = 0;
  _reservedUsed = 0;
  _heap.assign(bytes, 0);
  return _heap.data();
}

// Runs the same scan twice, first to measure and then to fill, so both passes must see the same
// rows. Names "a" and "bc" give 2 rows and 2 + 3 name bytes: a block of 48 + 5 bytes with the
// names starting at 48.
void MapFileSymbols::Parse(const char *text, size_t size) {
  Clear();
  // Counted first, so the rows and their names take one block of the exact size.
  size_t rows = 0, nameBytes = 0;
  ForEachMapRow(text, size, [&](uint64_t, uint64_t, uint64_t, const char *, size_t nameLength) {
    ++rows;
    nameBytes += nameLength + 1;
  });
  size_t rowBytes = rows * sizeof(MapSymbol);
  char *block = TakeStorage(rowBytes + nameBytes);
  // Kept as distances from Base(), not as pointers, so they hold for either kind of storage.
  _rowsAt = static_cast<size_t>(block - Base());
  _namesAt = _rowsAt + rowBytes;
  MapSymbol *out = Rows();
  char *names = block + rowBytes;
  size_t used = 0;
  ForEachMapRow(text, size, [&](uint64_t segment, uint64_t offset, uint64_t address, const char *name, size_t nameLength) {
    MapSymbol row;
    row.nameStart = static_cast<uint32_t>(used);
    row.segment = static_cast<int32_t>(segment);
    row.offset = static_cast<int64_t>(offset);
    row.address = static_cast<int64_t>(address);
    std::memcpy(names + used, name, nameLength);
    names[used + nameLength] = 0;
    used += nameLength + 1;
    out[_count++] = row;
  });
  // In file order where segment and address tie (the name pool follows the
  // file); std::sort, unlike a stable sort, needs no memory of its own.
  std::sort(out, out + _count, [](const MapSymbol &a, const MapSymbol &b) {
    // Sorting moves the rows and leaves the name pool alone; nameStart travels with its row and
    // stays valid. Addresses compare as signed numbers, here and in the lookups.
    if (a.segment != b.segment) return a.segment < b.segment;
    if (a.address != b.address) return a.address < b.address;
    return a.nameStart < b.nameStart;
  });
  // The index holds row numbers, so it can be built only once the rows are in their final order.
  BuildSegmentIndex();
}

// Entry s is the first row of a segment above s, or the last row when there is none. Segments 1,
// 1, 2 give entry 0 = 0, entry 1 = 2 and entry 2 = 2. An empty table gives -1 throughout, which
// FindFunction has to reject.
void MapFileSymbols::BuildSegmentIndex() {
  int count = Count();
  const MapSymbol *rows = Rows();
  for (int s = 0; s < SegmentIndexSize; ++s) {
    int first = count - 1;
    for (int i = 0; i < count; ++i) {
      if (rows[i].segment > s) {
        first = i;
        break;
      }
    }
    _segmentIndex[s] = first;
  }
}

std::string MapFileName(std::string_view program) {
  // Only the file name's own extension is replaced.
  return std::string(program.substr(0, ExtensionStart(program))) + ".map";
}

bool MapFileSymbols::PrepareLoad(const char *fileName) {
  if (_prepared) return _reserved != nullptr;
  std::string name;
  if (fileName) {
    name = fileName;
  } else {
    name = Platform::ModulePath();
    // _prepared stays false here, so a later call tries again and Load can tell a missing name
    // from a missing file.
    if (name.empty()) {
      LogDebugLine("Cannot get program name from '%s'.", Platform::CommandLine().c_str());
      return false;
    }
    name = MapFileName(name);
  }
  if (name.size() > MaxNameLength) name.resize(MaxNameLength);
  _fileName = name;
  // From here on the name is fixed, even if the file proves to be missing or too large; a second
  // call keeps the first name whatever it is given.
  _prepared = true;
  uint64_t size = 0;
  int64_t modified = 0;
  if (!Platform::SafeFileStatus(name.c_str(), size, modified) || size > MaxMapFileSize) return false;
  _reservedSize = ReservedBytesFor(static_cast<size_t>(size));
  _reserved = static_cast<char *>(Platform::ReserveHandlerMemory(_reservedSize));
  if (!_reserved) _reservedSize = 0;
  return true;
}

bool MapFileSymbols::Load(const char *fileName) {
  if (_loaded) return false;
  // Gives up without marking the table loaded only when no file name could be settled. A missing
  // file passes this test, sets _loaded and fails at the check of _reserved, so it is not tried
  // again.
  if (!_prepared && !PrepareLoad(fileName) && !_prepared) return false;
  _loaded = true;
  // A file missing when prepared, or no memory for it: the load may run in a
  // signal handler, so it never allocates.
  if (!_reserved) return false;
  // The text goes into the reserved memory before the rows; a file that grew
  // since it was prepared is read as far as the room for it goes.
  int file = Platform::SafeOpenRead(_fileName.c_str());
  if (file < 0) return false;
  size_t room = TextRoomIn(_reservedSize);
  int64_t got = Platform::SafeRead(file, _reserved, room);
  Platform::SafeClose(file);
  // After a failed read the table is empty and yet counts as loaded, so callers check IsEmpty as
  // well as IsLoaded.
  if (got < 0) return false;
  // Must come before Parse: it marks the text as used, so TakeStorage places the rows behind it
  // instead of over the characters still being read.
  _reservedUsed = static_cast<size_t>(got);
  Parse(_reserved, static_cast<size_t>(got));
  return true;
}

// The rows keep their places, so the row numbers in the segment index remain valid and no new sort
// is made.
void MapFileSymbols::ApplyOffset(int64_t delta) {
  if (delta == 0) return;
  // Addresses move as the address space does: modulo 2^64, like the pointers they name.
  for (MapSymbol &row : RowSpan())
    row.address = static_cast<int64_t>(static_cast<uint64_t>(row.address) + static_cast<uint64_t>(delta));
}

// Allocates, so it belongs outside a signal handler. It is to be called after Parse, which
// discards the names prepared before.
void MapFileSymbols::PrepareReadableNames() {
  _readable.clear();
  _readableStart.clear();
  _readableStart.reserve(RowSpan().size());
  for (const MapSymbol &row : RowSpan()) {
    // The result lies in a static buffer that the next round overwrites, hence the copy,
    // terminator included, into _readable.
    const char *readable = UndecorateSymbol(Name(row));
    _readableStart.push_back(static_cast<uint32_t>(_readable.size()));
    _readable.insert(_readable.end(), readable, readable + std::strlen(readable) + 1);
  }
}

// Equal sizes mean PrepareReadableNames has run for this table. A pointer into _readable lasts
// until the names are rebuilt or cleared, while one from UndecorateSymbol lasts only until that
// function's next call.
const char *MapFileSymbols::Readable(int row) const {
  if (_readableStart.size() == RowSpan().size()) return _readable.data() + _readableStart[static_cast<size_t>(row)];
  return UndecorateSymbol(Name(RowSpan()[static_cast<size_t>(row)]));
}

// ---- lookups -----------------------------------------------------------------------

int64_t MapFileSymbols::FindFunction(int64_t a) const {
  // Interpolation search for the last row that starts at or before a, guessing the position from
  // the distance between the end rows. The result is that row's address, or 0 when a lies before
  // the first row or the table is empty.
  int count = Count();
  if (count == 0 || a < RowSpan()[0].address) return 0;
  auto address = [&](int i) { return RowSpan()[static_cast<size_t>(i)].address; };
  if (a >= address(count - 1)) return address(count - 1);
  // Entry 1 is the first row beyond segment 1, so an address in the code is sought among that
  // segment's rows first. A larger address, or an unusable index, widens the search to the whole
  // table.
  int hi = _segmentIndex[1];
  if (hi < 0 || hi >= count || a > address(hi)) hi = count - 1;
  if (a >= address(hi)) return address(hi);
  // From here address(lo) <= a < address(hi) holds, and each step keeps it. Starts 100, 200, 300,
  // 1000 with a = 250: the guess is 150 / 900 * 3 = 0.5, rounded to row 1; row 2 starts above 250,
  // so the answer is 200.
  int lo = 0;
  while (lo < hi) {
    if (address(lo + 1) > a) return address(lo);
    // In double: a map file's addresses may lie further apart than an int64_t difference holds.
    double span = static_cast<double>(address(hi)) - static_cast<double>(address(lo));
    double along = static_cast<double>(a) - static_cast<double>(address(lo));
    // Very large addresses that differ can become equal as doubles; the fixed guess avoids a
    // division by zero then.
    float guess = span > 0 ? static_cast<float>(along / span) * static_cast<float>(hi - lo) : 1.0f;
    int pos = lo + static_cast<int>(std::lround(guess));
    // The guess is forced strictly between lo and hi, so every round shrinks the range. There is
    // such a row: were hi right after lo, the test of the next row would have returned already.
    if (pos >= hi) pos = hi - 1;
    if (pos <= lo) pos = lo + 1;
    if (a < address(pos)) hi = pos;
    else lo = pos;
  }
  return address(lo);
}

const char *MapFileSymbols::FindSymbol(int64_t address, int64_t *start) const {
  if (!RowSpan().empty() && address >= RowSpan()[0].address) {
    int64_t function = FindFunction(address);
    // The last row at that address among those sorted before it.
    auto it = std::upper_bound(RowSpan().begin(), RowSpan().end(), function,
                               [](int64_t value, const MapSymbol &row) { return value < row.address; });
    int row = -1;
    // The match is verified because rows are sorted by segment first: addresses need not rise
    // across the whole table, and the binary search may then end at another row.
    if (it != RowSpan().begin() && (it - 1)->address == function) row = static_cast<int>(it - 1 - RowSpan().begin());
    // Rows of later segments need not follow segment 1's order: search them all.
    for (int i = 0; row < 0 && i < Count(); ++i)
      if (RowSpan()[static_cast<size_t>(i)].address == function) row = i;
    if (row >= 0) {
      if (start) *start = function;
      return Readable(row);
    }
  }
  if (start) *start = 0;
  return "???";
}

// Returns the first row at or below value whose successor within the choice lies above value or
// does not exist. Take offsets 0 and 0x40 in segment 1, 0 and 0x30 in segment 2, and value 0x50:
// segment 1 gives row 1, while -1 gives row 3, since offsets start again in segment 2.
int MapFileSymbols::FindRow(int64_t value, MapField field, int segment) const {
  auto get = [&](const MapSymbol &row) { return field == MapField::Address ? row.address : row.offset; };
  int count = Count();
  for (int i = 0; i < count; ++i) {
    const MapSymbol &row = RowSpan()[static_cast<size_t>(i)];
    if (segment >= 0 && row.segment != segment) continue;
    if (get(row) > value) continue;
    // The next row of the same choice.
    int next = i + 1;
    while (next < count && segment >= 0 && RowSpan()[static_cast<size_t>(next)].segment != segment) ++next;
    if (next >= count || get(RowSpan()[static_cast<size_t>(next)]) > value) return i;
  }
  return -1;
}

const char *MapFileSymbols::FindSymbolByField(int64_t value, MapField field, int64_t *start) const {
  int row = FindRow(value, field, -1);
  if (row < 0) {
    if (start) *start = 0;
    return "???";
  }
  const MapSymbol &r = RowSpan()[static_cast<size_t>(row)];
  if (start) *start = field == MapField::Address ? r.address : r.offset;
  return Readable(row);
}

// 0 means either that no row fits or that the row's own value is 0; FindInSegment tells the two
// apart by its null result.
int64_t MapFileSymbols::FindFieldValue(int64_t value, MapField field) const {
  int row = FindRow(value, field, -1);
  if (row < 0) return 0;
  const MapSymbol &r = RowSpan()[static_cast<size_t>(row)];
  return field == MapField::Address ? r.address : r.offset;
}

// The pointer leads into the table and is invalid after a new Parse or Clear. Without a match
// *found keeps its old value, whereas FindSymbolByField writes 0.
const MapSymbol *MapFileSymbols::FindInSegment(int64_t value, int segment, MapField field, int64_t *found) const {
  int row = FindRow(value, field, segment);
  if (row < 0) return nullptr;
  const MapSymbol &r = RowSpan()[static_cast<size_t>(row)];
  if (found) *found = field == MapField::Address ? r.address : r.offset;
  return &r;
}

// Compares the decorated names exactly, case included, and takes the first match in table order,
// thus the lowest segment and address.
int64_t MapFileSymbols::FindValueByName(const char *name, MapField field) const {
  for (const MapSymbol &row : RowSpan())
    if (std::strcmp(Name(row), name) == 0) return field == MapField::Address ? row.address : row.offset;
  return 0;
}

// Matches text anywhere in the decorated name; the first row in table order wins, and an empty
// text matches any row.
int64_t MapFileSymbols::FindValueContaining(const char *text, MapField field) const {
  for (const MapSymbol &row : RowSpan())
    if (std::strstr(Name(row), text)) return field == MapField::Address ? row.address : row.offset;
  return 0;
}

// The result is the start address of the last row in segment 1. Without such a row it is the
// largest int64_t, which leaves the range open upwards. The loop may stop at a higher segment
// because rows are sorted by segment.
int64_t MapFileSymbols::GetCodeEnd() const {
  int64_t end = std::numeric_limits<int64_t>::max();
  for (const MapSymbol &row : RowSpan()) {
    if (row.segment == 1) end = row.address;
    else if (row.segment > 1) break;
  }
  return end;
}

// Only its address matters: ProgramMapFileSymbols compares it with the map file's row. The name
// must agree with KnownFunctionDecoratedName, or no row is found and the table is not moved.
void KnownFunctionAddress() { asm volatile(""); }

namespace {
// 0: not loaded; 1: a thread loads it; 2: loaded.
std::atomic<int> ProgramTableState{0};
// What a thread gets while another one loads the table.
MapFileSymbols EmptyTable;
} // namespace

void PrepareProgramMapFileSymbols() { GMapFileSymbols.PrepareLoad(nullptr); }

MapFileSymbols &ProgramMapFileSymbols() {
  int state = 0;
  // One caller turns 0 into 1 and does the loading. For the others the failed exchange leaves the
  // current value in state: 2 means the table is ready, 1 yields the empty one. No one waits, so a
  // signal handler that interrupts the loading thread cannot block on it.
  if (!ProgramTableState.compare_exchange_strong(state, 1)) return state == 2 ? GMapFileSymbols : EmptyTable;
  MapFileSymbols &symbols = GMapFileSymbols;
  symbols.Load(nullptr);
  if (!symbols.IsEmpty()) {
    int64_t mapped = symbols.GetSymbolAddress(KnownFunctionDecoratedName);
    int64_t real = static_cast<int64_t>(reinterpret_cast<uintptr_t>(&KnownFunctionAddress));
    if (mapped != 0 && mapped != real) {
      // Unsigned arithmetic, since the difference may exceed int64_t. A row at 0x1130 and a
      // function at 0x7F0000001130 give 0x7F0000000000; if that is the load base, the table moves
      // without a log line.
      int64_t delta = static_cast<int64_t>(static_cast<uint64_t>(real) - static_cast<uint64_t>(mapped));
      // A position-independent program is moved by its load base on every
      // run; only another offset (a map file of another build) is worth a line.
      uint64_t base = 0;
      bool routine = Platform::ProgramLoadBase(base) && static_cast<int64_t>(base) == delta;
      if (!routine) {
        // The load may run in a signal handler: the line is formatted without allocating.
        char line[64];
        Platform::FormatSafeF(line, sizeof(line), "Applying offset %llx to mapfile\n",
                              static_cast<unsigned long long>(delta));
        Platform::DebugOutput(line);
      }
      symbols.ApplyOffset(delta);
    }
  }
  // Stored last, so a thread that sees 2 gets rows already moved to their real addresses.
  ProgramTableState.store(2);
  return symbols;
}

// ---- names ------------------------------------------------------------------------------

uint32_t UnDecorateSymbolNameStandIn(const char *name, char *out, uint32_t size, uint32_t) {
  // With no room even for the terminator, size - 1 below would wrap to a huge length.
  if (size == 0) return 0;
  const char *result = name;
  char *demangled = nullptr;
  // The demangler also decodes bare type codes, turning "i" into "int", so plain names must not
  // reach it.
  if (name[0] == '_' && name[1] == 'Z') {
    int status = 0;
    demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (status == 0 && demangled) result = demangled;
  }
  size_t length = std::min<size_t>(std::strlen(result), size - 1);
  std::memcpy(out, result, length);
  out[length] = 0;
  // The demangler allocates its result with malloc; free accepts the null left by a plain name or
  // a failure.
  std::free(demangled);
  return static_cast<uint32_t>(length);
}

namespace {
std::atomic<UnDecorateSymbolNameFunction> BoundUndecorate{&UnDecorateSymbolNameStandIn};

// The bound function may fill all 512 bytes, because RemoveWords shortens the text before it is
// cut to 255 characters.
constexpr size_t UndecorateBufferSize = 512;
constexpr size_t MaxReadableLength = 255;

bool IsIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Removes the access and calling-convention words from a platform result.
void RemoveWords(char *text) {
  // These are stripped at the start only, in whatever order they come, until a pass finds none.
  // "public: virtual void __thiscall A::f(class B)" becomes "void __thiscall A::f(class B)" here
  // and "void A::f(B)" after the second loop.
  static const char *const leading[] = {"public: ", "private: ", "protected: ", "virtual ", "static "};
  static const char *const anywhere[] = {"__thiscall ", "__cdecl ", "struct ", "class "};
  for (bool again = true; again;) {
    again = false;
    for (const char *word : leading) {
      size_t n = std::strlen(word);
      if (std::strncmp(text, word, n) == 0) {
        std::memmove(text, text + n, std::strlen(text + n) + 1);
        again = true;
      }
    }
  }
  for (size_t i = 0; text[i];) {
    bool removed = false;
    // A word counts only where an identifier cannot be running on, so "subclass x" keeps its
    // letters.
    if (i == 0 || !IsIdentifierChar(text[i - 1])) {
      for (const char *word : anywhere) {
        size_t n = std::strlen(word);
        if (std::strncmp(text + i, word, n) == 0) {
          std::memmove(text + i, text + i + n, std::strlen(text + i + n) + 1);
          removed = true;
          break;
        }
      }
    }
    // After a removal i stays put, since another word may have moved into this place.
    if (!removed) ++i;
  }
}

// The own undecorator over a decorated name, appending to a bounded text.
class Undecorator {
public:
  // Keeps the pointer without copying, so the name must outlive the object. Run expects it to
  // begin with '?', which UndecorateInto checks.
  Undecorator(const char *name) : _p(name) {}

  std::string Run() {
    // _p at the first '?'.
    ++_p;
    // The name comes before its scopes: "?Open@Log@@QAEXXZ" reads "Open", then "Log", and gives
    // "Log::Open". The second '@' in a row ends the scopes, and the type codes after it are not
    // read.
    std::string name = ReadNameComponent(true);
    std::string scopes;
    while (*_p && *_p != '@') {
      scopes += ReadNameComponent(false);
      scopes += "::";
    }
    return scopes + name;
  }

private:
  // One component up to and including its '@' (a template's list ends with its own '@').
  std::string ReadNameComponent(bool first) {
    if (first && _p[0] == '?' && _p[1] != '$') {
      ++_p;
      return SpecialName();
    }
    if (_p[0] == '?' && _p[1] == '$') {
      // "?$Array@H@" gives "Array<int>": ReadPlain takes the name and its '@', ReadType turns H
      // into int, and the last '@' closes the list.
      _p += 2;
      std::string name = ReadPlain();
      std::string args;
      bool firstArg = true;
      while (*_p && *_p != '@') {
        if (!firstArg) args += ",";
        firstArg = false;
        args += ReadType();
      }
      if (*_p == '@') ++_p;
      return name + "<" + args + ">";
    }
    return ReadPlain();
  }

  std::string ReadPlain() {
    std::string name;
    while (*_p && *_p != '@') name += *_p++;
    if (*_p == '@') ++_p;
    return name;
  }

  std::string SpecialName() {
    char c = *_p;
    if (!c) return "operator??";
    ++_p;
    switch (c) {
    case '0': return "constructor";
    case '1': return "destructor";
    case '2': return "operator new";
    case '3': return "operator delete";
    case '4': return "operator =";
    case '5': return "operator >>";
    case '6': return "operator <<";
    case '8': return "operator ==";
    case 'A': return "operator []";
    case 'B': return "operator (cast)";
    case 'C': return "operator ->";
    case 'E': return "operator ++";
    case 'H': return "operator +";
    case 'R': return "operator ()";
    case '_': {
      char d = *_p;
      if (!d) return "??? destruct ";
      ++_p;
      if (d == 'G') return "scalar delete";
      if (d == 'E') return "vector delete";
      return std::string("??? destruct ") + d;
    }
    default: return std::string("operator??") + c;
    }
  }

  std::string ReadType() {
    // Pointers and template arguments nest through this method, so the limit bounds the recursion
    // for any name. Past it the rest of the text is skipped, and the loops of the outer calls end
    // at the terminator.
    if (++_depth > 64) {
      --_depth;
      while (*_p) ++_p;
      return "?";
    }
    std::string result = ReadTypeInner();
    --_depth;
    return result;
  }

  std::string ReadTypeInner() {
    char c = *_p;
    if (!c) return "?";
    // At least one character is consumed even for an unknown code, so the argument loop in
    // ReadNameComponent keeps moving.
    ++_p;
    switch (c) {
    case 'C': return "signed char";
    case 'D': return "char";
    case 'E': return "unsigned char";
    case 'F': return "short";
    case 'G': return "unsigned short";
    case 'H': return "int";
    case 'I': return "unsigned";
    case 'J': return "long";
    case 'K': return "unsigned long";
    case 'M': return "float";
    case 'N': return "double";
    case 'O': return "long double";
    case 'X': return "void";
    case '_':
      if (*_p == 'N') {
        ++_p;
        return "bool";
      }
      if (*_p == 'J') {
        ++_p;
        return "__int64";
      }
      return "?";
    case 'P':
    case 'Q': {
      // The letter after the pointer code is dropped and not shown: "PBD" gives "char *".
      if (*_p == 'A' || *_p == 'B' || *_p == 'C') ++_p;
      std::string type = ReadType();
      return c == 'P' ? type + " *" : type + "[]";
    }
    case 'T':
    case 'U':
    case 'V': {
      // The type's own name comes first and moves to the end: "Item@Game@@" gives "Game::Item".
      std::vector<std::string> parts;
      while (*_p && *_p != '@') parts.push_back(ReadNameComponent(false));
      if (*_p == '@') ++_p;
      std::string result;
      for (size_t i = 1; i < parts.size(); ++i) result += parts[i] + "::";
      if (!parts.empty()) result += parts[0];
      return result;
    }
    default: return "?";
    }
  }

  // The one cursor that the Read methods advance; each of them stops at the terminator, so a name
  // cut short ends the reading early.
  const char *_p;
  int _depth = 0;
};

// The buffer must hold UndecorateBufferSize bytes. The bound function is loaded once, so a
// rebinding between the test and the call cannot turn it into null.
const char *UndecorateInto(char *buffer, const char *name) {
  UnDecorateSymbolNameFunction bound = BoundUndecorate.load();
  if (bound) {
    char input[UndecorateBufferSize];
    size_t n = std::min(std::strlen(name), UndecorateBufferSize - 1);
    std::memcpy(input, name, n);
    input[n] = 0;
    // 0 means failure: the decorated name, cut to 511 characters, is then used as it is.
    if (bound(input, buffer, UndecorateBufferSize, 0) == 0) {
      std::memcpy(buffer, input, n + 1);
    }
    buffer[UndecorateBufferSize - 1] = 0;
    RemoveWords(buffer);
  } else if (name[0] != '?') {
    size_t n = std::min(std::strlen(name), MaxReadableLength);
    std::memcpy(buffer, name, n);
    buffer[n] = 0;
  } else {
    std::string result = Undecorator(name).Run();
    size_t n = std::min(result.size(), MaxReadableLength);
    std::memcpy(buffer, result.data(), n);
    buffer[n] = 0;
  }
  buffer[MaxReadableLength] = 0;
  return buffer;
}
} // namespace

UnDecorateSymbolNameFunction BindUndecorateSymbolName(UnDecorateSymbolNameFunction function) {
  return BoundUndecorate.exchange(function);
}

const char *UndecorateSymbol(const char *name) {
  // The next call, from whichever thread, overwrites the result; callers that keep a name must
  // copy it.
  static char buffer[UndecorateBufferSize];
  return UndecorateInto(buffer, name);
}

// Gives the same text as UndecorateSymbol in a separate buffer, so one result of each can be used
// side by side.
const char *UndecorateSymbol2(const char *name) {
  static char buffer[UndecorateBufferSize];
  return UndecorateInto(buffer, name);
}

// ---- stacks --------------------------------------------------------------------------------

int64_t GetCallTarget(uint64_t r) {
  // Seven bytes cover the longest call form tested below; a smaller r would wrap below zero.
  unsigned char before[7];
  if (r < 7 || !Platform::ReadOwnMemory(before, r - 7, 7)) return -1;
  // before[7 - n] is the byte at r - n.
  if (before[2] == 0xE8) {
    // E8 is a call with a 32-bit displacement, five bytes long and counted from the next
    // instruction, which is r itself: r = 0x1005 with displacement 0x20 gives 0x1025.
    int32_t displacement;
    std::memcpy(&displacement, before + 3, 4);
    return static_cast<int64_t>(r) + displacement;
  }
  // FF with 2 in the middle field of the next byte is an indirect call, whose length depends on
  // its operand. For FF D0, (0xD0 >> 3) & 7 is 2, found at n = 2. This is a pattern test, so other
  // bytes that look alike also count.
  for (int n = 2; n <= 7; ++n) {
    if (before[7 - n] == 0xFF && ((before[7 - n + 1] >> 3) & 7) == 2) return 0;
  }
  return -1;
}

int32_t FunctionStackSize(uint64_t start) {
  if (start == 0) return 0;
  // Nine bytes hold the longest form known here, 55 8B EC 81 EC and a 32-bit size. Unread bytes
  // stay 0.
  unsigned char code[9] = {};
  if (!Platform::ReadOwnMemory(code, start, sizeof(code))) {
    // A function near the end of readable memory: take what can be read.
    size_t n = 0;
    while (n < sizeof(code) && Platform::ReadOwnMemory(code + n, start + n, 1)) ++n;
  }
  int32_t size = 0;
  int32_t value32;
  if (code[0] == 0x83 && code[1] == 0xEC) {
    size = static_cast<signed char>(code[2]);
  } else if (code[0] == 0x81 && code[1] == 0xEC) {
    std::memcpy(&value32, code + 2, 4);
    size = value32;
  } else if (code[0] == 0x55 && code[1] == 0x8B && code[2] == 0xEC && code[3] == 0x83 && code[4] == 0xEC) {
    // The 4 extra bytes are the register pushed by 55: 55 8B EC 83 EC 10 gives 16 + 4 = 20. Code
    // that matches no form gives 0.
    size = static_cast<signed char>(code[5]) + 4;
  } else if (code[0] == 0x55 && code[1] == 0x8B && code[2] == 0xEC && code[3] == 0x81 && code[4] == 0xEC) {
    std::memcpy(&value32, code + 5, 4);
    size = value32 + 4;
  }
  if (size % 4 != 0) {
    LogDebugLine("Stack not aligned - %x", static_cast<unsigned>(size));
    size -= size % 4;
  }
  return size;
}

// A nonzero framePointer selects the link walk, which returns without ever falling back to the
// scan.
void WalkStack(StackFrame *frames, int &count, uint64_t instructionAddress, uint64_t framePointer, uint64_t stackLow,
               uint64_t stackHigh, const MapFileSymbols *symbols, bool includeInstruction) {
  int capacity = count;
  count = 0;
  uint64_t codeStart = 0, codeEnd = 0;
  if (symbols && symbols->IsLoaded() && !symbols->IsEmpty()) {
    codeStart = static_cast<uint64_t>(symbols->GetFirstAddress());
    codeEnd = static_cast<uint64_t>(symbols->GetCodeEnd());
  } else {
    // Without usable symbols, functionStart yields 0 for every frame and the code range comes from
    // the program's code section.
    symbols = nullptr;
    uint64_t size = 0;
    if (Platform::ProgramCodeSection(codeStart, size)) codeEnd = codeStart + size;
  }
  auto functionStart = [&](uint64_t address) -> uint64_t {
    return symbols ? static_cast<uint64_t>(symbols->FindFunction(static_cast<int64_t>(address))) : 0;
  };
  // The instruction's own frame gets call target 0, which OptimizeCallStack does not filter out.
  if (includeInstruction && count < capacity)
    frames[count++] = StackFrame{instructionAddress, functionStart(instructionAddress), 0, 0};

  if (framePointer) {
    if ((framePointer < stackLow || framePointer > stackHigh) &&
        (framePointer <= 0x10000 || !Platform::IsReadable(framePointer, 16)))
      return;
    uint64_t p = framePointer;
    while (p < stackHigh && p >= 0x10000 && p >= stackLow && count < capacity) {
      uint64_t link[2];
      if (!Platform::ReadOwnMemory(link, p, sizeof(link))) break;
      uint64_t returnAddress = link[1];
      // link[0] is the caller's frame and link[1] the return address. One outside the code range
      // is not recorded, but the walk goes on through its frame.
      if (returnAddress >= codeStart && returnAddress <= codeEnd) {
        int64_t target = -1;
        if (returnAddress >= codeStart + 7 || Platform::IsReadable(returnAddress - 7, 7))
          target = GetCallTarget(returnAddress);
        frames[count++] = StackFrame{returnAddress, functionStart(returnAddress), target, 0};
      }
      if (link[0] == 0) break;
      p = link[0];
    }
    return;
  }

  uint64_t chunk[512];
  // Rounded down to a multiple of 8, because only aligned words are examined: 0x1003 starts at
  // 0x1000.
  for (uint64_t base = stackLow & ~uint64_t(7); base < stackHigh && count < capacity;) {
    size_t words = static_cast<size_t>(std::min<uint64_t>((stackHigh - base + 7) / 8, 512));
    size_t got = words;
    if (!Platform::ReadOwnMemory(chunk, base, words * 8)) {
      // When the block cannot be read as a whole, the words before the first unreadable one are
      // still used, and the scan ends after them.
      got = 0;
      while (got < words && Platform::ReadOwnMemory(chunk + got, base + got * 8, 8)) ++got;
    }
    for (size_t i = 0; i < got && count < capacity; ++i) {
      uint64_t word = chunk[i];
      if (word < codeStart || word >= codeEnd) continue;
      if (!Platform::IsReadable(word, 1) || !Platform::IsReadable(word - 7, 7)) continue;
      int64_t target = GetCallTarget(word);
      // Most stack words in the code range need not be return addresses; requiring a call just
      // before them weeds out the others.
      if (target == -1) continue;
      uint64_t start = functionStart(word);
      frames[count++] = StackFrame{word, start, target, start ? FunctionStackSize(start) : 0};
    }
    if (got < words) break;
    base += words * 8;
  }
}

// The first pass drops what lies between a function and the frame that called it. For functions A,
// X, B where B's call target is A, X is removed. The search stops at the next frame of the same
// function, so recursion is left alone, as are frames without symbols, whose starts are all 0.
void OptimizeCallStack(uint64_t faultingFunctionStart, StackFrame *frames, int &count) {
  for (int k = 0; k < count; ++k) {
    for (int j = k + 1; j < count; ++j) {
      if (frames[j].functionStart == frames[k].functionStart) break;
      if (frames[j].callTarget == static_cast<int64_t>(frames[k].functionStart)) {
        int removed = j - k - 1;
        if (removed > 0) {
          std::memmove(frames + k + 1, frames + j, sizeof(StackFrame) * static_cast<size_t>(count - j));
          count -= removed;
        }
        break;
      }
    }
  }
  // The second pass keeps indirect calls and frames without a known call. A direct call stays only
  // if it leads to the faulting function or to one in a frame already kept, so order matters. kept
  // never passes i, which makes packing in place possible.
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    int64_t target = frames[i].callTarget;
    bool keep = true;
    if (target != 0 && target != -1) {
      keep = target == static_cast<int64_t>(faultingFunctionStart);
      for (int e = 0; e < kept && !keep; ++e) keep = target == static_cast<int64_t>(frames[e].functionStart);
    }
    if (keep) frames[kept++] = frames[i];
  }
  count = kept;
}

bool GetLogicalAddress(uint64_t address, char *module, size_t moduleSize, int &section, uint64_t &offset) {
  return Platform::GetLogicalAddress(address, module, moduleSize, section, offset);
}
