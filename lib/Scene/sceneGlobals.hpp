#pragma once
// The globals of the scene, the shape drawing and the transform-and-light
// modules: the radius of the light-grid cells, the interned names the shape
// drawing compares with, the shared scratch blocks of the vertex transform
// and the empty light list of objects without lights of their own.
#include <cstddef>

#include "Es/Strings/rString.hpp"
#include "lib/Scene/lights.hpp"

// Half the diagonal of a 50 m light-grid cell: the radius within which the
// scene picks the lights of an object.
extern const float GLightCellRadius;

// The names the shape drawing compares with (interned once, on first use).
struct ShapeDrawNames {
  RStringB null{"null"}, tent{"tent"};
};
const ShapeDrawNames &DrawNames();

// The three scratch blocks the vertex transform shares. Each is allocated
// by its first user and freed at exit; while an array uses a block, the
// block's recorded size is negative.
class TLScratchBlocks {
public:
  static constexpr int Count = 3;
  static constexpr size_t Sizes[Count] = {12288, 40960, 4096};
  TLScratchBlocks() = default;
  ~TLScratchBlocks();
  TLScratchBlocks(const TLScratchBlocks &) = delete;
  TLScratchBlocks &operator=(const TLScratchBlocks &) = delete;

  // Block i (0 .. 2), allocated on first use.
  void *Get(int i);
  bool IsAllocated(int i) const { return _blocks[i].data != nullptr; }
  bool IsInUse(int i) const { return _blocks[i].size < 0; }
  bool Owns(int i, const void *mem) const { return mem && mem == _blocks[i].data; }

  // Block i for a request of bytes, when the request fits, the block is
  // free and the caller is the main thread (the blocks are shared without a
  // lock): the block is marked in use and bytes becomes its size. Null
  // otherwise.
  void *Take(int i, size_t &bytes);
  // Marks block i free again; false when mem is not that block.
  bool Give(int i, void *mem);

  // Frees the allocated blocks; a block whose recorded size is not positive
  // reports "_size>0".
  void Free();

private:
  struct Block {
    void *data = nullptr;
    int size = 0;
  };
  Block _blocks[Count];
};
TLScratchBlocks &TLScratch();

// The light list of objects drawn without lights of their own; always empty.
const LightList &EmptyDrawLightList();
