#include "El/Common/mapFile.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "tests/support/debugCapture.hpp"

namespace {

const char *const Header = "  Address         Publics by Value              Rva+Base       Lib:Object";

std::string MapText(const std::string &rows, const char *header = Header) {
  return std::string(" program\r\n\r\n 0001:00000000 00001000H .text CODE\r\n\r\n") + header + "\r\n\r\n" + rows;
}

MapFileSymbols Parsed(const std::string &text) {
  MapFileSymbols symbols;
  symbols.Parse(text.data(), text.size());
  return symbols;
}

TEST(MapFileParse, RowsAreReadAfterTheHeaderAndOutOfRangeSegmentsSkipped) {
  MapFileSymbols symbols = Parsed(MapText(" 0002:00000010       _x                 00402010 f   x.obj\r\n"
                                          " 0000:00000020       _zero              00400020 f   x.obj\r\n"
                                          " 0020:00000030       _thirtytwo         00400030 f   x.obj\r\n"
                                          " 001F:00000040       _last              00400040\r\n"
                                          " no colon here\r\n"
                                          " 0001:00000050                          \r\n") +
                                  " 0001:00000060 _after 00401060\n");
  ASSERT_EQ(symbols.Count(), 3);
  // Sorted by segment, then address.
  EXPECT_STREQ(symbols.Name(symbols.Row(0)), "_after");
  const MapSymbol &x = symbols.Row(1);
  EXPECT_STREQ(symbols.Name(x), "_x");
  EXPECT_EQ(x.segment, 2);
  EXPECT_EQ(x.offset, 0x10);
  EXPECT_EQ(x.address, 0x402010);
  EXPECT_EQ(symbols.Row(2).segment, 31);
}

TEST(MapFileParse, HeaderVariantsAndLinesBeforeIt) {
  struct Case {
    const char *header;
    int rows;
  } cases[] = {
      {"  Address         Publics by Value              Rva+Base     Lib:Object", 1},
      {"  Address         Publics by Value              Rva+Base      Lib:Object", 1},
      {"  address         publics by value              rva+base       lib:object", 1},
      {"  Address         Publics by Value              Rva+Base        Lib:Object", 0}, // eight spaces
  };
  for (const Case &c : cases) {
    std::string text = " 0001:00000000 _before 00401000\r\n" +
                       MapText(" 0001:00000010 _row 00401010\r\n", c.header);
    MapFileSymbols symbols = Parsed(text);
    EXPECT_EQ(symbols.Count(), c.rows) << c.header;
  }
}

TEST(MapFileLookup, FindFunctionMatchesALinearSearch) {
  std::mt19937 random(7);
  std::string rows;
  std::vector<int64_t> addresses;
  int64_t address = 0x401000;
  for (int i = 0; i < 500; ++i) {
    addresses.push_back(address);
    char line[96];
    std::snprintf(line, sizeof(line), " 0001:%08llX _f%d %016llX\r\n", static_cast<long long>(address - 0x401000), i,
                  static_cast<long long>(address));
    rows += line;
    address += 1 + random() % (i % 50 == 0 ? 40000 : 300);
  }
  rows += " 0002:00000000 _data 0000000000900000\r\n";
  MapFileSymbols symbols = Parsed(MapText(rows));
  auto linear = [&](int64_t a) -> int64_t {
    if (a >= 0x900000) return 0x900000;
    int64_t best = 0;
    for (int64_t r : addresses)
      if (r <= a) best = r;
    return best;
  };
  for (int64_t a : {int64_t(0), int64_t(0x400FFF), int64_t(0x401000), addresses[250], addresses[250] - 1,
                    addresses.back(), addresses.back() + 5, int64_t(0x900000), int64_t(0x9FFFFF)})
    EXPECT_EQ(symbols.FindFunction(a), linear(a)) << std::hex << a;
  for (int i = 0; i < 2000; ++i) {
    int64_t a = 0x401000 + static_cast<int64_t>(random() % static_cast<uint32_t>(addresses.back() - 0x401000 + 100));
    ASSERT_EQ(symbols.FindFunction(a), linear(a)) << std::hex << a;
  }
}

TEST(MapFileLookup, AddressesAcrossTheWholeRangeAreFoundAndMovedWithoutOverflow) {
  // Sixteen hex digits read as signed: the first row lies near the lowest
  // address, the others near the highest, so a plain difference overflows.
  MapFileSymbols symbols = Parsed(MapText(" 0001:00000000 _low 8000000000401010\r\n"
                                          " 0001:00000010 _mid 0000000000401000\r\n"
                                          " 0001:00000020 _top 7FFFFFFFFFFFFF00\r\n"
                                          " 0001:00000030 _end 7FFFFFFFFFFFFFF0\r\n"));
  ASSERT_EQ(symbols.Count(), 4);
  const int64_t low = static_cast<int64_t>(0x8000000000401010ULL);
  EXPECT_EQ(symbols.FindFunction(low + 5), low);
  EXPECT_EQ(symbols.FindFunction(0x7FFFFFFFFFFFFF10LL), 0x7FFFFFFFFFFFFF00LL);
  EXPECT_EQ(symbols.FindFunction(0x500000), 0x401000);
  // A move past the end of the range wraps like the address space.
  symbols.ApplyOffset(0x100);
  EXPECT_EQ(symbols.GetFirstAddress(), low + 0x100);
  EXPECT_EQ(symbols.GetSymbolAddress("_end"), static_cast<int64_t>(0x80000000000000F0ULL));
}

TEST(MapFileLookup, SymbolsByAddressOffsetAndName) {
  MapFileSymbols symbols = Parsed(MapText(" 0001:00000000 _a 00401000\r\n"
                                          " 0001:00000100 _b 00401100\r\n"
                                          " 0002:00000000 _d 00500000\r\n"));
  int64_t start = -1;
  EXPECT_STREQ(symbols.FindSymbol(0x401150, &start), "_b");
  EXPECT_EQ(start, 0x401100);
  EXPECT_STREQ(symbols.FindSymbol(0x400000, &start), "???");
  EXPECT_EQ(start, 0);
  EXPECT_STREQ(symbols.FindSymbolByOffset(0x50, &start), "_a");
  EXPECT_EQ(start, 0);
  EXPECT_EQ(symbols.GetSymbolAddress("_d"), 0x500000);
  EXPECT_EQ(symbols.GetSymbolAddress("_none"), 0);
  EXPECT_EQ(symbols.FindValueContaining("b", MapField::Address), 0x401100);
  EXPECT_EQ(symbols.GetCodeEnd(), 0x401100);
  int64_t found = 0;
  const MapSymbol *row = symbols.FindInSegment(0x10, 2, MapField::Offset, &found);
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(symbols.Name(*row), "_d");
  symbols.ApplyOffset(0x1000);
  EXPECT_EQ(symbols.GetFirstAddress(), 0x402000);
  EXPECT_STREQ(Parsed("").FindSymbolByOffset(5, &start), "???");
}

TEST(MapFileLoad, MissingFileLeavesAnEmptyLoadedTable) {
  MapFileSymbols symbols;
  EXPECT_FALSE(symbols.Load("/nonexistent/folder/program.map"));
  EXPECT_TRUE(symbols.IsLoaded());
  EXPECT_TRUE(symbols.IsEmpty());
  EXPECT_STREQ(symbols.FileName(), "/nonexistent/folder/program.map");
}

// ---- names ---------------------------------------------------------------------------------

struct UnboundUndecorator {
  UnboundUndecorator() : previous(BindUndecorateSymbolName(nullptr)) {}
  ~UnboundUndecorator() { BindUndecorateSymbolName(previous); }
  UnDecorateSymbolNameFunction previous;
};

TEST(UndecorateSymbol, OwnUndecoratorTable) {
  UnboundUndecorator unbound;
  struct Case {
    const char *decorated, *readable;
  } cases[] = {
      {"??0Foo@Bar@@QAE@XZ", "Foo::Bar::constructor"},
      {"?Draw@Scene@@QAEXXZ", "Scene::Draw"},
      {"??1Foo@@QAE@XZ", "Foo::destructor"},
      {"??_GFoo@@UAEPAXI@Z", "Foo::scalar delete"},
      {"??_XFoo@@", "Foo::??? destruct X"},
      {"??ZFoo@@", "Foo::operator??Z"},
      {"?Get@?$Box@H@@QAEHXZ", "Box<int>::Get"},
      {"?f@?$Pair@PAD_N@@", "Pair<char *,bool>::f"},
      {"?f@?$Wrap@VItem@Shop@@@@", "Wrap<Shop::Item>::f"},
      {"_plain_name", "_plain_name"},
      {"?", ""},
      {"??", "operator??"},
  };
  for (const Case &c : cases) EXPECT_STREQ(UndecorateSymbol(c.decorated), c.readable) << c.decorated;
}

TEST(UndecorateSymbol, LongNamesAreCutTo255) {
  UnboundUndecorator unbound;
  std::string name(600, 'a');
  EXPECT_EQ(std::strlen(UndecorateSymbol(name.c_str())), 255u);
  std::string decorated(1, '?');
  decorated.append(600, 'b').append("@@QAEXXZ");
  EXPECT_EQ(std::strlen(UndecorateSymbol(decorated.c_str())), 255u);
}

TEST(UndecorateSymbol, TwoEntryPointsKeepTwoResults) {
  UnboundUndecorator unbound;
  const char *a = UndecorateSymbol("?Draw@Scene@@QAEXXZ");
  const char *b = UndecorateSymbol2("?Fill@Scene@@QAEXXZ");
  EXPECT_STREQ(a, "Scene::Draw");
  EXPECT_STREQ(b, "Scene::Fill");
}

TEST(UndecorateSymbol, BoundFunctionResultLosesAccessAndConventionWords) {
  auto fake = [](const char *, char *out, uint32_t size, uint32_t) -> uint32_t {
    const char *text = "public: virtual static void __cdecl class Foo::Draw(struct Bar,class_x)";
    std::snprintf(out, size, "%s", text);
    return static_cast<uint32_t>(std::strlen(out));
  };
  UnDecorateSymbolNameFunction previous = BindUndecorateSymbolName(fake);
  EXPECT_STREQ(UndecorateSymbol("?anything"), "void Foo::Draw(Bar,class_x)");
  BindUndecorateSymbolName(previous);
}

TEST(UndecorateSymbol, StandInDemanglesOnlyItaniumNames) {
  EXPECT_STREQ(UndecorateSymbol("_ZN5Scene4DrawEi"), "Scene::Draw(int)");
  EXPECT_STREQ(UndecorateSymbol("plain_c_name"), "plain_c_name");
  EXPECT_STREQ(UndecorateSymbol("_Znot_valid_mangling"), "_Znot_valid_mangling");
}

// ---- stacks ----------------------------------------------------------------------------------

TEST(CallTarget, Table) {
  struct Case {
    unsigned char bytes[7];
    int64_t expected; // relative to the return address; 0 and -1 as they are
    bool relative;
  } cases[] = {
      {{0x90, 0x90, 0xE8, 0x10, 0x00, 0x00, 0x00}, 16, true},
      {{0x90, 0x90, 0xE8, 0xF0, 0xFF, 0xFF, 0xFF}, -16, true},
      {{0x90, 0xFF, 0x15, 0x00, 0x10, 0x40, 0x00}, 0, false},     // call [address]
      {{0x90, 0x90, 0x90, 0x90, 0x90, 0xFF, 0xD0}, 0, false},     // call rax
      {{0x90, 0x90, 0x68, 0x01, 0x02, 0x03, 0x04}, -1, false},    // push imm32
      {{0x90, 0x90, 0x90, 0x90, 0x90, 0xFF, 0xE0}, -1, false},    // jmp rax
  };
  for (const Case &c : cases) {
    unsigned char code[7];
    std::memcpy(code, c.bytes, 7);
    uint64_t r = reinterpret_cast<uint64_t>(code) + 7;
    int64_t expected = c.relative ? static_cast<int64_t>(r) + c.expected : c.expected;
    EXPECT_EQ(GetCallTarget(r), expected) << int(c.bytes[2]) << " " << int(c.bytes[5]);
  }
  EXPECT_EQ(GetCallTarget(3), -1); // nothing readable before it
}

TEST(CallTarget, PrologueStackSizes) {
  struct Case {
    std::vector<unsigned char> code;
    int32_t size;
  } cases[] = {
      {{0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x0A}, 12},
      {{0x83, 0xEC, 0x10}, 16},
      {{0x81, 0xEC, 0x00, 0x01, 0x00, 0x00}, 256},
      {{0x55, 0x8B, 0xEC, 0x81, 0xEC, 0x00, 0x01, 0x00, 0x00}, 260},
      {{0x90, 0xC3}, 0},
  };
  for (const Case &c : cases) {
    std::vector<unsigned char> code = c.code;
    code.resize(16, 0x90);
    EXPECT_EQ(FunctionStackSize(reinterpret_cast<uint64_t>(code.data())), c.size);
  }
  testsupport::DebugCapture capture;
  unsigned char code[16] = {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x0A};
  EXPECT_EQ(FunctionStackSize(reinterpret_cast<uint64_t>(code)), 12);
  EXPECT_TRUE(capture.Has("Stack not aligned - e")) << capture.Text();
}

// Code in a buffer (a call, then more code) and a symbol table over it.
struct FakeCode {
  FakeCode() {
    std::memset(code, 0x90, sizeof(code));
    code[0] = 0xE8; // call +0x20: the target is code + 5 + 0x20
    code[1] = 0x20;
    code[2] = code[3] = code[4] = 0;
    code[40] = 0xFF; // call [address] at 40, return address 46
    code[41] = 0x15;
    uint64_t base = reinterpret_cast<uint64_t>(code);
    char rows[256];
    std::snprintf(rows, sizeof(rows),
                  " 0001:00000000 _first %016llX\r\n 0001:00000025 _second %016llX\r\n 0001:00000080 _end %016llX\r\n",
                  static_cast<unsigned long long>(base), static_cast<unsigned long long>(base + 0x25),
                  static_cast<unsigned long long>(base + 0x80));
    std::string text = MapText(rows);
    symbols.Parse(text.data(), text.size());
    symbols.Load("/nonexistent/marks/the/table/loaded.map");
  }
  uint64_t At(int offset) const { return reinterpret_cast<uint64_t>(code) + static_cast<uint64_t>(offset); }
  alignas(16) unsigned char code[0x90];
  MapFileSymbols symbols;
};

TEST(StackWalk, FrameChainStopsAtTheEndOfTheStackRange) {
  FakeCode fake;
  ASSERT_FALSE(fake.symbols.IsEmpty());
  uint64_t stack[12] = {};
  auto at = [&](int i) { return reinterpret_cast<uint64_t>(&stack[i]); };
  stack[0] = at(4); // frame 0 -> frame 4
  stack[1] = fake.At(5);
  stack[4] = at(8); // frame 4 -> frame 8, which lies at the end of the range
  stack[5] = fake.At(46);
  stack[8] = 0; // a frame beyond the range that must not be read
  stack[9] = fake.At(5);
  StackFrame frames[8];
  int count = 8;
  WalkStack(frames, count, fake.At(0x30), at(0), at(0), at(8), &fake.symbols, true);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(frames[0].returnAddress, fake.At(0x30)); // the instruction
  EXPECT_EQ(frames[0].functionStart, fake.At(0x25));
  EXPECT_EQ(frames[1].returnAddress, fake.At(5));
  EXPECT_EQ(frames[1].functionStart, fake.At(0));
  EXPECT_EQ(frames[1].callTarget, static_cast<int64_t>(fake.At(0x25)));
  EXPECT_EQ(frames[2].callTarget, 0); // indirect
}

TEST(StackWalk, FramePointerOutsideTheRangeAndUnreadableEndsAtOnce) {
  FakeCode fake;
  uint64_t stack[4] = {};
  StackFrame frames[4];
  int count = 4;
  WalkStack(frames, count, 0, 0x1000, reinterpret_cast<uint64_t>(&stack[0]), reinterpret_cast<uint64_t>(&stack[4]),
            &fake.symbols, false);
  EXPECT_EQ(count, 0);
}

TEST(StackWalk, ScanFindsWordsAfterCalls) {
  FakeCode fake;
  uint64_t stack[8] = {1, fake.At(5), 0x1234, fake.At(7) /* no call before */, fake.At(46), 0, fake.At(0x200), 0};
  StackFrame frames[8];
  int count = 8;
  WalkStack(frames, count, 0, 0, reinterpret_cast<uint64_t>(&stack[0]), reinterpret_cast<uint64_t>(&stack[8]),
            &fake.symbols, false);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(frames[0].returnAddress, fake.At(5));
  EXPECT_EQ(frames[1].returnAddress, fake.At(46));
  EXPECT_EQ(frames[1].callTarget, 0);
}

TEST(StackWalk, OptimizeCallStackDropsStaleEntries) {
  StackFrame frames[] = {
      {0x2010, 0x2000, 0x1000, 0}, // calls the faulting function: kept
      {0x3010, 0x3000, 0x5000, 0}, // stale: between a function and its caller
      {0x4010, 0x4000, 0x2000, 0}, // calls frame 0's function
      {0x6010, 0x6000, 0, 0},      // indirect: kept
      {0x7010, 0x7000, 0x9999, 0}, // calls nothing seen: dropped
      {0x8010, 0x8000, 0x6000, 0}, // calls an earlier function: kept
  };
  int count = 6;
  OptimizeCallStack(0x1000, frames, count);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(frames[0].returnAddress, 0x2010u);
  EXPECT_EQ(frames[1].returnAddress, 0x4010u);
  EXPECT_EQ(frames[2].returnAddress, 0x6010u);
  EXPECT_EQ(frames[3].returnAddress, 0x8010u);
}

} // namespace
