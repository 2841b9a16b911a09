/*
 * Keeps keys with typed values in one text file and answers reads and changes on it. Nothing is
 * cached between calls: a read loads the file into a fresh RegistryData through LoadStore, and a
 * change goes through ChangeStore, which loads, edits and rewrites the whole file under a lock.
 * Readers take no lock and rely on the file being replaced as a whole. Key paths are normalized
 * before they are looked up, and key and value names match without ASCII case. A key may exist
 * merely because a longer stored path runs through it.
 */
#include "Es/Platform/registry.hpp"

#include "Es/Platform/debugOutput.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/folderListings.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Strings/crt.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <unordered_map>

namespace Platform {

// ---- values ------------------------------------------------------------------

RegistryValue RegistryValue::String(std::string_view text) {
  RegistryValue v;
  v.type = RegistryType::String;
  v.text.assign(text);
  return v;
}

RegistryValue RegistryValue::Number(uint32_t number) {
  RegistryValue v;
  v.type = RegistryType::Number;
  v.number = number;
  return v;
}

RegistryValue RegistryValue::Binary(std::vector<uint8_t> bytes) {
  RegistryValue v;
  v.type = RegistryType::Binary;
  v.bytes = std::move(bytes);
  return v;
}

bool RegistryValue::operator==(const RegistryValue &other) const {
  // Only the member that belongs to the type takes part; whatever the other members hold is
  // ignored.
  if (type != other.type) return false;
  switch (type) {
  case RegistryType::String: return text == other.text;
  case RegistryType::Number: return number == other.number;
  case RegistryType::Binary: return bytes == other.bytes;
  }
  return false;
}

// ---- text format -------------------------------------------------------------

namespace {

const char *const HexDigits = "0123456789ABCDEF";
// The largest store file read; anything bigger is not a store we wrote.
constexpr uint64_t MaxStoreSize = 64u << 20;

// Control characters would break the line structure, and '%' starts an escape. Names also escape
// the characters that mark sections, comments and the end of a name: a=b is written as a%3Db.
// Bytes from 0x80 up pass unchanged.
bool MustEscape(unsigned char c, bool inName) {
  if (c < 0x20 || c == 0x7f || c == '%') return true;
  return inName && (c == '=' || c == '[' || c == ']' || c == ';' || c == '#');
}

void AppendEscaped(std::string &out, std::string_view text, bool inName) {
  for (char ch : text) {
    // char may be signed, and a negative value would give a negative index into HexDigits.
    unsigned char c = static_cast<unsigned char>(ch);
    if (MustEscape(c, inName)) {
      out += '%';
      out += HexDigits[c >> 4];
      out += HexDigits[c & 15];
    } else {
      out += ch;
    }
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Unescape(std::string_view text, std::string &out) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both digits must be there: "%41" passes with i + 2 = 2 below size 3, while "%4" is refused.
    // On failure out holds the part decoded so far, so callers must not use it.
    if (i + 2 >= text.size()) return false;
    int hi = HexValue(text[i + 1]);
    int lo = HexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>((hi << 4) | lo);
    i += 2;
  }
  return true;
}

bool ParseNumber(std::string_view text, uint32_t &number) {
  // Ten digits are enough for 4294967295 and cannot overflow the 64-bit sum; 4294967296 is then
  // refused by the range test. Signs and blanks are refused too, and number is written only on
  // success.
  if (text.empty() || text.size() > 10) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFull) return false;
  number = static_cast<uint32_t>(value);
  return true;
}

bool ParseBinary(std::string_view text, std::vector<uint8_t> &bytes) {
  // Two digits make one byte, so an odd length is malformed. Empty text is valid and gives an
  // empty value, which is how Serialize writes one.
  if (text.size() % 2 != 0) return false;
  bytes.clear();
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes.push_back(static_cast<uint8_t>((hi << 4) | lo));
  }
  return true;
}

