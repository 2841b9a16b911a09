#pragma once
// Helpers shared by the configuration tree's source files.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/rString.hpp"

namespace paramfile {

// Source position of the module's failed checks and assertions.
inline constexpr const char *ParamFileSourceName = "El/ParamFile/paramFile";
inline constexpr int CheckLineNotSupported = 128;
inline constexpr int CheckLineEntryOwner = 141;
inline constexpr int CheckLineSourceNonClass = 147;
inline constexpr int CheckLineNotAClass = 151;
inline constexpr int CheckLineStreaming = 163;
inline constexpr int CheckLineVisible = 177;
inline constexpr int CheckLineNoOwner = 189;
inline constexpr int CheckLineFloatSetAsString = 412;
inline constexpr int CheckLineIntSetAsString = 468;
inline constexpr int CheckLineStillLocked = 1021;
inline constexpr int CheckLineGuaranteedUnique = 1187;
inline constexpr int CheckLineEntryExists = 1189;
inline constexpr int AssertLineIsClass = 1262;
inline constexpr int AssertLineIsArray = 1290;
inline constexpr int AssertLineEntryIndex = 1344;

void Check(int line, const char *message);
// Rounds to the nearest integer, halves to even; clamps to 32 bits.
int32_t RoundToInt(float value);
// The shared empty text element.
const IParamArrayValue &EmptyTextElement();

// Text form: a quoted text (quotes doubled, CR dropped, LF as '" \n "').
void WriteQuoted(QOStream &out, const char *text);
// A float in the format the behaviour sets ("%.8g" or "%f").
void WriteFloat(QOStream &out, float value);
void WriteIndent(QOStream &out, int indent);

// Names and many texts repeat throughout a file. While a file is read, the
// last interned string of each slot (chosen by the length and three bytes
// of the text) is kept, so that a repeated text is taken from there instead
// of being hashed and looked up in the bank again.
class InternCache {
public:
  RStringB Intern(const char *text, size_t n) {
    // Empty texts and texts with a NUL inside take the bank's own path.
    if (n == 0 || std::memchr(text, 0, n)) return RStringB(text);
    return SlotOf(text, n);
  }
  // The same for a text of n bytes without a NUL, terminated at text[n].
  void InternTerminated(RStringB &out, const char *text, size_t n) {
    if (n == 0) out = RStringB(text);
    else out = SlotOf(text, n);
  }
  // The same, as the cache's own string: valid until the next call. The
  // first empty text goes through the bank (which then holds the empty
  // text for good: the bank never lets it go while it holds any text);
  // later ones find nothing to do there and take the same empty string.
  const RStringB &InternTerminatedRef(const char *text, size_t n) {
    if (n == 0) {
      if (!_emptyInterned) {
        _empty = RStringB(text);
        _emptyInterned = true;
      }
      return _empty;
    }
    return SlotOf(text, n);
  }

  // The cache's string of a text of n > 0 bytes without a NUL when its slot
  // holds that text, else null; nothing changes either way.
  [[gnu::always_inline]] const RStringB *Held(const char *text, size_t n) const {
    const Slot &slot = _slots[SlotIndex(text, n)];
    return slot.length == n && SameBytes(slot.text.Data(), text, n) ? &slot.text : nullptr;
  }

private:
  struct Slot {
    RStringB text;
    size_t length = 0;
  };
  [[gnu::always_inline]] static size_t SlotIndex(const char *text, size_t n) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    // The top bits of a product mix the four values over the slots.
    const uint32_t mixed = static_cast<uint32_t>(n * 131u + bytes[0] * 7u + bytes[n - 1] * 31u + bytes[n / 2]);
    return (mixed * 0x9E3779B1u) >> (32 - SlotBits);
  }
  const RStringB &SlotOf(const char *text, size_t n) {
    Slot &slot = _slots[SlotIndex(text, n)];
    if (slot.length != n || !SameBytes(slot.text.Data(), text, n)) Refill(slot, text, n);
    return slot.text;
  }
  // A text the slot does not hold: the bank's string takes the slot.
  [[gnu::noinline]] static void Refill(Slot &slot, const char *text, size_t n) {
    slot.text = RStringB::OfLength(text, n);
    slot.length = n;
  }

  // memcmp of n bytes == 0; names and most texts are short, and their
  // bytes are compared in two overlapping words without a call.
  [[gnu::always_inline]] static bool SameBytes(const char *a, const char *b, size_t n) {
    if (n >= 8 && n <= 16) return Word<uint64_t>(a) == Word<uint64_t>(b) && Word<uint64_t>(a + n - 8) == Word<uint64_t>(b + n - 8);
    if (n >= 4 && n < 8) return Word<uint32_t>(a) == Word<uint32_t>(b) && Word<uint32_t>(a + n - 4) == Word<uint32_t>(b + n - 4);
    return std::memcmp(a, b, n) == 0;
  }
  template <class T> [[gnu::always_inline]] static T Word(const char *at) {
    T word;
    std::memcpy(&word, at, sizeof(word));
    return word;
  }

  static constexpr unsigned SlotBits = 9;
  static constexpr size_t SlotCount = size_t(1) << SlotBits;
  Slot _slots[SlotCount];
  RStringB _empty;
  bool _emptyInterned = false;
};

// The position of the first entry named name (without ASCII case), by a
// walk over the entries, or -1: the search of a class too small for a
// finder. Names whose first bytes differ in more than the bit of ASCII case
// are passed over without the full comparison: two bytes that stricmp folds
// alike are equal once that bit is set in both.
[[gnu::always_inline]] inline int FindEntryLinear(const ParamEntryArray &entries, const char *name) {
  const unsigned first = static_cast<unsigned char>(name[0]) | 0x20u;
  for (int i = 0; i < entries.Size(); ++i) {
    const char *entry = entries[i]->GetName().Data();
    if ((static_cast<unsigned char>(entry[0]) | 0x20u) == first && stricmp(entry, name) == 0) return i;
  }
  return -1;
}

} // namespace paramfile
