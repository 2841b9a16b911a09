/*
 * Offers a small set of download calls, looked up by name, on top of a libcurl that is opened at
 * run time. Loading the library binds the Curl function table, which the URL calls rely on. A
 * session handle only stores settings; opening a URL copies them into a new transfer and runs it
 * until an answer begins. Reads then drive the same transfer further through Pump, whose callbacks
 * fill a buffer that the reads empty. Nothing runs in the background: a transfer advances only
 * inside an open or a read.
 */
#include "Es/Platform/internet.hpp"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "Es/Platform/errors.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/wildcard.hpp"

namespace Platform {

namespace {

constexpr uint32_t MaxReadBytes = 256;

// The connect limit is read once when a URL is opened, the stall limit on each round of Pump, so a
// new stall limit also reaches transfers already under way.
std::atomic<int32_t> ConnectTimeoutMs{InternetTimeouts().connectMs};
std::atomic<int32_t> StallTimeoutMs{InternetTimeouts().stallMs};

// The steady clock does not jump when the system time is set, so idle times stay correct.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// libcurl's entry points. The library is opened when the download layer is
// loaded, not when the program starts: it brings some thirty libraries that
// a run without downloads never needs.
struct CurlFunctions {
  CURLcode (*global_init)(long flags);
  CURLM *(*multi_init)();
  CURL *(*easy_init)();
  CURLcode (*easy_setopt)(CURL *easy, CURLoption option, ...);
  curl_slist *(*slist_append)(curl_slist *list, const char *text);
  void (*slist_free_all)(curl_slist *list);
  CURLU *(*url)();
  CURLUcode (*url_set)(CURLU *url, CURLUPart part, const char *text, unsigned int flags);
  CURLUcode (*url_get)(const CURLU *url, CURLUPart part, char **text, unsigned int flags);
  void (*free)(void *block);
  void (*url_cleanup)(CURLU *url);
  CURLMcode (*multi_add_handle)(CURLM *multi, CURL *easy);
  CURLMcode (*multi_remove_handle)(CURLM *multi, CURL *easy);
  void (*easy_cleanup)(CURL *easy);
  CURLMcode (*multi_cleanup)(CURLM *multi);
  CURLMcode (*multi_perform)(CURLM *multi, int *running);
  CURLMsg *(*multi_info_read)(CURLM *multi, int *queued);
  CURLMcode (*multi_poll)(CURLM *multi, curl_waitfd extra[], unsigned int count, int timeoutMs, int *ready);
};

// All entries are null until BindCurl has succeeded.
CurlFunctions Curl{};

// Opens libcurl (by its name, from the host's library folders) once and binds
// its entry points; false when it or one of them is missing.
bool BindCurl() {
  // The static initializer runs once, even with several threads calling, and its outcome is final:
  // after a failure later calls return false without trying again.
  static bool bound = [] {
    void *library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    bool all = true;
    auto bind = [&](auto &function, const char *name) {
      void *address = ::dlsym(library, name);
      if (!address) all = false;
      // The parameter is a reference to a table entry, so the reference is stripped to get the
      // pointer type to cast to.
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(address);
    };
    bind(Curl.global_init, "curl_global_init");
    bind(Curl.multi_init, "curl_multi_init");
    bind(Curl.easy_init, "curl_easy_init");
    bind(Curl.easy_setopt, "curl_easy_setopt");
    bind(Curl.slist_append, "curl_slist_append");
    bind(Curl.slist_free_all, "curl_slist_free_all");
    bind(Curl.url, "curl_url");
    bind(Curl.url_set, "curl_url_set");
    bind(Curl.url_get, "curl_url_get");
    bind(Curl.free, "curl_free");
    bind(Curl.url_cleanup, "curl_url_cleanup");
    bind(Curl.multi_add_handle, "curl_multi_add_handle");
    bind(Curl.multi_remove_handle, "curl_multi_remove_handle");
    bind(Curl.easy_cleanup, "curl_easy_cleanup");
    bind(Curl.multi_cleanup, "curl_multi_cleanup");
    bind(Curl.multi_perform, "curl_multi_perform");
    bind(Curl.multi_info_read, "curl_multi_info_read");
    bind(Curl.multi_poll, "curl_multi_poll");
    if (!all) return false;
    // Must come before any other libcurl call, and runs once thanks to the static above.
    Curl.global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  return bound;
}

// Callers check for CURLE_OK and for refused first: a transfer ended by OnHeader reaches libcurl
// as a write error, which would fall to the default here.
uint32_t ErrorOf(CURLcode code) {
  switch (code) {
  case CURLE_OPERATION_TIMEDOUT: return ErrorInternetTimeout;
  case CURLE_URL_MALFORMAT: return ErrorInternetInvalidUrl;
  case CURLE_UNSUPPORTED_PROTOCOL: return ErrorInternetUnrecognizedScheme;
  case CURLE_COULDNT_RESOLVE_HOST:
  case CURLE_COULDNT_RESOLVE_PROXY: return ErrorInternetNameNotResolved;
  case CURLE_COULDNT_CONNECT: return ErrorInternetCannotConnect;
  case CURLE_PEER_FAILED_VERIFICATION:
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_SSL_CERTPROBLEM:
  case CURLE_SSL_CACERT_BADFILE: return ErrorInternetSecureFailure;
  default: return ErrorInternetConnectionAborted;
  }
}

} // namespace

// One type serves both kinds of handle, and isSession tells which group of fields is in use. A URL
// handle owns its libcurl handles and header list, and keeps no pointer to its session, so the two
// can be closed in either order.
struct InternetHandleData {
  bool isSession = true;
  // A session.
  std::string agent;
  uint32_t accessType = InternetOpenTypePreconfig;
  std::string proxy;
  std::vector<std::string> bypass;
  // A URL.
  CURLM *multi = nullptr;
  CURL *easy = nullptr;
  curl_slist *headers = nullptr;
  // Bytes before readAt were handed out already; those from readAt on wait for a read.
  std::string received;
  size_t readAt = 0;
  bool answered = false; // a header block or body bytes arrived
  long status = 0;        // the status of the last HTTP answer begun
  bool refused = false;   // the server answered with an error status
  bool done = false;
  CURLcode result = CURLE_OK;
  int64_t lastActivity = 0;

