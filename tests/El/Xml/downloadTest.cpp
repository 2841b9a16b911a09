/*
 * Runs downloads to a file and to a memory block against servers on the loopback address, so that
 * errors, cuts, stalls and endless bodies can be produced at will. The file form is judged by its
 * result and by what is left in the folder, the memory form by its block and size, and the cause
 * of a failure by the captured developer output. Proxy settings, time-outs and the memory limit
 * are process-wide, so the fixture sets them apart before each test and puts them back afterwards.
 */
#include "El/Xml/download.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Es/Platform/globalMemory.hpp"
#include "Es/Platform/registry.hpp"
#include "Es/Platform/sysSync.hpp"
#include "tests/support/loopbackServer.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using testsupport::LoopbackServer;
namespace fs = std::filesystem;

// The key under which ProxyEnable, ProxyServer and ProxyOverride are written for the downloads to
// read.
const char SettingsKey[] = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// A body whose bytes depend on their position, so a lost or doubled piece shows.
std::string Body(size_t size) {
  std::string body(size, '\0');
  // i * 7 alone would repeat every 256 bytes. The slowly growing i / 251 breaks that: byte 0 is 0,
  // but byte 256 is 1, so a piece shifted by 256 bytes is noticed.
  for (size_t i = 0; i < size; ++i) body[i] = char((i * 7 + i / 251) & 0xFF);
  return body;
}

LoopbackServer::Handler Serve(const std::string &body) {
  // The handler holds its own copy of the body, because the argument is often a temporary that is
  // gone before the first request arrives.
  return [body](const std::string &, LoopbackServer::Connection &c) { c.Send(LoopbackServer::Answer(body)); };
}

