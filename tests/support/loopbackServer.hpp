#pragma once
// A tiny HTTP server for download tests: it listens on 127.0.0.1 only (an
// ephemeral port), answers one connection at a time on its own thread with
// the test's handler, records every request's head, and stops by itself
// when the object goes.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class LoopbackServer {
public:
  // Writes bytes to the client; false once the client has gone.
  class Connection {
  public:
    explicit Connection(int socket, LoopbackServer &server) : _socket(socket), _server(server) {}
    bool Send(const std::string &bytes);
    // Waits until the server stops or the time passes (a stalled server).
    void Hold(std::chrono::milliseconds time);
    bool Stopping() const { return _server._stop.load(); }

  private:
    int _socket;
    LoopbackServer &_server;
  };
  using Handler = std::function<void(const std::string &requestHead, Connection &connection)>;

  explicit LoopbackServer(Handler handler);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer &) = delete;
  LoopbackServer &operator=(const LoopbackServer &) = delete;

  int Port() const { return _port; }
  std::string Url(const std::string &path) const;
  std::vector<std::string> Requests() const;

  // A whole answer with a Content-Length.
  static std::string Answer(const std::string &body);

private:
  void Run();

  Handler _handler;
  int _listener = -1;
  int _port = 0;
  std::atomic<bool> _stop{false};
  mutable std::mutex _lock;
  std::condition_variable _stopped;
  std::vector<std::string> _requests;
  std::thread _thread;
};

} // namespace testsupport
