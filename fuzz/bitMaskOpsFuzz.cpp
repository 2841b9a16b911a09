// Runs an operation sequence read from the input on two bit masks and on a
// std::set model of each, and aborts on any difference or a broken window.
// Numbers are drawn near zero and near both ends of the 32-bit range, where
// the window arithmetic could overflow.
#include "Es/Containers/bitMask.hpp"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

namespace {

struct Reader {
  const uint8_t *data;
  size_t size;
  size_t at = 0;
  bool More() const { return at < size; }
  // Past the end of the input this yields 0, so an operation whose operand bytes are cut off still
  // runs.
  uint8_t Byte() { return at < size ? data[at++] : 0; }
  // Takes three bytes: one for the region, two for an offset of 0 to 2047. Regions 2 and 3 both
  // give -1024..1023, so numbers near zero come up as often as those of both ends together.
  int32_t Number() {
    uint8_t region = Byte();
    int32_t offset = int32_t(uint16_t(Byte() | (Byte() << 8)) % 2048);
    switch (region % 4) {
    case 0: return INT32_MIN + offset;
    case 1: return INT32_MAX - offset;
    default: return offset - 1024;
    }
  }
};

void Check(const BitMask &mask, const std::set<int32_t> &model) {
  int32_t first, end;
  mask.GetWindow(first, end);
  // The window is half-open and holds 32 numbers a word. The difference is taken in 64 bits so
  // that a very wide or broken window cannot overflow it.
  if (int64_t(end) - first != int64_t(mask.WordCount()) * 32 || first % 32 != 0) std::abort();
  if (mask.CountSet() != int(model.size())) std::abort();
  auto it = model.begin();
  // Walks the mask and the sorted model in step. A number the model lacks aborts here; one the
  // mask lost leaves the iterator short of the end, which the next test catches.
  for (int32_t b = mask.FirstSet(); b != BitMask::NoNumber; b = mask.NextSet(b), ++it)
    if (it == model.end() || *it != b || b < first || b >= end) std::abort();
  if (it != model.end()) std::abort();
  if (mask.LastSet() != (model.empty() ? BitMask::NoNumber : *model.rbegin())) std::abort();
}

enum Fit { OutOfRange, TooLarge, Fits };

// Whether the window that the mask and lo..hi need stays inside the range a
// mask can hold (outside it the mask must refuse and change nothing), and
// whether it is small enough to fuzz quickly.
Fit Fitting(const BitMask &mask, int64_t lo, int64_t hi) {
  int32_t first, end;
  mask.GetWindow(first, end);
  // Rounds outward to whole words: 5..40 needs 0 to 64, and -1 alone needs -32 to 0.
  int64_t from = lo & ~int64_t(31), to = (hi & ~int64_t(31)) + 32;
  if (mask.WordCount()) {
    from = std::min<int64_t>(from, first);
    to = std::max<int64_t>(to, end);
  }
  // The end may be at most 2147483616, so 2147483615 is the last number that fits. This comes
  // before the size test because Set and a setting SetRange are still called when out of range,
  // but skipped when too large.
  if (from < INT32_MIN || to > (int64_t(INT32_MAX) & ~int64_t(31))) return OutOfRange;
  return (to - from) / 32 <= (1 << 16) ? Fits : TooLarge;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Reader in{data, size};
  BitMask masks[2];
  std::set<int32_t> models[2];
  while (in.More()) {
    uint8_t op = in.Byte();
    // The low bit picks the mask, the rest the operation: op 7 gives mask 1 and case 3, Or with
    // mask 0.
    int which = op & 1;
    BitMask &mask = masks[which];
    std::set<int32_t> &model = models[which];
    const BitMask &other = masks[which ^ 1];
    const std::set<int32_t> &otherModel = models[which ^ 1];
    int32_t b = in.Number();
    switch ((op >> 1) % 12) {
    case 0: {
      Fit fit = Fitting(mask, b, b);
      if (fit == TooLarge) break;
      // Also called when out of range. The model then stays as it was, so Check demands that the
      // mask refused.
      mask.Set(b);
      if (fit == Fits) model.insert(b);
      break;
    }
    case 1: mask.Reset(b); model.erase(b); break;
    case 2: {
      int32_t n = int32_t(in.Byte()) - 16;
      bool value = in.Byte() & 1;
      int64_t last = int64_t(b) + n - 1;
      if (n <= 0) break;
      if (value) {
        Fit fit = Fitting(mask, b, last);
        if (fit == TooLarge) break;
        mask.SetRange(b, n, true);
        if (fit == Fits)
          for (int64_t i = b; i <= last; ++i) model.insert(int32_t(i));
      } else {
        mask.SetRange(b, n, false);
        // Clearing is tried at any place. The loop stops at INT32_MAX, or the cast would wrap and
        // erase negative numbers.
        for (int64_t i = b; i <= std::min<int64_t>(last, INT32_MAX); ++i) model.erase(int32_t(i));
      }
      break;
    }
    case 3:
      // The other model's ends are the extremes the result must cover; an empty model has none to
      // dereference.
      if (!otherModel.empty() && Fitting(mask, *otherModel.begin(), *otherModel.rbegin()) != Fits) break;
      mask.Or(other); model.insert(otherModel.begin(), otherModel.end());
      break;
    case 4:
      if (!otherModel.empty() && Fitting(mask, *otherModel.begin(), *otherModel.rbegin()) != Fits) break;
      mask.Xor(other);
      // The two models are always different sets, so changing one does not disturb the walk over
      // the other.
      for (int32_t x : otherModel) model.count(x) ? (void)model.erase(x) : (void)model.insert(x);
      break;
    case 5:
      if (!otherModel.empty() && Fitting(mask, *otherModel.begin(), *otherModel.rbegin()) != Fits) break;
      mask.AndNot(other);
      for (int32_t x : otherModel) model.erase(x);
      break;
    case 6: {
      if (!otherModel.empty() && mask.WordCount() && Fitting(mask, *otherModel.begin(), *otherModel.rbegin()) != Fits) break;
      mask.And(other);
      std::set<int32_t> kept;
      for (int32_t x : model)
        if (otherModel.count(x)) kept.insert(x);
      model.swap(kept);
      break;
    }
    // Compact and both slides leave the model alone: they may move the window but must keep every
    // number.
    case 7: mask.Compact(); break;
    case 8: mask.Slide(true, (in.Byte() & 1) ? b : BitMask::NoNumber); break;
    case 9: mask.Slide(false, (in.Byte() & 1) ? b : BitMask::NoNumber); break;
    case 10: mask.ClearKeepWords(in.Byte() & 1, b); model.clear(); break;
    case 11: {
      BitMask copy(mask);
      mask.Clear();
      mask = copy;
      break;
    }
    }
    Check(mask, model);
  }
  // The loop checks just the mask it worked on; this also shows whether the other one changed as a
  // side effect.
  Check(masks[0], models[0]);
  Check(masks[1], models[1]);
  return 0;
}
