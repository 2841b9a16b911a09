#include "Es/Strings/rString.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "Es/Memory/smallObjectPool.hpp"
#include "Es/Strings/crt.hpp"

// Blocks ----------------------------------------------------------------------

RStringData *RStringData::Allocate(int size) {
  void *memory = SmallObjectPool::Allocate(sizeof(RStringData) + static_cast<size_t>(size));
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

namespace {
// The text of every empty string; never written.
const char GEmptyText[1] = {0};
} // namespace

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

const char *RString::Data() const { return _data ? _data->Text() : GEmptyText; }

int RString::GetLength() const { return _data ? static_cast<int>(std::strlen(_data->Text())) : 0; }

bool RString::operator==(const RString &other) const {
  if (_data == other._data) return true;
  return std::strcmp(Data(), other.Data()) == 0;
}

bool RString::operator==(const char *other) const {
  return std::strcmp(Data(), other ? other : GEmptyText) == 0;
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

uint32_t HashString(const char *text) {
  uint32_t h = 0;
  for (const unsigned char *s = reinterpret_cast<const unsigned char *>(text); *s; ++s) h = h * 33u + *s;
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

// Each bucket keeps the full hash of every text beside it, in an array of
// its own: a lookup scans the hashes (one cache line for a typical bucket)
// and compares texts only when a hash agrees; a rehash needs no text.
struct RStringBank::Bucket {
  std::vector<uint32_t> hashes;
  std::vector<RString> items;
};

RStringBank::RStringBank(bool caseInsensitive) : _caseInsensitive(caseInsensitive) {}

RStringBank::~RStringBank() {
  LogDeveloperLine("RStringBank destruct");
  // Counts of an open batch are the bank's own, not a holder's.
  for (int32_t i = 0; i < _deferredCount; ++i) _deferred[i].Free();
  _deferredCount = 0;
  if (_buckets) {
    for (int b = 0; b < _bucketCount; ++b) {
      for (const RString &slot : _buckets[b].items) {
        if (slot.RefCounter() > 1) {
          LogDeveloperLine("Error: String %s late release (%d)", slot.Data(), slot.RefCounter());
        }
      }
    }
  }
  Clear(true);
  Clear(true);
  delete[] _deferred;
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

const RString &RStringBank::FindHashed(const char *text, uint32_t hash) const {
  if (!_buckets || _entryCount == 0 || _bucketCount <= 0) return Absent();
  const Bucket &bucket = _buckets[hash % static_cast<uint32_t>(_bucketCount)];
  const uint32_t *hashes = bucket.hashes.data();
  for (size_t i = 0, n = bucket.hashes.size(); i < n; ++i) {
    if (hashes[i] == hash && Equal(bucket.items[i].Data(), text)) return bucket.items[i];
  }
  return Absent();
}

const RString &RStringBank::Find(const char *text) const {
  if (!_buckets || _entryCount == 0) return Absent();
  if (!text) text = "";
  return FindHashed(text, FullHash(text));
}

void RStringBank::Append(Bucket &bucket, RStringData *block, uint32_t hash) {
  // A bucket fills to about EntriesPerBucket before the table grows: room
  // for that at once instead of growing one doubling at a time.
  if (bucket.hashes.capacity() == 0) {
    bucket.hashes.reserve(EntriesPerBucket);
    bucket.items.reserve(EntriesPerBucket);
  }
  bucket.hashes.push_back(hash);
  bucket.items.push_back(RString(block));
}

const RString *RStringBank::Insert(RStringData *block, uint32_t hash) {
  if (_entryCount + 1 > EntriesPerBucket * _bucketCount) {
    int i = _bucketCount + 1;
    do {
      i *= 2;
    } while ((i - 1) * EntriesPerBucket < _entryCount + 1);
    Rehash(i - 1);
  }
  if (!_buckets) {
    if (_bucketCount <= 0) return nullptr;
    _buckets = new Bucket[_bucketCount];
  }
  Bucket &bucket = _buckets[hash % static_cast<uint32_t>(_bucketCount)];
  Append(bucket, block, hash);
  ++_entryCount;
  return &bucket.items.back();
}

int RStringBank::Add(RStringData *block) {
  const char *text = block ? block->Text() : "";
  uint32_t hash = FullHash(text);
  const RString &found = FindHashed(text, hash);
  if (!IsAbsent(found)) {
    const_cast<RString &>(found).SetRef(block);
    return static_cast<int>(hash % static_cast<uint32_t>(_bucketCount));
  }
  if (!Insert(block, hash)) return -1;
  return static_cast<int>(hash % static_cast<uint32_t>(_bucketCount));
}

const RString &RStringBank::Add(const char *text) {
  if (!text) text = "";
  uint32_t hash = FullHash(text);
  const RString &found = FindHashed(text, hash);
  if (!IsAbsent(found)) return found;
  RString block(text); // keeps the new block alive should the insert fail
  const RString *slot = Insert(block.GetRef(), hash);
  return slot ? *slot : Absent();
}

bool RStringBank::Remove(const char *text) {
  if (_entryCount == 0 || !_buckets || _bucketCount <= 0) return false;
  if (!text) text = "";
  uint32_t hash = FullHash(text);
  Bucket &bucket = _buckets[hash % static_cast<uint32_t>(_bucketCount)];
  for (size_t i = 0; i < bucket.hashes.size(); ++i) {
    if (bucket.hashes[i] == hash && Equal(bucket.items[i].Data(), text)) {
      bucket.hashes.erase(bucket.hashes.begin() + static_cast<std::ptrdiff_t>(i));
      bucket.items.erase(bucket.items.begin() + static_cast<std::ptrdiff_t>(i));
      if (--_entryCount == 0) Clear(true);
      return true;
    }
  }
  return false;
}

void RStringBank::Clear(bool resetSize) {
  delete[] _buckets;
  _buckets = nullptr;
  _entryCount = 0;
  if (resetSize) _bucketCount = InitialBucketCount;
}

void RStringBank::Rehash(int n) {
  if (_buckets && n > 0) {
    Bucket *table = new Bucket[n];
    // Sizes first, so that every new bucket is allocated once; the blocks
    // move over without touching their counts.
    std::vector<uint32_t> sizes(static_cast<size_t>(n), 0);
    for (int b = 0; b < _bucketCount; ++b) {
      for (uint32_t hash : _buckets[b].hashes) ++sizes[hash % static_cast<uint32_t>(n)];
    }
    for (int b = 0; b < n; ++b) {
      size_t room = std::max<size_t>(sizes[static_cast<size_t>(b)], EntriesPerBucket);
      table[b].hashes.reserve(room);
      table[b].items.reserve(room);
    }
    for (int b = 0; b < _bucketCount; ++b) {
      Bucket &old = _buckets[b];
      for (size_t i = 0; i < old.hashes.size(); ++i) {
        Bucket &target = table[old.hashes[i] % static_cast<uint32_t>(n)];
        target.hashes.push_back(old.hashes[i]);
        target.items.push_back(static_cast<RString &&>(old.items[i]));
      }
    }
    delete[] _buckets;
    _buckets = table;
  } else if (_buckets) {
    Clear(false);
  }
  _bucketCount = n;
}

void RStringBank::DeferRelease(const RString &block) {
  if (_deferredCount == _deferredCapacity) {
    int32_t capacity = _deferredCapacity ? _deferredCapacity * 2 : 256;
    auto *grown = new RString[static_cast<size_t>(capacity)];
    for (int32_t i = 0; i < _deferredCount; ++i) grown[i] = static_cast<RString &&>(_deferred[i]);
    delete[] _deferred;
    _deferred = grown;
    _deferredCapacity = capacity;
  }
  _deferred[_deferredCount++] = block;
}

void RStringBank::EndReleaseBatch() {
  if (_batchDepth <= 0 || --_batchDepth > 0) return;
  const int32_t count = _deferredCount;
  _deferredCount = 0;
  if (count == 0) return;
  if (count >= _entryCount / 8) {
    for (int32_t i = 0; i < count; ++i) _deferred[i].Free();
    RemoveUnheld();
  } else {
    for (int32_t i = 0; i < count; ++i) {
      RString &block = _deferred[i];
      // Held by this list and the bank only: nobody took the text again.
      if (block.RefCounter() == 2) Remove(block.Data());
      block.Free();
    }
  }
  if (_deferredCapacity > 4096) {
    delete[] _deferred;
    _deferred = nullptr;
    _deferredCapacity = 0;
  }
}

void RStringBank::RemoveUnheld() {
  if (!_buckets) return;
  for (int b = 0; b < _bucketCount; ++b) {
    Bucket &bucket = _buckets[b];
    size_t kept = 0;
    for (size_t i = 0, n = bucket.items.size(); i < n; ++i) {
      // The empty text is stored as null and always stays.
      if (bucket.items[i].GetRef() && bucket.items[i].RefCounter() == 1) {
        bucket.items[i].Free();
        --_entryCount;
        continue;
      }
      if (kept != i) {
        bucket.items[kept] = static_cast<RString &&>(bucket.items[i]);
        bucket.hashes[kept] = bucket.hashes[i];
      }
      ++kept;
    }
    bucket.items.resize(kept);
    bucket.hashes.resize(kept);
  }
  if (_entryCount == 0) Clear(true);
}

void RStringBank::ForEach(ForEachFunction function, void *context) {
restart:
  for (int b = 0; _buckets && b < _bucketCount; ++b) {
    for (size_t i = 0; _buckets && i < _buckets[b].items.size(); ++i) {
      int32_t bucketCount = _bucketCount;
      size_t size = _buckets[b].items.size();
      // The slot is copied so that a function that removes it sees it whole.
      RString slot = _buckets[b].items[i];
      function(slot, *this, context);
      if (_bucketCount != bucketCount) goto restart;
      if (!_buckets || _buckets[b].items.size() != size) break;
    }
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

void RStringB::Free() {
  if (_str.GetRef()) RStringBBase::Free(LiveBank(0));
}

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
