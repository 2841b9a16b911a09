/*
 * Fetches the body of a URL through WinINet and delivers it to a file or a memory block. Both
 * download functions load the library, open a session and pull bytes from ReadByte until it
 * answers -1. That value stands for the end of the data as well as for an error, so they ask
 * Failed() before keeping the result. The error flag is never cleared, so a failure holds for the
 * rest of that session.
 */
#include "El/Xml/download.hpp"

#include <cstring>

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/globalMemory.hpp"
#include "Es/Platform/registry.hpp"
#include "Es/Platform/sysSync.hpp"

namespace {

const char InternetSettingsKey[] =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
const char AgentName[] = "ZQGameEngine";
const char LibraryName[] = "winInet.dll";
// Must not exceed the session's _buffer, which also holds 256 bytes, because ReadByte passes this
// figure as the room available.
constexpr uint32_t ReadBufferSize = 256;
constexpr uint32_t FileBufferSize = 1024;
constexpr size_t FirstBlockSize = 64 * 1024;

// A registry text that a 256-byte buffer can hold.
bool ReadSetting(const char *name, std::string &text) {
  if (Platform::RegistryReadString(InternetSettingsKey, name, text) != Platform::RegistryStatus::Ok) return false;
  // A text of 255 characters passes and one of 256 does not, which leaves room for the terminator.
  // The text may have been overwritten even when the answer is false, so callers use it only on
  // true.
  return text.size() < 256;
}

} // namespace

void InternetSession::Open(const char *url, const char *proxy) {
  if (!_library) {
    _error = true;
    return;
  }
  std::string proxyText = proxy ? proxy : "";
  std::string bypass = "<local>";
  // Only a null proxy consults the registry. An empty string skips it and, with proxyText left
  // empty, selects the preconfigured access type below.
  if (!proxy && Platform::RegistryKeyExists(InternetSettingsKey)) {
    uint32_t enable = 0;
    if (Platform::RegistryReadNumber(InternetSettingsKey, "ProxyEnable", enable) == Platform::RegistryStatus::Ok &&
        enable != 0) {
      std::string text;
      if (ReadSetting("ProxyServer", text)) proxyText = text;
      if (ReadSetting("ProxyOverride", text)) bypass = text;
    }
  }

  auto open = _library->Get<Platform::InternetOpenAFunction>("InternetOpenA");
  if (!open) {
    _error = true;
    return;
  }
  if (!proxyText.empty())
    _internet = open(AgentName, Platform::InternetOpenTypeProxy, proxyText.c_str(), bypass.c_str(), 0);
  else
    _internet = open(AgentName, Platform::InternetOpenTypePreconfig, nullptr, nullptr, 0);
  if (!_internet) {
    _error = true;
    LogDebugLine("InternetOpen: Error %x", Platform::GetLastError());
    return;
  }

  auto canonicalize = _library->Get<Platform::InternetCanonicalizeUrlAFunction>("InternetCanonicalizeUrlA");
  if (!canonicalize) {
    _error = true;
    return;
  }
  char canonical[256];
  // Goes in as the buffer's capacity; a canonical URL that does not fit makes the call fail, and
  // with it the download.
  uint32_t length = sizeof(canonical);
  if (!canonicalize(url, canonical, &length, 0)) {
    _error = true;
    LogDebugLine("InternetCanonicalizeUrl: Error %x", Platform::GetLastError());
    return;
  }

  auto openUrl = _library->Get<Platform::InternetOpenUrlAFunction>("InternetOpenUrlA");
  if (!openUrl) {
    _error = true;
    return;
  }
  _url = openUrl(_internet, canonical, nullptr, 0, Platform::InternetFlagReload | Platform::InternetFlagNoUi, 0);
  if (!_url) {
    _error = true;
    LogDebugLine("InternetOpenUrl: Error %x", Platform::GetLastError());
  }
}

