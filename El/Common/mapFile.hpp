#pragma once
// Call stacks and the program's symbols: the linker map file beside the
// program ("<program>.map"), lookups from addresses to functions, readable
// names from decorated ones, frame-pointer walks and stack scans, and the
// logical address (module, section, offset) of a code address.
//
// Addresses are 64-bit. Lookups and walks read memory only through the
// platform's probes, so an unreadable word ends a walk instead of faulting.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The map file of a program: its path with the extension of its file name
// replaced by ".map" (appended when it has none).
std::string MapFileName(std::string_view program);

// One row of the symbol table.
struct MapSymbol {
  uint32_t nameStart = 0;  // the decorated name, in the table's name pool
  int32_t segment = 0;     // section number 1..31
  int64_t address = 0;     // "Rva+Base", moved by ApplyOffset
  int64_t offset = 0;      // offset in the section
};

// Which field of the rows a lookup compares.
enum class MapField { Address, Offset };

class MapFileSymbols {
public:
  // The longest name kept (longer ones are cut).
  static constexpr size_t MaxNameLength = 511;
  static constexpr int SegmentIndexSize = 32;

  // Settles what a later Load needs without reading the table: the file's
  // name (null: the program's path with the extension of its file name
  // replaced by ".map", appended when it has none) and memory for its text
  // and rows, reserved from its present size. A load after this allocates
  // nothing, so a signal handler may make it. Returns whether the file exists.
  bool PrepareLoad(const char *fileName);
  // Fills the table from a map file (see PrepareLoad for null), preparing
  // first when PrepareLoad was not called. Does nothing once loaded.
  // Returns whether the file was read.
  bool Load(const char *fileName);
  // Fills the table from map-file text (the file's contents), replacing it.
  void Parse(const char *text, size_t size);

  // Adds delta to every row's address.
  void ApplyOffset(int64_t delta);
  // Computes every row's readable name now, so that later lookups neither
  // allocate nor call the undecorating function.
  void PrepareReadableNames();

  int64_t FindFunction(int64_t address) const;
  const char *FindSymbol(int64_t address, int64_t *start) const;
  const char *FindSymbolByField(int64_t value, MapField field, int64_t *start) const;
  const char *FindSymbolByOffset(int64_t offset, int64_t *start) const {
    return FindSymbolByField(offset, MapField::Offset, start);
  }
  int64_t FindFieldValue(int64_t value, MapField field) const;
  // The row of segment (-1: any) holding value, or null; its field in *found.
  const MapSymbol *FindInSegment(int64_t value, int segment, MapField field, int64_t *found) const;
  int64_t FindValueByName(const char *name, MapField field) const;
  int64_t GetSymbolAddress(const char *name) const { return FindValueByName(name, MapField::Address); }
  int64_t FindValueContaining(const char *text, MapField field) const;

  int64_t GetFirstAddress() const { return _count == 0 ? 0 : Rows()[0].address; }
  int64_t GetFirstOffset() const { return _count == 0 ? 0 : Rows()[0].offset; }
  int64_t GetCodeEnd() const;
  bool IsLoaded() const { return _loaded; }
  bool IsEmpty() const { return _count == 0; }
  int Count() const { return static_cast<int>(_count); }
  const MapSymbol &Row(int i) const { return Rows()[i]; }
  const char *Name(const MapSymbol &row) const { return Names() + row.nameStart; }
  const char *FileName() const { return _fileName.c_str(); }
  void Clear();

private:
  int FindRow(int64_t value, MapField field, int segment) const;
  const char *Readable(int row) const;
  void BuildSegmentIndex();
  // Room for the table: from the reserved memory while it lasts, else the heap.
  char *TakeStorage(size_t bytes);
  char *Base() { return _reserved ? _reserved : _heap.data(); }
  const char *Base() const { return _reserved ? _reserved : _heap.data(); }
  MapSymbol *Rows() { return reinterpret_cast<MapSymbol *>(Base() + _rowsAt); }
  const MapSymbol *Rows() const { return reinterpret_cast<const MapSymbol *>(Base() + _rowsAt); }
  const char *Names() const { return Base() + _namesAt; }
  std::span<MapSymbol> RowSpan() { return {Rows(), _count}; }
  std::span<const MapSymbol> RowSpan() const { return {Rows(), _count}; }

