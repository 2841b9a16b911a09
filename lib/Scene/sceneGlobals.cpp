/*
 * Keeps values and scratch memory that drawing code shares. A block's recorded size doubles as its
 * in-use mark: Take negates it, Give restores it, and Free expects it positive.
 */
#include "lib/Scene/sceneGlobals.hpp"

#include "Es/Framework/appFrame.hpp"
#include "Es/Memory/memFunctions.hpp"

constinit const float GLightCellRadius = 35.355339f;

const ShapeDrawNames &DrawNames() {
  static const ShapeDrawNames names;
  return names;
}

namespace {
// Where the free of a scratch block checks its size.
constexpr const char *ScratchSource = "lib/Objects/transLight";
constexpr int ScratchSizeLine = 51;
} // namespace

TLScratchBlocks::~TLScratchBlocks() { Free(); }

void *TLScratchBlocks::Get(int i) {
  Block &block = _blocks[i];
  if (!block.data) {
    block.data = GMemFunctions->New(Sizes[i]);
    block.size = int(Sizes[i]);
  }
  return block.data;
}

void *TLScratchBlocks::Take(int i, size_t &bytes) {
  // Tested before Get, so a refused request allocates nothing and leaves bytes unchanged.
  if (bytes == 0 || bytes > Sizes[i] || !CheckMainThread()) return nullptr;
  void *data = Get(i);
  Block &block = _blocks[i];
  if (block.size <= 0) return nullptr;
  bytes = size_t(block.size);
  // Taking block 2 for 100 bytes reports 4096 and records -4096, so the next Take fails until
  // Give.
  block.size = -block.size;
  return data;
}

bool TLScratchBlocks::Give(int i, void *mem) {
  Block &block = _blocks[i];
  if (!Owns(i, mem)) return false;
  // Flipping only a negative size keeps a repeated Give from marking a free block as used.
  if (block.size < 0) block.size = -block.size;
  return true;
}

void TLScratchBlocks::Free() {
  for (Block &block : _blocks) {
    if (!block.data) continue;
    if (block.size <= 0) FailedAssertion(ScratchSource, ScratchSizeLine, "_size>0");
    GMemFunctions->Delete(block.data);
    block.data = nullptr;
    block.size = 0;
  }
}

TLScratchBlocks &TLScratch() {
  static TLScratchBlocks blocks;
  return blocks;
}

const LightList &EmptyDrawLightList() {
  static const LightList empty = LightList();
  return empty;
}