// The tags match exactly, case included. The type is set before the rest is parsed, so after a
// false result value may be half filled and has to be discarded.
bool ParseValue(std::string_view text, RegistryValue &value) {
  constexpr std::string_view StringTag = "string:", NumberTag = "number:", BinaryTag = "binary:";
  if (text.substr(0, StringTag.size()) == StringTag) {
    value.type = RegistryType::String;
    return Unescape(text.substr(StringTag.size()), value.text);
  }
  if (text.substr(0, NumberTag.size()) == NumberTag) {
    value.type = RegistryType::Number;
    return ParseNumber(text.substr(NumberTag.size()), value.number);
  }
  if (text.substr(0, BinaryTag.size()) == BinaryTag) {
    value.type = RegistryType::Binary;
    return ParseBinary(text.substr(BinaryTag.size()), value.bytes);
  }
  return false;
}

// True when path names key itself or a key below it.
bool IsSameOrBelow(std::string_view path, std::string_view key) {
  if (path.size() < key.size()) return false;
  if (CompareNoCase(path.substr(0, key.size()), key) != 0) return false;
  // The match must end at a component boundary: "A\BC" begins with "A\B" but is not below it. Both
  // arguments are expected in normalized form.
  return path.size() == key.size() || path[key.size()] == '\\';
}

} // namespace

std::string NormalizeRegistryKey(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  bool pending = false;
  for (char c : key) {
    if (c == '\\') {
      pending = !out.empty();
      continue;
    }
    if (pending) out += '\\';
    pending = false;
    out += c;
  }
  return out;
}

// Replaces the current content and returns the number of malformed lines. Such lines are skipped
// one by one, so one bad line does not cost the rest of the file.
int RegistryData::Parse(std::string_view text) {
  _keys.clear();
  // Lookups by folded name keep the parse linear however many keys and
  // values the file holds.
  std::unordered_map<std::string, size_t> keyIndex;
  // Runs parallel to _keys: entry i maps the folded value names of _keys[i] to their positions.
  // Both must grow together. The folding has to agree with CompareNoCase, or a name could be
  // stored twice while lookups find just the first.
  std::vector<std::unordered_map<std::string, size_t>> valueIndex;
  int skipped = 0;
  // An index rather than a pointer, because _keys may move its elements as it grows. SIZE_MAX
  // means that no key is open.
  size_t current = SIZE_MAX;
  size_t pos = 0;
  std::string name;
  std::string keyPath;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;

    if (line[0] == '[') {
      current = SIZE_MAX; // values after a broken key line belong to no key
      if (line.size() < 2 || line.back() != ']' || !Unescape(line.substr(1, line.size() - 2), keyPath)) {
        ++skipped;
        continue;
      }
      std::string path = NormalizeRegistryKey(keyPath);
      if (path.empty()) {
        ++skipped;
        continue;
      }
      // A section that appears twice, even in different case, continues the first one and keeps
      // the first spelling.
      auto [it, added] = keyIndex.emplace(AsciiLowerCopy(path), _keys.size());
      if (added) {
        _keys.push_back(Key{path, {}});
        valueIndex.emplace_back();
      }
      current = it->second;
      continue;
    }

    size_t eq = line.find('=');
    RegistryValue value;
    // The first '=' ends the name, which works because names are written with '=' escaped; the
    // value may contain more of them. In a=string:b=c the name is a and the text is b=c.
    if (current == SIZE_MAX || eq == std::string_view::npos || !Unescape(line.substr(0, eq), name) ||
        !ParseValue(line.substr(eq + 1), value)) {
      ++skipped;
      continue;
    }
    auto &values = _keys[current].values;
    // When a name is repeated in a key, the last value wins but stays at the place and in the
    // spelling of the first.
    auto [it, added] = valueIndex[current].emplace(AsciiLowerCopy(name), values.size());
    if (added)
      values.emplace_back(name, std::move(value));
    else
      values[it->second].second = std::move(value);
  }
  return skipped;
}

