#pragma once
// A write cursor over a region of a circular sound buffer that comes as two
// spans: the part up to the buffer's end and the part wrapped to its start.
// Samples (8-bit or 16-bit; counts are in samples) go to the first span
// while it has room, then to the second. Writers never put more samples than
// the two counts together.
#include <cstdint>

struct SplitSampleBuffer {
  int32_t voiceWord = 0; // owned by the voice code, not used here
  void *pointer1 = nullptr;
  uint32_t count1 = 0;
  void *pointer2 = nullptr;
  uint32_t count2 = 0;

  void Put8(uint8_t value) { Put(value); }
  void Put16(int16_t value) { Put(value); }
  void Skip8(uint32_t n) { Skip(n, 1); }
  void Skip16(uint32_t n) { Skip(n, 2); }

private:
  template <class Sample>
  void Put(Sample value) {
    void *&pointer = count1 != 0 ? pointer1 : pointer2;
    uint32_t &count = count1 != 0 ? count1 : count2;
    Sample *at = static_cast<Sample *>(pointer);
    *at = value;
    pointer = at + 1;
    --count;
  }

  void Skip(uint32_t n, uint32_t size) {
    if (uint64_t(n) >= uint64_t(count1) + count2) {
      count1 = 0;
      count2 = 0;
      return;
    }
    if (n >= count1) {
      n -= count1;
      count1 = 0;
    }
    if (n == 0) return;
    if (count1 != 0) {
      pointer1 = static_cast<uint8_t *>(pointer1) + uint64_t(n) * size;
      count1 -= n;
    } else {
      pointer2 = static_cast<uint8_t *>(pointer2) + uint64_t(n) * size;
      count2 -= n;
    }
  }
};
