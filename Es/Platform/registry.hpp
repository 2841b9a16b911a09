#pragma once
// The registry store: one file-backed store of keys and typed values shared
// by the programs (the installer writes it, the converters read it).
//
// Key paths are written as on Windows ("HKEY_LOCAL_MACHINE\SOFTWARE\X\Y") and
// compared ignoring ASCII case, as are value names. Values are strings,
// numbers (32-bit, DWORD) or binary blobs.
//
// The store lives in the file named by the environment variable CT_REGISTRY,
// else in content-tools/registry.txt under $XDG_CONFIG_HOME (or ~/.config).
// Every write reads the file, changes it and renames a new file over it under
// a lock, so concurrent readers see the old or the new store, never a part.
//
// File format (text, one item per line, LF or CR LF):
//   ; comment              lines beginning with ';' or '#'
//   [key path]             starts a key
//   name=string:text       a string value
//   name=number:123        a number value (decimal, 0..4294967295)
//   name=binary:01ab       a binary value (hex pairs)
// The default value of a key has an empty name (the line begins with '=').
// Control bytes, '%' and, in names, '=', '[' and ']' are written as %XX.
// The file is outside data: lines that do not parse are skipped.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

enum class RegistryType : uint8_t { String, Number, Binary };

struct RegistryValue {
  RegistryType type = RegistryType::String;
  std::string text;           // String
  uint32_t number = 0;        // Number
  std::vector<uint8_t> bytes; // Binary

  static RegistryValue String(std::string_view text);
  static RegistryValue Number(uint32_t number);
  static RegistryValue Binary(std::vector<uint8_t> bytes);
  bool operator==(const RegistryValue &other) const;
};

enum class RegistryStatus {
  Ok,
  MissingKey,   // the key does not exist
  MissingValue, // the key exists, the value does not
  WrongType,    // the value exists with another type
  Failed,       // the store could not be read or written
};

// The store in memory, with the parser and the writer of its file format.
class RegistryData {
public:
  // Reads the text; returns the number of lines that were skipped as
  // malformed (0 for a clean file). Replaces the current contents.
  int Parse(std::string_view text);
  std::string Serialize() const;

  // A key exists when it was created or when a key below it exists.
  bool HasKey(std::string_view key) const;
  // An empty key path is refused (false).
  bool CreateKey(std::string_view key);
  // Removes the key with every key below it.
  RegistryStatus DeleteKey(std::string_view key);
  RegistryStatus Get(std::string_view key, std::string_view name, RegistryValue &value) const;
  // Creates the key when needed.
  bool Set(std::string_view key, std::string_view name, const RegistryValue &value);
  RegistryStatus DeleteValue(std::string_view key, std::string_view name);
  // The names of the keys directly below a key, and of a key's values.
  std::vector<std::string> SubkeyNames(std::string_view key) const;
  std::vector<std::string> ValueNames(std::string_view key) const;

  bool operator==(const RegistryData &other) const { return Serialize() == other.Serialize(); }

private:
  struct Key {
    std::string path;
    std::vector<std::pair<std::string, RegistryValue>> values;
  };
  Key *FindKey(std::string_view key);
  const Key *FindKey(std::string_view key) const;
  std::vector<Key> _keys; // in the order they were created
};

// The key path in its stored form: backslash runs collapsed, no leading or
// trailing backslash.
std::string NormalizeRegistryKey(std::string_view key);

// The host path of the store's file ("" when no location can be found).
std::string RegistryLocation();

// ---- the shared store ------------------------------------------------------
RegistryStatus RegistryRead(std::string_view key, std::string_view name, RegistryValue &value);
RegistryStatus RegistryReadString(std::string_view key, std::string_view name, std::string &text);
RegistryStatus RegistryReadNumber(std::string_view key, std::string_view name, uint32_t &number);
RegistryStatus RegistryReadBinary(std::string_view key, std::string_view name, std::vector<uint8_t> &bytes);
bool RegistryKeyExists(std::string_view key);
bool RegistrySubkeys(std::string_view key, std::vector<std::string> &names);

RegistryStatus RegistryWrite(std::string_view key, std::string_view name, const RegistryValue &value);
RegistryStatus RegistryWriteString(std::string_view key, std::string_view name, std::string_view text);
RegistryStatus RegistryWriteNumber(std::string_view key, std::string_view name, uint32_t number);
RegistryStatus RegistryWriteBinary(std::string_view key, std::string_view name, const std::vector<uint8_t> &bytes);
RegistryStatus RegistryCreateKey(std::string_view key);
RegistryStatus RegistryDeleteValue(std::string_view key, std::string_view name);
RegistryStatus RegistryDeleteKey(std::string_view key);

} // namespace Platform
