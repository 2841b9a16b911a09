#include "Es/Strings/rString.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "Es/Strings/crt.hpp"

// Blocks ----------------------------------------------------------------------

RStringData *RStringData::Allocate(int size) {
  void *memory = ::operator new(sizeof(RStringData) + static_cast<size_t>(size));
  RStringData *data = new (memory) RStringData();
  data->_size = size;
  data->Text()[0] = 0;
  return data;
}

void RStringData::Release() {
  if (--_count == 0) {
    this->~RStringData();
    ::operator delete(static_cast<void *>(this));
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
  std::vsnprintf(buffer, sizeof(buffer), format, argptr);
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
    unsigned char c = *s;
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    h = h * 33u + c;
  }
  return h;
}