std::string RegistryData::Serialize() const {
  // Parse skips this line as a comment. Comments and malformed lines of a loaded file are not held
  // in _keys, so they do not reappear in the output.
  std::string out = "; registry store of the content tools\n";
  for (const Key &key : _keys) {
    // The section line is written even for a key without values, so an empty key survives a save
    // and load.
    out += '[';
    AppendEscaped(out, key.path, true);
    out += "]\n";
    for (const auto &[name, value] : key.values) {
      AppendEscaped(out, name, true);
      switch (value.type) {
      case RegistryType::String:
        out += "=string:";
        // Text after the tag needs only the basic escapes, since the line is split at its first
        // '='. A final carriage return is escaped as well, so Parse does not strip it as part of
        // the line end.
        AppendEscaped(out, value.text, false);
        break;
      case RegistryType::Number:
        out += "=number:";
        out += std::to_string(value.number);
        break;
      case RegistryType::Binary:
        out += "=binary:";
        for (uint8_t b : value.bytes) {
          out += HexDigits[b >> 4];
          out += HexDigits[b & 15];
        }
        break;
      }
      out += '\n';
    }
  }
  return out;
}

// Finds only keys that have an entry of their own, and expects a normalized path. The pointer is
// good until _keys is changed.
RegistryData::Key *RegistryData::FindKey(std::string_view key) {
  for (Key &k : _keys)
    if (CompareNoCase(k.path, key) == 0) return &k;
  return nullptr;
}

const RegistryData::Key *RegistryData::FindKey(std::string_view key) const {
  for (const Key &k : _keys)
    if (CompareNoCase(k.path, key) == 0) return &k;
  return nullptr;
}

bool RegistryData::HasKey(std::string_view key) const {
  std::string path = NormalizeRegistryKey(key);
  if (path.empty()) return false;
  // With just A\B\C stored, A\B exists too although FindKey finds no entry for it.
  for (const Key &k : _keys)
    if (IsSameOrBelow(k.path, path)) return true;
  return false;
}

bool RegistryData::CreateKey(std::string_view key) {
  std::string path = NormalizeRegistryKey(key);
  if (path.empty()) return false;
  // Parents get no entries of their own; HasKey derives them from the longer path. Creating an
  // existing key succeeds and changes nothing.
  if (!FindKey(path)) _keys.push_back(Key{path, {}});
  return true;
}

RegistryStatus RegistryData::DeleteKey(std::string_view key) {
  std::string path = NormalizeRegistryKey(key);
  if (!HasKey(path)) return RegistryStatus::MissingKey;
  // The whole subtree goes. A parent that existed only through the deleted path disappears with
  // it: if A\B was the sole entry, A is missing afterwards as well.
  std::erase_if(_keys, [&](const Key &k) { return IsSameOrBelow(k.path, path); });
  return RegistryStatus::Ok;
}

RegistryStatus RegistryData::Get(std::string_view key, std::string_view name, RegistryValue &value) const {
  std::string path = NormalizeRegistryKey(key);
  const Key *k = FindKey(path);
  // A key that exists only through longer paths has no values, so the answer is MissingValue
  // rather than MissingKey. value is written only on Ok.
  if (!k) return HasKey(path) ? RegistryStatus::MissingValue : RegistryStatus::MissingKey;
  for (const auto &entry : k->values) {
    if (CompareNoCase(entry.first, name) == 0) {
      value = entry.second;
      return RegistryStatus::Ok;
    }
  }
  return RegistryStatus::MissingValue;
}

bool RegistryData::Set(std::string_view key, std::string_view name, const RegistryValue &value) {
  std::string path = NormalizeRegistryKey(key);
  // This fails just for an empty path. Otherwise it guarantees an entry, so the FindKey below
  // cannot return null.
  if (!CreateKey(path)) return false;
  Key *k = FindKey(path);
  for (auto &entry : k->values) {
    if (CompareNoCase(entry.first, name) == 0) {
      entry.second = value;
      return true;
    }
  }
  k->values.emplace_back(std::string(name), value);
  return true;
}

RegistryStatus RegistryData::DeleteValue(std::string_view key, std::string_view name) {
  std::string path = NormalizeRegistryKey(key);
  Key *k = FindKey(path);
  if (!k) return HasKey(path) ? RegistryStatus::MissingValue : RegistryStatus::MissingKey;
  size_t before = k->values.size();
  std::erase_if(k->values, [&](const auto &entry) { return CompareNoCase(entry.first, name) == 0; });
  // Comparing the sizes tells whether anything was removed. The key keeps its entry even when its
  // last value is gone.
  return k->values.size() == before ? RegistryStatus::MissingValue : RegistryStatus::Ok;
}

