#pragma once
// Counted copy-on-write strings.
//
// RString holds one pointer to a shared block (RStringData) or null for the
// empty string; copying costs one increment. Counts are plain (not
// interlocked): a block is shared only among holders used by one thread at a
// time.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

class RStringData {
public:
  // Each returns a new block with count 0, or null (see the rules per call).
  static RStringData *Create(const char *text);
  static RStringData *CreatePart(const char *text, int n);
  static RStringData *CreateConcat(const char *a, const char *b);
  static RStringData *CreateEmpty(int n);
  // A block of the whole text, whose length (strlen) the caller knows; null
  // for an empty one.
  static RStringData *CreateOfLength(const char *text, size_t length);

  int32_t RefCounter() const { return _count; }
  int32_t Size() const { return _size; }
  char *Text() { return reinterpret_cast<char *>(this + 1); }
  const char *Text() const { return reinterpret_cast<const char *>(this + 1); }

  void AddRef() { ++_count; }
  // count - 1; the block is freed when the count was 1.
  void Release();
  // count - 1 for a holder that knows others remain (the count was above 1).
  void ReleaseShared() { --_count; }

private:
  static RStringData *Allocate(int size);
  RStringData() = default;

  int32_t _count = 0;
  int32_t _size = 0;
  // text follows the header
};

// The text of every empty string (RString::Data of one without a block).
extern const char GRStringEmptyText[1];

class RString {
public:
  RString() = default;
  RString(const char *text);
  RString(const char *a, const char *b);
  RString(const RString &other) : _data(other._data) {
    if (_data) _data->AddRef();
  }
  RString(RString &&other) noexcept : _data(other._data) { other._data = nullptr; }
  ~RString() { Free(); }

  RString &operator=(const RString &other);
  RString &operator=(RString &&other) noexcept;

  void Free() {
    if (_data) {
      RStringData *d = _data;
      _data = nullptr;
      d->Release();
    }
  }

  // With a text: its first n bytes (a terminator within them ends the copy).
  // With a null text: room for n bytes (empty text), or the empty string when
  // n is 0.
  void SetPart(const char *text, int n);

  const char *Data() const { return _data ? _data->Text() : GRStringEmptyText; }
  operator const char *() const { return Data(); }
  int GetLength() const;
  template <class Index> char operator[](Index index) const { return Data()[index]; }
  bool IsEmpty() const { return GetLength() == 0; }

  // Byte-for-byte (case-sensitive); != and the reversed forms come from these.
  bool operator==(const RString &other) const;
  bool operator==(const char *other) const;

  RString operator+(const RString &other) const;

  // Bytes [from, to); both bounds are lowered to the length first. The whole
  // text shares this string's block.
  RString Substring(int from, int to) const;

  bool IsLowCase() const;
  // Gives this string a private block when the block is shared.
  void MakeMutable();
  // Writable text; call MakeMutable first. Null for the empty string.
  char *MutableData() { return _data ? _data->Text() : nullptr; }
  void Lower();

  // The block (null for the empty string); for interning and tests.
  RStringData *GetRef() const { return _data; }
  int32_t RefCounter() const { return _data ? _data->RefCounter() : 0; }

protected:
  // Takes the block (count + 1).
  explicit RString(RStringData *data) : _data(data) {
    if (_data) _data->AddRef();
  }
  void SetRef(RStringData *data);

  RStringData *_data = nullptr;

  friend class RStringB;
  friend class RStringIB;
  friend class RStringBank;
};

// printf-style into a 1024-byte buffer (at most 1023 characters), with the
// Windows run-time's exponent form (CrtFormat).
RString FormatString(const char *format, ...) __attribute__((format(printf, 1, 2)));
// A format that comes from data (a string table) filled without printf:
// each "%s" takes the next of the arguments (once they run out, a "%s"
// stays as it is), "%%" becomes '%', and everything else is copied as it
// is.
RString FillTextFormat(const char *format, std::initializer_list<const char *> arguments);
// "%d" into a 256-byte buffer.
RString IntToString(int value);
// Byte count as "999 B", "1.0 KB", "10 KB", "1.0 MB", ... "%.1f GB".
RString FormatByteSize(uint32_t bytes);

