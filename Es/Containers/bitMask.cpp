/*
 * Implements a growable bit set over a window of 32-bit words, plus a variant that takes its words
 * from malloc. Setting and combining operations go through Cover, which replaces the word array
 * when the window must grow; lookups treat numbers outside the window as unset. The word array,
 * word count and two window bounds must change together, because every index is a number's
 * distance from the first bit. Code that moves the bounds alone must then shift or clear the
 * words, as Slide and ClearKeepWords do.
 */
#include "Es/Containers/bitMask.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int64_t MinBit = INT32_MIN;
// The largest end bit a window may have: a multiple of 32 in the 32-bit range.
constexpr int64_t MaxEnd = int64_t(INT32_MAX) & ~int64_t(31);
constexpr int32_t MaxWords = 0x40000000;

// Masking rounds towards minus infinity, so -1 gives -32; a plain division would round it to 0 and
// pick the wrong word.
int64_t Floor32(int64_t b) { return b & ~int64_t(31); }

// The bits lo..hi (0..31) of a word.
uint32_t WordRangeMask(int lo, int hi) {
  // Shifting a 32-bit value by 32 is undefined, so hi = 31 gets its own case. For lo = 4, hi = 7,
  // upper is 0xFF and the result 0xF0.
  uint32_t upper = hi >= 31 ? 0xFFFFFFFFu : (uint32_t(1) << (hi + 1)) - 1;
  return upper & ~((uint32_t(1) << lo) - 1);
}

} // namespace

// Virtual calls made during this constructor reach BitMask's own AllocWords, which is why
// BitMaskMTS assigns in its own constructor body instead of using this one.
BitMask::BitMask(const BitMask &src) : RefCount() { *this = src; }

BitMask &BitMask::operator=(const BitMask &src) {
  // Without this test, Clear would free the very words about to be copied.
  if (this == &src) return *this;
  Clear();
  if (src._wordCount == 0) return *this;
  uint32_t *words = AllocWords(src._wordCount);
  if (!words) return *this;
  std::memcpy(words, src._words, sizeof(uint32_t) * size_t(src._wordCount));
  _words = words;
  _wordCount = src._wordCount;
  _firstBit = src._firstBit;
  _endBit = src._endBit;
  return *this;
}

BitMask::~BitMask() {
  // Only reaches the base FreeWords; derived classes clear themselves.
  if (_words) BitMask::FreeWords(_words);
}

uint32_t *BitMask::AllocWords(int32_t count) {
  if (count <= 0 || count >= MaxWords) return nullptr;
  return new (std::nothrow) uint32_t[size_t(count)];
}

void BitMask::FreeWords(uint32_t *&words) {
  delete[] words;
  words = nullptr;
}

uint32_t *BitMaskMTS::AllocWords(int32_t count) {
  if (count <= 0 || count >= MaxWords) return nullptr;
  return static_cast<uint32_t *>(std::malloc(sizeof(uint32_t) * size_t(count)));
}

void BitMaskMTS::FreeWords(uint32_t *&words) {
  // Must stay paired with the malloc in AllocWords; delete[] on such a block is undefined.
  std::free(words);
  words = nullptr;
}

void BitMask::Clear() {
  if (_words) FreeWords(_words);
  _words = nullptr;
  _wordCount = 0;
  _firstBit = _endBit = 0;
}

// The new window is the union of the old one and the whole words around lo..hi. It has no spare
// room, so each growth step reallocates and copies; covering a range once is cheaper than
// extending bit by bit.
bool BitMask::Cover(int64_t lo, int64_t hi) {
  int64_t first = Floor32(lo);
  int64_t end = Floor32(hi) + 32;
  if (_wordCount > 0) {
    first = std::min<int64_t>(first, _firstBit);
    end = std::max<int64_t>(end, _endBit);
    if (first == _firstBit && end == _endBit) return true;
  }
  // The highest number that fits is 2147483615, so NoNumber can never be a member and stays
  // unambiguous as a search result.
  if (first < MinBit || end > MaxEnd) return false;
  int64_t count = (end - first) / 32;
  if (count >= MaxWords) return false;
  uint32_t *words = AllocWords(int32_t(count));
  if (!words) return false;
  std::memset(words, 0, sizeof(uint32_t) * size_t(count));
  if (_wordCount > 0) {
    // Old words keep their numbers by moving up past the words added below. Growing [0, 32) to
    // include -40 gives first = -64, count = 3 and offset = 2.
    int64_t offset = (_firstBit - first) / 32;
    std::memcpy(words + offset, _words, sizeof(uint32_t) * size_t(_wordCount));
    FreeWords(_words);
  }
  _words = words;
  _wordCount = int32_t(count);
  _firstBit = int32_t(first);
  _endBit = int32_t(end);
  return true;
}