std::vector<std::string> RegistryData::SubkeyNames(std::string_view key) const {
  std::string path = NormalizeRegistryKey(key);
  std::vector<std::string> names;
  for (const Key &k : _keys) {
    // The length test leaves out the key itself. An empty key gives no names, because stored paths
    // never begin with the backslash that IsSameOrBelow looks for.
    if (k.path.size() <= path.size() || !IsSameOrBelow(k.path, path)) continue;
    std::string_view rest = std::string_view(k.path).substr(path.size() + 1);
    // Only the next component counts. For key A, the paths A\B\C and A\b\D give the single name B,
    // in the spelling met first.
    rest = rest.substr(0, rest.find('\\'));
    bool known = false;
    for (const std::string &n : names)
      if (CompareNoCase(n, rest) == 0) known = true;
    if (!known) names.emplace_back(rest);
  }
  return names;
}

std::vector<std::string> RegistryData::ValueNames(std::string_view key) const {
  std::vector<std::string> names;
  // An unknown key and a key without values both give an empty list.
  if (const Key *k = FindKey(NormalizeRegistryKey(key)))
    for (const auto &entry : k->values) names.push_back(entry.first);
  return names;
}

// ---- the shared store ----------------------------------------------------------

std::string RegistryLocation() {
  const char *explicitPath = std::getenv("CT_REGISTRY");
  // The explicit path wins and is taken as it stands, relative or not. The two folder variables
  // count only when they begin with '/'. If nothing fits, the empty result makes LoadStore and
  // ChangeStore fail.
  if (explicitPath && *explicitPath) return explicitPath;
  const char *config = std::getenv("XDG_CONFIG_HOME");
  if (config && config[0] == '/') return std::string(config) + "/content-tools/registry.txt";
  const char *home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/content-tools/registry.txt";
  return std::string();
}

namespace {

// Loads the store; a missing file is an empty store.
bool LoadStore(const std::string &location, RegistryData &data) {
  data = RegistryData();
  if (location.empty()) return false;
  FileHandle file = OpenRead(location);
  if (file == InvalidFile) {
    uint32_t code = GetLastError();
    // A missing file or folder has to succeed, or the first write could never create the store.
    // Other errors fail, which keeps ChangeStore from replacing a store it could not read.
    return code == ErrorFileNotFound || code == ErrorPathNotFound;
  }
  uint64_t size = 0;
  if (!GetFileSize(file, size) || size > MaxStoreSize) {
    CloseFile(file);
    return false;
  }
  std::string text(static_cast<size_t>(size), '\0');
  int64_t read = ReadFileAt(file, text.data(), text.size(), 0);
  CloseFile(file);
  if (read < 0) return false;
  // The read may return fewer bytes than the size asked for, and the zero bytes left over must not
  // reach the parser.
  text.resize(static_cast<size_t>(read));
  if (int skipped = data.Parse(text)) {
    char line[64];
    std::snprintf(line, sizeof line, "Registry store: %d malformed lines skipped\n", skipped);
    DebugOutput(line);
  }
  return true;
}

// Runs a change of the store under the writers' lock and writes the result
// through a temporary file.
template <class Change> RegistryStatus ChangeStore(Change change) {
  std::string location = RegistryLocation();
  if (location.empty()) return RegistryStatus::Failed;
  // Resolved once, so the folder that is locked, the file that is loaded and the file that is
  // written all come from the same path.
  std::string host = ResolvePath(location);
  std::string folder = HostParentFolder(host);
  if (!folder.empty() && !CreateFolders(folder)) return RegistryStatus::Failed;

  // The writers lock the store's folder itself: no lock file is left beside
  // the store (the store is replaced by a rename, so it cannot hold the lock).
  int lock = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock < 0) return RegistryStatus::Failed;
  // Blocks until any other writer has finished; a signal merely restarts the wait.
  while (::flock(lock, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(lock);
      return RegistryStatus::Failed;
    }
  }
  RegistryData data;
  RegistryStatus status = RegistryStatus::Failed;
  // Loading must happen under the lock. Two writers that both loaded first would each write back
  // their own copy, and the later one would undo the other's change.
  if (LoadStore(host, data)) {
    status = change(data);
    // Any other status leaves the file alone, so deleting a value that does not exist writes
    // nothing.
    if (status == RegistryStatus::Ok) {
      std::string text = data.Serialize();
      if (!WriteFileAtomic(host, text.data(), text.size())) status = RegistryStatus::Failed;
    }
  }
  ::flock(lock, LOCK_UN);
  ::close(lock);
  return status;
}

} // namespace