  // The easy handle leaves the multi handle before either is cleaned up. The header list goes last
  // because libcurl uses it without copying it. For a session all three are null and nothing is
  // called.
  ~InternetHandleData() {
    if (easy) {
      Curl.multi_remove_handle(multi, easy);
      Curl.easy_cleanup(easy);
    }
    if (multi) Curl.multi_cleanup(multi);
    if (headers) Curl.slist_free_all(headers);
  }

  // Entries are tried in order and the first match decides; an entry other than the local marker
  // is a wildcard pattern for the whole host name.
  bool Bypassed(const std::string &host) const {
    for (const std::string &entry : bypass) {
      if (entry == "<local>") {
        if (host.find('.') == std::string::npos) return true;
      } else if (WildcardMatch(host, entry)) {
        return true;
      }
    }
    return false;
  }

  // Runs the transfer until bytes wait to be read (or, with headers, until
  // the answer began), it ended, or the server stalled.
  void Pump(bool untilAnswer) {
    // Waiting bytes stop the loop before libcurl runs again, so the buffer does not grow while the
    // reader lags behind. Once done is set, further calls return at once and result stays as it
    // was.
    while (!done && readAt >= received.size() && !(untilAnswer && answered)) {
      int running = 0;
      Curl.multi_perform(multi, &running);
      int queued = 0;
      while (CURLMsg *message = Curl.multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE) {
          done = true;
          result = message->data.result;
        }
      }
      // Checked again because the callbacks may just have delivered something; without this the
      // loop could wait although bytes are ready.
      if (done || readAt < received.size() || (untilAnswer && answered)) break;
      // Measured after multi_perform, so bytes that arrived while the caller was away count as
      // activity. Connecting counts as idle time too, since the clock starts when the URL is
      // opened.
      int64_t idle = NowMs() - lastActivity;
      int64_t stall = StallTimeoutMs.load();
      if (idle >= stall) {
        done = true;
        result = CURLE_OPERATION_TIMEDOUT;
        break;
      }
      // Waits at most 100 ms, and less near the limit: with a stall limit of 60000 and 59950 ms
      // idle it waits 50 ms.
      Curl.multi_poll(multi, nullptr, 0, int(std::min<int64_t>(stall - idle, 100)), nullptr);
    }
  }

  static size_t OnBody(char *data, size_t size, size_t count, void *self) {
    auto *h = static_cast<InternetHandleData *>(self);
    // The buffer is reused only when fully read; further pieces from the same multi_perform are
    // appended behind the unread ones.
    if (h->readAt >= h->received.size()) {
      h->received.clear();
      h->readAt = 0;
    }
    h->received.append(data, size * count);
    h->answered = true;
    h->lastActivity = NowMs();
    // Any other count would make libcurl abort the transfer.
    return size * count;
  }

