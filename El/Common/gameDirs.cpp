/*
 * Builds the paths of profile and settings folders and turns profile names into folder names and
 * back. The documents folder is the root of the profile paths, and an empty result from it makes
 * the functions that build on it give up. GetUserDir encodes a name to find its folder, and
 * ForEachUser decodes the folder names it lists, so the two codecs must stay exact opposites.
 * Changing the kept characters or the escape form would separate existing profiles from their
 * folders.
 */
#include "El/Common/gameDirs.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/appInfo.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/userFolders.hpp"
#include "Es/Strings/crt.hpp"

namespace {

constexpr size_t MaxFileName = 259;

bool KeptInFileName(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '@') return true;
  // strchr also finds the terminating zero of the list, so a zero byte is ruled out first.
  return c != 0 && std::strchr("!#$&'()+,-=[]^_{}~", c) != nullptr;
}

// Upper-case digits give -1, so "%2E" is not an escape and stays as it stands, while "%2e" becomes
// a dot.
int LowerHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

} // namespace

RString GetMyDocumentsDir() {
  std::string path;
  if (!Platform::GetDocumentsFolder(path)) {
    FailedCheck("gameDirs", 193, "Cannot access My Documents");
    return RString();
  }
  // The callers append folder names directly, so the path must end in exactly one added or
  // existing slash.
  if (path.empty() || path.back() != '/') path += '/';
  return RString(path.c_str());
}

RString GetDefaultUserName() {
  std::string name;
  if (!Platform::GetUserName(name) || name.empty()) return RString("Player");
  // The name as the system's call gave it: at most 256 bytes.
  if (name.size() > 256) name.resize(256);
  return RString(name.c_str());
}

RString GetUserDir(const RString &name) {
  RString documents = GetMyDocumentsDir();
  if (documents.IsEmpty()) return RString();
  // The default profile has its own folder outside the others, so its name must be caught before
  // any encoding.
  if (stricmp(name.Data(), GetDefaultUserName().Data()) == 0)
    return RString(documents.Data(), GetProfileFolderName().Data());
  std::string other = std::string(documents.Data()) + GetOtherProfilesFolderName().Data() + "/" +
                      EncodeFileName(name).Data();
  return RString(other.c_str());
}

RString GetCurrentUserDir() {
  RString documents = GetMyDocumentsDir();
  if (documents.IsEmpty()) return RString();
  return RString(documents.Data(), GetProfileFolderName().Data());
}

bool ForEachUser(ForEachUserFunction function, void *context) {
  RString documents = GetMyDocumentsDir();
  if (documents.IsEmpty()) return false;
  RString defaultFolder(documents.Data(), GetProfileFolderName().Data());
  // The callback runs only after both folder checks pass; a false answer from it goes on to the
  // other profiles.
  if (Platform::FolderExists(defaultFolder.Data()) && Platform::IsReadWriteAccessible(defaultFolder.Data()) &&
      function(GetDefaultUserName(), context))
    return true;
  std::string others = std::string(documents.Data()) + GetOtherProfilesFolderName().Data();
  std::vector<Platform::FolderEntry> entries;
  // A failed listing gives the same false as a search in which no profile was accepted.
  if (!Platform::ListFolder(others, "*.*", entries)) return false;
  for (const Platform::FolderEntry &entry : entries) {
    // EncodeFileName writes a dot as "%2e", so this skip cannot hide a folder it named.
    if (!entry.isFolder || entry.name.empty() || entry.name[0] == '.') continue;
    if (function(DecodeFileName(RString(entry.name.c_str())), context)) return true;
  }
  return false;
}

bool GetLocalSettingsDir(char *buffer, size_t size) {
  std::string path;
  if (!Platform::GetLocalAppDataFolder(path)) {
    FailedCheck("gameDirs", 211, "Cannot access Local settings Application data");
    return false;
  }
  if (path.empty() || path.back() != '/') path += '/';
  path += "Yorv 2";
  // The extra byte is the terminating zero: 259 characters just fit a 260-byte buffer. On failure
  // the buffer is left untouched.
  if (path.size() + 1 > size) return false;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return true;
}

RString EncodeFileName(const RString &name) {
  static const char Hex[] = "0123456789abcdef";
  std::string out;
  for (const char *p = name.Data(); *p; ++p) {
    // Unsigned, so that bytes from 128 up give a table index of 0 to 15 in the shift below.
    unsigned char c = static_cast<unsigned char>(*p);
    if (KeptInFileName(c)) {
      // Each item is added whole or not at all, so the limit never cuts an escape in two. For
      // example, "A.b%" becomes "A%2eb%%".
      if (out.size() + 1 > MaxFileName) break;
      out += char(c);
    } else if (c == '%') {
      if (out.size() + 2 > MaxFileName) break;
      out += "%%";
    } else {
      if (out.size() + 3 > MaxFileName) break;
      out += '%';
      out += Hex[c >> 4];
      out += Hex[c & 15];
    }
  }
  return RString(out.c_str());
}

RString DecodeFileName(const RString &name) {
  std::string out;
  const char *p = name.Data();
  while (*p && out.size() < MaxFileName) {
    // The double percent must be tested first and consumed as a pair: "%%41" decodes to "%41", not
    // to "%A".
    if (p[0] == '%' && p[1] == '%') {
      out += '%';
      p += 2;
    } else if (p[0] == '%' && LowerHexDigit(p[1]) >= 0 && LowerHexDigit(p[2]) >= 0) {
      // "%2e" gives 2 * 16 + 14 = 46, the dot. At the end of the name the zero byte fails the
      // digit test, so nothing is read past it.
      char c = char(LowerHexDigit(p[1]) * 16 + LowerHexDigit(p[2]));
      if (c == 0) break; // a zero byte ends the name
      out += c;
      p += 3;
    } else {
      out += *p++;
    }
  }
  return RString(out.c_str());
}
