#pragma once
// BitMask: a counted, growable set of integers kept as bits over a window of
// 32-bit words. The window covers only the part of the number line in use:
// it may start anywhere (negative numbers too), grows at either end, can be
// compacted to the words that hold set bits and slid towards them. The
// network transport keeps its acknowledgement and sequence masks in these.
//
// The window is [first bit, end bit), first bit a multiple of 32 and
// end bit = first bit + 32 x word count. Bits outside it are 0.
//
// Window arithmetic is done in 64 bits: a window that would reach outside the
// signed 32-bit range, or whose words cannot be allocated, is not made, and
// the operation that asked for it leaves the mask as it was.
#include <cstdint>

#include "Es/Types/refCount.hpp"

class BitMask : public RefCount {
public:
  // Stands for "no number": searches return it when nothing is found, and the
  // window operations take it as an absent anchor.
  static constexpr int32_t NoNumber = 0x7FFFFFFF;

  BitMask() = default;
  BitMask(const BitMask &src);
  BitMask &operator=(const BitMask &src);
  ~BitMask() override;

  // Frees the words; the window becomes [0, 0).
  void Clear();
  // Makes the window include b; false (nothing changed) when it cannot.
  bool Extend(int32_t b);

  // Extends the window to b and sets the bit (nothing when it cannot extend).
  void Set(int32_t b);
  void Set(int32_t b, bool value) { value ? Set(b) : Reset(b); }
  // Clears the bit when b lies in the window; the window never grows for it.
  void Reset(int32_t b);
  // Sets or clears a bit known to lie in the window.
  void SetUnchecked(int32_t b, bool value);
  bool Get(int32_t b) const;
  // Sets (extending the window) or clears (within the window) n bits from
  // start; nothing for n <= 0, or when a set range cannot be covered.
  void SetRange(int32_t start, int32_t n, bool value);

  int CountSet() const;
  void GetWindow(int32_t &firstBit, int32_t &endBit) const {
    firstBit = _firstBit;
    endBit = _endBit;
  }
  int WordCount() const { return _wordCount; }

  // The smallest set number above b, or NoNumber; a b below the window starts
  // at its first bit.
  int32_t NextSet(int32_t b) const;
  int32_t FirstSet() const;
  int32_t LastSet() const;

  // Combine the words covering the other's set bits into this mask (extended
  // to cover them). Nothing changes when the other has no set bit.
  void Or(const BitMask &other);
  void Xor(const BitMask &other);
  void AndNot(const BitMask &other);
  // Keeps only the bits also set in the other; clears this mask when the
  // other has none.
  void And(const BitMask &other);

  // Shrinks the window to the words from the first to the last set bit.
  void Compact();
  // Moves the window (word count kept) so that its lowest word (anchorLow) or
  // its highest word holds b, then clears every bit. With b NoNumber the
  // lowest word becomes the former highest word, or the other way round.
  void ClearKeepWords(bool anchorLow, int32_t b);
  // Moves the window (word count kept) towards higher or lower numbers,
  // dropping whole words without a set bit at one end. Without set bits the
  // window is re-anchored at b (unless b is NoNumber).
  void Slide(bool towardsHigher, int32_t b);

protected:
  // That many words, contents undefined (null for 0 or on failure).
  virtual uint32_t *AllocWords(int32_t count);
  // Frees the words and clears the variable.
  virtual void FreeWords(uint32_t *&words);

private:
  // Grows the window to include lo..hi in one step.
  bool Cover(int64_t lo, int64_t hi);
  // Moves the window to start at firstBit (word count kept), when it fits.
  bool MoveWindow(int64_t firstBit);
  uint32_t WordAt(int64_t base) const;

  uint32_t *_words = nullptr;
  int32_t _wordCount = 0;
  int32_t _firstBit = 0;
  int32_t _endBit = 0;
};

// The same set with its words from the standard heap's plain allocation.
class BitMaskMTS : public BitMask {
public:
  BitMaskMTS() = default;
  BitMaskMTS(const BitMaskMTS &src) : BitMask() { BitMask::operator=(src); }
  BitMaskMTS &operator=(const BitMaskMTS &src) {
    BitMask::operator=(src);
    return *this;
  }
  // The base destructor cannot reach this class's FreeWords.
  ~BitMaskMTS() override { Clear(); }

protected:
  uint32_t *AllocWords(int32_t count) override;
  void FreeWords(uint32_t *&words) override;
};
