/*
 * Fills a table at construction and then serves draws by walking it in order, so the sequence
 * repeats after 32768 draws.
 */
#include "ostmirel/randomGen.hpp"

#include "Es/Framework/appFrame.hpp"

namespace {

constexpr uint32_t StartIndexOffset = 3256;

} // namespace

TableRandomGenerator::TableRandomGenerator(uint32_t startIndex, uint32_t seed)
    : _index(startIndex) {
  Fill(seed);
}

void TableRandomGenerator::Fill(uint32_t seed) {
  // The generator is large (two 1 KiB arrays); it lives only while filling.
  auto *isaac = new QTIsaac<8, unsigned int>;
  isaac->Seed(seed, 0, 0, nullptr);
  for (int i = 0; i < TableSize; ++i) _table[i] = uint16_t(isaac->Next() & 0x7FFF);
  delete isaac;
}

float TableRandomGenerator::NextFloat() {
  // The mask acts as a modulo because TableSize is a power of two: index 32769 reads entry 1.
  float value = float(_table[_index & (TableSize - 1)]) / float(TableSize);
  ++_index;
  return value;
}

TableRandomGenerator &ConverterRandom() {
  // The clock is read only on the first call; later calls continue the same sequence.
  static TableRandomGenerator generator(uint32_t(GetAppTimeMs()) + StartIndexOffset);
  return generator;
}