// The string hash of the banks and hash tables: h = h * 33 + byte (unsigned).
uint32_t HashString(const char *text);
// The same after folding 'A'..'Z' to lower case.
uint32_t HashStringNoCase(const char *text);
// HashString of the first length bytes of a text (none of them a NUL): the
// same value, four bytes a step.
uint32_t HashStringBytes(const char *text, size_t length);

// Interned strings ------------------------------------------------------------

// A hash set of string blocks keyed by their text; each stored slot holds one
// count of its block. Its bucket count grows when the average bucket would
// exceed 16 entries.
class RStringBank {
public:
  static constexpr int32_t InitialBucketCount = 15;
  static constexpr int32_t EntriesPerBucket = 16;

  // caseInsensitive: hashes with HashStringNoCase and compares with stricmp.
  explicit RStringBank(bool caseInsensitive = false);
  // Logs "RStringBank destruct", then each text some holder still keeps,
  // then empties the bank.
  ~RStringBank();
  RStringBank(const RStringBank &) = delete;
  RStringBank &operator=(const RStringBank &) = delete;

  // Hash of the text modulo n (n <= 0: the bucket count).
  int HashText(const char *text, int n = 0) const;
  // The stored slot of the text, or the shared absent slot (holding null).
  const RString &Find(const char *text) const;
  static const RString &Absent();
  bool IsAbsent(const RString &slot) const { return &slot == &Absent(); }
  // Inserts the block, or replaces the stored one of the same text. Returns
  // the bucket index, -1 when no table can be made.
  int Add(RStringData *block);
  // The slot of the text, adding a new block for it when absent.
  const RString &Add(const char *text);
  // The same for a text whose length (strlen) the caller knows.
  const RString &AddOfLength(const char *text, size_t length);
  // True when the text was stored and is now removed.
  bool Remove(const char *text);
  // Frees every entry and the table; resetSize restores 15 buckets.
  void Clear(bool resetSize = true);
  void Rehash(int n);

  // Batches of releases: while one is open, a text whose last interned
  // holder lets go stays in the bank; when the outermost batch closes, those
  // texts leave together. A large batch (an eighth of the entries or more)
  // leaves in one pass over the table that takes out every text only the
  // bank still holds; a small one text by text. Tearing down a large tree
  // this way costs no lookup per name.
  void BeginReleaseBatch() { ++_batchDepth; }
  void EndReleaseBatch();
  bool ReleaseBatchOpen() const { return _batchDepth > 0; }

  using ForEachFunction = void (*)(const RString &slot, RStringBank &bank, void *context);
  void ForEach(ForEachFunction function, void *context);

  int32_t BucketCount() const { return _bucketCount; }
  int32_t EntryCount() const { return _entryCount; }

private:
  struct Slot;
  // A table of count empty slots; a large one on large pages where the host
  // gives them, since a table is written whole when it is made.
  static Slot *NewSlots(uint32_t count);
  static void DeleteSlots(Slot *slots, uint32_t count);
  // The same for a table none of whose slots holds a block any more.
  static void DeleteEmptySlots(Slot *slots);
  bool Equal(const char *a, const char *b) const;
  uint32_t FullHash(const char *text) const;
  // The table index of the text, or -1.
  int32_t FindSlot(const char *text, uint32_t hash) const;
  // Stores a block known to be absent (growing first); its slot, or null.
  const RString *Insert(RStringData *block, uint32_t hash);
  // Puts an item into the first free slot of its run (the table has room).
  void Place(RString &&item, uint32_t hash);
  void Resize(uint32_t slotCount);
  void RemoveAt(uint32_t index);

  // Takes over the count a block's last interned holder lets go during a
  // batch (the holder is left empty).
  void DeferRelease(RString &block);
  // Removes every stored text whose block only the bank holds.
  void RemoveUnheld();