RegistryStatus RegistryRead(std::string_view key, std::string_view name, RegistryValue &value) {
  RegistryData data;
  if (!LoadStore(RegistryLocation(), data)) return RegistryStatus::Failed;
  return data.Get(key, name, value);
}

namespace {
RegistryStatus ReadTyped(std::string_view key, std::string_view name, RegistryType type, RegistryValue &value) {
  RegistryStatus status = RegistryRead(key, name, value);
  // The typed readers below copy their result out only on Ok, so the caller's variable keeps its
  // old content on a wrong type or a missing value.
  if (status == RegistryStatus::Ok && value.type != type) return RegistryStatus::WrongType;
  return status;
}
} // namespace

RegistryStatus RegistryReadString(std::string_view key, std::string_view name, std::string &text) {
  RegistryValue value;
  RegistryStatus status = ReadTyped(key, name, RegistryType::String, value);
  if (status == RegistryStatus::Ok) text = std::move(value.text);
  return status;
}

RegistryStatus RegistryReadNumber(std::string_view key, std::string_view name, uint32_t &number) {
  RegistryValue value;
  RegistryStatus status = ReadTyped(key, name, RegistryType::Number, value);
  if (status == RegistryStatus::Ok) number = value.number;
  return status;
}

RegistryStatus RegistryReadBinary(std::string_view key, std::string_view name, std::vector<uint8_t> &bytes) {
  RegistryValue value;
  RegistryStatus status = ReadTyped(key, name, RegistryType::Binary, value);
  if (status == RegistryStatus::Ok) bytes = std::move(value.bytes);
  return status;
}

bool RegistryKeyExists(std::string_view key) {
  RegistryData data;
  // False also when the store cannot be loaded, not just when the key is missing.
  return LoadStore(RegistryLocation(), data) && data.HasKey(key);
}

bool RegistrySubkeys(std::string_view key, std::vector<std::string> &names) {
  RegistryData data;
  // False means that the store could not be loaded, and names is left alone. An unknown key
  // returns true with an empty list.
  if (!LoadStore(RegistryLocation(), data)) return false;
  names = data.SubkeyNames(key);
  return true;
}

RegistryStatus RegistryWrite(std::string_view key, std::string_view name, const RegistryValue &value) {
  return ChangeStore([&](RegistryData &data) {
    // Set refuses only a key path that is empty once normalized, and that is what MissingKey means
    // here; a key that does not exist yet is created.
    return data.Set(key, name, value) ? RegistryStatus::Ok : RegistryStatus::MissingKey;
  });
}

RegistryStatus RegistryWriteString(std::string_view key, std::string_view name, std::string_view text) {
  return RegistryWrite(key, name, RegistryValue::String(text));
}

RegistryStatus RegistryWriteNumber(std::string_view key, std::string_view name, uint32_t number) {
  return RegistryWrite(key, name, RegistryValue::Number(number));
}

RegistryStatus RegistryWriteBinary(std::string_view key, std::string_view name, const std::vector<uint8_t> &bytes) {
  return RegistryWrite(key, name, RegistryValue::Binary(bytes));
}

RegistryStatus RegistryCreateKey(std::string_view key) {
  // Creating a key that already exists also returns Ok, so the file is written again with the same
  // keys and values.
  return ChangeStore(
      [&](RegistryData &data) { return data.CreateKey(key) ? RegistryStatus::Ok : RegistryStatus::MissingKey; });
}

RegistryStatus RegistryDeleteValue(std::string_view key, std::string_view name) {
  return ChangeStore([&](RegistryData &data) { return data.DeleteValue(key, name); });
}

RegistryStatus RegistryDeleteKey(std::string_view key) {
  // Removes the key with everything below it in a single rewrite of the file, so readers see
  // either the whole subtree or none of it.
  return ChangeStore([&](RegistryData &data) { return data.DeleteKey(key); });
}

} // namespace Platform