  static size_t OnHeader(char *data, size_t size, size_t count, void *self) {
    auto *h = static_cast<InternetHandleData *>(self);
    h->lastActivity = NowMs();
    const size_t length = size * count;
    // "HTTP/1.1 404 Not Found": every answer of the transfer (redirects
    // included) begins with its status line.
    if (length > 5 && std::memcmp(data, "HTTP/", 5) == 0) {
      const char *end = data + length;
      // The line has no terminator, so the scan is bounded by its length. For the line above it
      // starts after the space and builds 4, 40, 404. Without a space the status becomes 0.
      const char *p = static_cast<const char *>(std::memchr(data, ' ', length));
      long status = 0;
      if (p)
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p) status = status * 10 + (*p - '0');
      h->status = status;
    }
    // An empty line closes the header block, so the status is judged only here.
    if (length == 2 && data[0] == '\r' && data[1] == '\n') {
      // An error status (400 and above) ends the transfer: its body is the
      // server's error page, never the file that was asked for.
      if (h->status >= 400) {
        h->refused = true;
        // Returning less than the length makes libcurl fail the transfer; refused records the real
        // reason.
        return 0;
      }
      // A redirect's header block counts as well, so an error status further along the chain can
      // surface in a read instead of in the open.
      h->answered = true;
    }
    return length;
  }
};

namespace {

InternetHandle InternetOpenA(const char *agent, uint32_t accessType, const char *proxy, const char *bypass,
                             uint32_t flags) {
  if (accessType != InternetOpenTypePreconfig && accessType != InternetOpenTypeDirect &&
      accessType != InternetOpenTypeProxy) {
    SetLastError(ErrorInvalidParameter);
    return nullptr;
  }
  if (accessType == InternetOpenTypeProxy && (!proxy || !*proxy)) {
    SetLastError(ErrorInvalidParameter);
    return nullptr;
  }
  auto *session = new InternetHandleData;
  session->agent = agent ? agent : "";
  session->accessType = accessType;
  if (accessType == InternetOpenTypeProxy) {
    session->proxy = proxy;
    std::string_view list = bypass ? bypass : "";
    while (!list.empty()) {
      size_t end = list.find(';');
      // With end at npos, substr takes the rest of the list. "a; b;;c" yields a, b and c: outer
      // spaces are trimmed and empty entries dropped.
      std::string_view entry = list.substr(0, end);
      while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
      while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
      if (!entry.empty()) session->bypass.emplace_back(entry);
      if (end == std::string_view::npos) break;
      list.remove_prefix(end + 1);
    }
  }
  return session;
}

// Existing percent escapes stay as they are, since '%' is not among the escaped characters. On
// success the length leaves out the terminator, on a short buffer it includes it: a URL of 12
// characters with one space becomes 14 long and needs 15 bytes.
bool InternetCanonicalizeUrlA(const char *url, char *buffer, uint32_t *length, uint32_t flags) {
  if (!url || !length) {
    SetLastError(ErrorInvalidParameter);
    return false;
  }
  const char *scheme = std::strstr(url, "://");
  if (!scheme || scheme == url) {
    SetLastError(ErrorInternetInvalidUrl);
    return false;
  }
  static const char Hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char *p = url; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c <= 0x20 || c >= 0x7F || std::strchr("<>\"{}|\\^`", c)) {
      // A space (0x20) becomes %20: the high four bits give the first digit, the low four the
      // second.
      out += '%';
      out += Hex[c >> 4];
      out += Hex[c & 15];
    } else {
      out += char(c);
    }
  }
  if (!buffer || out.size() + 1 > *length) {
    *length = uint32_t(out.size() + 1);
    SetLastError(ErrorInsufficientBuffer);
    return false;
  }
  std::memcpy(buffer, out.c_str(), out.size() + 1);
  *length = uint32_t(out.size());
  return true;
}