  Slot *_slots = nullptr;
  uint32_t _mask = 0; // slot count - 1 (a power of two minus one)
  int32_t _bucketCount = InitialBucketCount;
  int32_t _entryCount = 0;
  bool _caseInsensitive = false;
  int32_t _batchDepth = 0;
  // Blocks released during the open batch, each with one count (plain
  // pointers, so that the list grows by a reallocation).
  RStringData **_deferred = nullptr;
  int32_t _deferredCount = 0;
  int32_t _deferredCapacity = 0;

  friend class RStringBBase;
};

// Opens a release batch on the program-wide bank of interned names for its
// lifetime (nothing once that bank is destroyed at exit).
class RStringBReleaseBatch {
public:
  RStringBReleaseBatch();
  ~RStringBReleaseBatch();
  RStringBReleaseBatch(const RStringBReleaseBatch &) = delete;
  RStringBReleaseBatch &operator=(const RStringBReleaseBatch &) = delete;

private:
  RStringBank *_bank;
};

// The program-wide banks (built on first use, destroyed at exit).
RStringBank &GlobalStringBank();
RStringBank &GlobalStringBankNoCase();

// A string whose block is interned: equal texts share one block, so
// comparing two of them compares pointers. Read-only.
class RStringBBase {
public:
  const char *Data() const { return _str.Data(); }
  operator const char *() const { return _str.Data(); }
  operator const RString &() const { return _str; }
  const RString &GetString() const { return _str; }
  int GetLength() const { return _str.GetLength(); }
  bool IsEmpty() const { return _str.GetLength() == 0; }
  template <class Index> char operator[](Index index) const { return _str[index]; }
  RStringData *GetRef() const { return _str.GetRef(); }
  int32_t RefCounter() const { return _str.RefCounter(); }
  bool operator==(const char *other) const { return _str == other; }

protected:
  RStringBBase() = default;
  void Intern(RStringBank &bank, const char *text);
  // The same for a text whose length (strlen) the caller knows.
  void InternOfLength(RStringBank &bank, const char *text, size_t length);
  // bank is null once the bank is destroyed (at exit).
  void Assign(RStringBank *bank, const RStringBBase &other);
  void Free(RStringBank *bank);

  RString _str;
};

class RStringB : public RStringBBase {
public:
  RStringB() = default;
  RStringB(const char *text) { Intern(GlobalStringBank(), text); }
  // The bank never adopts the argument's block: an absent text is stored as
  // a new block.
  RStringB(RString text) { Intern(GlobalStringBank(), text.Data()); }
  // RStringB(text) for a text whose length (strlen) the caller knows.
  static RStringB OfLength(const char *text, size_t length) {
    RStringB interned;
    interned.InternOfLength(GlobalStringBank(), text, length);
    return interned;
  }
  RStringB(const RStringB &other) : RStringBBase(other) {}
  RStringB(RStringB &&other) noexcept { _str = static_cast<RString &&>(other._str); }
  ~RStringB() { Free(); }
  RStringB &operator=(const RStringB &other);
  RStringB &operator=(RStringB &&other) noexcept;
  // When this and the bank are the last holders, the text leaves the bank.
  void Free() {
    RStringData *block = _str._data;
    if (!block) return;
    // Others hold the block beside this string and the bank: the text stays
    // in the bank either way, and only the count drops.
    if (block->RefCounter() > 2) {
      _str._data = nullptr;
      block->ReleaseShared();
      return;
    }
    FreeHeld();
  }
  // Interned blocks are unique per text.
  bool operator==(const RStringB &other) const { return _str.GetRef() == other._str.GetRef(); }
  using RStringBBase::operator==;

private:
  // Free of a block that only this string and the bank may hold.
  void FreeHeld();
};

// The interned string of the case-insensitive bank.
class RStringIB : public RStringBBase {
public:
  RStringIB() = default;
  RStringIB(const char *text) { Intern(GlobalStringBankNoCase(), text); }
  RStringIB(const RStringIB &other) { _str = other._str; }
  ~RStringIB() { Free(); }
  RStringIB &operator=(const RStringIB &other);
  void Free();
  bool operator==(const RStringIB &other) const { return _str.GetRef() == other._str.GetRef(); }
  using RStringBBase::operator==;
};
