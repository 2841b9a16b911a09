#pragma once
// Counted copy-on-write strings.
//
// RString holds one pointer to a shared block (RStringData) or null for the
// empty string; copying costs one increment. Counts are plain (not
// interlocked): a block is shared only among holders used by one thread at a
// time.

#include <cstdint>

class RStringData {
public:
  // Each returns a new block with count 0, or null (see the rules per call).
  static RStringData *Create(const char *text);
  static RStringData *CreatePart(const char *text, int n);
  static RStringData *CreateConcat(const char *a, const char *b);
  static RStringData *CreateEmpty(int n);

  int32_t RefCounter() const { return _count; }
  int32_t Size() const { return _size; }
  char *Text() { return reinterpret_cast<char *>(this + 1); }
  const char *Text() const { return reinterpret_cast<const char *>(this + 1); }

  void AddRef() { ++_count; }
  // count - 1; the block is freed when the count was 1.
  void Release();

private:
  static RStringData *Allocate(int size);
  RStringData() = default;

  int32_t _count = 0;
  int32_t _size = 0;
  // text follows the header
};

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
  RString &operator=(const char *text) { return *this = RString(text); }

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

  const char *Data() const;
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

// printf-style into a 1024-byte buffer (at most 1023 characters).
RString FormatString(const char *format, ...) __attribute__((format(printf, 1, 2)));
// "%d" into a 256-byte buffer.
RString IntToString(int value);
// Byte count as "999 B", "1.0 KB", "10 KB", "1.0 MB", ... "%.1f GB".
RString FormatByteSize(uint32_t bytes);

// The string hash of the banks and hash tables: h = h * 33 + byte (unsigned).
uint32_t HashString(const char *text);
// The same after folding 'A'..'Z' to lower case.
uint32_t HashStringNoCase(const char *text);