InternetHandle InternetOpenUrlA(InternetHandle session, const char *url, const char *headers,
                                uint32_t headersLength, uint32_t flags, uintptr_t context) {
  if (!session || !session->isSession || !url) {
    SetLastError(ErrorInvalidHandle);
    return nullptr;
  }
  auto *file = new InternetHandleData;
  file->isSession = false;
  // The multi interface lets the open return when the answer begins and leaves the body to later
  // reads; a plain easy transfer would block to its end.
  file->multi = Curl.multi_init();
  file->easy = Curl.easy_init();
  if (!file->multi || !file->easy) {
    delete file;
    SetLastError(ErrorNotEnoughMemory);
    return nullptr;
  }
  CURL *easy = file->easy;
  Curl.easy_setopt(easy, CURLOPT_URL, url);
  Curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  Curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // libcurl takes numeric options as long from a variadic list, which converts nothing, hence the
  // L suffixes and the long cast below.
  Curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  Curl.easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  Curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  Curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  Curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  Curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(ConnectTimeoutMs.load()));
  Curl.easy_setopt(easy, CURLOPT_USERAGENT, session->agent.c_str());
  Curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &InternetHandleData::OnBody);
  Curl.easy_setopt(easy, CURLOPT_WRITEDATA, file);
  Curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, &InternetHandleData::OnHeader);
  Curl.easy_setopt(easy, CURLOPT_HEADERDATA, file);
  if (flags & InternetFlagReload) {
    file->headers = Curl.slist_append(file->headers, "Cache-Control: no-cache");
    file->headers = Curl.slist_append(file->headers, "Pragma: no-cache");
    Curl.easy_setopt(easy, CURLOPT_HTTPHEADER, file->headers);
  }
  if (session->accessType == InternetOpenTypeDirect) {
    // An empty string turns proxies off even when the environment names one; leaving the option
    // unset would not.
    Curl.easy_setopt(easy, CURLOPT_PROXY, "");
  } else if (session->accessType == InternetOpenTypeProxy) {
    std::string host;
    if (CURLU *parsed = Curl.url()) {
      char *part = nullptr;
      if (Curl.url_set(parsed, CURLUPART_URL, url, 0) == CURLUE_OK &&
          Curl.url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK)
        host = part;
      Curl.free(part);
      Curl.url_cleanup(parsed);
    }
    Curl.easy_setopt(easy, CURLOPT_PROXY, session->Bypassed(host) ? "" : session->proxy.c_str());
  }
  // The preconfigured type leaves the proxy to the environment's settings.
  Curl.multi_add_handle(file->multi, easy);
  file->lastActivity = NowMs();
  file->Pump(true);
  // An answer that began is read to its end (or its failure) by the reads.
  if (file->done && file->result != CURLE_OK && !file->answered) {
    // Taken before the delete, because it is read from the file.
    uint32_t error = file->refused ? ErrorInternetHttpStatus : ErrorOf(file->result);
    delete file;
    SetLastError(error);
    return nullptr;
  }
  return file;
}

bool InternetReadFile(InternetHandle file, void *buffer, uint32_t toRead, uint32_t *read) {
  if (!file || file->isSession || !read) {
    SetLastError(ErrorInvalidHandle);
    return false;
  }
  *read = 0;
  // Returns at once while unread bytes wait, so small reads do not touch the network.
  file->Pump(false);
  size_t waiting = file->received.size() - file->readAt;
  if (waiting > 0) {
    // With 600 bytes waiting and 1000 asked for, three reads give 256, 256 and 88.
    size_t n = std::min<size_t>({waiting, toRead, MaxReadBytes});
    std::memcpy(buffer, file->received.data() + file->readAt, n);
    file->readAt += n;
    *read = uint32_t(n);
    return true;
  }
  // Reached only when the buffer is empty, so bytes that came before a failure are still delivered
  // first. Later reads report the same error again.
  if (file->result != CURLE_OK) {
    SetLastError(file->refused ? ErrorInternetHttpStatus : ErrorOf(file->result));
    return false;
  }
  return true;
}

bool InternetCloseHandle(InternetHandle handle) {
  if (!handle) {
    SetLastError(ErrorInvalidHandle);
    return false;
  }
  // Closing a URL before its end drops the rest of the transfer.
  delete handle;
  return true;
}

struct EntryPoint {
  const char *name;
  void *address;
};

// The addresses lose their types here, and InternetLibrary::Get casts them back unchecked, so each
// signature must match its alias in internet.hpp.
const EntryPoint EntryPoints[] = {
    {"InternetOpenA", reinterpret_cast<void *>(&InternetOpenA)},
    {"InternetCanonicalizeUrlA", reinterpret_cast<void *>(&InternetCanonicalizeUrlA)},
    {"InternetOpenUrlA", reinterpret_cast<void *>(&InternetOpenUrlA)},
    {"InternetReadFile", reinterpret_cast<void *>(&InternetReadFile)},
    {"InternetCloseHandle", reinterpret_cast<void *>(&InternetCloseHandle)},
};

} // namespace

// A wrong name fails before libcurl is opened. The object holds no state, so addresses from Symbol
// stay usable after it is gone.
std::unique_ptr<InternetLibrary> InternetLibrary::Load(std::string_view name) {
  if (AsciiLowerCopy(name) != "wininet.dll" || !BindCurl()) {
    SetLastError(ErrorModNotFound);
    return nullptr;
  }
  return std::make_unique<InternetLibrary>();
}

void *InternetLibrary::Symbol(const char *name) const {
  for (const EntryPoint &entry : EntryPoints)
    if (name && std::strcmp(entry.name, name) == 0) return entry.address;
  SetLastError(ErrorProcNotFound);
  return nullptr;
}

void SetInternetTimeouts(const InternetTimeouts &timeouts) {
  // At least 1 ms: libcurl reads a connect limit of 0 as its own default, and a stall limit of 0
  // would end a transfer at its first idle check.
  ConnectTimeoutMs.store(std::max(timeouts.connectMs, 1));
  StallTimeoutMs.store(std::max(timeouts.stallMs, 1));
}

InternetTimeouts GetInternetTimeouts() { return {ConnectTimeoutMs.load(), StallTimeoutMs.load()}; }

} // namespace Platform