bool BitMask::Extend(int32_t b) { return Cover(b, b); }

void BitMask::Set(int32_t b) {
  if (Extend(b)) SetUnchecked(b, true);
}

void BitMask::Reset(int32_t b) {
  if (b >= _firstBit && b < _endBit) SetUnchecked(b, false);
}

void BitMask::SetUnchecked(int32_t b, bool value) {
  // The subtraction is done in 64 bits because a window may span more than INT32_MAX numbers. No
  // bounds test follows: b outside the window would touch memory beyond the array.
  uint32_t offset = uint32_t(int64_t(b) - _firstBit);
  uint32_t bit = uint32_t(1) << (offset & 31);
  if (value)
    _words[offset >> 5] |= bit;
  else
    _words[offset >> 5] &= ~bit;
}

bool BitMask::Get(int32_t b) const {
  if (b < _firstBit || b >= _endBit) return false;
  uint32_t offset = uint32_t(int64_t(b) - _firstBit);
  return (_words[offset >> 5] >> (offset & 31)) & 1;
}

void BitMask::SetRange(int32_t start, int32_t n, bool value) {
  if (n <= 0) return;
  int64_t lo = start;
  int64_t hi = int64_t(start) + n - 1;
  if (value) {
    if (!Cover(lo, hi)) return;
  } else {
    // An empty window makes hi smaller than lo here, so clearing never reaches the null word
    // pointer.
    lo = std::max<int64_t>(lo, _firstBit);
    hi = std::min<int64_t>(hi, int64_t(_endBit) - 1);
    if (lo > hi) return;
  }
  // Works one word at a time. Start 30 with n = 5 covers 30..34: mask 0xC0000000 in the first
  // word, then 0x7 in the next.
  for (int64_t base = Floor32(lo); base <= hi; base += 32) {
    int from = int(std::max(lo, base) - base);
    int to = int(std::min(hi, base + 31) - base);
    uint32_t mask = WordRangeMask(from, to);
    uint32_t &word = _words[(base - _firstBit) / 32];
    word = value ? word | mask : word & ~mask;
  }
}

int BitMask::CountSet() const {
  int n = 0;
  for (int i = 0; i < _wordCount; ++i) n += std::popcount(_words[i]);
  return n;
}

int32_t BitMask::NextSet(int32_t b) const {
  if (_wordCount == 0) return NoNumber;
  // Widened before adding 1, so b = INT32_MAX cannot overflow.
  int64_t from = std::max<int64_t>(int64_t(b) + 1, _firstBit);
  if (from >= _endBit) return NoNumber;
  int64_t offset = from - _firstBit;
  int64_t index = offset / 32;
  // Drops the bits below the starting position in the first word only; later words are taken
  // whole.
  uint32_t word = _words[index] & ~((uint32_t(1) << (offset & 31)) - 1);
  for (;;) {
    if (word) return int32_t(_firstBit + index * 32 + std::countr_zero(word));
    if (++index >= _wordCount) return NoNumber;
    word = _words[index];
  }
}

int32_t BitMask::FirstSet() const {
  if (_wordCount == 0) return NoNumber;
  // NextSet looks strictly above its argument, so the first bit needs its own test.
  return Get(_firstBit) ? _firstBit : NextSet(_firstBit);
}

int32_t BitMask::LastSet() const {
  for (int index = _wordCount - 1; index >= 0; --index)
    if (_words[index]) return int32_t(_firstBit + int64_t(index) * 32 + 31 - std::countl_zero(_words[index]));
  return NoNumber;
}

uint32_t BitMask::WordAt(int64_t base) const {
  if (base < _firstBit || base >= _endBit) return 0;
  return _words[(base - _firstBit) / 32];
}

void BitMask::Or(const BitMask &other) {
  int32_t first = other.FirstSet();
  if (first == NoNumber) return;
  int32_t last = other.LastSet();
  if (!Cover(first, last)) return;
  // WordAt takes a number, not an index, so the two masks may have different windows.
  for (int64_t base = Floor32(first); base <= last; base += 32) _words[(base - _firstBit) / 32] |= other.WordAt(base);
}

void BitMask::Xor(const BitMask &other) {
  int32_t first = other.FirstSet();
  if (first == NoNumber) return;
  int32_t last = other.LastSet();
  if (!Cover(first, last)) return;
  if (&other == this) {
    std::memset(_words, 0, sizeof(uint32_t) * size_t(_wordCount));
    return;
  }
  for (int64_t base = Floor32(first); base <= last; base += 32) _words[(base - _firstBit) / 32] ^= other.WordAt(base);
}

