#include "Es/Strings/rString.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "Es/Memory/smallObjectPool.hpp"
#include "Es/Platform/memoryObject.hpp"
#include "Es/Strings/crt.hpp"

// Blocks ----------------------------------------------------------------------

RStringData *RStringData::Allocate(int size) {
  // Texts are shared and may outlive the objects made with them. A block
  // needs the alignment of its counts only, so it takes the compact form.
  static_assert(alignof(RStringData) <= SmallObjectPool::CompactGranularity);
  void *memory = SmallObjectPool::AllocateSharedCompact(sizeof(RStringData) + static_cast<size_t>(size));
  RStringData *data = new (memory) RStringData();
  data->_size = size;
  data->Text()[0] = 0;
  return data;
}

void RStringData::Release() {
  if (--_count == 0) {
    const size_t bytes = sizeof(RStringData) + static_cast<size_t>(_size);
    this->~RStringData();
    SmallObjectPool::Free(this, bytes);
  }
}

RStringData *RStringData::Create(const char *text) {
  if (!text || !*text) return nullptr;
  size_t len = std::strlen(text);
  RStringData *data = Allocate(static_cast<int>(len + 1));
  std::memcpy(data->Text(), text, len + 1);
  return data;
}

RStringData *RStringData::CreateOfLength(const char *text, size_t length) {
  if (length == 0) return nullptr;
  RStringData *data = Allocate(static_cast<int>(length + 1));
  std::memcpy(data->Text(), text, length + 1);
  return data;
}

RStringData *RStringData::CreatePart(const char *text, int n) {
  if (!text || !*text || n <= 0) return nullptr;
  RStringData *data = Allocate(n + 1);
  // Bounded copy: a terminator within the first n bytes ends the text.
  std::strncpy(data->Text(), text, static_cast<size_t>(n));
  data->Text()[n] = 0;
  return data;
}

RStringData *RStringData::CreateConcat(const char *a, const char *b) {
  if (!a) a = "";
  if (!b) b = "";
  size_t la = std::strlen(a), lb = std::strlen(b);
  if (la + lb == 0) return nullptr;
  RStringData *data = Allocate(static_cast<int>(la + lb + 1));
  std::memcpy(data->Text(), a, la);
  std::memcpy(data->Text() + la, b, lb + 1);
  return data;
}

RStringData *RStringData::CreateEmpty(int n) {
  if (n <= 0) return nullptr;
  return Allocate(n + 1);
}

// RString ---------------------------------------------------------------------

// The text of every empty string; never written.
extern const char GRStringEmptyText[1] = {0};

RString::RString(const char *text) : RString(RStringData::Create(text)) {}

RString::RString(const char *a, const char *b) : RString(RStringData::CreateConcat(a, b)) {}

void RString::SetRef(RStringData *data) {
  // Raise the new count first so that assigning a block to itself is safe.
  if (data) data->AddRef();
  RStringData *old = _data;
  _data = data;
  if (old) old->Release();
}

RString &RString::operator=(const RString &other) {
  SetRef(other._data);
  return *this;
}

RString &RString::operator=(RString &&other) noexcept {
  if (this != &other) {
    RStringData *old = _data;
    _data = other._data;
    other._data = nullptr;
    if (old) old->Release();
  }
  return *this;
}

void RString::SetPart(const char *text, int n) {
  if (text) SetRef(RStringData::CreatePart(text, n));
  else if (n > 0) SetRef(RStringData::CreateEmpty(n));
  else Free();
}

int RString::GetLength() const { return _data ? static_cast<int>(std::strlen(_data->Text())) : 0; }

bool RString::operator==(const RString &other) const {
  if (_data == other._data) return true;
  return std::strcmp(Data(), other.Data()) == 0;
}

bool RString::operator==(const char *other) const {
  return std::strcmp(Data(), other ? other : GRStringEmptyText) == 0;
}

