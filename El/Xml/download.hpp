#pragma once
// Blocking HTTP downloads of a whole body, to a file or to a memory block.
// Each download loads the platform's internet library by name, looks every
// entry point up by name right before its use and unloads the library at
// the end; a missing library or entry point fails the download. Nothing is
// kept between downloads, and every request asks the server for a fresh
// copy. Several downloads may run at once on different threads.
//
// Without a proxy from the caller, the user's proxy settings are read from
// the registry store (HKEY_CURRENT_USER, "...\Internet Settings":
// ProxyEnable, ProxyServer, ProxyOverride).
#include <cstdint>
#include <memory>

#include "Es/Platform/internet.hpp"

// Bounds of one download: a body longer than maxBytes (when positive), or
// a read that would start once the monotonic clock (Platform::TickCount)
// has passed deadlineMs (when hasDeadline), fails the download.
struct DownloadLimits {
  int64_t maxBytes = 0;
  bool hasDeadline = false;
  uint32_t deadlineMs = 0;
};

// One download's connection: the library, the session and URL handles, and
// a 256-byte read buffer handed out a byte at a time.
class InternetSession {
public:
  explicit InternetSession(const Platform::InternetLibrary *library) : _library(library) {}
  ~InternetSession() { Close(); }
  InternetSession(const InternetSession &) = delete;
  InternetSession &operator=(const InternetSession &) = delete;

  // Prepares the session; failures only set the error flag (with a debug
  // line for a failed platform call).
  void Open(const char *url, const char *proxy);
  // The next byte (0-255), or -1 at the end of the data or on error.
  int ReadByte();
  // Closes the URL handle, then the session handle.
  void Close();

  // Applies from the next read on.
  void SetLimits(const DownloadLimits &limits) { _limits = limits; }

  bool Failed() const { return _error; }
  bool Ended() const { return _end; }

private:
  const Platform::InternetLibrary *_library;
  Platform::InternetHandle _internet = nullptr;
  Platform::InternetHandle _url = nullptr;
  uint8_t _buffer[256] = {};
  uint32_t _position = 0;
  uint32_t _size = 0;
  DownloadLimits _limits;
  int64_t _received = 0;
  bool _error = false;
  bool _end = false;
};

// Stores the body in the file (under a temporary name, renamed on success):
// true when the whole body was written. A failed download leaves no file.
bool DownloadToFile(const char *url, const char *fileName, const char *proxy = nullptr,
                    const DownloadLimits &limits = {});
// The body in a fixed block of the platform's global memory, which the
// caller frees with Platform::GlobalFree (its capacity may exceed size), or
// null. size is set to 0 first and to the body's length on success.
void *DownloadToMemory(const char *url, int32_t &size, const char *proxy = nullptr, const DownloadLimits &limits = {});
