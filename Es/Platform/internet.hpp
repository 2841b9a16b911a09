#pragma once
// The internet library of the platform, over libcurl: the five calls the
// download functions make, reached as a library that a download loads by
// name ("winInet.dll") and whose entry points it looks up by name.
//
// - Sessions carry the agent name and the proxy rules: a named proxy
//   (access type 3) with a bypass list of ';'-separated host patterns, where
//   "<local>" stands for host names without a dot; the preconfigured type
//   (0) takes the proxy settings of the environment (http_proxy, no_proxy,
//   ...); the direct type (1) uses no proxy.
// - Only http and https URLs are fetched (redirects too); TLS certificates
//   and host names are verified. An answer with an error status (400 and
//   above) fails the request: its body is never handed out.
// - The reload flag sends no-cache request headers.
// - A read hands out at most 256 bytes.
// - Time-outs are the layer's own: connecting, and a stall (no bytes from
//   the server) that ends the transfer with an error instead of waiting for
//   ever.
#include <cstdint>
#include <memory>
#include <string_view>

namespace Platform {

struct InternetHandleData;
using InternetHandle = InternetHandleData *;

constexpr uint32_t InternetOpenTypePreconfig = 0;
constexpr uint32_t InternetOpenTypeDirect = 1;
constexpr uint32_t InternetOpenTypeProxy = 3;
constexpr uint32_t InternetFlagReload = 0x80000000;
constexpr uint32_t InternetFlagNoUi = 0x00000200;

// Error codes of the internet calls.
constexpr uint32_t ErrorInternetTimeout = 12002;
constexpr uint32_t ErrorInternetInvalidUrl = 12005;
constexpr uint32_t ErrorInternetUnrecognizedScheme = 12006;
constexpr uint32_t ErrorInternetNameNotResolved = 12007;
constexpr uint32_t ErrorInternetCannotConnect = 12029;
constexpr uint32_t ErrorInternetConnectionAborted = 12030;
constexpr uint32_t ErrorInternetSecureFailure = 12175;
// The server answered with an error status (400 or above).
constexpr uint32_t ErrorInternetHttpStatus = 12003;

// The entry points, by the names a download looks them up with.
using InternetOpenAFunction = InternetHandle (*)(const char *agent, uint32_t accessType, const char *proxy,
                                                  const char *bypass, uint32_t flags);
// Writes the canonical URL (zero-terminated) into buffer of *length bytes
// and sets *length to its length; when it does not fit, fails with error 122
// and sets *length to the bytes needed.
using InternetCanonicalizeUrlAFunction = bool (*)(const char *url, char *buffer, uint32_t *length, uint32_t flags);
// Sends the request and waits for the start of the answer. Extra request
// headers are not taken (the downloads send none); the context is unused.
using InternetOpenUrlAFunction = InternetHandle (*)(InternetHandle session, const char *url, const char *headers,
                                                     uint32_t headersLength, uint32_t flags, uintptr_t context);
// Up to toRead bytes of the body (at most 256); *read 0 with true at its end.
using InternetReadFileFunction = bool (*)(InternetHandle file, void *buffer, uint32_t toRead, uint32_t *read);
using InternetCloseHandleFunction = bool (*)(InternetHandle handle);

class InternetLibrary {
public:
  // The library of that name (compared ignoring ASCII case), or null with
  // error 126.
  static std::unique_ptr<InternetLibrary> Load(std::string_view name);
  // The entry point of that name, or null with error 127.
  void *Symbol(const char *name) const;
  template <class Function> Function Get(const char *name) const {
    return reinterpret_cast<Function>(Symbol(name));
  }
};

struct InternetTimeouts {
  int32_t connectMs = 30000;
  // No bytes from the server for this long ends the transfer.
  int32_t stallMs = 60000;
};
void SetInternetTimeouts(const InternetTimeouts &timeouts);
InternetTimeouts GetInternetTimeouts();

} // namespace Platform