RString RString::operator+(const RString &other) const { return RString(Data(), other.Data()); }

RString RString::Substring(int from, int to) const {
  int len = GetLength();
  if (from > len) from = len;
  if (to > len) to = len;
  if (from < 0) from = 0;
  if (from == 0 && to == len) return *this;
  if (to <= from) return RString();
  RString result;
  result.SetPart(Data() + from, to - from);
  return result;
}

bool RString::IsLowCase() const {
  for (const char *s = Data(); *s; ++s) {
    if (*s >= 'A' && *s <= 'Z') return false;
  }
  return true;
}

void RString::MakeMutable() {
  if (_data && _data->RefCounter() > 1) SetRef(RStringData::Create(_data->Text()));
}

void RString::Lower() {
  if (IsLowCase()) return;
  MakeMutable();
  strlwr(_data->Text());
}

// Formatting ------------------------------------------------------------------

RString FillTextFormat(const char *format, std::initializer_list<const char *> arguments) {
  std::string out;
  auto next = arguments.begin();
  for (const char *p = format ? format : ""; *p; ++p) {
    if (p[0] == '%' && p[1] == 's' && next != arguments.end()) {
      if (*next) out += *next;
      ++next;
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else {
      out += *p;
    }
  }
  return RString(out.c_str());
}

RString FormatString(const char *format, ...) {
  char buffer[1024];
  buffer[0] = 0;
  buffer[sizeof(buffer) - 1] = 0;
  va_list argptr;
  va_start(argptr, format);
  // The Windows run-time's forms: three exponent digits in %e and %g.
  CrtFormatV(buffer, sizeof(buffer), format, argptr);
  va_end(argptr);
  return RString(buffer);
}

RString IntToString(int value) {
  char buffer[256];
  std::snprintf(buffer, sizeof(buffer), "%d", value);
  return RString(buffer);
}

RString FormatByteSize(uint32_t bytes) {
  const double kb = bytes / 1024.0;
  const double mb = bytes / 1048576.0;
  const double gb = bytes / 1073741824.0;
  if (bytes < 1000u) return FormatString("%d B", static_cast<int>(bytes));
  if (bytes < 9728u) return FormatString("%.1f KB", kb);
  if (bytes < 1023488u) return FormatString("%.0f KB", kb);
  if (bytes < 9961472u) return FormatString("%.1f MB", mb);
  if (bytes < 1048051712u) return FormatString("%.0f MB", mb);
  return FormatString("%.1f GB", gb);
}

// Hashes ----------------------------------------------------------------------

uint32_t HashString(const char *text) { return HashStringBytes(text, std::strlen(text)); }

uint32_t HashStringBytes(const char *text, size_t length) {
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  uint32_t h = 0;
  size_t i = 0;
  // Four steps of h * 33 + byte at once (33^2 = 1089, 33^3 = 35937,
  // 33^4 = 1185921); the products wrap as the single steps do.
  for (; i + 4 <= length; i += 4) h = h * 1185921u + s[i] * 35937u + s[i + 1] * 1089u + s[i + 2] * 33u + s[i + 3];
  for (; i < length; ++i) h = h * 33u + s[i];
  return h;
}

uint32_t HashStringNoCase(const char *text) {
  uint32_t h = 0;
  for (const unsigned char *s = reinterpret_cast<const unsigned char *>(text); *s; ++s) {
    h = h * 33u + static_cast<unsigned char>(AsciiLower(static_cast<char>(*s)));
  }
  return h;
}

// RStringBank -----------------------------------------------------------------

// The texts live in one open-addressed table (linear probing, at most half
// full) whose slots keep each text's full hash beside its block: a lookup
// reads one slot line and compares a text only when its hash agrees. The
// bucket count is the bank's nominal size, which grows by its own rule and
// gives the bucket index that Add returns; the table is sized apart from it.
struct RStringBank::Slot {
  RString item;
  uint32_t hash;
  uint32_t used;
};

RStringBank::Slot *RStringBank::NewSlots(uint32_t count) {
  auto *slots = static_cast<Slot *>(::operator new(sizeof(Slot) * count, std::align_val_t(alignof(Slot))));
  Platform::AdviseLargePages(slots, sizeof(Slot) * count);
  std::uninitialized_value_construct_n(slots, count);
  return slots;
}

void RStringBank::DeleteSlots(Slot *slots, uint32_t count) {
  if (!slots) return;
  std::destroy_n(slots, count);
  DeleteEmptySlots(slots);
}

void RStringBank::DeleteEmptySlots(Slot *slots) {
  // A slot not in use holds no block, so a table whose blocks have all been
  // taken out has nothing left to destroy.
  if (slots) ::operator delete(slots, std::align_val_t(alignof(Slot)));
}

namespace {
// The home slot of a hash. The string hash keeps similar texts close in its
// low bits; mixing spreads them so that runs stay short.
uint32_t HomeOf(uint32_t hash, uint32_t mask) {
  hash ^= hash >> 15;
  hash *= 0x2C1B3C6Du;
  hash ^= hash >> 12;
  return hash & mask;
}

// Walks over the whole table read the count of every block; the block of
// the slot this many ahead is fetched meanwhile.
constexpr uint32_t BlockPrefetchDistance = 16;
template <class Slot> [[gnu::always_inline]] inline void PrefetchBlock(const Slot &slot) {
  if (slot.used) {
    if (const RStringData *block = slot.item.GetRef()) __builtin_prefetch(block, 1);
  }
}
} // namespace

RStringBank::RStringBank(bool caseInsensitive) : _caseInsensitive(caseInsensitive) {}

RStringBank::~RStringBank() {
  LogDeveloperLine("RStringBank destruct");
  // Counts of an open batch are the bank's own, not a holder's.
  for (int32_t i = 0; i < _deferredCount; ++i) _deferred[i]->Release();
  _deferredCount = 0;
  // One walk: each text is reported and then let go; the blocks are distinct,
  // so letting one go changes no later report.
  for (uint32_t i = 0; _slots && i <= _mask; ++i) {
    if (i + BlockPrefetchDistance <= _mask) PrefetchBlock(_slots[i + BlockPrefetchDistance]);
    Slot &slot = _slots[i];
    if (slot.used && slot.item.RefCounter() > 1) {
      LogDeveloperLine("Error: String %s late release (%d)", slot.item.Data(), slot.item.RefCounter());
    }
    slot.item.Free();
  }
  DeleteEmptySlots(_slots);
  _slots = nullptr;
  Clear(true);
  std::free(_deferred);
}

const RString &RStringBank::Absent() {
  static const RString absent;
  return absent;
}

bool RStringBank::Equal(const char *a, const char *b) const {
  return _caseInsensitive ? stricmp(a, b) == 0 : std::strcmp(a, b) == 0;
}

uint32_t RStringBank::FullHash(const char *text) const {
  return _caseInsensitive ? HashStringNoCase(text) : HashString(text);
}

int RStringBank::HashText(const char *text, int n) const {
  if (n <= 0) n = _bucketCount;
  if (n <= 0) return 0;
  return static_cast<int>(FullHash(text) % static_cast<uint32_t>(n));
}

int32_t RStringBank::FindSlot(const char *text, uint32_t hash) const {
  if (!_slots) return -1;
  for (uint32_t i = HomeOf(hash, _mask);; i = (i + 1) & _mask) {
    const Slot &slot = _slots[i];
    if (!slot.used) return -1;
    if (slot.hash == hash && Equal(slot.item.Data(), text)) return static_cast<int32_t>(i);
  }
}

const RString &RStringBank::Find(const char *text) const {
  if (_entryCount == 0) return Absent();
  if (!text) text = "";
  int32_t i = FindSlot(text, FullHash(text));
  return i < 0 ? Absent() : _slots[i].item;
}

void RStringBank::Place(RString &&item, uint32_t hash) {
  uint32_t i = HomeOf(hash, _mask);
  while (_slots[i].used) i = (i + 1) & _mask;
  _slots[i].item = static_cast<RString &&>(item);
  _slots[i].hash = hash;
  _slots[i].used = 1;
}

void RStringBank::Resize(uint32_t slotCount) {
  Slot *old = _slots;
  const uint32_t oldCount = old ? _mask + 1 : 0;
  _slots = NewSlots(slotCount);
  _mask = slotCount - 1;
  // The blocks move over without touching their counts.
  for (uint32_t i = 0; i < oldCount; ++i) {
    if (old[i].used) Place(static_cast<RString &&>(old[i].item), old[i].hash);
  }
  DeleteEmptySlots(old);
}

const RString *RStringBank::Insert(RStringData *block, uint32_t hash) {
  if (_entryCount + 1 > EntriesPerBucket * _bucketCount) {
    int i = _bucketCount + 1;
    do {
      i *= 2;
    } while ((i - 1) * EntriesPerBucket < _entryCount + 1);
    Rehash(i - 1);
  }
  if (_bucketCount <= 0) return nullptr;
  const uint32_t slotCount = _slots ? _mask + 1 : 0;
  if (2 * (static_cast<uint32_t>(_entryCount) + 1) > slotCount) Resize(slotCount ? 2 * slotCount : 64);
  uint32_t i = HomeOf(hash, _mask);
  while (_slots[i].used) i = (i + 1) & _mask;
  _slots[i].item = RString(block);
  _slots[i].hash = hash;
  _slots[i].used = 1;
  ++_entryCount;
  return &_slots[i].item;
}

int RStringBank::Add(RStringData *block) {
  const char *text = block ? block->Text() : "";
  uint32_t hash = FullHash(text);
  int32_t found = _entryCount > 0 ? FindSlot(text, hash) : -1;
  if (found >= 0) {
    _slots[found].item.SetRef(block);
    return static_cast<int>(hash % static_cast<uint32_t>(_bucketCount));
  }
  if (!Insert(block, hash)) return -1;
  return static_cast<int>(hash % static_cast<uint32_t>(_bucketCount));
}

const RString &RStringBank::Add(const char *text) {
  if (!text) text = "";
  if (!_caseInsensitive) return AddOfLength(text, std::strlen(text));
  uint32_t hash = FullHash(text);
  int32_t found = _entryCount > 0 ? FindSlot(text, hash) : -1;
  if (found >= 0) return _slots[found].item;
  RString block(text); // keeps the new block alive should the insert fail
  const RString *slot = Insert(block.GetRef(), hash);
  return slot ? *slot : Absent();
}

const RString &RStringBank::AddOfLength(const char *text, size_t length) {
  if (_caseInsensitive) return Add(text);
  const uint32_t hash = HashStringBytes(text, length);
  uint32_t i = 0;
  const bool probed = _entryCount > 0 && _slots;
  if (probed) {
    for (i = HomeOf(hash, _mask);; i = (i + 1) & _mask) {
      const Slot &slot = _slots[i];
      if (!slot.used) break;
      if (slot.hash == hash && std::strcmp(slot.item.Data(), text) == 0) return slot.item;
    }
  }
  RString block(RStringData::CreateOfLength(text, length));
  // Absent. Unless the bank or its table grows first, Insert would take the
  // free slot that ended the probe: the block goes there at once.
  const bool roomAsIs = probed && _bucketCount > 0 && _entryCount + 1 <= EntriesPerBucket * _bucketCount &&
                        2 * (static_cast<uint32_t>(_entryCount) + 1) <= _mask + 1;
  if (!roomAsIs) {
    const RString *slot = Insert(block.GetRef(), hash);
    return slot ? *slot : Absent();
  }
  _slots[i].item = static_cast<RString &&>(block);
  _slots[i].hash = hash;
  _slots[i].used = 1;
  ++_entryCount;
  return _slots[i].item;
}

void RStringBank::RemoveAt(uint32_t i) {
  _slots[i].item.Free();
  _slots[i].used = 0;
  // Later texts of the same run move back into the gap, so that every
  // text stays reachable from its home slot without markers.
  for (uint32_t j = (i + 1) & _mask; _slots[j].used; j = (j + 1) & _mask) {
    const uint32_t home = HomeOf(_slots[j].hash, _mask);
    // The text at j may fill the gap at i when its home is not in (i, j].
    const bool movable = i <= j ? (home <= i || home > j) : (home <= i && home > j);
    if (!movable) continue;
    _slots[i].item = static_cast<RString &&>(_slots[j].item);
    _slots[i].hash = _slots[j].hash;
    _slots[i].used = 1;
    _slots[j].used = 0;
    i = j;
  }
}

bool RStringBank::Remove(const char *text) {
  if (_entryCount == 0) return false;
  if (!text) text = "";
  int32_t found = FindSlot(text, FullHash(text));
  if (found < 0) return false;
  RemoveAt(static_cast<uint32_t>(found));
  if (--_entryCount == 0) Clear(true);
  return true;
}

void RStringBank::Clear(bool resetSize) {
  DeleteSlots(_slots, _slots ? _mask + 1 : 0);
  _slots = nullptr;
  _mask = 0;
  _entryCount = 0;
  if (resetSize) _bucketCount = InitialBucketCount;
}

void RStringBank::Rehash(int n) {
  // The table does not depend on the bucket count; no count leaves no table.
  if (n <= 0 && _slots) Clear(false);
  _bucketCount = n;
}

void RStringBank::DeferRelease(RString &block) {
  if (_deferredCount == _deferredCapacity) {
    int32_t capacity = _deferredCapacity ? _deferredCapacity * 2 : 256;
    void *grown = std::realloc(_deferred, static_cast<size_t>(capacity) * sizeof(RStringData *));
    if (!grown) throw std::bad_alloc();
    _deferred = static_cast<RStringData **>(grown);
    _deferredCapacity = capacity;
  }
  // The holder's count becomes the list's: the block's count is unchanged.
  _deferred[_deferredCount++] = block._data;
  block._data = nullptr;
}

void RStringBank::EndReleaseBatch() {
  if (_batchDepth <= 0 || --_batchDepth > 0) return;
  const int32_t count = _deferredCount;
  _deferredCount = 0;
  if (count == 0) return;
  if (count >= _entryCount / 8) {
    for (int32_t i = 0; i < count; ++i) _deferred[i]->Release();
    RemoveUnheld();
  } else {
    for (int32_t i = 0; i < count; ++i) {
      RStringData *block = _deferred[i];
      // Held by this list and the bank only: nobody took the text again.
      if (block->RefCounter() == 2) Remove(block->Text());
      block->Release();
    }
  }
  if (_deferredCapacity > 4096) {
    std::free(_deferred);
    _deferred = nullptr;
    _deferredCapacity = 0;
  }
}

void RStringBank::RemoveUnheld() {
  if (!_slots) return;
  // The table keeps its size: a bank filled again to the same extent (the
  // next load of a large file) then does not grow again through every size.
  // The texts that stay are taken out, in the order of the table, and placed
  // again into the emptied table.
  std::vector<Slot> stay;
  for (uint32_t i = 0; i <= _mask; ++i) {
    // The blocks lie apart from the table: the count of a block a few slots
    // ahead is fetched while this one is looked at, so that the walk waits
    // for several of them at once instead of for each in turn.
    if (i + BlockPrefetchDistance <= _mask) PrefetchBlock(_slots[i + BlockPrefetchDistance]);
    Slot &slot = _slots[i];
    if (!slot.used) continue;
    slot.used = 0;
    // The empty text is stored as null and always stays.
    if (slot.item.GetRef() && slot.item.RefCounter() == 1) slot.item.Free();
    else stay.push_back(Slot{static_cast<RString &&>(slot.item), slot.hash, 1});
  }
  _entryCount = static_cast<int32_t>(stay.size());
  if (stay.empty()) {
    Clear(true);
    return;
  }
  for (Slot &slot : stay) Place(static_cast<RString &&>(slot.item), slot.hash);
}

void RStringBank::ForEach(ForEachFunction function, void *context) {
  for (uint32_t i = 0; _slots && i <= _mask; ++i) {
    if (!_slots[i].used) continue;
    const Slot *table = _slots;
    const int32_t count = _entryCount;
    // The slot is copied so that a function that removes it sees it whole.
    RString slot = _slots[i].item;
    function(slot, *this, context);
    // A new table: its slots have no relation to the walk so far.
    if (_slots != table) i = static_cast<uint32_t>(-1);
    // A removal may have moved a later text into this slot.
    else if (_entryCount < count && _slots[i].used) --i;
  }
}

// The program-wide banks. A flag survives their destruction so that interned
// strings released later in the exit sequence do not reach a dead bank.
namespace {

bool GBankAlive[2] = {false, false};

struct GlobalBank {
  RStringBank bank;
  int which;
  GlobalBank(bool noCase, int index) : bank(noCase), which(index) { GBankAlive[which] = true; }
  ~GlobalBank() { GBankAlive[which] = false; }
};

} // namespace

RStringBank &GlobalStringBank() {
  static GlobalBank bank(false, 0);
  return bank.bank;
}

RStringBank &GlobalStringBankNoCase() {
  static GlobalBank bank(true, 1);
  return bank.bank;
}

// Interned strings --------------------------------------------------------------

void RStringBBase::Intern(RStringBank &bank, const char *text) {
  if (!text) {
    _str.Free();
    return;
  }
  _str = bank.Add(text);
}

void RStringBBase::InternOfLength(RStringBank &bank, const char *text, size_t length) {
  _str = bank.AddOfLength(text, length);
}

void RStringBBase::Free(RStringBank *bank) {
  RStringData *block = _str.GetRef();
  if (!block) return;
  // Only this string and the bank hold the block: the text leaves the bank.
  if (bank && block->RefCounter() == 2) {
    if (bank->ReleaseBatchOpen()) bank->DeferRelease(_str);
    else bank->Remove(block->Text());
  }
  _str.Free();
}

void RStringBBase::Assign(RStringBank *bank, const RStringBBase &other) {
  RStringBBase temp;
  temp._str = other._str;
  Free(bank);
  _str = temp._str;
  temp.Free(bank);
}

namespace {
RStringBank *LiveBank(int which) {
  if (!GBankAlive[which]) return nullptr;
  return which == 0 ? &GlobalStringBank() : &GlobalStringBankNoCase();
}
} // namespace

RStringBReleaseBatch::RStringBReleaseBatch() : _bank(LiveBank(0)) {
  if (_bank) _bank->BeginReleaseBatch();
}

RStringBReleaseBatch::~RStringBReleaseBatch() {
  // The bank may have gone in the exit sequence meanwhile.
  if (_bank && LiveBank(0)) _bank->EndReleaseBatch();
}

void RStringB::FreeHeld() { RStringBBase::Free(LiveBank(0)); }

RStringB &RStringB::operator=(const RStringB &other) {
  Assign(LiveBank(0), other);
  return *this;
}

RStringB &RStringB::operator=(RStringB &&other) noexcept {
  if (this != &other) {
    Free();
    _str = static_cast<RString &&>(other._str);
  }
  return *this;
}

void RStringIB::Free() {
  if (_str.GetRef()) RStringBBase::Free(LiveBank(1));
}

RStringIB &RStringIB::operator=(const RStringIB &other) {
  Assign(LiveBank(1), other);
  return *this;
}
