// The preload list: files opened in advance when the server starts work.

#include "El/FileServer/preloadList.hpp"

#include <cstring>

#include "El/FileServer/fileServerST.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/globalAlive.hpp"
#include "Es/Platform/paths.hpp"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A "%x" field: white space, an optional sign, an optional "0x", at least
// one hexadecimal digit. Values beyond 32 bits become 0xFFFFFFFF; a minus
// sign negates the value modulo 2^32.
bool ParseHex(const char *&p, uint32_t &value) {
  while (IsSpace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigit(p[2]) >= 0) p += 2;
  if (HexDigit(*p) < 0) return false;
  uint64_t result = 0;
  bool overflow = false;
  for (int d; (d = HexDigit(*p)) >= 0; ++p) {
    result = result * 16 + static_cast<uint64_t>(d);
    if (result > 0xFFFFFFFFu) overflow = true, result = 0xFFFFFFFFu;
  }
  uint32_t v = static_cast<uint32_t>(result);
  value = overflow ? 0xFFFFFFFFu : (negative ? 0u - v : v);
  return true;
}

void FileServerKeepAlive() {
  if (GFileServer) GFileServer->Update();
}

} // namespace

bool ParsePreloadLine(const char *line, RString &name, uint32_t &start, uint32_t &size) {
  const char *colon = std::strchr(line, ':');
  if (!colon || colon == line) return false;
  const char *p = colon + 1;
  uint32_t first = 0, second = 0;
  if (!ParseHex(p, first)) return false;
  if (*p++ != ':') return false;
  if (!ParseHex(p, second)) return false;
  name.SetPart(line, static_cast<int>(colon - line));
  start = first;
  size = second;
  return true;
}

bool IsPreloadNameInside(const char *name) {
  return name[0] != '/' && !Platform::HasParentComponent(name);
}

void FileServerST::LoadPreloadList() {
  if (_preloadStarted.exchange(true)) return;
  // One keep-alive function serves the process's server, whichever server
  // reads its list first.
  static std::atomic<bool> registered{false};
  if (!registered.exchange(true)) GetGlobalAlive()->Add(FileServerKeepAlive);
  ProcessPreloadList(PreloadListName);
}

int ReadPreloadList(QIStream &in, const PreloadEntryFunction &entry) {
  int lines = 0;
  char line[1024];
  while (!in.AtEnd() && !in.Failed()) {
    bool terminated = in.ReadLine(line, sizeof(line));
    if (line[0] != 0 && line[0] != '#') {
      ++lines;
      RString name;
      uint32_t start = 0, size = 0;
      // Names lead to files of the working folder only.
      if (ParsePreloadLine(line, name, start, size) && IsPreloadNameInside(name)) {
        if (!entry(name, start, size)) break;
      }
    }
    if (!terminated) break;
  }
  return lines;
}

void FileServerST::ProcessPreloadList(const char *listName) {
  RequestFile(1, RString(listName), 0, 0xFFFFFFFEu);

  // A loaded bank whose prefix matches the name may supply the list.
  QIFStreamB in;
  in.AutoOpen(listName);
  if (in.Failed() || in.DataSize() == 0) return;

  int priority = 100;
  int lines = ReadPreloadList(in, [&](const RString &name, uint32_t start, uint32_t size) {
    uint32_t fileSize = QIFStreamB::FileSize(name);
    if (size > fileSize) size = fileSize;
    if (static_cast<uint32_t>(_cacheLimit) < size) {
      LogDebugLine("Max. preload capacity reached");
      return false;
    }
    if (size != 0) {
      PreloadFile(priority, name, start, size);
      ++priority;
    }
    return true;
  });
  if (lines > 0) ProcessRequests(-1, false);
}