  std::string _fileName;
  // The rows and their name pool lie at _rowsAt and _namesAt of the reserved
  // memory or of _heap (offsets, so a copied table stays whole).
  std::vector<char> _heap;
  char *_reserved = nullptr;
  size_t _reservedSize = 0;
  size_t _reservedUsed = 0;
  size_t _rowsAt = 0;
  size_t _namesAt = 0;
  size_t _count = 0;
  std::vector<char> _readable;
  std::vector<uint32_t> _readableStart;
  bool _prepared = false;
  bool _loaded = false;
  int _segmentIndex[SegmentIndexSize] = {};
};

// The program's symbol table.
extern MapFileSymbols GMapFileSymbols;

// An empty function whose decorated name the map file carries, so the table
// can be moved to where the program was loaded.
void KnownFunctionAddress();
constexpr const char *KnownFunctionDecoratedName = "?KnownFunctionAddress@@YAXXZ";
// Prepares the program's table at start-up without reading it (see
// MapFileSymbols::PrepareLoad).
void PrepareProgramMapFileSymbols();
// Loads the program's table on first use and moves it by the difference
// between KnownFunctionAddress and its row ("Applying offset %x to mapfile").
// Safe in a signal handler once PrepareProgramMapFileSymbols has run, apart
// from the readable names, which the lookups compute as they are asked for.
// While another thread loads it, the table is returned empty.
MapFileSymbols &ProgramMapFileSymbols();

// ---- names ---------------------------------------------------------------------
// The platform's undecorating function: writes a readable form of name into
// out (size bytes); returns its length, 0 on failure.
using UnDecorateSymbolNameFunction = uint32_t (*)(const char *name, char *out, uint32_t size, uint32_t flags);
// Binds the platform's function (the C++ run-time's demangler for "_Z" names,
// other names unchanged); null unbinds it. Returns the previous one.
UnDecorateSymbolNameFunction BindUndecorateSymbolName(UnDecorateSymbolNameFunction function);
// The stand-in bound at start-up.
uint32_t UnDecorateSymbolNameStandIn(const char *name, char *out, uint32_t size, uint32_t flags);
// Readable names, each entry point with its own 512-byte static buffer.
const char *UndecorateSymbol(const char *name);
const char *UndecorateSymbol2(const char *name);

// ---- stacks -------------------------------------------------------------------
struct StackFrame {
  uint64_t returnAddress = 0;
  uint64_t functionStart = 0;
  int64_t callTarget = -1; // 0: indirect call; -1: no call before the address
  int32_t stackSize = 0;
};

// The target of the call instruction just before returnAddress: its
// address, 0 for an indirect call, -1 when no call precedes it.
int64_t GetCallTarget(uint64_t returnAddress);
// The bytes a function reserves on entry, from its first instructions.
int32_t FunctionStackSize(uint64_t functionStart);

// Walks a stack from a frame pointer (8-byte links, the return address at
// frame + 8) or, without one, scans [stackLow, stackHigh) for return
// addresses. count holds the capacity and receives the number of frames.
void WalkStack(StackFrame *frames, int &count, uint64_t instructionAddress, uint64_t framePointer, uint64_t stackLow,
               uint64_t stackHigh, const MapFileSymbols *symbols, bool includeInstruction);
// Removes stale entries of a scanned list.
void OptimizeCallStack(uint64_t faultingFunctionStart, StackFrame *frames, int &count);

// The module, section and offset of a code address (module: 260 bytes).
bool GetLogicalAddress(uint64_t address, char *module, size_t moduleSize, int &section, uint64_t &offset);
