// The map-file parser over any text, then lookups and the own undecorator
// over every name it read.
#include <cstddef>
#include <cstdint>

#include "El/Common/mapFile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static UnDecorateSymbolNameFunction unbound = BindUndecorateSymbolName(nullptr);
  (void)unbound;
  MapFileSymbols symbols;
  symbols.Parse(reinterpret_cast<const char *>(data), size);
  for (int i = 0; i < symbols.Count(); ++i) {
    const MapSymbol &row = symbols.Row(i);
    UndecorateSymbol(symbols.Name(row));
    symbols.FindFunction(row.address);
    if (row.address < INT64_MAX) symbols.FindFunction(row.address + 1);
    int64_t start = 0;
    symbols.FindSymbolByOffset(row.offset, &start);
  }
  symbols.FindFunction(0x401000);
  symbols.GetCodeEnd();
  // The same bytes as one decorated name.
  char name[600];
  size_t n = size < sizeof(name) - 2 ? size : sizeof(name) - 2;
  name[0] = '?';
  for (size_t i = 0; i < n; ++i) name[i + 1] = data[i] ? static_cast<char>(data[i]) : '@';
  name[n + 1] = 0;
  UndecorateSymbol(name);
  return 0;
}