int InternetSession::ReadByte() {
  // Buffered bytes are handed out before any check, so a deadline that passes meanwhile takes
  // effect only when the buffer needs refilling.
  if (_position < _size) return _buffer[_position++];
  if (_end || _error) return -1;
  // The signed difference survives the wrap of the 32-bit clock: with a deadline of 0xFFFFFFF0 and
  // a clock of 0x10 it is 32, so the time is up; at 0xFFFFFFE0 it is -16 and reading goes on.
  if (_limits.hasDeadline && int32_t(Platform::TickCount() - _limits.deadlineMs) >= 0) {
    _error = true;
    LogDebugLine("InternetReadFile: time limit reached");
    return -1;
  }
  auto read = _library ? _library->Get<Platform::InternetReadFileFunction>("InternetReadFile") : nullptr;
  if (!read) {
    _error = true;
    return -1;
  }
  uint32_t got = 0;
  if (!read(_url, _buffer, ReadBufferSize, &got)) {
    _error = true;
    LogDebugLine("InternetReadFile: Error %x", Platform::GetLastError());
    return -1;
  }
  // A successful read of zero bytes is how WinINet signals the end of the body.
  if (got == 0) {
    _end = true;
    return -1;
  }
  _received += got;
  // The block that crosses the limit is dropped whole. With maxBytes 1000 and full reads, the
  // fourth brings the total to 1024 and fails after 768 bytes were handed out.
  if (_limits.maxBytes > 0 && _received > _limits.maxBytes) {
    _error = true;
    LogDebugLine("InternetReadFile: more than %lld bytes", static_cast<long long>(_limits.maxBytes));
    return -1;
  }
  _position = 0;
  _size = got;
  return _buffer[_position++];
}

// Handles are nulled once closed, so the destructor can call this again after an explicit Close.
void InternetSession::Close() {
  if (!_library) return;
  auto close = _library->Get<Platform::InternetCloseHandleFunction>("InternetCloseHandle");
  if (!close) return;
  if (_url) {
    close(_url);
    _url = nullptr;
  }
  if (_internet) {
    close(_internet);
    _internet = nullptr;
  }
}

bool DownloadToFile(const char *url, const char *fileName, const char *proxy, const DownloadLimits &limits) {
  // Declared before the session so that it is destroyed after it: the session's destructor still
  // needs the library to close its handles.
  std::unique_ptr<Platform::InternetLibrary> library = Platform::InternetLibrary::Load(LibraryName);
  InternetSession session(library.get());
  session.SetLimits(limits);
  session.Open(url, proxy);
  if (session.Failed()) return false;

  Platform::AtomicFileWriter file;
  if (!file.Open(fileName)) return false;
  uint8_t buffer[FileBufferSize];
  uint32_t used = 0;
  bool failed = false;
  for (;;) {
    int c = session.ReadByte();
    if (c < 0) break;
    // Flushes only when another byte arrives, so the last 1 to 1024 bytes are left for the write
    // after the loop.
    if (used == FileBufferSize) {
      if (!file.Write(buffer, used)) {
        failed = true;
        break;
      }
      used = 0;
    }
    buffer[used++] = uint8_t(c);
  }
  if (!failed && used > 0 && !file.Write(buffer, used)) failed = true;
  if (failed || session.Failed()) {
    file.Abort();
    return false;
  }
  return file.Commit();
}

void *DownloadToMemory(const char *url, int32_t &size, const char *proxy, const DownloadLimits &limits) {
  size = 0;
  std::unique_ptr<Platform::InternetLibrary> library = Platform::InternetLibrary::Load(LibraryName);
  InternetSession session(library.get());
  session.SetLimits(limits);
  session.Open(url, proxy);
  if (session.Failed()) return nullptr;

  size_t capacity = FirstBlockSize;
  auto *block = static_cast<uint8_t *>(Platform::GlobalAlloc(Platform::GmemFixed, capacity));
  if (!block) return nullptr;
  size_t used = 0;
  for (;;) {
    int c = session.ReadByte();
    if (c < 0) break;
    // A body of exactly 65536 bytes stays in the first block. Doubling ends at 1 GiB, as the next
    // step, 2^31, is above INT32_MAX; a longer body fails.
    if (used == capacity) {
      // The size is a signed 32-bit figure: the block never grows past it.
      size_t larger = capacity * 2;
      auto *grown = larger > size_t(INT32_MAX) ? nullptr
                                                 : static_cast<uint8_t *>(Platform::GlobalAlloc(Platform::GmemFixed, larger));
      if (!grown) {
        Platform::GlobalFree(block);
        return nullptr;
      }
      std::memcpy(grown, block, used);
      Platform::GlobalFree(block);
      block = grown;
      capacity = larger;
    }
    block[used++] = uint8_t(c);
  }
  if (session.Failed()) {
    Platform::GlobalFree(block);
    return nullptr;
  }
  // An empty body gives a non-null block with size 0; null is kept for failure.
  size = int32_t(used);
  return block;
}