// Keeps the registry store and the environment's proxy settings of the test
// apart from the user's.
class Download : public ::testing::Test {
protected:
  void SetUp() override {
    Set("CT_REGISTRY", _dir / "registry.txt");
    // Environment names are case-sensitive, so both spellings have to go.
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"})
      Unset(name);
    _savedTimeouts = Platform::GetInternetTimeouts();
  }
  // Puts back the time-outs, the memory limit and the environment even if a check failed. A
  // variable that did not exist before is removed again, not left empty.
  void TearDown() override {
    Platform::SetInternetTimeouts(_savedTimeouts);
    Platform::SetGlobalMemoryLimit(Platform::DefaultGlobalMemoryLimit);
    for (const auto &[name, value] : _saved) {
      if (value.second)
        ::setenv(name.c_str(), value.first.c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  void Set(const std::string &name, const std::string &value) {
    Remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void Unset(const std::string &name) {
    Remember(name);
    ::unsetenv(name.c_str());
  }
  void Remember(const std::string &name) {
    // Only the first value seen is kept. A second change of the same name would otherwise record
    // the test's own value as the one to restore.
    if (_saved.count(name)) return;
    const char *old = std::getenv(name.c_str());
    // The flag tells a variable that was set to an empty string from one that was not set.
    _saved[name] = {old ? old : "", old != nullptr};
  }
  std::string ToMemory(const std::string &url, int32_t &size, size_t *capacity = nullptr,
                       const char *proxy = nullptr) {
    void *block = DownloadToMemory(url.c_str(), size, proxy);
    if (!block) return "<none>";
    if (capacity) *capacity = Platform::GlobalSize(block);
    std::string bytes(static_cast<const char *>(block), size_t(size));
    Platform::GlobalFree(block);
    return bytes;
  }

  testsupport::TempDir _dir;
  // Maps a variable's name to its earlier value and whether it was set at all.
  std::map<std::string, std::pair<std::string, bool>> _saved;
  Platform::InternetTimeouts _savedTimeouts;
};

// The sizes lie at and just past 1 KB and 64 KB, where an off-by-one would show. 65537 bytes need
// one doubling to 131072; 300000 need three, through 131072 and 262144 to 524288.
TEST_F(Download, BodiesOfEverySizeReachFileAndMemory) {
  struct Case {
    size_t size, capacity;
  };
  // Block sizes: 64 KB first, doubled when a byte does not fit.
  for (Case c : {Case{0, 65536}, Case{1, 65536}, Case{1024, 65536}, Case{1025, 65536}, Case{65536, 65536},
                 Case{65537, 131072}, Case{300000, 524288}}) {
    SCOPED_TRACE(c.size);
    std::string body = Body(c.size);
    LoopbackServer server(Serve(body));
    std::string file = _dir / "body.bin";
    ASSERT_TRUE(DownloadToFile(server.Url("/data").c_str(), file.c_str()));
    EXPECT_EQ(testsupport::TempDir::Read(file), body);
    // An empty body is a success too and must leave an empty file.
    EXPECT_TRUE(fs::exists(file));
    int32_t size = -1;
    size_t capacity = 0;
    EXPECT_EQ(ToMemory(server.Url("/data"), size, &capacity), body);
    EXPECT_EQ(size, int32_t(c.size));
    EXPECT_EQ(capacity, c.capacity);
  }
}

TEST_F(Download, RequestsAskForAFreshCopyWithTheAgentName) {
  LoopbackServer server(Serve("x"));
  int32_t size = 0;
  // The space in the path has to arrive as %20.
  ToMemory(server.Url("/a b"), size);
  ASSERT_EQ(server.Requests().size(), 1u);
  const std::string head = server.Requests()[0];
  // rfind with position 0 looks only at the start of the text, so this compares the request line.
  EXPECT_EQ(head.rfind("GET /a%20b HTTP/1.1\r\n", 0), 0u) << head;
  EXPECT_NE(head.find("User-Agent: ZQGameEngine\r\n"), std::string::npos);
  EXPECT_NE(head.find("Cache-Control: no-cache\r\n"), std::string::npos);
  EXPECT_NE(head.find("Pragma: no-cache\r\n"), std::string::npos);
}

TEST_F(Download, ACutConnectionFailsAndLeavesNoFile) {
  std::string body = Body(5000);
  LoopbackServer server([&](const std::string &, LoopbackServer::Connection &c) {
    std::string answer = LoopbackServer::Answer(body);
    // Holds back the last 2500 bytes, so the client gets half of the body before the connection
    // ends.
    c.Send(answer.substr(0, answer.size() - 2500));
  });
  std::string file = _dir / "cut.bin";
  testsupport::DebugCapture capture;
  EXPECT_FALSE(DownloadToFile(server.Url("/cut").c_str(), file.c_str()));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(capture.Has("InternetReadFile: Error ")) << capture.Text();
  // An iterator over an empty folder equals the end iterator. The registry store lies in this
  // folder as well, but no setting is written here, so no file of it is in the way.
  EXPECT_EQ(fs::directory_iterator(_dir.Path()) == fs::directory_iterator(), true); // no temporary left
  // Starts at -1 to show that a failure sets the size to 0 and does not just leave it alone.
  int32_t size = -1;
  EXPECT_EQ(ToMemory(server.Url("/cut"), size), "<none>");
  EXPECT_EQ(size, 0);
}

// An error status fails the download and leaves no file, also after a
// redirect; success statuses, a redirect to one included, still deliver the
// body byte for byte.
TEST_F(Download, ErrorStatusesFailAndLeaveNoFile) {
  const std::string page = "<html>not here</html>";
  const std::string body = Body(3000);
  LoopbackServer server([&](const std::string &head, LoopbackServer::Connection &c) {
    auto answer = [](const std::string &status, const std::string &extra, const std::string &bytes) {
      return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(bytes.size()) + "\r\n" + extra +
             "Connection: close\r\n\r\n" + bytes;
    };
    // Takes the path out of the request line: in "GET /missing HTTP/1.1" it starts at 4 and the
    // next space is at 12, which gives 8 characters.
    const std::string path = head.substr(4, head.find(' ', 4) - 4);
    if (path == "/missing") c.Send(answer("404 Not Found", "", page));
    else if (path == "/broken") c.Send(answer("500 Internal Server Error", "", page));
    else if (path == "/gone") c.Send(answer("410 Gone", "", ""));
    else if (path == "/moved-missing") c.Send(answer("302 Found", "Location: /missing\r\n", ""));
    else if (path == "/moved") c.Send(answer("301 Moved Permanently", "Location: /data\r\n", ""));
    else if (path == "/accepted") c.Send(answer("203 Non-Authoritative Information", "", body));
    else c.Send(LoopbackServer::Answer(body));
  });
  // The two redirects differ only in their target, so it is the status at the end of the chain
  // that decides and not the redirect itself.
  struct Case {
    const char *path;
    bool ok;
  } cases[] = {{"/missing", false}, {"/broken", false},  {"/gone", false},
               {"/moved-missing", false}, {"/moved", true}, {"/accepted", true}, {"/data", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    const std::string file = _dir / "wanted.bin";
    testsupport::DebugCapture capture;
    EXPECT_EQ(DownloadToFile(server.Url(c.path).c_str(), file.c_str()), c.ok);
    int32_t size = -1;
    const std::string memory = ToMemory(server.Url(c.path), size);
    if (c.ok) {
      EXPECT_TRUE(testsupport::TempDir::Read(file) == body);
      EXPECT_TRUE(memory == body);
      // Removed so that the check for an empty folder below holds for successes as well.
      fs::remove(file);
    } else {
      EXPECT_FALSE(fs::exists(file));
      EXPECT_EQ(memory, "<none>");
      EXPECT_EQ(size, 0);
      EXPECT_TRUE(capture.Has("Error 2ee3")) << capture.Text();
    }
    EXPECT_TRUE(fs::directory_iterator(_dir.Path()) == fs::directory_iterator()) << c.path; // no temporary left
  }
}

TEST_F(Download, FailuresOfTheSessionAreLoggedWithTheirCode) {
  testsupport::DebugCapture capture;
  // A canonical form longer than 256 bytes.
  std::string longUrl = "http://127.0.0.1:1/" + std::string(200, 'a') + std::string(30, ' ');
  // The address is 249 characters long as written, 19 + 200 + 30. Each of the 30 spaces grows to
  // three characters when escaped, which makes 309 and passes the 256.
  int32_t size = -1;
  EXPECT_EQ(DownloadToMemory(longUrl.c_str(), size), nullptr);
  EXPECT_EQ(capture.Text().rfind("InternetCanonicalizeUrl: Error ", 0), 0u) << capture.Text();
  capture.Clear();
  // Nobody listens: the URL cannot be opened (12029).
  int port;
  {
    // The server is started only to get a port and is gone at the end of this block, which leaves
    // a port where nobody listens.
    LoopbackServer gone(Serve(""));
    port = gone.Port();
  }
  std::string file = _dir / "none.bin";
  EXPECT_FALSE(DownloadToFile(("http://127.0.0.1:" + std::to_string(port) + "/").c_str(), file.c_str()));
  // The log prints codes in hexadecimal: 12029 is 2efd.
  EXPECT_EQ(capture.Text(), "InternetOpenUrl: Error 2efd\n");
  EXPECT_FALSE(fs::exists(file));
  capture.Clear();
  // A file in a folder that does not exist cannot be made.
  LoopbackServer server(Serve("body"));
  EXPECT_FALSE(DownloadToFile(server.Url("/").c_str(), (_dir / "missing/none.bin").c_str()));
  capture.Clear();
  // Schemes other than http and https are not fetched.
  EXPECT_FALSE(DownloadToFile(("file://" + (_dir / "registry.txt")).c_str(), file.c_str()));
  EXPECT_EQ(capture.Text().rfind("InternetOpenUrl: Error ", 0), 0u);
}

TEST_F(Download, RegistryProxySettingsRouteTheRequest) {
  LoopbackServer origin(Serve("origin"));
  LoopbackServer proxy(Serve("proxied"));
  std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy.Port());
  int32_t size = 0;

  ASSERT_EQ(Platform::RegistryWriteNumber(SettingsKey, "ProxyEnable", 1), Platform::RegistryStatus::Ok);
  ASSERT_EQ(Platform::RegistryWriteString(SettingsKey, "ProxyServer", proxyAddress), Platform::RegistryStatus::Ok);
  // The two servers answer with different bodies, so the text alone tells which way the request
  // went.
  EXPECT_EQ(ToMemory(origin.Url("/page"), size), "proxied");
  ASSERT_EQ(proxy.Requests().size(), 1u);
  const std::string head = proxy.Requests()[0];
  // A request through a proxy names the whole URL in its first line, where a direct one has only
  // the path.
  EXPECT_EQ(head.rfind("GET " + origin.Url("/page") + " HTTP/1.1\r\n", 0), 0u) << head;
  EXPECT_NE(head.find("User-Agent: ZQGameEngine\r\n"), std::string::npos);
  EXPECT_NE(head.find("Cache-Control: no-cache\r\n"), std::string::npos);
  EXPECT_NE(head.find("Pragma: no-cache\r\n"), std::string::npos);

  // "<local>" (the default bypass list) sends names without a dot direct.
  EXPECT_EQ(ToMemory("http://localhost:" + std::to_string(origin.Port()) + "/local", size), "origin");
  // A bypass list from the registry.
  ASSERT_EQ(Platform::RegistryWriteString(SettingsKey, "ProxyOverride", "*.example;127.0.0.*"),
            Platform::RegistryStatus::Ok);
  EXPECT_EQ(ToMemory(origin.Url("/bypassed"), size), "origin");
  // A proxy given by the caller wins over the registry.
  EXPECT_EQ(ToMemory(origin.Url("/given"), size, nullptr, proxyAddress.c_str()), "proxied");
  // The two are /page and /given; the requests for /local and /bypassed must not have come here.
  EXPECT_EQ(proxy.Requests().size(), 2u);
  // Disabled: the environment's settings (none here), so direct.
  ASSERT_EQ(Platform::RegistryWriteNumber(SettingsKey, "ProxyEnable", 0), Platform::RegistryStatus::Ok);
  EXPECT_EQ(ToMemory(origin.Url("/direct"), size), "origin");
  EXPECT_EQ(proxy.Requests().size(), 2u);
  // These are /local, /bypassed and /direct.
  EXPECT_EQ(origin.Requests().size(), 3u);
}

TEST_F(Download, AStalledServerEndsTheDownloadWithinTheStallTimeOut) {
  // The stall time-out of 300 ms is far below the 30 seconds for which the server holds the
  // connection.
  Platform::SetInternetTimeouts({.connectMs = 2000, .stallMs = 300});
  // With headers first, the download opens and then stalls while the body is read; without them it
  // stalls while opening. The log has to name the matching step, with the same code in both cases.
  for (bool headersFirst : {true, false}) {
    SCOPED_TRACE(headersFirst);
    LoopbackServer server([&](const std::string &, LoopbackServer::Connection &c) {
      // Promises 100000 bytes but sends 1000, so the client has reason to wait for more.
      if (headersFirst) c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + Body(1000));
      c.Hold(std::chrono::seconds(30));
    });
    std::string file = _dir / "stall.bin";
    testsupport::DebugCapture capture;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(DownloadToFile(server.Url("/stall").c_str(), file.c_str()));
    // Well before the server lets go: the layer's stall time-out ended it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(capture.Has(headersFirst ? "InternetReadFile: Error 2ee2" : "InternetOpenUrl: Error 2ee2"))
        << capture.Text();
  }
}

TEST_F(Download, AnEndlessBodyStopsAtTheGlobalMemoryLimit) {
  // The limit is 1 MB, while the server offers up to 1024 pieces of 64 KB, 64 MB in all. The
  // answer has no Content-Length, so the size cannot be known in advance and the download has to
  // stop while its block is growing.
  Platform::SetGlobalMemoryLimit(size_t(1) << 20);
  LoopbackServer server([](const std::string &, LoopbackServer::Connection &c) {
    c.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
    std::string chunk(65536, 'z');
    // Ends early once the client has closed the connection or the server is being shut down, so
    // the test need not wait for all the pieces.
    for (int i = 0; i < 1024 && !c.Stopping(); ++i)
      if (!c.Send(chunk)) break;
  });
  int32_t size = -1;
  EXPECT_EQ(DownloadToMemory(server.Url("/endless").c_str(), size), nullptr);
  EXPECT_EQ(size, 0);
}

// A body longer than the limit fails both forms and leaves no file; one of
// exactly the limit passes.
TEST_F(Download, BodiesPastTheByteLimitFail) {
  // Exactly the limit, one byte past it, and far past it.
  const std::vector<std::pair<size_t, bool>> cases = {{5000, true}, {5001, false}, {300000, false}};
  for (const auto &[size, passes] : cases) {
    SCOPED_TRACE(size);
    const std::string body = Body(size);
    LoopbackServer server(Serve(body));
    // Sets a limit of 5000 bytes and no deadline.
    const DownloadLimits limits{5000, false, 0};
    std::string file = _dir / "capped.bin";
    EXPECT_EQ(DownloadToFile(server.Url("/data").c_str(), file.c_str(), nullptr, limits), passes);
    EXPECT_EQ(fs::exists(file), passes);
    // Does nothing if the file is not there, as after a refused download.
    fs::remove(file);
    int32_t size32 = -1;
    void *block = DownloadToMemory(server.Url("/data").c_str(), size32, nullptr, limits);
    EXPECT_EQ(block != nullptr, passes);
    // A refused body reports a size of 0, not the number of bytes read before the limit was met.
    EXPECT_EQ(size32, passes ? int32_t(size) : 0);
    if (block) Platform::GlobalFree(block);
  }
}

// A server that keeps trickling bytes is cut at the deadline, well before
// it would end.
TEST_F(Download, ATricklingBodyEndsAtTheDeadline) {
  LoopbackServer server([](const std::string &, LoopbackServer::Connection &c) {
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
    // Sends 300 bytes about every 50 ms, which would go on for some 30 seconds. Since bytes keep
    // arriving, waiting for a stall would not end this; only a deadline over the whole download
    // does.
    for (int i = 0; i < 600 && !c.Stopping(); ++i) {
      if (!c.Send(std::string(300, 'z'))) break;
      c.Hold(std::chrono::milliseconds(50));
    }
  });
  std::string file = _dir / "trickle.bin";
  const auto start = std::chrono::steady_clock::now();
  // The deadline is a point on the tick counter, not a duration, so it is made from the current
  // count plus 300 ms.
  EXPECT_FALSE(DownloadToFile(server.Url("/slow").c_str(), file.c_str(), nullptr,
                              DownloadLimits{0, true, Platform::TickCount() + 300}));
  // Ten seconds leave room for a slow machine and are still well short of the 30 seconds the
  // server would take.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_FALSE(fs::exists(file));
}

} // namespace
