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