void BitMask::AndNot(const BitMask &other) {
  int32_t first = other.FirstSet();
  if (first == NoNumber) return;
  int32_t last = other.LastSet();
  // Clearing bits never needs the window to grow; where it cannot, the words
  // that exist are still combined.
  Cover(first, last);
  if (&other == this) {
    std::memset(_words, 0, sizeof(uint32_t) * size_t(_wordCount));
    return;
  }
  for (int64_t base = Floor32(first); base <= last; base += 32)
    if (base >= _firstBit && base < _endBit) _words[(base - _firstBit) / 32] &= ~other.WordAt(base);
}

void BitMask::And(const BitMask &other) {
  if (_wordCount == 0) return;
  int32_t first = other.FirstSet();
  if (first == NoNumber) {
    Clear();
    return;
  }
  if (&other == this) return;
  Cover(first, other.LastSet());
  // The other's bits outside its first..last set numbers are 0, so a word by
  // word AND also clears this mask's bits below and above them.
  for (int i = 0; i < _wordCount; ++i) _words[i] &= other.WordAt(int64_t(_firstBit) + int64_t(i) * 32);
}

void BitMask::Compact() {
  int32_t first = FirstSet();
  if (first == NoNumber) {
    Clear();
    return;
  }
  int32_t last = LastSet();
  int64_t from = (int64_t(first) - _firstBit) / 32;
  int64_t to = (int64_t(last) - _firstBit) / 32;
  int32_t count = int32_t(to - from + 1);
  if (count == _wordCount) return;
  uint32_t *words = AllocWords(count);
  if (!words) return;
  // Copies before freeing, so a failed allocation leaves the mask intact. With 40 and 70 set in
  // [0, 128), words 1 and 2 remain and the window becomes [32, 96).
  std::memcpy(words, _words + from, sizeof(uint32_t) * size_t(count));
  FreeWords(_words);
  _words = words;
  _wordCount = count;
  _firstBit = int32_t(int64_t(_firstBit) + from * 32);
  // Uses the _firstBit just updated above, so these two assignments cannot be swapped.
  _endBit = int32_t(int64_t(_firstBit) + int64_t(count) * 32);
}

// Changes only the bounds. Set bits left in place would now stand for other numbers.
bool BitMask::MoveWindow(int64_t firstBit) {
  int64_t end = firstBit + int64_t(_wordCount) * 32;
  if (firstBit < MinBit || end > MaxEnd) return false;
  _firstBit = int32_t(firstBit);
  _endBit = int32_t(end);
  return true;
}

void BitMask::ClearKeepWords(bool anchorLow, int32_t b) {
  if (_wordCount == 0) return;
  if (_endBit - int64_t(_firstBit) > 32) {
    // Distance from the first bit of the lowest word to that of the highest. Anchoring [0, 96)
    // high without b gives a start of 0 - 64, so the window is [-64, 32).
    int64_t span = int64_t(_wordCount - 1) * 32;
    if (anchorLow)
      MoveWindow(b == NoNumber ? int64_t(_endBit) - 32 : Floor32(b));
    else
      MoveWindow((b == NoNumber ? int64_t(_firstBit) : Floor32(b)) - span);
  }
  std::memset(_words, 0, sizeof(uint32_t) * size_t(_wordCount));
}

void BitMask::Slide(bool towardsHigher, int32_t b) {
  if (towardsHigher) {
    int32_t first = FirstSet();
    if (first == NoNumber) {
      if (b != NoNumber) MoveWindow(Floor32(b));
      return;
    }
    int64_t d = Floor32(int64_t(first) - _firstBit);
    if (d < 32) return;
    int64_t shift = d / 32;
    // Moved before the words are touched, so a refused move leaves numbers and bits matching. In
    // [0, 96) with 70 the lowest set, d = 64: the window becomes [64, 160) and word 2 becomes word
    // 0.
    if (!MoveWindow(int64_t(_firstBit) + d)) return;
    // Source and destination can overlap, which memcpy does not allow.
    std::memmove(_words, _words + shift, sizeof(uint32_t) * size_t(_wordCount - shift));
    std::memset(_words + (_wordCount - shift), 0, sizeof(uint32_t) * size_t(shift));
  } else {
    int32_t last = LastSet();
    if (last == NoNumber) {
      if (b != NoNumber) MoveWindow(Floor32(int64_t(b) + 31) - int64_t(_wordCount) * 32);
      return;
    }
    // Counts the unset numbers above the last set one, rounded down to whole words. In [0, 96)
    // with 10 the highest, 85 gives 64, and the window becomes [-64, 32).
    int64_t d = Floor32(int64_t(_endBit) - 1 - last);
    if (d < 32) return;
    int64_t shift = d / 32;
    if (!MoveWindow(int64_t(_firstBit) - d)) return;
    std::memmove(_words + shift, _words, sizeof(uint32_t) * size_t(_wordCount - shift));
    std::memset(_words, 0, sizeof(uint32_t) * size_t(shift));
  }
}
